// Ability items over growth, item and ability sheets written with vireo-pack's sheet writer:
// ids and their text form, the rolls (seeded), level-up, compose, placeholders, the stock
// and its saved section, and the party manager's add into the ability bag.
#include <app/common/db/DatabaseAbilityItem.h>
#include <app/common/db/DatabasePartyManager.h>
#include <gtest/gtest.h>
#include <util/lib_gf/ProgramRandom.h>

#include <string>
#include <vector>

#include "DbSheetFixture.h"

namespace vireo::db::test {
namespace {

// Runs the ability items and their manager against small sheets whose numbers make each roll
// predictable. SetUp writes the sheets first and only then creates the manager and resolves its
// records. The tests work either on local AbilityItem objects or on the manager's numbered slots,
// where a slot's position tells whether it is stock, style, temporary or overflow. An item made
// from a name rolls or copies its values from the sheets, and the stored form carries them through
// save, load and compose. The last test adds the party manager, whose bag entries hold the text
// form of a slot id.
class AbilityItemTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        // The generator is shared state, so it is seeded again for each test. The exact values
        // asserted on rolled power rest on rates of 0 and 100 and not on the sequence.
        Gf::randomSeed(1234);
        // The digit ending a column name is the level tier it serves: tier 1 is base 10 with steps
        // of 5, tier 2 base 20 with steps of 7. Rank-up items exist for levels 2 to 4 only, which
        // is what stops a level-up at 4. Suffix 16 is one bonus candidate, not a level.
        addSheet("r_bt_abi_grow", {{"fire", {{"uSellPrice", "100"},       {"uRankupPrice", "30"},
                                             {"uComposePrice", "20"},     {"sRankupItem2", "ore"},
                                             {"sRankupItem3", "ore"},     {"sRankupItem4", "gem"},
                                             {"u7RankupItemCount2", "3"}, {"i8RankupQvtDec2", "2"},
                                             {"iPowMin1", "10"},          {"iPowUnit1", "5"},
                                             {"u8PowMaxCount1", "4"},     {"u7PowRate1", "100"},
                                             {"u8PowLimitCount1", "2"},   {"iPowMin2", "20"},
                                             {"iPowUnit2", "7"},          {"u8PowMaxCount2", "3"},
                                             {"u7PowRate2", "0"},         {"u8PowLimitCount2", "3"},
                                             {"u2Category", "1"},         {"sPasvAbility16", "pasv_up"},
                                             {"u5PasvCond16", "11"},      {"u7PasvRate16", "100"}}},
                                   {"mgddd_dd", {{"u2Category", "2"}}}});
        // abi_fire1 and abi_fire2 differ only in level, so a level-up can move an item from one
        // row to the other. The i8QvtDec values are written positive and come out negative: 3 is
        // read back as a cost adjust of -3.
        addSheet("r_item_abi",
                 {{"abi_fire1", {{"sAbilityId", "fire"}, {"u4Lv", "1"}}},
                  {"abi_fire2", {{"sAbilityId", "fire"}, {"u4Lv", "2"}}},
                  {"abi_fix",
                   {{"sAbilityId", "fire"},
                    {"u4Lv", "1"},
                    {"u1Fixed", "1"},
                    {"iPower", "77"},
                    {"sPasvAbility", "pasv_a"},
                    {"i8QvtDec", "3"}}},
                  {"abi_zz99", {{"sAbilityId", "mgddd_dd"}, {"iPower", "55"}, {"i8QvtDec", "2"}}}});
        addSheet("r_bt_ability", {{"fire", {{"i17QvtCount", "10"}}}, {"mgddd_dd", {}}});
        DatabaseAbilityItemManager::createInstance();
        manager_ = DatabaseAbilityItemManager::instance();
        manager_->resolveRecords();
    }
    // Only one test creates the party manager, yet its destroy runs after every test, so
    // destroyInstance has to accept an instance that was never made.
    void TearDown() override {
        DatabasePartyManager::destroyInstance();
        DatabaseAbilityItemManager::destroyInstance();
        DbSheetTest::TearDown();
    }
    DatabaseAbilityItemManager* manager_ = nullptr;
};

TEST_F(AbilityItemTest, IdsAndTheirTextForm) {
    // The part after the underscore is the slot in hexadecimal, 26 being 1a, and the part before
    // it tells ability ids from equipment ids.
    EXPECT_EQ(AbilityId::fromSlot(26).getName(), name("0000001_000001a"));
    EXPECT_EQ(AbilityId::fromName(name("0000001_000001a")).slot(), 26);
    EXPECT_EQ(AbilityId().getName(), FixedName{});
    EXPECT_TRUE(AbilityId::fromName(name("0000000_000002a")).isNone());  // an equipment id
    EXPECT_TRUE(AbilityId::fromName(FixedName{}).isNone());
    EXPECT_EQ(manager_->getItem(AbilityId::fromSlot(488)), nullptr);
    EXPECT_EQ(manager_->getItem(AbilityId()), nullptr);
    // Slot 463 is the last style slot and 464 lies just past it; the stock test below gets 464 as
    // its first temporary slot.
    EXPECT_TRUE(DatabaseAbilityItemManager::isStyleSlot(AbilityId::fromSlot(463)));
    EXPECT_FALSE(DatabaseAbilityItemManager::isStyleSlot(AbilityId::fromSlot(464)));
    EXPECT_TRUE(DatabaseAbilityItemManager::isOverflowSlot(AbilityId::fromSlot(472)));
    EXPECT_FALSE(DatabaseAbilityItemManager::isOverflowSlot(AbilityId()));
}

TEST_F(AbilityItemTest, RollsFixedItemsAndPlaceholders) {
    AbilityItem item;
    for (int i = 0; i < 20; ++i) {
        // Tier 1 allows 4 steps at most, but the roll stops at its limit count of 2, giving 10 + 2
        // * 5 = 20.
        item.rollNew(name("fire"), 1, false);  // rate 100: every step of the limit
        ASSERT_EQ(item.getPower(), 10 + 2 * 5);
        item.rollNew(name("fire"), 2, false);  // rate 0: the base
        ASSERT_EQ(item.getPower(), 20);
    }
    EXPECT_EQ(item.getCategory(), 1);
    // The level 2 roll left the base of 20 while the ceiling is 41, so the item is below its
    // maximum until setMaxPower raises it.
    EXPECT_EQ(item.getMaxPower(), 20 + 3 * 7);
    EXPECT_FALSE(item.isMaxPower());
    item.setMaxPower();
    EXPECT_TRUE(item.isMaxPower());
    // The item still holds the level 2 roll here; a name without a growth row empties it instead
    // of leaving the old values behind.
    item.rollNew(name("unknown"), 1, false);
    EXPECT_TRUE(item.isEmpty());
    item.rollNew(name("fire"), 0, false);
    EXPECT_TRUE(item.isEmpty());

    // A fixed row bypasses the roll: 77 lies far above anything tier 1 can give. The cost is the
    // ability's 10 less the row's 3, so 7.
    item.setFromName(name("abi_fix"), false);
    EXPECT_EQ(item.getItemName(), name("abi_fix"));
    EXPECT_EQ(item.getName(), name("fire"));
    EXPECT_EQ(item.getPower(), 77);
    EXPECT_EQ(item.getBonusName(), name("pasv_a"));
    EXPECT_EQ(item.getCostAdjust(), -3);
    EXPECT_EQ(item.getQvtCost(), 7);
    item.setFromName(name("abi_fire2"), false);
    EXPECT_EQ(item.getItemName(), name("abi_fire2"));
    EXPECT_EQ(item.getLevel(), 2);
    EXPECT_EQ(item.getRankupItemName(false), name("ore"));
    EXPECT_TRUE(item.getRankupItemName(true).isEmpty());

    // A placeholder counts as filled: its category comes from the growth row, its power and cost
    // adjust from the item row, and its sell price is 0.
    item.setFromName(name("abi_zz99"), false);
    EXPECT_TRUE(item.isPlaceholder());
    EXPECT_FALSE(item.isEmpty());
    EXPECT_EQ(item.getName(), name("mgddd_dd"));
    EXPECT_EQ(item.getCategory(), 2);
    EXPECT_EQ(item.getPower(), 55);
    EXPECT_EQ(item.getCostAdjust(), -2);
    EXPECT_EQ(item.getSellPrice(), 0);
    // The item is a local object that the manager's slots do not hold, and nothing touches it
    // between the two reads. Its power still goes from 55 to 66, so a placeholder's power is
    // looked up through the resolved sheet and not kept in the item.
    addSheet("r_item_abi", {{"abi_zz99", {{"iPower", "66"}}}});
    manager_->resolveRecords();
    EXPECT_EQ(item.getPower(), 66);
}

TEST_F(AbilityItemTest, LevelUpAndCompose) {
    AbilityItem item;
    item.setFromName(name("abi_fire1"), false);
    // Level 2 takes tier 2's base of 20, as its rate is 0, and the cost adjust of -2 comes from
    // i8RankupQvtDec2.
    ASSERT_TRUE(item.levelUp());
    EXPECT_EQ(item.getLevel(), 2);
    EXPECT_EQ(item.getPower(), 20);
    EXPECT_EQ(item.getCostAdjust(), -2);
    EXPECT_EQ(item.getItemName(), name("abi_fire2"));  // the row of the new level
    ASSERT_TRUE(item.levelUp());
    ASSERT_TRUE(item.levelUp());
    EXPECT_EQ(item.getLevel(), 4);
    EXPECT_EQ(item.getPower(), 0);  // tier 4 has no values
    EXPECT_FALSE(item.levelUp());   // no rank-up item for level 5
    // stored() hands out the plain values for editing and restore() puts them back; the records
    // are then looked up again by resolveRecords.
    AbilityItem::Stored s = item.stored();
    s.level = 10;
    item.restore(s);
    item.resolveRecords();
    EXPECT_FALSE(item.levelUp());
    EXPECT_EQ(item.getMaxPower(), 0);  // levels above 5 read no tier

    // The same bonus may upgrade (candidate 16 needs level 1 and rolls at 100); different keep.
    AbilityItem a, b;
    // Both items get the same bonus but different power and cost, so the result shows which side
    // wins: the lower cost adjust, -4, and a power no less than the higher one, 25.
    a.setFromName(name("abi_fire1"), false);
    b.setFromName(name("abi_fire1"), false);
    AbilityItem::Stored sa = a.stored(), sb = b.stored();
    sa.bonusName = sb.bonusName = name("pasv_x");
    sa.power = 10;
    sb.power = 25;
    sa.costAdjust = -1;
    sb.costAdjust = -4;
    a.restore(sa);
    b.restore(sb);
    a.resolveRecords();
    EXPECT_TRUE(a.compose(b));
    EXPECT_EQ(a.getBonusName(), name("pasv_up"));
    EXPECT_EQ(a.getCostAdjust(), -4);
    EXPECT_GE(a.getPower(), 25);
    EXPECT_FALSE(a.compose(b));  // pasv_up against pasv_x: kept
    EXPECT_EQ(a.getBonusName(), name("pasv_up"));
}

TEST_F(AbilityItemTest, StockSlotsAndTheSavedSection) {
    AbilityId id;
    EXPECT_EQ(manager_->addAbilityItem(&id, name("abi_fix"), false).slot(), 0);
    manager_->addAbilityItem(&id, name("abi_fire1"), false);
    // Style slots lie four to a style from slot 400: style 15, position 3 is 400 + 15 * 4 + 3 =
    // 463.
    manager_->setStyleAbilityItem(&id, 15, 3, name("abi_fire2"));
    EXPECT_EQ(id.slot(), 463);
    manager_->addTemporaryAbilityItem(&id, name("abi_fire1"));
    EXPECT_EQ(id.slot(), 464);
    AbilityItem* first = manager_->getItem(AbilityId::fromSlot(0));
    first->setFlags(AbilityItem::kEquipped);

    std::vector<std::uint8_t> bytes(kAbilitySectionSize);
    ASSERT_EQ(manager_->writeSavedForm(bytes.data(), kAbilitySectionSize), kAbilitySectionSize);
    // The values are copied out because the reset empties the item in place. The pointer itself
    // stays usable through both the reset and the load.
    const AbilityItem::Stored before = first->stored();
    manager_->resetForNewGame();
    EXPECT_TRUE(first->isEmpty());
    manager_->addTemporaryAbilityItem(&id, name("abi_fix"));  // 464: a load leaves it alone
    ASSERT_TRUE(manager_->readSavedForm(bytes.data(), kAbilitySectionSize, 1));
    const AbilityItem::Stored after = first->stored();
    EXPECT_EQ(after.itemName, before.itemName);
    EXPECT_EQ(after.bonusName, name("pasv_a"));
    EXPECT_EQ(after.flags, AbilityItem::kEquipped);
    EXPECT_EQ(after.power, 77);
    EXPECT_EQ(after.costAdjust, -3);
    // The load looks the growth row up again by itself; the test makes no resolve call after it.
    EXPECT_NE(first->growthRecord(), nullptr);
    EXPECT_EQ(manager_->getItem(AbilityId::fromSlot(463))->getItemName(), name("abi_fire2"));
    // The section was written while 464 held abi_fire1, yet the item added after the reset is
    // still there.
    EXPECT_EQ(manager_->getItem(AbilityId::fromSlot(464))->getItemName(), name("abi_fix"));

    // Revision 0: the stock is made afresh from the stored names.
    bytes[46] = 0x7F;  // a stored power the older layout does not carry
    // Power comes from the abi_fix row, 77, and not from the changed byte. Flags are not carried
    // over either, so the equipped mark is lost.
    ASSERT_TRUE(manager_->readSavedForm(bytes.data(), kAbilitySectionSize, 0));
    EXPECT_EQ(first->getPower(), 77);
    EXPECT_EQ(first->getFlags(), 0);
    captureReports();
    EXPECT_FALSE(manager_->readSavedForm(bytes.data(), kAbilitySectionSize - 1, 1));
    EXPECT_EQ(count(reports(), "not read"), 1u);

    // A full stock and overflow refuse, and storing needs a free stock slot.
    for (int s = 0; s < kAbilityStockEnd; ++s)
        manager_->getItem(AbilityId::fromSlot(s))->setFromName(name("abi_fix"), false);
    // A new item may go to the stock or, failing that, to the overflow slots, so both ranges must
    // be full before an add is refused. The temporary slots are skipped, which keeps the abi_fix
    // in 464 as the source for storing.
    for (int s = kAbilityTemporaryEnd; s < kAbilitySlotCount; ++s)
        manager_->getItem(AbilityId::fromSlot(s))->setFromName(name("abi_fix"), false);
    EXPECT_TRUE(manager_->addAbilityItem(&id, name("abi_fire1"), false).isNone());
    EXPECT_TRUE(manager_->storeAbilityItem(&id, AbilityId::fromSlot(464)).isNone());
    EXPECT_FALSE(manager_->getItem(AbilityId::fromSlot(464))->isEmpty());
    manager_->clearAbilityItem(AbilityId::fromSlot(7));
    // Slot 7 is the only free stock slot, so the item must land there, and the move empties its
    // temporary slot.
    EXPECT_EQ(manager_->storeAbilityItem(&id, AbilityId::fromSlot(464)).slot(), 7);
    EXPECT_TRUE(manager_->getItem(AbilityId::fromSlot(464))->isEmpty());
    EXPECT_FALSE(manager_->clearAbilityItem(AbilityId()));
}

TEST_F(AbilityItemTest, EquipAndSwapMakeItemsAgainFromTheirNames) {
    AbilityId fixed, placeholder, equipped;
    manager_->addAbilityItem(&fixed, name("abi_fix"), false);
    manager_->addAbilityItem(&placeholder, name("abi_zz99"), false);
    // Style 2, position 1 is slot 400 + 2 * 4 + 1 = 409. Equipping moves the item, so its stock
    // slot ends up empty.
    manager_->equipAbilityItem(&equipped, placeholder, 2, 1);
    EXPECT_EQ(equipped.slot(), 409);
    EXPECT_TRUE(manager_->getItem(equipped)->isPlaceholder());
    EXPECT_TRUE(manager_->getItem(placeholder)->isEmpty());
    // Styles run from 0 to 15, so 16 is the first one refused.
    EXPECT_TRUE(manager_->equipAbilityItem(&equipped, fixed, 16, 0).isNone());
    EXPECT_FALSE(manager_->getItem(fixed)->isEmpty());  // refused: the source stays

    manager_->swapAbilityItems(fixed, AbilityId::fromSlot(409));
    EXPECT_TRUE(manager_->getItem(fixed)->isPlaceholder());
    EXPECT_EQ(manager_->getItem(AbilityId::fromSlot(409))->getPower(), 77);
    // Swapping with an empty slot acts as a move: the empty state comes back to the first slot.
    manager_->swapAbilityItems(fixed, AbilityId::fromSlot(5));  // with an empty slot
    EXPECT_TRUE(manager_->getItem(fixed)->isEmpty());
    EXPECT_TRUE(manager_->getItem(AbilityId::fromSlot(5))->isPlaceholder());
}

TEST_F(AbilityItemTest, ThePartyManagerAddsAbilityItemsToTheirBag) {
    DatabasePartyManager::createInstance();
    DatabasePartyManager* party = DatabasePartyManager::instance();
    // One call fills two places: a slot in the ability manager and an entry in bag 5, which names
    // the item by its id text and not by its row.
    const AbilityId id = party->addAbilityItemToBag(name("abi_fire1"), false);
    ASSERT_EQ(id.slot(), 0);
    EXPECT_EQ(party->itemBags().getEntry(5, 0).name, name("0000001_0000000"));
    // A bag with no free entry refuses: the item is cleared again.
    ItemBag* bag = party->itemBags().bag(5);
    // getSizeWithOver takes in the overflow entries, so no entry at all is left free.
    for (int i = 0; i < bag->getSizeWithOver(); ++i) bag->setEntry(i, name("taken"), 1);
    EXPECT_TRUE(party->addAbilityItemToBag(name("abi_fire1"), false).isNone());
    EXPECT_TRUE(manager_->getItem(AbilityId::fromSlot(1))->isEmpty());
    // Into the overflow area: printed.
    bag->setEntry(402, FixedName{}, 0);
    captureReports();
    // The refused add gave slot 1 back, so this one gets it again. Entry 402 belongs to the
    // overflow part, hence the report, which names the item row and then the id.
    EXPECT_EQ(party->addAbilityItemToBag(name("abi_fire2"), false).slot(), 1);
    EXPECT_EQ(count(reports(), "[DB] ability over abi_fire2 -> 0000001_0000001"), 1u);
}

}  // namespace
}  // namespace vireo::db::test
