// The social-network menus' small screens over writer-made parts: the post-category list (its
// rows, cursor, scroll bar, input and large-font growth), the nickname window, the message
// editor over a scripted text entry, the mount rename menu over the editor, and the train talk
// screen over a fixture post list (its picture number, phases, key guide and close).
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/component/GuiMainScrollBar.h>
#include <app/common/gui/component/GuiPrimitiveRectangle.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/ports/GuiTextEntry.h>
#include <app/common/gui/product/tarka/common/GalloonRenameMenu.h>
#include <app/common/gui/product/tarka/common/GuiMainSnsMsgEdit.h>
#include <app/common/gui/product/tarka/common/SnsCategoryList.h>
#include <app/common/gui/product/tarka/common/SnsListeners.h>
#include <app/common/gui/product/tarka/common/SnsNicknameWindow.h>
#include <app/common/gui/product/tarka/common/TrainHalcyraTalkMenu.h>
#include <app/common/gui/product/tips/GuiBriefingWindow.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../../../db/DbSheetFixture.h"
#include "../../../GuiWindowResources.h"

namespace vireo::gui::test {
namespace {

using tarka::common::GalloonRenameMenu;
using tarka::common::GuiMainSnsMsgEdit;
using tarka::common::SnsCategoryList;
using tarka::common::SnsNicknameWindow;
using tarka::common::TrainHalcyraTalkMenu;

// Pairs a type 5 node with a 200 by 24 text style in its tail. The position defaults to the
// parent's origin, so only labels whose place matters pass x and y.
grw::Component label(std::int32_t id, std::int32_t parent, float x = 0.0f, float y = 0.0f) {
    grw::Component c = guiNode(5, id, parent, x, y);
    grw::TextStyle style;
    style.boxWidth = 200;
    style.boxHeight = 24;
    c.tail = grw::textStyle(style);
    return c;
}

// "gr_mainmenu": the scroll bar, the category cell 1188 with its label 1204, the icons 2049
// and the nickname window 1949.
std::vector<std::uint8_t> mainMenuResource() {
    grw::Resource r;
    // The part ids come from the scroll bar class itself, so this resource follows when those
    // constants change.
    for (std::int32_t id : {GuiMainScrollBar::kTrackPart, GuiMainScrollBar::kGroovePart, GuiMainScrollBar::kThumbPart})
        r.parts.push_back(guiNineGridPart(id, 12, 64));
    r.components.push_back(guiNode(1, 1188, -1));
    r.components.push_back(label(1204, 1188, 40, 2));
    r.components.push_back(guiNode(1, 2049, -1));
    // A primitive and its image are tied by number: icon n draws part 9000 + n, so icon 2050 uses
    // part 11050. The cell test compares against the component id, 2050, and not the part's
    // number.
    for (std::int32_t id : {2050, 2513, 2090, 2053, 2052, 2054, 2055, 2051}) {
        r.components.push_back(guiPrimitive(id, 2049, 9000 + id));
        r.parts.push_back(guiImagePart(9000 + id, 24, 24));
    }
    // 1951 is a sibling of 1950 under the same root and is there to be removed: the nickname test
    // checks that the window keeps the label branch and drops this one.
    r.components.push_back(guiNode(1, 1949, -1));
    r.components.push_back(guiNode(1, 1950, 1949, 10, 20));
    r.components.push_back(label(1954, 1950));
    r.components.push_back(guiNode(1, 1951, 1949));
    return grw::writeResource(r).bytes;
}

// "gr_btlparts01": the talk panel 2908 (title 2913, body place 2957, picture 2916) and the key
// guide 2958 with its label 2960 and an "ag_in" / "ag_out" pair.
std::vector<std::uint8_t> battlePartsResource() {
    grw::Resource r;
    r.components.push_back(guiNode(1, 2908, -1));
    r.components.push_back(label(2913, 2908, 330, 320));
    r.components.push_back(label(2957, 2908, 330, 370));
    // The picture place is 256 wide, the width the train talk test still expects after the loaded
    // image has been put into it.
    r.components.push_back(guiPrimitive(2916, 2908, 92916, 40, 300));
    r.parts.push_back(guiImagePart(92916, 256, 144));
    grw::Component guide = guiNode(1, 2958, -1);
    // The two actions mirror each other, 0 to 1 for showing and 1 to 0 for leaving.
    guide.actions.push_back(grw::straightAction("ag_in", 12, 0.0f, 1.0f, 10));
    guide.actions.push_back(grw::straightAction("ag_out", 12, 1.0f, 0.0f, 10));
    r.components.push_back(guide);
    r.components.push_back(label(2960, 2958));
    return grw::writeResource(r).bytes;
}

// Keeps the names of played sounds in call order, so a test can compare the whole list and notice
// a missing, extra or repeated sound. Stops are ignored.
class SoundLog : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { played.push_back(name.c_str()); }
    void stop(bool, const FixedName&, float) override {}
    std::vector<std::string> played;
};

// Reads the choice back from the list during the callback, so the list must still hold its
// selection when it reports.
class Chooser : public tarka::common::SnsCategorySelectListener {
public:
    void onSelected(SnsCategoryList* list) override { picked.push_back(list->getSelectedCategory()); }
    void onCancelled(SnsCategoryList*) override { ++cancels; }
    std::vector<std::int32_t> picked;
    std::int32_t cancels = 0;
};

// Copies each decided text into a string of its own, so the record stays valid after the editor's
// buffer has changed or gone.
class Editing : public tarka::common::SnsMsgEditListener {
public:
    void onDecided(const char* text) override { decided.push_back(text); }
    void onCancelled() override { ++cancels; }
    std::vector<std::string> decided;
    std::int32_t cancels = 0;
};

// A text entry the test finishes: accepted or cancelled with a text.
struct ScriptedEntry : GuiTextEntry {
    // The entry made last, or null once that one is deleted. Tests use it both to reach the entry
    // the editor created and to prove that the editor deleted it.
    static inline ScriptedEntry* last = nullptr;
    ScriptedEntry() { last = this; }
    ~ScriptedEntry() override {
        // Only the newest entry clears the pointer. If a second entry is made before the first is
        // deleted, the first one's destructor leaves the second reachable.
        if (last == this) last = nullptr;
    }
    // Accepts every request and only records the limit. Nothing here enforces maxLength, so a test
    // can type more than the editor allowed.
    bool create(const char* t, std::int32_t max) override {
        title = t;
        maxLength = max;
        return true;
    }
    void open(const char* initial) override { initialText = initial; }
    void update() override {}
    bool isDone() override { return done; }
    std::int32_t getResult() const override { return result; }
    void getText(char* buffer, std::int32_t capacity) const override {
        seenCapacity = capacity;
        // strncpy writes no terminator when the text fills the space, so the last byte is set by
        // hand. With a capacity of 151, a text of 200 characters is cut to 150 plus the
        // terminator. The capacity must be at least 1.
        std::strncpy(buffer, text.c_str(), std::size_t(capacity) - 1);
        buffer[capacity - 1] = 0;
    }
    // Only marks the entry as finished; the editor notices at its next update, so a test has to
    // run a frame before it checks the outcome. A result of 0 accepts the text and 1 cancels it.
    void finish(const char* typed, std::int32_t r = 0) {
        text = typed;
        result = r;
        done = true;
    }
    std::string title, initialText, text;
    std::int32_t maxLength = 0, result = 0;
    mutable std::int32_t seenCapacity = 0;
    bool done = false;
};

class SnsSmallScreensTest : public GuiSystemWindowTest {
protected:
    // The region settings and the resource package are in place before the base SetUp runs. The
    // sound port, the pad and the entry factory are hooked in afterwards and point at this
    // fixture's members or at ScriptedEntry, so TearDown has to unhook each of them.
    void SetUp() override {
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        packages()["system"] = package({{"gr103", systemWindowBytes()},
                                        {"gr_mainmenu", mainMenuResource()},
                                        {"gr_btlparts01", battlePartsResource()}});
        GuiSystemWindowTest::SetUp();
        setGuiSoundPort(&sounds);
        hub.pads[0] = &pad;
        io::setHid(&hub);
        // Hands out a bare new object, so whoever asks for the entry owns it and must delete it.
        GuiTextEntry::setFactory([]() -> GuiTextEntry* { return new ScriptedEntry(); });
    }
    void TearDown() override {
        GuiTextEntry::setFactory(nullptr);
        io::setHid(nullptr);
        hub.pads[0] = nullptr;
        // One last frame runs with the pad and the factory already gone but the sound port still
        // set, so a product finishing here can still play into the log. The port must be cleared
        // before the fixture, which owns the log, is destroyed.
        frame();
        setGuiSoundPort(nullptr);
        GuiSystemWindowTest::TearDown();
        main::testing::resetRegionSettings();
    }
    // Returns a list that has had three frames to open, with the opening sounds dropped so that a
    // test sees only those it causes. The list reports to the shared chooser, whose counts carry
    // on over several lists in one test.
    SnsCategoryList* openList(bool offerFirst, std::int32_t current) {
        auto* list = new SnsCategoryList(offerFirst, current);
        list->setListener(&chooser);
        list->open(true, true);
        for (int i = 0; i < 3; ++i) frame();
        sounds.played.clear();
        return list;
    }
    SoundLog sounds;
    Chooser chooser;
    io::Hid hub;
    io::PadState pad;
};

TEST_F(SnsSmallScreensTest, TheCategoryListOffersItsValuesAndStartsOnTheCurrentOne) {
    struct Case {
        bool offerFirst;
        std::int32_t current;
        std::uint32_t row;
        std::int32_t selected;
        bool barHidden;
    };
    // Offering value 1 adds a row at the top and moves the others down by one: value 8 is on row 5
    // with it and on row 4 without it. The sixth row is also what makes the scroll bar appear.
    const Case cases[] = {
        {true, 8, 5, 8, false},   // the last of six rows
        {true, 3, 0, 1, false},   // a value not offered: the first row
        {false, 4, 0, 4, true},   // five values fit without a bar
        {false, 8, 4, 8, true},
        {true, 1, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + (c.offerFirst ? " with 1" : " without 1"));
        SnsCategoryList* list = openList(c.offerFirst, c.current);
        EXPECT_EQ(list->getName(), FixedName::fromText("#SnsCateList"));
        EXPECT_EQ(list->getDrawLayer(), 2u);
        EXPECT_EQ(list->flags() & 0x180u, 0x180u);
        EXPECT_EQ(list->listBox()->count(), c.offerFirst ? 6u : 5u);
        EXPECT_EQ(list->cursorRow(), c.row);
        EXPECT_EQ(list->getSelectedCategory(), c.selected);
        ASSERT_NE(list->listBox()->scrollBar, nullptr);
        EXPECT_EQ((list->listBox()->scrollBar->flags & kObjectHidden) != 0, c.barHidden);
        EXPECT_FALSE(list->listBox()->scrolling) << "the start row is reached at once";
        // The list goes before the next case opens its own, so two lists with the same name never
        // stand side by side.
        manager->destroyProduct(list->getId(), true);
    }
}

TEST_F(SnsSmallScreensTest, TheCategoryCellsShowTheirIconsAndNames) {
    SnsCategoryList* list = openList(true, 0);
    auto* first = static_cast<tarka::common::SnsCategoryListCell*>(list->listBox()->cellAt(0));
    auto* second = static_cast<tarka::common::SnsCategoryListCell*>(list->listBox()->cellAt(1));
    ASSERT_NE(first->icon, nullptr);
    EXPECT_EQ(first->icon->partsId, 2050);
    EXPECT_EQ(second->icon->partsId, 2053);
    EXPECT_EQ(first->value, 1);
    EXPECT_EQ(second->value, 4);
    // Past the count: the spare cell is an empty row.
    auto* spare = static_cast<tarka::common::SnsCategoryListCell*>(list->listBox()->cellAt(5));
    // Ties the two facts together without fixing either: the cell lacks an icon exactly when row 5
    // holds the value 0.
    EXPECT_EQ(spare->icon == nullptr, list->listBox()->impl.at(5) == 0);
    EXPECT_EQ(std::string(tarka::common::snsCategoryText(3)), "$f_sns_cat_03");
    // Values outside the categories must give part 0 and an empty text. The text has to be a real
    // empty string, because building a std::string from a null pointer is undefined.
    EXPECT_EQ(tarka::common::snsCategoryIconPart(0), 0);
    EXPECT_EQ(tarka::common::snsCategoryIconPart(9), 0);
    EXPECT_EQ(std::string(tarka::common::snsCategoryText(9)), "");
    EXPECT_EQ(std::string(tarka::common::snsCategoryHelpText(2)), "");
    EXPECT_EQ(std::string(tarka::common::snsCategoryHelpText(8)), "$f_sns_h_10");
    tarka::common::SnsCategoryListImpl values;
    // Adds 1 to 7, of which 1 to 6 are kept at indexes 0 to 5. Index 6 then has to answer 0 and
    // not read past the stored values.
    for (std::int32_t v = 1; v <= 7; ++v) values.add(v);
    EXPECT_EQ(values.getCount(), 6u) << "a seventh value is not kept";
    EXPECT_EQ(values.at(6), 0);
    list->close(true);
}

// The first argument of handleButtons holds newly pressed buttons and the second those held down;
// bit 0x1 is up and 0x2 is down. Only a new press may wrap, so holding a direction comes to rest
// at the end of the list.
TEST_F(SnsSmallScreensTest, TheCategoryCursorWrapsWhenPressedAndStopsWhenHeld) {
    SnsCategoryList* list = openList(true, 0);
    list->handleButtons(0, 0x1);  // held up at the top stays
    EXPECT_EQ(list->cursorRow(), 0u);
    EXPECT_TRUE(sounds.played.empty());
    list->handleButtons(0x1, 0x1);  // pressed up wraps to the last row
    EXPECT_EQ(list->cursorRow(), 5u);
    EXPECT_EQ(sounds.played, std::vector<std::string>{manager->soundName(5)});
    list->handleButtons(0, 0x2);  // held down at the end stays, even while the wrap scrolls
    EXPECT_EQ(list->cursorRow(), 5u);
    // Thirty frames let the wrap's scroll finish. Without them the next press could fall into the
    // running scroll, during which the cursor does not move.
    for (int i = 0; i < 30; ++i) frame();
    list->handleButtons(0x2, 0x2);
    EXPECT_EQ(list->cursorRow(), 0u);
    // The same held input is sent twice, here during the scroll and again after the wait. Only the
    // second moves the cursor, from row 0 to row 1, where the value is 4.
    list->handleButtons(0, 0x2);
    EXPECT_EQ(list->cursorRow(), 0u) << "no move while the wrap's scroll runs";
    for (int i = 0; i < 30; ++i) frame();
    list->handleButtons(0, 0x2);
    EXPECT_EQ(list->getSelectedCategory(), 4);
    sounds.played.clear();
    list->handleButtons(io::confirmButtonMask, 0);
    EXPECT_EQ(chooser.picked, std::vector<std::int32_t>{4});
    EXPECT_EQ(sounds.played, std::vector<std::string>{manager->soundName(4)});
    EXPECT_EQ(list->stateByte(), GuiProduct::kClosing);
    // The first list is already closing after its choice, so the cancel below can only come from
    // this second list.
    SnsCategoryList* again = openList(false, 5);
    sounds.played.clear();
    again->handleButtons(io::cancelButtonMask, 0);
    EXPECT_EQ(chooser.cancels, 1);
    EXPECT_EQ(sounds.played, std::vector<std::string>{manager->soundName(3)});
}

TEST_F(SnsSmallScreensTest, InLargeFontModeTheCursorRowGrowsToFourThirdsIn125Ms) {
    manager->setLargeFont(true);
    SnsCategoryList* list = openList(true, 5);
    ASSERT_TRUE(list->listBox()->popupEnabled);
    EXPECT_TRUE(list->listBox()->highlight) << "the list has the focus while active";
    // rowScale and cellAt count the rows on screen, while cursorRow counts the whole list, so the
    // first shown row is subtracted.
    const std::uint32_t row = list->cursorRow() - list->listBox()->top;
    // The frames in openList may already have enlarged the row, so it is set back to 1 to time the
    // growth from its start.
    list->listBox()->rowScale[row] = 1.0f;
    // Thirteen steps of 10 ms make 130 ms, just past the 125 ms of growth. The scale must
    // therefore have stopped at four thirds and not run beyond it.
    for (int i = 0; i < 13; ++i) list->update(10.0f);
    EXPECT_NEAR(list->listBox()->rowScale[row], 4.0f / 3.0f, 1e-5f);
    // Checks a row without the cursor: row 0, or row 1 when the cursor itself is on row 0.
    EXPECT_FLOAT_EQ(list->listBox()->rowScale[row == 0 ? 1 : 0], 1.0f);
    auto* cell = static_cast<tarka::common::SnsCategoryListCell*>(list->listBox()->cellAt(row));
    EXPECT_NEAR(cell->frame->scaleX, 4.0f / 3.0f, 1e-5f);
    manager->setLargeFont(false);
    list->close(true);
}

TEST_F(SnsSmallScreensTest, TheNicknameWindowShowsTheNameAsItStandsAndHighlightsIt) {
    auto* window = new SnsNicknameWindow();
    frame();
    EXPECT_EQ(window->getName(), FixedName::fromText("#SnsNickanme"));
    EXPECT_FALSE(window->flags() & GuiProduct::kFlagFocusable);
    ASSERT_NE(window->label(), nullptr);
    EXPECT_EQ(window->label()->partsId, SnsNicknameWindow::kLabelPart);
    EXPECT_EQ(GuiActionObject::findById(window->getRoot(), 1951), nullptr) << "the rest of the part is gone";
    // The name is written exactly like a category's text id, so a window that looked its text up
    // would treat it as one. The label must keep the characters as given.
    window->setText("$f_sns_cat_01");
    ASSERT_NE(window->label()->textId, nullptr);
    EXPECT_STREQ(window->label()->textId, "$f_sns_cat_01") << "a nickname is never a text id";
    EXPECT_TRUE(window->label()->textOptions & 0x100u);
    // A 130-byte name of two-byte characters keeps whole characters within 127 bytes.
    std::string wide;
    // 65 characters of two bytes make 130 bytes. 63 of them fill 126 bytes, and byte 127 could
    // hold only half of the next one, so the cut falls at 126.
    for (int i = 0; i < 65; ++i) wide += "\x82\xa0";
    window->setText(wide.c_str());
    EXPECT_EQ(std::strlen(window->label()->textId), 126u);
    window->setHighlight(true);
    EXPECT_EQ(window->label()->colors[0][2], 0xdc);
    EXPECT_EQ(window->label()->baseColor[1], 0xc8);
    EXPECT_EQ(window->label()->baseColor[3], 0xc0);
    // Switching the highlight off has to put the full 0xff values back, or the name would stay
    // tinted after losing the highlight.
    window->setHighlight(false);
    EXPECT_EQ(window->label()->colors[0][2], 0xff);
    EXPECT_EQ(window->label()->baseColor[1], 0xff);
    window->close(true);
}

TEST_F(SnsSmallScreensTest, TheMessageEditorReportsDecisionsAndCancels) {
    struct Case {
        const char* typed;
        std::int32_t result;
        std::int32_t mode;
        bool decided;
    };
    // The mode matters only for an empty text that was accepted. A result of 1 cancels in any
    // case, which the last row shows with a text typed and mode 1 set.
    const Case cases[] = {
        {"Hello", 0, 0, true},
        {"", 0, 1, true},    // mode 1: an empty text is a decision
        {"", 0, 0, false},   // mode 0: it is a cancel
        {"Kept", 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " mode " + std::to_string(c.mode));
        // The editor is given the addresses of this listener and of the buffer below, both local
        // to the loop body. It has to be destroyed at the end of each pass, before they go out of
        // scope.
        Editing listener;
        char buffer[151] = "start";
        auto* editor = new GuiMainSnsMsgEdit("$title", 20, buffer, sizeof buffer, &listener, c.mode);
        editor->open(true, true);
        // The entry exists as soon as open returns, before any frame has run.
        ScriptedEntry* entry = ScriptedEntry::last;
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->title, "$title");
        EXPECT_EQ(entry->maxLength, 20);
        EXPECT_EQ(entry->initialText, "start");
        // A frame with an unfinished entry must change nothing; the report may come only in the
        // frame after finish.
        frame();
        EXPECT_TRUE(editor->isEditing());
        entry->finish(c.typed, c.result);
        frame();
        EXPECT_FALSE(editor->isEditing());
        EXPECT_EQ(listener.decided.size(), c.decided ? 1u : 0u);
        EXPECT_EQ(listener.cancels, c.decided ? 0 : 1);
        if (c.decided) {
            EXPECT_EQ(listener.decided[0], c.typed);
        }
        EXPECT_EQ(ScriptedEntry::last, nullptr) << "the entry is deleted";
        EXPECT_NE(editor->stateByte(), GuiProduct::kActive);
        manager->destroyProduct(editor->getId(), true);
    }
}

TEST_F(SnsSmallScreensTest, TheMessageEditorHandsTheEntryItsWholeBuffer) {
    Editing listener;
    char buffer[151] = {};
    auto* editor = new GuiMainSnsMsgEdit("$t", 150, buffer, sizeof buffer, &listener, 0);
    editor->open(true, true);
    // The scripted entry ignores the limit of 150, so the cut comes from the capacity the editor
    // passes on. All 151 bytes must reach the entry for 150 characters to survive; a smaller
    // capacity would shorten the text.
    ScriptedEntry::last->finish(std::string(200, 'a').c_str());
    frame();
    EXPECT_EQ(std::strlen(buffer), 150u);
    ASSERT_EQ(listener.decided.size(), 1u);
    EXPECT_EQ(listener.decided[0].size(), 150u);
    manager->destroyProduct(editor->getId(), true);
}

TEST_F(SnsSmallScreensTest, WithoutATextEntryTheEditorEndsAsCancelled) {
    GuiTextEntry::setFactory(nullptr);
    Editing listener;
    char buffer[32] = "x";
    // Mode 1 would take an empty text as a decision, so the cancel expected here shows that a
    // missing entry is not treated as an empty input.
    auto* editor = new GuiMainSnsMsgEdit("$t", 10, buffer, sizeof buffer, &listener, 1);
    editor->open(true, true);
    frame();
    EXPECT_EQ(listener.cancels, 1);
    EXPECT_NE(reports().find("[GUI] no text entry in this build"), std::string::npos);
    manager->destroyProduct(editor->getId(), true);
}

