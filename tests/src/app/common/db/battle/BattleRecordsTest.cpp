/*
 * Checks the typed accessors over rows of the battle sheets: camera shots and sequences,
 * aggressive actions, daily adjustments and damage sources. Each test writes a small sheet, binds
 * an info object to a row by name and compares what its getters decode from the packed words.
 * Where the sheet writer cannot produce a bit pattern, pokeWord changes the mapped row directly,
 * and the bound object sees it because it reads the row on every call. The last test reads the
 * same records through the plain Row views.
 */
#include <app/common/db/battle/DatabaseBattleAggressive.h>
#include <app/common/db/battle/DatabaseBattleCameraArts.h>
#include <app/common/db/battle/DatabaseBattleDailyAdjust.h>
#include <app/common/db/battle/DatabaseBattleDamageSource.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <gtest/gtest.h>

#include <string>

#include "../DbSheetFixture.h"

using namespace vireo;
using namespace vireo::db;
using namespace vireo::db::test;

namespace {
// An empty subclass gives these tests a suite name of their own while the sheet setup stays in
// DbSheetTest.
class BattleRecordsTest : public DbSheetTest {};

// Puts raw bits into word of a mapped row, for bit patterns the sheet writer cannot express.
void pokeWord(const std::uint8_t* row, std::uint32_t word, std::uint32_t value) {
    // Words are 4 bytes, so word 6 starts at byte 24. The whole word is replaced, including
    // neighbouring fields; a caller that wants to keep them must read the word first and combine.
    std::memcpy(const_cast<std::uint8_t*>(row) + 4 * word, &value, 4);
}
}  // namespace

TEST_F(BattleRecordsTest, CameraArtsShotFields) {
    addSheet("r_btcamartsct", {{"shot",
                                {{"f20/128EyeParam0", "-4096"},
                                 {"f16/128EyeParam1", "-256"},
                                 {"f16/128EyeCoordOfsX0", "1"},
                                 {"f16/128EyeCoordOfsY0", "-1"},
                                 {"f16/128EyeCoordOfsZ0", "0.5"},
                                 {"f16/128IntOfs1Yto", "-0.0078125"},
                                 {"sInt1Arg0", "interest_one"},
                                 {"u1IntRotUnbind1", "1"},
                                 {"u16EaseIntLim", "65535"},
                                 {"f20/128RolPrm0Ato", "4095.9921875"},
                                 {"f16/128IntAbsSpMax", "3.5"},
                                 {"i16ScriptArg1", "-1"}}}});
    BattleCameraArtsInfo shot(name("shot"));
    ASSERT_TRUE(shot.isBound());
    // These columns hold signed numbers in steps of 1/128. With 20 bits the lowest value is
    // -524288 / 128 = -4096, and with 16 bits it is -32768 / 128 = -256, so both cells sit at the
    // very end of their range.
    EXPECT_EQ(-4096.0f, shot.getEyeParam(0));
    EXPECT_EQ(-256.0f, shot.getEyeParam(1));
    const auto eye = shot.getEyeOffset(0);
    EXPECT_EQ(1.0f, eye.x);
    EXPECT_EQ(-1.0f, eye.y);
    EXPECT_EQ(0.5f, eye.z);
    // The sheet row sets x, y and z; the fourth component comes from the getter and is 1.
    EXPECT_EQ(1.0f, eye.w);
    // The smallest negative step, -1/128. It comes out wrong if the field is read without
    // extending its sign.
    EXPECT_EQ(-0.0078125f, shot.getIntOffsetTarget(1).y);
    EXPECT_EQ(1.0f, shot.getIntOffsetTarget(1).w);
    EXPECT_EQ(name("interest_one"), shot.getIntArg(1));
    EXPECT_TRUE(shot.isIntRotUnbind(1));
    // This flag has its own bit, apart from the rotation flag set on the line before.
    EXPECT_FALSE(shot.isIntUnbind(1));
    EXPECT_EQ(65535u, shot.getEaseIntLim());
    // The top of the 20-bit range: 524287 / 128 = 4095.9921875.
    EXPECT_EQ(4095.9921875f, shot.getRolPrmAto(0));
    // Index 1 reads the column "f16/128IntAbsSpMax".
    EXPECT_EQ(3.5f, shot.getAbsSpMax(1));
    EXPECT_EQ(-1, shot.getScriptArg(1));
    // The raw patterns: all 20 bits set, and only the sign bit of a field at bit 16.
    const std::size_t param0 = fieldIndex(ds::schema::kBtCamArtsCutFields, "f20/128EyeParam0");
    // Word and bit position are taken from the schema's layout table, so the test follows the
    // field if the schema moves it.
    const ds::FieldLayout& f =
        SheetReader<ds::schema::kBtCamArtsCutFields, kSheetCameraArtsCut>::layouts()[param0];
    pokeWord(shot.record(), f.word, 0xFFFFFu << f.bit);
    // Twenty set bits mean -1 once the sign is extended, and -1 / 128 = -0.0078125. Read as
    // unsigned, the field would give about 8192.
    EXPECT_EQ(-0.0078125f, shot.getEyeParam(0));
    // Each call uses an index just outside its getter's range, and the message must name the
    // getter that stopped.
    EXPECT_DEATH(shot.isIntUnbind(2), "isIntUnbind");
    EXPECT_DEATH(shot.isIntRotUnbind(-1), "isIntRotUnbind");
    EXPECT_DEATH(shot.getEyeArg(1), "getEyeArg");
    EXPECT_DEATH(shot.getEyeParam(3), "getEyeParam");
}

TEST_F(BattleRecordsTest, CameraArtsSequenceSwitches) {
    addSheet("r_btcamartssq", {{"seq",
                                {{"sCutId3", "cut_three"},
                                 {"sSwArg7_s0", "argument_seven"},
                                 {"f16/128SwArg7_f0", "-2.5"},
                                 {"u6SwTiming7", "63"},
                                 {"u4SwItp5", "15"},
                                 {"f16/128SwTime0", "1.25"},
                                 {"u1Branch6", "1"},
                                 {"sBranchSeq6", "next_sequence"},
                                 {"u8Priority", "200"}}}});
    BattleCameraArtsSequenceInfo seq(name("seq"));
    EXPECT_EQ(name("cut_three"), seq.getCutId(3));
    // A name column the row does not set reads as an empty name and is no error.
    EXPECT_TRUE(seq.getCutId(2).isEmpty());
    EXPECT_EQ(name("argument_seven"), seq.getSwitchTextArg(7, 0));
    EXPECT_EQ(-2.5f, seq.getSwitchFloatArg(7));
    // 63 fills the 6-bit field, and the 15 on the next line fills a 4-bit one. A mask that is too
    // narrow would lose the top bit.
    EXPECT_EQ(63u, seq.getSwitchTiming(7));
    EXPECT_EQ(15u, seq.getSwitchInterpolation(5));
    EXPECT_EQ(1.25f, seq.getSwitchTime(0));
    EXPECT_TRUE(seq.isBranch(6));
    EXPECT_EQ(name("next_sequence"), seq.getBranchSequence(6));
    // 200 has the top bit of its byte set, so a signed read would give -56.
    EXPECT_EQ(200u, seq.getPriority());
    // The sequence has eight switches, but the text argument has just index 0, so the second
    // parameter is the one refused here.
    EXPECT_DEATH(seq.getSwitchTextArg(0, 1), "getSwitchTextArg");
    EXPECT_DEATH(seq.getCutId(8), "getCutId");
}

TEST_F(BattleRecordsTest, AggressiveActionsReportMissingNames) {
    addSheet("r_bt_aggressive", {{"rush",
                                  {{"sPCAbilityID", "ability"},
                                   {"sEnemyActionACC", "enemy_acc"},
                                   {"fAreaRadius", "7.5"},
                                   {"sGuestNpcActionACC", "guest_acc"},
                                   {"u1ActionType", "1"}}}});
    BattleAggressiveInfo info;
    captureReports();
    ASSERT_TRUE(info.assign(name("rush")));
    EXPECT_EQ(1u, info.getActionType());
    EXPECT_STREQ("ability", info.getPcAbilityId());
    EXPECT_STREQ("enemy_acc", info.getEnemyActionAcc());
    EXPECT_STREQ("guest_acc", info.getGuestNpcActionAcc());
    EXPECT_EQ(7.5f, info.getAreaRadius());
    // The type is bit 0 of its word, whatever the other bits hold.
    pokeWord(info.record(), 4, 0xFFFFFFFEu);
    // Bit 31 and the rest are set but bit 0 is clear, so the type is 0. Below, 0x80000001 sets bit
    // 0 again and gives 1.
    EXPECT_EQ(0u, info.getActionType());
    pokeWord(info.record(), 4, 0x80000001u);
    EXPECT_EQ(1u, info.getActionType());
    // Reading the reports also empties them, so the count further down covers just the failed
    // assign.
    EXPECT_EQ(0u, count(reports(), "バトルステート"));
    // A failed assign drops the row bound before. The object ends up unbound with an empty name,
    // not still pointing at "rush".
    EXPECT_FALSE(info.assign(name("walk")));
    EXPECT_FALSE(info.isBound());
    EXPECT_TRUE(info.getStoredName().isEmpty());
    const std::string out = reports();
    EXPECT_EQ(1u, count(out, "バトルステート<walk>がみつかりません"));
    EXPECT_NE(std::string::npos, out.find("DatabaseBattleAggressive"));
}

TEST_F(BattleRecordsTest, DailyAdjustReadsTwelveBitDays) {
    std::map<std::string, std::string> hp;
    // Days 1 to 16 are given 101 to 116, so a getter that reads the wrong day shows up in the
    // value. Days 2 and 3 are then replaced by -1 and by 2047, the largest signed 12-bit number.
    for (int d = 1; d <= 16; ++d) hp["i12Day" + std::to_string(d)] = std::to_string(100 + d);
    hp["i12Day2"] = "-1";
    hp["i12Day3"] = "2047";
    addSheet(
        "r_btdailyadjust",
        {{"hp_adj", hp}, {"phy_atk_adj", {{"i12Day14", "-2048"}}}, {"mgc_atk_adj", {{"i12Day1", "150"}}}});
    BattleDailyAdjust adjust;
    captureReports();
    // load() answers true although a row is missing; isLoaded() is the one that requires all four
    // rows.
    EXPECT_TRUE(adjust.load());
    EXPECT_FALSE(adjust.isLoaded());  // no "dovin_drop_adj"
    EXPECT_EQ(1u, count(reports(), "ゲーム内時間の経過による敵強化<dovin_drop_adj>がみつかりません"));
    // The kinds follow the order of the row names: 0 is "hp_adj", 1 "phy_atk_adj", 2 "mgc_atk_adj"
    // and 3 "dovin_drop_adj".
    EXPECT_EQ(101, adjust.getPercent(0, 1));
    EXPECT_EQ(-1, adjust.getPercent(0, 2));
    EXPECT_EQ(2047, adjust.getPercent(0, 3));
    EXPECT_EQ(114, adjust.getPercent(0, 14));
    EXPECT_EQ(-2048, adjust.getPercent(1, 14));
    // The factor is the percentage divided by 100: 150 gives 1.5.
    EXPECT_EQ(1.5f, adjust.getFactor(2, 1));
    EXPECT_EQ(100, adjust.getPercent(3, 5));  // row missing: unchanged
    EXPECT_EQ(0u, count(reports(), "DatabaseBattleDailyAdjust"));

    // Where the days sit: day 1 in bits 0..11 of word 0, day 14 in bits 12..23 of word 6.
    const std::uint8_t* row = adjust.info(0).record();
    std::uint32_t word0, word6;
    std::memcpy(&word0, row, 4);
    std::memcpy(&word6, row + 24, 4);
    EXPECT_EQ(101u, word0 & 0xFFF);
    EXPECT_EQ(114u, (word6 >> 12) & 0xFFF);
    pokeWord(row, 6, word6 | 0xFF000000u);  // bits 24..31 are not read
    EXPECT_EQ(114, adjust.getPercent(0, 14));

    struct Case {
        std::int32_t kind, day;
        const char* message;
    } cases[] = {{0, 0, "ゲーム内時間の経過日数は1から14までです"},
                 {0, 15, "ゲーム内時間の経過日数は1から14までです"},
                 {4, 3, "設定項目に<4>がありません"}};
    // Day 15 is refused although the sheet has a cell for it. A bad day or kind answers 100, which
    // changes nothing, and leaves one report; each call to reports() clears the list for the next
    // case.
    for (const Case& c : cases) {
        EXPECT_EQ(100, adjust.getPercent(c.kind, c.day));
        const std::string out = reports();
        EXPECT_EQ(1u, count(out, c.message)) << c.kind << " " << c.day;
        EXPECT_NE(std::string::npos, out.find("DatabaseBattleDailyAdjust"));
    }

    // The next load finds the row once the sheet has it.
    addSheet(
        "r_btdailyadjust",
        {{"hp_adj", hp}, {"phy_atk_adj", {}}, {"mgc_atk_adj", {}}, {"dovin_drop_adj", {{"i12Day7", "90"}}}});
    // A reload drops the bound rows, since they belong to the sheet that was replaced. Nothing is
    // bound again until load() is called.
    callReloadCallbacks();
    EXPECT_FALSE(adjust.isLoaded());
    adjust.load();
    EXPECT_TRUE(adjust.isLoaded());
    EXPECT_EQ(90, adjust.getPercent(3, 7));
}

