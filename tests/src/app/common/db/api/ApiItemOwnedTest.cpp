// The owned-item operations of the flat API: counts and pieces found by name, room checks,
// removals and discards, costumes held once with their base replaced, the battle backup of
// the bags with the use counts, and the treasure check over linked "r_treasurebox" rows.
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/party/DatabaseParty.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../DbSheetFixture.h"

namespace vireo::db::test {
namespace {

// Only the category is filled in. It is not always the bag number: cos_ba00 has category 2 here,
// yet its pieces are counted in bag 8, while a_herb (0), e_sword (1), b_ore (3) and i_abi (5) are
// found in the bag of the same number.
Row item(const char* row, int category) {
    return {row, {{"u8ItemCategory", std::to_string(category)}}};
}

// The pointers are borrowed. The tests pass string literals, which outlive the text built from
// them.
struct Chest {
    const char* name;
    const char* item;
    const char* next;
    int count;
};

// "r_treasurebox" rows as the game reads them: item text, next row's name, count.
void addChests(const std::vector<Chest>& chests) {
    // The version is taken from the resident schema, so the text keeps matching when that schema
    // is raised. The field lines set the order in which the values of each row are written below.
    std::string text = std::string("sheet r_treasurebox\nversion ") +
                       std::to_string(ds::findResidentSchema("r_treasurebox")->version) +
                       "\nfield sItemId\nfield sNextId\nfield iCount\n";
    // Names go in without escaping, so a quote inside one would break the row. The chest t_pair,
    // for example, becomes: row t_pair "e_sword" "t_pair2" 1.
    for (const Chest& c : chests)
        text += std::string("row ") + c.name + " \"" + c.item + "\" \"" + c.next + "\" " + std::to_string(c.count) + "\n";
    addSheetText(text, "r_treasurebox", "r_treasurebox");
}

// Every test starts from the same small sheets, empty bags and new managers. The sheets come
// first, because the ability manager resolves its records against them.
class ApiItemOwnedTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        addSheet("r_item", {item("a_herb", 0), item("b_ore", 3), item("cos_ba00", 2), item("cos_ba08", 2),
                            item("d_deco", 6), item("e_sword", 1), Row{"i_abi", {{"u8ItemCategory", "5"}}},
                            item("shi_ea00", 9), item("wea_ea00", 1), item("wea_ea08", 1)});
        addSheet("r_itemwp", {{"cos_ba00", {{"u4WeaponKind", "2"}}}, {"cos_ba08", {{"u4WeaponKind", "2"}}}, {"e_sword", {}}});
        addSheet("r_bt_abi_grow", {{"fire", {}}});
        // Links the item i_abi to the ability fire at level 1. The name has to match the fire rows
        // of r_bt_abi_grow and r_bt_ability, so rename them together.
        addSheet("r_item_abi", {{"i_abi", {{"sAbilityId", "fire"}, {"u4Lv", "1"}}}});
        addSheet("r_bt_ability", {{"fire", {{"u8AbilityKind", "3"}, {"u1ComAbility", "1"}}},
                                  {"learn_a", {{"u8AbilityKind", "15"}, {"u1ComAbility", "1"}}}});
        DatabasePartyManager::createInstance();
        DatabaseEquipmentManager::createInstance();
        DatabaseAbilityItemManager::createInstance();
        // Has to follow both the sheets and createInstance: it is called on the instance and works
        // from the rows added above.
        DatabaseAbilityItemManager::instance()->resolveRecords();
        m_ = DatabasePartyManager::instance();
        e_ = DatabaseEquipmentManager::instance();
    }
    void TearDown() override {
        // Destroyed in the reverse order of creation, before the base fixture takes down what it
        // set up.
        DatabaseAbilityItemManager::destroyInstance();
        DatabaseEquipmentManager::destroyInstance();
        DatabasePartyManager::destroyInstance();
        DbSheetTest::TearDown();
    }
    // Fills the bag of the kind with pieces of name until `left` entries stay empty.
    void fillBag(std::int32_t kind, const char* itemName, std::int32_t left) {
        // The loop counts pieces of this one item, not used entries. It therefore needs an item
        // that takes an entry per piece and a bag holding nothing else; a stacking item such as
        // b_ore would give the wrong fill. A failed ASSERT_TRUE leaves this helper but does not
        // end the calling test.
        FixedName n = name(itemName);
        while (countOwned(kind, &n) < m_->itemBags().getSize(kind) - left) ASSERT_TRUE(addItem(&n, 1, 0));
    }
    // Borrowed from the singletons in SetUp and not owned; TearDown destroys the objects behind
    // both pointers.
    DatabasePartyManager* m_ = nullptr;
    DatabaseEquipmentManager* e_ = nullptr;
};

