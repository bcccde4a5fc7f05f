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
// The leaves of the build running, in leaf-list order: box, centre and shape.
struct LeafEntry {
    Vector min, max, centre;
    std::int32_t shape;
};
Base::Memory::Array<LeafEntry> gEntries;
// What the splits read and reorder: a leaf's centre and its entry, a quarter of the entry's
// size. The stops are the split's scratch: the positions that stop each of its two cursors.
struct alignas(16) LeafKey {
    float centre[3];
    std::int32_t entry;
};
Base::Memory::Array<LeafKey> gKeys;
Base::Memory::Array<std::int32_t> gStops;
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
// What that build read, and the number of the tree it built.
const ShapeData* gLastRecords = nullptr;
const ShapePose* gLastPoses = nullptr;
std::int32_t gLastCount = -1;
std::int32_t gLastNumber = -1;
bool gLastWhole = false;  // its gathering met every shape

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
    // The same bounds over keys, two at a time. Only the axis and the split are ever taken
    // from these bounds, and neither depends on the order the centres come in (of two equal
    // values the sign of a zero alone may differ, which no comparison sees).
    static CentreBox OfKeys(const LeafKey* keys, std::int32_t count) {
#if defined(__SSE2__)
        __m128 lo0 = _mm_setr_ps(INFINITY, INFINITY, INFINITY, 0.0f), hi0 = _mm_setr_ps(-INFINITY, -INFINITY, -INFINITY, 0.0f);
        __m128 lo1 = lo0, hi1 = hi0;
        const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
        std::int32_t k = 0;
        for (; k + 1 < count; k += 2) {
            const __m128 a = _mm_and_ps(xyz, _mm_load_ps(keys[k].centre));
            const __m128 b = _mm_and_ps(xyz, _mm_load_ps(keys[k + 1].centre));
            lo0 = _mm_min_ps(a, lo0), hi0 = _mm_max_ps(a, hi0);
            lo1 = _mm_min_ps(b, lo1), hi1 = _mm_max_ps(b, hi1);
        }
        if (k < count) {
            const __m128 a = _mm_and_ps(xyz, _mm_load_ps(keys[k].centre));
            lo0 = _mm_min_ps(a, lo0), hi0 = _mm_max_ps(a, hi0);
        }
        CentreBox box;
        box.min_ = _mm_min_ps(lo1, lo0);
        box.max_ = _mm_max_ps(hi1, hi0);
        return box;
#else
        CentreBox box;
        for (std::int32_t k = 0; k < count; ++k)
            box.Take(Vector(keys[k].centre[0], keys[k].centre[1], keys[k].centre[2], 0.0f));
        return box;
#endif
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
        gKeys.Release();
        gStops.Release();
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

bool BvTree::TakesTheLastLeaves(const ShapeData* records, const ShapePose* poses, std::int32_t count) const {
    if (!gLastBuilt || !gLastWhole || records != gLastRecords || poses != gLastPoses || count != gLastCount ||
        gLastNumber < 0)
        return false;
    if (gLastNumber == number_) return true;
    // A leaf's input is its record and its box; the box differs between two trees only for a
    // wide shape, widened in trees 1 to 3 alone.
    const std::uint32_t mine = include_, theirs = kSetups[gLastNumber].include;
    const bool widensMine = number_ != 0, widensTheirs = gLastNumber != 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const ShapeData& record = records[i];
        if (!(record.flags & kShapeActive)) continue;
        const std::uint32_t bit = record.group < 32 ? 1u << record.group : 0u;
        const bool inMine = (mine & bit) && (number_ != 0 || record.userValue != -1);
        const bool inTheirs = (theirs & bit) && (gLastNumber != 0 || record.userValue != -1);
        if (inMine != inTheirs) return false;
        if (inMine && (record.flags & kShapeWide) && widensMine != widensTheirs) return false;
    }
    return true;
}

