/*
 * Holds five compressor settings as values that can glide over time, converting positions and
 * seconds into decibels and per-sample coefficients on the way in. SetParameter and Update call
 * Apply after changes, whereas the individual setters and the constructor do not. Current gathers
 * the present values, including those in mid-movement.
 */
#include <Kiva/Engine/Sd/Driver/CompressorBase.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace Varn::Kiva::Engine::Sd::Driver {

namespace {
void Move(DynamicValue& v, float value, std::uint32_t timeWord) {
    if (value == v.GetValue()) return;
    if ((timeWord & DynamicValue::kDurationMask) == 0)
        v.Set(value);
    else
        v.MoveTo(value, timeWord);
}

float At(const std::uint8_t* entry, int offset) {
    float v;
    // Copying the bytes avoids any alignment demand on the entry.
    std::memcpy(&v, entry + offset, sizeof v);
    return v;
}
}  // namespace

CompressorBase::CompressorBase(const std::uint8_t* entry) {
    if (!entry) return;
    // The stored threshold and gain are taken as decibels, not as the positions SetParameter
    // accepts.
    SetThreshold(At(entry, 16), 0);
    SetRatio(At(entry, 20), 0);
    SetMakeupGain(At(entry, 24), 0);
    SetAttackTime(At(entry, 28), 0);
    SetReleaseTime(At(entry, 32), 0);
}

void CompressorBase::SetParameter(float value, std::uint32_t id, std::uint32_t timeWord) {
    switch (id) {
        case 0: SetThresholdPosition(value, timeWord); break;
        case 1: SetRatio(value, timeWord); break;
        case 2: SetMakeupGainPosition(value, timeWord); break;
        case 3: SetAttackTime(value, timeWord); break;
        case 4: SetReleaseTime(value, timeWord); break;
        default: break;
    }
    Apply();
}

void CompressorBase::Update(std::int32_t elapsedMs) {
    bool moved = false;
    for (DynamicValue* v : {&threshold_, &ratio_, &makeup_, &attack_, &release_}) {
        if (!v->IsActive()) continue;
        v->Update(elapsedMs);
        moved = true;
    }
    // One Apply covers however many values moved, their last step included.
    if (moved) Apply();
}

// Position 0 gives -60 dB, 0.5 gives -30 and 1 gives 0.
void CompressorBase::SetThresholdPosition(float p, std::uint32_t t) { Move(threshold_, (1.0f - p) * -60.0f, t); }
void CompressorBase::SetThreshold(float db, std::uint32_t t) { Move(threshold_, db, t); }
void CompressorBase::SetRatio(float ratio, std::uint32_t t) { Move(ratio_, ratio, t); }
// Position 0 gives -12 dB, 0.5 gives 18 and 1 gives 48.
void CompressorBase::SetMakeupGainPosition(float p, std::uint32_t t) { Move(makeup_, p * 60.0f - 12.0f, t); }
void CompressorBase::SetMakeupGain(float db, std::uint32_t t) { Move(makeup_, db, t); }
void CompressorBase::SetAttackTime(float s, std::uint32_t t) {
    // At a rate of 48000, 0.01 s gives exp(-2/480), about 0.9958. Zero or negative times avoid the
    // division and give 0. A timed change glides the coefficient, not the seconds.
    Move(attack_, s > 0.0f ? std::exp(-2.0f / (sampleRate_ * s)) : 0.0f, t);
}
void CompressorBase::SetReleaseTime(float s, std::uint32_t t) {
    Move(release_, s > 0.0f ? std::exp(-1.0f / (sampleRate_ * s)) : 0.0f, t);
}

CompressorParameters CompressorBase::Current() const {
    // Attack and release come out as coefficients, not seconds.
    return {threshold_.GetValue(), ratio_.GetValue(), makeup_.GetValue(), attack_.GetValue(), release_.GetValue()};
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
