// Runs the sound library's life cycle for the framework: Initialize (silent when the start-up
// configuration turns sound off) with its configuration text and the 16 ms timer; the frame
// update at row UPDATE_SOUND_MANAGER; at exit, stops every sound and shuts the library down.
#pragma once

#include <Kiva/Engine/Memory/Object.h>

namespace Varn::Kiva::Engine::Fw::Framework {
class InitialConfiguration;
}

namespace Varn::Kiva::Engine::Fw::Framework::Sound {

class SoundManager : public ::Varn::Kiva::Engine::Memory::Object {
public:
    // The framework's InitializeSound. A null configuration starts with sound on and the
    // driver's default table.
    void Initialize(const InitialConfiguration* start);
    void Update();  // row UPDATE_SOUND_MANAGER: UpdateVSYNC(-1)
    // Stops every sound (waiting frame by frame until all have stopped), then the timer and
    // the library. Nothing when Initialize did not run.
    void Finalize();

private:
    bool started_ = false;
};

}  // namespace Varn::Kiva::Engine::Fw::Framework::Sound
