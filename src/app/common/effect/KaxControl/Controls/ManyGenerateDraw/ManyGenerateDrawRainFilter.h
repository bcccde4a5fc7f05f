// The rain draw: a fixed field of streaks around the camera that fall along a direction, with
// gusts that move each drop's speed toward a new target; a drop whose life ends or that leaves
// the camera's volume starts again somewhere in it. It keeps its own drops, no generator.
#pragma once
#include "../Common/ManyGenerate.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstdint>

namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawRainFilter {

inline constexpr std::uint32_t kParameterSize = 105;

struct RainParameters {
    float leadColour[4] = {1, 1, 1, 1};
    float trailColour[4] = {1, 1, 1, 1};
    float direction[3] = {0, -1, 0};
    float heightRange = 0.0f;
    float gustSpeedRange = 0.0f;
    float speedFollowRate = 0.0f;
    std::int32_t gustFrames = 0;
    float radius = 0.0f;
    std::int32_t dropCount = 0;
    float length = 0.0f;
    float lengthRandom = 0.0f;
    std::int32_t lifeFrames = 0;
    std::int32_t lifeRandomFrames = -1;
    float alphaRandom = 0.0f;
    float fall = 0.0f;
    float fallRandom = 0.0f;
    float speed = 0.0f;
    std::uint16_t fadeInFrames = 0;
    std::uint16_t fadeOutFrames = 0;
    std::uint8_t blendMode = 0;
};
bool readParameters(RainParameters& out, const std::uint8_t* block, std::uint32_t size);

struct RainDrop {
    Vector position;
    Vector velocity;
    std::int32_t age;
    std::int32_t life;
    float fall;
    float speed;
    float targetSpeed;
    float length;
    float leadAlpha;
    float trailAlpha;
};
static_assert(sizeof(RainDrop) == 64, "a drop is 64 bytes");

// The block's head: the normalised fall direction (w 1) and the gust timer; the drops follow.
struct RainHeader {
    Vector direction;
    std::int32_t spare[2];
    std::int32_t gustTimer;
    std::int32_t pad;
};

struct RainState {
    void* vertexBuffer;
    void* declaration;  // the point vertex declaration of the control's context (null: none)
    std::uint32_t vertexCount;
    RainHeader* block;
    std::int32_t dropCount;
    RainDrop* drops() const { return reinterpret_cast<RainDrop*>(block + 1); }
};

// x / sqrt(x . x) by the fast reciprocal square root with one Newton step; zero stays zero.
Vector fastNormalize3(const Vector& v, float w);

// The drop block; every drop starts due (age 1, life 0). False ("null ptr") for a negative
// count or memory not had.
bool construct(RainState& state, const RainParameters& parameters, ControlMemory& memory);
void destruct(RainState& state, ControlMemory& memory);
// 16 x 2 x dropCount bytes of vertices, the size taken in 64 bits.
bool drawConstruct(RainState& state, const RainParameters& parameters, ParticleRenderer& renderer, const void* work);
void drawDestruct(RainState& state, ParticleRenderer& renderer);
// One step of elapsed ticks (nothing for 0 or less) around the camera at cameraPosition.
void calc(RainState& state, const RainParameters& parameters, std::int32_t elapsedTicks, const Vector& cameraPosition,
          EffectRandom& random);
// A line list of two vertices a drop; nothing while the unit's alpha is not above 0.
void draw(RainState& state, const RainParameters& parameters, const Vector& unitColour, ParticleRenderer& renderer);

// Two links: the unit's colour and the current camera's view matrix.
struct alignas(16) RainWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    RainState state;
    const Vector* colour;
    const Matrix44* camera;
};

void describe(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawRainFilter
