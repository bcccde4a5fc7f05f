// The skip-cancel point of a cutscene: a pending skip stops here only where the game lets a
// skip be cancelled (the cinema debug state, or an event idle state of the zone when the
// executable configuration enables it). Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Plugins/LabelAndSkipClips.h>

#include <cstdint>

namespace vireo::cinema::cutclip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;
namespace Plugins = ::Varn::Kiva::Engine::Cut::Plugins;

// Whether a skip may be cancelled in this main state and zone state.
bool skipCancelAllowed(std::int32_t mainState, std::int32_t zoneState, bool configEnabled);

class VireoCancelSkipClip : public Plugins::StopSkipClip {
public:
    using Plugins::StopSkipClip::StopSkipClip;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

}  // namespace vireo::cinema::cutclip
