// The game's character proxy against Bullet's btKinematicCharacterController on the same
// walks: 200 capsules (radius 0.4, height 1.8) walk for 600 frames at 3 units a second over
// a terrain of 0.2-high steps with walls across it, each frame one move per character and
// the ground probe. Ours: SceneActorCharacterProxy::MoveTo in the physics library's world
// (owners are scene actors, two proxies to an actor: the scene keeps at most 144); Bullet's:
// the controllers as actions of a discrete dynamics world stepped once a frame. Prints our
// time as a ratio to Bullet's (below 1 means faster).
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/actor/SceneActorCharacterProxy.h>
#include <app/common/scene/object/SceneObjects.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "../common/Figure.h"

namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;
using Vector = Varn::Kiva::Engine::Math::Vector;

namespace {

constexpr int kCharacters = 200;
constexpr int kFrames = 600;
// Units per frame: 0.05, so 600 frames of unhindered walking cover the 30 units named in the
// printed line.
constexpr float kStep = 3.0f / 60.0f;

// A centre and half extents, the form both physics libraries are given; wall only selects the
// collision group on our side.
struct Box {
    float x, y, z, hx, hy, hz;
    bool wall;
};

// A 60 x 60 terrain of 4 x 4 tiles whose tops rise and fall in steps of 0.2, and walls
// (1.5 high) across every fourth row of tiles with gaps.
std::vector<Box> Scene() {
    std::vector<Box> boxes;
    // The fixed seed matters: each side calls this function for itself, and both must get the same
    // terrain.
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> step(0, 2);
    for (int i = 0; i < 15; ++i)
        for (int k = 0; k < 15; ++k) {
            const float top = 0.2f * float(step(rng));
            // With a half height of 1, the centre sits 1 below the top. Tile centres run from -28
            // to 28, so the tiles cover -30 to 30 without gaps.
            boxes.push_back({-30 + 4.0f * i + 2, top - 1.0f, -30 + 4.0f * k + 2, 2.0f, 1.0f, 2.0f, false});
        }
    // Rows 1, 5, 9 and 13 put walls at z = -26, -10, 6 and 22. Taking every second i leaves 4-wide
    // gaps between 4-wide walls.
    for (int row = 1; row < 15; row += 4)
        for (int i = 0; i < 15; i += 2)
            boxes.push_back({-30 + 4.0f * i + 2, 0.75f, -30 + 4.0f * row, 2.0f, 0.75f, 0.2f, true});
    return boxes;
}

// A start position and a displacement per frame, not a velocity; the Bullet side multiplies by 60
// to get units a second.
struct Walk {
    float x, z, dx, dz;
};
std::vector<Walk> Walks() {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-25.0f, 25.0f), angle(0.0f, 6.2831853f);
    std::vector<Walk> walks;
    for (int i = 0; i < kCharacters; ++i) {
        const float a = angle(rng);
        // Sine and cosine of one angle keep the step length at kStep whatever the direction.
        // Braces evaluate left to right, so x is drawn before z on each compiler.
        walks.push_back({pos(rng), pos(rng), std::sin(a) * kStep, std::cos(a) * kStep});
    }
    return walks;
}

// The mean horizontal distance the walkers covered (a check that both did the walking).
double gOursDistance = 0, gBulletDistance = 0;

double OursSeconds() {
    vireo::scene::Scene* scene = new vireo::scene::Scene;
    RD::World world;
    world.Initialize();
    // Group 6 is given to the characters below, 1 to the tiles and 18 to the walls. Changing a
    // number here means changing it there too.
    world.SetGroupPairCollision(6, 1, true);
    world.SetGroupPairCollision(6, 18, true);
    std::vector<RD::RigidBody*> statics;
    for (const Box& b : Scene()) {
        RD::RigidBody* body = world.CreateRigidBody();
        body->SetPosition(Vector(b.x, b.y, b.z, 1));
        body->AddBoxShape(Vector(b.hx, b.hy, b.hz, 0))->SetCollisionGroup(b.wall ? 18 : 1);
        statics.push_back(body);
    }
    // One step with the static bodies in place, before any proxy exists. The world is not stepped
    // again: the timed loop consists of MoveTo calls alone.
    world.Simulate(1.0f / 60.0f);
    world.FetchResults();
    std::vector<std::int32_t> owners;
    for (int i = 0; i < kCharacters / 2; ++i)
        owners.push_back(scene->createObject(vireo::scene::kSceneObjectActor));
    std::vector<std::unique_ptr<vireo::scene::SceneActorCharacterProxy>> proxies;
    const std::vector<Walk> walks = Walks();
    for (int i = 0; i < kCharacters; ++i) {
        auto proxy = std::make_unique<vireo::scene::SceneActorCharacterProxy>(&world);
        // The straight part of 1.0 plus two caps of 0.4 makes the height of 1.8, and 0.9 is half
        // of that. With the start at y = 1.0 the centre is at 1.9, the height at which the Bullet
        // side places its ghosts.
        proxy->CreateCapsule(0.4f, 1.0f, Vector(0, 0.9f, 0, 1));
        proxy->SetCollisionGroup(6);
        // Integer division pairs the characters: 0 and 1 share owner 0, and 198 and 199 share
        // owner 99, the last of the hundred.
        proxy->setOwnerHandle(owners[std::size_t(i / 2)]);
        proxy->setCollisionMove(true);
        proxy->SetFlag(vireo::scene::SceneActorCharacterProxy::kStickToGround, true);
        proxy->SetPosition(Vector(walks[std::size_t(i)].x, 1.0f, walks[std::size_t(i)].z, 1));
        proxies.push_back(std::move(proxy));
    }
    const auto begin = std::chrono::steady_clock::now();
    for (int f = 0; f < kFrames; ++f)
        for (int i = 0; i < kCharacters; ++i) {
            // The target is taken from where the proxy really is, not from an ideal path, so a
            // walker held up by a wall does not build up a longer move for later frames.
            const Vector at = proxies[std::size_t(i)]->GetPosition();
            proxies[std::size_t(i)]->MoveTo(
                Vector(at.x + walks[std::size_t(i)].dx, at.y, at.z + walks[std::size_t(i)].dz, 1));
        }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    gOursDistance = 0;
    for (int i = 0; i < kCharacters; ++i) {
        const Vector at = proxies[std::size_t(i)]->GetPosition();
        // Dividing each term adds up the mean directly. The distance is the straight line from
        // start to end, so a detour or a blocked walk shows as less than 30.
        gOursDistance +=
            std::hypot(at.x - walks[std::size_t(i)].x, at.z - walks[std::size_t(i)].z) / kCharacters;
    }
    // The proxies go first, since they were given the world's address and handles to the scene's
    // actors. The bodies are deleted while the world is still initialized.
    proxies.clear();
    for (RD::RigidBody* b : statics) delete b;
    world.Finalize();
    delete scene;
    return seconds;
}

