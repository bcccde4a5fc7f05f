/*
 * Keeps payload pointers in the smallest cell that holds both corners of their rectangle, and
 * answers a query by walking one cell and everything below it. Initialize sizes a flat table of
 * cell pointers; until then every index is rejected. Register turns both corners into Morton
 * codes, derives a table index from them, creates missing cells up to the root and links a new
 * entry. Queries repeat the index calculation, then recurse through the children. Entries and
 * cells point at each other, so links change only in PushFront and Unlink.
 */
#include <Kiva/Engine/Lay/Calyra/Common/LinearQuadTree.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Varn::Kiva::Engine::Lay::Calyra::Common {

namespace {

struct PowersOfFour {
    // Ten powers reach 4^9, which Initialize needs at eight levels: (262144 - 1) / 3 = 87381
    // cells.
    std::uint32_t value[10];
    PowersOfFour() {
        std::uint32_t p = 1;
        for (std::uint32_t& v : value) {
            v = p;
            p *= 4;
        }
    }
};

const PowersOfFour& Powers() {
    static const PowersOfFour table;
    return table;
}

// First index of a level: (4^level - 1) / 3.
std::uint32_t LevelStart(int level) {
    return (PowerOfFour(level) - 1) / 3;
}

// Spreads the low 16 bits onto the even bit positions, leaving the odd ones zero for the other
// coordinate: 3 (binary 11) becomes 5 (binary 101).
std::uint32_t InterleaveBits16(std::uint32_t a) {
    a = (a | a << 8) & 0x00FF00FFu;
    a = (a | a << 4) & 0x0F0F0F0Fu;
    a = (a | a << 2) & 0x33333333u;
    a = (a | a << 1) & 0x55555555u;
    return a;
}

constexpr float kClipMargin = 1.1920928955078125e-7f;

// Just inside a far edge. Subtracting the margin alone leaves edges above 2 where they are,
// and a clipped corner there would have no cell, so a query reaching past the edge found nothing.
float BelowEdge(float edge) {
    // At an edge of 1024 the subtraction rounds back to 1024, so the next smaller float wins; near
    // 1 both terms are already below the edge.
    return std::min(edge - kClipMargin, std::nextafter(edge, -std::numeric_limits<float>::infinity()));
}

}  // namespace

std::uint32_t PowerOfFour(int exponent) {
    return exponent >= 0 && exponent < 10 ? Powers().value[exponent] : 0;
}

LinearQuadTreeObject::~LinearQuadTreeObject() {
    // Unlink nulls the cell, so an entry that Remove or Clear has already unlinked skips this;
    // deleting a linked entry directly still repairs its list.
    if (cell) cell->Unlink(this);
}

bool LinearQuadTreeSpaceCell::PushFront(LinearQuadTreeObject* entry) {
    if (!entry || entry->cell == this) return false;
    // Must come before the cell is reassigned, since Unlink refuses an entry whose cell is not its
    // own and would leave the old list pointing here.
    if (entry->cell) entry->cell->Unlink(entry);
    entry->cell = this;
    entry->previous = nullptr;
    entry->next = head_;
    if (head_) head_->previous = entry;
    head_ = entry;
    return true;
}

bool LinearQuadTreeSpaceCell::Unlink(LinearQuadTreeObject* entry) {
    if (!entry || entry->cell != this) return false;
    if (entry->previous) entry->previous->next = entry->next;
    if (entry->next) entry->next->previous = entry->previous;
    if (head_ == entry) head_ = entry->next;
    entry->previous = entry->next = nullptr;
    entry->cell = nullptr;
    return true;
}

LinearQuadTreeObject* LinearQuadTreeSpaceCell::FindEntry(void* payload) {
    for (LinearQuadTreeObject* e = head_; e; e = e->next)
        if (e->payload == payload) return e;
    return nullptr;
}

bool LinearQuadTreeSpaceCell::Remove(void* payload) {
    // With duplicate payloads only the newest entry goes, because the search starts at the head.
    LinearQuadTreeObject* entry = FindEntry(payload);
    if (!entry) return false;
    Unlink(entry);
    delete entry;
    return true;
}

void LinearQuadTreeSpaceCell::Clear() {
    while (head_) {
        LinearQuadTreeObject* entry = head_;
        Unlink(entry);
        delete entry;
    }
}

