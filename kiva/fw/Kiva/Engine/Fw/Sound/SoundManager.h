// Starts, steps and stops the sound system for the framework. The sound driver does not exist
// in this build yet: every step does nothing and says so once in the engine log.
#pragma once

#include <Kiva/Engine/Memory/Object.h>

namespace Varn::Kiva::Engine::Fw::Framework::Sound {

class SoundManager : public ::Varn::Kiva::Engine::Memory::Object {
public:
    void Initialize();  // the framework's InitializeSound
    void Update();      // row UPDATE_SOUND_MANAGER
    void Finalize();
};

}  // namespace Varn::Kiva::Engine::Fw::Framework::Sound
