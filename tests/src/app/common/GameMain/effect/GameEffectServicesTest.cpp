// The effects layer's view of the scene that the application installs: object flags and
// character ids of a live scene, the absent answers for stale handles and once removed.
#include "../../scene/DemoSheets.h"
#include "../../scene/SceneFixture.h"

#include <app/common/GameMain/effect/GameEffectServices.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/scene/datasheet/WindCoordinator.h>
#include <app/common/effect/EffectServices.h>
#include <app/common/effect/ShineControl.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/filter/GuiShineFilter.h>
#include <app/common/scene/core/SceneCallback.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/effect/ActionEffectData.h>
#include <app/common/effect/EffectManager.h>
#include <app/common/effect/KaxControl/Controls/ColorRGBATimeScale/ColorRGBATimeScale.h>
#include <app/common/effect/KaxControl/Controls/ColorRGBAZoneJump/ColorRGBAZoneJump.h>
#include <app/common/effect/KaxControl/Controls/Light/Light.h>
#include <app/common/effect/KaxControl/Controls/TriggerSound/TriggerSound.h>
#include <app/common/effect/KaxControl/Controls/Utility.h>
#include <app/common/effect/KaxControl/Controls/Common/ManyGenerateEmitter.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/sound/GeneralSe.h>

#include <Kiva/Engine/Dw/Renderer/DrawManager.h>

#include "KvqWriter.h"

#include <cstring>
#include <memory>
#include <string>

#include <vector>

#include <Kiva/Engine/Fw/SceneObject/Actor.h>

namespace {

using vireo::scene::test::SceneTest;
namespace api = vireo::scene::api;
namespace fx = vireo::effect;

class GameEffectServicesTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        vireo::installGameEffectServices(true);
    }
    void TearDown() override {
        vireo::installGameEffectServices(false);
        SceneTest::TearDown();
    }
};

// A map block's placed effects are the names of its row "eblk_<location>_<block>" in the scene
// pack's placed-effect sheet, column by column, "" past the list's end; no sheet, no row or a
// column outside the row answer null. The sheet is written by vireo-pack's sheet writer.
TEST(GameEffectBlockRows, TheBlocksPlacedEffectsAreTheNamesOfItsRow) {
    vireo::installGameEffectServices(true);
    fx::IEffectServices& services = fx::effectServices();
    EXPECT_EQ(nullptr, services.getEffectBlockColumn(1, 0, 0)) << "no sheets";
    vireo::ds::DatasheetManager::createInstance();
    EXPECT_EQ(nullptr, services.getEffectBlockColumn(1, 0, 0)) << "no placed-effect sheet";
    std::string text = "sheet sc_vfxobjlist\nversion 0xaff25db0\n";
    for (int i = 0; i < vireo::ds::schema::kVfxObjListColumns; ++i) {
        char field[32];
        std::snprintf(field, sizeof field, "field s10VfxName%03d\n", i);
        text += field;
    }
    text += "keyed eblk_001_000 s10VfxName000=fx_torch s10VfxName001=fx_smoke_long\n";
    text += "keyed eblk_001_460 s10VfxName159=fx_last\n";
    vireo::pack::KvqSheet rows;
    std::string error;
    ASSERT_TRUE(vireo::pack::parseKvqText(text, &rows, &error)) << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(vireo::pack::buildKvq(rows, false, &bytes, &error)) << error;
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    const vireo::ds::DatasheetSchema schema{vireo::ds::schema::kVfxObjListSchemaId,
                                            vireo::ds::schema::kVfxObjListRecordSize,
                                            vireo::ds::schema::kVfxObjListFields, nullptr,
                                            std::uint32_t(std::size(vireo::ds::schema::kVfxObjListFields))};
    ASSERT_EQ(0, vireo::ds::DatasheetManager::instance()->addSheet(FixedName::fromText("sc_vfxobjlist"), FixedName{},
                                                                   package, std::uint32_t(bytes.size()), schema, false));
    struct Case {
        std::int32_t location, block, column;
        const char* name;  // null: no answer
    };
    const Case cases[] = {
        {1, 0, 0, "fx_torch"}, {1, 0, 1, "fx_smoke_long"}, {1, 0, 2, ""},  {1, 460, 0, ""},
        {1, 460, 159, "fx_last"}, {1, 460, 160, nullptr}, {1, 0, -1, nullptr}, {2, 0, 0, nullptr},
        {1, 1, 0, nullptr},
    };
    for (const Case& c : cases) {
        const char* got = services.getEffectBlockColumn(c.location, c.block, c.column);
        if (!c.name) {
            EXPECT_EQ(nullptr, got) << c.location << "/" << c.block << "/" << c.column;
        } else {
            ASSERT_NE(nullptr, got) << c.location << "/" << c.block << "/" << c.column;
            EXPECT_STREQ(c.name, got) << c.location << "/" << c.block << "/" << c.column;
        }
    }
    vireo::ds::DatasheetManager::destroyInstance();
    vireo::installGameEffectServices(false);
}

