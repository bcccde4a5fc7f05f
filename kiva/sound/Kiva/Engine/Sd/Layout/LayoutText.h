// The tokenizer of the sound layout text. Separators are blank, tab, ",", "=", "[", "]", "("
// and ")" and the full-width space (0x81 0x40); a Shift-JIS lead byte carries the next byte
// into the token untested. Each token is cut out of the line in place (a zero over its
// separator). One position is shared, so one layout text is read at a time (the readers run
// under the global sound lock).
#pragma once
#include <cstdio>

namespace Varn::Kiva::Engine::Sd::Layout::LayoutText {

// Given a line, starts there; given null, continues after the last token. Null at the end.
char* NextToken(char* line);

// The next token of the line as a number (atoi / atof); false when the line has none.
bool NextInt(int& out);
bool NextFloat(float& out);

inline constexpr int kLineSize = 8192;

// The next line that counts into buffer (kLineSize bytes): one trailing line feed and then
// one carriage return are cut; empty lines and ";" comments are skipped; a longer line
// comes in pieces. Null at the end of the file.
char* ReadLine(std::FILE* file, char* buffer);

}  // namespace Varn::Kiva::Engine::Sd::Layout::LayoutText
