// The photo camera's probes into the running game's world: the static geometry of the scene's
// physics world (collision filter 0x2000802) for the look-at point, and the field camera's
// sphere sweep for the camera itself; and what the visible-character test reads: the scene
// camera's view and projection, the parts of the scene's actors as the drawables, and rays.
#include <app/common/GameMain/gui/GameGuiHooks.h>

#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <app/common/field/camera/CameraProbes.h>
#include <app/common/gui/product/sns/GuiSnsCameraControl.h>
#include <app/common/gui/product/tarka/common/SnsCameraMode.h>
#include <app/common/scene/action/SceneActorParts.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/object/SceneObjects.h>

#include <Kiva/Engine/Fw/SceneObject/Actor.h>

namespace vireo {
namespace {

namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;
using Vector = Varn::Kiva::Engine::Math::Vector;
constexpr std::uint32_t kStaticGeometry = 0x2000802;

// Returns null while the physics world is missing or not yet initialised. The casts below ask
// again on every call and keep no pointer, and they report no hit when it is null.
RD::World* world() {
    RD::World* w = scene::Scene::physicsWorld();
    return w && w->IsInitialized() ? w : nullptr;
}

// On a miss the function returns false and leaves hit untouched, so the caller may read it only
// after true. A zero or negative length counts as a miss.
bool castRay(const Vector& from, const Vector& direction, float length, Vector* hit) {
    RD::World* w = world();
    if (!w || length <= 0.0f) return false;
    // The caller's w is ignored: a position needs w = 1 and a direction w = 0.
    const Vector origin(from.x, from.y, from.z, 1.0f), dir(direction.x, direction.y, direction.z, 0.0f);
    RD::RaycastHit out;
    // A reported hit without a body is also treated as a miss.
    if (!w->RaycastDirection(&out, &origin, &dir, kStaticGeometry, length, nullptr, 0, nullptr) || !out.body)
        return false;
    *hit = Vector(out.point.x, out.point.y, out.point.z, 1.0f);
    return true;
}

// Keeps castRay's rules for length, misses and the untouched hit, but sweeps a ball of the given
// radius. The point returned is the hit's contact point as the physics world reports it, not the
// ball's centre.
bool castSphere(const Vector& from, const Vector& direction, float length, float radius, Vector* hit) {
    RD::World* w = world();
    if (!w || length <= 0.0f) return false;
    // Value-initialised so that the input fields not set below start out cleared.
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

// Takes an end point instead of a direction and length, and leaves the whole query to the field
// camera's own cast, without the world() test made above.
bool sweepSphere(const Vector& from, const Vector& to, float radius, Vector* point, Vector* normal, bool backOff) {
    return field::camera::castSpherePoint(from, to, radius, point, normal, backOff, false);
}

// Each actor part (its first 30) with an engine actor stands for one drawable of the frame.
class GameSnsVisibleWorld : public gui::tarka::common::ISnsVisibleWorld {
public:
    static constexpr std::int32_t kActorKind = 1;
    static constexpr std::int32_t kPartsPerActor = 30;

    bool viewAndProjection(Matrix44* view, Matrix44* projection) override {
        scene::Scene* s = scene::Scene::getInstance();
        if (!s) return false;
        scene::Scene::CameraParameter p;
        s->getCameraParameter(p);
        *view = p.view;
        *projection = p.projection;
        return true;
    }
    bool hasPhysicsWorld() override { return world() != nullptr; }
    // Counts slots, not live actors: the scene's budget for this kind times 30. Many slots can be
    // empty, and drawable() has to cope with each of them.
    std::int32_t drawableCount() override {
        return scene::Scene::getInstance() ? scene::Scene::kObjectBudgets[kActorKind] * kPartsPerActor : 0;
    }
    // The index packs object and part together: 65 is part 5 of object 2 (65 / 30 and 65 % 30). An
    // empty slot returns before anything is written, so the caller should pass a fresh record and
    // test hasActor.
    void drawable(std::int32_t index, gui::tarka::common::SnsVisibleDrawable* out) override {
        scene::Scene* s = scene::Scene::getInstance();
        scene::SceneObject* object = s ? s->getTypeObject(kActorKind, index / kPartsPerActor) : nullptr;
        scene::SceneActor* actor = object ? object->asActor() : nullptr;
        auto* engine = actor ? actor->getPartEngineActor(index % kPartsPerActor) : nullptr;
        if (!engine) return;
        out->hasActor = true;
        out->name = FixedName::fromText(engine->GetName());
        // Each part's own spec: a weapon part is not its bearer.
        out->spec = actor->actionController ? actor->actionController->getPartSpecName(index % kPartsPerActor) : FixedName{};
        out->shown = engine->IsVisible();
        // Asked of the actor without a part number, so the parts of one actor share the same fade.
        out->fade = actor->getPartFadeProduct();
        // The order here fixes the meaning of the node indices: 0 is "trans", 1 "head" and 2 "sk".
        // A part lacking a joint leaves that entry unwritten, so hasNode must be checked before
        // node.
        static const char* const kNodes[3] = {"trans", "head", "sk"};
        for (int n = 0; n < 3; ++n) {
            const std::int32_t joint = engine->FindJointExact(kNodes[n]);
            if (joint < 0) continue;
            Varn::Kiva::Engine::Math::Matrix44 m;
            engine->GetJointWorldMatrix(m, joint);
            out->hasNode[n] = true;
            // The matrix's fourth row is its translation, which is the joint's position in the
            // world.
            out->node[n] = m[3];
        }
    }
    // Differs from the free castRay above: the caller chooses the collision mask, the length is
    // not tested, and only whether something was hit is returned.
    bool castRay(const Vector& origin, const Vector& direction, float length, std::uint32_t mask) override {
        RD::World* w = world();
        if (!w) return false;
        const Vector from(origin.x, origin.y, origin.z, 1.0f), dir(direction.x, direction.y, direction.z, 0.0f);
        RD::RaycastHit out;
        return w->RaycastDirection(&out, &from, &dir, mask, length, nullptr, 0, nullptr) && out.body;
    }
};

// Lives at file scope because the GUI is given its address. It has no state and looks up the scene
// and physics world on every call, so a scene change needs no new installation.
GameSnsVisibleWorld gVisibleWorld;

}  // namespace

void installSnsCameraProbes() {
    gui::tarka::common::setSnsVisibleWorld(&gVisibleWorld);
    gui::SnsCameraProbes probes;
    // Outside the class this name means the free function, not the visible world's method.
    probes.castRay = &castRay;
    probes.castSphere = &castSphere;
    probes.sweepSphere = &sweepSphere;
    gui::GuiSnsCameraControl::setProbes(probes);
}

}  // namespace vireo
