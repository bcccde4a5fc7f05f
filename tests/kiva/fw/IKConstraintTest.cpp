// The IK constraints over the arm skeleton: creation from data and code, target tracking,
// fades and blends, the rotation rules and resync. Frames here refresh the pose and update
// the solvers without solving, so the joints stay where the animation put them.
#include "IKTestSupport.h"

#include <cmath>
#include <limits>

namespace {

using namespace iktest;

const char* const kConstraints = R"(version 3
joints hand head
layer
solver 1 spine spine upper_arm forearm hand
constraint 0 0 hand
constraint 1 0 upper_arm
constraint 2 0 forearm
constraint 0 2 head
constraint 0 8000000 hand
constraint 3 30000001 hand head
constraint 0 1 nope
)";

class IKConstraintTest : public IKFixture {
protected:
    void SetUp() override {
        IKFixture::SetUp();
        Build(kConstraints);
        ASSERT_EQ(1, controller_->GetLayerCount());
    }
    void Step(float seconds) {
        const std::int32_t ticks = std::int32_t(std::lround(seconds * kTicksPerSecond));
        Pose().Refresh(ticks);
        Layer(0).UpdateSolvers(&ticks);
    }
    IK::IKConstraint& Position() { return Constraint(0, 0, 0); }
    IK::IKConstraint& Rotation() { return Constraint(0, 0, 1); }
    IK::IKConstraint& PoseGoal() { return Constraint(0, 0, 2); }
    IK::IKConstraint& Tracking() { return Constraint(0, 0, 3); }
};

TEST_F(IKConstraintTest, MadeFromDataByKindAndFlags) {
    // Bit 27, a direction aiming along axis 3 (no such axis) and a joint the skeleton lacks
    // make nothing.
    ASSERT_EQ(4, Solver(0, 0).GetCount());
    EXPECT_EQ(1, Reports("direction on \"hand\" aims along axis 3: no constraint made"));
    EXPECT_EQ(1, Reports("joint \"nope\" is not in the layer's pose buffer"));
    struct Case {
        IK::IKConstraint* c;
        std::int32_t kind, node;
        bool enabled, tracking, position, rotation, held;
    } cases[] = {
        {&Position(), 0, kHand, false, false, true, false, false},
        {&Rotation(), 1, kUpperArm, false, false, false, true, false},
        {&PoseGoal(), 2, kForearm, false, false, true, true, true},
        {&Tracking(), 0, kHead, false, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(c.kind, c.c->GetKind());
        EXPECT_EQ(c.node, c.c->GetNodeIndex());
        EXPECT_EQ(Pose().JointIndexOfNode(c.node), c.c->GetJointIndex());
        EXPECT_EQ(c.enabled, c.c->IsEnabled());
        EXPECT_EQ(c.tracking, c.c->IsTrackingOwnJoint());
        EXPECT_EQ(c.position, c.c->AffectsPosition());
        EXPECT_EQ(c.rotation, c.c->AffectsRotation());
        EXPECT_EQ(c.held, c.c->IsRotationHeld());
    }
    IK::IKLayer* layer = &Layer(0);
    for (std::int32_t kind : {3, 4, 5, 6, 7, 8, -1}) EXPECT_EQ(nullptr, IK::IKConstraint::CreateConstraint(layer, 0, 0, kind));
    std::unique_ptr<IK::IKConstraint> made(IK::IKConstraint::CreateConstraint(layer, kHand, kHand, 2));
    ASSERT_TRUE(made);
    EXPECT_EQ(IK::IKConstraint::kAffectsPosition | IK::IKConstraint::kAffectsRotation | IK::IKConstraint::kRotationHeld,
              made->GetFlags());
}

TEST_F(IKConstraintTest, DisabledConstraintsStillFollowTheirJoint) {
    sk_->GetPose(kSpine)->translation = Vector(0, 2, 0, 1);
    Step(0.1f);
    EXPECT_FALSE(Tracking().IsEnabled());
    skeltest::ExpectNear(Tracking().GetTargetPosition(), Vector(0, 3, 0, 1));
    sk_->SkeletonMatrix().makeTranslation(sk_->SkeletonMatrix(), Vector(5, 0, 0, 1));
    Step(0.1f);
    skeltest::ExpectNear(Tracking().GetTargetPosition(), Vector(5, 3, 0, 1));
    // In model space the target is where the joint is.
    skeltest::ExpectNear(Tracking().GetModelTargetPosition(), Vector(0, 3, 0, 1));
    // Without tracking nothing moves the target.
    skeltest::ExpectNear(Position().GetTargetPosition(), Vector(0, 0, 0, 1));
}

TEST_F(IKConstraintTest, FadeInTravelsFromTheAnimatedPoseToTheGoal) {
    const Vector start = Pose().GetJointWorldPosition(kHand);
    const Vector goal(4, 2, 1, 1);
    Position().FadeIn(0.5f);
    EXPECT_TRUE(Position().IsEnabled());
    const struct {
        float at, remaining, share;
    } expected[] = {{0.125f, 0.375f, 0.25f}, {0.25f, 0.25f, 0.5f}, {0.375f, 0.125f, 0.75f}, {0.5f, 0.0f, 1.0f},
                    {0.625f, 0.0f, 1.0f}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.at);
        Position().SetTargetPosition(goal);
        Step(0.125f);
        EXPECT_NEAR(e.remaining, Position().GetRemainingBlendTime(), 1e-5f);
        const Vector t = Position().GetTargetPosition();
        EXPECT_NEAR(start.x + (goal.x - start.x) * e.share, t.x, 1e-4f);
        EXPECT_NEAR(start.y + (goal.y - start.y) * e.share, t.y, 1e-4f);
    }
}

