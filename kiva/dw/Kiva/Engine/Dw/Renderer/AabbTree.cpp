#include <Kiva/Engine/Dw/Renderer/AabbTree.h>
#include <Kiva/Engine/Dw/Renderer/CullingObject.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/os/Process.h>
#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <new>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace Math = ::Varn::Kiva::Engine::Math;
namespace Mem = ::Varn::Kiva::Engine::Memory;

static_assert(sizeof(AabbTree::Item) == 64, "an item fills one cache line");

struct AabbTree::Node {
    Math::Aabb box;
    AabbTree* owner;
    Node* parent;
    Node* children[8];
    std::uint32_t cellKeys[8];
    std::uint32_t prefix;
    std::uint32_t state;  // bit 0 re-key moved items, bit 1 rebuild
    std::uint32_t subtreeFlags;
    std::uint8_t depth;
    // Something below may have changed since the last Update (an item's flags or box, a filing,
    // a mark, a new node), or a leaf cell holds an item still marked moved or is big enough for
    // the maintenance to split: the frame's walks enter only such nodes, as the others would
    // come out of them unchanged.
    bool touched;
};

namespace {

constexpr std::uint32_t kReKey = 1, kRebuild = 2;
constexpr float kTolerance = 0.1f;
constexpr Mem::AllocTag kTag = Mem::MakeTag("Kiva.Dw.Renderer.AabbTree");

std::mutex gPoolLock;
AabbTree::Node* gPool = nullptr;
int gTreeCount = 0;
// No pool node below this index is free, and this many are: allocation takes the first free
// node as a scan from the start would, without the scan (or at once none when all are taken).
int gFirstFree = 0;
int gFreeCount = 0;
::Varn::Kiva::Engine::SaidOnce gPoolFull;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Every lane equals itself unless one is NaN (x, y and z of both corners).
inline bool HasNaN(const Math::Aabb& b) {
    const __m128 lo = _mm_load_ps(&b.min.x), hi = _mm_load_ps(&b.max.x);
    return (_mm_movemask_ps(_mm_and_ps(_mm_cmpord_ps(lo, lo), _mm_cmpord_ps(hi, hi))) & 7) != 7;
}

void ClearBox(Math::Aabb& b) {
    b.set(Math::Vector(kNaN, kNaN, kNaN, kNaN), Math::Vector(kNaN, kNaN, kNaN, kNaN));
}

bool IsEmpty(const Math::Aabb& b) {
    return std::isnan(b.min.x);
}

// Aabb::merge, lane by lane, where the tree's walks can inline it: minps and maxps keep the
// first operand only where it compares below (above), as the scalar choice did.
[[gnu::always_inline]] inline void Merge(Math::Aabb& node, const Math::Aabb& box) {
    _mm_store_ps(&node.min.x, _mm_min_ps(_mm_load_ps(&node.min.x), _mm_load_ps(&box.min.x)));
    _mm_store_ps(&node.max.x, _mm_max_ps(_mm_load_ps(&node.max.x), _mm_load_ps(&box.max.x)));
}

// Grows the node box by box; an empty node takes it, a NaN box changes nothing.
[[gnu::always_inline]] inline void Grow(Math::Aabb& node, const Math::Aabb& box) {
    if (HasNaN(box)) return;
    if (IsEmpty(node)) {
        node = box;
        return;
    }
    Merge(node, box);
}

// Grow over many boxes with the growing box kept in registers; empty while no box was taken
// (a taken box has no NaN in x, so it never turns empty again).
struct BoxAccumulator {
    __m128 lo, hi;
    bool empty = true;
    explicit BoxAccumulator(const Math::Aabb& start) {
        lo = _mm_load_ps(&start.min.x);
        hi = _mm_load_ps(&start.max.x);
        empty = IsEmpty(start);
    }
    [[gnu::always_inline]] void Add(const Math::Aabb& box) {
        const __m128 bl = _mm_load_ps(&box.min.x), bh = _mm_load_ps(&box.max.x);
        if ((_mm_movemask_ps(_mm_and_ps(_mm_cmpord_ps(bl, bl), _mm_cmpord_ps(bh, bh))) & 7) != 7) return;
        if (empty) {
            lo = bl;
            hi = bh;
            empty = false;
            return;
        }
        lo = _mm_min_ps(lo, bl);
        hi = _mm_max_ps(hi, bh);
    }
    void Store(Math::Aabb& out) const {
        _mm_store_ps(&out.min.x, lo);
        _mm_store_ps(&out.max.x, hi);
    }
};

// Whether box fits the node box enlarged by the tolerance about its centre; a fitting box
// grows the node box.
bool Fits(Math::Aabb& node, const Math::Aabb& box) {
    if (HasNaN(box)) return true;
    if (IsEmpty(node)) return false;
    for (int a = 0; a < 3; ++a) {
        const float c = (node.min[a] + node.max[a]) * 0.5f,
                    h = (node.max[a] - node.min[a]) * 0.5f * (1.0f + kTolerance);
        if (box.min[a] < c - h || box.max[a] > c + h) return false;
    }
    Merge(node, box);
    return true;
}

// The octant of a point about a node box's centre, the centre taken once per node.
struct OctantSplit {
    __m128 center;
    explicit OctantSplit(const Math::Aabb& node)
        : center(_mm_mul_ps(_mm_add_ps(_mm_load_ps(&node.min.x), _mm_load_ps(&node.max.x)),
                            _mm_set1_ps(0.5f))) {}
    // The centre's three floats and the flags word after them load as one; the fourth lane
    // is not read.
    [[gnu::always_inline]] int Of(const AabbTree::Item& item) const {
        return _mm_movemask_ps(_mm_cmpgt_ps(_mm_loadu_ps(item.center), center)) & 7;
    }
};

int OctantOf(const Math::Aabb& node, const AabbTree::Item& item) {
    return OctantSplit(node).Of(item);
}

// One in the 16-bit lane of each octant.
alignas(16) const __m128i kOctantOne[8] = {
    _mm_set_epi16(0, 0, 0, 0, 0, 0, 0, 1), _mm_set_epi16(0, 0, 0, 0, 0, 0, 1, 0),
    _mm_set_epi16(0, 0, 0, 0, 0, 1, 0, 0), _mm_set_epi16(0, 0, 0, 0, 1, 0, 0, 0),
    _mm_set_epi16(0, 0, 0, 1, 0, 0, 0, 0), _mm_set_epi16(0, 0, 1, 0, 0, 0, 0, 0),
    _mm_set_epi16(0, 1, 0, 0, 0, 0, 0, 0), _mm_set_epi16(1, 0, 0, 0, 0, 0, 0, 0)};

int Shift(int depth) {
    return 24 - 3 * depth;
}
std::uint32_t RangeMask(int depth) {
    return depth == 0 ? 0xF8000000u : ~0u << (27 - 3 * depth);
}

// FrustumIntersectsBox of the box's centre and half-size answering 0, inline and three planes
// a lane: each lane sums its plane's terms in the function's order, so the same boxes are out.
// passed: bit g set when the three planes of lane group g are known to pass the box (see
// InsidePlanes); those are not tested again.
[[gnu::always_inline]] inline bool OutsideFrustum(const Math::Frustum& f, const Math::Aabb& b, unsigned passed = 0) {
    const __m128 lo = _mm_load_ps(&b.min.x), hi = _mm_load_ps(&b.max.x), half = _mm_set1_ps(0.5f);
    const __m128 c = _mm_mul_ps(_mm_add_ps(lo, hi), half), e = _mm_mul_ps(_mm_sub_ps(hi, lo), half);
    const __m128 cx = _mm_shuffle_ps(c, c, 0x00), cy = _mm_shuffle_ps(c, c, 0x55), cz = _mm_shuffle_ps(c, c, 0xAA);
    const __m128 ex = _mm_shuffle_ps(e, e, 0x00), ey = _mm_shuffle_ps(e, e, 0x55), ez = _mm_shuffle_ps(e, e, 0xAA);
    for (int g = 0; g < 2; ++g) {
        if (passed & (1u << g)) continue;
        const Math::Matrix44& p = f.planes[g];
        const Math::Matrix44& a = f.absPlanes[g];
        __m128 d = _mm_add_ps(_mm_mul_ps(cx, _mm_load_ps(&p[0].x)), _mm_mul_ps(cy, _mm_load_ps(&p[1].x)));
        d = _mm_add_ps(d, _mm_mul_ps(cz, _mm_load_ps(&p[2].x)));
        d = _mm_add_ps(d, _mm_load_ps(&p[3].x));
        d = _mm_add_ps(d, _mm_mul_ps(ex, _mm_load_ps(&a[0].x)));
        d = _mm_add_ps(d, _mm_mul_ps(ey, _mm_load_ps(&a[1].x)));
        d = _mm_add_ps(d, _mm_mul_ps(ez, _mm_load_ps(&a[2].x)));
        if (_mm_movemask_ps(_mm_cmplt_ps(d, _mm_setzero_ps())) & 7) return true;
    }
    return false;
}

constexpr unsigned kAllGroups = 3;

// The lane groups (bit g: the three planes of group g) whose planes all hold the box inside
// with a margin far above the rounding of the box test, so that the test passes every box
// inside this one on those planes. Groups in known are taken as passed; NaN and infinite
// boxes pass no group.
unsigned InsidePlanes(const Math::Frustum& f, const Math::Aabb& b, unsigned known) {
    const __m128 lo = _mm_load_ps(&b.min.x), hi = _mm_load_ps(&b.max.x), half = _mm_set1_ps(0.5f);
    const __m128 c = _mm_mul_ps(_mm_add_ps(lo, hi), half), e = _mm_mul_ps(_mm_sub_ps(hi, lo), half);
    const __m128 cx = _mm_shuffle_ps(c, c, 0x00), cy = _mm_shuffle_ps(c, c, 0x55), cz = _mm_shuffle_ps(c, c, 0xAA);
    const __m128 ex = _mm_shuffle_ps(e, e, 0x00), ey = _mm_shuffle_ps(e, e, 0x55), ez = _mm_shuffle_ps(e, e, 0xAA);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    unsigned passed = known;
    for (int g = 0; g < 2; ++g) {
        if (known & (1u << g)) continue;
        // Three planes a lane, each summing its terms in the scalar order.
        const Math::Matrix44& p = f.planes[g];
        const Math::Matrix44& a = f.absPlanes[g];
        const __m128 tx = _mm_mul_ps(cx, _mm_load_ps(&p[0].x)), ty = _mm_mul_ps(cy, _mm_load_ps(&p[1].x)),
                     tz = _mm_mul_ps(cz, _mm_load_ps(&p[2].x)), w = _mm_load_ps(&p[3].x);
        const __m128 d = _mm_add_ps(_mm_add_ps(_mm_add_ps(w, tx), ty), tz);
        const __m128 r = _mm_add_ps(_mm_add_ps(_mm_mul_ps(ex, _mm_load_ps(&a[0].x)), _mm_mul_ps(ey, _mm_load_ps(&a[1].x))),
                                    _mm_mul_ps(ez, _mm_load_ps(&a[2].x)));
        const __m128 scale = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_and_ps(w, absMask), _mm_and_ps(tx, absMask)),
                                                   _mm_and_ps(ty, absMask)),
                                        _mm_and_ps(tz, absMask));
        const __m128 inside = _mm_cmpgt_ps(_mm_sub_ps(d, r), _mm_mul_ps(_mm_set1_ps(1e-4f), _mm_add_ps(scale, r)));
        if ((_mm_movemask_ps(inside) & 7) == 7) passed |= 1u << g;
    }
    return passed;
}

bool Contains(const Math::Aabb& outer, const Math::Aabb& b) {
    return b.min.x >= outer.min.x && b.min.y >= outer.min.y && b.min.z >= outer.min.z &&
           b.max.x <= outer.max.x && b.max.y <= outer.max.y && b.max.z <= outer.max.z;
}

// The tree's copy of the flags follows the object's; an item without the bit leaves the
// object untouched (rebuilds file an item at each level).
void ClearMoved(AabbTree::Item& item) {
    if (!(item.flags & CullingObject::kMoved)) return;
    item.object->flags &= ~CullingObject::kMoved;
    item.flags &= ~CullingObject::kMoved;
}

AabbTree::Item KeyProbe(std::uint32_t key) {
    AabbTree::Item probe;
    probe.object = nullptr;
    probe.key = key;
    probe.order = 0;
    return probe;
}

bool ItemLess(const AabbTree::Item& a, const AabbTree::Item& b) {
    if (a.key != b.key) return a.key < b.key;
    return static_cast<std::uint32_t>(a.order) < static_cast<std::uint32_t>(b.order);
}

}  // namespace

AabbTree::AabbTree() {
    result_.reserve(kCapacity);
    {
        std::lock_guard<std::mutex> lock(gPoolLock);
        if (!gPool) {
            gPool = static_cast<Node*>(MemorySpace()->Allocate(sizeof(Node) * kPoolSize, kTag));
            if (!gPool) plat::os::fatal("[AabbTree] no memory for the node pool");
            for (int i = 0; i < kPoolSize; ++i) gPool[i].owner = nullptr;
            gFirstFree = 0;
            gFreeCount = kPoolSize;
        }
        ++gTreeCount;
    }
    root_ = AllocateNode(nullptr, 0, 0);
    if (!root_) plat::os::fatal("[AabbTree] the node pool has no node for a root");
    items_ = static_cast<Item*>(MemorySpace()->Allocate(sizeof(Item) * kCapacity, kTag));
    if (!items_) plat::os::fatal("[AabbTree] no memory for the item array");
    for (int i = 0; i < kCapacity; ++i) new (&items_[i]) Item();
}

