/*
 * Emits, moves and ages particles in a fixed ring and derives each one's texture jitter. genesis
 * fills the slot before head through initParticle; stepParticles walks the used slots, moving,
 * re-emitting or killing each and gathering the bound; particleTexture works from the seeds stored
 * at emission. The caller owns the slots and the one random source, so a changed number or order
 * of draws changes the particles that follow.
 */
#include "DrawResourceParticle.h"

#include "../Utility.h"

#include <algorithm>
#include <cmath>

namespace vireo::effect::KaxControl::Controls::DrawResource {

namespace {

// Magnitude and sign take one draw each. The mask holds the magnitude to 127, so -128 cannot occur
// and a seed divided by 127 stays within -1 to 1.
std::int8_t seed(EffectRandom& random) {
    const std::uint32_t limit = 127;
    const std::int32_t magnitude = static_cast<std::int32_t>(random.NextRange(limit) & 0x7F);
    return static_cast<std::int8_t>(static_cast<std::int32_t>(random.Next()) < 0 ? -magnitude : magnitude);
}

}  // namespace

bool checkParticleData(std::uint8_t dataVersion, std::uint8_t resourceKind, const void* work) {
    if (dataVersion == 0) {
        VIREO_CONTROL_REPORT(work, kReportNotice, "バージョンが古いので再生出来ません。(>_<)");
        return false;
    }
    if (resourceKind != 1 && resourceKind != 3) {
        VIREO_CONTROL_REPORT(work, kReportNotice, "パーティクルリそース描画:モデルとVAnm以外は使えません。(>_<)");
        return false;
    }
    return true;
}

std::uint64_t particleBlockSize(std::uint8_t maxParticles) {
    return kParticleHeaderSize + std::uint64_t(sizeof(Particle)) * maxParticles;
}

void initParticle(Particle& p, const EmitSettings& s, EffectRandom& random) {
    p = Particle{};
    p.flags = 1;
    // The range counts in whole frames: at 5,000 ticks per frame a lifeRange of 12,000 adds 0,
    // 5,000 or 10,000.
    p.life = s.lifeBase + kTicksPerFrame * randomIndexInclusive(random, s.lifeRange / kTicksPerFrame);
    p.extraScale = randomUnit(random) * s.extraScaleRange;
    for (std::int8_t& b : p.rotationSeeds) b = seed(random);
    for (std::int8_t& b : p.angularSeeds) b = seed(random);
    for (std::int8_t& b : p.colourSeeds) b = seed(random);
    for (std::int8_t& b : p.textureSeeds) b = seed(random);
    Vector position(0, 0, 0, 1), velocity(0, 0, 0, 0);
    if (s.shaped) {
        Vector d(s.baseDirection.x + randomSigned(random) * 0.5f, s.baseDirection.y + randomSigned(random) * 0.5f,
                 s.baseDirection.z + randomSigned(random) * 0.5f, 0);
        const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (l > 0.0f) d = Vector(d.x / l, d.y / l, d.z / l, 0);
        // One direction serves both velocity and start point, so a shaped particle starts on the
        // line it travels. Unshaped ones start at the emitter's origin with no velocity of their
        // own.
        velocity = d;
        const float r = s.radiusBase + randomSigned(random) * s.radiusRange;
        position = Vector(d.x * r, d.y * r, d.z * r, 1);
    }
    s.emitter.transformPoint(p.position, position);
    p.position.w = 1;
    s.emitter.transformDirection(p.velocity, velocity);
    p.velocity.w = 0;
    if (s.velocityShaped) {
        const float speed = s.speedBase + randomSigned(random) * s.speedRange;
        const float jx = randomSigned(random) * s.velocityJitter.x;
        const float jy = randomSigned(random) * s.velocityJitter.y;
        const float jz = randomSigned(random) * s.velocityJitter.z;
        // Speed scales the direction already turned by the emitter; baseVelocity and the jitter
        // are added afterwards and do not turn with it.
        p.velocity = Vector(p.velocity.x * speed + s.baseVelocity.x + jx, p.velocity.y * speed + s.baseVelocity.y + jy,
                            p.velocity.z * speed + s.baseVelocity.z + jz, 0);
    }
}

bool genesis(ParticleRing& ring, const EmitSettings& settings, EffectRandom& random) {
    if (!ring.slots || ring.capacity == 0) return false;
    const float x = randomUnit(random);
    if (!(settings.emitRate >= x)) return false;
    // Head steps back and wraps: from 0 with capacity 8 it goes to 7. In a full ring that is the
    // oldest slot, so the new particle replaces it and liveCount stays.
    ring.head = static_cast<std::int16_t>(ring.head - 1 < 0 ? ring.capacity - 1 : ring.head - 1);
    initParticle(ring.at(0), settings, random);
    if (ring.liveCount < ring.capacity) ++ring.liveCount;
    return true;
}

ControlBounds stepParticles(ParticleRing& ring, std::int32_t dt, float radius, bool reemit,
                            bool (*outside)(const Vector&, void*), void* user, const EmitSettings& settings,
                            EffectRandom& random) {
    ControlBounds bound;
    initBounds(bound);
    const float frames = static_cast<float>(dt) / kTicksPerFrame;
    const Vector origin = settings.emitter.row[3];
    for (std::int32_t i = 0; i < ring.liveCount; ++i) {
        Particle& p = ring.at(i);
        if (!(p.flags & 1)) continue;
        // With life 10,000 and dt 5,000 a particle moves at ages 0, 5,000 and 10,000 and dies on
        // the fourth call. Its slot stays counted in liveCount.
        if (p.age > p.life) {
            p.flags &= ~1u;
            continue;
        }
        if (reemit) {
            const float dx = p.position.x - origin.x, dy = p.position.y - origin.y, dz = p.position.z - origin.z;
            // Re-emission resets the age before the move, so the fresh particle still travels and
            // ages by dt in this call. Distances are compared squared, against 625.
            if ((outside && outside(p.position, user)) || dx * dx + dy * dy + dz * dz > kEscapeDistance * kEscapeDistance)
                initParticle(p, settings, random);
        }
        // The framework's step with no acceleration: the position moves by the velocity over
        // the whole frame count.
        p.position = Vector(p.position.x + p.velocity.x * frames, p.position.y + p.velocity.y * frames,
                            p.position.z + p.velocity.z * frames, 1);
        p.age += dt;
        bound.minimum = Vector(std::min(bound.minimum.x, p.position.x - radius), std::min(bound.minimum.y, p.position.y - radius),
                               std::min(bound.minimum.z, p.position.z - radius), 1);
        bound.maximum = Vector(std::max(bound.maximum.x, p.position.x + radius), std::max(bound.maximum.y, p.position.y + radius),
                               std::max(bound.maximum.z, p.position.z + radius), 1);
    }
    // With nothing alive this is the box as initBounds left it.
    return bound;
}

void particleTexture(const Particle& p, const TextureJitter& j, float f, float translation[2], float scale[2],
                     float* angle) {
    const auto s = [&](int i) { return static_cast<float>(p.textureSeeds[i]) / 127.0f; };
    // Offset 0.5 with seed 127 and scroll 0.01 with seed -127 give 0.5 - 0.1 = 0.4 at f 10.
    translation[0] = j.offset[0] * s(0) + j.scroll[0] * s(2) * f;
    translation[1] = j.offset[1] * s(1) + j.scroll[1] * s(3) * f;
    const float c = j.uniformScale * s(6);
    const float d = j.uniformScaleSpeed * s(9);
    // Seeds 6 and 9 act on both axes alike, so the uniform part adds the same amount to each.
    scale[0] = 1 + c + j.scale[0] * s(4) + (d + j.scaleSpeed[0] * s(7)) * f;
    scale[1] = 1 + c + j.scale[1] * s(5) + (d + j.scaleSpeed[1] * s(8)) * f;
    if (angle) *angle = j.angle * s(10) + j.angleSpeed * s(11) * f;
}

}  // namespace vireo::effect::KaxControl::Controls::DrawResource
