// The choice menu and the sub-location caption over a started GUI whose resident resources
// come from writer-made packages: which panel the menu takes, entry counting with two-byte
// characters, the rows' scrolling and wrapping, the pad's decide, cancel and third button with
// their sounds and the results the facade reads; the caption's plate labels, its texts (the
// database's area names when none is given), one caption at a time, its close rule and its
// display time.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/filter/GuiSnapManager.h>
#include <app/common/gui/product/message/GuiChoiceMenu.h>
#include <app/common/gui/product/hud/GuiSubLocationTitle.h>
#include <app/common/io/Hid.h>
#include <writers/GuiResourceWriter.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Memory/AllocTag.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../GuiPackageFixture.h"

namespace vireo::gui::test {
namespace {

namespace gr = guiresource;

std::vector<std::uint8_t> oneFrame() {
    gr::Resource r;
    gr::Component root;
    root.id = 1;
    r.components.push_back(root);
    return gr::writeResource(r).bytes;
}

// The caption's plate: a root with three children, the second and third holding a label.
std::vector<std::uint8_t> plate() {
    gr::Resource r;
    auto node = [&](std::uint32_t type, std::int32_t id, std::int32_t parent) {
        gr::Component c;
        c.type = type;
        c.id = id;
        c.parentId = parent;
        if (type == 5) c.tail = gr::textStyle(gr::TextStyle{});
        r.components.push_back(c);
    };
    node(1, 10, -1);
    node(1, 11, 10);
    node(1, 12, 10);
    node(5, 13, 12);
    node(1, 14, 10);
    node(5, 15, 14);
    return gr::writeResource(r).bytes;
}

class Sounds : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { played.push_back(name.c_str()); }
    void stop(bool, const FixedName&, float) override {}
    std::vector<std::string> played;
};

class KeepOpen final : public GuiChoiceMenu::CommandListener {
public:
    std::int32_t onDecide(GuiProduct*) override { return 1; }
    std::int32_t onCancel(GuiProduct*) override { return 1; }
    std::int32_t onThirdButton(GuiProduct*) override { return 0; }
};

class GuiChoiceMenuTest : public GuiPackageTest {
protected:
    void SetUp() override {
        GuiPackageTest::SetUp();
        ASSERT_TRUE(createProductIds());
        db::DatabasePartyManager::createInstance();
        setGuiSoundPort(&sounds);
        hub.pads[0] = &pad;
        io::setHid(&hub);
        savedConfirm = io::confirmButtonMask;
        savedCancel = io::cancelButtonMask;
        io::confirmButtonMask = 0x20;
        io::cancelButtonMask = 0x80;
    }
    void TearDown() override {
        io::confirmButtonMask = savedConfirm;
        io::cancelButtonMask = savedCancel;
        io::setHid(nullptr);
        hub.pads[0] = nullptr;
        setGuiSoundPort(nullptr);
        delete manager;
        setGuiManager(nullptr);
        db::DatabasePartyManager::destroyInstance();
        destroyProductIds();
        GuiPackageTest::TearDown();
    }
    // The GUI started over a "system" package of these resident entries.
    void start(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& entries) {
        if (!entries.empty()) packages()["system"] = package(entries);
        manager = new GuiManager();
        setGuiManager(manager);
        manager->initialize();
        frame();
    }
    void frame(float seconds = 0.016f) { manager->update(seconds); }
    GuiChoiceMenu* menu(std::int32_t id) { return dynamic_cast<GuiChoiceMenu*>(manager->findProduct(id, true)); }
    // Opened with input and run until it is active.
    GuiChoiceMenu* openMenu(const char* entries) {
        const std::int32_t id = api::openChoiceMenu(100, 200, "Title", entries, 0, 0);
        EXPECT_GE(id, 0);
        for (int i = 0; i < 5; ++i) frame();
        GuiChoiceMenu* m = menu(id);
        EXPECT_NE(m, nullptr);
        if (m) {
            EXPECT_TRUE(m->isActive());
        }
        sounds.played.clear();
        return m;
    }
    void press(std::uint32_t pressed, std::uint32_t moves = 0) {
        pad.pressed = pressed;
        pad.repeated = moves;
        manager->handleInput();
        pad.pressed = pad.repeated = 0;
        frame();
    }
    std::vector<std::string> rows(const GuiChoiceMenu* m) {
        std::vector<std::string> out;
        for (std::int32_t r = 0; r < m->rowCount(); ++r) out.push_back(m->rowText(r));
        return out;
    }

    GuiManager* manager = nullptr;
    Sounds sounds;
    io::PadState pad;
    io::Hid hub;
    std::uint32_t savedConfirm = 0, savedCancel = 0;
};

TEST_F(GuiChoiceMenuTest, TheMenuTakesTheBattlePanelOrThePanelAndNeedsOne) {
    start({});
    EXPECT_EQ(api::createChoiceMenu(0, 0, "t", "a|b", 0, 0), -1);
    EXPECT_EQ(api::openChoiceMenu(0, 0, "t", "a|b", 0, 0), -1);
    delete manager;
    manager = nullptr;
    setGuiManager(nullptr);
    start({{"gr_panel", oneFrame()}});
    const std::int32_t plain = api::createChoiceMenu(0, 0, "t", "a|b", 0, 0);
    ASSERT_GE(plain, 0);
    frame();
    EXPECT_EQ(menu(plain)->getProvider(), manager->getProvider(14));
    EXPECT_EQ(menu(plain)->buttonPart(), 0);
    EXPECT_EQ(menu(plain)->stateByte(), GuiProduct::kCreatedClosed);  // made closed, not opened
    delete manager;
    manager = nullptr;
    setGuiManager(nullptr);
    start({{"gr_panel", oneFrame()}, {"gr_btlpanel01", oneFrame()}});
    const std::int32_t battle = api::createChoiceMenu(30, 40, "t", "a|b", 2, 0);
    frame();
    ASSERT_NE(menu(battle), nullptr);
    EXPECT_EQ(menu(battle)->getProvider(), manager->getProvider(18));
    EXPECT_EQ(menu(battle)->buttonPart(), 1);
    EXPECT_EQ(menu(battle)->padIndex(), 2);
    EXPECT_EQ(menu(battle)->getRoot()->position.x, 30.0f);
    EXPECT_EQ(menu(battle)->getRoot()->position.y, 40.0f);
    EXPECT_STREQ(menu(battle)->titleText(), "t");
}

TEST_F(GuiChoiceMenuTest, EntriesAreCountedAtBarsOutsideTwoByteCharacters) {
    start({{"gr_panel", oneFrame()}});
    struct Case {
        const char* entries;
        std::int32_t count;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"Yes|No|Later", 3, {"Yes", "No", "Later"}},
        {"\x81|a|b", 2, {"\x81|a", "b"}},  // the bar after 0x81 is the character's second byte
        {"one", 1, {"one"}},
        {"", 0, {}},
        {"a||b", 3, {"a", "", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        const std::int32_t id = api::createChoiceMenu(0, 0, "", c.entries, 0, 0);
        frame();
        GuiChoiceMenu* m = menu(id);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->getEntryCount(), c.count);
        EXPECT_EQ(rows(m), c.rows);
        api::destroyProduct(id, true);
    }
}

TEST_F(GuiChoiceMenuTest, RowsScrollPastTheFifthAndWrapAtBothEnds) {
    start({{"gr_panel", oneFrame()}});
    GuiChoiceMenu* m = openMenu("e0|e1|e2|e3|e4|e5|e6");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getEntryCount(), 7);
    EXPECT_EQ(m->visibleRows(), 5);
    EXPECT_EQ(rows(m), (std::vector<std::string>{"e0", "e1", "e2", "e3", "e4"}));
    for (int i = 0; i < 4; ++i) m->moveSelection(1);
    EXPECT_EQ(m->currentRow(), 4);
    m->moveSelection(1);  // from the fifth row the list scrolls
    EXPECT_EQ(m->scrollOffset(), 1);
    EXPECT_EQ(m->getSelectedIndex(), 5);
    EXPECT_EQ(rows(m), (std::vector<std::string>{"e1", "e2", "e3", "e4", "e5"}));
    m->moveSelection(1);
    EXPECT_EQ(m->getSelectedIndex(), 6);
    m->moveSelection(1);  // past the last entry: the first row, no scroll
    EXPECT_EQ(m->currentRow(), 0);
    EXPECT_EQ(m->scrollOffset(), 0);
    m->moveSelection(-1);  // up from the first: the last row, scrolled to the end
    EXPECT_EQ(m->currentRow(), 4);
    EXPECT_EQ(m->scrollOffset(), 2);
    EXPECT_EQ(m->getSelectedIndex(), 6);
    EXPECT_EQ(rows(m), (std::vector<std::string>{"e2", "e3", "e4", "e5", "e6"}));
    for (int i = 0; i < 4; ++i) m->moveSelection(-1);
    m->moveSelection(-1);  // at the first row with an offset the list scrolls back
    EXPECT_EQ(m->currentRow(), 0);
    EXPECT_EQ(m->scrollOffset(), 1);
    m->moveSelection(0);
    EXPECT_EQ(m->getSelectedIndex(), 1);
    // Fewer entries than rows: wrapping goes to the last entry with offset 0.
    GuiChoiceMenu* small = openMenu("a|b|c");
    ASSERT_NE(small, nullptr);
    small->moveSelection(-1);
    EXPECT_EQ(small->currentRow(), 2);
    EXPECT_EQ(small->scrollOffset(), 0);
    // The cursor point follows the current row.
    GuiProduct::Vector at;
    small->getCursorRect(&at);
    EXPECT_EQ(at.x, 90.0f);
    EXPECT_EQ(at.y, 200.0f + 2.0f * float(small->rowPitch()) + 15.0f);
}

// The panel's slide: a move that scrolls the rows up brings the panel down from a row above
// into place; the opening and every other move leave it at rest, level with the finger cursor's
// row.
TEST_F(GuiChoiceMenuTest, ThePanelRestsInPlaceAfterEveryMoveAndSlidesInOnAScrollUp) {
    start({{"gr_panel", oneFrame()}});
    GuiChoiceMenu* m = openMenu("e0|e1|e2|e3|e4|e5|e6");
    ASSERT_NE(m, nullptr);
    auto panelY = [m] { return m->panel()->worldMatrix[3].y - m->getRoot()->worldMatrix[3].y; };
    struct Move {
        const char* what;
        std::int32_t steps;
        bool slides;
    };
    const Move moves[] = {
        {"down inside the rows", 1, false}, {"down", 1, false},        {"down", 1, false},
        {"down to the last row", 1, false}, {"down: scrolls", 1, false}, {"up inside the rows", -1, false},
        {"up", -1, false},                  {"up", -1, false},          {"up to the first row", -1, false},
        {"up: scrolls back", -1, true},     {"up: wraps to the end", -1, false},
        {"down: wraps to the start", 1, false},
    };
    for (int i = 0; i < 40; ++i) frame();
    EXPECT_FLOAT_EQ(panelY(), 0.0f) << "opened: the first row at the root, level with the finger cursor";
    for (const Move& move : moves) {
        SCOPED_TRACE(move.what);
        m->moveSelection(move.steps);
        frame();
        if (move.slides) {
            EXPECT_LT(panelY(), -1.0f);
            EXPECT_GE(panelY(), -float(m->rowPitch()));
        } else {
            EXPECT_FLOAT_EQ(panelY(), 0.0f);
        }
        for (int i = 0; i < 40; ++i) frame();
        EXPECT_FLOAT_EQ(panelY(), 0.0f);
    }
    EXPECT_EQ(m->currentRow(), 0);
    EXPECT_EQ(m->scrollOffset(), 0);
}

TEST_F(GuiChoiceMenuTest, ThePadDecidesCancelsAndPressesTheThirdButtonWithSounds) {
    start({{"gr_panel", oneFrame()}});
    GuiChoiceMenu* m = openMenu("a|b|c");
    ASSERT_NE(m, nullptr);
    const std::int32_t id = m->getId();
    press(0, io::pad::kLeftButtonDown);
    EXPECT_EQ(m->getSelectedIndex(), 1);
    EXPECT_EQ(sounds.played, (std::vector<std::string>{"menu_cusor2"}));
    press(GuiChoiceMenu::kThirdButton);  // the default listener keeps the menu open
    EXPECT_TRUE(m->isActive());
    EXPECT_EQ(sounds.played.back(), "menu_kettei2");
    EXPECT_TRUE(api::isChoicePending(id));
    press(0x20);
    EXPECT_EQ(sounds.played.back(), "menu_kettei2");
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_FALSE(api::isChoicePending(id));
    EXPECT_EQ(api::getChoiceResult(id), 1);

    // A cancel answers -1 whichever row was current.
    GuiChoiceMenu* other = openMenu("a|b|c");
    ASSERT_NE(other, nullptr);
    press(0, io::pad::kLeftButtonUp);
    press(0x80);
    EXPECT_EQ(sounds.played.back(), "menu_cancel2");
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_FALSE(api::isChoicePending(other->getId()));
    EXPECT_EQ(api::getChoiceResult(other->getId()), -1);
}

TEST_F(GuiChoiceMenuTest, AListenerThatKeepsTheMenuOpenStillSeesTheCancel) {
    start({{"gr_panel", oneFrame()}});
    KeepOpen keep;
    GuiChoiceMenu* m = openMenu("a|b");
    ASSERT_NE(m, nullptr);
    m->setCommandListener(&keep);
    press(0x80);
    EXPECT_TRUE(m->isActive());
    EXPECT_TRUE(m->isCancelled());
    EXPECT_EQ(api::getChoiceResult(m->getId()), -1);
    press(GuiChoiceMenu::kThirdButton);  // this listener lets it close
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_TRUE(m->isClosed());
    m->setCommandListener(nullptr);

    // No entries: no rows, and a decide reports index 0.
    GuiChoiceMenu* empty = openMenu("");
    ASSERT_NE(empty, nullptr);
    press(0, io::pad::kLeftButtonDown);
    press(0x20);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(api::getChoiceResult(empty->getId()), 0);
}

// A panel resource: the row button (a button with an image 40 high, a text label and its push
// and unselect actions) as root 1 of a new-format resource, or old-format with a frame root 0.
std::vector<std::uint8_t> rowPanel(bool oldFormat) {
    gr::Resource r;
    r.format = oldFormat ? 0 : 2;
    auto node = [&](std::uint32_t type, std::int32_t id, std::int32_t parent) -> gr::Component& {
        gr::Component c;
        c.type = type;
        c.id = id;
        c.parentId = parent;
        r.components.push_back(c);
        return r.components.back();
    };
    node(1, 200, -1);
    gr::Component& button = node(2, 210, -1);
    for (const char* name : {"push", "unselect"}) {
        gr::Action action;
        action.name = name;
        action.tracks.push_back({12, 0, {{0, 1.0f}, {10, 0.5f}}});
        button.actions.push_back(action);
    }
    node(0, 211, 210).tail = gr::primitiveTail(7);
    node(5, 212, 210).tail = gr::textStyle(gr::TextStyle{});
    gr::Image image;
    image.texture = "row";
    image.width = 200;
    image.height = 40;
    r.parts = {{0, 7, gr::imagePart(image)}};
    return gr::writeResource(r).bytes;
}

// The text up to the '|' that ends a row's entry.
std::string shown(const GuiLabel* label) {
    if (!label || !label->textId) return "<none>";
    const std::string text = label->textId;
    return text.substr(0, text.find('|'));
}

TEST_F(GuiChoiceMenuTest, RowsAreButtonsFromThePanelWithTheTitleAFontSizeAbove) {
    packages()["font"] = package({{"wfnt18t", testFontMetrics()}});
    start({{"gr_btlpanel01", rowPanel(false)}});
    const std::int32_t id = api::createChoiceMenu(100, 200, "Which?", "Left|Mid|Right", 0, 0);
    frame();
    GuiChoiceMenu* m = menu(id);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->titleLabel(), nullptr);
    EXPECT_STREQ(m->titleLabel()->textId, "Which?");
    EXPECT_FLOAT_EQ(m->titleLabel()->position.y, -18.0f);
    // Made in code, not from the resource: it has colours of its own or it shows nothing.
    EXPECT_EQ(m->titleLabel()->colors[0][3], 0xff);
    EXPECT_EQ(m->titleLabel()->colors[1][3], 0xff);
    ASSERT_NE(m->panel(), nullptr);
    EXPECT_EQ(m->rowPitch(), 48) << "the image's 40 + 8";
    const char* want[] = {"Left", "Mid", "Right"};
    for (std::int32_t j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        ASSERT_NE(m->rowButton(j), nullptr);
        EXPECT_EQ(m->rowButton(j)->partsId, 210);
        EXPECT_EQ(m->rowButton(j)->getParent(), m->panel());
        EXPECT_FLOAT_EQ(m->rowButton(j)->position.y, float(48 * j));
        EXPECT_EQ(shown(m->rowLabel(j)), want[j]);
        EXPECT_TRUE(m->rowLabel(j)->textPrimitive().stopAtBar);
    }
    EXPECT_EQ(m->rowButton(3), nullptr);
    // Three entries in three rows: nothing to slide.
    EXPECT_FALSE(m->panel()->isActionPlaying(GuiChoiceMenu::kActionSlide));
    GuiProduct::Vector point;
    m->getCursorRect(&point);
    EXPECT_FLOAT_EQ(point.x, 90.0f);
    EXPECT_FLOAT_EQ(point.y, 215.0f);
}

TEST_F(GuiChoiceMenuTest, ScrollingRelabelsTheRowsAndTheCurrentRowPlaysPush) {
    start({{"gr_btlpanel01", rowPanel(false)}});
    GuiChoiceMenu* m = openMenu("e0|e1|e2|e3|e4|e5|e6");
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->rowButton(0)->selected);
    press(0, io::pad::kLeftButtonDown);
    EXPECT_TRUE(m->rowButton(1)->isActionPlaying(GuiChoiceMenu::kActionPush));
    EXPECT_TRUE(m->rowButton(0)->isActionPlaying(GuiChoiceMenu::kActionUnselect));
    EXPECT_FALSE(m->rowButton(0)->selected);
    EXPECT_TRUE(m->rowButton(1)->selected);
    for (int i = 0; i < 4; ++i) press(0, io::pad::kLeftButtonDown);
    ASSERT_EQ(m->scrollOffset(), 1);
    for (std::int32_t j = 0; j < 5; ++j) EXPECT_EQ(shown(m->rowLabel(j)), "e" + std::to_string(j + 1)) << j;
    EXPECT_EQ(m->getSelectedIndex(), 5);
}

TEST_F(GuiChoiceMenuTest, AnOldFormatPanelGivesTheRootFromPartZeroAndTheRowsFromPartOne) {
    start({{"gr_panel", rowPanel(true)}});
    const std::int32_t id = api::createChoiceMenu(0, 0, "", "a|b", 0, 0);
    frame();
    GuiChoiceMenu* m = menu(id);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getRoot()->partsId, 200);
    ASSERT_NE(m->rowButton(1), nullptr);
    EXPECT_EQ(m->rowButton(1)->partsId, 210);
    EXPECT_EQ(shown(m->rowLabel(1)), "b");
}


class GuiSubLocationTitleTest : public GuiChoiceMenuTest {};

TEST_F(GuiSubLocationTitleTest, TheCaptionShowsItsTextsOnThePlateOrTheAreaNames) {
    start({{"gr_sublocation", plate()}});
    const std::int32_t id = api::openSubLocationTitle("North Gate", "Old Quarter", "unused", 0, 0.0f);
    ASSERT_GE(id, 0);
    auto* title = dynamic_cast<GuiSubLocationTitle*>(manager->findProduct(id, true));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getName(), FixedName::fromText("#SubLocTitle"));
    EXPECT_EQ(title->getRoot()->position.x, 960.0f);
    EXPECT_EQ(title->getRoot()->position.y, 360.0f);
    ASSERT_NE(title->labelA(), nullptr);
    ASSERT_NE(title->labelB(), nullptr);
    EXPECT_STREQ(title->labelA()->textId, "North Gate");  // the third child's label
    EXPECT_STREQ(title->labelB()->textId, "Old Quarter");  // the second child's label
    EXPECT_EQ(title->flags() & GuiProduct::kFlagFocusable, 0u);
    frame();
    EXPECT_TRUE(title->isActive() || title->stateByte() == GuiProduct::kOpening);
    EXPECT_EQ(title->flags() & GuiProduct::kFlagInput, 0u);  // it never takes input

    // Null texts: the database's area names, a full 16-byte name kept whole.
    FixedName a{}, b = FixedName::fromText("Sub");
    std::memcpy(a.chars, "Abcdefghijklmnop", 16);
    db::setAreaNameDefaultA(&a);
    db::setAreaNameDefaultB(&b);
    const std::int32_t named = api::openSubLocationTitle(nullptr, nullptr, nullptr, 0, 0.0f);
    auto* areas = dynamic_cast<GuiSubLocationTitle*>(manager->findProduct(named, true));
    ASSERT_NE(areas, nullptr);
    EXPECT_STREQ(areas->nameA(), "Abcdefghijklmnop");
    EXPECT_STREQ(areas->nameB(), "Sub");
}

// The second text comes in character by character after the caption has appeared and goes the
// same way; the immediate forms have no delay and no duration.
TEST_F(GuiSubLocationTitleTest, TheSecondTextRevealsAfterItsDelayAndHidesOnClose) {
    start({{"gr_sublocation", plate()}});
    const std::int32_t id = api::createSubLocationTitle("North Gate", "Old Quarter", nullptr, 0.0f, 0);
    auto* title = dynamic_cast<GuiSubLocationTitle*>(manager->findProduct(id, true));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(title->labelB(), nullptr);
    GuiPrimitiveText& text = title->labelB()->textPrimitive();
    EXPECT_NE(text.textFlags & GuiPrimitiveText::kDrawSwitch, 0);
    EXPECT_NE(text.textFlags & GuiPrimitiveText::kHiding, 0);  // made closed: hidden
    EXPECT_FALSE(text.isRevealRunning());
    title->open(false, true);
    EXPECT_NE(text.textFlags & GuiPrimitiveText::kRevealing, 0);
    EXPECT_EQ(text.revealTime(), -GuiSubLocationTitle::kRevealDelay);
    EXPECT_EQ(text.revealDuration(), GuiSubLocationTitle::kRevealTime);
    EXPECT_EQ(text.characterWeight(0), 0.0f);
    for (int i = 0; i < 80 && text.isRevealRunning(); ++i) frame(0.016f);
    EXPECT_FALSE(text.isRevealRunning());
    EXPECT_EQ(text.characterWeight(0), 1.0f);
    title->close(false);
    EXPECT_NE(text.textFlags & GuiPrimitiveText::kHiding, 0);
    EXPECT_EQ(text.revealDuration(), GuiSubLocationTitle::kRevealTime);
    EXPECT_TRUE(text.isRevealRunning());
    title->open(true, true);
    EXPECT_EQ(text.revealDuration(), 0.0f);
    EXPECT_FALSE(text.isRevealRunning());
    title->close(true);
    EXPECT_EQ(text.revealDuration(), 0.0f);
    EXPECT_EQ(text.characterWeight(0), 0.0f);
}

TEST_F(GuiSubLocationTitleTest, OneCaptionAtATimeAndADisplayTimeEndsIt) {
    start({});  // no plate: an empty tree
    const std::int32_t first = api::openSubLocationTitle("A", "B", nullptr, 0, 0.0f);
    ASSERT_GE(first, 0);
    for (int i = 0; i < 3; ++i) frame();
    GuiProduct* shown = manager->findProduct(first, true);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isActive());
    EXPECT_EQ(GuiSubLocationTitle::current(), shown);
    // A new caption closes the one on screen.
    EXPECT_EQ(api::openSubLocationTitle("C", "D", nullptr, 0, 90.0f), -2);
    EXPECT_NE(shown->stateByte(), GuiProduct::kActive);
    GuiSubLocationTitle* timed = GuiSubLocationTitle::current();
    ASSERT_NE(timed, nullptr);
    EXPECT_NE(timed, shown);
    EXPECT_NE(timed->flags() & GuiProduct::kFlagAutoDestroy, 0u);
    EXPECT_EQ(timed->displayTime(), 90.0f);
    const std::int32_t timedId = timed->getId();
    for (int i = 0; i < 3; ++i) frame(0.016f);
    EXPECT_TRUE(timed->isActive());
    for (int i = 0; i < 10; ++i) frame(0.016f);  // 90 ms gone: closed and destroyed
    EXPECT_EQ(manager->findProduct(timedId, true), nullptr);
    EXPECT_EQ(GuiSubLocationTitle::current(), nullptr);
    EXPECT_EQ(api::openSubLocationTitle("E", "F", nullptr, 0, 0.0f) >= 0, true);
}

// Behind the paused screen (the pause filter started over a ready capture) the caption's
// display time and its second text's reveal stand still; either alone does not hold them, and
// they run on once the pause has gone.
TEST_F(GuiSubLocationTitleTest, TheCaptionStandsStillBehindThePausedScreen) {
    start({{"gr_sublocation", plate()}});
    EXPECT_EQ(api::openSubLocationTitle("North Gate", "Old Quarter", nullptr, 0, 2000.0f), -2);
    GuiSubLocationTitle* title = GuiSubLocationTitle::current();
    ASSERT_NE(title, nullptr);
    ASSERT_NE(title->labelB(), nullptr);
    const std::int32_t id = title->getId();
    GuiPrimitiveText& text = title->labelB()->textPrimitive();
    for (int i = 0; i < 40 && !title->isActive(); ++i) frame(0.016f);
    ASSERT_TRUE(title->isActive());

    namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
    filter::GuiSnapManager* snaps = filter::GuiSnapManager::getInstance();
    ASSERT_NE(snaps, nullptr);
    auto* texture = new (::Varn::Kiva::Engine::Memory::MakeTag("Test.Snap.Texture")) RI::Texture();
    RI::SetSpecialTexture(1, texture);
    snaps->requestSnap(12, 0, 0, -1);
    snaps->update();
    snaps->update();
    ASSERT_TRUE(api::isSnapshotReady());
    EXPECT_FALSE(api::isPauseFilterStarted());
    float before = title->displayTime();
    frame(0.1f);
    EXPECT_LT(title->displayTime(), before) << "a capture alone holds nothing";

    // The filter asks for a capture of its own; once it is taken the caption stands still.
    manager->getPauseFilter().start(1, 100.0f);
    EXPECT_TRUE(api::isPauseFilterStarted());
    for (int i = 0; i < 5 && !api::isSnapshotReady(); ++i) snaps->update();
    ASSERT_TRUE(api::isSnapshotReady());
    before = title->displayTime();
    const float reveal = text.revealTime();
    for (int i = 0; i < 30; ++i) frame(0.1f);
    EXPECT_EQ(title->displayTime(), before);
    EXPECT_EQ(text.revealTime(), reveal);
    EXPECT_TRUE(title->isActive());

    // The filter started with no capture ready does not hold it either.
    snaps->requestSnap(12, 0, 0, 5);
    ASSERT_FALSE(api::isSnapshotReady());
    frame(0.1f);
    EXPECT_LT(title->displayTime(), before);

    manager->getPauseFilter().clear();
    EXPECT_FALSE(api::isPauseFilterStarted());
    for (int i = 0; i < 200 && manager->findProduct(id, true); ++i) frame(0.1f);
    EXPECT_EQ(manager->findProduct(id, true), nullptr) << "its time ran out once the pause had gone";
    RI::SetSpecialTexture(1, nullptr);
    snaps->update();
    delete texture;
}

TEST_F(GuiSubLocationTitleTest, ClosingSkipsACaptionAlreadyClosingUnlessImmediate) {
    start({});
    api::closeSubLocationTitle(false);  // none: nothing happens
    const std::int32_t id = api::openSubLocationTitle("A", "B", nullptr, 0, 0.0f);
    for (int i = 0; i < 3; ++i) frame();
    auto* title = dynamic_cast<GuiSubLocationTitle*>(manager->findProduct(id, true));
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(title->isActive());
    api::closeSubLocationTitle(false);
    EXPECT_TRUE(title->stateByte() == GuiProduct::kClosing || title->stateByte() == GuiProduct::kClosed);
    api::closeSubLocationTitle(true);
    frame();
    EXPECT_EQ(title->stateByte(), GuiProduct::kClosed);
    // The facade answers without a manager.
    delete manager;
    manager = nullptr;
    setGuiManager(nullptr);
    EXPECT_EQ(api::createSubLocationTitle("A", "B", nullptr, 0.0f, 0), -1);
    EXPECT_EQ(api::createChoiceMenu(0, 0, "", "a", 0, 0), -1);
    api::closeSubLocationTitle(true);
    start({});
}

}  // namespace
}  // namespace vireo::gui::test
