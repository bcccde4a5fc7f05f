// Relocatable chunks: a chunk stores its pointers as 32-bit offsets from its own base (0 for
// none), and groups in its header list where those pointers sit. On this build the image
// keeps its offsets: "relocating" checks every listed structure against the chunk's length
// and marks the chunk (flag bit 0 at byte 13); readers then follow offsets through a
// ChunkView, which answers null for anything that does not lie inside the chunk. The chunk
// is little-endian. Any thread, one chunk at a time.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::KivaVfx::Resource {

constexpr std::uint32_t kChunkHeaderSize = 24;
constexpr std::uint8_t kChunkRelocatedFlag = 0x01;  // in the flag byte at 13

// Read-only view of one chunk (base, length). Offsets are from the base; offset 0 is null.
class ChunkView {
public:
    ChunkView() = default;
    ChunkView(const void* base, std::uint32_t length) : base_(static_cast<const std::uint8_t*>(base)), length_(length) {}

    const std::uint8_t* Base() const { return base_; }
    std::uint32_t Length() const { return length_; }
    bool IsEmpty() const { return base_ == nullptr; }

    // True when size bytes from offset lie inside the chunk (offset 0 included).
    bool Contains(std::uint64_t offset, std::uint64_t size) const {
        return base_ && offset <= length_ && size <= length_ - offset;
    }
    // The address of size bytes at offset; null for offset 0 or when they do not fit.
    const std::uint8_t* At(std::uint32_t offset, std::uint32_t size) const {
        return offset != 0 && Contains(offset, size) ? base_ + offset : nullptr;
    }
    // count elements of elementSize bytes at offset; null when offset is 0 or they do not fit.
    // A count of 0 answers null too.
    const std::uint8_t* Array(std::uint32_t offset, std::uint32_t count, std::uint32_t elementSize) const {
        if (offset == 0 || count == 0 || !Contains(offset, std::uint64_t(count) * elementSize)) return nullptr;
        return base_ + offset;
    }
    // Zero-terminated text at offset; null for 0 or when no terminator lies inside the chunk.
    const char* Text(std::uint32_t offset) const;

    // Little-endian fields at an offset (offset 0 allowed: the chunk header). False, out
    // untouched, when the field does not fit.
    bool U8(std::uint32_t offset, std::uint8_t* out) const;
    bool U16(std::uint32_t offset, std::uint16_t* out) const;
    bool U32(std::uint32_t offset, std::uint32_t* out) const;
    bool F32(std::uint32_t offset, float* out) const;
    // The pointer word at field: its target offset, or 0 when the word is 0, does not fit, or
    // points outside the chunk.
    std::uint32_t Pointer(std::uint32_t field) const;

private:
    const std::uint8_t* base_ = nullptr;
    std::uint32_t length_ = 0;
};

// Why a chunk was refused: the first failing structure, as short text.
struct ChunkRefusal {
    char text[96] = {};
};

// Checks every relocation group (its member list, its objects or runs and each object's
// non-zero pointer members), the root table and every root entry against length; nothing
// is written. False, with the reason in why (when given), for the first structure that does
// not fit.
bool RelocateChunk(const std::uint8_t* chunk, std::uint32_t length, ChunkRefusal* why);
// A chunk whose flag bit 0 is set is accepted as it is; otherwise it is checked and, when
// sound, marked. A refused chunk stays unmarked.
bool RelocateChunkOnce(std::uint8_t* chunk, std::uint32_t length, ChunkRefusal* why);

}  // namespace Varn::Kiva::Engine::KivaVfx::Resource
