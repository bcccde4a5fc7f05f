// The field's front end to the path network: the node under a mover (kept in the mover's node
// cache), requests posted under a caller's key, whether a request has ended, and, with a path,
// the mover's next waypoint and facing (optionally stepping around obstacles on the path), the
// remaining length, and a trace ring of the answers. The network is reached through
// PathSearchNetwork (the scene's path search, or a test's double).
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>
#include <vector>

namespace vireo::field {

// The node last found under a mover, kept in its scene object.
struct PathNodeCacheRecord {
    bool valid = false;
    float position[3] = {0.0f, 0.0f, 0.0f};
    std::uint32_t node = 0xFFFFFFFFu;
    std::int32_t block = -1;
    std::uint32_t attributes = 0;  // bit 31 cleared
};

struct PathSearchRequestView {
    std::int32_t status = 3;  // 0, 1 ended without a path; 2, 4 with one; 3 running
    std::uint32_t startNode = 0xFFFFFFFFu, endNode = 0xFFFFFFFFu;
    bool reversed = false;
};

class PathSearchNetwork {
public:
    static constexpr std::uint32_t kNoNode = 0xFFFFFFFFu;
    static constexpr std::uint32_t kNoAvoid = 1u << 24;
    virtual ~PathSearchNetwork() = default;
    virtual bool knowsKey(const FixedName& key) = 0;
    virtual bool request(const FixedName& key, PathSearchRequestView* out) = 0;
    virtual void release(const FixedName& key) = 0;
    // The node after this one on the request's chain; kNoNode at its end.
    virtual std::uint32_t nextOnChain(std::uint32_t node) = 0;
    virtual bool isValidNode(std::uint32_t node) = 0;
    virtual void nodePosition(std::uint32_t node, float out[3]) = 0;
    virtual std::uint32_t nodeFlags(std::uint32_t node) = 0;
    // The network's facing at a node; false when it gives none.
    virtual bool nodeFacing(std::uint32_t node, float out[3]) = 0;
    // How many nodes the network holds: no chain is longer.
    virtual std::uint32_t nodeCount() = 0;
    // The mover's matrix (row-major, translation in the last row); null mover: the player's.
    virtual void moverMatrix(const void* mover, float out[16]) = 0;
    // Scene actor i (0..143): false when there is none.
    virtual bool sceneActor(std::int32_t index, float position[3], float* radius) = 0;

    // ---- Requests ----
    // Whether the mover (null: the heroine) has an actor.
    virtual bool moverHasActor(const void* mover) = 0;
    // The mover's node cache, read and written under its scene object's lock.
    virtual void readNodeCache(const void* mover, PathNodeCacheRecord* out) = 0;
    virtual void writeNodeCache(const void* mover, const PathNodeCacheRecord& cache) = 0;
    // The map block of the rigid body the mover stands on and the mover's path flags; false
    // when it stands on none.
    virtual bool standingBody(const void* mover, std::int32_t* block, std::uint32_t* pathFlags) = 0;
    // The map block of the ground body under a position; false when there is none.
    virtual bool groundBlockUnder(const float position[3], std::int32_t* block) = 0;
    // A segment through the layout collision (kind 2): the map block of the body hit; false
    // on a miss.
    virtual bool layoutSegment(const float from[3], const float to[3], std::int32_t* block) = 0;
    virtual std::uint32_t findNearestNode(std::int32_t block, const float position[3], std::uint32_t flags) = 0;
    virtual std::uint32_t nodeAttributes(std::uint32_t node) = 0;
    virtual std::uint32_t areaEntryNode(std::uint32_t node) = 0;
    virtual std::int32_t nodeArea(std::uint32_t node) = 0;
    // Posts a node-to-node request; false when refused (an all-zero or queued key).
    virtual bool requestNodePath(std::uint32_t start, std::uint32_t goal, std::int32_t value, const FixedName& key,
                                 std::uint32_t mask, std::int32_t valueA, std::int32_t valueB) = 0;
    // Posts a request from a node (kNoNode: it ends at once without a path) toward a position.
    virtual bool requestAreaPath(std::uint32_t start, const float target[3], bool snap, float radius,
                                 const FixedName& key, std::int32_t valueA, std::int32_t valueB, std::uint32_t flags,
                                 std::int32_t one, std::int32_t area) = 0;
};

struct PathToPositionRequest {
    FixedName key{};
    float target[3] = {0.0f, 0.0f, 0.0f};
    std::uint32_t mask = 0;  // 0: every attribute but the riding bits
    std::int32_t valueA = 0, valueB = 0;
    std::int32_t value = 0;
    const void* mover = nullptr;  // null: the heroine
};

struct AreaPathRequest {
    FixedName key{};
    float target[3] = {0.0f, 0.0f, 0.0f};
    bool snap = false;  // start from the start node's area entry node
    std::int32_t area = 0;  // 0: area 100
    float radius = 0.0f;
    std::int32_t valueA = 0, valueB = 0;
    const void* mover = nullptr;  // null: the heroine
    float start[3] = {0.0f, 0.0f, 0.0f};  // the position form's start
};

struct PathAvoidOptions {
    static constexpr std::int32_t kMaxObstacles = 128;
    std::int32_t count = 0;
    const float (*positions)[3] = nullptr;
    const float* radii = nullptr;
    bool includeSceneActors = false;
    bool useNodeFacing = false;
};

struct PathTraceRecord {
    FixedName key;
    float start[4], end[4], waypoint[4];
};
static_assert(sizeof(PathTraceRecord) == 64);

class FieldPathSearch {
public:
    static constexpr std::int32_t kTraceCapacity = 128, kSceneActors = 144;

