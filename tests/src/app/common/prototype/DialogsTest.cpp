// The four dialogs as their callers meet them: built and opened under a name, driven by key
// actions on the focused item (as the input pass does), answered through the window's result;
// the modal forms on game threads, bounded in time.
#include "KitFixture.h"

#include <app/common/prototype/Dialogs.h>
#include <app/common/prototype/PrototypeMenu.h>
#include <app/common/prototype/PrototypeMenuApi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace vireo::PrototypeMenu::test {
namespace {

using namespace std::chrono_literals;

// Drives the dialogs from the test thread, which plays the part of the input pass. The waiting
// helpers give up after three seconds, so a dialog that never appears or never answers fails the
// test.
class DialogsTest : public KitTest {
protected:
    void TearDown() override {
        // The lookup is global, so one set by a test must not be left for the next.
        setMenuTextLookup(nullptr);
        KitTest::TearDown();
    }
    // One key on the window's focused item under menuLock, then the drain, as the input pass runs it.
    void key(const char* name, std::int32_t k) {
        takeLock(&manager_->menuLock, "menuLock");
        // findWindow is told false here, where menuLock is already held, and true in window(),
        // where it is not. A missing window is skipped silently, so a mistyped name shows up only
        // in the checks that follow.
        if (Window* w = findWindow(name, false)) w->handleKey(k, w->focusedItem);
        giveLock(&manager_->menuLock, "menuLock");
        // Runs after menuLock has been given back. Because the queue is drained before key()
        // returns, a test can poll the dialog's result straight after the key.
        dispatchCallBackEvents();
    }
    Window* window(const char* name) { return findWindow(name, true); }
    std::string focused(const char* name) {
        // Zero-filled, so the answer is an empty string if no name gets written.
        char out[32] = {};
        getFocusedItemName(name, out, sizeof out);
        return out;
    }
    std::string text(const char* name, const char* item) {
        const char* t = getItemText(name, item);
        // A std::string must not be built from a null pointer, so an item without text reads as an
        // empty string.
        return t != nullptr ? t : "";
    }
    // Waits (bounded) until the modal window is visible.
    bool modalShown() {
        for (auto end = std::chrono::steady_clock::now() + 3s; std::chrono::steady_clock::now() < end;) {
            if (isWindowVisible("#modal", nullptr) == 1) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    template <class T>
    static bool ready(std::future<T>& f) {
        // Returns false on a timeout, so callers assert on it before get(), which would otherwise
        // block without limit.
        return f.wait_for(3s) == std::future_status::ready;
    }
};

// Short lists put their rows straight into the window: they start at 23 and lie 18 apart, so three
// rows end at 23 + 3 * 18 = 77, the window height. Ten rows need 180, more than the 111 of #group,
// so that list scrolls and its first row sits at 4.
TEST_F(DialogsTest, SelectionDialogLayout) {
    struct Case {
        const char* choices;
        float width, height;  // fitted to the content when the description ends
        bool scrolls;
    } cases[] = {{"a|b|c", 135.0f, 77.0f, false}, {"0|1|2|3|4|5|6|7|8|9", 146.0f, 136.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choices);
        ASSERT_EQ(buildSelectionDialog("sel", "Pick", c.choices, 0, 0, 0), 0);
        Window* w = window("sel");
        ASSERT_NE(w, nullptr);
        EXPECT_FLOAT_EQ(w->size.x, c.width);
        EXPECT_FLOAT_EQ(w->size.y, c.height);
        Item* group = w->findItem("#group");
        EXPECT_EQ(group != nullptr, c.scrolls);
        if (group != nullptr) {
            EXPECT_FLOAT_EQ(group->size.y, 111.0f);
        }
        for (std::int32_t i = 0; i < 3; ++i) {
            Item* b = w->findItem(std::to_string(i).c_str());
            ASSERT_NE(b, nullptr);
            EXPECT_FLOAT_EQ(b->position.y, c.scrolls ? float(18 * i + 4) : float(18 * i + 23));
        }
        EXPECT_EQ(focused("sel"), "0");
        EXPECT_EQ(pollWindowResult("sel"), kResultRunning);
        // A build under an existing name reopens the old window, so the next case would otherwise
        // be checked against this one's layout.
        destroyWindowByName("sel");
    }
}

// A page moves the focus by 7 / 2 = 3 rows: from 0 right to 3, and from 6 left to 3. A pageKey of
// -1 means that no key is sent before deciding.
TEST_F(DialogsTest, SelectionAnswersTheChosenIndexAndMovesByPages) {
    struct Case {
        const char* choices;
        std::int32_t start, expectFocus;
        std::int32_t pageKey;
        const char* afterPage;
        std::int32_t expectAnswer;  // after deciding
    } cases[] = {
        {"a|b|c", 1, 1, -1, "1", 1},
        {"a|b|c", 5, 0, -1, "0", 0},              // an index outside the choices focuses "0"
        {"a|b|c|d|e|f|g|h|i|j", 0, 0, kKeyRight, "3", 3},  // scrolling: pages of 7 / 2
        {"a|b|c|d|e|f|g|h|i|j", 6, 6, kKeyLeft, "3", 3},
        {"a|b|c", 0, 0, kKeyCancel, "0", -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.choices) + " from " + std::to_string(c.start));
        ASSERT_EQ(buildSelectionDialog("sel", "T", c.choices, c.start, 0, 0), 0);
        EXPECT_EQ(focused("sel"), std::to_string(c.expectFocus));
        if (c.pageKey >= 0) key("sel", c.pageKey);
        EXPECT_EQ(focused("sel"), c.afterPage);
        // Cancel already ends the dialog with -2, so that case must not be followed by a decide.
        if (c.pageKey != kKeyCancel) key("sel", kKeyDecide);
        EXPECT_EQ(pollWindowResult("sel"), c.expectAnswer);
        destroyWindowByName("sel");
    }
}

// Splitting "A||B" gives A at 0, an empty entry at 1 and B at 2. The empty entry still uses up its
// number, so choosing B answers 2 and callers can index their own list with the result.
TEST_F(DialogsTest, AnEmptyChoiceIsASeparatorAndKeepsTheLaterIndices) {
    ASSERT_EQ(buildSelectionDialog("sel", "T", "A||B", 0, 0, 0), 0);
    Window* w = window("sel");
    ASSERT_NE(w->findItem("1"), nullptr);
    EXPECT_EQ(w->findItem("1")->kind, kKindSeparator);
    EXPECT_EQ(text("sel", "2"), "B");
    focusItem("sel", "2");
    key("sel", kKeyDecide);
    EXPECT_EQ(pollWindowResult("sel"), 2);
}

// Digit items are named by their power of ten, so "2" is the hundreds. Stepping 60 down by 100
// falls below zero and wraps to the highest value up to 255 that keeps the lower digits, 160.
// Stepping 255 up by one goes over and leaves 256 % 1 = 0.
TEST_F(DialogsTest, NumberDialogStepsWrapAndShowTheValue) {
    struct Case {
        std::int32_t maximum, initial;
        const char* digit;  // focused digit
        std::int32_t k;
        std::int32_t expect;
        std::int32_t digits;
    } cases[] = {
        {255, 250, "1", kKeyUp, 0, 3},     // 260 is over: 260 % 10
        {255, 60, "2", kKeyDown, 160, 3},  // under 0: 100 * 2 + 60 is over, one step less
        {255, 254, "0", kKeyUp, 255, 3},
        {255, 255, "0", kKeyUp, 0, 3},
        {255, 0, "0", kKeyDown, 255, 3},
        {0, 0, "0", kKeyUp, 0, 1},
        {9999, 1234, "3", kKeyUp, 2234, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.maximum) + " from " + std::to_string(c.initial));
        ASSERT_EQ(buildNumberDialog("num", "How many", c.maximum, c.initial, 0, 0), 0);
        // Delivers any events left from opening the window before the key under test adds its own.
        dispatchCallBackEvents();
        Window* w = window("num");
        ASSERT_NE(w, nullptr);
        // Digits are numbered from 0, so for a maximum of 255 the item "2" must exist and "3" must
        // not.
        EXPECT_EQ(w->findItem(std::to_string(c.digits).c_str()), nullptr);
        ASSERT_NE(w->findItem(std::to_string(c.digits - 1).c_str()), nullptr);
        EXPECT_EQ(focused("num"), "0") << "the ones digit";
        focusItem("num", c.digit);
        key("num", c.k);
        // The callback is one shared object, so the value can be read here while the window is
        // still open and undecided.
        EXPECT_EQ(askNumberCallback().value, c.expect);
        std::string shown;
        for (std::int32_t i = c.digits - 1; i >= 0; --i) shown += text("num", std::to_string(i).c_str());
        std::string want = std::to_string(c.expect);
        // The dialog shows leading zeros, so the expected text is padded to the digit count: 0
        // with three digits becomes "000". The subtraction relies on the expected value having no
        // more digits than the maximum.
        want = std::string(std::size_t(c.digits) - want.size(), '0') + want;
        EXPECT_EQ(shown, want);
        key("num", kKeyDecide);
        EXPECT_EQ(pollWindowResult("num"), c.expect) << "the poll answers the number";
        destroyWindowByName("num");
    }
}

// Digits are 11 apart, so three of them take the 33 in the sum below and the ones digit sits at 47
// + 22 = 69. Left moves to the next higher place, and from the highest it wraps to the ones.
TEST_F(DialogsTest, NumberDialogDigitsSitInTheFrameAndWrapLeftToTheOnes) {
    ASSERT_EQ(buildNumberDialog("num", "N", 255, 0, 0, 0), 0);
    Window* w = window("num");
    // W 128, cx (128 - 33) / 2 = 47: hundreds, tens, ones left to right.
    EXPECT_FLOAT_EQ(w->findItem("2")->position.x, 47.0f);
    EXPECT_FLOAT_EQ(w->findItem("0")->position.x, 69.0f);
    EXPECT_FLOAT_EQ(w->findItem("f0")->position.x, 44.0f);
    focusItem("num", "2");
    key("num", kKeyLeft);
    EXPECT_EQ(focused("num"), "0");
    key("num", kKeyLeft);
    EXPECT_EQ(focused("num"), "1");
    key("num", kKeyCancel);
    EXPECT_EQ(pollWindowResult("num"), -2);
}

// Calls onKey directly with the step as its second argument. 1999999999 + 1000000000 does not fit
// in 32 bits, yet the result must be 2999999999 % 1000000000 = 999999999. Going down from 5 tries
// 2000000005, which is over the maximum, and settles one step lower at 1000000005.
TEST_F(DialogsTest, NumberStepsNearTheTopOfTheRangeDoNotOverflow) {
    AskNumberCallback& c = askNumberCallback();
    ASSERT_EQ(buildNumberDialog("num", "N", 2000000000, 1999999999, 0, 0), 0);
    EXPECT_EQ(c.digits, 10);
    EXPECT_EQ(c.onKey(kKeyUp, 1000000000, 0), kFeedbackMoved);
    EXPECT_EQ(c.value, 999999999);
    c.value = 1500000000;
    EXPECT_EQ(c.onKey(kKeyDown, 1000000000, 0), kFeedbackMoved);
    EXPECT_EQ(c.value, 500000000);
    c.value = 5;
    EXPECT_EQ(c.onKey(kKeyDown, 1000000000, 0), kFeedbackMoved);
    EXPECT_EQ(c.value, 1000000005);
    EXPECT_EQ(c.onKey(4, 1, 0), kFeedbackNone) << "other keys change nothing";
    EXPECT_EQ(getAskNumberResult(&c), 1000000005);
    EXPECT_EQ(getAskNumberResult(nullptr), -1);
}

// Run in a fresh process of this program (threadsafe death tests start it again), so no
// dialog of another test has touched the static callback.
TEST_F(DialogsTest, BeforeAnyNumberDialogThePollAnswersZeroForTheStaticCallbackOnly) {
    // The child process must both exit with 0 and print the expected line. The printed flags tell
    // which half failed: the initial state of the callback or the answers of the poll.
    EXPECT_EXIT(
        {
            struct Other : CallBack {
                // Other exists only to be a callback that is not the static number callback, for
                // which the poll must answer -1.
                std::int32_t onKey(std::int32_t, std::intptr_t, std::intptr_t) override { return 0; }
            } other;
            const AskNumberCallback& c = askNumberCallback();
            const bool fresh = c.digits == 1 && c.maximum == 0 && c.value == 0 && c.windowName[0] == 0;
            const bool answers = getAskNumberResult(&c) == 0 && getAskNumberResult(&other) == -1 &&
                                 getAskNumberResult(nullptr) == -1;
            std::fprintf(stderr, "fresh %d answers %d\n", fresh, answers);
            std::exit(fresh && answers ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "fresh 1 answers 1");
}

TEST_F(DialogsTest, MessageAndConfirmLayout) {
    ASSERT_EQ(buildMessageDialog("msg", "Saved", 0, 0), 0);
    Window* m = window("msg");
    EXPECT_FLOAT_EQ(m->size.x, 138.0f);
    EXPECT_FLOAT_EQ(m->findItem("OK")->position.x, 37.0f);
    EXPECT_FLOAT_EQ(m->findItem("OK")->position.y, 23.0f);
    // The message box can only be left through its button, so the result stays at running. The
    // confirm box is held to the same rule below.
    key("msg", kKeyCancel);
    EXPECT_EQ(pollWindowResult("msg"), kResultRunning) << "cancel does nothing";

    ASSERT_EQ(buildConfirmDialog("cf", "Really?", 0, 0), 0);
    Window* c = window("cf");
    EXPECT_FLOAT_EQ(c->size.y, 44.0f);
    EXPECT_FLOAT_EQ(c->findItem("ok")->position.x, 5.0f);
    EXPECT_FLOAT_EQ(c->findItem("calsel")->position.x, 74.0f);
    EXPECT_EQ(text("cf", "calsel"), "Cansel");
    // Starts on the right-hand button, so that left and right each have a move to make.
    focusItem("cf", "calsel");
    key("cf", kKeyLeft);
    EXPECT_EQ(focused("cf"), "ok");
    key("cf", kKeyRight);
    EXPECT_EQ(focused("cf"), "calsel");
    key("cf", kKeyCancel);
    EXPECT_EQ(pollWindowResult("cf"), kResultRunning) << "cancel does nothing";
}

TEST_F(DialogsTest, TextIdsAreLookedUpAndUnknownOnesShownAsGiven) {
    // The lookup returns 0 for an unknown id, which leaves the id itself on screen, and otherwise
    // the length of the text it wrote: "Save the game?" has 14 characters.
    setMenuTextLookup([](const char* id, char* out, std::int32_t size) -> std::int32_t {
        if (std::strcmp(id, "$sys_save") != 0) return 0;
        std::snprintf(out, std::size_t(size), "%s", "Save the game?");
        return 14;
    });
    // A convert of 0 is the value that has ids looked up; with 1 the same "$sys_save" is shown
    // literally.
    struct Case {
        const char* message;
        std::int32_t convert;
        const char* shown;
    } cases[] = {{"$sys_save", 0, "Save the game?"}, {"$nothing", 0, "$nothing"}, {"$sys_save", 1, "$sys_save"}};
    for (const Case& c : cases) {
        ASSERT_EQ(buildMessageDialog("m", c.message, 0, c.convert), 0);
        EXPECT_EQ(text("m", "msg"), c.shown);
        destroyWindowByName("m");
    }
}

// The modal forms block until they are answered, so each runs on a thread of its own while this
// one sends the keys. Cancelling gives -2 from a selection but -1 from askNumber, although polling
// a cancelled number window gives -2.
TEST_F(DialogsTest, ModalFormsAnswerAndRemoveTheirWindow) {
    struct Case {
        const char* name;
        std::function<std::int32_t()> ask;
        const char* focus;
        std::int32_t k;
        std::int32_t expect;
    } cases[] = {
        {"confirm ok", [] { return askConfirm("Q", 0, 0); }, "ok", kKeyDecide, 1},
        {"confirm cancel", [] { return askConfirm("Q", 0, 0); }, "calsel", kKeyDecide, 0},
        {"message", [] { return showMessage("M", 0, 0); }, "OK", kKeyDecide, 0},
        {"selection", [] { return askSelection("T", "a|b|c", 0, 0, 0); }, "2", kKeyDecide, 2},
        {"selection cancelled", [] { return askSelection("T", "a|b|c", 0, 0, 0); }, "1", kKeyCancel, -2},
        {"number", [] { return askNumber("N", 99, 41, 0, 0); }, "0", kKeyUp, -9},
        {"number cancelled", [] { return askNumber("N", 99, 41, 0, 0); }, "0", kKeyCancel, -1},
        {"script confirm", [] { return askConfirmBlocking("Q", -1, 1); }, "ok", kKeyDecide, 1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = std::async(std::launch::async, c.ask);
        ASSERT_TRUE(modalShown());
        focusItem("#modal", c.focus);
        key("#modal", c.k);
        // An expect of -9 is a marker, not an answer. The up key only changes the number and
        // leaves the dialog open, so a second key has to close it.
        if (c.expect == -9) key("#modal", kKeyDecide);  // the number: 41 up one is 42
        ASSERT_TRUE(ready(answer));
        EXPECT_EQ(answer.get(), c.expect == -9 ? 42 : c.expect);
        // All modal forms share the name #modal, so the window must be gone before the next one is
        // built under it.
        EXPECT_EQ(window("#modal"), nullptr);
    }
}

TEST_F(DialogsTest, ASecondModalWaitsForTheFirst) {
    auto first = std::async(std::launch::async, [] { return askSelection("T", "a|b", 0, 0, 0); });
    ASSERT_TRUE(modalShown());
    auto second = std::async(std::launch::async, [] { return askSelection("T", "x|y|z", 0, 0, 0); });
    // A timeout is the wanted outcome here: the second form must still be blocked while the first
    // is open.
    EXPECT_EQ(second.wait_for(150ms), std::future_status::timeout);
    // The first dialog has the items 0 and 1, so an item "2" can only belong to the second.
    EXPECT_EQ(window("#modal")->findItem("2"), nullptr) << "still the first dialog";
    focusItem("#modal", "1");
    key("#modal", kKeyDecide);
    ASSERT_TRUE(ready(first));
    EXPECT_EQ(first.get(), 1);
    // The second dialog is answerable once it is open (opening resets its result).
    for (auto end = std::chrono::steady_clock::now() + 3s;
         std::chrono::steady_clock::now() < end && isWindowVisible("#modal", "2") != 1;)
        std::this_thread::sleep_for(2ms);
    focusItem("#modal", "2");
    key("#modal", kKeyDecide);
    ASSERT_TRUE(ready(second));
    EXPECT_EQ(second.get(), 2);
}

TEST_F(DialogsTest, QuittingWhileAModalWaitsAnswersMinusOne) {
    auto answer = std::async(std::launch::async, [] { return askNumber("N", 10, 3, 0, 0); });
    ASSERT_TRUE(modalShown());
    // No key is sent; the waiting form has to notice the flag by itself. It answers -1 and not the
    // initial 3, and still removes its window.
    manager_->quitRequested = 1;
    ASSERT_TRUE(ready(answer));
    EXPECT_EQ(answer.get(), -1);
    EXPECT_EQ(window("#modal"), nullptr);
}

TEST_F(DialogsTest, ScriptEntryPointsOpenUnderTheGivenNameOnPadZero) {
    EXPECT_EQ(setMode(7), 1);
    EXPECT_EQ(getListRowLimit(), 7);
    ASSERT_EQ(openChoiceDialog("#3", "T", "a|b|c", 0, -1, 1), 0);
    EXPECT_EQ(manager_->activeWindows[0], window("#3"));
    // Polling reports pending until a decision, then the chosen index, here 0. Once the dialog is
    // released its name is unknown and the poll answers -1, so a script must read the answer
    // before releasing.
    EXPECT_EQ(pollDialog("#3"), kPending);
    key("#3", kKeyDecide);
    EXPECT_EQ(pollDialog("#3"), 0);
    EXPECT_EQ(releaseDialog("#3"), 0);
    EXPECT_EQ(pollDialog("#3"), -1);
    EXPECT_EQ(openConfirmDialog("#4", "Q", -1, 1), 0);
    EXPECT_EQ(openMessageDialog("#5", "M", -1, 1), 0);
    EXPECT_EQ(openNumberDialog("#6", "N", 99, 5, -1, 1), 0);
    EXPECT_EQ(pollDialog("#6"), kPending);
}

TEST_F(DialogsTest, WithoutAManagerOrOnceClosedEveryFormAnswersMinusOne) {
    // The closed state comes first because setting menusClosed needs a manager, and the second
    // pass destroys it. The asking forms are called on this thread, so they must return at once;
    // nothing here could answer them.
    for (int closed = 1; closed >= 0; --closed) {
        SCOPED_TRACE(closed ? "menus closed" : "no manager");
        if (closed)
            manager_->menusClosed = 1;
        else
            destroyPrototypeMenuManager();
        EXPECT_EQ(buildSelectionDialog("a", "T", "x", 0, 0, 0), -1);
        EXPECT_EQ(buildNumberDialog("a", "T", 9, 0, 0, 0), -1);
        EXPECT_EQ(buildMessageDialog("a", "T", 0, 0), -1);
        EXPECT_EQ(buildConfirmDialog("a", "T", 0, 0), -1);
        EXPECT_EQ(askSelection("T", "x", 0, 0, 0), -1);
        EXPECT_EQ(askNumber("T", 9, 0, 0, 0), -1);
        EXPECT_EQ(showMessage("T", 0, 0), -1);
        EXPECT_EQ(askConfirm("T", 0, 0), -1);
        EXPECT_EQ(openChoiceDialog("#3", "T", "a", 0, -1, 1), -1);
        EXPECT_EQ(askConfirmBlocking("T", -1, 1), -1);
    }
}

TEST_F(DialogsTest, AWindowOfTheSameNameIsOpenedAsItIs) {
    ASSERT_EQ(buildSelectionDialog("sel", "T", "a|b", 0, 0, 0), 0);
    finishWindow("sel", nullptr, 1);
    hideWindowTreeByName("sel");
    // Only the content is kept from the first build. The start index 1 still moves the focus, and
    // the result 1 left by finishWindow gives way to running, so an old answer cannot be taken for
    // a new one.
    ASSERT_EQ(buildSelectionDialog("sel", "T", "a|b|c|d", 1, 0, 0), 0);
    EXPECT_EQ(window("sel")->findItem("2"), nullptr) << "not built again";
    EXPECT_EQ(focused("sel"), "1");
    EXPECT_EQ(pollWindowResult("sel"), kResultRunning) << "opened with its result reset";
}

}  // namespace
}  // namespace vireo::PrototypeMenu::test
