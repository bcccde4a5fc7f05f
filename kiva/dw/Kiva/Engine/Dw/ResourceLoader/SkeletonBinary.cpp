/*
 * Checks a skeleton binary against its size, describes it in a SkeletonLayout, and converts a
 * big-endian one in place. CheckSkeletonBinary walks the header, sections, nodes, names, operator
 * inputs, operators and drivers without writing. ConvertSkeletonBinary walks the records again and
 * tests no bounds, so it must be given the layout of a successful check of the same binary. Both
 * take record lengths from OperatorRecordSize and DriverRecordSize, which keeps the two walks in
 * step. The two count functions run the full check and keep only a few totals.
 */
#include <Kiva/Engine/Dw/ResourceLoader/SkeletonBinary.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace Varn::Kiva::Engine::Dw::ResourceLoader {

namespace {

// Reads in the binary's stored order.
struct Reader {
    // U32, S32 and U16 test no bounds; a caller proves the range with Has first. Building values
    // from single bytes makes them independent of alignment and of the machine's own order.
    const unsigned char* p;
    std::size_t size;
    bool big;

    std::uint32_t U32(std::uint64_t at) const {
        const unsigned char* b = p + at;
        return big ? (std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3])
                   : (std::uint32_t(b[3]) << 24 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[1]) << 8 | b[0]);
    }
    std::int32_t S32(std::uint64_t at) const { return static_cast<std::int32_t>(U32(at)); }
    std::uint16_t U16(std::uint64_t at) const {
        const unsigned char* b = p + at;
        return big ? std::uint16_t(b[0] << 8 | b[1]) : std::uint16_t(b[1] << 8 | b[0]);
    }
    // The first test keeps size - at from wrapping, and nothing is added that could overflow. With
    // size 100 and at 96, 4 bytes fit and 8 do not.
    bool Has(std::uint64_t at, std::uint64_t bytes) const { return at <= size && bytes <= size - at; }
};

// Returns false so that a check can fail in one statement. The text is a literal and needs no
// freeing; on success *failure is left untouched.
bool Fail(const char** failure, const char* text) {
    if (failure) *failure = text;
    return false;
}

// n is widened to a signed 64-bit value; compared as unsigned, -1 would become a huge index and be
// refused.
bool IsJointOrNone(std::int32_t index, std::uint32_t n) { return index >= -1 && index < static_cast<std::int64_t>(n); }

void Swap32(unsigned char* b) {
    std::swap(b[0], b[3]);
    std::swap(b[1], b[2]);
}
void Swap16(unsigned char* b) { std::swap(b[0], b[1]); }
void Swap64(unsigned char* b) {
    for (int i = 0; i < 4; ++i) std::swap(b[i], b[7 - i]);
}

// Operator joint and input fields by kind: {offset, is input, may be -1}.
struct IndexField {
    // Offset from the start of the operator record. 0 ends a row of the table below, which works
    // because no listed field sits at the start of a record.
    std::uint32_t offset;
    bool input;
    bool optional;
};

// Expects the whole record, sources included, to be inside the binary already, since it reads
// fields without testing their range.
bool CheckOperator(const Reader& r, std::uint64_t at, std::uint32_t kind, std::uint32_t sources, std::uint32_t n,
                   std::uint32_t inputs, const char** failure) {
    if (!IsJointOrNone(r.S32(at + 8), n)) return Fail(failure, "an operator's target joint is not a joint");
    // One row per kind, in kind order; unused entries are zero and end the row. Kind 2, for
    // example, has an input index at 32 and a joint at 44, both of which may be -1, while the
    // joint at 112 of kind 7 must exist. Kinds 5 and 6 have empty rows because their joints sit in
    // the source list. A new kind needs a row here and a size in OperatorRecordSize.
    static const IndexField kFields[kOperatorKindCount][3] = {
        {{64, false, true}},
        {{32, false, true}},
        {{32, true, true}, {44, false, true}},
        {{48, true, true}, {64, false, true}},
        {{92, false, true}},
        {},
        {},
        {{112, false, false}, {116, false, true}},
    };
    for (const IndexField& f : kFields[kind]) {
        if (f.offset == 0) break;
        const std::int32_t v = r.S32(at + f.offset);
        // The same range test serves both sorts of index; only the limit differs.
        const std::uint32_t limit = f.input ? inputs : n;
        if (!(f.optional ? IsJointOrNone(v, limit) : (v >= 0 && static_cast<std::uint32_t>(v) < limit)))
            return Fail(failure, f.input ? "an operator's input index is not an input" : "an operator's joint is not a joint");
    }
    if (kind == 5 || kind == 6) {
        // Sources follow the 48-byte fixed part, 32 bytes each, with the joint 16 bytes in. For
        // source 2 it is read at 48 + 64 + 16 = 128.
        for (std::uint32_t i = 0; i < sources; ++i)
            if (!IsJointOrNone(r.S32(at + 48 + 32ull * i + 16), n))
                return Fail(failure, "a blend source joint is not a joint");
    }
    return true;
}

}  // namespace

