// The time-of-day schedule of a streamed map block's light sets: the packed schedule record of
// the schedule table, the entry current at a time, the blend curves of a transition and the
// block numbers of a map-set row. A light set's id is also the hour at which it becomes
// current. Any thread (no state).
#pragma once
#include "FieldWorldTimerManager.h"

#include <cstdint>

namespace vireo::field {

struct StreamScheduleEntry {
    // 0 light-set id (its start hour); 1, 2 transition start hour and minute (a shutter's
    // block: its length in minutes and seconds); 3, 4 transition end; 5 blend curve.
    std::int8_t values[6] = {-1, -1, -1, -1, -1, -1};
    std::int32_t lightSet() const { return values[0]; }
    std::int32_t curve() const { return values[5]; }
};

constexpr std::int32_t kStreamScheduleMaxEntries = 8;

// Bit 0 of the record's first word: the default schedule.
inline bool streamScheduleIsDefault(const std::uint32_t* words) { return (words[0] & 1u) != 0; }
// The entries of a packed record of wordCount words: the count from bits 1-4, each entry 31
// bits (widths 5, 5, 6, 5, 6, 4), entry 0 from bit 5 of word 0, entry n from bit 4 of word n,
// both running into bits 0-3 of the next word. A count above eight uses eight, and a record
// too short for its count uses the entries it holds; both with one report naming the schedule.
std::int32_t unpackStreamSchedule(const std::uint32_t* words, std::int32_t wordCount, const char* scheduleName,
                                  StreamScheduleEntry out[kStreamScheduleMaxEntries]);
// The entry current at the time: the first i whose following entry (modulo count) starts later
// in the day (whole seconds), else the last; -1 for a count of 0 or less.
std::int32_t findStreamScheduleIndex(const StreamScheduleEntry* entries, std::int32_t count, WorldTime time);
// A schedule of more than one entry whose transition starts where it ends gets one minute more
// on its end, with one report naming the schedule per entry so fixed.
void fixStreamScheduleWindows(StreamScheduleEntry* entries, std::int32_t count, const char* scheduleName);

// A transition window and the curve blending through it.
struct StreamWindow {
    WorldTime start;
    WorldTime end;
    std::int32_t curve = 0;
};
// The window of the current entry toward the set of the hour, seen from a time: it ends at the
// next time of that hour (or at the entry's transition end when earlier) and starts at from, or
// at the entry's transition start when later (always with scheduledStart). Without a current
// entry (-1) it runs from from to the hour, linear.
StreamWindow computeStreamWindow(const StreamScheduleEntry* entries, std::int32_t count, std::int32_t current,
                                 std::int32_t hour, WorldTime from, bool scheduledStart);
// The progress through the window at now: 1 when the window is empty, else clamped to 0..1.
float streamWindowProgress(const StreamWindow& window, WorldTime now);
// A shutter-driven block's window: entry 0 when the light set asked for is slot 0's, else entry
// 1; it starts now and lasts the entry's minutes (value 1) and seconds (value 2). Only
// two-entry schedules follow a shutter: false (reported) for any other count.
bool shutterStreamWindow(const StreamScheduleEntry* entries, std::int32_t count, bool slot0, WorldTime now,
                         StreamWindow* out);
// The frame ticks added to the clock for curve 5 after an instant shutter switch: past any window.
constexpr std::int64_t kStreamInstantElapsed = 300000000;
// The blend time of a stream: the clock, plus the elapsed frame ticks for curve 5.
inline WorldTime streamBlendNow(WorldTime clock, std::int32_t curve, std::int64_t elapsed) {
    return curve == 5 ? WorldTime(clock.ticks + elapsed) : clock;
}
// The weight the renderer gets for a block: 0 for a schedule of at most one entry, else the
// blend value (inverted when asked).
inline float streamRendererWeight(std::int32_t count, float value, bool invert) {
    return count <= 1 ? 0.0f : invert ? 1.0f - value : value;
}

// The time moved whole days (its hour, minute and second kept).
WorldTime streamMoveDays(WorldTime time, std::int32_t days);

// The blend of the transition's progress v (0..1): curves 1 and 5 smooth (3v^2 - 2v^3),
// curve 2 a step just past 0.01, others v itself.
float streamBlendValue(std::int32_t curve, float v);
// A map-set row's block column: the block (0 for a skipped column) and whether the map set
// lists it with a non-negative number; numbers of 1000 and more, or below -999, carry a
// marker of 1000 that is taken off first.
std::int32_t mapSetColumnBlock(std::int32_t column, bool* listed);

}  // namespace vireo::field
