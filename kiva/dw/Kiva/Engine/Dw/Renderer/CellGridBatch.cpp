/*
 * Turns a model's grid of big-endian cell and element records into one frame's batch of copied
 * geometry. Construction validates the whole grid and caches mesh pointers in parts_; the later
 * steps index that data without checking it again, relying on valid_. Collect walks the cells,
 * sorts the visible ones by depth and writes their geometry at the manager's write positions. Draw
 * reads the public counters that Collect leaves behind, so Collect must run first in the frame.
 * The meshes must outlive the batch, because parts_ points into their CPU data.
 */
#include <Kiva/Engine/Dw/Renderer/CellGridBatch.h>

#include <Kiva/Engine/Common/Math/Frustum.h>
#include <Kiva/Engine/Dw/RenderInterface/DebugDraw.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/Mesh.h>
#include <Kiva/Engine/Dw/Renderer/RendererReport.h>

#include <algorithm>
#include <cstring>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
using ::Varn::Kiva::Engine::Math::Aabb;
using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Vector;

namespace {

std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
std::uint16_t Be16(const std::uint8_t* p) { return std::uint16_t(p[0] << 8 | p[1]); }
float BeF32(const std::uint8_t* p) {
    const std::uint32_t bits = Be32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Has the BoxTest signature so that Walk can call it; user must point to a Frustum. The test wants
// a centre and half extents, so a side from 2 to 10 becomes centre 6 and half 4.
bool BoxVisible(void* user, const Aabb& box) {
    const auto* frustum = static_cast<const ::Varn::Kiva::Engine::Math::Frustum*>(user);
    const Vector centre((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f, 1.0f);
    const Vector half((box.max.x - box.min.x) * 0.5f, (box.max.y - box.min.y) * 0.5f, (box.max.z - box.min.z) * 0.5f, 0.0f);
    return ::Varn::Kiva::Engine::Math::FrustumIntersectsBox(*frustum, centre, half) != 0;
}

const RI::DataSource* SourceOf(const RI::VertexBuffer* b) { return b ? b->source : nullptr; }

}  // namespace

// An invalid batch still registers, and Collect then leaves its counters at zero. Damage is
// reported only for a grid marked valid, so a model without one stays silent.
CellGridBatch::CellGridBatch(const ModelGrid& grid, const Mesh* const* firstMeshes, std::int32_t partCount) : grid_(grid) {
    valid_ = Check(firstMeshes, partCount);
    if (!valid_ && grid.valid) Report(2, "!!! Error !!! the model's cell grid is damaged: it draws nothing\n");
    if (DynamicGeometryManager* manager = GetDynamicGeometryManager()) manager->RegisterBatch(this);
}

CellGridBatch::~CellGridBatch() {
    if (DynamicGeometryManager* manager = GetDynamicGeometryManager()) manager->UnregisterBatch(this);
}

bool CellGridBatch::ReadGeometry(const Mesh* mesh, Geometry* out) {
    if (!mesh || !mesh->indexBuffer || mesh->indexBuffer->desc.format != 0 || mesh->vertexBuffers.size() < 2 ||
        mesh->streams.entries.size() < 2)
        return false;
    const RI::DataSource* indices = mesh->indexBuffer->source;
    const RI::DataSource* first = SourceOf(mesh->vertexBuffers[0]);
    const RI::DataSource* second = SourceOf(mesh->vertexBuffers[1]);
    const StreamElementList* list0 = mesh->streams.entries[0].list;
    const StreamElementList* list1 = mesh->streams.entries[1].list;
    if (!indices || !first || !second || !list0 || !list1 || list0->elements.empty() || list1->elements.empty()) return false;
    const std::int32_t stride0 = list0->elements[0].stride, stride1 = list1->elements[0].stride;
    // The first stream is copied as whole 8-byte vertices. Collect takes 16 bytes at offset 20
    // from each vertex of the second, which therefore needs a stride of at least 20 + 16 = 36.
    if (stride0 != 8 || stride1 < 36) return false;
    out->mesh = mesh;
    out->indices = static_cast<const std::uint8_t*>(indices->GetData());
    out->indexCount = indices->GetSize() / 2;
    out->vertices = static_cast<const std::uint8_t*>(first->GetData());
    out->vertexCount = first->GetSize() / 8;
    out->second = static_cast<const std::uint8_t*>(second->GetData());
    out->secondStride = std::uint32_t(stride1);
    if (!out->indices || !out->vertices || !out->second) return false;
    // Multiplied in 64 bits, so a large vertex count times the stride can't wrap and pass the
    // test.
    if (std::uint64_t(second->GetSize()) < std::uint64_t(out->vertexCount) * out->secondStride) return false;
    // An index past the mesh's vertices would read beyond the element's copy.
    for (std::uint32_t i = 0; i < out->indexCount; ++i) {
        std::uint16_t v;
        std::memcpy(&v, out->indices + 2 * i, 2);
        if (v >= out->vertexCount) return false;
    }
    return true;
}

// Goes through the elements of every cell, so a part that no element names is never read and its
// missing mesh does not fail the grid.
bool CellGridBatch::Check(const Mesh* const* firstMeshes, std::int32_t partCount) {
    if (!grid_.valid || grid_.headerSize < 48) return false;
    x0_ = BeF32(grid_.header + 4);
    z0_ = BeF32(grid_.header + 8);
    nx_ = Be16(grid_.header + 12);
    nz_ = Be16(grid_.header + 14);
    size_ = BeF32(grid_.header + 16);
    const std::uint64_t cells = std::uint64_t(nx_) * nz_;
    if (cells * kCellBytes > grid_.cellsSize) return false;
    const std::uint64_t elements = grid_.elementsSize / kElementBytes;
    parts_.assign(std::size_t(std::max(partCount, 0)), Geometry{});
    // 0 means not looked at yet, 1 usable, 2 refused. A mesh shared by many elements thus has its
    // indices scanned only once.
    std::vector<std::uint8_t> checked(parts_.size(), 0);
    for (std::uint32_t c = 0; c < cells; ++c) {
        const std::uint64_t first = CellFirstElement(c), count = CellElementCount(c);
        if (first + count > elements) return false;
        for (std::uint64_t e = first; e < first + count; ++e) {
            // Byte 12 of an element names its part; Collect indexes parts_ with it and makes no
            // range test of its own.
            const std::uint8_t part = grid_.elements[e * kElementBytes + 12];
            if (part >= parts_.size()) return false;
            if (checked[part] == 0) checked[part] = ReadGeometry(firstMeshes ? firstMeshes[part] : nullptr, &parts_[part]) ? 1 : 2;
            if (checked[part] != 1) return false;
        }
    }
    return true;
}

// A cell takes 8 bytes: its element count in the first two and the index of its first element in
// the last four. The cell number must be below nx_ * nz_.
std::uint32_t CellGridBatch::CellElementCount(std::uint32_t cell) const { return Be16(grid_.cells + kCellBytes * cell); }
std::uint32_t CellGridBatch::CellFirstElement(std::uint32_t cell) const { return Be32(grid_.cells + kCellBytes * cell + 4); }

Aabb CellGridBatch::GetBounds() const {
    Aabb box{};
    box.min = Vector(grid_.boxMin[0], grid_.boxMin[1], grid_.boxMin[2], 1.0f);
    box.max = Vector(grid_.boxMax[0], grid_.boxMax[1], grid_.boxMax[2], 1.0f);
    return box;
}

// The box has the grid's full height and spans size + 1 cell widths on x and z. With x0_ 0, size_
// 10, ix 2 and size 1, x runs from -5 + 20 = 15 to 5 + 30 = 35.
Aabb CellGridBatch::BlockBox(std::uint32_t ix, std::uint32_t iz, std::uint32_t size) const {
    const float half = size_ * 0.5f;
    Aabb box{};
    box.min = Vector(x0_ - half + float(ix) * size_, grid_.boxMin[1], z0_ - half + float(iz) * size_, 1.0f);
    box.max = Vector(x0_ + half + float(ix + size) * size_, grid_.boxMax[1], z0_ + half + float(iz + size) * size_, 1.0f);
    return box;
}

// Needs no stack: h is the block's side in cells, and the h bits of ix and iz tell which quarter
// of its parent the block is. A block that fails the test is skipped with all its cells. Results
// are appended, so the caller empties the list first.
void CellGridBatch::Walk(BoxTest test, void* user, const Matrix44& view,
                         std::vector<DynamicGeometryManager::VisibleCell>& cells) const {
    if (!valid_ || (nx_ == 0 && nz_ == 0)) return;
    // The root side must be a power of two for the bit tests below to work: a 5 by 3 grid gets a
    // root of 8, and blocks starting outside the grid are passed over.
    std::uint32_t top = 1;
    while (top < std::max(nx_, nz_)) top <<= 1;
    std::uint32_t h = top, ix = 0, iz = 0;
    while (!(ix >= nx_ && iz >= nz_) && h <= top) {
        bool descend = false;
        if (ix < nx_ && iz < nz_) {
            const Aabb box = BlockBox(ix, iz, h);
            if (test(user, box)) {
                if (h > 1) {
                    h >>= 1;
                    descend = true;
                } else {
                    const float cx = (box.min.x + box.max.x) * 0.5f, cy = (box.min.y + box.max.y) * 0.5f,
                                cz = (box.min.z + box.max.z) * 0.5f;
                    const float z = cx * view[0].z + cy * view[1].z + cz * view[2].z + view[3].z;
                    cells.push_back({iz * nx_ + ix, z});
                }
            }
        }
        if (descend) continue;
        // The next block in Z order, climbing while this one closed its parent.
        for (;;) {
            // From (1, 1) with h 1 both bits are set, so the walk goes back to (0, 0) with h 2 and
            // then steps right to (2, 0).
            if (!(ix & h)) {
                ix += h;
                break;
            }
            if (!(iz & h)) {
                ix -= h;
                iz += h;
                break;
            }
            ix -= h;
            iz -= h;
            h <<= 1;
            if (h > top) break;
        }
        if (h > top) break;
    }
}

void CellGridBatch::Collect() {
    // Cleared before the early return, so that Draw can't repeat an earlier frame's range.
    firstIndex = indexCount = firstVertex = vertexEnd = 0;
    DynamicGeometryManager* manager = GetDynamicGeometryManager();
    const DrawContext* context = GetDrawContext();
    if (!valid_ || !manager || !context) return;
    DynamicGeometryManager::WritePositions w = manager->GetWritePositions();
    // The write offsets are in bytes; an index takes 2 and a first-stream vertex 8.
    firstIndex = w.indexOffset / 2;
    firstVertex = w.vertexOffset / 8;
    std::uint32_t base = firstVertex;
    std::vector<DynamicGeometryManager::VisibleCell>& cells = manager->VisibleCells();
    cells.clear();
    const Matrix44 view = context->view;
    Walk(&BoxVisible, const_cast<::Varn::Kiva::Engine::Math::Frustum*>(&context->frustum), view, cells);
    // Stable, so cells of equal depth keep their walk order.
    std::stable_sort(cells.begin(), cells.end(),
                     [](const DynamicGeometryManager::VisibleCell& a, const DynamicGeometryManager::VisibleCell& b) {
                         return a.depth < b.depth;
                     });
    for (const DynamicGeometryManager::VisibleCell& cell : cells) {
        const std::uint32_t first = CellFirstElement(cell.cell), count = CellElementCount(cell.cell);
        for (std::uint32_t e = first; e < first + count; ++e) {
            const std::uint8_t* element = grid_.elements + std::size_t(e) * kElementBytes;
            const Geometry& g = parts_[element[12]];
            // One 40-byte record per vertex, whatever the second stream's stride.
            if (!manager->Reserve(g.indexCount * 2, g.vertexCount * 8, g.vertexCount * kInstanceRecordBytes)) {
                // The element that doesn't fit ends the copy, but those already written stay
                // drawable. Since near cells go first, the farthest ones are lost.
                vertexEnd = base;
                return;
            }
            for (std::uint32_t i = 0; i < g.indexCount; ++i) {
                std::uint16_t v;
                std::memcpy(&v, g.indices + 2 * i, 2);
                // Mesh indices count from the mesh's own first vertex; base moves them to its
                // place in the shared buffer, so index 3 with base 100 becomes 103.
                v = std::uint16_t(v + base);
                std::memcpy(w.indices + 2 * i, &v, 2);
            }
            std::memcpy(w.vertices, g.vertices, std::size_t(g.vertexCount) * 8);
            for (std::uint32_t v = 0; v < g.vertexCount; ++v) {
                std::uint32_t record[10];
                record[0] = Be32(element);
                record[1] = Be32(element + 4);
                record[2] = Be32(element + 8);
                record[3] = 0;
                std::memcpy(&record[4], element + 16, 4);
                std::memcpy(&record[5], g.second + std::size_t(v) * g.secondStride + 20, 16);
                // The two big-endian halves are converted separately: the one at 20 goes to the
                // low 16 bits, the one at 22 to the high.
                record[9] = std::uint32_t(Be16(element + 22)) << 16 | Be16(element + 20);
                std::memcpy(w.instances + std::size_t(v) * kInstanceRecordBytes, record, kInstanceRecordBytes);
            }
            // These pointers and base must advance together, or the next element's indices would
            // name the wrong vertices.
            w.indices += std::size_t(g.indexCount) * 2;
            w.vertices += std::size_t(g.vertexCount) * 8;
            w.instances += std::size_t(g.vertexCount) * kInstanceRecordBytes;
            indexCount += g.indexCount;
            base += g.vertexCount;
        }
    }
    vertexEnd = base;
}

// The vertex range is half open: 40 vertices written from firstVertex 100 give a vertexEnd of 140.
void CellGridBatch::Draw() const {
    DynamicGeometryManager* manager = GetDynamicGeometryManager();
    if (indexCount == 0 || !manager || parts_.empty()) return;
    const Mesh* mesh = parts_[0].mesh;
    if (mesh) mesh->streams.Apply(manager->GetVertexBuffers(), 2);
    manager->Draw(firstIndex, indexCount, firstVertex, vertexEnd);
}

// Tests each cell directly instead of through the tree, with the same one-cell box that Walk uses.
void CellGridBatch::DrawDebug() const {
    const DrawContext* context = GetDrawContext();
    if (!valid_ || !context) return;
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static const float kWhite[4] = {1, 1, 1, 1}, kRed[4] = {1, 0, 0, 1};
    for (std::uint32_t iz = 0; iz < nz_; ++iz)
        for (std::uint32_t ix = 0; ix < nx_; ++ix) {
            const Aabb box = BlockBox(ix, iz, 1);
            const float mins[3] = {box.min.x, box.min.y, box.min.z}, maxs[3] = {box.max.x, box.max.y, box.max.z};
            const bool visible = BoxVisible(const_cast<::Varn::Kiva::Engine::Math::Frustum*>(&context->frustum), box);
            RI::DebugBox(kIdentity, mins, maxs, visible ? kWhite : kRed, 0);
        }
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
