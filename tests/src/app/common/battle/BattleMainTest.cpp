/*
 * Sets and reads numbered flags through static BattleMain calls, with no battle created, and
 * checks that a number reaches a single bit and that numbers outside the array are refused. The
 * fixture clears the whole array after each test.
 */
#include <app/common/battle/BattleMain.h>
#include <gtest/gtest.h>

namespace {

using vireo::battle::BattleMain;

// Restores the flag array, which is process-wide.
class BattleMainFlagsTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (std::int32_t n = 0; n < 32 * BattleMain::kFlagWords; ++n) BattleMain::setFlag(n, false);
    }
};

TEST_F(BattleMainFlagsTest, FlagFiftySevenIsBitTwentyFiveOfTheSecondWordOnly) {
    EXPECT_FALSE(BattleMain::testFlag(57));
    ASSERT_TRUE(BattleMain::setFlag(57, true));
    EXPECT_TRUE(BattleMain::testFlag(57));
    // 57 is 1 * 32 + 25. Flags 25 and 89 share its bit in the words before and after, 56 and 58
    // are its neighbours, and 0, 31 and 32 sit on word edges.
    for (std::int32_t other : {25, 56, 58, 89, 0, 31, 32}) EXPECT_FALSE(BattleMain::testFlag(other)) << other;
    BattleMain::setFlag(57, false);
    EXPECT_FALSE(BattleMain::testFlag(57));
}

TEST_F(BattleMainFlagsTest, IndexesOutsideTheArrayReadFalseAndWriteNothing) {
    const std::int32_t end = 32 * BattleMain::kFlagWords;
    for (std::int32_t n : {-1, end, 0x7FFFFFFF}) {
        EXPECT_FALSE(BattleMain::setFlag(n, true)) << n;
        EXPECT_FALSE(BattleMain::testFlag(n)) << n;
    }
    ASSERT_TRUE(BattleMain::setFlag(end - 1, true));
    EXPECT_TRUE(BattleMain::testFlag(end - 1));
}

}  // namespace
