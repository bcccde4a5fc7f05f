// The look-at solver on a spine, neck and head: following a target at once or with its driven
// motion, the dead zone, the yaw wrap behind the back, per-joint delays over the sample
// history, ancestors' offsets, pose transitions, smoothing, stopping, the host's limits and
// poses (with the mends for negative delays and indices, zero limits and inverted re-target
// intervals) and the debug view.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Kinet/IKDynamics/LookAtIKObject.h>

#include "IKKindsTestSupport.h"

namespace {

using namespace iktest;
using IKD::LookAtIKObject;

// One step is a thirtieth of a second, so a half-second blend lasts 15 steps and 180 degrees per
// second is 6 degrees a step.
constexpr float kStep = 1.0f / 30.0f;
constexpr float kRad = 3.14159265f / 180.0f;

// A straight column: the joint offsets add up to 1.0 for the spine, 1.3 for the neck and 1.5 for
// the head, which is the height Seen aims from. With no rotations at rest, any yaw read later
// comes from the solver.
struct Body : phytest::SkeletonDouble {
    Body() {
        root = AddJoint("root", -1, Vector(0, 0, 0, 1));
        spine = AddJoint("spine", root, Vector(0, 1, 0, 1));
        neck = AddJoint("neck", spine, Vector(0, 0.3f, 0, 1));
        head = AddJoint("head", neck, Vector(0, 0.2f, 0, 1));
        for (const Joint& j : joints) rest.push_back(j.translation);
    }
    // Starts at joint 1, so the root keeps whatever transform it has. The others go back to the
    // translations recorded in the constructor.
    void Rest() {
        Matrix44 identity;
        identity.setIdentity();
        for (int j = 1; j < int(joints.size()); ++j) SetJointTransform(j, identity, rest[std::size_t(j)]);
    }
    // The turn about y of a joint's world (or local) rotation.
    float WorldYaw(int j) {
        Matrix44 m;
        GetJointWorldMatrix(&m, j);
        // Row 2 is the joint's z axis after rotation. A turn of a about y takes it to (sin a, 0,
        // cos a), so atan2(x, z) gives a back, signed and in radians.
        return std::atan2(m.row[2].x, m.row[2].z);
    }
    float LocalYaw(int j) {
        const Matrix44 m = Local(j);
        return std::atan2(m.row[2].x, m.row[2].z);
    }
    int root, spine, neck, head;
    std::vector<Vector> rest;
};

// A point at the eye's height (1.5) seen at the yaw and pitch (degrees; left and down positive).
Vector Seen(float yaw, float pitch = 0.0f) {
    // The point lies at distance 1 from (0, 1.5, 0). Yaw 30 gives x = 0.5 and z = 0.87; pitch 20
    // lowers y to 1.5 - 0.34 = 1.16.
    const float y = yaw * kRad, p = pitch * kRad;
    return Vector(std::sin(y) * std::cos(p), 1.5f - std::sin(p), std::cos(y) * std::cos(p), 1);
}

class LookAtTest : public phytest::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // The re-target interval is drawn at random, so a fixed seed makes a test's draws
        // repeatable.
        K::SeedRandom(55);
    }
    // Neck (left pose 30 degrees about y) and head (left pose 20 degrees, the given delay).
    static std::vector<phbtest::LookAtJointFields> Chain(std::int32_t headDelay = 0) {
        // The second index picks the y component, in degrees. Pose 1 reads back as kLeft and pose
        // 4 as kRight, in radians. The neck comes first, so it is chain joint 0 and the head chain
        // joint 1.
        phbtest::LookAtJointFields neck, head;
        neck.joint = "neck", neck.poses[1][1] = 30, neck.poses[4][1] = -30;
        head.joint = "head", head.poses[1][1] = 20, head.poses[4][1] = -20, head.delay = headDelay;
        return {neck, head};
    }
    void Start(LookAtIKObject& o, phytest::SkeletonDouble& skeleton, const phbtest::LookAtFields& f = {},
               const std::vector<phbtest::LookAtJointFields>& chain = Chain()) {
        // Initialize receives a pointer into the image's bytes, so the image is held by the
        // fixture and not by this call.
        images.emplace_back();
        IKImage& image = images.back();
        image.Begin();
        std::vector<std::size_t> at;
        // The joint records go in first because the look-at record is written from their
        // positions; Finish then gets the position of that record.
        for (const auto& c : chain) at.push_back(phbtest::WriteLookAtJoint(image.w, c));
        const std::size_t r = phbtest::WriteLookAt(image.w, f, at);
        image.Finish({r});
        ASSERT_TRUE(image.Check());
        ASSERT_TRUE(o.Initialize({image.Bytes().data() + r, 1.0f, &skeleton, nullptr}));
        o.SetJoints(&skeleton);
        o.SetInstanceWeight(1.0f);
    }
    // One frame as a host would run it. The animation's pose is restored first, because the solver
    // turns the joints from the pose it finds; without that, the last frame's turn would still be
    // in the joints and the expected angles would not hold.
    void Step(LookAtIKObject& o, Body& skeleton) {
        skeleton.Rest();
        o.PreStep();
        o.Step(kStep);
        o.PostStep();
    }
    std::vector<IKImage> images;
    Body body;
};

