// Ready-made dialogs built from menu descriptions: a selection list, a number entry, a
// message and an OK/Cancel confirmation. The builders make and open the dialog under the
// caller's name and return at once (the caller polls pollWindowResult); the modal forms build
// it as "#modal", hold the manager's modalLock while they wait in 32 ms polls and destroy it
// before answering. The modal forms never run on the thread that drives the menus.
//
// Texts as MenuText.h resolves them: a "$" text id becomes its text, a converted text is
// converted for the debug font.
#pragma once
#include <app/common/prototype/CallBack.h>
#include <app/common/prototype/MenuText.h>
#include <app/common/prototype/MenuValue.h>

#include <cstdint>
#include <string>

namespace vireo::PrototypeMenu {

// The number dialog's callback: one static instance serves every number dialog and always
// describes the one built last. onKey steps the value; onOpen and onChange write each digit
// button's text (in the drain, outside menuLock; they take it themselves).
class AskNumberCallback : public CallBack {
public:
    std::int32_t onKey(std::int32_t key, std::intptr_t step, std::intptr_t) override;
    void onOpen() override { onChange(); }
    void onChange() override;

    std::int32_t digits = 1;
    std::int32_t maximum = 0;
    std::int32_t value = 0;
    char windowName[kLabelSize] = {};  // as long as a window name label
};

AskNumberCallback& askNumberCallback();
// The static callback's value when given that object, else -1.
std::int32_t getAskNumberResult(const CallBack* callback);

// 0, or -1 without a manager or once menusClosed is set. A window of that name already there
// is not built again but is still placed, focused and opened.
std::int32_t buildSelectionDialog(const char* name, const char* title, const char* choices, std::int32_t defaultIndex,
                                  std::int32_t pad, std::int32_t convert);
std::int32_t buildNumberDialog(const char* name, const char* title, std::int32_t maximum, std::int32_t initial,
                               std::int32_t pad, std::int32_t convert);
std::int32_t buildMessageDialog(const char* name, const char* message, std::int32_t pad, std::int32_t convert);
std::int32_t buildConfirmDialog(const char* name, const char* message, std::int32_t pad, std::int32_t convert);

// The chosen index, -2 when cancelled, -1 on failure or shutdown.
std::int32_t askSelection(const char* title, const char* choices, std::int32_t defaultIndex, std::int32_t pad,
                          std::int32_t convert);
// The number; -1 when cancelled, on failure or shutdown.
std::int32_t askNumber(const char* title, std::int32_t maximum, std::int32_t initial, std::int32_t pad,
                       std::int32_t convert);
// 0 once confirmed; -1 on failure or shutdown.
std::int32_t showMessage(const char* message, std::int32_t pad, std::int32_t convert);
// 1 for OK, 0 for Cancel, -1 on failure or shutdown.
std::int32_t askConfirm(const char* message, std::int32_t pad, std::int32_t convert);

}  // namespace vireo::PrototypeMenu
