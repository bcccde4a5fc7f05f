// The field's queries of the path network's requests: whether a request under a key has
// ended, and, with a path, the mover's next waypoint and facing (optionally stepping around
// obstacles on the path), the remaining length, and a trace ring of the answers. The network
// is reached through PathSearchNetwork (the scene's path search, or a test's double).
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::field {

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

    std::int32_t traceCount() const { return traceCount_; }
    const PathTraceRecord& trace(std::int32_t i) const { return trace_[i]; }

private:
    void avoidingWaypoint(const std::uint32_t* chain, std::int32_t length, const PathAvoidOptions& options,
                          float out[3]);

    PathSearchNetwork& network_;
    PathTraceRecord trace_[kTraceCapacity] = {};
    std::int32_t traceNext_ = 0, traceCount_ = 0;
};

}  // namespace vireo::field
