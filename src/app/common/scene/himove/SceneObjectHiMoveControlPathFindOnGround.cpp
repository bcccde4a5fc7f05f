/*
 * Moves an owner along a searched route, either toward a destination point or after another object
 * found by name. The destination vector is the shared state: the init and update arguments of the
 * path search point at it, so writing it is how a new goal reaches the search. The move callbacks
 * take the current point from the target info and pass it to the move part, which does the actual
 * stepping. The object-following control refreshes the destination before each base step. A scene
 * task can be held meanwhile and is released on arrival, detach or destruction.
 */
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsMove.h>
#include <app/common/scene/himove/SceneObjectHiMoveControlPathFindOnGround.h>

#include <cmath>
#include <new>

namespace vireo::scene {
namespace {

using Varn::Kiva::Engine::Math::Vector;

constexpr std::int32_t kRouteCapacity = 100;
constexpr std::int32_t kMoveTypeFollowLeader = 4;
// Set through parameter 59; lets actors whose character kind is not 0 release the held task on
// arrival too.
constexpr std::uint8_t kFlags3AnyKindArrives = 0x08;

}  // namespace

// ---- The base of kinds 2 and 3 ----

SceneObjectHiMoveControlPathFindOnGroundBase::SceneObjectHiMoveControlPathFindOnGroundBase() = default;

// Covers a control destroyed without onDetach. After a detach the handle is already 0 and this
// does nothing.
SceneObjectHiMoveControlPathFindOnGroundBase::~SceneObjectHiMoveControlPathFindOnGroundBase() { releaseTask(); }

void SceneObjectHiMoveControlPathFindOnGroundBase::releaseTask() {
    if (taskHandle == 0) return;
    if (Scene* scene = Scene::getInstance()) scene->releaseTaskId(taskHandle);
    taskHandle = 0;
}

bool SceneObjectHiMoveControlPathFindOnGroundBase::request(std::uint32_t taskId, std::int32_t, std::int32_t,
                                                           const SceneValue16&) {
    // At most one task is held, so the earlier one is given back before its handle is overwritten.
    releaseTask();
    taskHandle = taskId;
    return true;
}

void SceneObjectHiMoveControlPathFindOnGroundBase::onDetach(SceneObject* owner) {
    // The order matters: the search is cancelled while the target unit still exists, and the move
    // part is told of the detach before it is released.
    onBlocked(owner, 1);
    if (movePart) movePart->onDetach(owner, this);
    releaseMovePart();
    releaseTarget();
    releaseTask();
}

void SceneObjectHiMoveControlPathFindOnGroundBase::init(SceneObject* owner) {
    pathFlags = 0;
    SceneObjectTargetMove::init(owner);
    // Marked as failed until the first updateStep, so a first begin does not steer toward a route
    // that has not been searched yet.
    setPathFailed(true);
}

std::int32_t SceneObjectHiMoveControlPathFindOnGroundBase::begin(SceneObject* owner, std::int32_t a, std::int32_t b) {
    // While the route is searched again the owner keeps heading for the last point.
    if (!isPathFailed()) onMove(owner, a, b, getTargetInfo());
    pathTimer = -1.0f;
    return SceneObjectTargetMove::begin(owner, a, b);
}

void SceneObjectHiMoveControlPathFindOnGroundBase::restartRoute() {
    // Does nothing when the target unit is absent or is not a path-search one.
    if (HiMovePathSearchTarget* t = pathTarget()) t->route().cancelBuild();
}

std::int32_t SceneObjectHiMoveControlPathFindOnGroundBase::updateStep(SceneObject* owner, std::int32_t a,
                                                                     std::int32_t b) {
    // Cleared before the base step, so a failure from an earlier frame does not carry over into
    // onArrive or onWait.
    setPathFailed(false);
    const std::int32_t result = SceneObjectTargetMove::updateStep(owner, a, b);
    // The flag is cleared first so that one request restarts the route once. This frame returns 1
    // in place of the base's result and skips the arrival test, so a held task stays until a later
    // step.
    if ((flags & kRebegin) != 0) {
        setFlag(kRebegin, false);
        restartRoute();
        return 1;
    }
    checkArrival(owner);
    return result;
}

std::int32_t SceneObjectHiMoveControlPathFindOnGroundBase::onMove(SceneObject* owner, std::int32_t, std::int32_t,
                                                                 HiMoveTargetInfoBase* info) {
    Vector p;
    // Without a position the move part is not stepped at all, so the owner gets no movement from
    // here in that frame.
    if (movePart && info && info->getTargetPosition(&p) != 0) {
        movePart->moveTo(p);
        movePart->step(owner, this);
    }
    return 0;
}

std::int32_t SceneObjectHiMoveControlPathFindOnGroundBase::onArrive(SceneObject* owner, std::int32_t a, std::int32_t b,
                                                                   HiMoveTargetInfoBase* info) {
    // With a failed path the move part is stepped without a new point, so it carries on with what
    // it was last given.
    if (isPathFailed()) {
        if (movePart) movePart->step(owner, this);
        return 0;
    }
    return onMove(owner, a, b, info);
}

std::int32_t SceneObjectHiMoveControlPathFindOnGroundBase::onWait(SceneObject* owner, std::int32_t a, std::int32_t b,
                                                                 HiMoveTargetInfoBase* info) {
    // Keeps the owner moving toward the current point while waiting; the result is 1 where onMove
    // gives 0.
    if (!isPathFailed()) onMove(owner, a, b, info);
    return 1;
}

void SceneObjectHiMoveControlPathFindOnGroundBase::onBlocked(SceneObject*, std::int32_t) {
    if (target) target->cancelSearch();
}

SceneObjectMoveToTargetBase* SceneObjectHiMoveControlPathFindOnGroundBase::createMovePart() {
    return new (std::nothrow) SceneObjectHiMoveGroundPosition;
}

HiMoveTargetBase* SceneObjectHiMoveControlPathFindOnGroundBase::createTarget() {
    // pathTarget casts to this type. If another target type were created here, the waypoint
    // getters would report nothing and restartRoute would have no effect.
    return new (std::nothrow) HiMovePathSearchTarget(kRouteCapacity, new (std::nothrow) HiMovePathSearchTargetStorageSolver);
}

std::int32_t SceneObjectHiMoveControlPathFindOnGroundBase::getMovePartParamCount() const {
    return movePart ? movePart->getParamCount() : 0;
}

std::int32_t SceneObjectHiMoveControlPathFindOnGroundBase::getWaypoints(Vector* out, std::int32_t max,
                                                                       std::int32_t* cursor) {
    HiMovePathSearchTarget* t = pathTarget();
    // Returns before *cursor is written, so callers must not read it after a 0 from here.
    if (!t) return 0;
    const std::int32_t n = t->route().exportPoints(out, max, cursor);
    for (std::int32_t i = 0; i < n; ++i) out[i].w = 1.0f;
    return n;
}

bool SceneObjectHiMoveControlPathFindOnGroundBase::getWaypointPosition(Vector* out) {
    HiMovePathSearchTarget* t = pathTarget();
    // Needs a valid cursor as well as points, while getLastWaypointPosition needs only points.
    // Both leave *out untouched when they return false.
    if (!t || t->route().getCount() <= 0 || t->route().getCursor() < 0) return false;
    *out = t->route().getCurrentPosition();
    return true;
}

bool SceneObjectHiMoveControlPathFindOnGroundBase::getLastWaypointPosition(Vector* out) {
    HiMovePathSearchTarget* t = pathTarget();
    if (!t || t->route().getCount() <= 0) return false;
    *out = t->route().getLastPosition();
    return true;
}

std::int32_t SceneObjectHiMoveControlPathFindOnGroundBase::checkArrival(SceneObject* owner) {
    // The result tells whether a task was held on entry, so it is 1 even on the call that releases
    // it. An owner that is not an actor keeps its task.
    if (taskHandle == 0) return 0;
    SceneActor* actor = owner ? owner->asActor() : nullptr;
    if (!actor) return 1;
    const Vector p = owner->getWorldPosition();
    const Vector& size = actor->objectSize;
    float margin = 0.0f;
    if (auto* ground = dynamic_cast<SceneObjectHiMoveGround*>(movePart)) margin = ground->getArrivalMargin();
    if (margin < 0.0f) margin = 0.0f;
    const float dx = destination.x - p.x, dz = destination.z - p.z;
    // With size x 0.5 and margin 0.2 the horizontal limit is 0.7: offsets of 0.3 and 0.6 give 0.67
    // and arrive, 0.5 and 0.6 give 0.78 and do not. Height is tested apart, against size y.
    const bool arrived = std::fabs(destination.y - p.y) <= size.y &&
                         std::sqrt(dx * dx + dz * dz) <= size.x + margin &&
                         (actor->getCharaKind() == 0 || (flags3 & kFlags3AnyKindArrives) != 0);
    if (arrived) releaseTask();
    return 1;
}

bool SceneObjectHiMoveControlPathFindOnGroundBase::setSharedParam(std::int32_t id, const SceneValue16& value) {
    if (id != 59) return setGroundCommonParam(id, value);
    flags3 = static_cast<std::uint8_t>(value.asInt() != 0 ? (flags3 | kFlags3AnyKindArrives)
                                                          : (flags3 & ~kFlags3AnyKindArrives));
    return true;
}

// ---- Kind 3 ----

bool SceneObjectHiMoveControlPathFindTargetOnGround::followObject(std::int32_t handle) {
    Vector p;
    // A missing object leaves the destination alone, so the owner keeps heading for the last known
    // position.
    if (!hiMoveObjectPosition(handle, &p)) return false;
    destination = Vector(p.x, p.y, p.z, 1.0f);
    return true;
}

void SceneObjectHiMoveControlPathFindTargetOnGround::setParam(std::int32_t kind, std::int32_t id,
                                                               const SceneValue16& value) {
    if (setSharedParam(id, value)) return;
    switch (id) {
        case 0:
        case 4:
        case 5: {
            std::int32_t handle = -1;
            // True only for slot 0, so naming a second or third target with id 4 or 5 does not
            // change the current one.
            if (random.nameTarget(id, value.asName(), &handle)) {
                setTargetObject(handle);
                followObject(handle);
            }
            // Enabled as soon as slot 0 has a name, even if the object does not exist yet; begin
            // then returns 0 until it resolves.
            if (id == 0 && !random.names[0].isEmpty()) setEnabled(true);
            return;
        }
        // Swallowed here so that it does not reach the move part through the default case.
        case 42:
            return;
        case 133:
            if (HiMovePathSearchTarget* t = pathTarget())
                if (PathSearchStorageBuilder* b = t->route().getBuilder()) b->clearGroundCache();
            return;
        case 141:
            iconFlags = static_cast<std::uint8_t>(value.asInt() != 0 ? (iconFlags | 1) : (iconFlags & ~1));
            return;
        default:
            if (movePart) movePart->setParam(kind, id, value);
            return;
    }
}

void SceneObjectHiMoveControlPathFindTargetOnGround::getParam(std::int32_t kind, std::int32_t id, SceneValue16* out) {
    if (id != 0 && movePart) movePart->getParam(kind, id, out);
}

std::int32_t SceneObjectHiMoveControlPathFindTargetOnGround::begin(SceneObject* owner, std::int32_t a, std::int32_t b) {
    // With this move type the names are not consulted: the handle set through setTargetObject is
    // followed as it is.
    if (movePart && movePart->getMoveType() == kMoveTypeFollowLeader) {
        followObject(targetHandle);
    } else {
        if (!random.resolveTargets()) return 0;
        if (random.handles[0] != -1) {
            setTargetObject(random.handles[0]);
            followObject(random.handles[0]);
            // Enemies take one step before the begin. The call is qualified to bypass this class's
            // own updateStep, and it clears the failed flag, so the base begin can move the owner
            // at once.
            if (owner && owner->isEnemy(false)) SceneObjectHiMoveControlPathFindOnGroundBase::updateStep(owner, a, b);
        }
    }
    setEnabled(true);
    return SceneObjectHiMoveControlPathFindOnGroundBase::begin(owner, a, b);
}

std::int32_t SceneObjectHiMoveControlPathFindTargetOnGround::updateStep(SceneObject* owner, std::int32_t a,
                                                                       std::int32_t b) {
    if ((iconFlags & 1) != 0) detail::logAbsentOnce("the reaction icon of the path-find target control");
    // The handle is replaced only in the frame a switch happens. This comes before followObject so
    // that the new target's position is used in the same step.
    if (std::int32_t handle = -1; random.switchTarget(&handle)) setTargetObject(handle);
    if (followObject(targetHandle)) setPathFailed(false);
    return SceneObjectHiMoveControlPathFindOnGroundBase::updateStep(owner, a, b);
}

}  // namespace vireo::scene
