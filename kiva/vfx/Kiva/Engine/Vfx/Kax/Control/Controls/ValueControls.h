// The engine's built-in control modules: the one table of 58 descriptors (registration
// order, names under "Varn/Kiva/Engine/Vfx/KaxControl/Controls/") that KivaManager installs
// before the game's, and the few values and records the value controls share with callers.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax::Control::Controls {

inline constexpr std::uint32_t kEngineModuleCount = 58;
inline constexpr const char* kModulePrefix = "Varn/Kiva/Engine/Vfx/KaxControl/Controls/";

// The process-wide table (descriptors get their index and base when a context registers
// them; registering it in a second context finds the same records). No family entries.
ControlModuleTable GetEngineControlModuleTable();
// The descriptor of entry i (0-57), null past the end.
ControlModule* GetEngineControlModule(std::uint32_t i);

// pi as the float the angle conversions use.
inline constexpr float kPi = 3.1415927410125732f;
float DegreesToRadians(float degrees);
float RadiansToDegrees(float radians);
// The phase brought into [0, 1): phase - floor(phase); a non-finite phase gives 0.
float WrapPhase(float phase);

// Message 2 to the generated controls: where and how a generated unit starts.
struct GenerationRecord {
    Math::Vector position;
    Math::Vector speed;
    Math::Vector acceleration;
    float speedScale = 1;
    float accelerationScale = 1;
};
inline constexpr std::uint32_t kMessageGeneration = 2;

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Control::Controls
