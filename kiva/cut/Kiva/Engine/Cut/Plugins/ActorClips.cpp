/*
 * Runs the clips that move, bind, show or give an IK target to an actor. Each clip reads its
 * settings from the raw bytes of record_, finds its actor through the ClipParameter and changes it
 * through the character listener; when the actor or listener is missing, the change is skipped.
 * MovePosClip and IKTargetClip prepare their state in OnEnter, use it in OnUpdate and let go in
 * OnRelease, while the other clips act once in OnEnter. Each of these phase methods calls its
 * ClipBase version first.
 */
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Cut/Plugins/ActorClips.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/ICutCharacterListener.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Dw/Animation/Curve.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace {

using Math::Matrix44;
using Math::Quaternion;
using Math::Vector;

constexpr float kPi = 3.1415927f;

// Goes through an integer and memcpy because reading the bytes through a float pointer would break
// the aliasing and alignment rules. The offset is in bytes.
float F32(const std::uint8_t* record, std::size_t offset) {
    const std::uint32_t bits = Sched::ReadU32(record + offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

ICutCharacterListener* CharacterListenerOf(const Sched::ClipBase& clip) {
    Plugins::IClipListenerHolder* holder = clip.GetListenerHolder();
    return holder ? holder->GetCharacterListener() : nullptr;
}

// Also false for a null actor, so the bind clips need no null test of their own.
bool IsProxy(Sched::ClipParameter& parameter, const Sched::IScheduleActor* actor) {
    return actor && std::strcmp(parameter.GetActorTypeName(actor->GetTypeIndex()), "ProxyActor") == 0;
}

// Brings an angle into -pi to pi by whole turns: 4.0 becomes about -2.28. Both ends of the range
// stay as they are.
float Wrap(float angle) {
    while (angle > kPi) angle -= 2.0f * kPi;
    while (angle < -kPi) angle += 2.0f * kPi;
    return angle;
}

}  // namespace

void RegistActorClips(Sched::RegistClassFactory<Sched::IClip>& clips) {
    clips.Regist("MovePosClip", &Sched::CreateClip<MovePosClip>);
    clips.Regist("IKTargetClip", &Sched::CreateClip<IKTargetClip>);
    clips.Regist("BindActorClip", &Sched::CreateClip<BindActorClip>);
    clips.Regist("UnbindActorClip", &Sched::CreateClip<UnbindActorClip>);
    clips.Regist("ShowHideClip", &Sched::CreateClip<ShowHideClip>);
}

// ---- MovePosClip

std::int32_t MovePosClip::GetEndTime() const {
    return Sched::ReadS32(record_ + 16);
}

void MovePosClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    // Clears what an earlier run left. ratio_ is taken from curves_ and must not outlive its
    // contents, and ready_ stays false on every early return below, which keeps OnUpdate from
    // moving the actor.
    curves_.Release();
    ratio_ = nullptr;
    ready_ = false;
    if (curves_.Load(parameter, Sched::ReadU16(record_ + 20), "fcr"))
        ratio_ = ClipCurves::Channel(curves_.Group("MoveRatio"), "tx");
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    if (!actor || !actor->HasSceneActor()) {
        char line[160];
        std::snprintf(line, sizeof line, "[WARNING]対応するアクターではありません。%s",
                      actor ? parameter.GetActorTypeName(actor->GetTypeIndex()) : "");
        EngineLog(line, 2);
        return;
    }
    ICutCharacterListener* listener = CharacterListenerOf(*this);
    if (!listener) return;
    // Without the ratio curve there is nothing to move by.
    if (!ratio_) {
        EngineLog("[WARNING][MovePosClip] no \"MoveRatio\" tx curve: the actor is not moved", 2);
        return;
    }
    Vector position = listener->GetPosition(this, actor);
    const Quaternion rotation = listener->GetRotation(this, actor);
    const Vector scale = listener->GetScale(this, actor);
    Matrix44 world, local;
    Matrix44::makeFromQuaternionTranslation(world, rotation, position);
    local = world;
    // The start values are kept in the schedule's frame, so the origin is taken out of the world
    // transform. With an unturned origin at x 10 and the actor at x 12, local x is 2. Without a
    // scheduler the world values are used.
    if (const Sched::Scheduler* scheduler = parameter.GetScheduler()) {
        Matrix44 origin, inverse;
        scheduler->GetOriginMatrix(origin);
        origin.inverseRigid(inverse);
        inverse.multiply(local, world);  // world first, then the inverse origin
    }
    Vector euler;
    Matrix44 turn = local;
    // Row 3 holds the translation; it is reset so that only the turn goes into toEuler.
    turn.row[3] = Vector(0, 0, 0, 1);
    turn.toEuler(euler);
    const float startValues[9] = {local.row[3].x, local.row[3].y, local.row[3].z, euler.x, euler.y,
                                  euler.z,        scale.x,        scale.y,        scale.z};
    for (int i = 0; i < 9; ++i) start_[i] = current_[i] = startValues[i];

    // In absolute mode the record holds the goal, and the delta is the way still to go: start 2
    // and value 5 give 3, so ratio 1 ends at 5. Otherwise the value is itself the delta, and the
    // same numbers end at 7.
    const bool absolute = record_[69] != 0;
    for (int i = 0; i < 6; ++i) {
        const float value = F32(record_, 24 + 4 * i);
        delta_[i] = absolute ? value - start_[i] : value;
    }
    // The offset is given along the actor's own axes, so it is turned into the schedule's frame
    // before use. Only the position deltas are turned. Absolute mode has no need of this, as its
    // delta already lies between two points of that frame.
    if (!absolute && record_[70] != 0) {
        Matrix44 own;
        own.makeRotationEuler(euler.x, euler.y, euler.z);
        Vector turned;
        own.transformDirection(turned, Vector(delta_[0], delta_[1], delta_[2], 0.0f));
        delta_[0] = turned.x, delta_[1] = turned.y, delta_[2] = turned.z;
    }
    // Scale is a goal in both modes: start 1 and value 3 give delta 2, so ratio 0.5 gives scale 2.
    for (int i = 6; i < 9; ++i) delta_[i] = F32(record_, 24 + 4 * i) - start_[i];
    ready_ = true;
}

void MovePosClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    ICutCharacterListener* listener = CharacterListenerOf(*this);
    if (!ready_ || !actor || !actor->HasSceneActor() || !listener) return;
    // The curve is sampled by frame, fractions included: at 100 ticks per frame, 250 elapsed ticks
    // sample it at 2.5.
    const float ratio = ClipCurves::Sample(
        ratio_, static_cast<float>(static_cast<double>(GetElapsed()) / parameter.GetTicksPerFrame()));
    // One flag for each of position, rotation and scale, found by i / 3. A single enabled axis
    // sends its whole group, with the disabled axes still at their start values.
    bool any[3] = {false, false, false};
    for (int i = 0; i < 9; ++i) {
        if (record_[60 + i] == 0) continue;
        current_[i] = start_[i] + delta_[i] * ratio;
        any[i / 3] = true;
    }
    // The facing comes from the whole delta and not from the step since the last update, so it
    // stays the same throughout the clip. Delta (1, 0, 1) gives yaw pi/4, and a rise along y gives
    // a negative pitch. The angles reach the actor only when a rotation axis is enabled too.
    if (record_[71] != 0) {
        // A zero delta stays zero: yaw and pitch are then atan2 of zeros.
        float d[3] = {delta_[0], delta_[1], delta_[2]};
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (length > 0.0f)
            for (float& c : d) c /= length;
        current_[4] = Wrap(std::atan2(d[0], d[2]));
        if (record_[72] == 0) current_[3] = Wrap(std::atan2(-d[1], std::sqrt(d[0] * d[0] + d[2] * d[2])));
    }
    Vector position(current_[0], current_[1], current_[2], 1.0f);
    Quaternion rotation = Quaternion::fromEuler(current_[3], current_[4], current_[5]);
    const Vector scale(current_[6], current_[7], current_[8], 1.0f);
    Sched::Scheduler* scheduler = parameter.GetScheduler();
    const Sched::IScheduleActor* reference = parameter.GetActor(actor->GetRecordByte3());
    // current_ is in the schedule's frame, so the listener is given the origin before the setters
    // run. This is skipped without a scheduler, or when the reference actor exists but is not
    // usable; a null reference does not stop it.
    if (scheduler && (reference == nullptr || reference->IsUsable()))
        listener->ComputeRelativeTransform(this, actor, scheduler->GetOriginRotation(),
                                           scheduler->GetOriginPosition(), scale, rotation, position);
    if (any[0]) listener->SetPosition(this, actor, position, false);
    if (any[1]) listener->SetRotation(this, actor, rotation);
    if (any[2]) listener->SetScale(this, actor, scale);
}

void MovePosClip::OnRelease(Sched::ClipParameter& parameter) {
    ClipBase::OnRelease(parameter);
    curves_.Release();
    ratio_ = nullptr;
    ready_ = false;
}

// ---- IKTargetClip

std::int32_t IKTargetClip::GetEndTime() const {
    return Sched::ReadS32(record_ + 16);
}

namespace {
// A length-prefixed name of a version-1 record at *at, copied out within the record's size;
// false when it runs past the record.
bool TakeName(const std::uint8_t* record, std::size_t& at, char (&out)[256]) {
    // The record starts with its own length; a negative one counts as 0, so no name can be read.
    const std::size_t length = static_cast<std::size_t>(std::max<std::int16_t>(Sched::ReadS16(record), 0));
    // Testing at first keeps the unsigned subtraction from wrapping. With length 48 and at 44, a
    // name of 3 bytes fits and one of 4 is refused.
    if (at >= length || record[at] > length - at - 1) return false;
    const std::size_t n = record[at];
    // The length is a single byte, at most 255, so the text and its terminator fit in out.
    std::memcpy(out, record + at + 1, n);
    out[n] = '\0';
    // Steps over the length byte and the text to the next name; a refused name leaves at where it
    // was.
    at += 1 + n;
    return true;
}
}  // namespace

