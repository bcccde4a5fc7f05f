// The spot light cone: a truncated cone opening along -Y from a near distance to the light's
// length, built as rings of spokes whose colours come from the effect data plus a fixed random
// offset per spoke, drawn as one indexed triangle strip. Here: the cone's geometry, its index
// pattern, the spoke offsets, its box and its parameter kinds.
#pragma once
#include "../Common/ControlCommon.h"

#include <cstddef>
#include <cstdint>

namespace vireo::effect::KaxControl::Controls::DrawSpotLightModel {

inline constexpr float kConeAngle = 0.5235988f;  // pi / 6

// One ring of the effect data (32 bytes: the colour, t, 12 bytes not read).
struct RingEntry {
    float colour[4];
    float t;
    std::uint8_t unused[12];
};
static_assert(sizeof(RingEntry) == 32, "the data's ring entry");

// The 32-byte vertex: position, packed colour, texture, packed normal (n x 0.5 + 0.5, the
// fourth byte the ring radius x 0.5) and 1.0.
struct SpotVertex {
    float position[3];
    std::uint32_t colour;
    float u, v;
    std::uint32_t normal;
    float one;
};
static_assert(sizeof(SpotVertex) == 32, "a vertex format");

struct ConeShape {
    std::uint8_t spokes = 0;
    float length = 0;
    float nearDistance = 0;
    float coneAngle = kConeAngle;
};

// Counts for ringCount rings: rings x (spokes + 1) vertices, (rings - 1) x (spokes + 1) x 2
// indices (0 with fewer than two rings or no spokes), as 64-bit sums.
std::uint64_t vertexCount(const ConeShape& shape, std::int32_t ringCount);
std::uint64_t indexCount(const ConeShape& shape, std::int32_t ringCount);

// The strip: for each ring row and spoke k, the next ring's vertex then this ring's.
// Writes at most capacity indices; answers how many it wrote.
std::uint32_t writeIndices(const ConeShape& shape, std::int32_t ringCount, std::uint16_t* out,
                           std::uint32_t capacity);

// spokes + 1 offsets, each channel randomSigned x its amplitude.
void fillJitter(Vector* out, std::uint32_t count, const float amplitude[4], EffectRandom& random);

// The cone's vertices, ring by ring (the first ring at the near distance, the last at the
// length whatever their t); writes at most capacity vertices and answers how many.
std::uint32_t writeVertices(const ConeShape& shape, const RingEntry* rings, std::int32_t ringCount,
                            const Vector* jitter, SpotVertex* out, std::uint32_t capacity);

// The box around the apex and the far ring, in the control's space.
ControlBounds coneBounds(const ConeShape& shape);

// Only kind 3 is taken (into userValue): true; other kinds false.
bool setParameter(std::int32_t& userValue, std::uint32_t kind, std::intptr_t value);

// The cone is drawn only while the colour link times the tint has alpha above 0.
bool drawsWithColour(const Vector& colourLink, const Vector& tint);

}  // namespace vireo::effect::KaxControl::Controls::DrawSpotLightModel
