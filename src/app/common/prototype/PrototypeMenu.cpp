/*
 * Adapts the calls made by script natives to the menu, dialog and pop-up functions, keeping no
 * state of its own. The open calls build a named dialog that the script later polls and releases
 * by name, while the blocking calls go to the ask functions and return their answer directly.
 * Results pass through unchanged, apart from runPage and releaseDialog, which answer for
 * themselves.
 */
#include <app/common/prototype/PrototypeMenu.h>

#include <app/common/prototype/Dialogs.h>
#include <app/common/prototype/PrototypeMenuApi.h>

#include <app/common/prototype/Popups.h>

namespace vireo::PrototypeMenu {

// The debug-menu pages it would open belong to the debug viewer framework.
std::int32_t runPage(const char* page, std::int32_t) {
    // With a manager the call is logged and answered 0, so a script can tell it from kAbsent. A
    // null page is printed as an empty string because %s needs a real pointer.
    if (getPrototypeMenuManager() == nullptr) return kAbsent;
    debugPrintf("[prototype menu] runPage %s: no debug-menu pages\n", page != nullptr ? page : "");
    return 0;
}
std::int32_t setPosition(float x, float y, std::int32_t anchor) { return setMenuOrigin(x, y, anchor); }
// The mode is handed on as the row limit of lists, without a range check here.
std::int32_t setMode(std::int32_t mode) { return setListRowLimit(mode); }
// Meant to be called repeatedly: kResultRunning comes back while the window has no answer.
std::int32_t pollDialog(const char* name) { return pollWindowResult(name); }
// Answers 0 whether or not a window of that name existed, so releasing twice is harmless to the
// script.
std::int32_t releaseDialog(const char* name) {
    destroyWindowByName(name);
    return 0;
}
// The script side's dialogs open on pad 0; its value argument is not used.
std::int32_t openMessageDialog(const char* name, const char* text, std::int32_t, std::int32_t convert) {
    return buildMessageDialog(name, text, 0, convert);
}
// The unnamed parameter keeps the script's argument order; the 0 passed on is the pad.
std::int32_t openConfirmDialog(const char* name, const char* text, std::int32_t, std::int32_t convert) {
    return buildConfirmDialog(name, text, 0, convert);
}
std::int32_t openChoiceDialog(const char* name, const char* text, const char* choices, std::int32_t start,
                              std::int32_t, std::int32_t convert) {
    return buildSelectionDialog(name, text, choices, start, 0, convert);
}
std::int32_t openNumberDialog(const char* name, const char* text, std::int32_t digits, std::int32_t initial,
                              std::int32_t, std::int32_t convert) {
    return buildNumberDialog(name, text, digits, initial, 0, convert);
}
// Takes no name, so there is nothing for the script to poll or release afterwards.
std::int32_t askMessageBlocking(const char* text, std::int32_t, std::int32_t convert) {
    return showMessage(text, 0, convert);
}
std::int32_t askConfirmBlocking(const char* text, std::int32_t, std::int32_t convert) {
    return askConfirm(text, 0, convert);
}
std::int32_t askChoiceBlocking(const char* text, const char* choices, std::int32_t start, std::int32_t,
                               std::int32_t convert) {
    return askSelection(text, choices, start, 0, convert);
}
std::int32_t askNumberBlocking(const char* text, std::int32_t digits, std::int32_t initial, std::int32_t,
                               std::int32_t convert) {
    return askNumber(text, digits, initial, 0, convert);
}
// The reference word is the message's lifetime in milliseconds; a script's null gives none,
// so the message stays until it is closed by name.
std::int32_t showPopup(std::int32_t x, std::int32_t y, const char* text, std::uint32_t reference,
                       std::int32_t convert) {
    // Zero is replaced because it would be a lifetime of no milliseconds. A reference above
    // 0x7FFFFFFF turns negative in the cast, so 0xFFFFFFFF also becomes -1 and keeps the message
    // open.
    return showPopupMessage(x, y, text, reference == 0 ? -1 : static_cast<std::int32_t>(reference), convert);
}

}  // namespace vireo::PrototypeMenu
