// The clip that sets a cutscene character's action state: an action or motion by table index,
// or one of the "halt" sequences that stop its movement and put it back to its idle motion,
// with the resident form that hands the actor controller back after 10 frames and ends after
// 20. Record layout in CutClipFormat.txt. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace vireo::clip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct SVireoActionStateClip {
    static constexpr std::size_t kRecordLength = 24;
    static constexpr std::size_t kKind = 16, kValue = 20;
};

// The motion and action ids of the record's table index.
std::int32_t actionStateMotionId(std::uint32_t index);
std::int32_t actionStateActionId(std::uint32_t index);

class VireoActionStateClip : public Sched::BaseClipImpl<SVireoActionStateClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;

private:
    std::int32_t object_ = -1;
    bool hold_ = false;
    std::int32_t counter_ = 0;
};

}  // namespace vireo::clip
