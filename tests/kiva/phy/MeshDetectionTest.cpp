// Triangle meshes in the world: contacts of boxes, spheres, capsules and meshes against a
// mesh (through body contact queries and the detector), and the mesh ray and sphere casts.
// Meshes come from the layout's builders.
#include "MeshTestSupport.h"
#include "PhyTestSupport.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include <Kiva/Engine/Kinet/RigidDynamics/ContactList.h>
#include <Kiva/Engine/Kinet/RigidDynamics/ShapePose.h>
#include <Kiva/Engine/Kinet/RigidDynamics/WorldCore.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/MeshCachedDetector.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/Primitives.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/RaycastDetector.h>

namespace phytest {
namespace {

namespace D = RD::Detail;

// w is 1 for a point and 0 for a direction, so a translation moves the first and leaves the second
// alone.
Vector P(float x, float y, float z) { return Vector(x, y, z, 1.0f); }
Vector Dir(float x, float y, float z) { return Vector(x, y, z, 0.0f); }

class MeshWorldTest : public BodiesWorldTest {
protected:
    // Puts the mesh on a new body at the given point. Two-sidedness is a flag on the shape's
    // record, set after creation; tests also flip it later without a Rebuild, since contacts and
    // casts read it when they run.
    RD::Shape* Mesh(const MeshBlock& mesh, const Vector& at, const Vector& scale = Vector(1, 1, 1, 1),
                    bool twoSided = false) {
        RD::Shape* s = Body(at)->AddTriangleMeshShape(mesh.Data(), nullptr, scale, nullptr, mesh.size);
        if (twoSided) s->GetShapeData()->flags |= RD::kShapeTwoSided;
        return s;
    }
    // Brings the world's derived data up to date without a simulation step. The order matters:
    // shape poses are computed from the body matrices, and the trees are built over the poses.
    // Call it after adding shapes or moving a body and before a query, or the query sees the old
    // places.
    void Rebuild() {
        auto& c = Core();
        D::UpdateBodyMatrices(c.BodyPool().Records(), std::int32_t(c.BodyPool().FlagCount()));
        D::UpdateShapePoses(c.ShapePool().Records(), c.WorkPool().Records(), std::int32_t(c.ShapePool().FlagCount()),
                            c.BodyPool().Records());
        c.BuildTrees();
    }
    const RD::ShapeData& Record(const RD::Shape* s) { return Core().ShapePool()[s->GetRecordIndex()]; }
    const RD::ShapePose& Pose(const RD::Shape* s) { return Core().WorkPool()[s->GetRecordIndex()]; }
    // Copies the entries out, because the list they come from ends with this call. The group mask
    // lets all groups through; the filter, when given, picks triangles by attribute.
    std::vector<RD::ContactEntry> Contacts(RD::RigidBody* body, const RD::AttributeFilter* filter = nullptr) {
        RD::ContactListRef list;
        body->QueryContacts(&list, Vector(0, 0, 0, 0), ~0u, filter);
        std::vector<RD::ContactEntry> out;
        for (std::int32_t i = 0; i < list.Count(); ++i) out.push_back(list.Entry(i));
        return out;
    }
    // The limit is exclusive: a hit exactly at max counts as a miss. A miss is told by shape being
    // -1.
    RD::RaycastHit Ray(const Vector& from, const Vector& dir, bool frontOnly = false, float max = 100.0f,
                       const RD::AttributeFilter* filter = nullptr) {
        const RD::Ray ray{from, dir};
        RD::RaycastHit hit;
        if (frontOnly) world->RaycastFiltered(&hit, &ray, ~0u, max, filter, 0, nullptr);
        else world->Raycast(&hit, &ray, ~0u, max, filter, 0, nullptr);
        return hit;
    }
    // The vector is first sized to the capacity so the world can write into it, then cut to the
    // number of hits returned.
    std::vector<RD::RaycastHit> RayAll(const Vector& from, const Vector& dir, std::uint16_t capacity = 100) {
        const RD::Ray ray{from, dir};
        std::vector<RD::RaycastHit> hits(capacity);
        hits.resize(world->RaycastAll(hits.data(), capacity, &ray, ~0u, 100.0f, nullptr, 0, nullptr));
        return hits;
    }
    // The limit applies to the travel of the sphere's centre. Reported distances add the radius,
    // so a sweep can report up to radius + max.
    RD::RaycastInput SphereInput(const Vector& from, const Vector& dir, float radius, float max = 100.0f) {
        RD::RaycastInput in{};
        in.origin = from;
        in.rayDirection = dir;
        in.maxDistance = max;
        in.groupMask = ~0u;
        in.radius = radius;
        return in;
    }
};

// A square at y = 0 from -h to h in x and z, made of two triangles that share the diagonal x = z.
// Triangle 1 is the one on the x > z side; several tests place their bodies by the distance to
// that diagonal.
MeshSource Floor(float h = 1.0f) {
    MeshSource m;
    m.AddFloor(0.0f, h);
    return m;
}

// ---- Triangles and their normals --------------------------------------------------------

TEST_F(MeshWorldTest, TriangleNormalsStayOutwardUnderRotationScaleAndMirroring) {
    const MeshBlock box = BuildMeshWith([](CU::ByteArray& b) { return CU::BuildBoxMesh(b, Vector(1, 2, 3, 0), true, true, true); });
    // All but the first scale have an odd number of negative factors, so they mirror the mesh.
    // Mirroring reverses the winding, and a normal taken from the scaled corners without allowing
    // for that would point inwards.
    const Vector scales[] = {Vector(1, 1, 1, 1), Vector(-1, 1, 1, 1), Vector(2, -0.5f, 1, 1), Vector(-1, -1, -2, 1)};
    for (const Vector& scale : scales) {
        RD::Shape* s = Mesh(box, P(3, 4, 5), scale);
        s->GetBody()->SetRotationEuler(Vector(0.3f, 1.1f, -0.4f, 0));
        Rebuild();
        const Vector centre = Pose(s).matrix[3];
        // Two triangles for each of the six faces.
        for (std::uint16_t t = 0; t < 12; ++t) {
            Vector corners[3], n;
            ASSERT_TRUE(D::GetMeshTriangle(Record(s), Pose(s), t, corners, n));
            // From the body's position to the triangle's centroid. The box is convex and surrounds
            // that point, so an outward normal has a positive dot product with this vector
            // whatever the rotation.
            const Vector mid((corners[0].x + corners[1].x + corners[2].x) / 3 - centre.x,
                             (corners[0].y + corners[1].y + corners[2].y) / 3 - centre.y,
                             (corners[0].z + corners[1].z + corners[2].z) / 3 - centre.z, 0);
            EXPECT_GT(n.x * mid.x + n.y * mid.y + n.z * mid.z, 0.0f) << "scale " << scale.x << "," << scale.y
                                                                      << "," << scale.z << " triangle " << t;
        }
    }
}

TEST(MeshTriangleTest, CrossingTrianglesGiveTheSegmentAndParallelOrCoplanarOnesNothing) {
    // Faces are wound clockwise as seen from the front: the edges (4, 0, 2) and (0, 0, 4) have a
    // cross product along -y, yet this triangle faces up.
    const Vector floor[3] = {P(-2, 0, -2), P(2, 0, 0), P(-2, 0, 2)};  // faces up
    // The wall is 1.3 high with its base at -0.3, so at y = 0 its half width has shrunk from 1 to
    // 1 / 1.3, about 0.77. The floor is 1 wide to each side at x = 0, so the wall alone bounds the
    // segment, of length 2 / 1.3.
    const Vector wall[3] = {P(0, -0.3f, -1), P(0, 1, 0), P(0, -0.3f, 1)};
    const D::TriangleContact crossing = D::DetectTriangleTriangle(0.025f, wall, floor);
    ASSERT_TRUE(crossing.hit);
    EXPECT_NEAR(crossing.p0.y, 0.0f, 1e-5f);
    EXPECT_NEAR(crossing.p1.y, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(crossing.p0.z - crossing.p1.z), 2.0f / 1.3f, 1e-4f);
    EXPECT_NEAR(crossing.normal.y, -1.0f, 1e-5f);  // minus the second triangle's normal
    // From the crossing down to the wall's lower edge, with a quarter tolerance above it.
    EXPECT_NEAR(crossing.depth, 0.3f + 0.25f * 0.025f, 1e-3f);

    const Vector flat[3] = {P(-1, 0, -1), P(-1, 0, 1), P(1, 0, 0)};
    EXPECT_FALSE(D::DetectTriangleTriangle(0.025f, flat, floor).hit);  // coplanar
    const float s = std::sin(0.3f), c = std::cos(0.3f);  // tilted 17 degrees: nearly parallel
    // This triangle does cross the floor, along x = 0 with z from -0.5 to 0.5, so the empty result
    // comes from the small angle and not from a gap.
    const Vector tilted[3] = {P(-c, -s, -1), P(-c, -s, 1), P(c, s, 0)};
    EXPECT_FALSE(D::DetectTriangleTriangle(0.025f, tilted, floor).hit);
    // Its lowest corners are 0.5 above the floor, far beyond the 0.025 tolerance.
    const Vector apart[3] = {P(0, 0.5f, -1), P(0, 2, 0), P(0, 0.5f, 1)};
    EXPECT_FALSE(D::DetectTriangleTriangle(0.025f, apart, floor).hit);
}

// The summary test decides from two words whether a tree can be skipped: common holds the bits
// that all its triangles have, any the bits that at least one has. It may let through a tree with
// no match, as in the first row, where the two wanted bits may sit in different triangles, but it
// must not skip one that has a match.
TEST(MeshTriangleTest, SummaryAndTriangleFilters) {
    struct Case {
        RD::AttributeFilter filter;
        std::uint16_t common, any;
        bool passes;
    } cases[] = {
        {{0x0F, 0x03, 0}, 0x00, 0x07, true},   // both wanted bits present somewhere
        {{0x0F, 0x09, 0}, 0x00, 0x07, false},  // bit 3 in no triangle
        {{0x0F, 0x08, 1}, 0x00, 0x07, false},  // no triangle reaches 8
        {{0x0F, 0x08, 1}, 0x00, 0x0F, true},   // every masked bit present
        {{0x0F, 0x02, 2}, 0x04, 0x07, false},  // every triangle has 4 > 2
        {{0x0F, 0x02, 2}, 0x00, 0x07, true},
        {{0x0F, 0x02, 7}, 0x00, 0x00, true},  // unknown modes never skip a tree
    };
    for (const Case& c : cases)
        EXPECT_EQ(D::MeshSummaryPasses(c.filter, c.common, c.any), c.passes)
            << c.filter.value << " mode " << c.filter.mode;
    EXPECT_TRUE(D::TriangleAttributePasses({0x0F, 0x03, 0}, 0x13));
    EXPECT_FALSE(D::TriangleAttributePasses({0x0F, 0x03, 0}, 0x02));
    // Mode 1 passes masked values of at least the wanted one (4 against 3), mode 2 those of at
    // most it (1 against 3). The summary applies the same limits, to any for mode 1 and to common
    // for mode 2.
    EXPECT_TRUE(D::TriangleAttributePasses({0x0F, 0x03, 1}, 0x04));
    EXPECT_TRUE(D::TriangleAttributePasses({0x0F, 0x03, 2}, 0x01));
    // The opposite of the summary's answer: with an unknown mode the tree is walked but none of
    // its triangles pass.
    EXPECT_FALSE(D::TriangleAttributePasses({0x0F, 0x03, 5}, 0x03));  // unknown modes reject
}

// ---- Contacts ---------------------------------------------------------------------------

TEST_F(MeshWorldTest, SphereContactsMergeNearASharedEdgeAndFaceTheQueryingBody) {
    const MeshBlock floor = BuildMesh(Floor());
    RD::Shape* mesh = Mesh(floor, P(0, 0, 0));
    // Both triangles are in reach: one directly under the centre, the other at the diagonal 0.007
    // to the side. The two contact points nearly coincide and have to come back as one, with depth
    // 0.5 - 0.45 = 0.05.
    RD::RigidBody* ball = Body(P(0.005f, 0.45f, -0.005f));  // 0.007 from the shared diagonal
    ball->AddSphereShape(0.5f);
    Rebuild();
    auto contacts = Contacts(ball);
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].shape, mesh);
    EXPECT_NEAR(contacts[0].normal.y, 1.0f, 1e-5f);  // from the mesh towards the ball
    EXPECT_NEAR(contacts[0].depth, 0.05f, 1e-4f);
    EXPECT_NEAR(contacts[0].point.y, 0.0f, 1e-5f);

    // Farther from the edge than the merge distance: one contact per triangle.
    ball->SetPosition(P(0.1f, 0.45f, -0.1f));
    Rebuild();
    contacts = Contacts(ball);
    ASSERT_EQ(contacts.size(), 2u);
    // The feature is the number of the triangle touched.
    EXPECT_NE(contacts[0].feature, contacts[1].feature);
    // The diagonal is now 0.141 to the side, so the second triangle is 0.472 from the centre and
    // its depth is 0.028. With 0.05 for the triangle below, the sum is about 0.078; it would reach
    // 0.1 if both took the depth of the nearer one.
    EXPECT_LT(contacts[0].depth + contacts[1].depth, 0.1f);

    // Out of reach: nothing.
    ball->SetPosition(P(0, 0.6f, 0));
    Rebuild();
    EXPECT_TRUE(Contacts(ball).empty());
}

TEST_F(MeshWorldTest, TwoSidedMeshesTurnTheirNormalTowardsABodyBelow) {
    const MeshBlock floor = BuildMesh(Floor());
    // The ball's centre is below the floor but its top reaches y = 0.1. The diagonal is 0.71 away,
    // more than the radius, so a single triangle is touched.
    RD::RigidBody* ball = Body(P(0.5f, -0.4f, -0.5f));
    ball->AddSphereShape(0.5f);
    RD::Shape* one = Mesh(floor, P(0, 0, 0));
    Rebuild();
    auto contacts = Contacts(ball);
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_NEAR(contacts[0].normal.y, 1.0f, 1e-5f);  // one-sided: the face's normal, though the ball is below
    // The flag takes effect without a Rebuild, because the detector looks at it when the contacts
    // are asked for.
    one->GetShapeData()->flags |= RD::kShapeTwoSided;
    contacts = Contacts(ball);
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_NEAR(contacts[0].normal.y, -1.0f, 1e-5f);
}

TEST_F(MeshWorldTest, AttributeFilterSelectsTrianglesAndRejectsWholeMeshes) {
    MeshSource m;
    // The same square as Floor(), but with a different attribute bit on each triangle so that a
    // filter can tell them apart.
    m.Add(P(-1, 0, -1), P(-1, 0, 1), P(1, 0, 1), 0x01);
    m.Add(P(-1, 0, -1), P(1, 0, 1), P(1, 0, -1), 0x02);
    const MeshBlock floor = BuildMesh(m);
    Mesh(floor, P(0, 0, 0));
    // From here the ball reaches both triangles, so a single contact shows that the filter removed
    // the other.
    RD::RigidBody* ball = Body(P(0.1f, 0.45f, -0.1f));
    ball->AddSphereShape(0.5f);
    Rebuild();
    // second wants attribute 2, which triangle 1 has. neither asks for bit 4, which is in no
    // triangle, so the summary of the attributes is already enough to reject the mesh.
    const RD::AttributeFilter second{0x03, 0x02, 0}, neither{0x04, 0x04, 0};
    const auto contacts = Contacts(ball, &second);
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].feature, 1);
    EXPECT_TRUE(Contacts(ball, &neither).empty());
}

TEST_F(MeshWorldTest, BoxSunkIntoAFloorGetsUpwardContactsAndAFlatBoxNone) {
    const MeshBlock floor = BuildMesh(Floor(3.0f));
    Mesh(floor, P(0, 0, 0));
    // The bottom face is at 0.4 - 0.5 = -0.1, which bounds the depth at 0.1. The floor reaches out
    // to 3, so the whole box is above it, across the shared diagonal.
    RD::RigidBody* box = Body(P(0.3f, 0.4f, 0.2f));
    box->AddBoxShape(Vector(0.5f, 0.5f, 0.5f, 0));
    Rebuild();
    auto contacts = Contacts(box);
    ASSERT_GE(contacts.size(), 4u);
    for (const auto& c : contacts) {
        EXPECT_NEAR(c.normal.y, 1.0f, 1e-4f);
        EXPECT_NEAR(c.point.y, 0.0f, 1e-4f);
        EXPECT_GE(c.depth, 0.0f);
        EXPECT_LE(c.depth, 0.1f + 0.01f);
    }
    // A bottom face lying in the floor's plane crosses nothing but parallel triangles.
    box->SetPosition(P(0.3f, 0.5f, 0.2f));
    Rebuild();
    // The side faces end exactly in the floor's plane and may still yield contacts. Those are
    // accepted as long as their depth is about zero, and so is an empty list.
    for (const auto& c : Contacts(box)) EXPECT_NEAR(c.depth, 0.0f, 0.01f);
}

TEST_F(MeshWorldTest, CapsuleOnASlopeTakesItsContactHeightFromTheVerticalProbe) {
    MeshSource m;  // y = 0.2 x
    m.Add(P(-2, -0.4f, -2), P(2, 0.4f, 2), P(-2, -0.4f, 2));
    m.Add(P(-2, -0.4f, -2), P(2, 0.4f, -2), P(2, 0.4f, 2));
    const MeshBlock slope = BuildMesh(m);
    Mesh(slope, P(0, 0, 0));
    // The slope passes through y = 0 under the body's centre, at a perpendicular distance of about
    // 0.245, so a capsule of radius 0.3 sinks in slightly.
    RD::RigidBody* body = Body(P(0, 0.25f, 0));
    body->SetRotationEuler(Vector(0, 0, 1.5707964f, 0));  // axis along x
    body->AddCapsuleShape(0.3f, 1.0f);
    Rebuild();
    const auto contacts = Contacts(body);
    ASSERT_FALSE(contacts.empty());
    // Near the middle the slope's own height is also close to 0 and the check below could not tell
    // the two apart. A contact beyond x = 0.5 can: there the slope is at 0.1, well outside the
    // tolerance of 0.02.
    bool lowerEnd = false;
    for (const auto& c : contacts) {
        lowerEnd |= c.point.x > 0.5f;  // the slope there is at 0.1 and more
        EXPECT_NEAR(c.point.y, 0.0f, 0.02f) << "at x " << c.point.x;
        EXPECT_GT(c.depth, 0.0f);
    }
    EXPECT_TRUE(lowerEnd);
}

TEST_F(MeshWorldTest, CrossingMeshesGiveBothEndsWithBothFeatures) {
    const MeshBlock floor = BuildMesh(Floor());
    MeshSource w;
    // Stands in the plane z = -0.5 and rises from y = -0.2 to 0.3, so it meets the floor at 0.2 /
    // 0.5 = 0.4 of each slanted edge: x = 0.5 + 0.08 = 0.58 and x = 0.9 - 0.08 = 0.82. Both ends
    // are on the same floor triangle.
    w.Add(P(0.5f, -0.2f, -0.5f), P(0.7f, 0.3f, -0.5f), P(0.9f, -0.2f, -0.5f));
    const MeshBlock wall = BuildMesh(w);
    RD::Shape* floorShape = Mesh(floor, P(0, 0, 0));
    RD::Shape* wallShape = Mesh(wall, P(0, 0, 0));
    Rebuild();
    RD::ContactPoint buffer[16];
    // The detector is called directly, so A and B are the wall and the floor in the order passed
    // here.
    const std::int32_t n = D::DetectMeshContacts(Record(wallShape), wallShape->GetRecordIndex(), Pose(wallShape),
                                                 Record(floorShape), floorShape->GetRecordIndex(), Pose(floorShape),
                                                 nullptr, buffer, 16);
    ASSERT_EQ(n, 2);
    // The two ends are compared by their smaller and larger x, so the test does not depend on the
    // order in which they are written.
    const float xs[2] = {buffer[0].point.x, buffer[1].point.x};
    EXPECT_NEAR(std::fmin(xs[0], xs[1]), 0.5f + 0.2f * 0.4f, 1e-4f);
    EXPECT_NEAR(std::fmax(xs[0], xs[1]), 0.9f - 0.2f * 0.4f, 1e-4f);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(buffer[i].point.y, 0.0f, 1e-5f);
        EXPECT_NEAR(buffer[i].normal.y, -1.0f, 1e-5f);
        EXPECT_EQ(buffer[i].featureA, 0);
        EXPECT_EQ(buffer[i].featureB, 1);  // the floor triangle on the x > z side
        EXPECT_EQ(buffer[i].shapeA, wallShape->GetRecordIndex());
        // The pair's weight of 1 is shared equally between its contacts: two contacts, 0.5 each.
        EXPECT_FLOAT_EQ(buffer[i].weight, 0.5f);
    }
}

TEST_F(MeshWorldTest, PairListsSkipNegativeIndicesAndWeighEachPairsContacts) {
    MeshSource m;
    m.AddFloor(0.0f, 1.0f);
    m.AddFloor(-0.3f, 1.0f);
    const MeshBlock two = BuildMesh(m);
    RD::Shape* mesh = Mesh(two, P(0, 0, 0));
    // The ball spans y from -0.4 to 0.6 and so touches the floors at 0 and at -0.3. It is 0.71
    // from both diagonals, which leaves one triangle per floor.
    RD::Shape* ball = Body(P(0.5f, 0.1f, -0.5f))->AddSphereShape(0.5f);
    RD::Shape* far = Body(P(0.5f, 9, -0.5f))->AddSphereShape(0.5f);
    Rebuild();
    RD::ContactPoint buffer[8];
    D::MeshCachedDetector detector(nullptr, Core().ShapePool().Records(), Core().WorkPool().Records(), buffer, 8);
    // A negative index marks an empty pair and must be passed over before it is used to look up a
    // shape record. The last pair is valid but far apart, so it adds no contacts and must not
    // change the weights of the pair before it.
    const D::CollisionPairHeader pairs[] = {{-1, mesh->GetRecordIndex(), 0, 0},
                                            {ball->GetRecordIndex(), mesh->GetRecordIndex(), 0, 0},
                                            {far->GetRecordIndex(), mesh->GetRecordIndex(), 0, 0}};
    detector.DetectPairs(pairs, 3, nullptr);
    ASSERT_EQ(detector.Count(), 2);  // one per floor under the ball
    for (int i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(buffer[i].weight, 0.5f);
        EXPECT_EQ(buffer[i].shapeA, ball->GetRecordIndex());
        EXPECT_EQ(buffer[i].shapeB, mesh->GetRecordIndex());
    }
}

TEST_F(MeshWorldTest, ScaledMirroredMeshCollidesWhereItsScaledTrianglesAre) {
    const MeshBlock floor = BuildMesh(Floor());
    Mesh(floor, P(0, 0, 0), Vector(-3, 1, 3, 1));  // reaches to 3 and stays facing up
    // At (2.5, 2) the ball is over the floor only once the scale has stretched it from 1 to 3. The
    // x factor is negative, so an upward normal also shows that the reversed winding is allowed
    // for.
    RD::RigidBody* ball = Body(P(2.5f, 0.45f, 2.0f));
    ball->AddSphereShape(0.5f);
    Rebuild();
    const auto contacts = Contacts(ball);
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_NEAR(contacts[0].normal.y, 1.0f, 1e-5f);
    EXPECT_NEAR(contacts[0].depth, 0.05f, 1e-4f);
}

TEST_F(MeshWorldTest, DamagedMeshHasNoContactsAndNoHits) {
    const MeshBlock good = BuildMesh(Floor());
    const auto u32 = [](const MeshBlock& b, std::size_t at) {
        std::uint32_t v;
        std::memcpy(&v, reinterpret_cast<const unsigned char*>(b.Data()) + at, 4);
        return v;
    };
    // The places to damage are found by following the offsets stored in the block itself: the
    // collection through the words at 44 and 36, then its first tree, then that tree's nodes. They
    // therefore stay right if the builders lay out the floor differently.
    const std::uint32_t collection = u32(good, 44) + u32(good, u32(good, 36));
    const std::uint32_t tree = collection + u32(good, collection + u32(good, collection + 52));
    const std::uint32_t nodes = tree + u32(good, tree + 16);
    struct Case {
        const char* name;
        std::size_t at;
        std::uint32_t value;
        // Number of bytes of value to overwrite. A width of 2 copies the first two bytes in
        // memory, which are the low half on a little-endian machine.
        int width;
        const char* message;
    };
    const Case cases[] = {
        {"a cell's run starting past the cell list", u32(good, 20), 0x7FFF, 4, "GridBinary is not valid"},
        {"a vertex index past the vertices", u32(good, 96) + 2, 0x7000, 2, "GridBinary is not valid"},
        {"an escape index pointing back", nodes + 6, 0, 2, "AABBTreeBinaryCollectionHeader is not valid"},
        {"a tree past the end", collection + u32(good, collection + 52), 0x100000, 4,
         "AABBTreeBinaryCollectionHeader is not valid"},
    };
    // The same scene over the sound floor: a contact and a hit.
    Mesh(good, P(0, 0, 0));
    RD::RigidBody* resting = Body(P(0, 0.45f, 0));
    resting->AddSphereShape(0.5f);
    Rebuild();
    EXPECT_FALSE(Contacts(resting).empty());
    // The ball's top is at y = 0.95, in the ray's way. With the ball inactive, the hit has to come
    // from the mesh.
    resting->SetActive(false);
    EXPECT_NE(Ray(P(0, 5, 0), Dir(0, -1, 0)).shape, -1);
    ClearBodies();
    for (const Case& c : cases) {
        handler.messages.clear();
        // A new copy for each case, so that a case contains its own damage and none from the case
        // before.
        MeshBlock floor = good;
        std::memcpy(floor.Bytes() + c.at, &c.value, std::size_t(c.width));
        Mesh(floor, P(0, 0, 0));
        RD::RigidBody* ball = Body(P(0, 0.45f, 0));
        ball->AddSphereShape(0.5f);
        Rebuild();
        // Checked before any query: the structure is tested while the shape is set up, and the
        // report has to be there by then.
        EXPECT_TRUE(Said(std::string("MeshCachedDetector: ") + c.message + "!!!")) << c.name;
        EXPECT_TRUE(Contacts(ball).empty()) << c.name;
        ball->SetActive(false);
        EXPECT_EQ(Ray(P(0, 5, 0), Dir(0, -1, 0)).shape, -1) << c.name;
        // Removes the shapes while the block they were made from still exists, and keeps this
        // case's mesh out of the next one.
        ClearBodies();
    }
}

TEST_F(MeshWorldTest, WrongVersionsAreReportedOnEveryWalkAndTheMeshStillCollides) {
    MeshBlock floor = BuildMesh(Floor());
    std::uint32_t base, table, first;
    std::memcpy(&base, floor.Bytes() + 44, 4);
    std::memcpy(&table, floor.Bytes() + 36, 4);
    std::memcpy(&first, floor.Bytes() + table, 4);
    // Both values are written over the version fields alone. The structure stays intact, which is
    // why the mesh is still walked and only the messages differ.
    const std::uint16_t grid = 529, collection = 255;
    std::memcpy(floor.Bytes() + 12, &grid, 2);
    std::memcpy(floor.Bytes() + base + first + 8, &collection, 2);
    Mesh(floor, P(0, 0, 0));
    RD::RigidBody* ball = Body(P(0, 0.45f, 0));
    ball->AddSphereShape(0.5f);
    Rebuild();
    EXPECT_TRUE(handler.messages.empty());  // taking the binary checks its structure only
    EXPECT_EQ(Contacts(ball).size(), 1u);
    EXPECT_TRUE(Said("MeshCachedDetector: GridBinary is not valid!!!"));
    EXPECT_TRUE(Said("MeshCachedDetector: AABBTreeBinaryCollectionHeader is not valid!!!"));
    // Cleared so that the messages expected below can come only from the ray's walk.
    handler.messages.clear();
    ball->SetActive(false);
    EXPECT_NEAR(Ray(P(0, 5, 0), Dir(0, -1, 0)).distance, 5.0f, 1e-5f);
    EXPECT_TRUE(Said("MeshCachedDetector: GridBinary is not valid!!!"));
    EXPECT_TRUE(Said("MeshCachedDetector: AABBTreeBinaryCollectionHeader is not valid!!!"));
}

// ---- Casts ------------------------------------------------------------------------------

TEST_F(MeshWorldTest, RayHitsTheNearestTriangleWithItsNumberAndNormal) {
    MeshSource m;
    m.AddFloor(-2.0f, 1.0f);
    m.AddFloor(-3.0f, 1.0f);
    const MeshBlock two = BuildMesh(m);
    RD::Shape* s = Mesh(two, P(0, 0, 0));
    Rebuild();
    // x is greater than z here, so the ray passes through the second triangle of each floor:
    // number 1 at y = -2 and number 3 at y = -3.
    const RD::RaycastHit hit = Ray(P(0.2f, 0, -0.3f), Dir(0, -1, 0));
    ASSERT_EQ(hit.shapeObject, s);
    EXPECT_NEAR(hit.distance, 2.0f, 1e-5f);
    EXPECT_NEAR(hit.point.y, -2.0f, 1e-5f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
    EXPECT_EQ(hit.triangle, 1);
    // A limit at the hit's own distance excludes it; one past it does not.
    EXPECT_EQ(Ray(P(0.2f, 0, -0.3f), Dir(0, -1, 0), false, 2.0f).shape, -1);
    EXPECT_NE(Ray(P(0.2f, 0, -0.3f), Dir(0, -1, 0), false, 2.01f).shape, -1);
    // Attribute filter per triangle: the lower floor only.
    MeshSource f;
    f.AddFloor(-2.0f, 1.0f, 1);
    f.AddFloor(-3.0f, 1.0f, 2);
    const MeshBlock tagged = BuildMesh(f);
    // The first mesh has to go, since the filtered ray below should be answered by the tagged mesh
    // alone. Its entry in bodies is dropped along with it.
    delete s->GetBody();
    bodies.clear();
    Mesh(tagged, P(0, 0, 0));
    Rebuild();
    const RD::AttributeFilter lower{0x03, 0x02, 0};
    // The nearer floor carries attribute 1, which fails the filter, so the ray goes on to the one
    // at 3.
    EXPECT_NEAR(Ray(P(0.2f, 0, -0.3f), Dir(0, -1, 0), false, 100.0f, &lower).distance, 3.0f, 1e-5f);
}

TEST_F(MeshWorldTest, AllHitsOfAMeshCarryItsClosestDistanceAtTheirOwnPoints) {
    MeshSource m;
    m.Add(P(-1, -2, -1), P(-1, -2, 1), P(1, -2, 0));
    m.Add(P(-1, -3, -1), P(-1, -3, 1), P(1, -3, 0));
    const MeshBlock two = BuildMesh(m);
    Mesh(two, P(0, 0, 0));
    Rebuild();
    const auto hits = RayAll(P(0, 0, 0), Dir(0, -1, 0));
    ASSERT_EQ(hits.size(), 2u);
    // Both hits report the distance of the mesh's nearest hit, though the second point is 3 away.
    // Anyone who needs the distance of a single hit has to work it out from its point.
    EXPECT_FLOAT_EQ(hits[0].distance, 2.0f);
    EXPECT_FLOAT_EQ(hits[1].distance, 2.0f);
    // Each at its own point, in the mesh walk's order.
    for (const RD::RaycastHit& h : hits) EXPECT_NEAR(h.point.y, h.triangle == 0 ? -2.0f : -3.0f, 1e-5f);
    EXPECT_NE(hits[0].triangle, hits[1].triangle);
}

TEST_F(MeshWorldTest, FrontFacesOnlyIgnoresAOneSidedMeshWhoseNearestTriangleFacesAway) {
    MeshSource m;
    m.Add(P(-1, -2, -1), P(-1, -2, 1), P(1, -2, 0));  // faces down, along the ray
    m.Add(P(-1, -3, -1), P(1, -3, 0), P(-1, -3, 1));  // faces up, against it
    const MeshBlock mixed = BuildMesh(m);
    RD::Shape* s = Mesh(mixed, P(0, 0, 0));
    Rebuild();
    // The nearest triangle decides for the whole mesh. It faces away, so the mesh is dropped, and
    // the triangle at y = -3 that does face the ray is not reported in its place.
    EXPECT_EQ(Ray(P(0, 0, 0), Dir(0, -1, 0), true).shape, -1);
    RD::RaycastHit plain = Ray(P(0, 0, 0), Dir(0, -1, 0));
    EXPECT_NEAR(plain.distance, 2.0f, 1e-5f);
    EXPECT_NEAR(plain.normal.y, -1.0f, 1e-5f);
    s->GetShapeData()->flags |= RD::kShapeTwoSided;  // turned against the ray: never ignored
    const RD::RaycastHit two = Ray(P(0, 0, 0), Dir(0, -1, 0), true);
    EXPECT_NEAR(two.distance, 2.0f, 1e-5f);
    EXPECT_NEAR(two.normal.y, 1.0f, 1e-5f);
}

// The casts walk only the nodes the ray or the swept sphere passes; on a scaled, mirrored,
// rotated mesh they must find what a test of every triangle finds.
TEST_F(MeshWorldTest, CastsFindWhatATestOfEveryTriangleFinds) {
    // The fixed seed makes a run repeatable, but the standard leaves the distributions' exact
    // results to the library, so the counts at the end are lower bounds and not exact numbers.
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> at(-4, 4), d(-1, 1), unit(-1, 1), size(0.1f, 0.8f);
    MeshSource m;
    for (int t = 0; t < 300; ++t) {
        const Vector c(at(rng), at(rng), at(rng), 1);
        m.Add(Vector(c.x + d(rng), c.y + d(rng), c.z + d(rng), 1), Vector(c.x + d(rng), c.y + d(rng), c.z + d(rng), 1),
              Vector(c.x + d(rng), c.y + d(rng), c.z + d(rng), 1));
    }
    const MeshBlock block = BuildMesh(m);
    // One negative factor and three different sizes, so that the mesh is both mirrored and
    // stretched unevenly.
    RD::Shape* s = Mesh(block, P(0.5f, -0.3f, 0.2f), Vector(-1.5f, 0.75f, 1.25f, 1), true);
    s->GetBody()->SetRotationEuler(Vector(0.4f, -0.7f, 0.2f, 0));
    Rebuild();
    std::vector<std::array<Vector, 3>> corners;
    for (std::size_t t = 0; t < m.indices.size() / 3; ++t) {
        std::array<Vector, 3> c;
        Vector n;
        // These corners are already placed in the world, so the brute-force test below needs no
        // transform of its own.
        ASSERT_TRUE(D::GetMeshTriangle(Record(s), Pose(s), std::uint16_t(t), c.data(), n));
        corners.push_back(c);
    }
    int rayHits = 0, sweepHits = 0;
    for (int k = 0; k < 400; ++k) {
        Vector dir(unit(rng), unit(rng), unit(rng), 0);
        const float l = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
        dir = Vector(dir.x / l, dir.y / l, dir.z / l, 0);
        // Starts about 12 units behind the origin and heads towards it with up to 1 of jitter, so
        // that many of the casts pass through the cloud of triangles.
        const Vector from(-12 * dir.x + d(rng), -12 * dir.y + d(rng), -12 * dir.z + d(rng), 1);
        const float radius = size(rng), max = 30.0f;
        float bestRay = FLT_MAX, bestSweep = FLT_MAX;
        const D::Segment seg{from, Vector(from.x + max * dir.x, from.y + max * dir.y, from.z + max * dir.z, 1)};
        for (const auto& c : corners) {
            const D::Triangle t{{c[0], c[1], c[2]}};
            // The result is a distance along the segment, negative for a miss, and can be compared
            // with the ray's distance directly.
            const float e = D::SegmentTriangleIntersect(seg, t);
            if (e >= 0.0f) bestRay = std::min(bestRay, e);
            const Vector q = D::ClosestPointOnTriangle(from, t);
            const float d2 = (q.x - from.x) * (q.x - from.x) + (q.y - from.y) * (q.y - from.y) + (q.z - from.z) * (q.z - from.z);
            float f;
            Vector contact;
            // A sphere that already touches at the start reports its nearness, which is less than
            // the radius. Otherwise f is a fraction of the full travel and the distance is radius
            // + f * max, at least the radius. An overlap therefore wins over any later contact, as
            // in the cast itself.
            if (d2 < radius * radius) bestSweep = std::min(bestSweep, std::sqrt(d2));
            else if (D::SpherecastTriangle(from, radius, Vector(max * dir.x, max * dir.y, max * dir.z, 0), c.data(), f, contact))
                bestSweep = std::min(bestSweep, radius + f * max);
        }
        const RD::RaycastHit ray = Ray(from, dir, false, max);
        if (bestRay < max) {
            ++rayHits;
            EXPECT_NEAR(ray.distance, bestRay, 1e-3f) << "ray " << k;
        } else {
            EXPECT_EQ(ray.shape, -1) << "ray " << k;
        }
        RD::RaycastInput in = SphereInput(from, dir, radius, max);
        RD::RaycastHit sweep;
        world->Spherecast(&sweep, &in);
        // The sweep's distances include the radius, so its limit is max moved out by the same
        // amount.
        if (bestSweep < radius + max) {
            ++sweepHits;
            EXPECT_NEAR(sweep.distance, bestSweep, 2e-3f) << "sweep " << k;
        } else {
            EXPECT_EQ(sweep.shape, -1) << "sweep " << k;
        }
    }
    // Guards the comparison itself: if nearly all casts missed, the loop above would prove little.
    EXPECT_GT(rayHits, 100);
    EXPECT_GT(sweepHits, 150);
}

// The casts read a copy of the trees and corners that the holder makes; one made without
// memory for it reads the binary's own records. Both must answer alike, bit for bit, in every
// cast mode, with filters, two-sided and mirrored.
TEST_F(MeshWorldTest, CastsWithoutTheHoldersCornerCopyAnswerBitForBitTheSame) {
    std::mt19937 rng(47);
    std::uniform_real_distribution<float> at(-6, 6), d(-1, 1), unit(-1, 1), size(0.1f, 0.8f);
    MeshSource m;
    for (int t = 0; t < 400; ++t) {
        const Vector c(at(rng), at(rng), at(rng), 1);
        m.Add(Vector(c.x + d(rng), c.y + d(rng), c.z + d(rng), 1), Vector(c.x + d(rng), c.y + d(rng), c.z + d(rng), 1),
              Vector(c.x + d(rng), c.y + d(rng), c.z + d(rng), 1), std::uint16_t(t % 7));
    }
    // Six floors from y = -6.5 to 3.5 in steps of 2, each 7 wide to either side, so that the
    // straight-down casts below cross many triangles.
    for (int k = 0; k < 6; ++k) m.AddFloor(-6.5f + 2.0f * float(k), 7.0f, std::uint16_t(k));
    const MeshBlock block = BuildMesh(m);
    const RD::MeshHolder full(block.Data(), block.size, nullptr);
    // While the allocator refuses, the holder cannot make its copy. Refusal is switched off
    // straight afterwards so that nothing else is affected.
    allocator.refuse = true;
    const RD::MeshHolder bare(block.Data(), block.size, nullptr);
    allocator.refuse = false;
    // Confirms that the two holders really differ in the copy and that the one without it still
    // has its mesh; otherwise the comparison would mean nothing.
    ASSERT_NE(full.GetTreeCorners(), nullptr);
    ASSERT_EQ(bare.GetTreeCorners(), nullptr);
    ASSERT_NE(bare.Mapped(), nullptr);

    // Fills a shape record by hand, without a world. The record points at the holder, which must
    // outlive it, and nonUnitScale has to agree with the scale given.
    const auto shapeOf = [](const RD::MeshHolder& holder, bool twoSided, const Vector& scale) {
        RD::ShapeData s{};
        s.kind = RD::kTriangleMesh;
        s.flags = twoSided ? RD::kShapeTwoSided : 0;
        s.holder = const_cast<RD::MeshHolder*>(&holder);
        s.meshData = holder.Mapped();
        holder.GetMeshBox(s.params, s.params2);
        s.scale = scale;
        s.nonUnitScale = scale.x != 1.0f || scale.y != 1.0f || scale.z != 1.0f;
        return s;
    };
    const RD::AttributeFilter filters[] = {{0x7, 0x3, 0}, {0x7, 0x4, 1}, {0x7, 0x2, 2}};
    // The first number of a mode must not exceed 64, the size of the two hit buffers below.
    const D::MeshCastMode modes[] = {{1, false, true}, {64, true, false}, {5, true, true}};
    const Vector scales[] = {Vector(1, 1, 1, 1), Vector(-1.5f, 0.75f, 1.25f, 1)};
    int hits = 0;
    for (int variant = 0; variant < 4; ++variant) {
        // The low bit of variant chooses two-sidedness and the high bit the scale: variant 2, for
        // example, is one-sided and mirrored, variant 3 two-sided and mirrored.
        const RD::ShapeData a = shapeOf(full, variant & 1, scales[variant >> 1]);
        const RD::ShapeData b = shapeOf(bare, variant & 1, scales[variant >> 1]);
        RD::ShapePose pose{};
        pose.matrix.setIdentity();
        const float c = std::cos(0.3f * float(variant)), sn = std::sin(0.3f * float(variant));
        // A turn about y by 0.3 for each variant. Both shapes share this pose, so any difference
        // in the answers must come from the holders.
        pose.matrix[0] = Vector(c, 0, -sn, 0);
        pose.matrix[2] = Vector(sn, 0, c, 0);
        pose.matrix[3] = P(0.5f, -0.3f, 0.2f);
        pose.tolerance = 0.025f;
        D::ComputeShapeBounds(a, pose.matrix, pose.boundsMin, pose.boundsMax);
        for (int k = 0; k < 300; ++k) {
            // Every third cast goes straight down, so two components of its direction are exactly
            // zero.
            Vector dir = k % 3 == 0 ? Dir(0, -1, 0) : Dir(unit(rng), unit(rng), unit(rng));
            const float l = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
            dir = Vector(dir.x / l, dir.y / l, dir.z / l, 0);
            // Odd casts start inside the cloud of triangles, even ones about 14 units back along
            // their direction.
            const Vector from = k % 2 ? P(at(rng), at(rng), at(rng)) : P(-14 * dir.x + d(rng), -14 * dir.y, -14 * dir.z + d(rng));
            const float max = k % 5 == 0 ? 1e6f : 2.0f + 30.0f * size(rng);
            // One cast in four is filtered, and the filters take turns: casts 3, 7 and 11 use
            // filters 0, 1 and 2.
            const RD::AttributeFilter* filter = k % 4 == 3 ? &filters[k % 3] : nullptr;
            for (const D::MeshCastMode& mode : modes)
                for (int sphere = 0; sphere < 2; ++sphere) {
                    D::MeshRayHit ha[64], hb[64];
                    std::uint32_t na = 0, nb = 0;
                    // The sweep's travel is capped at 40, also when the ray's limit is 1e6.
                    const float radius = size(rng), reach = std::min(max, 40.0f);
                    const std::int32_t ia =
                        sphere ? D::SpherecastTriangleMesh(ha, a, reach, radius, from, dir, pose, filter, mode, na)
                               : D::RaycastTriangleMesh(ha, a, max, from, dir, pose, filter, mode, na);
                    const std::int32_t ib =
                        sphere ? D::SpherecastTriangleMesh(hb, b, reach, radius, from, dir, pose, filter, mode, nb)
                               : D::RaycastTriangleMesh(hb, b, max, from, dir, pose, filter, mode, nb);
                    // Stops on a different count, because the loop below reads as many entries
                    // from both buffers.
                    ASSERT_EQ(ia, ib) << "variant " << variant << " cast " << k;
                    ASSERT_EQ(na, nb) << "variant " << variant << " cast " << k;
                    for (std::uint32_t i = 0; i < na; ++i) {
                        // Compares the bytes of x, y and z and leaves out w. Unlike a
                        // floating-point comparison, this tells 0 from -0.
                        EXPECT_EQ(std::memcmp(&ha[i].normal, &hb[i].normal, 12), 0) << k;
                        EXPECT_EQ(std::memcmp(&ha[i].point, &hb[i].point, 12), 0) << k;
                        EXPECT_EQ(ha[i].triangle, hb[i].triangle) << k;
                        EXPECT_EQ(std::memcmp(&ha[i].distance, &hb[i].distance, 4), 0) << k;
                    }
                    hits += int(na);
                }
        }
    }
    EXPECT_GT(hits, 3000);
}

TEST_F(MeshWorldTest, MoreTrianglesThanTheCollectingBufferLogTheOverflow) {
    MeshSource m;
    // 65 triangles under each other, one more than the mesh cast can collect. RayAll offers room
    // for 100, so the 64 hits below show the mesh's own limit and not the caller's.
    for (int i = 0; i < 65; ++i) m.Add(P(-1, -1.0f - 0.1f * i, -1), P(-1, -1.0f - 0.1f * i, 1), P(1, -1.0f - 0.1f * i, 0));
    const MeshBlock stack = BuildMesh(m);
    Mesh(stack, P(0, 0, 0));
    Rebuild();
    const auto hits = RayAll(P(0, 0, 0), Dir(0, -1, 0));
    EXPECT_EQ(hits.size(), 64u);
    EXPECT_TRUE(Said("triangle mesh raycast outputbuffer overflow!!"));
    bool errorLevel = false;
    // The level and the text arrive as two messages in a row, so neighbours are compared. Writing
    // the bound as i + 1 < size keeps it correct for an empty list, where size - 1 would wrap
    // around.
    for (std::size_t i = 0; i + 1 < handler.messages.size(); ++i)
        if (handler.messages[i].first == "DuzavarERI: error: !" &&
            handler.messages[i + 1].first == "triangle mesh raycast outputbuffer overflow!!")
            errorLevel = true;
    EXPECT_TRUE(errorLevel);
    // The closest-only cast keeps the nearest in its one slot, silently.
    handler.messages.clear();
    EXPECT_NEAR(Ray(P(0, 0, 0), Dir(0, -1, 0)).distance, 1.0f, 1e-5f);
    EXPECT_TRUE(handler.messages.empty());
}

TEST_F(MeshWorldTest, SphereCastsSweepOntoAndOverlapAMesh) {
    const MeshBlock floor = BuildMesh(Floor(2.0f));
    RD::Shape* s = Mesh(floor, P(0, 0, 0));
    Rebuild();
    RD::RaycastInput in = SphereInput(P(0.3f, 5, 0.1f), Dir(0, -1, 0), 0.5f);
    RD::RaycastHit hit;
    world->Spherecast(&hit, &in);
    ASSERT_EQ(hit.shapeObject, s);
    EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);  // radius + travel 4.5
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-5f);
    EXPECT_NEAR(hit.point.x, 0.3f, 1e-5f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
    EXPECT_NE(hit.triangle, 0xFFFF);
    // Starting within the radius: the nearness is the distance.
    in = SphereInput(P(0.3f, 0.3f, 0.1f), Dir(0, -1, 0), 0.5f);
    world->Spherecast(&hit, &in);
    // The centre is 0.3 above the floor and the radius is 0.5, so no travel is needed and the
    // radius is not added.
    EXPECT_NEAR(hit.distance, 0.3f, 1e-5f);
    // Grazing past the edge: a sweep along x just above the floor's corner line misses.
    in = SphereInput(P(-5, 0.6f, 0), Dir(1, 0, 0), 0.5f);
    // The sphere's lowest point passes 0.1 above the floor. hit still holds the previous result,
    // so the -1 below also shows that a miss overwrites it.
    world->Spherecast(&hit, &in);
    EXPECT_EQ(hit.shape, -1);
    // Off the edge at an angle: the first contact is the edge.
    in = SphereInput(P(2.5f, 3, 0), Dir(0, -1, 0), 1.0f);
    world->Spherecast(&hit, &in);
    ASSERT_NE(hit.shape, -1);
    EXPECT_NEAR(hit.point.x, 2.0f, 1e-4f);
    // The centre falls 0.5 beside the edge at x = 2, so a sphere of radius 1 touches it at a
    // height of sqrt(1 - 0.25) = 0.866. It has then travelled 3 - 0.866 = 2.134, which with the
    // radius makes 3.134.
    EXPECT_NEAR(hit.distance, 1.0f + 3.0f - std::sqrt(1.0f - 0.25f), 1e-3f);
}

}  // namespace
}  // namespace phytest
