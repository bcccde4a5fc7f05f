/*
 * Stores outfit colours in fixed arrays behind getters and setters that check their indexes, and
 * hands out one table shared by the whole process.
 */
#include <app/common/db/party/DatabaseOutfitColour.h>

namespace vireo::db {

bool OutfitColourTable::inNode(std::int32_t set, std::int32_t slot, std::int32_t node) {
    return set >= 0 && set < kSets && slot >= 0 && slot < kSlots && node >= 0 && node < kNodes;
}

void OutfitColourTable::nodeColour(std::int32_t set, std::int32_t slot, std::int32_t node, float out[4],
                                   bool* enabled) const {
    const bool in = inNode(set, slot, node);
    // The index test comes first in each expression, so the arrays are not touched for a place
    // outside the table.
    for (int c = 0; c < 4; ++c) out[c] = in ? nodes_[set][slot][node][c] : 0.0f;
    *enabled = in && (enabled_[set][slot] >> node & 1u) != 0;
}

void OutfitColourTable::setNodeColour(std::int32_t set, std::int32_t slot, std::int32_t node, const float value[4],
                                      bool enabled) {
    if (!inNode(set, slot, node)) return;
    for (int c = 0; c < 4; ++c) nodes_[set][slot][node][c] = value[c];
    // The colour is stored even when the node is disabled. Node 2 has bit value 4: enabling it
    // turns 1 into 5, and disabling it turns 5 back into 1 without touching other nodes.
    enabled_[set][slot] = enabled ? enabled_[set][slot] | 1u << node : enabled_[set][slot] & ~(1u << node);
}

std::uint8_t OutfitColourTable::setByte(std::int32_t set) const { return set >= 0 && set < kSets ? bytes_[set] : 0; }

void OutfitColourTable::setSetByte(std::int32_t set, std::uint8_t value) {
    if (set >= 0 && set < kSets) bytes_[set] = value;
}

void OutfitColourTable::customColour(std::int32_t index, float out[4]) const {
    const bool in = index >= 0 && index < kCustom;
    for (int c = 0; c < 4; ++c) out[c] = in ? custom_[index][c] : 0.0f;
}

void OutfitColourTable::setCustomColour(std::int32_t index, const float value[4]) {
    if (index < 0 || index >= kCustom) return;
    for (int c = 0; c < 4; ++c) custom_[index][c] = value[c];
}

OutfitColourTable& outfitColourTable() {
    // Built on the first call with zeroed arrays; later calls return the same object.
    static OutfitColourTable table;
    return table;
}

}  // namespace vireo::db
