// The cinema camera commands on the cameras of a live scene, driven frame by frame on the
// scene's clock: activation blends and their delays, spline moves, the look-at, fov and
// projection commands, the pool of 32, cancellation and the task ids scripts wait on; the
// live-event scheduler's camera commands and fill light through its default ports.
#include <app/common/cinema/CinemaApi.h>
#include <app/common/cinema/CinemaAutomaticScheduler.h>
#include <app/common/cinema/CinemaCameraController.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjects.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace {

using vireo::cinema::CinemaCamera;
using vireo::cinema::CinemaCameraControllerMove;
using vireo::cinema::CinemaCameraManager;
using vireo::cinema::CinemaContext;
using vireo::cinema::CinemaController;
using vireo::main::ScriptTaskIdServer;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;
namespace scene = vireo::scene;

// The cinema code's requests for scene objects are served from the live scene, so the tests can
// look at real camera objects. fieldUsers sums the deltas it is sent; a value back at 0 means
// every start was matched by an end.
struct SceneServices : vireo::cinema::CinemaServices {
    std::int32_t fieldUsers = 0;
    std::int32_t createSceneObject(std::int32_t type, const char* name) override {
        const std::int32_t handle = scene::Scene::getInstance()->createObject(type);
        // A negative handle means the creation failed, so it is returned without being named. The
        // name matters because object() finds cameras by it.
        if (handle >= 0) scene::api::SetObjectName(handle, FixedName::fromText(name));
        return handle;
    }
    void deleteSceneObject(std::int32_t handle) override { scene::api::DeleteObject(handle); }
    void fieldCameraCinemaUsers(std::int32_t delta) override { fieldUsers += delta; }
};

// A context that never runs: only an owner of cameras.
class OwnerContext : public CinemaContext {
public:
    using CinemaContext::CinemaContext;
    std::int32_t getKind() const override { return 0; }
    const char* getKindName() const override { return "owner"; }
    void prepare() override {}
    void end() override {}
    bool play() override { return true; }
    void quit() override {}
    void setPause(bool) override {}
};

class CameraCommands : public ::testing::Test {
protected:
    // The scene is made before the cameras because createSceneObject() reaches it through
    // Scene::getInstance(). The controller is published through setCinemaController() before the
    // tests use the flat api functions.
    void SetUp() override {
        vireo::initDebugLog();
        vireo::ThreadUtil::initialize();
        vireo::main::initScriptTaskIds(1);
        scene_ = new scene::Scene;
        controller_ = std::make_unique<CinemaController>(&services_);
        vireo::cinema::setCinemaController(controller_.get());
        cameras().createCameras();
    }
    // Teardown runs in the reverse order of SetUp. The global pointer is cleared first so it never
    // points at a destroyed controller, and the controller goes while the scene is still there to
    // serve deleteSceneObject().
    void TearDown() override {
        vireo::cinema::setCinemaController(nullptr);
        controller_.reset();
        delete scene_;
        vireo::main::testing::resetScriptTaskIds();
    }

    CinemaCameraManager& cameras() { return controller_->cameraManager(); }
    // Finds a camera's scene object by name: id 4 becomes "cinemacam004". The result is null for
    // an unknown name or an object that is not a camera, and the helpers below dereference it
    // unchecked, so pass them only ids of cameras that exist.
    scene::SceneCamera* object(std::int32_t id) {
        const FixedName name = FixedName::fromText(("cinemacam" + pad(id)).c_str());
        scene::SceneObject* o = scene_->findObjectByName(name);
        return o != nullptr ? o->asCamera() : nullptr;
    }
    static std::string pad(std::int32_t id) {
        char text[8];
        std::snprintf(text, sizeof text, "%03d", static_cast<int>(id));
        return text;
    }
    // One scene frame of ms milliseconds: the clock moves, the camera commands run, the scene
    // deletes the commands that ended.
    void frame(std::int32_t ms) {
        // The scene clock takes 300 units for a millisecond, so frame(33) advances it by 9900.
        scene_->updateActors(ms * 300);
        scene_->runControlGroup(CinemaCameraManager::kCommandGroup, 0);
        // Ended commands are deleted here, in the same frame, which is why the tests can expect
        // usedCommandSlots() to be 0 right after a single frame().
        scene_->postStep();
    }
    // Reads the matrix requested for the object. Row 3 holds the position, so m[3].x is the eye's
    // x.
    Matrix44 matrixOf(std::int32_t id) {
        Matrix44 m;
        scene::api::GetObjectRequestedMatrix(object(id)->handle(), &m);
        return m;
    }
    // The object keeps its field of view in radians while the camera commands take degrees, so the
    // value is converted back before it is compared.
    float fovOf(std::int32_t id) { return object(id)->getFov(0, true) * 180.0f / 3.1415927f; }
    // The up vector is fixed to +Y, so the eye and the target must not lie on one vertical line,
    // or the view would have no defined roll.
    void lookAt(std::int32_t id, float ex, float ey, float ez, float tx, float ty, float tz) {
        const float eye[3] = {ex, ey, ez};
        const float target[3] = {tx, ty, tz};
        const float up[3] = {0, 1, 0};
        cameras().setLookAt(id, eye, target, up);
    }

    // Declared before controller_, which is built on its address. Members are destroyed in reverse
    // order, so the services outlive the controller.
    SceneServices services_;
    scene::Scene* scene_ = nullptr;
    std::unique_ptr<CinemaController> controller_;
};

TEST_F(CameraCommands, CurvesMapProgress) {
    // Curve 0 is linear, 1 is sin(t * pi/2), 2 is 1 - cos(t * pi/2) and 3 is (1 - cos(t * pi)) /
    // 2. At t = 0.5 curve 1 gives 0.707 and curve 2 gives 0.293; at t = 0.25 curve 3 gives 0.146.
    // The unknown curve 9 falls back to linear.
    struct Case {
        std::int32_t curve;
        float t;
        float expected;
    } cases[] = {
        {0, 0.25f, 0.25f},
        {1, 0.5f, std::sin(3.1415927f / 4.0f)},
        {2, 0.5f, 1.0f - std::cos(3.1415927f / 4.0f)},
        {3, 0.5f, 0.5f},
        {3, 0.25f, (1.0f - std::cos(3.1415927f / 4.0f)) / 2.0f},
        {9, 0.7f, 0.7f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(vireo::cinema::activationCurve(c.curve, c.t), c.expected, 1e-5f) << c.curve << " " << c.t;
    }
}

TEST_F(CameraCommands, LookAtFovAndProjectionReachTheCameraObjectInOneFrame) {
    // Each command goes to its own camera, so no command can replace another, and three field
    // users are expected before the frame runs.
    lookAt(4, 1, 2, 3, 1, 2, -7);
    cameras().setFov(5, 35.0f);
    cameras().setProjection(6, 50.0f, 0.5f, 300.0f, 1.5f);
    EXPECT_NE(cameras().activeControl(4), -1);
    EXPECT_EQ(services_.fieldUsers, 3);
    frame(33);
    const Matrix44 m = matrixOf(4);
    EXPECT_NEAR(m[3].x, 1.0f, 1e-5f);
    EXPECT_NEAR(m[3].y, 2.0f, 1e-5f);
    EXPECT_NEAR(m[3].z, 3.0f, 1e-5f);
    EXPECT_NEAR(fovOf(5), 35.0f, 1e-3f);
    // The projection is read from the pending parameters because it also sets the clip planes and
    // the aspect, which fovOf() does not show.
    const scene::CameraParams& p = object(6)->pendingParams;
    EXPECT_NEAR(p.fov[0] * 180.0f / 3.1415927f, 50.0f, 1e-3f);
    EXPECT_NEAR(p.nearClip, 0.5f, 1e-6f);
    EXPECT_NEAR(p.farClip, 300.0f, 1e-3f);
    EXPECT_NEAR(p.aspect, 1.5f, 1e-6f);
    // Every command ended: detached, the control cleared, the slot back, the field count down.
    for (std::int32_t id : {4, 5, 6}) EXPECT_EQ(cameras().activeControl(id), -1) << id;
    EXPECT_EQ(cameras().usedCommandSlots(), 0);
    EXPECT_EQ(services_.fieldUsers, 0);
}

TEST_F(CameraCommands, ActivationsWithoutDurationSnapInTheirFirstFrame) {
    // A negative duration counts as none. The second pass reuses the camera the first one left
    // active, so it also shows that activating an active camera again works and ends in one frame.
    for (std::int32_t duration : {0, -5}) {
        lookAt(3, 4, 5, 6, 4, 5, -10);
        cameras().setFov(3, 42.0f);
        cameras().activate(nullptr, 3, duration, 0, true, true, false, 0, 0);
        frame(33);
        const Matrix44 m = matrixOf(3);
        EXPECT_NEAR(m[3].x, 4.0f, 1e-4f) << duration;
        EXPECT_NEAR(m[3].z, 6.0f, 1e-4f) << duration;
        EXPECT_NEAR(fovOf(3), 42.0f, 1e-3f) << duration;
        EXPECT_EQ(cameras().activeControl(3), -1) << duration;
        EXPECT_EQ(cameras().usedCommandSlots(), 0) << duration;
        EXPECT_EQ(scene_->currentCameraHandle(), object(3)->handle());
        EXPECT_TRUE(scene::api::IsCameraLive(object(3)->handle()) != 0);
    }
}

// A cutscene's camera clip activates its camera on entering and gives it its look-at and lens
// in the same pass: none of the three replaces one that has not run, so in the frame that
// follows the camera is the scene's camera with that frame and lens, and every command ended.
// Once a command has run, the next one replaces it as before.
TEST_F(CameraCommands, AClipsActivationLookAtAndLensOfOneFrameAllRun) {
    cameras().activate(nullptr, 14, 0, 0, true, false, false, 0, 0);
    lookAt(14, 2, 1.4f, 4, 0, 1.1f, 0);
    cameras().setProjection(14, 50.0f, 0.5f, 300.0f, 1.5f);
    EXPECT_NE(cameras().activeControl(14), -1);
    // activeControl() names one command at a time, but each waiting command holds a pool slot of
    // its own, so one camera can use three.
    EXPECT_EQ(cameras().usedCommandSlots(), 3);
    frame(33);
    EXPECT_EQ(scene_->currentCameraHandle(), object(14)->handle());
    const Matrix44 m = matrixOf(14);
    EXPECT_NEAR(m[3].x, 2.0f, 1e-4f);
    EXPECT_NEAR(m[3].y, 1.4f, 1e-4f);
    EXPECT_NEAR(m[3].z, 4.0f, 1e-4f);
    EXPECT_NEAR(object(14)->pendingParams.fov[0] * 180.0f / 3.1415927f, 50.0f, 1e-3f);
    EXPECT_EQ(cameras().activeControl(14), -1);
    EXPECT_EQ(cameras().usedCommandSlots(), 0);

    // Keys are flat triples: two eye keys, (0,0,0) and (1,0,0). The times are progress from 0 to 1
    // along the path, and the duration of 10000 ms is passed separately.
    const float eye[] = {0, 0, 0, 1, 0, 0};
    const float target[] = {0, 0, -1, 1, 0, -1};
    const float up[] = {0, 1, 0, 0, 1, 0};
    const float times[] = {0, 1};
    const std::uint32_t task =
        vireo::cinema::api::MoveCamera(14, eye, 2, target, 2, up, 2, nullptr, 0, times, 2, 10000, nullptr, false);
    cameras().setFov(14, 40.0f);  // the move has not run: both run
    frame(33);
    EXPECT_TRUE(ScriptTaskIdServer::isValidId(task)) << "the move goes on";
    // The move was given no fov keys, so it leaves the lens to setFov() and the 40 degrees stay.
    EXPECT_NEAR(fovOf(14), 40.0f, 1e-3f);
    EXPECT_EQ(cameras().usedCommandSlots(), 1);
    cameras().setFov(14, 45.0f);  // the move has run: replaced
    frame(33);
    EXPECT_FALSE(ScriptTaskIdServer::isValidId(task));
    // Both are gone after one frame: the new fov command ran and ended, and the move it replaced
    // gave its slot back as well as its task id.
    EXPECT_EQ(cameras().usedCommandSlots(), 0);
}

TEST_F(CameraCommands, AnActivationBlendsFromTheSceneViewAlongItsCurve) {
    // The scene's view is recorded before any command runs, as it is where the blend starts. The
    // camera's own view is then placed at fixed offsets from it, 10 units in x and 20 degrees, so
    // the halfway values are easy to state.
    const float startFov = scene_->getFieldOfView();
    Matrix44 start;
    scene_->getCameraMatrix(start);
    lookAt(2, start[3].x + 10.0f, start[3].y, start[3].z, start[3].x + 10.0f, start[3].y, start[3].z - 10.0f);
    // The look-at, and then the fov below, run to their end before the activation is started, so
    // the camera already holds the view that the blend must arrive at.
    frame(10);
    cameras().setFov(2, startFov + 20.0f);
    frame(10);
    cameras().activate(nullptr, 2, 1000, 3, true, false, false, 0, 0);
    frame(500);  // t = 0.5 on the ease-in-out curve: halfway
    // Curve 3 at t = 0.5 gives (1 - cos(pi/2)) / 2 = 0.5, so 20 degrees of difference become 10
    // and 10 units of x become 5.
    EXPECT_NEAR(fovOf(2), startFov + 10.0f, 0.05f);
    EXPECT_NEAR(matrixOf(2)[3].x, start[3].x + 5.0f, 0.05f);
    EXPECT_NE(cameras().activeControl(2), -1);
    frame(500);
    EXPECT_NEAR(fovOf(2), startFov + 20.0f, 1e-3f);
    EXPECT_EQ(cameras().activeControl(2), -1);
}

TEST_F(CameraCommands, ADelayedActivationWaitsBeforeTakingItsStartView) {
    lookAt(7, 3, 0, 0, 3, 0, -5);
    frame(10);
    const scene::SceneCamera* camera = object(7);
    cameras().activate(nullptr, 7, 0, 0, true, false, false, 500, 0);
    // The delay is 500 ms: these four frames reach 400 ms and the camera must stay off, though its
    // command is already attached. The fifth frame reaches 500 ms and, as the duration is 0,
    // starts and ends the activation at once.
    for (int i = 0; i < 4; ++i) {
        frame(100);
        EXPECT_FALSE(scene::api::IsCameraLive(camera->handle()) != 0) << i;  // not started
        EXPECT_NE(cameras().activeControl(7), -1);
    }
    frame(100);
    EXPECT_TRUE(scene::api::IsCameraLive(camera->handle()) != 0);
    EXPECT_NEAR(matrixOf(7)[3].x, 3.0f, 1e-4f);
    EXPECT_EQ(cameras().activeControl(7), -1);
}

TEST_F(CameraCommands, TheOwnerHearsItsCameraAndAGoneOwnerIsNeverWritten) {
    // The contexts are locals of the test, so they are destroyed before TearDown destroys the
    // controller they were built on.
    auto owner = std::make_unique<OwnerContext>(controller_.get());
    cameras().activate(owner.get(), 8, 0, 0, true, false, false, 0, 0);
    frame(33);
    EXPECT_NE(owner->flags & CinemaContext::kFlagCameraActivated, 0u);
    EXPECT_EQ(owner->activeCameraCount, 1);

    // A cinema skipped while its activation waits is gone before the command's owner step.
    auto skipped = std::make_unique<OwnerContext>(controller_.get());
    cameras().activate(skipped.get(), 9, 0, 0, true, false, false, 500, 0);
    frame(100);
    skipped.reset();
    // Destroying the context clears it as the camera's owner, so the waiting activation finds null
    // in its owner step instead of a stale pointer.
    EXPECT_EQ(cameras().getOwner(9), nullptr);
    frame(500);  // AddressSanitizer: no write to the freed context
    EXPECT_EQ(cameras().activeControl(9), -1);
    // Losing the owner does not cancel the activation: it still runs once its delay is over, and
    // the camera becomes the scene's.
    EXPECT_EQ(scene_->currentCameraHandle(), object(9)->handle());
}

TEST_F(CameraCommands, AMoveFollowsItsPathFrameByFrameAndReleasesItsId) {
    const float eye[] = {0, 0, 0, 10, 0, 0};
    const float target[] = {0, 0, -10, 10, 0, -10};
    const float up[] = {0, 1, 0, 0, 1, 0};
    const float fov[] = {30, 60};
    const float times[] = {0, 1};
    const std::uint32_t task = vireo::cinema::api::MoveCamera(10, eye, 2, target, 2, up, 2, fov, 2, times, 2, 1000,
                                                              nullptr, false);
    ASSERT_NE(task, 0u);
    EXPECT_TRUE(ScriptTaskIdServer::isValidId(task));
    // The first keys are the camera's at once.
    float stored[16];
    ASSERT_TRUE(cameras().getMatrix(10, stored));
    // The matrix is stored as 16 floats row by row, so index 12 is the x of row 3, the position.
    EXPECT_NEAR(stored[12], 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(cameras().getFov(10), 30.0f);
    scene_->updateActors(100 * 300);  // the first update runs on a 100 ms step
    for (int k = 0; k < 10; ++k) {
        scene_->runControlGroup(CinemaCameraManager::kCommandGroup, 0);
        scene_->postStep();
        // Update k shows the path at k * 100 ms: the first at x = 0, the tenth at x = 9. In that
        // tenth update the steps add up to the full 1000 ms, so the move ends and its id dies
        // there, which is why the id is valid only while k < 9.
        const float u = static_cast<float>(k) / 10.0f;
        EXPECT_NEAR(matrixOf(10)[3].x, 10.0f * u, 1e-3f) << k;
        EXPECT_NEAR(fovOf(10), 30.0f + 30.0f * u, 1e-2f) << k;
        float look[3];
        ASSERT_TRUE(cameras().getLookTarget(10, look));
        EXPECT_NEAR(look[0], 10.0f * u, 1e-3f) << k;
        EXPECT_EQ(ScriptTaskIdServer::isValidId(task), k < 9) << k;
        scene_->updateActors(100 * 300);
    }
    EXPECT_EQ(cameras().activeControl(10), -1);
    EXPECT_EQ(cameras().usedCommandSlots(), 0);
}

TEST_F(CameraCommands, AMoveOnAScriptHeldCameraJumpsToItsEnd) {
    OwnerContext owner(controller_.get());
    cameras().activate(&owner, 11, 0, 0, true, false, false, 0, 0);
    frame(33);
    // Once the camera is held, a move is not played but applied at its end. The 5000 ms path
    // reaches x = 8 in one 33 ms frame, where a move that is played would still show its first
    // key, x = 0.
    cameras().holdForScript(&owner, false);
    const float eye[] = {0, 0, 0, 8, 0, 0};
    const float target[] = {0, 0, -10, 8, 0, -10};
    const float up[] = {0, 1, 0, 0, 1, 0};
    const float times[] = {0, 1};
    const std::uint32_t task =
        vireo::cinema::api::MoveCamera(11, eye, 2, target, 2, up, 2, nullptr, 0, times, 2, 5000, nullptr, false);
    frame(33);
    EXPECT_NEAR(matrixOf(11)[3].x, 8.0f, 1e-3f);
    EXPECT_FALSE(ScriptTaskIdServer::isValidId(task));
    EXPECT_EQ(cameras().activeControl(11), -1);
}

TEST_F(CameraCommands, RefusedMovesGiveTheirIdBackAtOnce) {
    const float key3[] = {0, 0, 0, 1, 0, 0};
    const float target[] = {0, 0, -1, 1, 0, -1};
    const float up[] = {0, 1, 0, 0, 1, 0};
    const float times[] = {0, 1};
    // Each case spoils one argument and keeps the others good: an id past the last camera, 31, a
    // negative id, no eye key, no time key.
    struct Case {
        const char* what;
        std::int32_t id;
        std::int32_t eyes;
        std::int32_t timeCount;
    } cases[] = {{"camera 40", 40, 2, 2}, {"camera -1", -1, 2, 2}, {"no eye key", 1, 0, 2}, {"no time key", 1, 2, 0}};
    for (const Case& c : cases) {
        const std::uint32_t task = vireo::cinema::api::MoveCamera(c.id, key3, c.eyes, target, 2, up, 2, nullptr, 0,
                                                                  times, c.timeCount, 100, nullptr, false);
        // The id returned by a refused move is not 0, but it is already over, so a script that
        // waits on it does not wait for a move that will never run.
        EXPECT_NE(task, 0u) << c.what;
        EXPECT_FALSE(ScriptTaskIdServer::isValidId(task)) << c.what;
    }
    EXPECT_EQ(cameras().usedCommandSlots(), 0);

    // A full pool: 32 commands wait, the 33rd (a move) is refused and its id is not live.
    for (std::int32_t i = 0; i < 32; ++i) cameras().setFov(i, 40.0f + static_cast<float>(i));
    EXPECT_EQ(cameras().usedCommandSlots(), 32);
    const std::int32_t before = cameras().activeControl(3);
    const std::uint32_t task =
        vireo::cinema::api::MoveCamera(3, key3, 2, target, 2, up, 2, nullptr, 0, times, 2, 100, nullptr, false);
    EXPECT_FALSE(ScriptTaskIdServer::isValidId(task));
    EXPECT_EQ(cameras().activeControl(3), before);  // the camera keeps its command
    frame(33);
    EXPECT_EQ(cameras().usedCommandSlots(), 0);
    EXPECT_NEAR(fovOf(31), 71.0f, 1e-3f);
}

TEST_F(CameraCommands, CancelOthersEndsEveryOtherCameraUnapplied) {
    // The field of view is read before the commands start, because a cancelled command must leave
    // the camera exactly as it was.
    const float before3 = fovOf(3);
    cameras().setFov(3, 20.0f);
    cameras().setFov(5, 25.0f);
    lookAt(6, 9, 9, 9, 9, 9, 0);
    // This comes before any frame, so the commands on cameras 3 and 6 are cancelled before their
    // first update. Camera 6 stays at x = 0 instead of 9, and the frame that follows frees the
    // slots of the cancelled commands too.
    vireo::cinema::api::CancelOtherCameraCommands(5);
    frame(33);
    EXPECT_NEAR(fovOf(3), before3, 1e-4f);
    EXPECT_NEAR(fovOf(5), 25.0f, 1e-3f);
    EXPECT_NEAR(matrixOf(6)[3].x, 0.0f, 1e-5f);
    EXPECT_EQ(cameras().usedCommandSlots(), 0);
    for (std::int32_t id : {3, 5, 6}) EXPECT_EQ(cameras().activeControl(id), -1);
}

TEST_F(CameraCommands, AReplacedMoveStillGivesItsIdBack) {
    const float eye[] = {0, 0, 0, 1, 0, 0};
    const float target[] = {0, 0, -1, 1, 0, -1};
    const float up[] = {0, 1, 0, 0, 1, 0};
    const float times[] = {0, 1};
    const std::uint32_t task =
        vireo::cinema::api::MoveCamera(12, eye, 2, target, 2, up, 2, nullptr, 0, times, 2, 10000, nullptr, false);
    // The move has to run once first: a command that has not run yet is not replaced but runs
    // beside the new one.
    frame(33);
    EXPECT_TRUE(ScriptTaskIdServer::isValidId(task));
    cameras().setFov(12, 50.0f);  // takes the camera's control slot
    frame(33);
    EXPECT_FALSE(ScriptTaskIdServer::isValidId(task));
    EXPECT_EQ(cameras().usedCommandSlots(), 0);
}

TEST_F(CameraCommands, FollowingWaitsAndSmoothsWithACappedRatio) {
    struct Case {
        float stepMs;
        // The ratio is min(distance, 0.5) * stepMs / 33, at most 1. At 33 ms a distance of 0.3
        // gives 0.3, so the value becomes 0.09, and 2.0 gives 0.5, so it becomes 1.0. At 200 ms
        // the distance of 2.0 would give 3.03 and is capped to 1.
        float distance;
        float expectedRatio;
    } cases[] = {
        {33.0f, 0.3f, 0.3f * 33.0f * 0.030303031f},  // about min(m, 0.5)
        {33.0f, 2.0f, 0.5f * 33.0f * 0.030303031f},
        {200.0f, 2.0f, 1.0f},  // capped: no overshoot
        {200.0f, 0.005f, 1.0f},  // under 0.01: the new value holds
    };
    for (const Case& c : cases) {
        // smooth() works in place: value goes in as the new position and comes out pulled back
        // towards previous. With previous at 0 the result is simply distance * ratio.
        float value[3] = {c.distance, 0, 0};
        const float previous[3] = {0, 0, 0};
        CinemaCameraControllerMove::smooth(value, previous, c.stepMs);
        EXPECT_NEAR(value[0], c.distance * c.expectedRatio, 1e-4f) << c.stepMs << " " << c.distance;
    }

    // An object named "mover" 0.005 away from the reference: small enough to be taken as it is.
    const std::int32_t mover = scene_->createObject(5);
    scene::api::SetObjectName(mover, FixedName::fromText("mover"));
    Matrix44 at;
    at.setIdentity();
    at[3] = Vector{0.005f, 0.0f, 0.0f, 1.0f};
    scene_->findObject(mover)->setMatrix(at, 1, 1);
    vireo::cinema::CinemaCameraFollowRecord follow[2];
    follow[0].object = FixedName::fromText("mover");
    follow[1].object = FixedName::fromText("mover");
    // Both eye keys are at the origin, so any x the camera shows comes from the followed object
    // and not from the path. The long duration keeps the move alive through all six frames.
    const float eye[] = {0, 0, 0, 0, 0, 0};
    const float target[] = {0, 0, -10, 0, 0, -10};
    const float up[] = {0, 1, 0, 0, 1, 0};
    const float times[] = {0, 1};
    cameras().move(13, eye, 2, target, 2, up, 2, nullptr, 0, times, 2, 0, false, 100000, follow, true);
    std::vector<float> xs;
    for (int k = 0; k < 6; ++k) {
        frame(50);
        xs.push_back(matrixOf(13)[3].x);
    }
    // The first update at 50 ms starts the clock; followers count once 250 ms have passed.
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(xs[static_cast<std::size_t>(k)], 0.0f, 1e-6f) << k;
    // Update k sees k * 50 ms on the move's clock: k = 4 is at 200 ms and still waits, k = 5 is at
    // 250 ms and takes the mover's offset whole, because 0.005 is under the 0.01 limit of
    // smooth().
    EXPECT_NEAR(xs[5], 0.005f, 1e-4f);
}

TEST_F(CameraCommands, FlatFunctionsOutsideTheCamerasDoNothing) {
    // Valid ids run from 0 to 31, so -1 and 32 are the nearest ones outside. Such calls take no
    // slot, and activeControl() answers -1 for them just as it does for an idle camera.
    vireo::cinema::api::SetCameraFov(-1, 10.0f);
    vireo::cinema::api::SetCameraFov(32, 10.0f);
    vireo::cinema::api::ActivateCamera(-1, 0, 0, true, false, 0, 0);
    vireo::cinema::api::DeactivateCamera(99, 0, 0);
    EXPECT_EQ(cameras().usedCommandSlots(), 0);
    EXPECT_EQ(cameras().activeControl(-1), -1);
}

TEST_F(CameraCommands, DeactivatingStoresTheViewItLeaves) {
    lookAt(14, 2, 0, 0, 2, 0, -5);
    cameras().activate(nullptr, 14, 0, 0, true, false, false, 0, 0);
    // The camera has to be live before it is deactivated, as the view saved is the one being left.
    frame(33);
    vireo::cinema::api::DeactivateCamera(14, 0, 0);
    frame(33);
    EXPECT_TRUE(cameras().hasSavedView());
    EXPECT_FALSE(scene::api::IsCameraLive(object(14)->handle()) != 0);
    // The manager's active flag is kept apart from the scene's live state, so both are checked.
    EXPECT_EQ(cameras().getFlags(14) & CinemaCamera::kActive, 0u);
}

TEST_F(CameraCommands, TheAutomaticCameraTakesOverAndCancelsTheRest) {
    vireo::cinema::api::TakeOverFieldCamera();  // no automatic scheduler: nothing
    EXPECT_EQ(cameras().usedCommandSlots(), 0);
    vireo::cinema::createAutomaticScheduler();
    // The slot is copied out while the scheduler exists, since it is destroyed before the checks
    // below use the id. Camera id + 1 stands for any other camera, whose waiting command must be
    // cancelled.
    const std::int32_t id = vireo::cinema::getAutomaticScheduler()->cameraSlot;
    const float before = fovOf(id + 1);
    cameras().setFov(id + 1, 15.0f);
    vireo::cinema::api::TakeOverFieldCamera();
    frame(33);
    vireo::cinema::destroyAutomaticScheduler();
    EXPECT_NEAR(fovOf(id + 1), before, 1e-4f);  // cancelled
    EXPECT_NE(cameras().getFlags(id) & CinemaCamera::kActive, 0u);
    EXPECT_EQ(cameras().currentCamera(), id);
    EXPECT_EQ(scene_->currentCameraHandle(), object(id)->handle());
    EXPECT_EQ(cameras().usedCommandSlots(), 0);
}

TEST_F(CameraCommands, TheProjectionMatrixKeepsNearAndFarInTheSceneCameraRange) {
    scene::setCameraFarLimitSource([] { return 100.0f; });
    // Both clip planes lie outside the allowed range: the near plane 0.01 is raised to 0.1 and the
    // far plane 5000 is cut to the 100 that the limit source returns.
    cameras().setProjection(15, 60.0f, 0.01f, 5000.0f, 1.0f);
    float out[16];
    ASSERT_TRUE(cameras().getProjectionMatrix(15, out));
    // The limit source is global and not part of the fixture, so it is cleared here to keep it
    // from reaching other tests.
    scene::setCameraFarLimitSource(nullptr);
    Matrix44 expected;
    Varn::Kiva::Engine::Math::makePerspectiveDepth01(expected, 60.0f * 3.1415927f / 180.0f, 1.0f, 0.1f, 100.0f);
    for (int r = 0; r < 4; ++r) {
        // Column 2 carries the depth mapping, which depends on the clamped planes, and column 0
        // the horizontal scale from the fov and aspect. out is flat, so row r starts at 4 * r.
        EXPECT_NEAR(out[4 * r + 2], expected[r].z, 1e-4f) << r;
        EXPECT_NEAR(out[4 * r + 0], expected[r].x, 1e-4f) << r;
    }
    EXPECT_FALSE(cameras().getProjectionMatrix(-1, out));
}

// Script threads start commands while the scene runs them: the locks keep the pool, the list
// and the cameras whole.
TEST_F(CameraCommands, CommandsFromAnotherThreadWhileTheSceneRuns) {
    std::atomic<bool> stop{false};
    std::thread script([&] {
        // The deadlines keep a slow machine or a blocked lock from looping forever. The scene's
        // loop gets 10 s against 5 s here, so it normally keeps running frames until the script
        // thread has finished.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (int i = 0; i < 400 && std::chrono::steady_clock::now() < until; ++i) {
            cameras().setFov(i % 8, 30.0f + static_cast<float>(i % 20));
            if (i % 7 == 0) cameras().cancelOthers(i % 8);
        }
        stop = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!stop && std::chrono::steady_clock::now() < until) frame(16);
    script.join();
    // No command can start after the join, so these frames run and delete whatever the thread
    // started last, and the counts below must be exactly 0.
    frame(16);
    frame(16);
    EXPECT_TRUE(stop.load());
    EXPECT_EQ(cameras().usedCommandSlots(), 0);
    EXPECT_EQ(cameras().runningCommands(), 0);
    EXPECT_EQ(services_.fieldUsers, 0) << "the field camera heard each command start and end";
}

// The scheduler's camera task as the game runs it: its ports reach the cinema cameras, so a
// generated shot places the slot's camera at its first keys and cuts to it.
TEST_F(CameraCommands, TheLiveEventSchedulersPortsPlaceAndCutToTheSlotsCamera) {
    vireo::cinema::CameraResult shot;
    shot.reset();
    // Points have w = 1 and the up directions w = 0. Eye and target move 10 units in x together,
    // so the view direction stays the same all along the shot.
    shot.position[0] = Vector(10, 2, 0, 1);
    shot.position[1] = Vector(20, 2, 0, 1);
    shot.target[0] = Vector(10, 2, -10, 1);
    shot.target[1] = Vector(20, 2, -10, 1);
    shot.up[0] = shot.up[1] = Vector(0, 1, 0, 0);
    shot.fieldOfView[0] = 40.0f;
    shot.progress[0] = 0.0f;
    shot.progress[1] = 1.0f;
    shot.positionCount = shot.targetCount = shot.upCount = shot.progressCount = 2;
    shot.fovCount = 1;
    shot.duration = 1000;
    vireo::cinema::AutomaticSchedulerPorts ports;
    ports.cancelOtherCameraCommands(8);
    ports.setCameraEffect(8, 1);
    ports.setCameraMode(8, 0);
    ports.moveCamera(8, shot, false);
    // The stored values are read before any frame: moveCamera() gives the camera the shot's first
    // keys at once, so a cut to it does not show an old view.
    float stored[16];
    ASSERT_TRUE(cameras().getMatrix(8, stored));
    EXPECT_NEAR(stored[12], 10.0f, 1e-5f);
    EXPECT_NEAR(stored[13], 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(cameras().getFov(8), 40.0f);
    EXPECT_NE(cameras().activeControl(8), -1);
    ports.activateCamera(8, 0);
    frame(33);
    EXPECT_EQ(scene_->currentCameraHandle(), object(8)->handle());
    EXPECT_TRUE(scene::api::IsCameraLive(object(8)->handle()) != 0);
    EXPECT_NEAR(matrixOf(8)[3].x, 10.0f, 1e-3f);
    EXPECT_NEAR(fovOf(8), 40.0f, 1e-3f);
    // The shot's move, attached before the activation and not replaced by it, plays to its end
    // (a second); a shot without keys is then refused by the cameras: no command is attached.
    for (int i = 0; i < 5; ++i) frame(33);
    // Six updates have run, and the sixth shows the path at 5 * 33 = 165 ms of 1000, near x =
    // 11.65. The wide tolerance still excludes 10, so the camera must have moved.
    EXPECT_NEAR(matrixOf(8)[3].x, 10.0f + 10.0f * 0.165f, 1.5f) << "the shot moves";
    for (int i = 0; i < 30; ++i) frame(33);
    // After 36 updates of 33 ms, 1188 ms have passed and the move is over. Its last update falls a
    // little before the full second, so x may stop just short of 20.
    EXPECT_GT(matrixOf(8)[3].x, 19.0f) << "near the end of its path";
    EXPECT_EQ(cameras().activeControl(8), -1);
    shot.reset();
    ports.moveCamera(8, shot, true);
    EXPECT_EQ(cameras().activeControl(8), -1);
}

TEST_F(CameraCommands, TheFillLightIsOneNodeAddedOnceToTheRenderersLights) {
    namespace R = Varn::Kiva::Engine::Dw::Renderer;
    using vireo::cinema::AutomaticSchedulerPorts;
    vireo::cinema::AutomaticFillLight light;
    // The light needs both flags to be lit; the checks further down clear one at a time and expect
    // the node to be off each time.
    light.on = light.enabled = true;
    light.direction = Vector(0, 0, -1, 0);
    AutomaticSchedulerPorts ports;
    const R::LightNode* node = nullptr;
    // No renderer: nothing is added (one line).
    ports.addFillLight();
    EXPECT_FALSE(AutomaticSchedulerPorts::fillLight(&node));
    {
        // The renderer exists only inside this block, so the light has to be removed before the
        // block ends and the draw manager is destroyed.
        R::DrawManager draw;
        ports.setFillLight(light);
        ports.addFillLight();
        ports.addFillLight();
        ASSERT_TRUE(AutomaticSchedulerPorts::fillLight(&node));
        EXPECT_EQ(1, node->enabled);
        EXPECT_EQ(R::LightNode::kDirectional, node->kind);
        // The test sets only the two flags and the direction, so the intensity, range and colour
        // checked here are the ones a fill light has when nothing else is given.
        EXPECT_FLOAT_EQ(0.3f, node->intensity);
        EXPECT_FLOAT_EQ(100.0f, node->range);
        EXPECT_FLOAT_EQ(0.725f, node->colour[1]);
        EXPECT_FLOAT_EQ(-1.0f, node->GetDirection().z);
        // Switched off, or lit while the scheduler's light is disabled: the node is off.
        light.enabled = false;
        ports.setFillLight(light);
        // The node pointer is not fetched again: setFillLight() updates the same node in place,
        // and switching it off does not remove it from the renderer.
        EXPECT_EQ(0, node->enabled);
        light.enabled = true;
        light.on = false;
        ports.setFillLight(light);
        EXPECT_EQ(0, node->enabled);
        // Removed once (a second remove does nothing): the renderer shuts down with no light
        // left behind.
        ports.removeFillLight();
        ports.removeFillLight();
        EXPECT_FALSE(AutomaticSchedulerPorts::fillLight(&node));
    }
}

}  // namespace
