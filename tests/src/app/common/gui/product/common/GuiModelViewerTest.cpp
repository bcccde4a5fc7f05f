// The model viewer's camera: auto-framing from a model's bounds, the stick's dead zone, free
// and limited rotation, the distance, the reversed axes and the debug moves, camera records,
// the view matrix, the spec-to-resource table, and the camera dump into "guicamera.txt".
#include <app/common/gui/product/common/GuiModelViewer.h>
#include <util/lib_sys/DebugOptions.h>

#include <plat/fs/Testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace vireo::gui::test {
namespace {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;
using Camera = GuiModelCameraControl;

constexpr float kDegree = 3.14159265f / 180.0f;

TEST(GuiModelFraming, ZoomYawAndTargetFollowTheModelsBoundsScaleAndName) {
    const struct {
        const char* what;
        Vector min, max;
        float scale;
        const char* name;
        float zoom, yawDegrees, targetY;
    } cases[] = {
        {"4 tall", {-0.5f, 0, -0.5f, 1}, {0.5f, 4, 0.5f, 1}, 1.0f, "m100", 0.75f, 202.5f, -0.5f},
        {"2.2 tall", {-0.5f, 0, -0.5f, 1}, {0.5f, 2.2f, 0.5f, 1}, 1.0f, "m100", 1.75f / 2.2f, 202.5f, -0.5f},
        {"2.7 tall", {-0.5f, 0, -0.5f, 1}, {0.5f, 2.7f, 0.5f, 1}, 1.0f, "m100", 2.45f / 2.7f, 202.5f, -0.5f},
        {"small", {-0.5f, 0, -0.5f, 1}, {0.5f, 1.5f, 0.5f, 1}, 1.0f, "m100", 1.0f, 202.5f, -0.5f},
        {"scaled past 3", {-0.5f, 0, -0.5f, 1}, {0.5f, 1.5f, 0.5f, 1}, 2.5f, "m100", 2.0f, 202.5f, -0.5f},
        {"long in z", {-0.2f, 0, -1, 1}, {0.2f, 1.5f, 1, 1}, 1.0f, "m100", 1.0f, 247.5f, -0.5f},
        {"z just 2.5 x", {-0.4f, 0, -0.5f, 1}, {0.4f, 1.5f, 1.5f, 1}, 1.0f, "m100", 1.0f, 247.5f, -0.5f},
        {"floating high", {-0.5f, 0.75f, -0.5f, 1}, {0.5f, 1.5f, 0.5f, 1}, 1.0f, "m100", 1.0f, 202.5f, -1.25f},
        {"a little high", {-0.5f, 0.3f, -0.5f, 1}, {0.5f, 1.5f, 0.5f, 1}, 1.0f, "k100", 1.0f, 202.5f, -0.75f},
        {"deep below", {-0.5f, -1.0f, -0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}, 1.0f, "m100", 1.0f, 202.5f, 0.0f},
        {"a little below", {-0.5f, -0.3f, -0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}, 1.0f, "m100", 1.0f, 202.5f, -0.375f},
        {"a person", {-0.5f, 0.75f, -0.5f, 1}, {0.5f, 1.5f, 0.5f, 1}, 1.0f, "pc001", 1.0f, 202.5f, -0.9f},
        {"a weapon", {-0.5f, 0, -0.5f, 1}, {0.5f, 1.5f, 0.5f, 1}, 1.0f, "w910", 1.0f, 202.5f, -0.9f},
        {"an e", {-0.5f, 0, -0.5f, 1}, {0.5f, 1.5f, 0.5f, 1}, 1.0f, "e001", 1.0f, 202.5f, -0.9f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Camera camera;
        camera.flags = Camera::kLimited;
        frameModel(camera, c.min, c.max, c.scale, c.name);
        EXPECT_FLOAT_EQ(camera.zoom, c.zoom);
        EXPECT_FLOAT_EQ(camera.baseScale, c.scale);
        EXPECT_NEAR(camera.yaw, c.yawDegrees * kDegree, 1e-6f);
        EXPECT_FLOAT_EQ(camera.yawCentre, camera.yaw);
        EXPECT_NEAR(camera.target.y, c.targetY, 1e-6f);
        EXPECT_FLOAT_EQ(camera.target.x, 0.0f);
        EXPECT_EQ(camera.flags & Camera::kLimited, 0u) << "framed models rotate freely";
    }
    // The keep-yaw flag leaves the angle.
    Camera kept;
    kept.flags = Camera::kKeepYaw;
    kept.yaw = 1.0f;
    frameModel(kept, {-0.2f, 0, -1, 1}, {0.2f, 1, 1, 1}, 1.0f, "m1");
    EXPECT_FLOAT_EQ(kept.yaw, 1.0f);
}

GuiModelCameraInput stick(float x, float y) {
    GuiModelCameraInput in;
    in.stickX = x;
    in.stickY = y;
    return in;
}

TEST(GuiModelCamera, TheDeadZoneHoldsOnlyWhileBothAxesAreSmall) {
    const struct {
        float x, y;
        bool yawMoves, pitchMoves;
    } cases[] = {{0.04f, 0.04f, false, false}, {0.04f, 0.2f, true, true}, {0.2f, 0.0f, true, false}, {0.0f, -0.3f, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        Camera camera;
        camera.mode = Camera::kRotate;
        camera.pitch = camera.pitchCentre = 0.0f;  // a push down cannot go below 0
        const float yaw = camera.yaw, pitch = camera.pitch;
        camera.step(0.1f, stick(c.x, c.y));
        EXPECT_EQ(camera.yaw != yaw, c.yawMoves);
        EXPECT_EQ(camera.pitch != pitch, c.pitchMoves);
    }
}

TEST(GuiModelCamera, FreeRotationTurnsByTheStickAndKeepsThePitchInItsRange) {
    Camera camera;
    camera.mode = Camera::kRotate;
    const float yaw = camera.yaw;
    camera.step(0.1f, stick(0.5f, 0.5f));
    EXPECT_NEAR(camera.yaw, yaw - 0.5f * 1.5f * 0.1f, 1e-6f);
    EXPECT_NEAR(camera.pitch, 0.5f * 1.5f * 0.1f, 1e-6f);
    // cam_reverse_y turns the other way; cam_reverse_x pitches the other way.
    Camera reversed;
    reversed.mode = Camera::kRotate;
    reversed.pitch = 0.5f;
    GuiModelCameraInput in = stick(0.5f, 0.5f);
    in.reverseYaw = true;
    in.reversePitch = true;
    reversed.step(0.1f, in);
    EXPECT_NEAR(reversed.yaw, yaw + 0.5f * 1.5f * 0.1f, 1e-6f);
    EXPECT_NEAR(reversed.pitch, 0.5f - 0.5f * 1.5f * 0.1f, 1e-6f);
    // Long pushes: the pitch stops at 0 and 81 degrees; the yaw wraps below 2 pi.
    for (int i = 0; i < 200; ++i) camera.step(0.1f, stick(1.0f, 1.0f));
    EXPECT_FLOAT_EQ(camera.pitch, Camera::kMaxPitch);
    EXPECT_LT(std::fabs(camera.yaw), 6.2831855f);
    for (int i = 0; i < 200; ++i) camera.step(0.1f, stick(0.0f, -1.0f));
    EXPECT_FLOAT_EQ(camera.pitch, 0.0f);
    // A frame time of 0 or less counts as 1/30 s.
    Camera slow;
    slow.mode = Camera::kRotate;
    const float before = slow.yaw;
    slow.step(0.0f, stick(1.0f, 0.0f));
    EXPECT_NEAR(slow.yaw, before - 1.5f / 30.0f, 1e-6f);
    // Input mode 0 moves nothing.
    Camera still;
    const float stillYaw = still.yaw;
    still.step(0.1f, stick(1.0f, 1.0f));
    EXPECT_FLOAT_EQ(still.yaw, stillYaw);
}

TEST(GuiModelCamera, LimitedRotationStaysWithinPiOverSixteenOfItsCentres) {
    const struct {
        float pitchCentre;
        float low, high;  // the pitch's range
    } cases[] = {{0.5f, 0.5f - Camera::kLimit, 0.5f + Camera::kLimit},
                 {0.1f, 0.0f, 0.1f + Camera::kLimit},  // never below 0
                 {1.35f, 1.35f - Camera::kLimit, Camera::kMaxPitch}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pitchCentre);
        for (float direction : {1.0f, -1.0f}) {
            Camera camera;
            camera.mode = Camera::kRotate;
            camera.flags = Camera::kLimited;
            camera.pitch = camera.pitchCentre = c.pitchCentre;
            for (int i = 0; i < 100; ++i) {
                camera.step(0.1f, stick(direction, direction));
                EXPECT_LE(camera.yaw, camera.yawCentre + Camera::kLimit + 1e-6f);
                EXPECT_GE(camera.yaw, camera.yawCentre - Camera::kLimit - 1e-6f);
                EXPECT_GE(camera.pitch, c.low - 1e-6f);
                EXPECT_LE(camera.pitch, c.high + 1e-6f);
            }
            // Held long enough it rests on the limit of its direction.
            EXPECT_NEAR(camera.yaw, camera.yawCentre - direction * Camera::kLimit, 1e-5f);
            EXPECT_NEAR(camera.pitch, direction > 0 ? c.high : c.low, 1e-5f);
        }
    }
}

TEST(GuiModelCamera, TheOtherStickChangesTheDistanceInItsRangeAndTheDebugMovesTheRest) {
    const struct {
        std::uint32_t flags;
        float nearest, farthest;
    } ranges[] = {{0, 2.0f, 5.0f}, {Camera::kWide, 2.25f, 6.7f}};
    for (const auto& r : ranges) {
        Camera camera;
        camera.mode = Camera::kRotateAndDistance;
        camera.flags = r.flags;
        GuiModelCameraInput in;
        in.other = 0.1f;
        camera.step(0.1f, in);
        EXPECT_NEAR(camera.distance, 3.8f - 0.1f * 12.0f * 0.1f, 1e-6f);
        in.other = 1.0f;
        for (int i = 0; i < 20; ++i) camera.step(0.1f, in);
        EXPECT_FLOAT_EQ(camera.distance, r.nearest);
        in.other = -1.0f;
        for (int i = 0; i < 20; ++i) camera.step(0.1f, in);
        EXPECT_FLOAT_EQ(camera.distance, r.farthest);
    }
    // Mode 1 keeps the distance.
    Camera rotateOnly;
    rotateOnly.mode = Camera::kRotate;
    GuiModelCameraInput in;
    in.other = 1.0f;
    rotateOnly.step(0.1f, in);
    EXPECT_FLOAT_EQ(rotateOnly.distance, 3.8f);

    // The debug switch: with button 0x4000 the stick moves the target up and nothing turns; the
    // other stick zooms (not the distance) within 0.025 to 5.
    Camera debug;
    debug.mode = Camera::kRotateAndDistance;
    GuiModelCameraInput d = stick(0.5f, 0.5f);
    d.debug = true;
    d.targetButton = true;
    const float yaw = debug.yaw;
    debug.step(0.1f, d);
    EXPECT_NEAR(debug.target.y, -0.9f + 0.05f, 1e-6f);
    EXPECT_FLOAT_EQ(debug.yaw, yaw);
    d = GuiModelCameraInput{};
    d.debug = true;
    d.other = 1.0f;
    debug.step(0.1f, d);
    EXPECT_NEAR(debug.zoom, 1.025f, 1e-6f);
    EXPECT_FLOAT_EQ(debug.distance, 3.8f);
    d.other = 0.01f;  // below the threshold
    debug.step(0.1f, d);
    EXPECT_NEAR(debug.zoom, 1.025f, 1e-6f);
}

TEST(GuiModelCamera, RecordsSetTheCameraAndTheViewLooksAtTheTarget) {
    Camera camera;
    camera.applyRecord(GuiCameraRecord{});  // zoom 0: no record
    EXPECT_FLOAT_EQ(camera.zoom, 1.0f);
    camera.applyRecord(GuiCameraRecord{1.5f, 90.0f, 30.0f, 0.25f, -0.5f, true});
    EXPECT_FLOAT_EQ(camera.zoom, 1.5f);
    EXPECT_NEAR(camera.yaw, 90.0f * kDegree, 1e-6f);
    EXPECT_NEAR(camera.pitchCentre, 30.0f * kDegree, 1e-6f);
    EXPECT_FLOAT_EQ(camera.target.x, 0.25f);
    EXPECT_FLOAT_EQ(camera.target.y, -0.5f);
    EXPECT_FLOAT_EQ(camera.target.z, 0.0f);
    EXPECT_TRUE(camera.flags & Camera::kLimited);
    camera.applyRecord(GuiCameraRecord{1.0f, 0, 0, 0, 0, false});
    EXPECT_FALSE(camera.flags & Camera::kLimited);

    // The target (scaled by base scale / zoom) lands in front of the eye at the distance,
    // shifted by the screen offset, whatever the angles.
    camera.applyRecord(GuiCameraRecord{2.0f, 40.0f, 20.0f, 0.3f, -0.7f, false});
    camera.baseScale = 3.0f;
    camera.screenX = 0.1f;
    Matrix44 view;
    camera.buildViewMatrix(&view);
    const float e = 3.0f / 2.0f;
    Vector p;
    view.transformPoint(p, Vector(0.3f * e, -0.7f * e, 0.0f, 1.0f));
    EXPECT_NEAR(p.x, 0.1f, 1e-5f);
    EXPECT_NEAR(p.y, 0.0f, 1e-5f);
    EXPECT_NEAR(p.z, -3.8f * e, 1e-5f);
    camera.resetParams();
    EXPECT_FLOAT_EQ(camera.distance, 3.8f);
    EXPECT_FLOAT_EQ(camera.yaw, Camera::kDefaultYaw);
    EXPECT_FLOAT_EQ(camera.zoom, 2.0f) << "the zoom stays";
}

// A camera set from two points stands at the first: in the view the eye is the origin and the
// point looked at lies straight ahead at the distance between them, at any zoom and scale.
TEST(GuiModelCameraLook, TheEyeIsTheViewsOriginAndThePointLookedAtLiesAhead) {
    const struct {
        Vector eye, at;
        float baseScale, zoom;
    } cases[] = {
        {Vector(0.0f, 1.5f, 2.0f, 1.0f), Vector(0.0f, 1.5f, 0.0f, 1.0f), 1.0f, 1.0f},
        {Vector(1.0f, 1.6f, 0.2f, 1.0f), Vector(0.0f, 1.4f, 0.0f, 1.0f), 1.0f, 1.0f},
        {Vector(-0.4f, 0.3f, -1.2f, 1.0f), Vector(0.1f, 1.7f, 0.05f, 1.0f), 2.0f, 1.5f},
        {Vector(0.0f, 3.0f, 0.5f, 1.0f), Vector(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 2.0f},
    };
    for (const auto& c : cases) {
        Camera camera;
        camera.baseScale = c.baseScale;
        camera.zoom = c.zoom;
        camera.screenX = 0.3f;
        camera.lookFrom(c.eye, c.at);
        Matrix44 view;
        camera.buildViewMatrix(&view);
        Vector p, q;
        view.transformPoint(p, Vector(c.eye.x, c.eye.y, c.eye.z, 1.0f));
        view.transformPoint(q, Vector(c.at.x, c.at.y, c.at.z, 1.0f));
        const float dx = c.eye.x - c.at.x, dy = c.eye.y - c.at.y, dz = c.eye.z - c.at.z;
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        SCOPED_TRACE(::testing::Message() << "eye " << c.eye.x << " " << c.eye.y << " " << c.eye.z);
        EXPECT_NEAR(p.x, 0.0f, 1e-4f);
        EXPECT_NEAR(p.y, 0.0f, 1e-4f);
        EXPECT_NEAR(p.z, 0.0f, 1e-4f);
        EXPECT_NEAR(q.x, 0.0f, 1e-4f);
        EXPECT_NEAR(q.y, 0.0f, 1e-4f);
        EXPECT_NEAR(q.z, -length, 1e-4f);
    }
    Camera still;
    const float yaw = still.yaw;
    still.lookFrom(Vector(1.0f, 1.0f, 1.0f, 1.0f), Vector(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(still.yaw, yaw) << "two equal points give no direction";
}

TEST(GuiModelViewerNames, SomeSpecsLoadAnotherModel) {
    const struct {
        const char* spec;
        const char* resource;
    } cases[] = {{"w910", "m800"}, {"w912", "m740"}, {"w663", "m179"}, {"m190", "m189"}, {"m100", "m100"}, {"w9100", "w9100"}};
    for (const auto& c : cases) EXPECT_STREQ(modelResourceForSpec(c.spec), c.resource) << c.spec;
}

TEST(GuiModelCameraDump, AppendsTheCameraLineToGuiCameraTxt) {
    char folder[] = "/tmp/guicamXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    plat::fs::testing::UserFolderOverride override(folder, folder);
    const std::string path = std::string(folder) + "/guicamera.txt";
    setGuiCameraDumpName("");
    EXPECT_FALSE(dumpGuiCamera()) << "no model made yet";
    Camera camera;
    Matrix44 view;
    camera.buildViewMatrix(&view);
    setGuiCameraDumpName("name");
    ASSERT_TRUE(dumpGuiCamera());
    ASSERT_TRUE(dumpGuiCamera());
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "name 1.00 133.00 0.00 0.00 -0.90\r\nname 1.00 133.00 0.00 0.00 -0.90\r\n");

    // The overlay's line only while the debug switch is on.
    EXPECT_EQ(guiCameraOverlayLine(), "");
    setDebugOptionBits(kDebugModelCameraWord, kDebugModelCameraSwitch, true);
    EXPECT_EQ(guiCameraOverlayLine(), "GUICAM:1.00 133.00 0.00 0.00 -0.90\n");
    setDebugOptionBits(kDebugModelCameraWord, kDebugModelCameraSwitch, false);
    setGuiCameraDumpName("");
    std::remove(path.c_str());
    rmdir(folder);
}

}  // namespace
}  // namespace vireo::gui::test
