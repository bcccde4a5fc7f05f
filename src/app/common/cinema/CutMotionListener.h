// The game's motion listener. The layer blends of a cutscene go to the motion schedule's layer
// controller: each layer actor's request is blended once and then marked done. The motion modes
// go to the bound scene object, which does not offer them to cinemas yet, so that slot says so
// once and does nothing. The other slots keep the engine's bodies. Scheduler thread.
#pragma once
#include <Kiva/Engine/Cut/Listeners/CutMotionListener.h>

#include <cstdint>

namespace vireo::cinema {

class CutMotionListener : public ::Varn::Kiva::Engine::Cut::Listeners::CutMotionListener {
public:
    // A layer request that has been blended (or cancelled) holds this layer index.
    static constexpr std::uint8_t kBlendDone = 255;

    CutMotionListener() = default;
    ~CutMotionListener() override = default;

    // Marks every layer request done without blending it.
    void CancelLayerBlends(IClip* clip, IScheduleActor* actor, MccScheduler* schedule) override;
    // Blends each pending layer request (frames x rate, truncated) and marks it done.
    void BlendLayers(IClip* clip, IScheduleActor* actor, MccScheduler* schedule) override;
    // Type 0, 1, 2: motion mode 1, 2, 0 of the bound scene object.
    void SetMotionControllerValue(IClip* clip, IScheduleActor* actor, std::int32_t value) override;
};

}  // namespace vireo::cinema
