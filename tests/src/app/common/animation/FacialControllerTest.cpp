// The facial controller over a test face: expression rows, the rig's samplers, blending,
// the eye look, blinks and the lip-sync mouth tables.
#include <app/common/animation/FacialController.h>
#include <gtest/gtest.h>
#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ScreenMessages.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstring>

#include "TestEnhanceActor.h"

namespace vireo::animation::test {
namespace {

constexpr std::int64_t kTicksPerMs = 300;

std::int32_t screenMessagesWith(const char* text) {
    std::int32_t n = 0;
    for (std::int32_t row = 0; row < screenMessageRowCount(); ++row) {
        ScreenMessage m{};
        if (getScreenMessage(row, &m) && std::strstr(m.text, text)) ++n;
    }
    return n;
}

class FacialControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadUtil::initialize();
        initDebugLog();
        vireo::testing::clearScreenMessages();
        face_.controllerFlags |= FacialController::kBlinkDisabled;
    }
    void step(std::int32_t ms) { face_.update(ms * kTicksPerMs); }

    TestEnhanceActor actor_;
    TestFaceSkeleton skeleton_{{"R_brow", "R_eye", "L_eye", "R_Ulid", "C_jaw", "hips"}};
    TestFaceAnimation animation_{{"R_brow", "R_Ulid", "C_jaw", "hips"}};
    FacialController face_{&actor_, &skeleton_, &animation_};
};

TEST_F(FacialControllerTest, FacialJointsAndSamplers) {
    TestFaceSkeleton body({"hips", "chest_a"});
    EXPECT_FALSE(FacialController::hasFacialJoints(&body));
    EXPECT_FALSE(FacialController::hasFacialJoints(nullptr));
    EXPECT_TRUE(FacialController::hasFacialJoints(&skeleton_));
    // Joints with curves and the eyes; a joint without curves or without the joint has none.
    EXPECT_EQ(face_.rig().samplerCount, 5);
    EXPECT_NE(face_.rig().samplers[0], nullptr);
    EXPECT_EQ(face_.rig().samplers[1], nullptr);  // "R_broIn" is not in the skeleton
    TestFaceAnimation partial({"C_jaw"});
    FacialController noBrow(&actor_, &skeleton_, &partial);
    EXPECT_EQ(noBrow.rig().samplerCount, 3);
    EXPECT_EQ(noBrow.rig().samplers[0], nullptr);
    FacialController eyesOnly(&actor_, &skeleton_, nullptr);
    EXPECT_EQ(eyesOnly.rig().samplerCount, 2);
    EXPECT_NE(eyesOnly.rig().samplers[7], nullptr);
    // A rebind fetches the animation from the actor again.
    eyesOnly.requestRebind();
    EXPECT_EQ(eyesOnly.rig().samplerCount, 0);
    eyesOnly.update(kTicksPerMs);
    EXPECT_EQ(eyesOnly.rig().samplerCount, 0);
    actor_.facial = &animation_;
    eyesOnly.update(kTicksPerMs);
    EXPECT_EQ(eyesOnly.rig().samplerCount, 5);
}

TEST_F(FacialControllerTest, ExpressionRows) {
    struct Case {
        std::int32_t code;
        std::int16_t browsEyes, mouth;
        float mouthWeight;
    } cases[] = {{7, 14, 14, -1.0f}, {0, 0, 0, -1.0f}, {20, 4, 4, 1.0f},  {21, 34, 22, 0.0f}, {22, 2, 2, 1.0f},
                 {23, 2, 24, 0.0f},  {24, 4, 6, 1.0f}, {25, 4, 30, 1.0f}, {30, 120, 120, -1.0f}};
    for (const Case& c : cases) {
        FacialController face(&actor_, &skeleton_, &animation_);
        face.setExpression(c.code, 2);
        EXPECT_EQ(face.rowExpression[2][0], c.browsEyes) << c.code;
        EXPECT_EQ(face.rowExpression[2][1], c.browsEyes) << c.code;
        EXPECT_EQ(face.rowExpression[2][2], c.mouth) << c.code;
        EXPECT_FLOAT_EQ(face.rowWeight[2][2], c.mouthWeight) << c.code;
    }
    face_.setExpression(7, 2);
    face_.setExpression(3, 1);
    step(33);
    EXPECT_EQ(face_.rig().expression[0], 14);
    EXPECT_EQ(face_.rig().expression[2], 14);
    EXPECT_EQ(face_.rig().position[2], 255);  // row 0's mouth weight
    face_.setExpression(-1, 2);
    step(33);
    EXPECT_EQ(face_.rig().expression[0], 6);
    face_.clearExpressionRows();
    step(33);
    EXPECT_EQ(face_.rig().expression[0], 0);
    EXPECT_EQ(face_.rig().expression[2], 0);
    face_.setExpression(3, 7);  // no such row
    EXPECT_EQ(face_.rowExpression[3][0], -1);
    // The highest row with a weight wins.
    face_.rowWeight[3][2] = 0.5f;
    face_.rowWeight[2][2] = 1.0f;
    step(33);
    EXPECT_EQ(face_.rig().position[2], 127);
}

