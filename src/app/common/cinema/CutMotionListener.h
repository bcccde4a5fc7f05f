// The game's motion listener. The layer blends of a cutscene go to the bound scene actor's
// motion layer controller and the motion modes to its scene object; neither is offered to
// cinemas yet, so each says once that it is not built and does nothing. The other slots keep
// the engine's bodies. Scheduler thread.
#pragma once
#include <Kiva/Engine/Cut/Listeners/CutMotionListener.h>

namespace vireo::cinema {

class CutMotionListener : public ::Varn::Kiva::Engine::Cut::Listeners::CutMotionListener {
public:
    CutMotionListener() = default;
    ~CutMotionListener() override = default;

    void CancelLayerBlends(IClip* clip, IScheduleActor* actor, MccScheduler* schedule) override;
    void BlendLayers(IClip* clip, IScheduleActor* actor, MccScheduler* schedule) override;
    // Type 0, 1, 2: motion mode 1, 2, 0 of the bound scene object.
    void SetMotionControllerValue(IClip* clip, IScheduleActor* actor, std::int32_t value) override;
};

}  // namespace vireo::cinema
