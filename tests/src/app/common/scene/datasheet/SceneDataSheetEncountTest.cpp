// Encounter timing from "r_vireo", the rare-encounter switches, the battle-scene table chain
// of "r_btstab" and the weighted battle-scene choice, over fixture sheets written with
// vireo-pack's sheet writer and a database double for the monster book.
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <util/lib_gf/ProgramRandom.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "../EncountFixtures.h"
#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

// Builds on SceneTest with a sheet manager, the demo sheets and a database double that stands for
// the whole test. The tests replace a sheet first and construct their SceneDataSheet afterwards,
// then read the captured output through printed(), which empties it, so each check sees what was
// written since the previous call.
class SceneDataSheetEncountTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The manager has to exist before the first putSheet, and TearDown destroys it before the
        // base class is torn down.
        ds::DatasheetManager::createInstance();
        putSheet("r_vireo", readDemoText("r_vireo"));
        for (std::int32_t i = 0; i < SceneDataSheet::kTableCount; ++i)
            putSheet(SceneDataSheet::tableName(i), readDemoText(SceneDataSheet::tableName(i)));
        setSceneEncountDatabase(&db_);
        // A fixed seed makes the draw counts repeatable, so the ratio checks further down give the
        // same result on each run.
        Gf::randomSeed(20261219u);
    }
    void TearDown() override {
        // The hook holds the bare address of db_, so it is taken back before the fixture and its
        // member go away.
        setSceneEncountDatabase(nullptr);
        ds::DatasheetManager::destroyInstance();
        SceneTest::TearDown();
    }
    // The rows replace the demo "r_btstab" before the sheet is constructed. The closing printed()
    // drops whatever construction wrote, so a later check for an empty output concerns the test's
    // own calls.
    std::unique_ptr<SceneDataSheet> sheetWith(const std::vector<TableRow>& rows) {
        putSheet("r_btstab", tableText(rows));
        auto sheet = std::make_unique<SceneDataSheet>();
        printed();
        return sheet;
    }
    // "r_vireo" from the demo sheet with extra rows.
    std::unique_ptr<SceneDataSheet> sheetWithConstants(const std::string& rows) {
        putSheet("r_vireo", readDemoText("r_vireo") + rows);
        return std::make_unique<SceneDataSheet>();
    }
    DatabaseDouble db_;
};

// ---- Timing ----

TEST_F(SceneDataSheetEncountTest, WithoutTheRowsTheDefaultsDrawFiveToTenAndTheFixedValuesAreSet) {
    SceneDataSheet sheet;
    EXPECT_FLOAT_EQ(5.0f, sheet.popBase);
    EXPECT_FLOAT_EQ(6.0f, sheet.popRandom);
    EXPECT_FLOAT_EQ(6.0f, sheet.popWalkRandom);
    EXPECT_FLOAT_EQ(6.0f, sheet.stayRandom);
    EXPECT_FLOAT_EQ(3.0f, sheet.outOfTimeRandom);
    EXPECT_FLOAT_EQ(0.2f, sheet.popUp);
    EXPECT_EQ(30, sheet.rareAdd);
    EXPECT_EQ(5, sheet.rareJudge);
    EXPECT_FLOAT_EQ(10.0f, sheet.popLimit);
    EXPECT_FLOAT_EQ(30.0f, sheet.getDisappearDistance());
    EXPECT_FLOAT_EQ(1.0f, sheet.encounterRateFactor);
    EXPECT_EQ(10000000, SceneDataSheet::getLongWait());
    // Base 5 with a random width of 6 gives 5 + 0..5, hence six different waits from 5 to 10. With
    // 1000 draws, missing one of six equally likely values is practically impossible.
    std::map<std::int32_t, int> seen;
    for (int i = 0; i < 1000; ++i) ++seen[sheet.drawPopWait(0)];
    ASSERT_EQ(6u, seen.size());
    EXPECT_EQ(5, seen.begin()->first);
    EXPECT_EQ(10, seen.rbegin()->first);
}

