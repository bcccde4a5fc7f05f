// A window's input: pad words to keys, the key actions on the focused item, the focus keys,
// the window's own update thread, and the input pass against a game thread destroying windows.
#include "KitFixture.h"

#include <app/common/io/Hid.h>
#include <app/common/prototype/Items.h>
#include <util/lib_sys/AppThread.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace vireo::PrototypeMenu::test {
namespace {

// The defaulted comparison lets a whole vector of records be checked at once, order and length
// included.
struct KeyRecord {
    std::int32_t key;
    std::intptr_t value1, value2;
    bool operator==(const KeyRecord&) const = default;
};

struct Recorder : CallBack {
    std::int32_t onKey(std::int32_t key, std::intptr_t v1, std::intptr_t v2) override {
        keys.push_back({key, v1, v2});
        return 0;
    }
    // Counted apart from the keys, so a change never disturbs the expected key sequence.
    void onChange() override { ++changes; }
    std::vector<KeyRecord> keys;
    std::int32_t changes = 0;
};

class WindowInputTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        hid_.pads[0] = &pads_[0];
        hid_.pads[1] = &pads_[1];
        io::setHid(&hid_);
    }
    // The Hid is withdrawn before its pad pointers are cleared, so nothing can read through it
    // while it is half emptied. Both live in the fixture and must not stay installed after it.
    void TearDown() override {
        io::setHid(nullptr);
        hid_.pads[0] = hid_.pads[1] = nullptr;
        KitTest::TearDown();
    }

    // All three words are overwritten, and a press also counts as a repeat: press(0, confirm, 0x2)
    // leaves repeated at confirm | 0x2. The words then stay until the next call, so two polls in a
    // row read the same press twice.
    void press(std::int32_t pad, std::uint32_t pressed, std::uint32_t repeated = 0, std::uint32_t released = 0) {
        pads_[pad].pressed = pressed;
        pads_[pad].repeated = repeated | pressed;
        pads_[pad].released = released;
    }

    // A window of n buttons one below the other (18 apart), linked down and up, with ring a
    // link from the last back to the first; opened on pad 0.
    Window* list(const char* name, std::int32_t n, std::vector<Button*>& out, bool ring = true) {
        Window* w = createWindow(name, true);
        for (std::int32_t i = 0; i < n; ++i) {
            char label[8] = {char('a' + i), 0};
            auto* b = make<Button>(kKindButton, w, 6.0f, 6.0f + 18.0f * float(i), 40, 16);
            b->setName(label);
            if (!out.empty()) out.back()->setLink(kKeyDown, b, true);
            out.push_back(b);
        }
        // A single button is not linked to itself.
        if (ring && n > 1) out.back()->setLink(kKeyDown, out.front(), true);
        // Opened only once the buttons are in, because activation puts the focus on the first
        // selectable item it finds.
        openWindowLocked(name, 0, true);
        return w;
    }

    io::Hid hid_;
    io::PadState pads_[2];
};

TEST_F(WindowInputTest, PadWordsBecomeKeysInGroupOrder) {
    struct Case {
        const char* what;
        std::uint32_t pressed, repeated, released;
        bool enabled;
        std::vector<KeyRecord> keys;  // what reached the focused button, in order
        std::int32_t code;
    };
    const std::uint32_t ok = io::confirmButtonMask, back = io::cancelButtonMask;
    // Each group yields at most one key, and the groups run in a fixed order. In the row with one
    // key of each group, five bits go in and four keys come out: 15, 5, 1, 9. Releases are not
    // grouped, so four of them give four keys.
    const std::vector<Case> cases = {
        {"decide", ok, 0, 0, true, {{7, 0, 0}}, 0},
        {"decide on a disabled item hides the rest of its group", ok | back | 0x10 | 0x40, 0, 0, false, {}, 0},
        {"0x10 before cancel", 0x10 | back, 0, 0, true, {{4, 0, 0}}, 0},
        {"cancel before 0x40", back | 0x40, 0, 0, true, {{6, 0, 0}}, 0},
        {"0x40", 0x40, 0, 0, true, {{5, 0, 0}}, 0},
        {"centre left before right", 0xC000, 0, 0, true, {{14, 0, 0}}, 0},
        {"one key of each group", 0x8000 | 0x40 | 0x200 | 0x400, 0x4, 0, true,
         {{15, 0, 0}, {5, 0, 0}, {1, 0, 0}, {9, 0, 0}}, 0},
        {"down before up, left, right", 0, 0xF, 0, true, {{2, 0, 0}}, 0},
        {"0x800 before 0x200", 0x200 | 0x800, 0, 0, true, {{11, 0, 0}}, 0},
        {"0x1000 before 0x400 and 0x2000", 0x1000 | 0x400 | 0x2000, 0, 0, true, {{12, 0, 0}}, 0},
        {"every release on its own", 0, 0, 0x100 | 0x800 | ok | 0x10, true,
         {{16, 0, 0}, {17, 0, 0}, {19, 0, 0}, {18, 0, 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder recorder;
        Window* w = createWindow("keys", true);
        auto* button = make<Button>(kKindButton, w, 6, 6, 40, 16);
        button->setCallBack(&recorder);
        // All 20 keys are bound to the notify action, so the recorder shows exactly which keys
        // were sent and in what order. The empty payloads arrive as 0.
        for (std::int32_t key = 0; key < 20; ++key)
            button->bindKeyFunc(key, kActionNotifyCallBack, MenuValue(), MenuValue(), 0);
        if (!c.enabled) button->flags &= ~ItemFlags::Enabled;
        openWindowLocked("keys", 0, true);
        press(0, c.pressed, c.repeated, c.released);
        // pollInput runs with menuLock held by its caller. The notifications are read only after
        // the lock is given back and the events are dispatched.
        takeLock(&manager_->menuLock, "menuLock");
        const std::int32_t code = w->pollInput();
        giveLock(&manager_->menuLock, "menuLock");
        dispatchCallBackEvents();
        EXPECT_EQ(recorder.keys, c.keys);
        // Notifying gives no feedback, so the code is 0 even in rows where keys arrived.
        EXPECT_EQ(code, c.code);
        // The recorder lives for one round only. The window pointing at it goes first, and the
        // second dispatch empties the queue while the recorder still exists.
        destroyWindow(w, true);
        dispatchCallBackEvents();
    }
}

TEST_F(WindowInputTest, AStepReportsItsStrongestCode) {
    std::vector<Button*> b;
    Window* w = list("menu", 3, b);
    Recorder recorder;
    w->setCallBack(&recorder);
    // This payload becomes the window's result value, which tells this decision from the -1 of an
    // unset result.
    b[0]->bindKeyFunc(kKeyDecide, kActionDecide, MenuValue::fromInt(9), MenuValue(), 0);
    w->bindKeyFunc(kKeyCancel, kActionCancel, MenuValue(), MenuValue(), 0);  // reached by passing up
    press(0, io::confirmButtonMask, 0x2);
    // Called without menuLock, unlike pollInput further down.
    runInputPass();
    EXPECT_EQ(w->resultValue, 9);
    EXPECT_EQ(w->resultItem, b[0]);
    EXPECT_EQ(b[0]->pressed, 1);
    EXPECT_EQ(w->focusedItem, b[1]) << "the move ran after the decide";
    // The decide and the move of one step together bring a single onChange, and it arrives without
    // a separate dispatch.
    EXPECT_EQ(recorder.changes, 1);
    takeLock(&manager_->menuLock, "menuLock");
    press(0, io::confirmButtonMask, 0x2);
    // The focus is now on b[1], to which this test binds nothing, and the confirm press still
    // counts as a decision. The move in the same step does not replace that code.
    EXPECT_EQ(w->pollInput(), kFeedbackDecided) << "decided and moved: decided";
    // The focused button has no cancel binding from this test, so the key climbs to the window's
    // own. Cancelling too outranks the move made in the same step, and it sets the result to -2.
    press(0, io::cancelButtonMask, 0x2);
    EXPECT_EQ(w->pollInput(), kFeedbackCancelled);
    EXPECT_EQ(w->resultValue, -2);
    press(0, 0, 0x1);
    EXPECT_EQ(w->pollInput(), kFeedbackMoved);
    // All words are zero, so no key is made and the step has nothing to report.
    press(0, 0, 0);
    EXPECT_EQ(w->pollInput(), kFeedbackNone);
    giveLock(&manager_->menuLock, "menuLock");
}

TEST_F(WindowInputTest, KeyActions) {
    struct Case {
        const char* what;
        std::int32_t action;
        MenuValue value1, value2;
        std::int32_t from;      // focused button before
        std::int32_t code;
        std::int32_t focusTo;   // focused button after
        bool ring = true;
    };
    // The buttons are "a" to "e", at 0 to 4. The code is 3 where the focus moved and 0 where it
    // stayed, even if the action was valid. On the ring, moving by 3 from 3 steps to 4; the next
    // link leads back up to 0, so the walk ends at 4 and does not run on to 1.
    const std::vector<Case> cases = {
        {"move by 3 down", kActionMoveFocusBy, MenuValue::fromInt(3), MenuValue::fromInt(kKeyDown), 0, 3, 3},
        {"move by 3 from the fourth stops at the last", kActionMoveFocusBy, MenuValue::fromInt(3),
         MenuValue::fromInt(kKeyDown), 3, 3, 4, false},
        {"move by from the last of an open list: stays", kActionMoveFocusBy, MenuValue::fromInt(3),
         MenuValue::fromInt(kKeyDown), 4, 0, 4, false},
        {"move by from the fourth on a ring stops before turning back", kActionMoveFocusBy, MenuValue::fromInt(3),
         MenuValue::fromInt(kKeyDown), 3, 3, 4},
        {"a count of 0 moves 4", kActionMoveFocusBy, MenuValue::fromInt(0), MenuValue::fromInt(kKeyDown), 0, 3, 4},
        {"move up on the ring", kActionMoveFocus, MenuValue(), MenuValue(), 0, 3, 4},
        {"focus a named item", kActionFocusItem, MenuValue::fromString("c"), MenuValue(), 0, 3, 2},
        {"focus a missing item", kActionFocusItem, MenuValue::fromString("zz"), MenuValue(), 0, 0, 0},
        {"open a missing window", kActionOpenWindow, MenuValue::fromString("nowhere"), MenuValue(), 0, 0, 0},
        {"an unknown action", 77, MenuValue(), MenuValue(), 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Button*> b;
        Window* w = list("menu", 5, b, c.ring);
        // Every action hangs on the up key, whichever way it moves. Moving by a count takes its
        // direction from value2, here down, while the plain move follows the key itself: up from 0
        // crosses the ring to 4.
        b[std::size_t(c.from)]->bindKeyFunc(kKeyUp, c.action, c.value1, c.value2, 0);
        takeLock(&manager_->menuLock, "menuLock");
        // Opening left the focus on the first button, so the row's starting point has to be set
        // before the key is handled.
        w->setFocus(b[std::size_t(c.from)]);
        EXPECT_EQ(w->handleKey(kKeyUp, b[std::size_t(c.from)]), c.code);
        EXPECT_EQ(w->focusedItem, b[std::size_t(c.focusTo)]);
        giveLock(&manager_->menuLock, "menuLock");
        // The next round builds another "menu", and the pointers in b end with this one.
        destroyWindow(w, true);
    }
}

TEST_F(WindowInputTest, ValuesMarksPassingAndWindows) {
    std::vector<Button*> b;
    Window* w = list("menu", 5, b);
    Window* other = createWindow("other", true);
    make<Button>(kKindButton, other, 0, 0, 10, 10);
    Recorder recorder;
    other->setCallBack(&recorder);
    takeLock(&manager_->menuLock, "menuLock");

    for (Button* button : b) button->bindKeyFunc(4, kActionNone, MenuValue(), MenuValue(), 0);
    // Binding a key that is already bound is allowed; findKeyFunc then returns the binding for key
    // 4, whose word takes the extra bits. It must be bound first, as the result is used without a
    // null check.
    b[2]->bindKeyFunc(4, kActionNone, MenuValue(), MenuValue(), 0);
    b[2]->findKeyFunc(4)->word |= KeyFunc::kMarkItem | KeyFunc::kCallHook;
    // Another button carries the mark beforehand, so the check shows that marking b[2] also takes
    // the mark off its neighbours.
    b[0]->setMarked();
    EXPECT_EQ(w->handleKey(4, b[2]), kFeedbackNone);
    for (std::size_t i = 0; i < b.size(); ++i) EXPECT_EQ(b[i]->hasFlag(ItemFlags::Marked), i == 2) << i;
    EXPECT_EQ(b[2]->pressed, 1) << "the call hook runs the item's decision";

    // Pass to parent: a button's unbound 0x10 key reaches the window's binding.
    w->bindKeyFunc(4, kActionCancel, MenuValue(), MenuValue(), 0);
    b[1]->bindKeyFunc(5, kActionPassToParent, MenuValue(), MenuValue(), 0);
    // The window's binding is the one that runs, so the window itself becomes the result item and
    // not the button where the key began.
    w->bindKeyFunc(5, kActionDecideQuietly, MenuValue::fromInt(6), MenuValue(), 0);
    EXPECT_EQ(w->handleKey(5, b[1]), kFeedbackDecided);
    EXPECT_EQ(w->resultValue, 6);
    EXPECT_EQ(w->resultItem, w);

    // Open a hidden window, then close it; its result is reset on opening.
    other->finish(nullptr, 4);
    b[3]->bindKeyFunc(8, kActionOpenWindow, MenuValue::fromString("other"), MenuValue(), 0);
    // Opening a window reports as a decision and closing one as a cancel, though neither touches
    // the result of w.
    EXPECT_EQ(w->handleKey(8, b[3]), kFeedbackDecided);
    EXPECT_TRUE(other->hasFlag(ItemFlags::Visible));
    EXPECT_EQ(other->resultValue, -1);
    // The opened window takes over pad 0 from w, and closing it hands the pad back.
    EXPECT_EQ(manager_->activeWindows[0], other);
    b[3]->bindKeyFunc(9, kActionCloseWindow, MenuValue::fromString("other"), MenuValue(), 0);
    EXPECT_EQ(w->handleKey(9, b[3]), kFeedbackCancelled);
    EXPECT_FALSE(other->hasFlag(ItemFlags::Visible));
    EXPECT_EQ(manager_->activeWindows[0], w);

    // Open at the focus: the window lands 5 right and below the focused item.
    w->setFocus(b[1]);
    b[1]->bindKeyFunc(10, kActionOpenWindowAtFocus, MenuValue::fromString("other"), MenuValue(), 0);
    EXPECT_EQ(w->handleKey(10, b[1]), kFeedbackDecided);
    // Taken from the button's absolute position, since its own position is relative to the window.
    Vector at;
    b[1]->getAbsoluteRect(at);
    EXPECT_FLOAT_EQ(other->position.x, at.x + 5.0f);
    EXPECT_FLOAT_EQ(other->position.y, at.y + 5.0f);
    other->bindKeyFunc(11, kActionCloseOwnWindow, MenuValue(), MenuValue(), 0);
    // With no item given, the key goes straight to the window's own bindings.
    EXPECT_EQ(other->handleKey(11, nullptr), kFeedbackCancelled);
    EXPECT_FALSE(other->hasFlag(ItemFlags::Visible));

    // Values.
    auto* counter = make<Counter>(kKindCounter, w, 6, 100, 40, 16);
    // The value goes from 0 to 1, down to 0, and the second decrement wraps to the maximum, 2.
    // Changing a value reports the same code as moving the focus.
    counter->setRange(0, 2);
    counter->bindKeyFunc(12, kActionIncrement, MenuValue(), MenuValue(), 0);
    counter->bindKeyFunc(13, kActionDecrement, MenuValue(), MenuValue(), 0);
    EXPECT_EQ(w->handleKey(12, counter), kFeedbackMoved);
    EXPECT_EQ(counter->getValue(), 1);
    EXPECT_EQ(w->handleKey(13, counter), kFeedbackMoved);
    EXPECT_EQ(w->handleKey(13, counter), kFeedbackMoved);
    EXPECT_EQ(counter->getValue(), 2) << "wrapped below the minimum";

    // Notify: the nearest callback hears the key and both payloads.
    b[4]->setCallBack(&recorder);
    b[4]->bindKeyFunc(7, kActionNotifyCallBack, MenuValue::fromInt(4), MenuValue::fromInt(7), 0);
    EXPECT_EQ(w->handleKey(7, b[4]), kFeedbackNone);
    giveLock(&manager_->menuLock, "menuLock");
    dispatchCallBackEvents();
    // The recorder is the callback of the other window too, so a single record also shows that
    // opening and closing that window sent no key.
    EXPECT_EQ(recorder.keys, (std::vector<KeyRecord>{{7, 4, 7}}));
}

TEST_F(WindowInputTest, FocusKeysRunTheirBindingsEvenWhenTheyOpenWindows) {
    std::vector<Button*> b;
    Window* w = list("menu", 3, b);
    Window* tip = createWindow("tip", true);
    make<Button>(kKindButton, tip, 0, 0, 10, 10);
    Recorder recorder;
    b[0]->setCallBack(&recorder);
    // Bound after the window was opened, so the focus placed by the opening is not recorded.
    b[0]->bindKeyFunc(kKeyFocusLost, kActionNotifyCallBack, MenuValue::fromInt(1), MenuValue(), 0);
    b[1]->bindKeyFunc(kKeyFocusGained, kActionOpenWindow, MenuValue::fromString("tip"), MenuValue(), 0);
    takeLock(&manager_->menuLock, "menuLock");
    w->setFocus(b[0]);
    w->setFocus(b[0]);  // the same item: no focus keys
    // This one call runs the lost key of b[0] and then the gained key of b[1], whose action opens
    // a window while the caller still holds menuLock. The opening must therefore not wait for that
    // lock.
    w->setFocus(b[1]);
    giveLock(&manager_->menuLock, "menuLock");
    dispatchCallBackEvents();
    EXPECT_EQ(recorder.keys, (std::vector<KeyRecord>{{kKeyFocusLost, 1, 0}}));
    EXPECT_TRUE(tip->hasFlag(ItemFlags::Visible)) << "opened from setFocus with menuLock held, no stop";
    EXPECT_EQ(w->previousFocus, b[0]);
}

TEST_F(WindowInputTest, AThreadedWindowIsUpdatedByItsOwnThread) {
    Window* w = createWindow("#popThreaded", true);
    make(kKindButton, w, 0, 0, 10, 10);
    // Set before the window is shown, because showing it is what starts the thread.
    testing::setWindowThreaded(w, true);
    // Far longer than the 10 seconds the test may wait, so the window can't expire while it is
    // being watched.
    w->lifetime = 60000;
    showWindowLocked("#popThreaded", true);
    ASSERT_NE(w->thread, nullptr);
    EXPECT_STREQ(w->thread->name, "PrototypeDebugMenu (#popThreaded)");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The window's thread writes the lifetime, so it is read under windowLock.
    auto lifetime = [&] {
        takeLock(&w->windowLock, "windowLock");
        const std::int32_t left = w->lifetime;
        giveLock(&w->windowLock, "windowLock");
        return left;
    };
    while (lifetime() > 60000 - 200 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_LE(lifetime(), 60000 - 200) << "its thread counts the lifetime down";
    // At least 200 ms are already gone, leaving 59,800 at most. If this update also took its
    // 1,000, at most 58,800 would remain, below the 59,000 checked next.
    updateWindows(1000);
    EXPECT_GT(lifetime(), 60000 - 1000) << "the manager's update leaves a threaded window to its thread";
    // Hidden and shown again: a fresh thread.
    hideWindowTree(w, true);
    showWindowLocked("#popThreaded", true);
    ASSERT_NE(w->thread, nullptr);
    EXPECT_FALSE(w->thread->isExitRequested());
    // Counted while the window's thread is still running, so the destroy must lower it by exactly
    // one.
    const std::uint32_t before = vireo::testing::appThreadListCount();
    destroyWindow(w, true);  // waits for the thread
    EXPECT_EQ(vireo::testing::appThreadListCount(), before - 1);
}

TEST_F(WindowInputTest, TheInputPassHoldsOffAGameThreadChangingWindows) {
    std::atomic<bool> stop{false};
    std::vector<Button*> b;
    list("menu", 5, b);
    // The bindings are made before the game thread starts. After that b is not used again, since
    // its buttons may be destroyed at any moment.
    for (Button* button : b) button->bindKeyFunc(kKeyDown, kActionMoveFocusBy, MenuValue::fromInt(2),
                                                 MenuValue::fromInt(kKeyDown), 0);
    // The rounds alternate: the first destroys the window, the next pass builds another, the
    // second round clears its focus, the third destroys again. The input pass so meets a missing
    // window, a fresh one and one without focus.
    std::thread game([&] {
        std::int32_t round = 0;
        while (!stop.load()) {
            // The pointer stays usable after the lookup because this thread is the only one
            // destroying windows during the run.
            Window* w = findWindow("menu", true);
            if (w != nullptr) {
                if (++round % 2 == 0) {
                    takeLock(&manager_->menuLock, "menuLock");
                    w->setFocus(nullptr);  // the next input step places the focus again
                    giveLock(&manager_->menuLock, "menuLock");
                } else {
                    destroyWindow(w, true);
                }
            } else {
                std::vector<Button*> fresh;
                // Built and linked while hidden, and opened last, so the input pass does not get a
                // window with half its buttons.
                Window* made = createWindow("menu", true);
                for (std::int32_t i = 0; i < 5; ++i) {
                    auto* button = make<Button>(kKindButton, made, 6.0f, 6.0f + 18.0f * float(i), 40, 16);
                    if (!fresh.empty()) fresh.back()->setLink(kKeyDown, button, true);
                    fresh.push_back(button);
                }
                openWindowLocked("menu", 0, true);
            }
        }
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    std::int32_t frames = 0;
    while (std::chrono::steady_clock::now() < until) {
        // Down is repeated on every frame and confirm added on every second one. The same thread
        // writes the pad words and runs the pass, so they need no lock.
        press(0, frames % 2 ? io::confirmButtonMask : 0, 0x2);
        runInputPass();
        ++frames;
    }
    stop.store(true);
    // The game thread uses the manager and this function's locals, so it must end before they do.
    game.join();
    // Getting here without a crash or a hang is the real result; the count just shows that the
    // loop ran.
    EXPECT_GT(frames, 0);
}

}  // namespace
}  // namespace vireo::PrototypeMenu::test
