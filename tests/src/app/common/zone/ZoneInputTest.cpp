// The zone state machine's input step, map-load wait and zone camera, with a double of the
// neighbours and the manual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <app/common/io/Hid.h>
#include <app/common/zone/ZoneStateMachine.h>
#include <plat/os/Clock.h>
#include <util/lib_sys/ThreadUtil.h>

namespace {

namespace z = vireo::zone;
// Button bit the tests hold down to ask for a pause. From STATE_FIELD_IDLE it leads to
// STATE_FIELD_PAUSE_WAIT once the input delay has run out and the deny counter is at zero.
constexpr std::uint32_t kPause = 0x8000;

// Answers the machine's questions from plain fields that a test sets, and writes the machine's
// commands to one log in the order they arrive. It holds nothing but values, so assigning a fresh
// instance to the fixture's n resets everything while the address given to a machine stays the
// same.
class Neighbours : public z::ZoneStateServices {
public:
    // The flag runs opposite to the counter: true lowers it by one and false raises it. Nothing
    // clamps the value, so an unmatched release would show up as a negative count.
    void deny(bool release) override { denyValue += release ? -1 : 1; }
    std::int32_t denyCounter() override { return denyValue; }
    void setDenyCounter(std::int32_t value) override { denyValue = value; }
    bool isMainThread() override { return true; }
    bool isApplicationPaused() override { return paused; }
    // Keeps the last requested state for isApplicationPaused() to report back, so the machine sees
    // the effect of its own pause. The second argument is dropped.
    void pauseApplication(bool on, std::uint32_t) override {
        paused = on;
        ++pauseCalls;
    }
    bool currentZoneFlags(std::uint32_t* flags) override {
        *flags = zoneFlags;
        return true;
    }
    std::int32_t guiMode() override { return mode; }
    bool eventSkipMode() override { return skipMode; }
    std::int32_t currentZone() override { return zone; }
    bool cinemaRunning() override { return cinema; }
    void setSkipHint(bool on) override { skipHint = on; }
    bool playerCanAct() override { return canAct; }
    std::uint64_t playerLastInput() override { return lastInput; }
    void setPlayerLastInput(std::uint64_t us) override { lastInput = us; }
    std::uint32_t stationFlags() override { return station; }
    bool sceneCameraEnabled() override { return cameraOn; }
    bool sceneFlag(std::int32_t flag) override { return flag == 21; }
    bool naviMapPresent() override { return true; }
    void stopTalkPrompts() override { ++talkStops; }
    // The fraction of a millisecond is cut off so that the log holds a plain number, such as
    // "filter in 250", which the expected lists can match exactly.
    void startPauseFilter(float ms, std::int32_t) override { log.push_back("filter in " + std::to_string(int(ms))); }
    void endPauseFilter(float ms) override { log.push_back("filter out " + std::to_string(int(ms))); }
    bool pauseFilterDone() override { return filterDone; }
    std::int32_t currentCamera() override { return 7; }
    bool cameraEnabled(std::int32_t) override { return true; }
    void setCameraEnabled(std::int32_t camera, bool on) override {
        log.push_back("camera " + std::to_string(camera) + (on ? " on" : " off"));
    }
    bool fieldStreamingReady() override { return true; }
    bool playerTargetBlockLoaded() override { return blockLoaded; }
    void setPlayerStall(bool on) override { log.push_back(on ? "stall" : "go"); }
    // Hands out rising numbers from 40, so two creations in one test give 40 and 41 and the log
    // shows which of the two cameras a later command means.
    std::int32_t createSceneCamera(const char* name) override {
        log.push_back(std::string("create ") + name);
        return nextCamera++;
    }
    void deleteSceneCamera(std::int32_t camera) override { log.push_back("delete " + std::to_string(camera)); }
    void postSetCurrentCamera(std::int32_t camera, std::int32_t value) override {
        log.push_back("current " + std::to_string(camera) + " " + std::to_string(value));
    }

    void changeOperationCounter(std::int32_t delta) override { operation += delta; }
    std::int32_t operationCounter() override { return operation; }
    bool hasFieldBattleInfo() override { return true; }
    void sendMainTrigger(std::int32_t t) override { log.push_back("main trigger " + std::to_string(t)); }
    void setMainResetFlag() override { log.push_back("main reset"); }
    void setMainGameOverFlag() override { log.push_back("main game over"); }
    void openAbortDialog() override { log.push_back("dialog open"); }
    // The answer is written even while the dialog is still open, so the return value alone tells
    // whether it counts. A caller that looked at the number first would read 0 as a real answer.
    bool abortDialogAnswered(std::int32_t* a) override {
        *a = answer;
        return answered;
    }
    void closeAbortDialog() override { log.push_back("dialog close"); }
    void beginScreenFade() override { log.push_back("fade"); }
    void endScreenFade() override { log.push_back("fade end"); }
    bool guiIdle() override { return idleGui; }
    void showGameOver() override { log.push_back("game over screen"); }
    bool gameOverAnswered() override { return gameOverDone; }
    void muteSystemBuses(bool on) override { log.push_back(on ? "mute" : "unmute"); }

    // Starts at one so that a pause, which takes one away, brings it to 0 and a test can tell that
    // from an untouched counter.
    std::int32_t operation = 1;
    bool answered = false;
    std::int32_t answer = 0;
    // The GUI counts as busy unless a test says otherwise, which drives the field reset into its
    // time limit instead of straight through.
    bool idleGui = false;
    bool gameOverDone = false;
    std::int32_t denyValue = 0;
    bool paused = false;
    int pauseCalls = 0;
    std::uint32_t zoneFlags = 0;
    std::int32_t mode = -1;
    bool skipMode = false;
    // A zone other than 100, because the idle pause and the 0x40 menu button act in zone 100 and
    // would otherwise disturb tests that are about something else.
    std::int32_t zone = 110;
    bool cinema = false;
    bool skipHint = false;
    bool canAct = true;
    std::uint64_t lastInput = 0;
    std::uint32_t station = 0;
    bool cameraOn = true;
    int talkStops = 0;
    // Done from the start, so a step that waits for the filter passes at its next update.
    // blockLoaded starts false for the opposite reason: the map-load wait has to hold until the
    // test lets it go.
    bool filterDone = true;
    bool blockLoaded = false;
    std::int32_t nextCamera = 40;
    // Questions leave no trace here, with commands being what is logged. Comparing the whole
    // vector therefore checks order, number and arguments together, and an extra command fails the
    // test as surely as a missing one.
    std::vector<std::string> log;
};

class ZoneInput : public ::testing::Test {
protected:
    void SetUp() override { vireo::ThreadUtil::initialize(); }
    // A machine resting in the state with nothing denying a pause.
    void Rest(z::ZoneStateMachine& machine, z::ZoneState state) {
        // The state comes first and the counter is cleared after it, because changing state can
        // itself move the deny counter. Cleared the other way round, a leftover count could keep
        // the next press from doing anything.
        machine.setState(state);
        n.denyValue = 0;
        machine.updateInput(100000, 0);  // past the input delay
    }
    // Time stands still unless a test advances this clock, so the limits can be checked to the
    // exact microsecond or millisecond.
    plat::os::testing::ManualClock clock;
    Neighbours n;
};

// The delay is 100000 in the unit of the first argument. A step of 99999 leaves the held button
// without effect; one more makes 100000, and the button held in that same step already counts. The
// delay is then used up and reads 0.
TEST_F(ZoneInput, EveryPressWaitsForTheInputDelay) {
    z::ZoneStateMachine machine(&n);
    machine.setState(z::STATE_FIELD_IDLE);
    n.denyValue = 0;
    machine.updateInput(99999, kPause);
    EXPECT_EQ(z::STATE_FIELD_IDLE, machine.getStateValue());
    machine.updateInput(1, kPause);
    EXPECT_EQ(z::STATE_FIELD_PAUSE_WAIT, machine.getStateValue());
    EXPECT_EQ(0, machine.inputDelay());
}

// The limit is strict: 180000000 microseconds since the last press is not enough and 180000001 is.
// The cases share one clock that is never set back, so the press made after Rest() gives each of
// them its own starting point.
TEST_F(ZoneInput, IdleInZone100RequestsAPauseAfterThreeMinutes) {
    struct Case {
        std::uint64_t idleMicroseconds;
        bool pressInBetween;
        bool canAct;
        z::ZoneState expected;
    };
    const Case cases[] = {
        {180000000, false, true, z::STATE_FIELD_IDLE},          // exactly three minutes: not yet
        {180000001, false, true, z::STATE_FIELD_PAUSE_WAIT},    // just over
        {180000001, true, true, z::STATE_FIELD_IDLE},           // a press restarts the count
        {180000001, false, false, z::STATE_FIELD_IDLE},         // the player cannot act
    };
    for (const Case& c : cases) {
        Neighbours local;
        // Copied into n rather than used directly, since the machine built below keeps working
        // with &n and the fixture's helper clears n as well.
        n = local;
        n.zone = 100;
        n.canAct = c.canAct;
        z::ZoneStateMachine machine(&n);
        Rest(machine, z::STATE_FIELD_IDLE);
        machine.updateInput(100000, 0x1);  // a press stamps the last-input time
        // With a press in between, 180000001 / 2 gives 90000000 before it and 90000001 after it.
        // The total is still over the limit, but the time since the last press is about half of
        // it, so no pause may follow.
        clock.AdvanceMicroseconds(c.pressInBetween ? c.idleMicroseconds / 2 : 0);
        if (c.pressInBetween) machine.updateInput(100000, 0x1);
        clock.AdvanceMicroseconds(c.pressInBetween ? c.idleMicroseconds / 2 + 1 : c.idleMicroseconds);
        machine.updateInput(100000, 0);
        EXPECT_EQ(c.expected, machine.getStateValue()) << c.idleMicroseconds << " " << c.pressInBetween;
    }
    // Outside zone 100 nobody waits for the idle player.
    Neighbours local;
    n = local;
    z::ZoneStateMachine machine(&n);
    Rest(machine, z::STATE_FIELD_IDLE);
    // More than twice the limit, with the default zone 110 and no button pressed, so the zone is
    // what keeps the machine idle here.
    clock.AdvanceMicroseconds(400000000);
    machine.updateInput(100000, 0);
    EXPECT_EQ(z::STATE_FIELD_IDLE, machine.getStateValue());
}

// With a period of 4 the first automatic press falls on frame 4 + 3 = 7. While the application is
// paused it takes three frames more and falls on frame 10.
TEST_F(ZoneInput, AutoPausePressesEveryPeriodPlusThreeFrames) {
    for (bool paused : {false, true}) {
        Neighbours local;
        n = local;
        z::ZoneStateMachine machine(&n);
        Rest(machine, z::STATE_FIELD_IDLE);
        // Set after Rest(), so the machine settles under the same conditions in both rounds and
        // the difference in frames comes from the pause alone.
        n.paused = paused;
        n.cameraOn = true;
        machine.setAutoPause(true, 4);
        const int expectedFrame = paused ? 10 : 7;
        int frame = 0;
        // The bound of 20 frames ends the loop if no press ever comes, and the test then fails on
        // the frame number instead of hanging.
        while (machine.getStateValue() == z::STATE_FIELD_IDLE && frame < 20) {
            ++frame;
            machine.updateInput(100000, kPause);  // a held press is masked between the auto presses
        }
        EXPECT_EQ(expectedFrame, frame) << paused;
        EXPECT_EQ(z::STATE_FIELD_PAUSE_WAIT, machine.getStateValue());
    }
}

// Either the skip mode or a running cinema is enough for the 0x4000 button to skip, but the event
// must already be in its pause state. GUI mode 5 puts the machine under the event rule; the
// default of -1 would not.
TEST_F(ZoneInput, EventModeSkipsWhenTheEventCanBeSkipped) {
    struct Case {
        bool skipMode;
        bool cinema;
        z::ZoneState state;
        z::ZoneState expected;
    };
    const Case cases[] = {
        {true, false, z::STATE_EVENT_ON_FIELD_PAUSE, z::STATE_EVENT_ON_FIELD_PAUSE_TO_SKIP},
        {false, true, z::STATE_EVENT_ON_FIELD_PAUSE, z::STATE_EVENT_ON_FIELD_PAUSE_TO_SKIP},
        {false, false, z::STATE_EVENT_ON_FIELD_PAUSE, z::STATE_EVENT_ON_FIELD_PAUSE},  // nothing to skip
        {true, false, z::STATE_EVENT_ON_FIELD_IDLE, z::STATE_EVENT_ON_FIELD_IDLE},     // no pause allowed
    };
    for (const Case& c : cases) {
        Neighbours local;
        n = local;
        n.mode = 5;
        n.skipMode = c.skipMode;
        n.cinema = c.cinema;
        z::ZoneStateMachine machine(&n);
        Rest(machine, c.state);
        machine.updateInput(100000, 0x4000);
        EXPECT_EQ(c.expected, machine.getStateValue()) << z::zoneStateName(c.state) << " " << c.skipMode;
    }
}

// The button also decides the menu's mode: 0x40 opens it with mode 1 and 0x10 with mode 0. Where
// no menu may open, neither the state nor the mode may change.
TEST_F(ZoneInput, MenuRuleOpensTheMainMenu) {
    struct Case {
        std::int32_t zone;
        std::uint32_t station;
        std::uint32_t buttons;
        z::ZoneState expected;
        std::int32_t menuMode;
    };
    const Case cases[] = {
        {100, 0, 0x40, z::STATE_MAIN_MENU_INIT, 1},
        {100, 0, 0x10, z::STATE_MAIN_MENU_INIT, 0},
        {110, 0, 0x10, z::STATE_MAIN_MENU_INIT, 0},
        {110, 0, 0x40, z::STATE_FIELD_IDLE, -1},  // the menu button only opens it in zone 100
        {100, 0x4, 0x40, z::STATE_FIELD_IDLE, -1},  // station flag bit 2 drops both
        {100, 0x4, 0x10, z::STATE_FIELD_IDLE, -1},
    };
    for (const Case& c : cases) {
        Neighbours local;
        n = local;
        n.zone = c.zone;
        n.station = c.station;
        z::ZoneStateMachine machine(&n);
        Rest(machine, z::STATE_FIELD_IDLE);
        // Puts in a value that neither button produces, so a -1 afterwards proves that the refused
        // press did not touch the mode.
        machine.setMainMenuMode(-1);
        machine.updateInput(100000, c.buttons);
        EXPECT_EQ(c.expected, machine.getStateValue()) << c.zone << " " << c.buttons;
        EXPECT_EQ(c.menuMode, machine.mainMenuMode()) << c.zone << " " << c.buttons;
    }
}

// A script that opens a menu of its own over the field holds the game in its pause: while the
// deny counter stands raised the menu buttons open no menu of the zone's (whose opening would
// take the pad from the script's screen); the pause released, they open it again.
TEST_F(ZoneInput, AScriptsGamePauseKeepsTheMenuButtonsFromOpeningTheZonesMenu) {
    for (const std::uint32_t buttons : {0x40u, 0x10u}) {
        Neighbours local;
        n = local;
        n.zone = 100;
        z::ZoneStateMachine machine(&n);
        Rest(machine, z::STATE_FIELD_IDLE);
        const std::int32_t before = n.denyValue;
        machine.requestPause(2);
        ASSERT_TRUE(n.paused);
        ASSERT_EQ(before + 1, n.denyValue);
        machine.updateInput(100000, buttons);
        EXPECT_EQ(z::STATE_FIELD_IDLE, machine.getStateValue()) << buttons;
        // Pressed a second time to show that the refusal lasts as long as the counter is raised,
        // rather than swallowing one press and letting the next through.
        machine.updateInput(100000, buttons);
        EXPECT_EQ(z::STATE_FIELD_IDLE, machine.getStateValue()) << buttons;
        // Talk prompts must be left alone too: a refused menu may not leave behind part of the
        // work of opening one.
        EXPECT_EQ(0, n.talkStops) << buttons;
        // Takes back what requestPause(2) did, with the same number: the application runs again
        // and the counter returns to its earlier value, which is what gives the buttons their
        // effect back.
        machine.resumeApplication(true, 2);
        EXPECT_FALSE(n.paused);
        EXPECT_EQ(before, n.denyValue);
        machine.updateInput(100000, buttons);
        EXPECT_EQ(z::STATE_MAIN_MENU_INIT, machine.getStateValue()) << buttons;
    }
}

// One request is carried through its numbered steps by repeated update() calls. The first pauses
// and raises the deny counter, three more reach step 4, and there it stays until the block is
// loaded. Four further updates undo everything in reverse and reach step 9, a closing delay before
// the machine returns to step 0.
TEST_F(ZoneInput, MapLoadWaitPausesUntilTheBlockIsLoaded) {
    z::ZoneStateMachine machine(&n);
    machine.setState(z::STATE_FIELD_IDLE);
    n.denyValue = 0;
    machine.requestMapLoad();
    machine.update(0);
    EXPECT_TRUE(n.paused);
    EXPECT_EQ(1, n.denyValue);
    for (int i = 0; i < 3; ++i) machine.update(0);  // filter in, done, camera off
    EXPECT_EQ(4, machine.mapLoadStep());
    // Each of these two updates sends the stall again, which is why "stall" stands twice in the
    // expected log before the single "go".
    machine.update(0);
    machine.update(0);
    EXPECT_EQ(4, machine.mapLoadStep());  // the block is not there yet: the player stalls
    n.blockLoaded = true;
    for (int i = 0; i < 4; ++i) machine.update(0);
    EXPECT_FALSE(n.paused);
    EXPECT_EQ(0, n.denyValue);
    EXPECT_EQ(9, machine.mapLoadStep());
    // The closing delay must be exceeded, not just reached: at 500 ms the step is still 9, and at
    // 501 ms the next updates bring it to 0.
    clock.AdvanceMilliseconds(500);
    machine.update(0);
    EXPECT_EQ(9, machine.mapLoadStep());
    clock.AdvanceMilliseconds(1);
    machine.update(0);
    machine.update(0);
    EXPECT_EQ(0, machine.mapLoadStep());
    const std::vector<std::string> expected = {"filter in 250", "camera 7 off", "stall", "stall", "go",
                                               "camera 7 on",   "filter out 200"};
    EXPECT_EQ(expected, n.log);
}

// A camera is switched off as soon as it is created. Releasing it posts "current 41 0" but keeps
// the number; destroying it deletes the camera and puts the number back to -1, the value for no
// camera.
TEST_F(ZoneInput, ZoneCameraIsMadeOnceAndReleased) {
    z::ZoneStateMachine machine(&n);
    EXPECT_EQ(-1, machine.zoneCamera());
    machine.releaseZoneCamera();  // no camera: nothing posted
    machine.createZoneCamera();
    machine.createZoneCamera();  // the previous one is deleted first
    EXPECT_EQ(41, machine.zoneCamera());
    machine.releaseZoneCamera();
    machine.destroyZoneCamera();
    EXPECT_EQ(-1, machine.zoneCamera());
    const std::vector<std::string> expected = {"create zsys-camera", "camera 40 off", "delete 40",
                                               "create zsys-camera", "camera 41 off", "current 41 0",
                                               "delete 41"};
    EXPECT_EQ(expected, n.log);
}

// The press pauses the application at once, while the state arrives one update later. By then the
// deny counter is back at 0 and the operation counter has dropped from 1 to 0. Blocking is checked
// after a further input step, and a guarded trigger is then refused.
TEST_F(ZoneInput, PauseInRestsInFieldPauseAndBlocks) {
    z::ZoneStateMachine machine(&n);
    Rest(machine, z::STATE_FIELD_IDLE);
    machine.updateInput(100000, kPause);
    ASSERT_EQ(z::STATE_FIELD_PAUSE_WAIT, machine.getStateValue());
    EXPECT_TRUE(n.paused);
    machine.update(0);  // action 0: the pause is done
    EXPECT_EQ(z::STATE_FIELD_PAUSE, machine.getStateValue());
    EXPECT_EQ(0, n.denyValue);
    EXPECT_EQ(0, n.operation);
    machine.updateInput(1, 0);
    EXPECT_TRUE(machine.isBlocked());
    EXPECT_FALSE(machine.sendTriggerGuarded(z::TRG_MAIN_MENU_INIT_REQ, 0, ""));
    n.paused = false;  // an encounter on the main thread of a paused game is an internal error
    EXPECT_FALSE(machine.sendTriggerAtEncount(z::TRG_ENCOUNT_REQ, 0, ""));
    EXPECT_EQ(z::STATE_FIELD_PAUSE, machine.getStateValue());
}

// Answer 1 keeps the game in its pause and answer 0 carries out the reset. In both cases the
// dialog closes and the state is STATE_FIELD_PAUSE again at once; the reset itself goes on in the
// runner, whose count tells whether work is left.
TEST_F(ZoneInput, FieldResetQuestion) {
    for (std::int32_t answer : {1, 0}) {
        SCOPED_TRACE(answer);
        Neighbours local;
        n = local;
        z::ZoneStateMachine machine(&n);
        machine.setState(z::STATE_FIELD_PAUSE);
        n.denyValue = 0;
        machine.setState(z::STATE_FIELD_PAUSE_TO_RESET);  // deny +1 and the question
        EXPECT_EQ(2, n.denyValue);                          // the pause state's exit counts too
        machine.update(0);
        machine.update(0);
        EXPECT_EQ(1u, n.log.size());  // waiting for the answer
        n.answered = true;
        n.answer = answer;
        machine.update(0);
        EXPECT_EQ(z::STATE_FIELD_PAUSE, machine.getStateValue());
        if (answer != 0) {
            machine.update(0);
            machine.update(0);
            EXPECT_EQ(0, machine.runner().count());
            EXPECT_EQ((std::vector<std::string>{"dialog open", "dialog close"}), n.log);
            continue;
        }
        machine.update(0);
        // This wait is met on reaching its limit: nothing new is logged at 1399 ms, and the fade
        // follows at 1400 ms. The update before it is needed to start the wait.
        clock.AdvanceMilliseconds(1399);
        machine.update(0);
        EXPECT_EQ(2u, n.log.size());  // the answer waits 1.4 s
        clock.AdvanceMilliseconds(1);
        machine.update(0);
        machine.update(0);
        machine.update(0);  // the GUI is busy: waits up to 5 s
        EXPECT_EQ(1, machine.runner().count());
        // idleGui stays false for the whole test, so it is the time limit that lets the reset go
        // on to "main reset" and "main trigger 14".
        clock.AdvanceMilliseconds(5000);
        machine.update(0);
        machine.update(0);
        EXPECT_EQ(0, machine.runner().count());
        const std::vector<std::string> expected = {"dialog open", "dialog close", "fade", "filter out 200",
                                                   "main reset", "main trigger 14"};
        EXPECT_EQ(expected, n.log);
    }
}

// Six updates bring up the screen and then wait on it with the game paused. After the answer,
// eight more are enough to finish: the buses are muted before the main game-over flag and unmuted
// before the final trigger. The pause is lifted, yet one deny remains.
TEST_F(ZoneInput, GameOverWaitsForItsScreenThenEndsThePlay) {
    z::ZoneStateMachine machine(&n);
    machine.setState(z::STATE_FIELD_GAME_OVER);
    for (int i = 0; i < 6; ++i) machine.update(0);
    EXPECT_TRUE(n.paused);
    EXPECT_EQ(1, machine.runner().count());
    n.gameOverDone = true;
    for (int i = 0; i < 8; ++i) machine.update(0);
    EXPECT_FALSE(n.paused);
    EXPECT_EQ(0, machine.runner().count());
    const std::vector<std::string> expected = {"fade end", "game over screen", "fade", "mute", "main game over",
                                               "fade", "unmute", "main trigger 14"};
    EXPECT_EQ(expected, n.log);
    EXPECT_EQ(1, n.denyValue);
}

// The first update must leave the state as it is, so code that follows this state can count on
// seeing it for one whole update.
TEST_F(ZoneInput, TimeStopEndReturnsToFieldIdleOnItsSecondStep) {
    z::ZoneStateMachine machine(&n);
    machine.setState(z::STATE_GPTIMESTOP_UNINIT);
    machine.update(0);
    EXPECT_EQ(z::STATE_GPTIMESTOP_UNINIT, machine.getStateValue());
    machine.update(0);
    EXPECT_EQ(z::STATE_FIELD_IDLE, machine.getStateValue());
}

}  // namespace
