// The menus' small item lookups and the bag counts over a real party.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/menu/DatabaseMenuApi.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/util/GuiMenuUtil.h>

#include "../GuiFixture.h"
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiItemUtil.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/main/RegionSettings.h>

#include <writers/GuiFontWriter.h>

#include <gtest/gtest.h>

#include "../../db/DbSheetFixture.h"

#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

namespace vireo::gui::test {
namespace {

// An empty string passed here stands for "no name" in the case tables further down: no material in
// a workshop cost, no added trait on an ability item.
FixedName name(const char* text) { return FixedName::fromText(text); }

TEST(GuiItemUtilTest, KindMappingsFollowTheirTables) {
    struct Case {
        std::int32_t kind, icon, equip, slot;
    };
    // The icon index is 24 plus the kind in these rows, so kind 4 gives 28 and even -1 gives 23;
    // kind 0 is the exception with -1. Kinds 1, 2 and 4 keep their own number as the equip kind
    // and the others here give 0. For the slot, 7, 8 and 9 give 3, 0 and 1, and the rest fall back
    // to 2.
    const Case cases[] = {
        {0, -1, 0, 2}, {1, 25, 1, 2}, {2, 26, 2, 2}, {4, 28, 4, 2}, {5, 29, 0, 2},
        {7, 31, 0, 3}, {8, 32, 0, 0}, {9, 33, 0, 1}, {-1, 23, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(util::categoryIconIndex(c.kind), c.icon);
        EXPECT_EQ(util::toEquipKind(c.kind), c.equip);
        EXPECT_EQ(util::toSlotKind(c.kind), c.slot);
    }
}

TEST(GuiItemUtilTest, NamesCompareByTheirBytesAndTheDefaultsAreFixed) {
    // The result is exactly -1, 0 or 1, not just a value of the right sign, so these checks
    // compare the number itself.
    EXPECT_EQ(util::compareNames(name("a"), name("b")), -1);
    EXPECT_EQ(util::compareNames(name("b"), name("a")), 1);
    EXPECT_EQ(util::compareNames(name("it_potion"), name("it_potion")), 0);
    EXPECT_EQ(util::compareNames(name("it"), name("it_potion")), -1);  // a prefix sorts first
    // The last bytes decide too (the second half of the key).
    EXPECT_EQ(util::compareNames(name("abcdefghijklmn1"), name("abcdefghijklmn2")), -1);
    // As an unsigned byte 0xE9 is 233 and sorts after 'z' (122). Compared as a signed char it
    // would be -23 and sort before it, and the order would then depend on the platform's char.
    EXPECT_EQ(util::compareNames(name("\xe9"), name("z")), 1);  // unsigned bytes

    EXPECT_TRUE(util::hasRkPrefix(name("rk_stone")));
    // A name shorter than the prefix is simply no match, and the letters must come in this order.
    EXPECT_FALSE(util::hasRkPrefix(name("r")));
    EXPECT_FALSE(util::hasRkPrefix(name("kr_stone")));
    EXPECT_STREQ(util::defaultItemName().chars, "it_potion");
    EXPECT_STREQ(util::defaultAbilityName().chars, "at010_00");
    EXPECT_STREQ(util::defaultAbilityItemName().chars, "at010_00_00");
}

TEST(GuiItemUtilTest, StyleColoursAndTheClearedAbilityEntry) {
    const util::StyleColor expected[] = {
        {1, 0.5f, 0.5f, 1}, {1, 1, 0, 1}, {0.5f, 0.5f, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    // Style -1 stands for a value outside the table and gets the same opaque white as style 3. The
    // components are 0, 0.5 and 1, which floats hold exactly, so plain equality is enough here.
    const std::int32_t styles[] = {0, 1, 2, 3, -1};
    for (std::int32_t i = 0; i < 5; ++i) {
        const util::StyleColor c = util::getStyleColor(styles[i]);
        EXPECT_EQ(c.r, expected[i].r) << styles[i];
        EXPECT_EQ(c.g, expected[i].g) << styles[i];
        EXPECT_EQ(c.b, expected[i].b) << styles[i];
        EXPECT_EQ(c.a, expected[i].a) << styles[i];
    }
    AbilityEntryRecord entry;
    EXPECT_EQ(entry.id, -1);
    // Filling the bytes with 7 first means a byte that clear() skipped would show up in the loop
    // at the end. The id goes back to -1, the value a new entry starts with, and not to 0.
    std::memset(entry.data, 7, sizeof entry.data);
    entry.id = 12;
    entry.words[2] = 5;
    entry.clear();
    EXPECT_EQ(entry.id, -1);
    EXPECT_EQ(entry.words[2], 0);
    for (std::uint8_t b : entry.data) EXPECT_EQ(b, 0);
}

TEST(GuiItemUtilTest, TheFrenchRuleAsksTheLanguageOnlyForZero) {
    struct Case {
        std::int32_t language, a;
        bool result;
    };
    // Zero is the one value here whose answer changes with the language: true for 1, false for 5.
    // One is false in both languages, while 2 and -1 are true without the language mattering.
    const Case cases[] = {{1, 0, true}, {5, 0, false}, {5, 1, false}, {1, 1, false}, {5, 2, true}, {1, -1, true}};
    for (const Case& c : cases) {
        // Each case resets the settings, sets its language and then marks them ready, so no case
        // inherits the language of the one before it.
        main::testing::resetRegionSettings();
        main::setLanguage(c.language);
        main::markRegionSettingsReady();
        EXPECT_EQ(util::isFrenchRule(c.a), c.result) << c.language << " " << c.a;
    }
    // The region settings outlive the test, so they are reset again for whichever test runs next.
    main::testing::resetRegionSettings();
}

TEST(GuiItemUtilTest, WithoutAShopManagerTheShopPaysInMoney) {
    // With no GUI manager there is no shop manager to ask for a currency, so both the label and
    // the title fall back to their money texts.
    setGuiManager(nullptr);
    EXPECT_STREQ(util::getShopCurrencyLabel(), "$f_sho_def_04");
    EXPECT_STREQ(util::getShopCurrencyTitle(), "$f_sho_mtxt_01");
    // The guide takes its button text only for the equipment and ability kinds.
    for (std::int32_t kind : {0, 3, 4, 6, 7, 10, -1}) {
        GuiTextBuffer buffer;
        util::appendEquipButtonGuide(&buffer, kind);
        EXPECT_EQ(buffer.length(), 0) << kind;
    }
    // Kind 1 would have text to append, unlike the kinds in the loop, so this call reaches the
    // null buffer with something to write and must still return quietly.
    util::appendEquipButtonGuide(nullptr, 1);
}

// Each test gets its own party manager, so bags filled in one test do not reach the next. The
// reference from bag() belongs to that manager and ends with TearDown. Destroying the instance
// also matters to the test without a party, which asserts that none exists.
class GuiItemBagTest : public ::testing::Test {
protected:
    void SetUp() override { db::DatabasePartyManager::createInstance(); }
    void TearDown() override { db::DatabasePartyManager::destroyInstance(); }
    db::ItemBag& bag(std::int32_t kind) { return *db::DatabasePartyManager::instance()->itemBags().bag(kind); }
};

TEST_F(GuiItemBagTest, FilledEntriesCountBeyondTheSizeOnlyWithOverflow) {
    db::ItemBag& weapons = bag(1);
    const std::int32_t size = weapons.getSize();
    // The test writes to entry size + 1 later on, so the bag must have at least two entries beyond
    // its normal size. If it had fewer, the overflow step would test nothing, hence an assertion
    // that stops here.
    ASSERT_GT(weapons.getSizeWithOver(), size + 1);
    weapons.setEntry(0, name("wea_a"), 1);
    // The last normal entry, size - 1, is used on purpose: the count has to walk the whole normal
    // range and not stop at the first gap after entry 0.
    weapons.setEntry(size - 1, name("wea_b"), 1);
    EXPECT_EQ(util::countFilledBagEntries(1), 2);
    // Free slots are measured against the size with overflow, even while nothing lies in the
    // overflow part. Two filled entries therefore leave getSizeWithOver() - 2, not size - 2.
    EXPECT_EQ(util::countFreeBagSlots(1), weapons.getSizeWithOver() - 2);
    // Entry size stays empty, so this item sits behind a gap in the overflow part. It is still
    // counted, which takes the total from 2 to 3 and the free slots down by one.
    weapons.setEntry(size + 1, name("wea_c"), 1);
    ASSERT_TRUE(db::hasOverflowItems(1));
    EXPECT_EQ(util::countFilledBagEntries(1), 3);
    EXPECT_EQ(util::countFreeBagSlots(1), weapons.getSizeWithOver() - 3);
    // Kinds outside the ten bags count nothing.
    EXPECT_EQ(util::countFilledBagEntries(10), 0);
    // Valid kinds run from 0 to 9, so 10 and -1 are the nearest values on either side.
    EXPECT_EQ(util::countFreeBagSlots(-1), 0);
}

TEST_F(GuiItemBagTest, APotionIsFoundOrPutAtTheFirstEntry) {
    db::ItemBag& items = bag(0);
    // The name starts out filled so that a path which forgot to write the result would leave
    // "stale" behind.
    FixedName out = name("stale");
    // Held anywhere: that name, nothing moved.
    items.setEntry(0, name("it_ether"), 3);
    // The potion lies at entry 4, behind empty entries, so the search has to look past gaps. Entry
    // 0 keeping its 3 ethers shows that the exchange below does not happen when a potion is
    // already held.
    items.setEntry(4, name("it_potion"), 2);
    util::ensureBattleItemPotion(&out);
    EXPECT_STREQ(out.chars, "it_potion");
    EXPECT_EQ(items.getEntry(0).count, 3);

    // Not held: entry 0's last count goes and the potion takes its place.
    items.setEntry(4, FixedName{}, 0);
    items.setEntry(0, name("it_ether"), 1);
    out = name("stale");
    util::ensureBattleItemPotion(&out);
    // The result is empty although a potion was just put in the bag: a name comes back only when
    // the potion was already there. A caller that needs the new potion has to look again.
    EXPECT_TRUE(out.isEmpty());
    EXPECT_STREQ(items.getEntry(0).name.chars, "it_potion");
    EXPECT_EQ(items.getEntry(0).count, 1);

    // Entry 0 with more than one: one count goes and the entry stays its own.
    items.setEntry(0, name("it_ether"), 3);
    // Going from 3 to 2 leaves ethers in entry 0, so there is no room there and no potion is put
    // this time. A single call therefore does not guarantee that a potion is held afterwards.
    util::ensureBattleItemPotion(&out);
    EXPECT_STREQ(items.getEntry(0).name.chars, "it_ether");
    EXPECT_EQ(items.getEntry(0).count, 2);

    // An empty entry 0 simply takes the potion.
    items.setEntry(0, FixedName{}, 0);
    util::ensureBattleItemPotion(&out);
    EXPECT_STREQ(items.getEntry(0).name.chars, "it_potion");
    // Entry 0 holds the potion from the step before, so this call takes the "already held" path,
    // where the name would be written, with nowhere to write it.
    util::ensureBattleItemPotion(nullptr);
}

// The sink lambda has no captures and can reach this vector only because it lives at namespace
// scope. It outlives a single test, so the test clears it before use.
std::vector<std::int32_t> gItemUtilTrophies;

TEST_F(GuiItemBagTest, TheMoneyTrophyIsAskedForOnceMoreThan99999IsSpent) {
    gItemUtilTrophies.clear();
    db::setTrophyProgressSink([](std::int32_t index) { gItemUtilTrophies.push_back(index); });
    // The balance must cover both payments. Spending 99999 stays on the limit and reports nothing;
    // one more makes 100000 and brings a single report with index -1. The spent total grows
    // through negative amounts given to addDovin, not through the balance itself.
    db::setDovin(300000);
    db::addDovin(-99999);
    ASSERT_EQ(db::getDovinSpent(), 99999);
    util::checkTrophyMoney();
    EXPECT_TRUE(gItemUtilTrophies.empty());
    db::addDovin(-1);
    util::checkTrophyMoney();
    EXPECT_EQ(gItemUtilTrophies, std::vector<std::int32_t>{-1});
    // The sink is taken out again so that trophies reported by later tests do not land in this
    // vector.
    db::setTrophyProgressSink(nullptr);
}

TEST(GuiItemUtilNoPartyTest, WithoutThePartyBagsAreEmptyAndNothingIsPut) {
    // This holds because the fixtures that create the party manager destroy it in TearDown. The
    // precondition is asserted first, as an instance left over would make the rest test something
    // else.
    ASSERT_EQ(db::DatabasePartyManager::instance(), nullptr);
    FixedName out = name("stale");
    util::ensureBattleItemPotion(&out);
    // The name is emptied here too, so an empty result may mean either that a potion was put in
    // the bag or that there was no bag at all.
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(util::countFilledBagEntries(0), 0);
    EXPECT_EQ(util::countFreeBagSlots(0), 0);
}

class GuiItemOrderTest : public db::test::DbSheetTest {
protected:
    // The base fixture has to be set up before sheets are added, and TearDown undoes the steps in
    // reverse. Two items share order 3 to force the tie by name, and 65535 is the largest value a
    // 16-bit order can hold.
    void SetUp() override {
        DbSheetTest::SetUp();
        db::DatabasePartyManager::createInstance();
        db::test::addSheet("r_item", {{"it_b", {{"u16SortCategoryByCategory", "3"}}},
                                      {"it_a", {{"u16SortCategoryByCategory", "3"}}},
                                      {"it_c", {{"u16SortCategoryByCategory", "1"}}},
                                      {"it_top", {{"u16SortCategoryByCategory", "65535"}}}});
    }
    void TearDown() override {
        db::DatabasePartyManager::destroyInstance();
        DbSheetTest::TearDown();
    }
};

TEST_F(GuiItemOrderTest, RecordOrderDecidesAndEqualOrdersFallBackToNames) {
    struct Case {
        const char *a, *b;
        std::int32_t sign;
    };
    const Case cases[] = {
        {"it_c", "it_a", -1},     // order 1 before 3
        {"it_a", "it_b", -1},     // equal orders: the names
        {"it_b", "it_a", 1},
        {"it_a", "it_a", 0},
        {"it_top", "zz_none", -1},  // no record after the largest order
        {"aa_none", "zz_none", -1},  // two without records: the names
        {"zz_none", "it_c", 1},
    };
    for (const Case& c : cases) {
        const std::int32_t r = util::compareByOrder(name(c.a), name(c.b));
        // Only the sign of this comparator is relied on, so the result is reduced to -1, 0 or 1
        // before the check.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
    }
    // The comparator sorts a bag, empty entries behind.
    db::ItemBag& bag = *db::DatabasePartyManager::instance()->itemBags().bag(0);
    const char* held[] = {"zz_none", "it_b", "it_top", "it_c", "it_a"};
    // The five items go to entries 0, 2, 4, 6 and 8. After sorting they must fill entries 0 to 4
    // without gaps, which is why entry 5 is checked for being empty.
    for (std::int32_t i = 0; i < 5; ++i) bag.setEntry(i * 2, name(held[i]), 1);
    bag.sort(&util::compareEntriesByOrder);
    // The orders read 1, 3, 3, 65535 and none. The two threes are settled by name, it_a before
    // it_b, and the item without a record comes last.
    const char* sorted[] = {"it_c", "it_a", "it_b", "it_top", "zz_none"};
    for (std::int32_t i = 0; i < 5; ++i) EXPECT_STREQ(bag.getEntry(i).name.chars, sorted[i]) << i;
    EXPECT_TRUE(bag.getEntry(5).name.isEmpty());
}

// Items whose records name their display texts directly (no text table: the id is the text).
class GuiItemCompareTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        using db::test::Row;
        // Each row gives an item its display text, its kana order and its category. Category 0
        // rows are plain items and category 1 rows are weapons, which need a row in r_itemwp as
        // well.
        const auto row = [](const char* key, const char* text, const char* kana, const char* category) {
            return Row{key, {{"sItemNameStringId", text}, {"u16SortAllByKCategory", kana}, {"u8ItemCategory", category}}};
        };
        // The literal is split before the last "e" because e is a hex digit: written together,
        // "\xc8e" would be read as one longer escape.
        db::test::addSheet("r_item", {row("it_accent", "\x85\xa9p\x85\xc8" "e", "2", "0"),  // "Epee" accented
                                      row("it_plain", "Epee", "3", "0"), row("it_zed", "Ezz", "1", "0"),
                                      row("it_mid", "Eper", "9", "0"), row("wea_a", "Blade", "1", "1"),
                                      row("wea_b", "Axe", "1", "1")});
        db::test::addSheet("r_itemwp", {{"wea_a", {{"u4WeaponKind", "1"}}}, {"wea_b", {{"u4WeaponKind", "1"}}}});
        db::DatabasePartyManager::createInstance();
        db::DatabaseEquipmentManager::createInstance();
    }
    // The managers go in the reverse order of their creation, before the sheets are torn down. The
    // region settings are reset last because the tests here change the language.
    void TearDown() override {
        db::DatabaseEquipmentManager::destroyInstance();
        db::DatabasePartyManager::destroyInstance();
        DbSheetTest::TearDown();
        main::testing::resetRegionSettings();
    }
    // Setting the language again without a reset could carry state over from an earlier case, so
    // the three calls belong together and in this order.
    static void useLanguage(std::int32_t language) {
        main::testing::resetRegionSettings();
        main::setLanguage(language);
        main::markRegionSettingsReady();
    }
    static std::int32_t sign(std::int32_t r) { return (r > 0) - (r < 0); }
};

TEST_F(GuiItemCompareTest, DisplayNamesCompareAsSortKeysAndInJapaneseByKanaFirst) {
    struct Case {
        std::int32_t language;
        const char *a, *b;
        std::int32_t sign;
    };
    // Language 0 is the Japanese case and any pair may turn round with it: it_accent comes before
    // it_zed in language 1 by text, but after it in language 0, where the kana orders 2 and 1
    // decide.
    const Case cases[] = {
        {1, "it_accent", "it_plain", 0},   // the accents fall away in the keys
        {1, "it_accent", "it_zed", -1},    // "EPEE" before "EZZ", although the lead byte is above 'E'
        {1, "it_mid", "it_accent", 1},     // "EPER" after "EPEE"
        {1, "it_zed", "zz_none", -1},      // without a record the name itself: "EZZ" before "ZZ_NONE"
        {1, "aa_none", "it_zed", -1},
        {0, "it_zed", "it_accent", -1},    // kana 1 before 2, whatever the texts say
        {0, "it_mid", "it_plain", 1},      // kana 9 after 3
        {0, "it_mid", "zz_none", -1},      // no record reads after every kana order
        {0, "it_accent", "it_accent", 0},
    };
    for (const Case& c : cases) {
        useLanguage(c.language);
        EXPECT_EQ(sign(util::compareByDisplayName(name(c.a), name(c.b))), c.sign)
            << c.language << " " << c.a << " " << c.b;
    }
}

TEST_F(GuiItemCompareTest, EquipmentFallsBackToItsIdsAndANameThatIsNoPieceCountsAsEmpty) {
    useLanguage(1);
    const FixedName blade = name("wea_a"), axe = name("wea_b");
    // Adding the same weapon twice makes two separate pieces, not one entry with a count of 2. The
    // blades land in entries 0 and 1 and the axe in entry 2.
    ASSERT_TRUE(db::addItem(&blade, 1, 0));
    ASSERT_TRUE(db::addItem(&blade, 1, 0));
    ASSERT_TRUE(db::addItem(&axe, 1, 0));
    db::ItemBagSet& bags = db::DatabasePartyManager::instance()->itemBags();
    FixedName ids[3];
    // Entries of bag 1 are named by the piece's own id, not by "wea_a" or "wea_b". The comparators
    // are given these id names and have to find the piece behind them.
    for (std::int32_t i = 0; i < 3; ++i) ids[i] = bags.getEntry(1, i).name;
    // The expected signs below depend on the first blade having the smaller id, so that is
    // asserted before any case runs.
    ASSERT_LT(db::EquipmentId::fromName(ids[0]), db::EquipmentId::fromName(ids[1]));
    struct Case {
        FixedName a, b;
        std::int32_t byName, byOrder;
    };
    const Case cases[] = {
        {ids[0], ids[1], -1, -1},  // two blades: equal names and orders, the smaller id first
        {ids[1], ids[0], 1, 1},
        {ids[2], ids[0], -1, 1},   // "Axe" before "Blade"; by order both are 0 and the ids decide
        {ids[0], ids[0], 0, 0},
        {name("junk"), ids[0], -1, 1},  // no piece: the empty text first, the missing record last
    };
    for (const Case& c : cases) {
        // The by-name and by-order results are checked side by side because the same pair can
        // differ: the axe against the first blade gives -1 by text, but 1 by order, where the ids
        // break the tie.
        EXPECT_EQ(sign(util::compareEquipmentByDisplayName(c.a, c.b)), c.byName) << c.a.chars << " " << c.b.chars;
        EXPECT_EQ(sign(util::compareEquipmentByOrder(c.a, c.b)), c.byOrder) << c.a.chars << " " << c.b.chars;
    }
}

TEST_F(GuiItemCompareTest, TheWorkshopCostStopsAtTheFirstEmptyMaterial) {
    const FixedName ore = name("it_zed");
    // Two of the material are held for the whole table. The last case still finds both, so
    // checking a cost does not use the materials up.
    ASSERT_TRUE(db::addItem(&ore, 2, 0));
    struct Case {
        std::int32_t money, price;
        const char* materials[3];
        std::int32_t counts[3];
        std::int32_t code;
    };
    // The code is 0 when the purchase can be made, 1 when money is short and 2 when a material is
    // short. Money equal to the price is enough. When both are short, as in the third case, the
    // answer is 1 because money is looked at first.
    const Case cases[] = {
        {100, 100, {"it_zed", "", ""}, {2, 0, 0}, 0},
        {99, 100, {"it_zed", "", ""}, {2, 0, 0}, 1},           // money first
        {99, 100, {"it_zed", "", ""}, {3, 0, 0}, 1},
        {100, 100, {"it_zed", "", ""}, {3, 0, 0}, 2},           // one short
        {100, 0, {"it_zed", "it_plain", ""}, {1, 1, 0}, 2},     // the second is missing
        {100, 0, {"", "it_plain", ""}, {0, 1, 0}, 0},           // the first empty name ends it
        {100, 0, {"it_zed", "", "it_plain"}, {2, 0, 5}, 0},
    };
    for (const Case& c : cases) {
        db::setDovin(c.money);
        // Names and counts are parallel arrays of three. A count behind the first empty name is
        // never reached: the last case asks for 5 of it_plain, holds none and still gets 0.
        EquipmentUpgradeCost cost;
        cost.price = c.price;
        for (std::int32_t i = 0; i < 3; ++i) {
            cost.names[i] = name(c.materials[i]);
            cost.counts[i] = c.counts[i];
        }
        EXPECT_EQ(util::checkCustomPurchase(cost), c.code)
            << c.money << " " << c.materials[0] << "/" << c.materials[1] << "/" << c.materials[2];
    }
}

// Ability items of "fire" (level 1) and the default one, over their growth rows.
class GuiAbilityUpgradeTest : public db::test::DbSheetTest {
protected:
    // The sheets form a chain: r_item_abi leads from the item i_abi to the ability "fire", whose
    // r_bt_abi_grow row holds the prices and the material. The default ability at010_00 needs rows
    // as well, because a refunded merge puts an at010_00_00 in the bag.
    void SetUp() override {
        DbSheetTest::SetUp();
        using db::test::Row;
        db::test::addSheet("r_item", {Row{"i_abi", {{"u8ItemCategory", "5"}}},
                                      Row{"at010_00_00", {{"u8ItemCategory", "5"}}},
                                      Row{"b_ore", {{"u8ItemCategory", "3"}}}});
        db::test::addSheet("r_bt_abi_grow",
                           {{"fire",
                             {{"uRankupPrice", "100"}, {"uComposePrice", "40"}, {"sRankupItem2", "b_ore"},
                              {"u7RankupItemCount2", "3"}}},
                            {"at010_00", {}}});
        db::test::addSheet("r_item_abi", {{"i_abi", {{"sAbilityId", "fire"}, {"u4Lv", "1"}}},
                                          {"at010_00_00", {{"sAbilityId", "at010_00"}, {"u4Lv", "1"}}}});
        db::test::addSheet("r_bt_ability", {{"fire", {{"u8AbilityKind", "3"}, {"u1ComAbility", "1"}}},
                                            {"at010_00", {{"u8AbilityKind", "3"}, {"u1ComAbility", "1"}}}});
        db::DatabasePartyManager::createInstance();
        db::DatabaseAbilityItemManager::createInstance();
        // This runs after the sheets are in place and the items' manager exists, as it ties that
        // manager to the records above.
        db::DatabaseAbilityItemManager::instance()->resolveRecords();
    }
    void TearDown() override {
        db::DatabaseAbilityItemManager::destroyInstance();
        db::DatabasePartyManager::destroyInstance();
        DbSheetTest::TearDown();
    }
    // Bag 5 stores an ability item under its id name, so the way to the item is entry, name, id,
    // then manager. The pointer belongs to the manager and can be null, which is why the tests
    // assert it before use.
    db::AbilityItem* owned(std::int32_t entry) {
        const FixedName id = db::DatabasePartyManager::instance()->itemBags().getEntry(5, entry).name;
        return db::DatabaseAbilityItemManager::instance()->getItem(db::AbilityId::fromName(id));
    }
};

TEST_F(GuiAbilityUpgradeTest, OtherCopiesShareTheAbilityAndTheLevelClass) {
    const FixedName abi = name("i_abi"), other = name("at010_00_00");
    ASSERT_TRUE(db::addItem(&abi, 3, 0));
    ASSERT_TRUE(db::addItem(&other, 1, 0));
    db::AbilityItem* first = owned(0);
    ASSERT_NE(first, nullptr);
    // The item itself is left out of the count: three copies of i_abi give 2. They fill entries 0
    // to 2, so the single at010_00_00 is entry 3.
    EXPECT_EQ(util::countOtherCopies(first), 2);
    EXPECT_EQ(util::countOtherCopies(owned(3)), 0);  // the only one of its ability
    // A copy of another level class no longer counts.
    db::AbilityItem::Stored s = owned(1)->stored();
    s.level = 3;
    owned(1)->restore(s);
    EXPECT_EQ(util::countOtherCopies(first), 1);
    EXPECT_EQ(util::countOtherCopies(nullptr), 0);
}

TEST_F(GuiAbilityUpgradeTest, AbilityItemsRankByClassTraitReadinessThenPower) {
    const FixedName abi = name("i_abi");
    ASSERT_TRUE(db::addItem(&abi, 2, 0));
    db::AbilityItem* a = owned(0);
    db::AbilityItem* b = owned(1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // compareAbilityItems takes the numeric ids, not the items, so both are read once from the bag
    // before the cases change the items.
    const std::int32_t ia = db::AbilityId::fromName(db::DatabasePartyManager::instance()->itemBags().getEntry(5, 0).name).value();
    const std::int32_t ib = db::AbilityId::fromName(db::DatabasePartyManager::instance()->itemBags().getEntry(5, 1).name).value();
    // Each case starts from this snapshot. Without it a trait or a power set for one case would
    // leak into the next and decide its result.
    const db::AbilityItem::Stored base = a->stored();
    struct Side {
        std::int32_t level;
        const char* trait;
        bool ready;
        std::int32_t power;
    };
    struct Case {
        Side a, b;
        std::int32_t sign;  // of compareAbilityItems (a, b); 0 means a's id minus b's
    };
    // A negative result puts a first. The criteria are tried in turn, so each case keeps the
    // earlier ones equal: the trait case, for instance, has level 2 on both sides, and b wins by
    // its trait alone.
    const Case cases[] = {
        {{3, "", false, 0}, {2, "", false, 0}, -1},           // the higher level class first
        {{1, "", false, 0}, {2, "", false, 0}, 1},
        {{2, "", false, 0}, {2, "guard_up", false, 0}, 1},    // an added trait first
        {{2, "", true, 0}, {2, "", false, 0}, -1},            // ready to level up first
        {{2, "", false, 5}, {2, "", false, 9}, 1},            // the higher power first
        {{2, "", false, 5}, {2, "", false, 5}, 0},
    };
    for (const Case& c : cases) {
        const Side* sides[2] = {&c.a, &c.b};
        db::AbilityItem* items[2] = {a, b};
        for (std::int32_t i = 0; i < 2; ++i) {
            db::AbilityItem::Stored s = base;
            s.level = std::uint8_t(sides[i]->level);
            s.bonusName = name(sides[i]->trait);
            s.power = sides[i]->power;
            items[i]->restore(s);
            // This must come after restore(), which would otherwise write the case's own power
            // over the maximum and leave the item not ready.
            if (sides[i]->ready) items[i]->setMaxPower();
        }
        const std::int32_t r = util::compareAbilityItems(ia, ib);
        // A full tie gives the exact difference of the ids, not just its sign, so two different
        // items never compare as equal.
        if (c.sign == 0)
            EXPECT_EQ(r, ia - ib);
        else
            EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a.level << " " << c.b.level;
        // The name comparators break their ties the same way.
        const FixedName ka = db::DatabasePartyManager::instance()->itemBags().getEntry(5, 0).name;
        const FixedName kb = db::DatabasePartyManager::instance()->itemBags().getEntry(5, 1).name;
        // Both entries are copies of i_abi, so their orders and display texts are equal. The two
        // name comparators then have nothing left but the item comparison and must return the same
        // number.
        EXPECT_EQ(util::compareAbilitiesByOrder(ka, kb), r);
        EXPECT_EQ(util::compareAbilitiesByDisplayName(ka, kb), r);
    }
    // An id of -1 has no item behind it, so no criterion can be read and the plain difference is
    // left.
    EXPECT_EQ(util::compareAbilityItems(-1, ia), -1 - ia);  // without an item: the ids
}

TEST_F(GuiAbilityUpgradeTest, TheRequirementNamesItsMaterialAndIsGivenBackWhole) {
    const FixedName abi = name("i_abi"), ore = name("b_ore");
    ASSERT_TRUE(db::addItem(&abi, 1, 0));
    const db::AbilityItem* item = owned(0);
    ASSERT_NE(item, nullptr);

    UpgradeRequirement up;
    // The flag picks the kind of cost. True is the level-up, which at level 1 reads uRankupPrice
    // and the columns ending in 2: 100 and three b_ore. False is the merge, which reads
    // uComposePrice, 40, and has no material.
    up.fill(item, true);
    EXPECT_EQ(up.price, 100);
    EXPECT_STREQ(up.names[0].chars, "b_ore");
    EXPECT_EQ(up.counts[0], 3);
    for (std::int32_t i = 1; i < 3; ++i) {
        EXPECT_TRUE(up.names[i].isEmpty());
        EXPECT_EQ(up.counts[i], 0);
    }
    UpgradeRequirement merge;
    merge.fill(item, false);
    EXPECT_EQ(merge.price, 40);
    EXPECT_TRUE(merge.names[0].isEmpty());
    EXPECT_EQ(merge.counts[0], 0);

    // The starting money is read rather than assumed, and the two refunds add up: 100 from the
    // first, then 40 more from the second, which makes 140.
    const std::int32_t dovin = db::getDovin();
    up.refund(true);
    EXPECT_EQ(db::getDovin(), dovin + 100);
    EXPECT_EQ(db::getItemHeldCount(&ore), 3);
    // A merge consumes an ability item and no material, so besides the 40 its refund adds an item
    // to bag 5. The original is still entry 0 and the new one is entry 1.
    merge.refund(false);
    EXPECT_EQ(db::getDovin(), dovin + 140);
    EXPECT_STREQ(owned(1)->getItemName().chars, "at010_00_00");  // the consumed copy's stand-in

    // Level 0 has no material; a null item costs nothing.
    db::AbilityItem::Stored s = owned(0)->stored();
    s.level = 0;
    owned(0)->restore(s);
    // The requirement still holds b_ore and a count of 3 from the first fill, so these checks also
    // show that filling again clears what was there.
    up.fill(owned(0), true);
    EXPECT_TRUE(up.names[0].isEmpty());
    EXPECT_EQ(up.counts[0], 0);
    up.fill(nullptr, true);
    EXPECT_EQ(up.price, 0);
}

// Every single byte 10 pixels wide.
struct WesternFont {
    writers::GuiFontItem item{1, 20, 16, 0, {}};
    GuiFont font;
    WesternFont() {
        // The counter is an int because a one-byte counter could never reach 0x100 and the loop
        // would not end. Both values of the flag get the same width, so a text measures ten pixels
        // per byte whichever set is used.
        for (int c = 0x20; c < 0x100; ++c) {
            item.metric(false, std::uint8_t(c), 0, 10, 0);
            item.metric(true, std::uint8_t(c), 0, 10, 0);
        }
        EXPECT_TRUE(GuiFont::attachMetrics(font, item.bytes.data(), std::uint32_t(item.bytes.size()), false, 1));
    }
};

class GuiHangingLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
    }
    void TearDown() override { main::testing::resetRegionSettings(); }
    WesternFont f;
};

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    // Each pass cuts at a newline and goes on behind it. The last piece is added after the loop,
    // so n newlines give n + 1 lines and an empty text gives one empty line.
    for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        lines.push_back(text.substr(from, at - from));
    lines.push_back(text.substr(from));
    return lines;
}

// Each word takes five characters including its trailing space, so 40 words make 200 characters.
std::string words(std::int32_t n) {
    std::string text;
    for (std::int32_t i = 0; i < n; ++i) text += "item ";
    return text;
}

TEST_F(GuiHangingLineTest, ContinuationLinesHangUnderTheHeadAndKeepItalic) {
    char colour2[4] = {}, colour0[4] = {};
    util::makeColourCode(colour2, 2, 1);
    util::makeColourCode(colour0, 0, 1);
    // The colour codes have no width: the seven visible characters of "Sword: " at 10 pixels each
    // make the 70.
    const std::string head = std::string(colour2) + "Sword" + colour0 + ": ";  // 70 pixels
    // Each two-byte code moves by its second byte less 0x40: 0x7E gives 62 and 0x48 gives 8. The
    // head's 70 pixels do not fit in one of these codes, so two are used.
    const std::string indent = "\xFF\x7E\xFF\x48";                            // 62 + 8

    const std::string description = "\x02" + words(40);  // 2,000 pixels, italic from the start
    char out[1024] = {};
    util::formatHangingLine(f.font, out, sizeof out, "Sword", description.c_str(), ": ");
    const std::vector<std::string> lines = split(out);
    // A line has 896 - 70 = 826 pixels of room, which is 82 characters. The 200 characters of the
    // description therefore need at least three lines.
    ASSERT_GE(lines.size(), 3u) << out;
    EXPECT_EQ(lines[0].compare(0, head.size(), head), 0);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        std::string body = lines[i];
        if (i == 0) {
            body = body.substr(head.size());
        } else {
            // The line break ends the italic run, so a continuation has to switch it on again, and
            // it does so behind the indent.
            ASSERT_EQ(body.compare(0, indent.size() + 1, indent + "\x02"), 0);
            body = body.substr(indent.size() + 1);
        }
        // An italic toggle takes no width, so it is removed before the body is measured. On the
        // first line this is the toggle the description itself begins with.
        if (!body.empty() && body[0] == '\x02') body = body.substr(1);
        // Each piece fits the room the head leaves (its trailing space uncounted).
        while (!body.empty() && body.back() == ' ') body.pop_back();
        EXPECT_LE(std::int32_t(body.size()) * 10, 896 - 70);
        EXPECT_GT(body.size(), 0u);
    }
    // Every word arrives once.
    std::size_t found = 0;
    for (std::size_t at = 0; (at = std::string(out).find("item", at)) != std::string::npos; at += 4) ++found;
    EXPECT_EQ(found, 40u);

