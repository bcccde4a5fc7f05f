/*
 * Reads a motion binary in place: a directory of offsets leads to chunks, type names and strings,
 * and channel records follow one another inside target chunks. Open lays a view over the
 * directory, FindChunk and GetString resolve through it, and ChannelRecordSize tells how far to
 * step to the next record. The view's lookups test no bounds, so CheckMotionBinary has to come
 * first; it proves the directory by hand before opening a view of its own. The size functions do
 * take the end of the data and answer 0 for what does not fit.
 */
#include <Kiva/Engine/Dw/Animation/MotionBinary.h>

#include <cstdio>
#include <utility>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Animation {

namespace {

using Byte = unsigned char;

// Indexed by channel-mask bit; bits 3 and 7 have no name.
const char* kChannelNames[16] = {"tx", "ty", "tz", nullptr, "sx", "sy", "sz", nullptr,
                                 "qrot", "qx", "qy", "qz", "qw", "rx", "ry", "rz"};

// Padding follows the offset from the binary's first byte, not the memory address: offset 22 needs
// 2 bytes, and the outer modulo turns the 4 of offset 24 into 0.
std::size_t PadTo4(const Byte* p, const Byte* base) { return (4 - std::size_t(p - base) % 4) % 4; }

}  // namespace

// Whole size of one compressed stream with its tail padding, or 0 when it does not fit; a real
// stream is never below 10 bytes, so 0 is unambiguous. p must not lie past end, or room wraps to a
// huge value.
std::size_t CompressedStreamSize(const Byte* p, const Byte* base, const Byte* end) {
    const std::size_t room = std::size_t(end - p);
    if (room < 10) return 0;
    const std::uint16_t word = ReadLE16(p);
    // The low 15 bits count blocks and the top bit selects 16-bit samples. One key-count byte per
    // block follows the 10-byte head.
    const std::size_t blocks = word & 0x7FFF;
    const std::size_t sample = (word & 0x8000) ? 2 : 1;
    if (room < 10 + blocks) return 0;
    std::size_t size = 10 + blocks;
    // A key takes one time byte plus its sample. Two blocks of 3 and 2 keys with 8-bit samples
    // give 10 + 2 + 5 x 2 = 22 bytes.
    for (std::size_t b = 0; b < blocks; ++b) size += std::size_t(p[10 + b]) * (1 + sample);
    if (size > room) return 0;
    size += PadTo4(p + size, base);
    // The padding can itself cross the end, so the room is tested again.
    return size <= room ? size : 0;
}

namespace {

// text must not lie past end, since the difference is taken as unsigned; callers test the offset
// first.
bool CStringFits(const Byte* text, const Byte* end) {
    return std::memchr(text, 0, std::size_t(end - text)) != nullptr;
}

}  // namespace

// Reads bytes 4 to 7 without a length, so the caller must have at least 8 bytes. The second tag
// contains a zero byte, which memcmp compares like any other.
bool IsMotionBinary(const void* data) {
    const auto* p = static_cast<const Byte*>(data) + 4;
    return std::memcmp(p, "MTB ", 4) == 0 || std::memcmp(p, "mtb\0", 4) == 0;
}

// Data without the magic answers version 0.
std::uint32_t GetMotionBinaryVersion(const void* data) {
    return IsMotionBinary(data) ? ReadLE32(static_cast<const Byte*>(data) + 8) : 0;
}

bool IsSupportedMotionBinary(const void* data) { return GetMotionBinaryVersion(data) >= kFirstSupportedVersion; }

// The u16 at offset 14 locates three lists in a row, each a u32 count followed by that many u32
// offsets: chunks, type names, strings. With the directory at 16 and 2 chunks, the chunk offsets
// start at 20 and the type count is at 28.
MotionBinaryView MotionBinaryView::Open(const void* data) {
    MotionBinaryView v;
    v.base = v.data = static_cast<const Byte*>(data);
    v.directory = v.base + ReadLE16(v.base + 14);
    v.chunkCount = ReadLE32(v.directory);
    v.chunkOffsets = v.directory + 4;
    const Byte* types = v.chunkOffsets + 4 * std::size_t(v.chunkCount);
    v.typeCount = ReadLE32(types);
    v.typeOffsets = types + 4;
    const Byte* strings = v.typeOffsets + 4 * std::size_t(v.typeCount);
    v.stringCount = ReadLE32(strings);
    v.stringOffsets = strings + 4;
    // Must come after the lists are set, because FindChunk searches through them. Without a Header
    // both header and trackNames stay null.
    v.header = v.FindChunk("Header", 0);
    v.trackNames = v.header ? v.header + 16 : nullptr;
    return v;
}

// The first match wins, so chunks that carry the index of a later duplicate name are not found by
// name.
int MotionBinaryView::FindType(const char* name) const {
    for (std::uint32_t i = 0; i < typeCount; ++i) {
        if (std::strcmp(GetTypeName(i), name) == 0) return int(i);
    }
    return -1;
}

const char* MotionBinaryView::GetTypeName(std::uint32_t index) const {
    return reinterpret_cast<const char*>(base + ReadLE32(typeOffsets + 4 * std::size_t(index)));
}

const char* MotionBinaryView::GetString(std::uint32_t index) const {
    // The top bit of a string index is dropped: 0x80000002 names string 2. CheckMotionBinary masks
    // the same way before its range test.
    return reinterpret_cast<const char*>(base + ReadLE32(stringOffsets + 4 * std::size_t(index & 0x7FFFFFFFu)));
}

// Needs a Header chunk, as trackNames is null without one.
const char* MotionBinaryView::GetTrackName(std::uint32_t track) const {
    return GetString(ReadLE32(trackNames + 4 * std::size_t(track)));
}

// Returns the payload just past the chunk header of the n-th chunk of this type, counted from 0 in
// directory order, or null when there are too few.
const unsigned char* MotionBinaryView::FindChunk(const char* type, std::uint32_t n) const {
    const int wanted = FindType(type);
    if (wanted < 0) return nullptr;
    const std::size_t headerSize = ChunkHeaderSize();
    for (std::uint32_t i = 0; i < chunkCount; ++i) {
        const Byte* chunk = base + ReadLE32(chunkOffsets + 4 * std::size_t(i));
        if (ReadLE32(chunk) != std::uint32_t(wanted)) continue;
        // Only chunks of the wanted type count n down: with n = 2, two matches are passed over and
        // the third is returned.
        if (n-- == 0) return chunk + headerSize;
    }
    return nullptr;
}

// Matches as FindChunk does, so every n below the result finds a chunk.
std::uint32_t MotionBinaryView::CountChunks(const char* type) const {
    const int wanted = FindType(type);
    if (wanted < 0) return 0;
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < chunkCount; ++i) {
        if (ReadLE32(base + ReadLE32(chunkOffsets + 4 * std::size_t(i))) == std::uint32_t(wanted)) ++n;
    }
    return n;
}

MotionTarget::MotionTarget(const unsigned char* payload_, bool subNames_) : payload(payload_), subNames(subNames_) {}

// Call once per record, in record order, with the same mask: a call uses up one set bit and leaves
// the cursor alone. Once no listed bit remains, the name is a string index stored before the
// record, and the cursor moves over its 4 bytes to the code byte.
const char* ResolveChannelName(std::uint16_t& mask, const MotionBinaryView& view, const unsigned char*& cursor) {
    for (int bit : kChannelBitOrder) {
        if (mask & (1u << bit)) {
            mask = std::uint16_t(mask & ~(1u << bit));
            return kChannelNames[bit];
        }
    }
    const char* name = view.GetString(ReadLE32(cursor));
    cursor += 4;
    return name;
}

