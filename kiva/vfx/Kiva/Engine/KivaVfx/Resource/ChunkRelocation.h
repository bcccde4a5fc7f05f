// Relocatable images ("chunks"): an image stores its pointers as 32-bit offsets from its own
// start (0 for none), and groups in its header list where those pointers sit
// (RelocatableImageFormat.txt). On this build the image keeps its offsets and is never
// written: "relocating" checks every listed structure against the image's length, and
// readers then follow offsets through a ChunkView, which answers null for anything that does
// not lie inside. After the block moves nothing is re-checked: the view takes the new base.
// The image is little-endian. Any thread, one image at a time.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::KivaVfx::Resource {

constexpr std::uint32_t kChunkHeaderSize = 24;
// Bit 0 of the flag byte at 13 says the image was relocated in place where it was built for
// 32-bit addresses. It comes with the file, so this build never trusts nor writes it.
constexpr std::uint8_t kChunkRelocatedFlag = 0x01;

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

// The relocation of an image over its length. Stateless: the one byte of the object is
// only there so that callers may keep one, as the data formats' owners do.
class Relocator {
public:
    // Checks every pointer group (its field list, its elements or runs and each element's
    // non-zero pointer fields), the root table and every root entry against length; nothing
    // is written. A group whose element or run count is 0 or negative lists nothing. False,
    // with the reason in why (when given), for the first structure that does not fit.
    static bool Relocate(const std::uint8_t* image, std::uint32_t length, ChunkRefusal* why);
    // Relocate once per owner: the owner keeps the "checked" mark in *checked (never in the
    // image, whose flag bit is ignored). True at once when *checked is set; otherwise checks
    // and sets *checked on success. A refused image leaves *checked clear.
    static bool RelocateOnce(const std::uint8_t* image, std::uint32_t length, bool* checked, ChunkRefusal* why);

    // Offset of root entry index (an entry of 0 is the image start); -1 when the root table
    // or the entry does not lie inside the image or the entry points past it.
    static std::int64_t RootOffset(const ChunkView& image, std::uint32_t index);
};

}  // namespace Varn::Kiva::Engine::KivaVfx::Resource
