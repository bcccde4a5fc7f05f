/*
 * Builds a small lit model as a tree of chunks and serialises it. Part makes geometry with three
 * vertices per mesh, MinsChunk makes the records that refer to a joint, a part and light sets, and
 * Light and LightSet make the lighting. ModelBytes joins them under one root and takes the part,
 * record and set counts from the lists it is given, so these match the children it adds.
 */
#include <writers/LitModelWriter.h>

#include <algorithm>
#include <cstring>

namespace litmodel {

using fixtures::MakeChunk;

namespace {

Bytes Word(std::uint32_t v) {
    Bytes b;
    fixtures::PutU32(b, v);
    return b;
}

}  // namespace

// The vertices are (0, 1, -2), (1, 1, -2) and (2, 1, -2), at 12 bytes each. typeClass and tag only
// change how the stream is described; the data stays three floats per vertex.
Stream Positions(std::uint32_t typeClass, std::uint16_t tag) {
    Stream s;
    s.elements = {{0, typeClass, 3, 0, 0}};
    s.count = 3;
    s.stride = 12;
    s.tag = tag;
    for (int v = 0; v < 3; ++v)
        for (float f : {float(v), 1.0f, -2.0f}) fixtures::PutF32(s.data, f);
    return s;
}

Chunk Part(const std::string& name, const std::vector<MeshSpec>& meshes) {
    Bytes head(24, 0);
    const Bytes count = Word(std::uint32_t(meshes.size()));
    // Overwrites bytes 20 to 23 in place, so the head keeps its 24 bytes.
    std::copy(count.begin(), count.end(), head.begin() + 20);
    Bytes nameBytes(name.begin(), name.end());
    nameBytes.push_back(0);
    Bytes box, decode;
    for (float f : {-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f}) fixtures::PutF32(box, f), fixtures::PutF32(decode, f);
    Chunk part = MakeChunk("MDL", {}, {MakeChunk("HEAD", head), MakeChunk("NAME", nameBytes),
                                       MakeChunk("AABB", {}, {MakeChunk("AABB", box), MakeChunk("COMP", decode)})});
    for (const MeshSpec& spec : meshes) {
        fixtures::MeshDescription m;
        m.name = spec.name;
        // This count and the indices 0, 1, 2 depend on Positions making exactly three vertices.
        m.vertexCount = 3;
        m.streams = {fixtures::IndexStream({0, 1, 2}), Positions(spec.typeClass, spec.tag)};
        for (const std::string& j : spec.joints) m.envelopes.push_back(fixtures::WriteEnvelope({j, {0, 1, 2}, 0}));
        part.children.push_back(fixtures::MeshChunk(m));
    }
    return part;
}

// The head is 36 bytes: joint at 0, part at 4, group at 10, the number of light sets at 11, their
// numbers from 12, and -1 at 32.
Chunk MinsChunk(const Mins& m) {
    Bytes head = Word(std::uint32_t(m.joint));
    const Bytes part = Word(m.part);
    head.insert(head.end(), part.begin(), part.end());
    head.insert(head.end(), {0, 1, m.group, std::uint8_t(m.lightSets.size())});
    head.resize(36, 0);
    // There is room for four numbers, in bytes 12 to 15; slots without a set stay zero.
    for (std::size_t k = 0; k < m.lightSets.size() && k < 4; ++k) head[12 + k] = m.lightSets[k];
    const std::int32_t none = -1;
    // All four bytes of -1 are 0xFF, so the host's byte order makes no difference here.
    std::memcpy(&head[32], &none, 4);
    Bytes name(m.name.begin(), m.name.end());
    name.push_back(0);
    return MakeChunk("MINS", {}, {MakeChunk("HEAD", head), MakeChunk("NAME", name)});
}

Chunk Light(const std::string& name) {
    Bytes data = Word(3);  // a point light
    for (float f : {0.5f, 0.25f, 1.0f, 1.0f, 2.0f, 0.0f, 0.5f, 0.1f, 30.0f}) fixtures::PutF32(data, f);
    fixtures::PutU32(data, 9);
    data.push_back(1);
    Bytes text(name.begin(), name.end());
    text.push_back(0);
    return MakeChunk("LIGT", {}, {MakeChunk("NAME", text), MakeChunk("DATA", data)});
}

// The word 20 at byte 16 equals the offset at which the members start. Two members make a payload
// of 28 bytes.
Chunk LightSet(const std::vector<std::uint32_t>& members) {
    Bytes b = Word(std::uint32_t(members.size()));
    b.resize(16, 0);
    fixtures::PutU32(b, 20);
    for (std::uint32_t m : members) fixtures::PutU32(b, m);
    return MakeChunk("LSET", b);
}

Bytes ModelBytes(const std::vector<Chunk>& parts, const std::vector<Mins>& records, std::uint32_t lights,
                 const std::vector<std::vector<std::uint32_t>>& sets) {
    Bytes head(28, 0);
    const Bytes count = Word(std::uint32_t(parts.size()));
    std::copy(count.begin(), count.end(), head.begin() + 20);
    head[24] = 1;
    Chunk mdlc = MakeChunk("MDLC", {}, {MakeChunk("HEAD", head)});
    for (const Chunk& p : parts) mdlc.children.push_back(p);
    Chunk mict = MakeChunk("MICT", Word(std::uint32_t(records.size())));
    for (const Mins& m : records) mict.children.push_back(MinsChunk(m));
    // The list copies both chunks, so their children have to be complete by this point.
    std::vector<Chunk> root = {mdlc, mict};
    // Sets without lights still get this chunk, with a light count of 0; with neither, it is left
    // out entirely.
    if (lights || !sets.empty()) {
        Bytes lhead = Word(lights);
        fixtures::PutU32(lhead, std::uint32_t(sets.size()));
        Chunk ltcd = MakeChunk("LTCD", {}, {MakeChunk("HEAD", lhead)});
        // Lights go in ahead of the sets, named by index from lamp0 on.
        for (std::uint32_t i = 0; i < lights; ++i) ltcd.children.push_back(Light("lamp" + std::to_string(i)));
        for (const auto& s : sets) ltcd.children.push_back(LightSet(s));
        root.push_back(ltcd);
    }
    return fixtures::WriteChunkData("wrb", 34, true, MakeChunk("ROOT", {}, root));
}

}  // namespace litmodel
