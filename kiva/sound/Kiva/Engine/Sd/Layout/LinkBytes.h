// Field access for the tool link's records, in the byte order the link asks for. Inside the
// sound library only.
#pragma once
#include <cstdint>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::Layout::LinkBytes {

inline void Put16(std::uint8_t* p, std::uint16_t v, bool little) {
    if (little) p[0] = std::uint8_t(v), p[1] = std::uint8_t(v >> 8);
    else p[0] = std::uint8_t(v >> 8), p[1] = std::uint8_t(v);
}
inline void Put32(std::uint8_t* p, std::uint32_t v, bool little) {
    // Byte i of the value lands at p[i] or, for big endian, at p[3 - i]: 0x11223344 is stored as
    // 44 33 22 11 or as 11 22 33 44.
    for (int i = 0; i < 4; ++i) p[little ? i : 3 - i] = std::uint8_t(v >> (8 * i));
}
inline void PutF32(std::uint8_t* p, float f, bool little) {
    std::uint32_t v;
    // Copying the bits keeps the float's encoding, where a cast would cut it to an integer; 1.0f
    // goes out as 0x3F800000.
    std::memcpy(&v, &f, 4);
    Put32(p, v, little);
}
inline std::uint16_t Get16(const std::uint8_t* p, bool little) {
    return little ? std::uint16_t(p[0] | p[1] << 8) : std::uint16_t(p[0] << 8 | p[1]);
}
inline std::uint32_t Get32(const std::uint8_t* p, bool little) {
    std::uint32_t v = 0;
    // Each byte is widened before the shift, since 0x80 or more moved up 24 bits would overflow a
    // signed int.
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(p[little ? i : 3 - i]) << (8 * i);
    return v;
}
inline float GetF32(const std::uint8_t* p, bool little) {
    const std::uint32_t v = Get32(p, little);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

}  // namespace Varn::Kiva::Engine::Sd::Layout::LinkBytes
