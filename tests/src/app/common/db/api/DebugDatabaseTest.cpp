// The debug commands' view of the database: item records with their flag word and refined
// kind, the item sheet by row, adds and removals of counted items, abilities and party points,
// each reaching the flat API; pieces are not removed by name.
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/api/DebugDatabase.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "../DbSheetFixture.h"

namespace vireo::db::test {
namespace {

// Sets up four items, one weapon-sheet row, one ability and a party of one before each test, so no
// test depends on what another put in the bags.
class DebugDatabaseTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        // Rows in name order: a_herb 0, b_shield 1, c_sword 2, d_ring 3.
        addSheet("r_item", {{"a_herb", {{"u8ItemCategory", "0"}, {"u8MenuIcon", "7"}, {"u1IsTargetFill", "1"}}},
                            {"b_shield", {{"u8ItemCategory", "2"}, {"u1IsPermanent", "1"}}},
                            {"c_sword", {{"u8ItemCategory", "1"}, {"u1IsUseBattleMenu", "1"}}},
                            {"d_ring", {{"u8ItemCategory", "2"}}}});
        // b_shield shares category 2 with d_ring but is the only item with a row here. That is
        // what gives it sub-kind 9 in the record test, where d_ring keeps 2.
        addSheet("r_itemwp", {{"b_shield", {{"u4WeaponKind", "3"}}}});
        addSheet("r_bt_ability", {{"fire", {{"u1ComAbility", "1"}}}});
        DatabasePartyManager::createInstance();
        DatabaseEquipmentManager::createInstance();
        m_ = DatabasePartyManager::instance();
        hero_ = m_->addMember(name("hero"), 0);
        ASSERT_EQ(1, joinParty(hero_, -1, -1));
    }
    // Undoes SetUp in reverse order. The party points test has already destroyed the party manager
    // by then, so destroyInstance must accept being called with no instance left.
    void TearDown() override {
        DatabaseEquipmentManager::destroyInstance();
        DatabasePartyManager::destroyInstance();
        DbSheetTest::TearDown();
    }
    // Borrowed from the singleton and not owned; it dangles once destroyInstance has run.
    DatabasePartyManager* m_ = nullptr;
    std::int32_t hero_ = -1;
};

// The flag word holds the menu icon in its low bits, the category from bit 8, and the battle-menu,
// target-fill and permanent flags at bits 16, 19 and 21. For a_herb that is 7 + 524288 = 524295.
TEST_F(DebugDatabaseTest, ItemRecordsCarryTheFlagWordAndTheRefinedKind) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::uint8_t kind, subKind;
    } cases[] = {{"a_herb", 7u | 1u << 19, 0, 0},
                 {"b_shield", 2u << 8 | 1u << 21, 2, 9},
                 {"c_sword", 1u << 8 | 1u << 16, 1, 1},
                 {"d_ring", 2u << 8, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ItemRecord* item = findItem(c.name);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->flags, c.flags);
        EXPECT_EQ(item->kind, c.kind);
        EXPECT_EQ(item->subKind, c.subKind);
    }
    // An unknown, an empty and a null name all give a null record, so callers have one failure
    // result to test for.
    EXPECT_EQ(findItem("zz_none"), nullptr);
    EXPECT_EQ(findItem(""), nullptr);
    EXPECT_EQ(findItem(nullptr), nullptr);

    // Row numbers run from 0 to the count less one; the first number past the end gives null.
    ASSERT_EQ(itemSheetRowCount(), 4u);
    EXPECT_STREQ(itemSheetRowName(0), "a_herb");
    EXPECT_STREQ(itemSheetRowName(3), "d_ring");
    EXPECT_EQ(itemSheetRowName(4), nullptr);
}

// Counted items go up and down by the amount given: 5 added and 2 removed leaves 3. An amount of 0
// is refused.
TEST_F(DebugDatabaseTest, AddsAndRemovalsReachTheBags) {
    EXPECT_TRUE(addItem("a_herb", 5, 1));
    EXPECT_EQ(heldItemCount("a_herb"), 5);
    EXPECT_TRUE(removeItem("a_herb", 2));
    EXPECT_EQ(heldItemCount("a_herb"), 3);
    EXPECT_FALSE(removeItem("a_herb", 0));
    EXPECT_TRUE(addItem("c_sword", 1, 1));
    EXPECT_EQ(heldItemCount("c_sword"), 1);
    EXPECT_EQ(countItemsInBag(1), 1);
    captureReports();
    EXPECT_FALSE(removeItem("c_sword", 1));  // pieces stay
    EXPECT_EQ(heldItemCount("c_sword"), 1);
    EXPECT_FALSE(removeItem("zz_none", 1));
    EXPECT_FALSE(addItem("zz_none", 1, 1));
    EXPECT_FALSE(addItem(static_cast<const char*>(nullptr), 1, 1));

    EXPECT_TRUE(teachAbility(hero_, "fire"));
    EXPECT_TRUE(m_->hasMemberAbility(hero_, name("fire")));
    EXPECT_TRUE(forgetAbility(hero_, "fire"));
    // The first call already took the ability away, so a second removal has nothing to do and
    // reports failure.
    EXPECT_FALSE(forgetAbility(hero_, "fire"));
    EXPECT_FALSE(teachAbility(7, "fire"));
}

TEST_F(DebugDatabaseTest, NormalisingABagDiscardsWhatLiesBeyondItsSize) {
    ItemBag* weapons = m_->itemBags().bag(1);
    // Fills each regular slot directly, so the sword added next can only land at index getSize(),
    // the first place beyond the bag's size.
    for (std::int32_t i = 0; i < weapons->getSize(); ++i) weapons->setEntry(i, name("taken"), 1);
    EXPECT_TRUE(addItem("c_sword", 1, 1));
    ASSERT_TRUE(weapons->hasOverflow());
    // The bag entry holds the name of the individual piece, not "c_sword". Its id must be read
    // before normalising, because the entry is gone afterwards.
    const std::int32_t id = EquipmentId::fromName(weapons->getEntry(weapons->getSize()).name);
    ASSERT_NE(id, -1);
    captureReports();
    normaliseBag(1);
    EXPECT_FALSE(weapons->hasOverflow());
    EXPECT_EQ(1u, count(reports(), "溢れた装備を破棄しました<c_sword>。"));
    EXPECT_TRUE(DatabaseEquipmentManager::instance()->getEntry(id)->name.isEmpty()) << "the piece is released";
    EXPECT_EQ(name("taken"), weapons->getEntry(0).name);
    // A bag within its size, and kinds without a bag, are left alone.
    EXPECT_TRUE(addItem("a_herb", 5, 1));
    normaliseBag(0);
    normaliseBag(10);
    EXPECT_EQ(heldItemCount("a_herb"), 5);
}

TEST_F(DebugDatabaseTest, PartyPointsStopAt999999) {
    DatabaseParty* party = m_->currentParty();
    addPartyPoints(999990);
    EXPECT_EQ(party->getPartyPoints(), 999990);
    // 999990 + LLONG_MAX does not fit in 64 bits, so the limit must be applied without first
    // forming that sum.
    addPartyPoints(LLONG_MAX);
    EXPECT_EQ(party->getPartyPoints(), 999999);
    // Only the upper end is limited: 999999 - 1000000 is stored as -1, not raised to 0.
    addPartyPoints(-1000000);
    EXPECT_EQ(party->getPartyPoints(), -1);
    // Without a manager, adding points does nothing and adding an item returns false. m_ and party
    // are stale from here on and must not be used.
    DatabasePartyManager::destroyInstance();
    addPartyPoints(1);
    EXPECT_FALSE(addItem("a_herb", 1, 1));
}

}  // namespace
}  // namespace vireo::db::test
