/*
 * Holds two fading parameters and pushes them out through Apply. The setters only store or start a
 * fade, so a direct caller must call Apply itself, while SetParameter and Update do it for them.
 */
#include <Kiva/Engine/Sd/Driver/GranularPitchShiftBase.h>

#include <cstring>
#include <initializer_list>

namespace Varn::Kiva::Engine::Sd::Driver {

namespace {
void Move(DynamicValue& v, float value, std::uint32_t timeWord) {
    if ((timeWord & DynamicValue::kDurationMask) == 0)
        v.Set(value);
    else
        v.MoveTo(value, timeWord);
}
}  // namespace

GranularPitchShiftBase::GranularPitchShiftBase(const std::uint8_t* entry) {
    if (!entry) return;
    float shift, hertz;
    // Copied bytewise, as the entry is a byte pointer with no promise of float alignment. Apply is
    // pure virtual and cannot run from here; the derived class has to make the first call.
    std::memcpy(&shift, entry + 16, sizeof shift);
    std::memcpy(&hertz, entry + 20, sizeof hertz);
    shift_.Set(shift);
    grainRate_.Set(hertz / 48000.0f);
}

void GranularPitchShiftBase::SetParameter(float value, std::uint32_t id, std::uint32_t timeWord) {
    if (id == 0)
        SetShiftFactor(value, timeWord);
    else if (id == 1)
        SetGrainFrequency(value, timeWord);
    Apply();
}

void GranularPitchShiftBase::Update(std::int32_t elapsedMs) {
    bool moved = false;
    for (DynamicValue* v : {&shift_, &grainRate_}) {
        if (!v->IsActive()) continue;
        v->Update(elapsedMs);
        moved = true;
    }
    if (moved) Apply();
}

void GranularPitchShiftBase::SetShiftFactor(float value, std::uint32_t timeWord) { Move(shift_, value, timeWord); }

void GranularPitchShiftBase::SetGrainFrequency(float hertz, std::uint32_t timeWord) {
    // 10 Hz at 48000 samples per second is 0.000208 cycles per sample, the default rate.
    Move(grainRate_, hertz / sampleRate_, timeWord);
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
