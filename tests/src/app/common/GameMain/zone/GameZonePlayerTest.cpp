// The zone asks the field whether the player may act, whether it exists, and for its
// navigation target back, steps its start-up, suspends its objects, ends its talk and keeps
// its GUI-mask counter; its idle pause, map-load stall and encounter statuses go to the
// player controller.
#include <app/common/GameMain/battle/GameBattleServices.h>
#include <app/common/GameMain/zone/GameZoneServices.h>
#include <app/common/GameMain/zone/GameZoneStateServices.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/field/FieldApiClock.h>
#include <app/common/field/FieldBGMPriorityManager.h>
#include <app/common/field/FieldCameraController.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/io/Hid.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/zone/ZoneStateMachine.h>
#include <gtest/gtest.h>
#include <plat/os/Clock.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DelegateQueue.h>
#include <util/lib_sys/ThreadUtil.h>

#include <memory>
#include <string>
#include <vector>

#include "../../scene/SceneFixture.h"

namespace vireo {
namespace {

// A zone's play-log count (zone 110's entries) is one more in the field's play logger.
TEST(GameZonePlayerTest, AZonesPlayLogCountGoesToTheFieldsPlayLogger) {
    initDebugLog();
    GameZoneServices zone(nullptr);
    zone.addPlayLogCount(10);  // no field root: nothing
    field::FieldInterface::create();
    const std::int32_t before = field::api::GetPlayLogValue(10);
    zone.addPlayLogCount(10);
    zone.addPlayLogCount(10);
    EXPECT_EQ(before + 2, field::api::GetPlayLogValue(10));
    EXPECT_EQ(0, field::api::GetPlayLogValue(11));
    field::FieldInterface::destroy();
}

TEST(GameZonePlayerTest, PlayerCanActFollowsTheFieldsOperationTest) {
    initDebugLog();
    GameZoneStateServices zone(nullptr);
    EXPECT_FALSE(zone.playerCanAct());  // no field root
    field::FieldInterface* root = field::FieldInterface::create();
    EXPECT_FALSE(zone.playerCanAct());  // the field does not run yet
    root->addRunCounter(1);
    EXPECT_TRUE(zone.playerCanAct());
    root->addDisableCounter(1);
    EXPECT_FALSE(zone.playerCanAct());
    root->addDisableCounter(-1);
    field::setApplicationInputBlocked(true);
    EXPECT_FALSE(zone.playerCanAct());
    field::setApplicationInputBlocked(false);
    field::FieldInterface::destroy();
}

// The zone's "operation on/off" is the field's enable counter, never above 1: the zone's flows
// (pause end, menu end, event end) are what let the heroine move again.
TEST(GameZonePlayerTest, TheZonesOperationCounterIsTheFieldsEnableCounterCappedAt1) {
    initDebugLog();
    GameZoneStateServices zone(nullptr);
    zone.changeOperationCounter(1);  // no root: nothing
    EXPECT_EQ(0, zone.operationCounter());
    field::FieldInterface* root = field::FieldInterface::create();
    struct Case {
        std::int32_t delta, expected;
        bool canAct;
    } const cases[] = {{1, 1, true}, {1, 1, true}, {-1, 0, false}, {-1, -1, false},
                       {1, 0, false}, {1, 1, true}, {5, 1, true}};
    for (const Case& c : cases) {
        zone.changeOperationCounter(c.delta);
        EXPECT_EQ(c.expected, zone.operationCounter()) << c.delta;
        EXPECT_EQ(c.expected, root->getRunCounter()) << c.delta;
        EXPECT_EQ(c.canAct, zone.playerCanAct()) << c.delta;
    }
    field::FieldInterface::destroy();
    EXPECT_EQ(0, zone.operationCounter());
}

// The encounter's block bit 0 and the operation lock's bit 2 each keep the heroine still, and
// she may act again only once both are cleared, in either order.
TEST(GameZonePlayerTest, TheOperationBlockAndLockHoldThePlayerUntilBothAreCleared) {
    initDebugLog();
    GameZoneStateServices zone(nullptr);
    zone.setOperationBlock(0, true);  // no root: nothing
    zone.lockFieldOperation(true, 10);
    field::FieldInterface* root = field::FieldInterface::create();
    root->addRunCounter(1);
    ASSERT_TRUE(zone.playerCanAct());
    struct Step {
        bool lock;  // the lock, else block bit 0
        bool on;
        std::uint32_t bits;
        bool canAct;
    } const orders[][4] = {
        {{false, true, 0x1, false}, {true, true, 0x5, false}, {false, false, 0x4, false}, {true, false, 0x0, true}},
        {{true, true, 0x4, false}, {false, true, 0x5, false}, {true, false, 0x1, false}, {false, false, 0x0, true}},
    };
    for (const auto& order : orders) {
        for (const Step& step : order) {
            if (step.lock)
                zone.lockFieldOperation(step.on, 1);
            else
                zone.setOperationBlock(0, step.on);
            EXPECT_EQ(step.bits, root->operationBlockBits());
            EXPECT_EQ(step.canAct, zone.playerCanAct()) << step.bits;
        }
    }
    // A bit outside the word changes nothing.
    zone.setOperationBlock(32, true);
    zone.setOperationBlock(-1, true);
    EXPECT_EQ(0u, root->operationBlockBits());
    EXPECT_TRUE(zone.playerCanAct());
    field::FieldInterface::destroy();
}

// The zone's input step in zone 100 with nothing else denying a pause; its player questions
// are the game's answers over the field.
class FieldZoneInput final : public zone::ZoneStateServices {
public:
    bool isMainThread() override { return true; }
    std::int32_t currentZone() override { return 100; }
    bool currentZoneFlags(std::uint32_t*) override { return false; }
    bool sceneCameraEnabled() override { return true; }
    std::int32_t operationCounter() override { return 1; }
    bool playerCanAct() override { return game.playerCanAct(); }
    std::uint64_t playerLastInput() override { return game.playerLastInput(); }
    void setPlayerLastInput(std::uint64_t microseconds) override { game.setPlayerLastInput(microseconds); }
    GameZoneStateServices game{nullptr};
};

TEST(GameZonePlayerTest, TheZonesIdlePauseMeasuresFromThePlayerControllersLastInput) {
    initDebugLog();
    ThreadUtil::initialize();
    plat::os::testing::ManualClock clock;
    FieldZoneInput services;
    zone::ZoneStateMachine machine(&services);
    machine.setState(zone::STATE_FIELD_IDLE);
    machine.updateInput(100000, 0x1);  // no field: nothing is kept, no pause
    EXPECT_EQ(0u, services.game.playerLastInput());
    clock.AdvanceMicroseconds(400000000);
    machine.updateInput(100000, 0);
    EXPECT_EQ(zone::STATE_FIELD_IDLE, machine.getStateValue());

    field::FieldInterface* root = field::FieldInterface::create();
    field::PlayerController* player = field::PlayerController::getInstance();
    ASSERT_NE(nullptr, player);
    root->addRunCounter(1);
    machine.updateInput(100000, 0x1);  // a press stamps the controller
    EXPECT_EQ(plat::os::microseconds(), player->lastInputTime());
    const std::uint64_t pressed = player->lastInputTime();
    clock.AdvanceMicroseconds(90000000);
    machine.updateInput(100000, 0);  // idle and able to act: the stamp stays
    EXPECT_EQ(pressed, player->lastInputTime());
    root->addDisableCounter(1);
    machine.updateInput(100000, 0);  // a player who cannot act is never idle
    EXPECT_EQ(plat::os::microseconds(), player->lastInputTime());
    root->addDisableCounter(-1);
    clock.AdvanceMicroseconds(180000000);
    machine.updateInput(100000, 0);
    EXPECT_EQ(zone::STATE_FIELD_IDLE, machine.getStateValue());  // exactly three minutes
    clock.AdvanceMicroseconds(1);
    machine.updateInput(100000, 0);
    EXPECT_EQ(zone::STATE_FIELD_PAUSE_WAIT, machine.getStateValue());
    // The input delay's reset stamps the controller too.
    clock.AdvanceMicroseconds(5);
    machine.resetInputDelay();
    EXPECT_EQ(plat::os::microseconds(), player->lastInputTime());
    field::FieldInterface::destroy();
}

TEST(GameZonePlayerTest, TheZonesStallAndStatusesReachThePlayerController) {
    initDebugLog();
    GameZoneStateServices zone(nullptr);
    zone.setPlayerStall(true);  // no controller: nothing
    zone.addPlayerStatus(2);
    field::FieldInterface::create();
    field::PlayerController* player = field::PlayerController::getInstance();
    ASSERT_NE(nullptr, player);
    EXPECT_FALSE(player->stalled());
    zone.setPlayerStall(true);
    EXPECT_TRUE(player->stalled());
    zone.setPlayerStall(false);
    EXPECT_FALSE(player->stalled());
    // The statuses are the controller's events in order; a ninth waiting is dropped.
    EXPECT_EQ(0, player->eventCount());
    for (std::int32_t i = 0; i < 9; ++i) zone.addPlayerStatus(i % 2 == 0 ? 2 : 0);
    EXPECT_EQ(8, player->eventCount());
    std::vector<std::int32_t> ran;
    player->runEvents([&](std::int32_t n) { ran.push_back(n); });
    EXPECT_EQ((std::vector<std::int32_t>{2, 0, 2, 0, 2, 0, 2, 0}), ran);
    field::FieldInterface::destroy();
}

// Back from a battle or an event the heroine may act again whatever the counter was, her
// controller gets status 0 and her idle time starts now.
TEST(GameZonePlayerTest, TheReturnToFieldLetsThePlayerActAndQueuesStatus0) {
    initDebugLog();
    plat::os::testing::ManualClock clock;
    GameZoneStateServices zone(nullptr);
    zone.returnToField(true, 500, 0);  // no field: nothing
    field::FieldInterface* root = field::FieldInterface::create();
    field::PlayerController* player = field::PlayerController::getInstance();
    ASSERT_NE(nullptr, player);
    for (const std::int32_t before : {-2, 0, 1}) {
        root->setOperationCounter(before);
        clock.AdvanceMilliseconds(1000);
        zone.returnToField(before == 0, 500, 4);
        EXPECT_EQ(1, root->getRunCounter()) << before;
        EXPECT_TRUE(zone.playerCanAct()) << before;
        EXPECT_EQ(plat::os::microseconds(), player->lastInputTime()) << before;
        std::vector<std::int32_t> ran;
        player->runEvents([&](std::int32_t n) { ran.push_back(n); });
        EXPECT_EQ(std::vector<std::int32_t>{0}, ran) << before;
    }
    field::FieldInterface::destroy();
}

// The music the return finds playing: the volume it is told and over what fade.
class VolumeSound : public field::FieldBgmSound {
public:
    bool isLoaded(const FixedName&) override { return true; }
    void play(const FixedName&, float, float) override {}
    void stop(const FixedName&, float) override {}
    void pause(const FixedName&, float) override {}
    void resume(const FixedName&, float) override {}
    FixedName currentBgm() override { return FixedName{}; }
    float currentVolume() override { return volume; }
    void setCurrentVolume(float v, float f) override {
        volume = v;
        fade = f;
    }
    std::int32_t requestBank(const FixedName&, const FixedName&, std::int32_t, bool) override { return 0; }
    std::int32_t loadedBanks(const FixedName&, FixedName*, std::int32_t) override { return 0; }
    float volume = 0.85f, fade = -1.0f;
};

// A return that restores the field (after a battle, or an event with its restore bit) clears
// the cinema controller's auto-start mark, redraws the navigation map, turns the party AI on
// and brings the field music back to full volume over a second; one without it leaves them.
TEST(GameZonePlayerTest, TheRestoringReturnResetsTheMapThePartyAiTheCinemaMarkAndTheMusic) {
    initDebugLog();
    main::initScriptTaskIds(7);
    auto cinemaController = std::make_unique<cinema::CinemaController>();
    cinema::setCinemaController(cinemaController.get());
    VolumeSound sound;
    field::setFieldBgmSound(&sound);
    GameZoneStateServices zone(nullptr);
    field::FieldInterface* root = field::FieldInterface::create();
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    ASSERT_NE(nullptr, objects);
    objects->bgmPriority().m_playBgmLayer = field::FieldBGMScheduleManager::kFieldLayer;

    for (const bool restore : {false, true}) {
        cinemaController->setFlagBit(cinema::CinemaController::kAutoStartViolation, true);
        root->setPartyAiCounter(-2);
        sound.volume = 0.85f;
        sound.fade = -1.0f;
        const std::int32_t refreshes = root->navigationMap().refreshCount();
        zone.returnToField(restore, 500, 0);
        EXPECT_EQ(restore, (cinemaController->flags() & cinema::CinemaController::kAutoStartViolation) == 0);
        EXPECT_EQ(refreshes + (restore ? 1 : 0), root->navigationMap().refreshCount());
        EXPECT_EQ(restore ? 1 : -2, root->partyAiCounter());
        EXPECT_EQ(restore ? 1.0f : 0.85f, sound.volume);
        EXPECT_EQ(restore ? 1.0f : -1.0f, sound.fade);
        EXPECT_EQ(1, root->getRunCounter()) << restore;
    }
    // The zone's party AI switch, like the operation counter, never goes above 1.
    zone.changePartyAiCounter(1);
    zone.changePartyAiCounter(1);
    EXPECT_EQ(1, root->partyAiCounter());
    zone.changePartyAiCounter(-1);
    EXPECT_EQ(0, root->partyAiCounter());

    field::FieldInterface::destroy();
    field::setFieldBgmSound(nullptr);
    cinema::setCinemaController(nullptr);
    cinemaController.reset();
    main::testing::resetScriptTaskIds();
}

// The pad's face buttons as the battle menu's command slots: the bottom, right, left and top
// button, whichever confirm-button layout is chosen (the menu's glyphs are the fixed buttons');
// presses and releases apart; the shoulders as the style buttons; nothing without the input hub.
TEST(GameZonePlayerTest, TheFaceButtonsAreTheCommandSlotsAndTheShouldersTheStyleButtons) {
    GameBattleServices battle(nullptr);
    std::uint32_t pressed = 7, released = 7;
    io::setHid(nullptr);
    battle.commandButtonEdges(&pressed, &released);
    EXPECT_EQ(pressed, 0u);
    EXPECT_EQ(released, 0u);
    io::Hid hid;
    io::PadState pad;
    hid.pads[0] = &pad;
    io::setHid(&hid);
    const std::uint32_t confirm = io::confirmButtonMask, cancel = io::cancelButtonMask;
    struct Case {
        bool opposite;
        std::uint32_t pressed, released;
        std::uint32_t slotsPressed, slotsReleased;
    };
    using namespace io::pad;
    const Case cases[] = {
        {true, kRightButtonDown, 0, 1u, 0},
        {true, kRightButtonRight, kRightButtonDown, 2u, 1u},
        {false, kRightButtonRight, 0, 2u, 0},
        {false, kRightButtonDown | kRightButtonLeft | kRightButtonUp, kRightButtonRight, 1u | 4u | 8u, 2u},
        {true, kLeftButtonUp | kRightButton1 | kCenterButtonLeft, kLeftButtonDown, 0, 0},
    };
    for (const Case& k : cases) {
        io::confirmButtonMask = k.opposite ? kRightButtonDown : kRightButtonRight;
        io::cancelButtonMask = k.opposite ? kRightButtonRight : kRightButtonDown;
        pad.pressed = k.pressed;
        pad.released = k.released;
        battle.commandButtonEdges(&pressed, &released);
        EXPECT_EQ(pressed, k.slotsPressed) << std::hex << k.pressed;
        EXPECT_EQ(released, k.slotsReleased) << std::hex << k.released;
    }
    io::confirmButtonMask = confirm;
    io::cancelButtonMask = cancel;
    // The shoulders are the style box's buttons: bit 0 the left (previous), bit 1 the right.
    const std::uint32_t shoulders[][2] = {{kLeftButton1, 1u}, {kRightButton1, 2u}, {kLeftButton1 | kRightButton1, 3u},
                                          {kLeftButton2 | kRightButton2 | kRightButtonDown, 0u}};
    for (const auto& k : shoulders) {
        pad.pressed = k[0];
        EXPECT_EQ(battle.styleButtonPresses(), k[1]) << std::hex << k[0];
    }
    io::setHid(nullptr);
    hid.pads[0] = nullptr;
    EXPECT_EQ(battle.styleButtonPresses(), 0u);
}

// A battle left normally gives the field its music back as the zone's return does: the
// playing layer at full volume over a second; without the field nothing is asked.
TEST(GameZonePlayerTest, TheBattleEndRestoresTheFieldMusicVolume) {
    initDebugLog();
    VolumeSound sound;
    field::setFieldBgmSound(&sound);
    GameBattleServices battle(nullptr);
    battle.restoreFieldMusic();  // no field
    EXPECT_EQ(0.85f, sound.volume);
    EXPECT_EQ(-1.0f, sound.fade);
    field::FieldInterface::create();
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    ASSERT_NE(nullptr, objects);
    objects->bgmPriority().m_playBgmLayer = field::FieldBGMScheduleManager::kFieldLayer;
    battle.restoreFieldMusic();
    EXPECT_EQ(1.0f, sound.volume);
    EXPECT_EQ(1.0f, sound.fade);
    field::FieldInterface::destroy();
    field::setFieldBgmSound(nullptr);
}

// Back from a battle the field camera takes over again where it was: no event snapshot, the
// scene control told to skip its smoothing once and to make it current (command 10); a return
// without the restore bit leaves the camera alone.
class GameZoneReturnCameraTest : public scene::test::SceneTest {};

TEST_F(GameZoneReturnCameraTest, TheRestoringReturnHandsTheFieldCameraBackWithoutASnapshot) {
    field::FieldInterface::create();
    field::PlayerController* player = field::PlayerController::getInstance();
    field::FieldCameraController* camera = field::FieldCameraController::getInstance();
    ASSERT_NE(nullptr, player);
    ASSERT_NE(nullptr, camera);
    const std::int32_t hero = scene_->createObject(scene::kSceneObjectNull);
    player->setPlayer(0, hero, -1, -1);
    Varn::Kiva::Engine::Math::Matrix44 base;
    base.setIdentity();
    camera->start(base, 1.0f);
    const std::int32_t state = camera->state();
    const std::uint32_t resumed = field::FieldCameraController::kEventResumed | field::FieldCameraController::kSnap;
    ASSERT_EQ(0u, camera->flags() & resumed);
    takePosted();

    GameZoneStateServices zone(nullptr);
    zone.returnToField(false, 500, 1);
    EXPECT_EQ(0u, camera->flags() & resumed);
    zone.returnToField(true, 500, 0);
    EXPECT_EQ(resumed, camera->flags() & resumed);
    EXPECT_EQ(0u, camera->flags() & field::FieldCameraController::kEventSnapshot);
    EXPECT_EQ(state, camera->state());
    bool current = false;
    for (const scene::SceneApiCall& call : takePosted())
        current = current || (call.number == 10 && call.object == camera->cameraObject() && call.values[0] == 0);
    EXPECT_TRUE(current);
    field::FieldInterface::destroy();
}

// The battle end marks her standing and queues status 0; without a controller nothing.
TEST(GameZonePlayerTest, TheBattleEndMarksThePlayerStandingAndQueuesStatus0) {
    initDebugLog();
    GameZoneStateServices zone(nullptr);
    zone.tellBattleEnded(true);
    field::FieldInterface::create();
    field::PlayerController* player = field::PlayerController::getInstance();
    ASSERT_NE(nullptr, player);
    player->setStateFlags(field::PlayerController::kStateGrounded);
    zone.tellBattleEnded(false);
    EXPECT_EQ(field::PlayerController::kStateGrounded | field::PlayerController::kStateOnGround,
              player->stateFlags());
    std::vector<std::int32_t> ran;
    player->runEvents([&](std::int32_t n) { ran.push_back(n); });
    EXPECT_EQ(std::vector<std::int32_t>{0}, ran);
    field::FieldInterface::destroy();
}

TEST(GameZonePlayerTest, TheZoneSeesTheFieldRootAndPutsTheNavigationTargetBack) {
    initDebugLog();
    GameZoneServices zone(nullptr);
    EXPECT_FALSE(zone.fieldHasField());
    zone.naviMapRestore();  // nothing without a root
    field::FieldInterface* root = field::FieldInterface::create();
    EXPECT_TRUE(zone.fieldHasField());
    field::NavigationMapManager::Target target;
    target.ids[0] = 12;
    root->navigationMap().setTarget(target);
    root->navigationMap().saveTarget();
    EXPECT_TRUE(root->navigationMap().target().isNone());
    zone.naviMapRestore();
    EXPECT_EQ(12, root->navigationMap().target().ids[0]);
    EXPECT_TRUE(root->navigationMap().backup().isNone());
    field::FieldInterface::destroy();
    EXPECT_FALSE(zone.fieldHasField());
}

TEST(GameZonePlayerTest, TheZonesRunnersSuspendAndResumeTheFieldsObjects) {
    initDebugLog();
    GameZoneStateServices zone(nullptr);
    EXPECT_TRUE(zone.fieldSuspended());  // no root: nothing to wait for
    zone.suspendField(true);
    zone.stopTalkAndPrompts();
    field::FieldInterface* root = field::FieldInterface::create();
    root->setObjectsShown(true);
    EXPECT_FALSE(zone.fieldSuspended());
    zone.suspendField(true);
    EXPECT_TRUE(zone.fieldSuspended());
    EXPECT_NE(0u, field::FieldObjectManager::getInstance()->stateWord & field::FieldObjectManager::kStateSuspended);
    zone.suspendField(false);
    EXPECT_FALSE(zone.fieldSuspended());
    EXPECT_EQ(0u, field::FieldObjectManager::getInstance()->stateWord & field::FieldObjectManager::kStateSuspended);
    // The talk shown ends at once.
    root->talkManager().startTalk(FixedName::fromText("npc"), FixedName::fromText("pc1"),
                                  FixedName::fromText("t_hello"), nullptr, 1, nullptr, 0, nullptr, 0);
    EXPECT_STREQ("t_hello", root->talkManager().displayed().c_str());
    zone.stopTalkAndPrompts();
    EXPECT_TRUE(root->talkManager().displayed().isEmpty());
    field::FieldInterface::rootQueue()->run();
    field::FieldInterface::destroy();
}

TEST(GameZonePlayerTest, TheFieldsGuiCounterStaysWithin0And1024) {
    initDebugLog();
    GameZoneServices zone(nullptr);
    zone.changeFieldGuiCounter(1);  // no root: nothing
    field::FieldInterface* root = field::FieldInterface::create();
    struct Case {
        std::int32_t delta, expected;
    } const cases[] = {{1, 1}, {-1, 0}, {-1, 0}, {1000, 1000}, {30, 1024}, {1, 1024}, {-1024, 0}};
    for (const Case& c : cases) {
        zone.changeFieldGuiCounter(c.delta);
        EXPECT_EQ(c.expected, root->guiCounter()) << c.delta;
    }
    field::FieldInterface::destroy();
}

TEST(GameZonePlayerTest, FieldInitDoneStepsTheFieldStartUp) {
    initDebugLog();
    GameZoneServices zone(nullptr);
    EXPECT_FALSE(zone.fieldInitDone());  // no field root
    field::FieldInterface* root = field::FieldInterface::create();
    struct TwoSteps : field::FieldInterface::IStartupSequence {
        int steps = 0;
        bool step(field::FieldInterface::StartupContext& context) override {
            EXPECT_NE(nullptr, context.listener);
            return ++steps == 2;
        }
    } sequence;
    root->setStartupSequence(&sequence);
    root->setLoadPending(true);
    EXPECT_FALSE(zone.fieldInitDone());
    EXPECT_TRUE(root->getFlag(field::FieldInterface::kFlagLoadPending));
    EXPECT_TRUE(zone.fieldInitDone());
    EXPECT_FALSE(root->getFlag(field::FieldInterface::kFlagLoadPending));
    root->setStartupSequence(nullptr);
    field::FieldInterface::destroy();
}

// Music plays as soon as its bank is asked for; the plays are kept.
class PlayedMusic : public field::FieldBgmSound {
public:
    bool isLoaded(const FixedName&) override { return true; }
    void play(const FixedName& name, float, float) override { played.emplace_back(name.c_str()); }
    void stop(const FixedName&, float) override {}
    void pause(const FixedName&, float) override {}
    void resume(const FixedName&, float) override {}
    FixedName currentBgm() override { return FixedName{}; }
    float currentVolume() override { return 1.0f; }
    void setCurrentVolume(float, float) override {}
    std::int32_t requestBank(const FixedName&, const FixedName&, std::int32_t, bool) override { return 1; }
    std::int32_t loadedBanks(const FixedName&, FixedName*, std::int32_t) override { return 0; }
    std::vector<std::string> played;
};

TEST(GameZonePlayerTest, TheEncounterPlaysTheFieldBattleMusicOnTheBattleLayer) {
    initDebugLog();
    GameZoneStateServices zone(nullptr);
    zone.chooseBattleMusic();  // no field object manager: nothing
    PlayedMusic sound;
    field::setFieldBgmSound(&sound);
    field::FieldObjectManager* objects = field::FieldObjectManager::create();
    // No music areas and no encounter record: the battle slot keeps its default music.
    zone.chooseBattleMusic();
    EXPECT_EQ(objects->bgmBattle().m_battleBgmPlaying, 1);
    EXPECT_STREQ(objects->bgmPriority().m_layers[1].getActiveRequest().c_str(), "music_Tavik_b");
    ASSERT_EQ(sound.played.size(), 1u);
    EXPECT_EQ(sound.played[0], "music_Tavik_b");
    objects->bgmPriority().releaseAll();
    field::FieldObjectManager::destroy();
    field::setFieldBgmSound(nullptr);
}

}  // namespace
}  // namespace vireo
