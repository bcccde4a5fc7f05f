// The general item add and the insert of the flat API: learnable abilities taught to the
// leader, pieces added one by one, money for an empty name, counted items with the overflow
// print, the trophy item's counter against its threshold, the zone manager's hook, and the
// absent answers.
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabaseParty.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../DbSheetFixture.h"

namespace vireo::db::test {
namespace {

// Drives the flat item functions against a small item world and checks what lands in the bags, the
// piece managers, the leader and the counters. SetUp writes the sheets, creates the managers,
// makes one member the leader and installs two listeners: a zone hook that logs each add it hears,
// and a trophy sink that fills this global list. Tests add through the flat functions, then read
// the state back through the managers. TearDown detaches the listeners before it destroys
// anything.
std::vector<std::int32_t> gProgress;

// The sink is a plain function pointer and can carry no fixture, so the numbers go to a global
// list; SetUp empties it, or one test would see another's progress.
void recordProgress(std::int32_t index) {
    gProgress.push_back(index);
}

struct HookLog : ZoneItemHook {
    void onItemAdded(const FixedName& name, std::int32_t count) override {
        // The length is bounded by kSize, so a name that fills its array without a closing zero is
        // still read within it.
        calls.emplace_back(std::string(name.chars, strnlen(name.chars, FixedName::kSize)), count);
    }
    std::vector<std::pair<std::string, std::int32_t>> calls;
};

Row item(const char* row, int category) {
    return {row, {{"u8ItemCategory", std::to_string(category)}}};
}

class ApiItemAddTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        // Rows in name order: a_herb 0, b_ore 1, c_key 2, e_sword 3, f_garb 4, i_abi 5, key_sm_hy 6,
        // shi_ea00 7, shi_ea08 8, up_a 9 .. up_z 14, wea_ea00 15, wea_ea08 16.
        addSheet("r_item", {item("a_herb", 0), item("b_ore", 3), item("c_key", 4), item("e_sword", 1),
                            item("f_garb", 2), Row{"i_abi", {{"u8ItemCategory", "5"}, {"sScriptId", "fire"}}},
                            item("key_sm_hy", 4), item("shi_ea00", 9), item("shi_ea08", 9), item("up_a", 2),
                            item("up_b", 2), item("up_c", 2), item("up_x", 2), item("up_y", 2), item("up_z", 2),
                            item("wea_ea00", 1), item("wea_ea08", 1)});
        // The accessories' upgrade chain: up_a -> up_b -> up_c -> the number 12; up_x and up_y
        // name each other; up_z names nothing.
        addSheet("r_itemwp", {{"f_garb", {{"u4WeaponKind", "2"}}},
                              {"up_a", {{"sUpgradeId", "up_b"}}},
                              {"up_b", {{"sUpgradeId", "up_c"}}},
                              {"up_c", {{"sUpgradeId", "12x"}}},
                              {"up_x", {{"sUpgradeId", "up_y"}}},
                              {"up_y", {{"sUpgradeId", "up_x"}}},
                              {"up_z", {}}});
        addSheet("r_bt_abi_grow", {{"fire", {}}});
        addSheet("r_item_abi", {{"i_abi", {{"sAbilityId", "fire"}, {"u4Lv", "1"}}}});
        // Members learn only command abilities of the sheet.
        addSheet("r_bt_ability", {{"fire", {{"u8AbilityKind", "3"}, {"u1ComAbility", "1"}}},
                                  {"learn_a", {{"u8AbilityKind", "15"}, {"u1ComAbility", "1"}}},
                                  {"learn_b", {{"u8AbilityKind", "21"}, {"u1ComAbility", "1"}}},
                                  {"plain_c", {{"u8AbilityKind", "22"}, {"u1ComAbility", "1"}}}});
        DatabasePartyManager::createInstance();
        DatabaseEquipmentManager::createInstance();
        DatabaseAbilityItemManager::createInstance();
        DatabaseAbilityItemManager::instance()->resolveRecords();
        m_ = DatabasePartyManager::instance();
        // Learnable abilities go to the leader, so the member has to be added, join the party and
        // become leader, in that order, before a test can teach anything.
        hero_ = m_->addMember(name("c_hero"), 0);
        ASSERT_EQ(1, joinParty(hero_, -1, -1));
        ASSERT_TRUE(setPartyLeader(hero_));
        setZoneManagerHook(&hook_);
        gProgress.clear();
        setTrophyProgressSink(&recordProgress);
    }
    void TearDown() override {
        setTrophyProgressSink(nullptr);
        // The hook lives inside the fixture; left installed, it would be a dangling pointer once
        // this test's object is gone.
        setZoneManagerHook(nullptr);
        DatabaseAbilityItemManager::destroyInstance();
        DatabaseEquipmentManager::destroyInstance();
        DatabasePartyManager::destroyInstance();
        DbSheetTest::TearDown();
    }
    DatabasePartyManager* m_ = nullptr;
    std::int32_t hero_ = -1;
    HookLog hook_;
};

TEST_F(ApiItemAddTest, EachKindTakesItsOwnRoad) {
    FixedName herb = name("a_herb"), ore = name("b_ore"), sword = name("e_sword"), garb = name("f_garb"),
              abi = name("i_abi"), learnA = name("learn_a"), learnB = name("learn_b"), money{};
    EXPECT_TRUE(addItem(&ore, 5, 0));
    EXPECT_EQ(5, getItemHeldCount(&ore));
    EXPECT_TRUE(addItem(&herb, 2, 0));
    EXPECT_EQ(2, getItemHeldCount(&herb));
    // Pieces: one entry each, created in their manager.
    EXPECT_TRUE(addItem(&sword, 2, 0));
    EXPECT_EQ(2, getItemHeldCount(&sword));
    EXPECT_TRUE(addItem(&garb, 1, 0));
    EXPECT_EQ(1, getItemHeldCount(&garb));
    // Size minus room is the number of used entries: the two swords. The garb does not count here,
    // since its category 2 puts it in another bag.
    EXPECT_EQ(2, m_->itemBags().getSize(1) - getItemRoom(&sword));
    EXPECT_TRUE(addItem(&abi, 3, 1));
    ItemBag* abilities = m_->itemBags().bag(5);
    std::int32_t held = 0;
    for (std::int32_t i = 0; i < abilities->getSizeWithOver(); ++i)
        if (!abilities->getEntry(i).name.isEmpty()) ++held;
    EXPECT_EQ(3, held);
    // Learnable abilities (kinds 15..21) go to the leader, not to a bag.
    EXPECT_TRUE(addItem(&learnA, 1, 0));
    EXPECT_TRUE(addItem(&learnB, 1, 0));
    EXPECT_TRUE(m_->hasMemberAbility(hero_, learnA));
    EXPECT_TRUE(m_->hasMemberAbility(hero_, learnB));
    // Nothing is taught the second time and the answer is false, yet the hook still hears the
    // call: learn_a stands twice in the expected list below.
    EXPECT_FALSE(addItem(&learnA, 1, 0));  // known already
    // An empty name is money.
    EXPECT_TRUE(addItem(&money, 300, 0));
    EXPECT_EQ(300, getDovin());
    // Taking 500 from 300 stops at 0 instead of going negative, and the call still answers true.
    // The hook gets the -500 as it was asked for.
    EXPECT_TRUE(addItem(&money, -500, 0));
    EXPECT_EQ(0, getDovin());
    // The hook hears every add, money and abilities too.
    const std::vector<std::pair<std::string, std::int32_t>> expected = {
        {"b_ore", 5},   {"a_herb", 2},  {"e_sword", 2}, {"f_garb", 1}, {"i_abi", 3},
        {"learn_a", 1}, {"learn_b", 1}, {"learn_a", 1}, {"", 300},     {"", -500}};
    EXPECT_EQ(expected, hook_.calls);
}

TEST_F(ApiItemAddTest, RefusalsAddNothing) {
    FixedName sword = name("e_sword"), none = name("zz_none"), plain = name("plain_c"), ore = name("b_ore");
    captureReports();
    EXPECT_FALSE(addItem(&none, 1, 0));
    EXPECT_FALSE(addItem(&plain, 1, 0));  // an ability of another kind is no item
    EXPECT_FALSE(addItem(&ore, 0, 0));
    EXPECT_FALSE(addItem(&ore, -3, 0));
    EXPECT_FALSE(addItem(nullptr, 1, 0));
    EXPECT_EQ(0, getItemHeldCount(&ore));
    EXPECT_FALSE(m_->hasMemberAbility(hero_, plain));
    EXPECT_TRUE(hook_.calls.empty());
    // Five calls were refused, but four lines carry a name; the null pointer has none to show.
    EXPECT_EQ(4u, count(reports(), "[DB] addItem: <"));
    // A full weapon bag refuses the piece that does not fit: false, the earlier ones stay.
    ItemBag* weapons = m_->itemBags().bag(1);
    // The loop starts at 1 and runs through the overflow part too, so entry 0 is the one place
    // left. Of three swords the first takes it and the second finds no room, which makes the
    // answer false with one sword held.
    for (std::int32_t i = 1; i < weapons->getSizeWithOver(); ++i) weapons->setEntry(i, name("taken"), 1);
    EXPECT_FALSE(addItem(&sword, 3, 0));
    EXPECT_EQ(1, getItemHeldCount(&sword));
    // Without a leader a learnable ability is not taught.
    ASSERT_TRUE(setPartyLeader(-1));
    FixedName learnA = name("learn_a");
    EXPECT_FALSE(addItem(&learnA, 1, 0));
}

TEST_F(ApiItemAddTest, AnOverflowingBagIsPrinted) {
    FixedName herb = name("a_herb");
    ItemBag* bag = m_->itemBags().bag(0);
    ASSERT_FALSE(bag->isStackable());
    // Only the entries below getSize are filled, so the overflow part stays open. The add
    // therefore succeeds and is merely reported, unlike in a bag whose overflow is full as well.
    for (std::int32_t i = 0; i < bag->getSize(); ++i) bag->setEntry(i, name("taken"), 1);
    captureReports();
    EXPECT_TRUE(addItem(&herb, 1, 0));
    EXPECT_EQ(1u, count(reports(), "[DB] item over a_herb\n"));
    EXPECT_TRUE(m_->itemBags().hasOverflow(0));
}

TEST_F(ApiItemAddTest, AddingByCategoryRefusesThePieceBags) {
    const FixedName herb = name("a_herb"), empty{};
    struct Case {
        std::int32_t category;
        const FixedName* name;
        bool added;
    } cases[] = {{0, &herb, true}, {3, &herb, true}, {1, &herb, false}, {2, &herb, false}, {5, &herb, false},
                 {8, &herb, false}, {9, &herb, false}, {10, &herb, false}, {-1, &herb, false},
                 {0, &empty, false}, {0, nullptr, false}};
    captureReports();
    // The category passed in picks the bag, not the item's own row: a_herb has category 0 and
    // still goes into bag 3. An empty name is refused here, while addItem takes it as money.
    for (const Case& c : cases) EXPECT_EQ(c.added, addToItemBag(c.category, c.name, 2)) << c.category;
    EXPECT_EQ(2, m_->itemBags().count(0, herb));
    EXPECT_EQ(2, m_->itemBags().count(3, herb));
}

TEST_F(ApiItemAddTest, APartnerPieceIsReplacedInPlace) {
    FixedName sword = name("e_sword"), ea00 = name("wea_ea00"), ea08 = name("wea_ea08"), shield = name("shi_ea08");
    DatabaseEquipmentManager* e = DatabaseEquipmentManager::instance();
    ASSERT_TRUE(addItem(&sword, 1, 0));
    ASSERT_TRUE(addItem(&ea00, 1, 0));
    // The id has to be taken before the partner arrives, because the replacement frees the old
    // piece and its name can no longer be found.
    const std::int32_t oldId = e->findByName(ea00);
    // Style 2 keeps the piece; the leader wears it through the current style 0.
    DatabaseParty* party = m_->getParty(0);
    party->setStyleEquipment(2, 1, oldId);
    party->setStyleEquipment(0, 1, oldId);
    ASSERT_EQ(oldId, m_->getMember(hero_)->equipment[0]);  // the member's weapon slot

    ASSERT_TRUE(addItem(&ea08, 1, 0));
    const std::int32_t newId = e->findByName(ea08);
    ASSERT_NE(newId, -1);
    EXPECT_EQ(e->findByName(ea00), -1);  // the old piece is freed
    EXPECT_EQ(0, getItemHeldCount(&ea00));
    EXPECT_EQ(1, getItemHeldCount(&ea08));
    // A piece's entry holds its id written as a name, not the item name. The sword took entry 0
    // and the old piece entry 1, so the new id must stand in entry 1, with entry 2 still empty.
    EXPECT_EQ(EquipmentId::getName(newId), m_->itemBags().getEntry(1, 1).name);  // the same entry
    EXPECT_TRUE(m_->itemBags().getEntry(1, 2).name.isEmpty());
    EXPECT_EQ(newId, party->getStyleEquipment(2, 1));
    // Both the stored style and the member's own slot must follow to the new id, or they would go
    // on naming a freed piece.
    EXPECT_EQ(newId, m_->getMember(hero_)->equipment[0]);

    // The pair works both ways; without a partner held a piece is simply added.
    ASSERT_TRUE(addItem(&ea00, 1, 0));
    EXPECT_EQ(1, getItemHeldCount(&ea00));
    EXPECT_EQ(0, getItemHeldCount(&ea08));
    EXPECT_EQ(e->findByName(ea00), party->getStyleEquipment(2, 1));
    // No shi_ea00 is held, so there is nothing to replace and both shields get entries of their
    // own. The first of the two is no partner to the second.
    ASSERT_TRUE(addItem(&shield, 2, 0));
    EXPECT_EQ(2, getItemHeldCount(&shield));
}

TEST_F(ApiItemAddTest, TheProgressResetHandsOutTheStarterPieces) {
    FixedName wea = name("wea_ea08"), shi = name("shi_ea08"), shiOld = name("shi_ea00"), key = name("key_sm_hy");
    ASSERT_TRUE(addItem(&shiOld, 1, 0));
    ASSERT_TRUE(addItem(&key, 3, 0));
    // Both flags read 3 before the reset; it clears A and leaves B as it was, so the two must not
    // be treated as one.
    EXPECT_EQ(3, getByteFlagA());
    EXPECT_EQ(3, getByteFlagB());
    resetProgressState();
    EXPECT_EQ(1, getItemHeldCount(&wea));
    EXPECT_EQ(1, getItemHeldCount(&shi));
    EXPECT_EQ(0, getItemHeldCount(&shiOld));  // replaced in place
    // These counters are indexed by the item's row in r_item: wea_ea08 is row 16 and shi_ea08 row
    // 8. Inserting a row before them in the sheet shifts the numbers expected here.
    EXPECT_EQ(1, m_->getWeaponCounter(16));
    EXPECT_EQ(1, m_->getShieldCounter(8));
    EXPECT_EQ(0, getByteFlagA());
    EXPECT_EQ(3, getByteFlagB());
    // With wea_ea08 itself held and no partner to replace, a second reset adds another one: the
    // held count and the counter both go to 2. The reset does not check whether the starter pieces
    // were given before.
    resetProgressState();
    EXPECT_EQ(2, getItemHeldCount(&wea));
    EXPECT_EQ(2, m_->getWeaponCounter(16));
}

TEST_F(ApiItemAddTest, TheUpgradeChainFindsTheHeldAccessory) {
    struct Case {
        const char* what;
        const char* held;
        const char* start;
        bool found;
        const char* foundName;
        const char* next;
        std::int32_t number, steps;
    } cases[] = {
        {"the start is held", "up_a", "up_a", true, "up_a", "up_b", 0, 2},
        {"one step on", "up_b", "up_a", true, "up_b", "up_c", 0, 3},
        {"a number ends the chain", "up_c", "up_a", true, "up_c", "", 12, 4},
        {"nothing held on the way", "up_x", "up_a", false, "", "", 0, 0},
        {"an empty upgrade id ends the walk", "up_z", "up_z", false, "", "", 0, 0},
        {"a loop ends after five steps", "up_a", "up_x", false, "", "", 0, 0},
        {"no accessory", "e_sword", "e_sword", false, "", "", 0, 0},
    };
    // The start is where the walk begins and held is the one piece in the bags. Steps is 2 when
    // the start itself is held, plus one for each link followed: from up_a to up_c there are two
    // links, so 4. The upgrade id "12x" gives its leading digits as the number 12 and leaves next
    // empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The piece of the case before must go first, or a walk could find it and succeed where
        // this case expects nothing.
        m_->itemBags().bag(1)->reset();
        m_->itemBags().bag(2)->reset();
        FixedName held = name(c.held), start = name(c.start);
        ASSERT_TRUE(addItem(&held, 1, 0));
        HeldUpgradeInfo info;
        // A value no case expects shows whether a failed search wrote to the record.
        info.number = -7;
        ASSERT_EQ(c.found, findHeldUpgrade(&start, &info));
        if (!c.found) {
            EXPECT_EQ(info.number, -7);  // untouched
            continue;
        }
        EXPECT_EQ(info.start, start);
        EXPECT_EQ(info.found, name(c.foundName));
        EXPECT_EQ(info.next, name(c.next));
        EXPECT_EQ(info.number, c.number);
        EXPECT_EQ(info.steps, c.steps);
    }
    FixedName a = name("up_a");
    ASSERT_TRUE(addItem(&a, 1, 0));
    EXPECT_FALSE(findHeldUpgrade(nullptr, nullptr));
    EXPECT_TRUE(findHeldUpgrade(&a, nullptr));  // a null out record is not written
}

TEST_F(ApiItemAddTest, UpgradingAnAccessoryRenamesTheHeldPiece) {
    // The fixture does not create the menu record, so this test makes it and destroys it itself;
    // use counter 7 is kept there.
    DatabaseMenu::createInstance();
    DatabaseEquipmentManager* e = DatabaseEquipmentManager::instance();
    FixedName a = name("up_a"), b = name("up_b"), sword = name("e_sword");
    ASSERT_TRUE(addItem(&a, 1, 0));
    ASSERT_TRUE(addItem(&sword, 1, 0));
    const std::int32_t id = e->findByName(a);
    EXPECT_TRUE(upgradeEquipmentInBag(&a, &b));
    // The id stays the same while the name changes, so whatever refers to the piece by id still
    // finds it after the upgrade.
    EXPECT_EQ(id, e->findByName(b));
    EXPECT_EQ(0, getItemHeldCount(&a));
    EXPECT_EQ(1, getItemHeldCount(&b));
    EXPECT_EQ(std::vector<std::int32_t>{22}, gProgress);
    EXPECT_EQ(1, getUseCounter(7));
    // The accessory counter goes by the new item's row in r_item: up_b is row 10.
    EXPECT_EQ(1, m_->getAccessoryCounter(10));
    // Nothing of that name in the accessory bag: the weapon bag is not searched.
    EXPECT_FALSE(upgradeEquipmentInBag(&a, &b));
    EXPECT_FALSE(upgradeEquipmentInBag(&sword, &b));
    EXPECT_EQ(1, getUseCounter(7));

    // The thirtieth upgrade and every later one tell progress 28 too.
    for (std::int32_t i = 0; i < 28; ++i) incrementUseCounter(7);
    gProgress.clear();
    // This goes from up_b back to up_a, against the sheet's chain: the call takes the new name as
    // given and does not look up whether it is the next step.
    EXPECT_TRUE(upgradeEquipmentInBag(&b, &a));
    EXPECT_EQ((std::vector<std::int32_t>{22, 28}), gProgress);
    EXPECT_EQ(30, getUseCounter(7));
    DatabaseMenu::destroyInstance();

    // Without the menu record the piece still changes; nothing is counted there.
    gProgress.clear();
    EXPECT_TRUE(upgradeEquipmentInBag(&a, &b));
    EXPECT_EQ(std::vector<std::int32_t>{22}, gProgress);
}

TEST_F(ApiItemAddTest, TheTrophyItemCountsToItsThreshold) {
    FixedName key = name("key_sm_hy"), other = name("c_key");
    // Without "r_vireo" the threshold is 50.
    EXPECT_TRUE(addItem(&key, 49, 0));
    EXPECT_TRUE(addItem(&other, 60, 0));
    EXPECT_TRUE(gProgress.empty());
    // 49 and 1 reach the threshold of 50. The 60 other key items in between have the same category
    // but do not count, so the item's name decides.
    EXPECT_TRUE(addItem(&key, 1, 0));
    EXPECT_EQ(std::vector<std::int32_t>{15}, gProgress);
    EXPECT_EQ(50, m_->getTrophyItemCount());
    // The counter is a byte: it stops at 255.
    addItem(&key, 250, 0);
    EXPECT_EQ(255, m_->getTrophyItemCount());
}

TEST_F(ApiItemAddTest, TheTrophyThresholdComesFromItsRow) {
    FixedName key = name("key_sm_hy");
    struct Case {
        const char* value;
        std::int32_t threshold;
    } cases[] = {{"3", 3}, {"0", 50}, {"-4", 50}};
    for (const Case& c : cases) {
        addSheet("r_vireo", {{"trophy_lv14", {{"iVal1", c.value}}}});
        // A new manager starts its counter at 0. The three keys of the first case would otherwise
        // count on, and 49 more would pass 50 before the test expects it. The party is gone with
        // the old manager, but this item needs no leader.
        DatabasePartyManager::destroyInstance();
        DatabasePartyManager::createInstance();
        m_ = DatabasePartyManager::instance();
        gProgress.clear();
        addItem(&key, c.threshold - 1, 0);
        EXPECT_TRUE(gProgress.empty()) << c.value;
        addItem(&key, 1, 0);
        EXPECT_EQ(std::vector<std::int32_t>{15}, gProgress) << c.value;
    }
}

TEST_F(ApiItemAddTest, WithoutATrophyServiceProgressIsDroppedOnce) {
    setTrophyProgressSink(nullptr);
    captureReports();
    tellTrophyProgress(15);
    tellTrophyProgress(22);
    // The bound is at most one, not exactly one: the line comes once in a run of the program, so
    // an earlier test in the same process may have used it up before the capture began.
    EXPECT_LE(count(reports(), "[DB] no trophy service: trophy progress dropped"), 1u);
}

TEST_F(ApiItemAddTest, InsertTakesOnlyAnEmptyEntryOfTheBag) {
    FixedName ore = name("b_ore"), sword = name("e_sword"), none = name("zz_none");
    // The caller chooses the entry: 4 is filled although 0 to 3 are empty, and nothing moves up.
    EXPECT_TRUE(insertItem(3, 4, &ore, 7, 0));
    EXPECT_EQ(ore, m_->itemBags().getEntry(3, 4).name);
    EXPECT_EQ(7, m_->itemBags().getEntry(3, 4).count);
    // The counter's index is again the row in r_item, and b_ore is row 1. It rises by the count
    // inserted, not by one per call.
    EXPECT_EQ(7, m_->getItemCounter16(1));  // the material get count
    EXPECT_TRUE(m_->isItemMarkedObtained(1));
    // Taken, outside the bag, no row, no count, no bag: refused and unheard.
    EXPECT_FALSE(insertItem(3, 4, &sword, 1, 0));
    // getSize is the index of the first overflow entry, so this shows that an insert cannot reach
    // the overflow part.
    EXPECT_FALSE(insertItem(3, m_->itemBags().getSize(3), &ore, 1, 0));
    EXPECT_FALSE(insertItem(3, -1, &ore, 1, 0));
    EXPECT_FALSE(insertItem(3, 5, &none, 1, 0));
    EXPECT_FALSE(insertItem(3, 5, &ore, 0, 0));
    EXPECT_FALSE(insertItem(10, 0, &ore, 1, 0));
    EXPECT_FALSE(insertItem(3, 5, nullptr, 1, 0));
    EXPECT_EQ(ore, m_->itemBags().getEntry(3, 4).name);
    const std::vector<std::pair<std::string, std::int32_t>> expected = {{"b_ore", 7}};
    EXPECT_EQ(expected, hook_.calls);
}

TEST_F(ApiItemAddTest, OverflowEntriesAreDiscardedAndTheirPiecesFreed) {
    FixedName sword = name("e_sword"), abi = name("i_abi"), ore = name("b_ore");
    DatabaseEquipmentManager* equipment = DatabaseEquipmentManager::instance();
    DatabaseAbilityItemManager* abilities = DatabaseAbilityItemManager::instance();
    ItemBag* weapons = m_->itemBags().bag(1);
    // With the bag proper full, both swords land in the overflow part, at getSize and getSize + 1,
    // where their ids are read below.
    for (std::int32_t i = 0; i < weapons->getSize(); ++i) weapons->setEntry(i, name("taken"), 1);
    ASSERT_TRUE(addItem(&sword, 2, 0));
    ASSERT_EQ(2, weapons->usedOverflowLength());
    const std::int32_t first = EquipmentId::fromName(weapons->getEntry(weapons->getSize()).name);
    const std::int32_t second = EquipmentId::fromName(weapons->getEntry(weapons->getSize() + 1).name);
    // The flag marks the second sword as used by a style, so that the discard meets one free piece
    // and one that must be kept.
    equipment->getEntry(second)->flags |= EquipmentEntry::kInStyle;
    ItemBag* abilityBag = m_->itemBags().bag(5);
    for (std::int32_t i = 0; i < abilityBag->getSize(); ++i) abilityBag->setEntry(i, name("taken"), 1);
    ASSERT_TRUE(addItem(&abi, 1, 0));
    const AbilityId abiId = AbilityId::fromName(abilityBag->getEntry(abilityBag->getSize()).name);
    ASSERT_FALSE(abiId.isNone());
    captureReports();
    // The result is the number of entries cleared, not of pieces freed: it is 2 although one sword
    // lives on. A second call finds nothing and answers 0.
    EXPECT_EQ(2, discardItemOverflow(1));
    EXPECT_EQ(1, discardItemOverflow(5));
    EXPECT_EQ(0, discardItemOverflow(1));
    EXPECT_EQ(0, discardItemOverflow(3));
    EXPECT_EQ(0, discardItemOverflow(10));
    EXPECT_EQ(0, discardItemOverflow(-1));
    const std::string text = reports();
    // The kept sword is reported as discarded too, since both entries leave the bag.
    EXPECT_EQ(2u, count(text, "溢れた装備を破棄しました<e_sword>。"));
    EXPECT_EQ(1u, count(text, "溢れたアビリティを破棄しました<i_abi>。"));
    EXPECT_FALSE(weapons->hasOverflow());
    EXPECT_FALSE(abilityBag->hasOverflow());
    EXPECT_EQ(0, getItemHeldCount(&sword));
    // The free piece is gone; the one kept in a style stays.
    EXPECT_TRUE(equipment->getEntry(first)->name.isEmpty());
    EXPECT_EQ(sword, equipment->getEntry(second)->name);
    EXPECT_TRUE(abilities->getItem(abiId)->isEmpty());
    // The entries of the bag proper are untouched.
    EXPECT_EQ(name("taken"), weapons->getEntry(0).name);
    EXPECT_TRUE(addItem(&ore, 3, 0));
    EXPECT_EQ(0, discardItemOverflow(3));
    EXPECT_EQ(3, getItemHeldCount(&ore));
}

TEST_F(ApiItemAddTest, AMemberTableTeachesItsAbilitiesWithTheirItems) {
    // Rows in name order: i_abi (its item's script id is "fire"), learn_a (kind 15: no item).
    addSheetText(sheetText("r_vireo", {{"i_abi", {}}, {"learn_a", {}}}, "t_teach"), "t_teach", "r_vireo");
    DatabaseAbilityItemManager* abilities = DatabaseAbilityItemManager::instance();
    // Counts the i_abi items in the bag that nobody wears. An entry's name is an id, so each is
    // looked up in the manager first; an entry that leads to no item is passed over.
    auto freeItems = [&] {
        std::int32_t n = 0;
        ItemBag* bag = m_->itemBags().bag(5);
        for (std::int32_t i = 0; i < bag->getSizeWithOver(); ++i) {
            const AbilityItem* item = abilities->getItem(AbilityId::fromName(bag->getEntry(i).name));
            if (item != nullptr && item->getItemName() == name("i_abi") &&
                (item->getFlags() & AbilityItem::kEquipped) == 0)
                ++n;
        }
        return n;
    };
    const FixedName table = name("t_teach");
    applyMemberTable(hero_, &table);
    // A row that names an ability item teaches the ability in its script id, here "fire", and also
    // puts the item in the bag. learn_a has no item and is taught under its own name, so two
    // abilities come with one item.
    EXPECT_TRUE(m_->hasMemberAbility(hero_, name("fire")));
    EXPECT_TRUE(m_->hasMemberAbility(hero_, name("learn_a")));
    EXPECT_FALSE(m_->hasMemberAbility(hero_, name("i_abi")));
    EXPECT_EQ(1, freeItems());
    EXPECT_EQ(2, m_->getMember(hero_)->learnedCount);
    // A free item of the name is held: none is added. An equipped one does not count.
    applyMemberTable(hero_, &table);
    EXPECT_EQ(1, freeItems());
    ItemBag* bag = m_->itemBags().bag(5);
    AbilityItem* held = abilities->getItem(AbilityId::fromName(bag->getEntry(0).name));
    ASSERT_NE(nullptr, held);
    // With the one item marked as equipped the number of free ones drops to 0, so the next call
    // adds another and it is 1 again. The bag then holds two items, while the abilities, known
    // already, stay at two.
    held->setFlags(AbilityItem::kEquipped);
    applyMemberTable(hero_, &table);
    EXPECT_EQ(1, freeItems());
    EXPECT_EQ(2, m_->getMember(hero_)->learnedCount);
    // The list ends sorted.
    m_->forgetMemberAbility(hero_, name("fire"));
    m_->learnMemberAbility(hero_, name("ark"));  // "rk" names need no sheet
    applyMemberTable(hero_, &table);
    const DatabasePartyMember* member = m_->getMember(hero_);
    ASSERT_EQ(3, member->learnedCount);
    EXPECT_EQ(name("ark"), member->learned[0]);
    EXPECT_EQ(name("fire"), member->learned[1]);
    EXPECT_EQ(name("learn_a"), member->learned[2]);
    // An unknown sheet, member or name does nothing.
    const FixedName missing = name("t_none");
    const FixedName empty{};
    applyMemberTable(hero_, &missing);
    applyMemberTable(hero_, &empty);
    applyMemberTable(hero_, nullptr);
    applyMemberTable(-1, &table);
    applyMemberTable(2, &table);
    EXPECT_EQ(3, member->learnedCount);
    // Still the equipped item and the free one: none of the refused calls above put anything in
    // the bag.
    EXPECT_EQ(2, [&] {
        std::int32_t n = 0;
        for (std::int32_t i = 0; i < bag->getSizeWithOver(); ++i)
            if (!bag->getEntry(i).name.isEmpty()) ++n;
        return n;
    }());
}

TEST_F(ApiItemAddTest, PartyAndMemberCommandsByKind) {
    FixedName ore = name("b_ore"), party = name("pt_main"), out{};
    ASSERT_TRUE(addItem(&ore, 5, 0));
    // The member must be in the battle list, or the printed list checked at the end would have no
    // member[0].
    ASSERT_TRUE(addBattleMember(hero_));
    m_->getMember(hero_)->specByte = 7;
    captureReports();
    struct PartyCase {
        std::int32_t kind;
        const FixedName* name;
        std::int32_t result;
    } partyCases[] = {{3, &ore, 5}, {3, nullptr, 0}, {10, &party, 1}, {10, nullptr, 0}, {8, &ore, 0},
                      {8, &ore, 0},  {0, &ore, 0},     {11, &ore, 0}};
    // Kind 3 answers the held count, 5 for the ore, and kind 10 stores the party name; both answer
    // 0 for a null name. Kind 8 stands twice in the table so that its printing can be counted.
    for (const PartyCase& c : partyCases)
        EXPECT_EQ(c.result, partyCommand(c.kind, 9, 9, 9, "text", c.name)) << c.kind;
    EXPECT_EQ(party, *getPartyName(&out));
    // Kind 5 sets the points, 8 the capped value (0..10,000) that 9 reads; in order.
    struct MemberCase {
        std::int32_t kind, member, value, result;
    } memberCases[] = {{1, hero_, 4, 7},          {1, -1, 4, 0},          {1, 2, 4, 0},
                       {9, hero_, 4, 0},          {8, hero_, 4, 4},       {9, hero_, 0, 4},
                       {8, hero_, 10001, 10000},  {9, hero_, 0, 10000},   {8, hero_, -5, 0},
                       {9, hero_, 0, 0},          {8, -1, 4, 0},          {9, 2, 0, 0},
                       {5, hero_, 1200, 1200},    {5, -1, 3, 0},          {2, hero_, 4, 0}};
    // The cases build on each other and cannot be reordered: 9 reads 0 until 8 has stored 4, then
    // 10001 is cut to 10000 and -5 raised to 0. Kind 1 answers the member's specByte, 7, whatever
    // value is passed. Members -1 and 2 do not exist and give 0.
    for (const MemberCase& c : memberCases)
        EXPECT_EQ(c.result, memberCommand(c.kind, c.member, c.value, 0, 0, 0, 0)) << c.kind << " " << c.member;
    // The points set by kind 5 are what adding raises, still stopping at 999,999.
    EXPECT_EQ(1200, m_->getMember(hero_)->points);
    // 1200 and 999999 would be 1001199, so this add runs into the limit.
    addMemberCounterAll(999999);
    EXPECT_EQ(999999, m_->getMember(hero_)->points);
    const std::string text = reports();
    // Kind 8 prints the battle list, once per call.
    EXPECT_EQ(count(text, "[btdebug]======= dump battle member =====\n"), 2u);
    EXPECT_EQ(count(text, "[btdebug] --- member[0] ---\n"), 2u);
    EXPECT_EQ(count(text, "[btdebug] c_hero\n"), 2u);
    EXPECT_EQ(count(text, "[btdebug] --- member[1] ---\n"), 0u);
    EXPECT_EQ(count(text, "[btdebug] ================================\n"), 2u);
}

TEST_F(ApiItemAddTest, AbsentWithoutThePartyManager) {
    // From here on m_ points to a destroyed manager, so the test uses the flat functions only. The
    // piece managers still exist, so the refusals come from the missing party manager.
    DatabasePartyManager::destroyInstance();
    FixedName ore = name("b_ore"), money{};
    EXPECT_FALSE(addItem(&ore, 1, 0));
    EXPECT_FALSE(addItem(&money, 1, 0));
    EXPECT_FALSE(insertItem(3, 0, &ore, 1, 0));
    EXPECT_EQ(0, discardItemOverflow(1));
    const FixedName table = name("r_item");
    applyMemberTable(0, &table);
    EXPECT_EQ(0, partyCommand(3, 0, 0, 0, nullptr, &ore));
    EXPECT_EQ(0, partyCommand(10, 0, 0, 0, nullptr, &ore));
    EXPECT_EQ(0, memberCommand(1, 0, 0, 0, 0, 0, 0));
    // A refusal for want of the manager comes before the hook is told, unlike the repeated
    // learnable ability, which is heard and then refused.
    EXPECT_TRUE(hook_.calls.empty());
}

}  // namespace
}  // namespace vireo::db::test
