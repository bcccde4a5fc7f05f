// The game's motion and action clips: they play a motion of the schedule's resource name table
// on the clip actor's cinema actor (through the cinema actor pool, not a nested schedule) and
// stop it on exit. A negative track keeps the motion until the schedule ends. Record layouts
// are in CutClipFormat.txt. Scheduler thread only.
#pragma once
#include <app/common/animation/MotionPlayParam.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Cut/Plugins/MotionClips.h>

#include <cstddef>
#include <cstdint>

namespace vireo::cinema::cutclip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;
namespace Plugins = ::Varn::Kiva::Engine::Cut::Plugins;

struct MOTION_CLIP_DATA {
    static constexpr std::size_t kRecordLength = 44;
    static constexpr std::size_t kName = 16, kFlags = 20, kTrack = 21, kByte = 23, kEnd = 24, kValue = 28, kRate = 36;
    static constexpr std::uint8_t kStop33 = 0x01, kFlag4000 = 0x02, kResumeUpdates = 0x04, kDropTwo = 0x08,
                                  kKeep80000 = 0x10, kKeep100 = 0x20, kNoTrack = 0x40, kFlag80 = 0x80;
};
struct ACTION_CLIP_DATA {
    static constexpr std::size_t kRecordLength = 40;
};

// What both clips share: the motion name, the cinema actor and the play parameters.
struct MotionClipState {
    FixedName name{};
    std::int32_t actor = -1;  // cinema actor index
    std::int32_t track = -1;
    animation::MotionPlayParam play;
};

// The motion name of the record (flag bit 3 drops its first two characters); false, with one
// report, when the name index lies outside the schedule's resource name table.
bool motionName(const Sched::ClipParameter& parameter, const std::uint8_t* record, FixedName* out);

class VireoMotionClip : public Plugins::MotionClip {
public:
    using MotionClip::MotionClip;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
    // The end time; a span of exactly 10,000 ticks answers 20,000 past it.
    std::int32_t GetEndTime() const override;
    // Whether the 16-byte key is the motion name.
    bool EndsFor(const void* key, Sched::ClipParameter& parameter) override;
    const MotionClipState& state() const { return state_; }

private:
    MotionClipState state_;
};

class VireoActionClip : public Plugins::ActionClip {
public:
    using ActionClip::ActionClip;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
    bool EndsFor(const void* key, Sched::ClipParameter& parameter) override;
    const MotionClipState& state() const { return state_; }

private:
    MotionClipState state_;
};

}  // namespace vireo::cinema::cutclip