TEST_F(FacialControllerTest, ApplyBlendsTowardTheSample) {
    face_.setExpression(7, 2);
    face_.eyeYawTarget = 0.5f;
    face_.controllerFlags |= FacialController::kEyesSnap;
    step(33);
    face_.apply(33 * kTicksPerMs);
    // C_jaw: expression 14 at position 255 (row 0's mouth weight), 0.4 of the way there.
    EXPECT_NEAR(skeleton_.poses[4].translation.x, 15.0f * 0.4f, 1e-3f);
    EXPECT_NEAR(skeleton_.poses[0].translation.x, 14.0f * 0.4f, 1e-3f);
    face_.apply(33 * kTicksPerMs);
    EXPECT_NEAR(skeleton_.poses[4].translation.x, 15.0f * 0.8f, 1e-3f);
    EXPECT_FLOAT_EQ(skeleton_.angles[1].first, 1.0f);  // the eye turned twice by 0.5
    EXPECT_FLOAT_EQ(skeleton_.poses[5].translation.x, 0.0f);  // not a facial joint
    // A fraction between frames blends the two neighbours.
    face_.rowWeight[2][0] = 0.5f;
    step(33);
    face_.controllerFlags |= FacialController::kApplyDisabled;
    face_.apply(33 * kTicksPerMs);
    EXPECT_NEAR(skeleton_.poses[0].translation.x, 14.0f * 0.8f, 1e-3f);
    face_.controllerFlags &= ~FacialController::kApplyDisabled;
    face_.apply(0);
    EXPECT_NEAR(skeleton_.poses[0].translation.x, 14.0f * 0.8f, 1e-3f);
    face_.apply(33 * kTicksPerMs);
    // Restarted from 11.2 toward 14.5 (frames 14 and 15 halfway), 0.4 of the way.
    EXPECT_NEAR(skeleton_.poses[0].translation.x, 11.2f + (14.5f - 11.2f) * 0.4f, 1e-2f);
}

TEST_F(FacialControllerTest, EyesEaseTowardTheirTargets) {
    face_.eyePitchTarget = 1.0f;
    step(33);
    EXPECT_FLOAT_EQ(face_.eyePitchCurrent, 0.2f);
    step(33);
    EXPECT_FLOAT_EQ(face_.eyePitchCurrent, 0.36f);
}

TEST_F(FacialControllerTest, TwoPhaseMouthShapes) {
    face_.controllerFlags |= FacialController::kTwoPhase;
    face_.mouthShape = 12;
    face_.shapeDuration = 200;
    step(50);
    EXPECT_EQ(face_.rig().expression[2], 51);
    EXPECT_FLOAT_EQ(face_.rig().mouthLimit, 0.5f);
    step(50);
    EXPECT_EQ(face_.rig().expression[2], 51);
    step(10);
    EXPECT_EQ(face_.rig().expression[2], 53);
    EXPECT_FLOAT_EQ(face_.rig().mouthLimit, 1.0f);
    step(100);
    EXPECT_EQ(face_.mouthShape, -1);
    EXPECT_FALSE(face_.controllerFlags & FacialController::kTwoPhase);
    // A second half of 255 takes the next shape's first half; with no next shape it keeps.
    EXPECT_EQ(FacialController::twoPhaseShape(0, 1), 255);
    face_.controllerFlags |= FacialController::kTwoPhase;
    face_.mouthShape = 0;
    face_.nextMouthShape = 3;
    face_.shapeDuration = 200;
    face_.shapeElapsed = 150;
    step(10);
    EXPECT_EQ(face_.rig().expression[2], 54);
    // A shape past the two-phase table keeps the mouth, whatever the next shape.
    face_.controllerFlags |= FacialController::kTwoPhase;
    face_.mouthShape = 100;
    face_.nextMouthShape = 3;
    face_.shapeDuration = 200;
    face_.shapeElapsed = 150;
    step(10);
    EXPECT_EQ(face_.rig().expression[2], 54);
    EXPECT_EQ(face_.rig().position[2], 0);
    EXPECT_EQ(FacialController::twoPhaseShape(71, 0), 0);
    EXPECT_EQ(FacialController::twoPhaseShape(19, 0), 62);
    EXPECT_EQ(FacialController::twoPhaseShape(30, 1), 52);
    EXPECT_EQ(FacialController::twoPhaseShape(31, 0), 68);
    EXPECT_EQ(FacialController::twoPhaseShape(72, 0), 255);
}

