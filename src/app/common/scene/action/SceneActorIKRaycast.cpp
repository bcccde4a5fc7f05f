/*
 * Throttles the ground casts of a foot IK solver by giving each ray a phase when the object is
 * built and testing that phase against an interval on later frames. The interval follows the
 * owner's current distance flags, so it can change from frame to frame while the phase stays
 * fixed. The owner is resolved from its handle on each use and no actor pointer is kept.
 */
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/SceneActorIKRaycast.h>
#include <app/common/scene/object/SceneObjectHandle.h>
#include <app/common/scene/object/SceneObjects.h>

#include <new>

namespace vireo::scene {

namespace Mem = ::Varn::Kiva::Engine::Memory;

namespace {
Mem::Space* sceneSpace() {
    return Mem::GetDefaultSpace() != nullptr ? Mem::GetDefaultSpace() : Mem::GetGlobalSpace();
}
}  // namespace

IKRaycast* IKRaycast::create(std::int32_t count, World* world, const std::int32_t* layoutHandle) {
    return new (Mem::MakeTag("Vireo.Scene")) IKRaycast(count, world, layoutHandle);
}

IKRaycast::IKRaycast(std::int32_t count, World* world, const std::int32_t* layoutHandle)
    : Base(count, world), world_(world), layoutHandle_(layoutHandle ? *layoutHandle : -1) {
    SetFilter(kQueryFlags);
    const std::int32_t rays = GetCount();
    if (rays > 0)
        phases_ = static_cast<std::uint8_t*>(sceneSpace()->Allocate(std::size_t(rays), "Vireo.Scene"));
    // Without a phase array phaseCount_ stays 0, so phase() answers 0 for all rays and they share
    // one phase.
    if (!phases_) return;
    phaseCount_ = rays;
    Scene* scene = Scene::getInstance();
    for (std::int32_t i = 0; i < rays; ++i) phases_[i] = scene ? scene->nextStamp() : 0;
}

IKRaycast::~IKRaycast() {
    if (phases_) Mem::FreeBlock(phases_);
    phases_ = nullptr;
}

std::uint8_t IKRaycast::phase(std::int32_t ray) const {
    return ray >= 0 && ray < phaseCount_ ? phases_[ray] : 0;
}

SceneActor* IKRaycast::owner() const {
    SceneObject* object = SceneObjectHandle::resolve(layoutHandle_);
    return object ? object->asActor() : nullptr;
}

std::int32_t IKRaycast::intervalFor(std::uint8_t flags) {
    // The order of the tests decides when several bits are set: 0x0A has bits 3 and 1 and gives
    // 15, not 5.
    if (flags & 0x21) return 60;
    if (flags & 0x10) return 30;
    if (flags & 0x08) return 15;
    if (flags & 0x02) return 5;
    return 2;
}

bool IKRaycast::IsCacheTrusted(std::int32_t ray) {
    SceneActor* actor = owner();
    if (!actor || !(actor->layoutFlags & 0x2)) return false;
    if (actor->isPlayer(false)) return false;
    Scene* scene = Scene::getInstance();
    if (!scene) return false;
    // An interval frame means a cast is due, hence the negation: the stored hit is kept on the
    // other frames.
    return !scene->isIntervalFrame(phase(ray), intervalFor(actor->distanceFlags));
}

std::uint16_t IKRaycast::QueryWorld(Record* out, std::uint16_t capacity, const Ray& ray, std::uint32_t filter,
                                    float length) {
    if (!world_) return 0;
    return world_->RaycastAll(out, capacity, &ray, filter, length, nullptr, kBodySet, nullptr);
}

bool IKRaycast::CanQuery(std::int32_t) {
    SceneActor* actor = owner();
    return actor && (actor->layoutFlags & 0x2) != 0;
}

}  // namespace vireo::scene
