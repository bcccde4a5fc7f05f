// Camera switches with their blend and the per-frame evaluation, over a manual frame loop
// (50 scaled milliseconds a frame).
#include "SceneFixture.h"

#include <app/common/scene/SceneCamera.h>

#include <cmath>

namespace vireo::scene::test {
namespace {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// Switches between cameras with a timed blend and checks the pose and field of view that come out
// frame by frame. The scene keeps the blend as an offset from the new camera, which fades with
// time and also shrinks when the new camera itself moves. Each test places cameras with cameraAt,
// switches, and steps with frame, where 0 ticks evaluates without letting time pass. 15000 ticks
// are 50 ms, so 300 ticks make one millisecond and a 500 ms blend takes ten frames.
constexpr std::int32_t kFiftyMsTicks = 15000;

class SceneCameraEvalTest : public SceneTest {
protected:
    std::int32_t cameraAt(float x, float fov = 1.0f) {
        const std::int32_t h = scene_->createObject(kSceneObjectCamera);
        SceneCamera* c = camera(h);
        c->globalMatrix[3] = Vector(x, 0.0f, 0.0f, 1.0f);
        c->component.fieldOfView = fov;
        return h;
    }
    SceneCamera* camera(std::int32_t handle) { return scene_->findObject(handle)->asCamera(); }
    // One frame of the given scaled length, then the evaluation; the published position.
    Vector frame(std::int32_t ticks = kFiftyMsTicks) {
        // updateCamera takes no time of its own, so the frame length has to go in through
        // updateActors first.
        scene_->updateActors(ticks);
        scene_->updateCamera();
        scene_->setRunning(false);  // the camera phase closes the calculation window
        Matrix44 m;
        scene_->getCameraMatrix(m);
        return m[3];
    }
    static float length(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
};

TEST_F(SceneCameraEvalTest, BlendStartsAtTheOldCameraIsHalfwayAtHalfTimeAndEndsAtTheNew) {
    const std::int32_t a = cameraAt(0.0f, 1.0f);
    const std::int32_t b = cameraAt(10.0f, 0.5f);
    scene_->setCameraImmediate(a, 0);
    scene_->switchCamera(b, 500, nullptr);
    EXPECT_TRUE(scene_->isCameraBlending());
    EXPECT_NEAR(frame(0).x, 0.0f, 1e-4f);
    EXPECT_NEAR(scene_->getFieldOfView(), 1.0f, 1e-6f);
    // Four frames here and a fifth in the expectation make 250 ms; 0.75 is midway between 1.0 and
    // 0.5.
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_NEAR(frame().x, 5.0f, 1e-4f);  // 250 ms
    EXPECT_NEAR(scene_->getFieldOfView(), 0.75f, 1e-6f);
    for (int i = 0; i < 4; ++i) EXPECT_LT(frame().x, 10.0f);
    EXPECT_NEAR(frame().x, 10.0f, 1e-6f);  // 500 ms
    EXPECT_FALSE(scene_->isCameraBlending());
    EXPECT_FLOAT_EQ(scene_->getFieldOfView(), 0.5f);
}

TEST_F(SceneCameraEvalTest, TranslationOffsetAbsorbsTheTargetsOwnMotion) {
    // A move of 0.4 takes 0.2 off an offset of 1.0, and a move of 1.0 or more takes all of it. A
    // move of 0.1 takes nothing, and neither does a move of 0.4 from an offset of only 0.1.
    struct Case {
        float offset;
        float move;
        float left;
    } cases[] = {{1.0f, 0.4f, 0.8f}, {1.0f, 1.0f, 0.0f}, {1.0f, 1.5f, 0.0f}, {1.0f, 0.1f, 1.0f}, {0.1f, 0.4f, 0.1f}};
    for (const Case& k : cases) {
        const std::int32_t a = cameraAt(0.0f);
        const std::int32_t b = cameraAt(k.offset);
        scene_->setCameraImmediate(a, 0);
        scene_->switchCamera(b, 500, nullptr);
        ASSERT_NEAR(length(scene_->blendTranslation()), k.offset, 1e-5f);
        // The move runs along z while the offset lies along x, so the size of the motion counts
        // here, not its direction.
        camera(b)->globalMatrix[3].z += k.move;
        frame(0);  // no time passes: only the motion is absorbed
        EXPECT_NEAR(length(scene_->blendTranslation()), k.left, 1e-5f) << k.offset << " " << k.move;
        frame(300000);  // the blend runs out before the next case
        scene_->removeObject(a);
        scene_->removeObject(b);
    }
}

TEST_F(SceneCameraEvalTest, RotationAndFieldOfViewOffsetsShrinkByTheTargetsChange) {
    const std::int32_t a = cameraAt(0.0f, 1.0f);
    const std::int32_t b = cameraAt(0.0f, 0.6f);
    camera(a)->globalMatrix.makeRotationY(0.5f);
    scene_->setCameraImmediate(a, 0);
    scene_->switchCamera(b, 500, nullptr);
    // Twice the arc cosine of w is the rotation angle; fabs is needed because a quaternion and its
    // negative are the same rotation.
    EXPECT_NEAR(2.0f * std::acos(std::fabs(scene_->blendRotation().w)), 0.5f, 1e-4f);
    EXPECT_NEAR(scene_->blendFieldOfView(), 0.4f, 1e-6f);
    // A turn of 0.2 leaves 0.3 of the 0.5, and a change of 0.1 in the field of view leaves 0.3 of
    // the 0.4.
    camera(b)->globalMatrix.makeRotationY(0.2f);
    camera(b)->component.fieldOfView = 0.7f;
    frame(0);
    EXPECT_NEAR(2.0f * std::acos(std::fabs(scene_->blendRotation().w)), 0.3f, 1e-3f);
    EXPECT_NEAR(scene_->blendFieldOfView(), 0.3f, 1e-5f);
    // Both changes are now larger than what is left, 0.7 against 0.3 and 0.5 against 0.3, so the
    // offsets stop at none instead of changing sign.
    camera(b)->globalMatrix.makeRotationY(-0.5f);
    camera(b)->component.fieldOfView = 0.2f;
    frame(0);
    EXPECT_FLOAT_EQ(scene_->blendRotation().w, 1.0f);
    EXPECT_FLOAT_EQ(scene_->blendFieldOfView(), 0.0f);
}

TEST_F(SceneCameraEvalTest, SecondSwitchStartsFromTheHalfPoseAndASwitchToTheCurrentKeepsTheBlend) {
    const std::int32_t a = cameraAt(0.0f);
    const std::int32_t b = cameraAt(10.0f);
    const std::int32_t c = cameraAt(20.0f);
    scene_->setCameraImmediate(a, 0);
    scene_->switchCamera(b, 500, nullptr);
    for (int i = 0; i < 5; ++i) frame();
    scene_->switchCamera(b, 500, nullptr);
    EXPECT_EQ(scene_->blendElapsed(), 250);
    scene_->switchCamera(c, 500, nullptr);
    EXPECT_EQ(scene_->blendElapsed(), 0);
    EXPECT_NEAR(frame(0).x, 5.0f, 1e-4f);
    for (int i = 0; i < 5; ++i) frame();
    // Halfway from the captured 5 to 20 is 12.5; from b itself it would have been 15.
    EXPECT_NEAR(frame(0).x, 12.5f, 1e-4f);
}

TEST_F(SceneCameraEvalTest, PausedFramesEvaluateWithoutAdvancingTheBlend) {
    const std::int32_t a = cameraAt(0.0f);
    const std::int32_t b = cameraAt(10.0f);
    scene_->setCameraImmediate(a, 0);
    scene_->switchCamera(b, 500, nullptr);
    scene_->setPaused(true);
    // A move this small leaves the blend offset whole, so x stays at the old camera while y
    // follows the new one.
    camera(b)->globalMatrix[3].y = 0.05f;
    for (int i = 0; i < 3; ++i) {
        const Vector at = frame();
        EXPECT_NEAR(at.x, 0.0f, 1e-4f);
        EXPECT_NEAR(at.y, 0.05f, 1e-5f);  // still evaluated: the target's small move shows
    }
    EXPECT_EQ(scene_->blendElapsed(), 0);
    scene_->setPaused(false);
    frame();
    EXPECT_EQ(scene_->blendElapsed(), 50);
}

TEST_F(SceneCameraEvalTest, CutsceneHoldDefersAPlainSwitchUntilItsCameraIsPopped) {
    const std::int32_t a = cameraAt(0.0f);
    const std::int32_t b = cameraAt(10.0f);
    const std::int32_t c = cameraAt(20.0f);
    const int cutscene = 0;
    scene_->setCameraImmediate(a, 0);
    scene_->pushAndSetCamera(c, 0, &cutscene);
    EXPECT_EQ(scene_->cutsceneCameraHandle(), c);
    EXPECT_EQ(scene_->cameraStackDepth(), 1);
    scene_->setCamera(b, 300);
    scene_->setCameraImmediate(b, 0);  // the hold also keeps the stack
    EXPECT_EQ(scene_->currentCameraHandle(), c);
    EXPECT_EQ(scene_->deferredCameraHandle(), b);
    EXPECT_EQ(scene_->deferredCameraBlend(), 300);
    EXPECT_EQ(scene_->cameraStackDepth(), 1);
    // Popping with the owner that pushed ends the hold and carries out the deferred switch, so b
    // becomes current and not the stacked a.
    scene_->popCamera(0, &cutscene);
    EXPECT_EQ(scene_->cutsceneCameraHandle(), -1);
    EXPECT_EQ(scene_->currentCameraHandle(), b);
    EXPECT_EQ(scene_->deferredCameraHandle(), -1);
    EXPECT_EQ(scene_->blendDuration(), 300);  // the deferred blend, from the popped camera a
    EXPECT_NEAR(frame(0).x, 0.0f, 1e-4f);
    // Without a hold the immediate switch empties the stack.
    scene_->pushCameraStack(a);
    scene_->setCameraImmediate(c, 0);
    EXPECT_EQ(scene_->cameraStackDepth(), 0);
}

}  // namespace
}  // namespace vireo::scene::test
