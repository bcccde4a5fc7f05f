// The zone's battle operations as the game answers them: each reaches the battle facade.
#include <app/common/GameMain/battle/GameBattleServices.h>
#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/GameMain/zone/GameZoneServices.h>
#include <app/common/GameMain/zone/GameZoneStateServices.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/chara/DatabaseCharaHandle.h>
#include <app/common/db/chara/DatabaseCharaManager.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/io/Hid.h>
#include <app/common/main/MainStateMachine.h>
#include <app/common/motion_viewer/MotionViewer.h>
#include "../../motion_viewer/PanelDriver.h"
#include <app/common/zone/ZoneInterface.h>
#include <app/common/zone/ZoneServices.h>
#include <app/osdep/win/trophy/TrophyCore.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutScenePlayer.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DelegateQueue.h>

#include <set>
#include <vector>

#include "../../db/DbSheetFixture.h"
#include "../../scene/SceneFixture.h"

namespace vireo {
namespace {

class SceneDouble : public battle::BattleServices {
public:
    bool battleSceneExists(std::int32_t scene) override { return scene == 42; }
    std::int32_t sceneEndingKind(std::int32_t scene) override { return scene == 42 ? 5 : 0; }
};

TEST(GameZoneBattleTest, TheZonesBattleCallsReachTheFacade) {
    initDebugLog();
    GameZoneStateServices zone(nullptr);
    // Without a battle main object: the facade's own answers.
    EXPECT_EQ(zone.setupBattle(42, 1), -1);
    EXPECT_EQ(zone.battleResult(), 1);
    EXPECT_TRUE(zone.battleFinished());
    EXPECT_TRUE(zone.battleSuspendDone());
    EXPECT_TRUE(zone.battleAllowsPause());
    EXPECT_FALSE(zone.battleGameOver());

    SceneDouble services;
    battle::setBattleServices(&services);
    battle::BattleMain* b = battle::createBattleMain();
    EXPECT_EQ(zone.setupBattle(42, 1), 1);
    EXPECT_EQ(b->currentStep(), 1);
    EXPECT_EQ(b->sceneId, 42);
    EXPECT_FALSE(zone.battleFinished());
    b->setStep(4, true);
    EXPECT_TRUE(zone.battleAllowsPause());
    b->battleResult = 2;
    EXPECT_EQ(zone.battleResult(), 2);
    EXPECT_TRUE(zone.battleGameOver());
    EXPECT_FALSE(zone.battleSuspendDone());
    zone.suspendBattle();
    EXPECT_TRUE(b->flag(47));
    EXPECT_TRUE(b->flag(17));
    b->setFlag(26, true);  // decided: no pause any more
    EXPECT_FALSE(zone.battleAllowsPause());
    zone.startBattleResult();
    EXPECT_TRUE(b->flag(52));
    zone.finishBattle();
    EXPECT_EQ(b->currentStep(), 25);
    EXPECT_TRUE(b->flag(39));
    b->setStep(0, true);
    EXPECT_TRUE(zone.battleFinished());
    battle::destroyBattleMain();
    battle::setBattleServices(nullptr);
}

// The zone's teardown: the battle is released once the facade has no battle running, and its
// release ends a battle that still runs (step 25, the finishing step).
TEST(GameZoneBattleTest, TheZonesTeardownWaitsForTheBattleAndEndsIt) {
    initDebugLog();
    GameZoneServices zone(nullptr);
    EXPECT_TRUE(zone.battleReleased());  // no battle main object
    zone.battleRelease();
    SceneDouble services;
    battle::setBattleServices(&services);
    battle::BattleMain* b = battle::createBattleMain();
    EXPECT_TRUE(zone.battleReleased());  // idle
    GameZoneStateServices state(nullptr);
    ASSERT_EQ(state.setupBattle(42, 1), 1);
    EXPECT_FALSE(zone.battleReleased());
    zone.battleRelease();
    EXPECT_EQ(b->currentStep(), 25);
    b->setStep(0, true);
    EXPECT_TRUE(zone.battleReleased());
    battle::destroyBattleMain();
    battle::setBattleServices(nullptr);
}

TEST(GameZoneBattleTest, TheZoneAndTheBattleShareTheStartWords) {
    GameZoneStateServices zone(nullptr);
    GameBattleServices battle(nullptr);
    zone.setBattleStartFlag(true);
    EXPECT_FALSE(battle.zoneAllowsBattleCamera());
    zone.setBattleStartFlag(false);
    EXPECT_TRUE(battle.zoneAllowsBattleCamera());
    zone.setBattleReady(false);
    EXPECT_FALSE(zone.battleReady());
    battle.tellZoneReady();
    EXPECT_TRUE(zone.battleReady());
    zone.setBattleReady(false);
}

// The battle's deny counter reaches the main state machine's (a raise and a lower each, in
// any order), and its clearing of the zone's battle flag is the flag the zone waits for.
TEST(GameZoneBattleTest, TheBattlesDenyCounterAndBattleFlagReachTheMachineAndTheZone) {
    initDebugLog();
    GameBattleServices none(nullptr);
    none.raiseDenyCounter();
    none.lowerDenyCounter();
    AppGame game;
    main::MainStateMachine machine;
    testing::setAppGameMainStateMachine(game, &machine);
    GameBattleServices battle(&game);
    const struct {
        void (GameBattleServices::*call)();
        std::int32_t counter;
    } calls[] = {{&GameBattleServices::raiseDenyCounter, 1}, {&GameBattleServices::raiseDenyCounter, 2},
                 {&GameBattleServices::lowerDenyCounter, 1}, {&GameBattleServices::lowerDenyCounter, 0}};
    for (const auto& c : calls) {
        (battle.*c.call)();
        EXPECT_EQ(machine.getDenyCounter(), c.counter);
    }
    testing::setAppGameMainStateMachine(game, nullptr);

    GameZoneStateServices zone(nullptr);
    battle.tellZoneReady();
    ASSERT_TRUE(zone.battleReady());
    battle.clearZoneBattleFlag();
    EXPECT_FALSE(zone.battleReady());
}

// Scripts' sounds wait while the zone's pending task is still live; without a zone, or once
// the task is gone, nothing holds them.
struct PendingTaskServices : zone::ZoneServices {
    bool taskPending(std::uint32_t id) override { return id == live; }
    std::uint32_t live = 0;
};

TEST(GameZoneBattleTest, ScriptSoundsWaitForTheZonesPendingTask) {
    EXPECT_TRUE(GameBattleServices(nullptr).zoneScriptTaskIdle());
    AppGame game;
    GameBattleServices battle(&game);
    EXPECT_TRUE(battle.zoneScriptTaskIdle());
    PendingTaskServices services;
    zone::ZoneInterface zone(nullptr, nullptr, &services);
    testing::setAppGameZoneInterface(game, &zone);
    EXPECT_TRUE(battle.zoneScriptTaskIdle());
    zone.stateMachine().setPendingLoadTask(7);
    services.live = 7;
    EXPECT_FALSE(battle.zoneScriptTaskIdle());
    services.live = 0;
    EXPECT_TRUE(battle.zoneScriptTaskIdle());
    testing::setAppGameZoneInterface(game, nullptr);
}

TEST(GameZoneBattleTest, TheBattleReadsTheFirstPadsStickAndButtons) {
    GameBattleServices battle(nullptr);
    float x = 1.0f, y = 1.0f;
    battle.padLeftStick(&x, &y);
    EXPECT_EQ(0.0f, x);
    EXPECT_EQ(0.0f, y);
    EXPECT_EQ(0u, battle.padButtons());
    io::Hid hid;
    io::PadState pad;
    pad.leftStick = Varn::Kiva::Engine::Math::Vector(0.25f, -0.5f, 0.0f, 0.0f);
    pad.buttons = 0x400;
    hid.pads[0] = &pad;
    io::setHid(&hid);
    battle.padLeftStick(&x, &y);
    EXPECT_EQ(0.25f, x);
    EXPECT_EQ(-0.5f, y);
    EXPECT_EQ(0x400u, battle.padButtons());
    io::setHid(nullptr);
    hid.pads[0] = nullptr;
}

// The battle's vibrations reach the first pad's motors: the stronger request is kept, a full
// second motor runs the light motor at full, clearing stops both.
TEST(GameZoneBattleTest, TheBattlesVibrationsDriveTheFirstPadsMotors) {
    GameBattleServices battle(nullptr);
    battle.requestPadVibration(256.0f, 256.0f);  // no pad: nothing to do
    battle.clearPadVibration();
    io::Hid hid;
    io::PadState pad;
    io::PadVibration vibration(&pad);
    hid.pads[0] = &pad;
    hid.vibrations[0] = &vibration;
    io::setHid(&hid);
    battle.requestPadVibration(0.0f, 256.0f);
    battle.requestPadVibration(0.0f, 64.0f);  // weaker: the stronger stays
    vibration.update(10010);
    EXPECT_EQ(pad.heavyMotor, 0.0f);
    EXPECT_EQ(pad.lightMotor, 0.75f) << "a full light request";
    battle.requestPadVibration(256.0f, 0.0f);
    battle.clearPadVibration();
    vibration.update(10010);
    EXPECT_EQ(pad.heavyMotor, 0.0f);
    EXPECT_EQ(pad.lightMotor, 0.0f);
    battle.requestPadVibration(256.0f, 0.0f);
    vibration.update(10010);
    EXPECT_EQ(pad.heavyMotor, 1.0f);
    io::setHid(nullptr);
    hid.pads[0] = nullptr;
    hid.vibrations[0] = nullptr;
}

// The settlement's trophies take the trophy queue the scripts use: posted to "GameUpdate",
// nothing unlocked before it runs, then each listed trophy is recorded and queued for the
// "Trophy" thread, and an unlisted one is dropped there.
std::vector<std::int32_t> gRecordedTrophies;
TEST(GameZoneBattleTest, TheSettlementsTrophiesGoThroughTheTrophyQueue) {
    DelegateQueue queue(nullptr, 4096);
    queue.setAlive(true);
    trophy::TrophyHost host;
    host.updateQueue = &queue;
    host.wakeTrophyThread = [] {};
    host.recordFirstUnlock = [](std::int32_t index) { gRecordedTrophies.push_back(index); };
    trophy::setHost(&host);
    trophy::TrophyCoreImpl core;
    gRecordedTrophies.clear();

    GameBattleServices battle(nullptr);
    battle::BattleServices& services = battle;
    services.unlockTrophy(42);
    services.unlockTrophy(44);
    services.unlockTrophy(34);
    EXPECT_EQ(queue.getPendingCount(), 3);
    EXPECT_TRUE(gRecordedTrophies.empty());
    EXPECT_EQ(core.pendingCount(), 0);
    queue.run();
    EXPECT_EQ(gRecordedTrophies, (std::vector<std::int32_t>{42, 34}));
    EXPECT_EQ(core.pendingCount(), 2);
    trophy::setHost(nullptr);
}

// The cast comes from the database's battle list: party members and enemies with their
// database characters, those characters' battle chara specs and the entry's flags.
class GameBattleCastTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        db::test::addSheet("r_bt_chspec", {{"wolf", {{"u24MaxHp", "100"}}}, {"bat", {{"u24MaxHp", "40"}}}});
        db::DatabaseCharaManager::createInstance();
        db::FieldBattleApi::createInstance();
        db::FieldBattleApi::instance()->clearBattleList();
    }
    void TearDown() override {
        if (battle::BattleMain::instance() != nullptr) battle::destroyBattleMain();
        battle::setBattleServices(nullptr);
        db::FieldBattleApi::instance()->clearBattleList();
        db::FieldBattleApi::destroyInstance();
        db::testing::destroyCharaManager();
        DbSheetTest::TearDown();
    }
    // A database character listed for the battle as the field battle's set-up lists it.
    std::int32_t list(const char* charaName, const char* spec, std::uint8_t kind, std::uint8_t slot,
                      std::uint8_t flags) {
        db::DatabaseCharaHandle chara;
        db::createChara(&chara, db::test::name(charaName), db::test::name("c_any"));
        EXPECT_FALSE(chara.isEmpty());
        chara.setBattleCharaSpec(db::test::name(spec));
        db::BattleCharaEntry e;
        e.charaId = chara.getId();
        e.kind = kind;
        e.memberSlot = slot;
        e.flags = flags;
        EXPECT_EQ(db::FieldBattleApi::instance()->addBattleChara(e), 1);
        return e.charaId;
    }
};

