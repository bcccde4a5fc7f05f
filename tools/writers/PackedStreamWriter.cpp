/*
 * Serialises groups of entries into a big-endian stream: a 16-byte header, an 8-byte slot per
 * group, the entries of every group, then the records. WriteStream walks the groups twice, since
 * an entry holds the offset of records that are placed later and patched back into it. WriteRecord
 * lays out one record by its type, with CountField supplying the packed count. The small functions
 * at the end fill a Record for one kind of data each.
 */
#include <writers/PackedStreamWriter.h>

#include <cstring>

namespace packtest {

namespace {

// Growing buffer that appends the highest byte first: U16 of 0x1234 adds 12 then 34.
class Out {
public:
    std::vector<std::uint8_t> b;
    std::size_t Size() const { return b.size(); }
    void U8(std::uint32_t v) { b.push_back(std::uint8_t(v)); }
    void U16(std::uint32_t v) { U8(v >> 8), U8(v); }
    void U32(std::uint32_t v) { U16(v >> 16), U16(v); }
    void F32(float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Zero(std::size_t n) { b.insert(b.end(), n, 0); }
    // Zero bytes until the size, counted from from, is a multiple of 4.
    void Pad4From(std::size_t from) {
        while ((b.size() - from) % 4) U8(0);
    }
};

std::uint16_t CountField(const Record& r) {
    // An override of zero or more wins over the real count, whatever the type.
    if (r.countOverride >= 0) return std::uint16_t(r.countOverride);
    switch (r.type) {
    case 0:
    case 1: {
        const std::uint32_t blocks = std::uint32_t(r.quantised.size());
        // The block count is split around bit 7, which holds W mode. 200 blocks (0xC8) keep 0x48
        // in the low bits and move 0x80 up to 0x100, giving 0x148, or 0x1C8 in W mode.
        return std::uint16_t((blocks & 0x7F) | ((blocks & 0x3F80) << 1) | (r.wMode ? 0x80 : 0));
    }
    case 4: case 5: case 6: case 7: case 8: case 9:
        return std::uint16_t(r.compressed.blocks.size() | (r.compressed.wide ? 0x8000u : 0u));
    case 17: case 18: case 19: return std::uint16_t(r.linear.size());
    default: return 1;
    }
}

void WriteRecord(Out& o, const Record& r, bool layoutA) {
    const std::size_t start = o.Size();
    // Both headers take 8 bytes. Layout A has a 32-bit id; the other keeps the low 16 bits of it
    // and puts the count two bytes earlier.
    if (layoutA) {
        o.U32(r.id), o.U8(r.byte4), o.U8(r.type), o.U16(CountField(r));
    } else {
        o.U16(r.id), o.U8(0), o.U8(r.type), o.U16(CountField(r)), o.U16(0);
    }
    switch (r.type) {
    case 0:
    case 1:
        for (const auto& block : r.quantised) o.U8(std::uint32_t(block.size()));
        // Padding counts from the record, not from the buffer, so a record has the same bytes
        // wherever it lies. Three block lengths are followed by one zero.
        o.Pad4From(start + 8);
        for (const auto& block : r.quantised)
            for (std::uint64_t key : block)
                for (int i = 5; i >= 0; --i) o.U8(std::uint32_t(key >> (8 * i)));
        break;
    case 4: case 5: case 6: case 7: case 8: case 9: {
        const motiontest::CompressedStream& s = r.compressed;
        o.F32(s.base), o.F32(s.range);
        for (const auto& block : s.blocks) o.U8(std::uint32_t(block.size()));
        for (const auto& block : s.blocks) {
            for (const auto& key : block) o.U8(key.first);
            for (const auto& key : block) s.wide ? o.U16(key.second) : o.U8(key.second);
        }
        o.Pad4From(start);
        break;
    }
    case 11: case 12: case 13: case 14: case 15: case 16: o.F32(r.value); break;
    case 17: case 18: case 19:
        // The floats of all keys come first, then their 16-bit values. Nothing pads the end, so
        // three keys make a record of 8 + 12 + 6 = 26 bytes and the next one follows directly.
        for (const auto& k : r.linear) o.F32(k.first);
        for (const auto& k : r.linear) o.U16(std::uint16_t(k.second));
        break;
    default: break;
    }
}

}  // namespace

// Overwrites four bytes in place; the buffer must already reach at + 4.
void PutBE32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (24 - 8 * i));
}

void PutBE16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = std::uint8_t(v >> 8), b[at + 1] = std::uint8_t(v);
}

WrittenStream WriteStream(const Stream& stream) {
    WrittenStream w;
    Out o;
    const std::size_t groups = stream.groups.size();
    o.U8(std::uint32_t(groups)), o.U8(stream.layoutA ? 1 : 0), o.Zero(14);
    o.Zero(8 * groups);
    // Entries of every group, then the records of every entry.
    std::vector<std::size_t> entryAt;
    for (std::size_t g = 0; g < groups; ++g) {
        w.groupEntries.push_back(o.Size());
        // Group slots start at 16: group 2 has its entries' offset at 32 and their number at 36.
        PutBE32(o.b, 16 + 8 * g, std::uint32_t(o.Size()));
        PutBE32(o.b, 20 + 8 * g, std::uint32_t(stream.groups[g].size()));
        for (const Entry& e : stream.groups[g]) {
            entryAt.push_back(o.Size());
            // Stores the index of the last record, not the count: three records give 2, and an
            // entry without records gives -1, written as 0xFF.
            const int last = e.lastOverride >= 0 ? e.lastOverride : int(e.records.size()) - 1;
            // The zero word is the records' offset, filled in by the second walk.
            o.U32(0), o.U16(0), o.U8(std::uint32_t(last)), o.U8(e.rotation ? 1 : 0);
        }
    }
    std::size_t n = 0;
    for (const auto& group : stream.groups) {
        for (const Entry& e : group) {
            while (o.Size() % 4) o.U8(0);
            // The index n relies on this walk visiting entries in the same order as the first one.
            PutBE32(o.b, entryAt[n++], std::uint32_t(o.Size()));
            w.records.emplace_back();
            for (const Record& r : e.records) {
                w.records.back().push_back(o.Size());
                WriteRecord(o, r, stream.layoutA);
            }
        }
    }
    w.bytes = std::move(o.b);
    return w;
}

Record Constant(std::uint8_t type, std::uint32_t id, float value) {
    Record r;
    r.type = type, r.id = id, r.value = value;
    return r;
}

// Sets no payload, which suits types whose body WriteRecord leaves empty: their record is the
// header alone.
Record Rest(std::uint8_t type, std::uint32_t id) {
    Record r;
    r.type = type, r.id = id;
    return r;
}

Record Linear(std::uint8_t type, std::uint32_t id, std::vector<std::pair<float, std::int16_t>> keys) {
    Record r;
    r.type = type, r.id = id, r.linear = std::move(keys);
    return r;
}

Record Compressed(std::uint8_t type, std::uint32_t id, const motiontest::CompressedStream& s) {
    Record r;
    r.type = type, r.id = id, r.compressed = s;
    return r;
}

Record Quantised(std::uint32_t id, std::vector<std::vector<std::uint64_t>> keys, bool wMode) {
    Record r;
    r.type = 0, r.id = id, r.quantised = std::move(keys), r.wMode = wMode;
    return r;
}

}  // namespace packtest
