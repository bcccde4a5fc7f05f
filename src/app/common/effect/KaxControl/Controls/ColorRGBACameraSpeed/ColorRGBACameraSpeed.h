// A colour that follows how fast the camera moves: the camera's speed drives a level between
// a rest colour and a full colour; jumps (cuts) longer than the jump distance add no speed.
#pragma once
#include "../Common/ControlCommon.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Common::Io {
class Printer;
}

namespace vireo::effect::KaxControl::Controls::ColorRGBACameraSpeed {

struct CameraSpeedParameters {
    float maximumLevel = 1.0f;
    float jumpDistance = 0.0f;
    float speedFactor = 0.0f;
    float levelAcceleration = 0.0f;
    float maximumVelocity = 0.0f;
};

struct CameraSpeedState {
    Vector lastPosition{0, 0, 0, 1};
    Vector levelColour{1, 1, 1, 1};
    float level = 0.0f;
    float velocity = 0.0f;
    bool firstFrame = true;
};

// One step of d ticks with the camera at p and the two colours' current values.
void step(CameraSpeedState& state, const CameraSpeedParameters& p, const Vector& camera, const Vector& rest,
          const Vector& full, std::int32_t ticks);

// Parameter block: the rest and full colours' value references (words 0 and 4, resolved at
// construction into values 0 and 1; one that names no value leaves the slot as the engine
// bound it), then the five floats from byte 8 in the order of CameraSpeedParameters.
inline constexpr std::uint16_t kCameraSpeedParameterSize = 28;
// False when the block is missing or shorter than its floats.
bool readParameters(const std::uint8_t* block, std::uint32_t size, CameraSpeedParameters& out);

// The work after the engine's header: the output colour, the speed state and the two colours.
struct alignas(16) CameraSpeedWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    Vector output;
    CameraSpeedState state;
    const Vector* values[2];  // 0 rest colour, 1 full colour
};

// Slots over the engine: the camera is the effect's view camera (its position from the view
// matrix); a block that is missing or short leaves the colour as it is; the Root form
// (coordinate kind 1) multiplies by the inherited colour.
bool constructSlot(void* work);
bool calcSlot(void* work, std::int32_t step);
void secondPassSlot(void* work);
void debugPrintSlot(void* work, Varn::Kiva::Engine::Vfx::Common::Io::Printer* printer);
void describe(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::ColorRGBACameraSpeed
