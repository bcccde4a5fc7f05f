// The game's text encoding of each language and its conversions. Japanese and the Western
// languages share one Shift-JIS-shaped scheme (the program's Shift-JIS table, the private
// icon rows of leads 0xF0, 0xF1, 0xF2 and 0xF9, the pen positions 0xFF40-0xFFFF and the Latin
// row of lead 0x85 for the Windows-1252 letters); Korean, Simplified and Traditional Chinese
// use code pages 949, 936 and 950 (GuiCodePage.h) with their Latin row of lead 0x80. A byte
// below 0x80 is one character; a byte of 0x80 or more and the next byte are one code; a lead
// whose next byte is the terminating NUL ends the text and is dropped. Decoding writes U+25A1
// for what it cannot convert, encoding the language's hollow square. The forms without a
// language use the current one (0 before the region settings are ready). Outputs may be null
// to ask for the length; every output is terminated; lengths leave the terminator out.
#pragma once
#include <cstdint>

namespace vireo::gui::util {

constexpr char16_t kUnconvertibleUnit = 0x25A1;

std::int32_t currentTextLanguage();

// One code (byte, or lead << 8 | trail) to its UTF-16 unit, 0 when it has none; and back.
std::uint16_t decodeTextCode(std::int32_t language, std::uint32_t code);
std::uint32_t encodeTextUnit(std::int32_t language, char16_t unit);

// Bytes of the character at text: 0 at the terminator, 2 for a lead and its trail, else 1
// (a lead before the terminator is one byte).
std::int32_t textCharacterLength(const char* text);

std::int32_t textToWide(char16_t* out, const char* text);
std::int32_t textToWide(char16_t* out, const char* text, std::int32_t language);
// At most capacity - 1 units and the terminator; the units written (capacity 0 or less: 0).
std::int32_t textToWide(char16_t* out, std::int32_t capacity, const char* text, std::int32_t language);

std::int32_t wideToText(char* out, const char16_t* wide);
std::int32_t wideToText(char* out, const char16_t* wide, std::int32_t language);
// The first count units (fewer when a 0 unit comes first) into at most capacity - 1 bytes and
// the terminator, never half a code; the bytes written (capacity 0 or less: 0).
std::int32_t wideToText(char* out, std::int32_t capacity, const char16_t* wide, std::int32_t count,
                        std::int32_t language);

// UTF-8 (invalid sequences U+25A1) to the game's encoding of the current language, and back.
std::int32_t utf8ToText(char* out, const char* utf8);
std::int32_t textToUtf8(char* out, const char* text);

// The game's text of the current language as the debug font draws it, in Shift_JIS: each
// code becomes its Shift_JIS code, "?" where Shift_JIS has none (or the code no character);
// pen positions (lead 0xFF) draw nothing and go; bytes below 0x80 stay. With a null
// destination only the length; the length, terminator left out (a null text is empty).
std::int32_t convertMenuText(char* destination, const char* text);

// A new copy of utf8 in the game's text of the current language, terminated, from the GUI
// heap (null text: an empty copy); null when no block can be had. The caller owns it and
// gives it back with freeOwnedText.
char* copyFromUtf8(const char* utf8);
// Frees the copy *owner holds (null is ignored) and clears the owner word.
void freeOwnedText(char** owner);

}  // namespace vireo::gui::util
