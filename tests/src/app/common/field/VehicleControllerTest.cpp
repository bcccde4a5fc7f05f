// The dismount control over a host double: when getting off is offered, when the guide hears of
// it, and when the dismount script runs.
#include <app/common/field/FieldInterface.h>
#include <app/common/field/PlayerController.h>
#include <app/common/field/VehicleController.h>
#include <app/common/io/Hid.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/api/SceneApi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../scene/SceneFixture.h"

namespace vireo::field {
namespace {

// Checks the dismount control at two levels. The first fixture installs a host double whose fields
// stand for the riding, mount, scene and input conditions, and whose calls vector logs queries,
// guide switches, script calls and heading clears in order. There onUpdate decides whether getting
// off is offered, and onLateUpdate acts on that stored decision, so an update has to come first
// for the script to start. The second fixture builds a live scene and mostly asks FieldVehicleHost
// directly, comparing its answers with the state set on the actor, the pad and the player
// controller.
struct HostDouble : VehicleHost {
    bool riding = true, hasMount = true, busy = false, flag14 = false, restricted = false, physics = true,
         hit = false;
    std::int32_t state = 3, readiness = 1;
    bool button = false, expired = false, option22 = false, signal = false, canDraw = true, mayAct = true,
         player = true;
    std::vector<std::string> calls;
    bool isRiding() override { return riding; }
    bool mountRecord(std::int32_t* s, bool* b, std::int32_t* r) override {
        *s = state, *b = busy, *r = readiness;
        // The outputs are filled with good values even when this is false, so the case without a
        // mount record passes only if the caller heeds the result.
        return hasMount;
    }
    bool sceneFlag14() override { return flag14; }
    bool inRestrictedStates(scene::SceneActor*) override { return restricted; }
    bool hasPhysicsWorld() override { return physics; }
    bool queryHits(float radius, std::uint32_t mask) override {
        // The radius is logged in tenths and the mask in decimal: 3.0 with 0x40000 becomes "query
        // 30 262144".
        calls.push_back("query " + std::to_string(int(radius * 10)) + " " + std::to_string(mask));
        return hit;
    }
    void showDismountGuide(bool show) override { calls.push_back(show ? "guide on" : "guide off"); }
    // Any other mask reads as not pressed, so the button tests also pin the mask that the
    // controller asks for.
    bool buttonPressed(std::uint32_t mask) override { return button && mask == 0x100; }
    bool timedWindowExpired() override { return expired; }
    bool applicationOption(std::int32_t bit) override { return bit == 22 && option22; }
    bool namedSignal() override { return signal; }
    bool canDrawWeapon(scene::SceneActor*) override { return canDraw; }
    bool playerMayAct() override { return mayAct; }
    void callScript(const char* f) override { calls.push_back(std::string("call ") + f); }
    bool isPlayerCharacter(scene::SceneActor*) override { return player; }
    void clearHeadingRequest() override { calls.push_back("clear heading"); }
};

class VehicleControllerTest : public ::testing::Test {
protected:
    void SetUp() override { setVehicleHost(&host_); }
    // The double is a member of the fixture and dies with it, so the installed pointer is dropped
    // first.
    void TearDown() override { setVehicleHost(nullptr); }
    HostDouble host_;
    VehicleController vehicle_;
};

TEST_F(VehicleControllerTest, DismountIsOfferedOnlyWhenAllIsClear) {
    const struct {
        const char* what;
        // The double's defaults allow the dismount, so a row needs to spoil just the condition it
        // names.
        void (*change)(HostDouble&);
        bool allowed;
    } cases[] = {
        {"all clear", [](HostDouble&) {}, true},
        {"walking", [](HostDouble& h) { h.riding = false; }, false},
        {"no mount record", [](HostDouble& h) { h.hasMount = false; }, false},
        {"mount state 2", [](HostDouble& h) { h.state = 2; }, false},
        {"mount busy", [](HostDouble& h) { h.busy = true; }, false},
        {"mount not ready", [](HostDouble& h) { h.readiness = 0; }, false},
        {"scene flag 14", [](HostDouble& h) { h.flag14 = true; }, false},
        {"restricted states", [](HostDouble& h) { h.restricted = true; }, false},
        {"something within 3 m", [](HostDouble& h) { h.hit = true; }, false},
        {"no physics world", [](HostDouble& h) { h.physics = false, h.hit = true; }, true},
    };
    for (const auto& c : cases) {
        HostDouble h;
        c.change(h);
        setVehicleHost(&h);
        VehicleController v;
        // A null actor is enough here, since the double ignores the actor it is given.
        v.onUpdate(nullptr);
        EXPECT_EQ(c.allowed, v.dismountAllowed()) << c.what;
        // The guide hears of a change only; the query is the 3 m one with mask 0x40000.
        EXPECT_EQ(c.allowed ? 1 : 0, std::count(h.calls.begin(), h.calls.end(), "guide on")) << c.what;
        // The query comes first in the log because its result decides whether the guide is
        // switched on. The row without a physics world is left out: there the double's hit must
        // have no effect.
        if (c.allowed && h.physics) {
            EXPECT_EQ("query 30 262144", h.calls.at(0)) << c.what;
        }
    }
}

TEST_F(VehicleControllerTest, TheGuideIsToldOnChangesOnly) {
    // Six updates in all give three guide calls: three clear ones switch it on once, two blocked
    // ones switch it off once, and the last switches it on again.
    for (int i = 0; i < 3; ++i) vehicle_.onUpdate(nullptr);
    host_.hit = true;
    vehicle_.onUpdate(nullptr);
    vehicle_.onUpdate(nullptr);
    host_.hit = false;
    vehicle_.onUpdate(nullptr);
    std::vector<std::string> guide;
    for (const std::string& c : host_.calls)
        if (c.rfind("guide", 0) == 0) guide.push_back(c);
    EXPECT_EQ((std::vector<std::string>{"guide on", "guide off", "guide on"}), guide);
}

TEST_F(VehicleControllerTest, TheButtonStartsTheDismountScriptOnce) {
    // Counts over the whole log, so the expected numbers are running totals and not calls per
    // update.
    auto calls = [&] { return std::count(host_.calls.begin(), host_.calls.end(), "call _sys_mgch_b_end"); };
    vehicle_.onLateUpdate(nullptr);  // not offered yet
    host_.button = true;
    // The button is down, but no onUpdate has made the offer yet, so nothing may start.
    vehicle_.onLateUpdate(nullptr);
    EXPECT_EQ(0, calls());
    vehicle_.onUpdate(nullptr);
    host_.button = false;
    // Now the offer stands without the button, which is not enough either.
    vehicle_.onLateUpdate(nullptr);
    EXPECT_EQ(0, calls());
    host_.button = true;
    vehicle_.onLateUpdate(nullptr);
    EXPECT_EQ(1, calls());
    // Being last in the log shows that the heading request is cleared after the script call.
    EXPECT_EQ("clear heading", host_.calls.back());
    // Blocked: the player may not act, cannot draw, or the mount is busy.
    for (auto block : {+[](HostDouble& h) { h.mayAct = false; }, +[](HostDouble& h) { h.canDraw = false; },
                       +[](HostDouble& h) { h.busy = true; }, +[](HostDouble& h) { h.flag14 = true; }}) {
        HostDouble saved = host_;
        block(host_);
        vehicle_.onLateUpdate(nullptr);
        host_ = saved;
    }
    EXPECT_EQ(1, calls());
    // Another character's dismount leaves the heading request alone.
    host_.player = false;
    // The button is still down and the offer still holds, so the next late update calls the script
    // again; the emptied log lets the whole sequence be compared.
    host_.calls.clear();
    vehicle_.onLateUpdate(nullptr);
    EXPECT_EQ((std::vector<std::string>{"call _sys_mgch_b_end"}), host_.calls);
}

TEST_F(VehicleControllerTest, AnExpiredWindowRequestsUnlessOption22LetsTheButtonDecide) {
    vehicle_.onUpdate(nullptr);
    host_.calls.clear();
    // The button stays up, so the expired window alone must count as the request.
    host_.expired = true;
    vehicle_.onLateUpdate(nullptr);
    EXPECT_EQ(1, std::count(host_.calls.begin(), host_.calls.end(), "call _sys_mgch_b_end"));
    // The window is still expired; with option 22 set it no longer requests anything, and the log
    // stays empty until the button is pressed.
    host_.option22 = true;
    host_.calls.clear();
    vehicle_.onLateUpdate(nullptr);
    EXPECT_TRUE(host_.calls.empty());
    host_.button = true;
    vehicle_.onLateUpdate(nullptr);
    EXPECT_EQ(1, std::count(host_.calls.begin(), host_.calls.end(), "call _sys_mgch_b_end"));
    // The named signal stands in for the request.
    host_.button = false;
    // With the button up and option 22 still muting the expired window, the signal is the one
    // request left.
    host_.signal = true;
    host_.calls.clear();
    vehicle_.onLateUpdate(nullptr);
    EXPECT_EQ(1, std::count(host_.calls.begin(), host_.calls.end(), "call _sys_mgch_b_end"));
}

// The field's own host over a live scene: scene flag 14, the actor's root state and stance, pad
// 0's pressed buttons and the player's handle; what it cannot reach answers absent.
class FieldVehicleHostTest : public scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        scene_->enableApi();
        handle_ = scene_->createObject(scene::kSceneObjectActor);
        actor_ = scene_->findActor(handle_);
        ASSERT_NE(nullptr, actor_);
        // The state tests dereference the context, so one is created if the new actor came without
        // it.
        if (!actor_->fsmContext) actor_->createFsmContext();
    }
    void TearDown() override {
        io::setHid(nullptr);
        // The flag is lowered and the command lists are run while the scene still exists, before
        // the base fixture tears it down.
        scene::api::SetSceneFlagBit(14, 0);
        scene_->runMainCommandLists();
        SceneTest::TearDown();
    }
    FieldVehicleHost host_;
    std::int32_t handle_ = -1;
    scene::SceneActor* actor_ = nullptr;
};

