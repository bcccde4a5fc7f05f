// A screen-environment box's day: for each of the 24 in-game hours the screen environment
// shown while the camera is inside the box (hours without one fall back to the box's base
// object), the box's blend time, and for every hour the nearest key hours before and after
// it whose environment is not named "null", so a frame can blend between them. Filled by
// the map load, read by the frame's selection; no lock.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {
class IScreenEnvBaseObject;
}

namespace vireo::scene {

class ScreenEnvSchedule {
public:
    using EnvObject = ::Varn::Kiva::Engine::Lay::Calyra::Layout::IScreenEnvBaseObject;
    static constexpr std::int32_t kHours = 24;
    static constexpr std::uint8_t kNoKeyHour = 0xFF;

    ScreenEnvSchedule() { reset(); }
    virtual ~ScreenEnvSchedule() = default;

    // duration 1.0, no owner, every hour empty, both key tables 0.
    void reset();
    // name: the object's id, kept by pointer (the layout's text, valid while the map is loaded).
    void setOwner(EnvObject* object, const char* name);
    // An hour outside 0..23 is reported ("ScreenEnvのスケジュールがおかしいです。") and changes
    // nothing.
    void setHourEnv(EnvObject* object, const char* name, std::int32_t hour);
    bool hourIsEmpty(std::int32_t hour) const { return hourEnvName[hour] == nullptr && hourEnv[hour] == nullptr; }
    // The name is "null" (an empty hour's name is not).
    static bool isNullEnv(const char* name);
    // Both key-hour tables from the hours' names; 0xFF everywhere when every hour is "null".
    void fillKeyHours();

    float duration = 1.0f;
    EnvObject* owner = nullptr;
    EnvObject* hourEnv[kHours] = {};
    std::uint8_t prevKeyHour[kHours] = {};
    std::uint8_t nextKeyHour[kHours] = {};
    const char* ownerName = nullptr;
    const char* hourEnvName[kHours] = {};
    // Bit 0: bound to a box by the map load. partner: the "scr_envBG04_0011" schedule of a
    // "scr_envBG04_0001" one.
    std::uint32_t flags = 0;
    ScreenEnvSchedule* partner = nullptr;
};

// Told when the world clock jumps (the game forwards the field clock's notice): the effect
// pool's screen-environment blend starts afresh instead of blending from the old hour.
class ScreenEnvTimeJumListener {
public:
    virtual ~ScreenEnvTimeJumListener() = default;
    virtual void onTimeJump();
};

}  // namespace vireo::scene
