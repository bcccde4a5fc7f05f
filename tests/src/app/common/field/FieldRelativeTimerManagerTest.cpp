// Relative timers over the demo relative-timer rows on the manual world clock: clock and
// frame-time kinds, the pauses, the 32 slots, and the suspend section built from its format
// note (a countdown saved sign-extended, a 15-character name, damaged sections refused).
#include "FieldApiFixture.h"

#include <app/common/field/FieldRelativeTimerManager.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo::field::test {
namespace {

using Manager = FieldRelativeTimerManager;
// 3600 seconds at 12500 ticks each.
constexpr std::int64_t kHour = 45000000;  // clock ticks and frame ticks alike

// One record of the section as the format note lays it out.
void putRecord(std::uint8_t* section, int slot, std::uint32_t flags, const char* id, const char* function,
               std::uint64_t value) {
    // Flags take bytes 0 to 3 and the value bytes 32 to 39, both big-endian. The names start at 4
    // and 18, 14 bytes apart, so a 15-character name fits only in packed form.
    std::uint8_t* r = section + slot * Manager::kRecordSize;
    for (int i = 0; i < 4; ++i) r[i] = std::uint8_t(flags >> (24 - 8 * i));
    FixedName::encodeForSave(FixedName::fromText(id), r + 4);
    FixedName::encodeForSave(FixedName::fromText(function), r + 18);
    for (int i = 0; i < 8; ++i) r[32 + i] = std::uint8_t(value >> (56 - 8 * i));
}

class FieldRelativeTimerManagerTest : public FieldApiTest {
protected:
    // Countdowns need the run counter raised, or update() leaves them standing. The clock starts
    // at day 1, 08:00, which the due times and the timetable entry below depend on.
    void SetUp() override {
        FieldApiTest::SetUp();
        clock().reset();
        clock().setTime(WorldTime::fromDayHourMinuteSecond(1, 8, 0, 0));
        root_->addRunCounter(1);
        timers_ = std::make_unique<Manager>();
    }
    // The manager goes first, while the clock holding its alarms and the base fixture still stand.
    void TearDown() override {
        timers_.reset();
        clock().reset();
        FieldApiTest::TearDown();
    }
    static FieldWorldTimerManager& clock() { return FieldWorldTimerManager::instance(); }
    // Counts the script calls recorded by the host double since the test began; it is not cleared
    // between steps, so expectations add up.
    std::size_t fired() const { return host_.classCalls.size(); }
    std::int32_t start(const char* id) { return timers_->startTimer(FixedName::fromText(id)); }
    std::unique_ptr<Manager> timers_;
};

TEST_F(FieldRelativeTimerManagerTest, EachKindFiresAfterItsSpanOnItsOwnTime) {
    // The clock row ignores frame ticks; the frame row ignores the clock and fires only once
    // its countdown falls below 0.
    ASSERT_EQ(0, start("rt_demo_hour"));
    timers_->update(2 * kHour);
    clock().update(kHour - 1);
    EXPECT_EQ(0u, fired());
    clock().update(1);
    ASSERT_EQ(1u, fired());
    EXPECT_EQ(std::make_pair(std::string("rt_demo_hour"), std::string("on_timer")), host_.classCalls[0]);
    EXPECT_EQ(0u, timers_->timer(0).flags);

    ASSERT_EQ(0, start("rt_demo_frame"));
    clock().update(3 * kHour);
    timers_->update(kHour);  // exactly 0 left
    EXPECT_EQ(1u, fired());
    // The countdown goes from 0 to -1 here, and the call comes with it.
    timers_->update(1);
    EXPECT_EQ(2u, fired());
    EXPECT_EQ(0u, timers_->timer(0).flags);
}

// Scene flags 5 and 6 each pause on their own, and so does taking back the run counter raised in
// SetUp. Time passed while paused is dropped, not caught up later: after 6 hours of paused updates
// the full hour is still left.
TEST_F(FieldRelativeTimerManagerTest, CountdownsStandWhileTheSceneOrTheFieldIsPaused) {
    ASSERT_EQ(0, start("rt_demo_frame"));
    for (int bit : {5, 6}) {
        scene_->setFlag(bit, 1);
        timers_->update(2 * kHour);
        scene_->setFlag(bit, 0);
    }
    root_->addRunCounter(-1);
    timers_->update(2 * kHour);
    EXPECT_EQ(0u, fired());
    EXPECT_EQ(kHour, timers_->timer(0).countdown);
    root_->addRunCounter(1);
    timers_->update(kHour + 1);
    EXPECT_EQ(1u, fired());
}

// The span is 72 * 45000000 = 3240000000 ticks. Held in a signed 32-bit value it would wrap to
// -1054967296, already below 0, and fire on the very next update.
TEST_F(FieldRelativeTimerManagerTest, AThreeDayCountdownDoesNotFireOnTheNextFrame) {
    ASSERT_EQ(0, start("rt_demo_days"));
    EXPECT_EQ(3 * 24 * kHour, timers_->timer(0).countdown);  // past 2^31
    timers_->update(10010);
    EXPECT_EQ(0u, fired());
    timers_->update(3 * 24 * kHour);
    EXPECT_EQ(1u, fired());
}

// A new timer takes the lowest free slot, and -1 means either an unknown id or a full table. The
// clock step fires slots 0 and 1 while the frame timers in 2 to 31 stand still, so the next two
// starts get 0 and 1 again.
TEST_F(FieldRelativeTimerManagerTest, SlotsFillInOrderAndUnknownIdsAreRefused) {
    EXPECT_EQ(-1, start("rt_missing"));
    EXPECT_EQ(0, start("rt_demo_hour"));
    EXPECT_EQ(1, start("rt_demo_hour"));  // the same id twice: two timers
    for (int i = 2; i < Manager::kCapacity; ++i) ASSERT_EQ(i, start("rt_demo_frame"));
    EXPECT_EQ(-1, start("rt_demo_frame"));
    clock().update(kHour);
    EXPECT_EQ(2u, fired());
    EXPECT_EQ(0, start("rt_demo_hour"));  // the fired slots are free again
    EXPECT_EQ(1, start("rt_demo_hour"));
}

TEST_F(FieldRelativeTimerManagerTest, StopAllAndANewCycleEmptyEverySlotWithoutCalling) {
    start("rt_demo_hour");
    start("rt_demo_frame");
    timers_->stopAll();
    EXPECT_EQ(0, clock().pendingAlarmCount());
    start("rt_demo_hour");
    // The static call reaches timers_ without being handed it, through the suspend container.
    FieldSuspendSaveContainer::notifyNewCycle();
    EXPECT_EQ(0, clock().pendingAlarmCount());
    // Both time sources run past the spans, so a timer of either kind left alive would show up as
    // a call.
    clock().update(2 * kHour);
    timers_->update(2 * kHour);
    EXPECT_EQ(0u, fired());
    for (int i = 0; i < Manager::kCapacity; ++i) EXPECT_EQ(0u, timers_->timer(i).flags);
}

// Flags 3 mark a countdown whose value is the ticks left; flags 1 mark a clock timer whose value
// is the absolute tick it is due at. Reading sets the clock timer's alarm again.
TEST_F(FieldRelativeTimerManagerTest, TheSectionRoundTripsAsItsFormatNoteLaysItOut) {
    std::uint8_t in[Manager::kSuspendSize] = {};
    const std::int64_t later = clock().currentTime().ticks + kHour;
    putRecord(in, 0, 3, "rt_fifteen_char", "on_timer", std::uint64_t(std::int64_t(-5)));
    putRecord(in, 3, 1, "rt_demo_hour", "on_timer", std::uint64_t(later));
    ASSERT_TRUE(timers_->readSuspendBytes(in, sizeof in));
    EXPECT_EQ(RelativeTimer::kInUse | RelativeTimer::kCountdown, timers_->timer(0).flags);
    EXPECT_EQ(-5, timers_->timer(0).countdown);
    EXPECT_STREQ("rt_fifteen_char", timers_->timer(0).id.c_str());
    EXPECT_EQ(1, clock().pendingAlarmCount());
    std::uint8_t out[Manager::kSuspendSize];
    // The buffer starts uninitialised, so the comparison with the input holds only if the writer
    // fills every byte, zeros for empty slots included.
    timers_->writeSuspendBytes(out);
    EXPECT_EQ(0, std::memcmp(in, out, sizeof in));
    const std::uint8_t minusFive[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFB};
    EXPECT_EQ(0, std::memcmp(minusFive, out + 32, 8));
    timers_->update(1);  // already below 0
    EXPECT_EQ(1u, fired());
    clock().update(kHour);
    EXPECT_EQ(2u, fired());
}

// Tick 100 lies before the clock's day 1, 08:00. Reading neither sets an alarm for it nor calls
// the script; the slot waits until the next update, which fires it even with 0 ticks passed.
TEST_F(FieldRelativeTimerManagerTest, AClockTimerReadBackAlreadyDueFiresAtTheFirstUpdate) {
    std::uint8_t in[Manager::kSuspendSize] = {};
    putRecord(in, 5, 1, "rt_demo_hour", "on_timer", 100);
    ASSERT_TRUE(timers_->readSuspendBytes(in, sizeof in));
    EXPECT_EQ(0, clock().pendingAlarmCount());
    EXPECT_EQ(0u, fired());
    timers_->update(0);
    ASSERT_EQ(1u, fired());
    EXPECT_EQ(0u, timers_->timer(5).flags);
}

TEST_F(FieldRelativeTimerManagerTest, ADamagedSectionIsRefusedAndLeavesEverySlotEmpty) {
    std::uint8_t good[Manager::kSuspendSize] = {};
    // A valid record in slot 0 shows that a fault in a later slot also discards what came before
    // it.
    putRecord(good, 0, 3, "rt_demo_frame", "on_timer", 7);
    struct Case {
        const char* what;
        int size;
        int slot;  // a record given a 16-character id (no end); -1 none
        int nameOffset;
    };
    const Case cases[] = {
        {"truncated", Manager::kSuspendSize - 1, -1, 0},
        {"empty", 0, -1, 0},
        {"id without end", Manager::kSuspendSize, 31, 4},
        {"function without end", Manager::kSuspendSize, 2, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A live timer going into each pass proves that a refusal clears running timers and their
        // alarms too. Getting slot 0 again relies on the pass before having emptied the table.
        ASSERT_EQ(0, start("rt_demo_hour"));
        std::vector<std::uint8_t> bytes(good, good + c.size);
        // All 16 characters are used, leaving no room for a terminator. Slots 2 and 31 have zero
        // flags in this section, so names are checked even in records not in use.
        if (c.slot >= 0) {
            FixedName full{};
            std::memcpy(full.chars, "abcdefghijklmnop", 16);
            FixedName::encodeForSave(full, bytes.data() + c.slot * Manager::kRecordSize + c.nameOffset);
        }
        EXPECT_FALSE(timers_->readSuspendBytes(bytes.data(), c.size));
        for (int i = 0; i < Manager::kCapacity; ++i) EXPECT_EQ(0u, timers_->timer(i).flags);
        EXPECT_EQ(0, clock().pendingAlarmCount());
    }
}

}  // namespace
}  // namespace vireo::field::test