AabbTree::~AabbTree() {
    std::lock_guard<std::mutex> lock(gPoolLock);
    ReleaseChildren(root_);
    ReleaseNode(root_);
    Mem::FreeBlock(items_);
    if (--gTreeCount == 0) {
        Mem::FreeBlock(gPool);
        gPool = nullptr;
    }
}

AabbTree::Node* AabbTree::AllocateNode(Node* parent, std::uint32_t prefix, std::uint8_t depth) {
    std::lock_guard<std::mutex> lock(gPoolLock);
    return AllocateNodeLocked(parent, prefix, depth);
}

AabbTree::Node* AabbTree::AllocateNodeLocked(Node* parent, std::uint32_t prefix, std::uint8_t depth) {
    for (int i = gFreeCount > 0 ? gFirstFree : kPoolSize; i < kPoolSize; ++i) {
        Node& n = gPool[i];
        if (n.owner) continue;
        gFirstFree = i + 1;
        --gFreeCount;
        ClearBox(n.box);
        n.owner = this;
        n.parent = parent;
        for (int o = 0; o < 8; ++o) {
            n.children[o] = nullptr;
            n.cellKeys[o] = kNoKey;
        }
        n.prefix = prefix;
        n.state = 0;
        n.subtreeFlags = 0;
        n.depth = depth;
        n.touched = true;
        ++nodeCount_;
        return &n;
    }
    gPoolFull.Log("[AabbTree] all 2000 nodes are in use: cells stay leaves\n", 3);
    return nullptr;
}

// Under the pool lock.
void AabbTree::ReleaseNode(Node* node) {
    node->owner = nullptr;
    gFirstFree = std::min(gFirstFree, int(node - gPool));
    ++gFreeCount;
}

// Under the pool lock.
void AabbTree::ReleaseChildren(Node* node) {
    for (Node*& child : node->children) {
        if (!child) continue;
        ReleaseChildren(child);
        ReleaseNode(child);
        --nodeCount_;
        child = nullptr;
    }
}

const AabbTree::Node* AabbTree::ChildOf(const Node* node, int octant) {
    return node->children[octant];
}
std::uint32_t AabbTree::CellKeyOf(const Node* node, int octant) {
    return node->cellKeys[octant];
}

std::int32_t AabbTree::FindItem(const CullingObject* object) const {
    for (std::int32_t i = 0; i < itemCount_; ++i)
        if (items_[i].object == object && items_[i].order >= 0) return i;
    return -1;
}

std::int32_t AabbTree::CurrentOrder(std::int32_t stored) const {
    return stored - std::int32_t(std::lower_bound(removedOrders_.begin(), removedOrders_.end(), stored) -
                                 removedOrders_.begin());
}

