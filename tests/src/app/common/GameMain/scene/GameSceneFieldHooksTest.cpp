// The formation members and the field's alert state read the field through the hooks the game
// installs with its scene: the root's run counter, the player's operation test and position,
// and the field global parameters.
#include <app/common/GameMain/startup/AppProgressState.h>
#include <app/common/GameMain/field/GameFieldPlayer.h>
#include <app/common/GameMain/scene/GameScene.h>
#include <app/common/GameMain/scene/GameSheetCommandTarget.h>
#include <app/common/field/FieldObjectActivator.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/field/FieldApiClock.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldGlobalParams.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/field/MessageManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneDataSheetMapDelete.h>
#include <app/common/scene/datasheet/SceneDataSheetMapLoad.h>
#include <app/common/scene/datasheet/SceneDataSheetMapServices.h>
#include <app/common/scene/datasheet/SceneEnvironmentManager.h>
#include <app/common/scene/core/SceneTaskIdServer.h>
#include <app/common/scene/himove/SceneFieldAlertState.h>
#include <app/common/scene/himove/SceneFormationAI.h>
#include <gtest/gtest.h>

#include <memory>

#include <util/lib_sys/ThreadUtil.h>

namespace {

namespace field = vireo::field;
namespace scene = vireo::scene;

struct InstalledGameScene {
    InstalledGameScene() { vireo::installGameScene(); }
    ~InstalledGameScene() {
        scene::setSceneTaskIdServerFactory(nullptr);
        scene::setSceneScriptCaller(nullptr);
        scene::setFsmScriptInvoker(nullptr);
        scene::setPlayerHandleSource(nullptr);
        scene::setSceneFactory(nullptr);
        scene::setSuspendSizeSource(nullptr);
        scene::setMainQueueSource(nullptr);
        scene::setMapLoadHooks({});
        scene::setMapDeleteHooks({});
        scene::setSceneSaveRegistrars(nullptr, nullptr);
        scene::setMapServiceHooks({});
        scene::setFormationFieldServices({});
        scene::setFieldAlertServices({});
        vireo::installGameSheetCommands(false);
        vireo::db::DatabasePartyManager::setProgressStateHook(nullptr);
    }
};

TEST(GameSceneFieldHooks, TheFormationAndTheAlertStateReadTheFieldRootAndItsPlayer) {
    vireo::ThreadUtil::initialize();
    InstalledGameScene installed;
    const scene::FormationFieldServices formation = scene::formationFieldServices();
    const scene::FieldAlertServices alert = scene::fieldAlertServices();
    ASSERT_NE(nullptr, formation.playerMayAct);
    ASSERT_NE(nullptr, formation.playerPosition);
    ASSERT_NE(nullptr, alert.fieldRunning);
    // The global parameters are the field's own table, for both.
    EXPECT_EQ(&field::fieldGlobalParamInt, formation.fieldInt);
    EXPECT_EQ(&field::fieldGlobalParamFloat, formation.fieldFloat);
    EXPECT_EQ(&field::fieldGlobalParamFloat, alert.fieldFloat);
    // What the field does not have yet stays absent.
    EXPECT_EQ(nullptr, alert.deathZoneEngaged);
    ASSERT_NE(nullptr, alert.gaugeAlertInput);
    scene::resetFieldAlertState();  // without a field root the gauge input goes nowhere

    Varn::Kiva::Engine::Math::Vector at(9.0f, 9.0f, 9.0f, 9.0f);
    ASSERT_EQ(nullptr, field::FieldInterface::getInstance());
    EXPECT_FALSE(alert.fieldRunning());
    EXPECT_FALSE(formation.playerMayAct());
    EXPECT_FALSE(formation.playerPosition(&at));

    field::FieldInterface* root = field::FieldInterface::create();
    ASSERT_NE(nullptr, root);
    EXPECT_FALSE(alert.fieldRunning());  // made, not yet running
    EXPECT_FALSE(formation.playerMayAct());
    root->addRunCounter(1);
    EXPECT_TRUE(alert.fieldRunning());
    EXPECT_EQ(field::isPlayerOperationEnabled(), formation.playerMayAct());
    EXPECT_TRUE(formation.playerMayAct());
    root->addDisableCounter(1);
    EXPECT_FALSE(formation.playerMayAct());
    EXPECT_TRUE(alert.fieldRunning());

    ASSERT_TRUE(formation.playerPosition(&at));
    float m[16];
    field::PlayerController::currentMatrix(m);
    EXPECT_EQ(m[12], at.x);
    EXPECT_EQ(m[13], at.y);
    EXPECT_EQ(m[14], at.z);
    EXPECT_EQ(1.0f, at.w);
    root->addDisableCounter(-1);

    // The alert state's reset drops the encounter gauge's alert input at once.
    field::EncountGauge& gauge = root->messageManager().encountGauge();
    gauge.setAlertInput(true, true);
    EXPECT_EQ(field::EncountGauge::kAlertTarget, gauge.alertTarget);
    EXPECT_EQ(1023, gauge.alertLevel);
    gauge.setAlertInput(false, false);  // toward 0, the level left to move
    EXPECT_EQ(0, gauge.alertTarget);
    EXPECT_EQ(1023, gauge.alertLevel);
    gauge.setAlertInput(true, false);
    scene::resetFieldAlertState();
    EXPECT_EQ(0, gauge.alertTarget);
    EXPECT_EQ(1, gauge.alertLevel);
    EXPECT_EQ(scene::FieldAlertState::kOutOfView, scene::FieldAlertState::instance().state);
    root->addRunCounter(-1);
    field::FieldInterface::destroy();
    EXPECT_FALSE(alert.fieldRunning());
}

// The data sheet's deferred commands reach the field: placed characters are made and removed
// by the field object manager, activations and deactivations queue at its object activator
// with their placement, instance name, flags and request ids.
TEST(GameSceneFieldHooks, TheSheetCommandsReachTheFieldObjectManagerAndItsActivator) {
    vireo::ThreadUtil::initialize();
    vireo::main::initScriptTaskIds(0);  // the request ids are the scene's task ids
    {
        InstalledGameScene installed;
        ASSERT_NE(nullptr, scene::sheetCommandTarget());
        auto* sceneObject = new scene::Scene;
        field::FieldObjectManager* objects = field::FieldObjectManager::create();
        ASSERT_NE(nullptr, objects);
        auto ring = std::make_unique<scene::SceneDataSheetCommandRing>();
        const FixedName npc = FixedName::fromText("npc_gate"), spec = FixedName::fromText("c001");
        ASSERT_TRUE(ring->pushCreateFromSpec(npc, spec));
        Varn::Kiva::Engine::Math::Matrix44 placement;
        placement.setIdentity();
        placement.row[3] = Varn::Kiva::Engine::Math::Vector(4.0f, 0.5f, -2.0f, 1.0f);
        const std::int32_t on = ring->pushActivateChara(npc, reinterpret_cast<const std::uint8_t*>(&placement),
                                                        FixedName::fromText("inst_gate"), nullptr, 0x21);
        const std::int32_t off = ring->pushDeactivateChara(npc, 1);
        ASSERT_NE(0, on);
        ASSERT_NE(0, off);
        ring->runCommands();
        EXPECT_GE(objects->findObjectId(npc), 0);
        field::FieldObjectActivator::Request requests[field::FieldObjectActivator::kCapacity];
        ASSERT_EQ(2, objects->activator().takeRequests(requests));
        EXPECT_TRUE(requests[0].activate);
        EXPECT_EQ(npc, requests[0].name);
        EXPECT_EQ(FixedName::fromText("inst_gate"), requests[0].secondName);
        EXPECT_EQ(0x21u, requests[0].flags);
        EXPECT_EQ(on, requests[0].value);
        EXPECT_EQ(4.0f, requests[0].matrix.row[3].x);
        EXPECT_EQ(-2.0f, requests[0].matrix.row[3].z);
        EXPECT_FALSE(requests[1].activate);
        EXPECT_EQ(1, requests[1].value);  // the effect flag
        EXPECT_EQ(off, requests[1].value2);
        ASSERT_TRUE(ring->pushRemove(npc));
        ring->runCommands();
        EXPECT_LT(objects->findObjectId(npc), 0);
        field::FieldObjectManager::destroy();
        delete sceneObject;
    }
    EXPECT_EQ(nullptr, scene::sheetCommandTarget());
    vireo::main::testing::resetScriptTaskIds();
}

TEST(GameSceneFieldHooks, ThePartyManagersProgressReachesTheApplicationsState) {
    vireo::AppProgressState& state = vireo::AppProgressState::instance();
    struct Case {
        std::int32_t kind, value, expected;
    };
    // Kind 0 stores the value, kind 1 one less (never below 0), an unknown kind changes nothing.
    for (const Case& c : {Case{0, 12, 12}, Case{1, 12, 11}, Case{1, 1, 0}, Case{1, 0, 0}, Case{1, -5, 0},
                          Case{0, -3, -3}, Case{7, 40, 9}}) {
        state.apply(0, 9);
        if (c.kind != 7) state.reset();
        state.apply(c.kind, c.value);
        EXPECT_EQ(c.expected, state.currentValue()) << "kind " << c.kind << " value " << c.value;
    }

    vireo::ThreadUtil::initialize();
    InstalledGameScene installed;
    vireo::db::DatabasePartyManager::createInstance();
    vireo::db::DatabasePartyManager* party = vireo::db::DatabasePartyManager::instance();
    ASSERT_NE(nullptr, party);
    state.apply(0, 33);
    // A new game's reset reports progress 0 through the hook the game installed.
    party->reset();
    EXPECT_EQ(0, state.currentValue());
    vireo::db::DatabasePartyManager::destroyInstance();
    state.reset();
}

// A zone's restore takes the clock's time from the party manager, and from then on the clock
// counts as running, so the scene data sheet's sky follows it; without a party manager there
// is no record and the sky stays.
TEST(GameSceneFieldHooks, TheZonesRestoreStartsTheClockFromTheDatabaseAndTheSkyFollowsIt) {
    vireo::ThreadUtil::initialize();
    InstalledGameScene installed;
    field::FieldWorldTimerManager& clock = field::FieldWorldTimerManager::instance();
    clock.reset();
    const scene::MapLoadHooks hooks = scene::mapLoadHooks();
    ASSERT_NE(nullptr, hooks.worldClockRuns);
    ASSERT_NE(nullptr, hooks.worldTime);
    field::api::RestoreWorldTime();
    EXPECT_FALSE(hooks.worldClockRuns());
    scene::SceneEnvironmentManager sky;
    sky.updateSky(3000, hooks.worldTime(), hooks.worldClockRuns(), 0);
    EXPECT_FALSE(sky.sky().sunMoved);

    vireo::db::DatabasePartyManager::createInstance();
    vireo::db::DatabasePartyManager* party = vireo::db::DatabasePartyManager::instance();
    ASSERT_NE(nullptr, party);
    const std::int64_t morning = Gf::WorldTime::fromDayHourMinuteSecond(2, 6, 30, 0).ticks;
    party->setWorldTime(morning);
    field::api::RestoreWorldTime();
    EXPECT_EQ(morning, clock.currentTime().ticks);
    EXPECT_TRUE(hooks.worldClockRuns());
    EXPECT_EQ(morning, party->getWorldTime()) << "the restore writes its base back";
    clock.update(45000000);  // an hour of a running clock
    sky.updateSky(3000, hooks.worldTime(), hooks.worldClockRuns(), 0);
    EXPECT_TRUE(sky.sky().sunMoved);
    EXPECT_NEAR(7.5f / 24.0f, sky.sky().dayFraction, 1e-5f);

    vireo::db::DatabasePartyManager::destroyInstance();
    field::api::setFieldHostHooks({});
    clock.reset();
}

// The field's marker lookup is the game's over the current data sheet: without a sheet no
// marker has matrices and the outputs stay.
TEST(GameSceneFieldHooks, TheFieldsMarkerLookupIsTheGamesOverTheCurrentDataSheet) {
    vireo::ThreadUtil::initialize();
    {
        InstalledGameScene installed;
        const field::api::FieldHostHooks hooks = field::api::fieldHostHooks();
        ASSERT_EQ(&vireo::gameMarkerMatrices, hooks.markerMatrices);
        Varn::Kiva::Engine::Math::Matrix44 out[3];
        for (auto& m : out) m.setIdentity();
        ASSERT_EQ(nullptr, scene::getCurrentDataSheet());
        EXPECT_FALSE(hooks.markerMatrices(0, out));
        EXPECT_EQ(1.0f, out[0].row[0].x);
    }
    field::api::setFieldHostHooks({});
}

}  // namespace
