// What clips do to the screen: fade colour, cross-fades between cameras and the post-effect
// settings of a cutscene. Installed by the game through a clip listener holder; not owned by
// the clips that use it. Records are the clips' own data, read during the call only.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class ICamera;
}
namespace Varn::Kiva::Engine::Cut::Scheduler {
class IClip;
class IScheduleActor;
}  // namespace Varn::Kiva::Engine::Cut::Scheduler

namespace Varn::Kiva::Engine::Cut::Plugins {

class ICutPostEffectListener {
public:
    using IClip = ::Varn::Kiva::Engine::Cut::Scheduler::IClip;
    using IScheduleActor = ::Varn::Kiva::Engine::Cut::Scheduler::IScheduleActor;
    using ICamera = ::Varn::Kiva::Engine::Common::ISceneObject::ICamera;

    virtual void SetFadeColor(IClip* clip, IScheduleActor* actor, const float (&colour)[4]) = 0;
    // Durations in cut ticks (300,000 a second); 0 or less applies at once.
    virtual void CrossFadeToCamera(IClip* clip, IScheduleActor* actor, std::int32_t value,
                                   const char* cameraName, std::int32_t ticks) = 0;
    virtual void CrossFadeToCameraObject(IClip* clip, IScheduleActor* actor, ICamera* camera,
                                         std::int32_t value, std::int32_t ticks) = 0;
    virtual void CrossFade(IClip* clip, IScheduleActor* actor, std::int32_t value, std::int32_t ticks) = 0;
    virtual void SetCameraVibrationDisabled(bool disabled) = 0;
    virtual void BeginCutMode() = 0;
    virtual void EndCutMode() = 0;
    virtual void SetShadow(const void* record) = 0;
    virtual void SetShadowDirection(const void* record) = 0;
    virtual void SetVolumetricLight(const void* record) = 0;
    virtual void SetDepthOfField(const void* record) = 0;
    virtual void PostEffectHook11(const void* record) = 0;
    virtual void SetGlare(const void* record) = 0;
    virtual void SetColorLookUpTable(const void* record) = 0;
    virtual void PostEffectHook14(IClip* clip, IScheduleActor* actor, std::int32_t value) = 0;
    virtual void SetActorShadowValueA(IClip* clip, IScheduleActor* actor, std::int32_t use, float value) = 0;
    virtual void SetActorShadowValueB(IClip* clip, IScheduleActor* actor, std::int32_t use, float value) = 0;
    virtual void SetActorShadowValueC(IClip* clip, IScheduleActor* actor, std::int32_t value1,
                                      std::int32_t value2) = 0;
    virtual void ResetAllActorShadowValues(IClip* clip) = 0;
    virtual ~ICutPostEffectListener() = default;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
