// Debug texts written in UTF-8 in the source, turned into the Shift_JIS bytes the debug text
// printer draws. Each distinct source text is converted once and kept for the run (a table
// of 64 texts; a text past it is converted into a shared buffer each time). Main thread only.
#pragma once

#include <string>

namespace vireo::debug {

// The Shift_JIS form of a text that may mix UTF-8 (the source's messages) with Shift_JIS bytes
// (role names, data), which stay as they are; a fresh copy each call, for texts that change.
std::string shiftJisCopy(const char* text);

// The Shift_JIS form of a UTF-8 literal (characters without a Shift_JIS code become "?").
// The result stays valid for the run; pass texts that live as long (literals).
const char* shiftJis(const char* utf8);

// Marks of the debug tables, as Shift_JIS bytes.
inline constexpr char kMarkYes[] = "\x81\x9B";    // ○
inline constexpr char kMarkNo[] = "\x81\x7E";     // ×
inline constexpr char kMarkThird[] = "\x81\xA2";  // △
inline constexpr char kMarkOn[] = "\x81\x9D";     // ◎
inline constexpr char kMarkBlank[] = "\x81\x40";  // full-width blank

}  // namespace vireo::debug
