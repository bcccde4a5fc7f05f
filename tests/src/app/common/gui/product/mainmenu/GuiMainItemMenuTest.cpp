// The item screens over writer-made sheets and the party's bags: the sort keys by category,
// the sort orders and a sort that stays inside its bag whatever the comparator answers, the
// sort menu's life through its SortMenuInfo, the item cells' setters and colours, the move
// marker, and the item menu's scenarios (moves, exchange, discard, sort, organise, pick).
#include "../../../db/DbSheetFixture.h"
#include "../../GuiWindowResources.h"
#include "../../TextTableWriter.h"

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/product/common/GuiModelViewer.h>
#include <app/common/gui/component/EquipStatusFrame.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/component/GuiMainScrollBar.h>
#include <app/common/gui/util/GuiFontLabelUtil.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/gui/util/CommonParts.h>
#include <app/common/gui/component/GuiFontLabel.h>
#include <app/common/gui/product/hud/GuiBattleHpQvtWindow.h>
#include <app/common/gui/product/mainmenu/GuiMainEquipList.h>
#include <app/common/gui/product/mainmenu/GuiMainItemListCell.h>
#include <app/common/gui/product/mainmenu/GuiMainItemMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainItemSortMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainTopMenu.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/util/GuiItemDetail.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>

#include <util/lib_gf/Ease.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vireo::gui::test {
namespace {

using db::test::Row;

// Stands in for the game's sound output: each play appends a copy of the name, so a test can
// compare what was heard and in what order. The fixture owns the recorder and registers its
// address as the sound port for the length of one test.
class SoundRecorder final : public GuiSoundPort {
public:
    // The flag argument is dropped, so tests can tell sounds apart by name and order but not by
    // how they were requested.
    void play(bool, const FixedName& name) override { names.push_back(name.c_str()); }
    // Empties the journal and answers what it held, so two calls in a row give first the sounds
    // since the last call and then nothing. Tests call it before an action to forget the noise of
    // the setup, and after it to compare.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        // The opening sound of a system window is left out here and not in play(), so an expected
        // list names just the sounds of the tested action. Code reading names directly still sees
        // that sound.
        for (const std::string& n : names)
            if (n != "system_sys_opn") out.push_back(n);
        names.clear();
        return out;
    }
    // Unfiltered and in order of playing. PickingUpAndDroppingExchangesEntries reads its last
    // element without take(), to check the final sound of a series of presses.
    std::vector<std::string> names;
};

// "gr_mainmenu" with the item cell of style 1: root 1188 (with a decide action the item menu's
// column header copies) holding its icon, name, number and count labels; the equipment list's
// row 1308; the status frames' row 1918; the plates 740 and 755 (its label 1263), the bar 907,
// the titled window 1057 and the organise notice 2540 with its label 2541.
std::vector<std::uint8_t> mainMenuBytes() {
    // Each node names its parent by id, with -1 for a root, so a group is a root followed by its
    // children. The ids are the ones the tests and screens look up; changing one here breaks those
    // lookups rather than the writing of the resource.
    grw::Resource r;
    r.components.push_back(guiNode(1, 1188, -1));
    // The action goes on whichever component was pushed last, so this must stay directly after the
    // push of 1188. TheTitlesAndTheColumnHeaderStandOnTheCommonParts plays it on the column
    // header, which takes it over from the cell.
    r.components.back().actions.push_back(grw::straightAction("decide", 12, 0.0f, 1.0f, 10));
    // The name label 1204 alone is shifted, to x 40, leaving room for the icon on its left; all
    // four sit at y 4. A label's tail carries its text style, here the default one.
    for (const std::int32_t id : {1843, 1204, 1844, 2160}) {
        grw::Component label = guiNode(5, id, 1188, id == 1204 ? 40.0f : 0.0f, 4.0f);
        label.tail = grw::textStyle(grw::TextStyle{});
        r.components.push_back(label);
    }
    // The equipment list's row 1308 with its icon 2065 and name 1324.
    r.components.push_back(guiNode(1, 1308, -1));
    // Same pattern as the item cell: the name 1324 stands at x 29 and the icon 2065 at x 4.
    for (const std::int32_t id : {2065, 1324}) {
        grw::Component label = guiNode(5, id, 1308, id == 1324 ? 29.0f : 4.0f, 4.0f);
        label.tail = grw::textStyle(grw::TextStyle{});
        r.components.push_back(label);
    }
    // The status frames' row with its five columns.
    r.components.push_back(guiNode(1, 1918, -1));
    // The columns are 60 pixels apart, placed from the id: 1919 lands at x 0, 1920 at 60 and 1923
    // at 240. The ids must therefore stay consecutive for this formula to hold.
    for (const std::int32_t id : {1919, 1920, 1921, 1922, 1923}) {
        grw::Component label = guiNode(5, id, 1918, float(id - 1919) * 60.0f, 0.0f);
        label.tail = grw::textStyle(grw::TextStyle{});
        r.components.push_back(label);
    }
    // Each pair is a root plate and its one label. The tests find the label of 740 as the plate's
    // last child, while 1263 and 2541 are looked up by their ids, so those two must keep their
    // numbers.
    for (const auto& [plate, labelId] : {std::pair{740, 7401}, std::pair{755, 1263}, std::pair{2540, 2541}}) {
        r.components.push_back(guiNode(1, plate, -1));
        grw::Component label = guiNode(5, labelId, plate, 8.0f, 2.0f);
        label.tail = grw::textStyle(grw::TextStyle{});
        r.components.push_back(label);
    }
    // A bare node without children is enough, since the tests ask just for its presence and
    // position: as the bar under the item menu's column titles and as the frame under the
    // equipment list's window.
    r.components.push_back(guiNode(1, 907, -1));
    // The titled window 1057 with its wide title 1058 in the glyph font.
    r.components.push_back(guiNode(1, 1057, -1));
    // Node kind 6 is used here where the other labels use kind 5. The equipment list test casts
    // this node with asFontLabel and expects a result, so it has to be a glyph-font label.
    grw::Component wide = guiNode(6, 1058, 1057);
    wide.tail = grw::textStyle(grw::TextStyle{});
    r.components.push_back(wide);
    return grw::writeResource(r).bytes;
}

// Builds a small game database and a GUI with hand-written resources for each test, then takes
// both down again. Tests fill the bags with add() or setEntry(), open a screen with openMenu(),
// drive it with press() and frame(), and read the result from the bags, the screen's accessors and
// the sound journal.
class GuiItemScreensTest : public GuiSystemWindowTest {
protected:
    // The order matters: region settings and packages are in place before the base class sets up
    // the GUI, and the sheets are added before the database managers that look records up in them.
    // TearDown undoes the steps largely in reverse.
    void SetUp() override {
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        packages()["font"] = package({{"wfnt18t", testFontMetrics()}, {"wfnt28t", testFontMetrics()}});
        packages()["system"] = package({{"gr103", systemWindowBytes()}, {"gr_mainmenu", mainMenuBytes()}});
        GuiSystemWindowTest::SetUp();
        initDebugLog();
        // The debug log switch is global and outlives the test, so its old state is kept for
        // TearDown. The log is turned on because one test searches the captured debug output for a
        // message.
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        // The second argument of item() is the sheet's category, which is not always the bag a
        // piece lands in. The garments cos_a to cos_c say 2 here, like the accessories, yet they
        // are found in bag 8, because their "r_itemwp" rows carry weapon kind 2.
        db::test::addSheet("r_item", {item("wea_a", 1), item("wea_b", 1), item("wea_c", 1), item("shi_a", 9),
                                      item("cos_a", 2), item("acc_a", 2), item("acc_d", 2), item("cos_b", 2), item("cos_c", 2), Row{"i_abi", {{"u8ItemCategory", "5"}}},
                                      Row{"i_abi2", {{"u8ItemCategory", "5"}}}, item("herb", 0)});
        // The values are chosen for the sort tests: wea_a and wea_c share attack 30 and wea_b has
        // 50, so sorting by attack meets both a clear winner and a tie. acc_d is the one piece
        // here with an ability, which the detail test reads.
        db::test::addSheet("r_itemwp", {{"wea_a", {{"i16AttackModVal", "30"}, {"u4WeaponKind", "1"}}},
                                        {"wea_b", {{"i16AttackModVal", "50"}, {"u4WeaponKind", "1"}}},
                                        {"wea_c", {{"i16AttackModVal", "30"}, {"u4WeaponKind", "1"}}},
                                        {"shi_a", {{"u4WeaponKind", "3"}}},
                                        {"cos_a", {{"u4WeaponKind", "2"}}},
                                        {"acc_d", {{"sAbility", "guard_up"}}},
                                        {"cos_b", {{"u4WeaponKind", "2"}, {"sDefStyleName", "look_b"}}},
                                        {"cos_c", {{"u4WeaponKind", "2"}, {"sDefStyleName", "look_c"}}}});
        // The record behind acc_d's ability. Its name and help ids lead to "Guard up" and "Takes
        // less damage." in the text table below, the two strings the detail window is checked for.
        db::test::addSheet("r_btautoablty", {{"guard_up",
                                              {{"sStringResId", "$ab_guard"},
                                               {"sInfoStResId", "$ab_guard_h"},
                                               {"u9AutoAblKind", "100"},
                                               {"i16AutoAblArgInt0", "5"}}}});
        db::test::addSheet("r_bt_abi_grow", {{"fire", {}}});
        // Both ability items carry the same ability at different levels, 3 and 1, so a sort by
        // level can tell them apart while anything derived from the ability itself is equal.
        db::test::addSheet("r_item_abi", {{"i_abi", {{"sAbilityId", "fire"}, {"u4Lv", "3"}}},
                                          {"i_abi2", {{"sAbilityId", "fire"}, {"u4Lv", "1"}}}});
        db::test::addSheet("r_bt_ability", {{"fire", {{"u8AbilityKind", "3"}, {"u1ComAbility", "1"}}}});
        db::DatabasePartyManager::createInstance();
        db::DatabaseEquipmentManager::createInstance();
        db::DatabaseAbilityItemManager::createInstance();
        // Runs after "r_item_abi" and "r_bt_ability" have been added, so that the manager finds
        // these rows when it resolves its records.
        db::DatabaseAbilityItemManager::instance()->resolveRecords();
        db::DatabaseMenu::createInstance();
        // The two texts with byte codes are built with an explicit length, 14 and 11 bytes, which
        // counts each escape as one byte. Tests search just the plain words around the codes, such
        // as "is worn". An id without a row here, like "$f_ite_txt_03a", can still be compared as
        // an id.
        texts = plainTable({{"$f_ite_21", std::string("Throw away \xf4\x40?", 14)},
                            {"$f_ite_mes_00", std::string("\xf4\x40 is worn.", 11)},
                            {"$sys_yes", "Yes"},
                            {"$f_eqp_06", ": "},
                            {"$f_ite_mes_01", "Nothing more to tell."},
                            {"$ab_guard", "Guard up"},
                            {"$ab_guard_h", "Takes less damage."},
                            {"$f_menu_65", "Items"},
                            {"$f_ite_mtxt_03", "NAME"},
                            {"$f_ite_mtxt_07", "QTY"},
                            {"$f_equ_mtxt_04", "Weapons"},
                            {"$f_ite_txt_03w", "Too many weapons"},
                            {"$f_equ_mtxt_06", "Accessories"},
                            {"$sys_no", "No"}});
        // A fatal failure in SetUp makes the test framework skip the test body but still run
        // TearDown, so TearDown has to cope with the sound port not having been set.
        ASSERT_EQ(manager->addTextData(FixedName::fromText("msg"), texts.data(), texts.size()), 0);
        setGuiSoundPort(&sounds);
    }
    void TearDown() override {
        // The port holds the address of a member of this fixture, so it is cleared before anything
        // else is taken down and cannot outlast the recorder.
        setGuiSoundPort(nullptr);
        // The GUI goes before the database managers, so that screens still alive are destroyed
        // while the data they read exists. The managers then follow in the exact reverse of their
        // creation.
        GuiSystemWindowTest::TearDown();
        db::DatabaseMenu::destroyInstance();
        db::DatabaseAbilityItemManager::destroyInstance();
        db::DatabaseEquipmentManager::destroyInstance();
        db::DatabasePartyManager::destroyInstance();
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
        main::testing::resetRegionSettings();
    }
    // One "r_item" row holding nothing but a category; the sheet writer takes numbers as text.
    static Row item(const char* name, int category) { return {name, {{"u8ItemCategory", std::to_string(category)}}}; }
    static db::ItemBagSet& bags() { return db::DatabasePartyManager::instance()->itemBags(); }
    // Adds pieces (one entry each) and answers their bag entry names.
    static std::vector<FixedName> add(const std::vector<const char*>& names) {
        std::vector<FixedName> out;
        for (const char* n : names) {
            FixedName name = FixedName::fromText(n);
            // Adds a count of 1 per call, so a name given twice makes two separate pieces. The
            // check is an EXPECT because the fatal ASSERT form cannot be used in a function that
            // returns a value; a refused piece is reported by name and the loop goes on.
            EXPECT_TRUE(db::addItem(&name, 1, 0)) << n;
        }
        return out;
    }
    // Lists a bag as item names, in bag order. It walks the size including the overflow, so pieces
    // above the bag's capacity are seen, and it skips empty entries, so gaps do not show in the
    // result. Bag entries hold piece names, hence the step through ItemRef back to names like
    // "wea_a".
    static std::vector<std::string> resolved(std::int32_t category) {
        std::vector<std::string> out;
        for (std::int32_t i = 0; i < bags().getSizeWithOver(category); ++i) {
            const FixedName entry = bags().getEntry(category, i).name;
            if (entry.isEmpty()) continue;
            out.push_back(db::ItemRef(category, entry).getResolvedName().c_str());
        }
        return out;
    }
    // Opens the menu, lets three frames pass so it accepts buttons, and forgets the sounds of
    // opening. The caller owns the result and deletes it at the end of the test.
    GuiMainItemMenu* openMenu(GuiProduct* parent, std::int32_t mode, std::int32_t category) {
        auto* menu = new GuiMainItemMenu(parent, mode, category);
        menu->open(true, true);
        for (int i = 0; i < 3; ++i) frame();
        sounds.take();
        return menu;
    }
    // Answers null both for an id that is not found and for a product of another kind. Callers
    // dereference the result directly, so they first assert that the id they pass is at least 0.
    GuiMessageWindow* window(std::int32_t id) { return dynamic_cast<GuiMessageWindow*>(manager->findProduct(id, false)); }
    // Moves the category cursor to the category's row.
    void toCategory(GuiMainItemMenu* menu, std::int32_t category) {
        // Use this with the cursor on the category list; once the menu is in its item list, the
        // same button moves through the items. Twelve presses cover the nine categories of the
        // normal mode, and the bound ends the search when the category is not listed. The
        // assertion then leaves this helper alone, not the calling test.
        for (int i = 0; i < 12 && menu->currentCategory() != category; ++i) menu->onButtons(io::pad::kLeftButtonDown, 0, 0);
        ASSERT_EQ(menu->currentCategory(), category);
        sounds.take();
    }
    // A fresh press: the buttons are set in all three arguments. A button that is merely held is
    // written out as onButtons(0, b, b), and the item list treats the two differently at its ends.
    void press(GuiMainItemMenu* menu, std::uint32_t buttons) { menu->onButtons(buttons, buttons, buttons); }

