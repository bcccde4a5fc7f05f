// The tokenizer of the sound layout text. Separators are blank, tab, ",", "=", "[", "]", "("
// and ")" and the full-width space (0x81 0x40); a Shift-JIS lead byte carries the next byte
// into the token untested. Each token is cut out of the line in place (a zero over its
// separator). One position is shared, so one layout text is read at a time (the readers run
// under the global sound lock).
#pragma once
#include <cstdio>

namespace Varn::Kiva::Engine::Sd::Layout::LayoutText {

// Lines are read into a buffer of this many bytes; a longer line comes in pieces.
inline constexpr int kLineBufferSize = 8192;

// Given a line, starts there; given null, continues after the last token. Null at the end.
char* NextToken(char* line);

// The next token of the line as a number (atoi / atof); false when the line has none.
bool NextInt(int& out);
bool NextFloat(float& out);

// What NextLine found: a line with its first token, a line with nothing to read (a comment
// or an empty line), or the end of the file.
enum class Line { kToken, kSkip, kEnd };

// Reads the next line into buffer (kLineBufferSize bytes) and starts the tokenizer on it; a
// line of separators alone has no token (null).
Line NextLine(std::FILE* file, char* buffer, char*& token);

}  // namespace Varn::Kiva::Engine::Sd::Layout::LayoutText
