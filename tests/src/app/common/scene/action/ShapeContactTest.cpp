// The shape contact tests: one table of the pair conventions, then Bullet's answers on random
// pairs away from touching (the same decision, and the same depth for the round pairs).
#include <app/common/scene/action/ShapeContact.h>
#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <memory>
#include <random>

namespace vireo::scene::test {
namespace {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// These numbers are the kind values that testShapeContact reads. The table below also passes 4 and
// 8 directly, for kinds that answer 0.
constexpr int kBox = 0, kSphere = 1, kPlane = 2, kCapsule = 3;

Matrix44 at(float x, float y, float z) {
    Matrix44 m;
    m.setIdentity();
    m.setTranslation(Vector(x, y, z, 1));
    return m;
}
// The translation is set after the rotation, so the offset stays in world axes. A quarter turn
// carries a capsule's local +y end to world -x, which the parallel capsule case relies on.
Matrix44 rotatedZ(float angle, float x, float y, float z) {
    Matrix44 m;
    m.makeRotationZ(angle);
    m.setTranslation(Vector(x, y, z, 1));
    return m;
}
// The meaning of the parameters depends on the kind: half extents for a box, the radius for a
// sphere, the normal in the first three for a plane. A capsule takes its radius and the length
// between its end centres along local y, so (0.5, 2) is 3 long from tip to tip.
ContactShape shape(int kind, float p0, float p1 = 0, float p2 = 0, float p3 = 0) {
    return ContactShape{kind, Vector(p0, p1, p2, p3)};
}

TEST(ShapeContactTest, PairConventions) {
    // Each row fixes one convention, including the answers for degenerate positions, where no
    // direction follows from the geometry. Rows with hit 0 leave point, normal and depth empty
    // because they are not compared.
    struct Case {
        const char* name;
        ContactShape a, b;
        Matrix44 ma, mb;
        // Exact touching depends on the pair: two spheres, or a sphere and a plane, give 0, while
        // a sphere and a capsule give 1 with depth 0.
        int hit;
        // The normal runs from the first shape to the second for two spheres. A sphere and a plane
        // give the normal from the sphere into the plane in either order, but a box or capsule
        // gives the plane's own normal. The point also varies. Spheres at x 0 and 1.5 have
        // surfaces at 1 and 0.5 and report the middle, 0.75. A box reports its lowest corner, a
        // capsule on a plane the spot on the plane. Side by side capsules report the second one's
        // surface, 0.75 - 0.5 = 0.25.
        Vector point, normal;
        // Depth is the overlap along the normal. The spheres give 1 + 1 - 1.5 = 0.5, and the
        // standing capsule has its lowest tip at 1.3 - 1 - 0.5 = -0.2, so 0.2. When a sphere
        // centre or the capsule's axis lies inside a box, the normal is zero and the depth is just
        // the radius.
        float depth;
    } cases[] = {
        {"coincident spheres: the first one's z axis and r1 + r2", shape(kSphere, 1), shape(kSphere, 2), at(1, 2, 3),
         at(1, 2, 3), 1, Vector(1, 2, 3, 1), Vector(0, 0, 1, 0), 3.0f},
        {"spheres overlapping along x", shape(kSphere, 1), shape(kSphere, 1), at(0, 0, 0), at(1.5f, 0, 0), 1,
         Vector(0.75f, 0, 0, 1), Vector(1, 0, 0, 0), 0.5f},
        {"spheres touching exactly", shape(kSphere, 1), shape(kSphere, 1), at(0, 0, 0), at(2, 0, 0), 0, {}, {}, 0},
        {"sphere exactly on a plane is no contact", shape(kSphere, 1), shape(kPlane, 0, 1, 0, 0), at(0, 1, 0),
         at(0, 0, 0), 0, {}, {}, 0},
        {"sphere sunk in a plane", shape(kSphere, 1), shape(kPlane, 0, 1, 0, 0), at(2, 0.75f, 0), at(0, 0, 0), 1,
         Vector(2, 0, 0, 1), Vector(0, -1, 0, 0), 0.25f},
        {"plane given second keeps the sphere first", shape(kPlane, 0, 1, 0, 0), shape(kSphere, 1), at(0, 0, 0),
         at(2, 0.75f, 0), 1, Vector(2, 0, 0, 1), Vector(0, -1, 0, 0), 0.25f},
        {"sphere exactly touching a capsule is contact", shape(kSphere, 1), shape(kCapsule, 1, 2), at(2, 0, 0),
         at(0, 0, 0), 1, Vector(1, 0, 0, 1), Vector(-1, 0, 0, 0), 0.0f},
        {"box on a sphere centre inside: zero normal, depth r", shape(kBox, 1, 1, 1), shape(kSphere, 0.5f),
         at(0, 0, 0), at(0.2f, 0, 0), 1, Vector(0.2f, 0, 0, 1), Vector(0, 0, 0, 0), 0.5f},
        {"box and sphere over a face", shape(kBox, 1, 1, 1), shape(kSphere, 0.5f), at(0, 0, 0), at(0, 1.25f, 0), 1,
         Vector(0, 1, 0, 1), Vector(0, 1, 0, 0), 0.25f},
        {"box flat on a plane: the last lowest corner", shape(kBox, 1, 1, 1), shape(kPlane, 0, 1, 0, 0),
         at(0, 0.9f, 0), at(0, 0, 0), 1, Vector(-1, -0.1f, 1, 1), Vector(0, 1, 0, 0), 0.1f},
        {"capsule parallel on a plane: the +height/2 end", shape(kPlane, 0, 1, 0, 0), shape(kCapsule, 0.5f, 2),
         at(0, 0, 0), rotatedZ(float(M_PI / 2), 0, 0.4f, 0), 1, Vector(-1, 0, 0, 1), Vector(0, 1, 0, 0), 0.1f},
        {"capsule standing on a plane: the lower end", shape(kPlane, 0, 1, 0, 0), shape(kCapsule, 0.5f, 2),
         at(0, 0, 0), at(0, 1.3f, 0), 1, Vector(0, 0, 0, 1), Vector(0, 1, 0, 0), 0.2f},
        {"capsule above a plane", shape(kPlane, 0, 1, 0, 0), shape(kCapsule, 0.5f, 2), at(0, 0, 0), at(0, 1.6f, 0), 0,
         {}, {}, 0},
        {"crossed capsules", shape(kCapsule, 0.5f, 4), shape(kCapsule, 0.5f, 4), at(0, 0, 0),
         rotatedZ(float(M_PI / 2), 0, 0, 0.8f), 1, Vector(0, 0, 0.4f, 1), Vector(0, 0, 1, 0), 0.2f},
        {"parallel capsules side by side", shape(kCapsule, 0.5f, 2), shape(kCapsule, 0.5f, 2), at(0, 0, 0),
         at(0.75f, 0.5f, 0), 1, Vector(0.25f, 1.0f, 0, 1), Vector(1, 0, 0, 0), 0.25f},
        {"parallel capsules on one line with coincident positions", shape(kCapsule, 0.5f, 2), shape(kCapsule, 0.5f, 2),
         at(0, 0, 0), at(0, 0, 0), 1, Vector(0, 1, 0, 1), Vector(0, 1, 0, 0), 1.0f},
        {"box and capsule across a face", shape(kBox, 1, 1, 1), shape(kCapsule, 0.5f, 4), at(0, 0, 0),
         rotatedZ(float(M_PI / 2), 0, 1.25f, 0), 1, Vector(1, 1, 0, 1), Vector(0, 1, 0, 0), 0.25f},
        {"a thin capsule through a box, both ends outside (mend)", shape(kBox, 1, 1, 1), shape(kCapsule, 0.1f, 6),
         at(0, 0, 0), rotatedZ(float(M_PI / 2), 0, 0.5f, 0), 1, Vector(0, 0.5f, 0, 1), Vector(0, 0, 0, 0), 0.1f},
        {"boxes stacked", shape(kBox, 1, 1, 1), shape(kBox, 1, 1, 1), at(0, 0, 0), at(0, 1.8f, 0), 1,
         Vector(-1, 0.8f, -1, 1), Vector(0, 1, 0, 0), 0.2f},
        {"planes never touch", shape(kPlane, 0, 1, 0, 0), shape(kPlane, 0, 1, 0, 0), at(0, 0, 0), at(0, 0, 0), 0, {},
         {}, 0},
        {"a cylinder gives 0", shape(4, 1, 1), shape(kSphere, 1), at(0, 0, 0), at(0, 0, 0), 0, {}, {}, 0},
        {"a triangle mesh gives 0", shape(kSphere, 1), shape(8, 1), at(0, 0, 0), at(0, 0, 0), 0, {}, {}, 0},
    };
    for (const Case& c : cases) {
        ShapeContactResult r;
        // A wrong decision ends the whole test here, since the values below mean nothing without a
        // hit.
        ASSERT_EQ(testShapeContact(&r, c.a, c.b, c.ma, c.mb), c.hit) << c.name;
        if (!c.hit) continue;
        EXPECT_NEAR(r.contactDepth, c.depth, 1e-4) << c.name;
        // Only x, y and z are compared; the w of the point and of the normal is left unchecked.
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(r.contactNormal[k], c.normal[k], 1e-4) << c.name << " normal " << k;
            EXPECT_NEAR(r.contactPoint[k], c.point[k], 1e-4) << c.name << " point " << k;
        }
    }
}

TEST(ShapeContactTest, BoxesSeparatedAlongEachOfTheFifteenAxesDoNotTouch) {
    const ContactShape box = shape(kBox, 1, 0.5f, 0.25f);
    ShapeContactResult r;
    // The face axes of A (x, y, z), then of B rotated, then edge pairs.
    for (int i = 0; i < 3; ++i) {
        Vector off(0, 0, 0, 0);
        // The offset is a little more than both half extents together: 2.11 against 2, 1.06
        // against 1 and 0.535 against 0.5. Each pair is therefore parted along one face axis only
        // and still overlaps on the other two.
        off[i] = 2.1f * (i == 0 ? 1.0f : (i == 1 ? 0.5f : 0.25f)) + 0.01f;
        EXPECT_EQ(testShapeContact(&r, box, box, at(0, 0, 0), at(off.x, off.y, off.z)), 0) << i;
    }
    // Only the rotation is set here. The loop replaces the translation row each time, which leaves
    // the axes in rows 0 to 2 as they are.
    Matrix44 b;
    b.makeRotationEuler(0.3f, 0.7f, 1.1f);
    for (int j = 0; j < 3; ++j) {
        // Along B's axis j, beyond both boxes' reach on it.
        const Vector dir = b.row[j];
        // The reach is B's half extent on its own axis plus A's extent projected on that axis, the
        // sum of |dir| times A's half extents. The added 0.01 is the gap that has to be found.
        const float reach = (j == 0 ? 1.0f : (j == 1 ? 0.5f : 0.25f)) +
                            std::fabs(dir.x) * 1.0f + std::fabs(dir.y) * 0.5f + std::fabs(dir.z) * 0.25f + 0.01f;
        b.setTranslation(Vector(dir.x * reach, dir.y * reach, dir.z * reach, 1));
        EXPECT_EQ(testShapeContact(&r, box, box, at(0, 0, 0), b), 0) << j;
    }
    // Edge against edge: two unit cubes turned 45 degrees about different axes, near along the
    // cross axis of their edges.
    Matrix44 ea, eb;
    ea.makeRotationZ(float(M_PI / 4));
    eb.makeRotationX(float(M_PI / 4));
    const ContactShape cube = shape(kBox, 1, 1, 1);
    ea.setTranslation(Vector(0, 0, 0, 1));
    // Turned by 45 degrees, each cube reaches sqrt(2) along y, so the two edges meet at 2 *
    // sqrt(2), about 2.83. At 0.05 beyond that there must be no contact.
    eb.setTranslation(Vector(0, 2.0f * std::sqrt(2.0f) + 0.05f, 0, 1));
    EXPECT_EQ(testShapeContact(&r, cube, cube, ea, eb), 0);
    // The same pair 0.1 closer overlaps by 0.05, which shows that the answer above came from the
    // gap and not from the turned axes.
    eb.setTranslation(Vector(0, 2.0f * std::sqrt(2.0f) - 0.05f, 0, 1));
    EXPECT_EQ(testShapeContact(&r, cube, cube, ea, eb), 1);
}

// ---- Bullet as an oracle ----

class BulletOracle {
public:
    BulletOracle() : dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &config_) {}
    // The deepest signed distance Bullet reports (negative: penetration); large when none.
    float distance(btCollisionShape* a, const btTransform& ta, btCollisionShape* b, const btTransform& tb) {
        btCollisionObject oa, ob;
        oa.setCollisionShape(a);
        ob.setCollisionShape(b);
        oa.setWorldTransform(ta);
        ob.setWorldTransform(tb);
        struct Callback : btCollisionWorld::ContactResultCallback {
            // Without any reported point the distance stays huge, so the caller's margin filter
            // lets the pair through and expects no hit.
            float best = 1e9f;
            btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                     const btCollisionObjectWrapper*, int, int) override {
                if (cp.getDistance() < best) best = cp.getDistance();
                return 0;
            }
        } cb;
        // The objects are never added to the world. The query works on the pair directly, so both
        // can be locals that end with this call.
        world_.contactPairTest(&oa, &ob, cb);
        return cb.best;
    }

