// The world clock driven frame by frame: alarms by time of day and by absolute time, the
// 256-alarm bound, the rate factors, time jumps told to the 16 listeners, and the field API's
// world time over it.
#include <app/common/field/FieldApi.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>

#include <vector>

namespace vireo::field {
namespace {

// Moves the shared world clock by hand and checks what follows. setTime puts it at a time, update
// advances it by the frame's ticks times the rate unless a stop holds it, and alarms fall as the
// clock reaches them. Listeners hear of jumps and not of ordinary running. The clock is a single
// instance, so the fixture resets it before and after a test; the recorders keep what they were
// called with.
struct RecordingAlarm : IWorldAlarmCallback {
    std::vector<std::int64_t> times;
    void onAlarm(WorldTime t) override { times.push_back(t.ticks); }
};

struct CountingListener : IWorldTimeListener {
    int jumps = 0;
    void onTimeJump() override { ++jumps; }
};

// Serves for lengths as well as points in time: at(0, 0, 30) is thirty minutes.
WorldTime at(std::uint32_t day, std::uint32_t hour, std::uint32_t minute = 0) {
    return WorldTime::fromDayHourMinuteSecond(day, hour, minute, 0);
}

class FieldWorldTimerManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        clock().reset();
    }
    void TearDown() override { clock().reset(); }
    static FieldWorldTimerManager& clock() { return FieldWorldTimerManager::instance(); }
};

TEST_F(FieldWorldTimerManagerTest, ATimeOfDayAlarmAlreadyPassedFallsTheNextDay) {
    clock().setTime(at(2, 12));
    RecordingAlarm alarm;
    // With kAlarmTimeOfDay the day is dropped. 06:00 has passed at noon of day 2, so the alarm is
    // due on day 3.
    ASSERT_TRUE(clock().addAlarm(&alarm, at(0, 6), WorldTime(0), FieldWorldTimerManager::kAlarmTimeOfDay, "morning"));
    clock().update(at(0, 17, 59).ticks);  // 05:59 of day 3
    EXPECT_TRUE(alarm.times.empty());
    // An alarm falls when the clock lands exactly on its time, and the callback gets that time.
    clock().update(at(0, 0, 1).ticks);
    EXPECT_EQ(std::vector<std::int64_t>{at(3, 6).ticks}, alarm.times);
    EXPECT_EQ(0, clock().pendingAlarmCount());  // no interval: gone once it fell
    // Still ahead today: today.
    clock().setTime(at(5, 4));
    alarm.times.clear();
    // Day 9 is ignored: at 04:00 the next 06:00 is two hours off, on day 5.
    ASSERT_TRUE(clock().addAlarm(&alarm, at(9, 6), WorldTime(0), FieldWorldTimerManager::kAlarmTimeOfDay, "morning"));
    clock().update(at(0, 2).ticks);
    EXPECT_EQ(std::vector<std::int64_t>{at(5, 6).ticks}, alarm.times);
}

// The GP time stop: frames count the stop down before the clock moves, an alarm inside the
// stop waits for its end, the frame that ends the stop moves the clock by its rest, and a new
// stop replaces what is left of an older one.
TEST_F(FieldWorldTimerManagerTest, AStopHoldsTheClockAndItsAlarmsUntilItsLengthHasRun) {
    clock().setTime(at(1, 10));
    RecordingAlarm alarm;
    ASSERT_TRUE(clock().addAlarm(&alarm, at(1, 10, 20), WorldTime(0), 0, "soon"));
    clock().startStop(at(0, 0, 30));
    EXPECT_TRUE(clock().isStopped());
    EXPECT_EQ(at(0, 0, 30).ticks, clock().stopLength().ticks);
    clock().update(at(0, 0, 25).ticks);
    EXPECT_EQ(at(1, 10).ticks, clock().currentTime().ticks);
    EXPECT_TRUE(alarm.times.empty());
    EXPECT_EQ(at(0, 0, 5).ticks, clock().stopRemaining().ticks);
    clock().update(at(0, 0, 25).ticks);  // 5 of stop, 20 of clock
    EXPECT_FALSE(clock().isStopped());
    EXPECT_EQ(at(1, 10, 20).ticks, clock().currentTime().ticks);
    EXPECT_EQ(std::vector<std::int64_t>{at(1, 10, 20).ticks}, alarm.times);
    clock().startStop(at(0, 1));
    clock().update(at(0, 0, 10).ticks);
    // 50 minutes were left; the shorter new stop takes over instead of adding to them or losing to
    // them.
    clock().startStop(at(0, 0, 5));
    EXPECT_EQ(at(0, 0, 5).ticks, clock().stopRemaining().ticks);
    // A length below zero ends the stop under way.
    clock().startStop(WorldTime(-3));
    EXPECT_FALSE(clock().isStopped());
    clock().startStop(at(0, 1));
    clock().reset();
    EXPECT_FALSE(clock().isStopped());
}

