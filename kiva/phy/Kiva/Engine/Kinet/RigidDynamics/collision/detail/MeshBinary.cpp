/*
 * Validates a mesh collision binary, finds the triangles near a box, and copies tree corners into
 * one block for the casts. CheckGridBinary has to succeed first, because the walks and getters
 * follow the stored offsets without testing them again. A query runs BeginGridWalk, then
 * NextGridCollection until it gives null; for a tree of each collection, BeginTreeWalk and
 * repeated NextTreeTriangle calls yield triangle numbers for GetGridTriangle. Progress lives in
 * the caller's GridWalk and TreeWalkCursor, so the binary is only read and nested walks over it do
 * not disturb one another.
 */
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/MeshBinary.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include <Kiva/Engine/Kinet/Base/Misc/Log.h>
#include <Kiva/Engine/Kinet/Context.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {
namespace {

// Copies through memcpy because a field's offset need not suit T's alignment; a cast pointer would
// be undefined there.
template <typename T>
T Read(const unsigned char* base, std::size_t offset) {
    T v;
    std::memcpy(&v, base + offset, sizeof v);
    return v;
}

const char kGridInvalid[] = "MeshCachedDetector: GridBinary is not valid!!!";
const char kCollectionInvalid[] = "MeshCachedDetector: AABBTreeBinaryCollectionHeader is not valid!!!";

// [offset, offset + count * width) lies inside [0, size).
bool Inside(std::uint64_t offset, std::uint64_t count, std::uint64_t width, std::uint64_t size) {
    // Testing offset first keeps size - offset from wrapping, and callers pass 32-bit counts with
    // small widths, so the product fits 64 bits. With offset 96, count 3, width 16 and size 128,
    // 48 bytes are wanted but 32 remain, so it fails.
    return offset <= size && count * width <= size - offset;
}

// room is what remains of the binary from this header on, and the node and id offsets count from
// the header too. Nothing here ties a tree to its own extent, only to the end of the binary.
bool CheckTree(const unsigned char* tree, std::uint64_t room, std::uint32_t triangleCount) {
    if (room < kTreeHeaderSize) return false;
    const std::uint32_t nodes = Read<std::uint32_t>(tree, 12), nodeAt = Read<std::uint32_t>(tree, 16);
    const std::uint32_t idCount = Read<std::uint32_t>(tree, 20), idAt = Read<std::uint32_t>(tree, 24);
    // The node array holds the end node after the counted ones; escape indices are 16-bit.
    // The walks read the nodes in place as 16-byte records.
    if (nodes > 0xFFFF || nodeAt % 16 != 0 || !Inside(nodeAt, std::uint64_t(nodes) + 1, 16, room)) return false;
    if (idAt % 2 != 0 || !Inside(idAt, idCount, 2, room)) return false;
    // The quantisation box: finite corners, each axis at least as long as it is wide apart.
    for (int a = 0; a < 3; ++a) {
        // QuantizeWord divides by hi - lo, so a flat axis has to be refused here; the negated
        // comparison covers equal corners as well as reversed ones.
        const float lo = Read<float>(tree, 32 + 4 * a), hi = Read<float>(tree, 48 + 4 * a);
        if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) return false;
    }
    const unsigned char* ids = tree + idAt;
    // GetGridTriangle does no range test of its own, so ids must already name existing triangle
    // records.
    for (std::uint32_t i = 0; i < idCount; ++i)
        if (Read<std::uint16_t>(ids, 2 * i) >= triangleCount) return false;
    for (std::uint32_t i = 0; i < nodes; ++i) {
        const unsigned char* n = tree + nodeAt + 16 * std::size_t(i);
        // Bytes 6 and 14 are lanes 3 and 7 of the QuantizedNode that the walks read.
        const std::uint16_t escape = Read<std::uint16_t>(n, 6), leaf = Read<std::uint16_t>(n, 14);
        // An escape beyond the node itself makes each jump move forward, so a walk must finish;
        // one equal to nodes lands on the end node and is allowed.
        if (escape <= i || escape > nodes) return false;
        if (leaf != 0xFFFF) {
            // The low 14 bits are the first place in the id list and the top two bits the count
            // less one: 0x8005 means places 5, 6 and 7, so idCount must be at least 8. 0xFFFF is
            // kept for nodes that are not leaves.
            const std::uint32_t first = leaf & 0x3FFF, count = (leaf >> 14) + 1u;
            if (first + count > idCount) return false;
        }
    }
    return true;
}

bool CheckCollection(const unsigned char* c, std::uint64_t room, std::uint32_t triangleCount) {
    if (room < kCollectionHeaderSize) return false;
    const std::uint32_t trees = Read<std::uint32_t>(c, 48), offsets = Read<std::uint32_t>(c, 52);
    if (!Inside(offsets, trees, 4, room)) return false;
    for (std::uint32_t t = 0; t < trees; ++t) {
        // Tree offsets count from the collection header. As that lies on a 16-byte boundary, a
        // multiple of 16 here keeps the tree's nodes aligned as well.
        const std::uint32_t at = Read<std::uint32_t>(c, offsets + 4 * std::size_t(t));
        if (at % 16 != 0 || at >= room) return false;
        if (!CheckTree(c + at, room - at, triangleCount)) return false;
    }
    return true;
}

// collectionFault is set only when a collection or tree fails its own check, which lets the caller
// choose between the two messages. Tables are bounded before their entries are read, so the order
// of the tests matters.
bool CheckGridStructure(const unsigned char* m, std::uint64_t size, bool& collectionFault) {
    // Collections and trees lie on 16-byte boundaries of the binary, which itself starts on one.
    if (size < kGridHeaderSize || reinterpret_cast<std::uintptr_t>(m) % 16 != 0) return false;
    const std::uint32_t cellStarts = Read<std::uint32_t>(m, 20), cellLists = Read<std::uint32_t>(m, 28);
    const std::uint32_t cellListSize = Read<std::uint32_t>(m, 32), table = Read<std::uint32_t>(m, 36);
    const std::uint32_t base = Read<std::uint32_t>(m, 44), collections = Read<std::uint32_t>(m, 52);
    const std::uint32_t vertexAt = Read<std::uint32_t>(m, 56), vertices = Read<std::uint32_t>(m, 60);
    const std::uint32_t triangleAt = Read<std::uint32_t>(m, 96), triangles = Read<std::uint32_t>(m, 100);
    if (!Inside(cellStarts, kGridCellCount, 4, size) || !Inside(cellLists, cellListSize, 1, size)) return false;
    // GridWalk keeps one seen bit for each of 512 collection numbers; a larger count would let
    // NextGridCollection index past that array.
    if (collections > kGridCellCount || !Inside(table, collections, 16, size)) return false;
    if (!Inside(vertexAt, vertices, 12, size) || !Inside(triangleAt, triangles, 8, size)) return false;
    // Id lists hold 16-bit triangle numbers, so 65536 triangles, numbered 0 to 65535, is the most
    // they can name.
    if (triangles > 0x10000) return false;
    // Cell runs: inside the list, each ended by 0xFFFF, numbers naming a collection.
    const std::uint32_t entries = cellListSize / 2;
    for (std::uint32_t cell = 0; cell < kGridCellCount; ++cell) {
        // The start is an index of 16-bit entries, not a byte offset. Runs may overlap or be
        // shared between cells, since each is followed separately to its end mark.
        std::uint32_t e = Read<std::uint32_t>(m, cellStarts + 4 * std::size_t(cell));
        for (;; ++e) {
            if (e >= entries) return false;
            const std::uint16_t n = Read<std::uint16_t>(m, cellLists + 2 * std::size_t(e));
            if (n == 0xFFFF) break;
            if (n >= collections) return false;
        }
    }
    for (std::uint32_t t = 0; t < triangles; ++t)
        for (int k = 0; k < 3; ++k)
            if (Read<std::uint16_t>(m, triangleAt + 8 * std::size_t(t) + 2 * k) >= vertices) return false;
    // Items: kinds, sizes and offsets inside, each item's data inside.
    const std::uint16_t items = Read<std::uint16_t>(m, 108);
    // With no items the three table offsets are not looked at, so their values do not matter.
    if (items) {
        const std::uint32_t kinds = Read<std::uint32_t>(m, 112), sizes = Read<std::uint32_t>(m, 116);
        const std::uint32_t offsets = Read<std::uint32_t>(m, 120);
        if (!Inside(kinds, items, 2, size) || !Inside(sizes, items, 4, size) || !Inside(offsets, items, 4, size))
            return false;
        for (std::uint32_t i = 0; i < items; ++i)
            if (!Inside(Read<std::uint32_t>(m, offsets + 4 * std::size_t(i)), Read<std::uint32_t>(m, sizes + 4 * std::size_t(i)),
                        1, size))
                return false;
    }
    for (std::uint32_t c = 0; c < collections; ++c) {
        // The sum is formed in 64 bits, since two 32-bit offsets could wrap to a small value that
        // passes the size test.
        const std::uint64_t at = std::uint64_t(base) + Read<std::uint32_t>(m, table + 16 * std::size_t(c));
        if (at % 16 != 0 || at >= size) return false;
        if (!CheckCollection(m + at, size - at, triangles)) {
            collectionFault = true;
            return false;
        }
    }
    return true;
}