    bool logWasOn_ = false;
    // Handed to the GUI by address in SetUp, so it must stay a member and not become a temporary.
    SoundRecorder sounds;
    // Kept as a member so that the text bytes handed to the manager exist as long as the test
    // runs.
    std::vector<std::uint8_t> texts;
};

TEST_F(GuiItemScreensTest, SortKeysFollowTheCategoryAndSubKind) {
    // A bag category with its sub kind, and the sort keys expected in menu order.
    struct Case {
        std::int32_t category, subKind;
        std::vector<std::uint32_t> keys;
    };
    // Keys 2 and 1 head each row, and the category adds its own behind them. In category 5 the sub
    // kind decides as well: 0 and 1 give 4, 9, 7, 8 while 3 gives 4, 10, 11 and -1 just 4.
    // Categories 2 and 0 get nothing beyond the shared pair, even with a sub kind of 2.
    const Case cases[] = {
        {1, -1, {2, 1, 5, 6, 7}}, {9, 0, {2, 1, 13, 14, 15}}, {8, 3, {2, 1, 3, 16}},  {5, 0, {2, 1, 4, 9, 7, 8}},
        {5, 1, {2, 1, 4, 9, 7, 8}}, {5, 2, {2, 1, 4, 12}},     {5, 3, {2, 1, 4, 10, 11}}, {5, -1, {2, 1, 4}},
        {2, -1, {2, 1}},          {0, 2, {2, 1}},
    };
    for (const Case& c : cases) {
        std::uint32_t keys[GuiMainItemSortMenu::kMaxKeys] = {};
        // keysFor fills the caller's array and answers how many keys it wrote, so the array needs
        // kMaxKeys places and just the first n are compared.
        const std::int32_t n = GuiMainItemSortMenu::keysFor(c.category, c.subKind, keys);
        EXPECT_EQ(std::vector<std::uint32_t>(keys, keys + n), c.keys) << c.category << "/" << c.subKind;
    }
    EXPECT_STREQ(GuiMainItemSortMenu::keyText(2), "$f_ite_05");
    EXPECT_STREQ(GuiMainItemSortMenu::keyText(16), "$f_ite_40");
    // 17 is one past the highest key. It gives an empty string, not null, so the result can be
    // drawn or compared without a check.
    EXPECT_STREQ(GuiMainItemSortMenu::keyText(17), "");
}

TEST_F(GuiItemScreensTest, SortOrdersAreTotalAndRepeatable) {
    // Attack 30, 50 and 30: key 5 must give wea_b first and then settle the tie between wea_a and
    // wea_c by name.
    add({"wea_a", "wea_b", "wea_c"});
    // Key 5: the larger attack first; equal attacks by name, then by id.
    ASSERT_TRUE(GuiMainItemSortMenu::sortBag(1, 5));
    const std::vector<std::string> once = resolved(1);
    EXPECT_EQ(once, (std::vector<std::string>{"wea_b", "wea_a", "wea_c"}));
    // Sorting a bag that is already in order must change nothing; an order that left ties open
    // could swap wea_a and wea_c here.
    ASSERT_TRUE(GuiMainItemSortMenu::sortBag(1, 5));
    EXPECT_EQ(resolved(1), once);
    ASSERT_TRUE(GuiMainItemSortMenu::sortBag(1, 1));
    EXPECT_EQ(resolved(1), (std::vector<std::string>{"wea_a", "wea_b", "wea_c"}));

    // i_abi2 has level 1 and i_abi level 3, so key 4 sorts upwards, opposite to the attack key,
    // which puts the largest value first.
    add({"i_abi2", "i_abi"});
    ASSERT_TRUE(GuiMainItemSortMenu::sortBag(5, 4));
    EXPECT_EQ(resolved(5), (std::vector<std::string>{"i_abi2", "i_abi"})) << "key 4 puts the lowest level first";
    ASSERT_TRUE(GuiMainItemSortMenu::sortBag(5, 10));
    // The order itself is not fixed by the test; it is kept just to show that key 11 arrives at
    // the same one.
    const std::vector<std::string> byTen = resolved(5);
    ASSERT_TRUE(GuiMainItemSortMenu::sortBag(5, 11));
    EXPECT_EQ(resolved(5), byTen) << "keys 10 and 11 give the same order";
    // An unknown key is refused with false instead of falling back to some default order.
    EXPECT_FALSE(GuiMainItemSortMenu::sortBag(1, 17));
}

// Key 16 orders garments by the sixteen bits at byte 48 of their "r_itemwp" rows, the smallest
// first, names breaking ties.
TEST_F(GuiItemScreensTest, GarmentsSortByTheWordAtByte48OfTheirRowsSmallestFirst) {
    // Added out of name order, so a sort that did nothing would not pass for a name order by
    // accident.
    add({"cos_c", "cos_a", "cos_b"});
    // Reads the two bytes as one little-endian number: bytes 0x02 and 0x01 would give 0x0102,
    // which is 258. A missing record is reported and then counts as 0, so the test goes on instead
    // of reading through null.
    auto look = [](const FixedName& entry) {
        const db::EquipmentEntry* e = db::DatabaseEquipmentManager::instance()->getEntry(db::EquipmentId::fromName(entry));
        EXPECT_NE(e->equipRecord, nullptr);
        return e->equipRecord ? std::uint32_t(e->equipRecord[48] | e->equipRecord[49] << 8) : 0u;
    };
    ASSERT_TRUE(GuiMainItemSortMenu::sortBag(8, 16));
    std::vector<std::uint32_t> values;
    for (std::int32_t i = 0; i < 3; ++i) values.push_back(look(bags().getEntry(8, i).name));
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << values[0] << " " << values[1] << " " << values[2];
    // Without this, three equal values would pass the check above and prove nothing about the key.
    // In a sorted row, a first value different from the last shows that at least two rows differ.
    EXPECT_NE(values.front(), values.back()) << "the rows differ there";
    const std::vector<std::string> once = resolved(8);
    ASSERT_TRUE(GuiMainItemSortMenu::sortBag(8, 16));
    EXPECT_EQ(resolved(8), once);
}

