// Look-at constraints on the arm's head (aim z, up y): limits and the maximum angle, the
// trapezoid speed profile and its states, the dead zone and the followers' point, looking
// straight ahead without a point, fades, passive followers, and refused or damaged data.
#include "IKTestSupport.h"

#include <Kiva/Engine/Fw/SceneObject/ik/IKLookAt.h>

#include <cmath>

namespace {

using namespace iktest;

constexpr std::int32_t kFrame = 10000;  // 1/30 s
constexpr float kDegree = 3.1415927f / 180.0f;

float AngleOf(const Quaternion& q) { return 2.0f * std::acos(std::min(1.0f, std::fabs(q.w))); }

// Yaw +-60, pitch +-30, dead zone +-10, a turn of 1 s with 0.2 s to speed up and to slow down.
const char* const kLimits = "lookat 30 -30 60 -60 10 -10 10 -10 30 6 6\n";

class IKLookAtTest : public IKFixture {
protected:
    IK::LookAt& BuildLookAt(const std::string& lines = kLimits, const char* joint = "head") {
        Build(std::string("version 3\njoints hand head\nlayer\nsolver 4 head\nconstraint 5 60000001 ") + joint +
              " head\n" + lines);
        return static_cast<IK::LookAt&>(Constraint(0, 0, 0));
    }
    // Updates and the post-solve pass of the look-at (which ends the frame's point).
    void Step(IK::LookAt& c, std::int32_t ticks = kFrame) {
        Pose().Refresh(ticks);
        Layer(0).UpdateSolvers(&ticks);
        c.PostSolve();
    }
    // A point 5 m from the head at yaw degrees (about y, from +z toward +x).
    Vector At(float yawDegrees, float up = 0.0f) {
        const Vector h = Pose().GetJointWorldPosition(kHead);
        return Vector(h.x + 5 * std::sin(yawDegrees * kDegree), h.y + up, h.z + 5 * std::cos(yawDegrees * kDegree), 1);
    }
    // Seconds until the look settles, pointing at p every frame.
    float Follow(IK::LookAt& c, const Vector& p, float limit = 5.0f, std::vector<int>* states = nullptr) {
        for (int frame = 1; frame <= int(limit * 30); ++frame) {
            c.SetReferencePoint(p);
            Step(c);
            if (states && (states->empty() || states->back() != c.GetState())) states->push_back(c.GetState());
            if (c.GetState() == IK::LookAt::kIdle) return float(frame) / 30.0f;
        }
        return -1.0f;
    }
};

TEST_F(IKLookAtTest, LimitsComeFromTheDescriptorAndCapTheTurn) {
    IK::LookAt& c = BuildLookAt();
    const IK::LookAtLimits& L = c.GetLoadedLimits();
    EXPECT_NEAR(-30 * kDegree, L.lower.x, 1e-6f);  // about the side axis x, stored negated
    EXPECT_NEAR(30 * kDegree, L.upper.x, 1e-6f);
    EXPECT_NEAR(60 * kDegree, L.upper.y, 1e-6f);
    EXPECT_NEAR(-60 * kDegree, L.lower.y, 1e-6f);
    EXPECT_NEAR(10 * kDegree, L.rangeUpper.x, 1e-6f);
    EXPECT_NEAR(-10 * kDegree, L.rangeLower.y, 1e-6f);
    EXPECT_EQ(0.0f, L.upper.z);
    EXPECT_NEAR(1.0f, L.turnTime, 1e-6f);
    EXPECT_NEAR(0.2f, L.accelerationTime, 1e-6f);
    // The whole yaw range at its maximum speed takes 0.8 s.
    EXPECT_NEAR(120 * kDegree / 0.8f, L.maximumSpeed.y, 1e-4f);
    EXPECT_NEAR(L.maximumSpeed.y / 0.2f, L.acceleration.y, 1e-3f);
    EXPECT_NEAR(-L.maximumSpeed.y / 0.2f, L.deceleration.y, 1e-3f);
    EXPECT_NEAR(60 * kDegree, c.GetMaxAngle(), 1e-6f);
    EXPECT_NEAR(0.0f, c.GetCurrentAngles().y, 1e-6f);

    // Far to the side: the look stops at 60 degrees and so does the aim.
    EXPECT_GT(Follow(c, At(100)), 0.0f);
    EXPECT_NEAR(60 * kDegree, std::fabs(c.GetCurrentAngles().y), 1e-3f);
    EXPECT_NEAR(60 * kDegree, AngleOf(c.GetTargetRotation()), 2e-3f);
    // A cut-scene narrows the active limits: the maximum angle follows.
    c.GetActiveLimits().upper.y = 20 * kDegree;
    c.GetActiveLimits().lower.y = -20 * kDegree;
    c.GetActiveLimits().upper.x = c.GetActiveLimits().lower.x = 0;
    c.UpdateMaxAngle();
    EXPECT_NEAR(20 * kDegree, c.GetMaxAngle(), 1e-6f);
}

TEST_F(IKLookAtTest, AWholeRangeTurnTakesTheTurnTimeAndPassesEveryState) {
    IK::LookAt& c = BuildLookAt();
    ASSERT_GT(Follow(c, At(-100)), 0.0f);
    const float from = c.GetCurrentAngles().y;
    ASSERT_NEAR(60 * kDegree, std::fabs(from), 1e-3f);
    std::vector<int> states;
    const float seconds = Follow(c, At(100), 5.0f, &states);
    EXPECT_NEAR(1.0f, seconds, 0.1f);
    EXPECT_NEAR(-from, c.GetCurrentAngles().y, 2e-3f);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 0}), states);
}

TEST_F(IKLookAtTest, APointThatComesBackWhileSlowingDownSpeedsUpAgain) {
    IK::LookAt& c = BuildLookAt();
    int frames = 0;
    while (c.GetState() != IK::LookAt::kDecelerating && frames++ < 90) {
        c.SetReferencePoint(At(50));
        Step(c);
    }
    ASSERT_EQ(IK::LookAt::kDecelerating, c.GetState());
    c.SetReferencePoint(At(-50));
    Step(c);
    EXPECT_EQ(IK::LookAt::kAccelerating, c.GetState());
    EXPECT_GT(Follow(c, At(-50)), 0.0f);
    EXPECT_NEAR(c.ComputeLookAngles(At(-50)).y, c.GetCurrentAngles().y, 2e-3f);
}

TEST_F(IKLookAtTest, InsideTheDeadZoneTheHeadStaysAndTheFollowersLook) {
    IK::LookAt& c = BuildLookAt(std::string(kLimits) + "follower 60000001 hand hand 0 0 0 0\n");
    ASSERT_EQ(1, c.GetFollowerCount());
    ASSERT_NE(nullptr, c.GetFollower(0));
    for (float yaw : {5.0f, -8.0f, 3.0f}) {
        SCOPED_TRACE(yaw);
        c.SetReferencePoint(At(yaw, 0.3f));
        Step(c);
        EXPECT_EQ(IK::LookAt::kIdle, c.GetState());
        EXPECT_EQ(0.0f, c.GetCurrentAngles().y);
        EXPECT_EQ(0.0f, c.GetCurrentAngles().x);
        // The followers' point lies in the point's direction from the head.
        const Vector h = Pose().GetJointWorldPosition(kHead);
        const Vector f = c.GetFollowerPoint();
        const Vector p = At(yaw, 0.3f);
        const float a = std::atan2(f.x - h.x, f.z - h.z), b = std::atan2(p.x - h.x, p.z - h.z);
        EXPECT_NEAR(b, a, 1e-4f);
    }
}

TEST_F(IKLookAtTest, WithoutAPointTheHeadTurnsBackStraightAhead) {
    IK::LookAt& c = BuildLookAt();
    ASSERT_GT(Follow(c, At(40)), 0.0f);
    ASSERT_NEAR(40 * kDegree, std::fabs(c.GetCurrentAngles().y), 2e-3f);
    int frames = 0;
    do Step(c);
    while (c.GetState() != IK::LookAt::kIdle && ++frames < 150);
    EXPECT_NEAR(0.0f, c.GetCurrentAngles().y, 2e-3f);
    EXPECT_EQ(c.GetReferencePoint().z, Pose().GetJointWorldPosition(kHead).z + 1.0f);
}

// An active follower takes its aim as the joint's rotation after the solve.
TEST_F(IKLookAtTest, AnActiveFollowerTurnsItsJointOntoItsAim) {
    IK::LookAt& c = BuildLookAt(std::string(kLimits) + "follower 60000001 hand hand 0 0 0 0\n");
    IK::LookAtJoint* f = c.GetFollower(0);
    ASSERT_NE(nullptr, f);
    EXPECT_FALSE(f->IsPassive());
    c.SetReferencePoint(At(8));
    std::int32_t ticks = kFrame;
    Pose().Refresh(ticks);
    Layer(0).UpdateSolvers(&ticks);
    const Quaternion aim = f->GetTargetRotation();
    EXPECT_GT(AngleOf(aim), 0.01f);
    c.PostSolve();
    const Quaternion q = Pose().GetJointWorldRotation(kHand);
    const float dot = q.x * aim.x + q.y * aim.y + q.z * aim.z + q.w * aim.w;
    EXPECT_NEAR(1.0f, std::fabs(dot), 1e-5f);
    EXPECT_FALSE(c.GetFlags() & IK::LookAt::kPointGiven);  // the frame's point is spent
}

TEST_F(IKLookAtTest, FadeOutFreezesTheAnglesAndFadesTheFollowers) {
    IK::LookAt& c = BuildLookAt(std::string(kLimits) + "follower 60000001 hand hand 0 0 0 0\n");
    for (int i = 0; i < 10; ++i) {
        c.SetReferencePoint(At(50));
        Step(c);
    }
    const Vector frozen = c.GetCurrentAngles();
    ASSERT_GT(std::fabs(frozen.y), 0.0f);
    c.FadeOut(0.5f);
    EXPECT_TRUE(c.GetFollower(0)->IsFadingOut());
    for (int i = 0; i < 10; ++i) {
        c.SetReferencePoint(At(50));
        Step(c);
        EXPECT_EQ(frozen.y, c.GetCurrentAngles().y);
    }
    // Back at the animated pose and switched off after the fade.
    for (int i = 0; i < 6; ++i) Step(c);
    EXPECT_FALSE(c.IsEnabled());
    EXPECT_FALSE(c.GetFollower(0)->IsEnabled());
}

TEST_F(IKLookAtTest, APassiveFollowerMovesWithItsReferenceByTheWeightWithinItsLimits) {
    const struct {
        float weight, limit;
        float x, y;
    } cases[] = {{0.0f, 10, 0, 1}, {0.5f, 10, 1 - std::sqrt(2.0f), 0}, {0.5f, 0.1f, -0.1f, 0.9f}, {1.0f, 10, 0, -1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.weight);
        SCOPED_TRACE(k.limit);
        const std::string follower = "follower 60000010 head upper_arm " + std::to_string(k.limit) + " " +
                                     std::to_string(k.limit) + " " + std::to_string(k.limit) + " " +
                                     std::to_string(k.weight) + "\n";
        IK::LookAt& c = BuildLookAt(std::string(kLimits) + follower, "spine");
        IK::LookAtJoint* f = c.GetFollower(0);
        ASSERT_NE(nullptr, f);
        EXPECT_TRUE(f->IsPassive());
        EXPECT_FALSE(f->IsMirrored());
        Step(c);
        // The solve turns the upper arm a quarter turn about z.
        Pose().SetJointRotation(kUpperArm, Quaternion(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)));
        c.PostSolve();
        const Vector t = Pose().GetJoint(kHead)->local.translation;
        EXPECT_NEAR(k.x, t.x, 1e-4f);
        EXPECT_NEAR(k.y, t.y, 1e-4f);
        EXPECT_NEAR(0.0f, t.z, 1e-5f);
    }
}

