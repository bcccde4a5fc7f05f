// Reader of the mesh collision binary (grid, tree collections, quantised trees); the layout
// is written down in MeshBinary.txt beside this file. The layout's collision tools build
// these binaries; physics resources carry them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <Kiva/Engine/Kinet/RigidDynamics/Records.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/TreeWalk.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {

constexpr std::uint16_t kGridBinaryVersion = 530;
constexpr std::uint16_t kTreeCollectionVersion = 256;
constexpr std::uint32_t kGridCellsPerAxis = 8;
constexpr std::uint32_t kGridCellCount = 512;
constexpr std::uint32_t kGridHeaderSize = 128;
constexpr std::uint32_t kCollectionHeaderSize = 80;
constexpr std::uint32_t kTreeHeaderSize = 80;

// Checks a grid binary of size bytes before anything walks it: every table and array inside
// it, cell runs ending inside the cell list, collection numbers below 512 and the collection
// count, collections and trees inside the binary, escape indices moving forward, leaves,
// triangle numbers and vertex indices inside their arrays, items inside the binary. A failure
// logs the "not valid" message of the failing structure and gives false. Versions are not
// part of the check: the detectors and casts report them on every walk.
bool CheckGridBinary(const void* data, std::size_t size);

// The version messages of the detectors and casts: a grid binary other than 530 or a tree
// collection other than 256 is reported, and the walk goes on.
void ReportGridVersion(const unsigned char* binary);
void ReportCollectionVersionFault();
// Inline, as the walks ask for every tree they enter.
inline void ReportCollectionVersion(const unsigned char* collection) {
    std::uint16_t version;
    std::memcpy(&version, collection + 8, sizeof version);
    if (version != kTreeCollectionVersion) ReportCollectionVersionFault();
}

// Cells and collections of a checked binary overlapping a box in mesh space; each collection
// is returned once per walk.
struct GridWalk {
    const unsigned char* binary = nullptr;
    std::int32_t lo[3] = {0, 0, 0};
    std::int32_t hi[3] = {-1, -1, -1};
    std::int32_t cell[3] = {0, 0, 0};
    std::uint32_t entry = 0;     // position in the current cell's run
    bool inCell = false;
    bool done = true;
    std::uint64_t seen[kGridCellCount / 64] = {};
};
// cellScale multiplies the per-axis cell scale (the shape's scale for a walk in scaled space).
void BeginGridWalk(GridWalk& walk, const unsigned char* binary, const Vector& boxMin, const Vector& boxMax,
                   const Vector* cellScale = nullptr);
// The next collection header, or null at the end.
const unsigned char* NextGridCollection(GridWalk& walk);

// Triangles of one tree whose leaves overlap a box.
struct TreeWalkCursor {
    const QuantizedNode* base = nullptr;
    const QuantizedNode* node = nullptr;
    const QuantizedNode* end = nullptr;
    const unsigned char* ids = nullptr;
    QuantizedQuery query{};
    std::uint32_t entry = 0;
    std::int32_t left = 0;  // triangles still to give from the current leaf
};
inline std::uint32_t TreeCount(const unsigned char* collection) {
    std::uint32_t count;
    std::memcpy(&count, collection + 48, sizeof count);
    return count;
}
inline const unsigned char* GetTree(const unsigned char* collection, std::uint32_t index) {
    std::uint32_t table, at;
    std::memcpy(&table, collection + 52, sizeof table);
    std::memcpy(&at, collection + table + 4 * std::size_t(index), sizeof at);
    return collection + at;
}
// False (nothing to walk) when the box misses the tree's box; with scale the tree box is
// scaled before the test and the box divided by it before quantising.
bool BeginTreeWalk(TreeWalkCursor& cursor, const unsigned char* collection, std::uint32_t index,
                   const Vector& boxMin, const Vector& boxMax, const Vector* scale = nullptr);
// The same for a tree header already found.
bool BeginTreeWalkAt(TreeWalkCursor& cursor, const unsigned char* tree, const Vector& boxMin, const Vector& boxMax,
                     const Vector* scale = nullptr);
bool NextTreeTriangle(TreeWalkCursor& cursor, std::uint16_t& triangle);

// Counts and records of a checked binary.
std::uint32_t GridTriangleCount(const unsigned char* binary);
std::uint32_t GridVertexCount(const unsigned char* binary);
// The three corners (w = 1) and the attribute word of a triangle.
void GetGridTriangle(const unsigned char* binary, std::uint16_t triangle, Vector out[3], std::uint16_t* attribute);
void GetGridBox(const unsigned char* binary, Vector& min, Vector& max);

// The casts' copy of what their walk reads of each tree: a directory of the trees (box,
// attribute summary, where the header lies) per collection, and the corners of every tree's
// triangles, nine floats a triangle in the order of its id list. Rejecting a tree then reads
// one entry instead of the collection's header, its tree table and the tree's header, and a
// leaf's corners are one run instead of ids, triangle records and shared vertices. Built once
// from a checked binary, read only after.
struct TreeCorners {
    struct Tree {
        float min[4], max[4];   // the header's box as stored
        std::uint32_t at;       // the header's offset in the binary
        std::uint32_t slot;     // the triangle where its corners begin
        std::uint16_t common, any;  // the header's attribute summary
        std::uint32_t stale;    // its collection's version is not the one read here
        std::uint32_t nodes, nodesAt, idsAt;  // the header's node count and offsets
        std::uint32_t unused;
    };
    const std::uint32_t* treeFirst;  // per collection and one past: its first tree's entry
    const Tree* trees;
    const float* corners;
};
TreeCorners* BuildTreeCorners(const unsigned char* binary, std::size_t size);
// A tree walk from its directory entry, as BeginTreeWalkAt would from the header.
bool BeginTreeWalkAt(TreeWalkCursor& cursor, const unsigned char* binary, const TreeCorners::Tree& entry,
                     const Vector& boxMin, const Vector& boxMax);

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail
