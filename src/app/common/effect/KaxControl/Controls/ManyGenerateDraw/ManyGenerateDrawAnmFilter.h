// The animation filter draw: every particle of the many-generate driver is one animated model
// (usually a card facing the camera) with its own animation start, spin, random flip, a size
// curve over its life, a colour drifting per frame and a fade by camera distance.
#pragma once
#include "../Common/ManyGenerate.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstdint>

namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawAnmFilter {

inline constexpr std::uint32_t kParameterSize = 189;

struct AnmParameters {
    DrawSettings settings;
    std::uint16_t fadeInFrames = 0;
    float nearFadeEnd = 0.0f;
    float sizeStart[3] = {1, 1, 1};
    std::int32_t maxCount = 0;
    float sizeEnd[3] = {1, 1, 1};
    std::int32_t lifeFrames = 0;
    float sizeSlopeStart[3] = {0, 0, 0};
    std::int32_t lifeRandomFrames = -1;
    float sizeSlopeEnd[3] = {0, 0, 0};
    float nearFadeStart = 0.0f;
    float colourStart[4] = {1, 1, 1, 1};
    float colourPerFrame[4] = {0, 0, 0, 0};
    const std::uint8_t* model = nullptr;  // the 20-byte resource reference
    std::uint8_t flags = 0;               // bit 3: position in world space
    std::uint8_t billboard = 0;           // orientation mode 0..4
    std::uint16_t fadeOutFrames = 0;
    float farFadeStart = 0.0f;
    float farFadeEnd = 0.0f;
    float sizeRandom = 0.0f;
    float spinRandom = 0.0f;       // degrees
    float spinSpeedRandom = 0.0f;  // degrees an update
    std::uint16_t animStartFrames = 0;
    std::uint16_t animStartRandomFrames = 0;
    std::uint8_t flipX = 0;  // 0 never, 1 always, 2 at random
    std::uint8_t flipY = 0;
    std::uint8_t blendMode = 0;
    std::uint8_t loopMode = 0;
};
bool readParameters(AnmParameters& out, const std::uint8_t* block, std::uint32_t size);

struct AnmData {
    std::int32_t age;
    std::int32_t life;
    float fade;
    std::int32_t animationTime;
    float angle;
    float angleStep;
    float sizeOffset;
    std::int8_t flipY;
    std::int8_t flipX;
    std::uint8_t spare[2];
};
static_assert(sizeof(AnmData) == 32, "the animation data is 32 bytes");

// The animated model a control draws, found from its resource reference.
class AnmModel {
public:
    virtual ~AnmModel() = default;
    // Frames of its animation, 0 without one.
    virtual std::int32_t frameCount() const = 0;
    // Poses it at frame and draws it with the matrix, colour and blend.
    virtual void draw(float frame, const Matrix44& matrix, const float colour[4], std::uint32_t blend,
                      const DrawSettings& settings) = 0;
};
// Finds models by reference; the engine's lookup until the game installs another.
class AnmModelSource {
public:
    virtual ~AnmModelSource() = default;
    virtual AnmModel* find(const void* work, const std::uint8_t* reference) = 0;
};
void setAnmModelSource(AnmModelSource* source);

struct AnmState {
    ControlBounds bounds;
    LinkArray* particles;
    AnmModel* model;
    std::int32_t frameCount;
    std::uint8_t loopMode;
    std::uint16_t motionSize;
    Matrix44 orientation;
    float curve[3][4];  // per axis (t^3, t^2, t, 1) coefficients
};

AnmData& anmData(void* element, std::uint16_t motionSize);
// Per axis the Hermite cubic through start and end with the two slopes.
void buildSizeCurve(float out[3][4], const AnmParameters& parameters);
Vector sizeAt(const AnmState& state, float t);
// The distance fade: 0 at or nearer than nearFadeStart and at or beyond farFadeEnd, rising to
// nearFadeEnd, falling after farFadeStart, else 1.
float cameraDistanceFade(const AnmParameters& parameters, float distance);
// The frame's orientation by billboard mode from the view matrix and the unit's matrix.
Matrix44 orientationMatrix(std::uint8_t billboard, const Matrix44& view, const Matrix44& unit);

// Fails with "null ptr" without the model or the particle array.
bool construct(AnmState& state, const AnmParameters& parameters, std::uint16_t motionSize, ControlMemory& memory);
void destruct(AnmState& state, ControlMemory& memory);
void calc(AnmState& state, const AnmParameters& parameters, std::int32_t elapsedTicks, float animationSpeed,
          const ManyGenerateInputs& inputs, const Matrix44& view, const Matrix44& unit, EffectRandom& random,
          const void* work);
void draw(AnmState& state, const AnmParameters& parameters, const Vector& unitColour, const Matrix44& view);

struct alignas(16) AnmWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    AnmState state;
    const Vector* speed;
    const Vector* colour;
    const Matrix44* matrix;
    const void* generator;
    const void* form;
    const void* spare[2];
    const void* motion;
};

void describe(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawAnmFilter
