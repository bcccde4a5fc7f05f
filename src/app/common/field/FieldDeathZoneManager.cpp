/*
 * Stores up to 32 zones in a fixed array and hands their schedules to the debug viewers, while the
 * static player queries never look at that array and answer "no zone".
 */
#include <app/common/field/FieldDeathZoneManager.h>

#include <app/common/field/FieldWorldTimerManager.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::field {
namespace {
bool absent() {
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) debugPrintf("[Field] no death-zone volumes in this build\n");
    return false;
}
}  // namespace

bool FieldDeathZoneManager::isInZone() {
    return absent();
}

float FieldDeathZoneManager::depthAt(const float*) {
    absent();
    return 0.0f;
}

bool FieldDeathZoneManager::currentZone(float*, float*) {
    return absent();
}

// Zones fill the array in order and are not removed singly, so an index stays valid until clear();
// the first is 0, the last 31.
std::int32_t FieldDeathZoneManager::addZone(const DeathZone& zone) {
    if (count_ >= kZones) {
        debugPrintf("[Field] death zone <%s>: %d zones already\n", zone.idName(), kZones);
        return -1;
    }
    zones_[count_] = zone;
    return count_++;
}

DeathZone* FieldDeathZoneManager::zone(std::int32_t index) {
    return index >= 0 && index < count_ ? &zones_[index] : nullptr;
}

void FieldDeathZoneManager::clear() {
    for (DeathZone& z : zones_) z = DeathZone{};
    count_ = 0;
}

// Shared by getSchedule() and getState(), since a DeathZone is both; a valid index still gives
// null when the zone has no schedule.
const DeathZone* FieldDeathZoneManager::scheduled(std::int32_t index) const {
    if (index < 0 || index >= count_ || !zones_[index].hasSchedule()) return nullptr;
    return &zones_[index];
}

const DebugMenu::IDebugTimeSchedule* FieldDeathZoneManager::getSchedule(std::int32_t index) const {
    return scheduled(index);
}

const DebugMenu::IDebugTimeScheduleState* FieldDeathZoneManager::getState(std::int32_t index) const {
    return scheduled(index);
}

Gf::WorldTime FieldDeathZoneManager::scheduleClock() const { return FieldWorldTimerManager::instance().currentTime(); }

}  // namespace vireo::field
