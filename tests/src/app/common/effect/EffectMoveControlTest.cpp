// Movement controls: Homing's half-waves and their shrinking, GP's speed stages and target
// refresh, the random draw, pauses, zero distance and zero duration.
#include <gtest/gtest.h>

#include "EffectDoubles.h"

#include <app/common/effect/EffectMoveControl.h>

#include <cmath>
#include <memory>

namespace {

namespace fx = vireo::effect;
using effect_test::Matrix44;
using effect_test::RecordingEffect;
using effect_test::SceneServices;
using effect_test::translation;
using effect_test::Vector;

// Only keys into the scene double: a joint is found by the pair of handle and node number.
constexpr std::int32_t kStart = 0x10001, kTarget = 0x10002;

// The answer of the random source, set by a test before it draws. SetUp puts it back to 0.25, so a
// value left by one test cannot reach the next.
float gFixed = 0.25f;
float fixedSource() { return gFixed; }

class EffectMoveControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        fx::setEffectServices(&scene_);
        fx::setEffectMoveRandomSource(&fixedSource);
        gFixed = 0.25f;
    }
    // Both pointers are cleared while scene_ still exists, as fixture members are destroyed only
    // after TearDown.
    void TearDown() override {
        fx::setEffectServices(nullptr);
        fx::setEffectMoveRandomSource(nullptr);
    }
    // Placing the same pair again overwrites its matrix, which is how a test moves a target
    // between frames.
    void place(std::int32_t handle, std::int32_t node, float x, float y, float z) {
        scene_.nodes[{handle, node}] = translation(x, y, z);
    }
    // The last row of the world matrix holds the position; rows 0 to 2 hold the rotation.
    Vector at() const { return effect_.world.row[3]; }

    SceneServices scene_;
    RecordingEffect effect_;
};

TEST_F(EffectMoveControlTest, ControlsAreMadeByKindOnly) {
    // The caller owns the control it gets, hence the unique_ptr.
    std::unique_ptr<fx::EffectMoveControl> homing(fx::createEffectMoveControl(1));
    std::unique_ptr<fx::EffectMoveControl> gp(fx::createEffectMoveControl(3));
    EXPECT_NE(dynamic_cast<fx::EffectMoveControlHoming*>(homing.get()), nullptr);
    EXPECT_NE(dynamic_cast<fx::EffectMoveControlGP*>(gp.get()), nullptr);
    for (std::int32_t kind : {0, 2, 4, -1}) EXPECT_EQ(fx::createEffectMoveControl(kind), nullptr) << kind;
}

// A half-wave of length 2 on a path of 5 gives two full ones and a rest of 1. When the third
// starts at s = 4, the amplitude becomes 1 * 1 / 2 = 0.5. The boundary belongs to the new
// half-wave, so the count is already 1 at s = 2. The sign alternates by itself: at s = 3 the sine
// is -1 and the effect is below the line.
TEST_F(EffectMoveControlTest, HomingStartsHalfWavesEveryWaveLengthAndLowersTheLastPartWave) {
    place(kStart, 3, 0, 0, 0);
    place(kTarget, 4, 5, 0, 0);
    fx::HomingMoveParams p{kStart, 3, kTarget, 4, 5.0f, 2.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0};
    fx::EffectMoveControlHoming c;
    c.init(&p);
    c.setEffect(&effect_);
    c.update(0.5f);  // the first update places it and does not advance
    EXPECT_EQ(c.getState(), 1);
    EXPECT_EQ(c.getElapsed(), 0.0f);
    EXPECT_EQ(at().x, 0.0f);
    // Duration 5 over distance 5: s equals the elapsed time. Horizontal path, angle 0: the
    // swing is straight up, sin (pi s / 2) times the amplitude of the half-wave.
    const struct {
        float s;
        std::int32_t halfWaves;
        float amplitude;
    } steps[] = {{0.5f, 0, 1.0f}, {1.0f, 0, 1.0f}, {1.5f, 0, 1.0f}, {2.0f, 1, 1.0f}, {2.5f, 1, 1.0f},
                 {3.0f, 1, 1.0f}, {3.5f, 1, 1.0f}, {4.0f, 2, 0.5f}, {4.5f, 2, 0.5f}};
    for (const auto& step : steps) {
        c.update(0.5f);
        EXPECT_FLOAT_EQ(c.getElapsed(), step.s);
        EXPECT_EQ(c.getHalfWaves(), step.halfWaves) << step.s;
        EXPECT_FLOAT_EQ(c.getAmplitude(), step.amplitude) << step.s;
        EXPECT_NEAR(at().x, step.s, 1e-5f);
        EXPECT_NEAR(at().y, std::sin(3.14159265f * step.s / 2.0f) * step.amplitude, 1e-5f) << step.s;
        EXPECT_NEAR(at().z, 0.0f, 1e-6f);
        EXPECT_EQ(at().w, 1.0f);
    }
    EXPECT_TRUE(c.isShrunk());
    EXPECT_FLOAT_EQ(c.params().amplitudeBase, 0.5f) << "the remainder 1 of 2 halves the parameter itself";
    EXPECT_TRUE(effect_.endRequests.empty());
    // Elapsed time reaches the duration of 5. The swing formula would still give sin(5 pi / 2) *
    // 0.5 = 0.5 here, so a height of exactly 0 shows that arrival writes the target's position
    // without the swing.
    c.update(0.5f);
    EXPECT_EQ(c.getState(), 2);
    EXPECT_EQ(at().x, 5.0f);
    EXPECT_EQ(at().y, 0.0f) << "on the target";
    ASSERT_EQ(effect_.endRequests.size(), 1u);
    EXPECT_EQ(effect_.endRequests[0], 1);
    // The end request must be made once only, so a further update may neither write the matrix nor
    // ask again.
    const int writes = effect_.matrixWrites;
    c.update(0.5f);
    EXPECT_EQ(effect_.matrixWrites, writes) << "nothing once arrived";
    EXPECT_EQ(effect_.endRequests.size(), 1u);
}

TEST_F(EffectMoveControlTest, HomingTiltsTheSwingPlaneByTheAngle) {
    place(kStart, 0, 0, 0, 0);
    place(kTarget, 0, 4, 0, 0);
    // The path of 4 is shorter than the half-wave of 8, yet the expected offset uses the full
    // amplitude of 2: the first half-wave is not lowered.
    fx::HomingMoveParams p{kStart, 0, kTarget, 0, 4.0f, 8.0f, 2.0f, 0.0f, 90.0f, 0.0f, 0};
    fx::EffectMoveControlHoming c;
    c.init(&p);
    c.setEffect(&effect_);
    c.update(0.0f);
    // Half of the duration of 4 gives s = 2, so the offset is 2 * sin(pi * 2 / 8), about 1.414,
    // along negative z.
    c.update(2.0f);  // s 2 of a half-wave of 8: sin 45 degrees
    EXPECT_NEAR(at().y, 0.0f, 1e-5f) << "90 degrees swings sideways";
    EXPECT_NEAR(at().z, -2.0f * std::sin(3.14159265f / 4.0f), 1e-5f);
}

