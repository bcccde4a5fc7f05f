// Convex pair queries against libccd and Bullet on the same 100,000 pairs of spheres, boxes,
// capsules, cylinders and 32-vertex hulls (sizes 0.5 to 2, random poses), half of them
// overlapping as Bullet's signed distance classes them. Ours: GjkIntersect and GjkContact;
// libccd: ccdGJKIntersect and ccdGJKPenetration, fed by our support objects in world space;
// Bullet: btGjkPairDetector with its EPA solver. Prints the time per query of each of ours
// as a ratio to each peer (below 1 means faster).
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <benchmark/benchmark.h>
#include <ccd/ccd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "../common/RatioReporter.h"

#include <Kiva/Engine/Kinet/Collision/Convex/Gjk.h>

namespace C = Varn::Kiva::Engine::Kinet::Collision::Convex;
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

namespace {

// Kept even, since TheScene fills two halves of kPairs / 2 and loops until their sum reaches this
// number.
constexpr int kPairs = 100000;

// One geometry held twice, once for each engine. Our object carries its pose, and libccd queries
// it too, while the Bullet shape has none and is given its transform at each query.
struct Shape {
    std::unique_ptr<C::GjkObject> ours;
    std::unique_ptr<btConvexShape> theirs;
    // The hull proxy is set up with a pointer into this vector, so it must not grow or be freed
    // while the proxy is in use. Moving the owning unique_ptr leaves it where it is.
    std::vector<Vector> points;  // a hull's vertices, owned here
};

// Indices into both Scene::shapes and Scene::transforms, which run in parallel.
struct Pair {
    int a, b;
};

struct Scene {
    std::vector<std::unique_ptr<Shape>> shapes;
    std::vector<btTransform> transforms;
    std::vector<Pair> pairs;
    int overlapping = 0;
};

btTransform ToBullet(const Matrix44& m) {
    // Our rows are the shape's axes; Bullet's basis holds them as columns.
    btTransform t;
    // btMatrix3x3 takes its elements row by row, so each of our rows is spread down a column. With
    // m[0] = (0, 1, 0) and m[1] = (-1, 0, 0), the first Bullet row is (0, -1, 0) and the x axis
    // still maps to (0, 1, 0).
    t.setBasis(btMatrix3x3(m[0].x, m[1].x, m[2].x, m[0].y, m[1].y, m[2].y, m[0].z, m[1].z, m[2].z));
    t.setOrigin(btVector3(m[3].x, m[3].y, m[3].z));
    return t;
}

std::unique_ptr<Shape> MakeShape(std::mt19937& rng, int kind, const Matrix44& m) {
    std::uniform_real_distribution<float> size(0.5f, 2.0f), unit(-1.0f, 1.0f);
    auto s = std::make_unique<Shape>();
    // All three sizes are drawn whatever the kind, so every shape takes the same number of size
    // draws even if it uses only one, as the sphere does.
    const float a = size(rng), b = size(rng), c = size(rng);
    switch (kind) {
    case 0:
        s->ours.reset(new C::SphereGjkObject(m, Vector(a, 0, 0, 0)));
        s->theirs.reset(new btSphereShape(a));
        break;
    case 1:
        s->ours.reset(new C::BoxGjkObject(m, Vector(a, b, c, 0)));
        s->theirs.reset(new btBoxShape(btVector3(a, b, c)));
        break;
    case 2:
        s->ours.reset(new C::CapsuleGjkObject(m, Vector(a, b, 0, 0)));
        s->theirs.reset(new btCapsuleShape(a, b));
        break;
    case 3:
        s->ours.reset(new C::CylinderGjkObject(m, Vector(a, b, 0, 0)));
        // Bullet's cylinder takes half extents while b is the full height, hence b / 2. The
        // capsule above needs no halving, because btCapsuleShape takes the whole length between
        // its cap centres.
        s->theirs.reset(new btCylinderShape(btVector3(a, b / 2, a)));
        break;
    default: {
        auto* hull = new btConvexHullShape();
        for (int i = 0; i < 32; ++i) {
            Vector d(unit(rng), unit(rng), unit(rng), 0.0f);
            // The small term avoids a division by zero should all three draws be zero.
            const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) + 1e-6f;
            // Scaling a unit direction by a, b and c puts the point on an ellipsoid with those
            // half axes, so the 32 points spread over a rounded surface instead of filling its
            // inside.
            s->points.push_back(Vector(a * d.x / len, b * d.y / len, c * d.z / len, 1.0f));
            // Passing false puts off the bounding box update, which is then done once after the
            // loop instead of 32 times.
            hull->addPoint(btVector3(s->points.back().x, s->points.back().y, s->points.back().z), false);
        }
        hull->recalcLocalAabb();
        auto* proxy = new C::ConvexProxy();
        proxy->Setup(s->points.data(), 32, nullptr, nullptr, nullptr, nullptr, 0);
        proxy->frame = m;
        s->ours.reset(proxy);
        s->theirs.reset(hull);
        break;
    }
    }
    // Bullet's default margin would make its hull larger than ours and upset the comparison.
    // Spheres and capsules are left alone because there the radius itself acts as the margin.
    if (kind != 0 && kind != 2) s->theirs->setMargin(0);
    return s;
}

// Returns a negative value for the penetration depth of overlapping shapes and a positive one for
// a gap. TheScene classes pairs with it and BulletGjk times it, so building the solver objects on
// each call is part of Bullet's measured time.
double BulletDistance(const Shape& a, const btTransform& ta, const Shape& b, const btTransform& tb) {
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver epa;
    btGjkPairDetector detector(a.theirs.get(), b.theirs.get(), &simplex, &epa);
    btDiscreteCollisionDetectorInterface::ClosestPointInput input;
    input.m_transformA = ta;
    input.m_transformB = tb;
    btPointCollector output;
    detector.getClosestPoints(input, output, nullptr);
    // The huge value for "no result" counts as separated in BulletGjk, while TheScene recognises
    // it and drops the pair.
    return output.m_hasResult ? double(output.m_distance) : 1e30;
}

// Pairs drawn until each half is full; pairs within 0.01 of touching are passed over so every
// library gets clear cases.
const Scene& TheScene() {
    // Built once, on the first call, and shared by all the benchmarks. Each fetches it before its
    // timed loop, so the construction is not measured.
    static const Scene scene = [] {
        Scene s;
        // The fixed seed gives the same pairs on every run of a given build. They may differ
        // between compilers, since the order in which arguments are evaluated and the mapping
        // inside the distributions are not fixed by the standard.
        std::mt19937 rng(5602);
        std::uniform_real_distribution<float> angle(-3.1415927f, 3.1415927f), unit(-1.0f, 1.0f);
        int separated = 0;
        while (s.overlapping + separated < kPairs) {
            Matrix44 ma, mb;
            ma.makeRotationEuler(angle(rng), angle(rng), angle(rng));
            mb.makeRotationEuler(angle(rng), angle(rng), angle(rng));
            ma[3] = Vector(unit(rng) * 20, unit(rng) * 20, unit(rng) * 20, 1.0f);
            // The second shape is placed within 4 units of the first on each axis, close enough
            // for shapes of these sizes that overlaps and gaps both turn up often.
            mb[3] = Vector(ma[3].x + unit(rng) * 4, ma[3].y + unit(rng) * 4, ma[3].z + unit(rng) * 4, 1.0f);
            auto a = MakeShape(rng, int(rng() % 5), ma);
            auto b = MakeShape(rng, int(rng() % 5), mb);
            const btTransform ta = ToBullet(ma), tb = ToBullet(mb);
            const double d = BulletDistance(*a, ta, *b, tb);
            if (d > 1e29 || std::fabs(d) < 0.01) continue;
            // Once a class holds 50,000 pairs, more of that class are thrown away while the other
            // fills up. This must precede the count below, or a half could exceed its quota.
            if (d < 0 ? s.overlapping >= kPairs / 2 : separated >= kPairs / 2) continue;
            (d < 0 ? s.overlapping : separated)++;
            // Taken before the two shapes are added, so it is the index of the first: the fourth
            // pair gets 6 and 7. The transforms are pushed in the same order to keep the indices
            // matched.
            const int ia = int(s.shapes.size());
            s.shapes.push_back(std::move(a));
            s.shapes.push_back(std::move(b));
            s.transforms.push_back(ta);
            s.transforms.push_back(tb);
            s.pairs.push_back(Pair{ia, ia + 1});
        }
        return s;
    }();
    return scene;
}

// libccd asks for support points in world space; ours answer in the object's own frame.
void CcdSupport(const void* object, const ccd_vec3_t* dir, ccd_vec3_t* out) {
    // The cast is valid only because the callers pass ours.get(), which is already a GjkObject
    // pointer when it turns into void*.
    const auto& o = *static_cast<const C::GjkObject*>(object);
    const Matrix44& m = o.frame;
    const double x = dir->v[0], y = dir->v[1], z = dir->v[2];
    // Dotting the direction with each row applies the inverse rotation. The translation is left
    // out, as it has no meaning for a direction.
    const Vector local(float(m[0].x * x + m[0].y * y + m[0].z * z), float(m[1].x * x + m[1].y * y + m[1].z * z),
                       float(m[2].x * x + m[2].y * y + m[2].z * z), 0.0f);
    const Vector p = o.Support(local);
    // The way back weights the rows by the local point and adds the translation. If m[0] = (0, 1,
    // 0) and m[1] = (-1, 0, 0), world direction (0, 1, 0) becomes local (1, 0, 0), and a local
    // point (2, 0, 0) returns as (0, 2, 0) plus m[3].
    out->v[0] = m[0].x * p.x + m[1].x * p.y + m[2].x * p.z + m[3].x;
    out->v[1] = m[0].y * p.x + m[1].y * p.y + m[2].y * p.z + m[3].y;
    out->v[2] = m[0].z * p.x + m[1].z * p.y + m[2].z * p.z + m[3].z;
}

