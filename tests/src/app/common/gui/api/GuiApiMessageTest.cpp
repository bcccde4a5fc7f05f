// The facade's system windows over a real manager, answered through pad 0: modes, the
// decided bit the finished test consumes, the selected choice, the reports for missing and
// wrong screens, placement, disabled choices and the yes/no confirmation window.
#include "../GuiWindowResources.h"
#include "../TextTableWriter.h"

#include <app/common/gui/GuiApi.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/gui/manager/GuiSavedWindows.h>
#include <app/common/gui/product/message/GuiAutoTalkLog.h>
#include <app/common/gui/product/message/GuiCinemaMessage.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tips/GuiTipsWindow.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/io/Hid.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo::gui::test {
namespace {

// Opens message, confirmation, question and tips windows through the facade and checks them on the
// base fixture's manager. A call returns a window id, frames bring the window up, press feeds it
// buttons, and queries by id or name read the answer. Some queries clear the answer they report,
// so their order within a test matters. Other tests cover the talk log, text tables, kept words,
// fades and save calls. Tests that take the global manager away must put it back before they end.
FixedName name(const char* text) { return FixedName::fromText(text); }

class GuiApiMessageTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        GuiSystemWindowTest::SetUp();
        hub.pads[0] = &pad;
        io::setHid(&hub);
        // The masks are globals shared with other tests, so they are saved before being replaced.
        // With fixed values, 0x20 is confirm and 0x80 is cancel in every test here.
        savedConfirm = io::confirmButtonMask;
        savedCancel = io::cancelButtonMask;
        io::confirmButtonMask = 0x20;
        io::cancelButtonMask = 0x80;
    }
    void TearDown() override {
        io::confirmButtonMask = savedConfirm;
        io::cancelButtonMask = savedCancel;
        // The hub and the pad are members of the fixture, so the global pointer to the hub is
        // cleared before they are destroyed.
        io::setHid(nullptr);
        hub.pads[0] = nullptr;
        GuiSystemWindowTest::TearDown();
    }
    // One frame with these buttons pressed on pad 0: the input first, then the update.
    void press(std::uint32_t buttons) {
        pad.pressed = pad.repeated = buttons;
        manager->handleInput();
        // Cleared before the update, so one call counts as one press and nothing is left for later
        // frames to read.
        pad.pressed = pad.repeated = 0;
        frame();
    }
    // Null means either that no screen has this id or that the screen gives no message window
    // accessor. The cast relies on the accessor's key to have the right type.
    GuiMessageWindow* window(std::int32_t id) {
        GuiProduct* p = api::findProduct(id);
        return p ? static_cast<GuiMessageWindow*>(p->getAccessor(kAccessMessageWindow)) : nullptr;
    }
    // In the text, '|' separates the message from its choices: "Which way?|Left|Right|Back" is one
    // message with choices 0 to 2. Mode 4, the default, keeps the window open after a decision, so
    // it can be answered again.
    std::int32_t openChoice(const char* windowName, const char* text, std::int32_t mode = 4) {
        return api::openSystemWindow(name(windowName), 0, 0, 20, 3, text, false, 0, 0.0f, mode, 0, 0);
    }

    io::PadState pad;
    io::Hid hub;
    std::uint32_t savedConfirm = 0, savedCancel = 0;
};

TEST_F(GuiApiMessageTest, ModeTwoShowsWithoutInputAndOtherModesTakeIt) {
    for (const std::int32_t mode : {2, 0, 4}) {
        SCOPED_TRACE(mode);
        const std::int32_t id = openChoice("#m", "Hello", mode);
        ASSERT_GE(id, 0);
        GuiMessageWindow* w = window(id);
        ASSERT_NE(w, nullptr);  // found while its add is still pending
        EXPECT_EQ(w->getName(), name("#m"));
        EXPECT_EQ((w->flags() & GuiProduct::kFlagInput) != 0, mode != 2);
        EXPECT_TRUE(api::isProductOpening(id) || api::isProductOpen(id));
        // Removed in each round, and the frame lets the removal take effect, so the next mode
        // opens "#m" afresh.
        api::destroyProduct(id, true);
        frame();
    }
}

TEST_F(GuiApiMessageTest, DecidingSetsTheAnswerAndTheFinishedTestConsumesItOnce) {
    const std::int32_t id = openChoice("#ask", "Which way?|Left|Right|Back");
    frame();
    frame();
    EXPECT_TRUE(api::isProductOpen(id));
    EXPECT_TRUE(api::isWaitingDecideOrCancel(name("#ask")));
    EXPECT_EQ(api::getSelectedItemIndexById(id), -1);
    // Disabling a choice does not make the cursor skip it: the first press down lands on 1, the
    // decide there leaves the window waiting, and the second press down reaches 2.
    api::setMessageChoiceDisabled(name("#ask"), 1, true);
    press(io::pad::kLeftButtonDown);  // onto the disabled choice: a decide there beeps
    EXPECT_EQ(window(id)->cursorIndex(), 1);
    press(0x20);
    EXPECT_TRUE(api::isWaitingDecideOrCancel(name("#ask")));
    press(io::pad::kLeftButtonDown);
    press(0x20);
    // The index by name has to be read first, because it leaves the decided bit set. The wait test
    // then returns false once and clears the bit, after which the index is -1 again although the
    // cursor has not moved.
    EXPECT_EQ(api::getSelectedItemIndex(name("#ask")), 2);       // finished, not consumed
    EXPECT_FALSE(api::isWaitingDecideOrCancel(name("#ask")));   // consumed
    EXPECT_TRUE(api::isWaitingDecideOrCancel(name("#ask")));
    EXPECT_EQ(api::getSelectedItemIndex(name("#ask")), -1);
    EXPECT_EQ(api::getSelectedItemIndexById(id), -1);           // nothing decided since
    // Leaves the last choice, so that the cancel after it has a move to make.
    press(io::pad::kLeftButtonUp);
    press(0x80);  // in mode 4 cancel moves to the cancel choice, the last
    EXPECT_EQ(window(id)->cursorIndex(), 2);
    press(0x80);  // and there it does nothing
    EXPECT_FALSE(api::isMessageFinishedByName(name("#ask")));
    press(0x20);
    // Unlike the query by name, the one by id clears the decided bit, so the finished test after
    // it finds nothing.
    EXPECT_EQ(api::getSelectedItemIndexById(id), 2);
    EXPECT_FALSE(api::isMessageFinishedByName(name("#ask")));   // the id query consumed it
    press(0x20);
    EXPECT_TRUE(api::isMessageFinishedByName(name("#ask")));
    EXPECT_FALSE(api::isMessageFinishedByName(name("#ask")));
    // Other modes finish by closing; a missing window is finished.
    const std::int32_t text = openChoice("#text", "Note", 0);
    frame();
    EXPECT_FALSE(api::isMessageFinishedByName(name("#text")));
    api::closeProduct(text, true);
    EXPECT_TRUE(api::isMessageFinishedByName(name("#text")));
    EXPECT_TRUE(api::isMessageFinishedByName(name("#none")));
}

TEST_F(GuiApiMessageTest, MissingAndWrongScreensAreReportedWithTheirDefaults) {
    make("#plain");
    // Throws away what was reported so far, so the counts below cover just the four queries that
    // follow.
    reports();
    // A missing or unsuitable screen answers "not waiting" with index -1, so a caller polling it
    // goes on instead of hanging.
    EXPECT_FALSE(api::isWaitingDecideOrCancel(name("#gone")));
    EXPECT_EQ(api::getSelectedItemIndex(name("#gone")), -1);
    EXPECT_FALSE(api::isWaitingDecideOrCancel(name("#plain")));
    EXPECT_EQ(api::getSelectedItemIndex(name("#plain")), -1);
    const std::string log = reports();
    // The first two reports say that the named product was not found. The other two say that the
    // function is for system windows only, or for system windows with choices only.
    EXPECT_EQ(count(log, "isWaitingDecideOrCancel プロダクト<#gone>が見つかりません"), 1);
    EXPECT_EQ(count(log, "getSelectedItemIndex プロダクト<#gone>が見つかりません"), 1);
    EXPECT_EQ(count(log, "isWaitingDecideOrCancel はシステムウインドウ専用です"), 1);
    EXPECT_EQ(count(log, "getSelectedItemIndex は選択肢つきシステムウインドウ専用です"), 1);
    EXPECT_EQ(api::setMessagePlacement(-1, 1, 1), 0);
}

// Without a font every text is 0 wide and one line of 8: the window is the least 90 wide and
// 8 + 2 x 20 - 8 high.
TEST_F(GuiApiMessageTest, PlacementTypesPlaceTheWindowPerAxisInTheSafeFrame) {
    util::setScreenSize(1280, 720);
    const std::int32_t id = api::openSystemWindowPlaced(name("#p"), 40, 50, 20, 2, "x", true, 0, 0.0f, 0, 0, 0, 0);
    GuiMessageWindow* w = window(id);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getDrawLayer(), 8u);  // front
    EXPECT_NE(w->flags() & GuiProduct::kFlagFront, 0u);
    ASSERT_EQ(w->windowWidth(), 90);
    ASSERT_EQ(w->windowHeight(), 40);
    // Built no further left or up than the margins outside the safe frame: (96 - 40, 54 - 20).
    EXPECT_FLOAT_EQ(w->getRoot()->position.x, 56.0f);
    // The asked y of 50 is already below the limit of 34, so it stays, while the asked x of 40 was
    // raised to 56.
    EXPECT_FLOAT_EQ(w->getRoot()->position.y, 50.0f);
    struct Case {
        std::int32_t h, v;
        float x, y;
    };
    // The safe frame runs from 96 to 1184 and from 54 to 666. Type 1 centres on the screen, 2
    // takes the left or top edge and 3 the right or bottom, so x is 1184 - 90 = 1094. Type 4
    // centres x on 870 and leaves 16 below the window. The last case expects the position of the
    // one before it, so the order of the cases matters.
    const Case cases[] = {
        {1, 1, 640 - 45, 360 - 20},
        {2, 2, 96, 54},
        {3, 3, 1184 - 90, 666 - 40},
        {4, 4, 870 - 45, 666 - 40 - 16},
        {9, 0, 870 - 45, 666 - 40 - 16},  // other types keep the axis
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        api::setMessagePlacement(id, c.h, c.v);
        EXPECT_FLOAT_EQ(w->getRoot()->position.x, c.x);
        EXPECT_FLOAT_EQ(w->getRoot()->position.y, c.y);
        // The type is stored even when it moves nothing, as 9 and 0 show.
        EXPECT_EQ(w->placementX(), c.h);
        EXPECT_EQ(w->placementY(), c.v);
    }
}

TEST_F(GuiApiMessageTest, ConfirmationsShareOneCentredWindowWithYesAndNoTexts) {
    // The bytes stay in scope until the table is unloaded, so the test holds whether or not the
    // loader keeps pointers into them.
    const std::vector<std::uint8_t> table =
        plainTable({{"$chpt_save_yes", "Yes"}, {"$chpt_save_no", "No"}, {"$fl_tutorial", "Read"},
                    {"$fl_tutorials", "Skip"}, {"$q_save", "Save now?"}});
    ASSERT_EQ(api::loadTextResource(name("confirm"), table.data(), table.size()), 0);
    util::setScreenSize(1280, 720);
    // The two openings in this test pass exactly opposite flags, so the choice texts, the starting
    // cursor and the mark all differ between them. The last argument comes back as the scheme.
    const std::int32_t id = api::openYesNoDialog("$q_save", true, false, false, true, 0);
    GuiMessageWindow* w = window(id);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getName(), name("cn-atconfirm"));
    EXPECT_STREQ(w->message(), "Save now?");
    EXPECT_STREQ(w->choice(0), "Yes");
    EXPECT_STREQ(w->choice(1), "No");
    EXPECT_EQ(w->mode(), 4);
    EXPECT_EQ(w->defaultCursor(), 0);  // modal
    EXPECT_NE(w->windowFlags & GuiMessageWindow::kWindowMarked, 0u);
    // Half the width is taken as an integer, so a width of 91 would shift the window by 45.
    EXPECT_FLOAT_EQ(w->getRoot()->position.x, float(640 - (w->windowWidth() >> 1)));
    api::destroyProduct(id, true);

    // This variant takes the message itself, while the call above took an id and looked its text
    // up in the table.
    const std::int32_t tutorial = api::openYesNoDialogConverted("Go on?", false, true, true, false, 2);
    w = window(tutorial);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->message(), "Go on?");
    EXPECT_STREQ(w->choice(0), "Read");
    EXPECT_STREQ(w->choice(1), "Skip");
    EXPECT_EQ(w->defaultCursor(), 1);
    EXPECT_EQ(w->cursorIndex(), 1);
    EXPECT_EQ(w->scheme(), 2);
    EXPECT_EQ(w->windowFlags & GuiMessageWindow::kWindowMarked, 0u);
    api::unloadTextResource(name("confirm"));
}

TEST_F(GuiApiMessageTest, LiveEventQuestionsAnswerOnceDecidedAndNoWhenTheyCannotAnswer) {
    const std::vector<std::uint8_t> table =
        plainTable({{"$chpt_save_yes", "Yes"}, {"$chpt_save_no", "No"}, {"$le_ask", "Come along?"}});
    ASSERT_EQ(api::loadTextResource(name("ask"), table.data(), table.size()), 0);
    // Made closed: no answer until it is opened and decided.
    const std::int32_t yesNo = api::createYesNoScreen("$le_ask");
    ASSERT_NE(window(yesNo), nullptr);
    EXPECT_STREQ(window(yesNo)->message(), "Come along?");
    EXPECT_EQ(window(yesNo)->choiceCount(), 2);
    // The answer is -1 while undecided, 0 for yes and 1 for no, the same numbers as the choices.
    EXPECT_EQ(api::getYesNoAnswer(yesNo), -1);
    api::openProduct(yesNo, false, true);
    frame();
    frame();
    EXPECT_EQ(api::getYesNoAnswer(yesNo), -1);
    press(0x20);
    EXPECT_EQ(api::getYesNoAnswer(yesNo), 0);
    api::destroyProduct(yesNo, true);

    struct Case {
        const char* what;
        std::int32_t firstChoice;
        std::vector<std::uint32_t> buttons;  // none: the window goes away undecided
        std::int32_t answer;
    };
    // A first choice of 7 is outside the two choices and falls back to yes, so confirming gives 0.
    // Cancel does not answer by itself: from yes it moves the cursor to no, and the confirm after
    // it gives 1.
    const Case cases[] = {
        {"cursor on no, decided", 1, {0x20}, 1},
        {"cursor out of range starts on yes", 7, {0x20}, 0},
        {"cancel moves to no, then decided", 0, {0x80, 0x20}, 1},
        {"closed undecided", 0, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int32_t id = api::openQuestion("$le_ask", c.firstChoice);
        ASSERT_GE(id, 0);
        frame();
        frame();
        EXPECT_EQ(api::getYesNoAnswer(id), -1);
        if (!c.buttons.empty()) {
            for (std::uint32_t b : c.buttons) press(b);
        } else {
            // Closing without a decision counts as no, so the answer changes from -1 to 1.
            api::closeProduct(id, true);
        }
        EXPECT_EQ(api::getYesNoAnswer(id), c.answer);
        api::destroyProduct(id, true);
        frame();
    }
    // A window that no longer exists cannot keep its asker waiting.
    EXPECT_EQ(api::getYesNoAnswer(yesNo), 1);
    api::unloadTextResource(name("ask"));
}

TEST_F(GuiApiMessageTest, ADisplayTimeEndsTheWindowAndChoiceItemsJoinTheirTexts) {
    // Mode 2 takes no input, so nothing but the display time of 100 ms can end this window. It is
    // still open after one frame of 0.05 s, and the six further frames leave time for it to close
    // and be destroyed.
    const std::int32_t id = api::openSystemWindow(name("#t"), 0, 0, 8, 1, "Saved", false, 0, 100.0f, 2, 0, 0);
    frame(0.05f);
    EXPECT_TRUE(api::isProductOpen(id));
    for (int i = 0; i < 6; ++i) frame(0.05f);
    EXPECT_EQ(api::findProduct(id), nullptr);  // closed by itself and destroyed

    // A list choice is one choice whatever it holds; a null one is empty.
    const char* choices[] = {"Red|Green", nullptr, "Blue"};
    const std::int32_t items =
        api::openSystemWindowItems(name("#items"), 0, 0, "Colour?", choices, 3, false, 0, 0.0f, 4, 0, 12, 0);
    GuiMessageWindow* w = window(items);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->message(), "Colour?");
    ASSERT_EQ(w->choiceCount(), 3);
    EXPECT_STREQ(w->choice(0), "Red|Green");
    EXPECT_STREQ(w->choice(1), "");
    EXPECT_STREQ(w->choice(2), "Blue");
    EXPECT_EQ(w->choicesPerPage(), 12);  // paged 12 a page: one page, nine empty slots
    EXPECT_NE(w->windowFlags & GuiMessageWindow::kWindowPaged, 0u);
    EXPECT_NE(w->windowFlags & GuiMessageWindow::kWindowChoices, 0u);
    // A new message text keeps the choices; the window is not measured again.
    const std::int32_t width = w->windowWidth();
    api::setMessageText(items, "Plain", 0);
    EXPECT_STREQ(w->message(), "Plain");
    EXPECT_STREQ(w->messageLabel()->textId, "Plain");
    EXPECT_EQ(w->choiceCount(), 3);
    EXPECT_EQ(w->windowWidth(), width);
}

// Tips windows are made, named "#TipsWin" and left closed; "_sns_rule" is the rule window,
// and a given list of texts replaces the tip's own.
TEST_F(GuiApiMessageTest, TipsWindowsAreMadeByNameOrWithTheirTextsAndNotOpened) {
    const std::int32_t byName = api::createTipsWindow("tips_a");
    const std::int32_t rule = api::createTipsWindow("_sns_rule");
    // Each text ends with a zero and an empty text ends the list, so two texts are read. With a
    // last argument of 0 the pointer is a single text instead, and "one\0ignored" stops at its
    // first zero.
    const char list[] = "first\0second\0\0";
    const std::int32_t listed = api::createTipsWindowWithText("tips_b", list, 1);
    const std::int32_t single = api::createTipsWindowWithText("tips_c", "one\0ignored", 0);
    for (const std::int32_t id : {byName, rule, listed, single}) {
        ASSERT_GE(id, 0);
        GuiProduct* p = manager->findProduct(id, true);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getName(), name("#TipsWin"));
        // The rule window is a screen of its own under the same name.
        EXPECT_NE(id == rule ? static_cast<void*>(dynamic_cast<GuiSnsRuleWindow*>(p))
                             : static_cast<void*>(dynamic_cast<GuiTipsWindow*>(p)),
                  nullptr);
        EXPECT_FALSE(api::isProductOpening(id) || api::isProductOpen(id));
    }
    // The name is the same for both kinds of window, so only the dynamic type tells them apart.
    EXPECT_EQ(dynamic_cast<GuiSnsRuleWindow*>(manager->findProduct(byName, true)), nullptr);
    EXPECT_NE(dynamic_cast<GuiSnsRuleWindow*>(manager->findProduct(rule, true)), nullptr);
    auto* tips = dynamic_cast<GuiTipsWindow*>(manager->findProduct(byName, true));
    EXPECT_EQ(tips->tipsName(), name("tips_a"));
    // No texts were handed over, so the window holds none of its own and has just the tip's name.
    EXPECT_EQ(tips->textCount(), 0);
    auto* texts = dynamic_cast<GuiTipsWindow*>(manager->findProduct(listed, true));
    ASSERT_EQ(texts->textCount(), 2);
    EXPECT_STREQ(texts->text(0), "first");
    EXPECT_STREQ(texts->text(1), "second");
    auto* one = dynamic_cast<GuiTipsWindow*>(manager->findProduct(single, true));
    ASSERT_EQ(one->textCount(), 1);
    EXPECT_STREQ(one->text(0), "one");
}

TEST_F(GuiApiMessageTest, TalkLogAndDramaticTextGoThroughTheFacade) {
    // The dramatic text lays its lines out in the current language.
    main::testing::resetRegionSettings();
    main::setLanguage(1);
    main::markRegionSettingsReady();
    reports();
    api::addAutoTalkLog(name("hero"), "Hello there", nullptr, 0.0f);
    GuiAutoTalkLog* log = manager->getAutoTalkLog();
    ASSERT_NE(log, nullptr);
    EXPECT_FALSE(api::isDramaticTextShown());
    int marker = 0;
    // With a marker and a time of 3 the line goes to the dramatic screen, which counts as shown
    // after a frame. The talk log object from the first call stays in place.
    api::addAutoTalkLog(name("hero"), "A storm", &marker, 3.0f);  // dramatic: its own screen
    frame();
    EXPECT_TRUE(api::isDramaticTextShown());
    EXPECT_EQ(manager->getAutoTalkLog(), log);
    EXPECT_EQ(api::hideAutoTalkLog(true), 0);
    EXPECT_EQ(api::showAutoTalkLog(false), 0);
    EXPECT_EQ(api::setAutoTalkLock(1), 0);
    const std::string log1 = reports();
    EXPECT_EQ(count(log1, "[GUI] showAutoTalkLog(0)\n"), 1);
    EXPECT_EQ(count(log1, "[GUI] setAutoTalkLockFlag(1)\n"), 1);
    api::setAutoTalkLock(0);
    api::closeDramaticText();
    // Gives the closing up to 30 frames of 0.1 s and stops early once the text is gone. The bound
    // keeps a text that never closes from hanging the test.
    for (int i = 0; i < 30 && api::isDramaticTextShown(); ++i) frame(0.1f);
    // The cutscene message's switches.
    EXPECT_EQ(api::isCinemaMessageShown(), 1);
    api::setCinemaMessageShown(0);
    EXPECT_EQ(api::isCinemaMessageShown(), 0);
    // Switched back on, the state it was found in, and showActor below is a static that is
    // likewise left off.
    api::setCinemaMessageShown(1);
    api::setShowCinemaActor(1);
    EXPECT_TRUE(GuiCinemaMessage::showActor);
    api::setShowCinemaActor(0);
    EXPECT_FALSE(GuiCinemaMessage::showActor);
    main::testing::resetRegionSettings();
}

TEST_F(GuiApiMessageTest, ThePlainTableEntryOfAnIdIsTheTablesOwnText) {
    const std::vector<std::uint8_t> table = plainTable({{"$greet", "Good day"}});
    ASSERT_EQ(api::loadTextResource(name("entries"), table.data(), table.size()), 0);
    const char* text = api::getTextResourceEntry("$greet");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "Good day");
    // An unknown id and a null id both give null rather than an empty text.
    EXPECT_EQ(api::getTextResourceEntry("$none"), nullptr);
    EXPECT_EQ(api::getTextResourceEntry(nullptr), nullptr);
    api::unloadTextResource(name("entries"));
    // Unloading takes the entry away, so the pointer read earlier is not used from here on.
    EXPECT_EQ(api::getTextResourceEntry("$greet"), nullptr);
}

TEST_F(GuiApiMessageTest, TheKeptWordsAndTheFadeDirectionFollowTheirCallsAndResets) {
    api::setZoneWord(5);
    EXPECT_EQ(manager->getZoneWord(), 5);
    // Zero is used because this word resets to 1, so the reset further down makes a visible
    // change. That takes resetServiceState, while resetState clears the zone and save state words.
    api::setSceneWord(0);
    EXPECT_EQ(manager->getSceneWord(), 0);
    manager->setSaveStateWord(1);
    api::clearSaveStateWord();
    EXPECT_EQ(manager->getSaveStateWord(), 0);
    // Set again because the facade call has just cleared it; otherwise the zero after resetState
    // would prove nothing.
    manager->setSaveStateWord(1);
    manager->resetState();
    EXPECT_EQ(manager->getZoneWord(), 0);
    EXPECT_EQ(manager->getSaveStateWord(), 0);
    manager->resetServiceState();
    EXPECT_EQ(manager->getSceneWord(), 1);
    api::startLayerFade(1, true, 0, 0, 0, 100.0f, 0);
    EXPECT_EQ(api::getFadeDirection(), 1);
    api::startLayerFade(1, false, 0, 0, 0, 100.0f, 0);
    EXPECT_EQ(api::getFadeDirection(), 0);
    // The fade before it left the direction at 0, so the 1 must come from this call.
    api::startLayerFadeFromCurrent(1, true, 0.0f, 0);
    EXPECT_EQ(api::getFadeDirection(), 1);
    api::finishAllFades();
}

TEST_F(GuiApiMessageTest, SaveLoadCallsForwardToTheManagerAndAnswerWithoutIt) {
    std::int32_t slot = -7;
    EXPECT_FALSE(api::isSaveLoadScreenPresent());
    EXPECT_TRUE(api::isSaveLoadIdle());
    EXPECT_EQ(api::getSaveLoadResult(&slot), 0);
    EXPECT_FALSE(api::setSavedWindows(nullptr, 0));  // a short record keeps nothing
    GuiSavedWindowRecord record{};
    // Facade and manager are asked about the same record and must agree, whatever the result is.
    EXPECT_EQ(api::collectSaveScreens(&record), manager->collectSaveScreens(&record));
    api::createSaveLoadScreen(true, 3, false, -1);
    EXPECT_EQ(api::isSaveLoadScreenPresent(), manager->isSaveLoadScreenPresent());
    api::closeSaveLoadScreen();
    api::resetSaveLoadResult();
    setGuiManager(nullptr);
    EXPECT_FALSE(api::isSaveLoadScreenPresent());
    EXPECT_TRUE(api::isSaveLoadIdle());
    EXPECT_EQ(api::getSaveLoadResult(&slot), 0);
    EXPECT_EQ(api::restoreSavedWindows(), 0);
    EXPECT_FALSE(api::collectSaveScreens(&record));
    // These calls return nothing to check; the test is that they do no harm without a manager.
    api::setSaveLoadMode(1);
    api::setSaveLoadSlot(0, 2, 0);
    api::setSaveLoadSelection(0, 1);
    // Put back before the test ends, because the fixture's own manager is still there for
    // TearDown.
    setGuiManager(manager);
}

TEST_F(GuiApiMessageTest, WithoutAManagerWindowsAreAbsent) {
    setGuiManager(nullptr);
    // Without a manager the makers return -1 instead of an id. The wait test is false and the
    // finished test true, so a caller waiting on the window goes on.
    EXPECT_EQ(openChoice("#x", "a|b"), -1);
    EXPECT_EQ(api::openYesNoDialog("a", false, false, false, false, 0), -1);
    EXPECT_FALSE(api::isWaitingDecideOrCancel(name("#x")));
    EXPECT_TRUE(api::isMessageFinishedByName(name("#x")));
    EXPECT_EQ(api::getSelectedItemIndex(name("#x")), -1);
    EXPECT_EQ(api::createTipsWindow("tips_a"), -1);
    EXPECT_EQ(api::createTipsWindowWithText("tips_a", "text", 0), -1);
    setGuiManager(manager);
}

}  // namespace
}  // namespace vireo::gui::test
