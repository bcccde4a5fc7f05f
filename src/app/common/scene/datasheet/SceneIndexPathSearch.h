// One of the scene's three path searches (slots 0, 1, 2) over the map's path graph: the block
// registry (slot 0 owns it; slots 1 and 2 borrow it once loaded), the search of
// Gf::IndexPathSearch answered from the path resources, slot ownership for the request list,
// and the node look-up from the ground's collision mesh. Formats: PathDataFormat.txt.
//
// Threads: registration, removal, setEdgeEnabled and release take the registry lock
// exclusively; a slot task holds it shared for the whole of its begin and step (lockShared),
// and the node queries take it shared themselves. The search of one slot runs on one thread
// at a time.
#pragma once
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <vector>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/scene/datasheet/ScenePathBlock.h>
#include <util/lib_gf/IndexPathSearch.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo::scene {

using IndexPathSearchScore = std::int32_t;

// Per node and slot (in memory only).
struct IndexPathSearchNodeDynamicInfo {
    IndexPathSearchScore score;
    std::uint32_t parent;      // node id, -1 none
    std::uint32_t parentEdge;  // edge id, -1 none
    std::uint32_t state;       // 0 unseen, 1 open, 2 closed
};
static_assert(sizeof(IndexPathSearchNodeDynamicInfo) == 16, "the loader sizes the arrays at 16 bytes a node");

// A view of one 32-byte node record of a path resource (little-endian); null bytes: none.
struct AppComPathSearchNode {
    const std::uint8_t* bytes = nullptr;
    explicit operator bool() const { return bytes != nullptr; }
    Varn::Kiva::Engine::Math::Vector position() const;  // w = 1
    std::uint32_t alternateNode() const;
    std::int32_t edgeListOffset() const;
    std::int32_t edgeCount() const;  // signed byte
    std::uint32_t attributes() const;
    std::uint8_t meshRunLength() const { return bytes[28]; }
    std::uint8_t classBits() const { return bytes[31]; }
};

// A view of one 16-byte edge record; the flags are written in place by setEdgeEnabled.
struct AppComPathSearchEdge {
    std::uint8_t* bytes = nullptr;
    explicit operator bool() const { return bytes != nullptr; }
    std::uint32_t flags() const;
    void setFlags(std::uint32_t flags);
    std::uint32_t node0() const;
    std::uint32_t node1() const;
    std::uint8_t directions() const { return bytes[12]; }
};

// What the layout collision ray answers (installed by the data sheet; absent: no hits).
struct PathRayHit {
    Varn::Kiva::Engine::Math::Vector position;
    Varn::Kiva::Engine::Math::Vector normal;
    const void* shape = nullptr;  // the hit shape; null for no hit
    std::int32_t shapeType = 0;   // 8: triangle mesh
    std::int32_t triangle = -1;   // triangle meshes
    std::int32_t pathBlock = -1;  // the path block of the hit's attribute instance, -1 none
    // The triangle's world-space corners (triangle meshes); false when unknown.
    bool hasCorners = false;
    Varn::Kiva::Engine::Math::Vector corners[3];
};
using PathRaycastFn = bool (*)(const Varn::Kiva::Engine::Math::Vector& origin,
                               const Varn::Kiva::Engine::Math::Vector& direction, float length,
                               std::uint32_t mask, PathRayHit* hit);
void setPathRaycast(PathRaycastFn cast);
// Tells the attribute layout instance of a block name its path block index (absent: nothing,
// one log line).
using PathBlockNameFn = void (*)(const FixedName& name, std::int32_t block);
void setPathBlockNameHook(PathBlockNameFn hook);
// Offers the blocks of the path resources already loaded to a search being loaded (the
// package loader's, installed at start-up); answers how many it kept. Absent: none.
using LoadedPathBlocksFn = std::int32_t (*)(IScenePathSearch* search);
void setLoadedPathBlocksOffer(LoadedPathBlocksFn offer);

