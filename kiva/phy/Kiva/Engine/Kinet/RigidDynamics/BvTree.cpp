#include <Kiva/Engine/Kinet/RigidDynamics/BvTree.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/TreeWalk.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

#include <Kiva/Engine/Kinet/Base/Misc/Log.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {
namespace {

constexpr std::size_t kLeafListReserve = 1920;
constexpr std::size_t kCentreReserve = 1536;
constexpr float kWidening = 3.0f;
// Below this depth a range is halved by count: centres spaced like powers of two would
// otherwise part one shape off per level and the recursion could outgrow a thread's stack.
constexpr std::int32_t kSpatialDepth = 256;

// Shared by every tree; builds run one after another on one thread.
Base::Memory::Array<std::int32_t> gLeafList;
Base::Memory::Array<Vector> gCentres;
// The leaves of the build running, in leaf-list order: box, centre and shape, side by side
// so that the splits read and swap them without going through the shape index.
struct LeafEntry {
    Vector min, max, centre;
    std::int32_t shape;
};
Base::Memory::Array<LeafEntry> gEntries;
Base::Memory::Array<const Shape*> gReported;  // per slot: the shape whose bad box was reported
int gUsers = 0;

// Everything a tree's nodes are made of, per leaf in leaf-list order. A build whose leaves
// all match the last build's copies that tree's nodes (the trees of one step often take the
// same shapes, and resting shapes keep their boxes from step to step).
struct LeafInput {
    Vector min, max;
    std::int32_t shape;
    std::uint32_t owner;
    std::uint16_t bodyFlags, shapeFlags, kind;
    std::uint8_t group;
    std::int32_t userValue;
};
Base::Memory::Array<LeafInput> gLastInput;
const BvTree* gLastBuilt = nullptr;  // the tree built from gLastInput, null when none is sound
bool gLastOverflow = false;          // its threading said the stack overflowed

bool SameBits(const Vector& a, const Vector& b) {
#if defined(__SSE2__)
    const __m128i x = _mm_castps_si128(_mm_load_ps(&a.x)), y = _mm_castps_si128(_mm_load_ps(&b.x));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) == 0xFFFF;
#else
    return std::memcmp(&a, &b, sizeof(Vector)) == 0;
#endif
}

// Field by field from the values at hand: a record built on the stack and compared whole
// would be read back wider than it was written.
bool SameInput(const LeafInput& last, const Vector& min, const Vector& max, std::int32_t shape,
               const ShapeData& record, std::uint16_t bodyFlags) {
    return last.shape == shape && last.owner == record.owner && last.bodyFlags == bodyFlags &&
           last.shapeFlags == record.flags && last.kind == record.kind && last.group == record.group &&
           last.userValue == record.userValue && SameBits(last.min, min) && SameBits(last.max, max);
}

constexpr std::uint32_t Groups(std::initializer_list<int> groups) {
    std::uint32_t mask = 0;
    for (int g : groups) mask |= 1u << g;
    return mask;
}

struct TreeSetup {
    std::size_t capacity;
    std::uint32_t include;
};
constexpr TreeSetup kSetups[4] = {
    {2688, Groups({0, 5, 6, 10, 19, 23, 27})},
    {672, ~Groups({3, 5, 9, 13, 20, 27, 28})},
    {168, Groups({0, 1, 13})},
    {42, Groups({0, 28})},
};

// Grows [lo, hi] over [min, max], each lane taken as (v < bound ? v : bound) and the other
// way for the upper bound. Plain comparisons: every box in the tree is finite (checked at Build).
inline void GrowBounds(Vector& lo, Vector& hi, const Vector& min, const Vector& max) {
    lo.x = min.x < lo.x ? min.x : lo.x;
    lo.y = min.y < lo.y ? min.y : lo.y;
    lo.z = min.z < lo.z ? min.z : lo.z;
    hi.x = max.x > hi.x ? max.x : hi.x;
    hi.y = max.y > hi.y ? max.y : hi.y;
    hi.z = max.z > hi.z ? max.z : hi.z;
}

// The bounds of leaf centres, lane by lane as GrowBounds takes them.
class CentreBox {
public:
    void Take(const Vector& c) {
#if defined(__SSE2__)
        const __m128 v = _mm_load_ps(&c.x);
        min_ = _mm_min_ps(v, min_);
        max_ = _mm_max_ps(v, max_);
#else
        GrowBounds(min_, max_, c, c);
#endif
    }
    template <class Entry>
    static CentreBox Of(const Entry* entries, std::int32_t count) {
        CentreBox box;
        for (std::int32_t k = 0; k < count; ++k) box.Take(entries[k].centre);
        return box;
    }
#if defined(__SSE2__)
    Vector Min() const { return Lanes(min_); }
    Vector Max() const { return Lanes(max_); }

private:
    static Vector Lanes(__m128 v) {
        Vector out;
        _mm_store_ps(&out.x, v);
        return out;
    }
    __m128 min_ = _mm_setr_ps(INFINITY, INFINITY, INFINITY, 0.0f);
    __m128 max_ = _mm_setr_ps(-INFINITY, -INFINITY, -INFINITY, 0.0f);
#else
    Vector Min() const { return min_; }
    Vector Max() const { return max_; }

private:
    Vector min_{INFINITY, INFINITY, INFINITY, 0};
    Vector max_{-INFINITY, -INFINITY, -INFINITY, 0};
#endif
};

#if !defined(__SSE2__)
bool Finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The box a tree uses for a shape: the pose's box, 3 units wider in trees 1 to 3 for a
// shape with the wide flag. The pose itself is left as it is.
void LeafBox(std::int32_t tree, const ShapeData& record, const ShapePose& pose, Vector& min, Vector& max) {
    min = pose.boundsMin;
    max = pose.boundsMax;
    if (tree != 0 && (record.flags & kShapeWide)) {
        min.x -= kWidening, min.y -= kWidening, min.z -= kWidening;
        max.x += kWidening, max.y += kWidening, max.z += kWidening;
    }
}
#endif

float Reciprocal(float d) {
    float r = 1.0f / d;
    r = r * (2.0f - d * r);  // one Newton step, as an estimate would get
    return r;
}

bool RayHitsBox(const Ray& ray, const Vector& min, const Vector& max) {
    const Vector& o = ray.origin;
    const Vector& d = ray.direction;
    if (o.x >= min.x && o.x <= max.x && o.y >= min.y && o.y <= max.y && o.z >= min.z && o.z <= max.z) return true;
    float entry = -INFINITY, exit = INFINITY;
    for (int a = 0; a < 3; ++a) {
        const float da = d[a], oa = o[a];
        if (da * da < 1e-5f) {
            if (oa < min[a] || oa > max[a]) return false;
            if (da == 0.0f) continue;  // parallel and inside the slab: no limit on this axis
        }
        const float r = Reciprocal(da);
        float t0 = (min[a] - oa) * r, t1 = (max[a] - oa) * r;
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > entry) entry = t0;
        if (t1 < exit) exit = t1;
    }
    return exit > entry;
}


}  // namespace

BvTree::~BvTree() {
    if (gLastBuilt == this) gLastBuilt = nullptr;
    if (!initialized_) return;
    nodes_.Release();
    if (--gUsers == 0) {
        gLeafList.Release();
        gCentres.Release();
        gEntries.Release();
        gReported.Release();
        gLastInput.Release();
    }
}

bool BvTree::Initialize(std::int32_t number) {
    if (number < 0 || number > 3) return false;
    if (gLastBuilt == this) gLastBuilt = nullptr;
    number_ = number;
    include_ = kSetups[number].include;
    initialCapacity_ = (kSetups[number].capacity + 15) & ~std::size_t(15);
    if (number == 0 && (!gLeafList.Reserve(kLeafListReserve) || !gCentres.Reserve(kCentreReserve))) return false;
    if (!nodes_.Reserve(initialCapacity_)) return false;
    nodes_.Clear();
    root_ = firstLeaf_ = -1;
    previousLeafCount_ = -1;
    if (!initialized_) ++gUsers;
    initialized_ = true;
    return true;
}

bool BvTree::Includes(std::uint8_t group, std::int32_t userValue) const {
    if (group >= 32 || !(include_ & (1u << group))) return false;
    return number_ != 0 || userValue != -1;
}

std::size_t BvTree::LeafListSize() { return gLeafList.Size(); }
std::size_t BvTree::LeafListCapacity() { return gLeafList.Capacity(); }
std::size_t BvTree::CentreSize() { return gCentres.Size(); }
std::size_t BvTree::CentreCapacity() { return gCentres.Capacity(); }

void BvTree::Build(const ShapeData* records, const ShapePose* poses, std::int32_t count) {
    records_ = records;
    poses_ = poses;
    gLeafList.Clear();
    if (count < 0) count = 0;
    gEntries.Clear();
    if (!gCentres.Resize(std::size_t(count)) || !gEntries.Reserve(std::size_t(count)) ||
        !gReported.Resize(std::size_t(count), nullptr)) {
        nodes_.Clear();
        root_ = firstLeaf_ = -1;
        previousLeafCount_ = 0;
        gLastBuilt = nullptr;
        Base::Misc::PrintError("[Kinet] bounding-volume tree %d: no memory for %d shapes", number_, count);
        return;
    }
    bool inputKept = gLastInput.Reserve(std::size_t(count));
    bool same = true;
    for (std::int32_t i = 0; i < count; ++i) {
        const ShapeData& record = records[i];
        if (!Includes(record.group, record.userValue) || !(record.flags & kShapeActive)) continue;
        LeafEntry entry;
        Vector& min = entry.min;
        Vector& max = entry.max;
#if defined(__SSE2__)
        // The pose's box (3 units wider in trees 1 to 3 for a wide shape), checked and summed
        // four lanes at a time: the same sums as lane by lane, w kept as it was (and the
        // centre's w 0).
        const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
        __m128 lo = _mm_load_ps(&poses[i].boundsMin.x), hi = _mm_load_ps(&poses[i].boundsMax.x);
        if (number_ != 0 && (record.flags & kShapeWide)) {
            const __m128 wide = _mm_set1_ps(kWidening);
            lo = _mm_or_ps(_mm_and_ps(xyz, _mm_sub_ps(lo, wide)), _mm_andnot_ps(xyz, lo));
            hi = _mm_or_ps(_mm_and_ps(xyz, _mm_add_ps(hi, wide)), _mm_andnot_ps(xyz, hi));
        }
        _mm_store_ps(&min.x, lo);
        _mm_store_ps(&max.x, hi);
        const __m128 zero = _mm_setzero_ps();
        const bool finite = (_mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(_mm_sub_ps(lo, lo), zero),
                                                        _mm_cmpeq_ps(_mm_sub_ps(hi, hi), zero))) &
                             7) == 7;
#else
        LeafBox(number_, record, poses[i], min, max);
        const bool finite = Finite(min) && Finite(max);
#endif
        if (!finite) {
            // A NaN would leave the split without a side; keep such a shape out of every tree.
            if (gReported[std::size_t(i)] != record.shape) {
                gReported[std::size_t(i)] = record.shape;
                Base::Misc::PrintWarning("[Kinet] shape %d of body %u has a box that is not finite; kept out of the trees",
                                         i, record.owner);
            }
            continue;
        }
        if (!gLeafList.PushBack(i)) break;
#if defined(__SSE2__)
        _mm_store_ps(&entry.centre.x, _mm_and_ps(xyz, _mm_add_ps(lo, hi)));
#else
        entry.centre = Vector(min.x + max.x, min.y + max.y, min.z + max.z, 0.0f);
#endif
        entry.shape = i;
        gCentres[std::size_t(i)] = entry.centre;
        gEntries.PushBack(entry);
        if (inputKept) {
            const std::uint16_t bodyFlags = poses[i].bodyFlags;
            const std::size_t k = gEntries.Size() - 1;
            if (k < gLastInput.Size()) {
                LeafInput& last = gLastInput[k];
                if (!SameInput(last, min, max, i, record, bodyFlags)) {
                    same = false;
                    last = LeafInput{min, max, i, record.owner, bodyFlags, record.flags, record.kind, record.group,
                                     record.userValue};
                }
            } else {
                same = false;
                inputKept = gLastInput.PushBack(
                    LeafInput{min, max, i, record.owner, bodyFlags, record.flags, record.kind, record.group, record.userValue});
            }
        }
    }
    previousLeafCount_ = std::int32_t(gLeafList.Size());
    if (!inputKept || gLastInput.Size() != gEntries.Size()) same = false;
    if (inputKept) gLastInput.Resize(gEntries.Size());
    const BvTree* source = gLastBuilt;
    gLastBuilt = nullptr;
    // Built from these very leaves last time: the nodes stand as they are.
    if (same && source && (source == this || CopyFrom(*source))) {
        if (gLastOverflow) Base::Misc::PrintError("Tree-Stack Overflow!!");
        gLastBuilt = this;
        return;
    }
    nodes_.Clear();
    root_ = firstLeaf_ = -1;
    preorder_ = false;
    // A tree of n leaves has 2n - 1 nodes: all of them zeroed at once, handed out in order
    // (NewNode still grows one at a time if this is refused).
    nextNode_ = 0;
    bool allNodes = true;
    if (previousLeafCount_ > 0 && !nodes_.ResizeZeroed(2 * std::size_t(previousLeafCount_) - 1)) {
        nodes_.Clear();
        allNodes = false;
    }
    if (previousLeafCount_ > 0) {
        const CentreBox all = CentreBox::Of(gEntries.Data(), previousLeafCount_);
        root_ = BuildRange(0, previousLeafCount_, -1, 0, all.Min(), all.Max());
    }
    nodes_.Resize(nextNode_);
    // Handed out in order from one block, the nodes of every subtree follow their root.
    preorder_ = allNodes;
    const bool sound = inputKept && allNodes;
    const bool overflow = Thread();
    // Only a build that had all its memory may stand for the next one.
    if (sound && (previousLeafCount_ == 0 || root_ >= 0)) {
        gLastBuilt = this;
        gLastOverflow = overflow;
    }
}

