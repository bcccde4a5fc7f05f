// The IK layer's ray-cast slots over scripted world answers (hit order, groups, facing) on
// real bodies and shapes of the physics world, the stored triangle of a mesh hit carried into
// world space, and the reuse of that triangle with and without the inside test.
#include <gtest/gtest.h>

#include <cstring>

#include <Kiva/Engine/Fw/SceneObject/ik/IKRaycast.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>

#include <cmath>
#include <limits>
#include <vector>

#include "../phy/MeshTestSupport.h"
#include "../phy/PhyTestSupport.h"

namespace {

namespace IK = ::Varn::Kiva::Engine::Fw::SceneObject::IK;
namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Vector;
using Record = IK::IKRaycast::Record;

// Answers each query with the scripted hits and counts the queries.
class ScriptedRaycast : public IK::IKRaycast {
public:
    using IKRaycast::IKRaycast;
    std::vector<Record> hits;
    int queries = 0;
    float lastLength = 0;
    std::uint32_t lastFilter = 0;
    bool trusted = false;
    bool mayQuery = true;
    bool IsCacheTrusted(std::int32_t) override { return trusted; }
    bool CanQuery(std::int32_t) override { return mayQuery; }

protected:
    std::uint16_t QueryWorld(Record* out, std::uint16_t capacity, const Ray&, std::uint32_t filter,
                             float length) override {
        ++queries;
        lastLength = length;
        lastFilter = filter;
        std::uint16_t n = 0;
        for (const Record& h : hits)
            if (n < capacity) out[n++] = h;
        return n;
    }
};

class IKRaycastTest : public phytest::WorldTest {
protected:
    RD::Shape* Box(std::uint8_t group) {
        RD::RigidBody* body = world->CreateRigidBody();
        RD::Shape* shape = body->AddBoxShape(Vector(1, 1, 1, 0));
        shape->SetCollisionGroup(group);
        return shape;
    }
    static Record Hit(RD::Shape* shape, float y, const Vector& normal = Vector(0, 1, 0, 0)) {
        Record r;
        r.point = Vector(0, y, 0, 1);
        r.normal = normal;
        r.distance = 10 - y;
        r.owner = 1;
        r.shape = 2;
        r.triangle = 0;
        r.body = shape->GetBody();
        r.shapeObject = shape;
        return r;
    }
    const Vector start{0, 10, 0, 1};
    const Vector down{0, -1, 0, 0};
};

TEST_F(IKRaycastTest, SlotsStartClearedAndImpossibleSizesMakeNoSlots) {
    IK::IKRaycast cast(3, world);
    EXPECT_EQ(3, cast.GetCount());
    EXPECT_EQ(0x2002u, cast.GetFilter());
    for (std::int32_t i = 0; i < 3; ++i) {
        const Record* r = cast.Cast(i, start, down, 100, false);  // an empty world: nothing hit
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(nullptr, r->body);
        EXPECT_EQ(nullptr, r->shapeObject);
        EXPECT_EQ(-1, r->owner);
        EXPECT_EQ(-1, r->shape);
        EXPECT_EQ(0xffff, r->triangle);
        EXPECT_EQ(nullptr, cast.GetTriangle(i));
    }
    // 2^31 - 1 records of 64 bytes pass 32 bits: the count is refused before anything is
    // allocated, instead of wrapping or asking for a size no allocator gives.
    IK::IKRaycast huge(std::numeric_limits<std::int32_t>::max(), world);
    EXPECT_EQ(0, huge.GetCount());
    const Record* r = huge.Cast(5, start, down, 100, true);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(nullptr, r->body);
}

TEST_F(IKRaycastTest, HitChoiceTakesTheHighestFacingHitAndGroup13First) {
    RD::Shape* ground = Box(1);
    RD::Shape* priority = Box(13);
    struct Case {
        const char* what;
        std::vector<Record> hits;
        int expected;  // index into hits, -1 none
    };
    const Vector steep(0.98f, 0.2f, 0, 0);  // normal . down = -0.2
    const std::vector<Case> cases = {
        {"lower ledge listed first", {Hit(ground, 1), Hit(ground, 4)}, 1},
        {"equal heights keep the earlier", {Hit(ground, 2), Hit(ground, 2)}, 0},
        {"group 13 beats a higher group 1 met before", {Hit(ground, 5), Hit(priority, 1), Hit(ground, 7)}, 1},
        {"a higher group 13 replaces", {Hit(priority, 1), Hit(priority, 3)}, 1},
        {"a steep wall is ignored", {Hit(ground, 8, steep), Hit(ground, 1)}, 1},
        {"only steep walls", {Hit(ground, 8, steep)}, -1},
    };
    for (const Case& c : cases) {
        ScriptedRaycast cast(1, world);
        cast.hits = c.hits;
        const Record* r = cast.Cast(0, start, down, 1e12f, false);
        EXPECT_EQ(1, cast.queries) << c.what;
        EXPECT_FLOAT_EQ(1e10f, cast.lastLength) << c.what;
        EXPECT_EQ(0x2002u, cast.lastFilter) << c.what;
        if (c.expected < 0) {
            EXPECT_EQ(nullptr, r->body) << c.what;
            continue;
        }
        const Record& want = c.hits[std::size_t(c.expected)];
        EXPECT_EQ(want.shapeObject, r->shapeObject) << c.what;
        EXPECT_FLOAT_EQ(want.point.y, r->point.y) << c.what;
        EXPECT_FLOAT_EQ(want.distance, r->distance) << c.what;
        // A box has no triangle: nothing stored, so the slot cannot be reused.
        EXPECT_EQ(nullptr, cast.GetTriangle(0)) << c.what;
    }
}

// The facing limit is -0.3 (bits 0xBE99999A): a hit whose normal's dot product with the ray
// is above it is skipped, one exactly at it counts.
TEST_F(IKRaycastTest, HitsFacingTheRayAtLeastThreeTenthsCount) {
    std::uint32_t bits;
    std::memcpy(&bits, &IK::IKRaycast::kFacing, 4);
    EXPECT_EQ(0xBE99999Au, bits);
    RD::Shape* ground = Box(1);
    struct Case {
        float up;  // the normal (0, up, 0): its dot product with the downward ray is -up
        bool counts;
    } cases[] = {{1.0f, true}, {0.3f, true}, {0.29f, false}, {0.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.up);
        ScriptedRaycast cast(1, world);
        cast.hits = {Hit(ground, 3, Vector(0, c.up, 0, 0))};
        const Record* r = cast.Cast(0, start, down, 100, false);
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(c.counts ? ground : nullptr, r->shapeObject);
    }
}

class IKRaycastMeshTest : public IKRaycastTest {
protected:
    void SetUp() override {
        IKRaycastTest::SetUp();
        phytest::MeshSource source;
        source.AddFloor(0.0f, 1.0f);
        mesh_ = phytest::BuildMesh(source);
        body_ = world->CreateRigidBody();
        body_->SetPosition(Vector(10, 0, 0, 1));
        shape_ = body_->AddTriangleMeshShape(mesh_.Data(), nullptr, Vector(2, 1, 1, 1), nullptr, mesh_.size);
        ASSERT_NE(nullptr, shape_);
        shape_->SetCollisionGroup(1);
        Matrix44 local;
        local.setIdentity();
        local[3] = Vector(0, 1, 0, 1);
        shape_->SetLocalMatrix(local);
    }
    // A hit on the floor's triangle t at (x, 1, z) of the world.
    Record FloorHit(std::uint16_t t, float x, float z) {
        Record r = Hit(shape_, 1.0f);
        r.point = Vector(x, 1, z, 1);
        r.triangle = t;
        return r;
    }
    phytest::MeshBlock mesh_;
    RD::RigidBody* body_ = nullptr;
    RD::Shape* shape_ = nullptr;
};

TEST_F(IKRaycastMeshTest, TheStoredTriangleIsTheMeshTriangleScaledAndCarriedIntoTheWorld) {
    ScriptedRaycast cast(2, world);
    cast.hits = {FloorHit(0, 10, 0)};
    const Record* r = cast.Cast(1, Vector(10, 5, 0, 1), down, 20, false);
    ASSERT_NE(nullptr, r->body);
    const IK::IKRaycast::Triangle* t = cast.GetTriangle(1);
    ASSERT_NE(nullptr, t);
    Vector local[3];
    ASSERT_TRUE(shape_->GetAttachedObject()->GetTriangle(local, 0));
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(local[k].x * 2 + 10, t->corner[k].x) << k;  // x scaled by 2, body at x 10
        EXPECT_FLOAT_EQ(local[k].y + 1, t->corner[k].y) << k;        // the shape lifted by 1
        EXPECT_FLOAT_EQ(local[k].z, t->corner[k].z) << k;
    }
    EXPECT_EQ(nullptr, cast.GetTriangle(0));
}

TEST_F(IKRaycastMeshTest, ReuseInsideTheStoredTriangleAsksNothingAndOutsideAsksTheWorld) {
    ScriptedRaycast cast(1, world);
    cast.hits = {FloorHit(0, 10, 0)};
    ASSERT_NE(nullptr, cast.Cast(0, Vector(10, 5, 0, 1), down, 20, false)->body);
    const IK::IKRaycast::Triangle tri = *cast.GetTriangle(0);
    // A point well inside the stored triangle: the centroid, probed from above.
    const Vector centre((tri.corner[0].x + tri.corner[1].x + tri.corner[2].x) / 3, 5,
                        (tri.corner[0].z + tri.corner[1].z + tri.corner[2].z) / 3, 1);
    const Record before = *cast.Cast(0, centre, down, 20, false);  // no reuse: asks
    EXPECT_EQ(2, cast.queries);
    const Record* r = cast.Cast(0, centre, down, 20, true);
    EXPECT_EQ(2, cast.queries) << "inside: no query";
    EXPECT_FLOAT_EQ(centre.x, r->point.x);
    EXPECT_FLOAT_EQ(1.0f, r->point.y);
    EXPECT_FLOAT_EQ(centre.z, r->point.z);
    EXPECT_EQ(before.body, r->body);
    EXPECT_EQ(before.shapeObject, r->shapeObject);
    EXPECT_FLOAT_EQ(before.normal.y, r->normal.y);
    EXPECT_EQ(before.triangle, r->triangle);

    // Far outside the triangle: the world is asked.
    cast.Cast(0, Vector(50, 5, 50, 1), down, 20, true);
    EXPECT_EQ(3, cast.queries);

    // A class that trusts its cache reuses without the inside test.
    cast.trusted = true;
    r = cast.Cast(0, Vector(50, 5, 50, 1), down, 20, false);
    EXPECT_EQ(3, cast.queries);
    EXPECT_FLOAT_EQ(50.0f, r->point.x);
    EXPECT_FLOAT_EQ(1.0f, r->point.y);

    // CanQuery false clears the slot without a query.
    cast.trusted = false;
    cast.mayQuery = false;
    r = cast.Cast(0, Vector(50, 5, 50, 1), down, 20, true);
    EXPECT_EQ(3, cast.queries);
    EXPECT_EQ(nullptr, r->body);
    EXPECT_EQ(-1, r->owner);
    // A cleared slot never takes the reuse path.
    cast.mayQuery = true;
    cast.hits.clear();
    cast.Cast(0, centre, down, 20, true);
    EXPECT_EQ(4, cast.queries);
}

TEST_F(IKRaycastMeshTest, AZeroAreaTriangleWithTheInsideTestFallsBackToAQuery) {
    // Squash the body's shape flat in every direction: the stored corners coincide.
    *static_cast<RD::TriangleMeshShape*>(shape_)->GetScale() = Vector(0, 0, 0, 1);
    ScriptedRaycast cast(1, world);
    cast.hits = {FloorHit(0, 10, 0)};
    ASSERT_NE(nullptr, cast.Cast(0, Vector(10, 5, 0, 1), down, 20, false)->body);
    ASSERT_NE(nullptr, cast.GetTriangle(0));
    cast.Cast(0, Vector(10, 5, 0, 1), down, 20, true);
    EXPECT_EQ(2, cast.queries);
}

}  // namespace
