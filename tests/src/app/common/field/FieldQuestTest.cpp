// Quest numbering and the game day quest limits count in.
#include "FieldApiFixture.h"

#include <app/common/field/FieldQuest.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <gtest/gtest.h>

namespace vireo::field::test {
namespace {

// The rows sit on both sides of the range ends. Numbers 1 to 150 map to slot number - 1 and 1001
// to 1512 to number - 851, so 1001 takes slot 150 right after 150's slot 149. Number 150 has a
// slot but kind 0, so having a slot does not imply a nonzero kind.
TEST(FieldQuestNumbers, SlotsAndKindsFollowTheTwoNumberRanges) {
    struct Case {
        std::int32_t number, slot, kind;
    };
    const Case cases[] = {
        {1, 0, 1},      {149, 148, 1},  {150, 149, 0},  {151, -1, 0},   {0, -1, 0},    {-3, -1, 0},
        {1000, -1, 0},  {1001, 150, 2}, {1511, 660, 2}, {1512, 661, 2}, {1513, -1, 0}, {2001, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(c.slot, questSlotOfNumber(c.number));
        EXPECT_EQ(c.kind, questKindOfNumber(c.number));
    }
    EXPECT_TRUE(questNumberIsSlotless(2001));
    EXPECT_TRUE(questNumberIsSlotless(2998));
    EXPECT_FALSE(questNumberIsSlotless(2999));
    EXPECT_FALSE(questNumberIsSlotless(1512));
}

// The remaining days are activation + limit - game day: 10 + 3 - 12 = 1 on the last open day, 0 on
// day 13. A limit of 0 stays open and answers -1. In the last row 120 + 15 = 135 no longer fits
// the activation's int8, so the sum needs a wider type.
TEST(FieldQuestDays, ADayLimitOpensFromTheActivationDayForItsLength) {
    struct Case {
        std::int32_t limit;
        std::int8_t activation;
        std::int32_t gameDay;
        bool open;
        std::int32_t remaining;
    };
    const Case cases[] = {
        {3, 10, 9, false, 4}, {3, 10, 10, true, 3}, {3, 10, 11, true, 2}, {3, 10, 12, true, 1},
        {3, 10, 13, false, 0}, {0, 10, 500, true, -1}, {15, 120, 134, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gameDay);
        EXPECT_EQ(c.open, questDayLimitOpen(c.limit, c.activation, c.gameDay));
        EXPECT_EQ(c.remaining, questRemainingDays(FixedName::fromText("q_test"), c.limit, c.activation, c.gameDay));
    }
    // Never activated (bit 7): open, and no days to count.
    const std::int8_t never = std::int8_t(0xFF);
    EXPECT_TRUE(questDayLimitOpen(3, never, 40));
    EXPECT_EQ(0, questRemainingDays(FixedName::fromText("q_test"), 3, never, 40));
    // A quest without activation answers 0 even with limit 0, so that check comes before the -1
    // for no limit.
    EXPECT_EQ(0, questRemainingDays(FixedName::fromText("q_test"), 0, never, 40));
}

class FieldQuestDayTest : public FieldApiTest {
protected:
    void SetUp() override {
        FieldApiTest::SetUp();
        FieldWorldTimerManager::instance().reset();
    }
    // The clock is a singleton, so a time set here would otherwise carry over into later tests.
    void TearDown() override {
        FieldWorldTimerManager::instance().reset();
        FieldApiTest::TearDown();
    }
};

// With the start hour at 6, day 5 at 03:00 still counts as day 4, and 06:00 itself already as day
// 5. Day 0 before the start hour stays 0 instead of going to -1.
TEST_F(FieldQuestDayTest, TheGameDayTurnsAtTheDayStartHour) {
    host_.globalInts[75] = 6;
    struct Case {
        std::uint32_t day, hour;
        std::int32_t gameDay;
    };
    const Case cases[] = {{5, 3, 4}, {5, 6, 5}, {5, 23, 5}, {0, 3, 0}, {1, 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day * 100 + c.hour);
        FieldWorldTimerManager::instance().setTime(WorldTime::fromDayHourMinuteSecond(c.day, c.hour, 0, 0));
        EXPECT_EQ(c.gameDay, questGameDay());
    }
}

}  // namespace
}  // namespace vireo::field::test
