// Mesh collision binaries: the layout's builders against the physics library's check and walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/MeshBinary.h>
#include <Kiva/Engine/Lay/Default/External/Kinet/CollisionUtils.h>

#include "LayoutTestSupport.h"

namespace {

namespace CU = Varn::Kiva::Engine::Lay::Default::External::Kinet::CollisionUtils;
namespace Phy = Varn::Kiva::Engine::Kinet::RigidDynamics::Detail;
namespace K = Varn::Kiva::Engine::Kinet;
using CU::Vector;

// Builds triangle mesh binaries with the layout's builders and holds them against the physics
// library's own check and walks. Build turns a Mesh into bytes, CheckGridBinary judges them, and
// Walk collects the triangle ids a box query gives; the later tests do the same through shapes in
// a world. Many tests read or patch fields by byte offset, following offsets stored in the header
// to the tables, so they depend on the exact binary layout. Library messages gather in one string
// through the handler the fixture installs, and a test clears it when it needs the messages of a
// single check.
struct Messages : K::Base::Misc::IMessageHandler {
    int Output(const char* text, int) override {
        all += text;
        return 1;
    }
    std::string all;
};

// Copies the bytes out, because a field's address need not be aligned for T. There is no range
// check: the caller keeps at + sizeof(T) within the bytes.
template <typename T>
T Get(const std::vector<unsigned char>& b, std::size_t at) {
    T v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}
// T decides how many bytes are written, so calls name it: a plain 0 would be taken as an int and
// overwrite four bytes where a 16-bit field has two.
template <typename T>
void Set(std::vector<unsigned char>& b, std::size_t at, T v) {
    std::memcpy(b.data() + at, &v, sizeof v);
}

// A plain triangle list in which Add shares no vertices, so triangle t made by Add owns vertices
// 3t to 3t + 2. With 16-bit indices that leaves room for 21845 added triangles.
struct Mesh {
    std::vector<Vector> vertices;
    std::vector<std::uint16_t> indices;
    std::uint32_t Triangles() const { return std::uint32_t(indices.size() / 3); }
    void Add(const Vector& a, const Vector& b, const Vector& c) {
        for (const Vector* v : {&a, &b, &c}) {
            // Taken before the push, when the size is still the place the new vertex is about to
            // get.
            indices.push_back(std::uint16_t(vertices.size()));
            vertices.push_back(*v);
        }
    }
};

// Scatters corners up to size from a centre on each axis, so extent 20 and size 2 keep coordinates
// within 22. The same seed can give other numbers under another standard library, so tests compare
// with the returned mesh and not with fixed coordinates.
Mesh RandomMesh(std::mt19937& rng, int triangles, float extent, float size) {
    std::uniform_real_distribution<float> at(-extent, extent), d(-size, size);
    Mesh m;
    for (int t = 0; t < triangles; ++t) {
        const Vector c(at(rng), at(rng), at(rng), 1.0f);
        m.Add(Vector(c.x + d(rng), c.y + d(rng), c.z + d(rng), 1), Vector(c.x + d(rng), c.y + d(rng), c.z + d(rng), 1),
              Vector(c.x + d(rng), c.y + d(rng), c.z + d(rng), 1));
    }
    return m;
}

class CollisionMeshTest : public laytest::LayMemoryFixture {
protected:
    void SetUp() override {
        // The base fixture goes up first and comes down last, so the layout memory is there for
        // whatever the tests build in it.
        LayMemoryFixture::SetUp();
        K::SetMessageHandler(&messages);
    }
    void TearDown() override {
        // The library was given a pointer to a member of this fixture, so it has to be taken back
        // before the fixture goes.
        K::SetMessageHandler(nullptr);
        LayMemoryFixture::TearDown();
    }
    std::vector<unsigned char> Build(const Mesh& m, const std::uint16_t* attributes = nullptr,
                                     const CU::MeshItem* items = nullptr, std::uint32_t itemCount = 0) {
        // The result is copied into a std::vector, which tests can patch and compare freely once
        // the builder's array is gone.
        CU::ByteArray out;
        EXPECT_TRUE(CU::BuildTriangleMeshGrid(out, m.vertices.data(), std::uint32_t(m.vertices.size()),
                                              m.indices.data(), std::uint32_t(m.indices.size()), attributes, items,
                                              itemCount));
        return std::vector<unsigned char>(out.begin(), out.end());
    }
    static std::vector<unsigned char> Copy(const CU::ByteArray& a) { return {a.begin(), a.end()}; }
    // Triangles the grid and tree walks give for a box, each as often as it is given.
    static std::multiset<int> Walk(const std::vector<unsigned char>& b, const Vector& lo, const Vector& hi) {
        std::multiset<int> got;
        Phy::GridWalk grid;
        // Three levels: the grid gives the collections listed in the cells the box touches, a
        // collection holds one or more trees, and a tree gives triangle ids.
        Phy::BeginGridWalk(grid, b.data(), lo, hi);
        while (const unsigned char* c = Phy::NextGridCollection(grid)) {
            for (std::uint32_t t = 0; t < Phy::TreeCount(c); ++t) {
                Phy::TreeWalkCursor cur;
                // False when the tree has nothing to visit, as when the box misses the tree's own
                // box; the cursor is then not stepped.
                if (!Phy::BeginTreeWalk(cur, c, t, lo, hi)) continue;
                std::uint16_t id;
                while (Phy::NextTreeTriangle(cur, id)) got.insert(id);
            }
        }
        return got;
    }
    Messages messages;
};

// ---- Builders ---------------------------------------------------------------------------------

TEST_F(CollisionMeshTest, BuiltBinaryPassesTheCheckAndReadsBackItsTriangles) {
    std::mt19937 rng(7);
    const Mesh m = RandomMesh(rng, 300, 20.0f, 2.0f);
    std::vector<std::uint16_t> attributes(m.Triangles());
    // The attributes cycle through 0x10, 0x11, 0x12 and 0x13, and the header fields at 104 and 106
    // are expected to hold the two ends of that range.
    for (std::size_t t = 0; t < attributes.size(); ++t) attributes[t] = std::uint16_t(0x10 | (t % 4));
    const char payload[] = "attribute table";
    // sizeof counts the terminating zero, so 16 bytes are stored and the payload can be read back
    // as a C string.
    const CU::MeshItem item{30, sizeof payload, payload};
    const std::vector<unsigned char> b = Build(m, attributes.data(), &item, 1);
    ASSERT_TRUE(Phy::CheckGridBinary(b.data(), b.size())) << messages.all;
    // The literal has seven characters; comparing eight takes in its terminating zero.
    EXPECT_EQ(std::memcmp(b.data(), "PHB.GBD", 8), 0);
    EXPECT_EQ(Get<std::uint32_t>(b, 8), b.size());
    EXPECT_EQ(Get<std::uint16_t>(b, 12), 530);
    EXPECT_EQ(Get<std::uint16_t>(b, 104), 0x10);
    EXPECT_EQ(Get<std::uint16_t>(b, 106), 0x13);
    ASSERT_EQ(Phy::GridTriangleCount(b.data()), m.Triangles());
    for (std::uint32_t t = 0; t < m.Triangles(); ++t) {
        Vector corners[3];
        std::uint16_t attribute;
        // Ids follow the input order, so t names the same triangle in the binary and in the mesh.
        Phy::GetGridTriangle(b.data(), std::uint16_t(t), corners, &attribute);
        EXPECT_EQ(attribute, attributes[t]);
        for (int k = 0; k < 3; ++k) {
            const Vector& v = m.vertices[m.indices[3 * t + k]];
            // Exact comparison is right here: the vertices are stored as given, and only the
            // trees' boxes are quantised.
            EXPECT_EQ(corners[k].x, v.x);
            EXPECT_EQ(corners[k].y, v.y);
            EXPECT_EQ(corners[k].z, v.z);
            EXPECT_EQ(corners[k].w, 1.0f);
        }
    }
    // The item sits on a 128-byte boundary with its kind and size.
    const std::uint32_t offset = Get<std::uint32_t>(b, Get<std::uint32_t>(b, 120));
    // Header words 112, 116 and 120 give the places of the tables of item kinds, sizes and
    // offsets, so reaching the item takes two reads.
    EXPECT_EQ(offset % 128, 0u);
    EXPECT_EQ(Get<std::uint16_t>(b, Get<std::uint32_t>(b, 112)), 30);
    EXPECT_EQ(Get<std::uint32_t>(b, Get<std::uint32_t>(b, 116)), sizeof payload);
    EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + offset), payload);
    EXPECT_TRUE(messages.all.empty()) << messages.all;
}

TEST_F(CollisionMeshTest, FlatMeshGetsPositiveGridAndTreeHeight) {
    Mesh m;
    m.Add(Vector(0, 2, 0, 1), Vector(10, 2, 0, 1), Vector(0, 2, 10, 1));
    m.Add(Vector(10, 2, 0, 1), Vector(10, 2, 10, 1), Vector(0, 2, 10, 1));
    const std::vector<unsigned char> b = Build(m);
    Vector lo, hi;
    Phy::GetGridBox(b.data(), lo, hi);
    // The flat axis is padded on both sides by 1e-4 of the half width 5, which makes the height
    // 0.001. The padding is even, so the middle stays at y 2 and the two ends still add up to 4.
    EXPECT_NEAR(hi.y - lo.y, 2 * 1e-4f * 5.0f, 1e-6f);
    EXPECT_NEAR(lo.y + hi.y, 4.0f, 1e-6f);
    const unsigned char* data = b.data() + Get<std::uint32_t>(b, 44);
    for (std::uint32_t c = 0; c < Get<std::uint32_t>(b, 52); ++c) {
        // Word 44 leads to the data area, word 52 counts the collections, and word 36 leads to a
        // table of 16-byte entries. An entry starts with its collection's offset from the data
        // area.
        const unsigned char* col = data + Get<std::uint32_t>(b, Get<std::uint32_t>(b, 36) + 16 * c);
        const unsigned char* tree = Phy::GetTree(col, 0);
        float tlo[4], thi[4];
        // A tree keeps the low corner of its box at 32 and the high corner at 48, four floats
        // each.
        std::memcpy(tlo, tree + 32, 16);
        std::memcpy(thi, tree + 48, 16);
        EXPECT_GT(thi[1] - tlo[1], 0.0f);
        // A tree's flat axis gets a hundredth of its x width, far more than the grid's own
        // padding: a tree 10 wide is about 0.1 high.
        EXPECT_NEAR(thi[1] - tlo[1], 0.01f * (thi[0] - tlo[0]), 1e-3f);
    }
}

TEST_F(CollisionMeshTest, CentroidOnTheGridMaximumLandsInTheLastCell) {
    Mesh m;
    m.Add(Vector(0, 0, 0, 1), Vector(1, 0, 0, 1), Vector(0, 1, 0, 1));
    // The cells along x run from 0 to 7 over a range of 0 to 8. A centroid at 8 would divide out
    // to cell 8, one past the last, so it has to be held to 7.
    m.Add(Vector(8, 0, 0, 1), Vector(8, 1, 0, 1), Vector(8, 0, 1, 1));  // centroid x on the maximum
    const std::vector<unsigned char> b = Build(m);
    ASSERT_EQ(Get<std::uint32_t>(b, 52), 2u);
    // Collection 1 holds triangle 1; the list of cell (7, 0, 0) starts with it.
    const std::uint32_t start = Get<std::uint32_t>(b, Get<std::uint32_t>(b, 20) + 4 * 7);
    // Word 20 leads to the cells' start positions, four bytes each, and word 28 to the lists, two
    // bytes per entry. A start counts entries, hence the factor 2.
    EXPECT_EQ(Get<std::uint16_t>(b, Get<std::uint32_t>(b, 28) + 2 * start), 1);
    EXPECT_EQ(Walk(b, Vector(7.9f, 0, 0, 1), Vector(8, 1, 1, 1)), std::multiset<int>{1});
}

TEST_F(CollisionMeshTest, EmptyCellListsNeighboursReachingIntoIt) {
    Mesh m;
    // One long triangle binned into cell x 0 but reaching far into cells 1 to 3.
    m.Add(Vector(0, 0, 0, 1), Vector(0.1f, 0, 0, 1), Vector(4, 0, 0.1f, 1));
    // This far triangle stretches the grid to 8 on each axis, which makes a cell 1 wide.
    m.Add(Vector(7.9f, 8, 8, 1), Vector(8, 8, 8, 1), Vector(8, 7.9f, 8, 1));
    const std::vector<unsigned char> b = Build(m);
    ASSERT_TRUE(Phy::CheckGridBinary(b.data(), b.size()));
    const std::uint32_t starts = Get<std::uint32_t>(b, 20), lists = Get<std::uint32_t>(b, 28);
    // Cell numbers rise along x first, so cell (2, 0, 0) is number 2 and its start lies 8 bytes
    // into the table.
    EXPECT_EQ(Get<std::uint16_t>(b, lists + 2 * Get<std::uint32_t>(b, starts + 4 * 2)), 0);  // cell (2, 0, 0)
    // 0xFFFF ends a list. No triangle reaches this cell, so its list starts at the terminator.
    EXPECT_EQ(Get<std::uint16_t>(b, lists + 2 * Get<std::uint32_t>(b, starts + 4 * 6)), 0xFFFF);  // (6, 0, 0)
    // Listed in four cells, returned once.
    EXPECT_EQ(Walk(b, Vector(0, 0, 0, 1), Vector(4, 0.5f, 0.5f, 1)), std::multiset<int>{0});
}

TEST_F(CollisionMeshTest, LeafOfFourAndTwoTreesForACellOf2049) {
    Mesh four;
    for (int i = 0; i < 4; ++i)
        four.Add(Vector(float(i), 0, 0, 1), Vector(float(i) + 0.5f, 0, 0, 1), Vector(float(i), 0, 0.5f, 1));
    std::vector<unsigned char> b = Build(four);
    // Four triangles spread over the x cells: one tree each. Put them in one cell instead.
    Mesh packed;
    for (int i = 0; i < 4; ++i)
        packed.Add(Vector(0.01f * i, 0, 0, 1), Vector(0.01f * i + 0.005f, 0, 0, 1), Vector(0.01f * i, 0, 0.005f, 1));
    // The triangle near 10 stretches the grid, making cells about 1.3 wide, so the four small
    // ones, which span less than 0.04, share the first cell.
    packed.Add(Vector(10, 10, 10, 1), Vector(10.5f, 10, 10, 1), Vector(10, 10.5f, 10, 1));
    b = Build(packed);
    const unsigned char* col = b.data() + Get<std::uint32_t>(b, 44);
    const unsigned char* tree = Phy::GetTree(col, 0);
    std::uint32_t nodes;
    std::uint16_t leaf;
    std::memcpy(&nodes, tree + 12, 4);
    // The nodes start 80 bytes into this tree, and the word at 14 in a node tells a leaf's run
    // from an inner node.
    std::memcpy(&leaf, tree + 80 + 14, 2);
    EXPECT_EQ(nodes, 1u);
    // The top two bits hold the count less one, so 3 stands for four triangles; the lower 14 bits
    // hold the first id position. The whole word is 0xC000.
    EXPECT_EQ(leaf >> 14, 3);
    EXPECT_EQ(leaf & 0x3FFF, 0);

    Mesh big;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> small(0.0f, 0.5f);
    for (int i = 0; i < 2049; ++i) {
        const float x = small(rng), z = small(rng);
        big.Add(Vector(x, 0, z, 1), Vector(x + 0.01f, 0, z, 1), Vector(x, 0.01f, z, 1));
    }
    // With the grid reaching 51, a cell is over 6 wide, so the 2049 triangles, which stay within
    // 0.51, fall into one cell and have to be split over two trees.
    big.Add(Vector(50, 50, 50, 1), Vector(51, 50, 50, 1), Vector(50, 51, 50, 1));
    b = Build(big);
    ASSERT_TRUE(Phy::CheckGridBinary(b.data(), b.size())) << messages.all;
    col = b.data() + Get<std::uint32_t>(b, 44);
    EXPECT_EQ(Phy::TreeCount(col), 2u);
    EXPECT_EQ(Phy::GetTree(col, 1)[29], 1);
    // The walk has to gather both trees to reach 2049, and the far triangle must not be among
    // them.
    EXPECT_EQ(Walk(b, Vector(-1, -1, -1, 1), Vector(1, 1, 1, 1)).size(), 2049u);
}

