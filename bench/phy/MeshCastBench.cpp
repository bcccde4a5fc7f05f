// 10,000 rays and 2,000 sphere sweeps against a 60,000-triangle rolling terrain built by the
// layout's grid builder, through the physics world's queries, against Bullet's
// btBvhTriangleMeshShape over the same triangles in a collision world. A second scene is a
// character's casts over a 45,000-triangle terrain with 60 walls: seven in ten short rays
// straight down (standing on the ground) and three in ten sight rays at eye height, level to
// slightly down, 60 units long. Prints the time per cast of each and ours as a ratio to
// Bullet's (below 1 means faster).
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

#include "../common/Figure.h"

namespace CU = Varn::Kiva::Engine::Lay::Default::External::Kinet::CollisionUtils;
namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;
namespace Mem = Varn::Kiva::Engine::Memory;
using Vector = Varn::Kiva::Engine::Math::Vector;

namespace {

// Vertex indices are 16-bit and a grid has (cells + 1) squared vertices, so 255 cells is the
// limit: 256 x 256 = 65,536 vertices, numbered 0 to 65,535. Here it is 174 x 174 = 30,276.
constexpr int kCells = 173;  // 173 x 173 cells, two triangles each: 59,858 triangles
constexpr float kSpacing = 1.0f;
// The sweeps read the first kSweeps entries of the cast arrays, which hold kRays entries, so
// kSweeps must not exceed kRays.
constexpr int kRays = 10000, kSweeps = 2000;
// Long enough that no random cast ends early: from the highest start, 26, to the lowest ground,
// -3.5, the steepest tilt needs about 29.5 * 1.31 = 39 units.
constexpr float kLength = 400.0f;
// Filled by Ratio::ReportRuns under the benchmark's name and read by main once the runs are over.
std::map<std::string, double> gNanos;

// The input both engines share. Bullet reads vertices and indices, our world reads binary, which
// is built from the same two arrays. The arrays from, dir, radius and length run in parallel, one
// entry for each cast.
struct Terrain {
    std::vector<Vector> vertices;
    std::vector<std::uint16_t> indices;
    std::vector<unsigned char> binary;
    std::vector<Vector> from, dir;
    std::vector<float> radius, length;

    // MakeBinary comes last because it packs the triangles present at that moment; walls added
    // after it would reach Bullet only. The character scene has 151 x 151 = 22,801 ground vertices
    // plus 60 * 8 = 480 for walls, still within 16-bit indices.
    explicit Terrain(bool character) {
        const int cells = character ? 150 : kCells;
        Build(cells);
        if (character) {
            AddWalls();
            CharacterCasts(cells);
        } else {
            RandomCasts();
        }
        MakeBinary();
    }
    void Build(int cells) {
        const int n = cells + 1;
        const float half = 0.5f * cells * kSpacing;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // Centres the grid on the origin: 173 cells run from -86.5 to 86.5. The height
                // stays within 3.5 of zero (3 + 0.5), and the wall and cast heights depend on that
                // bound.
                const float x = i * kSpacing - half, z = j * kSpacing - half;
                vertices.push_back(Vector(x, 3.0f * std::sin(0.11f * x) * std::cos(0.07f * z) + 0.5f * std::sin(0.9f * x + z), z, 1));
            }
        // Matches the order of the pushes above, j running fastest: with n = 174, at(1, 0) is 174.
        auto at = [n](int i, int j) { return std::uint16_t(i * n + j); };
        for (int i = 0; i < cells; ++i)
            for (int j = 0; j < cells; ++j) {
                // Both triangles of a cell share the diagonal from (i, j) to (i + 1, j + 1) and
                // wind the same way round.
                const std::uint16_t q[3] = {at(i, j), at(i + 1, j + 1), at(i, j + 1)};
                const std::uint16_t r[3] = {at(i, j), at(i + 1, j), at(i + 1, j + 1)};
                indices.insert(indices.end(), q, q + 3);
                indices.insert(indices.end(), r, r + 3);
            }
    }
    // Walls 0.5 thick, 4 to 20 long and 10 high (from below the ground), as closed boxes.
    void AddWalls() {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> unit(0, 1);
        // Corner numbers are bit sets: 1 is the +x side, 2 the top, 4 the +z side, so corner 5 is
        // +x, bottom, +z. Each pair of triples makes one face; the first pair, on 0, 1, 2 and 3,
        // is the -z side. The vertex loop below must keep this numbering.
        static constexpr int kFaces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                                              {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
        for (int w = 0; w < 60; ++w) {
            // Centres lie within 65 of the origin and a wall reaches at most 10 further along its
            // length, so it ends by 75, the edge of the 150-cell terrain.
            const float x = (unit(rng) - 0.5f) * 130, z = (unit(rng) - 0.5f) * 130, length = 4 + 16 * unit(rng);
            const bool alongX = unit(rng) < 0.5f;
            // Half extents: a wall 12 long along x gets hx = 6 and hz = 0.25.
            const float hx = alongX ? length / 2 : 0.25f, hz = alongX ? 0.25f : length / 2;
            // Must be read before the eight corners are pushed, as the box's indices count from
            // it.
            const std::uint16_t first = std::uint16_t(vertices.size());
            for (int k = 0; k < 8; ++k)
                vertices.push_back(Vector(x + ((k & 1) ? hx : -hx), (k & 2) ? 6.0f : -4.0f, z + ((k & 4) ? hz : -hz), 1));
            for (const auto& f : kFaces)
                for (int k = 0; k < 3; ++k) indices.push_back(std::uint16_t(first + f[k]));
        }
    }
    void CharacterCasts(int cells) {
        std::mt19937 rng(78);
        // Keeps the starts off the rim: with 150 cells they lie within 67.5 of the centre while
        // the ground reaches 75.
        std::uniform_real_distribution<float> spread(-0.45f * float(cells), 0.45f * float(cells)), unit(0, 1);
        for (int k = 0; k < kRays; ++k) {
            if (unit(rng) < 0.7f) {
                // Starts 4.5 to 5.5 up, above the highest ground at 3.5 but below the wall tops at
                // 6, so a ray can begin inside a wall. A ray of length 3 from 4.5 stops at 1.5 and
                // misses lower ground.
                from.push_back(Vector(spread(rng), 4.5f + unit(rng), spread(rng), 1));
                dir.push_back(Vector(0, -1, 0, 0));
                length.push_back(3.0f + 6.0f * unit(rng));
            } else {
                // The pitch is a y component added to a unit horizontal vector, not an angle: -0.2
                // tilts the ray about 11 degrees down.
                const float yaw = 6.2832f * unit(rng), pitch = -0.2f * unit(rng);
                const Vector d(std::sin(yaw), pitch, std::cos(yaw), 0);
                // The direction must be a unit vector, since length is a distance along it and
                // TheirRays finds the end point as from + length * dir.
                const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                from.push_back(Vector(spread(rng), 2.0f + 2.5f * unit(rng), spread(rng), 1));
                dir.push_back(Vector(d.x / l, d.y / l, d.z / l, 0));
                length.push_back(60.0f);
            }
            // Keeps radius as long as the other arrays; the benchmarks over this terrain cast rays
            // and don't read it.
            radius.push_back(0.3f);
        }
    }
    void RandomCasts() {
        // Casts from above the terrain at random angles, most of them landing on it.
        std::mt19937 rng(77);
        std::uniform_real_distribution<float> spread(-0.45f * kCells, 0.45f * kCells), tilt(-0.6f, 0.6f),
            size(0.2f, 1.5f);
        for (int k = 0; k < kRays; ++k) {
            // Starts 20 to 26 up, clear of the terrain's highest point.
            from.push_back(Vector(spread(rng), 20.0f + 10.0f * std::fabs(tilt(rng)), spread(rng), 1));
            Vector d(tilt(rng), -1.0f, tilt(rng), 0);
            const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            dir.push_back(Vector(d.x / l, d.y / l, d.z / l, 0));
            radius.push_back(size(rng));
            length.push_back(kLength);
        }
    }
    // The layout's backing space must be set while the grid is built. The result is copied into
    // binary, and the inner braces end the life of bytes before the backing space is taken away
    // again.
    void MakeBinary() {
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
    }
};

// Built on the first call and kept to the end of the process, so both engines' benchmarks cast the
// same rays at the same triangles.
Terrain& TheTerrain() {
    static Terrain t(false);
    return t;
}

Terrain& CharacterTerrain() {
    static Terrain t(true);
    return t;
}

struct OurWorld {
    RD::World world;
    std::vector<Vector> block;  // the binary, 16-byte aligned
    explicit OurWorld(const Terrain& t) {
        // Rounds up to whole Vectors: with 16 bytes each, 100 bytes take 7. An exact multiple gets
        // one spare.
        block.resize(t.binary.size() / sizeof(Vector) + 1);
        std::memcpy(block.data(), t.binary.data(), t.binary.size());
        world.Initialize();
        RD::RigidBody* body = world.CreateRigidBody();
        body->AddTriangleMeshShape(block.data(), nullptr, Vector(1, 1, 1, 1), nullptr, t.binary.size());
        world.Simulate(1.0f / 30.0f);  // poses and trees
        world.FetchResults();
    }
};

// Member order matters: the world takes pointers to config, dispatcher and broadphase, and the
// shape points at mesh, so what is pointed at is declared first and destroyed last.
struct BulletTerrain {
    btTriangleMesh mesh;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    btCollisionObject object;
    explicit BulletTerrain(const Terrain& t) {
        for (std::size_t i = 0; i < t.indices.size(); i += 3) {
            const Vector &a = t.vertices[t.indices[i]], &b = t.vertices[t.indices[i + 1]], &c = t.vertices[t.indices[i + 2]];
            mesh.addTriangle(btVector3(a.x, a.y, a.z), btVector3(b.x, b.y, b.z), btVector3(c.x, c.y, c.z));
        }
        // Builds the bounding-volume tree here, outside the timed loop; true asks for quantized
        // boxes. The mesh must be complete by now.
        shape = std::make_unique<btBvhTriangleMeshShape>(&mesh, true);
        object.setCollisionShape(shape.get());
        world.addCollisionObject(&object);
        world.updateAabbs();
    }
    // The object is declared after the world and so dies before it; it has to leave the world
    // first.
    ~BulletTerrain() { world.removeCollisionObject(&object); }
};

// The inverted rate is seconds per cast despite the counter's name: 10 iterations of 10,000 rays
// in 0.05 s give 5e-7, which Ratio turns into 500 ns. The time divided is CPU time, as these
// benchmarks don't ask for real time.
void SetRate(benchmark::State& state, int casts) {
    state.counters["ns_per_cast"] = benchmark::Counter(double(state.iterations()) * casts,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void OurRays(benchmark::State& state, const Terrain& t) {
    OurWorld ours(t);
    int hits = 0;
    for (auto _ : state) {
        for (int k = 0; k < kRays; ++k) {
            const RD::Ray ray{t.from[std::size_t(k)], t.dir[std::size_t(k)]};
            RD::RaycastHit hit;
            ours.world.Raycast(&hit, &ray, ~0u, t.length[std::size_t(k)], nullptr, 0, nullptr);
            hits += hit.shape != -1;
        }
    }
    // Uses the count, so the compiler can't drop the casts as dead work.
    benchmark::DoNotOptimize(hits);
    SetRate(state, kRays);
}

void TheirRays(benchmark::State& state, const Terrain& t) {
    BulletTerrain bullet(t);
    int hits = 0;
    for (auto _ : state) {
        for (int k = 0; k < kRays; ++k) {
            const Vector &f = t.from[std::size_t(k)], &d = t.dir[std::size_t(k)];
            const float l = t.length[std::size_t(k)];
            const btVector3 a(f.x, f.y, f.z), b(f.x + l * d.x, f.y + l * d.y, f.z + l * d.z);
            // A new callback for each ray, because it holds the closest hit found so far and would
            // otherwise carry it into the next ray.
            btCollisionWorld::ClosestRayResultCallback cb(a, b);
            bullet.world.rayTest(a, b, cb);
            hits += cb.hasHit();
        }
    }
    benchmark::DoNotOptimize(hits);
    SetRate(state, kRays);
}

// The function names become the benchmark names, and main finds the partner of each by putting
// "Bullet" in front, so renaming one of a pair drops its ratio.
void Rays(benchmark::State& state) { OurRays(state, TheTerrain()); }
void BulletRays(benchmark::State& state) { TheirRays(state, TheTerrain()); }
void CharacterRays(benchmark::State& state) { OurRays(state, CharacterTerrain()); }
void BulletCharacterRays(benchmark::State& state) { TheirRays(state, CharacterTerrain()); }

void Sweeps(benchmark::State& state) {
    const Terrain& t = TheTerrain();
    OurWorld ours(t);
    int hits = 0;
    for (auto _ : state) {
        for (int k = 0; k < kSweeps; ++k) {
            // The braces zero the fields that aren't set below.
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
    const Terrain& t = TheTerrain();
    BulletTerrain bullet(t);
    int hits = 0;
    for (auto _ : state) {
        for (int k = 0; k < kSweeps; ++k) {
            const Vector &f = t.from[std::size_t(k)], &d = t.dir[std::size_t(k)];
            // The radius changes with each cast, so the shape is made inside the timed loop and
            // counts towards Bullet's time.
            btSphereShape ball(t.radius[std::size_t(k)]);
            btTransform a, b;
            // btTransform's default constructor leaves its values unset, so the rotation needs
            // setting as well as the origin.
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
            // The counter arrives as seconds per cast and is stored in nanoseconds. A later run of
            // the same name replaces the earlier one.
            if (it != run.counters.end()) gNanos[run.benchmark_name()] = it->second.value * 1e9;
        }
    }
};

}  // namespace

BENCHMARK(Rays)->Unit(benchmark::kMillisecond);
BENCHMARK(BulletRays)->Unit(benchmark::kMillisecond);
BENCHMARK(Sweeps)->Unit(benchmark::kMillisecond);
BENCHMARK(BulletSweeps)->Unit(benchmark::kMillisecond);
BENCHMARK(CharacterRays)->Unit(benchmark::kMillisecond);
BENCHMARK(BulletCharacterRays)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Builds both terrains before the runs, so no benchmark function has to.
    TheTerrain();
    CharacterTerrain();
    Ratio reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const char* pair : {"Rays", "Sweeps", "CharacterRays"}) {
        // A benchmark left out by a command-line filter has no entry, operator[] gives 0 for it,
        // and the pair is skipped, which also avoids dividing by zero.
        const double ours = gNanos[pair], bullet = gNanos[std::string("Bullet") + pair];
        if (ours > 0 && bullet > 0) {
            std::printf("mesh %s: %.0f ns per cast, Bullet %.0f: ratio %.2f\n", pair, ours, bullet, ours / bullet);
            bench::PrintFigure(pair, ours / bullet, "Bullet");
        }
    }
    return 0;
}