void AabbTree::SettleOrders() {
    if (removedOrders_.empty()) return;
    for (std::int32_t i = 0; i < itemCount_; ++i)
        if (items_[i].order >= 0) items_[i].order = CurrentOrder(items_[i].order);
    removedOrders_.clear();
}

std::int32_t AabbTree::DrawOrderOf(const CullingObject* object) const {
    const std::int32_t i = FindItem(object);
    return i < 0 ? -1 : CurrentOrder(items_[i].order);
}

void AabbTree::SortRange(std::int32_t first, std::int32_t last, const std::int32_t* order) {
    const std::int32_t n = last - first;
    if (n < 2) return;
    // Sorting (key, order) words with their positions and moving each item once costs far
    // less than sorting the items themselves. Live items have distinct orders, and removed
    // items all go to the end together, so the array comes out as the item sort leaves it.
    sortWords_.resize(std::size_t(n));
    bool sorted = true;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t at = order ? order[i] : first + i;
        const Item& item = items_[at];
        sortWords_[std::size_t(i)] = {(std::uint64_t(item.key) << 32) | std::uint32_t(item.order), at};
        sorted = sorted && (i == 0 || sortWords_[std::size_t(i - 1)].word <= sortWords_[std::size_t(i)].word);
    }
    if (sorted && !order) return;
    const auto less = [](const SortWord& a, const SortWord& b) {
        return a.word != b.word ? a.word < b.word : a.index < b.index;
    };
    // The runs sorted here are mostly in order already (few items re-filed, or a rebuild's
    // cells in key order): insertion first, the full sort once that stops paying.
    std::int64_t budget = 8 * std::int64_t(n);
    for (std::int32_t i = 1; i < n && budget >= 0; ++i) {
        const SortWord w = sortWords_[std::size_t(i)];
        std::int32_t j = i;
        for (; j > 0 && less(w, sortWords_[std::size_t(j - 1)]); --j)
            sortWords_[std::size_t(j)] = sortWords_[std::size_t(j - 1)];
        sortWords_[std::size_t(j)] = w;
        budget -= i - j;
    }
    if (budget < 0) std::sort(sortWords_.begin(), sortWords_.end(), less);
    PlaceSorted(first, last);
}

void AabbTree::PlaceSorted(std::int32_t first, std::int32_t last) {
    const std::int32_t n = last - first;
    // The words name a permutation of [first, last): follow its cycles, moving each item once
    // in place (sortWords_[i].index is where position first + i takes its item from).
    for (std::int32_t i = 0; i < n; ++i) {
        std::int32_t from = sortWords_[std::size_t(i)].index;
        if (from < 0 || from == first + i) continue;
        const Item held = items_[first + i];
        std::int32_t at = i;
        for (;;) {
            sortWords_[std::size_t(at)].index = -1;
            if (from == first + i) {
                items_[first + at] = held;
                break;
            }
            items_[first + at] = items_[from];
            at = from - first;
            from = sortWords_[std::size_t(at)].index;
        }
    }
}

void AabbTree::SortAll() {
    SettleOrders();
    SortRange(0, itemCount_);
    while (itemCount_ > 0 && items_[itemCount_ - 1].order < 0) {
        items_[itemCount_ - 1] = Item();
        --itemCount_;
    }
    sortedCount_ = itemCount_;
    dirty_ = false;
    holesOnly_ = false;
}

void AabbTree::SortIfDirty() {
    if (dirty_) SortAll();
}

void AabbTree::NodeRun(const Node* node, std::int32_t* first, std::int32_t* last) const {
    const std::uint32_t low = node->prefix, high = node->prefix | ~RangeMask(node->depth);
    const Item* begin = items_;
    const Item* end = items_ + itemCount_;
    const Item* a = std::partition_point(begin, end, [low](const Item& i) { return i.key < low; });
    const Item* b = std::partition_point(a, end, [high](const Item& i) { return i.key <= high; });
    *first = std::int32_t(a - items_);
    *last = std::int32_t(b - items_);
}

void AabbTree::SortNodeRun(const Node* node) {
    if (dirty_) {
        SortAll();
        return;
    }
    std::int32_t first = 0, last = 0;
    NodeRun(node, &first, &last);
    SortRange(first, last);
}

std::int32_t AabbTree::FirstOfKey(std::uint32_t key) {
    const std::int32_t n = itemCount_;
    const std::int32_t h = std::clamp(cellHint_, 0, n);
    // Mostly the cell starts right where the last one ended.
    if (h < n && items_[h].key == key && (h == 0 || items_[h - 1].key < key)) return h;
    std::int32_t lo = 0, hi = n;
    if (h < n && items_[h].key < key) {
        // Every item up to h is below key: step right, doubling, until one is not.
        std::int32_t step = 1;
        lo = h + 1;
        while (lo + step - 1 < n && items_[lo + step - 1].key < key) {
            lo += step;
            step *= 2;
        }
        hi = std::min(n, lo + step - 1);
    } else {
        // Every item from h on is at least key: step left the same way.
        std::int32_t step = 1;
        hi = h;
        while (hi - step >= 0 && items_[hi - step].key >= key) {
            hi -= step;
            step *= 2;
        }
        lo = std::max(0, hi - step + 1);
    }
    return std::int32_t(
        std::partition_point(items_ + lo, items_ + hi, [key](const Item& i) { return i.key < key; }) -
        items_);
}