TEST_F(EffectMoveControlTest, GpRunsThreeSpeedStagesOverTheDistance) {
    place(kStart, 0, 0, 0, 0);
    place(kTarget, 0, 8, 0, 0);
    // The given arc length of 123 differs from the real distance of 8 on purpose, so the check in
    // the loop can tell that it was replaced.
    fx::GpMoveParams p{kStart, 0, kTarget, 0, 1.0f, 123.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 2.0f, 1};
    fx::EffectMoveControlGP c;
    c.init(&p);
    c.setEffect(&effect_);
    c.update(0.125f);
    // h = 0.25: stage 0 to a quarter (2), stage 1 at twice the rate to three quarters (6),
    // then linear over the time left. Each frame uses the stage it starts in.
    const struct {
        // Stage 0 covers 2 units in 0.25 s, or 8 per second, and stage 1 runs at 16. The frame
        // ending at 0.375 started in stage 0 and gives 3; the next gives 2 + 0.25 * 16 = 6. The
        // frame ending at 0.625 still counts as stage 1 and gives 2 + 0.375 * 16 = 8. Stage 2 then
        // goes from 6 at 0.625 to 8 at 1.0, so 0.75 gives 6 + 2 * 0.125 / 0.375.
        float x;
        std::int32_t stageAfter;
    } steps[] = {{1.0f, 0}, {2.0f, 0}, {3.0f, 1}, {6.0f, 1}, {8.0f, 2}, {6.0f + 2.0f / 3.0f, 2}, {6.0f + 4.0f / 3.0f, 2}};
    for (const auto& step : steps) {
        c.update(0.125f);
        EXPECT_NEAR(at().x, step.x, 1e-4f) << c.getElapsed();
        EXPECT_EQ(c.getSpeedStage(), step.stageAfter) << c.getElapsed();
        EXPECT_EQ(c.params().arcLength, 8.0f) << "the distance, whatever was given";
    }
    // The eighth step of 0.125 brings the elapsed time to exactly 1, as this step has no rounding
    // error in binary.
    c.update(0.125f);
    EXPECT_EQ(c.getState(), 2);
    EXPECT_EQ(at().x, 8.0f);
    EXPECT_EQ(effect_.endRequests.size(), 1u);
}

// The height depends on the place along the path, not on time: at x = 4 it is the full 3.
// Comparing with the x actually reached keeps the check independent of the speed stages.
TEST_F(EffectMoveControlTest, GpDrawsOneArchOverTheWholeDistance) {
    place(kStart, 0, 0, 0, 0);
    place(kTarget, 0, 8, 0, 0);
    fx::GpMoveParams p{kStart, 0, kTarget, 0, 1.0f, 0.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 1};
    fx::EffectMoveControlGP c;
    c.init(&p);
    c.setEffect(&effect_);
    c.update(0.0f);
    // Seven steps end at 0.875 of 1 second, before arrival would put the effect on the target.
    for (int i = 1; i < 8; ++i) {
        c.update(0.125f);
        EXPECT_GT(at().y, 0.0f) << "never below the line";
        EXPECT_NEAR(at().y, 3.0f * std::sin(3.14159265f * at().x / 8.0f), 1e-4f);
        EXPECT_EQ(c.getHalfWaves(), 0);
    }
}

TEST_F(EffectMoveControlTest, GpReadsAMovingTargetEveryRefreshFrames) {
    place(kStart, 0, 0, 0, 0);
    // The last parameter is the refresh interval: 3 reads the target on one moving frame and skips
    // the next two.
    fx::GpMoveParams p{kStart, 0, kTarget, 7, 100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 3};
    fx::EffectMoveControlGP c;
    c.init(&p);
    c.setEffect(&effect_);
    c.update(0.0f);
    std::vector<int> readFrames;
    for (int frame = 0; frame < 8; ++frame) {
        place(kTarget, 7, 10.0f * static_cast<float>(frame + 1), 0, 0);  // the target moves every frame
        // Emptied before each update so that a recorded read belongs to this frame. Reads of the
        // start joint are filtered out by handle.
        scene_.reads.clear();
        // Zero seconds keep the control from arriving while its frame counter still advances. The
        // count of 8 at the end leaves out the placing update before the loop.
        c.update(0.0f);
        for (const auto& r : scene_.reads)
            if (r.first == kTarget) readFrames.push_back(frame);
    }
    EXPECT_EQ(readFrames, (std::vector<int>{0, 3, 6}));
    EXPECT_EQ(c.getFrameCounter(), 8);
}

TEST_F(EffectMoveControlTest, AFrameOfZeroSecondsKeepsTimeAndPlaceButWritesTheMatrix) {
    place(kStart, 0, 0, 0, 0);
    place(kTarget, 0, 10, 0, 0);
    for (int kind : {1, 3}) {
        std::unique_ptr<fx::EffectMoveControl> c(fx::createEffectMoveControl(kind));
        fx::HomingMoveParams h{kStart, 0, kTarget, 0, 2.0f, 3.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0};
        fx::GpMoveParams g{kStart, 0, kTarget, 0, 2.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 1};
        // init takes an untyped pointer, so the compiler cannot check it: kind 1 must get the
        // Homing structure and kind 3 the GP one.
        c->init(kind == 1 ? static_cast<const void*>(&h) : static_cast<const void*>(&g));
        RecordingEffect effect;
        c->setEffect(&effect);
        c->update(0.0f);
        c->update(0.5f);
        const Vector before = effect.world.row[3];
        const int writes = effect.matrixWrites;
        // Time does not move, but the matrix must still be written once, so the check is for
        // exactly one more write.
        c->update(0.0f);
        EXPECT_EQ(c->getElapsed(), 0.5f) << kind;
        EXPECT_EQ(effect.world.row[3].x, before.x) << kind;
        EXPECT_EQ(effect.world.row[3].y, before.y) << kind;
        EXPECT_EQ(effect.matrixWrites, writes + 1) << kind;
    }
}

TEST_F(EffectMoveControlTest, ZeroDistanceStaysAtTheStartWithoutSwingUntilTheTimeIsUp) {
    place(kStart, 0, 3, 4, 5);
    place(kTarget, 0, 3, 4, 5);
    // The amplitude of 2 and the angle of 30 would show in y and z if any swing were applied. With
    // start and target equal there is no path direction to swing around, and the position must
    // stay exact.
    fx::HomingMoveParams p{kStart, 0, kTarget, 0, 1.0f, 0.5f, 2.0f, 0.0f, 30.0f, 0.0f, 0};
    fx::EffectMoveControlHoming c;
    c.init(&p);
    c.setEffect(&effect_);
    c.update(0.0f);
    for (int i = 0; i < 3; ++i) {
        c.update(0.25f);
        EXPECT_EQ(at().x, 3.0f);
        EXPECT_EQ(at().y, 4.0f);
        EXPECT_EQ(at().z, 5.0f);
        EXPECT_EQ(c.getState(), 1);
    }
    // The fourth quarter completes the duration of 1 second. Arrival depends on time alone, not on
    // the distance already being zero.
    c.update(0.25f);
    EXPECT_EQ(c.getState(), 2);
    EXPECT_EQ(effect_.endRequests.size(), 1u);
}

// Arrival takes two updates even with no duration: the first only places the effect, the second
// finds 0 of 0 seconds elapsed and finishes. An exact 9 also shows that no division by the zero
// duration reaches the position.
TEST_F(EffectMoveControlTest, ZeroDurationArrivesAtTheFirstMovingUpdate) {
    place(kStart, 0, 1, 0, 0);
    place(kTarget, 0, 9, 0, 0);
    for (int kind : {1, 3}) {
        std::unique_ptr<fx::EffectMoveControl> c(fx::createEffectMoveControl(kind));
        fx::HomingMoveParams h{kStart, 0, kTarget, 0, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0};
        fx::GpMoveParams g{kStart, 0, kTarget, 0, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 1};
        c->init(kind == 1 ? static_cast<const void*>(&h) : static_cast<const void*>(&g));
        // A fresh effect for each kind, so the end requests of the first pass do not count in the
        // second.
        RecordingEffect effect;
        c->setEffect(&effect);
        c->update(0.0f);
        EXPECT_EQ(effect.world.row[3].x, 1.0f) << "placed at the start first";
        c->update(0.0f);
        EXPECT_EQ(c->getState(), 2) << kind;
        EXPECT_EQ(effect.world.row[3].x, 9.0f) << kind;
        EXPECT_EQ(effect.endRequests, std::vector<std::int32_t>{1}) << kind;
    }
}