// The effect scene callback acts on played characters only: the type byte of the battle
// character a handle names, -1 for a handle nobody answers and without a battle.
TEST(GameEffectBattleCharaType, TheTypeByteOfTheBattleCharacterAHandleNames) {
    vireo::installGameEffectServices(true);
    fx::IEffectServices& services = fx::effectServices();
    EXPECT_EQ(-1, services.getBattleCharaType(0)) << "no battle";
    vireo::battle::BattleMain* battle = vireo::battle::createBattleMain();
    ASSERT_NE(nullptr, battle);
    const std::int32_t played = battle->createBattleChara();
    const std::int32_t other = battle->createBattleChara();
    vireo::battle::BattleMain::getBattleChara(played)->charaType = 10;
    vireo::battle::BattleMain::getBattleChara(other)->charaType = 0xFE;
    EXPECT_EQ(10, services.getBattleCharaType(played));
    EXPECT_EQ(-2, services.getBattleCharaType(other)) << "the byte is signed";
    EXPECT_EQ(-1, services.getBattleCharaType(-1));
    EXPECT_EQ(-1, services.getBattleCharaType(other + 1)) << "a slot nobody holds";
    vireo::battle::destroyBattleMain();
    EXPECT_EQ(-1, services.getBattleCharaType(played)) << "the battle went";
    vireo::installGameEffectServices(false);
}

TEST_F(GameEffectServicesTest, ObjectFlagsOfTheSceneReachTheEffects) {
    const std::int32_t object = api::CreateObject(vireo::scene::kSceneObjectNull);
    ASSERT_NE(object, -1);
    api::SetObjectFlag(object, 41);
    EXPECT_TRUE(fx::effectServices().testObjectFlag(object, 41));
    EXPECT_FALSE(fx::effectServices().testObjectFlag(object, 40));
    EXPECT_FALSE(fx::effectServices().testObjectFlag(-1, 41));
    EXPECT_EQ(fx::effectServices().getActorCharaSpecId(object), -1) << "no actor";
    EXPECT_EQ(fx::effectServices().getCurrentCameraHandle(), api::GetCurrentCameraHandle(nullptr));
    vireo::installGameEffectServices(false);
    EXPECT_FALSE(fx::effectServices().testObjectFlag(object, 41)) << "the absent answer once removed";
}

// What binding, movement and head icons read: an object's matrices, its engine actors and
// the owner of an engine actor; stale handles and foreign actors give the absent answers.
TEST_F(GameEffectServicesTest, MatricesAndEngineActorsOfTheSceneReachTheEffects) {
    using Matrix44 = fx::IEffectServices::Matrix44;
    fx::IEffectServices& services = fx::effectServices();
    const std::int32_t object = api::CreateObject(vireo::scene::kSceneObjectNull);
    ASSERT_NE(object, -1);
    Matrix44 placed;
    placed.setIdentity();
    placed.row[3] = fx::IEffectServices::Vector{5.0f, 2.0f, -1.0f, 1.0f};
    api::SetObjectGlobalMatrix(object, placed, 0);
    Matrix44 m;
    services.getGlobalMatrix(object, m);
    EXPECT_FLOAT_EQ(m.row[3].x, 5.0f);
    EXPECT_FLOAT_EQ(m.row[3].y, 2.0f);
    EXPECT_FLOAT_EQ(m.row[3].z, -1.0f);
    for (std::int32_t stale : {-1, object + 0x7FFF0000}) {
        m.row[3] = fx::IEffectServices::Vector{9.0f, 9.0f, 9.0f, 1.0f};
        services.getGlobalMatrix(stale, m);
        EXPECT_EQ(m.row[3].x, 0.0f) << "identity for " << stale;
        m.row[3] = fx::IEffectServices::Vector{9.0f, 9.0f, 9.0f, 1.0f};
        services.getNodeMatrix(stale, 3, m);
        EXPECT_EQ(m.row[3].x, 0.0f);
        EXPECT_EQ(m.row[0].x, 1.0f);
    }
    EXPECT_EQ(services.getActorPartKivaActor(object, 0), nullptr) << "no actor";
    EXPECT_EQ(services.getActorPartKivaActor(-1, 0), nullptr);
    Varn::Kiva::Engine::Fw::SceneObject::Actor foreign("foreign", 1, nullptr);
    EXPECT_EQ(services.getHandleOfKivaActor(&foreign), -1) << "no scene actor bound it";
    EXPECT_EQ(services.getHandleOfKivaActor(nullptr), -1);
    // Attach points by number, as the action player names them; none past its table.
    ASSERT_NE(nullptr, services.getAttachPointName(&foreign, 2));
    EXPECT_STREQ(vireo::scene::SceneActorActionPlayer::getAttachPointName(2), services.getAttachPointName(&foreign, 2));
    EXPECT_EQ(nullptr, services.getAttachPointName(&foreign, 207));
    EXPECT_EQ(nullptr, services.getAttachPointName(&foreign, -1));
    EXPECT_EQ(nullptr, services.getAttachPointName(nullptr, 2));
}

}  // namespace

