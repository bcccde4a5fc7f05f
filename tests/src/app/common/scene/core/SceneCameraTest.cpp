// The camera state: the stack, the selection with its cutscene hold, the projection and the
// camera-space helpers, over a 1920 x 1080 screen.
#include <app/common/scene/core/SceneCamera.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// Checks the scene's camera state and the helpers that depend on it. Most tests write a pose or
// parameters into a camera, call updateCamera to publish them and then read back the projection, a
// projected point or a turned direction. Doubles of the camera services supply the screen size, a
// debug pad with a manual clock and a recorder of view calls; a double is replaced or cleared
// before it is destroyed. The remaining fixtures cover the debug camera, the sway, the field
// camera values read from rows and the fading of actors near the eye.
class FullHdScreen : public ISceneCameraServices {
public:
    std::uint32_t screenWidth() override { return 1920; }
    std::uint32_t screenHeight() override { return 1080; }
};

class SceneCameraTest : public SceneTest {
protected:
    // The services are set before the scene is built and cleared after it is torn down, because
    // screen_ belongs to the fixture and the scene may ask it for its size in between.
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
    // The values 100 to 108 make nine pushes for eight places. The pops below return 107 down to
    // 100, so the overflow drops the newest value and leaves the older ones as they were.
    for (std::int32_t i = 0; i < 9; ++i) scene_->pushCameraStack(100 + i);
    EXPECT_EQ(count(screenText(), "vireo::scene カメラスタックオーバーフロー"), 1u);
    EXPECT_EQ(scene_->cameraStackDepth(), 8);
    for (std::int32_t i = 7; i >= 0; --i) EXPECT_EQ(scene_->popCameraStack(), 100 + i);
    EXPECT_EQ(count(screenText(), "アンダーフロー"), 0u);
    // An empty stack answers -1, the same value that stands for no camera elsewhere in these
    // tests.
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
    // Set on a and not on b, which is why selecting a answers 1 and selecting b answers 0 below,
    // whether or not the selection takes effect.
    camera(a)->currentParams.cameraFlags |= SceneCameraComponent::kFlagSelected;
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
    // A call with an owner does change the current camera during a hold, yet the hold itself stays
    // with a. Current and holding camera can therefore differ.
    EXPECT_EQ(scene_->currentCameraHandle(), b);
    EXPECT_EQ(scene_->cutsceneCameraHandle(), a);
}

TEST_F(SceneCameraTest, StaleHandleBecomesCurrentAndTheEvaluationFallsBackToTheDefault) {
    const std::int32_t a = newCamera("cam_a");
    scene_->removeObject(a);
    // A stale handle is not refused: it becomes current, and name, matrix and component are then
    // resolved through the default camera.
    EXPECT_EQ(scene_->selectCamera(a), 0);
    EXPECT_EQ(scene_->currentCameraHandle(), a);
    EXPECT_EQ(scene_->currentCameraName(), name("default-camera"));
    // A recognisable position, so the matrix read below can be traced to the default camera.
    camera(scene_->defaultCameraHandle())->globalMatrix[3] = Vector(1.0f, 2.0f, 3.0f, 1.0f);
    scene_->updateCamera();
    // Evaluated twice on purpose: the fallback must be reported once and not on every frame.
    scene_->updateCamera();
    EXPECT_EQ(count(screenText(), "default_camera is used"), 1u);
    Matrix44 m;
    scene_->getCameraMatrix(m);
    EXPECT_FLOAT_EQ(m[3].y, 2.0f);
    EXPECT_FLOAT_EQ(m[3].z, 3.0f);
    EXPECT_EQ(scene_->getActiveCameraComponent(), camera(scene_->defaultCameraHandle())->cameraComponent());
    // The debug camera is the default camera, whatever is current.
    const std::int32_t b = newCamera("cam_b");
    scene_->selectCamera(b);
    EXPECT_EQ(scene_->getActiveCameraComponent(), camera(b)->cameraComponent());
    // The flag outranks the selection, even though b is a live camera with its own component.
    scene_->setFlagBits(Scene::kFlagDebugCamera, true);
    EXPECT_EQ(scene_->getActiveCameraComponent(), camera(scene_->defaultCameraHandle())->cameraComponent());
    scene_->setFlagBits(Scene::kFlagDebugCamera, false);
}

