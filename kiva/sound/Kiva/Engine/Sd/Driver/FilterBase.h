// The IIR filters' shared part: frequency (a fraction of the sample rate, 0.499 at most),
// bandwidth (1/Q) and gain, each a DynamicValue advanced in milliseconds. A kind supplies
// its coefficient formulas; the binding to a voice supplies Apply. Parameter ids: 0
// frequency position, 1 bandwidth, 2 gain; every SetParameter applies the values again.
#pragma once
#include <Kiva/Engine/Sd/Driver/DynamicValue.h>
#include <Kiva/Engine/Sd/Driver/IEffect.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

// The filter processor's parameter block (20 bytes): y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2.
struct Coefficients {
    float b0, b1, b2, a1, a2;
};
static_assert(sizeof(Coefficients) == 20);

class FilterBase : public IEffect {
public:
    static constexpr float kDefaultFrequency = 0.499f;
    static constexpr float kDefaultBandwidth = 1.4144272f;
    static constexpr float kDefaultGain = 1.0f;

    FilterBase();
    ~FilterBase() override = default;

    void SetParameter(float value, std::uint32_t id, std::uint32_t timeWord) override;
    void Update(std::int32_t elapsedMs) override;

    // Computes the coefficients from the current values and hands them to the processor.
    virtual void Apply() = 0;
    // position 0..1 (clamped) maps to 0.499 x 2^(-10 (1 - position)).
    void SetFrequency(float position, std::uint32_t timeWord);
    void SetBandwidth(float value, std::uint32_t timeWord);  // negative values become 0
    void SetGain(float value, std::uint32_t timeWord);
    void SetAll(float position, float bandwidth, float gain);  // at once, then Apply
    virtual std::int32_t GetFilterType() const = 0;
    virtual void CalcCoefficients(Coefficients& out, float frequency, float bandwidth, float gain) const = 0;
    void Reset();  // the defaults at once, without Apply

    const DynamicValue& Frequency() const { return frequency_; }
    const DynamicValue& Bandwidth() const { return bandwidth_; }
    const DynamicValue& Gain() const { return gain_; }

private:
    DynamicValue frequency_{kDefaultFrequency};
    DynamicValue bandwidth_{kDefaultBandwidth};
    DynamicValue gain_{kDefaultGain};
};

// The kinds: formulas only, sharing one FilterBase with the voice binding.
class LowpassFilterBase : public virtual FilterBase {
public:
    std::int32_t GetFilterType() const override { return 1; }
    void CalcCoefficients(Coefficients& out, float frequency, float bandwidth, float gain) const override;
};
class HighpassFilterBase : public virtual FilterBase {
public:
    std::int32_t GetFilterType() const override { return 2; }
    void CalcCoefficients(Coefficients& out, float frequency, float bandwidth, float gain) const override;
};
class BandpassFilterBase : public virtual FilterBase {
public:
    std::int32_t GetFilterType() const override { return 3; }
    void CalcCoefficients(Coefficients& out, float frequency, float bandwidth, float gain) const override;
};
class BandEliminateFilterBase : public virtual FilterBase {
public:
    std::int32_t GetFilterType() const override { return 4; }
    void CalcCoefficients(Coefficients& out, float frequency, float bandwidth, float gain) const override;
};
class LowShelvingFilterBase : public virtual FilterBase {
public:
    std::int32_t GetFilterType() const override { return 5; }
    void CalcCoefficients(Coefficients& out, float frequency, float bandwidth, float gain) const override;
};
class HighShelvingFilterBase : public virtual FilterBase {
public:
    std::int32_t GetFilterType() const override { return 6; }
    void CalcCoefficients(Coefficients& out, float frequency, float bandwidth, float gain) const override;
};
class PeakingFilterBase : public virtual FilterBase {
public:
    std::int32_t GetFilterType() const override { return 7; }
    void CalcCoefficients(Coefficients& out, float frequency, float bandwidth, float gain) const override;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
