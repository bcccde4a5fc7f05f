// The mob area the population follows: band rows from the player's "MobNpc" value, the count
// and names of the mob schedule's current window, the shown budget and the mob list lookup.
#include <app/common/ds/Datasheet.h>
#include <app/common/field/FieldCharaPopManager.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/field/ai/FieldAiDebugSwitches.h>
#include <app/common/field/ai/FieldAiUtility.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>
#include <gtest/gtest.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "KvqWriter.h"
#include "SheetText.h"
#include "MissionNpcWorldDouble.h"

namespace vireo::field::ai {
namespace {

constexpr const char* kMobScheduleColumns[] = {
    "sTalkScript", "sScriptArg", "sMobNpcListId", "sScriptArg1", "sMobNpcListId1", "sScriptArg2", "sMobNpcListId2",
    "sScriptArg3", "sMobNpcListId3", "sScriptArg4", "sMobNpcListId4", "u5NpcCount", "u5NpcCount1", "u5StartHour1",
    "u6StartMinute1", "u5EndHour1", "u6EndMinute1", "u5NpcCount2", "u5StartHour2", "u6StartMinute2", "u5EndHour2",
    "u6EndMinute2", "u5NpcCount3", "u5StartHour3", "u6StartMinute3", "u5EndHour3", "u6EndMinute3", "u5NpcCount4",
    "u5StartHour4", "u6StartMinute4", "u5EndHour4", "u6EndMinute4"};

class MissionNpcMobAreaTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        ds::DatasheetManager::createInstance();
        FieldWorldTimerManager::instance().reset();
        tables_ = std::make_unique<scene::SceneNpcTables>();
        manager_ = std::make_unique<MissionNpcManager>();
        manager_->attach(tables_.get(), &world_);
        capture_.Clear();
    }
    void TearDown() override {
        FieldWorldTimerManager::instance().reset();
        ds::DatasheetManager::destroyInstance();
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
    }
    std::string printed() {
        std::string text = capture_.Text();
        capture_.Clear();
        return text;
    }
    // One mob schedule row "r" from column values (names quoted, others numbers; unset 0 / "").
    const std::uint8_t* writeSchedule(const std::vector<std::pair<std::string, std::string>>& values,
                                      const char* sheetName = "t_mobsch") {
        std::string text = std::string("sheet ") + sheetName + "\nversion 1\n";
        for (const char* c : kMobScheduleColumns) text += std::string("field ") + c + "\n";
        text += "row r";
        for (const char* c : kMobScheduleColumns) {
            std::string v = c[0] == 's' ? "\"\"" : "0";
            for (const auto& p : values)
                if (p.first == c) v = c[0] == 's' ? "\"" + p.second + "\"" : p.second;
            text += " " + v;
        }
        text += "\n";
        const ds::Datasheet* added = field::test::addTextSheet(text, sheetName, 4 * 17);
        return added != nullptr ? added->findRecord(FixedName::fromText("r")) : nullptr;
    }
    // A mob-list sheet of 20 whole-word spec names; row "r" holds the given names, "" after.
    const std::uint8_t* writeMobList(const char* sheetName, const std::vector<std::string>& names) {
        std::string text = std::string("sheet ") + sheetName + "\nversion 1\n";
        for (int i = 0; i < 20; ++i) text += "field sNpcSpec" + std::to_string(i) + "\n";
        text += "row r";
        for (std::size_t i = 0; i < 20; ++i) text += " \"" + (i < names.size() ? names[i] : std::string()) + "\"";
        text += "\n";
        const ds::Datasheet* added = field::test::addTextSheet(text, sheetName, 4 * 20);
        return added != nullptr ? added->findRecord(FixedName::fromText("r")) : nullptr;
    }
    // Every mob list's count equals its walk and no mob is on two lists.
    void expectMobListsSound() {
        std::set<const MobNpc*> seen;
        for (const MobNpcList* l : {&manager_->freeMobs(), &manager_->pendingMobs(), &manager_->activeMobs()}) {
            std::int32_t n = 0;
            const MobNpc* last = nullptr;
            for (const MobNpc* p = l->head; p != nullptr; last = p, p = p->next, ++n) {
                EXPECT_EQ(last, p->prev);
                EXPECT_TRUE(seen.insert(p).second);
            }
            EXPECT_EQ(l->count, n);
            EXPECT_EQ(l->tail, last);
        }
    }
    static void at(std::uint32_t hour, std::uint32_t minute) {
        FieldWorldTimerManager::instance().setTime(Gf::WorldTime::fromDayHourMinuteSecond(2, hour, minute, 0));
    }

