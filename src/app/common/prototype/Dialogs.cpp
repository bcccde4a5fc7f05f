/*
 * Builds selection, number, message and confirm windows from menu commands and can run each as a
 * blocking question. A build function checks that menus are usable, resolves its texts, derives
 * sizes from their lengths, fills a description, runs it and opens the window. The ask functions
 * and showMessage wrap such a build in runModalDialog, which waits for the window's result and
 * destroys the window. Number dialogs also share one static callback: key events change its value,
 * and askNumber reads the answer from it.
 */
#include <app/common/prototype/Dialogs.h>

#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/prototype/MenuCommand.h>
#include <app/common/prototype/PrototypeMenuApi.h>
#include <app/common/prototype/PrototypeMenuManager.h>
#include <app/common/prototype/Window.h>

#include <util/lib_gf/TextUtil.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vireo::PrototypeMenu {
namespace {

// The blocking dialogs share this one window name, which is why modalLock lets only one of them
// exist at a time.
constexpr const char* kModalName = "#modal";
constexpr std::uint32_t kPollMs = 32;
constexpr std::int32_t kStretchWidthBit = 20;

using Description = MenuDescription;
using namespace describe;

bool usable() {
    PrototypeMenuManager* m = getPrototypeMenuManager();
    return m != nullptr && !m->menusClosed;
}

// Six units a character with a floor of 128: 21 characters need 126 and get 128, 22 get 132.
// Callers pass std::string sizes, so a multi-byte character counts once for each byte.
std::int32_t widthOf(std::size_t characters) { return std::max<std::int32_t>(128, std::int32_t(characters) * 6); }

std::string decimal(std::int64_t v) { return std::to_string(v); }

std::vector<std::string> splitChoices(const std::string& choices) {
    // Starts with one string, so the result is never empty: an empty text gives one empty choice,
    // and "A||B" gives three with an empty one in the middle.
    std::vector<std::string> out(1);
    for (char c : choices) {
        if (c == '|')
            out.emplace_back();
        else
            out.back().push_back(c);
    }
    return out;
}

// Placed at the menu origin and opened for the pad; the builders' common end.
void placeAndOpen(const char* name, const char* focus, std::int32_t pad) {
    placeAtMenuOrigin(name);
    if (focus != nullptr) focusItem(name, focus);
    openWindow(name, pad);
}

// The modal run: one at a time under modalLock, "#modal" built, waited on in 32 ms polls
// (shutdown gives -1), destroyed. The window's result, -1 on failure or shutdown.
template <class Build>
std::int32_t runModalDialog(Build build, bool hideFirst) {
    PrototypeMenuManager* m = getPrototypeMenuManager();
    if (m == nullptr || m->menusClosed) return -1;
    takeLock(&m->modalLock, "modalLock");
    std::int32_t answer = -1;
    // The build tests usable() again, since the menus may have closed while this thread waited for
    // modalLock. If it fails, no window was made by it and the answer stays -1.
    if (build() == 0) {
        for (;;) {
            // Tested before the result, so a shutdown gives -1 even when an answer is already
            // there.
            if (m->quitRequested) {
                answer = -1;
                break;
            }
            std::int32_t value = -1;
            if (getWindowResult(kModalName, &value, true) == 1) {
                answer = value;
                break;
            }
            // The calling thread is held here, so the menus have to be driven by another thread
            // for an answer to arrive.
            ThreadUtil::sleep(kPollMs);
        }
        if (hideFirst) hideWindowTreeByName(kModalName);
        // Destroyed before modalLock is given back, so the next dialog can build a window under
        // the same name.
        destroyWindowByName(kModalName);
    }
    giveLock(&m->modalLock, "modalLock");
    return answer;
}

}  // namespace

AskNumberCallback& askNumberCallback() {
    // Made on first use and shared by number dialogs of whatever name; building another one
    // overwrites the digits, maximum, value and window name of the last.
    static AskNumberCallback callback;
    return callback;
}

std::int32_t getAskNumberResult(const CallBack* callback) {
    AskNumberCallback& c = askNumberCallback();
    // Only the shared callback has a number to give, and it is the current value, whether or not
    // the player has decided yet.
    return callback == &c ? c.value : -1;
}

// In 64 bits: a step of up to 10^9 over a maximum near 2^31 would overflow 32.
std::int32_t AskNumberCallback::onKey(std::int32_t key, std::intptr_t stepWord, std::intptr_t) {
    const std::int64_t step = stepWord;
    const std::int64_t old = value;
    const std::int64_t max = maximum;
    std::int64_t v = old;
    if (key == kKeyUp)
        v += step;
    else if (key == kKeyDown)
        v -= step;
    if (step > 0) {
        if (v > max) {
            // Past the maximum, a step of 1 goes to 0, while a larger step keeps the lower digits:
            // with maximum 250, 234 plus 100 is 334 and becomes 34.
            v = step == 1 ? 0 : v % step;
        } else if (v < 0) {
            if (step == 1) {
                v = max;
            } else {
                // Below 0, a larger step goes to the highest value with the same lower digits.
                // With maximum 250 and step 100, 34 becomes 200 + 34 = 234; 70 gives 270, which is
                // too high, so one step comes off and leaves 170.
                v = step * (max / step) + old % step;
                if (v > max) v -= step;
            }
        }
    }
    value = std::int32_t(v);
    // With a maximum of 0 each step wraps back to the old value, so the digits are not redrawn and
    // no sound is asked for.
    if (v == old) return kFeedbackNone;
    onChange();  // in the drain: the digits show the new value
    return kFeedbackMoved;
}

void AskNumberCallback::onChange() {
    PrototypeMenuManager* m = getPrototypeMenuManager();
    if (m == nullptr) return;
    takeLock(&m->menuLock, "menuLock");
    // The window is looked up by name under menuLock, and one that is already gone is skipped.
    if (Window* w = findWindow(windowName, false)) {
        // 64 bits are needed: with ten digits the loop's last multiplication takes place to 10^10.
        // Items are named by their power of ten, so for 305 item "0" shows 5, "1" shows 0 and "2"
        // shows 3.
        std::int64_t place = 1;
        for (std::int32_t i = 0; i < digits; ++i, place *= 10) {
            if (Item* digit = w->findItem(decimal(i).c_str()))
                digit->setText(decimal((std::int64_t(value) / place) % 10).c_str(), false);
        }
    }
    giveLock(&m->menuLock, "menuLock");
}

std::int32_t buildSelectionDialog(const char* name, const char* titleText, const char* choiceText,
                                  std::int32_t defaultIndex, std::int32_t pad, std::int32_t convert) {
    if (!usable()) return -1;
    const std::string title = resolveMenuText(titleText, convert);
    const std::vector<std::string> choices = splitChoices(resolveMenuText(choiceText, convert));
    const std::int32_t rows = std::int32_t(choices.size());
    std::size_t longest = title.size();
    // Each choice after the first counts one character more than its text.
    for (std::size_t i = 0; i < choices.size(); ++i) longest = std::max(longest, choices[i].size() + (i > 0 ? 1 : 0));
    const std::int32_t w = widthOf(longest);
    const std::int32_t limit = getListRowLimit();
    const bool scroll = limit < rows;
    const std::int32_t shown = scroll ? limit : rows;
    // How many rows the left and right keys move. With a limit of 20, a scrolling list moves by 10
    // and a shorter one by 5; the floor of 1 covers small limits, since 3 / 4 is 0.
    const std::int32_t page = std::max(1, scroll ? limit / 2 : limit / 4);

    // Filled completely before the first c_str() is taken and kept until the commands have run.
    // Growing the vector in between could move short strings and leave dangling pointers in the
    // description.
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < rows; ++i) names.push_back(decimal(i));
    Description d;
    // The height is 18 for each shown row plus 26, so three rows give 80.
    d.add(1, S(name))
        .add(2051, F(float(w + 8)), F(float(18 * shown + 26)), F(0))
        .add(2056, I(4))
        .add(2048, F(0), F(0), F(0))
        .add(2062, I(kKeyCancel), I(kActionNone));
    d.add(1025, S("msg"), S(title.c_str()))
        .add(2059, I(1))
        .add(2048, F(5), F(5), F(0))
        .add(2051, F(float(scroll ? w + 11 : w)), F(16), F(0))
        .add(2068, I(kStretchWidthBit));
    if (scroll) d.add(1035, S("#group")).add(2051, F(float(w + 11)), F(float(18 * limit - 15)), F(0));
    for (std::int32_t i = 0; i < rows; ++i) {
        // An empty choice gets an entry without key actions but keeps its number, so in "A||B"
        // choosing B still answers 2.
        if (choices[std::size_t(i)].empty()) {
            d.add(1026, S(names[std::size_t(i)].c_str()));
            continue;
        }
        // Rows are 18 apart, starting at 23, or at 4 when the list scrolls: row 2 is at 59 or 40.
        // Deciding answers with the row index i.
        d.add(1027, S(names[std::size_t(i)].c_str()), S(choices[std::size_t(i)].c_str()))
            .add(2059, I(1))
            .add(2051, F(float(w)), F(16), F(0))
            .add(2048, F(scroll ? 4.0f : 5.0f), F(float(scroll ? 18 * i + 4 : 18 * i + 23)), F(0))
            .add(2062, I(kKeyLeft), I(kActionMoveFocusBy), I(page), I(0))
            .add(2062, I(kKeyRight), I(kActionMoveFocusBy), I(page), I(2))
            .add(2062, I(kKeyDecide), I(kActionDecide), I(i))
            .add(2062, I(kKeyCancel), I(kActionCancel));
    }
    if (scroll) d.add(1036);
    d.add(1037);
    runMenuCommands(d.done());  // a window of that name already there is still opened
    // A default outside the list falls back to row 0, which exists because splitChoices returns at
    // least one choice.
    const std::int32_t focus = defaultIndex >= 0 && defaultIndex < rows ? defaultIndex : 0;
    placeAndOpen(name, decimal(focus).c_str(), pad);
    return 0;
}

std::int32_t buildNumberDialog(const char* name, const char* titleText, std::int32_t maximum, std::int32_t initial,
                               std::int32_t pad, std::int32_t convert) {
    if (!usable()) return -1;
    const std::string title = resolveMenuText(titleText, convert);
    std::int32_t digits = 1;
    // Counts the decimal digits of the maximum: 9 gives 1, 10 gives 2, 250 gives 3, and 0 or less
    // gives 1.
    for (std::int64_t v = maximum; v >= 10; v /= 10) ++digits;
    const std::int32_t w = std::max<std::int32_t>(128, 6 * std::max<std::int32_t>(std::int32_t(title.size()), digits) + 6);
    // Centres the digits, each 11 wide: for a width of 128 and three digits, (128 - 33) / 2 = 47.
    const std::int32_t cx = (w - 11 * digits) / 2;

    // Filled before the commands run, so the first key event already finds this dialog's limits.
    // The initial value is stored as given; callers should keep it within 0 and the maximum.
    AskNumberCallback& callback = askNumberCallback();
    callback.digits = digits;
    callback.maximum = maximum;
    callback.value = initial;
    copyString(callback.windowName, name != nullptr ? name : "", std::int32_t(sizeof callback.windowName));

    std::vector<std::string> names;
    for (std::int32_t i = 0; i < digits; ++i) names.push_back(decimal(i));
    Description d;
    d.add(1, S(name))
        .add(2051, F(float(w + 10)), F(42), F(0))
        .add(2056, I(4))
        .add(2048, F(0), F(0), F(0))
        .add(2071, MenuValue::fromPointer(&callback));
    d.add(1025, S("msg"), S(title.c_str())).add(2059, I(1)).add(2048, F(0), F(2), F(0)).add(2051, F(float(w)), F(0), F(0));
    d.add(1024, S("f0"))
        .add(2048, F(float(cx - 3)), F(20), F(0))
        .add(2051, F(float(11 * digits + 3)), F(21), F(0))
        .add(2070, F(0.5f));
    // Starts at the highest place, 100 for three digits. Ten digits give 10^9, which still fits in
    // 32 bits.
    std::int32_t place = 1;
    for (std::int32_t i = 1; i < digits; ++i) place *= 10;
    for (std::int32_t k = 0; k < digits; ++k, place /= 10) {
        // Digits are laid out from the left, highest place first: of three, k = 0 is item "2" with
        // step 100 and k = 2 is item "0" with step 1. The step travels with the up and down keys
        // to onKey as its first value.
        d.add(1027, S(names[std::size_t(digits - 1 - k)].c_str()), S("0"))
            .add(2059, I(1))
            .add(2048, F(float(11 * k + cx)), F(23), F(0))
            .add(2051, F(10), F(16), F(0))
            .add(2065, I(0), I(9))
            .add(2062, I(kKeyUp), I(kActionNotifyCallBack), I(place))
            .add(2062, I(kKeyDown), I(kActionNotifyCallBack), I(place))
            .add(2062, I(kKeyDecide), I(kActionDecide), I(1))
            .add(2062, I(kKeyCancel), I(kActionCancel));
    }
    // For the left key, each digit is paired with the next higher place and the highest with the
    // ones: 0 to 1, 1 to 2, 2 to 0. A single digit is paired with itself.
    for (std::int32_t i = 0; i < digits; ++i)
        d.add(1039, I(kKeyLeft), S(names[std::size_t(i)].c_str()), S(names[std::size_t((i + 1) % digits)].c_str()));
    d.add(1040, S("0")).add(1037);
    runMenuCommands(d.done());
    placeAndOpen(name, nullptr, pad);
    return 0;
}