TEST_F(IKConstraintTest, FadeOutAndFadeInRules) {
    // Out of a disabled constraint: nothing.
    Position().FadeOut(0.3f);
    EXPECT_FALSE(Position().IsFadingOut());
    // Out then in within one frame: kept enabled, no blend.
    Position().SetEnabled(true);
    Position().FadeOut(0.3f);
    EXPECT_TRUE(Position().IsFadingOut());
    Position().FadeIn(0.2f);
    EXPECT_FALSE(Position().IsFadingOut());
    EXPECT_TRUE(Position().IsEnabled());
    EXPECT_EQ(0.0f, Position().GetRemainingBlendTime());
    // A second FadeOut does not restart the first; the fade ends disabled.
    Position().FadeOut(0.3f);
    Step(0.1f);
    Position().FadeOut(0.3f);
    EXPECT_NEAR(0.2f, Position().GetRemainingBlendTime(), 1e-5f);
    Step(0.1f);
    EXPECT_TRUE(Position().IsEnabled());
    Step(0.1f);
    EXPECT_FALSE(Position().IsEnabled());
    EXPECT_FALSE(Position().IsFadingOut());
    // SetEnabled (false) during a fade keeps the fading bit: a later SetEnabled (true) is undone.
    Rotation().SetEnabled(true);
    Rotation().FadeOut(1.0f);
    Rotation().SetEnabled(false);
    EXPECT_TRUE(Rotation().IsFadingOut());
    EXPECT_EQ(0.0f, Rotation().GetRemainingBlendTime());
    Rotation().SetEnabled(true);
    Step(0.01f);
    EXPECT_FALSE(Rotation().IsEnabled());
    // The pose kind fades both channels and ends with both.
    PoseGoal().SetEnabled(true);
    PoseGoal().FadeOut(0.2f);
    Step(0.1f);
    EXPECT_TRUE(PoseGoal().IsEnabled() && PoseGoal().IsFadingOut());
    Step(0.1f);
    EXPECT_FALSE(PoseGoal().IsEnabled());
}

