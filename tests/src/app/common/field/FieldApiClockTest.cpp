// The world clock, the life duration, the heroine's gauge, the styles and the play log through
// the field API, over a live field root and the resident clock (reset around each test).
#include <app/common/field/FieldApiClock.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <gtest/gtest.h>

#include "FieldApiFixture.h"

namespace vireo::field::test {
namespace {

using Gf::WorldTime;

// The parts are added without a range check, and the result serves both as a date and as a span:
// at(2, 9) is nine o'clock on day 2, while at(0, 3).ticks is the three hours handed to update().
WorldTime at(std::int64_t day, std::int64_t hour, std::int64_t minute = 0) {
    return WorldTime(day * WorldTime::kTicksPerDay + hour * WorldTime::kTicksPerHour +
                     minute * WorldTime::kTicksPerMinute);
}

// Keeps the time each alarm was called with, in firing order, so a test can compare the whole
// list; an empty list shows that the alarm has not fired.
class Alarms : public IWorldAlarmCallback {
public:
    void onAlarm(WorldTime t) override { fired.push_back(t.ticks); }
    std::vector<std::int64_t> fired;
};

// The clock is a singleton that does not belong to the field root, so a time, state bit or alarm
// left in it would reach the next test. Hence the reset on both sides.
class FieldApiClockTest : public FieldApiTest {
protected:
    void SetUp() override {
        FieldApiTest::SetUp();
        clock().reset();
    }
    void TearDown() override {
        // Reset while the root and the host hooks still stand, the reverse of the order in SetUp.
        clock().reset();
        FieldApiTest::TearDown();
    }
    static FieldWorldTimerManager& clock() { return FieldWorldTimerManager::instance(); }
};

TEST_F(FieldApiClockTest, GetWorldDayCountsFromTheDayStartHourPastDayOne) {
    // Before the start hour the day before still counts: day 3 at 2:00 with a start at 6 answers
    // 2, and at 6:00 sharp it answers 3. Days 1 and 0 are never lowered, so day 1 at 2:00 stays 1.
    // With a start hour of 0 no hour is early, and day 2 at 5:00 stays 2.
    struct Case {
        std::int64_t day, hour, startHour;
        std::uint32_t expected;
    } const cases[] = {
        {3, 2, 6, 2}, {1, 2, 6, 1}, {0, 2, 6, 0}, {3, 6, 6, 3}, {3, 23, 6, 3}, {2, 5, 6, 1}, {2, 5, 0, 2},
    };
    for (const Case& c : cases) {
        // Global int 75 is the day's start hour, which the API asks for through the fieldGlobalInt
        // hook.
        host_.globalInts[75] = std::int32_t(c.startHour);
        clock().setTime(at(c.day, c.hour));
        EXPECT_EQ(c.expected, api::GetWorldDay()) << c.day << " " << c.hour;
        WorldTime out;
        // The answer is the caller's own pointer, filled with the unshifted time; the start hour
        // affects the day number only.
        EXPECT_EQ(&out, api::GetWorldTime(&out));
        EXPECT_EQ(at(c.day, c.hour).ticks, out.ticks);
    }
}

TEST_F(FieldApiClockTest, SetWorldTimeToNowChangesOnlyTheStateBit) {
    clock().setTime(at(2, 9));
    Alarms alarms;
    ASSERT_TRUE(clock().addAlarm(&alarms, at(2, 10), WorldTime(0), 0, "soon"));
    // setTime leaves the bit clear, so finding it set further down can only come from
    // SetWorldTime.
    EXPECT_EQ(0u, clock().stateWord() & FieldWorldTimerManager::kStateTimeMoved);
    api::SetWorldTime(at(2, 9));
    EXPECT_EQ(FieldWorldTimerManager::kStateTimeMoved,
              clock().stateWord() & FieldWorldTimerManager::kStateTimeMoved);
    EXPECT_EQ(at(2, 9).ticks, clock().currentTime().ticks);
    EXPECT_EQ(1, clock().pendingAlarmCount());
    // Forward: the alarm falls on the next update.
    api::SetWorldTime(at(2, 11));
    // No ticks pass here; the jump over 10:00 alone makes the alarm due. It is called with its own
    // time, 10:00, not with the clock's 11:00.
    clock().update(0);
    EXPECT_EQ(std::vector<std::int64_t>{at(2, 10).ticks}, alarms.fired);
}

TEST_F(FieldApiClockTest, GoingBackPastTheOffsetWithAlarmsPendingStopsAtTheBaseAndRearmsThem) {
    // setTime places the base at day 5, 0:00, and SetWorldTime then moves only the offset, to 17
    // hours. Day 3 lies before the base, which the offset cannot reach while alarms are pending.
    clock().setTime(at(5, 0));
    api::SetWorldTime(at(5, 17));
    Alarms daily, absolute;
    // Added at 17:00, when 2:00 has already passed, so this alarm first waits for day 6. Going
    // back must work out its next time anew.
    ASSERT_TRUE(
        clock().addAlarm(&daily, at(0, 2), WorldTime(0), FieldWorldTimerManager::kAlarmTimeOfDay, "daily"));
    ASSERT_TRUE(clock().addAlarm(&absolute, at(6, 12), WorldTime(0), 0, "absolute"));
    api::SetWorldTime(at(3, 12));  // before the base of day 5
    EXPECT_EQ(at(5, 0).ticks, clock().currentTime().ticks);
    EXPECT_EQ(2, clock().pendingAlarmCount());
    // The time of day falls next from the new time (day 5, 2:00), not on day 6.
    clock().update(at(0, 3).ticks);
    EXPECT_EQ(std::vector<std::int64_t>{at(5, 2).ticks}, daily.fired);
    EXPECT_TRUE(absolute.fired.empty());
    // From day 5, 3:00 another 34 hours lead to day 6, 13:00, one hour past the absolute alarm,
    // which kept its date through the step back.
    clock().update(at(1, 10).ticks);
    EXPECT_EQ(std::vector<std::int64_t>{at(6, 12).ticks}, absolute.fired);

    // Without alarms the clock goes back as asked.
    clock().reset();
    // The same base and the same target as above, so the missing alarms are the only reason the
    // clock now passes below its base.
    clock().setTime(at(5, 0));
    api::SetWorldTime(at(3, 12));
    EXPECT_EQ(at(3, 12).ticks, clock().currentTime().ticks);
}

TEST_F(FieldApiClockTest, RestoreWorldTimeTakesTheDatabasesRecordAsItsBase) {
    clock().setTime(at(1, 1));
    // Gives the clock an offset of one day and four hours, which the restore has to drop.
    api::SetWorldTime(at(2, 5));
    api::RestoreWorldTime();  // no record: nothing changes
    EXPECT_EQ(at(2, 5).ticks, clock().currentTime().ticks);
    host_.clockRecord = true;
    // The restore sets bit 0 on top of the recorded state, so 0x40 becomes 0x41. The clock and the
    // record written back through storeClock must agree on that word and on the base.
    host_.clockState = 0x40;
    host_.clockSecond = 77;
    host_.clockTime = std::uint64_t(at(9, 18).ticks);
    api::RestoreWorldTime();
    EXPECT_EQ(at(9, 18).ticks, clock().currentTime().ticks);
    EXPECT_EQ(0x41u, clock().stateWord());
    EXPECT_EQ(77u, clock().secondValue());
    EXPECT_EQ(0x41u, host_.storedState);
    EXPECT_EQ(std::uint64_t(at(9, 18).ticks), host_.storedBase);
    // The offset starts again from the restored base.
    clock().update(1000);
    // Were the old offset still added, the clock would stand more than a day past this.
    EXPECT_EQ(at(9, 18).ticks + 1000, clock().currentTime().ticks);
}

TEST_F(FieldApiClockTest, RateFactorThreeScalesTheClockUnlessScriptModeSevenHoldsIt) {
    // The value multiplies the ticks passed: 100 ticks move the clock by 0, 100 or 200 for 0, 1
    // and 2. In script mode 7 the value has no effect and the clock runs at its plain rate, so
    // even 0 does not stop it.
    struct Case {
        std::uint32_t value;
        bool mode7;
        std::int64_t moved;
    } const cases[] = {{0, false, 0}, {1, false, 100}, {2, false, 200}, {0, true, 100}, {5, true, 100}};
    for (const Case& c : cases) {
        // Each case starts from zero, so the time read afterwards is the distance moved.
        clock().setTime(WorldTime(0));
        host_.scriptMode7 = c.mode7;
        api::SetWorldTimerRateFactor(c.value);
        clock().update(100);
        EXPECT_EQ(c.moved, clock().currentTime().ticks) << c.value << " " << c.mode7;
    }
}

TEST_F(FieldApiClockTest, LifeDurationLayersAndTheCounter) {
    FieldLifeDurationManager& life = objects_->lifeDuration();
    api::SetLifeDurationTime7(-1);
    // The call takes seconds and the manager keeps milliseconds, and a negative duration passes
    // through with its sign.
    EXPECT_EQ(-1000, life.duration(7));
    api::SetLifeDurationTime7(86400 * 30);
    // 2592000 seconds times 1000 exceeds 2147483647, the largest signed 32-bit value, so the
    // product has to be formed in 64 bits.
    EXPECT_EQ(2592000000LL, life.duration(7));  // past 32 bits of milliseconds
    api::SetLifeDurationRate1(0.5f);
    api::SetLifeDurationRate3(2.0f);
    api::SetLifeDurationRate6(3.0f);
    api::SetLifeDurationRate7(4.0f);
    // Each of the four calls changes the layer of its own number; the other seven must still hold
    // the neutral rate 1.
    const float expected[11] = {1, 0.5f, 1, 2, 1, 1, 3, 4, 1, 1, 1};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(expected[i], life.rate(i)) << i;

    // The answer is the whole days less one, never below 0: three and a half days give 3 - 1 = 2,
    // exactly one day gives 0, and half a day or a negative time also gives 0.
    struct Case {
        std::int64_t ms;
        std::int32_t days;
    } const cases[] = {{86400000LL * 7 / 2, 2}, {86400000LL / 2, 0}, {0, 0}, {-5, 0}, {86400000LL, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.days, api::SetLifeDurationCounter(c.ms)) << c.ms;
        // The milliseconds are stored as given, even -5; only the day count is held at 0.
        EXPECT_EQ(c.ms, host_.storedDuration);
        EXPECT_EQ(c.days, host_.dayRecord);
        EXPECT_EQ(c.ms, life.counter());
    }
}

TEST_F(FieldApiClockTest, DrainQvtGaugeEmptiesOnceThenAnswersFalse) {
    FieldPlayerStatusManager& gauge = objects_->playerStatus();
    // Float 4 is the drain for one second, so with a frame step of one second each drain on foot
    // takes 0.25 from the gauge.
    host_.globalFloats[4] = 0.25f;
    host_.globalFloats[64] = 2.0f;
    gauge.setGauge(1.0f);
    gauge.setFrameStep(300000);  // one second
    EXPECT_TRUE(api::CheckQvtGauge());
    // The check alone already marks the gauge as in use, before anything has been drained.
    EXPECT_TRUE(gauge.isInUse());
    EXPECT_TRUE(api::DrainQvtGauge());
    EXPECT_FLOAT_EQ(0.75f, gauge.gauge());
    EXPECT_TRUE(gauge.isTouched());
    // Riding past the second game cycle multiplies the rate by float 64.
    const std::int32_t cycle = api::GetGameCycle();
    root_->setRiding(true);
    api::SetGameCycle(3);
    EXPECT_TRUE(api::DrainQvtGauge());
    // Riding in cycle 3 costs 0.25 * 2 = 0.5, which takes 0.75 to 0.25. In cycle 2 riding costs
    // the plain 0.25 again and the gauge reaches exactly 0.
    EXPECT_FLOAT_EQ(0.25f, gauge.gauge());
    api::SetGameCycle(2);
    EXPECT_TRUE(api::DrainQvtGauge());
    EXPECT_FLOAT_EQ(0.0f, gauge.gauge());
    api::SetGameCycle(cycle);
    root_->setRiding(false);
    // A gauge at exactly 0 still counts as available. Only a drain that would go below 0 marks it
    // empty, and the value is then held at 0.
    EXPECT_TRUE(api::IsQvtGaugeAvailable());
    EXPECT_FALSE(api::DrainQvtGauge());  // below 0: empty
    EXPECT_EQ(0.0f, gauge.gauge());
    EXPECT_FALSE(api::IsQvtGaugeAvailable());
    EXPECT_FALSE(api::DrainQvtGauge());
    EXPECT_FALSE(api::CheckQvtGauge());
    // Three calls were refused, yet the notice is shown once.
    EXPECT_EQ(std::vector<std::string>{"system_no_qvt"}, host_.texts);
    // An unlimited gauge answers true and is not touched.
    FieldPlayerStatusManager fresh;
    // This manager was given neither a gauge nor a frame step, so only the unlimited switch can
    // make a drain of 100 succeed.
    fresh.setUnlimited(true);
    EXPECT_TRUE(fresh.drain(100.0f));
    EXPECT_FALSE(fresh.isTouched());
    EXPECT_TRUE(fresh.use());
}

// The gauge is the leader's record's: taken on entering the field and after a battle, paid
// from by strikes and dashes, refilled each field frame that paid nothing (slower in the loss
// state, which ends at float 3), written back, and left alone while a battle has the field.
TEST_F(FieldApiClockTest, TheFieldGaugeRefillsPaysAndGoesBackToTheLeader) {
    FieldPlayerStatusManager& gauge = objects_->playerStatus();
    host_.globalFloats[1] = 2500.0f;  // refill a second
    host_.globalFloats[2] = 500.0f;   // in the loss state
    host_.globalFloats[3] = 2500.0f;  // the loss state's end
    host_.globalFloats[5] = 2000.0f;  // a strike
    constexpr std::int64_t kSecond = 300000;
    // The double's leader capacity is still negative, which makes leaderQvt answer false, so the
    // gauge keeps its capacity of 0.
    api::ResyncQvtGauge();  // no leader: nothing
    EXPECT_EQ(0.0f, gauge.capacity());
    api::UpdateQvtGauge(kSecond);
    EXPECT_TRUE(host_.leaderWrites.empty());  // nothing taken, nothing written

    host_.leaderValue = 3000.0f;
    host_.leaderCapacity = 20000.0f;
    api::ResyncQvtGauge();
    EXPECT_EQ(3000.0f, gauge.gauge());
    EXPECT_EQ(20000.0f, gauge.capacity());
    EXPECT_TRUE(api::IsQvtGaugeAvailable());

    // The rows run on from one another, starting at 3000. Strikes take it to 1000 and then to 0
    // rather than -1000, and the short payment still counts as paid. A refused strike also costs
    // the frame its refill. The loss rate then gives 500 and 500 + 4 * 500 = 2500, which ends the
    // loss state; the ordinary rate gives 5000, and the last row stops at 20000.
    struct Step {
        const char* what;
        bool strike;
        std::int64_t ticks;
        bool paid;
        float after;
        bool available;
    } const steps[] = {
        {"a strike pays and the frame does not refill", true, kSecond, true, 1000.0f, true},
        {"a second strike empties it: the loss state", true, kSecond, true, 0.0f, false},
        {"in the loss state a strike is refused", true, kSecond, false, 0.0f, false},
        {"a frame without a strike refills at the loss rate", false, kSecond, false, 500.0f, false},
        {"four more seconds reach the loss state's end", false, 4 * kSecond, false, 2500.0f, true},
        {"the ordinary rate", false, kSecond, false, 5000.0f, true},
        {"never past the capacity", false, 100 * kSecond, false, 20000.0f, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // The strike comes before the update, because the update decides from the frame's strike
        // whether to refill.
        if (s.strike) {
            EXPECT_EQ(s.paid, api::PayQvtFieldAction());
        }
        api::UpdateQvtGauge(s.ticks);
        EXPECT_FLOAT_EQ(s.after, gauge.gauge());
        EXPECT_EQ(s.available, api::IsQvtGaugeAvailable());
        // back() on an empty vector is undefined, so the test must stop here if nothing was
        // written.
        ASSERT_FALSE(host_.leaderWrites.empty());
        EXPECT_FLOAT_EQ(s.after, host_.leaderWrites.back());
    }
    EXPECT_EQ(std::vector<std::string>{"system_no_qvt"}, host_.texts);

    // While the field's objects are suspended the battle has her gauge.
    const std::size_t writes = host_.leaderWrites.size();
    // Changed before the suspension, so a gauge read too early or not at all would show in the
    // value after the return.
    host_.leaderValue = 700.0f;
    objects_->suspendObjects(0);
    api::UpdateQvtGauge(kSecond);
    EXPECT_EQ(writes, host_.leaderWrites.size());
    // The return from the battle takes her record again, before the field resumes.
    objects_->returnFromBattle();
    EXPECT_FLOAT_EQ(700.0f, gauge.gauge());
    objects_->resumeObjects(0);
    api::UpdateQvtGauge(kSecond);
    // 700 from the record plus one second at the ordinary rate of 2500.
    EXPECT_FLOAT_EQ(3200.0f, gauge.gauge());
}

TEST_F(FieldApiClockTest, StylesFollowTheBattleOnlyInBattle) {
    // Outside zone states 6 and 7 the slot is 0 and the index is the database style. In battle the
    // index is the battle style, even -1. Slot 0 then means the database style itself, and the
    // other two styles take slots 1 and 2 in ascending order: with database style 2, battle style
    // 0 gives slot 1 and battle style 1 gives slot 2.
    struct Case {
        std::int32_t zoneState, dbStyle, battleStyle, slot, index;
    } const cases[] = {
        {0, 2, 0, 0, 2}, {5, 1, 1, 0, 1}, {6, 2, 0, 1, 0}, {7, 0, 1, 1, 1},
        {7, 0, 2, 2, 2}, {6, 1, 0, 1, 0}, {6, 1, 1, 0, 1}, {6, 1, 2, 2, 2},
        {6, 2, 1, 2, 1}, {6, 2, 2, 0, 2}, {6, 0, 0, 0, 0}, {6, 1, -1, 0, -1},
    };
    for (const Case& c : cases) {
        host_.zoneState = c.zoneState;
        host_.dbStyle = c.dbStyle;
        host_.battleStyle = c.battleStyle;
        EXPECT_EQ(c.zoneState == 6 || c.zoneState == 7, api::IsInBattle());
        EXPECT_EQ(c.slot, api::GetBattleStyleSlot())
            << c.zoneState << " " << c.dbStyle << " " << c.battleStyle;
        EXPECT_EQ(c.index, api::GetCurrentStyleIndex())
            << c.zoneState << " " << c.dbStyle << " " << c.battleStyle;
    }
    host_.equipmentName = name("eq_robe");
    // Starts with another name, so a call that left it alone would be noticed.
    FixedName out = name("stale");
    EXPECT_STREQ("eq_robe", api::GetCurrentStyleEquipmentName(&out)->c_str());
}

TEST_F(FieldApiClockTest, PlayLogCountersAndTheQuestItemOfTheZeroName) {
    api::AddPlayLogValue(3, 5);
    api::AddPlayLogValue(3, -2);
    EXPECT_EQ(3, api::GetPlayLogValue(3));
    // Counters run from 0 to kCounters - 1. Adding just outside either end is ignored, and reading
    // there answers 0.
    api::AddPlayLogValue(-1, 5);
    api::AddPlayLogValue(FieldPlayLogger::kCounters, 5);
    EXPECT_EQ(0, api::GetPlayLogValue(-1));
    EXPECT_EQ(0, api::GetPlayLogValue(FieldPlayLogger::kCounters));
    clock().setTime(at(4, 4));
    EXPECT_EQ(0, api::LogPartyEquipment());
    // Logging the equipment also stamps the logger with the current world time.
    EXPECT_EQ(std::uint64_t(at(4, 4).ticks), root_->playLogger().lastEquipmentTime());
    EXPECT_FALSE(api::IsQuestItemWanted(FixedName{}));
    EXPECT_FALSE(api::IsQuestItemWanted(name("it_herb")));
    EXPECT_FALSE(api::IsDownShown());
}

}  // namespace
}  // namespace vireo::field::test