TEST_F(LookAtTest, TheRecordAndTheFirstStep) {
    LookAtIKObject look;
    phbtest::LookAtFields f;
    f.options = true, f.optionBits = 0x1F, f.centreEase = 0.5f, f.nearAcceleration = 90, f.reversalMode = 2;
    f.reversalValue = -30, f.deadZone[0] = 0.1f, f.retargetMax = 10, f.retargetMin = 2;
    Start(look, body, f);
    EXPECT_TRUE(look.IsFirstStep());
    EXPECT_EQ(body.head, look.GetReferenceJoint());
    // Bit 0x10 of the 0x1F written does not come through: the low four bits are kept.
    EXPECT_EQ(0x0F, look.GetOptions());
    EXPECT_FLOAT_EQ(0.5f, look.GetCentreEase());
    EXPECT_EQ(2, look.GetReversalMode());
    EXPECT_NEAR(-60 * kRad, look.GetLimitUp(), 1e-6f);
    EXPECT_NEAR(60 * kRad, look.GetLimitLeft(), 1e-6f);
    ASSERT_EQ(2u, look.GetChainSize());
    EXPECT_NEAR(30 * kRad, look.GetChainJoint(0).poses[IKD::LookAtJoint::kLeft].y, 1e-6f);
    EXPECT_NEAR(-20 * kRad, look.GetChainJoint(1).poses[IKD::LookAtJoint::kRight].y, 1e-6f);
    Step(look, body);
    EXPECT_TRUE(look.IsRunning());
    EXPECT_TRUE(look.IsStarted());
    EXPECT_TRUE(look.IsTargetValid());
    EXPECT_NEAR(90 * kRad, look.GetNearAcceleration(), 1e-6f);
    EXPECT_NEAR(30 * kRad, look.GetReversalValue(), 1e-6f);  // magnitude, radians in mode 2
    EXPECT_GE(look.GetRetargetAt(), 2);
    EXPECT_LT(look.GetRetargetAt(), 10);
    // The same seed draws the same interval.
    K::SeedRandom(55);
    LookAtIKObject again;
    Start(again, body, f);
    Body other;
    Step(again, other);
    EXPECT_EQ(look.GetRetargetAt(), again.GetRetargetAt());
}

