// The fixed channel-format stages of the master output: the surround encoder (7.1 to 5.1,
// starts enabled) and the stereo downmix (5.1 to the output setting's two channels, enabled
// when made for stereo). Each owns its processor until Attach hands it to the voice's chain.
#pragma once
#include <Kiva/Engine/Sd/Driver/IEffect.h>

#include <cstdint>

namespace plat::audio {
class Processor;
}

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {

// The voice binding both share: bypass through the voice (true without one), the processor
// until Attach, nothing to set or update.
class OutputEffectXA2 : public IEffect {
public:
    ~OutputEffectXA2() override;
    OutputEffectXA2(const OutputEffectXA2&) = delete;
    OutputEffectXA2& operator=(const OutputEffectXA2&) = delete;

    void SetBypass(bool bypass) override;
    bool IsBypassed() override;
    void SetParameter(float, std::uint32_t, std::uint32_t) override {}
    void Update(std::int32_t) override {}
    void Attach(plat::audio::Voice* voice, std::int32_t index) override;
    plat::audio::Effect* GetXAPO() override;

    plat::audio::Voice* GetVoice() const { return voice_; }

protected:
    explicit OutputEffectXA2(plat::audio::Processor* processor);

private:
    plat::audio::Processor* processor_;
    bool ownsProcessor_ = true;
    plat::audio::Voice* voice_ = nullptr;
    std::int32_t index_ = 0;
};

class ProLogicIIzXA2 : public OutputEffectXA2 {
public:
    ProLogicIIzXA2();
    bool GetInitialState() override { return true; }
    std::int32_t GetOutputChannels() override { return 6; }
};

class StereoDownmixerXA2 : public OutputEffectXA2 {
public:
    explicit StereoDownmixerXA2(std::int32_t outputSetting);
    bool GetInitialState() override { return outputSetting_ == 2; }
    std::int32_t GetOutputChannels() override { return outputSetting_; }

private:
    std::int32_t outputSetting_;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