bool BvTree::CopyFrom(const BvTree& other) {
    nodes_.Clear();
    if (!nodes_.Assign(other.nodes_.Data(), other.nodes_.Size())) return false;
    nextNode_ = other.nextNode_;
    preorder_ = other.preorder_;
    root_ = other.root_;
    firstLeaf_ = other.firstLeaf_;
    return true;
}

std::int32_t BvTree::NewNode() {
    if (nextNode_ < nodes_.Size()) return std::int32_t(nextNode_++);
    if (!nodes_.Grow(nodes_.Size() + 1)) return -1;
    nodes_.Resize(nodes_.Size() + 1);
    nextNode_ = nodes_.Size();
    return std::int32_t(nodes_.Size() - 1);
}

std::int32_t BvTree::BuildRange(std::int32_t first, std::int32_t count, std::int32_t parent, std::int32_t depth,
                               const Vector& cMin, const Vector& cMax) {
    const std::int32_t index = NewNode();
    if (index < 0) return -1;
    LeafEntry* leaves = gEntries.Data();
    {
        BvNode& node = nodes_[std::size_t(index)];  // zeroed by NewNode
        node.parent = parent;
        node.hit = node.miss = node.nextLeaf = -1;
    }
    if (count == 1) {
        const std::int32_t s = leaves[first].shape;
        const ShapeData& record = records_[s];
        const ShapePose& pose = poses_[s];
        BvNode& node = nodes_[std::size_t(index)];
        node.boxMin = leaves[first].min;
        node.boxMax = leaves[first].max;
        node.left = node.right = -1;
        node.shape = s;
        node.body = record.owner;
        node.bodyFlags = pose.bodyFlags;
        node.shapeFlags = record.flags;
        node.kind = record.kind;
        node.group = record.group;
        node.group5Below = record.group == 5 ? 1 : 0;
        node.userValue = record.userValue;
        return index;
    }
    // The node's own box is its children's union, taken once they are built. The centres'
    // bounds of the range come from the caller.
    const float ex = cMax.x - cMin.x, ey = cMax.y - cMin.y, ez = cMax.z - cMin.z;
    const int axis = (ez >= ex && ez >= ey) ? 2 : ex > ey ? 0 : 1;
    const float split = (cMin[axis] + cMax[axis]) * 0.5f;
    // Two cursors from both ends; centres equal to the split value stop both, so equal
    // centres are shared out evenly. Each centre is taken into the bounds of the side it
    // ends on as it is passed, so that the sides need no pass of their own.
    CentreBox lowerSide, upperSide;
    std::int32_t i = first, j = first + count - 1;
    for (;;) {
        while (i <= j && leaves[i].centre[axis] < split) lowerSide.Take(leaves[i++].centre);
        while (i <= j && leaves[j].centre[axis] > split) upperSide.Take(leaves[j--].centre);
        if (i >= j) break;
        std::swap(leaves[i], leaves[j]);
        lowerSide.Take(leaves[i++].centre);
        upperSide.Take(leaves[j--].centre);
    }
    if (i == j) upperSide.Take(leaves[i].centre);  // equal to the split: it starts the upper side
    std::int32_t lower = i - first;
    // Never recurse on an empty side.
    if (lower <= 0 || lower >= count || depth >= kSpatialDepth) {
        lower = count / 2;
        lowerSide = CentreBox::Of(leaves + first, lower);
        upperSide = CentreBox::Of(leaves + first + lower, count - lower);
    }
    const std::int32_t left = BuildRange(first, lower, index, depth + 1, lowerSide.Min(), lowerSide.Max());
    const std::int32_t right =
        BuildRange(first + lower, count - lower, index, depth + 1, upperSide.Min(), upperSide.Max());
    Vector boxMin(INFINITY, INFINITY, INFINITY, 0), boxMax(-INFINITY, -INFINITY, -INFINITY, 0);
    auto take = [&](const Vector& min, const Vector& max) { GrowBounds(boxMin, boxMax, min, max); };
    std::uint8_t group5 = 0;
    if (left >= 0 && right >= 0) {
        take(nodes_[std::size_t(left)].boxMin, nodes_[std::size_t(left)].boxMax);
        take(nodes_[std::size_t(right)].boxMin, nodes_[std::size_t(right)].boxMax);
        group5 = nodes_[std::size_t(left)].group5Below | nodes_[std::size_t(right)].group5Below;
    } else {
        // A child could not be had: the box still covers every leaf of the range.
        for (std::int32_t k = first; k < first + count; ++k) take(leaves[k].min, leaves[k].max);
    }
    BvNode& node = nodes_[std::size_t(index)];
    node.boxMin = boxMin;
    node.boxMax = boxMax;
    node.left = left;
    node.right = right;
    node.shape = -1;
    node.group5Below = group5;
    return index;
}

