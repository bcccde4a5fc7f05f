// The encounter road over a live scene, field root and field-battle record: the heroine
// walks into an enemy symbol, the database records it through the game's field-battle hooks
// and the zone's state machine takes the encounter; a zone that cannot take it leaves the
// field as it was. Then the zone's encounter operations as the game answers them, each
// reaching its owner.
#include <app/common/GameMain/battle/FieldBattleHooks.h>
#include <app/common/GameMain/scene/GameSceneEncountDatabase.h>
#include <app/common/GameMain/zone/GameZoneStateServices.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldApiObject.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/MessageManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/loader/SheetPackage.h>
#include <app/common/ds/LoaderSheetSchemas.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/datasheet/SceneDataSheetActivation.h>
#include <app/common/scene/datasheet/SceneDataSheetEncount.h>
#include <app/common/zone/ZoneStateMachine.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <cstring>
#include <vector>

#include "../../db/DbSheetFixture.h"
#include "../../scene/SceneFixture.h"

namespace vireo {
namespace {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// The machine's neighbours: the database's record decides whether an encounter may start.
class RecordRig : public zone::ZoneStateServices {
public:
    bool hasFieldBattleInfo() override {
        const db::FieldBattleApi* api = db::FieldBattleApi::instance();
        return api != nullptr && api->isEncounterValid();
    }
};

zone::ZoneStateMachine* gMachine = nullptr;

Matrix44 translation(float x, float y, float z) {
    Matrix44 m;
    m.setIdentity();
    m.row[3] = Vector(x, y, z, 1.0f);
    return m;
}

class GameZoneEncounterTest : public scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        root_ = field::FieldInterface::create();
        objects_ = field::FieldObjectManager::getInstance();
        db::FieldBattleApi::createInstance();
        db::FieldBattleApi::instance()->resetBattleState();
        db::setFieldBattleServices(makeFieldBattleServices());
        machine_ = std::make_unique<zone::ZoneStateMachine>(&rig_);
        machine_->setState(zone::STATE_FIELD_IDLE);
        gMachine = machine_.get();
        field::api::FieldHostHooks hooks;
        hooks.denyCounter = [] { return 0; };
        hooks.recordEncounter = [](std::int32_t id) { db::FieldBattleApi::instance()->recordEncounter(id); };
        hooks.requestEncount = [] { return gMachine->sendTriggerAtEncount(zone::TRG_ENCOUNT_REQ, 0, ""); };
        field::api::setFieldHostHooks(hooks);
    }
    void TearDown() override {
        field::api::EncountEnd();
        field::api::setFieldHostHooks({});
        db::setFieldBattleServices({});
        gMachine = nullptr;
        machine_.reset();
        db::FieldBattleApi::destroyInstance();
        field::FieldInterface::destroy();
        SceneTest::TearDown();
    }
    // An enemy symbol with a scene object at (x, 0, z).
    std::int32_t symbol(const char* objectName, float x, float z) {
        const std::int32_t id = objects_->createObject(scene::test::name(objectName), FixedName{}, 0);
        field::FieldObject* record = objects_->getObject(id);
        record->sceneHandle = scene::api::CreateObject(scene::kSceneObjectNull);
        record->setKindBits(field::FieldObjectManager::kKindSymbol);
        scene::api::SetObjectMatrix(record->sceneHandle, translation(x, 0.0f, z), 0);
        scene_->runMainCommandLists();
        return id;
    }
    // The heroine at (x, 0, z) for one field frame of the encounter step.
    void walkTo(float x, float z) {
        const Matrix44 m = translation(x, 0.0f, z);
        field::PlayerController::getInstance()->setWorldMatrix(&m.row[0].x);
        float at[16];
        field::PlayerController::getInstance()->copyWorldMatrix(at);
        objects_->updateEncount(&at[12]);
    }
    RecordRig rig_;
    std::unique_ptr<zone::ZoneStateMachine> machine_;
    field::FieldInterface* root_ = nullptr;
    field::FieldObjectManager* objects_ = nullptr;
};

TEST_F(GameZoneEncounterTest, WalkingIntoASymbolRecordsItAndTheZoneEntersTheEncounter) {
    const std::int32_t id = symbol("enemy_a", 0.0f, 3.0f);
    walkTo(0.0f, 0.0f);
    EXPECT_EQ(zone::STATE_FIELD_IDLE, machine_->getStateLocked());
    walkTo(0.0f, 2.0f);
    EXPECT_EQ(zone::STATE_ENCOUNT, machine_->getStateLocked());
    const db::FieldBattleApi* api = db::FieldBattleApi::instance();
    ASSERT_TRUE(api->isEncounterValid());
    const db::FieldEncounterInfo& record = api->getEncounter();
    EXPECT_EQ(id, record.objectId);
    EXPECT_EQ(scene::test::name("enemy_a"), record.objectName);
    EXPECT_FLOAT_EQ(3.0f, record.objectMatrix.row[3].z);
    EXPECT_FLOAT_EQ(2.0f, record.playerMatrix.row[3].z);
    // The symbol is marked as in battle while the record holds it.
    EXPECT_TRUE(field::api::IsObjectMarked(id));
    EXPECT_NE(0u, record.flags & (1u << 10));
    EXPECT_NE(std::string::npos, printed().find("[ZoneState] trigger <TRG_ENCOUNT_REQ> success"));
}

// A zone in an event has no way into the encounter: the field goes on, the switch released.
TEST_F(GameZoneEncounterTest, AZoneThatCannotTakeTheEncounterLeavesTheFieldAsItWas) {
    machine_->setState(zone::STATE_EVENT_ON_FIELD_IDLE);
    symbol("enemy_a", 0.0f, 1.0f);
    walkTo(0.0f, 0.0f);
    EXPECT_EQ(zone::STATE_EVENT_ON_FIELD_IDLE, machine_->getStateLocked());
    EXPECT_EQ(0, scene::api::GetEncountSwitch());
    EXPECT_EQ(-1, root_->messageManager().encountGauge().touchedObject);
    const std::string text = printed();
    EXPECT_NE(std::string::npos, text.find("[ZoneState] trigger <TRG_ENCOUNT_REQ> failed"));
    EXPECT_NE(std::string::npos, text.find("[Encount] field::api::EncountFail"));
}

// The zone's encounter operations: the call each makes and its answer.
TEST_F(GameZoneEncounterTest, TheZonesEncounterOperationsReachTheFieldAndTheDatabase) {
    GameZoneStateServices zone(nullptr);
    // No record: nothing to stop, nothing to play.
    EXPECT_EQ(-1, zone.stopTouchedEnemy());
    EXPECT_EQ(-1, zone.enemyLayoutInstance(-1));
    zone.playAggressiveAction();
    const std::int32_t id = symbol("enemy_a", 3.0f, 4.0f);
    const std::int32_t handle = objects_->getObject(id)->sceneHandle;
    walkTo(3.0f, 3.0f);
    ASSERT_EQ(zone::STATE_ENCOUNT, machine_->getStateLocked());
    takePosted();

    // The touched symbol is stopped (its scene object locked and its move stopped).
    EXPECT_EQ(id, zone.stopTouchedEnemy());
    bool stopped = false;
    for (const auto& call : takePosted()) stopped = stopped || call.object == handle;
    EXPECT_TRUE(stopped);
    EXPECT_EQ(handle, zone.enemyLayoutInstance(id));

    // Its aggressive action: it turns to face her and plays "aggressive".
    walkTo(3.0f, 0.0f);
    zone.playAggressiveAction();
    scene_->runMainCommandLists();
    Matrix44 facing;
    scene::api::GetObjectMatrix(handle, &facing);
    EXPECT_NEAR(0.0f, facing.row[2].x, 1e-5f);
    EXPECT_NEAR(-1.0f, facing.row[2].z, 1e-5f);
    EXPECT_FLOAT_EQ(4.0f, facing.row[3].z);

    // The field returns from the battle: the switch and the gauge free, the after-battle mark.
    zone.fieldReturnFromBattle();
    EXPECT_EQ(0, scene::api::GetEncountSwitch());
    EXPECT_NE(0u, objects_->flagWord & field::FieldObjectManager::kFlagAfterBattle);
    // A won battle's symbol is gone; the player hears the end of the battle.
    zone.tellBattleEnded(true);
    EXPECT_EQ(nullptr, objects_->getObject(id));

    EXPECT_FALSE(zone.resultBusy());
    zone.setResultBusy(true);
    EXPECT_TRUE(zone.resultBusy());
    zone.setResultBusy(false);
    EXPECT_FALSE(zone.resultBusy());
    // Without the application's background manager the battle flag and block set change nothing.
    zone.setBackgroundBattleFlag(true);
    zone.setBattleBlockSet(true);
}

// The encounter camera: the zone's controller runs as a control of the zone's camera, from
// the field camera's view to a framing of the heroine and the touched symbol, and reports its
// arrival once the move is over.
TEST_F(GameZoneEncounterTest, TheEncounterCameraFramesTheHeroineAndTheSymbolAndArrives) {
    GameZoneStateServices zone(nullptr);
    symbol("enemy_a", 0.0f, 3.0f);
    walkTo(0.0f, 2.0f);
    ASSERT_EQ(zone::STATE_ENCOUNT, machine_->getStateLocked());
    const std::int32_t camera = zone.createSceneCamera("encount-camera");
    ASSERT_GE(camera, 0);
    EXPECT_EQ(-1, zone.createEncountCamera(scene_->createObject(scene::kSceneObjectNull), 1));  // no camera
    const std::int32_t control = zone.createEncountCamera(camera, 1);
    ASSERT_NE(-1, control);
    EXPECT_EQ(camera, scene_->getControlOwner(control));
    EXPECT_TRUE(zone.encountCameraArrived(control + 1));  // not the zone's
    scene_->runControlGroup(zone::kEncountCameraControlGroup, 0);
    EXPECT_FALSE(zone.encountCameraArrived(control));
    scene_->updateActors(300000);
    scene_->updateActors(300000);
    scene_->runControlGroup(zone::kEncountCameraControlGroup, 0);
    EXPECT_TRUE(zone.encountCameraArrived(control));
    Matrix44 m;
    scene::api::GetObjectMatrix(camera, &m);
    // Beside the two, within a few metres of their midpoint.
    const float dx = m.row[3].x - 0.0f, dz = m.row[3].z - 2.5f;
    EXPECT_LT(std::sqrt(dx * dx + dz * dz), 6.0f);
}

// A placed symbol: a kind-4 object of its character standing at the matrix, touched as any
// symbol; a name in use, a spec without a database character or a character without a scene
// object places nothing and leaves no object behind.
TEST_F(GameZoneEncounterTest, APlacedSymbolStandsAtItsMatrixAndIsTouchedAsASymbol) {
    field::api::FieldHostHooks hooks = field::api::fieldHostHooks();
    hooks.createDatabaseChara = [](const FixedName&, const FixedName& spec) {
        return spec == scene::test::name("e001") || spec == scene::test::name("noscene") ? 7 : -1;
    };
    static std::int32_t made = 0;
    made = 0;
    hooks.createCharaSceneObject = [](std::int32_t chara, std::uint32_t) {
        if (chara != 7 || made++ > 0) return -1;
        return scene::api::CreateObject(scene::kSceneObjectNull);
    };
    field::api::setFieldHostHooks(hooks);
    const std::int32_t id = objects_->placeSymbol(scene::test::name("bt_demo"), scene::test::name("e001"),
                                                  translation(0.0f, 0.0f, 2.5f));
    ASSERT_GE(id, 0);
    const field::FieldObject* record = objects_->getObject(id);
    EXPECT_EQ(field::FieldObjectManager::kKindSymbol, record->kindBits());
    EXPECT_EQ(scene::test::name("e001"), record->charaName);
    scene_->runMainCommandLists();
    Matrix44 at;
    scene::api::GetObjectMatrix(record->sceneHandle, &at);
    EXPECT_FLOAT_EQ(2.5f, at.row[3].z);

    const struct {
        const char* name;
        const char* spec;
    } refused[] = {{"bt_demo", "e001"}, {"bt_other", "nobody"}, {"bt_other", "noscene"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.spec);
        const std::int32_t before = objects_->objectCount();
        EXPECT_EQ(-1, objects_->placeSymbol(scene::test::name(c.name), scene::test::name(c.spec),
                                            translation(1.0f, 0.0f, 1.0f)));
        EXPECT_EQ(before, objects_->objectCount());
    }

    walkTo(0.0f, 1.5f);
    EXPECT_EQ(zone::STATE_ENCOUNT, machine_->getStateLocked());
    EXPECT_EQ(scene::test::name("bt_demo"), db::FieldBattleApi::instance()->getEncounter().objectName);
}

// The zone's teardown releases the population: the placed symbols go with their scene
// objects (which hold the enemies' models, unloaded next), and the field's other objects stay.
TEST_F(GameZoneEncounterTest, ReleasingThePopulationTakesThePlacedSymbolsAndTheirSceneObjects) {
    field::api::FieldHostHooks hooks = field::api::fieldHostHooks();
    hooks.createDatabaseChara = [](const FixedName&, const FixedName&) { return 7; };
    hooks.createCharaSceneObject = [](std::int32_t, std::uint32_t) {
        return scene::api::CreateObject(scene::kSceneObjectNull);
    };
    static std::vector<std::int32_t> destroyed;
    destroyed.clear();
    hooks.destroyCharaSceneObject = [](std::int32_t chara) {
        destroyed.push_back(chara);
        return 0;
    };
    field::api::setFieldHostHooks(hooks);
    const std::int32_t before = objects_->objectCount();
    for (const char* name : {"bt_demo", "bt_other"})
        ASSERT_GE(objects_->placeSymbol(scene::test::name(name), scene::test::name("e001"), translation(1.0f, 0.0f, 1.0f)), 0);
    ASSERT_EQ(before + 2, objects_->objectCount());
    objects_->releasePopulation();
    EXPECT_EQ(before, objects_->objectCount());
    EXPECT_EQ(objects_->findObjectId(scene::test::name("bt_demo")), -1);
    EXPECT_EQ(objects_->findObjectId(scene::test::name("bt_other")), -1);
    EXPECT_EQ(destroyed, (std::vector<std::int32_t>{7, 7}));
}

// A battle without its data is refused before the zone starts it, with one report naming
// what is missing; each row of the table adds the next piece the check asks for.
class EncounterBattleDataTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        db::FieldBattleApi::createInstance();
        db::FieldBattleApi::instance()->resetBattleState();
    }
    void TearDown() override {
        db::FieldBattleApi::destroyInstance();
        DbSheetTest::TearDown();
    }
    // The battle data package the demo build wrote, registered as the battle data sheets and
    // looked up as the resident ones; the caller unregisters the names. The sheets point into
    // the package, so the fixture holds it for the whole test.
    void registerDemoBattlePack(std::vector<FixedName>* registered) {
        std::ifstream in(DEMO_BATTLE_PACK, std::ios::binary);
        battlePack_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(battlePack_.empty()) << DEMO_BATTLE_PACK;
        ASSERT_EQ(5, loader::registerSheetPackage(battlePack_.data(), std::uint32_t(battlePack_.size()),
                                                  ds::schema::kBattleSheet, registered));
        db::lookUpResidentDatasheets();
    }

private:
    std::vector<std::uint8_t> battlePack_;
};

TEST_F(EncounterBattleDataTest, EachMissingPieceIsNamedAndTheCompleteBattleIsReady) {
    captureReports();
    EXPECT_EQ(-1, decideEncounterBattleScene());
    EXPECT_FALSE(encounterBattleDataReady());
    EXPECT_NE(std::string::npos, reports().find("[Encount] the encounter with <> is refused: it names no battle scene"));
    db::FieldEncounterInfo record;
    record.objectName = FixedName::fromText("enemy_a");
    record.sceneId = 1;
    record.flags |= 1u << 7;
    db::FieldBattleApi::instance()->setEncounter(record);
    EXPECT_EQ(1, decideEncounterBattleScene());
    const struct {
        void (*add)();
        const char* missing;  // null: ready
    } steps[] = {
        {[] {}, "no battle scene row <btsc00001>"},
        {[] { db::test::addSheet("r_bt_scene", {{"btsc00001", {{"sEntryBtChSpec1", "m001"}}}}); },
         "battle scene <btsc00001> places no enemy"},
        {[] { db::test::addPlacements("btsc00001", {{"e00", 1, 0.0f, 0.0f}}); },
         "battle scene <btsc00001>: no battle chara spec <m001>"},
        {[] { db::test::addSheet("r_bt_chspec", {{"m001", {{"sCharaSpec", "c_m001"}}}}); },
         "battle chara spec <m001> names no character <c_m001>"},
        {[] { db::test::addSheet("r_charaspec", {{"c_m001", {}}}); }, nullptr},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.missing != nullptr ? step.missing : "ready");
        step.add();
        captureReports();
        EXPECT_EQ(step.missing == nullptr, encounterBattleDataReady());
        const std::string text = reports();
        if (step.missing != nullptr) {
            EXPECT_NE(std::string::npos, text.find(step.missing)) << text;
            EXPECT_EQ(1u, db::test::count(text, "[Encount] the encounter with <enemy_a> is refused")) << text;
        } else {
            EXPECT_EQ(std::string::npos, text.find("refused")) << text;
        }
    }
}


// A table row whose symbol would start no battle is named at load, by its first slot that
// cannot: a scene the data lacks, one that places no enemy, or an enemy without a record; a
// slot of weight 0 is never chosen and not read.
TEST_F(EncounterBattleDataTest, ATableRowEachOfWhoseWeightedSlotsFightsPlacesItsSymbol) {
    db::test::addSheet("r_bt_scene", {{"btsc00001", {{"sEntryBtChSpec1", "m001"}}},
                                      {"btsc00003", {}},
                                      {"btsc00004", {{"sEntryBtChSpec1", "m404"}}}});
    db::test::addPlacements("btsc00001", {{"e00", 1, 0.0f, 0.0f}});
    db::test::addPlacements("btsc00004", {{"e00", 1, 0.0f, 0.0f}});
    db::test::addSheet("r_bt_chspec", {{"m001", {}}});
    db::lookUpResidentDatasheets();
    const auto row = [](std::initializer_list<std::pair<std::int32_t, std::int8_t>> slots) {
        std::vector<std::uint8_t> r(132, 0);
        std::uint32_t slot = 0;
        for (const auto& [scene, weight] : slots) {
            std::memcpy(&r[4 * slot], &scene, 4);
            r[104 + slot] = std::uint8_t(weight);
            ++slot;
        }
        return r;
    };
    const struct {
        const char* what;
        std::vector<std::uint8_t> row;
        const char* report;  // null: it fights
    } cases[] = {
        {"one good slot", row({{1, 3}}), nullptr},
        {"a weightless slot is not read", row({{1, 3}, {77, 0}}), nullptr},
        {"a missing scene", row({{1, 3}, {77, 1}}), "slot 1 <btsc00077> names a battle scene the data lacks"},
        {"no enemy", row({{3, 1}}), "slot 0 <btsc00003> places no enemy"},
        {"an enemy without a record", row({{1, 2}, {4, 1}}),
         "slot 1 <btsc00004> names an enemy without a battle record <m404>"},
        {"a short row", std::vector<std::uint8_t>(100, 0), "its table row is shorter than a record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        captureReports();
        EXPECT_EQ(c.report == nullptr,
                  encounterTableRowFights(FixedName::fromText("bt_x"), c.row.data(), std::uint32_t(c.row.size())));
        const std::string text = reports();
        if (c.report != nullptr) {
            EXPECT_EQ(1u, db::test::count(text, "[Encount] no symbol at marker <bt_x>: ")) << text;
            EXPECT_NE(std::string::npos, text.find(c.report)) << text;
        } else {
            EXPECT_EQ(std::string::npos, text.find("no symbol")) << text;
        }
    }
}

// The demo's battles as the running game finds them: the resident sheets from the demo's
// sources and the battle data package the demo build wrote, registered as the battle data
// load registers it. The three scenes of the demo's battle-scene table (the third, of four
// wisps, weighted 0 for the field) are ready; a package without the placement sheets leaves
// them refused.
std::string demoSheet(const char* name) {
    std::ifstream in(std::string(DEMO_SHEETS) + "/" + name + ".txt");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(EncounterBattleDataTest, TheDemosBattlesAreReadyWithTheirPlacements) {
    for (const char* sheet : {"r_bt_scene", "r_bt_chspec", "r_charaspec"}) {
        SCOPED_TRACE(sheet);
        db::test::addSheetText(demoSheet(sheet), sheet, sheet);
    }
    const auto record = [](std::int32_t scene) {
        db::FieldEncounterInfo info;
        info.objectName = FixedName::fromText("bt_demo");
        info.sceneId = scene;
        info.flags |= 1u << 7;
        db::FieldBattleApi::instance()->setEncounter(info);
    };
    // The resident rows alone: no placement sheet, no enemy placed.
    captureReports();
    record(1);
    EXPECT_FALSE(encounterBattleDataReady());
    EXPECT_NE(std::string::npos, reports().find("battle scene <btsc00001> places no enemy")) << reports();

    std::vector<FixedName> registered;
    ASSERT_NO_FATAL_FAILURE(registerDemoBattlePack(&registered));
    const struct {
        std::int32_t scene;
        std::int32_t enemies, party;
        const char* firstEnemy;
    } scenes[] = {{1, 1, 3, "bte001"}, {2, 2, 3, "bte001"}, {3, 4, 3, "bte001"}, {4, 2, 3, "bte002"}, {5, 1, 3, "bte003"}};
    for (const auto& c : scenes) {
        SCOPED_TRACE(c.scene);
        record(c.scene);
        captureReports();
        EXPECT_TRUE(encounterBattleDataReady()) << reports();
        db::BattleSceneInfo info;
        ASSERT_EQ(0, info.load(c.scene, 0));
        EXPECT_EQ(c.enemies, info.getEnemyCount());
        EXPECT_EQ(c.party, info.getPartyCount());
        EXPECT_EQ(FixedName::fromText("mapset_wg"), info.getMapSetName());
        EXPECT_EQ(FixedName::fromText(c.firstEnemy), info.getEnemySpec(0));
    }
    loader::unregisterSheets(registered);
}

}  // namespace
}  // namespace vireo

