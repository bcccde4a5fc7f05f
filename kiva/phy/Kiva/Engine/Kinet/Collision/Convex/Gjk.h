// Convex shapes as GJK sees them (support objects) and the two GJK queries: a yes/no
// intersection test for the step's overlap pass, and an overlap test with a pair of
// witness points for the contact detectors, with the convex-hull queries built on it.
// Objects are built on the stack for one query; nothing here allocates or locks.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Kinet/Base/Memory/MemoryAllocator.h>

namespace Varn::Kiva::Engine::Kinet::Collision::Convex {

using Vector = ::Varn::Kiva::Engine::Math::Vector;
using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;

// A support object: its world frame (rows x, y, z, position) and four virtual operations.
// Directions and points of the operations are in the object's own frame.
class GjkObject : public Base::Memory::Allocatable {
public:
    virtual ~GjkObject() = default;
    virtual Vector Support(const Vector& direction) const = 0;  // w = 1
    virtual Vector ProjectToSurface(const Vector& p) const { return p; }
    virtual float GetSize() const = 0;

    Matrix44 frame;
};

// A primitive with its four parameters (as the shape record stores them).
class PrimitiveGjkObject : public GjkObject {
public:
    PrimitiveGjkObject(const Matrix44& m, const Vector& params) : p(params) { frame = m; }
    Vector p;
};

// p0 radius.
class SphereGjkObject final : public PrimitiveGjkObject {
public:
    using PrimitiveGjkObject::PrimitiveGjkObject;
    Vector Support(const Vector& d) const override;
    Vector ProjectToSurface(const Vector& q) const override;
    float GetSize() const override { return p.x; }
};
// p0 radius, p1 height between the cap centres (local y).
class CapsuleGjkObject final : public PrimitiveGjkObject {
public:
    using PrimitiveGjkObject::PrimitiveGjkObject;
    Vector Support(const Vector& d) const override;
    Vector ProjectToSurface(const Vector& q) const override;
    float GetSize() const override;
};
// p0 radius, p1 height (local y).
class CylinderGjkObject final : public PrimitiveGjkObject {
public:
    using PrimitiveGjkObject::PrimitiveGjkObject;
    Vector Support(const Vector& d) const override;
    Vector ProjectToSurface(const Vector& q) const override;
    float GetSize() const override;
};
// p0-p2 half extents.
class BoxGjkObject final : public PrimitiveGjkObject {
public:
    using PrimitiveGjkObject::PrimitiveGjkObject;
    Vector Support(const Vector& d) const override;
    Vector ProjectToSurface(const Vector& q) const override;
    float GetSize() const override;
};
// p0-p2 radii.
class EllipseGjkObject final : public PrimitiveGjkObject {
public:
    using PrimitiveGjkObject::PrimitiveGjkObject;
    Vector Support(const Vector& d) const override;
    Vector ProjectToSurface(const Vector& q) const override;
    float GetSize() const override;
};
// p0-p2 radii; the dome's axis is local y, the flat face at y = -0.375 p1.
class HemiSphereGjkObject final : public PrimitiveGjkObject {
public:
    using PrimitiveGjkObject::PrimitiveGjkObject;
    Vector Support(const Vector& d) const override;
    Vector ProjectToSurface(const Vector& q) const override;
    float GetSize() const override;
};
// p0-p2 the local normal, p3 the offset: a slab 20 wide reaching 0.001 in front, 10 behind.
class PlaneGjkObject final : public PrimitiveGjkObject {
public:
    using PrimitiveGjkObject::PrimitiveGjkObject;
    Vector Support(const Vector& d) const override;
    Vector ProjectToSurface(const Vector& q) const override;
    float GetSize() const override { return 100.0f; }
};

// A hull over arrays it does not own: vertices, per-vertex neighbour list starts (each
// list ends with one entry the walk skips), the neighbour list and face planes. Without
// neighbour lists the support scans every vertex.
class ConvexProxy : public GjkObject {
public:
    void Setup(const Vector* vertices, std::int32_t vertexCount, const std::uint32_t* neighbourStarts,
               const std::uint32_t* neighbours, const void* hull, const Vector* planes, std::int32_t planeCount);
    Vector Support(const Vector& d) const override;
    float GetSize() const override { return size_; }
    std::int32_t VertexCount() const { return vertexCount_; }
    const Vector* Vertices() const { return vertices_; }

private:
    const Vector* vertices_ = nullptr;
    const std::uint32_t* neighbourStarts_ = nullptr;
    const std::uint32_t* neighbours_ = nullptr;
    const void* hull_ = nullptr;
    const Vector* planes_ = nullptr;
    std::int32_t vertexCount_ = 0;
    std::int32_t planeCount_ = 0;
    float size_ = 0.0f;
    mutable std::int32_t cached_ = -1;
};

// True when the two overlap (each with its world frame).
bool GjkIntersect(const GjkObject& a, const GjkObject& b);

struct GjkResult {
    Vector pointA;  // world, on A
    Vector pointB;  // world, on B
    std::uint8_t hit;
};
// True when the two overlap; the result then holds a point of each near the other.
bool GjkContact(const GjkObject& a, const GjkObject& b, GjkResult& result);

// A hull against a primitive: the query runs in the primitive's frame (small coordinates,
// little rounding); the result's first point is the hull's, the second the primitive's.
GjkResult ConvexPrimitiveContact(ConvexProxy& proxy, PrimitiveGjkObject& primitive);
GjkResult ConvexBoxContact(ConvexProxy& proxy, const Matrix44& box, const Vector& half);
GjkResult ConvexSphereContact(ConvexProxy& proxy, const Vector& centre, float radius);
GjkResult ConvexPlaneContact(ConvexProxy& proxy, const Matrix44& plane, const Vector& params);
GjkResult ConvexEllipsoidContact(ConvexProxy& proxy, const Matrix44& ellipse, const Vector& radii);
// Capsules and cylinders by their two end points.
GjkResult ConvexCapsuleContact(ConvexProxy& proxy, const Vector& a, const Vector& b, float radius);
GjkResult ConvexCylinderContact(ConvexProxy& proxy, const Vector& a, const Vector& b, float radius);
// No hit when either hull has no vertices.
GjkResult ConvexConvexContact(ConvexProxy& a, ConvexProxy& b);

// The frame at the midpoint of a and b whose y axis runs from a to b.
Matrix44 SegmentFrame(const Vector& a, const Vector& b);

}  // namespace Varn::Kiva::Engine::Kinet::Collision::Convex
