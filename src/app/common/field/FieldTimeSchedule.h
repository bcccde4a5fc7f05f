// One time schedule of a field object (a death zone, a shutter) as its manager keeps it (the
// object gives its id name): the schedule in force and the one before it, a mark for each 30-minute
// cell of the day and the two change flags. The schedule sheets that fill them are read by
// the objects' owners; an object without a schedule name has none. Main thread.
#pragma once
#include <app/common/debug_draw/DebugTimeScheduleManager.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::field {

class FieldTimeSchedule : public DebugMenu::IDebugTimeSchedule, public DebugMenu::IDebugTimeScheduleState {
public:
    static constexpr std::int32_t kCells = DebugMenu::DebugTimeScheduleManager::kCells;

    bool hasSchedule() const { return scheduleName_.chars[0] != '\0'; }
    // Names the schedule now in force; the one in force before becomes the old one.
    void setSchedule(const FixedName& name);
    // The mark of a cell (0..47): up to two bytes; cells outside are ignored.
    void setMark(std::int32_t cell, const char* mark);

    const char* scheduleName() const override { return scheduleName_.c_str(); }
    const char* oldScheduleName() const override { return oldScheduleName_.c_str(); }
    const char* markAt(Gf::WorldTime time) const override;
    bool query(std::int32_t which) const override;

    bool changeDay = false;
    bool changeSixHour = false;

private:
    FixedName scheduleName_{};
    FixedName oldScheduleName_{};
    char marks_[kCells][3] = {};
};

}  // namespace vireo::field
