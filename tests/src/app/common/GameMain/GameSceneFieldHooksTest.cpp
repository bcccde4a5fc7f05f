// The formation members and the field's alert state read the field through the hooks the game
// installs with its scene: the root's run counter, the player's operation test and position,
// and the field global parameters.
#include <app/common/GameMain/AppProgressState.h>
#include <app/common/GameMain/GameScene.h>
#include <app/common/db/DatabasePartyManager.h>
#include <app/common/field/FieldGlobalParams.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/MessageManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/scene/Scene.h>
#include <app/common/scene/SceneActorFsm.h>
#include <app/common/scene/SceneDataSheet.h>
#include <app/common/scene/SceneDataSheetMapDelete.h>
#include <app/common/scene/SceneDataSheetMapServices.h>
#include <app/common/scene/SceneTaskIdServer.h>
#include <app/common/scene/himove/SceneFieldAlertState.h>
#include <app/common/scene/himove/SceneFormationAI.h>
#include <gtest/gtest.h>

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

}  // namespace
