/*
 * Runs the blend weight and the fixed-step clock shared by the controller instances. The enabled
 * and output switches each set their own state bit but drive one common blend, so a later switch
 * call replaces the curve and target of the earlier one. SetBlend turns the current weight into a
 * start time on the new curve, and StepFixed then calls the virtual AdvanceTime, which moves that
 * time on and lets UpdateBlend derive the weight from it.
 */
#include <Kiva/Engine/Kinet/Controller/BaseInstance.h>

#include <cmath>

#include <Kiva/Engine/Kinet/Controller/PhysicsInstance.h>

namespace Varn::Kiva::Engine::Kinet::Controller {

void BaseInstance::Enable(float time, std::int32_t curve) {
    state_ |= kStateEnabled;
    SetBlend(curve, time, true);
}

void BaseInstance::Disable(float time, std::int32_t curve) {
    state_ &= std::uint8_t(~kStateEnabled);
    SetBlend(curve, time, false);
}

void BaseInstance::EnableOutput(float time, std::int32_t curve) {
    state_ |= kStateOutput;
    SetBlend(curve, time, true);
}

void BaseInstance::DisableOutput(float time, std::int32_t curve) {
    state_ &= std::uint8_t(~kStateOutput);
    SetBlend(curve, time, false);
}

float BaseInstance::TimeRate() const { return owner_ ? owner_->GetRateA() * owner_->GetRateB() : 1.0f; }

void BaseInstance::AdvanceTime(float step) {
    // A pause stops the clock alone; the blend is still evaluated, at an unchanged time.
    if (!IsPaused()) elapsed_ += TimeRate() * step;
    UpdateBlend();
}

std::int32_t BaseInstance::GetJointIndices(std::int16_t*, std::int32_t) { return 0; }

void BaseInstance::SetBlend(std::int32_t curve, float duration, bool in) {
    blendBits_ = in ? std::uint8_t(blendBits_ | kBlendIn) : std::uint8_t(blendBits_ & ~kBlendIn);
    curve_ = curve;
    duration_ = duration;
    // Written as a negation so that a NaN duration also ends here, before the divisions by t
    // below.
    if (!(duration > 0.0f)) {
        weight_ = in ? 1.0f : 0.0f;
        curve_ = kCurveNone;
        rate_ = 0.0f;
        return;
    }
    // Starting where the current weight lies on the new curve lets a blend that interrupts
    // another carry on from it.
    const float w = weight_, t = duration, tt = t * t;
    // Each case solves its UpdateBlend formula for time. Blending in from weight 0.25 over 2 s,
    // the slow start gets rate 0.25 and elapsed 1, and 0.25 * 1 * 1 gives 0.25 again.
    switch (curve) {
    case kCurveLinear:
        rate_ = (in ? 1.0f : -1.0f) / t;
        elapsed_ = in ? w * t : (1.0f - w) * t;
        break;
    case kCurveFastStart:
        rate_ = -1.0f / tt;
        elapsed_ = in ? t - std::sqrt((1.0f - w) * tt) : std::sqrt((1.0f - w) * tt);
        break;
    case kCurveSlowStart:
        rate_ = 1.0f / tt;
        elapsed_ = in ? std::sqrt(w * tt) : t - std::sqrt(w * tt);
        break;
    default:
        weight_ = 1.0f;
        break;
    }
}

void BaseInstance::UpdateBlend() {
    if (curve_ == kCurveNone) return;
    const bool in = blendBits_ & kBlendIn;
    const float t = elapsed_, d = duration_;
    switch (curve_) {
    case kCurveLinear:
        weight_ = in ? rate_ * t : rate_ * t + 1.0f;
        break;
    case kCurveFastStart:
        weight_ = in ? rate_ * (t - d) * (t - d) + 1.0f : rate_ * t * t + 1.0f;
        break;
    case kCurveSlowStart:
        weight_ = in ? rate_ * t * t : rate_ * (t - d) * (t - d);
        break;
    default:
        break;
    }
    // Lands on the exact end weight; past the duration a slow start would climb above 1.
    if (elapsed_ >= duration_) {
        elapsed_ = duration_;
        curve_ = kCurveNone;
        weight_ = in ? 1.0f : 0.0f;
    }
}

void BaseInstance::StepFixed(float time, float step) {
    if (time < 0.00001f) return;
    // With a step of 1/30, a time of 1/60 gives int(1.45) = 1 step and 1/15 gives int(2.95) = 2.
    // The remainder is not carried over to the next call.
    const int n = int((0.95f * step + time) / step);
    for (int i = 0; i < n; ++i) AdvanceTime(step);
}

}  // namespace Varn::Kiva::Engine::Kinet::Controller
