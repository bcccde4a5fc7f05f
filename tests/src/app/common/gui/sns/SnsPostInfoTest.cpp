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

Vector gPlayer{0.0f, 0.0f, 0.0f, 1.0f};
std::int32_t gZone = 0;

void expectVector(const Vector& v, float x, float y, float z, float w) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}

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
        clearPostPosition();
    }
    void TearDown() override {
        if (battle::BattleMain::instance() != nullptr) battle::destroyBattleMain();
        db::FieldBattleApi::destroyInstance();
        db::DatabaseMenu::destroyInstance();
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
    gPlayer = Vector{9.0f, 9.0f, 9.0f, 1.0f};
    const Vector current{2.0f, 3.0f, 4.0f, 1.0f};
    expectVector(getPostPosition(current), 5, 6, 7, 1);
    gZone = 43;
    expectVector(getPostPosition(current), 2, 3, 4, 1);
    gZone = kPostZoneSpecial;  // a position from another zone in zone 110
    expectVector(getPostPosition(current), 1, 1, 1, 1);
    clearPostPosition();
    gZone = 42;
    expectVector(getPostPosition(current), 2, 3, 4, 1);  // a cleared cache belongs to no zone

    // Without the field the player stands at the origin in no zone.
    setPostPositionServices(PostPositionServices{});
    storePostPosition();
    expectVector(testing::storedPostPosition(), 0, 0, 0, 1);
    EXPECT_EQ(testing::storedPostZone(), -1);
}

TEST_F(SnsPostInfoTest, ABattleSceneFindsItsLocationRow) {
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
    EXPECT_FLOAT_EQ(loc.z, -2.0f);
    EXPECT_EQ(loc.area, 3);
    EXPECT_FALSE(findLocation(0, &loc));
    EXPECT_FALSE(findLocation(-5, &loc));
    EXPECT_FALSE(findLocation(13, &loc)) << "no row";
    gZone = kPostZoneSpecial;
    ASSERT_TRUE(findLocation(13, &loc));
    EXPECT_STREQ(loc.placeId, "train");
    EXPECT_FALSE(getBattleLocation(&loc)) << "no battle runs";
    EXPECT_FALSE(isBattleTestScene());
}

TEST_F(SnsPostInfoTest, TheBattlePostCheckReportsAnUnplacedRecordOnce) {
    db::FieldBattleApi::createInstance();
    db::FieldEncounterInfo record;
    record.flags |= db::FieldEncounterInfo::kValid;
    record.midpoint = Vector{1.05f, 1.2f, 0.1f, 1.0f};
    db::FieldBattleApi::instance()->setEncounter(record);
    battle::BattleMain* battle = battle::createBattleMain();
    battle->sceneId = 12;
    gZone = 7;
    gPlayer = Vector{4.0f, 5.0f, 6.0f, 1.0f};
    storePostPosition();

    captureReports();
    checkBattlePostPosition();
    std::string text = reports();
    EXPECT_NE(text.find("[SNS](4.000,5.000,6.000,1.000)<btsc00012>\n"), std::string::npos) << text;
    EXPECT_NE(text.find("<btsc00012>"), text.rfind("<btsc00012>")) << "printed and reported: " << text;
    EXPECT_NE(text.find("912"), std::string::npos) << text;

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
        record.midpoint = Vector{c.x, 0.0f, c.z, 1.0f};
        db::FieldBattleApi::instance()->setEncounter(record);
        battle->sceneId = c.scene;
        db::DatabaseMenu::destroyInstance();
        if (c.menuFlag) {
            db::DatabaseMenu::createInstance();
            db::setMenuFlag(11, true);
        }
        captureReports();
        checkBattlePostPosition();
        EXPECT_EQ(reports().find("[SNS]("), std::string::npos) << c.why;
    }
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

class BattleScoreTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        db::test::addSheet("r_item", {Row{"wea_w", {{"u8ItemCategory", "1"}}}});
        db::test::addSheet("r_itemwp", {Row{"wea_w", {}}});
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
    for (const Case& c : cases) EXPECT_EQ(findBattleResultNumber(c.scene), c.result) << c.scene;
}

TEST_F(BattleScoreTest, TheScoreListsEachStylesNamesAndItsCostumeAbilities) {
    const std::int32_t weapon = db::DatabaseEquipmentManager::instance()->addPiece(FixedName::fromText("wea_w"));
    ASSERT_GE(weapon, 0);
    db::setStyleEquipment(1, 1, weapon);
    db::setStyleAbility(2, 0, 400);
    db::setStyleAbility(2, 1, 463);
    db::setStyleAbility(2, 2, 464);
    SnsParamList list;
    ASSERT_TRUE(writeBattleScore(list));
    EXPECT_EQ(list.count(), 2 + 3 * 11);
    EXPECT_EQ(list.getInt("result_number"), -1) << "no battle runs";
    EXPECT_EQ(list.getInt("difficulty"), 0);
    EXPECT_STREQ(list.getString("s1_e_weapon"), "wea_w");
    EXPECT_STREQ(list.getString("s0_e_weapon"), "");
    EXPECT_EQ(list.getInt("s2_costume_ability"), 12) << "ids 400 and 463 on circle and cross; 464 is none";
    EXPECT_EQ(list.getInt("s0_costume_ability"), 0);
    std::vector<std::string> keys;
    for (const SnsParam* e = list.first(); e != nullptr; e = e->next()) keys.push_back(e->name());
    const std::vector<std::string> style0 = {"s0_e_costume", "s0_e_weapon",  "s0_e_shield",   "s0_e_head",
                                             "s0_e_arm",     "s0_e_decoration", "s0_a_circle", "s0_a_cross",
                                             "s0_a_triangle", "s0_a_square", "s0_costume_ability"};
    ASSERT_GE(keys.size(), 13u);
    EXPECT_EQ(std::vector<std::string>(keys.begin() + 2, keys.begin() + 13), style0);
    char name[16];
    getEquipmentName(-1, name);
    EXPECT_EQ(name[0], 0);
}

}  // namespace
}  // namespace vireo::sns::test
