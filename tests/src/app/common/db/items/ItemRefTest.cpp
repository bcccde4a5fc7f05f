// Item references over item, equipment and content sheets written with vireo-pack's sheet
// writer: kinds, placeholders of missing packages with their texts, equipment instances and
// bag counts, icons, prices, the cached placeholder rows and rows found with prefixes.
#include <app/common/db/online/DatabaseDlc.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/resident/DatasheetRef.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "../DbSheetFixture.h"

namespace vireo::db::test {
namespace {

// An ItemRef is built from a name, with or without a kind, and answers from the sheets, the
// equipment manager and the party's bags. When a name has no usable row, or its package is absent,
// the answers come from a placeholder for the kind. The fixture therefore sets up items of each
// sort: complete rows, names without rows, and one shield tied to package 5. Both managers exist
// in every test, because bag counts and equipment ids are looked up through their instances.
class ItemRefTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        // Starts without any present package, so shi_dlc is unavailable until a test sets the scan
        // results.
        testing::resetDlcList();
        addSheet("r_item", {{"potion", {{"u8ItemCategory", "0"}, {"u8MenuIcon", "7"}, {"u1IsSellable", "1"},
                                        {"uSellPrice", "40"}, {"uPurchasePrice", "80"}, {"uGpCost", "3"},
                                        {"sItemNameStringId", "$potion"}, {"sHelpStringId", "$potion_h"}}},
                            {"key_x", {{"u8ItemCategory", "4"}, {"uSellPrice", "9"}}},
                            {"acc_garb", {{"u8ItemCategory", "2"}}},
                            {"acc_shield", {{"u8ItemCategory", "2"}}},
                            {"acc_ring", {{"u8ItemCategory", "2"}, {"u1OnlyOne", "1"}, {"u1IsPresentable", "1"}}},
                            {"wea_a0", {{"u8ItemCategory", "1"}, {"u1IsSellable", "1"}, {"uSellPrice", "15"}}},
                            {"shi_dlc", {{"u8ItemCategory", "9"}}},
                            {"shi_zz99", {{"u8ItemCategory", "9"}}},
                            {"xelixir", {{"u8ItemCategory", "0"}}},
                            {"yelixir", {{"u8ItemCategory", "3"}}}});
        // The acc_ rows with a weapon kind are deliberate: they turn an accessory by category into
        // kind 8 or 9. shi_dlc has weapon kind 5 and the placeholder shi_zz99 has 4, so a test can
        // tell the two rows apart.
        addSheet("r_itemwp", {{"acc_garb", {{"u4WeaponKind", "2"}}},
                              {"acc_shield", {{"u4WeaponKind", "3"}}},
                              {"acc_ring", {{"u4AccessoryPos", "3"}}},
                              {"wea_a0", {{"u4WeaponKind", "1"}}},
                              {"shi_dlc", {{"u4WeaponKind", "5"}}},
                              {"shi_zz99", {{"u4WeaponKind", "4"}}}});
        addSheet("r_dlc", {{"pack5", {{"u24PackageIndex", "5"}, {"s8TargetItemId0", "shi_dlc"}}}});
        // Comes after the package sheet and the cleared list, since which items are unavailable
        // follows from both.
        rebuildUnavailableItems();
        DatabaseEquipmentManager::createInstance();
        DatabasePartyManager::createInstance();
    }
    void TearDown() override {
        // One test installs a text lookup; removing it here keeps it from reaching the next test.
        setTextLookup(nullptr);
        DatabasePartyManager::destroyInstance();
        DatabaseEquipmentManager::destroyInstance();
        testing::resetDlcList();
        DbSheetTest::TearDown();
    }
    // Copies the text into a local buffer so that checks can compare strings; longer names would
    // not fit its 64 bytes.
    static std::string displayName(const ItemRef& ref) {
        char text[64];
        ref.getDisplayName(text, sizeof text);
        return text;
    }
    static std::string description(const ItemRef& ref) {
        char text[96];
        ref.getDescription(text, sizeof text);
        return text;
    }
};

// Without a record, the start of the name decides the kind: wea_ gives 1, acc_ gives 2 and shi_
// gives 9. With a record, its category and weapon kind count, so acc_garb becomes 8 and acc_shield
// 9.
TEST_F(ItemRefTest, KindsByNameAndRecord) {
    const struct {
        const char* name;
        std::int32_t kind;
    } cases[] = {{"zeta", -1},     {"wea_none", 1},  {"acc_none", 2}, {"e123", 6},        {"cos_none", 8},
                 {"shi_none", 9},  {"potion", 0},    {"key_x", 4},    {"acc_garb", 8},    {"acc_shield", 9},
                 {"acc_ring", 2},  {"", -1}};
    for (const auto& c : cases) EXPECT_EQ(ItemRef(name(c.name)).getKind(), c.kind) << c.name;
    // The kind passed in is used only where the name does not settle it, and an empty name stays
    // at -1 even then.
    EXPECT_EQ(ItemRef(0, name("zeta")).getKind(), 0);  // no record: the kind given
    EXPECT_EQ(ItemRef(0, FixedName{}).getKind(), -1);
    // Without a record or a placeholder text, the name itself is shown.
    EXPECT_EQ(displayName(ItemRef(name("zeta"))), "zeta");
    EXPECT_EQ(displayName(ItemRef(FixedName{})), "");
}

TEST_F(ItemRefTest, MissingPackageItemsShowPlaceholderTexts) {
    const ItemRef shield(9, name("shi_dlc"));
    EXPECT_TRUE(shield.isDownloadable());
    EXPECT_TRUE(shield.isPlaceholder());
    EXPECT_EQ(shield.weaponRecord(), placeholderWeaponRecord(9));
    // The shield's own row says 5; the 4 shows that it is not read while the package is absent.
    EXPECT_EQ(shield.getWeaponKind(), 4);  // the placeholder's row
    // No text lookup is installed yet, so the text id itself comes out.
    EXPECT_EQ(displayName(shield), "$dlc_ite_11");
    EXPECT_EQ(description(shield), "$dlc_ite_11h");
    EXPECT_EQ(shield.getSellPrice(), 1);
    // Answers for a single id and returns false for the others, the sign that no text was found.
    setTextLookup([](const char* id, char* out, std::int32_t size) {
        if (std::strcmp(id, "$dlc_ite_11") != 0) return false;
        std::snprintf(out, std::size_t(size), "%s", "Unknown shield");
        return true;
    });
    EXPECT_EQ(displayName(shield), "Unknown shield");
    char16_t wide[8];
    // A buffer of 8 holds 7 characters and the terminator, so "Unknown shield" is cut after its
    // first word and 7 is returned.
    EXPECT_EQ(shield.getDisplayName(wide, 8), 7);
    EXPECT_EQ(std::u16string(wide), u"Unknown");

    const std::int32_t ids[] = {5};
    // Reports package 5 as present, which makes the shield's own row count for the reference built
    // next.
    testing::setDlcScanResults(ids, 1, nullptr, 0);
    const ItemRef present(9, name("shi_dlc"));
    EXPECT_FALSE(present.isDownloadable());
    EXPECT_FALSE(present.isPlaceholder());
    EXPECT_EQ(present.getWeaponKind(), 5);
}

TEST_F(ItemRefTest, EquipmentInstancesAndBagCounts) {
    DatabaseEquipmentManager* equipment = DatabaseEquipmentManager::instance();
    const std::int32_t id = equipment->addPiece(name("wea_a0"));
    ASSERT_GE(id, 0);
    equipment->getEntry(id)->flags = EquipmentEntry::kWorn | EquipmentEntry::kInStyle;
    // The bag holds two of the same weapon, so a count of 0 for the instance below cannot come
    // from an empty bag.
    DatabasePartyManager::instance()->itemBags().push(1, name("wea_a0"), 2);
    DatabasePartyManager::instance()->itemBags().push(0, name("potion"), 3);

    // An equipment id in text form is recognised with and without the kind, and both references
    // must lead to the same piece.
    for (const ItemRef& ref : {ItemRef(1, EquipmentId::getName(id)), ItemRef(EquipmentId::getName(id))}) {
        EXPECT_EQ(ref.getKind(), 1);
        EXPECT_EQ(ref.getEquipmentId(), id);
        EXPECT_EQ(ref.getResolvedName(), name("wea_a0"));
        EXPECT_EQ(ref.getBagCount(), 0);  // an instance is not counted in a bag
        EXPECT_TRUE(ref.isEquipped());
        EXPECT_TRUE(ref.isInStyle());
        EXPECT_EQ(ref.getSellPrice(), 15);
    }
    EXPECT_EQ(ItemRef(1, name("wea_a0")).getBagCount(), 2);  // by name: the bag's count
    EXPECT_EQ(ItemRef(name("potion")).getBagCount(), 3);
    EXPECT_EQ(ItemRef(name("zeta")).getBagCount(), 0);
    EXPECT_FALSE(ItemRef(name("potion")).isEquipped());
}