// Only the entry being visited may be dropped: the following one is already held in next and would
// dangle if the visitor destroyed it.
void LinearQuadTreeSpaceCell::ForEach(ILinearQuadTreeVisitor* visitor) {
    for (LinearQuadTreeObject* e = head_; e;) {
        LinearQuadTreeObject* next = e->next;  // a visitor may drop the entry it is given
        visitor->Visit(e->payload);
        e = next;
    }
}

void LinearQuadTreeSpaceCell::CollectPayloads(TDynamicPointerArray<void>* out) {
    for (LinearQuadTreeObject* e = head_; e; e = e->next) out->PushBack(e->payload);
}

LinearQuadTree::LinearQuadTree() {
    Powers();
}

bool LinearQuadTree::Initialize(const LinearQuadTreeInitRecord& record) {
    if (record.levels > kMaxLevels) return false;
    DestroyCells();
    const std::uint32_t count = (PowerOfFour(record.levels + 1) - 1) / 3;
    // DestroyCells has set the count to 0, so a failed resize leaves an empty tree that accepts no
    // index rather than one with unset slots.
    if (!cells_.Resize(count)) return false;
    for (std::uint32_t i = 0; i < count; ++i) cells_[i] = nullptr;
    cellCount_ = count;
    levels_ = record.levels;
    minX_ = record.minX;
    minZ_ = record.minZ;
    width_ = record.width;
    height_ = record.height;
    const double split = double(std::uint32_t(1) << record.levels);
    cellWidth_ = float(double(record.width) / split);
    cellHeight_ = float(double(record.height) / split);
    return true;
}

// The area is half open: with minimum 0 and width 8, 0 is inside and 8 is not. A NaN corner fails
// the comparisons.
bool LinearQuadTree::Contains(const LinearQuadTreeRect& r) const {
    return minX_ <= r.x0 && r.x0 < minX_ + width_ && minZ_ <= r.z0 && r.z0 < minZ_ + height_;
}

bool LinearQuadTree::Clip(LinearQuadTreeRect& r) const {
    // The second corner is clamped also when the first lies inside: left beyond the edge it
    // would have no cell, and a query reaching out of the area would find nothing at all.
    if (!Contains(r)) {
        if (minX_ > r.x1 && minZ_ > r.z1) return false;
        if (r.x0 > minX_ + width_ && r.z0 > minZ_ + height_) return false;
    }
    r.x0 = std::max(r.x0, minX_);
    r.z0 = std::max(r.z0, minZ_);
    r.x1 = std::min(r.x1, BelowEdge(minX_ + width_));
    r.z1 = std::min(r.z1, BelowEdge(minZ_ + height_));
    return true;
}

// Scales the point to cell units and interleaves the whole parts. With two levels, minimum 0 and
// cells 2 wide and high, (5, 3) gives cell (2, 1) and code 6.
std::int32_t LinearQuadTree::GetPointCode(float x, float z) const {
    const float u = float((double(x) - double(minX_)) / double(cellWidth_));
    const float v = float((double(z) - double(minZ_)) / double(cellHeight_));
    // Tested as floats before any conversion: a far, infinite or NaN coordinate has no code.
    const float side = float(std::uint32_t(1) << levels_);
    // The negated comparisons also reject NaN. One extra cell is let through so that a point
    // rounded onto the far edge can be pulled back below.
    if (!(u >= 0.0f) || !(v >= 0.0f) || !(u < side + 1.0f) || !(v < side + 1.0f)) return -1;
    std::uint32_t xi = std::uint32_t(u), zi = std::uint32_t(v);
    // A point inside the area may round onto the far edge of the last cell; it stays in it.
    const std::uint32_t last = (std::uint32_t(1) << levels_) - 1;
    if (xi > last) {
        if (!(x < minX_ + width_)) return -1;
        xi = last;
    }
    if (zi > last) {
        if (!(z < minZ_ + height_)) return -1;
        zi = last;
    }
    return std::int32_t(MortonCode2D(xi, zi));
}

// x takes the even bits and z the odd ones, so dropping the lowest two bits of a code gives the
// parent cell's code.
std::uint32_t LinearQuadTree::MortonCode2D(std::uint32_t x, std::uint32_t z) {
    return InterleaveBits16(x) | InterleaveBits16(z) << 1;
}

