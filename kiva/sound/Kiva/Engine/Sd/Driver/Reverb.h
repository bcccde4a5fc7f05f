// A reverb of the driver: the send level (a value with fades, an override weighed against it,
// and the level in force, which moves at most 1.0 per 300 ms) and the operations a reverb
// implementation answers. Used under the global sound lock.
#pragma once
#include <Kiva/Engine/Sd/Driver/DynamicValue.h>
#include <Kiva/Engine/Sd/Driver/IEffect.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

class Reverb : public IEffect {
public:
    Reverb() = default;
    ~Reverb() override = default;

    // Any id sets the level.
    void SetParameter(float value, std::uint32_t id, std::uint32_t timeWord) override;

    virtual void SetLevel(float value, std::uint32_t timeWord);
    virtual void SetLevelOverride(float value, float weight);
    virtual float GetLevel();
    virtual std::int32_t GetNumber() = 0;
    virtual bool IsNumber(std::int32_t n) = 0;
    virtual std::int32_t GetPreset() { return 0; }  // 0-based
    virtual void SelectPreset(std::int32_t) {}      // 1..4
    virtual void FadeToAlternate(std::uint32_t) {}
    virtual void FadeToPreset(std::uint32_t) {}
    virtual void SetReverbParameter(float value, std::uint32_t id) = 0;
    virtual void Reserved(std::uint32_t word) = 0;
    // Moves the level in force toward its target; whether it changed.
    virtual bool UpdateLevel(std::int32_t elapsedMs);

    const DynamicValue& LevelValue() const { return level_; }
    float GetLevelOverride() const { return override_; }
    float GetLevelOverrideWeight() const { return overrideWeight_; }

protected:
    std::int32_t levelFadeRemaining_ = 0;
    DynamicValue level_{1.0f};
    float override_ = 1.0f;
    float overrideWeight_ = 0.0f;
    float current_ = 1.0f;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
