// The sun's place on screen: the camera's position plus the environment's sun direction at a
// distance that keeps it just inside the camera's depth range.
#pragma once
#include "../Common/ControlCommon.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

namespace vireo::effect::KaxControl::Controls::Position3DSun {

// k = 0.99 x (2 a) / ((2 b + 1) + 1) with a the far and b the near depth of the camera's
// projection: for near 1 that is just inside the far plane (the other pairing would put the
// sun on the camera).
float sunDistance(float nearDepth, float farDepth);
Vector sunPosition(const Vector& camera, const Vector& sunDirection, float nearDepth, float farDepth);

// The drawing environment's sun direction, installed by the scene that owns it; without one
// there is no sun (said once) and the position is left as it is.
void setSunDirectionSource(bool (*direction)(Vector& out));

struct alignas(16) SunWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    Vector output;
    const Vector* values[2];  // not read
};

// Calc and CalcAfter: the effect camera's position and depths and the sun; no camera or no
// sun keeps the output.
bool calcSlot(void* work, std::int32_t step);
void secondPassSlot(void* work);
void describe(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::Position3DSun
