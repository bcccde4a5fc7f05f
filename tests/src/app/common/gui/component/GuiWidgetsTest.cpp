// Buttons, the cursor parts, parts sets, gauges, tab pages and the common-resource builders
// over writer-made "gr_mainmenu", "gr_cursor001", "gr_btl_bar01" and "gr_btlparts01" resources
// in a started GUI. Without a device the render context keeps its batch in memory, which the
// parts-set drawing tests read.
#include "../GuiWindowResources.h"

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiButton.h>
#include <app/common/gui/component/GuiGauge.h>
#include <app/common/gui/component/GuiPartsSet.h>
#include <app/common/gui/component/GuiPrimitiveNineGrid.h>
#include <app/common/gui/component/TabPage.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/gui/util/CommonParts.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <app/common/main/RegionSettings.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>
#include <writers/GuiResourceWriter.h>

namespace vireo::gui::test {
namespace {

// An image record of a display size (a rectangle without image has no width).
std::vector<std::uint8_t> sizedImage(std::int32_t width, std::int32_t height) {
    // The record's width and height are the display size, which rectangles and gauges take their
    // own width from. The texture name is "none", so these images serve geometry checks and not
    // drawing.
    guiresource::Image image;
    image.texture = "none";
    image.width = width;
    image.height = height;
    return guiresource::imagePart(image);
}


namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;

// The tests reach nodes of the default type 5 as plain labels and the type 6 nodes through
// util::asFontLabel, which also lets them count laid-out glyphs. The text sits in the style tail,
// inside a 120 by 24 box.
grw::Component textLabelNode(std::int32_t id, std::int32_t parent, const char* text, std::uint32_t type = 5) {
    grw::Component c = guiNode(type, id, parent);
    grw::TextStyle style;
    style.boxWidth = 120;
    style.boxHeight = 24;
    style.text = text;
    c.tail = grw::textStyle(style);
    return c;
}

// Put on the tab nodes so that a page has something to start and stop. The tab tests tell the
// selected tab by whether TabPage::kActionFlash is playing on it.
grw::Action flashAction() { return grw::straightAction("flash", 12, 1.0f, 0.5f, 10); }

// "gr_mainmenu": the header and caption bars, the frame, the window with both titles, three
// panels (all widths, without 1625, without 886), both tab strips and two button arts.
std::vector<std::uint8_t> mainMenuBytes() {
    grw::Resource r;
    auto& c = r.components;
    // Adds the primitive and the image part it names together, so a plate never refers to a part
    // id that the parts table lacks. It goes through r and not c, because it needs both tables.
    auto plate = [&r](std::int32_t id, std::int32_t parent, std::int32_t part, std::int32_t w, std::int32_t h,
                      float x = 0.0f) {
        r.components.push_back(guiPrimitive(id, parent, part, x));
        r.parts.push_back(guiImagePart(part, w, h));
    };
    // The root's place (10, 20) is what the header test looks for when createCommonHeader keeps
    // the resource's position.
    c.push_back(guiNode(1, 740, -1, 10.0f, 20.0f));
    plate(7400, 740, 9740, 200, 30);
    c.push_back(textLabelNode(7401, 740, "header"));
    c.push_back(guiNode(1, 755, -1));
    plate(7550, 755, 9755, 200, 30);
    c.push_back(textLabelNode(7551, 755, "caption"));
    c.push_back(guiNode(1, 907, -1));
    plate(9070, 907, 9907, 300, 200);
    c.push_back(guiNode(1, 1057, -1));
    plate(10570, 1057, 91057, 300, 200);
    c.push_back(textLabelNode(1058, 1057, "wide", 6));
    c.push_back(textLabelNode(1828, 1057, "narrow", 6));
    // One part shared by the pieces 1624, 1625 and 1626 of all three panels. Its width of 100 is
    // what a piece shows when setCommonPanelWidth leaves it alone.
    r.parts.push_back(guiNineGridPart(91624, 100, 30));
    // The optional nodes are what setCommonPanelWidth reacts to: 1620 has 886 and 1625, 1621 lacks
    // 1625 and 1622 lacks 886. The width test reads a different outcome from each panel.
    auto panel = [&c](std::int32_t root, bool with886, bool with1625) {
        c.push_back(guiNode(1, root, -1));
        c.push_back(guiNode(1, 879, root));
        if (with886) c.push_back(guiNode(1, 886, root));
        c.push_back(guiPrimitive(1624, root, 91624));
        if (with1625) c.push_back(guiPrimitive(1625, root, 91624));
        c.push_back(guiPrimitive(1626, root, 91624));
    };
    panel(1620, true, true);
    panel(1621, true, false);
    panel(1622, false, true);
    // Tabs 1831 and 1832 and the captions 1846 and 1847 occur in both strips, so an id is unique
    // only within one strip. Lookups therefore have to start at the strip's own root.
    auto strip = [&](std::int32_t id, std::vector<std::int32_t> tabs, std::int32_t left, std::int32_t right) {
        c.push_back(guiNode(1, id, -1));
        for (std::int32_t tab : tabs) {
            // The tab is built as a local value and copied in when finished. plate() pushes to the
            // same components vector, and a reference to an element could dangle once the vector
            // grows.
            grw::Component t = guiNode(1, tab, id);
            t.actions.push_back(flashAction());
            c.push_back(t);
            plate(tab * 10, tab, 90000 + tab, 60, 24);
        }
        c.push_back(textLabelNode(left, id, "L"));
        c.push_back(textLabelNode(right, id, "R"));
        c.push_back(textLabelNode(1846, id, "left", 6));
        c.push_back(textLabelNode(1847, id, "right", 6));
    };
    strip(1829, {1831, 1832, 1833, 1834, 1835, 1836, 1837}, 1830, 1838);
    strip(2220, {1831, 1832, 2222, 2223, 2224, 2225, 2227}, 2221, 2226);
    // Button art: highlights 2064 then 2058 and a label; a second art without a label.
    c.push_back(guiNode(1, 2050, -1));
    // The order matters to the press test: 2064 comes first among the children, yet the button
    // must pick 2058. A choice by child order would show up as the wrong highlight hidden.
    plate(2064, 2050, 92064, 100, 20);
    plate(2058, 2050, 92058, 100, 20);
    c.push_back(textLabelNode(2051, 2050, "press"));
    c.push_back(guiNode(1, 2060, -1));
    plate(2072, 2060, 92072, 100, 20);
    return grw::writeResource(r).bytes;
}

// "gr_cursor001": a root whose nodes loop (scale and alpha) and a second root.
std::vector<std::uint8_t> cursorBytes() {
    grw::Resource r;
    // Root 400 carries a scale loop and its child an alpha loop. createCursorParts has to drop
    // both and give the root a loop of its own, so the input differs from the result at both
    // levels.
    grw::Component root = guiNode(1, 400, -1);
    root.actions.push_back(grw::straightAction("loop", 3, 1.0f, 1.1f, 20));
    grw::Component mark = guiPrimitive(401, 400, 9401, -24.0f, -17.0f);
    mark.actions.push_back(grw::straightAction("loop", 12, 1.0f, 0.2f, 20));
    // An action that is not a loop, to show that the cleanup goes by action id and does not empty
    // the whole list.
    mark.actions.push_back(grw::straightAction("in", 12, 0.0f, 1.0f, 10));
    r.components = {root, mark, guiNode(1, 500, -1)};
    r.parts.push_back(guiImagePart(9401, 24, 24));
    return grw::writeResource(r).bytes;
}

// "gr_btl_bar01": the tick mark 2147.
std::vector<std::uint8_t> battleBarBytes() {
    grw::Resource r;
    r.components = {guiNode(1, 2147, -1), guiPrimitive(21470, 2147, 92147)};
    r.parts.push_back(guiImagePart(92147, 2, 6));
    return grw::writeResource(r).bytes;
}

// "gr_btlparts01": the battle help plate 623 with its sides 624, 630, 634 and the holder 625.
std::vector<std::uint8_t> battlePartsBytes() {
    grw::Resource r;
    // The sides start at x 10, 100 and 50. The help plate test measures how far they moved from
    // these places.
    r.components = {guiNode(1, 623, -1),      guiNode(1, 624, 623, 10.0f), guiNode(1, 625, 623),
                    textLabelNode(6250, 625, "help", 6), guiNode(1, 630, 623, 100.0f), guiNode(1, 634, 623, 50.0f)};
    return grw::writeResource(r).bytes;
}

// The help text's width as the manager measures it.
class MeasuringManager : public GuiManager {
public:
    // Ignores the text and answers the preset number, so layouts that depend on text width can be
    // checked without a real font.
    std::int32_t measureTextWidth(const char*) override { return width; }
    std::int32_t width = 0;
};

struct HeldBattle {
    bool suspended = false;
};
// Global because the value source's callback captures nothing and has to reach the state from
// outside. SetUp resets it, since it outlives a single test.
HeldBattle gHeld;
api::BattleValueSource heldSource() {
    api::BattleValueSource s{};
    s.battleSuspended = [] { return gHeld.suspended; };
    return s;
}
// Handed over by address, so it has static storage and outlives the tests that install it.
// TearDown still takes the pointer out again.
const api::BattleValueSource kHeldSource = heldSource();

class GuiWidgetsTest : public GuiSystemWindowTest {
protected:
    // The package and the region settings are prepared before the base SetUp runs. A test that
    // needs other resources replaces the package and then makes and initializes a new manager, as
    // this method does further down.
    void SetUp() override {
        packages()["system"] =
            package({{"gr103", systemWindowBytes()},
                     {"gr_mainmenu", mainMenuBytes()},
                     {"gr_cursor001", cursorBytes()},
                     {"gr_btl_bar01", battleBarBytes()},
                     {"gr_btlparts01", battlePartsBytes()}});
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        GuiSystemWindowTest::SetUp();
        // The same resources under a manager whose text widths the test sets.
        delete manager;
        measuring = new MeasuringManager();
        // Both pointers name the same object and the base fixture's one is the one deleted. A test
        // that makes a new manager has to assign both, or measuring would point at the deleted
        // one.
        manager = measuring;
        setGuiManager(manager);
        manager->initialize();
        gHeld = {};
    }
    void TearDown() override {
        api::setBattleValueSource(nullptr);
        // One gauge test switches the effect manager to mode (1, 0). The mode is global state, so
        // it is put back here for the tests that follow.
        effect::setEffectManagerMode(0, 0);
        GuiSystemWindowTest::TearDown();
        main::testing::resetRegionSettings();
    }
    // The result belongs to the caller: tests either hold it in a unique_ptr or hand it to a
    // button or parent component.
    static GuiActionObject* mainMenuPart(std::int32_t id) { return util::createCommonParts(id); }
    MeasuringManager* measuring = nullptr;
};

// ---- buttons and cursor ----

TEST_F(GuiWidgetsTest, ABareButtonPutsItsLabelLastAtItsNextUpdate) {
    // A button made without art starts with its own label as first child, and art appended later
    // lands behind it. The highlight is looked up in the first child, so it cannot be reached
    // until an update has moved the label to the end.
    GuiButton button;
    ASSERT_NE(button.label, nullptr);
    EXPECT_EQ(button.getFirstChild(), button.label);
    EXPECT_EQ(button.buttonFlags, GuiButton::kOwnLabel);
    GuiActionObject* art = mainMenuPart(2050);
    ASSERT_NE(art, nullptr);
    button.appendChild(art);
    GuiActionObject* highlight = GuiActionObject::findById(art, 2058);
    button.setHighlightHidden(true);
    EXPECT_FALSE(highlight->flags & kObjectHidden) << "the first child is still the label";
    // No time passes, so the reordering does not depend on the length of the step.
    button.update(0.0f);
    EXPECT_EQ(button.getLastChild(), button.label);
    EXPECT_EQ(button.getFirstChild(), art);
    button.setHighlightHidden(true);
    EXPECT_TRUE(highlight->flags & kObjectHidden);
}

TEST_F(GuiWidgetsTest, PressActionsPlayOnlyWhenEnabledAndShowTheHighlight) {
    GuiActionObject* art = mainMenuPart(2050);
    ASSERT_NE(art, nullptr);
    GuiActionObject* h2058 = GuiActionObject::findById(art, 2058);
    GuiActionObject* h2064 = GuiActionObject::findById(art, 2064);
    // The action has to be on the art before the button plays it: button.playAction(6) is expected
    // to start the action of that id on the art, not on the button.
    art->addAction(GuiAction::createDefaultIn(6));  // a press that fades in
    GuiButton button(art);
    EXPECT_EQ(button.buttonFlags, 0u);
    EXPECT_EQ(button.label, GuiActionObject::findById(art, 2051)) << "the art's first label";
    EXPECT_TRUE(h2058->flags & kObjectHidden) << "hidden at construction";
    EXPECT_FALSE(h2064->flags & kObjectHidden) << "only the first candidate";

    button.playAction(6);
    EXPECT_FALSE(art->isActionPlaying(6)) << "press actions disabled";
    EXPECT_TRUE(h2058->flags & kObjectHidden);

    button.buttonFlags |= GuiButton::kPressEnabled;
    // Set to opaque by hand so that the 0 read after playAction can only come from the action's
    // first key. No update runs in between.
    art->computedColor[3] = 255;
    button.playAction(6);
    EXPECT_TRUE(art->isActionPlaying(6));
    EXPECT_FALSE(h2058->flags & kObjectHidden);
    EXPECT_EQ(art->computedColor[3], 0) << "the fade's first key applied in the same frame";
    EXPECT_FALSE(h2064->flags & kObjectHidden);
    // Stopping is the counterpart of playing: it ends the art's action and hides the highlight
    // again.
    button.stopButtonAction(6);
    EXPECT_FALSE(art->isActionPlaying(6));
    EXPECT_TRUE(h2058->flags & kObjectHidden);

    // Action 1 is no press action: it plays whatever bit 0 says.
    art->addAction(GuiAction::createDefaultIn(1));
    // With all flags cleared the press action 6 would be refused. Action 1 still starts, and it
    // leaves the highlight hidden because that belongs to presses.
    button.buttonFlags = 0;
    button.playAction(1);
    EXPECT_TRUE(art->isActionPlaying(1));
    EXPECT_TRUE(h2058->flags & kObjectHidden);
}

TEST_F(GuiWidgetsTest, ButtonOverArtWithoutLabelOrNullArtMakesItsOwn) {
    // Art 2060 has no label, so the button creates one and sets kOwnLabel. Unlike the bare button,
    // the label is already behind the art at construction, with no update needed.
    GuiButton plain(mainMenuPart(2060));
    EXPECT_EQ(plain.buttonFlags, GuiButton::kOwnLabel);
    EXPECT_EQ(plain.getLastChild(), plain.label);
    EXPECT_TRUE(GuiActionObject::findById(&plain, 2072)->flags & kObjectHidden) << "the third candidate";

    GuiButton none(nullptr);  // a screen's part that is missing
    ASSERT_NE(none.label, nullptr);
    EXPECT_EQ(none.getFirstChild(), none.label);
    EXPECT_EQ(none.buttonFlags, GuiButton::kOwnLabel);
    // Runs the usual calls on a button that has no art, with presses enabled so that playAction is
    // not turned away early. None of them may follow a missing art pointer.
    none.buttonFlags |= GuiButton::kPressEnabled;
    none.playAction(6);
    none.setHighlightHidden(false);
    none.update(16.0f);
    EXPECT_FALSE(none.hasUserWord());
    // The word counts as unset until something is written to it.
    none.userWord = 3;
    EXPECT_TRUE(none.hasUserWord());
}

TEST_F(GuiWidgetsTest, AlignLabelRoundsTheSubtreeBounds) {
    GuiButton button;
    auto* box = new GuiPrimitiveRectangle();
    const std::vector<std::uint8_t> image = sizedImage(100, 20);
    box->setImage(image.data());
    // The scales put the bounds just off whole numbers: 100 x 0.996 = 99.6 and 20 x 1.02 = 20.4.
    // Rounding to nearest gives 100 and 20, where cutting off would give 99 and rounding up would
    // give 21.
    box->scaleX = 0.996f;
    box->scaleY = 1.02f;
    button.appendChild(box);
    button.alignLabel(4);
    EXPECT_EQ(button.label->boxWidth, 100);
    EXPECT_EQ(button.label->boxHeight, 20);
    EXPECT_EQ(button.label->alignmentKind, 4u);
    // Moving the label has to mark it dirty as well, or its old placement could stay in use.
    button.setLabelPosition(3.0f, 4.0f);
    EXPECT_EQ(button.label->position.x, 3.0f);
    EXPECT_TRUE(button.label->flags & kObjectDirty);
}

TEST_F(GuiWidgetsTest, CursorPartsKeepOnlyTheRootsOwnHalfAlphaLoop) {
    std::unique_ptr<GuiActionObject> cursor(util::createCursorParts());
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->partsId, 400) << "the first root";
    GuiActionObject* mark = GuiActionObject::findById(cursor.get(), 401);
    ASSERT_NE(mark, nullptr);
    // Counts the actions with this id on one object, not on its children. The list is intrusive:
    // the nodes are the GuiAction objects themselves, hence the cast.
    auto count = [](GuiActionObject* o, std::uint32_t id) {
        std::uint32_t n = 0;
        for (Gf::GfListNode* node = o->actions.head; node; node = node->next)
            if (static_cast<GuiAction*>(node)->id == id) ++n;
        return n;
    };
    EXPECT_EQ(count(mark, 2), 0u);
    EXPECT_EQ(count(mark, 1), 1u) << "other actions stay";
    ASSERT_EQ(count(cursor.get(), 2), 1u);
    // The fixture root had a single action, the scale loop. Finding one action 2 whose only track
    // is of type 12 therefore shows that the loop was replaced and not extended.
    GuiAction* loop = static_cast<GuiAction*>(cursor->actions.head);
    ASSERT_EQ(loop->trackCount, 1u);
    EXPECT_EQ(loop->tracks[0].keyType(), 12u);
    ASSERT_EQ(loop->tracks[0].keyCount(), 2u);
    // Two keys with the same value, at frames 0 and 1, make a loop that holds alpha at one half
    // instead of pulsing.
    for (std::uint32_t k = 0; k < 2; ++k) {
        EXPECT_EQ(loop->tracks[0].key(k).frame, std::int32_t(k));
        EXPECT_EQ(loop->tracks[0].key(k).value, 0.5f);
        EXPECT_EQ(loop->tracks[0].key(k).interpolation, 1u);
    }
    EXPECT_EQ(loop->playFlags, 0u);
    cursor->playAction(2);
    cursor->update(100.0f);
    // Half of 255 is 127.5, and the conversion to a byte cuts it to 127.
    EXPECT_EQ(cursor->computedColor[3], 127);
}

TEST_F(GuiWidgetsTest, CursorPartsAreNullWithoutTheCursorResource) {
    // A package without "gr_cursor001" takes effect through a new manager, so the one from SetUp
    // is deleted and both fixture pointers are set again.
    packages()["system"] = package({{"gr103", systemWindowBytes()}});
    delete manager;
    manager = measuring = new MeasuringManager();
    setGuiManager(manager);
    manager->initialize();
    EXPECT_EQ(util::createCursorParts(), nullptr);
    // The plain builder answers null, while this variant falls back to a component, so its callers
    // need no null check.
    std::unique_ptr<GuiComponent> marker(util::createCursorPartsOrMarker());
    EXPECT_NE(marker, nullptr) << "lists keep a bare cursor";
}

// ---- parts sets ----

std::vector<std::uint8_t> imageRecord(std::int32_t w, std::int32_t h, std::uint32_t flags = 0,
                                      const char* texture = "none") {
    // The source rectangle (x 8, y 4, 16 by 8) is independent of the display size. On the 64 by 32
    // test texture it gives u from 8/64 to 24/64 and v from 4/32 to 12/32, which the drawing tests
    // expect.
    grw::Image image;
    image.texture = texture;
    image.source[0] = 8;
    image.source[1] = 4;
    image.source[2] = 16;
    image.source[3] = 8;
    image.width = w;
    image.height = h;
    image.flags = flags;
    // Four different colours written as 0xAARRGGBB, so a swapped corner or channel would be
    // visible in the vertices.
    image.corners[0] = 0xFF102030;
    image.corners[1] = 0x80405060;
    image.corners[2] = 0xFF708090;
    image.corners[3] = 0x40A0B0C0;
    return grw::imagePart(image);
}

// Expected or initial geometry of one parts-set piece, in the same order as the last four values
// of an entry.
struct Piece {
    float x, y, w, h;
};

TEST_F(GuiWidgetsTest, PartsSetEntriesTakeMissingSizesFromTheImage) {
    const std::vector<std::uint8_t> image = imageRecord(30, 12, 4 | 8);
    GuiPartsSet set;
    // The arguments are the piece count and the blend mode. Entries can be set only after this,
    // since an index at or past the count is ignored.
    set.allocatePieces({2, 1});
    ASSERT_EQ(set.pieceCount, 2);
    EXPECT_EQ(set.blendMode, 1);
    // An entry holds the image, the piece flags, x, y, width and height. A width or height of 0
    // means "take it from the image", here 30 and 12.
    set.setEntry(0, {image.data(), 0, 1.0f, 2.0f, 0.0f, 0.0f});
    set.setEntry(1, {image.data(), 0, 0.0f, 0.0f, 50.0f, 0.0f});
    set.setEntry(2, {image.data(), 0, 0.0f, 0.0f, 9.0f, 9.0f});  // past the count: nothing
    EXPECT_EQ(set.pieces[0].width, 30.0f);
    EXPECT_EQ(set.pieces[0].height, 12.0f);
    EXPECT_EQ(set.pieces[1].width, 50.0f) << "a width given is kept";
    EXPECT_EQ(set.pieces[1].height, 12.0f);
    EXPECT_EQ(set.setFlags, GuiPartsSet::kFilterSwitch | GuiPartsSet::kMirrorAddress);
    // The same slot is overwritten without an image. The width of 7 is stored as passed, and the
    // flags collected from the earlier images remain, because setEntry only adds to them.
    set.setEntry(0, {nullptr, 0, 0.0f, 0.0f, 7.0f, 0.0f});
    EXPECT_EQ(set.pieces[0].width, 7.0f) << "no image: the sizes as passed";
    EXPECT_EQ(set.setFlags, 3) << "never cleared";
    set.setPieceWidth(1, 44);
    set.setPieceHeight(1, 5);
    set.setPieceY(1, 3.5f);
    // Index 7 is past the two pieces, so the setter must leave memory alone.
    set.setPieceWidth(7, 1);
    EXPECT_EQ(set.pieces[1].width, 44.0f);
    EXPECT_EQ(set.pieces[1].height, 5.0f);
    EXPECT_EQ(set.pieces[1].y, 3.5f);
    // Allocating again replaces the earlier pieces. A count of 0 leaves a null array, which the
    // setters have to cope with.
    set.allocatePieces({0, 0});
    EXPECT_EQ(set.pieces, nullptr);
    set.setPieceWidth(0, 1);  // no pieces: nothing
}

// How a growth of 10 is shared out depends on the number of pieces and, for two, on whether they
// lie side by side along the growing axis. The table also covers the vertical direction and counts
// that are left as they are.
TEST_F(GuiWidgetsTest, PartsSetsGrowByTheirPieceCount) {
    struct Case {
        const char* name;
        std::vector<Piece> start;
        bool height;
        std::vector<Piece> expected;
    };
    // One piece takes all 10. Two stacked pieces take 10 each; side by side they take 5 each and
    // the farther one moves by 5, whichever index it has. With three, the middle takes 10 and the
    // last moves. With four, the middle two take 5 each: 10 becomes 15, 18 moves to 23 and 28 to
    // 38. Five stay unchanged. With six, pieces 2 and 3 take 10 each where they stand and the last
    // two move by 10.
    const std::vector<Case> cases = {
        {"one", {{0, 0, 10, 10}}, false, {{0, 0, 20, 10}}},
        {"two stacked", {{0, 0, 10, 4}, {0, 4, 10, 4}}, false, {{0, 0, 20, 4}, {0, 4, 20, 4}}},
        {"two side by side", {{0, 0, 20, 4}, {20, 0, 20, 4}}, false, {{0, 0, 25, 4}, {25, 0, 25, 4}}},
        {"two reversed", {{20, 0, 20, 4}, {0, 0, 20, 4}}, false, {{25, 0, 25, 4}, {0, 0, 25, 4}}},
        {"two tall", {{0, 0, 4, 10}, {0, 10, 4, 10}}, true, {{0, 0, 4, 15}, {0, 15, 4, 15}}},
        {"three", {{0, 0, 8, 4}, {8, 0, 10, 4}, {18, 0, 8, 4}}, false, {{0, 0, 8, 4}, {8, 0, 20, 4}, {28, 0, 8, 4}}},
        {"four",
         {{0, 0, 8, 4}, {8, 0, 10, 4}, {18, 0, 10, 4}, {28, 0, 8, 4}},
         false,
         {{0, 0, 8, 4}, {8, 0, 15, 4}, {23, 0, 15, 4}, {38, 0, 8, 4}}},
        {"four tall",
         {{0, 0, 4, 8}, {0, 8, 4, 10}, {0, 18, 4, 10}, {0, 28, 4, 8}},
         true,
         {{0, 0, 4, 8}, {0, 8, 4, 15}, {0, 23, 4, 15}, {0, 38, 4, 8}}},
        {"five", {{0, 0, 1, 1}, {1, 0, 1, 1}, {2, 0, 1, 1}, {3, 0, 1, 1}, {4, 0, 1, 1}}, false,
         {{0, 0, 1, 1}, {1, 0, 1, 1}, {2, 0, 1, 1}, {3, 0, 1, 1}, {4, 0, 1, 1}}},
        {"six",
         {{0, 0, 1, 1}, {1, 0, 1, 1}, {2, 0, 1, 1}, {3, 0, 1, 1}, {4, 0, 1, 1}, {5, 0, 1, 1}},
         false,
         {{0, 0, 1, 1}, {1, 0, 1, 1}, {2, 0, 11, 1}, {3, 0, 11, 1}, {14, 0, 1, 1}, {15, 0, 1, 1}}},
    };
    const std::vector<std::uint8_t> image = imageRecord(1, 1);
    for (const Case& c : cases) {
        // Growth skips a hidden set, so the same table serves twice: the hidden run expects the
        // starting geometry back.
        for (bool hidden : {false, true}) {
            GuiPartsSet set;
            set.allocatePieces({std::uint16_t(c.start.size()), 0});
            // The sizes in the table are all above 0, so the 1 by 1 image never replaces one of
            // them.
            for (std::size_t i = 0; i < c.start.size(); ++i)
                set.setEntry(std::uint32_t(i), {image.data(), 0, c.start[i].x, c.start[i].y, c.start[i].w, c.start[i].h});
            if (hidden) set.setHidden(true);
            if (c.height)
                set.growHeight(10);
            else
                set.growWidth(10);
            const std::vector<Piece>& want = hidden ? c.start : c.expected;
            for (std::size_t i = 0; i < want.size(); ++i) {
                // Exact comparison works here because all the values are small whole numbers,
                // which a float holds exactly.
                EXPECT_EQ(set.pieces[i].x, want[i].x) << c.name << " piece " << i << " hidden " << hidden;
                EXPECT_EQ(set.pieces[i].y, want[i].y) << c.name << " piece " << i << " hidden " << hidden;
                EXPECT_EQ(set.pieces[i].width, want[i].w) << c.name << " piece " << i << " hidden " << hidden;
                EXPECT_EQ(set.pieces[i].height, want[i].h) << c.name << " piece " << i << " hidden " << hidden;
            }
        }
    }
}

TEST_F(GuiWidgetsTest, WideningAFrameGrowsItsPartsSets) {
    const std::vector<std::uint8_t> image = imageRecord(1, 1);
    GuiFrame frame;
    auto* set = new GuiPartsSet();
    set->allocatePieces({3, 0});
    for (std::uint32_t i = 0; i < 3; ++i) set->setEntry(i, {image.data(), 0, float(i) * 10.0f, 0.0f, 10.0f, 4.0f});
    frame.appendChild(set);
    // Widening reaches parts sets among the frame's children. With pieces at 0, 10 and 20 the
    // middle one grows from 10 to 16 and the last moves from 20 to 26.
    util::stretchFrame(&frame, 6);
    EXPECT_EQ(set->pieces[1].width, 16.0f);
    EXPECT_EQ(set->pieces[2].x, 26.0f);
}

// Adds a render interface and named textures to the widget fixture, so a set can resolve its
// images and leave vertices in the context's memory. Creation and teardown mirror each other: the
// manager goes before the textures, and those before the render interface.
class GuiPartsSetDrawTest : public GuiWidgetsTest {
protected:
    void SetUp() override {
        GuiWidgetsTest::SetUp();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        textures_ = GuiTextureManager::getInstance() ? GuiTextureManager::getInstance()
                                                     : GuiTextureManager::createInstance();
        ownTextures_ = GuiTextureManager::getInstance() != nullptr;
        ASSERT_NE(textures_, nullptr);
        // Records made as face pictures, renamed to the bars' textures.
        for (const char* name : {"bar_a", "bar_b"}) add(name);
    }
    // Makes a record under the name "face", gives it a 64 by 32 texture and renames it, which
    // frees "face" for the next call. It returns void because the ASSERT macros need that.
    void add(const char* name) {
        textures_->createTextures("face", nullptr, 0, nullptr);
        GuiTextureManager::TextureInfo* info = textures_->getTexture("face");
        ASSERT_NE(info, nullptr);
        // The size divides the source rectangle into texture coordinates, so the fractions over 64
        // and 32 in the tests depend on it.
        info->textureA = RI::CreateTexture2D(64, 32, 1, 0, 4);
        ASSERT_TRUE(textures_->renameTexture("face", "face", name));
    }
    void TearDown() override {
        // Deleted here, ahead of the base TearDown, while the textures and the render interface
        // still exist. The pointer is cleared so that the base does not delete the manager a
        // second time.
        delete manager;
        manager = nullptr;
        if (ownTextures_) GuiTextureManager::destroyInstance();
        RI::Finalize();
        GuiWidgetsTest::TearDown();
    }
    // Draws the set alone into an emptied batch and returns a copy of its vertices. The batch
    // restarts at index 0 while the frame's count runs on, so the number drawn is the difference
    // of two counts. An empty result means that nothing was added.
    std::vector<GuiVertex> drawn(GuiPartsSet& set) {
        GuiRenderContext& context = manager->getRenderContext();
        context.clearBatch();
        const std::uint32_t before = context.getFrameVertexCount();
        set.drawBeforeChildren(0);
        const std::uint32_t n = context.getFrameVertexCount() - before;
        const GuiVertex* v = context.getHostVertices();
        return v ? std::vector<GuiVertex>(v, v + n) : std::vector<GuiVertex>();
    }
    GuiTextureManager* textures_ = nullptr;
    bool ownTextures_ = false;
};

TEST_F(GuiPartsSetDrawTest, PiecesGoOutAsOneBatchMirroredWhenTheyExtendBackward) {
    const std::vector<std::uint8_t> a = imageRecord(20, 10, 0, "bar_a");
    GuiPartsSet set;
    // Not at the origin, so the vertices also show that the set's own position is added to the
    // piece's.
    set.position = {100.0f, 50.0f, 0.0f, 1.0f};
    set.allocatePieces({2, 1});
    set.setEntry(0, {a.data(), 0, 0.0f, 0.0f, 0.0f, 0.0f});
    // A leftward piece treats its x as the right edge: 50 with a width of 20 covers 30 to 50. Both
    // sizes are 0 and come from the image.
    set.setEntry(1, {a.data(), PartsSetPiece::kLeftward, 50.0f, 0.0f, 0.0f, 0.0f});
    set.update(0.0f);
    const std::vector<GuiVertex> v = drawn(set);
    // Six vertices, two triangles, for each of the two pieces.
    ASSERT_EQ(v.size(), 12u) << "both pieces in one allocation";
    EXPECT_EQ(manager->getRenderContext().getBlendMode(), 1);
    // Piece 0: (0, 0)-(20, 10) at the set's place, u from 8/64 to 24/64.
    EXPECT_FLOAT_EQ(v[0].x, 100.0f);
    EXPECT_FLOAT_EQ(v[0].u, 8.0f / 64.0f);
    EXPECT_FLOAT_EQ(v[5].x, 120.0f);
    // The y of 60 is the set's 50 plus the image height of 10, and v ends at (4 + 8) / 32.
    EXPECT_FLOAT_EQ(v[5].y, 60.0f);
    EXPECT_FLOAT_EQ(v[5].v, 12.0f / 32.0f);
    // Piece 1 spans x 30-50; its anchor at 50 keeps the region's start.
    EXPECT_FLOAT_EQ(v[6].x, 150.0f);
    // The anchor at 100 + 50 = 150 has u 8/64 and the far edge at 130 has 24/64. Texture
    // coordinates thus rise while x falls, which mirrors the image.
    EXPECT_FLOAT_EQ(v[6].u, 8.0f / 64.0f);
    EXPECT_FLOAT_EQ(v[8].x, 130.0f);
    EXPECT_FLOAT_EQ(v[8].u, 24.0f / 64.0f);
    // Colours: stored A, R, G, B; the top-left corner 0xFF102030.
    EXPECT_EQ(v[0].color[0], 0xFF);
    EXPECT_EQ(v[0].color[1], 0x10);
    EXPECT_EQ(v[0].u2, 16777215.0f);
}

// A parts set marked for the navigation circle's clip draws with program 7, whose parameter
// follows the GUI manager's switch.
TEST_F(GuiPartsSetDrawTest, TheNavigationCircleClipFollowsTheManagersSwitch) {
    const std::vector<std::uint8_t> a = imageRecord(20, 10, 0, "bar_a");
    for (bool on : {true, false}) {
        GuiPartsSet set;
        set.allocatePieces({1, 0});
        set.setEntry(0, {a.data(), 0, 0.0f, 0.0f, 0.0f, 0.0f});
        // Added with |= after setEntry so that flags taken from the image are kept.
        set.setFlags |= GuiPartsSet::kNaviCircleClip;
        set.update(0.0f);
        // The switch is read while drawing, so it has to be set before drawn() and not before the
        // set is built. On gives the parameter 1, off gives -1.
        manager->setNaviCircleSwitch(on);
        ASSERT_EQ(drawn(set).size(), 6u);
        EXPECT_FLOAT_EQ(manager->getRenderContext().getNaviCircleClip2(), on ? 1.0f : -1.0f) << on;
    }
    manager->setNaviCircleSwitch(false);
}

// A set draws with one texture, kept in textureInfo once a lookup has succeeded. Later image
// changes do not replace it, while a failed lookup leaves it null and is tried again at the next
// draw.
TEST_F(GuiPartsSetDrawTest, TheFirstTextureFoundStaysAndAMissingOneIsAskedAgain) {
    const std::vector<std::uint8_t> a = imageRecord(20, 10, 0, "bar_a");
    const std::vector<std::uint8_t> b = imageRecord(20, 10, 0, "bar_b");
    GuiPartsSet set;
    set.allocatePieces({1, 0});
    set.setEntry(0, {a.data(), 0, 0.0f, 0.0f, 0.0f, 0.0f});
    set.update(0.0f);
    ASSERT_EQ(drawn(set).size(), 6u);
    ASSERT_NE(set.textureInfo, nullptr);
    RI::Texture* first = set.textureInfo->drawTexture();
    EXPECT_EQ(manager->getRenderContext().getTexture(0), first);
    // The new image names "bar_b", yet the cached "bar_a" texture stays bound.
    set.setPieceImage(0, b.data());
    ASSERT_EQ(drawn(set).size(), 6u);
    EXPECT_EQ(manager->getRenderContext().getTexture(0), first) << "still the first texture";

    const std::vector<std::uint8_t> unknown = imageRecord(20, 10, 0, "no_such");
    GuiPartsSet lost;
    lost.allocatePieces({1, 0});
    lost.setEntry(0, {unknown.data(), 0, 0.0f, 0.0f, 0.0f, 0.0f});
    lost.update(0.0f);
    // A missing texture does not stop the drawing: the six vertices still go out, with texture
    // coordinates of 0.
    const std::vector<GuiVertex> v = drawn(lost);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(lost.textureInfo, nullptr);
    EXPECT_EQ(v[5].u, 0.0f) << "no texture: coordinates 0";
    // Registers the texture after the first failed draw. No entry is changed, so the next draw
    // alone has to find it.
    add("no_such");
    drawn(lost);
    EXPECT_NE(lost.textureInfo, nullptr) << "looked up again at the next draw";
}

TEST_F(GuiPartsSetDrawTest, ASetWithAPieceWithoutImageDrawsNothing) {
    const std::vector<std::uint8_t> a = imageRecord(20, 10, 0, "bar_a");
    GuiPartsSet set;
    set.allocatePieces({3, 0});
    set.setEntry(0, {a.data(), 0, 0.0f, 0.0f, 0.0f, 0.0f});
    // One piece without an image holds back the whole set, including the two complete pieces
    // around it. Giving it an image brings back all 3 x 6 = 18 vertices, and removing another
    // piece's image empties the result again.
    set.setEntry(1, {nullptr, 0, 20.0f, 0.0f, 0.0f, 0.0f});  // its image index was past the table
    set.setEntry(2, {a.data(), 0, 40.0f, 0.0f, 0.0f, 0.0f});
    set.update(0.0f);
    EXPECT_TRUE(drawn(set).empty());
    set.setPieceImage(1, a.data());
    EXPECT_EQ(drawn(set).size(), 18u);
    set.setPieceImage(2, nullptr);
    EXPECT_TRUE(drawn(set).empty());
    // A set that never had pieces allocated has to draw nothing rather than read a null array.
    GuiPartsSet empty;
    EXPECT_TRUE(drawn(empty).empty());
}

// ---- gauges ----

// A gauge over a rectangle bar of the width, a margin and a maximum.
struct RectangleGauge {
    // Builds in dependency order: the image bytes, the bar reading its size from them, the holder
    // taking the bar as a child, then the gauge pointing at the bar. Members are destroyed in
    // reverse of their declaration, so the gauge goes first and the bytes last.
    explicit RectangleGauge(std::int32_t width, std::int32_t margin = 0) {
        image = sizedImage(width, 8);
        bar = new GuiPrimitiveRectangle();
        bar->setImage(image.data());
        holder.appendChild(bar);
        gauge = std::make_unique<GuiGauge>(0, bar, margin);
    }
    std::vector<std::uint8_t> image;
    GuiComponent holder;
    GuiPrimitiveRectangle* bar = nullptr;
    std::unique_ptr<GuiGauge> gauge;
};

// Runs a value change through successive updates and compares the shown value after each. A plain
// gauge closes half of the remaining gap per 16 ms update, while a stepped one waits for its delay
// and then falls by a fixed amount derived from the maximum.
TEST_F(GuiWidgetsTest, GaugeStepping) {
    struct Step {
        float dt;
        float shown;
    };
    struct Case {
        const char* name;
        bool stepped;
        std::int32_t maximum;
        float from, to;
        std::int32_t delay;
        std::vector<Step> steps;
    };
    // Easing from 0 to 100 gives 50, 75 and 87.5. When stepped, a maximum of 1234 falls by 12 and
    // one of 1000 by 9. Updates of 0.5 and 0.6 ms leave the value at 800, while 1 ms and 16 ms
    // both take one step. From 505 the last step stops at 500 and does not pass it. A rise shows
    // at once, whatever the delay.
    const std::vector<Case> cases = {
        {"eases", false, 100, 0.0f, 100.0f, 0, {{16, 50}, {16, 75}, {16, 87.5f}}},
        {"waits then steps by 12",
         true,
         1234,
         800.0f,
         500.0f,
         300,
         {{100.6f, 800}, {100.6f, 800}, {100.6f, 800}, {0.6f, 800}, {1, 788}, {16, 776}}},
        {"steps by 9", true, 1000, 800.0f, 500.0f, 0, {{0.5f, 800}, {1, 791}, {1, 782}}},
        {"the last step is the rest", true, 1000, 505.0f, 500.0f, 0, {{1, 500}, {1, 500}}},
        {"a rise jumps", true, 1000, 500.0f, 900.0f, 300, {{16, 900}}},
    };
    for (const Case& c : cases) {
        RectangleGauge g(100);
        GuiGauge& gauge = *g.gauge;
        if (c.stepped) gauge.gaugeFlags |= GuiGauge::kStepped;
        // The delay is set before the values, because a drop starts the countdown from it.
        gauge.delayTime = c.delay;
        gauge.setMaximum(c.maximum);
        // With true the value is shown at once and gives the starting point. The call with false
        // only sets the target and leaves the movement to update().
        gauge.setValue(c.from, true);
        gauge.setValue(c.to, false);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            gauge.update(c.steps[i].dt);
            EXPECT_FLOAT_EQ(gauge.shown, c.steps[i].shown) << c.name << " update " << i;
        }
    }
}

