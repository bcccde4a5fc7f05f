// Reading a motion binary ("mtb"): the magic and version tests, a view of its directory
// (chunks, type names, strings), the Header chunk, target chunks and channel records. The
// layout is described in MotionBinary.txt. The view's lookups trust the file: run
// CheckMotionBinary over the bytes once (the animation resource node does at attach) before
// opening a view on them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace Varn::Kiva::Engine::Dw::Animation {

constexpr std::uint32_t kFirstSupportedVersion = 49;
constexpr std::uint32_t kFirstLongChunkVersion = 66;  // 16-byte chunk headers, channel total at 48
constexpr std::size_t kChannelTotalOffset = 48;

// Header flag bits.
constexpr std::uint32_t kHeaderAdditive = 1u << 0;
constexpr std::uint32_t kHeaderSubNames = 1u << 3;
constexpr std::uint32_t kHeaderPackedLayoutA = 1u << 4;

inline std::uint16_t ReadLE16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t ReadLE32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline float ReadF32(const unsigned char* p) {
    const std::uint32_t bits = ReadLE32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
inline std::uint32_t ReadBE32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

// Both need 12 readable bytes. The version is 0 when the magic fails.
bool IsMotionBinary(const void* data);
std::uint32_t GetMotionBinaryVersion(const void* data);
bool IsSupportedMotionBinary(const void* data);

struct MotionBinaryView {
    const unsigned char* base = nullptr;
    const unsigned char* data = nullptr;  // the same file base
    const unsigned char* directory = nullptr;
    std::uint32_t chunkCount = 0;
    const unsigned char* chunkOffsets = nullptr;
    std::uint32_t typeCount = 0;
    const unsigned char* typeOffsets = nullptr;
    std::uint32_t stringCount = 0;
    const unsigned char* stringOffsets = nullptr;
    const unsigned char* header = nullptr;      // Header payload, null without one
    const unsigned char* trackNames = nullptr;  // the Header's track-name indexes

    static MotionBinaryView Open(const void* data);
    std::uint32_t Version() const { return ReadLE32(base + 8); }
    std::size_t ChunkHeaderSize() const { return Version() >= kFirstLongChunkVersion ? 16 : 4; }
    // Index of the type named exactly name, or -1.
    int FindType(const char* name) const;
    const char* GetTypeName(std::uint32_t index) const;
    // Bit 31 of index is ignored.
    const char* GetString(std::uint32_t index) const;
    const char* GetTrackName(std::uint32_t track) const;
    // Payload of the n-th chunk of that type (directory order), or null.
    const unsigned char* FindChunk(const char* type, std::uint32_t n) const;
    std::uint32_t CountChunks(const char* type) const;

    float EndFrame() const { return header ? ReadF32(header + 4) : 1.0f; }
    std::uint16_t CurveCount() const { return header ? ReadLE16(header + 8) : 0; }
    std::uint16_t TrackCount() const { return header ? ReadLE16(header + 10) : 0; }
    std::uint32_t Flags() const { return header ? ReadLE32(header + 12) : 0; }
};

// A cursor over one target chunk payload.
struct MotionTarget {
    MotionTarget(const unsigned char* payload, bool subNames);
    std::uint32_t GetNameId() const { return ReadLE32(payload); }
    std::uint32_t GetSubNameId() const { return subNames ? ReadLE32(payload + 4) : 0; }
    std::uint16_t GetChannelCount() const { return ReadLE16(payload + (subNames ? 8 : 4)); }
    std::uint16_t GetChannelMask() const { return ReadLE16(payload + (subNames ? 10 : 6)); }
    const unsigned char* FirstRecord() const { return payload + (subNames ? 12 : 8); }

    const unsigned char* payload;
    bool subNames;
};

// Mask bits that name channels, in the order records take them.
constexpr int kChannelBitOrder[] = {0, 1, 2, 13, 14, 15, 4, 5, 6, 8, 9, 10, 11, 12};
constexpr std::uint16_t kNamedChannelBits = 0xFF77;  // bits 3 and 7 name nothing
// The next channel's name: the name of the next set bit of mask (which is cleared), or the
// string named by a custom name index at cursor (cursor moves past it).
const char* ResolveChannelName(std::uint16_t& mask, const MotionBinaryView& view, const unsigned char*& cursor);

// Byte size of the channel record whose encoding code is at record (the code byte counted),
// or 0 when the code has no curve class or the record does not fit before end. base is the
// file start, from which the 4-byte boundaries count.
std::size_t ChannelRecordSize(const unsigned char* record, const unsigned char* base, const unsigned char* end);

// Size of the compressed stream at stream, its padding included, or 0 when it does not fit.
std::size_t CompressedStreamSize(const unsigned char* stream, const unsigned char* base, const unsigned char* end);

// Checks every offset, count, index and record of the motion binary against its length, and
// the stored totals against the records. Empty on success, else why the binary is refused.
// Below the first supported version only the directory and the Header are checked.
std::string CheckMotionBinary(const void* data, std::size_t length);

// The packed joint stream's "SpuBinary" payload, or null.
const unsigned char* FindPackedStreamChunk(const MotionBinaryView& view);

}  // namespace Varn::Kiva::Engine::Dw::Animation
