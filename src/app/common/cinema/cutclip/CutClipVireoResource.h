// The resource command clip: a cutscene schedule reaches loads, releases, script calls and
// visibility groups by command number, with the name the record carries. Record layout in
// CutClipFormat.txt. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace vireo::cinema::cutclip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct VireoResourceClipData {
    static constexpr std::size_t kRecordLength = 40;
    static constexpr std::size_t kCommand = 20, kName = 24;
    // The draw groups of the model's 32-bit word.
    static constexpr std::int32_t kGroups = 32;
    static FixedName Name(const std::uint8_t* record);
    // A visibility group text: decimal digits, a leading "-" hiding. False (nothing read) for
    // any other text or a group outside 0-31.
    static bool ParseGroup(const char* text, std::int32_t& group, bool& show);
};

class VireoResourceClip : public Sched::BaseClipImpl<VireoResourceClipData> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
};

}  // namespace vireo::cinema::cutclip
