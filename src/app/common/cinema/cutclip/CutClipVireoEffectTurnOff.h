// The engine's effect turn-off clip as the scene objects' schedules use it: on enter, every
// target clip (by clip index in the schedule) that is running an effect clip has its effect
// turned off through the effect listener; a target that is missing, not running or already
// told to end is reported with its index. Registered in the global clip-class registry with
// the action clips. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Plugins/SwitchClips.h>

namespace vireo::cinema::cutclip {

namespace Plugins = ::Varn::Kiva::Engine::Cut::Plugins;
namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

class VireoEffectTurnOffClip : public Plugins::EffectTurnOffClip {
public:
    using Plugins::EffectTurnOffClip::EffectTurnOffClip;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

}  // namespace vireo::cinema::cutclip