    // Without italic the continuation has no toggle; a short description stays on one line.
    util::formatHangingLine(f.font, out, sizeof out, "Sword", words(40).c_str(), ": ");
    // Right behind the indent comes the "i" of "item", where the italic text had its toggle.
    EXPECT_EQ(split(out)[1].compare(0, indent.size() + 1, indent + "i"), 0);
    util::formatHangingLine(f.font, out, sizeof out, "Sword", "short", ": ");
    EXPECT_EQ(std::string(out), head + "short");
}

TEST_F(GuiHangingLineTest, AHeadWiderThanTheLimitStillGivesABoundedTerminatedText) {
    const std::string wide(100, 'N');  // 1,000 pixels and more with the separator
    // The literal ends before "b" because b is a hex digit and would be taken into the \x42
    // escape.
    const std::string description = std::string("a\xF9\x42") + "b" + words(20);  // a colour code inside
    std::vector<char> out(4096, 'x');
    util::formatHangingLine(f.font, out.data(), out.size(), wide.c_str(), description.c_str(), ": ");
    const std::string text(out.data());
    EXPECT_LT(text.size(), out.size());
    // The head alone exceeds the 896 pixels, so no room is left for the description. Each line
    // must still take at least one character, or the loop that breaks the text would never finish.
    EXPECT_GT(split(text).size(), 2u);  // one character at a time still advances

    // Every size: the text ends inside the buffer and never inside a two-byte code.
    for (std::size_t size = 1; size < 160; ++size) {
        SCOPED_TRACE(size);
        // Eight bytes of 'x' lie behind the size that is passed on. A write past the end would
        // change one of them, and the loop after the call looks for that.
        std::vector<char> small(size + 8, 'x');
        util::formatHangingLine(f.font, small.data(), size, "Sword", description.c_str(), ": ");
        const std::size_t length = std::strlen(small.data());
        // The length must stay below the size, so a size of 1 leaves room for the terminator alone
        // and the text is empty.
        ASSERT_LT(length, size);
        for (std::size_t i = size; i < small.size(); ++i) ASSERT_EQ(small[i], 'x');
        bool inCode = false;
        // A byte from 0x80 up opens a two-byte code and the byte after it closes it, whatever its
        // value. For F9 42 62 the flag goes true, false, false; if the text were cut behind F9 it
        // would end as true.
        for (std::size_t i = 0; i < length; ++i) inCode = !inCode && static_cast<std::uint8_t>(small[i]) >= 0x80;
        EXPECT_FALSE(inCode);
    }
    // A name longer than the head's own buffer is cut there, whole characters only.
    std::string huge;
    // Two hundred two-byte characters make 400 bytes, more than the 320 allowed below, so the
    // check holds only if the name was cut.
    for (int i = 0; i < 200; ++i) huge += "\x82\xA0";
    util::formatHangingLine(f.font, out.data(), out.size(), huge.c_str(), "x", ": ");
    EXPECT_LT(std::strlen(out.data()), 256u + 64u);
    // A null output is ignored even when the size claims room for 16 bytes.
    util::formatHangingLine(f.font, nullptr, 16, "a", "b", ":");
}

// Outside kinds 0 to 9 the first two lookups give an empty string, while the third still answers
// with "$f_ite_mtxt_01". In the second table kinds 0, 3, 4 and 7 share the id ending in XX, which
// is returned as it stands and is not an empty answer.
TEST(GuiItemUtilTest, ItemKindTextIdsFollowTheirThreeTables) {
    struct Row {
        std::int32_t kind;
        const char* first;
        const char* second;
        const char* third;
    } rows[] = {
        {0, "$f_sho_mtxt_22", "$f_equ_mtxt_XX", "$f_sho_mtxt_22"}, {1, "$f_equ_mtxt_04", "$f_equ_mtxt_05", "$f_equ_mtxt_44"},
        {2, "$f_equ_mtxt_06", "$f_equ_mtxt_07", "$f_equ_mtxt_06"}, {3, "$f_ite_mtxt_10", "$f_equ_mtxt_XX", "$f_ite_mtxt_10"},
        {4, "$f_ite_mtxt_08", "$f_equ_mtxt_XX", "$f_sho_mtxt_22"}, {5, "$f_equ_mtxt_27", "$f_equ_mtxt_47", "$f_equ_mtxt_44"},
        {6, "$f_equ_mtxt_26", "$f_equ_mtxt_46", "$f_equ_mtxt_27"}, {7, "$f_ite_mtxt_09", "$f_equ_mtxt_XX", "$f_ite_mtxt_01"},
        {8, "$f_equ_mtxt_24", "$f_equ_mtxt_45", "$f_ite_mtxt_01"}, {9, "$f_equ_mtxt_25", "$f_equ_mtxt_48", "$f_equ_mtxt_44"},
        {10, "", "", "$f_ite_mtxt_01"},                             {12, "", "", "$f_ite_mtxt_01"},
        {-1, "", "", "$f_ite_mtxt_01"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        EXPECT_STREQ(util::getItemKindTextId(r.kind), r.first);
        EXPECT_STREQ(util::getItemKindTextId2(r.kind), r.second);
        EXPECT_STREQ(util::getItemKindTextId3(r.kind), r.third);
    }
}

// A list owner of n names "n0", "n1", ...
class NumberedNameList : public util::NameListOwner {
public:
    explicit NumberedNameList(std::int32_t n) : n_(n) {}
    // The number is passed on unchanged, even when negative, so that collectNames itself has to
    // deal with a count such as -5.
    std::int32_t nameCount() const override { return n_; }
    FixedName nameAt(std::int32_t index) const override {
        FixedName name{};
        std::snprintf(name.chars, sizeof name.chars, "n%d", int(index));
        return name;
    }

private:
    std::int32_t n_;
};

class GuiCollectNamesTest : public GuiHeapTest {};

TEST_F(GuiCollectNamesTest, TheBufferHoldsAtMost192NamesAndTheRestIsReported) {
    struct Case {
        std::int32_t listed, kept;
        bool reported;
    };
    // A list of 200 keeps 192 and reports the other 8, while exactly 192 fits without a report. A
    // count of -5 is treated like an empty list.
    for (const Case& c : {Case{0, 0, false}, Case{3, 3, false}, Case{192, 192, false}, Case{200, 192, true},
                          Case{-5, 0, false}}) {
        SCOPED_TRACE(c.listed);
        NumberedNameList list(c.listed);
        ASSERT_TRUE(util::collectNames(list));
        // The buffer is there even when no name was kept, so a null pointer means released, not
        // empty.
        ASSERT_NE(list.names, nullptr);
        EXPECT_EQ(list.count, c.kept);
        if (c.kept > 0) {
            EXPECT_STREQ(list.names[c.kept - 1].c_str(), ("n" + std::to_string(c.kept - 1)).c_str());
        }
        // The unfilled rest of the 192 stays zero.
        for (std::int32_t i = c.kept; i < util::kCollectedNames; ++i) EXPECT_EQ(list.names[i].chars[0], '\0') << i;
        const std::string said = reports();
        EXPECT_EQ(said.find("name list of 200 names: 8 left out") != std::string::npos, c.reported) << said;
        // Collecting again replaces the buffer; releasing twice is harmless.
        ASSERT_TRUE(util::collectNames(list));
        util::releaseNames(list);
        util::releaseNames(list);
        EXPECT_EQ(list.names, nullptr);
        EXPECT_EQ(list.count, 0);
        // Collecting the list of 200 a second time reports again. That text is fetched and dropped
        // here, as the next case would otherwise find it and fail.
        reports();
    }
}

// An ability's listed cost: linked abilities and use class 7 answer -3; the whole gauge (-1)
// and any cost without an item name pass as they are; with an owned item's name its cost
// adjustment is added and the result is at least 5.
class GuiAbilityCostTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        using db::test::Row;
        db::test::addSheet("r_item", {Row{"i_abi", {{"u8ItemCategory", "5"}}}});
        db::test::addSheet("r_bt_abi_grow", {{"fire", {}}});
        db::test::addSheet("r_item_abi", {{"i_abi", {{"sAbilityId", "fire"}, {"u4Lv", "1"}}}});
        // Each row leads to a different answer: "fire" lies below the minimum of 5 and "dear"
        // above it, "whole" has the -1, and kinds 16 and 27 are the linked ability and use class
        // 7.
        db::test::addSheet("r_bt_ability",
                           {{"fire", {{"u8AbilityKind", "3"}, {"i17QvtCount", "3"}, {"u1ComAbility", "1"}}},
                            {"dear", {{"u8AbilityKind", "3"}, {"i17QvtCount", "12"}}},
                            {"whole", {{"u8AbilityKind", "3"}, {"i17QvtCount", "-1"}}},
                            {"linked", {{"u8AbilityKind", "16"}, {"i17QvtCount", "3"}}},
                            {"class7", {{"u8AbilityKind", "27"}, {"i17QvtCount", "3"}}}});
        db::DatabasePartyManager::createInstance();
        db::DatabaseAbilityItemManager::createInstance();
        db::DatabaseAbilityItemManager::instance()->resolveRecords();
    }
    void TearDown() override {
        db::DatabaseAbilityItemManager::destroyInstance();
        db::DatabasePartyManager::destroyInstance();
        DbSheetTest::TearDown();
    }
};

TEST_F(GuiAbilityCostTest, LinkedAbilitiesTheWholeGaugeAndTheItemsAdjustment) {
    const FixedName abi = name("i_abi");
    ASSERT_TRUE(db::addItem(&abi, 1, 0));
    const FixedName owned = db::DatabasePartyManager::instance()->itemBags().getEntry(5, 0).name;
    db::AbilityItem* item = db::DatabaseAbilityItemManager::instance()->getItem(db::AbilityId::fromName(owned));
    ASSERT_NE(item, nullptr);
    struct Case {
        const char* ability;
        bool withItem;
        std::int32_t adjust, cost;
    };
    // With an item the adjustment is added first and the minimum applied after: 3 + 4 gives 7, 3 -
    // 2 gives 1 and is raised to 5, and 12 - 4 stays 8. The special answers come before that sum,
    // or "whole" with 4 would give 5 in place of -1.
    const Case cases[] = {
        {"fire", false, 0, 3},    // no item: the raw cost, below 5 as it is
        {"fire", true, 0, 5},     // with one: at least 5
        {"fire", true, 4, 7},
        {"fire", true, -2, 5},
        {"dear", true, 3, 15},
        {"dear", true, -4, 8},
        {"whole", true, 4, -1},   // the whole gauge passes
        {"linked", true, 4, -3},
        {"class7", false, 0, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ability) + " " + std::to_string(c.adjust));
        db::AbilityItem::Stored stored = item->stored();
        // The adjustment is a signed byte, so it can lower a cost as well. Every case writes it
        // anew, which replaces the value left by the case before.
        stored.costAdjust = std::int8_t(c.adjust);
        item->restore(stored);
        db::BattleAbilityInfo row;
        ASSERT_TRUE(row.assign(name(c.ability)));
        EXPECT_EQ(util::getAbilityCost(row, c.withItem ? owned : FixedName{}), c.cost);
    }
    // A name that is no ability id adds nothing, and still gives at least 5.
    db::BattleAbilityInfo fire;
    ASSERT_TRUE(fire.assign(name("fire")));
    // The minimum depends on a name being given, not on an item being found: the raw cost of 3
    // becomes 5 here, whereas the empty name above left it at 3.
    EXPECT_EQ(util::getAbilityCost(fire, name("it_potion")), 5);
    EXPECT_EQ(util::getAbilityCost(fire, db::AbilityId::fromSlot(300).getName()), 5) << "an empty slot";
}

// The monster book's entries: a row's own entry, else the name read as an entry ('k' first;
// none for names beginning with 'w'); the state of a row by its entry and what is known.
class GuiBookEntryTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        // The rows differ in one point each: m002 names no entry of its own, m004 has race 76, and
        // m005 names an entry that r_bt_chspec does not know. The entry bs_one is itself a row
        // with index 6, apart from the index 1 of m001.
        db::test::addSheet("r_monsbk", {{"m001", {{"sOriginalSpec", "bs_one"}, {"u9SaveIndex", "1"}}},
                                        {"m002", {{"u9SaveIndex", "2"}}},
                                        {"w003", {{"u9SaveIndex", "3"}}},
                                        {"m004", {{"sOriginalSpec", "bs_one"}, {"u7NewRace", "76"}}},
                                        {"m005", {{"sOriginalSpec", "nobody"}, {"u9SaveIndex", "5"}}},
                                        {"bs_one", {{"sOriginalSpec", "bs_one"}, {"u9SaveIndex", "6"}}}});
        db::test::addSheet("r_bt_chspec", {{"bs_one", {}}});
        db::DatabaseMenu::createInstance();
    }
    void TearDown() override {
        db::DatabaseMenu::destroyInstance();
        DbSheetTest::TearDown();
    }
};