// Size from the code byte to the next record or channel name; 0 means an unknown code or a record
// that does not fit.
std::size_t ChannelRecordSize(const unsigned char* record, const unsigned char* base, const unsigned char* end) {
    if (record >= end) return 0;
    const std::size_t room = std::size_t(end - record);
    // Records with a 4-byte head and a u16 key count at offset 2. Code 2 with 3 keys takes 4 + 16
    // x 3 = 52 bytes.
    auto counted = [&](std::size_t perKey) -> std::size_t {
        if (room < 4) return 0;
        const std::size_t size = 4 + perKey * ReadLE16(record + 2);
        return size <= room ? size : 0;
    };
    switch (record[0]) {
    case 0: return room >= 8 ? 8 : 0;
    case 2: return counted(16);
    case 3:
    case 4:
    case 7: return counted(8);
    case 8: return counted(20);
    case 12: return room >= 40 ? 40 : 0;
    case 14: return room >= 4 ? 4 : 0;
    case 5:
    case 6: {
        if (room < 2) return 0;
        // Seven bits of block count, one key-count byte per block, padding, 6 bytes per key,
        // padding. For a record at a multiple of 4 with one block of 3 keys: 3, padded to 4, plus
        // 18 is 22, padded to 24.
        const std::size_t blocks = record[1] & 0x7F;
        if (room < 2 + blocks) return 0;
        std::size_t keys = 0;
        for (std::size_t b = 0; b < blocks; ++b) keys += record[2 + b];
        std::size_t size = 2 + blocks;
        size += PadTo4(record + size, base);
        size += 6 * keys;
        if (size > room) return 0;
        size += PadTo4(record + size, base);
        return size <= room ? size : 0;
    }
    case 10: {
        if (room < 2) return 0;
        const std::size_t stream = CompressedStreamSize(record + 2, base, end);
        return stream ? 2 + stream : 0;
    }
    case 11: {
        if (room < 2) return 0;
        std::size_t size = 2;
        for (int s = 0; s < 4; ++s) {
            // Two bytes precede each later stream, just as the code and the byte after it precede
            // the first.
            if (s > 0) size += 2;
            // CompressedStreamSize would wrap its room if it started past the end.
            if (size > room) return 0;
            const std::size_t stream = CompressedStreamSize(record + size, base, end);
            if (!stream) return 0;
            size += stream;
        }
        return size;
    }
    default: return 0;
    }
}

const unsigned char* FindPackedStreamChunk(const MotionBinaryView& view) { return view.FindChunk("SpuBinary", 0); }

namespace {

// The parameters widen every argument to unsigned long long, so formats must use the ll length;
// unused arguments are ignored and text over 159 characters is cut.
std::string Fail(const char* format, unsigned long long a = 0, unsigned long long b = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// Key times of a compressed stream must rise within each block and stay inside it; the
// quantised keys likewise inside their 32-frame blocks.
bool CompressedKeysAscend(const Byte* stream) {
    // Reads without bounds, so CompressedStreamSize must have accepted the stream.
    const std::uint16_t word = ReadLE16(stream);
    const std::size_t blocks = word & 0x7FFF;
    const std::size_t sample = (word & 0x8000) ? 2 : 1;
    const Byte* p = stream + 10 + blocks;
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t n = stream[10 + b];
        for (std::size_t k = 0; k < n; ++k) {
            // A block's time bytes lie together ahead of its samples. 254 is the last frame of a
            // 255-frame block, and equal times are refused along with falling ones.
            if (p[k] > 254 || (k > 0 && p[k] <= p[k - 1])) return false;
        }
        p += n * (1 + sample);
    }
    return true;
}

bool QuantisedKeysAscend(const Byte* record, const Byte* base) {
    const std::size_t blocks = record[1] & 0x7F;
    const Byte* key = record + 2 + blocks;
    key += PadTo4(key, base);
    for (std::size_t b = 0; b < blocks; ++b) {
        // Starting at -1 lets a block's first key sit on frame 0; the key pointer runs on across
        // blocks, while the order starts afresh in each.
        int previous = -1;
        for (std::size_t k = 0; k < record[2 + b]; ++k, key += 6) {
            // The top five bits of the key's last byte are its frame in the block, so it cannot
            // exceed 31: 0x2B gives frame 5.
            const int offset = key[5] >> 3;
            if (offset <= previous) return false;
            previous = offset;
        }
    }
    return true;
}

}  // namespace

