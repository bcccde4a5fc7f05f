// The camera state: the stack, the selection with its cutscene hold, the projection and the
// camera-space helpers, over a 1920 x 1080 screen.
#include "SceneFixture.h"

#include <app/common/scene/SceneCamera.h>

#include <cmath>
#include <cstring>

namespace vireo::scene::test {
namespace {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// Puts cameras into a scene with a fixed screen size and checks what the scene answers about them:
// which one is current, what the stack gives back, and where points and directions land. Where a
// test changes a camera object's matrix or field of view, updateCamera follows before the results
// are read. SetUp installs the screen before the base class creates the scene, and TearDown takes
// it away after the scene is deleted, so the scene has a screen to ask for as long as it lives.
class FullHdScreen : public ISceneCameraServices {
public:
    std::uint32_t screenWidth() override { return 1920; }
    std::uint32_t screenHeight() override { return 1080; }
};

class SceneCameraTest : public SceneTest {
protected:
    void SetUp() override {
        setCameraServices(&screen_);
        SceneTest::SetUp();
    }
    void TearDown() override {
        SceneTest::TearDown();
        setCameraServices(nullptr);
    }
    SceneCamera* camera(std::int32_t handle) { return scene_->findObject(handle)->asCamera(); }
    std::int32_t newCamera(const char* text) {
        const std::int32_t h = scene_->createObject(kSceneObjectCamera);
        scene_->findObject(h)->rename(name(text));
        return h;
    }
    FullHdScreen screen_;
};

TEST_F(SceneCameraTest, StackKeepsEightReportsOverflowAndUnderflowOnce) {
    // The ninth push, 108, is dropped and the eight older entries stay, so the pops run from 107
    // down to 100.
    for (std::int32_t i = 0; i < 9; ++i) scene_->pushCameraStack(100 + i);
    EXPECT_EQ(count(screenText(), "vireo::scene カメラスタックオーバーフロー"), 1u);
    EXPECT_EQ(scene_->cameraStackDepth(), 8);
    for (std::int32_t i = 7; i >= 0; --i) EXPECT_EQ(scene_->popCameraStack(), 100 + i);
    EXPECT_EQ(count(screenText(), "アンダーフロー"), 0u);
    EXPECT_EQ(scene_->popCameraStack(), -1);
    EXPECT_EQ(count(screenText(), "vireo::scene カメラスタックアンダーフロー"), 1u);
    scene_->pushCameraStack(5);
    scene_->clearCameraStack();
    EXPECT_EQ(scene_->cameraStackDepth(), 0);
    EXPECT_EQ(scene_->popCameraStack(), -1);
}

TEST_F(SceneCameraTest, SelectionDefersWhileACutsceneHoldsTheCamera) {
    const std::int32_t a = newCamera("cam_a");
    const std::int32_t b = newCamera("cam_b");
    // Only a carries the flag, so the answers 1 for a and 0 for b report the flag and not success.
    camera(a)->component.flags |= SceneCameraComponent::kFlagSelected;
    const int owner = 0;
    // With an owner and no holder: the cutscene takes the camera; the answer is bit 0x10.
    EXPECT_EQ(scene_->selectCamera(a, &owner), 1);
    EXPECT_EQ(scene_->cutsceneCameraHandle(), a);
    EXPECT_EQ(scene_->currentCameraName(), name("cam_a"));
    // Without an owner: only remembered.
    EXPECT_EQ(scene_->selectCamera(b), 0);
    EXPECT_EQ(scene_->currentCameraHandle(), a);
    EXPECT_EQ(scene_->deferredCameraHandle(), b);
    EXPECT_EQ(scene_->selectCamera(b), 0);
    EXPECT_EQ(scene_->deferredCameraHandle(), b);
    // A second owner does not take the hold over.
    EXPECT_EQ(scene_->selectCamera(b, &owner), 0);
    // A call with an owner switches at once even during a hold, though the hold itself stays with
    // a.
    EXPECT_EQ(scene_->currentCameraHandle(), b);
    EXPECT_EQ(scene_->cutsceneCameraHandle(), a);
}

TEST_F(SceneCameraTest, StaleHandleBecomesCurrentAndTheEvaluationFallsBackToTheDefault) {
    const std::int32_t a = newCamera("cam_a");
    scene_->removeObject(a);
    EXPECT_EQ(scene_->selectCamera(a), 0);
    // The dead handle is stored as it is; the name already falls back to the default camera.
    EXPECT_EQ(scene_->currentCameraHandle(), a);
    EXPECT_EQ(scene_->currentCameraName(), name("default-camera"));
    camera(scene_->defaultCameraHandle())->globalMatrix[3] = Vector(1.0f, 2.0f, 3.0f, 1.0f);
    scene_->updateCamera();
    scene_->updateCamera();
    EXPECT_EQ(count(screenText(), "default_camera is used"), 1u);
    Matrix44 m;
    scene_->getCameraMatrix(m);
    EXPECT_FLOAT_EQ(m[3].y, 2.0f);
    EXPECT_FLOAT_EQ(m[3].z, 3.0f);
}

TEST_F(SceneCameraTest, ProjectionFromTheFieldOfViewKeepsThePreviousOneForABadTangent) {
    SceneCamera* c = camera(scene_->defaultCameraHandle());
    c->component.fieldOfView = 60.0f;  // the projection reads the value as degrees
    scene_->updateCamera();
    // 1108.5 is the width 1920 divided by the tangent of the full 60 degrees, 1.7321.
    EXPECT_NEAR(scene_->nearPlane(), 1108.5f, 0.1f);
    EXPECT_FLOAT_EQ(scene_->farPlane(), 30000.0f);
    const Matrix44 before = scene_->projectionA();
    // The tangent is 0 for 0 degrees, negative for 120 and unusable for 90 and NAN, so each value
    // must leave the last good projection in place.
    for (float fov : {0.0f, 90.0f, 120.0f, NAN}) {
        c->component.fieldOfView = fov;
        scene_->updateCamera();
        EXPECT_NEAR(scene_->nearPlane(), 1108.5f, 0.1f) << fov;
        EXPECT_EQ(std::memcmp(&before, &scene_->projectionA(), sizeof before), 0) << fov;
    }
}

TEST_F(SceneCameraTest, PointsProjectToPixelsAndNotFromThePlaneOfTheCamera) {
    camera(scene_->defaultCameraHandle())->component.fieldOfView = 60.0f;
    scene_->updateCamera();
    float out[2] = {-7.0f, -7.0f};
    ASSERT_EQ(scene_->projectToScreen(out, Vector(0.0f, 0.0f, -50.0f, 1.0f), 0.0f, 0.0f), 1);
    EXPECT_NEAR(out[0], 960.0f, 0.01f);
    EXPECT_NEAR(out[1], 540.0f, 0.01f);
    // A matrix whose w column is 0 for the point: nothing projects, the output is kept.
    Matrix44 flat;
    flat.setIdentity();
    // The other rows of the identity have w 0, so the projected w is this element times the
    // point's own w of 1.
    flat[3].w = 0.0f;
    out[0] = out[1] = -7.0f;
    EXPECT_EQ(projectPoint(out, Vector(3.0f, 4.0f, 5.0f, 1.0f), flat), 0);
    EXPECT_EQ(out[0], -7.0f);
    flat[3].w = -1.0f;
    EXPECT_EQ(projectPoint(out, Vector(3.0f, 4.0f, 5.0f, 1.0f), flat), 0);
    // Behind the camera.
    EXPECT_EQ(scene_->projectToScreen(out, Vector(0.0f, 0.0f, 50.0f, 1.0f), 0.0f, 0.0f), 0);
    EXPECT_EQ(out[1], -7.0f);
}

TEST_F(SceneCameraTest, CameraRelativeMoveIsHorizontalAndZeroForAZeroStick) {
    const float s = std::sqrt(0.5f);
    SceneCamera* c = camera(scene_->defaultCameraHandle());
    // The camera stands at (0, 5, 5) and looks at the origin, the point the moves are asked for; s
    // is both the sine and the cosine of 45 degrees.
    c->globalMatrix[0] = Vector(1.0f, 0.0f, 0.0f, 0.0f);
    c->globalMatrix[1] = Vector(0.0f, s, -s, 0.0f);
    c->globalMatrix[2] = Vector(0.0f, s, s, 0.0f);  // looking 45 degrees down along -z
    c->globalMatrix[3] = Vector(0.0f, 5.0f, 5.0f, 1.0f);
    scene_->updateCamera();
    // The length of the stick survives the tilt: 0.5 stays 0.5. The stick's y is ignored, so (0.6,
    // 9, 0.8) gives the square root of 0.36 + 0.64, which is 1.
    struct Case {
        Vector stick;
        float length;
    } cases[] = {{{0.0f, 0.0f, 1.0f, 0.0f}, 1.0f}, {{0.0f, 0.0f, 0.5f, 0.0f}, 0.5f}, {{0.6f, 9.0f, 0.8f, 0.0f}, 1.0f}};
    for (const Case& k : cases) {
        Vector out;
        scene_->cameraRelativeMove(out, k.stick, Vector(0.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_FLOAT_EQ(out.y, 0.0f);
        EXPECT_NEAR(std::sqrt(out.x * out.x + out.z * out.z), k.length, 1e-5f);
        EXPECT_GT(out.z, 0.0f);  // as the level form turns z: towards the camera
    }
    Vector out(9.0f, 9.0f, 9.0f, 9.0f);
    scene_->cameraRelativeMove(out, Vector(0.0f, 0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, 0.0f);
    // A level camera: the stick turned by the camera.
    c->globalMatrix.setIdentity();
    scene_->updateCamera();
    // A stick longer than 1 is not clamped.
    scene_->cameraRelativeMove(out, Vector(0.0f, 0.0f, 2.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(out.z, 2.0f, 1e-6f);
}

TEST_F(SceneCameraTest, DirectionTransformsNormaliseAndGiveAUnitWForZero) {
    Vector out;
    // Dividing by the length would give NaN for a zero vector; the result is zero with w 1
    // instead.
    scene_->worldToCameraDirection(out, Vector(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.z, 0.0f);
    EXPECT_EQ(out.w, 1.0f);
    // The incoming w of 5 is replaced by 1.
    scene_->cameraToWorldDirection(out, Vector(0.0f, 0.0f, 0.0f, 5.0f));
    EXPECT_EQ(out.w, 1.0f);
    EXPECT_FALSE(std::isnan(out.x));
    SceneCamera* c = camera(scene_->defaultCameraHandle());
    c->globalMatrix.makeRotationY(3.14159265f / 2.0f);
    scene_->updateCamera();
    Vector there, back;
    scene_->worldToCameraDirection(there, Vector(3.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(std::sqrt(there.x * there.x + there.y * there.y + there.z * there.z), 1.0f, 1e-5f);
    scene_->cameraToWorldDirection(back, there);
    // The round trip keeps the direction but not the length, so x comes back as 1 and not 3.
    EXPECT_NEAR(back.x, 1.0f, 1e-5f);
    EXPECT_EQ(back.w, 1.0f);
}

}  // namespace
}  // namespace vireo::scene::test
