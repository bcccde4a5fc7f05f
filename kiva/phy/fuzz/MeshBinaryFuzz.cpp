// libFuzzer entry over the mesh collision binary: the first 24 bytes are a query box (two
// corners of three floats), the rest the binary. A binary that passes the check (as a mesh
// shape's holder takes it) is walked with the box, plainly and with a mirroring scale; then a
// sphere, a capsule and a box placed in the query box are detected against it and a ray and
// a sphere are cast across the box.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/ShapePose.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/MeshBinary.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/MeshCachedDetector.h>

namespace {

namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;
namespace D = RD::Detail;
using Vector = Varn::Kiva::Engine::Math::Vector;

float Clean(float v) { return std::isfinite(v) ? v : 0.0f; }

void WalkAll(const unsigned char* binary, const Vector& lo, const Vector& hi, const Vector* scale) {
    D::GridWalk grid;
    D::BeginGridWalk(grid, binary, lo, hi, scale);
    while (const unsigned char* collection = D::NextGridCollection(grid)) {
        for (std::uint32_t t = 0; t < D::TreeCount(collection); ++t) {
            D::TreeWalkCursor cursor;
            if (!D::BeginTreeWalk(cursor, collection, t, lo, hi, scale)) continue;
            std::uint16_t triangle;
            while (D::NextTreeTriangle(cursor, triangle)) {
                Vector corners[3];
                std::uint16_t attribute;
                D::GetGridTriangle(binary, triangle, corners, &attribute);
            }
        }
    }
}

RD::ShapePose PoseAt(const RD::ShapeData& shape, const Vector& at) {
    RD::ShapePose pose{};
    pose.matrix.setIdentity();
    pose.matrix[3] = at;
    pose.tolerance = 0.025f;
    D::ComputeShapeBounds(shape, pose.matrix, pose.boundsMin, pose.boundsMax);
    return pose;
}

// The detectors and casts against the mesh at the identity pose, with the given scale.
void Detect(const RD::MeshHolder& holder, const Vector& lo, const Vector& hi, const Vector& scale) {
    RD::ShapeData mesh{};
    mesh.kind = RD::kTriangleMesh;
    mesh.flags = RD::kShapeTwoSided;
    mesh.holder = const_cast<RD::MeshHolder*>(&holder);
    mesh.meshData = holder.Mapped();
    holder.GetMeshBox(mesh.params, mesh.params2);
    mesh.scale = scale;
    mesh.nonUnitScale = (scale.x != 1.0f || scale.y != 1.0f || scale.z != 1.0f) ? 1 : 0;
    const RD::ShapePose meshPose = PoseAt(mesh, Vector(0, 0, 0, 1));
    const Vector centre(0.5f * (lo.x + hi.x), 0.5f * (lo.y + hi.y), 0.5f * (lo.z + hi.z), 1.0f);
    const float size = std::fmin(std::fmax(0.5f * (hi.x - lo.x), 0.01f), 100.0f);
    RD::ShapeData other{};
    other.params = Vector(size, size, size, 0);
    RD::ContactPoint contacts[64];
    for (std::uint8_t kind : {RD::kSphere, RD::kCapsule, RD::kBox}) {
        other.kind = kind;
        const RD::ShapePose pose = PoseAt(other, centre);
        D::DetectMeshContacts(other, 0, pose, mesh, 1, meshPose, nullptr, contacts, 64);
    }
    if (scale.x == 1.0f) D::DetectMeshContacts(mesh, 1, meshPose, mesh, 1, meshPose, nullptr, contacts, 64);
    Vector dir(hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, 0.0f);
    const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    if (!(length > 1e-6f) || !std::isfinite(length)) return;
    dir = Vector(dir.x / length, dir.y / length, dir.z / length, 0.0f);
    D::MeshRayHit hits[64];
    std::uint32_t count = 0;
    const D::MeshCastMode collect{64, true, false};
    D::RaycastTriangleMesh(hits, mesh, length, lo, dir, meshPose, nullptr, collect, count);
    D::SpherecastTriangleMesh(hits, mesh, length, size, lo, dir, meshPose, nullptr, collect, count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 24) return 0;
    float box[6];
    std::memcpy(box, data, sizeof box);
    for (float& v : box) v = Clean(v);
    const Vector lo(std::fmin(box[0], box[3]), std::fmin(box[1], box[4]), std::fmin(box[2], box[5]), 1.0f);
    const Vector hi(std::fmax(box[0], box[3]), std::fmax(box[1], box[4]), std::fmax(box[2], box[5]), 1.0f);
    // The binary in a block of its own size, aligned as the physics resource keeps it.
    std::vector<Vector> block((size - 24 + sizeof(Vector) - 1) / sizeof(Vector) + 1);
    auto* binary = reinterpret_cast<unsigned char*>(block.data());
    std::memcpy(binary, data + 24, size - 24);
    const RD::MeshHolder holder(binary, size - 24, nullptr);
    if (!holder.Mapped()) return 0;
    WalkAll(binary, lo, hi, nullptr);
    const Vector mirror(-1.5f, 1.0f, 2.0f, 1.0f);
    WalkAll(binary, lo, hi, &mirror);
    Detect(holder, lo, hi, Vector(1, 1, 1, 1));
    Detect(holder, lo, hi, mirror);
    return 0;
}
