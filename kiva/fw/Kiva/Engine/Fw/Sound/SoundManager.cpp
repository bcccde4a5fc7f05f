#include <Kiva/Engine/Fw/Sound/SoundManager.h>

#include <Kiva/Engine/Fw/FwLocal.h>

namespace Varn::Kiva::Engine::Fw::Framework::Sound {
namespace {

std::atomic<bool> gNoted{false};

void NoteNoDriver() {
    Detail::LogAbsentOnce(gNoted, "[SoundManager] no sound driver in this build: sound steps skipped\n");
}

}  // namespace

void SoundManager::Initialize() { NoteNoDriver(); }
void SoundManager::Update() { NoteNoDriver(); }
void SoundManager::Finalize() { NoteNoDriver(); }

}  // namespace Varn::Kiva::Engine::Fw::Framework::Sound
