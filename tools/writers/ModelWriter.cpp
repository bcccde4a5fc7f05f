/*
 * Turns a model description into a tree of tagged chunks and flattens it to bytes. WriteModel
 * gathers one chunk per part and one per instance under a single root; each part in turn holds its
 * header, name, boxes and meshes. Payloads are built as plain byte buffers first and handed to
 * MakeChunk, with counts copied into fixed places of zeroed headers. AddBox works earlier than the
 * rest: it appends geometry to a mesh that is written later.
 */
#include <writers/ModelWriter.h>

#include <algorithm>
#include <cstring>

#include <writers/StreamWriter.h>

namespace fixtures {
namespace {

Bytes Word(std::uint32_t v) {
    Bytes b;
    PutU32(b, v);
    return b;
}

Bytes Text(const std::string& text) {
    Bytes b(text.begin(), text.end());
    b.push_back(0);
    return b;
}

// Positions; a skinned mesh's vertices also carry the palette slot they follow (the index of
// the envelope that lists them, as TEXCOORD6) and its weight (TEXCOORD7), four of each, where
// the renderer's skinned programs read them. A vertex no envelope lists follows slot 0.
Stream Positions(const ModelMesh& mesh) {
    Stream s;
    const bool skinned = !mesh.envelopes.empty();
    // The first number of each element is its byte offset in the vertex: three position floats
    // fill bytes 0 to 11, four slots 12 to 27 and four weights 28 to 43, which gives the strides
    // 12 and 44.
    s.elements = {{0, 1, 3, 0, 0}};
    if (skinned) s.elements.push_back({12, 1, 4, 14, 0}), s.elements.push_back({28, 1, 4, 15, 0});
    s.count = std::uint32_t(mesh.positions.size());
    s.stride = skinned ? 44 : 12;
    std::vector<float> slots(mesh.positions.size(), 0.0f);
    std::vector<bool> listed(mesh.positions.size(), false);
    // The first envelope to list a vertex wins: one listed by envelopes 1 and 3 gets slot 1.
    // Members past the vertex count are skipped.
    for (std::size_t e = 0; e < mesh.envelopes.size(); ++e)
        for (std::uint16_t v : mesh.envelopes[e].members)
            if (v < slots.size() && !listed[v]) slots[v] = float(e), listed[v] = true;
    for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
        for (float f : mesh.positions[v]) PutF32(s.data, f);
        if (!skinned) continue;
        for (float f : {slots[v], 0.0f, 0.0f, 0.0f}) PutF32(s.data, f);
        // The whole weight sits on the first of the four slots, so a vertex follows one joint and
        // its weights sum to 1.
        for (float f : {1.0f, 0.0f, 0.0f, 0.0f}) PutF32(s.data, f);
    }
    return s;
}

}  // namespace

