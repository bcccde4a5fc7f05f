// Text rewrites of the configuration screens over resolved texts (game text bytes, two-byte
// characters led by a byte of 0x80 or more): the credit text's line breaks and the cuts of the
// help and value texts. All walk by characters, so a byte pair across two characters never
// matches, and all stop at the terminator.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vireo::gui::util {

// Languages the cuts tell apart.
constexpr std::int32_t kCutJapanese = 0, kCutItalian = 3, kCutTraditionalChinese = 10;

// Copies text into out (at most size - 1 bytes and the terminator) with every "@r" as CR LF;
// the source is left as it is. The bytes written; 0 (out empty) for a null text or size 0.
std::size_t copyWithLineBreaks(char* out, std::size_t size, const char* text);

// Help texts: the text ends after its first sentence by language (Japanese after the first
// full-width full stop when more text follows, traditional Chinese likewise, Italian at the
// first " (" which becomes ".", the others after the stop of the first ". "). True when cut.
bool cutFirstSentence(char* text, std::int32_t language);

// Value texts: the text ends at the language's opening parenthesis (full-width for Japanese
// and traditional Chinese, " (" for the others). True when cut.
bool cutAtOpeningParenthesis(char* text, std::int32_t language);

}  // namespace vireo::gui::util
