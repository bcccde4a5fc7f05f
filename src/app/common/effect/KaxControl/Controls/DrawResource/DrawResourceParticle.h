// A small particle system whose particles are whole models or vertex-animated resources: a
// ring of particles, each emitted with a random direction, speed, life and seeds, moved every
// frame and drawn one by one at its own matrix. Here: the construction checks, the block, the
// ring, emission, the frame step and the per-particle texture transform.
#pragma once
#include "../Common/ControlCommon.h"

#include <cstddef>
#include <cstdint>

namespace vireo::effect::KaxControl::Controls::DrawResource {

inline constexpr std::uint32_t kParticleHeaderSize = 68;
inline constexpr float kEscapeDistance = 25.0f;

// dataVersion 0 and resource kinds other than 1 (model) and 3 (vertex animation) are refused
// with their messages (level 3).
bool checkParticleData(std::uint8_t dataVersion, std::uint8_t resourceKind, const void* work);
// 68 + 80 x maxParticles bytes.
std::uint64_t particleBlockSize(std::uint8_t maxParticles);

struct Particle {
    Vector position;
    Vector velocity;
    std::int32_t age;
    std::int32_t life;
    std::int8_t rotationSeeds[3];
    std::int8_t angularSeeds[3];
    std::uint8_t flags;  // bit 0 alive; bits 1, 2 the flips of a vertex-animated resource
    float extraScale;
    std::int8_t colourSeeds[4];
    std::int32_t startFrame;
    std::int8_t textureSeeds[12];
};

// What emission reads.
struct EmitSettings {
    float emitRate = 1;
    std::int32_t lifeBase = 0;
    std::int32_t lifeRange = 0;
    float extraScaleRange = 0;
    bool shaped = false;  // emitShapeMode 1
    Vector baseDirection;
    float radiusBase = 0, radiusRange = 0;
    bool velocityShaped = false;  // emitVelocityMode 1
    Vector baseVelocity;
    float speedBase = 0, speedRange = 0;
    Vector velocityJitter;
    Matrix44 emitter{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
};

// The ring: logical index 0 is the newest.
struct ParticleRing {
    Particle* slots = nullptr;
    std::uint8_t capacity = 0;
    std::int16_t head = 0;
    std::uint16_t liveCount = 0;
    Particle& at(std::int32_t logical) { return slots[(logical + head) % capacity]; }
};

void initParticle(Particle& p, const EmitSettings& settings, EffectRandom& random);
// One emission attempt: emits when emitRate >= a unit draw; answers whether it did.
bool genesis(ParticleRing& ring, const EmitSettings& settings, EffectRandom& random);
// One frame: a particle past its life dies, the others move by velocity x dt / 5,000 and age
// by dt; escaped (outside: the callback says so) particles are emitted again in place when
// reemit is set. Answers the box around the alive ones (radius about each).
ControlBounds stepParticles(ParticleRing& ring, std::int32_t dt, float radius, bool reemit,
                            bool (*outside)(const Vector& position, void* user), void* user,
                            const EmitSettings& settings, EffectRandom& random);

// The particle's texture transform values from its seeds (/ 127) and age in frames f.
struct TextureJitter {
    float offset[2] = {}, scroll[2] = {}, scale[2] = {}, uniformScale = 0, scaleSpeed[2] = {}, uniformScaleSpeed = 0,
          angle = 0, angleSpeed = 0;
};
void particleTexture(const Particle& p, const TextureJitter& jitter, float frames, float translation[2],
                     float scale[2], float* angle);

}  // namespace vireo::effect::KaxControl::Controls::DrawResource