TEST_F(GameBattleCastTest, TheBattleListBecomesTheCastEntries) {
    GameBattleServices game(nullptr);
    battle::BattleCastEntry out[19];
    EXPECT_EQ(game.castEntries(out, 19), 0) << "an empty list";
    const std::int32_t hero = list("hero", "heroic", 0, 1, 1u << 3);
    const std::int32_t wolf = list("wolf_a", "wolf", 1, 255, (1u << 0) | (1u << 3));
    list("helper", "bat", 2, 255, (1u << 0) | (1u << 1) | (1u << 3));
    const std::int32_t bat = list("bat_a", "bat", 1, 255, 1u << 3);
    struct Want {
        std::int32_t chara;
        std::int32_t group;
        std::int32_t standing;
        const char* spec;
        std::uint32_t flags;
    };
    const Want want[] = {{hero, 0, 1, "heroic", 0x8}, {wolf, 1, 255, "wolf", 0x9}, {bat, 1, 255, "bat", 0x8}};
    ASSERT_EQ(game.castEntries(out, 19), 3) << "the help member has no battle group";
    for (std::int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].member.databaseChara.getId(), want[i].chara);
        EXPECT_EQ(out[i].member.group, want[i].group);
        EXPECT_EQ(out[i].member.standingPosition, want[i].standing);
        EXPECT_STREQ(out[i].member.specName.c_str(), want[i].spec);
        EXPECT_EQ(out[i].member.flags, want[i].flags);
        EXPECT_EQ(out[i].entryFlags, want[i].flags);
    }
    // A short output takes the first entries only.
    ASSERT_EQ(game.castEntries(out, 2), 2);
    EXPECT_EQ(out[1].member.databaseChara.getId(), wolf);
}

