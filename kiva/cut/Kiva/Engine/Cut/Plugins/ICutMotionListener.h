// What motion clips do to the motion controller of the engine actor their actor is bound
// to, and to the motion schedules they run. Installed by the game through a clip listener
// holder; not owned by the clips that use it.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}
namespace Varn::Kiva::Engine::Cut::Scheduler {
class IClip;
class IScheduleActor;
}  // namespace Varn::Kiva::Engine::Cut::Scheduler

namespace Varn::Kiva::Engine::Cut::Plugins {

class MccScheduler;

class ICutMotionListener {
public:
    using IClip = ::Varn::Kiva::Engine::Cut::Scheduler::IClip;
    using IScheduleActor = ::Varn::Kiva::Engine::Cut::Scheduler::IScheduleActor;
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;

    virtual void AddMotion(IClip* clip, IScheduleActor* actor, MccScheduler* schedule) = 0;
    virtual void PlayMotion(IClip* clip, IScheduleActor* actor, std::int32_t layer, std::int32_t value) = 0;
    virtual void PlayMotionBlend(IClip* clip, IScheduleActor* actor, std::int32_t value1, std::int32_t value2,
                                 std::int32_t value3, std::int32_t value4, std::int32_t value5) = 0;
    virtual void SetMotionLayerTrack(IClip* clip, IScheduleActor* actor, MccScheduler* schedule,
                                     std::int32_t value) = 0;
    virtual std::int32_t GetMotionSpeedInt(IClip* clip, IScheduleActor* actor, MccScheduler* schedule) = 0;
    virtual float GetMotionLength(IClip* clip, IScheduleActor* actor, MccScheduler* schedule) = 0;
    virtual void CancelLayerBlends(IClip* clip, IScheduleActor* actor, MccScheduler* schedule) = 0;
    virtual void MarkFirstLayer(IClip* clip, IScheduleActor* actor, MccScheduler* schedule) = 0;
    virtual void BlendLayers(IClip* clip, IScheduleActor* actor, MccScheduler* schedule) = 0;
    virtual void ReleaseMotion(IClip* clip, IScheduleActor* actor, MccScheduler* schedule) = 0;
    virtual void SetMotionControllerValue(IClip* clip, IScheduleActor* actor, std::int32_t value) = 0;
    virtual std::int32_t FindMotionLayer(IClip* clip, IScheduleActor* actor, ResourceNode* motion) = 0;
    virtual void PlayMotionChecked(IClip* clip, IScheduleActor* actor, std::int32_t layer,
                                   std::int32_t value) = 0;
    virtual void StopMotion(IClip* clip, IScheduleActor* actor, std::int32_t layer) = 0;
    virtual ~ICutMotionListener() = default;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
