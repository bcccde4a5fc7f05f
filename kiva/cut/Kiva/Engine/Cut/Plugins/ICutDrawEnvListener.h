// What clips read and write of the drawing environment: one value per record. Installed by
// the game through a clip listener holder; not owned by the clips that use it.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {
class IClip;
}

namespace Varn::Kiva::Engine::Cut::Plugins {

class ICutDrawEnvListener {
public:
    using IClip = ::Varn::Kiva::Engine::Cut::Scheduler::IClip;

    // record: at least two 32-bit words; the value is the second.
    virtual std::int32_t GetDrawEnvValue(IClip* clip, const std::int32_t* record) = 0;
    virtual void SetDrawEnvValue(IClip* clip, std::int32_t* record, std::int32_t value) = 0;
    virtual void* DrawEnvHook2(IClip* clip, std::int32_t value) = 0;
    virtual ~ICutDrawEnvListener() = default;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
