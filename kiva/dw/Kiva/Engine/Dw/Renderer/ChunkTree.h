// The chunk tree of the engine's model and material data (Formats/wrb.txt): a view of one
// chunk that is known to lie inside its parent and the data. Every size, sibling offset and
// payload read is checked against the enclosing chunk; a broken link ends the walk there and
// marks the view damaged so the reader can report it. Views hold addresses: make them anew
// after the data moves. Plain values, any thread.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Renderer {

struct ChunkTree;

class ChunkView {
public:
    static constexpr std::uint32_t kHeaderBytes = 16;
    static constexpr std::uint32_t kFirstChildOffset = 32;
    static constexpr std::uint32_t kRootOffset = 48;

    ChunkView() = default;
    // The root chunk of size bytes of data (at offset 48). A root whose size runs past the
    // data is cut to the data and the view marked damaged; no room for a root gives an
    // invalid view.
    static ChunkView Root(const std::uint8_t* data, std::uint32_t size, std::uint32_t offset = kRootOffset);

    bool IsValid() const { return base_ != nullptr; }
    // True when a walk from this view met a chunk that did not fit (sticky, shared with the
    // views found from it through the damage word).
    bool IsDamaged() const { return damage_ && *damage_; }
    const std::uint8_t* Address() const { return base_; }
    std::uint32_t Size() const { return size_; }
    bool HasTag(const char* tag) const;  // all four bytes (three-letter tags end in a zero)

    // The n-th child carrying tag (n counts only those); invalid when there is none.
    ChunkView FindChild(const char* tag, std::uint32_t n = 0) const;
    std::uint32_t CountChildren(const char* tag) const;
    // Children in sibling order, whatever their tag: First, then Next of each.
    ChunkView FirstChild() const;
    ChunkView NextSibling(const ChunkView& parent) const;

    // Payload reads (offsets from the payload start, chunk + 16); null or false when the
    // bytes do not lie wholly inside the chunk.
    const std::uint8_t* Payload(std::uint32_t offset, std::uint32_t length) const;
    std::uint32_t PayloadSize() const { return size_ >= kHeaderBytes ? size_ - kHeaderBytes : 0; }
    bool ReadU32(std::uint32_t offset, std::uint32_t* value) const;  // big-endian
    bool ReadF32(std::uint32_t offset, float* value) const;          // big-endian
    // A zero-terminated text (at most capacity - 1 characters) inside the payload; the text
    // stops at the chunk's end when no terminator comes first. Empty when offset is outside.
    std::uint32_t ReadText(std::uint32_t offset, char* out, std::uint32_t capacity) const;

private:
    friend struct ChunkTree;
    ChunkView(const std::uint8_t* base, std::uint32_t size, bool* damage) : base_(base), size_(size), damage_(damage) {}
    // The child starting at offset from this chunk; invalid (and damage marked) when it does
    // not fit.
    ChunkView ChildAt(std::uint32_t offset) const;
    void MarkDamaged() const {
        if (damage_) *damage_ = true;
    }

    const std::uint8_t* base_ = nullptr;
    std::uint32_t size_ = 0;
    bool* damage_ = nullptr;
};

// A root with its damage word: keep it alive while views found from it are used.
struct ChunkTree {
    // The root at offset (material data names its own).
    ChunkTree(const std::uint8_t* data, std::uint32_t size, std::uint32_t rootOffset = ChunkView::kRootOffset);
    ChunkTree(const ChunkTree&) = delete;
    ChunkTree& operator=(const ChunkTree&) = delete;
    ChunkView root;
    bool damaged = false;
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
