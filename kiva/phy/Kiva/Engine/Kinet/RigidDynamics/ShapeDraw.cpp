// Debug drawing of each shape kind through the registered renderer; nothing without one.
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>

#include <cstring>
#include <utility>

#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Kinet/Base/Misc/DebugRenderable.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {

namespace {

// The rows are taken to lie one after another in memory, so the translation starts at float 12.
// The pointer is good only while m lives.
const float* Floats(const Matrix44& m) { return &m.row[0].x; }

// Copying with memcpy allows a value at any alignment without breaking the aliasing rules; the
// bytes are taken in the machine's own order.
template <class T>
T Read(const unsigned char* base, std::size_t offset) {
    T value;
    std::memcpy(&value, base + offset, sizeof value);
    return value;
}

constexpr std::uint32_t kTrianglesPerBatch = 2048;
// Serves twice: the number of grid cells walked and the limit on collection numbers, so it also
// sizes the seen bits (512 / 32 = 16 words).
constexpr int kCells = 512;

// Calls visit(triangle number) for every triangle in the leaves of every tree of every
// collection the mesh's grid names (each collection once).
template <class Visit>
void ForEachMeshTriangle(const unsigned char* mesh, const Visit& visit) {
    const std::int32_t cellStarts = Read<std::int32_t>(mesh, 20), cellList = Read<std::int32_t>(mesh, 28);
    const std::int32_t collections = Read<std::int32_t>(mesh, 36), base = Read<std::int32_t>(mesh, 44);
    std::uint32_t seen[kCells / 32] = {};
    for (int cell = 0; cell < kCells; ++cell) {
        // A cell's start counts 16-bit entries of the shared list, not bytes, hence the factor 2
        // at the read.
        std::size_t entry = std::size_t(Read<std::int32_t>(mesh, std::size_t(cellStarts) + 4 * std::size_t(cell)));
        for (;; ++entry) {
            const std::uint16_t number = Read<std::uint16_t>(mesh, std::size_t(cellList) + 2 * entry);
            // This test has to come before the range test: 0xFFFF is also above kCells, and
            // skipping it there would run past the end of the cell's list.
            if (number == 0xFFFF) break;
            if (number >= kCells || (seen[number / 32] & (1u << (number % 32)))) continue;
            seen[number / 32] |= 1u << (number % 32);
            const std::int32_t location = Read<std::int32_t>(mesh, std::size_t(collections) + 16 * std::size_t(number));
            const unsigned char* header = mesh + base + location;
            const std::int32_t trees = Read<std::int32_t>(header, 48), treeTable = Read<std::int32_t>(header, 52);
            for (std::int32_t t = 0; t < trees; ++t) {
                // Offsets change their origin here: the table's entries count from the collection
                // header, while the node and list offsets read next count from the tree.
                const unsigned char* tree = header + Read<std::int32_t>(header, std::size_t(treeTable) + 4 * std::size_t(t));
                const std::int32_t nodes = Read<std::int32_t>(tree, 12), nodeArray = Read<std::int32_t>(tree, 16);
                const std::int32_t list = Read<std::int32_t>(tree, 24);
                for (std::int32_t n = 0; n < nodes; ++n) {
                    const std::uint16_t leaf = Read<std::uint16_t>(tree, std::size_t(nodeArray) + 16 * std::size_t(n) + 14);
                    if (leaf == 0xFFFF) continue;
                    // The low 14 bits are the first list entry and the top two the count less one:
                    // 0x8005 gives entries 5, 6 and 7.
                    const std::uint32_t first = leaf & 0x3FFF, count = (leaf >> 14) + 1;
                    for (std::uint32_t k = 0; k < count; ++k)
                        visit(Read<std::uint16_t>(tree, std::size_t(list) + 2 * (first + k)));
                }
            }
        }
    }
}

}  // namespace

void BoxShape::DebugDraw(const Matrix44& bodyMatrix) const {
    IDebugRenderable* r = GetDebugRenderer();
    if (!r) return;
    const Matrix44 pose = WorldPose(bodyMatrix);
    const Vector& h = GetShapeData()->params;
    const float half[3] = {h.x, h.y, h.z};
    r->DrawBox(Floats(pose), half);
}

void SphereShape::DebugDraw(const Matrix44& bodyMatrix) const {
    IDebugRenderable* r = GetDebugRenderer();
    if (!r) return;
    const Matrix44 pose = WorldPose(bodyMatrix);
    r->DrawSphere(Floats(pose), GetShapeData()->params.x);
}

void PlaneShape::DebugDraw(const Matrix44& bodyMatrix) const {
    IDebugRenderable* r = GetDebugRenderer();
    if (!r) return;
    const Matrix44 pose = WorldPose(bodyMatrix);
    Vector n;
    pose.transformDirection(n, GetShapeData()->params);
    const float normal[3] = {n.x, n.y, n.z};
    // Points x of the plane satisfy n . x = offset: a normal (0, 1, 0) at position (3, 2, 5) gives
    // 2.
    const float offset = n.x * pose[3].x + n.y * pose[3].y + n.z * pose[3].z;
    r->DrawPlane(normal, offset);
}

void CapsuleShape::DebugDraw(const Matrix44& bodyMatrix) const {
    IDebugRenderable* r = GetDebugRenderer();
    if (!r) return;
    const Matrix44 pose = WorldPose(bodyMatrix);
    // params.y is the whole distance between the cap centres, which CapsuleCoreSegment halves:
    // radius 1 and params.y 2 make a capsule 4 long.
    r->DrawCapsule(Floats(pose), GetShapeData()->params.x, GetShapeData()->params.y);
}

void CylinderShape::DebugDraw(const Matrix44& bodyMatrix) const {
    IDebugRenderable* r = GetDebugRenderer();
    if (!r) return;
    const Matrix44 pose = WorldPose(bodyMatrix);
    r->DrawCylinder(Floats(pose), GetShapeData()->params.x, GetShapeData()->params.y);
}

void EllipseShape::DebugDraw(const Matrix44& bodyMatrix) const {
    IDebugRenderable* r = GetDebugRenderer();
    if (!r) return;
    Matrix44 pose = WorldPose(bodyMatrix);
    const Vector& radii = GetShapeData()->params;
    for (int i = 0; i < 3; ++i) {
        const float s = radii[i];
        // Rows are the axes, so scaling row i stretches the unit sphere drawn below to radius i
        // along that axis. Row 3 is left out of the loop, or the centre would move.
        pose[i] = Vector(pose[i].x * s, pose[i].y * s, pose[i].z * s, pose[i].w * s);
    }
    r->DrawSphere(Floats(pose), 1.0f);
}

void HemiSphereShape::DebugDraw(const Matrix44& bodyMatrix) const {
    IDebugRenderable* r = GetDebugRenderer();
    if (!r) return;
    Matrix44 pose = WorldPose(bodyMatrix);
    const Vector& radii = GetShapeData()->params;
    for (int i = 0; i < 3; ++i) {
        const float s = radii[i];
        pose[i] = Vector(pose[i].x * s, pose[i].y * s, pose[i].z * s, pose[i].w * s);
    }
    // Given in the unit dome's frame, before the radii in the matrix apply: with params.y = 2 the
    // flat face lies 0.75 below the pose's origin, where HemiSphereBounds puts it too.
    const float base[4] = {0.0f, -0.375f, 0.0f, 1.0f};
    r->DrawHemiSphere(Floats(pose), base);
}

void ConvexShape::DebugDraw(const Matrix44& bodyMatrix) const {
    IDebugRenderable* r = GetDebugRenderer();
    if (!r) return;
    const Matrix44 pose = WorldPose(bodyMatrix);
    Base::Memory::Array<float> points;
    // Three floats a vertex, reserved before the first push; when the room can't be had, the hull
    // is not drawn at all.
    if (!points.Reserve(convex_.vertices.Size() * 3)) return;
    for (std::size_t i = 0; i < convex_.vertices.Size(); ++i) {
        const Vector& v = convex_.vertices[i];
        points.PushBack(v.x), points.PushBack(v.y), points.PushBack(v.z);
    }
    r->DrawTriangles(Floats(pose), points.Data(), std::uint32_t(convex_.vertices.Size()),
                     convex_.faceIndices.Data(), std::uint32_t(convex_.faceIndices.Size()));
}

void TriangleMeshShape::DebugDraw(const Matrix44& bodyMatrix) const {
    IDebugRenderable* r = GetDebugRenderer();
    const ShapeData* record = GetShapeData();
    const MeshHolder* holder = record->holder;
    const unsigned char* mesh = holder ? holder->Mapped() : nullptr;
    if (!r || !mesh || !record->meshData) return;
    const Matrix44 pose = WorldPose(bodyMatrix);
    const Vector& scale = record->scale;
    // A mirroring scale turns the faces inside out: keep them facing out.
    const bool mirrored = ((scale.x < 0) + (scale.y < 0) + (scale.z < 0)) % 2 == 1;
    Base::Memory::Array<float> vertices;
    Base::Memory::Array<std::uint32_t> indices;
    if (!vertices.Reserve(kTrianglesPerBatch * 9) || !indices.Reserve(kTrianglesPerBatch * 3)) return;
    // Corners are brought to the world before they are stored, so the renderer must not apply the
    // pose again.
    Matrix44 identity;
    identity.setIdentity();
    auto flush = [&] {
        if (indices.Empty()) return;
        r->DrawTriangles(Floats(identity), vertices.Data(), std::uint32_t(vertices.Size() / 3), indices.Data(),
                         std::uint32_t(indices.Size()));
        vertices.Clear();
        indices.Clear();
    };
    ForEachMeshTriangle(mesh, [&](std::uint16_t triangle) {
        Vector corners[3];
        // Left before anything is pushed, so a triangle the holder can't give leaves no
        // half-filled entry.
        if (!holder->GetTriangle(corners, triangle)) return;
        // Two corners change places to reverse the winding. Scale (-1, 1, 1) needs it; (-1, -1, 1)
        // doesn't, as two mirrorings make a rotation.
        if (mirrored) std::swap(corners[1], corners[2]);
        for (const Vector& c : corners) {
            Vector w;
            pose.transformPoint(w, Vector(c.x * scale.x, c.y * scale.y, c.z * scale.z, 1.0f));
            // Taken before the three pushes: with 12 floats held, the next corner is vertex 4.
            indices.PushBack(std::uint32_t(vertices.Size() / 3));
            vertices.PushBack(w.x), vertices.PushBack(w.y), vertices.PushBack(w.z);
        }
        // Tested after a whole triangle, so a batch never splits one and is sent at 6144 indices,
        // within the reserved room.
        if (indices.Size() >= kTrianglesPerBatch * 3) flush();
    });
    flush();
}

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics
