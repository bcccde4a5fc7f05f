// The running game's field: the root made at start-up, its frame run by the zone's interval
// step once a zone is loaded (clock, managers, player, countdown, queue and talks in that
// order, then the frame serial), and all of it undone at shutdown.
#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/GameMain/field/GameField.h>
#include <app/common/GameMain/field/GameFieldHostHooks.h>
#include <app/common/field/PlayerObjectController.h>
#include <app/common/GameMain/field/GameVehicleHost.h>
#include <app/common/GameMain/zone/GameZoneServices.h>
#include <app/common/GameMain/zone/GameZoneStateServices.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/db/chara/DatabaseCharaHandle.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/chara/DatabaseCharaManager.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/resident/DatabaseStart.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/sound/BgmManager.h>
#include <app/common/sound/GeneralSe.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldApiPlayer.h>
#include <app/common/field/FieldBGMPriorityManager.h>
#include <app/common/field/FieldCameraController.h>
#include <app/common/field/FieldCameraServices.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/field/PlayerFieldServices.h>
#include <app/common/field/train/TrainServices.h>
#include <app/common/zone/ZoneInterface.h>
#include <app/common/zone/ZoneManager.h>
#include <app/common/zone/ZoneServices.h>
#include <app/common/zone/ZoneStateMachine.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DelegateQueue.h>
#include <util/lib_sys/GameHeapService.h>
#include <util/lib_sys/LockedHeap.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DemoSheets.h"
#include "SceneFixture.h"
#include "../../loader/HeldLoadJob.h"

namespace vireo {
namespace {

std::vector<std::string> gOrder;

struct ClockAlarm : field::IWorldAlarmCallback {
    void onAlarm(field::WorldTime) override { gOrder.push_back("clock"); }
};

// The music manager asks whether its pending music is loaded in its frame.
class AskedMusic : public field::FieldBgmSound {
public:
    bool isLoaded(const FixedName&) override {
        gOrder.push_back("managers");
        return false;
    }
    void play(const FixedName&, float, float) override {}
    void stop(const FixedName&, float) override {}
    void pause(const FixedName&, float) override {}
    void resume(const FixedName&, float) override {}
    FixedName currentBgm() override { return FixedName{}; }
    float currentVolume() override { return 1.0f; }
    void setCurrentVolume(float, float) override {}
    std::int32_t requestBank(const FixedName&, const FixedName&, std::int32_t, bool) override { return 1; }
    std::int32_t loadedBanks(const FixedName&, FixedName*, std::int32_t) override { return 0; }
};

// The player controller's frame starts with the map area under the player.
class SeenPlayer : public field::PlayerFieldServices {
public:
    std::int32_t mapAreaInfo(std::int32_t, field::MapAreaInfo* out) override {
        *out = field::MapAreaInfo{};
        gOrder.push_back("player");
        return -1;
    }
};

DelegateQueue::Word queued(DelegateQueue::Word, DelegateQueue::Word, DelegateQueue::Word) {
    gOrder.push_back("queue");
    return 0;
}

class GameFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        gOrder.clear();
        field::api::FieldHostHooks hooks;
        hooks.callScript = [](const char* method) { gOrder.push_back(method); };
        field::api::setFieldHostHooks(hooks);
    }
    void TearDown() override {
        field::api::setFieldHostHooks({});
        field::setFieldBgmSound(nullptr);
        field::setPlayerFieldServices(nullptr);
    }
    zone::ZoneStateServices state_;
    zone::ZoneServices services_;
};

// The player's control finishes the effect it holds through the field's host: the game's
// hooks hand it to the effect API (no manager here, so the API records the call).
TEST_F(GameFieldTest, ThePlayersHeldEffectIsFinishedThroughTheEffectApi) {
    installGameFieldHostHooks();
    effect::testing::takeStandInCalls();
    field::playerObjectHost().finishEffect(42);
    const std::vector<effect::testing::StandInCall> calls = effect::testing::takeStandInCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_STREQ("finishEffect", calls[0].call);
    EXPECT_EQ(42, calls[0].handle);
    field::setFieldCameraServices({});
}

// The field's commands fade the screen through the GUI and refresh the application's mode
// through the game; without either they do nothing.
TEST_F(GameFieldTest, TheFieldsScreenFadeAndModeRefreshReachTheGame) {
    installGameFieldHostHooks();
    const field::api::FieldHostHooks hooks = field::api::fieldHostHooks();
    ASSERT_NE(hooks.screenFade, nullptr);
    ASSERT_NE(hooks.refreshAppMode, nullptr);
    hooks.screenFade(false, 0.5f);
    hooks.refreshAppMode();
    field::setFieldCameraServices({});
}

TEST_F(GameFieldTest, StartUpMakesTheRootAndShutdownTakesItAway) {
    zone::ZoneInterface zones(nullptr, &state_, &services_);
    ASSERT_EQ(nullptr, field::FieldInterface::getInstance());
    startGameField(&zones);
    field::FieldInterface* root = field::FieldInterface::getInstance();
    ASSERT_NE(nullptr, root);
    EXPECT_NE(nullptr, field::FieldObjectManager::getInstance());
    EXPECT_NE(nullptr, field::PlayerController::getInstance());
    // The game's own player services are installed in place of the defaults.
    EXPECT_NE(nullptr, dynamic_cast<field::PlayerFieldServices*>(&field::playerFieldServices()));
    EXPECT_NE(nullptr, dynamic_cast<GameVehicleHost*>(&field::vehicleHost()));
    // No zone is loaded: the interval step runs no field frame.
    std::int32_t ticks = 10000;
    zones.onInterval(&ticks);
    EXPECT_EQ(0u, root->frameSerial());
    stopGameField(&zones);
    EXPECT_EQ(0u, GameZoneStateServices(nullptr).fieldFrameSerial());
    EXPECT_EQ(nullptr, field::FieldInterface::getInstance());
    EXPECT_EQ(nullptr, field::FieldObjectManager::getInstance());
    EXPECT_EQ(nullptr, field::PlayerController::getInstance());
    EXPECT_EQ(nullptr, dynamic_cast<GameVehicleHost*>(&field::vehicleHost()));
    // The hook is gone with the root: a later interval step runs nothing of the field.
    zones.onInterval(&ticks);
    EXPECT_TRUE(gOrder.empty());
}

TEST_F(GameFieldTest, OneIntervalStepRunsOneFieldFrameInOrder) {
    zone::ZoneInterface zones(nullptr, &state_, &services_);
    startGameField(&zones);
    field::FieldInterface* root = field::FieldInterface::getInstance();
    ASSERT_NE(nullptr, root);
    zone::ZoneManager manager(100, 0, nullptr, &services_);

    field::FieldWorldTimerManager& clock = field::FieldWorldTimerManager::instance();
    ClockAlarm alarm;
    const std::int64_t before = clock.currentTime().ticks;
    ASSERT_TRUE(clock.addAlarm(&alarm, field::WorldTime(before + 1), field::WorldTime(0), 0, "frame_test"));
    AskedMusic music;
    field::setFieldBgmSound(&music);
    field::FieldBGMPriorityManager& bgm = field::FieldObjectManager::getInstance()->bgmPriority();
    bgm.m_step = field::FieldBGMPriorityManager::STEP_LOAD_WAIT;
    bgm.m_playBgm = FixedName::fromText("music_wait");
    SeenPlayer player;
    field::setPlayerFieldServices(&player);
    root->setCounter(2);  // 2 ms: one frame of 3,000 ticks (10 ms) takes it to 0
    field::FieldInterface::rootQueue()->postQueued(queued, nullptr, 0, 0, 0);

    GameZoneStateServices game(nullptr);
    EXPECT_EQ(0u, game.fieldFrameSerial());
    std::int32_t ticks = 3000;
    zones.onInterval(&ticks);
    // The zone's waits for one field frame see it.
    EXPECT_EQ(1u, game.fieldFrameSerial());
    EXPECT_EQ((std::vector<std::string>{"clock", "managers", "player", "_sys_7seg_tmzc", "queue"}), gOrder);
    EXPECT_EQ(before + 3000, clock.currentTime().ticks);
    EXPECT_EQ(1u, root->frameSerial());
    EXPECT_EQ(0, root->getCounter());

    // The countdown keeps the part of a millisecond a short frame leaves.
    root->setCounter(1);
    ticks = 200;  // two thirds of a millisecond
    zones.onInterval(&ticks);
    EXPECT_EQ(1, root->getCounter());
    zones.onInterval(&ticks);
    EXPECT_EQ(0, root->getCounter());
    EXPECT_EQ(3u, root->frameSerial());

    bgm.m_step = field::FieldBGMPriorityManager::STEP_IDLE;
    clock.removeAlarms(&alarm);
    clock.setTime(field::WorldTime(before));
    stopGameField(&zones);
}

// Each field frame writes the running clock back into the party manager, so the next zone's
// restore goes on from where the clock stood instead of going back to the zone's start.
TEST_F(GameFieldTest, TheRunningClockGoesIntoTheDatabaseAndTheNextZoneGoesOnFromIt) {
    field::api::FieldHostHooks hooks = field::api::fieldHostHooks();
    hooks.databaseClock = &gameDatabaseClock;
    hooks.storeClock = &gameStoreClock;
    field::api::setFieldHostHooks(hooks);
    db::DatabasePartyManager::createInstance();
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    ASSERT_NE(nullptr, party);
    field::FieldWorldTimerManager& clock = field::FieldWorldTimerManager::instance();
    const field::WorldTime before = clock.currentTime();
    const std::int64_t evening = Gf::WorldTime::fromDayHourMinuteSecond(3, 18, 0, 0).ticks;
    party->setWorldTime(evening);

    zone::ZoneInterface zones(nullptr, &state_, &services_);
    startGameField(&zones);
    zone::ZoneManager manager(100, 0, nullptr, &services_);
    GameZoneServices zone(nullptr);
    zone.fieldBeginZone(100, false);
    EXPECT_EQ(evening, clock.currentTime().ticks);
    EXPECT_TRUE(gameWorldClockRuns());
    std::int32_t ticks = 300000;  // a second of frame time
    zones.onInterval(&ticks);
    zones.onInterval(&ticks);
    EXPECT_EQ(evening + 600000, clock.currentTime().ticks);
    EXPECT_EQ(evening + 600000, party->getWorldTime());
    zone.fieldBeginZone(100, false);
    EXPECT_EQ(evening + 600000, clock.currentTime().ticks) << "the clock went back to the zone's start";

    stopGameField(&zones);
    db::DatabasePartyManager::destroyInstance();
    EXPECT_FALSE(gameDatabaseClock(nullptr, nullptr, nullptr));
    clock.reset();
    clock.setTime(before);
}

// The zone's encounter and battle status go into the field root's status word at the bits the
// root numbers, which it reads back; neither is the player's weapon-draw or warp request.
TEST_F(GameFieldTest, TheZoneWritesAndReadsTheFieldsStatusWord) {
    using field::FieldInterface;
    GameZoneStateServices game(nullptr);
    game.setFieldEncountStatus(true);  // no root: nothing, and the word reads 0
    game.setFieldBattleStatus(true);
    EXPECT_EQ(0u, game.fieldStatusWord());
    zone::ZoneInterface zones(nullptr, &state_, &services_);
    startGameField(&zones);
    FieldInterface* root = FieldInterface::getInstance();
    const std::uint32_t encount = 1u << FieldInterface::kStateEncount, battle = 1u << FieldInterface::kStateBattle;
    struct Case {
        bool encounter;  // which status the step writes
        bool on;
        std::uint32_t word;
    };
    for (const Case& c : {Case{true, true, encount}, Case{false, true, encount | battle},
                          Case{true, false, battle}, Case{false, false, 0u}}) {
        if (c.encounter)
            game.setFieldEncountStatus(c.on);
        else
            game.setFieldBattleStatus(c.on);
        EXPECT_EQ(c.word, game.fieldStatusWord()) << c.encounter << c.on;
        EXPECT_FALSE(root->getStateBit(FieldInterface::kStateDraw)) << c.encounter << c.on;
        EXPECT_FALSE(root->getStateBit(FieldInterface::kStateWarp)) << c.encounter << c.on;
    }
    // The bits the zone tests (0 and 4) read back as the field set them.
    root->setStateBit(4, true);
    root->setStateBit(0, true);
    EXPECT_EQ(0x11u, game.fieldStatusWord());
    stopGameField(&zones);
}

// A skipped cinema puts the field's talks into their skip state and takes them out again.
TEST_F(GameFieldTest, TheCinemasReachTheFieldsTalkSkipState) {
    if (!main::scriptTaskIdsInitialised()) main::initScriptTaskIds(7);  // the controller's task ids
    cinema::CinemaController controller;
    connectGameFieldToCinema(&controller);
    ASSERT_NE(nullptr, controller.talkManager);
    controller.talkManager->enterSkip();  // no root: nothing
    zone::ZoneInterface zones(nullptr, &state_, &services_);
    startGameField(&zones);
    field::FieldInterface* root = field::FieldInterface::getInstance();
    EXPECT_FALSE(root->talkManager().isSkipping());
    controller.talkManager->enterSkip();
    EXPECT_TRUE(root->talkManager().isSkipping());
    controller.talkManager->leaveSkip();
    EXPECT_FALSE(root->talkManager().isSkipping());
    stopGameField(&zones);
    controller.talkManager->leaveSkip();
}

// The zone's teardown suspends the field's objects and its end shows them again.
TEST_F(GameFieldTest, TheZonesTeardownSuspendsAndResumesTheFieldsObjects) {
    GameZoneServices zone(nullptr);
    zone.fieldSuspend(true);  // no root: nothing
    zone::ZoneInterface zones(nullptr, &state_, &services_);
    startGameField(&zones);
    field::FieldInterface* root = field::FieldInterface::getInstance();
    root->setObjectsShown(true);
    zone.fieldSuspend(true);
    EXPECT_FALSE(root->getFlag(field::FieldInterface::kFlagObjectsShown));
    EXPECT_TRUE(field::FieldObjectManager::getInstance()->stateWord & field::FieldObjectManager::kStateSuspended);
    zone.fieldSuspend(false);
    EXPECT_TRUE(root->getFlag(field::FieldInterface::kFlagObjectsShown));
    EXPECT_FALSE(field::FieldObjectManager::getInstance()->stateWord & field::FieldObjectManager::kStateSuspended);
    stopGameField(&zones);
}

// The zone's creation waits for the field's zone set-up: the managers' schedulers are made.
TEST_F(GameFieldTest, TheFieldsZoneSetUpMakesTheManagersSchedulers) {
    GameZoneServices zone(nullptr);
    EXPECT_FALSE(zone.fieldZoneSetUpDone());  // no field
    zone::ZoneInterface zones(nullptr, &state_, &services_);
    startGameField(&zones);
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    EXPECT_EQ(nullptr, objects->timerSchedules().charaEffect());
    EXPECT_TRUE(zone.fieldZoneSetUpDone());
    EXPECT_NE(nullptr, objects->timerSchedules().charaEffect());
    EXPECT_NE(nullptr, objects->timerSchedules().trainEffect());
    stopGameField(&zones);
}

// The field start reads the demo's music areas, and the field's music goes through the game's
// own music sound from start-up to shutdown.
TEST_F(GameFieldTest, TheFieldStartReadsTheDemoMusicAreasAndTheMusicPlaysThroughTheGame) {
    // The music manager lives on the sound heap.
    alignas(16) static unsigned char debugBuffer[0x4000];
    alignas(16) static unsigned char soundBuffer[0x50000];
    setDebugHeap(LockedHeap::create(debugBuffer, sizeof debugBuffer, 1, false));
    setSoundHeap(LockedHeap::create(soundBuffer, sizeof soundBuffer, 2, false));
    ds::DatasheetManager::createInstance();
    scene::test::addDemoSheet("r_bgm_area");
    scene::test::addDemoSheet("r_bgm_schedule");
    zone::ZoneInterface zones(nullptr, &state_, &services_);
    EXPECT_EQ(nullptr, field::getFieldBgmSound());
    startGameField(&zones);
    field::FieldBgmSound* music = field::getFieldBgmSound();
    ASSERT_NE(nullptr, music);
    // No music plays and none is loaded before the sound module has any.
    EXPECT_TRUE(music->currentBgm().isEmpty());
    EXPECT_FALSE(music->isLoaded(FixedName::fromText("music_plain")));
    EXPECT_EQ(0, music->requestBank(FixedName::fromText("_bgm_script"), FixedName::fromText("music_plain"), 1, false));

    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    EXPECT_FALSE(objects->bgmSchedule().hasArea(2));
    GameZoneStateServices state(nullptr);
    state.enterField();
    EXPECT_TRUE(objects->bgmSchedule().hasArea(2));
    // The demo area's day window and the music outside it.
    field::FieldWorldTimerManager& clock = field::FieldWorldTimerManager::instance();
    const field::WorldTime before = clock.currentTime();
    clock.setTime(Gf::WorldTime::fromDayHourMinuteSecond(1, 12, 0, 0));
    EXPECT_STREQ("music_day", objects->bgmSchedule().areaMusic(2).c_str());
    clock.setTime(Gf::WorldTime::fromDayHourMinuteSecond(1, 21, 0, 0));
    EXPECT_STREQ("music_plain", objects->bgmSchedule().areaMusic(2).c_str());
    clock.setTime(before);
    stopGameField(&zones);
    EXPECT_EQ(nullptr, field::getFieldBgmSound());
    ds::DatasheetManager::destroyInstance();
    sound::BgmManager::setInstance(nullptr);
    destroyGameHeapService(nullptr);
    setDebugHeap(nullptr);
    setSoundHeap(nullptr);
}