// Covers three levels: real rows, missing names with a known prefix, which sell for 1 and have no
// purchase price, and names of no kind, which give -1 for both prices.
TEST_F(ItemRefTest, IconsPricesAndFlags) {
    const struct {
        const char* name;
        // key_x has a sell price of 9 in its row but is not marked sellable, so 0 is expected.
        std::int32_t icon, sell, purchase;
    } cases[] = {{"potion", 7, 40, 80}, {"key_x", 0, 0, 0},      {"wea_ser01", 48, 1, -1},
                 {"wea_noe01", 49, 1, -1}, {"wea_other", 50, 1, -1}, {"zeta", 50, -1, -1}, {"", -1, -1, -1}};
    for (const auto& c : cases) {
        const ItemRef ref(name(c.name));
        EXPECT_EQ(ref.getIconKind(), c.icon) << c.name;
        EXPECT_EQ(ref.getSellPrice(), c.sell) << c.name;
        EXPECT_EQ(ref.getPurchasePrice(), c.purchase) << c.name;
    }
    const ItemRef potion(name("potion"));
    EXPECT_EQ(potion.getGpCost(), 3);
    EXPECT_FALSE(potion.isPlaceholder());
    EXPECT_EQ(displayName(potion), "$potion");  // no text resources: the id
    EXPECT_EQ(description(potion), "$potion_h");
    const ItemRef ring(name("acc_ring"));
    EXPECT_TRUE(ring.isOnlyOne());
    EXPECT_TRUE(ring.isPresentable());
    EXPECT_EQ(ring.getAccessoryPos(), 3);
    // A real accessory row without a level gives 0, which keeps it apart from the -1 of a
    // placeholder.
    EXPECT_EQ(ring.getAccessoryLevel(), 0);
    EXPECT_EQ(ItemRef(name("acc_none")).getAccessoryLevel(), -1);  // a placeholder
    EXPECT_EQ(ItemRef(name("zeta")).getGpCost(), -1);
    EXPECT_FALSE(ItemRef(name("zeta")).isOnlyOne());
}

// The placeholder rows are cached, and the cached pointers have to be renewed when a sheet is
// replaced.
TEST_F(ItemRefTest, PlaceholderRowsFollowSheetReloads) {
    const std::uint8_t* before = placeholderWeaponRecord(9);
    ASSERT_NE(before, nullptr);
    // Kind 2 has no placeholder row and, further down, no placeholder name.
    EXPECT_EQ(placeholderWeaponRecord(2), nullptr);
    EXPECT_TRUE(isPlaceholderWeaponRecord(nullptr));
    EXPECT_TRUE(isPlaceholderWeaponRecord(before));
    EXPECT_EQ(itemPlaceholderName(6), name("e999"));
    EXPECT_TRUE(itemPlaceholderName(2).isEmpty());
    // The filler row in front moves shi_zz99 to another place in the sheet, so a cached position
    // would now give the wrong row.
    addSheet("r_itemwp", {{"filler", {}}, {"shi_zz99", {{"u4WeaponKind", "6"}}}});
    const std::uint8_t* after = placeholderWeaponRecord(9);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after, findResidentRow(kSheetItemWeapon, name("shi_zz99")));
    // The changed weapon kind of 6 shows that references read the new sheet as well.
    EXPECT_EQ(ItemRef(9, name("shi_dlc")).getWeaponKind(), 6);
}

TEST_F(ItemRefTest, RowsFoundWithPrefixes) {
    DatasheetRef<ds::schema::kItemFields> items("r_item");
    ASSERT_TRUE(items.ok());
    // "potion" has a row of its own, so the search ends there before a prefix is tried.
    EXPECT_EQ(items.findRecordWithPrefixes(name("potion")), items.find(name("potion")));
    // "elixir" has no row; both xelixir and yelixir exist, and the x prefix is tried first.
    EXPECT_EQ(items.findRecordWithPrefixes(name("elixir")), items.find(name("xelixir")));
    // A refused row counts as missing: the next prefix is tried.
    EXPECT_EQ(items.findRecordWithPrefixes(name("elixir"),
                                           [&](const std::uint8_t* row) { return row != items.find(name("xelixir")); }),
              items.find(name("yelixir")));
    EXPECT_EQ(items.findRecordWithPrefixes(name("nothing")), nullptr);
    // A sheet that is not loaded is no error when the reference is built; callers have to ask ok()
    // first.
    EXPECT_FALSE(DatasheetRef<ds::schema::kItemFields>("r_missing").ok());
}

}  // namespace
}  // namespace vireo::db::test