TEST_F(FieldVehicleHostTest, SceneFlag14AndTheActorsStateAndStanceAreRead) {
    EXPECT_FALSE(host_.sceneFlag14());
    scene::api::SetSceneFlagBit(14, 1);
    scene_->runMainCommandLists();
    EXPECT_TRUE(host_.sceneFlag14());

    struct Case {
        std::int32_t state;
        bool restricted;
    };
    // The values sit at the edges of two ranges: 4 and 6 are restricted while 3 and 7 are not, and
    // 0x8000 and 0x8002 are while 0x7fff and 0x8003 are not.
    for (const Case& k : {Case{3, false}, Case{4, true}, Case{6, true}, Case{7, false}, Case{0x7fff, false},
                          Case{0x8000, true}, Case{0x8002, true}, Case{0x8003, false}}) {
        actor_->fsmContext->changeState(k.state, 0, true);
        EXPECT_EQ(k.restricted, host_.inRestrictedStates(actor_)) << k.state;
    }
    // No actor counts as unrestricted here, yet as unable to draw a weapon further down, so the
    // two checks differ on null.
    EXPECT_FALSE(host_.inRestrictedStates(nullptr));

    // The state is put back to 0 so that the stance alone separates the next two answers.
    actor_->fsmContext->changeState(0, 0, true);
    actor_->setFsmStance(0, false, 0);
    EXPECT_TRUE(host_.canDrawWeapon(actor_));
    actor_->setFsmStance(1, false, 0);
    EXPECT_FALSE(host_.canDrawWeapon(actor_));
    EXPECT_FALSE(host_.canDrawWeapon(nullptr));
}