// The zone's first step re-bases the clock for a retried zone 110 only and begins the field's
// zone component; its last steps give the component its wait and find it not ready.
TEST_F(GameFieldTest, TheZonesBeginningAndEndOfCreationReachTheFieldsZoneComponent) {
    GameZoneServices zone(nullptr);
    field::FieldWorldTimerManager& clock = field::FieldWorldTimerManager::instance();
    const field::WorldTime before = clock.currentTime();
    const field::WorldTime morning = Gf::WorldTime::fromDayHourMinuteSecond(1, 6, 0, 0);
    clock.setTime(Gf::WorldTime::fromDayHourMinuteSecond(4, 21, 30, 0));
    const field::WorldTime evening = clock.currentTime();
    // No root: the clock still follows the rule, and the component answers not ready.
    zone.fieldStartZoneComponent();
    EXPECT_FALSE(zone.fieldZoneReady());

    zone::ZoneInterface zones(nullptr, &state_, &services_);
    startGameField(&zones);
    field::FieldInterface* root = field::FieldInterface::getInstance();
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(-1, root->zoneComponentZone());
    struct Case {
        std::int32_t zone;
        bool retry;
        bool toMorning;
    };
    for (const Case& c : {Case{100, true, false}, Case{110, false, false}, Case{120, true, false},
                          Case{110, true, true}}) {
        clock.setTime(evening);
        zone.fieldBeginZone(c.zone, c.retry);
        EXPECT_EQ(c.toMorning ? morning.ticks : evening.ticks, clock.currentTime().ticks) << c.zone << c.retry;
        EXPECT_EQ(c.zone, root->zoneComponentZone());
        EXPECT_FALSE(root->zoneComponentReady());
    }
    // Begun, not started: not ready.
    EXPECT_FALSE(zone.fieldZoneReady());
    zone.fieldStartZoneComponent();
    EXPECT_EQ(15.0f, root->zoneComponentWait());
    // A zone without a description (so without a map set) has no load to wait for.
    EXPECT_EQ(0u, root->zoneComponentMapSetTask());
    EXPECT_TRUE(zone.fieldZoneReady());
    EXPECT_TRUE(zone.fieldZoneReady());
    // A new zone begins with no wait and not ready until the zone's last steps start it.
    zone.fieldBeginZone(100, false);
    EXPECT_EQ(0.0f, root->zoneComponentWait());
    EXPECT_FALSE(zone.fieldZoneReady());
    stopGameField(&zones);
    clock.setTime(before);
}

// Once the zone's component is ready (its map set built) the party leader is created at the
// field's start matrix, once: later ready answers keep her; a new zone's ready keeps her too.
TEST_F(GameFieldTest, TheReadyZoneComponentCreatesThePartyLeaderOnceAtTheStart) {
    field::api::FieldHostHooks hooks = field::api::fieldHostHooks();
    hooks.partyLeaderSpec = [] { return FixedName::fromText("c001"); };
    field::api::setFieldHostHooks(hooks);
    GameZoneServices zone(nullptr);
    zone::ZoneInterface zones(nullptr, &state_, &services_);
    startGameField(&zones);
    field::FieldInterface* root = field::FieldInterface::getInstance();
    field::PlayerController* player = field::PlayerController::getInstance();
    ASSERT_NE(nullptr, player);
    field::FieldInterface::Matrix44 start;
    start.setIdentity();
    start.row[3].x = 4.0f;
    start.row[3].z = 6.0f;
    root->setStartMatrix(start, true);
    zone.fieldBeginZone(100, false);
    EXPECT_FALSE(zone.fieldZoneReady());
    EXPECT_EQ(-1, player->playerObjectId());
    zone.fieldStartZoneComponent();
    EXPECT_TRUE(zone.fieldZoneReady());
    const std::int32_t id = player->playerObjectId();
    ASSERT_NE(-1, id);
    EXPECT_STREQ("c001", field::FieldObjectManager::getInstance()->getObject(id)->name.c_str());
    float m[16];
    player->copyWorldMatrix(m);
    EXPECT_EQ(4.0f, m[12]);
    EXPECT_EQ(6.0f, m[14]);
    EXPECT_TRUE(zone.fieldZoneReady());
    EXPECT_EQ(id, player->playerObjectId());
    EXPECT_EQ(1, field::FieldObjectManager::getInstance()->objectCount());
    stopGameField(&zones);
}

using HeldJob = vireo::loader::test::HeldLoadJob;