    explicit FieldPathSearch(PathSearchNetwork& network) : network_(network) {}
    // true when the request under the key has ended (or is unknown); waypoint tells whether
    // the out matrix holds a waypoint and facing.
    bool queryPathSearch(const FixedName& key, const void* mover, bool release, float outMatrix[16], bool* waypoint,
                         float* remaining, const PathAvoidOptions* options);
    bool releasePathSearchEntry(const FixedName& key);
    // The node positions of an ended request's path in walking order, from the mover's end
    // to the goal's, at most max of them; 0 while it runs, without a path, or for a key the
    // path search does not know.
    std::int32_t pathPoints(const FixedName& key, float (*out)[3], std::int32_t max);

    static constexpr std::uint32_t kDefaultMask = 0x7FFFFFFu;
    static constexpr std::uint32_t kAreaFlags = 0x1000000u;
    static constexpr std::int32_t kDefaultArea = 100;
    static constexpr float kCacheRangeSquared = 4.0f;

    // The node under the mover (null: the heroine), from its cache while it stays within 2 m
    // and the node is valid; kNoNode without an actor or a node.
    std::uint32_t findStartNode(const void* mover);
    // Each is true when a request was posted.
    bool requestPathToPosition(const PathToPositionRequest& request);
    bool requestPathFromObject(const AreaPathRequest& request);
    bool requestPathFromPosition(const AreaPathRequest& request);
    // The attribute word of the heroine's node (0 without one): bit 25 set without a mask
    // request, bits 23-25 cleared with one.
    std::uint32_t playerNodeAttributes(bool maskRequest);

    std::int32_t traceCount() const { return traceCount_; }
    const PathTraceRecord& trace(std::int32_t i) const { return trace_[i]; }

private:
    // The request's chain from its first node; false when a node is no longer valid, the
    // chain loops or is empty.
    bool walkChain(const PathSearchRequestView& request, std::vector<std::uint32_t>* chain);
    std::uint32_t lookUpAndCache(const void* mover, const float position[3], std::int32_t block,
                                 std::uint32_t flags);
    bool postAreaPath(const AreaPathRequest& request, std::uint32_t start);
    void avoidingWaypoint(const std::uint32_t* chain, std::int32_t length, const PathAvoidOptions& options,
                          float out[3]);

    PathSearchNetwork& network_;
    PathTraceRecord trace_[kTraceCapacity] = {};
    std::int32_t traceNext_ = 0, traceCount_ = 0;
};

}  // namespace vireo::field