// Adds the menu database, which the rename menu reads its starting name from and stores the new
// one in. It is created after the base fixture and destroyed before it.
class RenameTest : public SnsSmallScreensTest {
protected:
    void SetUp() override {
        SnsSmallScreensTest::SetUp();
        db::DatabaseMenu::createInstance();
    }
    void TearDown() override {
        // Lets products that are still closing finish while the database exists.
        frame();
        db::DatabaseMenu::destroyInstance();
        SnsSmallScreensTest::TearDown();
    }
};

TEST_F(RenameTest, TheRenameRunsTheEditorAndStoresAConfirmedName) {
    main::setLanguage(1);
    db::setShortText("Kiwi");
    api::openGalloonRenameMenu();
    auto* menu = dynamic_cast<GalloonRenameMenu*>(manager->findProductByName("#GalloonRename", false));
    ASSERT_NE(menu, nullptr);
    ScriptedEntry* entry = ScriptedEntry::last;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->title, "$glnrn_title01");
    EXPECT_EQ(entry->maxLength, 10);
    EXPECT_EQ(entry->initialText, "Kiwi");
    frame();
    EXPECT_EQ(api::getGalloonRenameResult(), -1) << "while the editor runs";
    entry->finish("Mango");
    // The first frame passes the typed name from the editor to the menu, which stores it. The menu
    // and the editor are gone only after the frame that follows.
    frame();
    char stored[db::kShortTextSize] = {};
    db::getShortText(stored);
    EXPECT_STREQ(stored, "Mango");
    frame();
    EXPECT_EQ(manager->findProductByName("#GalloonRename", false), nullptr);
    EXPECT_EQ(manager->findProductByName("#SnsMsgEdit", false), nullptr) << "the editor went when it closed";
}

TEST_F(RenameTest, AnEmptyNameOrACancelLeavesTheStoredNameWithResultZero) {
    main::setLanguage(1);
    db::setShortText("Kiwi");
    // Covers both ways to give no name: 0 is an accepted empty text and 1 is a cancel. Both must
    // end with result 0 and leave the stored name alone.
    for (std::int32_t cancelled : {0, 1}) {
        SCOPED_TRACE(cancelled);
        api::openGalloonRenameMenu();
        auto* menu = dynamic_cast<GalloonRenameMenu*>(manager->findProductByName("#GalloonRename", false));
        ASSERT_NE(menu, nullptr);
        frame();
        ScriptedEntry::last->finish("", cancelled);
        // The editor's update answers; the menu reads 0 until its own destruction runs.
        menu->editor()->update(0.0f);
        EXPECT_EQ(menu->result(), 0);
        char stored[db::kShortTextSize] = {};
        db::getShortText(stored);
        EXPECT_STREQ(stored, "Kiwi");
        frame();
        frame();
        EXPECT_EQ(manager->findProductByName("#GalloonRename", false), nullptr);
    }
    // No menu exists any more at this point, so the query has to answer 0 by itself and leave a
    // report.
    EXPECT_EQ(api::getGalloonRenameResult(), 0);
    EXPECT_NE(reports().find("ガルーン命名メニューは存在しないのに入力結果問い合わせが来ている！"), std::string::npos);
}

// The environment takes the address of a plain function, which cannot carry state, so the test
// changes the language through this global.
std::int32_t gMenuLanguage = 0;
std::int32_t menuLanguage() { return gMenuLanguage; }

TEST_F(RenameTest, ANameStoredInAnotherLanguageIsNotOffered) {
    db::MenuEnvironment environment;
    environment.languageIndex = &menuLanguage;
    db::setMenuEnvironment(environment);
    gMenuLanguage = 1;
    db::setShortText("Kiwi");
    // The name was stored under language 1. Asking with 2 first and then with 1 shows that the
    // name is only held back and not erased when the languages differ.
    for (std::int32_t language : {2, 1}) {
        SCOPED_TRACE(language);
        gMenuLanguage = language;
        auto* menu = new GalloonRenameMenu();
        const std::string offered = language == 1 ? "Kiwi" : "";
        EXPECT_EQ(menu->startingName(), offered);
        EXPECT_EQ(ScriptedEntry::last->initialText, offered);
        manager->destroyProduct(menu->getId(), true);
        frame();
    }
    // Puts the default environment back, so that later tests do not read their language through
    // menuLanguage.
    db::setMenuEnvironment(db::MenuEnvironment{});
}

TEST_F(RenameTest, AMenuDestroyedWhileItsEditorRunsIsNotCalledBack) {
    auto* menu = new GalloonRenameMenu();
    frame();
    // Taken before the menu goes, since the menu is the only way to its editor.
    GuiMainSnsMsgEdit* editor = menu->editor();
    ASSERT_NE(editor, nullptr);
    manager->destroyProduct(menu->getId(), true);
    // The entry is still there after the menu is destroyed, so the editor outlives the menu and
    // will report at its next update. The menu must have withdrawn as listener by then, or the
    // call would reach a deleted object.
    ScriptedEntry::last->finish("Late");
    frame();  // the editor answers nobody
    char stored[db::kShortTextSize] = {};
    db::getShortText(stored);
    EXPECT_STRNE(stored, "Late");
}

// The datasheet manager is set up before the base fixture and the load manager after it; TearDown
// takes them down in the reverse order.
class TrainTalkTest : public SnsSmallScreensTest {
protected:
    void SetUp() override {
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        SnsSmallScreensTest::SetUp();
        loads = GuiLoadManager::createInstance();
        std::string text = "sheet r_post_list\n";
        // The field lines come from the schema's own list, but the rows below give their values by
        // position. They must be adapted by hand if the schema's order or number of fields
        // changes.
        for (const char* f : ds::schema::kPostListFields) text += std::string("field ") + f + "\n";
        text += "row hy_talk_00 $sender $hytalk_t00 $hytalk_b00 facebook012 $script 0 0\n";
        text += "row hy_talk_01 $sender $hytalk_t01 $hytalk_b01 face $script 1 0\n";
        db::test::addSheetText(text, "r_post_list", "r_post_list");
    }
    void TearDown() override {
        // Runs a frame first, so that a screen still closing can let go of its load while the load
        // manager exists.
        frame();
        GuiLoadManager::destroyInstance();
        SnsSmallScreensTest::TearDown();
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
    }
    // Looks the screen up by name each time and gives null once it is gone, so tests can ask again
    // without keeping a pointer that may no longer be valid.
    TrainHalcyraTalkMenu* talk() {
        return dynamic_cast<TrainHalcyraTalkMenu*>(manager->findProductByName("#TrainHalcyTalk", false));
    }
    void loadsRun(int frames = 5) {
        for (int i = 0; i < frames; ++i) {
            // The loads move on before the frame, so a picture that finishes loading can be seen
            // by the screen in the same pass.
            loads->update();
            frame();
        }
    }
    GuiLoadManager* loads = nullptr;
};