template <class F>
void AabbTree::ForCell(std::uint32_t key, F f, bool wholeSearch) {
    if (!dirty_) {
        const std::int32_t end =
            wholeSearch
                ? std::int32_t(
                      std::lower_bound(items_, items_ + itemCount_, KeyProbe(key), ItemLess) - items_)
                : FirstOfKey(key);
        // f reads the items and changes no key.
        std::int32_t last = end;
        for (; last < itemCount_ && items_[last].key == key; ++last) f(last);
        cellHint_ = last;
        return;
    }
    if (holesOnly_) {
        // Sorted but for the removed items, which keep their last key in their flags word: by
        // that key the array is still in order, and the cell's items are found by a search.
        const auto searchKey = [this](std::int32_t i) { return items_[i].order < 0 ? items_[i].flags : items_[i].key; };
        std::int32_t lo = 0, hi = itemCount_;
        while (lo < hi) {
            const std::int32_t mid = lo + (hi - lo) / 2;
            if (searchKey(mid) < key)
                lo = mid + 1;
            else
                hi = mid;
        }
        for (std::int32_t i = lo; i < itemCount_ && searchKey(i) == key; ++i)
            if (items_[i].key == key) f(i);
        return;
    }
    for (std::int32_t i = 0; i < itemCount_; ++i)
        if (items_[i].key == key) f(i);
}

// Files the item under node without a fit test at node (the caller did it) and answers its key.
std::uint32_t AabbTree::FileIn(Node* node, Item& item, bool testFit) {
    node->touched = true;
    const int o = OctantOf(node->box, item);
    if (node->children[o])
        return testFit ? InsertAt(node->children[o], item) : FileIn(node->children[o], item, false);
    if (node->cellKeys[o] == kNoKey)
        node->cellKeys[o] = (std::uint32_t(o) << Shift(node->depth)) | node->prefix;
    ClearMoved(item);
    return node->cellKeys[o];
}

std::uint32_t AabbTree::InsertAt(Node* node, Item& item) {
    node->touched = true;
    node->subtreeFlags |= item.flags;
    if (node->state & kRebuild) {
        Grow(node->box, item.box);
        return FileIn(node, item, false);
    }
    if (!Fits(node->box, item.box)) {
        Grow(node->box, item.box);
        const std::uint32_t key = FileIn(node, item, false);
        (node->parent ? node->parent : node)->state |= kRebuild;
        return key;
    }
    return FileIn(node, item, true);
}

bool AabbTree::AddObject(CullingObject* object) {
    if (!object) return false;
    if (orderCounter_ >= capacity_) {
        ::Varn::Kiva::Engine::EngineLog(
            "[AabbTree] all 2000 items are live: the object stays out of the tree\n", 3);
        return false;
    }
    if (itemCount_ == capacity_) SortAll();  // drops the removed items
    SettleOrders();
    std::int32_t order = orderCounter_;
    std::int32_t linked;
    if (object->previous && (linked = DrawOrderOf(object->previous)) >= 0)
        order = linked + 1;
    else if (object->next && (linked = DrawOrderOf(object->next)) >= 0)
        order = linked;
    if (order < orderCounter_)
        for (std::int32_t i = 0; i < itemCount_; ++i)
            if (items_[i].order >= order) ++items_[i].order;
    Item item;
    item.box = object->WorldBox();
    item.object = object;
    item.key = kNoKey;
    item.order = order;
    item.SetCenter(object->WorldCenter());
    item.flags = object->flags;
    item.key = InsertAt(root_, item);
    items_[itemCount_++] = item;
    ++orderCounter_;
    holesOnly_ = false;
    dirty_ = true;
    return true;
}

AabbTree::Node* AabbTree::NodeOfKey(std::uint32_t key, int* octant) const {
    Node* node = root_;
    for (;;) {
        const int o = int((key >> Shift(node->depth)) & 7u);
        if (node->children[o] && node->depth < kMaxDepth) {
            node = node->children[o];
            continue;
        }
        *octant = o;
        return node;
    }
}

bool AabbTree::RemoveObject(CullingObject* object) {
    const std::int32_t i = FindItem(object);
    if (i < 0) return false;
    const std::uint32_t key = items_[i].key;
    // The orders above this one come down by one: not here, item by item, but when orders are
    // next read (the removed stored orders are listed until then).
    const std::int32_t stored = items_[i].order;
    items_[i].key = kNoKey;
    items_[i].order = -1;
    items_[i].flags = key;  // read by the cell searches until the next sort
    removedOrders_.insert(std::upper_bound(removedOrders_.begin(), removedOrders_.end(), stored), stored);
    --orderCounter_;
    if (!dirty_) holesOnly_ = true;
    dirty_ = true;
    int o = 0;
    Node* node = NodeOfKey(key, &o);
    if (node->cellKeys[o] == key) {
        bool kept = false;
        if (holesOnly_)
            ForCell(key, [&](std::int32_t) { kept = true; });
        else
            for (std::int32_t k = 0; k < itemCount_ && !kept; ++k) kept = items_[k].key == key;
        if (!kept) node->cellKeys[o] = kNoKey;
    }
    Refit(node);
    Touch(node);
    object->Unlink();
    return true;
}

bool AabbTree::Refit(Node* node) {
    const Math::Aabb old = node->box;
    Math::Aabb box;
    ClearBox(box);
    BoxAccumulator grown(box);
    for (int o = 0; o < 8; ++o) {
        if (node->children[o]) {
            grown.Add(node->children[o]->box);
        } else if (node->cellKeys[o] != kNoKey) {
            ForCell(node->cellKeys[o], [&](std::int32_t i) { grown.Add(items_[i].box); });
        }
    }
    grown.Store(box);
    node->box = box;
    if (IsEmpty(old) || IsEmpty(box)) return false;
    bool large = false;
    for (int a = 0; a < 3; ++a) {
        const float change = std::fabs(box.min[a] - old.min[a]) + std::fabs(box.max[a] - old.max[a]);
        if (change > kTolerance * (old.max[a] - old.min[a])) large = true;
    }
    if (!large) return false;
    node->state |= kRebuild;
    if (node->parent && !Refit(node->parent)) node->parent->state |= kRebuild;
    return true;
}

