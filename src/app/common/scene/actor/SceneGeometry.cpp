#include <Kiva/Engine/Common/Math/Angle.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/actor/SceneGeometry.h>

#include <cmath>

namespace vireo::scene {

namespace {
using Varn::Kiva::Engine::Math::kPi;
using Varn::Kiva::Engine::Math::kTwoPi;

// The sector of theta shifted by half a sector, in sectors of the given width; count or
// more becomes 0. The quotient is tested before the conversion, so no angle makes it
// undefined.
std::int32_t sectorOf(float theta, float halfWidth, float width, std::int32_t count) {
    if (!std::isfinite(theta)) return 0;
    float x = Varn::Kiva::Engine::Math::wrapToTurn(theta) + halfWidth;
    if (x < 0.0f) x += kTwoPi;
    const float q = x / width;
    if (!(q >= 0.0f) || q >= static_cast<float>(count)) return 0;
    return static_cast<std::int32_t>(q);
}
}  // namespace

std::int32_t directionHalf(float theta) {
    return sectorOf(theta, kPi / 2.0f, kPi, 2);
}

std::int32_t directionOctant(float theta) {
    return sectorOf(theta, kPi / 8.0f, kPi / 4.0f, 8);
}

}  // namespace vireo::scene

namespace vireo::scene {

std::int32_t Scene::savedStateAt(float x, float y, float z) const {
    const float dx = savedPosition_[0] - x, dy = savedPosition_[1] - y, dz = savedPosition_[2] - z;
    return dx * dx + dy * dy + dz * dz > 0.2f ? 0 : savedState_;
}

void Scene::clearSavedState() {
    savedState_ = 0;
    savedPosition_[0] = savedPosition_[1] = savedPosition_[2] = 0.0f;
}

bool Scene::storeSavedStateIfEmpty(std::int32_t state, const Varn::Kiva::Engine::Math::Vector& position) {
    if (savedState_ != 0) return false;
    savedState_ = state;
    savedPosition_[0] = position.x;
    savedPosition_[1] = position.y;
    savedPosition_[2] = position.z;
    return true;
}

}  // namespace vireo::scene
