// The interface of every effect of the driver: bypass through its voice's chain, parameters
// by id (immediately or as a fade), the frame update, and what a voice's effect descriptor
// needs (the processor, the initial state, the output channel count, -1: as the input).
#pragma once
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>

#include <cstdint>

namespace plat::audio {
class Effect;
class Voice;
}  // namespace plat::audio

namespace Varn::Kiva::Engine::Sd::Driver {

class IEffect : public SdMemoryAllocator {
public:
    ~IEffect() override = default;
    virtual void SetBypass(bool bypass) = 0;
    virtual bool IsBypassed() = 0;
    virtual void SetParameter(float value, std::uint32_t id, std::uint32_t timeWord) = 0;
    virtual void Update(std::int32_t elapsedMs) = 0;
    // The voice that runs the effect and its position in the voice's chain (negative: keep).
    virtual void Attach(plat::audio::Voice* voice, std::int32_t index) = 0;
    virtual plat::audio::Effect* GetXAPO() = 0;  // null: the chain leaves the effect out
    virtual bool GetInitialState() { return false; }
    virtual std::int32_t GetOutputChannels() { return -1; }
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
