/*
 * Places actors for a schedule by turning a clip's binary record into position, rotation and scale
 * calls on the character listener. SetPosClip does this once on entering. The two movers load
 * curves on entering, keep their own position and Euler rotation between updates, advance them in
 * OnUpdate and send them through Place. That stored state stays in the schedule's frame:
 * IntoScheduleFrame converts the world values read at enter, and Place applies the origin to
 * copies on the way out. OnUpdate does nothing until OnEnter has set ready_, and OnRelease drops
 * the curve pointers together with the curves.
 */
#include <Kiva/Engine/Cut/Plugins/PlacementClips.h>

#include <Kiva/Engine/Cut/Plugins/CameraObject.h>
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

float F32(const std::uint8_t* record, std::size_t offset) {
    const std::uint32_t bits = Sched::ReadU32(record + offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Null when the clip has no holder or the holder gives no character listener, so callers test the
// result before use.
ICutCharacterListener* CharacterListenerOf(const Sched::ClipBase& clip) {
    IClipListenerHolder* holder = clip.GetListenerHolder();
    return holder ? holder->GetCharacterListener() : nullptr;
}

// The origin applies when the actor named by the moved actor's byte 3 is usable, or when no
// actor has that index.
bool OriginApplies(Sched::ClipParameter& parameter, const Sched::IScheduleActor& actor) {
    const Sched::IScheduleActor* reference = parameter.GetActor(actor.GetRecordByte3());
    return reference == nullptr || reference->IsUsable();
}

float Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector Cross(const Vector& a, const Vector& b) {
    return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}
Vector Minus(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }
float Length(const Vector& v) { return std::sqrt(Dot(v, v)); }
// Unit length; a zero vector stays zero.
Vector Unit(const Vector& v) {
    const float length = Length(v);
    return length > 0.0f ? Vector(v.x / length, v.y / length, v.z / length, 0.0f) : Vector(0, 0, 0, 0);
}
// The exact comparison with zero is enough for results of Unit, which returns true zeros for a
// zero-length input instead of a tiny remainder.
bool IsZero(const Vector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

Matrix44 EulerMatrix(const Vector& euler) {
    Matrix44 m;
    m.makeRotationEuler(euler.x, euler.y, euler.z);
    return m;
}
// The rotation's local +Z axis, unit length.
Vector Facing(const Vector& euler) { return Unit(EulerMatrix(euler).row[2]); }

// rotation followed by the turn about axis (unit) by angle, as Euler angles.
Vector TurnBy(const Vector& euler, const Vector& axis, float angle) {
    // The result goes through matrices because Euler angles cannot simply be added for a turn
    // about an arbitrary axis. The angles that come back may differ in form from those that went
    // in while describing the same rotation.
    Matrix44 turn, turned;
    makeAxisRotation(turn, axis, angle);
    turn.multiply(turned, EulerMatrix(euler));  // the current rotation applies first
    Vector out;
    turned.toEuler(out);
    out.w = 0.0f;
    return out;
}

// The turn axis from facing to direction, or (up x direction) x direction when they are
// parallel.
Vector TurnAxis(Vector axis, const Vector& direction) {
    // Opposite directions have a zero cross product, so the caller's axis says nothing about which
    // way to turn. For direction (0, 0, 1), up x direction is (1, 0, 0), and crossing that with
    // direction gives (0, -1, 0): a half turn about the vertical.
    if (IsZero(axis)) axis = Cross(Cross(Vector(0, 1, 0, 0), direction), direction);
    return Unit(axis);
}

// World values to the schedule's frame: the inverse of ComputeRelativeTransform's origin.
void IntoScheduleFrame(const Sched::Scheduler& scheduler, Vector& position, Vector& euler) {
    Matrix44 origin, inverse, world, local;
    scheduler.GetOriginMatrix(origin);
    origin.inverseRigid(inverse);
    Matrix44::makeFromQuaternionTranslation(world, Quaternion::fromEuler(euler.x, euler.y, euler.z), position);
    inverse.multiply(local, world);  // world first, then the inverse origin
    // The translation sits in row 3. It is read out before the row is reset, which leaves a pure
    // rotation for toEuler.
    position = Vector(local.row[3].x, local.row[3].y, local.row[3].z, 1.0f);
    local.row[3] = Vector(0, 0, 0, 1);
    local.toEuler(euler);
    euler.w = 0.0f;
}

Vector EulerOf(const Quaternion& q) {
    Matrix44 m;
    m.makeRotationQuaternion(q);
    Vector out;
    m.toEuler(out);
    out.w = 0.0f;
    return out;
}

// Sends position, rotation and scale, through the schedule's origin when it applies.
void Place(ICutCharacterListener& listener, Sched::ClipParameter& parameter, Sched::IClip* clip,
           Sched::IScheduleActor* actor, Vector position, const Vector& euler, const Vector* scale, bool immediate,
           bool sendPosition = true) {
    // Position comes in by value and the quaternion is local, so the conversion to world values
    // never reaches the caller's stored state. Without that, the origin would be applied again on
    // the next update. A null scale stands in as one for the conversion and is not sent at all.
    Quaternion rotation = Quaternion::fromEuler(euler.x, euler.y, euler.z);
    Sched::Scheduler* scheduler = parameter.GetScheduler();
    const Vector one(1, 1, 1, 1);
    if (scheduler && OriginApplies(parameter, *actor))
        listener.ComputeRelativeTransform(clip, actor, scheduler->GetOriginRotation(), scheduler->GetOriginPosition(),
                                          scale ? *scale : one, rotation, position);
    if (sendPosition) listener.SetPosition(clip, actor, position, immediate);
    listener.SetRotation(clip, actor, rotation);
    if (scale) listener.SetScale(clip, actor, *scale);
}

void SayOnce(const char* clip, const char* what) {
    char line[192];
    std::snprintf(line, sizeof line, "[WARNING][%s] %s: the actor is not moved", clip, what);
    EngineLog(line, 2);
}

}  // namespace

void RegistPlacementClips(Sched::RegistClassFactory<Sched::IClip>& clips) {
    clips.Regist("SetPosClip", &Sched::CreateClip<SetPosClip>);
    clips.Regist("AutoMoveClip", &Sched::CreateClip<AutoMoveClip>);
    clips.Regist("TransformClip", &Sched::CreateClip<TransformClip>);
}

// ---- SetPosClip

void SetPosClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    ICutCharacterListener* listener = CharacterListenerOf(*this);
    if (!listener) return;
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    if (!actor || !actor->HasSceneActor()) return;

    // Starting from the actor's current transform lets the loop overwrite just the components
    // flagged in the record; the others go back to the listener with the values read here.
    Vector position = listener->GetPosition(this, actor);
    Quaternion rotation = listener->GetRotation(this, actor);
    Vector scale = listener->GetScale(this, actor);
    bool givenPosition[3];
    float* const positionParts[3] = {&position.x, &position.y, &position.z};
    float* const rotationParts[3] = {&rotation.x, &rotation.y, &rotation.z};
    float* const scaleParts[3] = {&scale.x, &scale.y, &scale.z};
    for (int i = 0; i < 3; ++i) {
        givenPosition[i] = record_[52 + i] != 0;
        if (givenPosition[i]) *positionParts[i] = F32(record_, 16 + 4 * i);
        if (record_[56 + i] != 0) *rotationParts[i] = F32(record_, 28 + 4 * i);
        if (record_[60 + i] != 0) *scaleParts[i] = F32(record_, 40 + 4 * i);
    }

    Sched::Scheduler* scheduler = parameter.GetScheduler();
    if (scheduler && OriginApplies(parameter, *actor)) {
        // Components the record leaves alone are already world values: no origin offset for them.
        Vector originPosition = scheduler->GetOriginPosition();
        // With an origin position of (10, 2, 30) and only x and z given, the listener is handed
        // (10, 0, 30), so the actor's own height is not raised by 2.
        if (!givenPosition[0]) originPosition.x = 0.0f;
        if (!givenPosition[1]) originPosition.y = 0.0f;
        if (!givenPosition[2]) originPosition.z = 0.0f;
        listener->ComputeRelativeTransform(this, actor, scheduler->GetOriginRotation(), originPosition, scale,
                                           rotation, position);
    }

    const std::uint8_t version = type_.Version();
    // Versions 0 and 1 are placed at once whatever the record says, version 2 lets byte 64 decide,
    // and later versions are not immediate.
    const bool immediate = version < 2 || (version == 2 && record_[64] != 0);
    listener->SetPosition(this, actor, position, immediate);
    listener->SetRotation(this, actor, rotation);
    listener->SetScale(this, actor, scale);
    if (immediate) listener->ResetPhysics(this, actor, nullptr, 0);
}

// ---- AutoMoveClip

Vector AutoMoveClip::Point(std::int32_t index) const {
    // Trace points are not stored as a list: point i is the value of the three channels at curve
    // time i, so point 3 is read at time 3.0.
    const float t = static_cast<float>(index);
    return Vector(ClipCurves::Sample(trace_[0], t), ClipCurves::Sample(trace_[1], t), ClipCurves::Sample(trace_[2], t),
                  1.0f);
}

void AutoMoveClip::NextTarget() {
    // Clearing the countdown matters, since OnUpdate starts a new one only when it finds zero
    // there.
    ++index_;
    counter_ = 0;
    target_ = Point(index_);
}

void AutoMoveClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    // The same clip object can be entered again, so the progress of an earlier run is cleared
    // first. With ready_ false, the early returns below leave OnUpdate idle.
    index_ = 0;
    counter_ = 0;
    ready_ = false;
    curves_.Release();
    const bool loaded = curves_.Load(parameter, Sched::ReadU16(record_ + 34), "fcr");
    const auto trace = curves_.Group("TracePoint");
    for (int i = 0; i < 3; ++i) trace_[i] = ClipCurves::Channel(trace, i == 0 ? "tx" : i == 1 ? "ty" : "tz");
    ICutCharacterListener* listener = CharacterListenerOf(*this);
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    if (!actor || !actor->HasSceneActor() || !listener) return;
    if (!loaded || !trace.curves) {
        SayOnce("AutoMoveClip", "no \"TracePoint\" curves");
        return;
    }
    position_ = listener->GetPosition(this, actor);
    rotation_ = EulerOf(listener->GetRotation(this, actor));
    scale_ = listener->GetScale(this, actor);
    // From here on position_ and rotation_ share the frame of the trace points. When the origin
    // does not apply, they stay as read.
    if (Sched::Scheduler* scheduler = parameter.GetScheduler(); scheduler && OriginApplies(parameter, *actor))
        IntoScheduleFrame(*scheduler, position_, rotation_);
    // Byte 32 at zero puts the actor on point 0 and heads for point 1. Otherwise it walks from
    // where it stands to point 0 first.
    if (record_[32] == 0) {
        index_ = 1;
        position_ = Point(0);
    }
    target_ = Point(index_);
    ready_ = true;
    SetWaiting(2);
}

void AutoMoveClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    if (!ready_) return;
    // Both limits are per update and are not scaled by elapsed time. A speed setting of 10 gives a
    // step of 1.5 units, and a turn setting of 1 gives at most 0.07 radians, about 4 degrees.
    const float speed = F32(record_, 24) * 0.15f;
    const float turnLimit = F32(record_, 28) * 0.07f;
    ICutCharacterListener* listener = CharacterListenerOf(*this);
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    if (!listener || !actor || !actor->HasSceneActor()) return;

    Vector facing = Facing(rotation_);
    Vector direction = Minus(target_, position_);
    const float d = Length(direction);
    direction = Unit(direction);
    // Already on the target, there is no direction to follow, so this update only picks the next
    // point; the actor neither steps nor turns.
    if (d <= 1e-7f) {
        NextTarget();
    } else {
        // Steps follow the facing and may miss the point, so arrival is counted, not measured. At
        // speed 1.5 the count starts within 30 units: a distance of 29 gives 19, and the next line
        // takes the first one off at once. A speed of zero never passes the test, so the division
        // is not reached.
        if (d <= 20.0f * speed && counter_ == 0) counter_ = std::max(1, static_cast<std::int32_t>(d / speed));
        // Direction was taken before this call, so the current update still turns towards the old
        // point; the new target counts from the next update.
        if (counter_ != 0 && --counter_ == 0) NextTarget();
        position_.x += facing.x * speed;
        position_.z += facing.z * speed;
        // Level movement takes its height from the direction to the target, and has to use
        // direction.y before it is cleared. Facing and direction are then flattened and made unit
        // length again, so the turn below is about the vertical only.
        if (record_[33] != 0) {
            position_.y += direction.y * speed;
            facing.y = 0.0f;
            direction.y = 0.0f;
            facing = Unit(facing);
            direction = Unit(direction);
        } else {
            position_.y += facing.y * speed;
        }
        // A cosine of 0.99 is about 8 degrees; within that the heading is left alone. Beyond it,
        // the turn is the remaining angle or the turn limit, whichever is smaller.
        const float c = Dot(facing, direction);
        if (c < 0.99f) {
            const float angle = std::min(std::acos(std::max(-1.0f, std::min(c, 1.0f))), turnLimit);
            Vector axis = Cross(facing, direction);
            // Rounding noise is snapped to exact zero so that TurnAxis recognises nearly opposite
            // vectors and uses its fallback, instead of normalising noise into a random axis.
            for (float* part : {&axis.x, &axis.y, &axis.z})
                if (*part > -1e-8f && *part < 1e-8f) *part = 0.0f;
            rotation_ = TurnBy(rotation_, TurnAxis(axis, direction), angle);
        }
    }
    Place(*listener, parameter, this, actor, position_, rotation_, &scale_, true);
    // index_ names the point being headed for, so the waiting value changes as soon as the last
    // point becomes the target, not on arrival there.
    SetWaiting(index_ == Sched::ReadS32(record_ + 20) ? 0 : 2);
}

void AutoMoveClip::OnRelease(Sched::ClipParameter& parameter) {
    ClipBase::OnRelease(parameter);
    curves_.Release();
    // The channel pointers were taken from curves_ and must not outlive its release.
    for (auto*& c : trace_) c = nullptr;
    ready_ = false;
}

// ---- TransformClip

namespace {
// Curve steps the first-direction search takes at most: a path of about an hour at 30 frames
// a second, so a corrupt path length cannot stall the schedule.
constexpr int kMaxSearchSteps = 100000;
constexpr float kDegrees = 3.1415927f / 180.0f;
}  // namespace

std::int32_t TransformClip::GetEndTime() const { return Sched::ReadS32(record_ + 16); }

Vector TransformClip::PathAt(float t) const {
    const Vector raw(ClipCurves::Sample(ClipCurves::Channel(path_, "tx"), t),
                     ClipCurves::Sample(ClipCurves::Channel(path_, "ty"), t),
                     ClipCurves::Sample(ClipCurves::Channel(path_, "tz"), t), 0.0f);
    Vector out;
    // The path point is turned as a direction, so only rotation acts on it; OnUpdate adds the
    // start position afterwards.
    turn_.transformDirection(out, raw);
    out.w = 1.0f;
    return out;
}

void TransformClip::FaceAlong(const Vector& along) {
    Vector facing = Facing(rotation_);
    Vector direction = along;
    if (record_[24] & 0x20) {
        facing.y = 0.0f;
        direction.y = 0.0f;
        facing = Unit(facing);
        direction = Unit(direction);
    }
    // A path going straight up or down has no direction left once flattened, so the rotation is
    // kept.
    if (IsZero(direction)) return;
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN; the
    // clamp prevents that. Unlike AutoMoveClip, the whole angle is turned at once.
    const float angle = std::acos(std::max(-1.0f, std::min(Dot(direction, facing), 1.0f)));
    rotation_ = TurnBy(rotation_, TurnAxis(Cross(facing, direction), direction), angle);
}

void TransformClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    ready_ = false;
    curves_.Release();
    ICutCharacterListener* listener = CharacterListenerOf(*this);
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    if (!listener || !actor) return;
    ClipCurves::Lookup pathFound = ClipCurves::Lookup::Unknown;
    if (curves_.Load(parameter, Sched::ReadU16(record_ + 26), "frc")) {
        path_ = curves_.Group("TransForm", &pathFound);
        ratio_ = ClipCurves::Channel(curves_.Group("MoveRatio"), "tx");
    }
    // Both groups are needed: without them there is no position to give.
    if (pathFound != ClipCurves::Lookup::Found || !ratio_) {
        curves_.Release();
        path_ = {nullptr, 0, 0};
        ratio_ = nullptr;
        SayOnce("TransformClip", "no \"TransForm\" or \"MoveRatio\" curves");
        return;
    }
    const bool relative = record_[20] == 1;
    const std::uint8_t flags = record_[24];
    position_ = listener->GetPosition(this, actor);
    rotation_ = EulerOf(listener->GetRotation(this, actor));
    Sched::Scheduler* scheduler = parameter.GetScheduler();
    if (scheduler && OriginApplies(parameter, *actor)) IntoScheduleFrame(*scheduler, position_, rotation_);
    // Absolute mode uses zero start values. Its turn_ is therefore the identity even with bit 4
    // set, and only relative mode is turned by the actor's rotation at enter.
    startPosition_ = relative ? position_ : Vector(0, 0, 0, 1);
    startRotation_ = relative ? rotation_ : Vector(0, 0, 0, 0);
    scale_ = Vector(1, 1, 1, 1);
    immediate_ = relative || (flags & 0x80);
    if (flags & 0x10)
        turn_ = EulerMatrix(startRotation_);
    else
        turn_.setIdentity();
    ready_ = true;
    if (!(flags & 0x80)) return;

    // Face the path's first direction at once.
    const float length = F32(record_, 28);
    const float step = static_cast<float>(parameter.GetTicksPerFrame()) / 10000.0f * parameter.GetEffectiveSpeed();
    float t = static_cast<float>(GetElapsed()) / 10000.0f;
    if (!(step > 0.0f)) return;  // no speed: no direction to find
    Vector previous = PathAt(t);
    Vector direction(0, 0, 0, 0);
    // The path may rest at its start, where neighbouring samples are equal and give a zero
    // direction. The search steps on until two samples differ, the path length is reached or the
    // step limit runs out.
    for (int i = 0; i < kMaxSearchSteps && t < length && IsZero(direction); ++i) {
        t += step;
        const Vector next = PathAt(t);
        direction = Unit(Minus(next, previous));
        previous = next;
    }
    if (IsZero(direction)) return;
    FaceAlong(direction);
    // Only the rotation is sent here; the first OnUpdate sets the position.
    Place(*listener, parameter, this, actor, position_, rotation_, nullptr, false, false);
}

void TransformClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    if (!ready_) return;
    ICutCharacterListener* listener = CharacterListenerOf(*this);
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    if (!listener || !actor) return;
    const bool relative = record_[20] == 1;
    const std::uint8_t flags = record_[24];
    const float length = F32(record_, 28);
    // The subtraction is done in 64 bits because the difference of two 32-bit times can overflow.
    const std::int64_t span = std::int64_t{GetEndTime()} - GetStartTime();
    // A clip that ends where it starts is at its end at once (no division by zero).
    const double normalised = span > 0 ? static_cast<double>(GetElapsed()) / static_cast<double>(span) : 1.0;
    // The ratio curve is read at the clip's share of the path length, and its value picks the
    // place on the path. With length 120 and half the time gone it is read at 60; a value of 0.25
    // then gives path time 30. Clamping keeps the path time between 0 and length for a positive
    // length.
    const float ratio = ClipCurves::Sample(ratio_, static_cast<float>(length * normalised));
    const float t = length * std::max(0.0f, std::min(ratio, 1.0f));

    const Vector previous = position_;
    position_ = PathAt(t);
    if (relative) {
        position_.x += startPosition_.x;
        position_.y += startPosition_.y;
        position_.z += startPosition_.z;
    }
    // Facing along the path wins over the rotation channels when both bits are set. With neither,
    // the rotation from enter is kept, and an update without movement keeps the last facing.
    if (flags & 0x80) {
        const Vector moved = Minus(position_, previous);
        if (!IsZero(moved)) FaceAlong(Unit(moved));
    } else if (flags & 0x08) {
        const float ry = ClipCurves::Sample(ClipCurves::Channel(path_, "ry"), t) * kDegrees;
        // Yaw only leaves x and z as they were at enter; the full form replaces all three angles.
        // Curve angles are in degrees and are converted before the start angles, in radians, are
        // added.
        if (flags & 0x20) {
            rotation_.y = ry + (relative ? startRotation_.y : 0.0f);
        } else {
            rotation_.x = ClipCurves::Sample(ClipCurves::Channel(path_, "rx"), t) * kDegrees;
            rotation_.y = ry;
            rotation_.z = ClipCurves::Sample(ClipCurves::Channel(path_, "rz"), t) * kDegrees;
            if (relative) {
                rotation_.x += startRotation_.x;
                rotation_.y += startRotation_.y;
                rotation_.z += startRotation_.z;
            }
        }
    }
    if (flags & 0x40)
        scale_ = Vector(ClipCurves::Sample(ClipCurves::Channel(path_, "sx"), t, 1.0f),
                        ClipCurves::Sample(ClipCurves::Channel(path_, "sy"), t, 1.0f),
                        ClipCurves::Sample(ClipCurves::Channel(path_, "sz"), t, 1.0f), 1.0f);
    Place(*listener, parameter, this, actor, position_, rotation_, (flags & 0x40) ? &scale_ : nullptr, immediate_);
    // Just the first update after entering may place the actor at once; later ones pass false.
    immediate_ = false;
}

void TransformClip::OnRelease(Sched::ClipParameter& parameter) {
    ClipBase::OnRelease(parameter);
    curves_.Release();
    path_ = {nullptr, 0, 0};
    ratio_ = nullptr;
    ready_ = false;
}

}  // namespace Varn::Kiva::Engine::Cut::Plugins