TEST_F(CollisionMeshTest, BoxAndCylinderMeshes) {
    CU::ByteArray out;
    struct Case {
        bool bottom, top, sides;
        std::uint32_t triangles;
    };
    // A box side is two triangles: the top alone gives 2, the four sides 8, and all six 12. The 8
    // corner vertices are stored whichever faces are left out.
    for (const Case& c : {Case{false, true, false, 2}, Case{false, false, true, 8}, Case{true, true, true, 12}}) {
        // A negative x size is accepted, while the near-zero y size further down is refused.
        ASSERT_TRUE(CU::BuildBoxMesh(out, Vector(-1, 2, 3, 0), c.bottom, c.top, c.sides));
        const std::vector<unsigned char> b = Copy(out);
        ASSERT_TRUE(Phy::CheckGridBinary(b.data(), b.size()));
        EXPECT_EQ(Phy::GridTriangleCount(b.data()), c.triangles);
        EXPECT_EQ(Phy::GridVertexCount(b.data()), 8u);
    }
    EXPECT_FALSE(CU::BuildBoxMesh(out, Vector(1, 1, 1, 0), false, false, false));
    EXPECT_FALSE(CU::BuildBoxMesh(out, Vector(1, 0.0001f, 1, 0), true, true, true));
    // A refused build leaves the array empty, although the loop above had filled it.
    EXPECT_EQ(out.GetCount(), 0u);

    ASSERT_TRUE(CU::BuildCylinderMesh(out, 1.0f, 2.0f, 3, true, true, true));
    std::vector<unsigned char> b = Copy(out);
    ASSERT_TRUE(Phy::CheckGridBinary(b.data(), b.size()));
    // Three segments give three rim vertices at each end and a centre for each cap, 2 * 3 + 2 = 8.
    // The triangles are 3 for each cap and 6 for the sides, 12 in all.
    EXPECT_EQ(Phy::GridVertexCount(b.data()), 8u);
    EXPECT_EQ(Phy::GridTriangleCount(b.data()), 12u);
    Vector corners[3];
    Phy::GetGridTriangle(b.data(), 6, corners, nullptr);  // first top triangle: centre, 0, 1
    EXPECT_EQ(corners[0].x, 0.0f);
    // Height 2 is centred on the origin, so the top lies at y 1; the first rim point lies at the
    // radius, x 1.
    EXPECT_EQ(corners[0].y, 1.0f);
    EXPECT_FLOAT_EQ(corners[1].x, 1.0f);
    // Fewer than three segments, or no face at all, gives no mesh.
    EXPECT_FALSE(CU::BuildCylinderMesh(out, 1.0f, 2.0f, 2, true, true, true));
    EXPECT_FALSE(CU::BuildCylinderMesh(out, 1.0f, 2.0f, 8, false, false, false));
}

TEST_F(CollisionMeshTest, MeshesPastSixteenBitIdsAreRefused) {
    CU::ByteArray out;
    // Filled first, so that the empty array after the refusal shows the old content was cleared.
    ASSERT_TRUE(CU::BuildBoxMesh(out, Vector(1, 1, 1, 0), true, true, true));
    Mesh huge;
    huge.vertices = {Vector(0, 0, 0, 1), Vector(1, 0, 0, 1), Vector(0, 1, 0, 1)};
    // All 70000 triangles use the same three vertices, so it is the triangle ids that outgrow 16
    // bits and not the vertex indices.
    for (int t = 0; t < 70000; ++t) huge.indices.insert(huge.indices.end(), {0, 1, 2});
    EXPECT_FALSE(CU::BuildTriangleMeshGrid(out, huge.vertices.data(), 3, huge.indices.data(),
                                           std::uint32_t(huge.indices.size()), nullptr, nullptr, 0));
    EXPECT_EQ(out.GetCount(), 0u);
    ASSERT_TRUE(CU::BuildBoxMesh(out, Vector(1, 1, 1, 0), true, true, true));
    // Here the vertices outgrow 16 bits: two rims of 40000 points alone make 80000.
    EXPECT_FALSE(CU::BuildCylinderMesh(out, 1.0f, 1.0f, 40000, true, true, true));
    EXPECT_EQ(out.GetCount(), 0u);
    // Three vertices allow the indices 0 to 2, so 3 is the first one out of range.
    const std::uint16_t pastTheEnd[] = {0, 1, 3};
    EXPECT_FALSE(CU::BuildTriangleMeshGrid(out, huge.vertices.data(), 3, pastTheEnd, 3, nullptr, nullptr, 0));
}

// ---- Walks -------------------------------------------------------------------------------------

TEST_F(CollisionMeshTest, LeafWordGivesItsRunOfTriangleIds) {
    // Eight triangles in one cell: one tree of two leaves over eight ids.
    Mesh packed;
    for (int i = 0; i < 8; ++i)
        packed.Add(Vector(0.01f * i, 0, 0, 1), Vector(0.01f * i + 0.005f, 0, 0, 1), Vector(0.01f * i, 0, 0.005f, 1));
    packed.Add(Vector(10, 10, 10, 1), Vector(10.5f, 10, 10, 1), Vector(10, 10.5f, 10, 1));
    std::vector<unsigned char> b = Build(packed);
    // Kept as an offset and not a pointer, so that Get and Set can use it.
    const std::size_t tree = std::size_t(Phy::GetTree(b.data() + Get<std::uint32_t>(b, 44), 0) - b.data());
    ASSERT_EQ(Get<std::uint32_t>(b, tree + 20), 8u);
    // Offsets inside a tree count from the tree's own start: word 16 leads to its nodes, word 20
    // counts its ids and word 24 leads to them.
    const std::size_t nodes = tree + Get<std::uint32_t>(b, tree + 16), ids = tree + Get<std::uint32_t>(b, tree + 24);
    // Inner nodes carry 0xFFFF in the word at 14, so the loop stops at the first leaf, which is
    // also the first one the walk reaches.
    std::size_t first = 0;
    while (Get<std::uint16_t>(b, nodes + 16 * first + 14) == 0xFFFF) ++first;
    // 0x8005: three triangles (bits 14 to 15 hold count - 1) from id position 5.
    Set<std::uint16_t>(b, nodes + 16 * first + 14, 0x8005);
    ASSERT_TRUE(Phy::CheckGridBinary(b.data(), b.size())) << messages.all;
    Phy::TreeWalkCursor cur;
    ASSERT_TRUE(Phy::BeginTreeWalk(cur, b.data() + Get<std::uint32_t>(b, 44), 0, Vector(-1, -1, -1, 1),
                                   Vector(1, 1, 1, 1)));
    for (std::size_t k = 5; k < 8; ++k) {
        std::uint16_t id;
        ASSERT_TRUE(Phy::NextTreeTriangle(cur, id));
        // The leaf names positions 5, 6 and 7, but the walk answers with the triangle ids stored
        // there, so the expected value is read from the id table.
        EXPECT_EQ(id, Get<std::uint16_t>(b, ids + 2 * k)) << k;
    }
    // 0xC006 would run past the eight ids.
    Set<std::uint16_t>(b, nodes + 16 * first + 14, 0xC006);
    // A count of four from position 6 would need positions 6 to 9, and the last one is 7.
    EXPECT_FALSE(Phy::CheckGridBinary(b.data(), b.size()));
}

TEST_F(CollisionMeshTest, WalkFindsEveryTriangleWhoseBoxMeetsTheQuery) {
    std::mt19937 rng(11);
    const Mesh m = RandomMesh(rng, 3000, 50.0f, 1.5f);
    const std::vector<unsigned char> b = Build(m);
    ASSERT_TRUE(Phy::CheckGridBinary(b.data(), b.size()));
    // Queries start up to 60 from the origin while the mesh ends by 51.5, so some miss it
    // altogether. Sizes go down to 0, which makes the box nearly a point.
    std::uniform_real_distribution<float> at(-60.0f, 60.0f), size(0.0f, 8.0f);
    for (int q = 0; q < 200; ++q) {
        const Vector lo(at(rng), at(rng), at(rng), 1);
        const Vector hi(lo.x + size(rng), lo.y + size(rng), lo.z + size(rng), 1);
        const std::multiset<int> got = Walk(b, lo, hi);
        for (std::uint32_t t = 0; t < m.Triangles(); ++t) {
            // Starts turned inside out, so the first corner sets both ends.
            float tlo[3] = {1e30f, 1e30f, 1e30f}, thi[3] = {-1e30f, -1e30f, -1e30f};
            for (int k = 0; k < 3; ++k)
                for (int a = 0; a < 3; ++a) {
                    tlo[a] = std::min(tlo[a], m.vertices[m.indices[3 * t + k]][a]);
                    thi[a] = std::max(thi[a], m.vertices[m.indices[3 * t + k]][a]);
                }
            // Touching counts as meeting, since the comparisons include equality.
            const bool meets = tlo[0] <= hi.x && thi[0] >= lo.x && tlo[1] <= hi.y && thi[1] >= lo.y &&
                               tlo[2] <= hi.z && thi[2] >= lo.z;
            // The walk is a coarse test. It must give a triangle whose box meets the query exactly
            // once, even when its collection is listed in several cells; it may also give near
            // misses, because the quantised boxes are wider, but not twice. Callers still have to
            // test the triangle itself.
            if (meets) EXPECT_EQ(got.count(int(t)), 1u) << "query " << q << " triangle " << t;
            else EXPECT_LE(got.count(int(t)), 1u);
        }
    }
}

TEST_F(CollisionMeshTest, QueryOutsideTheGridVisitsTheBorderCells) {
    CU::ByteArray out;
    ASSERT_TRUE(CU::BuildBoxMesh(out, Vector(1, 1, 1, 0), true, true, true));
    const std::vector<unsigned char> b = Copy(out);
    // Far beyond +x: the clamp puts the query in the last x cells, where the +x side lies.
    std::multiset<int> got = Walk(b, Vector(50, -0.5f, -0.5f, 1), Vector(60, 0.5f, 0.5f, 1));
    EXPECT_TRUE(got.empty());  // the trees' boxes still miss the query
    Phy::GridWalk grid;
    Phy::BeginGridWalk(grid, b.data(), Vector(50, -0.5f, -0.5f, 1), Vector(60, 0.5f, 0.5f, 1));
    // Both ends of the query, 50 and 60, are held to the last cell, 7.
    EXPECT_EQ(grid.lo[0], 7);
    EXPECT_EQ(grid.hi[0], 7);
    // The grid step alone does not rule out a far query: it still hands over a collection, and the
    // tree's box test is what ends the walk above.
    EXPECT_NE(Phy::NextGridCollection(grid), nullptr);
}

// ---- Damaged binaries --------------------------------------------------------------------------

TEST_F(CollisionMeshTest, DamagedBinariesAreRefusedWithTheirMessage) {
    std::mt19937 rng(5);
    Mesh m = RandomMesh(rng, 60, 5.0f, 1.0f);
    const char payload[] = "items";
    const CU::MeshItem item{30, sizeof payload, payload};
    const std::vector<unsigned char> good = Build(m, nullptr, &item, 1);
    ASSERT_TRUE(Phy::CheckGridBinary(good.data(), good.size()));
    // These positions are read once from the sound binary and hold for the copies too, since a
    // copy has the same layout until it is damaged.
    const std::uint32_t starts = Get<std::uint32_t>(good, 20), lists = Get<std::uint32_t>(good, 28);
    const std::uint32_t table = Get<std::uint32_t>(good, 36), data = Get<std::uint32_t>(good, 44);
    const std::uint32_t col0 = data + Get<std::uint32_t>(good, table);
    // Word 52 of a collection leads to its table of tree offsets, whose first entry leads to tree
    // 0. Both count from the collection's start.
    const std::uint32_t tree0 = col0 + Get<std::uint32_t>(good, col0 + Get<std::uint32_t>(good, col0 + 52));
    const std::uint32_t ids = tree0 + Get<std::uint32_t>(good, tree0 + 24);
    const std::uint32_t nodes = tree0 + Get<std::uint32_t>(good, tree0 + 16);
    const std::uint32_t triangles = Get<std::uint32_t>(good, 96);
    // The check words a fault in the grid's own tables differently from one inside a collection,
    // so the text shows which level refused the bytes.
    const std::string grid = "GridBinary is not valid", collection = "AABBTreeBinaryCollectionHeader is not valid";
    struct Case {
        const char* name;
        std::function<void(std::vector<unsigned char>&)> damage;
        std::string message;
    };
    // The damage functions capture the offsets by reference, so they have to be used within this
    // test.
    const std::vector<Case> cases = {
        {"cell start past the list", [&](auto& b) { Set<std::uint32_t>(b, starts + 8, 1u << 20); }, grid},
        {"run without terminator",
         [&](auto& b) {
             // Overwrites the whole list area, whose length in bytes is word 32, so that no 0xFFFF
             // is left to end a run.
             for (std::uint32_t e = lists; e < lists + Get<std::uint32_t>(b, 32); e += 2) Set<std::uint16_t>(b, e, 0);
         },
         grid},
        {"collection number 600",
         [&](auto& b) { Set<std::uint16_t>(b, lists + 2 * Get<std::uint32_t>(b, starts), 600); }, grid},
        {"collection past the end", [&](auto& b) { Set<std::uint32_t>(b, table, 0x7FFFFFF0u); }, grid},
        {"tree offset past the end",
         [&](auto& b) { Set<std::uint32_t>(b, col0 + Get<std::uint32_t>(b, col0 + 52), 0x100000u); }, collection},
        {"escape pointing back", [&](auto& b) { Set<std::uint16_t>(b, nodes + 6, 0); }, collection},
        {"leaf entry past the ids",
         [&](auto& b) {
             const std::uint32_t n = Get<std::uint32_t>(b, tree0 + 12);
             for (std::uint32_t k = 0; k < n; ++k)
                 if (Get<std::uint16_t>(b, nodes + 16 * k + 14) != 0xFFFF) {
                     // 0x3FFF reads as one triangle at position 16383, far past the ids of a
                     // 60-triangle mesh. Changing the first leaf is enough, so the loop then
                     // stops.
                     Set<std::uint16_t>(b, nodes + 16 * k + 14, 0x3FFF);
                     break;
                 }
         },
         collection},
        {"triangle past the table", [&](auto& b) { Set<std::uint16_t>(b, ids, std::uint16_t(triangles)); }, collection},
        {"vertex past the array",
         [&](auto& b) { Set<std::uint16_t>(b, Get<std::uint32_t>(b, 96) + 2, std::uint16_t(Get<std::uint32_t>(b, 60))); },
         grid},
        {"item past the end", [&](auto& b) { Set<std::uint32_t>(b, Get<std::uint32_t>(b, 120), std::uint32_t(b.size())); },
         grid},
        {"vertex array past the end", [&](auto& b) { Set<std::uint32_t>(b, 60, 0x40000000u); }, grid},
        // The walk quantises against the tree's box: a box it cannot divide by is refused.
        {"tree box not a number", [&](auto& b) { Set<float>(b, tree0 + 36, std::nanf("")); }, collection},
        {"tree box of no width", [&](auto& b) { Set<float>(b, tree0 + 48, Get<float>(b, tree0 + 32)); }, collection},
        // The walks read nodes in place as 16-byte records.
        {"nodes off their 16-byte boundary", [&](auto& b) { Set<std::uint32_t>(b, tree0 + 16, 88u); }, collection},
    };
    for (const Case& c : cases) {
        // Starts from the sound bytes each time, so one case's damage does not reach the next.
        std::vector<unsigned char> b = good;
        c.damage(b);
        // Cleared just before the check, so the text searched below belongs to this case alone.
        messages.all.clear();
        EXPECT_FALSE(Phy::CheckGridBinary(b.data(), b.size())) << c.name;
        EXPECT_NE(messages.all.find(c.message), std::string::npos) << c.name << ": " << messages.all;
    }
    // A sound binary placed off a 16-byte boundary.
    std::vector<Vector> aligned(good.size() / sizeof(Vector) + 2);
    // The vector's storage begins on a 16-byte boundary, so adding 8 moves the binary off it. The
    // spare elements leave room for the shift.
    unsigned char* shifted = reinterpret_cast<unsigned char*>(aligned.data()) + 8;
    std::memcpy(shifted, good.data(), good.size());
    messages.all.clear();
    EXPECT_FALSE(Phy::CheckGridBinary(shifted, good.size()));
    EXPECT_NE(messages.all.find(grid), std::string::npos);
    std::memcpy(aligned.data(), good.data(), good.size());
    // The same bytes pass at the aligned start, so it was the placement alone that was refused.
    EXPECT_TRUE(Phy::CheckGridBinary(aligned.data(), good.size()));
    // Too short for its own header, and cut short.
    EXPECT_FALSE(Phy::CheckGridBinary(good.data(), 100));
    // The header is whole here, but the tables it points to are cut off.
    EXPECT_FALSE(Phy::CheckGridBinary(good.data(), good.size() / 2));
}

TEST_F(CollisionMeshTest, AWrongVersionIsNoPartOfTheCheckOrOfTheLayoutsWalk) {
    CU::ByteArray out;
    ASSERT_TRUE(CU::BuildBoxMesh(out, Vector(1, 1, 1, 0), true, true, true));
    std::vector<unsigned char> b = Copy(out);
    // Builders write 530 here, as an earlier test shows; 529 stands for a binary of another
    // version.
    Set<std::uint16_t>(b, 12, 529);
    const std::uint32_t collection = Get<std::uint32_t>(b, 44) + Get<std::uint32_t>(b, Get<std::uint32_t>(b, 36));
    Set<std::uint16_t>(b, collection + 8, 255);
    EXPECT_TRUE(Phy::CheckGridBinary(b.data(), b.size()));
    EXPECT_FALSE(Walk(b, Vector(-2, -2, -2, 1), Vector(2, 2, 2, 1)).empty());
    // Neither the check nor the walk says anything about the version, so a caller that cares has
    // to ask for the report itself.
    EXPECT_EQ(messages.all, "");
    // The detectors' and casts' report.
    Phy::ReportGridVersion(b.data());
    Phy::ReportCollectionVersion(b.data() + collection);
    EXPECT_NE(messages.all.find("MeshCachedDetector: GridBinary is not valid!!!"), std::string::npos);
    EXPECT_NE(messages.all.find("MeshCachedDetector: AABBTreeBinaryCollectionHeader is not valid!!!"),
              std::string::npos);
}

// ---- Walking a mesh shape in a world box -------------------------------------------------------

class MeshShapeWalkTest : public CollisionMeshTest {
protected:
    void SetUp() override {
        // The base goes first, so the message handler is in place before the world is made.
        CollisionMeshTest::SetUp();
        world = new Varn::Kiva::Engine::Kinet::RigidDynamics::World();
        ASSERT_TRUE(world->Initialize());
    }
    void TearDown() override {
        // The world goes while the message handler and the layout memory are still there.
        delete world;
        CollisionMeshTest::TearDown();
    }
    Varn::Kiva::Engine::Kinet::RigidDynamics::World* world = nullptr;
};

struct StopAfter : CU::ILayKinetTriangleMeshTriangleVisitor {
    // Answers false on the call that reaches the limit, which is how a visitor ends the walk. With
    // limit 2 the first call gives 1 < 2, true, and the second 2 < 2, false.
    bool Visit(const Vector*, const CU::Shape*, const CU::Matrix44&, std::uint16_t) override { return ++seen < limit; }
    int seen = 0, limit = 0;
};

TEST_F(MeshShapeWalkTest, BoxDetectorCollectsExactlyTheTrianglesOfABruteForceTest) {
    std::mt19937 rng(21);
    const Mesh m = RandomMesh(rng, 1500, 30.0f, 2.0f);
    CU::ByteArray bytes;
    ASSERT_TRUE(CU::BuildTriangleMeshGrid(bytes, m.vertices.data(), std::uint32_t(m.vertices.size()),
                                          m.indices.data(), std::uint32_t(m.indices.size()), nullptr, nullptr, 0));
    auto* body = world->CreateRigidBody();
    ASSERT_NE(body, nullptr);
    // Uneven, and negative in z, so the walk also has to cope with a mirrored mesh whose low and
    // high z trade places.
    const Vector scale(1.5f, 0.5f, -2.0f, 0);
    // The shape reads the mesh from the array's own memory, so bytes has to stay unchanged until
    // the body is deleted.
    CU::Shape* shape = body->AddTriangleMeshShape(bytes.GetData(), nullptr, scale, nullptr, bytes.GetCount());
    ASSERT_NE(shape->GetShapeData()->meshData, nullptr);
    CU::Matrix44 pose;  // turned about y by 0.6 rad and moved
    pose.setIdentity();
    const float c = std::cos(0.6f), s = std::sin(0.6f);
    // The rows hold where the local axes go: x to (c, 0, -s) and z to (s, 0, c). Row 3 is the
    // translation.
    pose[0] = Vector(c, 0, -s, 0);
    pose[2] = Vector(s, 0, c, 0);
    pose[3] = Vector(5, -3, 2, 1);
    // Gives the world corner k of triangle t. The scale comes first and the pose second; the other
    // way round, an uneven scale would skew the turned mesh.
    auto world_of = [&](std::uint32_t t, int k) {
        const Vector& v = m.vertices[m.indices[3 * t + k]];
        Vector w;
        pose.transformPoint(w, Vector(v.x * scale.x, v.y * scale.y, v.z * scale.z, 1));
        return w;
    };
    std::uniform_int_distribution<std::uint32_t> pick(0, m.Triangles() - 1);
    for (int q = 0; q < 40; ++q) {
        // A world box bounding one triangle, grown a little.
        const std::uint32_t target = pick(rng);
        Vector lo(1e30f, 1e30f, 1e30f, 1), hi(-1e30f, -1e30f, -1e30f, 1);
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 3; ++a) {
                // Grown by 0.5 on each side, so the target lies well inside and rounding cannot
                // drop it.
                lo[a] = std::min(lo[a], world_of(target, k)[a] - 0.5f);
                hi[a] = std::max(hi[a], world_of(target, k)[a] + 0.5f);
            }
        // The same box as lo and hi, given as centre, half sizes and unit axes, for the exact
        // triangle test.
        Phy::OrientedBox box{Vector((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2, 1),
                             Vector((hi.x - lo.x) / 2, (hi.y - lo.y) / 2, (hi.z - lo.z) / 2, 0),
                             {Vector(1, 0, 0, 0), Vector(0, 1, 0, 0), Vector(0, 0, 1, 0)}};
        CU::LayKinetCollectTriangleMeshPolygonInfoVisitor::_BoxTriangleNarrowPhaseCollisionDetector detector(box);
        CU::LayKinetCollectTriangleMeshPolygonInfoVisitor visitor;
        // The visitor keeps a pointer to the detector, which therefore has to live until the walk
        // is over.
        visitor.Detector = &detector;
        visitor.CollectTriangles = true;
        CU::VisitTriangleMeshTriangles(shape, pose, lo, hi, &visitor, true);
        std::set<int> got(visitor.TriangleIds.begin(), visitor.TriangleIds.end());
        // The set drops repeats, so a size below the collected count gives away a triangle visited
        // twice.
        EXPECT_EQ(got.size(), visitor.TriangleIds.GetCount()) << "a triangle collected twice";
        ASSERT_EQ(visitor.Triangles.GetCount(), visitor.TriangleIds.GetCount());
        std::set<int> expected;
        for (std::uint32_t t = 0; t < m.Triangles(); ++t) {
            Phy::Triangle tri{{world_of(t, 0), world_of(t, 1), world_of(t, 2)}};
            // The expected set tests each triangle of the mesh directly, with neither grid nor
            // trees, so a triangle the walk skips shows up as a difference.
            if (Phy::TriangleOverlapsOrientedBox(box, tri)) expected.insert(int(t));
        }
        EXPECT_EQ(got, expected) << "query " << q;
        // Guards against both sets being empty, which would compare equal.
        EXPECT_TRUE(got.count(int(target)));
        // Collected corners are the world corners.
        for (std::size_t i = 0; i < visitor.TriangleIds.GetCount(); ++i)
            for (int k = 0; k < 3; ++k)
                for (int a = 0; a < 3; ++a)
                    EXPECT_NEAR(visitor.Triangles[i].p[k][a], world_of(visitor.TriangleIds[i], k)[a], 1e-3f);
    }
    // A visitor answering false stops at once, also inside a leaf.
    StopAfter stop;
    stop.limit = 2;
    // The box holds the entire mesh, so only the visitor's answer can end the walk after two
    // triangles.
    CU::VisitTriangleMeshTriangles(shape, pose, Vector(-1e4f, -1e4f, -1e4f, 1), Vector(1e4f, 1e4f, 1e4f, 1), &stop,
                                   false);
    EXPECT_EQ(stop.seen, 2);
    delete body;
}

TEST_F(MeshShapeWalkTest, MeshBodiesFromBytes) {
    CU::ByteArray bytes;
    // An empty array gives no body.
    EXPECT_EQ(CU::CreateTriangleMeshBody(world, bytes), nullptr);
    ASSERT_TRUE(CU::BuildBoxMesh(bytes, Vector(1, 2, 3, 0), true, true, true));
    auto* body = CU::CreateTriangleMeshBody(world, bytes);
    ASSERT_NE(body, nullptr);
    const auto* record = body->GetFirstShape()->GetShapeData();
    // The shape points at the array's bytes and holds no copy, so the array has to outlive the
    // body and must not be rebuilt meanwhile.
    EXPECT_EQ(record->meshData, bytes.GetData());
    // The sizes 1, 2 and 3 are already in the vertices, so the shape's scale stays 1.
    EXPECT_EQ(record->scale.x, 1.0f);
    delete body;
    // Patched only after the body is gone, since the body read these bytes in place. Word 96 leads
    // to the triangle table, so this changes the first vertex index.
    bytes[Get<std::uint32_t>(std::vector<unsigned char>(bytes.begin(), bytes.end()), 96)] = 200;  // vertex 200 of 8
    EXPECT_EQ(CU::CreateTriangleMeshBody(world, bytes), nullptr);
    EXPECT_NE(messages.all.find("GridBinary is not valid"), std::string::npos);
}


TEST_F(MeshShapeWalkTest, ShapeAndBodyBounds) {
    auto* body = world->CreateRigidBody();
    ASSERT_NE(body, nullptr);
    CU::Matrix44 at;
    at.setIdentity();
    at[3] = Vector(1, 2, 3, 1);
    Vector box[2];
    struct Case {
        const char* name;
        CU::Shape* shape;
        Vector min, max;
    };
    // Made before the other shapes on purpose: its place in the body's list decides the result
    // further down.
    CU::Shape* plane = body->AddPlaneShape(Vector(0, 1, 0, 0));
    // The shapes share one body but are measured one at a time at (1, 2, 3). The box takes half
    // sizes, so y runs from 2 - 2 = 0 to 2 + 2 = 4. The cylinder takes its full height, so y runs
    // from 2 - 1.5 = 0.5 to 3.5.
    const Case cases[] = {
        // Capsules and half spheres where the world tests them (centred capsule, y from -0.375 to 0.625).
        {"capsule", body->AddCapsuleShape(0.5f, 2), Vector(0.5f, 0.5f, 2.5f, 1), Vector(1.5f, 3.5f, 3.5f, 1)},
        {"half sphere", body->AddHemiSphereShape(Vector(2, 2, 2, 0)), Vector(-1, 1.25f, 1, 1), Vector(3, 3.25f, 5, 1)},
        {"box", body->AddBoxShape(Vector(1, 2, 3, 0)), Vector(0, 0, 0, 1), Vector(2, 4, 6, 1)},
        {"sphere", body->AddSphereShape(1.5f), Vector(-0.5f, 0.5f, 1.5f, 1), Vector(2.5f, 3.5f, 4.5f, 1)},
        {"cylinder", body->AddCylinderShape(0.5f, 3), Vector(0.5f, 0.5f, 2.5f, 1), Vector(1.5f, 3.5f, 3.5f, 1)},
    };
    for (const Case& c : cases) {
        CU::ComputeShapeBounds(c.shape, at, box);
        for (int a = 0; a < 3; ++a) {
            EXPECT_FLOAT_EQ(box[0][a], c.min[a]) << c.name << " axis " << a;
            EXPECT_FLOAT_EQ(box[1][a], c.max[a]) << c.name << " axis " << a;
        }
    }
    // An ellipsoid turned a quarter about z: its x and y radii trade places, exactly.
    CU::Matrix44 turned;
    turned.setIdentity();
    turned[0] = Vector(0, 1, 0, 0);
    turned[1] = Vector(-1, 0, 0, 0);
    // The ellipsoid stays on the body and counts again in the body bounds below, there without
    // this turn.
    CU::ComputeShapeBounds(body->AddEllipseShape(Vector(1, 3, 2, 0)), turned, box);
    EXPECT_FLOAT_EQ(box[1].x, 3.0f);
    EXPECT_FLOAT_EQ(box[1].y, 1.0f);
    EXPECT_FLOAT_EQ(box[1].z, 2.0f);
    CU::ComputeShapeBounds(plane, at, box);
    // A plane has no finite box, so its bounds are NaN. They have to be tested with isnan, since
    // NaN compares unequal even to itself.
    EXPECT_TRUE(std::isnan(box[0].x) && std::isnan(box[1].w));

    // The body's list runs newest first, so the plane made first is its last shape: NaN wins.
    body->SetPosition(Vector(10, 0, 0, 1));
    CU::ComputeBodyBounds(box, body);
    EXPECT_TRUE(std::isnan(box[0].x) && std::isnan(box[1].y));
    // Without it the union of the rest; a plane in front is overridden by the shapes after it.
    body->RemoveShape(plane);
    // The newest shape heads the list, so this plane's NaN is set first and then replaced.
    body->AddPlaneShape(Vector(0, 1, 0, 0));
    CU::ComputeBodyBounds(box, body);
    // The body now stands at (10, 0, 0), which shifts x alone: the half sphere's radius 2 gives 10
    // - 2 = 8. The box's half size 3 sets z, and the ellipsoid's radius 3 sets y at both ends.
    EXPECT_FLOAT_EQ(box[0].x, 8.0f);   // the half sphere
    EXPECT_FLOAT_EQ(box[1].z, 3.0f);   // the box
    EXPECT_FLOAT_EQ(box[0].y, -3.0f);  // the ellipsoid
    EXPECT_FLOAT_EQ(box[1].y, 3.0f);
    delete body;
}

}  // namespace
