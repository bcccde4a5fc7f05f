// The rigid-body world's step and ray queries against Bullet's collision world on the same
// scenes: 1,000 and 4,000 boxes and spheres that all report overlaps, moved every frame;
// one Simulate plus FetchResults against btCollisionWorld::performDiscreteCollisionDetection
// (dynamic-tree broadphase), and 10,000 closest-hit rays through each, timed by the wall
// clock (our step runs on worker threads). Prints each of ours
// as a ratio to Bullet's (below 1 means faster).
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>

namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;
using Vector = Varn::Kiva::Engine::Math::Vector;

namespace {

constexpr int kRays = 10000;
std::map<std::string, double> gMicros;

struct Item {
    bool box;
    float size;
    float x, y, z;
};

// Objects about one unit across in a cube whose side grows with the count, so each touches
// a few others.
std::vector<Item> MakeScene(int count) {
    std::mt19937 rng(7u + unsigned(count));
    const float side = count >= 4000 ? 60.0f : 38.0f;
    std::uniform_real_distribution<float> pos(-side / 2, side / 2), size(0.3f, 0.7f);
    std::vector<Item> items(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) items[std::size_t(i)] = Item{i % 2 == 0, size(rng), pos(rng), pos(rng), pos(rng)};
    return items;
}

std::vector<Vector> Moves(int count, int frames) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> d(-0.05f, 0.05f);
    std::vector<Vector> moves(std::size_t(count * frames));
    for (Vector& m : moves) m = Vector(d(rng), d(rng), d(rng), 0);
    return moves;
}

struct Rays {
    std::vector<Vector> from, to;
};
Rays MakeRays(float side) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(-side / 2, side / 2);
    Rays r;
    for (int i = 0; i < kRays; ++i) {
        r.from.emplace_back(pos(rng), pos(rng), pos(rng), 1.0f);
        r.to.emplace_back(pos(rng), pos(rng), pos(rng), 1.0f);
    }
    return r;
}

struct OurWorld {
    RD::World world;
    std::vector<RD::RigidBody*> bodies;
    explicit OurWorld(const std::vector<Item>& items) {
        world.Initialize();
        world.SetStepTime(1.0f / 60);
        for (const Item& it : items) {
            RD::RigidBody* b = world.CreateRigidBody();
            if (it.box) b->AddBoxShape(Vector(it.size, it.size, it.size, 0));
            else b->AddSphereShape(it.size);
            b->SetBothSidesReport(true);
            b->SetPosition(Vector(it.x, it.y, it.z, 1));
            bodies.push_back(b);
        }
        world.Simulate(1.0f / 60);
        world.FetchResults();
    }
    ~OurWorld() {
        for (RD::RigidBody* b : bodies) delete b;
        world.Finalize();
    }
};

struct BulletWorld {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    explicit BulletWorld(const std::vector<Item>& items) {
        for (const Item& it : items) {
            if (it.box) shapes.emplace_back(new btBoxShape(btVector3(it.size, it.size, it.size)));
            else shapes.emplace_back(new btSphereShape(it.size));
            auto* o = new btCollisionObject();
            o->setCollisionShape(shapes.back().get());
            o->getWorldTransform().setOrigin(btVector3(it.x, it.y, it.z));
            world.addCollisionObject(o);
            objects.emplace_back(o);
        }
        world.performDiscreteCollisionDetection();
    }
    ~BulletWorld() {
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
};

void Step(benchmark::State& state) {
    const int count = int(state.range(0));
    const auto items = MakeScene(count);
    const auto moves = Moves(count, 64);
    OurWorld w(items);
    std::size_t frame = 0;
    for (auto _ : state) {
        const Vector* m = &moves[(frame++ % 64) * std::size_t(count)];
        for (int i = 0; i < count; ++i) {
            RD::BodyData* d = w.bodies[std::size_t(i)]->GetData();
            w.bodies[std::size_t(i)]->SetPosition(
                Vector(d->position.x + m[i].x, d->position.y + m[i].y, d->position.z + m[i].z, 1));
        }
        w.world.Simulate(1.0f / 60);
        w.world.FetchResults();
    }
    state.counters["us_per_frame"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BulletStep(benchmark::State& state) {
    const int count = int(state.range(0));
    const auto items = MakeScene(count);
    const auto moves = Moves(count, 64);
    BulletWorld w(items);
    std::size_t frame = 0;
    for (auto _ : state) {
        const Vector* m = &moves[(frame++ % 64) * std::size_t(count)];
        for (int i = 0; i < count; ++i) {
            btTransform& t = w.objects[std::size_t(i)]->getWorldTransform();
            t.setOrigin(t.getOrigin() + btVector3(m[i].x, m[i].y, m[i].z));
        }
        w.world.performDiscreteCollisionDetection();
    }
    state.counters["us_per_frame"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void RaysThrough(benchmark::State& state) {
    const auto items = MakeScene(4000);
    const Rays rays = MakeRays(60.0f);
    OurWorld w(items);
    for (auto _ : state) {
        int hits = 0;
        for (int i = 0; i < kRays; ++i) {
            const Vector& a = rays.from[std::size_t(i)];
            const Vector& b = rays.to[std::size_t(i)];
            const RD::RaySegment segment{a, b};
            RD::RaycastHit hit;
            if (w.world.RaycastSegment(&hit, &segment, ~0u, nullptr, 0, nullptr) && hit.shape >= 0) ++hits;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["us_per_frame"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BulletRays(benchmark::State& state) {
    const auto items = MakeScene(4000);
    const Rays rays = MakeRays(60.0f);
    BulletWorld w(items);
    for (auto _ : state) {
        int hits = 0;
        for (int i = 0; i < kRays; ++i) {
            const Vector& a = rays.from[std::size_t(i)];
            const Vector& b = rays.to[std::size_t(i)];
            const btVector3 from(a.x, a.y, a.z), to(b.x, b.y, b.z);
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            w.world.rayTest(from, to, callback);
            hits += callback.hasHit() ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["us_per_frame"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

class Ratio : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto it = run.counters.find("us_per_frame");
            if (it != run.counters.end()) gMicros[run.benchmark_name()] = it->second.value * 1e6;
        }
    }
};

}  // namespace

BENCHMARK(Step)->Arg(1000)->Arg(4000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BulletStep)->Arg(1000)->Arg(4000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(RaysThrough)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BulletRays)->UseRealTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Ratio reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const struct {
        const char* what;
        const char* ours;
        const char* bullet;
    } pairs[] = {
        {"step, 1,000 bodies", "Step/1000/real_time", "BulletStep/1000/real_time"},
        {"step, 4,000 bodies", "Step/4000/real_time", "BulletStep/4000/real_time"},
        {"10,000 rays, 4,000 bodies", "RaysThrough/real_time", "BulletRays/real_time"},
    };
    for (const auto& p : pairs) {
        const double ours = gMicros[p.ours], bullet = gMicros[p.bullet];
        if (ours > 0 && bullet > 0)
            std::printf("%s: %.1f us, Bullet %.1f us: ratio %.2f\n", p.what, ours, bullet, ours / bullet);
    }
    return 0;
}
