// The clips that tint the renderer's lighting for a cutscene (baked and environment scales, a
// fixed spherical-harmonics set, the time-of-day light scale, the debug value) and the actor-option clips (an actor
// command, physics follow of a node, the actor's IRT options). The renderer values go through
// the cinema services; every resident clip puts the default back at its release. Record
// layouts are in CutClipFormat.txt. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Plugins/ClipCurves.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace vireo::cinema::cutclip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct BAKED_LIGHT_SCALE_CLIP_DATA {
    static constexpr std::size_t kRecordLength = 28;
    static constexpr std::size_t kScale = 16;  // red, green, blue
};
struct ENVIRONMENT_LIGHT_SCALE_CLIP_DATA {
    static constexpr std::size_t kRecordLength = 28;
    static constexpr std::size_t kScale = 16;
};
struct LIGHT_CONTROL_CLIP_DATA {
    static constexpr std::size_t kRecordLength = 20;
    static constexpr std::size_t kCurve = 16;  // u16 "@FCURVE" entry
};
struct DEBUG_VALUE_CLIP_DATA {
    static constexpr std::size_t kRecordLength = 28;
    static constexpr std::size_t kEnd = 16, kValue = 20, kFlags = 24;
    static constexpr std::uint32_t kFromCurve = 1;
};
struct SELECT_SH_CLIP_DATA {
    static constexpr std::size_t kRecordLength = 128;
    static constexpr std::size_t kCoefficients = 16;  // seven 4-float vectors
    static constexpr std::size_t kFloats = 28;
};
struct DEBU_CLIP_DATA {
    static constexpr std::size_t kRecordLength = 20;
    static constexpr std::size_t kValue = 16;
};
struct PHYSICS_FOLLOW_CLIP_DATA {
    static constexpr std::size_t kRecordLength = 28;
    static constexpr std::size_t kEnd = 16, kName = 20, kValue = 24;
};

// Revision 2 records set the draw manager's baked-light scale until the schedule ends; any
// revision puts (1, 1, 1) back at release.
class BakedLightScaleClip : public Sched::BaseClipImpl<BAKED_LIGHT_SCALE_CLIP_DATA> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnRelease(Sched::ClipParameter& parameter) override;
};

// The same for the environment-light scale.
class EnvironmentLightScaleClip : public Sched::BaseClipImpl<ENVIRONMENT_LIGHT_SCALE_CLIP_DATA> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnRelease(Sched::ClipParameter& parameter) override;
};

// Sets the renderer's time-of-day light scale to its curve ("Root", channel "tx") at the
// world clock's hour until the schedule ends; the release puts 1.0 back. A curve entry that
// is missing or has no such channel is reported and changes nothing.
class LightControlClip : public Sched::BaseClipImpl<LIGHT_CONTROL_CLIP_DATA> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnRelease(Sched::ClipParameter& parameter) override;

private:
    ::Varn::Kiva::Engine::Cut::Plugins::ClipCurves curves_;
};

// Over its span the renderer's debug value is the record's constant, or its curve ("Root",
// channel "tx") at the clip's elapsed frames; the value in force at enter comes back at
// release. A curve entry that is missing or has no such channel is reported and the value
// stays as it was.
class DebugValueClip : public Sched::BaseClipImpl<DEBUG_VALUE_CLIP_DATA> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnRelease(Sched::ClipParameter& parameter) override;
    std::int32_t GetEndTime() const override;

private:
    ::Varn::Kiva::Engine::Cut::Plugins::ClipCurves curves_;
    ::Varn::Kiva::Engine::Dw::Animation::ICurve* channel_ = nullptr;
    float saved_ = 0.0f;
    bool entered_ = false;
};

// Lights with the record's seven coefficient vectors instead of the light probes until the
// schedule ends; a release clears the override (for every such clip at once).
class SelectSHClip : public Sched::BaseClipImpl<SELECT_SH_CLIP_DATA> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnRelease(Sched::ClipParameter& parameter) override;

private:
    float* block_ = nullptr;
};

// Sends its value to the bound character's engine actor once, on its start frame.
class DebuClip : public Sched::BaseClipImpl<DEBU_CLIP_DATA> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

// Over its span (revision 1 records only) makes a node of the bound character follow its
// physics by the record's value, from the second update on; the first resolves the node.
class PhysicsFollowClip : public Sched::BaseClipImpl<PHYSICS_FOLLOW_CLIP_DATA> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    std::int32_t GetEndTime() const override;

private:
    std::int32_t node_ = -1;
    bool resolved_ = false;
    bool broken_ = false;  // reported once; the clip does nothing more
};

}  // namespace vireo::cinema::cutclip

namespace vireo::clip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct VireoIRTSetupClipData {
    static constexpr std::size_t kRecordLength = 32;
    static constexpr std::size_t kEnd = 16, kFlags = 20;
    static constexpr std::uint32_t kEnable = 1, kSetOptions = 2;
};

// Switches the bound character's IRT on and sets its options over its span; the exit puts
// the options back to all on.
class VireoIRTSetupClip : public Sched::BaseClipImpl<VireoIRTSetupClipData> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
    std::int32_t GetEndTime() const override;
};

}  // namespace vireo::clip