Chunk ModelPartChunk(const ModelPart& part) {
    Bytes head(24, 0);
    const Bytes count = Word(std::uint32_t(part.meshes.size()));
    // The mesh count takes the last four of the 24 header bytes.
    std::copy(count.begin(), count.end(), head.begin() + 20);
    // The part box holds every vertex; it is also the decode box.
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool any = false;
    for (const ModelMesh& m : part.meshes)
        for (const auto& p : m.positions)
            for (int k = 0; k < 3; ++k) {
                lo[k] = any ? std::min(lo[k], p[std::size_t(k)]) : p[std::size_t(k)];
                hi[k] = any ? std::max(hi[k], p[std::size_t(k)]) : p[std::size_t(k)];
                // The flag turns only after z, so the first vertex seeds all three axes. Seeding
                // from the zeros would stretch a part spanning x 5 to 9 down to 0. A part without
                // vertices keeps the zero box.
                if (k == 2) any = true;
            }
    Bytes box;
    for (float f : lo) PutF32(box, f);
    for (float f : hi) PutF32(box, f);
    Chunk chunk = MakeChunk("MDL", {}, {MakeChunk("HEAD", head), MakeChunk("NAME", Text(part.name)),
                                        MakeChunk("AABB", {}, {MakeChunk("AABB", box), MakeChunk("COMP", box)})});
    for (const ModelMesh& m : part.meshes) {
        MeshDescription d;
        d.name = m.material;
        d.vertexCount = std::uint16_t(m.positions.size());
        d.streams = {IndexStream(m.indices), Positions(m)};
        // The renderer places a rigid mesh's world box from this one, so it holds every vertex.
        if (!m.positions.empty()) {
            std::array<float, 6> box{};
            // Slots 0 to 2 hold the minimum and 3 to 5 the maximum, both started from the first
            // vertex.
            for (int k = 0; k < 3; ++k) box[std::size_t(k)] = box[std::size_t(k + 3)] = m.positions[0][std::size_t(k)];
            for (const auto& p : m.positions)
                for (int k = 0; k < 3; ++k) {
                    box[std::size_t(k)] = std::min(box[std::size_t(k)], p[std::size_t(k)]);
                    box[std::size_t(k + 3)] = std::max(box[std::size_t(k + 3)], p[std::size_t(k)]);
                }
            d.box = box;
        }
        for (const ModelEnvelope& e : m.envelopes) d.envelopes.push_back(WriteEnvelope({e.joint, e.members, 0}));
        chunk.children.push_back(MeshChunk(d));
    }
    return chunk;
}

// The 36-byte header holds the joint at 0, the part at 4, the pass mask at 9, the group at 10 and
// -1 at 32, with zeros between.
Chunk ModelInstanceChunk(const ModelInstance& instance) {
    Bytes head = Word(std::uint32_t(instance.joint));
    const Bytes part = Word(instance.part);
    head.insert(head.end(), part.begin(), part.end());
    head.insert(head.end(), {0, instance.passMask, instance.group, 0});
    head.resize(36, 0);
    const std::int32_t none = -1;
    std::memcpy(&head[32], &none, 4);
    return MakeChunk("MINS", {}, {MakeChunk("HEAD", head), MakeChunk("NAME", Text(instance.name))});
}

Bytes WriteModel(const Model& model) {
    Bytes head(28, 0);
    const Bytes count = Word(std::uint32_t(model.parts.size()));
    std::copy(count.begin(), count.end(), head.begin() + 20);
    head[24] = 1;
    Chunk mdlc = MakeChunk("MDLC", {}, {MakeChunk("HEAD", head)});
    for (const ModelPart& p : model.parts) mdlc.children.push_back(ModelPartChunk(p));
    // The instance count is the chunk's own payload here, while parts are counted inside the HEAD
    // chunk.
    Chunk mict = MakeChunk("MICT", Word(std::uint32_t(model.instances.size())));
    for (const ModelInstance& i : model.instances) mict.children.push_back(ModelInstanceChunk(i));
    return WriteChunkData("wrb", 34, true, MakeChunk("ROOT", {}, {mdlc, mict}));
}

// Appends a box with centre c and half sizes h. The bits of a corner's number pick its signs for
// x, y and z: corner 5, binary 101, lies at +x, -y, +z.
void AddBox(ModelMesh& mesh, const std::array<float, 3>& c, const std::array<float, 3>& h) {
    const auto first = std::uint16_t(mesh.positions.size());
    for (int i = 0; i < 8; ++i)
        mesh.positions.push_back({c[0] + (i & 1 ? h[0] : -h[0]), c[1] + (i & 2 ? h[1] : -h[1]),
                                  c[2] + (i & 4 ? h[2] : -h[2])});
    // Two triangles per face, wound outwards.
    static const std::uint16_t kFaces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                                {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    for (const auto& f : kFaces)
        for (std::uint16_t v : f) mesh.indices.push_back(std::uint16_t(first + v));
}

}  // namespace fixtures
