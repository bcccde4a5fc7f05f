// The camera actor and its contexts over a real scene and physics world: the aim under a
// ceiling, the eye in front of a wall, a flipped direction, the lock-on framing and the photo
// mode's zoom, tilt and return; and the scene camera control's smoothing rules.
#include <app/common/field/CameraObjectController.h>
#include <app/common/field/camera/CameraActor.h>
#include <app/common/field/camera/CameraActorContextSnsPhoto.h>
#include <app/common/field/camera/CameraActorContextTPS.h>
#include <app/common/field/camera/CameraActorContextTPS_Lock.h>
#include <app/common/field/camera/CameraProbes.h>
#include <gtest/gtest.h>

#include <cmath>

#include "FieldCameraFixture.h"

namespace vireo::field::test {
namespace {

using camera::CameraActor;
using camera::CameraActorContextSnsPhoto;
using camera::CameraActorContextTPS;
using camera::CameraActorContextTPS_Lock;

class CameraActorTest : public FieldCameraTest {
protected:
    CameraActorContextTPS& follow() { return *static_cast<CameraActorContextTPS*>(actor_.context(0)); }
    CameraActor actor_;
};

TEST_F(CameraActorTest, ACeilingHalfAUnitAboveTheAimDropsItToEightTenthsBelow) {
    makeWorld();
    addBox(Vector(0.0f, 1.8f, 0.0f, 1.0f), Vector(5.0f, 0.5f, 5.0f, 0.0f), 1);  // underside at 1.3
    actor_.refreshPlayerTarget_();
    follow().state.targetPosition = Vector(0, 0, 0, 1);
    follow().state.aimHeightFactor = 0.5f;
    float lift = 0.0f;
    const Vector aim = follow().computeAim(actor_, &lift);  // 0.8 without the ceiling
    EXPECT_NEAR(aim.y, 0.5f, 1e-3f);
    EXPECT_NEAR(lift, -0.3f, 1e-3f);
    // Without a world nothing is hit.
    scene::Scene::setPhysicsWorld(nullptr);
    lift = 0.0f;
    follow().state.aimHeightFactor = 0.5f;
    EXPECT_NEAR(follow().computeAim(actor_, &lift).y, 0.8f, 1e-6f);
    scene::Scene::setPhysicsWorld(world_);
}

TEST_F(CameraActorTest, AWallBetweenHeroineAndEyePullsTheEyeInFrontOfIt) {
    makeWorld();
    addBox(Vector(0.0f, 1.5f, -3.0f, 1.0f), Vector(5.0f, 3.0f, 0.1f, 0.0f), 11);  // player side at z = -2.9
    actor_.resetCamera(true, 0.0f);  // behind her: the eye would stand near z = -4.7
    for (int i = 0; i < 30; ++i) actor_.step(10000);
    EXPECT_GT(actor_.eye.z, -2.9f);
    EXPECT_LT(actor_.eye.z, 0.0f);
    EXPECT_TRUE(actor_.basisValid);
    // Without the wall the same camera stands behind it.
    CameraActor open;
    scene::Scene::setPhysicsWorld(nullptr);
    open.resetCamera(true, 0.0f);
    for (int i = 0; i < 30; ++i) open.step(10000);
    EXPECT_LT(open.eye.z, -3.5f);
    scene::Scene::setPhysicsWorld(world_);
}

TEST_F(CameraActorTest, ADirectionFlippedAgainstTheStoredOneKeepsItAtDistanceOneTenth) {
    actor_.resetCamera(true, 0.0f);
    CameraActorContextTPS& f = follow();
    const Vector stored = f.state.direction;
    ASSERT_LT(stored.z, 0.0f);
    f.state.eye = Vector(0.0f, 2.0f, 6.0f, 1.0f);  // now in front of her
    f.solve(actor_, 1.0f, false);
    EXPECT_FLOAT_EQ(f.state.distance, 0.1f);
    EXPECT_FLOAT_EQ(f.state.direction.z, stored.z);
}

TEST_F(CameraActorTest, EachStepRecomputesTheProjectionBlock) {
    actor_.resetCamera(true, 0.0f);
    actor_.targetFieldOfView = 60.0f;
    actor_.fieldOfView = 20.0f;
    actor_.step(10000);
    EXPECT_FLOAT_EQ(actor_.fieldOfView, 40.0f);  // half-way
    EXPECT_FLOAT_EQ(actor_.cameraParameter.fieldOfView, 40.0f * 3.1415927f / 180.0f);
    EXPECT_FLOAT_EQ(actor_.cameraParameter.nearClip, 0.25f);
    EXPECT_FLOAT_EQ(actor_.cameraParameter.aspect, 16.0f / 9.0f);
    EXPECT_NE(actor_.cameraParameter.projection[0], 0.0f);
    actor_.updateProjection_(true);
    EXPECT_FLOAT_EQ(actor_.fieldOfView, 60.0f);
    EXPECT_FLOAT_EQ(actor_.cameraParameter.farClip, 1000.0f);
}

TEST_F(CameraActorTest, TheBasisAboveTheAimUsesTheSidewaysReference) {
    actor_.eye = Vector(0.0f, 10.0f, 0.0f, 1.0f);
    actor_.aim = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    actor_.buildBasis_();
    EXPECT_TRUE(camera::isFiniteCameraMatrix(actor_.basis));
    EXPECT_NEAR(actor_.basis.row[2].y, -1.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(actor_.basis.row[0].z), 1.0f, 1e-6f);  // (1, 0, 0) x forward
}

TEST_F(CameraActorTest, LockOnFramesTheHeroineWithTheSecondTarget) {
    CameraActorContextTPS_Lock& lock = *static_cast<CameraActorContextTPS_Lock*>(actor_.context(2));
    // A lock target at her position: the direction vanishes and the eye is her position.
    lock.playerPosition = lock.lockPosition = Vector(1, 1.5f, 2, 1);
    const Vector e = lock.desiredEyeFor(1.0f);
    EXPECT_FLOAT_EQ(e.x, 1.0f);
    EXPECT_FLOAT_EQ(e.z, 2.0f);
    // Without a second target the camera stays where the actor was.
    actor_.resetCamera(true, 0.0f);
    const Vector before = actor_.eye;
    actor_.showLockOn(-1, Vector(0, 0, 0, 1), 1.0f);
    EXPECT_TRUE(actor_.isLockOn());
    actor_.step(10000);
    EXPECT_FLOAT_EQ(actor_.eye.z, before.z);
    actor_.hideLockOn();
    // With a target 10 ahead the camera goes behind her on the line through both.
    const std::int32_t other = scene_->createObject(scene::kSceneObjectActor);
    scene_->findObject(other)->setMatrix(placed(0, 0, 10), 0, 1);
    actor_.showLockOn(other, Vector(0, 0, 0, 1), 1.0f);
    for (int i = 0; i < 60; ++i) actor_.step(10000);
    EXPECT_LT(actor_.eye.z, -3.0f);
    EXPECT_NEAR(actor_.eye.x, 0.0f, 1e-3f);
    EXPECT_NEAR(actor_.aim.z, 7.0f, 0.1f);  // 0.3 of the way from the target to her
    EXPECT_FLOAT_EQ(actor_.lockOnRate, 1.0f);
    actor_.setLockOnRate(0.0f);
    EXPECT_FLOAT_EQ(actor_.lockOnRate, 0.001f);
}

TEST_F(CameraActorTest, PhotoModeZoomsTiltsWithinItsLimitsAndReturnsToItsEntry) {
    actor_.resetCamera(true, 0.0f);
    for (int i = 0; i < 5; ++i) actor_.step(10000);
    const Vector entryEye = actor_.eye, entryAim = actor_.aim;
    actor_.switchContext(1);
    EXPECT_FLOAT_EQ(actor_.eye.z, entryEye.z);
    CameraActorContextSnsPhoto& photo = *static_cast<CameraActorContextSnsPhoto*>(actor_.context(1));
    camera::CameraInput in;
    in.zoomOut = 1;
    actor_.setInput(in);
    for (int i = 0; i < 100; ++i) actor_.step(10000);
    EXPECT_NEAR(photo.state.distance, 5.0f * actor_.distanceScale, 1e-3f);
    in = camera::CameraInput{};
    in.zoomIn = 1;
    actor_.setInput(in);
    for (int i = 0; i < 100; ++i) actor_.step(10000);
    EXPECT_NEAR(photo.state.distance, 1.0f * actor_.distanceScale, 1e-3f);
    in = camera::CameraInput{};
    in.pitch = -200;
    actor_.setInput(in);
    for (int i = 0; i < 100; ++i) actor_.step(10000);
    const Vector d = photo.state.direction;
    EXPECT_LE(std::atan2(std::fabs(d.y), std::sqrt(d.x * d.x + d.z * d.z)), 0.87266463f + 1e-4f);
    EXPECT_GT(std::fabs(d.y), 0.5f);  // it did tilt
    photo.reset(actor_, false, 0.0f);
    EXPECT_EQ(actor_.eye.x, entryEye.x);
    EXPECT_EQ(actor_.eye.y, entryEye.y);
    EXPECT_EQ(actor_.eye.z, entryEye.z);
    EXPECT_EQ(actor_.aim.y, entryAim.y);
    // Leaving the photo mode hands its state to the follow context.
    photo.state.distance = 2.5f;
    actor_.switchContext(0);
    EXPECT_FLOAT_EQ(follow().state.distance, 2.5f);
    EXPECT_EQ(actor_.eye.z, entryEye.z);
}

class CameraObjectControllerTest : public FieldCameraTest {
protected:
    void SetUp() override {
        FieldCameraTest::SetUp();
        start();
        cam_ = scene_->findObject(camera_->cameraObject())->asCamera();
        ASSERT_NE(cam_, nullptr);
        scene_->setCameraImmediate(camera_->cameraObject(), 0);
    }
    scene::SceneCamera* cam_ = nullptr;
};

TEST_F(CameraObjectControllerTest, APausedSceneKeepsTheMatrixAndASnapTakesTheCameraAtOnce) {
    Matrix44 start = placed(9, 9, 9);
    CameraObjectController control(start, Vector(0, 0, 0, 1), 60.0f, 0.1f, 100.0f);
    control.update(cam_, 0, 0);  // e = 0 in a scene that has not run a frame
    EXPECT_TRUE(near(control.current(), start, 0.0f));
    scene_->updateActors(10000);
    camera_->requestSnap();
    control.update(cam_, 0, 0);
    EXPECT_TRUE(near(control.current(), cameraMatrix(), 1e-4f));
    EXPECT_FALSE(camera_->takeSnap());
    EXPECT_NEAR(cam_->currentParams.fov[0], camera_->getFieldOfView() * 3.1415927f / 180.0f, 1e-5f);
}

// Written while the scene calculates, the camera's new matrix waits for the scene's sync and
// then is the matrix the scene's camera evaluation reads.
TEST_F(CameraObjectControllerTest, TheCameraObjectTakesTheNewMatrixAtTheScenesSync) {
    scene_->updateActors(10000);
    camera_->requestSnap();
    CameraObjectController control(placed(9, 9, 9), Vector(0, 0, 0, 1), 60.0f, 0.1f, 100.0f);
    scene::sceneCalculating.store(1);
    control.update(cam_, 0, 0);
    scene::sceneCalculating.store(0);
    const Matrix44 want = cameraMatrix();
    ASSERT_TRUE(near(control.current(), want, 1e-4f));
    EXPECT_FALSE(near(cam_->globalMatrix, want, 1e-3f)) << "deferred until the sync";
    scene_->runMainCommandLists();
    EXPECT_TRUE(near(cam_->globalMatrix, want, 1e-4f));
}

TEST_F(CameraObjectControllerTest, TheRateFollowsTheSideOfTheNewCamera) {
    camera_->setInterpolationRates(0.1f, 0.4f, 0.1f, 0.4f, 1, 1, 1);
    scene_->updateActors(1000);  // 3 ms: one rate step
    const Matrix44 m = cameraMatrix();
    struct Case {
        float behind;  // how far the previous camera stood behind the new one along the view
        float rate;
    };
    // 2 apart: no speed term. New camera ahead of the previous one: the forward rate.
    const Case cases[] = {{2.0f, 0.1f}, {-2.0f, 0.4f}};
    for (const Case& k : cases) {
        Matrix44 previous = m;
        previous.row[3] = Vector(m.row[3].x - m.row[2].x * k.behind, m.row[3].y - m.row[2].y * k.behind,
                                 m.row[3].z - m.row[2].z * k.behind, 1.0f);
        CameraObjectController control(previous, Vector(0, 0, 0, 1), 60.0f, 0.1f, 100.0f);
        control.update(cam_, 0, 0);
        const float moved = control.current().row[3].distance3(previous.row[3]);
        EXPECT_NEAR(moved / 2.0f, k.rate, 0.02f) << k.behind;
    }
}

TEST_F(CameraObjectControllerTest, ScriptSmoothingSkipsFarCamerasAndAppliesFullyAtOneFrame) {
    scene_->updateActors(10000);  // 33 ms
    struct Case {
        float objectX;  // where the camera object stands now
        float rate;
        bool smoothed;
    };
    // The far follow distance is 7: beyond 21 the script smoothing is skipped; a rate of 1.01
    // over 33 ms applies the new camera fully.
    const Case cases[] = {{500.0f, 0.5f, false}, {1.0f, 1.01f, false}, {1.0f, 0.5f, true}};
    for (const Case& k : cases) {
        camera_->setScriptSmoothing(1, k.rate);
        scene::SceneObject* object = scene_->findObject(camera_->cameraObject());
        object->setMatrix(placed(k.objectX, 0, 0), 0, 1);
        CameraObjectController control(cameraMatrix(), Vector(0, 0, 0, 1), 60.0f, 0.1f, 100.0f);
        control.update(cam_, 0, 0);
        Matrix44 requested;
        object->getPendingMatrix(&requested);
        EXPECT_EQ(!near(requested, control.current(), 1e-4f), k.smoothed) << k.objectX << " " << k.rate;
    }
    camera_->setScriptSmoothing(0, 1.0f);
}

}  // namespace
}  // namespace vireo::field::test
