/*
 * Publishes one configuration for the whole process and turns a measured frame time into the step
 * the frame advances by. NominalFrameStep supplies the cap, ComputeFrameStep applies the settings
 * in a fixed order, and both leave through the same clamped conversion.
 */
#include <Kiva/Engine/Fw/ApplicationConfiguration.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Varn::Kiva::Engine::Fw::Framework {
namespace {

ApplicationConfiguration* gConfiguration = nullptr;

std::int32_t ClampToInt32(double value) {
    // NaN from a NaN time scale counts as no time at all.
    if (!(value == value)) return 0;
    // The limits are tested before the cast because converting an out-of-range double to an
    // integer is undefined. This also catches infinity.
    if (value >= double(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    if (value <= double(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);  // truncates toward zero
}

}  // namespace

ApplicationConfiguration::ApplicationConfiguration() { gConfiguration = this; }

ApplicationConfiguration::~ApplicationConfiguration() {
    // A newer object may have taken the pointer, and destroying the older one must not withdraw
    // it.
    if (gConfiguration == this) gConfiguration = nullptr;
}

ApplicationConfiguration* GetApplicationConfiguration() { return gConfiguration; }
void SetApplicationConfiguration(ApplicationConfiguration* configuration) { gConfiguration = configuration; }

std::int32_t NominalFrameStep(float minimumFrameRate) {
    const float period = 1.0f / minimumFrameRate;
    return ClampToInt32(double(period) * kTicksPerSecond);
}

std::int32_t ComputeFrameStep(const ApplicationConfiguration& configuration, std::int32_t frameTime) {
    std::int64_t step = std::min(frameTime, NominalFrameStep(configuration.minimumFrameRate));
    // A frame time of 30,000 at default rates is capped to 20,019; a time scale of 0.5 then gives
    // 10,009.
    if (configuration.fixedStep != 0) step = configuration.fixedStep;
    if (configuration.paused) step = ClampToInt32(double(step) * 0.0);
    // 64-bit sum: a large offset must not wrap into a negative step.
    step += configuration.stepOffset;
    const float single = static_cast<float>(step);
    return ClampToInt32(double(single) * double(configuration.timeScale));
}

}  // namespace Varn::Kiva::Engine::Fw::Framework