// Kinds 5 and 6 grow with their sources: 3 of them give 48 + 96 = 144 bytes. The 64-bit result
// cannot wrap for any 32-bit count, so an absurd count fails the range test. Sizes must remain
// multiples of 4, because conversion steps through records by words.
std::uint64_t OperatorRecordSize(std::uint32_t kind, std::uint32_t sources) {
    switch (kind) {
        case 0: case 3: return 80;
        case 1: case 2: return 48;
        case 4: return 96;
        case 5: case 6: return 48 + 32ull * sources;
        case 7: return 128;
        default: return 0;
    }
}

// Curve kind 1 alone depends on keys: 2 keys give 32 + 64 = 96 bytes. An unknown kind gives 0,
// which would stall a walk, so callers check the kind first.
std::uint64_t DriverRecordSize(std::uint32_t curveKind, std::uint32_t keys) {
    switch (curveKind) {
        case 0: return 32;
        case 1: return 32 + 32ull * keys;
        case 2: return 112;
        case 3: return 48;
        default: return 0;
    }
}

bool CheckSkeletonBinary(const void* binary, std::size_t size, SkeletonLayout* out, const char** failure) {
    SkeletonLayout layout;
    // The caller's layout is reset first and filled only at the very end, so a failed check leaves
    // no partial offsets in it.
    if (out) *out = layout;
    if (!binary) return Fail(failure, "no binary");
    const auto* p = static_cast<const unsigned char*>(binary);
    if (size < kSkeletonHeaderSize) return Fail(failure, "truncated header");
    if (std::memcmp(p, kSkeletonMagic, sizeof kSkeletonMagic) != 0) return Fail(failure, "wrong magic");
    const Reader r{p, size, p[12] == 1};
    layout.bigEndian = r.big;
    layout.version = r.U32(8);
    if (layout.version < kSkeletonMinVersion) return Fail(failure, "version below 7000");
    const std::uint32_t sections = r.U32(48);
    if (sections == 0) return Fail(failure, "no section entries");
    // Node records start right after the section entries; the sum is kept in 64 bits because
    // sections is still unchecked.
    const std::uint64_t nodes = kSkeletonHeaderSize + std::uint64_t{kSkeletonSectionEntrySize} * sections;
    if (!r.Has(kSkeletonHeaderSize, nodes - kSkeletonHeaderSize)) return Fail(failure, "section entries past the end");
    // Read only once the section entries are known to fit. The value counts bytes, so 352 stands
    // for two nodes of 176.
    const std::uint32_t nodeBytes = r.U32(72);
    if (nodeBytes % kSkeletonNodeSize != 0) return Fail(failure, "node size not a multiple of 176");
    if (!r.Has(nodes, nodeBytes)) return Fail(failure, "node records past the end");
    const std::uint32_t n = nodeBytes / kSkeletonNodeSize;
    if (n > kSkeletonMaxNodes) return Fail(failure, "too many nodes");
    layout.nodeOffset = static_cast<std::uint32_t>(nodes);
    layout.nodeCount = n;

    // Names: each ends inside the binary within 512 characters.
    const std::uint64_t names = nodes + r.U32(52);
    const std::uint32_t nameCount = r.U32(56);
    if (names > size) return Fail(failure, "name block past the end");
    std::uint64_t at = names;
    for (std::uint32_t i = 0; i < nameCount; ++i) {
        // The extra byte leaves room for the terminator, so a name of exactly 512 characters
        // passes. A window of 0 means the binary is used up. Each name takes at least one byte, so
        // an oversized nameCount fails instead of looping on.
        const std::uint64_t window = std::min<std::uint64_t>(size - at, kSkeletonMaxNameLength + 1);
        const void* end = window ? std::memchr(p + at, 0, window) : nullptr;
        if (!end) return Fail(failure, "a name runs past the end or past 512 characters");
        at = static_cast<const unsigned char*>(end) - p + 1;
    }
    layout.nameOffset = static_cast<std::uint32_t>(names);
    layout.nameCount = nameCount;

    for (std::uint32_t j = 0; j < n; ++j) {
        const std::uint64_t node = nodes + std::uint64_t{kSkeletonNodeSize} * j;
        // The first three words of a node are all name indexes, and with no names any node is
        // refused.
        for (std::uint32_t field = 0; field < 12; field += 4)
            if (r.U32(node + field) >= nameCount) return Fail(failure, "a node's name index past the name count");
        const std::int32_t parent = r.S32(node + 56);
        // Parents come before their children, so one forward pass can resolve the tree and no
        // cycle is possible. Node 0 can only have -1.
        if (parent < -1 || parent >= static_cast<std::int32_t>(j)) return Fail(failure, "a parent index not below its node");
    }

    std::uint64_t recordsEnd = nodes + nodeBytes;
    // A binary of exactly the minimum version ends its records with the nodes; the layout's
    // operator and driver fields then keep their defaults.
    if (layout.version > kSkeletonMinVersion) {
        const std::uint64_t extra = nodes + nodeBytes;
        if (!r.Has(extra, kOperatorHeaderSize)) return Fail(failure, "operator header past the end");
        const std::uint32_t inputs = r.U32(extra), operators = r.U32(extra + 4), drivers = r.U32(extra + 8);
        std::uint64_t cursor = extra + kOperatorHeaderSize;
        if (!r.Has(cursor, std::uint64_t{kOperatorInputSize} * inputs)) return Fail(failure, "operator inputs past the end");
        for (std::uint32_t i = 0; i < inputs; ++i, cursor += kOperatorInputSize) {
            // The words at 0, 4 and 12 of an input are joints; the one at 8 is not checked here.
            if (!IsJointOrNone(r.S32(cursor), n) || !IsJointOrNone(r.S32(cursor + 4), n) ||
                !IsJointOrNone(r.S32(cursor + 12), n))
                return Fail(failure, "an operator input's joint is not a joint");
        }
        const std::uint64_t operatorStart = cursor;
        for (std::uint32_t i = 0; i < operators; ++i) {
            // Record lengths are found in stages: 16 bytes make the kind readable, 48 the source
            // count of kinds 5 and 6, and then the full length is tested.
            if (!r.Has(cursor, 16)) return Fail(failure, "an operator record runs past the end");
            const std::uint32_t kind = r.U32(cursor + 4);
            if (kind >= kOperatorKindCount) return Fail(failure, "an operator kind above 7");
            std::uint32_t sources = 0;
            if (kind == 5 || kind == 6) {
                if (!r.Has(cursor, 48)) return Fail(failure, "an operator record runs past the end");
                sources = r.U32(cursor + (kind == 5 ? 36 : 32));
            }
            const std::uint64_t bytes = OperatorRecordSize(kind, sources);
            if (!r.Has(cursor, bytes)) return Fail(failure, "an operator record runs past the end");
            if (!CheckOperator(r, cursor, kind, sources, n, inputs, failure)) return false;
            cursor += bytes;
            // The running total includes the record just read. It is tested per record, which also
            // stops a huge operator count early.
            if (cursor - operatorStart >= kOperatorTableLimit) return Fail(failure, "operator records of 65,536 bytes or more");
        }
        const std::uint64_t driverStart = cursor;
        for (std::uint32_t i = 0; i < drivers; ++i) {
            if (!r.Has(cursor, 16)) return Fail(failure, "a driver record runs past the end");
            const std::uint32_t curve = r.U32(cursor + 8);
            if (curve >= kCurveKindCount) return Fail(failure, "a driver curve kind above 3");
            std::uint32_t keys = 0;
            if (curve == 1) {
                // The key count at byte 20 lies beyond the 16 bytes tested so far.
                if (!r.Has(cursor, 32)) return Fail(failure, "a driver record runs past the end");
                keys = r.U32(cursor + 20);
            }
            const std::uint64_t bytes = DriverRecordSize(curve, keys);
            if (!r.Has(cursor, bytes)) return Fail(failure, "a driver record runs past the end");
            // The input index is a 16-bit field; with no inputs, any driver is refused.
            if (r.U16(cursor) >= inputs) return Fail(failure, "a driver's input index is not an input");
            cursor += bytes;
            if (cursor - driverStart >= kOperatorTableLimit) return Fail(failure, "driver records of 65,536 bytes or more");
        }
        layout.extraOffset = static_cast<std::uint32_t>(extra);
        layout.inputCount = inputs;
        layout.operatorCount = operators;
        layout.driverCount = drivers;
        layout.operatorBytes = static_cast<std::uint32_t>(driverStart - operatorStart);
        layout.driverBytes = static_cast<std::uint32_t>(cursor - driverStart);
        recordsEnd = cursor;
    }
    // Converting a big-endian file swaps the records in place: names lying over them would lose
    // their terminators after the check above.
    if (nameCount && names < recordsEnd) return Fail(failure, "the name block overlaps the records");
    if (out) *out = layout;
    return true;
}

