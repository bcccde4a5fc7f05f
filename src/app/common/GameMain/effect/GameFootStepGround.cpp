#include <app/common/GameMain/effect/GameFootStepGround.h>

#include <app/common/GameMain/scene/GameScene.h>

#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <app/common/effect/KaxControl/Controls/ManyGenerateDraw/ManyGenerateDrawFootStep.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/actor/SceneActorCharacterProxy.h>
#include <app/common/scene/datasheet/SceneDataSheetMapServices.h>

namespace vireo {

namespace {

namespace controls = effect::KaxControl::Controls;

// The effects' ground is the walkable ground the characters stand on in the scene's physics
// world: the nearest of it straight below a point. The world clamps longer rays to this reach.
constexpr float kGroundReach = 1e10f;
bool castGroundBelow(const controls::Vector& from, scene::PhysicsRayHit& hit) {
    const float origin[4] = {from.x, from.y, from.z, 1.0f};
    const float down[4] = {0.0f, -1.0f, 0.0f, 0.0f};
    return castScenePhysicsRay(origin, down, kGroundReach, scene::SceneActorCharacterProxy::kGroundMask, &hit);
}

class GameFootStepGround final : public controls::ManyGenerateDrawFootStep::FootStepGround {
public:
    bool castDown(const controls::Vector& from, controls::Vector& at, controls::Vector& normal) override {
        scene::PhysicsRayHit hit;
        if (!castGroundBelow(from, hit)) return false;
        at = controls::Vector(hit.position[0], hit.position[1], hit.position[2], 1.0f);
        normal = controls::Vector(hit.normal[0], hit.normal[1], hit.normal[2], 0.0f);
        return true;
    }
};
GameFootStepGround gFootStepGround;

}  // namespace

// The controls' shared ground ray: no scene world is no collision world; the controls raise
// their points themselves.
controls::GroundCast worldGroundBelow(const controls::Vector& from, float& height) {
    Varn::Kiva::Engine::Kinet::RigidDynamics::World* world = scene::Scene::physicsWorld();
    if (world == nullptr || !world->IsInitialized()) return controls::GroundCast::kNoWorld;
    scene::PhysicsRayHit hit;
    if (!castGroundBelow(from, hit)) return controls::GroundCast::kNothingBelow;
    height = hit.position[1];
    return controls::GroundCast::kHit;
}

// The leaf raises its point itself.
bool leafGroundBelow(const controls::Vector& from, float& height) {
    scene::PhysicsRayHit hit;
    if (!castGroundBelow(from, hit)) return false;
    height = hit.position[1];
    return true;
}

controls::ManyGenerateDrawFootStep::FootStepGround* gameFootStepGround() { return &gFootStepGround; }

}  // namespace vireo
