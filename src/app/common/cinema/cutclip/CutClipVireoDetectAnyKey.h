// Holds a cutscene until the player presses something (or the cutscene is cut short), then
// plays the page sound and lets the schedule go on. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>

namespace vireo::cinema::clip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct SVireoDetectAnyKeyClip {
    static constexpr std::size_t kRecordLength = 16;
};

class VireoDetectAnyKeyClip : public Sched::BaseClipImpl<SVireoDetectAnyKeyClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
};

}  // namespace vireo::cinema::clip