// A bag's entries with guard entries on both sides: a sort reading or writing outside the
// bag shows in the guards (and under the address sanitizer at once).
TEST_F(GuiItemScreensTest, ASortStaysInsideItsBagWhateverTheComparatorAnswers) {
    constexpr std::int32_t kSize = 40, kGuard = 8;
    // A fixed seed, so a failing round comes back with the same contents and the same comparator
    // answers on the next run.
    std::mt19937 random(229);
    // The comparator is passed as a plain function pointer and so cannot capture anything; it
    // reaches the generator through this static pointer. The pointer is assigned in a statement of
    // its own because a static is initialised just once, and a repeated run in the same process
    // would otherwise use the former run's dead generator.
    static std::mt19937* shared = nullptr;
    shared = &random;
    // Answers -1, 0 or 1 at random, so it contradicts itself: a may come before b and b before a.
    // A sort that trusts the comparator to stop its inner loops would run past the ends of the
    // bag.
    auto inconsistent = [](const db::ItemBagEntry&, const db::ItemBagEntry&) -> std::int32_t {
        return std::int32_t((*shared)() % 3) - 1;
    };
    add({"wea_a", "wea_b"});
    const FixedName real[2] = {bags().getEntry(1, 0).name, bags().getEntry(1, 1).name};
    for (int round = 0; round < 1000; ++round) {
        // 56 entries, of which the bag sees 8 to 47. Entries 0 to 7 and 48 to 55 are guards that
        // the sort has no business touching.
        std::vector<db::ItemBagEntry> storage(kSize + 2 * kGuard);
        for (auto& e : storage) e = db::ItemBagEntry{FixedName::fromText("guard"), 7, 7};
        db::ItemBag bag("test", kSize, 0, 0, false, storage.data() + kGuard);
        // 0 to 39 entries are set, so the rounds cover bags from no set entries up to nearly full
        // ones.
        const std::int32_t n = std::int32_t(random() % kSize);
        for (std::int32_t i = 0; i < n; ++i) {
            // Real weapons, weapons without records and empty entries.
            const std::uint32_t pick = random() % 4;
            // One draw in four each for a weapon with records, a piece id from 400 to 449, an item
            // name such as "x3" that no sheet has, and an empty name. The real comparator thus
            // meets names it can look up beside names it cannot.
            const FixedName name = pick == 0   ? real[random() % 2]
                                   : pick == 1 ? db::EquipmentId::getName(400 + std::int32_t(random() % 50))
                                   : pick == 2 ? FixedName::fromText(("x" + std::to_string(random() % 9)).c_str())
                                               : FixedName{};
            bag.setEntry(i, name, name.isEmpty() ? 0 : 1);
        }
        // The unary plus turns the lambda into the function pointer that sort takes. The menu's
        // own comparator then runs over whatever arrangement the random one has left.
        bag.sort(+inconsistent);
        bag.sort(&GuiMainItemSortMenu::compareByParameter);
        // Checks the eight guards before the bag and the eight behind it. The assertion is fatal,
        // so the first damaged round ends the test and names its number.
        for (std::int32_t g = 0; g < kGuard; ++g) {
            ASSERT_STREQ(storage[g].name.c_str(), "guard") << "round " << round;
            ASSERT_STREQ(storage[kGuard + kSize + g].name.c_str(), "guard") << "round " << round;
        }
    }
}

TEST_F(GuiItemScreensTest, TheSortMenusKeysArePopupRowsThatWrapAndGrowUnderTheBigFont) {
    // Set before the menu is opened, since the lists read the font size when they are built and
    // not while they run.
    manager->setLargeFont(true);
    SortMenuInfo info(nullptr);
    // Category 5 with sub kind 0 has six keys, the count asserted below. The info object owns the
    // menu's life, so the menu is fetched from it and is not deleted here.
    info.open(5, 0, nullptr);
    GuiMainItemSortMenu* menu = info.menu();
    ASSERT_NE(menu, nullptr);
    // Enough frames for the opening and for the cursor row to reach its full size; a check made
    // earlier would catch the row half grown.
    for (int i = 0; i < 20; ++i) frame();
    ASSERT_EQ(menu->keyCount(), 6);
    GuiMainItemSortMenu::ListBox* list = menu->listBox();
    EXPECT_TRUE(list->popupEnabled);
    EXPECT_TRUE(list->highlight) << "the active menu grows its cursor row";
    EXPECT_FLOAT_EQ(list->rowScale[0], GuiMainItemSortMenu::ListBox::kGrownScale);
    // From key 0 upwards the cursor goes to 5, the last of six. Since all six rows are on screen
    // at once, the view must not start to slide.
    EXPECT_TRUE(menu->selectPreviousKey());
    EXPECT_EQ(menu->cursor(), 5) << "up from the first key wraps";
    EXPECT_FALSE(list->scrolling) << "six keys fit: nothing scrolls";
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_FLOAT_EQ(list->rowScale[5], GuiMainItemSortMenu::ListBox::kGrownScale);
    EXPECT_FLOAT_EQ(list->rowScale[0], 1.0f);
    // The cursor rectangle must come from the list, which knows where a row stands while its
    // neighbours grow; a position worked out from a fixed row height would drift away from it.
    GuiProduct::Vector at{}, cell{};
    menu->getCursorRect(&at);
    list->getCursorPosition(cell);
    EXPECT_FLOAT_EQ(at.y, cell.y);
    EXPECT_FLOAT_EQ(at.w, 1.0f);
    EXPECT_FALSE(menu->cell(5)->flags & kObjectHidden);
    info.close();
    manager->setLargeFont(false);
}

TEST_F(GuiItemScreensTest, TheSortMenuLivesThroughItsInfo) {
    // Counts how often the menu reports a finished sort. It is declared ahead of the info object
    // that points to it, so it outlives that object.
    struct Owner final : SortMenuInfo::IExecSortEvent {
        void onSortExecuted() override { ++sorts; }
        int sorts = 0;
    } owner;
    // The field HUD's HP window (its menu part needs resources the test has not).
    manager->createFieldMenu();
    frame();
    GuiBattleHpQvtWindow* hp = manager->getHpQvtWindow();
    ASSERT_NE(hp, nullptr);
    // A mode other than 1, so that both the switch to 1 under the menu and the return to the
    // former mode can be seen.
    hp->setDisplayMode(3);
    add({"wea_a", "wea_b"});
    {
        SortMenuInfo info(&owner);
        info.open(1, -1, nullptr);
        GuiMainItemSortMenu* first = info.menu();
        ASSERT_NE(first, nullptr);
        // Category 1 has the keys 2, 1, 5, 6 and 7, which is why two steps down from the top later
        // reach key 5.
        EXPECT_EQ(first->keyCount(), 5);
        EXPECT_EQ(hp->getDisplayMode(), 1) << "the HP window shows mode 1 under the menu";
        EXPECT_EQ(sounds.take(), (std::vector<std::string>{"menu_pge_sikaku"}));
        const std::int32_t firstId = first->getId();
        // Opening again without closing replaces the menu. The old one is looked up by its id and
        // not by the pointer, which is dead once the product has gone.
        info.open(1, -1, nullptr);
        for (int i = 0; i < 3; ++i) frame();
        EXPECT_EQ(manager->findProduct(firstId, false), nullptr) << "a second open closes the first";
        ASSERT_NE(info.menu(), nullptr);
        for (int i = 0; i < 3; ++i) frame();
        sounds.take();
        // Movement goes in the second argument and confirm or cancel in the first. Two steps take
        // the cursor from index 0 to index 2, which holds key 5 in this category.
        info.onButtons(0, io::pad::kLeftButtonDown);
        info.onButtons(0, io::pad::kLeftButtonDown);
        EXPECT_EQ(info.menu()->key(info.menu()->cursor()), 5u);
        // Sorts bag 1 by attack, so wea_b with 50 moves ahead of wea_a with 30, and the owner is
        // told once.
        info.onButtons(io::confirmButtonMask, 0);
        EXPECT_EQ(owner.sorts, 1);
        EXPECT_EQ(resolved(1), (std::vector<std::string>{"wea_b", "wea_a"}));
        ASSERT_NE(info.menu(), nullptr) << "the menu stays open after a sort";
        std::vector<std::string> heard = sounds.take();
        EXPECT_EQ(heard, (std::vector<std::string>{"menu_cusor2", "menu_cusor2", "menu_sort"}));
        info.onButtons(io::cancelButtonMask, 0);
        for (int i = 0; i < 20; ++i) frame();
        EXPECT_EQ(info.menu(), nullptr);
        // Mode 3 has to survive two open calls. If the second one had stored the mode shown at
        // that moment, closing would have put back 1.
        EXPECT_EQ(hp->getDisplayMode(), 3) << "closing gives the former mode back";
    }
}

TEST_F(GuiItemScreensTest, ItemCellSettersAndColours) {
    // A cell on its own, outside a list, so that each setter can be checked without the list
    // filling it again.
    GuiMainItemListCell cell(1, 300);
    ASSERT_NE(cell.nameLabel(), nullptr);
    ASSERT_NE(cell.countLabel(), nullptr);
    struct Case {
        std::int32_t count;
        float scale;
    };
    // Counts of two digits keep their full width, and from 100 on the label is squeezed to two
    // thirds so that three digits fit where two did: 3 times 2/3 is 2.
    for (const Case& c : {Case{100, 0.6666667f}, Case{99, 1.0f}, Case{250, 0.6666667f}}) {
        cell.setCount(c.count);
        EXPECT_FLOAT_EQ(cell.countLabel()->scaleX, c.scale) << c.count;
    }
    // 25 characters of 10 pixels: above 220, within 264.
    const std::string name(25, 'n');
    cell.setName(name.c_str());
    EXPECT_LT(cell.nameLabel()->scaleX, 1.0f) << "with a count the name has 220 pixels";
    // The name is 250 pixels wide, so the scale is 220 / 250 = 0.88. The product is checked
    // instead of the number, so the test holds for any measured width above the limit.
    EXPECT_NEAR(cell.nameLabel()->scaleX * float(cell.nameWidth()), 220.0f, 0.01f);
    // Removing the count has to fit the name again without a new setName call: 250 pixels are now
    // under the limit of 264 and the squeeze must go.
    cell.setCount(-1);
    EXPECT_FLOAT_EQ(cell.nameLabel()->scaleX, 1.0f) << "without a count it has 264";

    // A price is grouped by the language's separator; the same price again leaves the label.
    cell.setPrice(12345);
    const std::string price = cell.numberLabel()->textId;
    // Finding "345" but not "12345" shows that something stands between the thousands and the
    // rest, without tying the test to a certain separator.
    EXPECT_NE(price.find("345"), std::string::npos) << price;
    EXPECT_EQ(price.find("12345"), std::string::npos) << price;
    // The dirty flag is cleared by hand so that a rewrite of the label would set it again. It
    // stays clear for an unchanged price, which spares the list from rebuilding its labels on each
    // refresh.
    cell.numberLabel()->flags &= ~kObjectDirty;
    cell.setPrice(12345);
    EXPECT_EQ(cell.numberLabel()->flags & kObjectDirty, 0u);

    cell.setIcon(3);
    cell.iconLabel()->flags &= ~kObjectDirty;
    cell.setIcon(3);
    EXPECT_EQ(cell.iconLabel()->flags & kObjectDirty, 0u) << "the same icon leaves the label alone";
    // An item carrying an ability shows its icon framed, in the form of its enabled state.
    char expected[16];
    // The icon's text depends on the icon number, the mark and the enabled state together. Each
    // setter therefore has to rebuild the text from all three, and changing one must not lose the
    // other two.
    cell.setEnabled(true);
    cell.setAbilityMark(true);
    EXPECT_STREQ(cell.iconLabel()->textId, util::makeAbilityIconText(expected, 3, true, true));
    cell.setEnabled(false);
    EXPECT_STREQ(cell.iconLabel()->textId, util::makeAbilityIconText(expected, 3, true, false));
    cell.setAbilityMark(false);
    EXPECT_STREQ(cell.iconLabel()->textId, util::makeAbilityIconText(expected, 3, false, false));

    struct Colour {
        bool enabled, mark;
        std::uint8_t first[4], second[4];
    };
    // The mark colours a name in two tones, while a disabled cell is dark grey whether it is
    // marked or not: the enabled state is decided before the mark.
    const Colour colours[] = {
        {true, true, {0xFF, 0xFF, 0xDC, 0xFF}, {0xDC, 0xDC, 0x60, 0xFF}},
        {true, false, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}},
        {false, true, {0x40, 0x40, 0x40, 0xFF}, {0x40, 0x40, 0x40, 0xFF}},
    };
    for (const Colour& c : colours) {
        cell.setAbilityMark(c.mark);
        cell.setEnabled(c.enabled);
        // The name alternates between two texts, so each round hands the label a new one and the
        // colours are read after a real change.
        cell.setName(c.mark ? "marked" : "plain");
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(cell.nameLabel()->colors[0][i], c.first[i]) << c.enabled << c.mark;
            EXPECT_EQ(cell.nameLabel()->colors[1][i], c.second[i]) << c.enabled << c.mark;
        }
    }
}

TEST_F(GuiItemScreensTest, TheMoveMarkerFollowsItsRowOnScreen) {
    const std::int32_t rows = 20;
    // Written straight into bag 3, past addItem, so that the sheet's category for the item does
    // not matter and twenty entries exist whatever addItem would have merged.
    for (int i = 0; i < rows; ++i) bags().setEntry(3, i, FixedName::fromText("herb"), 1);
    GuiMainItemList<14> list;
    list.impl().setCategory(3);
    ASSERT_EQ(list.impl().getCount(), rows);
    list.resetToTop();
    // Picks up row 0. The marker belongs to this list row and not to a place on the screen, which
    // the scrolling below tests.
    list.setMoveSource(0);
    EXPECT_FALSE(list.moveMarker()->flags & kObjectHidden);
    // The first argument is the cursor and the second the top row, against the order in the
    // method's name. With 20 rows and 14 shown, 19 and 6 display rows 6 to 19, so row 0 is out of
    // view.
    list.setTopAndCursor(rows - 1, rows - 14);
    // A step of zero time is enough to place the marker again, because its visibility follows from
    // the top row and not from an animation.
    list.update(0.0f);
    EXPECT_TRUE(list.moveMarker()->flags & kObjectHidden) << "scrolled out";
    list.setTopAndCursor(0, 0);
    list.update(0.0f);
    EXPECT_FALSE(list.moveMarker()->flags & kObjectHidden) << "scrolled back";
    // Half of the 28 pixels by which one row scrolls.
    EXPECT_FLOAT_EQ(list.moveMarker()->position.y, 14.0f);
    list.clearMoveSource();
    EXPECT_TRUE(list.moveMarker()->flags & kObjectHidden);
}

TEST_F(GuiItemScreensTest, TheItemListScrollsEasedAndGrowsTheCursorRowUnderTheBigFont) {
    const std::int32_t rows = 20;
    for (int i = 0; i < rows; ++i) bags().setEntry(3, i, FixedName::fromText("herb"), 1);
    // Both lists in this test copy the font setting when they are constructed. It must be switched
    // before each construction, and switching it later leaves an existing list as it was.
    manager->setLargeFont(true);
    GuiMainItemList<14> list;
    EXPECT_TRUE(list.popupEnabled) << "the big font is read at construction";
    list.impl().setCategory(3);
    list.resetToTop();
    list.highlight = true;
    list.update(62.5f);
    // After 62.5 ms the growth is 62.5 * 1.3333 / 500 = 0.1667, half of the way, so the scale is
    // about 1.1667. Growth is linear in time, unlike the eased scrolling.
    EXPECT_NEAR(list.rowScale[0], 1.0f + 62.5f * 1.3333333730697632f / 500.0f, 1e-4f);
    // The total of 162.5 ms goes beyond the 125 ms the growth takes, so this also checks that the
    // scale stops at its limit.
    list.update(100.0f);
    EXPECT_FLOAT_EQ(list.rowScale[0], GuiVirtualPopupListBox<GuiMainItemListImpl<14>>::kGrownScale)
        << "grown whole in 125 ms";
    EXPECT_FLOAT_EQ(list.cell(0)->root()->scaleY, list.rowScale[0]);
    // Past the last shown row the view slides by one row over 250 ms, eased.
    for (int i = 0; i < 14; ++i) ASSERT_TRUE(list.moveCursorDown(true));
    EXPECT_EQ(list.cursor(), 14);
    EXPECT_TRUE(list.scrolling);
    list.update(125.0f);
    // Half of the time is over, but the position is the eased value of 0.5 and not simply 14
    // pixels.
    EXPECT_NEAR(list.scrollPos, 28.0f * Gf::easeSineIn(0.5f), 1e-3f);
    list.update(125.0f);
    EXPECT_FALSE(list.scrolling);
    // The top row changes when the slide is complete, not when the cursor moves. Until then the
    // distance is carried by scrollPos.
    EXPECT_EQ(list.top(), 1);
    EXPECT_FLOAT_EQ(list.scrollPos, 28.0f);
    list.update(200.0f);
    // rowScale is indexed by the place on screen: list row 14 minus top row 1 is place 13.
    EXPECT_FLOAT_EQ(list.rowScale[13], GuiVirtualPopupListBox<GuiMainItemListImpl<14>>::kGrownScale)
        << "the cursor's row on screen";
    EXPECT_FLOAT_EQ(list.rowScale[0], 1.0f) << "the row left shrinks back";
    // The screen inactive: every row shrinks back.
    list.highlight = false;
    list.update(200.0f);
    for (float s : list.rowScale) EXPECT_FLOAT_EQ(s, 1.0f);
    manager->setLargeFont(false);
    GuiMainItemList<14> plain;
    plain.impl().setCategory(3);
    plain.resetToTop();
    plain.highlight = true;
    plain.update(200.0f);
    EXPECT_FLOAT_EQ(plain.rowScale[0], 1.0f) << "without the big font rows never grow";
}

TEST_F(GuiItemScreensTest, CategoryListAndMoves) {
    add({"wea_a", "wea_b", "wea_c"});
    // Category -1 starts the menu on its category list with no item list entered; the returned
    // menu is deleted at the end.
    GuiMainItemMenu* menu = openMenu(nullptr, 0, -1);
    GuiMainMenuList* list = menu->categoryList();
    ASSERT_EQ(list->count(), 9) << "every bag but 0";
    EXPECT_EQ(list->itemValue(0), 8);
    // An empty category is grey; decide on it is refused.
    EXPECT_EQ(list->itemText(0)->colors[0][0], 0x40);
    EXPECT_EQ(list->itemText(1)->colors[0][0], 0xFF);
    press(menu, io::confirmButtonMask);
    EXPECT_FALSE(menu->inList());
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"system_me_beep"}));
    // Held up wraps in the category list.
    menu->onButtons(0, io::pad::kLeftButtonUp, io::pad::kLeftButtonUp);
    EXPECT_EQ(menu->currentCategory(), 4) << "the last row";
    toCategory(menu, 1);
    press(menu, io::confirmButtonMask);
    ASSERT_TRUE(menu->inList());
    EXPECT_EQ(list->mode(), 2) << "the category list collapses";
    sounds.take();
    // In the item list a held move stops at the last row and a new press wraps.
    for (int i = 0; i < 4; ++i) menu->onButtons(0, io::pad::kLeftButtonDown, io::pad::kLeftButtonDown);
    EXPECT_EQ(menu->itemList()->cursor(), 2);
    press(menu, io::pad::kLeftButtonDown);
    EXPECT_EQ(menu->itemList()->cursor(), 0);
    delete menu;
}

TEST_F(GuiItemScreensTest, TheWeaponUnderTheCursorShowsItsStatusFrame) {
    add({"wea_a", "wea_b"});
    GuiMainItemMenu* menu = openMenu(nullptr, 0, -1);
    toCategory(menu, 1);
    EXPECT_EQ(menu->statusInfo().weaponFrame(), nullptr) << "none outside the list";
    press(menu, io::confirmButtonMask);
    ASSERT_TRUE(menu->inList());
    WeaponStatusFrame* frame = menu->statusInfo().weaponFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getParent(), menu->getRoot());
    EXPECT_FLOAT_EQ(frame->position.y, 171.0f);
    ASSERT_NE(frame->row(0), nullptr);
    // Reads the label anew on each call, since the frame changes its text while the label object
    // stays the same.
    auto value = [&] { return std::string(frame->row(0)->labels[2]->textId); };
    const std::string first = value();
    press(menu, io::pad::kLeftButtonDown);
    // The frame is kept and filled again when the cursor moves, so the pointer taken earlier stays
    // valid for as long as the cursor is on weapons in the list.
    EXPECT_EQ(menu->statusInfo().weaponFrame(), frame);
    EXPECT_NE(value(), first) << "the frame follows the cursor";
    EXPECT_TRUE(value() == "+30" || value() == "+50") << value();
    press(menu, io::cancelButtonMask);
    EXPECT_FALSE(menu->inList());
    EXPECT_EQ(menu->statusInfo().weaponFrame(), nullptr);
    delete menu;
}

TEST_F(GuiItemScreensTest, PickingUpAndDroppingExchangesEntries) {
    add({"wea_a", "wea_b", "wea_c"});
    GuiMainItemMenu* menu = openMenu(nullptr, 0, -1);
    toCategory(menu, 1);
    press(menu, io::confirmButtonMask);
    sounds.take();
    // One way to end a move that began on row 0: the buttons pressed afterwards, the bag order
    // they must leave and the last sound heard.
    struct Case {
        const char* what;
        std::vector<std::uint32_t> buttons;  // after picking up row 0
        std::vector<std::string> order;
        std::string lastSound;
    };
    // The first case shows an exchange and not an insertion: a, b, c becomes c, b, a, while
    // inserting would give b, c, a. Dropping a row on itself and cancelling both keep the order
    // and differ in their sounds.
    const Case cases[] = {
        {"dropped on row 2", {io::pad::kLeftButtonDown, io::pad::kLeftButtonDown, io::confirmButtonMask},
         {"wea_c", "wea_b", "wea_a"}, "menu_itemchange"},
        {"dropped on itself", {io::confirmButtonMask}, {"wea_a", "wea_b", "wea_c"}, "menu_kettei2"},
        {"cancelled", {io::pad::kLeftButtonDown, io::cancelButtonMask}, {"wea_a", "wea_b", "wea_c"}, "menu_cancel2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuiMainItemList<14>* items = menu->itemList();
        // The previous case may have left the cursor on another row, and each case counts its
        // steps from row 0.
        items->setTopAndCursor(0, 0);
        // In the normal mode confirm picks the row up at the first press and drops it at the
        // second.
        press(menu, io::confirmButtonMask);
        ASSERT_EQ(items->moveSource(), 0);
        // The sort button does nothing with a row picked up.
        press(menu, 0x10);
        EXPECT_EQ(menu->sortMenuInfo().menu(), nullptr);
        for (std::uint32_t b : c.buttons) press(menu, b);
        EXPECT_EQ(items->moveSource(), -1) << "the marker goes";
        // A cancel with a row picked up ends the move alone; leaving the list takes another
        // cancel, as below the loop.
        EXPECT_TRUE(menu->inList());
        EXPECT_EQ(resolved(1), c.order);
        ASSERT_FALSE(sounds.names.empty());
        EXPECT_EQ(sounds.names.back(), c.lastSound);
        sounds.take();
        // Put the bag back in name order for the next case.
        GuiMainItemSortMenu::sortBag(1, 1);
        // The bag was sorted behind the menu's back, so the menu is told as the sort menu would
        // tell it and reads its rows again.
        menu->onSortExecuted();
    }
    // The sort button outside the list does nothing; inside it opens the sort menu.
    press(menu, io::cancelButtonMask);
    ASSERT_FALSE(menu->inList());
    press(menu, 0x10);
    EXPECT_EQ(menu->sortMenuInfo().menu(), nullptr);
    press(menu, io::confirmButtonMask);
    press(menu, 0x10);
    EXPECT_NE(menu->sortMenuInfo().menu(), nullptr);
    // Deleted while its sort menu is still open, so destroying the item menu has to deal with that
    // as well.
    delete menu;
}

TEST_F(GuiItemScreensTest, DiscardAsksOnlyForItsKindsAndFeature) {
    add({"wea_a", "i_abi"});
    FixedName shield = FixedName::fromText("shi_a");
    // Weapon 0 is worn.
    const std::int32_t worn = db::EquipmentId::fromName(bags().getEntry(1, 0).name);
    db::DatabaseEquipmentManager::instance()->getEntry(worn)->flags |= db::EquipmentEntry::kWorn;
    GuiMainItemMenu* menu = openMenu(nullptr, 0, -1);

    // Set explicitly, so the test does not depend on the feature's value at the start.
    db::setFeature(4, false);
    toCategory(menu, 1);
    press(menu, io::confirmButtonMask);
    press(menu, 0x40);
    EXPECT_EQ(menu->noticeId(), -1) << "nothing while feature 4 is clear";
    EXPECT_EQ(menu->questionId(), -1);
    db::setFeature(4, true);
    // A worn piece leads to a notice without a choice, and the bag stays as it was; a piece that
    // is free leads to a question, as the ability further down shows.
    press(menu, 0x40);
    ASSERT_GE(menu->noticeId(), 0);
    EXPECT_NE(std::string(window(menu->noticeId())->message()).find("is worn"), std::string::npos);
    EXPECT_EQ(window(menu->noticeId())->getDrawLayer(), 6u) << "over the main menu";
    EXPECT_EQ(resolved(1).size(), 1u) << "a worn weapon stays";
    frame();
    press(menu, io::cancelButtonMask);

    toCategory(menu, 5);
    press(menu, io::confirmButtonMask);
    ASSERT_TRUE(menu->inList());
    press(menu, 0x40);
    ASSERT_GE(menu->questionId(), 0);
    GuiMessageWindow* question = window(menu->questionId());
    EXPECT_NE(std::string(question->message()).find("Throw away"), std::string::npos);
    for (int i = 0; i < 3; ++i) frame();
    // Index 0 is the confirming choice. Nothing is removed before decide() has run and a frame has
    // passed.
    question->setCursorIndex(0);
    question->decide();
    frame();
    EXPECT_TRUE(resolved(5).empty()) << "the first choice removes the ability";
    delete menu;
    (void)shield;
}

TEST_F(GuiItemScreensTest, DiscardingTheLastRowOfAScrolledListKeepsTheCursorOnAFilledRow) {
    db::setFeature(4, true);
    // Sixteen pieces of one item are two more than the fourteen rows on screen, the smallest kind
    // of setup in which removing the last row has to move the view.
    std::vector<const char*> names(16, "wea_a");
    add(names);
    GuiMainItemMenu* menu = openMenu(nullptr, 0, -1);
    toCategory(menu, 1);
    press(menu, io::confirmButtonMask);
    GuiMainItemList<14>* items = menu->itemList();
    // Cursor 15 and top 2: the view is at its end, since 2 + 14 is 16.
    items->setTopAndCursor(15, 2);
    ASSERT_EQ(items->impl().getCount(), 16);
    press(menu, 0x40);
    ASSERT_GE(menu->questionId(), 0);
    for (int i = 0; i < 3; ++i) frame();
    GuiMessageWindow* question = window(menu->questionId());
    question->setCursorIndex(0);
    question->decide();
    frame();
    EXPECT_EQ(items->impl().getCount(), 15);
    // With 15 rows left the highest top row is 15 - 14 = 1 and the last row is 14. A top row left
    // at 2 would show an empty line, and a cursor left at 15 would point behind the last item.
    EXPECT_EQ(items->top(), 1) << "the list scrolls back by one row";
    EXPECT_EQ(items->cursor(), 14);
    EXPECT_FALSE(items->impl().getEntry(items->cursor()).isEmpty());
    EXPECT_NE(std::string(menu->titleText()).find("(15/150)"), std::string::npos) << "the title counts again";
    delete menu;
}

// The screen title, the category title and the column header stand on the common parts; the
// header's labels are glyph-font labels and it plays the first cell's actions with the rows.
TEST_F(GuiItemScreensTest, TheTitlesAndTheColumnHeaderStandOnTheCommonParts) {
    add({"wea_a", "wea_b"});
    GuiMainItemMenu* menu = openMenu(nullptr, 0, -1);
    GuiComponent* header = menu->screenHeader();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->position.x, 425.0f);
    EXPECT_EQ(header->position.y, 88.0f);
    GuiLabel* screenTitle = util::findLastChildLabel(GuiActionObject::findById(header, 740));
    ASSERT_NE(screenTitle, nullptr) << "the title plate 740 under the header";
    EXPECT_STREQ(screenTitle->textId, "Items");

    GuiActionObject* plate = menu->categoryTitlePlate();
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->partsId, 755);
    GuiLabel* categoryTitle = util::findLabel1263(plate);
    ASSERT_NE(categoryTitle, nullptr);
    // The label was fetched before the category changed, so the new text shows that the title is
    // updated in place. The numbers are the pieces held and the bag's size.
    toCategory(menu, 1);
    EXPECT_STREQ(categoryTitle->textId, "Weapons(2/150)");

    GuiFontLabel* column = menu->columnLabel();
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->align, GuiFontLabel::kAlignRight);
    EXPECT_EQ(column->alignWidth, 50);
    EXPECT_EQ(column->position.x, 322.0f);
    EXPECT_STREQ(column->textId, "QTY");
    GuiFontLabel* left = nullptr;
    // Looks for the second glyph-font label among the header's children by leaving out the known
    // one, since the name column's title has no accessor used here.
    for (GuiActionObject* c = menu->columnHeader()->getFirstChild(); c; c = c->getNextSibling())
        if (auto* f = util::asFontLabel(c); f && f != column) left = f;
    ASSERT_NE(left, nullptr) << "the name column's title is a glyph-font label";
    EXPECT_STREQ(left->textId, "NAME");
    EXPECT_EQ(left->spacing, -2);
    EXPECT_NE(GuiActionObject::findById(menu->columnHeader(), 907), nullptr) << "the bar under the titles";
    // The header has to run the same action as the cells so that titles and rows move together.
    menu->columnHeader()->playAction(5);
    EXPECT_TRUE(menu->columnHeader()->isActionPlaying(5)) << "the cell's decide action, copied";
    EXPECT_EQ(menu->organiseTitle(), nullptr) << "only organise mode has the notice";
    delete menu;
}

TEST_F(GuiItemScreensTest, StyleModeListsTheStylesWeaponAndShield) {
    add({"wea_a", "shi_a"});
    const std::int32_t weapon = db::EquipmentId::fromName(bags().getEntry(1, 0).name);
    const std::int32_t shield = db::EquipmentId::fromName(bags().getEntry(9, 0).name);
    // Slot 1 holds the style's weapon and slot 2 its shield; -1 empties a slot.
    db::setStyleEquipment(0, 1, weapon);
    db::setStyleEquipment(0, 2, -1);
    GuiMainItemListImpl<14> impl;
    // The flags and the style must be set before setCategory, which is where the rows are
    // collected. After a change to the style, the same call is made again to collect them anew.
    impl.flags = GuiMainItemListImpl<14>::kStyleMode;
    impl.style = 0;
    impl.setCategory(1);
    // The shield still lies in bag 9, but this mode lists what the style holds and not what the
    // bags contain.
    EXPECT_EQ(impl.getCount(), 1) << "an empty shield slot lists no row";
    EXPECT_EQ(db::EquipmentId::fromName(impl.getEntry(0)), weapon);
    db::setStyleEquipment(0, 2, shield);
    impl.setCategory(1);
    EXPECT_EQ(impl.getCount(), 2);
    EXPECT_EQ(db::EquipmentId::fromName(impl.getEntry(1)), shield);
}

TEST_F(GuiItemScreensTest, DiscardIgnoresGarmentsAndAccessories) {
    db::setFeature(4, true);
    FixedName garment = FixedName::fromText("cos_a");
    ASSERT_TRUE(db::addItem(&garment, 1, 0));
    GuiMainItemMenu* menu = openMenu(nullptr, 0, -1);
    // The category is taken from the piece and not from the sheet, which says 2 while the garment
    // lies in another bag.
    const std::int32_t category = db::ItemRef(garment).getKind();
    toCategory(menu, category);
    press(menu, io::confirmButtonMask);
    ASSERT_TRUE(menu->inList());
    press(menu, 0x40);
    EXPECT_EQ(menu->questionId(), -1);
    EXPECT_EQ(menu->noticeId(), -1);
    delete menu;
}

TEST_F(GuiItemScreensTest, OrganiseKeepsThePlayerUntilEveryBagFits) {
    db::setFeature(4, true);
    // Three weapons in a bag of two and two abilities in a bag of one: each of the two bags is
    // over by one piece, so one removal settles it.
    bags().setSize(1, 2);
    bags().setSize(5, 1);
    add({"wea_a", "wea_b", "wea_c", "i_abi", "i_abi2"});
    ASSERT_TRUE(db::hasOverflowItems(1));
    ASSERT_TRUE(db::hasOverflowItems(5));
    TestScreen* parent = make("#parent");
    frame();
    // The parent has to be open, because the last check is that it leaves its active state.
    parent->open(true, true);
    GuiMainItemMenu* menu = openMenu(parent, GuiMainItemMenu::kOrganiseMode, 1);
    // Given a category, this mode goes straight into the item list, without a press on the
    // category list.
    ASSERT_TRUE(menu->inList());
    EXPECT_EQ(menu->currentCategory(), 1);
    EXPECT_STREQ(menu->organiseTitleText(), "$f_ite_txt_03w");
    ASSERT_NE(menu->organiseTitle(), nullptr);
    EXPECT_EQ(menu->organiseTitle()->position.x, 280.0f);
    GuiLabel* notice = util::asLabel(GuiActionObject::findById(menu->organiseTitle(), 2541));
    ASSERT_NE(notice, nullptr);
    EXPECT_STREQ(notice->textId, "Too many weapons");
    EXPECT_EQ(menu->itemList()->impl().getCount(), 3) << "the overflow is listed";
    // Row 2 is the third weapon, the one beyond the bag's size of two; the rows that fit carry no
    // such mark.
    ASSERT_NE(menu->itemList()->cell(2)->newMarkTag(), nullptr) << "the overflowing entry is new";
    EXPECT_EQ(menu->itemList()->cell(0)->newMarkTag(), nullptr);

    // Cancel is refused with a beep while the bag is still over its size, so the player cannot
    // leave the excess behind.
    press(menu, io::cancelButtonMask);
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"system_me_beep"}));
    EXPECT_TRUE(menu->inList());
    // Discard one weapon (decide asks in this mode).
    press(menu, io::confirmButtonMask);
    // Confirm asks about throwing the row away here, where the normal mode would pick the row up.
    ASSERT_GE(menu->questionId(), 0);
    for (int i = 0; i < 3; ++i) frame();
    GuiMessageWindow* question = window(menu->questionId());
    question->setCursorIndex(0);
    question->decide();
    frame();
    ASSERT_FALSE(db::hasOverflowItems(1));
    sounds.take();
    press(menu, io::cancelButtonMask);
    // With the weapons settled, the same button moves on to the next bag that is over its size
    // instead of leaving the screen, and the notice text changes along with it.
    EXPECT_EQ(menu->currentCategory(), 5) << "on to the abilities";
    EXPECT_STREQ(menu->organiseTitleText(), "$f_ite_txt_03a");
    EXPECT_TRUE(menu->inList());

    // Index 1 is beyond the size of one, so this is the overflowing ability. It is removed through
    // the database and not through the screen, which shows that the menu asks for the overflow at
    // the moment of the cancel.
    FixedName extra = bags().getEntry(5, 1).name;
    db::removeAbility(db::AbilityId::fromName(extra).value());
    ASSERT_FALSE(db::hasOverflowItems(5));
    press(menu, io::cancelButtonMask);
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_NE(parent->stateByte(), GuiProduct::kActive) << "the parent closes after the last";
    delete menu;
}

TEST_F(GuiItemScreensTest, OrganisingACategoryNotListedIsReported) {
    // Created before the menu, since the message is written while the menu opens.
    plat::os::testing::DebugOutputCapture capture;
    GuiMainItemMenu* menu = openMenu(nullptr, GuiMainItemMenu::kOrganiseMode, 0);
    EXPECT_FALSE(menu->inList());
    // The searched text says in Japanese that the category for organising equipment items is
    // invalid. Category 0 is not among the listed ones, so the menu reports it and stays outside
    // the item list.
    EXPECT_NE(capture.Text().find("装備品アイテム整理のカテゴリが不正です"), std::string::npos);
    delete menu;
}

TEST_F(GuiItemScreensTest, PickModeListsTwoCategoriesAndClosesOnAChoice) {
    FixedName herb = FixedName::fromText("herb");
    // Category 0 is left out of the normal mode's list but is one of the two offered here.
    bags().setEntry(0, 0, herb, 2);
    GuiMainItemMenu* menu = openMenu(nullptr, GuiMainItemMenu::kPickMode, -1);
    ASSERT_NE(menu->backdrop(), nullptr);
    ASSERT_EQ(menu->categoryList()->count(), 2);
    EXPECT_EQ(menu->categoryList()->itemValue(0), 3);
    EXPECT_EQ(menu->categoryList()->itemValue(1), 0);
    toCategory(menu, 0);
    press(menu, io::confirmButtonMask);
    ASSERT_TRUE(menu->inList());
    // The first confirm enters the list and the second chooses the row. The product then closes by
    // itself but still exists, so its state can be read and it is deleted here.
    press(menu, io::confirmButtonMask);
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(menu->stateByte(), GuiProduct::kClosed);
    delete menu;
}

TEST_F(GuiItemScreensTest, TheDetailButtonTellsAnItemsAbilitiesOrThatThereIsNone) {
    add({"acc_d", "wea_a"});
    const FixedName piece = bags().getEntry(2, 0).name;
    ASSERT_NE(db::EquipmentId::fromName(piece), -1);
    char text[1024] = {};
    // The same piece under two names: its own entry name from the bag, and the name of the item it
    // was made from. Both must lead to the same ability text.
    for (const FixedName& name : {piece, FixedName::fromText("acc_d")}) {
        SCOPED_TRACE(name.c_str());
        ASSERT_TRUE(util::formatItemDetail(text, sizeof text, 2, name)) << "a piece and an item name alike";
        const std::string detail(text);
        EXPECT_NE(detail.find("Guard up"), std::string::npos) << detail;
        EXPECT_NE(detail.find(": Takes less damage."), std::string::npos) << detail;
    }
    // A category that tells nothing answers false and also clears the buffer, which still held the
    // text of the loop above.
    EXPECT_FALSE(util::formatItemDetail(text, sizeof text, 0, piece)) << "other categories tell nothing";
    EXPECT_STREQ(text, "");
    // The opening functions answer a window id, and -1 when no window was opened, both for a
    // category without details and for an empty bag entry.
    EXPECT_EQ(util::openItemDetail(3, piece), -1);
    EXPECT_EQ(util::openBagItemDetail(2, 5), -1) << "an empty entry";

    GuiMainItemMenu* menu = openMenu(nullptr, 0, -1);
    toCategory(menu, 2);
    // On the category list no item is selected, so the detail button has nothing to describe.
    press(menu, 0x1000);
    EXPECT_EQ(menu->noticeId(), -1) << "nothing outside the list";
    press(menu, io::confirmButtonMask);
    ASSERT_TRUE(menu->inList());
    sounds.take();
    press(menu, 0x1000);
    ASSERT_GE(menu->noticeId(), 0);
    EXPECT_NE(std::string(window(menu->noticeId())->message()).find("Takes less damage."), std::string::npos);
    EXPECT_EQ(window(menu->noticeId())->getDrawLayer(), 6u) << "over the main menu";
    EXPECT_TRUE(sounds.take().empty());
    frame();
    press(menu, io::cancelButtonMask);
    toCategory(menu, 1);
    press(menu, io::confirmButtonMask);
    ASSERT_TRUE(menu->inList());
    sounds.take();
    press(menu, 0x1000);
    ASSERT_GE(menu->noticeId(), 0);
    EXPECT_NE(std::string(window(menu->noticeId())->message()).find("Nothing more to tell."), std::string::npos)
        << "a weapon without abilities";
    // A weapon without abilities still opens a window, with a fixed text and a beep. The accessory
    // before it opened its window without a sound.
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"menu_beep"}));
    delete menu;
}

TEST_F(GuiItemScreensTest, TheStatusToggleTurnsTheWeaponFramesUpgradePageOnceTheFinedFlagIsSet) {
    add({"wea_a"});
    // The sheet text takes its version from the resident schema, so it keeps matching when that
    // schema's version changes. The row gives the flag's name its index, 5, which setting the flag
    // by name depends on.
    db::test::addSheetText("sheet r_eventflag\nversion " + std::to_string(ds::findResidentSchema("r_eventflag")->version) +
                               "\nfield iFlagIndex\nrow flg_sys_fined 5\n",
                           "r_eventflag", "r_eventflag");
    const FixedName fined = FixedName::fromText("flg_sys_fined");
    db::setEventFlag(&fined, 0);
    GuiMainItemMenu* menu = openMenu(nullptr, 0, -1);
    toCategory(menu, 1);
    press(menu, io::confirmButtonMask);
    WeaponStatusFrame* frame = menu->statusInfo().weaponFrame();
    ASSERT_NE(frame, nullptr);
    sounds.take();
    press(menu, 0x4000);
    EXPECT_FALSE(menu->statusInfo().detailShown()) << "nothing before the flag";
    EXPECT_STREQ(menu->statusInfo().getDetailButtonText(), "");
    EXPECT_TRUE(sounds.take().empty());

    // The flag is set while the menu is open and the button text changes at once, so the flag is
    // read on each question and not stored at opening.
    db::setEventFlag(&fined, 1);
    EXPECT_STREQ(menu->statusInfo().getDetailButtonText(), "$f_sty_but_10");
    press(menu, 0x4000);
    EXPECT_TRUE(menu->statusInfo().detailShown());
    EXPECT_TRUE(frame->statusFlags & WeaponStatusFrame::kFlagUpgradeView);
    EXPECT_EQ(menu->statusInfo().weaponFrame(), frame) << "the same frame, shown again";
    // The button text names what the next press would do or show, so it changes with the page:
    // "$f_sty_but_10" before the press and "$f_sty_but_14" after it.
    EXPECT_STREQ(menu->statusInfo().getDetailButtonText(), "$f_sty_but_14");
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"menu_page"}));
    // Leaves the list and enters it again. The toggle belongs to one stay in the list, so the new
    // stay starts on the normal page.
    press(menu, io::cancelButtonMask);
    press(menu, io::confirmButtonMask);
    ASSERT_TRUE(menu->inList());
    EXPECT_FALSE(menu->statusInfo().detailShown()) << "entering a list turns it off";
    ASSERT_NE(menu->statusInfo().weaponFrame(), nullptr);
    EXPECT_FALSE(menu->statusInfo().weaponFrame()->statusFlags & WeaponStatusFrame::kFlagUpgradeView);
    delete menu;
}

// Records what the equipment list reports. The cursor starts at -2 because -1 is a real answer,
// the row for wearing nothing, and the two must not be confused.
struct EquipListener final : GuiMainEquipList::SelectionListener {
    void onCursorMoved(GuiMainEquipList*, std::int32_t id) override { cursor = id; }
    // Kept as a list, so a test can tell a missing decision from a repeated one; an empty list
    // means nothing was decided.
    void onDecided(GuiMainEquipList*, std::int32_t id) override { decided.push_back(id); }
    void onCancelled(GuiMainEquipList*) override { ++cancels; }
    std::int32_t cursor = -2;
    std::vector<std::int32_t> decided;
    int cancels = 0;
};

// Adds an equipment list with a recording listener to the same database and GUI.
class GuiEquipListTest : public GuiItemScreensTest {
protected:
    // The equipment id of the bag entry.
    static std::int32_t idAt(std::int32_t category, std::int32_t index) {
        return db::EquipmentId::fromName(bags().getEntry(category, index).name);
    }
    // Sets the worn flag and nothing else; which style wears the piece is set apart from it with
    // setStyleEquipment.
    static void markWorn(std::int32_t id) {
        db::DatabaseEquipmentManager::instance()->getEntry(id)->flags |= db::EquipmentEntry::kWorn;
    }
    // Like openMenu(): three frames, the opening sounds forgotten, and a result the caller
    // deletes. current is the piece now in the slot, -1 for none, and style says whose slot is
    // being filled.
    GuiMainEquipList* openList(std::int32_t kind, std::int32_t current, std::int32_t style = 0) {
        auto* list = new GuiMainEquipList(&listener, current, 1, kind, 100, style);
        list->open(true, true);
        for (int i = 0; i < 3; ++i) frame();
        sounds.take();
        return list;
    }
    // The listed pieces in row order, with -1 for the row that takes the equipment off, so one
    // comparison checks both the contents and the presence of that row.
    std::vector<std::int32_t> ids(GuiMainEquipList* list) {
        std::vector<std::int32_t> out;
        for (std::int32_t r = 0; r < list->impl().getCount(); ++r) out.push_back(list->impl().id(r));
        return out;
    }
    EquipListener listener;
};

TEST_F(GuiEquipListTest, KindsRouteToTheirBagsAndTexts) {
    struct Case {
        std::int32_t kind, type, category;
        const char *title, *window;
    };
    // Kind, list type and bag are three different numberings. Kinds 3 and 4 keep types of their
    // own but share bag 2, while kinds 6 and 9 share both type 7 and bag 5. The lookups are
    // chained: listTypeOf takes the kind, categoryOf the type.
    const Case cases[] = {
        {0, 0, 8, "$f_equ_mtxt_24", "$f_equ_mtxt_45"}, {1, 1, 1, "$f_equ_mtxt_04", "$f_equ_mtxt_05"},
        {2, 2, 9, "$f_equ_mtxt_25", "$f_equ_mtxt_48"}, {3, 3, 2, "$f_equ_mtxt_06", "$f_equ_mtxt_30"},
        {4, 4, 2, "$f_equ_mtxt_06", "$f_equ_mtxt_30"}, {5, 6, 6, "$f_equ_mtxt_26", "$f_equ_mtxt_46"},
        {6, 7, 5, "$f_equ_mtxt_06", "$f_equ_mtxt_30"}, {9, 7, 5, "$f_equ_mtxt_06", "$f_equ_mtxt_30"},
    };
    for (const Case& c : cases) {
        char title[20], window[20];
        GuiMainEquipList::kindTexts(c.kind, title, window);
        EXPECT_EQ(GuiMainEquipList::listTypeOf(c.kind), c.type) << c.kind;
        EXPECT_EQ(GuiMainEquipListImpl::categoryOf(c.type), c.category) << c.kind;
        EXPECT_STREQ(title, c.title) << c.kind;
        EXPECT_STREQ(window, c.window) << c.kind;
    }
}

// The list's title stands on the common header and its window text on the titled window over
// its frame, both before the rows.
TEST_F(GuiEquipListTest, TheTitleAndTheWindowStandOnTheCommonParts) {
    // No accessory has been added yet, so the list holds just its row for none; the scroll bar
    // check relies on this.
    GuiMainEquipList* list = openList(3, -1);
    GuiComponent* header = list->titleHeader();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->position.x, 420.0f);
    EXPECT_EQ(header->position.y, 251.0f);
    GuiLabel* title = util::findLastChildLabel(GuiActionObject::findById(header, 740));
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->textId, "Accessories");
    GuiActionObject* window = list->titledWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->position.x, 114.0f);
    EXPECT_EQ(window->position.y, 277.0f);
    GuiFontLabel* caption = util::asFontLabel(GuiActionObject::findById(window, 1058));
    ASSERT_NE(caption, nullptr) << "the window's wide title carries the kind's window text";
    GuiActionObject* frame = nullptr;
    // The frame has no accessor here, so it is searched among the root's direct children by its
    // parts id.
    for (GuiActionObject* c = list->getRoot()->getFirstChild(); c; c = c->getNextSibling())
        if (c->partsId == 907) frame = c;
    ASSERT_NE(frame, nullptr) << "the frame under the window";
    EXPECT_EQ(frame->position.x, -848.0f);
    EXPECT_EQ(frame->position.y, 275.0f);
    // The scroll bar shows only once the rows are more than the list shows.
    GuiMainScrollBar* bar = list->scrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->position.x, 1268.0f);
    EXPECT_EQ(bar->getHeight(), 336);
    EXPECT_TRUE(bar->flags & kObjectHidden) << "the none row alone";
    EXPECT_FLOAT_EQ(list->listBox()->getListWidth(), 349.0f);
    EXPECT_EQ(list->listBox()->clipX, 851);
    EXPECT_EQ(list->listBox()->clipWidth, 445);
    EXPECT_EQ(list->listBox()->clipHeight, 336);
    EXPECT_FALSE(list->listBox()->popupEnabled) << "no big font";
    delete list;
    // Fourteen accessories and the row for none make fifteen rows.
    std::vector<const char*> rings(14, "acc_a");
    add(rings);
    list = openList(3, -1);
    bar = list->scrollBar();
    EXPECT_FALSE(bar->flags & kObjectHidden) << "fifteen rows";
    for (int i = 0; i < 14; ++i) list->onButtons(io::pad::kLeftButtonDown, 0, 0);
    EXPECT_TRUE(list->listBox()->scrolling) << "the rows slide to the cursor";
    // One slide of 250 ms takes in all the steps made since the last update. The view of 336
    // pixels holds twelve rows, so with the cursor on row 14 the top row becomes 15 - 12 = 3.
    list->listBox()->update(250.0f);
    EXPECT_EQ(list->top(), 3);
    EXPECT_EQ(bar->itemPosition, 3) << "the bar follows the list's top";
    delete list;
}

TEST_F(GuiEquipListTest, AccessoryListsStartWithNoneAndFollowTheSlotRestriction) {
    // Replaces the fixture's sheets before any piece is added. acc_one is tied to the first
    // accessory slot, and acc_a has no such value and fits both.
    db::test::addSheet("r_itemwp", {{"acc_a", {}}, {"acc_one", {{"u4AccessoryPos", "1"}}}});
    db::test::addSheet("r_item", {item("acc_a", 2), item("acc_one", 2)});
    add({"acc_a", "acc_one"});
    const std::int32_t any = idAt(2, 0), first = idAt(2, 1);
    GuiMainEquipList* list = openList(3, -1);
    EXPECT_EQ(ids(list), (std::vector<std::int32_t>{-1, any, first})) << "the first accessory takes both";
    delete list;
    list = openList(4, -1);
    EXPECT_EQ(ids(list), (std::vector<std::int32_t>{-1, any})) << "the second only the unrestricted one";
    // Deciding the "none" row reports -1, closes and plays the unequip sound.
    list->onButtons(io::confirmButtonMask, 0, 0);
    EXPECT_EQ(listener.decided, (std::vector<std::int32_t>{-1}));
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"menu_equip_off"}));
    // The decision is reported at the press, but the closed state is reached only after some
    // frames.
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(list->stateByte(), GuiProduct::kClosed);
    delete list;
}

TEST_F(GuiEquipListTest, AGarmentWornElsewhereIsNotListedButTheSlotsOwnIs) {
    db::test::addSheet("r_item", {item("cos_a", 2), item("cos_b", 2)});
    db::test::addSheet("r_itemwp", {{"cos_a", {{"u4WeaponKind", "2"}}}, {"cos_b", {{"u4WeaponKind", "2"}}}});
    add({"cos_a", "cos_b"});
    const std::int32_t mine = idAt(8, 0), other = idAt(8, 1);
    markWorn(mine);
    markWorn(other);
    // Both garments carry the worn flag, and what sets them apart is the current id given to the
    // list. The own piece has to stay visible, or the list would have no row for what the slot
    // holds. Garments also get no row for none.
    GuiMainEquipList* list = openList(0, mine);
    EXPECT_EQ(ids(list), (std::vector<std::int32_t>{mine}));
    EXPECT_EQ(list->cursor(), 0);
    delete list;
}

TEST_F(GuiEquipListTest, AWeaponOfAnotherStyleIsAskedFor) {
    add({"wea_a", "wea_b"});
    const std::int32_t a = idAt(1, 0), b = idAt(1, 1);
    // Style 0 holds wea_a and style 1 holds wea_b. The list is opened for style 0, so wea_b is the
    // weapon that has to be taken from another style.
    db::setStyleEquipment(0, 1, a);
    db::setStyleEquipment(1, 1, b);
    markWorn(a);
    markWorn(b);
    ASSERT_EQ(db::findStyleWithEquipment(b), 1);
    GuiMainEquipList* list = openList(1, a, 0);
    // Unlike a garment, a weapon worn elsewhere stays in the list, with a tag, because it can be
    // moved after a question.
    ASSERT_EQ(ids(list), (std::vector<std::int32_t>{a, b}));
    EXPECT_NE(list->cell(1)->equippedTag, nullptr) << "worn by style 1";
    list->onButtons(io::pad::kLeftButtonDown, 0, 0);
    ASSERT_EQ(listener.cursor, b);
    list->onButtons(io::confirmButtonMask, 0, 0);
    ASSERT_GE(list->questionId(), 0);
    for (int i = 0; i < 3; ++i) frame();
    GuiMessageWindow* question = window(list->questionId());
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->getDrawLayer(), 6u) << "over the main menu";
    // Index 1 refuses: the listener hears nothing, style 1 keeps its weapon and the list stays
    // open for another choice.
    question->setCursorIndex(1);
    question->decide();
    frame();
    EXPECT_TRUE(listener.decided.empty()) << "the second choice leaves both styles";
    EXPECT_EQ(db::getStyleEquipmentId(1, 1), b);
    EXPECT_NE(list->stateByte(), GuiProduct::kClosed);

    // The same row is asked about again, as the refusal has left no trace. The window is fetched
    // once more, because this is a new question with an id of its own.
    list->onButtons(io::confirmButtonMask, 0, 0);
    ASSERT_GE(list->questionId(), 0);
    for (int i = 0; i < 3; ++i) frame();
    question = window(list->questionId());
    question->setCursorIndex(0);
    question->decide();
    frame();
    EXPECT_EQ(listener.decided, (std::vector<std::int32_t>{b})) << "the first choice moves it";
    // The list empties the other style's slot itself. Putting the weapon into the own style is
    // left to the listener, which here just records the id.
    EXPECT_EQ(db::getStyleEquipmentId(1, 1), -1);
    delete list;
}

TEST_F(GuiEquipListTest, CancelLockSortAndDecorations) {
    add({"wea_a", "wea_b", "wea_c"});
    GuiMainEquipList* list = openList(1, -1);
    // With the lock on, cancel beeps and the listener is not called; the same button works again
    // once the lock is lifted below.
    list->cancelLocked = true;
    list->onButtons(io::cancelButtonMask, 0, 0);
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"system_me_beep"}));
    EXPECT_EQ(listener.cancels, 0);
    list->onButtons(io::pad::kLeftButtonDown, 0, 0);
    list->onButtons(io::pad::kLeftButtonDown, 0, 0);
    ASSERT_EQ(list->cursor(), 2);
    // The list is told of the sort afterwards, as in the item menu. It goes back to the first row
    // instead of following the piece the cursor was on, and that row is now wea_b with the highest
    // attack.
    GuiMainItemSortMenu::sortBag(1, 5);
    list->onSortExecuted();
    EXPECT_EQ(list->cursor(), 0);
    EXPECT_EQ(list->top(), 0);
    EXPECT_EQ(db::ItemRef(1, db::EquipmentId::getName(list->impl().id(0))).getResolvedName(), FixedName::fromText("wea_b"));
    list->cancelLocked = false;
    list->onButtons(io::cancelButtonMask, 0, 0);
    EXPECT_EQ(listener.cancels, 1);
    delete list;

    // Put directly into bag 6, as the sheets have no row for this name; decorations are handled by
    // name and have no equipment id.
    bags().setEntry(6, 0, FixedName::fromText("e_deco"), 1);
    GuiMainEquipList* decorations = openList(5, -1);
    ASSERT_EQ(decorations->impl().getCount(), 2) << "none, then the decoration";
    decorations->onButtons(io::pad::kLeftButtonDown, 0, 0);
    EXPECT_STREQ(decorations->getSelectedName().c_str(), "e_deco");
    decorations->onButtons(io::confirmButtonMask, 0, 0);
    // -1 is also what the row for none reports, so for decorations a listener cannot rely on the
    // id and has to read getSelectedName().
    EXPECT_EQ(listener.decided.back(), -1) << "decoration rows report -1";
    delete decorations;
}

TEST_F(GuiEquipListTest, TheCellsIconCarriesTheAbilityMarkAndTheEnabledForm) {
    add({"wea_a"});
    GuiMainEquipList* list = openList(1, -1);
    GuiMainEquipListCell* cell = list->cell(0);
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->iconLabel, nullptr);
    // Builds the expected icon text with the same helper the cells use, so the test checks when
    // the cell changes its form and not how the text is written.
    auto expected = [](std::int32_t icon, bool marked, bool enabled) {
        char text[16] = {};
        return std::string(util::makeAbilityIconText(text, icon, marked, enabled));
    };
    cell->setIcon(3);
    cell->setAbilityMark(false);
    cell->setEnabled(true);
    EXPECT_EQ(std::string(cell->iconLabel->textId), expected(3, false, true));
    cell->setAbilityMark(true);
    EXPECT_EQ(std::string(cell->iconLabel->textId), expected(3, true, true));
    // Makes sure the helper gives different texts for marked and unmarked icons; otherwise the
    // checks above would pass for a cell that ignored the mark.
    EXPECT_NE(expected(3, true, true), expected(3, false, true)) << "the mark shows";
    cell->setEnabled(false);
    EXPECT_EQ(std::string(cell->iconLabel->textId), expected(3, true, false));
    // -1 means no icon and empties the label, although the mark is still set from the lines
    // before.
    cell->setIcon(-1);
    EXPECT_STREQ(cell->iconLabel->textId, "");
    delete list;
}

