// The scene camera's own side: the double-buffered parameters with their direct and deferred
// writes, the look-at placement, the sync, and the debug-pad control on a test input hub.
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/io/Hid.h>
#include <app/common/scene/object/SceneCameraControlByDebugPad.h>

#include "../SceneFixture.h"

#include <cmath>
#include <cstring>

namespace vireo::scene::test {
namespace {

using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

// Drives one scene camera that holds its parameters twice: currentParams is what readers get,
// pendingParams collects writes made while sceneCalculating is set, and paramsDirty marks the
// written groups until the sync clears them. The fixture makes the camera through the scene,
// switches between direct and deferred writes, and runs the main command lists as the sync.
// Placement follows the same pattern, with globalMatrix as the evaluated result. DebugPadTest
// builds on this fixture: it installs a pad in a test hub, calls the control's update itself and
// reads the pending matrix, so it sees moves without a sync.
class SceneCameraObjectTest : public SceneTest {
protected:
    // The base set-up has to come first because it provides scene_. A failed ASSERT here keeps the
    // test body from running with a null camera.
    void SetUp() override {
        SceneTest::SetUp();
        handle_ = scene_->createObject(kSceneObjectCamera);
        camera_ = scene_->findObject(handle_)->asCamera();
        ASSERT_NE(camera_, nullptr);
    }
    // The write mode and the far limit source live outside the scene, so a value left set would
    // carry over into the next test. The reset runs even when a test stops early while writes are
    // deferred.
    void TearDown() override {
        sceneCalculating.store(0);
        setCameraFarLimitSource(nullptr);
        SceneTest::TearDown();
    }
    // Writes from here on are deferred (as from a frame task) or direct.
    static void deferred(bool on) { sceneCalculating.store(on ? 1 : 0); }
    // Deferred writes reach the current set when the command lists run. The tests switch back to
    // direct mode before calling this.
    void sync() { scene_->runMainCommandLists(); }
    std::int32_t handle_ = -1;
    SceneCamera* camera_ = nullptr;
};

TEST_F(SceneCameraObjectTest, FreshCameraValues) {
    // 0.6108653 radians is 35 degrees, and the aspect below is 16 / 9. Both fields of view start
    // equal.
    EXPECT_FLOAT_EQ(camera_->getFov(0, false), 0.6108653f);
    EXPECT_FLOAT_EQ(camera_->getFov(1, false), 0.6108653f);
    float fov = 0, n = 0, f = 0, aspect = 0;
    camera_->getProjection(fov, n, f, aspect);
    EXPECT_FLOAT_EQ(n, 0.1f);
    EXPECT_FLOAT_EQ(f, 2000.0f);
    EXPECT_FLOAT_EQ(aspect, 1.7777778f);
    EXPECT_EQ(camera_->currentParams.cameraFlags, 0x3u);
    EXPECT_TRUE(camera_->getFeedsDataSheet());
    EXPECT_TRUE(camera_->getDrivesEnvironment());
    EXPECT_FALSE(camera_->getUseFocusPoint());
    // The nines are a marker: with their switches off, the getters return false and must leave the
    // caller's vector alone.
    Vector out{9, 9, 9, 9};
    EXPECT_FALSE(camera_->getListenerPoint(out));
    EXPECT_FALSE(camera_->getFocusPoint(out));
    EXPECT_EQ(out.x, 9.0f);  // untouched
    EXPECT_EQ(camera_->paramsDirty, 0);
    // Fixes the size of the block that the whole-set memcmp further down runs over.
    EXPECT_EQ(sizeof(CameraParams), 80u);
}

TEST_F(SceneCameraObjectTest, ClipRangeIsClampedAndTheFarLimitAskedEveryTime) {
    camera_->setClipRange(0.01f, 5000.0f, true);
    // The near clip has a floor: 0.01 is raised to 0.1, while the 0.5 passed to setProjection
    // below stays as it is.
    EXPECT_FLOAT_EQ(camera_->currentParams.nearClip, 0.1f);
    EXPECT_FLOAT_EQ(camera_->currentParams.farClip, 5000.0f);  // no background: no limit
    // Static because the lambda captures nothing and could not read an ordinary local.
    static float limit = 1500.0f;
    setCameraFarLimitSource([]() { return limit; });
    camera_->setClipRange(0.01f, 5000.0f, true);
    EXPECT_FLOAT_EQ(camera_->currentParams.farClip, 1500.0f);
    // The source isn't installed again, so a far clip of 800 shows that the limit was asked for on
    // this write and not remembered as 1500.
    limit = 800.0f;
    camera_->setProjection(0.4f, 0.5f, 5000.0f, 1.5f, true);
    EXPECT_FLOAT_EQ(camera_->currentParams.farClip, 800.0f);
    EXPECT_FLOAT_EQ(camera_->currentParams.nearClip, 0.5f);
    EXPECT_FLOAT_EQ(camera_->currentParams.fov[0], 0.4f);
    EXPECT_FLOAT_EQ(camera_->currentParams.aspect, 1.5f);
    // A far clip under the limit passes unchanged: 100 is below 800.
    EXPECT_FLOAT_EQ(SceneCamera::clampFarClip(100.0f), 100.0f);
}

TEST_F(SceneCameraObjectTest, ADeferredWriteWinsAtTheSyncOverALaterDirectOne) {
    // With writes deferred, 0.5 goes to the pending set alone. The second argument of getFov picks
    // the set: false reads the current one, true the pending one.
    deferred(true);
    camera_->setFov(0.5f, 0, true);
    EXPECT_FLOAT_EQ(camera_->getFov(0, false), 0.6108653f);
    EXPECT_FLOAT_EQ(camera_->getFov(0, true), 0.5f);
    EXPECT_EQ(camera_->paramsDirty, SceneCamera::kDirtyFov);
    deferred(false);
    // The field of view group is still dirty, so this direct write changes the current set only.
    // Current is now 0.7 and pending 0.5; the sync then puts 0.5 over 0.7.
    camera_->setFov(0.7f, 0, true);
    EXPECT_FLOAT_EQ(camera_->getFov(0, false), 0.7f);
    EXPECT_FLOAT_EQ(camera_->getFov(0, true), 0.5f);
    // A direct write of another group reaches both sets.
    camera_->setFocusPoint({1.0f, 2.0f, 3.0f, 1.0f}, true);
    // The focus point group was not dirty, so the direct write has to reach the pending set too.
    // Otherwise the whole-set copy at the sync would bring the old point back.
    EXPECT_FLOAT_EQ(camera_->pendingParams.focusPoint.y, 2.0f);
    sync();
    EXPECT_FLOAT_EQ(camera_->getFov(0, false), 0.5f);
    EXPECT_EQ(camera_->paramsDirty, 0);
}

TEST_F(SceneCameraObjectTest, TheSyncCopiesTheWholeSet) {
    deferred(true);
    camera_->setListenerPoint({1.0f, 2.0f, 3.0f, 1.0f}, true);
    camera_->setFocusPoint({4.0f, 5.0f, 6.0f, 1.0f}, true);
    camera_->setFov(0.3f, 1, true);
    camera_->setClipRange(1.0f, 100.0f, true);
    camera_->setAuxFlag(true, true);
    camera_->setUseListenerPoint(true, true);
    camera_->setUseFocusPoint(true, true);
    camera_->setFeedsDataSheet(false, true);
    // Written past the setters, so no dirty bit stands for it. It still arrives, because the sync
    // copies the complete set and not just the dirty groups.
    camera_->pendingParams.fadeWord |= 0x80u;  // other fade bits travel along
    // Eight setters ran and the mask has eight bits set, one for each group written.
    EXPECT_EQ(camera_->paramsDirty, 0x377);  // every group but drivesEnvironment
    deferred(false);
    sync();
    EXPECT_EQ(std::memcmp(&camera_->currentParams, &camera_->pendingParams, sizeof(CameraParams)), 0);
    // Starting from 0x3, switching the data sheet off clears bit 0, the three switches turned on
    // add 0x2C, and bit 1 stays: 0x2E.
    EXPECT_EQ(camera_->currentParams.cameraFlags, 0x2Eu);
    Vector out;
    ASSERT_TRUE(camera_->getFocusPoint(out));
    EXPECT_FLOAT_EQ(out.z, 6.0f);
}

// Fade parameters are the exception to the direct path: though writes are not deferred here, the
// getter keeps returning the old values until the sync. Code that sets and reads them in one go
// sees the state before the write.
TEST_F(SceneCameraObjectTest, FadeParamsShowOnlyAfterTheSyncEvenWhenWrittenDirectly) {
    camera_->setActorFadeParams(true, 1, 2, 3, 4, 5, true);
    bool enabled = false, byBounds = false;
    float v[5] = {};
    camera_->getActorFadeParams(enabled, v[0], v[1], v[2], v[3], v[4], byBounds);
    EXPECT_FALSE(enabled);
    EXPECT_EQ(v[4], 0.0f);
    sync();
    camera_->getActorFadeParams(enabled, v[0], v[1], v[2], v[3], v[4], byBounds);
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(byBounds);
    EXPECT_EQ(v[2], 3.0f);
}

TEST_F(SceneCameraObjectTest, ListenerSwitchWithoutAPoint) {
    // The switch alone decides whether the getter succeeds. With no point ever set it returns the
    // origin with w = 1 and overwrites the nines.
    camera_->setUseListenerPoint(true, true);
    Vector out{9, 9, 9, 9};
    ASSERT_TRUE(camera_->getListenerPoint(out));
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.w, 1.0f);
}

TEST_F(SceneCameraObjectTest, LookAtUnderATranslatedParent) {
    const std::int32_t parent = scene_->createObject(kSceneObjectNull);
    Matrix44 up10;
    up10.setIdentity();
    // Row 3 holds the translation, so the parent lifts its children by 10.
    up10.row[3] = {0.0f, 10.0f, 0.0f, 1.0f};
    scene_->findObject(parent)->setMatrix(up10, 0, 1);
    scene_->linkObject(handle_, parent, 0, 0);
    const Vector eye{1.0f, 2.0f, 3.0f, 1.0f}, target{1.0f, 2.0f, 10.0f, 1.0f}, up{0.0f, 1.0f, 0.0f, 0.0f};
    // The eye is given in world space, so the camera's own height has to become 2 - 10 = -8 for
    // the global height to be 2. The plain setLookAt below takes the same eye as local, which
    // gives 2 + 10 = 12.
    camera_->setLookAtGlobal(eye, target, up);
    Matrix44 global;
    camera_->getGlobalMatrix(&global);
    EXPECT_NEAR(global.row[3].x, 1.0f, 1e-5f);
    EXPECT_NEAR(global.row[3].y, 2.0f, 1e-5f);
    EXPECT_NEAR(global.row[3].z, 3.0f, 1e-5f);
    EXPECT_NEAR(global.row[2].z, 1.0f, 1e-5f);  // row 2 looks at the target
    EXPECT_NEAR(global.row[0].x, 1.0f, 1e-5f);  // up x forward
    EXPECT_EQ(camera_->lookAtPoint.z, 10.0f);
    EXPECT_NEAR(camera_->globalMatrix.row[3].y, 2.0f, 1e-5f);  // what the evaluation reads
    camera_->setLookAt(eye, target, up);
    camera_->getGlobalMatrix(&global);
    EXPECT_NEAR(global.row[3].y, 12.0f, 1e-5f);  // the own matrix: under the parent
}

TEST_F(SceneCameraObjectTest, TheEvaluatedPlacementFollowsEveryTransformWriteAtItsSync) {
    camera_->setPosition({1.0f, 2.0f, 3.0f, 1.0f}, false);
    EXPECT_FLOAT_EQ(camera_->globalMatrix.row[3].y, 2.0f);  // a direct write: at once
    deferred(true);
    camera_->setPosition({4.0f, 5.0f, 6.0f, 1.0f}, false);
    EXPECT_FLOAT_EQ(camera_->globalMatrix.row[3].y, 2.0f);  // waits for its sync
    deferred(false);
    sync();
    EXPECT_FLOAT_EQ(camera_->globalMatrix.row[3].y, 5.0f);
    EXPECT_FLOAT_EQ(camera_->getWorldPosition().z, 6.0f);
}

// Two inputs give no usable axes: eye and target in one place leave no view direction, and an up
// vector along the view makes the cross product for row 0 zero. Both calls must leave the matrix
// as it was.
TEST_F(SceneCameraObjectTest, LookAtWithoutADirectionKeepsTheCamera) {
    const Vector eye{1.0f, 2.0f, 3.0f, 1.0f}, up{0.0f, 1.0f, 0.0f, 0.0f};
    camera_->setLookAt(eye, {1.0f, 2.0f, 8.0f, 1.0f}, up);
    Matrix44 before;
    camera_->getMatrix(&before);
    // Drops what was printed so far, so that the count at the end covers just the two refused
    // calls.
    printed();
    camera_->setLookAt(eye, eye, up);                          // coincident points
    camera_->setLookAt(eye, {1.0f, 7.0f, 3.0f, 1.0f}, up);     // up along the view
    Matrix44 after;
    camera_->getMatrix(&after);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(after.row[r][c], before.row[r][c]) << r << c;
    // The refused calls don't store their target either; both had z = 3.
    EXPECT_EQ(camera_->lookAtPoint.z, 8.0f);
    EXPECT_EQ(count(printed(), "no look-at"), 2u);
}

TEST_F(SceneCameraObjectTest, FovIndexOutsideThePairIsIgnored) {
    printed();
    camera_->setFov(0.2f, 1, true);
    camera_->setFov(0.5f, 2, true);
    EXPECT_FLOAT_EQ(camera_->getFov(0, false), 0.6108653f);
    EXPECT_FLOAT_EQ(camera_->getFov(1, false), 0.2f);
    EXPECT_FLOAT_EQ(camera_->getFov(2, false), 0.6108653f);  // index 0
    // Setter and getter each report the bad index once. The setter drops the value, while the
    // getter falls back to index 0.
    EXPECT_EQ(count(printed(), "field of view index 2"), 2u);
}

// ---- Debug pad ----

class DebugPadTest : public SceneCameraObjectTest {
protected:
    void SetUp() override {
        SceneCameraObjectTest::SetUp();
        // The control finds its pad in slot 1 of the installed hub.
        hid_.pads[1] = &pad_;
        io::setHid(&hid_);
    }
    // The hub is a member of this fixture, so the global pointer to it is taken back before the
    // member goes away. The debug setting is global as well and one test raises it.
    void TearDown() override {
        io::setHid(nullptr);
        hid_.pads[1] = nullptr;
        debug::DebugDraw::setDebugSetting(0);
        SceneCameraObjectTest::TearDown();
    }
    // Held and newly pressed buttons are separate inputs: nothing here works out the press from a
    // change in held. Leaving out the second argument means the buttons were already down before
    // this update.
    void press(std::uint32_t held, std::uint32_t pressed = 0) {
        pad_.buttons = held;
        pad_.pressed = pressed;
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) control_.update(camera_, 0, 0);
    }
    Matrix44 matrix() {
        Matrix44 m;
        camera_->getPendingMatrix(&m);
        return m;
    }
    io::Hid hid_;
    io::PadState pad_;
    SceneCameraControlByDebugPad control_;
    static constexpr float k = SceneCameraControlByDebugPad::kStep;
};

TEST_F(DebugPadTest, SticksHaveADeadZoneAndMoveAtTheSceneSpeed) {
    struct Case {
        float ly;
        // The dead zone ends at exactly 0.3 and the value is not rescaled behind it: 0.29 moves
        // nothing, 0.3 moves 0.3 * 6 steps at once.
        float z;
    } cases[] = {{0.29f, 0.0f}, {-0.29f, 0.0f}, {0.3f, 0.3f * 6.0f * k}, {-1.0f, -6.0f * k}};
    for (const Case& c : cases) {
        // Back to the identity for each case, so the z read afterwards is the move of a single
        // update.
        camera_->setMatrix(SceneObject::identityMatrix(), 0, 1);
        pad_.leftStick = {0.0f, c.ly, 0.0f, 0.0f};
        step();
        EXPECT_NEAR(matrix().row[3].z, c.z, 1e-6f) << c.ly;
    }
    scene_->setDebugCameraSpeed(1.0f);
    camera_->setMatrix(SceneObject::identityMatrix(), 0, 1);
    pad_.leftStick = {1.0f, 0.0f, 0.0f, 0.0f};
    step();
    EXPECT_NEAR(matrix().row[3].x, -3.0f * k, 1e-6f);  // along -row 0
    pad_.leftStick = {0.0f, 0.0f, 0.0f, 0.0f};
    press(io::pad::kLeftButton2);
    // The matrix is not reset before this, so the x move remains; y was still 0 and shows the
    // button's move by itself.
    step();
    EXPECT_NEAR(matrix().row[3].y, 3.0f * k, 1e-6f);
}

TEST_F(DebugPadTest, LeftButton1TurnsTheRollIntoOneQuarterTurnOnThePress) {
    press(io::pad::kLeftButton3);
    step(3);
    // Row 0 turns in the x-y plane under a roll, so atan2 of its y and x gives the angle. Three
    // held updates add up to about 0.05 radians.
    const float held = std::atan2(matrix().row[0].y, matrix().row[0].x);
    EXPECT_NEAR(std::fabs(held), 3 * 0.016683333f, 1e-4f);
    camera_->setMatrix(SceneObject::identityMatrix(), 0, 1);
    // With the first left button held, the roll acts on the press. This update carries the press
    // and turns by pi / 2; the five after it have the button held only, and even one more step of
    // 0.0167 would exceed the tolerance.
    press(io::pad::kLeftButton1 | io::pad::kLeftButton3, io::pad::kLeftButton3);
    step();
    press(io::pad::kLeftButton1 | io::pad::kLeftButton3);  // still held: no more roll
    step(5);
    const float turned = std::atan2(matrix().row[0].y, matrix().row[0].x);
    EXPECT_NEAR(std::fabs(turned), 1.5707964f, 1e-4f);
}

TEST_F(DebugPadTest, FieldOfViewStaysInRangeAndTheDebugSettingStopsOnlyItsButtons) {
    // Two directions at once drive the two fields of view to opposite ends. The update counts are
    // high enough to run into the limits, so the values checked are the clamped ones.
    press(io::pad::kLeftButton1 | io::pad::kLeftButtonLeft | io::pad::kLeftButtonDown);
    step(200);
    EXPECT_FLOAT_EQ(camera_->getFov(0, true), SceneCameraControlByDebugPad::kMinFov);
    EXPECT_FLOAT_EQ(camera_->getFov(1, true), SceneCameraControlByDebugPad::kMaxFov);
    press(io::pad::kLeftButton1 | io::pad::kLeftButtonRight);
    step(400);
    EXPECT_FLOAT_EQ(camera_->getFov(0, true), SceneCameraControlByDebugPad::kMaxFov);
    debug::DebugDraw::setDebugSetting(1);
    // The field of view stands at its maximum, so the held left button would lower it if the
    // setting did not block it.
    const float before = camera_->getFov(0, true);
    camera_->setMatrix(SceneObject::identityMatrix(), 0, 1);
    press(io::pad::kLeftButton1 | io::pad::kLeftButtonLeft | io::pad::kRightButton3, io::pad::kRightButton3);
    step();
    EXPECT_FLOAT_EQ(camera_->getFov(0, true), before);
    EXPECT_NEAR(std::atan2(matrix().row[0].y, matrix().row[0].x), 1.5707964f, 1e-4f);  // the roll still works
}

