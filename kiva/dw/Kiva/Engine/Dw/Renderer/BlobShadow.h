// Blob shadows: the soft contact shadows of characters, each a capsule (a segment with a
// radius). The game fills the renderer's list once per frame; the shadow filter draws each
// entry as a screen-space box around the capsule into its half-resolution buffer. Main
// drawing thread only.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace Math = ::Varn::Kiva::Engine::Math;

struct BlobShadowEntry {
    Math::Vector centre;  // world space
    Math::Vector axis;    // direction of the segment, any length
    float halfLength = 0.0f;
    float radius = 0.0f;
};

// The renderer's list, read in order (the first 32 entries count).
using BlobShadowList = std::vector<BlobShadowEntry>;
BlobShadowList& GetBlobShadowList();

// One corner of a box as the blob programs read it (stream 0, 48 bytes).
struct BlobShadowVertex {
    float position[4];        // world corner; w not read
    float centreRadius[4];    // centre x, y, z and the radius
    float axisHalfLength[4];  // unit axis x, y, z and the half-length
};
static_assert(sizeof(BlobShadowVertex) == 48, "the blob vertex is a GPU format");

constexpr std::uint32_t kMaxBlobShadowBoxes = 32;
constexpr std::uint32_t kBlobShadowBoxBytes = 8 * sizeof(BlobShadowVertex);                // 384
constexpr std::uint32_t kBlobShadowStagingBytes = kMaxBlobShadowBoxes * kBlobShadowBoxBytes;  // 12,288
constexpr std::uint32_t kBlobShadowIndexBytes = kMaxBlobShadowBoxes * 36 * 2;                 // 2,304

// The eight vertices of the entry's box: corner k is centre +-a +-u +-v, minus a when bit 2 of
// k is set, minus u for bit 1, minus v for bit 0. An axis near +-x takes its frame from z; a
// zero axis gives a box of half-size 3r around the centre (the programs shade a sphere).
void MakeBlobShadowBox(const BlobShadowEntry& entry, BlobShadowVertex out[8]);

// The twelve triangles of box k, as 16-bit indices from 8k.
void MakeBlobShadowIndices(std::uint16_t out[kMaxBlobShadowBoxes * 36]);

}  // namespace Varn::Kiva::Engine::Dw::Renderer
