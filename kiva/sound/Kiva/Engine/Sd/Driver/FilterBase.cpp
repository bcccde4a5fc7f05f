/*
 * Turns three fading values, frequency, bandwidth and gain, into the five coefficients of a
 * second-order filter. The setters only store or start a fade; SetParameter, SetAll and Update
 * then call Apply once, after all values have changed. The formulas fall into two families: five
 * kinds build on the cosine and sine of the angular frequency, the two shelves on a tangent. Each
 * helper fills the feedback pair a1 and a2, and the kind adds its own b0 to b2.
 */
#include <Kiva/Engine/Sd/Driver/FilterBase.h>
#include <plat/os/Process.h>

#include <cmath>

namespace Varn::Kiva::Engine::Sd::Driver {
namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;

void Assign(DynamicValue& value, float target, std::uint32_t timeWord) {
    if (timeWord == 0)
        value.Set(target);
    else
        value.MoveTo(target, timeWord);
}

// The part kinds 1-4 and 7 share: a1, a2 and the normaliser n, from omega and alpha.
struct Common {
    float cosw, alpha, n;
};
// With frequency 0.25 and bandwidth 1, w is a quarter turn, so cosw = 0, alpha = 0.5 and n =
// 0.667. Bandwidth is 1/Q, hence the half. With bandwidth at least 0 and frequency between 0 and
// 0.5, alpha is not negative and the division cannot hit zero.
Common CommonPart(float frequency, float bandwidth) {
    // The position mapping caps the frequency; anything above is a broken caller.
    if (frequency > FilterBase::kDefaultFrequency)
        plat::os::fatal("[sd][Driver] filter frequency %f is above %f of the sample rate", double(frequency),
                        double(FilterBase::kDefaultFrequency));
    const float w = kTwoPi * frequency;
    Common c;
    c.cosw = std::cos(w);
    c.alpha = std::sin(w) * (bandwidth * 0.5f);
    c.n = 1.0f / (1.0f + c.alpha);
    return c;
}
// The processor adds the feedback terms, so both carry the opposite sign of the usual denominator.
// Changing one sign here would make the filter unstable or move its frequency.
void CommonA(Coefficients& out, const Common& c) {
    out.a1 = 2.0f * c.cosw * c.n;
    out.a2 = (c.alpha - 1.0f) * c.n;
}

struct Shelf {
    float e, d, n, s;
};
// Writes a1 and a2 and returns the terms the b formulas still need. The frequency must stay below
// 0.5, where the tangent has its pole.
Shelf ShelfPart(Coefficients& out, float frequency, float bandwidth, float gain) {
    const float k = std::tan(kPi * frequency);
    Shelf sh;
    sh.e = k * k;
    sh.d = k * bandwidth;
    sh.n = 1.0f / (1.0f + sh.d + sh.e);
    out.a1 = -(2.0f * sh.e - 2.0f) * sh.n;
    out.a2 = -(1.0f - sh.d + sh.e) * sh.n;
    // The root of the gain places half of the boost in decibels at the corner; the gain must
    // therefore not be negative. At gain 1, s equals d and both shelves pass the signal unchanged.
    sh.s = std::sqrt(gain) * sh.d;
    return sh;
}

}  // namespace

FilterBase::FilterBase() = default;

void FilterBase::SetParameter(float value, std::uint32_t id, std::uint32_t timeWord) {
    switch (id) {
        case 0:
            SetFrequency(value, timeWord);
            break;
        case 1:
            SetBandwidth(value, timeWord);
            break;
        case 2:
            SetGain(value, timeWord);
            break;
        default:
            break;
    }
    Apply();
}

void FilterBase::Update(std::int32_t elapsedMs) {
    bool fading = false;
    for (DynamicValue* v : {&frequency_, &bandwidth_, &gain_}) {
        // Tested before the update, so the step that reaches the target still counts and its final
        // value is applied.
        if (v->GetRemaining() <= 0) continue;
        fading = true;
        v->Update(elapsedMs);
    }
    if (fading) Apply();
}

void FilterBase::SetFrequency(float position, std::uint32_t timeWord) {
    if (!(position >= 0.0f)) position = 0.0f;
    if (position > 1.0f) position = 1.0f;
    // A fade runs over the mapped frequency, not over the position. Position 1 gives 0.499, 0.5
    // gives 0.499 / 32 = 0.0156 and 0 gives 0.499 / 1024. The first test above also turns NaN into
    // 0.
    Assign(frequency_, kDefaultFrequency * std::exp2(-10.0f * (1.0f - position)), timeWord);
}

void FilterBase::SetBandwidth(float value, std::uint32_t timeWord) {
    Assign(bandwidth_, value < 0.0f ? 0.0f : value, timeWord);
}

void FilterBase::SetGain(float value, std::uint32_t timeWord) {
    Assign(gain_, value, timeWord);
}

void FilterBase::SetAll(float position, float bandwidth, float gain) {
    SetFrequency(position, 0);
    SetBandwidth(bandwidth, 0);
    SetGain(gain, 0);
    Apply();
}

void FilterBase::Reset() {
    frequency_.Set(kDefaultFrequency);
    bandwidth_.Set(kDefaultBandwidth);
    gain_.Set(kDefaultGain);
}

void LowpassFilterBase::CalcCoefficients(Coefficients& out, float f, float w, float) const {
    const Common c = CommonPart(f, w);
    CommonA(out, c);
    out.b1 = (1.0f - c.cosw) * c.n;
    // The three b values add up to 1 - a1 - a2, so a constant signal passes at gain 1.
    out.b0 = out.b2 = out.b1 * 0.5f;
}

void HighpassFilterBase::CalcCoefficients(Coefficients& out, float f, float w, float) const {
    const Common c = CommonPart(f, w);
    CommonA(out, c);
    out.b1 = -(1.0f + c.cosw) * c.n;
    // b0 + b1 + b2 is 0, which blocks a constant signal.
    out.b0 = out.b2 = -out.b1 * 0.5f;
}

void BandpassFilterBase::CalcCoefficients(Coefficients& out, float f, float w, float) const {
    const Common c = CommonPart(f, w);
    CommonA(out, c);
    out.b0 = c.alpha * c.n;
    out.b1 = 0.0f;
    out.b2 = -c.alpha * c.n;
}

void BandEliminateFilterBase::CalcCoefficients(Coefficients& out, float f, float w, float) const {
    const Common c = CommonPart(f, w);
    CommonA(out, c);
    out.b0 = out.b2 = c.n;
    // Puts the zeros exactly on the filter frequency, so that frequency is removed while a
    // constant signal keeps gain 1.
    out.b1 = -out.a1;
}

void PeakingFilterBase::CalcCoefficients(Coefficients& out, float f, float w, float g) const {
    const Common c = CommonPart(f, w);
    CommonA(out, c);
    // The gain acts linearly at the centre: 1 makes the b terms cancel the feedback, and 0 gives
    // the band-eliminate formulas.
    const float e = c.alpha * g;
    out.b0 = (1.0f + e) * c.n;
    out.b1 = -2.0f * c.cosw * c.n;
    out.b2 = (1.0f - e) * c.n;
}

void LowShelvingFilterBase::CalcCoefficients(Coefficients& out, float f, float w, float g) const {
    const Shelf s = ShelfPart(out, f, w, g);
    // The gain multiplies only the e terms, which decide the low end: a constant signal gets g,
    // the top of the band 1.
    out.b0 = (1.0f + s.s + s.e * g) * s.n;
    out.b1 = (2.0f * g * s.e - 2.0f) * s.n;
    out.b2 = (1.0f - s.s + s.e * g) * s.n;
}

void HighShelvingFilterBase::CalcCoefficients(Coefficients& out, float f, float w, float g) const {
    const Shelf s = ShelfPart(out, f, w, g);
    // Mirror of the low shelf: the gain replaces the ones, so the top of the band gets g and a
    // constant signal 1.
    out.b0 = (g + s.s + s.e) * s.n;
    out.b1 = 2.0f * (s.e - g) * s.n;
    out.b2 = (g - s.s + s.e) * s.n;
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
