// The line draw: every particle of the many-generate driver trails a polyline through a ring
// of its recent positions (a new one every second frame), coloured from head to tail.
#pragma once
#include "../Common/ManyGenerate.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstdint>

namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawLine {

inline constexpr std::uint32_t kParameterSize = 79;

struct LineParameters {
    DrawSettings settings;
    std::uint16_t fadeInFrames = 0;
    std::int32_t maxCount = 0;
    float headColour[4] = {1, 1, 1, 1};
    float tailColour[4] = {1, 1, 1, 1};
    std::int32_t lifeFrames = 0;
    std::int32_t lifeRandomFrames = -1;
    std::uint16_t fadeOutFrames = 0;
    std::uint8_t space = 0;
    std::uint8_t minSegments = 0;
    std::uint8_t randomSegments = 0;
    std::uint8_t blendMode = 0;
    // minSegments + randomSegments.
    std::int32_t maxSegments() const { return minSegments + randomSegments; }
};
bool readParameters(LineParameters& out, const std::uint8_t* block, std::uint32_t size);

// The control's data after the particle header and the motion data; the ring of
// maxSegments + 1 positions follows.
struct LineData {
    std::int32_t age;
    std::int32_t life;
    float fade;
    std::int16_t segments;
    std::uint8_t head;
    std::uint8_t spare;
};
static_assert(sizeof(LineData) == 16, "the ring starts 16 bytes into the line data");

struct LineState {
    ControlBounds bounds;
    LinkArray* particles;
    void* vertexBuffer;
    void* indexBuffer;
    std::uint32_t vertexCount;
    std::uint32_t indexCount;
    void* declaration;  // the point vertex declaration of the control's context (null: none)
    // The frame's segments over all particles; 32 bits, as 255 segments of a few hundred
    // particles pass 16.
    std::int32_t segmentTotal;
    float pointTimer;
    std::uint16_t motionSize;
};

// A ring index kept inside 0..segments.
std::int32_t wrapRing(std::int32_t index, std::int32_t maxSegments);
LineData& lineData(void* element, std::uint16_t motionSize);
Vector* ring(void* element, std::uint16_t motionSize);

bool construct(LineState& state, const LineParameters& parameters, std::uint16_t motionSize, ControlMemory& memory);
void destruct(LineState& state, ControlMemory& memory);
// Vertex and index buffers for maxCount x (segments + 1) vertices and 2 x maxCount x segments
// indices, the counts taken in 64 bits: false ("null ptr") for a negative count, more than
// 65,536 vertices, a size past the renderer's or a buffer not made.
bool drawConstruct(LineState& state, const LineParameters& parameters, ParticleRenderer& renderer, const void* work);
void drawDestruct(LineState& state, ParticleRenderer& renderer);
void calc(LineState& state, const LineParameters& parameters, const std::uint8_t* block, std::int32_t elapsedTicks,
          const ManyGenerateInputs& inputs, EffectRandom& random, const void* work);
void retransform(LineState& state, const LineParameters& parameters, const Matrix44& matrix);
void draw(LineState& state, const LineParameters& parameters, const Vector& unitColour, const Matrix44& matrix,
          ParticleRenderer& renderer);

struct alignas(16) LineWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    LineState state;
    const Vector* colour;
    const Matrix44* matrix;
    const void* generator;
    const void* form;
    const void* motion;
};

void describe(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawLine
