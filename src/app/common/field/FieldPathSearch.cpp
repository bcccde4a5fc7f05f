/*
 * Turns movers and positions into nodes on the path network, posts searches under a caller's key,
 * and turns a finished chain of nodes into a waypoint matrix, a length or a list of points. A
 * caller posts a request, then polls queryPathSearch with the same key until it returns true.
 * Start nodes come through a cache kept per mover, which findStartNode and playerNodeAttributes
 * both refresh through lookUpAndCache. The object itself holds only the network reference and the
 * trace ring.
 */
#include "FieldPathSearch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vireo::field {
namespace {

float distance3(const float a[3], const float b[3]) {
    const float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return std::sqrt(x * x + y * y + z * z);
}

float distanceSquared3(const float a[3], const float b[3]) {
    const float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return x * x + y * y + z * z;
}

constexpr std::uint32_t kGroundFlags = 2;
constexpr float kGoalRaise = 2.0f, kGoalDrop = 20.0f;

}  // namespace

// The cache keeps the mover's position at the time of the lookup, not the node's, so the reuse
// range is measured from where the search was made. A failed lookup writes nothing and leaves the
// earlier record in place.
std::uint32_t FieldPathSearch::lookUpAndCache(const void* mover, const float position[3], std::int32_t block,
                                              std::uint32_t flags) {
    const std::uint32_t node = network_.findNearestNode(block, position, flags);
    if (node == PathSearchNetwork::kNoNode) return node;
    PathNodeCacheRecord cache;
    cache.valid = true;
    std::memcpy(cache.position, position, sizeof cache.position);
    cache.node = node;
    cache.block = block;
    cache.attributes = network_.nodeAttributes(node) & 0x7FFFFFFFu;
    network_.writeNodeCache(mover, cache);
    return node;
}

std::uint32_t FieldPathSearch::findStartNode(const void* mover) {
    if (!network_.moverHasActor(mover)) return PathSearchNetwork::kNoNode;
    float m[16];
    network_.moverMatrix(mover, m);
    const float* position = m + 12;
    PathNodeCacheRecord cache;
    network_.readNodeCache(mover, &cache);
    // Reuse does not move the cached position, so small steps add up: a mover 1.5 m from it keeps
    // the node, while at 2.5 m (6.25 against 4.0) a new lookup runs.
    if (cache.valid && distanceSquared3(position, cache.position) <= kCacheRangeSquared) {
        if (network_.isValidNode(cache.node)) return cache.node;
        // The dead node's record is cleared before the new lookup, since that lookup may fail and
        // would otherwise leave it behind.
        network_.writeNodeCache(mover, PathNodeCacheRecord{});
    }
    std::int32_t block = -1;
    std::uint32_t flags = kGroundFlags;
    // Off a body, the ground lookup's flags are the ones the other ground searches use.
    if (!network_.standingBody(mover, &block, &flags)) {
        flags = kGroundFlags;
        if (!network_.groundBlockUnder(position, &block)) return PathSearchNetwork::kNoNode;
    }
    return lookUpAndCache(mover, position, block, flags);
}

// Nothing is posted unless both ends resolve to nodes, unlike the area requests, which are posted
// even without a start.
bool FieldPathSearch::requestPathToPosition(const PathToPositionRequest& request) {
    const std::uint32_t start = findStartNode(request.mover);
    if (start == PathSearchNetwork::kNoNode) return false;
    const float* t = request.target;
    // The probe runs straight down from 2 above the target to 18 below it: for a target height of
    // 10, from 12 to -8. It only picks the map block; the nearest node is then searched from the
    // target itself, not from the point hit.
    const float from[3] = {t[0], t[1] + kGoalRaise, t[2]};
    const float to[3] = {t[0], t[1] + kGoalRaise - kGoalDrop, t[2]};
    std::int32_t block = -1;
    if (!network_.layoutSegment(from, to, &block)) return false;
    const std::uint32_t goal = network_.findNearestNode(block, t, kGroundFlags);
    if (goal == PathSearchNetwork::kNoNode) return false;
    // The request's own value rides in the slot the between search stores and never reads.
    return network_.requestNodePath(start, goal, request.value, request.key,
                                    request.mask != 0 ? request.mask : kDefaultMask, request.valueA,
                                    request.valueB);
}

// Posts even when no start was found, so that the network can end the request at once without a
// path.
bool FieldPathSearch::postAreaPath(const AreaPathRequest& request, std::uint32_t start) {
    const bool found = start != PathSearchNetwork::kNoNode;
    if (found && request.snap) start = network_.areaEntryNode(start);
    std::int32_t area = request.area;
    // Area 0 becomes 100. Another value gives way to the area of the start node, taken after the
    // snap, or to 100 if that node is not valid; it passes through unchanged only when there is no
    // start.
    if (area == 0)
        area = kDefaultArea;
    else if (start != PathSearchNetwork::kNoNode)
        area = network_.isValidNode(start) ? network_.nodeArea(start) : kDefaultArea;
    return network_.requestAreaPath(start, request.target, request.snap, request.radius, request.key, request.valueA,
                                    request.valueB, kAreaFlags, 1, area);
}

