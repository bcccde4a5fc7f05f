// 10,000 rays and 2,000 sphere sweeps against a 60,000-triangle rolling terrain built by the
// layout's grid builder, through the physics world's queries, against Bullet's
// btBvhTriangleMeshShape over the same triangles in a collision world. Prints the time per
// cast of each and ours as a ratio to Bullet's (below 1 means faster).
#include <btBulletCollisionCommon.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Default/External/Kinet/CollisionUtils.h>
#include <Kiva/Engine/Memory/Space.h>

namespace CU = Varn::Kiva::Engine::Lay::Default::External::Kinet::CollisionUtils;
namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;
namespace Mem = Varn::Kiva::Engine::Memory;
using Vector = Varn::Kiva::Engine::Math::Vector;

namespace {

constexpr int kCells = 173;  // 173 x 173 cells, two triangles each: 59,858 triangles
constexpr float kSpacing = 1.0f;
constexpr int kRays = 10000, kSweeps = 2000;
constexpr float kLength = 400.0f;
std::map<std::string, double> gNanos;

struct Terrain {
    std::vector<Vector> vertices;
    std::vector<std::uint16_t> indices;
    std::vector<unsigned char> binary;
    std::vector<Vector> from, dir;
    std::vector<float> radius;

    Terrain() {
        const int n = kCells + 1;
        const float half = 0.5f * kCells * kSpacing;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const float x = i * kSpacing - half, z = j * kSpacing - half;
                vertices.push_back(Vector(x, 3.0f * std::sin(0.11f * x) * std::cos(0.07f * z) + 0.5f * std::sin(0.9f * x + z), z, 1));
            }
        auto at = [n](int i, int j) { return std::uint16_t(i * n + j); };
        for (int i = 0; i < kCells; ++i)
            for (int j = 0; j < kCells; ++j) {
                const std::uint16_t q[3] = {at(i, j), at(i + 1, j + 1), at(i, j + 1)};
                const std::uint16_t r[3] = {at(i, j), at(i + 1, j), at(i + 1, j + 1)};
                indices.insert(indices.end(), q, q + 3);
                indices.insert(indices.end(), r, r + 3);
            }
        Mem::Space* space = Mem::CreateSpace(Mem::kSystemHeap, 0, nullptr, "MeshCastBench");
        Varn::Kiva::Engine::Lay::Calyra::SetLayoutMemoryBackingSpace(space, true);
        {
            CU::ByteArray bytes;
            if (!CU::BuildTriangleMeshGrid(bytes, vertices.data(), std::uint32_t(vertices.size()), indices.data(),
                                           std::uint32_t(indices.size()), nullptr, nullptr, 0))
                std::fprintf(stderr, "terrain build failed\n");
            binary.assign(bytes.GetData(), bytes.GetData() + bytes.GetCount());
        }
        Varn::Kiva::Engine::Lay::Calyra::SetLayoutMemoryBackingSpace(nullptr, false);
        // Casts from above the terrain at random angles, most of them landing on it.
        std::mt19937 rng(77);
        std::uniform_real_distribution<float> spread(-0.45f * kCells, 0.45f * kCells), tilt(-0.6f, 0.6f),
            size(0.2f, 1.5f);
        for (int k = 0; k < kRays; ++k) {
            from.push_back(Vector(spread(rng), 20.0f + 10.0f * std::fabs(tilt(rng)), spread(rng), 1));
            Vector d(tilt(rng), -1.0f, tilt(rng), 0);
            const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            dir.push_back(Vector(d.x / l, d.y / l, d.z / l, 0));
            radius.push_back(size(rng));
        }
    }
};

Terrain& TheTerrain() {
    static Terrain t;
    return t;
}

struct OurWorld {
    RD::World world;
    std::vector<Vector> block;  // the binary, 16-byte aligned
    OurWorld() {
        const Terrain& t = TheTerrain();
        block.resize(t.binary.size() / sizeof(Vector) + 1);
        std::memcpy(block.data(), t.binary.data(), t.binary.size());
        world.Initialize();
        RD::RigidBody* body = world.CreateRigidBody();
        body->AddTriangleMeshShape(block.data(), nullptr, Vector(1, 1, 1, 1), nullptr, t.binary.size());
        world.Simulate(1.0f / 30.0f);  // poses and trees
        world.FetchResults();
    }
};

