// The shine branch of a playing effect's screen control: while a shine control is active the
// GUI's shine filter is on and takes the control's current values, every frame; off otherwise.
// The values in their order: light source x and y, bright colour (four, the fourth unread),
// intensity, add brightness, baseline, coefficient, radial maximum scale, gaussian step, radial
// iterations (a whole number), shine alpha, back alpha, composite decay, composite blur scale,
// blur alpha, and two the filter does not read.
#pragma once
#include <cstdint>

namespace vireo::effect {

constexpr int kShineControlValueCount = 20;

struct ShineControlValues {
    float values[kShineControlValueCount] = {0.5f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, -1.0f, 0.5f, 0.0f,
                                             0.65f, 0.2f, 7.0f, 1.0f, 0.0f, 1.0f, 0.25f, 0.0f, 0.0f, 0.0f};
};

// Through the effect services; values null (or active false) switches the filter off.
void applyShineControl(bool active, const ShineControlValues* values);

}  // namespace vireo::effect
