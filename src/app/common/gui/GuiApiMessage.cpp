// The facade's system windows and confirmation dialogs.
#include <app/common/gui/GuiApi.h>

#include <app/common/gui/GuiString.h>
#include <app/common/gui/product/GuiMessageWindow.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Memory/SaidOnce.h>

#include <cstdio>

namespace vireo::gui::api {
namespace {

// Asks the product for its message window interface before casting, so the cast is never applied
// to an arbitrary product. Callers read null as either no product or a product of another type.
GuiMessageWindow* messageWindowOf(GuiProduct* product) {
    return product ? static_cast<GuiMessageWindow*>(product->getAccessor(kAccessMessageWindow)) : nullptr;
}

// The open operation of a system window: mode 2 shows its text without input.
void openWindow(GuiManager* manager, std::int32_t id, std::int32_t mode) {
    // The second argument of open is true for every mode except text only, so the confirmation
    // dialog's mode 4 is opened with it set. An id that finds no product is passed over.
    if (GuiProduct* product = manager->findProduct(id, false))
        product->open(false, mode != std::int32_t(GuiMessageWindow::kModeTextOnly));
}

}  // namespace

// Creates the window but does not open it. The literal 0 stands in the place where
// createMessageWindow passes its option1, so that option cannot be set for a named window. Returns
// -1 without a manager.
std::int32_t createSystemWindow(const FixedName& name, std::int32_t x, std::int32_t y, std::int32_t width,
                                std::int32_t height, const char* text, bool front, std::int32_t option2,
                                float displayTime, std::int32_t option3, std::int32_t option4, std::int32_t kind) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    return manager->createNamedSystemMessage(name.c_str(), x, y, width, height, text, front, displayTime, 0, option2,
                                             option3, option4, false, kind);
}

// Does the work of createSystemWindow and then opens the result, with one hold across both steps.
// option3 has two uses: it goes into the creation call and then decides, as the mode, how
// openWindow opens the window. The id is returned whether or not the product was found for
// opening.
std::int32_t openSystemWindow(const FixedName& name, std::int32_t x, std::int32_t y, std::int32_t width,
                              std::int32_t height, const char* text, bool front, std::int32_t option2,
                              float displayTime, std::int32_t option3, std::int32_t option4, std::int32_t kind) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    const std::int32_t id = manager->createNamedSystemMessage(name.c_str(), x, y, width, height, text, front,
                                                              displayTime, 0, option2, option3, option4, false, kind);
    openWindow(manager, id, option3);
    return id;
}

// The choices arrive as an array with a count rather than inside the text. There is no width
// parameter, and heightValue goes to the creation call near its end, after the options. Mind the
// order there: option2 comes before displayTime, the reverse of createNamedSystemMessage.
std::int32_t openSystemWindowItems(const FixedName& name, std::int32_t x, std::int32_t y, const char* text,
                                   const char* const* choices, std::int32_t count, bool front, std::int32_t option2,
                                   float displayTime, std::int32_t option3, std::int32_t option4,
                                   std::int32_t heightValue, std::int32_t kind) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    const std::int32_t id = manager->createNamedChoiceMessage(name.c_str(), x, y, text, choices, count, front, option2,
                                                              displayTime, option3, option4, heightValue, kind);
    openWindow(manager, id, option3);
    return id;
}

// Like openSystemWindow with the kind fixed at 0, but with a placement as well.
std::int32_t openSystemWindowPlaced(const FixedName& name, std::int32_t x, std::int32_t y, std::int32_t width,
                                    std::int32_t height, const char* text, bool front, std::int32_t option2,
                                    float displayTime, std::int32_t option3, std::int32_t option4,
                                    std::int32_t horizontal, std::int32_t vertical) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    const std::int32_t id = manager->createNamedSystemMessage(name.c_str(), x, y, width, height, text, front,
                                                              displayTime, 0, option2, option3, option4, false, 0);
    // Set between creation and opening, so the window already has its placement when it opens. The
    // call takes the manager's hold again inside this one, so the hold has to allow nesting on one
    // thread.
    setMessagePlacement(id, horizontal, vertical);
    openWindow(manager, id, option3);
    return id;
}

// The unnamed variant: the window can be reached later only through the returned id, not through
// the lookups by name in this group. It does not open the window.
std::int32_t createMessageWindow(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                 const char* text, bool front, float displayTime, std::int32_t option1,
                                 std::int32_t option2, std::int32_t kind) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    return manager->createSystemMessage(x, y, width, height, text, front, displayTime, option1, option2, 0, 0, false,
                                        kind);
}

std::int32_t openMessageWindow(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                               const char* text, bool front, std::int32_t option2, float displayTime,
                               std::int32_t kind) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    // option1 is fixed at 0 here; a caller that needs it has to create the window and open it
    // separately.
    const std::int32_t id = createMessageWindow(x, y, width, height, text, front, displayTime, 0, option2, kind);
    // Opens with the second argument always true, whereas openWindow derives it from the mode.
    if (GuiProduct* product = manager->findProduct(id, false)) product->open(false, true);
    return id;
}

// Resolves the text through GuiString before handing it over, with a nonzero option turning on the
// second argument of set. Null text is treated as empty and so clears the message. An id that is
// not a message window changes nothing.
void setMessageText(std::int32_t id, const char* text, std::int32_t option) {
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    GuiManagerHold hold(manager);
    GuiMessageWindow* window = messageWindowOf(manager->findProduct(id, false));
    if (!window) return;
    GuiString resolved;
    resolved.set(text ? text : "", option != 0);
    window->setText(resolved.text());
}

// The result is always 0 and tells nothing about success.
std::int32_t setMessagePlacement(std::int32_t id, std::int32_t horizontal, std::int32_t vertical) {
    // -1 is what the create and open functions return on failure, so their result can be passed on
    // without a test.
    if (id == -1) return 0;
    GuiManager* manager = getGuiManager();
    if (!manager) return 0;
    GuiManagerHold hold(manager);
    if (GuiMessageWindow* window = messageWindowOf(manager->findProduct(id, false)))
        window->setPlacement(horizontal, vertical);
    return 0;
}

// The flag test comes before choiceCount, so only windows built with choices are asked for it.
// With 3 choices, indices 0 to 2 are accepted and 3 or -1 is ignored. The parameter says disabled
// while the window stores enabled, hence the negation.
void setMessageChoiceDisabled(const FixedName& name, std::int32_t index, bool disabled) {
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    GuiManagerHold hold(manager);
    GuiMessageWindow* window = messageWindowOf(manager->findProductByName(name.c_str(), false));
    if (window && (window->windowFlags & GuiMessageWindow::kWindowChoices) && index >= 0 &&
        index < window->choiceCount())
        window->setChoiceEnabled(index, !disabled);
}

// Switches only the kWindowSaveData bit and keeps the window's other flags, which
// setMessageChoiceDisabled and the confirmation mark depend on.
void setMessageWindowRebuildable(std::int32_t id, bool on) {
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    GuiManagerHold hold(manager);
    if (GuiMessageWindow* window = messageWindowOf(manager->findProduct(id, false))) {
        if (on)
            window->windowFlags |= GuiMessageWindow::kWindowSaveData;
        else
            window->windowFlags &= ~GuiMessageWindow::kWindowSaveData;
    }
}

// A missing manager, product or message window counts as finished, so a loop waiting for the
// message ends when the window has gone.
bool isMessageFinishedByName(const FixedName& name) {
    GuiManager* manager = getGuiManager();
    if (!manager) return true;
    GuiManagerHold hold(manager);
    GuiMessageWindow* window = messageWindowOf(manager->findProductByName(name.c_str(), false));
    return !window || window->isFinished(true);
}

// The opposite of isMessageFinishedByName for an existing window, but stricter about its argument:
// an unknown name or a product of another type is reported as an error. Both cases still return
// false, so a caller does not wait on them.
bool isWaitingDecideOrCancel(const FixedName& name) {
    GuiManager* manager = getGuiManager();
    if (!manager) return false;
    GuiManagerHold hold(manager);
    GuiProduct* product = manager->findProductByName(name.c_str(), false);
    if (!product) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "isWaitingDecideOrCancel プロダクト<%s>が見つかりません",
                         name.c_str());
        return false;
    }
    GuiMessageWindow* window = messageWindowOf(product);
    if (!window) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "isWaitingDecideOrCancel はシステムウインドウ専用です");
        return false;
    }
    return !window->isFinished(true);
}

// Gives the choice only once the window has finished, so -1 means either still open or not found.
std::int32_t getSelectedItemIndexById(std::int32_t id) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    GuiMessageWindow* window = messageWindowOf(manager->findProduct(id, false));
    return window && window->isFinished(true) ? window->selectedIndex() : -1;
}

// Unlike the variant by id, this does not check that the window has finished: it returns the
// current selection even while the player may still move it. Call isWaitingDecideOrCancel first
// when a final answer is needed. Wrong names and types are reported and give -1.
std::int32_t getSelectedItemIndex(const FixedName& name) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    GuiProduct* product = manager->findProductByName(name.c_str(), false);
    if (!product) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "getSelectedItemIndex プロダクト<%s>が見つかりません",
                         name.c_str());
        return -1;
    }
    GuiMessageWindow* window = messageWindowOf(product);
    if (!window) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "getSelectedItemIndex は選択肢つきシステムウインドウ専用です");
        return -1;
    }
    return window->selectedIndex();
}

// Builds one string of message, yes and no, opens it as a system window in mode 4, then centres
// and marks it through the returned id. A modal dialog passes 0 as option4 and any other passes 1.
// conversion affects only the message; the two answers are always looked up from their text ids.
std::int32_t openConfirmWindow(const char* text, bool tutorial, std::int32_t conversion, bool modal, bool front,
                               bool mark, std::int32_t kind) {
    // Every confirmation dialog shares this name, so a lookup by name cannot tell two of them
    // apart; the returned id can.
    static const FixedName kName = FixedName::fromText("cn-atconfirm");
    GuiString message, yes, no;
    message.set(text ? text : "", conversion != 0);
    yes.set(tutorial ? "$fl_tutorial" : "$chpt_save_yes");
    no.set(tutorial ? "$fl_tutorials" : "$chpt_save_no");
    char joined[512];
    // The bar separates the message from the two choices, giving a form such as Save?|Yes|No. The
    // buffer holds 511 bytes and a terminator, and the choices come last, so the message must
    // leave room for them.
    std::snprintf(joined, sizeof joined, "%s|%s|%s", message.text(), yes.text(), no.text());
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    // Covers creation, opening, placement and marking together; the functions called below take
    // their own holds inside it.
    GuiManagerHold hold(manager);
    // The texts are resolved: the window takes the joined text as it is.
    const std::int32_t id = openSystemWindow(kName, 0, 0, 64, 3, joined, front, 0, 0.0f, 4, modal ? 0 : 1, kind);
    if (id < 0) return id;
    // The window is created at 0, 0, so this placement decides where it ends up.
    setMessagePlacement(id, 1, 1);
    // Looked up again by id because openSystemWindow returns no pointer.
    if (mark)
        if (GuiMessageWindow* window = messageWindowOf(manager->findProduct(id, false)))
            window->windowFlags |= GuiMessageWindow::kWindowMarked;
    return id;
}

// The flags come in a different order from openConfirmWindow, where tutorial is second and modal
// follows conversion. They are all bool, so a swapped pair would compile without complaint.
std::int32_t openYesNoDialog(const char* text, bool modal, bool front, bool tutorial, bool mark, std::int32_t kind) {
    return openConfirmWindow(text, tutorial, 0, modal, front, mark, kind);
}

// Differs from openYesNoDialog only in passing 1 for conversion, which turns on the second
// argument of GuiString::set for the message.
std::int32_t openYesNoDialogConverted(const char* text, bool modal, bool front, bool tutorial, bool mark,
                                      std::int32_t kind) {
    return openConfirmWindow(text, tutorial, 1, modal, front, mark, kind);
}

// Returns -1 in every case; the notice is logged only when a manager exists, and only for the
// first such call.
std::int32_t createChoiceMenu(std::int32_t, std::int32_t, const char*, const char*, std::int32_t, std::int32_t) {
    if (!getGuiManager()) return -1;
    static Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[GUI] no choice menu screen in this build: absent\n");
    return -1;
}

// Holds the manager over creation and opening, then returns the id from createChoiceMenu, which is
// -1 at present.
std::int32_t openChoiceMenu(std::int32_t a, std::int32_t b, const char* text, const char* secondText, std::int32_t c,
                            std::int32_t index) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    const std::int32_t id = createChoiceMenu(a, b, text, secondText, index, c);
    if (GuiProduct* product = manager->findProduct(id, false)) product->open(false, true);
    return id;
}

// Only a menu that is found and has reached kClosed counts as settled. A missing manager, product
// or menu reads as pending, the reverse of isMessageFinishedByName, so the two cannot be exchanged
// in a waiting loop.
bool isChoicePending(std::int32_t id) {
    GuiManager* manager = getGuiManager();
    if (!manager) return true;
    GuiManagerHold hold(manager);
    GuiProduct* product = manager->findProduct(id, false);
    GuiProduct* menu = product ? product->getAccessor(kAccessChoiceMenu) : nullptr;
    return !menu || menu->stateByte() != GuiProduct::kClosed;
}

std::int32_t getChoiceResult(std::int32_t id) {
    (void)id;
    // Only a choice menu or a title menu has a result, and neither screen exists yet.
    return -1;
}

}  // namespace vireo::gui::api
