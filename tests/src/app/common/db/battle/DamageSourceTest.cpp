/*
 * Checks damage source records: how they find a row, how they number it, and what their getters
 * derive from the raw columns. One table may be split over a base sheet and sub-sheets, and a row
 * id packs the sheet number above bit 24 with the row index below it. Effect data takes a longer
 * path: the columns of one kind are read, the effect substitution may replace effect, argument and
 * sound, and the technique lookup may then replace the sound. Both lookups are installed globally,
 * so the fixture removes them after each test.
 */
#include <app/common/db/battle/DatabaseBattleDamageSource.h>
#include <app/common/effect/EffectSubstitution.h>
#include <app/common/sound/TechniqueSound.h>
#include <gtest/gtest.h>

#include <string>

#include "../DbSheetFixture.h"

using namespace vireo;
using namespace vireo::db;
using namespace vireo::db::test;

namespace {
class DamageSourceTest : public DbSheetTest {
protected:
    // The lookups outlive a test body; clearing them here keeps one test's replacements out of the
    // next.
    void TearDown() override {
        sound::testing::setTechniqueSoundLookup(nullptr);
        effect::testing::setEffectSubstitution(nullptr);
        DbSheetTest::TearDown();
    }
};

// Builds seven rows, prefix0 to prefix6, with power 100 times the index: "two5" has 500. The power
// and label together show which sub-sheet and row a record reached.
std::vector<Row> subRows(const char* prefix) {
    std::vector<Row> rows;
    for (int i = 0; i < 7; ++i)
        rows.push_back({prefix + std::to_string(i), {{"i20Power", std::to_string(100 * i)}}});
    return rows;
}
}  // namespace

TEST_F(DamageSourceTest, ConstructionsBindAndNumberTheRow) {
    addSheet("r_damagesrc", {{"base0", {}}, {"base1", {{"u4Type", "3"}}}});
    addSheetText(sheetText("r_damagesrc", subRows("one"), "r_damagesrc_a"), "r_damagesrc_a", "r_damagesrc",
                 "r_damagesrc");
    addSheetText(sheetText("r_damagesrc", subRows("two"), "r_damagesrc_b"), "r_damagesrc_b", "r_damagesrc",
                 "r_damagesrc");
    // Run after both sub-sheets are added and before the first record is built, since ids with
    // sheet number 1 or 2 refer to them.
    lookUpResidentDatasheets();

    captureReports();
    BattleDamageSourceInfo byLabel(name("base1"));
    EXPECT_EQ(1, byLabel.getRowId());
    EXPECT_EQ(3u, byLabel.getType());
    // Sheet 2, row 5: the id is 33554437 and leads to "two5" of the second sub-sheet.
    BattleDamageSourceInfo fromSub(2 << 24 | 5);
    ASSERT_TRUE(fromSub.isBound());
    EXPECT_EQ(name("two5"), fromSub.getLabel());
    EXPECT_EQ(2 << 24 | 5, fromSub.getRowId());
    EXPECT_EQ(500, fromSub.getPower());
    // A label search goes on into the sub-sheets: "one6" is absent from the base sheet and gives
    // sheet 1, row 6.
    BattleDamageSourceInfo subByLabel(name("one6"));
    EXPECT_EQ(1 << 24 | 6, subByLabel.getRowId());
    // Sheet 2 has rows 0 to 6, so row 50 leaves the record unbound and its id becomes -1, not the
    // id that was asked for.
    BattleDamageSourceInfo noRow(2 << 24 | 50);
    EXPECT_FALSE(noRow.isBound());
    EXPECT_EQ(-1, noRow.getRowId());
    BattleDamageSourceInfo empty;
    EXPECT_EQ(-1, empty.getRowId());
    BattleDamageSourceInfo zero{FixedName{}};
    EXPECT_FALSE(zero.isBound());
    EXPECT_EQ(-1, zero.getRowId());
    // A bad row id, no argument and an empty label are all silent; a report is kept for a label
    // that has text but no row.
    EXPECT_EQ(0u, count(reports(), "ダメージそーすラベル"));

    BattleDamageSourceInfo missing(name("nope"));
    EXPECT_EQ(-1, missing.getRowId());
    EXPECT_EQ(1u, count(reports(), "ダメージそーすラベル<nope>が見つかりません"));
    // assign does not report; copies keep the row id.
    EXPECT_FALSE(byLabel.assign(name("nope")));
    // The failed assign also drops the row id 1 that the record had before.
    EXPECT_EQ(-1, byLabel.getRowId());
    // Reading reports() hands over the text gathered so far, so the constructor's report from the
    // check above is not counted again.
    EXPECT_EQ(0u, count(reports(), "ダメージそーすラベル"));
    BattleDamageSourceInfo copy(fromSub);
    EXPECT_EQ(fromSub.getRowId(), copy.getRowId());
    EXPECT_EQ(fromSub.record(), copy.record());

    // The relink keeps the row id.
    addSheetText(sheetText("r_damagesrc", subRows("two"), "r_damagesrc_b"), "r_damagesrc_b", "r_damagesrc");
    callReloadCallbacks();
    EXPECT_TRUE(fromSub.isBound());
    EXPECT_EQ(2 << 24 | 5, fromSub.getRowId());
}

TEST_F(DamageSourceTest, FieldsAndDerivedValues) {
    addSheet("r_damagesrc", {{"m387_ac320_1", {}},
                             {"plain",
                              {{"u1RsvFlag11", "1"},
                               {"u12GHitEffTime", "45"},
                               {"f18/128BaseBreakValue", "-0.0078125"},
                               {"f16/128HitObstacleSizeX", "1.5"},
                               {"f16/128HitObstacleSizeZ", "-2"},
                               {"i8Rand", "-7"},
                               {"u14BloodDamageCoef", "16383"},
                               {"u1ElemAttr6", "1"},
                               {"u8ExEff7", "200"},
                               {"s8ExEffStMod3", "modifier_three"},
                               {"s16ScriptId", "script_id_of_a_long_name"},
                               {"i16ScriptArg7", "-32768"},
                               {"u4BreakAttribute4", "15"}}},
                             {"short", {{"u12GHitEffTime", "1"}}}});
    BattleDamageSourceInfo special(name("m387_ac320_1")), plain(name("plain")), brief(name("short"));
    EXPECT_TRUE(special.isSpecialLabel());  // by its label, flag clear
    EXPECT_TRUE(plain.isSpecialLabel());    // by the flag
    EXPECT_FALSE(brief.isSpecialLabel());
    // The column counts frames at 60 per second: 45 * 1000 / 60 = 750 ms. One frame is 16.67 ms
    // and is cut to 16, not rounded to 17.
    EXPECT_EQ(750, plain.getGroundHitEffectTimeMs());
    EXPECT_EQ(16, brief.getGroundHitEffectTimeMs());
    // -0.0078125 is -1/128, a single step of a column scaled by 128, so both sign and smallest
    // step must survive.
    EXPECT_EQ(-0.0078125f, plain.getBaseBreakValue());
    const auto size = plain.getObstacleSize();
    EXPECT_EQ(1.5f, size.x);
    // The row has no Y column, so y is 0; w is 1 without any column for it.
    EXPECT_EQ(0.0f, size.y);
    EXPECT_EQ(-2.0f, size.z);
    EXPECT_EQ(1.0f, size.w);
    std::int32_t rand = 0;
    plain.getRand(&rand);
    EXPECT_EQ(-7, rand);
    std::uint32_t blood = 0;
    plain.getBloodDamageCoef(&blood);
    EXPECT_EQ(16383u, blood);
    EXPECT_TRUE(plain.getElemAttr(6));
    // The neighbours of attribute 6 stay false, which would show an index that is off by one.
    EXPECT_FALSE(plain.getElemAttr(5));
    EXPECT_FALSE(plain.getElemAttr(7));
    EXPECT_EQ(200u, plain.getExEff(7));
    EXPECT_EQ(name("modifier_three"), plain.getExEffStMod(3));
    EXPECT_TRUE(plain.getExEffStMod(2).isEmpty());
    // This text has 24 characters and comes back whole, unlike a FixedName, which would cut it.
    EXPECT_STREQ("script_id_of_a_long_name", plain.getScriptId());
    EXPECT_EQ(-32768, plain.getScriptArg(7));
    EXPECT_EQ(15u, plain.getBreakAttribute(4));
    // Eight extra effects (0 to 7) and five break attributes (0 to 4) are valid; the next index
    // ends the process.
    EXPECT_DEATH(plain.getExEff(8), "getExEff");
    EXPECT_DEATH(plain.getBreakAttribute(5), "getBreakAttribute");
}

TEST_F(DamageSourceTest, ElementAttributeFiveNeedsNoRow) {
    BattleDamageSourceInfo unbound;
    // There is no record to read here, so both calls must answer without touching a row.
    EXPECT_FALSE(unbound.getElemAttr(5));
    EXPECT_FALSE(unbound.getElemAttr(7));
}

namespace {
// Returning false means "not replaced", and the output is left alone in that case.
bool techLookup(const FixedName& name, FixedName* out) {
    if (std::string(name.c_str()) != "tech_sword") return false;
    *out = FixedName::fromText("sword_swing");
    return true;
}
// The replacement sound is itself a technique name, so the final sound shows whether the technique
// lookup ran after this one. The argument is changed in place, by adding to the caller's value.
bool swapEffect(const FixedName& effect, FixedName* effectOut, std::int32_t* argument, FixedName* sound) {
    if (std::string(effect.c_str()) != "old_fx") return false;
    *effectOut = FixedName::fromText("new_fx");
    *argument += 1000;
    *sound = FixedName::fromText("tech_sword");
    return true;
}
}  // namespace

TEST_F(DamageSourceTest, EffectDataGoesThroughBothLookups) {
    addSheet("r_damagesrc", {{"fx",
                              {{"sShotEffectId", "shot_fx"},
                               {"iShotEffectArg", "-4"},
                               {"u14ShotEffectPos", "12"},
                               {"sShotSoundId", "tech_sword"},
                               {"sGHitEffId", "old_fx"},
                               {"iGHitEffArg", "5"},
                               {"sGHitSndId0", "thud"},
                               {"sUserEffId0", "user_fx"},
                               {"u14UserEffPos0", "9"},
                               {"sUserSndId0", "technique"}}}});
    BattleDamageSourceInfo fx(name("fx"));
    BattleDamageSourceEffectRequest r{};
    // Without the game sound and effects layers nothing is replaced.
    fx.getEffectData(&r, 0);
    EXPECT_EQ(name("shot_fx"), r.effect);
    EXPECT_EQ(-4, r.argument);
    EXPECT_EQ(12u, r.position);
    EXPECT_EQ(name("tech_sword"), r.sound);

    sound::testing::setTechniqueSoundLookup(&techLookup);
    effect::testing::setEffectSubstitution(&swapEffect);
    fx.getEffectData(&r, 0);
    // Only the sound changes: swapEffect declines "shot_fx" and techLookup turns "tech_sword" into
    // "sword_swing".
    EXPECT_EQ(name("sword_swing"), r.sound);
    fx.getEffectData(&r, 3);  // ground hit: position always 0, substituted, then the technique sound
    EXPECT_EQ(name("new_fx"), r.effect);
    EXPECT_EQ(1005, r.argument);
    EXPECT_EQ(0u, r.position);
    // The sound goes from "thud" to "tech_sword" by the substitution and then to "sword_swing" by
    // the technique lookup. In the reverse order it would end as "tech_sword".
    EXPECT_EQ(name("sword_swing"), r.sound);
    fx.getEffectData(&r, 5);  // "technique" is offered, the lookup declines
    EXPECT_EQ(name("user_fx"), r.effect);
    EXPECT_EQ(9u, r.position);
    EXPECT_EQ(name("technique"), r.sound);
    // The request still holds "user_fx" and "technique" from the call before, so empty results
    // prove that old values are overwritten.
    fx.getEffectData(&r, 1);  // an empty slot
    EXPECT_TRUE(r.effect.isEmpty());
    EXPECT_TRUE(r.sound.isEmpty());
    EXPECT_DEATH(fx.getEffectData(&r, 6), "getEffectData");
}
