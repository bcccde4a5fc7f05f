// The actor's world queries that the climbing layer builds on. The layout ray casts and the
// field player controller's state are not reachable yet: the queries answer their neutral
// values, while the geometry they apply to a hit is here.
#include <app/common/scene/SceneLocal.h>
#include <app/common/scene/SceneObjects.h>

#include <cmath>

namespace vireo::scene {

using namespace detail;

float SceneActor::slopeAngleFromNormal(const Varn::Kiva::Engine::Math::Vector& direction,
                                       const Varn::Kiva::Engine::Math::Vector& normal) {
    const float d = direction.x * normal.x + direction.y * normal.y + direction.z * normal.z;
    const float length = std::sqrt(normal.y * normal.y + d * d);
    if (!(length > 0.0f)) return 0.0f;
    // Normalised as the engine does (by the reciprocal length), the component can round past
    // 1, where acos gives NaN.
    const float inverse = 1.0f / length;
    float c = d * inverse;
    c = c < -1.0f ? -1.0f : c > 1.0f ? 1.0f : c;
    return std::acos(c) - 3.1415927f * 90.0f / 180.0f;
}

float SceneActor::getSlopeAngle(const Varn::Kiva::Engine::Math::Vector& direction) {
    (void)direction;
    // Only while the field's player controller is in state 4, which the field does not report.
    logAbsentOnce("the field player controller's state (slope angles)");
    return 0.0f;
}

}  // namespace vireo::scene
