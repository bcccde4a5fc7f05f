/*
 * Drives path-find movement in two phases. begin is called repeatedly and advances the route one
 * build step at a time, and on completion starts the solver on it. update then checks that route
 * against the current position and target, and asks the solver for the next point, which it hands
 * back through the info record. Requests and results also travel through the control's flag bytes,
 * which both the control and this unit use.
 */
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/scene/himove/SceneObjectHiMoveControlPathFindOnGround.h>
#include <app/common/scene/himove/Unit/SceneObjectHiMoveUnitPathSearchTarget.h>
#include <app/common/scene/datasheet/ScenePathSearch.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>

namespace vireo::scene {
namespace {

using Varn::Kiva::Engine::Math::Vector;

constexpr const char* kFile = "src/app/common/scene/himove/SceneObjectHiMoveControlPathFindOnGround";

void reportWrongKind(int line) {
    reportDebugError(nullptr, kFile, line, kRoleHiMove, "生成するインスタンスが誤っています。");
}

// Takes the third row of the owner's global matrix with its height dropped. The result isn't
// normalized: a row of (0, 0.6, 0.8) gives (0, 0, 0.8).
Vector facingOf(SceneObject* owner) {
    Varn::Kiva::Engine::Math::Matrix44 m;
    owner->getGlobalMatrix(&m);
    return Vector(m.row[2].x, 0.0f, m.row[2].z, 0.0f);
}

}  // namespace

std::int32_t HiMovePathSearchTargetInitArgInfo::getTargetPosition(Vector* out) {
    // On a null point the output is left untouched and 0 is returned; begin relies on that 0 to
    // pass the route builder no target at all.
    if (point_ == nullptr) return 0;
    *out = *point_;
    return 1;
}
std::int32_t HiMovePathSearchTargetInitArgInfo::setTargetPosition(const Vector& v) {
    // Writes go through to the point the control owns, so the control sees the new value.
    if (point_ == nullptr) return 0;
    *point_ = v;
    return 1;
}
std::int32_t HiMovePathSearchTargetUpdateArgInfo::getTargetPosition(Vector* out) {
    if (point_ == nullptr) return 0;
    *out = *point_;
    return 1;
}
std::int32_t HiMovePathSearchTargetUpdateArgInfo::setTargetPosition(const Vector& v) {
    if (point_ == nullptr) return 0;
    *point_ = v;
    return 1;
}

HiMovePathSearchTarget::HiMovePathSearchTarget(std::int32_t capacity, HiMovePathSearchTargetStorageSolver* solver)
    : route_(capacity), solver_(solver) {}

// The solver was given a pointer to route_ in begin. Deleting it in the destructor body ends it
// before the route_ member is destroyed.
HiMovePathSearchTarget::~HiMovePathSearchTarget() { delete solver_; }

std::int32_t HiMovePathSearchTarget::begin(SceneObject* owner, SceneObjectTargetMove* control,
                                           HiMoveTargetInitArgInfoBase* args) {
    // A wrong kind is only reported; the step still runs. Null args are reported too and then
    // count as having no target.
    if (args == nullptr || args->getKind() != kKind) reportWrongKind(__LINE__);
    step_ = 0;
    if (owner == nullptr) return 0;
    Vector target;
    const bool haveTarget = args != nullptr && args->getTargetPosition(&target) != 0;
    bool failed = false;
    SceneActor* actor = owner->asActor();
    // These masks apply when the owner is not an actor; an actor brings its own allowed and
    // forbidden masks.
    std::uint32_t allowed = PathSearchRequestList::kDefaultBetweenMask, forbidden = 0;
    if (actor != nullptr) {
        actor->pathMaskWidened = false;
        allowed = actor->allowedNodeMask;
        forbidden = actor->forbiddenNodeMask;
    }
    std::int32_t targetHandle = -1;
    if (control != nullptr) control->getTargetObject(&targetHandle);
    // The handle stays -1 when there is no control or no target object, and then the scene lookup
    // is skipped and the target actor is null.
    Scene* scene = targetHandle != -1 ? Scene::getInstance() : nullptr;
    SceneActor* targetActor = scene != nullptr ? scene->findActor(targetHandle) : nullptr;
    PathSearchStorageBuilder* builder = route_.getBuilder();
    // Cleared before the build step and read after it, so the actor's pathMaskWidened reflects
    // this step alone and not an earlier one.
    if (builder != nullptr) builder->maskWidened = false;
    const std::int32_t built = route_.buildStep(owner->name(), owner->getWorldPosition(),
                                                haveTarget ? &target : nullptr, true, facingOf(owner), allowed,
                                                forbidden, &failed, actor, targetActor);
    if (actor != nullptr && builder != nullptr && builder->maskWidened) actor->pathMaskWidened = true;
    if (failed) {
        hiMoveStopOwner(owner);
        // The cast gives null both for a null control and for one that is not a path-find control,
        // so one test covers both.
        if (auto* pathFind = dynamic_cast<SceneObjectHiMoveControlPathFindOnGroundBase*>(control)) {
            pathFind->setPathFailed(true);
            pathFind->setNoPath(true);
        }
    }
    if (built != 0) {
        if (auto* pathFind = dynamic_cast<SceneObjectHiMoveControlPathFindOnGroundBase*>(control))
            pathFind->setNoPath(false);
        // Runs only on the completing step, because the solver needs the whole route; a step that
        // returns 0 leaves it unstarted.
        if (solver_ != nullptr) solver_->start(&route_);
    }
    return built;
}

std::int32_t HiMovePathSearchTarget::update(SceneObject* owner, SceneObjectTargetMove* control,
                                            HiMoveTargetInfoBase* info, HiMoveTargetUpdateArgInfoBase* args) {
    if (info == nullptr || info->getKind() != kKind) reportWrongKind(__LINE__);
    if (owner == nullptr || info == nullptr || args == nullptr) return kOutcomeWait;
    Vector target;
    args->getTargetPosition(&target);
    const Vector position = owner->getWorldPosition();
    SceneActor* actor = owner->asActor();
    bool forceCheck = false, forceGoal = false;
    if (control != nullptr) {
        forceCheck = (control->flags2 & kForceCheck) != 0;
        forceGoal = (control->flags2 & kReplan) != 0;
        // Both requests are one-shot: they are copied to locals and cleared here, so flags of 0x1C
        // become 0x04. Clearing must come before the solver runs, or the re-plan bit it may set
        // below would be lost before the next update reads it.
        control->flags2 = static_cast<std::uint8_t>(control->flags2 & ~(kForceCheck | kReplan));
    }
    // While the route has to be rebuilt the solver is not consulted, and info carries the final
    // target instead of a route point.
    if (route_.checkRoute(actor, position, target, forceCheck, forceGoal) == PathSearchStorageBuilder::kCheckRebuild) {
        info->setTargetPosition(target);
        return kOutcomeWait;
    }
    if (solver_ == nullptr) return kOutcomeMove;
    HiMovePathSolverOwner solverOwner;
    solverOwner.actor = actor;
    solverOwner.position = position;
    solverOwner.sizeX = actor != nullptr ? actor->objectSize.x : 0.5f;
    solverOwner.moveStyle = control != nullptr ? control->moveStyle : 0;
    solverOwner.target = target;
    HiMovePathSolverAnswer answer;
    // Dropped before each verdict and set again only by a move answer, so the bit never outlasts
    // the update that raised it.
    if (control != nullptr) control->flags2 = static_cast<std::uint8_t>(control->flags2 & ~kSpecialNode);
    const std::int32_t verdict = solver_->verdict(solverOwner, &route_, &answer);
    if (verdict == HiMovePathSearchTargetStorageSolver::kVerdictMove) {
        if (control != nullptr) {
            if (answer.specialNode) control->flags2 = static_cast<std::uint8_t>(control->flags2 | kSpecialNode);
            if (answer.replan) control->flags2 = static_cast<std::uint8_t>(control->flags2 | kReplan);
            // Unlike the other two answers, this request goes into the first flag byte.
            if (answer.rebegin)
                control->flags = static_cast<std::uint8_t>(control->flags | SceneObjectTargetMove::kRebegin);
        }
        info->setTargetPosition(answer.movePoint);
        step_ = 0;
        return kOutcomeMove;
    }
    if (verdict == HiMovePathSearchTargetStorageSolver::kVerdictNoPath) return moveStraight(owner, info, target);
    // Any other verdict also answers move but leaves info as it was, so the point it already held
    // stays in force.
    return kOutcomeMove;
}

// Without a route to follow: straight on, unless the layout stands between.
std::int32_t HiMovePathSearchTarget::moveStraight(SceneObject* owner, HiMoveTargetInfoBase* info, const Vector& target) {
    const Vector p = owner->getWorldPosition();
    const float dx = target.x - p.x, dy = target.y - p.y, dz = target.z - p.z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    SceneActor* actor = owner->asActor();
    // The squared distance is compared, so 0.25 means half a unit. An offset of (0.3, 0, 0.3)
    // gives 0.18 and skips the ray; (1, 0, 0) gives 1 and casts it. Owners that are not actors
    // never cast.
    if (actor != nullptr && d2 > 0.25f) {
        const Vector from(p.x, p.y + 0.4f, p.z, 1.0f);
        // Built from the raised start, so both ends sit 0.4 above their points and the ray runs
        // parallel to the move: heights 1 and 2 become 1.4 and 2.4.
        const Vector to(from.x + dx, from.y + dy, from.z + dz, 1.0f);
        if (hiMoveCastRay(from, to, 0.0f, nullptr, 0x40000)) {
            // The target is stored whether or not the ray hits; only the outcome differs, wait
            // here and move below.
            info->setTargetPosition(target);
            return kOutcomeWait;
        }
    }
    info->setTargetPosition(target);
    return kOutcomeMove;
}

}  // namespace vireo::scene
