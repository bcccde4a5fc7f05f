// 100,000 shape contact tests of each of box-box, capsule-capsule and sphere-capsule on random
// pairs (about half of them touching), through the scene's contact tests and through Bullet:
// btBoxBoxDetector for the boxes, the btConvexConvexAlgorithm its default dispatcher picks for
// the capsule pairs. The pairs, shapes and Bullet's objects are made before timing.
#include <app/common/scene/action/ShapeContact.h>
#include <benchmark/benchmark.h>

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "../common/RatioReporter.h"

namespace {

using vireo::scene::ContactShape;
using vireo::scene::ShapeContactResult;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

constexpr int kPairs = 100000;
// These values are stored directly in ContactShape::kind, so they have to agree with what
// testShapeContact expects.
enum Kind { kBox = 0, kSphere = 1, kCapsule = 3 };

// Each shape and pose is held twice, once for the scene's test and once for Bullet, so converting
// between them stays out of the timed loops.
struct Pair {
    ContactShape a, b;
    Matrix44 ma, mb;
    btTransform ta, tb;
    std::unique_ptr<btConvexShape> sa, sb;
};

// Transposes the rotation. The engine's matrix keeps its axes in rows and the translation in row
// 3, while btMatrix3x3 takes its arguments row by row for column vectors; m.row[0].y therefore
// ends up in the second row, first column.
btTransform toBullet(const Matrix44& m) {
    btMatrix3x3 basis(m.row[0].x, m.row[1].x, m.row[2].x, m.row[0].y, m.row[1].y, m.row[2].y, m.row[0].z, m.row[1].z,
                      m.row[2].z);
    return btTransform(basis, btVector3(m.row[3].x, m.row[3].y, m.row[3].z));
}

Matrix44 randomPose(std::mt19937& rng, float spread) {
    std::uniform_real_distribution<float> angle(-3.14159f, 3.14159f), place(-spread, spread);
    Matrix44 x, y, z, xy, m;
    x.makeRotationX(angle(rng));
    y.makeRotationY(angle(rng));
    z.makeRotationZ(angle(rng));
    // multiply writes into its first argument, so this makes xy from x and y, and the next line
    // makes m from xy and z. The translation is set last, as the product would overwrite it.
    x.multiply(xy, y);
    xy.multiply(m, z);
    m.setTranslation(Vector(place(rng), place(rng), place(rng), 1.0f));
    return m;
}

// The seed fixes the whole list, so the contact counts can be compared between runs. Changing the
// number or order of the draws changes every later pair.
std::vector<Pair> makePairs(int kindA, int kindB, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Pair> out(kPairs);
    auto make = [&](int kind, ContactShape* s, std::unique_ptr<btConvexShape>* bt) {
        s->kind = kind;
        // Radii fall between 0.2 and 1.2 and capsule lengths between 0.2 and 2.2. Both are drawn
        // for each kind, even where a sphere or box does not use them.
        const float r = 0.2f + unit(rng), h = 0.2f + 2.0f * unit(rng);
        if (kind == kSphere) {
            s->params = Vector(r, 0.0f, 0.0f, 0.0f);
            bt->reset(new btSphereShape(r));
        } else if (kind == kCapsule) {
            s->params = Vector(r, h, 0.0f, 0.0f);
            // Bullet's h is the straight part between the cap centres: r = 0.5 and h = 1 make a
            // capsule 2 long. The same h goes into the params above.
            bt->reset(new btCapsuleShape(r, h));
        } else {
            const float x = 0.2f + unit(rng), y = 0.2f + unit(rng), z = 0.2f + unit(rng);
            s->params = Vector(x, y, z, 0.0f);
            auto* box = new btBoxShape(btVector3(x, y, z));
            // Bullet normally sets aside part of a box's half extents as a collision margin.
            // Setting it to zero leaves the outer size alone and makes the stored extents x, y and
            // z themselves.
            box->setMargin(0.0f);
            bt->reset(box);
        }
    };
    for (Pair& p : out) {
        make(kindA, &p.a, &p.sa);
        make(kindB, &p.b, &p.sb);
        // Centres lie within 1.5 of the origin on each axis, so two shapes are at most 3 apart per
        // axis. This spread and the size ranges decide how many pairs touch.
        p.ma = randomPose(rng, 1.5f);
        p.mb = randomPose(rng, 1.5f);
        p.ta = toBullet(p.ma);
        p.tb = toBullet(p.mb);
    }
    return out;
}

// The lists below are each built on first use and shared by both sides of a comparison. The call
// comes before the timed loop, so building them is not measured.
std::vector<Pair>& boxes() {
    static std::vector<Pair> p = makePairs(kBox, kBox, 11);
    return p;
}
std::vector<Pair>& capsules() {
    static std::vector<Pair> p = makePairs(kCapsule, kCapsule, 12);
    return p;
}
std::vector<Pair>& sphereCapsules() {
    static std::vector<Pair> p = makePairs(kSphere, kCapsule, 13);
    return p;
}

void runOurs(benchmark::State& state, std::vector<Pair>& pairs) {
    int contacts = 0;
    ShapeContactResult r;
    for (auto _ : state)
        for (const Pair& p : pairs) contacts += vireo::scene::testShapeContact(&r, p.a, p.b, p.ma, p.mb);
    benchmark::DoNotOptimize(contacts);
    // Dividing by the iterations gives the count for one pass over the pairs, whatever number of
    // passes the library chose. Comparing it with Bullet's counter shows whether the two sides
    // agree on what touches.
    state.counters["contacts"] = double(contacts) / double(state.iterations());
}

// The algorithm Bullet's default dispatcher makes for the pair's kinds, reused for every pair
// as a world reuses it for a persistent pair; the manifold is emptied after each test.
void runBulletAlgorithm(benchmark::State& state, std::vector<Pair>& pairs) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btCollisionObject oa, ob;
    // The first pair can stand for the whole list when the algorithm is chosen, because each list
    // holds one combination of kinds in one order.
    oa.setCollisionShape(pairs[0].sa.get());
    ob.setCollisionShape(pairs[0].sb.get());
    btCollisionObjectWrapper wa0(nullptr, pairs[0].sa.get(), &oa, pairs[0].ta, -1, -1);
    btCollisionObjectWrapper wb0(nullptr, pairs[0].sb.get(), &ob, pairs[0].tb, -1, -1);
    btCollisionAlgorithm* algorithm = dispatcher.findAlgorithm(&wa0, &wb0, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    btPersistentManifold* manifold = dispatcher.getNewManifold(&oa, &ob);
    btDispatcherInfo info;
    int contacts = 0;
    for (auto _ : state)
        for (const Pair& p : pairs) {
            // The poses are needed in two places: the algorithm reads them from the wrappers,
            // while btManifoldResult uses the collision objects' transforms to place its points.
            // The wrappers take their shape and pose at construction, hence a new pair of them for
            // each test.
            oa.setCollisionShape(p.sa.get());
            ob.setCollisionShape(p.sb.get());
            oa.setWorldTransform(p.ta);
            ob.setWorldTransform(p.tb);
            btCollisionObjectWrapper wa(nullptr, p.sa.get(), &oa, p.ta, -1, -1);
            btCollisionObjectWrapper wb(nullptr, p.sb.get(), &ob, p.tb, -1, -1);
            btManifoldResult result(&wa, &wb);
            result.setPersistentManifold(manifold);
            algorithm->processCollision(&wa, &wb, info, &result);
            // Read through the result and not through manifold: btConvexConvexAlgorithm creates a
            // manifold of its own when it was given none, and points the result at it.
            contacts += result.getPersistentManifold()->getNumContacts() > 0;
            result.getPersistentManifold()->clearManifold();
        }
    benchmark::DoNotOptimize(contacts);
    state.counters["contacts"] = double(contacts) / double(state.iterations());
    dispatcher.releaseManifold(manifold);
    // The dispatcher built the algorithm in memory from its own pool, so the destructor is called
    // by hand and the memory then handed back. Both need the dispatcher alive.
    algorithm->~btCollisionAlgorithm();
    dispatcher.freeCollisionAlgorithm(algorithm);
}

// Receives the box detector's points without building a manifold, so the detector is timed with
// next to no bookkeeping.
struct CountingResult final : btDiscreteCollisionDetectorInterface::Result {
    int points = 0;
    void setShapeIdentifiersA(int, int) override {}
    void setShapeIdentifiersB(int, int) override {}
    void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override {
        // Bullet gives overlap as a negative depth, so points that merely touch at zero are not
        // counted.
        if (depth < 0) ++points;
    }
};

void BM_OursBoxBox(benchmark::State& state) { runOurs(state, boxes()); }
void BM_BulletBoxBoxDetector(benchmark::State& state) {
    std::vector<Pair>& pairs = boxes();
    int contacts = 0;
    for (auto _ : state)
        for (const Pair& p : pairs) {
            // The casts hold because makePairs creates btBoxShape objects for each shape of a kBox
            // pair. Building the detector is part of the measured time.
            btBoxBoxDetector detector(static_cast<btBoxShape*>(p.sa.get()), static_cast<btBoxShape*>(p.sb.get()));
            btDiscreteCollisionDetectorInterface::ClosestPointInput input;
            input.m_transformA = p.ta;
            input.m_transformB = p.tb;
            CountingResult result;
            detector.getClosestPoints(input, result, nullptr);
            // A pair counts once however many points the detector reports, to match a count of
            // touching pairs.
            contacts += result.points > 0;
        }
    benchmark::DoNotOptimize(contacts);
    state.counters["contacts"] = double(contacts) / double(state.iterations());
}
void BM_OursCapsuleCapsule(benchmark::State& state) { runOurs(state, capsules()); }
void BM_BulletConvexConvexCapsuleCapsule(benchmark::State& state) { runBulletAlgorithm(state, capsules()); }
void BM_OursSphereCapsule(benchmark::State& state) { runOurs(state, sphereCapsules()); }
void BM_BulletConvexConvexSphereCapsule(benchmark::State& state) { runBulletAlgorithm(state, sphereCapsules()); }

BENCHMARK(BM_OursBoxBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletBoxBoxDetector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursCapsuleCapsule)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletConvexConvexCapsuleCapsule)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursSphereCapsule)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletConvexConvexSphereCapsule)->Unit(benchmark::kMillisecond);

void PrintRatios(const bench::RatioReporter& r) {
    const struct {
        const char* row;
        const char* ours;
        const char* bullet;
    } rows[] = {{"box_box", "BM_OursBoxBox", "BM_BulletBoxBoxDetector"},
                {"capsule_capsule", "BM_OursCapsuleCapsule", "BM_BulletConvexConvexCapsuleCapsule"},
                {"sphere_capsule", "BM_OursSphereCapsule", "BM_BulletConvexConvexSphereCapsule"}};
    for (const auto& row : rows) {
        const double ratio = r.Ratio(row.ours, row.bullet);
        // A negative ratio stands for no result, so that row is skipped and the others still
        // print.
        if (ratio < 0) continue;
        std::printf("%s contact tests / Bullet: %.2f times its time (aim: at most 1.0)\n", row.row, ratio);
        bench::PrintFigure(row.row, ratio, "Bullet");
    }
}

}  // namespace

int main(int argc, char** argv) { return bench::RunWithRatios(argc, argv, &PrintRatios); }
