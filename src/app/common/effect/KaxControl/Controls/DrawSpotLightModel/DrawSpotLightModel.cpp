/*
 * Builds the mesh of an open cone whose apex is the origin and whose axis runs down -y.
 * vertexCount and indexCount size the buffers, writeVertices lays out ring after ring with spokes
 * + 1 vertices each, and writeIndices relies on that same layout to join neighbouring rings.
 * fillJitter supplies the per-spoke colour offsets and has to run before writeVertices when jitter
 * is wanted.
 */
#include "DrawSpotLightModel.h"

#include "../Utility.h"

#include <cmath>

namespace vireo::effect::KaxControl::Controls::DrawSpotLightModel {

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

// Maps -1 to 1 onto 0 to 255, truncating: 0 becomes 127. NaN fails the first comparison and packs
// as 0.
std::uint8_t packUnit(float c) {
    const float v = c * 0.5f + 0.5f;
    const float clamped = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    return static_cast<std::uint8_t>(clamped * 255.0f);
}

std::uint8_t packByte(float c) {
    const float clamped = c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f;
    return static_cast<std::uint8_t>(clamped * 255.0f);
}

}  // namespace

std::uint64_t vertexCount(const ConeShape& shape, std::int32_t ringCount) {
    if (ringCount <= 0 || shape.spokes == 0) return 0;
    return std::uint64_t(ringCount) * (std::uint64_t(shape.spokes) + 1);
}

std::uint64_t indexCount(const ConeShape& shape, std::int32_t ringCount) {
    if (ringCount < 2 || shape.spokes == 0) return 0;
    // Each gap between two rings takes one index pair per vertex of a ring: 8 spokes and 3 rings
    // give 2 x 9 x 2 = 36.
    return (std::uint64_t(ringCount) - 1) * (std::uint64_t(shape.spokes) + 1) * 2;
}

std::uint32_t writeIndices(const ConeShape& shape, std::int32_t ringCount, std::uint16_t* out,
                           std::uint32_t capacity) {
    if (!out || indexCount(shape, ringCount) == 0) return 0;
    const std::uint32_t a = std::uint32_t(shape.spokes) + 1;
    std::uint32_t n = 0;
    for (std::int32_t r = 0; r + 1 < ringCount; ++r)
        for (std::uint32_t k = 0; k < a; ++k) {
            // Output stops at a whole pair: a capacity of 5 yields 4 indices.
            if (n + 2 > capacity) return n;
            // With 8 spokes the first pairs are 9, 0 and 10, 1. Indices are 16 bits wide, so the
            // mesh must not exceed 65,536 vertices.
            out[n++] = static_cast<std::uint16_t>(std::uint32_t(r) * a + k + a);
            out[n++] = static_cast<std::uint16_t>(std::uint32_t(r) * a + k);
        }
    return n;
}

// writeVertices reads entries 0 to spokes and reuses them for every ring, so count must be at
// least spokes + 1 there.
void fillJitter(Vector* out, std::uint32_t count, const float amplitude[4], EffectRandom& random) {
    for (std::uint32_t i = 0; i < count; ++i) {
        const float r = randomSigned(random) * amplitude[0];
        const float g = randomSigned(random) * amplitude[1];
        const float b = randomSigned(random) * amplitude[2];
        const float a = randomSigned(random) * amplitude[3];
        out[i] = Vector(r, g, b, a);
    }
}

std::uint32_t writeVertices(const ConeShape& shape, const RingEntry* rings, std::int32_t ringCount,
                            const Vector* jitter, SpotVertex* out, std::uint32_t capacity) {
    if (!rings || !out || vertexCount(shape, ringCount) == 0) return 0;
    const float tangent = std::tan(shape.coneAngle);
    const float farRadius = tangent * shape.length;
    const float nearRadius = tangent * shape.nearDistance;
    std::uint32_t n = 0;
    for (std::int32_t i = 0; i < ringCount; ++i) {
        // The end rings are pinned to 0 and 1, so the mesh spans the full cone whatever the table
        // holds at its ends.
        float t = rings[i].t;
        if (i == 0)
            t = 0.0f;
        else if (i == ringCount - 1)
            t = 1.0f;
        // With tangent 0.5, near distance 1 and length 11, t 0.5 gives radius 3 at y -6, still on
        // the cone.
        const float radius = nearRadius + t * (farRadius - nearRadius);
        const float y = -shape.nearDistance - t * (shape.length - shape.nearDistance);
        for (std::uint32_t k = 0; k <= shape.spokes; ++k) {
            if (n >= capacity) return n;
            // The last spoke repeats the first direction: the texture seam closes there.
            const float angle = k == shape.spokes ? 0.0f : float(k) * (kTwoPi / float(shape.spokes));
            const float c = std::cos(angle), s = std::sin(angle);
            SpotVertex& v = out[n++];
            v.position[0] = radius * c;
            v.position[1] = y;
            v.position[2] = radius * s;
            const float l = std::sqrt(v.position[0] * v.position[0] + y * y + v.position[2] * v.position[2]);
            float nx = 0, ny = 0, nz = 0;
            if (l > 0.0f) nx = v.position[0] / l, ny = y / l, nz = v.position[2] / l;
            const float dot = nx * c + nz * s;
            // The outward direction loses its part along the line from the apex, which leaves a
            // vector square to the surface. It is not normalised: a 45 degree cone gives length
            // 0.71. At the apex itself the plain outward direction remains.
            const float normal[3] = {c - nx * dot, -ny * dot, s - nz * dot};
            v.normal = static_cast<std::uint32_t>(packUnit(normal[0])) | static_cast<std::uint32_t>(packUnit(normal[1])) << 8 |
                       static_cast<std::uint32_t>(packUnit(normal[2])) << 16 |
                       static_cast<std::uint32_t>(packByte(radius * 0.5f)) << 24;
            v.u = float(k) / float(shape.spokes);
            v.v = t;
            const Vector j = jitter ? jitter[k] : Vector(0, 0, 0, 0);
            const float colour[4] = {rings[i].colour[0] + j.x, rings[i].colour[1] + j.y, rings[i].colour[2] + j.z,
                                     rings[i].colour[3] + j.w};
            v.colour = packColor(colour);
            v.one = 1.0f;
        }
    }
    return n;
}

ControlBounds coneBounds(const ConeShape& shape) {
    const float r = std::tan(shape.coneAngle) * shape.length;
    // The box starts at the apex, not at the near ring, and holds the mesh only while the ring
    // values stay within 0 to 1.
    return ControlBounds{Vector(-r, -shape.length, -r, 1), Vector(r, 0, r, 1)};
}

bool setParameter(std::int32_t& userValue, std::uint32_t kind, std::intptr_t value) {
    // Other kinds leave userValue unchanged.
    if (kind != 3) return false;
    userValue = static_cast<std::int32_t>(value);
    return true;
}

bool drawsWithColour(const Vector& colourLink, const Vector& tint) { return colourLink.w * tint.w > 0.0f; }

}  // namespace vireo::effect::KaxControl::Controls::DrawSpotLightModel
