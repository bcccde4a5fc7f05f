// Quest numbering and the game day quest limits count in.
#include "FieldApiFixture.h"

#include <app/common/field/FieldQuest.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <gtest/gtest.h>

namespace vireo::field::test {
namespace {

TEST(FieldQuestNumbers, SlotsAndKindsFollowTheTwoNumberRanges) {
    struct Case {
        std::int32_t number, slot, kind;
    };
    const Case cases[] = {
        {1, 0, 1},      {149, 148, 1},  {150, 149, 0},  {151, -1, 0},   {0, -1, 0},    {-3, -1, 0},
        {1000, -1, 0},  {1001, 151, 2}, {1511, 661, 2}, {1512, -1, 0},  {2001, -1, 0},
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

class FieldQuestDayTest : public FieldApiTest {
protected:
    void SetUp() override {
        FieldApiTest::SetUp();
        FieldWorldTimerManager::instance().reset();
    }
    void TearDown() override {
        FieldWorldTimerManager::instance().reset();
        FieldApiTest::TearDown();
    }
};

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
