// The game's effect listener for the schedules of scene objects (action schedules): an effect
// their clips started is not stopped when its clip's span ends; it plays on until the clip
// lets it go. Every other slot keeps the engine's behaviour.
#pragma once
#include <Kiva/Engine/Cut/Listeners/CutEffectListener.h>

namespace vireo::cinema {

class SceneEffectListener : public ::Varn::Kiva::Engine::Cut::Listeners::CutEffectListener {
public:
    void StopEffect(IClip* clip, IScheduleActor* actor, IEffect* effect) override;
};

}  // namespace vireo::cinema
