// An engine: layer tracks crossfaded by the control value (each neighbouring pair in turn,
// with a pitch sweep), and two retrigger tracks restarted at a rate the control value sets.
#pragma once
#include <Kiva/Engine/Sd/Driver/Sound/RootSound.h>

namespace Varn::Kiva::Engine::Sd::Driver {

class EngineSound : public RootSound {
public:
    // Layers need at least two tracks besides the two retrigger tracks.
    static constexpr std::int32_t kMinTracks = 4;

    EngineSound(SoundContainer* container, std::int32_t id, Bank* bank, const std::uint8_t* record,
                Track* const* tracks, std::int32_t trackCount, std::uint8_t requestOption,
                std::uint8_t followsGlobalPitch);
    std::int32_t Play() override;
    bool Update(std::int32_t elapsedMs) override;
    void ApplyControlValue(float value) override;
    std::int32_t GetRetriggerCountdown() const { return countdown_; }

private:
    Track* Slot(std::int32_t i) const;
    std::int32_t count_;  // tracks at construction: the layer and retrigger positions
    std::int32_t countdown_ = 0;
    std::uint16_t audio_[2] = {};  // of the tracks at count_ - 2 and count_ - 1
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
