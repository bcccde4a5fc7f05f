#include <Kiva/Engine/Fw/Sound/SoundManager.h>

#include <Kiva/Engine/Memory/SaidOnce.h>

namespace Varn::Kiva::Engine::Fw::Framework::Sound {
namespace {

::Varn::Kiva::Engine::SaidOnce gNoted;

void NoteNoDriver() {
    gNoted.Log("[SoundManager] no sound driver in this build: sound steps skipped\n", 5);
}

}  // namespace

void SoundManager::Initialize() { NoteNoDriver(); }
void SoundManager::Update() { NoteNoDriver(); }
void SoundManager::Finalize() { NoteNoDriver(); }

}  // namespace Varn::Kiva::Engine::Fw::Framework::Sound