// The zone's character set loads on a loader of its own, which the zone's idle wait does not
// cover: while that load is slow the ready map set must not make the party leader (her spec
// is not loaded yet); once it is in she is made, once.
TEST_F(GameFieldTest, ThePartyLeaderWaitsForTheZonesCharacterSet) {
    ThreadUtil::initialize();
    if (!main::scriptTaskIdsInitialised()) main::initScriptTaskIds(7);
    field::api::FieldHostHooks hooks = field::api::fieldHostHooks();
    hooks.partyLeaderSpec = [] { return FixedName::fromText("c001"); };
    field::api::setFieldHostHooks(hooks);
    AppGame game;
    auto* loaders = new loader::AsyncLoaderManager();
    testing::setAppGameAsyncLoaderManager(game, loaders);
    GameZoneServices zone(&game);
    zone::ZoneInterface zones(nullptr, &state_, &services_);
    startGameField(&zones);
    field::PlayerController* player = field::PlayerController::getInstance();
    ASSERT_NE(nullptr, player);
    // The set's loader is busy: the set waits behind the held job.
    HeldJob slow;
    loader::AsyncLoader* setLoader = loaders->loader(1);
    setLoader->requestJob(&slow);
    ASSERT_TRUE(slow.waitStarted());
    zone.requestCharasetLoad(FixedName::fromText("chset_only_pc"));
    EXPECT_FALSE(setLoader->isIdle(loader::kMaskCharaset));
    zone.fieldBeginZone(100, false);
    zone.fieldStartZoneComponent();
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_FALSE(zone.fieldZoneReady()) << frame;
        EXPECT_EQ(-1, player->playerObjectId()) << frame;
    }
    slow.open();
    bool ready = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(ready = zone.fieldZoneReady()) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(ready);
    const std::int32_t id = player->playerObjectId();
    ASSERT_NE(-1, id);
    EXPECT_STREQ("c001", field::FieldObjectManager::getInstance()->getObject(id)->name.c_str());
    EXPECT_TRUE(zone.fieldZoneReady());
    EXPECT_EQ(id, player->playerObjectId());
    stopGameField(&zones);
    testing::setAppGameAsyncLoaderManager(game, nullptr);
    delete loaders;
}

// The zone's attribute sheet hands its key item to the field root and its north texture to
// the root's navigation map; a name filling its 16 bytes is cut at 15 and never read past.
TEST_F(GameFieldTest, TheZonesKeyItemAndNorthNamesReachTheFieldRoot) {
    GameZoneServices zone(nullptr);
    zone.fieldSetKeyItemName("key_town");  // no root: nothing
    zone.fieldSetNaviNorth("north_tex");
    zone::ZoneInterface zones(nullptr, &state_, &services_);
    startGameField(&zones);
    field::FieldInterface* root = field::FieldInterface::getInstance();
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(FixedName{}, root->keyItemName());
    EXPECT_EQ(FixedName{}, root->navigationMap().northName());
    zone.fieldSetKeyItemName("key_town");
    zone.fieldSetNaviNorth("north_tex");
    EXPECT_EQ(FixedName::fromText("key_town"), root->keyItemName());
    EXPECT_EQ(FixedName::fromText("north_tex"), root->navigationMap().northName());
    // Two 16-byte fields side by side without terminators: each is cut within its own.
    const char fields[33] = "abcdefghijklmnopQRSTUVWXYZ012345";
    zone.fieldSetKeyItemName(fields);
    zone.fieldSetNaviNorth(fields + 16);
    EXPECT_EQ(FixedName::fromText("abcdefghijklmno"), root->keyItemName());
    EXPECT_EQ(FixedName::fromText("QRSTUVWXYZ01234"), root->navigationMap().northName());
    // The zone's first step clears the key item with an empty name; a null name is none.
    zone.fieldSetKeyItemName("");
    zone.fieldSetNaviNorth(nullptr);
    EXPECT_EQ(FixedName{}, root->keyItemName());
    EXPECT_EQ(FixedName{}, root->navigationMap().northName());
    stopGameField(&zones);
}

// The hub screen's flag and the teleport request the zone reads live on the field root.
TEST_F(GameFieldTest, TheHubFlagAndTheTeleportRequestAreTheFieldRoots) {
    GameZoneStateServices game(nullptr);
    game.setFieldHubFlag(true);  // no root: nothing
    EXPECT_FALSE(game.teleportRequested());
    zone::ZoneInterface zones(nullptr, &state_, &services_);
    startGameField(&zones);
    field::FieldInterface* root = field::FieldInterface::getInstance();
    ASSERT_NE(nullptr, root);
    EXPECT_FALSE(root->hubFlag());
    game.setFieldHubFlag(true);
    EXPECT_TRUE(root->hubFlag());
    game.setFieldHubFlag(false);
    EXPECT_FALSE(root->hubFlag());
    EXPECT_FALSE(game.teleportRequested());
    root->setTeleportRequest(FixedName::fromText("tp_port_east"));
    EXPECT_TRUE(game.teleportRequested());
    EXPECT_EQ(FixedName::fromText("tp_port_east"), root->teleportRequest());
    root->setTeleportRequest(FixedName{});
    EXPECT_FALSE(game.teleportRequested());
    stopGameField(&zones);
}

// The running game plays the recovery orbs through the effect API: the start and travelling
// effects at the object's node (category 6, flags 128); without an effect manager the travel
// does not play and the orb is finished at once, and leaves at the next field frame.
TEST_F(GameFieldTest, RecoveryOrbsPlayThroughTheGamesEffects) {
    zone::ZoneInterface zones(nullptr, &state_, &services_);
    startGameField(&zones);
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    ASSERT_NE(nullptr, objects);
    effect::testing::takePlayedEffects();
    field::RecoveryOrbList& orbs = objects->downEffect().orbs();
    const std::int32_t id = orbs.startRecoveryOrb(-1, 0);
    const std::vector<effect::EffectCreateInfo> played = effect::testing::takePlayedEffects();
    ASSERT_EQ(2u, played.size());
    EXPECT_STREQ("c_regp_01", played[0].resourceName.c_str());
    EXPECT_STREQ("c_regp_02", played[1].resourceName.c_str());
    for (const auto& p : played) {
        EXPECT_EQ(6, p.category);
        EXPECT_EQ(128u, p.flags);
    }
    EXPECT_TRUE(orbs.isOrbFinished(id));
    objects->updateManagers(5000);
    EXPECT_EQ(0, orbs.count());
    stopGameField(&zones);
}

// The trains' services over a live scene: the camera's position, scene flag 5 and the
// player's main area are the field's own; the headlight plays through the game's effects
// while the game's field runs, and answers absent after it stops.
class GameTrainServicesTest : public scene::test::SceneTest {
protected:
    zone::ZoneStateServices state_;
    zone::ZoneServices services_;
};