using SceneCameraDeathTest = SceneCameraTest;
TEST_F(SceneCameraDeathTest, ADefaultCameraWithoutAComponentStops) {
    camera(scene_->defaultCameraHandle())->hasComponent = false;
    EXPECT_DEATH(scene_->updateCamera(), "default camera has no camera component");
    // The death check ran in a child process, but the flag was cleared in this one, so it is put
    // back before the scene is used again.
    camera(scene_->defaultCameraHandle())->hasComponent = true;
}

TEST_F(SceneCameraTest, ProjectionFromTheFieldOfViewKeepsThePreviousOneForABadTangent) {
    SceneCamera* c = camera(scene_->defaultCameraHandle());
    c->currentParams.fov[0] = 60.0f;  // the projection reads the value as degrees
    scene_->updateCamera();
    // 1920 / tan(60 degrees) = 1920 / 1.732 = 1108.5.
    EXPECT_NEAR(scene_->nearPlane(), 1108.5f, 0.1f);
    EXPECT_FLOAT_EQ(scene_->farPlane(), 30000.0f);
    const Matrix44 before = scene_->projectionA();
    // These have no usable tangent: it is 0 at 0 degrees, has a pole at 90, is negative at 120 and
    // is not a number for NAN. The projection must stay bit for bit what it was, as a division by
    // such a value would spoil all later projections.
    for (float fov : {0.0f, 90.0f, 120.0f, NAN}) {
        c->currentParams.fov[0] = fov;
        scene_->updateCamera();
        EXPECT_NEAR(scene_->nearPlane(), 1108.5f, 0.1f) << fov;
        EXPECT_EQ(std::memcmp(&before, &scene_->projectionA(), sizeof before), 0) << fov;
    }
}

TEST_F(SceneCameraTest, PointsProjectToPixelsAndNotFromThePlaneOfTheCamera) {
    camera(scene_->defaultCameraHandle())->currentParams.fov[0] = 60.0f;
    scene_->updateCamera();
    // A value that no projection here produces, so an untouched output can be recognised.
    float out[2] = {-7.0f, -7.0f};
    // The camera looks along its third row: +Z for the identity.
    ASSERT_EQ(scene_->projectToScreen(out, Vector(0.0f, 0.0f, 50.0f, 1.0f), 0.0f, 0.0f), 1);
    // A point straight ahead lands in the middle of the screen: 1920 / 2 and 1080 / 2.
    EXPECT_NEAR(out[0], 960.0f, 0.01f);
    EXPECT_NEAR(out[1], 540.0f, 0.01f);
    // A matrix whose w column is 0 for the point: nothing projects, the output is kept.
    Matrix44 flat;
    flat.setIdentity();
    flat[3].w = 0.0f;
    out[0] = out[1] = -7.0f;
    EXPECT_EQ(projectPoint(out, Vector(3.0f, 4.0f, 5.0f, 1.0f), flat), 0);
    EXPECT_EQ(out[0], -7.0f);
    // A negative w is refused as well. Dividing by it would mirror a point from behind the camera
    // into the picture.
    flat[3].w = -1.0f;
    EXPECT_EQ(projectPoint(out, Vector(3.0f, 4.0f, 5.0f, 1.0f), flat), 0);
    // Behind the camera.
    EXPECT_EQ(scene_->projectToScreen(out, Vector(0.0f, 0.0f, -50.0f, 1.0f), 0.0f, 0.0f), 0);
    EXPECT_EQ(out[1], -7.0f);
}

