/*
 * Works out how far each motion layer moved and turned the root since the last frame, and mixes
 * these deltas into one. A track samples its root curves into a current and a previous pose, and
 * the deltas are taken between the two. Each frame the set must run Update, then Blend, then
 * ResetAll: the flags raised for a new or looped layer steer the first two and stay up until
 * Reset. When a loop wraps, the movement is captured from the end of the motion, so that the jump
 * back to the start does not count.
 */
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/Animation/Curve.h>
#include <Kiva/Engine/Dw/Animation/MotionControlLayer.h>
#include <Kiva/Engine/Dw/Animation/RootMotion.h>

#include <algorithm>
#include <cmath>

namespace Varn::Kiva::Engine::Dw::Animation {

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;
const char* const kRootCurveNames[RootMotionTrack::kCurveCount] = {"tx", "ty", "tz", "rx", "ry",
                                                                   "rz", "sx", "sy", "sz", "qrot"};

// A missing curve and a rest-pose curve both count as not playing.
bool Plays(const ICurve* c) { return c && c->GetKind() != kRestPoseCurve; }

Math::Quaternion Normalized(const Math::Quaternion& q) {
    Math::Vector v(q.x, q.y, q.z, q.w);
    v.normalize4(v);
    return Math::Quaternion(v.x, v.y, v.z, v.w);
}

}  // namespace

// With no channels all curves are null. firstUpdate makes the next Update find its own previous
// pose, since none has been sampled yet.
void RootMotionTrack::Attach(IMotionLayer* layer, const ChannelList& channels, std::int32_t slot) {
    for (int i = 0; i < kCurveCount; ++i)
        curves_[i] = channels.count ? FindChannelByName(channels, kRootCurveNames[i]) : nullptr;
    layer_ = layer;
    slot_ = slot;
    active = 1;
    firstUpdate = 1;
    wrapPending = 0;
    hasEndSample = 0;
    currentT_ = previousT_ = Math::Vector(0, 0, 0, 1);
    currentR_ = previousR_ = Math::Quaternion();
    lastTime_ = 0.0f;
    step_ = 0.0f;
}

// Clears the flags but keeps the sampled poses, from which the next Update goes on.
void RootMotionTrack::Reset() {
    firstUpdate = 0;
    forceFull = 0;
    wrapPending = 0;
    hasEndSample = 0;
}

// Components of t and s without a playing curve keep the caller's values, while r is always
// written. The qrot curve takes precedence over the three angles, which are in degrees.
void RootMotionTrack::Sample(float time, Math::Vector& t, Math::Quaternion& r, Math::Vector& s) const {
    for (int i = 0; i < 3; ++i)
        if (Plays(curves_[kTx + i])) t[i] = curves_[kTx + i]->Evaluate(time);
    if (Plays(curves_[kQrot])) {
        curves_[kQrot]->EvaluateRotation(r, time);
    } else {
        float e[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i)
            if (curves_[kRx + i]) e[i] = curves_[kRx + i]->Evaluate(time) * kDegrees;
        r = Math::Quaternion::fromEuler(e[0], e[1], e[2]);
    }
    // Snaps a turn of less than about 0.11 degrees to none, so that curve noise does not add up as
    // drift.
    if (std::fabs(r.x) < 0.001f && std::fabs(r.y) < 0.001f && std::fabs(r.z) < 0.001f && std::fabs(r.w - 1) < 0.001f)
        r = Math::Quaternion();
    for (int i = 0; i < 3; ++i)
        if (Plays(curves_[kSx + i])) s[i] = curves_[kSx + i]->Evaluate(time);
}

// Turns the step back by the previous rotation, so it is relative to the way the root faced. The
// scale comes after that and so acts on the root's own axes.
Math::Vector RootMotionTrack::DeltaTranslation() const {
    const Math::Vector d(currentT_.x - previousT_.x, currentT_.y - previousT_.y, currentT_.z - previousT_.z,
                         currentT_.w - previousT_.w);
    Math::Matrix44 move, turn, out;
    Math::Matrix44::makeTranslation(move, d);
    turn.makeRotationQuaternion(previousR_.conjugate());
    turn.multiply(out, move);  // move, then the inverse turn
    const Math::Vector& r = out[3];
    return Math::Vector(r.x * translationScale_.x, r.y * translationScale_.y, r.z * translationScale_.z,
                        r.w * translationScale_.w);
}

Math::Quaternion RootMotionTrack::DeltaRotation() const {
    Math::Quaternion r = previousR_.conjugate().multiply(currentR_);
    // Unscaled rotations skip the detour through Euler angles, which scaling per axis needs.
    if (rotationScale_.x == 1.0f && rotationScale_.y == 1.0f && rotationScale_.z == 1.0f) return r;
    Math::Matrix44 m;
    m.makeRotationQuaternion(r);
    Math::Vector e;
    m.toEuler(e);
    m.makeRotationEuler(e.x * rotationScale_.x, e.y * rotationScale_.y, e.z * rotationScale_.z);
    return Math::Quaternion::fromMatrix(m);
}

// Uses the time and step of the last Update, so it has to run before the next one.
void RootMotionTrack::CaptureEnd() {
    double t = double(lastTime_) + double(step_);
    const double e = layer_ ? layer_->GetEndTime().value : 0.0;
    if (t > e) t = e - 0.0001;
    Math::Vector scale = currentS_;
    // Within the last frame the final whole frame is used instead. With the end at 30 and t =
    // 30.5, t is cut to 29.9999 and then set to 29, and the poses come from 28 and 29.
    if (e > t && t >= e - 1) {
        t = e - 1;
        Sample(float(std::max(t - 1, 0.0)), previousT_, previousR_, scale);
        Sample(float(t), currentT_, currentR_, scale);
    } else {
        previousT_ = currentT_;
        previousR_ = currentR_;
        Sample(float(t), currentT_, currentR_, scale);
    }
    currentS_ = scale;
    hasEndSample = 1;
    currentT_.w = 1.0f;
}

void RootMotionTrack::WrapCapture() {
    wrapPending = 1;
    CaptureEnd();
}

void RootMotionTrack::Update(float t, const Math::Vector& translationScale, const Math::Vector& rotationScale,
                             float frameStep, float speed, std::uint8_t force) {
    if (!active) return;
    forceFull = force;
    translationScale_ = translationScale;
    rotationScale_ = rotationScale;
    Math::Vector dT(0, 0, 0, 1);
    Math::Quaternion dR;
    // The captured delta must be read before the poses are overwritten below.
    if (hasEndSample) {
        dT = DeltaTranslation();
        dR = DeltaRotation();
    }
    step_ = frameStep * speed;
    previousT_ = currentT_;
    previousR_ = currentR_;
    Sample(t, currentT_, currentR_, currentS_);
    currentT_.w = 1.0f;
    currentR_ = Normalized(currentR_);
    if (firstUpdate) {
        // A layer that starts part way in gets its previous pose from one step earlier; one that
        // starts at zero gets no movement, unless forced.
        if (t > 1.1754944e-38f || forceFull) {
            Math::Vector s = currentS_;
            Sample(std::max(t - step_, 0.0f), previousT_, previousR_, s);
        } else {
            previousT_ = currentT_;
            previousR_ = currentR_;
        }
    } else if (wrapPending || hasEndSample) {
        // Sets the previous pose behind the new one by the captured delta; DeltaRotation then
        // yields dR again.
        previousR_ = currentR_.multiply(dR.conjugate());
        previousT_ = Math::Vector(currentT_.x - dT.x, currentT_.y - dT.y, currentT_.z - dT.z, currentT_.w - dT.w);
    }
    lastTime_ = t;
    currentT_.w = 1.0f;
}

void RootMotionSet::Update(const Math::Vector& translationScale, const Math::Vector& rotationScale, float frameStep,
                           std::uint8_t forceFull) {
    for (std::uint32_t i = 0; i < count; ++i) {
        RootMotionTrack* track = tracks[i];
        if (!track || !track->active || !track->GetLayer()) continue;
        IMotionLayer* layer = track->GetLayer();
        if (layer->IsLoop() && layer->HasPassedEnd()) track->WrapCapture();
        track->Update(layer->GetTime().value, translationScale, rotationScale, frameStep, layer->GetSpeed(), forceFull);
    }
}

void RootMotionSet::Blend(Math::Vector& t, Math::Quaternion& r, Math::Vector& s) const {
    t = Math::Vector(0, 0, 0, 1);
    r = Math::Quaternion();
    s = Math::Vector(1, 1, 1, 1);
    bool first = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        const RootMotionTrack* track = tracks[i];
        if (!track || !track->active || !track->GetLayer()) continue;
        const IMotionLayer* layer = track->GetLayer();
        float w = layer->IsTrackEnabled(0) ? layer->GetTrackWeight(0) : 0.0f;
        // A layer that is new or has just wrapped has no weight this frame, unless forceFull is
        // set.
        if (track->firstUpdate || track->hasEndSample) w = 0.0f;
        if (track->forceFull) w = 1.0f;
        // The first usable track is taken whole whatever its weight, as there is nothing to mix it
        // with.
        if (first) {
            t = track->DeltaTranslation();
            r = track->DeltaRotation();
            first = false;
            continue;
        }
        // Also skips weights too small to change 1.0f.
        if (1.0f - w >= 1.0f) continue;
        if (w >= 1.0f) {
            t = track->DeltaTranslation();
            r = track->DeltaRotation();
            continue;
        }
        const Math::Vector d = track->DeltaTranslation();
        // Later tracks are laid over the result so far: x of 2, then 4 at weight 0.25, gives 1 +
        // 1.5 = 2.5.
        t = Math::Vector(d.x * w + t.x * (1 - w), d.y * w + t.y * (1 - w), d.z * w + t.z * (1 - w),
                         d.w * w + t.w * (1 - w));
        r = Normalized(Math::Quaternion::slerp(r, track->DeltaRotation(), w));
    }
}

// Belongs after Blend, which still reads the flags cleared here.
void RootMotionSet::ResetAll() {
    for (std::uint32_t i = 0; i < count; ++i)
        if (tracks[i] && tracks[i]->active) tracks[i]->Reset();
}

}  // namespace Varn::Kiva::Engine::Dw::Animation
