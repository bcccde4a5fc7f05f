// The geometry of a continual trail: rings of three vertices across a ribbon (or six across two
// crossed ribbons) walked at equal steps along the trail's midpoint chain, facing the camera or
// carried along the trail, with widths, colours and texture coordinates interpolated along it.
#pragma once
#include "../BufferWriter.h"
#include "../Common/ManyGenerate.h"
#include "../Resource/LocusShape.h"
#include "TrailHistory.h"

#include <cstdint>

namespace vireo::effect::KaxControl::Controls {

// The trail hands its vertex writer a Resource::RibbonVertexRecord a vertex, packed by
// Resource::encodeRibbonVertex into the 32-byte ribbon vertex.

struct TrailTextureSettings {
    std::uint8_t blend = 0;
    std::uint8_t unused = 0;
    std::uint8_t mapping = 0;       // 0 along the trail, 1 along and across by width, 2 screen
    std::uint8_t secondCoords = 0;  // crossed ribbons: the second strip has its own matrix
    const void* texture = nullptr;
};

// Per trail. Pointers left null read as: width offset 0, colours white, matrices identity.
struct TrailBuildInput {
    TrailRing ring;
    float length = 0;
    float grownLength = 0;
    std::int32_t subdivisions = 0;
    float twistStart = 0;
    float twistRate = 0;
    float faceAngle = 0;
    float widthKey = 0;
    float colourKey = 0;
    float startWidth = 0, middleWidth = 0, endWidth = 0;
    const float* widthOffset = nullptr;
    VertexBufferWriter* writer = nullptr;
    const Matrix44* trailMatrix = nullptr;
    // The control's camera.
    const Matrix44* view = nullptr;
    const Matrix44* projection = nullptr;
    const Vector* centreStart = nullptr;
    const Vector* centreEnd = nullptr;
    const Vector* edgeStart = nullptr;
    const Vector* edgeEnd = nullptr;
    const Vector* centreMiddle = nullptr;
    const Vector* edgeMiddle = nullptr;
    const Vector* middleMultiplier = nullptr;
    const Vector* colourMultiplier = nullptr;
    const TrailTextureSettings* texture = nullptr;
    const Matrix44* firstTextureMatrix = nullptr;
    const Matrix44* secondTextureMatrix = nullptr;
    std::uint8_t mode = 0;
    std::uint8_t lengthFlag = 0;
    std::uint8_t worldSpace = 0;
    std::uint8_t middleKey = 0;
};

// Writes the rings of one trail; answers the primitive count to draw it with (0: nothing
// written). options bit 0 narrows the trail at corners.
std::int32_t buildTrailVertices(std::uint8_t options, const TrailBuildInput& input);

// What a drawing control hands the trail draw (filled before drawing).
struct TrailDrawRecord {
    const void* work = nullptr;
    const TrailTextureSettings* texture = nullptr;
    const Vector* colour = nullptr;          // null: white
    const Matrix44* trailMatrix = nullptr;   // required
    const DrawSettings* settings = nullptr;  // the control's draw settings (null: none)
    std::int32_t vertexCount = 0;            // the whole vertex buffer
    std::int32_t startVertex = 0;            // the trail's first vertex
    std::int32_t indexCount = 0;             // the whole index buffer
    std::int32_t primitiveCount = 0;         // from buildTrailVertices
    std::int32_t subdivisions = 0;
    std::uint8_t mode = 0;
    const Resource::ShapeMaterialRecord* material = nullptr;
    void* vertexBuffer = nullptr;
    void* indexBuffer = nullptr;
    void* declaration = nullptr;  // filled by bindTrailWriters when not given
};

// Makes whichever of the two buffers is still missing: vertexCount x 32 bytes, and indexCount
// 16-bit indices holding the pattern for the subdivisions and mode. Counts of 0 or below, past
// 16-bit indices or an index buffer too small for the pattern are refused like a buffer the
// renderer does not make: "null ptr" at level 2, false.
bool createTrailBuffers(ParticleRenderer& renderer, const void* work, void** vertexBuffer, std::int64_t vertexCount,
                        void** indexBuffer, std::int64_t indexCount, std::int32_t subdivisions, std::uint8_t mode);
void releaseTrailBuffers(ParticleRenderer& renderer, void** vertexBuffer, void** indexBuffer);
// False unless both buffers exist and the mesh can be had; the vertex writer then covers the
// vertex buffer with stride 32 and encodeRibbonVertex, the index writer the index buffer, and
// the record holds the effects' vertex declaration.
bool bindTrailWriters(TrailDrawRecord& record, VertexBufferWriter& vertices, IndexBufferWriter& indices);
// One trail: a strip from its start vertex with the primitive count, nothing for a count of 0
// or below. Crossed ribbons draw both strips, each as far as the trail has grown.
void drawTrail(ParticleRenderer& renderer, const TrailDrawRecord& record);

}  // namespace vireo::effect::KaxControl::Controls
