// The tokenizer of the sound layout text. Separators are blank, tab, ",", "=", "[", "]", "("
// and ")" and the full-width space (0x81 0x40); a Shift-JIS lead byte carries the next byte
// into the token untested. Each token is cut out of the line in place (a zero over its
// separator). One position is shared, so one layout text is read at a time (the readers run
// under the global sound lock).
#pragma once

namespace Varn::Kiva::Engine::Sd::Layout::LayoutText {

// Given a line, starts there; given null, continues after the last token. Null at the end.
char* NextToken(char* line);

// The next token of the line as a number (atoi / atof); false when the line has none.
bool NextInt(int& out);
bool NextFloat(float& out);

}  // namespace Varn::Kiva::Engine::Sd::Layout::LayoutText
