// The post and profile windows over writer-made layouts, a text table, a font that measures
// and fixture sheets: the subject's and comment's fitting, the text list's wrapping, line
// limits, scroll bar and scrolling, categories, the item line and its price, the picture in its
// frame (photo mode and loaded pictures), the profile's item line, button glyphs, abilities and
// equipment from the player's style and from a read profile; and the pictures' records.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/component/GuiMainScrollBar.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/product/tarka/common/SnsBackgrounds.h>
#include <app/common/gui/product/tarka/common/SnsPictures.h>
#include <app/common/gui/product/tarka/common/SnsPostPreview.h>
#include <app/common/gui/product/tarka/common/SnsPostWindow.h>
#include <app/common/gui/product/tarka/common/SnsProfileWindow.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/io/Hid.h>
#include <app/common/main/GameFlags.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/sns/SnsParamList.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../../../db/DbSheetFixture.h"
#include "../../../GuiWindowResources.h"
#include "../../../TextTableWriter.h"

namespace vireo::gui::test {
namespace sns_post_windows_test {

using tarka::common::SnsPicture;
using tarka::common::SnsPostWindow;
using tarka::common::SnsProfilePicture;
using tarka::common::SnsProfileSnapPicture;
using tarka::common::SnsProfileWindow;
using tarka::common::SnsSnapPicture;
using tarka::common::SnsTextListImpl;

// Builds a label component: node kind 5 plus a text style that carries the box size. The box
// height of 23 matters beyond this helper: nine rows of 23 make the 207 pixel clip height that the
// post window test expects of the text list.
grw::Component label(std::int32_t id, std::int32_t parent, float x = 0.0f, float y = 0.0f, std::int32_t width = 200) {
    grw::Component c = guiNode(5, id, parent, x, y);
    grw::TextStyle style;
    style.boxWidth = width;
    style.boxHeight = 23;
    c.tail = grw::textStyle(style);
    return c;
}

// "gr_mainmenu": the scroll bar; the post window 2025 (the frame 2027 after a band 2026, the
// labels, the parts the window deletes, the icons) and its extra part 2539; the profile window
// 1949 with the item line 1970 and the picture group 2396. full false: a window that lacks
// the item line, its price, and whose frame leads its siblings.
std::vector<std::uint8_t> resource(bool full) {
    // The scroll bar finds its track, groove and thumb by part id, so the three are written first
    // and shared by both variants of the layout.
    grw::Resource r;
    for (std::int32_t id : {GuiMainScrollBar::kTrackPart, GuiMainScrollBar::kGroovePart, GuiMainScrollBar::kThumbPart})
        r.parts.push_back(guiNineGridPart(id, 12, 64));
    r.components.push_back(guiNode(1, 2025, -1));
    r.components.push_back(guiNode(1, 2100, 2025, 20, 30));
    if (full) {
        r.components.push_back(guiPrimitive(2026, 2100, 92026));
        r.parts.push_back(guiImagePart(92026, 520, 300));
    }
    // The frame's place and size fix what the photograph test expects: 4 pixels in from each edge,
    // 10 + 4 = 14 and 12 + 4 = 16 for the position, 480 - 8 = 472 and 270 - 8 = 262 for the drawn
    // size. Change one and the other has to follow.
    r.components.push_back(guiPrimitive(2027, 2100, 92027, 10, 12));
    r.parts.push_back(guiNineGridPart(92027, 480, 270));
    r.components.push_back(label(2028, 2025, 0, -40, 900));
    // Three labels at the same place with the same 440 pixel box. The text list takes over this x
    // of 560, and 440 is the width its wrapped lines must keep to.
    r.components.push_back(label(2029, 2025, 560, 20, 440));
    r.components.push_back(label(2030, 2025, 560, 20, 440));
    r.components.push_back(label(2031, 2025, 560, 20, 440));
    for (std::int32_t id : {2032, 2033, 2034, 2035, 2036, 2037, 2038, 2087}) r.components.push_back(guiNode(1, id, 2025));
    if (full) {
        r.components.push_back(label(2040, 2025, 560, 240, 440));
        r.components.push_back(label(2576, 2025, 900, 240, 120));
    }
    r.components.push_back(label(2410, 2025, 0, -80));
    // Eight category icons. The category test expects 2088 for category 3, so the ids here have to
    // match the window's own table.
    for (std::int32_t id : {2041, 2514, 2088, 2045, 2044, 2047, 2048, 2043}) r.components.push_back(guiNode(1, id, 2025));
    // A root of its own (parent -1), not a child of 2025: the window has to build it separately
    // and place it itself.
    r.components.push_back(guiNode(1, 2539, -1));

    r.components.push_back(guiNode(1, 1949, -1));
    for (std::int32_t id : {1961, 1964, 1967, 1954, 1957, 2389, 2392, 2395, 2408}) r.components.push_back(label(id, 1949));
    // The item line is a group with its heading as a child. Hiding the line is checked on the
    // heading's parent, which is this node, so the heading must not hang directly from 1949.
    r.components.push_back(guiNode(1, 1970, 1949, 40, 400));
    r.components.push_back(label(1971, 1970, 10, 0, 120));
    for (std::int32_t row = 0; row < 4; ++row) {
        // Four rows of button, ability, icon and equipment labels, 30 pixels apart: row 2 stands
        // at y 500 + 60 = 560. The ids come from the window's public tables, so the layout follows
        // them if they change.
        r.components.push_back(label(SnsProfileWindow::kButtonParts[row], 1949, 0, 500.0f + 30.0f * float(row), 40));
        r.components.push_back(label(SnsProfileWindow::kAbilityParts[row], 1949, 40, 500.0f + 30.0f * float(row)));
        r.components.push_back(label(SnsProfileWindow::kIconParts[row], 1949, 400, 500.0f + 30.0f * float(row), 30));
        r.components.push_back(label(SnsProfileWindow::kEquipmentParts[row], 1949, 430, 500.0f + 30.0f * float(row)));
    }
    r.components.push_back(guiNode(1, 2396, -1));
    // 2398 comes right before 2397, the place holder. The picture group test finds the picture as
    // the sibling after 2398, so this order must stay.
    r.components.push_back(guiNode(1, 2398, 2396));
    r.components.push_back(guiNode(1, 2397, 2396, 16, 24));
    return grw::writeResource(r).bytes;
}

// The texts the windows look up by id. The two-byte codes mark where a value goes in: "Price
// \xF7\x40" is shown as "Price 250" once the price is set. The expected strings in the tests are
// built from these entries.
std::vector<std::pair<std::string, std::string>> texts() {
    return {
        {"$f_sns_09", "Item: \xF4\x40"}, {"$f_sns_26", "No item"},       {"$f_sns_53", "Price \xF7\x40"},
        {"$f_sns_23", "Likes \xF7\x40"}, {"$f_sns_24", "Posts \xF7\x40"}, {"$f_sns_25", "Wants \xF7\x40: "},
        {"$f_sns_mtxt_02", "Post"},      {"$f_sns_mtxt_03", "Profile"},   {"$item_gem", "Gem"},
        {"$abi_fire", "Fire"},           {"$abi_cure", "Cure"},           {"$cos_red", "Red coat"},
        {"$wea_ph", "Some weapon"},
    };
}

// Fixture for all the tests here: it puts up region settings, packages, the text table, sheets,
// databases, a pad and the load manager, and takes them down again. Much of that is process-wide
// state, so whatever SetUp changes TearDown has to reset or restore, or later tests would see it.
class SnsPostWindowsTest : public GuiSystemWindowTest {
protected:
    // The flag is kept until SetUp, where it chooses the layout that goes into the package.
    explicit SnsPostWindowsTest(bool full = true) : full_(full) {}
    void SetUp() override {
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        // Both packages are filled before the base fixture's SetUp runs, so whatever it loads can
        // already find them.
        packages()["system"] = package({{"gr103", systemWindowBytes()}, {"gr_mainmenu", resource(full_)}});
        packages()["font"] = package({{"wfnt18t", testFontMetrics()}, {"wfnt28t", testFontMetrics()}});
        GuiSystemWindowTest::SetUp();
        // The table is a member because its bytes are handed over by pointer: they outlive SetUp
        // whether or not the text table copies them.
        table_ = plainTable(texts());
        api::resetTextTable();
        // A fatal failure here leaves SetUp at once. The test body is then skipped, but TearDown
        // still runs.
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), table_.data(), table_.size()), 0);
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        // One record for each path the tests take: gem_a has a price, cos_red fills the costume
        // slot with icon 12, and wea_zz99 is the record an unknown weapon falls back to.
        db::test::addSheet("r_item", {{"gem_a", {{"u8ItemCategory", "3"}, {"u8MenuIcon", "7"},
                                                 {"sItemNameStringId", "$item_gem"}, {"uPurchasePrice", "250"}}},
                                      {"cos_red", {{"u8ItemCategory", "8"}, {"u8MenuIcon", "12"},
                                                   {"sItemNameStringId", "$cos_red"}}},
                                      {"wea_zz99", {{"u8ItemCategory", "1"}, {"u8MenuIcon", "21"},
                                                    {"sItemNameStringId", "$wea_ph"}}}});
        db::test::addSheet("r_bt_ability", {{"fire", {{"sStringResId", "$abi_fire"}}},
                                            {"cure", {{"sStringResId", "$abi_cure"}}}});
        db::DatabasePartyManager::createInstance();
        db::DatabaseMenu::createInstance();
        db::DatabaseMenu::instance()->reset();
        // Tests steer input by writing to pad. The hub holds its address, and both are members, so
        // they live as long as the test does.
        hub.pads[0] = &pad;
        io::setHid(&hub);
        GuiLoadManager::createInstance();
        // The confirm layout is a global flag that one test overwrites; its value is kept here for
        // TearDown.
        savedOpposite_ = confirmLayoutOppositeFlag.load();
        initDebugLog();
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        // Messages must be switched on for the test that counts them in the captured output. The
        // earlier state of the switch is read first, so that it can be put back.
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
    }
    void TearDown() override {
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
        confirmLayoutOppositeFlag.store(savedOpposite_);
        // The hub and the pad die with the fixture, so the global pointer is cleared before the
        // last frame and before anything else is taken down.
        io::setHid(nullptr);
        hub.pads[0] = nullptr;
        // One more frame while the managers and sheets still exist, now without any input device.
        frame();
        GuiSystemWindowTest::TearDown();
        GuiLoadManager::destroyInstance();
        db::DatabaseMenu::destroyInstance();
        db::DatabasePartyManager::destroyInstance();
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        api::resetTextTable();
        main::testing::resetRegionSettings();
    }
    // A null label and a label without text both read as "". A test that expects "" therefore does
    // not show that the label exists.
    static std::string shown(const GuiLabel* l) {
        return l && l->textId ? std::string(l->textId) : std::string();
    }
    // Measures with the label's own font and leaves its scaleX out, so the result is the natural
    // width that a squeeze factor is computed from.
    static float width(const GuiLabel* l, const std::string& text) {
        return float(GuiFont::textWidth(*l->font(), 0, text.c_str(), false, 0));
    }
    // A text as wide as pixels in the label's font (its glyphs are of one width).
    static std::string textOfWidth(const GuiLabel* l, float pixels) {
        // The step of one glyph is taken as a difference, so anything that is added once per text
        // cancels out. The count is cut down to whole glyphs: with a step of 12, 1000 pixels give
        // 83 glyphs, or 996 pixels. Callers measure the text again rather than rely on the
        // requested number.
        const float one = width(l, "ab") - width(l, "a");
        return std::string(std::size_t(pixels / one), 'a');
    }
    // Opens a post window and lets it settle for three frames. The picture number picks the mode:
    // 5 is a built-in picture that is loaded, -1 is photo mode, 997 is a picture made at run time.
    // The window is created with new but given up through the manager's destroyProduct, not with
    // delete.
    SnsPostWindow* openPost(std::int32_t picture = 5) {
        auto* w = new SnsPostWindow(picture);
        w->open(true, true);
        for (int i = 0; i < 3; ++i) frame();
        return w;
    }
    // n message lines: words each as wide as a whole line.
    std::string lines(std::uint32_t n) {
        std::string text;
        // Each word has 31 characters and no break inside, and two of them do not fit on one line,
        // so n words wrap into n lines. Numbering from 100 keeps the words equally long up to 900
        // of them. lines(2) is "line100mmm...", a space, "line101mmm...".
        for (std::uint32_t i = 0; i < n; ++i) text += std::string(i ? " " : "") + "line" + std::to_string(100 + i) + std::string(24, 'm');
        return text;
    }
    void runFor(float ms) {
        // The limit is in milliseconds, the frame step in seconds. The time is rounded up to whole
        // frames: 300 ms runs t = 0, 16, ... 288, which is 19 frames or 304 ms.
        for (float t = 0.0f; t < ms; t += 16.0f) frame(0.016f);
    }

    bool full_;
    std::vector<std::uint8_t> table_;
    io::Hid hub;
    io::PadState pad;
    bool savedOpposite_ = true;
    bool logWasOn_ = false;
    plat::os::testing::DebugOutputCapture capture_;
};

// The same set-up with the smaller layout: no band before the frame, so the frame is the first
// child of its parent, and no item or price label.
class SnsPostWindowsBareTest : public SnsPostWindowsTest {
protected:
    SnsPostWindowsBareTest() : SnsPostWindowsTest(false) {}
};

TEST_F(SnsPostWindowsTest, ThePostWindowIsBuiltFromItsLayout) {
    SnsPostWindow* w = openPost();
    EXPECT_EQ(w->getName(), FixedName::fromText("#SnsPostWindow"));
    EXPECT_EQ(w->getDrawLayer(), 2u);
    // The mask picks the bits 0x100, 0x80 and 0x20; the first two must be set and the last one
    // clear.
    EXPECT_EQ(w->flags() & 0x1A0u, 0x180u);  // not focusable
    GuiComponent* root = w->getRoot();
    EXPECT_FLOAT_EQ(root->position.x, 97.0f);
    EXPECT_FLOAT_EQ(root->position.y, 294.0f);
    // These nodes are in the layout, so finding none of them shows that the window removed them
    // rather than that they never existed.
    for (std::int32_t gone : {2029, 2030, 2031, 2032, 2035, 2038, 2087})
        EXPECT_EQ(GuiActionObject::findById(root, gone), nullptr) << gone;
    EXPECT_EQ(shown(util::asLabel(GuiActionObject::findById(root, 2410))), "Post");
    EXPECT_EQ(shown(w->itemLabel()), "No item");
    // The list stands where the title's template stood, the bar at x 1157 on screen.
    ASSERT_NE(w->textList(), nullptr);
    EXPECT_FLOAT_EQ(w->textList()->position.x, 560.0f);
    // The bar's position is relative to the root, so the root's 97 is added: the bar itself stands
    // at x 1060.
    EXPECT_FLOAT_EQ(w->scrollBar()->position.x + root->position.x, 1157.0f);
    EXPECT_EQ(w->textList()->clipX, -40);
    // From -40 with a width of 520 the clip runs to 480: the 440 pixel line with 40 pixels to
    // spare on each side. The height of 207 holds nine rows of 23.
    EXPECT_EQ(w->textList()->clipWidth, 520);
    EXPECT_EQ(w->textList()->clipHeight, 207);
    // Category 8 at first, no extra part.
    for (std::int32_t c = 1; c <= 8; ++c) EXPECT_EQ((w->categoryIcon(c)->flags & kObjectHidden) != 0, c != 8) << c;
    EXPECT_TRUE(w->extraPart()->flags & kObjectHidden);
    EXPECT_FLOAT_EQ(w->extraPart()->position.x, 38.0f);
    // Picture 5 is the package "fb005", asked for in the deferred list.
    ASSERT_NE(w->pictureRequest(), nullptr);
    EXPECT_EQ(w->pictureRequest()->list, kListB);
    manager->destroyProduct(w->getId(), true);
}

TEST_F(SnsPostWindowsTest, TheSubjectIsSqueezedOnlyPast982Pixels) {
    SnsPostWindow* w = openPost();
    ASSERT_NE(w->subjectLabel(), nullptr);
    ASSERT_GT(width(w->subjectLabel(), "abc"), 0.0f);
    struct Case {
        float pixels;
        bool squeezed;
    };
    // Wide and narrow texts take turns on the same label. After 1000 has set a scale of about
    // 0.982, 900 must bring it back to 1, so a scale left over from the previous text would show
    // up.
    for (const Case c : {Case{1000.0f, true}, Case{900.0f, false}, Case{1400.0f, true}, Case{982.0f, false}}) {
        SCOPED_TRACE(c.pixels);
        const std::string text = textOfWidth(w->subjectLabel(), c.pixels);
        // The expected factor uses the measured width because the text may be up to one glyph
        // narrower than asked for. For the 1000 pixel case to stay above 982, a glyph may not be
        // wider than 18 pixels.
        const float measuredWidth = width(w->subjectLabel(), text);
        w->setSubject(text.c_str());
        EXPECT_EQ(std::string(w->getSubject()), text);
        // This option bit is expected whether or not the text is squeezed.
        EXPECT_TRUE(w->subjectLabel()->textOptions & 0x100u);
        if (c.squeezed)
            EXPECT_NEAR(w->subjectLabel()->scaleX, 982.0f / measuredWidth, 1e-5f);
        else
            EXPECT_FLOAT_EQ(w->subjectLabel()->scaleX, 1.0f);
        EXPECT_FLOAT_EQ(w->subjectLabel()->scaleY, 1.0f);
    }
    manager->destroyProduct(w->getId(), true);
}

TEST_F(SnsPostWindowsTest, TheTextBlocksKeepTheirLineLimits) {
    SnsPostWindow* w = openPost();
    // 40 lines go in and 32 are laid out; below, 5 title lines and 3 caption lines are each cut to
    // 2.
    w->setMessage(lines(40).c_str());
    EXPECT_EQ(w->textList()->impl.blocks[SnsTextListImpl::kMessage].lineCount(), 32u);
    w->setTitle(lines(5).c_str());
    w->setCaption(lines(3).c_str());
    EXPECT_EQ(w->textList()->impl.blocks[SnsTextListImpl::kTitle].lineCount(), 2u);
    EXPECT_EQ(w->textList()->impl.blocks[SnsTextListImpl::kCaption].lineCount(), 2u);
    // 2 + 2 + 32 = 36 rows. The scroll bar must be told the same total as the list.
    EXPECT_EQ(w->textList()->count(), 36u);
    EXPECT_EQ(w->scrollBar()->total, 36);
    // Rows: title first, then caption, then message; every line fits the list's width.
    const SnsTextListImpl& impl = w->textList()->impl;
    const GuiLabel* row = w->textList()->cellAt(0)->asLabel();
    EXPECT_EQ(shown(row), std::string(impl.lineAt(0, nullptr)));
    // Rows 0 and 1 are the title, 2 and 3 the caption, so row 4 is the first message line. All
    // three texts start with "line100", which is why the check needs the row index as well as the
    // words.
    EXPECT_EQ(std::string(impl.lineAt(4, nullptr)).substr(0, 7), "line100");
    // Row 0's label stands in for every row here, as the lines are only measured with its font.
    for (std::uint32_t i = 0; i < 36; ++i) EXPECT_LE(width(row, impl.lineAt(i, nullptr)), 440.0f) << i;
    // The stored texts stay whole.
    EXPECT_EQ(std::string(w->getMessage()), lines(40));
    manager->destroyProduct(w->getId(), true);
}

TEST_F(SnsPostWindowsTest, NineLinesDoNotScrollTenScrollByOne) {
    struct Case {
        std::uint32_t lines;
        bool barHidden;
        std::uint32_t topAfterDown;
    };
    // Nine rows are visible, so the last possible top row is the count minus 9: 0 for 9 lines, 1
    // for 10. With 20 lines there is room for 11 steps, but one scrollDown still moves a single
    // row.
    for (const Case c : {Case{9, true, 0}, Case{10, false, 1}, Case{3, true, 0}, Case{20, false, 1}}) {
        SCOPED_TRACE(c.lines);
        SnsPostWindow* w = openPost();
        w->setMessage(lines(c.lines).c_str());
        ASSERT_EQ(w->textList()->count(), c.lines);
        EXPECT_EQ((w->scrollBar()->flags & kObjectHidden) != 0, c.barHidden);
        w->scrollDown();
        // Scrolling takes time. After 300 ms the movement has to be over, so that the fractional
        // row equals the whole top row.
        runFor(300.0f);
        EXPECT_EQ(w->textList()->top, c.topAfterDown);
        EXPECT_FLOAT_EQ(w->scrollRow(), float(c.topAfterDown));
        w->scrollUp();
        runFor(300.0f);
        EXPECT_EQ(w->textList()->top, 0u);
        manager->destroyProduct(w->getId(), true);
        // The destroyed window gets a frame before the next case opens another one of the same
        // name.
        frame();
    }
}

TEST_F(SnsPostWindowsTest, TheStickScrollsOnlyWithInputOn) {
    SnsPostWindow* w = openPost();
    w->setMessage(lines(12).c_str());
    // A negative y means down. The stick stays held while input is off and again after it is
    // switched on, so the input switch is all that differs between the two halves.
    pad.leftStick.y = -1.0f;
    runFor(300.0f);
    EXPECT_EQ(w->textList()->top, 0u);  // input off
    w->setInputEnabled(true);
    frame();
    runFor(300.0f);
    // Only a lower bound, because a held stick may move more than one row in that time; 12 lines
    // allow at most 12 - 9 = 3.
    EXPECT_GE(w->textList()->top, 1u);
    pad.leftStick.y = 0.0f;
    manager->destroyProduct(w->getId(), true);
}

TEST_F(SnsPostWindowsTest, ACategoryShowsItsIconAloneAndThreeTheExtraPart) {
    SnsPostWindow* w = openPost();
    // 0 is included although it has no icon: c never equals 0, so all eight icons must be hidden.
    for (std::int32_t category = 0; category <= 8; ++category) {
        SCOPED_TRACE(category);
        w->setCategory(category);
        for (std::int32_t c = 1; c <= 8; ++c)
            EXPECT_EQ((w->categoryIcon(c)->flags & kObjectHidden) != 0, c != category) << c;
        EXPECT_EQ((w->extraPart()->flags & kObjectHidden) == 0, category == 3);
    }
    // A caller must expect null for category 0 before it touches the icon.
    EXPECT_EQ(w->categoryIcon(0), nullptr);
    EXPECT_EQ(w->categoryIcon(3), GuiActionObject::findById(w->getRoot(), 2088));
    manager->destroyProduct(w->getId(), true);
}