TEST_F(FieldVehicleHostTest, TheDismountButtonIsPad0sPressedButtonNotAHeldOne) {
    EXPECT_FALSE(host_.buttonPressed(VehicleController::kDismountButton));  // no pad hub
    io::Hid hid;
    io::PadState pad;
    hid.pads[0] = &pad;
    io::setHid(&hid);
    // Only the held set has the bit so far; the pressed set is still empty, so the answer stays
    // false.
    pad.buttons = 0x100;
    EXPECT_FALSE(host_.buttonPressed(VehicleController::kDismountButton));
    pad.pressed = 0x100;
    EXPECT_TRUE(host_.buttonPressed(VehicleController::kDismountButton));
    // A press of another button must not match: 0x80 and 0x100 share no bit.
    pad.pressed = 0x80;
    EXPECT_FALSE(host_.buttonPressed(VehicleController::kDismountButton));
    io::setHid(nullptr);
    // The pad was declared after the hub and is destroyed before it, so the hub gives up the
    // address first.
    hid.pads[0] = nullptr;
}

TEST_F(FieldVehicleHostTest, OnlyThePlayersOwnActorIsThePlayerCharacter) {
    EXPECT_FALSE(host_.isPlayerCharacter(actor_));  // no field root, no player controller
    // With no player controller to clear, the call simply has to return.
    host_.clearHeadingRequest();
    FieldInterface::create();
    PlayerController* player = PlayerController::getInstance();
    ASSERT_NE(nullptr, player);
    // A controller exists now, but its handle is not this actor's, so its mere presence must not
    // make the actor the player.
    EXPECT_NE(handle_, player->playerHandle());
    EXPECT_FALSE(host_.isPlayerCharacter(actor_));
    EXPECT_FALSE(host_.isPlayerCharacter(nullptr));
    host_.clearHeadingRequest();
    EXPECT_EQ(0, player->headingRequest());
    // This test and the next both begin by expecting no field root, so each removes the one it
    // created.
    FieldInterface::destroy();
}

// The named signal needs both the field's state bit 21 and a third name; reset empties it.
TEST_F(FieldVehicleHostTest, TheNamedSignalIsStateBit21WithThePlayersThirdName) {
    EXPECT_FALSE(host_.namedSignal());  // no field root
    FieldInterface* root = FieldInterface::create();
    PlayerController* player = PlayerController::getInstance();
    ASSERT_NE(nullptr, player);
    struct Case {
        bool bit21;
        std::int32_t index;  // the name set, -1 none
        bool signal;
    };
    for (const Case& k : {Case{false, -1, false}, Case{true, -1, false}, Case{false, 2, false}, Case{true, 2, true},
                          Case{true, 0, false}, Case{true, 1, false}, Case{true, 3, false}}) {
        root->setStateBit(21, k.bit21);
        // All names are emptied first, or the name set by an earlier row would carry over into
        // this one.
        for (std::int32_t i = 0; i < PlayerController::kNameCount; ++i) player->setName(i, FixedName{});
        if (k.index >= 0) player->setName(k.index, FixedName::fromText("sig_mgch"));
        EXPECT_EQ(k.signal, host_.namedSignal()) << k.bit21 << " " << k.index;
    }
    root->setStateBit(21, true);
    player->setName(2, FixedName::fromText("sig_mgch"));
    ASSERT_TRUE(host_.namedSignal());
    // Bit 21 stays set, so the signal can go down only because the reset emptied the name.
    player->reset();
    EXPECT_TRUE(player->name(2).isEmpty());
    EXPECT_FALSE(host_.namedSignal());
    // An index below the range gives an empty name.
    EXPECT_TRUE(player->name(-1).isEmpty());
    FieldInterface::destroy();
}

TEST_F(FieldVehicleHostTest, WithoutAMountRecordNoDismountIsEverOffered) {
    // With the double gone, vehicleHost() still returns a host; it reports no mount record, which
    // keeps the offer off even for a real actor.
    setVehicleHost(nullptr);
    VehicleController vehicle;
    vehicle.onUpdate(actor_);
    EXPECT_FALSE(vehicle.dismountAllowed());
    std::int32_t state = 0, readiness = 0;
    bool busy = false;
    EXPECT_FALSE(vehicleHost().mountRecord(&state, &busy, &readiness));
}

}  // namespace
}  // namespace vireo::field
