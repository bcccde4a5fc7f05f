/*
 * Keeps two schedule names and a short mark per cell, and answers a time with the mark of its
 * cell.
 */
#include <app/common/field/FieldTimeSchedule.h>

namespace vireo::field {

void FieldTimeSchedule::setSchedule(const FixedName& name) {
    oldScheduleName_ = scheduleName_;
    scheduleName_ = name;
}

void FieldTimeSchedule::setMark(std::int32_t cell, const char* mark) {
    if (cell < 0 || cell >= kCells) return;
    char* into = marks_[cell];
    // Clearing all three bytes first keeps a mark of any length terminated and makes a null mark
    // erase the cell.
    into[0] = into[1] = into[2] = '\0';
    if (mark == nullptr) return;
    for (int i = 0; i < 2 && mark[i] != '\0'; ++i) into[i] = mark[i];
}

const char* FieldTimeSchedule::markAt(Gf::WorldTime time) const {
    const std::int64_t cell = Gf::WorldTime::timeOfDay(time) / DebugMenu::DebugTimeScheduleManager::kCellTicks;
    return marks_[cell % kCells];
}

bool FieldTimeSchedule::query(std::int32_t which) const {
    if (which == kChangeDay) return changeDay;
    if (which == kChangeSixHour) return changeSixHour;
    return false;
}

}  // namespace vireo::field
