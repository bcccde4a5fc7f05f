// Solves a six-link chain toward 1,000 reachable position goals from the same start pose
// with the joint-chain IK solver (at most 20 steps a solve, through the IK controller's
// frame) and with Orocos KDL (Newton-Raphson position solver over the weighted damped least
// squares velocity solver, at most 20 steps, joint weights 1 as the presets are). Each
// link turns about z, y and x, 0.2 apart. Prints the time per solve, their ratio and each
// one's mean remaining distance.
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Dw/SceneGraph/CharacterSkeletonNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/SkeletonResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/IKController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/IKResourceNode.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKConstraint.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKPoseBuffer.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKSolver.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <kdl/chain.hpp>
#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/chainiksolverpos_nr.hpp>
#include <kdl/chainiksolvervel_wdls.hpp>
#include <random>
#include <string>
#include <vector>

#include <writers/SkeletonWriter.h>
#include <writers/IKDataWriter.h>
#include "memory/MovableTestSupport.h"

#include "../common/Figure.h"

namespace {

namespace C = ::Varn::Kiva::Engine::Fw::SceneObject::Controllers;
namespace IK = ::Varn::Kiva::Engine::Fw::SceneObject::IK;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace M = ::Varn::Kiva::Engine::Math;

// One list of goals is made by KDL's forward kinematics and then solved twice, first by KDL and
// then by the engine's solver on a skeleton with the same geometry. Both sides return to the
// straight pose before each goal and add up the distance left between tip and goal. The two timed
// spans include that distance measurement, and the totals are divided by kGoals only when printed.
constexpr int kLinks = 6;
constexpr int kGoals = 1000;
constexpr double kLength = 0.2;
using Clock = std::chrono::steady_clock;

// Each link is three one-axis joints, 18 in all. Only the third segment has a length, so the three
// axes meet in one point and act like a ball joint. With all angles 0 the tip lies at x = 1.2.
KDL::Chain MakeKdlChain() {
    KDL::Chain chain;
    for (int i = 0; i < kLinks; ++i) {
        chain.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::RotZ)));
        chain.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::RotY)));
        chain.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::RotX), KDL::Frame(KDL::Vector(kLength, 0, 0))));
    }
    return chain;
}

// Both fields are sums over all the goals.
struct Result {
    double seconds = 0;
    double distance = 0;
};

}  // namespace

int main() {
    // Goals: the tip of the chain at random joint angles within +-0.6 rad.
    const KDL::Chain chain = MakeKdlChain();
    // This solver makes the goals, serves inside KDL's position solver and measures what that
    // solver reached.
    KDL::ChainFkSolverPos_recursive fk(chain);
    // A fixed seed, so each run solves the same goals.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> angle(-0.6, 0.6);
    std::vector<KDL::Frame> goals;
    for (int g = 0; g < kGoals; ++g) {
        KDL::JntArray q(chain.getNrOfJoints());
        // Taking goals from real joint angles guarantees that some pose reaches each of them, so a
        // remaining distance is the solver's and not the goal's.
        for (unsigned j = 0; j < q.rows(); ++j) q(j) = angle(random);
        KDL::Frame f;
        fk.JntToCart(q, f);
        goals.push_back(f);
    }

    Result kdl;
    {
        KDL::ChainIkSolverVel_wdls velocity(chain, 1e-5, 150);
        Eigen::MatrixXd ts = Eigen::MatrixXd::Identity(6, 6);
        // Rows 0 to 2 of the task weights are translation and rows 3 to 5 rotation, so this loop
        // lowers only the rotation.
        for (int i = 3; i < 6; ++i) ts(i, i) = 1e-6;  // position goals: orientation all but ignored
        velocity.setWeightTS(ts);
        // The position solver keeps references to fk and velocity, so both must outlive it. 20 is
        // its step limit, to match the other solver.
        KDL::ChainIkSolverPos_NR position(chain, fk, velocity, 20, 1e-6);
        // A new JntArray is all zeros, which is the straight chain.
        const KDL::JntArray start(chain.getNrOfJoints());
        KDL::JntArray out(chain.getNrOfJoints());
        const auto t0 = Clock::now();
        for (const KDL::Frame& goal : goals) {
            // A frame made from a position alone has the identity rotation; the small rotation
            // weights keep that from steering the solve.
            KDL::Frame wanted(goal.p);  // orientation left free by the weights
            KDL::JntArray q = start;
            // The return code is not read: a solve that stops at the step limit still counts, with
            // whatever distance it left.
            position.CartToJnt(start, wanted, q);
            out = q;
            KDL::Frame reached;
            fk.JntToCart(out, reached);
            kdl.distance += (reached.p - goal.p).Norm();
        }
        kdl.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    }

    Result jik;
    {
        ::Varn::Kiva::Engine::Dw::Renderer::CreateFixedMemoryContext();
        // Declared first in this block so that it is destroyed last, after the skeleton and IK
        // resources made while it was the resource heap.
        memtest::SeparateHeap heap(64 * 1024, 0, 16, 16);
        ::Varn::Kiva::Engine::Memory::Alternative::SetResourceSeparateHeap(heap.Get());
        // j1 turns at the origin like KDL's first joints; j2-j6 turn 0.2 apart; j7 is the tip.
        skltest::Skeleton s = skltest::Chain(kLinks + 2);
        // Of the eight nodes, j1 sits on the root and j2 to j7 each add 0.2 along x, which puts
        // the tip at 1.2 as in the KDL chain.
        for (std::size_t i = 1; i < s.nodes.size(); ++i)
            s.nodes[i].translation[0] = i == 1 ? 0.0f : float(kLength);
        const std::vector<unsigned char> bones = skltest::Write(s);
        SG::ReferencePtr<SG::Resource::SkeletonResourceNode> owner(
            SG::Resource::SkeletonResourceNode::CreateCopy(bones.data(), std::uint32_t(bones.size()),
                                                           "chain"));
        SG::CharacterSkeletonNode* character = SG::CharacterSkeletonNode::Create(owner.Get(), nullptr, false);
        // The chain root stays put (preset 0); every link turns with weight 1.
        std::string text =
            "version 3\njoints j7\nlayer\nsolver 1 j0 j1 j2 j3 j4 j5 j6\nconstraint 0 1 j7\n"
            "item j0 0 0 0\nitem j1 1 1 1\npreset fixed 0 2\n";
        const iktest::IKBlock block = iktest::WriteIKData(text);
        SG::ReferencePtr<C::IKResourceNode> node(
            C::IKResourceNode::CreateCopy("chain_ik", SG::Resource::MakeTypeCode("fbib"), block.bytes.data(),
                                          std::uint32_t(block.bytes.size())));
        {
            // The inner scope ends the controller before the character it was given is destroyed
            // below.
            C::IKController controller(nullptr, node.Get(), character);
            // These references are fetched once, ahead of the clock, and are used only while the
            // controller and the character live.
            IK::IKLayer& layer = *controller.GetIKLayer(0);
            IK::IKConstraint& reach = *layer.GetSolverAt(0)->GetConstraint(0);
            IK::IKPoseBuffer& pose = *layer.GetPoseBuffer();
            SG::Skeleton& skeleton = *character->GetSkeleton();
            std::int32_t ticks = 10000;
            const auto t0 = Clock::now();
            for (const KDL::Frame& goal : goals) {
                // Without this, each solve would start from the previous goal's pose, while KDL
                // starts from zero angles every time.
                skeleton.ResetAllJoints();
                // The fourth component 1 marks the goal as a point.
                const M::Vector g(float(goal.p.x()), float(goal.p.y()), float(goal.p.z()), 1.0f);
                reach.SetTargetPosition(g);
                controller.Update(&ticks);
                // Node 0 is the root, so index 7 is the tip j7.
                const M::Vector at = pose.GetJointWorldPosition(kLinks + 1);
                // Subtracting the addresses gives the goal's index, as the loop walks the vector
                // by reference. The trace covers the first ten goals and prints inside the timed
                // span, so times from a traced run should not be compared.
                if (std::getenv("IK_BENCH_TRACE") && &goal - &goals[0] < 10)
                    std::printf("goal %d: %d steps, best %g, left %g\n", int(&goal - &goals[0]),
                                static_cast<IK::JikSolver*>(layer.GetSolverAt(0))->GetLastIterations(),
                                static_cast<IK::JikSolver*>(layer.GetSolverAt(0))->GetBestStep(),
                                std::sqrt(double((at.x - g.x) * (at.x - g.x) + (at.y - g.y) * (at.y - g.y) +
                                                 (at.z - g.z) * (at.z - g.z))));
                // Uses x, y and z only, the same measure as the norm taken on the KDL side.
                jik.distance += std::sqrt(double((at.x - g.x) * (at.x - g.x) + (at.y - g.y) * (at.y - g.y) +
                                                 (at.z - g.z) * (at.z - g.z)));
            }
            jik.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        }
        // Comes after the controller is gone and while the owner reference still holds the
        // skeleton resource.
        SG::CharacterSkeletonNode::Destroy(character);
        ::Varn::Kiva::Engine::Memory::Alternative::SetResourceSeparateHeap(nullptr);
    }

    std::printf("six-link chain, %d reachable position goals, at most 20 steps a solve\n", kGoals);
    // Total seconds become microseconds a solve: 0.05 s over 1,000 goals prints as 50.00.
    std::printf("  JikSolver: %8.2f us a solve, mean remaining distance %.6f\n", jik.seconds / kGoals * 1e6,
                jik.distance / kGoals);
    std::printf("  KDL NR+wdls: %6.2f us a solve, mean remaining distance %.6f\n", kdl.seconds / kGoals * 1e6,
                kdl.distance / kGoals);
    // Below 1, JikSolver took less time than KDL.
    std::printf("  time ratio JikSolver / KDL: %.2f\n", jik.seconds / kdl.seconds);
    bench::PrintFigure("solve", jik.seconds / kdl.seconds, "KDL");
    return 0;
}
