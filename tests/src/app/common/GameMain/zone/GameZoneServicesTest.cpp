// The zone's services before the application exists (the zone's own tests build them over a
// null game): every loader request is dropped and every question answers as idle or absent.
#include <app/common/GameMain/zone/GameZoneServices.h>
#include <app/common/GameMain/zone/GameZoneStateServices.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabaseZoneRecord.h>
#include <app/common/effect/EffectManager.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/loader/BgInterface.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/zone/ZoneInterface.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo {
namespace {

TEST(GameZoneServicesTest, WithoutAGameLoaderRequestsAreDroppedAndTheLoadersReadIdle) {
    GameZoneServices zone(nullptr);
    EXPECT_EQ(nullptr, zone.loaderManager());
    for (std::int32_t index : {-1, 0, 1, 4, 99}) EXPECT_TRUE(zone.loaderIdle(index)) << index;
    const FixedName name = FixedName::fromText("c001");
    zone.requestDatasheetLoad(name, FixedName());
    zone.requestDatasheetUnload(name);
    zone.requestJob(nullptr);
    zone.requestCharasetLoad(name);
    zone.requestUnloadNonResident(0xFFFFFFFFu);
    EXPECT_EQ(0u, zone.requestBgSet(name, nullptr));
    EXPECT_EQ(0u, zone.applicationFlags());
    EXPECT_EQ(0, zone.mainState());
    zone.sendMainTrigger(1);
}

// The teardown's renderer reset leaves the background loader without the old zone's set, so
// the loader's save record names none until the next zone asks for its own.
TEST(GameZoneServicesTest, TheTeardownsRendererResetForgetsTheRequestedMapSet) {
    GameZoneServices zone(nullptr);
    zone.rendererResetZone();  // no background loader: nothing to reset
    loader::BgLoader bg;
    ASSERT_EQ(&bg, loader::getBgLoader());
    loader::BgLoaderHooks hooks;
    hooks.locationOfMapSet = [](const FixedName& name) { return name == FixedName::fromText("mset_old") ? 2 : -1; };
    bg.setHooks(hooks);
    bg.setRequestedMapSet(FixedName::fromText("mset_old"));
    ASSERT_EQ(FixedName::fromText("mset_old"), bg.getRequestedMapSet());
    zone.rendererResetZone();
    EXPECT_TRUE(bg.getRequestedMapSet().isEmpty());
}

// The teardown's reset of the field's zone state: a zone component that was ready for the old
// zone is no longer ready, started or bound to its zone and map-set task.
TEST(GameZoneServicesTest, TheTeardownResetsTheFieldsZoneComponent) {
    GameZoneServices zone(nullptr);
    zone.fieldResetZoneState();  // no field root: nothing to reset
    field::FieldInterface* root = field::FieldInterface::create();
    ASSERT_NE(root, nullptr);
    root->beginZoneComponent(100);
    root->startZoneComponent(15.0f, 7);
    ASSERT_TRUE(root->updateZoneComponent(false));
    zone.fieldResetZoneState();
    EXPECT_FALSE(root->zoneComponentReady());
    EXPECT_EQ(-1, root->zoneComponentZone());
    EXPECT_EQ(0u, root->zoneComponentMapSetTask());
    EXPECT_FALSE(root->updateZoneComponent(false)) << "not started for a zone since the reset";
    field::FieldInterface::destroy();
}

// The step after the application save's load marks the party record as loaded.
TEST(GameZoneServicesTest, TheApplicationSavesPostLoadStepMarksThePartyRecordLoaded) {
    db::setPartyRecordLoaded(false);
    GameZoneServices zone(nullptr);
    zone.postLoadStep();
    EXPECT_TRUE(db::getPartyRecordFlags().loaded);
    db::setPartyRecordLoaded(false);
}

// The menu rule's and the skip question's menu flags (4, 5, 11) are the database's menu flag
// table: set there, the zone sees them; without the table none is set.
TEST(GameZoneServicesTest, TheZonesMenuFlagsAreTheDatabasesMenuFlagTable) {
    GameZoneStateServices state(nullptr);
    zone::ZoneStateServices& zone = state;
    EXPECT_FALSE(zone.menuFlag(5));
    db::DatabaseMenu::createInstance();
    db::DatabaseMenu::instance()->reset();
    for (std::int32_t flag : {4, 5, 11}) {
        SCOPED_TRACE(flag);
        EXPECT_FALSE(zone.menuFlag(flag));
        db::setMenuFlag(flag, true);
        EXPECT_TRUE(zone.menuFlag(flag));
        EXPECT_FALSE(zone.menuFlag(flag + 1));
        db::setMenuFlag(flag, false);
        EXPECT_FALSE(zone.menuFlag(flag));
    }
    db::DatabaseMenu::destroyInstance();
}

// The battle end's flag 5 is the database field battle's: none without it.
TEST(GameZoneServicesTest, TheBattleEndReadsTheFieldBattlesFlags) {
    GameZoneStateServices state(nullptr);
    zone::ZoneStateServices& zone = state;
    EXPECT_FALSE(zone.fieldBattleFlag(5));
    db::FieldBattleApi::createInstance();
    db::FieldBattleApi* api = db::FieldBattleApi::instance();
    ASSERT_NE(api, nullptr);
    EXPECT_FALSE(zone.fieldBattleFlag(5));
    api->setFlag(5, true);
    EXPECT_TRUE(zone.fieldBattleFlag(5));
    EXPECT_FALSE(zone.fieldBattleFlag(4));
    EXPECT_FALSE(zone.fieldBattleFlag(40)) << "outside the word";
    db::FieldBattleApi::destroyInstance();
}

// A cinema's hold on the GUI is the field root's GUI-mask counter (nothing without a root),
// and the pause waits while the effect manager's portal effect holds its special slot.
TEST(GameZoneServicesTest, TheCinemasGuiMaskIsTheFieldRootsAndThePortalHoldsThePause) {
    GameZoneStateServices state(nullptr);
    zone::ZoneStateServices& zone = state;
    zone.changeGuiMaskCounter(1);
    field::FieldInterface* root = field::FieldInterface::create();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->guiCounter(), 0);
    zone.changeGuiMaskCounter(1);
    zone.changeGuiMaskCounter(1);
    EXPECT_EQ(root->guiCounter(), 2);
    zone.changeGuiMaskCounter(-1);
    EXPECT_EQ(root->guiCounter(), 1);
    field::FieldInterface::destroy();

    EXPECT_FALSE(zone.specialEffectRunning()) << "no effect manager";
    effect::EffectManager effects;
    EXPECT_FALSE(zone.specialEffectRunning());
    effects.specialSlots().portal = 7;
    EXPECT_TRUE(zone.specialEffectRunning());
    effects.specialSlots().portal = -1;
    EXPECT_FALSE(zone.specialEffectRunning());
}

// A finished background set turns on the effects of the blocks the block manager holds, once
// per block, unless the zone asked for the background to stay hidden.
TEST(GameZoneServicesTest, ALoadedBackgroundSetTurnsItsBlocksEffectsOn) {
    effect::EffectManager effects;  // the queue the block commands go to
    GameZoneServices game(nullptr);
    game.showBackgroundSet();  // no block manager yet: nothing to tell
    bg::BgInterface background;
    background.onInitialize();
    bg::BgManager* blocks = bg::getBgManager();
    ASSERT_NE(blocks, nullptr);
    for (const std::int32_t block : {5, 6}) {
        std::int32_t calls = 1;
        while (!blocks->registerBlock(3, block)) ASSERT_LT(++calls, 20);
    }
    effect::takeBgBlockCommands();
    for (const bool hidden : {false, true}) {
        zone::BgSetLoadListener listener(hidden, &game);
        listener.onComplete();
    }
    std::vector<std::string> commands;
    for (const auto& c : effect::takeBgBlockCommands())
        commands.push_back(std::to_string(c.command) + " " + std::to_string(c.location) + "/" + std::to_string(c.block));
    EXPECT_EQ(commands, (std::vector<std::string>{"26 3/5", "26 3/6"}));
    background.onTerminate();
}

}  // namespace
}  // namespace vireo
