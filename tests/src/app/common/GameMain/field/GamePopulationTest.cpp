// The NPC population in the running game: the field frame joins it to the current data sheet's
// NPC tables and the game's world, and its update moves the demo's NPC entry from dormant to a
// bound mission NPC near the player, in the open field only. The demo NPC's schedule and AI
// sheets come as the field data loader registers them: the demo's field sheet packages.
#include <Kiva/Engine/Fw/SceneObject/Controllers/SceneObjectResourceNodes.h>
#include <Kiva/Engine/Fw/SceneObject/ResourceSceneGraph.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsHost.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutSystem.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>
#include <Kiva/Engine/Lay/Calyra/Resource/LayResourceNode.h>
#include <Kiva/Engine/Lay/Default/External/LayExternalManagerConnector.h>
#include <app/common/db/menu/DatabaseSave.h>
#include <app/common/GameMain/battle/GameBattleServices.h>
#include <app/common/GameMain/field/GameField.h>
#include <app/common/GameMain/field/GameFieldPlayer.h>
#include <app/common/GameMain/scene/GameMapLayout.h>
#include <app/common/GameMain/field/GameMissionNpcWorld.h>
#include <app/common/GameMain/zone/GameZoneServices.h>
#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/LoaderSheetSchemas.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/sound/SoundInterface.h>
#include <app/common/field/PlayerFieldServices.h>
#include <app/common/field/ai/FieldAiFactorManager.h>
#include <app/common/field/ai/FieldAiUtility.h>
#include <app/common/field/ai/GroupFactor.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/loader/FieldDataLoader.h>
#include <app/common/loader/SheetPackage.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/scene/datasheet/SceneDataSheetMapLoad.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <app/common/scene/layout/VireoLayoutObjectFactory.h>
#include <app/common/scene/datasheet/SceneDataSheetMapServices.h>
#include <app/common/scene/datasheet/SceneLayoutSegmentCast.h>
#include <app/common/zone/ZoneInterface.h>
#include <app/common/zone/ZoneManager.h>
#include <app/common/zone/ZoneServices.h>
#include <gtest/gtest.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/ThreadUtil.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../../db/DbSheetFixture.h"
#include "DemoSheets.h"
#include "NullWorld.h"
#include "SheetText.h"

namespace vireo {
namespace {

using field::ai::MissionNpcManager;
namespace Res = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
constexpr std::int32_t kDormant = 0, kCandidate = 1, kPlaced = 2;
constexpr std::int32_t kDemoEntry = 7;  // "npc_demo" of the demo's r_npc_def

// A field sheet package of one sheet text, as "vireo-pack xkq" writes it.
std::vector<std::uint8_t> fieldPackage(const char* name, const std::string& text) {
    pack::KvqSheet sheet;
    std::string error;
    EXPECT_TRUE(pack::parseKvqText(text, &sheet, &error)) << error;
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << error;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries;
    entries.emplace_back(name, std::move(bytes));
    return pack::buildXkq(std::move(entries));
}
// The package of one of the demo's field sheet texts (demo/field).
std::vector<std::uint8_t> demoFieldPackage(const char* name) {
    std::ifstream in(std::string(DEMO_FIELD) + "/" + name + ".txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(text.empty()) << name;
    return fieldPackage(name, text);
}

// The map area under the player holds nothing: the attributes set by the test stay.
class QuietPlayer : public field::PlayerFieldServices {
public:
    std::int32_t mapAreaInfo(std::int32_t, field::MapAreaInfo* out) override {
        *out = field::MapAreaInfo{};
        return -1;
    }
};

class GamePopulationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadUtil::initialize();
        initDebugLog();
        ds::DatasheetManager::createInstance();
        scene::test::addDemoTables();
        // The demo NPC's own schedule and AI sheets (schedule number -1: its index 7 + 1), from
        // the field's two sheet packages as the field data loader registers them.
        packageA_ = demoFieldPackage("npcsch008");
        packageB_ = demoFieldPackage("npcai008");
        ASSERT_EQ(1, loader::registerSheetPackage(packageA_.data(), std::uint32_t(packageA_.size()),
                                                  ds::schema::kFieldSheetA, &fieldSheets_));
        ASSERT_EQ(1, loader::registerSheetPackage(packageB_.data(), std::uint32_t(packageB_.size()),
                                                  ds::schema::kFieldSheetB, &fieldSheets_));
        sheet_ = std::make_unique<scene::SceneDataSheet>();
        sheet_->loadNpcTables();
        scene::setCurrentDataSheet(sheet_.get());
        db::DatabasePartyManager::createInstance();
        MissionNpcManager::setRadiusOffset(0.0f);
    }
    void TearDown() override {
        field::setPlayerFieldServices(nullptr);
        db::DatabasePartyManager::destroyInstance();
        scene::setCurrentDataSheet(nullptr);
        sheet_.reset();
        loader::unregisterSheets(fieldSheets_);
        ds::DatasheetManager::destroyInstance();
        MissionNpcManager::setRadiusOffset(0.0f);
    }
    // Starts the game's field in a loaded zone with the player in main area 1.
    void startField(std::int32_t zone) {
        db::setCurrentZoneId(zone);
        startGameField(&zones_);
        field::setPlayerFieldServices(&player_);
        field::PlayerController::getInstance()->setAreaAttribute(field::PlayerController::kAreaMain, 1);
    }
    void frame() {
        std::int32_t ticks = 3000;
        zones_.onInterval(&ticks);
    }
    MissionNpcManager& npcs() { return field::FieldObjectManager::getInstance()->missionNpcs(); }
    std::int32_t entries(std::int32_t list) const { return sheet_->npcs().npcLists[list].count; }
    // The list (kDormant, kCandidate, kPlaced) that holds the demo NPC's entry, -1 none. The
    // demo's other people have no field sheets here and stay where the tables put them.
    std::int32_t demoList() const {
        const scene::DatasheetElementNpcDef* demo = &sheet_->npcs().npcs[kDemoEntry];
        for (std::int32_t l = 0; l < 3; ++l)
            for (const scene::DatasheetElementNpcDef* e = sheet_->npcs().npcLists[l].first; e != nullptr; e = e->next)
                if (e == demo) return l;
        return -1;
    }
    // The mission NPCs bound to entries: waiting to be shown, or shown by the character
    // population (the demo NPC at her feet is shown in the frame it is bound).
    std::int32_t boundNpcs() { return npcs().pendingNpcs().count + npcs().activeNpcs().count; }
    const field::ai::MissionNpc* boundNpc() {
        return npcs().activeNpcs().head != nullptr ? npcs().activeNpcs().head : npcs().pendingNpcs().head;
    }

    zone::ZoneStateServices state_;
    zone::ZoneServices services_;
    zone::ZoneInterface zones_{nullptr, &state_, &services_};
    QuietPlayer player_;
    std::vector<std::uint8_t> packageA_, packageB_;
    std::vector<FixedName> fieldSheets_;
    std::unique_ptr<scene::SceneDataSheet> sheet_;
};

TEST_F(GamePopulationTest, TheFieldFrameRunsTheDemoNpcIntoTheOpenField) {
    ASSERT_NE(nullptr, sheet_->npcs().npcs[kDemoEntry].scheduleSheet);
    ASSERT_NE(nullptr, sheet_->npcs().npcs[kDemoEntry].aiSheet);
    ASSERT_EQ(kDormant, demoList());
    // The packed schedule row of the demo's package gives the base AI all day (no window).
    field::ai::AiSelection selection;
    field::ai::resolveAi(selection, sheet_->npcs().npcs[kDemoEntry]);
    EXPECT_EQ(FixedName::fromText("ai_stand"), selection.aiName);
    EXPECT_EQ(0, selection.window);
    startField(100);
    // Before a zone is loaded no field frame runs: nothing is attached or moved yet.
    frame();
    EXPECT_EQ(0, npcs().registeredMissionNpcs());
    EXPECT_EQ(kDormant, demoList());

    zone::ZoneManager manager(100, 0, nullptr, &services_);
    effect::testing::takePlayedEffects();
    effect::testing::takeStandInCalls();
    effect::testing::setStandInHandles(true);
    frame();
    // A steady population weighs three candidates a frame: the settlement's may come first.
    for (int i = 0; i < 3 && demoList() != kPlaced; ++i) frame();
    // The pool is there, the main area chose its mask, and the entry (bands 1 and 2, by the
    // well) was placed with a mission NPC bound to it under its entry's object name.
    EXPECT_EQ(MissionNpcManager::kMissionNpcs, npcs().registeredMissionNpcs());
    EXPECT_EQ(1, npcs().mainAreaMask());
    EXPECT_EQ(kPlaced, demoList());
    EXPECT_EQ(1, entries(kPlaced));
    ASSERT_EQ(1, boundNpcs());
    const field::ai::MissionNpc* npc = boundNpc();
    EXPECT_EQ(&sheet_->npcs().npcs[kDemoEntry], npc->entry);
    EXPECT_EQ(FixedName::fromText("en_npc_1008"), npc->objectName);
    EXPECT_EQ(MissionNpcManager::kMissionNpcs - 1, npcs().freeNpcs().count);
    // Within 40.0 of the player it shows the loading placeholder, 1.3 above the entry, until
    // the character population shows the NPC itself (the same frame here: it stands near her).
    const std::vector<effect::EffectCreateInfo> played = effect::testing::takePlayedEffects();
    ASSERT_EQ(1u, played.size());
    EXPECT_EQ(FixedName::fromText("m_rep_load"), played[0].resourceName);
    EXPECT_FLOAT_EQ(1.3f, played[0].matrix[3].y);
    EXPECT_EQ(1, npcs().activeNpcs().count);
    EXPECT_EQ(-1, npc->placeholder);
    bool destroyed = false;
    for (const effect::testing::StandInCall& call : effect::testing::takeStandInCalls())
        destroyed = destroyed || std::string(call.call) == "destroyEffect";
    EXPECT_TRUE(destroyed);

    // Later frames keep it placed; the pool is registered once.
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(1, entries(kPlaced));
    EXPECT_EQ(1, boundNpcs());
    EXPECT_EQ(MissionNpcManager::kMissionNpcs, npcs().registeredMissionNpcs());

    // Leaving main area 1 for 3 (the entry's bands are 1 and 2) sends the NPC back once it is
    // no longer shown: unbound and free, the entry dormant again.
    field::PlayerController::getInstance()->setAreaAttribute(field::PlayerController::kAreaMain, 3);
    npcs().deactivateAll();
    frame();
    EXPECT_EQ(4, npcs().mainAreaMask());
    EXPECT_EQ(0, boundNpcs());
    EXPECT_EQ(MissionNpcManager::kMissionNpcs, npcs().freeNpcs().count);
    EXPECT_EQ(0, entries(kPlaced));
    EXPECT_TRUE(demoList() == kDormant || demoList() == kCandidate);
    effect::testing::setStandInHandles(false);
    stopGameField(&zones_);
}

// The demo NPC's AI binds the interest "look_demo": shown, her interest point is the field's
// AI factor under her object name, with the interest's row and never a destination; she
// leaves her entry (the player's main area is no longer hers), and the point goes.
TEST_F(GamePopulationTest, TheDemoNpcsAiBindsHerInterestAsAPointOfTheFactorPool) {
    startField(100);
    zone::ZoneManager manager(100, 0, nullptr, &services_);
    effect::testing::setStandInHandles(true);
    for (int i = 0; i < 6 && npcs().activeNpcs().count == 0; ++i) frame();
    for (int i = 0; i < 4; ++i) frame();
    ASSERT_EQ(1, npcs().activeNpcs().count);
    field::ai::FieldAiFactorManager& factors = field::FieldObjectManager::getInstance()->aiFactors();
    const FixedName key = FixedName::fromText("en_npc_1008");
    const field::ai::FieldAiFactor* point = factors.findByKey(key);
    ASSERT_NE(nullptr, point);
    EXPECT_EQ(field::ai::FieldAiFactorManager::kKindInterest, point->kind);
    EXPECT_EQ(gameMissionNpcWorld().findInterestRow(FixedName::fromText("look_demo")), point->record);
    EXPECT_NE(nullptr, point->owner);  // her field object
    FixedName found{};
    Varn::Kiva::Engine::Math::Matrix44 at;
    EXPECT_FALSE(factors.findDestinationPoint(point->matrix[3], 1.0f, 0, &found, &at));
    EXPECT_EQ(nullptr, factors.findByKey(FixedName::fromText("en_npc_1008a")));  // no second interest

    field::PlayerController::getInstance()->setAreaAttribute(field::PlayerController::kAreaMain, 3);
    npcs().deactivateAll();
    frame();
    EXPECT_EQ(0, boundNpcs());
    EXPECT_EQ(nullptr, factors.findByKey(key));
    effect::testing::setStandInHandles(false);
    stopGameField(&zones_);
}

// The zone's home positions as the game's map services read them: rows of the registered
// "hp%04d" sheet of the current zone.
const float* populationHomeRow(std::int32_t sheet, const FixedName& key) {
    ds::DatasheetManager* sheets = ds::DatasheetManager::instance();
    if (sheets == nullptr || sheet != 0 || key.isEmpty()) return nullptr;
    const ds::Datasheet* positions = sheets->find(FixedName::fromText("hp0100"));
    std::uint32_t size = 0;
    const std::uint8_t* row = positions != nullptr && positions->hasBody() ? positions->body().findRow(key, &size) : nullptr;
    return row != nullptr && size >= 4 * sizeof(float) ? reinterpret_cast<const float*>(row) : nullptr;
}

// The demo zone's home positions registered and read, for as long as it lives.
class DemoHomePositions {
public:
    DemoHomePositions() : saved_(scene::mapServiceHooks()) {
        package_ = demoFieldPackage("hp0100");
        EXPECT_EQ(1, loader::registerSheetPackage(package_.data(), std::uint32_t(package_.size()),
                                                  ds::schema::kFieldSheetA, &names_));
        scene::MapServiceHooks hooks = saved_;
        hooks.homePositionRow = &populationHomeRow;
        scene::setMapServiceHooks(hooks);
    }
    ~DemoHomePositions() {
        scene::setMapServiceHooks(saved_);
        loader::unregisterSheets(names_);
    }

private:
    scene::MapServiceHooks saved_;
    std::vector<std::uint8_t> package_;
    std::vector<FixedName> names_;
};

// The demo zone's AI points are the settlement's four free points ("mp_00" .. "mp_03"), in the
// field's AI factor pool: each search around them holds one that no later search gets, at its
// home position turned about; a released point is found again, an occupied one is not.
TEST_F(GamePopulationTest, TheTownsfolkHoldTheZonesFreeAiPointsOneToAPoint) {
    db::setCurrentZoneId(100);
    DemoHomePositions homes;
    field::FieldObjectManager* objects = field::FieldObjectManager::create();
    GameMissionNpcWorld& world = gameMissionNpcWorld();
    const float corner[3] = {-12.0f, 0.0f, -6.0f};
    std::vector<std::string> held;
    Varn::Kiva::Engine::Math::Matrix44 at;
    for (int i = 0; i < 4; ++i) {
        FixedName point{};
        ASSERT_TRUE(world.findDestinationPoint(corner, 30.0f, i % 2, &point, &at)) << i;
        held.push_back(point.c_str());
        Varn::Kiva::Engine::Math::Matrix44 home;
        ASSERT_TRUE(world.homeMatrix(point, &home));
        EXPECT_FLOAT_EQ(home[3].x, at[3].x) << point.c_str();
        EXPECT_FLOAT_EQ(home[3].z, at[3].z) << point.c_str();
        EXPECT_FLOAT_EQ(-home[2].x, at[2].x) << point.c_str();  // turned about
        EXPECT_FLOAT_EQ(-home[2].z, at[2].z) << point.c_str();
        EXPECT_TRUE(world.pointExists(point));
        const field::ai::FieldAiFactor* f = objects->aiFactors().findByKey(point);
        ASSERT_NE(nullptr, f);
        EXPECT_EQ(field::ai::FieldAiFactor::kReservedByNear, f->bound);
    }
    std::sort(held.begin(), held.end());
    EXPECT_EQ((std::vector<std::string>{"mp_00", "mp_01", "mp_02", "mp_03"}), held);
    FixedName none{};
    EXPECT_FALSE(world.findDestinationPoint(corner, 30.0f, 0, &none, &at));  // every point held
    EXPECT_TRUE(none.isEmpty());
    // The demo has no standing or idle points; the free points are nobody's else.
    EXPECT_FALSE(world.findDestinationPoint(corner, 30.0f, 2, &none, &at));
    EXPECT_FALSE(world.findDestinationPoint(corner, 35.0f, 4, &none, &at));
    EXPECT_FALSE(world.pointExists(FixedName::fromText("hp_well")));
    EXPECT_FALSE(world.claimPoint(FixedName::fromText("mp_01")));  // held

    // A mob leaving gives its point back: the next search takes it; standing at it, the mob
    // keeps it.
    world.releasePoint(FixedName::fromText("mp_02"));
    FixedName again{};
    ASSERT_TRUE(world.findDestinationPoint(corner, 30.0f, 1, &again, &at));
    EXPECT_STREQ("mp_02", again.c_str());
    world.occupyPoint(again, 1);
    EXPECT_EQ(30, objects->aiFactors().findByKey(again)->wait);
    EXPECT_FALSE(world.findDestinationPoint(corner, 30.0f, 0, &none, &at));
    // Too far from the corner: none.
    world.releasePoint(FixedName::fromText("mp_00"));
    const float far[3] = {40.0f, 0.0f, 40.0f};
    EXPECT_FALSE(world.findDestinationPoint(far, 30.0f, 0, &none, &at));
    EXPECT_TRUE(world.claimPoint(FixedName::fromText("mp_00")));

    // The population leaving takes the zone's points out of the pool.
    detachGamePopulation();
    EXPECT_EQ(nullptr, objects->aiFactors().findByKey(FixedName::fromText("mp_00")));
    EXPECT_EQ(0, objects->aiFactors().activeCount());
    field::FieldObjectManager::destroy();
}

// A group conversation the townsfolk start joins the field's AI factor pool as an NPC factor
// (priority 100, target -1, kind 10, time 0) that no destination search finds; taken again it
// is registered once, and it leaves the pool once its leader has gone.
TEST_F(GamePopulationTest, AGroupConversationIsAnNpcFactorOfThePoolWhileItsLeaderStays) {
    field::FieldObjectManager* objects = field::FieldObjectManager::create();
    GameMissionNpcWorld& world = gameMissionNpcWorld();
    field::ai::GroupFactor& group = field::ai::groupFactor(0);
    group.inUse = true;
    group.leader = 41;  // no actor of the scene: gone at the next refresh
    group.members[0] = 42;
    world.addGroupFactor(group);
    world.addGroupFactor(group);
    EXPECT_EQ(1, objects->aiFactors().activeCount());
    const field::ai::FieldAiFactor* f = objects->aiFactors().findByObject(&group);
    ASSERT_NE(nullptr, f);
    EXPECT_FLOAT_EQ(100.0f, f->priority);
    EXPECT_EQ(-1, f->target);
    EXPECT_EQ(10, f->kind);
    EXPECT_FLOAT_EQ(0.0f, f->time);
    FixedName found{};
    Varn::Kiva::Engine::Math::Matrix44 at;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_FALSE(world.findDestinationPoint(origin, 1000.0f, 0, &found, &at));

    // A mob of the pool leaves: the conversation, its leader no actor, ends and goes.
    field::ai::MobNpc mob;
    mob.index = 0;
    world.deactivateMob(mob);
    EXPECT_FALSE(group.inUse);
    EXPECT_EQ(nullptr, objects->aiFactors().findByObject(&group));
    EXPECT_EQ(0, objects->aiFactors().activeCount());
    field::ai::clearGroupFactors();
    detachGamePopulation();
    field::FieldObjectManager::destroy();
}

// The leader of a group conversation stays where it stands and turns to face its first member,
// frame after frame as that one comes up; a mob outside the conversation keeps its facing.
TEST_F(GamePopulationTest, TheLeaderOfAGroupConversationTurnsToItsFirstMember) {
    using Varn::Kiva::Engine::Math::Vector;
    field::FieldObjectManager* objects = field::FieldObjectManager::create();
    auto* scene = new scene::Scene;
    const std::int32_t leader = scene->createObject(scene::kSceneObjectActor);
    const std::int32_t member = scene->createObject(scene::kSceneObjectActor);
    const std::int32_t stranger = scene->createObject(scene::kSceneObjectActor);
    ASSERT_GE(leader, 0);
    scene->findObject(leader)->setPosition(Vector(0.0f, 0.0f, 0.0f, 1.0f), true);
    scene->findObject(member)->setPosition(Vector(3.0f, 0.0f, 0.0f, 1.0f), true);
    scene->findObject(stranger)->setPosition(Vector(0.0f, 0.0f, -5.0f, 1.0f), true);
    GameMissionNpcWorld& world = gameMissionNpcWorld();
    field::ai::GroupFactor& group = field::ai::groupFactor(0);
    group.inUse = true;
    group.leader = leader;
    group.members[0] = member;
    // A shown, settled mob whose field object stands for the scene's actor.
    auto shownMob = [&](std::int32_t index, const char* name, std::int32_t handle) {
        field::ai::MobNpc mob;
        mob.index = index;
        mob.fieldObject = objects->createObject(FixedName::fromText(name), FixedName::fromText("c_demo"), 0);
        objects->getObject(mob.fieldObject)->sceneHandle = handle;
        mob.flags = field::ai::BaseNpc::kShown;
        return mob;
    };
    field::ai::MobNpc leading = shownMob(0, "mb_npc_00", leader);
    field::ai::MobNpc other = shownMob(2, "mb_npc_02", stranger);
    auto facing = [&](std::int32_t handle) {
        Varn::Kiva::Engine::Math::Matrix44 m;
        scene->findObject(handle)->getMatrix(&m);
        return m.row[2];
    };
    const Vector before = facing(stranger);
    world.updateMob(leading, false);
    world.updateMob(other, false);
    EXPECT_NEAR(1.0f, facing(leader).x, 1e-5f);  // towards the member at +x
    EXPECT_NEAR(0.0f, facing(leader).z, 1e-5f);
    EXPECT_FLOAT_EQ(0.0f, scene->findObject(leader)->getWorldPosition().x);  // it turns, it does not walk
    EXPECT_EQ(before.x, facing(stranger).x);
    EXPECT_EQ(before.z, facing(stranger).z);
    // The member comes round to her other side: the leader follows it with its eyes.
    scene->findObject(member)->setPosition(Vector(0.0f, 0.0f, 2.0f, 1.0f), true);
    world.updateMob(leading, false);
    EXPECT_NEAR(0.0f, facing(leader).x, 1e-5f);
    EXPECT_NEAR(1.0f, facing(leader).z, 1e-5f);
    field::ai::clearGroupFactors();
    detachGamePopulation();
    delete scene;
    field::FieldObjectManager::destroy();
}

TEST_F(GamePopulationTest, OutsideTheOpenFieldTheUpdateLeavesTheEntriesAlone) {
    startField(110);
    zone::ZoneManager manager(110, 0, nullptr, &services_);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(MissionNpcManager::kMissionNpcs, npcs().registeredMissionNpcs());
    EXPECT_EQ(0, npcs().mainAreaMask());
    EXPECT_EQ(kDormant, demoList());
    EXPECT_EQ(0, boundNpcs());
    stopGameField(&zones_);
}

// The demo NPC needs its schedule sheet with its row: a damaged package, a schedule sheet of
// another schema version (not taken) or a schedule without the NPC's row leave the entry
// without a schedule, and it is never placed.
TEST_F(GamePopulationTest, WithoutItsFieldSheetsTheDemoNpcStaysDormant) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> schedule;
        std::int32_t registered;
    };
    std::vector<std::uint8_t> damaged = demoFieldPackage("npcsch008");
    damaged.resize(damaged.size() / 2);
    Case cases[] = {
        {"damaged package", damaged, -1},
        {"another version",
         fieldPackage("npcsch008", "sheet npcsch008\nversion 1\nfield sTalkScript\nfield sBaseAi\n"
                                   "row npc_demo \"\" \"ai_stand\"\n"),
         1},
        {"no row of the NPC",
         fieldPackage("npcsch008", "sheet npcsch008\nversion 0x46754421\nfield sTalkScript\nfield sBaseAi\n"
                                   "row npc_other \"\" \"ai_stand\"\n"),
         1},
    };
    // The sheets point into their packages, which a registration relocates in place.
    std::vector<std::vector<std::uint8_t>> aiPackages;
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        loader::unregisterSheets(fieldSheets_);
        fieldSheets_.clear();
        std::vector<std::uint8_t>& ai = aiPackages.emplace_back(demoFieldPackage("npcai008"));
        ASSERT_EQ(1, loader::registerSheetPackage(ai.data(), std::uint32_t(ai.size()), ds::schema::kFieldSheetB,
                                                  &fieldSheets_));
        const std::int32_t registered = loader::registerSheetPackage(
            c.schedule.data(), std::uint32_t(c.schedule.size()), ds::schema::kFieldSheetA, &fieldSheets_);
        if (c.registered < 0) {
            EXPECT_GT(0, registered);
        }
        sheet_->clearNpcTables();
        sheet_->loadNpcTables();
        EXPECT_EQ(nullptr, sheet_->npcs().npcs[kDemoEntry].scheduleSheet);
        startField(100);
        {
            zone::ZoneManager manager(100, 0, nullptr, &services_);
            for (int i = 0; i < 3; ++i) frame();
            EXPECT_EQ(0, entries(kPlaced));
            EXPECT_EQ(0, boundNpcs());
        }
        stopGameField(&zones_);
    }
    sheet_->clearNpcTables();
    loader::unregisterSheets(fieldSheets_);
    fieldSheets_.clear();
}

// Without a data sheet the population has no tables and does nothing; the sheet made later
// is taken at the next frame.
TEST_F(GamePopulationTest, ADataSheetMadeLaterIsTakenAtTheNextFrame) {
    scene::setCurrentDataSheet(nullptr);
    startField(100);
    zone::ZoneManager manager(100, 0, nullptr, &services_);
    frame();
    EXPECT_EQ(0, npcs().mainAreaMask());
    EXPECT_EQ(kDormant, demoList());
    scene::setCurrentDataSheet(sheet_.get());
    frame();
    EXPECT_EQ(1, npcs().mainAreaMask());
    // A steady population weighs three candidates a frame: the settlement's may come first.
    for (int i = 0; i < 3 && entries(kPlaced) == 0; ++i) frame();
    EXPECT_EQ(1, entries(kPlaced));
    stopGameField(&zones_);
}

// The map services' segment casts go to the layout collision (on) or nowhere (off); the other
// hooks stay as they are.
void castSegmentsAgainstLayouts(bool on) {
    scene::MapServiceHooks hooks = scene::mapServiceHooks();
    hooks.castLayoutSegment = on ? &scene::castLayoutCollisionSegment : nullptr;
    scene::setMapServiceHooks(hooks);
}

// The demo block's layout (written by vireo-pack) over a real physics host, its ground's area
// face bound to its collision model, as the data sheet's layout; the map services cast
// against it.
class DemoAreaLayout {
public:
    DemoAreaLayout() {
        namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
        namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
        host_ = std::make_unique<::Varn::Kiva::Engine::Kinet::Controller::PhysicsHost>();
        EXPECT_TRUE(host_->Initialize());
        world_.host = host_.get();
        EXPECT_EQ(0, Lay::InitializeLayoutSystem(&::Varn::Kiva::Engine::Lay::Default::External::SetupDefaultExternalManagers,
                                                 nullptr));
        Lay::GetLayoutSystem()->Initialize(&world_, nullptr);
        layoutBytes_ = readFile(DEMO_LAYOUT);
        modelBytes_ = readFile(DEMO_AREA_MODEL);
        const std::uint32_t type = Lay::Resource::GetLayoutResourceTypeCode();
        layoutFactory_.CreateNodeFromMemory(node_, &type, "b000", layoutBytes_.data(),
                                            std::uint32_t(layoutBytes_.size()), 0);
        const std::uint32_t bhp = SG::Resource::MakeTypeCode("bhp");
        modelFactory_.CreateNodeFromMemory(model_, &bhp, "b000_area", modelBytes_.data(),
                                           std::uint32_t(modelBytes_.size()), 0);
        auto* binder = new ::Varn::Kiva::Engine::Fw::SceneObject::ReferenceResource(nullptr);
        binder->AddReference(model_.Get(), 0);
        layout = Lay::GetLayoutWorld()->CreateLayout();
        EXPECT_TRUE(layout->SetupWithBinder(static_cast<Lay::Layout::LayoutResourceNode*>(node_.Get()), binder, &listener_));
        host_->OnFrame(10000);
        castSegmentsAgainstLayouts(true);
    }
    ~DemoAreaLayout() {
        namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
        castSegmentsAgainstLayouts(false);
        Lay::GetLayoutWorld()->DestroyAllLayouts();
        node_ = {};
        model_ = {};
        Lay::TerminateLayoutSystem(&::Varn::Kiva::Engine::Lay::Default::External::TerminateDefaultExternalManagers);
        host_.reset();
    }
    static std::vector<std::uint8_t> readFile(const char* path) {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(bytes.empty()) << path;
        return bytes;
    }

    ::Varn::Kiva::Engine::Lay::Calyra::Layout::ILayoutManager* layout = nullptr;

private:
    struct SetupListener : ::Varn::Kiva::Engine::Lay::Calyra::Layout::ILayoutSetupListener {
        void OnSettings(std::uint32_t, std::uint32_t) override {}
        ::Varn::Kiva::Engine::Lay::Calyra::Common::Chronograph* GetChronograph() override { return &clock; }
        ::Varn::Kiva::Engine::Lay::Calyra::Common::Chronograph clock;
    } listener_;
    std::unique_ptr<::Varn::Kiva::Engine::Kinet::Controller::PhysicsHost> host_;
    laytest::NullWorld world_;
    std::vector<std::uint8_t> layoutBytes_, modelBytes_;
    ::Varn::Kiva::Engine::Lay::Calyra::Resource::LayoutResourceNodeFactory layoutFactory_;
    ::Varn::Kiva::Engine::Fw::SceneObject::Controllers::PhysicsResourceNodeFactory modelFactory_;
    ::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode>
        node_, model_;
};

// The player's area cast at the start marker meets the ground's area face: its main area is
// the demo NPC's, so the population places the NPC without any area set by hand.
TEST_F(GamePopulationTest, TheGroundsAreaFaceUnderThePlayersStartPlacesTheDemoNpc) {
    DemoAreaLayout map;
    ASSERT_NE(nullptr, map.layout);
    sheet_->layoutManager = static_cast<decltype(sheet_->layoutManager)>(map.layout);
    db::setCurrentZoneId(100);
    startGameField(&zones_);
    field::setPlayerFieldServices(&player_);
    field::PlayerController* player = field::PlayerController::getInstance();
    ASSERT_EQ(0, player->areaAttribute(field::PlayerController::kAreaMain));
    const float start[3] = {0.0f, 0.0f, 6.0f};  // the demo layout's start_point
    player->updateAreaAttributes(start, player_);
    EXPECT_EQ(1, player->areaAttribute(field::PlayerController::kAreaMain));
    EXPECT_EQ(0, player->areaAttribute(field::PlayerController::kAreaMobNpc));
    {
        zone::ZoneManager manager(100, 0, nullptr, &services_);
        frame();
        EXPECT_EQ(1, npcs().mainAreaMask());
        for (int i = 0; i < 3 && entries(kPlaced) == 0; ++i) frame();
        EXPECT_EQ(1, entries(kPlaced));
        EXPECT_EQ(1, boundNpcs());
    }
    // Past the ground's edge the cast meets nothing and the area stays as it was.
    const float away[3] = {30.0f, 0.0f, 6.0f};
    player->updateAreaAttributes(away, player_);
    EXPECT_EQ(1, player->areaAttribute(field::PlayerController::kAreaMain));
    stopGameField(&zones_);
    sheet_->layoutManager = nullptr;
}

// The demo block as the background loader holds it (its layout and its area collision model
// under one block node), over a real physics host; the data sheet's map load builds the
// layout from it through the game's block answers. The sheet's views of the built layout go
// before the layouts do, in the game's order.
class DemoBlockMapLoad {
public:
    explicit DemoBlockMapLoad(scene::SceneDataSheet* sheet) : sheet_(sheet) {
        namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
        host_ = std::make_unique<::Varn::Kiva::Engine::Kinet::Controller::PhysicsHost>();
        EXPECT_TRUE(host_->Initialize());
        world_.host = host_.get();
        EXPECT_EQ(0, Lay::InitializeLayoutSystem(&::Varn::Kiva::Engine::Lay::Default::External::SetupDefaultExternalManagers,
                                                 nullptr));
        Lay::GetLayoutSystem()->Initialize(&world_, nullptr);
        layoutBytes_ = DemoAreaLayout::readFile(DEMO_LAYOUT);
        modelBytes_ = DemoAreaLayout::readFile(DEMO_AREA_MODEL);
        const std::uint32_t type = Lay::Resource::GetLayoutResourceTypeCode();
        layoutFactory_.CreateNodeFromMemory(layout_, &type, "b000", layoutBytes_.data(),
                                            std::uint32_t(layoutBytes_.size()), 0);
        const std::uint32_t bhp = Res::MakeTypeCode("bhp");
        modelFactory_.CreateNodeFromMemory(model_, &bhp, "b000_area", modelBytes_.data(),
                                           std::uint32_t(modelBytes_.size()), 0);
        block_ = new (::Varn::Kiva::Engine::Memory::MakeTag("Test.Block")) Res::ResourceNode;
        block_->AddChild(model_);
        block_->AddChild(layout_);
        gBlock = block_.Get();
        scene::MapLoadHooks hooks;
        hooks.currentMapSet = [](FixedName* name) {
            *name = FixedName::fromText("mapset_wg");
            return true;
        };
        hooks.layoutData = [] { return findBlockLayoutData(gBlock); };
        hooks.layoutBinder = [] { return newBlockLayoutBinder(gBlock); };
        scene::setMapLoadHooks(hooks);
        castSegmentsAgainstLayouts(true);
    }
    ~DemoBlockMapLoad() {
        namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
        castSegmentsAgainstLayouts(false);
        scene::setMapLoadHooks({});
        if (sheet_ && sheet_->layoutManager) {
            for (const auto& instance : sheet_->layoutInstances) instance->terminate();
            Lay::GetLayoutSystem()->DestroyLayout(sheet_->layoutManager);
            sheet_->layoutManager = nullptr;
            sheet_->releaseMapLayout();
        }
        Lay::GetLayoutWorld()->DestroyAllLayouts();
        gBlock = nullptr;
        block_ = {};
        layout_ = {};
        model_ = {};
        Lay::TerminateLayoutSystem(&::Varn::Kiva::Engine::Lay::Default::External::TerminateDefaultExternalManagers);
        host_.reset();
    }
    void settle() { host_->OnFrame(10000); }

    static inline Res::ResourceNode* gBlock = nullptr;

private:
    scene::SceneDataSheet* sheet_;
    std::unique_ptr<::Varn::Kiva::Engine::Kinet::Controller::PhysicsHost> host_;
    laytest::NullWorld world_;
    std::vector<std::uint8_t> layoutBytes_, modelBytes_;
    ::Varn::Kiva::Engine::Lay::Calyra::Resource::LayoutResourceNodeFactory layoutFactory_;
    ::Varn::Kiva::Engine::Fw::SceneObject::Controllers::PhysicsResourceNodeFactory modelFactory_;
    ::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<Res::ResourceNode> layout_, model_, block_;
};

// The map load over the block reaches a built layout whose ground area face, bound to the
// block's collision model, answers the player's area cast at the start marker with main
// area 1; without the binder the face finds no model and the cast meets nothing.
TEST_F(GamePopulationTest, TheMapLoadOverTheBlockBindsTheAreaFaceThePlayersCastMeets) {
    const float start[3] = {0.0f, 0.0f, 6.0f};  // the demo layout's start_point
    for (const bool bound : {true, false}) {
        SCOPED_TRACE(bound ? "with the block's binder" : "without a binder");
        DemoBlockMapLoad map(sheet_.get());
        ASSERT_NE(nullptr, findBlockLayoutData(DemoBlockMapLoad::gBlock));
        if (!bound) {
            scene::MapLoadHooks hooks = scene::mapLoadHooks();
            hooks.layoutBinder = nullptr;
            scene::setMapLoadHooks(hooks);
        }
        ASSERT_EQ(1, sheet_->runMapLoad(100));
        ASSERT_NE(nullptr, sheet_->layoutManager);
        EXPECT_NE(nullptr, sheet_->layoutManager->FindInstanceObjectByName("area_ground"));
        map.settle();
        db::setCurrentZoneId(100);
        startGameField(&zones_);
        field::setPlayerFieldServices(&player_);
        field::PlayerController* player = field::PlayerController::getInstance();
        player->setAreaAttribute(field::PlayerController::kAreaMain, 0);
        player->updateAreaAttributes(start, player_);
        EXPECT_EQ(bound ? 1 : 0, player->areaAttribute(field::PlayerController::kAreaMain));
        stopGameField(&zones_);
    }
}

// The demo block's mission-NPC folder reaches the field's mission NPC manager at the map load:
// its two slots are the pool's numbers 0 and 1 under their instance names, the field frame parks
// the other 98, and the next map's registration numbers from 0 again instead of running on
// towards the pool's limit.
TEST_F(GamePopulationTest, TheMapsNpcFolderRegistersTheFirstMissionNpcsOfThePool) {
    DemoBlockMapLoad map(sheet_.get());
    startField(100);
    ASSERT_EQ(0, npcs().registeredMissionNpcs());
    ASSERT_EQ(1, sheet_->runMapLoad(100));
    ASSERT_EQ(2, npcs().registeredMissionNpcs());
    EXPECT_EQ(2, npcs().layoutNpcCount(0));
    const char* const slots[2] = {"npc_slot_0", "npc_slot_1"};
    for (std::int32_t i = 0; i < 2; ++i) {
        ASSERT_NE(nullptr, npcs().npc(i)) << i;
        EXPECT_EQ(FixedName::fromText(slots[i]), npcs().npc(i)->instance) << i;
    }
    zone::ZoneManager manager(100, 0, nullptr, &services_);
    frame();
    EXPECT_EQ(MissionNpcManager::kMissionNpcs, npcs().registeredMissionNpcs());
    EXPECT_EQ(FixedName::fromText(slots[1]), npcs().npc(1)->instance);
    EXPECT_EQ(FixedName::fromText("en_npc_0003"), npcs().npc(2)->instance);
    sheet_->registerFieldNpcs(100);
    EXPECT_EQ(2, npcs().layoutNpcCount(0));
    EXPECT_EQ(MissionNpcManager::kMissionNpcs, npcs().registeredMissionNpcs());
    EXPECT_EQ(FixedName::fromText(slots[0]), npcs().npc(0)->instance);
    EXPECT_EQ(FixedName::fromText("en_npc_0003"), npcs().npc(2)->instance);
    stopGameField(&zones_);
    // Without the field the sheet has nowhere to register them.
    EXPECT_EQ(nullptr, scene::fieldNpcHooks().addNpc);
}

// The heroine's start over the demo block's map load with the game's marker lookup as the
// field's: on a fresh field she stands at the map's player-entry marker, turned its way (the
// marker becomes the field's entry marker); a placement made before holds; a marker index the
// map does not have leaves the root's start matrix.
TEST_F(GamePopulationTest, TheHeroineStartsAtTheMapsPlayerEntryMarker) {
    using Matrix44 = field::FieldInterface::Matrix44;
    DemoBlockMapLoad map(sheet_.get());
    // Placed instances get the game class of their kind, as in the game.
    scene::MapLoadHooks loadHooks = scene::mapLoadHooks();
    loadHooks.makeLayoutInstance = [](::Varn::Kiva::Engine::Lay::Calyra::Layout::ILayoutInstanceObject* instance) {
        using Factory = scene::Layout::VireoLayoutObjectFactory;
        return Factory::createInstanceObject(instance, Factory::findInstanceInfo(instance)).release();
    };
    scene::setMapLoadHooks(loadHooks);
    ASSERT_EQ(1, sheet_->runMapLoad(100));
    const scene::Layout::VireoLayoutInstanceObject* marker = sheet_->findInstanceInCell(3, 0, "start_point");
    ASSERT_NE(nullptr, marker);
    const field::api::FieldHostHooks before = field::api::fieldHostHooks();
    field::api::FieldHostHooks hooks = before;
    hooks.markerMatrices = &gameMarkerMatrices;
    field::api::setFieldHostHooks(hooks);
    Matrix44 placed;
    placed.setIdentity();
    placed.row[3].x = 3.0f;
    placed.row[3].z = -2.0f;
    // A loaded game's placement as the party manager's section keeps it: a direction and a
    // position (w 1), the rest made up by the getter.
    Matrix44 savedRecord;
    savedRecord.setIdentity();
    savedRecord.row[2] = ::Varn::Kiva::Engine::Math::Vector(0.6f, 0.0f, 0.8f, 0.0f);
    savedRecord.row[3] = ::Varn::Kiva::Engine::Math::Vector(-4.0f, 0.0f, 9.5f, 1.0f);
    db::setHistoryPlacement(savedRecord);
    const Matrix44 saved = db::getHistoryPlacement();
    Matrix44 none = savedRecord;
    none.row[2] = none.row[3] = ::Varn::Kiva::Engine::Math::Vector(0.0f, 0.0f, 0.0f, 0.0f);
    struct Case {
        const char* what;
        bool placedBefore;
        std::int32_t holderMarker;
        const Matrix44* expected;  // null: the marker's
        std::int32_t expectedMarker;
        bool loaded = false;        // the database's on-load flag
        bool savedPlacement = false;  // the party manager holds a placement
    };
    Matrix44 identity;
    identity.setIdentity();
    const Case cases[] = {{"a fresh field", false, -1, nullptr, 0},
                          {"the holder's marker 0", false, 0, nullptr, 0},
                          {"a placement made before", true, -1, &placed, -1},
                          {"a marker the map does not have", false, 5, &identity, 5},
                          {"a loaded game stands where it was saved", false, -1, &saved, -1, true, true},
                          {"a loaded game without a placement starts on the marker", false, -1, nullptr, 0, true, false},
                          {"a new game does not take a placement", false, -1, nullptr, 0, false, true}};
    db::setCurrentZoneId(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startGameField(&zones_);
        field::FieldInterface* root = field::FieldInterface::getInstance();
        field::PlayerController* player = field::PlayerController::getInstance();
        ASSERT_NE(nullptr, root);
        if (c.placedBefore) root->setStartMatrix(placed, true);
        db::setOnLoadFlag(c.loaded ? 1 : 0);
        db::setHistoryPlacement(c.savedPlacement ? savedRecord : none);
        root->partyHolder().setMarkerIndex(c.holderMarker);
        ASSERT_TRUE(createGameFieldPlayer());
        const Matrix44& expected = c.expected ? *c.expected : marker->worldMatrix;
        float m[16];
        player->copyWorldMatrix(m);
        const Matrix44 start = root->startMatrix();
        for (std::int32_t r = 0; r < 4; ++r) {
            const float* want = &expected.row[r].x;
            for (std::int32_t k = 0; k < 4; ++k) {
                EXPECT_EQ(want[k], m[4 * r + k]) << r << "," << k;
                EXPECT_EQ(want[k], (&start.row[r].x)[k]) << r << "," << k;
            }
        }
        EXPECT_EQ(c.expectedMarker, root->partyHolder().markerIndex());
        // Taken once: a later start in the same game (a zone change) is not put back there.
        if (c.loaded && c.savedPlacement) {
            EXPECT_EQ(0.0f, db::getHistoryPlacement().row[3].w);
        }
        stopGameField(&zones_);
    }
    db::setOnLoadFlag(0);
    db::setHistoryPlacement(none);
    // The demo marker stands at (0, 0, 6), turned half round toward the gate's wall.
    EXPECT_NEAR(6.0f, marker->worldMatrix.row[3].z, 1e-5f);
    EXPECT_NEAR(-1.0f, marker->worldMatrix.row[2].z, 1e-5f);
    field::api::setFieldHostHooks(before);
}

// No loader or no location: the game's answers give no block, no layout and no binder.
TEST_F(GamePopulationTest, WithoutALoadedBlockTheMapHasNoLayoutOrBinder) {
    EXPECT_EQ(nullptr, findMapLayoutBlock(nullptr));
    EXPECT_EQ(nullptr, findBlockLayoutData(nullptr));
    EXPECT_EQ(nullptr, newBlockLayoutBinder(nullptr));
    loader::BgLoader loader;
    EXPECT_EQ(nullptr, findMapLayoutBlock(&loader));
    // A block node without a layout holds no layout data.
    ::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<Res::ResourceNode> empty(
        new (::Varn::Kiva::Engine::Memory::MakeTag("Test.Block")) Res::ResourceNode);
    EXPECT_EQ(nullptr, findBlockLayoutData(empty.Get()));
}

// The zone's own player-and-NPC step (while the field gets ready) joins the population too; a
// world attached by someone else stays.
TEST_F(GamePopulationTest, TheZonesPlayerAndNpcStepAttachesTheGamesWorld) {
    startField(100);
    GameZoneServices zone(nullptr);
    zone.fieldUpdatePlayerAndNpcs();
    EXPECT_EQ(&gameMissionNpcWorld(), npcs().world());
    EXPECT_EQ(&sheet_->npcs(), npcs().tables());
    for (int i = 0; i < 3 && entries(kPlaced) == 0; ++i) zone.fieldUpdatePlayerAndNpcs();
    EXPECT_EQ(1, entries(kPlaced));

    struct OtherWorld : GameMissionNpcWorld {} other;
    npcs().attach(&sheet_->npcs(), &other);
    zone.fieldUpdatePlayerAndNpcs();
    EXPECT_EQ(&other, npcs().world());
    detachGamePopulation();  // not its world: kept
    EXPECT_EQ(&other, npcs().world());
    npcs().attach(nullptr, nullptr);
    stopGameField(&zones_);
}

// A won battle's drop for the field goes through the game's battle services to the field's item
// drops, which hand it to the population: it waits there as a lost item at the place the enemy
// fell (no ground below it here, so at that place itself), to be shown and walked over.
TEST_F(GamePopulationTest, ABattlesFieldDropWaitsInThePopulationAsALostItemWhereTheEnemyFell) {
    db::test::addSheet("r_item", {{"mat_wisp", {}}});
    startField(100);
    GameZoneServices zone(nullptr);
    zone.fieldUpdatePlayerAndNpcs();
    GameBattleServices battle(nullptr);
    const float fell[4] = {2.5f, 0.25f, 6.0f, 1.0f};
    battle.sendFieldDrop(FixedName::fromText("mat_wisp"), 1, fell);
    ASSERT_EQ(1, npcs().pendingLostItems().count);
    const field::ai::DropItem* item = npcs().pendingLostItems().head;
    EXPECT_STREQ("mat_wisp", item->name.c_str());
    EXPECT_FLOAT_EQ(2.5f, item->position.x);
    EXPECT_FLOAT_EQ(0.25f, item->position.y);
    EXPECT_FLOAT_EQ(6.0f, item->position.z);
    // Another enemy's drop further on waits beside it.
    const float far[4] = {8.0f, 0.25f, 6.0f, 1.0f};
    battle.sendFieldDrop(FixedName::fromText("mat_wisp"), 1, far);
    EXPECT_EQ(2, npcs().pendingLostItems().count);
    // After a field battle, whose stage stands at the origin, the drop lies as far off the
    // touched enemy's place (where the party comes back) as it fell off the stage's centre.
    db::FieldBattleApi::createInstance();
    db::FieldEncounterInfo record;
    record.objectMatrix.setIdentity();
    record.objectMatrix.row[3] = Varn::Kiva::Engine::Math::Vector(10.5f, 0.5f, 6.0f, 1.0f);
    record.flags = db::FieldEncounterInfo::kValid;
    db::FieldBattleApi::instance()->setEncounter(record);
    const float offStage[4] = {-1.5f, 0.0f, 0.6f, 1.0f};
    battle.sendFieldDrop(FixedName::fromText("mat_wisp"), 1, offStage);
    ASSERT_EQ(3, npcs().pendingLostItems().count);
    bool beside = false;
    for (const field::ai::DropItem* d = npcs().pendingLostItems().head; d != nullptr; d = d->next)
        beside = beside || (std::fabs(d->position.x - 9.0f) < 1e-4f && std::fabs(d->position.y - 0.5f) < 1e-4f &&
                            std::fabs(d->position.z - 6.6f) < 1e-4f);
    EXPECT_TRUE(beside) << "the drop lies beside the enemy's place";
    db::FieldBattleApi::destroyInstance();
    npcs().attach(nullptr, nullptr);
    stopGameField(&zones_);
}

// The world's answers the field and scene give without their objects.
TEST_F(GamePopulationTest, TheWorldAnswersAbsentWithoutFieldObjects) {
    GameMissionNpcWorld& world = gameMissionNpcWorld();
    db::setCurrentZoneId(100);
    EXPECT_TRUE(world.isOpenField());
    db::setCurrentZoneId(110);
    EXPECT_FALSE(world.isOpenField());
    EXPECT_EQ(0, world.mainArea());
    EXPECT_EQ(-1, world.mobAreaValue());
    EXPECT_FALSE(world.isObjectNameUsed(FixedName::fromText("en_npc_1008")));
    EXPECT_FALSE(world.hasLiveSceneObject(FixedName::fromText("en_npc_1008")));
    EXPECT_FALSE(world.isScriptTaskValid(-1));
    EXPECT_FALSE(world.hasPlayerObject());
    // The world clock's fast-forward bit holds the NPCs; its other bits do not.
    field::FieldWorldTimerManager& clock = field::FieldWorldTimerManager::instance();
    clock.setBaseFromDatabase(1u << 3, 0, field::WorldTime(0));
    EXPECT_TRUE(world.isWorldClockHeld());
    EXPECT_TRUE(world.isWorldClockFastForwarding());
    clock.setBaseFromDatabase((1u << 0) | (1u << 5), 0, field::WorldTime(0));
    EXPECT_FALSE(world.isWorldClockHeld());
    EXPECT_FALSE(world.isWorldClockFastForwarding());
    EXPECT_FALSE(world.hasActorMotion(-1, FixedName::fromText("idle")));  // no actor
    clock.reset();
    float at[3] = {1.0f, 2.0f, 3.0f};
    world.playerPosition(at);
    EXPECT_EQ(0.0f, at[0] + at[1] + at[2]);
    // The demo's mob list and NPC definition come from the data sheets.
    EXPECT_EQ(nullptr, world.findMobList(FixedName{}));
    field::ai::NpcDefinition definition;
    ASSERT_TRUE(world.findNpcDefinition(FixedName::fromText("npc_demo"), &definition));
    EXPECT_EQ(7, definition.index);
    EXPECT_FALSE(world.findNpcDefinition(FixedName::fromText("npc_nobody"), &definition));
    // The shown mobs' count reaches the game sound's crowd level.
    world.setCrowdCount(9);
    EXPECT_EQ(9, sound::crowdCount());
    EXPECT_FLOAT_EQ(0.6f, sound::crowdLevel());
    world.setCrowdCount(0);
    EXPECT_EQ(0.0f, sound::crowdLevel());
}

// A mission NPC's field object as the world finds, marks and renames it.
TEST_F(GamePopulationTest, TheWorldMarksAndRenamesTheNpcsFieldObject) {
    GameMissionNpcWorld& world = gameMissionNpcWorld();
    field::FieldObjectManager* objects = field::FieldObjectManager::create();
    const FixedName parked = FixedName::fromText("en_npc_0001"), bound = FixedName::fromText("en_npc_1008");
    const std::int32_t id = objects->createObject(parked, FixedName::fromText("c_demo"), 0);
    ASSERT_GE(id, 0);
    EXPECT_TRUE(world.isObjectNameUsed(parked));
    EXPECT_EQ(id, world.findFieldObjectSlot(parked));
    EXPECT_FALSE(world.hasLiveSceneObject(parked));  // no scene object yet
    EXPECT_EQ(-1, world.sceneHandleOf(id));
    EXPECT_EQ(-1, world.objectLayoutInstance(id));
    objects->getObject(id)->sceneHandle = 0x10005;  // an AI's target takes its layout instance
    EXPECT_EQ(0x10005, world.objectLayoutInstance(id));
    objects->getObject(id)->sceneHandle = -1;
    EXPECT_EQ(-1, world.objectLayoutInstance(-1));

    world.setFieldObjectTalkable(id, true);
    world.setFieldObjectFlag20(id, true);
    EXPECT_EQ(1u << 9, objects->getObject(id)->flagsB);
    EXPECT_EQ(1u << 20, objects->getObject(id)->flagsA);
    world.setFieldObjectTalkable(id, false);
    world.clearFieldObjectFlag20(id);
    EXPECT_EQ(0u, objects->getObject(id)->flagsB);
    EXPECT_EQ(0u, objects->getObject(id)->flagsA);
    world.setFieldObjectTalkable(id + 1, true);  // no object there: nothing

    // The NPC registered under its parked name binds (the object takes the entry's name) and
    // parks again: the body made for the entry goes with it (the layout parks none).
    field::ai::MissionNpc npc;
    npc.instance = parked;
    npc.init(0);
    world.renameNpcObject(npc, bound);
    EXPECT_EQ(id, world.findObjectId(bound));
    EXPECT_EQ(-1, world.findObjectId(parked));
    world.renameNpcObject(npc, parked);
    EXPECT_EQ(-1, world.findObjectId(parked));
    EXPECT_EQ(-1, world.findObjectId(bound));
    const std::int32_t crate = objects->createObject(parked, FixedName::fromText("c_demo"), 0);
    world.renameFieldObject(parked, FixedName::fromText("crate_a"));
    EXPECT_EQ(crate, world.findObjectId(FixedName::fromText("crate_a")));
    world.renameFieldObject(FixedName::fromText("nobody"), parked);  // nothing to rename
    EXPECT_EQ(-1, world.findObjectId(parked));
    detachGamePopulation();
    field::FieldObjectManager::destroy();
}

// The townsfolk's script tasks are ids of the game's task id module (kind 8), live from their
// issue to their end; the population going ends those its NPCs still hold, with its server.
TEST_F(GamePopulationTest, TheNpcsScriptTasksAreLiveTaskIdsUntilTheyEnd) {
    const bool initialised = main::scriptTaskIdsInitialised();
    if (!initialised) main::initScriptTaskIds(3);
    GameMissionNpcWorld& world = gameMissionNpcWorld();
    const std::int32_t first = world.issueScriptTask(), second = world.issueScriptTask();
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(8u, std::uint32_t(first) >> 27);
    EXPECT_TRUE(main::ScriptTaskIdServer::isValidId(std::uint32_t(first)));
    EXPECT_TRUE(world.isScriptTaskValid(first));
    world.endScriptTask(first);
    EXPECT_FALSE(world.isScriptTaskValid(first));
    EXPECT_TRUE(world.isScriptTaskValid(second));
    world.endScriptTask(-1);  // none: nothing
    world.endScriptTask(std::int32_t(GameMissionNpcWorld::kBodyTaskBase));  // a body's wait is not an id
    EXPECT_TRUE(world.isScriptTaskValid(second));

    field::FieldObjectManager::create();
    attachGamePopulation();
    field::ai::MissionNpc* npc = npcs().npc(0);
    field::ai::MobNpc* mob = npcs().mob(0);
    ASSERT_NE(nullptr, npc);
    ASSERT_NE(nullptr, mob);
    npc->scriptTaskId = second;
    mob->scriptTaskId = world.issueScriptTask();
    const std::int32_t mobTask = mob->scriptTaskId;
    detachGamePopulation();
    EXPECT_FALSE(world.isScriptTaskValid(second));
    EXPECT_FALSE(world.isScriptTaskValid(mobTask));
    EXPECT_EQ(-1, npc->scriptTaskId);
    EXPECT_EQ(-1, mob->scriptTaskId);
    field::FieldObjectManager::destroy();
    if (!initialised) main::testing::resetScriptTaskIds();  // no server of the population is left
}

// An object's looping sound borrows a node of the field object manager's NPC sound pool: sound
// id 4 is the pool's kind 3, the demo's smithy row, counted while the node is lent; a kind
// without a row gives none, and a node the field's start cleared is not touched again.
TEST_F(GamePopulationTest, AnObjectsSoundIdBorrowsANodeOfTheFieldsNpcSoundPool) {
    static const ds::Datasheet* vireo = nullptr;
    vireo = ds::DatasheetManager::instance()->findNoLock(FixedName::fromText("r_vireo"));
    ASSERT_NE(nullptr, vireo);
    const field::api::FieldHostHooks saved = field::api::fieldHostHooks();
    field::api::FieldHostHooks hooks = saved;
    hooks.residentSheet = [](std::int32_t n) {
        return n == field::FieldNpcSeManager::kResidentSheet ? vireo : nullptr;
    };
    field::api::setFieldHostHooks(hooks);
    GameMissionNpcWorld& world = gameMissionNpcWorld();
    EXPECT_EQ(-1, world.acquireNpcSoundEmitter(4, this));  // no field object manager
    field::FieldObjectManager* objects = field::FieldObjectManager::create();
    field::FieldNpcSeManager& pool = objects->npcSounds();
    pool.init();
    const int lamp = 0, anvil = 0;
    const std::int32_t node = world.acquireNpcSoundEmitter(4, &anvil);
    ASSERT_GE(node, 0);
    EXPECT_EQ(1, pool.useCount(3));
    EXPECT_EQ(1u, pool.activeCount());
    const float at[3] = {1.0f, 0.0f, 2.0f};
    world.placeNpcSoundEmitter(node, at);
    EXPECT_EQ(-1, world.acquireNpcSoundEmitter(3, &lamp));  // kind 2: no row
    EXPECT_EQ(1u, pool.activeCount());
    const std::int32_t fountain = world.acquireNpcSoundEmitter(1, &lamp);
    ASSERT_GE(fountain, 0);
    EXPECT_NE(node, fountain);
    EXPECT_EQ(2u, pool.activeCount());
    world.releaseNpcSoundEmitter(node);
    EXPECT_EQ(1u, pool.activeCount());
    EXPECT_EQ(1u, pool.fadingCount());
    world.releaseNpcSoundEmitter(node);  // given back already: nothing
    EXPECT_EQ(1u, pool.fadingCount());
    pool.clear();
    pool.init();
    world.placeNpcSoundEmitter(fountain, at);
    world.releaseNpcSoundEmitter(fountain);
    EXPECT_EQ(0u, pool.activeCount());
    EXPECT_EQ(0u, pool.fadingCount());
    detachGamePopulation();
    field::FieldObjectManager::destroy();
    field::api::setFieldHostHooks(saved);
}

// The game application answers the townsfolk its option flags, and whether a talk reference's
// pack is there: the field data loader settled it (a pack whose file is missing is settled
// at once: there is nothing to wait for); one never asked for is not.
TEST_F(GamePopulationTest, TheGameAnswersItsOptionFlagsAndTheTalkPacksItsLoaderSettled) {
    GameMissionNpcWorld& world = gameMissionNpcWorld();
    EXPECT_FALSE(world.isTalkPackIndexLoaded(40));  // no game
    {
        AppGame game;
        testing::setAppGameOptionFlags(game, 1u << 8);
        EXPECT_NE(0u, world.optionFlags() & (1u << 8));
        EXPECT_FALSE(world.isTalkPackIndexLoaded(40));  // no loader
        loader::FieldDataLoader loader;
        testing::setAppGameFieldDataLoader(game, &loader);
        EXPECT_FALSE(world.isTalkPackIndexLoaded(40));
        const bool regionReady = main::isRegionSettingsReady();
        if (!regionReady) main::markRegionSettingsReady();
        loader.loadQuestPack(40, false);  // no file of it
        if (!regionReady) main::testing::resetRegionSettings();
        EXPECT_TRUE(world.isTalkPackIndexLoaded(40));
        EXPECT_FALSE(world.isTalkPackIndexLoaded(41));
        testing::setAppGameFieldDataLoader(game, nullptr);
    }
    EXPECT_EQ(0u, world.optionFlags());
}

// An AI's countdown runs on the world clock: the minutes its last frame moved it, a stop's
// share not counted.
TEST_F(GamePopulationTest, TheAisCountdownTakesTheWorldClocksLastStepInMinutes) {
    GameMissionNpcWorld& world = gameMissionNpcWorld();
    field::FieldWorldTimerManager& clock = field::FieldWorldTimerManager::instance();
    clock.reset();
    EXPECT_EQ(0.0f, world.worldClockElapsedMinutes());
    clock.update(300000);  // a second of play is 24 in-game seconds at rate 1
    EXPECT_FLOAT_EQ(0.4f, world.worldClockElapsedMinutes());
    clock.setRateFactor(0, 5);
    clock.update(300000);
    EXPECT_FLOAT_EQ(2.0f, world.worldClockElapsedMinutes());
    clock.update(0);
    EXPECT_EQ(0.0f, world.worldClockElapsedMinutes());
    clock.reset();
}

// An object's row of the scene data sheet's object table keeps its lifetime's timer (run flag
// and start, as the save gives them back) and its operation mark; the lifetime's length is
// its definition's; a style schedule is the object schedule sheet's record of the name.
TEST_F(GamePopulationTest, AnObjectsTimerAndOperationMarkLiveInTheObjectTable) {
    GameMissionNpcWorld& world = gameMissionNpcWorld();
    constexpr std::int32_t kChest = 4;  // pm_chest_01
    scene::DatasheetElementFaObjDef& row = sheet_->npcs().faObjs[kChest];
    ASSERT_NE(nullptr, row.row);
    std::uint32_t hours = 99, minutes = 99;
    std::int64_t start = -1;
    EXPECT_FALSE(world.objectLifetime(kChest, &hours, &minutes, &start));  // no timer runs
    EXPECT_FALSE(world.isObjectTimerRunning(kChest, nullptr));
    row.runFlag = 1;
    row.runValue = 4500;
    ASSERT_TRUE(world.objectLifetime(kChest, &hours, &minutes, &start));
    EXPECT_EQ(0u, hours);  // the demo chest lives for ever once opened
    EXPECT_EQ(0u, minutes);
    EXPECT_EQ(4500, start);
    EXPECT_TRUE(world.isObjectTimerRunning(kChest, nullptr));
    world.stopObjectTimer(kChest);
    EXPECT_EQ(0, row.runFlag);
    EXPECT_FALSE(world.objectLifetime(kChest, &hours, &minutes, &start));
    field::ai::DropItem item;
    item.timer = 3;
    EXPECT_TRUE(world.isObjectTimerRunning(kChest, &item));  // the lost item's own
    EXPECT_FALSE(world.isObjectTimerRunning(-1, nullptr));
    world.stopObjectTimer(-1);  // no row: nothing

    EXPECT_FALSE(world.isObjectRowUnderOperation(kChest));
    row.runBits |= 1u << 1;
    EXPECT_TRUE(world.isObjectRowUnderOperation(kChest));
    row.runBits &= ~(1u << 1);
    EXPECT_FALSE(world.isObjectRowUnderOperation(-1));

    // A style's motion plays on the object's actor; an object without one plays nothing.
    scene::testing::takeCommands();
    world.playActorMotion(7, field::ai::ObjectNpc::kEntryMotion + 1);
    world.playActorMotion(-1, field::ai::ObjectNpc::kEntryMotion);
    const std::vector<scene::SceneApiCall> posted = scene::testing::takeCommands();
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ(140, posted[0].number);
    EXPECT_EQ(7, posted[0].object);
    EXPECT_EQ(field::ai::ObjectNpc::kEntryMotion + 1, posted[0].values[0]);

    field::ai::ObjectNpc npc;
    world.takeStyleSchedule(npc, FixedName::fromText("chest_demo"));
    EXPECT_NE(nullptr, npc.styleSchedule);
    world.takeStyleSchedule(npc, FixedName::fromText("fsh_destruction"));  // the demo has none
    EXPECT_EQ(nullptr, npc.styleSchedule);
}

// The demo's interest definitions answer the NPCs' interests: a named interest takes its row
// and a node, an NPC's own point gets the row, and a name the sheet lacks takes nothing and is
// reported. The demo's row holds its slot (63) in the low bits of its second word.
TEST_F(GamePopulationTest, ANamedInterestTakesItsRowFromTheInterestDefinitions) {
    struct InterestWorld : GameMissionNpcWorld {
        std::vector<std::pair<std::string, const std::uint8_t*>> points;
        std::vector<std::int32_t> slots;
        void addMapInterestPoint(const FixedName& name, const std::uint8_t* row) override {
            points.emplace_back(name.c_str(), row);
        }
        void addInterestPoint(const FixedName& key, const std::uint8_t* row) override {
            points.emplace_back(key.c_str(), row);
        }
        void referenceInterestSlot(std::int32_t slot) override { slots.push_back(slot); }
    } world;
    EXPECT_EQ(nullptr, world.findInterestRow(FixedName{}));
    EXPECT_EQ(nullptr, world.findInterestRow(FixedName::fromText("look_none")));
    ASSERT_NE(nullptr, world.findInterestRow(FixedName::fromText("look_demo")));

    auto npcs = std::make_unique<MissionNpcManager>();
    npcs->attach(&sheet_->npcs(), &world);
    const FixedName names[] = {FixedName::fromText("look_demo"), FixedName::fromText("look_none")};
    npcs->applyInterestNames(nullptr, 0, names, 2);
    ASSERT_EQ(1u, world.points.size());
    EXPECT_EQ("look_demo", world.points[0].first);
    EXPECT_NE(nullptr, world.points[0].second);
    EXPECT_EQ(std::vector<std::int32_t>{63}, world.slots);
    ASSERT_NE(nullptr, npcs->usedInterests().head);
    EXPECT_EQ(63, npcs->usedInterests().head->slot);
    EXPECT_EQ(MissionNpcManager::kInterestNodes - 1, npcs->freeInterests());

    const bool logWasOn = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
    setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
    plat::os::testing::DebugOutputCapture capture;
    npcs->setNpcInterestPoint(FixedName::fromText("en_npc_1008"), false, FixedName::fromText("look_demo"));
    npcs->setNpcInterestPoint(FixedName::fromText("en_npc_1008"), true, FixedName::fromText("look_none"));
    ASSERT_EQ(3u, world.points.size());
    EXPECT_EQ("en_npc_1008", world.points[1].first);
    EXPECT_EQ(world.points[0].second, world.points[1].second);
    EXPECT_EQ(nullptr, world.points[2].second);
    const std::string log = capture.Text();
    setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn);
    EXPECT_EQ(std::string::npos, log.find("<look_demo>"));
    EXPECT_NE(std::string::npos, log.find("<look_none>"));
    npcs->releaseInterests();
    npcs->attach(nullptr, nullptr);
}

}  // namespace
}  // namespace vireo
