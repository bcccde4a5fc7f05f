// The joint-chain solver on the arm: position goals reached within its iterations, locked
// joints, rotation goals the short way, held rotations, anchors, scratch limits and
// not-a-number errors; and the chain's links.
#include "IKTestSupport.h"

#include <cmath>
#include <limits>

namespace {

using namespace iktest;

// Builds small controllers from text descriptions, sets targets on their constraints, runs whole
// frames, then reads back the solver's counters, the pose buffer and the skeleton. Targets have to
// be set before the frame that solves for them. The first tests use the fixture's arm; the last
// two swap in a long chain, once past the scratch area's limit and once within it. The constant is
// one frame in ticks, 1/30 s.
constexpr std::int32_t kFrame = 10000;

class IKJikSolverTest : public IKFixture {
protected:
    // The cast is unchecked: solver i of layer 0 must be of type 1, or using the result is
    // undefined behaviour.
    IK::JikSolver& Jik(std::int32_t i = 0) { return static_cast<IK::JikSolver&>(Solver(0, i)); }
};

TEST_F(IKJikSolverTest, ChainLinksRunFromTheMainJointToEveryNamedJoint) {
    // The first name after the solver type is the main joint, the rest are the named joints.
    // "nope" is no joint of the skeleton, so it is reported and left out while the solver is still
    // built.
    Build("version 3\njoints hand head\nlayer\nsolver 1 upper_arm hand nope head\n");
    const IK::IKJointChain& chain = Jik().GetChain();
    EXPECT_EQ(std::vector<std::int32_t>({kHand, kHead}), chain.GetNamed());
    // From the main joint down to the hand; the head is not below it, so from the top.
    std::vector<std::int32_t> joints, parents;
    for (const auto& l : chain.GetLinks()) joints.push_back(l.joint), parents.push_back(l.parentLink);
    EXPECT_EQ(std::vector<std::int32_t>({kUpperArm, kForearm, kHand, kRoot, kSpine, kHead}), joints);
    // Parents are link indexes, not joint indexes, and -1 starts a new run: the hand's 1 is the
    // forearm link, the head's 4 is the spine link.
    EXPECT_EQ(std::vector<std::int32_t>({-1, 0, 1, -1, 3, 4}), parents);
    // Three rotations for each of the six links and three translations of the root give 21. Links
    // that only connect, such as the forearm and the spine, count too.
    EXPECT_EQ(3 * 6 + 3, Jik().GetDofCount());
    EXPECT_EQ(1, Reports("chain joint \"nope\""));
}

TEST_F(IKJikSolverTest, APositionGoalIsReachedWithinTwentySteps) {
    Build("version 3\njoints hand\nlayer\nsolver 1 spine spine upper_arm forearm hand\nconstraint 0 1 hand\n");
    const Vector hand = Pose().GetJointWorldPosition(kHand);
    const Vector goal(hand.x - 0.06f, hand.y + 0.08f, hand.z, 1);  // 10 cm away
    Constraint(0, 0, 0).SetTargetPosition(goal);
    Frame(kFrame);
    // The lower bound is needed as well, since a solver that did nothing would pass the upper one.
    EXPECT_GE(Jik().GetLastIterations(), 2);
    EXPECT_LE(Jik().GetLastIterations(), IK::JikSolver::kMaxIterations);
    EXPECT_LT(Distance(Pose().GetJointWorldPosition(kHand), goal), 1e-3f);
    // Written back into the skeleton.
    EXPECT_LT(Distance(SkeletonWorld(kHand), goal), 1e-3f);
    // Weights from the presets: the root's translation weighs 1000 times its preset.
    EXPECT_EQ(1000.0f, Jik().GetWeights()[0]);
    // Entries 0 to 2 belong to the root's translation, so the first link's rotation starts at
    // index 3.
    EXPECT_EQ(1.0f, Jik().GetWeights()[3]);
}

TEST_F(IKJikSolverTest, AJointWithAZeroPresetNeverTurns) {
    Build(R"(version 3
joints hand
layer
solver 1 upper_arm upper_arm forearm hand
constraint 0 1 hand
item forearm 0 0 0
item hand 1 1 1
preset lock 0 2
)");
    const Quaternion forearm = Pose().GetJoint(kForearm)->local.rotation;
    const Vector hand = Pose().GetJointWorldPosition(kHand);
    const Vector goal(hand.x - 0.3f, hand.y + 0.5f, hand.z + 0.2f, 1);
    Constraint(0, 0, 0).SetTargetPosition(goal);
    // The goal is about 0.62 away, the root of 0.09 + 0.25 + 0.04, and the forearm cannot help, so
    // three frames are allowed.
    for (int i = 0; i < 3; ++i) Frame(kFrame);
    // The forearm is link 1, and its three weights follow the translation's three and link 0's
    // three: they start at index 6.
    EXPECT_EQ(0.0f, Jik().GetWeights()[3 * 1 + 3]);
    skeltest::ExpectSameRotation(Pose().GetJoint(kForearm)->local.rotation, forearm, 1e-6f);
    EXPECT_LT(Distance(Pose().GetJointWorldPosition(kHand), goal), 1e-3f);
}

TEST_F(IKJikSolverTest, ARotationGoalOfOppositeSignIsTakenTheShortWay) {
    Build(R"(version 3
joints hand
layer
solver 1 upper_arm upper_arm forearm hand
constraint 1 1 hand
item upper_arm 0 0 0
item forearm 1 1 1
item hand 1 1 1
preset lock 0 3
)");
    const Quaternion now = Pose().GetJointWorldRotation(kHand);
    const Quaternion wanted = skeltest::About(0, 0, 1, 0.3f).multiply(now);
    // Negating all four parts leaves the rotation the same, but a plain difference from the
    // current one would then turn by 2 pi - 0.3 instead of 0.3.
    Constraint(0, 0, 0).SetTargetRotation(Quaternion(-wanted.x, -wanted.y, -wanted.z, -wanted.w));
    Frame(kFrame);
    skeltest::ExpectSameRotation(Pose().GetJointWorldRotation(kHand), wanted, 1e-3f);
    // The forearm and hand share the 0.3 turn; neither goes the long way round.
    for (std::int32_t j : {kForearm, kHand}) {
        const Quaternion q = Pose().GetJoint(j)->local.rotation;
        // The upper arm is locked, so two joints do the work. The bound, about 0.988, lets each
        // turn by little more than 0.3. Had the long way, about 5.98, been split evenly, each
        // would turn by 2.99 and |w| would be near 0.07.
        EXPECT_GT(std::fabs(q.w), std::cos(0.3f / 2) - 1e-3f) << j;
    }
}

TEST_F(IKJikSolverTest, AHeldRotationOnANamedJointIsMetExactly) {
    Build(R"(version 3
joints hand
layer
solver 1 upper_arm upper_arm forearm hand
constraint 0 1 hand
constraint 2 1 forearm
)");
    const Quaternion held = skeltest::About(0, 1, 0, 0.4f);
    Constraint(0, 0, 1).SetTargetRotation(held);
    const Vector hand = Pose().GetJointWorldPosition(kHand);
    Constraint(0, 0, 0).SetTargetPosition(Vector(hand.x - 0.2f, hand.y + 0.3f, hand.z, 1));
    // A pose goal has a position beside its rotation; set to where the forearm already is, it asks
    // for no move of its own.
    Constraint(0, 0, 1).SetTargetPosition(Pose().GetJointWorldPosition(kForearm));
    Frame(kFrame);
    EXPECT_EQ(1, Jik().GetHeldRotationCount());
    // The tolerance is a hundred times tighter than for the goals reached by iterating.
    skeltest::ExpectSameRotation(Pose().GetJointWorldRotation(kForearm), held, 1e-5f);
}

TEST_F(IKJikSolverTest, AHeldRotationOffTheNamedJointsCountsAsAFreeGoal) {
    Build(R"(version 3
joints hand head
layer
solver 1 upper_arm upper_arm forearm hand
constraint 2 1 head
)");
    Frame(kFrame);
    // The head is in the pose buffer, but the solver does not name it. Its one pose goal is
    // counted twice, as a free rotation and as a position.
    EXPECT_EQ(0, Jik().GetHeldRotationCount());
    EXPECT_EQ(1, Jik().GetFreeRotationCount());
    EXPECT_EQ(1, Jik().GetPositionCount());
}

TEST_F(IKJikSolverTest, ASolverAfterTheMainOneGetsAnAnchorItDisables) {
    Build(R"(version 3
joints hand head
layer
solver 1 spine spine upper_arm forearm hand
solver 1 head head
constraint 0 1 root
)");
    IK::IKSolver& main = Solver(0, 0);
    IK::IKSolver& second = Solver(0, 1);
    EXPECT_EQ(IK::kIKRoleMain, main.GetRole());
    EXPECT_EQ(IK::kIKRoleAfterMain, second.GetRole());
    ASSERT_NE(nullptr, second.GetAnchor());
    // The main solver has no constraint lines of its own here. The anchor sits at the end of its
    // list, although the second solver also points to it.
    EXPECT_EQ(second.GetAnchor(), main.GetConstraint(main.GetCount() - 1));
    EXPECT_EQ(ISO::kIKPose, second.GetAnchor()->GetKind());
    EXPECT_EQ(kHead, second.GetAnchor()->GetNodeIndex());
    EXPECT_EQ(nullptr, main.GetAnchor());
    // Both switches are set opposite to what the frame must leave, so the last two checks cannot
    // pass on the starting state.
    second.GetConstraint(0)->SetEnabled(false);
    second.GetAnchor()->SetEnabled(true);
    Frame(kFrame);
    EXPECT_FALSE(second.GetAnchor()->IsEnabled());
    EXPECT_TRUE(second.GetConstraint(0)->IsEnabled());
}

TEST_F(IKJikSolverTest, AGoalThatIsNotANumberEndsTheSolveAndKeepsThePose) {
    Build("version 3\njoints hand\nlayer\nsolver 1 spine spine upper_arm forearm hand\nconstraint 0 1 hand\n");
    const Vector hand = Pose().GetJointWorldPosition(kHand);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Constraint(0, 0, 0).SetTargetPosition(Vector(nan, 0, 0, 1));
    Frame(kFrame);
    // The second frame meets the same target, yet one report is expected below: the message must
    // not repeat every frame.
    Frame(kFrame);
    EXPECT_EQ(0, Jik().GetLastIterations());
    skeltest::ExpectNear(Pose().GetJointWorldPosition(kHand), hand);
    skeltest::ExpectNear(SkeletonWorld(kHand), hand);
    EXPECT_EQ(1, Reports("not a number"));
}

// A long chain: ten goals over sixteen links do not fit the scratch area, four do.
class IKLongChainTest : public IKFixture {
protected:
    skltest::Skeleton MakeSkeleton() override { return skltest::Chain(18); }
    // Goals go from the tip backwards, so ten of them sit on j16 down to j7. More than sixteen
    // would leave the solver's named joints.
    static std::string Description(int goals) {
        std::string d = "version 3\njoints j16\nlayer\nsolver 1 j1";
        for (int i = 1; i <= 16; ++i) d += " j" + std::to_string(i);
        d += "\n";
        for (int i = 0; i < goals; ++i) d += "constraint 0 1 j" + std::to_string(16 - i) + "\n";
        return d;
    }
};

TEST_F(IKLongChainTest, AProblemLargerThanTheScratchAreaIsSkipped) {
    Build(Description(10));
    IK::JikSolver& jik = static_cast<IK::JikSolver&>(Solver(0, 0));
    // ScratchFloats counts floats for a number of goals, while the limit is in bytes.
    EXPECT_GT(jik.ScratchFloats(10) * sizeof(float), IK::JikSolver::kScratchBytes);
    const Vector tip = Pose().GetJointWorldPosition(16);
    Constraint(0, 0, 0).SetTargetPosition(Vector(tip.x - 1, tip.y + 1, 0, 1));
    Frame(kFrame);
    Frame(kFrame);
    EXPECT_EQ(0, jik.GetLastIterations());
    skeltest::ExpectNear(Pose().GetJointWorldPosition(16), tip);
    EXPECT_EQ(1, Reports("not solved"));
}

TEST_F(IKLongChainTest, AProblemThatFitsIsSolved) {
    Build(Description(1));
    IK::JikSolver& jik = static_cast<IK::JikSolver&>(Solver(0, 0));
    // The size is checked for four goals, though the description above builds one.
    EXPECT_LE(jik.ScratchFloats(4) * sizeof(float), IK::JikSolver::kScratchBytes);
    const Vector tip = Pose().GetJointWorldPosition(16);
    const Vector goal(tip.x - 0.5f, tip.y + 1.5f, 0.5f, 1);
    Constraint(0, 0, 0).SetTargetPosition(goal);
    for (int i = 0; i < 4; ++i) Frame(kFrame);
    EXPECT_GT(jik.GetLastIterations(), 0);
    EXPECT_LT(Distance(Pose().GetJointWorldPosition(16), goal), 1e-3f);
    EXPECT_EQ(0, Reports("not solved"));
}

}  // namespace
