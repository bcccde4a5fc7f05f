// The character population's activation around the heroine, frame by frame: the placed
// mission NPCs and the set-up object NPCs come within the show radius, nearest first and one
// of each family a frame, up to the population's limit, and go beyond the hide radius or once
// they may be shown no longer; over a world double and object sets written by the sheet writer.
#include <app/common/ds/Datasheet.h>
#include <app/common/field/FieldCharaPopManager.h>
#include <app/common/field/ai/FieldAiUtility.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "MissionNpcWorldDouble.h"
#include "SheetText.h"

namespace vireo::field {
namespace {

using ai::MissionNpc;
using ai::MissionNpcManager;
using ai::ObjectNpc;
using scene::DatasheetElementNpcDef;
using scene::NpcDefList;

constexpr float kShow = FieldCharaPopManager::kShowRadius, kHide = FieldCharaPopManager::kHideRadius;

class FieldCharaPopActivationTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        MissionNpcManager::setRadiusOffset(0.0f);
        ds::DatasheetManager::createInstance();
        tables_ = std::make_unique<scene::SceneNpcTables>();
        npcs_ = std::make_unique<MissionNpcManager>();
        npcs_->attach(tables_.get(), &world_);
        world_.validTask = 999;  // the activations register no task: they end at once
    }
    void TearDown() override {
        npcs_.reset();
        ds::DatasheetManager::destroyInstance();
    }

    // n mission NPCs with an entry each at the x of xs (on the ground, z 0), placed by the
    // population's own update (its radius reaches them all).
    void placeNpcs(const std::vector<float>& xs) {
        for (std::size_t i = 0; i < xs.size(); ++i) {
            npcs_->registerMissionNpc(FixedName::fromText("npc_inst"), std::int32_t(i));
            DatasheetElementNpcDef& e = tables_->npcs[i];
            e.index = std::uint32_t(i);
            e.state = 1u << 24;
            e.position[0] = xs[i];
            e.scheduleSheet = reinterpret_cast<const ds::Datasheet*>(&sheetStandIn_);
            e.aiSheet = e.scheduleSheet;
            NpcDefList& l = tables_->npcLists[0];
            e.prev = l.last;
            (l.last != nullptr ? l.last->next : l.first) = &e;
            l.last = &e;
            ++l.count;
        }
        for (int i = 0; i < 2 * int(xs.size()) + 4; ++i) npcs_->update(false, false, false);
        ASSERT_EQ(std::int32_t(xs.size()), npcs_->pendingNpcs().count);
    }
    // Object NPCs of the background's set, each placed at its x.
    void spawnObjects(const std::vector<std::pair<std::string, float>>& objects) {
        std::string text = "sheet t_faobj\nversion 1\n";
        for (int k = 0; k < ai::kObjectSetNames; ++k) text += "field s12FaObject" + std::to_string(k) + "\n";
        text += "row r";
        std::vector<std::string> names;
        for (const auto& [name, x] : objects) {
            names.push_back(name);
            world_.placements[name] = {x, 0.0f, 0.0f};
        }
        // An object set lists its names in descending order, then empty names.
        std::sort(names.rbegin(), names.rend());
        names.resize(ai::kObjectSetNames);
        for (const std::string& name : names) text += " \"" + name + "\"";
        text += "\n";
        const ds::Datasheet* set = test::addTextSheet(text, "t_faobj", ai::kObjectSetRecordSize);
        ASSERT_NE(set, nullptr);
        world_.objectSets["bg_set"] = set->findRecord(FixedName::fromText("r"));
        world_.background = "bg_set";
        for (std::size_t i = 0; i < objects.size(); ++i)
            npcs_->registerObjectNpc(FixedName::fromText("obj_inst"), std::int32_t(i));
        for (std::size_t i = 0; i <= objects.size(); ++i) npcs_->update(false, false, false);
        ASSERT_EQ(std::int32_t(objects.size()), npcs_->pendingObjects().count);
    }
    // One frame of the field: the population's update, then the activation around her.
    void frame(float x) {
        npcs_->update(false, false, false);
        const float at[3] = {x, 0.0f, 0.0f};
        FieldCharaPopManager::instance().updateActivation(*npcs_, at);
    }
    std::vector<float> shownNpcs() const {
        std::vector<float> out;
        for (const MissionNpc* n = npcs_->activeNpcs().head; n != nullptr; n = n->next)
            out.push_back(n->entry->position[0]);
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::string> shownObjects() const {
        std::vector<std::string> out;
        for (const ObjectNpc* n = npcs_->activeObjects().head; n != nullptr; n = n->next) out.push_back(n->name.c_str());
        std::sort(out.begin(), out.end());
        return out;
    }

    ai::test::MissionNpcWorld world_;
    int sheetStandIn_ = 0;
    std::unique_ptr<scene::SceneNpcTables> tables_;
    std::unique_ptr<MissionNpcManager> npcs_;
};

TEST_F(FieldCharaPopActivationTest, NpcsWithinTheShowRadiusComeNearestFirstAndGoOnlyBeyondTheHideRadius) {
    placeNpcs({10.0f, 30.0f, kShow + 5.0f, 120.0f});
    frame(0.0f);
    EXPECT_EQ(std::vector<float>{10.0f}, shownNpcs());
    EXPECT_EQ(FieldCharaPopManager::kRating, FieldCharaPopManager::instance().state());
    frame(0.0f);
    EXPECT_EQ((std::vector<float>{10.0f, 30.0f}), shownNpcs());
    // The one 65 m away waits: nothing more changes, and the population is steady.
    frame(0.0f);
    EXPECT_EQ((std::vector<float>{10.0f, 30.0f}), shownNpcs());
    EXPECT_EQ(FieldCharaPopManager::kSteady, FieldCharaPopManager::instance().state());
    EXPECT_EQ(2, FieldCharaPopManager::instance().shownCount());

    // She walks 45 m the other way: the NPC at 30 m is 75 m off and goes, the one at 10 m, 55 m
    // off, stays; at the hide radius it still stays, a metre past it, it goes.
    frame(-45.0f);
    EXPECT_EQ(std::vector<float>{10.0f}, shownNpcs());
    frame(-45.0f);
    EXPECT_EQ(std::vector<float>{10.0f}, shownNpcs());
    frame(10.0f - kHide);
    EXPECT_EQ(std::vector<float>{10.0f}, shownNpcs());
    frame(9.0f - kHide);
    EXPECT_TRUE(shownNpcs().empty());
    EXPECT_EQ(4, npcs_->pendingNpcs().count);
}

TEST_F(FieldCharaPopActivationTest, AnNpcThatMayNotStayGoesFirstAndNoMoreThanTheLimitAreShown) {
    std::vector<float> xs;
    for (int i = 0; i < FieldCharaPopManager::kMaxPopulation + 3; ++i) xs.push_back(2.0f + float(i));
    placeNpcs(xs);
    for (int i = 0; i < FieldCharaPopManager::kMaxPopulation + 3; ++i) frame(0.0f);
    EXPECT_EQ(FieldCharaPopManager::kMaxPopulation, npcs_->activeNpcs().count);
    EXPECT_EQ(std::vector<float>(xs.begin(), xs.begin() + FieldCharaPopManager::kMaxPopulation), shownNpcs());
    EXPECT_EQ(FieldCharaPopManager::kSteady, FieldCharaPopManager::instance().state());
    // Refused (its schedule keeps it away now): a shown NPC goes though it stands beside her,
    // and none comes in its place while the world refuses them all.
    world_.mayActivate = false;
    frame(0.0f);
    EXPECT_EQ(FieldCharaPopManager::kMaxPopulation - 1, npcs_->activeNpcs().count);
    frame(0.0f);
    EXPECT_EQ(FieldCharaPopManager::kMaxPopulation - 2, npcs_->activeNpcs().count);
}

TEST_F(FieldCharaPopActivationTest, ObjectsComeByTheirPlacementAndGoFarOffOrWhenTheirRowsLookChanges) {
    spawnObjects({{"pm_box_a", 5.0f}, {"pm_box_b", 40.0f}, {"pm_box_c", kShow + 20.0f}});
    frame(0.0f);
    EXPECT_EQ(std::vector<std::string>{"pm_box_a"}, shownObjects());
    for (int i = 0; i < 4; ++i) frame(0.0f);
    EXPECT_EQ((std::vector<std::string>{"pm_box_a", "pm_box_b"}), shownObjects());
    // Shown, an object stands where its matrix says (its field object's, here its placement).
    for (const ObjectNpc* n = npcs_->activeObjects().head; n != nullptr; n = n->next)
        EXPECT_NE(0u, n->flags & ObjectNpc::kShown) << n->name.c_str();

    // The row's look changes (a chest is opened): the shown objects of that row go.
    world_.rowLooks[0] = 1;
    frame(0.0f);
    EXPECT_EQ(1, npcs_->activeObjects().count);
    frame(0.0f);
    EXPECT_TRUE(shownObjects().empty());
    world_.rowLooks.clear();
    for (int i = 0; i < 6; ++i) frame(0.0f);
    EXPECT_EQ((std::vector<std::string>{"pm_box_a", "pm_box_b"}), shownObjects());
    // She walks off: the farther object goes first once beyond the hide radius.
    for (int i = 0; i < 3; ++i) frame(-50.0f);
    EXPECT_EQ(std::vector<std::string>{"pm_box_a"}, shownObjects());  // a at 55 m stays, b at 90 m goes
    frame(-kHide - 10.0f);
    EXPECT_TRUE(shownObjects().empty());
    EXPECT_EQ(3, npcs_->pendingObjects().count);
}

}  // namespace
}  // namespace vireo::field
