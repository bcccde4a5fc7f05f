/*
 * Serialises vertex and index streams, the envelopes of a joint and whole mesh chunks as test
 * input. Stream records are big-endian throughout, while the table that WriteSubStreamData puts
 * around them follows its own byte order flag. Counts and offsets that are normally derived can be
 * overridden, so a caller can build images whose fields disagree with their content.
 */
#include <writers/StreamWriter.h>

namespace fixtures {

void PutU16(Bytes& b, std::uint16_t v) {
    b.push_back(std::uint8_t(v >> 8));
    b.push_back(std::uint8_t(v));
}

Bytes WriteStreamRecord(const Stream& s) {
    Bytes b;
    // The location is split: its upper half goes here and its lower half behind the stride.
    // 0x00120034 puts 0012 at byte 0 and 0034 at byte 12.
    PutU16(b, std::uint16_t(s.location >> 16));
    PutU16(b, std::uint16_t(s.elementCount.value_or(std::int16_t(s.elements.size()))));
    PutU32(b, s.count);
    PutU16(b, s.tag);
    PutU16(b, s.stride);
    PutU16(b, std::uint16_t(s.location));
    // Inverted: 0 says that the data follows the elements, 1 that it does not.
    b.push_back(s.inlineData ? 0 : 1);
    b.push_back(s.state);
    for (const StreamElement& e : s.elements) {
        PutU32(b, e.offset);
        PutU32(b, e.typeClass);
        PutU32(b, e.count);
        PutU16(b, e.semantic);
        PutU16(b, e.extra);
    }
    if (s.inlineData) b.insert(b.end(), s.data.begin(), s.data.end());
    return b;
}

// Three indices give a count of 3 and 6 bytes of data, high byte first.
Stream IndexStream(const std::vector<std::uint16_t>& indices) {
    Stream s;
    s.elements = {{0, 4, 1, 0, 0}};
    s.count = std::uint32_t(indices.size());
    s.stride = 2;
    for (std::uint16_t i : indices) PutU16(s.data, i);
    return s;
}

// Writes a 16-byte prefix, zeros up to tableOffset, a 32-byte table header, one 32-byte entry per
// record, then the records back to back.
Bytes WriteSubStreamData(const SubStreamData& d) {
    const auto put32 = [&](Bytes& b, std::uint32_t v) {
        if (d.bigEndian) {
            PutU32(b, v);
        } else {
            for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
        }
    };
    Bytes b(16, 0);
    b[12] = d.bigEndian ? 1 : 0;
    b[14] = std::uint8_t(d.bigEndian ? d.tableOffset >> 8 : d.tableOffset);
    b[15] = std::uint8_t(d.bigEndian ? d.tableOffset : d.tableOffset >> 8);
    // tableOffset must be at least 16, since a smaller value would cut the prefix short.
    b.resize(d.tableOffset, 0);
    std::vector<Bytes> records;
    for (const Stream& s : d.streams) records.push_back(WriteStreamRecord(s));
    Bytes table(4, 0);
    put32(table, d.streamCount.value_or(std::uint32_t(records.size())));
    table.resize(32, 0);
    // Record offsets count from the start of the table: with two records the first one lies at 32
    // + 64 = 96.
    std::uint32_t at = std::uint32_t(32 + 32 * records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        Bytes entry;
        // An override changes just the stored offset. at still advances by the real size, so later
        // entries without an override stay right.
        put32(entry, i < d.recordOffsets.size() ? d.recordOffsets[i] : at);
        entry.resize(32, 0);
        table.insert(table.end(), entry.begin(), entry.end());
        at += std::uint32_t(records[i].size());
    }
    for (const Bytes& r : records) table.insert(table.end(), r.begin(), r.end());
    b.insert(b.end(), table.begin(), table.end());
    return b;
}

Bytes WriteEnvelope(const Envelope& e) {
    // The size of the seven 16-bit fields in front. Joint "abc" with two members gives a
    // tableOffset of 18 and an end of 22.
    const std::uint16_t nameOffset = 14;
    const std::uint16_t tableOffset = std::uint16_t(nameOffset + e.joint.size() + 1);
    const std::uint16_t end = std::uint16_t(tableOffset + 2 * e.members.size());
    Bytes b;
    for (std::uint16_t v : {nameOffset, std::uint16_t(e.members.size()), tableOffset, end, e.value, end, end})
        PutU16(b, v);
    b.insert(b.end(), e.joint.begin(), e.joint.end());
    b.push_back(0);
    for (std::uint16_t m : e.members) PutU16(b, m);
    return b;
}

Chunk MeshChunk(const MeshDescription& mesh) {
    Bytes head(12, 0);
    head[0] = mesh.strip ? 1 : 0;
    head[2] = mesh.streamCount.value_or(std::uint8_t(mesh.streams.size()));
    head[3] = mesh.envelopeCount.value_or(std::uint8_t(mesh.envelopes.size()));
    head[8] = std::uint8_t(mesh.vertexCount >> 8);
    head[9] = std::uint8_t(mesh.vertexCount);
    Bytes name(mesh.name.begin(), mesh.name.end());
    name.push_back(0);
    Chunk chunk = MakeChunk("MESH", {}, {MakeChunk("HEAD", head), MakeChunk("STR", name)});
    Bytes box;
    for (float f : mesh.box.value_or(std::array<float, 6>{-1.0f, -2.0f, -3.0f, 1.0f, 2.0f, 3.0f})) PutF32(box, f);
    // The box floats sit in an AABB chunk nested inside another AABB chunk.
    chunk.children.push_back(MakeChunk("AABB", {}, {MakeChunk("AABB", box)}));
    for (const Stream& s : mesh.streams) chunk.children.push_back(MakeChunk("STMS", WriteStreamRecord(s)));
    for (const Bytes& e : mesh.envelopes) chunk.children.push_back(MakeChunk("ENVD", e));
    return chunk;
}

}  // namespace fixtures
