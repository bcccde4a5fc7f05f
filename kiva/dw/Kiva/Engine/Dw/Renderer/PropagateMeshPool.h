// The propagate-mesh pool: geometry that generators write on the processor every frame, within
// a fixed budget, uploaded once per buffer and drawn from there. Two buffer sets alternate by
// frame, so the set a frame writes is never the one the previous frame drew from. The draw
// manager owns the one pool; generators reach it through GetPropagateMeshPool. Every block is
// made by the constructor: a frame allocates nothing. Main thread only.
#pragma once
#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Common/Math/Frustum.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Renderer {

class DrawContext;
class PropagateMeshPool;

// The view frustum the pool culls registrants with.
class CullingVolume : public DwRendererMemoryObject {
public:
    // The planes of view x projection.
    void Setup(const Math::Matrix44& view, const Math::Matrix44& projection);
    // False when the box lies wholly outside one plane.
    bool Intersects(const Math::Aabb& box) const;
    const Math::Matrix44& GetViewProjection() const { return viewProjection_; }

private:
    Math::Matrix44 viewProjection_;
    Math::Frustum frustum_{};
};

// A generator of propagate-mesh geometry: it writes its pieces into the current set during
// BeginFrame and says where they lie. Neither runs while visible is clear.
class PropagateMeshGenerator {
public:
    virtual ~PropagateMeshGenerator() = default;
    // GetWritePositions, then Reserve per piece before writing it; stop at the first refusal.
    virtual void Generate(PropagateMeshPool& pool) = 0;
    // The world box of what was written; false draws it unculled.
    virtual bool GetBounds(Math::Aabb& out) const { return (void)out, false; }
    std::uint8_t visible = 1;
};

// A generator's entry in the pool and the range it drew into. Registers itself when made and
// unregisters when it goes (nothing when no pool exists).
class PropagateMeshRegistrant {
public:
    explicit PropagateMeshRegistrant(PropagateMeshGenerator* owner);
    ~PropagateMeshRegistrant();
    PropagateMeshRegistrant(const PropagateMeshRegistrant&) = delete;
    PropagateMeshRegistrant& operator=(const PropagateMeshRegistrant&) = delete;

    // Inside the pool's view frustum (or unbounded): binds the current vertex buffers and
    // draws the range; nothing when the index count is 0.
    void Draw(PropagateMeshPool& pool);

    PropagateMeshGenerator* owner;
    std::uint32_t startIndex = 0, indexCount = 0, firstVertex = 0, endVertex = 0;
    // The generator's vertex layout of the two streams.
    std::uint32_t strides[2] = {0, 0};
    RenderInterface::VertexDeclaration* declaration = nullptr;
    PropagateMeshPool* pool = nullptr;  // the pool it registered with
};

class PropagateMeshPool : public DwRendererMemoryObject {
public:
    static constexpr std::uint32_t kIndexBytes = 12288;     // 6,144 16-bit indices
    static constexpr std::uint32_t kVertex1Bytes = 49152;
    static constexpr std::uint32_t kVertex2Bytes = 245760;
    static constexpr std::uint32_t kAlignment = 128;
    static constexpr std::uint32_t kScratchReserve = 1024;
    static constexpr const char* kLabel = "Kiva.Dw.Renderer.PropagateMesh";

    // A generator's record in the scratch list.
    struct ScratchEntry {
        void* item = nullptr;
        std::uint32_t value = 0;
    };

    struct WritePositions {
        std::uint32_t indexBytesUsed = 0;
        std::uint16_t* indices = nullptr;
        std::uint32_t vertex1BytesUsed = 0, vertex2BytesUsed = 0;
        std::uint8_t* vertices1 = nullptr;
        std::uint8_t* vertices2 = nullptr;
    };

    // The two sets from the resource separate heap, the view frustum; becomes the process's
    // pool. A block that cannot be had leaves its set without room (reported at level 2).
    // The context (the draw manager's) must outlive the pool.
    explicit PropagateMeshPool(DrawContext& context);
    ~PropagateMeshPool() override;
    PropagateMeshPool(const PropagateMeshPool&) = delete;
    PropagateMeshPool& operator=(const PropagateMeshPool&) = delete;

    void Register(PropagateMeshRegistrant* registrant);
    // The first occurrence goes; the rest keep their order.
    void Unregister(PropagateMeshRegistrant* registrant);

    // Flips the set and clears the counts; with the context's propagate-mesh flag set, builds
    // the culling projection, runs the visible generators and uploads the bytes used.
    void BeginFrame();
    WritePositions GetWritePositions();
    // Granted whole or not at all; each request is compared with the room left.
    bool Reserve(std::uint32_t indexBytes, std::uint32_t vertex1Bytes, std::uint32_t vertex2Bytes);
    void GetCurrentVertexBuffers(RenderInterface::VertexBuffer*& first, RenderInterface::VertexBuffer*& second) const;
    // Triangle list from the current index buffer, base vertex 0, vertices first to end - 1.
    void DrawIndexed(std::uint32_t startIndex, std::uint32_t indexCount, std::uint32_t firstVertex,
                     std::uint32_t endVertex);
    // The pool's states and the visible registrants' draws.
    void Draw();

    std::int32_t GetCurrentSet() const { return current_; }
    std::uint32_t GetIndexBytesUsed() const { return used_[0]; }
    std::uint32_t GetVertex1BytesUsed() const { return used_[1]; }
    std::uint32_t GetVertex2BytesUsed() const { return used_[2]; }
    const CullingVolume* GetViewFrustum() const { return frustum_; }
    const Math::Matrix44& GetCullingProjection() const { return cullingProjection_; }
    std::vector<ScratchEntry>& Scratch() { return scratch_; }
    const std::vector<PropagateMeshRegistrant*>& Registrants() const { return registrants_; }
    RenderInterface::IndexBuffer* GetIndexBuffer(int set) const { return sets_[set].indexBuffer.get(); }
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* GetMemory(int set, int block) const {
        return sets_[set].memory[block];
    }

    // The culling near and far planes from the camera's near plane n and the distance: min and
    // max of the two, far at least 0.01 beyond near.
    static void CullingRange(float cameraNear, float distance, float& nearOut, float& farOut);

private:
    struct BufferSet {
        // 0 index memory, 1 vertex memory 1, 2 vertex memory 2.
        ::Varn::Kiva::Engine::Memory::Alternative::IHandle* memory[3] = {};
        RenderInterface::OwnedPtr<RenderInterface::IndexBuffer> indexBuffer;
        RenderInterface::OwnedPtr<RenderInterface::VertexBuffer> vertexBuffer1, vertexBuffer2;
    };
    std::uint8_t* Address(int block) const;
    bool Active() const;

    BufferSet sets_[2];
    std::int32_t current_ = 0;
    std::uint32_t used_[3] = {0, 0, 0};
    CullingVolume* frustum_ = nullptr;
    std::vector<ScratchEntry> scratch_;
    std::vector<PropagateMeshRegistrant*> registrants_;
    ::Varn::Kiva::Engine::Memory::Alternative::ISpace* heap_ = nullptr;
    Math::Matrix44 cullingProjection_;
    DrawContext& context_;
};

// The process's pool, or null.
PropagateMeshPool* GetPropagateMeshPool();

}  // namespace Varn::Kiva::Engine::Dw::Renderer
