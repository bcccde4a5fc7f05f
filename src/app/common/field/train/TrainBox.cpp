/*
 * Places one car on its train's path and drives the actor, sounds and effects that go with it.
 * Each update turns the eased distance into a segment and a fraction of it, then evaluates a
 * Hermite curve there for the actor. The segment found is kept between updates and the search only
 * steps forward, so resetSegment must come before a distance that starts over.
 */
#include <algorithm>
#include <cmath>

#include "Train.h"
#include "TrainCurve.h"
#include "TrainServices.h"

namespace vireo::field::train {
namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr const char* kSoundKeys[] = {"sharedtrains", "sharedtrainl", "sharedtraine"};

void copy3(float* to, const float* from) {
    for (int c = 0; c < 3; ++c) to[c] = from[c];
}

}  // namespace

// The sounds are stopped first because the assignment wipes their handles; the spark countdown
// comes last because the assignment sets it to 0.
void TrainBox::reset() {
    for (std::int32_t& s : sounds_) {
        if (s != 0) trainServices().stopSound(s);
        s = 0;
    }
    *this = TrainBox{};
    resetSparkCountdown();
}

void TrainBox::bindInstance(const FixedName& name) {
    instance_ = name;
    if (void* a = trainServices().findActor(name)) attachActor(a);
}

void TrainBox::captureTransform() {
    captured_ = true;
    copy3(capturedPosition_, position_);
    copy3(capturedRotation_, rotation_);
}

void TrainBox::setTransform(const float position[3], const float rotation[3]) {
    copy3(position_, position);
    copy3(rotation_, rotation);
}

void TrainBox::applyPrevious() {
    if (actor_ != nullptr) trainServices().setActorTransform(actor_, previousPosition_, previousRotation_);
}

// An index other than 0 (right) or 1 (left) plays no animation, but the actor still gets the zero
// transform and a history reset.
void TrainBox::setDoorPose(std::int32_t index) {
    if (actor_ == nullptr) return;
    TrainServices& sv = trainServices();
    if (index == 0 || index == 1) sv.playBgAnim(instance_, index == 0 ? "door_opened_r" : "door_opened_l");
    const float zero[3] = {0, 0, 0};
    sv.setActorTransform(actor_, zero, zero);
    sv.resetActorHistory(actor_);
}

void TrainBox::playDoor(const char* right, const char* left, std::int32_t side) {
    TrainServices& sv = trainServices();
    if (!doorAnimation_ || !attached_ || instance_.chars[0] == '\0' || actor_ == nullptr ||
        !sv.hasLayoutInstance(instance_))
        return;
    sv.playBgAnim(instance_, side == 0 ? right : left);
}

bool TrainBox::playSound(std::int32_t index) {
    if (instance_.chars[0] == '\0' || actor_ == nullptr || index < 0 || index > 2) return false;
    sounds_[index] = trainServices().playSound(kSoundKeys[index], position_, actor_);
    // kNoVolume lies outside 0 to 1, so the next volume worked out in update counts as a change
    // and is sent.
    if (index == kLoopSound) volume_ = kNoVolume;
    return true;
}

void TrainBox::stopSounds() {
    for (std::int32_t& s : sounds_) {
        if (s != 0) trainServices().stopSound(s);
        s = 0;
    }
    // attached_ stays set, so a running update looks the actor up again by instance name.
    actor_ = nullptr;
}

void TrainBox::resetSparkCountdown() {
    TrainServices& sv = trainServices();
    // With the default base 2 and spread 8, a random 0.5 gives 6 seconds; the distance likewise
    // gives 5 + 0.5 * 20 = 15.
    sparkTime_ = sv.fieldGlobal("TRSparkTimeBase", 2.0f) + sv.randomFloat() * sv.fieldGlobal("TRSparkTimeRand", 8.0f);
    sparkDistance_ = sv.fieldGlobal("TRSparkLenBase", 5.0f) + sv.randomFloat() * sv.fieldGlobal("TRSparkLenRand", 20.0f);
}

void TrainBox::update(const CarFrame& f, const TrainPathRecord& path) {
    TrainServices& sv = trainServices();
    searchSteps_ = 0;
    if (actor_ != nullptr) {
        const std::uint64_t stamp = sv.actorModelStamp(actor_);
        stampChanged_ = stamp != stamp_;
        stamp_ = stamp;
    }
    if (instance_.chars[0] == '\0') return;
    if (f.paused && sounds_[kLoopSound] != 0) {
        sv.stopSound(sounds_[kLoopSound]);
        sounds_[kLoopSound] = 0;
    }
    const float d = f.easedDistance - offset_;
    if (d < 0.0f) return;

    const std::uint32_t n = path.pointCount();
    if (cursor_ >= n) cursor_ = 0, before_ = 0.0f;
    // before_ is the summed length of the segments passed. With four points, lengths 5, 4 and 6
    // and d = 12, it goes 0, 5, 9 and the cursor stops at 2, because 6 exceeds the remaining 3; t
    // is then 3 / 6 = 0.5.
    while (path.segmentLength(cursor_) <= d - before_) {
        before_ += path.segmentLength(cursor_);
        ++cursor_;
        ++searchSteps_;
        if (cursor_ >= n) {
            cursor_ = 0;
            before_ = 0.0f;
            break;
        }
    }
    const float length = path.segmentLength(cursor_);
    // A segment of no length (or a damaged one) places the car at its start; the last point
    // has no segment after it, so a car there stays on it. After a wrap the distance may lie
    // beyond the first segment: the car waits at its end rather than run off the curve.
    float t = length > 0.0f && std::isfinite(length) && cursor_ + 1 < n ? (d - before_) / length : 0.0f;
    t = std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;

    if (f.running && !f.arrived) {
        float moved = 0.0f;
        for (int c = 0; c < 3; ++c) moved += (previousPosition_[c] - position_[c]) * (previousPosition_[c] - position_[c]);
        moved = std::sqrt(moved);
        sparkDistance_ -= moved;
        sparkTime_ -= f.frameSeconds;
        // Both countdowns must have run out; a car standing still holds its spark back until it
        // moves.
        if (sparkDistance_ < 0.0f && sparkTime_ < 0.0f && moved > 0.01f) {
            resetSparkCountdown();
            if (stampChanged_) sv.playBgAnim(instance_, "spark");
        }
    }
    copy3(previousPosition_, position_);
    copy3(previousRotation_, rotation_);

    // The last point's next point is itself: past the end nothing moves.
    const TrainPathPoint p0 = path.point(cursor_);
    const TrainPathPoint p1 = path.point(cursor_ + 1 < n ? cursor_ + 1 : cursor_);
    hermite3(p0.position, p0.tangentOut, p1.tangentIn, p1.position, t, position_);
    hermite3(p0.rotation, p0.rotationOut, p1.rotationIn, p1.rotation, t, rotation_);
    // The curve is evaluated in the path's degrees, while rotation_ is kept in radians.
    for (float& r : rotation_) r *= kDegreesToRadians;

    if (f.running) {
        // A captured car is held at that pose while its cursor keeps advancing, so it takes up the
        // current path distance once the capture is cleared.
        if (captured_) {
            copy3(position_, capturedPosition_);
            copy3(rotation_, capturedRotation_);
        }
        if (attached_ && actor_ == nullptr) actor_ = sv.findActor(instance_);
        if (actor_ != nullptr) sv.setActorTransform(actor_, position_, rotation_);
    }
    // playSound fails while there is no actor, so the start is tried again on later updates until
    // it succeeds.
    if (!loopStarted_) {
        if (!playSound(kLoopSound)) return;
        loopStarted_ = true;
    }
    const float fade = sv.fieldGlobal("TRSeLoopFadeSpd", 5.0f);
    // A fade speed of 0 or less from the table would divide by zero: moving is full volume.
    float v = f.displaySpeed > fade ? 1.0f : fade > 0.0f ? f.displaySpeed / fade : 0.0f;
    if (f.fastForward || f.parked) v = 0.0f;
    // At a fade speed of 5, a display speed of 2 gives 0.4; changes within 0.001 are not sent.
    if (std::fabs(volume_ - v) > 0.001f) {
        if (sounds_[kLoopSound] != 0) sv.setSoundVolume(sounds_[kLoopSound], v);
        volume_ = v;
    }
}

}  // namespace vireo::field::train
