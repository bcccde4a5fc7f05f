// Writer of action effect tables, following
// src/app/common/effect/ActionEffectDataFormat.txt: the tests build their tables with it and
// "vireo-pack" the demo's.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace acteffect {

struct Item {
    std::string key;       // at most 16 bytes
    std::string resource;  // at most 15 bytes
    std::uint32_t leaf = 0;
};

// The table bytes; false with why for a key over 16 or a resource over 15 bytes.
bool writeActionEffectTable(const std::vector<Item>& items, std::uint32_t word0, std::uint32_t word2,
                            std::vector<std::uint8_t>* out, std::string* why);

}  // namespace acteffect