TEST_F(GameTrainServicesTest, TheTrainsReadTheSceneAndPlayTheirLightThroughTheGame) {
    field::train::TrainServices& own = field::train::trainServices();
    EXPECT_EQ(-1, own.playerMainArea());  // no player yet
    Varn::Kiva::Engine::Math::Matrix44 camera;
    camera.setIdentity();
    camera[3].x = 12.5f;
    camera[3].y = -3.0f;
    camera[3].z = 400.0f;
    scene_->setCameraMatrices(camera, camera, 1.0f);
    float at[3] = {1.0f, 1.0f, 1.0f};
    own.cameraPosition(at);
    EXPECT_EQ(12.5f, at[0]);
    EXPECT_EQ(-3.0f, at[1]);
    EXPECT_EQ(400.0f, at[2]);
    EXPECT_FALSE(own.sceneFlag(5));
    scene_->setFlag(5, 1);
    EXPECT_TRUE(own.sceneFlag(5));

    zone::ZoneInterface zones(nullptr, &state_, &services_);
    startGameField(&zones);
    field::PlayerController* player = field::PlayerController::getInstance();
    ASSERT_NE(nullptr, player);
    player->setAreaAttribute(field::PlayerController::kAreaMain, 7);
    field::train::TrainServices& game = field::train::trainServices();
    EXPECT_EQ(7, game.playerMainArea());
    game.cameraPosition(at);
    EXPECT_EQ(400.0f, at[2]);
    EXPECT_TRUE(game.sceneFlag(5));

    effect::testing::takePlayedEffects();
    game.playLightEffect();
    const std::vector<effect::EffectCreateInfo> played = effect::testing::takePlayedEffects();
    ASSERT_EQ(1u, played.size());
    EXPECT_STREQ("000ni_light", played[0].resourceName.c_str());
    EXPECT_EQ(-1, played[0].leafId);
    EXPECT_EQ(-1, played[0].bindHandle);
    EXPECT_EQ(6, played[0].category);
    EXPECT_EQ(0u, played[0].flags);
    EXPECT_EQ(nullptr, played[0].listener);
    EXPECT_EQ(1.0f, played[0].matrix[0].x);
    EXPECT_EQ(0.0f, played[0].matrix[3].x);
    game.destroyEffect(-1);  // no handle: nothing to destroy

    // The car's sounds are of set "f796" at its position; with no sound interface nothing
    // starts, so no handle comes back, and without a loader no bank request is made.
    sound::testing::takeSound3dCalls();
    const float car[3] = {4.0f, 5.0f, -6.0f};
    EXPECT_EQ(0, game.playSound("sharedtrainl", car, nullptr));
    const std::vector<sound::Sound3dCall> sounds = sound::testing::takeSound3dCalls();
    ASSERT_EQ(1u, sounds.size());
    EXPECT_STREQ("f796", sounds[0].set.c_str());
    EXPECT_STREQ("sharedtrainl", sounds[0].key.c_str());
    EXPECT_EQ(-6.0f, sounds[0].position[2]);
    EXPECT_EQ(1.0f, sounds[0].position[3]);
    game.stopSound(0);
    game.stopSound(85);  // outside the table: nothing
    game.setSoundVolume(85, 1.0f);
    EXPECT_EQ(0, game.requestSoundBank(true));
    EXPECT_FALSE(game.isRequestPending(0));

    stopGameField(&zones);
    EXPECT_EQ(-1, field::train::trainServices().playLightEffect());
    EXPECT_TRUE(effect::testing::takePlayedEffects().empty());
    EXPECT_EQ(-1, field::train::trainServices().playerMainArea());
    scene_->setFlag(5, 0);
}

// The heroine's model is her database character's: the chara spec's model name, which the
// spawn reads for her costume flags; an object without a character, or no object, has none.
TEST_F(GameFieldTest, AFieldObjectsModelNameIsItsDatabaseCharactersModel) {
    const auto N = [](const char* text) { return FixedName::fromText(text); };
    ds::DatasheetManager::createInstance();
    scene::test::addDemoSheet("r_charaspec");
    db::DatabaseCharaManager::createInstance();
    field::api::FieldHostHooks hooks = field::api::fieldHostHooks();
    hooks.createDatabaseChara = [](const FixedName& name, const FixedName& spec) -> std::int32_t {
        const db::DatabaseCharaHandle chara = db::createChara(nullptr, name, spec);
        return chara.isEmpty() ? -1 : chara.getId();
    };
    hooks.releaseDatabaseChara = [](std::int32_t chara) { db::releaseChara(db::DatabaseCharaHandle(chara)); };
    field::api::setFieldHostHooks(hooks);
    zone::ZoneInterface zones(nullptr, &state_, &services_);
    startGameField(&zones);
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    const std::int32_t heroine = objects->createObject(N("p_idrel"), N("p_idrel"), 0);
    const std::int32_t oren = objects->createObject(N("pc_oren"), N("c002"), 0);
    const std::int32_t post = objects->createObject(N("signpost"), FixedName{}, 0);
    ASSERT_GE(objects->getObject(heroine)->databaseChara, 0);
    field::PlayerFieldServices& s = field::playerFieldServices();
    EXPECT_STREQ("c001", s.modelName(heroine).c_str());
    EXPECT_STREQ("c001", s.modelName(oren).c_str());
    EXPECT_TRUE(s.modelName(post).isEmpty());
    EXPECT_TRUE(s.modelName(-1).isEmpty());
    EXPECT_TRUE(s.modelName(field::kFieldObjectCount).isEmpty());
    for (std::int32_t id : {heroine, oren, post}) objects->deleteObject(id);
    stopGameField(&zones);
    db::releaseAllCharas();
    ds::DatasheetManager::destroyInstance();
}