bool FieldPathSearch::requestPathFromObject(const AreaPathRequest& request) {
    return postAreaPath(request, findStartNode(request.mover));
}

bool FieldPathSearch::requestPathFromPosition(const AreaPathRequest& request) {
    std::int32_t block = -1;
    std::uint32_t start = PathSearchNetwork::kNoNode;
    if (network_.groundBlockUnder(request.start, &block))
        start = network_.findNearestNode(block, request.start, kGroundFlags);
    return postAreaPath(request, start);
}

// Unlike findStartNode, this refreshes the cache only from a body the player stands on, with no
// ground probe. Out of range and off a body, the last cached attributes are used.
std::uint32_t FieldPathSearch::playerNodeAttributes(bool maskRequest) {
    PathNodeCacheRecord cache;
    network_.readNodeCache(nullptr, &cache);
    if (network_.moverHasActor(nullptr)) {
        float m[16];
        network_.moverMatrix(nullptr, m);
        const float* position = m + 12;
        std::int32_t block = -1;
        std::uint32_t flags = 0;
        if ((!cache.valid || distanceSquared3(position, cache.position) > kCacheRangeSquared) &&
            network_.standingBody(nullptr, &block, &flags)) {
            lookUpAndCache(nullptr, position, block, flags);
            network_.readNodeCache(nullptr, &cache);
        }
    }
    // With no valid record the word starts at 0, so the result is 0 with a mask request and
    // 0x2000000 without one.
    std::uint32_t word = cache.valid ? cache.attributes : 0;
    if (maskRequest)
        word &= ~(7u << 23);
    else
        word |= 1u << 25;
    return word;
}

bool FieldPathSearch::releasePathSearchEntry(const FixedName& key) {
    if (!network_.knowsKey(key)) return false;
    network_.release(key);
    return true;
}

// Samples the chain from its first node and gives the first point far enough from each obstacle,
// or the first node if none qualifies. The chain must hold at least one node, since chain[0] is
// read before the loops.
void FieldPathSearch::avoidingWaypoint(const std::uint32_t* chain, std::int32_t length,
                                       const PathAvoidOptions& options, float out[3]) {
    std::vector<float> obstacles;  // x, y, z, radius
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < options.count && count < PathAvoidOptions::kMaxObstacles; ++i, ++count)
        obstacles.insert(obstacles.end(),
                         {options.positions[i][0], options.positions[i][1], options.positions[i][2], options.radii[i]});
    for (std::int32_t i = 0; options.includeSceneActors && i < kSceneActors && count < PathAvoidOptions::kMaxObstacles;
         ++i) {
        float p[3], r = 0.0f;
        if (!network_.sceneActor(i, p, &r)) continue;
        obstacles.insert(obstacles.end(), {p[0], p[1], p[2], r});
        ++count;
    }
    network_.nodePosition(chain[0], out);
    // A pass over the whole chain that finds nothing is repeated with less clearance: for a radius
    // of 1, points must be over 3, then 1.5, then 0.75 away.
    for (float scale : {1.0f, 0.5f, 0.25f}) {
        for (std::int32_t s = 0; s + 1 < length; ++s) {
            if ((network_.nodeFlags(chain[s]) & PathSearchNetwork::kNoAvoid) != 0) continue;
            float a[3], b[3];
            network_.nodePosition(chain[s], a);
            network_.nodePosition(chain[s + 1], b);
            const float len = distance3(a, b);
            if (!(len > 0.5f)) continue;
            const float step = len / 3.0f;
            // Up to three samples a segment, none in its last 0.5: a length of 6 gives 0, 2 and 4,
            // a length of 1.2 only 0 and 0.4.
            for (float covered = 0.0f; covered < len - 0.5f; covered += step) {
                const float t = covered / len;
                const float p[3] = {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
                bool clear = true;
                for (std::int32_t o = 0; o < count && clear; ++o)
                    clear = distance3(p, &obstacles[4 * o]) > (obstacles[4 * o + 3] + 2.0f) * scale;
                if (!clear) continue;
                std::memcpy(out, p, sizeof p);
                return;
            }
        }
    }
}

// On false the vector may hold part of the chain, so callers must not use it.
bool FieldPathSearch::walkChain(const PathSearchRequestView& request, std::vector<std::uint32_t>* chain) {
    const std::uint32_t first = request.reversed ? request.endNode : request.startNode;
    // The walk is bounded by the network's size: a chain that loops holds no valid path.
    const std::uint32_t bound = network_.nodeCount();
    chain->clear();
    for (std::uint32_t n = first; n != PathSearchNetwork::kNoNode; n = network_.nextOnChain(n)) {
        if (!network_.isValidNode(n) || chain->size() >= bound) return false;
        chain->push_back(n);
    }
    return !chain->empty();
}

