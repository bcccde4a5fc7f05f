// The game's multibyte text as the GUI handles it, and its conversions to and from UTF-16.
// The encoding follows the language setting: Shift_JIS (code page 932, double-byte codes
// only) for Japanese and UTF-8 for every other language; Japanese until the region settings
// are ready. Texts are zero-terminated. Any thread.
#pragma once
#include <cstdint>

namespace vireo::gui {

enum class TextEncoding { ShiftJis, Utf8 };

TextEncoding currentTextEncoding();

// Bytes of the character that starts at text: 0 at the terminator, never past it. In
// Shift_JIS a byte with the top bit set starts a two-byte character; in UTF-8 the lead byte
// gives the length.
std::int32_t textCharacterLength(const char* text, TextEncoding encoding);

// UTF-16 units of the text. With out, writes at most capacity - 1 units and a terminator.
// Returns the units written, or without out the units the whole text gives. A code with no
// UTF-16 unit becomes '?'.
std::int32_t textToUtf16(const char* text, char16_t* out, std::int32_t capacity, TextEncoding encoding);

// The first count units of units (fewer when a 0 unit comes first) as multibyte text: at
// most capacity - 1 bytes, never half a character, then a terminator. Units the encoding
// cannot hold (and surrogates) are left out. Returns the bytes written.
std::int32_t utf16ToText(const char16_t* units, std::int32_t count, char* out, std::int32_t capacity,
                         TextEncoding encoding);

}  // namespace vireo::gui
