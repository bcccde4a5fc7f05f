// The daily timetables on the manual world clock: the entry chosen at creation, one alarm at a
// time, the effect-group switches of the character-effect timetable and the train timetable
// that never re-arms.
#include <app/common/field/FieldWorldTimerScheduler.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>

#include <utility>
#include <vector>

namespace vireo::field {
namespace {

std::vector<std::pair<int, bool>> gSwitches;
void recordSwitch(std::int32_t group, bool start) { gSwitches.emplace_back(group, start); }

WorldTime at(std::uint32_t day, std::uint32_t hour, std::uint32_t minute = 0) {
    return WorldTime::fromDayHourMinuteSecond(day, hour, minute, 0);
}

class FieldWorldTimerSchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        clock().reset();
        gSwitches.clear();
        FieldCharaEffectSchedular::setActorEffectGroups(recordSwitch);
    }
    void TearDown() override {
        FieldCharaEffectSchedular::setActorEffectGroups(nullptr);
        clock().reset();
    }
    static FieldWorldTimerManager& clock() { return FieldWorldTimerManager::instance(); }
};

TEST_F(FieldWorldTimerSchedulerTest, CreationChoosesTheEntryPassedMostRecentlyAndActsOnlyOnAlarms) {
    struct Case {
        std::uint32_t hour;
        std::int32_t type;       // current after creation
        std::uint32_t nextHour;  // the armed entry
        std::uint32_t nextDay;   // day the armed alarm falls on (created on day 1)
    };
    const Case cases[] = {
        {12, 0, 18, 1},
        {5, 3, 6, 1},
        {6, 3, 6, 2},  // exactly 06:00 has not passed; 06:00 is not ahead, so tomorrow
        {23, 2, 4, 2},
        {2, 2, 4, 1},  // 20:00 of the day before, six hours back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour);
        clock().reset();
        gSwitches.clear();
        clock().setTime(at(1, c.hour));
        FieldCharaEffectSchedular s;
        EXPECT_EQ(c.type, s.currentType());
        EXPECT_TRUE(gSwitches.empty());
        EXPECT_EQ(1, clock().pendingAlarmCount());
        const std::int64_t due = at(c.nextDay, c.nextHour).ticks - clock().currentTime().ticks;
        clock().update(due - 1);
        EXPECT_TRUE(gSwitches.empty());
        clock().update(1);
        ASSERT_EQ(1u, gSwitches.size());
        EXPECT_EQ(1, clock().pendingAlarmCount());
    }
}

TEST_F(FieldWorldTimerSchedulerTest, TheCharaTimetableCyclesItsFourSwitchesDaily) {
    clock().setTime(at(1, 12));
    FieldCharaEffectSchedular s;
    for (int i = 0; i < 18; ++i) clock().update(WorldTime::kTicksPerHour);  // 13:00 .. 06:00 next day
    const std::vector<std::pair<int, bool>> full = {{6, false}, {7, true}, {7, false}, {6, true}};
    EXPECT_EQ(full, gSwitches);
    EXPECT_EQ(0, s.currentType());
}

TEST_F(FieldWorldTimerSchedulerTest, AJumpOfHoursFiresOnlyTheAlarmThatIsDue) {
    clock().setTime(at(1, 12));
    FieldCharaEffectSchedular s;
    clock().update(WorldTime::kTicksPerHour * 10);  // 22:00: 18:00 and 20:00 both passed
    EXPECT_EQ((std::vector<std::pair<int, bool>>{{6, false}}), gSwitches);
    EXPECT_EQ(1, s.currentType());
    EXPECT_EQ(1, clock().pendingAlarmCount());  // 20:00 armed again for tomorrow
}

TEST_F(FieldWorldTimerSchedulerTest, ACountOfZeroArmsNothingAndDestructionRemovesTheAlarm) {
    clock().setTime(at(1, 12));
    {
        FieldWorldTimerScheduler empty(0, nullptr);
        EXPECT_EQ(0, clock().pendingAlarmCount());
        EXPECT_EQ(0, empty.currentType());
    }
    {
        FieldWorldTimerScheduler::Entry one{at(0, 3), 9};
        FieldWorldTimerScheduler s(1, &one);
        EXPECT_EQ(9, s.currentType());  // one entry: itself is both current and next
        EXPECT_EQ(1, clock().pendingAlarmCount());
    }
    EXPECT_EQ(0, clock().pendingAlarmCount());
}

TEST_F(FieldWorldTimerSchedulerTest, TheTrainTimetableKeepsItsCreationTypeAndTheContainerOwnsBoth) {
    clock().setTime(at(1, 20));
    FieldTimerScheduleContainer container;
    container.createSchedulers();
    ASSERT_NE(nullptr, container.trainEffect());
    ASSERT_NE(nullptr, container.charaEffect());
    EXPECT_EQ(2, container.trainEffect()->currentType());
    EXPECT_EQ(2, clock().pendingAlarmCount());
    clock().update(WorldTime::kTicksPerDay);
    EXPECT_EQ(2, container.trainEffect()->currentType());
    EXPECT_EQ(1, clock().pendingAlarmCount());  // only the character timetable re-arms
    container.destroySchedulers();
    EXPECT_EQ(nullptr, container.charaEffect());
    EXPECT_EQ(0, clock().pendingAlarmCount());
}

TEST_F(FieldWorldTimerSchedulerTest, WithoutTheSceneSwitchAnAlarmIsDroppedQuietly) {
    FieldCharaEffectSchedular::setActorEffectGroups(nullptr);
    clock().setTime(at(1, 12));
    FieldCharaEffectSchedular s;
    clock().update(WorldTime::kTicksPerHour * 6);
    EXPECT_EQ(1, s.currentType());
    EXPECT_EQ(1, clock().pendingAlarmCount());
}

}  // namespace
}  // namespace vireo::field
