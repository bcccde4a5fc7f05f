// The field battle set-up's state over battle chara spec sheets written with vireo-pack's
// sheet writer and a field and loader double: the reset record, the encounter effect by type,
// the bounded battle list, the preloads with their numbered forms, the request, undoing the
// temporary replacements and the sorted equipment names.
#include <app/common/db/chara/DatabaseChara.h>
#include <app/common/db/chara/DatabaseCharaManager.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DelegateQueue.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../DbSheetFixture.h"

namespace vireo::db::test {
namespace {

// Log of the service calls in the order they were made. Several tests compare the whole list, so
// an extra, missing or reordered call fails them.
std::vector<std::string> gRequests;
std::vector<std::int32_t> gUnmarked;
// Answer of the loader double. It is read at the time of the call, so a test can make the loader
// busy between two steps.
bool gLoaderIdle = true;
// -1 stands for no player in the field; another value lets a reload keep the player that is there.
std::int32_t gPlayerObject = -1;
bool gPlayerReady = true;
// Borrowed pointer to the queue that the set-up fixture owns. It is null outside that fixture's
// lifetime.
DelegateQueue* gMainQueue = nullptr;

// Matches a whole entry, not a part: "chara:c_m300" is not satisfied by "chara:c_m300a".
bool has(const std::string& request) {
    return std::find(gRequests.begin(), gRequests.end(), request) != gRequests.end();
}

// Compares exactly, without a tolerance, so it fits matrices that were set to identity and not
// ones that were computed.
bool isIdentity(const Matrix44& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != (r == c ? 1.0f : 0.0f)) return false;
    return true;
}

// Base fixture with the battle object, its config and a small set of service doubles. The doubles
// write to file-level variables because the lambdas capture nothing.
class FieldBattleTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        // These variables survive from one test to the next, so each set-up puts them back to
        // their starting values.
        gRequests.clear();
        gUnmarked.clear();
        gLoaderIdle = true;
        gPlayerObject = -1;
        gPlayerReady = true;
        FieldBattleServices services;
        // Adds 1000 to the index, so an expected value names the field integer that was read: 1068
        // means index 68.
        services.fieldInteger = [](std::int32_t index) { return 1000 + index; };
        services.requestCharaSpec = [](const FixedName& spec) { gRequests.push_back(std::string("chara:") + spec.c_str()); };
        services.requestCharaSounds = [](const FixedName& spec) { gRequests.push_back(std::string("sound:") + spec.c_str()); };
        services.unmarkSymbol = [](std::int32_t id) { gUnmarked.push_back(id); };
        setFieldBattleServices(services);
        // m300 has two numbered forms, _x1 and _x2, and m301 has no row at all. The preload and
        // scene tests depend on both facts.
        addSheet("r_bt_chspec", {{"m300", {{"sCharaSpec", "c_m300"}}},
                                 {"m300_x1", {{"sCharaSpec", "c_m300a"}}},
                                 {"m300_x2", {{"sCharaSpec", "c_m300b"}}},
                                 {"m399", {{"sCharaSpec", "c_m399"}}},
                                 {"m_longername1", {{"sCharaSpec", "c_long"}}},
                                 {"b_friend", {{"sCharaSpec", "c_friend"}}},
                                 {"hero", {{"sCharaSpec", "c_hero"}}},
                                 {"ally", {{"sCharaSpec", "c_ally"}}}});
        DatabaseConfig::createInstance();
        // Created after the services and the config are in place, and destroyed before either of
        // them is taken away.
        FieldBattleApi::createInstance();
        api_ = FieldBattleApi::instance();
    }
    void TearDown() override {
        FieldBattleApi::destroyInstance();
        DatabaseConfig::destroyInstance();
        setFieldBattleServices(FieldBattleServices{});
        DbSheetTest::TearDown();
    }
    // Not owned. A test that destroys the instance must fetch this pointer again before it uses
    // the object.
    FieldBattleApi* api_ = nullptr;
};

TEST_F(FieldBattleTest, ResetStateAndEncounterRecord) {
    // A reference to the live record, still in its reset state here.
    const FieldEncounterInfo& record = api_->getEncounter();
    EXPECT_EQ(record.objectId, -1);
    EXPECT_EQ(record.sceneId, -1);
    EXPECT_EQ(record.kind, 1);
    // A fresh record starts with bit 4 set, and the battle object's own flag word starts with bit
    // 12 set.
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
    // Adds bit 0 to the default 0x10 instead of replacing it.
    touched.flags |= 1;
    api_->setEncounter(touched);
    EXPECT_TRUE(api_->isEncounterValid());
    EXPECT_TRUE(api_->isEncounterUsable());
    EXPECT_TRUE(api_->getFlag(10));  // scene kind 4..9
    FieldEncounterInfo copy;
    getFieldBattleInfo(&copy);
    EXPECT_EQ(copy.objectId, 42);
    // Releasing unmarks the symbol the record pointed at, here 42, and puts the record back to its
    // reset values.
    api_->releaseEncounter();
    EXPECT_EQ(gUnmarked, (std::vector<std::int32_t>{42}));
    EXPECT_EQ(api_->getEncounter().objectId, -1);
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // The threadsafe style runs the test binary again for the child process instead of continuing
    // from a plain fork. The earlier style is put back below because the flag is global.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(getFieldBattleInfo(&copy), "encounter record is not valid");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(FieldBattleTest, EncounterEffectByType) {
    // "before" is a type selected first, or -1 for none; the expected effect follows. Types 7 and
    // 9 build on the earlier choice: 7 after 5 still has kind 4 and 1066, but 7 after 1 has kind 0
    // and no text.
    const struct {
        std::int32_t before, type, difficulty, kind, value;
        const char* text;
    } cases[] = {{-1, 0, 1, 1, 1068, "$abeg_eff_002"}, {-1, 0, 0, 1, 0, ""},
                 {-1, 1, 1, 0, 0, ""},                 {-1, 2, 1, 3, 1067, "$abeg_eff_003"},
                 {-1, 4, 1, 3, 1067, "$abeg_eff_003"}, {-1, 5, 1, 4, 1066, "$abeg_eff_003"},
                 {-1, 6, 1, 4, 1066, "$abeg_eff_003"}, {5, 7, 1, 4, 1066, "$abeg_eff_003"},
                 {0, 9, 1, 1, 1068, "$abeg_eff_002"},  {1, 7, 1, 0, 0, ""}};
    for (const auto& c : cases) {
        // The difficulty must be set before the selection that reads it. Type 0 at difficulty 0
        // keeps kind 1 but gets value 0 and an empty text.
        DatabaseConfig::instance()->setValue(kConfigDifficultyKey, c.difficulty);
        if (c.before >= 0) api_->selectEncounterEffect(c.before);
        api_->selectEncounterEffect(c.type);
        const EncounterEffect& e = api_->getEncounterEffect();
        EXPECT_EQ(e.kind, c.kind) << c.type;
        EXPECT_EQ(e.value, c.value) << c.type;
        EXPECT_STREQ(e.text.c_str(), c.text) << c.type;
        // Kinds 3 and 4 count as strong; kinds 0 and 1 do not.
        EXPECT_EQ(api_->isEncounterEffectStrong(), c.kind == 3 || c.kind == 4) << c.type;
    }
}

TEST_F(FieldBattleTest, BattleListHoldsNineteen) {
    // Fills the list to its limit with ids 100 to 118, the kinds going round 0, 1, 2.
    for (std::int32_t i = 0; i < kBattleEntryMax; ++i) {
        BattleCharaEntry e;
        e.charaId = 100 + i;
        e.kind = std::uint8_t(i % 3);
        ASSERT_EQ(api_->addBattleChara(e), 1);
    }
    BattleCharaEntry repeated;
    repeated.charaId = 103;
    // Id 103 is in the list already, and a character may be listed once, so the answer is 0.
    EXPECT_EQ(api_->addBattleChara(repeated), 0);
    // Capturing starts after the repeated entry, so the count below covers the twentieth entry
    // alone.
    captureReports();
    BattleCharaEntry twentieth;
    twentieth.charaId = 500;
    EXPECT_EQ(api_->addBattleChara(twentieth), 0);
    EXPECT_EQ(count(reports(), "battle entry 20 refused"), 1u);
    BattleCharaEntry list[kBattleEntryMax];
    EXPECT_EQ(api_->getBattleList(list), kBattleEntryMax);
    // The last accepted entry is at index 18, and the refused id 500 has not replaced it.
    EXPECT_EQ(list[18].charaId, 118);
    api_->clearBattleList();
    EXPECT_EQ(api_->getBattleList(list), 0);
}

TEST_F(FieldBattleTest, PreloadsWithNumberedForms) {
    // One spec for each path: m300 with numbered forms, b_friend with kind 0, a 13-character name
    // that grows to 16 with "_x1", and m301 without a row.
    const FixedName specs[] = {name("m300"), name("b_friend"), name("m_longername1"), name("m301")};
    const std::uint8_t kinds[] = {1, 0, 1, 1};
    captureReports();
    api_->preloadBattleSpecs(specs, kinds, 4);
    // b_friend is left out because of its kind 0. Each numbered form follows its base name, chara
    // before sound, and m399 closes the list although the input does not name it.
    EXPECT_EQ(gRequests, (std::vector<std::string>{"chara:c_m300", "sound:c_m300", "chara:c_m300a", "sound:c_m300a",
                                                   "chara:c_m300b", "sound:c_m300b", "chara:c_long", "sound:c_long",
                                                   "chara:c_m399", "sound:c_m399"}));
    // Kept in a variable because two texts are counted, and a second reports() call would no
    // longer hold them.
    const std::string text = reports();
    EXPECT_EQ(count(text, "charaspec id[m_longername1_x1]が15文字を越えているので"), 1u);
    EXPECT_EQ(count(text, "バトルキャラスペック<m301>がありません。"), 2u);  // the chara and its sounds
}

TEST_F(FieldBattleTest, FieldBattleRequests) {
    EXPECT_FALSE(isFieldBattleRequested());
    // 1 means the request was taken. The argument stays readable until the request ends.
    EXPECT_EQ(requestFieldBattle(7), 1);
    EXPECT_TRUE(isFieldBattleRequested());
    EXPECT_EQ(api_->getReloadArgument(), 7);
    FieldBattleApi::destroyInstance();
    // Without the object the free functions answer "not requested" and 0 instead of failing.
    EXPECT_FALSE(isFieldBattleRequested());
    EXPECT_EQ(requestFieldBattle(7), 0);
    // The pointer held by the fixture would otherwise refer to the destroyed object.
    FieldBattleApi::createInstance();
    api_ = FieldBattleApi::instance();
}

TEST_F(FieldBattleTest, ARequestWithNothingCarriedEndsAtTheNextReloadStep) {
    ASSERT_EQ(requestFieldBattle(3), 1);
    EXPECT_TRUE(isFieldBattleRequested());
    api_->updateFieldReload();  // carrying is off: nothing to reload
    EXPECT_FALSE(isFieldBattleRequested());
    // Ending the request also clears its argument, from 3 back to 0.
    EXPECT_EQ(api_->getReloadArgument(), 0);
    // With the members carried the request runs its steps instead.
    api_->setCarryMembers(true);
    ASSERT_EQ(requestFieldBattle(3), 1);
    api_->updateFieldReload();
    // A single step does not finish the work now, so the request must still be pending.
    EXPECT_TRUE(isFieldBattleRequested());
    api_->setCarryMembers(false);
}

TEST_F(FieldBattleTest, UndoingTemporaryReplacements) {
    // The last argument separates the two groups: replacements made with 1 are undone below, and
    // the one made with 0 stays.
    api_->setReplacement(name("m1"), name("m1_t"), 1);
    api_->setReplacement(name("m2"), name("m2_t"), 1);
    api_->setReplacement(name("c_hero"), name("p_hy_ba01"), 0);
    // The undo needs several calls. The limit of 20 keeps a stuck undo from hanging the test, and
    // the check after the loop fails in that case.
    int frames = 0;
    bool undoing = false;
    while (!api_->undoTemporaryReplacements() && ++frames < 20) undoing = undoing || api_->getFlag(13);
    EXPECT_LT(frames, 20);
    // Bit 13 is set while the undo is under way. When it is done, bit 13 is clear again and bit 12
    // is set.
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
    // When nothing is found the battle goes on at the origin, with extents of 10 on the x and z
    // axes.
    EXPECT_TRUE(isIdentity(api_->getBattleSpaceMatrix()));
    EXPECT_EQ(api_->getBattleSpaceExtents()[0], 10.0f);
    EXPECT_EQ(api_->getBattleSpaceExtents()[2], 10.0f);
    // A new set of services holds just this one double; setting it replaces the fixture's whole
    // set.
    FieldBattleServices services;
    services.findLayoutInstance = [](const FixedName& n, std::int32_t kind, Matrix44* m, float* extents, bool* secondary) {
        // Requires kind 3 as well as the name, so a lookup with another kind counts as not found.
        if (n != FixedName::fromText("bs_here") || kind != 3) return false;
        m->setIdentity();
        // Row 3 holds the translation, here 5 along x.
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
    // The double reported a secondary instance, which appears as kind 1.
    EXPECT_EQ(api_->getBattleSpaceKind(), 1);
    EXPECT_EQ(count(reports(), "みつかりません"), 0u);
}

TEST_F(FieldBattleTest, SceneEntriesChooseTheirPartyMembers) {
    // Kind 0 marks a party entry. Entries 0 and 3 are of kind 1, so their number 0 does not make
    // either of them the leader.
    const std::uint8_t kinds[] = {1, 0, 0, 1};
    const std::int32_t numbers[] = {0, 2, 1, 0};
    captureReports();
    EXPECT_EQ(api_->selectLeaderEntry(kinds, numbers, 4), 1);  // no member 0: the first other
    EXPECT_EQ(count(reports(), "メンバー０（バトルリーダー）がエントリーされていません。"), 1u);
    const std::int32_t withLeader[] = {0, 2, 0, 0};
    // Entry 2 is a party entry with number 0, so it wins over the earlier party entry 1, and
    // nothing is reported.
    EXPECT_EQ(api_->selectLeaderEntry(kinds, withLeader, 4), 2);
    EXPECT_EQ(reports(), "");

    DatabasePartyManager::createInstance();
    DatabasePartyManager* manager = DatabasePartyManager::instance();
    DatabaseParty* party = manager->currentParty();
    const std::int32_t a = manager->addMember(name("c_a"), 0), b = manager->addMember(name("c_b"), 17);
    for (std::int32_t h : {a, b}) ASSERT_TRUE(party->addMember(h));
    ASSERT_TRUE(party->addBattleMember(a));
    EXPECT_EQ(api_->selectBattleMember(2, 0), a);  // one battle member serves every slot
    manager->getMember(b)->specByte = 3;                // not the mascot, so it may fight
    ASSERT_TRUE(party->addBattleMember(b));
    manager->getMember(a)->battlePosition = 7;      // positions that match no slot
    manager->getMember(b)->battlePosition = 8;
    // When no position matches, the slot counts along the battle members: slot 2 is the second
    // one, b, and slot 1 is the first, a. Slot 0 has no such fallback and gives -1 with a report.
    EXPECT_EQ(api_->selectBattleMember(2, 0), b);
    EXPECT_EQ(api_->selectBattleMember(1, 0), a);
    EXPECT_EQ(api_->selectBattleMember(0, 0), -1);
    EXPECT_EQ(count(reports(), "バトルメンバーが見つかりませんでした。"), 1u);
    // With a matching position, slot 0 finds its member directly.
    manager->getMember(b)->battlePosition = 0;
    EXPECT_EQ(api_->selectBattleMember(0, 0), b);
    EXPECT_EQ(api_->selectBattleMember(0, 3), b);  // the fixed character kind
    // The slot alone would find b. A fixed kind that no battle member has overrides that and gives
    // -1.
    EXPECT_EQ(api_->selectBattleMember(0, 9), -1);
    EXPECT_EQ(count(reports(), "指定された固定キャラがバトルメンバーに入っていません。"), 1u);
    DatabasePartyManager::destroyInstance();
}

TEST_F(FieldBattleTest, HelpMemberFromThePartyName) {
    DatabaseCharaManager::createInstance();
    DatabasePartyManager::createInstance();
    EXPECT_EQ(api_->addHelpMember(0), -1);  // no stored name
    // The party name is used as the label of a battle chara spec, so it needs a row of that name.
    DatabasePartyManager::instance()->currentParty()->setName(name("b_friend"));
    const std::int32_t id = api_->addHelpMember(0);
    ASSERT_NE(id, -1);
    BattleCharaEntry list[kBattleEntryMax];
    ASSERT_EQ(api_->getBattleList(list), 1);
    EXPECT_EQ(list[0].charaId, id);
    EXPECT_EQ(list[0].kind, 2);
    // 255 marks an entry that fills no party member slot.
    EXPECT_EQ(list[0].memberSlot, 255);
    EXPECT_EQ(list[0].flags, 0x0B);
    DatabaseCharaManager* charas = DatabaseCharaManager::instance();
    // resolveNoLock takes no lock itself, so the manager stays locked until the last use of the
    // pointer.
    charas->lockManager();
    DatabaseChara* chara = charas->resolveNoLock(id);
    ASSERT_NE(chara, nullptr);
    EXPECT_EQ(chara->getBattleEntryName(), name("help_member"));
    EXPECT_EQ(chara->getOwner(), 2);
    Matrix44 at;
    chara->getTransform(&at);
    EXPECT_TRUE(isIdentity(at));  // no leader: the battle space
    charas->unlockManager();

    // With a leader, beside the leader's character: (1, 0, -0.5) in its frame.
    DatabasePartyManager* manager = DatabasePartyManager::instance();
    const std::int32_t hero = manager->addMember(name("hero"), 0);
    ASSERT_TRUE(manager->currentParty()->addMember(hero));
    ASSERT_TRUE(manager->currentParty()->setLeader(hero));
    // The character is tied to the leader by the name "hero", set a few lines further down, and
    // not by its spec "c_hero".
    const std::int32_t heroChara = charas->createChara(name("c_hero"), true);
    charas->lockManager();
    Matrix44 heroPlace;
    // A quarter turn makes the x and z parts of the offset change places, so an offset applied
    // without the leader's rotation would miss the expected point.
    heroPlace.makeRotationY(3.14159265358979f / 2.0f);
    heroPlace.setTranslation(Vector(5.0f, 1.0f, 2.0f, 1.0f));
    charas->resolveNoLock(heroChara)->setName(name("hero"));
    charas->resolveNoLock(heroChara)->setTransform(heroPlace);
    charas->unlockManager();
    // Empties the list before the second help member is added.
    api_->clearBattleList();
    const std::int32_t beside = api_->addHelpMember(0);
    ASSERT_NE(beside, -1);
    charas->lockManager();
    charas->resolveNoLock(beside)->getTransform(&at);
    charas->unlockManager();
    Vector want;
    // The offset (1, 0, -0.5) turns into (-0.5, 0, -1). Added to the leader's place (5, 1, 2) it
    // gives (4.5, 1, 1).
    heroPlace.transformPoint(want, Vector(1.0f, 0.0f, -0.5f, 1.0f));
    EXPECT_NEAR(at.row[3].x, want.x, 1e-4f);
    EXPECT_NEAR(at.row[3].y, want.y, 1e-4f);
    EXPECT_NEAR(at.row[3].z, want.z, 1e-4f);
    EXPECT_NEAR(at.row[3].x, 4.5f, 1e-4f);  // a quarter turn about y: x' = -z, z' = x
    EXPECT_NEAR(at.row[3].z, 1.0f, 1e-4f);
    // The help member also takes the leader's rotation, not just a place beside it.
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(at.row[r].x, heroPlace.row[r].x, 1e-4f) << r;

    DatabasePartyManager::instance()->currentParty()->setName(name("b_stranger"));  // no row
    // A party name without a battle spec row gives -1, like an empty name.
    EXPECT_EQ(api_->addHelpMember(0), -1);
    DatabasePartyManager::destroyInstance();
    testing::destroyCharaManager();
}

TEST_F(FieldBattleTest, EquipmentNamesOfTheBattleMembersSortedOnce) {
    addSheet("r_item", {{"wea_b", {}}, {"wea_a", {}}, {"acc_c", {}}});
    // The same labels stand in both r_item and r_itemwp before any piece is created from them.
    addSheet("r_itemwp", {{"wea_b", {}}, {"wea_a", {}}, {"acc_c", {}}});
    DatabaseEquipmentManager::createInstance();
    DatabasePartyManager::createInstance();
    DatabaseEquipmentManager* equipment = DatabaseEquipmentManager::instance();
    DatabasePartyManager* manager = DatabasePartyManager::instance();
    DatabaseParty* party = manager->currentParty();
    const std::int32_t a = manager->addMember(name("c_a"), 0), b = manager->addMember(name("c_b"), 0);
    for (std::int32_t h : {a, b}) {
        // A member joins the party first and its battle members second.
        ASSERT_TRUE(party->addMember(h));
        ASSERT_TRUE(party->addBattleMember(h));
    }
    manager->setMemberEquipment(a, 0, equipment->addPiece(name("wea_b")));
    manager->setMemberEquipment(a, 3, equipment->addPiece(name("acc_c")));
    manager->setMemberEquipment(b, 0, equipment->addPiece(name("wea_a")));
    manager->setMemberEquipment(b, 1, equipment->addPiece(name("wea_b")));
    FixedName names[8];
    // Four pieces are worn but wea_b twice, so three names come back, in alphabetical order.
    const std::int32_t n = api_->collectEquipmentNames(names, 8);
    std::vector<std::string> got;
    for (std::int32_t i = 0; i < n; ++i) got.push_back(names[i].c_str());
    EXPECT_EQ(got, (std::vector<std::string>{"acc_c", "wea_a", "wea_b"}));
    // The second argument is the capacity: with room for 2, no more than two names are written and
    // counted.
    EXPECT_EQ(api_->collectEquipmentNames(names, 2), 2);
    DatabasePartyManager::destroyInstance();
    DatabaseEquipmentManager::destroyInstance();
}

// A scene of two party placements and three enemies (the last one special), over a party of
// two battle members, with a loader, field and main-queue double.
class FieldBattleSetupTest : public FieldBattleTest {
protected:
    // The base set-up runs first; the services it installed are then replaced as a whole by the
    // larger set below.
    void SetUp() override {
        FieldBattleTest::SetUp();
        FieldBattleServices services;
        services.requestCharaSpec = [](const FixedName& spec) { gRequests.push_back(std::string("chara:") + spec.c_str()); };
        services.requestCharaSounds = [](const FixedName& spec) { gRequests.push_back(std::string("sound:") + spec.c_str()); };
        services.requestBgSet = [](const FixedName& set) { gRequests.push_back(std::string("bg:") + set.c_str()); };
        // Reads the variable at every call, so a test can hold the set-up at a step that waits for
        // the loader.
        services.loaderIdle = [] { return gLoaderIdle; };
        services.stopFieldStreaming = [] { gRequests.push_back("stop streaming"); };
        services.returnToField = [](std::int32_t) { gRequests.push_back("to field"); };
        services.releaseBattleMap = [] { gRequests.push_back("release map"); };
        services.mainQueue = [] { return gMainQueue; };
        services.addFieldPreload = [](const FixedName& spec) { gRequests.push_back(std::string("preload:") + spec.c_str()); };
        services.fieldPlayerObject = [] { return gPlayerObject; };
        services.requestPlayerObject = [](bool forced) { gRequests.push_back(forced ? "player forced" : "player"); };
        services.playerObjectReady = [] { return gPlayerReady; };
        services.beginFieldReload = [] { gRequests.push_back("begin reload"); };
        services.setFieldPartyCharacters = [](const std::int32_t*, std::int32_t n) {
            gRequests.push_back("party characters " + std::to_string(n));
        };
        // Logs the x of the second matrix, so it needs at least two places. The first is often the
        // origin and would say little.
        services.placeFieldMembers = [](const Matrix44* m, std::int32_t n) {
            gRequests.push_back("place " + std::to_string(n) + " at x " + std::to_string(int(m[1].row[3].x)));
        };
        services.reloadChara = [](std::int32_t) { gRequests.push_back("reload chara"); };
        services.requestSoundBank = [](const FixedName& bank, std::int32_t argument) {
            gRequests.push_back(std::string("bank:") + bank.c_str() + "/" + std::to_string(argument));
        };
        setFieldBattleServices(services);
        // Scene 10 is looked up as "btsc00010", the number padded to five digits. s8PartyEntryId
        // names the second placement sheet, the one for the party.
        addSheet("r_bt_scene", {{"btsc00010",
                                 {{"sEntryBtChSpec1", "m300"},
                                  {"s10EntryBtChSpec2", "b_friend"},
                                  {"s10EntryBtChSpec3", "m399"},
                                  {"sMapSetId0", "map_b"},
                                  {"sBtSpaceId", "bs_scene"},
                                  {"u1Flag0", "1"},
                                  {"u1Flag3", "1"},
                                  {"u1EvenNoShift", "1"},
                                  {"s8PartyEntryId", "pty10"}}}});
        addPlacements("btsc00010", {{"e_a", 1, 3, 3}, {"e_b", 1, 4, 4}, {"e_c", 5, 6, 6}});
        // The second value carries the member number above its low byte: 0x100 is member 1 and
        // 0x300 is member 3. The party has two battle members, so 2 and 3 reach the reporting
        // paths.
        addPlacements("pty10", {{"p0", 0x000, 1, 1}, {"p1", 0x100, 2, 2}, {"p2", 0x200, 0, 0}, {"p3", 0x300, 0, 0}});
        DatabaseCharaManager::createInstance();
        DatabasePartyManager::createInstance();
        DatabasePartyManager* manager = DatabasePartyManager::instance();
        DatabaseParty* party = manager->currentParty();
        hero_ = manager->addMember(name("hero"), 0);
        ally_ = manager->addMember(name("ally"), 0);
        for (std::int32_t h : {hero_, ally_}) {
            ASSERT_TRUE(party->addMember(h));
            ASSERT_TRUE(party->addBattleMember(h));
        }
        // Positions 0 and 1 match the first two party placements, so hero and ally are found
        // directly.
        manager->getMember(hero_)->battlePosition = 0;
        manager->getMember(ally_)->battlePosition = 1;
        queue_ = new DelegateQueue(nullptr, 4096);
        queue_->setAlive(true);
        // Published for the mainQueue double once the queue exists and is alive.
        gMainQueue = queue_;
    }
    void TearDown() override {
        // Cleared before the queue is deleted, because ending a leftover set-up below asks for the
        // main queue again.
        gMainQueue = nullptr;
        delete queue_;
        // A set-up left half-way is ended, so the shared step starts at 0 for the next test.
        if (FieldBattleApi::getSetupState() != 0) api_->endFieldBattle();
        DatabasePartyManager::destroyInstance();
        testing::destroyCharaManager();
        FieldBattleTest::TearDown();
    }
    // Takes no lock; the tests hold the manager's lock around its use.
    static DatabaseChara* chara(std::int32_t id) { return DatabaseCharaManager::instance()->resolveNoLock(id); }
    std::int32_t hero_ = -1, ally_ = -1;
    DelegateQueue* queue_ = nullptr;
};

// Walks the whole set-up, one step per call. The state is 1 after the scene data, 2 after the map
// request, 5 once streaming has stopped and 6 when the characters are placed. It returns to 0
// after endFieldBattle and a run of the main queue.
TEST_F(FieldBattleSetupTest, StepsOneFramePerCallThenEndsOnTheMainQueue) {
    captureReports();
    EXPECT_FALSE(api_->setupFieldBattle(10, true, false));  // scene data
    EXPECT_EQ(FieldBattleApi::getSetupState(), 1);
    EXPECT_EQ(api_->getBattleSceneId(), 10);
    // Switches 0 and 3 of the scene are bits 3 and 4; no valid record: bit 7; the map: bit 1.
    EXPECT_EQ(api_->getFlagWord() & 0xBE, (1u << 1) | (1u << 3) | (1u << 4) | (1u << 7));
    EXPECT_FALSE(api_->setupFieldBattle(10, true, false));
    EXPECT_EQ(gRequests, std::vector<std::string>{"bg:map_b"});
    gLoaderIdle = false;
    // With the loader busy a call changes nothing, and the same step is tried again on the next
    // call.
    EXPECT_FALSE(api_->setupFieldBattle(10, true, false));
    EXPECT_EQ(FieldBattleApi::getSetupState(), 2);  // waits for the loader
    gLoaderIdle = true;
    EXPECT_FALSE(api_->setupFieldBattle(10, true, false));
    EXPECT_FALSE(api_->setupFieldBattle(10, true, false));  // preloads
    // The preload also asks for the numbered forms of m300, which the scene itself does not name.
    EXPECT_TRUE(has("chara:c_m300") && has("chara:c_m300a") && has("chara:c_m300b") && has("chara:c_friend"));
    EXPECT_TRUE(has("chara:c_m399") && has("sound:c_m399"));
    EXPECT_FALSE(has("stop streaming"));
    gLoaderIdle = false;
    EXPECT_FALSE(api_->setupFieldBattle(10, true, false));
    // Field streaming goes on until the preloads are through; it stops on the first call that
    // finds the loader idle.
    EXPECT_FALSE(has("stop streaming"));
    gLoaderIdle = true;
    EXPECT_FALSE(api_->setupFieldBattle(10, true, false));
    EXPECT_TRUE(has("stop streaming"));
    EXPECT_EQ(FieldBattleApi::getSetupState(), 5);
    EXPECT_FALSE(api_->setupFieldBattle(10, true, false));  // placement
    // The call that places the characters still returns false; the first true comes one call
    // later.
    EXPECT_TRUE(api_->setupFieldBattle(10, true, false));
    EXPECT_TRUE(api_->setupFieldBattle(10, true, false));  // and on every later call

    // Read once into a variable because several texts are counted in it.
    const std::string said = reports();
    EXPECT_EQ(count(said, "バトルスペース bs_sceneがみつかりません"), 1u);
    EXPECT_EQ(count(said, "バトルシーンのエントリーメンバーNo(2)は"), 1u);  // two battle members
    EXPECT_EQ(count(said, "バトルシーンデータのメンバー番号(3)が不正です。"), 1u);
    EXPECT_TRUE(api_->getFlag(9));  // a special entry while the record is not used
    BattleCharaEntry list[kBattleEntryMax];
    // Two party members and three enemies. The placements for members 2 and 3 are reported and add
    // no entry.
    ASSERT_EQ(api_->getBattleList(list), 5);
    struct Expected {
        const char* name;
        std::uint8_t kind, slot, flags;
        float x;
    };
    // Party entries come first and carry their slot; enemies have 255 there. Each x is the one
    // given in the placement sheets.
    const Expected expected[] = {{"hero", 0, 0, 0x0B, 1},     {"ally", 0, 1, 0x0B, 2},    {"e_a", 1, 255, 0x0B, 3},
                                 {"e_b", 1, 255, 0x0B, 4}, {"e_c", 1, 255, 0x0B, 6}};
    DatabaseCharaManager::instance()->lockManager();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(list[i].kind, expected[i].kind);
        EXPECT_EQ(list[i].memberSlot, expected[i].slot);
        EXPECT_EQ(list[i].flags, expected[i].flags);
        DatabaseChara* c = chara(list[i].charaId);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getName(), name(expected[i].name));
        EXPECT_EQ(c->getBattleEntryName(), name(expected[i].name));
        EXPECT_EQ(c->getOwner(), 2);
        Matrix44 m;
        c->getTransform(&m);
        EXPECT_FLOAT_EQ(m.row[3].x, expected[i].x);
        EXPECT_FLOAT_EQ(m.row[3].y, 2.0f);
    }
    // The angle (10 x the x, degrees) turns the character about the vertical axis.
    Matrix44 m;
    chara(list[2].charaId)->getTransform(&m);
    // e_a stands at x 3, so its angle is 30 degrees and the first matrix element is cos 30, about
    // 0.866.
    EXPECT_NEAR(m.row[0].x, std::cos(30.0f * 3.14159265f / 180.0f), 1e-5);
    EXPECT_EQ(chara(list[2].charaId)->getBattleCharaSpec(), name("m300"));
    DatabaseCharaManager::instance()->unlockManager();

    gRequests.clear();
    // Characters go back to the field at once, while the map and the step counter wait for the
    // main queue.
    api_->endFieldBattle();
    EXPECT_EQ(gRequests, (std::vector<std::string>{"to field", "to field"}));  // the two party members
    EXPECT_EQ(FieldBattleApi::getSetupState(), 6);  // until the main thread runs its part
    queue_->run();
    EXPECT_TRUE(has("release map"));
    // The queued part clears the map bit, returns the step to 0 and empties the battle entry
    // names.
    EXPECT_FALSE(api_->getFlag(1));
    EXPECT_EQ(FieldBattleApi::getSetupState(), 0);
    DatabaseCharaManager::instance()->lockManager();
    EXPECT_TRUE(chara(list[0].charaId)->getBattleEntryName().isEmpty());
    DatabaseCharaManager::instance()->unlockManager();
}

TEST_F(FieldBattleSetupTest, WithoutTheMapPlacementComesNext) {
    gLoaderIdle = false;  // nothing waits for the loader
    EXPECT_FALSE(api_->setupFieldBattle(10, false, false));
    // Without a map, the first call goes from 0 straight to 5 and skips the map request, the
    // preloads and both waits.
    EXPECT_EQ(FieldBattleApi::getSetupState(), 5);
    EXPECT_FALSE(api_->getFlag(1));
    EXPECT_FALSE(api_->setupFieldBattle(10, false, false));
    // One call for placement and one to report completion, as in the longer path.
    EXPECT_TRUE(api_->setupFieldBattle(10, false, false));
    EXPECT_TRUE(gRequests.empty());
    BattleCharaEntry list[kBattleEntryMax];
    EXPECT_EQ(api_->getBattleList(list), 5);
    api_->endFieldBattle();
    queue_->run();
    EXPECT_FALSE(has("release map"));  // the set-up loaded no map
    EXPECT_EQ(FieldBattleApi::getSetupState(), 0);
}

TEST_F(FieldBattleSetupTest, BattleEntriesAsATable) {
    DatabaseCharaManager* charas = DatabaseCharaManager::instance();
    // A character carried over from the field keeps its record and takes its chara spec.
    const std::int32_t carried = charas->createChara(name("c_old"), true);
    charas->lockManager();
    chara(carried)->setName(name("walker"));
    charas->unlockManager();
    // One entry per case with the expected answer. The battle list is not cleared between cases,
    // so their order matters: the second is refused because the first has already added ally.
    struct Case {
        const char* label;
        BattleSceneEntry entry;
        bool leader;
        bool added;
        const char* report;
    };
    BattleSceneEntry member2;
    member2.kind = 0;
    member2.memberNumber = 2;
    BattleSceneEntry member1 = member2;
    member1.memberNumber = 1;
    BattleSceneEntry unknown;
    unknown.kind = 1;
    unknown.charaName = name("nobody");
    unknown.battleSpec = name("m_unknown");
    BattleSceneEntry walker = unknown;
    walker.charaName = name("walker");
    walker.battleSpec = name("m300");
    BattleSceneEntry fixed;
    fixed.kind = 0;
    fixed.memberNumber = 1;
    // No battle member has this fixed kind, so the entry is refused although member number 1
    // exists.
    fixed.fixedKind = 9;
    const Case cases[] = {
        {"member 2 of two: the second", member2, false, true, ""},
        {"member 1: the one at position 1", member1, false, false, ""},  // ally again: refused as listed
        {"a spec without row is dropped", unknown, false, false, ""},
        {"carried over", walker, false, true, "フィールドからの引き継ぎキャラとバトルエントリー中のキャラスペックが異なります。"},
        {"a fixed kind no member has", fixed, false, false, "指定された固定キャラがバトルメンバーに入っていません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Starts a new capture for every case, so a report is counted for the case that caused it.
        captureReports();
        EXPECT_EQ(api_->addBattleEntry(c.entry, 0, c.leader, false), c.added);
        if (*c.report != 0) {
            EXPECT_EQ(count(reports(), c.report), 1u);
        }
    }
    BattleCharaEntry list[kBattleEntryMax];
    ASSERT_EQ(api_->getBattleList(list), 2);
    charas->lockManager();
    EXPECT_EQ(chara(list[0].charaId)->getName(), name("ally"));
    // The same id as before: the carried character is used again and no second "walker" is
    // created.
    EXPECT_EQ(list[1].charaId, carried);
    EXPECT_EQ(chara(carried)->getCharaSpec(), name("c_m300"));
    // A character marked with flag bit 4 stays out of the battle.
    chara(carried)->setFlag(4);
    charas->unlockManager();
    // The list is emptied first, so the refusal below can come only from the flag and not from a
    // repeated entry.
    api_->clearBattleList();
    EXPECT_FALSE(api_->addBattleEntry(walker, 0, false, false));

    // A member fights as the battle chara spec its party row names.
    addSheet("r_party", {{"hero", {{"sCharaSpecId", "c_hero"}, {"sBattleCharaSpecId", "m300"}}}});
    BattleSceneEntry leader;
    leader.kind = 0;
    leader.memberNumber = 0;
    ASSERT_TRUE(api_->addBattleEntry(leader, 0, true, false));
    ASSERT_EQ(api_->getBattleList(list), 1);
    charas->lockManager();
    EXPECT_EQ(chara(list[0].charaId)->getName(), name("hero"));
    // The member's battle spec comes from its party row, m300, and not from its own name. Its
    // chara spec then follows from the battle spec's row, c_m300 instead of c_hero.
    EXPECT_EQ(chara(list[0].charaId)->getBattleCharaSpec(), name("m300"));
    EXPECT_EQ(chara(list[0].charaId)->getCharaSpec(), name("c_m300"));
    charas->unlockManager();
}

TEST_F(FieldBattleSetupTest, ScenePreloadsAndSoundBanks) {
    api_->preloadSceneSpecs(10);
    // Field preloads are asked for by battle spec label, in column order, and not by the chara
    // spec behind it.
    EXPECT_EQ(gRequests, (std::vector<std::string>{"preload:m300", "preload:b_friend", "preload:m399"}));
    gRequests.clear();
    api_->preloadSceneSpecs(11);  // no such scene
    EXPECT_TRUE(gRequests.empty());

    DatabasePartyManager::instance()->currentParty()->setName(name("b_friend"));
    api_->requestBattleSoundBanks(10, 7);
    // Hero and ally have no party rows yet, so just the party name's spec and the common bank
    // remain. The 7 is handed on to the bank request.
    EXPECT_EQ(gRequests, (std::vector<std::string>{"sound:c_friend", "bank:magic_/7"}));

    // The battle members' own banks come first, by their party rows; a member without a row
    // or with an empty spec is reported and skipped.
    addSheet("r_party", {{"hero", {{"sCharaSpecId", "c_hero"}, {"sBattleCharaSpecId", "m300"}}},
                         {"ally", {{"sBattleCharaSpecId", "b_friend"}}}});
    DatabasePartyManager* manager = DatabasePartyManager::instance();
    // A third battle member without a party row, to reach the second of the two reports.
    const std::int32_t guest = manager->addMember(name("guest"), 0);
    ASSERT_TRUE(manager->currentParty()->addMember(guest));
    ASSERT_TRUE(manager->currentParty()->addBattleMember(guest));
    gRequests.clear();
    captureReports();
    api_->requestBattleSoundBanks(10, 7);
    // Ally has a row, but its sCharaSpecId is empty. It is skipped together with guest, and the
    // banks that follow are still requested.
    EXPECT_EQ(gRequests, (std::vector<std::string>{"sound:c_hero", "sound:c_friend", "bank:magic_/7"}));
    const std::string said = reports();
    EXPECT_EQ(count(said, "party.kvqにCharaSpecIdが空欄の個所がある"), 1u);
    EXPECT_EQ(count(said, "party.kvqが正しくない"), 1u);
    // The party sheet's reports go to the planners' role, not the battle planners'.
    EXPECT_EQ(count(said, std::string("(") + getReportRoleName(21) + ")"), 2u);

    // Releasing: sounds first, then the chara spec; an unknown spec is reported.
    FieldBattleServices services;
    services.releaseCharaSounds = [](const FixedName& spec) { gRequests.push_back(std::string("unsound:") + spec.c_str()); };
    services.releaseCharaSpec = [](const FixedName& spec) { gRequests.push_back(std::string("unchara:") + spec.c_str()); };
    setFieldBattleServices(services);
    gRequests.clear();
    EXPECT_TRUE(api_->releaseBattleCharaSpec(name("m300")));
    // The label m300 is turned into its chara spec c_m300 before either release is asked for.
    EXPECT_EQ(gRequests, (std::vector<std::string>{"unsound:c_m300", "unchara:c_m300"}));
    captureReports();
    EXPECT_FALSE(api_->releaseBattleCharaSpec(name("m_none")));
    EXPECT_EQ(count(reports(), "バトルキャラスペック<m_none>がありません。"), 1u);
}

// The score results' preload of a battle: its scene's specs requested once each, released
// together; a second preload gives the first back before it asks; no scene asks nothing.
TEST_F(FieldBattleSetupTest, BattlePreloadRequestsTheScenesSpecsAndReleasesThem) {
    FieldBattleServices services;
    services.requestCharaSpec = [](const FixedName& spec) { gRequests.push_back(std::string("chara:") + spec.c_str()); };
    services.releaseCharaSpec = [](const FixedName& spec) { gRequests.push_back(std::string("unchara:") + spec.c_str()); };
    setFieldBattleServices(services);
    preloadBattleScene(10);
    // Just the three specs of the scene, without the numbered forms that the battle set-up adds.
    EXPECT_EQ(gRequests, (std::vector<std::string>{"chara:c_m300", "chara:c_friend", "chara:c_m399"}));
    EXPECT_EQ(api_->getBattlePreloadCount(), 3);
    gRequests.clear();
    preloadBattleScene(10);
    // The old three are released before the new three are requested, even for the same scene, so
    // requests and releases stay balanced.
    EXPECT_EQ(gRequests, (std::vector<std::string>{"unchara:c_m300", "unchara:c_friend", "unchara:c_m399",
                                                   "chara:c_m300", "chara:c_friend", "chara:c_m399"}));
    gRequests.clear();
    releaseBattlePreload();
    // The first release empties the held list, so a second one asks for nothing.
    releaseBattlePreload();  // nothing held any more
    EXPECT_EQ(gRequests, (std::vector<std::string>{"unchara:c_m300", "unchara:c_friend", "unchara:c_m399"}));
    gRequests.clear();
    preloadBattleScene(11);  // no such scene
    releaseBattlePreload();
    EXPECT_TRUE(gRequests.empty());
    EXPECT_EQ(api_->getBattlePreloadCount(), 0);
}

// Follows the reload one frame at a time through three cases: nothing changed, other equipment,
// and no player in the field. Each case makes its own request; the equipment recorded by the last
// capture decides between the first two.
TEST_F(FieldBattleSetupTest, FieldReloadStepsAsATable) {
    addSheet("r_item", {{"wea_a", {}}, {"wea_b", {}}});
    addSheet("r_itemwp", {{"wea_a", {}}, {"wea_b", {}}});
    DatabaseEquipmentManager::createInstance();
    DatabasePartyManager* manager = DatabasePartyManager::instance();
    DatabaseParty* party = manager->currentParty();
    for (std::int32_t h : {hero_, ally_}) ASSERT_TRUE(party->addFieldMember(h));
    ASSERT_TRUE(party->setLeader(hero_));
    // Worn before the capture, so it belongs to the recorded state that later frames compare with.
    manager->setMemberEquipment(hero_, 0, DatabaseEquipmentManager::instance()->addPiece(name("wea_a")));

    // Without carrying no step runs and the request ends (nothing is carried to reload).
    gRequests.clear();
    api_->requestFieldBattle(0, false);
    api_->updateFieldReload();
    EXPECT_EQ(api_->getReloadStep(), 0);
    EXPECT_TRUE(gRequests.empty());
    api_->setCarryMembers(true);
    // Records the leader and the one piece worn.
    api_->captureFieldMembers(false);
    EXPECT_EQ(api_->getFieldTransfer().leaderName, name("hero"));
    EXPECT_EQ(api_->getFieldTransfer().equipmentCount, 1);

    struct Frame {
        bool playerReady;
        std::int32_t step;       // after the call
        const char* requests;   // what the call asked, joined by "; "
    };
    // Runs one update per frame. The log is cleared first, so each row sees the calls of its own
    // frame only, and the player's readiness is set before the update reads it.
    const auto run = [&](const std::vector<Frame>& frames) {
        for (std::size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(i);
            gRequests.clear();
            gPlayerReady = frames[i].playerReady;
            api_->updateFieldReload();
            std::string joined;
            for (const std::string& r : gRequests) joined += (joined.empty() ? "" : "; ") + r;
            EXPECT_EQ(api_->getReloadStep(), frames[i].step);
            EXPECT_EQ(joined, frames[i].requests);
        }
    };
    // The player stands and nothing changed: done at once.
    gPlayerObject = 5;
    api_->requestFieldBattle(0, false);
    run({{true, 0, ""}});
    // Another piece worn: the player is requested again and the members reload.
    manager->setMemberEquipment(ally_, 0, DatabaseEquipmentManager::instance()->addPiece(name("wea_b")));
    api_->requestFieldBattle(0, false);
    // The step goes to 7, then 8 with the player request. It waits at 8 while the player is not
    // ready, then reloads both members and ends at 0.
    run({{true, 7, ""}, {false, 8, "player"}, {false, 8, ""}, {true, 0, "reload chara; reload chara"}});
    // No player: the full reload, its ready flag from the main queue.
    gPlayerObject = -1;
    api_->requestFieldBattle(0, true);
    // Step 4 waits for the player and step 6 for the main queue. Three places are handed over
    // although two members walk in the field.
    run({{true, 2, "party characters 3"},
         {true, 3, "begin reload"},
         {false, 4, "player forced"},
         {false, 4, ""},
         {true, 5, ""},
         {true, 6, "place 3 at x 0"},
         {true, 6, ""}});
    // Until the queue runs, the reload stays at step 6 however often it is updated.
    queue_->run();
    run({{true, 0, ""}});
    // The new record holds both pieces, so the next request compares with what is worn now.
    EXPECT_EQ(api_->getFieldTransfer().equipmentCount, 2);  // taken again at the end
    DatabaseEquipmentManager::destroyInstance();
}

// Without a leader there is no character to take places from, so three places are set 10 apart
// along x, starting at the origin.
TEST_F(FieldBattleSetupTest, CaptureWithoutALeaderLinesThePlacesUp) {
    api_->captureFieldMembers(true);
    // A reference to the live block, which is why the checks after the reset at the end can still
    // use it.
    const FieldTransfer& t = api_->getFieldTransfer();
    EXPECT_TRUE(t.prepared);
    EXPECT_EQ(t.count, 3);
    EXPECT_TRUE(t.leaderName.isEmpty());
    EXPECT_TRUE(isIdentity(t.matrices[0]));
    EXPECT_EQ(t.matrices[1].row[3].x, 10.0f);
    EXPECT_EQ(t.matrices[2].row[3].x, 20.0f);
    // Taken once: without carrying a second capture keeps the first.
    DatabasePartyManager::instance()->currentParty()->addFieldMember(hero_);
    DatabasePartyManager::instance()->currentParty()->setLeader(hero_);
    // The leader is set by now, but the first record is still there and carrying is off, so the
    // name stays empty.
    api_->captureFieldMembers(false);
    EXPECT_TRUE(api_->getFieldTransfer().leaderName.isEmpty());
    api_->setCarryMembers(true);
    api_->captureFieldMembers(false);
    // With carrying on, a capture replaces the earlier record and picks up the leader.
    EXPECT_EQ(api_->getFieldTransfer().names[0], name("hero"));
    EXPECT_EQ(api_->getFieldTransfer().charaIds[0], -1);  // no character yet
    const std::int32_t id = DatabaseCharaManager::instance()->createChara(name("c_hero"), true);
    DatabaseCharaManager::instance()->lockManager();
    chara(id)->setName(name("hero"));
    DatabaseCharaManager::instance()->unlockManager();
    // Looks the recorded names up again and fills in the id of a character created after the
    // capture.
    api_->refreshCapturedIds();
    EXPECT_EQ(api_->getFieldTransfer().charaIds[0], id);

    // The transfer block goes with the battle state, so the next capture starts afresh.
    api_->resetBattleState();
    EXPECT_FALSE(t.prepared);
    EXPECT_EQ(t.count, 0);
    EXPECT_EQ(t.charaIds[0], -1);
    EXPECT_TRUE(t.names[0].isEmpty() && t.leaderName.isEmpty());
    // The second place was at x 10; the reset clears the matrices along with the names and ids.
    EXPECT_EQ(t.matrices[1].row[3].x, 0.0f);
}

// What a menu records before it opens, and whether it reloads changed appearances after:
// the members with the leader's name kept, and the carry flag; absent without the object.
TEST_F(FieldBattleSetupTest, TheMenusMemberRecordAndReloadSwitch) {
    DatabasePartyManager::instance()->currentParty()->addFieldMember(hero_);
    DatabasePartyManager::instance()->currentParty()->setLeader(hero_);
    // The reload switch is off until members are carried.
    EXPECT_FALSE(isAppearanceReloadEnabled());
    recordPartyEquipment();
    EXPECT_TRUE(api_->getFieldTransfer().prepared);
    EXPECT_EQ(api_->getFieldTransfer().leaderName, name("hero"));
    api_->setCarryMembers(true);
    EXPECT_TRUE(isAppearanceReloadEnabled());
    // Sets the bit next to the carry flag, so a test of the wrong bit would still answer true.
    api_->setFlag(5, true);
    api_->setCarryMembers(false);
    EXPECT_FALSE(isAppearanceReloadEnabled()) << "bit 6 only";

    FieldBattleApi::destroyInstance();
    // With the object gone the switch reads false, and recording does nothing instead of failing.
    EXPECT_FALSE(isAppearanceReloadEnabled());
    recordPartyEquipment();  // nothing to record into
    FieldBattleApi::createInstance();
    api_ = FieldBattleApi::instance();
}

TEST_F(FieldBattleSetupTest, SwappingTheSpecOfAWalkingMember) {
    DatabaseCharaManager* charas = DatabaseCharaManager::instance();
    // This character has both the spec to be replaced and the leader's name, so the swap has to
    // deal with someone who is walking in the field.
    const std::int32_t walker = charas->createChara(name("c_hero"), true);
    charas->lockManager();
    chara(walker)->setName(name("hero"));
    charas->unlockManager();
    DatabasePartyManager* manager = DatabasePartyManager::instance();
    DatabaseParty* party = manager->currentParty();
    for (std::int32_t h : {hero_, ally_}) ASSERT_TRUE(party->addFieldMember(h));
    ASSERT_TRUE(party->setLeader(hero_));

    // Without carrying members the loader is waited out.
    std::vector<std::int32_t> steps;
    // Plays up to 40 frames and notes the step before every call. Returns true once the swap is
    // done; false means it never ended.
    const auto swap = [&](const char* to) {
        steps.clear();
        for (int frame = 0; frame < 40; ++frame) {
            steps.push_back(api_->getSwapStep(1));
            if (api_->swapCharaSpec(name("c_hero"), name(to), 1)) return true;
            // The swap waits on the field reload and the main queue, so both must advance after
            // each call that is not finished.
            api_->updateFieldReload();
            queue_->run();
        }
        return false;
    };
    ASSERT_TRUE(swap("c_hero_a"));
    // Steps 1 to 3 belong to the path with carried members and do not appear here.
    EXPECT_EQ(steps, (std::vector<std::int32_t>{0, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(api_->getReplacement(name("c_hero"), 1), name("c_hero_a"));

    // Carrying members: a temporary member leads while the field reloads, then the member is
    // back in its place and leads again.
    api_->setCarryMembers(true);
    gPlayerObject = 5;
    std::int32_t temporary = -1;
    // The first call is made alone, so the party can be looked at while the temporary member
    // stands in.
    ASSERT_FALSE(api_->swapCharaSpec(name("c_hero"), name("c_hero_b"), 1));
    temporary = party->getLeader();
    ASSERT_NE(temporary, hero_);
    EXPECT_EQ(manager->getMember(temporary)->name, name("dummy"));
    EXPECT_FALSE(api_->getFlag(12));
    std::int32_t fields[8];
    ASSERT_EQ(party->getFieldMembers(fields), 2);
    // The temporary member takes the hero's place in the order, and ally stays second.
    EXPECT_EQ(fields[0], temporary);
    EXPECT_EQ(fields[1], ally_);
    // The frame begun outside the helper is completed by hand, as the helper would do.
    api_->updateFieldReload();
    queue_->run();
    ASSERT_TRUE(swap("c_hero_b"));
    // The first call has already left step 0, so the helper's first noted step is 1.
    EXPECT_EQ(steps.front(), 1);
    EXPECT_TRUE(std::find(steps.begin(), steps.end(), 4) == steps.end());
    EXPECT_EQ(steps.back(), 9);
    EXPECT_EQ(api_->getReplacement(name("c_hero"), 1), name("c_hero_b"));
    // Bit 12 was clear during the swap and is set again at its end.
    EXPECT_TRUE(api_->getFlag(12));
    EXPECT_EQ(party->getLeader(), hero_);
    ASSERT_EQ(party->getFieldMembers(fields), 2);
    EXPECT_EQ(fields[0], hero_);
    EXPECT_EQ(fields[1], ally_);
    // The temporary member has to leave both the party and the manager; otherwise each swap would
    // use up one more slot.
    EXPECT_EQ(manager->getMember(temporary), nullptr);  // its slot is free again
    EXPECT_FALSE(party->isMember(temporary));

    // A spec nobody wears is replaced at once.
    EXPECT_TRUE(api_->swapCharaSpec(name("c_other"), name("c_other_b"), 1));
    EXPECT_EQ(api_->getReplacement(name("c_other"), 1), name("c_other_b"));
}

// Chooses which scene lookup answers: the map placement, or the encounter table when the placement
// declines.
bool gThroughPlacement = false;

TEST_F(FieldBattleSetupTest, RecordingTheTouchedSymbol) {
    FieldBattleServices services;
    // Answers for any id with a symbol 4 units along x. Only the index depends on the id, to reach
    // the case outside the table.
    services.symbolObject = [](std::int32_t id, FixedName* n, FixedName* group, Matrix44* m, std::int32_t* index) {
        *n = FixedName::fromText("sym_a");
        *group = FixedName::fromText("grp");
        m->setIdentity();
        m->row[3] = Vector(4.0f, 0.0f, 0.0f, 1.0f);
        *index = id == 8 ? 70000 : 3;  // 8: an index outside the symbol table
        return true;
    };
    services.encounterState = [](std::uint8_t* kind, std::uint8_t* count) {
        *kind = 5;
        *count = 2;
    };
    services.markSymbol = [](std::int32_t) { return true; };
    services.fieldStateSet = [] { return true; };
    // Gives sub id 1, where the encounter table gives 4, so the recorded sub id shows which lookup
    // was used.
    services.findPlacementScene = [](const FixedName&, std::int32_t* scene, std::int32_t* sub, FixedName* linked) {
        if (!gThroughPlacement) return false;
        *scene = 10;
        *sub = 1;
        *linked = FixedName::fromText("not_kept");
        return true;
    };
    services.findEncounterScene = [](std::int32_t, const FixedName&, std::int32_t* scene, std::int32_t* sub,
                                     FixedName* linked) {
        *scene = 10;
        *sub = 4;
        *linked = FixedName::fromText("lnk");
        return true;
    };
    services.backgroundName = [] { return FixedName::fromText("bg_a"); };
    setFieldBattleServices(services);
    // Inputs first, then the expected record. An effect type of 2 makes the encounter effect
    // strong and 1 does not.
    struct Case {
        const char* label;
        std::int32_t objectId;
        bool throughPlacement;
        std::int32_t effectType;  // 2 strong, 1 not
        std::uint32_t flags;
        std::int32_t scene, sub;
        const char* second;
        const char* third;
    };
    // The flags differ in two bits: 0x48E has bit 7 where 0x41E has bit 4. The first case, with a
    // scene and a strong effect, gets bit 7. A weak effect or a missing scene keeps the default
    // bit 4.
    const Case cases[] = {
        // scene 10 has a special entry; the field state and a strong effect keep the record
        {"encounter table", 7, false, 2, 0x48E, 10, 4, "", "sys_override_br"},
        {"map placement, weak effect", 7, true, 1, 0x41E, 10, 1, "grp", ""},
        {"symbol index outside", 8, false, 2, 0x41E, -1, 0, "grp", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        gThroughPlacement = c.throughPlacement;
        // Selected before the recording, which reads whether the current effect is strong.
        api_->selectEncounterEffect(c.effectType);
        api_->recordEncounter(c.objectId);
        const FieldEncounterInfo& r = api_->getEncounter();
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_EQ(r.sceneId, c.scene);
        EXPECT_EQ(r.subId, c.sub);
        EXPECT_EQ(r.groupName, name(c.second));
        EXPECT_EQ(r.overrideName, name(c.third));
        EXPECT_EQ(r.objectName, name("sym_a"));
        EXPECT_EQ(r.backgroundName, name("bg_a"));
        EXPECT_EQ(r.kind, 5);
        EXPECT_EQ(r.count, 2);
        // The symbol stands at x 4, so the midpoint at x 2 is halfway to it from the origin, and
        // the direction is a unit vector along x.
        EXPECT_FLOAT_EQ(r.midpoint.x, 2.0f);
        EXPECT_FLOAT_EQ(r.midpoint.y, 1.2f);
        EXPECT_FLOAT_EQ(r.direction.x, 1.0f);
        EXPECT_TRUE(api_->getFlag(10));  // encounter kind 5
        EXPECT_TRUE(api_->isEncounterValid());
    }
    // After the last case, whose scene was not found, no linked name is left over from the earlier
    // cases.
    EXPECT_EQ(api_->getEncounter().linkedName, FixedName{});
    // Recording -1 puts the record back to its reset state, including the default flags 0x10, so
    // it no longer counts as valid.
    api_->recordEncounter(-1);
    EXPECT_EQ(api_->getEncounter().objectId, -1);
    EXPECT_EQ(api_->getEncounter().flags, 0x10u);
    EXPECT_FALSE(api_->isEncounterValid());
}

}  // namespace
}  // namespace vireo::db::test