TEST_F(IKConstraintTest, TargetRotationRules) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Quaternion in, stored;
    } cases[] = {
        {Quaternion(0, 0, 0, 1.0000001f), Quaternion(0, 0, 0, 1)},
        {Quaternion(0.2f, 0.3f, 1.5f, 0.1f), Quaternion(0, 0, 1, 0)},
        {Quaternion(-1.5f, 0.3f, -1.0f, 0.1f), Quaternion(-1, 0, 0, 0)},
        {Quaternion(0.6f, 0, 0, 0.8f), Quaternion(0.6f, 0, 0, 0.8f)},
        {Quaternion(nan, 0, 0, 1), Quaternion(0.6f, 0, 0, 0.8f)},  // not stored
    };
    for (IK::IKConstraint* c : {&Rotation(), &PoseGoal()}) {
        for (const Case& k : cases) {
            c->SetTargetRotation(k.in);
            const Quaternion q = c->GetTargetRotation();
            EXPECT_EQ(k.stored.x, q.x);
            EXPECT_EQ(k.stored.y, q.y);
            EXPECT_EQ(k.stored.z, q.z);
            EXPECT_EQ(k.stored.w, q.w);
        }
    }
    EXPECT_EQ(2, Reports("not a number was not stored"));
    // A position constraint keeps no rotation, a rotation constraint no position.
    Position().SetTargetRotation(Quaternion(0.6f, 0, 0, 0.8f));
    EXPECT_EQ(1.0f, Position().GetTargetRotation().w);
    Rotation().SetTargetPosition(Vector(3, 3, 3, 1));
    skeltest::ExpectNear(Rotation().GetTargetPosition(), Vector(0, 0, 0, 1));
}

TEST_F(IKConstraintTest, TargetJointsAndResync) {
    // An absent node keeps the target's x and z and takes the joint's height.
    EXPECT_EQ(-1, Position().SetPositionTargetJoint(true, true, 99));
    Position().SetTargetPosition(Vector(7, 7, 7, 1));
    Step(0.1f);
    skeltest::ExpectNear(Position().GetTargetPosition(), Vector(7, 1, 7, 1));
    // A target joint: both channels follow the later call's joint.
    EXPECT_EQ(Pose().JointIndexOfNode(kHead), PoseGoal().SetPositionTargetJoint(true, false, kHead));
    EXPECT_TRUE(PoseGoal().IsTrackingTargetJoint());
    Step(0.1f);
    skeltest::ExpectNear(PoseGoal().GetTargetPosition(), Pose().GetJointWorldPosition(Pose().JointIndexOfNode(kHead)));
    // Reset drops the target joint and takes the joint's own pose.
    PoseGoal().Reset();
    Step(0.1f);
    EXPECT_FALSE(PoseGoal().IsTrackingTargetJoint());
    EXPECT_EQ(-1, PoseGoal().GetTargetJointIndex());
    skeltest::ExpectNear(PoseGoal().GetTargetPosition(), Pose().GetJointWorldPosition(kForearm));
    EXPECT_FALSE(PoseGoal().GetFlags() & IK::IKConstraint::kResyncPending);
    // EnableAt places both channels and blends from there.
    PoseGoal().EnableAt(0.5f, Vector(1, 2, 3, 1), Quaternion(0, 0, 1, 0));
    EXPECT_TRUE(PoseGoal().IsEnabled());
    skeltest::ExpectNear(PoseGoal().GetTargetPosition(), Vector(1, 2, 3, 1));
    EXPECT_EQ(0.5f, PoseGoal().GetRemainingBlendTime());
}

class RecordingObserver : public ISO::IIKConstraintObserver {
public:
    void OnUpdate(ISO::IIKConstraint* c, const std::int32_t* ticks) override {
        seen = c;
        lastTicks = *ticks;
    }
    ISO::IIKConstraint* seen = nullptr;
    std::int32_t lastTicks = 0;
};

TEST_F(IKConstraintTest, AnObserverSeesEveryUpdate) {
    RecordingObserver observer;
    Rotation().SetObserver(&observer);
    Step(0.5f);
    EXPECT_EQ(&Rotation(), observer.seen);
    EXPECT_EQ(150000, observer.lastTicks);
    Rotation().SetObserver(nullptr);
}

}  // namespace
