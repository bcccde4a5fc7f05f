// Clips that show and hide what a cutscene needs in view or out of the way: a character, all
// background maps, one background object of the schedule and named placed layouts. The
// character clip goes through the character listener (or, for an action actor, pauses and
// resumes its scene object); the others through the cinema services. Record layouts are in
// CutClipFormat.txt. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Plugins/ActorClips.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace vireo::cinema::cutclip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;
namespace Plugins = ::Varn::Kiva::Engine::Cut::Plugins;

struct SVireoAllbgShowHideClip {
    static constexpr std::size_t kRecordLength = 28;
    static constexpr std::size_t kEntries = 20, kEntrySize = 8, kMaxEntries = 20;
    static constexpr std::uint32_t kAllMaps = 0;
    // At most 20 entries, each inside the record; a negative count holds none.
    static bool Fits(const std::uint8_t* record, std::size_t length);
    static std::int32_t Count(const std::uint8_t* record);
};

struct SVireoBgShowHideClip {
    static constexpr std::size_t kRecordLength = 20;
};

struct SVireoTargetMapEffectShowHideClip {
    static constexpr std::size_t kRecordLength = 44;
    static constexpr std::size_t kEntries = 24, kEntrySize = 20, kMaxEntries = 24;
    static bool Fits(const std::uint8_t* record, std::size_t length);
};

// Immediate: flag bit 0 shows (clear hides); bit 1 resumes or pauses the actor's updates.
class VireoShowHideClip : public Plugins::ShowHideClip {
public:
    using Plugins::ShowHideClip::ShowHideClip;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

// Resident: hides or shows every background map; the exit shows again what it hid.
class VireoAllbgShowHideClip : public Sched::BaseClipImpl<SVireoAllbgShowHideClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
};

// Immediate, data revision 1 only: one background object named by the schedule's resource
// id table. An index outside the table is reported and skipped.
class VireoBgShowHideClip : public Sched::BaseClipImpl<SVireoBgShowHideClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

// Resident: hides (mode 0) or shows (mode 1) the named layout instances; the exit undoes the
// entries marked for restore.
class VireoTargetMapEffectShowHideClip : public Sched::BaseClipImpl<SVireoTargetMapEffectShowHideClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;

private:
    // Reads the record the scheduler holds now (it is re-pointed when the schedule moves).
    void apply(bool exiting) const;
};

}  // namespace vireo::cinema::cutclip
