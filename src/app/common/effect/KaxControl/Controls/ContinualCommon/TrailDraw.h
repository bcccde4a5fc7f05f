// The geometry of a continual trail: rings of three vertices across a ribbon (or six across two
// crossed ribbons) walked at equal steps along the trail's midpoint chain, facing the camera or
// carried along the trail, with widths, colours and texture coordinates interpolated along it.
#pragma once
#include "../BufferWriter.h"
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

}  // namespace vireo::effect::KaxControl::Controls
