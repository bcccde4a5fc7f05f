// The sun's place on screen: the camera's position plus the environment's sun direction at a
// distance that keeps it just inside the camera's depth range.
#pragma once
#include "../Common/ControlCommon.h"

namespace vireo::effect::KaxControl::Controls::Position3DSun {

// k = 0.99 x (2 a) / ((2 b + 1) + 1) with a the far and b the near depth of the camera's
// projection: for near 1 that is just inside the far plane (the other pairing would put the
// sun on the camera).
float sunDistance(float nearDepth, float farDepth);
Vector sunPosition(const Vector& camera, const Vector& sunDirection, float nearDepth, float farDepth);

}  // namespace vireo::effect::KaxControl::Controls::Position3DSun
