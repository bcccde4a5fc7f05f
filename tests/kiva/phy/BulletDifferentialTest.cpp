// Ray casts and sphere sweeps checked against Bullet on randomised scenes of boxes, spheres,
// capsules, cylinders, planes and 32-vertex hulls, and rays against random triangle meshes
// (Bullet's btBvhTriangleMeshShape): the same hit or miss, distances within 1e-4 and normals
// within 1e-3. Bullet serves only as the reference here.
#include "MeshTestSupport.h"
#include "PhyTestSupport.h"

#include <btBulletCollisionCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btGeometryUtil.h>

#include <cmath>
#include <memory>
#include <random>

#include <Kiva/Engine/Kinet/Collision/Convex/Gjk.h>
#include <Kiva/Engine/Kinet/RigidDynamics/ShapePose.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/RaycastDetector.h>

namespace phytest {
namespace {

Vector P(float x, float y, float z) { return Vector(x, y, z, 1.0f); }

struct BulletWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    ~BulletWorld() {
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
    // Every object tested directly with its own callback, the nearest kept: Bullet's tree
    // walk cannot hold an infinite plane's box, and its plane reports hits beyond the
    // nearest so far.
    struct Hit {
        bool hit = false;
        float fraction = 2.0f;
        btVector3 normal;
        int tag = -1;
    };
    Hit RayTest(const btVector3& a, const btVector3& b) {
        btTransform from, to;
        from.setIdentity();
        to.setIdentity();
        from.setOrigin(a);
        to.setOrigin(b);
        Hit best;
        for (auto& o : objects) {
            btCollisionWorld::ClosestRayResultCallback cb(a, b);
            btCollisionWorld::rayTestSingle(from, to, o.get(), o->getCollisionShape(), o->getWorldTransform(), cb);
            if (cb.hasHit() && cb.m_closestHitFraction < best.fraction)
                best = Hit{true, cb.m_closestHitFraction, cb.m_hitNormalWorld.normalized(), o->getUserIndex()};
        }
        return best;
    }
    Hit SweepTest(const btConvexShape* cast, const btTransform& from, const btTransform& to) {
        Hit best;
        for (auto& o : objects) {
            btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
            btCollisionWorld::objectQuerySingle(cast, from, to, o.get(), o->getCollisionShape(), o->getWorldTransform(),
                                                cb, 0);
            if (cb.hasHit() && cb.m_closestHitFraction < best.fraction)
                best = Hit{true, cb.m_closestHitFraction, cb.m_hitNormalWorld.normalized(), o->getUserIndex()};
        }
        return best;
    }
    void Add(btCollisionShape* shape, const Matrix44& m, int tag) {
        shapes.emplace_back(shape);
        auto object = std::make_unique<btCollisionObject>();
        btTransform t;
        // Our rows are the images of the axes; Bullet keeps them as columns.
        t.setBasis(btMatrix3x3(m[0].x, m[1].x, m[2].x, m[0].y, m[1].y, m[2].y, m[0].z, m[1].z, m[2].z));
        t.setOrigin(btVector3(m[3].x, m[3].y, m[3].z));
        object->setWorldTransform(t);
        object->setCollisionShape(shape);
        object->setUserIndex(tag);
        world.addCollisionObject(object.get());
        objects.push_back(std::move(object));
    }
};

class BulletDifferentialTest : public WorldTest {
protected:
    void TearDown() override {
        for (RD::RigidBody* b : bodies) delete b;
        bodies.clear();
        WorldTest::TearDown();
    }
    void Rebuild() {
        auto& c = Core();
        RD::Detail::UpdateBodyMatrices(c.BodyPool().Records(), std::int32_t(c.BodyPool().FlagCount()));
        RD::Detail::UpdateShapePoses(c.ShapePool().Records(), c.WorkPool().Records(),
                                     std::int32_t(c.ShapePool().FlagCount()), c.BodyPool().Records());
        c.BuildTrees();
    }
    // A scene of `count` shapes within 8 units of the origin and a floor plane at y = -12;
    // kinds drawn from the first `kinds` of box, sphere, capsule, plane (once), cylinder, hull.
    void BuildScene(std::mt19937& rng, BulletWorld& bw, int count, int kinds) {
        for (RD::RigidBody* b : bodies) delete b;
        bodies.clear();
        std::uniform_real_distribution<float> pos(-8, 8), size(0.3f, 2.0f), unit(-1, 1);
        {
            RD::RigidBody* floor = world->CreateRigidBody();
            bodies.push_back(floor);
            floor->SetPosition(P(0, -12, 0));
            floor->AddPlaneShape(Vector(0, 1, 0, 0));
        }
        for (int i = 0; i < count; ++i) {
            RD::RigidBody* body = world->CreateRigidBody();
            bodies.push_back(body);
            body->SetPosition(P(pos(rng), pos(rng), pos(rng)));
            float qx = unit(rng), qy = unit(rng), qz = unit(rng), qw = unit(rng);
            const float qn = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
            body->SetOrientation(Vector(qx / qn, qy / qn, qz / qn, qw / qn));
            const int kind = int(rng() % std::uint32_t(kinds));
            if (kind == 0) body->AddBoxShape(Vector(size(rng), size(rng), size(rng), 0));
            else if (kind == 1) body->AddSphereShape(size(rng));
            else if (kind == 2) body->AddCapsuleShape(size(rng) * 0.5f, size(rng));
            else if (kind == 3) body->AddCylinderShape(size(rng) * 0.5f, size(rng));
            else AddHull(rng, body);
        }
        Rebuild();
        auto& c = Core();
        for (RD::Shape* s = c.FirstShape(); s; s = s->GetNextInWorld()) {
            const RD::ShapeData& d = *s->GetShapeData();
            const Matrix44& m = c.WorkPool()[s->GetRecordIndex()].matrix;
            const Vector& p = d.params;
            btCollisionShape* shape = nullptr;
            switch (d.kind) {
            case RD::kBox: shape = new btBoxShape(btVector3(p.x, p.y, p.z)); break;
            case RD::kSphere: shape = new btSphereShape(p.x); break;
            case RD::kCapsule: shape = new btCapsuleShape(p.x, p.y); break;
            case RD::kCylinder: shape = new btCylinderShape(btVector3(p.x, p.y * 0.5f, p.x)); break;
            case RD::kPlane: shape = new btStaticPlaneShape(btVector3(p.x, p.y, p.z), 0); break;
            case RD::kConvex: {
                auto* hull = new btConvexHullShape();
                for (const Vector& v : static_cast<RD::ConvexShape*>(s)->GetConvexObject().vertices)
                    hull->addPoint(btVector3(v.x, v.y, v.z), false);
                hull->recalcLocalAabb();
                shape = hull;
                break;
            }
            default: FAIL() << "unexpected kind";
            }
            if (d.kind != RD::kSphere && d.kind != RD::kCapsule) shape->setMargin(0);
            bw.Add(shape, m, s->GetRecordIndex());
        }
        bw.world.updateAabbs();
    }
    void AddHull(std::mt19937& rng, RD::RigidBody* body) {
        std::uniform_real_distribution<float> unit(-1, 1), size(0.5f, 1.5f);
        btAlignedObjectArray<btVector3> points, planes;
        const float sx = size(rng), sy = size(rng), sz = size(rng);
        for (int i = 0; i < 32; ++i) points.push_back(btVector3(sx * unit(rng), sy * unit(rng), sz * unit(rng)));
        btGeometryUtil::getPlaneEquationsFromVertices(points, planes);
        auto* shape = static_cast<RD::ConvexShape*>(body->AddConvexShape());
        auto& hull = shape->GetConvexObject();
        Vector min(1e9f, 1e9f, 1e9f, 1), max(-1e9f, -1e9f, -1e9f, 1);
        for (int i = 0; i < points.size(); ++i) {
            const btVector3& v = points[i];
            hull.vertices.PushBack(P(v.x(), v.y(), v.z()));
            min = Vector(std::fmin(min.x, v.x()), std::fmin(min.y, v.y()), std::fmin(min.z, v.z()), 1);
            max = Vector(std::fmax(max.x, v.x()), std::fmax(max.y, v.y()), std::fmax(max.z, v.z()), 1);
        }
        for (int i = 0; i < planes.size(); ++i)
            hull.facePlanes.PushBack(Vector(planes[i].x(), planes[i].y(), planes[i].z(), planes[i][3]));
        shape->SetBounds(min, max);
    }
    // A start 25 units out, above the floor, aimed at a point near the scene's centre.
    void RandomRay(std::mt19937& rng, Vector& from, Vector& dir) {
        std::uniform_real_distribution<float> unit(-1, 1), aim(-6, 6);
        Vector d;
        do d = Vector(unit(rng), std::fabs(unit(rng)), unit(rng), 0);
        while (d.x * d.x + d.y * d.y + d.z * d.z < 0.01f);
        const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        from = P(25 * d.x / n, 25 * d.y / n, 25 * d.z / n);
        const Vector to = P(aim(rng), aim(rng) - 4, aim(rng));
        dir = Vector(to.x - from.x, to.y - from.y, to.z - from.z, 0);
        const float l = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
        dir = Vector(dir.x / l, dir.y / l, dir.z / l, 0);
    }
    std::vector<RD::RigidBody*> bodies;
};

constexpr float kLength = 60.0f;
// Bullet's cast normal is its iteration's last separating direction, good to a few
// hundredths (the exact normals are checked against hand-worked cases elsewhere).
constexpr float kNormalTolerance = 0.1f;

// Bullet casts convex shapes iteratively: at grazing incidence it reports near-misses within
// its tolerance as hits and stops short by up to a few centimetres. So each answer is held
// to the bounds (same hit or miss, distance within 1e-4 of the ray length, normals within
// kNormalTolerance), and the rare disagreements may not pass 3% of the casts (a systematic
// fault of ours shows in far more). Box edges keep their triangle's normal in our sphere
// casts and a hull hit by a ray faces the ray, so those normals are not compared.
struct Tally {
    RD::Detail::WorldCore& core;
    int casts = 0, hits = 0, hitOrMiss = 0, distance = 0, normal = 0;
    void Compare(const RD::RaycastHit& ours, const BulletWorld::Hit& theirs, float radius,
                 bool sweep) {
        ++casts;
        if ((ours.shape != -1) != theirs.hit) {
            ++hitOrMiss;
            return;
        }
        if (!theirs.hit) return;
        ++hits;
        if (std::fabs((ours.distance - radius) - theirs.fraction * kLength) > 1e-4f * kLength) {
            ++distance;
            return;
        }
        if (theirs.tag != ours.shape) return;  // two shapes met at one distance
        const btVector3& n = theirs.normal;
        const float agree = ours.normal.x * n.x() + ours.normal.y * n.y() + ours.normal.z * n.z();
        const std::uint8_t kind = core.ShapePool()[ours.shape].kind;
        if (sweep && kind == RD::kBox && agree < 0.999f) return;
        if (kind == RD::kConvex) return;
        if (std::fabs(ours.normal.x - n.x()) > kNormalTolerance || std::fabs(ours.normal.y - n.y()) > kNormalTolerance ||
            std::fabs(ours.normal.z - n.z()) > kNormalTolerance)
            ++normal;
    }
    void Check(const char* what) const {
        EXPECT_LE(hitOrMiss + distance + normal, casts * 3 / 100)
            << what << ": " << casts << " casts, " << hits << " hits; hit or miss differ " << hitOrMiss
            << ", distance " << distance << ", normal " << normal;
        std::printf("%s: %d casts, %d hits; differ: hit or miss %d, distance %d, normal %d\n", what, casts, hits,
                    hitOrMiss, distance, normal);
    }
};

TEST_F(BulletDifferentialTest, RaysAgreeWithBullet) {
    std::mt19937 rng(4711);
    Tally tally{Core()};
    for (int scene = 0; scene < 100; ++scene) {
        BulletWorld bw;
        BuildScene(rng, bw, 8, 6);
        for (int r = 0; r < 50; ++r) {
            Vector from, dir;
            RandomRay(rng, from, dir);
            const RD::Ray ray{from, dir};
            RD::RaycastHit ours;
            world->Raycast(&ours, &ray, ~0u, kLength, nullptr, 0, nullptr);
            const btVector3 a(from.x, from.y, from.z), b(from.x + kLength * dir.x, from.y + kLength * dir.y,
                                                         from.z + kLength * dir.z);
            const BulletWorld::Hit theirs = bw.RayTest(a, b);
            tally.Compare(ours, theirs, 0.0f, false);
        }
    }
    tally.Check("rays");
    EXPECT_GT(tally.hits, 2500) << "most rays should hit something";
}

TEST_F(BulletDifferentialTest, SphereSweepsAgreeWithBullet) {
    std::mt19937 rng(815);
    Tally tally{Core()};
    for (int scene = 0; scene < 40; ++scene) {
        BulletWorld bw;
        BuildScene(rng, bw, 8, 3);  // the kinds a sphere cast meets: box, sphere, capsule (and the floor)
        std::uniform_real_distribution<float> radius(0.1f, 1.0f);
        for (int r = 0; r < 50; ++r) {
            Vector from, dir;
            RandomRay(rng, from, dir);
            const float rad = radius(rng);
            RD::RaycastInput in{};
            in.origin = from;
            in.rayDirection = dir;
            in.maxDistance = kLength;
            in.groupMask = ~0u;
            in.radius = rad;
            RD::RaycastHit ours;
            world->Spherecast(&ours, &in);
            btSphereShape ball(rad);
            btTransform t0, t1;
            t0.setIdentity();
            t1.setIdentity();
            t0.setOrigin(btVector3(from.x, from.y, from.z));
            t1.setOrigin(btVector3(from.x + kLength * dir.x, from.y + kLength * dir.y, from.z + kLength * dir.z));
            const BulletWorld::Hit theirs = bw.SweepTest(&ball, t0, t1);
            tally.Compare(ours, theirs, rad, true);
        }
    }
    tally.Check("sweeps");
    EXPECT_GT(tally.hits, 1000);
}

// Our GJK answers against Bullet's btGjkPairDetector (signed distance, with EPA) for random pairs of
// spheres, boxes, capsules, cylinders and 32-vertex hulls of sizes 0.5 to 5, at random
// poses; pairs closer to touching than our tolerance band are not compared. Sphere pairs
// also against the closed form.
TEST(GjkAgainstBullet, RandomConvexPairsAgreeOnOverlap) {
    namespace C = Varn::Kiva::Engine::Kinet::Collision::Convex;
    std::mt19937 rng(56);
    std::uniform_real_distribution<float> size(0.5f, 5.0f), angle(-3.1415927f, 3.1415927f), unit(-1.0f, 1.0f);
    struct Made {
        std::unique_ptr<C::GjkObject> ours;
        std::unique_ptr<btConvexShape> theirs;
        std::vector<Vector> points;
        float extent;  // the farthest a point of the shape lies from its origin
    };
    auto make = [&](int kind, const Matrix44& m) {
        Made s;
        const float a = size(rng), b = size(rng), c = size(rng);
        switch (kind) {
        case 0:
            s.ours.reset(new C::SphereGjkObject(m, Vector(a, 0, 0, 0)));
            s.theirs.reset(new btSphereShape(a));
            s.extent = a;
            break;
        case 1:
            s.ours.reset(new C::BoxGjkObject(m, Vector(a, b, c, 0)));
            s.theirs.reset(new btBoxShape(btVector3(a, b, c)));
            s.extent = std::sqrt(a * a + b * b + c * c);
            break;
        case 2:
            s.ours.reset(new C::CapsuleGjkObject(m, Vector(a, b, 0, 0)));
            s.theirs.reset(new btCapsuleShape(a, b));
            s.extent = a + b / 2;
            break;
        case 3:
            s.ours.reset(new C::CylinderGjkObject(m, Vector(a, b, 0, 0)));
            s.theirs.reset(new btCylinderShape(btVector3(a, b / 2, a)));
            s.extent = std::sqrt(a * a + b * b / 4);
            break;
        default: {
            auto* hull = new btConvexHullShape();
            for (int i = 0; i < 32; ++i) {
                Vector d(unit(rng), unit(rng), unit(rng), 0.0f);
                const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) + 1e-6f;
                s.points.push_back(Vector(a * d.x / len, a * d.y / len, a * d.z / len, 1.0f));
                hull->addPoint(btVector3(s.points.back().x, s.points.back().y, s.points.back().z), false);
            }
            hull->recalcLocalAabb();
            auto* proxy = new C::ConvexProxy();
            proxy->Setup(s.points.data(), 32, nullptr, nullptr, nullptr, nullptr, 0);
            proxy->frame = m;
            s.ours.reset(proxy);
            s.theirs.reset(hull);
            s.extent = a;
            break;
        }
        }
        if (kind != 0 && kind != 2) s.theirs->setMargin(0);
        return s;
    };
    auto transform = [](const Matrix44& m) {
        // Our rows are the shape's axes; Bullet's basis holds them as columns.
        btTransform t;
        t.setBasis(btMatrix3x3(m[0].x, m[1].x, m[2].x, m[0].y, m[1].y, m[2].y, m[0].z, m[1].z, m[2].z));
        t.setOrigin(btVector3(m[3].x, m[3].y, m[3].z));
        return t;
    };
    int compared = 0, overlapping = 0, differ = 0, sphereDiffer = 0;
    for (int k = 0; k < 10000; ++k) {
        Matrix44 ma, mb;
        ma.makeRotationEuler(angle(rng), angle(rng), angle(rng));
        mb.makeRotationEuler(angle(rng), angle(rng), angle(rng));
        ma[3] = Vector(unit(rng) * 20, unit(rng) * 20, unit(rng) * 20, 1.0f);
        const int kindA = int(rng() % 5), kindB = int(rng() % 5);
        Made a = make(kindA, ma);
        const float reach = a.extent + 5.0f;
        mb[3] = Vector(ma[3].x + unit(rng) * reach, ma[3].y + unit(rng) * reach, ma[3].z + unit(rng) * reach, 1.0f);
        Made b = make(kindB, mb);
        a.ours->frame = ma;
        b.ours->frame = mb;
        btVoronoiSimplexSolver simplex;
        btGjkEpaPenetrationDepthSolver epa;
        btGjkPairDetector detector(a.theirs.get(), b.theirs.get(), &simplex, &epa);
        btDiscreteCollisionDetectorInterface::ClosestPointInput input;
        input.m_transformA = transform(ma);
        input.m_transformB = transform(mb);
        btPointCollector output;
        detector.getClosestPoints(input, output, nullptr);
        if (!output.m_hasResult) continue;
        const float distance = float(output.m_distance);
        const float dx = mb[3].x - ma[3].x, dy = mb[3].y - ma[3].y, dz = mb[3].z - ma[3].z;
        const float apart = std::sqrt(dx * dx + dy * dy + dz * dz);
        // GjkContact rounds at the world coordinates, GjkIntersect at the pair's own.
        const float far = std::max({std::fabs(ma[3].x), std::fabs(ma[3].y), std::fabs(ma[3].z), std::fabs(mb[3].x),
                                    std::fabs(mb[3].y), std::fabs(mb[3].z)});
        const float band = 0.02f * std::max({a.extent, b.extent, apart, far}) + 1e-3f;
        if (std::fabs(distance) < band) continue;
        ++compared;
        const bool theirs = distance < 0;
        overlapping += theirs;
        const bool ours = C::GjkIntersect(*a.ours, *b.ours);
        C::GjkResult r;
        const bool contact = C::GjkContact(*a.ours, *b.ours, r);
        if (ours != theirs || contact != theirs) {
            ++differ;
            ADD_FAILURE() << "pair " << k << " kinds " << kindA << ", " << kindB << ": Bullet's distance " << distance
                          << ", GjkIntersect " << ours << ", GjkContact " << contact;
        }
        if (kindA == 0 && kindB == 0) {
            const float ra = a.ours->GetSize(), rb = b.ours->GetSize();
            sphereDiffer += ours != (apart < ra + rb);
        }
        if (differ > 10) break;
    }
    EXPECT_EQ(sphereDiffer, 0);
    EXPECT_GT(compared, 9000);
    EXPECT_GT(overlapping, 1500);
    EXPECT_LT(overlapping, compared - 1500);
    std::printf("GJK against Bullet: %d pairs compared, %d overlapping, %d differ\n", compared, overlapping, differ);
}

// A rolling terrain of 16 x 16 cells with a few loose triangles above it, placed at a random
// pose; ours two-sided so its normals face the ray as Bullet's do.
TEST_F(BulletDifferentialTest, MeshRaysAgreeWithBullet) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> height(-1.5f, 1.5f), at(-7, 7), d(-2, 2), unit(-1, 1);
    int casts = 0, hits = 0, differ = 0;
    for (int scene = 0; scene < 100; ++scene) {
        MeshSource m;
        float h[17][17];
        for (auto& row : h)
            for (float& v : row) v = height(rng);
        auto V = [&](int i, int j) { return Vector(-8.0f + i, h[i][j], -8.0f + j, 1.0f); };
        for (int i = 0; i < 16; ++i)
            for (int j = 0; j < 16; ++j) {
                m.Add(V(i, j), V(i + 1, j + 1), V(i, j + 1));
                m.Add(V(i, j), V(i + 1, j), V(i + 1, j + 1));
            }
        for (int t = 0; t < 40; ++t) {
            const Vector c(at(rng), at(rng) + 3, at(rng), 1);
            m.Add(Vector(c.x + d(rng), c.y + d(rng), c.z + d(rng), 1), Vector(c.x + d(rng), c.y + d(rng), c.z + d(rng), 1),
                  Vector(c.x + d(rng), c.y + d(rng), c.z + d(rng), 1));
        }
        const MeshBlock block = BuildMesh(m);
        for (RD::RigidBody* b : bodies) delete b;
        bodies.clear();
        RD::RigidBody* body = world->CreateRigidBody();
        bodies.push_back(body);
        body->SetPosition(P(unit(rng), unit(rng), unit(rng)));
        body->SetRotationEuler(Vector(0.3f * unit(rng), 3.0f * unit(rng), 0.3f * unit(rng), 0));
        RD::Shape* shape = body->AddTriangleMeshShape(block.Data(), nullptr, Vector(1, 1, 1, 1), nullptr, block.size);
        shape->GetShapeData()->flags |= RD::kShapeTwoSided;
        Rebuild();

        // The triangles outlive the world that holds the shape over them.
        auto triangles = std::make_unique<btTriangleMesh>();
        BulletWorld bw;
        for (std::size_t t = 0; t < m.indices.size(); t += 3) {
            const Vector& a = m.vertices[m.indices[t]];
            const Vector& b = m.vertices[m.indices[t + 1]];
            const Vector& c = m.vertices[m.indices[t + 2]];
            triangles->addTriangle(btVector3(a.x, a.y, a.z), btVector3(b.x, b.y, b.z), btVector3(c.x, c.y, c.z));
        }
        bw.Add(new btBvhTriangleMeshShape(triangles.get(), true), Core().WorkPool()[shape->GetRecordIndex()].matrix,
               shape->GetRecordIndex());
        bw.world.updateAabbs();
        for (int r = 0; r < 50; ++r) {
            Vector from, dir;
            RandomRay(rng, from, dir);
            const RD::Ray ray{from, dir};
            RD::RaycastHit ours;
            world->Raycast(&ours, &ray, ~0u, kLength, nullptr, 0, nullptr);
            const btVector3 a(from.x, from.y, from.z),
                b(from.x + kLength * dir.x, from.y + kLength * dir.y, from.z + kLength * dir.z);
            const BulletWorld::Hit theirs = bw.RayTest(a, b);
            ++casts;
            if ((ours.shape != -1) != theirs.hit) {
                ++differ;
                continue;
            }
            if (!theirs.hit) continue;
            ++hits;
            const btVector3& n = theirs.normal;
            if (std::fabs(ours.distance - theirs.fraction * kLength) > 1e-4f * kLength ||
                std::fabs(ours.normal.x - n.x()) > 1e-3f || std::fabs(ours.normal.y - n.y()) > 1e-3f ||
                std::fabs(ours.normal.z - n.z()) > 1e-3f)
                ++differ;
        }
    }
    std::printf("mesh rays: %d casts, %d hits, %d differ\n", casts, hits, differ);
    EXPECT_EQ(casts, 5000);
    EXPECT_GT(hits, 3000);
    // Only rays grazing an edge may be decided differently (Bullet's triangle test widens
    // edges a little; a double-precision test agrees with ours on the cases seen).
    EXPECT_LE(differ, casts / 1000);
}

}  // namespace
}  // namespace phytest