TEST_F(SceneDataSheetEncountTest, SheetRowsSetTheConstantsAndABadRangeDrawsTheBaseAlone) {
    // A width of 0 and both negative widths must leave the base untouched: 4.0 with -2.0 stays 4
    // instead of dropping to 3 or 2. Fifty draws per case show that no randomness is left.
    struct Case {
        const char* rows;
        std::int32_t expected;
    } cases[] = {
        {"row aa_pop_tbase 3.0 0 \"\" 0 0 0\nrow aa_pop_trand 0.0 0 \"\" 0 0 0\n", 3},
        {"row aa_pop_tbase 4.0 0 \"\" 0 0 0\nrow aa_pop_trand -2.0 0 \"\" 0 0 0\n", 4},
        {"row aa_pop_tbase 4.0 0 \"\" 0 0 0\nrow aa_pop_trand -1.0 0 \"\" 0 0 0\n", 4},
    };
    for (const Case& c : cases) {
        auto sheet = sheetWithConstants(c.rows);
        for (int i = 0; i < 50; ++i) ASSERT_EQ(c.expected, sheet->drawPopWait(0)) << c.rows;
    }
    // The integer constant is expected as 30 for 30.9, not rounded up to 31, while the float row
    // keeps its fraction. The 0.5 differs from the default 0.2, which proves that an appended row
    // reaches the constants.
    auto sheet = sheetWithConstants("row aa_rare_add 30.9 0 \"\" 0 0 0\nrow aa_pop_up 0.5 0 \"\" 0 0 0\n");
    EXPECT_EQ(30, sheet->rareAdd);
    EXPECT_FLOAT_EQ(0.5f, sheet->popUp);
}

TEST_F(SceneDataSheetEncountTest, TheTableFlagGivesTheFirstPopWaitAndClearsThePendingFlag) {
    SceneDataSheet sheet;
    sheet.firstPopPending = true;
    EXPECT_EQ(1, sheet.drawPopWait(1));
    EXPECT_FALSE(sheet.firstPopPending);
    // The pending flag is already clear here and the wait is still 1, so it is the argument, not
    // the flag, that selects the first wait.
    EXPECT_EQ(1, sheet.drawPopWait(1));
}

// ---- Rare encounters ----

TEST_F(SceneDataSheetEncountTest, RareSwitchesRefuseAreasOutsideTheTableAndUnknownNames) {
    SceneDataSheet sheet;
    ASSERT_TRUE(sheet.registerRareEncounter(4, name("rare_a")));
    ASSERT_TRUE(sheet.registerRareEncounter(4, name("rare_b")));
    printed();
    // The table holds areas 0..49: 50 is the first index past its end, -1 the first before it.
    // Both calls must report the area, hence the two messages expected per round.
    for (std::int32_t area : {50, -1, 1000}) {
        sheet.setRareEncounterEnabled(area, name("rare_a"), 1);
        sheet.removeRareEncounter(area, name("rare_a"));
        const std::string text = printed();
        EXPECT_EQ(2u, count(text, "BtRareEncountAreaAtrサイズオーバー[MAX:50][" + std::to_string(area) + "]"))
            << text;
    }
    // Registration leaves an entry disabled, and the refused calls above must not have touched
    // area 4.
    EXPECT_EQ(0, sheet.npcs().rare[4].first->enabled);
    sheet.setRareEncounterEnabled(4, name("nobody"), 1);
    EXPECT_NE(std::string::npos, printed().find("BtRareEncountAreaAtrが登録されていません[4 : nobody]"));
    // Any non-zero argument is meant to end as a plain 1, which the 7 checks. rare_b is found
    // through last because entries are appended in the order of registration.
    sheet.setRareEncounterEnabled(4, name("rare_b"), 7);
    EXPECT_EQ(1, sheet.npcs().rare[4].last->enabled);
    // Removing an unknown name is silent and leaves the count alone, unlike enabling one, which is
    // reported.
    sheet.removeRareEncounter(4, name("nobody"));
    EXPECT_EQ(2, sheet.npcs().rare[4].count);
    EXPECT_EQ("", printed());
    sheet.removeRareEncounter(4, name("rare_a"));
    ASSERT_EQ(1, sheet.npcs().rare[4].count);
    // With the head gone, rare_b becomes the first entry and its prev must be null. Removing it as
    // well has to clear both ends of the list, or a later registration would link to a dead entry.
    EXPECT_EQ(name("rare_b"), sheet.npcs().rare[4].first->name);
    EXPECT_EQ(nullptr, sheet.npcs().rare[4].first->prev);
    sheet.removeRareEncounter(4, name("rare_b"));
    EXPECT_EQ(nullptr, sheet.npcs().rare[4].first);
    EXPECT_EQ(nullptr, sheet.npcs().rare[4].last);
}

// ---- Table resolution ----

TEST_F(SceneDataSheetEncountTest, TheChainResolvesByGroupAndAttribute) {
    // The rows form the chain tab_a -> tab_b, with tab_c standing alone in group 5. work[100] of
    // the double selects the group, 0 at first, and a row left without an attribute carries the
    // pattern 31.
    TableRow first{"tab_a", {}, {}, "", "tab_b"};
    TableRow second{"tab_b", {}, {}, "", ""};
    second.attribute = 2;
    TableRow otherGroup{"tab_c", {}, {}, "", ""};
    otherGroup.group = 5;
    auto sheet = sheetWith({first, second, otherGroup});
    sheet->requestedAttributeId = 2;
    // The request for attribute 2 passes over tab_a, whose pattern 31 is no direct match for it,
    // and stops at tab_b.
    EXPECT_EQ(name("tab_b"), sheet->resolveBattleSceneTable(name("tab_a")));
    // work[102] counts resolutions: one that takes no alternate raises it, here from 0 to 1.
    EXPECT_EQ(1, db_.work[102]);
    // No attribute asked for: the pattern 31 matches at once.
    sheet->requestedAttributeId = -1;
    EXPECT_EQ(name("tab_a"), sheet->resolveBattleSceneTable(name("tab_a")));
    // Attribute 7 matches nothing: the first pattern-31 row of the group is the fallback.
    sheet->requestedAttributeId = 7;
    EXPECT_EQ(name("tab_a"), sheet->resolveBattleSceneTable(name("tab_a")));
    EXPECT_EQ("", printed());
    // No row of the group: reported, the key comes back.
    EXPECT_EQ(name("tab_c"), sheet->resolveBattleSceneTable(name("tab_c")));
    EXPECT_NE(std::string::npos,
              printed().find("存在しないバトルシーンテーブルが呼ばれた(tab_c - flag:0 - attribute:7)"));
    // Switching the group to 5 makes the same key resolve without a report, although attribute 7
    // is still requested: tab_c is now its group's pattern-31 fallback.
    db_.work[100] = 5;
    EXPECT_EQ(name("tab_c"), sheet->resolveBattleSceneTable(name("tab_c")));
    EXPECT_EQ("", printed());
}

TEST_F(SceneDataSheetEncountTest, AnAlternateIsTakenByCountAndChance) {
    TableRow base{"tab_a", {}, {}, "tab_alt", ""};
    base.minimum = 2;
    base.chance = 0;  // every draw 1..100 is above it
    TableRow alt{"tab_alt", {}, {}, "", ""};
    TableRow sure{"tab_sure", {}, {}, "tab_alt", ""};
    sure.minimum = 2;
    sure.chance = 100;
    TableRow missing{"tab_miss", {}, {}, "tab_gone", ""};
    auto sheet = sheetWith({base, alt, sure, missing});
    // Count below the minimum: the alternate without a draw, and the count starts again.
    db_.work[102] = 1;
    // The count 1 is below the minimum 2, so the alternate is taken even though the chance of 0
    // could never grant it.
    EXPECT_EQ(name("tab_alt"), sheet->resolveBattleSceneTable(name("tab_a")));
    EXPECT_EQ(0, db_.work[102]);
    // Count above the minimum and a draw above the chance: the key stays, the count goes on.
    db_.work[102] = 5;
    EXPECT_EQ(name("tab_a"), sheet->resolveBattleSceneTable(name("tab_a")));
    EXPECT_EQ(6, db_.work[102]);
    // A chance of 100 always passes.
    EXPECT_EQ(name("tab_alt"), sheet->resolveBattleSceneTable(name("tab_sure")));
    EXPECT_EQ(0, db_.work[102]);
    // An alternate naming no row keeps the key.
    EXPECT_EQ(name("tab_miss"), sheet->resolveBattleSceneTable(name("tab_miss")));
}

TEST_F(SceneDataSheetEncountTest, ACycleOfNextNamesEndsWithTheReport) {
    // The current group is 0 and the rows belong to 3 and 4, so neither can end the walk, and the
    // next names lead from a to b and back. The walk must notice this by itself and return the key
    // it was given.
    TableRow a{"tab_a", {}, {}, "", "tab_b"};
    a.group = 3;
    TableRow b{"tab_b", {}, {}, "", "tab_a"};
    b.group = 4;
    auto sheet = sheetWith({a, b});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(name("tab_a"), sheet->resolveBattleSceneTable(name("tab_a")));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_NE(std::string::npos, printed().find("存在しないバトルシーンテーブルが呼ばれた(tab_a - flag:0 - attribute:-1)"));
}

// ---- Battle-scene choice ----

TEST_F(SceneDataSheetEncountTest, WeightsPickSlotsInProportion) {
    // The positive weights add up to 4, so scene 101 should come up three times as often as 103
    // and the two slots of weight 0 not at all. Slot flags are one bit per slot: 0x8 is bit 3, the
    // slot of scene 103.
    TableRow row{"tab_w", {100, 101, 102, 103}, {0, 3, 0, 1}, "", ""};
    row.slotFlags = 0x8u;
    auto sheet = sheetWith({row});
    std::map<std::int32_t, int> seen;
    for (int i = 0; i < 4000; ++i) {
        BattleSceneChoice choice;
        ++seen[sheet->chooseBattleScene(name("tab_w"), &choice)];
        ASSERT_EQ(0, choice.extinct);
    }
    EXPECT_EQ(0, seen[100]);
    EXPECT_EQ(0, seen[102]);
    EXPECT_EQ(4000, seen[101] + seen[103]);
    // About 3000 against 1000 draws are expected; the tolerance accepts ratios from 2.65 to 3.35.
    EXPECT_NEAR(3.0, double(seen[101]) / seen[103], 0.35);
    BattleSceneChoice choice;
    // Draws until 103 appears, so that choice describes slot 3 when its flag is read. Missing it
    // 200 times in a row has the probability 0.75 to the power of 200.
    for (int i = 0; i < 200 && sheet->chooseBattleScene(name("tab_w"), &choice) != 103; ++i) {}
    EXPECT_EQ(1, choice.slotFlag);
}

TEST_F(SceneDataSheetEncountTest, AllCandidatesExtinctReportWithoutADraw) {
    // Scene 100 has weight 0 and is no candidate, which leaves 101 alone. State 3 marks its
    // monster as extinct, so nothing remains to draw from, yet the table's flag is still passed
    // on.
    TableRow row{"tab_x", {100, 101}, {0, 5}, "", ""};
    row.tableFlag = true;
    auto sheet = sheetWith({row});
    db_.scenes[101] = {"m_dodo"};
    db_.states["m_dodo"] = 3;
    BattleSceneChoice choice;
    EXPECT_EQ(-1, sheet->chooseBattleScene(name("tab_x"), &choice));
    EXPECT_EQ(1, choice.extinct);
    EXPECT_EQ(1, choice.tableFlag);
    EXPECT_NE(std::string::npos,
              printed().find("今のテーブル<tab_x>にあるバトルシーンはすべて絶滅状態になっているようです！"));
    // A table with no positive weight: -1 without a report.
    TableRow none{"tab_none", {100}, {0}, "", ""};
    sheet = sheetWith({none});
    EXPECT_EQ(-1, sheet->chooseBattleScene(name("tab_none"), &choice));
    // The same choice object held 1 after the previous call, so this also shows that extinct is
    // reset on each choice.
    EXPECT_EQ(0, choice.extinct);
    EXPECT_EQ("", printed());
    EXPECT_EQ(-1, sheet->chooseBattleScene(name("tab_gone"), &choice));
    EXPECT_NE(std::string::npos, printed().find("存在しないバトルシーンテーブルが呼ばれた(tab_gone)"));
}

TEST_F(SceneDataSheetEncountTest, LastOneSpeciesReplaceTheScene) {
    // State 2 marks a last-one species. The scene lists m_a twice, and m_c has no state, so the
    // replacements are 900 for m_a and 901 for m_b.
    TableRow row{"tab_l", {200}, {1}, "", ""};
    auto sheet = sheetWith({row});
    db_.scenes[200] = {"m_a", "m_b", "m_a", "m_c"};
    db_.states = {{"m_a", 2}, {"m_b", 2}};
    db_.lastOne = {{"m_a", 900}, {"m_b", 901}};
    std::map<std::int32_t, int> seen;
    for (int i = 0; i < 2000; ++i) {
        BattleSceneChoice choice;
        ++seen[sheet->chooseBattleScene(name("tab_l"), &choice)];
    }
    EXPECT_EQ(2000, seen[900] + seen[901]);
    // A ratio near 1 shows that a species counts once however often the scene lists it; counting
    // the listings would give 2.
    EXPECT_NEAR(1.0, double(seen[900]) / seen[901], 0.2);

    // A species without its monster-book row keeps the scene, reported.
    db_.lastOne.clear();
    std::int32_t id = 200, weight = 4;
    EXPECT_EQ(1, sheet->checkBattleScene(&id, &weight));
    EXPECT_EQ(200, id);
    EXPECT_EQ(4, weight);
    EXPECT_NE(std::string::npos, printed().find("has no monster-book row"));

    // A last-one species the scenario still needs: 2 with the weight 0.
    db_.needed["m_b"] = true;
    // Both values are passed by pointer and may be overwritten, so they are set again before each
    // check.
    id = 200, weight = 4;
    EXPECT_EQ(2, sheet->checkBattleScene(&id, &weight));
    EXPECT_EQ(0, weight);
    EXPECT_NE(std::string::npos, printed().find("モンスター<m_b>はラストワン状態になっているが"));
    BattleSceneChoice choice;
    // Its only slot excluded, the table ends in the all-extinct report.
    EXPECT_EQ(-1, sheet->chooseBattleScene(name("tab_l"), &choice));
    // extinct is also set when the slots were excluded for a needed last-one species, although no
    // monster here is in state 3.
    EXPECT_EQ(1, choice.extinct);
}

TEST_F(SceneDataSheetEncountTest, ForcingTheIdOrTheSlot) {
    TableRow row{"tab_f", {300, 301, 302}, {1, 1, 0}, "", ""};
    auto sheet = sheetWith({row});
    BattleSceneChoice choice;
    // A forced id bypasses the table altogether: "whatever" names no row and the id names no known
    // scene, yet it comes back unchanged with the table flag set. The value -1 switches forcing
    // off again.
    sheet->forcedBattleSceneId = 4242;
    EXPECT_EQ(4242, sheet->chooseBattleScene(name("whatever"), &choice));
    EXPECT_EQ(1, choice.tableFlag);
    sheet->forcedBattleSceneId = -1;

    // The row has three slots, so index 12 is reported and the choice falls back to the weighted
    // draw between 300 and 301.
    sheet->forcedBattleSceneSlot = 12;
    const std::int32_t id = sheet->chooseBattleScene(name("tab_f"), &choice);
    EXPECT_TRUE(id == 300 || id == 301) << id;
    EXPECT_NE(std::string::npos, printed().find("バトルシーンテーブルに指定のインデックスがない(tab_f - 12)"));
    // A slot of weight 0 is missing too.
    sheet->forcedBattleSceneSlot = 2;
    sheet->chooseBattleScene(name("tab_f"), &choice);
    EXPECT_NE(std::string::npos, printed().find("(tab_f - 2)"));

    // The forced slot's own id even when it holds an extinct or a last-one monster.
    db_.scenes[301] = {"m_gone", "m_last"};
    db_.states = {{"m_gone", 3}, {"m_last", 2}};
    db_.lastOne["m_last"] = 999;
    sheet->forcedBattleSceneSlot = 1;
    // Slot 1 returns its own 301, not the replacement 999 that a weighted choice could give for
    // m_last. The extinct monster is merely flagged and reported.
    EXPECT_EQ(301, sheet->chooseBattleScene(name("tab_f"), &choice));
    EXPECT_EQ(1, choice.extinct);
    EXPECT_NE(std::string::npos, printed().find("選択されたバトルシーン<btsc00301>に絶滅しているモンスターがいますよー"));
    // With the extinct state removed, the last-one monster alone still sets extinct for a forced
    // slot.
    db_.states = {{"m_last", 2}};
    EXPECT_EQ(301, sheet->chooseBattleScene(name("tab_f"), &choice));
    EXPECT_EQ(1, choice.extinct);
}

}  // namespace
}  // namespace vireo::scene::test
