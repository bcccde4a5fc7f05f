// The code-page table items "cp949", "cp936" and "cp950" (CodePageTableFormat.txt beside
// the reader in src/app/common/gui/util), made from glibc's iconv converters "CP949",
// "CP936" and "CP950": every two-byte code of the page's tables decoded by iconv (codes it
// refuses, or that give more than one UTF-16 unit, hold 0), and the encode rows built from
// those results (the first code of a character wins).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vireo::writers {

// page: 0 code page 949, 1 936, 2 950. False with a message when iconv lacks the converter
// or the rows do not fit the format's 16-bit offsets.
bool buildCodePageTable(std::int32_t page, std::vector<std::uint8_t>* out, std::string* error);

// The two-byte codes the page's decode tables hold, in table order (lead in the high byte).
std::vector<std::uint16_t> codePageTableCodes(std::int32_t page);

// iconv's UTF-16 unit for a two-byte code of the page; 0 when it refuses it or gives more.
std::uint16_t iconvDecode(std::int32_t page, std::uint16_t code);

}  // namespace vireo::writers
