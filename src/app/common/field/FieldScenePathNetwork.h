// The path-search front end over the scene: the map's path search and its request list, the
// ground under a position from the path search's own cast, and each actor's node cache. A
// mover is a scene object (null: the heroine's).
#pragma once
#include "FieldPathSearch.h"

namespace vireo::field {

class FieldScenePathNetwork final : public PathSearchNetwork {
public:
    bool knowsKey(const FixedName& key) override;
    bool request(const FixedName& key, PathSearchRequestView* out) override;
    void release(const FixedName& key) override;
    std::uint32_t nextOnChain(std::uint32_t node) override;
    bool isValidNode(std::uint32_t node) override;
    void nodePosition(std::uint32_t node, float out[3]) override;
    std::uint32_t nodeFlags(std::uint32_t node) override;
    bool nodeFacing(std::uint32_t node, float out[3]) override;
    std::uint32_t nodeCount() override;
    void moverMatrix(const void* mover, float out[16]) override;
    bool sceneActor(std::int32_t index, float position[3], float* radius) override;
    bool moverHasActor(const void* mover) override;
    void readNodeCache(const void* mover, PathNodeCacheRecord* out) override;
    void writeNodeCache(const void* mover, const PathNodeCacheRecord& cache) override;
    bool standingBody(const void* mover, std::int32_t* block, std::uint32_t* pathFlags) override;
    bool groundBlockUnder(const float position[3], std::int32_t* block) override;
    bool layoutSegment(const float from[3], const float to[3], std::int32_t* block) override;
    std::uint32_t findNearestNode(std::int32_t block, const float position[3], std::uint32_t flags) override;
    std::uint32_t nodeAttributes(std::uint32_t node) override;
    std::uint32_t areaEntryNode(std::uint32_t node) override;
    std::int32_t nodeArea(std::uint32_t node) override;
    bool requestNodePath(std::uint32_t start, std::uint32_t goal, std::int32_t value, const FixedName& key,
                         std::uint32_t mask, std::int32_t valueA, std::int32_t valueB) override;
    bool requestAreaPath(std::uint32_t start, const float target[3], bool snap, float radius,
                         const FixedName& key, std::int32_t valueA, std::int32_t valueB, std::uint32_t flags,
                         std::int32_t one, std::int32_t area) override;
};

// The field's front end over the scene (one for the program).
FieldPathSearch& fieldPathSearch();

// The move controls' path-search entries over the front end and the path-node search,
// installed into the scene.
void installFieldPathEntries();

}  // namespace vireo::field
