// Plays an animation on a placed background object for the length of a cutscene: a named
// animation of the map's set, or an animation resource of the schedule (which wins when both
// are given); a cut-short cutscene with the end-state option brings the object to the named
// animation's end when this clip animated it last. Record layout in CutClipFormat.txt.
// Scheduler thread only.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace vireo::cinema::clip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct SVireoBgAnimClip {
    static constexpr std::size_t kRecordLength = 80;
    static constexpr std::size_t kInstance = 16, kAnimation = 32, kKey = 48;
    static constexpr std::size_t kOptionA = 64, kEndState = 68, kOptionB = 76, kOptionC = 77;
    static constexpr std::uint32_t kResourceFlag = 0x10, kEndStateFlags = 5;
    static FixedName Text(const std::uint8_t* record, std::size_t offset);
    static std::uint32_t PlayFlags(const std::uint8_t* record);
};

class VireoBgAnimClip : public Sched::BaseClipImpl<SVireoBgAnimClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
    // With the record's resource key: the resource animation applied again (flags 0x10).
    bool IsSameKey(Sched::ClipParameter& parameter, const FixedName& key);

private:
    const void* resource(Sched::ClipParameter& parameter);
};

}  // namespace vireo::cinema::clip