std::int32_t LinearQuadTree::GetCellIndex(const LinearQuadTreeRect& r) const {
    if (!Contains(r)) return -1;
    const std::int32_t a = GetPointCode(r.x0, r.z0);
    const std::int32_t b = GetPointCode(r.x1, r.z1);
    if (a < 0 || b < 0) return -1;
    std::uint32_t index;
    if (a == b) {
        index = std::uint32_t(a) + LevelStart(levels_);
    } else {
        // Each bit pair stands for one level, and the highest differing pair tells how many levels
        // to climb until both corners share a cell. With two levels, codes 0 and 3 differ in the
        // lowest pair only: c is 1, and the index is (3 >> 2) + 1 = 1. Codes 0 and 5 give c = 2,
        // the root.
        const std::uint32_t diff = std::uint32_t(a ^ b);
        int c = 0;
        for (int i = 0; i < levels_; ++i)
            if ((diff >> (2 * i)) & 3u) c = i + 1;
        index = (std::uint32_t(b) >> (2 * c)) + LevelStart(levels_ - c);
    }
    return index < cellCount_ ? std::int32_t(index) : -1;
}

LinearQuadTreeSpaceCell* LinearQuadTree::GetCell(std::int32_t index) const {
    if (index < 0 || std::uint32_t(index) >= cellCount_) return nullptr;
    return cells_[std::size_t(index)];
}

bool LinearQuadTree::EnsureCell(std::int32_t index) {
    if (index < 0 || std::uint32_t(index) >= cellCount_) return false;
    // Climbs towards the root and stops at the first existing cell. (at - 1) >> 2 reverses the
    // child numbering: cells 5 to 8 all lead to 1.
    for (std::int32_t at = index;; at = (at - 1) >> 2) {
        if (cells_[std::size_t(at)]) return true;
        LinearQuadTreeSpaceCell* cell = new (LayTag("Kiva.Lay.Common.QTree")) LinearQuadTreeSpaceCell;
        if (!cell) return false;
        cells_[std::size_t(at)] = cell;
        if (at == 0) return true;
    }
}

// The cell owns the entry; the caller may delete it earlier to withdraw the payload, but must not
// keep the pointer after the cell is cleared.
LinearQuadTreeObject* LinearQuadTree::Register(const LinearQuadTreeRect& rect, void* payload) {
    const std::int32_t index = GetCellIndex(rect);
    if (index < 0 || !EnsureCell(index)) return nullptr;
    auto* entry = new (LayTag("Kiva.Lay.Common.QTree")) LinearQuadTreeObject(payload);
    if (!entry) return nullptr;
    cells_[std::size_t(index)]->PushFront(entry);
    return entry;
}

// A missing cell ends the descent for its whole subtree, which is why registering also creates
// ancestors. Below the finest level, child indices run past the table and GetCell returns null.
void LinearQuadTree::Visit(std::int32_t index, ILinearQuadTreeVisitor* visitor) {
    LinearQuadTreeSpaceCell* cell = GetCell(index);
    if (!cell) return;
    cell->ForEach(visitor);
    for (std::int32_t child = 4 * index + 1; child <= 4 * index + 4; ++child) Visit(child, visitor);
}

bool LinearQuadTree::VisitRect(const LinearQuadTreeRect& rect, ILinearQuadTreeVisitor* visitor) {
    if (!Contains(rect)) return false;
    // When the second corner has no cell the index is -1: nothing is visited, yet the result is
    // true. Clip the rectangle first if it may reach outside.
    Visit(GetCellIndex(rect), visitor);
    return true;
}

bool LinearQuadTree::CollectRect(const LinearQuadTreeRect& rect, TDynamicPointerArray<void>* out) {
    struct Collector : ILinearQuadTreeVisitor {
        explicit Collector(TDynamicPointerArray<void>* o) : out(o) {}
        void Visit(void* payload) override { out->PushBack(payload); }
        TDynamicPointerArray<void>* out;
    } collector(out);
    return VisitRect(rect, &collector);
}

void LinearQuadTree::ClearCells() {
    for (std::uint32_t i = 0; i < cellCount_; ++i)
        if (cells_[i]) cells_[i]->Clear();
}

void LinearQuadTree::DestroyCells() {
    for (std::uint32_t i = 0; i < cellCount_; ++i) {
        // The cell's destructor clears its list, so entry pointers handed out by Register die here
        // too.
        delete cells_[i];
        cells_[i] = nullptr;
    }
    cells_.Reset();
    cellCount_ = 0;
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Common
