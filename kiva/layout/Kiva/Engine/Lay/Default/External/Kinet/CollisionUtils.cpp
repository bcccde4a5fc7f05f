/*
 * Packs triangle meshes into nested binary blocks and reads them back by region; it also computes
 * bounds of simple shapes and bodies. A mesh block is a grid whose cells list collections, a
 * collection holds trees, and a tree holds boxes quantized to 16 bits with triangle ids in its
 * leaves. The box and cylinder makers produce vertices and indices and pass them to the grid
 * builder, whose bytes can then become a body's mesh shape. Triangle ids are rows of the grid's
 * triangle table at all levels, so the order of the input triangles must stay fixed while a block
 * is built.
 */
#include <Kiva/Engine/Lay/Default/External/Kinet/CollisionUtils.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/ShapePose.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/MeshBinary.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/TreeWalk.h>

namespace Varn::Kiva::Engine::Lay::Default::External::Kinet::CollisionUtils {
namespace {

namespace Phy = ::Varn::Kiva::Engine::Kinet::RigidDynamics::Detail;
using Bytes = std::vector<unsigned char>;

// The limits fit together: 65536 triangles in batches of 2048 make 32 trees, so even a collection
// holding the whole mesh stays within kMaxTrees. A full batch splits into 512 leaves and 1023
// nodes, which takes 80 + 16 * 1024 + 2 * 2048 = 20560 bytes, below kMaxTreeBytes.
constexpr std::uint32_t kTreeBatch = 2048;
constexpr std::uint32_t kMaxTrees = 32;
constexpr std::uint32_t kMaxTreeBytes = 32768;
constexpr std::uint32_t kMaxTriangles = 0x10000;

// Rounds up to a multiple of to: Pad(17, 16) is 32, while 16 and 0 stay as they are.
std::uint32_t Pad(std::uint32_t v, std::uint32_t to) { return (v + to - 1) / to * to; }

template <typename T>
void Put(Bytes& b, std::size_t at, T v) {
    // Copying bytes allows offsets that are not aligned for T. The buffer must already reach at +
    // sizeof v, so the builders size it before the first Put.
    std::memcpy(b.data() + at, &v, sizeof v);
}
void PutVector(Bytes& b, std::size_t at, const Vector& v) {
    const float f[4] = {v.x, v.y, v.z, v.w};
    std::memcpy(b.data() + at, f, sizeof f);
}
void PutTag(Bytes& b, const char* tag) {
    std::memcpy(b.data(), "PHB.", 4);
    std::memcpy(b.data() + 4, tag, 4);  // three letters and their terminator
}
// A table row is 8 bytes: three 16-bit vertex indices, then the attribute at byte 6. The id is the
// row in the whole mesh, not the triangle's place within a tree.
std::uint16_t TriangleAttribute(const unsigned char* table, std::uint16_t id) {
    std::uint16_t a;
    std::memcpy(&a, table + 8 * std::size_t(id) + 6, 2);
    return a;
}

bool Store(ByteArray& out, const Bytes& b) {
    if (!out.Resize(b.size())) return false;
    if (!b.empty()) std::memcpy(out.GetData(), b.data(), b.size());
    return true;
}

// Box of the vertices the index list uses.
void UsedBox(const Vector* vertices, const std::uint16_t* indices, std::uint32_t indexCount, float lo[3], float hi[3]) {
    // NaN stands for "no value yet", so the first vertex sets the box and an empty index list
    // leaves it NaN. Vertices that no index names do not widen it, and a NaN coordinate is passed
    // over by the comparisons.
    for (int a = 0; a < 3; ++a) lo[a] = hi[a] = std::numeric_limits<float>::quiet_NaN();
    for (std::uint32_t i = 0; i < indexCount; ++i) {
        const Vector& v = vertices[indices[i]];
        const float p[3] = {v.x, v.y, v.z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::isnan(lo[a]) ? p[a] : std::min(lo[a], p[a]);
            hi[a] = std::isnan(hi[a]) ? p[a] : std::max(hi[a], p[a]);
        }
    }
}

// ---- One tree ----------------------------------------------------------------------------

struct TreeBuilder {
    // In value, 0 to 2 are the minimum, 3 to 5 the maximum, 6 to 8 the centre, 9 the left child,
    // 10 the right sibling and 11 the depth-first number; 0xFFFF means no link. The payload is a
    // triangle id for a triangle and an index into leafIds for a leaf.
    std::vector<Phy::BuildNode> nodes;             // triangles first, then leaves and inner nodes
    std::vector<std::vector<std::uint16_t>> leafIds;  // payload of a leaf node indexes this

    // Appends a node whose box encloses the items. The box starts inverted (minimum 0xFFFF,
    // maximum 0) so that the first item sets both sides. The result is an index and not a
    // reference, because later nodes may move the vector's storage.
    std::uint16_t MakeNode(const std::uint16_t* items, std::uint32_t count) {
        Phy::BuildNode n{};
        for (int a = 0; a < 3; ++a) {
            n.value[a] = 0xFFFF;
            n.value[3 + a] = 0;
        }
        for (std::uint32_t i = 0; i < count; ++i)
            for (int a = 0; a < 3; ++a) {
                n.value[a] = std::min(n.value[a], nodes[items[i]].value[a]);
                n.value[3 + a] = std::max(n.value[3 + a], nodes[items[i]].value[3 + a]);
            }
        for (int a = 0; a < 3; ++a) n.value[6 + a] = std::uint16_t((n.value[a] + n.value[3 + a]) / 2);
        n.value[9] = n.value[10] = n.value[11] = 0xFFFF;
        nodes.push_back(n);
        return std::uint16_t(nodes.size() - 1);
    }

    // Splits the items at the middle of their order along the axis where the centres spread most,
    // until 4 or fewer remain. Halving by count keeps the depth logarithmic even when all centres
    // coincide. 10 triangles become 5 and 5, then 2 and 3 twice: four leaves and seven nodes. The
    // items array is reordered in place, so the caller's order is lost.
    std::uint16_t Build(std::uint16_t* items, std::uint32_t count) {
        const std::uint16_t node = MakeNode(items, count);
        if (count <= 4) {
            std::vector<std::uint16_t> ids;
            // The ids are copied out of the triangle nodes because the written leaf refers to mesh
            // triangles and not to build nodes.
            for (std::uint32_t i = 0; i < count; ++i) ids.push_back(std::uint16_t(nodes[items[i]].payload));
            nodes[node].payload = leafIds.size();
            nodes[node].word = count;
            leafIds.push_back(std::move(ids));
            return node;
        }
        std::int64_t mean[3] = {0, 0, 0};
        for (std::uint32_t i = 0; i < count; ++i)
            for (int a = 0; a < 3; ++a) mean[a] += nodes[items[i]].value[6 + a];
        std::uint64_t spread[3] = {0, 0, 0};
        for (int a = 0; a < 3; ++a) {
            mean[a] /= std::int64_t(count);
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::int64_t d = std::int64_t(nodes[items[i]].value[6 + a]) - mean[a];
                // The shift keeps the sum far from 64-bit overflow at the price of small
                // differences: a centre less than 256 steps from the mean adds 0, one at 256 adds
                // 1. A tightly packed set can therefore tie on all axes and be split along x.
                spread[a] += std::uint64_t(d * d) >> 16;
            }
        }
        int axis = 0;  // ties go to x, then y
        if (spread[1] > spread[axis]) axis = 1;
        if (spread[2] > spread[axis]) axis = 2;
        Phy::SortIndicesByAxis(nodes.data(), items, 0, std::int32_t(count), axis);
        const std::uint32_t half = count / 2;
        const std::uint16_t left = Build(items, half);
        const std::uint16_t right = Build(items + half, count - half);
        // The parent stores its left child alone; the right one is reached through the left
        // child's sibling link. The escape pass in BuildTree follows the same two links.
        nodes[node].value[9] = left;
        nodes[left].value[10] = right;
        nodes[node].word = 0;
        return node;
    }
};

// Maps lo to 16384 and hi to 49152, which leaves half a box size of room on both sides before 16
// bits run out. In a box from 0 to 10 the value 5 becomes 32768. Fractions are cut off, and lo and
// hi must differ.
std::uint16_t Quantize(float v, float lo, float hi) {
    return std::uint16_t(16384.0f + 32768.0f * (v - lo) / (hi - lo));
}

// Writes one tree block: header, nodes in depth-first order, an end node, then the triangle ids.
// With a given box the trees of a collection share one quantization; without one the box comes
// from the used vertices. The ids array names the mesh row of each triangle here, and table may be
// null, which leaves the attribute pair at 0xFFFF and 0.
bool BuildTree(Bytes& out, const Vector* vertices, const std::uint16_t* indices, const std::uint16_t* ids,
               std::uint32_t indexCount, const unsigned char* table, const float* givenLo, const float* givenHi,
               std::uint8_t number) {
    float lo[3], hi[3];
    if (givenLo) {
        std::copy(givenLo, givenLo + 3, lo);
        std::copy(givenHi, givenHi + 3, hi);
    } else {
        UsedBox(vertices, indices, indexCount, lo, hi);
    }
    float h[3], c[3], largest = 0.0f;
    for (int a = 0; a < 3; ++a) {
        h[a] = (hi[a] - lo[a]) / 2;
        c[a] = (hi[a] + lo[a]) / 2;
        largest = std::max(largest, h[a]);
    }
    // A flat axis gets at least 1% of the largest half size so that Quantize has a width to divide
    // by. A 10 by 0 by 10 floor has half sizes (5, 0, 5), and y is widened to 0.05 on both sides
    // of the floor.
    for (int a = 0; a < 3; ++a) {
        h[a] = std::max(h[a], 0.01f * largest);
        lo[a] = c[a] - h[a];
        hi[a] = c[a] + h[a];
    }
    const std::uint32_t triangles = indexCount / 3;
    TreeBuilder b;
    // Triangles come first, so a triangle's node index equals its place in this tree and nodes
    // from index triangles onwards are tree nodes. The numbering loop below relies on that split.
    b.nodes.reserve(3 * triangles + 1);
    std::uint16_t andAttr = 0xFFFF, orAttr = 0;
    std::vector<std::uint16_t> items(triangles);
    for (std::uint32_t t = 0; t < triangles; ++t) {
        Phy::BuildNode n{};
        for (int a = 0; a < 3; ++a) {
            n.value[a] = 0xFFFF;
            n.value[3 + a] = 0;
        }
        for (int k = 0; k < 3; ++k) {
            const Vector& v = vertices[indices[3 * t + k]];
            const float p[3] = {v.x, v.y, v.z};
            for (int a = 0; a < 3; ++a) {
                const std::uint16_t q = Quantize(p[a], lo[a], hi[a]);
                n.value[a] = std::min(n.value[a], q);
                n.value[3 + a] = std::max(n.value[3 + a], q);
            }
        }
        for (int a = 0; a < 3; ++a) n.value[6 + a] = std::uint16_t((n.value[a] + n.value[3 + a]) / 2);
        n.value[9] = n.value[10] = n.value[11] = 0xFFFF;
        n.payload = ids[t];
        b.nodes.push_back(n);
        items[t] = std::uint16_t(t);
        // The pair summarizes the tree for a reader: a bit set in the AND is set in all its
        // triangles, and a bit missing from the OR is set in none.
        if (table) {
            andAttr &= TriangleAttribute(table, ids[t]);
            orAttr |= TriangleAttribute(table, ids[t]);
        }
    }
    const std::uint16_t root = b.Build(items.data(), triangles);
    std::uint16_t counter = 0;
    // Build numbers nodes in creation order; the file needs them depth first, so that a subtree is
    // one unbroken run and can be skipped with a single jump.
    Phy::NumberDepthFirst(b.nodes.data(), root, counter);
    const std::uint32_t nodeCount = counter;
    std::vector<std::uint16_t> order(nodeCount), escape(nodeCount);
    for (std::size_t i = triangles; i < b.nodes.size(); ++i) order[b.nodes[i].value[11]] = std::uint16_t(i);
    // A left child escapes to its right sibling, a right child to its parent's escape.
    escape[0] = std::uint16_t(nodeCount);
    // Parents must come before their children here, since a right child takes over the parent's
    // escape, which has to be final by then. For a root 0 with leaves 1 and 2, node 1 escapes to 2
    // and node 2 to 3, the end node.
    for (std::uint32_t k = 0; k < nodeCount; ++k) {
        const Phy::BuildNode& n = b.nodes[order[k]];
        if (n.value[9] == 0xFFFF) continue;
        const Phy::BuildNode& left = b.nodes[n.value[9]];
        const Phy::BuildNode& right = b.nodes[left.value[10]];
        escape[left.value[11]] = right.value[11];
        escape[right.value[11]] = escape[k];
    }
    std::vector<std::uint16_t> treeIds;
    // 80 bytes of header, then 16 per node including the end node. 10 triangles give 7 nodes, so
    // the ids begin at 80 + 16 * 8 = 208, and the block is 228 bytes padded to 240.
    const std::uint32_t idsAt = 80 + 16 * (nodeCount + 1);
    const std::uint32_t size = Pad(idsAt + 2 * triangles, 16);
    out.assign(size, 0);
    PutTag(out, "TBD");
    Put<std::uint32_t>(out, 8, size);
    Put<std::uint32_t>(out, 12, nodeCount);
    Put<std::uint32_t>(out, 16, 80);
    Put<std::uint32_t>(out, 20, triangles);
    Put<std::uint32_t>(out, 24, idsAt);
    // The tree's place within its collection; a tree built on its own gets 0.
    out[29] = number;
    PutVector(out, 32, Vector(lo[0], lo[1], lo[2], givenLo ? givenLo[3] : 1.0f));
    PutVector(out, 48, Vector(hi[0], hi[1], hi[2], givenHi ? givenHi[3] : 1.0f));
    Put<std::uint16_t>(out, 64, andAttr);
    Put<std::uint16_t>(out, 66, orAttr);
    for (std::uint32_t k = 0; k < nodeCount; ++k) {
        const Phy::BuildNode& n = b.nodes[order[k]];
        // A record is the minimum, the escape, the maximum and the leaf word. The leaf word stays
        // 0xFFFF for an inner node.
        std::uint16_t w[8] = {n.value[0], n.value[1], n.value[2], escape[k], n.value[3], n.value[4], n.value[5], 0xFFFF};
        if (n.value[9] == 0xFFFF) {
            const std::vector<std::uint16_t>& leaf = b.leafIds[n.payload];
            // The upper 2 bits hold the leaf's count less one, the lower 14 its first position in
            // the id list: 3 ids starting at 10 give 0x800A. This is why a leaf has at most 4
            // triangles and a tree at most 16384. Within that limit a leaf cannot yield 0xFFFF,
            // because 4 ids start at 16380 at the latest.
            w[7] = std::uint16_t(((leaf.size() - 1) << 14) | treeIds.size());
            treeIds.insert(treeIds.end(), leaf.begin(), leaf.end());
        }
        std::memcpy(out.data() + 80 + 16 * std::size_t(k), w, 16);
    }
    // The end node has an inverted box that no query range overlaps and an escape to its own
    // index. The root's escape lands here.
    const std::uint16_t end[8] = {0xFFFF, 0xFFFF, 0xFFFF, std::uint16_t(nodeCount), 0, 0, 0, 0xFFFF};
    std::memcpy(out.data() + 80 + 16 * std::size_t(nodeCount), end, 16);
    std::memcpy(out.data() + idsAt, treeIds.data(), 2 * treeIds.size());
    // The size is judged after writing, so out is complete even when the answer is false. 4096
    // triangles already fail: 2047 nodes and the end node alone take 80 + 16 * 2048 = 32848 bytes.
    return size <= kMaxTreeBytes;
}

// ---- One collection ------------------------------------------------------------------------

bool BuildCollection(Bytes& out, const Vector* vertices, const std::uint16_t* indices, std::uint32_t indexCount,
                     const std::uint16_t* ids, const unsigned char* table, float boxLo[3], float boxHi[3]) {
    UsedBox(vertices, indices, indexCount, boxLo, boxHi);
    float lo[4], hi[4];
    for (int a = 0; a < 3; ++a) {
        // The box grows by a fixed amount in the caller's arrays as well, so the header, the trees
        // and the cell lists work from the same grown values.
        lo[a] = boxLo[a] -= 2e-5f;
        hi[a] = boxHi[a] += 2e-5f;
    }
    lo[3] = -1.0f;
    hi[3] = 1.0f;
    const std::uint32_t triangles = indexCount / 3;
    bool ok = true;
    std::vector<Bytes> trees;
    // Batches follow the order of the index list and are not sorted by place: 5000 triangles make
    // trees of 2048, 2048 and 904. A tree that fails its size limit is kept and turns the result
    // false, so the remaining bytes stay consistent.
    for (std::uint32_t first = 0; first < triangles; first += kTreeBatch) {
        const std::uint32_t n = std::min(kTreeBatch, triangles - first);
        Bytes tree;
        if (!BuildTree(tree, vertices, indices + 3 * first, ids + first, 3 * n, table, lo, hi,
                       std::uint8_t(trees.size())))
            ok = false;
        trees.push_back(std::move(tree));
    }
    if (trees.size() > kMaxTrees) ok = false;
    const std::uint32_t count = std::uint32_t(trees.size());
    // With 3 trees the offsets start at 80, the sizes at 96 and the first tree at 112, each
    // section being padded to 16 bytes.
    const std::uint32_t sizesAt = 80 + Pad(4 * count, 16);
    std::uint32_t at = sizesAt + Pad(4 * count, 16);
    std::vector<std::uint32_t> offsets;
    for (const Bytes& t : trees) {
        offsets.push_back(at);
        at += Pad(std::uint32_t(t.size()), 16);
    }
    out.assign(at, 0);
    PutTag(out, "TBC");
    Put<std::uint16_t>(out, 8, Phy::kTreeCollectionVersion);
    Put<std::uint32_t>(out, 12, at);
    PutVector(out, 16, Vector(lo[0], lo[1], lo[2], lo[3]));
    PutVector(out, 32, Vector(hi[0], hi[1], hi[2], hi[3]));
    Put<std::uint32_t>(out, 48, count);
    Put<std::uint32_t>(out, 52, 80);
    Put<std::uint32_t>(out, 56, sizesAt);
    std::uint16_t andAttr = 0xFFFF, orAttr = 0;
    for (std::uint32_t t = 0; t < triangles; ++t) {
        andAttr &= TriangleAttribute(table, ids[t]);
        orAttr |= TriangleAttribute(table, ids[t]);
    }
    Put<std::uint16_t>(out, 60, andAttr);
    Put<std::uint16_t>(out, 62, orAttr);
    for (std::uint32_t t = 0; t < count; ++t) {
        Put<std::uint32_t>(out, 80 + 4 * t, offsets[t]);
        Put<std::uint32_t>(out, sizesAt + 4 * t, std::uint32_t(trees[t].size()));
        std::memcpy(out.data() + offsets[t], trees[t].data(), trees[t].size());
    }
    return ok;
}

// Builds the whole mesh block in three passes: triangles are put into cells by centroid, each
// occupied cell becomes a collection, and each cell then lists the collections that reach into it.
// Sizes and offsets are settled before anything is written, so a new section must be added to the
// offset chain and to the header together.
bool BuildGrid(Bytes& out, const Vector* vertices, std::uint32_t vertexCount, const std::uint16_t* indices,
               std::uint32_t indexCount, const std::uint16_t* attributes, const MeshItem* items,
               std::uint32_t itemCount) {
    const std::uint32_t triangles = indexCount / 3;
    float lo[3], hi[3], h[3], c[3], largest = 0.0f;
    UsedBox(vertices, indices, indexCount, lo, hi);
    for (int a = 0; a < 3; ++a) {
        h[a] = (hi[a] - lo[a]) / 2;
        c[a] = (hi[a] + lo[a]) / 2;
        largest = std::max(largest, h[a]);
    }
    // A flat mesh gets a little thickness, in proportion to its largest half size, because the
    // cell formula divides by the width of each axis.
    const float margin = 1e-4f * largest;
    for (int a = 0; a < 3; ++a) {
        h[a] = std::max(h[a], margin);
        lo[a] = c[a] - h[a];
        hi[a] = c[a] + h[a];
    }
    // The rows keep the input order, which makes the row number the triangle id used throughout
    // the collections.
    Bytes table(8 * std::size_t(triangles), 0);
    std::uint16_t andAttr = attributes ? 0xFFFF : 0, orAttr = 0;
    for (std::uint32_t t = 0; t < triangles; ++t) {
        std::memcpy(table.data() + 8 * t, indices + 3 * t, 6);
        const std::uint16_t a = attributes ? attributes[t] : 0;
        Put<std::uint16_t>(table, 8 * std::size_t(t) + 6, a);
        andAttr &= a;
        orAttr |= a;
    }
    // Binning by centroid.
    std::vector<std::vector<std::uint16_t>> cellIndices(Phy::kGridCellCount), cellIds(Phy::kGridCellCount);
    for (std::uint32_t t = 0; t < triangles; ++t) {
        std::int32_t cell[3];
        for (int a = 0; a < 3; ++a) {
            const float p[3] = {vertices[indices[3 * t]][a], vertices[indices[3 * t + 1]][a],
                                vertices[indices[3 * t + 2]][a]};
            const float centroid = (p[0] + p[1] + p[2]) / 3.0f;
            // On an axis from 0 to 16 a centroid at 5 gives 8 * 5 / 16 = 2.5, so cell 2. A
            // centroid right at the upper edge gives 8, which the clamp brings back to 7.
            cell[a] = std::clamp(std::int32_t(8.0f * (centroid - lo[a]) / (hi[a] - lo[a])), 0, 7);
        }
        // x runs fastest: cell (2, 1, 0) is number 10. The starts table below uses the same
        // formula.
        const std::uint32_t n = std::uint32_t(cell[0] + 8 * cell[1] + 64 * cell[2]);
        cellIndices[n].insert(cellIndices[n].end(), indices + 3 * t, indices + 3 * t + 3);
        cellIds[n].push_back(std::uint16_t(t));
    }
    bool ok = true;
    std::vector<Bytes> collections;
    std::vector<std::array<float, 6>> boxes;
    for (std::uint32_t n = 0; n < Phy::kGridCellCount; ++n) {
        // Empty cells make no collection, so a collection's number is its rank among the occupied
        // cells and not a cell number.
        if (cellIds[n].empty()) continue;
        Bytes col;
        float blo[3], bhi[3];
        if (!BuildCollection(col, vertices, cellIndices[n].data(), std::uint32_t(cellIndices[n].size()),
                             cellIds[n].data(), table.data(), blo, bhi))
            ok = false;
        collections.push_back(std::move(col));
        boxes.push_back({blo[0], blo[1], blo[2], bhi[0], bhi[1], bhi[2]});
    }
    // Cell lists: every collection reaching into the (slightly grown) cell.
    std::vector<std::uint32_t> starts(Phy::kGridCellCount);
    // A triangle lies in the one cell of its centroid but may stick out into others, so a cell
    // also names its neighbours' collections. One collection can appear in several lists.
    std::vector<std::uint16_t> lists;
    for (std::uint32_t z = 0; z < 8; ++z)
        for (std::uint32_t y = 0; y < 8; ++y)
            for (std::uint32_t x = 0; x < 8; ++x) {
                const std::uint32_t cell[3] = {x, y, z};
                float clo[3], chi[3];
                for (int a = 0; a < 3; ++a) {
                    const float extent = hi[a] - lo[a], grow = 1e-5f * extent;
                    clo[a] = lo[a] + extent * float(cell[a]) / 8.0f - grow;
                    chi[a] = lo[a] + extent * float(cell[a] + 1) / 8.0f + grow;
                }
                // The start counts list entries, not bytes. A cell that nothing reaches still gets
                // a list, holding just the 0xFFFF terminator.
                starts[x + 8 * y + 64 * z] = std::uint32_t(lists.size());
                for (std::size_t k = 0; k < boxes.size(); ++k) {
                    bool hit = true;
                    for (int a = 0; a < 3; ++a)
                        if (boxes[k][a] > chi[a] || boxes[k][3 + a] < clo[a]) hit = false;
                    if (hit) lists.push_back(std::uint16_t(k));
                }
                lists.push_back(0xFFFF);
            }
    // Sections in header order.
    const std::uint32_t ncol = std::uint32_t(collections.size());
    const std::uint32_t startsAt = 128, startsSize = Pad(4 * Phy::kGridCellCount, 128);
    const std::uint32_t listsAt = startsAt + startsSize, listsSize = Pad(2 * std::uint32_t(lists.size()), 128);
    const std::uint32_t tableAt = listsAt + listsSize, tableSize = Pad(16 * ncol, 128);
    const std::uint32_t dataAt = tableAt + tableSize;
    std::vector<std::uint32_t> colAt;
    std::uint32_t dataSize = 0;
    for (const Bytes& col : collections) {
        // Collection offsets count from the data section, whereas the section offsets in the
        // header count from the start of the block. A reader has to add dataAt to the former.
        colAt.push_back(dataSize);
        dataSize += Pad(std::uint32_t(col.size()), 16);
    }
    const std::uint32_t trianglesAt = Pad(dataAt + dataSize, 128);
    const std::uint32_t verticesAt = Pad(trianglesAt + 8 * triangles, 128);
    // Vertices are stored as three floats without w. Unused ones are kept too, so the indices in
    // the triangle table stay valid without renumbering.
    std::uint32_t end = Pad(verticesAt + 12 * vertexCount, 128);
    const std::uint32_t kindsAt = end;
    const std::uint32_t sizesAt = Pad(kindsAt + 2 * itemCount, 16);
    const std::uint32_t offsetsAt = Pad(sizesAt + 4 * itemCount, 16);
    // Without items the block ends after the vertices, and the header stores 0 for the three item
    // tables.
    end = itemCount ? offsetsAt + 4 * itemCount : end;
    std::vector<std::uint32_t> itemAt;
    for (std::uint32_t i = 0; i < itemCount; ++i) {
        end = Pad(end, 128);
        // Each item starts on a 128-byte boundary, and its offset counts from the start of the
        // block.
        itemAt.push_back(end);
        end += items[i].size;
    }
    const std::uint32_t total = Pad(end, 128);
    out.assign(total, 0);
    PutTag(out, "GBD");
    Put<std::uint32_t>(out, 8, total);
    Put<std::uint16_t>(out, 12, Phy::kGridBinaryVersion);
    Put<std::uint32_t>(out, 16, Phy::kGridCellsPerAxis);
    Put<std::uint32_t>(out, 20, startsAt);
    Put<std::uint32_t>(out, 24, startsSize);
    Put<std::uint32_t>(out, 28, listsAt);
    Put<std::uint32_t>(out, 32, listsSize);
    Put<std::uint32_t>(out, 36, tableAt);
    Put<std::uint32_t>(out, 40, tableSize);
    Put<std::uint32_t>(out, 44, dataAt);
    Put<std::uint32_t>(out, 48, dataSize);
    Put<std::uint32_t>(out, 52, ncol);
    Put<std::uint32_t>(out, 56, verticesAt);
    Put<std::uint32_t>(out, 60, vertexCount);
    PutVector(out, 64, Vector(lo[0], lo[1], lo[2], 1.0f));
    PutVector(out, 80, Vector(hi[0], hi[1], hi[2], 1.0f));
    Put<std::uint32_t>(out, 96, trianglesAt);
    Put<std::uint32_t>(out, 100, triangles);
    Put<std::uint16_t>(out, 104, andAttr);
    Put<std::uint16_t>(out, 106, orAttr);
    Put<std::uint16_t>(out, 108, std::uint16_t(itemCount));
    Put<std::uint32_t>(out, 112, itemCount ? kindsAt : 0);
    Put<std::uint32_t>(out, 116, itemCount ? sizesAt : 0);
    Put<std::uint32_t>(out, 120, itemCount ? offsetsAt : 0);
    std::memcpy(out.data() + startsAt, starts.data(), 4 * starts.size());
    std::memcpy(out.data() + listsAt, lists.data(), 2 * lists.size());
    for (std::uint32_t k = 0; k < ncol; ++k) {
        Put<std::uint32_t>(out, tableAt + 16 * k, colAt[k]);
        Put<std::uint32_t>(out, tableAt + 16 * k + 4, std::uint32_t(collections[k].size()));
        std::memcpy(out.data() + dataAt + colAt[k], collections[k].data(), collections[k].size());
    }
    std::memcpy(out.data() + trianglesAt, table.data(), table.size());
    for (std::uint32_t v = 0; v < vertexCount; ++v) {
        const float p[3] = {vertices[v].x, vertices[v].y, vertices[v].z};
        std::memcpy(out.data() + verticesAt + 12 * v, p, 12);
    }
    for (std::uint32_t i = 0; i < itemCount; ++i) {
        Put<std::uint16_t>(out, kindsAt + 2 * i, items[i].kind);
        Put<std::uint32_t>(out, sizesAt + 4 * i, items[i].size);
        Put<std::uint32_t>(out, offsetsAt + 4 * i, itemAt[i]);
        // An item of size 0 keeps its table entries but copies nothing, so its data pointer is not
        // read.
        if (items[i].size) std::memcpy(out.data() + itemAt[i], items[i].data, items[i].size);
    }
    return ok;
}

// Mesh space -> world: the shape's scale first, then its world matrix.
Matrix44 ScaledWorld(const Shape* shape, const Matrix44& shapeWorld) {
    const Vector& s = shape->GetShapeData()->scale;
    Matrix44 scale;
    scale.setIdentity();
    scale[0].x = s.x;
    scale[1].y = s.y;
    scale[2].z = s.z;
    Matrix44 out;
    shapeWorld.multiply(out, scale);
    return out;
}

}  // namespace

bool LayKinetCollectTriangleMeshPolygonInfoVisitor::_BoxTriangleNarrowPhaseCollisionDetector::Detect(
    const Vector corners[3], const Shape* shape, const Matrix44& shapeWorld, std::uint16_t) {
    // The corners arrive in unscaled mesh space, so they are scaled and placed in the world before
    // the exact test against box_.
    const Matrix44 m = ScaledWorld(shape, shapeWorld);
    Phy::Triangle t;
    Phy::TransformTriangle(m, corners, t.p);
    return Phy::TriangleOverlapsOrientedBox(box_, t);
}

bool LayKinetCollectTriangleMeshPolygonInfoVisitor::Visit(const Vector corners[3], const Shape* shape,
                                                          const Matrix44& shapeWorld, std::uint16_t triangle) {
    // A rejected triangle is skipped, yet the answer stays true, as false would end the walk in
    // VisitTriangleMeshTriangles. Without a Detector all reported triangles are taken.
    if (Detector && !Detector->Detect(corners, shape, shapeWorld, triangle)) return true;
    TriangleIds.PushBack(triangle);
    // World corners are computed on request; the ids are recorded either way.
    if (CollectTriangles) {
        Triangle t;
        Phy::TransformTriangle(ScaledWorld(shape, shapeWorld), corners, t.p);
        Triangles.PushBack(t);
    }
    return true;
}

// Goes from grid cells to collections, trees and triangles, testing boxes on the way. The query is
// widened when it is carried into mesh space, so the visitor can receive triangles that lie
// outside the world box and must do any exact test itself. A missing shape or visitor, another
// shape kind or absent mesh bytes end the call without a visit.
void VisitTriangleMeshTriangles(const Shape* shape, const Matrix44& shapeWorld, const Vector& worldMin,
                                const Vector& worldMax, ILayKinetTriangleMeshTriangleVisitor* visitor, bool) {
    using ::Varn::Kiva::Engine::Kinet::RigidDynamics::kTriangleMesh;
    if (!shape || !visitor) return;
    const auto* record = shape->GetShapeData();
    if (!record || record->kind != kTriangleMesh || !record->meshData || !record->holder) return;
    const unsigned char* mesh = record->holder->Mapped();
    if (!mesh) return;
    // The world box into the mesh's own unscaled space: the box of its eight corners.
    Matrix44 toMesh;
    ScaledWorld(shape, shapeWorld).inverseAffine(toMesh);
    Vector lo(FLT_MAX, FLT_MAX, FLT_MAX, 1.0f), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f);
    for (int c = 0; c < 8; ++c) {
        // The bits of c choose the side per axis: c = 5 takes the maximum x, minimum y and maximum
        // z. All eight corners are needed because under a rotation the two extreme ones no longer
        // bound the box.
        const Vector corner((c & 1) ? worldMax.x : worldMin.x, (c & 2) ? worldMax.y : worldMin.y,
                            (c & 4) ? worldMax.z : worldMin.z, 1.0f);
        Vector p;
        toMesh.transformPoint(p, corner);
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
    }
    Phy::GridWalk grid;
    Phy::BeginGridWalk(grid, mesh, lo, hi);
    while (const unsigned char* collection = Phy::NextGridCollection(grid)) {
        for (std::uint32_t t = 0; t < Phy::TreeCount(collection); ++t) {
            Phy::TreeWalkCursor cursor;
            if (!Phy::BeginTreeWalk(cursor, collection, t, lo, hi)) continue;
            std::uint16_t triangle;
            while (Phy::NextTreeTriangle(cursor, triangle)) {
                Vector corners[3];
                Phy::GetGridTriangle(mesh, triangle, corners, nullptr);
                // False from the visitor ends the whole walk, not merely the current tree.
                if (!visitor->Visit(corners, shape, shapeWorld, triangle)) return;
            }
        }
    }
}

// m must already include the shape's local pose, as ComputeBodyBounds arranges. NaN in both
// vectors means no bounds: the shape is null, has no data, or is of a kind without a case here,
// such as a triangle mesh.
void ComputeShapeBounds(const Shape* shape, const Matrix44& m, Vector box[2]) {
    namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    box[0] = box[1] = Vector(nan, nan, nan, nan);
    const RD::ShapeData* s = shape ? shape->GetShapeData() : nullptr;
    if (!s) return;
    // Bounds an oriented box given by its half sizes; boxes and cylinders both go through it.
    auto oriented = [&](const Vector& half) {
        const auto b = Phy::BoundBox(Vector(half.x, half.y, half.z, 0), m);
        box[0] = b.min;
        box[1] = b.max;
    };
    switch (s->kind) {
    case RD::kBox: oriented(s->params); return;
    case RD::kSphere: Phy::SphereBounds(*s, m, box[0], box[1]); return;
    case RD::kCapsule: Phy::CapsuleBounds(*s, m, box[0], box[1]); return;  // about its centre
    // The second parameter is the full height, so radius 1 and height 4 give half sizes (1, 2, 1).
    // The result bounds the box around the cylinder and can be larger than the cylinder itself
    // once it is tilted.
    case RD::kCylinder: oriented(Vector(s->params.x, s->params.y / 2, s->params.x, 0)); return;
    case RD::kEllipse: {
        // Exact: per world axis, the length of the radii-scaled column.
        float half[3];
        // With radii (2, 1, 1) turned 45 degrees about z, the x half size is sqrt(1.414² + 0.707²)
        // = 1.58, where bounding the surrounding box would give 2.12.
        for (int j = 0; j < 3; ++j) {
            float sum = 0.0f;
            for (int i = 0; i < 3; ++i) {
                const float v = s->params[i] * m[i][j];
                sum += v * v;
            }
            half[j] = std::sqrt(sum);
        }
        const Vector& t = m[3];
        box[0] = Vector(t.x - half[0], t.y - half[1], t.z - half[2], 1.0f);
        box[1] = Vector(t.x + half[0], t.y + half[1], t.z + half[2], 1.0f);
        return;
    }
    case RD::kHemiSphere: Phy::HemiSphereBounds(*s, m, box[0], box[1]); return;  // -0.375 to +0.625 of y
    default: return;
    }
}

// Joins the bounds of the body's shapes in world space. A null body, or one without shapes, leaves
// both vectors NaN.
void ComputeBodyBounds(Vector box[2], const ::Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* body) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    box[0] = box[1] = Vector(nan, nan, nan, nan);
    if (!body) return;
    const Matrix44 bodyMatrix = body->GetMatrix();
    for (const Shape* shape = body->GetFirstShape(); shape; shape = shape->GetNext()) {
        const auto* s = shape->GetShapeData();
        if (!s) continue;
        Matrix44 world;
        // The shape's local pose applies first, then the body's matrix.
        bodyMatrix.multiply(world, s->local);
        Vector b[2];
        ComputeShapeBounds(shape, world, b);
        // Packed minimum and maximum: a NaN on either side gives the shape's value.
        for (int a = 0; a < 4; ++a) {
            box[0][a] = (std::isnan(box[0][a]) || std::isnan(b[0][a])) ? b[0][a] : std::min(box[0][a], b[0][a]);
            box[1][a] = (std::isnan(box[1][a]) || std::isnan(b[1][a])) ? b[1][a] : std::max(box[1][a], b[1][a]);
        }
    }
}

::Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* CreateTriangleMeshBody(
    ::Varn::Kiva::Engine::Kinet::RigidDynamics::World* world, const ByteArray& bytes) {
    if (!world || bytes.IsEmpty()) return nullptr;
    auto* body = world->CreateRigidBody();
    if (!body) return nullptr;
    Shape* shape = body->AddTriangleMeshShape(bytes.GetData(), nullptr, Vector(1, 1, 1, 0), nullptr, bytes.GetCount());
    // A shape without mesh data means the bytes did not become a mesh. The body is deleted then,
    // so the caller gets either a body with its mesh or null.
    if (!shape || !shape->GetShapeData() || !shape->GetShapeData()->meshData) {
        delete body;
        return nullptr;
    }
    return body;
}

// Checks the input, then builds and stores the block. Rejected input leaves out empty, but
// exceeding a tree limit returns false with the bytes already stored, so the result must be tested
// and not the size of out.
bool BuildTriangleMeshGrid(ByteArray& out, const Vector* vertices, std::uint32_t vertexCount,
                           const std::uint16_t* indices, std::uint32_t indexCount, const std::uint16_t* attributes,
                           const MeshItem* items, std::uint32_t itemCount) {
    out.Resize(0);
    // Triangle ids are 16-bit, and every index must name a vertex.
    const std::uint32_t triangles = indexCount / 3;
    // 65536 triangles are allowed because the ids then run from 0 to 65535. The item count has a
    // 16-bit header field.
    if (!vertices || !indices || triangles == 0 || triangles > kMaxTriangles || itemCount > 0xFFFF) return false;
    for (std::uint32_t i = 0; i < 3 * triangles; ++i)
        if (indices[i] >= vertexCount) return false;
    Bytes b;
    // One or two indices left over after the last whole triangle are dropped.
    const bool ok = BuildGrid(b, vertices, vertexCount, indices, 3 * triangles, attributes, items, itemCount);
    return Store(out, b) && ok;
}

// Builds a collection on its own, outside a grid. The caller supplies what BuildGrid otherwise
// prepares: one id per triangle and a table of 8-byte rows that covers all those ids. The computed
// box is not handed back, though the header contains it.
bool BuildTriangleTreeCollection(ByteArray& out, const Vector* vertices, const std::uint16_t* indices,
                                 std::uint32_t indexCount, const std::uint16_t* ids, const unsigned char* triangleTable) {
    Bytes b;
    float lo[3], hi[3];
    const bool ok = BuildCollection(b, vertices, indices, indexCount, ids, triangleTable, lo, hi);
    return Store(out, b) && ok;
}

bool BuildTriangleTree(ByteArray& out, const Vector* vertices, const std::uint16_t* indices, const std::uint16_t* ids,
                       std::uint32_t indexCount, const unsigned char* triangleTable, bool useGivenBox,
                       const Vector box[2]) {
    out.Resize(0);
    // Node numbers are 16-bit; a tree this large would break the size limit long before.
    if (!vertices || !indices || !ids || indexCount < 3 || indexCount / 3 > 16384) return false;
    Bytes b;
    const float lo[4] = {box ? box[0].x : 0, box ? box[0].y : 0, box ? box[0].z : 0, box ? box[0].w : 0};
    const float hi[4] = {box ? box[1].x : 0, box ? box[1].y : 0, box ? box[1].z : 0, box ? box[1].w : 0};
    // Asking for the given box without passing one falls back to the box of the used vertices.
    const bool given = useGivenBox && box;
    const bool ok = BuildTree(b, vertices, indices, ids, indexCount, triangleTable, given ? lo : nullptr,
                              given ? hi : nullptr, 0);
    return Store(out, b) && ok;
}

// The sign of an extent does not matter, but an extent of 1e-4 or less, or no chosen face, gives
// false and an empty out.
bool BuildBoxMesh(ByteArray& out, const Vector& halfExtents, bool bottom, bool top, bool sides) {
    out.Resize(0);
    const float hx = std::fabs(halfExtents.x), hy = std::fabs(halfExtents.y), hz = std::fabs(halfExtents.z);
    if (!(bottom || top || sides) || hx <= 1e-4f || hy <= 1e-4f || hz <= 1e-4f) return false;
    // The bits of a vertex number give its corner: bit 0 is +x, bit 1 is -z and bit 2 is -y, so
    // vertex 5 is (hx, -hy, hz).
    const Vector v[8] = {{-hx, hy, hz, 1}, {hx, hy, hz, 1}, {-hx, hy, -hz, 1}, {hx, hy, -hz, 1},
                         {-hx, -hy, hz, 1}, {hx, -hy, hz, 1}, {-hx, -hy, -hz, 1}, {hx, -hy, -hz, 1}};
    // In all three lists the corners a, b, c turn so that (b - a) x (c - a) points into the box.
    // Added or changed faces must keep that turn.
    static const std::uint16_t kTop[] = {1, 0, 2, 2, 3, 1};
    static const std::uint16_t kSides[] = {2, 0, 4, 4, 6, 2, 0, 1, 5, 5, 4, 0, 1, 3, 7, 7, 5, 1, 3, 2, 6, 6, 7, 3};
    static const std::uint16_t kBottom[] = {7, 6, 4, 4, 5, 7};
    std::vector<std::uint16_t> idx;
    if (top) idx.insert(idx.end(), std::begin(kTop), std::end(kTop));
    if (sides) idx.insert(idx.end(), std::begin(kSides), std::end(kSides));
    if (bottom) idx.insert(idx.end(), std::begin(kBottom), std::end(kBottom));
    return BuildTriangleMeshGrid(out, v, 8, idx.data(), std::uint32_t(idx.size()), nullptr, nullptr, 0);
}

bool BuildCylinderMesh(ByteArray& out, float radius, float height, std::uint32_t segments, bool bottom, bool top,
                       bool sides) {
    out.Resize(0);
    // Just the low 16 bits of segments count, so 65539 makes a cylinder of 3 segments.
    const std::uint32_t n = segments & 0xFFFF;
    // 2n + 1 must fit the 16-bit index list.
    if (!(bottom || top || sides) || n <= 2 || n > 32767) return false;
    // Vertices 0 to n - 1 are the upper ring, n to 2n - 1 the lower ring, 2n the upper centre and
    // 2n + 1 the lower centre. The centres are stored even without caps; they do not affect the
    // grid's box, which follows the used vertices.
    std::vector<Vector> v(2 * n + 2);
    const float step = 6.2831853f / float(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const float t = float(i) * step, c = radius * std::cos(t), s = radius * std::sin(t);
        v[i] = Vector(c, height / 2, s, 1.0f);
        v[n + i] = Vector(c, -height / 2, s, 1.0f);
    }
    v[2 * n] = Vector(0, height / 2, 0, 1.0f);
    v[2 * n + 1] = Vector(0, -height / 2, 0, 1.0f);
    std::vector<std::uint16_t> idx;
    auto tri = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        idx.push_back(std::uint16_t(a));
        idx.push_back(std::uint16_t(b));
        idx.push_back(std::uint16_t(c));
    };
    // The last segment joins back to vertex 0, so the seam shares its vertices and leaves no gap.
    auto next = [n](std::uint32_t i) { return i + 1 == n ? 0 : i + 1; };
    if (sides)
        for (std::uint32_t j = 0; j < n; ++j) {
            // Two triangles per segment, turned inward like those of the box for a positive radius
            // and height; the caps below follow suit.
            tri(n + j, n + next(j), j);
            tri(n + next(j), next(j), j);
        }
    if (top)
        for (std::uint32_t j = 0; j < n; ++j) tri(2 * n, j, next(j));
    if (bottom)
        for (std::uint32_t j = 0; j < n; ++j) tri(2 * n + 1, n + next(j), n + j);
    // A cylinder with all parts has 4n triangles, so above 16384 segments the triangle limit of
    // the grid builder makes the result false.
    return BuildTriangleMeshGrid(out, v.data(), std::uint32_t(v.size()), idx.data(), std::uint32_t(idx.size()),
                                 nullptr, nullptr, 0);
}

}  // namespace Varn::Kiva::Engine::Lay::Default::External::Kinet::CollisionUtils