// Until an effect is set, update leaves the state at 0, so the time passed is not held against the
// movement. The first update with an effect is then the placing one and moves the state to 1.
TEST_F(EffectMoveControlTest, WithoutAnEffectAControlWaits) {
    place(kTarget, 0, 9, 0, 0);
    fx::HomingMoveParams p{kStart, 0, kTarget, 0, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0};
    fx::EffectMoveControlHoming c;
    c.init(&p);
    c.update(0.5f);
    EXPECT_EQ(c.getState(), 0);
    c.init(nullptr);  // ignored
    EXPECT_EQ(c.params().targetHandle, kTarget);
    c.setEffect(&effect_);
    c.update(0.5f);
    EXPECT_EQ(c.getState(), 1);
}

TEST_F(EffectMoveControlTest, KeepRotationPlacesTheFullStartJointAndKeepsItsRotationWhileMoving) {
    Matrix44 start;
    start.makeRotationY(0.5f);
    start.setTranslation(Vector{1, 2, 3, 1});
    scene_.nodes[{kStart, 0}] = start;
    place(kTarget, 0, 5, 2, 3);
    // The last parameter, 1, asks to keep the start joint's rotation. The wave values are zero so
    // that only the straight path affects the position.
    fx::HomingMoveParams p{kStart, 0, kTarget, 0, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1};
    fx::EffectMoveControlHoming c;
    c.init(&p);
    c.setEffect(&effect_);
    c.update(0.0f);
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(effect_.world.row[r][i], start.row[r][i]);
    // Something else turns the effect between frames; the start joint's rotation comes back.
    effect_.world.makeRotationY(1.25f);
    // The rotation rows have to be written again on a moving frame, not only at placing, or the
    // turn made above would remain.
    c.update(1.0f);
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(effect_.world.row[r][i], start.row[r][i]) << r;
    // Halfway through the 2 seconds: 1 + (5 - 1) * 0.5 = 3.
    EXPECT_FLOAT_EQ(at().x, 3.0f);
    EXPECT_EQ(at().w, 1.0f);
}

// The range is open below and closed above: base 1 and random 0.5 give more than 1.5 and at most
// 2. Larger answers of the source lead to lower values: 0.5 gives the middle, 1.75, and answers
// close to 1 come close to 1.5.
TEST_F(EffectMoveControlTest, TheRandomDrawLiesAboveBasePlusRandomUpToBasePlusTwice) {
    for (float u : {0.0f, 0.25f, 0.5f, 0.9f, 0.999f}) {
        gFixed = u;
        const float v = fx::drawEffectMoveValue(1.0f, 0.5f);
        EXPECT_GT(v, 1.5f) << u;
        EXPECT_LE(v, 2.0f) << u;
    }
    // The program's generator can answer 1 itself: taken as just below 1, never past the range.
    gFixed = 1.0f;
    // Unlike in the loop, 1.5 itself is accepted: a value this little above it can round to 1.5 in
    // a float.
    EXPECT_GE(fx::drawEffectMoveValue(1.0f, 0.5f), 1.5f);
    EXPECT_LT(fx::drawEffectMoveValue(1.0f, 0.5f), 1.5f + 1e-6f);
    gFixed = 0.5f;
    EXPECT_FLOAT_EQ(fx::drawEffectMoveValue(1.0f, 0.5f), 1.75f);
    EXPECT_EQ(fx::drawEffectMoveValue(3.0f, 0.0f), 3.0f) << "no random part: the base, no draw";
}

TEST_F(EffectMoveControlTest, StaleHandlesGiveTheNullObjectsIdentityJoint) {
    // SetUp has already installed the scene, so it has to be taken away again before the control
    // looks up its joints.
    fx::setEffectServices(nullptr);  // no scene: every handle is stale
    fx::HomingMoveParams p{kStart, 0, kTarget, 0, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0};
    fx::EffectMoveControlHoming c;
    c.init(&p);
    c.setEffect(&effect_);
    c.update(0.0f);
    c.update(0.5f);
    // Both joints are the identity, so start and target lie at the origin and the path has no
    // length. Half of the 1 second has passed, so the control is still moving.
    EXPECT_EQ(at().x, 0.0f);
    EXPECT_EQ(c.getState(), 1) << "it goes on with that position";
}

}  // namespace
