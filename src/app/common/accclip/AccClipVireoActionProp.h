// The action property clips of character action schedules: the prop clip applies one
// property when its start frame is reached, the span clip holds a property over its span (a
// speed change eased in and out, an effect switch), the trans-bake clip only marks its frame.
// A property belongs to the scene side (category 0) or the battle side (category 1); the clip's
// actor reaches its scene object through the engine actor's scene link. Record layouts are
// in AccClipFormat.txt. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace vireo::accclip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct VireoActionPropClipData {
    static constexpr std::size_t kRecordLength = 68;
    static constexpr std::size_t kCategory = 20, kProperty = 24, kName = 36;
};

struct VireoActionPropSpanClipData {
    static constexpr std::size_t kRecordLength = 64;
    static constexpr std::size_t kEnd = 16, kCategory = 20, kProperty = 24, kTargetPercent = 28, kEaseIn = 48,
                                 kEaseOut = 52, kHoldFlag = 56, kByScheduleName = 60;
};

struct VireoGlobalTransBakeClipData {
    static constexpr std::size_t kRecordLength = 24;
};

// The span clip's speed weight at schedule time t with frame step d (frames: p = t / d,
// s = start / d, e = end / d; m = target percent / 100): eased from 1 to m over the ease-in
// frames, back to 1 over the last ease-out frames, m between. A step below 1 is taken as 1.
float spanWeight(std::uint64_t time, std::int64_t step, std::int32_t start, std::int32_t end,
                 std::int32_t targetPercent, std::int32_t easeIn, std::int32_t easeOut);

class VireoActionPropClip : public Sched::BaseClipImpl<VireoActionPropClipData> {
public:
    static constexpr std::int32_t kSceneSide = 0, kBattleSide = 1;
    using BaseClipImpl::BaseClipImpl;
    ~VireoActionPropClip() override = default;

    void OnEnter(Sched::ClipParameter& parameter) override;
    // Filter bit 12 passes over it; with bit 0 the properties 46 and 47 of the scene side and
    // 1 and 10 of the battle side sit out.
    bool AcceptsFilter(std::uint16_t filter) const override;
    // The record every read goes through (the cinema's prop clip answers its own copy).
    virtual const std::uint8_t* GetClipData() const { return record_; }

    std::int32_t category() const;
    std::int32_t property() const;
    // The 16-byte name at 36 (not terminated when all 16 bytes are used).
    const std::uint8_t* nameBytes() const { return GetClipData() + Record::kName; }
};

// The cutscene's property clip: the same clip over a private copy of its record, whose name
// (at 36) becomes the party member's on enter when the cutscene's listener wants party names.
class VireoCinemaActionPropClip : public VireoActionPropClip {
public:
    VireoCinemaActionPropClip(const std::uint8_t* record, const Sched::TypeEntry& type);
    ~VireoCinemaActionPropClip() override = default;

    void OnEnter(Sched::ClipParameter& parameter) override;
    const std::uint8_t* GetClipData() const override { return copy_; }

private:
    std::uint8_t copy_[Record::kRecordLength];
};

class VireoActionPropSpanClip : public Sched::BaseClipImpl<VireoActionPropSpanClipData> {
public:
    using BaseClipImpl::BaseClipImpl;
    ~VireoActionPropSpanClip() override = default;

    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
    std::int32_t GetEndTime() const override;
    virtual const std::uint8_t* GetClipData() const { return record_; }

    std::int32_t category() const;
    std::int32_t property() const;
    // The weight now, from the scheduler's time and frame step.
    float weight(const Sched::ClipParameter& parameter) const;

private:
    void phase(Sched::ClipParameter& parameter, bool entering);
    // Flag 60: the speed of the action named after the schedule; else the whole character's.
    void setSpeed(const Sched::ClipParameter& parameter, std::int32_t object, float speed) const;
};

// A marker: nothing runs, not even the base enter.
class VireoGlobalTransBakeClip : public Sched::BaseClipImpl<VireoGlobalTransBakeClipData> {
public:
    using BaseClipImpl::BaseClipImpl;
    ~VireoGlobalTransBakeClip() override = default;
    void OnEnter(Sched::ClipParameter&) override {}
};

}  // namespace vireo::accclip
