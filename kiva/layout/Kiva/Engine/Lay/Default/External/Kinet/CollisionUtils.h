// The layout's collision tools over the physics library's mesh collision binary (layout in
// kiva/phy/.../collision/detail/MeshBinary.txt): builders of the grid binary, its tree
// collections and trees, and ready-made box and cylinder meshes.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/Primitives.h>
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {
class RigidBody;
class Shape;
class World;
}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics

namespace Varn::Kiva::Engine::Lay::Default::External::Kinet::CollisionUtils {

using Vector = ::Varn::Kiva::Engine::Math::Vector;
using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;
using ByteArray = Calyra::Common::TDynamicArray<unsigned char>;
using Shape = ::Varn::Kiva::Engine::Kinet::RigidDynamics::Shape;
using Triangle = ::Varn::Kiva::Engine::Kinet::RigidDynamics::Detail::Triangle;

// Told each triangle of a mesh walk: corners in the mesh's own unscaled space (w = 1).
class ILayKinetTriangleMeshTriangleVisitor {
public:
    virtual ~ILayKinetTriangleMeshTriangleVisitor() = default;
    // False stops the walk.
    virtual bool Visit(const Vector corners[3], const Shape* shape, const Matrix44& shapeWorld,
                       std::uint16_t triangle) = 0;
};

// Collects the ids (and on request the world corners) of the triangles a walk meets that
// pass the optional detector.
class LayKinetCollectTriangleMeshPolygonInfoVisitor : public ILayKinetTriangleMeshTriangleVisitor {
public:
    class INarrowPhaseCollisionDetector {
    public:
        virtual ~INarrowPhaseCollisionDetector() = default;
        virtual bool Detect(const Vector corners[3], const Shape* shape, const Matrix44& shapeWorld,
                            std::uint16_t triangle) = 0;
    };
    // An oriented box against each triangle taken into world space.
    class _BoxTriangleNarrowPhaseCollisionDetector : public INarrowPhaseCollisionDetector {
    public:
        explicit _BoxTriangleNarrowPhaseCollisionDetector(
            const ::Varn::Kiva::Engine::Kinet::RigidDynamics::Detail::OrientedBox& box)
            : box_(box) {}
        bool Detect(const Vector corners[3], const Shape* shape, const Matrix44& shapeWorld,
                    std::uint16_t triangle) override;

    private:
        ::Varn::Kiva::Engine::Kinet::RigidDynamics::Detail::OrientedBox box_;
    };

    bool Visit(const Vector corners[3], const Shape* shape, const Matrix44& shapeWorld, std::uint16_t triangle) override;

    INarrowPhaseCollisionDetector* Detector = nullptr;
    Calyra::Common::TDynamicArray<std::uint16_t> TriangleIds;
    bool CollectTriangles = false;
    Calyra::Common::TDynamicArray<Triangle> Triangles;
};

// Walks the triangles of a triangle-mesh shape whose leaves meet a world box; a shape
// without mesh data is not walked. The walk takes no memory, so the scratch flag changes
// nothing.
void VisitTriangleMeshTriangles(const Shape* shape, const Matrix44& shapeWorld, const Vector& worldMin,
                                const Vector& worldMax, ILayKinetTriangleMeshTriangleVisitor* visitor, bool flag);
// World box of one shape at its world matrix; planes, hulls, meshes and unknown kinds give
// NaN in every component. Capsules and half spheres are bounded where the world tests them.
void ComputeShapeBounds(const Shape* shape, const Matrix44& shapeWorld, Vector box[2]);
// Union of the world boxes of the body's shapes, first to last, as packed minimum and
// maximum: where either side is NaN the later shape's value is taken. No shapes: NaN.
void ComputeBodyBounds(Vector box[2], const ::Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* body);
// A new body in the world with one triangle-mesh shape on the bytes (scale 1), or null for
// empty bytes or bytes that fail the mesh check. The bytes must outlive the body.
::Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* CreateTriangleMeshBody(
    ::Varn::Kiva::Engine::Kinet::RigidDynamics::World* world, const ByteArray& bytes);

// An extra data block carried with a mesh (kind 30: the attribute table).
struct MeshItem {
    std::uint16_t kind;
    std::uint32_t size;
    const void* data;
};

// Writes a grid binary over the triangles (three u16 indices each) of the vertices (x, y, z
// used). attributes (one per triangle) and items may be null. False when a collection broke
// a limit (the bytes are still written). A mesh the binary cannot hold (no triangles, an
// index past the vertices, more than 65,536 triangles) gives false and leaves out empty.
bool BuildTriangleMeshGrid(ByteArray& out, const Vector* vertices, std::uint32_t vertexCount,
                           const std::uint16_t* indices, std::uint32_t indexCount, const std::uint16_t* attributes,
                           const MeshItem* items, std::uint32_t itemCount);
// One collection over the triangles listed by ids (their vertex indices, three each, in
// indices); triangleTable holds the grid's 8-byte triangle records. False past 32 trees or
// when a tree fails.
bool BuildTriangleTreeCollection(ByteArray& out, const Vector* vertices, const std::uint16_t* indices,
                                 std::uint32_t indexCount, const std::uint16_t* ids, const unsigned char* triangleTable);
// One tree; with useGivenBox the quantisation starts from box (min, max) instead of the
// triangles' box. False when the tree is larger than 32768 bytes.
bool BuildTriangleTree(ByteArray& out, const Vector* vertices, const std::uint16_t* indices, const std::uint16_t* ids,
                       std::uint32_t indexCount, const unsigned char* triangleTable, bool useGivenBox,
                       const Vector box[2]);
bool BuildBoxMesh(ByteArray& out, const Vector& halfExtents, bool bottom, bool top, bool sides);
// More than 32,767 segments would need vertex indices past 16 bits: refused, out left empty.
bool BuildCylinderMesh(ByteArray& out, float radius, float height, std::uint32_t segments, bool bottom, bool top,
                       bool sides);

}  // namespace Varn::Kiva::Engine::Lay::Default::External::Kinet::CollisionUtils
