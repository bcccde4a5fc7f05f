// The photo camera's probes into the running game's world: the static geometry of the scene's
// physics world (collision filter 0x2000802) for the look-at point, and the field camera's
// sphere sweep for the camera itself.
#include <app/common/GameMain/gui/GameGuiHooks.h>

#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <app/common/field/camera/CameraProbes.h>
#include <app/common/gui/product/GuiSnsCameraControl.h>
#include <app/common/scene/core/Scene.h>

namespace vireo {
namespace {

namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;
using Vector = Varn::Kiva::Engine::Math::Vector;
constexpr std::uint32_t kStaticGeometry = 0x2000802;

RD::World* world() {
    RD::World* w = scene::Scene::physicsWorld();
    return w && w->IsInitialized() ? w : nullptr;
}

bool castRay(const Vector& from, const Vector& direction, float length, Vector* hit) {
    RD::World* w = world();
    if (!w || length <= 0.0f) return false;
    const Vector origin(from.x, from.y, from.z, 1.0f), dir(direction.x, direction.y, direction.z, 0.0f);
    RD::RaycastHit out;
    if (!w->RaycastDirection(&out, &origin, &dir, kStaticGeometry, length, nullptr, 0, nullptr) || !out.body)
        return false;
    *hit = Vector(out.point.x, out.point.y, out.point.z, 1.0f);
    return true;
}

bool castSphere(const Vector& from, const Vector& direction, float length, float radius, Vector* hit) {
    RD::World* w = world();
    if (!w || length <= 0.0f) return false;
    RD::RaycastInput in{};
    in.origin = Vector(from.x, from.y, from.z, 1.0f);
    in.rayDirection = Vector(direction.x, direction.y, direction.z, 0.0f);
    in.maxDistance = length;
    in.groupMask = kStaticGeometry;
    in.radius = radius;
    RD::RaycastHit out;
    if (!w->Spherecast(&out, &in) || !out.body) return false;
    *hit = Vector(out.point.x, out.point.y, out.point.z, 1.0f);
    return true;
}

bool sweepSphere(const Vector& from, const Vector& to, float radius, Vector* point, Vector* normal) {
    return field::camera::castSpherePoint(from, to, radius, point, normal, false, false);
}

}  // namespace

void installSnsCameraProbes() {
    gui::SnsCameraProbes probes;
    probes.castRay = &castRay;
    probes.castSphere = &castSphere;
    probes.sweepSphere = &sweepSphere;
    gui::GuiSnsCameraControl::setProbes(probes);
}

}  // namespace vireo