void BvTree::Build(const ShapeData* records, const ShapePose* poses, std::int32_t count, bool unchanged) {
    records_ = records;
    poses_ = poses;
    if (count < 0) count = 0;
    // The leaf list, entries and centres the last build left are then this tree's own.
    const bool taken = unchanged && TakesTheLastLeaves(records, poses, count);
    if (!taken) {
        gLeafList.Clear();
        gEntries.Clear();
    }
    gLastWhole = false;
    if (!gCentres.Resize(std::size_t(count)) || !gEntries.Reserve(std::size_t(count)) ||
        !gKeys.Reserve(std::size_t(count)) || !gStops.Reserve(2 * std::size_t(count)) ||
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
    bool whole = true;
    for (std::int32_t i = 0; i < count && !taken; ++i) {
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
        if (!gLeafList.PushBack(i)) {
            whole = false;
            break;
        }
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
    gLastRecords = records;
    gLastPoses = poses;
    gLastCount = count;
    gLastNumber = number_;
    gLastWhole = whole;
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
        gKeys.Resize(std::size_t(previousLeafCount_));
        gStops.Resize(2 * std::size_t(previousLeafCount_));
        const LeafEntry* entries = gEntries.Data();
        LeafKey* keys = gKeys.Data();
        for (std::int32_t k = 0; k < previousLeafCount_; ++k)
            keys[k] = LeafKey{{entries[k].centre.x, entries[k].centre.y, entries[k].centre.z}, k};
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
    const LeafEntry* entries = gEntries.Data();
    LeafKey* keys = gKeys.Data();
    {
        BvNode& node = nodes_[std::size_t(index)];  // zeroed by NewNode
        node.parent = parent;
        node.hit = node.miss = node.nextLeaf = -1;
    }
    if (count == 1) {
        const LeafEntry& leaf = entries[keys[first].entry];
        const std::int32_t s = leaf.shape;
        const ShapeData& record = records_[s];
        const ShapePose& pose = poses_[s];
        BvNode& node = nodes_[std::size_t(index)];
        node.boxMin = leaf.min;
        node.boxMax = leaf.max;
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
    // Two cursors from both ends, swapping what stops them; a centre equal to the split
    // stops both, so equal centres are shared out evenly. The cursor from below stops at
    // each centre not below the split, the one from above at each not above it, and
    // neither ever meets a position the other has swapped before they cross: so the k-th
    // swap exchanges the k-th stop from below with the k-th from above, as long as the
    // first lies before the second. Both lists are gathered in one pass without a branch
    // per centre, then the swaps are made.
    LeafKey* range = keys + first;
    std::int32_t* up = gStops.Data();          // stops from below, rising
    std::int32_t* down = up + count;           // stops from above, rising (read from the end)
    std::int32_t ups = 0, downs = 0;
    for (std::int32_t k = 0; k < count; ++k) {
        const float c = range[k].centre[axis];
        up[ups] = k;
        down[downs] = k;
        ups += !(c < split);
        downs += !(c > split);
    }
    std::int32_t m = 0;
    while (m < ups && m < downs && up[m] < down[downs - 1 - m]) {
        std::swap(range[up[m]], range[down[downs - 1 - m]]);
        ++m;
    }
    // The lower cursor ends on the next stop from below, or just past the last swap from
    // above if that comes first.
    const std::int32_t lastDown = m > 0 ? down[downs - m] : count;
    std::int32_t lower = m < ups && up[m] < lastDown ? up[m] : lastDown;
    // Never recurse on an empty side.
    if (lower <= 0 || lower >= count || depth >= kSpatialDepth) lower = count / 2;
    const CentreBox lowerSide = CentreBox::OfKeys(range, lower);
    const CentreBox upperSide = CentreBox::OfKeys(range + lower, count - lower);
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
        for (std::int32_t k = first; k < first + count; ++k) {
            const LeafEntry& leaf = entries[keys[k].entry];
            take(leaf.min, leaf.max);
        }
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
