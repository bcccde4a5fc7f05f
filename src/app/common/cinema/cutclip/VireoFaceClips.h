// Clips that pose a character's face and limbs during a cutscene: facial emotes (deferred to
// the scene in the cutscene form), expression values, pose IK, joint constraints, a head turn
// and foot adjustment. Each reaches the character through its bound scene actor and does
// nothing without one. Record layouts in CutClipFormat.txt. Scheduler thread, except the
// deferred facial emote, which the scene runs.
#pragma once
#include <app/common/scene/api/SceneApi.h>

#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace vireo::clip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct SVireoFacialEmoteClip {
    static constexpr std::size_t kRecordLength = 32;
    // The controller's three blend values for a blend class.
    static float BlendOf(std::uint8_t blendClass);
    // The settings the record asks for at the class revision.
    static scene::api::FacialEmoteSettings Settings(const std::uint8_t* record, std::uint8_t revision);
    // Whether the record's condition (0 none, 1-3) lets the emote apply, with the object's
    // flags A (flag word bit 30), B (second word bit 0) and C (flag word bit 31).
    static bool ConditionHolds(std::uint8_t condition, bool a, bool b, bool c);
};

// Registered under "VireoFacialEmoteClip" in the scene objects' clip registry.
class VireoFacialEmoteClip : public Sched::BaseClipImpl<SVireoFacialEmoteClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    // The emote on the actor's facial controller (base enter first).
    void ApplyEmote(Sched::ClipParameter& parameter);
};

// The cutscene player's form: the emote is posted to the scene; a schedule being cut short
// posts none.
class VireoFacialEmoteClipCinema : public VireoFacialEmoteClip {
public:
    using VireoFacialEmoteClip::VireoFacialEmoteClip;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

struct SVireoFacialParamClip {
    static constexpr std::size_t kRecordLength = 96;
};

// Read by no code of its own.
class VireoFacialParamClip : public Sched::BaseClipImpl<SVireoFacialParamClip> {
public:
    using BaseClipImpl::BaseClipImpl;
};

struct SVireoExpressionVariableEditClip {
    static constexpr std::size_t kRecordLength = 48;
};

class VireoExpressionVariableEditClip : public Sched::BaseClipImpl<SVireoExpressionVariableEditClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

struct SVireoPoseIKTargetClip {
    static constexpr std::size_t kRecordLength = 20;  // the target block follows to the record's end
};

class VireoPoseIKTargetClip : public Sched::BaseClipImpl<SVireoPoseIKTargetClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

struct SVireoJointConstraintClip {
    static constexpr std::size_t kRecordLength = 20;
    // Both joint names end inside the record.
    static bool Fits(const std::uint8_t* record, std::size_t length);
};

class VireoJointConstraintClip : public Sched::BaseClipImpl<SVireoJointConstraintClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

struct SVireoFootAdjustmentClip {
    static constexpr std::size_t kRecordLength = 100;
};

class VireoFootAdjustmentClip : public Sched::BaseClipImpl<SVireoFootAdjustmentClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

}  // namespace vireo::clip

namespace vireo::cinema::clip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct SVireoLookAtClip {
    static constexpr std::size_t kRecordLength = 36;
};

class VireoLookAtClip : public Sched::BaseClipImpl<SVireoLookAtClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

}  // namespace vireo::cinema::clip
