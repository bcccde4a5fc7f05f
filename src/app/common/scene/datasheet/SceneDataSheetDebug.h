// What the data sheet's debug draw reads of the layers above the scene (the field player,
// the formation AI, the field's death-zone manager and debug hook, the game's debug
// switches, the effects and the trigger boxes' debug drawing). The game installs one object;
// until then every answer is "absent": no player state, no formation AI, no death zone,
// switches off, no effects, nothing drawn by the hooks.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::scene {

namespace Layout {
class VireoLayoutInstanceObject;
}

// The death-zone manager's debug view.
struct SheetDeathZoneView {
    FixedName names[2] = {};
    std::int64_t timer = 0;  // ticks
    bool worldTimeSet = false;
    std::int32_t day = 0, hour = 0, minute = 0;  // its world-time difference
    const char* stateName = "";
};

class ISheetDebugServices {
public:
    virtual ~ISheetDebugServices() = default;
    // The field player controller's state word (bit 25: the player may meet encounters).
    virtual std::uint32_t playerControllerState() { return 0; }
    // The formation AI's state name; "" without one.
    virtual const char* formationAiStateName() { return ""; }
    // The game's debug switches the draw reads.
    virtual bool npcFindSwitch() { return false; }
    virtual std::int32_t boxDebugSwitch() { return 0; }
    virtual std::int32_t debugClockValue() { return 0; }
    virtual std::int32_t debugClockThreshold() { return 0; }
    virtual std::int32_t secondDebugValue() { return 0; }
    // The field's 16-bit debug value.
    virtual std::int32_t fieldDebugValue() { return 0; }
    virtual bool deathZoneView(SheetDeathZoneView& /*out*/) { return false; }
    // The application's flag bit 9: the field debug hook is skipped while it is set.
    virtual bool applicationBit9() { return false; }
    // The application's debug-draw suppression: no flag is named for it, so nothing is suppressed.
    virtual bool debugDrawSuppressed() { return false; }
    virtual void fieldDebugHook() {}
    // Each live effect's name and position.
    using EffectVisitor = void (*)(const char* name, const float position[3], void* user);
    virtual void forEachLiveEffect(EffectVisitor /*visit*/, void* /*user*/) {}
    // A trigger box in debug style 0..3 (bit 0: the clock is above its threshold, bit 1: the
    // second value is positive).
    virtual void drawTriggerBox(Layout::VireoLayoutInstanceObject* /*box*/, std::int32_t /*style*/) {}
};

// Borrowed until replaced; null restores the absent services.
void setSheetDebugServices(ISheetDebugServices* services);
ISheetDebugServices& sheetDebugServices();

}  // namespace vireo::scene