TEST(TrainTalkPictureNumber, TheDigitsAfterFacebookAreThePictureNumber) {
    struct Case {
        const char* key;
        std::int32_t number;
    };
    // The prefix is matched by case and the digits must follow it directly. Reading is decimal, so
    // 012 is 12, and it stops at the first other character, so 7a is 7. The eleven nines give
    // 999999999, nine digits, which still fits a signed 32-bit number.
    const Case cases[] = {
        {"facebook012", 12}, {"facebook", 0},  {"face", 0},     {"", 0},         {nullptr, 0},
        {"facebookx1", 0},   {"Facebook3", 0}, {"facebook7a", 7}, {"facebook99999999999", 999999999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key ? c.key : "null");
        EXPECT_EQ(tarka::common::parsePictureNumber(c.key), c.number);
    }
}

TEST_F(TrainTalkTest, TheScreenOpensOnlyOnceItsPictureHasLoaded) {
    // Row 0 of the fixture sheet has the key facebook012, which is where the picture number 12 and
    // the load argument below come from.
    const std::int32_t id = api::openTrainTalkMenu(-1);  // a negative row is row 0
    ASSERT_GE(id, 0);
    TrainHalcyraTalkMenu* menu = talk();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->kind, TrainHalcyraTalkMenu::kKind);
    EXPECT_EQ(menu->getDrawLayer(), 6u);
    EXPECT_EQ(menu->flags() & 0x580u, 0x580u);
    EXPECT_TRUE(manager->getFlags() & GuiManager::kFlagTrainTalkOpen);
    EXPECT_EQ(menu->pictureNumber(), 12);
    ASSERT_NE(menu->pictureRequest(), nullptr);
    EXPECT_EQ(menu->pictureRequest()->type, kLoadIcon);
    EXPECT_EQ(menu->pictureRequest()->argument, 12);
    // The wish to open is only noted for now; the screen must not become active before the picture
    // is there.
    EXPECT_TRUE(menu->isOpenPending());
    EXPECT_NE(menu->stateByte(), GuiProduct::kActive);
    auto* title = dynamic_cast<GuiTextLabel*>(GuiActionObject::findById(menu->panel(), 2913));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(GuiActionObject::findById(menu->panel(), 2957), nullptr) << "the body's place gives way to the window";
    ASSERT_NE(menu->briefingWindow(), nullptr);
    EXPECT_STREQ(menu->briefingWindow()->text(), "$hytalk_b00");
    EXPECT_EQ(menu->briefingWindow()->width(), 620);
    EXPECT_TRUE(menu->keyGuide()->flags & kObjectHidden);
    loadsRun();
    EXPECT_EQ(menu->phase(), TrainHalcyraTalkMenu::kReading);
    EXPECT_FALSE(menu->isOpenPending());
    // The loaded bytes are read as text, which tells this picture's data apart from any other.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(menu->pictureImage())), "fb_preview");
    auto* picture = util::asRectangle(GuiActionObject::findById(menu->panel(), 2916));
    ASSERT_NE(picture, nullptr);
    // The rectangle points at the screen's image itself and not at a copy, so that memory has to
    // stay valid for as long as the picture is drawn.
    EXPECT_EQ(picture->data, menu->pictureImage());
    EXPECT_EQ(picture->getWidth(), 256);
}

