// Conversions between UTF-8, UTF-16 (16-bit units, no surrogate pairs) and the
// double-byte codes of code page 932, for the GUI's texts and fonts.
// All functions are thread-safe. Texts are zero-terminated; the converters that take an
// optional output write nothing when it is null, so callers ask for the length first and
// then pass a buffer of length + 1 units or bytes.
#pragma once
#include <cstdint>

namespace Gf {

// One character of 1 to 3 bytes into *out. Returns the bytes consumed; a byte that starts
// no valid 1-3 byte form gives 0 and consumes 1. Never reads past a terminating zero.
int utf8DecodeChar(char16_t* out, const char* bytes);

// Decodes the text; each character that decodes to 0 becomes `replacement`. With out,
// writes the units and a terminating 0. Returns the unit count without the terminator.
int utf8ToUtf16(char16_t* out, const char* text, char16_t replacement);

// Encodes one unit into out (1 byte below 0x80, 2 below 0x800, else 3; no terminator).
int utf8EncodeChar(char* out, char16_t unit);

// Encodes the units; with out, writes the bytes and a terminating 0. Returns the byte
// count without the terminator.
int utf16ToUtf8(char* out, const char16_t* units);

// Code below 0x80: itself. lead << 8 | trail with lead 0x81-0x9F or 0xE0-0xEA and trail
// 0x40-0xFC except 0x7F: the code page 932 character. Anything else, or an unassigned
// code: 0. Single-byte half-width katakana are not converted (0).
char16_t sjisToUtf16(std::uint16_t code);

// The inverse over the same codes: units below 0x80 as they are; otherwise the double-byte
// code of those rows, or 0 when the unit has none there.
std::uint16_t utf16ToSjis(char16_t unit);

}  // namespace Gf