// A camera's field of view is in radians, as the renderer's projection takes it: a point off
// the centre lines lands on the pixel that projection gives it, on the screen (the pixel
// frustum read the radians as degrees and put such a point some ten screens away).
TEST_F(SceneCameraTest, PointsOffTheCentreLinesLandWhereTheRenderersProjectionDrawsThem) {
    SceneCamera* c = camera(scene_->defaultCameraHandle());
    c->currentParams.fov[0] = 3.14159265f / 3.0f;  // 60 degrees of vertical view
    c->currentParams.aspect = 1920.0f / 1080.0f;
    c->currentParams.nearClip = 0.1f;
    c->currentParams.farClip = 1000.0f;
    scene_->updateCamera();
    // The vertical scale of the projection, 1 / tan(30 degrees) = 1.732.
    const float t = 1.0f / std::tan(3.14159265f / 6.0f);
    struct Case {
        Vector point;
        float x, y;
    };
    // The height on the screen follows y / z. For (0, 1, 10) that is 0.1 x 1.732 = 0.173, and (1 -
    // 0.173) x 540 = 446.5. Pixel rows count downwards, so a higher point gets a smaller number,
    // and doubling the distance halves the shift.
    const Case cases[] = {
        {Vector(0.0f, 0.0f, 10.0f, 1.0f), 960.0f, 540.0f},
        {Vector(0.0f, 1.0f, 10.0f, 1.0f), 960.0f, (1.0f - t * 0.1f) * 540.0f},
        {Vector(0.0f, -2.0f, 10.0f, 1.0f), 960.0f, (1.0f + t * 0.2f) * 540.0f},
        {Vector(0.0f, 1.0f, 20.0f, 1.0f), 960.0f, (1.0f - t * 0.05f) * 540.0f},
    };
    for (const Case& k : cases) {
        float out[2] = {-7.0f, -7.0f};
        ASSERT_EQ(scene_->projectToScreen(out, k.point, 0.0f, 0.0f), 1) << k.point.y;
        EXPECT_NEAR(out[0], k.x, 0.05f) << k.point.y;
        EXPECT_NEAR(out[1], k.y, 0.05f) << k.point.y;
    }
    // Sideways by the aspect: as far right of the centre for x as up for y over the aspect.
    float right[2] = {}, left[2] = {};
    ASSERT_EQ(scene_->projectToScreen(right, Vector(1.0f, 0.0f, 10.0f, 1.0f), 0.0f, 0.0f), 1);
    ASSERT_EQ(scene_->projectToScreen(left, Vector(-1.0f, 0.0f, 10.0f, 1.0f), 0.0f, 0.0f), 1);
    // 0.1732 / 1.778 x 960 = 93.5 pixels, the same shift that one unit of height gives at this
    // distance, so pixels are square. Left and right must mirror each other about 960.
    EXPECT_NEAR(std::fabs(right[0] - 960.0f), t * 0.1f / (1920.0f / 1080.0f) * 960.0f, 0.05f);
    EXPECT_NEAR(right[0] - 960.0f, 960.0f - left[0], 0.05f);
    EXPECT_NEAR(right[1], 540.0f, 0.05f);
}

TEST_F(SceneCameraTest, CameraRelativeMoveIsHorizontalAndZeroForAZeroStick) {
    const float s = std::sqrt(0.5f);
    SceneCamera* c = camera(scene_->defaultCameraHandle());
    c->globalMatrix[0] = Vector(1.0f, 0.0f, 0.0f, 0.0f);
    // The second and third rows are the up and the viewing direction, both tilted by 45 degrees. s
    // is the sine and the cosine of that angle, so the rows keep unit length.
    c->globalMatrix[1] = Vector(0.0f, s, s, 0.0f);
    c->globalMatrix[2] = Vector(0.0f, -s, s, 0.0f);  // looking 45 degrees down along +z
    c->globalMatrix[3] = Vector(0.0f, 5.0f, -5.0f, 1.0f);
    scene_->updateCamera();
    struct Case {
        // The length of the stick in x and z must survive the tilt: simply flattening the turned
        // vector would shrink a push of 1 to 0.707. The stick's y is ignored, so (0.6, 9, 0.8) has
        // length 1.
        Vector stick;
        float length;
    } cases[] = {
        {{0.0f, 0.0f, 1.0f, 0.0f}, 1.0f}, {{0.0f, 0.0f, 0.5f, 0.0f}, 0.5f}, {{0.6f, 9.0f, 0.8f, 0.0f}, 1.0f}};
    for (const Case& k : cases) {
        Vector out;
        scene_->cameraRelativeMove(out, k.stick, Vector(0.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_FLOAT_EQ(out.y, 0.0f);
        EXPECT_NEAR(std::sqrt(out.x * out.x + out.z * out.z), k.length, 1e-5f);
        EXPECT_GT(out.z, 0.0f);  // as the level form turns z: away from the camera
    }
    Vector out(9.0f, 9.0f, 9.0f, 9.0f);
    // A zero stick has no direction to normalise. The output must still be written, which the
    // nines would reveal.
    scene_->cameraRelativeMove(out, Vector(0.0f, 0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, 0.0f);
    // A level camera: the stick turned by the camera.
    c->globalMatrix.setIdentity();
    scene_->updateCamera();
    // A length of 2 comes back as 2, so the move is not limited to a unit length.
    scene_->cameraRelativeMove(out, Vector(0.0f, 0.0f, 2.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(out.z, 2.0f, 1e-6f);
}

TEST_F(SceneCameraTest, DirectionTransformsNormaliseAndGiveAUnitWForZero) {
    Vector out;
    // Normalising a zero vector would divide by zero. The result is zero in x and z instead, with
    // w set to 1.
    scene_->worldToCameraDirection(out, Vector(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.z, 0.0f);
    EXPECT_EQ(out.w, 1.0f);
    // The w of the input is not taken over: 5 goes in and 1 comes out.
    scene_->cameraToWorldDirection(out, Vector(0.0f, 0.0f, 0.0f, 5.0f));
    EXPECT_EQ(out.w, 1.0f);
    EXPECT_FALSE(std::isnan(out.x));
    SceneCamera* c = camera(scene_->defaultCameraHandle());
    c->globalMatrix.makeRotationY(3.14159265f / 2.0f);
    scene_->updateCamera();
    Vector there, back;
    // The input has length 3 and the result length 1, so the way back gives (1, 0, 0) and not the
    // original vector.
    scene_->worldToCameraDirection(there, Vector(3.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(std::sqrt(there.x * there.x + there.y * there.y + there.z * there.z), 1.0f, 1e-5f);
    scene_->cameraToWorldDirection(back, there);
    EXPECT_NEAR(back.x, 1.0f, 1e-5f);
    EXPECT_EQ(back.w, 1.0f);
}

// A manual clock, a debug pad pressed on demand, and every call of the debug tools recorded.
class DebugToolsDouble : public FullHdScreen {
public:
    std::uint32_t appDebugFlags() override { return debugFlags; }
    bool hasDebugPad() override { return true; }
    // Any query uses the press up, whichever bit it asks for. A press therefore counts once, and
    // only if the next query is for 0x4000.
    bool debugPadPressed(std::uint32_t bit) override {
        const bool p = press && bit == 0x4000;
        press = false;
        return p;
    }
    void setDebugPadGameInput(std::int32_t on) override { gameInput.push_back(on); }
    std::uint32_t systemMilliseconds() override { return now; }
    bool debugTextOn() override { return true; }
    void drawDebugText(const char* text, float x, float y, const float rgba[4]) override {
        texts.push_back(text);
        lastX = x;
        lastY = y;
        lastAlpha = rgba[3];
    }
    void setDriverCameraMode(std::int32_t mode) override { modes.push_back(mode); }
    // The tests start with the bit set that lets the debug camera run; setting this to 0 turns the
    // whole update off.
    std::uint32_t debugFlags = 0x1000;
    bool press = false;
    // Not zero, so that a blink counted from the start of the clock would differ from one counted
    // from the moment of switching on.
    std::uint32_t now = 5000;
    std::vector<std::int32_t> gameInput;
    std::vector<std::string> texts;
    std::vector<std::int32_t> modes;
    float lastX = 0.0f, lastY = 0.0f, lastAlpha = 0.0f;
};

class SceneDebugCameraTest : public SceneTest {
protected:
    void SetUp() override {
        setCameraServices(&tools_);
        SceneTest::SetUp();
    }
    void TearDown() override {
        SceneTest::TearDown();
        setCameraServices(nullptr);
    }
    DebugToolsDouble tools_;
};

TEST_F(SceneDebugCameraTest, PadButtonTogglesTheDebugCameraWhichTakesThePoseAndThePadAndBlinks) {
    const std::int32_t field = scene_->createObject(kSceneObjectCamera);
    SceneCamera* current = scene_->findObject(field)->asCamera();
    current->globalMatrix[3] = Vector(7.0f, 1.0f, 2.0f, 1.0f);
    current->currentParams.fov[0] = 0.9f;
    // The debug camera copies the camera that is current when it is switched on, so the field
    // camera has to be selected first.
    scene_->selectCamera(field);

    scene_->updateDebugCamera();  // no press: nothing
    EXPECT_EQ(scene_->flags() & Scene::kFlagDebugCamera, 0u);
    tools_.press = true;
    scene_->updateDebugCamera();
    ASSERT_NE(scene_->flags() & Scene::kFlagDebugCamera, 0u);
    SceneCamera* debug = scene_->findObject(scene_->defaultCameraHandle())->asCamera();
    EXPECT_FLOAT_EQ(debug->globalMatrix[3].x, 7.0f);
    EXPECT_FLOAT_EQ(debug->currentParams.fov[0], 0.9f);
    // 0 takes the pad away from the game, and the 1 recorded after the second press gives it back.
    EXPECT_EQ(tools_.gameInput, std::vector<std::int32_t>{0});
    ASSERT_EQ(tools_.texts.size(), 1u);
    EXPECT_EQ(tools_.texts[0], "---- DEBUG CAMERA ----");
    EXPECT_FLOAT_EQ(tools_.lastX, 860.0f);
    EXPECT_FLOAT_EQ(tools_.lastY, 30.0f);
    // The text is on for 512 ms and off for 512 ms, counted from the switch at 5000: a clock of
    // 5511 still draws it, 5512 does not, and 6024 draws it again.
    struct Blink {
        std::uint32_t ms;
        bool drawn;
    } blinks[] = {{0, true}, {511, true}, {512, false}, {1023, false}, {1024, true}};
    for (const Blink& b : blinks) {
        // The recorder keeps adding to the list, so it is emptied before each step to count the
        // draws of that step alone.
        tools_.texts.clear();
        tools_.now = 5000 + b.ms;
        scene_->updateDebugCamera();
        EXPECT_EQ(tools_.texts.size(), b.drawn ? 1u : 0u) << b.ms;
    }
    tools_.press = true;
    scene_->updateDebugCamera();
    EXPECT_EQ(scene_->flags() & Scene::kFlagDebugCamera, 0u);
    EXPECT_EQ(tools_.gameInput, (std::vector<std::int32_t>{0, 1}));
    EXPECT_TRUE(tools_.modes.empty());  // the driver camera is not in debug mode
}

TEST_F(SceneDebugCameraTest, DriverCameraFollowsWhenInDebugModeAndNothingRunsWithoutTheDebugFlag) {
    // Takes effect at once with mode 3. From then on, switching the debug camera on sets mode 1
    // and switching it off sets mode 3 again.
    scene_->setDriverCameraDebug(true);
    EXPECT_EQ(tools_.modes, std::vector<std::int32_t>{3});
    tools_.press = true;
    scene_->updateDebugCamera();
    tools_.press = true;
    scene_->updateDebugCamera();
    EXPECT_EQ(tools_.modes, (std::vector<std::int32_t>{3, 1, 3}));
    // On with the debug camera: the flag changes, the driver camera is left alone.
    tools_.press = true;
    scene_->updateDebugCamera();
    scene_->setDriverCameraDebug(false);
    // The fourth entry comes from the third press. Clearing the driver flag while the debug camera
    // is on adds no entry.
    EXPECT_EQ(tools_.modes.size(), 4u);
    EXPECT_EQ(scene_->flags() & Scene::kFlagDriverCameraDebug, 0u);
    // A request re-applies the state without toggling it.
    scene_->setFlagBits(Scene::kFlagDebugCameraRequest, true);
    // The request is used up by this call, and the debug camera, already on, stays on. A toggle
    // would have switched it off.
    scene_->updateDebugCamera();
    EXPECT_NE(scene_->flags() & Scene::kFlagDebugCamera, 0u);
    EXPECT_EQ(scene_->flags() & Scene::kFlagDebugCameraRequest, 0u);
    tools_.debugFlags = 0;
    tools_.press = true;
    // Without the debug flag the press has no effect, so the camera stays on and the test clears
    // its flag by hand below.
    scene_->updateDebugCamera();
    EXPECT_NE(scene_->flags() & Scene::kFlagDebugCamera, 0u);
    scene_->setFlagBits(Scene::kFlagDebugCamera, false);
}

TEST_F(SceneCameraTest, SwayAccumulatesAboveTheThresholdDecaysBelowAndResets) {
    scene_->updateActors(15000);  // dt = 0.05
    const Vector eye(0.0f, 2.0f, 5.0f, 1.0f), target(0.0f, 1.0f, 0.0f, 1.0f),
        forward(0.0f, 0.0f, -1.0f, 0.0f);
    Vector out;
    for (int i = 0; i < 3; ++i) {
        // The input is set again before every step, because applyCameraSway uses it up.
        scene_->setSwayInput(0.31f, 0.0f);
        scene_->applyCameraSway(out, eye, target, forward);
    }
    // Each step adds input x 3 x dt: 0.31 x 3 x 0.05 = 0.0465, and three steps give 0.1395.
    EXPECT_NEAR(scene_->swayV(), 3 * 0.31f * 3.0f * 0.05f, 1e-5f);
    EXPECT_GT(scene_->smoothedSwayV(), 0.0f);
    const float v = scene_->swayV();
    // The threshold itself does not count as above it. The value then shrinks by half of itself
    // per second, here by the factor 1 - 0.5 x 0.05 = 0.975.
    scene_->setSwayInput(0.3f, 0.0f);  // not above the threshold: decays
    scene_->applyCameraSway(out, eye, target, forward);
    EXPECT_NEAR(scene_->swayV(), v * (1.0f - 0.5f * 0.05f), 1e-6f);
    // 100 steps of 0.15 would add up to -15, so the value is sure to run into the limit of -1.
    for (int i = 0; i < 100; ++i) {
        scene_->setSwayInput(0.0f, -1.0f);
        scene_->applyCameraSway(out, eye, target, forward);
    }
    EXPECT_FLOAT_EQ(scene_->swayU(), -1.0f);  // capped
    // The eye keeps its distance from the target and moved.
    const float d = std::sqrt(out.x * out.x + (out.y - 1.0f) * (out.y - 1.0f) + out.z * out.z);
    // The sway swings the eye around the target. From (0, 2, 5) to (0, 1, 0) the distance is
    // sqrt(1 + 25), and it must not change.
    EXPECT_NEAR(d, std::sqrt(26.0f), 1e-4f);
    EXPECT_GT(std::fabs(out.y - eye.y) + std::fabs(out.x - eye.x), 0.01f);
    // Time stopped: nothing moves; the input is still used up.
    scene_->setFlagBits(Scene::kFlagTimeStopped, true);
    scene_->setSwayInput(1.0f, 1.0f);
    scene_->applyCameraSway(out, eye, target, forward);
    EXPECT_FLOAT_EQ(scene_->swayU(), -1.0f);
    scene_->setFlagBits(Scene::kFlagTimeStopped, false);
    scene_->applyCameraSway(out, eye, target, forward);
    // Decay alone gives -0.975. Had the input of 1 set during the stop been kept, it would have
    // added 0.15 and brought the value to -0.85, which fails this check.
    EXPECT_LT(scene_->swayU(), -0.9f);  // only the decay
    // The sway-off word zeroes the values; the reset flag also the smoothed copies.
    scene_->setSwayOff(1);
    scene_->setSwayInput(1.0f, 1.0f);
    scene_->applyCameraSway(out, eye, target, forward);
    EXPECT_EQ(scene_->swayU(), 0.0f);
    // The smoothed copy drives the eye, so it is left to run out by itself here. The reset below
    // clears it at once, and the eye then comes back to its given height.
    EXPECT_NE(scene_->smoothedSwayU(), 0.0f);
    scene_->setSwayOff(0);
    scene_->requestSwayReset();
    scene_->applyCameraSway(out, eye, target, forward);
    EXPECT_EQ(scene_->smoothedSwayU(), 0.0f);
    EXPECT_EQ(scene_->smoothedSwayV(), 0.0f);
    EXPECT_NEAR(out.y, eye.y, 1e-5f);
}

// Sheet 16 with some of the nine rows; "sand_time" carries its value in the second word.
bool fieldCameraRows(std::int32_t sheet, const FixedName& row, float* first, std::int32_t* second) {
    if (sheet != 16) return false;
    struct Row {
        const char* name;
        float first;
        std::int32_t second;
    } rows[] = {{"fp_gln_walk", 1.25f, 0},
                {"fp_gln_fov", 0.8f, 0},
                {"sand_st_angle", -30.0f, 0},
                {"sand_distance", 6.0f, 0},
                {"sand_time", 99.0f, 2400}};
    for (const Row& r : rows)
        if (row == FixedName::fromText(r.name)) {
            *first = r.first;
            *second = r.second;
            return true;
        }
    return false;
}

TEST_F(SceneCameraTest, FieldCameraParamsReadThePresentRowsAndKeepTheOthers) {
    scene_->loadFieldCameraParams();  // no source: the defaults stay
    EXPECT_FLOAT_EQ(scene_->fieldCameraParams().sandDistance, 4.7f);
    // Installed for this one load and taken out again; the values read stay in the scene.
    setResidentRowSource(fieldCameraRows);
    scene_->loadFieldCameraParams();
    setResidentRowSource(nullptr);
    const Scene::FieldCameraParams& p = scene_->fieldCameraParams();
    EXPECT_FLOAT_EQ(p.walk, 1.25f);
    // There is no row for this one in the table, so it keeps its default. The same goes for the
    // field of view, the height offset and the end angle of the sand camera below.
    EXPECT_FLOAT_EQ(p.run, 0.0f);
    EXPECT_FLOAT_EQ(p.ridingFieldOfView, 0.8f);
    EXPECT_FLOAT_EQ(p.sandFieldOfView, 1.0471976f);
    EXPECT_FLOAT_EQ(p.sandHeightOffset, 0.0f);
    EXPECT_FLOAT_EQ(p.sandDistance, 6.0f);
    // The row gives degrees and the scene keeps radians: -30 becomes -0.5236.
    EXPECT_NEAR(p.sandStartAngle, -30.0f * 3.14159265f / 180.0f, 1e-6f);
    EXPECT_FLOAT_EQ(p.sandEndAngle, -0.05235988f);
    EXPECT_EQ(p.sandTime, 2400);
}

// Each call leaves one string with the whole part of a telling value, so a single comparison
// checks the order of the calls and where their data came from.
class ViewRecorder : public FullHdScreen {
public:
    bool mainViewCameraReady() override { return ready; }
    void setViewNearFar(float n, float f) override { calls.push_back("nearfar " + std::to_string(int(n))); }
    void setViewMatrix(const Matrix44& m) override { calls.push_back("view " + std::to_string(int(m[3].x))); }
    void setViewFieldOfView(float, float) override { calls.push_back("fov"); }
    void setViewProjection(const Matrix44&) override { calls.push_back("projection"); }
    void setViewVectors(const Vector v[3]) override {
        calls.push_back("vectors " + std::to_string(int(v[0].x)));
    }
    void driverCameraView(Matrix44& out) override {
        out.setIdentity();
        // Differs from the scene camera's x of 5, so the log shows that the view matrix comes from
        // the driver camera while the vectors come from the scene camera.
        out[3].x = 42.0f;
    }
    bool ready = false;
    std::vector<std::string> calls;
};

TEST_F(SceneCameraTest, ApplyCameraToViewFeedsAReadyMainViewInItsOrder) {
    ViewRecorder view;
    setCameraServices(&view);
    camera(scene_->defaultCameraHandle())->currentParams.fov[0] = 60.0f;
    camera(scene_->defaultCameraHandle())->globalMatrix[3].x = 5.0f;
    scene_->updateCamera();
    scene_->onEffectCamera();
    // While the main view is not ready, none of the recorded setters is called.
    EXPECT_TRUE(view.calls.empty());
    view.ready = true;
    scene_->onEffectCamera();
    // view is local to the test, so the fixture's screen goes back in before view is destroyed.
    setCameraServices(&screen_);
    // 1108 is the near plane of 1108.5 for 60 degrees, cut to a whole number by the recorder.
    EXPECT_EQ(view.calls,
              (std::vector<std::string>{"nearfar 1108", "view 42", "fov", "projection", "vectors 5"}));
}

class SceneOccluderTest : public SceneCameraTest {
protected:
    SceneActor* actorAt(const Vector& at) {
        SceneActor* a = scene_->findActor(scene_->createObject(kSceneObjectActor));
        a->setPosition(at, false);
        // Marks the actor as one that fades when the camera comes near.
        a->setFlagBits(SceneActor::kFlagFadeNearCamera, true);
        return a;
    }
    // The camera is returned so that tests can move it and set its fade options directly;
    // updateOccluderFade gets it as an argument, so updateCamera is not needed.
    SceneCamera& eyeAt(const Vector& at) {
        SceneCamera* c = camera(scene_->defaultCameraHandle());
        c->globalMatrix[3] = at;
        return *c;
    }
};

// Two boxes around the actor's bounds keep it from flickering at the edge. With bounds up to x =
// 1, an eye at 1.05 is inside the small box and hides the actor, 1.25 is outside the big one and
// shows it, and 1.15 lies between them and changes nothing.
TEST_F(SceneOccluderTest, BoxModeHidesFromInsideTheSmallBoxShowsOutsideTheBigOneAndKeepsBetween) {
    SceneActor* a = actorAt(Vector(0.0f, 0.0f, 0.0f, 1.0f));
    a->hasBounds = true;
    a->bounds[0] = Vector(-1.0f, 0.0f, -1.0f, 1.0f);
    a->bounds[1] = Vector(1.0f, 2.0f, 1.0f, 1.0f);
    SceneCamera& c = eyeAt(Vector(1.05f, 1.0f, 0.0f, 1.0f));
    c.component.fadeOccluders = true;
    c.component.fadeBoxTests = true;
    struct Case {
        float x;
        std::int32_t requests;
        float alpha;
    } cases[] = {{1.05f, 1, 0.0f}, {1.15f, 1, 0.0f}, {1.25f, 2, 1.0f}, {0.0f, 3, 0.0f}};
    for (const Case& k : cases) {
        c.globalMatrix[3].x = k.x;
        EXPECT_EQ(scene_->updateOccluderFade(c, Vector()), 1);
        // Requests are counted when the wanted state changes, not on every frame, so the step to
        // 1.15 leaves the count at 1.
        EXPECT_EQ(a->fadeRequests, k.requests) << k.x;
        EXPECT_FLOAT_EQ(a->fadeAlpha, k.alpha) << k.x;
        EXPECT_FLOAT_EQ(a->fadeTime, 0.2669f);
        EXPECT_EQ(a->fadeLayer, 2);
    }
    EXPECT_NE(scene_->flags() & Scene::kFlagOccluderFade, 0u);
    // Without bounds the actor is skipped; show-at-once gives alpha 1 at once, once.
    a->setFlagBits(SceneActor::kFlagShowAtOnce, true);
    scene_->updateOccluderFade(c, Vector());
    EXPECT_FLOAT_EQ(a->fadeAlpha, 1.0f);
    EXPECT_FLOAT_EQ(a->fadeTime, 0.0f);
    EXPECT_EQ(a->flags() & SceneActor::kFlagShowAtOnce, 0u);
    // Box tests need bounds. Without them the actor gets no request, even though the eye is still
    // at its centre.
    a->hasBounds = false;
    const std::int32_t before = a->fadeRequests;
    scene_->updateOccluderFade(c, Vector());
    EXPECT_EQ(a->fadeRequests, before);
}

TEST_F(SceneOccluderTest, DistanceModeUsesTheActorsOwnDistanceAndAOneShotTimeOnce) {
    SceneActor* a = actorAt(Vector(0.0f, 0.0f, 0.0f, 1.0f));
    SceneActor* carried = actorAt(Vector(0.0f, 5.0f, 0.0f, 1.0f));
    carried->ridingTarget = a->handle();  // rides a: not visited itself
    // The link is set on both sides: the rider names its carrier, and the carrier names the rider
    // it passes its fade on to.
    a->rider = carried->handle();
    a->fadeDistance = 1.0f;
    SceneCamera& c = eyeAt(Vector());
    c.component.fadeOccluders = true;
    c.component.fadePlayerNear = 2.0f;
    c.component.fadePlayerFar = 4.0f;  // near 1, far 3 for a
    struct Case {
        float e;
        std::int32_t requests;
        float alpha;
    } cases[] = {{0.5f, 1, 0.0f}, {4.0f, 2, 1.0f}, {2.0f, 2, 1.0f}};
    for (const Case& k : cases) {
        c.globalMatrix[3] = Vector(k.e, 0.0f, 0.0f, 1.0f);
        scene_->updateOccluderFade(c, Vector());
        EXPECT_EQ(a->fadeRequests, k.requests) << k.e;
        EXPECT_FLOAT_EQ(a->fadeAlpha, k.alpha) << k.e;
        // The carried actor stands 5 units up, beyond the far limit for any of these eyes, and is
        // hidden all the same. Its state comes from its carrier and not from its own distance.
        EXPECT_EQ(carried->fadeRequests, k.requests) << k.e;  // the carried object follows
    }
    // Makes the next request use the stored time of 0.5 in place of the usual 0.2669. The byte is
    // cleared with that request, so the one after it has the usual time again.
    a->fadeByte = 0x10;
    a->storedFadeTime = 0.5f;
    c.globalMatrix[3].x = 0.5f;
    scene_->updateOccluderFade(c, Vector());
    EXPECT_FLOAT_EQ(a->fadeTime, 0.5f);
    EXPECT_EQ(a->fadeByte, 0);
    c.globalMatrix[3].x = 4.0f;
    scene_->updateOccluderFade(c, Vector());
    EXPECT_FLOAT_EQ(a->fadeTime, 0.2669f);
    // Fading stops: every actor back to 1 at once, and the flag goes.
    c.globalMatrix[3].x = 0.5f;
    // Hides both actors once more, so that their return to alpha 1 below is a real change.
    scene_->updateOccluderFade(c, Vector());
    c.component.fadeOccluders = false;
    EXPECT_EQ(scene_->updateOccluderFade(c, Vector()), 0);
    EXPECT_FLOAT_EQ(a->fadeAlpha, 1.0f);
    EXPECT_FLOAT_EQ(a->fadeTime, 0.0f);
    EXPECT_FLOAT_EQ(carried->fadeAlpha, 1.0f);
    EXPECT_EQ(scene_->flags() & Scene::kFlagOccluderFade, 0u);
    const std::int32_t before = a->fadeRequests;
    // With the flag already gone there is nothing left to restore, so further calls add no
    // requests.
    scene_->updateOccluderFade(c, Vector());
    EXPECT_EQ(a->fadeRequests, before);
}

}  // namespace
}  // namespace vireo::scene::test
