// Text routines of the story texts (subtitles, the talk log, the credit roll). Texts are in the
// game's encoding: a byte with the high bit set leads a two-byte character, and every walk
// stops at the terminator, also right after a lead byte.
#pragma once
#include <cstdint>

namespace vireo::gui {
class IGuiFieldInterface;
}

namespace vireo::gui::util {

// Rewrites the area's special two-byte characters in place (language and area as given, or
// the current ones; an area not yet set changes nothing): area 2 turns 0xA1 0xA7 into
// (L, 'S') and 0xA1 0xA8 into (L, 'T'), L 0x80 in languages 8-10 and 0x85 otherwise; areas 5
// and 6 in languages 8-10 move lead 0x85 to 0x80. Null is taken as empty.
void localizeSpecialCodes(char* text, std::int32_t language, std::int32_t area);
void localizeSpecialCodes(char* text);

// One line from *cursor into buffer: up to a newline (consumed) or the end, carriage returns
// dropped, at most length - 1 bytes, terminated and localised; *cursor is left after what was
// read. A length of 0 (or a null buffer or cursor) writes nothing and leaves the cursor.
char* readTextLine(char* buffer, std::int32_t length, const char** cursor);

// The subtitle speaker's name text of a "$" id whose last two characters are a speaker code,
// null otherwise.
const char* speakerTextIdForCode(const char* textId);

// The talk log's speaker of a "$" id longer than 10 characters: the code at 10 when its second
// character is 'm' or 'z', else at 13; a code not wholly inside the id (the first 16 bytes) is
// no code. -1 without one.
std::int32_t speakerIndexForTextId(const char* textId);

// A subtitle that is drawn even with subtitles switched off: the "r_txt_opt" sheet has a row
// of the text id (first 16 bytes) whose first byte has bit 0 set, or the field text record of
// the id less its first character has an all-zero linked name. False without either.
bool isForcedSubtitle(const char* textId, IGuiFieldInterface* field);

}  // namespace vireo::gui::util
