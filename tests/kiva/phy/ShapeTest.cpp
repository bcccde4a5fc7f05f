/*
 * Exercises shapes through the body that owns them: defaults, sizes, mass, record reuse, mesh data
 * and debug drawing. The fixture gives a test one body in a fresh world and deletes it before the
 * world is torn down. Mesh tests feed in GridMeshImage, a small binary built in memory, sometimes
 * with one field damaged or passed through CountingMapper. The drawing tests record what the
 * renderer receives and compare the order and numbers of the calls.
 */
#include "PhyTestSupport.h"

#include <cmath>
#include <cstring>

#include <Kiva/Engine/Kinet/RigidDynamics/ShapePose.h>

namespace phytest {
namespace {

class ShapeTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        body = world->CreateRigidBody();
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_NE(body, nullptr);
    }
    void TearDown() override {
        // The body goes before the base TearDown, which takes the world down and counts the blocks
        // still held.
        delete body;
        WorldTest::TearDown();
    }
    // Null until SetUp has made the body, so the delete in TearDown does nothing if SetUp stopped
    // early.
    RD::RigidBody* body = nullptr;
};

TEST_F(ShapeTest, ANewBoxHasItsDefaults) {
    auto* box = body->AddBoxShape(Vector(1, 1, 1, 0));
    // A reference to the live record, not a copy.
    const RD::ShapeData& r = *box->GetShapeData();
    EXPECT_EQ(r.kind, RD::kBox);
    EXPECT_EQ(r.flags, 0x18);
    EXPECT_EQ(r.group, 0);
    EXPECT_EQ(r.userValue, 0);
    EXPECT_EQ(r.userData, nullptr);
    EXPECT_EQ(r.attribute, 0);
    EXPECT_EQ(r.shape, box);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(r.local[i][j], i == j ? 1.0f : 0.0f);
    EXPECT_EQ(box->GetExtents().x, 1.0f);
    EXPECT_EQ(box->GetExtents().w, 0.0f);
    // The fourth lane is not an extent: the 9 passed in is dropped and w reads back as 0. The
    // radius is then the corner distance, sqrt(4 + 9 + 16).
    box->SetExtents(Vector(2, 3, 4, 9));
    EXPECT_EQ(box->GetExtents().z, 4.0f);
    EXPECT_EQ(box->GetExtents().w, 0.0f);
    EXPECT_FLOAT_EQ(box->GetBoundingRadius(), std::sqrt(29.0f));
    EXPECT_FLOAT_EQ(box->GetDensity(), 5000.0f);
}

// The capsule adds its two arguments, 0.5 + 2, and the cylinder takes the root of 0.25 + 4. For
// the hemisphere (1, 4, 2) the dome's top, 0.625 * 4, and the far rim, sqrt(2 * 2 + 1.5 * 1.5),
// both give 2.5. For (4, 1, 1) the rim decides, with 0.375 squared = 0.140625. A plane and a mesh
// without data have radius 0.
TEST_F(ShapeTest, BoundingRadiiByKind) {
    EXPECT_FLOAT_EQ(body->AddCapsuleShape(0.5f, 2)->GetBoundingRadius(), 2.5f);
    EXPECT_FLOAT_EQ(body->AddCylinderShape(0.5f, 2)->GetBoundingRadius(), std::sqrt(4.25f));
    EXPECT_FLOAT_EQ(body->AddHemiSphereShape(Vector(1, 4, 2, 0))->GetBoundingRadius(), 2.5f);
    EXPECT_FLOAT_EQ(body->AddHemiSphereShape(Vector(4, 1, 1, 0))->GetBoundingRadius(), std::sqrt(16.0f + 0.140625f));
    EXPECT_FLOAT_EQ(body->AddEllipseShape(Vector(1, 3, 2, 0))->GetBoundingRadius(), 3.0f);
    EXPECT_FLOAT_EQ(body->AddSphereShape(1.5f)->GetBoundingRadius(), 1.5f);
    EXPECT_FLOAT_EQ(body->AddPlaneShape(Vector(0, 1, 0, 0))->GetBoundingRadius(), 0.0f);
    auto* convex = static_cast<RD::ConvexShape*>(body->AddConvexShape());
    // The radius takes the larger magnitude per axis, 3, 4 and 2, even though no single corner of
    // the box has all three.
    convex->SetBounds(Vector(-3, -1, 0, 1), Vector(1, 4, 2, 1));
    EXPECT_FLOAT_EQ(convex->GetBoundingRadius(), std::sqrt(9.0f + 16.0f + 4.0f));
    EXPECT_FLOAT_EQ(body->AddTriangleMeshShape(nullptr, nullptr, Vector(1, 1, 1, 0), nullptr, 0)->GetBoundingRadius(), 0.0f);
}

TEST_F(ShapeTest, SphereMassAndInertia) {
    auto* sphere = static_cast<RD::SphereShape*>(body->AddSphereShape(2.0f));
    EXPECT_EQ(sphere->GetShapeData()->params.y, 0.0f);
    // Volume is r cubed times 4 pi / 3, so 8 * 4.1887902, at the default density of 5000. A solid
    // sphere's inertia is 0.4 m r * r, hence an inverse of 2.5 times the inverse mass over 4.
    const float m = 1.0f / (8.0f * 4.1887902f * 5000.0f);
    EXPECT_FLOAT_EQ(sphere->GetInverseMass(), m);
    EXPECT_FLOAT_EQ(sphere->GetInverseInertia()[1].y, 2.5f * m / 4.0f);
    // Zero, negative and very large densities give an inverse mass of 0, which acts as an infinite
    // mass.
    for (float density : {0.0f, -1.0f, 2e10f}) {
        sphere->SetDensity(density);
        EXPECT_EQ(sphere->GetInverseMass(), 0.0f) << density;
    }
}

TEST_F(ShapeTest, AFreedRecordIsTheNextOneHandedOut) {
    body->AddBoxShape(Vector(1, 1, 1, 0));
    // The middle one of three is removed, so a record taken from the end would have another index
    // than the freed one.
    RD::Shape* middle = body->AddBoxShape(Vector(1, 1, 1, 0));
    body->AddBoxShape(Vector(1, 1, 1, 0));
    const std::int32_t freed = middle->GetRecordIndex();
    body->RemoveShape(middle);
    EXPECT_EQ(body->AddSphereShape(1)->GetRecordIndex(), freed);
}

// A mesh binary whose grid names one collection (from every cell) holding one tree with an
// inner node and a leaf of two triangles, laid out by hand so that each field is in view.
struct GridMeshImage {
    // Zero filled, so a field that is not written below reads as 0.
    alignas(16) unsigned char bytes[3072] = {};
    // The writers go through memcpy, so an offset needs no alignment for its type. Values are
    // stored in the host's byte order.
    void Put32(std::size_t at, std::int32_t v) { std::memcpy(bytes + at, &v, 4); }
    void Put16(std::size_t at, std::uint16_t v) { std::memcpy(bytes + at, &v, 2); }
    void PutF(std::size_t at, float v) { std::memcpy(bytes + at, &v, 4); }
    GridMeshImage() {
        Put16(12, 530);
        Put32(20, 256);   // cell starts: every cell runs from entry 0
        Put32(28, 2304);  // cell list: collection 0, end
        Put32(32, 4);
        // The cell list is one collection number followed by 0xFFFF as its end mark.
        Put16(2304, 0);
        Put16(2306, 0xFFFF);
        Put32(36, 2320);  // collection table
        Put32(44, 2400);  // collection base
        Put32(52, 1);
        Put32(2320, 0);
        Put16(2400 + 8, 256);
        Put32(2400 + 48, 1);     // one tree
        // Offsets inside the collection count from its base, 2400: the table is at 2400 + 64 =
        // 2464, and its entry 128 puts the tree at 2528.
        Put32(2400 + 52, 64);    // its offset table
        Put32(2464, 128);        // tree at 2528
        Put32(2528 + 12, 2);     // two nodes
        // Offsets inside the tree count from the tree: 2528 + 64 = 2592 for the nodes and 2528 +
        // 112 = 2640 for the triangle list.
        Put32(2528 + 16, 64);    // node array at 2592 (end node at 2624)
        Put32(2528 + 20, 2);
        Put32(2528 + 24, 112);   // triangle list at 2640
        for (int i = 0; i < 3; ++i) PutF(2528 + 48 + 4 * i, 1.0f);  // tree box (0, 0, 0) to (1, 1, 1)
        // A node is eight 16-bit words: three for the minimum, the escape index, three for the
        // maximum and a data word. Both real nodes escape to index 2, the end node.
        const std::uint16_t nodes[24] = {0, 0, 0, 2, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,       // inner
                                         0, 0, 0, 2, 0xFFFF, 0xFFFF, 0xFFFF, 0x4000 | 0,   // leaf: entries 0, 1
                                         0xFFFF, 0xFFFF, 0xFFFF, 2, 0, 0, 0, 0xFFFF};      // end
        std::memcpy(bytes + 2592, nodes, sizeof nodes);
        // The leaf lists triangle 1 before triangle 0, so drawing order can be told from table
        // order.
        Put16(2640, 1);
        Put16(2642, 0);
        Put32(56, 2700);
        Put32(60, 4);
        const float v[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (int i = 0; i < 12; ++i) PutF(2700 + 4 * i, v[i]);
        Put32(96, 2800);
        Put32(100, 2);
        // Four words per triangle, the first three being vertex numbers: triangle 0 is (2, 0, 1)
        // and triangle 1 is (0, 1, 3).
        const std::uint16_t tris[8] = {2, 0, 1, 0, 0, 1, 3, 0};
        std::memcpy(bytes + 2800, tris, sizeof tris);
        // Wider than the vertices, which span 0 to 1, so a test can tell that a shape's bounds
        // come from this header box.
        const float box[8] = {-1, -2, -3, 1, 4, 5, 6, 1};
        for (int i = 0; i < 8; ++i) PutF(64 + 4 * i, box[i]);
    }
};

// Hands stored pointers back unchanged and counts the calls, or answers null to all of them once
// nothing is set.
struct CountingMapper : RD::IMeshDataMapper {
    const void* Map(const void* stored) override {
        ++maps;
        return nothing ? nullptr : stored;
    }
    const void* MapOnce(const void* stored) override {
        ++onceMaps;
        return nothing ? nullptr : stored;
    }
    int maps = 0, onceMaps = 0;
    bool nothing = false;
};

TEST_F(ShapeTest, TriangleMeshesTakeTheirScaleAndMeshData) {
    GridMeshImage image;
    auto* plain = static_cast<RD::TriangleMeshShape*>(
        body->AddTriangleMeshShape(image.bytes, nullptr, Vector(1, 1, 1, 0), nullptr, sizeof image.bytes));
    auto* scaled = static_cast<RD::TriangleMeshShape*>(
        body->AddTriangleMeshShape(image.bytes, nullptr, Vector(1, 2, 1, 0), nullptr, sizeof image.bytes));
    EXPECT_EQ(plain->GetShapeData()->nonUnitScale, 0);
    EXPECT_EQ(scaled->GetShapeData()->nonUnitScale, 1);
    // The scale was passed with w = 0 and is held with w = 1.
    EXPECT_EQ(scaled->GetScale()->w, 1.0f);
    const RD::ShapeData& r = *plain->GetShapeData();
    EXPECT_EQ(r.meshData, image.bytes);
    EXPECT_EQ(r.collectionBase, 2400u);
    EXPECT_EQ(r.params.y, -2.0f);
    EXPECT_EQ(r.params2.z, 6.0f);
    // The larger magnitudes per axis of the header box are 4, 5 and 6.
    EXPECT_FLOAT_EQ(plain->GetBoundingRadius(), std::sqrt(16.0f + 25.0f + 36.0f));
    Vector tri[3];
    ASSERT_TRUE(plain->GetAttachedObject()->GetTriangle(tri, 0));
    EXPECT_EQ(tri[0].y, 1.0f);  // vertex 2
    EXPECT_EQ(tri[2].x, 1.0f);  // vertex 1
    EXPECT_EQ(tri[1].w, 1.0f);
}

TEST_F(ShapeTest, AMeshBinaryThatFailsItsCheckLeavesTheShapeWithoutMeshData) {
    // One damaged 16-bit field per case. An offset of 0 means that no field is changed and the
    // size alone is wrong.
    struct Case {
        const char* name;
        std::size_t at;
        std::uint16_t value;
        std::size_t size;
    };
    // The leaf's escape index is set to 0, which would send a walk back to the first node without
    // end. List entry 2 exceeds a table of two triangles, and vertex 4 an array of four. A size of
    // 2000 ends before the cell list at 2304.
    const Case cases[] = {
        {"escape pointing back", 2592 + 16 + 6, 0, sizeof(GridMeshImage::bytes)},
        {"triangle past the table", 2640, 2, sizeof(GridMeshImage::bytes)},
        {"vertex past the array", 2800 + 8 + 4, 4, sizeof(GridMeshImage::bytes)},
        {"block shorter than the binary", 0, 0, 2000},
    };
    for (const Case& c : cases) {
        GridMeshImage image;
        if (c.at) std::memcpy(image.bytes + c.at, &c.value, 2);
        // Cleared per case, so a message from an earlier one cannot satisfy the search below.
        handler.messages.clear();
        auto* mesh = static_cast<RD::TriangleMeshShape*>(
            body->AddTriangleMeshShape(image.bytes, nullptr, Vector(1, 1, 1, 0), nullptr, c.size));
        EXPECT_EQ(mesh->GetShapeData()->meshData, nullptr) << c.name;
        Vector tri[3];
        EXPECT_FALSE(mesh->GetAttachedObject()->GetTriangle(tri, 0)) << c.name;
        std::string text;
        for (const auto& m : handler.messages) text += m.first;
        EXPECT_NE(text.find("is not valid!!!"), std::string::npos) << c.name;
        body->RemoveShape(mesh);
    }
}

TEST_F(ShapeTest, AMapperIsAskedOnceAtCreationAndOnEveryAccess) {
    GridMeshImage image;
    CountingMapper mapper;
    auto* mesh = static_cast<RD::TriangleMeshShape*>(
        body->AddTriangleMeshShape(image.bytes, nullptr, Vector(1, 1, 1, 0), &mapper, sizeof image.bytes));
    EXPECT_EQ(mapper.onceMaps, 1);
    // Taken after creation, so any Map calls made while the shape was being built do not count.
    const int before = mapper.maps;
    Vector tri[3];
    EXPECT_TRUE(mesh->GetAttachedObject()->GetTriangle(tri, 0));
    EXPECT_EQ(mapper.maps, before + 1);

    CountingMapper empty;
    // A null answer while the shape is created leaves it without mesh data, although the image
    // itself is sound.
    empty.nothing = true;
    auto* bare = static_cast<RD::TriangleMeshShape*>(
        body->AddTriangleMeshShape(image.bytes, nullptr, Vector(1, 1, 1, 0), &empty, sizeof image.bytes));
    EXPECT_EQ(bare->GetShapeData()->meshData, nullptr);  // no contacts, no hits
    EXPECT_FALSE(bare->GetAttachedObject()->GetTriangle(tri, 0));
    EXPECT_EQ(bare->GetBoundingRadius(), 0.0f);
    bare->SetMeshHolder(nullptr, false);  // the owned holder goes; TearDown counts the blocks
    EXPECT_EQ(bare->GetAttachedObject(), nullptr);
}

TEST_F(ShapeTest, DebugDrawingPerKind) {
    RecordingRenderer renderer;
    K::SetDebugRenderer(&renderer);
    body->SetPosition(Vector(10, 0, 0, 1));
    body->AddBoxShape(Vector(1, 2, 3, 0));
    body->AddSphereShape(2);
    body->AddPlaneShape(Vector(0, 1, 0, 0));
    body->AddCapsuleShape(0.5f, 2);
    body->AddCylinderShape(0.5f, 3);
    body->AddEllipseShape(Vector(1, 2, 3, 0));
    body->AddHemiSphereShape(Vector(2, 2, 2, 0));
    auto* convex = static_cast<RD::ConvexShape*>(body->AddConvexShape());
    // One vertex and one face index give the convex something to draw.
    convex->GetConvexObject().vertices.PushBack(Vector(0, 0, 0, 1));
    convex->GetConvexObject().faceIndices.PushBack(0);
    body->DebugDraw(~0u);
    std::vector<std::string> kinds;
    for (const auto& c : renderer.calls) kinds.push_back(c.what);
    // Shapes are drawn newest first, after one colour call, so the list runs against the order in
    // which they were added. The ellipse is drawn as a sphere under a scaled matrix.
    const std::vector<std::string> expected = {"colour",   "triangles", "hemisphere", "sphere", "cylinder",
                                               "capsule",  "plane",     "sphere",     "box"};
    EXPECT_EQ(kinds, expected);
    // The plane's offset is its world normal along the pose's translation.
    EXPECT_EQ(renderer.calls[6].values, (std::vector<float>{0, 1, 0, 0}));
    // The ellipse's first row is scaled by its x radius, radius 1.
    EXPECT_FLOAT_EQ(renderer.calls[3].values[0], 1.0f);
    // Values start with the 16 matrix floats, row by row: index 10 is the third row's z, 12 is the
    // x position, and 16 is the first number after the matrix.
    EXPECT_FLOAT_EQ(renderer.calls[3].values[10], 3.0f);
    EXPECT_FLOAT_EQ(renderer.calls[3].values[16], 1.0f);
    EXPECT_FLOAT_EQ(renderer.calls[8].values[12], 10.0f);  // the box at the body's position
    // The face height is handed over as a ratio; it is not multiplied by the y radius of 2.
    EXPECT_FLOAT_EQ(renderer.calls[2].values[17], -0.375f);
}

TEST_F(ShapeTest, MeshesAreDrawnAsWorldTrianglesFromTheirLeafTrees) {
    RecordingRenderer renderer;
    K::SetDebugRenderer(&renderer);
    GridMeshImage image;
    body->SetPosition(Vector(10, 0, 0, 1));
    body->AddTriangleMeshShape(image.bytes, nullptr, Vector(2, 1, 1, 0), nullptr, sizeof image.bytes);
    body->DebugDraw(~0u);
    ASSERT_EQ(renderer.calls.size(), 2u);
    const auto& v = renderer.calls[1].values;
    // 16 matrix floats, two counts, then 2 triangles of 3 corners with 3 floats each. The
    // assertion keeps the indexing below in range.
    ASSERT_EQ(v.size(), 16u + 2u + 18u);
    EXPECT_EQ(v[16], 6.0f);
    EXPECT_EQ(v[17], 6.0f);
    // Triangle 1 first (0, 1, 3), then 0 (2, 0, 1), scaled by 2 in x, moved by the body.
    const float expected[18] = {10, 0, 0, 12, 0, 0, 10, 0, 1, 10, 1, 0, 10, 0, 0, 12, 0, 0};
    for (int i = 0; i < 18; ++i) EXPECT_FLOAT_EQ(v[18 + i], expected[i]) << i;

    // A mirroring scale keeps the faces turned out: the last two corners swap.
    renderer.calls.clear();
    // A scale of -1 in x reverses the winding. Triangle 1 would be (10, 0, 0), (9, 0, 0), (10, 0,
    // 1); with the last two corners swapped the second is (10, 0, 1) and the third starts with 9.
    body->RemoveShape(body->GetFirstShape());
    body->AddTriangleMeshShape(image.bytes, nullptr, Vector(-1, 1, 1, 0), nullptr, sizeof image.bytes);
    body->DebugDraw(~0u);
    const auto& m = renderer.calls[1].values;
    EXPECT_FLOAT_EQ(m[18 + 3], 10.0f);  // was the x-scaled corner
    EXPECT_FLOAT_EQ(m[18 + 5], 1.0f);
    EXPECT_FLOAT_EQ(m[18 + 6], 9.0f);
}

}  // namespace
}  // namespace phytest
