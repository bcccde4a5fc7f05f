// A placed collision body: a pose, a list of shapes, flags, user data and an overlap
// callback. Its pose and flags live in a body data record of the world's pool, so the step
// can walk all bodies as one array. Every body joins the first world any body was built in
// (while that world lives). Construction and destruction take the world lock; the setters
// do not and must not run during World::Simulate.
#pragma once
#include <cstddef>
#include <cstdint>

#include <Kiva/Engine/Kinet/Base/Memory/MemoryAllocator.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Records.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {

class World;
class ContactListRef;
class IMeshDataMapper;
namespace Detail {
class WorldCore;
}

// What FetchResults calls with a body's events. Kinds: 0 none; 1 and 2 member(object, event);
// 3 member(object + adjustment bytes, event); 4 function(event). Owners write the fields.
struct OverlapCallback {
    using Member = void (*)(void* object, const ContactEvent* event);
    using Function = void (*)(const ContactEvent* event);
    std::int32_t kind = 0;
    void* object = nullptr;
    Member member = nullptr;
    Function function = nullptr;
    std::ptrdiff_t adjustment = 0;
};

class RigidBody : public Base::Memory::Allocatable {
public:
    explicit RigidBody(World* world);
    virtual ~RigidBody();
    RigidBody(const RigidBody&) = delete;
    RigidBody& operator=(const RigidBody&) = delete;

    void SetPosition(const Vector& position);  // each coordinate clamped to +-1e8; w 1
    void SetOrientation(const Vector& quaternion);
    Vector GetOrientation() const;
    void SetRotationEuler(const Vector& angles);  // radians about x, y, z
    void SetRotationMatrix(const Matrix44& rows);  // rows 0 to 2 read
    Matrix44 GetMatrix() const;  // from the quaternion and the position
    Vector GetRotationAngles() const;  // inverts SetRotationEuler for cos x >= 0, cos y > 0

    void SetUserData(void* data);
    void* GetUserData() const { return userData_; }
    void SetShapeUserValue(std::int32_t value);
    void SetCollisionGroup(std::uint8_t group);  // reduced to its low 5 bits
    void SetActive(bool active);
    bool IsActive() const;
    void SetOverlapOnly(bool on);
    bool IsOverlapOnly() const;
    void SetQueryExempt(bool on);
    void SetPairFlag(bool on);
    void SetFlag0100(bool on);
    void SetBothSidesReport(bool on);
    bool IsBothSidesReport() const;
    float GetTolerance() const;

    // Each returns the new shape, or null (nothing linked) when its allocation fails.
    Shape* AddBoxShape(const Vector& halfExtents);
    Shape* AddPlaneShape(const Vector& normal);
    Shape* AddSphereShape(float radius);
    Shape* AddCapsuleShape(float radius, float height);
    Shape* AddCylinderShape(float radius, float height);
    Shape* AddEllipseShape(const Vector& radii);
    Shape* AddHemiSphereShape(const Vector& radii);
    Shape* AddConvexShape();
    // meshData may be null; with it a mesh holder (optionally over a mapper) is attached and owned.
    // meshSize is the size of the block the mesh binary lies in (its check reads nothing past it).
    Shape* AddTriangleMeshShape(const void* meshData, const void* unused, const Vector& scale,
                                IMeshDataMapper* mapper, std::size_t meshSize);
    // Unlinks and deletes a shape of this body; a shape of another body stops the program.
    void RemoveShape(Shape* shape);

    // Who owns the body and of which kind (1 game object, 2 controller instance, 3 layout
    // object): kept for the owners, never read by the library.
    void SetOwner(void* owner, std::uint16_t kind) {
        owner_ = owner;
        ownerKind_ = kind;
    }
    void* GetOwner() const { return owner_; }
    std::uint16_t GetOwnerKind() const { return ownerKind_; }
    bool IsFlag0100() const;

    // Draws the body's shapes of the groups in the mask through the registered renderer.
    void DebugDraw(std::uint32_t groupMask);
    // Contacts of every shape at the pose moved by offset, appended into out (a list is taken
    // on first use; out holds one reference).
    void QueryContacts(ContactListRef* out, const Vector& offset, std::uint32_t groupMask,
                       const AttributeFilter* filter);

    // The body data record; null once the body has none.
    BodyData* GetData();
    const BodyData* GetData() const;
    std::int32_t GetDataIndex() const { return dataIndex_; }
    Shape* GetFirstShape() const { return firstShape_; }
    RigidBody* GetNext() const { return next_; }
    OverlapCallback& Callback() { return callback_; }
    std::uint8_t GetFlagsByte() const { return flagsByte_; }
    Detail::WorldCore* GetCore() const { return core_; }

    // The remembered world's core is forgotten when it is destroyed, so a later world is
    // remembered afresh instead of a dead one being used.
    static void ForgetCore(Detail::WorldCore* core);

private:
    friend class Detail::WorldCore;
    Shape* LinkNewShape(Shape* shape);  // null shape or one without a record: null, nothing linked

    Detail::WorldCore* core_ = nullptr;
    std::int32_t dataIndex_ = -1;
    Shape* firstShape_ = nullptr;
    void* userData_ = nullptr;
    std::uint8_t flagsByte_ = 0x0C;  // bit 2: the active bit before the last SetActive; bit 3: drawn
    OverlapCallback callback_;
    RigidBody* next_ = nullptr;
    RigidBody* previous_ = nullptr;
    void* owner_ = nullptr;
    std::uint16_t ownerKind_ = 0;
};

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics
