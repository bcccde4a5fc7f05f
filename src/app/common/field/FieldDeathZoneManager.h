// The field's death zones: the zones with their time schedules and loop sounds, kept by the
// field object manager as a time-schedule manager (the debug viewers draw the selected zone's
// schedule), and the scene's encounter queries. No zone has a volume in this build: the player
// is never inside one (one log line the first time).
#pragma once
#include <app/common/field/FieldTimeSchedule.h>

#include <cstdint>

namespace vireo::field {

class DeathZone : public FieldTimeSchedule {
public:
    static constexpr std::uint8_t kFlagDisabled = 1u << 4;
    bool isDisabled() const { return (flags & kFlagDisabled) != 0; }
    const char* idName() const override { return name.c_str(); }
    FixedName name{};
    std::uint8_t flags = 0;
    // Handles of the loop sounds playing inside and outside the zone; 0 while silent.
    std::uint32_t insideLoopSound = 0;
    std::uint32_t outsideLoopSound = 0;
};

class FieldDeathZoneManager : public DebugMenu::DebugTimeScheduleManager {
public:
    static constexpr std::int32_t kZones = 32;

    static bool isInZone();
    // The depth of point inside the current zone; 0 outside.
    static float depthAt(const float point[3]);
    // The current zone's centre and extent; false without one.
    static bool currentZone(float centre[3], float* extent);

    // The zone's index; -1 (reported) when all places are taken.
    std::int32_t addZone(const DeathZone& zone);
    DeathZone* zone(std::int32_t index);  // null outside the zones
    std::int32_t zoneCount() const { return count_; }
    void clear();

    // A zone's schedule and state while it has a schedule; null otherwise.
    const DebugMenu::IDebugTimeSchedule* getSchedule(std::int32_t index) const override;
    const DebugMenu::IDebugTimeScheduleState* getState(std::int32_t index) const override;
    // The world clock.
    Gf::WorldTime scheduleClock() const override;

private:
    const DeathZone* scheduled(std::int32_t index) const;
    DeathZone zones_[kZones];
    std::int32_t count_ = 0;
};

}  // namespace vireo::field