private:
    // The order of these members matters: the dispatcher and the world are built from pointers to
    // the members above them, and destruction runs the other way round.
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    btCollisionWorld world_;
};

float len3(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

btTransform toBullet(const Matrix44& m) {
    // Row-vector rows are the axes: Bullet's basis has them as columns.
    btMatrix3x3 basis(m.row[0].x, m.row[1].x, m.row[2].x, m.row[0].y, m.row[1].y, m.row[2].y, m.row[0].z, m.row[1].z,
                      m.row[2].z);
    return btTransform(basis, btVector3(m.row[3].x, m.row[3].y, m.row[3].z));
}

TEST(ShapeContactTest, AgreesWithBulletOnRandomPairsAwayFromTouching) {
    BulletOracle bullet;
    // A fixed seed repeats the same pairs on the same toolchain, so the pair number in a failure
    // message can be found again.
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Depth is compared only where both sides measure it alike. The box against box and box
    // against capsule pairs check the decision alone, with a wider margin around touching.
    struct Pair {
        int a, b;
        bool compareDepth;
        float margin;  // pairs closer to touching than this are left out
    } pairs[] = {{kSphere, kSphere, true, 0.01f},  {kSphere, kCapsule, true, 0.01f}, {kCapsule, kCapsule, true, 0.01f},
                 {kBox, kSphere, true, 0.01f},     {kBox, kBox, false, 0.05f},      {kBox, kCapsule, false, 0.05f}};
    for (const Pair& pair : pairs) {
        int compared = 0;
        for (int n = 0; n < 5000; ++n) {
            auto make = [&](int kind, ContactShape* s, std::unique_ptr<btCollisionShape>* bt) {
                // Radii run from 0.2 to 1.2 and heights from 0.2 to 2.2. Both are drawn for every
                // kind, so a sphere or a box also uses up these two numbers of the sequence.
                const float r = 0.2f + unit(rng), h = 0.2f + 2.0f * unit(rng);
                if (kind == kSphere) {
                    *s = shape(kSphere, r);
                    bt->reset(new btSphereShape(r));
                } else if (kind == kCapsule) {
                    *s = shape(kCapsule, r, h);
                    bt->reset(new btCapsuleShape(r, h));
                } else {
                    const float x = 0.2f + unit(rng), y = 0.2f + unit(rng), z = 0.2f + unit(rng);
                    *s = shape(kBox, x, y, z);
                    // Bullet's box takes half extents, as ours does, so the same three numbers
                    // serve both.
                    auto* box = new btBoxShape(btVector3(x, y, z));
                    box->setMargin(0.0f);  // sharp corners, like ours
                    bt->reset(box);
                }
            };
            ContactShape sa, sb;
            std::unique_ptr<btCollisionShape> ba, bb;
            make(pair.a, &sa, &ba);
            make(pair.b, &sb, &bb);
            Matrix44 ma, mb;
            // 6.3 is just over a full turn of 2 pi, so every angle can occur.
            ma.makeRotationEuler(6.3f * unit(rng), 6.3f * unit(rng), 6.3f * unit(rng));
            mb.makeRotationEuler(6.3f * unit(rng), 6.3f * unit(rng), 6.3f * unit(rng));
            ma.setTranslation(Vector(0, 0, 0, 1));
            // The second shape lies within 1.5 of the first on each axis, close enough for a
            // mixture of hits and misses.
            mb.setTranslation(Vector(3 * unit(rng) - 1.5f, 3 * unit(rng) - 1.5f, 3 * unit(rng) - 1.5f, 1));
            const float d = bullet.distance(ba.get(), toBullet(ma), bb.get(), toBullet(mb));
            // Near touching, rounding alone could decide the answer, so these pairs are skipped
            // and not counted.
            if (std::fabs(d) < pair.margin) continue;
            ShapeContactResult r;
            const int hit = testShapeContact(&r, sa, sb, ma, mb);
            ASSERT_EQ(hit, d < 0.0f ? 1 : 0) << "kinds " << pair.a << "/" << pair.b << " pair " << n << " bullet " << d;
            // A sphere centre inside the box reports depth r by design (normal zero): Bullet
            // measures the way out instead.
            const bool centreInside = len3(r.contactNormal) == 0.0f;
            // After a miss there is no depth to compare, so the hit is tested first.
            if (hit && pair.compareDepth && !centreInside) {
                // Bullet gives penetration as a negative distance: -0.25 there is a depth of 0.25
                // here.
                ASSERT_NEAR(r.contactDepth, -d, 1e-3) << "kinds " << pair.a << "/" << pair.b << " pair " << n;
            }
            ++compared;
        }
        // This keeps the margin filter from emptying the test unnoticed: fewer than 2000 of the
        // 5000 pairs may be skipped.
        EXPECT_GT(compared, 3000) << pair.a << "/" << pair.b;
    }
}

}  // namespace
}  // namespace vireo::scene::test
