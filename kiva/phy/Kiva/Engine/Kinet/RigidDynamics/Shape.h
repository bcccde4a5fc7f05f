// Collision shapes: a small object per shape and a fixed-layout shape record in the world's
// pool (the detectors, trees and step read only the record). A shape is made by one of the
// body's Add...Shape calls and lives until RigidBody::RemoveShape, its body's destruction or
// the world's shutdown; its record index never changes while it lives.
#pragma once
#include <cstddef>
#include <cstdint>

#include <Kiva/Engine/Kinet/Base/Memory/Array.h>
#include <Kiva/Engine/Kinet/Base/Memory/MemoryAllocator.h>
#include <Kiva/Engine/Kinet/Collision/Convex/ConvexObject.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Records.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {

namespace Detail {
class WorldCore;
struct TreeCorners;
}

class Shape : public Base::Memory::Allocatable {
public:
    explicit Shape(RigidBody* body);
    virtual ~Shape();
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;

    virtual float GetBoundingRadius() const = 0;
    // Draws through the registered renderer with the body's matrix.
    virtual void DebugDraw(const Matrix44& bodyMatrix) const = 0;

    void SetLocalMatrix(const Matrix44& m);
    ShapeData* GetShapeData();  // null once the shape has no record
    const ShapeData* GetShapeData() const;
    std::uint8_t GetType() const { return GetShapeData()->kind; }
    void SetCollisionGroup(std::uint8_t group);  // stored unchanged
    std::uint8_t GetCollisionGroup() const { return GetShapeData()->group; }
    void SetOverlapOnly(bool on);
    void SetQueryExempt(bool on);
    void SetPairFlag(bool on);
    void SetExtents(const Vector& v);  // (x, y, z, 0)
    Vector GetExtents() const { return GetShapeData()->params; }
    Vector* GetParameters() { return &GetShapeData()->params; }
    void SetRadii(const Vector& v);  // all four components
    void SetRadius(float r);         // first parameter
    void SetHeight(float h);         // second parameter
    float GetHeight() const { return GetShapeData()->params.y; }
    MeshHolder* GetAttachedObject() const { return GetShapeData()->holder; }

    std::int32_t GetRecordIndex() const { return recordIndex_; }
    RigidBody* GetBody() const { return body_; }
    Shape* GetNext() const { return next_; }
    Shape* GetPrevious() const { return previous_; }
    Shape* GetNextInWorld() const { return nextInWorld_; }
    float GetDensity() const { return density_; }
    void SetDensity(float d) { density_ = d; }

protected:
    // Fills the record for a kind: defaults, identity local matrix, flags 0x18.
    void InitRecord(std::uint8_t kind, const Vector& params);
    // The local matrix times the body matrix.
    Matrix44 WorldPose(const Matrix44& bodyMatrix) const;

private:
    friend class RigidBody;
    friend class Detail::WorldCore;
    Detail::WorldCore* core_ = nullptr;
    RigidBody* body_ = nullptr;
    std::int32_t recordIndex_ = -1;
    Shape* next_ = nullptr;
    Shape* previous_ = nullptr;
    Shape* nextInWorld_ = nullptr;
    Shape* previousInWorld_ = nullptr;
    float density_ = 5000.0f;
};

class BoxShape final : public Shape {
public:
    explicit BoxShape(RigidBody* body);
    float GetBoundingRadius() const override;
    void DebugDraw(const Matrix44& bodyMatrix) const override;
};

class SphereShape final : public Shape {
public:
    explicit SphereShape(RigidBody* body);
    float GetBoundingRadius() const override;  // the radius
    void DebugDraw(const Matrix44& bodyMatrix) const override;
    void SetRadius(float r);  // (r, 0, 0, 0)
    // 0 when the density is not above 0 or above 1e10, else 1 / (r^3 x 4.1887902 x density).
    float GetInverseMass() const;
    Matrix44 GetInverseInertia() const;  // diagonal 2.5 x inverse mass / r^2
};

class PlaneShape final : public Shape {
public:
    explicit PlaneShape(RigidBody* body);
    float GetBoundingRadius() const override { return 0.0f; }
    void DebugDraw(const Matrix44& bodyMatrix) const override;
};

class CapsuleShape final : public Shape {
public:
    explicit CapsuleShape(RigidBody* body);
    float GetBoundingRadius() const override;
    void DebugDraw(const Matrix44& bodyMatrix) const override;
};

class CylinderShape final : public Shape {
public:
    explicit CylinderShape(RigidBody* body);
    float GetBoundingRadius() const override;
    void DebugDraw(const Matrix44& bodyMatrix) const override;
};

class EllipseShape final : public Shape {
public:
    explicit EllipseShape(RigidBody* body);
    float GetBoundingRadius() const override;
    void DebugDraw(const Matrix44& bodyMatrix) const override;
};

class HemiSphereShape final : public Shape {
public:
    explicit HemiSphereShape(RigidBody* body);
    float GetBoundingRadius() const override;
    void DebugDraw(const Matrix44& bodyMatrix) const override;
};

class ConvexShape final : public Shape {
public:
    explicit ConvexShape(RigidBody* body);
    float GetBoundingRadius() const override;
    void DebugDraw(const Matrix44& bodyMatrix) const override;
    // The hull's local bounds, kept in the object and in the shape record (for the poses).
    void SetBounds(const Vector& min, const Vector& max);
    // The hull, filled by the shape's creator.
    Collision::Convex::ConvexObject& GetConvexObject() { return convex_; }
    const Collision::Convex::ConvexObject& GetConvexObject() const { return convex_; }

private:
    Collision::Convex::ConvexObject convex_;
};

// Maps stored mesh data to readable mesh data: MapOnce turns what a holder is given into the
// form it keeps (once, when the holder is made), Map turns the kept form into readable data
// on every access. A mapping may yield null: the shape then has no mesh data (no contacts, no hits).
class IMeshDataMapper {
public:
    virtual ~IMeshDataMapper() = default;
    virtual void Reserved() {}
    virtual const void* Map(const void* stored) = 0;
    virtual const void* MapOnce(const void* stored) = 0;
};

// Holds a triangle mesh's data (mesh collision binary) and its optional mapper. The binary
// is checked once, as mapped when the holder is made, against the size of the block that
// carries it; one that fails leaves the shape without mesh data (no contacts, no hits). A
// binary that passes also gets the casts' copy of its trees and corners then.
class MeshHolder : public Base::Memory::Allocatable {
public:
    MeshHolder(const void* meshData, std::size_t meshSize, IMeshDataMapper* mapper);
    ~MeshHolder();
    MeshHolder(const MeshHolder&) = delete;
    MeshHolder& operator=(const MeshHolder&) = delete;

    const unsigned char* Mapped() const;  // null when the mapping yields nothing
    std::uint32_t GetCollectionBase() const;
    bool GetMeshBox(Vector& min, Vector& max) const;  // false without mesh data
    // The triangle's three vertices (x, y, z, 1); false without mesh data.
    bool GetTriangle(Vector out[3], std::uint16_t triangle) const;
    // A buffer the holder frees (through the physics allocator) when it goes.
    void OwnBuffer(void* buffer) { buffer_ = buffer; }
    // The casts' copy of the trees' triangle corners, null without mesh data or memory for it.
    const Detail::TreeCorners* GetTreeCorners() const { return corners_; }

private:
    void* buffer_ = nullptr;
    Detail::TreeCorners* corners_ = nullptr;
    const void* meshData_ = nullptr;
    IMeshDataMapper* mapper_ = nullptr;
};

class TriangleMeshShape final : public Shape {
public:
    TriangleMeshShape(RigidBody* body, const Vector& scale);
    ~TriangleMeshShape() override;
    float GetBoundingRadius() const override;
    void DebugDraw(const Matrix44& bodyMatrix) const override;
    Vector* GetScale() { return &GetShapeData()->scale; }
    // Replaces the holder (releasing an owned one) and copies the mesh references and box.
    void SetMeshHolder(MeshHolder* holder, bool owned);

private:
    bool ownsHolder_ = false;
};

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics
