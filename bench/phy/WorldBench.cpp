// The rigid-body world's step and ray queries against Bullet's collision world on the same
// scenes: 1,000 and 4,000 boxes and spheres that all report overlaps, moved every frame;
// one Simulate plus FetchResults against btCollisionWorld::performDiscreteCollisionDetection
// (dynamic-tree broadphase), and 10,000 closest-hit rays through each, timed by the wall
// clock (our step runs on worker threads). The scene figure is broader work of the same
// kind: 1,000 boxes, spheres and capsules at random turns lying on and over a triangle-mesh
// floor, a quarter of them asleep (ours: inactive; Bullet's: sleeping), half of them lying
// still and a quarter moved every frame, all of them reporting overlaps (the floor's pairs
// are filtered out of Bullet's, as our overlap pass answers none for a mesh). Prints each of ours
// as a ratio to Bullet's (below 1 means faster).
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Default/External/Kinet/CollisionUtils.h>
#include <Kiva/Engine/Memory/Space.h>

#include "../common/Figure.h"

namespace CU = Varn::Kiva::Engine::Lay::Default::External::Kinet::CollisionUtils;
namespace Mem = Varn::Kiva::Engine::Memory;
namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;
using Vector = Varn::Kiva::Engine::Math::Vector;

namespace {

constexpr int kRays = 10000;
// Microseconds by full benchmark name, argument and suffix included, such as
// "Step/1000/real_time". Ratio writes it and main reads it.
std::map<std::string, double> gMicros;

// One body, described once for both engines. For a sphere size is the radius; for a box it is the
// half extent, so 0.5 gives a cube one unit wide.
struct Item {
    bool box;
    float size;
    float x, y, z;
};

// Objects about one unit across in a cube whose side grows with the count, so each touches
// a few others.
std::vector<Item> MakeScene(int count) {
    // The seed depends only on the count, so Step and BulletStep get the same bodies for the same
    // argument.
    std::mt19937 rng(7u + unsigned(count));
    // The sides keep the density nearly equal: 38 cubed / 1,000 is about 55 cubic units a body and
    // 60 cubed / 4,000 is 54. A new count needs its own side to stay comparable, as anything under
    // 4,000 gets 38.
    const float side = count >= 4000 ? 60.0f : 38.0f;
    std::uniform_real_distribution<float> pos(-side / 2, side / 2), size(0.3f, 0.7f);
    std::vector<Item> items(static_cast<std::size_t>(count));
    // Boxes and spheres alternate. Braces evaluate their values from left to right, so the draws
    // go size, x, y, z in that order.
    for (int i = 0; i < count; ++i) items[std::size_t(i)] = Item{i % 2 == 0, size(rng), pos(rng), pos(rng), pos(rng)};
    return items;
}

// One flat array, frame after frame: the move of body i in frame f is at f * count + i. Each step
// is at most 0.05 along an axis.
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
// Both ends fall inside the cube of the given side, so side must match the one MakeScene picked
// for the count.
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

// Owns the bodies through raw pointers. bodies[i] is items[i], which Step relies on to give each
// body the same moves as in Bullet's world.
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
        // Runs one step over the new bodies here, so the first timed frame doesn't include their
        // first step.
        world.Simulate(1.0f / 60);
        world.FetchResults();
    }
    // The bodies are deleted while the world is still up; Finalize comes after them.
    ~OurWorld() {
        for (RD::RigidBody* b : bodies) delete b;
        world.Finalize();
    }
};

// The world points at the configuration, dispatcher and broadphase declared before it, and the
// objects point at shapes, so reverse destruction takes the users first.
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
            // The object keeps this raw pointer. It stays valid when the vector grows, because
            // only the unique_ptr moves and not the shape.
            o->setCollisionShape(shapes.back().get());
            o->getWorldTransform().setOrigin(btVector3(it.x, it.y, it.z));
            world.addCollisionObject(o);
            objects.emplace_back(o);
        }
        // Finds the first set of pairs outside the timed loop, matching the first step in
        // OurWorld.
        world.performDiscreteCollisionDetection();
    }
    // The objects are destroyed before the world, so they must be taken out of it here.
    ~BulletWorld() {
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
};

// Moves every body, then runs one full step. The moving is timed on both sides, so it is part of
// the ratio.
void Step(benchmark::State& state) {
    const int count = int(state.range(0));
    const auto items = MakeScene(count);
    const auto moves = Moves(count, 64);
    OurWorld w(items);
    std::size_t frame = 0;
    for (auto _ : state) {
        // Goes round the 64 stored frames: with 1,000 bodies, frame 65 starts at entry 1,000
        // again. The moves add to the current position, so a body drifts and doesn't return to its
        // start after a round.
        const Vector* m = &moves[(frame++ % 64) * std::size_t(count)];
        for (int i = 0; i < count; ++i) {
            RD::BodyData* d = w.bodies[std::size_t(i)]->GetData();
            w.bodies[std::size_t(i)]->SetPosition(
                Vector(d->position.x + m[i].x, d->position.y + m[i].y, d->position.z + m[i].z, 1));
        }
        // Both calls are inside the timed loop, so a frame counts from its start until its results
        // are fetched.
        w.world.Simulate(1.0f / 60);
        w.world.FetchResults();
    }
    // The inverted rate is seconds per iteration, in spite of the counter's name; Ratio multiplies
    // by 1e6.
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
            // Changes the transform in place. The detection call below refreshes the bounding
            // boxes itself before it looks for pairs, so no separate update is needed.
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
    // 60 is the side MakeScene uses for 4,000 bodies; another value would send rays through empty
    // space or leave part of the scene out.
    const Rays rays = MakeRays(60.0f);
    OurWorld w(items);
    for (auto _ : state) {
        int hits = 0;
        for (int i = 0; i < kRays; ++i) {
            const Vector& a = rays.from[std::size_t(i)];
            const Vector& b = rays.to[std::size_t(i)];
            const RD::RaySegment segment{a, b};
            RD::RaycastHit hit;
            // Counts a ray only when the call reports success and a shape index of 0 or more was
            // filled in.
            if (w.world.RaycastSegment(&hit, &segment, ~0u, nullptr, 0, nullptr) && hit.shape >= 0) ++hits;
        }
        benchmark::DoNotOptimize(hits);
    }
    // A frame here is a whole pass of 10,000 rays, so 5,000 us means 0.5 us a ray.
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
            // Holds the closest hit so far, so each ray needs a fresh one.
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            w.world.rayTest(from, to, callback);
            hits += callback.hasHit() ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["us_per_frame"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// ---- the mixed scene on a mesh floor ----

constexpr int kFloorCells = 64;  // 64 x 64 cells of one unit, two triangles each
constexpr int kSceneBodies = 1000;
constexpr int kSceneFrames = 64;

// Gives the floor's vertices their height and also places the bodies. Between vertices the mesh is
// flat triangles, so the height under a body is close to this value but not exactly it.
float FloorHeight(float x, float z) { return 0.8f * std::sin(0.21f * x) * std::cos(0.17f * z); }

// size is the half extent of a box or the radius of a sphere or capsule; height is 0 except for
// capsules. The angles are in radians.
struct SceneItem {
    int kind;  // 0 box, 1 sphere, 2 capsule
    float size, height;
    Vector at, angles;
    int role;  // 0 asleep, 1 lying still, 2 moved
};

// The input of both scene benchmarks: the floor as triangles for Bullet and as a binary for our
// world, the bodies, and their moves. The floor has 65 x 65 = 4,225 vertices, well within 16-bit
// indices.
struct Scene {
    std::vector<Vector> vertices;
    std::vector<std::uint16_t> indices;
    std::vector<unsigned char> binary;
    std::vector<SceneItem> items;
    std::vector<Vector> moves;

    Scene() {
        const int n = kFloorCells + 1;
        const float half = 0.5f * kFloorCells;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const float x = float(i) - half, z = float(j) - half;
                vertices.push_back(Vector(x, FloorHeight(x, z), z, 1));
            }
        auto at = [n](int i, int j) { return std::uint16_t(i * n + j); };
        for (int i = 0; i < kFloorCells; ++i)
            for (int j = 0; j < kFloorCells; ++j) {
                // Two triangles with the same winding, split along the diagonal from (i, j) to (i
                // + 1, j + 1).
                const std::uint16_t q[6] = {at(i, j), at(i + 1, j + 1), at(i, j + 1),
                                            at(i, j), at(i + 1, j),     at(i + 1, j + 1)};
                indices.insert(indices.end(), q, q + 6);
            }
        Mem::Space* space = Mem::CreateSpace(Mem::kSystemHeap, 0, nullptr, "WorldBench");
        // The grid is built with this as the layout's backing space. The bytes are copied out, and
        // the inner scope destroys the array before the backing space is cleared.
        Varn::Kiva::Engine::Lay::Calyra::SetLayoutMemoryBackingSpace(space, true);
        {
            CU::ByteArray bytes;
            if (!CU::BuildTriangleMeshGrid(bytes, vertices.data(), std::uint32_t(vertices.size()), indices.data(),
                                           std::uint32_t(indices.size()), nullptr, nullptr, 0))
                std::fprintf(stderr, "floor build failed\n");
            binary.assign(bytes.GetData(), bytes.GetData() + bytes.GetCount());
        }
        Varn::Kiva::Engine::Lay::Calyra::SetLayoutMemoryBackingSpace(nullptr, false);
        // Most lie on the floor in heaps over its middle; some are stacked a little above.
        std::mt19937 rng(2024);
        // Bodies start within 19.2 units of the centre while the floor reaches 32, so they stay
        // well over it.
        std::uniform_real_distribution<float> spread(-0.3f * kFloorCells, 0.3f * kFloorCells), size(0.3f, 0.6f),
            turn(-3.1f, 3.1f), unit(0.0f, 1.0f);
        for (int k = 0; k < kSceneBodies; ++k) {
            SceneItem it{};
            // The kind repeats every 3 bodies and the role every 4, so each kind occurs in each
            // role within any 12 in a row.
            it.kind = k % 3;
            it.size = size(rng);
            // For Bullet a capsule's height is the distance between the centres of its caps, so
            // the whole length is height + 2 * size: 2 units for size 0.5.
            it.height = it.kind == 2 ? 2.0f * it.size : 0.0f;
            const float x = spread(rng), z = spread(rng);
            // Seven in ten get no lift, the others up to 1.5. The second draw happens only for
            // those others, so changing 0.7 changes all the bodies that follow.
            const float lift = unit(rng) < 0.7f ? 0.0f : 1.5f * unit(rng);
            // Puts the centre 0.8 * size above the floor, so bodies sink in a little: a sphere of
            // radius 0.5 on level ground sits 0.1 deep.
            it.at = Vector(x, FloorHeight(x, z) + 0.8f * it.size + lift, z, 1);
            it.angles = Vector(turn(rng), turn(rng), turn(rng), 0);
            // Of every four bodies the first sleeps, the next two lie still and the last is moved:
            // 250, 500 and 250 of the 1,000.
            it.role = k % 4 == 0 ? 0 : k % 4 == 3 ? 2 : 1;
            items.push_back(it);
        }
        std::uniform_real_distribution<float> d(-0.04f, 0.04f);
        // Has an entry for every body, moved or not, so that a body's index serves for its move
        // too.
        moves.resize(std::size_t(kSceneBodies * kSceneFrames));
        for (Vector& m : moves) m = Vector(d(rng), d(rng), d(rng), 0);
    }
};

// Built once on first use, then read by both engines' scenes.
Scene& TheScene() {
    static Scene s;
    return s;
}

struct OurScene {
    RD::World world;
    std::vector<Vector> block;  // the floor's binary, 16-byte aligned
    std::vector<RD::RigidBody*> bodies;
    OurScene() {
        const Scene& s = TheScene();
        block.resize(s.binary.size() / sizeof(Vector) + 1);
        std::memcpy(block.data(), s.binary.data(), s.binary.size());
        world.Initialize();
        world.SetStepTime(1.0f / 60);
        RD::RigidBody* floor = world.CreateRigidBody();
        floor->AddTriangleMeshShape(block.data(), nullptr, Vector(1, 1, 1, 1), nullptr, s.binary.size());
        // The floor goes in first, so item i is bodies[i + 1]; SceneStep counts on that offset.
        // The destructor deletes it along with the others.
        bodies.push_back(floor);
        for (const SceneItem& it : s.items) {
            RD::RigidBody* b = world.CreateRigidBody();
            if (it.kind == 0) b->AddBoxShape(Vector(it.size, it.size, it.size, 0));
            else if (it.kind == 1) b->AddSphereShape(it.size);
            else b->AddCapsuleShape(it.size, it.height);
            b->SetBothSidesReport(true);
            b->SetPosition(it.at);
            b->SetRotationEuler(it.angles);
            if (it.role == 0) b->SetActive(false);
            bodies.push_back(b);
        }
        world.Simulate(1.0f / 60);
        world.FetchResults();
    }
    ~OurScene() {
        for (RD::RigidBody* b : bodies) delete b;
        world.Finalize();
    }
};

struct BulletScene {
    btTriangleMesh mesh;
    std::unique_ptr<btBvhTriangleMeshShape> floorShape;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    BulletScene() {
        const Scene& s = TheScene();
        for (std::size_t i = 0; i < s.indices.size(); i += 3) {
            const Vector &a = s.vertices[s.indices[i]], &b = s.vertices[s.indices[i + 1]], &c = s.vertices[s.indices[i + 2]];
            mesh.addTriangle(btVector3(a.x, a.y, a.z), btVector3(b.x, b.y, b.z), btVector3(c.x, c.y, c.z));
        }
        floorShape = std::make_unique<btBvhTriangleMeshShape>(&mesh, true);
        auto* floor = new btCollisionObject();
        floor->setCollisionShape(floorShape.get());
        // Marks the floor as static, so Bullet doesn't treat it as a moving body.
        floor->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        // Ours answers no overlap for a mesh and a primitive in this pass: the floor takes
        // no pairs here either.
        world.addCollisionObject(floor, btBroadphaseProxy::StaticFilter, 0);
        // First in the list, as in OurScene, so item i is objects[i + 1]. Its shape is held by
        // floorShape and not by shapes.
        objects.emplace_back(floor);
        // Bullet then refreshes the bounding boxes of active objects only, so the sleeping quarter
        // costs it no update in a frame.
        world.setForceUpdateAllAabbs(false);
        for (const SceneItem& it : s.items) {
            if (it.kind == 0) shapes.emplace_back(new btBoxShape(btVector3(it.size, it.size, it.size)));
            else if (it.kind == 1) shapes.emplace_back(new btSphereShape(it.size));
            else shapes.emplace_back(new btCapsuleShape(it.size, it.height));
            auto* o = new btCollisionObject();
            o->setCollisionShape(shapes.back().get());
            btTransform t;
            btQuaternion q;
            // The arguments go z, y, x, the reverse of how the angles are stored.
            q.setEulerZYX(it.angles.z, it.angles.y, it.angles.x);
            t.setRotation(q);
            t.setOrigin(btVector3(it.at.x, it.at.y, it.at.z));
            // Set before the object is added, because adding it computes its first bounding box
            // from this transform.
            o->setWorldTransform(t);
            world.addCollisionObject(o);
            // Bullet skips the narrow test for a pair when both objects sleep.
            // DISABLE_DEACTIVATION keeps the others active, including those that lie still.
            if (it.role == 0) o->setActivationState(ISLAND_SLEEPING);
            else o->setActivationState(DISABLE_DEACTIVATION);
            objects.emplace_back(o);
        }
        world.updateAabbs();
        world.performDiscreteCollisionDetection();
    }
    ~BulletScene() {
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
};

void SceneStep(benchmark::State& state) {
    const Scene& s = TheScene();
    OurScene w;
    std::size_t frame = 0;
    for (auto _ : state) {
        // The stride is all 1,000 bodies although only 250 move, because moves has an entry for
        // each.
        const Vector* m = &s.moves[(frame++ % kSceneFrames) * std::size_t(kSceneBodies)];
        for (int i = 0; i < kSceneBodies; ++i) {
            if (s.items[std::size_t(i)].role != 2) continue;
            // Skips the floor at index 0.
            RD::RigidBody* b = w.bodies[std::size_t(i) + 1];
            RD::BodyData* d = b->GetData();
            b->SetPosition(Vector(d->position.x + m[i].x, d->position.y + m[i].y, d->position.z + m[i].z, 1));
        }
        w.world.Simulate(1.0f / 60);
        w.world.FetchResults();
    }
    state.counters["us_per_frame"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BulletSceneStep(benchmark::State& state) {
    const Scene& s = TheScene();
    BulletScene w;
    std::size_t frame = 0;
    for (auto _ : state) {
        const Vector* m = &s.moves[(frame++ % kSceneFrames) * std::size_t(kSceneBodies)];
        for (int i = 0; i < kSceneBodies; ++i) {
            if (s.items[std::size_t(i)].role != 2) continue;
            // The reference lets the origin change in place while the rotation stays. The + 1
            // steps over the floor.
            btTransform& t = w.objects[std::size_t(i) + 1]->getWorldTransform();
            t.setOrigin(t.getOrigin() + btVector3(m[i].x, m[i].y, m[i].z));
        }
        w.world.performDiscreteCollisionDetection();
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
            // Turns seconds per iteration into microseconds. The name must be the full one, as
            // main looks it up by exact text.
            if (it != run.counters.end()) gMicros[run.benchmark_name()] = it->second.value * 1e6;
        }
    }
};

}  // namespace

// Arg adds "/1000" or "/4000" to the name and UseRealTime adds "/real_time"; the names listed in
// main must change along with these. Real time also makes the counters divide wall time and not
// the calling thread's CPU time.
BENCHMARK(Step)->Arg(1000)->Arg(4000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BulletStep)->Arg(1000)->Arg(4000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(SceneStep)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BulletSceneStep)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(RaysThrough)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BulletRays)->UseRealTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Ratio reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Each row joins a label for the printed line, a short key for the figure, and the two
    // benchmark names to compare.
    const struct {
        const char* what;
        const char* row;
        const char* ours;
        const char* bullet;
    } pairs[] = {
        {"step, 1,000 bodies", "step_1000", "Step/1000/real_time", "BulletStep/1000/real_time"},
        {"step, 4,000 bodies", "step_4000", "Step/4000/real_time", "BulletStep/4000/real_time"},
        {"scene step, 1,000 mixed bodies on a mesh floor", "mesh_floor_scene", "SceneStep/real_time",
         "BulletSceneStep/real_time"},
        {"10,000 rays, 4,000 bodies", "rays_4000", "RaysThrough/real_time", "BulletRays/real_time"},
    };
    for (const auto& p : pairs) {
        // A name that didn't run, for instance under a filter, gives 0 and its row is left out, so
        // the division never sees a zero.
        const double ours = gMicros[p.ours], bullet = gMicros[p.bullet];
        if (ours > 0 && bullet > 0) {
            std::printf("%s: %.1f us, Bullet %.1f us: ratio %.2f\n", p.what, ours, bullet, ours / bullet);
            bench::PrintFigure(p.row, ours / bullet, "Bullet");
        }
    }
    return 0;
}
