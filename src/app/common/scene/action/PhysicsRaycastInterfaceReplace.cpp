// The IK ground query: cached foot answers, throttled rays, group-13 preference and the
// height filter.
#include <Kiva/Engine/Kinet/Controller/PhysicsHost.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Raycast.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <app/common/scene/action/PhysicsRaycastInterfaceReplace.h>
#include <app/common/scene/core/SceneLocal.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>

namespace vireo::scene {

using Varn::Kiva::Engine::Math::Vector;
namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;

namespace {

constexpr std::uint16_t kAgeLimit = 1500;
constexpr std::uint16_t kSettleThreshold = 600;

IkGroundResult syntheticMiss(float x, float y, float z) {
    IkGroundResult r;
    r.position = Vector(x, y, z, 1.0f);
    r.normal = Vector(0.0f, 1.0f, 0.0f, 1.0f);
    r.id = -1;
    r.word = 0;
    r.hit = 0;
    return r;
}

SceneActor* ownerActor(const IkRaycastWork& work) {
    Scene* scene = Scene::getInstance();
    return scene ? scene->findActor(work.owner) : nullptr;
}

}  // namespace

PhysicsRaycastInterfaceReplace* Scene::installIkRaycast(Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* host) {
    if (!ikRaycast_) ikRaycast_ = std::make_unique<PhysicsRaycastInterfaceReplace>();
    if (host && host != ikHost_) {
        releaseIkRaycastHost();
        host->SetIKRaycast(ikRaycast_.get());
        ikHost_ = host;
    }
    return ikRaycast_.get();
}

void Scene::releaseIkRaycastHost() {
    // Another service installed since keeps its place.
    if (ikHost_ && ikHost_->GetIKRaycast() == ikRaycast_.get()) ikHost_->SetIKRaycast(nullptr);
    ikHost_ = nullptr;
}

Varn::Kiva::Engine::Kinet::IKDynamics::IKRaycastHit* PhysicsRaycastInterfaceReplace::Cast(
    Varn::Kiva::Engine::Kinet::IKDynamics::IKRaycastHit* hit,
    const Varn::Kiva::Engine::Kinet::IKDynamics::IKRayId* id, const Vector* start, const Vector* direction,
    float length) {
    if (!hit) return hit;
    *hit = Varn::Kiva::Engine::Kinet::IKDynamics::IKRaycastHit();
    if (!start || !direction) return hit;
    IkGroundResult answer;
    auto* work = id ? static_cast<IkRaycastWork*>(id->raycastWork) : nullptr;
    raycast(answer, work, id ? id->probe : 0, *start, *direction, length);
    hit->position = answer.position;
    hit->normal = answer.normal;
    hit->distance = answer.distance;
    hit->shape = static_cast<RD::Shape*>(const_cast<void*>(answer.shape));
    hit->hit = answer.hit != 0 ? 1u : 0u;
    return hit;
}

std::uint16_t PhysicsRaycastInterfaceReplace::queryWorld(IkRayHit* out, std::uint16_t capacity,
                                                         const Vector& origin, const Vector& direction,
                                                         float length) {
    RD::World* world = Scene::physicsWorld();
    if (!world || !world->IsInitialized()) return 0;
    RD::RaycastHit hits[kMaxHits];
    const RD::Ray ray{origin, direction};
    const std::uint16_t cap = capacity < kMaxHits ? capacity : kMaxHits;
    const std::uint16_t n = world->RaycastAll(hits, cap, &ray, kQueryFlags, length, nullptr, 3, nullptr);
    for (std::uint16_t i = 0; i < n; ++i) {
        out[i].point = hits[i].point;
        out[i].normal = hits[i].normal;
        out[i].distance = hits[i].distance;
        out[i].group = hits[i].shapeObject ? hits[i].shapeObject->GetCollisionGroup() : -1;
        out[i].shape = hits[i].shapeObject;
    }
    return n;
}

void PhysicsRaycastInterfaceReplace::raycast(IkGroundResult& out, IkRaycastWork* work, std::int32_t index,
                                             const Vector& point, const Vector& direction, float length) {
    if (index < 0 || index >= IkRaycastWork::kSlots) {
        debugPrintf("Raycastの計算ワークが足りない ik-work,4over\n");
        plat::os::fatal(
            "[Scene] Raycastの計算ワークが足りない ik-work,4over (foot index %d; the IK set-up gives four)",
            static_cast<int>(index));
    }
    if (!work) {
        out = syntheticMiss(point.x, point.y, point.z);
        out.distance = 0.0f;
        return;
    }
    IkGroundResult& slot = work->slots[index];
    const Vector ray = work->bypass ? direction : Vector(0.0f, -1.0f, 0.0f, 0.0f);
    SceneActor* actor = ownerActor(*work);
    Scene* scene = Scene::getInstance();
    if (!actor || !scene) {
        out = slot;
        return;
    }

    bool cast = false;
    if (work->bypass) {
        cast = true;
    } else if (work->throttle) {
        if (work->force[index]) {
            work->tier[index] = 0;
            cast = true;
        } else if (actor->groundFollowing) {
            const std::uint8_t bits = actor->stateBits;
            std::int32_t interval;
            if (bits & 0x21) {
                work->tier[index] = 2;
                interval = 60;
            } else if (bits & 0x10) {
                work->tier[index] = 2;
                interval = 30;
            } else {
                work->tier[index] = 1;
                interval = (bits & 0x8) ? 15 : (bits & 0x2) ? 6 : 2;
            }
            cast = scene->isIntervalFrame(work->phase, interval);
        }
    } else {
        cast = work->force[index] != 0;
    }

    const float height = actor->getWorldPosition().y;
    if (!cast) {
        IkGroundResult candidate = slot;
        candidate.position.x = point.x;
        candidate.position.z = point.z;
        candidate.position.y = actor->groundFollowing ? slot.distance + (height - slot.height) : height;
        const float candidateY = candidate.position.y;
        filterResult(*work, index, candidate, point, false);
        slot.hit = point.y - candidateY >= length ? 0 : -1;
        out = slot;
        return;
    }

    IkRayHit hits[kMaxHits];
    const std::uint16_t n = queryWorld(hits, kMaxHits, point, ray, length);
    if (n == 0) {
        IkGroundResult miss = syntheticMiss(point.x, height - length, point.z);
        filterResult(*work, index, miss, point, true);
        out = slot;
        return;
    }
    std::int32_t best = -1;
    bool priority = false;
    for (std::int32_t i = 0; i < n && i < kMaxHits; ++i) {
        const bool preferred = hits[i].group == kPriorityGroup;
        if (!priority && preferred) {
            best = i;
            priority = true;
        } else if ((!priority || preferred) && (best < 0 || hits[i].point.y > hits[best].point.y)) {
            best = i;
        }
    }
    IkGroundResult candidate;
    candidate.position = Vector(hits[best].point.x, hits[best].point.y, hits[best].point.z, 1.0f);
    candidate.normal = hits[best].normal;
    candidate.distance = hits[best].distance;
    candidate.shape = hits[best].shape;
    candidate.id = 0;
    candidate.hit = 1;
    candidate.settleTimer = 0;
    if (work->bypass)
        slot = candidate;
    else
        filterResult(*work, index, candidate, point, true);
    out = slot;
}

void PhysicsRaycastInterfaceReplace::filterResult(IkRaycastWork& work, std::int32_t index,
                                                  IkGroundResult& candidate, const Vector& point,
                                                  bool fresh) {
    IkGroundResult& slot = work.slots[index];
    SceneActor* actor = ownerActor(work);
    const std::int32_t kind = actor ? actor->getCharaKind() : 0;
    const float step = actor ? actor->timeStep : 0.0f;
    const float height = actor ? actor->getWorldPosition().y : 0.0f;
    const auto d = static_cast<std::uint16_t>(static_cast<std::int32_t>(step * 0.032f * 100.0f));
    if (kind != 0) {
        slot.settleTimer = 0;
        slot.age = 0;
    } else if (slot.age < kAgeLimit) {
        slot.age = static_cast<std::uint16_t>(slot.age + d);
    }

    if (fresh) {
        bool heldBack = false;
        const float dy = candidate.position.y - slot.distance;
        if (kind == 0 && !work.force[index] && dy * dy > 0.0025f) {
            slot.settleTimer = static_cast<std::uint16_t>(slot.settleTimer + d);
            const std::uint16_t threshold = slot.age >= kAgeLimit ? kSettleThreshold : 0;
            if (slot.settleTimer < threshold) {
                candidate = slot;
                heldBack = true;
            } else {
                slot.settleTimer = 0;
            }
        } else {
            slot.settleTimer = 0;
        }
        if (!heldBack) {
            candidate.distance = candidate.position.y;
            candidate.height = height;
        }
    } else {
        slot.settleTimer = 0;
    }
    candidate.settleTimer = slot.settleTimer;
    candidate.age = slot.age;

    if (!candidate.hit) {
        slot = candidate;
        return;
    }
    if (work.force[index]) {
        slot = candidate;
        slot.settleTimer = 0;
        slot.age = 0;
        work.force[index] = 0;
        work.tier[index] = 0;
        return;
    }
    const std::uint8_t tier = work.tier[index];
    const bool modeTwo = actor && actor->movementMode == 2;
    const float factor = tier == 1 ? (modeTwo ? 0.5f : 0.3f) : tier == 2 ? (modeTwo ? 0.3f : 0.2f) : 1.0f;
    const float from = slot.position.y;
    const float to = candidate.position.y;
    if (tier != 0 && std::fabs(to - from) <= 0.001f) work.tier[index] = 0;
    if (to != from) candidate.position.y = from + (to - from) * factor;
    slot = candidate;
    (void)point;
}

}  // namespace vireo::scene
