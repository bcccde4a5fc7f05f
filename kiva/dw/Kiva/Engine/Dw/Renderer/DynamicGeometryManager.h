// The frame's dynamic geometry: double-buffered index, vertex and instance streams that batches
// fill on the CPU each frame (at most 0x3000 index, 0xC000 vertex and 0x3C000 instance bytes a
// frame) and that are uploaded once before the first draw from them. One exists at a time;
// drawing thread only.
#pragma once
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Renderer {

class CellGridBatch;

class DynamicGeometryManager : public DwRendererMemoryObject {
public:
    static constexpr std::uint32_t kIndexBytes = 0x3000;
    static constexpr std::uint32_t kVertexBytes = 0xC000;
    static constexpr std::uint32_t kInstanceBytes = 0x3C000;

    struct WritePositions {
        std::uint32_t indexOffset = 0;   // bytes of the index stream already used
        std::uint32_t vertexOffset = 0;  // bytes of the vertex stream already used
        std::uint8_t* indices = nullptr;
        std::uint8_t* vertices = nullptr;
        std::uint8_t* instances = nullptr;
    };
    // A visible cell of the batch being collected and its view depth.
    struct VisibleCell {
        std::uint32_t cell;
        float depth;
    };

    // Publishes itself; a stream whose memory cannot be had takes nothing (reported).
    DynamicGeometryManager();
    ~DynamicGeometryManager() override;
    DynamicGeometryManager(const DynamicGeometryManager&) = delete;
    DynamicGeometryManager& operator=(const DynamicGeometryManager&) = delete;

    void RegisterBatch(CellGridBatch* batch);
    void UnregisterBatch(CellGridBatch* batch);
    const std::vector<CellGridBatch*>& GetBatches() const { return batches_; }

    // Flips to the other set and empties it.
    void BeginFrame();
    WritePositions GetWritePositions() const;
    // Granted whole or not at all: false when any stream's frame total would pass its limit.
    bool Reserve(std::uint32_t indexBytes, std::uint32_t vertexBytes, std::uint32_t instanceBytes);
    // The current set's vertex and instance buffers (streams 0 and 1).
    RenderInterface::VertexBuffer* const* GetVertexBuffers() const { return sets_[current_].vertexBuffers; }
    // Uploads what the frame wrote (once), binds the current index buffer and draws a triangle
    // list over vertices first to end - 1.
    void Draw(std::uint32_t firstIndex, std::uint32_t indexCount, std::uint32_t firstVertex, std::uint32_t vertexEnd);

    std::uint32_t GetUsed(int stream) const { return used_[stream]; }
    std::int32_t GetCurrentSet() const { return current_; }
    std::vector<VisibleCell>& VisibleCells() { return visible_; }

private:
    struct Set {
        std::uint8_t* memory[3] = {};
        RenderInterface::OwnedPtr<RenderInterface::IndexBuffer> indexBuffer;
        RenderInterface::OwnedPtr<RenderInterface::VertexBuffer> vertexBuffer, instanceBuffer;
        RenderInterface::VertexBuffer* vertexBuffers[2] = {};
    };
    Set sets_[2];
    std::int32_t current_ = 0;
    std::uint32_t used_[3] = {0, 0, 0};
    std::uint32_t uploaded_[3] = {0, 0, 0};
    std::vector<CellGridBatch*> batches_;
    std::vector<VisibleCell> visible_;
};

// The published manager, or null.
DynamicGeometryManager* GetDynamicGeometryManager();

}  // namespace Varn::Kiva::Engine::Dw::Renderer