TEST_F(GuiBookEntryTest, EntryNamesAndStatesAndThePostingQuery) {
    // m002 has no entry of its own, so its 'm' is replaced and k002 results. m004 gives nothing
    // although it names bs_one just as m001 does; its race is what sets it apart. A name without a
    // row and an empty name give an empty entry.
    const std::pair<const char*, const char*> names[] = {
        {"m001", "bs_one"}, {"m002", "k002"}, {"w003", ""}, {"m004", ""}, {"m_none", ""}, {"", ""}};
    for (const auto& [chara, entry] : names) EXPECT_STREQ(util::getBookEntryName(name(chara)).chars, entry) << chara;

    const auto row = [](const char* n) {
        const FixedName key = name(n);
        return db::findMonsterBookRow(&key);
    };
    // State 1 means that the entry exists as a battle character but is not analysed yet, 2 that it
    // is analysed, and 0 that there is no usable entry, which includes a null row.
    EXPECT_EQ(util::getBookState(row("m001")), 1);
    EXPECT_EQ(util::getBookState(row("m002")), 0) << "no entry";
    EXPECT_EQ(util::getBookState(row("m005")), 0) << "its entry is no battle character";
    EXPECT_EQ(util::getBookState(nullptr), 0);
    // All 64 bits are set so that the test does not depend on which of them count as analysed.
    // Index 1 belongs to m001 itself and changes nothing; index 6 belongs to its entry bs_one and
    // lifts the state to 2.
    db::setMonsterMaskAt(1, ~std::uint64_t(0));
    EXPECT_EQ(util::getBookState(row("m001")), 1) << "the mask of the row's own index does not count";
    db::setMonsterMaskAt(6, ~std::uint64_t(0));
    EXPECT_EQ(util::getBookState(row("m001")), 2) << "its entry analysed";
    const FixedName entry = name("bs_one");
    EXPECT_TRUE(db::isAnalysed(&entry));
    // The item operations' posting query: the application marks such posting unavailable.
    EXPECT_FALSE(api::isSnsPostingAvailable());
}

}  // namespace
}  // namespace vireo::gui::test