class SceneIndexPathSearch final
    : public Gf::IndexPathSearch<AppComPathSearchNode, IndexPathSearchNodeDynamicInfo, AppComPathSearchEdge,
                                 IndexPathSearchScore, std::uint32_t>,
      public IScenePathSearch {
public:
    static constexpr std::int32_t kOpenListCapacity = 4096;
    static constexpr std::int32_t kMapBlocks = 1024;
    static constexpr std::int32_t kSwitches = 1024;
    static constexpr std::int32_t kOwnerFree = 4;
    static constexpr std::int32_t kOwnerHeld = 3;

    // Slots 1 and 2 name slot 0, whose registry they borrow once loaded.
    explicit SceneIndexPathSearch(std::int32_t index, SceneIndexPathSearch* slot0 = nullptr);
    ~SceneIndexPathSearch() override;
    std::int32_t index() const { return index_; }
    std::int32_t loadState() const { return loadState_; }

    // The program-wide mesh-map version of the last file read (-1 before any).
    static std::int32_t meshMapVersion();
    static void resetMeshMapVersion();

    // ---- Registry ----
    // Parses the mesh-to-node file of size bytes (convertInPlace for slot 0 only: it rewrites
    // the file's header size, block count and entry points in native order), makes the open
    // list and sets loadState 2. false, with the report, when the file is refused; the data
    // stays borrowed (it must outlive the registry).
    bool loadMeshNodeBinary(std::uint8_t* data, std::uint32_t size, bool convertInPlace);
    // 1 read, 0 refused; nothing is written to data before it is known to fit.
    std::int32_t parseMeshNodeBinary(std::uint8_t* data, std::uint32_t size, bool convertInPlace);
    // Sizes the registry for count blocks and registers the loaded path resources' blocks.
    void loadPathFiles(std::int32_t count);
    // The loader's offer (slot 0; others answer true). false when refused: block deleted.
    bool registerBlock(std::int32_t number, AttributeInfoToNodeId* block);
    void releaseBlocks();
    void unloadPathData();
    // Whether a block's tables (name record and mesh map, nodes, edges, every node's edge
    // list) lie inside its resource of pathSize bytes; registerBlock refuses it otherwise.
    static bool blockFits(const AttributeInfoToNodeId& block);
    // Clears (enabled) or sets the closed bit of an edge; slot 0's data, seen by all slots.
    bool setEdgeEnabled(std::uint32_t edge, bool enabled);

    // IScenePathSearch
    bool checkBlockVersion(std::int32_t number, AttributeInfoToNodeId* info) override {
        return registerBlock(number, info);
    }
    AttributeInfoToNodeId* entryAt(std::int32_t number) override;

    std::int32_t blockCount() const;
    AttributeInfoToNodeId* block(std::int32_t number) const;
    FixedName blockName(std::int32_t number) const;
    std::uint32_t collisionVersion(std::int32_t number) const;
    std::uint16_t mapBlockEntry(std::int32_t mapBlock) const;  // 0xFFFF none
    // Entry point i (0..3) of a block: false past the list's end.
    bool entryPoint(std::int32_t number, std::int32_t i, std::uint32_t* node,
                    Varn::Kiva::Engine::Math::Vector* position) const;

    // ---- Accessors (no lock: callers hold the registry lock or run on the loading thread) ----
    AppComPathSearchNode getNode(std::uint32_t node) override;
    AppComPathSearchEdge getEdgeRecord(std::uint32_t edge);
    bool isValidNode(std::uint32_t node) override;
    IndexPathSearchNodeDynamicInfo* getDynamicInfo(std::uint32_t node) override;
    std::int32_t getEdgeCount(std::uint32_t node) override;
    std::uint32_t getEdge(std::uint32_t node, std::int32_t i) override;
    std::uint32_t getOtherEnd(std::uint32_t edge, std::uint32_t node) override;
    std::uint32_t getNodeAttributes(std::uint32_t node) override;

    // ---- Node queries (take the registry lock shared) ----
    std::uint32_t getAlternateNode(std::uint32_t node);  // -1 for an invalid node
    bool isNodeRestricted(std::uint32_t node);
    bool getNodePosition(std::uint32_t node, Varn::Kiva::Engine::Math::Vector* out);
    // The node's attribute word (0 for an invalid node) and its validity, for callers outside
    // the search.
    std::uint32_t queryNodeAttributes(std::uint32_t node);
    bool queryValidNode(std::uint32_t node);
    // How many nodes the registered blocks hold.
    std::uint32_t totalNodeCount();
    // A way out of the node: a random secondary-network neighbour, else the primary-network
    // fallback; false (out untouched) when neither exists.
    bool pickNodeExitDirection(std::uint32_t node, Varn::Kiva::Engine::Math::Vector* out);

    // ---- Search ----
    bool canTraverse(std::uint32_t edge, std::uint32_t from, std::uint32_t to, std::uint32_t node,
                     std::uint32_t required, std::uint32_t forbidden, std::int32_t allowance) override;
    bool canTraverseLanes(std::uint32_t edge, std::uint32_t from, std::uint32_t to, std::uint32_t node,
                          std::uint32_t required, std::uint32_t forbidden, std::int32_t allowance) override;
    void edgeCost(std::uint32_t edge, IndexPathSearchScore* out) override;
    void directionalCost(std::uint32_t from, std::uint32_t to, std::uint32_t edge, IndexPathSearchScore* out,
                         const float* direction) override;
    float distance(std::uint32_t a, std::uint32_t b) override;
    std::int32_t addToOpen(std::uint32_t node) override;
    std::uint32_t takeFromOpen() override;
    // The base's step over this final class, so its operations are called directly.
    std::int32_t step(std::int32_t budget);
    // The base's expansion of n with n's block, record and dynamic info found once and each
    // edge's records resolved once; the same updates in the same order.
    void expand(std::uint32_t n);
    // Marks the open list's keys for a refresh when an open node's score changes.
    void setScore(std::uint32_t node, IndexPathSearchScore score) override;
    void resetDynamicInfo() override;
    void markTouched(std::uint32_t node) override;
    // Switch k (0..1023) closes the edges naming it while set.
    void setSwitch(std::int32_t k, bool set);
    // A valid edge whose closed bit is clear and whose switch (if any) is not set.
    bool isEdgeOpen(std::uint32_t edge);

    // The registry lock, held shared by the slot tasks around begin and step.
    void lockShared();
    void unlockShared();

    // ---- Slot ownership ----
    bool acquire(const FixedName& key);
    void release(const FixedName& key, bool lockHeld = false);
    bool ownerMatches(const FixedName& key);
    std::int32_t ownerState();
    bool beginBetween(std::uint32_t start, std::uint32_t goal, std::int32_t ignored, const FixedName& key,
                      std::uint32_t required, std::uint32_t forbidden, std::int32_t allowance);
    bool beginAway(std::uint32_t start, const float direction[4], std::int32_t laneFlag, float minDist,
                   const FixedName& key, std::uint32_t required, std::uint32_t forbidden, std::uint32_t exclusion,
                   std::int32_t allowance);
    // 5 when key does not own the slot, else step (budget).
    std::int32_t stepOwned(std::int32_t budget, const FixedName& key);

    // ---- Node look-up from the ground (slot 0's registry) ----
    // The hit shape or null; meshIndex and block -1 first.
    const void* castForGroundMesh(const Varn::Kiva::Engine::Math::Vector& origin,
                                  const Varn::Kiva::Engine::Math::Vector& direction, float length,
                                  std::int32_t* meshIndex, std::int32_t* block, PathRayHit* hit = nullptr);
    std::uint32_t findNodeFromMesh(std::int32_t meshIndex, std::int32_t block,
                                   const Varn::Kiva::Engine::Math::Vector& position);
    std::uint32_t findStartNode(std::int32_t meshIndex, std::int32_t block,
                                const Varn::Kiva::Engine::Math::Vector& position, const PathRayHit* groundHit,
                                bool checkHeights, std::int32_t ignored, bool noProbe);

private:
    struct Registry;
    Registry* reg() const;
    void sizeRegistry(std::int32_t count);  // slot 0 allocates, slots 1 and 2 borrow
    void offerLoadedBlocks();
    AttributeInfoToNodeId* blockOf(std::uint32_t id) const;
    // The node's record and this slot's dynamic info, null for none (the search's hot path).
    const std::uint8_t* nodeRecord(std::uint32_t node) const;
    IndexPathSearchNodeDynamicInfo* dynamicInfoOf(std::uint32_t node) const;
    std::uint8_t* edgeRecord(std::uint32_t edge) const;
    bool traversable(std::uint32_t edge, std::uint32_t from, std::uint32_t node, std::uint32_t required,
                     std::uint32_t forbidden, std::int32_t allowance) const;
    IndexPathSearchScore edgeScore(std::uint32_t edge) const;
    bool visibleFrom(const Varn::Kiva::Engine::Math::Vector& origin, std::uint32_t node, bool checkHeights);
    std::uint32_t findNodeFromMeshUnlocked(std::int32_t meshIndex, std::int32_t block,
                                           const Varn::Kiva::Engine::Math::Vector& position);

    // The open list orders by a key kept beside each entry: the node's score when it was
    // pushed, or kInvalidKey for a node that is not valid (larger than every score, as the
    // base's order ranks it). Scores of open nodes change only through setScore and the
    // resets, and validity only through the registry, so the keys are rebuilt from the
    // nodes whenever either happened since they were taken; comparisons answer as before.
    static constexpr std::int64_t kInvalidKey = std::int64_t(1) << 40;
    std::int64_t openKey(std::uint32_t node);
    void refreshOpenKeys();
    void checkOpenKeys();
    std::int32_t pushKeyed(std::uint32_t node, std::int64_t key);
    std::int32_t pushFresh(std::uint32_t node, std::int64_t key);  // the keys checked already
    std::uint32_t popKeyed();

    std::int32_t index_;
    SceneIndexPathSearch* slot0_;
    std::vector<std::int64_t> openKeys_;
    const void* keysRegistry_ = nullptr;
    std::uint32_t keysGeneration_ = 0;
    bool keysStale_ = true;
    std::unique_ptr<Registry> own_;  // slot 0 only
    bool borrowing_ = false;         // slots 1, 2 after loadPathFiles
    std::int32_t loadState_ = 0;
    FixedName ownerKey_{};
    ThreadUtil::MutexEx ownerLock_{};
    std::int32_t ownerState_ = kOwnerFree;
};

}  // namespace vireo::scene
