/*
 * Builds a material as a chunk tree and serialises it: a parameter block, two capability lists and
 * one chunk per program. Byte order differs by part: the parameter block uses the host's order,
 * capability entries are little-endian, and the offsets and sizes inside program chunks are
 * big-endian. Optional input values replace the computed ones, so a caller can make a file whose
 * counts, offsets or sizes disagree with its content.
 */
#include <writers/MaterialWriter.h>

#include <cstring>

namespace fixtures {

namespace {

// Overwrites in place, so b must already hold at + 4 bytes.
void Native32(Bytes& b, std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); }

// Lays out 16 fixed bytes, 16 optional ones, two zero-ended texts, an optional reference block and
// padding to four bytes. Flag 0x20 announces the optional bytes: it is forced on for constants,
// while samplers carry it only if the caller set it.
Bytes Record(const Parameter& p, bool constant) {
    Bytes r(16, 0);
    r[0] = p.kind;
    r[3] = std::uint8_t(p.flags | (constant ? 0x20 : 0));
    r[13] = p.source;
    r[14] = p.index;
    r[15] = p.mode;
    if (constant) {
        r.resize(32, 0);
        std::memcpy(&r[16], p.value.data(), 16);
    } else if (p.flags & 0x20) {
        r.resize(32, 0);
        std::memcpy(&r[16], p.states.data(), 16);
    }
    const std::size_t nameAt = r.size();
    r.insert(r.end(), p.name.begin(), p.name.end());
    r.push_back(0);
    r.insert(r.end(), p.second.begin(), p.second.end());
    r.push_back(0);
    if (p.reference) {
        Bytes fields;
        // The block is 40 bytes: id at 0, type at 16, parent id at 20, parent type at 36. The
        // fixed copy positions rely on PutText adding 16 bytes each time.
        PutText(fields, p.id, 16);
        fields.resize(20, 0);
        std::memcpy(&fields[16], &p.type, 4);
        PutText(fields, p.parentId, 16);
        fields.resize(40, 0);
        std::memcpy(&fields[36], &p.parentType, 4);
        r.insert(r.end(), fields.begin(), fields.end());
    }
    // Taken before the padding, so it covers the texts and the reference block only. Name "ab"
    // with an empty second text and no reference gives 3 + 1 = 4.
    r[2] = p.length.value_or(std::uint8_t(r.size() - nameAt));
    while (r.size() % 4) r.push_back(0);
    return r;
}

}  // namespace

// A 32-byte head is followed, for constants and then samplers, by the records, a table of record
// offsets and a table of name offsets. Offsets count from the start of this block.
Bytes WritePram(const MaterialData& d) {
    Bytes b(32, 0);
    std::memcpy(b.data(), &d.flags, 2);
    const std::vector<Parameter>* lists[2] = {&d.constants, &d.samplers};
    std::uint32_t fields[2][3] = {};
    for (int k = 0; k < 2; ++k) {
        const auto& list = *lists[k];
        std::vector<std::uint32_t> records, names;
        for (const Parameter& p : list) {
            const Bytes r = Record(p, k == 0);
            records.push_back(std::uint32_t(b.size()));
            // Has to follow the same rule as Record for the optional 16 bytes. A sampler without
            // flag 0x20 at offset 100 has its name at 116.
            names.push_back(std::uint32_t(b.size() + (k == 0 || (p.flags & 0x20) ? 32 : 16)));
            b.insert(b.end(), r.begin(), r.end());
        }
        fields[k][0] = std::uint32_t(list.size());
        fields[k][1] = std::uint32_t(b.size());
        // The comma operator finishes the insert before b.size() is read, so the value lands in
        // the four new bytes.
        for (std::uint32_t v : records) b.insert(b.end(), {0, 0, 0, 0}), Native32(b, b.size() - 4, v);
        fields[k][2] = std::uint32_t(b.size());
        for (std::uint32_t v : names) b.insert(b.end(), {0, 0, 0, 0}), Native32(b, b.size() - 4, v);
    }
    // Each list owns three words, count and two table offsets, at 8 for constants and 20 for
    // samplers; the last one ends at byte 32.
    for (int k = 0; k < 2; ++k)
        for (int f = 0; f < 3; ++f)
            Native32(b, std::size_t(8 + 12 * k + 4 * f), d.listOverride[k][f].value_or(fields[k][f]));
    return b;
}

namespace {
void Big32(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = std::uint8_t(v >> 24);
    b[at + 1] = std::uint8_t(v >> 16);
    b[at + 2] = std::uint8_t(v >> 8);
    b[at + 3] = std::uint8_t(v);
}

// Each entry takes 16 bytes: mask, tag and eight zeros.
Chunk Capabilities(const char* tag, const std::vector<Capability>& entries) {
    Bytes payload;
    for (const Capability& c : entries) {
        for (std::uint32_t v : {c.mask, c.tag})
            for (int i = 0; i < 4; ++i) payload.push_back(std::uint8_t(v >> (8 * i)));
        payload.resize(payload.size() + 8, 0);
    }
    return MakeChunk(tag, payload);
}

// With nameEnds false the payload stops right after the unterminated name, with no key or code,
// and the block offset defaults to 0.
Chunk File(const Program& p) {
    Bytes payload(12, 0);
    Big32(payload, 4, p.nameOffset.value_or(12));
    payload.insert(payload.end(), p.name.begin(), p.name.end());
    if (p.nameEnds) payload.push_back(0);
    if (!p.nameEnds) {
        Chunk c = MakeChunk("FILE", payload);
        Big32(c.payload, 8, p.blockOffset.value_or(0));
        c.size = p.size;
        c.next = p.next;
        return c;
    }
    while (payload.size() % 4) payload.push_back(0);
    // A five-letter name ends at 12 + 5 + 1 = 18 and is padded to 20. The block then starts at 20
    // and the code at 52, behind the 32 bytes of key, code size, flags and zeros.
    const std::uint32_t block = std::uint32_t(payload.size());
    Big32(payload, 8, p.blockOffset.value_or(block));
    payload.resize(block + 32, 0);
    std::memcpy(&payload[block], p.key.data(), 16);
    Big32(payload, block + 16, p.codeSize.value_or(std::uint32_t(p.code.size())));
    Big32(payload, block + 20, p.flags);
    payload.insert(payload.end(), p.code.begin(), p.code.end());
    Chunk c = MakeChunk("FILE", payload);
    c.size = p.size;
    c.next = p.next;
    return c;
}
}  // namespace

Chunk MaterialRoot(const MaterialData& d) {
    Chunk root = MakeChunk("ROOT");
    if (d.pramPadding) root.children.push_back(MakeChunk("PAD", Bytes(d.pramPadding, 0)));
    if (d.withPram) root.children.push_back(MakeChunk("PRAM", WritePram(d)));
    if (d.withCaps) {
        std::size_t counts[2] = {0, 0};
        for (const Program& p : d.programs) {
            // A name holding both endings counts once, in the first list, and a name with neither
            // counts in none. These counts only size the default lists; a given vcap or pcap
            // replaces its list whole.
            if (p.name.find(".vpo") != std::string::npos)
                ++counts[0];
            else if (p.name.find(".fpo") != std::string::npos)
                ++counts[1];
        }
        root.children.push_back(Capabilities("VCAP", d.vcap.value_or(std::vector<Capability>(counts[0]))));
        root.children.push_back(Capabilities("PCAP", d.pcap.value_or(std::vector<Capability>(counts[1]))));
    }
    for (const Program& p : d.programs) root.children.push_back(File(p));
    return root;
}

// The offset is patched after serialising, because it goes into bytes that WriteChunkData has
// produced. 48 fits in one byte, so the header's order only decides which of the two bytes holds
// it: 00 30 or 30 00.
Bytes WriteMaterialData(const MaterialData& d) {
    const Chunk root = MaterialRoot(d);
    Bytes b = WriteChunkData(d.kind, d.version, d.bigEndianHeader, root);
    // The root offset, in the header's order.
    b[14] = d.bigEndianHeader ? 0 : 48;
    b[15] = d.bigEndianHeader ? 48 : 0;
    return b;
}

}  // namespace fixtures
