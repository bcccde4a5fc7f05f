// The cloth library's item interfaces. Objects (particle chains), constraints, forces,
// operators and collisions each start with their virtual table and a kind number that the
// group's step dispatches on. Every item is allocated through the physics allocator, and an
// owner calls Release just before it deletes one.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/Base/Memory/Array.h>
#include <Kiva/Engine/Kinet/Base/Memory/MemoryAllocator.h>
#include <Kiva/Engine/Kinet/Base/Misc/KinetMath.h>

namespace Varn::Kiva::Engine::Kinet::Controller {
class IJointObjectProxy;
}

namespace Varn::Kiva::Engine::Kinet::ClothDynamics {

using Controller::IJointObjectProxy;

class ClothBase : public Base::Memory::Allocatable {};

class IObject;
class IConstraint;
class IForce;
class IOperator;
class ICollision;

// Object kinds.
enum : std::uint32_t { kChainObjectKind = 0, kCapsuleChainObjectKind = 4 };
// Constraint kinds.
enum : std::uint32_t { kPinKind = 0, kSpringKind = 1, kNailKind = 2 };
// Force kinds.
enum : std::uint32_t { kGravityKind = 0, kWindKind = 1, kExForceKind = 2 };

// An attached collision or force with its particle (-1 = every particle).
struct CollisionEntry {
    ICollision* collision;
    std::int32_t particle;
};
struct ForceEntry {
    IForce* force;
    std::int32_t particle;
};

using CollisionList = Base::Memory::Array<CollisionEntry>;
using ForceList = Base::Memory::Array<ForceEntry>;
using ConstraintList = Base::Memory::Array<IConstraint*>;

class IObject : public ClothBase {
public:
    explicit IObject(std::uint32_t kind) : kind_(kind) {}
    virtual ~IObject() = default;
    virtual void Release() = 0;
    virtual int GetIterationCount() const = 0;
    virtual void SetIterationCount(int count) = 0;
    // v times the particle's force scale into its accumulator; -1 = every particle.
    virtual void AddForce(const Vector& v, int particle) = 0;
    virtual void AddScaledForce(const Vector& a, float b, int particle) = 0;
    virtual void Translate(const Vector& offset) = 0;
    virtual void Reset() = 0;
    virtual float GetGravityScale() const = 0;
    virtual int GetParticleCount() const = 0;
    virtual Vector* GetParticlePosition(Vector* out, int i) const = 0;
    virtual float GetForceScale(int i) const = 0;
    virtual void SetForceScale(int i, float value) = 0;
    virtual float GetWindScale(int i) const = 0;
    virtual void SetWindScale(int i, float value) = 0;
    virtual bool IsContinuousCollision() const = 0;
    virtual void SetOperator(IOperator* op) = 0;
    virtual bool RemoveOperator(IOperator* op) = 0;
    // Said false when the list could not grow (the entry is not kept).
    virtual bool AttachCollision(ICollision* collision, int particle) = 0;
    virtual bool DetachCollision(ICollision* collision, int particle) = 0;
    virtual const CollisionList& GetCollisions() const = 0;
    virtual bool AttachForce(IForce* force, int particle) = 0;
    virtual bool DetachForce(IForce* force, int particle) = 0;
    virtual const ForceList& GetForces() const = 0;
    virtual float GetReservedValue() const = 0;
    virtual void SetReservedValue(float value) = 0;
    virtual bool AttachConstraint(IConstraint* constraint) = 0;
    virtual bool DetachConstraint(IConstraint* constraint) = 0;
    virtual const ConstraintList& GetConstraints() const = 0;
    virtual void SetDebugDraw(bool on) = 0;
    virtual bool IsDebugDraw() const = 0;
    virtual void ResetToPose() = 0;
    virtual void Shift(const Vector& offset, bool useWindScale) = 0;
    virtual void DebugDraw(IJointObjectProxy* skeleton) = 0;

