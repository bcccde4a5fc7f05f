// The camera shake a unit asks for: its shake vector and strength, attenuated by distance and
// silenced by the game's shake switch, dropped when it would push the camera under the stage,
// and raised into the pad's vibration request (the component-wise maximum over all shakes).
//
// As a control it holds one of the context's camera-modifier slots from construction to
// destruction; each screen's modifier of the slot is its screen entry: the shake vector goes
// to the view offset, the strength to the offset's w (the camera reads only x, y and z), the
// per-camera value to the roll.
#pragma once
#include "../Common/ControlCommon.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstdint>

namespace vireo::io {
class PadVibration;
}

namespace vireo::effect::KaxControl::Controls::CameraShake {

inline constexpr std::uint8_t kShakeKind = 1;
inline constexpr float kStageClearance = 0.02f;

// The game's option code switches shaking off and on (on until told).
void setCameraShakeEnabled(bool enabled);
bool cameraShakeEnabled();

struct ShakeRequest {
    Vector shake{0, 0, 0, 0};
    float strength = 0.0f;
};
// Only kind 1 shakes; values (null: 0) times the attenuation, zero while shaking is off.
ShakeRequest shakeRequest(std::uint8_t kind, const Vector* shake, const Vector* strength, float attenuation);
// True when the shaken camera would sit lower than the stage height plus 0.02.
bool belowStage(float shakenCameraHeight, float stageHeight);
// Raises the pad's request to at least (shake x, y, z, strength); null pad: nothing.
void raisePadVibration(vireo::io::PadVibration* pad, const ShakeRequest& request);

// Parameter block: the image offset of the shake description, then the shake kind.
inline constexpr std::uint16_t kShakeParameterSize = 8;
inline constexpr std::uint32_t kShakeKindAt = 4;
// The description: value references of the shake vector, a secondary value, the strength and
// the per-camera value, then a flag word that enables the per-camera value.
inline constexpr std::uint32_t kShakeDescriptionSize = 20;
inline constexpr std::uint32_t kShakeFlagsAt = 16;
inline constexpr std::uint8_t kNoShakeSlot = 0xff;

struct ShakeValues {
    const Vector* shake = nullptr;
    const Vector* secondary = nullptr;
    const Vector* strength = nullptr;
    const Vector* perCamera = nullptr;
    std::uint32_t flags = 0;
    std::uint8_t kind = 0;
};

// The work after the engine's header: the slot, the cleared fields, the resolved values and
// link 0 (the unit's position the attenuation reads).
struct alignas(16) ShakeWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    std::uint8_t slot;
    std::uint8_t cleared8;
    std::uint16_t cleared16;
    ShakeValues values;
    const void* links[1];
};

// The distance attenuation of the shake at the unit's position: 1 until the attenuation
// helper exists (said once).
float shakeAttenuation(const Vector* position, const ShakeValues& values);

// The shake of one screen entry after the game's switch, the manager's mode and the stage
// test: baseView is the screen camera's view before modifiers, stageHeight the battle stage.
ShakeRequest entryRequest(const ShakeRequest& request, const Matrix44& baseView, std::int32_t managerMode,
                          float stageHeight);

// Slots over the engine. Construct resolves the description (a pointer outside the effect
// data fails it with "resource error!") and takes a slot; no slot left leaves the unit
// without a shake.
bool constructSlot(void* work);
void destructSlot(void* work);
bool calcSlot(void* work, std::int32_t step);
void describe(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::CameraShake
