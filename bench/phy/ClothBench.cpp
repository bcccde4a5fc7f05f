// 256 chains of 16 particles (4 iterations, gravity, link springs, stretch limit, no
// collisions) against as many Bullet soft-body ropes of 16 nodes (4 position iterations,
// gravity, no collision shapes). Prints the time per particle and iteration of each, and
// ours as a ratio to Bullet's (below 1 means faster).
//
// ClothScene is the broader work a game frame gives the cloth library, the one to profile:
// eight characters, each a group of hair chains and a capsule-chain skirt on an animated
// skeleton, with pins, gravity, a push force, wind shifts, sphere and capsule collisions
// (swept for the skirt) and the envelope operators writing the joints back.
#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>
#include <map>
#include <memory>
#include <string>

#include <Kiva/Engine/Kinet/ClothDynamics/CapsuleChainEnvelopeOperator.h>
#include <Kiva/Engine/Kinet/ClothDynamics/CapsuleChainObject.h>
#include <Kiva/Engine/Kinet/ClothDynamics/CapsuleCollisions.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ChainEnvelopeOperator.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ChainObject.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothConstraints.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothForces.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothGroup.h>
#include <Kiva/Engine/Kinet/ClothDynamics/SphereCollisions.h>

#include "../common/Figure.h"
#include "SkeletonDouble.h"

namespace CD = Varn::Kiva::Engine::Kinet::ClothDynamics;
namespace K = Varn::Kiva::Engine::Kinet;
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

namespace {

// Chains and BulletRopes both divide their time by 256 * 16 * 4 = 16384 particle iterations per
// step, so the two scenes must keep building exactly these sizes for their ratio to mean anything.
constexpr int kChains = 256, kParticles = 16, kIterations = 4;
// Filled by Ratio::ReportRuns and read by main once the runs are over, keyed by benchmark name. A
// name that was never recorded reads as 0, which main takes as "did not run".
std::map<std::string, double> gNanos;

// The group is built once, outside the timed loop, and keeps its state from one step to the next,
// so the loop times chains already in motion rather than a fresh start each time.
void Chains(benchmark::State& state) {
    CD::ClothGroup group;
    auto* gravity = new CD::GravityForce(Vector(0, -1, 0, 0));
    group.AddForce(gravity);
    for (int c = 0; c < kChains; ++c) {
        auto* chain = new CD::ChainObject(kParticles, 0);
        group.AddObject(chain);
        chain->SetIterationCount(kIterations);
        // Particle 0 gets parent -1 and becomes the root; every other particle hangs from the one
        // before it. Spacing of 0.1 along z puts particle 15 at 1.5, the same length as the Bullet
        // rope.
        for (int i = 0; i < kParticles; ++i) {
            chain->SetParent(i, i - 1);
            chain->SetForceScale(i, 1.0f);
            chain->ResetParticle(i, Vector(float(c), 0, float(i) * 0.1f, 1));
        }
        // Holds the root in place, so the chain swings from it instead of falling freely under
        // gravity.
        chain->Particle(0)->flags |= CD::kParticleFixed;
        chain->AttachForce(gravity, -1);
    }
    for (auto _ : state) {
        group.Step();
        benchmark::ClobberMemory();
    }
    // A rate that is inverted gives elapsed seconds divided by the count. For example, 1000 steps
    // are 16,384,000 particle iterations; if they take 0.08192 s the counter is 5e-9, which
    // ReportRuns turns into 5 ns.
    state.counters["ns_per_particle_iteration"] = benchmark::Counter(
        double(state.iterations()) * kChains * kParticles * kIterations,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The world keeps pointers to the dispatcher, broadphase, solver and configuration, so these are
// declared before it and outlive it.
void BulletRopes(benchmark::State& state) {
    btSoftBodyRigidBodyCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btSoftRigidDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, -9.8f, 0));
    btSoftBodyWorldInfo& info = world.getWorldInfo();
    // Soft bodies take their gravity from the world info and not from the world's own setting, so
    // it has to be set here as well as through setGravity.
    info.m_gravity = btVector3(0, -9.8f, 0);
    info.m_sparsesdf.Initialize();
    std::vector<std::unique_ptr<btSoftBody>> ropes;
    for (int c = 0; c < kChains; ++c) {
        // CreateRope adds the two end nodes to the resolution it is given, so 14 yields 16 nodes.
        // The final 1 is a bit mask that fixes the first end only, matching the fixed root in
        // Chains.
        btSoftBody* rope = btSoftBodyHelpers::CreateRope(info, btVector3(float(c), 0, 0),
                                                         btVector3(float(c), 0, 1.5f), kParticles - 2, 1);
        rope->m_cfg.piterations = kIterations;
        world.addSoftBody(rope);
        // The world stores a plain pointer and does not own the rope; this vector does.
        ropes.emplace_back(rope);
    }
    for (auto _ : state) {
        // With zero as the substep limit Bullet takes one step of exactly the time passed, with no
        // accumulation or interpolation, so one loop iteration is one solver step.
        world.stepSimulation(1.0f / 30.0f, 0, 1.0f / 30.0f);
        benchmark::ClobberMemory();
    }
    // The vector is declared after the world and so is destroyed first. Without this removal the
    // world's destructor would walk pointers to ropes that are already gone.
    for (auto& rope : ropes) world.removeSoftBody(rope.get());
    state.counters["ns_per_particle_iteration"] = benchmark::Counter(
        double(state.iterations()) * kChains * kParticles * kIterations,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One character: a skeleton with a head, two arms, two legs, 8 hair strands of 10 joints and
// a skirt of 8 strands of 5 joints.
struct Character {
    static constexpr int kHair = 8, kHairJoints = 10, kStrands = 8, kStrandJoints = 5;
    phytest::SkeletonDouble skeleton;
    CD::ClothGroup group;
    std::vector<std::string> names;
    // Ends at 8 * 10 + 8 * 5 = 120; ClothScene uses it to work out the cost per particle.
    int particles = 0;

    // The order matters: joints come first because colliders, operators and pins refer to them by
    // name, and the forces and colliders must exist before the hair and skirt attach them.
    explicit Character(float x) {
        // Joints are numbered in the order they are added: root 0, hips 1, head 2, armL 3, armR 5,
        // legL 7, legR 9. The parent arguments here, the strand roots below and the turns in Frame
        // use these numbers literally, so a joint inserted among them would shift them all.
        skeleton.AddJoint("root", -1, Vector(x, 0, 0, 1));
        skeleton.AddJoint("hips", 0, Vector(0, 1.0f, 0, 1));
        skeleton.AddJoint("head", 1, Vector(0, 0.7f, 0, 1));
        skeleton.AddJoint("armL", 1, Vector(-0.25f, 0.5f, 0, 1));
        skeleton.AddJoint("handL", 3, Vector(0, -0.6f, 0, 1));
        skeleton.AddJoint("armR", 1, Vector(0.25f, 0.5f, 0, 1));
        skeleton.AddJoint("handR", 5, Vector(0, -0.6f, 0, 1));
        skeleton.AddJoint("legL", 1, Vector(-0.12f, 0, 0, 1));
        skeleton.AddJoint("footL", 7, Vector(0, -0.9f, 0, 1));
        skeleton.AddJoint("legR", 1, Vector(0.12f, 0, 0, 1));
        skeleton.AddJoint("footR", 9, Vector(0, -0.9f, 0, 1));
        auto* gravity = new CD::GravityForce(Vector(0, -1, 0, 0));
        auto* push = new CD::ExForce(Vector(0.02f, 0, 0.01f, 0));
        group.AddForce(gravity);
        group.AddForce(push);
        auto* head = new CD::SphereCollision(Vector(0, 0, 0, 1), 0.12f);
        head->BindJoint(&skeleton, "head", Vector(0, 0.05f, 0, 1));
        // Slots 0 and 1 are the arms and 2 and 3 the legs, following the name table below. The
        // hair attaches the arms and the skirt the legs, both by slot number.
        CD::ICollision* limbs[4];
        const char* limb[4][2] = {{"armL", "handL"}, {"armR", "handR"}, {"legL", "footL"}, {"legR", "footR"}};
        for (int k = 0; k < 4; ++k) {
            auto* c = new CD::CapsuleCollision(Vector(0, 0, 0, 1), Vector(0, -1, 0, 1), 0.07f);
            c->BindJoints(&skeleton, limb[k][0], Vector(0, 0, 0, 1), limb[k][1], Vector(0, 0, 0, 1));
            limbs[k] = c;
        }
        group.AddCollision(head);
        for (auto* c : limbs) group.AddCollision(c);
        auto* pins = CD::ConstContainer<CD::PinConstraint>::Create(kHair);
        group.AddConstraintContainer(pins);
        // Reserves all 120 names up front. The c_str() pointers collected below must stay valid
        // while later names are appended; a reallocation would move the strings, and short ones
        // hold their characters inside the string object itself.
        names.reserve(kHair * kHairJoints + kStrands * kStrandJoints);
        for (int h = 0; h < kHair; ++h) {
            // Spreads the strands evenly around the head: strand 2 of 8 sits at a quarter turn,
            // about 1.571 radians.
            const float angle = 6.2831853f * float(h) / kHair;
            int parent = 2;
            std::vector<const char*> chainNames;
            for (int j = 0; j < kHairJoints; ++j) {
                names.push_back("hair" + std::to_string(h) + "_" + std::to_string(j));
                // Offsets are relative to the parent joint. The first joint sits 0.1 out and 0.1
                // up from the head, and each later one 0.02 further out and 0.06 lower, so the tip
                // ends 0.28 out and 0.44 below the head joint.
                const Vector t = j == 0 ? Vector(0.1f * std::cos(angle), 0.1f, 0.1f * std::sin(angle), 1)
                                        : Vector(0.02f * std::cos(angle), -0.06f, 0.02f * std::sin(angle), 1);
                parent = skeleton.AddJoint(names.back(), parent, t);
            }
            // Picks out the ten names just added: for strand 3 the list holds 40 names, so these
            // are entries 30 to 39.
            for (int j = 0; j < kHairJoints; ++j) chainNames.push_back(names[names.size() - kHairJoints + j].c_str());
            auto* chain = new CD::ChainObject(kHairJoints, 0);
            group.AddObject(chain);
            chain->SetIterationCount(4);
            chain->SetContinuousCollision(true);
            for (int j = 0; j < kHairJoints; ++j) {
                chain->SetParent(j, j - 1);
                chain->SetRadius(j, 0.02f);
            }
            auto* op = new CD::ChainEnvelopeOperator(chain, chainNames.data(), kHairJoints, &skeleton, true, true);
            group.AddOperator(op);
            chain->SetOperator(op);
            // Pin h ties particle 0 of this chain to the chain's own first joint. That joint is a
            // child of the head, so the hair root follows when Frame turns the head.
            pins->Get(h)->Attach(chain, 0, nullptr);
            pins->Get(h)->SetBone(&skeleton, chainNames[0], Vector(0, 0, 0, 0));
            chain->AttachForce(gravity, -1);
            chain->AttachForce(push, -1);
            chain->AttachCollision(head, -1);
            chain->AttachCollision(limbs[0], -1);
            chain->AttachCollision(limbs[1], -1);
            particles += kHairJoints;
        }
        // The skirt: strands hang from the hips; capsule links down each strand, side links
        // around each ring (twist neighbours).
        const int count = kStrands * kStrandJoints;
        // Each strand of 5 joints has 4 links down its length, 32 in all. The side links also
        // number 32, because the top ring gets none.
        const int capsules = kStrands * (kStrandJoints - 1), side = kStrands * (kStrandJoints - 1);
        auto* skirt = new CD::CapsuleChainObject(count, capsules + side, capsules, kStrands, 0);
        group.AddObject(skirt);
        std::vector<const char*> skirtNames;
        for (int s = 0; s < kStrands; ++s) {
            const float angle = 6.2831853f * float(s) / kStrands;
            int parent = 1;
            for (int j = 0; j < kStrandJoints; ++j) {
                names.push_back("skirt" + std::to_string(s) + "_" + std::to_string(j));
                const Vector t = j == 0 ? Vector(0.2f * std::cos(angle), 0, 0.2f * std::sin(angle), 1)
                                        : Vector(0.03f * std::cos(angle), -0.12f, 0.03f * std::sin(angle), 1);
                parent = skeleton.AddJoint(names.back(), parent, t);
            }
        }
        // The skirt's names start after the 80 hair names. Particle i is joint i % 5 of strand i /
        // 5, and the links, pairs and pins below all rely on that layout.
        for (int i = 0; i < count; ++i) skirtNames.push_back(names[kHair * kHairJoints + i].c_str());
        // Runs on through both loops: links 0 to 31 go down the strands and 32 to 63 around the
        // rings, which together fill the count given to the constructor.
        int link = 0;
        for (int s = 0; s < kStrands; ++s)
            for (int j = 0; j + 1 < kStrandJoints; ++j, ++link)
                skirt->SetLink(link, s * kStrandJoints + j, s * kStrandJoints + j + 1, 0.03f, 0);
        // Starts at joint 1 because the joint 0 particles are pinned further down and need no
        // links between them.
        for (int s = 0; s < kStrands; ++s)
            for (int j = 1; j < kStrandJoints; ++j, ++link) {
                // The modulo closes the ring: joint 2 of strand 7 is particle 37 and links to
                // particle 2, on strand 0.
                skirt->SetLink(link, s * kStrandJoints + j, ((s + 1) % kStrands) * kStrandJoints + j, 0.02f, 0);
                skirt->SetLinkNeighbour(link, true);
            }
        // Pairs the lowest particle of each strand with that of the strand two further on,
        // wrapping around: strand 6 joins particle 34 to particle 4.
        for (int s = 0; s < kStrands; ++s)
            skirt->SetPair(s, s * kStrandJoints + kStrandJoints - 1, ((s + 2) % kStrands) * kStrandJoints + kStrandJoints - 1);
        skirt->SetIterationCount(4);
        skirt->SetPairStiffness(0.1f);
        skirt->SetContinuousCollision(true);
        for (int i = 0; i < count; ++i) skirt->SetRadius(i, 0.02f);
        auto* skirtOp = new CD::CapsuleChainEnvelopeOperator(skirt, skirtNames.data(), count, &skeleton, true, true);
        group.AddOperator(skirtOp);
        skirt->SetOperator(skirtOp);
        auto* skirtPins = CD::ConstContainer<CD::PinConstraint>::Create(kStrands);
        group.AddConstraintContainer(skirtPins);
        for (int s = 0; s < kStrands; ++s) {
            skirtPins->Get(s)->Attach(skirt, s * kStrandJoints, nullptr);
            skirtPins->Get(s)->SetBone(&skeleton, skirtNames[s * kStrandJoints], Vector(0, 0, 0, 0));
        }
        skirt->AttachForce(gravity, -1);
        skirt->AttachForce(push, -1);
        skirt->AttachCollision(limbs[2], -1);
        skirt->AttachCollision(limbs[3], -1);
        particles += count;
        // Comes last, once links, pins and operators are in place. Unlike Chains, nothing in this
        // constructor sets particle positions by hand.
        group.ResetObjects();
    }

    // Swings the arms and legs and turns the head, then steps the group.
    void Frame(int frame) {
        // At 0.1 radians per frame a full arm or leg swing takes about 63 frames.
        const float t = float(frame) * 0.1f;
        // Replaces the joint's rotation with one built afresh from the angle and keeps its
        // translation, so limb lengths hold and no error builds up over many frames.
        auto turn = [&](int joint, float angle) {
            Matrix44 r;
            K::RotationAboutAxis(r, Vector(1, 0, 0, 0), angle);
            skeleton.SetJointTransform(joint, r, skeleton.joints[joint].translation);
        };
        // Left and right limbs swing in opposite phase. The head follows a slower sine, so the
        // combined pose does not repeat with every arm swing.
        turn(3, 0.6f * std::sin(t));
        turn(5, -0.6f * std::sin(t));
        turn(7, 0.5f * std::sin(t));
        turn(9, -0.5f * std::sin(t));
        turn(2, 0.3f * std::sin(0.7f * t));
        group.timeRatio = 1.0f;
        // The joints are posed before this point because the pins and colliders are bound to them.
        group.PrepareStep();
        group.StepObjects(Vector(), true, -1.0f, true);
        const Vector wind(0.002f * std::sin(t), 0, 0.001f, 0);
        // The shift follows the step, so the wind of one frame is first felt by the solver in the
        // next.
        for (CD::IObject* object : group.Objects()) object->Shift(wind, true);
    }
};

void ClothScene(benchmark::State& state) {
    constexpr int kCharacters = 8;
    std::vector<std::unique_ptr<Character>> characters;
    // Each character lives in its own allocation because its colliders, operators and pins hold
    // the address of its skeleton member; moving a Character as the vector grows would leave them
    // pointing at the old place.
    for (int c = 0; c < kCharacters; ++c) characters.push_back(std::make_unique<Character>(float(c) * 2.0f));
    int frame = 0;
    for (auto _ : state) {
        for (auto& c : characters) c->Frame(frame);
        ++frame;
        benchmark::ClobberMemory();
    }
    // One frame counts as 8 * 120 * 4 = 3840 particle iterations. The 4 repeats the literal given
    // to SetIterationCount for hair and skirt, so they must change together. Posing the skeleton
    // is inside the timed loop and is part of the figure.
    state.counters["ns_per_particle_iteration"] =
        benchmark::Counter(double(state.iterations()) * kCharacters * characters[0]->particles * 4,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

class Ratio : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // The base class still prints the usual table; the code after it only records figures.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto it = run.counters.find("ns_per_particle_iteration");
            // The counter is in seconds, hence the factor 1e9. If a name is reported more than
            // once, the last value stays.
            if (it != run.counters.end()) gNanos[run.benchmark_name()] = it->second.value * 1e9;
        }
    }
};

}  // namespace

BENCHMARK(Chains)->Unit(benchmark::kMicrosecond);
BENCHMARK(BulletRopes)->Unit(benchmark::kMicrosecond);
BENCHMARK(ClothScene)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Ratio reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // A benchmark left out by a command line filter reads as 0 here, and the test below then skips
    // the ratio, which also keeps the division away from zero.
    const double ours = gNanos["Chains"], bullet = gNanos["BulletRopes"];
    if (ours > 0 && bullet > 0) {
        std::printf("chains: %.2f ns per particle and iteration, Bullet ropes %.2f: ratio %.2f\n", ours, bullet,
                    ours / bullet);
        bench::PrintFigure("chains", ours / bullet, "Bullet_ropes");
    }
    if (gNanos["ClothScene"] > 0) bench::PrintFigure("cloth_scene", gNanos["ClothScene"], "ns");
    return 0;
}