void IKTargetClip::BuildIKTarget(PhysicsIKTargetRecord& out, const std::uint8_t* record,
                                 Sched::ClipParameter& parameter, ICutCharacterListener& listener) {
    const std::uint8_t mode = record[40];
    out = PhysicsIKTargetRecord{};
    out.weight = F32(record, 32);
    out.jointFlag = mode;
    out.x = F32(record, 20);
    out.y = F32(record, 24);
    out.z = F32(record, 28);
    // The indices start at -1, so a name that is absent or cannot be read leaves "none" and not
    // index 0.
    out.objectIndex = -1;
    out.jointIndex = -1;
    targetActor_ = -1;
    char joint[256] = "", group[256] = "";
    bool hasJoint = false, hasGroup = false;
    if (type_.Version() == 1) {
        // The names are packed one after the other, so the group can be found only once the joint
        // has been read: a joint "ab" at 44 puts the group at 47. In mode 0 the group itself is at
        // 44. An empty group name counts as none.
        std::size_t at = 44;
        if (mode != 0) hasJoint = TakeName(record, at, joint);
        hasGroup = (mode == 0 || hasJoint) && TakeName(record, at, group) && group[0] != '\0';
    } else {
        const std::int16_t jointString = Sched::ReadS16(record + 44),
                           groupString = Sched::ReadS16(record + 46);
        if (jointString >= 0) {
            // The size limit cuts a long string to 255 bytes and keeps it terminated.
            std::snprintf(joint, sizeof joint, "%s", parameter.GetString(jointString));
            hasJoint = true;
        }
        if (groupString >= 0) {
            std::snprintf(group, sizeof group, "%s", parameter.GetString(groupString));
            hasGroup = true;
        }
    }
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    // Any other mode leaves targetActor_ at -1, so OnEnter treats a mode such as 3 as an error and
    // ends the clip.
    if (mode == 1 || mode == 2) {
        // Bit 7 of the index byte says there is no target actor.
        targetActor_ = (record[36] & 0x80) ? -1 : record[36];
        Sched::IScheduleActor* target = targetActor_ >= 0 ? parameter.GetActor(targetActor_) : nullptr;
        out.jointIndex = hasJoint ? listener.GetJointIndex(this, target, joint) : -1;
    }
    // The group is looked up on the clip's own actor, while the joint belongs to the target actor.
    out.objectIndex = hasGroup ? listener.GetPhysicsGroupIndex(this, actor, group) : -1;
}

void IKTargetClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    ICutCharacterListener* listener = CharacterListenerOf(*this);
    if (!actor || !actor->HasSceneActor() || !listener) return;
    BuildIKTarget(target_, record_, parameter, *listener);
    // Mode 0 aims at a point and needs neither a target actor nor a joint; the other modes cannot
    // work without both.
    if (record_[40] != 0 && (targetActor_ < 0 || target_.jointIndex < 0)) {
        EngineLog("[WARNING] IKTargetClip:ターゲット対象にエラーがあります。", 2);
        SetForceEnd(true);
        return;
    }
    Matrix44 origin;
    if (const Sched::Scheduler* scheduler = parameter.GetScheduler())
        scheduler->GetOriginMatrix(origin);
    else
        origin.setIdentity();
    listener->SetPhysicsIKTarget(this, actor, record_[40] != 0 ? parameter.GetActor(targetActor_) : nullptr,
                                 target_, origin);
    if (record_[41] != 0) SetWaiting(2);
}

void IKTargetClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    ICutCharacterListener* listener = CharacterListenerOf(*this);
    if (!actor || !actor->HasSceneActor() || !listener) return;
    // The origin is read again at each update, so a schedule whose origin moves takes the target
    // with it. target_ itself is not rebuilt after OnEnter.
    Matrix44 origin;
    if (const Sched::Scheduler* scheduler = parameter.GetScheduler())
        scheduler->GetOriginMatrix(origin);
    else
        origin.setIdentity();
    listener->UpdatePhysicsIKTarget(
        this, actor, record_[40] != 0 ? parameter.GetActor(targetActor_) : nullptr, target_, origin);
}

void IKTargetClip::OnRelease(Sched::ClipParameter& parameter) {
    ClipBase::OnRelease(parameter);
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    ICutCharacterListener* listener = CharacterListenerOf(*this);
    // Gives the listener the same target_ that OnEnter filled, so the record must stay unchanged
    // until here.
    if (actor && actor->HasSceneActor() && listener) listener->ReleasePhysicsIKTarget(this, actor, target_);
}

// ---- BindActorClip, UnbindActorClip, ShowHideClip

void BindActorClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    ICutCharacterListener* listener = CharacterListenerOf(*this);
    if (!IsProxy(parameter, actor) || !listener) return;
    // Binding comes first, so the visibility and model calls below already find the proxy bound.
    listener->BindProxyActor(this, actor);
    // Older data skips bytes 16 and 17 whatever they hold, while byte 18 is read in every version.
    if (type_.Version() >= 2 && record_[16] != 0) listener->SetVisible(this, actor, record_[17] != 0);
    if (record_[18] != 0) listener->SetModelActive(this, actor, false);
}

void UnbindActorClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    ICutCharacterListener* listener = CharacterListenerOf(*this);
    if (!IsProxy(parameter, actor) || !listener) return;
    listener->UnbindProxyActor(this, actor);
    // Done whether or not a BindActorClip switched the model off, since this record has no flag
    // for it.
    listener->SetModelActive(this, actor, true);
}

void ShowHideClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    ICutCharacterListener* listener = CharacterListenerOf(*this);
    // An actor with nothing bound has nothing to show.
    if (!actor || !actor->HasSceneActor() || !listener) return;
    // The two bits are independent: 3 shows the actor with its attached ones, 2 hides them all, 1
    // shows the actor alone and 0 hides it alone.
    const bool visible = (record_[16] & 1) != 0;
    if (record_[16] & 2)
        listener->SetVisibleWithAttached(this, actor, parameter.GetScheduler(), visible);
    else
        listener->SetVisible(this, actor, visible);
}

}  // namespace Varn::Kiva::Engine::Cut::Plugins
