// A camera-facing ribbon over one polyline (a thunder bolt, a trail): width and colours follow
// key curves over the distance travelled; two, three or four vertices across, the inner ones in
// a core colour.
#pragma once
#include "../BufferWriter.h"
#include "ControlCommon.h"

#include <cstdint>

namespace vireo::effect::KaxControl::Controls {

struct RibbonWidthKey {
    float key;
    float value;
};
struct RibbonColourKey {
    float colour[4];
    float key;
};

// Key sets are read through their order arrays (ascending keys). A set of count 0 samples a
// neutral value: width 1, colour (1, 1, 1, 1).
struct RibbonSettings {
    std::uint8_t flags = 0;  // bit 5: core colour across the middle
    float coreRatio = 0;
    const RibbonWidthKey* widthKeys = nullptr;
    std::int32_t widthCount = 0;
    const RibbonColourKey* colourKeys1 = nullptr;
    std::int32_t colour1Count = 0;
    const RibbonColourKey* colourKeys2 = nullptr;
    std::int32_t colour2Count = 0;
};

struct RibbonBolt {
    float baseWidth = 0;
    VertexBufferWriter* writer = nullptr;
    std::int32_t pointCount = 0;
    const std::int32_t* widthOrder = nullptr;
    const std::int32_t* colour1Order = nullptr;
    const std::int32_t* colour2Order = nullptr;
};

struct RibbonContext {
    const Matrix44* facingToBolt = nullptr;  // null: identity
    const Vector* points = nullptr;
    const Vector* facingPoints = nullptr;
    Vector colour{1, 1, 1, 1};
    const Matrix44* textureMatrix = nullptr;  // null: identity
    float totalLength = 0;
    float startDistance = 0;
};

struct RibbonSample {
    Vector colour1;
    Vector colour2;
    float width = 1;
};

std::int32_t ribbonVerticesAcross(const RibbonSettings& settings);
std::int32_t ribbonIndicesPerSegment(std::int32_t across);
float sampleWidthKeys(const RibbonWidthKey* keys, const std::int32_t* order, std::int32_t count, float x);
Vector sampleColourKeys(const RibbonColourKey* keys, const std::int32_t* order, std::int32_t count, float x);
float sampleRibbonCurves(const RibbonSettings& settings, const RibbonBolt& bolt, float totalLength, float distance,
                         float step, RibbonSample& out);
// Narrows both half widths as the segment turns to run along the viewing direction.
Vector ribbonSideVector(const Vector& q, const Vector& previous, const Vector& next, float& half, float& innerHalf);
// Writes every cross-section of the bolt; fewer than two points write nothing. across other
// than 2, 3 or 4 is fatal.
void buildLocusRibbon(const RibbonSettings& settings, const RibbonBolt& bolt, const RibbonContext& context,
                      std::int32_t across);

// Path points of a thunder control: subdivisions x (targets - 1), 0 without subdivisions or
// with fewer than two targets; computed once into cache (-1 until then).
std::int32_t thunderPointTotal(std::int32_t* cache, std::int32_t subdivisions, std::int32_t targets);

}  // namespace vireo::effect::KaxControl::Controls