// NaN (from an unusable query) lands on 0 rather than in an undefined conversion.
std::int32_t CellOf(float p, float min, float scale) {
    // Points outside the grid fall into the outer cells: with min -4 and scale 1, p = 2.5 gives
    // 6.5 and cell 6, p = 100 is cut to 7.1 and cell 7, and p = -9 gives cell 0. The cut comes
    // before the conversion, which is undefined for floats out of range.
    const float c = (p - min) * scale;
    return c >= 0.0f ? std::int32_t(std::min(c, 7.1f)) : 0;
}

// The tree box takes the middle half of the 16-bit range, about 16384 to 49152, leaving room on
// both sides for queries that stick out. The callers' biases of 16385 and 16383 widen the query by
// one step: with min 0 and extent 8, v = 2 gives 24577 as an upper bound and 24575 as a lower one.
std::uint16_t QuantizeWord(float v, float min, float extent, float bias) {
    const float q = (v - min) * 32768.0f / extent + bias;
    return q >= 0.0f ? std::uint16_t(std::min(q, 65535.5f)) : 0;
}

}  // namespace

bool CheckGridBinary(const void* data, std::size_t size) {
    const auto* m = static_cast<const unsigned char*>(data);
    // A null binary fails without a log line, unlike the structural failures below.
    if (!m) return false;
    bool collectionFault = false;
    if (CheckGridStructure(m, size, collectionFault)) return true;
    Base::Misc::PrintError("%s", collectionFault ? kCollectionInvalid : kGridInvalid);
    return false;
}

void ReportGridVersion(const unsigned char* binary) {
    if (Read<std::uint16_t>(binary, 12) != kGridBinaryVersion) Base::Misc::PrintError("%s", kGridInvalid);
}

void ReportCollectionVersionFault() { Base::Misc::PrintError("%s", kCollectionInvalid); }

void BeginGridWalk(GridWalk& w, const unsigned char* binary, const Vector& boxMin, const Vector& boxMax,
                   const Vector* cellScale) {
    // Clearing the seen bits and the place in the run lets a caller reuse the same walk object.
    w = GridWalk{};
    w.binary = binary;
    Vector gmin, gmax;
    GetGridBox(binary, gmin, gmax);
    const float pmin[3] = {boxMin.x, boxMin.y, boxMin.z}, pmax[3] = {boxMax.x, boxMax.y, boxMax.z};
    const float lo[3] = {gmin.x, gmin.y, gmin.z}, hi[3] = {gmax.x, gmax.y, gmax.z};
    const float extra[3] = {cellScale ? cellScale->x : 1.0f, cellScale ? cellScale->y : 1.0f,
                            cellScale ? cellScale->z : 1.0f};
    for (int a = 0; a < 3; ++a) {
        // Turns a distance from the grid corner into cells: a box from -8 to 8 gives 0.5, so a
        // point at 3 gives 5.5 and lands in cell 5.
        const float scale = 8.0f / (hi[a] - lo[a]) * extra[a];
        w.lo[a] = CellOf(pmin[a], lo[a], scale);
        w.hi[a] = CellOf(pmax[a], lo[a], scale);
        w.cell[a] = w.lo[a];
    }
    // A reversed query box can leave a range empty on some axis; the walk then ends before it
    // reads a cell.
    w.done = w.lo[0] > w.hi[0] || w.lo[1] > w.hi[1] || w.lo[2] > w.hi[2];
}

