#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <app/common/field/FieldInterface.h>

using vireo::field::FieldInterface;

// The map-change counter stays within 0..1024, also when threads change it together.
TEST(FieldMapChangeCounter, StaysWithinItsRangeUnderConcurrentChanges) {
    ASSERT_EQ(0, FieldInterface::getMapChangeCounter());
    for (int i = 0; i < 1030; ++i) FieldInterface::changeMapChangeCounter(+1);
    EXPECT_EQ(1024, FieldInterface::getMapChangeCounter());
    for (int i = 0; i < 1030; ++i) FieldInterface::changeMapChangeCounter(-1);
    EXPECT_EQ(0, FieldInterface::getMapChangeCounter());

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) FieldInterface::changeMapChangeCounter(+1);
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(800, FieldInterface::getMapChangeCounter());
    for (int i = 0; i < 800; ++i) FieldInterface::changeMapChangeCounter(-1);
    EXPECT_EQ(0, FieldInterface::getMapChangeCounter());
}
