// Ray and sphere casts through the world's query operations and the caster itself.
#include "PhyTestSupport.h"

#include <cfloat>
#include <cmath>
#include <string>
#include <random>

#include <Kiva/Engine/Kinet/Base/Misc/Log.h>
#include <Kiva/Engine/Kinet/RigidDynamics/ShapePose.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/RaycastDetector.h>

namespace phytest {
namespace {

// Points carry w = 1 and directions w = 0. The zero matters for casts: the caster reports a ray
// direction whose w is not zero, as the test with w = 1 shows.
Vector P(float x, float y, float z) { return Vector(x, y, z, 1.0f); }
Vector Dir(float x, float y, float z) { return Vector(x, y, z, 0.0f); }

// Collects the texts of the assert handler. The handler lambda captures nothing, so it cannot
// reach fixture members and writes here instead. The list outlives a single test, so SetUp must
// clear it.
std::vector<std::string>& HookTexts() {
    static std::vector<std::string> texts;
    return texts;
}

// Fixture for building a scene and casting into it. A test adds bodies with Body, Box or Sphere,
// calls Rebuild and then queries. The bodies vector owns what Body creates, so a test must not
// delete those bodies itself.
class RaycastTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        HookTexts().clear();
        previousHandler_ = K::Base::Misc::GetAssertHandler();
        K::Base::Misc::testing::SetAssertHandler([](const char* text) { HookTexts().emplace_back(text); });
    }
    // The handler is restored first, so asserts raised while the bodies are destroyed no longer
    // land in HookTexts(). The bodies go before the base class tears down, because its world
    // created them.
    void TearDown() override {
        K::Base::Misc::testing::SetAssertHandler(previousHandler_);
        for (RD::RigidBody* b : bodies) delete b;
        WorldTest::TearDown();
    }
    K::Base::Misc::AssertHandler previousHandler_ = nullptr;
    RD::RigidBody* Body(const Vector& at) {
        bodies.push_back(world->CreateRigidBody());
        bodies.back()->SetPosition(at);
        return bodies.back();
    }
    RD::Shape* Box(const Vector& at, const Vector& half = Vector(1, 1, 1, 0), std::uint8_t group = 0) {
        RD::Shape* s = Body(at)->AddBoxShape(half);
        s->SetCollisionGroup(group);
        return s;
    }
    RD::Shape* Sphere(const Vector& at, float r, std::uint8_t group = 0) {
        RD::Shape* s = Body(at)->AddSphereShape(r);
        s->SetCollisionGroup(group);
        return s;
    }
    // Refreshes by hand what casts depend on, without stepping the world. The order matters: shape
    // poses are computed from the body records, so the body matrices come first, and the trees are
    // built last, from current poses.
    void Rebuild() {
        auto& c = Core();
        RD::Detail::UpdateBodyMatrices(c.BodyPool().Records(), std::int32_t(c.BodyPool().FlagCount()));
        RD::Detail::UpdateShapePoses(c.ShapePool().Records(), c.WorkPool().Records(),
                                     std::int32_t(c.ShapePool().FlagCount()), c.BodyPool().Records());
        c.BuildTrees();
    }
    // Closest-hit cast with open settings: full group mask, no attribute filter, tree selector 0,
    // no ignored user data. It also checks that Raycast returns the pointer it was given.
    RD::RaycastHit Cast(const Vector& from, const Vector& dir, float max = 100.0f) {
        RD::RaycastHit hit;
        const RD::Ray ray{from, dir};
        EXPECT_EQ(world->Raycast(&hit, &ray, ~0u, max, nullptr, 0, nullptr), &hit);
        return hit;
    }
    // Fields not set here stay zero. maxDistance limits the travel of the sphere's centre, while
    // the distance reported for a swept hit also includes the radius.
    RD::RaycastInput SphereInput(const Vector& from, const Vector& dir, float radius, float max = 100.0f) {
        RD::RaycastInput in{};
        in.origin = from;
        in.rayDirection = dir;
        in.maxDistance = max;
        in.groupMask = ~0u;
        in.radius = radius;
        return in;
    }
    std::vector<RD::RigidBody*> bodies;
};

TEST_F(RaycastTest, ClosestHitOfEachPrimitiveKind) {
    RD::Shape* box = Box(P(0, 0, 0));
    Rebuild();
    RD::RaycastHit hit = Cast(P(-5, 0.5f, 0), Dir(1, 0, 0));
    EXPECT_EQ(hit.shapeObject, box);
    EXPECT_EQ(hit.body, box->GetBody());
    EXPECT_EQ(hit.shape, box->GetRecordIndex());
    EXPECT_EQ(hit.owner, box->GetBody()->GetDataIndex());
    EXPECT_FLOAT_EQ(hit.distance, 4.0f);
    EXPECT_FLOAT_EQ(hit.point.x, -1.0f);
    EXPECT_FLOAT_EQ(hit.normal.x, -1.0f);
    EXPECT_EQ(hit.triangle, 0xFFFF);

    // Exactly on the edge between the x and y faces: the y face's normal.
    const float s = std::sqrt(0.5f);
    // From (-2, 2) the ray reaches the edge (-1, 1) after sqrt(2), entering the x and y ranges of
    // the box at the same moment. The expected normal pins how that tie is resolved, so a changed
    // comparison can show up here.
    hit = Cast(P(-2, 2, 0), Dir(s, -s, 0));
    ASSERT_EQ(hit.shapeObject, box);
    EXPECT_FLOAT_EQ(hit.normal.y, 1.0f);
    EXPECT_FLOAT_EQ(hit.normal.x, 0.0f);

    // A miss keeps the empty record, its normal facing back along the ray.
    hit = Cast(P(-5, 3, 0), Dir(1, 0, 0));
    EXPECT_EQ(hit.distance, FLT_MAX);
    EXPECT_EQ(hit.shape, -1);
    EXPECT_EQ(hit.body, nullptr);
    EXPECT_EQ(hit.normal.x, -1.0f);
}

// The shapes are spread along z so that a ray at one z is not blocked by a shape at another. The
// distances also pin how sizes are read: the capsule's top at y = 1.5 is the radius 0.5 plus half
// the length 2, and the cylinder's top at y = 1 is half its height 2.
TEST_F(RaycastTest, KindsBeyondBoxesAreHitWhereTheirSurfaceIs) {
    Sphere(P(0, 0, 0), 1.0f);
    RD::RigidBody* capsuleBody = Body(P(0, 0, 10));
    capsuleBody->AddCapsuleShape(0.5f, 2.0f);
    RD::RigidBody* cylinderBody = Body(P(0, 0, 20));
    cylinderBody->AddCylinderShape(0.5f, 2.0f);
    RD::RigidBody* ellipseBody = Body(P(0, 0, 30));
    ellipseBody->AddEllipseShape(Vector(2, 1, 1, 0));
    RD::RigidBody* planeBody = Body(P(0, -50, 0));
    planeBody->AddPlaneShape(Dir(0, 1, 0));
    Rebuild();
    // The second row meets the sphere off centre: at height 0.5 the half chord is sqrt(1 - 0.25) =
    // 0.866, so the travel is 5 - 0.866 = 4.134. The plane row starts at x = 40, clear of the
    // other shapes.
    const struct {
        Vector from, dir;
        float distance;
        Vector normal;
    } cases[] = {
        {P(-5, 0, 0), Dir(1, 0, 0), 4.0f, Dir(-1, 0, 0)},
        {P(-5, 0.5f, 0), Dir(1, 0, 0), 5.0f - std::sqrt(0.75f), Dir(-std::sqrt(0.75f), 0.5f, 0)},
        {P(-5, 0, 10), Dir(1, 0, 0), 4.5f, Dir(-1, 0, 0)},
        {P(0, 5, 10), Dir(0, -1, 0), 3.5f, Dir(0, 1, 0)},       // the capsule's top cap
        {P(0.25f, 5, 20), Dir(0, -1, 0), 4.0f, Dir(0, 1, 0)},  // the cylinder's flat cap
        {P(-5, 0, 30), Dir(1, 0, 0), 3.0f, Dir(-1, 0, 0)},
        {P(40, 0, 0), Dir(0, -1, 0), 50.0f, Dir(0, 1, 0)},
    };
    for (const auto& c : cases) {
        const RD::RaycastHit hit = Cast(c.from, c.dir);
        EXPECT_NEAR(hit.distance, c.distance, 1e-5f) << c.from.z;
        EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-4f) << c.from.z;
        EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-4f) << c.from.z;
    }
}

