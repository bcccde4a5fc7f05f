// The post's item menu and its sort menu over a fixture item sheet and the party's bags: which
// items are listed, the rows' counts and note, the cursor and scroll bar, decide, cancel and the
// beep of an emptied slot, a bag position past 255, and the two sort orders.
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/component/GuiMainScrollBar.h>
#include <app/common/gui/product/tarka/common/ItemSelectionListener.h>
#include <app/common/gui/product/tarka/common/SnsItemMenu.h>
#include <app/common/gui/product/tarka/common/SnsListeners.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>

#include <string>
#include <vector>

#include "../../../../db/DbSheetFixture.h"
#include "../../../GuiWindowResources.h"

namespace vireo::gui::test {
namespace {

using tarka::common::SnsItemListCell;
using tarka::common::SnsItemMenu;
using tarka::common::SnsItemSortMenu;

// Makes a node of type 5, where the plain nodes of the resource use type 1, and gives it a default
// text style as its tail. The ids and parents are passed in because the menu's rows are looked up
// by these numbers.
grw::Component textNode(std::int32_t id, std::int32_t parent) {
    grw::Component c = guiNode(5, id, parent);
    c.tail = grw::textStyle(grw::TextStyle{});
    return c;
}

// "gr_mainmenu": the scroll bar, the item row 1188 (icon 1843, name 1204, count 1844, spare
// 2160), the kind-0 row 2470 (icon 2481, name 2480, marker 2471) and the sort row 1308 (label
// 1324, spare 2065).
std::vector<std::uint8_t> resource() {
    // Root rows have parent -1 and their children name the row's id as parent, so 1204 belongs to
    // 1188 and 2480 to 2470. The ids must stay in step with the checks below: 2160 is put in only
    // so that a test can see it removed from the row, and row 2470 has no count node, which is why
    // its cells have no count label.
    grw::Resource r;
    for (std::int32_t id : {GuiMainScrollBar::kTrackPart, GuiMainScrollBar::kGroovePart, GuiMainScrollBar::kThumbPart})
        r.parts.push_back(guiNineGridPart(id, 12, 64));
    r.components.push_back(guiNode(1, 1188, -1));
    for (std::int32_t id : {1843, 1204, 1844, 2160}) r.components.push_back(textNode(id, 1188));
    r.components.push_back(guiNode(1, 2470, -1));
    for (std::int32_t id : {2481, 2480}) r.components.push_back(textNode(id, 2470));
    r.components.push_back(guiNode(1, 2471, 2470));
    r.components.push_back(guiNode(1, 1308, -1));
    r.components.push_back(textNode(1324, 1308));
    r.components.push_back(guiNode(1, 2065, 1308));
    return grw::writeResource(r).bytes;
}

// Records the name of each sound started, in order, and ignores stops. Tests compare either the
// whole list, which also proves that nothing else played, or just its last entry.
class SoundLog : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { played.push_back(name.c_str()); }
    void stop(bool, const FixedName&, float) override {}
    std::vector<std::string> played;
};

// Keeps picks and cancels apart. An empty name in the list means that "no item" was chosen, while
// an empty list means that no choice was reported at all.
class Picked : public ItemSelectionListener {
public:
    void onItemSelected(const FixedName& item) override { items.push_back(item); }
    void onCancel() override { ++cancels; }
    std::vector<FixedName> items;
    std::int32_t cancels = 0;
};

// Keeps only the latest text of each kind, so an empty string may mean cleared or never set. A
// test that checks for clearing has to see a non-empty text first.
class Help : public tarka::common::SnsItemMenuHelpListener {
public:
    void setHelpText(const char* text) override { help = text; }
    void setGuideText(const char* text) override { guide = text; }
    std::string help, guide;
};

class SnsItemMenuTest : public GuiSystemWindowTest {
protected:
    // Builds the global state the menus read: region settings, GUI packages, the item sheet and
    // then the party's bags. The base SetUp runs after the packages are registered.
    void SetUp() override {
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        packages()["system"] = package({{"gr103", systemWindowBytes()}, {"gr_mainmenu", resource()}});
        GuiSystemWindowTest::SetUp();
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        std::vector<db::test::Row> rows;
        // The category of each row equals the kind of the bag the tests put it in: 4 for the keys,
        // 3 for mat_a and 1 for wea_a. The keys differ only by name and share one help string.
        for (const char* name : {"key_a", "key_b", "key_c", "key_d", "key_e", "key_f", "key_far"})
            rows.push_back({name, {{"u8ItemCategory", "4"}, {"u1IsPresentable", "1"}, {"sHelpStringId", "door_help"}}});
        rows.push_back({"key_kept", {{"u8ItemCategory", "4"}}});  // not attachable
        rows.push_back({"mat_a", {{"u8ItemCategory", "3"}, {"u1IsPresentable", "1"}}});
        rows.push_back({"wea_a", {{"u8ItemCategory", "1"}, {"u1IsPresentable", "1"}}});
        db::test::addSheet("r_item", rows);
        db::DatabasePartyManager::createInstance();
        setGuiSoundPort(&sounds);
        // No test changes this pad. Button input reaches the menus through direct handleButtons
        // calls, so the frames run in between add no presses of their own.
        hub.pads[0] = &pad;
        io::setHid(&hub);
    }
    void TearDown() override {
        // The hub, pad and sound log are members of the fixture, so the global pointers to them
        // have to be cleared before it is destroyed. The extra frame runs while the bags and the
        // sheet still exist. The party manager then goes before the datasheet manager, the reverse
        // of their creation.
        io::setHid(nullptr);
        hub.pads[0] = nullptr;
        frame();
        setGuiSoundPort(nullptr);
        GuiSystemWindowTest::TearDown();
        db::DatabasePartyManager::destroyInstance();
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        main::testing::resetRegionSettings();
    }
    static db::ItemBag* bag(std::int32_t kind) { return db::DatabasePartyManager::instance()->itemBags().bag(kind); }
    // Writes straight to a bag position, so gaps between items are possible. An open menu is not
    // told of the change; a test that wants the new contents listed calls selectBag again.
    static void put(std::int32_t kind, std::int32_t at, const char* name, std::int32_t count = 1) {
        bag(kind)->setEntry(at, FixedName::fromText(name), count);
    }
    // Sets both listeners before opening, so texts sent while the menu opens are caught. Three
    // frames let it become active, then the sound log is cleared so that tests see only the sounds
    // of their own input. The tests end the menu with close(true) and never delete the pointer.
    SnsItemMenu* open(std::int32_t kind) {
        auto* menu = new SnsItemMenu();
        menu->setItemSelectionListener(&picked);
        menu->setHelpListener(&help);
        menu->selectBag(kind);
        menu->open(true, true);
        for (int i = 0; i < 3; ++i) frame();
        sounds.played.clear();
        return menu;
    }
    // The cast is unchecked, so the slot must be one that has a cell. Slot 0 is the "no item" row
    // while the list is unscrolled, which makes slot 1 the first item.
    static SnsItemListCell* cell(SnsItemMenu* menu, std::uint32_t slot) {
        return static_cast<SnsItemListCell*>(menu->listBox()->cellAt(slot));
    }
    SoundLog sounds;
    Picked picked;
    Help help;
    io::Hid hub;
    io::PadState pad;
};

TEST_F(SnsItemMenuTest, ABagWithoutAttachableItemsOffersOnlyNoItem) {
    put(4, 0, "key_kept");
    SnsItemMenu* menu = open(4);
    EXPECT_EQ(menu->listBox()->count(), 1u);
    EXPECT_EQ(menu->getName(), FixedName::fromText("#SnsItemMenu"));
    EXPECT_TRUE(menu->listBox()->impl.getItemId(0).isEmpty());
    EXPECT_EQ(help.guide, "$f_ite_but_00") << "the key help while active";
    // The first argument carries the newly pressed buttons. Decide and cancel need nothing in the
    // other two.
    menu->handleButtons(io::confirmButtonMask, 0, 0);
    ASSERT_EQ(picked.items.size(), 1u);
    EXPECT_TRUE(picked.items[0].isEmpty()) << "no item: the all-zero name";
    EXPECT_EQ(sounds.played, std::vector<std::string>{manager->soundName(SnsItemMenu::kSoundDecide)});
    EXPECT_EQ(help.guide, "") << "deactivated";
    menu->close(true);
}

TEST_F(SnsItemMenuTest, CountsAndTheNoteShowForTheBagsThatHaveThem) {
    // The count of 3 is deliberate: the 0 expected below then comes from the rule for this kind of
    // bag and not from an empty slot.
    put(1, 0, "wea_a", 3);
    put(3, 0, "mat_a", 7);
    SnsItemMenu* menu = open(1);
    ASSERT_EQ(menu->listBox()->count(), 2u);
    EXPECT_EQ(std::string(menu->titleLabel()->value().source() ? menu->titleLabel()->value().source() : ""),
              "$f_equ_mtxt_04");
    ASSERT_NE(cell(menu, 1)->countLabel, nullptr);
    EXPECT_EQ(cell(menu, 1)->countShown, 0) << "equipment shows no count";
    EXPECT_TRUE(menu->noteLabel()->flags & kObjectHidden);
    EXPECT_EQ(GuiActionObject::findById(cell(menu, 1), 2160), nullptr) << "the row's spare part is gone";
    // Switches the bag of the menu that is already open, so the same row must now show its count,
    // padded to two digits (7 becomes "07"), and the note must appear.
    menu->selectBag(3);
    EXPECT_EQ(cell(menu, 1)->countShown, 7);
    EXPECT_STREQ(cell(menu, 1)->countLabel->value().text(), "07");
    EXPECT_FALSE(menu->noteLabel()->flags & kObjectHidden);
    EXPECT_EQ(std::string(tarka::common::snsItemMenuTitle(3)), "$f_ite_mtxt_10");
    EXPECT_EQ(std::string(tarka::common::snsItemMenuTitle(10)), "");
    // Kind 0 has its own row.
    menu->selectBag(0);
    EXPECT_EQ(cell(menu, 0)->layout, 0);
    EXPECT_EQ(cell(menu, 0)->countLabel, nullptr);
    menu->close(true);
}

TEST_F(SnsItemMenuTest, TheCursorWrapsWhenPressedAndTheBarShowsFromSixEntries) {
    const char* keys[] = {"key_a", "key_b", "key_c", "key_d", "key_e"};
    // Four items and the "no item" entry make five, the largest list that still hides the bar. The
    // fifth key added below makes six.
    for (int i = 0; i < 4; ++i) put(4, i, keys[i]);
    SnsItemMenu* menu = open(4);
    ASSERT_EQ(menu->listBox()->count(), 5u);
    EXPECT_TRUE(menu->listBox()->scrollBar->flags & kObjectHidden);
    menu->handleButtons(0, 0x1, 0x1);  // held up at the top stays
    EXPECT_EQ(menu->cursor(), 0u);
    menu->handleButtons(0x1, 0x1, 0x1);
    EXPECT_EQ(menu->cursor(), 4u) << "pressed up wraps";
    EXPECT_EQ(sounds.played, std::vector<std::string>{manager->soundName(SnsItemMenu::kSoundCursor)});
    EXPECT_EQ(help.help, "door_help") << "the item's description goes to the help listener";
    // selectBag is needed after the write even though the bag kind is the same, as it rebuilds the
    // list and resets the cursor from 4 to 0.
    put(4, 4, keys[4]);
    menu->selectBag(4);
    EXPECT_EQ(menu->listBox()->count(), 6u);
    EXPECT_FALSE(menu->listBox()->scrollBar->flags & kObjectHidden);
    EXPECT_EQ(menu->cursor(), 0u) << "a new bag starts at entry 0";
    menu->close(true);
}

TEST_F(SnsItemMenuTest, AnEmptiedSlotBeepsAndCancelTellsTheListener) {
    put(4, 0, "key_a");
    SnsItemMenu* menu = open(4);
    // Moves down to entry 1, which stands for bag position 0 because "no item" takes entry 0.
    menu->handleButtons(0x2, 0x2, 0x2);
    ASSERT_EQ(menu->cursor(), 1u);
    // Empties the slot behind the menu's back, without selectBag, so the list still offers the
    // entry. Decide must look at the bag again, report no pick and leave the menu open.
    bag(4)->setEntry(0, FixedName{}, 0);
    menu->handleButtons(io::confirmButtonMask, 0, 0);
    EXPECT_TRUE(picked.items.empty());
    EXPECT_EQ(sounds.played.back(), manager->soundName(SnsItemMenu::kSoundBeep));
    EXPECT_TRUE(menu->isActive()) << "the menu stays";
    menu->handleButtons(io::cancelButtonMask, 0, 0);
    EXPECT_EQ(picked.cancels, 1);
    EXPECT_EQ(sounds.played.back(), manager->soundName(SnsItemMenu::kSoundCancel));
    menu->close(true);
}

TEST_F(SnsItemMenuTest, AnItemPastBagPosition255IsTheOneAttached) {
    put(4, 3, "key_a");
    // Listed entries are packed, so positions 3 and 280 become entries 1 and 2. A position cut to
    // one byte would turn 280 into 24, an empty slot, and the decide below would not deliver
    // key_far.
    put(4, 280, "key_far");
    SnsItemMenu* menu = open(4);
    ASSERT_EQ(menu->listBox()->count(), 3u);
    EXPECT_EQ(menu->listBox()->impl.getItemId(2), FixedName::fromText("key_far"));
    menu->handleButtons(0x1, 0x1, 0x1);  // to the last entry
    menu->handleButtons(io::confirmButtonMask, 0, 0);
    ASSERT_EQ(picked.items.size(), 1u);
    EXPECT_EQ(picked.items[0], FixedName::fromText("key_far"));
    menu->close(true);
}

TEST_F(SnsItemMenuTest, TheSortMenusRowsSortBySortNumberThenByName) {
    class Orders : public tarka::common::SnsItemSortListener {
    public:
        void onSort(std::int32_t order) override { seen.push_back(order); }
        std::vector<std::int32_t> seen;
    } orders;
    auto* sort = new SnsItemSortMenu();
    sort->setSortListener(&orders);
    sort->open(true, true);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(sort->getName(), FixedName::fromText("#SnsItemSort"));
    // The row number is not the order value: row 0 reports 1 and, after one step down, row 1
    // reports 0.
    sort->handleButtons(io::confirmButtonMask, 0, 0);
    sort->handleButtons(0x2, 0x2, 0x2);
    sort->handleButtons(io::confirmButtonMask, 0, 0);
    EXPECT_EQ(orders.seen, (std::vector<std::int32_t>{1, 0}));
    EXPECT_TRUE(sort->isActive()) << "the sort menu stays open";
    sort->handleButtons(io::cancelButtonMask, 0, 0);
    EXPECT_EQ(sort->stateByte(), GuiProduct::kClosing);
    // Cancel only brings the menu to the closing state, so it is destroyed here before the item
    // menu opens a sort menu of its own.
    manager->destroyProduct(sort->getId(), true);

    // The item menu's own listener sorts the bag by name and starts again at entry 0.
    put(4, 0, "key_c");
    put(4, 1, "key_a");
    put(4, 2, "key_b");
    SnsItemMenu* menu = open(4);
    // Moves the cursor off entry 0 first, otherwise the check that sorting returns it there would
    // prove nothing.
    menu->handleButtons(0x2, 0x2, 0x2);
    menu->handleButtons(0x10, 0, 0);
    EXPECT_EQ(sounds.played.back(), manager->soundName(SnsItemMenu::kSoundSort));
    ASSERT_NE(menu->sortMenu(), nullptr);
    for (int i = 0; i < 3; ++i) frame();
    // One step down selects the row with order 0, by name. The bag itself is reordered from c, a,
    // b to a, b, c, and key_a then appears as list entry 1, behind "no item".
    menu->sortMenu()->handleButtons(0x2, 0x2, 0x2);
    menu->sortMenu()->handleButtons(io::confirmButtonMask, 0, 0);
    EXPECT_EQ(bag(4)->getEntry(0).name, FixedName::fromText("key_a"));
    EXPECT_EQ(bag(4)->getEntry(2).name, FixedName::fromText("key_c"));
    EXPECT_EQ(menu->cursor(), 0u);
    EXPECT_EQ(menu->listBox()->impl.getItemId(1), FixedName::fromText("key_a"));
    menu->close(true);
}

TEST_F(SnsItemMenuTest, InLargeFontModeTheCursorRowGrowsIn125MsAndShrinksBack) {
    manager->setLargeFont(true);
    put(4, 0, "key_a");
    SnsItemMenu* menu = open(4);
    SnsItemMenu::ListBox* list = menu->listBox();
    ASSERT_TRUE(list->popupEnabled);
    // The frames run by open() may already have enlarged the row, so the scale is put back to 1 to
    // time the growth from a known start.
    list->rowScale[0] = 1.0f;
    // Thirteen steps of 10 ms make 130 ms, just past the 125 ms needed; the scale must stop at 4/3
    // and not overshoot.
    for (int i = 0; i < 13; ++i) menu->update(10.0f);
    EXPECT_NEAR(list->rowScale[0], 4.0f / 3.0f, 1e-5f);
    menu->handleButtons(0x2, 0x2, 0x2);
    // After 50 of 125 ms the row has lost two fifths of the extra third, which puts it near 1.2,
    // between the two limits checked.
    for (int i = 0; i < 5; ++i) menu->update(10.0f);
    EXPECT_GT(list->rowScale[0], 1.0f);
    EXPECT_LT(list->rowScale[0], 4.0f / 3.0f) << "the row left shrinks at the same rate";
    // Brings the total to 150 ms, so the row left behind has stopped at exactly 1 while the new
    // cursor row has reached 4/3.
    for (int i = 0; i < 10; ++i) menu->update(10.0f);
    EXPECT_FLOAT_EQ(list->rowScale[0], 1.0f);
    EXPECT_NEAR(list->rowScale[1], 4.0f / 3.0f, 1e-5f);
    manager->setLargeFont(false);
    menu->close(true);
}

}  // namespace
}  // namespace vireo::gui::test
