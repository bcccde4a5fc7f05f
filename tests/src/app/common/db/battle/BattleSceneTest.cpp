// Battle scenes with their placement sheets, battle states and status effects, over sheets
// written with vireo-pack's sheet writer.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleScene.h>
#include <app/common/db/battle/DatabaseBattleState.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugOptions.h>

#include <string>
#include <vector>

#include "../DbSheetFixture.h"

using namespace vireo;
using namespace vireo::db;
using namespace vireo::db::test;

namespace {

// Linear search that turns a field name into its index in the descriptor array, which is then used
// as the index into layouts(). K is deduced from the array reference, so the loop cannot pass the
// end. The first match wins.
template <std::size_t K>
std::size_t position(const char* const (&descriptors)[K], const char* n) {
    for (std::size_t i = 0; i < K; ++i)
        if (std::string(descriptors[i]) == n) return i;
    // A name that is not found marks the test as failed but does not stop it. The caller goes on
    // with index 0, so a layout mismatch reported after this line belongs to field 0 and not to
    // the field asked for.
    ADD_FAILURE() << n;
    return 0;
}

class BattleSceneTest : public DbSheetTest {
protected:
    // Builds n enemy rows of kind 1, where row i has the plain x value i and the shifted x value
    // 100 + i. n must not be above 25, the length of kNames, because the loop does not check it.
    static std::vector<Placement> enemies(int n) {
        static const char* const kNames[] = {"e00", "e01", "e02", "e03", "e04", "e05", "e06", "e07", "e08",
                                             "e09", "e10", "e11", "e12", "e13", "e14", "e15", "e16", "e17",
                                             "e18", "e19", "e20", "e21", "e22", "e23", "e24"};
        std::vector<Placement> rows;
        for (int i = 0; i < n; ++i) rows.push_back({kNames[i], 1, float(i), float(100 + i)});
        return rows;
    }
    // A scene row with the first specCount enemy specs "s1".."s10".
    static Row scene(const char* name, int specCount, std::map<std::string, std::string> extra = {}) {
        // The prefix changes along the row (s, s10, s8), so the names are listed and not built
        // from the index. specCount must stay within these ten.
        static const char* const kSpecFields[] = {
            "sEntryBtChSpec1",  "s10EntryBtChSpec2", "s10EntryBtChSpec3", "s10EntryBtChSpec4",
            "s8EntryBtChSpec5", "s8EntryBtChSpec6",  "s8EntryBtChSpec7",  "s8EntryBtChSpec8",
            "s8EntryBtChSpec9", "s8EntryBtChSpec10"};
        Row row{name, std::move(extra)};
        // This runs after extra has been taken over, so it overwrites a spec field given in extra.
        // A test that wants other spec names has to set them on the returned row.
        for (int i = 0; i < specCount; ++i) row.values[kSpecFields[i]] = "s" + std::to_string(i + 1);
        return row;
    }
};

// Compares the computed field places with fixed numbers, so that a field added, removed or resized
// ahead of one of these fields fails here.
TEST_F(BattleSceneTest, SheetLayoutsKeepThePlacesOtherReadersUse) {
    using Scene = SheetReader<ds::schema::kBtSceneFields, kSheetBattleScene>;
    using Status = SheetReader<ds::schema::kStatusEffectFields, kSheetStatusEffect>;
    using State = SheetReader<ds::schema::kBtStateFields, kSheetBattleState>;
    // Writes a place as "absolute bit/width". Word 5, bit 24, width 8 becomes "184/8", since 5 *
    // 32 + 24 = 184.
    auto at = [](const ds::FieldLayout& f) {
        return std::to_string(f.word * 32 + f.bit) + "/" + std::to_string(f.width);
    };
    auto scene = [&](const char* n) { return at(Scene::layouts()[position(ds::schema::kBtSceneFields, n)]); };
    auto status = [&](const char* n) {
        return at(Status::layouts()[position(ds::schema::kStatusEffectFields, n)]);
    };
    // The battle music lists are bytes 66 and 67, list columns 13 and 14; the death-zone flag is bit 27.
    EXPECT_EQ(scene("s8BtlBgm0"), std::to_string(66 * 8) + "/8");
    EXPECT_EQ(scene("s8BtlBgm1"), std::to_string(67 * 8) + "/8");
    // The column is a separate number from the bit place and is checked on its own: bytes 66 and
    // 67 are next to each other, and so are columns 13 and 14.
    EXPECT_EQ(Scene::layouts()[fieldIndex(ds::schema::kBtSceneFields, "s8BtlBgm0")].column, 13);
    EXPECT_EQ(Scene::layouts()[fieldIndex(ds::schema::kBtSceneFields, "s8BtlBgm1")].column, 14);
    EXPECT_EQ(Scene::layouts()[fieldIndex(ds::schema::kBtSceneFields, "u1NoEnhanceDeathZone")].bit, 27);
    EXPECT_EQ(status("i16SysIdx"), "64/16");
    EXPECT_EQ(status("i16GroupNo"), "80/16");
    // These three share word 3, which starts at bit 96: one bit at 27, two at 28 and one at 30. A
    // wider u2UseSlot would push u1KeepSlot off its place.
    EXPECT_EQ(status("u1RsvFlg3"), "123/1");
    EXPECT_EQ(status("u2UseSlot"), "124/2");
    EXPECT_EQ(status("u1KeepSlot"), "126/1");
    EXPECT_EQ(status("u8IconId"), "128/8");
    EXPECT_EQ(status("i16AntiGroup"), "140/16");
    EXPECT_EQ(status("u8StatusModKind1"), std::to_string(5 * 32 + 24) + "/8");
    EXPECT_EQ(status("u4StatusModExp"), std::to_string(6 * 32 + 20) + "/4");
    EXPECT_EQ(status("i16StatusModExpArg"), std::to_string(7 * 32 + 16) + "/16");
    EXPECT_EQ(State::layouts()[fieldIndex(ds::schema::kBtStateFields, "fBrkAddEff12Rate4")].word, 79);
}

// load() takes a scene number and a number of repeats. The four scenes cover fewer rows than
// specs, enough rows for the repeats, too few rows for them, and no placement sheet at all.
TEST_F(BattleSceneTest, CountsFollowTheEnemySheetAndReportEachCut) {
    addSheet("r_bt_scene", {scene("btsc00001", 4, {{"u4BtChInitSetNum", "4"}}),
                            scene("btsc00002", 3, {{"s8BtChEntryId", "enemies_a"}}),
                            scene("btsc00003", 3, {{"s8BtChEntryId", "enemies_b"}}),
                            scene("btsc00004", 3, {{"s8BtChEntryId", "missing_sheet"}})});
    // Scene 1 names no enemy sheet, so its placements are looked up under the scene's own name.
    // Scenes 2 to 4 name theirs in s8BtChEntryId.
    addPlacements("btsc00001", enemies(2));
    addPlacements("enemies_a", enemies(5));
    addPlacements("enemies_b", enemies(4));

    BattleSceneInfo info;
    captureReports();
    // Four specs meet two rows, so the enemy count drops to 2. The set number 4 is then larger
    // than that count and is cut to 2 as well.
    ASSERT_EQ(info.load(1, 0), 0);
    EXPECT_EQ(info.getEnemyCount(), 2);
    EXPECT_EQ(info.getPlacementCount(), 2);
    // The enemy count is already cut to the rows, so the cut reported is the one against the set number.
    std::string r = reports();
    // The expected text says that there are more placement entries than characters and that the
    // number is cut to the characters. The text on the next check is for too few entries and must
    // not appear.
    EXPECT_EQ(count(r, "配置情報数がキャラ数より多いのでキャラ数に合わせます"), 1u);
    EXPECT_EQ(count(r, "配置情報数が配置キャラ数より少ないので"), 0u);

    ASSERT_EQ(info.load(2, 2), 0);  // 3 placed + 2 repeats of the third chara spec
    EXPECT_EQ(info.getPlacedTotal(), 5);
    EXPECT_EQ(info.getEnemyTotal(), 5);
    // Reading the reports also empties them: the text of the first load is gone here, so the empty
    // string speaks for the second load alone.
    EXPECT_EQ(reports(), "");
    const char* const specs[] = {"s1", "s2", "s3", "s3", "s3"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(info.getPlacementSpec(i), name(specs[i])) << i;
    // Five placements are an odd number, so the formation is not shifted.
    EXPECT_FALSE(info.isShifted());

    // Four rows less three placed enemies leave one, so two requested repeats become one, and the
    // total of 4 is even again.
    ASSERT_EQ(info.load(3, 2), 0);  // only one row left for the repeats
    EXPECT_EQ(info.getRepeatCount(), 1);
    EXPECT_EQ(count(reports(), "配置情報数が配置リピートキャラ数より少ないので配置キャラ数を減らします"), 1u);
    EXPECT_TRUE(info.isShifted());  // 4 placements

    // A missing enemy sheet is no load failure: the result is still 0 and only the counts drop to
    // zero.
    ASSERT_EQ(info.load(4, 5), 0);  // no enemy sheet: nothing to place, nothing repeated
    EXPECT_EQ(info.getEnemyCount(), 0);
    EXPECT_EQ(info.getRepeatCount(), 0);
    // After a failed lookup the placement has to read as neutral, with -1 for kind and party slot,
    // so that callers do not take it for party slot 0.
    BattlePlacement p;
    EXPECT_FALSE(info.getPlacement(&p, 0));
    EXPECT_EQ(p.getKind(), -1);
    EXPECT_EQ(p.getPartySlot(), -1);
    EXPECT_EQ(p.getValue12(), 0);
}

// The count that decides is specs plus repeats. 3 + 1 = 4 is shifted although 3 alone is not, and
// 8 + 2 = 10 is not shifted because ten itself is outside the range. u1EvenNoShift turns the shift
// off for an even count.
TEST_F(BattleSceneTest, ShiftFollowsAnEvenCountBelowTen) {
    struct Case {
        int specs, repeats, rows;
        const char* noShift;
        bool shifted;
    } cases[] = {{4, 0, 4, "0", true},  {4, 0, 4, "1", false}, {10, 0, 10, "0", false},
                 {3, 0, 3, "0", false}, {3, 1, 4, "0", true},  {8, 2, 10, "0", false}};
    for (const Case& c : cases) {
        addSheet("r_bt_scene", {scene("btsc00007", c.specs, {{"u1EvenNoShift", c.noShift}})});
        addPlacements("btsc00007", enemies(c.rows));
        BattleSceneInfo info;
        ASSERT_EQ(info.load(7, c.repeats), 0);
        EXPECT_EQ(info.isShifted(), c.shifted) << c.specs << "+" << c.repeats << " " << c.noShift;
        // Each round uses the same placement sheet name with its own number of rows, so the sheet
        // is removed before the next round adds it again.
        ds::DatasheetManager::instance()->removeSheet(name("btsc00007"));
    }
}

TEST_F(BattleSceneTest, PlacementsGivePartySlotsThenEnemiesWithTheirPositions) {
    addSheet("r_bt_scene", {scene("btsc00005", 2, {{"s8PartyEntryId", "party_pos"}})});
    // Party rows: kind 0, slot in bits 8-11 (0xF is slot -1); an enemy row in the party sheet is not a party
    // row.
    addPlacements("party_pos", {{"p_minus", 0xF00u, 9, 9},
                                {"p1", 0x100u, 1, 11},
                                {"p0", 0x000u, 0, 10},
                                {"p0_again", 0x000u, 7, 7},
                                {"enemy_here", 0x001u, 8, 8}});
    // The first number packs several values. In 0x12AB01 the low byte 0x01 is the kind, bits 8-11
    // hold 0xB, bits 12-19 hold 0x2A and the bits from 20 hold 1. In 0x1002 the kind is 2, which
    // counts as an enemy too.
    addPlacements("btsc00005",
                  {{"e_a", 0x12AB01u, 1, 101}, {"party_here", 0, 5, 5}, {"e_b", 0x1002u, 2, 102}});
    BattleSceneInfo info;
    ASSERT_EQ(info.load(5, 0), 0);
    // Four of the five party rows have kind 0, including the one for slot -1 and the second one
    // for slot 0. With the two enemy rows this gives a total of 6.
    EXPECT_EQ(info.getPartyCount(), 4);
    EXPECT_EQ(info.getTotalCount(), 6);
    EXPECT_TRUE(info.isShifted());  // 2 placements

    BattlePlacement p;
    // Party indexes are matched by slot and not by row order: index 0 finds the third row of the
    // sheet.
    ASSERT_TRUE(info.getPlacement(&p, 0));
    EXPECT_EQ(p.getRowName(), name("p0"));  // the first row of slot 0
    EXPECT_TRUE(p.getSpec().isEmpty());
    EXPECT_TRUE(p.isPlaced());
    // The scene as a whole is shifted, but a party placement is not. Its x is therefore the plain
    // value 0 and not the shifted value 10.
    EXPECT_FALSE(p.isShifted());
    EXPECT_EQ(p.getPosition().x, 0.0f);
    ASSERT_TRUE(info.getPlacement(&p, 1));
    EXPECT_EQ(p.getRowName(), name("p1"));
    EXPECT_FALSE(info.getPlacement(&p, 2));  // no row for slot 2 or 3
    EXPECT_FALSE(info.getPlacement(&p, -1));

    // Enemies follow the four party entries, so index 4 is enemy 0 and index 5 is enemy 1.
    ASSERT_TRUE(info.getPlacement(&p, 4));  // enemy 0
    EXPECT_EQ(p.getRowName(), name("e_a"));
    EXPECT_EQ(p.getSpec(), name("s1"));
    EXPECT_EQ(p.getKind(), 1);
    EXPECT_EQ(p.getPartySlot(), -5);  // 0xB as a signed 4-bit value
    EXPECT_EQ(p.getValue12(), 0x2A);
    EXPECT_EQ(p.getValue20(), 1);
    EXPECT_TRUE(p.isShifted());  // below the sheet's row count - 1
    // A shifted placement takes the second x value of its row, 101, in place of the first, 1.
    EXPECT_EQ(p.getPosition().x, 101.0f);
    EXPECT_EQ(p.getPosition().y, 5.0f);
    EXPECT_EQ(p.getPosition().w, 1.0f);
    EXPECT_EQ(p.getAngle(), 1010.0f);
    ASSERT_TRUE(info.getPlacement(&p, 5));  // enemy 1 skips the party row between
    EXPECT_EQ(p.getRowName(), name("e_b"));
    EXPECT_EQ(p.getSpec(), name("s2"));
    EXPECT_EQ(p.getPartySlot(), 0);
    EXPECT_EQ(p.getValue12(), 1);
    // The row count here includes the party row: 1 is below 3 - 1. Counting the two enemy rows
    // alone would give 1 < 1 and no shift.
    EXPECT_TRUE(p.isShifted());  // index 1 of 3 rows
    // Index 6 equals the total count, so it is the first one past the end.
    EXPECT_FALSE(info.getPlacement(&p, 6));
}

// Goes from failed loads to a scene with many fields set and then to one with almost none, all on
// the same info object, so values left over from an earlier load would show up.
TEST_F(BattleSceneTest, MissingScenesAndRowFields) {
    addSheet("r_bt_scene", {scene("btsc00009", 1,
                                  {{"u6TutNo", "21"},
                                   {"u1NoOpening", "1"},
                                   {"u1Seamless", "1"},
                                   {"u1ContToNext", "1"},
                                   {"u1Flag3", "1"},
                                   {"u4FinType", "5"},
                                   {"u1NoMove", "1"},
                                   {"u1NoEnhanceDeathZone", "1"},
                                   {"fForcePopPositionY", "2.5"},
                                   {"u4FinCond0", "2"},
                                   {"i16FinCondArg0", "-3"},
                                   {"sFinCondEntry0", "boss"},
                                   {"sDropItem0", "potion"},
                                   {"u8NumDrop0", "3"},
                                   {"u16DropProb0", "2500"},
                                   {"u1RareDrop0", "1"},
                                   {"sDebugStr", "\"debug text\""},
                                   {"sMapSetId1", "mapset_b"},
                                   {"sBtSpaceId", "space"}}),
                            scene("btsc00010", 1, {{"u6TutNo", "20"}})});
    addPlacements("btsc00009", enemies(1));
    BattleSceneInfo info;
    captureReports();
    // A negative number is refused without a report, while a number that has no row is refused
    // with one that names the scene.
    EXPECT_EQ(info.load(-1, 0), -1);
    EXPECT_EQ(reports(), "");
    EXPECT_EQ(info.load(42, 0), -1);
    EXPECT_EQ(count(reports(), "バトルシーンデータ<btsc00042>がロードされていません"), 1u);
    EXPECT_EQ(info.getSceneNumber(), -1);
    EXPECT_EQ(info.getTotalCount(), 0);
    // u1NoOpening is a negative flag, so an unset flag normally means that there is an opening.
    // Without a bound scene the answer must still be false.
    EXPECT_FALSE(info.hasOpening());
    EXPECT_TRUE(info.getBattleSpaceName().isEmpty());

    ASSERT_EQ(info.load(9, 0), 0);
    EXPECT_EQ(info.getStoredName(), name("btsc00009"));
    // A tutorial number above the limit becomes 0 and is not cut down to the limit. 20 is still
    // accepted, as scene 10 shows further down.
    EXPECT_EQ(info.getTutorialNumber(), 0);
    EXPECT_EQ(count(reports(), "チュートリアル番号が最大値を超えています<21>"), 1u);
    EXPECT_FALSE(info.hasOpening());
    EXPECT_TRUE(info.hasEnding());
    EXPECT_TRUE(info.isSeamless());
    EXPECT_FALSE(info.hidesResult());
    EXPECT_TRUE(info.continuesToNext());
    EXPECT_FALSE(info.continuesFromPrevious());
    EXPECT_TRUE(info.getFlag3());
    EXPECT_FALSE(info.getFlag0());
    EXPECT_EQ(info.getFinishType(), 5);
    EXPECT_EQ(info.getFlags(), kSceneNoMove | kSceneNoEnhanceDeathZone);
    // Only y is given in the sheet; w is 1 all the same, so the result can be used as a point.
    EXPECT_EQ(info.getPosition().y, 2.5f);
    EXPECT_EQ(info.getPosition().w, 1.0f);
    BattleFinishCondition finish{};
    EXPECT_TRUE(info.getFinishCondition(&finish, 0));
    EXPECT_EQ(finish.condition, 2);
    EXPECT_EQ(finish.argument, -3);
    EXPECT_EQ(finish.entry, name("boss"));
    BattleSceneDrop drop{};
    EXPECT_TRUE(info.getDrop(&drop, 0));
    EXPECT_EQ(drop.item, name("potion"));
    EXPECT_EQ(drop.count, 3);
    EXPECT_EQ(drop.chance, 2500);
    EXPECT_TRUE(drop.rare);
    // Six bytes hold five characters and the terminating zero, so "debug text" is cut to "debug".
    // The quotes in the sheet value are not part of the text.
    char text[6];
    info.getDebugText(text, sizeof text);
    EXPECT_STREQ(text, "debug");
    // The two map set names are separate fields: a value in sMapSetId1 does not stand in for the
    // first one when that is empty.
    EXPECT_TRUE(info.getMapSetName().isEmpty());
    EXPECT_EQ(info.getMapSetName2(), name("mapset_b"));
    EXPECT_EQ(info.getBattleSpaceName(), name("space"));
    // Index 0 is the only finish condition and drop.
    EXPECT_EQ(reports(), "");
    // An index outside the table returns false and writes one report, for a negative index as
    // well, which gives two reports in all.
    EXPECT_FALSE(info.getFinishCondition(&finish, 1));
    EXPECT_FALSE(info.getDrop(&drop, -1));
    EXPECT_EQ(count(reports(), "DatabaseBattleScene/"), 2u);

    ASSERT_EQ(info.load(10, 0), 0);
    EXPECT_EQ(info.getTutorialNumber(), 20);
    // Index 0 is valid here, but a stored condition of 0 means that there is none, so false alone
    // does not tell a bad index from an unused entry.
    EXPECT_EQ(info.getFinishCondition(&finish, 0), false);  // condition 0
}

TEST_F(BattleSceneTest, BookNamesAndCollectedSpecs) {
    Row row = scene("btsc00011", 4);
    // Set on the finished row, because scene() would overwrite these fields with "s1" to "s4" if
    // they were passed as extra.
    row.values["sEntryBtChSpec1"] = "m700t";
    row.values["s10EntryBtChSpec2"] = "m750";
    row.values["s10EntryBtChSpec3"] = "unknown_spec";
    row.values["s10EntryBtChSpec4"] = "e_plain";
    addSheet("r_bt_scene", {row, scene("btsc00012", 10, {{"s8BtChEntryId", "many"}})});
    addPlacements("btsc00011", enemies(4));
    addPlacements("many", enemies(25));
    addSheet("r_bt_chspec", {{"m700t", {{"sCharaSpec", "c700"}}},
                             {"m750", {{"sCharaSpec", "c750"}}},
                             {"e_plain", {{"sCharaSpec", "c_plain"}}},
                             {"s1", {{"sCharaSpec", "c_s1"}}},
                             {"s2", {{"sCharaSpec", "c_s2"}}},
                             {"s3", {{"sCharaSpec", "c_s3"}}},
                             {"s4", {{"sCharaSpec", "c_s4"}}},
                             {"s10", {{"sCharaSpec", "c_s10"}}}});
    BattleSceneInfo info;
    ASSERT_EQ(info.load(11, 0), 0);
    // Some spec names have a book name of their own, as the first two do. The others, like
    // e_plain, are returned unchanged.
    EXPECT_EQ(info.getPlacementBookName(0), name("en_mon_0017"));
    EXPECT_EQ(info.getPlacementBookName(1), name("en_mon_0002"));
    EXPECT_EQ(info.getPlacementBookName(3), name("e_plain"));
    FixedName out[kBattleSceneCollectCapacity];
    ASSERT_EQ(info.collectBattleSpecs(out, true),
              3);  // no party members in this build; no row for unknown_spec
    EXPECT_EQ(out[0], name("m700t"));
    EXPECT_EQ(out[1], name("m750"));
    EXPECT_EQ(out[2], name("e_plain"));
    // This one gives the sCharaSpec value of each chara spec row where collectBattleSpecs gives
    // the row name. The order and the skipped unknown_spec are the same.
    ASSERT_EQ(info.collectCharaSpecs(out, false), 3);
    EXPECT_EQ(out[0], name("c700"));
    EXPECT_EQ(out[2], name("c_plain"));

    // 10 placed and 15 repeats of the tenth chara spec: 25 placements, 20 of them with a chara spec row; 19
    // names are kept, with one report.
    ASSERT_EQ(info.load(12, 15), 0);
    EXPECT_EQ(info.getPlacedTotal(), 25);
    // One element more than the capacity, filled with a known name. If the call wrote past its
    // capacity, the last check of this test would find another name there.
    FixedName many[kBattleSceneCollectCapacity + 1];
    many[kBattleSceneCollectCapacity] = name("guard");
    captureReports();
    EXPECT_EQ(info.collectBattleSpecs(many, false), kBattleSceneCollectCapacity);
    EXPECT_EQ(count(reports(), "DatabaseBattleScene/"), 1u);
    EXPECT_EQ(many[0], name("s1"));
    EXPECT_EQ(many[3], name("s4"));
    EXPECT_EQ(many[4], name("s10"));  // s5..s9 have no chara spec row
    // Repeats are kept as duplicates: after s1 to s4 in entries 0 to 3, entries 4 to 18 are all
    // s10. The twentieth name no longer fits.
    EXPECT_EQ(many[18], name("s10"));
    EXPECT_EQ(many[kBattleSceneCollectCapacity], name("guard"));
}

TEST_F(BattleSceneTest, ShortPlacementRowsReadAsAbsent) {
    addSheet("r_bt_scene", {scene("btsc00013", 2)});
    // A sheet at the placement version written with a shorter layout (kind and x only).
    const char* const shortFields[] = {"uKind", "fPosX"};
    // The version equals the expected one, so a version check would accept this sheet. Only the
    // size of its rows tells that the remaining fields are not there.
    const ds::DatasheetSchema shortSchema{kBattlePlacementVersion, 8, shortFields, nullptr, 2};
    addSheetText("sheet btsc00013\nversion " + std::to_string(kBattlePlacementVersion) +
                     "\nfield uKind\nfield fPosX\nrow a 1 1\nrow b 1 2\n",
                 "btsc00013", shortSchema);
    BattleSceneInfo info;
    // The load succeeds and the rows are left out of the count, so nothing reads fields beyond the
    // end of a short row.
    ASSERT_EQ(info.load(13, 0), 0);
    EXPECT_EQ(info.getEnemyCount(), 0);
    BattlePlacement p;
    EXPECT_FALSE(info.getPlacement(&p, 0));
}

TEST_F(BattleSceneTest, ReloadRebindsTheSceneByName) {
    addSheet("r_bt_scene", {scene("btsc00014", 1, {{"sBtSpaceId", "first"}})});
    BattleSceneInfo info;
    ASSERT_EQ(info.load(14, 0), 0);
    // The scene moves from the first row to the second. Keeping the old row index would bind
    // btsc00015, which has no space name, so the "second" read below proves a lookup by name.
    addSheet("r_bt_scene", {scene("btsc00015", 1), scene("btsc00014", 1, {{"sBtSpaceId", "second"}})});
    callReloadCallbacks();
    EXPECT_EQ(info.getBattleSpaceName(), name("second"));
    addSheet("r_bt_scene", {scene("btsc00015", 1)});
    callReloadCallbacks();
    // When the name is gone from the new sheet, the info becomes unbound and getters answer empty,
    // so it does not keep pointing into the old sheet.
    EXPECT_FALSE(info.isBound());
    EXPECT_TRUE(info.getBattleSpaceName().isEmpty());
}

// The flat lookups: the scene into the caller's record with its name and entry count, and
// the scene sheet only while both placement sheets are there.
TEST_F(BattleSceneTest, FlatLookupsLoadTheSceneAndCheckItsPlacementSheets) {
    addSheet("r_bt_scene", {scene("btsc00021", 2, {{"s8PartyEntryId", "party_21"}}),
                            scene("btsc00022", 1, {{"s8BtChEntryId", "gone_22"}})});
    addPlacements("btsc00021", enemies(3));
    BattleSceneInfo info;
    // Start values that no correct call would leave behind, so the checks show that both outputs
    // are really written.
    FixedName sceneName = name("junk");
    std::int32_t count = -5;
    EXPECT_EQ(0, findBattleSceneInfo(21, &info, &sceneName, 1, &count));
    EXPECT_EQ(name("btsc00021"), sceneName);
    EXPECT_EQ(2, count);  // two enemies, no party sheet yet, no repeats
    EXPECT_EQ(21, info.getSceneNumber());
    // The party sheet is missing: no sheet until it is loaded.
    EXPECT_EQ(nullptr, findBattleSceneSheet(21));
    addPlacements("party_21", {{"p0", 0x000u, 0, 0}});
    EXPECT_EQ(getResidentDatasheet(kSheetBattleScene), findBattleSceneSheet(21));
    // Without this check the comparison above would also pass if both sides were null.
    ASSERT_NE(nullptr, findBattleSceneSheet(21));
    EXPECT_EQ(0, findBattleSceneInfo(21, &info, &sceneName, 0, &count));
    // Two enemies and the one party row that has been added since the first call.
    EXPECT_EQ(3, count);
    // A scene whose enemy sheet is not loaded, a scene without a row, a negative number.
    EXPECT_EQ(nullptr, findBattleSceneSheet(22));
    captureReports();
    EXPECT_EQ(-1, findBattleSceneInfo(23, &info, &sceneName, 0, &count));
    // A failed lookup clears the name and the count, so the values from scene 21 do not remain in
    // the caller's variables.
    EXPECT_TRUE(sceneName.isEmpty());
    EXPECT_EQ(0, count);
    EXPECT_NE(std::string::npos, reports().find("btsc00023"));
    EXPECT_EQ(nullptr, findBattleSceneSheet(23));
    EXPECT_EQ(nullptr, findBattleSceneSheet(-1));
    // With a negative scene number, null is accepted for each of the outputs.
    EXPECT_EQ(-1, findBattleSceneInfo(-1, nullptr, nullptr, 0, nullptr));
}

TEST_F(BattleSceneTest, UnsettledLookupsAnswerAbsentWithOneLineEach) {
    addSheet("r_bt_scene", {scene("btsc00021", 2, {{"fForcePopPositionX", "4"}})});
    addPlacements("btsc00021", enemies(2));
    // The outputs start with nonzero values so that the zeros checked below must come from the
    // calls, even though the scene has a position of 4 in its row.
    Vector a{1, 2, 3, 4}, b{5, 6, 7, 8};
    std::int32_t value = 9;
    const FixedName entry = name("e00");
    captureReports();
    // The second round repeats the same calls to show that the answers stay the same and that no
    // second report line is added.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(getBattleScenePositions(&a, &b, 21));
        EXPECT_FALSE(isBattleSceneFlagged(21));
        EXPECT_FALSE(getBattleSceneValue(&value, 21, &entry, 0));
    }
    EXPECT_EQ(0.0f, a.x + a.y + a.z + a.w);
    EXPECT_EQ(0.0f, b.x + b.y + b.z + b.w);
    EXPECT_EQ(0, value);
    const std::string text = reports();
    for (const char* what : {"getBattleScenePositions", "isBattleSceneFlagged", "getBattleSceneValue"})
        EXPECT_LE(count(text, std::string("[DB] ") + what + ":"), 1u) << what;
}

class BattleStateTest : public DbSheetTest {};

TEST_F(BattleStateTest, BreaksRatesAndDefences) {
    // The value 77 is put in columns 15, 17 and 21, which must not be read. If one were used, the
    // status checks below would give 0.77 in place of 1.0.
    addSheet("r_bt_state", {{"state_a",
                             {{"u4AddBreakKind0", "0"},
                              {"u4AddBreakKind2", "3"},
                              {"u4AddBreakKind4", "5"},
                              {"fBrkAddEff12Rate4", "0.25"},
                              {"fBrkAddEff3Rate1", "2.5"},
                              {"u11ElemDefEx0", "150"},
                              {"u11ElemDefEx5", "2047"},
                              {"u11StatusDef0", "50"},
                              {"u11StatusDef14", "200"},
                              {"u11StatusDef15", "77"},
                              {"u11StatusDef16", "10"},
                              {"u11StatusDef17", "77"},
                              {"u11StatusDef18", "1"},
                              {"u11StatusDef20", "300"},
                              {"u11StatusDef21", "77"}}}});
    BattleStateInfo state;
    captureReports();
    EXPECT_FALSE(state.assign(name("no_state")));
    EXPECT_EQ(count(reports(), "バトルステート<no_state>がみつかりません"), 1u);
    EXPECT_EQ(state.getAddBreakKind(0), -1);  // unbound
    ASSERT_TRUE(state.assign(name("state_a")));
    EXPECT_EQ(state.getAddBreakKind(0), -1);
    // The sheet stores the kind plus one, with 0 for none: 3 reads as 2, 5 as 4 and 0 as -1.
    EXPECT_EQ(state.getAddBreakKind(2), 2);
    EXPECT_EQ(state.getAddBreakKind(4), 4);
    // The arguments come in the reverse order of the field name: (4, 12) reads fBrkAddEff12Rate4.
    EXPECT_EQ(state.getBreakEffectRate(4, 12), 0.25f);
    EXPECT_EQ(state.getBreakEffectRate(1, 3), 2.5f);
    // A valid index with no value in the sheet gives the stored 0.0. The neutral 1.0 is for
    // indexes outside the table.
    EXPECT_EQ(state.getBreakEffectRate(3, 1), 0.0f);
    EXPECT_FLOAT_EQ(state.getElementDefence(0), 1.5f);
    // Defences are stored in hundredths. 2047 is the largest value of an 11-bit field, which gives
    // 20.47.
    EXPECT_FLOAT_EQ(state.getElementDefence(5), 20.47f);
    EXPECT_EQ(state.getElementDefence(3), 1.0f);  // 0 reads as 1.0
    // Status 21 to 35 read columns 0 to 14, so 35 finds 200 and gives 2.0. Status 101, 103 and 105
    // read columns 16, 18 and 20. The other numbers listed give 1.0.
    struct StatusCase {
        int status;
        float value;
    } statuses[] = {{21, 0.5f},  {35, 2.0f},   {36, 1.0f},  {20, 1.0f},  {100, 1.0f}, {101, 0.1f},
                    {102, 1.0f}, {103, 0.01f}, {104, 1.0f}, {105, 3.0f}, {106, 1.0f}, {-1, 1.0f}};
    for (const StatusCase& c : statuses)
        EXPECT_FLOAT_EQ(state.getStatusDefence(c.status), c.value) << c.status;
    // A status without a column is a normal case and is not reported, unlike the bad indexes
    // below.
    EXPECT_EQ(reports(), "");

    // Indexes outside their tables answer the neutral value with a report.
    EXPECT_EQ(state.getAddBreakKind(5), -1);
    EXPECT_EQ(state.getAddBreakKind(-1), -1);
    EXPECT_EQ(state.getBreakEffectRate(5, 0), 1.0f);
    EXPECT_EQ(state.getBreakEffectRate(0, 13), 1.0f);
    EXPECT_EQ(state.getElementDefence(6), 1.0f);
    EXPECT_EQ(count(reports(), "DatabaseBattleState/"), 5u);
    EXPECT_EQ(BattleStateRow(state.record()).getAddBreakKind(2), 2);
}

TEST_F(BattleStateTest, StatusEffectsBySystemNumberAndTheirSlots) {
    std::vector<Row> rows;
    // The row names carry the sheet's own system index, so the table below can show which stored
    // index each requested number ends up at.
    for (int n : {0, 1, 38, 49, 54, 60, 69, 70, 71, 72, 73})
        rows.push_back({"sys" + std::to_string(n), {{"i16SysIdx", std::to_string(n)}}});
    rows.push_back({"slot_one", {{"u2UseSlot", "1"}, {"u1KeepSlot", "1"}, {"i16SysIdx", "55"}}});
    rows.push_back({"slot_two",
                    {{"u2UseSlot", "2"},
                     {"sSubEffId", "chained"},
                     {"i16GroupNo", "-4"},
                     {"i16AntiGroup", "-7"},
                     {"u8IconId", "53"},
                     {"u4IconFrame", "3"},
                     {"u4StatusModType", "2"},
                     {"u8StatusModKind1", "200"},
                     {"i16StatusModVal1", "-300"},
                     {"u4StatusModExp", "2"},
                     {"i16StatusModExpArg", "90"},
                     {"u1Bad", "1"}}});
    addSheet("r_status_eff", rows);
    struct Case {
        int n;
        const char* row;
    } cases[] = {{0, "sys0"},   {38, "sys38"}, {39, "sys60"}, {48, "sys69"}, {49, "sys49"},
                 {50, "sys73"}, {51, "sys72"}, {52, "sys70"}, {53, "sys71"}, {54, "sys54"}};
    StatusEffectInfo info;
    // The requested number is not always the stored one. 39 and 48 lead to rows 21 higher, 60 and
    // 69, while 50 to 53 go to 73, 72, 70 and 71. 0, 38, 49 and 54 stay as they are.
    for (const Case& c : cases) {
        EXPECT_TRUE(info.assignSystem(c.n)) << c.n;
        EXPECT_EQ(info.getStoredName(), name(c.row)) << c.n;
    }
    captureReports();
    // 55 is refused although the row slot_one stores that index, so the range is checked on the
    // number itself and not by what the sheet contains.
    EXPECT_FALSE(info.assignSystem(55));
    EXPECT_FALSE(info.assignSystem(-1));
    // A failed assignment also drops the row bound by the loop above.
    EXPECT_FALSE(info.isBound());
    EXPECT_EQ(count(reports(), "DatabaseBattleState/"), 2u);
    EXPECT_FALSE(info.assign(name("no_status")));  // quiet
    EXPECT_EQ(reports(), "");

    ASSERT_TRUE(info.assign(name("sys54")));
    EXPECT_EQ(info.getSystemIndex(), 54);
    ASSERT_TRUE(info.assign(name("sys0")));
    EXPECT_EQ(info.getSystemIndex(), 0);
    ASSERT_TRUE(info.assign(name("slot_one")));
    // The same 0 is returned for sys0, so a result of 0 does not prove that the effect is system
    // number 0.
    EXPECT_EQ(info.getSystemIndex(), 0);  // 55 is no system number
    EXPECT_TRUE(info.keepsSlot());
    // The debug word outlives this test, so the bit is saved here and put back below. The checks
    // between setting and restoring are EXPECT ones, because a failed ASSERT would return before
    // the restore.
    const bool flagWas = (debugOptionWord(0) & (1u << 27)) != 0;
    StatusEffectInfo two;
    ASSERT_TRUE(two.assign(name("slot_two")));
    EXPECT_TRUE(info.usesSlot());
    // A slot value of 2 counts only while debug bit 27 is set, whereas 1 counts either way. This
    // check needs the bit to be clear when the test starts.
    EXPECT_FALSE(two.usesSlot());
    setDebugOptionBits(0, 1u << 27, true);
    EXPECT_TRUE(info.usesSlot());
    EXPECT_TRUE(two.usesSlot());
    setDebugOptionBits(0, 1u << 27, flagWas);

    EXPECT_EQ(two.getSubEffect(), name("chained"));
    EXPECT_EQ(two.getGroup(), -4);
    EXPECT_EQ(two.getAntiGroup(), -7);
    EXPECT_EQ(two.getIcon(), 53);
    EXPECT_EQ(two.getIconFrame(), 3);
    EXPECT_EQ(two.getModifierType(0), 2);
    // 200 must come back positive from the 8-bit field, while the value next to it is signed and
    // keeps its minus sign.
    EXPECT_EQ(two.getModifierKind(1), 200);
    EXPECT_EQ(two.getModifierValue(1), -300);
    EXPECT_EQ(two.getCountingMode(), 2);
    EXPECT_EQ(two.getCountingInterval(), 90);
    EXPECT_TRUE(two.isBad());
    EXPECT_FALSE(two.canDispel());
    EXPECT_FALSE(two.keepsSlot());
    // The row view reads the same record directly, so it must agree with the info object that is
    // bound to it.
    EXPECT_EQ(StatusEffectRow(two.record()).getIcon(), 53);
}

}  // namespace
