// The zone's battle operations as the game answers them: each reaches the battle facade.
#include <app/common/GameMain/GameBattleServices.h>
#include <app/common/GameMain/AppGame.h>
#include <app/common/GameMain/GameZoneServices.h>
#include <app/common/battle/BattleMain.h>
#include <app/common/battle/BattleServices.h>
#include <app/common/io/Hid.h>
#include <app/common/motion_viewer/MotionViewer.h>
#include <app/common/prototype/PrototypeMenuWindow.h>
#include <app/common/zone/ZoneInterface.h>
#include <app/common/zone/ZoneServices.h>
#include <app/osdep/win/trophy/TrophyCore.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DelegateQueue.h>

#include <set>
#include <vector>

#include "../scene/SceneFixture.h"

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

// The battle's debug step runs the motion viewer through the game's services: opened in the
// step's state, stepped each frame until it closes itself from its panel, then deleted.
class GameBattleMotionViewerTest : public scene::test::SceneTest {};

TEST_F(GameBattleMotionViewerTest, TheDebugStepOpensStepsAndDeletesTheViewer) {
    GameBattleServices battle(nullptr);
    battle::BattleServices& services = battle;
    EXPECT_TRUE(services.motionViewerReady()) << "no viewer";
    services.createMotionViewer(2);
    motionviewer::MotionViewer* viewer = motionviewer::getMotionViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->state, motionviewer::MotionViewer::kStateMainMenu);
    EXPECT_FALSE(services.motionViewerReady());
    ASSERT_TRUE(PrototypeMenu::Window::choose("mview_main", 12)) << "Close";
    services.requestMotionViewer(33);
    EXPECT_FALSE(services.motionViewerReady()) << "waits for the zone";
    viewer->onZoneJumpFinished();
    services.requestMotionViewer(33);
    EXPECT_TRUE(services.motionViewerReady());
    services.destroyMotionViewer();
    EXPECT_EQ(motionviewer::getMotionViewer(), nullptr);
    EXPECT_FALSE(PrototypeMenu::Window::exists("mview_main"));
}

}  // namespace
}  // namespace vireo
