// The model particles: the construction checks, the block, emission into the ring (the
// newest first, the oldest overwritten), lives in 5,000-tick steps, the emitter's shape and
// velocity, the frame step with death after the life, escape re-emission and the texture
// transform from the seeds.
#include <app/common/effect/KaxControl/Controls/DrawResource/DrawResourceParticle.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include "PrinterHistory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;
namespace D = vireo::effect::KaxControl::Controls::DrawResource;
using Varn::Kiva::Engine::Vfx::Common::Io::Printer;

using effect_test::lastLine;

// ring.slots points into storage, so storage must not be resized, and a copy of this struct would
// still point at the first one's particles.
struct Ring {
    std::vector<D::Particle> storage;
    D::ParticleRing ring;
    explicit Ring(std::uint8_t capacity) : storage(capacity) {
        ring.slots = storage.data();
        ring.capacity = capacity;
    }
};

TEST(DrawResourceParticle, ConstructionChecksAndBlock) {
    EXPECT_TRUE(D::checkParticleData(1, 1, nullptr));
    EXPECT_TRUE(D::checkParticleData(2, 3, nullptr));
    EXPECT_FALSE(D::checkParticleData(0, 1, nullptr));
    EXPECT_NE(lastLine(3).find("バージョンが古いので再生出来ません。(>_<)"), std::string::npos);
    for (std::uint8_t kind : {std::uint8_t(0), std::uint8_t(2), std::uint8_t(4)}) {
        EXPECT_FALSE(D::checkParticleData(1, kind, nullptr));
        EXPECT_NE(lastLine(3).find("パーティクルリそース描画:モデルとVAnm以外は使えません。(>_<)"), std::string::npos);
    }
    // The block is a 68-byte head followed by one Particle for each slot, so capacity 0 leaves
    // just the head.
    EXPECT_EQ(D::particleBlockSize(4), 68u + 4u * sizeof(D::Particle));
    EXPECT_EQ(D::particleBlockSize(0), 68u);
}

// Six emissions go into four slots. Each genesis makes its particle index 0 and pushes the others
// back by one, so marks 0 and 1 are overwritten and index i holds mark 5 - i.
TEST(DrawResourceParticle, RingKeepsTheNewest) {
    Ring r(4);
    D::EmitSettings s;
    s.lifeBase = 100000;
    EffectRandom random(3);
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(D::genesis(r.ring, s, random));  // rate 1: every request emits
        r.ring.at(0).startFrame = i;                 // mark the emission order
    }
    EXPECT_EQ(r.ring.liveCount, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.ring.at(i).startFrame, 5 - i);  // 5 newest ... 2 oldest
    s.emitRate = 0;
    int emitted = 0;
    for (int i = 0; i < 200; ++i) emitted += D::genesis(r.ring, s, random);
    EXPECT_LE(emitted, 1);  // only an exact zero draw
    s.emitRate = 0.5f;
    emitted = 0;
    for (int i = 0; i < 2000; ++i) emitted += D::genesis(r.ring, s, random);
    // For 2000 draws at one half the standard deviation of the share is about 0.011, so 0.05
    // leaves ample room.
    EXPECT_NEAR(emitted / 2000.0, 0.5, 0.05);
}

TEST(DrawResourceParticle, LivesInSteps) {
    D::EmitSettings s;
    s.lifeBase = 30000;
    s.lifeRange = 12000;
    EffectRandom random(8);
    std::set<std::int32_t> lives;
    D::Particle p;
    for (int i = 0; i < 300; ++i) {
        D::initParticle(p, s, random);
        lives.insert(p.life);
        EXPECT_EQ(p.flags & 1, 1);
        EXPECT_EQ(p.age, 0);
    }
    // Only whole steps of 5000 that fit in lifeRange are added: 12000 holds two, giving 30000 plus
    // 0, 5000 or 10000. The full 42000 is not reached. 300 draws are plenty for all three to turn
    // up.
    EXPECT_EQ(lives, (std::set<std::int32_t>{30000, 35000, 40000}));
}

