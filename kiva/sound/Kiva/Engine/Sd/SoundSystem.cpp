#include <Kiva/Engine/Sd/SoundSystem.h>

#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/SaidOnce.h>

namespace Varn::Kiva::Engine::Sd {

namespace {
void SayAbsent() {
    static ::Varn::Kiva::Engine::SaidOnce said;
    said.Log("[Sd] there is no sound driver: no output, no channels\n", 5);
}
}  // namespace

bool SoundSystem::IsSoundOff() {
    SayAbsent();
    return true;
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
