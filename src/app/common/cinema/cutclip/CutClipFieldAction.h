// Clips of the characters' field actions: a prop model put into or taken out of one of the
// actor's three prop slots (the model picked at random from a list of specs), the action's
// end-cancel switch held on over a span, and two of the actor's floats overridden over a span
// and given back afterwards. The actor's scene object is the one its engine actor links to;
// a schedule without one is broken: reported once by the clip, which then does nothing.
// Record layouts are in CutClipFormat.txt. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace vireo::cinema::cutclip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct FaObjOnOffClipData {
    static constexpr std::size_t kRecordLength = 24;
    static constexpr std::size_t kFlags = 16, kSlot = 17, kSpecList = 18, kAttachPoint = 20, kFade = 22;
    static constexpr std::int32_t kFirstPropSlot = 7, kPropSlots = 3, kMaxSpecs = 16;
};

struct FieldActionEndCancelClipData {
    static constexpr std::size_t kRecordLength = 20;
    static constexpr std::size_t kEnd = 16;
};

struct RandomHeightOffsetClipData {
    static constexpr std::size_t kRecordLength = 28;
    static constexpr std::size_t kEnd = 16, kValue2 = 20, kValue3 = 24;
};

// The names of a blank-separated spec list (`length` bytes, up to a zero), each cut to 15
// characters, empty pieces skipped; at most 16 kept (more: `tooMany`). How many.
std::int32_t splitSpecList(const std::uint8_t* list, std::size_t length, FixedName (&out)[16], bool& tooMany);

class FaObjOnOffClip : public Sched::BaseClipImpl<FaObjOnOffClipData> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;

private:
    bool brokenSaid_ = false;
};

class FieldActionEndCancelClip : public Sched::BaseClipImpl<FieldActionEndCancelClipData> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
    // Revision 1 records have no end: the clip ends on its start frame.
    std::int32_t GetEndTime() const override;

private:
    void set(Sched::ClipParameter& parameter, std::int32_t value);
    bool brokenSaid_ = false;
};

class RandomHeightOffsetClip : public Sched::BaseClipImpl<RandomHeightOffsetClipData> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
    std::int32_t GetEndTime() const override;

private:
    float kept2_ = 0.0f, kept3_ = 0.0f;  // the actor's values at enter
    bool brokenSaid_ = false;
};

}  // namespace vireo::cinema::cutclip