TEST_F(TrainTalkTest, TheCloseButtonWorksOnlyAfterTheKeyGuide) {
    api::openTrainTalkMenu(1);
    TrainHalcyraTalkMenu* menu = talk();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->pictureNumber(), 0) << "a key without the prefix shows picture 0";
    loadsRun();
    ASSERT_EQ(menu->phase(), TrainHalcyraTalkMenu::kReading);
    menu->onButton5();
    EXPECT_EQ(menu->phase(), TrainHalcyraTalkMenu::kReading) << "before the key guide nothing closes";
    sounds.played.clear();
    // This query also acts: its first call while the post is being read shows the key guide and
    // plays its sound. The second call below must do neither again.
    EXPECT_FALSE(api::isTrainTalkFinished());  // shows the key guide
    EXPECT_TRUE(menu->isKeyGuideShown());
    EXPECT_FALSE(menu->keyGuide()->flags & kObjectHidden);
    EXPECT_EQ(sounds.played, std::vector<std::string>{manager->soundName(168)});
    EXPECT_FALSE(api::isTrainTalkFinished());  // once only
    EXPECT_EQ(sounds.played.size(), 1u);
    menu->onButton6();
    EXPECT_EQ(menu->phase(), TrainHalcyraTalkMenu::kClosing);
    EXPECT_EQ(sounds.played.back(), manager->soundName(52));
    // Gives the closing up to 40 frames and stops as soon as the screen is gone. From then on menu
    // points to a deleted object, so the checks below go through talk() and the api.
    for (int i = 0; i < 40 && talk(); ++i) frame();
    EXPECT_EQ(talk(), nullptr);
    EXPECT_TRUE(api::isTrainTalkFinished());
    EXPECT_FALSE(manager->getFlags() & GuiManager::kFlagTrainTalkOpen);
}

TEST_F(TrainTalkTest, ARowWithoutARecordNeverOpens) {
    // The fixture sheet has only rows 0 and 1. Without a record there is no picture to request, so
    // the screen stays in its waiting phase however many loads run.
    api::openTrainTalkMenu(7);
    TrainHalcyraTalkMenu* menu = talk();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->pictureRequest(), nullptr);
    loadsRun();
    EXPECT_EQ(menu->phase(), TrainHalcyraTalkMenu::kWaitPicture);
    api::postTrainTalk();  // the key guide call still works
    EXPECT_TRUE(menu->isKeyGuideShown());
    api::closeTrainTalkMenu();
}

TEST_F(TrainTalkTest, TheBoxTypesInPlaceAndTheStickFinishesOrScrollsIt) {
    api::openTrainTalkMenu(0);
    TrainHalcyraTalkMenu* menu = talk();
    ASSERT_NE(menu, nullptr);
    loadsRun();
    GuiBriefingWindow* window = menu->briefingWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->fixedLayout, 1);
    EXPECT_EQ(window->keepRunning, 1);
    // The stick is pushed to 0.9 while the box has typed little, and the push must not finish the
    // text early.
    menu->readInput(0, 0.9f, 300.0f);
    EXPECT_FALSE(window->inReview()) << "a box not yet three quarters full types on";
    // The post's body (no text table here) stands in for a literal of two lines.
    window->setText("first line@rsecond line");
    ASSERT_EQ(window->fixedLines().count, 2) << "a text that fits types in place";
    // Types in steps of 50 ms and stops once the review begins. The bound of 400 steps, 20 seconds
    // in all, keeps a box that never finishes from hanging the test.
    for (int i = 0; i < 400 && !window->inReview(); ++i) window->update(50.0f);
    ASSERT_TRUE(window->inReview()) << "once typed, the box is reviewed";
    // Both lines fit into the box, so pressing down has nothing further to show and the review
    // stays at index 0.
    menu->readInput(0x2, 0.0f, 300.0f);
    EXPECT_EQ(window->reviewIndex(), 0) << "a text that fits does not scroll";
    api::closeTrainTalkMenu();
}

}  // namespace
}  // namespace vireo::gui::test
