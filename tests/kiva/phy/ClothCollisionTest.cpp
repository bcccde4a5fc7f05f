// Cloth collisions against chain particles: the shared rules of the collision interface
// (particle range, switching) and the plane kinds, over the skeleton double.
#include <cstring>
#include <memory>

#include <Kiva/Engine/Kinet/ClothDynamics/CapsuleCollisions.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ChainObject.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothForces.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothGroup.h>
#include <Kiva/Engine/Kinet/ClothDynamics/EllipsoidCollisions.h>
#include <Kiva/Engine/Kinet/ClothDynamics/PlaneCollisions.h>
#include <Kiva/Engine/Kinet/ClothDynamics/SphereCollisions.h>

#include "PhyTestSupport.h"
#include "SkeletonDouble.h"

namespace {

using namespace phytest;
namespace CD = Varn::Kiva::Engine::Kinet::ClothDynamics;

// Compares x, y and z but not w, so a test that cares about w (1 for a point, 0 for a normal) has
// to check it on its own.
void ExpectNear(const Vector& a, const Vector& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Compares raw bytes, w included, so even 0 and -0 count as different. It suits results that must
// be untouched or exactly representable; use ExpectNear for rounded arithmetic.
bool SameBits(const Vector& a, const Vector& b) { return std::memcmp(&a, &b, sizeof(Vector)) == 0; }

// Holds the one chain that a test collides its shapes with. MakeChain replaces that chain, so a
// particle reference taken before a second MakeChain call is dead afterwards; P(i) looks the
// particle up afresh.
class ClothCollisionTest : public LibraryTest {
protected:
    void TearDown() override {
        // The chain goes first because the base TearDown checks that library blocks were given
        // back; a chain still alive at that point would count as outstanding.
        chain.reset();
        LibraryTest::TearDown();
    }
    // A chain of `count` free particles of radius `radius` at the given heights.
    CD::ChainParticle& MakeChain(int count, float radius = 0.1f) {
        // Assigning a new chain destroys the previous one, which lets table tests call this in a
        // loop and start each case with mobility 1 and velocity 0.
        chain = std::make_unique<CD::ChainObject>(count, 0);
        for (int i = 0; i < count; ++i) {
            CD::ChainParticle& p = *chain->Particle(i);
            // Particles sit one unit apart on the x axis at height 0. previousPosition is not set
            // here, so tests that step the chain or use swept collision set it themselves.
            p.position = Vector(float(i), 0.0f, 0.0f, 1.0f);
            p.velocity = Vector(0, 0, 0, 0);
            p.mobility = 1.0f;
            p.radius = radius;
        }
        return *chain->Particle(0);
    }
    CD::ChainParticle& P(int i) { return *chain->Particle(i); }

    std::unique_ptr<CD::ChainObject> chain;
};

// ---- half-space push-out, one table over both half-space kinds ----

TEST_F(ClothCollisionTest, HalfSpacePushByDepthModeAndFactor) {
    // The depth is radius minus height, and the full push is 1.05 times the depth. At height 0 the
    // depth is 0.1 and the push 0.105. Mode 0 applies all of it and adds push times factor to the
    // velocity (0.0525); mode 1 moves by push times factor and leaves the velocity alone; mode 2
    // moves nothing. A contact halves the mobility in all three modes, while exact touching is no
    // contact.
    struct Case {
        const char* name;
        float y;           // particle height over the plane y = 0 (radius 0.1)
        std::uint32_t mode;
        float pushFactor;
        float wantY, wantVy, wantMobility;
    } cases[] = {
        {"touching exactly", 0.1f, 0, 0.5f, 0.1f, 0.0f, 1.0f},
        {"clear", 0.5f, 0, 0.5f, 0.5f, 0.0f, 1.0f},
        {"mode 0 depth 0.1", 0.0f, 0, 0.5f, 0.105f, 0.0525f, 0.5f},
        {"mode 0 factor 1", -0.1f, 0, 1.0f, 0.11f, 0.21f, 0.5f},
        {"mode 1 default", 0.0f, 1, 0.5f, 0.0525f, 0.0f, 0.5f},
        {"mode 2 only mobility", 0.0f, 2, 0.5f, 0.0f, 0.0f, 0.5f},
    };
    for (const Case& c : cases) {
        for (int kind = 0; kind < 2; ++kind) {
            SCOPED_TRACE(std::string(c.name) + (kind ? " three-point" : " plane"));
            MakeChain(1);
            // The x and z offsets are non-zero so that the later checks can show the push running
            // along the normal alone.
            P(0).position = Vector(0.3f, c.y, -0.2f, 1.0f);
            std::unique_ptr<CD::ICollision> col;
            // The plane gets a normal of length 3 and a point away from the particle, yet must
            // give the same numbers as the three-point plane's default (0, 1, 0, 0). That holds
            // only if the normal is brought to unit length and the point's place within the plane
            // does not matter.
            if (kind == 0)
                col = std::make_unique<CD::PlaneCollision>(Vector(5, 0, 5, 1), Vector(0, 3, 0, 0));
            else
                col = std::make_unique<CD::ThreePointPlaneCollision>(true);  // (0, 1, 0, 0)
            col->pushMode = c.mode;
            col->pushFactor = c.pushFactor;
            col->CollideParticles(chain.get(), 0);
            EXPECT_NEAR(P(0).position.y, c.wantY, 1e-6f);
            EXPECT_NEAR(P(0).velocity.y, c.wantVy, 1e-6f);
            EXPECT_FLOAT_EQ(P(0).position.x, 0.3f);
            EXPECT_FLOAT_EQ(P(0).position.z, -0.2f);
            EXPECT_FLOAT_EQ(P(0).position.w, 1.0f);
            EXPECT_FLOAT_EQ(P(0).mobility, c.wantMobility);
        }
    }
}

TEST_F(ClothCollisionTest, ParticleRangeAndSkipFlag) {
    MakeChain(3);
    for (int i = 0; i < 3; ++i) P(i).position.y = -1.0f;
    // Flag value 1 takes particle 1 out of plane collisions, both when it is named by index and
    // when -1 asks for the whole chain. The outside sphere and capsule treat a named particle
    // differently.
    chain->SetCollisionFlags(1, 1u);
    CD::PlaneCollision plane(Vector(0, 0, 0, 1), Vector(0, 1, 0, 0));
    plane.CollideParticles(chain.get(), 1);  // named, but flagged
    EXPECT_FLOAT_EQ(P(1).position.y, -1.0f);
    EXPECT_FLOAT_EQ(P(0).position.y, -1.0f) << "an entry naming one particle touches no other";
    plane.CollideParticles(chain.get(), 2);
    EXPECT_GT(P(2).position.y, 0.0f);
    // Index -1 means all particles. Particle 0 is lifted for the first time here, while flagged
    // particle 1 must still be at -1.
    plane.CollideParticles(chain.get(), -1);
    EXPECT_GT(P(0).position.y, 0.0f);
    EXPECT_FLOAT_EQ(P(1).position.y, -1.0f);
}

TEST_F(ClothCollisionTest, ChainStepKeepsParticlesAboveAPlane) {
    MakeChain(2);
    chain->SetIterationCount(2);
    P(0).position.y = -0.5f, P(1).position.y = -0.5f;
    // MakeChain leaves previousPosition alone, so it is matched to the new height before stepping;
    // otherwise the step would start from a position pair that does not belong together.
    for (int i = 0; i < 2; ++i) P(i).previousPosition = P(i).position;
    CD::PlaneCollision plane(Vector(0, 0, 0, 1), Vector(0, 1, 0, 0));
    ASSERT_TRUE(chain->AttachCollision(&plane, -1));
    chain->Step(nullptr, 1.0f);
    // The lower bound is the particle radius: a sphere of radius 0.1 rests on y = 0 with its
    // centre at 0.1 or higher.
    for (int i = 0; i < 2; ++i) EXPECT_GE(P(i).position.y, 0.1f) << i;
}

TEST_F(ClothCollisionTest, LockPlaneProjectsFromBothSidesIgnoringRadius) {
    // The radius of 0.5 is there to be ignored. A half-space would hold these particles at 0.5 or
    // above, but a lock plane puts their centres on the plane itself.
    MakeChain(3, 0.5f);
    P(0).position = Vector(1, 2, 3, 1);
    P(1).position = Vector(-1, -4, 2, 1);
    P(2).position = Vector(7, 0, 1, 1);  // already on the plane
    P(0).velocity = Vector(0, 1, 0, 0);
    CD::LockPlaneCollision lock(Vector(0, 0, 0, 1), Vector(0, 1, 0, 0));
    lock.CollideParticles(chain.get(), -1);
    // Bit comparison works because the normal is an axis and the coordinates are whole numbers, so
    // removing the distance (2, then -4) gives exactly 0. Velocity and mobility must stay as they
    // were, because this kind projects without the push or friction of a half-space.
    EXPECT_TRUE(SameBits(P(0).position, Vector(1, 0, 3, 1)));
    EXPECT_TRUE(SameBits(P(1).position, Vector(-1, 0, 2, 1)));
    EXPECT_TRUE(SameBits(P(2).position, Vector(7, 0, 1, 1)));
    EXPECT_FLOAT_EQ(P(0).velocity.y, 1.0f);
    EXPECT_FLOAT_EQ(P(0).mobility, 1.0f);
}

// ---- shapes from joints ----

TEST_F(ClothCollisionTest, PlaneFollowsItsJoint) {
    SkeletonDouble sk;
    sk.AddJoint("root", -1, Vector(0, 0, 0, 1));
    // Half turn about z: the joint's y axis points down.
    sk.AddJoint("hip", 0, Vector(0, 2, 0, 1), Vector(0, 0, 1, 0));
    CD::PlaneCollision plane(Vector(0, 0, 0, 0), Vector(0, 1, 0, 0));
    // The anchor and normal are in joint space. The half turn maps (0, 0.5, 0) to (0, -0.5, 0),
    // and the joint at height 2 brings the point to 1.5; the normal (0, 2, 0) turns to (0, -2, 0)
    // and is then scaled to length 1.
    plane.BindJoint(&sk, "hip", Vector(0, 0.5f, 0, 1), Vector(0, 2, 0, 0));
    // Binding a plane stores joint-space values; Update is what turns them into the world point
    // and normal read below.
    plane.Update();
    ExpectNear(plane.GetPoint(), Vector(0, 1.5f, 0, 1));
    EXPECT_FLOAT_EQ(plane.GetPoint().w, 1.0f);
    ExpectNear(plane.GetNormal(), Vector(0, -1, 0, 0));
    EXPECT_EQ(plane.GetNormal().w, 0.0f);

    plane.BindJoint(&sk, "no such joint", Vector(1, 0, 0, 1), Vector(0, 1, 0, 0));
    plane.Update();  // unknown names follow the root
    ExpectNear(plane.GetPoint(), Vector(1, 0, 0, 1));

    // Translate changes the world shape, which a bound plane recomputes from its joint on Update.
    // The skeleton is therefore cleared first, so that (1, 0, 0) plus (0, 2, 0) survives the
    // Update.
    plane.ClearSkeleton();
    plane.Translate(Vector(0, 2, 0, 0));
    plane.Update();  // unbound: keeps what Translate left
    ExpectNear(plane.GetPoint(), Vector(1, 2, 0, 1));

    // A zero-length normal cannot be scaled to length 1, and the plane must still read +Y
    // afterwards. The next call divides (3, 0, 4) by its length 5 and drops the stray w of 7.
    plane.SetNormal(Vector(0, 0, 0, 0));
    ExpectNear(plane.GetNormal(), Vector(0, 1, 0, 0));
    plane.SetNormal(Vector(3, 0, 4, 7));
    ExpectNear(plane.GetNormal(), Vector(0.6f, 0, 0.8f, 0));
    EXPECT_EQ(plane.GetNormal().w, 0.0f);
}

TEST_F(ClothCollisionTest, ThreePointPlaneOrderTurnsTheNormal) {
    SkeletonDouble sk;
    sk.AddJoint("root", -1, Vector(0, 0, 0, 1));
    sk.AddJoint("a", 0, Vector(0, 1, 0, 1));
    const Vector p0(0, 0, 0, 1), p1(0, 0, 1, 1), p2(1, 0, 0, 1);
    // The constructor flag picks the side: true takes the points in the order given, false turns
    // the normal round. The same three points thus keep particles above one plane and below the
    // other.
    CD::ThreePointPlaneCollision given(true), swapped(false);
    given.BindJoints(&sk, "a", p0, "a", p1, "a", p2);
    swapped.BindJoints(&sk, "a", p0, "a", p1, "a", p2);
    given.Update();
    swapped.Update();
    // (p1 - p0) x (p2 - p1) = (0, 0, 1) x (1, 0, -1) = (0, 1, 0).
    ExpectNear(given.GetPlane(), Vector(0, 1, 0, 0));
    // GetPlane holds the normal in x, y, z and minus the dot product of normal and point in w.
    // With joint \"a\" at height 1 the points lie on y = 1, which gives -1, or +1 for the turned
    // normal.
    EXPECT_NEAR(given.GetPlane().w, -1.0f, 1e-5f);
    ExpectNear(swapped.GetPlane(), Vector(0, -1, 0, 0));
    EXPECT_NEAR(swapped.GetPlane().w, 1.0f, 1e-5f);

    MakeChain(1);
    P(0).position = Vector(0, 0.5f, 0, 1);  // kept by the swapped plane, not by the given one
    // For the swapped plane the particle's signed distance is -0.5 + 1 = 0.5, more than its radius
    // of 0.1, so it stays.
    swapped.CollideParticles(chain.get(), 0);
    EXPECT_FLOAT_EQ(P(0).position.y, 0.5f);
    given.CollideParticles(chain.get(), 0);
    // For the given plane the signed distance is 0.5 - 1 = -0.5. The depth is 0.1 + 0.5 = 0.6,
    // pushed out by 1.05 times that, to 1.13.
    EXPECT_NEAR(P(0).position.y, 0.5f + 1.05f * 0.6f, 1e-5f);

    // Collinear points leave a zero normal: nothing is pushed.
    CD::ThreePointPlaneCollision line(true);
    line.BindJoints(&sk, "a", p0, "a", Vector(1, 0, 0, 1), "a", Vector(2, 0, 0, 1));
    line.Update();
    ExpectNear(line.GetPlane(), Vector(0, 0, 0, 0));
    P(0).position = Vector(0, -5, 0, 1);
    line.CollideParticles(chain.get(), 0);
    EXPECT_FLOAT_EQ(P(0).position.y, -5.0f);
}

TEST_F(ClothCollisionTest, TranslateMovesTheWorldShape) {
    CD::ThreePointPlaneCollision tp(true);
    tp.Translate(Vector(0, 2, 0, 0));
    // Moving the plane y = 0 up by 2 shows in w alone: the normal stays and w becomes -2. The lock
    // plane stores a point instead, so there the offset is added directly; the offset's w of 0
    // keeps the point's w at 1.
    EXPECT_TRUE(SameBits(tp.GetPlane(), Vector(0, 1, 0, -2)));
    CD::LockPlaneCollision lock(Vector(1, 1, 1, 1), Vector(0, 1, 0, 0));
    lock.Translate(Vector(0, 2, 0, 0));
    EXPECT_TRUE(SameBits(lock.GetPoint(), Vector(1, 3, 1, 1)));
}

// ---- switching ----

TEST_F(ClothCollisionTest, OnlyMarkedCollisionsSwitch) {
    CD::PlaneCollision plane(Vector(0, 0, 0, 1), Vector(0, 1, 0, 0));
    // Without the marker 'w' SetEnabled has no effect, so a collision that was not marked stays on
    // whatever the caller asks.
    plane.SetEnabled(false);
    EXPECT_TRUE(plane.IsEnabled());
    plane.switchMarker = 'w';
    plane.SetEnabled(false);
    EXPECT_FALSE(plane.IsEnabled());
    plane.SetEnabled(true);
    EXPECT_TRUE(plane.IsEnabled());
}

TEST_F(ClothCollisionTest, SwitchedOffShapeMovesAwayOnceAndComesBackBitForBit) {
    SkeletonDouble sk;
    sk.AddJoint("root", -1, Vector(0, 0, 0, 1));
    // The joint is tilted and its values do not round evenly in binary, so any drift in the off
    // and on round trip would show in the bit comparisons below.
    sk.AddJoint("j", 0, Vector(0.3f, 1.7f, 0.2f, 1), Vector(0.2f, 0.1f, 0.3f, 0.927f));
    CD::PlaneCollision plane(Vector(0, 0, 0, 0), Vector(0, 1, 0, 0));
    plane.BindJoint(&sk, "j", Vector(0.25f, 0.1f, -0.4f, 1), Vector(0, 1, 0, 0));
    CD::ThreePointPlaneCollision tp(true);
    tp.BindJoints(&sk, "j", Vector(0, 0.1f, 0, 1), "j", Vector(0, 0.1f, 1, 1), "j", Vector(1, 1.7f, 0, 1));
    plane.switchMarker = tp.switchMarker = 'w';
    plane.Update();
    tp.Update();
    const Vector point = plane.GetPoint(), normal = plane.GetNormal(), tpPlane = tp.GetPlane();
    // The joint-space anchor is the source from which the world point is rebuilt. Subtracting 1000
    // from it and adding 1000 back would lose low bits of values such as 0.1, so switching must
    // leave it alone.
    const Vector anchor = plane.GetLocalPoint();

    plane.SetEnabled(false);
    // A second switch-off must not add a second 1000, so the shift has to depend on the current
    // state and not on the number of calls.
    plane.SetEnabled(false);
    tp.SetEnabled(false);
    // The shape moves at the next Update, not in SetEnabled, so an Update follows each switch
    // before the world values are read.
    plane.Update();
    tp.Update();
    // Off: the point sits 1000 down the joint's y axis (once, however often it is switched).
    Matrix44 m;
    // Index 1 is joint \"j\", the second one added. Row 1 of its world matrix is the joint's y
    // axis in world space, along which the shape is moved away.
    sk.GetJointWorldMatrix(&m, 1);
    // The tolerance is wider here because floats near 1000 are about 0.00006 apart, coarser than
    // the default 0.00001.
    ExpectNear(plane.GetPoint(), Vector(point.x - 1000 * m.row[1].x, point.y - 1000 * m.row[1].y,
                                        point.z - 1000 * m.row[1].z, 1),
               1e-3f);
    EXPECT_TRUE(SameBits(plane.GetLocalPoint(), anchor)) << "the stored anchor is never changed";

    plane.SetEnabled(true);
    tp.SetEnabled(true);
    plane.Update();
    tp.Update();
    EXPECT_TRUE(SameBits(plane.GetPoint(), point));
    EXPECT_TRUE(SameBits(plane.GetNormal(), normal));
    EXPECT_TRUE(SameBits(tp.GetPlane(), tpPlane));
    EXPECT_TRUE(SameBits(tp.GetLocalPoint(0), Vector(0, 0.1f, 0, 1)));
    EXPECT_TRUE(SameBits(tp.GetLocalPoint(2), Vector(1, 1.7f, 0, 1)));
}

// ---- debug drawing ----

TEST_F(ClothCollisionTest, DebugDrawOfThePlaneKinds) {
    RecordingRenderer r;
    SkeletonDouble sk;
    sk.AddJoint("root", -1, Vector(0, 0, 0, 1));

    CD::PlaneCollision plane(Vector(1, 2, 3, 1), Vector(0, 1, 0, 0));
    plane.DebugDraw();  // no renderer: nothing, no crash
    K::SetDebugRenderer(&r);
    CD::LockPlaneCollision lock(Vector(0, 0, 0, 1), Vector(0, 1, 0, 0));
    CD::ThreePointPlaneCollision tp(false);
    lock.DebugDraw();
    tp.DebugDraw();
    EXPECT_TRUE(r.calls.empty()) << "unbound lock and three-point planes draw nothing";

    plane.DebugDraw();  // unbound plane draws its quad
    // Drawing a shape records two calls, the colour first and the geometry second, so calls[1] is
    // the entry to inspect in the drawing tests.
    ASSERT_EQ(r.calls.size(), 2u);
    EXPECT_EQ(r.calls[0].what, "colour");
    EXPECT_EQ(r.calls[0].values, (std::vector<float>{0.7529412f, 0.7529412f, 0.3764706f, 0.3764706f}));
    const auto& quad = r.calls[1].values;
    // The first 16 values are a matrix in row order, so 12 to 14 are its translation, here the
    // plane's point. Two single numbers follow, then 12 coordinates starting at index 18.
    ASSERT_EQ(quad.size(), 16u + 2u + 12u);
    EXPECT_FLOAT_EQ(quad[12], 1.0f);
    EXPECT_FLOAT_EQ(quad[13], 2.0f);
    EXPECT_FLOAT_EQ(quad[14], 3.0f);
    EXPECT_EQ(quad[16], 4.0f);
    EXPECT_EQ(quad[17], 6.0f);
    EXPECT_FLOAT_EQ(quad[18], -0.1f);
    EXPECT_FLOAT_EQ(quad[20], -0.1f);

    plane.debugDraw = false;
    r.calls.clear();
    plane.DebugDraw();
    EXPECT_TRUE(r.calls.empty());

    tp.BindJoints(&sk, "root", Vector(0, 0, 0, 1), "root", Vector(0, 0, 1, 1), "root", Vector(1, 0, 0, 1));
    // Binding is enough to make the three-point plane draw; no Update comes between the two calls.
    tp.DebugDraw();
    ASSERT_EQ(r.calls.size(), 2u);
    EXPECT_EQ(r.calls[1].values[16], 3.0f);
    EXPECT_EQ(r.calls[1].values[17], 3.0f);
}

TEST_F(ClothCollisionTest, DebugQuadFrameTurnsYOntoTheNormal) {
    RecordingRenderer r;
    K::SetDebugRenderer(&r);
    // The list includes +Y and -Y, where the cross product of Y with the normal is zero and gives
    // no axis to turn about, so a frame built from that product alone would break down.
    const Vector normals[] = {Vector(0, 1, 0, 0), Vector(1, 0, 0, 0), Vector(0, 0.6f, 0.8f, 0), Vector(0, -1, 0, 0),
                              Vector(0.6f, -0.8f, 0, 0)};
    for (const Vector& n : normals) {
        // The recorder gathers calls across the loop, so it is emptied first; otherwise the count
        // of 2 would fail from the second normal on.
        r.calls.clear();
        CD::PlaneCollision plane(Vector(0, 0, 0, 1), n);
        plane.DebugDraw();
        ASSERT_EQ(r.calls.size(), 2u);
        const auto& f = r.calls[1].values;
        // Row 1 of a row-vector frame is where +Y goes.
        EXPECT_NEAR(f[4], n.x, 1e-5f);
        EXPECT_NEAR(f[5], n.y, 1e-5f);
        EXPECT_NEAR(f[6], n.z, 1e-5f);
        // A rotation: unit rows, determinant +1.
        const Vector a(f[0], f[1], f[2], 0), b(f[4], f[5], f[6], 0), c(f[8], f[9], f[10], 0);
        // The sign matters: a frame that reached the normal by mirroring would pass the row 1
        // checks but give -1 here.
        EXPECT_NEAR(K::Dot3(K::Cross3(a, b), c), 1.0f, 1e-5f);
    }
}

// ---- ellipsoids ----

Matrix44 Frame(float ax, float ay, float az, const Vector& centre) {
    Matrix44 m;
    m.setIdentity();
    m.row[0] = Vector(ax, 0, 0, 0);
    m.row[1] = Vector(0, ay, 0, 0);
    m.row[2] = Vector(0, 0, az, 0);
    m.row[3] = centre;
    return m;
}

TEST_F(ClothCollisionTest, EllipsoidPushInTheUnitFrame) {
    // With radius 1 and particle radius 0.1 the limit is 1.1 outside and 0.9 inside. Mode 0 goes
    // to the limit without the planes' extra 5 percent and adds half the 0.1 move, 0.05, to the
    // velocity. The centre has no direction, so +Y is used; the velocity gained there is still
    // 0.05, not half of the 1.1 travelled.
    struct Case {
        const char* name;
        bool inside;
        Vector start;
        std::uint32_t mode;
        Vector want;
        float wantVy;
        float wantMobility;
    } cases[] = {
        {"outside mode 0", false, Vector(0, 1, 0, 1), 0, Vector(0, 1.1f, 0, 1), 0.05f, 0.5f},
        {"inside mode 0", true, Vector(0, 1, 0, 1), 0, Vector(0, 0.9f, 0, 1), -0.05f, 0.5f},
        {"outside on the limit", false, Vector(0, 1.1f, 0, 1), 0, Vector(0, 1.1f, 0, 1), 0.0f, 1.0f},
        {"inside on the limit", true, Vector(0, 0.9f, 0, 1), 0, Vector(0, 0.9f, 0, 1), 0.0f, 1.0f},
        {"outside at the centre", false, Vector(0, 0, 0, 1), 0, Vector(0, 1.1f, 0, 1), 0.05f, 0.5f},
        {"outside mode 1 halfway", false, Vector(0, 1, 0, 1), 1, Vector(0, 1.05f, 0, 1), 0.0f, 0.5f},
        {"inside mode 2 only mobility", true, Vector(0, 1, 0, 1), 2, Vector(0, 1, 0, 1), 0.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeChain(1);
        P(0).position = c.start;
        const Matrix44 unit = Frame(1, 1, 1, Vector(0, 0, 0, 1));
        std::unique_ptr<CD::EllipsoidCollision> e;
        if (c.inside)
            e = std::make_unique<CD::InsideEllipsoidCollision>(unit);
        else
            e = std::make_unique<CD::EllipsoidCollision>(unit);
        e->pushMode = c.mode;
        e->CollideParticles(chain.get(), -1);
        ExpectNear(P(0).position, c.want);
        EXPECT_FLOAT_EQ(P(0).position.w, 1.0f);
        EXPECT_NEAR(P(0).velocity.y, c.wantVy, 1e-5f);
        EXPECT_FLOAT_EQ(P(0).mobility, c.wantMobility);
    }
}

TEST_F(ClothCollisionTest, EllipsoidFollowsItsJointAndIgnoresTranslate) {
    SkeletonDouble sk;
    sk.AddJoint("root", -1, Vector(0, 0, 0, 1));
    sk.AddJoint("arm", 0, Vector(2, 0, 0, 1));
    // Radii 2 (x) and 1 (y, z), centred 1 up the joint's y.
    const Matrix44 local = Frame(2, 1, 1, Vector(0, 1, 0, 1));
    CD::EllipsoidCollision e(local);
    // An ellipsoid takes no notice of Translate even when unbound, unlike the planes and the
    // outside sphere.
    e.Translate(Vector(5, 5, 5, 0));
    EXPECT_TRUE(SameBits(e.GetWorldMatrix().row[3], Vector(0, 1, 0, 1)));
    e.BindJoint(&sk, "arm", local);
    e.Update();
    ExpectNear(e.GetWorldMatrix().row[3], Vector(2, 1, 0, 1));
    ExpectNear(e.GetWorldMatrix().row[0], Vector(2, 0, 0, 0));

    // Along x the particle is kept r * 2 / mean away from the surface (mean radius 4/3).
    MakeChain(1);
    P(0).position = Vector(3.5f, 1, 0, 1);
    // In the unit frame the particle is at 1.5 / 2 = 0.75 and the limit is 1 + 0.1 / (4/3) =
    // 1.075. Scaled back by the x radius of 2 that is 2.15 from the centre, so it ends at x =
    // 4.15, with a gap of 0.15 along this long axis instead of 0.1.
    e.CollideParticles(chain.get(), 0);
    ExpectNear(P(0).position, Vector(2 + 2 * (1 + 0.1f * 0.75f), 1, 0, 1));

    e.switchMarker = 'w';
    e.SetEnabled(false);
    e.Update();
    // The centre's height of 1 less 1000 is -999. The local matrix is left alone, which is why its
    // bits can be compared after switching back on.
    ExpectNear(e.GetWorldMatrix().row[3], Vector(2, -999, 0, 1), 1e-3f);
    e.SetEnabled(true);
    e.Update();
    EXPECT_TRUE(SameBits(e.GetLocalMatrix().row[3], Vector(0, 1, 0, 1)));
    ExpectNear(e.GetWorldMatrix().row[3], Vector(2, 1, 0, 1));
}

TEST_F(ClothCollisionTest, SingularEllipsoidMovesNothingAndSaysSoOnce) {
    MakeChain(2);
    P(0).position = Vector(0, 0.5f, 0, 1);
    P(1).position = Vector(0, 0, 0, 1);
    // A zero row means the frame has no inverse, so particles cannot be taken into the unit frame.
    // The collision must then leave positions and mobility as they are.
    CD::EllipsoidCollision flat(Frame(1, 0, 1, Vector(0, 0, 0, 1)));
    CD::InsideEllipsoidCollision inside(Frame(0, 0, 0, Vector(0, 0, 0, 1)));
    // Repeating the calls shows that the message is remembered per collision object: six calls on
    // two objects must give two lines.
    for (int i = 0; i < 3; ++i) {
        flat.CollideParticles(chain.get(), -1);
        inside.CollideParticles(chain.get(), -1);
    }
    EXPECT_TRUE(SameBits(P(0).position, Vector(0, 0.5f, 0, 1)));
    EXPECT_TRUE(SameBits(P(1).position, Vector(0, 0, 0, 1)));
    EXPECT_FLOAT_EQ(P(0).mobility, 1.0f);
    int lines = 0;
    // The search text also occurs inside \"InsideEllipsoidCollision\", so messages naming either
    // kind are counted.
    for (const auto& m : handler.messages)
        if (m.first.find("EllipsoidCollision") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 2) << "one line for each collision";
}

TEST_F(ClothCollisionTest, EllipsoidDrawsAMarkerAtItsJointOnlyWhenBound) {
    RecordingRenderer r;
    K::SetDebugRenderer(&r);
    SkeletonDouble sk;
    sk.AddJoint("root", -1, Vector(1, 2, 3, 1));
    CD::EllipsoidCollision e(Frame(1, 1, 1, Vector(0, 0, 0, 1)));
    e.DebugDraw();
    EXPECT_TRUE(r.calls.empty());
    e.BindJoint(&sk, "root", Frame(1, 1, 1, Vector(0, 0, 0, 1)));
    e.DebugDraw();
    ASSERT_EQ(r.calls.size(), 2u);
    EXPECT_EQ(r.calls[1].what, "box");
    // Value 12 is the x of the marker's translation, from the root at (1, 2, 3). The size 0.005 is
    // a fixed small marker and does not come from the ellipsoid's radius of 1.
    EXPECT_FLOAT_EQ(r.calls[1].values[12], 1.0f);
    EXPECT_FLOAT_EQ(r.calls[1].values[16], 0.005f);
}

// ---- spheres ----

TEST_F(ClothCollisionTest, SpherePushAndVelocity) {
    // The limit is radius minus 0.1 inside and radius plus 0.1 outside. From 1.5 to 0.9 the move
    // is -0.6: mode 0 makes all of it and adds half, -0.3, to the velocity; mode 1 makes half of
    // it, to 1.2, and adds none. Outside, 0.4 to 0.6 works the same way with opposite sign.
    struct Case {
        const char* name;
        bool inside;
        float radius, distance;
        std::uint32_t mode;
        float wantDistance, wantVx, wantMobility;
    } cases[] = {
        {"inside mode 0", true, 1.0f, 1.5f, 0, 0.9f, -0.3f, 0.5f},
        {"inside mode 1", true, 1.0f, 1.5f, 1, 1.2f, 0.0f, 0.5f},
        {"inside mode 2", true, 1.0f, 1.5f, 2, 1.5f, 0.0f, 0.5f},
        {"inside clear", true, 1.0f, 0.9f, 0, 0.9f, 0.0f, 1.0f},
        {"outside mode 0", false, 0.5f, 0.4f, 0, 0.6f, 0.1f, 0.5f},
        {"outside mode 1", false, 0.5f, 0.4f, 1, 0.5f, 0.0f, 0.5f},
        {"outside touching", false, 0.5f, 0.6f, 0, 0.6f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeChain(1);
        const Vector centre(1, 2, 3, 1);
        P(0).position = Vector(1 + c.distance, 2, 3, 1);
        P(0).previousPosition = P(0).position;
        // The pointer to the inside kind can hold both because SphereCollision derives from
        // InsideSphereCollision.
        std::unique_ptr<CD::InsideSphereCollision> s;
        if (c.inside)
            s = std::make_unique<CD::InsideSphereCollision>(centre, c.radius);
        else
            s = std::make_unique<CD::SphereCollision>(centre, c.radius);
        s->pushMode = c.mode;
        s->CollideParticles(chain.get(), -1);
        ExpectNear(P(0).position, Vector(1 + c.wantDistance, 2, 3, 1));
        EXPECT_FLOAT_EQ(P(0).position.w, 1.0f);
        EXPECT_NEAR(P(0).velocity.x, c.wantVx, 1e-5f);
        EXPECT_FLOAT_EQ(P(0).mobility, c.wantMobility);
    }
}

TEST_F(ClothCollisionTest, SphereFlagRuleAndCentreFallback) {
    MakeChain(2);
    P(0).position = Vector(0, 0, 0, 1);  // at the centre
    P(1).position = Vector(0.3f, 0, 0, 1);
    chain->SetCollisionFlags(1, 1u);
    CD::SphereCollision outside(Vector(0, 0, 0, 1), 0.5f);
    outside.CollideParticles(chain.get(), -1);
    // At the centre there is no direction, so the push goes along +Y. It stops at 0.59, the limit
    // 0.6 less 0.01, not on the limit itself.
    ExpectNear(P(0).position, Vector(0, 0.6f - 0.01f, 0, 1));
    ExpectNear(P(1).position, Vector(0.3f, 0, 0, 1));  // flagged, whole-object call
    outside.CollideParticles(chain.get(), 1);           // named: collided even when flagged
    ExpectNear(P(1).position, Vector(0.6f, 0, 0, 1));

    CD::InsideSphereCollision inside(Vector(0, 0, 0, 1), 0.1f);
    P(1).position = Vector(3, 0, 0, 1);
    // At distance 3 from a sphere of radius 0.1 the particle would be pulled in, so its staying
    // put is due to the flag alone.
    inside.CollideParticles(chain.get(), 1);  // the inside kind skips it always
    ExpectNear(P(1).position, Vector(3, 0, 0, 1));
}

TEST_F(ClothCollisionTest, SphereFollowsItsJoint) {
    SkeletonDouble sk;
    sk.AddJoint("root", -1, Vector(0, 0, 0, 1));
    sk.AddJoint("head", 0, Vector(0, 2, 0, 1));
    const Vector offset(0, 0.5f, 0, 1);
    // Built the way the resource builder does: at the joint's origin, then bound.
    CD::InsideSphereCollision inside(Vector(0, 2, 0, 1), 1.0f);
    inside.BindJoint(&sk, "head", offset);
    Vector c;
    // GetCenter fills the vector it is given and returns a pointer to the result, which is why it
    // can be dereferenced in place.
    ExpectNear(*inside.GetCenter(&c), Vector(0, 2, 0, 1));  // until its first Update
    inside.Update();
    ExpectNear(*inside.GetCenter(&c), Vector(0, 2.5f, 0, 1));

    CD::SphereCollision outside(Vector(0, 2, 0, 1), 1.0f);
    outside.BindJoint(&sk, "head", offset);  // moves at once, the origin kept as previous
    ExpectNear(*outside.GetCenter(&c), Vector(0, 2.5f, 0, 1));
    ExpectNear(outside.GetPreviousCenter(), Vector(0, 2, 0, 1));
    Matrix44 still;
    still.setIdentity();
    sk.SetJointTransform(1, still, Vector(1, 2, 0, 1));
    // Update first keeps the current centre as the previous one, then takes the new one from the
    // joint. The pair describes the sphere's move over the step, which the swept test needs.
    outside.Update();
    ExpectNear(outside.GetPreviousCenter(), Vector(0, 2.5f, 0, 1));
    ExpectNear(*outside.GetCenter(&c), Vector(1, 2.5f, 0, 1));
    // Reset drops that move by making both centres equal, for example after a jump that should not
    // sweep particles along.
    outside.Reset();
    EXPECT_TRUE(SameBits(outside.GetPreviousCenter(), *outside.GetCenter(&c)));

    // Translate shifts the previous centre together with the current one, so moving the whole
    // scene does not look like the sphere travelling.
    outside.Translate(Vector(0, 1, 0, 0));
    ExpectNear(*outside.GetCenter(&c), Vector(1, 3.5f, 0, 1));
    ExpectNear(outside.GetPreviousCenter(), Vector(1, 3.5f, 0, 1));
}

TEST_F(ClothCollisionTest, SweptParticleStopsOnItsOwnSide) {
    MakeChain(1);
    chain->SetContinuousCollision(true);
    CD::SphereCollision s(Vector(0, 0, 0, 1), 0.5f);
    s.friction = 1.0f;
    // Jumps from left of the sphere to right of it within one iteration.
    P(0).previousPosition = Vector(-2, 0, 0, 1);
    P(0).position = Vector(2, 0, 0, 1);
    s.CollideParticles(chain.get(), 0);
    // Both ends of the jump are 2 from the centre, clear of the sphere, so only the path between
    // them reveals the hit. The particle stops where it first touches, at 0.5 + 0.1 = 0.6 on the
    // side it came from, and friction 1 takes its mobility to 0.
    ExpectNear(P(0).position, Vector(-0.6f, 0, 0, 1), 1e-4f);
    EXPECT_FLOAT_EQ(P(0).mobility, 0.0f);

    // Without continuous collision the same jump is not seen.
    chain->SetContinuousCollision(false);
    P(0).previousPosition = Vector(-2, 0, 0, 1);
    P(0).position = Vector(2, 0, 0, 1);
    s.CollideParticles(chain.get(), 0);
    ExpectNear(P(0).position, Vector(2, 0, 0, 1));
}

TEST_F(ClothCollisionTest, SphereDrawsOnlyWhenBound) {
    RecordingRenderer r;
    K::SetDebugRenderer(&r);
    SkeletonDouble sk;
    sk.AddJoint("root", -1, Vector(0, 0, 0, 1));
    CD::SphereCollision s(Vector(1, 2, 3, 1), 0.25f);
    s.DebugDraw();
    EXPECT_TRUE(r.calls.empty());
    s.BindJoint(&sk, "root", Vector(1, 2, 3, 1));
    s.DebugDraw();
    ASSERT_EQ(r.calls.size(), 2u);
    EXPECT_EQ(r.calls[1].what, "sphere");
    // Value 13 is the y of the drawn centre and value 16 the sphere's radius.
    EXPECT_FLOAT_EQ(r.calls[1].values[13], 2.0f);
    EXPECT_FLOAT_EQ(r.calls[1].values[16], 0.25f);
}

// ---- capsules ----

TEST_F(ClothCollisionTest, CapsulePushAndVelocity) {
    // The capsule runs from y = 0 to y = 1, so starts at y = 0.5 are pushed sideways. The limits
    // are those of the sphere, but inside mode 0 gives -0.45 for the same 0.6 move where the
    // sphere gives -0.3, so the two velocity rules must not be merged. A particle exactly on the
    // axis is left alone, with no +Y fallback. Beyond the end, height 1.4 is 0.4 from the end
    // point and goes out to 0.6 from it, 1.6.
    struct Case {
        const char* name;
        bool inside;
        float radius;
        Vector start;
        std::uint32_t mode;
        Vector want;
        float wantVx, wantMobility;
    } cases[] = {
        {"inside mode 0", true, 1.0f, Vector(1.5f, 0.5f, 0, 1), 0, Vector(0.9f, 0.5f, 0, 1), -0.45f, 0.5f},
        {"inside mode 1", true, 1.0f, Vector(1.5f, 0.5f, 0, 1), 1, Vector(1.2f, 0.5f, 0, 1), 0.0f, 0.5f},
        {"inside mode 2", true, 1.0f, Vector(1.5f, 0.5f, 0, 1), 2, Vector(1.5f, 0.5f, 0, 1), 0.0f, 0.5f},
        {"inside clear", true, 1.0f, Vector(0.5f, 0.5f, 0, 1), 0, Vector(0.5f, 0.5f, 0, 1), 0.0f, 1.0f},
        {"outside mode 0", false, 0.5f, Vector(0.4f, 0.5f, 0, 1), 0, Vector(0.6f, 0.5f, 0, 1), 0.1f, 0.5f},
        {"outside mode 1", false, 0.5f, Vector(0.4f, 0.5f, 0, 1), 1, Vector(0.5f, 0.5f, 0, 1), 0.0f, 0.5f},
        {"outside mode 3 acts as 1", false, 0.5f, Vector(0.4f, 0.5f, 0, 1), 3, Vector(0.5f, 0.5f, 0, 1), 0.0f, 0.5f},
        {"outside on the axis", false, 0.5f, Vector(0, 0.5f, 0, 1), 0, Vector(0, 0.5f, 0, 1), 0.0f, 1.0f},
        // Beyond the end (y = 1): measured against the end point.
        {"outside beyond the end", false, 0.5f, Vector(0, 1.4f, 0, 1), 0, Vector(0, 1.6f, 0, 1), 0.0f, 0.5f},
        {"inside beyond the end", true, 1.0f, Vector(0, 2.5f, 0, 1), 1, Vector(0, 2.2f, 0, 1), 0.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeChain(1);
        P(0).position = c.start;
        P(0).previousPosition = c.start;
        const Vector a(0, 0, 0, 1), b(0, 1, 0, 1);
        std::unique_ptr<CD::InsideCapsuleCollision> cap;
        if (c.inside)
            cap = std::make_unique<CD::InsideCapsuleCollision>(a, b, c.radius);
        else
            cap = std::make_unique<CD::CapsuleCollision>(a, b, c.radius);
        cap->pushMode = c.mode;
        cap->CollideParticles(chain.get(), -1);
        ExpectNear(P(0).position, c.want);
        EXPECT_FLOAT_EQ(P(0).position.w, 1.0f);
        EXPECT_NEAR(P(0).velocity.x, c.wantVx, 1e-5f);
        EXPECT_FLOAT_EQ(P(0).mobility, c.wantMobility);
    }
}

TEST_F(ClothCollisionTest, CapsuleFlagRule) {
    MakeChain(1);
    // The rule matches the spheres: the outside capsule skips a flagged particle in a whole-chain
    // call but collides it when named, and the inside capsule skips it either way.
    chain->SetCollisionFlags(0, 1u);
    P(0).position = Vector(0.3f, 0.5f, 0, 1);
    CD::CapsuleCollision outside(Vector(0, 0, 0, 1), Vector(0, 1, 0, 1), 0.5f);
    outside.CollideParticles(chain.get(), -1);
    ExpectNear(P(0).position, Vector(0.3f, 0.5f, 0, 1));
    outside.CollideParticles(chain.get(), 0);
    ExpectNear(P(0).position, Vector(0.6f, 0.5f, 0, 1));
    CD::InsideCapsuleCollision inside(Vector(0, 0, 0, 1), Vector(0, 1, 0, 1), 0.1f);
    inside.CollideParticles(chain.get(), 0);
    ExpectNear(P(0).position, Vector(0.6f, 0.5f, 0, 1));
}

TEST_F(ClothCollisionTest, SweptParticleStopsOnItsSideOfAStandingCapsule) {
    MakeChain(1);
    chain->SetContinuousCollision(true);
    CD::CapsuleCollision cap(Vector(0, -1, 0, 1), Vector(0, 1, 0, 1), 0.5f);
    cap.friction = 1.0f;
    P(0).previousPosition = Vector(-2, 0.2f, 0, 1);
    P(0).position = Vector(2, 0.2f, 0, 1);
    cap.CollideParticles(chain.get(), 0);
    ExpectNear(P(0).position, Vector(-0.6f, 0.2f, 0, 1), 1e-4f);
    EXPECT_FLOAT_EQ(P(0).mobility, 0.0f);
    // The expected value is about -0.003 and the tolerance 0.02, so this bounds the velocity near
    // zero: the jump of 4 units must not turn into speed.
    EXPECT_NEAR(P(0).velocity.x, -0.5f * 0.01f * 0.6f, 0.02f);  // the small push, times the factor
}

TEST_F(ClothCollisionTest, SweepingCapsuleCarriesAStillParticle) {
    MakeChain(1);
    chain->SetContinuousCollision(true);
    CD::CapsuleCollision cap(Vector(-2, -1, 0, 1), Vector(-2, 1, 0, 1), 0.5f);
    cap.friction = 1.0f;
    // SetEnds keeps the old ends as the previous ones, and that turns the change from x = -2 to x
    // = 2 into a sweep.
    cap.SetEnds(Vector(2, -1, 0, 1), Vector(2, 1, 0, 1));  // swept across the particle
    P(0).previousPosition = P(0).position = Vector(0, 0, 0, 1);
    cap.CollideParticles(chain.get(), 0);
    // The axis is at x = -0.6 when it touches the particle at 0 and still has 2.6 to go, so a
    // particle carried along ends beyond the axis's final x of 2.
    EXPECT_GT(P(0).position.x, 2.0f) << "pushed on by the capsule's remaining move";

    // After Reset the capsule has not moved: a still particle far from it stays.
    cap.Reset();
    EXPECT_TRUE(SameBits(cap.GetPreviousStart(), Vector(2, -1, 0, 1)));
    // The particle is back at 0, on the path swept before. With previous and current ends equal,
    // just the capsule's present place at x = 2 counts, and that is out of reach.
    P(0).previousPosition = P(0).position = Vector(0, 0, 0, 1);
    cap.CollideParticles(chain.get(), 0);
    ExpectNear(P(0).position, Vector(0, 0, 0, 1));
}

TEST_F(ClothCollisionTest, CapsuleFollowsItsJointsAndSwitches) {
    SkeletonDouble sk;
    sk.AddJoint("root", -1, Vector(0, 0, 0, 1));
    sk.AddJoint("upper", 0, Vector(0, 1, 0, 1));
    // The joint offset is relative to its parent, so \"lower\" stands at height 1 + 1 = 2 in the
    // world.
    sk.AddJoint("lower", 1, Vector(0, 1, 0, 1));
    CD::CapsuleCollision cap(Vector(0, 0, 0, 1), Vector(0, 0, 0, 1), 0.2f);
    cap.switchMarker = 'w';
    // Binding moves the ends at once, without an Update, while the previous ends keep the
    // constructor's values.
    cap.BindJoints(&sk, "upper", Vector(0, 0.1f, 0, 1), "lower", Vector(0.2f, 0, 0, 1));
    Vector a, b;
    cap.GetEnds(&a, &b);
    ExpectNear(a, Vector(0, 1.1f, 0, 1));
    ExpectNear(b, Vector(0.2f, 2, 0, 1));
    ExpectNear(cap.GetPreviousStart(), Vector(0, 0, 0, 1));
    cap.SetEnabled(false);
    cap.Update();
    cap.GetEnds(&a, &b);
    // The start's height of 1.1 less 1000 gives -998.9; each end is moved along the y axis of its
    // own joint.
    ExpectNear(a, Vector(0, -998.9f, 0, 1), 1e-3f);
    cap.SetEnabled(true);
    cap.Update();
    cap.GetEnds(&a, &b);
    ExpectNear(a, Vector(0, 1.1f, 0, 1));
    EXPECT_TRUE(SameBits(cap.GetLocalStart(), Vector(0, 0.1f, 0, 1)));
    EXPECT_TRUE(SameBits(cap.GetLocalEnd(), Vector(0.2f, 0, 0, 1)));

    RecordingRenderer r;
    K::SetDebugRenderer(&r);
    cap.DebugDraw();
    ASSERT_EQ(r.calls.size(), 2u);
    EXPECT_EQ(r.calls[1].what, "capsule-between");
    cap.ClearSkeleton();
    r.calls.clear();
    cap.DebugDraw();
    EXPECT_TRUE(r.calls.empty());
}

// ---- in a group ----

TEST_F(ClothCollisionTest, GroupStepsAChainFallingOntoAFloorAndOwnsEveryKind) {
    SkeletonDouble sk;
    sk.AddJoint("root", -1, Vector(0, 0, 0, 1));
    // The group, chain, force and collisions are made with plain new because the group takes them
    // over. The test keeps raw pointers for use up to the delete and frees nothing else itself.
    auto* group = new CD::ClothGroup();
    auto* chainObject = new CD::ChainObject(3, 0);
    ASSERT_TRUE(chainObject->HasBlock());
    for (int i = 0; i < 3; ++i) {
        CD::ChainParticle& p = *chainObject->Particle(i);
        // Equal current and previous positions start the chain at rest, and z = 0 puts it on the
        // lock plane from the beginning.
        p.position = p.previousPosition = Vector(float(i) * 0.3f, 0.5f, 0, 1);
        p.radius = 0.05f;
        p.mobility = 1.0f;
        p.gravityFactor = 1.0f;
        chainObject->SetForceScale(i, 1.0f);
    }
    chainObject->SetGravityScale(1.0f);
    chainObject->SetIterationCount(2);
    chainObject->SetDamping(0.1f);
    group->AddObject(chainObject);
    auto* gravity = new CD::GravityForce(Vector(0, -1, 0, 0));
    group->AddForce(gravity);
    chainObject->AttachForce(gravity, -1);

    auto* floor = new CD::PlaneCollision(Vector(0, 0, 0, 0), Vector(0, 1, 0, 0));
    floor->BindJoint(&sk, "root", Vector(0, 0, 0, 1), Vector(0, 1, 0, 0));
    // The shapes are placed so as not to fight: the spheres and capsules outside lie at y = -5,
    // below the floor, and the inside kinds have radius 50 around a chain less than 1 long. The
    // unbound three-point plane is y = 0, the same as the floor.
    CD::ICollision* all[] = {
        floor,
        new CD::LockPlaneCollision(Vector(0, 0, 0, 1), Vector(0, 0, 1, 0)),
        new CD::ThreePointPlaneCollision(true),
        new CD::SphereCollision(Vector(0, -5, 0, 1), 0.5f),
        new CD::InsideSphereCollision(Vector(0, 0, 0, 1), 50.0f),
        new CD::CapsuleCollision(Vector(0, -5, 0, 1), Vector(1, -5, 0, 1), 0.5f),
        new CD::InsideCapsuleCollision(Vector(0, 0, 0, 1), Vector(1, 0, 0, 1), 50.0f),
        new CD::EllipsoidCollision(Matrix44()),  // singular: moves nothing
        new CD::InsideEllipsoidCollision([] {
            Matrix44 m;
            m.setIdentity();
            m.row[0].x = m.row[1].y = m.row[2].z = 50.0f;
            return m;
        }()),
    };
    // These values are matched by position with the array above, so reordering one means
    // reordering the other.
    const std::uint32_t kinds[9] = {6, 7, 8, 0, 1, 2, 3, 4, 5};
    for (int k = 0; k < 9; ++k) {
        ASSERT_EQ(all[k]->GetKind(), kinds[k]);
        group->AddCollision(all[k]);
        ASSERT_TRUE(chainObject->AttachCollision(all[k], -1));
    }
    for (int step = 0; step < 60; ++step) {
        // PrepareStep comes before StepObjects in each round, so that the group is made ready
        // before its chain moves.
        group->PrepareStep();
        group->StepObjects(Vector(0, 0, 0, 0), false, -1.0f, false);
    }
    for (int i = 0; i < 3; ++i) {
        const CD::ChainParticle& p = *chainObject->Particle(i);
        // The bound is the particle radius of 0.05, less a small allowance for rounding. The next
        // check rules out a chain that passes by never moving from 0.5.
        EXPECT_GE(p.position.y, 0.05f - 1e-4f) << i;
        EXPECT_LT(p.position.y, 0.5f) << i << " fell";
        EXPECT_FLOAT_EQ(p.position.z, 0.0f) << "held on the lock plane";
    }
    // This has to come before the delete, as it reaches the attached collisions, which the group
    // destroys.
    chainObject->Reset();  // resets the swept kinds too
    delete group;          // releases and deletes every collision; TearDown checks the blocks
}

}  // namespace