// The battle's own answers but for the game's cast: the game's services need a running
// application for the rest.
class GameCastOnly : public battle::BattleServices {
public:
    std::int32_t castEntries(battle::BattleCastEntry* out, std::int32_t capacity) override {
        return game.castEntries(out, capacity);
    }
    GameBattleServices game{nullptr};
};

TEST_F(GameBattleCastTest, TheBattleCreatesItsCastFromTheDatabasesList) {
    GameCastOnly services;
    battle::setBattleServices(&services);
    battle::BattleMain* battle = battle::createBattleMain();
    const std::int32_t wolf = list("wolf_a", "wolf", 1, 255, (1u << 0) | (1u << 3));
    const std::int32_t bat = list("bat_a", "bat", 1, 255, 1u << 3);
    list("nobody", "no_such_spec", 1, 255, 1u << 3);
    capture_.Clear();
    battle->createCast();
    EXPECT_NE(capture_.Text().find("バトルキャラスペック<no_such_spec>がありません"), std::string::npos) << capture_.Text();
    EXPECT_EQ(battle->enemyEntryCount, 2);
    std::vector<battle::BattleChara*> cast;
    for (battle::BattleObject* o = battle->charas.first; o != nullptr; o = o->chainNext)
        cast.push_back(o->asBattleChara());
    ASSERT_EQ(cast.size(), 2u);
    EXPECT_EQ(cast[0]->databaseChara.getId(), wolf);
    EXPECT_EQ(cast[0]->getGroup(), 1);
    EXPECT_EQ(cast[0]->getMaxHp(), 100);
    EXPECT_TRUE(cast[0]->hasMark(battle::BattleChara::kMarkMainEnemy)) << "the entry's flag bit 0";
    EXPECT_EQ(cast[1]->databaseChara.getId(), bat);
    EXPECT_EQ(cast[1]->getMaxHp(), 40);
    EXPECT_FALSE(cast[1]->hasMark(battle::BattleChara::kMarkMainEnemy));
    battle->releaseAllCharas(true);
}

