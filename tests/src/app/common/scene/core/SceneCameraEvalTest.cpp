// Camera switches with their blend and the per-frame evaluation, over a manual frame loop
// (50 scaled milliseconds a frame).
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/SceneCamera.h>

#include <cmath>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

namespace api = ::vireo::scene::api;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// Steps cameras through switches, blends and evaluation and compares the results with positions
// worked out by hand. The first fixture writes poses straight into the cameras, advances time
// through frame and reads the published matrix; 15000 ticks are 50 ms, so 300 ticks make one
// millisecond. The second fixture puts a recorder in place of the camera services and checks what
// each updateCamera passes on to the view, the listener, the effects and the screen environment.
// In both, a changed pose or parameter shows up only after the next updateCamera.
constexpr std::int32_t kFiftyMsTicks = 15000;

class SceneCameraEvalTest : public SceneTest {
protected:
    // The fourth row of the matrix is the position. Cameras made here differ in x alone, so the x
    // of a blended pose shows directly how far the blend has come.
    std::int32_t cameraAt(float x, float fov = 1.0f) {
        const std::int32_t h = scene_->createObject(kSceneObjectCamera);
        SceneCamera* c = camera(h);
        c->globalMatrix[3] = Vector(x, 0.0f, 0.0f, 1.0f);
        c->currentParams.fov[0] = fov;
        return h;
    }
    // The handle must name a live camera, as neither lookup is checked.
    SceneCamera* camera(std::int32_t handle) { return scene_->findObject(handle)->asCamera(); }
    // One frame of the given scaled length, then the evaluation; the published position.
    Vector frame(std::int32_t ticks = kFiftyMsTicks) {
        // updateActors sets the length of the frame that the blend in updateCamera then uses up.
        // In the opposite order the blend would advance by the length of the frame before.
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
    // With no time passed the whole offset still applies, so the new camera is current while the
    // old pose is shown.
    EXPECT_NEAR(frame(0).x, 0.0f, 1e-4f);
    EXPECT_NEAR(scene_->getFieldOfView(), 1.0f, 1e-6f);
    for (int i = 0; i < 4; ++i) frame();
    // Four frames in the loop and this one make 250 of 500 ms. Halfway from 0 to 10 is 5, and
    // halfway from a field of view of 1.0 to 0.5 is 0.75.
    EXPECT_NEAR(frame().x, 5.0f, 1e-4f);  // 250 ms
    EXPECT_NEAR(scene_->getFieldOfView(), 0.75f, 1e-6f);
    // The macro evaluates frame() once, so the check itself moves time on: these are 300 to 450
    // ms, and the next call reaches 500.
    for (int i = 0; i < 4; ++i) EXPECT_LT(frame().x, 10.0f);
    EXPECT_NEAR(frame().x, 10.0f, 1e-6f);  // 500 ms
    EXPECT_FALSE(scene_->isCameraBlending());
    EXPECT_FLOAT_EQ(scene_->getFieldOfView(), 0.5f);
}

// The blend keeps an offset from the new camera to the old pose, and the new camera's own motion
// eats into it. The table shows that this is not a plain subtraction: for an offset of 1, a motion
// of 0.1 takes nothing, 0.4 leaves 0.8, and 1.0 or more leaves 0. An offset of 0.1 survives a
// motion of 0.4 unchanged.
TEST_F(SceneCameraEvalTest, TranslationOffsetAbsorbsTheTargetsOwnMotion) {
    struct Case {
        float offset;
        float move;
        float left;
    } cases[] = {
        {1.0f, 0.4f, 0.8f}, {1.0f, 1.0f, 0.0f}, {1.0f, 1.5f, 0.0f}, {1.0f, 0.1f, 1.0f}, {0.1f, 0.4f, 0.1f}};
    for (const Case& k : cases) {
        const std::int32_t a = cameraAt(0.0f);
        const std::int32_t b = cameraAt(k.offset);
        scene_->setCameraImmediate(a, 0);
        scene_->switchCamera(b, 500, nullptr);
        ASSERT_NEAR(length(scene_->blendTranslation()), k.offset, 1e-5f);
        // The motion runs along z while the offset lies along x, so it is the length of the motion
        // that counts and not its direction.
        camera(b)->globalMatrix[3].z += k.move;
        frame(0);  // no time passes: only the motion is absorbed
        EXPECT_NEAR(length(scene_->blendTranslation()), k.left, 1e-5f) << k.offset << " " << k.move;
        // 300000 ticks are 1000 ms, twice the length of the blend.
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
    // Twice the arc cosine of w is the angle of a unit quaternion. The absolute value is needed
    // because q and -q stand for the same rotation.
    EXPECT_NEAR(2.0f * std::acos(std::fabs(scene_->blendRotation().w)), 0.5f, 1e-4f);
    EXPECT_NEAR(scene_->blendFieldOfView(), 0.4f, 1e-6f);
    // The target turns by 0.2, which leaves 0.5 - 0.2 = 0.3 of the rotation. Its field of view
    // goes from 0.6 to 0.7, which leaves 0.4 - 0.1 = 0.3.
    camera(b)->globalMatrix.makeRotationY(0.2f);
    camera(b)->currentParams.fov[0] = 0.7f;
    frame(0);
    EXPECT_NEAR(2.0f * std::acos(std::fabs(scene_->blendRotation().w)), 0.3f, 1e-3f);
    EXPECT_NEAR(scene_->blendFieldOfView(), 0.3f, 1e-5f);
    // Both now change the other way and by more than is left: 0.7 against 0.3 for the rotation and
    // 0.5 against 0.3 for the field of view. The offsets stop at zero, which for the rotation is w
    // = 1, and do not swing to the other side.
    camera(b)->globalMatrix.makeRotationY(-0.5f);
    camera(b)->currentParams.fov[0] = 0.2f;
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
    // b is already current, so this must not restart the blend: the elapsed time stays at 250 ms.
    scene_->switchCamera(b, 500, nullptr);
    EXPECT_EQ(scene_->blendElapsed(), 250);
    scene_->switchCamera(c, 500, nullptr);
    EXPECT_EQ(scene_->blendElapsed(), 0);
    // The new blend starts from the pose shown at that moment, x = 5, and not from b at 10. After
    // 250 ms it is halfway from 5 to 20, which is 12.5; reading with frame(0) adds no time.
    EXPECT_NEAR(frame(0).x, 5.0f, 1e-4f);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_NEAR(frame(0).x, 12.5f, 1e-4f);
}

TEST_F(SceneCameraEvalTest, PausedFramesEvaluateWithoutAdvancingTheBlend) {
    const std::int32_t a = cameraAt(0.0f);
    const std::int32_t b = cameraAt(10.0f);
    scene_->setCameraImmediate(a, 0);
    scene_->switchCamera(b, 500, nullptr);
    scene_->setPaused(true);
    // As small a move as this is not absorbed by the offset, so it appears in full in the
    // published position, while x stays at the old camera's 0.
    camera(b)->globalMatrix[3].y = 0.05f;
    for (int i = 0; i < 3; ++i) {
        const Vector at = frame();
        EXPECT_NEAR(at.x, 0.0f, 1e-4f);
        EXPECT_NEAR(at.y, 0.05f, 1e-5f);  // still evaluated: the target's small move shows
    }
    EXPECT_EQ(scene_->blendElapsed(), 0);
    scene_->setPaused(false);
    // None of the 150 ms handed in during the pause is made up: the first running frame brings the
    // elapsed time to 50.
    frame();
    EXPECT_EQ(scene_->blendElapsed(), 50);
}

TEST_F(SceneCameraEvalTest, CutsceneHoldDefersAPlainSwitchUntilItsCameraIsPopped) {
    const std::int32_t a = cameraAt(0.0f);
    const std::int32_t b = cameraAt(10.0f);
    const std::int32_t c = cameraAt(20.0f);
    // The owner of the hold is passed as an address; push and pop give the same one, and the value
    // behind it plays no part in the test.
    const int cutscene = 0;
    scene_->setCameraImmediate(a, 0);
    // Puts the current camera a on the stack, makes c current and takes the hold.
    scene_->pushAndSetCamera(c, 0, &cutscene);
    EXPECT_EQ(scene_->cutsceneCameraHandle(), c);
    EXPECT_EQ(scene_->cameraStackDepth(), 1);
    scene_->setCamera(b, 300);
    scene_->setCameraImmediate(b, 0);  // the hold also keeps the stack
    EXPECT_EQ(scene_->currentCameraHandle(), c);
    EXPECT_EQ(scene_->deferredCameraHandle(), b);
    EXPECT_EQ(scene_->deferredCameraBlend(), 300);
    EXPECT_EQ(scene_->cameraStackDepth(), 1);
    // The pop first goes back to a and lets go of the hold, and then the remembered switch to b
    // starts with its 300 ms. That is why the next frame shows a's x of 0 and not the 20 of c.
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

namespace vireo::scene::test {
namespace {

namespace api = ::vireo::scene::api;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// Records what the evaluation feeds the layers above the scene.
class FeedRecorder : public ISceneCameraServices {
public:
    bool hasEngineCamera() override { return engineCamera; }
    void setEngineView(const Matrix44&, const Matrix44&) override { ++views; }
    void setGuiCameraLive(bool live) override { guiLive = live ? 1 : 0; }
    void setScreenEnvSwitch(std::int32_t index, bool on, std::int32_t flag) override {
        switchIndex = index, switchOn = on ? 1 : 0, switchFlag = flag;
    }
    void placeListener(const Matrix44& camera, const Vector* aim) override {
        ++placed;
        placedX = camera[3].x;
        // Whether an aim was given is recorded, not the aim itself, since the pointer need not
        // stay valid after the call.
        withAim = aim != nullptr;
    }
    void resetListener() override { ++resets; }
    std::int32_t mainState() override { return state; }
    void setListenerPoint(const Vector& p, std::int32_t mode, float weight) override {
        ++points;
        point = p;
        pointMode = mode;
        pointWeight = weight;
    }
    void sendEffectFocus(float distance) override {
        ++focusSent;
        focusDistance = distance;
    }
    void clearEffectFocus() override { ++focusCleared; }
    void setEffectCamera(const Vector& p, const Vector&, const Vector&, float, float) override {
        ++effectFrames;
        effectX = p.x;
    }
    void setScreenEnvCamera(const Matrix44& m) override { envX = m[3].x; }
    bool fieldBattleInfo(std::uint32_t* flags, std::int32_t* id) override {
        *flags = battleFlags;
        *id = battleId;
        return true;
    }
    void fieldBattleCameraMatrix(Matrix44& out) override {
        out.setIdentity();
        // A marker that differs from the fixture camera's x of 4, so envX tells which of the two
        // matrices was passed on.
        out[3].x = 99.0f;
    }
    bool engineCamera = true;
    // The -1 values mean that no call has come yet, which keeps a missing call apart from a
    // recorded 0 for off.
    std::int32_t views = 0, guiLive = -1, switchIndex = -1, switchOn = -1, switchFlag = -1;
    std::int32_t placed = 0, resets = 0, points = 0, pointMode = 0, focusSent = 0, focusCleared = 0;
    std::int32_t effectFrames = 0, state = 1;
    float placedX = 0.0f, pointWeight = 0.0f, focusDistance = 0.0f, effectX = 0.0f, envX = -1.0f;
    bool withAim = false;
    // Starts away from zero, so that a reset to the origin can be told from no call at all.
    Vector point{9.0f, 9.0f, 9.0f, 9.0f};
    std::uint32_t battleFlags = 0;
    std::int32_t battleId = 0;
};

class SceneCameraFeedTest : public SceneTest {
protected:
    void SetUp() override {
        // The recorder goes in before the scene is made and comes out after the scene is gone, so
        // the scene never runs against a null or destroyed service.
        setCameraServices(&feed_);
        SceneTest::SetUp();
        handle_ = scene_->createObject(kSceneObjectCamera);
        camera_ = scene_->findObject(handle_)->asCamera();
        camera_->globalMatrix[3] = Vector(4.0f, 0.0f, 0.0f, 1.0f);
        scene_->setCameraImmediate(handle_, 0);
    }
    void TearDown() override {
        SceneTest::TearDown();
        setCameraServices(nullptr);
    }
    FeedRecorder feed_;
    std::int32_t handle_ = -1;
    SceneCamera* camera_ = nullptr;
};

TEST_F(SceneCameraFeedTest, LiveCameraPlacesTheListenerAndALiveOneResetsItAndItsPoint) {
    // Live brings in the listener, and the sound-aim flag adds the point it aims at. The later
    // steps take away one condition at a time: the freeze drops the aim, cleared flags reset the
    // listener, and state 9 leaves the point alone.
    camera_->currentParams.cameraFlags = SceneCameraComponent::kFlagLive | SceneCameraComponent::kFlagSoundAim;
    scene_->updateCamera();
    EXPECT_EQ(feed_.views, 1);
    EXPECT_EQ(feed_.guiLive, 1);
    EXPECT_EQ(feed_.switchIndex, 1);
    EXPECT_EQ(feed_.switchOn, 1);
    EXPECT_EQ(feed_.switchFlag, 1);
    EXPECT_EQ(feed_.placed, 1);
    EXPECT_FLOAT_EQ(feed_.placedX, 4.0f);
    EXPECT_TRUE(feed_.withAim);
    EXPECT_EQ(feed_.point.w, 1.0f);
    EXPECT_EQ(feed_.pointMode, 3);
    EXPECT_FLOAT_EQ(feed_.pointWeight, 1.0f);
    scene_->setFlagBits(Scene::kFlagFreeze, true);
    scene_->updateCamera();
    EXPECT_FALSE(feed_.withAim);  // frozen: no sound-aim point
    scene_->setFlagBits(Scene::kFlagFreeze, false);

    camera_->currentParams.cameraFlags = 0;
    scene_->updateCamera();
    EXPECT_EQ(feed_.resets, 1);
    EXPECT_EQ(feed_.guiLive, 0);
    EXPECT_EQ(feed_.switchOn, 0);
    EXPECT_EQ(feed_.point.x, 0.0f);
    EXPECT_EQ(feed_.point.w, 0.0f);
    // Main state 9 keeps the point.
    feed_.state = 9;
    const std::int32_t points = feed_.points;
    scene_->updateCamera();
    EXPECT_EQ(feed_.points, points);
    // No engine camera: neither the view nor the listener.
    feed_.engineCamera = false;
    scene_->updateCamera();
    // The resets came from the two evaluations with cleared flags and an engine camera; the last
    // one adds none. The effect count covers all five updateCamera calls of this test.
    EXPECT_EQ(feed_.resets, 2);
    EXPECT_EQ(feed_.effectFrames, 5);  // the effect pools every frame
    EXPECT_FLOAT_EQ(feed_.effectX, 4.0f);
}

TEST_F(SceneCameraFeedTest, FocusIsSentOnceAndClearedOnce) {
    // The flag bits the scene API's camera setters write.
    api::SetCameraFlag5(handle_, 1);
    camera_->currentParams.focusPoint = Vector(4.0f, 3.0f, 4.0f, 1.0f);
    // The distance goes out when the focus starts, not on every frame. From (4, 0, 0) to (4, 3, 4)
    // it is sqrt(9 + 16) = 5.
    for (int i = 0; i < 3; ++i) scene_->updateCamera();
    EXPECT_EQ(feed_.focusSent, 1);
    EXPECT_FLOAT_EQ(feed_.focusDistance, 5.0f);
    api::SetCameraFlag5(handle_, 0);
    for (int i = 0; i < 3; ++i) scene_->updateCamera();
    EXPECT_EQ(feed_.focusCleared, 1);
    EXPECT_EQ(feed_.focusSent, 1);
}

TEST_F(SceneCameraFeedTest, ScreenEnvironmentGetsTheFieldBattleMatrixOnlyWhileFrozenForItsIds) {
    api::SetCameraFlag0(handle_, 0);  // a fresh camera feeds the data sheet
    scene_->updateCamera();
    // Still the recorder's starting value, so setScreenEnvCamera was not called with the camera's
    // matrix.
    EXPECT_FLOAT_EQ(feed_.envX, -1.0f);  // the camera does not follow the screen environment
    api::SetCameraFlag0(handle_, 1);
    struct Case {
        bool frozen;
        std::uint32_t flags;
        std::int32_t id;
        float x;
    } cases[] = {{true, 0x200, 9901, 99.0f},
                 {true, 0x200, 9900, 99.0f},
                 {true, 0x200, 9902, 4.0f},
                 {true, 0x0, 9901, 4.0f},
                 {false, 0x200, 9901, 4.0f}};
    // Frozen, flag 0x200 and an id of 9900 or 9901 together give the field battle matrix. Each of
    // the other rows breaks one of the three conditions and falls back to the camera's own matrix.
    for (const Case& k : cases) {
        feed_.battleFlags = k.flags;
        feed_.battleId = k.id;
        scene_->setFlagBits(Scene::kFlagFreeze, k.frozen);
        scene_->updateCamera();
        EXPECT_FLOAT_EQ(feed_.envX, k.x) << k.id << " " << k.flags << " " << k.frozen;
    }
    scene_->setFlagBits(Scene::kFlagFreeze, false);
}

// The camera looks along its third row with its first row to the right: a point 3 ahead of
// the camera lies 3 in front of the renderer's eye (which looks down -z), one to its first
// row's side lies right and one along its second row above.
TEST_F(SceneCameraFeedTest, CameraParameterBlockCarriesTheViewOfTheEvaluatedPose) {
    scene_->updateCamera();
    Scene::CameraParameter block;
    scene_->getCameraParameter(block);
    // The expected values take the camera's x of 4 off and turn the sign of z: (5, 0, 3) becomes
    // (1, 0, -3).
    struct Case {
        Vector world;
        float x, y, z;
    } cases[] = {{Vector(4.0f, 0.0f, 3.0f, 1.0f), 0.0f, 0.0f, -3.0f},
                 {Vector(5.0f, 0.0f, 3.0f, 1.0f), 1.0f, 0.0f, -3.0f},
                 {Vector(4.0f, 2.0f, 3.0f, 1.0f), 0.0f, 2.0f, -3.0f},
                 {Vector(4.0f, 0.0f, -3.0f, 1.0f), 0.0f, 0.0f, 3.0f}};
    for (const Case& k : cases) {
        Vector p;
        block.view.transformPoint(p, k.world);
        EXPECT_NEAR(p.x, k.x, 1e-5f) << k.world.x << " " << k.world.y << " " << k.world.z;
        EXPECT_NEAR(p.y, k.y, 1e-5f) << k.world.x << " " << k.world.y << " " << k.world.z;
        EXPECT_NEAR(p.z, k.z, 1e-5f) << k.world.x << " " << k.world.y << " " << k.world.z;
    }
    EXPECT_FLOAT_EQ(block.farPlane, 2000.0f);  // a fresh camera's far clip
}

// A camera placed by its look-at sees its target straight ahead, in the middle of the picture
// and within the clip range; the evaluated direction points at it too.
TEST_F(SceneCameraFeedTest, ALookAtCameraSeesItsTargetInTheMiddleOfThePicture) {
    camera_->setLookAt(Vector(2.0f, 3.0f, -6.0f, 1.0f), Vector(0.0f, 1.0f, 0.0f, 1.0f), Vector(0.0f, 1.0f, 0.0f, 0.0f));
    // setLookAt leaves its result in the pending block, while the evaluation works from
    // globalMatrix. Without this copy the camera would still stand at the pose from SetUp.
    camera_->globalMatrix = camera_->pendingBlock().matrix;
    camera_->setProjection(0.5f, 0.1f, 100.0f, 16.0f / 9.0f);
    scene_->updateCamera();
    Scene::CameraParameter block;
    scene_->getCameraParameter(block);
    Matrix44 viewProjection;
    // The view is applied first and the projection second, so the product takes world points
    // straight to clip space.
    block.projection.multiply(viewProjection, block.view);
    Vector clip;
    viewProjection.transformVector(clip, Vector(0.0f, 1.0f, 0.0f, 1.0f));
    // Asserted before the divisions below. A w that is not positive would mean a point beside or
    // behind the camera, and dividing by it could mirror the result.
    ASSERT_GT(clip.w, 0.0f) << "the target lies in front";
    EXPECT_NEAR(clip.x / clip.w, 0.0f, 1e-4f);
    EXPECT_NEAR(clip.y / clip.w, 0.0f, 1e-4f);
    // The depth range of this projection runs from 0 to 1, not from -1 to 1.
    EXPECT_GT(clip.z / clip.w, 0.0f);
    EXPECT_LT(clip.z / clip.w, 1.0f);
    // The heroine-side of the picture: a point to the camera's first row shows on the right.
    Vector side;
    // The look-at target (0, 1, 0) moved by one unit along the camera's first row.
    viewProjection.transformVector(side, Vector(camera_->globalMatrix[0].x, 1.0f + camera_->globalMatrix[0].y,
                                           camera_->globalMatrix[0].z, 1.0f));
    EXPECT_GT(side.x / side.w, 0.0f);
}

}  // namespace
}  // namespace vireo::scene::test
