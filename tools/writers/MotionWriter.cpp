/*
 * Serialises a motion into a little-endian file: a 64-byte header, a directory with tables of
 * chunk, type and string offsets, the texts, then the chunks. WriteMotion first collects names so
 * that the tables can be sized, reserves zeroed slots for them, and patches the offsets in as each
 * piece is placed. Channel records are encoded by WriteChannel, which WriteRecord also runs alone
 * on an empty buffer. The result carries the offsets of payloads and records beside the bytes, and
 * override values of zero or more replace the real counts and sizes.
 */
#include <writers/MotionWriter.h>

#include <cstring>
#include <map>

namespace motiontest {

namespace {

// Growing little-endian buffer. The short writers append and cut values to their width, so U16 of
// 0x1234 adds 34 then 12. PutU16 and PutU32 overwrite bytes that must already exist.
class Out {
public:
    std::vector<std::uint8_t> b;
    std::size_t Size() const { return b.size(); }
    void U8(std::uint32_t v) { b.push_back(std::uint8_t(v)); }
    void U16(std::uint32_t v) { U8(v), U8(v >> 8); }
    void U32(std::uint32_t v) { U16(v), U16(v >> 16); }
    void F32(float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Pad4() {
        while (b.size() % 4) U8(0);
    }
    void Zero(std::size_t n) { b.insert(b.end(), n, 0); }
    void PutU16(std::size_t at, std::uint32_t v) { b[at] = std::uint8_t(v), b[at + 1] = std::uint8_t(v >> 8); }
    void PutU32(std::size_t at, std::uint32_t v) { PutU16(at, v), PutU16(at + 2, v >> 16); }
};

void WriteStream(Out& o, const CompressedStream& s) {
    // Bit 15 marks two-byte values, which leaves 15 bits for the block count: three wide blocks
    // give 0x8003.
    o.U16(std::uint32_t(s.blocks.size()) | (s.wide ? 0x8000u : 0u));
    o.F32(s.base);
    o.F32(s.range);
    // Block lengths come first, together. Each block then stores the first halves of its keys
    // followed by the second halves, not key by key.
    for (const auto& block : s.blocks) o.U8(std::uint32_t(block.size()));
    for (const auto& block : s.blocks) {
        for (const auto& key : block) o.U8(key.first);
        for (const auto& key : block) s.wide ? o.U16(key.second) : o.U8(key.second);
    }
    // Padding counts from the start of the buffer, so the number of zeros depends on where the
    // record lies.
    o.Pad4();
}

void WriteChannel(Out& o, const Channel& c) {
    o.U8(c.code);
    // Raw bytes replace the usual body entirely; just the code byte is still written before them.
    if (!c.raw.empty()) {
        o.b.insert(o.b.end(), c.raw.begin(), c.raw.end());
        return;
    }
    switch (c.code) {
    case 0: o.U8(c.flagByte), o.U16(0), o.F32(c.constant); break;
    case 2:
        o.U8(c.flagByte), o.U16(std::uint32_t(c.hermite.size()));
        for (const auto& k : c.hermite) o.F32(k[0]), o.F32(k[1]), o.F32(k[2]), o.F32(k[3]);
        break;
    case 3:
    case 4:
        o.U8(c.flagByte), o.U16(std::uint32_t(c.keys16.size()));
        for (const auto& k : c.keys16) {
            o.F32(k.value), o.U16(std::uint32_t(k.time));
            // Code 4 has no slope but writes zero in its place, so a key takes 8 bytes in both
            // forms.
            c.code == 3 ? o.U16(std::uint16_t(k.slope)) : o.U16(0);
        }
        break;
    case 5:
    case 6: {
        // The block count has the low seven bits and the top bit marks W mode: 5 blocks in that
        // mode give 0x85.
        o.U8(std::uint32_t(c.quantised.size()) | (c.wMode ? 0x80u : 0u));
        for (const auto& block : c.quantised) o.U8(std::uint32_t(block.size()));
        o.Pad4();
        // Each key takes six bytes, lowest first, which is the 48 bits QuantisedKey fills.
        for (const auto& block : c.quantised)
            for (std::uint64_t key : block)
                for (int i = 0; i < 6; ++i) o.U8(std::uint32_t(key >> (8 * i)));
        o.Pad4();
        break;
    }
    case 7:
        o.U8(c.flagByte), o.U16(std::uint32_t(c.steps.size()));
        for (const auto& k : c.steps) o.F32(k.first), o.F32(k.second);
        break;
    case 8:
        o.U8(c.flagByte), o.U16(std::uint32_t(c.quats.size()));
        // Values are stored by component: two keys A and B come out as A0 B0 A1 B1 and so on up to
        // A4 B4.
        for (int a = 0; a < 5; ++a)
            for (const auto& k : c.quats) o.F32(k[a]);
        break;
    case 10: o.U8(c.flagByte), WriteStream(o, c.streams.at(0)); break;
    case 11:
        o.U8(c.flagByte), WriteStream(o, c.streams.at(0));
        // Code 11 needs four streams, since at() throws on a missing one. The two zero bytes and
        // the stream's own count make four after the padding, so the floats behind them start on a
        // multiple of 4.
        for (int s = 1; s < 4; ++s) o.U16(0), WriteStream(o, c.streams.at(s));
        break;
    case 12:
        o.U8(c.flagByte), o.U16(0);
        for (float f : c.random) o.F32(f);
        o.U16(c.randomMode), o.U16(c.speedMin), o.U16(c.speedMax), o.U16(0);
        break;
    case 14: o.U8(c.flagByte), o.U16(0); break;
    default: break;
    }
}

// Counts the mask bits other than 3 and 7: 0x008F leaves 0x0007, which gives 3. WriteMotion writes
// a name index before channels from that position on.
int NamedBits(std::uint16_t mask) { return __builtin_popcount(mask & 0xFF77u); }

}  // namespace

// Packs the fields from the low end: 17 bits, 22 bits, 4 bits and 5 bits, up to bit 47. Wider
// values are cut rather than refused, so an offset of 33 is stored as 1.
std::uint64_t QuantisedKey(std::uint32_t wBits, std::uint32_t direction, std::uint32_t signBits, std::uint32_t offset) {
    return std::uint64_t(wBits & 0x1FFFF) | (std::uint64_t(direction & 0x3FFFFF) << 17) |
           (std::uint64_t(signBits & 0xF) << 39) | (std::uint64_t(offset & 31) << 43);
}

std::vector<std::uint8_t> WriteRecord(const Channel& channel) {
    Out o;
    WriteChannel(o, channel);
    return o.b;
}

Written WriteMotion(const Motion& m) {
    // Type and string tables.
    std::vector<std::string> types{"Header"};
    // Header is seeded as type 0 because the first chunk is begun with that literal index.
    std::map<std::string, std::uint32_t> typeIndex{{"Header", 0}};
    // A repeated name returns its old index, as emplace leaves an existing entry alone. A new one
    // takes the current table size, which is the slot it is then pushed into.
    auto type = [&](const std::string& t) {
        auto [it, added] = typeIndex.emplace(t, std::uint32_t(types.size()));
        if (added) types.push_back(t);
        return it->second;
    };
    std::vector<std::string> strings;
    std::map<std::string, std::uint32_t> stringIndex;
    auto str = [&](const std::string& s) {
        auto [it, added] = stringIndex.emplace(s, std::uint32_t(strings.size()));
        if (added) strings.push_back(s);
        return it->second;
    };
    // The tables are sized from this pass. A name first met during the writing below would get an
    // index without a slot.
    for (const auto& t : m.tracks) type(t), str(t);
    for (const auto& t : m.targets) {
        type(t.type);
        str(t.name);
        if (m.flags & 8) str(t.subName);
        for (const auto& c : t.channels)
            if (!c.customName.empty()) str(c.customName);
    }
    if (m.spu) type("SpuBinary");
    const std::size_t chunkCount = 1 + m.targets.size() + (m.spu ? 1 : 0);

    Written w;
    Out o;
    o.Zero(64);
    std::memcpy(&o.b[4], m.magic.data(), 4);
    o.PutU32(8, m.version);
    w.directory = o.Size();
    o.PutU16(14, std::uint32_t(w.directory));
    // Skips the count word, so this is the place of the first offset slot, to be patched later.
    const std::size_t dirChunks = o.Size() + 4;
    o.U32(std::uint32_t(chunkCount)), o.Zero(4 * chunkCount);
    const std::size_t dirTypes = o.Size() + 4;
    o.U32(std::uint32_t(types.size())), o.Zero(4 * types.size());
    const std::size_t dirStrings = o.Size() + 4;
    o.U32(std::uint32_t(strings.size())), o.Zero(4 * strings.size());
    for (std::size_t i = 0; i < types.size(); ++i) {
        o.PutU32(dirTypes + 4 * i, std::uint32_t(o.Size()));
        o.b.insert(o.b.end(), types[i].begin(), types[i].end()), o.U8(0);
    }
    for (std::size_t i = 0; i < strings.size(); ++i) {
        o.PutU32(dirStrings + 4 * i, std::uint32_t(o.Size()));
        o.b.insert(o.b.end(), strings[i].begin(), strings[i].end()), o.U8(0);
    }
    const bool longChunks = m.version >= 66;
    std::size_t chunk = 0;
    // Records the chunk's start in the next directory slot and returns where its payload begins.
    // Slots are handed out in call order, so there must be just as many calls as chunkCount
    // reserved.
    auto beginChunk = [&](std::uint32_t typeIdx, bool pad = true) {
        if (pad) o.Pad4();
        o.PutU32(dirChunks + 4 * chunk++, std::uint32_t(o.Size()));
        o.U32(typeIdx);
        // From version 66 a chunk head is 16 bytes instead of 4.
        if (longChunks) o.Zero(12);
        return o.Size();
    };

    std::uint32_t curveChunks = 0, channelTotal = 0;
    for (const auto& t : m.targets) {
        curveChunks += t.type == "Curve";
        channelTotal += std::uint32_t(t.channelCountOverride >= 0 ? t.channelCountOverride : int(t.channels.size()));
    }
    w.headerPayload = beginChunk(0);
    o.U32(0), o.F32(m.endFrame);
    o.U16(std::uint32_t(m.headerCurveCountOverride >= 0 ? m.headerCurveCountOverride : int(curveChunks)));
    o.U16(std::uint32_t(m.tracks.size())), o.U32(m.flags);
    for (const auto& t : m.tracks) o.U32(str(t));

    for (const auto& t : m.targets) {
        w.targetPayloads.push_back(beginChunk(type(t.type)));
        // The top bit tells whether the target is bound by name; the rest is the string index.
        o.U32(str(t.name) | (t.byName ? 0x80000000u : 0u));
        if (m.flags & 8) o.U32(str(t.subName));
        o.U16(std::uint32_t(t.channelCountOverride >= 0 ? t.channelCountOverride : int(t.channels.size())));
        o.U16(t.mask);
        w.records.emplace_back();
        for (std::size_t i = 0; i < t.channels.size(); ++i) {
            if (int(i) >= NamedBits(t.mask)) o.U32(str(t.channels[i].customName));
            // Taken after the name index, so the offset points at the record's code byte.
            w.records.back().push_back(o.Size());
            WriteChannel(o, t.channels[i]);
        }
    }
    if (m.spu) {
        o.Pad4();
        const std::size_t headerSize = longChunks ? 16 : 4;
        // The stream starts headerSize + 16 bytes after the chunk.
        while ((o.Size() + headerSize + 16) % 16 != std::size_t(m.spuMisalign)) o.U8(0);
        // Padding is switched off because rounding up to 4 here would undo an alignment of, say, 2
        // set by the loop. That loop ends only for a misalignment below 16. With 40 bytes written,
        // a 16-byte head and a misalignment of 0, it adds 8 zeros.
        w.spuPayload = beginChunk(type("SpuBinary"), false);
        const std::uint32_t size = m.spuSizeOverride >= 0 ? std::uint32_t(m.spuSizeOverride) : std::uint32_t(m.spuStream.size());
        // The size is written highest byte first, unlike the rest of the file.
        o.U8(size >> 24), o.U8(size >> 16), o.U8(size >> 8), o.U8(size);
        o.Zero(12);
        o.b.insert(o.b.end(), m.spuStream.begin(), m.spuStream.end());
    }
    if (longChunks)
        o.PutU16(48, std::uint32_t(m.channelTotalOverride >= 0 ? m.channelTotalOverride : int(channelTotal)));
    w.bytes = std::move(o.b);
    return w;
}

}  // namespace motiontest
