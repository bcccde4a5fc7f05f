// What other modules ask of the sound driver. There is no driver in this build: the system
// runs without output (IsSoundOff true, no engine, -1 channels), and the first query says so
// in the engine log.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Sd {

class SoundSystem {
public:
    // True when the system runs without output, which is always so without a driver.
    static bool IsSoundOff();
    // The driver's audio engine, null without a driver.
    static void* GetXAudio2();
    // Output channels (6 for 5.1); -1 without a driver.
    static std::int32_t GetOutputChannelCount();
};

}  // namespace Varn::Kiva::Engine::Sd
