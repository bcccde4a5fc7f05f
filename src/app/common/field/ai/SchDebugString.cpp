/*
 * Builds the schedule text in two stages: the constructor starts each line with its legend mark,
 * and the fill appends columns behind whatever a line already holds. A second fill of the same
 * object therefore adds the columns again, so each fill needs a fresh object. The time test stands
 * apart and works on minutes of the day.
 */
#include "SchDebugString.h"

#include <cstdio>
#include <cstring>

namespace vireo::field::ai {

SchDebugString::SchDebugString() {
    std::memset(lines, 0, sizeof lines);
    std::memset(sets, 0, sizeof sets);
    static constexpr const char* kLegend[kLines] = {"  \x81\x9d", "  \x81\x9b", "  \x81\x7e", "  \x81\xa2",
                                                    "  \x81\xa0"};
    for (std::int32_t i = 0; i < kLines; ++i) std::snprintf(lines[i], kLineSize, "%s", kLegend[i]);
}

void fillScheduleDebugString(SchDebugString& out, const NpcScheduleView* schedule) {
    out.count = SchDebugString::kEntries;
    if (schedule == nullptr) return;
    auto append = [&](std::int32_t line, const NpcScheduleView::Part& part) {
        char ai[FixedName::kSize] = {}, argument[FixedName::kSize] = {};
        // The zeroed buffers supply the terminator when a name uses all kMaxLength characters,
        // provided kSize is larger.
        std::memcpy(ai, part.ai.chars, FixedName::kMaxLength);
        std::memcpy(argument, part.argument.chars, FixedName::kMaxLength);
        const std::size_t used = std::strlen(out.lines[line]);
        std::snprintf(out.lines[line] + used, SchDebugString::kLineSize - used, "%-15s %-15s %-15s", ai, argument,
                      part.suspended ? "\x81\x7e" : "\x81\x9b");
    };
    append(0, schedule->schedule);
    for (std::int32_t i = 0; i < SchDebugString::kEntries; ++i) {
        append(1 + i, schedule->entries[i]);
        out.sets[0][i] = schedule->periods[i];
    }
}

bool isTimeInRange(std::int32_t hour, std::int32_t minute, std::int32_t startHour, std::int32_t startMinute,
                   std::int32_t endHour, std::int32_t endMinute) {
    const std::int32_t now = hour * 60 + minute;
    const std::int32_t start = startHour * 60 + startMinute, end = endHour * 60 + endMinute;
    if (start == end) return false;
    // 22:00 to 02:00 gives start 1320 and end 120: 23:30 (1410) passes the first test, 01:00 (60)
    // the second, 12:00 (720) neither.
    if (end < start) return now >= start || now <= end;
    return now >= start && now <= end;
}

}  // namespace vireo::field::ai
