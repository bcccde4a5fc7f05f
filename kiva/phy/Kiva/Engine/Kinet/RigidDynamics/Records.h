// The fixed-layout records the world keeps in its pools: one body data record per body, one
// shape record and one ShapePose per shape (same index). They live in memory only, so they
// take this build's own sizes; chain links and owner ids are 32-bit, so no count of bodies
// or shapes wraps them. Records move when a pool grows: hold indices, never pointers.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {

class RigidBody;
class Shape;
class MeshHolder;

using Vector = ::Varn::Kiva::Engine::Math::Vector;
using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;

// Body data flags (BodyData::flags).
enum BodyFlag : std::uint16_t {
    kBodyOverlapOnly = 0x0080,
    kBodyFlag0100 = 0x0100,
    kBodyBothSidesReport = 0x0200,
    kBodyFlag0400 = 0x0400,
    kBodyActive = 0x1000,
    kBodyFlag2000 = 0x2000,
    kBodyInitialFlags = 0x3400,
};

// Shape record flags (ShapeData::flags).
enum ShapeFlag : std::uint8_t {
    kShapeOverlapOnly = 0x01,
    kShapeQueryExempt = 0x02,
    kShapePairFlag = 0x04,
    kShapeContactable = 0x08,
    kShapeActive = 0x10,
    kShapeTwoSided = 0x20,
    kShapeWide = 0x40,  // widened by 3 units in trees 1 to 3
    kShapeInitialFlags = 0x18,
};

enum ShapeKind : std::uint8_t {
    kBox = 0,
    kSphere = 1,
    kPlane = 2,
    kCapsule = 3,
    kCylinder = 4,
    kEllipse = 5,
    kHemiSphere = 6,
    kConvex = 7,
    kTriangleMesh = 8,
};

struct alignas(16) BodyData {
    Vector position;     // (x, y, z, 1)
    Vector orientation;  // quaternion, w last
    Matrix44 matrix;     // rebuilt from position and orientation by the step
    float tolerance;
    std::int16_t resting;  // cleared by every move; at 10 or more the shape poses stay put
    std::uint16_t flags;
    std::int32_t firstShape;  // head of the body's shape record chain, -1 none
    RigidBody* body;
};

struct alignas(16) ShapeData {
    Matrix44 local;  // relative to the body, identity at creation
    Shape* shape;
    void* userData;
    std::uint32_t owner;  // body data index of the owning body
    std::int32_t previous, next;  // chain of one body's records, -1 none
    std::int32_t userValue;  // -1 keeps the shape out of tree 0
    std::uint16_t attribute;
    std::uint8_t kind;
    std::uint8_t flags;
    std::uint8_t group;
    std::uint8_t nonUnitScale;  // triangle mesh: the scale differs from (1, 1, 1)
    Vector params;   // per kind; a mesh's local box minimum
    Vector params2;  // a mesh's local box maximum
    Vector scale;    // triangle mesh (x, y, z, 1)
    MeshHolder* holder;   // triangle mesh
    const void* meshData; // triangle mesh, as mapped when the holder was set
    std::uint32_t collectionBase;
};

struct alignas(16) ShapePose {
    Matrix44 matrix;  // local matrix times the body's world matrix
    Vector boundsMin;
    Vector boundsMax;
    float tolerance;  // half the body's tolerance
    std::int16_t resting;  // 1 when the body's resting counter reached 10
    std::uint16_t bodyFlags;
};

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {

// An overlap event as a body callback receives it; state 0 began, 1 continues, 2 ended.
struct ContactEvent {
    RigidBody* other;
    RigidBody* own;
    std::uint32_t state;
};

// Acceptance test on a shape's 16-bit attribute a: mode 0 (mask & a) == (mask & value),
// mode 1 (mask & a) >= (mask & value), mode 2 (mask & a) <= (mask & value); other modes
// accept nothing. (Triangle meshes take the filter into their own detector.)
struct AttributeFilter {
    std::uint16_t mask;
    std::uint16_t value;
    std::int32_t mode;

    bool Accepts(std::uint16_t a) const {
        const std::uint16_t have = std::uint16_t(mask & a), want = std::uint16_t(mask & value);
        switch (mode) {
        case 0: return have == want;
        case 1: return have >= want;
        case 2: return have <= want;
        default: return false;
        }
    }
};

// A contact found by a narrow-phase detector between two shapes: the normal points from B
// into A's side, depth is the penetration. Owners are body data indices, shapes record indices.
struct alignas(16) ContactPoint {
    Vector point;
    Vector normal;
    float depth;
    float weight;
    std::int32_t ownerA, ownerB;
    std::int32_t shapeA, shapeB;
    std::int16_t featureA, featureB;
};

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics
