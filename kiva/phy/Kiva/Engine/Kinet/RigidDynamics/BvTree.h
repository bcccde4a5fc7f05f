// A bounding-volume tree over the world's shapes, rebuilt from the shape poses every step
// and walked without a stack through hit and miss links. Four trees exist, each taking the
// shapes of its fixed set of collision groups. They share one leaf list and one centre
// array (process-wide, freed with the last tree), so two builds never run at once; queries
// may walk a built tree from several threads. Shapes whose box is not finite stay out.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/Base/Memory/Array.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Raycast.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Records.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {

struct alignas(16) BvNode {
    Vector boxMin, boxMax;
    std::int32_t left, right;  // -1 for a leaf
    std::int32_t shape;        // -1 for an inner node
    std::int32_t parent;       // -1 for the root
    std::int32_t hit;          // next node when the box is hit
    std::int32_t miss;         // next node when it is missed; -1 at the end
    std::int32_t nextLeaf;     // leaf chain in depth-first order
    std::uint32_t body;        // body data index
    std::uint16_t bodyFlags, shapeFlags, kind;
    std::uint8_t leafMark, group;
    std::uint8_t group5Below;  // 1 when a leaf of group 5 is in this node's subtree
    std::int32_t userValue;
};

using Ray = ::Varn::Kiva::Engine::Kinet::RigidDynamics::Ray;

class BvTree {
public:
    static constexpr std::uint32_t kStackEntries = 128;

    BvTree() = default;
    ~BvTree();
    BvTree(const BvTree&) = delete;
    BvTree& operator=(const BvTree&) = delete;

    // Tree number 0 to 3: node capacity and include set. False when storage is refused.
    bool Initialize(std::int32_t number);
    // Rebuilds from the first count slots of the shape records and poses. unchanged says
    // they are the very arrays of the last build of any tree, not written since: then the
    // leaves are only gathered again where this tree takes other shapes or other boxes.
    void Build(const ShapeData* records, const ShapePose* poses, std::int32_t count, bool unchanged = false);

    const BvNode* FirstRayHit(const Ray& ray) const;
    const BvNode* NextRayHit(const BvNode* leaf, const Ray& ray) const;
    const BvNode* FirstSweptSphereHit(const Ray& ray, float radius) const;
    const BvNode* NextSweptSphereHit(const BvNode* leaf, const Ray& ray, float radius) const;
    const BvNode* FirstBoxOverlap(const Vector& boxMin, const Vector& boxMax) const;
    const BvNode* NextBoxOverlap(const BvNode* leaf, const Vector& boxMin, const Vector& boxMax) const;

    std::int32_t GetRoot() const { return root_; }
    std::int32_t GetFirstLeaf() const { return firstLeaf_; }
    std::int32_t GetNumber() const { return number_; }
    std::int32_t GetPreviousLeafCount() const { return previousLeafCount_; }
    // True when every subtree holds the nodes from its own index up to its miss link (the
    // build had all its nodes at once); false otherwise.
    bool IsPreorder() const { return preorder_; }
    const BvNode* Nodes() const { return nodes_.Data(); }
    std::size_t NodeCount() const { return nodes_.Size(); }
    std::size_t NodeCapacity() const { return nodes_.Capacity(); }
    std::size_t InitialNodeCapacity() const { return initialCapacity_; }
    // Whether a shape of this group (and user value) belongs in this tree.
    bool Includes(std::uint8_t group, std::int32_t userValue) const;

    // The shared arrays (sizes and capacities for the memory report).
    static std::size_t LeafListSize();
    static std::size_t LeafListCapacity();
    static std::size_t CentreSize();
    static std::size_t CentreCapacity();

private:
    // cMin and cMax bound the centres of the range's leaves.
    std::int32_t BuildRange(std::int32_t first, std::int32_t count, std::int32_t parent, std::int32_t depth,
                            const Vector& cMin, const Vector& cMax);
    std::int32_t NewNode();
    // True when this tree takes exactly the leaves the last build took, with the same boxes.
    bool TakesTheLastLeaves(const ShapeData* records, const ShapePose* poses, std::int32_t count) const;
    // Sets the hit, miss and leaf links; true when it said the stack overflowed.
    bool Thread();
    // This tree's nodes become a copy of other's; false when storage is refused.
    bool CopyFrom(const BvTree& other);
    template <class Test>
    const BvNode* Walk(std::int32_t from, const Test& test) const;

    Base::Memory::Array<BvNode> nodes_;
    std::size_t nextNode_ = 0;  // the next node a build hands out
    const ShapeData* records_ = nullptr;
    const ShapePose* poses_ = nullptr;
    std::size_t initialCapacity_ = 0;
    std::uint32_t include_ = 0;
    std::int32_t root_ = -1;
    std::int32_t firstLeaf_ = -1;
    std::int32_t previousLeafCount_ = -1;
    std::int32_t number_ = -1;
    bool preorder_ = false;
    bool initialized_ = false;
};

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail
