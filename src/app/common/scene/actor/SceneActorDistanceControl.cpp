// The two distance passes over the scene's actor list and the empty jump store.
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorDistanceControl.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjects.h>
#include <plat/os/Process.h>

#include <atomic>
#include <mutex>

namespace vireo::scene {

using namespace detail;

namespace {

using Vector = Varn::Kiva::Engine::Math::Vector;
namespace SO = ::Varn::Kiva::Engine::Fw::SceneObject;

// Set by the constructor and cleared by the destructor; null means that no distance control
// exists.
std::atomic<SceneActorDistanceControl*> gInstance{nullptr};
std::mutex gCreationLock;

constexpr std::uint32_t bit(int n) {
    return 1u << n;
}
// The order in which cullFarActors tries the levels; level 2 comes before level 1. It has to list
// each level once, because a level left out would never be entered.
constexpr std::int32_t kFarOrder[SceneActorDistanceControl::kLevels] = {0, 2, 1, 3, 4, 5, 6};
constexpr std::int32_t kPartyCollisionFar = 19;
constexpr std::int32_t kPartyCollisionNear = 7;

// Stays squared to save the root, so it may only be compared with other squared values, such as
// those from threshold.
float squaredDistance(const Vector& a, const Vector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

bool hasEngineActor(const SceneActor& actor) {
    const SceneActorActionPlayer* main = actor.actionController ? actor.actionController->mainPart : nullptr;
    return main && main->getEngineActor();
}

bool wideRange(const SceneActor& a) {
    return (a.objectFlagWord2 & bit(2)) != 0;
}

bool isParty(const SceneActor& a) {
    return a.role() == 4;
}

void setMainCollisionGroup(SceneActor& a, std::int32_t group) {
    SceneActorActionPlayer* main = a.actionController ? a.actionController->mainPart : nullptr;
    if (!main) return;
    main->setCollisionGroup(group);
    a.actionController->updateMainCollision(false);
}
void expressionSwitch() {
    logAbsentOnce("the main part's expression switches (distance levels)");
}

}  // namespace

// Does nothing until the engine actor has a model object with a drawable, so a switch requested
// before that is dropped, not remembered.
void SceneActor::setModelDrawSwitch(bool on, std::uint32_t mask) {
    SceneActorActionPlayer* main = actionController ? actionController->mainPart : nullptr;
    SO::Actor* engine = main ? main->getEngineActor() : nullptr;
    SO::ModelObject* model = engine ? engine->GetModelObject() : nullptr;
    if (model && model->GetDrawable()) engine->SetDrawEnable(on, mask);
}

// Bit 1 of actorFlags remembers the distance result by itself. A nonzero showHoldCount passes the
// same value to setDisableBit as a visible actor would, so a hold outweighs a far distance without
// losing it.
void SceneActor::setDistanceVisible(bool visible) {
    actorFlags = visible ? actorFlags | bit(1) : actorFlags & ~bit(1);
    setDisableBit(6, (actorFlags & bit(1)) != 0 || showHoldCount != 0);
}

// Registers itself by exchanging null for this, so a second instance ends in the fatal call
// instead of replacing the first.
SceneActorDistanceControl::SceneActorDistanceControl() {
    SceneActorDistanceControl* expected = nullptr;
    if (!gInstance.compare_exchange_strong(expected, this))
        plat::os::fatal("[SceneActorDistanceControl] a second distance control was made");
    ThreadUtil::MutexEx::create(&lock_);
}

SceneActorDistanceControl::~SceneActorDistanceControl() {
    ThreadUtil::MutexEx::destroy(&lock_);
    // Clears the pointer only if it still names this object.
    SceneActorDistanceControl* expected = this;
    gInstance.compare_exchange_strong(expected, nullptr);
}

// The creation lock keeps two first callers from both finding null and both constructing, which
// the constructor treats as fatal. The pointer isn't stored here because the constructor does it.
SceneActorDistanceControl* SceneActorDistanceControl::ensureInstance() {
    std::lock_guard<std::mutex> guard(gCreationLock);
    if (SceneActorDistanceControl* existing = gInstance.load()) return existing;
    return new SceneActorDistanceControl;  // lives until the program ends
}

SceneActorDistanceControl* SceneActorDistanceControl::instance() {
    return gInstance.load();
}

// Returns the squared switching distance for an actor of this radius. With radius 1, level 0 gives
// 2 + 28 = 30, so 900, or 301 squared = 90601 when wide; level 3 gives 20, so 400. Only level 0
// looks at wide. An unknown level gives 0.
float SceneActorDistanceControl::threshold(std::int32_t level, float radius, bool wide) {
    const double r = radius;
    double d = 0.0;
    switch (level) {
        case 0: d = wide ? r + 300.0 : 2.0 * r + 28.0; break;
        case 1: d = 2.0 * r + 15.0; break;
        case 2: d = 2.0 * r + 4.0; break;
        case 3: d = 2.0 * r + 18.0; break;
        case 4: d = 2.0 * r + 58.0; break;
        case 5: d = 2.0 * r + 88.0; break;
        case 6: d = 2.0 * r + 8.0; break;
        default: return 0.0f;
    }
    return static_cast<float>(d * d);
}

// Applies what entering a far level does to the actor; nearAction is the counterpart and must be
// kept in step. Party actors stay visible at level 0 and change collision group instead, while
// others are hidden unless bit 3 of objectFlagWord2 is set or they have a live rider.
void SceneActorDistanceControl::farAction(SceneActor& a, std::int32_t level) {
    switch (level) {
        case 0:
            if (isParty(a))
                setMainCollisionGroup(a, kPartyCollisionFar);
            else if ((a.objectFlagWord2 & bit(3)) == 0 && !a.liveRider())
                a.setDistanceVisible(false);
            return;
        case 1:
            a.setPartsPhysicsBits(physicsMask, true);
            expressionSwitch();
            return;
        case 2:
            a.setPartsPhysicsBits(0x800, true);
            return;
        case 3:
            // The destruction-object check reads the fade word the model creation keeps;
            // without it no actor is a destruction object.
            a.setModelDrawSwitch(false, 16);
            return;
        case 6:
            a.setModelDrawSwitch(false, 32);
            expressionSwitch();
            a.setPartsPhysicsBits(0x80, true);
            a.setPartsPhysicsBits(0x01, true);
            return;
        // Levels 4 and 5 end up here: they have no action, and only their bit in distanceFlags
        // records the crossing.
        default:
            return;
    }
}

// Undoes farAction for a level being left. Level 0 makes a non-party actor visible without
// repeating the far side's exemption tests, which does no harm to one that was never hidden.
void SceneActorDistanceControl::nearAction(SceneActor& a, std::int32_t level) {
    switch (level) {
        case 0:
            if (isParty(a))
                setMainCollisionGroup(a, kPartyCollisionNear);
            else
                a.setDistanceVisible(true);
            return;
        case 1:
            a.setPartsPhysicsBits(physicsMask, false);
            expressionSwitch();
            return;
        case 2:
            // Layout flag bit 10 keeps physics bit 0x800 set even when the actor is near.
            if ((a.layoutFlags & bit(10)) == 0) a.setPartsPhysicsBits(0x800, false);
            return;
        case 3:
        case 6:
            // Must pass the same mask as the far side did, 16 for level 3 and 32 for level 6.
            a.setModelDrawSwitch(true, level == 3 ? 16 : 32);
            if (level == 6) {
                expressionSwitch();
                a.setPartsPhysicsBits(0x01, false);
                a.setPartsPhysicsBits(0x80, false);
            }
            return;
        default:
            return;
    }
}

// Enters far levels only; leaving them is the work of restoreNearActors. Scene flags 0x20 and
// 0x1000 stop this pass, and the same flags make the other one clear all levels of the actors it
// handles.
void SceneActorDistanceControl::cullFarActors() {
    Scene* scene = Scene::getInstance();
    if (!scene || (scene->flags() & (0x20u | 0x1000u)) != 0) return;
    SceneObject* playerObject = scene->findObject(-2);
    SceneActor* player = playerObject ? playerObject->asActor() : nullptr;
    if (!player || !hasEngineActor(*player)) return;
    Varn::Kiva::Engine::Math::Matrix44 camera;
    scene->getCameraMatrix(camera);
    const Vector eye = camera[3];
    const Vector from = player->getWorldPosition();
    SceneObjectTypeIterator it;
    it.begin(*scene, kSceneObjectActor);
    while (SceneObject* object = it.next()) {
        SceneActor* a = object->asActor();
        if (!a || a == player) continue;
        // Bit 24 takes an actor out of both passes, while a cleared bit 31 bars it here and makes
        // restoreNearActors release its levels.
        if ((a->objectFlagWord1 & bit(24)) != 0 || !hasEngineActor(*a) || (a->objectFlagWord1 & bit(31)) == 0)
            continue;
        const Vector at = a->getWorldPosition();
        const float dP = squaredDistance(from, at), dC = squaredDistance(eye, at);
        // Joins the current levels with those held when restoreNearActors last began on this
        // actor.
        const std::uint8_t seen = static_cast<std::uint8_t>(a->distanceFlags | a->previousDistanceFlags);
        const float radius = a->objectSize.x;
        const bool wide = wideRange(*a);
        for (std::int32_t level : kFarOrder) {
            if (level == 6 && wide) continue;
            const std::uint8_t mask = static_cast<std::uint8_t>(1u << level);
            // Levels 0 to 2 must be absent from both flag sets, so one that was just left can't be
            // entered again until another restore pass has refreshed the previous flags. Levels 3
            // to 6 may come back at once.
            const bool candidate = level <= 2 ? (seen & mask) == 0 : (a->distanceFlags & mask) == 0;
            if (!candidate) continue;
            const float t = threshold(level, radius, wide);
            // Both the player and the camera must be at or beyond the threshold. With t = 900, dP
            // = 1000 and dC = 800 the actor stays near.
            if (t > dP || t > dC) continue;
            // The bit is set whatever farAction then does, so the action runs once per crossing
            // and not every pass.
            a->distanceFlags = static_cast<std::uint8_t>(a->distanceFlags | mask);
            farAction(*a, level);
        }
    }
}

// Leaves far levels as soon as the player or the camera is inside the threshold, the exact
// opposite of the test in cullFarActors.
void SceneActorDistanceControl::restoreNearActors() {
    Scene* scene = Scene::getInstance();
    if (!scene) return;
    SceneObject* playerObject = scene->findObject(-2);
    SceneActor* player = playerObject ? playerObject->asActor() : nullptr;
    if (!player) return;
    Varn::Kiva::Engine::Math::Matrix44 camera;
    scene->getCameraMatrix(camera);
    const Vector eye = camera[3];
    const Vector from = player->getWorldPosition();
    const bool forced = (scene->flags() & (0x20u | 0x1000u)) != 0;
    SceneObjectTypeIterator it;
    it.begin(*scene, kSceneObjectActor);
    while (SceneObject* object = it.next()) {
        SceneActor* a = object->asActor();
        if (!a || a == player) continue;
        // Has to be copied before any bit is cleared below, or cullFarActors couldn't tell which
        // levels were just left.
        a->previousDistanceFlags = a->distanceFlags;
        if ((a->objectFlagWord1 & bit(24)) != 0) continue;
        // Any one of these releases every level held, whatever the distance; the distances are
        // then left at 0 and not read.
        const bool clearAll = (a->objectFlagWord1 & bit(31)) == 0 || (a->objectFlagWord1 & bit(21)) != 0 || forced;
        const Vector at = a->getWorldPosition();
        const float dP = clearAll ? 0.0f : squaredDistance(from, at);
        const float dC = clearAll ? 0.0f : squaredDistance(eye, at);
        const float radius = a->objectSize.x;
        const bool wide = wideRange(*a);
        for (std::int32_t level = 0; level < kLevels; ++level) {
            const std::uint8_t mask = static_cast<std::uint8_t>(1u << level);
            if ((a->distanceFlags & mask) == 0) continue;
            // A wide actor never enters level 6 in cullFarActors, so one that became wide while
            // holding it is released here.
            bool leave = clearAll || (level == 6 && wide);
            if (!leave) {
                const float t = threshold(level, radius, wide);
                leave = t > dP || t > dC;
            }
            if (!leave) continue;
            a->distanceFlags = static_cast<std::uint8_t>(a->distanceFlags & ~mask);
            nearAction(*a, level);
        }
    }
}

// Frees each target entry that points at this layout instance. 0xFFFFFFFF marks a free entry, and
// testing for it first keeps a call with that value from matching free ones.
void SceneActorDistanceControl::clearJumpTargetsOf(std::uint32_t layoutInstance) {
    ThreadUtil::MutexExLock guard(&lock_);
    for (SceneJumpTargetInfo& t : targets_) {
        if (t.targetInstance != 0xFFFFFFFFu && t.targetInstance == layoutInstance) {
            t.index = 0xFFFF;
            t.targetInstance = 0xFFFFFFFFu;
        }
    }
}

// Copies the first position owned by the instance, with w set to 1, and returns 1. On 0 nothing is
// written to out, so the caller must check the result first.
std::int32_t SceneActorDistanceControl::getJumpPosition(std::uint32_t layoutInstance, float out[4]) {
    ThreadUtil::MutexExLock guard(&lock_);
    for (const JumpPosition& p : positions_) {
        if (p.owner == 0xFFFFFFFFu || p.owner != layoutInstance) continue;
        for (int i = 0; i < 3; ++i) out[i] = p.position[i];
        out[3] = 1.0f;
        return 1;
    }
    return 0;
}

}  // namespace vireo::scene