bool BvTree::Thread() {
    if (root_ < 0) return false;
    // The walk's stack starts at 128 entries; a deeper tree logs once and the stack grows,
    // so every node still gets its links.
    Base::Memory::Array<std::int32_t> stack;
    stack.Reserve(kStackEntries);
    stack.PushBack(-1);
    bool overflowSaid = false;
    std::int32_t previousLeaf = -1;
    firstLeaf_ = -1;
    std::int32_t at = root_;
    while (at != -1) {
        BvNode& node = nodes_[std::size_t(at)];
        if (node.shape >= 0) {
            node.leafMark = 1;
            if (previousLeaf < 0) firstLeaf_ = at;
            else nodes_[std::size_t(previousLeaf)].nextLeaf = at;
            previousLeaf = at;
            const std::int32_t next = stack[stack.Size() - 1];
            stack.PopBack();
            node.hit = node.miss = next;
            at = next;
        } else {
            node.hit = node.left;
            node.miss = stack[stack.Size() - 1];
            if (stack.Size() >= kStackEntries && !overflowSaid) {
                overflowSaid = true;
                Base::Misc::PrintError("Tree-Stack Overflow!!");
            }
            if (!stack.PushBack(node.right)) {
                Base::Misc::PrintError("[Kinet] bounding-volume tree %d: no memory to thread it", number_);
                root_ = -1;
                return overflowSaid;
            }
            at = node.left;
        }
    }
    return overflowSaid;
}

template <class Test>
const BvNode* BvTree::Walk(std::int32_t from, const Test& test) const {
    std::int32_t at = from;
    while (at != -1) {
        const BvNode& node = nodes_[std::size_t(at)];
        if (test(node)) {
            if (node.shape >= 0) return &node;
            at = node.hit;
        } else {
            at = node.miss;
        }
    }
    return nullptr;
}

const BvNode* BvTree::FirstRayHit(const Ray& ray) const {
    return Walk(root_, [&](const BvNode& n) { return RayHitsBox(ray, n.boxMin, n.boxMax); });
}
const BvNode* BvTree::NextRayHit(const BvNode* leaf, const Ray& ray) const {
    return Walk(leaf->hit, [&](const BvNode& n) { return RayHitsBox(ray, n.boxMin, n.boxMax); });
}

const BvNode* BvTree::FirstSweptSphereHit(const Ray& ray, float radius) const {
    return NextSweptSphereHit(nullptr, ray, radius);
}
const BvNode* BvTree::NextSweptSphereHit(const BvNode* leaf, const Ray& ray, float radius) const {
    return Walk(leaf ? leaf->hit : root_, [&](const BvNode& n) {
        const Vector min(n.boxMin.x - radius, n.boxMin.y - radius, n.boxMin.z - radius, 0);
        const Vector max(n.boxMax.x + radius, n.boxMax.y + radius, n.boxMax.z + radius, 0);
        return RayHitsBox(ray, min, max);
    });
}

const BvNode* BvTree::FirstBoxOverlap(const Vector& boxMin, const Vector& boxMax) const {
    return FindFirstOverlap(nodes_.Data(), root_, boxMin, boxMax);
}
const BvNode* BvTree::NextBoxOverlap(const BvNode* leaf, const Vector& boxMin, const Vector& boxMax) const {
    return FindNextOverlap(nodes_.Data(), leaf, boxMin, boxMax);
}

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail
