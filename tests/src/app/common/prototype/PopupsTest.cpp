// The two pop-ups as their callers meet them: the timed message's window, lines, button and
// countdown through the manager's updates; the selection list's layout, hidden start and the
// keys that reach the caller's callback with its tag; and the wrap, measure and cutter on
// texts that end inside a two-byte character.
#include "KitFixture.h"

#include <app/common/prototype/Dialogs.h>
#include <app/common/prototype/Popups.h>
#include <app/common/prototype/PrototypeMenu.h>
#include <app/common/prototype/PrototypeMenuApi.h>

#include <plat/os/Process.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vireo::PrototypeMenu::test {
namespace {

// The helpers stand in for the pad and for the naming of pop-ups. A key press goes straight to a
// window's handler, and its callbacks are then delivered at once, so a test can check them on the
// next line.
class PopupsTest : public KitTest {
protected:
    void key(const char* name, const char* item, std::int32_t k) {
        // The lock covers both the lookup and the key, so the window cannot change hands in
        // between. findWindow gets false here, where the lock is already held, and true in the
        // tests that do not hold it.
        takeLock(&manager_->menuLock, "menuLock");
        if (Window* w = findWindow(name, false)) w->handleKey(k, w->findItem(item));
        giveLock(&manager_->menuLock, "menuLock");
        // Events wait until they are dispatched, and this happens after the lock is given back, so
        // callbacks run without it.
        dispatchCallBackEvents();
    }
    // A pop-up is named after the number of windows open when it is made: "#pop0" with none,
    // "#pop1" with one. The name must therefore be taken before the pop-up is shown.
    std::string name() const { return "#pop" + std::to_string(manager_->windowList.count); }
};

TEST_F(PopupsTest, MessageWindowsLinesAndButton) {
    struct Case {
        const char* what;
        std::string text;
        float width, height;
        std::vector<std::string> lines;
        // The sizes follow from the text. A full line of 62 characters gives 62 * 6 + 10 = 382,
        // while 20 would give 130 and are held at the least width, 138. With n lines the height is
        // 17 * n + 27 and the button's top is 6 + 18 * n, so two lines give 61 and 42.
        float buttonX, buttonY;
    } cases[] = {
        {"twenty characters", std::string(20, 'a'), 138, 44, {std::string(20, 'a')}, 37, 24},
        {"a hundred", std::string(100, 'b'), 382, 61, {std::string(62, 'b'), std::string(38, 'b')}, 159, 42},
        {"empty", "", 138, 27, {}, 37, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string n = name();
        ASSERT_EQ(showPopupMessage(40, 50, c.text.c_str(), 2500, 0), 1);
        Window* w = findWindow(n.c_str(), true);
        ASSERT_NE(w, nullptr);
        EXPECT_FLOAT_EQ(w->size.x, c.width);
        EXPECT_FLOAT_EQ(w->size.y, c.height);
        EXPECT_FLOAT_EQ(w->position.x, 40);
        EXPECT_FLOAT_EQ(w->position.y, 50);
        EXPECT_EQ(w->lifetime, 2500);
        for (std::size_t k = 0; k < c.lines.size(); ++k) {
            Item* line = w->findItem(("msg" + std::to_string(k)).c_str());
            ASSERT_NE(line, nullptr);
            EXPECT_STREQ(line->getText(), c.lines[k].c_str());
            EXPECT_FLOAT_EQ(line->position.x, 6);
            EXPECT_FLOAT_EQ(line->position.y, 6 + 18.0f * float(k));
        }
        // The next number must be free, which proves there are no further lines; for the empty
        // text it means there is no "msg0" at all.
        EXPECT_EQ(w->findItem(("msg" + std::to_string(c.lines.size())).c_str()), nullptr);
        Item* ok = w->findItem("OK");
        ASSERT_NE(ok, nullptr);
        EXPECT_FLOAT_EQ(ok->position.x, c.buttonX);
        EXPECT_FLOAT_EQ(ok->position.y, c.buttonY);
        EXPECT_EQ(isWindowVisible(n.c_str(), nullptr), 1);
        EXPECT_NE(manager_->activeWindows[0], w) << "shown without a pad: it takes no input";
        EXPECT_NE(manager_->activeWindows[1], w);
        // Removing the window also brings the count back, so the next case gets a name that fits
        // it.
        destroyWindowByName(n.c_str());
    }
}

// A dot stands for each 200 ms left, with five at most. From 2,500 the first two updates leave
// 2,400 and 1,000, both five dots; then 800, 600, 400, 200 and 0 give four down to none.
TEST_F(PopupsTest, TheButtonCountsDownAndTheWindowGoesWhenItsTimeIsOut) {
    const std::string n = name();
    ASSERT_EQ(showPopupMessage(0, 0, "Saved", 2500, 0), 1);
    Window* w = findWindow(n.c_str(), true);
    ASSERT_NE(w, nullptr);
    // The dots are written into the button's name, so it can be found as "OK" just before the
    // first update. The pointer is kept for the rest of the test.
    Item* ok = w->findItem("OK");
    ASSERT_NE(ok, nullptr);
    auto dots = [&] {
        const char* t = ok->getName();
        return std::string(t != nullptr ? t : "");
    };
    updateWindows(100);
    EXPECT_EQ(dots(), ".....");
    updateWindows(1400);  // 1,000 ms left
    EXPECT_EQ(dots(), ".....");
    const char* expected[] = {"....", "...", "..", ".", ""};
    for (const char* e : expected) {
        updateWindows(200);
        EXPECT_EQ(dots(), e);
    }
    // At exactly 0 the window is still there, as the last check above reads its button. It goes
    // with the first update after that.
    updateWindows(1);
    EXPECT_EQ(findWindow(n.c_str(), true), nullptr);
    // The window and all its items must have given their ids back.
    EXPECT_EQ(itemIdsInUse(), 0);
}

TEST_F(PopupsTest, TheScriptEntryShowsAMessageAndAnswersMinusOneOnceClosed) {
    const std::string n = name();
    EXPECT_EQ(showPopup(10, 20, "hello", 1000, 1), 1);
    EXPECT_NE(findWindow(n.c_str(), true), nullptr);
    // While menus are closed the entry refuses with -1 and shows nothing; the message already open
    // is left alone.
    manager_->menusClosed = true;
    EXPECT_EQ(showPopup(10, 20, "hello", 1000, 1), -1);
    manager_->menusClosed = false;
    // The reference is the lifetime; a script's null is none: the message stays until closed.
    const std::string kept = name();
    ASSERT_EQ(showPopup(10, 20, "kept", 0, 1), 1);
    updateWindows(1000);
    // An update far longer than any lifetime used here shows that 0 means no countdown, not one
    // that has already run out.
    updateWindows(60000);
    ASSERT_NE(findWindow(kept.c_str(), true), nullptr);
    EXPECT_EQ(releaseDialog(kept.c_str()), 0);
    EXPECT_EQ(findWindow(kept.c_str(), true), nullptr);
    updateWindows(1000);
    EXPECT_EQ(findWindow(n.c_str(), true), nullptr) << "the timed one is gone";
}

// Records what a list reports. The list calls it through the pointer it was given, so a Heard must
// outlive the window it is passed to.
struct Heard : CallBack {
    std::vector<std::pair<std::int32_t, std::intptr_t>> keys;
    std::int32_t changes = 0;
    std::int32_t onKey(std::int32_t key, std::intptr_t tag, std::intptr_t index) override {
        keys.emplace_back(key, index);
        lastTag = tag;
        return kFeedbackNone;
    }
    void onChange() override { ++changes; }
    std::intptr_t lastTag = 0;
};

// Choices are split at the bars, and each button is named by its index: "0", "1", "2". The list
// starts hidden, and the tag 77 comes back unchanged with each key.
TEST_F(PopupsTest, ASelectionListIsBuiltHiddenAndTellsItsCallback) {
    Heard heard;
    buildSelectionList("list", "T", "A|B|C", 0, 10, &heard, 77);
    Window* w = findWindow("list", true);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(isWindowVisible("list", nullptr), 0);
    // Fitted to its content by the kit's fit, as the selection dialog is.
    EXPECT_FLOAT_EQ(w->size.x, 135);
    EXPECT_FLOAT_EQ(w->size.y, 77);
    for (std::int32_t i = 0; i < 3; ++i) {
        Item* b = w->findItem(std::to_string(i).c_str());
        ASSERT_NE(b, nullptr);
        EXPECT_FLOAT_EQ(b->position.y, 23 + 18.0f * float(i));
    }
    openWindow("list", 0);
    dispatchCallBackEvents();
    // Opening the list may report changes of its own. They are delivered first and noted here, so
    // that the keys alone are counted below.
    const std::int32_t opened = heard.changes;
    key("list", "1", kKeyDecide);
    key("list", "2", kKeyCancel);
    // Decide passes the index of the button it was pressed on. Cancel passes -1, even though it
    // was pressed on button "2".
    EXPECT_EQ(heard.keys, (std::vector<std::pair<std::int32_t, std::intptr_t>>{{kKeyDecide, 1}, {kKeyCancel, -1}}));
    EXPECT_EQ(heard.lastTag, 77);
    EXPECT_EQ(heard.changes - opened, 2);
    EXPECT_EQ(pollWindowResult("list"), kResultRunning) << "the list neither finishes nor closes";
    destroyWindowByName("list");
}

TEST_F(PopupsTest, SeparatorsAndScrollingLists) {
    Heard heard;
    // The empty choice between the two bars still uses up index 1, so "B" is found as "2" and a
    // callback's index matches the place in the caller's string.
    buildSelectionList("sep", "T", "A||B", 0, 10, &heard, 1);
    Window* w = findWindow("sep", true);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->findItem("1"), nullptr);
    EXPECT_STREQ(w->findItem("2")->getText(), "B");
    destroyWindowByName("sep");

    std::string twenty;
    for (int i = 0; i < 20; ++i) twenty += (i ? "|c" : "c") + std::to_string(i);
    // Twenty choices with 17 to show: the buttons then sit in a group of fixed height, and their
    // positions count from that group, so the sixth is at 18 * 5 + 4 = 94.
    buildSelectionList("long", "T", twenty.c_str(), 0, 17, &heard, 2);
    w = findWindow("long", true);
    ASSERT_NE(w, nullptr);
    Item* group = w->findItem("#group");
    ASSERT_NE(group, nullptr);
    EXPECT_FLOAT_EQ(group->size.y, 291);
    EXPECT_FLOAT_EQ(w->findItem("5")->position.y, 18 * 5 + 4);
    openWindow("long", 0);
    focusItem("long", "0");
    // Right moves by a block and not by one: from "0" the focus goes to "8".
    key("long", "0", kKeyRight);
    char focused[16] = {};
    getFocusedItemName("long", focused, sizeof focused);
    EXPECT_STREQ(focused, "8");
    destroyWindowByName("long");
}

TEST_F(PopupsTest, AMessageBeyondTenLinesKeepsTenAndSaysSoOnce) {
    const bool logWasOn = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
    setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
    plat::os::testing::DebugOutputCapture capture;
    const std::string n = name();
    // At 62 characters a line, 700 would need 12 lines. Ten are kept, which gives a height of 17 *
    // 10 + 27 = 197 and puts the button at 6 + 18 * 10 = 186.
    ASSERT_EQ(showPopupMessage(0, 0, std::string(700, 'z').c_str(), 1000, 0), 1);
    Window* w = findWindow(n.c_str(), true);
    ASSERT_NE(w, nullptr);
    EXPECT_NE(w->findItem("msg9"), nullptr);
    EXPECT_EQ(w->findItem("msg10"), nullptr);
    EXPECT_FLOAT_EQ(w->size.y, 17 * 10 + 27);
    EXPECT_FLOAT_EQ(w->findItem("OK")->position.y, 6 + 18 * 10);
    const std::string said = capture.Text();
    const std::size_t first = said.find("keeps its first 10 lines");
    ASSERT_NE(first, std::string::npos) << said;
    // A second search from just past the first hit shows that the message is logged once and not
    // for each dropped line.
    EXPECT_EQ(said.find("keeps its first 10 lines", first + 1), std::string::npos) << said;
    destroyWindowByName(n.c_str());
    // Ten full lines need no cut and say nothing.
    capture.Clear();
    const std::string ten = name();
    // 620 is exactly 10 * 62, the longest text of this kind that loses nothing.
    ASSERT_EQ(showPopupMessage(0, 0, std::string(620, 'z').c_str(), 1000, 0), 1);
    EXPECT_NE(findWindow(ten.c_str(), true)->findItem("msg9"), nullptr);
    EXPECT_EQ(capture.Text().find("keeps its first"), std::string::npos);
    destroyWindowByName(ten.c_str());
    setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn);
}

TEST_F(PopupsTest, AChoiceLongerThan255BytesIsCutThere) {
    Heard heard;
    const std::string longChoice = std::string(300, 'q');
    buildSelectionList("cut", "T", ("A|" + longChoice + "|B").c_str(), 0, 10, &heard, 3);
    Window* w = findWindow("cut", true);
    ASSERT_NE(w, nullptr);
    Item* b = w->findItem("1");
    ASSERT_NE(b, nullptr);
    // The button's label holds at most 63 characters of what the cutter kept.
    EXPECT_EQ(std::string(b->getText()), longChoice.substr(0, std::strlen(b->getText())));
    EXPECT_LE(std::strlen(b->getText()), 255u);
    EXPECT_STREQ(w->findItem("2")->getText(), "B") << "the next choice keeps its index";
    destroyWindowByName("cut");
}

// These functions work on plain strings, so the test needs no manager and does without the
// fixture.
TEST(PopupTexts, WrapMeasureAndCutStopAtTheirEnds) {
    // Starts as true, so the first check passes only if wrapMessage writes false itself.
    bool cut = true;
    // 61 one-column characters and a two-column one: the line holds 63 columns.
    std::string wide = std::string(61, 'a') + "\x82\xa0" + "bcd";
    std::vector<std::string> lines = popup::wrapMessage(wide, &cut);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(61, 'a') + "\x82\xa0");
    EXPECT_EQ(lines[1], "bcd");
    EXPECT_FALSE(cut);
    // A lead byte last of all is one column and nothing is read past it.
    lines = popup::wrapMessage(std::string(3, 'x') + "\x82", &cut);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "xxx\x82");
    // Ten full lines are the most; the rest goes.
    lines = popup::wrapMessage(std::string(620, 'z'), &cut);
    EXPECT_EQ(lines.size(), 10u);
    EXPECT_FALSE(cut);
    lines = popup::wrapMessage(std::string(700, 'z'), &cut);
    EXPECT_EQ(lines.size(), 10u);
    EXPECT_TRUE(cut);

    // The cutter and the measure read the same string but differ on long choices: 300 letters are
    // kept as 255 yet measured as 300. An empty choice stays in the result, so later ones keep
    // their index.
    struct Case {
        std::string choices;
        std::vector<std::string> cut;
        std::size_t widest;
    } cases[] = {
        {"A|B|C", {"A", "B", "C"}, 2},
        {"A||B", {"A", "", "B"}, 2},
        {"\x82|x|B", {"\x82|x", "B"}, 3},  // the bar after a lead byte is its second byte
        {"ab\x82", {"ab\x82"}, 3},         // a lead byte last: one byte
        {std::string(300, 'q'), {std::string(255, 'q')}, 300},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(popup::cutChoices(c.choices), c.cut) << c.choices;
        EXPECT_EQ(popup::measureChoices("T", c.choices), c.widest) << c.choices;
    }
}

}  // namespace
}  // namespace vireo::PrototypeMenu::test