    test::MissionNpcWorld world_;
    std::unique_ptr<scene::SceneNpcTables> tables_;
    std::unique_ptr<MissionNpcManager> manager_;
    plat::os::testing::DebugOutputCapture capture_;
    bool logWasOn_ = false;
};

TEST_F(MissionNpcMobAreaTest, MobValuesSelectBandRowsAndKeepTheRecordOutOfBand) {
    // Each row's record says which row it is through its default count (row % 31).
    std::vector<std::uint32_t> words(250 * 17, 0);
    for (std::int32_t row = 0; row < 250; ++row) {
        words[std::size_t(row) * 17 + 11] = std::uint32_t(row % 31);
        tables_->mobs[row].scheduleRow = reinterpret_cast<const std::uint8_t*>(&words[std::size_t(row) * 17]);
    }
    const struct {
        std::int32_t value, row;  // row -1: out of band, the previous record stays
        bool reported;
    } cases[] = {{0, 0, false},    {49, 49, false},   {101, 51, false}, {149, 99, false}, {401, 201, false},
                 {449, 249, false}, {50, -1, true},   {150, -1, true},  {100, -1, true},  {450, -1, true},
                 {-1, -1, false},   {330, 180, false}};
    std::int32_t previous = 0;
    for (const auto& c : cases) {
        world_.mobValue = c.value;
        manager_->update(false, false, false);
        const std::int32_t row = c.row < 0 ? previous : c.row;
        EXPECT_EQ(row % 31, manager_->targetMobCount()) << c.value;
        EXPECT_EQ(c.reported, printed().find("BtBtMobNpcAtrList帯域オーバー[" + std::to_string(c.value) + "]") !=
                                  std::string::npos)
            << c.value;
        previous = row;
    }
}

TEST_F(MissionNpcMobAreaTest, CurrentWindowSetsCountNamesAndBudget) {
    const std::uint8_t* record = writeSchedule({{"sTalkScript", "ts_market"},
                                                {"sMobNpcListId", "ml_day"},
                                                {"sScriptArg", "arg_day"},
                                                {"u5NpcCount", "2"},
                                                {"sMobNpcListId1", "ml_night"},
                                                {"sScriptArg1", "arg_night"},
                                                {"u5NpcCount1", "6"},
                                                {"u5StartHour1", "22"},
                                                {"u5EndHour1", "2"}});
    ASSERT_NE(nullptr, record);
    tables_->mobs[3].scheduleRow = record;
    const std::uint8_t dayList[4] = {};
    world_.mobLists["ml_day"] = dayList;
    world_.mobValue = 3;

    at(12, 0);
    manager_->update(false, false, false);
    EXPECT_EQ(2, manager_->targetMobCount());
    EXPECT_EQ(2, manager_->shownMobBudget());
    EXPECT_STREQ("ml_day", manager_->mobListName().c_str());
    EXPECT_STREQ("arg_day", manager_->mobScriptArg().c_str());
    EXPECT_EQ(dayList, manager_->mobList());
    EXPECT_STREQ("ts_market", manager_->getMobAreaName().c_str());
    EXPECT_EQ(0, world_.crowd);
    EXPECT_EQ("", printed());

    at(23, 30);  // the night window: budget up at once, the missing list reported
    manager_->update(false, false, false);
    EXPECT_EQ(6, manager_->targetMobCount());
    EXPECT_EQ(6, manager_->shownMobBudget());
    EXPECT_STREQ("ml_night", manager_->mobListName().c_str());
    EXPECT_STREQ("arg_night", manager_->mobScriptArg().c_str());
    EXPECT_EQ(nullptr, manager_->mobList());
    EXPECT_NE(std::string::npos, printed().find("DatasheetElementNpcMobListがないです[ml_night]"));
    manager_->update(false, false, false);
    EXPECT_EQ("", printed());  // reported once per new name

    at(2, 1);  // back to the default: the budget falls to the target (no mob is shown)
    manager_->update(false, false, false);
    EXPECT_EQ(2, manager_->shownMobBudget());
    EXPECT_EQ(dayList, manager_->mobList());
}

TEST_F(MissionNpcMobAreaTest, PopulationIsFullAtEightTenthsOfTheTarget) {
    std::uint32_t words[17] = {};
    words[11] = 10;
    tables_->mobs[0].scheduleRow = reinterpret_cast<const std::uint8_t*>(words);
    world_.mobValue = 0;
    for (std::int32_t i = 0; i < 60; ++i) manager_->registerMissionNpc(FixedName::fromText("inst"), i);
    scene::NpcDefList& dormant = tables_->npcLists[0];
    for (std::int32_t i = 0; i < 8; ++i) {
        scene::DatasheetElementNpcDef& e = tables_->npcs[i];
        e.index = std::uint32_t(i);
        e.state = 1u << 24;
        e.scheduleSheet = e.aiSheet = reinterpret_cast<const ds::Datasheet*>(words);
        e.prev = dormant.last;
        (dormant.last != nullptr ? dormant.last->next : dormant.first) = &e;
        dormant.last = &e;
        ++dormant.count;
    }
    world_.steady = false;
    manager_->update(false, false, false);
    ASSERT_EQ(8, manager_->pendingNpcs().count);
    EXPECT_EQ(10, manager_->targetMobCount());
    for (std::int32_t shown = 1; shown <= 8; ++shown) {
        MissionNpc* n = manager_->pendingNpcs().head;
        ASSERT_TRUE(manager_->activateMissionNpc(std::int32_t(n - manager_->npc(0))));
        EXPECT_EQ(shown >= 8, manager_->isPopulationFull()) << shown;
    }
}

TEST_F(MissionNpcMobAreaTest, MobsSpawnOneAFrameFromTheListUntilItsFirstEmptyName) {
    const std::uint8_t* schedule = writeSchedule({{"sMobNpcListId", "ml_a"}, {"u5NpcCount", "4"}});
    tables_->mobs[0].scheduleRow = schedule;
    world_.mobValue = 0;
    world_.mobLists["ml_a"] = writeMobList("t_mla", {"mob_x", "mob_y", "mob_z"});
    for (std::int32_t i = 0; i < MissionNpcManager::kMobNpcs; ++i)
        ASSERT_TRUE(manager_->registerMobNpc(FixedName::fromText("mob_inst"), i));
    EXPECT_FALSE(manager_->registerMobNpc(FixedName::fromText("mob_inst"), 20));
    EXPECT_FALSE(manager_->registerMobNpc(FixedName::fromText("mob_inst"), 3));  // once
    EXPECT_EQ(20, world_.mobResets);
    for (std::int32_t frame = 1; frame <= 3; ++frame) {
        manager_->update(false, false, false);
        EXPECT_EQ(frame, manager_->pendingMobs().count);
    }
    EXPECT_EQ((std::vector<std::string>{"0:0", "1:1", "2:2"}), world_.mobSpecs);
    EXPECT_STREQ("mob_z", manager_->pendingMobs().tail->specName.c_str());
    manager_->update(false, false, false);  // the empty fourth name ends the list
    EXPECT_EQ(20, manager_->mobSpawnCursor());
    for (int i = 0; i < 5; ++i) manager_->update(false, false, false);
    EXPECT_EQ(3, manager_->pendingMobs().count);

    // Shown and stopped: a retired mob is reset and freed, another waits on the pending list.
    ASSERT_TRUE(manager_->activateMobNpc(0));
    ASSERT_TRUE(manager_->activateMobNpc(1));
    EXPECT_FALSE(manager_->activateMobNpc(1));  // not idle
    EXPECT_FALSE(manager_->activateMobNpc(5));  // free: nothing to show
    manager_->update(true, false, false);
    EXPECT_EQ(2, world_.crowd);
    EXPECT_EQ((std::vector<bool>{true, true}), world_.mobUpdates);
    // The debug stop of the characters' AI freezes them as a frozen frame does, only while on.
    world_.mobUpdates.clear();
    FieldAiDebugSwitches::npcAiStopped().store(1);
    manager_->update(false, false, false);
    FieldAiDebugSwitches::npcAiStopped().store(0);
    manager_->update(false, false, false);
    EXPECT_EQ((std::vector<bool>{true, true, false, false}), world_.mobUpdates);
    manager_->mob(0)->flags |= MobNpc::kRetire;
    const std::int32_t resets = world_.mobResets;
    ASSERT_TRUE(manager_->deactivateMobNpc(0));
    ASSERT_TRUE(manager_->deactivateMobNpc(1));
    EXPECT_FALSE(manager_->deactivateMobNpc(1));  // not shown
    EXPECT_EQ(resets + 1, world_.mobResets);
    EXPECT_EQ(2, world_.mobStops);
    EXPECT_EQ(18, manager_->freeMobs().count);
    EXPECT_EQ(2, manager_->pendingMobs().count);
    EXPECT_EQ(manager_->mob(1), manager_->pendingMobs().tail);
    expectMobListsSound();

    // A new list name retires the pending mobs and restarts at spec 0; all 20 names spawn, one a frame.
    std::vector<std::string> twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back("mob_" + std::to_string(i));
    world_.mobLists["ml_b"] = writeMobList("t_mlb", twenty);
    tables_->mobs[1].scheduleRow = writeSchedule({{"sMobNpcListId", "ml_b"}, {"u5NpcCount", "4"}});
    world_.mobValue = 1;
    world_.mobSpecs.clear();
    manager_->update(false, false, false);
    EXPECT_EQ(1, manager_->pendingMobs().count);
    // Spec 0 again, on the first free mob.
    EXPECT_EQ("0", world_.mobSpecs.front().substr(world_.mobSpecs.front().find(':') + 1));
    for (int i = 0; i < 30; ++i) manager_->update(false, false, false);
    EXPECT_EQ(20, manager_->pendingMobs().count);
    EXPECT_EQ(20u, world_.mobSpecs.size());
    EXPECT_EQ(20, manager_->mobSpawnCursor());
    expectMobListsSound();

    // The field's start frees every pending mob after a reset.
    manager_->resetPopulation();
    EXPECT_EQ(20, manager_->freeMobs().count);
    expectMobListsSound();
}