// In mode 1 a second drop during the delay settles the first one at once and starts a new
// countdown, so at most one drop is pending on screen.
TEST_F(GuiWidgetsTest, GaugeModeOneSnapsToThePreviousTargetOnASecondDrop) {
    RectangleGauge g(100);
    GuiGauge& gauge = *g.gauge;
    gauge.mode = 1;
    gauge.gaugeFlags |= GuiGauge::kStepped;
    gauge.delayTime = 300;
    gauge.setMaximum(1000);
    gauge.setValue(900, true);
    gauge.setValue(700, false);
    // Takes 100 of the 300 ms delay, so the countdown is caught halfway, with 200 left and the bar
    // still at 900.
    gauge.update(100.0f);
    EXPECT_EQ(gauge.shown, 900.0f);
    EXPECT_EQ(gauge.delayCounter, 200);
    gauge.setValue(600, false);
    EXPECT_EQ(gauge.shown, 700.0f) << "snapped to the previous target";
    EXPECT_EQ(gauge.delayCounter, 300) << "the delay starts again";
    gauge.setValue(800, false);
    EXPECT_EQ(gauge.delayCounter, 300) << "a rise in mode 1 changes nothing further";
}

TEST_F(GuiWidgetsTest, GaugeDelayHoldsWhileTheBattleIsSuspended) {
    api::setBattleValueSource(&kHeldSource);
    RectangleGauge g(100);
    GuiGauge& gauge = *g.gauge;
    gauge.gaugeFlags |= GuiGauge::kStepped;
    gauge.delayTime = 300;
    gauge.setMaximum(1000);
    gauge.setValue(800, true);
    gauge.setValue(500, false);
    gHeld.suspended = true;
    // The suspended flag is set but the effect manager is still in mode 0, so the delay runs out.
    // 1000 ms against 300 leaves the counter at 0 and not below.
    gauge.update(1000.0f);
    EXPECT_EQ(gauge.delayCounter, 0) << "outside battle the suspension does not count";
    // A further drop arms the 300 ms delay again. In mode (1, 0) the suspension counts, and five
    // long updates must not take anything off it.
    gauge.setValue(400, false);
    effect::setEffectManagerMode(1, 0);
    for (int i = 0; i < 5; ++i) gauge.update(1000.0f);
    EXPECT_EQ(gauge.delayCounter, 300);
    gHeld.suspended = false;
    gauge.update(301.0f);
    EXPECT_LT(gauge.shown, 800.0f);
}

// Covers how a value becomes a bar scale for a rectangle with margins, for a nine-grid, for a bar
// of width 0 and for no bar at all.
TEST_F(GuiWidgetsTest, GaugeGeometry) {
    RectangleGauge g(100, 4);
    GuiGauge& gauge = *g.gauge;
    EXPECT_EQ(gauge.barLength, 100);
    EXPECT_EQ(gauge.barView, g.bar);
    gauge.setMaximum(100);
    gauge.setValue(3, true);
    EXPECT_EQ(g.bar->scaleX, 0.0f) << "3 fills less than both margins";
    // Half the maximum gives 0.46 and not 0.5, because the margin of 4 on a bar of 100 is taken
    // into account. The full value gives exactly 1, so a full gauge shows no gap.
    gauge.setValue(50, true);
    EXPECT_FLOAT_EQ(g.bar->scaleX, 0.46f);
    gauge.setValue(100, true);
    EXPECT_FLOAT_EQ(g.bar->scaleX, 1.0f);
    // A maximum of 0 hides the bar, as there is no ratio to show. Setting a positive one must
    // bring it back.
    gauge.setMaximum(0);
    EXPECT_TRUE(g.bar->flags & kObjectHidden);
    gauge.setMaximum(100);
    EXPECT_FALSE(g.bar->flags & kObjectHidden);

    // A nine-grid bar scales over its range above 1.
    GuiComponent holder;
    auto* grid = new GuiPrimitiveNineGrid();
    grid->width = 40;
    // The length is width times scale, 40 x 3 = 120. The part of the scale above 1 is the range,
    // 2, so half the maximum gives 1 + 2 x 0.5 = 2. A value of 0 gives scale 0 rather than the
    // lower end 1.
    grid->scaleX = 3.0f;
    holder.appendChild(grid);
    // The gauge is given the holder. It finds the grid inside for measuring, but it is the holder
    // that is scaled.
    GuiGauge nine(0, &holder);
    EXPECT_EQ(nine.barView, grid);
    EXPECT_EQ(nine.barLength, 120);
    EXPECT_FLOAT_EQ(nine.scaleRange, 2.0f);
    nine.setMaximum(100);
    nine.setValue(50, true);
    EXPECT_FLOAT_EQ(holder.scaleX, 2.0f);
    nine.setValue(0, true);
    EXPECT_EQ(holder.scaleX, 0.0f);

    // A rectangle without image (width 0) and a missing bar.
    RectangleGauge flat(0);
    flat.gauge->setMaximum(100);
    flat.gauge->setValue(50, true);
    EXPECT_EQ(flat.gauge->barLength, 1);
    EXPECT_TRUE(std::isfinite(flat.bar->scaleX));
    GuiGauge bare(0, nullptr);
    bare.setMaximum(100);
    bare.setValue(40, true);
    bare.setMaximum(0);
    bare.update(16.0f);
    // The target survives both the missing bar and the maximum of 0, since it is kept apart from
    // what is drawn.
    EXPECT_EQ(bare.getTarget(), 40);
    EXPECT_EQ(bare.barLength, 1);
}

// Ticks divide the bar into equal sections, with none at either end. A maximum of 3000 gives five
// sections of 20 on a bar of 100, and 3001 already gives six of 100 / 6. For 1000 not even a
// container is made.
TEST_F(GuiWidgetsTest, GaugeTicksComeFromTheBattleBars) {
    struct Case {
        std::int32_t maximum;
        std::vector<float> at;
    };
    const std::vector<Case> cases = {
        {3000, {20, 40, 60, 80}},
        {3001, {100.0f / 6, 200.0f / 6, 300.0f / 6, 400.0f / 6, 500.0f / 6}},
        {1000, {}},
    };
    for (const Case& c : cases) {
        RectangleGauge g(100);
        GuiComponent parent;
        g.gauge->setMaximum(c.maximum);
        g.gauge->buildTicks(&parent);
        if (c.at.empty()) {
            EXPECT_EQ(g.gauge->tickContainer, nullptr) << c.maximum;
            continue;
        }
        ASSERT_NE(g.gauge->tickContainer, nullptr) << c.maximum;
        std::vector<float> at;
        // The ticks are the container's direct children in order from left to right, which lets
        // them be compared with the table by index.
        for (GuiActionObject* t = g.gauge->tickContainer->getFirstChild(); t; t = t->getNextSibling()) {
            EXPECT_EQ(t->partsId, GuiGauge::kTickPart);
            at.push_back(t->position.x);
        }
        ASSERT_EQ(at.size(), c.at.size()) << c.maximum;
        for (std::size_t i = 0; i < at.size(); ++i) EXPECT_FLOAT_EQ(at[i], c.at[i]) << c.maximum << " " << i;
        // Building again replaces the earlier container, so a caller can rebuild after a new
        // maximum without removing the ticks first.
        g.gauge->buildTicks(&parent);
        EXPECT_EQ(util::countChildren(&parent), 1) << "one container";
        g.gauge->removeTicks();
        EXPECT_EQ(util::countChildren(&parent), 0);
    }
}

TEST_F(GuiWidgetsTest, WithoutTheBattleBarsTheTickContainerStaysEmpty) {
    packages()["system"] = package({{"gr103", systemWindowBytes()}});
    delete manager;
    manager = measuring = new MeasuringManager();
    setGuiManager(manager);
    manager->initialize();
    RectangleGauge g(100);
    GuiComponent parent;
    // The maximum has to be one that calls for ticks. With 1000 there would be no container, and
    // the test could not tell a missing resource from a short bar.
    g.gauge->setMaximum(3000);
    g.gauge->buildTicks(&parent);
    ASSERT_NE(g.gauge->tickContainer, nullptr);
    EXPECT_EQ(g.gauge->tickContainer->getFirstChild(), nullptr);
}

// ---- tab pages ----

TEST_F(GuiWidgetsTest, TabPages) {
    // The page asks the menu data whether its entry is unlocked, so the instance has to exist
    // before the first page and is destroyed at the end.
    db::DatabaseMenu::createInstance();
    struct Case {
        std::int32_t type;
        bool unlocked;
        std::vector<std::int32_t> slots;  // slots that hold a tab
        bool hidden;
    };
    // Type 0 fills the slots 2 to 6, type 1 the slots 0 and 1, and type 2 all seven. Only type 1
    // depends on the unlock bit: without it, its tabs and button exist but are hidden.
    const std::vector<Case> cases = {
        {0, false, {2, 3, 4, 5, 6}, false},
        {1, false, {0, 1}, true},
        {1, true, {0, 1}, false},
        {2, false, {0, 1, 2, 3, 4, 5, 6}, false},
    };
    for (const Case& c : cases) {
        // Set before the page is built, because the hidden flags are checked straight after
        // construction without a refresh.
        db::setMenuUnlockBit(TabPage::kUnlockEntry, c.unlocked);
        TabPage page(c.type);
        ASSERT_EQ(util::countChildren(&page), 1) << c.type;
        for (std::int32_t i = 0; i < TabPage::kTabs; ++i) {
            const bool held = std::find(c.slots.begin(), c.slots.end(), i) != c.slots.end();
            EXPECT_EQ(page.tabs[i] != nullptr, held) << c.type << " slot " << i;
            if (page.tabs[i]) {
                EXPECT_EQ((page.tabs[i]->flags & kObjectHidden) != 0, c.hidden) << c.type << " " << i;
            }
        }
        GuiActionObject* strip = page.getFirstChild();
        const std::int32_t buttonId = c.type == 2 ? 2221 : 1830;
        GuiActionObject* button = GuiActionObject::findById(strip, buttonId);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ((button->flags & kObjectHidden) != 0, c.hidden);
        ASSERT_NE(page.leftCaption, nullptr);
        EXPECT_FALSE(page.leftCaption->flags & kObjectHidden) << "captions stay";
        // Type 2 holds seven tabs but counts five, as the slots 0 and 1 are not part of the range
        // that current runs over.
        EXPECT_EQ(page.count, c.type == 1 ? 2 : 5);
        // For type 1 the argument has no effect and the current index comes back. The other types
        // map the index to a category.
        EXPECT_EQ(page.getCategory(3), c.type == 1 ? page.current : 3);
    }
    db::setMenuUnlockBit(TabPage::kUnlockEntry, false);

    TabPage five(0);
    // One past the last of five tabs. refresh() wraps it to 0 and -1 to 4, so callers can simply
    // add or subtract 1.
    five.current = 5;
    five.refresh();
    EXPECT_EQ(five.current, 0);
    // For type 0 the tab of an index sits two slots further on: index 0 is slot 2 and index 4 is
    // slot 6. The chosen tab flashes at full colour, and the others are dimmed to 127.
    EXPECT_TRUE(five.tabs[2]->isActionPlaying(TabPage::kActionFlash));
    EXPECT_EQ(five.tabs[3]->baseColor[0], 127);
    five.current = -1;
    five.refresh();
    EXPECT_EQ(five.current, 4);
    EXPECT_FALSE(five.tabs[2]->isActionPlaying(TabPage::kActionFlash));
    EXPECT_TRUE(five.tabs[6]->isActionPlaying(TabPage::kActionFlash));
    // The category is not the index: index 0 stands for all and gives -1, and index 4 gives 2. An
    // index past the last tab also gives -1, so that answer alone does not tell the two apart.
    EXPECT_EQ(five.getCategory(0), -1);
    EXPECT_EQ(five.getCategory(4), 2);
    EXPECT_EQ(five.getCategory(5), -1);
    // By value: category 3 is the fourth tab; a value no tab has changes nothing.
    five.selectByValue(3);
    EXPECT_EQ(five.current, 3);
    EXPECT_TRUE(five.tabs[5]->isActionPlaying(TabPage::kActionFlash));
    EXPECT_FALSE(five.tabs[6]->isActionPlaying(TabPage::kActionFlash));
    five.selectByValue(7);
    EXPECT_EQ(five.current, 3);
    five.selectByValue(-1);
    EXPECT_EQ(five.current, 0) << "the all tab";

    // A type 2 page shows two choices at once, one among the slots 0 and 1 and one among the slots
    // 2 to 6. At the start the first tab of both groups flashes and the remaining five are dimmed.
    TabPage two(2);
    two.refresh();
    EXPECT_TRUE(two.tabs[0]->isActionPlaying(TabPage::kActionFlash));
    EXPECT_TRUE(two.tabs[2]->isActionPlaying(TabPage::kActionFlash));
    EXPECT_EQ(two.tabs[0]->baseColor[0], 255);
    for (std::int32_t i : {1, 3, 4, 5, 6}) EXPECT_EQ(two.tabs[i]->baseColor[0], 127) << i;
    db::DatabaseMenu::destroyInstance();
}

TEST_F(GuiWidgetsTest, ATabPageWithoutItsStripIsEmpty) {
    packages()["system"] = package({{"gr103", systemWindowBytes()}});
    delete manager;
    manager = measuring = new MeasuringManager();
    setGuiManager(manager);
    manager->initialize();
    TabPage page(0);
    EXPECT_EQ(page.getFirstChild(), nullptr);
    // With no strip there are no tabs to index, so refresh() has to handle a count of 0 without
    // dividing by it or touching a slot.
    page.current = 3;
    page.refresh();
    EXPECT_EQ(page.current, 0) << "a count of 0 wraps to 0";
}

// ---- builders ----

TEST_F(GuiWidgetsTest, CommonTextPartsHeadersAndWindows) {
    // Null text still gives the part with its label in place. The companion part 755 shows that
    // given text ends up in the label's textId.
    std::unique_ptr<GuiActionObject> bare(util::createCommonTextPart740(nullptr));
    ASSERT_NE(bare, nullptr);
    GuiLabel* label = util::findLastChildLabel(bare.get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->partsId, 7401);
    std::unique_ptr<GuiActionObject> texted(util::createCommonTextPart755("plain"));
    ASSERT_NE(texted, nullptr);
    EXPECT_STREQ(util::findLastChildLabel(texted.get())->textId, "plain");

    // The second argument decides the placement: 0x100 leaves the part at the resource's x of 10,
    // while 1 puts it at (385, 91).
    std::unique_ptr<GuiComponent> kept(util::createCommonHeader("x", 0x100));
    ASSERT_NE(kept->getFirstChild(), nullptr);
    EXPECT_EQ(kept->getFirstChild()->position.x, 10.0f) << "the resource's place";
    EXPECT_GE(kept->actions.count, 2u);
    std::unique_ptr<GuiComponent> placed(util::createCommonHeader("x", 1));
    EXPECT_EQ(placed->getLastChild()->position.x, 385.0f);
    EXPECT_EQ(placed->getLastChild()->position.y, 91.0f);

    GuiComponent parent;
    const GuiActionObject::Vector windowAt{30.0f, 40.0f, 0.0f, 1.0f}, frameAt{20.0f, 30.0f, 0.0f, 1.0f};
    // Frame and window are siblings under the given parent, each with its own position. The frame
    // is added first because children are kept in drawing order, and the window is what comes
    // back.
    GuiActionObject* window = util::createCommonFramedWindow(&parent, "$f_title", windowAt, frameAt, 1);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(util::countChildren(&parent), 2);
    EXPECT_EQ(parent.getFirstChild()->partsId, 907) << "the frame first, under the window";
    EXPECT_EQ(parent.getLastChild(), window);
    EXPECT_EQ(window->position.x, 30.0f);
    EXPECT_EQ(parent.getFirstChild()->position.y, 30.0f);
    EXPECT_TRUE(window->actions.count >= 2u);
    auto* wide = util::asFontLabel(GuiActionObject::findById(window, 1058));
    auto* narrow = util::asFontLabel(GuiActionObject::findById(window, 1828));
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(narrow, nullptr);
    // The titles laid out over a glyph sheet of their own.
    grw::GlyphSheet glyphs;
    grw::Resource sheetResource;
    sheetResource.parts = grw::glyphSheetParts(glyphs);
    std::vector<std::uint8_t> sheetBytes = grw::writeResource(sheetResource).bytes;
    GuiResourceProvider sheet(sheetBytes.data(), sheetBytes.size(), 0);
    wide->setSheet(&sheet);
    narrow->setSheet(&sheet);
    util::setCommonWindowText("12", window, 1);
    EXPECT_EQ(wide->glyphCount(), 2);
    EXPECT_EQ(narrow->glyphCount(), 0);
    // Each call writes one title and leaves the other as it was, so the wide one keeps its two
    // glyphs from "12" while the narrow one gets three from "345".
    util::setCommonWindowText("345", window, 0x100);
    EXPECT_EQ(narrow->glyphCount(), 3) << "low byte 0: the narrow title";
    EXPECT_EQ(wide->glyphCount(), 2);
    util::setCommonWindowText("9", nullptr, 1);
    // The sheet is declared after the parent and so is destroyed before it. The labels must let go
    // of it while it still exists.
    wide->setSheet(nullptr);
    narrow->setSheet(nullptr);
    EXPECT_EQ(util::createCommonFramedWindow(nullptr, "t", windowAt, frameAt, 1), nullptr);
}

TEST_F(GuiWidgetsTest, SlidePairs) {
    struct Case {
        std::unique_ptr<GuiComponent> component;
        std::uint32_t action;
        float ms;
        float y;
    };
    // Starts the action, advances by the time and returns the vertical translation in the world
    // matrix, which is where the slide shows.
    auto at = [](GuiComponent* c, std::uint32_t action, float ms) {
        c->playAction(action);
        c->update(ms);
        return c->worldMatrix[3].y;
    };
    std::unique_ptr<GuiComponent> up(util::createSlideUpComponent());
    EXPECT_NEAR(at(up.get(), 1, 10 * kGuiFrameMs), -96.0f, 1e-3f);
    // A further 20 frames reach frame 30, and the position must not drift or return on its own.
    up->update(20 * kGuiFrameMs);
    EXPECT_NEAR(up->worldMatrix[3].y, -96.0f, 1e-3f) << "held to frame 30";
    // Action 1 is stopped first so that it does not hold the position while action 3 brings the
    // component back to 0.
    up->stopAction(1);
    EXPECT_NEAR(at(up.get(), 3, 30 * kGuiFrameMs), 0.0f, 1e-3f);
    std::unique_ptr<GuiComponent> down(util::createSlideDownComponent());
    EXPECT_NEAR(at(down.get(), 1, 10 * kGuiFrameMs), 96.0f, 1e-3f);
}

TEST_F(GuiWidgetsTest, PanelWidthsFollowTheirMarkers) {
    struct Case {
        std::int32_t root;
        std::int32_t w1624, w1625, w1626;
    };
    // Only the panel with both 886 and 1625 is resized as a whole. Without 1625, 1624 follows but
    // 1626 keeps its 100. Without 886 nothing changes. A width of -1 means that the panel has no
    // such piece.
    for (const Case& c : std::vector<Case>{{1620, 250, 250, 250}, {1621, 250, -1, 100}, {1622, 100, 100, 100}}) {
        std::unique_ptr<GuiActionObject> panel(mainMenuPart(c.root));
        ASSERT_NE(panel, nullptr);
        util::setCommonPanelWidth(panel.get(), 250);
        auto width = [&panel](std::int32_t id) {
            auto* g = dynamic_cast<GuiPrimitiveNineGrid*>(GuiActionObject::findById(panel.get(), id));
            return g ? g->width : -1;
        };
        EXPECT_EQ(width(1624), c.w1624) << c.root;
        EXPECT_EQ(width(1625), c.w1625) << c.root;
        EXPECT_EQ(width(1626), c.w1626) << c.root;
    }
}

TEST_F(GuiWidgetsTest, BarsStretchKeepingTheirCaps) {
    GuiComponent root;
    auto* top = new GuiComponent();
    auto* bottom = new GuiComponent();
    root.appendChild(top);
    root.appendChild(bottom);
    auto* a = new GuiPrimitiveNineGrid();
    a->width = 200;
    top->appendChild(a);
    auto* b = new GuiPrimitiveNineGrid();
    b->width = 150;
    auto* c = new GuiPrimitiveRectangle();
    auto* d = new GuiPrimitiveNineGrid();
    auto* e = new GuiPrimitiveRectangle();
    auto* f = new GuiPrimitiveNineGrid();
    for (GuiActionObject* o : std::initializer_list<GuiActionObject*>{b, c, d, e, f}) bottom->appendChild(o);
    // The top bar takes the whole 300. In the bottom row the first piece gets 300 - 50 = 250, the
    // rectangle behind it starts at 250 and covers the remaining 50, and the other three are 250
    // wide.
    util::resizeCommonBar(&root, 300);
    EXPECT_EQ(a->width, 300);
    EXPECT_EQ(b->width, 250);
    EXPECT_EQ(c->position.x, 250.0f);
    EXPECT_EQ(c->width, 50);
    EXPECT_EQ(d->width, 250);
    EXPECT_EQ(e->width, 250);
    EXPECT_EQ(f->width, 250);
    EXPECT_TRUE(e->drawFlags & GuiPrimitiveRectangle::kDrawSecondSampling);
    // Detached before deletion so that the row does not keep a pointer to freed memory. The row is
    // then one piece short, and the resize must leave even the complete top bar alone.
    f->detach();
    delete f;
    util::resizeCommonBar(&root, 400);
    EXPECT_EQ(a->width, 300) << "a missing piece changes nothing";

    // The split bar: the set's first piece is 120 wide.
    const std::vector<std::uint8_t> image = imageRecord(120, 10);
    GuiComponent split;
    auto* set = new GuiPartsSet();
    set->allocatePieces({1, 0});
    // The entry gives no width, so the piece takes 120 from the image. That is the total the split
    // divides: 30 for the end piece, 120 - 30 = 90 for the fill, and the end starts where the fill
    // stops.
    set->setEntry(0, {image.data(), 0, 0.0f, 0.0f, 0.0f, 0.0f});
    auto* row = new GuiComponent();
    auto* fill = new GuiPrimitiveRectangle();
    auto* end = new GuiPrimitiveNineGrid();
    row->appendChild(fill);
    row->appendChild(end);
    split.appendChild(set);
    split.appendChild(row);
    util::setSplitBarWidth(&split, 30);
    EXPECT_EQ(fill->width, 90);
    EXPECT_EQ(end->width, 30);
    EXPECT_EQ(end->position.x, 90.0f);
    util::setSplitBarWidth(nullptr, 30);
}

// A text width of 60 moves the sides by 3: 624 and 634 go left to 7 and 47, and 630 goes right to
// 103. At 55 the extra is too small for a whole unit and they stay in place.
TEST_F(GuiWidgetsTest, BattleHelpSidesMoveOutByHalfTheExtraWidth) {
    struct Case {
        std::int32_t width;
        float x624, x630, x634;
    };
    for (const Case& c : std::vector<Case>{{60, 7.0f, 103.0f, 47.0f}, {55, 10.0f, 100.0f, 50.0f}}) {
        // Set before the plate is built, since the builder measures the text and places the sides
        // in the same call.
        measuring->width = c.width;
        std::unique_ptr<GuiActionObject> plate(util::createBattleHelpParts(manager->getProvider(19)));
        ASSERT_NE(plate, nullptr);
        EXPECT_EQ(GuiActionObject::findById(plate.get(), 624)->position.x, c.x624) << c.width;
        EXPECT_EQ(GuiActionObject::findById(plate.get(), 630)->position.x, c.x630) << c.width;
        EXPECT_EQ(GuiActionObject::findById(plate.get(), 634)->position.x, c.x634) << c.width;
    }
    EXPECT_EQ(util::createBattleHelpParts(nullptr), nullptr);
}

TEST_F(GuiWidgetsTest, MarkRows) {
    GuiComponent row0, row1;
    auto* r0 = new GuiPrimitiveRectangle();
    auto* r1 = new GuiPrimitiveRectangle();
    row0.appendChild(r0);
    row1.appendChild(r1);
    // The ids, entries and marks are parallel arrays used up to count. The entries point at
    // components owned by the test, while the marks are created and removed by the functions
    // below.
    util::MarkRow row;
    row.ids[0] = 11;
    row.ids[1] = 12;
    row.count = 2;
    row.entries[0] = &row0;
    row.entries[1] = &row1;
    util::setMarkRowEntryMark(row, 11, true);
    // Repeated on purpose: the stored mark pointer has to stop a second one from being appended.
    util::setMarkRowEntryMark(row, 11, true);
    ASSERT_NE(row.marks[0], nullptr);
    EXPECT_EQ(util::countChildren(&row0), 2) << "one mark";
    EXPECT_EQ(row0.getLastChild(), row.marks[0]);
    EXPECT_EQ(row.marks[0]->position.x, 70.0f);
    EXPECT_EQ(row.marks[0]->position.y, 24.0f);
    util::setMarkRowEntryMark(row, 12, true);
    // Acts on the rectangle of one entry, found by id, and leaves the neighbour's flag alone.
    util::setMarkRowEntryActive(row, 12, false);
    EXPECT_TRUE(r1->drawFlags & util::kRectangleInactive);
    EXPECT_FALSE(r0->drawFlags & util::kRectangleInactive);
    util::setMarkRowEntryActive(row, 99, false);  // no such entry
    // Switching the whole row off does two things: it flags the rectangles as inactive, and it
    // removes the marks and clears their pointers. That is why row0 goes back to a single child.
    util::setMarkRowActive(row, false);
    EXPECT_TRUE(r0->drawFlags & util::kRectangleInactive);
    EXPECT_EQ(row.marks[0], nullptr);
    EXPECT_EQ(row.marks[1], nullptr);
    EXPECT_EQ(util::countChildren(&row0), 1);
    util::setMarkRowActive(row, true);
    EXPECT_FALSE(r0->drawFlags & util::kRectangleInactive);
    EXPECT_FALSE(r1->drawFlags & util::kRectangleInactive);
}

TEST_F(GuiWidgetsTest, EveryBuilderAnswersNullWithoutTheCommonResource) {
    packages()["system"] = package({{"gr103", systemWindowBytes()}});
    delete manager;
    manager = measuring = new MeasuringManager();
    setGuiManager(manager);
    manager->initialize();
    // Discards what the setup may have reported, so the comparison at the end concerns the
    // builders alone.
    reports();
    const GuiActionObject::Vector at{0.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(util::createCommonTextPart740("t"), nullptr);
    EXPECT_EQ(util::createCommonTextPart755(nullptr), nullptr);
    EXPECT_EQ(util::createCommonWindow("t", at, 1), nullptr);
    EXPECT_EQ(util::createCommonFrame(at), nullptr);
    GuiComponent parent;
    EXPECT_EQ(util::createCommonFramedWindow(&parent, "t", at, at, 0), nullptr);
    // A failed framed window must not leave half of the pair behind in the parent.
    EXPECT_EQ(parent.getFirstChild(), nullptr);
    // The header is the exception among the builders: it still returns a component, but one
    // without children.
    std::unique_ptr<GuiComponent> header(util::createCommonHeader("t", 1));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->getFirstChild(), nullptr) << "the empty component";
    EXPECT_EQ(util::createBattleHelpParts(manager->getProvider(19)), nullptr);
    EXPECT_EQ(util::findLabel1262(nullptr), nullptr);
    EXPECT_EQ(util::findLastChildLabel(nullptr), nullptr);
    EXPECT_EQ(reports(), "") << "none of them reports";
}

}  // namespace
}  // namespace vireo::gui::test
