/*
 * Builds drawable meshes out of a part's chunks and owns what they need until the container is
 * destroyed. MeshContainer reads the part's name and boxes, then BuildMesh is called per mesh
 * index and adds its result to the container. Stream 0 of a mesh holds the indices and later
 * streams hold vertices, placed on the caller's memory blocks or copied into new buffers. Damaged
 * streams and envelopes are reported but keep their slot, so numbering stays intact. Mesh::Draw
 * works from the finished index buffer and stream set.
 */
#include <Kiva/Engine/Dw/Renderer/Mesh.h>
#include <Kiva/Engine/Dw/Renderer/RendererReport.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace RI = RenderInterface;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Mem = ::Varn::Kiva::Engine::Memory;
using ::Varn::Kiva::Engine::Math::Vector;

namespace {

constexpr Mem::AllocTag kMeshTag = Mem::MakeTag("Kiva.Dw.Renderer.MeshFac");
constexpr std::uint32_t kTriangleList = 4;
constexpr std::uint32_t kTriangleStrip = 5;

// Builds the value from single bytes, so it depends neither on the host's byte order nor on
// alignment: 0x01, 0x2C gives 300.
std::uint16_t BE16(const std::uint8_t* p) { return std::uint16_t(p[0] << 8 | p[1]); }

// Leaves out as it was when the chunk has no payload of the full id size.
void ReadId(const ChunkView& mesh, const char* tag, FixedName& out) {
    const std::uint8_t* id = mesh.FindChild(tag).Payload(0, sizeof out.chars);
    if (id) std::memcpy(out.chars, id, sizeof out.chars);
}

void ReadBox(const ChunkView& holder, ::Varn::Kiva::Engine::Math::Aabb& box) {
    const ChunkView inner = holder.FindChild("AABB");
    float f[6] = {};
    // All six floats are read before the box is touched, so a short chunk cannot leave it half
    // changed.
    for (std::uint32_t i = 0; i < 6; ++i)
        if (!inner.ReadF32(4 * i, &f[i])) return;
    box.min = Vector(f[0], f[1], f[2], 0.0f);
    box.max = Vector(f[3], f[4], f[5], 0.0f);
}

}  // namespace

// Works on a private copy of the payload. Offsets are checked before any pointer is formed, so a
// false return leaves everything except data and length at the defaults. The pointers set at the
// end lead into data, which must not be resized or reassigned afterwards.
bool Mesh::Envelope::Set(const std::uint8_t* payload, std::uint32_t size) {
    *this = Envelope{};
    data.assign(payload, payload + size);
    length = std::int32_t(size);
    // The header is seven 16-bit values, hence 14 bytes.
    if (size < 14) {
        Report(2, "!!! Error !!! envelope of %u bytes\n", size);
        return false;
    }
    std::uint16_t header[7];
    for (int i = 0; i < 7; ++i) header[i] = BE16(&data[std::size_t(2 * i)]);
    const std::uint32_t nameOffset = header[0], count = header[1], memberOffset = header[2];
    // The terminating zero has to lie inside the payload, because jointName is later read as a C
    // string.
    const bool nameFits = nameOffset < size && std::memchr(&data[nameOffset], 0, size - nameOffset) != nullptr;
    // Members take two bytes each: in 40 bytes, offset 30 with 5 members ends exactly at 40 and
    // fits, while 6 would need 42.
    const bool membersFit = std::uint64_t(memberOffset) + 2u * count <= size;
    const bool tablesFit = header[3] <= size && header[5] <= size && header[6] <= size;
    if (!nameFits || !membersFit || !tablesFit) {
        Report(2, "!!! Error !!! envelope offsets past its %u bytes\n", size);
        return false;
    }
    memberCount = std::int32_t(count);
    value = header[4];
    jointName = reinterpret_cast<const char*>(&data[nameOffset]);
    // The copy is the envelope's own, so the member table is made native in place.
    std::uint8_t* table = &data[memberOffset];
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint16_t v = BE16(table + 2 * i);
        // Copied bytewise because the file's offset may be odd, which would misalign a direct
        // 16-bit write. GetMember reads the same way.
        std::memcpy(table + 2 * i, &v, 2);
    }
    members = count ? table : nullptr;
    tables[0] = &data[0] + header[3];
    tables[1] = &data[0] + header[5];
    tables[2] = &data[0] + header[6];
    return true;
}

// An index out of range gives 0, which a caller cannot tell from a stored member of 0.
std::uint16_t Mesh::Envelope::GetMember(std::int32_t index) const {
    std::uint16_t v = 0;
    if (members && index >= 0 && index < memberCount) std::memcpy(&v, members + 2 * index, 2);
    return v;
}

Mesh::Mesh(std::uint32_t vertexStreams) { vertexBuffers.reserve(vertexStreams); }

// Buffers go first, since those made on sub-blocks were built over the sources deleted last.
Mesh::~Mesh() {
    for (RI::VertexBuffer* buffer : vertexBuffers) delete buffer;
    delete indexBuffer;
    for (SubBlockSource* source : sources) delete source;
}

// Draws with the vertex buffers the caller passes, which need not be the mesh's own. Returns
// false, with nothing set or drawn, when there is no index buffer.
bool Mesh::Draw(RI::VertexBuffer* const* buffers, std::uint32_t bufferCount) const {
    if (!indexBuffer) return false;
    streams.Apply(buffers, bufferCount);
    RI::renderSetIndices(indexBuffer);
    // Format 1 has four-byte indices, other formats two-byte ones: 600 bytes are 150 or 300
    // indices.
    const std::uint32_t indices = indexBuffer->desc.size / (indexBuffer->desc.format == 1 ? 4 : 2);
    // The call takes the highest vertex index, not a count; the test keeps a count of 0 from
    // wrapping round.
    const std::uint32_t last = streams.vertexCount ? streams.vertexCount - 1u : 0u;
    RI::DrawIndexedPrimitive(streams.strip ? kTriangleStrip : kTriangleList, 0, last, 0, indices);
    return true;
}

MeshContainer::MeshContainer(const ChunkView& part, std::int32_t meshCapacity) : capacity(meshCapacity) {
    // A negative capacity is taken as 0, as its conversion to size_t would ask for a huge reserve.
    meshes.reserve(std::size_t(std::max(0, meshCapacity)));
    const ChunkView nameChunk = part.FindChild("NAME");
    if (nameChunk.IsValid())
        nameChunk.ReadText(0, name, kNameCapacity);
    else
        part.FindChild("HEAD").ReadText(0, name, kNameCapacity);
    const ChunkView boxes = part.FindChild("AABB");
    ReadBox(boxes, partBox);
    const ChunkView comp = boxes.FindChild("COMP");
    float f[6] = {};
    bool all = comp.IsValid();
    for (std::uint32_t i = 0; all && i < 6; ++i) all = comp.ReadF32(4 * i, &f[i]);
    // The decode box changes only when COMP exists and yields all six floats; the loop stops at
    // the first failed read.
    if (all) {
        decodeBox.min = Vector(f[0], f[1], f[2], 0.0f);
        decodeBox.max = Vector(f[3], f[4], f[5], 0.0f);
    }
}

// A mesh in the arena has only its destructor run, because its memory is not a heap block of its
// own. The flag was stored when the mesh was made, so the state of fixed memory now does not
// matter.
MeshContainer::~MeshContainer() {
    for (Mesh* mesh : meshes) {
        if (mesh->placedInArena)
            mesh->~Mesh();
        else
            delete mesh;
    }
}

namespace {

}  // namespace

// Returns false, adding nothing, only when the header is missing or the mesh cannot be allocated.
// Other damage is tolerated and the mesh is still added.
bool BuildMesh(MeshContainer& container, const ChunkView& part, std::uint32_t j, Alt::IHandle* data,
               Alt::IHandle* vram) {
    const ChunkView chunk = part.FindChild("MESH", j);
    const std::uint8_t* head = chunk.FindChild("HEAD").Payload(0, 12);
    if (!head) {
        Report(2, "!!! Error !!! mesh %u of part '%s' has no header\n", j, container.name);
        return false;
    }
    const std::uint32_t streamCount = head[2], envelopeCount = head[3];
    const bool inArena = IsFixedMemoryActive();
    // The count in the header includes the index stream, so 3 streams reserve room for 2 vertex
    // buffers.
    Mesh* mesh = new (kMeshTag) Mesh(streamCount ? streamCount - 1 : 0);
    if (!mesh) return false;
    mesh->placedInArena = inArena;
    mesh->streams.strip = head[0] != 0;
    mesh->streams.vertexCount = BE16(head + 8);
    mesh->streams.secondCount = BE16(head + 10);
    char text[256] = {};
    chunk.FindChild("STR").ReadText(0, text, sizeof text);
    mesh->name = text;
    ReadId(chunk, "RSID", mesh->materialId);
    chunk.FindChild("RSTP").ReadU32(0, &mesh->materialType);
    ReadId(chunk, "PRID", mesh->parentId);
    chunk.FindChild("PRTP").ReadU32(0, &mesh->parentType);
    ReadBox(chunk.FindChild("AABB"), mesh->box);

    auto* base = data ? static_cast<std::uint8_t*>(data->GetAddress()) : nullptr;
    for (std::uint32_t s = 0; s < streamCount; ++s) {
        const ChunkView stms = chunk.FindChild("STMS", s);
        // The data is ours to convert in place: the views are read-only only to keep walks honest.
        auto* record = const_cast<std::uint8_t*>(stms.Payload(0, stms.PayloadSize()));
        const std::uint32_t size = stms.PayloadSize();
        // Conversion writes into the caller's chunk memory and must come before the record is
        // read. A damaged stream is replaced by an empty record, which the IsValid tests below
        // catch.
        const bool fits = record && ConvertStreamToNative(record, size) != StreamConversion::kDamaged;
        const StreamRecord stream = fits ? StreamRecord(record, size) : StreamRecord();
        // Sub-block buffers need an offset from the start of the data block: a record 0x400 bytes
        // in, with its data at 0x40, gives 0x440. This requires the chunks to lie inside that
        // block.
        const std::uint32_t dataOffset =
            base && stream.IsValid() ? std::uint32_t(record - base) + stream.GetDataOffset() : 0;
        if (s == 0) {
            // An unusable index stream is skipped without a report; the vertex streams are still
            // built.
            if (!stream.IsValid() || stream.GetElementCount() != 1 || !stream.IsInline()) continue;
            const std::uint32_t length = stream.GetDataLength();
            if (data) {
                mesh->indexBuffer = BufferOnSubBlock<RI::IndexBuffer>(
                    data, dataOffset, length, 4, "Kiva.Dw.Renderer.MeshFactory.IndexBuffer", mesh->sources,
                    [](RI::OwnedPtr<RI::IndexBuffer>& out, const RI::DataSource& src) {
                        return RI::CreateIndexBuffer(out, 0, 0, src);
                    });
            } else {
                RI::OwnedPtr<RI::IndexBuffer> made;
                // Without a block to build on, the indices are copied into a new buffer.
                mesh->indexBuffer = RI::CreateIndexBuffer(made, length, 0, 2, 0);
                // Gives up the local hold, leaving the pointer to the mesh, whose destructor
                // deletes it.
                made.release();
                if (mesh->indexBuffer) mesh->indexBuffer->Write(0, length, record + stream.GetDataOffset());
            }
            continue;
        }
        // Vertex streams are numbered from 0, so stream 1 becomes number 0 and matches its place
        // in vertexBuffers.
        const std::int32_t number = std::int32_t(s - 1);
        RI::VertexBuffer* buffer = nullptr;
        std::uint32_t location = 0;
        if (!stream.IsValid()) {
            Report(2, "!!! Error !!! stream %u of mesh '%s' does not fit its chunk\n", s, mesh->name.c_str());
        } else if (stream.IsInline() && data) {
            buffer = VertexBufferOnSubBlock(data, dataOffset, stream.GetDataLength(), 4,
                                            "Kiva.Dw.Renderer.MeshFactory.VertexBuffer", mesh->sources);
        } else if (stream.IsInline()) {
            // Inline data is copied when no block was passed.
            buffer = NewVertexBuffer(stream.GetDataLength(), record + stream.GetDataOffset());
        } else if (vram && stream.GetLocationOffset(&location)) {
            buffer = VertexBufferOnSubBlock(vram, location, stream.GetDataLength(), 128,
                                            "Dw.Renderer.MeshFactory.VertexBuffer", mesh->sources);
        }
        if (!buffer) buffer = NewVertexBuffer(kDummyVertexBufferBytes, nullptr);
        mesh->vertexBuffers.push_back(buffer);
        // An invalid stream keeps its placeholder buffer but adds no elements to the stream set.
        if (!stream.IsValid()) continue;

        auto* list = new (kMeshTag) StreamElementList();
        if (!list) continue;
        list->elements.reserve(32);
        for (std::int32_t i = 0; i < stream.GetElementCount(); ++i) {
            const StreamElementDescriptor e = stream.GetElement(i);
            list->elements.push_back({number, e.offset, stream.GetStride(), e.count, e.typeClass, e.semantic, e.extra});
            // Semantic 0 is the position; type classes 0 and 4 mark it as compressed, and the
            // class is kept for whoever decodes it.
            if (e.semantic == 0 && (e.typeClass == 0 || e.typeClass == 4)) {
                mesh->compressedPosition = 1;
                mesh->positionTypeClass = std::int32_t(e.typeClass);
            }
        }
        list->tag = stream.GetTag();
        // A list without elements is freed here and never reaches the stream set.
        if (list->elements.empty()) {
            delete list;
            continue;
        }
        const bool position = std::any_of(list->elements.begin(), list->elements.end(),
                                          [](const StreamElementRecord& r) { return r.semantic == 0; });
        mesh->streams.AddStream(list, position ? DataStreamSetContainer::kHasPosition : DataStreamSetContainer::kNoPosition);
    }

    if (envelopeCount) {
        // Sized once before the envelopes are filled, so none of them is moved after its pointers
        // are set. A missing envelope keeps an empty entry, which holds later ones at the index
        // MatrixCollector uses for them.
        mesh->envelopes.resize(envelopeCount);
        for (std::uint32_t i = 0; i < envelopeCount; ++i) {
            const ChunkView envd = chunk.FindChild("ENVD", i);
            const std::uint8_t* payload = envd.Payload(0, envd.PayloadSize());
            if (payload)
                mesh->envelopes[i].Set(payload, envd.PayloadSize());
            else
                Report(2, "!!! Error !!! envelope %u of mesh '%s' is missing\n", i, mesh->name.c_str());
        }
    }
    // From here the container owns the mesh and destroys it.
    container.AddMesh(mesh);
    return true;
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