TEST_F(MissionNpcMobAreaTest, AListChangeRetiresTheShownMobsAndShownMobsStartTheirStep) {
    tables_->mobs[0].scheduleRow = writeSchedule({{"sMobNpcListId", "ml_a"}, {"u5NpcCount", "4"}});
    world_.mobValue = 0;
    world_.mobLists["ml_a"] = writeMobList("t_mla", {"mob_x", "mob_y"});
    for (std::int32_t i = 0; i < 3; ++i) ASSERT_TRUE(manager_->registerMobNpc(FixedName::fromText("mob_inst"), i));
    for (int i = 0; i < 3; ++i) manager_->update(false, false, false);
    ASSERT_EQ(2, manager_->pendingMobs().count);
    // Without a spec sheet the spec name alone binds; the step begins at state 1.
    EXPECT_TRUE(manager_->mob(0)->flags & MobNpc::kHasSpec);
    ASSERT_TRUE(manager_->activateMobNpc(0));
    EXPECT_EQ(1, manager_->mob(0)->state());
    EXPECT_FALSE(manager_->mob(0)->flags & MobNpc::kRetire);

    world_.mobLists["ml_b"] = writeMobList("t_mlb", {"mob_q"});
    tables_->mobs[1].scheduleRow = writeSchedule({{"sMobNpcListId", "ml_b"}, {"u5NpcCount", "4"}});
    world_.mobValue = 1;
    manager_->update(false, false, false);
    EXPECT_TRUE(manager_->mob(0)->flags & MobNpc::kRetire);  // shown: leaves once hidden
    ASSERT_TRUE(manager_->deactivateMobNpc(0));
    EXPECT_EQ(manager_->mob(0), manager_->freeMobs().tail);
    EXPECT_EQ(0, manager_->mob(0)->state());
    expectMobListsSound();
}


// A field with a player and four mob points a metre apart round the square; a point a mob
// holds is no other's until it is released.
class MobPointsWorld : public test::MissionNpcWorld {
public:
    bool hasPlayerObject() override { return true; }
    bool findDestinationPoint(const float around[3], float radius, std::int32_t mode, FixedName* point,
                              Varn::Kiva::Engine::Math::Matrix44* matrix) override {
        if (mode == 2) return false;
        for (std::int32_t k = 0; k < 4; ++k) {
            const float x = 10.0f + float(k), dx = x - around[0];
            if (held[k] || dx * dx + around[2] * around[2] >= radius * radius) continue;
            held[k] = true;
            *point = FixedName::fromText(("mp_0" + std::to_string(k)).c_str());
            matrix->setIdentity();
            (*matrix)[3] = {x, 0.0f, 0.0f, 1.0f};
            return true;
        }
        return false;
    }
    void releasePoint(const FixedName& point) override {
        for (std::int32_t k = 0; k < 4; ++k)
            if (point == FixedName::fromText(("mp_0" + std::to_string(k)).c_str())) held[k] = false;
    }
    bool held[4] = {};
};

TEST_F(MissionNpcMobAreaTest, TheAreasMobsComeToItsPointsByTheClockAndLeaveWhenSheLeavesTheBand) {
    MobPointsWorld field;
    field.validTask = -2;  // no activation task runs: a mob is shown in the frame it activates
    manager_->attach(tables_.get(), &field);
    // Band 0: three of a list of four by day, nobody from 2:00 to 5:00; band 1: no mobs.
    tables_->mobs[0].scheduleRow =
        writeSchedule({{"sMobNpcListId", "ml_town"}, {"u5NpcCount", "3"}, {"u5StartHour1", "2"}, {"u5EndHour1", "5"}});
    tables_->mobs[1].scheduleRow = writeSchedule({}, "t_mobsch_none");
    field.mobLists["ml_town"] = writeMobList("t_mltown", {"c021", "c022", "c023", "c024"});
    for (std::int32_t i = 0; i < MissionNpcManager::kMobNpcs; ++i)
        ASSERT_TRUE(manager_->registerMobNpc(FixedName::fromText(("mb_npc_" + std::to_string(i)).c_str()), i));
    const float player[3] = {0.0f, 0.0f, 0.0f};
    FieldCharaPopManager& population = FieldCharaPopManager::instance();
    auto frames = [&](int n) {
        for (int f = 0; f < n; ++f) {
            manager_->update(false, false, false);
            population.updateActivation(*manager_, player);
        }
    };

    at(3, 0);  // the small hours: the area asks for nobody
    field.mobValue = 0;
    frames(10);
    EXPECT_EQ(0, manager_->targetMobCount());
    EXPECT_EQ(0, manager_->activeMobs().count);

    at(12, 0);
    frames(20);
    // The list's four spawn; three are shown (the budget), each standing at a point of its own.
    EXPECT_EQ(3, manager_->targetMobCount());
    ASSERT_EQ(3, manager_->activeMobs().count);
    EXPECT_EQ(1, manager_->pendingMobs().count);
    std::set<float> places;
    for (const MobNpc* m = manager_->activeMobs().head; m != nullptr; m = m->next) {
        EXPECT_TRUE(m->flags & MobNpc::kShown);
        EXPECT_EQ(0, m->state());
        EXPECT_FALSE(m->point.isEmpty());
        places.insert(m->matrix[3].x);
    }
    EXPECT_EQ((std::set<float>{10.0f, 11.0f, 12.0f}), places);
    EXPECT_EQ(3, field.crowd);
    // The field's end stops every shown mob (their bodies go); the next frames show them again.
    EXPECT_EQ(3, manager_->deactivateAllMobs());
    EXPECT_EQ(0, manager_->activeMobs().count);
    EXPECT_EQ(3, field.mobStops);
    for (bool held : field.held) EXPECT_FALSE(held);
    frames(10);
    ASSERT_EQ(3, manager_->activeMobs().count);

    // She walks into band 1: its schedule names no list, the shown mobs retire and go, and
    // their points are free again.
    field.mobValue = 1;
    frames(10);
    EXPECT_EQ(0, manager_->activeMobs().count);
    EXPECT_EQ(0, manager_->pendingMobs().count);
    EXPECT_EQ(MissionNpcManager::kMobNpcs, manager_->freeMobs().count);
    EXPECT_EQ(6, field.mobStops);
    for (bool held : field.held) EXPECT_FALSE(held);
    expectMobListsSound();
    manager_->attach(nullptr, nullptr);
}

}  // namespace
}  // namespace vireo::field::ai
