// The foot-land clip: while it runs, the bound character's foot landing is switched on, for
// one foot joint named in the record or for every foot; its exit switches it off again, except
// that a named foot stays on when the whole schedule ends with the clip. Record layout in
// CutClipFormat.txt. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace vireo::clip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct SVireoFootLandClip {
    static constexpr std::size_t kRecordLength = 44;
    static constexpr std::size_t kCountOffset = 20, kJointOffset = 24, kJointBytes = 16, kAllFeetOffset = 40;
};

class VireoFootLandClip : public Sched::BaseClipImpl<SVireoFootLandClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    ~VireoFootLandClip() override = default;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
    std::int32_t GetEndTime() const override;

    // The record's data count; 0 leaves the named foot alone on entry.
    std::uint32_t GetDataCount() const;
    bool AllFeet() const;
    // The joint name, terminated within its 16 bytes.
    void JointName(char (&out)[SVireoFootLandClip::kJointBytes + 1]) const;
};

// The clip under "VireoFootLandClip" in a clip registry (the cutscene player's and the scene
// objects'); an earlier class of that name is kept. True when it went in.
bool registerVireoFootLandClip(Sched::RegistClassFactory<Sched::IClip>& clips);
// Removes the name when it still names this clip.
void unregisterVireoFootLandClip(Sched::RegistClassFactory<Sched::IClip>& clips);

}  // namespace vireo::clip