TEST_F(SnsPostWindowsTest, TheItemLineShowsTheItemAndItsPrice) {
    SnsPostWindow* w = openPost();
    // The label's text before any price is set. setItem without the price flag must leave it
    // exactly so.
    const std::string before = shown(w->priceLabel());
    w->setItem(FixedName::fromText("gem_a"), false);
    char icon[8] = {};
    // 7 is gem_a's u8MenuIcon; the same helper that makes glyphs for the windows builds the
    // expected text.
    util::makeIconGlyph(icon, 7);
    EXPECT_EQ(shown(w->itemLabel()), std::string("Item: ") + icon + "Gem");
    EXPECT_EQ(shown(w->priceLabel()), before);  // no price asked for
    w->setItem(FixedName::fromText("gem_a"), true);
    EXPECT_EQ(shown(w->priceLabel()), "Price 250");
    EXPECT_EQ(w->getItemId(), FixedName::fromText("gem_a"));
    // An empty id brings back the "No item" text and clears the stored id, but even with the price
    // flag set it does not write to the price label.
    w->setItem(FixedName{}, true);
    EXPECT_EQ(shown(w->itemLabel()), "No item");
    EXPECT_EQ(shown(w->priceLabel()), "Price 250");  // left as it was
    EXPECT_TRUE(w->getItemId().isEmpty());
    manager->destroyProduct(w->getId(), true);
}

TEST_F(SnsPostWindowsTest, ThePhotographIsDrawnUnderItsFrame) {
    SnsPostWindow* w = openPost(-1);
    ASSERT_TRUE(w->photoMode());
    auto* picture = dynamic_cast<SnsSnapPicture*>(w->picture());
    ASSERT_NE(picture, nullptr);
    // The drawn size follows the frame's 480 by 270 less 4 pixels on each side, while the source
    // stays the full 1280 by 720 capture.
    EXPECT_EQ(picture->drawWidth(), 472);
    EXPECT_EQ(picture->drawHeight(), 262);
    EXPECT_EQ(picture->sourceWidth(), 1280);
    EXPECT_EQ(picture->sourceHeight(), 720);
    EXPECT_FLOAT_EQ(picture->position.x, 14.0f);
    EXPECT_FLOAT_EQ(picture->position.y, 16.0f);
    // Right after the band that comes before the frame: drawn between the two.
    GuiActionObject* frameGrid = GuiActionObject::findById(w->getRoot(), 2027);
    // Siblings are drawn in order, so the place in the list decides what covers what: band,
    // picture, frame.
    EXPECT_EQ(picture->getPrevSibling(), GuiActionObject::findById(w->getRoot(), 2026));
    EXPECT_EQ(picture->getNextSibling(), frameGrid);
    // Made again: one picture, in the same place.
    w->refreshPhoto();
    // The picture is fetched again after refreshPhoto, as the earlier pointer may belong to an
    // object that has been replaced.
    GuiActionObject* again = w->picture();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getNextSibling(), frameGrid);
    std::int32_t pictures = 0;
    // Goes through all siblings of the frame, since a picture left behind by the refresh would not
    // be found through picture().
    for (GuiActionObject* c = frameGrid->getParent()->getFirstChild(); c; c = c->getNextSibling())
        pictures += dynamic_cast<SnsSnapPicture*>(c) != nullptr;
    EXPECT_EQ(pictures, 1);
    // Without "#backup" the picture stays on the capture.
    w->usePhotoTexture();
    EXPECT_EQ(dynamic_cast<SnsSnapPicture*>(w->picture())->sourceWidth(), 1280);
    manager->destroyProduct(w->getId(), true);
}

TEST_F(SnsPostWindowsBareTest, AFrameThatLeadsItsSiblingsStillGetsThePicture) {
    SnsPostWindow* w = openPost(-1);
    GuiActionObject* frameGrid = GuiActionObject::findById(w->getRoot(), 2027);
    ASSERT_NE(frameGrid, nullptr);
    ASSERT_NE(w->picture(), nullptr);
    // There is no sibling before the frame to insert after, so the picture has to become the
    // parent's first child to stay beneath the frame.
    EXPECT_EQ(frameGrid->getParent()->getFirstChild(), w->picture());
    EXPECT_EQ(w->picture()->getNextSibling(), frameGrid);
    manager->destroyProduct(w->getId(), true);
}

TEST_F(SnsPostWindowsBareTest, WithoutAnItemLineTheItemIdIsStillKept) {
    SnsPostWindow* w = openPost();
    ASSERT_EQ(w->itemLabel(), nullptr);
    // The id is stored even though there is no label to write to, so setItem must cope with the
    // missing item and price labels.
    w->setItem(FixedName::fromText("gem_a"), true);
    EXPECT_EQ(w->getItemId(), FixedName::fromText("gem_a"));
    manager->destroyProduct(w->getId(), true);
}

TEST_F(SnsPostWindowsTest, ALoadedPictureIsMadeOnlyOnceItsRequestReportsLoaded) {
    // A picture made at run time (the read post's download) is there at once.
    SnsPostWindow* read = openPost(997);
    ASSERT_NE(read->pictureRequest(), nullptr);
    // Loaded from the start, so the picture can be made within the frames that openPost runs, with
    // no wait for a package.
    EXPECT_EQ(read->pictureRequest()->state, kLoadLoaded);
    auto* picture = dynamic_cast<SnsPicture*>(read->picture());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->drawWidth(), 472);
    // "fb_preview" is not there: its given size, nothing to draw from.
    EXPECT_EQ(picture->sourceWidth(), 472);
    // Kind 0 goes with a picture that has no texture yet; its sizes are valid all the same.
    EXPECT_EQ(picture->imageKind(), 0);
    manager->destroyProduct(read->getId(), true);
    frame();

    // A built-in picture waits for its package (the loader's own steps left out: the window
    // is updated alone).
    auto* w = new SnsPostWindow(5);
    // The request exists as soon as the window is constructed, before any open.
    GuiLoadRequest* request = w->pictureRequest();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->type, kLoadIcon);
    EXPECT_EQ(request->argument, 5);
    // Each state short of loaded is written by hand and followed by an update; none of them may
    // produce a picture.
    for (const std::int32_t state : {kLoadQueued, kLoadLoading, kLoadHeld}) {
        request->state = state;
        w->update(0.016f);
        EXPECT_EQ(w->picture(), nullptr) << state;
    }
    request->state = kLoadLoaded;
    w->update(0.016f);
    EXPECT_NE(dynamic_cast<SnsPicture*>(w->picture()), nullptr);
    manager->destroyProduct(w->getId(), true);
}

TEST_F(SnsPostWindowsTest, PicturesKeepTheirSizesUntilTheirTextureIsThere) {
    // These pictures are plain local objects: they belong to no window and are destroyed at the
    // end of the test.
    SnsProfilePicture profile;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(profile.imageRecord())), "fb_prof");
    EXPECT_EQ(profile.sourceWidth(), 640);
    // Source and drawn size differ but keep their proportions: 640 by 360 times 0.8 is 512 by 288.
    // getWidth reports the drawn width.
    EXPECT_EQ(profile.sourceHeight(), 360);
    EXPECT_EQ(profile.drawWidth(), 512);
    EXPECT_EQ(profile.drawHeight(), 288);
    EXPECT_EQ(profile.getWidth(), 512);
    EXPECT_EQ(profile.imageKind(), 0);
    SnsProfileSnapPicture snap;
    EXPECT_EQ(snap.drawWidth(), 1280);
    EXPECT_EQ(snap.imageKind(), 4);
    // The snapshot picture draws from the texture it holds out itself, so its record must point
    // there and not at a loaded image.
    EXPECT_EQ(snap.textureRecord, &snap.snapshotTexture());
    // The profile pictures carry the four fades, the post's two.
    for (std::uint32_t id : {1u, 3u, std::uint32_t(-1), std::uint32_t(-2)}) {
        // The last two ids are -1 and -2 as unsigned values. Each action is stopped before the
        // next starts, so every check stands for its own id.
        profile.playAction(id);
        EXPECT_TRUE(profile.isActionPlaying(id)) << id;
        profile.stopAction(id);
    }
    SnsPicture post(100, 50);
    // Asking for an action the picture does not have must leave nothing playing.
    post.playAction(std::uint32_t(-1));
    EXPECT_FALSE(post.isActionPlaying(std::uint32_t(-1)));
}

TEST_F(SnsPostWindowsTest, TheProfileCommentIsSqueezedPast1024Pixels) {
    auto* w = new SnsProfileWindow();
    GuiLabel* comment = w->label(SnsProfileWindow::kCommentPart);
    ASSERT_NE(comment, nullptr);
    // Wide first, then narrow: the second text has to undo the squeeze of the first, which the
    // check after the loop confirms once more.
    for (const float pixels : {2048.0f, 1000.0f}) {
        const std::string text = textOfWidth(comment, pixels);
        const float measuredWidth = width(comment, text);
        w->setComment(text.c_str());
        EXPECT_EQ(std::string(w->getComment()), text);
        if (measuredWidth > 1024.0f)
            EXPECT_NEAR(comment->scaleX, 1024.0f / measuredWidth, 1e-5f);
        else
            EXPECT_FLOAT_EQ(comment->scaleX, 1.0f);
    }
    EXPECT_NEAR(comment->scaleX, 1.0f, 1e-6f);
    w->setComment(textOfWidth(comment, 2048.0f).c_str());
    // 1024 / 2048 = 0.5. The tolerance allows for the text being cut to whole glyphs; it would
    // cover a glyph of up to about 40 pixels.
    EXPECT_NEAR(comment->scaleX, 0.5f, 0.01f);
    // A nickname is the player's own words, never a text id.
    w->setNickname("$f_sns_26");
    EXPECT_EQ(shown(w->label(SnsProfileWindow::kNicknamePart)), "$f_sns_26");
    manager->destroyProduct(w->getId(), true);
}

TEST_F(SnsPostWindowsTest, TheProfileItemLineHidesOrShowsTheTextAfterItsHeading) {
    auto* w = new SnsProfileWindow();
    GuiLabel* heading = w->label(SnsProfileWindow::kItemHeadingPart);
    ASSERT_NE(heading, nullptr);
    ASSERT_NE(w->itemValueLabel(), nullptr);
    EXPECT_EQ(heading->getNextSibling(), w->itemValueLabel());
    // A null text hides the whole line, heading included, through the group that holds them.
    w->setItemLine(nullptr);
    EXPECT_TRUE(heading->getParent()->flags & kObjectHidden);
    const std::string wide = textOfWidth(heading, 600.0f);
    w->setItemLine(wide.c_str());
    EXPECT_FALSE(heading->getParent()->flags & kObjectHidden);
    EXPECT_EQ(shown(heading), "Wants 1: ");
    const float headingWidth = width(heading, "Wants 1: ");
    // The value starts where the heading ends, so its x depends on the heading's text and must be
    // set after it.
    EXPECT_FLOAT_EQ(w->itemValueLabel()->position.x, heading->position.x + headingWidth);
    // Heading and value share 303 pixels. If the heading measured 90, a value of 600 would be
    // scaled by 213 / 600 = 0.355.
    EXPECT_NEAR(w->itemValueLabel()->scaleX, (303.0f - headingWidth) / width(heading, wide), 1e-5f);
    EXPECT_TRUE(w->itemValueLabel()->textOptions & 0x20u);
    // A short text after a squeezed one must reset both the scale and the option bit 0x20.
    w->setItemLine("ab");
    EXPECT_FLOAT_EQ(w->itemValueLabel()->scaleX, 1.0f);
    EXPECT_FALSE(w->itemValueLabel()->textOptions & 0x20u);
    manager->destroyProduct(w->getId(), true);
}

TEST_F(SnsPostWindowsTest, TheAbilityButtonsFollowTheConfirmLayout) {
    struct Case {
        bool opposite;
        std::int32_t glyphs[4];
    };
    for (const Case c : {Case{false, {3, 2, 0, 1}}, Case{true, {3, 2, 1, 0}}}) {
        // The flag is set before the window is constructed, as the glyphs are compared without any
        // later update. The opposite layout swaps rows 2 and 3 and leaves rows 0 and 1 alone.
        confirmLayoutOppositeFlag.store(c.opposite);
        auto* w = new SnsProfileWindow();
        for (std::int32_t row = 0; row < 4; ++row) {
            char expected[8] = {};
            util::makeButtonGlyph(expected, c.glyphs[row]);
            EXPECT_EQ(std::string(w->buttonGlyph(row)), expected) << row;
            EXPECT_EQ(shown(w->buttonLabel(row)), expected) << row;
        }
        manager->destroyProduct(w->getId(), true);
        frame();
    }
}

TEST_F(SnsPostWindowsTest, RowsAndSlotsOutsideZeroToThreeChangeNothing) {
    auto* w = new SnsProfileWindow();
    // Valid entries at both ends of the range, 0 and 3, so that a bad index that was clamped
    // instead of refused would overwrite one of them.
    w->setAbilityName(0, "Fire");
    w->setEquipmentName(3, "Ring");
    // Drops earlier output, so that the count below covers these calls alone.
    capture_.Clear();
    for (std::int32_t bad : {-1, 4, 1000}) {
        w->setAbilityName(bad, "x");
        w->setEquipmentName(bad, "x");
        w->setEquipmentIcon(bad, 3);
    }
    EXPECT_EQ(shown(w->label(SnsProfileWindow::kAbilityParts[0])), "Fire");
    EXPECT_EQ(shown(w->label(SnsProfileWindow::kEquipmentParts[3])), "Ring");
    // Three bad indexes times three setters give nine messages, one for each refused call.
    EXPECT_EQ(db::test::count(capture_.Text(), "outside 0-3"), 9u);
    manager->destroyProduct(w->getId(), true);
}

TEST_F(SnsPostWindowsTest, AReadProfileFillsAbilitiesAndEquipment) {
    auto* w = new SnsProfileWindow();
    // Filled beforehand because the list below has no shield entry: a slot whose key is missing
    // must keep its text.
    w->setEquipmentName(2, "Old shield");
    sns::SnsParamList list;
    // The keys map to the rows in the order triangle, square, circle, cross. Row 1 has an empty id
    // and row 2 an id without a record; both end up empty.
    list.addString("a_triangle", "fire");
    list.addString("a_square", "");
    list.addString("a_circle", "nothing");
    list.addString("a_cross", "cure");
    list.addString("e_costume", "cos_red");
    list.addString("e_weapon", "wea_unknown");
    list.addString("e_decoration", "e_unknown");  // no record and no placeholder for kind 6
    SnsProfileWindow::fillFromProfileList(w, list);
    EXPECT_EQ(shown(w->label(SnsProfileWindow::kAbilityParts[0])), "Fire");
    EXPECT_EQ(shown(w->label(SnsProfileWindow::kAbilityParts[1])), "");
    EXPECT_EQ(shown(w->label(SnsProfileWindow::kAbilityParts[2])), "");
    EXPECT_EQ(shown(w->label(SnsProfileWindow::kAbilityParts[3])), "Cure");
    EXPECT_EQ(shown(w->label(SnsProfileWindow::kEquipmentParts[0])), "Red coat");
    char icon[8] = {};
    util::makeIconGlyph(icon, 12);
    EXPECT_EQ(shown(w->label(SnsProfileWindow::kIconParts[0])), icon);
    // Unknown weapon: the weapon kind's default record.
    EXPECT_EQ(shown(w->label(SnsProfileWindow::kEquipmentParts[1])), "Some weapon");
    // No "e_shield": the slot as it was.
    EXPECT_EQ(shown(w->label(SnsProfileWindow::kEquipmentParts[2])), "Old shield");
    EXPECT_EQ(shown(w->label(SnsProfileWindow::kEquipmentParts[3])), "");
    manager->destroyProduct(w->getId(), true);
}

TEST_F(SnsPostWindowsTest, ThePlayersProfileTakesTheLoginNameAndTheCounters) {
    // The counters are set before the window is filled; the label texts and getLikeCount are
    // compared with them afterwards.
    db::setSnsLikeCount(12);
    db::setSnsPostCount(3);
    auto* w = new SnsProfileWindow();
    // Shows the item line first, so that finding it hidden at the end proves that fillWithPlayer
    // hid it.
    w->setItemLine("shown");
    SnsProfileWindow::fillWithPlayer(w);
    char user[64] = {};
    plat::os::userName(user, sizeof user);
    // The account label is compared with this name, and an empty one would also match a label that
    // was never filled.
    ASSERT_NE(user[0], 0);
    EXPECT_EQ(shown(w->label(SnsProfileWindow::kAccountPart)), user);
    EXPECT_EQ(shown(w->label(SnsProfileWindow::kLikePart)), "Likes 12");
    EXPECT_EQ(w->getLikeCount(), 12);
    EXPECT_EQ(shown(w->label(SnsProfileWindow::kPostPart)), "Posts 3");
    EXPECT_TRUE(w->label(SnsProfileWindow::kItemHeadingPart)->getParent()->flags & kObjectHidden);
    // No style holds abilities here: every row is empty.
    for (std::int32_t row = 0; row < 4; ++row) EXPECT_EQ(shown(w->label(SnsProfileWindow::kAbilityParts[row])), "");
    manager->destroyProduct(w->getId(), true);
}

TEST_F(SnsPostWindowsTest, ThePictureGroupIsMadeOnceWithTheProfilePictureInItsPlace) {
    auto* w = new SnsProfileWindow();
    w->showPicture();
    GuiComponent* group = w->pictureGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_FLOAT_EQ(group->position.x, 138.0f);
    EXPECT_FLOAT_EQ(group->position.y, 197.0f);
    // The place holder is gone from the group: it gave the picture its position, 16 across, and
    // its spot after 2398.
    EXPECT_EQ(GuiActionObject::findById(group, SnsProfileWindow::kPicturePlacePart), nullptr);
    auto* picture = dynamic_cast<SnsProfilePicture*>(GuiActionObject::findById(group, 2398)->getNextSibling());
    ASSERT_NE(picture, nullptr);
    EXPECT_FLOAT_EQ(picture->position.x, 16.0f);
    // A second call must keep the existing group; a new one would leave the pointer above stale.
    w->showPicture();
    EXPECT_EQ(w->pictureGroup(), group);
    manager->destroyProduct(w->getId(), true);
}

}  // namespace sns_post_windows_test
}  // namespace vireo::gui::test

