/*
 * Turns cutscene requests on a schedule actor into calls on the engine actor behind it. Transform,
 * visibility, constraint and joint calls resolve that engine actor through Bound, and a null ends
 * them early or leaves a neutral answer. Physics calls go one step further, through UsablePhysics
 * to the virtual GetPhysics, while the draw and shadow switches go through the virtual
 * GetDrawableFlags. Both virtuals answer null here, so those requests take effect only in a
 * derived class that overrides them. Durations arrive in ticks and become seconds just before they
 * reach the physics instance.
 */
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Cut/Common/CutLog.h>
#include <Kiva/Engine/Common/ISceneObject/IActor.h>
#include <Kiva/Engine/Cut/Listeners/CutCharacterListener.h>
#include <Kiva/Engine/Cut/Listeners/CutEffectListener.h>
#include <Kiva/Engine/Cut/Listeners/MccListener.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>
#include <Kiva/Engine/Cut/Scheduler/ProxyActor.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerParameter.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/SaidOnce.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Cut::Listeners {

namespace {

namespace SO = ::Varn::Kiva::Engine::Common::ISceneObject;
namespace CS = ::Varn::Kiva::Engine::Cut::Scheduler;
using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Quaternion;
using ::Varn::Kiva::Engine::Math::Vector;

::Varn::Kiva::Engine::SaidOnce gNoPhysics;
::Varn::Kiva::Engine::SaidOnce gNoDrawable;

// Null covers both a missing schedule actor and one with no engine actor, so callers need a single
// test.
SO::IActor* Bound(CS::IScheduleActor* actor) {
    return actor ? actor->GetIActor() : nullptr;
}

// Schedule time runs at 300000 ticks a second: 150000 ticks become 0.5, and 10000 ticks become one
// thirtieth of a second.
float Seconds(std::int32_t ticks) {
    return static_cast<float>(ticks) / 300000.0f;
}


// A null name is printed as an empty string, because %s must not be given a null pointer.
void MissingGroup(const char* group) {
    ::Varn::Kiva::Engine::Cut::Common::CutLogLine(2, "[WARNING] 物理グループが見つかりません。name=%s", group ? group : "");
}

// Changes one mask and keeps the other bits: with flags 0x30, clearing 0x10 leaves 0x20. A null
// word is accepted so that callers can pass the answer of GetDrawableFlags straight in.
void SetBit(std::uint32_t* flags, std::uint32_t bit, bool on) {
    if (!flags) return;
    if (on)
        *flags |= bit;
    else
        *flags &= ~bit;
}

}  // namespace

CutCharacterListener::CutCharacterListener() : mcc_(new ("Kiva.Cut.Listeners") MccListener()) {}

// mcc_ is null when its allocation failed, which delete accepts. This object is its sole owner,
// and a copy would delete it twice, hence the deleted copy operations.
CutCharacterListener::~CutCharacterListener() { delete mcc_; }

// The message goes through a SaidOnce at file scope, shared by all listeners, so repeated physics
// requests do not fill the log. Physics calls reach this method through UsablePhysics, so an
// override here is enough to make them work.
ICharacterPhysics* CutCharacterListener::GetPhysics(IScheduleActor*) {
    gNoPhysics.Log("[Cut] CutCharacterListener: engine actors offer no physics instance to cutscenes yet\n",
                   2);
    return nullptr;
}

std::uint32_t* CutCharacterListener::GetDrawableFlags(IScheduleActor*) {
    gNoDrawable.Log("[Cut] CutCharacterListener: engine actors offer no drawable flags to cutscenes yet\n",
                    2);
    return nullptr;
}

// The binding and usability tests come before GetPhysics, so an override is asked only about a
// bound, usable actor, and the one-time message is not spent on an unbound one.
ICharacterPhysics* CutCharacterListener::UsablePhysics(IScheduleActor* actor) {
    if (!Bound(actor) || !actor->IsUsable()) return nullptr;
    return GetPhysics(actor);
}

CutCharacterListener::ResourceNode* CutCharacterListener::FindActorResource(IClip*, IScheduleActor* actor,
                                                                            ResourceReference* reference,
                                                                            const ::FixedName& name,
                                                                            std::uint32_t typeCode) {
    // The engine actor's own resource wins. The reference is searched only when the actor is
    // unbound or has nothing under that type and name.
    if (SO::IActor* bound = Bound(actor))
        if (ResourceNode* node = bound->FindResource(typeCode, name)) return node;
    SO::IReferenceResource* resources = reference ? reference->GetReferenceResource() : nullptr;
    return resources ? resources->FindResource(typeCode, name) : nullptr;
}

// target is the child that gets attached, and actor is the parent whose joint it follows. To undo
// this, UnconstrainActor must be given the child, since it detaches the actor it receives.
bool CutCharacterListener::ConstrainActor(IClip*, IScheduleActor* actor, IScheduleActor* target,
                                          std::int32_t joint, const Vector& offsetPosition,
                                          const Vector& offsetRotation, std::int32_t) {
    SO::IActor* parent = Bound(actor);
    SO::IActor* child = Bound(target);
    return parent && child && child->AttachToActor(parent, joint, offsetPosition, offsetRotation);
}

void CutCharacterListener::UnconstrainActor(IClip*, IScheduleActor* actor) {
    if (SO::IActor* bound = Bound(actor)) bound->DetachFromActor();
}

// Answers false for an actor that is not a ProxyActor, for a missing clip or scheduler, and when
// BindProxy itself answers false. A null actor passes through the cast as null.
bool CutCharacterListener::BindProxyActor(IClip* clip, IScheduleActor* actor) {
    auto* proxy = dynamic_cast<CS::ProxyActor*>(actor);
    CS::Scheduler* schedule = clip ? clip->GetScheduler() : nullptr;
    return proxy && schedule && schedule->BindProxy(proxy);
}

// Answers true even when there was no proxy or scheduler, so the result does not tell whether
// anything was handed over. The release itself is left to the scheduler's DeferRelease.
bool CutCharacterListener::UnbindProxyActor(IClip* clip, IScheduleActor* actor) {
    auto* proxy = dynamic_cast<CS::ProxyActor*>(actor);
    CS::Scheduler* schedule = clip ? clip->GetScheduler() : nullptr;
    if (proxy && schedule) schedule->DeferRelease(proxy);
    return true;
}

bool CutCharacterListener::IsVisible(IClip*, IScheduleActor* actor) {
    SO::IActor* bound = Bound(actor);
    return bound && bound->IsVisible();
}

void CutCharacterListener::SetVisible(IClip*, IScheduleActor* actor, bool visible) {
    if (SO::IActor* bound = Bound(actor)) bound->SetVisible(visible);
}

void CutCharacterListener::SetVisibleWithAttached(IClip* clip, IScheduleActor* actor, Scheduler* actors,
                                                  bool visible) {
    SetVisible(clip, actor, visible);
    SO::IActor* parent = Bound(actor);
    if (!parent || !actors) return;
    // Only direct attachments follow: if B hangs on A and C hangs on B, hiding A also hides B but
    // not C. Schedule actors bound to the parent's own engine actor are skipped, as that one was
    // switched above.
    for (std::uint32_t i = 0; i < actors->GetActorCount(); ++i) {
        IScheduleActor* other = actors->GetActor(static_cast<std::int32_t>(i));
        SO::IActor* engine = Bound(other);
        if (engine && engine != parent && engine->GetAttachParent() == parent)
            SetVisible(clip, other, visible);
    }
}

// Bit 9 means drawing is off, so the test is inverted: a word of 0x200 answers false and 0 answers
// true. An unbound actor or a missing flag word counts as enabled.
bool CutCharacterListener::IsDrawEnabled(IClip*, IScheduleActor* actor) {
    const std::uint32_t* flags = Bound(actor) ? GetDrawableFlags(actor) : nullptr;
    return !flags || (*flags & (1u << 9)) == 0;
}

