// A pad direction moves the heroine: the pad of the input rig read by the game's input object,
// her control with the real host over a live scene, the move control walking her along the
// stick, each frame as the game runs them. The field's enable counter gates the whole chain.
#include <Kiva/Engine/Fw/InitialConfiguration.h>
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
    void pushStick(std::int16_t x, std::int16_t y) {
        plat::input::XInputState state{};
        state.packetNumber = ++packet_;
        state.thumbLX = x;
        state.thumbLY = y;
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
