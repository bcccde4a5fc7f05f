/*
 * Walks an owner along a stored route. Each verdict call reads the point at the cursor and the one
 * after it, looks up their node attributes, and may move the cursor forward or back. start has to
 * run before a new route is walked, since it rewinds the cursor and drops the sight mode and final
 * approach left by the last one. When no further point can be read, the solver latches an approach
 * point and steers to that; only in this state can it answer that the goal is reached.
 */
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneIndexPathSearch.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsPathSearchSolver.h>
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsPathSearchStorage.h>

#include <cmath>

namespace vireo::scene {
namespace {

using Varn::Kiva::Engine::Math::Vector;

constexpr float kSightRaise = 0.45f;
constexpr float kSightRange = 20.0f;
// An owner farther than kShortcutRange from the previous point gets no shortcut test.
// kShortcutLength is the fixed length of the test ray, not an upper bound.
constexpr float kShortcutRange = 6.0f;
constexpr float kShortcutLength = 5.0f;
constexpr float kFarGoal = 3.0f;
constexpr float kReachHeight = 2.0f;

// Leaves height out, so a slope between owner and waypoint does not delay the waypoint tests; the
// arrival test checks height separately.
float horizontalDistance(const Vector& a, const Vector& b) {
    const float x = a.x - b.x, z = a.z - b.z;
    return std::sqrt(x * x + z * z);
}
float distance(const Vector& a, const Vector& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

// The point at the cursor; false when the cursor is off the route or its node is unknown.
bool pointAt(PathSearchStorageManager* route, std::int32_t i, Vector* out) {
    if (i < 0 || i >= route->getCount()) return false;
    return route->getPoint(i).getPosition(out);
}

constexpr std::uint32_t kDropNode = 0x1;
constexpr std::uint32_t kSpecialNode = 0x4;

// The attribute byte of the route point i's node; 0 when unknown.
std::uint32_t attributesAt(PathSearchStorageManager* route, std::int32_t i) {
    if (i < 0 || i >= route->getCount()) return 0;
    SceneDataSheet* sheet = getCurrentDataSheet();
    SceneIndexPathSearch* search = sheet != nullptr ? sheet->getPathSearch(0) : nullptr;
    if (search == nullptr || search->loadState() == 0) return 0;
    // The validity check and the read share one lock, so the node cannot change between them; a
    // return added in between would leave the lock held.
    search->lockShared();
    const std::uint32_t node = std::uint32_t(route->getPoint(i).getNodeId());
    const std::uint32_t a = search->isValidNode(node) ? search->getNodeAttributes(node) & 0xFF : 0;
    search->unlockShared();
    return a;
}

// Character kinds that take special nodes at once.
bool takesSpecialNodesAtOnce(std::int32_t kind) { return kind >= 0x21 && kind <= 0x24; }
bool urgentAtDrops(std::int32_t kind) { return kind == 4 || kind == 5; }

}  // namespace

// Sight mode 0 differs from the mode 1 that verdict passes, so the first sight test after a start
// is not held back by the frame interval.
std::int32_t HiMovePathSearchTargetStorageSolver::start(PathSearchStorageManager* route) {
    sightMode_ = 0;
    solverFlags_ &= std::uint8_t(~kFinalApproach);
    if (route != nullptr) route->moveFirst();
    return 1;
}

bool HiMovePathSearchTargetStorageSolver::isSightBlocked(const SceneActor* actor, const Vector& from, const Vector& to,
                                                         std::uint8_t mode, bool urgent) {
    if (actor == nullptr) return false;
    std::uint32_t interval = 20;
    if (urgent) interval = 3;
    else if ((actor->stateFlags & (1u << 30)) != 0) interval = 10;
    // A skipped test answers "free", so a blocked view may go unnoticed until the next interval
    // frame.
    if (mode == sightMode_ && !hiMoveIsIntervalFrame(*actor, interval)) return false;
    sightMode_ = mode;
    const float d = distance(from, to);
    if (d > kSightRange) return true;
    if (d < 0.01f) return false;
    const Vector raised(from.x, from.y + kSightRaise, from.z, 1.0f);
    return hiMoveCastRay(raised, to, 0.0f, nullptr, std::int32_t(kSightMask));
}

void HiMovePathSearchTargetStorageSolver::startFinalApproach(const HiMovePathSolverOwner& owner, const Vector& current,
                                                             PathSearchStorageManager* route,
                                                             HiMovePathSolverAnswer* answer) {
    route->clearGoalValue();
    // The point is stored, so a final target that moves later does not shift the approach already
    // under way.
    approachPoint_ = owner.moveStyle == 0 ? owner.target : current;
    solverFlags_ |= kFinalApproach;
    if (distance(owner.position, approachPoint_) > kFarGoal) answer->replan = true;
}

std::int32_t HiMovePathSearchTargetStorageSolver::verdict(const HiMovePathSolverOwner& owner,
                                                          PathSearchStorageManager* route,
                                                          HiMovePathSolverAnswer* answer) {
    *answer = HiMovePathSolverAnswer{};
    if (route == nullptr || !route->isCursorValid() || owner.actor == nullptr) return kVerdictNoPath;
    SceneActor& actor = *owner.actor;
    const std::int32_t kind = actor.getCharaKind();
    Vector current, next;
    if (!pointAt(route, route->getCursor(), &current)) answer->replan = true;
    std::uint32_t currentAttr = attributesAt(route, route->getCursor());
    bool hasNext = pointAt(route, route->getCursor() + 1, &next);
    if (!hasNext) {
        if (!inFinalApproach()) {
            actor.pathNodeAttributes = std::uint16_t(currentAttr << 8);
            const Vector goal = owner.moveStyle == 0 ? owner.target : current;
            // A plain or unknown last node starts the approach at once, a drop needs a free view
            // of the goal, and a special node must first be reached within 0.3.
            const bool start = currentAttr == 0 ||
                               ((currentAttr & kDropNode) != 0 && !isSightBlocked(owner.actor, owner.position, goal, 1, false)) ||
                               ((currentAttr & kSpecialNode) != 0 && horizontalDistance(owner.position, current) <= 0.3f);
            if (start) startFinalApproach(owner, current, route, answer);
        }
        if ((currentAttr & kSpecialNode) != 0) answer->specialNode = true;
    } else {
        // Once the owner is past the current point, head along the segment.
        const float sx = next.x - current.x, sz = next.z - current.z;
        const float ox = current.x - owner.position.x, oz = current.z - owner.position.z;
        // The product is zero or less once the owner has passed the current point: with current at
        // x 0, next at x 4 and the owner at x 1, it is 4 * -1 = -4.
        if (sx * ox + sz * oz <= 0.0f || (ox == 0.0f && oz == 0.0f)) route->setGoalValue(next);
        const std::uint32_t nextAttr = attributesAt(route, route->getCursor() + 1);
        // The current node fills the high byte and the next one the low byte: 0x01 and 0x04 give
        // 0x0104.
        actor.pathNodeAttributes = std::uint16_t(currentAttr << 8 | nextAttr);
        const float near = horizontalDistance(owner.position, current);
        bool advance = false;
        if ((nextAttr & kSpecialNode) != 0) {
            if (takesSpecialNodesAtOnce(kind)) {
                answer->specialNode = true;
                advance = true;
            } else {
                if (near < 1.5f) answer->specialNode = true;
                advance = near < 1.0f;
            }
        } else if ((nextAttr & kDropNode) != 0) {
            if (near < 1.0f) actor.pathNodeAttributes = std::uint16_t(actor.pathNodeAttributes | 0x2);
            if (urgentAtDrops(kind)) isSightBlocked(owner.actor, owner.position, current, 1, true);
        }
        // The local copies move on with the cursor, so the sight and arrival tests below already
        // work on the new point in this same call.
        if (advance) {
            route->moveNext();
            route->clearGoalValue();
            current = next;
            currentAttr = nextAttr;
            hasNext = pointAt(route, route->getCursor() + 1, &next);
        }
    }
    Vector target = inFinalApproach() ? approachPoint_ : current;
    // Only nodes without attributes get this test; drops and special nodes are headed for even
    // when the view is blocked.
    if (currentAttr == 0 && isSightBlocked(owner.actor, owner.position, target, 1, false)) {
        Vector previous;
        if (!pointAt(route, route->getCursor() - 1, &previous)) {
            // The cached start node cannot see the way on: the next search looks it up anew.
            if (owner.actor != nullptr) owner.actor->clearCachedPathNode();
            answer->rebegin = true;
        } else {
            if (distance(owner.position, previous) < kShortcutRange) {
                const float d = distance(previous, target);
                Vector ahead = previous;
                if (d > 0.0f) {
                    // Scales the segment to 5.0 whatever its length: a target 10 away gives k =
                    // 0.5, one 2 away gives 2.5 and a ray that runs past it.
                    const float k = kShortcutLength / d;
                    ahead = Vector(previous.x + (target.x - previous.x) * k, previous.y + (target.y - previous.y) * k,
                                   previous.z + (target.z - previous.z) * k, 1.0f);
                }
                const Vector from(previous.x, previous.y + kSightRaise, previous.z, 1.0f);
                const Vector to(ahead.x, ahead.y + kSightRaise, ahead.z, 1.0f);
                if (!hiMoveCastRay(from, to, 0.0f, nullptr, std::int32_t(kSightMask))) route->setGoalValue(target);
                else route->clearGoalValue();
            } else {
                route->clearGoalValue();
            }
            if (inFinalApproach()) {
                answer->rebegin = true;
                solverFlags_ &= std::uint8_t(~kFinalApproach);
            } else {
                // Only the cursor steps back here; this call still answers with the old target,
                // and the previous point is used from the next call on.
                route->movePrev();
            }
        }
    }
    if ((currentAttr & kSpecialNode) != 0 && urgentAtDrops(kind)) answer->rebegin = true;
    if (route->hasGoalValue()) {
        const Vector goal = route->getGoalValue();
        const float d = distance(owner.position, goal);
        if (d > 0.0f) {
            // Tests just the first 1.0 of the way to the goal value, so a shortcut is dropped when
            // something stands right in front of the owner.
            const Vector step(owner.position.x + (goal.x - owner.position.x) / d,
                              owner.position.y + (goal.y - owner.position.y) / d,
                              owner.position.z + (goal.z - owner.position.z) / d, 1.0f);
            if (isSightBlocked(owner.actor, owner.position, step, 1, false)) route->clearGoalValue();
        }
    }
    answer->movePoint = target;
    // The reach grows with the owner's size: a sizeX of 0.5 gives 1.5 * 0.5 + 0.4 = 1.15.
    const float reach = 1.5f * owner.sizeX + 0.4f;
    if (horizontalDistance(owner.position, target) < reach && std::fabs(owner.position.y - target.y) < kReachHeight) {
        if (inFinalApproach()) {
            answer->reached = true;
            answer->movePoint = owner.target;
        } else if (route->isCursorValid() && pointAt(route, route->getCursor() + 1, &next)) {
            route->moveNext();
        } else if (route->isCursorValid()) {
            // Also taken when the next node exists but has no position. The goal is not reported
            // as reached before the next call, which measures against the approach point.
            startFinalApproach(owner, current, route, answer);
        }
    }
    return kVerdictMove;
}

}  // namespace vireo::scene
