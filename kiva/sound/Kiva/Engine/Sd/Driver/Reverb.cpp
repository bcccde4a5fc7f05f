/*
 * Turns the requested send level, its fade and the weighed override into one target, and moves the
 * level in force toward it a step per UpdateLevel call. The setters leave current_ alone, so even
 * a level set with no duration reaches GetLevel only through later updates.
 */
#include <Kiva/Engine/Sd/Driver/Reverb.h>

#include <algorithm>

namespace Varn::Kiva::Engine::Sd::Driver {

void Reverb::SetParameter(float value, std::uint32_t, std::uint32_t timeWord) { SetLevel(value, timeWord); }

void Reverb::SetLevel(float value, std::uint32_t timeWord) {
    if ((timeWord & DynamicValue::kDurationMask) == 0) {
        level_.Set(value);
        levelFadeRemaining_ = 0;
        return;
    }
    level_.MoveTo(value, timeWord);
    levelFadeRemaining_ = std::int32_t(timeWord & DynamicValue::kDurationMask);
}

void Reverb::SetLevelOverride(float value, float weight) {
    override_ = value;
    overrideWeight_ = weight;
}

float Reverb::GetLevel() { return current_; }

bool Reverb::UpdateLevel(std::int32_t elapsedMs) {
    if (levelFadeRemaining_ > 0) {
        levelFadeRemaining_ = std::max(0, levelFadeRemaining_ - elapsedMs);
        level_.Update(elapsedMs);
    }
    const float target = (1.0f - overrideWeight_) * level_.GetValue() + override_ * overrideWeight_;
    // With 30 ms elapsed the step is 0.1: a level of 1.0 with target 0.5 goes to 0.9. The max and
    // min below keep it from overshooting.
    const float step = float(elapsedMs) / 300.0f;
    const float before = current_;
    if (target < current_)
        current_ = std::max(target, current_ - step);
    else if (target > current_)
        current_ = std::min(target, current_ + step);
    return current_ != before;
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