template <bool kMayHoldNaN>
void AabbTree::BuildNode(Node* node, std::int32_t* first, std::int32_t* last, std::int32_t* scratch,
                         const Math::Aabb& box) {
    node->box = box;
    // Counted in eight 16-bit lanes of a register: a counter in memory per octant would make
    // each item wait on the store of the one before in the same octant.
    __m128i counted = _mm_setzero_si128();
    const OctantSplit split(node->box);
    const int shift = Shift(node->depth);
    const std::uint32_t prefix = node->prefix;
    // Local copies: the byte stores below could otherwise alias the members, which would then
    // be read again for every item.
    std::uint8_t* const octants = buildOctants_.data();
    Item* const items = items_;
    const std::int32_t n = std::int32_t(last - first);
    for (std::int32_t k = 0; k < n; ++k) {
        const int o = split.Of(items[first[k]]);
        counted = _mm_add_epi16(counted, _mm_load_si128(&kOctantOne[o]));
        octants[k] = std::uint8_t(o);
    }
    alignas(16) std::uint16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), counted);
    int counts[8];
    for (int o = 0; o < 8; ++o) counts[o] = lanes[o];
    // Group the indices by octant, keeping their order: a child's box grows over them in it.
    std::int32_t start[8];
    for (int o = 0, run = 0; o < 8; ++o) {
        start[o] = run;
        run += counts[o];
    }
    std::int32_t fill[8];
    std::copy(start, start + 8, fill);
    for (std::int32_t k = 0; k < n; ++k) scratch[fill[octants[k]]++] = first[k];
    std::copy(scratch, scratch + n, first);
    // What the frame's walk would find in the built subtree: every item's flags (the moved bits
    // are cleared already), and a node kept for the next walks only for a leaf cell big enough
    // to split. Only a leaf cell's key is an item's last, so keys are written there alone.
    bool keep = false;
    std::uint32_t flags = 0;
    for (int o = 0; o < 8; ++o) {
        const std::uint32_t key = (std::uint32_t(o) << shift) | prefix;
        node->children[o] = nullptr;
        node->cellKeys[o] = counts[o] ? key : kNoKey;
        Node* child = nullptr;
        // The pool spent, the octant stays a leaf cell.
        if (counts[o] >= 6 && node->depth <= 7)
            child = AllocateNodeLocked(node, key, std::uint8_t(node->depth + 1));
        std::int32_t* const cell = first + start[o];
        if (!child) {
            keep = keep || (counts[o] >= 7 && node->depth <= 7);
            for (std::int32_t k = 0; k < counts[o]; ++k) {
                Item& item = items[cell[k]];
                item.key = key;
                flags |= item.flags;
            }
            // The cell's items share one key: in draw order the built list is the sorted run.
            const auto byOrder = [items](std::int32_t a, std::int32_t b) { return items[a].order < items[b].order; };
            if (counts[o] > 16) {
                std::sort(cell, cell + counts[o], byOrder);
            } else {
                for (std::int32_t k = 1; k < counts[o]; ++k) {
                    const std::int32_t held = cell[k];
                    std::int32_t j = k;
                    for (; j > 0 && byOrder(held, cell[j - 1]); --j) cell[j] = cell[j - 1];
                    cell[j] = held;
                }
            }
            continue;
        }
        node->cellKeys[o] = kNoKey;
        node->children[o] = child;
        // Only octants that get a child need their box: grown over the octant's items in the
        // order the build takes them, from +inf and -inf, which minps (maxps) of the first box
        // turn into that box exactly.
        Math::Aabb childBox;
        ClearBox(childBox);
        {
            __m128 lo = _mm_set1_ps(std::numeric_limits<float>::infinity());
            __m128 hi = _mm_set1_ps(-std::numeric_limits<float>::infinity());
            bool taken = !kMayHoldNaN;
            for (const std::int32_t* i = cell, *end = cell + counts[o]; i < end; ++i) {
                const Item& item = items[*i];
                const __m128 bl = _mm_load_ps(&item.box.min.x), bh = _mm_load_ps(&item.box.max.x);
                if constexpr (kMayHoldNaN) {
                    if ((_mm_movemask_ps(_mm_and_ps(_mm_cmpord_ps(bl, bl), _mm_cmpord_ps(bh, bh))) & 7) != 7)
                        continue;
                    taken = true;
                }
                lo = _mm_min_ps(lo, bl);
                hi = _mm_max_ps(hi, bh);
            }
            if (taken) {
                _mm_store_ps(&childBox.min.x, lo);
                _mm_store_ps(&childBox.max.x, hi);
            }
        }
        BuildNode<kMayHoldNaN>(child, cell, cell + counts[o], scratch, childBox);
        keep = keep || child->touched;
        flags |= child->subtreeFlags;
    }
    node->subtreeFlags = flags;
    node->touched = keep;
}

