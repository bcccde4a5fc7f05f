// Sounds whose tracks sit on fixed outputs (4-channel surround, stereo pair) and the sound
// that follows the one global Gorsegear value through its control value.
#pragma once
#include <Kiva/Engine/Sd/Driver/Sound/RootSound.h>

namespace Varn::Kiva::Engine::Sd::Driver {

// Tracks 0 and 1 on the front pair, the next ones from the back left on; later surround
// levels and pan offsets are not taken.
class Surround4chSound : public RootSound {
public:
    Surround4chSound(SoundContainer* container, std::int32_t id, Bank* bank, const std::uint8_t* record,
                     Track* const* tracks, std::int32_t trackCount, std::uint8_t requestOption,
                     std::uint8_t followsGlobalPitch);
    void SetSurroundVolume(const float*) override {}
    void SetPanOffset(float, std::uint32_t) override {}
};

// Track 0 panned hard left, track 1 hard right.
class StereoSound : public RootSound {
public:
    StereoSound(SoundContainer* container, std::int32_t id, Bank* bank, const std::uint8_t* record,
                Track* const* tracks, std::int32_t trackCount, std::uint8_t requestOption,
                std::uint8_t followsGlobalPitch);
};

class GorsegearSound : public RootSound {
public:
    using RootSound::RootSound;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