// Resumes where the last call stopped: it either enters a cell, steps to the next cell at an end
// mark, or takes one entry of the run.
const unsigned char* NextGridCollection(GridWalk& w) {
    const unsigned char* m = w.binary;
    while (!w.done) {
        if (!w.inCell) {
            // x varies fastest, so cell (3, 1, 2) is 3 + 8 + 128 = 139.
            const std::uint32_t cell = std::uint32_t(w.cell[0] + 8 * w.cell[1] + 64 * w.cell[2]);
            w.entry = Read<std::uint32_t>(m, Read<std::uint32_t>(m, 20) + 4 * std::size_t(cell));
            w.inCell = true;
        }
        const std::uint16_t n = Read<std::uint16_t>(m, Read<std::uint32_t>(m, 28) + 2 * std::size_t(w.entry));
        if (n == 0xFFFF) {
            w.inCell = false;
            // Steps like an odometer: an axis past its end returns to its own lo and carries into
            // the next, and a carry out of z ends the walk.
            if (++w.cell[0] > w.hi[0]) {
                w.cell[0] = w.lo[0];
                if (++w.cell[1] > w.hi[1]) {
                    w.cell[1] = w.lo[1];
                    if (++w.cell[2] > w.hi[2]) w.done = true;
                }
            }
            continue;
        }
        // Moves on before the seen test, so both the skip and the next call start at the following
        // entry.
        ++w.entry;
        // Collection 130 is bit 2 of word 2. A collection spanning several cells would otherwise
        // be returned once for each of them.
        const std::uint64_t bit = std::uint64_t(1) << (n & 63);
        if (w.seen[n >> 6] & bit) continue;
        w.seen[n >> 6] |= bit;
        const std::uint32_t record = Read<std::uint32_t>(m, Read<std::uint32_t>(m, 36) + 16 * std::size_t(n));
        return m + Read<std::uint32_t>(m, 44) + record;
    }
    return nullptr;
}

bool BeginTreeWalk(TreeWalkCursor& cur, const unsigned char* collection, std::uint32_t index, const Vector& boxMin,
                   const Vector& boxMax, const Vector* scale) {
    return BeginTreeWalkAt(cur, GetTree(collection, index), boxMin, boxMax, scale);
}

namespace {

// The walk of a tree from what its header holds: box corners, node count and the offsets of
// its nodes and ids.
bool BeginTreeWalkOver(TreeWalkCursor& cur, const unsigned char* tree, const float* tmin, const float* tmax,
                       std::uint32_t nodes, std::uint32_t nodesAt, std::uint32_t idsAt, const Vector& boxMin,
                       const Vector& boxMax, const Vector* scale) {
    // The reset leaves base null, so after a false return NextTreeTriangle gives nothing even if
    // the caller ignores the result.
    cur = TreeWalkCursor{};
    float tlo[3] = {tmin[0], tmin[1], tmin[2]}, thi[3] = {tmax[0], tmax[1], tmax[2]};
    float qlo[3] = {boxMin.x, boxMin.y, boxMin.z}, qhi[3] = {boxMax.x, boxMax.y, boxMax.z};
    const float s[3] = {scale ? scale->x : 1.0f, scale ? scale->y : 1.0f, scale ? scale->z : 1.0f};
    for (int a = 0; a < 3; ++a) {
        // A negative scale swaps the two corners, hence the min and max. Boxes that merely touch
        // still count as overlapping.
        const float p = tlo[a] * s[a], q = thi[a] * s[a];
        if (std::min(p, q) > qhi[a] || std::max(p, q) < qlo[a]) return false;
        if (scale) {
            // The nodes are quantised in unscaled space, so the query is brought there and put
            // back in order: scale -2 turns 2..6 into -1..-3, stored as -3..-1.
            const float u = qlo[a] / s[a], v = qhi[a] / s[a];
            qlo[a] = std::min(u, v);
            qhi[a] = std::max(u, v);
        }
        const float extent = thi[a] - tlo[a];
        // The query's upper corner goes in lanes 0 to 2 and its lower in 4 to 6, the reverse of a
        // node, so an overlap test compares equal lanes.
        cur.query.lane[a] = QuantizeWord(qhi[a], tlo[a], extent, 16385.0f);
        cur.query.lane[4 + a] = QuantizeWord(qlo[a], tlo[a], extent, 16383.0f);
    }
    // Nodes are read in place without a copy, which relies on the 16-byte alignment the checks
    // demand.
    cur.base = reinterpret_cast<const QuantizedNode*>(tree + nodesAt);
    cur.node = cur.base;
    cur.end = cur.base + nodes;
    cur.ids = tree + idsAt;
    return true;
}

}  // namespace

bool BeginTreeWalkAt(TreeWalkCursor& cur, const unsigned char* tree, const Vector& boxMin, const Vector& boxMax,
                     const Vector* scale) {
    float tmin[4], tmax[4];
    std::memcpy(tmin, tree + 32, sizeof tmin);
    std::memcpy(tmax, tree + 48, sizeof tmax);
    return BeginTreeWalkOver(cur, tree, tmin, tmax, Read<std::uint32_t>(tree, 12), Read<std::uint32_t>(tree, 16),
                             Read<std::uint32_t>(tree, 24), boxMin, boxMax, scale);
}

bool BeginTreeWalkAt(TreeWalkCursor& cur, const unsigned char* binary, const TreeCorners::Tree& entry,
                     const Vector& boxMin, const Vector& boxMax) {
    // entry.at counts from the binary, but nodesAt and idsAt still count from the tree header.
    // Directory walks take no scale.
    return BeginTreeWalkOver(cur, binary + entry.at, entry.min, entry.max, entry.nodes, entry.nodesAt, entry.idsAt,
                             boxMin, boxMax, nullptr);
}

bool NextTreeTriangle(TreeWalkCursor& cur, std::uint16_t& triangle) {
    if (!cur.base) return false;
    // A leaf can hold up to four triangles; the search for another leaf starts only when the
    // current one is used up.
    if (cur.left == 0) {
        cur.node = FindQuantizedOverlap(cur.base, cur.node, cur.end, cur.query);
        if (cur.node >= cur.end) return false;
        const std::uint16_t leaf = cur.node->lane[7];
        cur.entry = leaf & 0x3FFF;
        cur.left = (leaf >> 14) + 1;
        // Steps past the leaf now, or the next search would find it again.
        ++cur.node;
    }
    triangle = Read<std::uint16_t>(cur.ids, 2 * std::size_t(cur.entry));
    ++cur.entry;
    --cur.left;
    return true;
}

std::uint32_t GridTriangleCount(const unsigned char* m) { return Read<std::uint32_t>(m, 100); }
std::uint32_t GridVertexCount(const unsigned char* m) { return Read<std::uint32_t>(m, 60); }

// triangle must be below GridTriangleCount. A record is three 16-bit vertex indices and then the
// attribute word, which is skipped when attribute is null.
void GetGridTriangle(const unsigned char* m, std::uint16_t triangle, Vector out[3], std::uint16_t* attribute) {
    const std::size_t record = Read<std::uint32_t>(m, 96) + std::size_t(triangle) * 8;
    const std::size_t vertices = Read<std::uint32_t>(m, 56);
    for (int k = 0; k < 3; ++k) {
        const std::size_t at = vertices + std::size_t(Read<std::uint16_t>(m, record + 2 * k)) * 12;
        out[k] = Vector(Read<float>(m, at), Read<float>(m, at + 4), Read<float>(m, at + 8), 1.0f);
    }
    if (attribute) *attribute = Read<std::uint16_t>(m, record + 6);
}

void GetGridBox(const unsigned char* m, Vector& min, Vector& max) {
    std::memcpy(&min, m + 64, sizeof min);
    std::memcpy(&max, m + 80, sizeof max);
}

// Counts first, then fills a single block laid out as header, treeFirst, directory and corners.
// Null means that the counts were implausible or the allocation failed; WalkMeshAlongRay accepts a
// null copy and reads the binary instead.
TreeCorners* BuildTreeCorners(const unsigned char* m, std::size_t size) {
    const std::uint32_t collections = Read<std::uint32_t>(m, 52), table = Read<std::uint32_t>(m, 36);
    const std::uint32_t base = Read<std::uint32_t>(m, 44);
    const auto collectionAt = [&](std::uint32_t n) { return m + base + Read<std::uint32_t>(m, table + 16 * std::size_t(n)); };
    // Every tree offset takes four bytes of the binary and every id two, so more trees than
    // size / 4 or ids than size / 2 can only come from collections and trees listed twice.
    std::uint64_t trees = 0, ids = 0;
    for (std::uint32_t n = 0; n < collections; ++n) {
        const unsigned char* c = collectionAt(n);
        const std::uint32_t count = TreeCount(c);
        trees += count;
        if (trees > size / 4) return nullptr;
        // Stopping once the sum is over the limit keeps a long list of repeated trees from being
        // added up to its end. The limit also holds the corners to 18 times the binary's size, 36
        // bytes for each two-byte id.
        for (std::uint32_t t = 0; t < count && ids <= size / 2; ++t) ids += Read<std::uint32_t>(GetTree(c, t), 20);
        if (ids > size / 2) return nullptr;
    }
    // Rounds up to 16 so the directory starts on a boundary: 40 bytes of header and firsts become
    // 48.
    const std::size_t firsts = (sizeof(TreeCorners) + 4 * (std::size_t(collections) + 1) + 15) & ~std::size_t(15);
    const std::size_t entries = (sizeof(TreeCorners::Tree) * trees + 15) & ~std::size_t(15);
    auto* block = static_cast<unsigned char*>(Allocate(firsts + entries + 36 * std::size_t(ids)));
    if (!block) return nullptr;
    auto* treeFirst = reinterpret_cast<std::uint32_t*>(block + sizeof(TreeCorners));
    auto* directory = reinterpret_cast<TreeCorners::Tree*>(block + firsts);
    auto* corners = reinterpret_cast<float*>(block + firsts + entries);
    const unsigned char* records = m + Read<std::uint32_t>(m, 96);
    const unsigned char* vertices = m + Read<std::uint32_t>(m, 56);
    std::uint32_t tree = 0, slot = 0;
    for (std::uint32_t n = 0; n < collections; ++n) {
        const unsigned char* c = collectionAt(n);
        // Collection n owns the entries from treeFirst[n] up to treeFirst[n + 1]; an empty
        // collection repeats the same value.
        treeFirst[n] = tree;
        // Kept with each tree because a walk using the copy does not read the collection header.
        const bool stale = Read<std::uint16_t>(c, 8) != kTreeCollectionVersion;
        for (std::uint32_t t = 0; t < TreeCount(c); ++t) {
            const unsigned char* header = GetTree(c, t);
            TreeCorners::Tree& entry = directory[tree++];
            std::memcpy(entry.min, header + 32, sizeof entry.min);
            std::memcpy(entry.max, header + 48, sizeof entry.max);
            entry.at = std::uint32_t(header - m);
            entry.slot = slot;
            entry.common = Read<std::uint16_t>(header, 64);
            entry.any = Read<std::uint16_t>(header, 66);
            entry.stale = stale;
            entry.nodes = Read<std::uint32_t>(header, 12);
            entry.nodesAt = Read<std::uint32_t>(header, 16);
            entry.idsAt = Read<std::uint32_t>(header, 24);
            entry.unused = 0;
            const unsigned char* list = header + Read<std::uint32_t>(header, 24);
            // slot advances with the id list, so the triangle at place i of a leaf's list has its
            // corners at 9 * (entry.slot + i). A triangle listed in two trees is stored twice.
            for (std::uint32_t i = 0, count = Read<std::uint32_t>(header, 20); i < count; ++i, ++slot) {
                const unsigned char* record = records + 8 * std::size_t(Read<std::uint16_t>(list, 2 * std::size_t(i)));
                for (int k = 0; k < 3; ++k)
                    std::memcpy(corners + 9 * std::size_t(slot) + 3 * k,
                                vertices + 12 * std::size_t(Read<std::uint16_t>(record, 2 * std::size_t(k))), 12);
            }
        }
    }
    // Closes the last collection's range, which readers find by subtracting neighbouring entries.
    treeFirst[collections] = tree;
    // The three pointers lead into this same block, so they last exactly as long as it does.
    return new (block) TreeCorners{treeFirst, directory, corners};
}

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail
