/*
 * Gathers geometry written by the CPU during a frame and streams it into index, vertex and
 * instance buffers. Two sets of memory and buffers take turns, one per frame, and share one pair
 * of counters per stream: bytes reserved and bytes uploaded. A frame starts with BeginFrame; a
 * writer then takes GetWritePositions, claims its bytes with Reserve, and Draw uploads what is new
 * before drawing. Bytes must be in place before the next Draw, as each range is uploaded once.
 */
#include <Kiva/Engine/Dw/Renderer/DynamicGeometryManager.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/Renderer/RendererReport.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Space.h>

#include <algorithm>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Mem = ::Varn::Kiva::Engine::Memory;

namespace {
DynamicGeometryManager* gManager = nullptr;
// Stream order is index, vertex, instance; the memory blocks, both counters and the requests in
// Reserve are indexed the same way.
constexpr std::uint32_t kLimits[3] = {DynamicGeometryManager::kIndexBytes, DynamicGeometryManager::kVertexBytes,
                                      DynamicGeometryManager::kInstanceBytes};
}  // namespace

DynamicGeometryManager* GetDynamicGeometryManager() { return gManager; }

DynamicGeometryManager::DynamicGeometryManager() {
    for (Set& set : sets_) {
        for (int s = 0; s < 3; ++s) {
            set.memory[s] = static_cast<std::uint8_t*>(MemorySpace()->Allocate(kLimits[s], Mem::MakeTag("Kiva.Dw.Renderer.DynGeo")));
            if (!set.memory[s]) Report(2, "[DynamicGeometryManager] no %u-byte block: that stream takes nothing\n", kLimits[s]);
        }
        RI::CreateIndexBuffer(set.indexBuffer, kIndexBytes, 0, 0, 0);
        RI::CreateVertexBuffer(set.vertexBuffer, kVertexBytes, 0, 0);
        RI::CreateVertexBuffer(set.instanceBuffer, kInstanceBytes, 0, 0);
        set.vertexBuffers[0] = set.vertexBuffer.get();
        set.vertexBuffers[1] = set.instanceBuffer.get();
    }
    gManager = this;
}

DynamicGeometryManager::~DynamicGeometryManager() {
    // A manager constructed later has replaced the pointer, and it must stay reachable when an
    // older one is destroyed.
    if (gManager == this) gManager = nullptr;
    for (Set& set : sets_)
        for (std::uint8_t*& m : set.memory) {
            if (m) Mem::FreeBlock(m);
            m = nullptr;
        }
}

void DynamicGeometryManager::RegisterBatch(CellGridBatch* batch) {
    if (batch && std::find(batches_.begin(), batches_.end(), batch) == batches_.end()) batches_.push_back(batch);
}

void DynamicGeometryManager::UnregisterBatch(CellGridBatch* batch) {
    const auto at = std::find(batches_.begin(), batches_.end(), batch);
    if (at != batches_.end()) batches_.erase(at);
}

void DynamicGeometryManager::BeginFrame() {
    // The index goes 0, 1, 0, so the set filled last frame is left untouched during this one.
    current_ = 1 - current_;
    for (int s = 0; s < 3; ++s) used_[s] = uploaded_[s] = 0;
}

// The positions are the current ends of the streams, so take them before Reserve, which moves
// those ends past the claimed bytes.
DynamicGeometryManager::WritePositions DynamicGeometryManager::GetWritePositions() const {
    const Set& set = sets_[current_];
    WritePositions w;
    w.indexOffset = used_[0];
    w.vertexOffset = used_[1];
    if (set.memory[0]) w.indices = set.memory[0] + used_[0];
    if (set.memory[1]) w.vertices = set.memory[1] + used_[1];
    if (set.memory[2]) w.instances = set.memory[2] + used_[2];
    return w;
}

bool DynamicGeometryManager::Reserve(std::uint32_t indexBytes, std::uint32_t vertexBytes, std::uint32_t instanceBytes) {
    const std::uint32_t requests[3] = {indexBytes, vertexBytes, instanceBytes};
    for (int s = 0; s < 3; ++s) {
        // Compared with the room left, so a huge request cannot wrap the total.
        const std::uint32_t room = sets_[current_].memory[s] ? kLimits[s] - used_[s] : 0;
        // No counter has moved yet, so a refusal leaves all three streams unchanged. With a limit
        // of 1000 and 900 used, 100 bytes fit and 101 are refused.
        if (requests[s] > room) return false;
    }
    for (int s = 0; s < 3; ++s) used_[s] += requests[s];
    return true;
}

void DynamicGeometryManager::Draw(std::uint32_t firstIndex, std::uint32_t indexCount, std::uint32_t firstVertex,
                                  std::uint32_t vertexEnd) {
    Set& set = sets_[current_];
    // Only the bytes written since the last upload go to the device.
    RI::D3d9::BufferImp<RI::IndexBufferDesc>* index = set.indexBuffer.get();
    if (index && used_[0] > uploaded_[0]) index->Write(uploaded_[0], used_[0] - uploaded_[0], set.memory[0] + uploaded_[0]);
    if (set.vertexBuffer && used_[1] > uploaded_[1])
        set.vertexBuffer->Write(uploaded_[1], used_[1] - uploaded_[1], set.memory[1] + uploaded_[1]);
    if (set.instanceBuffer && used_[2] > uploaded_[2])
        set.instanceBuffer->Write(uploaded_[2], used_[2] - uploaded_[2], set.memory[2] + uploaded_[2]);
    for (int s = 0; s < 3; ++s) uploaded_[s] = used_[s];
    RI::renderSetIndices(set.indexBuffer.get());
    // An empty draw still uploads the pending bytes and sets the index buffer.
    if (indexCount == 0 || vertexEnd <= firstVertex) return;
    // vertexEnd is exclusive but the call takes the last vertex: 100 to 104 passes 100 and 103.
    RI::DrawIndexedPrimitive(RI::kPrimitiveTriangles, firstVertex, vertexEnd - 1, firstIndex, indexCount);
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
