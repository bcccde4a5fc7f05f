// The system message window over a started GUI whose system font (cell 18, single-byte advance
// 10, lines of 26) comes from the font writer and whose "gr103" comes from the resource writer:
// splitting texts, the size and placement rules, cursor and pages, the pad's rules by mode and
// screen name, the auto-close time, the frame's stretching, the enlargement, the rebuild of
// field-menu windows, colours, and the damaged texts of the fuzz entry.
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiPrimitiveNineGrid.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/message/GuiCinemaMessage.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/io/Hid.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../../GuiWindowResources.h"
#include "../../TextTableWriter.h"

// Declared at file scope with C linkage; inside the namespace below it would not be the plain C
// function the fuzzer's side provides.
extern "C" int GuiMessageWindowFuzzEntry(const std::uint8_t* data, std::size_t size);

namespace vireo::gui::test {
namespace {

// Keeps the played names in order, while stops leave no trace. openActive clears the list, so a
// case compares just the sounds its own presses cause.
class Sounds : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { played.push_back(name.c_str()); }
    void stop(bool, const FixedName&, float) override {}
    std::vector<std::string> played;
};

// Counts decides and cancels. The comma expression returns 0 whatever the count is, and the third
// button is not counted.
class Recorder final : public GuiProduct::CommandListener {
public:
    std::int32_t onDecide(GuiProduct*) override { return ++decides, 0; }
    std::int32_t onCancel(GuiProduct*) override { return ++cancels, 0; }
    std::int32_t onThirdButton(GuiProduct*) override { return 0; }
    int decides = 0, cancels = 0;
};

// SetUp prepares the ids, sound port, pad and screen size but starts no GUI: a test calls start()
// itself, so that it can pass its own window resource. The ports, masks and ids are global, so
// TearDown has to undo them for the next test.
class GuiMessageWindowTest : public GuiPackageTest {
protected:
    void SetUp() override {
        GuiPackageTest::SetUp();
        // The product ids exist before a manager is made and are destroyed after it is deleted, so
        // products never outlive them.
        ASSERT_TRUE(createProductIds());
        setGuiSoundPort(&sounds);
        hub.pads[0] = &pad;
        io::setHid(&hub);
        savedConfirm = io::confirmButtonMask;
        savedCancel = io::cancelButtonMask;
        // The tests press the literal values 0x20 for confirm and 0x80 for cancel, so the masks
        // are pinned to them here and restored afterwards.
        io::confirmButtonMask = 0x20;
        io::cancelButtonMask = 0x80;
        // The expected places rest on this size. 85 percent of 1280 x 720 is 1088 x 612, which
        // puts the safe frame's edges at 96 and 1184 across and at 54 and 666 down.
        util::setScreenSize(1280, 720);
    }
    void TearDown() override {
        io::confirmButtonMask = savedConfirm;
        io::cancelButtonMask = savedCancel;
        io::setHid(nullptr);
        hub.pads[0] = nullptr;
        setGuiSoundPort(nullptr);
        // The manager is null when a test never started one or has already deleted it. The text
        // table is reset while the manager still exists, and the global pointer is cleared last.
        if (manager) {
            api::resetTextTable();
            delete manager;
            setGuiManager(nullptr);
        }
        destroyProductIds();
        GuiPackageTest::TearDown();
    }
    // The packages must be filled before the manager initializes, and the manager must be the
    // global one by then. The texts follow, and one frame settles the start. Calling this a second
    // time needs the previous manager deleted first, as the inset test does.
    void start(const grw::Resource& gr103 = systemWindowResource()) {
        packages()["font"] = package({{"wfnt18t", testFontMetrics()}});
        packages()["system"] = package({{"gr103", grw::writeResource(gr103).bytes}, {"gr_panel", panelBytes()}});
        manager = new GuiManager();
        setGuiManager(manager);
        manager->initialize();
        texts = plainTable({{"$ask", "Ask?"}, {"$yes", "Yes"}, {"$no", "No"}});
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts.data(), texts.size()), 0);
        frame();
    }
    void frame(float seconds = 0.016f) { manager->update(seconds); }
    // Makes the window at (0, 0) and looks it up without running a frame. It is not opened yet: a
    // test that needs it active calls openActive() or open() afterwards.
    GuiMessageWindow* make(const char* text, std::int32_t mode = 0, std::int32_t defaultCursor = 0,
                           const char* name = "#sysmsg", std::int32_t page = 0, std::int32_t plainText = 0) {
        const std::int32_t id = manager->createNamedSystemMessage(name, 0, 0, 0, page, text, false, 0.0f, 0, plainText,
                                                                  mode, defaultCursor, false, 0);
        return dynamic_cast<GuiMessageWindow*>(manager->findProduct(id, true));
    }
    GuiMessageWindow* list(std::int32_t count, std::int32_t perPage, std::int32_t mode = 0) {
        // The strings are static so that they outlive this call; the next call replaces them.
        static std::vector<std::string> names;
        names.clear();
        for (std::int32_t i = 0; i < count; ++i) names.push_back("c" + std::to_string(i));
        std::vector<const char*> choices;
        // The pointers are collected in a second loop, after the names are complete. Taken while
        // the vector still grew, they would dangle as soon as it moved its strings.
        for (const std::string& n : names) choices.push_back(n.c_str());
        // The -1 is the default cursor, so a list starts with no choice under the cursor. The
        // texts are \"c0\", \"c1\" and so on.
        const std::int32_t id = manager->createNamedChoiceMessage("#list", 0, 0, "Pick", choices.data(), count, false,
                                                                  0, 0.0f, mode, -1, perPage, 0);
        return dynamic_cast<GuiMessageWindow*>(manager->findProduct(id, true));
    }
    // Opened with input, active and focused; the sounds so far forgotten.
    void openActive(GuiMessageWindow* w) {
        // The window gets up to five frames to become active and one more to settle. Nothing is
        // checked here, so a window that fails to open shows up in the caller's expectations.
        w->open(false, true);
        for (int i = 0; i < 5 && !w->isActive(); ++i) frame();
        frame();
        sounds.played.clear();
    }
    // One press lasts for one input pass: the fields are cleared before the frame runs, so nothing
    // repeats. Directions go into the second argument. The held buttons in pad.buttons are left
    // alone, and a test about holding sets them itself.
    void press(std::uint32_t pressed, std::uint32_t moves = 0) {
        pad.pressed = pressed;
        pad.repeated = moves;
        manager->handleInput();
        pad.pressed = pad.repeated = 0;
        frame();
    }

    // Owned by the fixture. A test that deletes it must set it to null, or TearDown would delete
    // it again.
    GuiManager* manager = nullptr;
    std::vector<std::uint8_t> texts;
    Sounds sounds;
    io::PadState pad;
    io::Hid hub;
    std::uint32_t savedConfirm = 0, savedCancel = 0;
};

TEST_F(GuiMessageWindowTest, TextsSplitIntoTheMessageAndItsChoices) {
    start();
    struct Case {
        const char* what;
        const char* text;
        std::int32_t plainText;
        std::vector<std::string> parts;  // the message, then the choices
    };
    // A pair of 0x05 bytes quotes the bar between them. 0x81 is a lead byte that takes the next
    // byte with it, bar or not, unless plainText makes each byte a character; then the same text
    // splits in two. The quoted literal is written in two pieces because the hex escape would
    // otherwise swallow the following letter a as a digit.
    const Case cases[] = {
        {"bars split", "msg|a|b", 0, {"msg", "a", "b"}},
        {"a quoted bar is a character", "msg\x05" "a|b\x05", 0, {"msg\x05" "a|b\x05"}},
        {"a two-byte character's second byte", "x\x81|y", 0, {"x\x81|y"}},
        {"every byte one character", "x\x81|y", 1, {"x\x81", "y"}},
        {"text ids are resolved", "$ask|$yes|$no", 0, {"Ask?", "Yes", "No"}},
        {"an empty last choice", "m|", 0, {"m", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuiMessageWindow* w = make(c.text, 0, 0, "#sysmsg", 0, c.plainText);
        ASSERT_NE(w, nullptr);
        // The parts include the message itself, so \"msg|a|b\" has three parts and two choices.
        ASSERT_EQ(w->choiceCount() + 1, std::int32_t(c.parts.size()));
        EXPECT_EQ(w->hasChoices(), c.parts.size() > 1);
        if (c.plainText == 0) {
            EXPECT_EQ(w->message(), c.parts[0]);
        }
        for (std::int32_t i = 0; i < w->choiceCount(); ++i) EXPECT_EQ(w->choice(i), c.parts[std::size_t(i) + 1]);
        // The window goes before the next case, and the frame lets the manager finish removing it.
        manager->destroyProduct(w->getId(), true);
        frame();
    }
    // A list's choice holding a bar stays one choice.
    const char* choices[] = {"a|b", "$yes"};
    // Choices handed over as an array are not split at bars, but text ids in them are still
    // resolved.
    const std::int32_t id =
        manager->createNamedChoiceMessage("#l", 0, 0, "$ask", choices, 2, false, 0, 0.0f, 0, 0, 0, 0);
    auto* w = dynamic_cast<GuiMessageWindow*>(manager->findProduct(id, true));
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->message(), "Ask?");
    ASSERT_EQ(w->choiceCount(), 2);
    EXPECT_STREQ(w->choice(0), "a|b");
    EXPECT_STREQ(w->choice(1), "Yes");
}

TEST_F(GuiMessageWindowTest, TheWindowIsSizedByItsTextsAndPlacedByTypes) {
    start();
    // Empty and without choices: 0 + 80 is below the least width, so 90 and centred.
    GuiMessageWindow* empty = make("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->windowWidth(), 90);
    EXPECT_EQ(empty->windowHeight(), 32);
    // With no text the label stands in the middle of the window, at 90 / 2. The height of 32 is
    // the vertical margin alone.
    EXPECT_FLOAT_EQ(empty->messageLabel()->position.x, 45.0f);
    // 50 pixels of message, three lines of 26 (78) make 130 x 110; 130 / 110 < 1.6 widens by
    // 80. The choices stand centred on the widest (30), below the message.
    GuiMessageWindow* save = make("Save?|Yes|No");
    ASSERT_NE(save, nullptr);
    // 130 + 80 = 210. The height is 78 + 32 = 110, and the message keeps 40 pixels on either side,
    // which leaves a box of 130.
    EXPECT_EQ(save->windowWidth(), 210);
    EXPECT_EQ(save->windowHeight(), 110);
    EXPECT_FLOAT_EQ(save->messageLabel()->position.x, 40.0f);
    EXPECT_FLOAT_EQ(save->messageLabel()->position.y, 20.0f);
    // The widest choice, \"Yes\", is 30 pixels, so both start at (210 - 30) / 2 = 90. The lines
    // follow the message at 20 in steps of 26: 46, then 72.
    EXPECT_FLOAT_EQ(save->choiceLabel(0)->position.x, 90.0f);
    EXPECT_FLOAT_EQ(save->choiceLabel(0)->position.y, 46.0f);
    EXPECT_FLOAT_EQ(save->choiceLabel(1)->position.y, 72.0f);
    EXPECT_EQ(save->messageLabel()->boxWidth, 130);
    // Built at (0, 0): no further out than the margins outside the safe frame.
    EXPECT_FLOAT_EQ(save->getRoot()->position.x, 56.0f);
    // The safe frame starts at (96, 54), and the window may stand outside it by its text margins
    // of 40 and 20: 96 - 40 = 56 and 54 - 20 = 34.
    EXPECT_FLOAT_EQ(save->getRoot()->position.y, 34.0f);
    // 22 characters: 300 x 58.
    GuiMessageWindow* w = make("abcdefghijklmnopqrstuv");
    // 22 x 10 + 80 = 300 and 26 + 32 = 58. That is flatter than 1.6, so nothing is added to the
    // width.
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->windowWidth(), 300);
    ASSERT_EQ(w->windowHeight(), 58);
    struct Case {
        std::int32_t typeX, typeY;
        float x, y;
    };
    // Type 1 centres on the screen: (1280 - 300) / 2 = 490 and (720 - 58) / 2 = 331. Type 2 takes
    // the near edge of the safe frame and type 3 the far one. Type 4 centres on x 870 and stands
    // 16 above the bottom edge, and the pair 0 and 7 ends in the same place.
    for (const Case c : {Case{1, 1, 490, 331}, Case{2, 2, 96, 54}, Case{3, 3, 1184 - 300, 666 - 58},
                         Case{4, 4, 870 - 150, 666 - 58 - 16}, Case{0, 7, 870 - 150, 666 - 58 - 16}}) {
        SCOPED_TRACE(c.typeX);
        // The same window is placed again for each case, so a place must follow from the types and
        // not from where the window stood before.
        w->setPlacement(c.typeX, c.typeY);
        EXPECT_FLOAT_EQ(w->getRoot()->position.x, c.x);
        EXPECT_FLOAT_EQ(w->getRoot()->position.y, c.y);
    }
}

TEST_F(GuiMessageWindowTest, PagesStepWholePagesAndTheCursorStaysInItsPage) {
    start();
    // Twelve choices at five a page make pages 0 to 4, 5 to 9 and a short last one with 10 and 11.
    GuiMessageWindow* w = list(12, 5);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->choicesPerPage(), 5);
    EXPECT_EQ(w->cursorIndex(), -1);
    struct Case {
        std::int32_t from, direction, to;
    };
    // A page step keeps the row. From 7 the next page would give 12, past the end, so it stops at
    // 11. From 11, in row 1 of the last page, it wraps to row 1 of the first, which is 1. With no
    // cursor, a step forward lands on 0 and a step back on 5.
    for (const Case c : {Case{7, 1, 11}, Case{11, 1, 1}, Case{1, -1, 11}, Case{11, -1, 6}, Case{-1, 1, 0},
                         Case{-1, -1, 5}}) {
        SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.direction));
        w->setCursorIndex(c.from);
        EXPECT_TRUE(c.direction > 0 ? w->pageNext() : w->pagePrev());
        EXPECT_EQ(w->cursorIndex(), c.to);
        // The labels show the new page.
        const std::int32_t page = 5 * (c.to / 5);
        EXPECT_STREQ(w->choiceLabel(0)->textId, w->choice(page));
        // The last page has no choice 14 for its fifth label, so that label must be emptied and
        // not keep the text of the page before.
        EXPECT_STREQ(w->choiceLabel(4)->textId, page + 4 < 12 ? w->choice(page + 4) : "");
    }
    // Single steps wrap within the page: 5 goes back to 9, and on the short page 10 and 11 lead to
    // each other.
    for (const Case c : {Case{5, -1, 9}, Case{9, 1, 5}, Case{10, -1, 11}, Case{11, 1, 10}}) {
        w->setCursorIndex(c.from);
        EXPECT_TRUE(w->moveCursor(c.direction));
        EXPECT_EQ(w->cursorIndex(), c.to) << c.from;
    }
}