void AabbTree::Rebuild(Node* node) {
    // The pool lock is taken once for the nodes given back and the nodes the build takes.
    std::unique_lock<std::mutex> lock(gPoolLock);
    ReleaseChildren(node);
    for (std::uint32_t& k : node->cellKeys) k = kNoKey;
    SortIfDirty();
    std::int32_t first = 0, last = 0;
    NodeRun(node, &first, &last);
    // One pass over the run takes the live items, clears their moved bits and grows the node's
    // box; it also finds whether any box has a NaN corner: only then must the build's box growth
    // test for one.
    std::vector<std::int32_t>& indices = rebuildIndices_;
    indices.resize(std::size_t(last - first));
    std::size_t n = 0;
    // The box grows from +inf and -inf, which minps (maxps) of the first box taken turn into
    // that box exactly; it stays empty (NaN) when every box holds a NaN.
    __m128 lo = _mm_set1_ps(std::numeric_limits<float>::infinity());
    __m128 hi = _mm_set1_ps(-std::numeric_limits<float>::infinity());
    bool nan = false, taken = false;
    for (std::int32_t i = first; i < last; ++i) {
        Item& item = items_[i];
        if (item.order < 0) continue;
        ClearMoved(item);
        const __m128 bl = _mm_load_ps(&item.box.min.x), bh = _mm_load_ps(&item.box.max.x);
        if ((_mm_movemask_ps(_mm_and_ps(_mm_cmpord_ps(bl, bl), _mm_cmpord_ps(bh, bh))) & 7) == 7) {
            lo = _mm_min_ps(lo, bl);
            hi = _mm_max_ps(hi, bh);
            taken = true;
        } else {
            nan = true;
        }
        indices[n++] = i;
    }
    indices.resize(n);
    Math::Aabb box;
    ClearBox(box);
    if (taken) {
        _mm_store_ps(&box.min.x, lo);
        _mm_store_ps(&box.max.x, hi);
    }
    ClearBox(node->box);
    if (n > 0) {
        rebuildScratch_.resize(n);
        buildOctants_.resize(n);
        std::int32_t* const begin = indices.data();
        if (nan)
            BuildNode<true>(node, begin, begin + n, rebuildScratch_.data(), box);
        else
            BuildNode<false>(node, begin, begin + n, rebuildScratch_.data(), box);
    }
    lock.unlock();
    // The built index list runs in key order, cell by cell, each cell in draw order: when it
    // covers the whole run it is the sorted run, and the items only move into its order.
    std::int32_t runFirst = 0, runLast = 0;
    NodeRun(node, &runFirst, &runLast);
    if (runLast - runFirst == std::int32_t(indices.size()) && (indices.empty() || runFirst == first)) {
        sortWords_.resize(indices.size());
        for (std::size_t i = 0; i < indices.size(); ++i) sortWords_[i].index = indices[i];
        PlaceSorted(runFirst, runLast);
    } else {
        SortNodeRun(node);
    }
}

void AabbTree::Maintain(Node* node) {
    if (!node->touched || (node->state & kRebuild)) return;
    // The node's cells come again after its children: the search then starts from here.
    const std::int32_t start = cellHint_;
    // Whether a leaf cell holds a moved item: neither the splits here nor the children's
    // maintenance touch the flags of the items left in this node's cells.
    bool moved = false;
    for (int o = 0; o < 8; ++o) {
        const std::uint32_t key = node->cellKeys[o];
        if (node->children[o] || key == kNoKey) continue;
        std::int32_t count = 0;
        bool cellMoved = false;
        ForCell(key, [&](std::int32_t i) {
            ++count;
            cellMoved = cellMoved || (items_[i].flags & CullingObject::kMoved);
        });
        if (count < 7 || node->depth > 7) {
            moved = moved || cellMoved;
            continue;
        }
        Node* child = AllocateNode(node, key, std::uint8_t(node->depth + 1));
        if (!child) {
            moved = moved || cellMoved;
            continue;
        }
        std::vector<std::int32_t>& cell = cellScratch_;
        cell.clear();
        ForCell(key, [&](std::int32_t i) { cell.push_back(i); });
        for (std::int32_t i : cell) Grow(child->box, items_[i].box);
        node->children[o] = child;
        node->cellKeys[o] = kNoKey;
        for (std::int32_t i : cell) items_[i].key = InsertAt(child, items_[i]);
        SortNodeRun(node);
    }
    for (Node* child : node->children) {
        if (!child) continue;
        Maintain(child);
        // A root marked for rebuild by a refit below gives back every node under it in this
        // Update and files every item afresh: what the other children's maintenance would
        // change goes with them. Below the root a refit may still climb past the marked node.
        if (node == root_ && (node->state & kRebuild)) return;
        if (!Fits(node->box, child->box)) {
            node->state |= kRebuild;
            return;
        }
    }
    cellHint_ = start;
    if (moved && !Refit(node)) node->state |= kReKey;
}