namespace vireo::field::test {
namespace {

// The object manager made with the field root owns both managers: set-up makes the schedulers
// and stops the timers, and its frame runs the countdowns.
TEST_F(FieldRelativeTimerManagerTest, TheObjectManagerSetsUpAndRunsItsManagers) {
    // This manager belongs to the object manager and is separate from timers_, but it sets its
    // alarms on the same clock and its calls land in the same fired() count.
    FieldRelativeTimerManager& owned = objects_->relativeTimers();
    ASSERT_EQ(0, owned.startTimer(FixedName::fromText("rt_demo_frame")));
    ASSERT_EQ(1, owned.startTimer(FixedName::fromText("rt_demo_hour")));
    // Just the countdown in slot 0 fires; the hour timer in slot 1 follows the world clock, which
    // does not move here.
    objects_->updateManagers(kHour + 1);
    EXPECT_EQ(1u, fired());
    objects_->setUpManagers();
    EXPECT_EQ(0u, owned.timer(1).flags);
    ASSERT_NE(nullptr, objects_->timerSchedules().charaEffect());
    EXPECT_EQ(0, objects_->timerSchedules().charaEffect()->currentType());  // 08:00: the 06:00 entry
    // The stopped hour timer's alarm must be gone as well, or the count would be 3.
    EXPECT_EQ(2, clock().pendingAlarmCount());  // the two timetables' alarms only
    // The schedulers end here, before TearDown resets the clock their alarms wait on.
    objects_->timerSchedules().destroySchedulers();
}

}  // namespace
}  // namespace vireo::field::test
