// The point draw: one 16-byte point vertex per particle of the many-generate driver, its
// colour's alpha faded in and out over each particle's life.
#pragma once
#include "../Common/ManyGenerate.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstdint>

namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawPoint {

inline constexpr std::uint32_t kParameterSize = 60;

struct PointParameters {
    DrawSettings settings;
    std::uint16_t fadeInFrames = 0;
    std::int32_t maxCount = 0;
    float colour[4] = {1, 1, 1, 1};
    std::int32_t lifeFrames = 0;
    std::int32_t lifeRandomFrames = -1;
    std::uint16_t fadeOutFrames = 0;
    std::uint8_t space = 0;  // 0 the unit's matrix, 2 the effect's root, others world
    std::uint8_t blendMode = 0;
};
// False when the block is shorter than the control's.
bool readParameters(PointParameters& out, const std::uint8_t* block, std::uint32_t size);

// The control's data after the particle header and the motion data.
struct PointData {
    std::int32_t age;
    std::int32_t life;
    float fade;
    std::uint32_t spare;
};

struct PointState {
    ControlBounds bounds;
    LinkArray* particles;
    void* vertexBuffer;
    std::uint32_t vertexCapacity;
    void* declaration;  // the point vertex declaration of the control's context (null: none)
    std::int16_t liveCount;
    std::uint16_t motionSize;
};

// The particle array of maxCount elements of M + 48 bytes; false ("null ptr") when it cannot
// be made.
bool construct(PointState& state, const PointParameters& parameters, std::uint16_t motionSize,
               ControlMemory& memory);
void destruct(PointState& state, ControlMemory& memory);
// A vertex buffer of 16 x maxCount bytes; false ("null ptr") for a count the renderer cannot
// take or a buffer it did not make.
bool drawConstruct(PointState& state, const PointParameters& parameters, ParticleRenderer& renderer,
                   const void* work);
void drawDestruct(PointState& state, ParticleRenderer& renderer);
// One frame: new particles, aging, motion, fades and the box.
void calc(PointState& state, const PointParameters& parameters, const std::uint8_t* block, std::int32_t elapsedTicks,
          const ManyGenerateInputs& inputs, EffectRandom& random, const void* work);
// Event 3 with particles kept outside the unit: every particle through the matrix.
void retransform(PointState& state, const PointParameters& parameters, const Matrix44& matrix);
// A point list of the live particles, nothing while the unit's alpha is not above 0.
void draw(PointState& state, const PointParameters& parameters, const Vector& unitColour, const Matrix44& matrix,
          ParticleRenderer& renderer);

// The draw matrix a space byte chooses.
Matrix44 spaceMatrix(std::uint8_t space, const Matrix44* unitMatrix, const Matrix44& rootMatrix);
Matrix44 identity();

// The control's work: the engine's header, the state, then the five links (unit colour,
// unit matrix, generator, form and motion records).
struct alignas(16) PointWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    PointState state;
    const Vector* colour;
    const Matrix44* matrix;
    const void* generator;
    const void* form;
    const void* motion;
};

void describe(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawPoint
