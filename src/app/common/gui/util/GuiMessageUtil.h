// Polling a system message window through its screen id: the id is the screen's handle, set
// to -1 once the window is gone or its answer has been taken.
#pragma once
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {
struct MaterialList;
class GuiMessageWindow;
}

namespace vireo::gui::util {

// A tutorial message: an auto-destroying message window placed by the two placement types,
// drawn on layer 3, opened taking input (at once or through its opening); its id, or -1.
std::int32_t openTutorialMessage(const char* textId, std::int32_t placementX, std::int32_t placementY,
                                 bool immediate);
// A system message window of the text or "$" id, centred, on draw layer 6 with flag 0x80,
// closed for its caller to open; its id, or -1. The text form takes a ready text, never
// split into choices.
std::int32_t openSystemMessage(const char* text);
std::int32_t openSystemMessageText(const char* text);
// A question of the menus: a system message window of the text or "$" id with its choices
// (split by "|"), the cursor on the initial choice, set up as openSystemMessage's (centred,
// draw layer 6, flag 0x80) so that it shows under a menu's model layer, with the listener and
// its data; a listener makes it destroy itself when closed. Closed, for its caller to open;
// null when none could be made.
GuiMessageWindow* openSystemMessageWithListener(const char* text, GuiProduct::CommandListener* listener,
                                                void* data, std::int32_t initialChoice);
// openSystemMessage made auto-destroying and opened at once, taking input; its id, or -1.
std::int32_t showSystemMessage(const char* textId);
// What a downgrade returned: unless a notice is already shown, a notice of type 15 (flag set)
// or 20 with the text, until closed, on draw layer 4 with its sound, holding the returned
// materials' frame; the notice keeps running, draws on layer 3 and takes the focus. Its id,
// or -1.
std::int32_t showDowngradeItems(const char* textId, const MaterialList& materials, bool flag);
// true (id becomes -1) when no screen has the id; false while it exists.
bool isMessageGone(std::int32_t& id);
// -1 while the window is missing or undecided (the id kept); once decided the window destroys
// itself when closed, the id becomes -1 and the chosen index is returned.
std::int32_t takeMessageChoice(std::int32_t& id);
// A tutorial question: the text id made a yes/no question (the choices of "$restart_04"),
// centred, kept running while the main menu holds the other screens still (else it loses the
// focus and stands frozen), opened at once taking input; its id, or -1. The answer is read
// with takeTutorialAnswer, which lets the window go.
std::int32_t openTutorialQuestion(const char* textId);
// A tutorial question's answer: -1 while it is open; 0 for the first choice; 1 otherwise. A
// cancelled question, or one gone from under its asker, answers as the second choice, so
// that the tutorial ends instead of waiting for ever. The id becomes -1 once answered.
std::int32_t takeTutorialAnswer(std::int32_t& id);

}  // namespace vireo::gui::util
