// Shows or hides the party's field object groups for a cutscene: nine switch bytes choose the
// groups. Record layout in CutClipFormat.txt. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace vireo::cinema::cutclip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct VireoPartyClipData {
    static constexpr std::size_t kRecordLength = 36;
    static constexpr std::size_t kMode = 20, kSwitches = 24, kSwitchCount = 9;
    static constexpr std::int32_t kShow = 1, kHide = 2;
    // Bit i for every non-zero switch byte i.
    static std::uint32_t GroupMask(const std::uint8_t* record);
};

// Immediate: mode 1 shows, mode 2 hides the chosen groups; other modes do nothing.
class VireoPartyClip : public Sched::BaseClipImpl<VireoPartyClipData> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

struct VireoPartyInfoClipData {
    static constexpr std::size_t kRecordLength = 40;
    static constexpr std::size_t kTest = 20, kName = 24, kNameBytes = 16;
};

// A result clip: 1 when the character passes the record's test of the party (1 or 4: it
// leads; 2 or 5: it is a party member; 3 or 6: it is a battle member), else 0. The character
// is the one the proxy actor names, else the record's.
class VireoPartyInfoClip : public Sched::BaseClipImpl<VireoPartyInfoClipData> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

}  // namespace vireo::cinema::cutclip
