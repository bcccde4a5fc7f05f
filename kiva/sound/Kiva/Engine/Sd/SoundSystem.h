// What other modules ask of the sound driver. There is no driver in this build: each query
// answers "no driver" (false, null, -1), and the first one says so in the engine log.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Sd {

class SoundSystem {
public:
    // True when the driver runs without output; false without a driver.
    static bool IsSoundOff();
    // The driver's audio engine, null without a driver.
    static void* GetXAudio2();
    // Output channels (6 for 5.1); -1 without a driver.
    static std::int32_t GetOutputChannelCount();
};

}  // namespace Varn::Kiva::Engine::Sd