struct BulletTerrain {
    btTriangleMesh mesh;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    btCollisionObject object;
    BulletTerrain() {
        const Terrain& t = TheTerrain();
        for (std::size_t i = 0; i < t.indices.size(); i += 3) {
            const Vector &a = t.vertices[t.indices[i]], &b = t.vertices[t.indices[i + 1]], &c = t.vertices[t.indices[i + 2]];
            mesh.addTriangle(btVector3(a.x, a.y, a.z), btVector3(b.x, b.y, b.z), btVector3(c.x, c.y, c.z));
        }
        shape = std::make_unique<btBvhTriangleMeshShape>(&mesh, true);
        object.setCollisionShape(shape.get());
        world.addCollisionObject(&object);
        world.updateAabbs();
    }
    ~BulletTerrain() { world.removeCollisionObject(&object); }
};

void SetRate(benchmark::State& state, int casts) {
    state.counters["ns_per_cast"] = benchmark::Counter(double(state.iterations()) * casts,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Rays(benchmark::State& state) {
    OurWorld ours;
    const Terrain& t = TheTerrain();
    int hits = 0;
    for (auto _ : state) {
        for (int k = 0; k < kRays; ++k) {
            const RD::Ray ray{t.from[std::size_t(k)], t.dir[std::size_t(k)]};
            RD::RaycastHit hit;
            ours.world.Raycast(&hit, &ray, ~0u, kLength, nullptr, 0, nullptr);
            hits += hit.shape != -1;
        }
    }
    benchmark::DoNotOptimize(hits);
    SetRate(state, kRays);
}

void BulletRays(benchmark::State& state) {
    BulletTerrain bullet;
    const Terrain& t = TheTerrain();
    int hits = 0;
    for (auto _ : state) {
        for (int k = 0; k < kRays; ++k) {
            const Vector &f = t.from[std::size_t(k)], &d = t.dir[std::size_t(k)];
            const btVector3 a(f.x, f.y, f.z), b(f.x + kLength * d.x, f.y + kLength * d.y, f.z + kLength * d.z);
            btCollisionWorld::ClosestRayResultCallback cb(a, b);
            bullet.world.rayTest(a, b, cb);
            hits += cb.hasHit();
        }
    }
    benchmark::DoNotOptimize(hits);
    SetRate(state, kRays);
}

void Sweeps(benchmark::State& state) {
    OurWorld ours;
    const Terrain& t = TheTerrain();
    int hits = 0;
    for (auto _ : state) {
        for (int k = 0; k < kSweeps; ++k) {
            RD::RaycastInput in{};
            in.origin = t.from[std::size_t(k)];
            in.rayDirection = t.dir[std::size_t(k)];
            in.maxDistance = kLength;
            in.groupMask = ~0u;
            in.radius = t.radius[std::size_t(k)];
            RD::RaycastHit hit;
            ours.world.Spherecast(&hit, &in);
            hits += hit.shape != -1;
        }
    }
    benchmark::DoNotOptimize(hits);
    SetRate(state, kSweeps);
}

void BulletSweeps(benchmark::State& state) {
    BulletTerrain bullet;
    const Terrain& t = TheTerrain();
    int hits = 0;
    for (auto _ : state) {
        for (int k = 0; k < kSweeps; ++k) {
            const Vector &f = t.from[std::size_t(k)], &d = t.dir[std::size_t(k)];
            btSphereShape ball(t.radius[std::size_t(k)]);
            btTransform a, b;
            a.setIdentity();
            b.setIdentity();
            a.setOrigin(btVector3(f.x, f.y, f.z));
            b.setOrigin(btVector3(f.x + kLength * d.x, f.y + kLength * d.y, f.z + kLength * d.z));
            btCollisionWorld::ClosestConvexResultCallback cb(a.getOrigin(), b.getOrigin());
            bullet.world.convexSweepTest(&ball, a, b, cb);
            hits += cb.hasHit();
        }
    }
    benchmark::DoNotOptimize(hits);
    SetRate(state, kSweeps);
}

class Ratio : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto it = run.counters.find("ns_per_cast");
            if (it != run.counters.end()) gNanos[run.benchmark_name()] = it->second.value * 1e9;
        }
    }
};

}  // namespace

BENCHMARK(Rays)->Unit(benchmark::kMillisecond);
BENCHMARK(BulletRays)->Unit(benchmark::kMillisecond);
BENCHMARK(Sweeps)->Unit(benchmark::kMillisecond);
BENCHMARK(BulletSweeps)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TheTerrain();
    Ratio reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const char* pair : {"Rays", "Sweeps"}) {
        const double ours = gNanos[pair], bullet = gNanos[std::string("Bullet") + pair];
        if (ours > 0 && bullet > 0)
            std::printf("mesh %s: %.0f ns per cast, Bullet %.0f: ratio %.2f\n", pair, ours, bullet, ours / bullet);
    }
    return 0;
}