// The pad's rules, one row a case: the window, the buttons pressed, and what follows.
TEST_F(GuiMessageWindowTest, ThePadAnswersByModeAndScreenName) {
    start();
    // In presses, 0x100 is this test's own mark for a step up and not a button of the pad. A
    // cursor of -2 means cancelled, and -1 stands for a window without choices.
    struct Case {
        const char* what;
        const char* text;
        const char* name;
        std::int32_t mode;
        std::int32_t defaultCursor;
        std::int32_t disabled;  // a choice disabled, or -1
        std::vector<std::uint32_t> presses;
        std::int32_t cursor;
        bool closing;
        std::vector<std::string> sounds;
    };
    // In mode 0 the first cancel moves the cursor to the last choice and the second one answers
    // -2. In mode 5 the step up goes from 1 to 0, the first cancel returns to the default 1 with
    // the cursor sound, and the second finds the cursor already there, so it is silent and the
    // window stays open.
    const Case cases[] = {
        {"mode 0 cancel goes to the last choice, then answers", "Go?|Yes|No", "#sysmsg", 0, 0, -1, {0x80, 0x80}, -2,
         true, {"menu_cusor2", "menu_cancel2"}},
        {"mode 0 decide on the first choice", "Go?|Yes|No", "#sysmsg", 0, 0, -1, {0x20}, 0, true, {"menu_kettei2"}},
        {"mode 0 decide on the last choice sounds as a cancel", "Go?|Yes|No", "#sysmsg", 0, 1, -1, {0x20}, 1, true,
         {"menu_cancel2"}},
        {"mode 1 cancel never cancels", "Go?|Yes|No", "#TitleConfirm", 1, 1, -1, {0x80}, 1, false, {}},
        {"mode 1 decides", "Go?|Yes|No", "#TitleConfirm", 1, 0, -1, {0x20}, 0, true, {"menu_kettei2"}},
        {"mode 5 cancel goes to the default cursor", "Go?|A|B|C", "#sysmsg", 5, 1, -1, {0x100, 0x80, 0x80}, 1,
         false, {"menu_cusor2"}},
        {"a disabled choice beeps", "Go?|Yes|No", "#sysmsg", 0, 0, 0, {0x20}, 0, false, {"menu_beep"}},
        {"a pause window decides its last choice silently", "Go?|Yes|No", "#PAUSECHOICE", 0, 1, -1, {0x20}, 1, true,
         {}},
        {"a pause window's cancel cancels", "Go?|Yes|No", "#PAUSECHOICE", 0, 0, -1, {0x80}, -2, true,
         {"menu_cancel2"}},
        {"a save message decides with 106", "Saved.", "#SaveLoadMsg3", 0, 0, -1, {0x20}, -1, true, {"menu_kettei2"}},
        {"a notice decides with its close sound", "Note", "#sysmsg", 0, 0, -1, {0x80}, -2, true, {"system_sys_cls"}},
        {"onsave takes no input", "Saving", "onsave", 0, 0, -1, {0x20, 0x80}, -1, false, {}},
        {"mode 3 takes no input", "Wait", "#sysmsg", 3, 0, -1, {0x20}, -1, false, {}},
        {"mode 6 takes no decide", "Wait", "#sysmsg", 6, 0, -1, {0x20}, -1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuiMessageWindow* w = make(c.text, c.mode, c.defaultCursor, c.name);
        ASSERT_NE(w, nullptr);
        w->setFlags(GuiProduct::kFlagAutoDestroy, false);  // read after it closed
        // Disabled before the window opens, so the first press already meets the disabled choice.
        if (c.disabled >= 0) w->setChoiceDisabled(c.disabled, true);
        openActive(w);
        for (std::uint32_t b : c.presses) {
            if (b == 0x100)
                press(0, io::pad::kLeftButtonUp);  // a move first
            else
                press(b);
        }
        EXPECT_EQ(w->cursorIndex(), c.cursor);
        EXPECT_EQ(w->isFinished(false), c.closing);
        // A copy is trimmed, so that the step's own cursor sound does not mix with the sounds the
        // case is about.
        std::vector<std::string> heard = sounds.played;
        if (c.presses.front() == 0x100 && !heard.empty()) heard.erase(heard.begin());  // the move's
        EXPECT_EQ(heard, c.sounds);
        manager->destroyProduct(w->getId(), true);
        frame();
    }
}

// In mode 4 a decide does not close the window. It sets a flag that isFinished(true) reports once
// and clears, and until then further input is ignored.
TEST_F(GuiMessageWindowTest, ModeFourStaysOpenAndItsDecidedFlagIsConsumedOnce) {
    start();
    GuiMessageWindow* w = make("Go?|Yes|No", 4);
    Recorder recorder;
    w->setCommandListener(&recorder);
    openActive(w);
    // Two presses but one decide: the second falls while the flag is still set.
    press(0x20);
    press(0x20);  // a decided window takes no input until its flag is consumed
    EXPECT_EQ(recorder.decides, 1);
    EXPECT_TRUE(w->isFinished(true));
    EXPECT_FALSE(w->isFinished(true));
    EXPECT_TRUE(w->isActive());
    // The flag has been taken, so the window listens again and the count goes to 2.
    press(0x20);
    EXPECT_EQ(recorder.decides, 2);
    EXPECT_TRUE(w->isFinished(true));
    EXPECT_FALSE(w->isFinished(true));
    EXPECT_TRUE(w->isActive());
    // Without choices a cancel only tells the listener.
    GuiMessageWindow* notice = make("Note", 4);
    notice->setCommandListener(&recorder);
    openActive(notice);
    press(0x80);
    EXPECT_EQ(recorder.cancels, 1);
    EXPECT_TRUE(notice->isActive());
    // A cancel without choices sets no flag, so there is nothing for isFinished to report.
    EXPECT_FALSE(notice->isFinished(false));
    // The recorder is a local, while the windows live on until TearDown. Without this they would
    // be left pointing at a listener that is gone.
    w->setCommandListener(nullptr);
    notice->setCommandListener(nullptr);
}

// The buttons held when the window is made (the decide that opened it, a direction still
// repeating) count only once let go; a press of another button is taken at once.
TEST_F(GuiMessageWindowTest, HeldButtonsAtTheBuildAreSwallowedUntilTheyAreReleased) {
    start();
    // Set before the window is made, because the buttons held at the build are the ones to be
    // swallowed.
    pad.buttons = 0x20 | 0x2;
    GuiMessageWindow* w = make("Go?|Yes|No");
    EXPECT_NE(w->windowFlags & GuiMessageWindow::kWindowWaitRelease, 0u);
    w->open(false, true);
    frame();
    // Both the confirm and the direction arrive as fresh input here, yet neither counts, since
    // both were held at the build.
    press(0x20, 0x2);
    EXPECT_TRUE(w->isActive()) << "still held";
    EXPECT_EQ(w->cursorIndex(), 0) << "the held direction's repeat moved it";
    // The direction 0x2 is let go and 0x1 is new, while the confirm stays down.
    pad.buttons = 0x20 | 0x1;
    frame();
    press(0x1, 0x1);  // up, pressed while the decide is still held: it wraps to the last choice
    EXPECT_EQ(w->cursorIndex(), 1) << "the new press was lost";
    // The new press was taken, yet the wait goes on as long as one of the first buttons is held.
    EXPECT_NE(w->windowFlags & GuiMessageWindow::kWindowWaitRelease, 0u);
    pad.buttons = 0;
    // The flag is cleared by a frame that sees the buttons released, so the next confirm decides.
    frame();
    EXPECT_EQ(w->windowFlags & GuiMessageWindow::kWindowWaitRelease, 0u);
    press(0x20);
    EXPECT_TRUE(w->isFinished(false));
}

// A paged window's cancel choice on another page is never reached by stepping: no move, and
// the cancel answers at once.
TEST_F(GuiMessageWindowTest, ACancelChoiceOnAnotherPageIsNoMove) {
    start();
    GuiMessageWindow* w = list(12, 5);
    w->setFlags(GuiProduct::kFlagAutoDestroy, false);
    openActive(w);
    // Choice 2 is on the first page, while the last choice, 11, is on the third. The jump refuses
    // and leaves the cursor where it was.
    w->setCursorIndex(2);
    EXPECT_FALSE(w->jumpToCancelChoice());
    EXPECT_EQ(w->cursorIndex(), 2);
    press(0x80);
    EXPECT_EQ(w->cursorIndex(), -2);
    EXPECT_TRUE(w->isFinished(false));
    // In mode 5 the explicit cancel choice on the cursor's page is reached.
    GuiMessageWindow* five = list(12, 5, 5);
    // Choice 4 shares the first page with choice 1, so the jump is possible. The list has no
    // default cursor, so the choice is named here.
    five->setCancelChoice(4);
    openActive(five);
    five->setCursorIndex(1);
    EXPECT_TRUE(five->jumpToCancelChoice());
    EXPECT_EQ(five->cursorIndex(), 4);
}

TEST_F(GuiMessageWindowTest, TheAutoCloseTimeCountsOnlyActiveTime) {
    start();
    GuiMessageWindow* w = make("Note");
    w->setFlags(GuiProduct::kFlagAutoDestroy, false);
    w->setAutoCloseTime(3000.0f);
    // 400 frames of 16 ms are 6.4 s, more than twice the time set, and still nothing is counted
    // off.
    for (int i = 0; i < 400; ++i) frame();
    EXPECT_FALSE(w->isFinished(false)) << "never opened";
    EXPECT_FLOAT_EQ(w->autoCloseTime(), 3000.0f);
    // Opened without input: the countdown does not need the pad.
    w->open(false, false);
    while (!w->isActive()) frame();
    int updates = 0;
    // The bound ends the loop should the window never close, and the count below then fails.
    while (w->isActive() && updates < 400) {
        frame();
        ++updates;
    }
    EXPECT_EQ(updates, 188) << "3000 / 16 rounded up";
    EXPECT_TRUE(w->isFinished(false));
    GuiMessageWindow* forever = make("Note");
    forever->open(false, false);
    // Without a time set, 6.4 s pass and the notice stays active.
    for (int i = 0; i < 400; ++i) frame();
    EXPECT_TRUE(forever->isActive());
}

TEST_F(GuiMessageWindowTest, LabelsTakeTheSchemesColoursAndTheirGlyphsDraw) {
    start();
    GuiMessageWindow* w = make("Save?|Yes|No");
    openActive(w);
    // Prints byte 3 first and then bytes 0 to 2, so FFFFF0DC stands for FF, F0, DC with FF in byte
    // 3.
    auto colour = [](const GuiTextLabel* label) {
        char out[16];
        std::snprintf(out, sizeof out, "%02X%02X%02X%02X", label->colors[0][3], label->colors[0][0],
                      label->colors[0][1], label->colors[0][2]);
        return std::string(out);
    };
    EXPECT_EQ(colour(w->choiceLabel(0)), "FFFFF0DC");
    EXPECT_EQ(colour(w->choiceLabel(1)), "FFDCFFFF");
    EXPECT_EQ(colour(w->messageLabel()), "FFDCFFFF");
    // The grey of a disabled choice wins over the cursor's colour and stays when the cursor moves
    // away, which the next two checks show.
    w->setChoiceDisabled(0, true);
    EXPECT_EQ(colour(w->choiceLabel(0)), "FFDCDCDC");
    press(0, io::pad::kLeftButtonDown);
    EXPECT_EQ(colour(w->choiceLabel(0)), "FFDCDCDC");
    EXPECT_EQ(colour(w->choiceLabel(1)), "FFFFF0DC");
    // The labels sit in the body: drawing the window draws 5 + 3 + 2 glyphs.
    GuiRenderContext& context = manager->getRenderContext();
    // The batch is emptied first, so that the write position measures this one draw.
    context.clearBatch();
    w->draw(0);
    // Ten glyphs, six vertices each, counted in bytes by the vertex stride.
    EXPECT_EQ(context.getWritePosition(), 10u * 6u * kGuiVertexStride);
    // The warning colours and scheme 4.
    const std::int32_t warn = manager->createSystemMessage(0, 0, 0, 0, "Low!", false, 0.0f, 0, 0, 0, 0, false, 4);
    auto* warning = dynamic_cast<GuiMessageWindow*>(manager->findProduct(warn, true));
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(colour(warning->messageLabel()), "FFDCDCDC");
}

TEST_F(GuiMessageWindowTest, WithoutAResourceNoWindowIsMade) {
    packages()["font"] = package({{"wfnt18t", testFontMetrics()}});
    // The bytes are good but stand under another name, so it is the lookup of \"gr103\" that
    // fails. start() is not used because it would supply that resource.
    packages()["system"] = package({{"gr_other", grw::writeResource(systemWindowResource()).bytes}});
    manager = new GuiManager();
    setGuiManager(manager);
    manager->initialize();
    frame();
    // Called for its effect: the reports of the start are taken out, so that the count below
    // covers the three refusals.
    reports();
    EXPECT_EQ(manager->createSystemMessage(0, 0, 0, 0, "x", false, 0.0f, 0, 0, 0, 0, false, 0), -1);
    const char* choices[] = {"a"};
    EXPECT_EQ(manager->createNamedChoiceMessage("#c", 0, 0, "x", choices, 1, false, 0, 0.0f, 0, 0, 0, 0), -1);
    EXPECT_EQ(manager->openMessage("#m", "x|y", false, GuiManager::kMessageY), -1);
    EXPECT_EQ(count(reports(), "システムウインドウ用のresourceがありません"), 3) << "once for each";
    // A refused window must leave nothing waiting to be added. The walk after the frame checks
    // that none got in among the products.
    EXPECT_EQ(manager->pendingCount(), 0u);
    frame();
    for (GuiProduct* p = manager->firstProduct(); p; p = p->newer())
        EXPECT_EQ(p->getAccessor(kAccessMessageWindow), nullptr);
}

TEST_F(GuiMessageWindowTest, ANegativeListCountIsNoChoices) {
    start();
    reports();
    const char* choices[] = {"a"};
    // The count of -3 does not fit the array and is taken as zero, so the array is not read. The
    // window is still made with its message, and the odd count is reported once.
    const std::int32_t id = manager->createNamedChoiceMessage("#c", 0, 0, "x", choices, -3, false, 0, 0.0f, 0, 0, 0, 0);
    auto* w = dynamic_cast<GuiMessageWindow*>(manager->findProduct(id, true));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->choiceCount(), 0);
    EXPECT_FALSE(w->hasChoices());
    EXPECT_EQ(count(reports(), "taken as none"), 1);
}

// The frame: writer-made body children stretched by the window's growth over the design size.
TEST_F(GuiMessageWindowTest, TheBodyPiecesStretchAndMoveByTheGrowth) {
    // Each child has its own rule, chosen by its parts id. The order matters, since the checks
    // below reach the pieces by index.
    const std::vector<grw::Component> children = {
        guiPrimitive(67, 65, 8067),         // cut to the body height
        guiPrimitive(300, 65, 8300),        // replaced by an untextured rectangle, in place
        guiPrimitive(90, 65, 8090, 4, 6),   // any other nine-grid grows
        guiPrimitive(70, 65, 8070, 100, 10),
        guiPrimitive(445, 65, 8445),        // a resized rectangle
        guiPrimitive(500, 65, 8500, 30, 30),  // an anchor of factor 0
        guiPrimitive(95, 65, 8095),         // a scroll grows
    };
    const std::vector<grw::Part> parts = {guiNineGridPart(8067, 400, 500), guiNineGridPart(8300, 100, 20),
                                          guiNineGridPart(8090, 400, 50),  guiImagePart(8070, 300, 20),
                                          guiImagePart(8445, 440, 80),     guiImagePart(8500, 10, 10),
                                          guiScrollPart(8095, 100, 10)};
    start(systemWindowResource(20.0f, children, parts));
    struct Case {
        std::int32_t characters;  // of the message: 10 pixels each
        bool pinned;              // rectangle 70 pinned at the left
    };
    // With a height of 58 the growth downwards is 58 - 120 = -62 in both cases. 26 characters give
    // a width of 340 and a growth of -140; 46 give 540 and +60. The body is the window less an
    // inset of 20 on either side, so 300 x 18 and 500 x 18.
    for (const Case c : {Case{26, true}, Case{46, false}}) {
        SCOPED_TRACE(c.characters);
        GuiMessageWindow* w = make(std::string(std::size_t(c.characters), 'x').c_str());
        ASSERT_NE(w, nullptr);
        const std::int32_t width = w->windowWidth(), height = w->windowHeight();
        ASSERT_EQ(width, 10 * c.characters + 80);
        const std::int32_t growX = width - 480, growY = height - 120, bodyW = width - 40, bodyH = height - 40;
        // The root's first child is the body and its next sibling is the border; the message label
        // comes last in the body.
        GuiActionObject* body = w->getRoot()->getFirstChild();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->partsId, 65);
        std::vector<GuiActionObject*> kids;
        for (GuiActionObject* k = body->getFirstChild(); k; k = k->getNextSibling()) kids.push_back(k);
        ASSERT_EQ(kids.size(), 8u) << "seven pieces and the message label";
        auto* cut = dynamic_cast<GuiPrimitiveNineGrid*>(kids[0]);
        ASSERT_NE(cut, nullptr);
        // This piece takes the body's height as it is, while its width grows like the others: 400
        // - 140 = 260.
        EXPECT_EQ(cut->height, bodyH);
        EXPECT_EQ(cut->width, 400 + growX);
        auto* substitute = dynamic_cast<GuiPrimitiveRectangle*>(kids[1]);
        ASSERT_NE(substitute, nullptr) << "the substitute is second, as the nine-grid was";
        // The rectangle keeps the parts id of the nine-grid it replaces, so a lookup by id still
        // finds it.
        EXPECT_EQ(substitute->partsId, 300);
        EXPECT_EQ(substitute->width, bodyW);
        EXPECT_EQ(substitute->height, bodyH);
        auto* grown = dynamic_cast<GuiPrimitiveNineGrid*>(kids[2]);
        ASSERT_NE(grown, nullptr);
        EXPECT_EQ(grown->width, 400 + growX);
        // The growth is added without a lower limit: 50 - 62 gives -12 in both cases.
        EXPECT_EQ(grown->height, 50 + growY);
        auto* seventy = dynamic_cast<GuiPrimitiveRectangle*>(kids[3]);
        ASSERT_NE(seventy, nullptr);
        if (c.pinned) {
            // 440 - 100 = 340 > 295: x 5, 300 - 40 - 5 wide.
            EXPECT_FLOAT_EQ(seventy->position.x, 5.0f);
            // Moved by -140 the piece would start at -40 and end at 260. Pinned at 5 and 255 wide
            // it still ends at 260, so just its left end is cut.
            EXPECT_EQ(seventy->width, 255);
        } else {
            // With a growth of 60 the piece moves from 100 to 160 and keeps its width.
            EXPECT_FLOAT_EQ(seventy->position.x, 100.0f + float(growX));
            EXPECT_EQ(seventy->width, 300);
        }
        EXPECT_FLOAT_EQ(seventy->position.y, 10.0f + float(growY));
        auto* resized = dynamic_cast<GuiPrimitiveRectangle*>(kids[4]);
        ASSERT_NE(resized, nullptr);
        EXPECT_EQ(resized->width, 440 + growX);
        EXPECT_EQ(resized->height, 80 + growY);
        // A factor of 0 takes no part in the growth, so the place is the designed one in both
        // cases.
        EXPECT_FLOAT_EQ(kids[5]->position.x, 30.0f);
        EXPECT_FLOAT_EQ(kids[5]->position.y, 30.0f);
        auto* scroll = dynamic_cast<GuiPrimitiveScroll*>(kids[6]);
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->width, 100 + growX);
        EXPECT_EQ(scroll->height, 10 + growY);
        // The message label keeps its place: the margins less the inset.
        EXPECT_EQ(kids[7], w->messageLabel());
        // The text margin of 40 is counted from the window and the label hangs in the body, which
        // already stands 20 in.
        EXPECT_FLOAT_EQ(w->messageLabel()->position.x, 20.0f);
        // The border's nine-grid takes the window's size less its own offsets.
        GuiActionObject* border = body->getNextSibling();
        ASSERT_NE(border, nullptr);
        auto* grid = dynamic_cast<GuiPrimitiveNineGrid*>(border->getFirstChild());
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->width, width);
        EXPECT_EQ(grid->height, height);
        // The pivot is half the new width, so a scaled border stays centred on the window.
        EXPECT_FLOAT_EQ(border->scalePivotX, float(width) * 0.5f);
    }
}

// The border is a textured nine-grid stretched to the window: drawn, its nine pieces cover the
// window from its corner to the opposite one, with corners of the border's texel size.
TEST_F(GuiMessageWindowTest, TheBorderNineGridDrawsOverTheWholeWindow) {
    namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
    grw::Resource gr103 = systemWindowResource(20.0f);
    grw::Image image;
    image.texture = "win_border";
    image.width = 480;
    image.height = 120;
    // The source is 32 x 32, the size of the texture made below, so the last corner's u comes out
    // as 1.
    image.source[2] = image.source[3] = 32;
    const std::int32_t borders[4] = {8, 8, 8, 8};
    // Swaps the border's plain part for the textured one in this copy of the resource; the
    // remaining parts stay as they are.
    for (grw::Part& part : gr103.parts)
        if (part.id == 9064) part = {5, 9064, grw::nineGridPart(image, borders)};
    start(gr103);
    // The device and the texture records for this test only; the window goes before them.
    struct Device {
        // Decided before the constructor body runs, and read again by the destructor: a texture
        // manager that already existed is used but not destroyed.
        bool ownTextures = GuiTextureManager::getInstance() == nullptr;
        Device() {
            RI::Initialize();
            RI::CreateDevice(0, 0);
            if (ownTextures) GuiTextureManager::createInstance();
        }
        ~Device() {
            if (ownTextures) GuiTextureManager::destroyInstance();
            RI::Finalize();
        }
    } device;
    GuiTextureManager* textures = GuiTextureManager::getInstance();
    ASSERT_NE(textures, nullptr);
    // Makes an empty record. The texture is put in by hand and the record then renamed to the name
    // the border's image asks for.
    textures->createTextures("face", nullptr, 0, nullptr);
    GuiTextureManager::TextureInfo* info = textures->getTexture("face");
    ASSERT_NE(info, nullptr);
    info->textureA = RI::CreateTexture2D(32, 32, 1, 0, 4);
    ASSERT_TRUE(textures->renameTexture("face", "face", "win_border"));

    GuiMessageWindow* w = make(std::string(30, 'x').c_str());
    ASSERT_NE(w, nullptr);
    openActive(w);
    GuiActionObject* border = w->getRoot()->getFirstChild()->getNextSibling();
    ASSERT_NE(border, nullptr);
    auto* grid = dynamic_cast<GuiPrimitiveNineGrid*>(border->getFirstChild());
    ASSERT_NE(grid, nullptr);
    GuiRenderContext& context = manager->getRenderContext();
    context.clearBatch();
    w->draw(w->getRoot()->drawLayer);
    // At least the grid's vertices, since the message's glyphs go into the same batch.
    EXPECT_GE(context.getWritePosition(), GuiPrimitiveNineGrid::kVertexCount * kGuiVertexStride);
    // Points 0 and 1 span the first cell and point 17 is the opposite corner of the grid, so the
    // differences give the whole window and one border corner.
    const GuiPrimitiveNineGrid::CellPoint& first = grid->cellCorners[0];
    const GuiPrimitiveNineGrid::CellPoint& last = grid->cellCorners[17];
    EXPECT_FLOAT_EQ(last.x - first.x, float(w->windowWidth()));
    EXPECT_FLOAT_EQ(last.y - first.y, float(w->windowHeight()));
    EXPECT_FLOAT_EQ(grid->cellCorners[1].x - first.x, 8.0f);  // the corner keeps 8 texels
    EXPECT_FLOAT_EQ(last.u, 1.0f);
    // The device ends with this test body, before TearDown, so the window that draws with its
    // texture is destroyed here and a frame run.
    manager->destroyProduct(w->getId(), true);
    frame();
}

TEST_F(GuiMessageWindowTest, WithoutABorderNineGridTheDesignSizeIs480By120) {
    start(systemWindowResource(0.0f, {guiPrimitive(90, 65, 8090)}, {guiNineGridPart(8090, 400, 50)}, 0));
    GuiMessageWindow* w = make(std::string(52, 'x').c_str());  // 600 wide, 58 high
    ASSERT_EQ(w->windowWidth(), 600);
    auto* grid = dynamic_cast<GuiPrimitiveNineGrid*>(w->getRoot()->getFirstChild()->getFirstChild());
    ASSERT_NE(grid, nullptr);
    // The growth is measured from 480 x 120 when there is no border to measure: 600 - 480 = 120
    // wider and 58 - 120 = -62 in height.
    EXPECT_EQ(grid->width, 400 + 120);
    EXPECT_EQ(grid->height, 50 + (58 - 120));
}

TEST_F(GuiMessageWindowTest, TheLargeFontEnlargesUnscaledWindowsNot) {
    start();
    // Set before the windows are made, since the enlargement is read from them as built.
    manager->setLargeFont(true);
    struct Case {
        std::string text;
        float f;
    };
    std::string tall = "l";
    // \"@r\" breaks the line, so 19 rounds after the first letter make 20 lines.
    for (int i = 1; i < 20; ++i) tall += "@rl";
    // The wanted factor is 4/3, cut down where the inner size would leave the safe frame. 900 x
    // 4/3 is 1200, over 1088, so the long line gets 1088 / 900. 512 x 4/3 is about 683, over 612,
    // so the tall text gets 612 / 512.
    const Case cases[] = {
        {std::string(90, 'x'), 1088.0f / 900.0f},  // inner width 900
        {"short", 1.3333334f},
        {tall, 612.0f / 512.0f},                    // 20 lines: inner height 20 x 26 - 8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        GuiMessageWindow* w = make(c.text.c_str());
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isScaled());
        EXPECT_NEAR(w->getRoot()->scaleX, c.f, 1e-5f);
        // The scaled width is cut to a whole number and not rounded.
        EXPECT_EQ(w->getScaledWidth(), std::int32_t(float(w->windowWidth()) * w->getRoot()->scaleX));
    }
    // The second argument from the end asks for an unscaled window, which keeps scale 1 even with
    // the large font on.
    const std::int32_t id = manager->createSystemMessage(0, 0, 0, 0, "short", false, 0.0f, 0, 0, 0, 0, true, 0);
    auto* unscaled = dynamic_cast<GuiMessageWindow*>(manager->findProduct(id, true));
    EXPECT_FALSE(unscaled->isScaled());
    EXPECT_FLOAT_EQ(unscaled->getRoot()->scaleX, 1.0f);
    // The cursor point scales about the root's pivot (the root's origin here).
    GuiMessageWindow* w = make("Go?|Yes|No");
    const float f = w->getRoot()->scaleX;
    GuiProduct::Vector point;
    w->getCursorRect(&point);
    const GuiActionObject::Vector& r = w->getRoot()->position;
    const GuiActionObject::Vector& l = w->choiceLabel(0)->position;
    // The point lies 30 before the choice and 12 below its top. Those distances are enlarged
    // together with the label's place, while the root's place is not.
    EXPECT_FLOAT_EQ(point.x, r.x + (l.x - 30.0f) * f);
    EXPECT_FLOAT_EQ(point.y, r.y + (l.y + 12.0f) * f);
    EXPECT_FLOAT_EQ(point.w, 3.0f);
    manager->setLargeFont(false);
}

// Choices alone, wide enough to make the window wider than its least width and flatter than
// 1.6: centred, with room left of them inside the body (here at an inset of 12) for the finger
// cursor, which stands left of its point 30 pixels before the choice as drawn (the cursor is
// at most 24 wide).
TEST_F(GuiMessageWindowTest, ChoicesAloneLeaveRoomForTheCursorInsideTheBody) {
    start(systemWindowResource(12.0f));
    // The text starts with a bar, so the message is empty and the window holds two choices.
    GuiMessageWindow* pause = make("|Back to the game now|Save");
    ASSERT_NE(pause, nullptr);
    // The world matrix is read below, so a frame has to run first to compute it.
    frame();
    GuiProduct::Vector point;
    pause->getCursorRect(&point);
    const float root = pause->getRoot()->position.x;
    // 12 for the inset and 24 for the cursor: the point must be at least 36 from the window's left
    // side.
    EXPECT_GE(point.x - root, 12.0f + 24.0f) << "the cursor would stand outside the body";
    EXPECT_FLOAT_EQ(point.x + 30.0f, pause->choiceLabel(0)->worldMatrix[3].x) << "30 pixels before the choice";
}

// Enlarged, the border is scaled to the body over the window less the insets; insets that
// leave no window to scale over give the border scale 1 rather than a negative or endless one.
TEST_F(GuiMessageWindowTest, TheEnlargedBorderFollowsTheBodyUnlessTheInsetsLeaveNoSize) {
    // Each inset needs its own resource, so the GUI is started anew in each round.
    for (const float inset : {20.0f, 400.0f}) {
        SCOPED_TRACE(inset);
        start(systemWindowResource(inset));
        manager->setLargeFont(true);
        GuiMessageWindow* w = make("short");
        ASSERT_NE(w, nullptr);
        const float f = w->getRoot()->scaleX;
        EXPECT_FLOAT_EQ(f, 1.3333334f);
        GuiActionObject* border = w->getRoot()->getLastChild();
        ASSERT_NE(border, nullptr);
        EXPECT_EQ(border->partsId, 63);
        const float width = float(w->windowWidth()), height = float(w->windowHeight());
        if (inset == 20.0f) {
            // \"short\" makes a window of 130 x 58. Across, 90 x 4/3 = 120 over 173.3 - 40 = 133.3
            // gives 0.9; down, 24 over 37.3 gives about 0.64.
            EXPECT_FLOAT_EQ(border->scaleX, (width - 40.0f) * f / (width * f - 40.0f));
            EXPECT_FLOAT_EQ(border->scaleY, (height - 40.0f) * f / (height * f - 40.0f));
        } else {
            // Twice the inset of 400 is far more than the enlarged width of about 173, so the
            // divisor would be negative.
            ASSERT_LE(width * f - 800.0f, 0.0f);
            EXPECT_FLOAT_EQ(border->scaleX, 1.0f);
            EXPECT_FLOAT_EQ(border->scaleY, 1.0f);
        }
        manager->setLargeFont(false);
        // The same steps as in TearDown, so that the next start() finds no manager. The member is
        // set to null to keep TearDown from deleting it twice.
        api::resetTextTable();
        delete manager;
        setGuiManager(nullptr);
        manager = nullptr;
    }
}

TEST_F(GuiMessageWindowTest, FieldMenuWindowsAreRebuiltOnTheEnlargementBroadcastOnly) {
    start();
    GuiMessageWindow* field = make("Saved here");
    // This flag is what singles the window out for the rebuild; the other window lacks it and
    // keeps its tree.
    field->windowFlags |= GuiMessageWindow::kWindowSaveData;
    field->setPlacement(3, 3);
    GuiMessageWindow* other = make("Other");
    field->open(false, false);
    other->open(false, false);
    frame();
    frame();
    GuiComponent* fieldRoot = field->getRoot();
    GuiComponent* otherRoot = other->getRoot();
    // The numbers are copied now because the rebuild replaces the tree. The old root is used below
    // as an address to compare and is not read.
    const float x = fieldRoot->position.x, y = fieldRoot->position.y;
    manager->notifyLanguageChanged();  // (1, 0, 0)
    EXPECT_EQ(field->getRoot(), fieldRoot);
    manager->setLargeFont(true);
    // The rebuild happens in the frame after the switch, not in setLargeFont itself.
    frame();  // (0, 1, 0)
    EXPECT_NE(field->getRoot(), fieldRoot) << "a new tree";
    EXPECT_EQ(other->getRoot(), otherRoot);
    EXPECT_TRUE(field->isActive()) << "the state stays";
    EXPECT_EQ(field->placementX(), 3);
    // The placement is worked out again for the new size. \"Saved here\" is 180 wide and 240
    // enlarged, so the window moves from 1004 to 944 and its right edge stays at 1184.
    EXPECT_FLOAT_EQ(field->getRoot()->position.x, float(1184 - field->getScaledWidth()));
    EXPECT_NE(field->getRoot()->position.x, x);
    (void)y;
    manager->setLargeFont(false);
    frame();
    EXPECT_FLOAT_EQ(field->getRoot()->position.x, x);
}

// A subtitle draws only while subtitles are shown.
TEST_F(GuiMessageWindowTest, ACinemaMessageDrawsOnlyWhileMessagesAreShown) {
    start();
    const std::int32_t id = manager->createCinemaMessage("Hello", 1000.0f, 0, 0);
    ASSERT_GE(id, 0);
    auto* cinema = dynamic_cast<GuiCinemaMessage*>(manager->findProduct(id, true));
    ASSERT_NE(cinema, nullptr);
    cinema->open(false, false);
    frame();
    GuiRenderContext& context = manager->getRenderContext();
    // The second false shows that the switch also works on a message that has already been drawn.
    for (const bool shown : {false, true, false}) {
        manager->setCinemaMessageShown(shown);
        context.clearBatch();
        cinema->draw(0);
        if (shown)
            EXPECT_GT(context.getWritePosition(), 0u);
        else
            EXPECT_EQ(context.getWritePosition(), 0u);
    }
    manager->setCinemaMessageShown(true);  // the switch is shared by the whole program
}

// A failed save's notice: the slot's number and the cause's text in their places, a text
// without choices over the pause, with the pad: confirm puts it away, and one left alone goes
// by itself after 6 s.
TEST_F(GuiMessageWindowTest, ASaveNoticeFillsInItsSlotAndCauseTakesThePadAndGoesByItself) {
    start();
    // 0xF4 and the character after it mark a place to fill: @ takes the slot's number and A the
    // cause. The literal is split before A, which the hex escape would otherwise read as one more
    // digit.
    const auto saveTexts =
        plainTable({{"$fail", "Save Data \xF4@ could not be saved: \xF4" "A."}, {"$why", "there is no room"}});
    ASSERT_EQ(api::loadTextResource(FixedName::fromText("savetexts"), saveTexts.data(), saveTexts.size()), 0);
    // The slot's number goes in as it is, while \"$why\" is a text id and is resolved first.
    const std::int32_t id = manager->openSaveNotice("savenotice", "$fail", "2", "$why");
    auto* w = dynamic_cast<GuiMessageWindow*>(manager->findProduct(id, true));
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->message(), "Save Data 2 could not be saved: there is no room.");
    EXPECT_FALSE(w->hasChoices());
    EXPECT_NE(w->flags() & GuiProduct::kFlagKeepsRunning, 0u) << "it runs while the game is paused";
    for (int i = 0; i < 5 && !w->isActive(); ++i) frame();
    ASSERT_GE(manager->findWindow("savenotice"), 0);
    press(io::confirmButtonMask);
    for (int i = 0; i < 30 && manager->findWindow("savenotice") >= 0; ++i) frame();
    EXPECT_LT(manager->findWindow("savenotice"), 0) << "confirm puts it away";

    // The same name can be opened again once the first notice is gone. This one gets no press.
    ASSERT_GE(manager->openSaveNotice("savenotice", "$fail", "1", "$why"), 0);
    for (int i = 0; i < 55; ++i) frame(0.1f);
    EXPECT_GE(manager->findWindow("savenotice"), 0) << "still up after 5.5 s";
    // Up to 3 s more, so the notice has to go between 5.5 and 8.5 s after it was opened.
    for (int i = 0; i < 30 && manager->findWindow("savenotice") >= 0; ++i) frame(0.1f);
    EXPECT_LT(manager->findWindow("savenotice"), 0) << "gone by itself";
}

// A named text without choices ("Saving...") often stands only a frame or two before the save
// holds the frames: over a body that fades in as the demo's does, its text is whole from its
// first frame. A question still fades in with its body.
TEST_F(GuiMessageWindowTest, ANamedTextWithoutChoicesShowsWholeFromItsFirstFrame) {
    grw::Resource gr103 = systemWindowResource(12.0f);
    // Gives the body's component a fade in and a fade out, without which a text shown whole at
    // once would prove nothing.
    gr103.components[0].actions.push_back(grw::straightAction("nor_in", 12, 0.0f, 1.0f, 8));
    gr103.components[0].actions.push_back(grw::straightAction("nor_out", 12, 1.0f, 0.0f, 8));
    start(gr103);
    const std::int32_t id = manager->openMessage("#SaveLoadMsg2", "Saving...", false, GuiManager::kMessageY);
    auto* w = dynamic_cast<GuiMessageWindow*>(manager->findProduct(id, true));
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->messageLabel(), nullptr);
    frame();
    // One frame into the body's fade, the text's computed alpha is already full.
    EXPECT_EQ(w->messageLabel()->computedColor[3], 255) << "its text faded in";
    EXPECT_TRUE(w->isActive());

    // The choices make the difference: this text follows the body's fade, below full after one
    // frame and full once active.
    const std::int32_t asked = manager->openMessage("#SaveLoadMsg", "$ask|$yes|$no", false, GuiManager::kMessageY);
    auto* question = dynamic_cast<GuiMessageWindow*>(manager->findProduct(asked, true));
    ASSERT_NE(question, nullptr);
    frame();
    EXPECT_LT(question->messageLabel()->computedColor[3], 255) << "the question opens as its body does";
    for (int i = 0; i < 30 && !question->isActive(); ++i) frame();
    EXPECT_EQ(question->messageLabel()->computedColor[3], 255);
}

// The fuzz entry over damaged texts: lone lead bytes, open quotes, many bars, text ids.
TEST_F(GuiMessageWindowTest, FuzzEntryTakesDamagedTexts) {
    start();
    // The two leading bytes are built with an explicit length because one of them is a NUL, which
    // would end a plain literal.
    const std::vector<std::string> inputs = {
        std::string("\x00\x00", 2) + "a|b|\x81",
        std::string("\x01\x05", 2) + "\x05|||\x05\xFF",
        std::string("\x02\x08", 2) + "$ask|$|\x82|@r@p|" + std::string(300, '|'),
        std::string("\x03\x0A", 2) + "row|\x81|x|y|z|w|v",
    };
    // Each input is cut at every length from 0 to its full size, so cuts fall inside the two
    // leading bytes, between a lead byte and its second byte, and inside an open quote.
    for (const std::string& in : inputs)
        for (std::size_t n = 0; n <= in.size(); ++n)
            GuiMessageWindowFuzzEntry(reinterpret_cast<const std::uint8_t*>(in.data()), n);
}

}  // namespace
}  // namespace vireo::gui::test