// The battle's debug step runs the motion viewer through the game's services: opened in the
// step's state, stepped each frame until it closes itself from its panel, then deleted.
class GameBattleMotionViewerTest : public scene::test::SceneTest {};

TEST_F(GameBattleMotionViewerTest, TheDebugStepOpensStepsAndDeletesTheViewer) {
    motionviewer::panel_driver::ManagerScope menus;
    motionviewer::panel_driver::PadScope pad;
    GameBattleServices battle(nullptr);
    battle::BattleServices& services = battle;
    EXPECT_TRUE(services.motionViewerReady()) << "no viewer";
    services.createMotionViewer(2);
    motionviewer::MotionViewer* viewer = motionviewer::getMotionViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->state, motionviewer::MotionViewer::kStateMainMenu);
    EXPECT_FALSE(services.motionViewerReady());
    ASSERT_EQ(motionviewer::panel_driver::rows("mview_main").at(12), "Close");
    ASSERT_TRUE(motionviewer::panel_driver::choose("mview_main", 12));
    services.requestMotionViewer(33);
    EXPECT_FALSE(services.motionViewerReady()) << "waits for the zone";
    viewer->onZoneJumpFinished();
    services.requestMotionViewer(33);
    EXPECT_TRUE(services.motionViewerReady());
    services.destroyMotionViewer();
    EXPECT_EQ(motionviewer::getMotionViewer(), nullptr);
    EXPECT_FALSE(motionviewer::panel_driver::exists("mview_main"));
}

