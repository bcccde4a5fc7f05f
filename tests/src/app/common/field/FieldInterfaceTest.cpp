/*
 * Checks two pieces of static state in the field interface, a clamped counter and a bounded
 * request list, which outlive a test and so are brought back to empty.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <app/common/field/FieldInterface.h>

using vireo::field::FieldInterface;

// The map-change counter stays within 0..1024, also when threads change it together.
TEST(FieldMapChangeCounter, StaysWithinItsRangeUnderConcurrentChanges) {
    ASSERT_EQ(0, FieldInterface::getMapChangeCounter());
    // The six steps past 1024 are dropped, not remembered: going down, 0 is reached after 1024
    // steps and the last six change nothing.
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
    // 4 threads of 200 steps stay below 1024, so the upper limit cannot hide a lost step.
    EXPECT_EQ(800, FieldInterface::getMapChangeCounter());
    for (int i = 0; i < 800; ++i) FieldInterface::changeMapChangeCounter(-1);
    EXPECT_EQ(0, FieldInterface::getMapChangeCounter());
}

// The request list keeps eight codes and ignores the ninth until its owner takes them.
TEST(FieldRequestCodes, KeepsEightAndIgnoresLaterOnesUntilTaken) {
    std::int32_t out[FieldInterface::kRequestCodes] = {};
    // Drains whatever earlier code in the process left, so that all eight places are free.
    FieldInterface::takeFieldRequestCodes(out);
    for (std::int32_t i = 0; i < 8; ++i) EXPECT_TRUE(FieldInterface::pushFieldRequestCode(i + 10));
    EXPECT_FALSE(FieldInterface::pushFieldRequestCode(15));
    ASSERT_EQ(FieldInterface::takeFieldRequestCodes(out), 8);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[7], 17);
    EXPECT_TRUE(FieldInterface::pushFieldRequestCode(15));
    // A take empties the whole list, so only the code pushed after it comes back.
    EXPECT_EQ(FieldInterface::takeFieldRequestCodes(out), 1);
    EXPECT_EQ(out[0], 15);
    EXPECT_EQ(FieldInterface::takeFieldRequestCodes(out), 0);
}
