// The text the debug viewers show of one NPC's schedule: a five-line legend that the field AI
// extends with the schedule's and its four entries' AI names, arguments and suspend marks, the
// entries' periods, and the availability flags. Main thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::field::ai {

struct SchDebugString {
    static constexpr std::int32_t kLines = 5;
    static constexpr std::int32_t kLineSize = 256;
    static constexpr std::int32_t kEntries = 4;
    struct Period {
        std::int32_t startHour, startMinute, endHour, endMinute;
    };
    // The legend "  ◎", "  ○", "  ×", "  △", "  □" (Shift_JIS) and everything else zero.
    SchDebugString();

    char lines[kLines][kLineSize];
    Period sets[2][kEntries];
    std::int32_t available = 0;
    std::int32_t entryAvailable[kEntries] = {};
    std::int32_t count = kEntries;
    std::int32_t mode = 0;  // 1 availability view; 2 both sets
};

// What an NPC's schedule gives the debug text: its own AI name, argument and suspend state and
// those of its four entries with their periods.
struct NpcScheduleView {
    struct Part {
        FixedName ai{}, argument{};
        bool suspended = false;
    };
    Part schedule;
    Part entries[SchDebugString::kEntries];
    SchDebugString::Period periods[SchDebugString::kEntries] = {};
};

// Appends "%-15s %-15s %-15s" (AI name, argument, "×" suspended else "○") of the schedule to
// line 0 and of each entry to lines 1 to 4, copies the entries' periods into the first set
// and sets the count to 4; without a schedule only the count is set.
void fillScheduleDebugString(SchDebugString& out, const NpcScheduleView* schedule);

// Whether hour:minute lies in the period, both ends included; a period that ends before it
// starts wraps past midnight; one that starts where it ends contains nothing.
bool isTimeInRange(std::int32_t hour, std::int32_t minute, std::int32_t startHour, std::int32_t startMinute,
                   std::int32_t endHour, std::int32_t endMinute);

}  // namespace vireo::field::ai