TEST(DrawResourceParticle, EmitterShapeAndVelocity) {
    EffectRandom random(5);
    D::EmitSettings s;
    s.emitter.row[3] = Vector(1, 2, 3, 1);
    D::Particle p;
    D::initParticle(p, s, random);  // no shape: at the emitter, at rest
    EXPECT_EQ(p.position.x, 1.0f);
    EXPECT_EQ(p.position.z, 3.0f);
    EXPECT_EQ(p.velocity.y, 0.0f);

    // The direction comes out with length 1 although baseDirection has length 10. It serves both
    // as the velocity and, times radiusBase, as the offset from the emitter, whose y is 2.
    s.shaped = true;
    s.baseDirection = Vector(0, 10, 0, 0);
    s.radiusBase = 2;
    D::initParticle(p, s, random);
    const float l = std::sqrt(p.velocity.x * p.velocity.x + p.velocity.y * p.velocity.y + p.velocity.z * p.velocity.z);
    EXPECT_NEAR(l, 1.0f, 1e-5f);
    EXPECT_NEAR(p.position.y - 2, p.velocity.y * 2, 1e-5f);

    // The velocity is now baseVelocity plus a direction of length speedBase. Taking the base's z
    // of 1 off again has to leave the length 3.
    s.velocityShaped = true;
    s.speedBase = 3;
    s.baseVelocity = Vector(0, 0, 1, 0);
    D::initParticle(p, s, random);
    EXPECT_NEAR(std::sqrt(p.velocity.x * p.velocity.x + p.velocity.y * p.velocity.y + (p.velocity.z - 1) * (p.velocity.z - 1)),
                3.0f, 1e-4f);
}

// The false answer makes a particle count as escaped. It has an effect only when stepParticles is
// called with re-emission on, so the earlier steps can pass it too.
bool never(const Vector&, void*) { return false; }

TEST(DrawResourceParticle, StepMovesAgesAndKills) {
    Ring r(2);
    D::EmitSettings s;
    s.lifeBase = 10000;
    EffectRandom random(1);
    D::genesis(r.ring, s, random);
    r.ring.at(0).velocity = Vector(1, 0, 0, 0);
    // Velocity is counted per 5,000 ticks, so one step moves x by 1. The box is widened by the 0.5
    // passed in: 1 + 0.5 = 1.5.
    ControlBounds b = D::stepParticles(r.ring, 5000, 0.5f, false, never, nullptr, s, random);
    EXPECT_EQ(r.ring.at(0).position.x, 1.0f);
    EXPECT_EQ(b.maximum.x, 1.5f);
    D::stepParticles(r.ring, 5000, 0.5f, false, never, nullptr, s, random);
    EXPECT_EQ(r.ring.at(0).age, 10000);  // age = life: still alive, drawn
    EXPECT_EQ(r.ring.at(0).flags & 1, 1);
    // The life is checked before the age is advanced. This step still sees 10000, which is not
    // above the life, and then ages the particle; the next one sees 15000 and kills it.
    D::stepParticles(r.ring, 5000, 0.5f, false, never, nullptr, s, random);
    EXPECT_EQ(r.ring.at(0).flags & 1, 1);
    b = D::stepParticles(r.ring, 5000, 0.5f, false, never, nullptr, s, random);
    EXPECT_EQ(r.ring.at(0).flags & 1, 0);  // age > life: dead
    EXPECT_EQ(b.minimum.x, 100000.0f);     // nothing alive: an empty box

    // An escaped particle is emitted again in place under re-emission.
    D::genesis(r.ring, s, random);
    r.ring.at(0).position = Vector(30, 0, 0, 1);
    // With 0 ticks nothing moves, so the return from x = 30 to the emitter at 0 can come only from
    // the re-emission.
    D::stepParticles(r.ring, 0, 0, true, never, nullptr, s, random);
    EXPECT_EQ(r.ring.at(0).position.x, 0.0f);
}

TEST(DrawResourceParticle, TextureFromSeeds) {
    D::Particle p{};
    // Seeds are signed bytes scaled by 127, so 127 stands for 1 and -127 for -1, which makes each
    // result easy to work out.
    for (int i = 0; i < 12; ++i) p.textureSeeds[i] = 127;
    p.textureSeeds[1] = -127;
    D::TextureJitter j;
    j.offset[0] = 0.5f;
    j.offset[1] = 0.5f;
    j.scroll[0] = 0.1f;
    j.uniformScale = 1;
    j.scaleSpeed[1] = 0.5f;
    j.angle = 2;
    float t[2], s[2], a;
    // The 2 passed in multiplies the speeds. Offset: 0.5 + 0.1 * 2 = 0.7, and -0.5 where the seed
    // is negative. Scale: 1 + 1 = 2 on both axes from uniformScale, then 0.5 * 2 = 1 more on the
    // second, giving 3.
    D::particleTexture(p, j, 2, t, s, &a);
    EXPECT_FLOAT_EQ(t[0], 0.7f);
    EXPECT_FLOAT_EQ(t[1], -0.5f);
    EXPECT_FLOAT_EQ(s[0], 2.0f);
    EXPECT_FLOAT_EQ(s[1], 3.0f);
    EXPECT_FLOAT_EQ(a, 2.0f);
}

}  // namespace
