// The heroine's outfit colours: per colour set (0-127), style slot (0-2) and colour node (0-4)
// red, green, blue and a second value with an enabled bit; one byte per colour set; twelve
// custom palette colours. Indexes outside the table read zeros and write nothing. Not saved
// yet: the progress save holds no colour section. Main thread.
#pragma once
#include <cstdint>

namespace vireo::db {

class OutfitColourTable {
public:
    static constexpr std::int32_t kSets = 128, kSlots = 3, kNodes = 5, kCustom = 12;

    void nodeColour(std::int32_t set, std::int32_t slot, std::int32_t node, float out[4], bool* enabled) const;
    void setNodeColour(std::int32_t set, std::int32_t slot, std::int32_t node, const float value[4], bool enabled);
    std::uint8_t setByte(std::int32_t set) const;
    void setSetByte(std::int32_t set, std::uint8_t value);
    void customColour(std::int32_t index, float out[4]) const;
    void setCustomColour(std::int32_t index, const float value[4]);

private:
    static bool inNode(std::int32_t set, std::int32_t slot, std::int32_t node);
    float nodes_[kSets][kSlots][kNodes][4] = {};
    std::uint32_t enabled_[kSets][kSlots] = {};  // bit per node
    std::uint8_t bytes_[kSets] = {};
    float custom_[kCustom][4] = {};
};

// The database's table (process-wide).
OutfitColourTable& outfitColourTable();

}  // namespace vireo::db
