/*
 * Forwards a reset request to the schedule if getInstance returns one; here it returns null, so a
 * request ends in a debug line, while reset and clear have empty bodies.
 */
#include "FieldEffectScheduleManager.h"

#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::field {

namespace {
std::atomic<bool> gSaidNone{false};
}  // namespace

FieldEffectScheduleManager* FieldEffectScheduleManager::getInstance() { return nullptr; }

void FieldEffectScheduleManager::reset() {}

void FieldEffectScheduleManager::clear() {}

void resetFieldEffectSchedule() {
    if (FieldEffectScheduleManager* schedule = FieldEffectScheduleManager::getInstance()) {
        schedule->reset();
        return;
    }
    if (!gSaidNone.exchange(true)) debugPrintf("[Field] no time-driven effect schedule: nothing to reset\n");
}

}  // namespace vireo::field
