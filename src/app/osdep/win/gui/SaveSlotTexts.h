// The numbers the save and load screen picks out of a slot's description text ("$ps3svstr0"
// formatted with the play time "%03d:%02d:%02d"). Both read the text only up to its
// terminator, whatever it holds, and end out with two zero bytes (a GUI text's parts list).
#pragma once

namespace vireo::gui {

constexpr int kPlayTimeTextSize = 11;    // nine characters and two zero bytes
constexpr int kSlotNumberTextSize = 4;   // two digits and two zero bytes

// The first three digits followed by ":" and the (at most nine) characters from there; a
// longer run of digits counts its last three. No such place: an empty text. Null text: empty.
void extractPlayTime(const char* text, char out[kPlayTimeTextSize]);

// The first digit of text and at most one digit directly after it; none: an empty text.
// Returns out.
char* extractSlotNumber(const char* text, char out[kSlotNumberTextSize]);

}  // namespace vireo::gui
