/*
 * Walks a tree of big-endian chunks in place, without copying or allocating. ChunkTree sets the
 * root's extent and hands the address of its damage flag to the root, and each view found from
 * there carries the same pointer. ChildAt does the bounds check for both first children and
 * siblings, so a view got by walking always has a whole header and a size within its parent.
 */
#include <Kiva/Engine/Dw/Renderer/ChunkTree.h>

#include <cstring>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace {

std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

}  // namespace

// The size is tested first because size - kHeaderBytes would wrap for smaller data. The view
// returned covers everything up to the data's end and has no damage flag.
ChunkView ChunkView::Root(const std::uint8_t* data, std::uint32_t size, std::uint32_t offset) {
    if (!data || size < kHeaderBytes || offset > size - kHeaderBytes) return {};
    return ChunkView(data + offset, size - offset, nullptr);
}

ChunkTree::ChunkTree(const std::uint8_t* data, std::uint32_t size, std::uint32_t rootOffset) {
    root = ChunkView::Root(data, size, rootOffset);
    if (!root.IsValid()) {
        // Null data counts as absent rather than damaged.
        damaged = data != nullptr;
        return;
    }
    const std::uint32_t declared = Be32(root.Address() + 8);
    std::uint32_t extent = root.Size();
    // A declared size that is too large or below the header's 16 bytes leaves the extent at the
    // end of the data, so the walk can still go on.
    if (declared > extent || declared < ChunkView::kHeaderBytes) damaged = true;
    else extent = declared;
    root = ChunkView(root.Address(), extent, &damaged);
}

bool ChunkView::HasTag(const char* tag) const {
    // A tag shorter than four letters compares with its terminator ("MDL" is "MDL\0"); the
    // caller's text is never read past it.
    std::size_t length = strnlen(tag, 4);
    if (length < 4) ++length;
    return base_ && std::memcmp(base_, tag, length) == 0;
}

ChunkView ChunkView::ChildAt(std::uint32_t offset) const {
    if (!base_ || offset >= size_ || size_ - offset < kHeaderBytes) {
        MarkDamaged();
        return {};
    }
    const std::uint8_t* child = base_ + offset;
    const std::uint32_t size = Be32(child + 8);
    if (size < kHeaderBytes || size > size_ - offset) {
        MarkDamaged();
        return {};
    }
    return ChunkView(child, size, damage_);
}

ChunkView ChunkView::FirstChild() const {
    if (!base_ || size_ <= kFirstChildOffset) return {};  // no room for children: none
    return ChildAt(kFirstChildOffset);
}

// The stored link counts from this chunk's own start: a child at 32 with link 48 leads to 80 in
// the parent. Summing in 64 bits rules out wrapping, so a nonzero link only moves forward and
// every walk ends.
ChunkView ChunkView::NextSibling(const ChunkView& parent) const {
    if (!base_ || !parent.base_) return {};
    const std::uint32_t next = Be32(base_ + 12);
    if (next == 0) return {};
    const std::uint64_t at = std::uint64_t(base_ - parent.base_) + next;
    if (at >= parent.size_) {
        parent.MarkDamaged();
        return {};
    }
    return parent.ChildAt(std::uint32_t(at));
}

// n drops only on a matching tag, because the tag test comes first.
ChunkView ChunkView::FindChild(const char* tag, std::uint32_t n) const {
    for (ChunkView c = FirstChild(); c.IsValid(); c = c.NextSibling(*this)) {
        if (c.HasTag(tag) && n-- == 0) return c;
    }
    return {};
}

std::uint32_t ChunkView::CountChildren(const char* tag) const {
    std::uint32_t count = 0;
    for (ChunkView c = FirstChild(); c.IsValid(); c = c.NextSibling(*this)) count += c.HasTag(tag) ? 1 : 0;
    return count;
}

// Subtracting after the offset test avoids an overflowing offset + length. A zero length at the
// very end is accepted, which ReadText relies on.
const std::uint8_t* ChunkView::Payload(std::uint32_t offset, std::uint32_t length) const {
    const std::uint32_t available = PayloadSize();
    if (!base_ || offset > available || length > available - offset) return nullptr;
    return base_ + kHeaderBytes + offset;
}

bool ChunkView::ReadU32(std::uint32_t offset, std::uint32_t* value) const {
    const std::uint8_t* p = Payload(offset, 4);
    if (!p) return false;
    *value = Be32(p);
    return true;
}

bool ChunkView::ReadF32(std::uint32_t offset, float* value) const {
    std::uint32_t bits;
    if (!ReadU32(offset, &bits)) return false;
    std::memcpy(value, &bits, 4);
    return true;
}

// One place is kept for the terminator, so a capacity of 4 holds at most 3 characters; the return
// value leaves the terminator out.
std::uint32_t ChunkView::ReadText(std::uint32_t offset, char* out, std::uint32_t capacity) const {
    if (!out || capacity == 0) return 0;
    std::uint32_t n = 0;
    const std::uint8_t* p = Payload(offset, 0);
    if (p) {
        const std::uint32_t available = PayloadSize() - offset;
        while (n + 1 < capacity && n < available && p[n] != 0) {
            out[n] = char(p[n]);
            ++n;
        }
    }
    out[n] = 0;
    return n;
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