TEST_F(FacialControllerTest, OnePhaseMouthShapes) {
    struct Case {
        std::int32_t shape;
        std::uint8_t expression, position;
    } cases[] = {
        {12, 64, 0},    // a shape
        {41, 60, 0},    // 255: the shape before stays
        {43, 2, 255},   // 0: back to the row's expression
        {48, 60, 0},    // past the table: the mouth stays
        {100, 60, 0},
        {127, 60, 0},
    };
    face_.setExpression(1, 2);
    for (const Case& c : cases) {
        face_.mouthShape = 19;  // 60
        face_.shapeDuration = 100;
        step(10);
        face_.mouthShape = c.shape;
        face_.shapeElapsed = 0;
        step(10);
        EXPECT_EQ(face_.rig().expression[2], c.expression) << c.shape;
        EXPECT_EQ(face_.rig().position[2], c.position) << c.shape;
        face_.mouthShape = -1;
    }
    // The mouth blends by at least a fifth of the way per apply.
    face_.mouthShape = 12;
    face_.shapeDuration = 20;
    face_.shapeElapsed = 0;
    step(10);
    EXPECT_EQ(face_.rig().blendStep[2], 127);
}

TEST_F(FacialControllerTest, BlinksCloseAndOpenInAbout66Ms) {
    face_.controllerFlags &= ~FacialController::kBlinkDisabled;
    Gf::randomSeed(1234);
    step(1);
    ASSERT_EQ(face_.blinkState, 1);
    std::int32_t closing = 0, opening = 0;
    while (face_.blinkState == 1) step(1), ++closing;
    const std::int32_t eyes = face_.rig().expression[1];
    EXPECT_EQ(eyes, 1);
    while (face_.blinkState == 2) step(1), ++opening;
    EXPECT_NEAR(closing, 66, 1);
    EXPECT_NEAR(opening, 66, 1);
    // One blink in eight is followed at once by another.
    std::int32_t ends = 0, doubled = 0;
    while (ends < 800) {
        face_.blinkState = 2;
        face_.blinkProgress = 0.1f;
        face_.controllerFlags |= FacialController::kBlinking;
        step(1);
        if (face_.blinkState == 1) {
            ++doubled;
            EXPECT_TRUE(face_.controllerFlags & FacialController::kBlinking);
        } else {
            EXPECT_GE(face_.blinkTimer, 1000);
            EXPECT_LT(face_.blinkTimer, 4000);
            EXPECT_EQ(face_.rig().expression[1], 0);
        }
        ++ends;
    }
    EXPECT_GT(doubled, 60);
    EXPECT_LT(doubled, 140);
    // With a lip-sync line and no blink asked for, the eyes stay.
    FacialController face(&actor_, &skeleton_, &animation_);
    face.controllerFlags &= ~FacialController::kNoLipSync;
    face.update(kTicksPerMs);
    EXPECT_EQ(face.blinkState, 0);
    face.startBlink();
    EXPECT_EQ(face.blinkState, 1);
}

TEST_F(FacialControllerTest, FacialMotionDuringLipSyncIsReported) {
    actor_.facialTrack = true;
    actor_.clip = "f_clip01";
    face_.lineName = N("line01");
    step(33);
    face_.apply(33 * kTicksPerMs);
    EXPECT_EQ(screenMessagesWith("line01,f_clip01"), 1);
    // While a facial motion is flagged the clip is expected, and the mouth follows only a
    // row that blends it partly.
    vireo::testing::clearScreenMessages();
    face_.controllerFlags |= 1u << 8;
    step(33);
    EXPECT_FALSE(face_.rig().channelFlags[2] & 2);
    face_.apply(33 * kTicksPerMs);
    EXPECT_EQ(screenMessagesWith("line01"), 0);
    face_.rowWeight[1][2] = 0.3f;
    step(33);
    EXPECT_TRUE(face_.rig().channelFlags[2] & 2);
}

}  // namespace
}  // namespace vireo::animation::test
