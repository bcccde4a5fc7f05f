// The weather page's override of the value the scene actors' action controllers hand their
// weapon actors: a switch and a value, both 0 at start, set by the debug menu's weather page
// and cleared when its window hides. Main thread only.
#pragma once
#include <cstdint>

namespace vireo::debug {

extern std::int32_t weatherOverrideSwitch;
extern std::int32_t weatherOverrideValue;

// What a weapon actor receives for the scene's value: the override value when the scene's
// value, the switch and the override value are all non-zero, else the scene's value.
inline std::int32_t applyWeatherOverride(std::int32_t sceneValue) {
    return sceneValue != 0 && weatherOverrideSwitch != 0 && weatherOverrideValue != 0 ? weatherOverrideValue
                                                                                       : sceneValue;
}

}  // namespace vireo::debug