double BulletSeconds() {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btGhostPairCallback ghosts;
    // Bullet fills each ghost's list of overlapping objects through this callback. Without it the
    // controllers' sweeps would find no terrain or walls.
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghosts);
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -9.8, 0));
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (const Box& b : Scene()) {
        // Bullet's objects keep plain pointers to their shapes, so this vector owns them. The
        // pointers stay valid as it grows because each shape is allocated on its own.
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(b.hx, b.hy, b.hz)));
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(shapes.back().get());
        btTransform t;
        t.setIdentity();
        t.setOrigin(btVector3(b.x, b.y, b.z));
        object->setWorldTransform(t);
        // Static objects are masked out of each other's pairs, so tiles and walls cost no tests
        // among themselves.
        world.addCollisionObject(object.get(), btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        objects.push_back(std::move(object));
    }
    btCapsuleShape capsule(0.4, 1.0);
    std::vector<std::unique_ptr<btPairCachingGhostObject>> ghostsObjects;
    std::vector<std::unique_ptr<btKinematicCharacterController>> controllers;
    const std::vector<Walk> walks = Walks();
    for (int i = 0; i < kCharacters; ++i) {
        auto ghost = std::make_unique<btPairCachingGhostObject>();
        btTransform t;
        t.setIdentity();
        t.setOrigin(btVector3(walks[std::size_t(i)].x, 1.9, walks[std::size_t(i)].z));
        ghost->setWorldTransform(t);
        ghost->setCollisionShape(&capsule);
        ghost->setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
        // The step height of 0.46 clears the largest rise between tiles, 0.4, but not a wall,
        // which stands at least 1.1 above any tile.
        auto controller = std::make_unique<btKinematicCharacterController>(
            ghost.get(), &capsule, btScalar(0.46), btVector3(0, 1, 0));  // Bullet's default up is x
        // The mask leaves out the character filter, so walkers pass through one another.
        world.addCollisionObject(ghost.get(), btBroadphaseProxy::CharacterFilter,
                                 btBroadphaseProxy::StaticFilter | btBroadphaseProxy::DefaultFilter);
        world.addAction(controller.get());
        // A velocity for the whole walk (units a second): Bullet advances it by each step's time.
        controller->setVelocityForTimeInterval(
            btVector3(walks[std::size_t(i)].dx * 60, 0, walks[std::size_t(i)].dz * 60), btScalar(kFrames));
        ghostsObjects.push_back(std::move(ghost));
        controllers.push_back(std::move(controller));
    }
    const auto begin = std::chrono::steady_clock::now();
    // Zero substeps makes Bullet take exactly one step of the given length per call. The 600 calls
    // simulate 10 seconds, well inside the 600-second velocity interval set above, so no walker
    // runs out of velocity.
    for (int f = 0; f < kFrames; ++f) world.stepSimulation(btScalar(1.0 / 60.0), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    gBulletDistance = 0;
    for (int i = 0; i < kCharacters; ++i) {
        const btVector3 at = ghostsObjects[std::size_t(i)]->getWorldTransform().getOrigin();
        gBulletDistance +=
            std::hypot(double(at.x()) - walks[std::size_t(i)].x, double(at.z()) - walks[std::size_t(i)].z) /
            kCharacters;
    }
    // The controllers, ghosts and objects are declared after the world and so are destroyed before
    // it. They are taken out here so that the world never holds pointers to destroyed objects.
    for (auto& c : controllers) world.removeAction(c.get());
    for (auto& g : ghostsObjects) world.removeCollisionObject(g.get());
    for (auto& o : objects) world.removeCollisionObject(o.get());
    return seconds;
}

void BM_CharacterProxyWalks(benchmark::State& state) {
    double ours = 0, bullet = 0;
    for (auto _ : state) {
        ours = OursSeconds();
        bullet = BulletSeconds();
        // Only our walk counts as the benchmark's time; Bullet's is reported through the counter
        // and the printed line. Both functions time just their frame loops, so setup is in neither
        // figure.
        state.SetIterationTime(ours);
    }
    state.counters["ours_s"] = ours;
    state.counters["bullet_s"] = bullet;
    std::printf(
        "character proxy: 200 walkers x 600 frames: ours %.3f s, Bullet %.3f s, ratio %.2f "
        "(mean distance walked: ours %.1f, Bullet %.1f of 30)\n",
        ours, bullet, bullet > 0 ? ours / bullet : 0.0, gOursDistance, gBulletDistance);
    if (bullet > 0) bench::PrintFigure("walks", ours / bullet, "Bullet");
}
BENCHMARK(BM_CharacterProxyWalks)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Both calls come before the benchmark creates its scene and proxies.
    vireo::ThreadUtil::initialize();
    vireo::initDebugLog();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
