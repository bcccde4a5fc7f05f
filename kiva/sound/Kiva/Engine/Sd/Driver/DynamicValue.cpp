/*
 * Moves a float toward its target by keeping a linear position and the milliseconds left, and
 * works out the eased value only when it is read. MoveTo prepares the step, then Update or Advance
 * uses up elapsed time. The last step copies the target itself, so rounding gathered on the way
 * does not remain.
 */
#include <Kiva/Engine/Sd/Driver/DynamicValue.h>

#include <cmath>

namespace Varn::Kiva::Engine::Sd::Driver {
namespace {

// (1 - x^2)^3, each step stored as a float.
float Ease(float x) {
    const float a = 1.0f - x * x;
    const float cube = a * a * a;
    return cube;
}

}  // namespace

void DynamicValue::Init(float value) {
    current_ = target_ = value;
    step_ = 0.0f;
    remaining_ = 0;
    total_ = 0;
    start_ = 0.0f;
    scale_ = 1.0f;
    scaleChanged_ = curveKind_ = secondChanged_ = hold_ = 0;
}

std::int32_t DynamicValue::Reset(float value) {
    Init(value);
    return 0;
}

void DynamicValue::Set(float value) {
    // Unlike Init, this leaves the scale, the hold and the curve fields as they are.
    current_ = target_ = value;
    remaining_ = 0;
}

void DynamicValue::MoveTo(float target, std::uint32_t timeWord) {
    const std::uint32_t duration = timeWord & kDurationMask;
    if (duration == 0) {
        Set(target);
        return;
    }
    curveKind_ = std::uint8_t(timeWord >> 28);
    target_ = target;
    // From 0 to 1 with the word 0x10000064 (kind 1, 100 ms) the step is 0.01 per millisecond.
    step_ = float((double(target) - double(current_)) / double(duration));
    remaining_ = std::int32_t(duration);
    total_ = duration;
    start_ = current_;
}

void DynamicValue::SetScale(float scale) {
    scale_ = scale;
    scaleChanged_ = 1;
}

void DynamicValue::Update(std::int32_t elapsedMs) {
    scaleChanged_ = 0;
    secondChanged_ = 0;
    if (remaining_ <= 0) return;
    const std::int64_t left = std::int64_t(remaining_) - elapsedMs;
    if (left <= 0) {
        remaining_ = 0;
        current_ = target_;
    } else {
        // A negative elapsed time lengthens the move, so the 64-bit result is capped to fit the
        // field.
        remaining_ = std::int32_t(left < 0x7FFFFFFF ? left : 0x7FFFFFFF);
        current_ = float(double(current_) + double(step_) * double(elapsedMs));
    }
}

void DynamicValue::Advance(std::uint32_t elapsedMs) {
    const std::int64_t left = std::int64_t(remaining_) - std::int64_t(elapsedMs);
    if (left <= 0) {
        remaining_ = 0;
        current_ = target_;
    } else {
        remaining_ = std::int32_t(left);
        current_ = float(double(current_) + double(step_) * double(elapsedMs));
    }
}

// A rescale counts as active until the next Update clears its flag. A hold changes only this
// answer: Update and Advance still move the value, so the owner has to ask here first.
bool DynamicValue::IsActive() const {
    return (remaining_ > 0 || scaleChanged_ || secondChanged_) && !hold_;
}

float DynamicValue::GetEasedValue() const {
    if (curveKind_ == 0 || curveKind_ > 4 || total_ == 0) return current_;
    // u is the elapsed share of the move, 0 to 1. d carries no sign, so kinds 1 and 3 add it to
    // the start and kinds 2 and 4 add it to the target. Kind 1 from 0 to 1 at half time: Ease(0.5)
    // = 0.75^3 = 0.42, giving 0.58.
    const float u = float(total_ - std::uint32_t(remaining_)) / float(total_);
    const float d = std::fabs(target_ - start_);
    float result;
    switch (curveKind_) {
        case 1:
            result = start_ + d * (1.0f - Ease(u));
            break;
        case 2:
            result = target_ + d * (1.0f - Ease(1.0f - u));
            break;
        case 3:
            result = start_ + d * Ease(1.0f - u);
            break;
        default:
            result = target_ + d * Ease(u);
            break;
    }
    return result;
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