TEST_F(LookAtTest, TargetWeightZeroFollowsAtOnceAndEveryJointUsesTheNewestSample) {
    LookAtIKObject look;
    Start(look, body, {}, Chain(3));
    look.SetTargetWeight(0.0f);
    look.SetTarget(Seen(30));
    Step(look, body);
    EXPECT_NEAR(30 * kRad, look.GetYaw(), 1e-5f);
    // The sample is a ratio of the limit, not an angle: 30 of the 60 degrees to the left is 0.5.
    EXPECT_NEAR(0.5f, look.GetSample().yaw, 1e-5f);
    EXPECT_EQ(0, look.GetSample().flags);
    // The neck turns by half its left pose; the head by half its own in all, the neck's included.
    EXPECT_NEAR(15 * kRad, body.WorldYaw(body.neck), 1e-4f);
    EXPECT_NEAR(10 * kRad, body.WorldYaw(body.head), 1e-4f);
    // The pose is a total, so the head's own rotation must take back what the neck already gave:
    // 10 - 15 = -5 degrees.
    EXPECT_NEAR(-5 * kRad, body.LocalYaw(body.head), 1e-4f);
    // The look frame turns with the look.
    EXPECT_NEAR(std::sin(30 * kRad), std::fabs(look.GetLookFrame().row[2].x), 1e-4f);
    look.SetTarget(Seen(-45, 20));
    Step(look, body);
    EXPECT_NEAR(-45 * kRad, look.GetYaw(), 1e-4f);
    EXPECT_NEAR(20 * kRad, look.GetPitch(), 1e-4f);
    EXPECT_EQ(1, look.GetSample().flags);
}

TEST_F(LookAtTest, ADelayedJointUsesTheSampleOfItsDelayAndWaitsForIt) {
    LookAtIKObject look;
    phbtest::LookAtFields f;
    // The slow speed spreads the turn over several steps, so successive samples differ and the lag
    // can be seen.
    f.maxSpeed = 60;
    Start(look, body, f, Chain(3));
    look.SetTarget(Seen(40));
    std::vector<float> samples;
    for (int k = 0; k < 6; ++k) {
        Step(look, body);
        samples.push_back(look.GetSample().yaw);
        if (k < 3) {
            EXPECT_NEAR(0.0f, body.LocalYaw(body.head), 1e-6f) << k;  // left alone
        } else {
            // A delay of 3 means step 3 uses sample 0 and step 5 uses sample 2. Before step 3 no
            // sample is old enough.
            const float want = 20 * kRad * samples[std::size_t(k - 3)];
            EXPECT_NEAR(want, look.GetChainJoint(1).totalOffset.y, 1e-5f) << k;
        }
    }
    // If the samples had stopped rising, the check above would pass for a wrong lag too.
    EXPECT_GT(samples[5], samples[2]);
    // The history holds the newest sample and the three before it, as the longest delay in the
    // chain needs.
    EXPECT_EQ(4u, look.GetHistorySize());
}

TEST_F(LookAtTest, TheDeadZoneKeepsTheMotionUntilTheTargetLeavesIt) {
    LookAtIKObject look;
    phbtest::LookAtFields f;
    // Equal bounds leave nothing to chance, so the test can count steps to the next look at the
    // target.
    f.retargetMax = f.retargetMin = 10;  // the target is looked at again every tenth step
    Start(look, body, f);
    look.SetTarget(Seen(30));
    // Forty steps end on a re-target, and so do the ten after them. The nine further on therefore
    // fall between two re-targets.
    for (int k = 0; k < 40; ++k) Step(look, body);
    ASSERT_TRUE(look.IsSettled());
    ASSERT_LT(std::fabs(look.GetYaw() - 30 * kRad), 1 * kRad);
    look.SetTarget(Seen(31));  // inside the 2-degree dead zone
    for (int k = 0; k < 10; ++k) Step(look, body);
    EXPECT_TRUE(look.InDeadZone());
    EXPECT_TRUE(look.IsSettled());
    // The 1-degree change was seen at the fiftieth step but not taken over: the motion still aims
    // at 30.
    EXPECT_NEAR(30 * kRad, look.GetTargetYaw(), 1e-5f);
    look.SetTarget(Seen(45));  // out of it
    for (int k = 0; k < 9; ++k) Step(look, body);
    const float speed = look.GetSpeed();
    // The target has already moved to 45, well outside the zone, yet the old aim stands until the
    // tenth step looks again.
    EXPECT_NEAR(30 * kRad, look.GetTargetYaw(), 1e-5f);
    Step(look, body);
    EXPECT_FALSE(look.InDeadZone());
    EXPECT_FALSE(look.IsSettled());
    EXPECT_NEAR(45 * kRad, look.GetTargetYaw(), 1e-4f);
    EXPECT_GE(look.GetSpeed(), speed);
}

