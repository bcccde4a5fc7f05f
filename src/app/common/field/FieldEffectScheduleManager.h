// The field world's time-driven effect schedule, as far as the scene data sheet reaches it:
// the map load and the map deletion reset it when the field has one. The field builds no
// schedule yet, so there is none (said once); game update thread.
#pragma once
#include <app/common/debug_draw/DebugTimeScheduleManager.h>

namespace vireo::field {

class FieldEffectScheduleManager : public DebugMenu::DebugTimeScheduleManager {
public:
    // The field's schedule; null while the field has none.
    static FieldEffectScheduleManager* getInstance();
    // Back to the first entry of the day.
    void reset();
    // Frees the pending and active request lists and destroys the schedules.
    void clear();
    // No schedule is built: no records, so the debug table draws nothing.
    const DebugMenu::IDebugTimeSchedule* getSchedule(std::int32_t) const override { return nullptr; }
    const DebugMenu::IDebugTimeScheduleState* getState(std::int32_t) const override { return nullptr; }
};

// The reset the map load and the map deletion ask for: the schedule's, or nothing (said once)
// without one.
void resetFieldEffectSchedule();

}  // namespace vireo::field