TEST_F(IKLookAtTest, RefusedAndMissingPartsMakeNothingAndAreSkipped) {
    Build("version 3\njoints hand head\nlayer\nsolver 4 head\nconstraint 5 30000001 head head\n" + std::string(kLimits));
    EXPECT_EQ(0, Solver(0, 0).GetCount());
    EXPECT_EQ(1, Reports("look-at on \"head\" aims along axis 3: no constraint made"));

    // Followers that cannot be made stay null entries that every operation passes over.
    IK::LookAt& c = BuildLookAt(std::string(kLimits) + "follower 60000001 wrist head 0 0 0 0\n" +
                                "follower 30000001 hand head 0 0 0 0\nfollower 60000001 hand head 0 0 0 0\n");
    ASSERT_EQ(3, c.GetFollowerCount());
    EXPECT_EQ(nullptr, c.GetFollower(0));
    EXPECT_EQ(nullptr, c.GetFollower(1));
    ASSERT_NE(nullptr, c.GetFollower(2));
    EXPECT_EQ(1, Reports("follower \"wrist\" is not in the layer's pose buffer"));
    c.FadeIn(0.2f);
    c.EnableAt(0.1f, Vector(0, 0, 0, 1), Quaternion(0, 0, 0, 1));
    c.SetReferencePoint(At(20));
    Step(c);
    c.DrawDebug(1);
    c.FadeOut(0.1f);
    Step(c);
    EXPECT_TRUE(c.GetFollower(2)->IsFadingOut() || !c.GetFollower(2)->IsEnabled());
}

TEST_F(IKLookAtTest, TimesThatGiveInfiniteSpeedsTurnAtOnce) {
    IK::LookAt& c = BuildLookAt("lookat 30 -30 60 -60 10 -10 10 -10 6 6 6\n");  // 2 x 6 - 6 - 6 = 0
    EXPECT_EQ(1, Reports("give an infinite speed: it turns at once"));
    c.SetReferencePoint(At(40));
    Step(c);
    EXPECT_NEAR(c.ComputeLookAngles(At(40)).y, c.GetCurrentAngles().y, 1e-5f);
    EXPECT_EQ(IK::LookAt::kIdle, c.GetState());
    EXPECT_FALSE(std::isnan(c.GetTargetRotation().w));
}

}  // namespace

namespace {

// What cut-scene clips reach through the constraint interface: named angle sets replace the
// active limits pair by pair, RestoreLimits brings back the loaded ones, and the flag bits and
// weight are kept as set.
TEST_F(IKLookAtTest, AngleSetsByNameAndTheirRestore) {
    IK::LookAt& look = BuildLookAt(std::string(kLimits) + "angles narrow 20 -20 40 -40\nangles pitch 0 0 10 -10\n");
    ISO::IIKConstraint& c = look;
    EXPECT_TRUE(c.ApplyAngleSet(FixedName::fromText("narrow")));
    const IK::LookAtLimits& A = look.GetActiveLimits();
    EXPECT_NEAR(-20 * kDegree, A.lower.x, 1e-6f);
    EXPECT_NEAR(20 * kDegree, A.upper.x, 1e-6f);
    EXPECT_NEAR(40 * kDegree, A.upper.y, 1e-6f);
    EXPECT_NEAR(-40 * kDegree, A.lower.y, 1e-6f);
    EXPECT_NEAR(40 * kDegree, look.GetMaxAngle(), 1e-6f);
    // A pair of zeros leaves its axis alone.
    EXPECT_TRUE(c.ApplyAngleSet(FixedName::fromText("pitch")));
    EXPECT_NEAR(20 * kDegree, A.upper.x, 1e-6f);
    EXPECT_NEAR(10 * kDegree, A.upper.y, 1e-6f);
    EXPECT_NEAR(20 * kDegree, look.GetMaxAngle(), 1e-6f);
    EXPECT_FALSE(c.ApplyAngleSet(FixedName::fromText("none")));
    EXPECT_NEAR(10 * kDegree, A.upper.y, 1e-6f);
    c.RestoreLimits();
    EXPECT_NEAR(30 * kDegree, A.upper.x, 1e-6f);
    EXPECT_NEAR(-60 * kDegree, A.lower.y, 1e-6f);
    EXPECT_NEAR(60 * kDegree, look.GetMaxAngle(), 1e-6f);

    c.SetFlags(0x4000 | 0x8000, true);
    EXPECT_EQ(0xC000u, c.GetFlags() & 0xC000u);
    c.SetFlags(0x4000, false);
    EXPECT_EQ(0x8000u, c.GetFlags() & 0xC000u);
    EXPECT_EQ(1.0f, c.GetWeight());
    c.SetWeight(0.25f);
    EXPECT_EQ(0.25f, c.GetWeight());

    ISO::IIKController& controller = *controller_;
    EXPECT_EQ(0.0f, controller.GetReleaseDistance());
    controller.SetReleaseDistance(0.5f);
    EXPECT_EQ(0.5f, controller.GetReleaseDistance());
}

}  // namespace