TEST_F(LookAtTest, ATargetBehindIsWrappedTheShortWayWithinTheMargin) {
    struct Case {
        float yaw, wrapped;
    } cases[] = {
        {175, 175 - 360},  // crosses the back by 5 degrees, within the 10-degree margin
        {160, 160},        // would cross it by 20: stays on its own side
        {-175, -175},
        {30, 30},
    };
    for (const Case& c : cases) {
        // A new solver and body for each case, so that the turn starts from the centre and not
        // from the previous case's yaw.
        LookAtIKObject look;
        Body b;
        Start(look, b);
        look.SetTarget(Seen(c.yaw));
        Step(look, b);
        // The target yaw is not held to the 60-degree limits, so the wrapped value can be read
        // directly.
        EXPECT_NEAR(c.wrapped * kRad, look.GetTargetYaw(), 1e-3f) << c.yaw;
    }
}

TEST_F(LookAtTest, JointPosesFromTheHostApplyAtOnceOrBlendOverTheirTime) {
    // Both solvers get the same target and poses on bodies of their own. The one without a blend
    // time shows where the other's blend should be heading at each step.
    LookAtIKObject now, blended;
    Body other;
    Start(now, other);
    Start(blended, body);
    for (LookAtIKObject* o : {&now, &blended}) {
        o->SetTargetWeight(0.0f);
        o->SetTarget(Seen(30));
    }
    Step(now, other);
    Step(blended, body);
    IKD::LookAtJointDegrees poses;
    // The values are in radians here, unlike those of the joint record.
    poses.poses[IKD::LookAtJoint::kLeft] = Vector(0, 60 * kRad, 0, 0);
    now.SetJointParams(0, poses, 0.0f);
    blended.SetJointParams(0, poses, 0.5f);
    const float captured = body.LocalYaw(body.neck);
    EXPECT_NEAR(15 * kRad, captured, 1e-4f);
    for (int k = 1; k <= 16; ++k) {
        Step(now, other);
        Step(blended, body);
        const float target = other.LocalYaw(other.neck), got = body.LocalYaw(body.neck);
        if (k < 15) {
            // The blend runs from the rotation captured at the change to the current target, which
            // itself still moves. The weight reaches 1 at step 15, since 0.5 seconds is 15 steps.
            const float w = float(k) / 15.0f;
            EXPECT_NEAR(captured + (target - captured) * w, got, 2e-3f) << k;
        } else {
            EXPECT_NEAR(target, got, 1e-5f) << k;
        }
    }
    // Half of the new 60-degree pose is 30. Closing a fifth of the gap per step leaves 0.8^16,
    // about 3 percent, of the 15-degree change: some 0.007 radians, inside the tolerance.
    EXPECT_NEAR(30 * kRad, other.LocalYaw(other.neck), 2e-2f);  // the smoothed pose has nearly caught up
}

TEST_F(LookAtTest, SmoothingMovesAFifthOrReplaces) {
    // 0.1 plus a fifth of the 0.2 difference is 0.14. A change of sign or a start from zero takes
    // the new value whole.
    EXPECT_NEAR(0.14f, LookAtIKObject::Smooth(0.1f, 0.3f), 1e-6f);
    EXPECT_FLOAT_EQ(-0.3f, LookAtIKObject::Smooth(0.1f, -0.3f));
    EXPECT_FLOAT_EQ(0.3f, LookAtIKObject::Smooth(0.0f, 0.3f));
    EXPECT_FLOAT_EQ(0.3f, LookAtIKObject::Smooth(0.3f, 0.3f));
}

