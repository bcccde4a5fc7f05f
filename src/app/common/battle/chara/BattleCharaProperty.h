// The battle side of the action property clips: properties of a battle character (by its
// battle index, -1 for the properties that need no character), span properties with their
// phase (1 enter, 0 exit), the property hook and the speed factor. The battle holds no
// characters while it is idle, so a property reaches none yet (one log line).
#pragma once
#include <cstdint>

namespace vireo::battle {

// -1 while no battle character takes properties.
std::int32_t doCharaProperty(std::int32_t index, std::int32_t part, std::int32_t property, const std::uint8_t* record);
void doCharaSpanProperty(std::int32_t index, std::int32_t part, std::int32_t property, const std::uint8_t* record,
                         std::int32_t phase);
// Does nothing on the battle side.
void charaPropertyHook(std::int32_t index);
// Through the character's scene object when the character allows it (no character does yet).
void setCharaSpeedFactor(std::int32_t index, float factor);

}  // namespace vireo::battle
