// A walking actor's kinematic collision body: a capsule or a box in the physics world that
// moves in small collide-and-slide steps, keeps a velocity with gravity and settles on ground
// no steeper than its slope limit. The world is reached through the protected operations
// below (contacts of a move, a downward sphere sweep, gravity), so a game may answer them
// from another collision source. The body's position is its base (the feet); the shape sits
// at the centre offset above it. Frame tasks of the owning actor only.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/ICharacterController.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectMemory.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {
class World;
class RigidBody;
class ContactListRef;
}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics

namespace Varn::Kiva::Engine::Fw::SceneObject {
class Actor;
}

namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers {

class CharacterProxy : public SceneObjectMemoryObject {
public:
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    using World = ::Varn::Kiva::Engine::Kinet::RigidDynamics::World;

    enum Shape : std::int32_t { kNone = 0, kSphere = 1, kCapsule = 2, kBox = 3 };
    enum Flag : std::uint32_t {
        kSnap = 0x01,
        kGravity = 0x02,
        kFollowVelocity = 0x04,
        kGrounded = 0x08,
        kMayLiftOff = 0x10,
        kFallbackPlane = 0x20,
    };
    static constexpr float kDefaultSlopeCosine = 0.7986f;
    static constexpr float kMinPenetration = 0.001f;
    static constexpr float kProbeReach = 100.0f;

    struct Contact {
        Vector point;
        Vector normal;  // towards this body
        float depth;    // penetration, positive inside
    };

    explicit CharacterProxy(World* world);
    virtual ~CharacterProxy();
    CharacterProxy(const CharacterProxy&) = delete;
    CharacterProxy& operator=(const CharacterProxy&) = delete;

    // Moves the body towards target with collision, then the ground update.
    virtual void MoveTo(const Vector& target);
    // Places the body without collision.
    virtual void SetPosition(const Vector& position);
    // A ground update with snapping forced on; grounded afterwards.
    virtual void SettleOnGround();
    virtual float GetMaxStep() { return radius_ * 0.1f; }
    // Splits delta into steps of GetMaxStep. A delta that is not finite moves nothing (one
    // report); with a step length not above 0 the move is one step.
    virtual void Move(const Vector& delta, bool* blocked);
    // One collide-and-slide step; true when ground blocks it.
    virtual bool MoveStep(const Vector& step, std::int32_t iterations, bool* blocked, std::int32_t spare);
    virtual void UpdateGround(bool blocked, bool spare);

    bool CreateCapsule(float radius, float length, const Vector& centre);
    bool CreateBox(float halfWidth, float height, const Vector& centre);
    void DestroyBody();
    void SetSlopeLimit(float angle);
    Actor* GetActor();

    // The velocity step of one frame of dt seconds; the gravity part removed from a grounded
    // velocity (zero otherwise).
    Vector Step(float dt);

    bool HasBody() const { return shape_ != kNone; }
    Vector GetPosition() const { return hasBodyPosition_ ? position_ : Vector(0, 0, 0, 1); }
    const Vector& GetVelocity() const { return velocity_; }
    void SetVelocity(const Vector& v) { velocity_ = v; }
    std::int32_t GetShapeKind() const { return shape_; }
    float GetRadius() const { return radius_; }
    float GetLength() const { return length_; }
    const Vector& GetCentre() const { return centre_; }
    float GetSlopeCosine() const { return slopeCosine_; }
    float GetGroundReach() const { return groundReach_; }
    std::uint32_t GetFlags() const { return flags_; }
    void SetFlag(std::uint32_t flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }
    bool HasFlag(std::uint32_t flag) const { return (flags_ & flag) != 0; }
    ::Varn::Kiva::Engine::Common::ISceneObject::ICharacterController* GetOwner() const { return owner_; }
    void SetOwner(::Varn::Kiva::Engine::Common::ISceneObject::ICharacterController* owner) { owner_ = owner; }
    std::int32_t GetUserValue() const { return userValue_; }
    void SetUserValue(std::int32_t value) { userValue_ = value; }
    float GetGroundPlaneHeight() const { return groundPlaneHeight_; }
    void SetGroundPlaneHeight(float y) { groundPlaneHeight_ = y; }
    std::int32_t GetCollisionGroup() const { return HasBody() ? group_ : 0; }
    void SetCollisionGroup(std::int32_t group);
    World* GetWorld() const { return world_; }
    ::Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* GetBody() const { return body_; }
    // MoveStep calls since construction (tests and statistics).
    std::uint32_t GetStepCount() const { return steps_; }

protected:
    // The contacts of the body moved by step from where it is, at most capacity.
    virtual std::int32_t QueryContacts(const Vector& step, Contact* out, std::int32_t capacity);
    // A sphere of radius from `from` along the unit direction dir, at most distance: the
    // travel of its centre to the first hit, or false.
    virtual bool SweepSphere(const Vector& from, float radius, const Vector& dir, float distance, float& travel);
    virtual Vector Gravity();

private:
    bool MakeBody(std::int32_t kind, float radius, float length, const Vector& centre);
    void Place(const Vector& position);
    Vector Up() const;

    Vector velocity_{0, 0, 0, 0};
    std::int32_t shape_ = kNone;
    World* world_;
    ::Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* body_ = nullptr;
    float radius_ = 0.0f;
    float length_ = 0.0f;
    float slopeCosine_ = kDefaultSlopeCosine;
    float groundReach_ = kDefaultSlopeCosine;
    std::uint32_t flags_ = 0x2e;
    ::Varn::Kiva::Engine::Kinet::RigidDynamics::ContactListRef* contacts_ = nullptr;
    ::Varn::Kiva::Engine::Common::ISceneObject::ICharacterController* owner_ = nullptr;
    std::int32_t userValue_ = 0;
    float groundPlaneHeight_ = 0.0f;
    Vector position_{0, 0, 0, 1};
    Vector centre_{0, 0, 0, 1};
    bool hasBodyPosition_ = false;
    std::int32_t group_ = 0;
    std::uint32_t steps_ = 0;
};

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers
