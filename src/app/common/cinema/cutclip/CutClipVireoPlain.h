// Game clip names whose records the schedules carry but whose work is only the clip base's:
// the screen environment blend (immediate) and the mini game span. Registering them keeps
// their records from being left out as unregistered classes. Scheduler thread only.
#pragma once
#include <app/common/cinema/cutclip/CutClipCommon.h>

#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace vireo::cinema::clip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct SVireoScreenEnvBlendClip {
    static constexpr std::size_t kRecordLength = 16;
};

struct SVireoMiniGameClip {
    static constexpr std::size_t kRecordLength = 40;
};

// Registered as "VireoScreenEnvBLendClip".
class VireoScreenEnvBlendClip : public Sched::BaseClipImpl<SVireoScreenEnvBlendClip> {
public:
    using BaseClipImpl::BaseClipImpl;
};

// Lasts from its start to the end time at offset 16.
class VireoMiniGameClip : public Sched::BaseClipImpl<SVireoMiniGameClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    std::int32_t GetEndTime() const override { return cutclip::spanEndTime(record_); }
};

}  // namespace vireo::cinema::clip
