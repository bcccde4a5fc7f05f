// The tokenizer of the sound layout text. Separators are blank, tab, ",", "=", "[", "]", "("
// and ")" and the full-width space (0x81 0x40); a Shift-JIS lead byte carries the next byte
// into the token untested. Each token is cut out of the line in place (a zero over its
// separator). One position is shared, so one layout text is read at a time (the readers run
// under the global sound lock).
#pragma once
#include <cstdio>

namespace Varn::Kiva::Engine::Sd::Layout {
class LayoutManager;
class SoundPage;
}  // namespace Varn::Kiva::Engine::Sd::Layout

namespace Varn::Kiva::Engine::Sd::Layout::LayoutText {

// Lines are read into a buffer of this many bytes; a longer line comes in pieces.
inline constexpr int kLineBufferSize = 8192;

// Given a line, starts there; given null, continues after the last token. Null at the end.
char* NextToken(char* line);

// The next token of the line as a number (atoi / atof); false when the line has none.
bool NextInt(int& out);
bool NextFloat(float& out);

// The whole layout: its head, every page in the manager's order, its end. False when a page
// (or one of its objects) fails; what was written stays.
bool WriteLayout(LayoutManager& manager, std::FILE* file);
// Reads page blocks into the manager until "EndOfSoundLayout" or the end of the file. False
// when a line holds no token, a known key lacks its value, an object cannot be created or a
// page cannot be had; what was read before stays registered.
bool ReadLayout(LayoutManager& manager, std::FILE* file);
// One page block, after its "PageID" line, until "EndOfSoundPage".
bool ReadPage(SoundPage& page, std::FILE* file);

}  // namespace Varn::Kiva::Engine::Sd::Layout::LayoutText
