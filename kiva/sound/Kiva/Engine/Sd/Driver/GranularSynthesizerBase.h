// The granular synthesizer's parameters: the speed (0..1), which the sound container's global
// pitch follows so that sounds outside the stretched bus slow down with it, and a pitch value
// that is stored only.
#pragma once
#include <Kiva/Engine/Sd/Driver/DynamicValue.h>
#include <Kiva/Engine/Sd/Driver/IEffect.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

class GranularSynthesizerBase : public IEffect {
public:
    GranularSynthesizerBase() = default;
    ~GranularSynthesizerBase() override = default;

    // 0 speed, any other id the pitch; then Apply.
    void SetParameter(float value, std::uint32_t id, std::uint32_t timeWord) override;
    void Update(std::int32_t elapsedMs) override;

    virtual void Apply() = 0;
    virtual void SetSpeed(float value, std::uint32_t timeWord);  // clamped to [0, 1]
    virtual void SetPitch(float value, std::uint32_t timeWord);

    const DynamicValue& Speed() const { return speed_; }
    const DynamicValue& Pitch() const { return pitch_; }

protected:
    DynamicValue speed_{1.0f};
    DynamicValue pitch_{1.0f};
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
