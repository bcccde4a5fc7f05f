// The clips that operate a cutscene character's weapons and load the resident motion
// resources. Record layouts in CutClipFormat.txt. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace vireo::cinema::clip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct SVireoWeaponOperationClip {
    static constexpr std::size_t kRecordLength = 24;
    static constexpr std::size_t kOperation = 16, kSlot = 21, kSlotFlag = 22, kMask = 23;
};

// Operations 0 and 1 send part command 18 (1: on) to the parts of the mask, 2 and 3 play the
// idle motions (3: the plain idle); a slot 1-3 then goes to command 192. Lasts to the end.
class VireoWeaponOperationClip : public Sched::BaseClipImpl<SVireoWeaponOperationClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

}  // namespace vireo::cinema::clip

namespace vireo::clip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct SVireoResidentMotionResourceClip {
    static constexpr std::size_t kRecordLength = 20;
    static constexpr std::size_t kMode = 16;
};

// Mode 1 asks the loader for the resident motions (command 16), modes 0 and 2 for their
// release (command 17); the clip lasts until the request is done. A refused request is
// reported once and ends the clip.
class VireoResidentMotionResourceClip : public Sched::BaseClipImpl<SVireoResidentMotionResourceClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    ~VireoResidentMotionResourceClip() override;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    std::int32_t request() const { return request_; }

private:
    std::int32_t request_ = 0;
};

}  // namespace vireo::clip