namespace {

// The part that message and confirm windows share; the caller adds its buttons to the same
// description before running it. The cancel key is given kActionNone, so these windows are
// answered through a button.
void addMessageWindow(Description& d, const char* name, std::int32_t w, std::int32_t height, const std::string& message) {
    // The window is w + 10 wide, so a screen width of 1280 and w = 128 give (1280 - 138) / 2 =
    // 571.
    const float x = float((debug::getScreenWidth() - 10 - w) / 2);
    const float y = float((debug::getScreenHeight() - 2) / 2);
    d.add(1, S(name))
        .add(2051, F(float(w + 10)), F(float(height)), F(0))
        .add(2048, F(x), F(y), F(0))
        .add(2062, I(kKeyCancel), I(kActionNone));
    d.add(1025, S("msg"), S(message.c_str())).add(2059, I(1)).add(2048, F(5), F(5), F(0)).add(2051, F(float(w)), F(16), F(0));
}

}  // namespace

std::int32_t buildMessageDialog(const char* name, const char* messageText, std::int32_t pad, std::int32_t convert) {
    if (!usable()) return -1;
    const std::string message = resolveMenuText(messageText, convert);
    const std::int32_t w = widthOf(message.size());
    Description d;
    addMessageWindow(d, name, w, 42, message);
    // The button is 64 wide in a window of w + 10, so half the remaining room is (w - 54) / 2, or
    // 37 for w = 128. Deciding answers 0.
    d.add(1027, S("OK"))
        .add(2059, I(1))
        .add(2051, F(64), F(16), F(0))
        .add(2049, F(float((w - 54) / 2)))
        .add(2062, I(kKeyDecide), I(kActionDecide), I(0));
    runMenuCommands(d.done());
    placeAndOpen(name, nullptr, pad);
    return 0;
}

std::int32_t buildConfirmDialog(const char* name, const char* messageText, std::int32_t pad, std::int32_t convert) {
    if (!usable()) return -1;
    const std::string message = resolveMenuText(messageText, convert);
    const std::int32_t w = widthOf(message.size());
    Description d;
    addMessageWindow(d, name, w, 44, message);
    // The two 62-wide buttons stand on either side of the middle. For w = 128 the middle is 69:
    // this one runs from 5 to 67 and the other from 74 to 136.
    d.add(1027, S("ok"), S("OK"))
        .add(2059, I(1))
        .add(2051, F(62), F(16), F(0))
        .add(2048, F(float((w + 10) / 2 - 64)), F(24), F(0))
        .add(2062, I(kKeyDecide), I(kActionDecide), I(0));
    // Answers 1 where the other button answers 0; askConfirm depends on these two numbers. Left
    // and right both lead to "ok", the only other button.
    d.add(1027, S("calsel"), S("Cansel"))
        .add(2059, I(1))
        .add(2051, F(62), F(16), F(0))
        .add(2048, F(float((w + 10) / 2 + 5)), F(24), F(0))
        .add(2062, I(kKeyDecide), I(kActionDecide), I(1))
        .add(2061, I(kKeyLeft), S("ok"))
        .add(2061, I(kKeyRight), S("ok"));
    runMenuCommands(d.done());
    placeAndOpen(name, nullptr, pad);
    return 0;
}

std::int32_t askSelection(const char* title, const char* choices, std::int32_t defaultIndex, std::int32_t pad,
                          std::int32_t convert) {
    return runModalDialog([&] { return buildSelectionDialog(kModalName, title, choices, defaultIndex, pad, convert); },
                          false);
}

std::int32_t askNumber(const char* title, std::int32_t maximum, std::int32_t initial, std::int32_t pad,
                       std::int32_t convert) {
    const std::int32_t answer =
        runModalDialog([&] { return buildNumberDialog(kModalName, title, maximum, initial, pad, convert); }, false);
    // The window's result only tells a decision from a cancel or failure, since deciding gives 1
    // for any number; the number itself is in the callback.
    return answer < 0 ? -1 : askNumberCallback().value;
}

std::int32_t showMessage(const char* message, std::int32_t pad, std::int32_t convert) {
    // Answers 0 once the button is pressed and -1 on failure or shutdown. This is the one dialog
    // that hides its window tree before destroying it.
    return runModalDialog([&] { return buildMessageDialog(kModalName, message, pad, convert); }, true);
}

std::int32_t askConfirm(const char* message, std::int32_t pad, std::int32_t convert) {
    const std::int32_t answer =
        runModalDialog([&] { return buildConfirmDialog(kModalName, message, pad, convert); }, false);
    // Turns button numbers into yes and no: the first button's 0 becomes 1 and the second's 1
    // becomes 0. A negative answer passes through, so callers must not treat the result as a plain
    // true or false.
    return answer < 0 ? answer : (answer == 0 ? 1 : 0);
}

}  // namespace vireo::PrototypeMenu
