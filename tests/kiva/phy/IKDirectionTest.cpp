// Constraint direction on a neck and head: the direction angles, tracking with its speed cap,
// the elliptical range and its fills, the eight-pose chain offsets, the recompute interval,
// holding and the degenerate limits that must stay finite.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <Kiva/Engine/Kinet/IKDynamics/ConstraintDirectionIKObject.h>

#include "IKKindsTestSupport.h"

namespace {

using namespace iktest;
using IKD::ConstraintDirectionIKObject;

// With the speed limit of 90 degrees per second that these tests expect, one step turns at most 3
// degrees.
constexpr float kStep = 1.0f / 30.0f;
constexpr float kRad = 3.14159265f / 180.0f;

// neck 1 above the root, head 0.2 above the neck looking along +z, jaw and eye on the head.
struct Neck : phytest::SkeletonDouble {
    // Translations are relative to the parent, so the head stands at y = 1 + 0.2 = 1.2 in the
    // world. That is why level targets in these tests have y = 1.2. The translations are kept in
    // rest so that Rest can restore them.
    Neck() {
        root = AddJoint("root", -1, Vector(0, 0, 0, 1));
        neck = AddJoint("neck", root, Vector(0, 1, 0, 1));
        head = AddJoint("head", neck, Vector(0, 0.2f, 0, 1));
        jaw = AddJoint("jaw", head, Vector(0, -0.05f, 0.05f, 1));
        eye = AddJoint("eye", head, Vector(0, 0.05f, 0.05f, 1));
        for (const Joint& j : joints) rest.push_back(j.translation);
    }
    // Starts at 1, leaving the root alone, and clears the rotation of every other joint as well as
    // restoring its translation.
    void Rest() {
        Matrix44 identity;
        identity.setIdentity();
        for (int j = 1; j < int(joints.size()); ++j) SetJointTransform(j, identity, rest[std::size_t(j)]);
    }
    Matrix44 World(int j) {
        Matrix44 m;
        GetJointWorldMatrix(&m, j);
        return m;
    }
    int root, neck, head, jaw, eye;
    std::vector<Vector> rest;
};

class DirectionTest : public phytest::LibraryTest {
protected:
    // The chain records are written first because the constraint record needs their offsets. The
    // image is a member, so the bytes the object is initialized from outlive this call. Full
    // instance weight is set here; a test that wants a partial blend lowers it afterwards.
    void Start(ConstraintDirectionIKObject& o, const phbtest::ConstraintDirectionFields& f,
               const std::vector<phbtest::DirectionChainFields>& chain = {}) {
        image = IKImage();
        image.Begin();
        std::vector<std::size_t> at;
        for (const auto& c : chain) at.push_back(phbtest::WriteDirectionChainJoint(image.w, c));
        const std::size_t r = phbtest::WriteConstraintDirection(image.w, f, at);
        image.Finish({r});
        ASSERT_TRUE(image.Check());
        ASSERT_TRUE(o.Initialize({image.Bytes().data() + r, 1.0f, &neck, nullptr}));
        o.SetJoints(&neck);
        o.SetInstanceWeight(1.0f);
    }
    // One step as the instance runs it, from the animated pose.
    void Step(ConstraintDirectionIKObject& o) {
        // Without the reset each step would turn a pose that already holds the previous step's
        // turn, and the angles would add up.
        neck.Rest();
        o.PreStep();
        o.Step(kStep);
        o.PostStep();
    }
    // A target seen from the head at the given azimuth and elevation (degrees), on the angle conventions.
    Vector Towards(float azimuth, float elevation) {
        const float a = azimuth * kRad, e = elevation * kRad;
        // s = (-1, 0, 0), u = (0, 1, 0), f = (0, 0, 1): azimuth = -atan2(s.d, f.d), elevation = -atan2(u.d, horizontal).
        const float horizontal = 1.0f;
        // The horizontal part has length 1, so the height alone sets the elevation. A negative
        // elevation lies above the head: Towards(50, -50) gives d = (0.766, 1.192, 0.643), which
        // lands at y = 2.392.
        const Vector d(std::sin(a) * horizontal, -std::tan(e) * horizontal, std::cos(a) * horizontal, 0);
        return Vector(d.x, 1.2f + d.y, d.z, 1);
    }
    IKImage image;
    Neck neck;
};

TEST_F(DirectionTest, TheAnglesOfATargetAlongAndBesideTheForwardAxis) {
    struct Case {
        Vector target;
        std::int32_t axis;
        float azimuth, elevation;
    } cases[] = {
        {Vector(0, 1.2f, 5, 1), 2, 0, 0},
        {Vector(1, 1.2f, 1, 1), 2, 45, 0},
        {Vector(0, 2.2f, 1, 1), 2, 0, -45},
        {Vector(0, 5, 0, 1), 1, 0, 0},      // a vertical forward axis takes z as reference
        {Vector(0, 5, 1e-3f, 1), 1, 0, 0},
    };
    for (const Case& c : cases) {
        neck.Rest();
        IKD::DirectionAngles a;
        // The last case is only 0.001 off an axis 3.8 long, about 0.00026 radians, which is well
        // inside the tolerance of 0.002.
        IKD::ComputeDirectionAngles(a, neck.neck, neck.head, c.target, Vector(), c.axis, &neck);
        EXPECT_TRUE(a.valid);
        EXPECT_NEAR(c.azimuth * kRad, a.azimuth, 2e-3f) << c.target.x << " " << c.target.y;
        EXPECT_NEAR(c.elevation * kRad, a.elevation, 2e-3f) << c.target.x << " " << c.target.y;
        EXPECT_TRUE(Finite(a.up) && Finite(a.side));
    }
    // The origin offset moves the eye point in the parent's orientation.
    IKD::DirectionAngles a;
    // The offset moves the eye point to (1, 1.2, 0), directly behind the target, so the 45 degrees
    // seen without it become 0.
    IKD::ComputeDirectionAngles(a, neck.neck, neck.head, Vector(1, 1.2f, 1, 1), Vector(1, 0, 0, 0), 2, &neck);
    EXPECT_NEAR(0.0f, a.azimuth, 1e-5f);
}

TEST_F(DirectionTest, StraightAheadNothingTurns) {
    ConstraintDirectionIKObject aim;
    Start(aim, {});
    // The target is level with the head and on its +z axis, so both angles are exactly 0 and the
    // head's z row must keep its rest direction.
    aim.SetTarget(Vector(0, 1.2f, 5, 0));
    for (int k = 0; k < 5; ++k) Step(aim);
    EXPECT_TRUE(aim.IsRunning());
    EXPECT_FLOAT_EQ(0.0f, aim.GetAzimuth());
    EXPECT_FLOAT_EQ(0.0f, aim.GetElevation());
    ExpectNear(Vector(0, 0, 1, 0), neck.World(neck.head).row[2], 1e-6f);
}

TEST_F(DirectionTest, TargetWeightZeroJumpsAndTheHeadLooksAtTheTarget) {
    ConstraintDirectionIKObject aim;
    phbtest::DirectionChainFields jaw;
    jaw.poses[1][1] = 30;  // azimuth +: a turn about y
    phbtest::DirectionChainFields eye;
    eye.joint = "eye", eye.mode = 1;
    eye.poses[1][0] = 0.1f;
    for (int p : {0, 2, 3, 5}) eye.poses[p][0] = eye.poses[p][1] = 5;  // corners: never used here
    Start(aim, {}, {jaw, eye});
    // A target weight of 0 turns the speed limit off: the second step arrives at 45 degrees at
    // once, where 3 degrees per step would need 15.
    aim.SetTargetWeight(0.0f);
    aim.SetTarget(Vector(1, 1.2f, 1, 1));
    Step(aim);  // first step: conversions and the first target angles only
    EXPECT_NEAR(45 * kRad, aim.GetTargetAngles().azimuth, 1e-5f);
    Step(aim);
    EXPECT_NEAR(45 * kRad, aim.GetAzimuth(), 1e-5f);
    // The fill is the angle's share of its limit, here 45 / 60 = 0.75. Elevation is 0, so neither
    // its fill nor the corner fill gets any share.
    EXPECT_NEAR(0.75f, aim.GetAzimuthFill(), 1e-5f);
    EXPECT_FLOAT_EQ(0.0f, aim.GetElevationFill());
    EXPECT_FLOAT_EQ(0.0f, aim.GetCornerFill());
    // The head sits straight above the neck, so a turn about y leaves it at (0, 1.2, 0) and the
    // look direction can be compared directly.
    const Matrix44 head = neck.World(neck.head);
    const Vector look = Sub(Vector(1, 1.2f, 1, 1), head.row[3]);
    EXPECT_NEAR(1.0f, K::Dot3(head.row[2], look) / Length(look), 1e-4f);
    // The chain: the jaw turned by 0.75 x 30 degrees about y, the eye moved by 0.75 x 0.1.
    const Matrix44 jawLocal = neck.Local(neck.jaw);
    EXPECT_NEAR(std::cos(22.5f * kRad), jawLocal.row[0].x, 1e-4f);
    ExpectNear(Vector(0.075f, 0.05f, 0.05f, 1), neck.Local(neck.eye).row[3], 1e-5f);
}

TEST_F(DirectionTest, SpeedIsCappedAndTheTargetNeverPassed) {
    ConstraintDirectionIKObject aim;
    Start(aim, {});
    aim.SetTarget(Vector(1, 1.2f, 1, 1));
    // This step only sets the target angles, so the counted steps begin with the first one that
    // can turn.
    Step(aim);
    int steps = 0;
    float previous = 0.0f;
    // The bound of 100 makes a turn that stalls fail the check below instead of looping forever.
    while (aim.GetAzimuth() < 45 * kRad - 1e-5f && steps < 100) {
        Step(aim);
        ++steps;
        EXPECT_LE(aim.GetAzimuth(), 45 * kRad + 1e-5f);
        EXPECT_LE(aim.GetAzimuth() - previous, 90 * kRad * kStep + 1e-5f);
        previous = aim.GetAzimuth();
    }
    // 45 degrees at no more than 3 per step takes at least 15 steps. Only the lower bound is
    // tight, so the approach may slow down near the target.
    EXPECT_GE(steps, 15);
    EXPECT_LT(steps, 100);
    EXPECT_NEAR(90 * kRad, aim.GetMaxSpeed(), 1e-6f);
}

TEST_F(DirectionTest, OnTheDiagonalEachFillIsCappedAtCos45) {
    ConstraintDirectionIKObject aim;
    Start(aim, {});
    aim.SetTargetWeight(0.0f);
    // Each angle alone would fill 50 / 60 = 0.83, but together they leave the ellipse. Both are
    // pulled back to 0.7071, which makes the angles 60 x 0.7071 = 42.4 degrees either way.
    aim.SetTarget(Towards(50, -50));
    Step(aim);
    Step(aim);
    EXPECT_NEAR(0.70710678f, aim.GetAzimuthFill(), 1e-4f);
    EXPECT_NEAR(0.70710678f, aim.GetElevationFill(), 1e-4f);
    EXPECT_EQ(2, aim.GetSideFlags());  // elevation below the centre, azimuth above
    EXPECT_NEAR(60 * kRad * 0.70710678f, aim.GetAzimuth(), 1e-4f);
    EXPECT_NEAR(-60 * kRad * 0.70710678f, aim.GetElevation(), 1e-4f);
}

TEST_F(DirectionTest, CornerPosesBlendOnlyPastTheirStarts) {
    // A start of 1 leaves no range beyond it, so 1 - start is 0 and the corner fill must still
    // come out as exactly 0.
    for (float start : {1.0f, 0.5f}) {
        ConstraintDirectionIKObject aim;
        phbtest::ConstraintDirectionFields f;
        f.elevationCornerStart = f.azimuthCornerStart = start;
        f.elevationLower = f.azimuthLower = -40, f.elevationUpper = f.azimuthUpper = 40;
        phbtest::DirectionChainFields eye;
        eye.joint = "eye", eye.mode = 1;
        // Only this corner pose is set, so any movement of the eye along z comes from the corner
        // blend.
        eye.poses[3][2] = 0.2f;  // corner azimuth -, elevation -
        Start(aim, f, {eye});
        aim.SetTargetWeight(0.0f);
        aim.SetTarget(Towards(-35, -35));
        Step(aim);
        Step(aim);
        // Both angles are below the centre: bit 1 stands for azimuth and bit 2 for elevation.
        EXPECT_EQ(3, aim.GetSideFlags());
        if (start == 1.0f) {
            EXPECT_FLOAT_EQ(0.0f, aim.GetCornerFill());
            EXPECT_NEAR(0.05f, neck.Local(neck.eye).row[3].z, 1e-6f);
        } else {
            const float fill = 35.0f / 40.0f;
            // Each axis gives (0.875 - 0.5) / 0.5 = 0.75, and their product is 0.5625, which moves
            // the eye to z = 0.05 + 0.2 x 0.5625 = 0.1625. The fills here are the full 35 / 40,
            // not the diagonal cap of 0.7071.
            EXPECT_NEAR((fill - 0.5f) * (fill - 0.5f) / 0.25f, aim.GetCornerFill(), 1e-3f);
            EXPECT_NEAR(0.05f + 0.2f * aim.GetCornerFill(), neck.Local(neck.eye).row[3].z, 1e-5f);
        }
    }
}

// Equal limits make a span of 0, and dividing by it would give NaN or infinity. The cases empty
// one span, the other, or both, and the last one puts the forward axis near vertical.
TEST_F(DirectionTest, DegenerateLimitsAndAxesStayFinite) {
    struct Case {
        float elevationLower, elevationUpper, azimuthLower, azimuthUpper;
        std::int32_t axis;
        Vector target;
    } cases[] = {
        {-60, 60, 0, 0, 2, Vector(1, 1.2f, 1, 1)},      // equal azimuth limits
        {0, 0, -60, 60, 2, Vector(0, 2.2f, 1, 1)},      // equal elevation limits
        {20, 20, 20, 20, 2, Vector(0, 1.2f, 1, 1)},     // both spans zero, off centre
        {0, 0, 0, 0, 2, Vector(0, 1.2f, 1, 1)},         // centred on zero limits
        {-60, 60, -60, 60, 1, Vector(0.001f, 5, 0, 1)}, // nearly vertical forward axis
    };
    for (const Case& c : cases) {
        // Covers both the direct jump and the speed-limited approach, as each computes its angles
        // differently.
        for (float weight : {0.0f, 1.0f}) {
            ConstraintDirectionIKObject aim;
            phbtest::ConstraintDirectionFields f;
            f.elevationLower = c.elevationLower, f.elevationUpper = c.elevationUpper;
            f.azimuthLower = c.azimuthLower, f.azimuthUpper = c.azimuthUpper, f.axis = c.axis;
            phbtest::DirectionChainFields jaw;
            // Every pose is nonzero, so a fill that is not finite would show up in the jaw's
            // matrix as well.
            for (auto& p : jaw.poses) p[0] = p[1] = p[2] = 10;
            Start(aim, f, {jaw});
            aim.SetTargetWeight(weight);
            aim.SetTarget(c.target);
            for (int k = 0; k < 4; ++k) Step(aim);
            EXPECT_TRUE(std::isfinite(aim.GetAzimuth()) && std::isfinite(aim.GetElevation()));
            EXPECT_TRUE(std::isfinite(aim.GetAzimuthFill()) && std::isfinite(aim.GetElevationFill()));
            for (int j : {neck.neck, neck.head, neck.jaw}) {
                const Matrix44 w = neck.World(j);
                for (int r = 0; r < 4; ++r) EXPECT_TRUE(Finite(w.row[r])) << j << " " << c.azimuthUpper;
            }
        }
    }
}

TEST_F(DirectionTest, TargetAnglesFollowTheIntervalUnlessTheWeightIsZero) {
    ConstraintDirectionIKObject aim;
    phbtest::ConstraintDirectionFields f;
    f.interval = 5;
    Start(aim, f);
    aim.SetTarget(Vector(1, 1.2f, 1, 1));
    Step(aim);  // first step: counter 1
    aim.SetTarget(Vector(-1, 1.2f, 1, 1));
    // These steps take the counter to 2, 3 and 4, so the angles must still be those of the old
    // target.
    for (int k = 0; k < 3; ++k) {
        Step(aim);
        EXPECT_NEAR(45 * kRad, aim.GetTargetAngles().azimuth, 1e-5f) << k;
    }
    Step(aim);  // counter reaches 5
    EXPECT_NEAR(-45 * kRad, aim.GetTargetAngles().azimuth, 1e-5f);
    aim.SetTargetWeight(0.0f);
    aim.SetTarget(Vector(1, 1.2f, 1, 1));
    // Follows the recompute directly, so the interval cannot have run out again; the zero weight
    // alone makes the new target count.
    Step(aim);
    EXPECT_NEAR(45 * kRad, aim.GetTargetAngles().azimuth, 1e-5f);
}

TEST_F(DirectionTest, HoldReappliesTheChainAndInstanceWeightBlendsTheTurn) {
    ConstraintDirectionIKObject aim;
    phbtest::DirectionChainFields eye;
    eye.joint = "eye", eye.mode = 1;
    eye.poses[1][0] = 0.1f;
    Start(aim, {}, {eye});
    aim.SetTargetWeight(0.0f);
    aim.SetTarget(Vector(1, 1.2f, 1, 1));
    Step(aim);
    Step(aim);
    aim.Hold();
    EXPECT_TRUE(aim.IsHolding());
    // Set after Hold, so it must not be followed: the eye stays at +0.075, where following would
    // take it off the azimuth + pose.
    aim.SetTarget(Vector(-1, 1.2f, 1, 1));
    aim.SetInstanceWeight(0.5f);
    Step(aim);
    // Step has just put the eye back to rest, so the offset is there only because holding writes
    // the chain again. It is the full 0.75 x 0.1: the instance weight of 0.5 halves the neck's
    // turn but not the chain.
    ExpectNear(Vector(0.075f, 0.05f, 0.05f, 1), neck.Local(neck.eye).row[3], 1e-5f);
    const Matrix44 n = neck.Local(neck.neck);
    EXPECT_NEAR(std::cos(22.5f * kRad), n.row[0].x, 1e-4f);  // half of the 45-degree turn
    aim.Resume();
    EXPECT_TRUE(aim.IsRunning());
}

TEST_F(DirectionTest, AMissingAimedJointWaitsAndMissingChainJointsWriteNothing) {
    ConstraintDirectionIKObject aim;
    phbtest::ConstraintDirectionFields f;
    f.aimed = "nothing";
    phbtest::DirectionChainFields ghost;
    ghost.joint = "ghost";
    Start(aim, f, {ghost});
    // A chain entry whose joint is not found keeps its place with index -1, so the chain size does
    // not shrink.
    ASSERT_EQ(1u, aim.GetChainSize());
    EXPECT_EQ(-1, aim.GetChainJoint(0).joint);
    Step(aim);
    EXPECT_TRUE(aim.IsWaiting());
    const int writes = neck.writes;
    // Calls the object directly, because the fixture's Step first rewrites the joints through Rest
    // and would disturb the count.
    aim.Step(kStep);
    EXPECT_EQ(writes, neck.writes);
}

TEST_F(DirectionTest, DebugDrawNeedsValidAngles) {
    ConstraintDirectionIKObject aim;
    Start(aim, {});
    LineRenderer renderer;
    K::SetDebugRenderer(&renderer);
    aim.DebugDraw();
    // No step has run yet, so there are no valid angles and nothing may be drawn.
    EXPECT_TRUE(renderer.calls.empty());
    Step(aim);
    aim.DebugDraw();
    // The renderer is a local, so the global pointer is cleared before the checks; the ASSERT
    // below could otherwise leave the test with it still set.
    K::SetDebugRenderer(nullptr);
    EXPECT_EQ(8, renderer.Count("world-line"));
    EXPECT_EQ(1, renderer.Count("box"));
    EXPECT_EQ(1, renderer.Count("sphere"));
    ASSERT_EQ(1u, renderer.texts.size());
    EXPECT_EQ("neck", renderer.texts[0]);
}

}  // namespace
