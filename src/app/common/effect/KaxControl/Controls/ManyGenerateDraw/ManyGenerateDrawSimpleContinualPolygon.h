// The simple continual polygon: every particle of the many-generate driver records a short
// trail of its recent positions (a point every two frames) and the trails are drawn as ribbon
// strips in one vertex and index buffer pair.
#pragma once
#include "../Common/ManyGenerate.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstdint>

namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawSimpleContinualPolygon {

inline constexpr std::uint32_t kParameterSize = 108;
// The polygon description's bytes the control reads (up to its two draw settings at 90).
inline constexpr std::uint32_t kPolygonSize = 92;
inline constexpr std::int32_t kPointTicks = 10000;

struct PolygonParameters {
    DrawSettings settings;
    std::uint16_t fadeInFrames = 0;
    std::int32_t maxCount = 0;
    std::uint16_t fadeOutFrames = 0;
    std::uint8_t space = 0;
    std::uint8_t trailRandom = 0;
    std::uint8_t trailBase = 0;
    std::uint32_t polygonOffset = 0;  // in the effect image
    std::int32_t lifeFrames = 0;
    std::int32_t lifeRandomFrames = -1;
    // (base + random part) modulo 256.
    std::int32_t trailPoints() const { return (trailBase + trailRandom) & 0xff; }
};
bool readParameters(PolygonParameters& out, const std::uint8_t* block, std::uint32_t size);

struct TrailData {
    std::int32_t age;
    std::int32_t life;
    float fade;
    std::int16_t segments;
    std::int16_t head;
    float inverseSegments[2];
    float length;
    std::int32_t pointTimer;
};
static_assert(sizeof(TrailData) == 32, "the trail data is 32 bytes");

struct PolygonState {
    ControlBounds bounds;
    LinkArray* particles;
    const std::uint8_t* polygon;
    void* vertexBuffer;
    void* indexBuffer;
    std::int64_t vertexCount;
    std::int64_t indexCount;
    std::int32_t trailPoints;
    std::uint8_t segmentBase;
    std::uint8_t segmentRandom;
    std::uint16_t drawSettings[2];
    std::uint16_t motionSize;
};

TrailData& trailData(void* element, std::uint16_t motionSize);
Vector* trailRing(void* element, std::uint16_t motionSize);

// Fails ("null ptr") for a polygon description outside the image, a negative count or memory
// not had.
bool construct(PolygonState& state, const PolygonParameters& parameters, const ImageSpan& image,
               std::uint16_t motionSize, ControlMemory& memory);
void destruct(PolygonState& state, ControlMemory& memory);
bool drawConstruct(PolygonState& state, ParticleRenderer& renderer, const void* work);
void drawDestruct(PolygonState& state, ParticleRenderer& renderer);
void calc(PolygonState& state, const PolygonParameters& parameters, std::int32_t elapsedTicks,
          const ManyGenerateInputs& inputs, EffectRandom& random, const void* work);
void retransform(PolygonState& state, const PolygonParameters& parameters, const Matrix44& matrix);
// Nothing while the unit's alpha is not above 0 or no strip writer is installed.
void draw(PolygonState& state, const PolygonParameters& parameters, const Vector& unitColour, const Matrix44& matrix,
          const Matrix44& view, ParticleRenderer& renderer);

struct alignas(16) PolygonWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    PolygonState state;
    const Vector* colour;
    const Matrix44* matrix;
    const void* generator;
    const void* form;
    const void* motion;
    const void* sixth;
};

void describe(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawSimpleContinualPolygon
