// A control that clears the depth buffer where its unit is drawn, so what the effect draws
// after it lies over everything drawn before.
#pragma once
#include "../Common/ControlCommon.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstdint>

namespace vireo::effect::KaxControl::Controls::ClearDepth {

inline constexpr std::uint32_t kClearDepthOnly = 2;
inline constexpr float kClearedDepth = 1.0f;

struct alignas(16) ClearDepthWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
};

// Through the render core: depth only, colour (0, 0, 0, 0), depth 1, stencil 0; without a core
// nothing (said once).
void drawSlot(void* work, void* drawArgument);
void describe(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::ClearDepth
