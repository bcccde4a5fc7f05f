// The radial blur circle's ring mesh (K rings of L points) and the radial blur slot's
// exclusivity rule the two radial blur controls share. The mesh must stay below 128 vertices
// and 256 indices: larger counts from the effect data cancel the effect before anything is
// written.
#pragma once
#include "../Common/ControlCommon.h"

#include <cstdint>

namespace vireo::effect::KaxControl::Controls::FilterRadialBlurCircle {

inline constexpr std::int32_t kVertexLimit = 128;  // exclusive
inline constexpr std::int32_t kIndexLimit = 256;   // exclusive

// Vertices K x L and indices (2K - 2) x (L + 1).
void circleCounts(std::int32_t rings, std::int32_t points, std::int32_t& vertices, std::int32_t& indices);
// False (with the cancel message at level 2) when the counts reach a limit or are negative.
bool acceptsCircle(const void* work, std::int32_t rings, std::int32_t points);

// The strip indices, ring by ring: pairs (iL + j, iL + j + L) for j = 0..L, the last pair of a
// ring closing it as (iL, (i + 1)L). Writes nothing past capacity; answers the count written
// (0 when they would not fit).
std::int32_t writeCircleIndices(std::int32_t rings, std::int32_t points, std::uint16_t* out, std::int32_t capacity);

// A screen-space ring point (px, py) about the centre (u, v in 0..1): position (x, y) and
// texture coordinates.
void screenVertex(float u, float v, float px, float py, float position[2], float uv[2]);

// The engine's radial blur slot as the two controls see it.
struct RadialBlurSlot {
    bool setThisFrame = false;
    bool exclusive = false;
    float alpha = 0.0f;
};
// The plain radial blur's rule: a slot already set this frame (alpha above 0) is left alone,
// unless this control claims exclusivity and the slot is not exclusive yet.
bool mayWrite(const RadialBlurSlot& slot, bool claimsExclusive);
// Marks the slot written (and exclusive when claimed).
void markWritten(RadialBlurSlot& slot, float alpha, bool claimsExclusive);

// The rectangle filter: layers drawn from the last to the first; the fan of its 3 x 3 grid.
void rectLayerOrder(std::int32_t layers, std::int32_t* out);
inline constexpr std::uint16_t kRectFan[10] = {4, 0, 1, 2, 5, 8, 7, 6, 3, 0};

struct RectVertex {
    float x, y, u, v;
    Vector colour;
};
struct RectGridInput {
    float centreX = 0.0f, centreY = 0.0f;  // screen position of the centre vertex (clamped)
    float rowSqueeze = 1.0f;               // the left and right middle vertices' y factor
    float columnSqueeze = 1.0f;            // the top and bottom middle vertices' x factor
    Vector colours[9];                     // grid order, top left first
    std::uint8_t symmetry = 0;             // bit 0 rows, bit 1 columns take the middle's colours
    Vector layerColour{1, 1, 1, 1};
};
// Centre mode 0: the centre from the two values (0..1 across, 0..1 down).
void rectCentreFromValues(float down, float across, float& x, float& y);
// The nine vertices of one layer, row by row from the top left.
void rectGrid(const RectGridInput& input, RectVertex out[9]);

}  // namespace vireo::effect::KaxControl::Controls::FilterRadialBlurCircle
