// ILayRigidBodyManipulator: a counted handle on one rigid body of the physics world, owning
// it or not; the physics bridge hands them out and recycles them. Every operation on an
// empty handle does nothing and answers its neutral value. Operations in slot order; the
// bridge's handle class implements them. ILayRigidBodyCollisionListener receives the
// contact reports routed to a handle.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Math {
struct Matrix44;
struct Quaternion;
struct Vector;
}  // namespace Varn::Kiva::Engine::Math
namespace Varn::Kiva::Engine::Kinet::RigidDynamics {
class RigidBody;
}
namespace Varn::Kiva::Engine::Lay::Calyra::Layout {
class ILayoutInstanceObject;
}

namespace Varn::Kiva::Engine::Lay::Calyra::External::Kinet {

class ILayRigidBodyCollisionListener;
class ILayRigidBodyManipulator;

// One shape for AddShape. Kinds: 0 box (half extents x, y, z; signs ignored), 1 sphere
// (radius x), 2 plane through the body origin (normal x, y, z), 3 capsule and 4 cylinder
// (radius x, height y), 5 ellipsoid and 6 half sphere (radii x, y, z), 7 empty convex,
// 8 triangle mesh (data = mesh collision binary, scale), 9 the first shape of the physics
// resource a scene-graph node carries (data = that node, scale; nodes without one make none).
struct LayShapeDescriptor {
    std::uint32_t kind = 0;
    float creation = 2000.0f;  // read by no kind
    float x = 0.0f, y = 0.0f, z = 0.0f;
    const void* data = nullptr;
    float scale[3] = {1.0f, 1.0f, 1.0f};
};

// A contact reported to a handle's listeners: kind 0 enter, 1 stay, 2 leave; other wraps
// the other body (not owning it) for the length of the call.
struct LayRigidBodyCollisionEvent {
    std::uint32_t kind;
    ILayRigidBodyManipulator* self;
    ILayRigidBodyManipulator* other;
};

class ILayRigidBodyManipulator {
public:
    virtual ~ILayRigidBodyManipulator() = default;
    virtual void SetPosition(const Math::Vector& position) = 0;
    virtual void GetPosition(Math::Vector* out) = 0;
    virtual void SetOrientation(const Math::Quaternion& orientation) = 0;
    virtual void GetOrientation(Math::Quaternion* out) = 0;
    virtual void SetRotation(const Math::Vector& angles) = 0;  // radians x, y, z
    virtual void GetRotation(Math::Vector* out) = 0;
    virtual void SetRotationMatrix(const Math::Matrix44& matrix) = 0;
    virtual void GetRotationMatrix(Math::Matrix44* out) = 0;
    virtual void GetMatrix(Math::Matrix44* out) = 0;
    virtual bool AddShape(const LayShapeDescriptor& descriptor) = 0;
    virtual void RemoveAllShapes() = 0;
    virtual void SetActive(bool active) = 0;
    virtual bool IsActive() = 0;
    virtual void Unnamed14(std::uintptr_t) = 0;
    virtual bool HasBody() = 0;
    virtual void Unnamed16(std::uintptr_t) = 0;
    virtual bool Unnamed17() = 0;
    virtual void SetQueryable(bool queryable) = 0;
    virtual void SetPairEnabled(bool enabled) = 0;
    virtual void SetBodySwitchA(bool on) = 0;
    virtual bool GetBodySwitchA() = 0;
    virtual void SetCollisionGroup(std::uint32_t group) = 0;
    virtual void AddCollisionListener(ILayRigidBodyCollisionListener* listener) = 0;
    virtual void RemoveCollisionListener(ILayRigidBodyCollisionListener* listener) = 0;
    virtual void ClearCollisionListeners() = 0;
    virtual void SetBodySwitchB(bool on) = 0;
    virtual bool GetBodySwitchB() = 0;
    virtual void SetBodySwitchC(bool on) = 0;
    virtual bool GetBodySwitchC() = 0;
    virtual bool IsTriangleMesh() = 0;
    virtual const void* GetTriangleMeshData() = 0;
    virtual void SetUserData(void* data) = 0;
    virtual void* GetUserData() = 0;
    virtual void SetLayoutOwner(Layout::ILayoutInstanceObject* owner) = 0;
    virtual Layout::ILayoutInstanceObject* GetLayoutOwner() = 0;
    virtual void SetShapeUserValue(std::uint32_t value) = 0;
    virtual std::int64_t GetBodyId() = 0;  // 0 when empty
    virtual bool IsSameBody(ILayRigidBodyManipulator* other) = 0;
    virtual ::Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* GetBody() = 0;
    virtual void AddRef() = 0;
    virtual void Release() = 0;  // at 0 the handle is emptied and goes back to its pool
};

class ILayRigidBodyCollisionListener {
public:
    virtual ~ILayRigidBodyCollisionListener() = default;
    virtual void Unused() = 0;
    virtual void OnCollision(const LayRigidBodyCollisionEvent& event) = 0;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::External::Kinet
