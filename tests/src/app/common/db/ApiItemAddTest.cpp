// The general item add and the insert of the flat API: learnable abilities taught to the
// leader, pieces added one by one, money for an empty name, counted items with the overflow
// print, the trophy item's counter against its threshold, the zone manager's hook, and the
// absent answers.
#include <app/common/db/DatabaseAbilityItem.h>
#include <app/common/db/DatabaseApi.h>
#include <app/common/db/DatabaseEquipment.h>
#include <app/common/db/DatabasePartyManager.h>
#include <app/common/db/DatabaseRewards.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "DbSheetFixture.h"

namespace vireo::db::test {
namespace {

// Sends item adds, inserts, discards and commands through the flat API and checks where each
// lands: a bag entry, a piece in its manager, the leader's abilities, the money or the trophy
// counter. SetUp writes the sheets, creates the three managers, makes one hero the leader and
// installs two listeners. The hook log and this vector then record what the API tells the outside.
// The vector outlives the fixture, so each test has to start by clearing it.
std::vector<std::int32_t> gProgress;

// The sink is installed as a plain function pointer, which cannot carry a fixture with it; that is
// why the results go to a global.
void recordProgress(std::int32_t index) {
    gProgress.push_back(index);
}

struct HookLog : ZoneItemHook {
    void onItemAdded(const FixedName& name, std::int32_t count) override {
        // A name may fill all kSize characters with no terminator, so its length is bounded by
        // strnlen.
        calls.emplace_back(std::string(name.chars, strnlen(name.chars, FixedName::kSize)), count);
    }
    std::vector<std::pair<std::string, std::int32_t>> calls;
};

// The category picks the road an add takes; here category 0 goes to bag 0, 1 to bag 1, 3 to bag 3
// and 5 to bag 5.
Row item(const char* row, int category) {
    return {row, {{"u8ItemCategory", std::to_string(category)}}};
}

class ApiItemAddTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        // Rows in name order: a_herb 0, b_ore 1, c_key 2, e_sword 3, f_garb 4, i_abi 5, key_sm_hy 6.
        addSheet("r_item", {item("a_herb", 0), item("b_ore", 3), item("c_key", 4), item("e_sword", 1),
                            item("f_garb", 2), Row{"i_abi", {{"u8ItemCategory", "5"}, {"sScriptId", "fire"}}},
                            item("key_sm_hy", 4)});
        addSheet("r_itemwp", {{"f_garb", {{"u4WeaponKind", "2"}}}});
        addSheet("r_bt_abi_grow", {{"fire", {}}});
        addSheet("r_item_abi", {{"i_abi", {{"sAbilityId", "fire"}, {"u4Lv", "1"}}}});
        // Kinds 15 and 21 are the two ends of the learnable range and 22 is the first kind past
        // it, so both borders are tested.
        addSheet("r_bt_ability", {{"fire", {{"u8AbilityKind", "3"}}}, {"learn_a", {{"u8AbilityKind", "15"}}},
                                  {"learn_b", {{"u8AbilityKind", "21"}}}, {"plain_c", {{"u8AbilityKind", "22"}}}});
        DatabasePartyManager::createInstance();
        DatabaseEquipmentManager::createInstance();
        DatabaseAbilityItemManager::createInstance();
        DatabaseAbilityItemManager::instance()->resolveRecords();
        m_ = DatabasePartyManager::instance();
        // A learnable ability goes to the party's leader, so a member has to join and be made
        // leader before any test can teach one.
        hero_ = m_->addMember(name("c_hero"), 0);
        ASSERT_EQ(1, joinParty(hero_, -1, -1));
        ASSERT_TRUE(setPartyLeader(hero_));
        // The hook is installed only after the hero has joined, so the log begins empty for the
        // test's own calls.
        setZoneManagerHook(&hook_);
        gProgress.clear();
        setTrophyProgressSink(&recordProgress);
    }
    // The sink and the hook are taken out first: hook_ is part of the fixture and must not stay
    // registered once the fixture is gone.
    void TearDown() override {
        setTrophyProgressSink(nullptr);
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
    // The bag entries of pieces hold ids, as the discard test shows, yet the held count is asked
    // for by item name and finds both.
    EXPECT_EQ(2, getItemHeldCount(&sword));
    EXPECT_TRUE(addItem(&garb, 1, 0));
    EXPECT_EQ(1, getItemHeldCount(&garb));
    // Size less room gives the used entries of the weapon bag: the two swords. The f_garb added
    // just before is not among them.
    EXPECT_EQ(2, m_->itemBags().getSize(1) - getItemRoom(&sword));
    EXPECT_TRUE(addItem(&abi, 3, 1));
    ItemBag* abilities = m_->itemBags().bag(5);
    // Each of the three items takes its own entry, overflow included in the scan, so the filled
    // entries are counted.
    std::int32_t held = 0;
    for (std::int32_t i = 0; i < abilities->getSizeWithOver(); ++i)
        if (!abilities->getEntry(i).name.isEmpty()) ++held;
    EXPECT_EQ(3, held);
    // Learnable abilities (kinds 15..21) go to the leader, not to a bag.
    EXPECT_TRUE(addItem(&learnA, 1, 0));
    EXPECT_TRUE(addItem(&learnB, 1, 0));
    EXPECT_TRUE(m_->hasMemberAbility(hero_, learnA));
    EXPECT_TRUE(m_->hasMemberAbility(hero_, learnB));
    EXPECT_FALSE(addItem(&learnA, 1, 0));  // known already
    // An empty name is money.
    EXPECT_TRUE(addItem(&money, 300, 0));
    EXPECT_EQ(300, getDovin());
    // Taking 500 from 300 stops at 0 and still succeeds.
    EXPECT_TRUE(addItem(&money, -500, 0));
    EXPECT_EQ(0, getDovin());
    // The hook hears every add, money and abilities too.
    const std::vector<std::pair<std::string, std::int32_t>> expected = {
        {"b_ore", 5},   {"a_herb", 2},  {"e_sword", 2}, {"f_garb", 1}, {"i_abi", 3},
        {"learn_a", 1}, {"learn_b", 1}, {"learn_a", 1}, {"", 300},     {"", -500}};
    // The hook hears the amount asked for, not its effect: -500 is logged although only 300 could
    // be taken. The second learn_a is logged too, even though that add returned false.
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
    // Five calls were refused above but only four lines of this form are expected. None of the
    // five reached the hook, unlike the repeated ability in the test before.
    EXPECT_EQ(4u, count(reports(), "[DB] addItem: <"));
    // A full weapon bag refuses the piece that does not fit: false, the earlier ones stay.
    ItemBag* weapons = m_->itemBags().bag(1);
    // Filling from entry 1 through the overflow leaves entry 0 as the only free one. Of three
    // swords one fits, so the call returns false and yet one sword is held.
    for (std::int32_t i = 1; i < weapons->getSizeWithOver(); ++i) weapons->setEntry(i, name("taken"), 1);
    EXPECT_FALSE(addItem(&sword, 3, 0));
    EXPECT_EQ(1, getItemHeldCount(&sword));
    // Without a leader a learnable ability is not taught.
    ASSERT_TRUE(setPartyLeader(-1));
    FixedName learnA = name("learn_a");
    // Setting the leader to -1 is accepted and leaves the party without one, so there is nobody to
    // teach.
    EXPECT_FALSE(addItem(&learnA, 1, 0));
}

TEST_F(ApiItemAddTest, AnOverflowingBagIsPrinted) {
    FixedName herb = name("a_herb");
    ItemBag* bag = m_->itemBags().bag(0);
    ASSERT_FALSE(bag->isStackable());
    // Only the bag proper is filled, up to getSize; the overflow entries start at that index and
    // stay free. The herb therefore goes in, the add returns true, and the print is the only sign
    // in the result.
    for (std::int32_t i = 0; i < bag->getSize(); ++i) bag->setEntry(i, name("taken"), 1);
    captureReports();
    EXPECT_TRUE(addItem(&herb, 1, 0));
    EXPECT_EQ(1u, count(reports(), "[DB] item over a_herb\n"));
    EXPECT_TRUE(m_->itemBags().hasOverflow(0));
}

TEST_F(ApiItemAddTest, TheTrophyItemCountsToItsThreshold) {
    FixedName key = name("key_sm_hy"), other = name("c_key");
    // Without "r_vireo" the threshold is 50.
    EXPECT_TRUE(addItem(&key, 49, 0));
    // c_key has the same category as the trophy item and its 60 would pass the threshold, so only
    // the item's name can decide what is counted.
    EXPECT_TRUE(addItem(&other, 60, 0));
    EXPECT_TRUE(gProgress.empty());
    // 49 + 1 reaches 50, and progress 15 is told at that moment.
    EXPECT_TRUE(addItem(&key, 1, 0));
    EXPECT_EQ(std::vector<std::int32_t>{15}, gProgress);
    EXPECT_EQ(50, m_->getTrophyItemCount());
    // The counter is a byte: it stops at 255.
    addItem(&key, 250, 0);
    // 50 + 250 is 300, which would wrap to 44 in a byte; the counter is held at 255 instead.
    EXPECT_EQ(255, m_->getTrophyItemCount());
}

TEST_F(ApiItemAddTest, TheTrophyThresholdComesFromItsRow) {
    FixedName key = name("key_sm_hy");
    struct Case {
        const char* value;
        std::int32_t threshold;
    } cases[] = {{"3", 3}, {"0", 50}, {"-4", 50}};
    // Values of 0 or less fall back to 50. For the row value 3, adding 2 tells nothing and one
    // more reaches the threshold.
    for (const Case& c : cases) {
        addSheet("r_vireo", {{"trophy_lv14", {{"iVal1", c.value}}}});
        // A new party manager starts the trophy count at zero again and works with the row just
        // written. The hero is gone with the old one, which does not matter for adding a key.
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
    // The bound is at most one, not exactly one, so the test holds even if the notice was already
    // printed earlier in the same process.
    EXPECT_LE(count(reports(), "[DB] no trophy service: trophy progress dropped"), 1u);
}

TEST_F(ApiItemAddTest, InsertTakesOnlyAnEmptyEntryOfTheBag) {
    FixedName ore = name("b_ore"), sword = name("e_sword"), none = name("zz_none");
    // The ore goes to entry 4 although entries 0 to 3 are empty: an insert uses the place it is
    // given and does not look for another.
    EXPECT_TRUE(insertItem(3, 4, &ore, 7, 0));
    EXPECT_EQ(ore, m_->itemBags().getEntry(3, 4).name);
    EXPECT_EQ(7, m_->itemBags().getEntry(3, 4).count);
    EXPECT_EQ(7u, m_->getItemKindCounter(3));
    // The obtained marks go by row number in "r_item", where b_ore is row 1. The kind counter
    // above grows by the count, 7, not by one per insert.
    EXPECT_TRUE(m_->isItemMarkedObtained(1));
    // Taken, outside the bag, no row, no count, no bag: refused and unheard.
    EXPECT_FALSE(insertItem(3, 4, &sword, 1, 0));
    // getSize is the index of the first overflow entry, so an insert cannot reach the overflow
    // part.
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
    for (std::int32_t i = 0; i < weapons->getSize(); ++i) weapons->setEntry(i, name("taken"), 1);
    ASSERT_TRUE(addItem(&sword, 2, 0));
    ASSERT_EQ(2, weapons->usedOverflowLength());
    // The ids must be read before the discard, since it clears the entries that name the pieces.
    // With the bag proper full, the two swords sit at getSize and getSize + 1.
    const std::int32_t first = EquipmentId::fromName(weapons->getEntry(weapons->getSize()).name);
    const std::int32_t second = EquipmentId::fromName(weapons->getEntry(weapons->getSize() + 1).name);
    // This marks the second sword as used by a style, which must keep the piece alive although its
    // bag entry is thrown away.
    equipment->getEntry(second)->flags |= EquipmentEntry::kInStyle;
    ItemBag* abilityBag = m_->itemBags().bag(5);
    for (std::int32_t i = 0; i < abilityBag->getSize(); ++i) abilityBag->setEntry(i, name("taken"), 1);
    ASSERT_TRUE(addItem(&abi, 1, 0));
    const AbilityId abiId = AbilityId::fromName(abilityBag->getEntry(abilityBag->getSize()).name);
    ASSERT_FALSE(abiId.isNone());
    captureReports();
    // The result counts the entries removed, so the sword kept in a style is included. A second
    // call finds nothing, and a bag without overflow or an index outside the bags also gives 0.
    EXPECT_EQ(2, discardItemOverflow(1));
    EXPECT_EQ(1, discardItemOverflow(5));
    EXPECT_EQ(0, discardItemOverflow(1));
    EXPECT_EQ(0, discardItemOverflow(3));
    EXPECT_EQ(0, discardItemOverflow(10));
    EXPECT_EQ(0, discardItemOverflow(-1));
    const std::string text = reports();
    // The report names the item row and not the piece's id, and is printed for both swords, the
    // kept one too.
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
    // Counts the items in bag 5 made from i_abi that nobody has equipped. Entries hold ids, so
    // each one is looked up in the ability manager, and one that leads to no item is passed over.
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
    // The i_abi row teaches the ability named by its item's script id, "fire", and adds one such
    // item to the bag. The learn_a row is itself an ability and brings no item, so two abilities
    // are known but only one item is held.
    applyMemberTable(hero_, &table);
    EXPECT_TRUE(m_->hasMemberAbility(hero_, name("fire")));
    EXPECT_TRUE(m_->hasMemberAbility(hero_, name("learn_a")));
    EXPECT_FALSE(m_->hasMemberAbility(hero_, name("i_abi")));
    EXPECT_EQ(1, freeItems());
    EXPECT_EQ(2, m_->getMember(hero_)->abilityCount);
    // A free item of the name is held: none is added. An equipped one does not count.
    applyMemberTable(hero_, &table);
    EXPECT_EQ(1, freeItems());
    ItemBag* bag = m_->itemBags().bag(5);
    AbilityItem* held = abilities->getItem(AbilityId::fromName(bag->getEntry(0).name));
    ASSERT_NE(nullptr, held);
    // Equipping the only item leaves none free, so the next call adds another. The abilities are
    // already known and their count stays at 2.
    held->setFlags(AbilityItem::kEquipped);
    applyMemberTable(hero_, &table);
    EXPECT_EQ(1, freeItems());
    EXPECT_EQ(2, m_->getMember(hero_)->abilityCount);
    // The list ends sorted.
    m_->forgetMemberAbility(hero_, name("fire"));
    m_->learnMemberAbility(hero_, name("aaa"));
    // Before this call the hero knows learn_a and aaa. Teaching fire again makes three, and the
    // list must come out in name order wherever the new one was put.
    applyMemberTable(hero_, &table);
    const DatabasePartyMember* member = m_->getMember(hero_);
    ASSERT_EQ(3, member->abilityCount);
    EXPECT_EQ(name("aaa"), member->abilities[0]);
    EXPECT_EQ(name("fire"), member->abilities[1]);
    EXPECT_EQ(name("learn_a"), member->abilities[2]);
    // An unknown sheet, member or name does nothing.
    const FixedName missing = name("t_none");
    const FixedName empty{};
    applyMemberTable(hero_, &missing);
    applyMemberTable(hero_, &empty);
    applyMemberTable(hero_, nullptr);
    applyMemberTable(-1, &table);
    applyMemberTable(2, &table);
    EXPECT_EQ(3, member->abilityCount);
    // Bag 5 holds the equipped item and the free one added after it; the refused calls have left
    // nothing more.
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
    // A level other than 0 lets the member command's answer be told apart from a refusal.
    m_->getMember(hero_)->level = 7;
    captureReports();
    // Kind 3 answers with the held count of the named item, 5 here, and kind 10 sets the party's
    // name and answers 1. Both give 0 for a null name. Kind 8 stands twice so that a repeated
    // report would show.
    struct PartyCase {
        std::int32_t kind;
        const FixedName* name;
        std::int32_t result;
    } partyCases[] = {{3, &ore, 5}, {3, nullptr, 0}, {10, &party, 1}, {10, nullptr, 0}, {8, &ore, 0},
                      {8, &ore, 0},  {0, &ore, 0},     {11, &ore, 0}};
    for (const PartyCase& c : partyCases)
        EXPECT_EQ(c.result, partyCommand(c.kind, 9, 9, 9, "text", c.name)) << c.kind;
    EXPECT_EQ(party, *getPartyName(&out));
    // Kind 1 answers with the member's level, 7, and with 0 for a member that does not exist; kind
    // 9 is sent twice for its report.
    struct MemberCase {
        std::int32_t kind, member, result;
    } memberCases[] = {{1, hero_, 7}, {1, -1, 0}, {1, 2, 0}, {5, hero_, 0}, {8, hero_, 0},
                       {9, hero_, 0}, {9, hero_, 0}, {2, hero_, 0}};
    for (const MemberCase& c : memberCases)
        EXPECT_EQ(c.result, memberCommand(c.kind, c.member, 4, 0, 0, 0, 0)) << c.kind << " " << c.member;
    const std::string text = reports();
    // One line per kind whose data is not kept.
    EXPECT_LE(count(text, "[DB] partyCommand 8:"), 1u);
    EXPECT_LE(count(text, "[DB] memberCommand 9:"), 1u);
}

TEST_F(ApiItemAddTest, AbsentWithoutThePartyManager) {
    // The other managers and the hook remain in place, so each refusal below comes from the party
    // manager alone. TearDown destroys it a second time, which must do no harm.
    DatabasePartyManager::destroyInstance();
    FixedName ore = name("b_ore"), money{};
    EXPECT_FALSE(addItem(&ore, 1, 0));
    EXPECT_FALSE(addItem(&money, 1, 0));
    EXPECT_FALSE(insertItem(3, 0, &ore, 1, 0));
    EXPECT_EQ(0, discardItemOverflow(1));
    // The table names a sheet that does exist, so the call cannot stop merely because the sheet is
    // unknown.
    const FixedName table = name("r_item");
    applyMemberTable(0, &table);
    EXPECT_EQ(0, partyCommand(3, 0, 0, 0, nullptr, &ore));
    EXPECT_EQ(0, partyCommand(10, 0, 0, 0, nullptr, &ore));
    EXPECT_EQ(0, memberCommand(1, 0, 0, 0, 0, 0, 0));
    EXPECT_TRUE(hook_.calls.empty());
}

}  // namespace
}  // namespace vireo::db::test
