/*
 * Turns a start and a goal position into a route of map path nodes.
 * PathSearchStorageManager::buildStep drives the work: a rebuild maps both positions to nodes
 * through the ground mesh, then one poll per call posts a request, waits for it, copies the found
 * chain and, a poll later, reports it ready. The request sits in the current data sheet's list
 * under the owner's name, so the builder has to remove it when it finishes, cancels or is
 * destroyed. The sheet and its path search are fetched anew for each use and may be absent. The
 * finished route is read through a cursor that may run off either end.
 */
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneIndexPathSearch.h>
#include <app/common/scene/datasheet/ScenePathSearch.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsPathSearchStorage.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <cmath>
#include <cstdlib>
#include <new>

namespace vireo::scene {
namespace {

using Varn::Kiva::Engine::Math::Vector;

constexpr const char* kFile = "src/app/common/scene/himove/SceneObjectHiMoveControlPathFindOnGround";
constexpr std::uint32_t kRolePathChain = 13;
constexpr std::uint32_t kRoleDiagnostics = 18;
constexpr std::uint32_t kRoleRecord = 9;
// The probe starts above the point so that ground slightly higher than it is still hit. For a
// point at y = 5 the ray runs from y = 7 down to y = -13.
constexpr float kProbeRaise = 2.0f;
constexpr float kProbeLength = 20.0f;
// The unsigned form of -1: node lookups answer with it, and the signed node ids here use -1 for
// the same case.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// Null when there is no current sheet, so callers test the result before using it.
SceneIndexPathSearch* pathSearch(std::int32_t slot) {
    SceneDataSheet* sheet = getCurrentDataSheet();
    return sheet != nullptr ? sheet->getPathSearch(slot) : nullptr;
}

float horizontalDot(const Vector& a, const Vector& b) { return a.x * b.x + a.z * b.z; }
float distanceSquared(const Vector& a, const Vector& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}
// How well the direction from the owner to p follows the travel direction.
float alignment(const Vector& owner, const Vector& travel, const Vector& p) {
    Vector d(p.x - owner.x, 0.0f, p.z - owner.z, 0.0f);
    const float length = std::sqrt(d.x * d.x + d.z * d.z);
    // A point straight above, below or on the owner has no horizontal direction. It counts as
    // fully aligned, which also avoids the division by zero.
    if (length <= 0.0f) return 1.0f;
    d.x /= length;
    d.z /= length;
    // The direction to p has length 1 here but travel is used as given, so the result is a cosine
    // from -1 to 1 only for a horizontal unit travel vector.
    return horizontalDot(d, travel);
}

// Caller errors the route cannot recover from.
[[noreturn]] void stopRoute(const char* what) {
    // Never returns, so getPoint and copyCurrentPoint need no fallback value after calling it.
    debugPrintf("[PathSearchStorage] %s\n", what);
    std::abort();
}

// Tests a cylinder, not a sphere: the horizontal distance is compared squared and the height
// difference on its own, both limits inclusive.
bool within(const Vector& a, const Vector& b, float horizontal, float vertical) {
    const float x = a.x - b.x, z = a.z - b.z;
    return x * x + z * z <= horizontal * horizontal && std::fabs(a.y - b.y) <= vertical;
}

bool diagnosticsOn() { return (debugOptionWord(kPathDiagnosticsWord) & kPathDiagnosticsSwitch) != 0; }

}  // namespace

// Only start probes read or write groundCache_, so looking up a goal between two start lookups
// does not push out the owner's ground. The outputs are reset first and hit is written only on
// success.
bool PathSearchStorageBuilder::findGround(const Vector& point, bool start, std::int32_t* meshIndex,
                                          std::int32_t* block, PathRayHit* hit) {
    *meshIndex = -1;
    *block = -1;
    // The comparison is with the point of the last real probe, and a reuse does not move that
    // point. Many small steps therefore add up and force a new ray once they pass 0.2.
    if (start && groundCache_.valid && within(point, groundCache_.position, 0.2f, 0.2f)) {
        *meshIndex = groundCache_.meshIndex;
        *block = groundCache_.block;
        *hit = groundCache_.hit;
        return true;
    }
    SceneIndexPathSearch* search = pathSearch(0);
    PathRayHit found;
    const void* shape = nullptr;
    std::int32_t mesh = -1, blk = -1;
    // Without a loaded path search no ray is cast and shape stays null, which is handled like a
    // miss.
    if (search != nullptr && search->loadState() != 0)
        shape = search->castForGroundMesh(Vector(point.x, point.y + kProbeRaise, point.z, 1.0f),
                                          Vector(0.0f, -1.0f, 0.0f, 0.0f), kProbeLength, &mesh, &blk, &found);
    if (!start) {
        if (shape == nullptr) return false;
    } else if (shape == nullptr) {
        // A missed start probe drops the old entry, so returning to the earlier point casts a new
        // ray instead of using the old ground.
        groundCache_.valid = false;
        return false;
    } else {
        groundCache_.valid = true;
        groundCache_.position = point;
        groundCache_.meshIndex = mesh;
        groundCache_.block = blk;
        groundCache_.hit = found;
    }
    *meshIndex = mesh;
    *block = blk;
    *hit = found;
    return true;
}

namespace {
// Squared, to compare without a square root: 4.0 stands for a distance of 2.0, with height
// included.
constexpr float kActorCacheRangeSquared = 4.0f;
bool actorCacheServes(SceneActor* actor, const Vector& point, std::int32_t mesh) {
    if (actor == nullptr) return false;
    const SceneActor::PathNodeCache c = actor->cachedPathNode();
    // The mesh must match as well as the distance, so a node cached on a floor just above or below
    // is not used when that floor is another mesh.
    return c.set && c.node != -1 && c.meshIndex == mesh && distanceSquared(point, c.position) <= kActorCacheRangeSquared;
}
}  // namespace

// Goes from the cheapest answer to the dearest: riding test, ground, actor cache, then the search
// of the map. The ground comes before the actor cache because that cache can only be trusted for a
// known mesh.
std::int32_t PathSearchStorageBuilder::findStartNodeAt(const Vector& point, SceneActor* actor) {
    // A rider moves with its carrier: the ground under it is not its path.
    if (actor != nullptr && actor->ridingTarget != -1) return -1;
    std::int32_t mesh = -1, blk = -1;
    PathRayHit hit;
    if (!findGround(point, true, &mesh, &blk, &hit)) return -1;
    if (actorCacheServes(actor, point, mesh)) return actor->cachedPathNode().node;
    SceneIndexPathSearch* search = pathSearch(0);
    if (search == nullptr) return -1;
    const std::uint32_t node = search->findStartNode(mesh, blk, point, &hit, false, 0, false);
    if (node == kNone) return -1;
    // Stores the point of this lookup with the node, so the actor's later lookups within range on
    // this mesh skip the search. Answers taken from the cache do not refresh it.
    if (actor != nullptr)
        actor->setCachedPathNode(point, std::int32_t(node), mesh, blk, search->queryNodeAttributes(node));
    return std::int32_t(node);
}

// Ground is probed each time, since both caches need the mesh to compare with. The target's own
// cache is asked first, and an answer from it leaves goalCache_ as it was.
std::int32_t PathSearchStorageBuilder::findGoalNodeAt(const Vector& point, SceneActor* target) {
    std::int32_t mesh = -1, blk = -1;
    PathRayHit hit;
    if (!findGround(point, false, &mesh, &blk, &hit)) return -1;
    if (actorCacheServes(target, point, mesh)) return target->cachedPathNode().node;
    // The mesh index is narrowed to 16 bits here just as when it is stored, so both sides compare
    // in the same form. The node test keeps the initial, empty entry from matching.
    if (goalCache_.node != -1 && distanceSquared(point, goalCache_.position) <= 1.0f && goalCache_.block == blk &&
        goalCache_.meshIndex == std::int16_t(mesh))
        return goalCache_.node;
    SceneIndexPathSearch* search = pathSearch(0);
    if (search == nullptr) return -1;
    const std::uint32_t node = search->findNodeFromMesh(mesh, blk, point);
    if (node == kNone) return -1;
    goalCache_.position = point;
    goalCache_.block = blk;
    goalCache_.meshIndex = std::int16_t(mesh);
    goalCache_.node = std::int32_t(node);
    if (target != nullptr)
        target->setCachedPathNode(point, goalCache_.node, mesh, blk, search->queryNodeAttributes(node));
    return goalCache_.node;
}

bool PathSearchStorageBuilder::build(const FixedName& owner, const Vector& start, const Vector& goal,
                                     const FixedName& targetName, SceneActor* ownerActor,
                                     SceneActor* targetActor) {
    // Requests are removed by this key, so the owner's name has to stay the same while one is
    // posted.
    requestKey = owner;
    const std::int32_t from = findStartNodeAt(start, ownerActor);
    // The goal is not looked up once the start has failed. A failure with a valid start node is
    // therefore the goal's, which the message choice below relies on.
    const std::int32_t to = from != -1 ? findGoalNodeAt(goal, targetActor) : -1;
    if (from == -1 || to == -1) {
        if (diagnosticsOn()) {
            const bool atStart = from == -1;
            const Vector& p = atStart ? start : goal;
            // The owner is named for a missing start, and also for a missing goal when no target
            // name is given. In that last case the second format is used, which speaks of the
            // owner's destination instead of a place near the named object.
            const FixedName& who = atStart || targetName.isEmpty() ? owner : targetName;
            const char* format = atStart || !targetName.isEmpty()
                                     ? "<%s>の近くの座標[%.2f,%.2f,%.2f]から径路探索ノードが取れません。"
                                     : "<%s>の移動先座標[%.2f,%.2f,%.2f]から径路探索ノードが取れません。";
            reportDebugError(nullptr, kFile, __LINE__, kRoleDiagnostics, format, who.c_str(), double(p.x),
                             double(p.y), double(p.z));
        }
        // Only a posted request is dropped, since it would go on searching for a goal that no
        // longer has a node. Other search states stay as they are.
        if (searchState == kPosted) cancel();
        return false;
    }
    buildBetween(owner, from, to);
    return true;
}

// Grows linearly with distance and is capped at 30, so far targets are looked up less often: 0
// gives 30, 15 gives 15 / 30 * 270 + 30 = 165, and 30 or more gives 300.
std::uint32_t PathSearchStorageBuilder::recheckInterval(float distance) {
    const float d = distance < 30.0f ? distance : 30.0f;
    return std::uint32_t(d / 30.0f * 270.0f + 30.0f);
}

// Only reports: it starts no search and does not mark the route for rebuilding, so the caller has
// to act on kCheckRebuild, for example through buildStep's rebuildRequest.
std::int32_t PathSearchStorageBuilder::check(const SceneActor* actor, const Vector& ownerPosition,
                                             const Vector& target, bool forceLookUp, bool forceGoal) {
    if (actor == nullptr) return kCheckKeep;
    const float distance = std::sqrt(distanceSquared(ownerPosition, target));
    // The interval test comes before the ray casts and node lookups, so frames between intervals
    // cost little. Either force flag skips it.
    if (!forceLookUp && !forceGoal && !hiMoveIsIntervalFrame(*actor, recheckInterval(distance))) return kCheckKeep;
    // Only whether a start node exists matters here. No actor is passed, so neither its riding
    // state nor its node cache plays a part.
    if (findStartNodeAt(ownerPosition) == -1) return kCheckNoNode;
    const std::int32_t goal = findGoalNodeAt(target);
    if (goal == -1) return kCheckNoNode;
    // goalNode is the goal of the last buildBetween. A target that moves within the same node
    // keeps the route.
    return goal != goalNode || forceGoal ? kCheckRebuild : kCheckKeep;
}

bool PathDataLocalStorageOnlyNodeId::getPosition(Vector* out) const {
    *out = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    SceneDataSheet* sheet = getCurrentDataSheet();
    SceneIndexPathSearch* search = sheet != nullptr ? sheet->getPathSearch(0) : nullptr;
    // A search whose load state is 0 is treated like an absent one, leaving the default position
    // in out.
    if (search == nullptr || search->loadState() == 0) return false;
    Vector p;
    // An unset id of -1 is passed on as 0xFFFFFFFF, and refusing it is left to getNodePosition.
    if (!search->getNodePosition(std::uint32_t(nodeId_), &p)) return false;
    *out = Vector(p.x, p.y, p.z, 1.0f);
    return true;
}

// The position is fetched only to learn whether the node exists. The weight is 1.0 even when the
// answer is false.
bool PathDataLocalStorageOnlyNodeId::getWeight(float* out) const {
    *out = 1.0f;
    Vector unused;
    return getPosition(&unused);
}

PathSearchRequestList* PathSearchStorageBuilder::requests() {
    SceneDataSheet* sheet = getCurrentDataSheet();
    return sheet != nullptr ? sheet->getPathRequests() : nullptr;
}

// Without this a posted request would stay in the scene's list after its builder is gone.
PathSearchStorageBuilder::~PathSearchStorageBuilder() { cancel(); }

// The list is touched only while a request is posted. The state becomes idle in every case, so the
// next poll posts a new search.
void PathSearchStorageBuilder::cancel() {
    if (searchState == kPosted && !requestKey.isEmpty()) {
        if (PathSearchRequestList* list = requests()) list->remove(requestKey);
    }
    searchState = kIdle;
}

void PathSearchStorageBuilder::buildBetween(const FixedName& key, std::int32_t start, std::int32_t goal) {
    requestKey = key;
    startNode = start;
    if (start == goal) {
        goalNode = goal;
        // cancel sets the state to idle, so the finished state has to be set after it.
        cancel();
        searchState = kFinishedDirect;
        return;
    }
    // With an unchanged goal the state is kept: a posted search runs on even if the start node
    // moved, while an idle builder posts from the new start at the next poll.
    if (goal != goalNode) {
        goalNode = goal;
        cancel();
    }
}

std::uint32_t PathSearchStorageBuilder::postedMasks(std::uint32_t allowed, std::uint32_t startAttributes,
                                                    std::uint32_t* forbidden, bool* widened) {
    // Allowed 0x1 and start attributes 0x6 share no bit, so 0x7 is posted. Allowed 0x3 with 0x6
    // shares 0x2 and stays 0x3. A start node without attributes never widens the mask.
    const bool widen = startAttributes != 0 && (allowed & startAttributes) == 0;
    if (widened != nullptr) *widened = widen;
    // An actor standing on a node its mask excludes could never leave it.
    if (widen) allowed |= startAttributes;
    if (forbidden != nullptr) *forbidden &= ~kNeverPostedBits;
    // The bits are removed after the widening, so those that came from the start node are dropped
    // as well.
    return allowed & ~kNeverPostedBits;
}

// Moves the search on by at most one state per call, apart from idle, which falls through to
// posting. kPollReady means the search is over. A failed search answers kPollWaiting with failed
// set and goes back to idle, so polling again posts it again.
std::int32_t PathSearchStorageBuilder::poll(PathSearchStorageManager* route, const Vector& ownerPosition,
                                            const Vector& travel, std::uint32_t required, std::uint32_t forbidden,
                                            bool* failed) {
    if (failed != nullptr) *failed = false;
    PathSearchRequestList* list = requests();
    switch (searchState) {
    case kIdle:
        searchState = kWanted;
        [[fallthrough]];
    case kWanted:
        if (list == nullptr) {
            debugPrintf("[PathSearchStorage] the data sheet's path requests are absent: no search\n");
            if (failed != nullptr) *failed = true;
            // Back to idle, so a later poll tries again once a sheet with a request list is there.
            searchState = kIdle;
            return kPollWaiting;
        }
        {
            // Zero stands for unknown attributes and leaves the mask unwidened. The node is
            // checked and read under one shared lock, so both use the same state of the map data.
            std::uint32_t startAttributes = 0;
            if (SceneIndexPathSearch* search = pathSearch(0); search != nullptr && search->loadState() != 0) {
                search->lockShared();
                if (search->isValidNode(std::uint32_t(startNode)))
                    startAttributes = search->getNodeAttributes(std::uint32_t(startNode));
                search->unlockShared();
            }
            const std::uint32_t allowed = postedMasks(required, startAttributes, &forbidden, &maskWidened);
            list->addBetween(std::uint32_t(startNode), std::uint32_t(goalNode), 0, requestKey, allowed, forbidden, 0);
        }
        searchState = kPosted;
        return kPollWaiting;
    case kPosted: {
        PathSearchItem* item = list != nullptr ? list->findFinished(requestKey) : nullptr;
        if (item == nullptr) {
            // The request is no longer in the list, so nothing will ever finish. Idle makes the
            // next poll post it anew.
            if (list == nullptr || !list->contains(requestKey)) searchState = kIdle;
            return kPollWaiting;
        }
        const std::int32_t code = item->result;
        std::int32_t answer = kPollWaiting;
        // Codes 0 and 1 report a failure, 2 answers ready without touching the route, and 4 copies
        // the path. Any other code only returns to idle, so the next poll searches again.
        if (code == 0 || code == 1) {
            if (failed != nullptr) *failed = true;
        } else if (code == 2) {
            answer = kPollReady;
        } else if (code == 4) {
            copyFoundPath(route, pathSearch(item->slot), item->start, item->goal, ownerPosition, travel);
        }
        // After a copied path the answer is still kPollWaiting; the kFinished state makes the next
        // poll answer ready.
        searchState = code == 4 ? kFinished : kIdle;
        // The item is read in full before its request is removed from the list.
        list->remove(requestKey);
        return answer;
    }
    case kFinishedDirect:
        // The route becomes the goal node alone, without a link. The count test keeps repeated
        // polls from adding it twice, and the capacity test matters because setPoint stops the
        // program outside the array.
        if (route != nullptr && route->getCount() == 0 && route->getCapacity() > 0) route->setPoint(0, goalNode, -1);
        return kPollReady;
    default:
        return kPollReady;
    }
}

void PathSearchStorageBuilder::copyFoundPath(PathSearchStorageManager* route, SceneIndexPathSearch* search,
                                             std::uint32_t start, std::uint32_t goal, const Vector& ownerPosition,
                                             const Vector& travel) {
    if (route == nullptr) return;
    // setPoint raises the count on each call, so the count has to start at 0 for the appends
    // below.
    route->setCount(0);
    route->resetCursor();
    if (start == goal || search == nullptr) return;
    std::uint32_t node = start;
    std::int32_t link = -1;
    // The capacity also ends chains that loop through two or more nodes, which the self-link test
    // below does not catch.
    while (route->getCount() < route->getCapacity()) {
        const IndexPathSearchNodeDynamicInfo* info = search->getDynamicInfo(node);
        // The chain's indices come from the map's path data: one outside its block's table
        // ends the path where it is.
        if (info == nullptr) {
            reportDebugError(nullptr, kFile, __LINE__, kRolePathChain,
                             "経路探索インデックス[%d]がパスデータの外にあるため探索を打ち切ります", std::int32_t(node));
            break;
        }
        // link is the edge that led to this node, so the first point has -1. If node 5 names 8 as
        // parent over edge 2, the route holds (5, -1), then (8, 2).
        route->setPoint(route->getCount(), std::int32_t(node), link);
        if (node == goal || info->parent == kNone) break;
        if (info->parent == node) {
            reportDebugError(nullptr, kFile, __LINE__, kRolePathChain | 0x8000u,
                             "経路探索インデックス[%d]が等しいため探索に失敗", std::int32_t(node));
            break;
        }
        link = std::int32_t(info->parentEdge);
        node = info->parent;
    }
    // Leading nodes behind the owner: farther than the next one or less in line with travel.
    std::int32_t behind = 0;
    // Example: the owner is at x = 0, travel is +x and the nodes lie at x = -1, 2 and 5. The first
    // is nearer than the second but aligned -1 against 1, so it goes. The second is nearer than
    // the third and equally aligned, so the route starts at x = 2. The last point is never
    // dropped.
    for (; behind + 1 < route->getCount(); ++behind) {
        Vector a, b;
        route->getPoint(behind).getPosition(&a);
        route->getPoint(behind + 1).getPosition(&b);
        if (!(distanceSquared(a, ownerPosition) > distanceSquared(b, ownerPosition) ||
              alignment(ownerPosition, travel, a) < alignment(ownerPosition, travel, b)))
            break;
    }
    if (behind == 0) return;
    const std::int32_t kept = route->getCount() - behind;
    // Copying upwards is needed because source and destination overlap: each point is read before
    // it is overwritten. The ids are set directly because setPoint would raise the count.
    for (std::int32_t i = 0; i < kept; ++i) {
        const PathDataLocalStorageOnlyNodeId& from = route->getPoint(i + behind);
        route->getPoint(i).setNodeId(from.getNodeId());
        route->getPoint(i).setLinkId(from.getLinkId());
    }
    route->setCount(kept);
}

// Allocation failure does not throw: a null builder_ makes buildStep answer 0 and checkRoute
// answer kCheckKeep. rebuild_ starts at 1, so the first buildStep builds without being asked.
PathSearchStorageManager::PathSearchStorageManager(std::int32_t capacity)
    : builder_(new (std::nothrow) PathSearchStorageBuilder) {
    allocatePoints(capacity);
}

PathSearchStorageManager::~PathSearchStorageManager() {
    releasePoints();
    // Deleting the builder also withdraws a request that is still posted.
    delete builder_;
}

std::int32_t PathSearchStorageManager::buildStep(const FixedName& owner, const Vector& ownerPosition,
                                                 const Vector* target, bool rebuildRequest, const Vector& travel,
                                                 std::uint32_t required, std::uint32_t forbidden, bool* failed,
                                                 SceneActor* actor, SceneActor* targetActor) {
    if (failed != nullptr) *failed = false;
    bool ok = true;
    if (builder_ == nullptr) return 0;
    if (rebuildRequest || rebuild_ != 0) {
        if (target == nullptr)
            reportDebugError(nullptr, kFile, __LINE__, kRoleRecord, "経路探索用ターゲットポジションの取得に失敗");
        // No target name is passed, so messages about a missing goal node name the owner.
        ok = target != nullptr && builder_->build(owner, ownerPosition, *target, FixedName{}, actor, targetActor);
        // A direct finish needs an empty route, or poll would not write the goal point. In other
        // rebuilds the old points stay until the new path is copied, so the old route can be
        // followed meanwhile.
        if (builder_->searchState == PathSearchStorageBuilder::kFinishedDirect) count_ = 0;
        // A failed build stays pending, and each later step tries again without rebuildRequest.
        // The poll below is skipped for this step.
        rebuild_ = ok ? 0 : 1;
        finished_ = 0;
    }
    std::int32_t result = finished_;
    if (ok && finished_ == 0) {
        const std::int32_t answer = builder_->poll(this, ownerPosition, travel, required, forbidden, failed);
        if (answer == 1) {
            rebuild_ = 1;
        } else if (answer == PathSearchStorageBuilder::kPollReady) {
            finished_ = 1;
            // Idle here lets a later rebuild toward the same goal post a new search, since
            // buildBetween leaves the state alone for an unchanged goal.
            builder_->searchState = PathSearchStorageBuilder::kIdle;
            result = 1;
        }
    }
    return result;
}

std::int32_t PathSearchStorageManager::checkRoute(const SceneActor* actor, const Vector& ownerPosition,
                                                  const Vector& target, bool forceLookUp, bool forceGoal) {
    return builder_ != nullptr ? builder_->check(actor, ownerPosition, target, forceLookUp, forceGoal)
                               : PathSearchStorageBuilder::kCheckKeep;
}

// The finished and rebuild flags keep their values, so a route that was already finished is
// searched again only when buildStep gets rebuildRequest.
void PathSearchStorageManager::cancelBuild() {
    if (builder_ == nullptr) return;
    builder_->cancel();
    count_ = 0;
    resetCursor();
}

// The cursor is not clamped. Stepping back from 0 gives -1 and state 4, and a moveNext then
// returns to 0 with state 1 if the route has points.
bool PathSearchStorageManager::movePrev() {
    --cursor_;
    const bool valid = isCursorValid();
    state = valid ? 2 : 4;
    return valid;
}

// With 3 points, a move from 2 gives cursor 3 and state 3, and each further call moves it on. The
// ids there are not part of the route, so the answer has to be checked before reading.
bool PathSearchStorageManager::moveNext() {
    ++cursor_;
    const bool valid = isCursorValid();
    state = valid ? 1 : 3;
    return valid;
}

void PathSearchStorageManager::moveFirst() {
    state = 5;
    cursor_ = 0;
}

void PathSearchStorageManager::moveLast() {
    state = 6;
    // An empty route gives -1, which isCursorValid rejects and getPoint would stop on.
    cursor_ = count_ - 1;
}

void PathSearchStorageManager::setGoalValue(const Vector& value) {
    goalSet_ = 1;
    goal_ = value;
}

bool PathSearchStorageManager::copyCurrentPoint(HiMoveTargetStorage* out) const {
    if (out == nullptr || out->getKind() != PathDataLocalStorageOnlyNodeId::kKind)
        stopRoute("a route point is copied into a storage of another kind");
    const PathDataLocalStorageOnlyNodeId& point = getPoint(cursor_);
    out->setNodeId(point.getNodeId());
    out->setLinkId(point.getLinkId());
    return true;
}

void PathSearchStorageManager::copyCurrent(Vector* out) const {
    PathDataLocalStorageOnlyNodeId point;
    copyCurrentPoint(&point);
    point.getPosition(out);
}

// Works for offsets of either sign, since only one of the loops runs. Offset 0 does no move and so
// no validity test. out is written only when each step stayed on the route.
bool PathSearchStorageManager::peekAt(std::int32_t offset, Vector* out) {
    const std::int32_t savedState = state;
    const std::int32_t savedCursor = cursor_;
    bool valid = true;
    // The move stands before valid so that it runs even after an earlier step failed. With 3
    // points, cursor 1 and offset 2, the steps reach 2 and 3, so the answer is false and the
    // cursor returns to 1.
    for (std::int32_t i = 0; i < offset; ++i) valid = moveNext() && valid;
    for (std::int32_t i = 0; i > offset; --i) valid = movePrev() && valid;
    if (valid) copyCurrent(out);
    cursor_ = savedCursor;
    state = savedState;
    return valid;
}

// out needs room for the smaller of n and the count. A point whose node is absent is still
// exported and counted, as (0, 0, 0) with weight 1.
std::int32_t PathSearchStorageManager::exportPoints(Vector* out, std::int32_t n, std::int32_t* cursor) const {
    std::int32_t i = 0;
    for (; i < n && i < count_; ++i) {
        const PathDataLocalStorageOnlyNodeId& point = getPoint(i);
        point.getPosition(&out[i]);
        // Has to follow getPosition, which writes the whole vector including w.
        point.getWeight(&out[i].w);
    }
    if (cursor != nullptr) *cursor = cursor_;
    return i;
}

// With 3 points, cursors 0 and 1 give point 1, while 2 and above give point 2. A single point is
// returned for cursor 0. An empty route gives w = 0 and a route point w = 1, which tells the two
// apart.
Vector PathSearchStorageManager::getCurrentPosition() const {
    Vector p(0.0f, 0.0f, 0.0f, 0.0f);
    if (count_ <= 0) return p;
    std::int32_t c = cursor_;
    if (c == 0 && count_ > 1) c = 1;
    else if (c >= count_) c = count_ - 1;
    // A negative cursor is the caller's fault: getPoint stops the program.
    getPoint(c).getPosition(&p);
    return p;
}

Vector PathSearchStorageManager::getLastPosition() const {
    Vector p(0.0f, 0.0f, 0.0f, 0.0f);
    if (count_ <= 0) return p;
    getPoint(count_ - 1).getPosition(&p);
    return p;
}

// Old points are discarded, not carried over, while count and cursor are left alone. If n is not
// positive or the allocation fails, the capacity stays 0 and copyFoundPath adds no points.
void PathSearchStorageManager::allocatePoints(std::int32_t n) {
    releasePoints();
    if (n <= 0) return;
    points_ = new (std::nothrow) PathDataLocalStorageOnlyNodeId[std::size_t(n)];
    capacity_ = points_ != nullptr ? n : 0;
}

void PathSearchStorageManager::releasePoints() {
    capacity_ = 0;
    delete[] points_;
    // Cleared so that a second release, such as the destructor's, deletes null and does nothing.
    points_ = nullptr;
}

PathDataLocalStorageOnlyNodeId& PathSearchStorageManager::getPoint(std::int32_t i) const {
    // The limit is the capacity, not the count: copyFoundPath writes the point just past the
    // count. Readers that need a point of the route have to check the count themselves.
    if (i < 0 || i >= capacity_ || points_ == nullptr) stopRoute("a route point outside the array is asked for");
    return points_[i];
}

void PathSearchStorageManager::setPoint(std::int32_t i, std::int32_t nodeId, std::int32_t linkId) {
    PathDataLocalStorageOnlyNodeId& point = getPoint(i);
    point.setNodeId(nodeId);
    point.setLinkId(linkId);
    // Raised even when an existing point is overwritten, so this is meant for appending at i equal
    // to the count.
    ++count_;
}

}  // namespace vireo::scene
