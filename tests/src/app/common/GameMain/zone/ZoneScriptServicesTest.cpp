// The game's zone services hand the zone's script callbacks to the script machine: calls by
// script id on the default class, with the battle scene number, a text, or nothing, and the
// map-set replacement that the script names.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/GameMain/field/GameItemDropServices.h>
#include <app/common/GameMain/field/GameMissionNpcWorld.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/lang/java/vm/JavaVm.h>
#include <app/common/GameMain/field/GameVehicleHost.h>
#include <app/common/GameMain/zone/GameZoneServices.h>
#include <app/common/GameMain/zone/GameZoneStateServices.h>
#include <app/common/lang/java/JavaInterface.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_sys/ThreadUtil.h>

#include <app/common/GameMain/battle/BattleScriptBundles.h>
#include <app/common/GameMain/startup/ResidentEffects.h>
#include <app/common/loader/BattleDataLoader.h>
#include <app/common/field/FieldApi.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/MessageManager.h>
#include <util/lib_gf/WorldTime.h>
#include <app/common/loader/CutSceneDataLoader.h>
#include <app/common/loader/EffectLoader.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectManager.h>

#include "DbSheetFixture.h"

#include "JavaTestSupport.h"

namespace vireo {
namespace {

using lang::java::ScriptRecord;

const ScriptRecord kEncIn{"ZoneCallbacks", "encIn", 0, {}, 0, {}};
const ScriptRecord kPlain{"ZoneCallbacks", "plain", 0, {}, 0, {}};
const ScriptRecord kTitle{"ZoneCallbacks", "title", 0, {}, 0, {}};
const ScriptRecord kLast{"ZoneCallbacks", "last", 0, {}, 0, {}};
const ScriptRecord kReplace{"ZoneCallbacks", "replace", 0, {}, 0, {}};
const ScriptRecord kKeep{"ZoneCallbacks", "keep", 0, {}, 0, {}};

// Which of the two replacement scripts answers "sys_rep_mapset".
bool gReplaces = true;
const ScriptRecord* lookupReplace() { return gReplaces ? &kReplace : &kKeep; }

const ScriptRecord* lookup(const FixedName& id) {
    const struct {
        const char* id;
        const ScriptRecord* record;
    } rows[] = {{"_sys_cb_enc_in", &kEncIn}, {"_sys_cb_fldact", &kPlain}, {"_sys_gettitlem", &kTitle},
                {"zone_last", &kLast},       {"sys_rep_mapset", nullptr}, {"_sys_mgch_b_end", &kPlain}};
    for (const auto& row : rows)
        if (id == FixedName::fromText(row.id)) return row.record ? row.record : lookupReplace();
    return nullptr;
}

class ZoneScriptServicesTest : public lang::java::test::MachineTest {
protected:
    void SetUp() override {
        ASSERT_NE(lang::java::test::loadFixture("zonecb", "ZoneCallbacks"), nullptr);
        lang::java::setScriptSheetLookup(lookup);
        gReplaces = true;
    }

    std::int32_t lastValue() { return services.callScriptWithText("zone_last", nullptr); }

    GameZoneStateServices services{nullptr};
};

TEST_F(ZoneScriptServicesTest, CallbacksReachTheScriptWithTheirArgument) {
    EXPECT_EQ(lastValue(), -1);
    services.callScript("_sys_cb_enc_in", 37);
    EXPECT_EQ(lastValue(), 37);
    services.callScript("_sys_cb_enc_in", -2);
    EXPECT_EQ(lastValue(), -2);
    // Two calls so far; the plain form adds 100 to the count the title reads.
    EXPECT_EQ(services.callScriptWithText("_sys_gettitlem", "S"), 7 + 2);
    services.callScriptPlain("_sys_cb_fldact");
    EXPECT_EQ(services.callScriptWithText("_sys_gettitlem", "E"), 7 + 102);
}

TEST_F(ZoneScriptServicesTest, AScriptExistsOnlyWhenItsIdIsInTheSheet) {
    EXPECT_TRUE(services.scriptExists("zone_last"));
    EXPECT_FALSE(services.scriptExists("sys_save_0"));
    services.callScript("_sys_cb_enc_in", 12);
    EXPECT_EQ(services.callScriptResult("zone_last"), 12);
    lang::java::setScriptSheetLookup(nullptr);
    EXPECT_FALSE(services.scriptExists("zone_last"));
}

TEST_F(ZoneScriptServicesTest, AMissingCallbackCallsNothingAndAnswersZero) {
    services.callScript("_sys_cb_nowhere", 5);
    EXPECT_EQ(lastValue(), -1);
    EXPECT_EQ(services.callScriptWithText("_sys_nowhere", "S"), 0);
    // No pooled context is kept by any of the calls (checked on tear-down as well).
    for (int pool = 0; pool < lang::java::kPoolCount; ++pool) EXPECT_EQ(lang::java::testing::poolInUse(pool), 0u);
}

TEST_F(ZoneScriptServicesTest, TheMapSetReplacementIsTheNameTheScriptGives) {
    char replacement[17];
    std::memset(replacement, 'x', sizeof replacement);
    EXPECT_TRUE(services.replaceMapSetName("ms_field_01", replacement));
    EXPECT_STREQ(replacement, "ms_btl_replaced");
    gReplaces = false;  // an empty answer: no replacement, and the name is cleared
    std::memset(replacement, 'x', sizeof replacement);
    EXPECT_FALSE(services.replaceMapSetName("ms_field_01", replacement));
    EXPECT_EQ(replacement[0], '\0');
    lang::java::setScriptSheetLookup(nullptr);  // no script at all: no replacement
    EXPECT_FALSE(services.replaceMapSetName("ms_field_01", replacement));
}

// A death zone's drop count is "scm_dz_tre" of the class named like the zone, given the name.
TEST_F(ZoneScriptServicesTest, ADeathZonesDropCountIsItsOwnScriptsAnswer) {
    ASSERT_NE(lang::java::test::loadFixture("dzcb", "dz_town"), nullptr);
    GameItemDropServices drops;
    EXPECT_EQ(4, drops.deathZoneCount(FixedName::fromText("dz_town")));
    EXPECT_EQ(0, drops.deathZoneCount(FixedName::fromText("dz_nowhere")));  // no such class
    EXPECT_EQ(0, drops.deathZoneCount(FixedName{}));
    for (int pool = 0; pool < lang::java::kPoolCount; ++pool) EXPECT_EQ(lang::java::testing::poolInUse(pool), 0u);
}

// A schedule's check script is the static method of the NPC's class, run to its end with the
// place name; a class or method the scripts lack runs nothing; the cinema controller's
// script-call flag is down again after it.
TEST_F(ZoneScriptServicesTest, AScheduleCheckScriptRunsOnTheNpcsClassWithThePlace) {
    namespace java = lang::java;
    ASSERT_NE(java::test::loadFixture("npccheck", "en_npc_1008"), nullptr);
    auto checks = [] {
        java::VmSlot runs{};
        EXPECT_EQ(java::kCallDone, java::JavaVm::callClassMethod("en_npc_1008", "checkCount", nullptr, 0, &runs,
                                                                 java::kHostInt));
        return std::int32_t(runs.value);
    };
    const FixedName npc = FixedName::fromText("en_npc_1008"), check = FixedName::fromText("chk_place");
    GameMissionNpcWorld& world = gameMissionNpcWorld();
    world.callEntryScript(npc, check, FixedName::fromText("pt_square"));
    char place[16] = {};
    ASSERT_TRUE(java::JavaVm::callClassMethodForText("en_npc_1008", "lastPlace", nullptr, 0, place, sizeof place));
    EXPECT_STREQ("pt_square", place);
    EXPECT_EQ(1, checks());
    world.callEntryScript(FixedName::fromText("en_npc_1009"), check, FixedName::fromText("pt_gate"));
    world.callEntryScript(npc, FixedName::fromText("chk_none"), FixedName::fromText("pt_gate"));
    ASSERT_TRUE(java::JavaVm::callClassMethodForText("en_npc_1008", "lastPlace", nullptr, 0, place, sizeof place));
    EXPECT_STREQ("pt_square", place);
    EXPECT_EQ(1, checks());
    if (cinema::CinemaController* c = cinema::getCinemaController()) {
        EXPECT_EQ(0u, c->flags() & cinema::CinemaController::kAutoStartGuard);
    }
    for (int pool = 0; pool < java::kPoolCount; ++pool) EXPECT_EQ(java::testing::poolInUse(pool), 0u);
}

// The dismount script runs on the default class with no argument, once per call; the game's
// option word answers the dismount control's option bits.
TEST_F(ZoneScriptServicesTest, TheDismountScriptAndOptionsAreTheGamesOwn) {
    GameVehicleHost host;
    EXPECT_EQ(services.callScriptWithText("_sys_gettitlem", "S"), 7 + 0);
    host.callScript("_sys_mgch_b_end");
    EXPECT_EQ(services.callScriptWithText("_sys_gettitlem", "S"), 7 + 100);
    for (int pool = 0; pool < lang::java::kPoolCount; ++pool) EXPECT_EQ(lang::java::testing::poolInUse(pool), 0u);

    EXPECT_FALSE(host.applicationOption(22));  // no game
    AppGame game;
    testing::setAppGameOptionFlags(game, 0x400001u);
    GameVehicleHost ofGame(&game);
    for (const std::int32_t bit : {0, 22}) EXPECT_TRUE(ofGame.applicationOption(bit)) << bit;
    for (const std::int32_t bit : {1, 21, 31, 32, -1}) EXPECT_FALSE(ofGame.applicationOption(bit)) << bit;
}

// The encounter's questions to the database: without it the absent answers, with it the
// party record's words and the field-battle record.
TEST(ZoneDatabaseServices, TheZoneReadsTheDatabaseItFinds) {
    GameZoneStateServices services{nullptr};
    EXPECT_EQ(services.currentZone(), -1);
    EXPECT_FALSE(services.hasFieldBattleInfo());
    EXPECT_FALSE(services.fieldBattleRequested());
    EXPECT_FALSE(services.scriptModeB());
    EXPECT_FALSE(services.eventFlag("flg_plyinfo_esc"));
    services.setEventFlag("flg_plyinfo_esc", true);  // nobody to keep it: nothing happens

    db::DatabasePartyManager::createInstance();
    db::setCurrentZoneId(110);
    EXPECT_EQ(services.currentZone(), 110);
    db::DatabasePartyManager::instance()->setScriptWord(7, 1);
    EXPECT_TRUE(services.scriptModeB());
    EXPECT_FALSE(services.scriptMode6());
    db::DatabasePartyManager::destroyInstance();

    db::FieldBattleApi::createInstance();
    EXPECT_FALSE(services.hasFieldBattleInfo());  // no encounter recorded yet
    db::FieldEncounterInfo encounter;
    encounter.flags |= db::FieldEncounterInfo::kValid;
    encounter.sceneId = 12;
    db::FieldBattleApi::instance()->setEncounter(encounter);
    EXPECT_TRUE(services.hasFieldBattleInfo());
    db::FieldBattleApi::instance()->releaseEncounter();
    EXPECT_FALSE(services.hasFieldBattleInfo());
    EXPECT_FALSE(services.fieldBattleRequested());
    db::requestFieldBattle(1);
    EXPECT_TRUE(services.fieldBattleRequested());
    db::FieldBattleApi::destroyInstance();
    EXPECT_FALSE(services.hasFieldBattleInfo());
    EXPECT_FALSE(services.fieldBattleRequested());
}

// The encounter's clock advance reads and writes the field's world time in whole seconds.
TEST(ZoneWorldClockServices, TheClockIsTheFieldsWorldTimeInSeconds) {
    const std::uint64_t before = field::api::GetWorldTime();
    GameZoneStateServices services{nullptr};
    field::api::SetWorldTime(Gf::WorldTime::fromDayHourMinuteSecond(2, 5, 30, 0).ticks + 7);
    EXPECT_EQ(services.worldClock(), (2 * 24 + 5) * 3600 + 30 * 60);
    services.setWorldClock((2 * 24 + 6) * 3600);
    EXPECT_EQ(field::api::GetWorldTime(), std::uint64_t(Gf::WorldTime::fromDayHourMinuteSecond(2, 6, 0, 0).ticks));
    field::api::SetWorldTime(before);
}

// The encounter's gauge is the field root's; without a root nothing is touched.
TEST(ZoneEncountGaugeServices, TheGaugeIsTheFieldRootsOwn) {
    GameZoneStateServices services{nullptr};
    services.resetEncountGauge();
    services.setEncountGaugeResult(1.0f, 1);
    field::FieldInterface* root = field::FieldInterface::create();
    field::EncountGauge& gauge = root->messageManager().encountGauge();
    services.setEncountGaugeResult(0.5f, 3);
    EXPECT_EQ(0.5f, gauge.value);
    EXPECT_EQ(3, gauge.result);
    gauge.touchedObject = 12;
    gauge.idle = false;
    services.resetEncountGauge();
    EXPECT_EQ(-1, gauge.touchedObject);
    EXPECT_EQ(0, gauge.result);
    EXPECT_TRUE(gauge.idle);
    field::FieldInterface::destroy();
}

// Resident table 15 holds the rank titles; its rows name their text in their first field.
class ZoneRankTableServices : public db::test::DbSheetTest {};

TEST_F(ZoneRankTableServices, ARowsFirstFieldTextIsFoundOnlyWhenSheetAndRowExist) {
    GameZoneStateServices services{nullptr};
    EXPECT_EQ(services.residentRowText(15, "rank_00009"), nullptr);  // no sheet yet
    const ds::ResidentSchema* schema = ds::findResidentSchema("r_ptrank");
    ASSERT_NE(schema, nullptr);
    db::test::addSheetText("sheet r_ptrank\nversion " + std::to_string(schema->version) +
                               "\nfield s_title\nrow rank_00009 \"Captain of the Guard\"\nrow rank_00002 \"\"\n",
                           "r_ptrank", schema->schema());
    ASSERT_NE(db::getResidentDatasheet(15), nullptr);
    const char* text = services.residentRowText(15, "rank_00009");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "Captain of the Guard");
    ASSERT_NE(services.residentRowText(15, "rank_00002"), nullptr);
    EXPECT_STREQ(services.residentRowText(15, "rank_00002"), "");
    EXPECT_EQ(services.residentRowText(15, "rank_00001"), nullptr);
    EXPECT_EQ(services.residentRowText(16, "rank_00009"), nullptr);  // another table, not loaded
}

// Reloaded sheets reach the database only through the zone's reread: until then its
// resident table still holds what it looked up before.
TEST_F(ZoneRankTableServices, AReloadOfTheSheetsIsLookedUpAgainByTheDatabase) {
    db::test::addSheet("r_bt_scene", {{"btsc00042", {}}});
    db::testing::resetResidentDatasheets();
    GameZoneStateServices state{nullptr};
    ASSERT_FALSE(state.battleSceneDataExists(42));
    GameZoneServices services{nullptr};
    services.rereadDatasheets();
    EXPECT_TRUE(state.battleSceneDataExists(42));
}

TEST_F(ZoneRankTableServices, ABattleSceneExistsWhenTheSceneTableHasItsRow) {
    GameZoneStateServices services{nullptr};
    EXPECT_FALSE(services.battleSceneDataExists(42));  // no table
    db::test::addSheet("r_bt_scene", {{"btsc00042", {}}, {"btsc00007", {}}});
    EXPECT_TRUE(services.battleSceneDataExists(42));
    EXPECT_TRUE(services.battleSceneDataExists(7));
    EXPECT_FALSE(services.battleSceneDataExists(1));
    EXPECT_FALSE(services.battleSceneDataExists(-1));
    EXPECT_FALSE(services.battleSceneDataExists(100000));  // "btsc100000" is no scene row
}

// Successions are rows of resident sheet 22; the event actions read the flag word and the
// third word, packed low bit first (a negative two-bit mode fills both bits).
TEST_F(ZoneRankTableServices, SuccessionsAreFoundByNameAndReadAsTheirWords) {
    GameZoneStateServices services{nullptr};
    char name[16] = "suc_event";
    EXPECT_EQ(services.findSuccession(name), nullptr);  // no sheet yet
    db::test::addSheet("r_succession",
                       {{"suc_other", {}},
                        {"suc_event",
                         {{"i2NaviMapMode", "-1"}, {"i2UserControlMode", "1"}, {"i9ZoneStateWait", "70"},
                          {"u1EnablePause", "1"}, {"i9ZoneStateExit", "3"},
                          {"u13CameraInterporationTimeOnExit", "300"}, {"u1FieldActiveFlag", "1"},
                          {"u1ApplyFieldCameraByPlayerMatrix", "1"}}}});
    const void* record = services.findSuccession(name);
    ASSERT_NE(record, nullptr);
    zone::ZoneSuccessionWords words;
    words.extra = 99;
    words.naviTarget = true;
    ASSERT_TRUE(services.readSuccession(record, &words));
    EXPECT_EQ(words.flags, (3u << 3) | (1u << 7) | (70u << 18) | (1u << 29));
    EXPECT_EQ(words.second, 300u | (1u << 13) | (1u << 15));
    EXPECT_EQ(words.extra, 0u);
    EXPECT_FALSE(words.naviTarget);
    // State 70 is a field-event state: the machine files the record in its second slot.
    EXPECT_TRUE(zone::ZoneStateMachine::isFieldEventSuccession(record));
    EXPECT_FALSE(zone::ZoneStateMachine::isFieldEventSuccession(services.findSuccession("suc_other\0\0\0\0\0\0")));
    // A full 16-byte name without a terminator, an unknown name, no record.
    char full[16];
    std::memcpy(full, "suc_event_abcdef", 16);
    EXPECT_EQ(services.findSuccession(full), nullptr);
    char unknown[16] = "suc_none";
    EXPECT_EQ(services.findSuccession(unknown), nullptr);
    EXPECT_FALSE(services.readSuccession(nullptr, &words));
}

// The zone's view of the encounter record: the flag word, the touched object as enemy and
// object, the scene and the kind; without a valid record nothing is read.
TEST(ZoneDatabaseServices, TheFieldBattleRecordIsTheDatabasesEncounter) {
    GameZoneStateServices services{nullptr};
    zone::ZoneFieldBattleRecord record;
    record.scene = 5;
    EXPECT_FALSE(services.readFieldBattleRecord(&record));
    EXPECT_EQ(record.scene, 5);
    db::FieldBattleApi::createInstance();
    EXPECT_FALSE(services.readFieldBattleRecord(&record));
    db::FieldEncounterInfo encounter;
    encounter.flags |= db::FieldEncounterInfo::kValid | db::FieldEncounterInfo::kRecorded;
    encounter.sceneId = 1234;
    encounter.kind = 5;
    std::memcpy(encounter.objectName.chars, "en_wolf_0123456x", 16);
    db::FieldBattleApi::instance()->setEncounter(encounter);
    std::strcpy(record.winEvent, "stale");
    ASSERT_TRUE(services.readFieldBattleRecord(&record));
    EXPECT_EQ(record.flags, encounter.flags);
    EXPECT_EQ(record.scene, 1234);
    EXPECT_EQ(record.encountKind, 5);
    EXPECT_EQ(std::string(record.enemyName, 16), "en_wolf_0123456x");
    EXPECT_EQ(std::string(record.objectName, 16), "en_wolf_0123456x");
    EXPECT_EQ(record.winEvent[0], '\0');
    EXPECT_EQ(record.restartName[0], '\0');
    // The scene for battle preparation: the record's when bit 0 or 7 is set; by the enemy's
    // name otherwise, through the data sheet (none here); an empty name there is a fault.
    struct Case {
        std::uint32_t bits;
        std::int32_t scene;
    };
    for (const Case& c : {Case{1u << 0, 1234}, Case{1u << 7, 1234}, Case{0, -1}, Case{1u << 6, -1}}) {
        db::FieldEncounterInfo e = encounter;
        e.flags |= c.bits;
        db::FieldBattleApi::instance()->setEncounter(e);
        EXPECT_EQ(services.battleSceneForEncounter(), c.scene) << c.bits;
    }
    db::FieldEncounterInfo nameless = encounter;
    nameless.objectName = FixedName{};
    db::FieldBattleApi::instance()->setEncounter(nameless);
    EXPECT_DEATH(services.battleSceneForEncounter(), "names no enemy");
    db::FieldBattleApi::instance()->releaseEncounter();
    EXPECT_EQ(services.battleSceneForEncounter(), -1);
    db::FieldBattleApi::destroyInstance();
}

// An encounter record without its scene: the enemy's name is resolved as a battle-scene
// table of the data sheet and the scene chosen from it; without a data sheet there is none.
TEST(ZoneDatabaseServices, TheSceneOfAnUnnamedEncounterComesFromTheDataSheetsTable) {
    ds::DatasheetManager::createInstance();
    // One row of each table the data sheet resolves, then the enemy's table.
    auto oneRow = [](const char* name, const std::string& rowName, const std::vector<std::string>& words) {
        const ds::ResidentSchema* schema = ds::findResidentSchema(name);
        ASSERT_NE(schema, nullptr) << name;
        std::string text = std::string("sheet ") + name + "\nversion " + std::to_string(schema->version) + "\n";
        std::string row = "row " + rowName;
        if (schema->descriptorCount > 0) {
            for (std::uint32_t i = 0; i < schema->descriptorCount; ++i) {
                text += std::string("field ") + schema->descriptors[i] + "\n";
                row += schema->descriptors[i][0] == 's' ? " a" : " 0";
            }
        } else {
            for (std::uint32_t k = 0; k < schema->recordSize / 4; ++k) {
                text += "field iW" + std::to_string(k) + "\n";
                row += " " + (k < words.size() ? words[k] : std::string("0"));
            }
        }
        db::test::addSheetText(text + row + "\n", name, name);
    };
    oneRow("r_vireo", "only", {});
    for (std::int32_t i = 0; i < scene::SceneDataSheet::kTableCount; ++i) {
        const std::string table = scene::SceneDataSheet::tableName(i);
        if (table != "r_btstab") oneRow(table.c_str(), "only", {});
    }
    // Slot 0: scene 777, weight 1; control word: any attribute of group 0.
    std::vector<std::string> words(33, "0");
    words[0] = "777";
    words[26] = "1";
    words[32] = "31";
    oneRow("r_btstab", "en_wolf_0123456", words);

    GameZoneStateServices services{nullptr};
    db::FieldBattleApi::createInstance();
    db::FieldEncounterInfo encounter;
    encounter.flags |= db::FieldEncounterInfo::kValid | db::FieldEncounterInfo::kRecorded;
    std::memcpy(encounter.objectName.chars, "en_wolf_0123456x", 16);
    db::FieldBattleApi::instance()->setEncounter(encounter);
    EXPECT_EQ(services.battleSceneForEncounter(), -1);
    auto* sheet = new scene::SceneDataSheet;
    scene::setCurrentDataSheet(sheet);
    EXPECT_EQ(services.battleSceneForEncounter(), 777);
    // A name that names no table: the chain's report and no scene.
    std::memcpy(encounter.objectName.chars, "en_bat\0\0\0\0\0\0\0\0\0", 16);
    db::FieldBattleApi::instance()->setEncounter(encounter);
    EXPECT_EQ(services.battleSceneForEncounter(), -1);
    scene::setCurrentDataSheet(nullptr);
    delete sheet;
    db::FieldBattleApi::destroyInstance();
    ds::DatasheetManager::destroyInstance();
}

// The cutscene loader waits for the effect loader's node-build queue and hands it the vleaf
// data of its b-packs; without an effect loader both hooks are gone again.
TEST(CutsceneEffectHooks, TheCutsceneLoaderSharesTheEffectBuildQueue) {
    loader::EffectLoader effects;
    installEffectLoader(&effects);
    const loader::CutSceneServices& cut = loader::CutSceneDataLoader::services();
    ASSERT_NE(cut.effectQueueIdle, nullptr);
    ASSERT_NE(cut.pushVleafBuild, nullptr);
    ASSERT_NE(cut.waitFrame, nullptr);
    EXPECT_TRUE(cut.effectQueueIdle());
    cut.pushVleafBuild(nullptr);
    EXPECT_EQ(effects.nodeBuildQueue().waitingCount(), 1u);
    EXPECT_FALSE(cut.effectQueueIdle());
    // The queue takes the entry, finds no node to build and is idle again.
    effects.nodeBuildQueue().runOneStep();
    effects.nodeBuildQueue().runOneStep();
    EXPECT_TRUE(cut.effectQueueIdle());
    installEffectLoader(nullptr);
    EXPECT_EQ(loader::CutSceneDataLoader::services().effectQueueIdle, nullptr);
    EXPECT_EQ(loader::CutSceneDataLoader::services().pushVleafBuild, nullptr);
    EXPECT_EQ(loader::CutSceneDataLoader::services().waitFrame, nullptr);
}

// The zone's creation waits for the effect world: the request goes to the effect loader,
// whose world step rebuilds the world's leaf instances and clears it; without an effect
// loader nothing is asked and nothing waits.
TEST(ZoneEffectHooks, TheZonesEffectWaitLastsUntilTheLoadersWorldStepIsDone) {
    GameZoneServices zone(nullptr);
    zone.setEffectWaitRequest();
    EXPECT_TRUE(zone.effectWaitRequestCleared()) << "no effect loader";
    loader::EffectLoader effects;
    installEffectLoader(&effects);
    zone.setEffectWaitRequest();
    EXPECT_FALSE(zone.effectWaitRequestCleared());
    effects.nodeBuildQueue().worldStep();  // the rebuild starts
    zone.setEffectWaitRequest();           // asked again while it runs: no second rebuild
    EXPECT_EQ(effects.nodeBuildQueue().worldStepState(), 2u);
    EXPECT_FALSE(zone.effectWaitRequestCleared());
    effects.nodeBuildQueue().worldStep();  // no world: rebuilt at once
    EXPECT_TRUE(zone.effectWaitRequestCleared());
    installEffectLoader(nullptr);
}

// The zone's teardown ends every effect, kept packs or not.
TEST(ZoneEffectHooks, TheTeardownEndsEverySimpleEffect) {
    GameZoneServices zone(nullptr);
    zone.releaseZoneEffects(false);  // no effect manager: nothing to do
    auto manager = std::make_unique<effect::EffectManager>();
    manager->setupFromConfiguration();
    const std::int32_t a = manager->addSimpleEffect(FixedName::fromText("fx_zone_a"), 1, 6, nullptr, 0);
    const std::int32_t b = manager->addSimpleEffect(FixedName::fromText("fx_zone_b"), 1, 6, nullptr, 0);
    ASSERT_TRUE(effect::isEffectAlive(a) && effect::isEffectAlive(b));
    zone.releaseZoneEffects(true);
    EXPECT_FALSE(effect::isEffectAlive(a));
    EXPECT_FALSE(effect::isEffectAlive(b));
    manager->terminate();
}

// The battle script bundle: its classes load into the loader's handles in entry order and
// unload with them; a bundle larger than the table loads what fits and says so.
class BattleScriptBundleTest : public lang::java::test::MachineTest {
protected:
    void SetUp() override { installBattleScriptBundles(true); }
    void TearDown() override {
        installBattleScriptBundles(false);
        MachineTest::TearDown();
    }
    static std::vector<std::uint8_t> bundle() {
        std::ifstream in(std::string(VIREO_JAVA_CLASSES) + "/zonecb.xkq", std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static std::int32_t seven(int* code) {
        lang::java::VmContext* context = lang::java::JavaVm::acquireContext(lang::java::kPoolNorm);
        const std::int32_t value = lang::java::test::callInt(context, "ZoneExtra", "seven", code);
        lang::java::JavaVm::releaseContext(context);
        return value;
    }
};

TEST_F(BattleScriptBundleTest, TheBundlesClassesLoadIntoTheHandlesAndGoWithThem) {
    const loader::BattleScriptServices& scripts = loader::BattleDataLoader::scriptServices();
    ASSERT_NE(scripts.loadBundle, nullptr);
    std::vector<std::uint8_t> data = bundle();
    ASSERT_FALSE(data.empty());
    loader::ScriptClassHandle handles[loader::kBattleScriptHandles] = {};
    ASSERT_TRUE(scripts.loadBundle(data.data(), std::uint32_t(data.size()), handles, loader::kBattleScriptHandles));
    EXPECT_NE(handles[0], 0u);
    EXPECT_NE(handles[1], 0u);
    EXPECT_EQ(handles[2], 0u);
    data.assign(data.size(), 0xEE);  // the classes keep copies of their own
    int code = -9;
    EXPECT_EQ(seven(&code), 7);
    EXPECT_EQ(code, lang::java::kCallDone);
    scripts.releaseHandles(handles, loader::kBattleScriptHandles);
    seven(&code);
    EXPECT_NE(code, lang::java::kCallDone);
}

TEST_F(BattleScriptBundleTest, ABundleLargerThanTheTableLoadsWhatFitsAndADamagedOneNothing) {
    const loader::BattleScriptServices& scripts = loader::BattleDataLoader::scriptServices();
    std::vector<std::uint8_t> data = bundle();
    loader::ScriptClassHandle handles[2] = {};
    // Reports reach the debug output through the log switch.
    const bool logWasOn = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
    setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
    plat::os::testing::DebugOutputCapture capture;
    const bool loaded = scripts.loadBundle(data.data(), std::uint32_t(data.size()), handles, 1);
    setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn);
    ASSERT_TRUE(loaded);
    EXPECT_NE(handles[0], 0u);
    EXPECT_EQ(handles[1], 0u);
    EXPECT_NE(capture.Text().find("room for 1"), std::string::npos) << capture.Text();
    scripts.releaseHandles(handles, 1);
    std::vector<std::uint8_t> damaged = bundle();
    damaged.resize(damaged.size() / 3);
    loader::ScriptClassHandle none[4] = {};
    EXPECT_FALSE(scripts.loadBundle(damaged.data(), std::uint32_t(damaged.size()), none, 4));
    installBattleScriptBundles(false);
    EXPECT_EQ(loader::BattleDataLoader::scriptServices().loadBundle, nullptr);
}

struct Issuer : main::ScriptTaskIdServer {
    std::uint32_t getKind() const override { return 3; }
};

TEST(ZoneTaskIdServices, LeavingForTheMenuForgetsEveryLiveTaskId) {
    main::initScriptTaskIds(7);
    std::uint32_t ids[2];
    {
        Issuer issuer;
        ids[0] = issuer.issueId();
        ids[1] = issuer.issueId();
    }
    ASSERT_TRUE(main::ScriptTaskIdServer::isValidId(ids[0]));
    GameZoneStateServices services{nullptr};
    EXPECT_TRUE(services.taskIdValid(ids[1]));
    services.clearScriptTaskIds();
    for (std::uint32_t id : ids) EXPECT_FALSE(services.taskIdValid(id));
    main::testing::resetScriptTaskIds();
}

}  // namespace
}  // namespace vireo

namespace vireo {
namespace {

// The zone's questions to the scene: absent answers without one, the scene's own with it.
TEST(ZoneSceneServices, TheZoneReachesTheSceneThroughItsServices) {
    ThreadUtil::initialize();
    GameZoneStateServices services{nullptr};
    EXPECT_FALSE(services.sceneReady());
    EXPECT_EQ(services.findObjectByName("crate"), -1);
    EXPECT_FALSE(services.sceneFlag(14));

    auto* s = new scene::Scene;
    EXPECT_TRUE(services.sceneReady());
    const std::int32_t crate = scene::api::CreateObject(scene::kSceneObjectNull);
    scene::api::SetObjectName(crate, FixedName::fromText("crate"));
    EXPECT_EQ(services.findObjectByName("crate"), crate);
    services.setSceneFlagBit(14, true);
    EXPECT_TRUE(services.sceneFlag(14));
    services.setSceneFlagBit(14, false);
    EXPECT_FALSE(services.sceneFlag(14));
    services.postSceneCommand(209, 5, 1.0f, 0.0f);
    EXPECT_EQ(s->commandListCount(0), 1);
    scene::api::DeleteObject(crate);
    s->runMainCommandLists();
    EXPECT_EQ(services.findObjectByName("crate"), -1);
    s->updateActors(300000);
    EXPECT_EQ(services.sceneTimeMs(), 1000u);
    delete s;
    EXPECT_FALSE(services.sceneReady());
}

// The zone's camera questions: absent without a scene; with one, the scene's cameras, their
// live bit, and switches posted as immediate camera commands.
std::vector<std::pair<std::int32_t, std::int32_t>> gCameraPosts;
TEST(ZoneSceneServices, TheZoneCamerasAreSceneCamerasAndSwitchesArePosted) {
    ThreadUtil::initialize();
    GameZoneStateServices services{nullptr};
    EXPECT_EQ(services.currentCamera(), -1);
    EXPECT_FALSE(services.sceneCameraEnabled());
    EXPECT_EQ(services.createSceneCamera("zsys-camera"), -1);

    auto* s = new scene::Scene;
    EXPECT_EQ(services.currentCamera(), s->defaultCameraHandle());
    EXPECT_TRUE(services.sceneCameraEnabled());
    const std::int32_t camera = services.createSceneCamera("zsys-camera");
    ASSERT_NE(camera, -1);
    EXPECT_EQ(s->findObjectByName(FixedName::fromText("zsys-camera"))->handle(), camera);
    EXPECT_TRUE(services.cameraEnabled(camera));
    services.setCameraEnabled(camera, false);
    EXPECT_FALSE(services.cameraEnabled(camera));
    services.setCameraEnabled(camera, true);
    EXPECT_TRUE(services.cameraEnabled(camera));
    EXPECT_FALSE(services.cameraEnabled(-1));

    gCameraPosts.clear();
    scene::testing::setCommandObserver([](scene::Scene&, scene::SceneCommand& record) {
        if (record.id == 10) gCameraPosts.emplace_back(record.arg(0), record.arg(1));
    });
    services.setCameraCurrent(camera);
    services.postSetCurrentCamera(camera, 7);
    services.resetCurrentCamera();
    services.deleteSceneCamera(camera);
    s->runMainCommandLists();
    scene::testing::setCommandObserver(nullptr);
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {
        {camera, 0}, {camera, 7}, {s->defaultCameraHandle(), 0}};
    EXPECT_EQ(gCameraPosts, expected);
    EXPECT_EQ(s->findObject(camera), nullptr);
    delete s;
}

}  // namespace
}  // namespace vireo
