/*
 * Helpers shared by the move controls: they decide whether an owner may act, look objects up by
 * name or handle, cast rays at the layout, stop movement and keep the instance counts. Most are
 * thin layers over the scene singleton, the current data sheet or the owner's move control, and
 * turn a missing one into a plain answer such as false, null or no effect. The only state held
 * here is the table of counts, which shares its index with the table of log formats.
 */
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneDataSheetMapServices.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/scene/himove/SceneObjectHiMoveCommon.h>
#include <app/common/scene/himove/SceneAiStopSwitches.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>

namespace vireo::scene {
namespace {

constexpr const char* kFile = "src/app/common/scene/himove/SceneObjectHiMoveCommon";

// Plain integers: every count changes on the scene's update thread.
std::int32_t gCounts[static_cast<int>(HiMoveCounter::Count)] = {};

// Indexed by the HiMoveCounter value, so the order must follow the enumerators. Each text takes
// exactly one %d.
constexpr const char* kCounterFormats[] = {
    "SceneObjectHiMoveJumpBase : %d",      "SceneObjectHiMoveTargetJump : %d",
    "SceneObjectHiMoveMoveBase : %d",      "SceneObjectHiMoveMoveDirVector : %d",
    "SceneObjectHiMoveMoveToPos : %d",     "SceneObjectHiMoveGroundPosition : %d",
    "HiMoveTargetDefault : %d",            "SceneObjectHiMoveInitStep : %d",
    "PathDataLocalStorageOnlyNodeId : %d", "PathSearchStorageManager : %d",
    "PathSearchStorageBuilder : %d",       "HiMovePathSearchTargetStorageSolver : %d",
    "HiMovePathSearchTarget : %d",
};
// Catches an enumerator added without its text, but not two texts in swapped places.
static_assert(sizeof kCounterFormats / sizeof kCounterFormats[0] == static_cast<int>(HiMoveCounter::Count));

// Not disabled, or disabled while a warp is pending or done.
bool actorFree(const SceneActor& actor) {
    return actor.isReady();
}

}  // namespace

// The counter must be a real enumerator: Count is the table's size and would index one past its
// end.
std::int32_t hiMoveInstanceCount(HiMoveCounter counter) {
    return gCounts[static_cast<int>(counter)];
}

// The delta is signed and the sum is not clamped: +1, +1, -1 leaves 1.
void addHiMoveInstanceCount(HiMoveCounter counter, std::int32_t delta) {
    gCounts[static_cast<int>(counter)] += delta;
}

void printHiMoveInstanceCounts() {
    reportDebugError(nullptr, kFile, __LINE__, kRoleHiMoveLog, "HiMove用インスタンスカウント一覧ひょう示");
    // Counters at zero are skipped, so the heading alone means that all counts are zero.
    for (int i = 0; i < static_cast<int>(HiMoveCounter::Count); ++i)
        if (gCounts[i] != 0) reportDebugError(nullptr, kFile, __LINE__, kRoleHiMoveLog, kCounterFormats[i], gCounts[i]);
}

// The tests run from the owner outward: its own readiness, the debug stops, its parent, then its
// carrier. The first that fails decides.
bool hiMoveCanOwnerAct(SceneObject* owner) {
    SceneActor* actor = owner ? owner->asActor() : nullptr;
    if (!actor) return false;
    if (!actorFree(*actor)) return false;
    // The field's debug stops hold their characters where they stand.
    if (gNpcAiStopped.load(std::memory_order_relaxed) != 0 && owner->isNpc(false)) return false;
    if (gEnemyAiStopped.load(std::memory_order_relaxed) != 0 && owner->isEnemy(false)) return false;
    SceneObject* parent = actor->parent();
    // Only a parent that is itself an actor blocks the owner; any other kind of parent lets the
    // tests go on.
    if (parent && parent->asActor()) return false;
    // -1 means no carrier, which saves the scene lookup.
    if (actor->ridingTarget == -1) return true;
    Scene* scene = Scene::getInstance();
    SceneActor* carrier = scene ? scene->findActor(actor->ridingTarget) : nullptr;
    // A carrier that is gone holds nobody back.
    return !carrier || actorFree(*carrier);
}

// False without a scene, so work gated by this does not run then.
bool hiMoveIsIntervalFrame(const SceneActor& actor, std::uint32_t interval) {
    Scene* scene = Scene::getInstance();
    return scene && scene->isIntervalFrame(actor.serialNumber, static_cast<std::int32_t>(interval));
}

// On failure *out keeps its old value, so test the result first. A null out is allowed and makes
// this a pure existence test.
bool hiMoveFindHandleByName(const FixedName* name, std::int32_t* out) {
    Scene* scene = Scene::getInstance();
    if (!scene || !name || name->isEmpty()) return false;
    SceneObject* object = scene->findObjectByName(*name);
    if (!object) return false;
    if (out) *out = object->handle();
    return true;
}

// True on a hit. Without a data sheet the cast counts as a miss and is logged.
bool hiMoveCastRay(const Varn::Kiva::Engine::Math::Vector& from, const Varn::Kiva::Engine::Math::Vector& to,
                   float radius, HiMoveRayHit* out, std::int32_t flag) {
    HiMoveRayHit hit;
    const SceneDataSheet* sheet = getCurrentDataSheet();
    LayoutRayHit layoutHit;
    const float start[4] = {from.x, from.y, from.z, 1.0f}, second[4] = {to.x, to.y, to.z, 1.0f};
    if (sheet == nullptr) {
        detail::logAbsentOnce("the scene data sheet's layout line cast");
    } else if (sheet->raycastLayout(start, second, radius, &layoutHit, static_cast<std::uint32_t>(flag))) {
        hit.hit = true;
        hit.distance = layoutHit.distance;
        // The position gets w = 1 as a point, the normal w = 0 as a direction, so a matrix
        // translation would move only the first.
        hit.position = Varn::Kiva::Engine::Math::Vector(layoutHit.position[0], layoutHit.position[1], layoutHit.position[2], 1.0f);
        hit.normal = Varn::Kiva::Engine::Math::Vector(layoutHit.normal[0], layoutHit.normal[1], layoutHit.normal[2], 0.0f);
        hit.collisionGroup = layoutHit.collisionGroup;
    }
    // Written on a miss too: the caller's struct is then reset to a default HiMoveRayHit and keeps
    // nothing from an earlier cast.
    if (out) *out = hit;
    return hit.hit;
}

SceneObjectMoveControl* hiMoveMoveControl(SceneObject* owner) {
    return owner ? detail::moveControlOf(*owner) : nullptr;
}

// Moving and turning are stopped separately, so both calls are needed. Does nothing for a null
// owner or one without a move control.
void hiMoveStopOwner(SceneObject* owner) {
    if (SceneObjectMoveControl* move = hiMoveMoveControl(owner)) {
        move->stopMoving();
        move->stopTurning();
    }
}

std::int32_t hiMoveActorMoveType(const SceneActor& actor) {
    return actor.movementMode;
}

void hiMoveSetActorMoveType(SceneActor& actor, std::int32_t type) {
    actor.movementMode = type;
}

// Handle -1 stands for no object and fails without a lookup. Unlike the search by name, out must
// not be null once the object is found; on failure it stays untouched.
bool hiMoveObjectPosition(std::int32_t handle, Varn::Kiva::Engine::Math::Vector* out) {
    Scene* scene = Scene::getInstance();
    SceneObject* object = scene && handle != -1 ? scene->findObject(handle) : nullptr;
    if (!object) return false;
    *out = object->getWorldPosition();
    return true;
}

// w counts as well: a NaN there rejects the vector even when x, y and z are finite.
bool hiMoveIsFinite(const Varn::Kiva::Engine::Math::Vector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// The message names the id before the kind, the reverse of the parameter order: kind 2, id 65
// reads "parameter 65 of kind 2".
void hiMoveReportRefused(const char* control, std::int32_t kind, std::int32_t id, const char* why) {
    reportDebugError(nullptr, kFile, __LINE__, kRoleHiMove, "%s: parameter %d of kind %d refused (%s)", control, id,
                     kind, why);
}

}  // namespace vireo::scene
