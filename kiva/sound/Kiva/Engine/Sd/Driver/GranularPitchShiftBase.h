// The granular pitch shift's parameters: the shift factor (the processor reads at 1 / shift
// factor, so 2.0 lowers by an octave) and the grain rate in cycles per sample, both fading.
#pragma once
#include <Kiva/Engine/Sd/Driver/DynamicValue.h>
#include <Kiva/Engine/Sd/Driver/IEffect.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

// The processor's parameter block (8 bytes).
struct PitchShiftParameters {
    float readRate;
    float grainRate;
};
static_assert(sizeof(PitchShiftParameters) == 8, "the pitch shift's block keeps its size");

class GranularPitchShiftBase : public IEffect {
public:
    // entry: an environment entry (f32 shift factor at 16, grain frequency in Hz at 20), or null.
    explicit GranularPitchShiftBase(const std::uint8_t* entry = nullptr);
    ~GranularPitchShiftBase() override = default;

    // 0 shift factor, 1 grain frequency; any id ends with Apply.
    void SetParameter(float value, std::uint32_t id, std::uint32_t timeWord) override;
    void Update(std::int32_t elapsedMs) override;

    virtual void Apply() = 0;
    virtual void SetShiftFactor(float value, std::uint32_t timeWord);
    virtual void SetGrainFrequency(float hertz, std::uint32_t timeWord);  // hertz / sample rate

    const DynamicValue& ShiftFactor() const { return shift_; }
    const DynamicValue& GrainRate() const { return grainRate_; }
    float GetSampleRate() const { return sampleRate_; }

protected:
    DynamicValue shift_{1.0f};
    DynamicValue grainRate_{0.00020833334f};
    float sampleRate_ = 48000.0f;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