// The heroine's spawn hands her database character the spawn matrix (the battle entries place
// a joining character beside it) and binds the character to her scene object.
TEST_F(GameFieldTest, TheSpawnedLeadersCharacterTakesHerMatrixAndSceneObject) {
    ds::DatasheetManager::createInstance();
    scene::test::addDemoSheet("r_charaspec");
    db::DatabaseCharaManager::createInstance();
    field::api::FieldHostHooks hooks = field::api::fieldHostHooks();
    hooks.partyLeaderSpec = [] { return FixedName::fromText("c001"); };
    hooks.createDatabaseChara = [](const FixedName& name, const FixedName& spec) -> std::int32_t {
        const db::DatabaseCharaHandle chara = db::createChara(nullptr, name, spec);
        return chara.isEmpty() ? -1 : chara.getId();
    };
    hooks.releaseDatabaseChara = [](std::int32_t chara) { db::releaseChara(db::DatabaseCharaHandle(chara)); };
    field::api::setFieldHostHooks(hooks);
    zone::ZoneInterface zones(nullptr, &state_, &services_);
    startGameField(&zones);
    // A quarter turn about the vertical axis, standing at (3, 0.5, -7).
    const float spawn[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 3.0f, 0.5f, -7.0f, 1};
    const std::int32_t id = field::PlayerController::getInstance()->spawnPartyLeader(spawn, 0);
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    ASSERT_NE(nullptr, objects->getObject(id));
    const db::DatabaseCharaHandle chara(objects->getObject(id)->databaseChara);
    ASSERT_FALSE(chara.isEmpty());
    db::Matrix44 held;
    db::DatabaseCharaHandle(chara).getTransform(&held);
    for (int r = 0; r < 4; ++r) {
        EXPECT_NEAR(spawn[4 * r], held.row[r].x, 1e-5f) << "row " << r;
        EXPECT_NEAR(spawn[4 * r + 1], held.row[r].y, 1e-5f) << "row " << r;
        EXPECT_NEAR(spawn[4 * r + 2], held.row[r].z, 1e-5f) << "row " << r;
    }

    // No scene here, so the spawn made no scene object: one made elsewhere is handed to her
    // character; a second one does not replace it; an object without a character is left be.
    field::PlayerFieldServices& s = field::playerFieldServices();
    const std::int32_t object = (3 << 16) | 7;
    s.bindCharaHandle(id, object);
    EXPECT_EQ(object, db::DatabaseCharaHandle(chara).getSceneObjectHandle());
    s.bindCharaHandle(id, (4 << 16) | 9);
    EXPECT_EQ(object, db::DatabaseCharaHandle(chara).getSceneObjectHandle());
    const std::int32_t post = objects->createObject(FixedName::fromText("signpost"), FixedName{}, 0);
    s.bindCharaHandle(post, object);
    s.bindCharaHandle(-1, object);
    db::takeCharaSceneObject(chara);
    objects->deleteObject(post);
    field::PlayerController::getInstance()->releasePlayer();
    stopGameField(&zones);
    db::releaseAllCharas();
    ds::DatasheetManager::destroyInstance();
}

// The map-area box's names the heroine's frame hands on become the database's current area
// names, which the location titles read; an override set by a post still wins.
TEST_F(GameFieldTest, TheHeroinesAreaAndMapNamesAreTheDatabasesAreaNames) {
    db::DatabasePartyManager::createInstance();
    zone::ZoneInterface zones(nullptr, &state_, &services_);
    startGameField(&zones);
    field::PlayerFieldServices& s = field::playerFieldServices();
    s.setCurrentAreaNames(FixedName::fromText("area_village"), FixedName::fromText("map_village"));
    FixedName a, b;
    EXPECT_STREQ("area_village", db::getAreaNameA(&a)->c_str());
    EXPECT_STREQ("map_village", db::getAreaNameB(&b)->c_str());
    s.setCurrentMapName(FixedName::fromText("z0100"));
    EXPECT_STREQ("area_village", db::getAreaNameA(&a)->c_str());
    EXPECT_STREQ("z0100", db::getAreaNameB(&b)->c_str());
    const FixedName post = FixedName::fromText("old_quarter");
    db::setAreaNameOverrideA(&post);
    s.setCurrentAreaNames(FixedName::fromText("area_well"), FixedName::fromText("map_well"));
    EXPECT_STREQ("old_quarter", db::getAreaNameA(&a)->c_str());
    EXPECT_STREQ("map_well", db::getAreaNameB(&b)->c_str());
    stopGameField(&zones);
    db::DatabasePartyManager::destroyInstance();
}

// A field started through the zone's road in a live scene: once the zone component is ready
// the heroine stands at the start and the field camera behind her becomes the scene's camera;
// a scene frame then evaluates a view with her in the middle of the picture a few metres ahead.
class GameFieldCameraTest : public scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        ds::DatasheetManager::createInstance();
        scene::test::addDemoSheet("r_fldcam");
        field::api::FieldHostHooks hooks;
        hooks.partyLeaderSpec = [] { return FixedName::fromText("c001"); };
        // The database's characters are not this test's: her scene object is a plain one.
        hooks.createDatabaseChara = [](const FixedName&, const FixedName&) { return std::int32_t(1); };
        hooks.releaseDatabaseChara = [](std::int32_t) {};
        hooks.createCharaSceneObject = [](std::int32_t, std::uint32_t) {
            return scene::api::CreateObject(scene::kSceneObjectNull);
        };
        field::api::setFieldHostHooks(hooks);
    }
    void TearDown() override {
        field::api::setFieldHostHooks({});
        ds::DatasheetManager::destroyInstance();
        SceneTest::TearDown();
    }
    // One scene frame of 33 ms in the order the actor interface runs it, as far as the camera
    // needs: the clock, the control groups, the command lists (with the syncs) and the camera.
    void sceneFrame() {
        scene_->updateActors(10000);
        for (std::int32_t phase = 0; phase <= 10; ++phase) scene_->runUpdatePhase(phase, 0);
        scene_->postStep();
        scene_->updateCamera();
    }
    zone::ZoneStateServices state_;
    zone::ZoneServices services_;
};

TEST_F(GameFieldCameraTest, TheStartedFieldLooksAtTheHeroineThroughTheFieldCamera) {
    GameZoneServices zone(nullptr);
    zone::ZoneInterface zones(nullptr, &state_, &services_);
    startGameField(&zones);
    field::FieldInterface* root = field::FieldInterface::getInstance();
    field::FieldInterface::Matrix44 start;
    start.setIdentity();
    start.row[3].x = 4.0f;
    start.row[3].z = 6.0f;
    root->setStartMatrix(start, true);
    zone.fieldBeginZone(100, false);
    field::FieldCameraController* camera = field::FieldCameraController::getInstance();
    ASSERT_NE(nullptr, camera);
    EXPECT_FALSE(camera->flags() & field::FieldCameraController::kStarted);
    zone.fieldStartZoneComponent();
    ASSERT_TRUE(zone.fieldZoneReady());
    ASSERT_NE(-1, field::PlayerController::getInstance()->playerHandle());
    ASSERT_TRUE(camera->flags() & field::FieldCameraController::kStarted);

    for (int i = 0; i < 3; ++i) sceneFrame();
    EXPECT_EQ(camera->cameraObject(), scene_->currentCameraHandle());
    scene::Scene::CameraParameter block;
    scene_->getCameraParameter(block);
    Varn::Kiva::Engine::Math::Vector eye;
    block.view.transformPoint(eye, Varn::Kiva::Engine::Math::Vector(4.0f, 1.2f, 6.0f, 1.0f));
    EXPECT_LT(eye.z, -2.0f) << "she stands in front of the camera";
    EXPECT_GT(eye.z, -8.0f) << "a few metres away";
    EXPECT_LT(std::fabs(eye.x), 0.1f * -eye.z) << "in the middle of the picture";
    EXPECT_LT(std::fabs(eye.y), 0.25f * -eye.z) << "near its middle, the camera's aim a little off her chest";
    // The camera stands behind her: she faces +Z, so it stands at a smaller z.
    Varn::Kiva::Engine::Math::Matrix44 world;
    scene::api::GetObjectMatrix(camera->cameraObject(), &world);
    EXPECT_LT(world[3].z, 6.0f - 2.0f);
    EXPECT_NEAR(world[3].x, 4.0f, 0.1f);
    stopGameField(&zones);
}

// A battle's begin and end through the game's zone services raise and lower the field's
// encounter and battle status around her: her object controller goes on taking its frames
// and she stands where the encounter found her, with no warp taken and no weapon drawn.
TEST_F(GameFieldCameraTest, TheBattlesStatusLeavesTheHeroineWhereSheStood) {
    using field::FieldInterface;
    // Her scene object an actor, so her object controller takes its frames on it.
    field::api::FieldHostHooks hooks = field::api::fieldHostHooks();
    hooks.createCharaSceneObject = [](std::int32_t, std::uint32_t) {
        return scene::api::CreateObject(scene::kSceneObjectActor);
    };
    field::api::setFieldHostHooks(hooks);
    GameZoneServices zone(nullptr);
    GameZoneStateServices battle(nullptr);
    zone::ZoneInterface zones(nullptr, &state_, &services_);
    startGameField(&zones);
    FieldInterface* root = FieldInterface::getInstance();
    FieldInterface::Matrix44 start;
    start.setIdentity();
    start.row[3].x = 4.0f;
    start.row[3].z = 6.0f;
    root->setStartMatrix(start, true);
    zone.fieldBeginZone(100, false);
    zone.fieldStartZoneComponent();
    ASSERT_TRUE(zone.fieldZoneReady());
    for (int i = 0; i < 3; ++i) sceneFrame();
    // Where her actor stands in the scene, and where her controller holds her.
    const std::int32_t heroine = field::PlayerController::getInstance()->playerHandle();
    const auto standing = [heroine] {
        Varn::Kiva::Engine::Math::Matrix44 m;
        scene::api::GetObjectMatrix(heroine, &m);
        return m.row[3];
    };
    const auto held = [] {
        FieldInterface::Matrix44 m;
        field::api::GetPlayerMatrix(&m);
        return m.row[3];
    };
    ASSERT_NEAR(4.0f, standing().x, 1e-3f);
    ASSERT_NEAR(6.0f, standing().z, 1e-3f);
    printed();
    // The encounter's player stop, the battle's begin, the encounter's close at battle idle,
    // the battle's end: a few field frames after each.
    const std::vector<std::pair<bool, bool>> road = {{true, true}, {false, true}, {true, false}, {false, false}};
    for (const auto& [encounter, on] : road) {
        if (encounter)
            battle.setFieldEncountStatus(on);
        else
            battle.setFieldBattleStatus(on);
        EXPECT_FALSE(root->getStateBit(FieldInterface::kStateDraw)) << "no draw asked for" << encounter << on;
        EXPECT_FALSE(root->getStateBit(FieldInterface::kStateWarp)) << "no warp asked for" << encounter << on;
        for (int i = 0; i < 3; ++i) sceneFrame();
        EXPECT_NEAR(4.0f, standing().x, 1e-3f) << encounter << on;
        EXPECT_NEAR(0.0f, standing().y, 1e-3f) << encounter << on;
        EXPECT_NEAR(6.0f, standing().z, 1e-3f) << encounter << on;
        EXPECT_NEAR(4.0f, held().x, 1e-3f) << encounter << on;
        EXPECT_NEAR(6.0f, held().z, 1e-3f) << encounter << on;
        EXPECT_FALSE(root->getStateBit(FieldInterface::kStateDraw)) << encounter << on;
        EXPECT_FALSE(root->getStateBit(35)) << "no weapon drawn" << encounter << on;
    }
    const std::string said = printed();
    EXPECT_EQ(std::string::npos, said.find("[Player] warp to")) << said;
    stopGameField(&zones);
}

}  // namespace
}  // namespace vireo