// Returns an empty string for accepted data, otherwise the first problem met. The order matters,
// as later steps read through offsets and counts that earlier ones have bounded.
std::string CheckMotionBinary(const void* data, std::size_t length) {
    if (!data) return "no data";
    const auto* base = static_cast<const Byte*>(data);
    const Byte* end = base + length;
    if (length < 16) return Fail("shorter than a file header (%llu bytes)", length);
    if (!IsMotionBinary(data)) return "no motion-binary magic";
    const std::uint32_t version = ReadLE32(base + 8);
    const bool longChunks = version >= kFirstLongChunkVersion;
    if (longChunks && length < kChannelTotalOffset + 2) return "shorter than a version-66 file header";

    // Byte ranges the reader uses; the packed stream, which is moved and converted in place,
    // may share none of them.
    std::vector<std::pair<std::size_t, std::size_t>> used{{0, 16}};
    if (longChunks) used.emplace_back(kChannelTotalOffset, kChannelTotalOffset + 2);
    // The directory: three counted lists of offsets.
    std::size_t at = ReadLE16(base + 14);
    const std::size_t directoryStart = at;
    std::uint32_t counts[3];
    std::size_t lists[3];
    for (int list = 0; list < 3; ++list) {
        if (at + 4 > length) return Fail("directory list %llu runs past the end", list);
        counts[list] = ReadLE32(base + at);
        lists[list] = at + 4;
        // Dividing the remaining room avoids multiplying an unchecked count. With 100 bytes and a
        // list at 60, at most (100 - 60 - 4) / 4 = 9 offsets fit.
        if (counts[list] > (length - at - 4) / 4) return Fail("directory list %llu runs past the end", list);
        at += 4 + 4 * std::size_t(counts[list]);
    }
    used.emplace_back(directoryStart, at);
    const std::size_t chunkHeader = longChunks ? 16 : 4;
    for (std::uint32_t i = 0; i < counts[0]; ++i) {
        const std::size_t offset = ReadLE32(base + lists[0] + 4 * std::size_t(i));
        // The first test keeps the subtraction from wrapping.
        if (offset > length || length - offset < chunkHeader) return Fail("chunk %llu lies past the end", i);
        used.emplace_back(offset, offset + chunkHeader);
        if (ReadLE32(base + offset) >= counts[1]) return Fail("chunk %llu has an unknown type index", i);
    }
    for (int list = 1; list < 3; ++list) {
        for (std::uint32_t i = 0; i < counts[list]; ++i) {
            const std::size_t offset = ReadLE32(base + lists[list] + 4 * std::size_t(i));
            if (offset >= length || !CStringFits(base + offset, end))
                return Fail(list == 1 ? "type name %llu lies past the end" : "string %llu lies past the end", i);
            used.emplace_back(offset, offset + std::strlen(reinterpret_cast<const char*>(base + offset)) + 1);
        }
    }

    // Open and the lookup of the Header follow the lists and compare type names, so all of these
    // had to be bounded above.
    const MotionBinaryView view = MotionBinaryView::Open(data);
    auto stringOk = [&](std::uint32_t index) { return (index & 0x7FFFFFFFu) < view.stringCount; };
    // Every chunk payload is read from its start; the Header needs 16 bytes and its names.
    if (!view.header) return version >= kFirstSupportedVersion ? "no Header chunk" : "";
    if (std::size_t(end - view.header) < 16) return "Header chunk runs past the end";
    const std::size_t trackCount = view.TrackCount();
    if (std::size_t(end - view.header - 16) / 4 < trackCount) return "track-name list runs past the end";
    // Older versions are accepted at this point, with their track names and channel records left
    // unexamined.
    if (version < kFirstSupportedVersion) return "";
    used.emplace_back(std::size_t(view.header - base), std::size_t(view.header - base) + 16 + 4 * trackCount);
    for (std::size_t t = 0; t < trackCount; ++t) {
        if (!stringOk(ReadLE32(view.trackNames + 4 * t))) return Fail("track %llu names a string past the count", t);
    }

    // Targets and their channel records, in the order the build visits them.
    const bool subNames = (view.Flags() & kHeaderSubNames) != 0;
    // Kept wide, so a sum above 65,535 cannot wrap round to match the stored 16-bit total.
    std::uint64_t channels = 0;
    auto checkTarget = [&](const Byte* payload) -> std::string {
        if (std::size_t(end - payload) < (subNames ? 12u : 8u)) return "target chunk runs past the end";
        const MotionTarget target(payload, subNames);
        if (!stringOk(target.GetNameId()) || (subNames && !stringOk(target.GetSubNameId())))
            return "target names a string past the count";
        const std::uint16_t count = target.GetChannelCount();
        std::uint16_t mask = target.GetChannelMask();
        // Each named bit needs a record of its own. Three bits with a count of 2 fail; with a
        // count of 5, the last two records carry string indexes.
        if (__builtin_popcount(mask & kNamedChannelBits) > count)
            return Fail("target mask 0x%04llx has more channels than its count %llu", mask, count);
        channels += count;
        const Byte* cursor = target.FirstRecord();
        for (std::uint16_t c = 0; c < count; ++c) {
            // With no named bit left, ResolveChannelName will read a string index at the cursor,
            // so it is tested beforehand.
            if (!(mask & kNamedChannelBits)) {
                if (end - cursor < 4) return "channel name runs past the end";
                if (!stringOk(ReadLE32(cursor))) return "channel names a string past the count";
            }
            // Called for its effect on mask and cursor; the name is not used.
            ResolveChannelName(mask, view, cursor);
            if (cursor >= end) return "channel record runs past the end";
            const std::size_t size = ChannelRecordSize(cursor, base, end);
            if (!size) return Fail("channel record of encoding %llu is unknown or runs past the end", *cursor);
            // The key tests read without bounds and rely on the size found just before.
            if ((*cursor == 10 && !CompressedKeysAscend(cursor + 2)) || ((*cursor == 5 || *cursor == 6) && !QuantisedKeysAscend(cursor, base)))
                return "compressed key frames do not rise within their blocks";
            if (*cursor == 11) {
                const Byte* stream = cursor + 2;
                for (int s = 0; s < 4; ++s) {
                    if (s > 0) stream += 2;
                    if (!CompressedKeysAscend(stream)) return "compressed key frames do not rise within their blocks";
                    stream += CompressedStreamSize(stream, base, end);
                }
            }
            cursor += size;
        }
        used.emplace_back(std::size_t(payload - base), std::size_t(cursor - base));
        return "";
    };
    // Without tracks the targets are the Curve chunks. Otherwise a track's name is also the type
    // name of its target chunks; a track with none passes, and tracks sharing a name count the
    // same channels again.
    if (trackCount == 0) {
        const std::uint32_t curves = view.CountChunks("Curve");
        if (curves != view.CurveCount())
            return Fail("Header counts %llu Curve chunks, the file has %llu", view.CurveCount(), curves);
        for (std::uint32_t k = 0; k < curves; ++k) {
            std::string why = checkTarget(view.FindChunk("Curve", k));
            if (!why.empty()) return why;
        }
    } else {
        for (std::size_t t = 0; t < trackCount; ++t) {
            const char* name = view.GetTrackName(std::uint32_t(t));
            const std::uint32_t targets = view.CountChunks(name);
            for (std::uint32_t k = 0; k < targets; ++k) {
                std::string why = checkTarget(view.FindChunk(name, k));
                if (!why.empty()) return why;
            }
        }
    }
    if (longChunks && ReadLE16(base + kChannelTotalOffset) != channels)
        return Fail("stored channel total %llu differs from the records' %llu", ReadLE16(base + kChannelTotalOffset),
                    channels);

    if (const Byte* spu = FindPackedStreamChunk(view)) {
        if (std::size_t(end - spu) < 16) return "SpuBinary chunk runs past the end";
        // The stream's size is big-endian, unlike the directory's fields, and leaves out the
        // 16-byte head.
        if (ReadBE32(spu) > std::size_t(end - spu - 16)) return "SpuBinary stream runs past the end";
        const std::size_t from = std::size_t(spu - base), to = from + 16 + ReadBE32(spu);
        for (const auto& range : used) {
            // Ranges are half-open, so touching is allowed: the chunk's own header ends exactly
            // where the payload starts.
            if (range.first < to && from < range.second) return "SpuBinary stream shares bytes with other records";
        }
    }
    return "";
}

}  // namespace Varn::Kiva::Engine::Dw::Animation