// The old weapon is added between the two swords on purpose: the second sword then sits in entry 2
// but is match number 1, which shows that the index counts matching pieces and not bag entries.
TEST_F(ApiItemOwnedTest, OwnedCountsAndPiecesGoByTheItemName) {
    FixedName sword = name("e_sword"), old = name("wea_ea00"), ore = name("b_ore"), herb = name("a_herb");
    ASSERT_TRUE(addItem(&sword, 1, 0));
    ASSERT_TRUE(addItem(&old, 1, 0));
    ASSERT_TRUE(addItem(&sword, 1, 0));
    ASSERT_TRUE(addItem(&ore, 97, 0));
    EXPECT_EQ(2, countOwned(1, &sword));
    EXPECT_EQ(1, countOwned(1, &old));
    EXPECT_EQ(97, countOwned(3, &ore));
    EXPECT_EQ(0, countOwned(3, &sword));  // the weapon bag is not the material bag
    // A kind without such items, even a negative one, answers 0 instead of failing.
    EXPECT_EQ(0, countOwned(10, &ore));
    EXPECT_EQ(0, countOwned(-1, &ore));
    // A stack holds up to 99: with 97 owned there is room for 2.
    EXPECT_EQ(2, getItemRoom(&ore));

    // Entries 0 and 2 hold the swords.
    const std::int32_t first = EquipmentId::fromName(m_->itemBags().getEntry(1, 0).name);
    const std::int32_t second = EquipmentId::fromName(m_->itemBags().getEntry(1, 2).name);
    EXPECT_EQ(first, findOwnedEquipment(&sword, 0));
    // A negative index is treated as 0.
    EXPECT_EQ(first, findOwnedEquipment(&sword, -4));
    EXPECT_EQ(second, findOwnedEquipment(&sword, 1));
    // Two swords are held, so the valid indexes are 0 and 1; anything past them gives -1.
    EXPECT_EQ(-1, findOwnedEquipment(&sword, 3));
    EXPECT_EQ(-1, findOwnedEquipment(&herb, 0));  // no piece kind
    EXPECT_EQ(-1, findOwnedEquipment(nullptr, 0));
}

TEST_F(ApiItemOwnedTest, CanAddItemsCountsEmptyEntriesForGeneralWeaponAbilityAndShieldBags) {
    FixedName sword = name("e_sword"), herb = name("a_herb"), ore = name("b_ore"), deco = name("d_deco"),
              special = name("wea_ea00"), learn = name("learn_a"), money{};
    // Two empty weapon entries put the limit between the first two cases: 2 fits, 3 does not. The
    // special weapon goes to this same bag, so its 50 can pass only because no room is asked for.
    fillBag(1, "e_sword", 2);
    struct Case {
        const char* what;
        FixedName* name;
        std::int32_t count;
        bool expected;
    } cases[] = {
        {"two weapons fit", &sword, 2, true},
        {"a third does not", &sword, 3, false},
        {"special equipment needs no room", &special, 50, true},
        {"a learnable ability needs no room", &learn, 50, true},
        {"money needs no room", &money, 50, true},
        {"a material is never refused", &ore, 500, true},
        {"a decoration is never refused", &deco, 5, true},
        {"the general bag is empty", &herb, m_->itemBags().getSize(0), true},
        {"one more than the general bag holds", &herb, m_->itemBags().getSize(0) + 1, false},
    };
    // EXPECT lets the loop go on after a failure, and the streamed text tells which case it was.
    // The bag sizes in the table are read from the bag, so the limits follow a change of size.
    for (const Case& c : cases) EXPECT_EQ(c.expected, canAddItems(c.name, c.count)) << c.what;
    EXPECT_TRUE(canAddItems(nullptr, 1));
}

TEST_F(ApiItemOwnedTest, RemoveItemsTakesStacksAndRefusesPieces) {
    FixedName herb = name("a_herb"), sword = name("e_sword"), abi = name("i_abi");
    ASSERT_TRUE(addItem(&herb, 5, 0));
    ASSERT_TRUE(addItem(&sword, 1, 0));
    ASSERT_TRUE(addItem(&abi, 1, 0));
    // General items take an entry each: two entries go.
    EXPECT_EQ(5, countOwned(0, &herb));
    // The answer is a success flag, not the number removed: two herbs go, and the result is 1.
    EXPECT_EQ(1, removeItems(&herb, 2));
    EXPECT_EQ(3, countOwned(0, &herb));
    // Asking for more than is held is no error. Seven are requested with three left; all three go
    // and the answer is still 1.
    EXPECT_EQ(1, removeItems(&herb, 7));
    EXPECT_EQ(0, countOwned(0, &herb));
    FixedName ore = name("b_ore");
    ASSERT_TRUE(addItem(&ore, 40, 0));
    // Materials share one stack, so its count drops, 40 - 15 = 25, where general items give up
    // whole entries.
    EXPECT_EQ(1, removeItems(&ore, 15));
    EXPECT_EQ(25, countOwned(3, &ore));
    // Weapons and abilities have a record in their manager behind the bag entry, so this call
    // refuses them with 0. They leave through discardEquipment and removeAbility, which clear the
    // record too.
    EXPECT_EQ(0, removeItems(&sword, 1));
    EXPECT_EQ(1, countOwned(1, &sword));
    EXPECT_EQ(0, removeItems(&abi, 1));
    // The entry's name encodes the ability id, so decoding it must give what the search by item
    // name returns.
    EXPECT_EQ(AbilityId::fromName(m_->itemBags().getEntry(5, 0).name).value(), findOwnedAbility(&abi, 0));
}

TEST_F(ApiItemOwnedTest, DiscardEquipmentReleasesThePieceAndItsEntry) {
    FixedName sword = name("e_sword"), herb = name("a_herb");
    // A count of 2 makes two separate pieces, each with its own id.
    ASSERT_TRUE(addItem(&sword, 2, 0));
    ASSERT_TRUE(addItem(&herb, 1, 0));
    const std::int32_t id = findOwnedEquipment(&sword, 0);
    ASSERT_GE(id, 0);
    EXPECT_EQ(1, discardEquipment(1, id));  // the bag's answer: one entry left after compaction
    EXPECT_TRUE(e_->getEntry(id)->name.isEmpty());
    EXPECT_EQ(1, countOwned(1, &sword));
    EXPECT_NE(id, findOwnedEquipment(&sword, 0));
    // Another kind, or an id no piece carries, changes nothing.
    const std::int32_t other = findOwnedEquipment(&sword, 0);
    // The kind must match the bag that holds the piece. This id is valid, but it lives in bag 1,
    // so asking for bag 3 answers 0 and leaves it alone.
    EXPECT_EQ(0, discardEquipment(3, other));
    EXPECT_EQ(0, discardEquipment(1, -1));
    EXPECT_EQ(1, countOwned(1, &sword));
    EXPECT_EQ(1, countOwned(0, &herb));
}

TEST_F(ApiItemOwnedTest, FindOwnedAbilitySkipsMarkedItemsAndRemoveAbilityUnbindsStyles) {
    FixedName abi = name("i_abi"), herb = name("a_herb");
    ASSERT_TRUE(addItem(&abi, 2, 0));
    DatabaseAbilityItemManager* abilities = DatabaseAbilityItemManager::instance();
    // The ids are read straight from entries 0 and 1, to compare the order of the search with the
    // order of the bag.
    const AbilityId a = AbilityId::fromName(m_->itemBags().getEntry(5, 0).name);
    const AbilityId b = AbilityId::fromName(m_->itemBags().getEntry(5, 1).name);
    ASSERT_FALSE(a.isNone());
    ASSERT_FALSE(b.isNone());
    EXPECT_EQ(a.value(), findOwnedAbility(&abi, 0));
    EXPECT_EQ(b.value(), findOwnedAbility(&abi, 1));
    // With the first item marked as equipped, the search passes over it and index 0 now means the
    // second item.
    abilities->getItem(a)->setFlags(AbilityItem::kEquipped);
    EXPECT_EQ(b.value(), findOwnedAbility(&abi, 0));
    EXPECT_EQ(-1, findOwnedAbility(&herb, 0));
    EXPECT_EQ(-1, findOwnedAbility(&abi, 2));

    DatabaseParty* party = m_->getParty(0);
    // Bound before the removal, so that the check below can see the style slot fall back to -1. A
    // slot left with the old value would point at an emptied ability item.
    party->setStyleAbility(3, 1, b.value());
    ASSERT_EQ(b.value(), party->getStyleAbility(3, 1));
    EXPECT_EQ(1, removeAbility(b.value()));  // one entry left
    EXPECT_EQ(-1, party->getStyleAbility(3, 1));
    EXPECT_TRUE(abilities->getItem(b)->isEmpty());
    EXPECT_EQ(-1, findOwnedAbility(&abi, 1));
    // The remaining item is still marked, so findOwnedAbility cannot show it; the bag entry is
    // looked at directly.
    EXPECT_FALSE(m_->itemBags().getEntry(5, 0).name.isEmpty());  // the other item stays
    EXPECT_EQ(0, removeAbility(-1));
}

TEST_F(ApiItemOwnedTest, ACostumeIsHeldOnceAndReplacesItsBaseInPlace) {
    FixedName base = name("cos_ba00"), plus = name("cos_ba08");
    // The counts below look in bag 8; with another kind they would be reading the wrong bag.
    ASSERT_EQ(8, getItemKind(&base));
    ASSERT_TRUE(addItem(&base, 1, 0));
    const std::int32_t id = findOwnedEquipment(&base, 0);
    ASSERT_GE(id, 0);
    // The same costume again is the piece already held.
    ASSERT_TRUE(addItem(&base, 1, 0));
    EXPECT_EQ(1, countOwned(8, &base));
    DatabaseParty* party = m_->getParty(0);
    // The style holds the piece's id, not its name. That is why it needs no update when the record
    // behind the id is renamed to the new costume.
    party->setStyleEquipment(4, 0, id);
    // The new costume takes the base's entry and piece; the style wears the new name.
    ASSERT_TRUE(addItem(&plus, 1, 0));
    EXPECT_EQ(0, countOwned(8, &base));
    EXPECT_EQ(1, countOwned(8, &plus));
    EXPECT_EQ(id, findOwnedEquipment(&plus, 0));
    // The entry's name is derived from the id and so stays as it was; what changes is the name in
    // the equipment record.
    EXPECT_EQ(EquipmentId::getName(id), m_->itemBags().getEntry(8, 0).name);
    EXPECT_TRUE(m_->itemBags().getEntry(8, 1).name.isEmpty());
    EXPECT_EQ(id, party->getStyleEquipment(4, 0));
    EXPECT_EQ(plus, e_->getEntry(id)->name);
    EXPECT_TRUE(m_->wasEverObtained(plus));
    // The base is no partner the other way round: acquiring it adds a piece.
    ASSERT_TRUE(addItem(&base, 1, 0));
    EXPECT_EQ(1, countOwned(8, &base));
    EXPECT_EQ(1, countOwned(8, &plus));
}

TEST_F(ApiItemOwnedTest, TheBattleBackupKeepsTheBagsAndUseCountsOfTheFirstBackup) {
    FixedName herb = name("a_herb");
    ASSERT_TRUE(addItem(&herb, 3, 0));
    countItemUse(&herb);
    const std::uint32_t uses = m_->getItemUseCount(0);
    ASSERT_EQ(1u, uses);
    backupItemBags();
    removeItems(&herb, 2);
    countItemUse(&herb);
    // One herb and two uses are current here. Had this call replaced the backup, the restore below
    // would give those numbers instead of 3 and 1.
    backupItemBags();  // held already: the first stays
    removeItems(&herb, 1);
    countItemUse(&herb);
    restoreItemBags();
    EXPECT_EQ(3, countOwned(0, &herb));
    EXPECT_EQ(uses, m_->getItemUseCount(0));
    // The restore keeps the backup held.
    removeItems(&herb, 1);
    countItemUse(&herb);
    restoreItemBags();
    EXPECT_EQ(3, countOwned(0, &herb));
    EXPECT_EQ(uses, m_->getItemUseCount(0));
    // Without a backup a restore changes nothing.
    m_->itemBags().dropBackup();
    removeItems(&herb, 1);
    countItemUse(&herb);
    restoreItemBags();
    EXPECT_EQ(2, countOwned(0, &herb));
    // One use was restored and one counted since, so 2 stays.
    EXPECT_EQ(uses + 1, m_->getItemUseCount(0));
}

TEST_F(ApiItemOwnedTest, CanOpenTreasureAddsTheNeedsOfLinkedChests) {
    // Sorted by the case each chest covers: a plain ability, a two-row cycle, a large stack, a
    // pair of weapons, and special equipment linked to a normal weapon.
    addChests({{"t_abi", "i_abi", "", 3},
               {"t_cycle_a", "a_herb", "t_cycle_b", 1},
               {"t_cycle_b", "b_ore", "t_cycle_a", 1},
               {"t_ore", "b_ore", "", 500},
               {"t_pair", "e_sword", "t_pair2", 1},
               {"t_pair2", "e_sword", "", 1},
               {"t_special", "wea_ea00", "t_pair2", 40}});
    fillBag(1, "e_sword", 1);
    FixedName pair = name("t_pair"), pair2 = name("t_pair2"), special = name("t_special"), ore = name("t_ore"),
              abi = name("t_abi"), cycle = name("t_cycle_a"), none = name("t_none");
    // The needs of a chain are added up before the check: 1 + 1 = 2 swords against one empty
    // entry. Each chest alone would fit.
    EXPECT_EQ(0, canOpenTreasure(&pair));  // two weapons, one empty entry
    EXPECT_EQ(1, canOpenTreasure(&pair2));
    EXPECT_EQ(1, canOpenTreasure(&special));  // the starter pieces need no room
    EXPECT_EQ(1, canOpenTreasure(&ore));      // materials are stacks
    EXPECT_EQ(1, canOpenTreasure(&abi));
    // A name without a row, like a null pointer, needs nothing and can be opened.
    EXPECT_EQ(1, canOpenTreasure(&none));
    EXPECT_EQ(1, canOpenTreasure(nullptr));
    // A cycle ends the walk with a report after as many steps as the sheet has rows (seven:
    // four herbs read); what it read is judged.
    captureReports();
    // Reports are captured before this call so that the cycle message is kept. The cycle itself is
    // no refusal; the four herbs still fit in the empty general bag.
    EXPECT_EQ(1, canOpenTreasure(&cycle));
    EXPECT_NE(std::string::npos, reports().find("r_treasurebox links of <t_cycle_a> form a cycle"));
    // The chain as read for rewards: the same walk, cut at the capacity and at the cycle.
    TreasureLink links[16];
    EXPECT_EQ(7, readTreasureChain(&cycle, links, 16));
    // ASSERT, because links[1] is read next and is filled only when two links came back.
    ASSERT_EQ(2, readTreasureChain(&pair, links, 16));
    EXPECT_EQ(name("e_sword"), links[1].item);
    EXPECT_EQ(1, links[1].count);
    // The result is the number of links written, not the length of the chain, so a capacity of 1
    // gives 1.
    EXPECT_EQ(1, readTreasureChain(&pair, links, 1));
    EXPECT_EQ(0, readTreasureChain(&none, links, 16));
    EXPECT_EQ(0, readTreasureChain(nullptr, links, 16));
    FixedName herb = name("a_herb");
    ASSERT_TRUE(addItem(&herb, 3, 0));
    // The three herbs now held and the four read from the cycle make seven, more than the general
    // bag takes.
    EXPECT_EQ(0, canOpenTreasure(&cycle));
    FixedName sword = name("e_sword");
    ASSERT_TRUE(addItem(&sword, 1, 0));  // the last empty entry taken
    EXPECT_EQ(0, canOpenTreasure(&pair2));
    // The 40 special pieces still need no room, but the linked t_pair2 needs one entry and none is
    // left.
    EXPECT_EQ(0, canOpenTreasure(&special));
}

TEST_F(ApiItemOwnedTest, DiscardOverflowMovesPiecesOffTheUnsavedIdsOrDiscardsThem) {
    FixedName sword = name("e_sword");
    // Every saved weapon id taken outside the bag: the next pieces get unsaved ids.
    std::vector<std::int32_t> filler;
    // Pieces added through the manager take ids without entering the bag, so the bag stays empty
    // while the saved ids run out. The check below proves they were handed out in ascending order,
    // so filler[5] is id 5.
    for (std::int32_t i = 0; i < kEquipmentUpgradableEnd; ++i) filler.push_back(e_->addPiece(sword));
    ASSERT_EQ(kEquipmentUpgradableEnd - 1, filler.back());
    ASSERT_TRUE(addItem(&sword, 2, 0));
    const std::int32_t a = EquipmentId::fromName(m_->itemBags().getEntry(1, 0).name);
    const std::int32_t b = EquipmentId::fromName(m_->itemBags().getEntry(1, 1).name);
    ASSERT_TRUE(DatabaseEquipmentManager::isOverflowId(a));
    ASSERT_TRUE(DatabaseEquipmentManager::isOverflowId(b));
    DatabaseParty* party = m_->getParty(0);
    party->setStyleEquipment(2, 1, a);
    // Must come after both pieces are in the bag; freed earlier, id 5 would have gone to the first
    // of them and it would not be on an overflow id.
    e_->removePiece(filler[5]);  // one saved id free again
    captureReports();
    EXPECT_EQ(0, discardItemOverflow(1));  // no entry beyond the bag
    const std::string text = reports();
    // The first moves to the free id, its style following; the second has nowhere to go.
    EXPECT_EQ(EquipmentId::getName(5), m_->itemBags().getEntry(1, 0).name);
    EXPECT_EQ(1, m_->itemBags().getEntry(1, 0).count);
    EXPECT_EQ(sword, e_->getEntry(5)->name);
    EXPECT_EQ(5, party->getStyleEquipment(2, 1));
    EXPECT_TRUE(e_->getEntry(a)->name.isEmpty());
    EXPECT_TRUE(e_->getEntry(b)->name.isEmpty());
    // The count tells the two outcomes apart: 1 on the moved piece's entry, 99 on the discarded
    // one's.
    EXPECT_EQ(99, m_->itemBags().getEntry(1, 1).count);
    EXPECT_NE(std::string::npos, text.find("溢れた装備を破棄しました<e_sword>。"));
    // First and last position agree, so the message occurs once: moving a piece is not reported as
    // a discard.
    EXPECT_EQ(text.find("溢れた装備を破棄しました"), text.rfind("溢れた装備を破棄しました"));  // once
}

TEST_F(ApiItemOwnedTest, DiscardOverflowStoresAbilitiesOfTheStocksOverflow) {
    FixedName abi = name("i_abi");
    DatabaseAbilityItemManager* abilities = DatabaseAbilityItemManager::instance();
    // Fills the stock slots through the manager, past the bag, so the two items added next land on
    // overflow slots.
    for (std::int32_t i = 0; i < kAbilityStockEnd; ++i) abilities->addAbilityItem(nullptr, abi, false);
    ASSERT_TRUE(addItem(&abi, 2, 0));
    const AbilityId a = AbilityId::fromName(m_->itemBags().getEntry(5, 0).name);
    const AbilityId b = AbilityId::fromName(m_->itemBags().getEntry(5, 1).name);
    ASSERT_TRUE(DatabaseAbilityItemManager::isOverflowSlot(a));
    ASSERT_TRUE(DatabaseAbilityItemManager::isOverflowSlot(b));
    // Frees one slot after both items are placed. The first in bag order gets it, and the second
    // finds none.
    abilities->clearAbilityItem(AbilityId::fromSlot(7));
    captureReports();
    EXPECT_EQ(0, discardItemOverflow(5));
    const std::string text = reports();
    EXPECT_EQ(AbilityId::fromSlot(7).getName(), m_->itemBags().getEntry(5, 0).name);
    EXPECT_EQ(abi, abilities->getItem(AbilityId::fromSlot(7))->getItemName());
    EXPECT_TRUE(abilities->getItem(a)->isEmpty());
    EXPECT_TRUE(abilities->getItem(b)->isEmpty());
    EXPECT_EQ(99, m_->itemBags().getEntry(5, 1).count);
    EXPECT_NE(std::string::npos, text.find("溢れたアビリティを破棄しました<i_abi>。"));
}

TEST_F(ApiItemOwnedTest, TheResetHandsOutTheStarterWeaponInPlaceOfTheOldOne) {
    FixedName old = name("wea_ea00"), starter = name("wea_ea08");
    FixedName sword = name("e_sword");
    // Takes entry 0, so the old weapon sits in entry 1. A starter weapon put at the front or
    // appended at the end would then be noticed.
    ASSERT_TRUE(addItem(&sword, 1, 0));
    ASSERT_TRUE(addItem(&old, 1, 0));
    const std::int32_t oldId = findOwnedEquipment(&old, 0);
    DatabaseParty* party = m_->getParty(0);
    party->setStyleEquipment(0, 1, oldId);
    // A second style wears the same piece, to show that the reset updates both and does not stop
    // at the first.
    party->setStyleEquipment(6, 1, oldId);
    resetProgressState();
    const std::int32_t newId = findOwnedEquipment(&starter, 0);
    ASSERT_GE(newId, 0);
    EXPECT_EQ(0, countOwned(1, &old));
    EXPECT_EQ(EquipmentId::getName(newId), m_->itemBags().getEntry(1, 1).name);  // the same entry
    // The starter weapon took over the old entry; an added piece would show up here.
    EXPECT_TRUE(m_->itemBags().getEntry(1, 2).name.isEmpty());
    EXPECT_EQ(newId, party->getStyleEquipment(0, 1));
    EXPECT_EQ(newId, party->getStyleEquipment(6, 1));
}

}  // namespace
}  // namespace vireo::db::test
