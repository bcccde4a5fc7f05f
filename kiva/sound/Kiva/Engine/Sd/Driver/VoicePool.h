// The fixed pool of voices, sized at driver start-up from MAX_SOUND: a free stack (the last
// voice given back is the next taken) and a list of voices given back while still sounding,
// which fade out over their release time and are stolen, oldest first, when the stack is
// empty. Library-wide state; every operation takes the pool lock.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

class IVoice;
class IVoiceOwner;
class TextBuilder;

namespace VoicePool {

// 0, or -1 (logged) when capacity <= 0 or the voices cannot be allocated.
std::int32_t Initialize(std::int32_t capacity);
void Shutdown();
// A clean voice, or null with "[sd][driver][voice] No Voice !!!!" when none is free or fading.
IVoice* Acquire();
void Release(IVoice* voice);
bool IsReleasing(const IVoiceOwner* owner);
void UpdateReleasing(std::int32_t elapsedMs);
void WriteReport(TextBuilder& text);
std::int32_t GetCapacity();

}  // namespace VoicePool
}  // namespace Varn::Kiva::Engine::Sd::Driver