void CutCharacterListener::SetDrawEnabled(IClip*, IScheduleActor* actor, bool enabled) {
    // The value is negated because the bit disables: enabling clears bit 9, disabling sets it.
    if (Bound(actor)) SetBit(GetDrawableFlags(actor), 1u << 9, !enabled);
}

void CutCharacterListener::SetShadowFlagA(IClip*, IScheduleActor* actor, bool on) {
    if (Bound(actor)) SetBit(GetDrawableFlags(actor), 0x10u, on);
}

void CutCharacterListener::SetShadowFlagB(IClip*, IScheduleActor* actor, bool on) {
    if (Bound(actor)) SetBit(GetDrawableFlags(actor), 0x20u, on);
}

Vector CutCharacterListener::GetPosition(IClip*, IScheduleActor* actor) {
    // Without an engine actor the caller gets the origin, with w at 1 so that it still works as a
    // point.
    Vector out{0.0f, 0.0f, 0.0f, 1.0f};
    if (SO::IActor* bound = Bound(actor)) bound->GetPosition(out);
    return out;
}

void CutCharacterListener::SetPosition(IClip*, IScheduleActor* actor, const Vector& position, bool) {
    if (SO::IActor* bound = Bound(actor)) bound->SetPosition(position);
}

// Engine actors keep their rotation as X-then-Y-then-Z angles.
Quaternion CutCharacterListener::GetRotation(IClip*, IScheduleActor* actor) {
    SO::IActor* bound = Bound(actor);
    if (!bound) return Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    Vector euler{};
    bound->GetRotation(euler);
    return Quaternion::fromEuler(euler.x, euler.y, euler.z);
}

void CutCharacterListener::SetRotation(IClip*, IScheduleActor* actor, const Quaternion& rotation) {
    SO::IActor* bound = Bound(actor);
    if (!bound) return;
    // The engine actor takes angles, so the quaternion goes through a matrix to reach them. They
    // must use the same axis order that GetRotation reads, or a value written here would come back
    // as another rotation.
    Matrix44 turn;
    turn.makeRotationQuaternion(rotation);
    Vector euler{};
    turn.toEuler(euler);
    bound->SetRotation(euler);
}

Vector CutCharacterListener::GetScale(IClip*, IScheduleActor* actor) {
    // The default is one on each axis, not zero, so multiplying by the scale of an unbound actor
    // changes nothing.
    Vector out{1.0f, 1.0f, 1.0f, 1.0f};
    if (SO::IActor* bound = Bound(actor)) bound->GetScale(out);
    return out;
}

void CutCharacterListener::SetScale(IClip*, IScheduleActor* actor, const Vector& scale) {
    if (SO::IActor* bound = Bound(actor)) bound->SetScale(scale);
}

// rotation and position come in as the local transform and leave as the composed one.
// CutEffectListener uses the same function, so characters and effects given equal inputs end up in
// the same place.
void CutCharacterListener::ComputeRelativeTransform(IClip*, IScheduleActor*, const Quaternion& originRotation,
                                                    const Vector& originPosition, const Vector&,
                                                    Quaternion& rotation, Vector& position) {
    ComposeRelativeTransform(originRotation, originPosition, rotation, position);
}

void CutCharacterListener::CreateModel(IClip*, IScheduleActor* actor) {
    if (!actor) return;
    actor->CreateModel();
    // The engine actor is looked up after CreateModel because that call can be what builds it;
    // asked earlier, Bound could still answer null. mcc_ is tested since its allocation may have
    // failed.
    if (mcc_) mcc_->Join(Bound(actor));
}

void CutCharacterListener::DeleteModel(IClip*, IScheduleActor* actor) {
    if (actor) actor->DeleteModel();
}

// Only reports and changes nothing. GetJointIndex also answers -1 for an unbound actor or a null
// name, so those cases are logged as well.
void CutCharacterListener::CheckConstrainJoint(IClip* clip, IScheduleActor* actor, const char* jointName,
                                               const ::Varn::Kiva::Engine::Sd::Driver::SoundController*,
                                               ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode*) {
    const std::int32_t index = GetJointIndex(clip, actor, jointName);
    if (index < 0)
        ::Varn::Kiva::Engine::Cut::Common::CutLogLine(2, "[ERROR]ConstrainClip：不正な階層ＩＤ %d : \"%s\"", index, jointName ? jointName : "NULL");
}

// The replacement notice is logged on each call, before the physics lookup, so it appears even
// when the actor has no physics instance.
void CutCharacterListener::EnablePhysicsGroup(IClip* clip, IScheduleActor* actor, const char* group,
                                              std::int32_t ticks) {
    ::Varn::Kiva::Engine::Cut::Common::CutLogLine(2, "[WARNING][削除よてい]SetPhysicsEnable()を使用してください。");
    SwitchGroup(actor, group, 1, ticks, 1, false);
}

void CutCharacterListener::DisablePhysicsGroup(IClip* clip, IScheduleActor* actor, const char* group,
                                               std::int32_t ticks) {
    ::Varn::Kiva::Engine::Cut::Common::CutLogLine(2, "[WARNING][削除よてい]SetPhysicsEnable()を使用してください。");
    SwitchGroup(actor, group, 0, ticks, 1, false);
}

// Common path of the group switches; draw chooses between the group's drawing and its simulation.
// A missing physics instance ends the call quietly, while an unknown or null group name is logged.
void CutCharacterListener::SwitchGroup(IScheduleActor* actor, const char* group, std::int32_t enable,
                                       std::int32_t ticks, std::int32_t count, bool draw) {
    ICharacterPhysics* physics = UsablePhysics(actor);
    if (!physics) return;
    const std::int32_t index = group ? physics->FindGroup(group) : -1;
    if (index < 0) {
        MissingGroup(group);
        return;
    }
    // A count of 0 becomes 1, and other values, negative ones included, pass unchanged.
    const std::int32_t times = count == 0 ? 1 : count;
    if (draw)
        physics->SetGroupDraw(index, enable == 1, Seconds(ticks), times);
    else
        physics->EnableGroup(index, enable == 1, Seconds(ticks), times);
}

void CutCharacterListener::SetPhysicsEnable(IClip*, IScheduleActor* actor, const char* group,
                                            std::int32_t enable, std::int32_t ticks, std::int32_t count,
                                            std::int32_t) {
    SwitchGroup(actor, group, enable, ticks, count, false);
}

void CutCharacterListener::SetPhysicsDrawEnable(IClip*, IScheduleActor* actor, const char* group,
                                                std::int32_t enable, std::int32_t ticks, std::int32_t count,
                                                std::int32_t) {
    SwitchGroup(actor, group, enable, ticks, count, true);
}

void CutCharacterListener::SetPhysicsEnableByPrefix(IClip*, IScheduleActor* actor, const char* prefix,
                                                    std::int32_t enable, std::int32_t ticks,
                                                    std::int32_t count, std::int32_t) {
    ICharacterPhysics* physics = UsablePhysics(actor);
    if (!physics) return;
    const std::size_t length = prefix ? std::strlen(prefix) : 0;
    for (std::int32_t i = 0; i < physics->GetObjectCount(); ++i) {
        const char* name = physics->GetObjectName(i);
        // With a prefix, an object without a name never matches. An empty prefix skips the test,
        // so nameless objects are switched too.
        if (length != 0 && !(name && std::strncmp(name, prefix, length) == 0)) continue;
        physics->EnableObject(i, enable == 1, Seconds(ticks), count == 0 ? 1 : count);
    }
}

// A null group is reported as missing here; it does not mean all objects, as it does in
// ResetPhysics.
void CutCharacterListener::SetPhysicsPause(IClip*, IScheduleActor* actor, const char* group,
                                           std::int32_t pause, std::int32_t) {
    ICharacterPhysics* physics = UsablePhysics(actor);
    if (!physics) return;
    const std::int32_t index = group ? physics->FindGroup(group) : -1;
    if (index < 0)
        MissingGroup(group);
    else
        physics->PauseGroup(index, pause == 1);
}

void CutCharacterListener::ResetPhysics(IClip*, IScheduleActor* actor, const char* group,
                                        std::int32_t ticks) {
    ICharacterPhysics* physics = UsablePhysics(actor);
    if (!physics) return;
    if (!group || group[0] == '\0') {
        // Index -1 asks for all objects, which is why a failed FindGroup below must be caught
        // first: its -1 would otherwise reset everything.
        physics->ResetGroup(-1, Seconds(ticks));
        return;
    }
    const std::int32_t index = physics->FindGroup(group);
    if (index < 0)
        MissingGroup(group);
    else
        physics->ResetGroup(index, Seconds(ticks));
}

void CutCharacterListener::SetPhysicsIKTarget(IClip*, IScheduleActor* actor, IScheduleActor* target,
                                              const PhysicsIKTargetRecord& record, const Matrix44& matrix) {
    ICharacterPhysics* physics = UsablePhysics(actor);
    if (!physics) return;
    Vector point{};
    SO::IActor* anchor = Bound(target);
    // The joint is used only when the flag is set and the target is bound; otherwise the point
    // comes from the matrix.
    if (record.jointFlag != 0 && anchor) {
        Matrix44 joint;
        anchor->GetJointWorldMatrix(joint, record.jointIndex);
        // Row 3 holds the joint's world translation. The offset is added along world axes and is
        // not turned by the joint: a joint at (10, 0, 5) with offset (1, 2, 3) gives (11, 2, 8).
        point = Vector{joint[3].x + record.x, joint[3].y + record.y, joint[3].z + record.z, 1.0f};
    } else {
        // (x, y, z, 1) as a row vector through the matrix.
        for (int c = 0; c < 4; ++c) {
            // Each column sums the three scaled rows plus the translation row. The indexing relies
            // on x, y, z and w being adjacent floats.
            const float v = record.x * (&matrix[0].x)[c] + record.y * (&matrix[1].x)[c] +
                            record.z * (&matrix[2].x)[c] + (&matrix[3].x)[c];
            (&point.x)[c] = v;
        }
    }
    // A negative index addresses all IK objects, and objects of other types are passed over
    // without a warning.
    if (record.objectIndex < 0) {
        for (std::int32_t i = 0; i < physics->GetObjectCount(); ++i)
            if (physics->GetObjectType(i) == ICharacterPhysics::kIKObject)
                physics->SetIKTarget(i, record.weight, point);
        return;
    }
    if (physics->GetObjectType(record.objectIndex) != ICharacterPhysics::kIKObject) {
        ::Varn::Kiva::Engine::Cut::Common::CutLogLine(2, "[WARNING] 指定ＩＫグループが不正です。phyindex=%d", record.objectIndex);
        return;
    }
    physics->SetIKTarget(record.objectIndex, record.weight, point);
}

std::int32_t CutCharacterListener::GetPhysicsGroupIndex(IClip*, IScheduleActor* actor, const char* group) {
    // Tested before UsablePhysics, so an empty name answers -1 without asking for the physics
    // instance.
    if (!group || group[0] == '\0') return -1;
    ICharacterPhysics* physics = UsablePhysics(actor);
    return physics ? physics->FindGroup(group) : -1;
}

std::int32_t CutCharacterListener::GetJointIndex(IClip*, IScheduleActor* actor, const char* joint) {
    SO::IActor* bound = Bound(actor);
    return bound && joint ? bound->FindJoint(joint) : -1;
}

// True means that an engine actor was bound, not that the joint exists, so take the index from
// GetJointIndex and check it for -1 first. On false, out is left untouched.
bool CutCharacterListener::GetJointMatrix(IClip*, IScheduleActor* actor, std::int32_t joint, Matrix44& out) {
    SO::IActor* bound = Bound(actor);
    if (!bound) return false;
    bound->GetJointWorldMatrix(out, joint);
    return true;
}

}  // namespace Varn::Kiva::Engine::Cut::Listeners
