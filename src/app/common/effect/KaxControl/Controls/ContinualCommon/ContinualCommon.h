// The continual-polygon helpers of the ribbon controls: the vertex and index buffers for given
// counts and the strip written across one particle's trail. The strip geometry (vertex layout,
// widths, texture coordinates) is the continual trails' own; until it is installed no strip
// is written and the ribbons draw nothing (said once).
#pragma once
#include "../Common/ManyGenerate.h"

#include <cstdint>

namespace vireo::effect::KaxControl::Controls {

// Buffers for vertexCount 16-byte vertices and indexCount 16-bit indices, the sizes taken in
// 64 bits: false ("null ptr", nothing kept) for a count of 0 or below, more vertices than 16-bit
// indices reach, a size past the renderer's or a buffer it did not make.
bool createContinualBuffers(ParticleRenderer& renderer, std::int64_t vertexCount, std::int64_t indexCount,
                            void** vertexBuffer, void** indexBuffer, const void* work);
void releaseContinualBuffers(ParticleRenderer& renderer, void** vertexBuffer, void** indexBuffer);

// One trail as the strip writer sees it: points newest first.
struct ContinualTrail {
    const Vector* ring = nullptr;
    std::int32_t ringSize = 0;
    std::int32_t head = 0;
    std::int32_t segments = 0;
    float fade = 1.0f;
    float length = 0.0f;
};

class ContinualStripWriter {
public:
    virtual ~ContinualStripWriter() = default;
    // Writes the strip's vertices (at most two a ring point), one index a vertex and two more
    // that join it to the next strip; answers the vertices written.
    virtual std::int32_t write(const ContinualTrail& trail, const std::uint8_t* polygon, const Matrix44& camera,
                               void* vertices, void* indices, std::uint32_t firstVertex) = 0;
};
void setContinualStripWriter(ContinualStripWriter* writer);
ContinualStripWriter* continualStripWriter();

}  // namespace vireo::effect::KaxControl::Controls
