// The analytic solvers: a two-joint leg reaching points at known distances, the one-joint
// solver's order, the twist shared up the arm by its ratio and preset axes, and the root
// solver's move.
#include "IKTestSupport.h"

#include <cmath>
#include <limits>

namespace {

using namespace iktest;

// Ticks per frame: the constraint tests count half a second as 150000 ticks, so this is 1/30 s.
constexpr std::int32_t kFrame = 10000;

// Turn about x with the half angle in the vector part and w last. The result is already of unit
// length, so the targets made with it need no normalizing.
Quaternion AboutX(float radians) { return Quaternion(std::sin(radians / 2), 0, 0, std::cos(radians / 2)); }

bool Finite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// The tests rotate the start vector and compare the result, rather than the quaternion itself,
// because q and -q are the same turn.
TEST(IKShortestArcTest, TurnsOneUnitVectorOntoAnother) {
    // All three are of unit length (0.36 + 0.64 = 1 for d). The pair {x, x} below covers the case
    // with no angle between the vectors.
    const Vector x(1, 0, 0, 0), y(0, 1, 0, 0), d(0.6f, 0.8f, 0, 0);
    for (const auto& [from, to] : {std::pair{x, y}, std::pair{y, d}, std::pair{d, x}, std::pair{x, x}}) {
        const Vector turned = IK::Rotate(IK::ShortestArc(from, to), from);
        EXPECT_NEAR(to.x, turned.x, 1e-6f);
        EXPECT_NEAR(to.y, turned.y, 1e-6f);
        EXPECT_NEAR(to.z, turned.z, 1e-6f);
    }
    // Opposite vectors and non-numbers: no turn.
    skeltest::ExpectSameRotation(Quaternion(0, 0, 0, 1), IK::ShortestArc(x, Vector(-1, 0, 0, 0)), 0.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Neither a NaN nor a zero vector gives a direction to turn onto. The zero tolerance asks for
    // the identity itself, not for something close to it.
    skeltest::ExpectSameRotation(Quaternion(0, 0, 0, 1), IK::ShortestArc(x, Vector(nan, 0, 0, 0)), 0.0f);
    skeltest::ExpectSameRotation(Quaternion(0, 0, 0, 1), IK::ShortestArc(x, Vector(0, 0, 0, 0)), 0.0f);
}

// root - hip (1 up) - knee - ankle, thigh and shin 0.4 each, the knee bent forward (+x).
enum LegJoint { kLegRoot, kHip, kKnee, kAnkle };

class IKTwoJointTest : public IKFixture {
protected:
    // Thigh and shin lean 30 degrees either way from the vertical: sqrt(0.2² + 0.3464²) = 0.4
    // each. The ankle therefore rests straight below the hip at 0.6928, just short of the full
    // reach of 0.8.
    skltest::Skeleton MakeSkeleton() override {
        skltest::Skeleton s;
        const struct {
            const char* name;
            std::int32_t parent;
            float x, y;
        } joints[] = {{"root", -1, 0, 0}, {"hip", 0, 0, 1}, {"knee", 1, 0.2f, -0.34641016f}, {"ankle", 2, -0.2f, -0.34641016f}};
        // Translations are relative to the parent, and each parent stands earlier in the table
        // than its children.
        for (const auto& j : joints) {
            skltest::Node n;
            n.name = j.name;
            n.type = j.parent < 0 ? "JointRootNode" : "NullNode";
            n.parent = j.parent;
            n.translation[0] = j.x;
            n.translation[1] = j.y;
            // The size before push_back is the node's own index, so the ids run from 0 to 3 in the
            // order of LegJoint.
            n.jointId = std::uint32_t(s.nodes.size());
            s.nodes.push_back(n);
        }
        return s;
    }
    // Run this before Leg or Constraint, which index into the layer it builds. The data has the
    // ankle constraint enabled from the start, so tests only need to set a target.
    void BuildLeg() {
        Build("version 3\njoints ankle\nlayer\nsolver 2 hip\nconstraint 0 1 ankle\n");
        ASSERT_EQ(1, controller_->GetLayerCount());
    }
    // The cast is unchecked. It holds because "solver 2" is the first solver of the only layer in
    // the leg data.
    IK::TwoJointIKSolver& Leg() { return static_cast<IK::TwoJointIKSolver&>(Solver(0, 0)); }
};

// Each case on a fresh skeleton: the solved pose is written back into it.
struct ReachCase {
    float below;         // target under the hip
    // The sign of kneeX matters: a knee at -kneeX would put the ankle on the same target with the
    // leg bent backward.
    float kneeX, kneeY;  // knee position relative to the hip
};

class IKTwoJointReachTest : public IKTwoJointTest, public ::testing::WithParamInterface<ReachCase> {};

// With equal bones the knee lies halfway to the target and h = sqrt(0.4² - (d/2)²) to its side.
// For d = 0.7 that is sqrt(0.16 - 0.1225) = 0.1936. At d = 0.8 the root is zero and the leg is
// straight.
TEST_P(IKTwoJointReachTest, TheAnkleReachesTheTargetWithTheKneeOnItsSide) {
    const ReachCase& c = GetParam();
    BuildLeg();
    // Read before the solve. The leg only turns at its joints, so the hip stays a valid origin for
    // the expected positions afterward.
    const Vector hip = Pose().GetJointWorldPosition(kHip);
    const Vector target(hip.x, hip.y - c.below, hip.z, 1);
    Constraint(0, 0, 0).SetTargetPosition(target);
    Frame(kFrame);
    EXPECT_LT(Distance(Pose().GetJointWorldPosition(kAnkle), target), 1e-4f);
    EXPECT_LT(Distance(Pose().GetJointWorldPosition(kKnee), Vector(hip.x + c.kneeX, hip.y + c.kneeY, hip.z, 1)), 1e-4f);
    // The pose buffer and the skeleton are separate copies of the pose; this one checks that the
    // result was written back.
    EXPECT_LT(Distance(SkeletonWorld(kAnkle), target), 1e-4f);
    // The bend normal of the animated pose: (B - A) x (C - B).
    EXPECT_NEAR(-0.13856406f, Leg().GetBendNormal().z, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Distances, IKTwoJointReachTest,
                         ::testing::Values(ReachCase{0.5f, 0.31224990f, -0.25f},  // x = 0.25, h = 0.3122
                                           ReachCase{0.7f, 0.19364917f, -0.35f},
                                           ReachCase{0.8f, 0.0f, -0.4f}));  // exactly a + b: stretched

TEST_F(IKTwoJointTest, ATargetOutOfReachStretchesTheLegTowardIt) {
    BuildLeg();
    const Vector hip = Pose().GetJointWorldPosition(kHip);
    // The offset (3, -4) is 5 long, against a reach of 0.8. Its direction (0.6, -0.8) times 0.8
    // gives the ankle offset expected below, (0.48, -0.64).
    Constraint(0, 0, 0).SetTargetPosition(Vector(hip.x + 3, hip.y - 4, hip.z, 1));
    Frame(kFrame);
    EXPECT_LT(Distance(Pose().GetJointWorldPosition(kAnkle), Vector(hip.x + 0.48f, hip.y - 0.64f, hip.z, 1)), 1e-4f);
}

// At zero distance there is no direction to aim along, and close to it a division by the distance
// can blow up. Equal bones can fold completely, so even these targets are within reach.
TEST_F(IKTwoJointTest, TargetsAtOrNearTheHipGiveAFinitePose) {
    for (const float below : {0.0f, 1e-7f, 1e-3f, 0.05f}) {
        SCOPED_TRACE(below);
        BuildLeg();
        const Vector hip = Pose().GetJointWorldPosition(kHip);
        Constraint(0, 0, 0).SetTargetPosition(Vector(hip.x, hip.y - below, hip.z, 1));
        Frame(kFrame);
        for (const std::int32_t j : {kHip, kKnee, kAnkle}) {
            EXPECT_TRUE(Finite(Pose().GetJoint(j)->local.rotation)) << j;
            const Vector p = Pose().GetJointWorldPosition(j);
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << j;
        }
        // Bone lengths kept.
        EXPECT_NEAR(0.4f, Distance(Pose().GetJointWorldPosition(kHip), Pose().GetJointWorldPosition(kKnee)), 1e-4f);
    }
}

TEST_F(IKTwoJointTest, ADisabledLimbConstraintLeavesThePose) {
    BuildLeg();
    const Vector ankle = Pose().GetJointWorldPosition(kAnkle);
    // About 0.6 from the hip and so within reach: an enabled constraint would visibly move the
    // ankle.
    Constraint(0, 0, 0).SetTargetPosition(Vector(ankle.x + 0.1f, ankle.y + 0.1f, ankle.z, 1));
    Constraint(0, 0, 0).SetEnabled(false);
    Frame(kFrame);
    EXPECT_LT(Distance(Pose().GetJointWorldPosition(kAnkle), ankle), 1e-6f);
}

TEST_F(IKTwoJointTest, TheEffectorTakesItsTargetRotation) {
    Build("version 3\njoints ankle\nlayer\nsolver 2 hip\nconstraint 2 1 ankle\n");  // position and rotation
    const Vector hip = Pose().GetJointWorldPosition(kHip);
    // The z offset takes the target out of the plane the leg is bent in, so the hip must swing
    // sideways too. The distance is sqrt(0.38) = 0.616, still within reach.
    const Vector target(hip.x + 0.1f, hip.y - 0.6f, hip.z + 0.1f, 1);
    const Quaternion turned = AboutX(0.7f);
    Constraint(0, 0, 0).SetTargetPosition(target);
    Constraint(0, 0, 0).SetTargetRotation(turned);
    Frame(kFrame);
    EXPECT_LT(Distance(Pose().GetJointWorldPosition(kAnkle), target), 1e-4f);
    // This is a world rotation, so the ankle's local turn has to make up for whatever the hip and
    // knee took on to reach the target.
    skeltest::ExpectSameRotation(Pose().GetJointWorldRotation(kAnkle), turned, 1e-4f);
}

class IKArmSolverTest : public IKFixture {};

// Upper arm and forearm lie in one line, so their cross product is zero and gives no plane to bend
// in. The limb turns as a whole: the target is 1.5 away, but the hand ends at the full length of
// 2, past it.
TEST_F(IKArmSolverTest, AStraightLimbOnlyAims) {
    Build("version 3\njoints hand\nlayer\nsolver 2 upper_arm\nconstraint 0 1 hand\n");
    const Vector a = Pose().GetJointWorldPosition(kUpperArm);
    Constraint(0, 0, 0).SetTargetPosition(Vector(a.x + 0.9f, a.y + 1.2f, a.z, 1));  // inside reach
    Frame(kFrame);
    EXPECT_LT(Distance(Pose().GetJointWorldPosition(kForearm), Vector(a.x + 0.6f, a.y + 0.8f, a.z, 1)), 1e-4f);
    EXPECT_LT(Distance(Pose().GetJointWorldPosition(kHand), Vector(a.x + 1.2f, a.y + 1.6f, a.z, 1)), 1e-4f);
}

TEST_F(IKArmSolverTest, AfterTheJointChainSolverTheLimbIsSolvedInTheSecondPass) {
    Build("version 3\njoints hand head\nlayer\nsolver 1 spine spine head\nconstraint 1 1 head\n"
          "solver 2 upper_arm\nconstraint 0 1 hand\n");
    // The role is what puts the limb in the later pass, so it is asserted before the result that
    // depends on it.
    ASSERT_EQ(IK::kIKRoleAfterMain, Solver(0, 1).GetRole());
    const Vector a = Pose().GetJointWorldPosition(kUpperArm);
    Constraint(0, 1, 0).SetTargetPosition(Vector(a.x + 0.9f, a.y + 1.2f, a.z, 1));
    Frame(kFrame);
    EXPECT_LT(Distance(Pose().GetJointWorldPosition(kHand), Vector(a.x + 1.2f, a.y + 1.6f, a.z, 1)), 1e-4f);
    // Disabled: neither pass moves the arm.
    const Vector hand = Pose().GetJointWorldPosition(kHand);
    Constraint(0, 1, 0).SetEnabled(false);
    // The new target is straight up at full reach. An arm still being solved would swing there
    // from its offset of (1.2, 1.6).
    Constraint(0, 1, 0).SetTargetPosition(Vector(a.x, a.y + 2.0f, a.z, 1));
    Frame(kFrame);
    EXPECT_LT(Distance(Pose().GetJointWorldPosition(kHand), hand), 1e-4f);
}

// The hand hangs from the forearm, so turning the forearm after the hand would carry the hand off
// its target. Both world rotations can only hold together if the forearm's is settled first.
TEST_F(IKArmSolverTest, OneJointSolvesItsRotationsInOrder) {
    Build("version 3\njoints hand\nlayer\nsolver 4 forearm\nconstraint 1 1 forearm\nconstraint 1 1 hand\n");
    // The hand turns 0.6 radians about y, a different axis from the forearm's, so one rotation
    // can't pass for the other.
    const Quaternion forearm = AboutX(0.5f), hand(0, std::sin(0.3f), 0, std::cos(0.3f));
    Constraint(0, 0, 0).SetTargetRotation(forearm);
    Constraint(0, 0, 1).SetTargetRotation(hand);
    Frame(kFrame);
    skeltest::ExpectSameRotation(Pose().GetJointWorldRotation(kForearm), forearm, 1e-5f);
    skeltest::ExpectSameRotation(Pose().GetJointWorldRotation(kHand), hand, 1e-5f);
}

class IKTwistTest : public IKFixture {
protected:
    // Builds a chain of three links, upper arm to hand, with the rotation goal on the last. Preset
    // lines go at the end of the data, after the constraint.
    void BuildTwist(int percent, const char* presets = "") {
        Build(std::string("version 3\njoints hand\nlayer\nsolver 3 upper_arm upper_arm forearm hand\ntwist ") +
              std::to_string(percent) + "\nconstraint 1 1 hand\n" + presets);
        ASSERT_EQ(1, controller_->GetLayerCount());
    }
    IK::TwistSolver& Twist() { return static_cast<IK::TwistSolver&>(Solver(0, 0)); }
    Quaternion Local(std::int32_t j) { return Pose().GetJoint(j)->local.rotation; }
};

struct TwistCase {
    int percent;
    float upper, forearm, hand;  // local turns about x, radians
};

class IKTwistShareTest : public IKTwistTest, public ::testing::WithParamInterface<TwistCase> {};

// Each link keeps the ratio's part of the twist that reaches it and hands the rest up; link 0
// takes what is left. At 50 percent the hand keeps 0.6 of 1.2, the forearm 0.3 of the remaining
// 0.6, and the upper arm the last 0.3. All turns are about x, so they add up to the target.
TEST_P(IKTwistShareTest, TheRatioSharesTheTwistUpTheChain) {
    const TwistCase& c = GetParam();
    const Quaternion target = AboutX(1.2f);
    BuildTwist(c.percent);
    EXPECT_FLOAT_EQ(float(c.percent) / 100.0f, Twist().GetTwistRatio());
    // Taken before the frame, so that the exact comparison at the end shows that no twist leaks
    // past the top of the chain.
    const Quaternion spine = Local(kSpine);
    Constraint(0, 0, 0).SetTargetRotation(target);
    Frame(kFrame);
    skeltest::ExpectSameRotation(Pose().GetJointWorldRotation(kHand), target, 1e-4f);
    skeltest::ExpectSameRotation(Local(kUpperArm), AboutX(c.upper), 1e-3f);
    skeltest::ExpectSameRotation(Local(kForearm), AboutX(c.forearm), 1e-3f);
    skeltest::ExpectSameRotation(Local(kHand), AboutX(c.hand), 1e-3f);
    skeltest::ExpectSameRotation(Local(kSpine), spine, 0.0f);  // above link 0
}

INSTANTIATE_TEST_SUITE_P(Ratios, IKTwistShareTest,
                         ::testing::Values(TwistCase{100, 0, 0, 1.2f},  // the hand takes it all
                                           TwistCase{0, 1.2f, 0, 0},    // handed on to link 0
                                           TwistCase{50, 0.3f, 0.3f, 0.6f}));

TEST_F(IKTwistTest, APresetAxisFiltersAnAncestorsShare) {
    // The upper arm may turn about z only: the x twist stays with the forearm.
    BuildTwist(0, "item upper_arm 0 0 1\nitem forearm 1 1 1\npreset z_only 0 2\n");
    // The preset is applied and given a frame before the target is set, so the twist is solved
    // with the axes already in place.
    controller_->ApplyPresetByName(FixedName::fromText("z_only"), 0.0f);
    Frame(kFrame);
    const Quaternion target = AboutX(0.8f);
    Constraint(0, 0, 0).SetTargetRotation(target);
    Frame(kFrame);
    // At ratio 0 without the preset, the upper arm would take the whole turn, as in the 0 percent
    // case above.
    skeltest::ExpectSameRotation(Local(kUpperArm), Quaternion(), 1e-4f);
    skeltest::ExpectSameRotation(Local(kForearm), target, 1e-4f);
    skeltest::ExpectSameRotation(Pose().GetJointWorldRotation(kHand), target, 1e-4f);
}

TEST_F(IKTwistTest, AMetTargetRunsNoApproachStep) {
    BuildTwist(50);
    Constraint(0, 0, 0).SetTargetRotation(Quaternion());
    Frame(kFrame);
    EXPECT_EQ(0, Twist().GetLastSteps());
    skeltest::ExpectSameRotation(Pose().GetJointWorldRotation(kHand), Quaternion(), 1e-5f);
    // The second target shows that the step count follows the latest solve, and that the zero
    // above was not just a counter that never moves.
    Constraint(0, 0, 0).SetTargetRotation(AboutX(2.0f));
    Frame(kFrame);
    EXPECT_GT(Twist().GetLastSteps(), 0);
    skeltest::ExpectSameRotation(Pose().GetJointWorldRotation(kHand), AboutX(2.0f), 1e-4f);
}

TEST_F(IKArmSolverTest, TheRootSolverLeavesTheRootWithoutRootAdjust) {
    Build("version 3\njoints hand\nlayer\nsolver 0 root\nconstraint 2 1 root\n");
    ASSERT_EQ(1, controller_->GetLayerCount());
    // The cast relies on "solver 0" being the first solver in the data above.
    auto& root = static_cast<IK::RootSolver&>(Solver(0, 0));
    IK::IKConstraint& pose = Constraint(0, 0, 0);
    pose.SetTargetPosition(Vector(0.5f, 0.25f, -1, 1));
    pose.SetTargetRotation(AboutX(0.4f));
    Frame(kFrame);
    // The constraint is enabled and its target is away from the origin, yet the frame alone must
    // not move the root.
    EXPECT_LT(Distance(Pose().GetJointWorldPosition(kRoot), Vector(0, 0, 0, 1)), 1e-6f);
    // Moved by hand: translation and rotation both taken, the joints below follow.
    ASSERT_TRUE(root.MoveRoot(pose));
    EXPECT_LT(Distance(Pose().GetJointWorldPosition(kRoot), Vector(0.5f, 0.25f, -1, 1)), 1e-5f);
    // The spine adds no turn of its own, so its world rotation is the one the root was given.
    skeltest::ExpectSameRotation(Pose().GetJointWorldRotation(kSpine), AboutX(0.4f), 1e-5f);
    // A target that is not a number leaves the root where it is.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    pose.SetTargetPosition(Vector(nan, 0, 0, 1));
    EXPECT_FALSE(root.MoveRoot(pose));
    // Only x was NaN, but the move is refused as a whole: y and z also keep their earlier values
    // instead of going to 0.
    EXPECT_LT(Distance(Pose().GetJointWorldPosition(kRoot), Vector(0.5f, 0.25f, -1, 1)), 1e-5f);
    EXPECT_EQ(1, Reports("root target is not a number"));
}

}  // namespace
