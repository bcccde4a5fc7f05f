// A real renderer light while the unit lives: directional, spot, point or the renderer's
// fourth kind, at the unit's position, aimed at a target, coloured by the unit's colour with
// the colour's alpha as intensity.
#pragma once
#include "../Common/ControlCommon.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <Kiva/Engine/Dw/Renderer/LightNode.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Renderer {
class LightManager;
}

namespace Varn::Kiva::Engine::Vfx::Common::Io {
class Printer;
}

namespace vireo::effect::KaxControl::Controls::Light {

using LightNode = Varn::Kiva::Engine::Dw::Renderer::LightNode;

inline constexpr std::uint8_t kLightOff = 1u << 3;
inline constexpr float kMinimumRange = 0.001f;
inline constexpr float kMinimumDecay = 2.0f;

// The renderer kind of a data type byte: 1 directional, 2 spot, 3 point, 4 the fourth kind;
// -1 for any other type (a light of kind 0 that is never updated).
std::int32_t rendererKind(std::uint8_t type);

// A light as construction leaves it: the kind, on unless flag bit 3, light groups 0 to 2
// dropped by flag bits 0 to 2, the other light fields 0.
void setupLight(LightNode& light, std::uint8_t type, std::uint8_t flags);

// One frame's inputs (null values read as 0; null matrices as the origin).
struct LightInput {
    std::uint8_t type = 0;
    Vector colour{1, 1, 1, 1};
    const Matrix44* source = nullptr;
    const Matrix44* target = nullptr;
    const Vector* range = nullptr;
    const Vector* decay = nullptr;
    const Vector* inner = nullptr;
    const Vector* outer = nullptr;
};
// Position, colour, intensity, and by kind the cone, range, decay and direction.
void applyLight(LightNode& light, const LightInput& input);

// The renderer's light manager effects register their lights with (null: none; lights are
// then made but registered nowhere, said once).
void setEffectLightManager(Varn::Kiva::Engine::Dw::Renderer::LightManager* manager);
// Adds or removes through the installed manager; false when none is installed.
bool registerLight(LightNode* light);
bool unregisterLight(LightNode* light);

// Parameter block: the image offset of the value block (its byte 0 the flags) at 0, the light
// type at 6.
inline constexpr std::uint16_t kLightParameterSize = 7;
inline constexpr std::uint32_t kLightTypeAt = 6;
// The value block after its flags: value references of the range (4), decay (8), inner (12)
// and outer (16) cone angles, resolved at construction into the four values; a block too short
// for them, or a reference that names no value, leaves the value as the engine bound it.
inline constexpr std::uint32_t kLightValueBlockSize = 20;

// The work after the engine's header: the light (from the control's allocator), the animated
// range, decay, inner and outer cone values, and the links (colour, source and target matrix).
struct alignas(16) LightWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    LightNode* light;
    std::uint8_t type;
    const Vector* values[4];
    const void* links[3];
};

// Slots over the engine: Construct makes and registers the light (a value block named but
// outside the image refuses the unit with "resource error!"), Destruct unregisters and frees
// it, CalcAfter places and colours it under the effect's context lock.
bool constructSlot(void* work);
void destructSlot(void* work);
void secondPassSlot(void* work);
void debugPrintSlot(void* work, Varn::Kiva::Engine::Vfx::Common::Io::Printer* printer);
void describe(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::Light
