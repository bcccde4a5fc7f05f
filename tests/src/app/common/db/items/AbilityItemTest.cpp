// Ability items over growth, item and ability sheets written with vireo-pack's sheet writer:
// ids and their text form, the rolls (seeded), level-up, compose, placeholders, the stock
// and its saved section, and the party manager's add into the ability bag.
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <gtest/gtest.h>
#include <util/lib_gf/ProgramRandom.h>

#include <app/common/db/items/DatabaseItemRef.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../DbSheetFixture.h"

namespace vireo::db::test {
namespace {

// Each test starts from freshly written sheets and a newly created manager. The rows are chosen so
// that rolls come out at known values: a rate of 100 or 0 leaves nothing to chance.
class AbilityItemTest : public DbSheetTest {
protected:
    // The sheets have to be written before the manager is created and told to look up its records,
    // because those lookups read the rows added here.
    void SetUp() override {
        DbSheetTest::SetUp();
        // A fixed seed makes the random rolls repeat from run to run.
        Gf::randomSeed(1234);
        // Level 1 of "fire" has power 10 in steps of 5, level 2 has power 20 in steps of 7, and
        // levels 3 and 4 have a rank-up item but no power values. Level 5 has no rank-up item,
        // which is what ends the level-up chain in LevelUpAndCompose.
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
        // "abi_fire1" and "abi_fire2" differ only in level, so a level-up can move an item from
        // one row to the other. "abi_fix" is marked fixed and carries its own power, bonus and
        // cost reduction. "abi_zz99" is the placeholder row, with its values in the item sheet,
        // not in growth.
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
        // The count of 10 is the base cost; the item's cost adjustment is added to it, so
        // "abi_fix" with -3 costs 7.
        addSheet("r_bt_ability", {{"fire", {{"i17QvtCount", "10"}}}, {"mgddd_dd", {}}});
        DatabaseAbilityItemManager::createInstance();
        manager_ = DatabaseAbilityItemManager::instance();
        manager_->resolveRecords();
    }
    // The text lookup is global state and would carry over into the next test if it stayed set.
    // The party manager is destroyed here too, although only one test creates it, so that call has
    // to cope with there being no instance.
    void TearDown() override {
        setTextLookup(nullptr);
        DatabasePartyManager::destroyInstance();
        DatabaseAbilityItemManager::destroyInstance();
        DbSheetTest::TearDown();
    }
    // An item of the ability at a level with a given power, its records looked up.
    static AbilityItem itemOf(const char* ability, std::int32_t power, std::int32_t level = 1) {
        // The ability name is also stored as the item name. No item row has that name, which is
        // why an unknown ability later shows up under its own name in the display text.
        AbilityItem item;
        item.restore({name(ability), name(ability), FixedName{}, 0, std::uint8_t(level), 0, 0, power});
        // Restoring only sets the stored values; the growth and ability records are looked up by
        // this separate step, so sheets a test replaces must be in place before itemOf is called.
        item.resolveRecords();
        return item;
    }
    // The size passed on may be smaller than the buffer, to test truncation, but must not exceed
    // its 64 bytes. Building the std::string copies the text before the local buffer goes away.
    static std::string displayName(const AbilityItem& item, std::int32_t flag = 0, std::int32_t size = 64) {
        char text[64];
        return item.getDisplayName(text, size, flag);
    }
    DatabaseAbilityItemManager* manager_ = nullptr;
};

// Texts of the test's language; a missing id has none.
bool testTexts(const char* id, char* out, std::int32_t size) {
    static const std::pair<const char*, const char*> kTexts[] = {
        {"$abi_slash", "Slash"},         {"$abi_slash_h", "Cuts once."},
        {"$f_ite_txt_09", "%s %s"},      {"$f_ite_txt_10", "Lv%d"},
        {"$f_ite_txt_11", "Lv%d MAX"},   {"$f_ite_txt_08", "%s/%d"}};
    for (const auto& [key, text] : kTexts) {
        if (std::strcmp(id, key) != 0) continue;
        // The text goes through "%s" because the entries are themselves format strings; used as
        // the format, "Lv%d" would read an argument that was not passed. snprintf also cuts the
        // text to the size and terminates it.
        std::snprintf(out, std::size_t(size), "%s", text);
        return true;
    }
    // On a miss the output buffer is left untouched, so the return value alone tells the caller
    // whether there is a text.
    return false;
}

TEST_F(AbilityItemTest, IdsAndTheirTextForm) {
    // The slot is written as seven hex digits after the prefix for ability ids: 26 is 0x1a, hence
    // "000001a".
    EXPECT_EQ(AbilityId::fromSlot(26).getName(), name("0000001_000001a"));
    EXPECT_EQ(AbilityId::fromName(name("0000001_000001a")).slot(), 26);
    EXPECT_EQ(AbilityId().getName(), FixedName{});
    EXPECT_TRUE(AbilityId::fromName(name("0000000_000002a")).isNone());  // an equipment id
    EXPECT_TRUE(AbilityId::fromName(FixedName{}).isNone());
    // Slot 487 is the last valid one, so 488 is the first that yields null.
    EXPECT_EQ(manager_->getItem(AbilityId::fromSlot(488)), nullptr);
    EXPECT_EQ(manager_->getItem(AbilityId()), nullptr);
    // 463 and 464 are the two sides of the border between the style slots and the temporary slots
    // that follow them.
    EXPECT_TRUE(DatabaseAbilityItemManager::isStyleSlot(AbilityId::fromSlot(463)));
    EXPECT_FALSE(DatabaseAbilityItemManager::isStyleSlot(AbilityId::fromSlot(464)));
    EXPECT_TRUE(DatabaseAbilityItemManager::isOverflowSlot(AbilityId::fromSlot(472)));
    EXPECT_FALSE(DatabaseAbilityItemManager::isOverflowSlot(AbilityId()));
}

// Only the low 16 bits of an id select the slot: 0x10000 + 5 reaches slot 5, while 0x10000 + 489
// gives 489 and 0xFFFF gives 65535, both past the end and therefore null.
TEST_F(AbilityItemTest, SlotLookupTakesTheLowHalfAndGradesFollowTheLevel) {
    const struct {
        std::int32_t id;
        std::int32_t slot;  // -1: null
    } lookups[] = {{487, 487}, {488, -1}, {-1, -1}, {0x10000 + 489, -1}, {0x10000 + 5, 5}, {0xFFFF, -1}, {0, 0}};
    for (const auto& l : lookups) {
        AbilityItem* item = manager_->getItem(AbilityId(l.id));
        if (l.slot < 0) {
            EXPECT_EQ(item, nullptr) << l.id;
        } else {
            EXPECT_EQ(item, manager_->getItem(AbilityId::fromSlot(l.slot))) << l.id;
            EXPECT_NE(item, nullptr) << l.id;
        }
    }
    const struct {
        const char* itemName;
        std::uint8_t level;
        // The grade is the level minus one and does not drop below 0, so level 4 gives 3 and level
        // 0 gives 0. The placeholder item gives 0 even at level 4.
        std::int32_t grade;
    } grades[] = {{"abi_fire2", 4, 3}, {"abi_fire2", 1, 0}, {"abi_fire2", 0, 0}, {"abi_fire2", 10, 9}, {"abi_zz99", 4, 0}};
    for (const auto& g : grades) {
        AbilityItem item;
        // The records are deliberately not looked up here: the grade comes out right from the
        // stored item name and level alone.
        item.restore({name(g.itemName), name("fire"), FixedName{}, 0, g.level, 0, 0, 0});
        EXPECT_EQ(item.getGrade(), g.grade) << g.itemName << " " << int(g.level);
    }
}

TEST_F(AbilityItemTest, RollsFixedItemsAndPlaceholders) {
    AbilityItem item;
    for (int i = 0; i < 20; ++i) {
        // The roll is bounded by the limit count of 2, not by the maximum count of 4: the result
        // is 10 + 2 * 5 = 20, where four steps would give 30.
        item.rollNew(name("fire"), 1, false);  // rate 100: every step of the limit
        ASSERT_EQ(item.getPower(), 10 + 2 * 5);
        item.rollNew(name("fire"), 2, false);  // rate 0: the base
        ASSERT_EQ(item.getPower(), 20);
    }
    EXPECT_EQ(item.getCategory(), 1);
    // The best power uses the maximum count of the tier: 20 + 3 * 7 = 41. The item just rolled
    // holds 20, so it is not at its best until setMaxPower raises it.
    EXPECT_EQ(item.getMaxPower(), 20 + 3 * 7);
    EXPECT_FALSE(item.isMaxPower());
    item.setMaxPower();
    EXPECT_TRUE(item.isMaxPower());
    // An unknown ability empties the item, so what it held from the earlier rolls is gone. Level 0
    // leaves it empty as well.
    item.rollNew(name("unknown"), 1, false);
    EXPECT_TRUE(item.isEmpty());
    item.rollNew(name("fire"), 0, false);
    EXPECT_TRUE(item.isEmpty());

    // A fixed row supplies power, bonus and cost directly, with no roll. The sheet gives the cost
    // reduction as a positive 3 and the item keeps it as -3.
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

    // A placeholder counts as an item, not as empty, and takes power and cost adjustment from its
    // item row. Its growth row still supplies the category, and since that row has no sell price
    // the price is 0.
    item.setFromName(name("abi_zz99"), false);
    EXPECT_TRUE(item.isPlaceholder());
    EXPECT_FALSE(item.isEmpty());
    EXPECT_EQ(item.getName(), name("mgddd_dd"));
    EXPECT_EQ(item.getCategory(), 2);
    EXPECT_EQ(item.getPower(), 55);
    EXPECT_EQ(item.getCostAdjust(), -2);
    EXPECT_EQ(item.getSellPrice(), 0);
    // The item lives outside the stock and is not resolved again itself, yet its power follows the
    // new row from 55 to 66. A placeholder's power is therefore not a value copied into the item.
    addSheet("r_item_abi", {{"abi_zz99", {{"iPower", "66"}}}});
    manager_->resolveRecords();
    EXPECT_EQ(item.getPower(), 66);
}

TEST_F(AbilityItemTest, LevelUpAndCompose) {
    AbilityItem item;
    item.setFromName(name("abi_fire1"), false);
    // Levelling up takes the values of the new tier: level 2 has a rate of 0, so the power is its
    // base of 20, and the rank-up reduction of 2 becomes a cost adjustment of -2.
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
    // Stored values are changed on a copy and written back with restore, after which the records
    // must be looked up again. This is how the test reaches level 10, which levelUp would not
    // reach with these rows.
    AbilityItem::Stored s = item.stored();
    s.level = 10;
    item.restore(s);
    item.resolveRecords();
    EXPECT_FALSE(item.levelUp());
    EXPECT_EQ(item.getMaxPower(), 0);  // levels above 5 read no tier

    // The same bonus may upgrade (candidate 16 needs level 1 and rolls at 100); different keep.
    AbilityItem a, b;
    a.setFromName(name("abi_fire1"), false);
    b.setFromName(name("abi_fire1"), false);
    AbilityItem::Stored sa = a.stored(), sb = b.stored();
    // Both items need the same bonus for the upgrade to be considered; the second compose below
    // shows the case where they differ.
    sa.bonusName = sb.bonusName = name("pasv_x");
    sa.power = 10;
    sb.power = 25;
    sa.costAdjust = -1;
    sb.costAdjust = -4;
    a.restore(sa);
    b.restore(sb);
    a.resolveRecords();
    // Composing changes only the receiving item and returns whether its bonus was upgraded. The
    // item keeps the stronger cost reduction, -4 over -1, and ends with at least the higher of the
    // two powers, 25 over 10.
    EXPECT_TRUE(a.compose(b));
    EXPECT_EQ(a.getBonusName(), name("pasv_up"));
    EXPECT_EQ(a.getCostAdjust(), -4);
    EXPECT_GE(a.getPower(), 25);
    // The first compose left b with "pasv_x" while a now has "pasv_up", so the names differ and
    // the bonus stays.
    EXPECT_FALSE(a.compose(b));  // pasv_up against pasv_x: kept
    EXPECT_EQ(a.getBonusName(), name("pasv_up"));
}

TEST_F(AbilityItemTest, StockSlotsAndTheSavedSection) {
    AbilityId id;
    // New items go to the first free stock slot, which is 0 in a fresh manager.
    EXPECT_EQ(manager_->addAbilityItem(&id, name("abi_fix"), false).slot(), 0);
    manager_->addAbilityItem(&id, name("abi_fire1"), false);
    // The pair (15, 3) gives 463, and in the equip test (2, 1) gives 409; both fit 400 + 4 * first
    // + second, here 400 + 60 + 3.
    manager_->setStyleAbilityItem(&id, 15, 3, name("abi_fire2"));
    EXPECT_EQ(id.slot(), 463);
    manager_->addTemporaryAbilityItem(&id, name("abi_fire1"));
    EXPECT_EQ(id.slot(), 464);
    AbilityItem* first = manager_->getItem(AbilityId::fromSlot(0));
    // The flag is set before saving because it tells the two revisions apart: revision 1 brings it
    // back, revision 0 drops it.
    first->setFlags(AbilityItem::kEquipped);

    std::vector<std::uint8_t> bytes(kAbilitySectionSize);
    ASSERT_EQ(manager_->writeSavedForm(bytes.data(), kAbilitySectionSize), kAbilitySectionSize);
    // The values are copied out now, since the reset below empties the slot that first points to.
    // The pointer itself stays usable because the slot remains in place.
    const AbilityItem::Stored before = first->stored();
    manager_->resetForNewGame();
    EXPECT_TRUE(first->isEmpty());
    // Slot 464 held "abi_fire1" when the section was written. Putting another item there makes it
    // visible if a load were to overwrite or clear the temporary slots.
    manager_->addTemporaryAbilityItem(&id, name("abi_fix"));  // 464: a load leaves it alone
    ASSERT_TRUE(manager_->readSavedForm(bytes.data(), kAbilitySectionSize, 1));
    const AbilityItem::Stored after = first->stored();
    EXPECT_EQ(after.itemName, before.itemName);
    EXPECT_EQ(after.bonusName, name("pasv_a"));
    EXPECT_EQ(after.flags, AbilityItem::kEquipped);
    EXPECT_EQ(after.power, 77);
    EXPECT_EQ(after.costAdjust, -3);
    // The load looks up the records itself; no resolveRecords call comes between reading and this
    // check.
    EXPECT_NE(first->growthRecord(), nullptr);
    EXPECT_EQ(manager_->getItem(AbilityId::fromSlot(463))->getItemName(), name("abi_fire2"));
    EXPECT_EQ(manager_->getItem(AbilityId::fromSlot(464))->getItemName(), name("abi_fix"));

    // Revision 0: the stock is made afresh from the stored names.
    bytes[46] = 0x7F;  // a stored power the older layout does not carry
    // Power is 77 again because "abi_fix" is made from its name and its row fixes that value; the
    // altered byte has no effect. The equipped flag is not carried over either.
    ASSERT_TRUE(manager_->readSavedForm(bytes.data(), kAbilitySectionSize, 0));
    EXPECT_EQ(first->getPower(), 77);
    EXPECT_EQ(first->getFlags(), 0);
    captureReports();
    // A section one byte short is refused as a whole and reported once.
    EXPECT_FALSE(manager_->readSavedForm(bytes.data(), kAbilitySectionSize - 1, 1));
    EXPECT_EQ(count(reports(), "not read"), 1u);

    // A full stock and overflow refuse, and storing needs a free stock slot.
    for (int s = 0; s < kAbilityStockEnd; ++s)
        manager_->getItem(AbilityId::fromSlot(s))->setFromName(name("abi_fix"), false);
    for (int s = kAbilityTemporaryEnd; s < kAbilitySlotCount; ++s)
        manager_->getItem(AbilityId::fromSlot(s))->setFromName(name("abi_fix"), false);
    EXPECT_TRUE(manager_->addAbilityItem(&id, name("abi_fire1"), false).isNone());
    // A refused store leaves the item in its temporary slot, so nothing is lost.
    EXPECT_TRUE(manager_->storeAbilityItem(&id, AbilityId::fromSlot(464)).isNone());
    EXPECT_FALSE(manager_->getItem(AbilityId::fromSlot(464))->isEmpty());
    manager_->clearAbilityItem(AbilityId::fromSlot(7));
    // Slot 7 is the only gap, so the item must land there. Storing is a move: the temporary slot
    // is empty afterwards.
    EXPECT_EQ(manager_->storeAbilityItem(&id, AbilityId::fromSlot(464)).slot(), 7);
    EXPECT_TRUE(manager_->getItem(AbilityId::fromSlot(464))->isEmpty());
    EXPECT_FALSE(manager_->clearAbilityItem(AbilityId()));
}

// Ids name slots, not items. After a swap, the variable "fixed" still means slot 0, which then
// holds the placeholder.
TEST_F(AbilityItemTest, EquipAndSwapMakeItemsAgainFromTheirNames) {
    AbilityId fixed, placeholder, equipped;
    manager_->addAbilityItem(&fixed, name("abi_fix"), false);
    manager_->addAbilityItem(&placeholder, name("abi_zz99"), false);
    // The slot is 400 + 4 * 2 + 1 = 409. Equipping moves the item, so its stock slot is emptied.
    manager_->equipAbilityItem(&equipped, placeholder, 2, 1);
    EXPECT_EQ(equipped.slot(), 409);
    EXPECT_TRUE(manager_->getItem(equipped)->isPlaceholder());
    EXPECT_TRUE(manager_->getItem(placeholder)->isEmpty());
    // The first index runs from 0 to 15, so 16 is refused and the result is the none id.
    EXPECT_TRUE(manager_->equipAbilityItem(&equipped, fixed, 16, 0).isNone());
    EXPECT_FALSE(manager_->getItem(fixed)->isEmpty());  // refused: the source stays

    manager_->swapAbilityItems(fixed, AbilityId::fromSlot(409));
    EXPECT_TRUE(manager_->getItem(fixed)->isPlaceholder());
    EXPECT_EQ(manager_->getItem(AbilityId::fromSlot(409))->getPower(), 77);
    // Swapping with an empty slot works as a move and leaves the first slot empty.
    manager_->swapAbilityItems(fixed, AbilityId::fromSlot(5));  // with an empty slot
    EXPECT_TRUE(manager_->getItem(fixed)->isEmpty());
    EXPECT_TRUE(manager_->getItem(AbilityId::fromSlot(5))->isPlaceholder());
}

TEST_F(AbilityItemTest, ThePartyManagerAddsAbilityItemsToTheirBag) {
    DatabasePartyManager::createInstance();
    DatabasePartyManager* party = DatabasePartyManager::instance();
    const AbilityId id = party->addAbilityItemToBag(name("abi_fire1"), false);
    ASSERT_EQ(id.slot(), 0);
    // The bag does not hold the item itself, only the text form of its slot id, so bag and stock
    // must be kept in step.
    EXPECT_EQ(party->itemBags().getEntry(5, 0).name, name("0000001_0000000"));
    // A bag with no free entry refuses: the item is cleared again.
    ItemBag* bag = party->itemBags().bag(5);
    // The overflow entries are filled too, since the bag would otherwise still accept an entry
    // there.
    for (int i = 0; i < bag->getSizeWithOver(); ++i) bag->setEntry(i, name("taken"), 1);
    EXPECT_TRUE(party->addAbilityItemToBag(name("abi_fire1"), false).isNone());
    // The item is first made in stock slot 1 and then finds no place in the bag. Without clearing
    // it, the slot would stay taken by an item no bag entry refers to.
    EXPECT_TRUE(manager_->getItem(AbilityId::fromSlot(1))->isEmpty());
    // Into the overflow area: printed.
    bag->setEntry(402, FixedName{}, 0);
    captureReports();
    EXPECT_EQ(party->addAbilityItemToBag(name("abi_fire2"), false).slot(), 1);
    EXPECT_EQ(count(reports(), "[DB] ability over abi_fire2 -> 0000001_0000001"), 1u);
}

TEST_F(AbilityItemTest, ValuesByCategory) {
    addSheet("r_bt_abi_grow", {{"slash", {{"u2Category", "0"}, {"u5AttackCount", "3"}}},
                               {"smash", {{"u2Category", "1"}}},
                               {"haste", {{"u2Category", "2"}}},
                               {"haste2", {{"u2Category", "2"}}},
                               {"regen", {{"u2Category", "3"}}},
                               {"lost", {{"u2Category", "0"}}},
                               {"zero", {{"u2Category", "1"}}}});
    // "haste" has two valid references and the first one wins, so the 9999 of "d_other" must not
    // appear in its duration. "haste2" reaches "d_haste" only through its second reference.
    addSheet("r_bt_ability", {{"slash", {{"sRefDamSrc", "d_slash"}}},
                              {"smash", {{"sRefDamSrc", "d_smash"}}},
                              {"haste", {{"sRefDamSrc", "d_haste"}, {"sSubRefDamSrc", "d_other"}}},
                              {"haste2", {{"sRefDamSrc", "d_none"}, {"sSubRefDamSrc", "d_haste"}}},
                              {"regen", {{"sAutoAblStEff0", "st_regen"}}},
                              {"lost", {{"sRefDamSrc", "d_none"}, {"sAutoAblStEff0", "st_none"}}},
                              {"zero", {{"sRefDamSrc", "d_zero"}}}});
    addSheet("r_damagesrc", {{"d_slash", {{"i20Power", "40"}}},
                             {"d_smash", {{"i20Power", "-50"}}},
                             {"d_haste", {{"i20Power", "10"}, {"i16ScriptArg0", "1230"}}},
                             {"d_other", {{"i16ScriptArg0", "9999"}}},
                             {"d_zero", {}}});
    // Kind 40, type 2 counts; the other kind or type does not. The linked effect counts once.
    addSheet("r_status_eff", {{"st_regen",
                               {{"sSubEffId", "st_more"},
                                {"u8StatusModKind", "40"},
                                {"u4StatusModType", "2"},
                                {"i16StatusModVal", "7"},
                                {"u8StatusModKind1", "40"},
                                {"u4StatusModType1", "1"},
                                {"i16StatusModVal1", "100"}}},
                              {"st_more",
                               {{"sSubEffId", "st_regen"},
                                {"u8StatusModKind1", "40"},
                                {"u4StatusModType1", "2"},
                                {"i16StatusModVal1", "-3"},
                                {"u8StatusModKind", "41"},
                                {"u4StatusModType", "2"},
                                {"i16StatusModVal", "1000"}}}});
    struct Case {
        const char* ability;
        std::int32_t power;
        // The percent compares the full power with the base: for "smash" it is (25 - 50) * 100 /
        // -50 = 50. Without a damage row, or with a base of 0, it stays at 100.
        std::int32_t cat0Power, duration, effectTotal, percent;
        // The numbers are the arguments of getValue. Value 5 is the power for categories 0 and 1,
        // value 6 for category 2, value 7 for category 3. Value 10 is the percent, but only for
        // categories 0 and 1: "haste" has 150 and still gives 100 here.
        std::int32_t value5, value6, value7, value10;
    };
    const Case cases[] = {
        // attack count 3: 3 x 20 + 40; (60 + 40) x 100 / 40
        {"slash", 20, 100, 20, 0, 250, 20, 0, 0, 250},
        // attack count 0 counts 1; a negative base still divides
        {"smash", 25, -25, 25, 0, 50, 25, 0, 0, 50},
        // 1230 frames / 60 + power
        {"haste", 5, 15, 25, 0, 150, 0, 5, 0, 100},
        // the first reference names no row: the second one's
        {"haste2", 5, 0, 25, 0, 100, 0, 5, 0, 100},
        {"regen", 6, 0, 0, 6 + 7 - 3, 100, 0, 0, 6, 100},
        {"lost", 9, 0, 0, 0, 100, 9, 0, 0, 100},
        {"zero", 9, 9, 9, 0, 100, 9, 0, 0, 100},  // base 0: no percent
        {"nothing", 9, 0, 0, 0, 100, 9, 0, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ability);
        const AbilityItem item = itemOf(c.ability, c.power);
        EXPECT_EQ(item.getCategory0Power(), c.cat0Power);
        EXPECT_EQ(item.getCategory1Power(), c.cat0Power);
        // The duration divides frames by 60 as whole numbers: 1230 / 60 is 20, plus a power of 5
        // makes 25. The second reference serves the duration only, so "haste2" also has 25 but no
        // category 0 power.
        EXPECT_EQ(item.getDuration(), c.duration);
        EXPECT_EQ(item.getEffectTotal(), c.effectTotal);
        EXPECT_EQ(item.getPowerPercent(), c.percent);
        EXPECT_EQ(item.getValue(5), c.value5);
        EXPECT_EQ(item.getValue(6), c.value6);
        EXPECT_EQ(item.getValue(7), c.value7);
        EXPECT_EQ(item.getValue(9), c.value7);
        EXPECT_EQ(item.getValue(10), c.value10);
        EXPECT_EQ(item.getValue(0), 0);
        EXPECT_EQ(item.getValue(4), 0);
        EXPECT_EQ(item.getValue(11), 0);
    }
    // Wide values are summed wide and kept in range.
    addSheet("r_damagesrc", {{"d_slash", {{"i20Power", "524287"}}}});
    const AbilityItem big = itemOf("slash", 2147483647);
    EXPECT_EQ(big.getCategory0Power(), 2147483647);
    // The percent is taken from the 64-bit sum before it is cut to the 32-bit range; using the
    // clamped power would give about a third of this value.
    EXPECT_EQ(big.getPowerPercent(), (3 * 2147483647LL + 524287) * 100 / 524287);
    // Written as a subtraction because 2147483648 does not fit an int literal. Three times this
    // power falls far below the range, so the result stops at the lower end.
    EXPECT_EQ(itemOf("slash", -2147483647 - 1).getCategory0Power(), -2147483647 - 1);
}

TEST_F(AbilityItemTest, BreakValuesAndTheirRanks) {
    struct Case {
        const char* breakValue;
        const char* pressure;
        // The value is cut to a whole number and kept at 0 or above before it is ranked. Rank 0
        // means 0; otherwise the rank is one more than the number of borders reached. 25.9 becomes
        // 25, reaches 10 and 20 and ranks 3, while 0.5 becomes 0 and ranks 0.
        std::int32_t value, rank, pressureValue, pressureRank;
    };
    // Borders 10, 20, 30, 40 by default; the pressure borders are moved by the sheet.
    const Case cases[] = {
        {"5", "0", 5, 1, 0, 0},           {"10", "-4", 10, 2, 0, 0},      {"25.9", "14.5", 25, 3, 14, 1},
        {"39.99", "15", 39, 4, 15, 2},    {"40", "100", 40, 5, 100, 5},   {"0.5", "99", 0, 0, 99, 4},
        {"-2", "1", 0, 0, 1, 1},
    };
    std::vector<Row> growth, abilities, sources;
    // One set of rows is made for each case, tied together by name: ability "brk0" refers to
    // damage row "d_brk0", and so on.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string n = "brk" + std::to_string(i);
        growth.push_back({n, {{"u2Category", "0"}}});
        abilities.push_back({n, {{"sRefDamSrc", "d_" + n}}});
        sources.push_back(
            {"d_" + n, {{"f18/128BaseBreakValue", cases[i].breakValue}, {"f18/128BreakDecValue", cases[i].pressure}}});
    }
    addSheet("r_bt_abi_grow", growth);
    addSheet("r_bt_ability", abilities);
    addSheet("r_damagesrc", sources);
    // With these borders a pressure of 99 reaches 15, 50 and 60 and ranks 4, where the default
    // borders would rank it 5.
    addSheet("r_bt_const", {{"iBreakPresBd1", {{"ffVal", "15"}}},
                            {"iBreakPresBd2", {{"ffVal", "50"}}},
                            {"iBreakPresBd3", {{"ffVal", "60"}}},
                            {"iBreakPresBd4", {{"ffVal", "100"}}}});
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const AbilityItem item = itemOf(("brk" + std::to_string(i)).c_str(), 1);
        EXPECT_EQ(item.getBreakValue(), cases[i].value);
        EXPECT_EQ(item.getBreakRank(), cases[i].rank);
        EXPECT_EQ(item.getBreakPressure(), cases[i].pressureValue);
        EXPECT_EQ(item.getBreakPressureRank(), cases[i].pressureRank);
    }
    const AbilityItem none = itemOf("brk_unknown", 1);
    EXPECT_EQ(none.getBreakValue(), 0);
    EXPECT_EQ(none.getBreakRank(), 0);
}

TEST_F(AbilityItemTest, DisplayNameAndInfoText) {
    // The best power is 10 + 2 * 5 = 20 at level 1, and 1 at level 5, which has a base but no
    // steps.
    addSheet("r_bt_abi_grow", {{"slash", {{"iPowMin1", "10"}, {"iPowUnit1", "5"}, {"u8PowMaxCount1", "2"},
                                          {"iPowMin5", "1"}}}});
    addSheet("r_bt_ability", {{"slash", {{"sStringResId", "$abi_slash"}, {"sInfoStResId", "$abi_slash_h"}}},
                              {"mgddd_dd", {{"sStringResId", "$abi_slash"}}}});
    char text[64];
    // Without texts the ids show through, in the built-in form.
    EXPECT_EQ(displayName(itemOf("slash", 10, 3)), "$abi_slashLV.3");
    EXPECT_STREQ(itemOf("slash", 10).getInfoText(text, sizeof text), "$abi_slash_h");
    // Without ability record: the item name, and no information.
    EXPECT_EQ(displayName(itemOf("unknown_ability", 10)), "unknown_ability");
    EXPECT_STREQ(itemOf("unknown_ability", 10).getInfoText(text, sizeof text), "");

    setTextLookup(&testTexts);
    EXPECT_STREQ(itemOf("slash", 10).getInfoText(text, sizeof text), "Cuts once.");
    struct Case {
        std::int32_t level, power;
        const char* shown;
    };
    const Case cases[] = {
        {1, 10, "Slash Lv1"},
        {1, 20, "Slash Lv1"},      // best power below level 5: the level text of "$f_ite_txt_10"
        {5, 1, "Slash Lv5 MAX"},  // best power at level 5 and above
        {6, 0, "Slash Lv6 MAX"},  // no tier above 5: every power is the best
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(displayName(itemOf("slash", c.power, c.level)), c.shown);
    }
    // Six bytes hold the five letters of "Slash" and the terminator, so the level text is cut off.
    EXPECT_EQ(displayName(itemOf("slash", 10), 0, 6), "Slash");  // bounded
    // With the GUI's icon codes, the best power below level 5 carries icon 52 when flag 0
    // asks and four more bytes fit.
    setGlyphBuilder([](char* out, std::int32_t n) { std::snprintf(out, 3, "%c%c", 0xF2, 0x22 + n); });
    EXPECT_EQ(displayName(itemOf("slash", 20, 1)), "Slash Lv1\xF2\x56");
    EXPECT_EQ(displayName(itemOf("slash", 20, 1), 1), "Slash Lv1");
    EXPECT_EQ(displayName(itemOf("slash", 10, 1)), "Slash Lv1");    // short of its best
    EXPECT_EQ(displayName(itemOf("slash", 1, 5)), "Slash Lv5 MAX");  // level 5 and above
    // "Slash Lv1" has 9 characters, and with the four bytes asked for the icon needs a size of 13.
    // At 12 it is left out whole, not cut in half.
    EXPECT_EQ(displayName(itemOf("slash", 20, 1), 0, 12), "Slash Lv1");
    EXPECT_EQ(displayName(itemOf("slash", 20, 1), 0, 13), "Slash Lv1\xF2\x56");
    // TearDown resets the text lookup but not the glyph builder, so it has to be cleared here or
    // the icon would appear in later names.
    setGlyphBuilder(nullptr);
    AbilityItem placeholder = itemOf("slash", 10, 7);
    placeholder.setFromName(name("abi_zz99"), false);
    EXPECT_EQ(displayName(placeholder), "Slash Lv1");  // a placeholder shows level 1

    // Texts that are missing, are ids or take other arguments fall back one step each.
    struct Fallback {
        const char* text09;
        const char* text10;
        const char* text08;
        const char* shown;
    };
    // The level text is built first, then joined to the name. If the joining text does not take
    // two strings, the single name-and-number text is tried, and last the built-in "LV." form. A
    // text equal to its own id counts as missing, and "%%" does not count as an argument, so
    // "%s%%%d" is accepted.
    const Fallback fallbacks[] = {
        {"%s-%s", "L%d %%", "", "Slash-L2 %"},
        {"%s-%s", "L%s", "", "Slash-2"},        // the level text would read a number as text
        {"%d %s", "", "%s:%d", "Slash:2"},      // the name text would take a number
        {"$f_ite_txt_09", "", "%s:%d", "Slash:2"},
        {"", "", "%s %s", "SlashLV.2"},
        {"", "", "%s:%d:%d", "SlashLV.2"},
        {"", "", "%s%%%d", "Slash%2"},
    };
    // Static, so that the lambda below can read it without a capture; a lambda with captures would
    // not convert to a plain function pointer.
    static const Fallback* current = nullptr;
    for (const Fallback& f : fallbacks) {
        SCOPED_TRACE(f.shown);
        current = &f;
        setTextLookup([](const char* id, char* out, std::int32_t size) {
            const char* t = std::strcmp(id, "$abi_slash") == 0      ? "Slash"
                            : std::strcmp(id, "$f_ite_txt_09") == 0 ? current->text09
                            : std::strcmp(id, "$f_ite_txt_10") == 0 ? current->text10
                            : std::strcmp(id, "$f_ite_txt_08") == 0 ? current->text08
                                                                    : "";
            // An empty entry in the table stands for a missing text, so it is reported as not
            // found.
            if (*t == 0) return false;
            std::snprintf(out, std::size_t(size), "%s", t);
            return true;
        });
        EXPECT_EQ(displayName(itemOf("slash", 10, 2)), f.shown);
    }
}

}  // namespace
}  // namespace vireo::db::test