namespace vireo {
namespace {

// The enemies a territory's battle scene pops, as the game's database lists them over the
// demo's sheets: each its field character under a name of the scene and its number; a scene
// the data lacks, an enemy without a battle record or one whose ability names no damage source
// is named in one line and pops nothing.
TEST_F(EncounterBattleDataTest, APoppedSceneListsItsEnemiesFieldCharactersAndRefusesBadRows) {
    for (const char* sheet : {"r_bt_scene", "r_charaspec", "r_damagesrc"}) {
        SCOPED_TRACE(sheet);
        db::test::addSheetText(demoSheet(sheet), sheet, sheet);
    }
    // Two enemies of the demo's own and one whose ability has no damage source.
    db::test::addSheetText(demoSheet("r_bt_chspec") +
                               "keyed bte_hush sCharaSpec=e001 sAbility0=ab_hush\n"
                               "keyed bte_none sCharaSpec=e001 sAbility0=ab_bite\n",
                           "r_bt_chspec", "r_bt_chspec");
    db::test::addSheetText(demoSheet("r_bt_ability") + "keyed ab_hush fDistanceMax=1.5 u8AbilityKind=2 u4Lv=1\n",
                           "r_bt_ability", "r_bt_ability");
    std::vector<FixedName> registered;
    ASSERT_NO_FATAL_FAILURE(registerDemoBattlePack(&registered));
    scene::ISceneEncountDatabase* database = gameSceneEncountDatabase();
    scene::AutoActivateEntry entries[scene::AutoActivateInfo::kMaxEntries];
    std::int32_t count = -1;
    // The west territory's day scene: the ember and the stone wisp, both on the wisp's model.
    captureReports();
    EXPECT_EQ(2, database->fillEnemyList(4, entries, scene::AutoActivateInfo::kMaxEntries, &count));
    ASSERT_EQ(2, count);
    EXPECT_EQ(FixedName::fromText("auto_00004_00"), entries[0].name);
    EXPECT_EQ(FixedName::fromText("auto_00004_01"), entries[1].name);
    EXPECT_EQ(FixedName::fromText("e001"), entries[0].spec);
    EXPECT_EQ(FixedName::fromText("e001"), entries[1].spec);
    EXPECT_EQ("", reports());
    const struct {
        const char* enemy;  // the scene's one enemy; null: a scene the data lacks
        const char* report;
    } bad[] = {
        {nullptr, "[Encount] battle scene <btsc00077> is not in the data: its enemies do not pop"},
        {"bte404", "[Encount] battle scene <btsc00077> names enemy <bte404> without a battle record: it does not pop"},
        {"bte_hush", "[Encount] battle scene <btsc00077> enemy <bte_hush>: its ability <ab_hush> has no damage source"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.report);
        if (c.enemy != nullptr)
            db::test::addSheetText(demoSheet("r_bt_scene") + "keyed btsc00077 sEntryBtChSpec1=" + c.enemy +
                                       " sMapSetId0=mapset_wg\n",
                                   "r_bt_scene", "r_bt_scene");
        db::lookUpResidentDatasheets();
        captureReports();
        count = -1;
        EXPECT_EQ(-1, database->fillEnemyList(77, entries, scene::AutoActivateInfo::kMaxEntries, &count));
        EXPECT_EQ(0, count);
        const std::string text = reports();
        EXPECT_EQ(1u, db::test::count(text, "[Encount] battle scene <btsc00077")) << text;
        EXPECT_NE(std::string::npos, text.find(c.report)) << text;
    }
    loader::unregisterSheets(registered);
}

}  // namespace
}  // namespace vireo