void AabbTree::UpdateNode(Node* node) {
    if ((node->state & kReKey) && !(node->state & kRebuild)) {
        bool refiled = false;
        for (int o = 0; o < 8; ++o) {
            const std::uint32_t key = node->cellKeys[o];
            if (node->children[o] || key == kNoKey) continue;
            std::vector<std::int32_t>& cell = cellScratch_;
            cell.clear();
            ForCell(
                key, [&](std::int32_t i) { cell.push_back(i); }, refiled);
            const OctantSplit split(node->box);
            for (std::int32_t i : cell) {
                Item& item = items_[i];
                if (!(item.flags & CullingObject::kMoved)) continue;
                const int now = split.Of(item);
                if (now != o) {
                    if (node->children[now]) {
                        item.key = InsertAt(node->children[now], item);
                    } else {
                        if (node->cellKeys[now] == kNoKey)
                            node->cellKeys[now] = (std::uint32_t(now) << Shift(node->depth)) | node->prefix;
                        item.key = node->cellKeys[now];
                    }
                    refiled = true;
                }
                ClearMoved(item);
            }
        }
        if (refiled) SortNodeRun(node);
        for (int o = 0; o < 8; ++o) {
            if (node->children[o] || node->cellKeys[o] == kNoKey) continue;
            bool kept = false;
            ForCell(node->cellKeys[o], [&](std::int32_t) { kept = true; });
            if (!kept) node->cellKeys[o] = kNoKey;
        }
        node->state &= ~kReKey;
    }
    if (node->state & kRebuild) {
        Rebuild(node);
        node->state &= ~(kRebuild | kReKey);
    }
    std::uint32_t flags = 0;
    bool keep = false;
    for (int o = 0; o < 8; ++o) {
        if (Node* child = node->children[o]) {
            if (child->touched) UpdateNode(child);
            keep = keep || child->touched;
            flags |= child->subtreeFlags;
            // A child rebuilt below may have outgrown this box: keep it enclosing its children.
            Grow(node->box, child->box);
        } else if (node->cellKeys[o] != kNoKey) {
            std::int32_t count = 0;
            bool moved = false;
            ForCell(node->cellKeys[o], [&](std::int32_t i) {
                flags |= items_[i].flags;
                moved = moved || (items_[i].flags & CullingObject::kMoved);
                ++count;
            });
            // A moved item the re-filing did not reach is taken up by the next frame's walk.
            keep = keep || moved || (count >= 7 && node->depth <= 7);
        }
    }
    node->subtreeFlags = flags;
    node->touched = keep;
}

void AabbTree::Touch(Node* node) {
    for (; node && !node->touched; node = node->parent) node->touched = true;
}

void AabbTree::Update() {
    // Each object's flags, and a moved one's matrix and box, wait on memory: ask for the
    // objects a few items ahead. The array and its count stay in locals, which the calls for a
    // moved object would otherwise have read again for every item.
    constexpr std::int32_t kAhead = 8;
    Item* const items = items_;
    const std::int32_t count = itemCount_;
    for (std::int32_t i = 0; i < count; ++i) {
        if (i + kAhead < count && items[i + kAhead].order >= 0) {
            const CullingObject* ahead = items[i + kAhead].object;
            __builtin_prefetch(&ahead->flags);
            __builtin_prefetch(&ahead->matrix[2]);
            __builtin_prefetch(&ahead->localBox.max);
        }
        Item& item = items[i];
        if (item.order < 0) continue;
        CullingObject* const object = item.object;
        const std::uint32_t flags = object->flags;
        if (item.flags != flags) {
            int o = 0;
            Touch(NodeOfKey(item.key, &o));
        }
        item.flags = flags;
        if (flags & CullingObject::kMoved) {
            item.box = object->WorldBox();
            item.SetCenter(object->WorldCenter());
        }
    }
    SortIfDirty();
    Maintain(root_);
    if (root_->touched) UpdateNode(root_);
    SortIfDirty();
}

void AabbTree::QueryNode(const Node* node, std::uint32_t mask, unsigned passed) {
    if ((node->subtreeFlags & mask) != mask) return;
    if (passed != kAllGroups) {
        if (!(node->subtreeFlags & CullingObject::kNeverCulled) && OutsideFrustum(frustum_, node->box, passed))
            return;
        passed = InsidePlanes(frustum_, node->box, passed);
    }
    // A box within this node's box passes the planes the node's box passes with the margin:
    // children within it skip those planes, and items within it skip the test once all six
    // pass; any other box takes the whole test as always.
    const bool inside = passed == kAllGroups;
    for (int o = 0; o < 8; ++o) {
        if (const Node* child = node->children[o]) {
            QueryNode(child, mask, passed && Contains(node->box, child->box) ? passed : 0u);
            continue;
        }
        const std::uint32_t key = node->cellKeys[o];
        if (key == kNoKey) continue;
        // An item's containment check costs about what one group of planes does, so items
        // skip planes only when the node's box passes all six.
        // The objects' flags wait on memory: ask for those a few items ahead.
        constexpr std::int32_t kAhead = 4;
        const Item* it = items_ + FirstOfKey(key);
        const Item* const end = items_ + itemCount_;
        for (; it < end && (it->key == key || it->order < 0); ++it) {
            if (end - it > kAhead && it[kAhead].order >= 0) __builtin_prefetch(&it[kAhead].object->flags);
            if (it->order < 0) continue;
            const std::uint32_t flags = it->object->flags;
            if ((flags & mask) != mask) continue;
            if ((flags & CullingObject::kNeverCulled) || (inside && Contains(node->box, it->box)) ||
                !OutsideFrustum(frustum_, it->box))
                result_.push_back(it->object);
        }
        cellHint_ = std::int32_t(it - items_);
    }
}

const std::vector<CullingObject*>& AabbTree::Query(std::uint32_t mask, const Math::Matrix44& viewProjection) {
    SortIfDirty();
    result_.clear();
    if (itemCount_ == 0) return result_;
    Math::BuildFrustum(frustum_, viewProjection);
    QueryNode(root_, mask, 0u);
    return result_;
}

const std::vector<CullingObject*>& AabbTree::QueryAll(std::uint32_t mask) {
    SortIfDirty();
    result_.clear();
    for (std::int32_t i = 0; i < itemCount_; ++i)
        if (items_[i].order >= 0 && (items_[i].object->flags & mask) == mask)
            result_.push_back(items_[i].object);
    return result_;
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
