/*
 * Gives the debug windows their guarded way into the running program. World access starts at the
 * framework's application, and the actor helpers follow pointers link by link, answering null as
 * soon as one is missing. Except for the loader pointer kept here, everything is looked up anew on
 * each call.
 */
#include <app/common/debug/window/DebugWindowWorld.h>

#include <Kiva/Engine/Fw/Framework.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorParts.h>

namespace vireo::debug {

namespace CS = ::Varn::Kiva::Engine::Common::ISceneObject;

namespace {
// Not owned: the setter only replaces the pointer, so whoever set it must set null before the
// loader goes away.
loader::BgAnimLoader* gBgAnimLoader = nullptr;
}  // namespace

void setBgAnimLoader(loader::BgAnimLoader* loader) { gBgAnimLoader = loader; }
loader::BgAnimLoader* bgAnimLoader() { return gBgAnimLoader; }

CS::IWorld* debugWindowWorld() {
    auto* application = ::Varn::Kiva::Engine::Fw::Framework::GetApplication();
    return application ? application->GetWorld() : nullptr;
}

bool isActorInWorld(const EngineActor* actor) {
    if (!actor) return false;
    CS::IWorld* world = debugWindowWorld();
    CS::IActorContainer* actors = world ? world->GetActorContainer() : nullptr;
    if (!actors) return false;
    // The actor is converted to the container's interface type so that like pointers are compared.
    // Nothing is called on it, as it may already have left the world; a linear search over the
    // container decides.
    const CS::IActor* wanted = actor;
    const std::int32_t count = actors->GetActorCount();
    for (std::int32_t i = 0; i < count; ++i)
        if (actors->GetActor(i) == wanted) return true;
    return false;
}

animation::FatAdjuster* findFatAdjuster(EngineActor* actor) {
    if (!actor) return nullptr;
    // This reads from the actor itself, so the caller must know that it still exists, for instance
    // through isActorInWorld.
    const auto* data = reinterpret_cast<const scene::ActorUserData*>(actor->GetUserData());
    if (!data || !data->player) return nullptr;
    scene::SceneActorActionController* controller = data->player->actionController();
    scene::SceneActorActionPlayer* part = controller ? controller->getPart(0) : nullptr;
    return part ? part->modelControls().fatAdjuster() : nullptr;
}

::Varn::Kiva::Engine::Dw::SceneGraph::Skeleton* actorSkeleton(EngineActor* actor) {
    auto* model = actor ? actor->GetModelObject() : nullptr;
    // The skeleton is asked for only after the model has confirmed its drawable.
    return model && model->HasDrawable() ? model->GetSkeleton() : nullptr;
}

namespace Math = ::Varn::Kiva::Engine::Math;

Math::Vector rotationDegrees(const Math::Matrix44& m) {
    Math::Vector angles;
    m.toEuler(angles);
    // 180 divided by pi: an angle of 1.5707964 radians comes out as about 90 degrees.
    constexpr float kDegreesPerRadian = 57.295776f;
    return Math::Vector(angles.x * kDegreesPerRadian, angles.y * kDegreesPerRadian, angles.z * kDegreesPerRadian, 0.0f);
}

Math::Vector rotationDegrees(const Math::Quaternion& q) {
    Math::Matrix44 m;
    // Going through the matrix makes both overloads use the same Euler extraction, so their angles
    // can be compared.
    Math::Matrix44::makeRotationQuaternion(m, q);
    return rotationDegrees(m);
}

}  // namespace vireo::debug