    std::uint32_t GetKind() const { return kind_; }

protected:
    std::uint32_t kind_;
};

class IConstraint : public ClothBase {
public:
    explicit IConstraint(std::uint32_t kind) : kind_(kind) {}
    virtual ~IConstraint() = default;
    virtual void Release() = 0;
    virtual void SolveGroup() = 0;
    virtual void Solve(IObject* owner) = 0;
    virtual void SetDebugDraw(bool on) = 0;
    virtual bool IsDebugDraw() const = 0;
    virtual void Update() = 0;
    virtual void ReservedHook() {}
    virtual void Translate(const Vector& offset) = 0;
    virtual void Reset() = 0;
    virtual void DebugDraw() = 0;

    std::uint32_t GetKind() const { return kind_; }

protected:
    std::uint32_t kind_;
};

class IForce : public ClothBase {
public:
    explicit IForce(std::uint32_t kind) : kind_(kind) {}
    virtual ~IForce() = default;
    virtual void Release() {}
    virtual float GetStrength() const = 0;
    virtual void SetStrength(float strength) = 0;
    virtual void Advance(float timeRatio) = 0;
    virtual void ReservedHook() {}
    virtual void DebugDraw() = 0;

    std::uint32_t GetKind() const { return kind_; }

protected:
    std::uint32_t kind_;
};

class IOperator : public ClothBase {
public:
    virtual ~IOperator() = default;
    virtual void Release() {}
    virtual int GetKind() const = 0;
    virtual bool IsEnabled() const = 0;
    virtual void SetEnabled(bool on) = 0;
};

// Collision kinds.
enum : std::uint32_t {
    kSphereCollisionKind = 0,
    kInsideSphereCollisionKind = 1,
    kCapsuleCollisionKind = 2,
    kInsideCapsuleCollisionKind = 3,
    kEllipsoidCollisionKind = 4,
    kInsideEllipsoidCollisionKind = 5,
    kPlaneCollisionKind = 6,
    kLockPlaneCollisionKind = 7,
    kThreePointPlaneCollisionKind = 8,
};

// An obstacle the particles of chain objects are kept out of (or on). Each step the chain
// calls Update once, then in every solver iteration CollideLinks (capsule chains) and
// CollideParticles. A particle of -1 means every particle.
//
// Switching: only a collision marked 'w' can be switched off. Switched off, its local
// anchors are read 1000 units down the bound joint's y axis when the world shape is
// computed; the stored anchors are never changed, so switching on gives the same shape back.
class ICollision : public ClothBase {
public:
    explicit ICollision(std::uint32_t kind) : kind_(kind) {}
    virtual ~ICollision() = default;
    virtual void Release() {}
    virtual void CollideParticles(IObject* object, int particle) = 0;
    virtual void CollideLinks(IObject*, int) {}
    virtual void Update() = 0;
    virtual void ReservedHook() {}
    virtual void Translate(const Vector&) {}
    virtual void Reset() {}
    virtual void DebugDraw() {}
    virtual bool IsEnabled() const { return enabled; }
    virtual void SetEnabled(bool on) {
        if (switchMarker == 'w') enabled = on;
    }

    std::uint32_t GetKind() const { return kind_; }

    std::uint32_t pushMode = 0;  // 0 full push with a velocity response, 1 partial push
    bool debugDraw = true;
    float friction = 0.5f;    // a touched particle's mobility becomes 1 - friction
    float pushFactor = 0.5f;  // mode 0: share of the push added to velocity; mode 1: to position
    IJointObjectProxy* skeleton = nullptr;  // not owned; null freezes the world shape
    bool enabled = true;
    char switchMarker = 0;

protected:
    // A local anchor as the world shape reads it (moved away while switched off).
    Vector Anchor(const Vector& local) const {
        Vector a = local;
        if (!enabled) a.y -= 1000.0f;
        return a;
    }

    std::uint32_t kind_;
};

// Owns an array of constraints of one kind (0 pins, 1 springs, 2 nails).
class IConstContainer : public ClothBase {
public:
    virtual ~IConstContainer() = default;
    // Destroys every constraint of the array and forgets it.
    virtual void Release() = 0;
    virtual IConstraint* GetConstraint(int index) = 0;  // index not checked
    virtual int GetCount() const = 0;
};

}  // namespace Varn::Kiva::Engine::Kinet::ClothDynamics
