/*
 * Holds the two shared integers that applyWeatherOverride reads; zero in either leaves the scene's
 * value unchanged.
 */
#include <app/common/debug_draw/WeatherOverride.h>

namespace vireo::debug {

std::int32_t weatherOverrideSwitch = 0;
std::int32_t weatherOverrideValue = 0;

}  // namespace vireo::debug