namespace {

// The effect subsystem's scene callback object: kept by the scene, bound under the root for
// event kind 2 by command 29, released by command 6; events of objects that are not battle
// characters play nothing. Without a scene nothing is made.
TEST_F(GameEffectServicesTest, TheEffectSceneCallbackIsKeptByTheSceneAndReleasedByCommand) {
    fx::IEffectServices& services = fx::effectServices();
    takePosted();
    const std::int32_t handle = services.openEffectSceneCallback();
    ASSERT_NE(handle, -1);
    vireo::scene::SceneCallback* callback = scene_->findCallback(handle);
    ASSERT_NE(callback, nullptr);
    EXPECT_EQ(callback->flags & 0x3u, 0x3u);
    std::vector<vireo::scene::SceneApiCall> posted = takePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].number, 29);
    EXPECT_EQ(posted[0].object, handle);
    EXPECT_EQ(posted[0].values[0], 2);
    const std::int32_t object = api::CreateObject(vireo::scene::kSceneObjectNull);
    EXPECT_EQ(callback->invoke(object, 2, 0, {}, {}), 0);
    services.closeEffectSceneCallback(handle);
    posted = takePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].number, 6);
    EXPECT_EQ(posted[0].object, handle);
    EXPECT_EQ(posted[0].values[0], 0);
}

}  // namespace

namespace {

// The "r_acteff" sheet as vireo-pack writes it (the demo's columns): a record's resource name,
// leaf and second name reach the effects, and action effects resolve through it; a missing
// record or sheet answers false and leaves the outputs as they were.
TEST(GameActionEffectSheet, RecordsOfTheSheetResolveActionEffects) {
    vireo::ds::DatasheetManager::createInstance();
    vireo::pack::KvqSheet text;
    std::string error;
    ASSERT_TRUE(vireo::pack::parseKvqText("sheet r_acteff\nfield sResource\nfield iLeaf\nfield sSecond\n"
                                          "keyed m_rep_warp_01 sResource=fx_spark iLeaf=-1 sSecond=se_warp\n"
                                          "keyed sys_warp_out sResource=fx_spark iLeaf=2 sSecond=se_warp_out\n",
                                          &text, &error))
        << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(vireo::pack::buildKvq(text, false, &bytes, &error)) << error;
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    const vireo::ds::ResidentSchema* schema = vireo::ds::findResidentSchema("r_acteff");
    ASSERT_NE(schema, nullptr);
    const FixedName sheetName = FixedName::fromText("r_acteff");
    ASSERT_EQ(vireo::ds::DatasheetManager::instance()->addSheet(sheetName, FixedName{}, package,
                                                                std::uint32_t(bytes.size()), schema->schema(), false),
              0);
    vireo::installGameEffectServices(true);
    vireo::setGameActionEffectSheet(vireo::ds::DatasheetManager::instance()->find(sheetName));
    auto manager = std::make_unique<fx::EffectManager>();

    FixedName resource = FixedName::fromText("untouched"), second = FixedName::fromText("untouched");
    std::int32_t leaf = 77;
    ASSERT_TRUE(fx::resolveActionEffect(FixedName::fromText("sys_warp_out"), &resource, &leaf, &second));
    EXPECT_STREQ(resource.c_str(), "fx_spark");
    EXPECT_EQ(leaf, 2);
    EXPECT_STREQ(second.c_str(), "se_warp_out");
    ASSERT_TRUE(fx::resolveActionEffect(FixedName::fromText("m_rep_warp_01"), &resource, &leaf, &second));
    EXPECT_EQ(leaf, -1);
    EXPECT_STREQ(second.c_str(), "se_warp");
    EXPECT_FALSE(fx::resolveActionEffect(FixedName::fromText("sys_warp_in"), &resource, &leaf, &second));
    EXPECT_STREQ(second.c_str(), "se_warp") << "outputs untouched";
    // A character name asks for the attached object the scene does not offer yet.
    EXPECT_FALSE(fx::resolveActionEffect(FixedName::fromText("phyma_slash"), &resource, &leaf, &second));
    vireo::setGameActionEffectSheet(nullptr);
    EXPECT_FALSE(fx::resolveActionEffect(FixedName::fromText("sys_warp_out"), &resource, &leaf, &second));
    EXPECT_EQ(leaf, -1);

    manager.reset();
    vireo::installGameEffectServices(false);
    vireo::ds::DatasheetManager::destroyInstance();
}

}  // namespace