void ConvertSkeletonBinary(void* binary, const SkeletonLayout& layout) {
    auto* p = static_cast<unsigned char*>(binary);
    // The byte in the binary is tested as well as the layout, because a layout kept from before a
    // conversion still says big-endian. A second call therefore does nothing instead of swapping
    // everything back.
    if (!layout.bigEndian || p[12] != 1) return;
    const Reader r{p, ~std::size_t{0}, true};  // reads before each record is swapped
    // Must be read before the header loop below swaps the word at 48.
    const std::uint32_t sections = r.U32(48);
    Swap32(p + 8);
    Swap16(p + 14);
    Swap64(p + 16);
    Swap64(p + 24);
    for (std::uint32_t at = 48; at < 60; at += 4) Swap32(p + at);
    for (std::uint64_t s = 0; s < sections; ++s)
        for (std::uint32_t w = 0; w < 12; w += 4) Swap32(p + kSkeletonHeaderSize + 16 * s + w);
    for (std::uint64_t j = 0; j < layout.nodeCount; ++j)
        for (std::uint32_t w = 0; w < kSkeletonNodeSize; w += 4) Swap32(p + layout.nodeOffset + kSkeletonNodeSize * j + w);
    if (layout.extraOffset) {
        std::uint64_t cursor = layout.extraOffset;
        for (std::uint32_t w = 0; w < 12; w += 4) Swap32(p + cursor + w);
        cursor += kOperatorHeaderSize;
        for (std::uint64_t w = 0; w < std::uint64_t{kOperatorInputSize} * layout.inputCount; w += 4) Swap32(p + cursor + w);
        cursor += std::uint64_t{kOperatorInputSize} * layout.inputCount;
        for (std::uint32_t i = 0; i < layout.operatorCount; ++i) {
            // Kind, source count and length have to be taken before the record is swapped.
            // Afterwards a kind of 5 would read as 0x05000000 and the walk would lose its place.
            const std::uint32_t kind = r.U32(cursor + 4);
            const std::uint32_t sources = (kind == 5 || kind == 6) ? r.U32(cursor + (kind == 5 ? 36 : 32)) : 0;
            const std::uint64_t bytes = OperatorRecordSize(kind, sources);
            for (std::uint64_t w = 0; w < bytes; w += 4)
                if (!(kind == 5 && w == 32)) Swap32(p + cursor + w);  // the two flag bytes stay
            cursor += bytes;
        }
        for (std::uint32_t i = 0; i < layout.driverCount; ++i) {
            const std::uint32_t curve = r.U32(cursor + 8);
            const std::uint64_t bytes = DriverRecordSize(curve, curve == 1 ? r.U32(cursor + 20) : 0);
            // The first 8 bytes of a driver are four 16-bit values; swapping them as two words
            // would exchange neighbours. The rest is swapped by words.
            for (std::uint32_t h = 0; h < 8; h += 2) Swap16(p + cursor + h);
            for (std::uint64_t w = 8; w < bytes; w += 4)
                if (!(curve == 3 && w == 44)) Swap32(p + cursor + w);  // the two clamp bytes stay
            cursor += bytes;
        }
    }
    // Marks the binary as little-endian, so a later check reads it in the converted order.
    p[12] = 0;
}

// The counts are written even on failure, then from a default layout, so the return value must be
// tested to tell a refused binary from an empty one.
bool GetSkeletonCounts(const void* binary, std::size_t size, std::uint32_t* nodeCount, std::uint32_t* nameCount) {
    SkeletonLayout layout;
    const bool ok = CheckSkeletonBinary(binary, size, &layout, nullptr);
    if (nodeCount) *nodeCount = layout.nodeCount;
    if (nameCount) *nameCount = layout.nameCount;
    return ok;
}

// For a binary of the minimum version this succeeds with the layout's default counts, as there is
// no operator header to read.
bool GetSkeletonExtraCounts(const void* binary, std::size_t size, std::uint32_t* inputCount,
                            std::uint32_t* operatorCount) {
    SkeletonLayout layout;
    const bool ok = CheckSkeletonBinary(binary, size, &layout, nullptr);
    if (inputCount) *inputCount = layout.inputCount;
    if (operatorCount) *operatorCount = layout.operatorCount;
    return ok;
}

}  // namespace Varn::Kiva::Engine::Dw::ResourceLoader