TEST_F(RaycastTest, AllHitsAreSortedAndBounded) {
    // Created from the farthest to the nearest, so a list left in creation order would fail the
    // checks. The hits lie at 4.5, 7.5, 10.5, 13.5 and 16.5.
    for (int i = 4; i >= 0; --i) Sphere(P(float(3 * i), 0, 0), 0.5f);
    Rebuild();
    const RD::Ray ray{P(-5, 0, 0), Dir(1, 0, 0)};
    RD::RaycastHit hits[5];
    // Five hits compete for three slots: the nearest three must be kept, not the first three
    // found.
    ASSERT_EQ(world->RaycastAll(hits, 3, &ray, ~0u, 100.0f, nullptr, 0, nullptr), 3);
    EXPECT_FLOAT_EQ(hits[0].distance, 4.5f);
    EXPECT_FLOAT_EQ(hits[1].distance, 7.5f);
    EXPECT_FLOAT_EQ(hits[2].distance, 10.5f);
    EXPECT_NE(hits[2].body, nullptr);
    EXPECT_EQ(world->RaycastAll(hits, 0, &ray, ~0u, 100.0f, nullptr, 0, nullptr), 0);
    EXPECT_EQ(world->RaycastAll(nullptr, 5, &ray, ~0u, 100.0f, nullptr, 0, nullptr), 0);
    // A hit exactly at the max distance is not reported.
    EXPECT_EQ(world->RaycastAll(hits, 5, &ray, ~0u, 4.5f, nullptr, 0, nullptr), 0);
    EXPECT_EQ(Cast(P(-5, 0, 0), Dir(1, 0, 0), 4.5f).shape, -1);
    EXPECT_EQ(world->RaycastAll(hits, 5, &ray, ~0u, 4.5001f, nullptr, 0, nullptr), 1);
}

TEST_F(RaycastTest, MoreThanTheWorkListLogsAndReturnsTheNearest) {
    // One sphere more than the 64 hits a query can gather. The farthest ends at x = 128.5, within
    // the range of 1000, so neither the distance nor the caller's buffer of 100 is the limit.
    for (int i = 0; i < 65; ++i) Sphere(P(float(2 * i), 0, 0), 0.5f);
    Rebuild();
    const RD::Ray ray{P(-5, 0, 0), Dir(1, 0, 0)};
    std::vector<RD::RaycastHit> hits(100);
    const std::uint16_t n = world->RaycastAll(hits.data(), 100, &ray, ~0u, 1000.0f, nullptr, 0, nullptr);
    ASSERT_EQ(n, 64);
    EXPECT_TRUE(Said("[RaycastDetector::RaycastShapes]result buffer overflow!!(buf(100)<=index(64))"));
    for (int i = 1; i < 64; ++i) EXPECT_LE(hits[i - 1].distance, hits[i].distance);

    RD::RaycastInput in = SphereInput(P(-5, 0, 0), Dir(1, 0, 0), 0.25f, 1000.0f);
    EXPECT_EQ(world->SpherecastAll(hits.data(), 100, &in), 64);
    EXPECT_TRUE(Said("[RaycastDetector::SpherecastShapes]result buffer overflow!!(buf(100)<=index(64))"));
    EXPECT_EQ(Core().TakenScratchCount(), 0) << "every query gives its stack back";
}

TEST_F(RaycastTest, ExclusionMasksAndTheIgnoredUserData) {
    RD::Shape* overlapOnly = Box(P(0, 0, 0));
    overlapOnly->SetOverlapOnly(true);
    RD::Shape* exempt = Box(P(0, 10, 0));
    exempt->SetQueryExempt(true);
    RD::Shape* tagged = Box(P(0, 20, 0));
    int tag = 0;
    tagged->GetShapeData()->userData = &tag;
    Rebuild();
    auto hitsBy = [&](float y) {
        std::string which;
        RD::RaycastHit hit;
        const RD::Ray ray{P(-5, y, 0), Dir(1, 0, 0)};
        const Vector origin = ray.origin, dir = ray.direction;
        if (world->Raycast(&hit, &ray, ~0u, 100, nullptr, 0, &tag)->shape != -1) which += "R";
        if (world->RaycastIncludingOverlap(&hit, &ray, ~0u, 100, nullptr, 0, nullptr)->shape != -1) which += "I";
        if (world->RaycastDirection(&hit, &origin, &dir, ~0u, 100, nullptr, 0, nullptr)->shape != -1) which += "D";
        RD::RaycastHit all[2];
        if (world->RaycastAll(all, 2, &ray, ~0u, 100, nullptr, 0, &tag) != 0) which += "A";
        return which;
    };
    EXPECT_EQ(hitsBy(0), "ID");
    EXPECT_EQ(hitsBy(10), "");
    EXPECT_EQ(hitsBy(20), "IDA") << "the ignored user data is skipped by the closest ray cast only";
}

TEST_F(RaycastTest, TreeSelectorsAndGroupMasks) {
    for (int g = 0; g < 32; ++g) Sphere(P(float(3 * g), 0, 0), 0.5f, std::uint8_t(g));
    Rebuild();
    // Turns a tree selector into a bit set: bit g is set when the ray down onto the sphere of
    // group g hits. The group mask stays open, so a missing bit comes from the selector.
    auto groupsFound = [&](std::int32_t selector) {
        std::uint32_t found = 0;
        for (int g = 0; g < 32; ++g) {
            RD::RaycastHit hit;
            const RD::Ray ray{P(float(3 * g), 5, 0), Dir(0, -1, 0)};
            if (world->Raycast(&hit, &ray, ~0u, 100, nullptr, selector, nullptr)->shape != -1) found |= 1u << g;
        }
        return found;
    };
    EXPECT_EQ(groupsFound(1), (1u << 0) | (1u << 1) | (1u << 13));
    EXPECT_EQ(groupsFound(2), (1u << 0) | (1u << 28));
    // Groups 13 and 28 are missing from selector 0 although selectors 1 and 2 reach them, so
    // selector 0 is not a union of the other two.
    const std::uint32_t missing = (1u << 3) | (1u << 5) | (1u << 9) | (1u << 13) | (1u << 20) | (1u << 27) | (1u << 28);
    EXPECT_EQ(groupsFound(0), ~missing);
    // The group mask of the query.
    RD::RaycastHit hit;
    const RD::Ray ray{P(3, 5, 0), Dir(0, -1, 0)};  // group 1
    EXPECT_EQ(world->Raycast(&hit, &ray, ~(1u << 1), 100, nullptr, 0, nullptr)->shape, -1);
    // The attribute filter of the query.
    RD::Shape* s = Sphere(P(0, 0, 50), 0.5f);
    s->GetShapeData()->attribute = 0x12;
    // The sphere was added after the first Rebuild, so the trees must be built again before a cast
    // can find it.
    Rebuild();
    const RD::Ray up{P(0, -5, 50), Dir(0, 1, 0)};
    const RD::AttributeFilter wants12{0xFF, 0x12, 0}, wants13{0xFF, 0x13, 0};
    EXPECT_EQ(world->Raycast(&hit, &up, ~0u, 100, &wants12, 0, nullptr)->shapeObject, s);
    EXPECT_EQ(world->Raycast(&hit, &up, ~0u, 100, &wants13, 0, nullptr)->shape, -1);
}

TEST_F(RaycastTest, DistancesAreCappedAndQueriesRecordedForReplay) {
    Sphere(P(0, 0, 0), 1.0f);
    Rebuild();
    world->SetDebugFlag(7, true);
    const RD::Ray ray{P(-5, 0, 0), Dir(1, 0, 0)};
    RD::RaycastHit hit;
    world->Raycast(&hit, &ray, ~0u, 5e10f, nullptr, 0, nullptr);
    // NaN fails ordinary comparisons, so a cap written as "greater than the limit" would let it
    // through. Its record must show 1e10, just like the one for 5e10.
    world->Raycast(&hit, &ray, ~0u, NAN, nullptr, 0, nullptr);
    const RD::RaySegment seg{P(-5, 0, 0), P(-2, 0, 0)};
    world->RaycastSegment(&hit, &seg, ~0u, nullptr, 0, nullptr);
    EXPECT_EQ(hit.shape, -1) << "the segment ends before the sphere";
    RD::RaycastInput in = SphereInput(P(-5, 0, 0), Dir(1, 0, 0), 0.5f);
    world->Spherecast(&hit, &in);
    const auto& records = Core().QueryDebugRecords();
    const auto& hits = Core().QueryDebugHits();
    ASSERT_EQ(records.Size(), 4u);
    EXPECT_EQ(records[0].input.maxDistance, 1e10f);
    EXPECT_EQ(records[1].input.maxDistance, 1e10f);
    EXPECT_EQ(records[0].input.flags, std::uint32_t(RD::kRaycastAllTriangles));
    EXPECT_FLOAT_EQ(records[2].input.maxDistance, 3.0f);
    EXPECT_EQ(records[2].hitCount, 0u);
    EXPECT_EQ(records[0].sphere, 0u);
    EXPECT_EQ(records[3].sphere, 1u);
    ASSERT_EQ(records[3].hitCount, 1u);
    // firstHit is an index into the hit list that the records share. The swept sphere touches when
    // its centre reaches x = -1.5, so the travel from -5 is 3.5, and the radius 0.5 makes it 4.
    EXPECT_FLOAT_EQ(hits[records[3].firstHit].distance, 4.0f);  // radius + travel 3.5
    world->SetDebugFlag(7, false);
    world->Raycast(&hit, &ray, ~0u, 10, nullptr, 0, nullptr);
    EXPECT_EQ(records.Size(), 4u);
    Core().ClearQueryDebugRecords();
}

// A bad w is reported through the assert handler but does not stop the query, which still finds
// the sphere at 4. The expected text holds a path and a number in parentheses, so moving the
// checks inside the caster means updating this test.
TEST_F(RaycastTest, ADirectionWithWOneIsReportedAndStillAnswered) {
    Sphere(P(0, 0, 0), 1.0f);
    Rebuild();
    const RD::Ray ray{P(-5, 0, 0), Vector(1, 0, 0, 1)};
    RD::RaycastHit hit;
    world->Raycast(&hit, &ray, ~0u, 100, nullptr, 0, nullptr);
    ASSERT_EQ(HookTexts().size(), 1u);
    EXPECT_EQ(HookTexts()[0],
              "kiva/phy/Kiva/Engine/Kinet/RigidDynamics/collision/detail/RaycastDetector(711): "
              "(0.0f == input.rayDirection.GetW()) && \"w of direction-vector must be zero.\"");
    EXPECT_FLOAT_EQ(hit.distance, 4.0f);
    RD::RaycastHit all[2];
    world->RaycastAll(all, 2, &ray, ~0u, 100, nullptr, 0, nullptr);
    RD::RaycastInput in = SphereInput(P(-5, 0, 0), Vector(1, 0, 0, 1), 0.5f);
    world->Spherecast(&hit, &in);
    world->SpherecastAll(all, 2, &in);
    // One report from each entry point, in call order: Raycast, RaycastAll, Spherecast,
    // SpherecastAll. Each has its own check, told apart by its number.
    ASSERT_EQ(HookTexts().size(), 4u);
    const char* lines[] = {"(711)", "(885)", "(1910)", "(2004)"};
    for (int i = 0; i < 4; ++i) EXPECT_NE(HookTexts()[i].find(lines[i]), std::string::npos) << HookTexts()[i];
}

