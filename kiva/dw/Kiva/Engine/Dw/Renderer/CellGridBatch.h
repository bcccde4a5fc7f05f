// Cell grid batches: a model's square-celled ground grid whose cells list small elements, each
// a copy of one model part's first mesh with its own values. Each frame the visible cells are
// found by a quadtree walk, sorted near to far, and their elements' indices, vertices and
// per-vertex instance records are copied into the frame's dynamic geometry, drawn with one
// indexed draw. The grid and the meshes its elements use are checked once, when the batch is
// made; a damaged grid collects nothing. Drawing thread, apart from creation.
#pragma once
#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/Renderer/DynamicGeometryManager.h>
#include <Kiva/Engine/Dw/Renderer/ModelData.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Renderer {

class Mesh;

class CellGridBatch : public DwRendererFixedMemoryObject {
public:
    static constexpr std::uint32_t kCellBytes = 8;
    static constexpr std::uint32_t kElementBytes = 24;
    static constexpr std::uint32_t kInstanceRecordBytes = 40;

    // firstMeshes: the first mesh of each model part (null: the part has none). Registers with
    // the dynamic geometry manager.
    CellGridBatch(const ModelGrid& grid, const Mesh* const* firstMeshes, std::int32_t partCount);
    ~CellGridBatch() override;
    CellGridBatch(const CellGridBatch&) = delete;
    CellGridBatch& operator=(const CellGridBatch&) = delete;

    bool IsValid() const { return valid_; }
    // The grid's box, w = 1.
    ::Varn::Kiva::Engine::Math::Aabb GetBounds() const;
    // The test box of the block of size cells whose first cell is (ix, iz).
    ::Varn::Kiva::Engine::Math::Aabb BlockBox(std::uint32_t ix, std::uint32_t iz, std::uint32_t size) const;

    // The quadtree walk: each block whose first cell lies inside the grid is tested; a visible
    // one-cell block is a visible cell, recorded with the view z of its box centre.
    using BoxTest = bool (*)(void* user, const ::Varn::Kiva::Engine::Math::Aabb& box);
    void Walk(BoxTest test, void* user, const ::Varn::Kiva::Engine::Math::Matrix44& view,
              std::vector<DynamicGeometryManager::VisibleCell>& cells) const;
    // The frame's visible cells, near to far, copied into the dynamic geometry until it is full.
    void Collect();
    // One indexed draw of what Collect wrote; nothing when it wrote nothing.
    void Draw() const;
    // Every cell's box, white when visible, red otherwise.
    void DrawDebug() const;

    std::uint32_t firstIndex = 0, indexCount = 0, firstVertex = 0, vertexEnd = 0;

private:
    // A checked first mesh: its CPU indices and both vertex streams.
    struct Geometry {
        const Mesh* mesh = nullptr;
        const std::uint8_t* indices = nullptr;
        std::uint32_t indexCount = 0;
        const std::uint8_t* vertices = nullptr;
        const std::uint8_t* second = nullptr;
        std::uint32_t vertexCount = 0;
        std::uint32_t secondStride = 0;
    };
    static bool ReadGeometry(const Mesh* mesh, Geometry* out);
    bool Check(const Mesh* const* firstMeshes, std::int32_t partCount);
    std::uint32_t CellElementCount(std::uint32_t cell) const;
    std::uint32_t CellFirstElement(std::uint32_t cell) const;

    ModelGrid grid_;
    std::vector<Geometry> parts_;
    float x0_ = 0, z0_ = 0, size_ = 0;
    std::uint32_t nx_ = 0, nz_ = 0;
    bool valid_ = false;
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
