// The rain draw around a fixed camera with a fixed random source: respawning, gusts and speed
// smoothing, the streak vertices and the drop block's sizes.
#include "ParticleDrawDoubles.h"

#include <app/common/effect/KaxControl/Controls/ControlTable.h>
#include <app/common/effect/KaxControl/Controls/ManyGenerateDraw/ManyGenerateDrawRainFilter.h>

#include <cmath>
#include <cstring>

namespace {

using namespace particle_test;
namespace Rain = vireo::effect::KaxControl::Controls::ManyGenerateDrawRainFilter;

// Ticks in one frame: lifetimes are given in frames and kept in ticks, so 100 frames is 500000,
// and a calc with this value moves a drop by its speed once.
constexpr std::int32_t kFrame = 5000;

// Base settings that each test adjusts. Gust settings stay at their defaults, and of the colours
// only the alphas are set, because the streak test reads nothing else of them.
Rain::RainParameters rain(std::int32_t drops) {
    Rain::RainParameters p;
    p.dropCount = drops;
    p.radius = 10.0f;
    p.heightRange = 5.0f;
    p.lifeFrames = 100;
    // With -1 the life gets no random part, which is why the spawn test can expect exactly 100 *
    // kFrame for every drop.
    p.lifeRandomFrames = -1;
    p.speed = 0.5f;
    p.direction[0] = 0;
    p.direction[1] = -2;  // normalised at construction
    p.direction[2] = 0;
    p.length = 1.0f;
    p.leadColour[3] = 1.0f;
    p.trailColour[3] = 0.5f;
    return p;
}

using RainDraw = ParticleDrawFixture;

TEST_F(RainDraw, ParametersReadAtTheirOffsets) {
    std::uint8_t block[Rain::kParameterSize] = {};
    // The values differ from field to field, so a field read at its neighbour's offset shows up as
    // a wrong number.
    const float lead[4] = {1, 0.5f, 0.25f, 0.8f}, radius = 12.0f, speed = 3.0f;
    const std::int32_t drops = 40, gust = 30;
    const std::uint16_t in = 2, out = 3;
    std::memcpy(block, lead, 16);
    std::memcpy(block + 56, &gust, 4);
    std::memcpy(block + 60, &radius, 4);
    std::memcpy(block + 64, &drops, 4);
    std::memcpy(block + 96, &speed, 4);
    std::memcpy(block + 100, &in, 2);
    std::memcpy(block + 102, &out, 2);
    block[104] = 9;
    Rain::RainParameters p;
    ASSERT_TRUE(Rain::readParameters(p, block, sizeof block));
    EXPECT_FLOAT_EQ(p.leadColour[3], 0.8f);
    EXPECT_EQ(p.gustFrames, 30);
    EXPECT_FLOAT_EQ(p.radius, 12.0f);
    EXPECT_EQ(p.dropCount, 40);
    EXPECT_FLOAT_EQ(p.speed, 3.0f);
    EXPECT_EQ(p.fadeInFrames, 2);
    EXPECT_EQ(p.fadeOutFrames, 3);
    EXPECT_EQ(p.blendMode, 9);
    // One byte short is enough to be refused.
    EXPECT_FALSE(Rain::readParameters(p, block, sizeof block - 1));
}

TEST_F(RainDraw, NormalisesByTheFastReciprocalRoot) {
    // A 3-4-5 triangle, so the exact result would be 0.6 and 0.8. The w of the result is the
    // second argument, not part of the length.
    const Vector n = Rain::fastNormalize3(Vector(3, 0, 4, 0), 1.0f);
    // One Newton step leaves about 0.2 % of error.
    EXPECT_NEAR(n.x, 0.6f, 2e-3f);
    EXPECT_NEAR(n.z, 0.8f, 2e-3f);
    EXPECT_FLOAT_EQ(n.w, 1.0f);
    // The reciprocal root of 0 is infinite, and 0 times infinity is NaN, so a zero vector needs
    // its own treatment to come back as zero.
    const Vector zero = Rain::fastNormalize3(Vector(0, 0, 0, 0), 0.0f);
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_FALSE(std::isnan(zero.y));
}

TEST_F(RainDraw, WithoutGustsDropsSpawnAtExactlySpeedInsideTheVolume) {
    Rain::RainState state;
    Rain::RainParameters p = rain(200);
    p.gustFrames = 0;
    p.gustSpeedRange = 4.0f;  // not used without gusts
    // Following has no effect while speed and target are equal: 0.5 + (0.5 - 0.5) * 0.5 is 0.5
    // again, as the second calc below confirms.
    p.speedFollowRate = 0.5f;
    ASSERT_TRUE(Rain::construct(state, p, memory));
    // The direction was given as (0, -2, 0); the tolerance is that of the fast reciprocal root.
    EXPECT_NEAR(state.block->direction.y, -1.0f, 2e-3f);
    const Vector camera(100, 50, -20, 1);
    Rain::calc(state, p, kFrame, camera, random);
    for (std::int32_t i = 0; i < state.dropCount; ++i) {
        const Rain::RainDrop& d = state.drops()[i];
        EXPECT_EQ(d.speed, 0.5f);
        EXPECT_EQ(d.targetSpeed, 0.5f);
        EXPECT_EQ(d.life, 100 * kFrame);
        EXPECT_EQ(d.age, 0);  // respawned in this step, after aging
        // Spawned within the box around the camera, then one frame down at the speed.
        EXPECT_LE(std::fabs(d.position.x - camera.x), 10.0f);
        // Adding 0.5 undoes the one frame of falling and gives the spawn height, which lies within
        // heightRange of the camera. The extra 0.01 covers the inexact length of the direction.
        EXPECT_LE(std::fabs(d.position.y + 0.5f - camera.y), 5.01f);
        EXPECT_NEAR(d.velocity.y, -0.5f, 1e-3f);
    }
    Rain::calc(state, p, kFrame, camera, random);
    for (std::int32_t i = 0; i < state.dropCount; ++i) EXPECT_EQ(state.drops()[i].speed, 0.5f);
    Rain::destruct(state, memory);
    EXPECT_EQ(memory.live, 0);
}

TEST_F(RainDraw, ADropLeavingTheCameraVolumeRespawnsAtOnce) {
    Rain::RainState state;
    Rain::RainParameters p = rain(1);
    p.speed = 0.0f;  // a still drop leaves only when the camera moves
    ASSERT_TRUE(Rain::construct(state, p, memory));
    Rain::calc(state, p, kFrame, Vector(0, 0, 0, 1), random);
    // The reference is kept across the calc calls below, so it counts on drops being respawned in
    // place, in the same storage.
    Rain::RainDrop& d = state.drops()[0];
    // Spawns fill the square around the camera, the volume is round: put it at the centre.
    d.position = Vector(0, 0, 0, 1);
    Rain::calc(state, p, kFrame, Vector(0, 0, 0, 1), random);
    // Ageing from 0 to one frame proves the drop stayed alive; an age of 0 after a calc is how
    // this test recognises a respawn.
    ASSERT_EQ(d.age, kFrame);
    // The camera moves far away while the drop's life has long to run.
    const Vector away(1000, 0, 0, 1);
    Rain::calc(state, p, kFrame, away, random);
    EXPECT_EQ(d.age, 0);
    // The new position is measured from the new camera, so the drop came back around x 1000, not
    // where it was.
    EXPECT_LE(std::fabs(d.position.x - away.x), 10.0f);
    // Height alone also counts.
    Rain::calc(state, p, kFrame, Vector(1000, 100, 0, 1), random);
    EXPECT_EQ(d.age, 0);
    // The camera is at height 100 and drops spawn within 5 of it, so anything above 90 can only be
    // a fresh position.
    EXPECT_GT(d.position.y, 90.0f);
    // Inside the volume it ages on.
    d.position = Vector(1000, 100, 0, 1);
    Rain::calc(state, p, kFrame, Vector(1000, 100, 0, 1), random);
    EXPECT_EQ(d.age, kFrame);
    Rain::destruct(state, memory);
}

TEST_F(RainDraw, GustsSetNewTargetsAndTheSpeedFollowsEachWholeFrame) {
    Rain::RainState state;
    Rain::RainParameters p = rain(50);
    p.gustFrames = 2;
    p.gustSpeedRange = 1.0f;
    p.speedFollowRate = 0.5f;
    ASSERT_TRUE(Rain::construct(state, p, memory));
    const Vector camera(0, 0, 0, 1);
    Rain::calc(state, p, kFrame, camera, random);
    bool spread = false;
    for (std::int32_t i = 0; i < state.dropCount; ++i) {
        const Rain::RainDrop& d = state.drops()[i];
        // A gust target lies within gustSpeedRange of the base speed: 0.5 - 1 = -0.5 up to 0.5 + 1
        // = 1.5. Negative speeds are therefore allowed.
        EXPECT_GE(d.speed, -0.5f);
        EXPECT_LE(d.speed, 1.5f);
        spread |= d.speed != 0.5f;
    }
    EXPECT_TRUE(spread);
    // One of the two frames of the gust period has passed.
    EXPECT_EQ(state.block->gustTimer, kFrame);
    // Second frame: the gust period is reached, every target is drawn again and the speed
    // moves half way toward it.
    std::vector<float> before;
    // The speeds are copied before the step because calc overwrites them in place.
    for (std::int32_t i = 0; i < state.dropCount; ++i) before.push_back(state.drops()[i].speed);
    Rain::calc(state, p, kFrame, camera, random);
    // The timer starts over when it reaches 2 * kFrame.
    EXPECT_EQ(state.block->gustTimer, 0);
    for (std::int32_t i = 0; i < state.dropCount; ++i) {
        const Rain::RainDrop& d = state.drops()[i];
        // A respawned drop has been given a fresh speed, so the step from its old one does not
        // apply.
        if (d.age == 0) continue;  // respawned
        // The target is read after the step, so the new gust must be drawn before the speed
        // follows it: from 0.3 with a new target of 1.1 the speed becomes 0.3 + 0.8 * 0.5 = 0.7.
        EXPECT_NEAR(d.speed, before[i] + (d.targetSpeed - before[i]) * 0.5f, 1e-5f);
    }
    Rain::destruct(state, memory);
}

TEST_F(RainDraw, StreaksRunAlongTheVelocityWithFadedEndAlphas) {
    Rain::RainState state;
    Rain::RainParameters p = rain(3);
    p.length = 2.0f;
    ASSERT_TRUE(Rain::construct(state, p, memory));
    ASSERT_TRUE(Rain::drawConstruct(state, p, renderer, nullptr));
    // 16 bytes a vertex, two vertices a streak, three drops: 96 bytes.
    EXPECT_EQ(renderer.asked.back(), 16u * 2 * 3);
    Rain::calc(state, p, kFrame, Vector(0, 0, 0, 1), random);
    Rain::draw(state, p, Vector(1, 1, 1, 0), renderer);
    EXPECT_TRUE(renderer.calls.empty());
    Rain::draw(state, p, Vector(1, 1, 1, 1), renderer);
    // Exactly one call, as the draw with alpha 0 above added none.
    ASSERT_EQ(renderer.calls.size(), 1u);
    EXPECT_EQ(renderer.calls[0].primitive, kPrimitiveLineList);
    EXPECT_EQ(renderer.calls[0].vertexCount, 6u);
    EXPECT_EQ(renderer.calls[0].settings.pass, 3);
    const std::vector<StoredVertex>& v = renderer.vertices[0];
    for (int i = 0; i < 3; ++i) {
        // Each drop owns the vertices 2i and 2i + 1: the first lies one length ahead along the
        // velocity with the lead colour, the second at the drop with the trail colour. The trail
        // alpha 0.5 * 255 = 127.5 is cut to 127, not rounded up.
        const Rain::RainDrop& d = state.drops()[i];
        EXPECT_NEAR(v[2 * i].y, d.position.y - 2.0f, 1e-2f);  // falling straight down
        EXPECT_FLOAT_EQ(v[2 * i + 1].y, d.position.y);
        EXPECT_EQ(v[2 * i].rgba[3], 255);
        EXPECT_EQ(v[2 * i + 1].rgba[3], 127);
    }
    Rain::drawDestruct(state, renderer);
    Rain::destruct(state, memory);
}

TEST_F(RainDraw, CountsRefusedWithAReport) {
    // One count below zero and one whose buffers are far too large: at 32 bytes of vertices a
    // drop, 0x7fffffff drops do not fit a 32-bit size.
    for (std::int32_t count : {-1, 0x7fffffff}) {
        Rain::RainState state;
        const std::int32_t before = countLines(kReportWarning, "null ptr");
        EXPECT_FALSE(Rain::construct(state, rain(count), memory)) << count;
        EXPECT_FALSE(Rain::drawConstruct(state, rain(count), renderer, nullptr)) << count;
        // Two lines: construct and drawConstruct each check the count for themselves and report it
        // once.
        EXPECT_EQ(countLines(kReportWarning, "null ptr"), before + 2) << count;
    }
    EXPECT_EQ(memory.live, 0);
    const ControlModule* m = findGameModule("ManyGenerateDrawRainFilter");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->flags, 0x6080233u);
    EXPECT_EQ(m->eventMask, 0u);
    EXPECT_EQ(m->staticLinkCount, 2u);
    EXPECT_EQ(m->version.version, 105);
    EXPECT_NE(m->handlers.bounds, nullptr);
}

}  // namespace
