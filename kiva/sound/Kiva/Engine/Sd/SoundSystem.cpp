#include <Kiva/Engine/Sd/SoundSystem.h>

#include <atomic>

#include <Kiva/Engine/Memory/EngineLog.h>

namespace Varn::Kiva::Engine::Sd {

namespace {
void SayAbsent() {
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) EngineLog("[Sd] there is no sound driver: no output, no channels\n", 5);
}
}  // namespace

bool SoundSystem::IsSoundOff() {
    SayAbsent();
    return false;
}

void* SoundSystem::GetXAudio2() {
    SayAbsent();
    return nullptr;
}

std::int32_t SoundSystem::GetOutputChannelCount() {
    SayAbsent();
    return -1;
}

}  // namespace Varn::Kiva::Engine::Sd
