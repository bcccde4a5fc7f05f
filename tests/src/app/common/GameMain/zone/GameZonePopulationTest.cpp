// The zone's population hooks as the game answers them: through the field object manager to
// its mission NPCs, over a population world double and the scene's NPC tables.
#include <app/common/GameMain/zone/GameZoneServices.h>
#include <app/common/GameMain/zone/GameZoneStateServices.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/field/PlayerFieldServices.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>

#include "MissionNpcWorldDouble.h"

#include <memory>
#include <string>
#include <vector>

namespace vireo {
namespace {

using field::ai::MissionNpcManager;
using scene::DatasheetElementNpcDef;
using scene::SceneNpcTables;

constexpr std::int32_t kDormant = 0, kCandidate = 1, kPlaced = 2;

std::vector<std::string> gOrder;

// The player's frame starts with the map area under the player.
class SeenPlayer : public field::PlayerFieldServices {
public:
    std::int32_t mapAreaInfo(std::int32_t, field::MapAreaInfo* out) override {
        *out = field::MapAreaInfo{};
        gOrder.push_back("player");
        return -1;
    }
};

// The population's frame starts by asking for the field mode.
class OrderedWorld : public field::ai::test::MissionNpcWorld {
public:
    bool isOpenField() override {
        gOrder.push_back("npcs");
        return MissionNpcWorld::isOpenField();
    }
};

class GameZonePopulationTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        gOrder.clear();
        MissionNpcManager::setRadiusOffset(0.0f);
        objects_ = field::FieldObjectManager::create();
        tables_ = std::make_unique<SceneNpcTables>();
        npcs().attach(tables_.get(), &world_);
        for (std::int32_t i = 0; i < 2; ++i) npcs().registerMissionNpc(FixedName::fromText("npc_inst"), i);
        // One entry of main area 1 near the player, ready to be placed.
        DatasheetElementNpcDef& e = tables_->npcs[0];
        e.index = 0;
        e.state = 1u << 24;
        e.position[0] = 10.0f;
        e.scheduleSheet = reinterpret_cast<const ds::Datasheet*>(&sheetStandIn_);
        e.aiSheet = e.scheduleSheet;
        tables_->npcLists[kDormant].first = tables_->npcLists[kDormant].last = &e;
        tables_->npcLists[kDormant].count = 1;
    }
    void TearDown() override {
        npcs().attach(nullptr, nullptr);
        field::FieldObjectManager::destroy();
        field::PlayerController::destroy();
        field::setPlayerFieldServices(nullptr);
        MissionNpcManager::setRadiusOffset(0.0f);
    }
    MissionNpcManager& npcs() { return objects_->missionNpcs(); }
    std::int32_t entries(std::int32_t list) const { return tables_->npcLists[list].count; }

    field::FieldObjectManager* objects_ = nullptr;
    OrderedWorld world_;
    int sheetStandIn_ = 0;
    std::unique_ptr<SceneNpcTables> tables_;
    GameZoneServices zone_{nullptr};
    GameZoneStateServices state_{nullptr};
};

TEST_F(GameZonePopulationTest, WhileTheFieldGetsReadyThePlayerRunsThenTheNpcsAreStreamedIn) {
    SeenPlayer player;
    field::setPlayerFieldServices(&player);
    field::PlayerController::create();
    zone_.fieldUpdatePlayerAndNpcs();
    EXPECT_EQ((std::vector<std::string>{"player", "npcs"}), gOrder);
    // Main area 1 took its AI data and its entry, which was placed on a mission NPC; 10 m
    // from her, within the population's show radius, it is shown the same frame.
    EXPECT_EQ(std::vector<std::int32_t>{3001}, world_.requested);
    EXPECT_EQ(1, npcs().mainAreaMask());
    EXPECT_EQ(0, npcs().pendingNpcs().count);
    EXPECT_EQ(1, npcs().activeNpcs().count);
    EXPECT_EQ(1, entries(kPlaced));
}

TEST_F(GameZonePopulationTest, TheRunnersCounterStopsThePopulationUntilItsLastDecrement) {
    state_.stopPopulation(true);
    for (int i = 0; i < 3; ++i) zone_.fieldUpdatePlayerAndNpcs();
    // Stopped: entries are still looked at, but nothing follows the area or is placed.
    EXPECT_GT(world_.evaluations, 0);
    EXPECT_TRUE(world_.requested.empty());
    EXPECT_EQ(0, npcs().pendingNpcs().count + npcs().activeNpcs().count);
    EXPECT_EQ(1, entries(kDormant));
    state_.stopPopulation(false);
    zone_.fieldUpdatePlayerAndNpcs();
    EXPECT_EQ(1, npcs().activeNpcs().count);
}

TEST_F(GameZonePopulationTest, TheEncounterReleasesTheShownNpcSet) {
    zone_.fieldUpdatePlayerAndNpcs();
    ASSERT_EQ(1, npcs().activeNpcs().count);
    state_.releaseNpcSet();
    EXPECT_EQ(0, npcs().activeNpcs().count);
    EXPECT_EQ(1, npcs().pendingNpcs().count);
    EXPECT_EQ(1, world_.stops);
    // A second release finds nothing shown.
    state_.releaseNpcSet();
    EXPECT_EQ(1, world_.stops);
}

TEST_F(GameZonePopulationTest, TheTeardownReleasesThePopulationUntilTheFieldStartsAgain) {
    zone_.fieldUpdatePlayerAndNpcs();
    ASSERT_EQ(1, npcs().activeNpcs().count);
    EXPECT_FALSE(zone_.fieldPopulationReleased());  // not asked to release yet
    world_.released.clear();
    zone_.fieldReleasePopulation();
    EXPECT_TRUE(zone_.fieldPopulationReleased());
    EXPECT_EQ(2, npcs().freeNpcs().count);
    EXPECT_EQ(1, entries(kDormant));
    EXPECT_EQ(0, entries(kCandidate) + entries(kPlaced));
    EXPECT_EQ((std::vector<std::int32_t>{3001, 3002, 3003, 3004}), world_.released);
    // Released, the population places nothing more, whatever the field runs.
    world_.requested.clear();
    for (int i = 0; i < 3; ++i) zone_.fieldUpdatePlayerAndNpcs();
    objects_->updatePopulation(false, false, false);
    EXPECT_TRUE(world_.requested.empty());
    EXPECT_EQ(0, npcs().pendingNpcs().count);
    // The field's start lets it run again.
    objects_->enterField();
    EXPECT_FALSE(zone_.fieldPopulationReleased());
    zone_.fieldUpdatePlayerAndNpcs();
    EXPECT_EQ(1, npcs().activeNpcs().count);
}

TEST_F(GameZonePopulationTest, WithoutAFieldObjectManagerThereIsNothingToReleaseOrRun) {
    npcs().attach(nullptr, nullptr);
    field::FieldObjectManager::destroy();
    EXPECT_TRUE(zone_.fieldPopulationReleased());
    zone_.fieldReleasePopulation();
    zone_.fieldUpdatePlayerAndNpcs();
    state_.stopPopulation(true);
    state_.releaseNpcSet();
    EXPECT_TRUE(gOrder.empty());
    objects_ = field::FieldObjectManager::create();  // for the fixture's tear-down
}

}  // namespace
}  // namespace vireo
