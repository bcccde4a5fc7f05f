// The viewer camera on a test scene and pad 0: the stick remap, the button rules, the distance
// band against the character's width, the per-character views and the hand-over to the camera.
#include <app/common/io/Hid.h>
#include <app/common/motion_viewer/MotionViewerCameraControl.h>

#include "../scene/SceneFixture.h"

#include <cmath>

namespace vireo::motionviewer {
namespace {

using scene::SceneValue16;
using Vector = Varn::Kiva::Engine::Math::Vector;
namespace pad = io::pad;

// One frame at 30 frames a second, the step that run() uses.
constexpr float kDt = 1.0f / 30.0f;

// Gives each test a scene, pad 0 and two characters of equal width in different places. Tests
// change pad_ directly; the control sees it through the installed hub.
class ViewerCameraTest : public scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        hid_.pads[0] = &pad_;
        io::setHid(&hid_);
        a_ = character({0.0f, 0.0f, 0.0f, 1.0f}, 0.5f);
        b_ = character({20.0f, 0.0f, -5.0f, 1.0f}, 0.5f);
        control_.reset();
    }
    void TearDown() override {
        io::setHid(nullptr);
        // The pad is a member of the fixture, not a heap object, so the hub must let go of it
        // before it is destroyed.
        hid_.pads[0] = nullptr;
        SceneTest::TearDown();
    }
    // Uses a null object with a position and a size, as the camera needs no more of a character
    // here. The width goes into both x and z.
    std::int32_t character(const Vector& at, float width) {
        const std::int32_t h = scene_->createObject(scene::kSceneObjectNull);
        scene::api::SetObjectPosition(h, at, 0);
        scene_->findObject(h)->sizeVector = {width, 1.8f, width, 0.0f};
        return h;
    }
    void send(std::int32_t kind, std::int32_t handle) {
        control_.notify(kind, SceneValue16::ofInt(handle), SceneValue16{});
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) control_.step(kDt);
    }
    // Leaves height out, because the distance band is measured on the ground plane.
    float horizontal() const {
        return std::hypot(control_.eye.x - control_.look.x, control_.eye.z - control_.look.z);
    }
    io::Hid hid_;
    io::PadState pad_;
    MotionViewerCameraControl control_;
    std::int32_t a_ = -1, b_ = -1;
};

// Deflection from 0.4 to 1.0 is stretched over 0 to 1 with its sign kept: 0.7 gives (0.7 - 0.4) /
// 0.6 = 0.5, and what lies below 0.4 gives 0.
TEST(ViewerCameraStick, DeadZoneAndRescale) {
    const struct {
        float in, out;
    } cases[] = {{0.39f, 0.0f}, {-0.4f, 0.0f}, {0.7f, 0.5f}, {-0.7f, -0.5f}, {-1.0f, -1.0f}, {1.0f, 1.0f}};
    for (const auto& c : cases) EXPECT_NEAR(MotionViewerCameraControl::remapStick(c.in), c.out, 1e-6f) << c.in;
}

// After reset() there is no target, so 20 frames with the stick and buttons held must change
// neither the points nor the height offset.
TEST_F(ViewerCameraTest, WithoutATargetEyeAndLookStay) {
    control_.eye = {3.0f, 4.0f, 5.0f, 1.0f};
    control_.look = {1.0f, 2.0f, 0.0f, 1.0f};
    pad_.buttons = pad::kLeftButton1 | pad::kRightButton3;
    pad_.rightStick = {1.0f, 1.0f, 0.0f, 0.0f};
    run(20);
    EXPECT_FLOAT_EQ(control_.eye.x, 3.0f);
    EXPECT_FLOAT_EQ(control_.eye.y, 4.0f);
    EXPECT_FLOAT_EQ(control_.look.y, 2.0f);
    EXPECT_FLOAT_EQ(control_.heightOffset, 0.0f);
}

TEST_F(ViewerCameraTest, DefaultViewLooksFromBehindAlongZ) {
    send(1, b_);
    EXPECT_EQ(control_.target, b_);
    EXPECT_EQ(control_.settle, MotionViewerCameraControl::kSettleFrames);
    EXPECT_FLOAT_EQ(control_.look.x, 20.0f);
    EXPECT_FLOAT_EQ(control_.look.y, 1.3f);
    // The default view stands 8.0 along z from the character: -5.0 + 8.0 = 3.0. It looks at a
    // point 1.3 above the character's position.
    EXPECT_FLOAT_EQ(control_.eye.z, 3.0f);
    // The settle frames keep re-applying the default view, then it counts out.
    run(MotionViewerCameraControl::kSettleFrames);
    EXPECT_EQ(control_.settle, 0);
    EXPECT_FLOAT_EQ(control_.eye.z, 3.0f);
}

TEST_F(ViewerCameraTest, AllThreeButtonsStopOrbitAndHeightButtonsButNotTheStickHeight) {
    send(3, a_);
    // Lets the settle frames and the approach to the band pass first, so that later changes come
    // from the pad.
    run(60);
    const Vector before = control_.eye;
    pad_.buttons = pad::kLeftButton1 | pad::kRightButton1 | pad::kRightButton2;
    pad_.rightStick = {1.0f, 0.0f, 0.0f, 0.0f};
    run(1);
    EXPECT_FLOAT_EQ(control_.heightOffset, 0.0f);
    // The angle about the origin is the orbit angle here, because a_ stands at the origin. The
    // sideways stick must not change it.
    EXPECT_NEAR(std::atan2(control_.eye.x, control_.eye.z), std::atan2(before.x, before.z), 1e-3f);
    pad_.rightStick = {0.0f, 1.0f, 0.0f, 0.0f};
    const float y = control_.eye.y;
    run(1);
    EXPECT_GT(control_.eye.y, y);  // the stick still raises the eye
    EXPECT_FLOAT_EQ(control_.heightOffset, 0.0f);

    pad_.buttons = pad::kLeftButton1;
    pad_.rightStick = {1.0f, 0.0f, 0.0f, 0.0f};
    run(1);
    // The height offset grows by 3.0 a second, so one frame adds 0.1.
    EXPECT_NEAR(control_.heightOffset, 3.0f * kDt, 1e-6f);
    EXPECT_GT(std::fabs(std::atan2(control_.eye.x, control_.eye.z) - std::atan2(before.x, before.z)), 0.05f);
}

// Both bands are 1.0 deep, and the wider character's lies 1.25 farther out. An eye beyond the band
// comes in to its upper bound, and one inside goes out to its lower bound.
TEST_F(ViewerCameraTest, DistanceBandFollowsTheCharacterWidth) {
    const struct {
        float width, upper, lower;
    } cases[] = {{0.5f, 5.5f, 4.5f}, {2.0f, 6.75f, 5.75f}};
    for (const auto& c : cases) {
        const std::int32_t h = character({0.0f, 0.0f, 0.0f, 1.0f}, c.width);
        control_.reset();
        send(3, h);  // no saved view: starts 8.0 away, beyond the band
        // 600 frames are 20 seconds, enough for the distance to come within 0.05 of the bound.
        run(600);
        EXPECT_NEAR(horizontal(), c.upper, 0.05f) << c.width;
        // Pushed inside the band, it is pulled back out to the lower bound (the minimum
        // distance still holds).
        control_.eye = {control_.look.x, control_.eye.y, control_.look.z + 4.0f, 1.0f};
        run(600);
        EXPECT_NEAR(horizontal(), c.lower, 0.05f) << c.width;
        send(2, h);
    }
}

TEST_F(ViewerCameraTest, MessageThreeRestoresEachCharactersViewExactly) {
    send(3, a_);
    pad_.rightStick = {1.0f, 0.0f, 0.0f, 0.0f};
    pad_.buttons = pad::kLeftButton1;
    // Half a second of orbit and rising gives a_ a view unlike the default, so a restore cannot
    // pass by falling back to it.
    run(15);
    // Lets go of the pad, or b_ would be turned and raised by the same input.
    pad_ = io::PadState{};
    const Vector eyeA = control_.eye, lookA = control_.look;
    const float heightA = control_.heightOffset;
    send(3, b_);
    run(40);
    const Vector eyeB = control_.eye;
    // Changing the target stores the view of the character being left and brings back the other's.
    // No frame runs before the checks, so the restored values are compared untouched.
    send(3, a_);
    EXPECT_FLOAT_EQ(control_.eye.x, eyeA.x);
    EXPECT_FLOAT_EQ(control_.eye.z, eyeA.z);
    EXPECT_FLOAT_EQ(control_.look.y, lookA.y);
    EXPECT_FLOAT_EQ(control_.heightOffset, heightA);
    send(3, b_);
    EXPECT_FLOAT_EQ(control_.eye.x, eyeB.x);
    EXPECT_FLOAT_EQ(control_.eye.z, eyeB.z);

    // Forgetting the current character drops to no target; its view is gone.
    send(2, b_);
    EXPECT_EQ(control_.target, -1);
    send(3, b_);
    EXPECT_FLOAT_EQ(control_.look.y, 1.3f);  // left at the default view's look point
}

TEST_F(ViewerCameraTest, AttachedToASceneCameraItPlacesTheCamera) {
    const std::int32_t cam = scene_->createObject(scene::kSceneObjectCamera);
    scene::SceneCamera* camera = scene_->findObject(cam)->asCamera();
    control_.eye = {1.0f, 1.0f, 1.0f, 1.0f};
    control_.onAttach(camera);  // reset: no target, the default view at the origin
    EXPECT_EQ(control_.target, -1);
    EXPECT_FLOAT_EQ(control_.eye.z, 8.0f);
    // No time passes in this update, so the eye set by the reset goes to the camera unchanged.
    control_.update(camera, 0, 0);
    Varn::Kiva::Engine::Math::Matrix44 m;
    camera->getPendingMatrix(&m);
    // Row 3 of the camera's matrix holds its position.
    EXPECT_NEAR(m.row[3].y, 1.3f, 1e-5f);
    EXPECT_NEAR(m.row[3].z, 8.0f, 1e-5f);
}

}  // namespace
}  // namespace vireo::motionviewer
