// Explicit byte-order reads and writes for the sheet and resource readers (unaligned safe).
#pragma once
#include <cstdint>
#include <cstring>

namespace vireo::ds {

inline std::uint32_t readBe32(const std::uint8_t* p) {
    // Each byte is widened to 32 bits before the shift, so a first byte of 0x80 or more cannot
    // land in the sign bit of an int; bytes 12 34 56 78 give 0x12345678.
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
inline std::uint32_t readLe32(const std::uint8_t* p) {
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}
inline float readLeF32(const std::uint8_t* p) {
    const std::uint32_t bits = readLe32(p);
    float value;
    // Copying the bits avoids reading through a cast float pointer, which would break the aliasing
    // and alignment rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
inline void writeBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}
inline void writeLe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

}  // namespace vireo::ds