TEST_F(LookAtTest, StoppingTurnsBackToTheCentreThenLetsGo) {
    LookAtIKObject look;
    Start(look, body);
    look.Activate();
    look.SetTarget(Seen(30));
    for (int k = 0; k < 30; ++k) Step(look, body);
    EXPECT_TRUE(look.IsActive());
    look.Hold();
    EXPECT_TRUE(look.IsHeld());
    const float held = look.GetYaw();
    Step(look, body);
    EXPECT_FLOAT_EQ(held, look.GetYaw());
    look.Resume();
    EXPECT_TRUE(look.IsRunning());
    look.Stop();
    EXPECT_TRUE(look.IsStopping());
    float previous = look.GetYaw();
    for (int k = 0; k < 30; ++k) {
        Step(look, body);
        // The way back may slow down but must not swing out again or overshoot to a larger angle
        // on the other side.
        EXPECT_LE(std::fabs(look.GetYaw()), std::fabs(previous) + 1e-6f) << k;
        previous = look.GetYaw();
    }
    EXPECT_LT(std::fabs(look.GetYaw()), 5 * kRad);
    EXPECT_TRUE(look.IsActive());  // the glide has not come to rest
    // With the target weight at zero the look reaches the centre in one step instead of gliding,
    // which lets the stop complete.
    look.SetTargetWeight(0.0f);
    Step(look, body);
    EXPECT_FALSE(look.IsActive());
    EXPECT_FLOAT_EQ(0.0f, look.GetYaw());
    const int writes = body.writes;
    // Called directly, without the fixture's Rest, so the write count can change only through the
    // solver.
    look.Step(kStep);
    EXPECT_EQ(writes, body.writes);  // at rest: the joints are the animation's
}

// The mends, one case each.
TEST_F(LookAtTest, NegativeDelaysAndIndicesAndInvertedIntervals) {
    LookAtIKObject look;
    phbtest::LookAtFields f;
    f.retargetMax = 2, f.retargetMin = 5;
    Start(look, body, f, Chain(-1));
    EXPECT_EQ(0, look.GetChainJoint(1).delay);
    look.SetTarget(Seen(30));
    Step(look, body);
    // With the bounds the wrong way round the lower one is used, so no random draw decides the
    // result.
    EXPECT_EQ(5, look.GetRetargetAt());
    EXPECT_GT(look.GetChainJoint(1).totalOffset.y, 0.0f);  // the newest sample, in the first commit
    EXPECT_EQ(1u, look.GetHistorySize());
    IKD::LookAtJointDegrees poses;
    // One radian differs from both left poses, 30 and 20 degrees, so a write to either joint would
    // show. The chain has two joints, which puts -1 and 2 just outside it.
    for (auto& p : poses.poses) p = Vector(1, 1, 1, 0);
    const Vector neck = look.GetChainJoint(0).poses[IKD::LookAtJoint::kLeft];
    const Vector head = look.GetChainJoint(1).poses[IKD::LookAtJoint::kLeft];
    look.SetJointParams(-1, poses, 0.0f);
    look.SetJointParams(2, poses, 0.0f);
    ExpectNear(neck, look.GetChainJoint(0).poses[IKD::LookAtJoint::kLeft], 0);
    ExpectNear(head, look.GetChainJoint(1).poses[IKD::LookAtJoint::kLeft], 0);
    EXPECT_FLOAT_EQ(0.0f, look.GetChainJoint(0).transitionTime);
}

TEST_F(LookAtTest, RetargetBoundsAtTheEndsOfTheirRangeDrawBetweenThem) {
    LookAtIKObject look;
    phbtest::LookAtFields f;
    // The bounds are 4294967295 apart, more than a signed 32-bit difference can hold. The minimum
    // is written as a subtraction because 2147483648 itself does not fit an int.
    f.retargetMax = 2147483647, f.retargetMin = -2147483647 - 1;
    Start(look, body, f, Chain(-1));
    look.SetTarget(Seen(30));
    Step(look, body);
    EXPECT_GE(look.GetRetargetAt(), f.retargetMin);
    EXPECT_LE(look.GetRetargetAt(), f.retargetMax);
}