// The battle's speed reaches the scene's clock, clamped as the scene clamps it, and the cutscene
// player's speed; without either the calls change nothing and make nothing.
class GameBattleRatesTest : public scene::test::SceneTest {};

TEST_F(GameBattleRatesTest, TheBattlesRatesReachTheScenesClockAndTheCutscenePlayer) {
    using ::Varn::Kiva::Engine::Cut::CutScenePlayer::CutScenePlayer;
    GameBattleServices game(nullptr);
    battle::BattleServices& services = game;
    const struct {
        std::int32_t rate;
        float scale;
    } cases[] = {{250, 0.25f}, {0, 0.0f}, {-5, 0.0f}, {20000, 10.0f}, {1000, 1.0f}};
    for (const auto& c : cases) {
        services.setSceneTimeRate(c.rate);
        EXPECT_FLOAT_EQ(scene::api::GetSceneTimeScale(), c.scale) << c.rate;
    }
    ASSERT_EQ(CutScenePlayer::PeekInstance(), nullptr);
    services.setSchedulerRate(0.0f);
    EXPECT_EQ(CutScenePlayer::PeekInstance(), nullptr) << "no player is made for a rate";
    CutScenePlayer* player = CutScenePlayer::GetInstance();
    ASSERT_NE(player, nullptr);
    services.setSchedulerRate(0.0f);
    EXPECT_EQ(player->GetSpeed(), 0.0f);
    services.setSchedulerRate(0.625f);
    EXPECT_EQ(player->GetSpeed(), 0.625f);
    CutScenePlayer::DestroyInstance();
}

TEST(GameBattleRatesNoSceneTest, TheRendererRatesAreTheDrawContextsTimeScaleAndPhaseSpeed) {
    namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
    GameBattleServices game(nullptr);
    battle::BattleServices& services = game;
    ASSERT_EQ(R::GetDrawContext(), nullptr);
    services.setRendererTimeRates(0.0f);  // nothing to set
    {
        R::DrawContext context;
        for (float rate : {0.0f, 0.3f, 1.0f}) {
            services.setRendererTimeRates(rate);
            EXPECT_EQ(context.timeScale, rate);
            EXPECT_EQ(context.timePhaseSpeed, rate);
        }
    }
    EXPECT_EQ(R::GetDrawContext(), nullptr);
}

TEST(GameBattleRatesNoSceneTest, WithoutASceneTheSceneRateChangesNothing) {
    ASSERT_EQ(scene::Scene::getInstance(), nullptr);
    GameBattleServices game(nullptr);
    static_cast<battle::BattleServices&>(game).setSceneTimeRate(0);
    EXPECT_EQ(scene::Scene::getInstance(), nullptr);
}

}  // namespace
}  // namespace vireo