// The model viewer's scene calls, as the equipment list makes them.
class PosesJournal final : public GuiModelViewerServices {
public:
    // A fixed id stands for the camera; the checks below read the camera control object and not
    // the scene.
    std::int32_t createCamera(GuiModelCameraControl*) override { return 30; }
    void deleteCamera(std::int32_t, std::int32_t) override {}
    // Records the point and its state but not the model's id, because the test has a single
    // viewer.
    void enableAttachPoint(std::int32_t, std::int32_t point, bool on) override {
        calls.push_back("part " + std::to_string(point) + (on ? " on" : " off"));
    }
    void startEquipPose(std::int32_t, std::int32_t pose) override { calls.push_back("pose " + std::to_string(pose)); }
    void endEquipPose(std::int32_t) override { calls.push_back("end"); }
    // Hands over the recorded calls and leaves an empty list, so each comparison covers the calls
    // since the last one.
    std::vector<std::string> take() { return std::exchange(calls, {}); }
    std::vector<std::string> calls;
};

// The six attach points switched in rising order, as a garment preview hides them at its start and
// shows them again at its end.
std::vector<std::string> partsCalls(bool on) {
    std::vector<std::string> out;
    for (int p = 1; p <= 6; ++p) out.push_back("part " + std::to_string(p) + (on ? " on" : " off"));
    return out;
}

TEST_F(GuiEquipListTest, PreviewsPoseTheModelAndAGarmentHidesItsAccessoryParts) {
    PosesJournal journal;
    // The viewer keeps the journal's address, so the journal is declared first and destroyed last.
    GuiModelViewer viewer(6, &journal);
    GuiModelCameraControl* camera = viewer.getCameraControl();
    ASSERT_NE(camera, nullptr);
    auto expectDefaultCamera = [&](const char* when) {
        EXPECT_FLOAT_EQ(camera->distance, 3.8f) << when;
        EXPECT_FLOAT_EQ(camera->yaw, GuiModelCameraControl::kDefaultYaw) << when;
        EXPECT_FLOAT_EQ(camera->pitch, 0.0f) << when;
    };
    struct Case {
        std::int32_t kind;
        std::vector<std::string> on, off;
    };
    // The order is part of the expectation: the pose comes before the parts are hidden, and on the
    // way back it ends before they are shown.
    std::vector<std::string> garmentOn{"pose 1"}, garmentOff{"end"};
    for (const std::string& c : partsCalls(false)) garmentOn.push_back(c);
    for (const std::string& c : partsCalls(true)) garmentOff.push_back(c);
    const Case cases[] = {{0, garmentOn, garmentOff}, {1, {"pose 0"}, {"end"}}, {2, {"pose 2"}, {"end"}},
                          {3, {}, {}},                {5, {}, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        GuiMainEquipList* list = openList(c.kind, -1);
        EXPECT_FALSE(list->previewStarted()) << "no main menu, no viewer: nothing";
        // 9 is neither the default distance 3.8 nor the garment's 4, so any change made by the
        // preview shows, and so does the lack of one.
        camera->distance = 9.0f;
        list->setModelPreview(&viewer, true);
        EXPECT_EQ(journal.take(), c.on);
        if (c.kind == 0) {
            EXPECT_FLOAT_EQ(camera->distance, 4.0f);
            EXPECT_FLOAT_EQ(camera->yaw, 3.145f);
            EXPECT_FLOAT_EQ(camera->yawCentre, 3.145f);
            EXPECT_FLOAT_EQ(camera->pitch, 0.025f);
            EXPECT_FLOAT_EQ(camera->pitchCentre, 0.025f);
        } else if (c.kind <= 2) {
            expectDefaultCamera("weapon and shield cameras start over");
        } else {
            EXPECT_FLOAT_EQ(camera->distance, 9.0f) << "no preview of its own";
        }
        camera->distance = 9.0f;
        list->setModelPreview(&viewer, false);
        EXPECT_EQ(journal.take(), c.off);
        // Kinds 3 and 5 both leave the camera alone when the preview starts, but they part here:
        // ending kind 5 puts the defaults back while kind 3 still leaves the distance at 9.
        if (c.kind != 3)
            expectDefaultCamera("off puts the camera back");
        else
            EXPECT_FLOAT_EQ(camera->distance, 9.0f);
        list->stepModelPreview(&viewer);
        EXPECT_TRUE(journal.take().empty()) << "no model ready: the first frame waits";
        delete list;
    }
}

// The main menu's hand-offs to the rest of the game, all quiet.
GuiMainMenu::Switches quietSwitches() {
    // Each hand-off gets a function, so the main menu can run its course without the rest of the
    // game. The ones that answer report a single party member, no battle requested and no busy
    // input, which lets the menu open and close undisturbed.
    GuiMainMenu::Switches s;
    s.effectMask = [](bool) {};
    s.effectManagerSuspend = [](std::int32_t) {};
    s.effectManagerResume = [](std::int32_t) {};
    s.setEffectGroupState = [](std::int32_t) {};
    s.pauseEffectObjects = [](std::uint32_t, std::int32_t) {};
    s.setFieldItemMenuVisible = [](bool) {};
    s.setLayoutObjectsActive = [](bool) {};
    s.refreshPartyCharacters = [](std::int32_t) {};
    s.clearHeldInput = [] {};
    s.setScreenEnvSuspend = [](std::int32_t, std::int32_t, std::uint32_t) {};
    s.setMenuOpen = [](bool) {};
    s.pushScreenEnvMode = [](std::int32_t) {};
    s.popScreenEnvMode = [] {};
    s.notifyMenuClosed = [] {};
    s.partyMemberCount = [] { return 1; };
    s.requestFieldBattle = [](std::int32_t) {};
    s.isFieldBattleRequested = [] { return false; };
    s.pushBattleCommand = [] { return 0u; };
    s.isTaskValid = [](std::uint32_t) { return false; };
    s.zoneState = [] { return 10; };
    s.isInputBusy = [] { return false; };
    return s;
}

TEST_F(GuiItemScreensTest, TheOverflowPageOrganisesTheBagAndClosesWithTheMenu) {
    const GuiMainMenu::Switches quiet = quietSwitches();
    // The main menu is given a pointer, so the switches must be a local that lives until
    // setSwitches(nullptr) at the end of the test.
    GuiMainMenu::setSwitches(&quiet);
    // Two shields in a bag of one put category 9 over its size, and the menu has to find that
    // category by itself, as none is passed to it.
    bags().setSize(9, 1);
    add({"shi_a", "shi_a"});
    ASSERT_TRUE(db::hasOverflowItems(9));
    auto* menu = dynamic_cast<GuiMainMenu*>(manager->createMainMenu(7, true, "", 0, 0));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->mode(), 21);
    menu->open(false, true);
    for (int i = 0; i < 60; ++i) frame();
    auto* items = dynamic_cast<GuiMainItemMenu*>(menu->subScreen());
    ASSERT_NE(items, nullptr) << "page 21 hosts the item menu";
    EXPECT_EQ(items->mode(), GuiMainItemMenu::kOrganiseMode);
    EXPECT_EQ(items->currentCategory(), 9);
    EXPECT_TRUE(items->inList());
    EXPECT_STREQ(items->organiseTitleText(), "$f_ite_txt_03s");
    // The id is noted while the item menu exists. After the close its pointer is no longer valid,
    // and a lookup by id is the way to see that it is gone.
    const std::int32_t itemsId = items->getId();
    menu->close(false);
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_EQ(manager->findProduct(itemsId, false), nullptr) << "the item menu goes with the main menu";
    GuiMainMenu::setSwitches(nullptr);
}

// The top menu's item entry: the item menu takes the pad and the main menu builds no second top
// page under it; once the item menu is left the top page comes back.
TEST_F(GuiItemScreensTest, TheTopMenusItemEntryOpensTheItemMenuOverTheMainMenu) {
    const GuiMainMenu::Switches quiet = quietSwitches();
    GuiMainMenu::setSwitches(&quiet);
    // Prepares the unlock bit and the menu flags so that the top menu offers entry 6; the test
    // stops below if rowOf does not find it.
    db::setUnlockBitA(6, true);
    for (std::int32_t flag = 6; flag <= 8; ++flag) db::setMenuFlag(flag, false);
    add({"wea_a"});
    auto* menu = dynamic_cast<GuiMainMenu*>(manager->createMainMenu(0, true, "", 0, 0));
    ASSERT_NE(menu, nullptr);
    menu->open(false, true);
    for (int i = 0; i < 60; ++i) frame();
    auto* top = dynamic_cast<GuiMainTopMenu*>(menu->subScreen());
    ASSERT_NE(top, nullptr);
    const std::int32_t row = top->rowOf(6);
    ASSERT_GE(row, 0);
    top->setListCursor(row);
    top->decide();
    for (int i = 0; i < 60; ++i) frame();
    GuiMainItemMenu* items = nullptr;
    std::int32_t tops = 0;
    // Walks the products still alive, because the main menu no longer holds the item menu as its
    // own sub screen. Top pages that are already closed do not count.
    for (GuiProduct* p : live()) {
        if (auto* m = dynamic_cast<GuiMainItemMenu*>(p)) items = m;
        if (dynamic_cast<GuiMainTopMenu*>(p) && p->stateByte() != GuiProduct::kClosed) ++tops;
    }
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(tops, 0) << "no top page under the item menu";
    EXPECT_EQ(manager->getFocusProduct(), items);
    // Its sort menu takes the pad from it: still no top page under either.
    toCategory(items, 1);
    items->onButtons(io::confirmButtonMask, 0, 0);
    ASSERT_TRUE(items->inList());
    items->onButtons(0x10, 0, 0);
    ASSERT_NE(items->sortMenuInfo().menu(), nullptr);
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_EQ(menu->subScreen(), nullptr) << "no top page under the sort menu";
    // Cancel goes to the sort menu through its info object, as that menu has the pad at this
    // moment. Closing it must hand the pad back to the item menu and not to the main menu.
    items->sortMenuInfo().onButtons(io::cancelButtonMask, 0);
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_EQ(menu->subScreen(), nullptr);
    EXPECT_EQ(manager->getFocusProduct(), items);
    // The first cancel leaves the item list and the second leaves the item menu, which is when the
    // top page may return.
    items->onButtons(io::cancelButtonMask, 0, 0);
    items->onButtons(io::cancelButtonMask, 0, 0);
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_NE(dynamic_cast<GuiMainTopMenu*>(menu->subScreen()), nullptr) << "the top page is back";
    GuiMainMenu::setSwitches(nullptr);
}

// A page destroyed from outside by its id: the menu forgets it instead of reading it, and
// builds its top page again.
TEST_F(GuiItemScreensTest, APageDestroyedByItsIdIsForgottenAndTheTopPageComesBack) {
    const GuiMainMenu::Switches quiet = quietSwitches();
    GuiMainMenu::setSwitches(&quiet);
    auto* menu = dynamic_cast<GuiMainMenu*>(manager->createMainMenu(0, true, "", 0, 0));
    ASSERT_NE(menu, nullptr);
    menu->open(false, true);
    for (int i = 0; i < 60; ++i) frame();
    auto* top = dynamic_cast<GuiMainTopMenu*>(menu->subScreen());
    ASSERT_NE(top, nullptr);
    const std::int32_t first = top->getId();
    // Destroys the page without going through the main menu that shows it. The pointer held by
    // this test is dead from here on, so the following checks use the id.
    manager->destroyProduct(first, false);
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_EQ(manager->findProduct(first, false), nullptr);
    auto* again = dynamic_cast<GuiMainTopMenu*>(menu->subScreen());
    ASSERT_NE(again, nullptr) << "the menu builds its top page again";
    // Ids are compared and not addresses, since a new page may well be placed at the memory
    // address of the old one.
    EXPECT_NE(again->getId(), first);
    menu->close(false);
    for (int i = 0; i < 120; ++i) frame();
    GuiMainMenu::setSwitches(nullptr);
}

}  // namespace
}  // namespace vireo::gui::test
