// The texts the kit shows: a text beginning with "$" is a text id, replaced by that id's text
// from the game's text tables; a caller's text marked for conversion is converted for the
// debug font first (the id lookup is then not used). The kit sits below the GUI, so both come
// through hooks the program sets at start-up; without them a text is shown as given, with
// one log line.
#pragma once
#include <cstdint>
#include <string>

namespace vireo::PrototypeMenu {

// The text of a "$" id (the "$" included) into out (at most size - 1 bytes and the
// terminator); the bytes copied, 0 when absent.
using MenuTextLookup = std::int32_t (*)(const char* id, char* out, std::int32_t size);
// The text converted into destination (null: only its length); the length, terminator left
// out.
using MenuTextConverter = std::int32_t (*)(char* destination, const char* text);
void setMenuTextLookup(MenuTextLookup lookup);
void setMenuTextConverter(MenuTextConverter converter);

// The text converted for the debug font (as given without a converter). Empty for null.
std::string convertMenuText(const char* text);
// The text a dialog or pop-up shows: with convert the caller's text converted; otherwise a
// "$" id's text (as given, with one log line, when nothing knows it). Empty for null.
std::string resolveMenuText(const char* text, std::int32_t convert);

}  // namespace vireo::PrototypeMenu
