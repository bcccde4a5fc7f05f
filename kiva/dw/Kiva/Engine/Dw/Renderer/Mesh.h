// Meshes of model data: MESH chunks (Formats/chunks.txt, Formats/stream.txt) become an index
// buffer, one vertex buffer per vertex stream, a stream set and the skinning envelopes.
// Buffers are sub-blocks of the data's handle (or of the video-memory handle) so the bytes
// stay in the model data; without a handle they are new buffers filled from the data. Every
// count and offset is checked against its chunk: a stream that does not fit gets the 4-byte
// dummy buffer and an envelope that does not fit stays empty, each with a report. Built on
// the loading thread one mesh per step; drawn on the render thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/Renderer/ChunkTree.h>
#include <Kiva/Engine/Dw/Renderer/MeshStream.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Renderer {

class Mesh : public DwRendererFixedMemoryObject {
public:
    // A joint the mesh follows: a copy of its ENVD payload with the member table in native
    // order. Empty (no name, no members) when the payload's offsets or count do not fit.
    struct Envelope {
        bool Set(const std::uint8_t* payload, std::uint32_t length);
        std::vector<std::uint8_t> data;
        std::int32_t length = 0;
        std::int32_t memberCount = 0;
        std::int32_t value = 0;
        const char* jointName = nullptr;
        const std::uint8_t* members = nullptr;  // memberCount native u16, maybe unaligned
        std::uint16_t GetMember(std::int32_t index) const;
        const std::uint8_t* tables[3] = {};
    };

    explicit Mesh(std::uint32_t vertexStreams);
    ~Mesh() override;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Applies the stream set with buffers (by stream number), binds the index buffer and draws
    // its triangles over the vertex range. False (nothing drawn) without an index buffer.
    bool Draw(RenderInterface::VertexBuffer* const* buffers, std::uint32_t bufferCount) const;
    bool Draw() const { return Draw(vertexBuffers.data(), std::uint32_t(vertexBuffers.size())); }

    std::vector<Envelope> envelopes;
    std::string name;
    FixedName materialId{};
    std::uint32_t materialType = 0;
    FixedName parentId{};
    std::uint32_t parentType = 0;
    ::Varn::Kiva::Engine::Math::Aabb box{};
    DataStreamSetContainer streams;
    std::uint8_t compressedPosition = 0;
    std::int32_t positionTypeClass = 1;
    std::vector<RenderInterface::VertexBuffer*> vertexBuffers;
    RenderInterface::IndexBuffer* indexBuffer = nullptr;

    // The data sources of buffers made on sub-blocks; released with the mesh.
    std::vector<SubBlockSource*> sources;
    bool placedInArena = false;  // ended by its destructor only
};

class MeshContainer : public DwRendererFixedMemoryObject {
public:
    static constexpr std::uint32_t kNameCapacity = 32;
    // Name, part box and decode box from the part chunk (an MDL).
    MeshContainer(const ChunkView& part, std::int32_t capacity);
    ~MeshContainer() override;  // destroys its meshes in order
    MeshContainer(const MeshContainer&) = delete;
    MeshContainer& operator=(const MeshContainer&) = delete;

    void AddMesh(Mesh* mesh) { meshes.push_back(mesh); }

    char name[kNameCapacity] = {};
    std::int32_t capacity = 0;
    std::vector<Mesh*> meshes;
    ::Varn::Kiva::Engine::Math::Aabb partBox{}, modelBox{}, decodeBox{};
    std::int32_t versionA = 0, versionB = 0;
    std::uint8_t partFlag = 0;
};

// Builds mesh j of the part into the container: false when the part has no such MESH or its
// HEAD does not fit (nothing added). data is the handle the chunk's bytes lie in (null: new
// buffers filled from the bytes); vram the video-memory handle or null.
bool BuildMesh(MeshContainer& container, const ChunkView& part, std::uint32_t j,
               ::Varn::Kiva::Engine::Memory::Alternative::IHandle* data,
               ::Varn::Kiva::Engine::Memory::Alternative::IHandle* vram);

}  // namespace Varn::Kiva::Engine::Dw::Renderer
