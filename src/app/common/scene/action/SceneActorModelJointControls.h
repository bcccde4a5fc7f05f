// Two small joint controls of a part's model controls. ContactLeanControl leans the chest
// ("chest_a") aside when another character touches this one, swinging out, holding and
// coming back, and pushes this actor away for a while. MoveAnimJointControl turns one joint
// by the actor's turning, as the joint expression's movement block names. Elapsed time in
// 30 Hz frames. The player searches for a touching party member while she moves and starts
// a contact with the nearest: both lean, and the one touched is pushed aside. The thread that
// updates the scene.
#pragma once
#include <app/common/animation/GroundActor.h>
#include <app/common/animation/JointExpressionController.h>
#include <app/common/animation/PoseJoints.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>

#include <cstdint>

namespace vireo::scene {

// The actor's side of a contact: three notices, each doing nothing unless overridden.
class SceneActorContactLeanListener {
public:
    virtual ~SceneActorContactLeanListener() = default;
    virtual void onOverlap(std::int32_t owner, std::int32_t target, float distance) { (void)owner, (void)target, (void)distance; }
    virtual void onContact(std::int32_t owner, std::int32_t target) { (void)owner, (void)target; }
    virtual void onContactEnded(std::int32_t owner, std::int32_t previous) { (void)owner, (void)previous; }
};

class ContactLeanControl;

// What the joint controls reach of their actor, and of other actors by handle for the
// contact search and start (the defaults reach no other actor).
class SceneActorJointControlHost {
public:
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    virtual ~SceneActorJointControlHost() = default;
    virtual std::int32_t motionState() const = 0;
    virtual bool isPlayer() const = 0;
    virtual bool objectFlag(std::int32_t bit) const = 0;
    virtual void setObjectFlag(std::int32_t bit, bool on) = 0;
    virtual void stopTurn() = 0;
    virtual std::uint32_t secondFlags() const = 0;
    virtual void setPushWordBit0(bool on) = 0;
    virtual void handPushVector(const ::Varn::Kiva::Engine::Math::Vector& push) = 0;
    virtual ::Varn::Kiva::Engine::Math::Quaternion rootOrientation() const = 0;

    // The nearest party member within twice this actor's collision radius (plus the
    // member's own) and 2.0 up or down; -1 none.
    virtual std::int32_t nearestPartyMember() const { return -1; }
    // Whether this actor moved since the last frame (any axis by 0.0001 or more).
    virtual bool hasMoved() const { return false; }
    // An actor's motion state (0 without one) and its main part's contact lean (null: none).
    virtual std::int32_t motionStateOf(std::int32_t object) const { return (void)object, 0; }
    virtual ContactLeanControl* contactLeanOf(std::int32_t object) const { return (void)object, nullptr; }
    virtual bool hasEngineActor(std::int32_t object) const { return (void)object, false; }
    // An actor's placement and its collision radius; false when the handle names no actor.
    virtual bool placementOf(std::int32_t object, ::Varn::Kiva::Engine::Math::Matrix44& out, float& radius) const {
        return (void)object, (void)out, (void)radius, false;
    }
    virtual void stopMove(std::int32_t object) { (void)object; }
    // A gaze of one actor's head toward the other's eyes for a second: its request id, -1
    // when none was added.
    virtual std::int32_t addGaze(std::int32_t from, std::int32_t toward) { return (void)from, (void)toward, -1; }
    virtual void removeGaze(std::int32_t object, std::int32_t id) { (void)object, (void)id; }
};

class ContactLeanControl {
public:
    enum Flags : std::uint32_t {
        kEnabled = 1u << 0,
        kContact = 1u << 2,
        kSide = 1u << 3,
        kLeaning = 1u << 4,
        kSwinging = 1u << 5,
        kDamped = 1u << 6,
        kHeld = 1u << 7,
        kRebound = 1u << 8,
        kWide = 1u << 9,
        kFrozen = 1u << 10,
    };
    ContactLeanControl(std::int32_t owner, SceneActorJointControlHost* host, animation::PoseJoints* joints);
    void update(float frames);
    // Ends the contact with the current target and starts one with target (-1: none): both
    // lean, and with push the target within reach is pushed away from this actor.
    void start(std::int32_t target, bool push);
    // Weights 1.0, the angle, timers and contact bits cleared.
    void reset();
    void setEnabled(bool on);
    // On: contact and swinging, held 15 frames at the end of the swing; off clears both.
    void setContactSwing(bool on);
    // The side bit; the wide angle cleared.
    void setContactSide(bool side);
    bool contactActive() const { return (flags & kContact) != 0; }
    std::uint32_t flags = 0;
    std::int32_t state = 1;
    float angle = 0.0f;
    float contactTimer = 0.0f;
    float holdTime = 0.0f;
    float weight = 1.0f, targetWeight = 1.0f;
    std::int32_t target = -1;
    ::Varn::Kiva::Engine::Math::Vector push{0, 0, 0, 1};
    SceneActorContactLeanListener* listener = nullptr;
    std::int32_t gazeA = -1, gazeB = -1;
    std::int32_t startWord = 0;

private:
    void search();
    std::int32_t owner_;
    SceneActorJointControlHost* host_;
    animation::PoseJoints* joints_;
    std::int32_t chest_ = -1;
    bool pushing_ = false;
};

class MoveAnimJointControl {
public:
    // The axes and the driven joint come from the expression's movement sub-block names.
    MoveAnimJointControl(SceneActorJointControlHost* host, animation::PoseJoints* joints,
                         const animation::JointExpressionController* expression);
    void update(float frames);
    // Angle 0, written to its joint.
    void reset();
    bool enabled = false;
    bool frozen = false;
    float angle = 0.0f;
    float weight = 1.0f, targetWeight = 1.0f;
    std::int32_t sourceAxis = 0, targetAxis = 2, joint = -1;

private:
    void write();
    SceneActorJointControlHost* host_;
    animation::PoseJoints* joints_;
    const animation::JointExpressionController* expression_;
    ::Varn::Kiva::Engine::Math::Quaternion reference_;
};

// What the ground joint pairs reach of their actor and its model.
class GroundJointPairHost {
public:
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;
    virtual ~GroundJointPairHost() = default;
    // False without a scene actor: nothing is updated.
    virtual bool hasActor() const = 0;
    // State flag 0x400000: every frame.
    virtual bool everyFrame() const = 0;
    virtual std::uint8_t updateClass() const = 0;
    // The scene's turn test for a frame slot and an interval.
    virtual bool turnFrame(std::uint32_t slot, std::int32_t interval) const = 0;
    virtual std::uint32_t frameCount() const = 0;
    virtual std::int32_t findJoint(const char* name) const = 0;
    virtual bool jointWorldMatrix(std::int32_t joint, Matrix44& out) const = 0;
    virtual void setJointWorldMatrix(std::int32_t joint, const Matrix44& m) = 0;
    // Flag 2 of the joint's node: a game controller drives it.
    virtual void markJointDriven(std::int32_t joint) = 0;
    virtual float rootHeight() const = 0;
};

// Four pairs of physics and constraint joints of a four-legged model ("L_physics_glF" and
// "L_const_glF", and the left rear and both right ones): each physics joint is put at its
// constraint joint, raised to the ground under it and tilted onto the ground's normal, both
// smoothed. Rays go down from 10 above the joint over 50, on the update frames of the
// actor's update class.
class GroundJointPairControl {
public:
    static constexpr int kPairs = 4;
    GroundJointPairControl(GroundJointPairHost* host, animation::GroundRays* rays);
    // Whether the skeleton has, for each pair, the physics joint or else the constraint joint.
    static bool wanted(const GroundJointPairHost& host);
    void update(float frames);
    bool enabled = true;
    std::int32_t physicsJoint(int pair) const { return joints_[pair]; }
    float smoothedOffset(int pair) const { return smoothed_[pair]; }
    const ::Varn::Kiva::Engine::Math::Quaternion& orientation(int pair) const { return current_[pair]; }

private:
    GroundJointPairHost* host_;
    animation::GroundRays* rays_;
    ::Varn::Kiva::Engine::Math::Quaternion current_[kPairs];
    ::Varn::Kiva::Engine::Math::Quaternion target_[kPairs];
    float smoothed_[kPairs] = {};
    float raw_[kPairs] = {};
    std::uint32_t slot_ = 0;
    std::int32_t joints_[kPairs * 2] = {-1, -1, -1, -1, -1, -1, -1, -1};  // physics joints, then constraint joints
};

}  // namespace vireo::scene
