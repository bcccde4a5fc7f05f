// The ribbon grid of the trail controls: columns vertices across, one cross-section per row
// boundary, stitched into one triangle strip by 16-bit indices; and the 32-byte ribbon vertex.
#pragma once
#include "../Common/ControlCommon.h"
#include "KaxShape.h"

#include <cstdint>

namespace vireo::effect::KaxControl::Controls::Resource {

// The vertex writer's record: one pointer a part.
struct RibbonVertexRecord {
    const Vector* position;
    const Vector* normal;
    const Vector* colour;
    const Vector* texture;
};
inline constexpr std::uint32_t kRibbonVertexStride = 32;
// Position, packed colour, u, v, packed normal (x, y, z times 0.5 plus 0.5, w times 0.5) and the
// texture vector's fourth component.
void encodeRibbonVertex(void* destination, const void* record);

// The grid counts: vertex count columns x (rows + 1), indices per row 2 x columns + 2 (5 for
// two columns), index count rows x indices per row.
class LocusShape : public KaxShape {
public:
    // Refuses (level 3, counts left 0) rows or columns below 1 and grids past what 16-bit
    // indices reach.
    bool setup(std::int32_t rows, std::int32_t columns, const void* work);
    std::int32_t vertexCount() const { return vertexCount_; }
    std::int32_t indicesPerRow() const { return indicesPerRow_; }
    std::int32_t indexCount() const { return indexCount_; }
    std::int16_t rows() const { return rows_; }
    std::int16_t columns() const { return columns_; }
    // Writes the strip (capacity permitting); answers the indices written.
    std::int32_t writeIndices(std::uint16_t* out, std::int32_t capacity) const;
    // The vertex buffer (vertex count x 32 bytes) and the index buffer holding the strip; a
    // buffer the renderer does not make is reported ("null ptr", level 2) and leaves the shape
    // without either. Nothing is made before a setup that succeeded.
    bool build(ParticleRenderer& renderer, const void* work);

private:
    std::int32_t vertexCount_ = 0;
    std::int32_t indicesPerRow_ = 0;
    std::int32_t indexCount_ = 0;
    std::int16_t rows_ = 0;
    std::int16_t columns_ = 0;
};

}  // namespace vireo::effect::KaxControl::Controls::Resource
