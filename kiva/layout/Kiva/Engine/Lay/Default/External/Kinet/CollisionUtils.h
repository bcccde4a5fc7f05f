// The layout's collision tools over the physics library's mesh collision binary (layout in
// kiva/phy/.../collision/detail/MeshBinary.txt): builders of the grid binary, its tree
// collections and trees, and ready-made box and cylinder meshes.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>

namespace Varn::Kiva::Engine::Lay::Default::External::Kinet::CollisionUtils {

using Vector = ::Varn::Kiva::Engine::Math::Vector;
using ByteArray = Calyra::Common::TDynamicArray<unsigned char>;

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
