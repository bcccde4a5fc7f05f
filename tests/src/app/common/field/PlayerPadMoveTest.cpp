// A pad direction moves the heroine: the pad of the input rig read by the game's input object,
// her control with the real host over a live scene, the move control walking her along the
// stick, each frame as the game runs them. The field's enable counter gates the whole chain.
#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <app/common/field/FieldCameraController.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/PlayerController.h>
#include <app/common/field/PlayerObjectController.h>
#include <app/common/io/Hid.h>
#include <app/common/io/PadDevice.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>
#include <plat/input/Testing.h>
#include <plat/window/Testing.h>
#include <plat/window/Window.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "../scene/SceneFixture.h"

namespace vireo::field::test {
namespace {

using Varn::Kiva::Engine::Math::Vector;
using scene::SceneObjectMoveControl;
namespace rig = plat::input::testing;
namespace fw = Varn::Kiva::Engine::Fw::Framework;

std::int64_t padTestWindowProc(plat::window::Window w, std::uint32_t m, std::uint64_t wp, std::int64_t lp) {
    return plat::window::defWindowProc(w, m, wp, lp);
}

class PlayerPadMoveTest : public scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        rig::reset();
        plat::window::testing::reset();
        ASSERT_TRUE(plat::window::registerClass("PlayerPadMoveWindow", &padTestWindowProc));
        window_ = plat::window::createWindow("PlayerPadMoveWindow", "game", 0, 0, 0, 640, 480, 0);
        plat::window::setForegroundWindow(window_);
        configuration_.window = reinterpret_cast<void*>(std::intptr_t(window_));
        fw::SetInitialConfiguration(&configuration_);
        pad_ = rig::plugXInputPad();
        ASSERT_GE(pad_, 0);
        hid_.onInitialize();
        // As the game's input set-up leaves them.
        for (io::PadState* pad : hid_.pads) pad->inputEnabled = pad->keyboardEmulation = pad->stickToDpad = 1;
        io::setHid(&hid_);

        scene_->enableApi();
        scene_->updateActors(9900);
        setPlayerObjectHost(nullptr);
        handle_ = scene_->createObject(scene::kSceneObjectActor);
        actor_ = scene_->findActor(handle_);
        ASSERT_NE(nullptr, actor_);
        if (!actor_->fsmContext) actor_->createFsmContext();
        const std::int32_t move = SceneObjectMoveControl::createMoveControl();
        actor_->attachControl(move, true, 7, -1, false);
        actor_->setMoveControlHandle(move);

        root_ = FieldInterface::create();
        player_ = PlayerController::create();
        player_->setPlayer(0, handle_, -1, -1);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        control_ = new PlayerObjectController(identity, nullptr);
    }
    void TearDown() override {
        FieldCameraController::destroy();
        playerObjectHost().bindActor(nullptr);
        delete control_;
        PlayerController::destroy();
        FieldInterface::destroy();
        io::setHid(nullptr);
        hid_.onTerminate();
        fw::SetInitialConfiguration(nullptr);
        plat::window::testing::reset();
        rig::reset();
        takePosted();
        SceneTest::TearDown();
    }
    void pushStick(std::int16_t x, std::int16_t y, std::int16_t rightX = 0, std::int16_t rightY = 0) {
        plat::input::XInputState state{};
        state.packetNumber = ++packet_;
        state.thumbLX = x;
        state.thumbLY = y;
        state.thumbRX = rightX;
        state.thumbRY = rightY;
        ASSERT_TRUE(rig::setXInputState(pad_, state));
        // The pad's device thread takes the new state on its next tick (bounded wait).
        io::PadDeviceManager* devices = io::getPadDeviceManager();
        ASSERT_NE(nullptr, devices);
        const std::uint32_t ticks = devices->tickCount() + 2;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (devices->tickCount() < ticks) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the pad's device thread stalled";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // One game frame: input, the heroine's control, the scene's command lists, her move
    // control's step. Answers the position the move control asks for.
    Vector frame() {
        std::uint32_t step = 9900;
        hid_.onUpdate(&step);
        scene_->updateActors(9900);
        control_->updateFrame(actor_);
        scene_->runCommandList(4);
        scene_->runMainCommandLists();
        scene_->runCommandList(2);
        if (SceneObjectMoveControl* m = move()) m->updateWithStep(actor_, 0.033f);
        return actor_->pendingBlock().requestedPosition;
    }
    Vector standing() {
        Varn::Kiva::Engine::Math::Matrix44 at;
        actor_->getPendingMatrix(&at);
        return at.row[3];
    }
    // The scene's camera (the one the renderer draws through) at pose, a camera frame.
    void placeSceneCamera(const Varn::Kiva::Engine::Math::Matrix44& pose) {
        scene::SceneCamera* camera = scene_->findObject(scene_->defaultCameraHandle())->asCamera();
        camera->globalMatrix = pose;
        camera->setProjection(0.5f, 0.1f, 100.0f, 16.0f / 9.0f);
        scene_->updateCamera();
    }
    void lookFrom(const Vector& eye, const Vector& target) {
        scene::SceneCamera* camera = scene_->findObject(scene_->defaultCameraHandle())->asCamera();
        camera->setLookAt(eye, target, Vector(0.0f, 1.0f, 0.0f, 0.0f));
        placeSceneCamera(camera->pendingBlock().matrix);
    }
    // A world point through the view and projection the renderer draws with: x to the
    // picture's right, y up it (the viewport turns y down the target).
    bool onScreen(const Vector& world, float out[2]) {
        scene::Scene::CameraParameter block;
        scene_->getCameraParameter(block);
        Varn::Kiva::Engine::Math::Matrix44 viewProjection;
        block.projection.multiply(viewProjection, block.view);
        Vector clip;
        viewProjection.transformVector(clip, Vector(world.x, world.y, world.z, 1.0f));
        if (!(clip.w > 0.0f)) return false;
        out[0] = clip.x / clip.w, out[1] = clip.y / clip.w;
        return true;
    }
    // The world direction of the picture's right and the camera's forward, from the view.
    void viewAxes(Vector* right, Vector* forward) {
        scene::Scene::CameraParameter block;
        scene_->getCameraParameter(block);
        const auto& v = block.view.row;
        *right = Vector(v[0].x, v[1].x, v[2].x, 0.0f);
        *forward = Vector(-v[0].z, -v[1].z, -v[2].z, 0.0f);
    }
    SceneObjectMoveControl* move() {
        scene::SceneObjectControlBase* r = scene_->findControlSlot(actor_->moveControlHandle());
        return r ? dynamic_cast<SceneObjectMoveControl*>(r->control) : nullptr;
    }

    fw::InitialConfiguration configuration_{0, nullptr};
    plat::window::Window window_ = 0;
    io::Hid hid_;
    int pad_ = -1;
    std::uint32_t packet_ = 0;
    std::int32_t handle_ = -1;
    scene::SceneActor* actor_ = nullptr;
    FieldInterface* root_ = nullptr;
    PlayerController* player_ = nullptr;
    PlayerObjectController* control_ = nullptr;
};

// Twenty frames with the stick pushed along one axis: with the field's enable counter at 0
// her control never walks her; once the zone turns operation on, past the first 200 ms in
// which the control reads no stick, each frame's move asks for a position one step away
// from where she stands, along that axis; a released stick stops her.
TEST_F(PlayerPadMoveTest, APadDirectionWalksHerOnlyWhileTheFieldLetsHerAct) {
    ASSERT_NE(nullptr, move());
    pushStick(32767, 0);
    for (int i = 0; i < 20; ++i) {
        const Vector asked = frame();
        EXPECT_EQ(0.0f, std::hypot(asked.x, asked.z)) << i;
    }
    EXPECT_FALSE(isPlayerOperationEnabled());
    EXPECT_NE(SceneObjectMoveControl::Direction, move()->moveMode());

    root_->changeOperationCounter(1);  // the zone's "operation on"
    ASSERT_TRUE(isPlayerOperationEnabled());
    Vector asked{};
    for (int i = 0; i < 20; ++i) asked = frame();
    EXPECT_GT(hid_.pads[0]->leftStick.x, 0.9f);
    EXPECT_EQ(SceneObjectMoveControl::Direction, move()->moveMode());
    Varn::Kiva::Engine::Math::Matrix44 at;
    actor_->getPendingMatrix(&at);
    const float dx = asked.x - at.row[3].x, dz = asked.z - at.row[3].z;
    EXPECT_GT(std::fabs(dx), 0.01f) << dx << " " << dz;
    EXPECT_LT(std::fabs(dz), std::fabs(dx) * 0.01f) << dx << " " << dz;

    pushStick(0, 0);
    frame();
    EXPECT_EQ(SceneObjectMoveControl::Stop, move()->moveMode());
}

// The pad's left is the picture's left wherever the camera looks: the camera round her at
// several yaws, level (the stick turned by the camera) and from above (the stick moved on
// the screen and taken down to the ground); each stick direction's step, seen through the
// view and projection the renderer draws with, goes that way across the picture.
TEST_F(PlayerPadMoveTest, TheStickWalksHerTheWayItPointsOnTheScreenWhereverTheCameraLooks) {
    root_->changeOperationCounter(1);
    struct Stick {
        const char* name;
        std::int16_t x, y;
        float across, up;  // the step's expected sign across and up the picture (0: hardly)
    } const sticks[] = {{"left", -32767, 0, -1.0f, 0.0f}, {"right", 32767, 0, 1.0f, 0.0f}, {"up", 0, 32767, 0.0f, 1.0f}};
    const float kDegrees = 3.14159265f / 180.0f;
    for (const float yaw : {0.0f, 60.0f, 150.0f, 225.0f, 300.0f}) {
        for (const float height : {1.0f, 4.0f}) {  // level; looking down about 40 degrees
            for (const Stick& stick : sticks) {
                SCOPED_TRACE(std::string(stick.name) + " yaw " + std::to_string(int(yaw)) + " height " +
                             std::to_string(int(height)));
                const Vector at = standing();
                lookFrom(Vector(at.x + 5.0f * std::sin(yaw * kDegrees), at.y + height,
                                at.z + 5.0f * std::cos(yaw * kDegrees), 1.0f),
                         Vector(at.x, at.y + 1.0f, at.z, 1.0f));
                pushStick(stick.x, stick.y);
                Vector asked{};
                for (int i = 0; i < 12; ++i) asked = frame();
                const Vector from = standing();
                float a[2], b[2];
                ASSERT_TRUE(onScreen(from, a));
                ASSERT_TRUE(onScreen(Vector(asked.x, from.y, asked.z, 1.0f), b));
                const float across = b[0] - a[0], up = b[1] - a[1];
                const float along = stick.across != 0.0f ? across * stick.across : up * stick.up;
                const float aside = stick.across != 0.0f ? up : across;
                EXPECT_GT(along, 1e-4f) << across << " " << up;
                EXPECT_LT(std::fabs(aside), along * 0.2f) << across << " " << up;
            }
        }
    }
    pushStick(0, 0);
    frame();
}

// The camera stick turns the view the way it is pushed: the heroine's control hands the
// right stick to the field camera, whose new pose, drawn through the renderer's view, looks
// towards the side of the picture the stick pointed to before the turn.
TEST_F(PlayerPadMoveTest, TheCameraStickTurnsTheViewTheWayItIsPushed) {
    root_->changeOperationCounter(1);
    FieldCameraController* camera = FieldCameraController::create();
    ASSERT_NE(nullptr, camera);
    Varn::Kiva::Engine::Math::Matrix44 base;
    base.setIdentity();
    camera->start(base, 1.0f);
    player_->setCameraFollow(true);
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            frame();
            control_->lateUpdate(actor_);
        }
        Varn::Kiva::Engine::Math::Matrix44 pose;
        camera->getCameraMatrix(&pose, nullptr);
        placeSceneCamera(pose);
    };
    pushStick(0, 0);
    run(10);
    const struct {
        const char* name;
        std::int16_t x;
        float side;
    } turns[] = {{"right stick left", -32767, -1.0f}, {"right stick right", 32767, 1.0f}};
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.name);
        Vector right, forward;
        viewAxes(&right, &forward);
        pushStick(0, 0, turn.x, 0);
        run(10);
        Vector after, ahead;
        viewAxes(&after, &ahead);
        const float toward = (ahead.x * right.x + ahead.z * right.z) * turn.side;
        EXPECT_GT(toward, 0.05f) << "forward (" << forward.x << ", " << forward.z << ") -> (" << ahead.x << ", "
                                 << ahead.z << ")";
        pushStick(0, 0);
        run(2);
    }
}

// The battle end marks her standing (state bit 5, which keeps the auto-save off) before her
// control has run again; her next late update writes the bit from her actor, so the mark lasts
// one frame and her own bits are kept meanwhile.
TEST_F(PlayerPadMoveTest, TheBattleEndsStandingMarkLastsUntilHerNextLateUpdate) {
    root_->changeOperationCounter(1);
    frame();
    control_->lateUpdate(actor_);
    ASSERT_FALSE(player_->isOnGround());  // her actor is in none of the slow states
    const std::uint32_t own = player_->stateFlags();
    player_->setOnGround(true);
    EXPECT_EQ(own | PlayerController::kStateOnGround, player_->stateFlags());
    frame();
    EXPECT_TRUE(player_->isOnGround());  // her update leaves the bit to the late update
    control_->lateUpdate(actor_);
    EXPECT_FALSE(player_->isOnGround());
}

}  // namespace
}  // namespace vireo::field::test