TEST_F(LookAtTest, ZeroLimitsGiveNoNaNAndTheLookComesBack) {
    LookAtIKObject look;
    Start(look, body);
    look.SetTarget(Seen(30));
    for (int k = 0; k < 10; ++k) Step(look, body);
    // The ratio divides the yaw by its limit, so a zero limit would give an infinity or NaN
    // without a special case.
    look.SetLimits(0, 0, 0, 0);
    for (int k = 0; k < 5; ++k) {
        Step(look, body);
        EXPECT_FLOAT_EQ(0.0f, look.GetSample().yaw);
        EXPECT_TRUE(std::isfinite(look.GetYaw()));
    }
    // Zero limits bring the ratio to zero, not the look's own angle, which is why it can come
    // back.
    EXPECT_NE(0.0f, look.GetYaw());
    look.SetLimits(-60 * kRad, 60 * kRad, -60 * kRad, 60 * kRad);
    // Setting limits takes effect on the yaw at once, before another step.
    EXPECT_LE(std::fabs(look.GetYaw()), 60 * kRad + 1e-6f);
    look.SetTarget(Seen(0));
    // Into the 10-degree arrival zone at 180 degrees per second, then the glide.
    for (int k = 0; k < 15; ++k) Step(look, body);
    EXPECT_LT(std::fabs(look.GetYaw()), 10 * kRad);
    for (int k = 0; k < 45; ++k) Step(look, body);
    EXPECT_LT(std::fabs(look.GetYaw()), 4 * kRad);
    // A zero down limit with a centred look: ratio 0 and finite joints.
    LookAtIKObject flat;
    phbtest::LookAtFields f;
    f.limits[1] = 0;
    Body b;
    Start(flat, b, f);
    flat.SetTargetWeight(0.0f);
    flat.SetTarget(Seen(0));
    Step(flat, b);
    // A level look over a zero limit is 0 / 0, which must come out as 0 and not reach the joint
    // matrices as NaN.
    EXPECT_FLOAT_EQ(0.0f, flat.GetSample().pitch);
    for (int j = 0; j < int(b.joints.size()); ++j) {
        Matrix44 w;
        b.GetJointWorldMatrix(&w, j);
        for (int r = 0; r < 4; ++r) EXPECT_TRUE(Finite(w.row[r])) << j;
    }
}

TEST_F(LookAtTest, DebugViewDrawsLimitsLabelsAndTheVolumeLine) {
    LookAtIKObject look;
    Start(look, body);
    LineRenderer renderer;
    // The renderer is a local registered globally, so it is taken out again below before the test
    // ends.
    K::SetDebugRenderer(&renderer);
    look.DebugDraw();  // no valid target yet
    EXPECT_TRUE(renderer.calls.empty());
    look.SetTargetWeight(0.0f);
    look.SetTarget(Seen(30));
    Step(look, body);
    look.DebugDraw();
    K::SetDebugRenderer(nullptr);
    const auto said = [&](const std::string& text) {
        for (const auto& t : renderer.texts)
            if (t == text) return true;
        return false;
    };
    EXPECT_TRUE(said("R:-60.00"));
    EXPECT_TRUE(said("L:60.00"));
    EXPECT_TRUE(said("U:-60.00"));
    EXPECT_TRUE(said("D:60.00"));
    // The look is 30 of 60 degrees to the left, hence 0.50, and level, hence 0.00. The comparison
    // is with the whole text.
    EXPECT_TRUE(said("Vol(H[L]0.50/1.00 V[D]0.00/1.00 D:0.00"));
    EXPECT_EQ(1, renderer.Count("sphere"));
    EXPECT_GE(renderer.Count("world-line"), 3);
    EXPECT_GT(renderer.Count("line"), 10);
}

}  // namespace
