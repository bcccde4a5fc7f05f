// The heroine's scene control driven frame by frame through a double of her actor, the pad,
// the scene and the field: move levels, the start-up input locks, scripted input, weapon-draw
// refusals, the stuck watch, the ride's move scale, the camera stick's dead zones, the camera
// hand-over and the idle motion.
#include <app/common/field/FieldInterface.h>
#include <app/common/field/PlayerController.h>
#include <app/common/field/PlayerFieldServices.h>
#include <app/common/field/PlayerObjectController.h>
#include <gtest/gtest.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "PlayerDoubles.h"

namespace vireo::field::test {
namespace {

class RecordingListener : public FieldPlayerControllerEvent {
public:
    explicit RecordingListener(std::vector<std::string>* log) : log_(log) {}
    void onUpdate(scene::SceneActor*) override { log_->push_back("update"); }
    void onLateUpdate(scene::SceneActor*) override { log_->push_back("late"); }
    bool isActive(scene::SceneActor*) override { return active; }
    bool active = true;

private:
    std::vector<std::string>* log_;
};

class PlayerObjectControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        FieldInterface::create();
        player_ = PlayerController::getInstance();
        ASSERT_NE(nullptr, player_);
        player_->setPlayer(3, 0x10003, -1, -1);
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        control_ = std::make_unique<PlayerObjectController>(m, nullptr);
        control_->setHost(&a_);
    }
    void TearDown() override {
        control_.reset();
        FieldInterface::destroy();
    }
    void frame(std::int32_t n = 1) {
        for (std::int32_t i = 0; i < n; ++i) {
            control_->updateFrame(nullptr);
            control_->lateUpdate(nullptr);
        }
    }
    // Past the start-up locks of the sticks (200 ms) and the buttons (800 ms).
    void unlock() {
        const PlayerPad held = a_.pad;
        a_.pad = PlayerPad{};
        frame(8);
        a_.pad = held;
        a_.posted145.clear();
        a_.motions.clear();
    }
    ActorDouble a_;
    PlayerController* player_ = nullptr;
    std::unique_ptr<PlayerObjectController> control_;
};

TEST_F(PlayerObjectControllerTest, StickLengthGivesTheMoveLevelAndDashPaysItsDrain) {
    unlock();
    const struct {
        float stick;
        std::uint32_t held;
        bool pays;
        std::int32_t level;
        std::size_t hints;
    } cases[] = {
        {0.29f, 0, true, 0, 0},         {0.3f, 0, true, 1, 0},          {0.97f, 0, true, 1, 0},
        {0.98f, 0, true, 2, 0},         {0.98f, kPadDash, true, 3, 0},  {0.98f, 0x200, true, 3, 0},
        {0.98f, kPadDash, false, 2, 1}, {0.98f, kPadDash, false, 2, 1},  // the hint shows once while it is
                                                                         // showing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stick);
        a_.pad.leftX = 0.0f;
        a_.pad.leftY = c.stick;
        a_.pad.held = c.held;
        a_.pays = c.pays;
        frame();
        EXPECT_EQ(c.level, a_.level);
        EXPECT_EQ(c.hints, a_.hints.size());
        EXPECT_NEAR(c.stick, player_->stickMagnitude(), 1e-6f);
    }
    ASSERT_EQ(1u, a_.hints.size());
    EXPECT_EQ(2, a_.hints[0].first);
    EXPECT_EQ(1000, a_.hints[0].second);
    // The move is the stick through the camera, flattened and scaled by its length.
    EXPECT_EQ(0.0f, a_.lastMove[1]);
    EXPECT_NEAR(0.98f, std::hypot(a_.lastMove[0], a_.lastMove[2]), 1e-5f);
}

TEST_F(PlayerObjectControllerTest, StartUpLocksReadZeroAndScriptedInputReplacesTheStick) {
    a_.pad.leftY = 1.0f;
    a_.pad.pressed = kPadAction;
    a_.pad.held = kPadAction;
    // 100 ms a frame: the sticks read zero for two frames, the buttons for eight.
    for (std::int32_t f = 1; f <= 9; ++f) {
        frame();
        SCOPED_TRACE(f);
        EXPECT_EQ(f <= 2 ? 0.0f : 1.0f, player_->stickMagnitude());
        // Button 11 queues the draw-and-strike only once its lock is over.
        EXPECT_EQ(f <= 8, player_->fieldActionState() == kActionAway);
    }

    // With the scripted-input bit the controller's input replaces the pad's left stick.
    a_.mode = 1u << 1;
    const float scripted[4] = {0.0f, 0.5f, 0.0f, 0.0f};
    player_->setScriptedInput(scripted);
    frame();
    EXPECT_NEAR(0.5f, player_->stickMagnitude(), 1e-6f);
    EXPECT_EQ(1, a_.level);
}

TEST_F(PlayerObjectControllerTest, WeaponDrawRefusals) {
    const struct {
        const char* what;
        std::int32_t code;
        std::uint32_t mode;
        std::uint32_t eventFlags;
        std::int32_t scripts;
        bool riding, mountIdle;
        const char* playing;
        std::int32_t pages;
        bool refusedBit;  // flag bit 3 set afterwards
    } cases[] = {
        {"769", 769, 0, 0, 0, false, true, "", 0, true},
        {"771", 771, 0, 0, 0, false, true, "", 0, true},
        {"32783", 32783, 0, 0, 0, false, true, "", 0, true},
        {"scripted input", 0, 1u << 1, 0, 0, false, true, "", 0, true},
        {"event flag 3", 0, 0, PlayerController::kEventNoWeaponDraw, 0, false, true, "", 0, true},
        {"safe-action script", 0, 0, 0, 1, false, true, "", 0, false},  // input not live: bits cleared
        {"busy mount", 0, 0, 0, 0, true, false, "", 0, true},
        {"z_wep_in", 0, 0, 0, 0, false, true, "z_wep_in", 0, true},
        {"five pages", 0, 0, 0, 0, false, true, "", 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        a_ = ActorDouble{};
        SetUp();
        unlock();
        a_.code = c.code;
        a_.mode = c.mode;
        player_->setEventFlags(c.eventFlags);
        a_.scripts = c.scripts;
        a_.riding = c.riding;
        a_.mountIsIdle = c.mountIdle;
        if (*c.playing) a_.playing.insert(c.playing);
        a_.pages = c.pages;
        a_.stateBits.insert(0);  // the draw request
        control_->updateFrame(nullptr);
        EXPECT_TRUE(a_.posted145.empty());
        EXPECT_EQ(c.refusedBit, a_.flags.count(3) != 0);
        EXPECT_EQ(0u, a_.stateBits.count(0)) << "the request is taken";
        EXPECT_EQ(0u, control_->lastAttackTime());
    }

    // Allowed in root state 33 with the stick pointing backwards: slow draw, parameter 0.
    TearDown();
    a_ = ActorDouble{};
    SetUp();
    unlock();
    a_.root = 33;
    a_.pad.leftY = 0.8f;
    a_.sector = 2;
    a_.stateBits.insert(0);
    control_->updateFrame(nullptr);
    ASSERT_EQ(1u, a_.posted145.size());
    EXPECT_EQ(kMotionDraw | 2 << 24, a_.posted145[0]);
    ASSERT_FALSE(a_.draws.empty());
    EXPECT_EQ(0.3f, a_.draws.back().speed);
    EXPECT_EQ(0.0f, a_.draws.back().parameter);
    EXPECT_EQ(0, a_.draws.back().low);
    EXPECT_EQ(a_.now, control_->lastAttackTime());
    EXPECT_EQ(1u, a_.stateBits.count(35));
    // Forwards in the same state and in the climb states.
    const struct {
        std::int32_t root, sector;
        float parameter;
        std::int32_t low;
    } draws[] = {{33, 0, 2.1f, 2}, {45, 0, 1.05f, 3}, {1, 2, 2.1f, 2}};
    for (const auto& d : draws) {
        a_.root = d.root;
        a_.sector = d.sector;
        a_.stateBits.insert(0);
        control_->updateFrame(nullptr);
        EXPECT_EQ(0.0f, a_.draws.back().speed);
        EXPECT_EQ(d.parameter, a_.draws.back().parameter);
        EXPECT_EQ(d.low, a_.draws.back().low);
    }
}

TEST_F(PlayerObjectControllerTest, SwimmingInPlaceWarpsBackToTheLastSafePosition) {
    unlock();
    a_.code = 5;
    a_.pad = PlayerPad{};
    a_.frameMs = 1000.0f / 32.0f * 30.0f / 10.0f;  // 0.1 of a field second a frame
    frame(1);                                      // takes the anchor
    a_.position[0] = 0.1f;                         // within 0.15 m
    frame(95);
    EXPECT_TRUE(a_.warps.empty()) << "9.6 s of standing still";
    frame(6);
    ASSERT_EQ(1u, a_.warps.size());
    EXPECT_EQ("1,2,3", a_.warps[0]);
    EXPECT_EQ((std::vector<std::string>{"3 0.0000 0.0000", "3 1.0000 0.2669"}), a_.posted212);
    // Moving more than 0.15 m restarts the watch; another action code keeps it at 0.
    a_.warps.clear();
    for (std::int32_t i = 0; i < 120; ++i) {
        a_.position[0] = (i % 2) ? 0.5f : 0.0f;
        frame();
    }
    a_.code = 0;
    frame(120);
    EXPECT_TRUE(a_.warps.empty());
}

TEST_F(PlayerObjectControllerTest, RidingInWalkModeKeepsTheMoveScaleWithinItsRange) {
    std::vector<std::string> log;
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    control_ = std::make_unique<PlayerObjectController>(m, new RecordingListener(&log));
    control_->setHost(&a_);
    unlock();
    a_.riding = true;
    a_.pad.leftY = 1.0f;
    float lowest = 1.0f;
    for (std::int32_t i = 0; i < 100; ++i) {
        a_.walk = i < 60;
        frame();
        lowest = std::min(lowest, control_->moveScale());
        EXPECT_GE(control_->moveScale(), 0.65f);
        EXPECT_LE(control_->moveScale(), 1.0f);
    }
    EXPECT_NEAR(0.65f, lowest, 1e-5f);
    EXPECT_NEAR(1.0f, control_->moveScale(), 1e-5f);
    // The listener is told after each update and late update.
    EXPECT_EQ("update", log[0]);
    EXPECT_EQ("late", log[1]);
    EXPECT_EQ(2u * 108u, log.size());
}

TEST_F(PlayerObjectControllerTest, CameraStickDeadZonesAndTheCameraHandOver) {
    PlayerTuning tuning;
    tuning.deadZoneX = tuning.deadZoneY = 0.2f;
    player_->setTuning(tuning);
    const struct { float v, out; } cases[] = {{0.2f, 0.0f}, {1.0f, 1.0f}, {-0.6f, -0.5f}, {0.1f, 0.0f}};
    unlock();
    for (const auto& c : cases) {
        a_.pad.rightX = c.v;   // the right stick's x as the pad gives it
        a_.pad.rightY = -c.v;  // its y negated unless mode bit 2 is set
        frame();
        EXPECT_NEAR(c.out, a_.cameraStick[0], 1e-6f);
        EXPECT_NEAR(c.out, a_.cameraStick[1], 1e-6f);
    }

    // Camera follow: the request goes to the camera with bit 10, bit 0 while moving, and a
    // frame's motion above 0.005 squared marks a camera change.
    player_->setCameraFollow(true);
    a_.root = 2;  // root states 1, 3, 10 and 11 hold the heroine still
    a_.requests.clear();
    a_.pad.leftY = 1.0f;
    a_.position[2] = 1.0f;
    frame();
    ASSERT_EQ(1u, a_.requests.size());
    EXPECT_NE(0u, a_.requests[0].flags & FieldCameraRequest::kMoving);
    EXPECT_NE(0u, a_.requests[0].flags & (1u << 10));
    EXPECT_EQ(1u, a_.stateBits.count(20));
    a_.position[2] += 0.05f;  // 0.0025 squared: no change
    frame();
    EXPECT_EQ(0u, a_.stateBits.count(20));
    a_.pad.leftY = 0.0f;
    frame(2);
    EXPECT_EQ(0u, a_.requests.back().flags & FieldCameraRequest::kMoving);
    // The late update records the matrices and the special camera mode follows swimming.
    float world[16];
    player_->copyWorldMatrix(world);
    EXPECT_NEAR(1.05f, world[14], 1e-6f);
    a_.code = 5;
    frame();
    EXPECT_TRUE(a_.special);
    a_.code = 0;
    frame();
    EXPECT_FALSE(a_.special);
}

TEST_F(PlayerObjectControllerTest, IdleMotionAndTheIdleNotices) {
    unlock();
    ASSERT_FALSE(a_.idleNotices.empty());
    EXPECT_FALSE(a_.idleNotices.front()) << "the first live frame is busy";
    a_.idleNotices.clear();
    player_->setPathMoveMark(true);
    control_->lateUpdate(nullptr);
    EXPECT_EQ(std::vector<std::string>{"z_idle9"}, a_.played);
    EXPECT_EQ(std::vector<std::int32_t>{kRequestIdleNine}, a_.requested);
    // The mark is cleared at each update; motion state 1 with action 32817 posts the end.
    control_->updateFrame(nullptr);
    EXPECT_FALSE(player_->pathMoveMark());
    a_.motionStateValue = 1;
    a_.code = 32817;
    control_->lateUpdate(nullptr);
    EXPECT_EQ((std::vector<std::int32_t>{kRequestIdleNine, kRequestIdleEnd}), a_.requested);
    // Live input: idle only after more than 1,000 ms without a busy frame.
    a_.idleNotices.clear();
    a_.now += 1'000'000;
    control_->lateUpdate(nullptr);
    a_.now += 1'000;
    control_->lateUpdate(nullptr);
    a_.mayAct = false;
    control_->updateFrame(nullptr);
    control_->lateUpdate(nullptr);
    EXPECT_EQ((std::vector<bool>{true, true}), a_.idleNotices);
    EXPECT_EQ(0u, control_->idleSince());
}

TEST_F(PlayerObjectControllerTest, HeadControllersOnTheNeckFollowTheCameraAndTheTalkPartner) {
    frame();
    ASSERT_EQ(2u, a_.joints.size());
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ("k_kubi", a_.joints[i].joint);
        EXPECT_EQ(1.0f, a_.joints[i].weight);
        EXPECT_EQ(51400, a_.joints[i].blend);
        EXPECT_EQ(2, a_.joints[i].targetMode);
    }
    EXPECT_EQ(1, a_.joints[0].kind);
    EXPECT_EQ(257, a_.joints[1].kind);
    EXPECT_EQ(0, player_->headController(0));
    EXPECT_EQ(1, player_->headController(1));
    frame();
    EXPECT_EQ(2u, a_.joints.size()) << "made once";

    // The first follows the camera's look point from the actor's raised position (no "head"
    // joint: height / 16 - 0.1 above her), mirrored to the front when the point is behind.
    const struct {
        std::int32_t root, cameraMode;
        bool mayAct;
        float lookZ;
        bool enabled;
        float aimZ;
    } cases[] = {
        {1, 2, true, 10.0f, true, 10.0f}, {1, 11, true, -10.0f, true, 10.0f},
        {771, 2, true, 5.0f, true, 5.0f}, {12, 2, true, 5.0f, false, 5.0f},
        {45, 2, true, 5.0f, true, 5.0f},  {1, 3, true, 5.0f, false, 5.0f},
        {1, 2, false, 5.0f, false, 5.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        a_.root = c.root;
        a_.cameraModeValue = c.cameraMode;
        a_.mayAct = c.mayAct;
        a_.look[2] = c.lookZ;
        control_->lateUpdate(nullptr);
        EXPECT_EQ(c.enabled, a_.joints[0].enabled);
        EXPECT_NEAR(c.aimZ, a_.joints[0].aim[2], 1e-5f);
        EXPECT_NEAR(1.5f, a_.joints[0].aim[1], 1e-5f);
    }
    // The second: the look-at locator while motion flag 3 is set, else the talk partner.
    const struct {
        bool flag3, locator, partner, enabled;
    } looks[] = {{true, true, false, true},
                 {true, false, true, false},
                 {false, false, true, true},
                 {false, true, false, false}};
    for (const auto& l : looks) {
        a_.flag3 = l.flag3;
        a_.locator = l.locator;
        a_.partner = l.partner;
        control_->lateUpdate(nullptr);
        EXPECT_EQ(l.enabled, a_.joints[1].enabled);
        if (l.enabled) {
            EXPECT_EQ(4.0f, a_.joints[1].aim[2]);
        }
    }
}

TEST_F(PlayerObjectControllerTest, AutoMoveSteersWithoutInputAndTheWarpTakesTheStoredMatrix) {
    unlock();
    a_.mayAct = false;  // no live input: only the scripted move moves her
    a_.root = 2;
    const struct {
        float x, z;
        std::int32_t mode;
        float length;
        std::int32_t level;
    } cases[] = {{10, 0, 1, 1.0f, 2}, {10, 0, 0, 0.6f, 1}, {0.5f, 0.5f, 1, 0.0f, 0}};
    for (const auto& c : cases) {
        const float target[4] = {c.x, 0, c.z, 1};
        player_->setAutoMove(false, target, 1.0f, c.mode);  // the default services: no own movement
        ASSERT_FALSE(player_->autoMoveActive());
    }
    Neighbours services;
    setPlayerFieldServices(&services);
    for (const auto& c : cases) {
        const float target[4] = {c.x, 0, c.z, 1};
        player_->setAutoMove(true, target, 1.0f, c.mode);
        frame();
        EXPECT_NEAR(c.length, player_->stickMagnitude(), 1e-5f);
        EXPECT_EQ(c.level, a_.level);
    }
    EXPECT_NEAR(0.0f, a_.lastMove[2], 1e-6f) << "straight along x towards the first targets";
    const float target[4] = {0, 0, 0, 1};
    player_->setAutoMove(false, target, 1.0f, 0);
    frame();
    EXPECT_EQ(0, a_.level);
    setPlayerFieldServices(nullptr);

    // The warp bit takes the field's stored matrix and a fresh transform when flag 10 asks.
    a_.stateBits.insert(1);
    a_.flags.insert(10);
    frame();
    EXPECT_EQ(std::vector<std::string>{"7,8,9"}, a_.matrices);
    EXPECT_EQ(0u, a_.stateBits.count(1));
    EXPECT_EQ(0u, a_.flags.count(10));
    EXPECT_EQ(1, a_.freshTransforms);
}

TEST_F(PlayerObjectControllerTest, TheHeroinesEffectIsFinishedOnceAndWaitsForARefusedDrawInTheSlowStates) {
    // Without live input the weapon bits are cleared after the effect step: the first frame
    // finds bit 3 set and waits, the second finishes the effect.
    player_->setEffectHandle(44);
    a_.root = 5;
    a_.flags.insert(3);
    a_.mayAct = false;
    control_->updateFrame(nullptr);
    EXPECT_TRUE(a_.finished.empty());
    EXPECT_EQ(44, player_->effectHandle());
    control_->updateFrame(nullptr);  // bit 3 now clear
    EXPECT_EQ(std::vector<std::int32_t>{44}, a_.finished);
    EXPECT_EQ(-1, player_->effectHandle());
    control_->updateFrame(nullptr);
    EXPECT_EQ(1u, a_.finished.size());
    // Outside the slow states the effect goes at once.
    player_->setEffectHandle(45);
    a_.root = 1;
    a_.flags.insert(3);
    control_->updateFrame(nullptr);
    EXPECT_EQ((std::vector<std::int32_t>{44, 45}), a_.finished);
}

TEST_F(PlayerObjectControllerTest, HeightWatchMarksADropOrARiseOnceInTheSlowStates) {
    player_->setCameraFollow(true);
    unlock();
    a_.root = 5;
    a_.heightAnswers = true;
    const struct {
        float y;
        bool drop, rise;
    } steps[] = {{0.0f, false, false}, {-0.5f, false, false}, {-2.5f, true, false}, {1.0f, true, true}};
    for (const auto& st : steps) {
        a_.position[1] = st.y;
        frame();
        EXPECT_EQ(st.drop, control_->dropFlag()) << st.y;
        EXPECT_EQ(st.rise, control_->riseFlag()) << st.y;
    }
    EXPECT_NE(0u, a_.requests.back().flags & (1u << 8));
    EXPECT_EQ(0u, a_.requests.back().flags & (1u << 9)) << "the drop goes first";
    // Out of the slow states both clear; back in, a rise above 0.6 (a drop of 1 is within the
    // limit of 2) is marked.
    a_.root = 2;
    frame();
    EXPECT_FALSE(control_->dropFlag());
    a_.root = 5;
    a_.position[1] = 0.0f;
    frame();
    a_.position[1] = 0.7f;
    frame();
    EXPECT_TRUE(control_->riseFlag());
    EXPECT_NE(0u, a_.requests.back().flags & (1u << 9));
    EXPECT_EQ(0.0f, a_.requests.back().cameraOffset.y) << "the anchor goes with the mark";
    a_.position[1] = -1.0f;
    frame();
    EXPECT_FALSE(control_->dropFlag());
}

TEST_F(PlayerObjectControllerTest, HandOverWithoutFollowTheTimerEventAndTheAltModeReport) {
    plat::os::testing::DebugOutputCapture capture;
    unlock();
    a_.root = 2;
    // Without the follow bit: only a camera-state or live change hands the request over, and
    // only once she has moved more than 0.01 m since the last hand-over.
    a_.requests.clear();
    a_.cameraStateValue = 7;
    a_.position[0] = 1.0f;
    frame();
    ASSERT_EQ(1u, a_.requests.size());
    EXPECT_EQ(0u, a_.requests[0].flags & (1u << 10));
    a_.cameraStateValue = 8;
    a_.position[0] = 1.005f;
    frame();
    EXPECT_EQ(1u, a_.requests.size()) << "moved only 5 mm";
    a_.cameraStateValue = 9;
    a_.position[0] = 1.02f;
    frame();
    EXPECT_EQ(2u, a_.requests.size());
    frame();
    EXPECT_EQ(2u, a_.requests.size()) << "no change";

    // Following without live input: the one-shot timer posts the field's timer event once.
    player_->setCameraFollow(true);
    frame();  // the live flag stays set: handed over
    a_.mayAct = false;
    frame();  // live changed: handed over
    player_->startTimer(100, 0);
    a_.sceneMs = 50;
    frame();
    EXPECT_EQ(0, a_.timerEvents);
    a_.sceneMs = 101;
    frame(2);
    EXPECT_EQ(1, a_.timerEvents);

    // The alternate-mode marker left set while she acts is reported with the frame counter.
    const bool logWasOn = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
    setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
    a_.mayAct = true;
    a_.altMode = true;
    capture.Clear();
    frame();
    EXPECT_NE(std::string::npos, capture.Text().find("fldaに戻し忘れていませんか？ (2a)"));
    setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn);
}

TEST_F(PlayerObjectControllerTest, TurnInPlaceRunsWhileTheStickIsShort) {
    unlock();
    const float target[4] = {4, 0, 6, 1};
    player_->setTurn(target, true, false);
    player_->setTurnInPlace(true);
    a_.pad.leftY = 0.1f;
    a_.root = 2;
    frame();
    EXPECT_EQ((std::vector<std::string>{"to 4,6 10 1", "55 0 54"}), a_.turns);
    EXPECT_EQ(1, a_.level);
    frame();  // the pending turn is taken once; the run turn gives level 2
    player_->setTurn(target, false, true);
    frame();
    EXPECT_EQ(2u, a_.turns.size());
    EXPECT_EQ(2, a_.level);
    // A long stick moves instead.
    a_.pad.leftY = 0.5f;
    frame();
    EXPECT_EQ(1, a_.level);
    EXPECT_EQ(2u, a_.turns.size());
}

TEST_F(PlayerObjectControllerTest, WithoutInputTheMotionRequestIsTheLevelAndTheStanceIsReset) {
    unlock();
    a_.mayAct = false;
    player_->setMotionRequest(3);
    a_.pad.leftY = 1.0f;
    frame();
    EXPECT_EQ(3, a_.level);
    EXPECT_EQ(0, player_->motionRequest()) << "a one-frame request";
    EXPECT_EQ(1, a_.stanceResets);
    EXPECT_EQ(0.0f, player_->stickMagnitude());
    a_.sceneFlags = {4};
    frame();
    EXPECT_EQ(0, a_.level);
    EXPECT_EQ(1, a_.stanceResets) << "scene flag 4 keeps the stance";
}

TEST_F(PlayerObjectControllerTest, TheDataSheetsPlayerFlagsFollowInputAndTheActionCode) {
    const struct {
        bool flag9, mayAct;
        std::int32_t code;
        bool live, acting;
    } cases[] = {{false, true, 0, true, false},   {false, false, 5, false, true},
                 {false, true, 769, true, false}, {false, true, 34, true, false},
                 {false, true, 50, true, false},  {false, true, 32817, true, false},
                 {false, true, 771, true, true},  {true, false, 0, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        if (c.flag9)
            a_.flags.insert(9);
        else
            a_.flags.erase(9);
        a_.mayAct = c.mayAct;
        a_.code = c.code;
        control_->updateFrame(nullptr);
        EXPECT_EQ(c.live, a_.sheetLive);
        EXPECT_EQ(c.acting, a_.sheetActing);
    }
}

TEST_F(PlayerObjectControllerTest, OtherThreadsPushAndReadWhileTheSceneThreadRunsTheControl) {
    // A zone-like thread and a message-like thread push events and read the heroine's matrix
    // and state bits while the scene thread runs 1,000 frames: the queue never holds more than
    // eight, and a matrix read never mixes two frames (her position is (f, f, f) in frame f).
    unlock();
    a_.root = 2;
    std::atomic<bool> done{false};
    std::atomic<std::int32_t> torn{0}, overfull{0}, accepted{0};
    auto other = [&](std::int32_t event) {
        while (!done.load()) {
            if (player_->pushEvent(event)) accepted.fetch_add(1);
            float m[16];
            player_->copyWorldMatrix(m);
            if (m[12] != m[13] || m[13] != m[14]) torn.fetch_add(1);
            if (player_->eventCount() > PlayerController::kEventQueueSize) overfull.fetch_add(1);
            (void)player_->isGrounded();
            std::this_thread::yield();
        }
    };
    std::thread zone(other, 13), messages(other, 14);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (accepted.load() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    std::int32_t frames = 0;
    for (; frames < 1000 && std::chrono::steady_clock::now() < deadline; ++frames) {
        a_.position[0] = a_.position[1] = a_.position[2] = float(frames);
        frame();
        std::this_thread::yield();
    }
    done = true;
    zone.join();
    messages.join();
    EXPECT_EQ(1000, frames);
    EXPECT_EQ(0, torn.load());
    EXPECT_EQ(0, overfull.load());
    EXPECT_GT(accepted.load(), 0);
    EXPECT_LE(player_->eventCount(), PlayerController::kEventQueueSize);
}

TEST_F(PlayerObjectControllerTest, TheCarrierMatrixAndTheRestTimer) {
    a_.carrierM[13] = 4.0f;
    a_.frameMs = 1000.0f / 32.0f * 30.0f;  // one field second a frame
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1};
    player_->setWorldMatrix(m);
    player_->startRest(77, 5);
    player_->setRestMarkerAndWideNotice(6, true);
    player_->startRest(78, 7);
    EXPECT_FALSE(player_->wideNotice()) << "a rest clears the wide notice";
    EXPECT_EQ(78, player_->restValue());
    EXPECT_EQ(7, player_->restMarker());
    float rest[4];
    player_->restPosition(rest);
    EXPECT_EQ(3.0f, rest[1]);
    EXPECT_TRUE(player_->isRestTimerOver15());
    frame(15);
    EXPECT_NEAR(15.0f, player_->restTimer(), 1e-3f);
    EXPECT_FALSE(player_->isRestTimerOver15());
    frame(20);
    EXPECT_EQ(0.0f, player_->restTimer()) << "never below 0";
    float carrier[16];
    player_->carrierMatrix(carrier);
    EXPECT_EQ(4.0f, carrier[13]);
}

TEST_F(PlayerObjectControllerTest, EachLateUpdateGivesTheHeroinesPositionToTheNavigationMap) {
    a_.position[0] = 3.0f, a_.position[1] = -1.5f, a_.position[2] = 8.0f;
    control_->lateUpdate(nullptr);
    a_.position[2] = 9.0f;
    control_->updateFrame(nullptr);
    EXPECT_EQ(1u, a_.navigationPositions.size());  // the update alone gives nothing
    control_->lateUpdate(nullptr);
    EXPECT_EQ((std::vector<std::array<float, 4>>{{3.0f, -1.5f, 8.0f, 1.0f}, {3.0f, -1.5f, 9.0f, 1.0f}}),
              a_.navigationPositions);
}

TEST_F(PlayerObjectControllerTest, NothingRunsWithoutTheHeroinesSceneObject) {
    std::vector<std::string> log;
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    auto* listener = new RecordingListener(&log);
    control_ = std::make_unique<PlayerObjectController>(m, listener);
    control_->setHost(&a_);
    player_->setPlayer(-1, -1, -1, -1);
    a_.pad.leftY = 1.0f;
    frame(20);
    EXPECT_EQ(-1, a_.level);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(a_.navigationPositions.empty());
    // An inactive listener is not called.
    player_->setPlayer(3, 0x10003, -1, -1);
    listener->active = false;
    frame();
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace vireo::field::test