namespace {

// What slots, the style rule and the zone jump ask of the scene: an actor part's action value,
// the scene flags, and the screen-environment suspend switch (9 in suspend words 0 and 6).
TEST_F(GameEffectServicesTest, ActionValuesSceneFlagsAndTheSuspendSwitchReachTheScene) {
    fx::IEffectServices& services = fx::effectServices();
    const std::int32_t actor = api::CreateObject(vireo::scene::kSceneObjectActor);
    ASSERT_NE(actor, -1);
    vireo::scene::SceneActor* a = scene_->findActor(actor);
    ASSERT_NE(a, nullptr);
    a->actionController->createPart(12);
    a->actionController->getPart(12)->setCharaSpec(FixedName::fromText("w_sword"));
    a->actionController->createPart(13);  // no name
    EXPECT_TRUE(services.hasActorActionValue(actor, 12));
    EXPECT_FALSE(services.hasActorActionValue(actor, 13));
    EXPECT_FALSE(services.hasActorActionValue(actor, 14)) << "no such part";
    EXPECT_FALSE(services.hasActorActionValue(-1, 12));
    EXPECT_FALSE(services.hasActorActionValue(api::CreateObject(vireo::scene::kSceneObjectNull), 12)) << "no actor";

    // The owner record of an engine actor that part 12's action player bound.
    Varn::Kiva::Engine::Fw::SceneObject::Actor engine("part12", 1, nullptr);
    vireo::scene::ActorUserData data;
    data.player = a->actionController->getPart(12);
    engine.SetUserData(reinterpret_cast<std::uintptr_t>(&data));
    EXPECT_EQ(services.getHandleOfKivaActor(&engine), actor);
    EXPECT_EQ(services.getPartIndexOfKivaActor(&engine), 12);
    Varn::Kiva::Engine::Fw::SceneObject::Actor loose("loose", 1, nullptr);
    EXPECT_EQ(services.getPartIndexOfKivaActor(&loose), -1);
    EXPECT_EQ(services.getPartIndexOfKivaActor(nullptr), -1);

    // The role nibble that marks another actor role (3) for the slowed-effect rule.
    EXPECT_EQ(services.getActorRoleNibble(-1), -1);
    api::SetObjectRole(actor, 3);
    EXPECT_EQ(services.getActorRoleNibble(actor), 3);

    EXPECT_FALSE(services.testSceneFlag(5));
    scene_->setFlag(5, 1);
    EXPECT_TRUE(services.testSceneFlag(5));
    EXPECT_FALSE(services.testSceneFlag(6));

    constexpr std::int32_t kFirstSuspendWord = 2;
    services.setScreenEnvSuspend(0, 9, 65);
    for (std::int32_t word = 0; word < 9; ++word)
        EXPECT_EQ((scene_->switchWord(kFirstSuspendWord + word) >> 9) & 1u, (word == 0 || word == 6) ? 1u : 0u)
            << word;
    services.setScreenEnvSuspend(1, 9, 65);
    EXPECT_EQ(scene_->switchWord(kFirstSuspendWord) & (1u << 9), 0u);
    EXPECT_EQ(scene_->switchWord(kFirstSuspendWord + 6) & (1u << 9), 0u);
}

// ---- The effect controls' sources ----

namespace controls = vireo::effect::KaxControl::Controls;

// Lights of the light control join the renderer's own light list and leave it again; removed,
// the control registers nowhere.
// An effect's winds are the wind coordinator's emitters bound to its actor: made, moved,
// levelled and taken away through the effect services; no object, no wind.
TEST_F(GameEffectServicesTest, WindsOfAnEffectBlowForItsActorThroughTheWindCoordinator) {
    using Vector = fx::IEffectServices::Vector;
    fx::IEffectServices& services = fx::effectServices();
    vireo::scene::WindCoordinator* coordinator = vireo::scene::WindCoordinator::getInstance();
    ASSERT_NE(nullptr, coordinator);
    const std::int32_t actor = api::CreateObject(vireo::scene::kSceneObjectActor);
    const std::int32_t plain = api::CreateObject(vireo::scene::kSceneObjectNull);
    ASSERT_NE(actor, -1);
    const Vector origin(0.0f, 0.0f, 0.0f, 1.0f);
    auto blows = [&](const Vector& at) {
        Vector direction;
        std::int32_t values[vireo::scene::WindCoordinator::kValues];
        float weight = 0.0f;
        return coordinator->applyEmitters(actor, at, &direction, values, &weight);
    };
    EXPECT_EQ(-1, services.createPointWind(-1, origin, 2, 10.0f));
    EXPECT_EQ(-1, services.createPointWind(actor + 0x7FFF0000, origin, 2, 10.0f)) << "a stale handle";
    EXPECT_EQ(0, services.createPointWind(plain, origin, 2, 10.0f)) << "an object that is no actor has no winds";

    const std::intptr_t wind = services.createPointWind(actor, origin, 2, 10.0f);
    ASSERT_GT(wind, 0);
    EXPECT_TRUE(blows(origin));
    services.setWindLevel(wind, 6);  // the level of no wind
    EXPECT_FALSE(blows(origin));
    services.setWindLevel(wind, 2);
    services.setWindPosition(wind, Vector(100.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(blows(origin)) << "moved away";
    services.setWindPower(wind, 150.0f);
    EXPECT_TRUE(blows(origin)) << "a radius reaching back";
    services.destroyWind(wind);
    EXPECT_FALSE(blows(origin));

    const std::intptr_t gust = services.createDirectionalWind(actor, origin, Vector(0.0f, 0.0f, 1.0f, 0.0f), 3, 10.0f);
    ASSERT_GT(gust, 0);
    services.setWindDirection(gust, Vector(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(blows(origin));
    services.destroyWind(gust);
    EXPECT_FALSE(blows(origin));
    services.destroyWind(0);  // none: nothing happens
}

TEST_F(GameEffectServicesTest, EffectLightsRegisterWithTheRenderersLightManager) {
    namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
    {
        R::DrawManager renderer;
        vireo::installGameEffectServices(true);  // the renderer exists before the effects start
        R::LightNode light;
        ASSERT_TRUE(controls::Light::registerLight(&light));
        ASSERT_EQ(renderer.lightManager.GlobalLights().size(), 1u);
        EXPECT_EQ(renderer.lightManager.GlobalLights()[0], &light);
        EXPECT_TRUE(controls::Light::unregisterLight(&light));
        EXPECT_TRUE(renderer.lightManager.GlobalLights().empty());
        vireo::installGameEffectServices(false);
        EXPECT_FALSE(controls::Light::registerLight(&light));
        EXPECT_TRUE(renderer.lightManager.GlobalLights().empty());
    }
    // Installed without a renderer: no manager, the lights are made but registered nowhere.
    vireo::installGameEffectServices(true);
    R::LightNode light;
    EXPECT_FALSE(controls::Light::registerLight(&light));
}

// The time-of-day colours read the field world clock; without it the day stands at noon.
TEST_F(GameEffectServicesTest, TimeOfDayColoursFollowTheFieldWorldClock) {
    auto& clock = vireo::field::FieldWorldTimerManager::instance();
    const Gf::WorldTime before = clock.currentTime();
    const std::int64_t day = controls::ColorRGBATimeScale::kDayTicks;
    struct Case {
        std::int64_t ticks;
        float fraction;
    };
    for (const Case c : {Case{3 * day + day / 4, 0.25f}, Case{day / 10, 0.1f}, Case{day - 1, 1.0f}}) {
        clock.setTime(Gf::WorldTime(c.ticks));
        EXPECT_NEAR(controls::ColorRGBATimeScale::currentDayFraction(), c.fraction, 1e-6f) << c.ticks;
    }
    clock.setTime(Gf::WorldTime(day / 4));
    vireo::installGameEffectServices(false);
    EXPECT_EQ(controls::ColorRGBATimeScale::currentDayFraction(), 0.5f);
    clock.setTime(before);
}

// The zone-jump colour's two camera switches are the configuration's flags; before the
// configuration exists, and once removed, they read as off.
TEST_F(GameEffectServicesTest, CameraSwitchesOfTheZoneJumpColourAreTheConfigurationFlags) {
    vireo::db::DatabaseConfig::destroyInstance();
    EXPECT_FALSE(controls::ColorRGBAZoneJump::configFlag(0)) << "no configuration yet";
    vireo::db::DatabaseConfig::createInstance();
    auto* config = vireo::db::DatabaseConfig::instance();
    ASSERT_NE(config, nullptr);
    config->setFlag(0, false);
    config->setFlag(1, true);
    EXPECT_FALSE(controls::ColorRGBAZoneJump::configFlag(0));
    EXPECT_TRUE(controls::ColorRGBAZoneJump::configFlag(1));
    config->setFlag(0, true);
    EXPECT_TRUE(controls::ColorRGBAZoneJump::configFlag(0));
    vireo::installGameEffectServices(false);
    EXPECT_FALSE(controls::ColorRGBAZoneJump::configFlag(0));
    EXPECT_FALSE(controls::ColorRGBAZoneJump::configFlag(1));
    vireo::db::DatabaseConfig::destroyInstance();
}

// A shine control reaches the GUI's shine filter: on with the control's values in their
// order, off when the control is; without a GUI nothing happens.
TEST_F(GameEffectServicesTest, AShineControlSwitchesAndFeedsTheGuisShineFilter) {
    fx::ShineControlValues control;
    for (int i = 0; i < fx::kShineControlValueCount; ++i) control.values[i] = 0.01f * float(i + 1);
    control.values[12] = 3.0f;  // radial iterations
    fx::applyShineControl(true, &control);  // no GUI: nothing to reach, nothing breaks

    vireo::gui::GuiManager manager;
    vireo::gui::setGuiManager(&manager);
    struct Undo {
        ~Undo() { vireo::gui::setGuiManager(nullptr); }
    } undo;
    fx::applyShineControl(true, &control);
    vireo::gui::filter::GuiShineFilter& shine = manager.getShineFilter();
    EXPECT_TRUE(shine.enabled());
    const vireo::gui::filter::GuiShineParameters p = shine.parameters();
    const float got[] = {p.lightX,        p.lightY,       p.brightR,        p.brightG,
                         p.brightB,       p.intensity,    p.addBrightness,  p.baseline,
                         p.coefficient,   p.radialMaxScale, p.gaussianStep, p.shineAlpha,
                         p.backAlpha,     p.compositeDecay, p.compositeBlurScale, p.blurAlpha};
    const int from[] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17};  // 5 is the unread fourth colour
    for (std::size_t i = 0; i < std::size(from); ++i) EXPECT_FLOAT_EQ(got[i], control.values[from[i]]) << from[i];
    EXPECT_EQ(p.radialIterations, 3u);
    // A count beyond reason from the data is bounded; a negative one is none.
    control.values[12] = 1e9f;
    fx::applyShineControl(true, &control);
    EXPECT_EQ(shine.parameters().radialIterations, 64u);
    control.values[12] = -2.0f;
    fx::applyShineControl(true, &control);
    EXPECT_EQ(shine.parameters().radialIterations, 0u);

    fx::applyShineControl(false, &control);
    EXPECT_FALSE(shine.enabled());
    fx::applyShineControl(true, nullptr);
    EXPECT_FALSE(shine.enabled());
}

// The trigger sound's name is the current scene sheet's "gse_eff_" row of its number, and the
// play is the general group's 3-D play at the unit's position; no sheet or no row, no name.
TEST_F(GameEffectServicesTest, TriggerSoundsNameTheSceneSheetsRowAndPlayInTheGeneralGroup) {
    vireo::ds::DatasheetManager::createInstance();
    vireo::pack::KvqSheet globals;
    std::string error;
    ASSERT_TRUE(vireo::pack::parseKvqText("sheet r_globalse\nfield sEffect\nfield iWord1\n"
                                          "row gse_eff_0007 \"se_bell_ring\" 0\n",
                                          &globals, &error))
        << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(vireo::pack::buildKvq(globals, false, &bytes, &error)) << error;
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    const vireo::ds::ResidentSchema* schema = vireo::ds::findResidentSchema("r_globalse");
    ASSERT_NE(schema, nullptr);
    vireo::scene::test::addDemoTables();
    ASSERT_EQ(vireo::ds::DatasheetManager::instance()->replaceSheet(FixedName::fromText("r_globalse"), package,
                                                                    std::uint32_t(bytes.size()), schema->schema(),
                                                                    false),
              0);
    controls::TriggerSound::TriggerSoundServices* sounds = controls::TriggerSound::triggerSoundServices();
    ASSERT_NE(sounds, nullptr);
    char name[17] = "untouched";
    sounds->soundName(7, name, sizeof name);
    EXPECT_STREQ(name, "") << "no current scene sheet";

    auto sheet = std::make_unique<vireo::scene::SceneDataSheet>();
    sheet->resolveTables();
    vireo::scene::setCurrentDataSheet(sheet.get());
    sounds->soundName(7, name, sizeof name);
    EXPECT_STREQ(name, "se_bell_ring");
    char shortName[4];
    sounds->soundName(7, shortName, sizeof shortName);
    EXPECT_STREQ(shortName, "se_") << "cut to the room given";
    sounds->soundName(8, name, sizeof name);
    EXPECT_STREQ(name, "") << "no row";

    // The control's own step through the installed services: once per construction.
    vireo::sound::testing::takeGeneralSe3dCalls();
    controls::Matrix44 unit;
    unit.setIdentity();
    unit.row[3] = controls::Vector{4.0f, 1.5f, -2.0f, 1.0f};
    controls::TriggerSound::TriggerInput input;
    input.state = controls::TriggerSound::kStatePlay;
    input.sound = 7;
    input.unit = &unit;
    std::uint8_t played = 0;
    EXPECT_TRUE(controls::TriggerSound::calc(played, input, sounds));
    EXPECT_FALSE(controls::TriggerSound::calc(played, input, sounds));
    const std::vector<vireo::sound::GeneralSe3dCall> calls = vireo::sound::testing::takeGeneralSe3dCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_STREQ(calls[0].key.c_str(), "se_bell_ring");
    EXPECT_FLOAT_EQ(calls[0].position[0], 4.0f);
    EXPECT_FLOAT_EQ(calls[0].position[1], 1.5f);
    EXPECT_FLOAT_EQ(calls[0].position[2], -2.0f);
    EXPECT_EQ(calls[0].positional, 1);

    vireo::scene::setCurrentDataSheet(nullptr);
    sheet.reset();
    vireo::ds::DatasheetManager::destroyInstance();
    vireo::installGameEffectServices(false);
    EXPECT_EQ(controls::TriggerSound::triggerSoundServices(), nullptr);
}

}  // namespace

#include <app/common/GameMain/scene/GameScene.h>
#include <app/common/GameMain/world/VireoWorld.h>
#include <app/common/effect/KaxControl/Controls/Common/Base/BoundBase.h>
#include <app/common/effect/KaxControl/Controls/LeafMatrix/LeafMatrixFull.h>
#include <app/common/effect/KaxControl/Controls/ManyGenerateDraw/ManyGenerateDrawFootStep.h>

#include <Kiva/Engine/Kinet/Controller/PhysicsHost.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>

#include "../GroundBodies.h"

#include <cmath>

namespace {

namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;
namespace controls = vireo::effect::KaxControl::Controls;
using Varn::Kiva::Engine::Math::Vector;

// The scene set up in the application world's physics: a floor with its top at 0, a 30-degree
// slope at x 20 and a body of a group nobody stands on hanging over the floor.
class GameEffectGroundTest : public GameEffectServicesTest {
protected:
    void SetUp() override {
        GameEffectServicesTest::SetUp();
        vireo::installScenePhysicsWorld(&world_);
        vireo::setupScenePhysics();
        bodies_ = vireo::testing::makeGroundBodies(world_.GetPhysicsHost()->GetWorld());
    }
    void TearDown() override {
        for (RD::RigidBody* body : bodies_) delete body;
        vireo::releaseScenePhysicsWorld();
        GameEffectServicesTest::TearDown();
    }
    vireo::VireoWorld world_;
    std::vector<RD::RigidBody*> bodies_;
};

struct GroundCase {
    Vector from;
    bool hit;
    float y;  // the ground height when hit
};
const float kSlopeTop = 0.5f / std::cos(3.14159265f / 6.0f);

// The controls' ground is found from one unit above the point: a point that sank below the
// floor still lands on it; one under the floor or off it finds nothing and keeps its own
// height. The offset is added either way.
TEST_F(GameEffectGroundTest, ControlsFindTheScenesWalkableGroundBelowThem) {
    ASSERT_NE(controls::worldDownRay(), nullptr);
    const GroundCase cases[] = {
        {{0.0f, 3.0f, 0.0f, 1.0f}, true, 0.0f},     // through the other group's body
        {{2.0f, -0.5f, 1.0f, 1.0f}, true, 0.0f},    // sank half a unit
        {{0.0f, -2.5f, 0.0f, 1.0f}, false, 0.0f},   // a unit raised is still under the floor
        {{8.0f, 3.0f, 0.0f, 1.0f}, false, 0.0f},    // off the floor
        {{20.0f, 3.0f, 0.0f, 1.0f}, true, kSlopeTop},
    };
    for (const GroundCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.from.x << " y " << c.from.y);
        float height = -7.0f;
        ASSERT_TRUE(controls::groundHeight(c.from, 0.25f, height));
        EXPECT_NEAR(height, (c.hit ? c.y : c.from.y) + 0.25f, 1e-3f);
        float below = -7.0f;
        const controls::Vector raised(c.from.x, c.from.y + 1.0f, c.from.z, 1.0f);
        EXPECT_EQ(controls::castDown(raised, below), c.hit ? controls::GroundCast::kHit : controls::GroundCast::kNothingBelow);
    }
}

// The leaf's ray goes straight down from the point it gives (it raises the point itself).
TEST_F(GameEffectGroundTest, LeavesSnapToTheScenesWalkableGroundStraightBelow) {
    const controls::LeafMatrix::GroundRay ray = controls::LeafMatrix::leafGroundRay();
    ASSERT_NE(ray, nullptr);
    const GroundCase cases[] = {
        {{0.0f, 0.5f, 0.0f, 1.0f}, true, 0.0f},
        {{-4.0f, 100.0f, 4.0f, 1.0f}, true, 0.0f},  // far above: the nearest ground below
        {{0.0f, -1.5f, 0.0f, 1.0f}, false, 0.0f},   // under the floor: nothing above counts
        {{8.0f, 0.5f, 0.0f, 1.0f}, false, 0.0f},
        {{20.0f, 2.0f, 0.0f, 1.0f}, true, kSlopeTop},
    };
    for (const GroundCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.from.x << " y " << c.from.y);
        float height = -7.0f;
        ASSERT_EQ(ray(c.from, height), c.hit);
        if (c.hit) {
            EXPECT_NEAR(height, c.y, 1e-3f);
        }
    }
}

// Foot marks take the hit point and the ground's surface normal; without a hit the mark
// keeps its own pose.
TEST_F(GameEffectGroundTest, FootMarksStickToTheScenesWalkableGroundWithItsNormal) {
    controls::ManyGenerateDrawFootStep::FootStepGround* ground = controls::ManyGenerateDrawFootStep::footStepGround();
    ASSERT_NE(ground, nullptr);
    struct Case {
        Vector from;
        bool hit;
        float y, nx, ny;
    };
    const Case cases[] = {
        {{1.0f, 0.2f, -1.0f, 1.0f}, true, 0.0f, 0.0f, 1.0f},
        {{0.0f, 3.0f, 0.0f, 1.0f}, true, 0.0f, 0.0f, 1.0f},  // through the other group's body
        {{8.0f, 0.2f, 0.0f, 1.0f}, false, 0.0f, 0.0f, 0.0f},
        {{20.0f, 2.0f, 0.0f, 1.0f}, true, kSlopeTop, -std::sin(3.14159265f / 6.0f), std::cos(3.14159265f / 6.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.from.x << " y " << c.from.y);
        Vector hit(9, 9, 9, 9), normal(9, 9, 9, 9);
        ASSERT_EQ(ground->castDown(c.from, hit, normal), c.hit);
        if (!c.hit) continue;
        EXPECT_NEAR(hit.x, c.from.x, 1e-4f);
        EXPECT_NEAR(hit.y, c.y, 1e-3f);
        EXPECT_NEAR(hit.z, c.from.z, 1e-4f);
        EXPECT_FLOAT_EQ(hit.w, 1.0f);
        EXPECT_NEAR(normal.x, c.nx, 1e-3f);
        EXPECT_NEAR(normal.y, c.ny, 1e-3f);
        EXPECT_NEAR(normal.z, 0.0f, 1e-3f);
    }
}

// Once the scene's world is taken back the effects find no ground, and the effect services
// going take the hooks with them.
TEST_F(GameEffectGroundTest, NoGroundOnceTheWorldGoesAndNoHooksOnceTheServicesGo) {
    for (RD::RigidBody* body : bodies_) delete body;
    bodies_.clear();
    vireo::releaseScenePhysicsWorld();
    const Vector above(0.0f, 3.0f, 0.0f, 1.0f);
    float height = 0.0f;
    Vector hit, normal;
    EXPECT_EQ(controls::castDown(above, height), controls::GroundCast::kNoWorld);
    EXPECT_FALSE(controls::groundHeight(above, 0.0f, height));
    EXPECT_FALSE(controls::LeafMatrix::leafGroundRay()(above, height));
    EXPECT_FALSE(controls::ManyGenerateDrawFootStep::footStepGround()->castDown(above, hit, normal));
    EXPECT_EQ(controls::particleEmitter(), &controls::massGenerationEmitter());
    vireo::installGameEffectServices(false);
    EXPECT_EQ(controls::worldDownRay(), nullptr);
    EXPECT_EQ(controls::particleEmitter(), nullptr);
    EXPECT_EQ(controls::LeafMatrix::leafGroundRay(), nullptr);
    EXPECT_EQ(controls::ManyGenerateDrawFootStep::footStepGround(), nullptr);
    vireo::installScenePhysicsWorld(&world_);  // TearDown takes it back again
}

}  // namespace

#include <app/common/effect/KaxControl/Controls/Wind/Wind.h>
#include <app/common/scene/datasheet/WindCoordinator.h>

namespace {

// The effects' scene winds are the scene wind coordinator's global emitters: each change of
// centre, radius, level and direction reaches what the actors feel, and a destroyed source
// blows no more.
TEST_F(GameEffectServicesTest, SceneWindsOfTheEffectsAreTheWindCoordinatorsEmitters) {
    namespace wind = vireo::effect::KaxControl::Controls::Wind;
    using Varn::Kiva::Engine::Math::Vector;
    wind::WindTarget* target = wind::sceneWindTarget();
    ASSERT_NE(target, nullptr);
    vireo::scene::WindCoordinator* coordinator = vireo::scene::WindCoordinator::getInstance();
    ASSERT_NE(coordinator, nullptr);
    auto felt = [&](const Vector& at, Vector* direction = nullptr, float* weight = nullptr) {
        Vector d;
        float w = 0.0f;
        std::int32_t values[vireo::scene::WindCoordinator::kValues];
        const bool blows = coordinator->applyEmitters(3, at, &d, values, &w);
        if (direction) *direction = d;
        if (weight) *weight = w;
        return blows;
    };

    const std::intptr_t omni = target->createOmni(Vector(10.0f, 0.0f, 0.0f, 1.0f), 2, 4.0f);
    ASSERT_NE(omni, 0);
    Vector direction;
    float weight = 0.0f;
    ASSERT_TRUE(felt(Vector(11.0f, 0.0f, 0.0f, 1.0f), &direction, &weight));
    EXPECT_NEAR(direction.x, 1.0f, 1e-5f);
    EXPECT_NEAR(weight, 15.0f / 16.0f, 1e-5f);
    target->setPosition(omni, Vector(-10.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(felt(Vector(11.0f, 0.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(felt(Vector(-10.0f, 0.0f, 1.0f, 1.0f)));
    target->setRadius(omni, 0.5f);
    EXPECT_FALSE(felt(Vector(-10.0f, 0.0f, 1.0f, 1.0f)));
    target->setRadius(omni, 4.0f);
    target->setSetIndex(omni, wind::kSetIndexOff);
    EXPECT_FALSE(felt(Vector(-10.0f, 0.0f, 1.0f, 1.0f)));
    target->destroy(omni);

    const std::intptr_t directional =
        target->createDirectional(Vector(0.0f, 0.0f, 0.0f, 1.0f), Vector(0.0f, 0.0f, 1.0f, 0.0f), 3, 5.0f);
    ASSERT_NE(directional, 0);
    ASSERT_TRUE(felt(Vector(1.0f, 0.0f, 0.0f, 1.0f), &direction));
    EXPECT_NEAR(direction.z, 1.0f, 1e-5f);
    target->setDirection(directional, Vector(1.0f, 0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(felt(Vector(1.0f, 0.0f, 0.0f, 1.0f), &direction));
    EXPECT_NEAR(direction.x, 1.0f, 1e-5f);
    EXPECT_NEAR(direction.z, 0.0f, 1e-5f);
    target->destroy(directional);
    EXPECT_FALSE(felt(Vector(1.0f, 0.0f, 0.0f, 1.0f)));
}

}  // namespace
