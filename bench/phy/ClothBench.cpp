// 256 chains of 16 particles (4 iterations, gravity, link springs, stretch limit, no
// collisions) against as many Bullet soft-body ropes of 16 nodes (4 position iterations,
// gravity, no collision shapes). Prints the time per particle and iteration of each, and
// ours as a ratio to Bullet's (below 1 means faster).
#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <Kiva/Engine/Kinet/ClothDynamics/ChainObject.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothForces.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothGroup.h>

namespace CD = Varn::Kiva::Engine::Kinet::ClothDynamics;
using Vector = Varn::Kiva::Engine::Math::Vector;

namespace {

constexpr int kChains = 256, kParticles = 16, kIterations = 4;
std::map<std::string, double> gNanos;

void Chains(benchmark::State& state) {
    CD::ClothGroup group;
    auto* gravity = new CD::GravityForce(Vector(0, -1, 0, 0));
    group.AddForce(gravity);
    for (int c = 0; c < kChains; ++c) {
        auto* chain = new CD::ChainObject(kParticles, 0);
        group.AddObject(chain);
        chain->SetIterationCount(kIterations);
        for (int i = 0; i < kParticles; ++i) {
            chain->SetParent(i, i - 1);
            chain->SetForceScale(i, 1.0f);
            chain->ResetParticle(i, Vector(float(c), 0, float(i) * 0.1f, 1));
        }
        chain->Particle(0)->flags |= CD::kParticleFixed;
        chain->AttachForce(gravity, -1);
    }
    for (auto _ : state) {
        group.Step();
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_particle_iteration"] = benchmark::Counter(
        double(state.iterations()) * kChains * kParticles * kIterations,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BulletRopes(benchmark::State& state) {
    btSoftBodyRigidBodyCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btSoftRigidDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, -9.8f, 0));
    btSoftBodyWorldInfo& info = world.getWorldInfo();
    info.m_gravity = btVector3(0, -9.8f, 0);
    info.m_sparsesdf.Initialize();
    std::vector<std::unique_ptr<btSoftBody>> ropes;
    for (int c = 0; c < kChains; ++c) {
        btSoftBody* rope = btSoftBodyHelpers::CreateRope(info, btVector3(float(c), 0, 0),
                                                         btVector3(float(c), 0, 1.5f), kParticles - 2, 1);
        rope->m_cfg.piterations = kIterations;
        world.addSoftBody(rope);
        ropes.emplace_back(rope);
    }
    for (auto _ : state) {
        world.stepSimulation(1.0f / 30.0f, 0, 1.0f / 30.0f);
        benchmark::ClobberMemory();
    }
    for (auto& rope : ropes) world.removeSoftBody(rope.get());
    state.counters["ns_per_particle_iteration"] = benchmark::Counter(
        double(state.iterations()) * kChains * kParticles * kIterations,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

class Ratio : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto it = run.counters.find("ns_per_particle_iteration");
            if (it != run.counters.end()) gNanos[run.benchmark_name()] = it->second.value * 1e9;
        }
    }
};

}  // namespace

BENCHMARK(Chains)->Unit(benchmark::kMicrosecond);
BENCHMARK(BulletRopes)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Ratio reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double ours = gNanos["Chains"], bullet = gNanos["BulletRopes"];
    if (ours > 0 && bullet > 0)
        std::printf("chains: %.2f ns per particle and iteration, Bullet ropes %.2f: ratio %.2f\n", ours, bullet,
                    ours / bullet);
    return 0;
}