TEST_F(DebugPadTest, TheResidentSetUpGivesTheDefaultCameraThisControl) {
    // Builds the default camera with its control attached, a different object from the fixture's
    // camera_.
    scene_->setupResident();
    SceneObject* cam = scene_->findObject(scene_->defaultCameraHandle());
    ASSERT_NE(cam->mainControl, -1);
    SceneObjectControlBase* record = scene_->findControlSlot(cam->mainControl);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(dynamic_cast<SceneCameraControlByDebugPad*>(record->control), nullptr);
    EXPECT_NE(record->flags & SceneObjectControlBase::kFlagOwnedByScene, 0u);
    EXPECT_EQ(cam->name(), name("default_camera"));
    EXPECT_FLOAT_EQ(cam->asCamera()->getFov(0, false), 0.6108653f);
    Matrix44 m;
    cam->getPendingMatrix(&m);
    EXPECT_FLOAT_EQ(m.row[3].z, -10.0f);
    pad_.leftStick = {0.0f, 1.0f, 0.0f, 0.0f};
    // Here the scene calls the control, not step(). A full stick moves the camera from -10 by the
    // same 6 steps as in the direct test, which shows that the control is really hooked up to the
    // update phase.
    scene_->runUpdatePhase(0, 0);
    cam->getPendingMatrix(&m);
    EXPECT_NEAR(m.row[3].z, -10.0f + 6.0f * k, 1e-5f);
}

}  // namespace
}  // namespace vireo::scene::test