// The usual distance is the radius plus the centre's travel. Against the box the centre goes from
// x = -5 to -1.5, so 3.5 + 0.5 = 4, the same as a thin ray meeting that face. The point is the
// contact on the shape's surface, not the sphere's centre.
TEST_F(RaycastTest, SphereCastsAgainstEachKind) {
    RD::Shape* box = Box(P(0, 0, 0));
    Sphere(P(0, 0, 10), 1.0f);
    RD::RigidBody* capsuleBody = Body(P(0, 0, 20));
    capsuleBody->AddCapsuleShape(0.5f, 2.0f);
    RD::RigidBody* cylinderBody = Body(P(0, 0, 30));
    cylinderBody->AddCylinderShape(1.0f, 2.0f);
    RD::RigidBody* planeBody = Body(P(0, -50, 0));
    planeBody->AddPlaneShape(Dir(0, 1, 0));
    Rebuild();
    const struct {
        Vector from, dir;
        float distance;
        Vector point, normal;
    } cases[] = {
        {P(-5, 0.5f, 0), Dir(1, 0, 0), 4.0f, P(-1, 0.5f, 0), Dir(-1, 0, 0)},  // a box face: r + travel
        {P(-5, 0, 10), Dir(1, 0, 0), 4.0f, P(-1, 0, 10), Dir(-1, 0, 0)},     // sphere: 0.5 + 3.5
        {P(-5, 0, 20), Dir(1, 0, 0), 4.5f, P(-0.5f, 0, 20), Dir(-1, 0, 0)},  // capsule: 0.5 + 4
        {P(40, 0, 0), Dir(0, -1, 0), 50.0f, P(40, -50, 0), Dir(0, 1, 0)},    // plane: 0.5 + 49.5
    };
    for (const auto& c : cases) {
        RD::RaycastInput in = SphereInput(c.from, c.dir, 0.5f);
        RD::RaycastHit hit;
        world->Spherecast(&hit, &in);
        ASSERT_NE(hit.shape, -1) << c.from.z;
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f) << c.from.z;
        EXPECT_NEAR(hit.point.x, c.point.x, 1e-4f) << c.from.z;
        EXPECT_NEAR(hit.point.y, c.point.y, 1e-4f) << c.from.z;
        EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-4f) << c.from.z;
        EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-4f) << c.from.z;
    }
    // A cylinder is never hit by a sphere cast.
    RD::RaycastInput in = SphereInput(P(-5, 0, 30), Dir(1, 0, 0), 0.5f);
    RD::RaycastHit hit;
    world->Spherecast(&hit, &in);
    EXPECT_EQ(hit.shape, -1);
    // Starting inside the box's reach: the overlap at the start, with the top face's normal.
    in = SphereInput(P(0.2f, 1.2f, 0.1f), Dir(1, 0, 0), 0.5f);
    world->Spherecast(&hit, &in);
    ASSERT_EQ(hit.shapeObject, box);
    // The centre starts 0.2 above the top with a radius of 0.5, so the sphere overlaps before it
    // moves. The distance is then the gap from centre to surface, not the radius plus a travel of
    // zero.
    EXPECT_NEAR(hit.distance, 0.2f, 1e-5f);
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-6f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-6f);
    // A box edge met by the sweep: the fraction of the edge contact.
    in = SphereInput(P(-5, 1.25f, 0), Dir(1, 0, 0), 0.5f);
    world->Spherecast(&hit, &in);
    ASSERT_EQ(hit.shapeObject, box);
    // The centre passes 0.25 above the edge at (-1, 1), so contact comes at a horizontal gap of
    // sqrt(0.25 - 0.0625) = 0.433. The travel is 3.567, and with the radius the distance is 4.067.
    EXPECT_NEAR(hit.distance, 0.5f + 4.0f - std::sqrt(0.25f - 0.0625f), 1e-4f);
    // Back faces: a filtered cast ignores a hit whose normal runs along the direction.
    in = SphereInput(P(0, 0, 10), Dir(1, 0, 0), 0.5f);  // starts inside the sphere
    world->SpherecastFiltered(&hit, &in);
    EXPECT_NE(hit.shapeObject, nullptr);
    EXPECT_LE(hit.normal.x, 0.0f);
}


// A sweep near a box decides on the box grown by the radius: a graze of its top face, a pass
// just above it, a cast that stops short, one that ends touching a corner, and a diagonal pass
// beside a corner.
TEST_F(RaycastTest, SphereSweepsPastABoxHitOnlyWithinTheRadius) {
    Box(P(0, 0, 0), Vector(1.0f, 0.5f, 2.0f, 0));
    Rebuild();
    const float r = 0.25f;
    // The first six rows form pairs on either side of a limit. The grown top lies at 0.75, so
    // 0.749 hits and 0.751 misses. The face is touched after a travel of 3.75, so 3.7 misses and
    // 3.76 hits: max is compared with the travel, as the reported distance there would be 4.
    const struct {
        const char* what;
        Vector from, dir;
        float max;
        bool hit;
    } cases[] = {
        {"grazing the top", P(-5, 0.5f + r - 0.001f, 0), Dir(1, 0, 0), 10.0f, true},
        {"just above the top", P(-5, 0.5f + r + 0.001f, 0), Dir(1, 0, 0), 10.0f, false},
        {"stopping short", P(-5, 0, 0), Dir(1, 0, 0), 3.7f, false},
        {"reaching the face", P(-5, 0, 0), Dir(1, 0, 0), 3.76f, true},
        // Toward the corner (-1, 0.5, 2) from 3 away along the diagonal: touching at 3 - r.
        {"to the corner", P(-1 - 1.7320508f, 0.5f + 1.7320508f, 2 + 1.7320508f), Dir(1, -1, -1), 2.76f, true},
        {"short of the corner", P(-1 - 1.7320508f, 0.5f + 1.7320508f, 2 + 1.7320508f), Dir(1, -1, -1), 2.74f, false},
        {"beside the corner", P(-3, 0, 2.0f + r + 0.01f), Dir(1, 0, 0), 10.0f, false},
        {"up from below", P(0.3f, -5, 0.3f), Dir(0, 1, 0), 10.0f, true},
    };
    for (const auto& c : cases) {
        // The corner rows give an unnormalised diagonal; scaling it to length 1 makes max a true
        // length. The start is 3 from the corner, so contact comes at 2.75, between the limits
        // 2.74 and 2.76.
        Vector d = c.dir;
        const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        d = Dir(d.x / n, d.y / n, d.z / n);
        RD::RaycastInput in = SphereInput(c.from, d, r, c.max);
        RD::RaycastHit hit;
        world->Spherecast(&hit, &in);
        EXPECT_EQ(hit.shape != -1, c.hit) << c.what;
    }
}

TEST_F(RaycastTest, ClosestAndAllHitQueriesAgreeOnRandomScenes) {
    // Sixty turned shapes of the kinds 0 to 6: the closest hit of each ray and sphere cast is
    // the first of its all-hits list, lies on the ray at its distance with a unit normal, and
    // the list is sorted.
    std::mt19937 rng(9);
    // The fixed seed repeats the engine's numbers, but the distributions and the evaluation order
    // of call arguments are up to the implementation, so the scene can differ between toolchains.
    // The checks compare queries with each other, not with stored values.
    std::uniform_real_distribution<float> u(-1.0f, 1.0f), h(0.3f, 2.0f);
    for (int i = 0; i < 60; ++i) {
        RD::RigidBody* b = Body(P(8 * u(rng), 8 * u(rng), 8 * u(rng)));
        const Vector q(u(rng), u(rng), u(rng), u(rng));
        const float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        b->SetOrientation(Vector(q.x / l, q.y / l, q.z / l, q.w / l));
        switch (i % 6) {
        case 0: b->AddBoxShape(Vector(h(rng), h(rng), h(rng), 0)); break;
        case 1: b->AddSphereShape(h(rng)); break;
        case 2: b->AddCapsuleShape(h(rng) * 0.5f, h(rng)); break;
        case 3: b->AddCylinderShape(h(rng) * 0.5f, h(rng)); break;
        case 4: b->AddEllipseShape(Vector(h(rng), h(rng), h(rng), 0)); break;
        default: b->AddHemiSphereShape(Vector(h(rng), h(rng), h(rng), 0)); break;
        }
    }
    Rebuild();
    auto unit = [](const Vector& n) { return std::fabs(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) - 1.0f) < 1e-3f; };
    int rayHits = 0, sweepHits = 0;
    for (int r = 0; r < 5000; ++r) {
        Vector d(u(rng), u(rng), u(rng), 0);
        const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        d = Vector(d.x / l, d.y / l, d.z / l, 0);
        const Vector o = P(12 * u(rng), 12 * u(rng), 12 * u(rng));
        const RD::Ray ray{o, d};
        // 64 slots leave room for one hit from each of the 60 shapes, below the limit at which
        // queries overflow.
        RD::RaycastHit one, all[64];
        world->Raycast(&one, &ray, ~0u, 30.0f, nullptr, 0, nullptr);
        const int n = world->RaycastAll(all, 64, &ray, ~0u, 30.0f, nullptr, 0, nullptr);
        for (int k = 1; k < n; ++k) ASSERT_LE(all[k - 1].distance, all[k].distance) << r;
        if (one.shape == -1) {
            ASSERT_EQ(n, 0) << r;
        } else {
            ++rayHits;
            ASSERT_GT(n, 0) << r;
            EXPECT_EQ(all[0].distance, one.distance) << r;
            ASSERT_TRUE(one.distance >= 0.0f && one.distance < 30.0f) << r;
            EXPECT_NEAR(one.point.x, o.x + one.distance * d.x, 1e-3f) << r;
            EXPECT_TRUE(unit(one.normal)) << r;
        }
        RD::RaycastInput in = SphereInput(o, d, 0.3f, 30.0f);
        RD::RaycastHit sweep, sweeps[64];
        world->Spherecast(&sweep, &in);
        const int sn = world->SpherecastAll(sweeps, 64, &in);
        if (sweep.shape == -1) {
            ASSERT_EQ(sn, 0) << r;
        } else {
            ++sweepHits;
            ASSERT_GT(sn, 0) << r;
            EXPECT_EQ(sweeps[0].distance, sweep.distance) << r;
            // The ray check above has an upper bound of 30, this one has none: the reported
            // distance includes the radius 0.3 and can pass the limit put on the travel.
            ASSERT_TRUE(sweep.distance >= 0.0f && std::isfinite(sweep.point.x)) << r;
            EXPECT_TRUE(unit(sweep.normal)) << r;
        }
    }
    // Guards against an empty success: if nearly all casts missed, the comparisons above would
    // hardly run.
    EXPECT_GT(rayHits, 500);
    EXPECT_GT(sweepHits, 500);
}

}  // namespace
}  // namespace phytest
