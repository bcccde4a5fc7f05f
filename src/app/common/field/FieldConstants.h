// The field's table of float tuning constants, by index. The population and NPC code that
// fills it does not exist in this build: every entry answers 0.0.
#pragma once
#include <cstdint>

namespace vireo::field {

// Entries the database reads: the map layers' default text and icon scales.
constexpr std::int32_t kFloatMapLayerTextScale = 122;
constexpr std::int32_t kFloatMapLayerIconScale = 123;

// 0.0 for an index outside the table, and for every entry until the field provides them.
float getFloatConstant(std::int32_t index);
// The integer entries of the same table: 0 until the field provides them (logged once).
std::int32_t getIntConstant(std::int32_t index);

}  // namespace vireo::field
