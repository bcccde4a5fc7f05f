// Code page 932 (Windows Shift_JIS) and UTF-16 (char16_t units, no surrogate pairs in
// code page 932). The tables are generated at build time from iconv's CP932 converter,
// so results match `iconv -f CP932 -t UTF-16LE` and its reverse. Thread-safe, no state.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat::text {

// A code is one byte, or lead << 8 | trail for a double-byte character.
// Returns the unit, or 0 when the code has no mapping (code 0 itself gives 0 too).
char16_t cp932ToUtf16(std::uint16_t code);

// Returns the code (one byte, or lead << 8 | trail), or 0 when the unit has no mapping.
// Where several codes share a unit, the one iconv writes is returned.
std::uint16_t utf16ToCp932(char16_t unit);

// Writes the UTF-8 form of one unit (1 to 3 bytes, no terminator) and returns its length.
std::size_t putUtf8(char16_t unit, char* out);

// Decodes length bytes of UTF-8 (a clipboard's or another program's text). A well-formed
// sequence gives its unit, or a surrogate pair past U+FFFF; any other byte (an overlong form,
// a surrogate, a cut or stray byte) gives one replacement unit and decoding goes on at the
// next byte. Writes at most outCapacity units (out may be null) and no terminator; returns
// the number of units the whole text needs.
std::size_t decodeUtf8(const char* bytes, std::size_t length, char16_t* out, std::size_t outCapacity,
                       char16_t replacement);

// The count of leading bytes of length that are well-formed UTF-8 (ASCII and NUL included):
// length for a whole UTF-8 text, else the offset of the first byte no sequence covers (an
// overlong form, a surrogate, a code past U+10FFFF, a cut or stray byte).
std::size_t utf8Prefix(const char* bytes, std::size_t length);

// True when the byte starts a double-byte code.
bool isCp932LeadByte(std::uint8_t byte);

// Decodes length bytes. A code without a mapping, or a lead byte at the very end, gives
// one replacement unit. Writes at most outCapacity units (out may be null) and no
// terminator; returns the number of units the whole text needs.
std::size_t decodeCp932(const char* bytes, std::size_t length, char16_t* out, std::size_t outCapacity,
                        char16_t replacement);

// Encodes count units. A unit without a mapping becomes the replacement byte. A code
// never gets cut: writing stops before one that does not fit. Writes at most outCapacity
// bytes (out may be null) and no terminator; returns the bytes the whole text needs.
std::size_t encodeCp932(const char16_t* units, std::size_t count, char* out, std::size_t outCapacity,
                        char replacement);

// Log text to UTF-8, for a terminal or a text file. The program's texts mix its own UTF-8
// messages with code page 932 bytes held in data and tables, so a well-formed UTF-8
// sequence (no overlong form, surrogate or code past U+10FFFF) passes through as it is and
// any other byte starts a code page 932 code, written as UTF-8 (U+FFFD for a code without
// mapping). Converts from the start of in until the next character would not fit
// outCapacity, never cutting one; *consumed gets the input bytes used (fewer than length
// only when out is full). Returns the bytes written; no terminator.
std::size_t logTextToUtf8(const char* in, std::size_t length, char* out, std::size_t outCapacity,
                          std::size_t* consumed);

// Log text to code page 932, for the debug font: the reverse of logTextToUtf8. A well-formed
// UTF-8 sequence becomes its code (the replacement byte when it has none); any other byte
// starts a code page 932 code, kept as it is. A code never gets cut: writing stops before one
// that does not fit. Writes at most outCapacity bytes (out may be null) and no terminator;
// returns the bytes the whole text needs.
std::size_t logTextToCp932(const char* in, std::size_t length, char* out, std::size_t outCapacity, char replacement);

}  // namespace plat::text
