// The field battle set-up's state over battle chara spec sheets written with vireo-pack's
// sheet writer and a field and loader double: the reset record, the encounter effect by type,
// the bounded battle list, the preloads with their numbered forms, the request, undoing the
// temporary replacements and the sorted equipment names.
#include <app/common/db/DatabaseChara.h>
#include <app/common/db/DatabaseCharaManager.h>
#include <app/common/db/DatabaseConfig.h>
#include <app/common/db/DatabaseEquipment.h>
#include <app/common/db/DatabaseFieldBattle.h>
#include <app/common/db/DatabasePartyManager.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DbSheetFixture.h"

namespace vireo::db::test {
namespace {

std::vector<std::string> gRequests;
std::vector<std::int32_t> gUnmarked;

bool isIdentity(const Matrix44& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != (r == c ? 1.0f : 0.0f)) return false;
    return true;
}

class FieldBattleTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        gRequests.clear();
        gUnmarked.clear();
        FieldBattleServices services;
        services.fieldInteger = [](std::int32_t index) { return 1000 + index; };
        services.requestCharaSpec = [](const FixedName& spec) { gRequests.push_back(std::string("chara:") + spec.c_str()); };
        services.requestCharaSounds = [](const FixedName& spec) { gRequests.push_back(std::string("sound:") + spec.c_str()); };
        services.unmarkSymbol = [](std::int32_t id) { gUnmarked.push_back(id); };
        setFieldBattleServices(services);
        addSheet("r_bt_chspec", {{"m300", {{"sCharaSpec", "c_m300"}}},
                                 {"m300_x1", {{"sCharaSpec", "c_m300a"}}},
                                 {"m300_x2", {{"sCharaSpec", "c_m300b"}}},
                                 {"m399", {{"sCharaSpec", "c_m399"}}},
                                 {"m_longername1", {{"sCharaSpec", "c_long"}}},
                                 {"b_friend", {{"sCharaSpec", "c_friend"}}}});
        DatabaseConfig::createInstance();
        FieldBattleApi::createInstance();
        api_ = FieldBattleApi::instance();
    }
    void TearDown() override {
        FieldBattleApi::destroyInstance();
        DatabaseConfig::destroyInstance();
        setFieldBattleServices(FieldBattleServices{});
        DbSheetTest::TearDown();
    }
    FieldBattleApi* api_ = nullptr;
};

TEST_F(FieldBattleTest, ResetStateAndEncounterRecord) {
    const FieldEncounterInfo& record = api_->getEncounter();
    EXPECT_EQ(record.objectId, -1);
    EXPECT_EQ(record.sceneId, -1);
    EXPECT_EQ(record.kind, 1);
    EXPECT_EQ(record.flags, 0x10u);
    EXPECT_TRUE(isIdentity(record.playerMatrix) && isIdentity(record.objectMatrix) && isIdentity(record.playerMatrix2));
    EXPECT_EQ(api_->getFlagWord(), 1u << 12);
    EXPECT_EQ(api_->getBattleSceneId(), -1);
    EXPECT_TRUE(isIdentity(api_->getBattleSpaceMatrix()));
    EXPECT_FALSE(api_->isEncounterValid());
    EXPECT_TRUE(api_->isBattleObjectIdle());

    FieldEncounterInfo touched;
    touched.objectId = 42;
    touched.kind = 5;
    touched.flags |= 1;
    api_->setEncounter(touched);
    EXPECT_TRUE(api_->isEncounterValid());
    EXPECT_TRUE(api_->isEncounterUsable());
    EXPECT_TRUE(api_->getFlag(10));  // scene kind 4..9
    FieldEncounterInfo copy;
    getFieldBattleInfo(&copy);
    EXPECT_EQ(copy.objectId, 42);
    api_->releaseEncounter();
    EXPECT_EQ(gUnmarked, (std::vector<std::int32_t>{42}));
    EXPECT_EQ(api_->getEncounter().objectId, -1);
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(getFieldBattleInfo(&copy), "encounter record is not valid");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(FieldBattleTest, EncounterEffectByType) {
    const struct {
        std::int32_t before, type, difficulty, kind, value;
        const char* text;
    } cases[] = {{-1, 0, 1, 1, 1068, "$abeg_eff_002"}, {-1, 0, 0, 1, 0, ""},
                 {-1, 1, 1, 0, 0, ""},                 {-1, 2, 1, 3, 1067, "$abeg_eff_003"},
                 {-1, 4, 1, 3, 1067, "$abeg_eff_003"}, {-1, 5, 1, 4, 1066, "$abeg_eff_003"},
                 {-1, 6, 1, 4, 1066, "$abeg_eff_003"}, {5, 7, 1, 4, 1066, "$abeg_eff_003"},
                 {0, 9, 1, 1, 1068, "$abeg_eff_002"},  {1, 7, 1, 0, 0, ""}};
    for (const auto& c : cases) {
        DatabaseConfig::instance()->setValue(kConfigDifficultyKey, c.difficulty);
        if (c.before >= 0) api_->selectEncounterEffect(c.before);
        api_->selectEncounterEffect(c.type);
        const EncounterEffect& e = api_->getEncounterEffect();
        EXPECT_EQ(e.kind, c.kind) << c.type;
        EXPECT_EQ(e.value, c.value) << c.type;
        EXPECT_STREQ(e.text.c_str(), c.text) << c.type;
        EXPECT_EQ(api_->isEncounterEffectStrong(), c.kind == 3 || c.kind == 4) << c.type;
    }
}

TEST_F(FieldBattleTest, BattleListHoldsNineteen) {
    for (std::int32_t i = 0; i < kBattleEntryMax; ++i) {
        BattleCharaEntry e;
        e.charaId = 100 + i;
        e.kind = std::uint8_t(i % 3);
        ASSERT_EQ(api_->addBattleChara(e), 1);
    }
    BattleCharaEntry repeated;
    repeated.charaId = 103;
    EXPECT_EQ(api_->addBattleChara(repeated), 0);
    captureReports();
    BattleCharaEntry twentieth;
    twentieth.charaId = 500;
    EXPECT_EQ(api_->addBattleChara(twentieth), 0);
    EXPECT_EQ(count(reports(), "battle entry 20 refused"), 1u);
    BattleCharaEntry list[kBattleEntryMax];
    EXPECT_EQ(api_->getBattleList(list), kBattleEntryMax);
    EXPECT_EQ(list[18].charaId, 118);
    api_->clearBattleList();
    EXPECT_EQ(api_->getBattleList(list), 0);
}

TEST_F(FieldBattleTest, PreloadsWithNumberedForms) {
    const FixedName specs[] = {name("m300"), name("b_friend"), name("m_longername1"), name("m301")};
    const std::uint8_t kinds[] = {1, 0, 1, 1};
    captureReports();
    api_->preloadBattleSpecs(specs, kinds, 4);
    EXPECT_EQ(gRequests, (std::vector<std::string>{"chara:c_m300", "sound:c_m300", "chara:c_m300a", "sound:c_m300a",
                                                   "chara:c_m300b", "sound:c_m300b", "chara:c_long", "sound:c_long",
                                                   "chara:c_m399", "sound:c_m399"}));
    const std::string text = reports();
    EXPECT_EQ(count(text, "charaspec id[m_longername1_x1]が15文字を越えているので"), 1u);
    EXPECT_EQ(count(text, "バトルキャラスペック<m301>がありません。"), 2u);  // the chara and its sounds
}

TEST_F(FieldBattleTest, FieldBattleRequests) {
    EXPECT_FALSE(isFieldBattleRequested());
    EXPECT_EQ(requestFieldBattle(7), 1);
    EXPECT_TRUE(isFieldBattleRequested());
    EXPECT_EQ(api_->getReloadArgument(), 7);
    FieldBattleApi::destroyInstance();
    EXPECT_FALSE(isFieldBattleRequested());
    EXPECT_EQ(requestFieldBattle(7), 0);
    FieldBattleApi::createInstance();
    api_ = FieldBattleApi::instance();
}

TEST_F(FieldBattleTest, UndoingTemporaryReplacements) {
    api_->setReplacement(name("m1"), name("m1_t"), 1);
    api_->setReplacement(name("m2"), name("m2_t"), 1);
    api_->setReplacement(name("c_hero"), name("p_hy_ba01"), 0);
    int frames = 0;
    bool undoing = false;
    while (!api_->undoTemporaryReplacements() && ++frames < 20) undoing = undoing || api_->getFlag(13);
    EXPECT_LT(frames, 20);
    EXPECT_TRUE(undoing);
    EXPECT_FALSE(api_->getFlag(13));
    EXPECT_TRUE(api_->getFlag(12));
    EXPECT_EQ(api_->getReplacement(name("m1"), 1), FixedName{});
    EXPECT_EQ(api_->getReplacement(name("m2"), 1), FixedName{});
    EXPECT_EQ(api_->getReplacement(name("c_hero"), 0), name("p_hy_ba01"));  // lasting ones stay
}

TEST_F(FieldBattleTest, BattleSpaceFromTheMapOrIdentity) {
    captureReports();
    api_->placeBattleSpace(name("bs_lost"));  // no map at all
    EXPECT_EQ(count(reports(), "バトルスペース bs_lostがみつかりません"), 1u);
    EXPECT_TRUE(isIdentity(api_->getBattleSpaceMatrix()));
    EXPECT_EQ(api_->getBattleSpaceExtents()[0], 10.0f);
    EXPECT_EQ(api_->getBattleSpaceExtents()[2], 10.0f);
    FieldBattleServices services;
    services.findLayoutInstance = [](const FixedName& n, std::int32_t kind, Matrix44* m, float* extents, bool* secondary) {
        if (n != FixedName::fromText("bs_here") || kind != 3) return false;
        m->setIdentity();
        m->row[3][0] = 5.0f;
        extents[0] = 4.0f;
        extents[2] = 6.0f;
        *secondary = true;
        return true;
    };
    setFieldBattleServices(services);
    api_->placeBattleSpace(name("bs_here"));
    EXPECT_EQ(api_->getBattleSpaceMatrix().row[3][0], 5.0f);
    EXPECT_EQ(api_->getBattleSpaceExtents()[2], 6.0f);
    EXPECT_EQ(api_->getBattleSpaceKind(), 1);
    EXPECT_EQ(count(reports(), "みつかりません"), 0u);
}

TEST_F(FieldBattleTest, SceneEntriesChooseTheirPartyMembers) {
    const std::uint8_t kinds[] = {1, 0, 0, 1};
    const std::int32_t numbers[] = {0, 2, 1, 0};
    captureReports();
    EXPECT_EQ(api_->selectLeaderEntry(kinds, numbers, 4), 1);  // no member 0: the first other
    EXPECT_EQ(count(reports(), "メンバー０（バトルリーダー）がエントリーされていません。"), 1u);
    const std::int32_t withLeader[] = {0, 2, 0, 0};
    EXPECT_EQ(api_->selectLeaderEntry(kinds, withLeader, 4), 2);
    EXPECT_EQ(reports(), "");

    DatabasePartyManager::createInstance();
    DatabasePartyManager* manager = DatabasePartyManager::instance();
    DatabaseParty* party = manager->currentParty();
    const std::int32_t a = manager->addMember(name("c_a"), 0), b = manager->addMember(name("c_b"), 17);
    for (std::int32_t h : {a, b}) ASSERT_TRUE(party->addMember(h));
    ASSERT_TRUE(party->addBattleMember(a));
    EXPECT_EQ(api_->selectBattleMember(2, 0), a);  // one battle member serves every slot
    manager->getMember(b)->kind = 3;                // not the mascot, so it may fight
    ASSERT_TRUE(party->addBattleMember(b));
    manager->getMember(a)->battlePosition = 7;      // positions that match no slot
    manager->getMember(b)->battlePosition = 8;
    EXPECT_EQ(api_->selectBattleMember(2, 0), b);
    EXPECT_EQ(api_->selectBattleMember(1, 0), a);
    EXPECT_EQ(api_->selectBattleMember(0, 0), -1);
    EXPECT_EQ(count(reports(), "バトルメンバーが見つかりませんでした。"), 1u);
    manager->getMember(b)->battlePosition = 0;
    EXPECT_EQ(api_->selectBattleMember(0, 0), b);
    EXPECT_EQ(api_->selectBattleMember(0, 3), b);  // the fixed character kind
    EXPECT_EQ(api_->selectBattleMember(0, 9), -1);
    EXPECT_EQ(count(reports(), "指定された固定キャラがバトルメンバーに入っていません。"), 1u);
    DatabasePartyManager::destroyInstance();
}

TEST_F(FieldBattleTest, HelpMemberFromThePartyName) {
    DatabaseCharaManager::createInstance();
    DatabasePartyManager::createInstance();
    EXPECT_EQ(api_->addHelpMember(0), -1);  // no stored name
    DatabasePartyManager::instance()->currentParty()->setName(name("b_friend"));
    const std::int32_t id = api_->addHelpMember(0);
    ASSERT_NE(id, -1);
    BattleCharaEntry list[kBattleEntryMax];
    ASSERT_EQ(api_->getBattleList(list), 1);
    EXPECT_EQ(list[0].charaId, id);
    EXPECT_EQ(list[0].kind, 2);
    EXPECT_EQ(list[0].memberSlot, 255);
    EXPECT_EQ(list[0].flags, 0x0B);
    DatabaseCharaManager* charas = DatabaseCharaManager::instance();
    charas->lockManager();
    DatabaseChara* chara = charas->resolveNoLock(id);
    ASSERT_NE(chara, nullptr);
    EXPECT_EQ(chara->getBattleEntryName(), name("help_member"));
    EXPECT_EQ(chara->getOwner(), 2);
    charas->unlockManager();
    DatabasePartyManager::instance()->currentParty()->setName(name("b_stranger"));  // no row
    EXPECT_EQ(api_->addHelpMember(0), -1);
    DatabasePartyManager::destroyInstance();
    testing::destroyCharaManager();
}

TEST_F(FieldBattleTest, EquipmentNamesOfTheBattleMembersSortedOnce) {
    addSheet("r_item", {{"wea_b", {}}, {"wea_a", {}}, {"acc_c", {}}});
    addSheet("r_itemwp", {{"wea_b", {}}, {"wea_a", {}}, {"acc_c", {}}});
    DatabaseEquipmentManager::createInstance();
    DatabasePartyManager::createInstance();
    DatabaseEquipmentManager* equipment = DatabaseEquipmentManager::instance();
    DatabasePartyManager* manager = DatabasePartyManager::instance();
    DatabaseParty* party = manager->currentParty();
    const std::int32_t a = manager->addMember(name("c_a"), 0), b = manager->addMember(name("c_b"), 0);
    for (std::int32_t h : {a, b}) {
        ASSERT_TRUE(party->addMember(h));
        ASSERT_TRUE(party->addBattleMember(h));
    }
    manager->setMemberEquipment(a, 0, equipment->addPiece(name("wea_b")));
    manager->setMemberEquipment(a, 3, equipment->addPiece(name("acc_c")));
    manager->setMemberEquipment(b, 0, equipment->addPiece(name("wea_a")));
    manager->setMemberEquipment(b, 1, equipment->addPiece(name("wea_b")));
    FixedName names[8];
    const std::int32_t n = api_->collectEquipmentNames(names, 8);
    std::vector<std::string> got;
    for (std::int32_t i = 0; i < n; ++i) got.push_back(names[i].c_str());
    EXPECT_EQ(got, (std::vector<std::string>{"acc_c", "wea_a", "wea_b"}));
    EXPECT_EQ(api_->collectEquipmentNames(names, 2), 2);
    DatabasePartyManager::destroyInstance();
    DatabaseEquipmentManager::destroyInstance();
}

}  // namespace
}  // namespace vireo::db::test