std::int32_t FieldPathSearch::pathPoints(const FixedName& key, float (*out)[3], std::int32_t max) {
    PathSearchRequestView request;
    if (!network_.knowsKey(key) || !network_.request(key, &request)) return 0;
    if (request.status != 2 && request.status != 4) return 0;
    std::vector<std::uint32_t> chain;
    if (!walkChain(request, &chain)) return 0;
    // A reversed chain runs from the goal's end back to the mover's.
    if (request.reversed) std::reverse(chain.begin(), chain.end());
    std::int32_t count = 0;
    for (const std::uint32_t n : chain) {
        if (count >= max) break;
        network_.nodePosition(n, out[count++]);
    }
    return count;
}

// On true without a waypoint, outMatrix is the mover's own matrix, so a caller can apply it either
// way. While the search runs, the result is false, outMatrix also holds the mover's matrix and
// remaining is not written. An unknown key leaves remaining alone too.
bool FieldPathSearch::queryPathSearch(const FixedName& key, const void* mover, bool release, float outMatrix[16],
                                      bool* waypointOut, float* remaining, const PathAvoidOptions* options) {
    if (waypointOut != nullptr) *waypointOut = false;
    if (!network_.knowsKey(key)) {
        network_.moverMatrix(mover, outMatrix);
        return true;
    }
    PathSearchRequestView request;
    if (!network_.request(key, &request)) return false;
    float moverM[16];
    network_.moverMatrix(mover, moverM);
    std::memcpy(outMatrix, moverM, sizeof moverM);
    const float* moverPos = moverM + 12;
    auto ended = [&] {
        if (remaining != nullptr) *remaining = 0.0f;
        if (release) network_.release(key);
        return true;
    };
    if (request.status == 0 || request.status == 1) return ended();
    if (request.status != 2 && request.status != 4) return false;

    const std::uint32_t first = request.reversed ? request.endNode : request.startNode;
    const std::uint32_t last = request.reversed ? request.startNode : request.endNode;
    std::vector<std::uint32_t> chain;
    // A broken or looping chain counts as ended without a path, so the caller stops polling.
    if (!walkChain(request, &chain)) return ended();

    if (remaining != nullptr) {
        float sum = 0.0f, a[3], b[3];
        network_.nodePosition(chain.front(), a);
        // The mover's leg joins the front of a forward chain but the back of a reversed one. A leg
        // of 3 to the front node, then 4 and 5 between nodes, gives 12.
        if (!request.reversed) {
            const float d = distance3(moverPos, a);
            if (d > 0.0f) sum += d;
        }
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
            network_.nodePosition(chain[i], a);
            network_.nodePosition(chain[i + 1], b);
            sum += distance3(a, b);
        }
        if (request.reversed) {
            network_.nodePosition(chain.back(), a);
            sum += distance3(a, moverPos);
        }
        *remaining = sum;
    }

    float waypoint[3];
    // Obstacle stepping applies to reversed chains; a forward chain takes its first node whatever
    // the options say.
    if (options != nullptr && request.reversed)
        avoidingWaypoint(chain.data(), std::int32_t(chain.size()), *options, waypoint);
    else
        network_.nodePosition(chain.front(), waypoint);

    PathTraceRecord& r = trace_[traceNext_];
    r.key = key;
    network_.nodePosition(first, r.start);
    network_.nodePosition(last, r.end);
    std::memcpy(r.waypoint, waypoint, sizeof waypoint);
    r.start[3] = r.end[3] = r.waypoint[3] = 1.0f;
    // The slot wraps from 127 to 0 while the count stays at 128. trace(i) indexes slots, not age:
    // after the 129th answer, slot 0 holds the newest.
    traceNext_ = (traceNext_ + 1) % kTraceCapacity;
    if (traceCount_ < kTraceCapacity) ++traceCount_;

    // Points from the waypoint back to the mover, and only x and z shape the yaw: with the mover
    // at z 0 and the waypoint at z 5, the z part is -5, yaw is pi and the matrix's third row is
    // near (0, 0, -1).
    float facing[3] = {moverPos[0] - waypoint[0], moverPos[1] - waypoint[1], moverPos[2] - waypoint[2]};
    float given[3];
    if (options != nullptr && options->useNodeFacing && network_.nodeFacing(chain.front(), given))
        std::memcpy(facing, given, sizeof given);
    const float length = std::sqrt(facing[0] * facing[0] + facing[1] * facing[1] + facing[2] * facing[2]);
    // A mover exactly on the waypoint would divide by 0, so it gets yaw 0.
    const float yaw = length > 0.0f ? std::atan2(facing[0] / length, facing[2] / length) : 0.0f;
    const float c = std::cos(yaw), s = std::sin(yaw);
    const float m[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, waypoint[0], waypoint[1], waypoint[2], 1};
    std::memcpy(outMatrix, m, sizeof m);
    if (waypointOut != nullptr) *waypointOut = true;
    // Released last, after the chain and its positions have been read.
    if (release) network_.release(key);
    return true;
}

}  // namespace vireo::field
