// The joint cone limit of a chain particle: a point swinging about its pivot is brought back
// inside the cone around the limit record's rest axis, at its distance from the pivot.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/Base/Misc/KinetMath.h>

namespace Varn::Kiva::Engine::Kinet::ClothDynamics {

// One limited joint of a chain (96 bytes). The axes are in the parent joint's frame; limits.y
// and limits.z bound the deviation towards the Y and Z axes (cosine-like).
struct LinkAngleLimit {
    std::int32_t particle;  // -1 = none; a link index in capsule chains
    std::uint32_t reserved[3];
    Vector axisX;  // rest axis
    Vector axisY;
    Vector axisZ;  // axisX x axisY
    Vector limits;
    Vector extra;  // carried, not read
};
static_assert(sizeof(LinkAngleLimit) == 96);

// parentRows: rows 0-2 of the parent joint's world matrix.
Vector ApplyConeLimit(const LinkAngleLimit& limit, const Matrix44& parentRows, const Vector& pivot,
                      const Vector& point);

}  // namespace Varn::Kiva::Engine::Kinet::ClothDynamics
