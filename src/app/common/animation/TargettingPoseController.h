// Turns a character toward a target with an aiming pose: for the action it plays it finds the
// aiming motion ("t_" and the motion name's stem), plays it on a layer of its own, and each
// frame sets the layer's time from the horizontal angle to the target and its weight from the
// angle off straight ahead, blending in and out over blendFrames frames. The target is a
// joint of another scene object, a point, or a direction in model space. Elapsed time in
// milliseconds. The actor comes through TargettingPoseHost, borrowed for the controller's
// life. The thread that updates the actor.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>
#include <string>

namespace vireo::animation {

// What the controller reaches of its actor; the scene actor implements it.
class TargettingPoseHost {
public:
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;
    struct CurrentAction {
        std::string name;
        std::int32_t kind = 0;  // 2 a clip action
        std::string motion;     // the motion it plays (for a clip action: its first motion clip's)
    };
    virtual ~TargettingPoseHost() = default;
    // False while the actor has no current action.
    virtual bool currentAction(CurrentAction& out) const = 0;
    virtual bool hasAction(const char* name) const = 0;
    // The layer playing the action, started on a layer of its own; null on failure.
    virtual void* playActionOnLayer(const char* name) = 0;
    // Whether the layer still plays the action.
    virtual bool layerPlays(void* layer, const char* name) const = 0;
    virtual void stopAction(const char* name) = 0;
    // Clears a pending restart, sets the time (ticks of 1/300,000 second) and the weight.
    virtual void setLayerPose(void* layer, std::int64_t ticks, float weight) = 0;
    virtual void setLayerWeight(void* layer, float weight) = 0;
    // False without an engine actor.
    virtual bool modelMatrix(Matrix44& out) const = 0;
    virtual std::int32_t findJoint(const char* name) const = 0;
    virtual bool jointWorldPosition(std::int32_t joint, Vector& out) const = 0;
    // The world position of a joint of another scene object; false when the object is gone.
    virtual bool objectJointPosition(std::int32_t handle, std::int32_t joint, Vector& out) const = 0;
    // The index of the joint named like the attach point on the object's model, -1 when none.
    virtual std::int32_t objectAttachJoint(std::int32_t handle, std::int32_t attachPoint) const = 0;
};

class TargettingPoseController {
public:
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    enum Flags : std::uint32_t {
        kActive = 1u << 0,
        kStopping = 1u << 1,
        kTargetObject = 1u << 2,
        kOneShot = 1u << 3,
        kDirection = 1u << 4,
        kDirectionUp = 1u << 5,
        kDirectionDown = 1u << 6,
    };

    explicit TargettingPoseController(TargettingPoseHost* host) : host_(host) {}
    virtual ~TargettingPoseController() = default;

    void update(std::uint32_t milliseconds);
    void startForMotion(const char* motion);
    void stop();
    void setTargetDirection(const Vector& v) {
        targetDirection_ = v;
        targetObject_ = -1;
    }
    void setTargetJoint(std::int32_t handle, std::int32_t attachPoint);
    void setAimJoint(const char* name);
    void setLayerWeight(void* layer, float weight) {
        if (host_ && layer) host_->setLayerWeight(layer, weight);
    }
    void setFlags(std::uint32_t flags) { flags_ = flags; }
    std::uint32_t flags() const { return flags_; }
    void setTilt(float degrees) { tilt_ = degrees; }
    void setSideAngle(float value) { sideAngle_ = value; }
    void setBlendFrames(std::uint8_t frames) { blendFrames_ = frames; }
    float blend() const { return blend_; }
    const std::string& aimMotion() const { return aimMotion_; }
    void* aimLayer() const { return aimLayer_; }
    // Frame and weight of the last update.
    float lastFrame() const { return lastFrame_; }
    float lastWeight() const { return lastWeight_; }

    // "t_" and the motion name up to its first underscore at position 2 or later (at most 14
    // characters of the motion name).
    static std::string aimingMotionName(const char* motion);
    // The aiming motion's frame for a horizontal angle (radians, positive toward model +x).
    static float frameForAngle(float horizontal);

private:
    TargettingPoseHost* host_;
    Vector targetDirection_{0, 0, 0, 1};
    Vector forward_{0, 0, 1, 0};
    std::string currentMotion_;
    std::string aimMotion_;
    std::uint32_t flags_ = 0;
    void* aimLayer_ = nullptr;
    std::int32_t targetObject_ = -1;
    std::int32_t aimJoint_ = -1;
    std::int32_t targetJoint_ = -1;
    bool aimJointLooked_ = false;
    float blend_ = 0.0f;
    float tilt_ = 0.0f;
    float sideAngle_ = 0.0f;
    std::uint8_t blendFrames_ = 6;
    std::uint8_t maxAngle_ = 90;
    float lastFrame_ = 0.0f;
    float lastWeight_ = 0.0f;
};

}  // namespace vireo::animation
