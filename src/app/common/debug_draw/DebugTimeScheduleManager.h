// The base of the field's time-schedule managers (death zones, shutters, the field effect
// schedule): a selected entry and a drawer that prints the selected schedule as a text table
// with a 24-hour time line in 30-minute cells. A manager answers its schedule and state
// records by index; the table draws nothing while either is missing. Main thread, inside the
// debug draw pass; the records are read without their owners' locks.
#pragma once
#include <util/lib_gf/WorldTime.h>

#include <cstdint>

namespace vireo::DebugMenu {

// One schedule as the table reads it.
class IDebugTimeSchedule {
public:
    virtual ~IDebugTimeSchedule() = default;
    // 16-byte names (at most 15 characters shown); null reads as empty.
    virtual const char* idName() const = 0;
    virtual const char* scheduleName() const = 0;
    virtual const char* oldScheduleName() const = 0;
    // The schedule's mark for the 30-minute cell that starts at time: two columns (two
    // single-byte characters or one Shift_JIS pair); null or empty: a blank cell.
    virtual const char* markAt(Gf::WorldTime time) const = 0;
};

// The state kept beside a schedule.
class IDebugTimeScheduleState {
public:
    static constexpr std::int32_t kChangeSixHour = 0;
    static constexpr std::int32_t kChangeDay = 1;
    virtual ~IDebugTimeScheduleState() = default;
    virtual bool query(std::int32_t which) const = 0;
    // The colour the time line's cells are mixed with (four floats 0..1); white by default.
    virtual void colour(float out[4]) const {
        out[0] = out[1] = out[2] = out[3] = 1.0f;
    }
};

class DebugTimeScheduleManager {
public:
    static constexpr std::int32_t kCells = 48;
    static constexpr std::int64_t kCellTicks = Gf::WorldTime::kTicksPerMinute * 30;  // 22,500,000
    static constexpr std::int32_t kLineHeight = 12;
    static constexpr std::int32_t kTextBytes = 128;

    DebugTimeScheduleManager() = default;
    virtual ~DebugTimeScheduleManager() = default;

    // The records of entry index; null when there is none.
    virtual const IDebugTimeSchedule* getSchedule(std::int32_t index) const = 0;
    virtual const IDebugTimeScheduleState* getState(std::int32_t index) const = 0;
    // The five lines of the selected entry at x + 2, 12 pixels apart from y, through the
    // current debug text printer; nothing while a record is missing or no printer is set.
    // A manager may draw its own table instead.
    virtual void drawScheduleTable(std::int32_t x, std::int32_t y) const;
    // The clock the time line marks; the start of day 0 unless the manager has one.
    virtual Gf::WorldTime scheduleClock() const { return Gf::WorldTime(0); }

    std::int32_t selectedIndex() const { return selected_; }
    void setSelectedIndex(std::int32_t index) { selected_ = index; }
    // The selected entry's schedule, or null.
    const IDebugTimeSchedule* getEntry() const { return getSchedule(selected_); }

    // The two texts of the time line at time: every cell's mark but the current one in
    // normal, the current one alone in highlight; each holds two spaces where the other
    // has a mark. Both start with the two-space indent and hold kCells cells of 2 columns.
    static void formatTimeLine(const IDebugTimeSchedule& schedule, Gf::WorldTime now,
                               char normal[kTextBytes], char highlight[kTextBytes]);
    // The cell (0..47) that holds the time of day of now.
    static std::int32_t currentCell(Gf::WorldTime now);

private:
    std::int32_t selected_ = 0;
};

}  // namespace vireo::DebugMenu