ccd_t CcdSetup() {
    ccd_t ccd;
    CCD_INIT(&ccd);
    ccd.support1 = CcdSupport;
    ccd.support2 = CcdSupport;
    // CCD_INIT leaves the iteration count practically unlimited, so this cap bounds a query that
    // fails to converge.
    ccd.max_iterations = 100;
    return ccd;
}

// The hits come from a single pass over the pairs, not a running total, so the counter can be
// compared directly across libraries. For BulletGjk it matches the 50,000 overlapping pairs, since
// the same function classed them.
void SetPerQuery(benchmark::State& state, int hits) {
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kPairs);
    state.counters["overlaps"] = hits;
}

void OursIntersect(benchmark::State& state) {
    const Scene& s = TheScene();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Pair& p : s.pairs) hits += C::GjkIntersect(*s.shapes[p.a]->ours, *s.shapes[p.b]->ours);
        benchmark::DoNotOptimize(hits);
    }
    SetPerQuery(state, hits);
}

void OursContact(benchmark::State& state) {
    const Scene& s = TheScene();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Pair& p : s.pairs) {
            C::GjkResult r;
            hits += C::GjkContact(*s.shapes[p.a]->ours, *s.shapes[p.b]->ours, r);
            // Keeps the contact data alive to the optimiser, so the work of computing it cannot be
            // dropped.
            benchmark::DoNotOptimize(r);
        }
    }
    SetPerQuery(state, hits);
}

void CcdIntersect(benchmark::State& state) {
    const Scene& s = TheScene();
    const ccd_t ccd = CcdSetup();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Pair& p : s.pairs) hits += ccdGJKIntersect(s.shapes[p.a]->ours.get(), s.shapes[p.b]->ours.get(), &ccd);
        benchmark::DoNotOptimize(hits);
    }
    SetPerQuery(state, hits);
}

void CcdPenetration(benchmark::State& state) {
    const Scene& s = TheScene();
    const ccd_t ccd = CcdSetup();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Pair& p : s.pairs) {
            ccd_real_t depth;
            ccd_vec3_t dir, pos;
            // ccdGJKPenetration returns 0 when the shapes overlap and a negative value otherwise,
            // so the comparison turns success into a hit.
            hits += ccdGJKPenetration(s.shapes[p.a]->ours.get(), s.shapes[p.b]->ours.get(), &ccd, &depth, &dir, &pos) == 0;
            benchmark::DoNotOptimize(depth);
        }
    }
    SetPerQuery(state, hits);
}

void BulletGjk(benchmark::State& state) {
    const Scene& s = TheScene();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Pair& p : s.pairs)
            hits += BulletDistance(*s.shapes[p.a], s.transforms[p.a], *s.shapes[p.b], s.transforms[p.b]) < 0;
        benchmark::DoNotOptimize(hits);
    }
    SetPerQuery(state, hits);
}

}  // namespace

// The millisecond unit is more than display: main converts the times to nanoseconds on that
// assumption, so these registrations and its factor 1e6 must agree.
BENCHMARK(OursIntersect)->Unit(benchmark::kMillisecond);
BENCHMARK(OursContact)->Unit(benchmark::kMillisecond);
BENCHMARK(CcdIntersect)->Unit(benchmark::kMillisecond);
BENCHMARK(CcdPenetration)->Unit(benchmark::kMillisecond);
BENCHMARK(BulletGjk)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter([](const bench::RatioReporter& r) {
        const struct {
            const char* what;
            const char* ours;
            const char* peer;
            const char* row;
            const char* peerName;
        } rows[] = {
            {"GjkIntersect against ccdGJKIntersect", "OursIntersect", "CcdIntersect", "intersect", "libccd"},
            {"GjkIntersect against btGjkPairDetector", "OursIntersect", "BulletGjk", "intersect", "Bullet"},
            {"GjkContact against ccdGJKPenetration", "OursContact", "CcdPenetration", "contact", "libccd"},
            {"GjkContact against btGjkPairDetector", "OursContact", "BulletGjk", "contact", "Bullet"},
        };
        for (const auto& row : rows) {
            const double ratio = r.Ratio(row.ours, row.peer);
            // A row without a positive ratio is left out.
            if (ratio > 0) {
                std::printf("%s: %.1f ns per query, peer %.1f ns: ratio %.2f\n", row.what,
                            r.Time(row.ours) / kPairs * 1e6, r.Time(row.peer) / kPairs * 1e6, ratio);
                bench::PrintFigure(std::string(row.row) + "_" + row.peerName, ratio, row.peerName);
            }
        }
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
