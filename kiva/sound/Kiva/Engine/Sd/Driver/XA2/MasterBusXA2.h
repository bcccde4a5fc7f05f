// The master bus on the audio engine: the mastering voice (at the device's rate, with the
// mastering effects and a volume meter in its chain) and the downmix submix voice at stage
// 255 feeding it. Without an engine it is a master bus without voices. A mastering voice
// that cannot be made switches the engine to silent mode.
#pragma once
#include <Kiva/Engine/Sd/Driver/Bus.h>

namespace plat::audio {
class Voice;
}

namespace Varn::Kiva::Engine::Sd::Driver {
class IEffect;
}

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {

class MasterBusXA2 : public MasterBus {
public:
    static constexpr int kMaxEffects = 8;
    // The effect lists end at the first null or after kMaxEffects; they are borrowed.
    MasterBusXA2(const BusConfig& entry, std::int32_t masteringChannels, std::int32_t downmixChannels,
                 IEffect* const* masteringEffects, IEffect* const* downmixEffects);
    ~MasterBusXA2() override;

    void Update(std::int32_t elapsedMs) override;
    void SetVolume(float volume, std::uint32_t timeWord) override;

    plat::audio::Voice* GetMasteringVoice() const { return mastering_; }
    plat::audio::Voice* GetDownmixVoice() const { return downmix_; }

private:
    plat::audio::Voice* mastering_ = nullptr;
    plat::audio::Voice* downmix_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
