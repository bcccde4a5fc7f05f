/*
 * Turns a target into a time and a weight on an aiming motion's layer. Each update follows the
 * current action, changes the aiming motion when the action's name changes, blends the model-space
 * target vector with straight ahead, and converts the resulting angles. The flags choose the
 * target's source, and update does nothing without kActive. With kStopping the blend falls until
 * it is below zero, and the next update calls stop.
 */
#include <app/common/animation/TargettingPoseController.h>

#include <Kiva/Engine/Common/Math/Quaternion.h>

#include <cmath>

namespace vireo::animation {

namespace Math = ::Varn::Kiva::Engine::Math;

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831855f;

Math::Vector normalised(const Math::Vector& v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero or NaN length gives straight ahead instead of a division by zero.
    if (!(len > 0.0f)) return Math::Vector{0, 0, 1, 0};
    return Math::Vector{v.x / len, v.y / len, v.z / len, 0.0f};
}
}  // namespace

std::string TargettingPoseController::aimingMotionName(const char* motion) {
    std::string stem;
    for (int i = 0; motion && motion[i] && i < 14; ++i) {
        // An underscore in the first two places is kept: "a_walk_01" gives "t_a_walk". A null name
        // gives "t_".
        if (motion[i] == '_' && i >= 2) break;
        stem.push_back(motion[i]);
    }
    return "t_" + stem;
}

// Straight ahead is frame 10 and a quarter turn toward +x is 19.75. Results from 40 up wrap, so a
// quarter turn the other way is 39.25 and a slight one is just under 9.
float TargettingPoseController::frameForAngle(float h) {
    float a = std::fmod(h, kTwoPi);
    if (a < 0.0f) a += kTwoPi;
    float frame = a / kTwoPi * 39.0f + 10.0f;
    if (frame >= 40.0f) frame -= 40.0f;
    return frame;
}

void TargettingPoseController::startForMotion(const char* motion) {
    if (!host_) return;
    const std::string name = aimingMotionName(motion);
    if (aimLayer_ && aimMotion_ == name && host_->layerPlays(aimLayer_, name.c_str())) return;
    // The layer is asked first, since it may no longer be playing this motion.
    if (aimLayer_ && host_->layerPlays(aimLayer_, aimMotion_.c_str())) host_->stopAction(aimMotion_.c_str());
    aimLayer_ = host_->hasAction(name.c_str()) ? host_->playActionOnLayer(name.c_str()) : nullptr;
    aimMotion_ = name;
    flags_ |= kActive;
}

void TargettingPoseController::stop() {
    if (host_ && aimLayer_ && host_->layerPlays(aimLayer_, aimMotion_.c_str())) host_->stopAction(aimMotion_.c_str());
    aimLayer_ = nullptr;
    currentMotion_.clear();
    // With the remembered action name cleared, the next active update starts the aiming motion
    // again.
    flags_ &= ~(kActive | kStopping);
}

void TargettingPoseController::setTargetJoint(std::int32_t handle, std::int32_t attachPoint) {
    targetObject_ = handle;
    targetJoint_ = host_ ? host_->objectAttachJoint(handle, attachPoint) : -1;
}

void TargettingPoseController::setAimJoint(const char* name) {
    aimJoint_ = host_ ? host_->findJoint(name) : -1;
    aimJointLooked_ = true;
}

void TargettingPoseController::update(std::uint32_t milliseconds) {
    TargettingPoseHost::CurrentAction action;
    if (!host_ || !(flags_ & kActive) || !host_->currentAction(action)) return;
    if ((flags_ & kStopping) && blend_ < 0.0f) return stop();
    const float f = float(milliseconds) * 0.001f * 30.0f;
    if (action.name != currentMotion_) {
        // A clip action's motion is its first motion clip's, which the host names.
        startForMotion(action.motion.c_str());
        currentMotion_ = action.name;
    }
    Math::Matrix44 model;
    if (!aimLayer_ || !host_->modelMatrix(model)) return;
    // Looked up once; a missing joint stays -1, and the model's position then serves as the
    // origin.
    if (!aimJointLooked_) setAimJoint("sk");

    Math::Vector t = targetDirection_;
    const bool direction = (flags_ & kDirection) != 0;
    if (direction) {
        const float s = (flags_ & kDirectionUp) ? 1.0f : ((flags_ & kDirectionDown) ? -1.0f : 0.0f);
        // The side value is a tangent against z = 1, so 1 means 45 degrees. It is cleared after
        // use and must be set before each update that needs it.
        targetDirection_ = normalised(Math::Vector{sideAngle_, s, 1.0f, 0.0f});
        sideAngle_ = 0.0f;
        t = targetDirection_;
    } else if (flags_ & kTargetObject) {
        if (targetJoint_ >= 0 && targetObject_ != -1 && !host_->objectJointPosition(targetObject_, targetJoint_, t)) {
            targetObject_ = -1;
            t = Math::Vector{0, 0, 0, 1};
        }
        // The object is followed for this update only; later ones aim at the point in
        // targetDirection_.
        if (flags_ & kOneShot) flags_ &= ~(kTargetObject | kOneShot);
    }
    if (!direction) {
        Math::Vector origin{model[3].x, model[3].y, model[3].z, 1.0f};
        if (aimJoint_ >= 0) host_->jointWorldPosition(aimJoint_, origin);
        const Math::Vector rel{t.x - origin.x, t.y - origin.y, t.z - origin.z, 0.0f};
        // Into model space: the rows are the model's axes.
        t = Math::Vector{rel.x * model[0].x + rel.y * model[0].y + rel.z * model[0].z,
                         rel.x * model[1].x + rel.y * model[1].y + rel.z * model[1].z,
                         rel.x * model[2].x + rel.y * model[2].y + rel.z * model[2].z, 0.0f};
    }
    Math::Vector a = normalised(Math::Vector{t.x * blend_, t.y * blend_, t.z * blend_ + (1.0f - blend_), 0.0f});
    if (tilt_ != 0.0f) a = Math::Quaternion::fromEuler(tilt_ * kPi / 180.0f, 0, 0).rotateVector(a);
    float dot = a.x * forward_.x + a.y * forward_.y + a.z * forward_.z;
    // Rounding above 1 would make acos return NaN, and a target behind counts as 90 degrees.
    dot = dot < 0.0f ? 0.0f : (dot > 1.0f ? 1.0f : dot);
    float v = std::acos(dot);
    const float limit = float(maxAngle_) * kPi / 180.0f;
    if (v > limit) v = limit;
    const float h = std::atan2(a.x, a.z);
    lastFrame_ = frameForAngle(h);
    // 45 degrees at full blend gives 0.5.
    lastWeight_ = v / (kPi / 2.0f) * blend_;
    host_->setLayerPose(aimLayer_, std::int64_t(std::lround(double(lastFrame_) / 30.0 * 300000.0)), lastWeight_);
    // A blend length of 0 counts as one frame, which avoids dividing by zero.
    const float step = f / float(blendFrames_ ? blendFrames_ : 1);
    if (flags_ & kStopping)
        blend_ -= step;
    else
        blend_ = blend_ + step > 1.0f ? 1.0f : blend_ + step;
}

}  // namespace vireo::animation