TEST_F(BattleRecordsTest, RowViewsReadAsTheirInfos) {
    addSheet("r_btcamartsct", {{"shot", {{"f16/128EyeCoordOfsZ1", "0.25"}, {"u4RndRefType", "9"}}}});
    addSheet("r_btcamartssq", {{"seq", {{"sCutId7", "last_cut"}}}});
    addSheet("r_bt_aggressive", {{"rush", {{"fAreaRadius", "2.5"}, {"sEnemyActionACC", "acc"}}}});
    addSheet("r_btdailyadjust", {{"hp_adj", {{"i12Day9", "-7"}}}});
    addSheet("r_damagesrc", {{"dmg", {{"u12GHitEffTime", "45"}, {"s8ExEffStMod7", "mod"}}}});
    BattleCameraArtsInfo shot(name("shot"));
    BattleCameraArtsSequenceInfo seq(name("seq"));
    BattleAggressiveInfo rush;
    ASSERT_TRUE(rush.assign(name("rush")));
    BattleDailyAdjustInfo daily;
    ASSERT_TRUE(daily.assign(name("hp_adj")));
    BattleDamageSourceInfo dmg(name("dmg"));
    // A Row view is built from a bare record pointer and does no lookup by name, so it depends on
    // the info object having found the row and on the sheet staying mapped.
    EXPECT_EQ(0.25f, BattleCameraArtsRow(shot.record()).getEyeOffset(1).z);
    EXPECT_EQ(9u, BattleCameraArtsRow(shot.record()).getRndRefType());
    EXPECT_EQ(name("last_cut"), BattleCameraArtsSequenceRow(seq.record()).getCutId(7));
    EXPECT_EQ(2.5f, BattleAggressiveRow(rush.record()).getAreaRadius());
    EXPECT_STREQ("acc", BattleAggressiveRow(rush.record()).getEnemyActionAcc());
    // getDayValue counts from 0, so index 8 is day 9, whereas getPercent above takes the day
    // number itself.
    EXPECT_EQ(-7, BattleDailyAdjustRow(daily.record()).getDayValue(8));
    // The stored time counts sixtieths of a second: 45 * 1000 / 60 = 750 ms.
    EXPECT_EQ(750, BattleDamageSourceRow(dmg.record()).getGroundHitEffectTimeMs());
    EXPECT_EQ(name("mod"), BattleDamageSourceRow(dmg.record()).getExEffStMod(7));
}
