/*
 * Takes script arguments off the VM stack, turns them into calls on the prototype menu, GUI and
 * field interfaces, and pushes an answer where the row has one. Arguments come off last first. A
 * row that suspends is run again from its start: the first call opens the screen, keeps its id or
 * number in userWord and sets the suspend code, and later calls test that screen and clear the
 * code when it is done. While the code is set the popped arguments are put back, so each run must
 * pop the same number and push its answer only once the code is zero.
 */
#include "JavaNativeInterfaceWindow.h"

#include "JavaNativeInterfaceWindowLocal.h"

#include <app/common/field/FieldApiLoad.h>
#include <app/common/field/FieldApiTalk.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/lang/java/JavaInterface.h>
#include <app/common/prototype/PrototypeMenu.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstdio>
#include <cstring>

namespace vireo::lang::java::natives {
namespace {

namespace api = gui::api;
using namespace window;

// --- The prototype debug-menu kit's rows ---

void runPrototypeTitleMenu(VmContext* c) { pushInt(c, PrototypeMenu::runPage("title_menu", -1)); }

void setPrototypeMenuPosition(VmContext* c) {
    const std::int32_t anchor = popInt(c);
    // The script passes x, y, anchor, so y comes off before x. Separate declarators run left to
    // right; two pops inside one call's argument list would have no fixed order.
    const VmSlot y = popSlot(c), x = popSlot(c);
    float fx, fy;
    // The slots hold the floats' bits, so they are copied and not converted: 0x3F800000 must
    // become 1.0, while a conversion would give 1065353216.0.
    std::memcpy(&fx, &x.value, 4);
    std::memcpy(&fy, &y.value, 4);
    pushInt(c, PrototypeMenu::setPosition(fx, fy, anchor));
}

void setPrototypeMenuMode(VmContext* c) { pushInt(c, PrototypeMenu::setMode(popInt(c))); }
void resetPrototypeMenuMode(VmContext* c) { pushInt(c, PrototypeMenu::setMode(7)); }
// The name is a temporary that lives until the whole statement ends, so its c_str() stays valid
// through the poll. The pop also finishes before the push reuses the stack.
void pollPrototypeDialog(VmContext* c) { pushInt(c, PrototypeMenu::pollDialog(popName(c).c_str())); }

void closePrototypeDialog(VmContext* c) {
    PrototypeMenu::releaseDialog(popName(c).c_str());
    // The answer is 0 whatever the name was; the release itself reports nothing to the script.
    pushInt(c, 0);
}

// The choices of a string array as one text, '|' between the non-null elements.
std::string joinChoiceTexts(const std::vector<const char*>& elements) {
    // {"a", null, "b"} gives "a|b", so an entry's place in the joined text counts only the
    // elements that were kept. The separator depends on the text so far being non-empty: an empty
    // first element leaves no mark, and {"", "b"} gives "b".
    std::string joined;
    for (const char* e : elements) {
        if (!e) continue;
        if (!joined.empty()) joined += '|';
        joined += e;
    }
    return joined;
}

// Selects the kit call in both openDialog and askBlocking. A new kind needs a case in each of
// them, or it falls through to kAbsent.
enum class DialogKind { kMessage, kConfirm, kChoice, kNumber };

// One dialog request, filled from the stack by a row and then handed to the opening or the asking
// form. The text is borrowed from script memory and may be null. The choices are an owned copy,
// because a joined list has no script string behind it. Fields that the kind does not use keep
// their defaults.
struct Dialog {
    DialogKind kind;
    const char* text = nullptr;
    std::string choices;
    std::int32_t start = 0, digits = 0, initial = 0;
};

// Opens a named dialog and returns without waiting; the name is what pollDialog and releaseDialog
// need later. ask takes a result of 0 as the sign that there is a dialog to wait for.
std::int32_t openDialog(const char* name, const Dialog& d) {
    switch (d.kind) {
    case DialogKind::kMessage: return PrototypeMenu::openMessageDialog(name, d.text, -1, 1);
    case DialogKind::kConfirm: return PrototypeMenu::openConfirmDialog(name, d.text, -1, 1);
    case DialogKind::kChoice: return PrototypeMenu::openChoiceDialog(name, d.text, d.choices.c_str(), d.start, -1, 1);
    case DialogKind::kNumber: return PrototypeMenu::openNumberDialog(name, d.text, d.digits, d.initial, -1, 1);
    }
    return PrototypeMenu::kAbsent;
}

// The same requests without a name: the kit holds the calling thread until it has the answer, so
// nothing is left to poll or release afterwards.
std::int32_t askBlocking(const Dialog& d) {
    switch (d.kind) {
    case DialogKind::kMessage: return PrototypeMenu::askMessageBlocking(d.text, -1, 1);
    // The kit's OK/cancel form already answers 1 for OK and 0 for any other choice.
    case DialogKind::kConfirm: return PrototypeMenu::askConfirmBlocking(d.text, -1, 1);
    case DialogKind::kChoice: return PrototypeMenu::askChoiceBlocking(d.text, d.choices.c_str(), d.start, -1, 1);
    case DialogKind::kNumber: return PrototypeMenu::askNumberBlocking(d.text, d.digits, d.initial, -1, 1);
    }
    return PrototypeMenu::kAbsent;
}

// A waiting dialog's name: "#%d" of the context's number, unique among live contexts.
void dialogName(char (&out)[16], std::uint32_t number) { std::snprintf(out, sizeof out, "#%d", std::int32_t(number)); }

// The asking rows: in a context that may suspend the dialog opens under the context's own
// name and the script waits until it is answered; otherwise the blocking form runs on the
// calling thread (a message dialog never on the main thread).
void ask(VmContext* c, const Dialog& d, int arguments) {
    // Stays the answer when the cinema is being skipped, either before the dialog opens or while
    // it is up, and when a message is refused on the main thread.
    std::int32_t result = 0;
    if (c->flags & kFlagMayPause) {
        char name[16];
        if (c->suspendCode == 0) {
            if (!isFastForward(c)) {
                const std::uint32_t number = std::uint32_t(JavaVm::contextNumber(c));
                dialogName(name, number);
                result = openDialog(name, d);
                // Only 0 starts a wait. Any other result leaves the suspend code clear, so it is
                // pushed below as the row's final answer.
                if (result == 0) {
                    // The number is kept so that the repeated call can rebuild the same name, for
                    // example "#7" for context 7, and find its own dialog again.
                    c->userWord = number;
                    setSuspend(c, 1);
                }
            }
        } else {
            dialogName(name, c->userWord);
            if (isFastForward(c)) {
                // A skip during the wait drops the dialog unanswered; it still has to be released
                // here, since no later call will return to it.
                setSuspend(c, 0);
                PrototypeMenu::releaseDialog(name);
            } else {
                result = PrototypeMenu::pollDialog(name);
                // While the poll says pending nothing changes: the suspend code stays set, the
                // arguments go back and the script repeats the call. Any other value is the
                // answer, read before the release takes the dialog away.
                if (result != PrototypeMenu::kPending) {
                    setSuspend(c, 0);
                    PrototypeMenu::releaseDialog(name);
                }
            }
        }
    } else if (!isFastForward(c)) {
        // A refused message only leaves a log line, and the script goes on with 0. The other kinds
        // may block the main thread.
        if (d.kind == DialogKind::kMessage && ThreadUtil::isMainThread())
            debugPrintf("KOKODE ASKOK DAMEYO");
        else
            result = askBlocking(d);
    }
    // The stack ends in one of two states: the arguments back in place while waiting, or the
    // answer in their stead. The count must match the pops of the calling row, or the repeated
    // call would read the wrong slots.
    keepArgumentsWhileWaiting(c, arguments);
    if (c->suspendCode == 0) pushInt(c, result);
}

void askMessage(VmContext* c) {
    Dialog d{DialogKind::kMessage};
    d.text = popText(c);
    ask(c, d, 1);
}

void askConfirm(VmContext* c) {
    Dialog d{DialogKind::kConfirm};
    d.text = popText(c);
    ask(c, d, 1);
}

void askChoice(VmContext* c) {
    Dialog d{DialogKind::kChoice};
    const char* choices = popText(c);
    // A null reference becomes an empty text, since a std::string cannot be built from a null
    // pointer.
    d.choices = choices ? choices : "";
    d.text = popText(c);
    ask(c, d, 2);
}

// Takes (text, choices, start), which makes three arguments to restore where askChoice has two.
void askChoiceFrom(VmContext* c) {
    Dialog d{DialogKind::kChoice};
    d.start = popInt(c);
    const char* choices = popText(c);
    d.choices = choices ? choices : "";
    d.text = popText(c);
    ask(c, d, 3);
}

// An array whose joined choices are empty answers 0 and opens nothing.
void askChoiceListWith(VmContext* c, bool withStart) {
    Dialog d{DialogKind::kChoice};
    if (withStart) d.start = popInt(c);
    d.choices = joinChoiceTexts(popTextArray(c));
    d.text = popText(c);
    const int arguments = withStart ? 3 : 2;
    // Tested only on the first call. Leaving here during a wait would push an answer while the
    // suspend code is still set and the dialog still open; a repeated call therefore goes on to
    // ask, which ends the wait properly.
    if (d.choices.empty() && c->suspendCode == 0) {
        pushInt(c, 0);
        return;
    }
    ask(c, d, arguments);
}

void askChoiceList(VmContext* c) { askChoiceListWith(c, false); }
void askChoiceListFrom(VmContext* c) { askChoiceListWith(c, true); }

// Takes (text, digits, initial). The rows that open dialogs read the same arguments, with the
// dialog's name in front of them.
void askNumber(VmContext* c) {
    Dialog d{DialogKind::kNumber};
    d.initial = popInt(c);
    d.digits = popInt(c);
    d.text = popText(c);
    ask(c, d, 3);
}

void openMessageDialog(VmContext* c) {
    Dialog d{DialogKind::kMessage};
    d.text = popText(c);
    // The text was popped in its own statement first, so the name is the one slot left to read
    // here. The row does not wait: the script polls and closes the dialog by this name.
    pushInt(c, openDialog(popName(c).c_str(), d));
}

void openConfirmDialog(VmContext* c) {
    Dialog d{DialogKind::kConfirm};
    d.text = popText(c);
    pushInt(c, openDialog(popName(c).c_str(), d));
}

void openChoiceDialogWith(VmContext* c, bool withStart) {
    Dialog d{DialogKind::kChoice};
    if (withStart) d.start = popInt(c);
    const char* choices = popText(c);
    d.choices = choices ? choices : "";
    d.text = popText(c);
    pushInt(c, openDialog(popName(c).c_str(), d));
}

void openChoiceDialog(VmContext* c) { openChoiceDialogWith(c, false); }
void openChoiceDialogFrom(VmContext* c) { openChoiceDialogWith(c, true); }

void openChoiceListDialogWith(VmContext* c, bool withStart) {
    Dialog d{DialogKind::kChoice};
    if (withStart) d.start = popInt(c);
    d.choices = joinChoiceTexts(popTextArray(c));
    d.text = popText(c);
    // Popped before the test for empty choices, so that the stack is left the same whether or not
    // a dialog opens.
    const FixedName name = popName(c);
    pushInt(c, d.choices.empty() ? 0 : openDialog(name.c_str(), d));
}

void openChoiceListDialog(VmContext* c) { openChoiceListDialogWith(c, false); }
void openChoiceListDialogFrom(VmContext* c) { openChoiceListDialogWith(c, true); }

void openNumberDialog(VmContext* c) {
    Dialog d{DialogKind::kNumber};
    d.initial = popInt(c);
    d.digits = popInt(c);
    d.text = popText(c);
    pushInt(c, openDialog(popName(c).c_str(), d));
}

void showPrototypePopup(VmContext* c) {
    // The last argument is passed on as its raw slot value, unlike the text, which is resolved to
    // a pointer first.
    const std::uint32_t reference = popSlot(c).value;
    const char* text = popText(c);
    const std::int32_t b = popInt(c);
    const std::int32_t a = popInt(c);
    pushInt(c, PrototypeMenu::showPopup(a, b, text, reference, 1));
}

// --- System windows ---

// Waiting form A over a window the first call opened: the repeated call ends with -1 once
// the window is gone, or at once (destroying it) while the cinema is skipped.
std::int32_t waitForWindow(VmContext* c, std::int32_t id, bool wait, bool skippable) {
    // On the first call the id is handed back even when a wait begins. The caller does not push it
    // then, because the suspend code is set; so a script that asks to wait gets -1 in the end, and
    // one that does not gets the window's id.
    if (c->suspendCode == 0) {
        if (wait && id != -1) {
            c->userWord = std::uint32_t(id);
            setSuspend(c, 1);
        }
        return id;
    }
    // The id given by the caller is meaningless on a repeated call, as nothing was opened; the
    // waited window is known only from userWord.
    const std::int32_t waited = std::int32_t(c->userWord);
    if (skippable && isFastForward(c)) {
        destroyLogged(waited);
        setSuspend(c, 0);
    } else if (!api::findProduct(waited)) {
        setSuspend(c, 0);
    }
    return -1;
}

void openSystemWindow(VmContext* c) {
    // Eleven arguments are read on each run, even a repeated one that opens nothing, because the
    // stack has to be unwound before it can be restored.
    const std::int32_t a11 = popInt(c), a10 = popInt(c), a9 = popInt(c);
    const bool wait = popBool(c);
    const std::int32_t a7 = popInt(c);
    const char* text = popText(c);
    const std::int32_t a5 = popInt(c), a4 = popInt(c), a3 = popInt(c), a2 = popInt(c);
    const FixedName name = popName(c);
    std::int32_t id = -1;
    if (c->suspendCode == 0) {
        // A few names choose their own way of opening. The first two use the placed form and the
        // third the ordinary one, all three with high priority and without reading a11. One name
        // opens nothing and answers -1, so it is never waited for. Other names pass a11 through.
        if (name == FixedName::fromText("_msg_win0_") || name == FixedName::fromText("_msg_win1_")) {
            id = api::openSystemWindowPlaced(name, a2, a3, a4, a5, text, a7 != 0, 1, 0.0f, a9, a10, 1, 1);
            api::setProductHighPriority(id, true);
        } else if (name == FixedName::fromText("_msg_win2_")) {
            id = api::openSystemWindow(name, a2, a3, a4, a5, text, a7 != 0, 1, 0.0f, a9, a10, 0);
            api::setProductHighPriority(id, true);
        } else if (name == FixedName::fromText("$tri_pop_zaru")) {
            id = -1;
        } else {
            id = api::openSystemWindow(name, a2, a3, a4, a5, text, a7 != 0, 1, 0.0f, a9, a10, a11);
        }
    }
    // Must run on every call: it starts the wait on the first one and ends it on a later one. The
    // last argument lets a skipped cinema destroy the window.
    id = waitForWindow(c, id, wait, true);
    keepArgumentsWhileWaiting(c, 11);
    if (c->suspendCode == 0) pushInt(c, id);
}

void openSystemChoiceWindow(VmContext* c) {
    const std::int32_t a11 = popInt(c), a10 = popInt(c), a9 = popInt(c), a8 = popInt(c);
    const bool wait = popBool(c);
    const std::int32_t a6 = popInt(c);
    // The vector holds only pointers into script memory and is rebuilt on each run. Its null
    // elements stay in place, so the GUI call receives the array's full count.
    const std::vector<const char*> choices = popTextArray(c);
    const char* text = popText(c);
    const std::int32_t a3 = popInt(c), a2 = popInt(c);
    const FixedName name = popName(c);
    std::int32_t id = -1;
    if (c->suspendCode == 0)
        id = api::openSystemWindowItems(name, a2, a3, text, choices.data(), std::int32_t(choices.size()), a6 != 0, 1,
                                        0.0f, a8, a9, a10, a11);
    id = waitForWindow(c, id, wait, true);
    keepArgumentsWhileWaiting(c, 11);
    if (c->suspendCode == 0) pushInt(c, id);
}

// Ten arguments, used up in one call: nothing waits here, so none are put back and the id is
// always pushed.
void createSystemWindow(VmContext* c) {
    const std::int32_t a10 = popInt(c), a9 = popInt(c), a8 = popInt(c), a7 = popInt(c);
    const char* text = popText(c);
    const std::int32_t a5 = popInt(c), a4 = popInt(c), a3 = popInt(c), a2 = popInt(c);
    const FixedName name = popName(c);
    pushInt(c, api::createSystemWindow(name, a2, a3, a4, a5, text, a7 != 0, 1, 0.0f, a8, a9, a10));
}

// The item-get notice; waiting form A that ends only when the window is gone, even while the
// cinema is skipped.
void showItemGetMessage(VmContext* c) {
    const bool wait = popBool(c);
    const std::int32_t unused = popInt(c);
    const char* text = popText(c);
    const std::int32_t count = popInt(c);
    const FixedName item = popName(c);
    const FixedName window = popName(c);
    std::int32_t id = -1;
    if (c->suspendCode == 0) {
        // Done only on the call that shows the notice, before the notice is made.
        api::hideFakeIcon();
        const bool reward = window == FixedName::fromText("#hyreward");
        // The value named unused is still passed on to the GUI. The window name "#hyreward" also
        // sets the reward flag.
        id = api::showItemGetMessage(window.c_str(), item, count, text, unused, true, 0, reward);
    }
    id = waitForWindow(c, id, wait, false);
    keepArgumentsWhileWaiting(c, 6);
    if (c->suspendCode == 0) pushInt(c, id);
}

void setSystemWindowChoiceDisabled(VmContext* c) {
    const bool disabled = popBool(c);
    const std::int32_t index = popInt(c);
    api::setMessageChoiceDisabled(popName(c), index, disabled);
}

void isWaitingDecideOrCancel(VmContext* c) {
    // The name is popped before the test, because the && may skip its right side and would then
    // leave the argument on the stack.
    const FixedName name = popName(c);
    pushBool(c, !isFastForward(c) && api::isWaitingDecideOrCancel(name));
}

void getSelectedItemIndex(VmContext* c) { pushInt(c, api::getSelectedItemIndex(popName(c))); }
void getSelectedItemIndexById(VmContext* c) { pushInt(c, api::getSelectedItemIndexById(popInt(c))); }

// Always waits for the menu; a menu that cannot be made answers -1 at once, and one that is
// gone while the script waits (a zone reset destroys every screen) ends the wait with -1.
void askChoiceMenu(VmContext* c) {
    const bool highLayer = popBool(c);
    const char* choices = popText(c);
    const std::int32_t a2 = popInt(c);
    const std::int32_t a1 = popInt(c);
    std::int32_t result = 0;
    if (c->suspendCode == 0) {
        // The title is empty here; openChoiceMenu is the row that takes one from the script.
        const std::int32_t id = api::openChoiceMenu(a1, a2, "", choices, highLayer ? 1 : 0, 0);
        if (id == -1) {
            result = -1;
        } else {
            api::setProductAltLayer(id, highLayer);
            c->userWord = std::uint32_t(id);
            setSuspend(c, 1);
        }
    } else {
        const std::int32_t id = std::int32_t(c->userWord);
        // The order of the tests matters. A skip wins over everything and answers 0, then a
        // vanished menu gives -1, and only a menu known to exist is asked whether its choice is
        // still pending.
        if (isFastForward(c)) {
            destroyLogged(id);
            setSuspend(c, 0);
        } else if (!api::findProduct(id)) {
            setSuspend(c, 0);
            result = -1;
        } else if (!api::isChoicePending(id)) {
            setSuspend(c, 0);
            // The result is read before the menu is destroyed, since it is looked up through the
            // menu's id.
            result = api::getChoiceResult(id);
            destroyLogged(id);
        }
    }
    keepArgumentsWhileWaiting(c, 4);
    if (c->suspendCode == 0) pushInt(c, result);
}

// A talk's lines from a talk id along its chain, each in the talk-line window with its
// speaker's name until the decide button closes it; the script waits (A) until the last is
// closed. The wait keeps the standing window's id (low 24 bits) and the line's place in the
// chain (above them); the kept talk id leads to the next line. The result is the number of
// lines shown (0 when the id has none).
constexpr std::uint32_t kTalkWindowMask = 0xFFFFFFu, kTalkLineShift = 24, kTalkLineLimit = 32;

// The window of line n of the chain from talkId; -1 past its end (or without a window).
std::int32_t openTalkLineAt(const FixedName& talkId, std::uint32_t n) {
    FixedName at = talkId, speaker, text, next;
    for (std::uint32_t i = 0;; ++i) {
        if (at.isEmpty() || !field::api::GetTalkLine(at, &speaker, &text, &next)) return -1;
        if (i == n) return api::openTalkLineWindow(speaker, text.c_str());
        at = next;
    }
}

void showTalkLines(VmContext* c) {
    const FixedName talkId = popName(c);
    std::int32_t result = 0;
    if (c->suspendCode == 0) {
        const std::int32_t id = openTalkLineAt(talkId, 0);
        if (id >= 0) {
            c->userWord = std::uint32_t(id) & kTalkWindowMask;
            setSuspend(c, 1);
        } else {
            debugPrintf("[Talk] no talk line %.16s\n", talkId.c_str());
        }
    } else {
        const std::int32_t id = std::int32_t(c->userWord & kTalkWindowMask);
        std::uint32_t line = c->userWord >> kTalkLineShift;
        if (isFastForward(c)) {
            destroyLogged(id);
            setSuspend(c, 0);
            result = std::int32_t(line) + 1;
        } else if (!api::findProduct(id) || api::isProductClosed(id)) {
            const std::int32_t next = ++line < kTalkLineLimit ? openTalkLineAt(talkId, line) : -1;
            if (next >= 0) {
                c->userWord = (std::uint32_t(next) & kTalkWindowMask) | line << kTalkLineShift;
            } else {
                setSuspend(c, 0);
                result = std::int32_t(line);
            }
        }
    }
    keepArgumentsWhileWaiting(c, 1);
    if (c->suspendCode == 0) pushInt(c, result);
}

// The menu without the wait, for a caller that runs once a frame and cannot be suspended (the
// resident entry): the menu's id (-1 when none can be made), polled by getChoiceMenuAnswer.
void openChoiceMenu(VmContext* c) {
    const bool highLayer = popBool(c);
    const char* choices = popText(c);
    const char* title = popText(c);
    const std::int32_t y = popInt(c);
    const std::int32_t x = popInt(c);
    const std::int32_t id = api::openChoiceMenu(x, y, title, choices, highLayer ? 1 : 0, 0);
    // Skipped for -1, which is not a menu's id but still goes back to the script as the answer.
    if (id != -1) api::setProductAltLayer(id, highLayer);
    pushInt(c, id);
}

// -2 while the menu is open, -1 after a cancel or once it is gone, else the chosen entry. The
// caller destroys the menu.
void getChoiceMenuAnswer(VmContext* c) {
    const std::int32_t id = popInt(c);
    if (!api::findProduct(id))
        pushInt(c, -1);
    else
        pushInt(c, api::isChoicePending(id) ? -2 : api::getChoiceResult(id));
}

void setSystemWindowPlacement(VmContext* c) {
    const std::int32_t kind = popInt(c);
    const std::int32_t type = popInt(c);
    // The arguments come off as kind, type and name, but the GUI call takes type before kind.
    api::setMessagePlacement(api::getProductIdByName(popName(c)), type, kind);
}

void showNotice(VmContext* c) {
    static const FixedName kNotice = FixedName::fromText("j_notice");
    const char* text = popText(c);
    api::openSystemWindow(kNotice, 300, 300, 32, 2, text, false, 1, 0.0f, 0, 0, 0);
    // The id comes from looking the name up again, not from the open call; it is both placed and
    // answered only as that lookup finds it.
    const std::int32_t id = api::getProductIdByName(kNotice);
    if (id >= 0) api::setMessagePlacement(id, 1, 1);
    pushInt(c, id);
}

void showTimedNotice(VmContext* c) {
    const std::int32_t time = popInt(c);
    const std::int32_t placement = popInt(c);
    const VmSlot textSlot = popSlot(c);
    const char* text = textSlot.value ? vmText(textSlot.value) : nullptr;
    // The text names the window too, cut to a name's 15 characters.
    const FixedName name = text ? FixedName::fromText(text, strnlen(text, FixedName::kMaxLength)) : FixedName::fromText("");
    // The window is created first and opened only after its closing time, focus and layer are set.
    // Notices whose texts share their first 15 characters share a name as well.
    const std::int32_t id = api::createSystemWindow(name, 300, 300, 32, 2, text, false, 1, 0.0f, 3, 0, 0);
    if (id >= 0) {
        if (gui::GuiManager* manager = api::getGuiManager()) {
            // The hold lasts to the end of this block, and the product and window pointers are
            // used only inside it; the calls below go by id again.
            gui::GuiManagerHold hold(manager);
            gui::GuiProduct* product = manager->findProduct(id, false);
            auto* window = product ? static_cast<gui::GuiMessageWindow*>(product->getAccessor(gui::kAccessMessageWindow))
                                   : nullptr;
            // A time of 0 sets no closing time here.
            if (window && time != 0) window->setAutoCloseTime(float(time));
        }
        api::setMessageWindowRebuildable(id, true);
        api::setProductFocusable(id, false);
        api::setProductDrawLayer(id, 6);
        api::openProduct(id, false, false);
        // Placement 0 becomes (1, 1) and placement 1 becomes (3, 3); other values leave the window
        // where its creation put it.
        if (placement == 0) api::setMessagePlacement(id, 1, 1);
        if (placement == 1) api::setMessagePlacement(id, 3, 3);
    }
    pushInt(c, id);
}

void showCinemaMessage(VmContext* c) {
    const std::int32_t time = popInt(c);
    const char* text = popText(c);
    // Both arguments are already popped, so the early answer of 0 leaves the stack as the normal
    // path does.
    if (!text) {
        pushInt(c, 0);
        return;
    }
    // While the cinema is skipped the message is still opened, but with a time of zero.
    pushInt(c, api::openCinemaMessage(text, 1, isFastForward(c) ? 0.0f : float(time)));
}

void showSubLocationTitle(VmContext* c) {
    const std::int32_t time = popInt(c);
    const char* subtitle = popText(c);
    const char* title = popText(c);
    pushInt(c, api::openSubLocationTitle(title, subtitle, nullptr, 1, float(time)));
}

// Answers the title's display time whatever the GUI answered.
void showMirvashTitle(VmContext* c) {
    constexpr float kTime = 3000.0f;
    api::openSubLocationTitle("$fl_map_mirvash", "$flmap_mirvash_h", "$flmap_mirvash_a", 0, kTime);
    std::uint32_t bits;
    // The slot carries the float's bits, the reverse of popFloat: 3000.0 is pushed as 0x453B8000.
    // An integer push would hand the script 3000 as bits, a different float.
    std::memcpy(&bits, &kTime, sizeof bits);
    pushSlot(c, VmSlot{kSlotPrimitive, 0, bits});
}

// The field's party change notice: the party is recorded before a change, and the notice
// then shows who joined and who left.
void showPartyChangeMessage(VmContext* c) { field::api::ShowPartyChangeNotice(popInt(c)); }
void snapshotPartyForChangeMessage(VmContext*) { field::api::SnapshotPartyForNotice(); }
void clearPartyChangeRecords(VmContext*) { field::api::ClearPartyChangeNotice(); }

// Waits (the arguments kept) until the tip has closed, then destroys it; a skipped cinema
// destroys it at once. A window that cannot be made is not waited for.
void showTipsAndWait(VmContext* c) {
    const char* name = popText(c);
    // The name is read on each run but used only when the window is made. The 1 is that single
    // argument, put back while the wait goes on; no answer is pushed.
    waitOnOpenedScreen(c, 1, true, [name] { return api::createTipsWindow(name); });
}

void openTipsWindow(VmContext* c) {
    const std::int32_t id = api::createTipsWindow(popText(c));
    api::openProduct(id, false, true);
    pushInt(c, id);
}

void showTipsText(VmContext* c) {
    const char* text = popText(c);
    const std::int32_t id = api::createTipsWindowWithText(popText(c), text, 0);
    api::openProduct(id, false, true);
    // Blocks the script's thread instead of suspending and repeating the row, so the argument is
    // used up once and none is restored. The id is not given to the script.
    waitUntilClosedBlocking(c, id, "showTipsText");
}

// The lines as one list of zero-ended texts closed by an empty one: a null line ends the
// current text (an empty text when nothing came since), the others are joined with "\n".
std::string tipsLinesText(const std::vector<const char*>& lines) {
    std::string text;
    if (lines.empty()) return text;
    // True while the current text has no line yet. It tells a null that ends a text from a null
    // that stands for an empty one.
    bool partEmpty = true;
    for (const char* line : lines) {
        if (line) {
            text += line;
            text += '\n';
            partEmpty = false;
        } else if (partEmpty) {
            text += '\0';
        } else {
            // Replaces the newline after the last line, so a text does not end in one. A line was
            // added since the last null, so the string cannot be empty here.
            text.back() = '\0';
            partEmpty = true;
        }
    }
    // Ends a last text that had no null after it, then the extra zero closes the list. {"a", "b",
    // null, "c"} becomes "a\nb\0c\0\0".
    if (!text.empty() && text.back() == '\n') text.back() = '\0';
    text += '\0';
    return text;
}

void showTipsLines(VmContext* c) {
    const std::vector<const char*> lines = popTextArray(c);
    const char* name = popText(c);
    const std::string text = tipsLinesText(lines);
    // The zeros inside the text are part of it, so its end is the closing empty text and not the
    // first zero. The last argument is 1 here and 0 for the single text of showTipsText.
    const std::int32_t id = api::createTipsWindowWithText(name, text.c_str(), 1);
    api::openProduct(id, false, true);
    waitUntilClosedBlocking(c, id, "showTipsLines");
}

void setAutoTalkAutoHideFlag(VmContext* c) { api::setAutoTalkAutoHide(popInt(c)); }

// The yes/no rows: (text, modal, front) and, for the full row, tutorial, keep open (the
// mark) and the kind.
template <bool Tutorial, bool KeepOpen>
void openYesNoConfirm(VmContext* c) {
    const std::int32_t front = popInt(c);
    const std::int32_t modal = popInt(c);
    // The text is the only pop left in this argument list, so the order in which the arguments are
    // evaluated does not matter.
    pushInt(c, api::openYesNoDialogConverted(popText(c), modal != 0, front != 0, Tutorial, KeepOpen, 0));
}

void openYesNoConfirmFull(VmContext* c) {
    const std::int32_t kind = popInt(c);
    const std::int32_t keepOpen = popInt(c);
    const std::int32_t tutorial = popInt(c);
    const std::int32_t front = popInt(c);
    const std::int32_t modal = popInt(c);
    pushInt(c, api::openYesNoDialogConverted(popText(c), modal != 0, front != 0, tutorial != 0, keepOpen != 0, kind));
}

void setMessageText(VmContext* c) {
    // The text is the last argument and has to come off before the id, which is popped inside the
    // call below.
    const char* text = popText(c);
    api::setMessageText(popInt(c), text, 0);
}

void setSelectionIndex(VmContext* c) {
    const std::int32_t index = popInt(c);
    const std::int32_t id = popInt(c);
    gui::GuiManager* manager = api::getGuiManager();
    // Both arguments are already off the stack, so the row may leave at any of these checks; it
    // pushes no answer.
    if (!manager) return;
    gui::GuiManagerHold hold(manager);
    gui::GuiProduct* product = manager->findProduct(id, false);
    auto* window =
        product ? static_cast<gui::GuiMessageWindow*>(product->getAccessor(gui::kAccessMessageWindow)) : nullptr;
    // An index past the last choice becomes -1: with 3 choices, 2 is kept and 3 turns into -1.
    if (window) window->setCursorIndex(index < window->choiceCount() ? index : -1);
}

// Binds each class and method name to its function. A function must pop exactly the arguments its
// script method declares, as nothing here records their number. The yes/no variants share one
// template and differ only in its two flags.
const NativeRow kRows[] = {
    {"Window", "runPrototypeTitleMenu", &runPrototypeTitleMenu},
    {"Window", "setPrototypeMenuPosition", &setPrototypeMenuPosition},
    {"Window", "setPrototypeMenuMode", &setPrototypeMenuMode},
    {"Window", "resetPrototypeMenuMode", &resetPrototypeMenuMode},
    {"Window", "pollPrototypeDialog", &pollPrototypeDialog},
    {"Window", "closePrototypeDialog", &closePrototypeDialog},
    {"Window", "askMessage", &askMessage},
    {"Window", "openMessageDialog", &openMessageDialog},
    {"Window", "askConfirm", &askConfirm},
    {"Window", "openConfirmDialog", &openConfirmDialog},
    {"Window", "askChoice", &askChoice},
    {"Window", "openChoiceDialog", &openChoiceDialog},
    {"Window", "askChoiceFrom", &askChoiceFrom},
    {"Window", "openChoiceDialogFrom", &openChoiceDialogFrom},
    {"Window", "askChoiceList", &askChoiceList},
    {"Window", "openChoiceListDialog", &openChoiceListDialog},
    {"Window", "askChoiceListFrom", &askChoiceListFrom},
    {"Window", "openChoiceListDialogFrom", &openChoiceListDialogFrom},
    {"Window", "askNumber", &askNumber},
    {"Window", "openNumberDialog", &openNumberDialog},
    {"Window", "showPrototypePopup", &showPrototypePopup},
    {"Window", "openSystemWindow", &openSystemWindow},
    {"Window", "openSystemChoiceWindow", &openSystemChoiceWindow},
    {"Window", "createSystemWindow", &createSystemWindow},
    {"Window", "showItemGetMessage", &showItemGetMessage},
    {"Window", "setSystemWindowChoiceDisabled", &setSystemWindowChoiceDisabled},
    {"Window", "isWaitingDecideOrCancel", &isWaitingDecideOrCancel},
    {"Window", "getSelectedItemIndex", &getSelectedItemIndex},
    {"Window", "getSelectedItemIndexById", &getSelectedItemIndexById},
    {"Window", "askChoiceMenu", &askChoiceMenu},
    {"Window", "showTalkLines", &showTalkLines},
    {"Window", "openChoiceMenu", &openChoiceMenu},
    {"Window", "getChoiceMenuAnswer", &getChoiceMenuAnswer},
    {"Window", "setSystemWindowPlacement", &setSystemWindowPlacement},
    {"Window", "showNotice", &showNotice},
    {"Window", "showTimedNotice", &showTimedNotice},
    {"Window", "openYesNoConfirm", &openYesNoConfirm<false, false>},
    {"Window", "openTutorialYesNoConfirm", &openYesNoConfirm<true, false>},
    {"Window", "openYesNoConfirmKeepOpen", &openYesNoConfirm<false, true>},
    {"Window", "openYesNoConfirmFull", &openYesNoConfirmFull},
    {"Window", "setMessageText", &setMessageText},
    {"Window", "showCinemaMessage", &showCinemaMessage},
    {"Window", "showSubLocationTitle", &showSubLocationTitle},
    {"Window", "showMirvashTitle", &showMirvashTitle},
    {"Window", "showPartyChangeMessage", &showPartyChangeMessage},
    {"Window", "snapshotPartyForChangeMessage", &snapshotPartyForChangeMessage},
    {"Window", "clearPartyChangeRecords", &clearPartyChangeRecords},
    {"Window", "showTipsAndWait", &showTipsAndWait},
    {"Window", "openTipsWindow", &openTipsWindow},
    {"Window", "showTipsText", &showTipsText},
    {"Window", "showTipsLines", &showTipsLines},
    {"Window", "setAutoTalkAutoHideFlag", &setAutoTalkAutoHideFlag},
    {"Window", "setSelectionIndex", &setSelectionIndex},
};

}  // namespace

// The table has static storage, so the pointer stays valid for the whole run.
const NativeRow* windowMessageRows() { return kRows; }
// Worked out from the array itself, so an added row is counted without another change.
std::size_t windowMessageRowCount() { return sizeof kRows / sizeof kRows[0]; }

}  // namespace vireo::lang::java::natives
