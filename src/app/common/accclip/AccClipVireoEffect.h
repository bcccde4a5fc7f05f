// Action clips over a character's bound effects and physics: show, hide, end, destroy or time
// the effects bound to the character; keep the schedule's special effect running until the
// schedule ends; and the game's classes for the engine names "PhysicsEnableClip" (which must
// change no physics) and "PhysicsResetClip" (every action part resets its physics). Record
// layouts are in AccClipFormat.txt. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Plugins/SwitchClips.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace vireo::accclip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;
namespace Plugins = ::Varn::Kiva::Engine::Cut::Plugins;

struct VireoCharaVfxShowHideClipData {
    static constexpr std::size_t kRecordLength = 28;
    static constexpr std::size_t kOperation = 16, kTime = 20, kKeepShown = 24;
    static constexpr std::int32_t kShow = 0, kHide = 1, kEnd = 2, kDestroy = 3, kTimeSet = 4;
};

struct VireoSpecialEffectClipData {
    static constexpr std::size_t kRecordLength = 36;
};

struct VireoCameraVibrationClipData {
    static constexpr std::size_t kRecordLength = 32;
    static constexpr std::size_t kValueA = 16, kValueB = 17, kParameter1 = 20, kParameter2 = 24, kJoint = 28;
};

// The joint name at 28 of a camera vibration record of `length` bytes (its data end): true
// with the name when its terminator lies inside the record, false (nothing read past it)
// otherwise.
bool vibrationJointName(const std::uint8_t* record, std::size_t length, const char*& name);

// Scene object flags the show/hide clip keeps: hidden by the clip, kept shown, hidden.
inline constexpr std::int64_t kFlagEffectsHiddenByClip = 39, kFlagEffectsKeptShown = 40, kFlagEffectsHidden = 41;

class VireoCharaVfxShowHideClip : public Sched::BaseClipImpl<VireoCharaVfxShowHideClipData> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

// While the player rides the mount, the player's clip starts a camera vibration at a joint.
class VireoCameraVibrationClip : public Sched::BaseClipImpl<VireoCameraVibrationClipData> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

// Stays active (end mode 2) until the schedule resets or ends; its exit does nothing.
class VireoSpecialEffectClip : public Sched::BaseClipImpl<VireoSpecialEffectClipData> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter&) override {}
};

// The engine class's record, none of its behaviour: enter, update and exit are the plain base's.
class VireoPhysicsGomiClip : public Plugins::PhysicsEnableClip {
public:
    using Plugins::PhysicsEnableClip::PhysicsEnableClip;
    void OnEnter(Sched::ClipParameter& parameter) override { ClipBase::OnEnter(parameter); }
    void OnUpdate(Sched::ClipParameter& parameter) override { ClipBase::OnUpdate(parameter); }
    void OnExit(Sched::ClipParameter& parameter) override { ClipBase::OnExit(parameter); }
};

class VireoPhysicsResetClip : public Plugins::PhysicsResetClip {
public:
    using Plugins::PhysicsResetClip::PhysicsResetClip;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

}  // namespace vireo::accclip
