// The light-set schedule of a streamed block: packed records written by the tools' writer
// (counts above eight, zero and records shorter than their count), the entry current at a time
// of day, the blend curves, and the map-set columns with their 1000 marker.
#include <app/common/field/FieldStreamSchedule.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <writers/StreamScheduleWriter.h>

#include <vector>

namespace vireo::field::test {
namespace {

using fixtures::PackStreamSchedule;

// Follows a light-set schedule from packed words to a blend weight. The words are unpacked into a
// fixed array of entries, the time of day picks the current index, that index and the hour being
// entered give a transition window, and the progress through the window goes through the entry's
// curve. Lookup and window functions take the array together with its count. The tests build their
// own words and share nothing but the log set up for the suite.
class FieldStreamScheduleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initDebugLog(); }
};

TEST_F(FieldStreamScheduleTest, PackedRecordsUnpackEntryByEntry) {
    // Every value at the top of its width shows the fields do not overlap.
    const std::vector<fixtures::StreamScheduleValues> entries = {
        {0, 5, 30, 6, 0, 1}, {8, 17, 0, 18, 0, 2}, {18, 23, 59, 23, 59, 15}, {31, 31, 63, 31, 63, 5}};
    // An entry is light-set hour, start hour, start minute, end hour, end minute and curve. The
    // tops are 31 for hours, 63 for minutes and 15 for the curve, so a neighbour's bit leaking in
    // would change a value.
    const std::vector<std::uint32_t> words = PackStreamSchedule(entries, true);
    EXPECT_TRUE(streamScheduleIsDefault(words.data()));
    StreamScheduleEntry out[kStreamScheduleMaxEntries];
    ASSERT_EQ(4, unpackStreamSchedule(words.data(), std::int32_t(words.size()), "sch_a", out));
    for (int n = 0; n < 4; ++n)
        for (int v = 0; v < 6; ++v) EXPECT_EQ(entries[n][v], out[n].values[v]) << n << ":" << v;
    // The slot after the last unpacked entry still reads as light set -1, which cannot be confused
    // with the valid light set 0.
    EXPECT_EQ(-1, out[4].lightSet());
    EXPECT_FALSE(streamScheduleIsDefault(PackStreamSchedule(entries, false).data()));
}

