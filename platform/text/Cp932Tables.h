// Internal: the code page 932 tables that the generator writes at build time.
#pragma once
#include <cstdint>

namespace plat::text::detail {

constexpr int kCp932TrailCount = 188;  // trail bytes 0x40-0xFC without 0x7F

// UTF-16 unit of each single byte (0 when the byte is unmapped or a lead byte).
extern const std::uint16_t kCp932Single[256];
// Row number + 1 of each lead byte in kCp932Double; 0 for other bytes.
extern const std::uint8_t kCp932LeadRow[256];
extern const int kCp932RowCount;
extern const std::uint16_t kCp932Double[][kCp932TrailCount];
// Page number + 1 of each high byte of a UTF-16 unit in kUtf16ToCp932; 0: no mapping.
extern const std::uint8_t kUtf16Page[256];
extern const std::uint16_t kUtf16ToCp932[][256];

}  // namespace plat::text::detail