namespace vireo::gui::test {
namespace sns_post_windows_test {

using tarka::common::SnsBg;
using tarka::common::SnsBg3d;
using tarka::common::SnsNpcBg;
using tarka::common::SnsPostPreview;

TEST_F(SnsPostWindowsTest, TheBackgroundsStartClosedAndTheProfilePhotographHidden) {
    auto* bg = new SnsBg(6);
    auto* npc = new SnsNpcBg(6);
    EXPECT_EQ(bg->getName(), FixedName::fromText("#SnsBg"));
    EXPECT_EQ(npc->getName(), FixedName::fromText("#SnsNpcBg"));
    for (GuiProduct* p : {static_cast<GuiProduct*>(bg), static_cast<GuiProduct*>(npc)}) {
        // Both states are accepted because no frame has run since construction.
        EXPECT_TRUE(p->stateByte() == GuiProduct::kClosing || p->stateByte() == GuiProduct::kClosed);
        EXPECT_EQ(p->getDrawLayer(), 6u);
        EXPECT_EQ(p->flags() & 0x1A0u, 0x180u);
    }
    ASSERT_NE(bg->profilePicture(), nullptr);
    EXPECT_EQ(bg->profilePicture()->getParent(), bg->getRoot());
    bg->showProfilePicture();
    // Showing plays action -1 and hiding plays -2. Hiding must also stop -1, so that the two fades
    // do not run against each other.
    EXPECT_TRUE(bg->profilePicture()->isActionPlaying(std::uint32_t(-1)));
    bg->hideProfilePicture();
    EXPECT_FALSE(bg->profilePicture()->isActionPlaying(std::uint32_t(-1)));
    EXPECT_TRUE(bg->profilePicture()->isActionPlaying(std::uint32_t(-2)));
    manager->destroyProduct(bg->getId(), true);
    manager->destroyProduct(npc->getId(), true);
}

TEST_F(SnsPostWindowsTest, The3dBackgroundDrawsOnlyWhileEnabled) {
    auto* bg = new SnsBg3d(0);
    EXPECT_EQ(bg->getName(), FixedName::fromText("#SnsBg3d"));
    EXPECT_TRUE(bg->drawEnabled());
    EXPECT_EQ(bg->getTagOrder(), 7u) << "drawn in the menu background's place";
    bg->open(true, false);
    frame();
    // No main menu here: nothing to hide.
    EXPECT_FALSE(bg->hidesMenuBackground());
    bg->setDrawEnabled(false);
    EXPECT_FALSE(bg->drawEnabled());
    // Called directly, without the manager. There is nothing to compare: the check is that the
    // call returns.
    bg->draw(0);  // draws nothing and does not stop
    manager->destroyProduct(bg->getId(), true);
}

TEST_F(SnsPostWindowsTest, ThePreviewShowsTheReceivedPostAndTurnsToTheProfile) {
    // One row that holds text ids, not texts: sender, title and body come back as subject "Gem",
    // title "Fire" and message "Red coat". The digits that end sImageId become the picture
    // request's argument, 904.
    db::test::addSheetText("sheet r_post_list\nfield sSenderStrId\nfield sTitleStrId\nfield sBodyStrId\n"
                           "field sImageId\nfield sScriptId\nfield uSlot\nfield uReserve\n"
                           "row p0 $item_gem $abi_fire $cos_red facebook904 \"\" 0 0\n",
                           "r_post_list", "r_post_list");
    auto* preview = new SnsPostPreview(0);
    preview->open(true, true);
    frame();
    SnsPostWindow* post = preview->postWindow();
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(std::string(post->getSubject()), "Gem");
    EXPECT_EQ(std::string(post->getTitle()), "Fire");
    EXPECT_EQ(std::string(post->getMessage()), "Red coat");
    ASSERT_NE(post->pictureRequest(), nullptr);
    EXPECT_EQ(post->pictureRequest()->argument, 904);
    // After a single frame the window may still be opening, so either state will do.
    EXPECT_TRUE(post->isActive() || post->stateByte() == GuiProduct::kOpening);
    ASSERT_NE(preview->background(), nullptr);
    EXPECT_NE(preview->background()->stateByte(), GuiProduct::kClosed) << "the post stands on its background";
    // The button mask is passed in directly, so neither the pad nor the input switch plays a part.
    preview->handleButtons(io::confirmButtonMask);
    // Time for the post to close fully; the profile merely has to have left its closed state.
    runFor(500.0f);
    EXPECT_TRUE(preview->showsProfile());
    EXPECT_NE(preview->profileWindow()->stateByte(), GuiProduct::kClosed);
    EXPECT_EQ(post->stateByte(), GuiProduct::kClosed);
    // The id is copied because the preview does not survive the cancel. After the next wait
    // neither preview nor post may be used, so the checks go through the manager by id and by
    // name.
    const std::int32_t id = preview->getId();
    preview->handleButtons(io::cancelButtonMask);
    runFor(1000.0f);
    EXPECT_EQ(manager->findProduct(id, false), nullptr);  // destroyed once closed, with its windows
    EXPECT_EQ(manager->findProductByName("#SnsPostWindow", false), nullptr);
    EXPECT_EQ(manager->findProductByName("#SnsProfWindow", false), nullptr);
    EXPECT_EQ(manager->findProductByName("#SnsNpcBg", false), nullptr);
}

}  // namespace sns_post_windows_test
}  // namespace vireo::gui::test
