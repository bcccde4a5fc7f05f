// Operations on GUI texts: a main string, its tagged parts (each a string whose first byte is
// its tag) and an empty end string. Any thread; nothing here locks.
#pragma once
#include <cstddef>
#include <cstdint>


namespace vireo::gui::util {

// Bytes of a GUI text up to and including the NUL of its empty end string.
std::size_t guiTextLength(const char* text);
// The whole text into dst of size bytes when it fits; otherwise its main string cut to
// size - 1 bytes as a one-part text (size 1: only the end). Nothing for a size of 0.
void copyGuiText(char* dst, const char* src, std::size_t size);
// Writes a second NUL behind the main string.
void addSecondTerminator(char* text);
// Up to size bytes of src, stopping at its NUL, without a terminator; the count (0 for a
// null source).
std::size_t copyBounded(char* dst, std::size_t size, const char* src);
// Removes every full-width space (0x81 0x40) of a plain string in place, character by
// character (a trail byte 0x81 before an "@" is not one).
void removeFullWidthSpaces(char* text);
// The text of the first tagged part with the tag (behind its tag byte), or null.
const char* findTaggedPart(const char* text, std::uint8_t tag);
const char* findTaggedPartUnchecked(const char* text, std::uint8_t tag);

// Upper case of an ASCII byte, and of a Latin-row trail (0x40-0xDF) by the Windows-1252
// letters it stands for; other values unchanged.
char upperAscii(char c);
std::uint8_t upperLatinTrail(std::uint8_t trail);
// Upper-cases the first byte, or the trail behind a Latin-row lead of the current language.
void capitalizeFirst(char* text);

}  // namespace vireo::gui::util
