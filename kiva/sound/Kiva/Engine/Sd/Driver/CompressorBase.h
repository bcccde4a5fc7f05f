// The compressor's five parameters as fading values: threshold (dB), ratio (output dB per
// input dB above the threshold), makeup gain (dB) and the attack and release coefficients
// (one-pole, per sample), computed from times with the sample rate known at the call (1.0
// until the effect is attached). A setter whose value equals the current one does nothing.
#pragma once
#include <Kiva/Engine/Sd/Driver/DynamicValue.h>
#include <Kiva/Engine/Sd/Driver/IEffect.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

// The processor's parameter block (20 bytes).
struct CompressorParameters {
    float threshold;
    float ratio;
    float makeup;
    float attack;
    float release;
};
static_assert(sizeof(CompressorParameters) == 20, "the compressor's block keeps its size");

class CompressorBase : public IEffect {
public:
    // entry: a compressor entry of the environment (f32 threshold at 16, ratio 20, makeup 24,
    // attack time 28 and release time 32 in seconds), or null for the initial values.
    explicit CompressorBase(const std::uint8_t* entry = nullptr);
    ~CompressorBase() override = default;

    // 0 threshold position, 1 ratio, 2 makeup position, 3 attack time, 4 release time; any
    // id ends with Apply.
    void SetParameter(float value, std::uint32_t id, std::uint32_t timeWord) override;
    void Update(std::int32_t elapsedMs) override;

    virtual void Apply() = 0;
    virtual void SetThresholdPosition(float position, std::uint32_t timeWord);  // (1 - p) x -60 dB
    virtual void SetThreshold(float db, std::uint32_t timeWord);
    virtual void SetRatio(float ratio, std::uint32_t timeWord);
    virtual void SetMakeupGainPosition(float position, std::uint32_t timeWord);  // p x 60 - 12 dB
    virtual void SetMakeupGain(float db, std::uint32_t timeWord);
    virtual void SetAttackTime(float seconds, std::uint32_t timeWord);
    virtual void SetReleaseTime(float seconds, std::uint32_t timeWord);

    CompressorParameters Current() const;
    const DynamicValue& Threshold() const { return threshold_; }
    const DynamicValue& Ratio() const { return ratio_; }
    float GetSampleRate() const { return sampleRate_; }

protected:
    DynamicValue threshold_{-6.0f};
    DynamicValue ratio_{0.0f};
    DynamicValue makeup_{0.0f};
    DynamicValue attack_{0.0f};
    DynamicValue release_{0.0f};
    float sampleRate_ = 1.0f;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
