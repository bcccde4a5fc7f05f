// What the pose controllers reach of one model's skeleton: joints by name, each joint's local
// pose and its rotation offset (angles in radians about x, y and z that the engine adds to
// the animated rotation), and the model's named parameter objects. The model's owner
// implements it over its engine model; a joint index of -1 is an absent joint, and every
// operation on it does nothing or answers false. The thread that updates the model.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::animation {

using Vector = ::Varn::Kiva::Engine::Math::Vector;

struct JointLocalPose {
    Vector translation{0, 0, 0, 1};
    Vector angles{0, 0, 0, 0};  // the local rotation as angles about x, y and z
    Vector scale{1, 1, 1, 1};
};

class PoseJoints {
public:
    virtual ~PoseJoints() = default;
    // -1 when the skeleton lacks the joint (or name is null).
    virtual std::int32_t findJoint(const char* name) const = 0;
    // The joint's rotation offset; null for -1 or when the model keeps none.
    virtual Vector* rotationOffset(std::int32_t joint) = 0;
    virtual bool readLocalPose(std::int32_t joint, JointLocalPose& out) const = 0;
    // Replaces the joint's local rotation by these angles.
    virtual void writeLocalAngles(std::int32_t joint, const Vector& angles) = 0;
    // Marks the joint as driven by a game controller and turns the motion's joint override on.
    virtual void markDriven(std::int32_t joint) { (void)joint; }
    // The named parameter object (case-insensitive name), -1 when the model has none.
    virtual std::int32_t findParameterObject(const char* name) const {
        (void)name;
        return -1;
    }
    virtual void setParameter(std::int32_t object, const char* parameter, float value) {
        (void)object, (void)parameter, (void)value;
    }
    // The joint's world position; false for -1 or when the model cannot say.
    virtual bool jointWorldPosition(std::int32_t joint, Vector& out) const {
        (void)joint, (void)out;
        return false;
    }
    // The model's fat scale, meant to lie in [0, 1].
    virtual float fatScale() const { return 0.0f; }
};

}  // namespace vireo::animation
