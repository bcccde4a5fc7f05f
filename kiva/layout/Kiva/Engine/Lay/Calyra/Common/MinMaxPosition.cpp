/*
 * Implements the numeric tests declared in the header; they keep no state. Comparisons against a
 * tolerance are strict, so a tolerance of 0 rejects even equal values.
 */
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Lay/Calyra/Common/MinMaxPosition.h>

#include <cmath>

namespace Varn::Kiva::Engine::Lay::Calyra::Common {

bool NearlyEqual(float a, float b, float tolerance) {
    return std::fabs(a - b) < tolerance;
}

bool IsOnPositiveZSide(const Math::Vector& point, const Math::Matrix44& transform) {
    Math::Matrix44 inverse;
    if (!transform.inverseGeneral(inverse)) return false;
    Math::Vector local;
    inverse.transformVector(local, point);
    return local.z >= 0.0f;
}

bool AreAllAxesClose(const Math::Vector& v, float tolerance) {
    // Closeness does not carry over, so the third pair counts: 0, 0.9 and 1.8 with tolerance 1
    // fail only there.
    return std::fabs(v.x - v.y) < tolerance && std::fabs(v.y - v.z) < tolerance && std::fabs(v.z - v.x) < tolerance;
}

bool BoxesOverlap(const Math::Vector box0[2], const Math::Vector box1[2]) {
    for (int axis = 0; axis < 3; ++axis)
        if (box0[0][axis] > box1[1][axis] || box1[0][axis] > box0[1][axis]) return false;
    return true;
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Common
