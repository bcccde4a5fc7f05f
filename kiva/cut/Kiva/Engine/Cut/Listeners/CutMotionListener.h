// The engine's own motion listener over the bound engine actor's motion controller and the
// clip's motion schedule. Without a bound engine actor or its controller an operation does
// nothing and answers 0 or -1. The layer blends (PlayMotionBlend, CancelLayerBlends,
// MarkFirstLayer, BlendLayers) and the layer-track setting and speed query need a blended
// play and blend state that the motion controller and the layer actors do not have yet: they
// do nothing (the query answers 0). Stateless; the game derives from it.
#pragma once
#include <Kiva/Engine/Cut/Common/CutSceneMemory.h>
#include <Kiva/Engine/Cut/Plugins/ICutMotionListener.h>

namespace Varn::Kiva::Engine::Cut::Listeners {

class CutMotionListener : public ::Varn::Kiva::Engine::Cut::Common::CutSceneMemoryObject,
                          public ::Varn::Kiva::Engine::Cut::Plugins::ICutMotionListener {
public:
    using MccScheduler = ::Varn::Kiva::Engine::Cut::Plugins::MccScheduler;

    // The schedule's CreateMotion for the bound engine actor.
    void AddMotion(IClip* clip, IScheduleActor* actor, MccScheduler* schedule) override;
    void PlayMotion(IClip* clip, IScheduleActor* actor, std::int32_t layer, std::int32_t value) override;
    void PlayMotionBlend(IClip*, IScheduleActor*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                         std::int32_t) override {}
    void SetMotionLayerTrack(IClip*, IScheduleActor*, MccScheduler*, std::int32_t) override {}
    std::int32_t GetMotionSpeedInt(IClip*, IScheduleActor*, MccScheduler*) override { return 0; }
    // The end frame of the schedule's motion layer; 0 without one.
    float GetMotionLength(IClip* clip, IScheduleActor* actor, MccScheduler* schedule) override;
    void CancelLayerBlends(IClip*, IScheduleActor*, MccScheduler*) override {}
    void MarkFirstLayer(IClip*, IScheduleActor*, MccScheduler*) override {}
    void BlendLayers(IClip*, IScheduleActor*, MccScheduler*) override {}
    void ReleaseMotion(IClip* clip, IScheduleActor* actor, MccScheduler* schedule) override;
    // The controller's root-move mode, when the actor is usable.
    void SetMotionControllerValue(IClip* clip, IScheduleActor* actor, std::int32_t value) override;
    // The layer the motion is added as; -1 without a bound actor or when it cannot be added.
    std::int32_t FindMotionLayer(IClip* clip, IScheduleActor* actor, ResourceNode* motion) override;
    void PlayMotionChecked(IClip* clip, IScheduleActor* actor, std::int32_t layer,
                           std::int32_t value) override {
        PlayMotion(clip, actor, layer, value);
    }
    // Removes the layer.
    void StopMotion(IClip* clip, IScheduleActor* actor, std::int32_t layer) override;
};

}  // namespace Varn::Kiva::Engine::Cut::Listeners
