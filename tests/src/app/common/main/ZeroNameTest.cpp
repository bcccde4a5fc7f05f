/*
 * Both the test's thread and a second one ask for the zero name; each must get the same object,
 * all zero bytes.
 */
#include <app/common/main/ZeroName.h>
#include <gtest/gtest.h>

#include <thread>

TEST(ZeroName, OneSharedEmptyNameForEveryCaller) {
    const FixedName* fromOtherThread = nullptr;
    std::thread([&] { fromOtherThread = &vireo::getZero16(); }).join();
    const FixedName& zero = vireo::getZero16();
    EXPECT_EQ(&zero, fromOtherThread);
    EXPECT_TRUE(zero.isEmpty());
    for (char c : zero.chars) EXPECT_EQ(0, c);
}
