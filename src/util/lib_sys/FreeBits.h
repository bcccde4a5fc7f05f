// Free-slot search over the bitmaps of the program's fixed pools: the lowest clear bit,
// word 0 first, bit 0 first.
#pragma once
#include <cstdint>

namespace vireo {

// False (index untouched) when every bit is set.
inline bool findFreeBit32(const std::uint32_t bitmap[1], std::uint32_t* index) {
    if (bitmap[0] == 0xFFFFFFFFu) return false;
    *index = std::uint32_t(__builtin_ctz(~bitmap[0]));
    return true;
}

inline bool findFreeBit64(const std::uint32_t bitmap[2], std::uint32_t* index) {
    for (std::uint32_t word = 0; word < 2; ++word) {
        if (bitmap[word] != 0xFFFFFFFFu) {
            *index = word * 32 + std::uint32_t(__builtin_ctz(~bitmap[word]));
            return true;
        }
    }
    return false;
}

}  // namespace vireo
