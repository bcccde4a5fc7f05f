// Records of a BG animation table ("Anim"): a 16-byte name, a big-endian value and a second
// 16-byte name, kAnimRecordSize bytes in all.
#pragma once
#include <app/common/loader/ActionLoader.h>

#include <cstdint>
#include <cstring>
#include <vector>

inline std::vector<std::uint8_t> animRecord(const char* name, std::uint32_t value, const char* name2) {
    std::vector<std::uint8_t> r(vireo::loader::kAnimRecordSize, 0);
    std::memcpy(r.data(), name, std::strlen(name));
    r[16] = std::uint8_t(value >> 24);
    r[17] = std::uint8_t(value >> 16);
    r[18] = std::uint8_t(value >> 8);
    r[19] = std::uint8_t(value);
    std::memcpy(r.data() + 20, name2, std::strlen(name2));
    return r;
}
