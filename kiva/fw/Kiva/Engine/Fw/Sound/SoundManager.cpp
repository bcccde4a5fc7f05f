/*
 * Ties the sound library's start, frame update and shutdown to the framework, with started_
 * marking whether Finalize has anything to take down.
 */
#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <Kiva/Engine/Fw/Sound/SoundManager.h>
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <plat/os/Thread.h>

namespace Varn::Kiva::Engine::Fw::Framework::Sound {

namespace SoundSystem = ::Varn::Kiva::Engine::Sd::SoundSystem;

void SoundManager::Initialize(const InitialConfiguration* start) {
    const char* text = start ? start->soundConfigurationText : nullptr;
    if (!start || start->soundEnabled)
        SoundSystem::Initialize(0, text);
    else
        SoundSystem::InitializeSilent(0, text);
    SoundSystem::StartMsecTimer(16, 0xFFFF);
    started_ = true;
}

void SoundManager::Update() {
    SoundSystem::UpdateVSYNC(-1);
}

void SoundManager::Finalize() {
    if (!started_) return;
    const std::uint32_t noFade = 0;
    // Each pass repeats the stop with a fade of 0 and runs UpdateVSYNC itself, because Update
    // cannot run on this thread meanwhile; the number of passes has no limit.
    while (!SoundSystem::AreAllSoundsStopped()) {
        SoundSystem::StopAllSounds(&noFade);
        plat::os::yieldThread();
        SoundSystem::UpdateVSYNC(-1);
    }
    SoundSystem::StopMsecTimer();
    SoundSystem::Shutdown(false);
    started_ = false;
}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Sound
