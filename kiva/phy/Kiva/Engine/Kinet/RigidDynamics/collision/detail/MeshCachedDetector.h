// Triangle-mesh narrow phase and mesh casts over the checked mesh collision binary
// (MeshBinary.h): a box, sphere, capsule or another mesh against a mesh, appending contacts
// to a caller's buffer, and the ray and sphere casts of one mesh. A mesh shape without mesh
// data gives no contact and no hit. One detector serves one thread; binaries are read only.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/RigidDynamics/Records.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {

struct CollisionPairHeader;
class ScratchStack;

// The walk's filter tests. Mesh and tree level judge a summary pair (bits common to all
// triangles, bits present in any); the triangle level judges one attribute word.
bool MeshSummaryPasses(const AttributeFilter& filter, std::uint16_t common, std::uint16_t any);
bool TriangleAttributePasses(const AttributeFilter& filter, std::uint16_t attribute);

// A triangle's corners in world space (w = 1), the first and third swapped when the mesh's
// scale mirrors it, and its unit world normal. False when the shape has no mesh data.
bool GetMeshTriangle(const ShapeData& mesh, const ShapePose& pose, std::uint16_t triangle, Vector corners[3],
                     Vector& normal);

// One recorded triangle of a mesh cast. point is the contact point of a sphere cast (a ray
// cast leaves it for the caller).
struct MeshRayHit {
    Vector normal;
    Vector point;
    std::int16_t triangle;
    float distance;
};

// How a mesh cast records: capacity 1 with wrap keeps the closest triangle in the one slot;
// collectAll records every hit below the limit until capacity (then, without wrap, the ray
// cast logs its overflow message and stops; the sphere cast stops silently).
struct MeshCastMode {
    std::uint32_t capacity;
    bool collectAll;
    bool wrap;
};

// The ray origin + t dir against a mesh, hits below maxDistance. Returns the index of the
// closest recorded hit, or -1; count is the number of records filled.
std::int32_t RaycastTriangleMesh(MeshRayHit* hits, const ShapeData& mesh, float maxDistance, const Vector& origin,
                                 const Vector& dir, const ShapePose& pose, const AttributeFilter* filter,
                                 const MeshCastMode& mode, std::uint32_t& count);
// A sphere of the radius moving from origin along dir up to maxDistance; a record's distance
// is the start overlap's nearness or radius + travel, counted below radius + maxDistance.
std::int32_t SpherecastTriangleMesh(MeshRayHit* hits, const ShapeData& mesh, float maxDistance, float radius,
                                    const Vector& origin, const Vector& dir, const ShapePose& pose,
                                    const AttributeFilter* filter, const MeshCastMode& mode, std::uint32_t& count);

// Where two triangles cross: the crossing segment, the normal (minus B's) and a depth.
struct TriangleContact {
    bool hit;
    Vector p0, p1;
    Vector normal;
    float depth;
};
// tolerance is the first triangle's pose tolerance. Crossings of (nearly) parallel or
// coplanar triangles give no contact.
TriangleContact DetectTriangleTriangle(float tolerance, const Vector a[3], const Vector b[3]);

class MeshCachedDetector {
public:
    MeshCachedDetector(ScratchStack* scratch, const ShapeData* shapes, const ShapePose* poses, ContactPoint* buffer,
                       std::int32_t capacity)
        : scratch_(scratch), shapes_(shapes), poses_(poses), begin_(buffer), capacity_(capacity) {}

    // Pairs whose second shape is a mesh; each pair's contacts get the weight 1 / n.
    void DetectPairs(const CollisionPairHeader* pairs, std::int32_t count, const AttributeFilter* filter);
    // One pair (first shape a box, sphere, capsule or mesh; other kinds give nothing).
    void DetectPair(const ShapeData& a, std::int32_t ai, const ShapePose& poseA, const ShapeData& mesh,
                    std::int32_t bi, const ShapePose& poseB, const AttributeFilter* filter);

    std::int32_t Count() const { return end_; }

private:
    struct Party {
        const ShapeData* shape;
        std::int32_t index;
        const ShapePose* pose;
    };
    void DetectBoxMesh(const unsigned char* binary, const Party& a, const Party& b, const AttributeFilter* filter);
    void DetectSphereMesh(const unsigned char* binary, const Party& a, const Party& b, const AttributeFilter* filter);
    void DetectCapsuleMesh(const unsigned char* binary, const Party& a, const Party& b,
                           const AttributeFilter* filter);
    void DetectMeshMesh(const unsigned char* binary, const Party& a, const Party& b);
    // Merges with a close contact of the same pair whose normal agrees, else appends when
    // there is room.
    void AddMeshContact(const Party& a, const Party& b, const Vector& point, const Vector& normal, float depth,
                        std::int16_t featureA, std::int16_t featureB);

    [[maybe_unused]] ScratchStack* scratch_;
    const ShapeData* shapes_;
    const ShapePose* poses_;
    ContactPoint* begin_;
    std::int32_t pairStart_ = 0;
    std::int32_t end_ = 0;
    std::int32_t capacity_;
    const unsigned char* current_ = nullptr;
};

// A body contact query's mesh branch, in the narrow phase's form: the querying shape first,
// the mesh second. Returns the contacts written.
std::int32_t DetectMeshContacts(const ShapeData& query, std::int32_t queryIndex, const ShapePose& queryPose,
                                const ShapeData& mesh, std::int32_t meshIndex, const ShapePose& meshPose,
                                const AttributeFilter* filter, ContactPoint* out, std::int32_t capacity);

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail
