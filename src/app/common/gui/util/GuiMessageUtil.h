// Polling a system message window through its screen id: the id is the screen's handle, set
// to -1 once the window is gone or its answer has been taken.
#pragma once
#include <cstdint>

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
// true (id becomes -1) when no screen has the id; false while it exists.
bool isMessageGone(std::int32_t& id);
// -1 while the window is missing or undecided (the id kept); once decided the window destroys
// itself when closed, the id becomes -1 and the chosen index is returned.
std::int32_t takeMessageChoice(std::int32_t& id);

}  // namespace vireo::gui::util
