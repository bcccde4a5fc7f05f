// What clips ask of the background: where a placed layout instance stands. Installed by the
// game through a clip listener holder; not owned by the clips that use it.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {
class IClip;
class IScheduleActor;
}  // namespace Varn::Kiva::Engine::Cut::Scheduler

namespace Varn::Kiva::Engine::Cut::Plugins {

class ICutBGListener {
public:
    using IClip = ::Varn::Kiva::Engine::Cut::Scheduler::IClip;
    using IScheduleActor = ::Varn::Kiva::Engine::Cut::Scheduler::IScheduleActor;
    using Vector = ::Varn::Kiva::Engine::Math::Vector;

    virtual std::int32_t BGHook0(IClip* clip, IScheduleActor* actor, std::int32_t value1,
                                 std::int32_t value2) = 0;
    virtual void BGHook1(IClip* clip, IScheduleActor* actor, std::int32_t value) = 0;
    virtual void BGHook2(IClip* clip, IScheduleActor* actor, std::int32_t value) = 0;
    virtual bool BGHook3(IClip* clip, std::int32_t value) = 0;
    virtual void BGHook4(IClip* clip, IScheduleActor* actor, std::int32_t value) = 0;
    // The placed instance's position, rotation and scale (each with w 1); without such an
    // instance zero position, identity rotation and unit scale.
    virtual void GetLayoutInstanceTransform(IClip* clip, IScheduleActor* actor, const void* layoutData,
                                            const char* instanceName, Vector& position, Vector& rotation,
                                            Vector& scale) = 0;
    virtual ~ICutBGListener() = default;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
