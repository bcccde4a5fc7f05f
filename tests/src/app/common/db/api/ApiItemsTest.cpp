// Items of the flat API: refined kinds, held counts and room by kind, counted adds with the
// pieces refused, the statistics counters by item number with their saturation, the battle
// menu's item list with its limit, and the absent answers without the party manager.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/io/ExeConfig.h>
#include <gtest/gtest.h>
#include <util/lib_gf/Config.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../DbSheetFixture.h"

namespace vireo::db::test {
namespace {

// Builds a sheet row from the two columns most tests need. Cells are held as text, so the category
// goes through std::to_string and the flag becomes "1" or "0". Rows that need other columns are
// written out as Row values instead.
Row item(const char* row, int category, bool battleMenu = false) {
    return {row, {{"u8ItemCategory", std::to_string(category)}, {"u1IsUseBattleMenu", battleMenu ? "1" : "0"}}};
}

// Fixture with one item sheet, one weapon sheet and both managers. Tests act through the flat API
// and then read the party manager through m_, which is valid only until destroyInstance. Item
// numbers are asserted literally, so a new row must sort after i_abi, as the zz_ rows do, or the
// expected numbers shift.
class ApiItemsTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        // Rows in name order: a_herb 0, b_ore 1, c_key 2, d_deco 3, e_sword 4, f_garb 5,
        // g_shield 6, h_pot 7, i_abi 8.
        addSheet("r_item", {item("a_herb", 0, true), Row{"b_ore", {{"u8ItemCategory", "3"}, {"sNextItem", "c_key"}, {"iNextItemCount", "3"}, {"sItemNameStringId", "$ore"}}}, item("c_key", 4), item("d_deco", 6),
                            item("e_sword", 1), item("f_garb", 2), item("g_shield", 2), item("h_pot", 0),
                            item("i_abi", 5), item("zz_blade", 1), item("zz_ring", 2),
                            Row{"zz_value", {{"u8ItemCategory", "3"}, {"iNextItemCount", "7"}}}});
        // The weapon kind splits category 2: f_garb with weapon kind 2 becomes item kind 8, and
        // g_shield with 3 becomes 9. e_sword has weapon kind 0 and keeps its category 1.
        addSheet("r_itemwp", {{"f_garb", {{"u4WeaponKind", "2"}}},
                              {"g_shield", {{"u4WeaponKind", "3"}}},
                              {"e_sword", {{"u4WeaponKind", "0"}}}});
        DatabasePartyManager::createInstance();
        DatabaseEquipmentManager::createInstance();
        m_ = DatabasePartyManager::instance();
    }
    void TearDown() override {
        // The shared config outlives the test, so it is detached before the tree it was given is
        // deleted. In tests that never call option() the tree is null and the delete does nothing.
        io::getExeConfig().attach(nullptr);
        delete tree_;
        DatabaseEquipmentManager::destroyInstance();
        DatabasePartyManager::destroyInstance();
        DbSheetTest::TearDown();
    }
    // The executable's section with one key.
    void option(const char* key, const char* value) {
        // Overwrites tree_ without freeing it, so a test that calls this twice must first detach
        // and delete the earlier tree.
        tree_ = new Gf::ConfigRoot;
        auto* section = new Gf::ConfigElement("tarka.exe");
        section->addDetail(new Gf::ConfigDetail(key, value));
        tree_->addElement(section);
        io::getExeConfig().attach(tree_);
    }
    DatabasePartyManager* m_ = nullptr;
    Gf::ConfigRoot* tree_ = nullptr;
};

TEST_F(ApiItemsTest, KindsAreRefinedThroughTheWeaponRow) {
    struct Case {
        const char* name;
        std::int32_t kind;
    } cases[] = {{"a_herb", 0}, {"b_ore", 3}, {"c_key", 4}, {"d_deco", 6}, {"e_sword", 1},
                 {"f_garb", 8}, {"g_shield", 9}, {"i_abi", 5}, {"unknown", 0}, {"", 0}};
    // The kind answered for an unknown or empty name is 0, the same as for a_herb, so 0 alone does
    // not prove that an item exists.
    for (const Case& c : cases) {
        FixedName n = name(c.name);
        EXPECT_EQ(c.kind, getItemKind(&n)) << c.name;
        EXPECT_EQ(c.kind == 5, isItemKind5(&n)) << c.name;
    }
    EXPECT_EQ(0, getItemKind(nullptr));
    // The loop runs one past each end of the useful range, from -1 to 11, so that values outside
    // the known kinds are also shown not to be stackless.
    for (std::int32_t kind = -1; kind <= 11; ++kind)
        EXPECT_EQ(kind == 1 || kind == 2 || kind == 5 || kind == 8 || kind == 9, isItemKindStackless(kind)) << kind;
}

TEST_F(ApiItemsTest, HeldCountsAndRoomFollowTheKind) {
    FixedName herb = name("a_herb"), ore = name("b_ore"), deco = name("d_deco"), sword = name("e_sword");
    // With empty bags the room shows the limit of each kind: a full stack for category 3, a single
    // unit for category 6, and for category 0 the number of entries in the bag.
    EXPECT_EQ(kItemStackLimit, getItemRoom(&ore));
    EXPECT_EQ(1, getItemRoom(&deco));
    const std::int32_t emptyHerbEntries = getItemRoom(&herb);
    EXPECT_EQ(getItemBagSize(0), emptyHerbEntries);
    EXPECT_TRUE(addItemToBag(&ore, 30));
    EXPECT_TRUE(addItemToBag(&herb, 2));
    EXPECT_TRUE(addItemToBag(&deco, 1));
    EXPECT_EQ(30, getItemHeldCount(&ore));
    EXPECT_EQ(2, getItemHeldCount(&herb));
    // Room is what is left after the amount held: 30 units of ore lower it by 30, and the one
    // d_deco uses up its room of 1.
    EXPECT_EQ(kItemStackLimit - 30, getItemRoom(&ore));
    EXPECT_EQ(0, getItemRoom(&deco));
    // Bag 0 keeps one unit per entry.
    EXPECT_EQ(emptyHerbEntries - 2, getItemRoom(&herb));
    // Pieces are held one entry each under their equipment id.
    EXPECT_FALSE(addItemToBag(&sword, 1));
    EXPECT_EQ(0, getItemHeldCount(&sword));
    DatabaseEquipmentManager* equipment = DatabaseEquipmentManager::instance();
    for (int i = 0; i < 2; ++i) {
        // A piece needs two steps: the equipment manager creates it and answers an id, then the
        // name made from that id goes into bag 1. The held count for e_sword must therefore lead
        // from id names back to the item, and two pieces of the same sword count as 2.
        const std::int32_t id = equipment->addPiece(sword);
        ASSERT_GE(id, 0);
        m_->itemBags().push(1, EquipmentId::getName(id), 1);
    }
    EXPECT_EQ(2, getItemHeldCount(&sword));
    FixedName unknown = name("zz_none");
    EXPECT_FALSE(addItemToBag(&unknown, 1));
}

TEST_F(ApiItemsTest, BagSizesReportACategoryAboveNine) {
    EXPECT_GT(getItemBagSizeWithOverflow(0), 0);
    // Category 9 is the last one accepted. Category 10 answers 0 and also leaves a report, so the
    // capture has to start before that call.
    EXPECT_GE(getItemBagSizeWithOverflow(9), getItemBagSize(9));
    captureReports();
    EXPECT_EQ(0, getItemBagSizeWithOverflow(10));
    EXPECT_NE(std::string::npos, reports().find("item bag category 10 does not exist"));
}

TEST_F(ApiItemsTest, CountersByItemNumberSaturate) {
    FixedName herb = name("a_herb"), ore = name("b_ore"), sword = name("e_sword"), shield = name("g_shield"),
              none = name("none");
    // The answer packs two values: the item number in the low 16 bits and the new count above
    // them. For a_herb that is 0 + 65536, for b_ore 1 + 65536.
    EXPECT_EQ(0 | 1 << 16, countItemUse(&herb));  // row 0: the index, the new count above it
    EXPECT_EQ(1u, m_->getItemUseCount(0));
    EXPECT_EQ(1 | 1 << 16, countItemUse(&ore));
    // A plain 0 means no such item. It cannot be confused with item number 0, whose answer carries
    // a count of at least 1 in the upper half.
    EXPECT_EQ(0, countItemUse(&none));
    EXPECT_EQ(1u, m_->getItemUseCount(0));
    // The 16-bit counters stop at 65,535 and never fall below 0.
    EXPECT_EQ(1, addItemCounter16(&ore, 65000));
    // 65,000 + 1,000 would be 66,000, which a 16-bit counter would wrap to 464; the sum is held at
    // 65,535 instead.
    addItemCounter16(&ore, 1000);
    EXPECT_EQ(65535, m_->getItemCounter16(1));
    addItemCounter16(&herb, -5);
    EXPECT_EQ(0, m_->getItemCounter16(0));
    // The category counter takes the sheet's category; the second table the refined kind.
    addItemKindCounter(&shield, 3);
    // g_shield lands in slot 2, its sheet category, although its refined kind is 9.
    EXPECT_EQ(3u, m_->getItemCategoryCounter(2));
    addItemKindCounter2(&shield, 3);
    EXPECT_EQ(0u, m_->getItemKindCounter(9));  // obtaining is no sale
    // For kind 9 the second function counts by item number, and g_shield is number 6. The weapon
    // below is counted the same way under number 4, where 300 is cut to 255.
    EXPECT_EQ(3, m_->getShieldCounter(6));
    addItemKindCounter2(&sword, 300);
    EXPECT_EQ(255, m_->getWeaponCounter(4));
    addItemKindCounter2(&ore, 7);  // kind 3 counts in the 16-bit table
    // The ore counter already stood at 65,535 from the earlier adds, so 7 more must leave it there
    // and not wrap.
    EXPECT_EQ(65535, m_->getItemCounter16(1));
    EXPECT_EQ(0u, m_->getItemKindCounter(3));
    markItemObtained(&sword);
    EXPECT_TRUE(m_->isItemMarkedObtained(4));
    EXPECT_FALSE(m_->isItemMarkedObtained(0));
}

TEST_F(ApiItemsTest, BattleMenuItemsAreTheUsableEntriesOfBagZero) {
    FixedName herb = name("a_herb"), pot = name("h_pot"), gone = name("gone");
    ASSERT_TRUE(addItemToBag(&pot, 1));
    ASSERT_TRUE(addItemToBag(&herb, 3));
    // Writes an entry straight into the bag, because addItemToBag refuses a name without a sheet
    // row. The collectors have to skip it.
    m_->itemBags().setEntry(0, 5, gone, 1);  // no row any more
    FixedName out[32];
    // Starts at -1 so that a count the call never wrote cannot pass for a result.
    std::int32_t count = -1;
    EXPECT_EQ(1, collectBattleMenuItems(&count, out));
    // Three units of a_herb take three entries, so the name appears three times. h_pot is in the
    // same bag but lacks the battle menu flag.
    ASSERT_EQ(3, count);
    for (int i = 0; i < 3; ++i) EXPECT_STREQ("a_herb", out[i].chars);
    // The same entries with their counts (one unit an entry in this bag).
    ItemBagEntry entries[32] = {};
    count = -1;
    EXPECT_EQ(1, getBattleItems(&count, entries));
    ASSERT_EQ(3, count);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(herb, entries[i].name);
        EXPECT_EQ(1, entries[i].count);
    }
    EXPECT_TRUE(entries[3].name.isEmpty());
}

TEST_F(ApiItemsTest, ScriptsEquipAddingPiecesAndReportForcedWeaponSwitches) {
    const std::int32_t hero = m_->addMember(name("hero"), 0);
    FixedName sword = name("e_sword"), blade = name("zz_blade"), ring = name("zz_ring"), herb = name("a_herb");
    DatabaseEquipmentManager* equipment = DatabaseEquipmentManager::instance();
    captureReports();
    // The hero owns no sword yet, so the call has to create the piece, put it in the bag and equip
    // it. The held count of 1 confirms the middle step.
    equipFromScript(hero, 0, &sword);
    const std::int32_t swordId = equipment->findByName(sword);
    ASSERT_GE(swordId, 0);
    EXPECT_EQ(swordId, m_->getMember(hero)->equipment[0]);
    EXPECT_EQ(1, getItemHeldCount(&sword));
    equipFromScript(hero, 0, &sword);  // the same piece again: no switch
    EXPECT_EQ(std::string::npos, reports().find("持ち替え"));
    equipFromScript(hero, 0, &blade);
    // The report names the old and the new weapon, in that order. It appears only when the slot
    // already held a different weapon, so neither the first equip nor the repeat caused one.
    EXPECT_NE(std::string::npos, reports().find("スクリプトから武器が強制的に持ち替えられました<e_sword>→<zz_blade>"));
    EXPECT_EQ(equipment->findByName(blade), m_->getMember(hero)->equipment[0]);
    equipFromScript(hero, 3, &ring);
    EXPECT_EQ(equipment->findByName(ring), m_->getMember(hero)->equipment[3]);
    // Plain items, unknown members and slots change nothing.
    equipFromScript(hero, 4, &herb);
    equipFromScript(7, 4, &ring);
    equipFromScript(hero, 8, &ring);
    EXPECT_EQ(-1, m_->getMember(hero)->equipment[4]);
    // Reading the reports also empties them; otherwise the switch message read earlier would still
    // be here.
    EXPECT_EQ("", reports());
}

TEST_F(ApiItemsTest, AccessoriesFromScriptsAreIgnoredWhenTheExecutableSaysSo) {
    const std::int32_t hero = m_->addMember(name("hero"), 0);
    FixedName ring = name("zz_ring"), blade = name("zz_blade");
    option("accessory_ignore", "yes");
    captureReports();
    equipFromScript(hero, 3, &ring);
    EXPECT_NE(std::string::npos, reports().find("スクリプトからのアクセサリ装備を無視しました<zz_ring>"));
    EXPECT_EQ(-1, m_->getMember(hero)->equipment[3]);
    // No piece was created either: the option is checked before anything is added, so an ignored
    // accessory leaves nothing in the equipment list.
    EXPECT_EQ(-1, DatabaseEquipmentManager::instance()->findByName(ring));
    // The weapon slot is not an accessory.
    equipFromScript(hero, 0, &blade);
    EXPECT_NE(-1, m_->getMember(hero)->equipment[0]);
    io::getExeConfig().attach(nullptr);
    delete tree_;
    tree_ = nullptr;
    option("accessory_ignore", "no");
    equipFromScript(hero, 3, &ring);
    EXPECT_NE(-1, m_->getMember(hero)->equipment[3]);
}

TEST_F(ApiItemsTest, NextItemsAndMemberSlotEquipmentNames) {
    FixedName ore = name("b_ore"), herb = name("a_herb"), sword = name("e_sword");
    NextItemInfo next;
    // The row does name a next item, but the answer depends on holding the item first.
    EXPECT_FALSE(getNextItemInfo(&ore, &next));  // not held
    ASSERT_TRUE(addItemToBag(&ore, 1));
    ASSERT_TRUE(addItemToBag(&herb, 1));
    ASSERT_TRUE(getNextItemInfo(&ore, &next));
    EXPECT_STREQ("c_key", next.name.chars);
    EXPECT_EQ(3, next.count);
    EXPECT_FALSE(getNextItemInfo(&herb, &next));
    // A value without a name is still an upgrade: only both empty answer false.
    FixedName value = name("zz_value");
    ASSERT_TRUE(addItemToBag(&value, 1));
    ASSERT_TRUE(getNextItemInfo(&value, &next));
    EXPECT_TRUE(next.name.isEmpty());
    EXPECT_EQ(7, next.count);
    FixedName text = name("junk"), none = name("none");
    // The buffer starts as "junk", so the empty answers that follow show that old contents do not
    // come back for an unknown item or a row without a name text.
    EXPECT_STREQ("$ore", getStyleItemName(&text, &ore)->chars);
    EXPECT_STREQ("", getStyleItemName(&text, &none)->chars);
    EXPECT_STREQ("", getStyleItemName(&text, &herb)->chars);
    EXPECT_EQ(-1, findEquipmentIdByName(&sword));
    const std::int32_t hero = m_->addMember(name("hero"), 0);
    equipFromScript(hero, 0, &sword);
    const std::int32_t id = findEquipmentIdByName(&sword);
    ASSERT_GE(id, 0);
    FixedName out = name("junk");
    // Stores the id in slot 2 directly, so the name lookup is tested apart from the script's equip
    // rules. Slots -1 and 22 lie outside the range and answer an empty name.
    m_->setMemberEquipment(hero, 2, id);
    EXPECT_STREQ("e_sword", getMemberSlotEquipmentName(hero, 2, &out)->chars);
    EXPECT_STREQ("", getMemberSlotEquipmentName(hero, -1, &out)->chars);
    EXPECT_STREQ("", getMemberSlotEquipmentName(hero, 22, &out)->chars);
    EXPECT_STREQ("", getMemberSlotEquipmentName(-1, 2, &out)->chars);
    m_->setMemberEquipment(hero, 2, -1);
    EXPECT_STREQ("", getMemberSlotEquipmentName(hero, 2, &out)->chars);
}

TEST_F(ApiItemsTest, AbsentWithoutThePartyManager) {
    // From here m_ points at a destroyed object and must not be used. TearDown destroys the
    // instance again, which has to be harmless.
    DatabasePartyManager::destroyInstance();
    FixedName herb = name("a_herb");
    EXPECT_EQ(0, getItemBagSize(0));
    EXPECT_EQ(0, getItemBagSizeWithOverflow(0));
    EXPECT_EQ(0, getItemHeldCount(&herb));
    EXPECT_EQ(0, getItemRoom(&herb));
    EXPECT_FALSE(addItemToBag(&herb, 1));
    EXPECT_EQ(0, countItemUse(&herb));
    EXPECT_EQ(0, addItemCounter16(&herb, 1));
    addItemKindCounter(&herb, 1);
    addItemKindCounter2(&herb, 1);
    markItemObtained(&herb);
    std::int32_t count = -1;
    // The result is 1 even here, so callers must look at the count. With a count of 0 nothing is
    // written, which is why a null output list is allowed.
    EXPECT_EQ(1, collectBattleMenuItems(&count, nullptr));
    EXPECT_EQ(0, count);
}

}  // namespace
}  // namespace vireo::db::test
