// The post position cache over a field double, the battle's location rows, and the battle
// post position check with a battle main object and a field-battle record.
#include <app/common/battle/main/BattleMain.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/gui/sns/SnsPostInfo.h>
#include <app/common/sns/SnsPostPosition.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../db/DbSheetFixture.h"

namespace vireo::sns::test {
namespace {

using db::test::Row;

// These are globals because the service lambdas capture nothing. Both fixtures that install such
// services share them and set them again in SetUp, as the values outlive a test.
Vector gPlayer{0.0f, 0.0f, 0.0f, 1.0f};
std::int32_t gZone = 0;

// w is compared as well, because it is what tells a cleared cache (0, 0, 0, 0) from a player
// standing at the origin (0, 0, 0, 1).
void expectVector(const Vector& v, float x, float y, float z, float w) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}

// Drives the position cache through a player position and a zone that the tests change at will.
// The cache and the services are global, so both ends of a test put them back to a known state.
class SnsPostInfoTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        gPlayer = Vector{0.0f, 0.0f, 0.0f, 1.0f};
        gZone = 0;
        PostPositionServices services;
        services.playerPosition = [](Vector* out) { *out = gPlayer; };
        services.zoneNumber = [] { return gZone; };
        setPostPositionServices(services);
        // The cached position outlives a test, so it is dropped here before the first expectation
        // looks at it.
        clearPostPosition();
    }
    void TearDown() override {
        // One test creates the battle object, so its destruction depends on whether it exists.
        if (battle::BattleMain::instance() != nullptr) battle::destroyBattleMain();
        db::FieldBattleApi::destroyInstance();
        db::DatabaseMenu::destroyInstance();
        // An empty set of services replaces the lambdas, so later tests do not read gPlayer and
        // gZone through them by accident.
        setPostPositionServices(PostPositionServices{});
        clearPostPosition();
        DbSheetTest::TearDown();
    }
};

TEST_F(SnsPostInfoTest, ThePostPositionIsTheStoredOneInItsZoneOnly) {
    expectVector(testing::storedPostPosition(), 0, 0, 0, 0);
    EXPECT_EQ(testing::storedPostZone(), -1);
    gPlayer = Vector{5.0f, 6.0f, 7.0f, 1.0f};
    gZone = 42;
    storePostPosition();
    // The player moves after the store, so a result of (5, 6, 7) can come from the cache alone and
    // not from the live position.
    gPlayer = Vector{9.0f, 9.0f, 9.0f, 1.0f};
    const Vector current{2.0f, 3.0f, 4.0f, 1.0f};
    expectVector(getPostPosition(current), 5, 6, 7, 1);
    // Zone 43 is not the zone of the stored position, so the caller's own position comes back
    // unchanged.
    gZone = 43;
    expectVector(getPostPosition(current), 2, 3, 4, 1);
    gZone = kPostZoneSpecial;  // a position from another zone in zone 110
    expectVector(getPostPosition(current), 1, 1, 1, 1);
    clearPostPosition();
    // Back in the zone of the earlier store: if clearing had kept either the position or the zone,
    // (5, 6, 7) would show up again.
    gZone = 42;
    expectVector(getPostPosition(current), 2, 3, 4, 1);  // a cleared cache belongs to no zone

    // Without the field the player stands at the origin in no zone.
    setPostPositionServices(PostPositionServices{});
    storePostPosition();
    expectVector(testing::storedPostPosition(), 0, 0, 0, 1);
    EXPECT_EQ(testing::storedPostZone(), -1);
}

TEST_F(SnsPostInfoTest, ABattleSceneFindsItsLocationRow) {
    // Scene 12 is looked up as btsc00012, the number padded to five digits. The second row has no
    // scene number in its name and is reached through the special zone.
    db::test::addSheet("r_loc_name", {Row{"btsc00012", {{"sLocationSimpleName", "$loc_title"},
                                                        {"sLocationDetailName", "place_a"},
                                                        {"fX", "3.5"},
                                                        {"fY", "-2"},
                                                        {"u8AreaAttr", "3"}}},
                                      Row{"ev_ptaa_015", {{"sLocationDetailName", "train"}}}});
    PostLocation loc;
    ASSERT_TRUE(findLocation(12, &loc));
    EXPECT_STREQ(loc.title, "$loc_title");
    EXPECT_STREQ(loc.placeId, "place_a");
    EXPECT_FLOAT_EQ(loc.x, 3.5f);
    // The sheet's fY fills z and not a height: a location is a point on the ground plane.
    EXPECT_FLOAT_EQ(loc.z, -2.0f);
    EXPECT_EQ(loc.area, 3);
    // Zero and negative numbers name no scene and are refused, whatever rows the sheet has.
    EXPECT_FALSE(findLocation(0, &loc));
    EXPECT_FALSE(findLocation(-5, &loc));
    EXPECT_FALSE(findLocation(13, &loc)) << "no row";
    gZone = kPostZoneSpecial;
    // Scene 13 still has no row of its own. In the special zone the lookup answers with
    // ev_ptaa_015 instead of failing.
    ASSERT_TRUE(findLocation(13, &loc));
    EXPECT_STREQ(loc.placeId, "train");
    EXPECT_FALSE(getBattleLocation(&loc)) << "no battle runs";
    EXPECT_FALSE(isBattleTestScene());
}

TEST_F(SnsPostInfoTest, TheBattlePostCheckReportsAnUnplacedRecordOnce) {
    db::FieldBattleApi::createInstance();
    db::FieldEncounterInfo record;
    record.flags |= db::FieldEncounterInfo::kValid;
    // x 1.05 with z 0.1 still counts as unplaced, so the check works with a tolerance around x 1
    // and z 0. The first quiet case, x 1.5, falls outside it.
    record.midpoint = Vector{1.05f, 1.2f, 0.1f, 1.0f};
    db::FieldBattleApi::instance()->setEncounter(record);
    battle::BattleMain* battle = battle::createBattleMain();
    battle->sceneId = 12;
    gZone = 7;
    gPlayer = Vector{4.0f, 5.0f, 6.0f, 1.0f};
    // The stored position is where the numbers in the expected text come from; the record's
    // midpoint is not what gets printed.
    storePostPosition();

    captureReports();
    checkBattlePostPosition();
    std::string text = reports();
    EXPECT_NE(text.find("[SNS](4.000,5.000,6.000,1.000)<btsc00012>\n"), std::string::npos) << text;
    // The first and the last occurrence differ, so the scene name appears at least twice in the
    // captured text.
    EXPECT_NE(text.find("<btsc00012>"), text.rfind("<btsc00012>")) << "printed and reported: " << text;
    EXPECT_NE(text.find("912"), std::string::npos) << text;

    // Starting from a setup that reports, each case changes one condition: the midpoint, the scene
    // number or the menu flag. The silence can then be put down to that condition.
    const struct Case {
        const char* why;
        float x, z;
        std::int32_t scene;
        bool menuFlag;
    } quiet[] = {
        {"a placed record", 1.5f, 0.0f, 12, false},
        {"no scene", 1.0f, 0.0f, 0, false},
        {"menu flag 11", 1.0f, 0.0f, 12, true},
    };
    for (const Case& c : quiet) {
        // Just the midpoint is overwritten, so the kValid flag set above stays on and no case
        // falls silent for want of a valid record.
        record.midpoint = Vector{c.x, 0.0f, c.z, 1.0f};
        db::FieldBattleApi::instance()->setEncounter(record);
        battle->sceneId = c.scene;
        // The menu record is dropped at the start of each round, so a flag set in one case cannot
        // silence another.
        db::DatabaseMenu::destroyInstance();
        if (c.menuFlag) {
            db::DatabaseMenu::createInstance();
            db::setMenuFlag(11, true);
        }
        captureReports();
        checkBattlePostPosition();
        EXPECT_EQ(reports().find("[SNS]("), std::string::npos) << c.why;
    }
    // The scene is valid again and the menu record is gone, which leaves the released encounter as
    // the one reason for silence. The FieldBattleApi instance itself still exists.
    db::FieldBattleApi::instance()->releaseEncounter();
    battle->sceneId = 12;
    db::DatabaseMenu::destroyInstance();
    captureReports();
    checkBattlePostPosition();
    EXPECT_EQ(reports().find("[SNS]("), std::string::npos) << "no field-battle record";
}

}  // namespace
}  // namespace vireo::sns::test

namespace vireo::sns::test {
namespace {

// Supplies one weapon and a small result table without creating a battle object. The score must
// therefore cope with no battle running.
class BattleScoreTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        db::test::addSheet("r_item", {Row{"wea_w", {{"u8ItemCategory", "1"}}}});
        db::test::addSheet("r_itemwp", {Row{"wea_w", {}}});
        // The rows cover three traps: a negative scene number, a save index of 200 that would turn
        // negative as a signed byte, and two rows for scene 12, of which the first by name must
        // win.
        db::test::addSheet("r_bt_score_rslt", {Row{"neg", {{"i18BattleSituationId", "-1"}, {"u8SaveIndex", "9"}}},
                                               Row{"s12a", {{"i18BattleSituationId", "12"}, {"u8SaveIndex", "200"}}},
                                               Row{"s12b", {{"i18BattleSituationId", "12"}, {"u8SaveIndex", "3"}}}});
        db::DatabaseEquipmentManager::createInstance();
        db::DatabasePartyManager::createInstance();
    }
    void TearDown() override {
        db::DatabasePartyManager::destroyInstance();
        db::DatabaseEquipmentManager::destroyInstance();
        DbSheetTest::TearDown();
    }
};

TEST_F(BattleScoreTest, ResultRowsAreFoundByTheirSignedSceneNumber) {
    const struct Case {
        std::int32_t scene, result;
    } cases[] = {{12, 200}, {-1, 9}, {13, -1}, {0, -1}};
    // A scene without a row gives -1. Scene 0 is treated the same way here, as no row carries it.
    for (const Case& c : cases) EXPECT_EQ(findBattleResultNumber(c.scene), c.result) << c.scene;
}

TEST_F(BattleScoreTest, TheScoreListsEachStylesNamesAndItsCostumeAbilities) {
    // The piece's index, not its name, is what a style slot stores. A negative index would mean no
    // piece was added, so the test stops there.
    const std::int32_t weapon = db::DatabaseEquipmentManager::instance()->addPiece(FixedName::fromText("wea_w"));
    ASSERT_GE(weapon, 0);
    // Style 1, slot 1 is read back below as s1_e_weapon, while style 0 is left empty for
    // comparison.
    db::setStyleEquipment(1, 1, weapon);
    // The three ids probe the upper edge of the costume range: 400 and 463 count, and 464 is the
    // first that does not.
    db::setStyleAbility(2, 0, 400);
    db::setStyleAbility(2, 1, 463);
    db::setStyleAbility(2, 2, 464);
    SnsParamList list;
    ASSERT_TRUE(writeBattleScore(list));
    // Two leading entries, the result number and the difficulty, are followed by 11 entries for
    // each of three styles, 35 in all.
    EXPECT_EQ(list.count(), 2 + 3 * 11);
    EXPECT_EQ(list.getInt("result_number"), -1) << "no battle runs";
    EXPECT_EQ(list.getInt("difficulty"), 0);
    EXPECT_STREQ(list.getString("s1_e_weapon"), "wea_w");
    EXPECT_STREQ(list.getString("s0_e_weapon"), "");
    // 12 is 8 + 4, two set bits for the two slots whose ids are in range. The third slot adds
    // nothing.
    EXPECT_EQ(list.getInt("s2_costume_ability"), 12) << "ids 400 and 463 on circle and cross; 464 is none";
    EXPECT_EQ(list.getInt("s0_costume_ability"), 0);
    std::vector<std::string> keys;
    for (const SnsParam* e = list.first(); e != nullptr; e = e->next()) keys.push_back(e->name());
    const std::vector<std::string> style0 = {"s0_e_costume", "s0_e_weapon",  "s0_e_shield",   "s0_e_head",
                                             "s0_e_arm",     "s0_e_decoration", "s0_a_circle", "s0_a_cross",
                                             "s0_a_triangle", "s0_a_square", "s0_costume_ability"};
    // Guards the iterator range below: 2 leading keys and 11 of style 0 need at least 13 elements.
    ASSERT_GE(keys.size(), 13u);
    EXPECT_EQ(std::vector<std::string>(keys.begin() + 2, keys.begin() + 13), style0);
    char name[16];
    // An index of -1 stands for an empty slot and must still write a terminator, since the buffer
    // is uninitialised before the call.
    getEquipmentName(-1, name);
    EXPECT_EQ(name[0], 0);
}

}  // namespace
}  // namespace vireo::sns::test

#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/online/DatabaseDlc.h>
#include <app/common/db/online/DatabaseSns.h>
#include <app/common/db/party/DatabasePartyLookup.h>
#include <app/common/sns/ScorePost.h>

#include <cstdio>

namespace vireo::sns::test {
namespace {

// The progress values and the place and equipment a post carries, over the party's table,
// the menu record's stored highs, a field area and the downloadable-content list.
std::int32_t gArea = -1;
// While this is false the area service reports failure and leaves the caller's variable untouched,
// as if there were no field.
bool gField = false;

// Gives each progress value a distinct number, so an expected list shows at once which value was
// read, capped or left out. The area, zone and position come from globals that the tests change
// between calls.
class PostValuesTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        db::test::addSheet("r_item", {Row{"wea_dl", {{"u8ItemCategory", "1"}}}, Row{"wea_zz99", {{"u8ItemCategory", "1"}}}});
        db::test::addSheet("r_itemwp", {Row{"wea_dl", {}}, Row{"wea_zz99", {}}});
        db::test::addSheet("r_dlc", {Row{"pack5", {{"u24PackageIndex", "5"}, {"s8TargetItemId0", "wea_dl"}}}});
        db::test::addSheet("r_bt_score_rslt", {Row{"s77", {{"i18BattleSituationId", "77"}, {"u8SaveIndex", "4"}}}});
        // Comes after the sheets are in place. pack5 names wea_dl as its item, and the masking
        // test depends on that weapon counting as unavailable.
        db::rebuildUnavailableItems();
        db::DatabaseEquipmentManager::createInstance();
        db::DatabasePartyManager::createInstance();
        db::DatabaseMenu::createInstance();
        gArea = -1;
        gField = false;
        gPlayer = Vector{2.0f, 3.0f, 4.0f, 1.0f};
        gZone = 7;
        PostPositionServices services;
        services.playerPosition = [](Vector* out) { *out = gPlayer; };
        services.zoneNumber = [] { return gZone; };
        services.fieldAreaNumber = [](std::int32_t* area) {
            if (gField) *area = gArea;
            return gField;
        };
        setPostPositionServices(services);
        // Values 0..6 are 1, 2, .. 7 times 100 (value 5 is the field's tally, 0 here).
        for (std::int32_t i = 0; i <= 6; ++i) party().setPartyTableValue(10 * i, 100 * (i + 1));
    }
    void TearDown() override {
        // The overrides, like the score-post variables below, are global and would otherwise
        // change the results of the next test.
        db::snsClearAreaOverride();
        db::snsClearPositionOverride();
        db::DatabaseConfig::destroyInstance();
        db::DatabaseMenu::destroyInstance();
        db::DatabasePartyManager::destroyInstance();
        db::DatabaseEquipmentManager::destroyInstance();
        setPostPositionServices(PostPositionServices{});
        ScorePostSituationId = -1;
        ScorePostDifficulty = 0;
        DbSheetTest::TearDown();
    }
    static db::DatabasePartyManager& party() { return *db::DatabasePartyManager::instance(); }
    // Fills the highs from index 0 and leaves any after the list as they were. The calls pass
    // seven numbers: one for each of the six values, and the last for value 6, which the status
    // values use.
    static void storeHighs(std::initializer_list<std::int32_t> highs) {
        std::int32_t i = 0;
        for (std::int32_t h : highs) db::DatabaseMenu::instance()->data().recordHigh[i++] = std::uint16_t(h);
    }
    // Takes the function under test as a pointer, so the different value getters can be compared
    // through one helper. The array starts zeroed, so an element the getter skips reads as 0.
    static std::vector<std::int32_t> values(void (*f)(std::int32_t*)) {
        std::int32_t out[kProgressValueCount] = {};
        f(out);
        return std::vector<std::int32_t>(out, out + kProgressValueCount);
    }
    using V = std::vector<std::int32_t>;
};

TEST_F(PostValuesTest, ProgressValuesAreCappedByTheirStoredHighsAndStatusValuesFollowTheirRules) {
    EXPECT_EQ(values(getAreaProgress), (V{100, 200, 300, 400, 500, 0}));
    storeHighs({50, 250, 0, 400, 1000, 0, 0});
    // Each value is the smaller of the current one and its high: 100 against 50 gives 50, 500
    // against 1000 stays 500, and a high of 0 gives 0.
    EXPECT_EQ(values(getCappedAreaProgress), (V{50, 200, 0, 400, 500, 0}));

    // Value 0 reads 2000; value 1 stays (above 10) while the capped value 6 is 0.
    EXPECT_EQ(values(getStatusFlags), (V{2000, 200, 0, 400, 500, 0}));
    storeHighs({0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(values(getStatusFlags), (V{2000, 10, 0, 0, 0, 0})) << "value 1 is at least 10";
    storeHighs({0, 0, 0, 0, 0, 0, 650});
    EXPECT_EQ(values(getStatusFlags), (V{2000, 1650, 0, 0, 0, 0})) << "value 6 capped at 650, + 1000";
    db::DatabaseConfig::createInstance();
    // This flag overrides the capping entirely: the same highs as in the line above now give 2000
    // for all six.
    db::DatabaseConfig::instance()->setFlag(18, true);
    EXPECT_EQ(values(getStatusFlags), (V{2000, 2000, 2000, 2000, 2000, 2000}));

    // A post's values: in script mode 6 value 1 is party value 60 + 1000.
    EXPECT_EQ(values(getPostFlags), (V{100, 200, 300, 400, 500, 0}));
    party().setScriptWord(4, 1);
    EXPECT_EQ(values(getPostFlags), (V{100, 1700, 300, 400, 500, 0}));
}

TEST_F(PostValuesTest, APlacePostKeepsOnlyItsAreasValue) {
    // An override_ of -1 means that none is set. The area number is also the index of the value
    // kept: area 3 keeps value 3, which is 400. In script mode 6 the area's own value gives way to
    // value 1.
    const struct Case {
        const char* why;
        bool field;
        std::int32_t area, override_, zone;
        bool mode6;
        V expected;
    } cases[] = {
        {"area 3", true, 3, -1, 7, false, V{0, 0, 0, 400, 0, 0}},
        {"no field", false, 3, -1, 7, false, V{0, 0, 0, 0, 0, 0}},
        {"outside the areas", true, 5, -1, 7, false, V{0, 0, 0, 0, 0, 0}},
        {"outside the areas in zone 110", true, 0, -1, kPostZoneSpecial, false, V{100, 200, 300, 400, 500, 0}},
        {"the override", true, 3, 2, 7, false, V{0, 0, 300, 0, 0, 0}},
        {"script mode 6", true, 4, -1, 7, true, V{0, 1700, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        gField = c.field;
        gArea = c.area;
        gZone = c.zone;
        // The override is cleared as well as set, because the case after the overridden one must
        // see the field's area again.
        if (c.override_ >= 0)
            db::snsSetAreaOverride(c.override_);
        else
            db::snsClearAreaOverride();
        party().setScriptWord(4, c.mode6 ? 1 : 0);
        EXPECT_EQ(values(getPlacePostFlags), c.expected) << c.why;
    }
}

TEST_F(PostValuesTest, ThePlaceIsThePlayersPositionUnlessOverriddenOrRecorded) {
    gField = true;
    gArea = 2;
    SnsParamList list;
    ASSERT_TRUE(writePostPlace(list, true));
    // Six flags, x, y and place_id make nine entries.
    EXPECT_EQ(list.count(), 9);
    EXPECT_EQ(list.getInt("flag_2"), 300);
    EXPECT_EQ(list.getInt("flag_1"), 0);
    EXPECT_STREQ(list.getString("x"), "2.000");
    EXPECT_STREQ(list.getString("y"), "4.000") << "y is the position's z";
    ASSERT_NE(list.findEntry("place_id"), nullptr);

    // Writing adds to the list, so it is emptied before each new post to keep earlier entries out
    // of the lookups.
    list.clear();
    ASSERT_TRUE(writePostPlace(list, false));
    EXPECT_EQ(list.getInt("flag_1"), 200) << "not by area: every value";

    db::snsSetPositionOverride({8.0f, 0.0f, -6.5f, 1.0f});
    list.clear();
    ASSERT_TRUE(writePostPlace(list, true));
    EXPECT_STREQ(list.getString("x"), "8.000");
    EXPECT_STREQ(list.getString("y"), "-6.500");

    // A field-battle record's post position wins over both.
    db::FieldBattleApi::createInstance();
    db::FieldEncounterInfo record;
    record.flags |= db::FieldEncounterInfo::kValid;
    record.midpoint = Vector{-1.0f, 0.0f, 9.0f, 1.0f};
    db::FieldBattleApi::instance()->setEncounter(record);
    list.clear();
    ASSERT_TRUE(writePostPlace(list, true));
    EXPECT_STREQ(list.getString("x"), "-1.000");
    EXPECT_STREQ(list.getString("y"), "9.000");
    // This fixture's TearDown does not destroy the field-battle instance, so the test that made it
    // does; otherwise its record would override the position in later tests.
    db::FieldBattleApi::destroyInstance();
}

TEST_F(PostValuesTest, AHiddenWeaponIsMaskedInTheProfileButNamedInTheScore) {
    const std::int32_t weapon = db::DatabaseEquipmentManager::instance()->addPiece(FixedName::fromText("wea_dl"));
    ASSERT_GE(weapon, 0);
    // The profile covers the style in use, so the weapon goes into that style and not a fixed one.
    // The same number builds the key for the score.
    const std::int32_t style = db::getCurrentStyleIndex();
    db::setStyleEquipment(style, 1, weapon);
    db::setStyleAbility(style, 2, 401);
    SnsParamList profile;
    ASSERT_TRUE(writeCurrentEquipment(profile));
    EXPECT_EQ(profile.count(), 8);
    EXPECT_STREQ(profile.getString("e_weapon"), "wea_zz99");
    EXPECT_STREQ(profile.getString("e_shield"), "") << "an empty slot stays empty";
    EXPECT_STREQ(profile.getString("e_costume"), "");
    ASSERT_NE(profile.findEntry("a_triangle"), nullptr);

    char key[32];
    std::snprintf(key, sizeof key, "s%d_e_weapon", style);
    SnsParamList score;
    ASSERT_TRUE(writeBattleScore(score));
    EXPECT_STREQ(score.getString(key), "wea_dl");

    EXPECT_EQ(maskPostItem(FixedName::fromText("wea_dl"), 6), FixedName::fromText("e999"));
    EXPECT_EQ(maskPostItem(FixedName::fromText("wea_zz99"), 1), FixedName::fromText("wea_zz99"));
}

TEST_F(PostValuesTest, AScoreOutsideABattleIsTheOneTheScoreListChose) {
    // With no battle object the scene and difficulty come from these two variables. Scene 77 leads
    // to row s77 and its save index 4, where the defaults would give -1 and 0.
    ScorePostSituationId = 77;
    ScorePostDifficulty = 2;
    SnsParamList list;
    ASSERT_TRUE(writeBattleScore(list));
    EXPECT_EQ(list.getInt("result_number"), 4);
    EXPECT_EQ(list.getInt("difficulty"), 2);
}

}  // namespace
}  // namespace vireo::sns::test
