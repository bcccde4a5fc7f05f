// Small helpers of the GENP reader: the name hash of dictionary keys and the header test.
#pragma once
#include <cstddef>
#include <cstdint>

namespace GpUtil {

constexpr std::uint32_t crc32(const char* text, std::size_t length) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= static_cast<std::uint8_t>(text[i]);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// CRC-32 (zip and PNG form) of a name without its terminator: the tree key of a named entry.
std::uint32_t hashName(const char* name);
constexpr std::uint32_t hashNameConst(const char* name) {
    std::size_t n = 0;
    while (name[n] != '\0') ++n;
    return crc32(name, n);
}

constexpr std::uint8_t filever() { return 1; }
constexpr std::size_t kHeaderSize = 5;  // "GENP" and the version byte

}  // namespace GpUtil

// True when the data starts with "GENP" and version byte 1 within length bytes.
bool isGenp(const void* data, std::size_t length);
