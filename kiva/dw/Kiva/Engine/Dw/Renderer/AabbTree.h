// The box tree of a draw layer: a loose octree over one flat item array sorted by cell key
// and draw order, so the items of a cell lie together. Moving objects set their moved bit and
// the per-frame Update refits boxes, re-files objects and rebuilds drifted nodes locally.
// A query returns the objects whose flags hold the pass mask and whose boxes meet the frustum
// (never-culled objects always). All trees share one pool of 2,000 nodes under one lock; a
// tree itself is used by one thread at a time.
#pragma once
#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Common/Math/Frustum.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Renderer {

class CullingObject;

class AabbTree : public DwRendererMemoryObject {
public:
    static constexpr std::int32_t kCapacity = 2000;
    static constexpr std::int32_t kPoolSize = 2000;
    static constexpr std::uint32_t kNoKey = 0xFFFFFFFFu;
    static constexpr int kMaxDepth = 8;

    // One cache line an item.
    struct Item {
        // The object's world box and centre as of its last move; most objects stand still,
        // so refits, filing and queries read these instead of transforming them again.
        ::Varn::Kiva::Engine::Math::Aabb box{};
        CullingObject* object = reinterpret_cast<CullingObject*>(~std::uintptr_t{0});
        std::uint32_t key = kNoKey;
        std::int32_t order = -1;
        float center[3] = {};
        // The object's culling flags as of the last Update or add, kept with the moved bit
        // the tree clears, so the frame's walks read no object.
        std::uint32_t flags = 0;

        void SetCenter(const ::Varn::Kiva::Engine::Math::Vector& c) {
            center[0] = c.x;
            center[1] = c.y;
            center[2] = c.z;
        }
    };
    struct Node;

    // Takes its root from the pool (made with the first tree); an empty pool stops the program.
    AabbTree();
    // Gives its nodes back; the last tree frees the pool.
    ~AabbTree() override;
    AabbTree(const AabbTree&) = delete;
    AabbTree& operator=(const AabbTree&) = delete;

    // False (the object stays out, with a level-3 report) when all 2,000 items are live.
    bool AddObject(CullingObject* object);
    // False when the tree does not hold it. Unlinks the object from its draw list.
    bool RemoveObject(CullingObject* object);
    // Once per frame before the queries: takes the new boxes of the moved objects, then
    // refits, re-files and rebuilds.
    void Update();
    const std::vector<CullingObject*>& Query(std::uint32_t mask,
                                             const ::Varn::Kiva::Engine::Math::Matrix44& viewProjection);
    // Every live object whose flags hold mask, in item order.
    const std::vector<CullingObject*>& QueryAll(std::uint32_t mask);

    std::int32_t ItemCount() const { return itemCount_; }
    std::int32_t LiveCount() const { return orderCounter_; }
    std::int32_t NodeCount() const { return nodeCount_; }
    // The draw order of a live object, or -1.
    std::int32_t DrawOrderOf(const CullingObject* object) const;
    const Node* Root() const { return root_; }
    // The child of node in octant, or null.
    static const Node* ChildOf(const Node* node, int octant);
    static std::uint32_t CellKeyOf(const Node* node, int octant);

private:
    Node* AllocateNode(Node* parent, std::uint32_t prefix, std::uint8_t depth);
    // The same under the pool lock the caller holds.
    Node* AllocateNodeLocked(Node* parent, std::uint32_t prefix, std::uint8_t depth);
    void ReleaseChildren(Node* node);
    static void ReleaseNode(Node* node);
    // Marks node and the nodes above it for the next Update's walks.
    static void Touch(Node* node);
    std::int32_t FindItem(const CullingObject* object) const;
    // The draw order of a live item's stored order, less the removals not yet applied.
    std::int32_t CurrentOrder(std::int32_t stored) const;
    // Applies the removals to the stored orders.
    void SettleOrders();
    void SortIfDirty();
    void SortAll();
    // Sorts items [first, last) by key and draw order, both unsigned; order, when given, lists
    // the same items in an order close to the sorted one.
    void SortRange(std::int32_t first, std::int32_t last, const std::int32_t* order = nullptr);
    // Moves items [first, last) into the order sortWords_ gives: position first + i takes the
    // item at sortWords_[i].index.
    void PlaceSorted(std::int32_t first, std::int32_t last);
    // The items under node lie together while the array is sorted and re-keying keeps them
    // inside the node's key interval, so sorting that run keeps the whole array sorted.
    void NodeRun(const Node* node, std::int32_t* first, std::int32_t* last) const;
    void SortNodeRun(const Node* node);
    std::uint32_t InsertAt(Node* node, Item& item);
    std::uint32_t FileIn(Node* node, Item& item, bool testFit);
    // Files the items of indices [first, last) below node, whose box is the box they grow, and
    // gives each its key; scratch is as long as indices. Under the pool lock; the built nodes come
    // out with the flags and marks the frame's walk gives. Without kMayHoldNaN no item box has a
    // NaN corner.
    template <bool kMayHoldNaN>
    void BuildNode(Node* node, std::int32_t* first, std::int32_t* last, std::int32_t* scratch,
                   const ::Varn::Kiva::Engine::Math::Aabb& box);
    void Rebuild(Node* node);
    bool Refit(Node* node);
    void Maintain(Node* node);
    void UpdateNode(Node* node);
    // passed: the frustum's plane groups the node's box is known to lie inside (bit 0 the first
    // three planes, bit 1 the other three).
    void QueryNode(const Node* node, std::uint32_t mask, unsigned passed);
    Node* NodeOfKey(std::uint32_t key, int* octant) const;
    // Calls f (item index) for every item of the cell key: a search while the array is sorted,
    // a scan otherwise. wholeSearch is for a run whose keys changed since its last sort: the
    // binary search over the whole array then decides, as it always has, which items it finds.
    template <class F>
    void ForCell(std::uint32_t key, F f, bool wholeSearch = false);
    // The first item whose key is at least key, the array being sorted: a gallop from where the
    // last cell ended, as cells are mostly visited in key order.
    std::int32_t FirstOfKey(std::uint32_t key);

    ::Varn::Kiva::Engine::Math::Frustum frustum_{};
    Node* root_ = nullptr;
    Item* items_ = nullptr;
    std::int32_t capacity_ = kCapacity;
    std::int32_t nodeCount_ = 0;
    std::int32_t itemCount_ = 0;
    std::int32_t sortedCount_ = 0;
    std::int32_t orderCounter_ = 0;
    bool dirty_ = false;
    // Unsorted only by removals since the last sort.
    bool holesOnly_ = false;
    std::int32_t cellHint_ = 0;
    std::vector<CullingObject*> result_;
    // Reused by each frame's re-filing and rebuilds, which never nest.
    std::vector<std::int32_t> cellScratch_;
    std::vector<std::int32_t> rebuildIndices_;
    std::vector<std::int32_t> rebuildScratch_;
    std::vector<std::uint8_t> buildOctants_;
    struct SortWord {
        std::uint64_t word;
        std::int32_t index;
    };
    std::vector<SortWord> sortWords_;
    // Stored orders of the items removed since the orders were last settled, ascending.
    std::vector<std::int32_t> removedOrders_;
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