TEST_F(FieldStreamScheduleTest, CountsBeyondTheRecordOrEightAreCut) {
    std::vector<fixtures::StreamScheduleValues> nine;
    for (int i = 0; i < 9; ++i) nine.push_back({i * 2, i * 2 + 1, 0, i * 2 + 1, 30, 1});
    struct Case {
        const char* what;
        std::vector<std::uint32_t> words;
        std::int32_t wordCount;  // -1: all
        std::int32_t count;
    };
    // The record is one header word and then one word per entry; the result is the smallest of the
    // stored count, eight and the entry words present. A stored 15 over four words gives min(15,
    // 8, 3) = 3, a stored 2 cut to two words gives min(2, 8, 1) = 1. The writer's last argument
    // stores a count other than the number of entries.
    const Case cases[] = {
        {"nine entries use eight", PackStreamSchedule(nine, false), -1, 8},
        {"a count of 0", PackStreamSchedule({{0, 1, 0, 2, 0, 1}}, false, 0), -1, 0},
        {"a count of 15 in a record of three entries", PackStreamSchedule(
             {{0, 1, 0, 2, 0, 1}, {8, 9, 0, 10, 0, 1}, {18, 19, 0, 20, 0, 1}}, false, 15), -1, 3},
        {"a record cut after two words", PackStreamSchedule({{0, 1, 0, 2, 0, 1}, {8, 9, 0, 10, 0, 1}}, false), 2, 1},
        {"no words", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Exactly the words given, so that a read past them shows under sanitizers.
        const std::int32_t n = c.wordCount < 0 ? std::int32_t(c.words.size()) : c.wordCount;
        std::vector<std::uint32_t> exact(c.words.begin(), c.words.begin() + n);
        StreamScheduleEntry out[kStreamScheduleMaxEntries];
        // The empty case passes a null pointer with length 0, so the length has to be looked at
        // before the header is read.
        EXPECT_EQ(c.count, unpackStreamSchedule(exact.empty() ? nullptr : exact.data(), n, "sch_x", out));
        if (c.count == 8) {
            // Entry i was given light set 2 * i, so 14 is entry 7: the first eight are kept and
            // the ninth is dropped.
            EXPECT_EQ(14, out[7].lightSet());
        }
    }
}

TEST_F(FieldStreamScheduleTest, TheCurrentEntryFollowsTheTimeOfDay) {
    StreamScheduleEntry entries[kStreamScheduleMaxEntries];
    const std::vector<std::uint32_t> words =
        PackStreamSchedule({{0, 7, 0, 8, 0, 1}, {8, 17, 0, 18, 0, 1}, {18, 23, 0, 23, 30, 1}}, false);
    ASSERT_EQ(3, unpackStreamSchedule(words.data(), std::int32_t(words.size()), "sch_3", entries));
    struct Case {
        std::uint32_t day, hour, minute, second;
        std::int32_t index;
    };
    // The last entry whose light-set hour has been reached is current, and the day plays no part.
    // At 7:59:59 entry 0 still holds although its 7:00-8:00 window is running, because that window
    // leads into entry 1.
    const Case cases[] = {{1, 12, 0, 0, 1}, {1, 23, 0, 0, 2}, {2, 3, 0, 0, 0}, {2, 7, 59, 59, 0},
                          {2, 8, 0, 0, 1},  {2, 17, 59, 59, 1}, {2, 18, 0, 0, 2}, {0, 0, 0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.index, findStreamScheduleIndex(entries, 3,
                                                   WorldTime::fromDayHourMinuteSecond(c.day, c.hour, c.minute, c.second)))
            << c.hour << ":" << c.minute;
    EXPECT_EQ(0, findStreamScheduleIndex(entries, 1, WorldTime::fromDayHourMinuteSecond(1, 23, 0, 0)));
    EXPECT_EQ(-1, findStreamScheduleIndex(entries, 0, WorldTime(0)));
}

TEST_F(FieldStreamScheduleTest, BlendCurves) {
    struct Case {
        std::int32_t curve;
        float v, value;
    };
    // Curve 1 is v * v * (3 - 2 * v): 0.25 gives 0.0625 * 2.5 = 0.15625. Curve 2 is a step, still
    // 0 at 0.01 and full just above it. Curves 0 and 3 return v here, and input outside 0 to 1 is
    // clamped, as -0.5 and 1.5 show.
    const Case cases[] = {{1, 0.5f, 0.5f},   {5, 0.5f, 0.5f},     {1, 0.25f, 0.15625f}, {1, 1.0f, 1.0f},
                          {2, 0.011f, 1.0f}, {2, 0.01f, 0.0f},    {2, 0.0f, 0.0f},      {0, 0.3f, 0.3f},
                          {3, 0.75f, 0.75f}, {1, -0.5f, 0.0f},    {4, 1.5f, 1.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(c.value, streamBlendValue(c.curve, c.v)) << c.curve << " " << c.v;
    // 17:30 in a 17:00-18:00 window is halfway.
    const float half = float(double(WorldTime::kTicksPerMinute * 30) / double(WorldTime::kTicksPerHour));
    EXPECT_FLOAT_EQ(0.5f, streamBlendValue(1, half));
}

WorldTime at(std::uint32_t day, std::uint32_t hour, std::uint32_t minute) {
    return WorldTime::fromDayHourMinuteSecond(day, hour, minute, 0);
}

TEST_F(FieldStreamScheduleTest, TransitionWindowsFromTheCurrentEntry) {
    StreamScheduleEntry entries[kStreamScheduleMaxEntries];
    const std::vector<std::uint32_t> words = PackStreamSchedule(
        {{0, 7, 0, 8, 0, 2}, {8, 17, 0, 18, 0, 1}, {18, 23, 30, 0, 0, 5}, {20, 19, 0, 19, 30, 0}}, false);
    ASSERT_EQ(4, unpackStreamSchedule(words.data(), std::int32_t(words.size()), "sch_w", entries));
    struct Case {
        const char* what;
        std::int32_t current, hour;
        WorldTime from;
        bool scheduledStart;
        WorldTime start, end;
        std::int32_t curve;
    };
    // The window takes its start, end and curve from the entry being left. A start already behind
    // the from time is moved up to it, 17:00 to 17:20, unless the scheduled start is asked for. An
    // end at 0:00 falls on the next day, and an end of 19:30 stands even though the new hour is 0.
    // Without a current entry the window runs from the from time to the hour, with curve 0.
    const Case cases[] = {
        {"ahead of the window", 1, 18, at(1, 12, 0), false, at(1, 17, 0), at(1, 18, 0), 1},
        {"inside it", 1, 18, at(1, 17, 20), false, at(1, 17, 20), at(1, 18, 0), 1},
        {"inside it, scheduled start", 1, 18, at(1, 17, 20), true, at(1, 17, 0), at(1, 18, 0), 1},
        {"across midnight", 2, 0, at(1, 20, 0), false, at(1, 23, 30), at(2, 0, 0), 5},
        {"an end before the hour", 3, 0, at(1, 12, 0), false, at(1, 19, 0), at(1, 19, 30), 0},
        {"no current entry", -1, 18, at(1, 12, 0), false, at(1, 12, 0), at(1, 18, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StreamWindow w = computeStreamWindow(entries, 4, c.current, c.hour, c.from, c.scheduledStart);
        EXPECT_EQ(c.start.ticks, w.start.ticks);
        EXPECT_EQ(c.end.ticks, w.end.ticks);
        EXPECT_EQ(c.curve, w.curve);
    }
    // A 17:00-18:00 transition: smooth 0.5 at 17:30; the step curve is full just after 17:00.
    const StreamWindow w = computeStreamWindow(entries, 4, 1, 18, at(1, 12, 0), false);
    EXPECT_FLOAT_EQ(0.5f, streamBlendValue(w.curve, streamWindowProgress(w, at(1, 17, 30))));
    // One minute of sixty is a progress of about 0.0167, already past the step at 0.01.
    EXPECT_FLOAT_EQ(1.0f, streamBlendValue(2, streamWindowProgress(w, at(1, 17, 1))));
    EXPECT_FLOAT_EQ(0.0f, streamWindowProgress(w, at(1, 16, 0)));
    EXPECT_FLOAT_EQ(1.0f, streamWindowProgress(w, at(1, 19, 0)));
    // A window of no length counts as finished, even for a time before it, so there is no length
    // of zero to divide by.
    EXPECT_FLOAT_EQ(1.0f, streamWindowProgress(StreamWindow{at(1, 5, 0), at(1, 5, 0), 1}, at(1, 4, 0)));
}

TEST_F(FieldStreamScheduleTest, WindowsThatStartWhereTheyEndGetAMinute) {
    const std::vector<std::uint32_t> words =
        PackStreamSchedule({{0, 7, 0, 7, 0, 1}, {12, 17, 0, 18, 0, 1}}, false);
    StreamScheduleEntry entries[kStreamScheduleMaxEntries];
    ASSERT_EQ(2, unpackStreamSchedule(words.data(), std::int32_t(words.size()), "sch_eq", entries));
    // The entries are changed in place: 7:00-7:00 becomes 7:00-7:01, while the 17:00-18:00 entry
    // keeps its end minute of 0.
    fixStreamScheduleWindows(entries, 2, "sch_eq");
    EXPECT_EQ(1, entries[0].values[4]);
    EXPECT_EQ(0, entries[1].values[4]);
    // One entry has no transition to fix.
    StreamScheduleEntry one[kStreamScheduleMaxEntries];
    unpackStreamSchedule(PackStreamSchedule({{0, 7, 0, 7, 0, 1}}, false).data(), 2, "sch_1", one);
    fixStreamScheduleWindows(one, 1, "sch_1");
    EXPECT_EQ(0, one[0].values[4]);
}

TEST_F(FieldStreamScheduleTest, ShutterWindowsAndRendererWeights) {
    StreamScheduleEntry entries[kStreamScheduleMaxEntries];
    // For a shutter the start fields are read as a duration in minutes and seconds: 1 and 30 make
    // 90 seconds, 0 and 45 make 45. The flag picks entry 0 when true and entry 1 when false.
    const std::vector<std::uint32_t> words = PackStreamSchedule({{0, 1, 30, 0, 0, 5}, {12, 0, 45, 0, 0, 1}}, false);
    ASSERT_EQ(2, unpackStreamSchedule(words.data(), std::int32_t(words.size()), "sch_sh", entries));
    const WorldTime now = at(3, 10, 0);
    StreamWindow w;
    ASSERT_TRUE(shutterStreamWindow(entries, 2, true, now, &w));
    EXPECT_EQ(now.ticks, w.start.ticks);
    EXPECT_EQ(now.ticks + 90 * WorldTime::kTicksPerSecond, w.end.ticks);
    EXPECT_EQ(5, w.curve);
    // Switched with instant set, curve 5 runs on the elapsed frame ticks and is done at once;
    // without it the switch has just begun.
    EXPECT_FLOAT_EQ(1.0f, streamBlendValue(5, streamWindowProgress(w, streamBlendNow(now, 5, kStreamInstantElapsed))));
    EXPECT_FLOAT_EQ(0.0f, streamBlendValue(5, streamWindowProgress(w, streamBlendNow(now, 5, 0))));
    EXPECT_EQ(now.ticks, streamBlendNow(now, 1, kStreamInstantElapsed).ticks);
    ASSERT_TRUE(shutterStreamWindow(entries, 2, false, now, &w));
    EXPECT_EQ(now.ticks + 45 * WorldTime::kTicksPerSecond, w.end.ticks);
    EXPECT_EQ(1, w.curve);
    // The two directions are told apart by position, so a schedule without exactly two entries is
    // refused.
    for (std::int32_t count : {1, 3, 0}) EXPECT_FALSE(shutterStreamWindow(entries, count, true, now, &w)) << count;

    EXPECT_FLOAT_EQ(0.0f, streamRendererWeight(1, 0.7f, false));  // one entry: weight 0
    EXPECT_FLOAT_EQ(0.7f, streamRendererWeight(2, 0.7f, false));
    // The last argument turns the weight round, 1 - 0.7 = 0.3; the subtraction rounds, hence the
    // tolerance.
    EXPECT_NEAR(0.3f, streamRendererWeight(3, 0.7f, true), 1e-6f);
}

TEST_F(FieldStreamScheduleTest, DaysMoveKeepingTheTimeOfDay) {
    EXPECT_EQ(at(6, 17, 30).ticks, streamMoveDays(at(5, 17, 30), 1).ticks);
    EXPECT_EQ(at(4, 17, 30).ticks, streamMoveDays(at(5, 17, 30), -1).ticks);
    EXPECT_EQ(at(0, 3, 0).ticks, streamMoveDays(at(0, 3, 0), -1).ticks);  // no day before day 0
}

TEST_F(FieldStreamScheduleTest, MapSetColumnsCarryTheThousandMarker) {
    struct Case {
        std::int32_t column, block;
        bool listed;
    };
    // A negative column means not listed, and a magnitude of 1000 or more has 1000 taken off:
    // -1005 gives block 5 unlisted, 1007 gives block 7 listed. Block 0 stays listed even when
    // negative, so -1000 gives 0 and true.
    const Case cases[] = {{-1005, 5, false}, {1007, 7, true}, {0, 0, true}, {12, 12, true},
                          {-12, 12, false},  {1000, 0, true}, {-999, 999, false}, {-1000, 0, true}};
    for (const Case& c : cases) {
        // Starting from the opposite of the expected answer makes a call that leaves the flag
        // unwritten fail.
        bool listed = !c.listed;
        EXPECT_EQ(c.block, mapSetColumnBlock(c.column, &listed)) << c.column;
        EXPECT_EQ(c.listed, listed) << c.column;
    }
}

}  // namespace
}  // namespace vireo::field::test