TEST_F(FieldWorldTimerManagerTest, APastAbsoluteAlarmIsRefusedUnlessItsIntervalBringsItForward) {
    clock().setTime(at(1, 10));
    RecordingAlarm alarm;
    EXPECT_FALSE(clock().addAlarm(&alarm, at(1, 9), WorldTime(0), 0, "late"));
    // Whole intervals are added until the time lies ahead of 10:00; the skipped 07:00 and 09:00
    // are not delivered.
    EXPECT_TRUE(clock().addAlarm(&alarm, at(1, 7), at(0, 2), 0, "every2h"));  // 07, 09, 11
    clock().update(at(0, 1).ticks);
    EXPECT_EQ(std::vector<std::int64_t>{at(1, 11).ticks}, alarm.times);
    clock().update(at(0, 2).ticks);
    EXPECT_EQ((std::vector<std::int64_t>{at(1, 11).ticks, at(1, 13).ticks}), alarm.times);
    // An alarm with an interval stays pending after it falls, so it has to be removed.
    EXPECT_EQ(1, clock().pendingAlarmCount());
    EXPECT_EQ(1, clock().removeAlarms(&alarm));
    EXPECT_EQ(0, clock().pendingAlarmCount());
    EXPECT_FALSE(clock().addAlarm(nullptr, at(2, 0), WorldTime(0), 0, "null"));
}

TEST_F(FieldWorldTimerManagerTest, The257thPendingAlarmFails) {
    RecordingAlarm alarm;
    // One callback may hold many alarms. These lie ahead of the clock, so capacity is what refuses
    // the next one.
    for (int i = 0; i < FieldWorldTimerManager::kAlarmCapacity; ++i)
        ASSERT_TRUE(clock().addAlarm(&alarm, at(1, 0, std::uint32_t(i)), WorldTime(0), 0, "a")) << i;
    EXPECT_FALSE(clock().addAlarm(&alarm, at(9, 0), WorldTime(0), 0, "full"));
    EXPECT_EQ(256, clock().removeAlarms(&alarm));
    EXPECT_TRUE(clock().addAlarm(&alarm, at(9, 0), WorldTime(0), 0, "again"));
}

TEST_F(FieldWorldTimerManagerTest, RateFactorsScaleTheAdvance) {
    EXPECT_EQ(1u, clock().rate());
    clock().update(100);
    EXPECT_EQ(100, clock().currentTime().ticks);
    clock().setRateFactor(3, 2);
    clock().update(100);
    // 100 at rate 1 and then 100 at rate 2.
    EXPECT_EQ(300, clock().currentTime().ticks);
    clock().setRateFactor(7, 3);  // factor 7 adds
    // The product of the other factors is 2, plus 3 for factor 7.
    EXPECT_EQ(5u, clock().rate());
    clock().setRateFactor(3, 0);
    // 0 + 3: a zero factor does not stop the clock while factor 7 is added.
    EXPECT_EQ(3u, clock().rate());
    // Once factor 7 multiplies, 0 * 3 gives a rate of 0.
    clock().setRateMode(7, FieldWorldTimerManager::kMultiply);
    clock().update(100);
    EXPECT_EQ(300, clock().currentTime().ticks);  // stopped
    clock().setRateFactor(8, 5);                  // no such factor: ignored
    // The index must be below 8; reading this one gives 0.
    EXPECT_EQ(0u, clock().rateFactor(8));
}

TEST_F(FieldWorldTimerManagerTest, ATimeJumpCallsEachOfSixteenListenersOnce) {
    CountingListener listeners[17];
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(clock().addTimeListener(&listeners[i]));
    EXPECT_FALSE(clock().addTimeListener(&listeners[16]));
    EXPECT_FALSE(clock().addTimeListener(&listeners[0]));
    clock().setTime(at(4, 8));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(1, listeners[i].jumps) << i;
    EXPECT_EQ(0, listeners[16].jumps);
    clock().update(1000);  // running is no jump
    EXPECT_EQ(1, listeners[0].jumps);
    // Removing frees a place, which lets the seventeenth in; a second removal answers false.
    EXPECT_TRUE(clock().removeTimeListener(&listeners[3]));
    EXPECT_FALSE(clock().removeTimeListener(&listeners[3]));
    EXPECT_TRUE(clock().addTimeListener(&listeners[16]));
}

TEST_F(FieldWorldTimerManagerTest, TheApiMovesTheClockAndMarksTheMove) {
    CountingListener listener;
    clock().addTimeListener(&listener);
    api::SetWorldTime(at(2, 5, 30));
    EXPECT_EQ(std::uint64_t(at(2, 5, 30).ticks), api::GetWorldTime());
    EXPECT_EQ(1, listener.jumps);
    EXPECT_NE(0u, clock().stateWord() & FieldWorldTimerManager::kStateTimeMoved);
    api::SetWorldTime(at(2, 5, 30));  // the same time: no jump
    EXPECT_EQ(1, listener.jumps);
    // The override changes what currentTime gives; it goes off again so that the last check reads
    // the clock itself.
    clock().setOverride(true, at(7, 7));
    EXPECT_EQ(at(7, 7), clock().currentTime());
    clock().setOverride(false, WorldTime(0));
    api::SetWorldTime(WorldTime(-5));  // never before tick 0
    EXPECT_EQ(0u, api::GetWorldTime());
}

}  // namespace
}  // namespace vireo::field
