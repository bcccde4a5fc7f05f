// Joint placement over the probe ground double (the two rays, the raised ground points, the
// solve with its limits and across-hinge ray, the fade without contact), the two-joint object
// (target reached and kept, the offset form) and joint fixation (capture, aim and restore).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <Kiva/Engine/Kinet/IKDynamics/JointPlacementIKObject.h>
#include <Kiva/Engine/Kinet/IKDynamics/TwoJointIKObjects.h>

#include "IKKindsTestSupport.h"

namespace {

using namespace iktest;
using IKD::JointFixationIKObject;
using IKD::JointPlacementIKObject;
using IKD::TwoJointIKObject;

// One frame at 30 per second. A blend time of 0.1 s is a rate of 10 per second, so each step moves
// a weight by 10/30, a third.
constexpr float kStep = 1.0f / 30.0f;
constexpr float kPi = 3.14159265f;

// root at the origin, the ankle 0.1 above it, a toe joint 0.1 ahead and 0.1 below the ankle.
struct Foot : phytest::SkeletonDouble {
    // The toe's local offset is (0.1, -0.1, 0), which puts it at (0.1, 0, 0) in the world and
    // sqrt(0.02), about 0.141, from the ankle. The tests below use that distance as the radius of
    // the sphere around the ankle.
    Foot() {
        root = AddJoint("root", -1, Vector(0, 0, 0, 1));
        ankle = AddJoint("ankle", root, Vector(0, 0.1f, 0, 1));
        toe = AddJoint("toe", ankle, Vector(0.1f, -0.1f, 0, 1));
    }
    // Puts the ankle back to its animated pose, as an animation would do each frame before the IK
    // runs. Without it the next step would start from the rotation that the last step wrote.
    void Rest(const Vector& q = Vector(0, 0, 0, 1)) {
        Matrix44 m;
        K::RotationFromQuaternion(m, q);
        SetJointTransform(ankle, m, Vector(0, 0.1f, 0, 1));
    }
    int root, ankle, toe;
};

// The angle about z of a rotation about z.
float AngleZ(const Matrix44& m) { return std::atan2(m.row[0].y, m.row[0].x); }

class PlacementTest : public phytest::LibraryTest {
protected:
    // Takes an object from its record to the point where Step can run. It returns void because
    // ASSERT_TRUE can only be used in a void function. The record address points into the bytes of
    // the fixture's image, so the image must stay as it is while the object is in use, and it
    // holds one finished record at a time.
    template <class T>
    void Start(T& o, std::size_t record, phytest::SkeletonDouble& skeleton) {
        image.Finish({record});
        ASSERT_TRUE(image.Check());
        ASSERT_TRUE(o.Initialize({image.Bytes().data() + record, 1.0f, &skeleton, &ground}));
        o.SetJoints(&skeleton);
        o.SetRaycastWork(&work);
        o.SetInstanceWeight(1.0f);
    }
    IKImage image;
    ProbeGround ground;
    int work = 0;
};

// ---- Joint placement ----

TEST_F(PlacementTest, FlatGroundRaisesBothPointsByTheRaiseOffsetAndCastsTwoRays) {
    image.Begin();
    phbtest::JointPlacementFields f;
    const std::size_t o = phbtest::WriteJointPlacement(image.w, f);
    Foot foot;
    JointPlacementIKObject place;
    Start(place, o, foot);
    EXPECT_TRUE(place.IsFirstStep());
    place.Step(kStep);
    EXPECT_TRUE(place.IsRunning());
    EXPECT_TRUE(place.IsStarted());
    EXPECT_NEAR(kPi, place.GetUpperLimit(), 1e-6f);
    EXPECT_FLOAT_EQ(1.0f, place.GetHinge().w);
    ASSERT_EQ(2u, ground.rays.size());
    EXPECT_EQ(&work, ground.rays[0].work);
    EXPECT_EQ(0, ground.rays[0].probe);
    EXPECT_EQ(1, ground.rays[1].probe);
    // Each ray starts 0.5 above its point: the ankle at height 0.1 gives 0.6, the contact point at
    // height 0 gives 0.5. The ground is at 0, so the 0.02 in both ground points below is the raise
    // offset alone.
    ExpectNear(Vector(0, 0.6f, 0, 1), ground.rays[0].start, 1e-6f);
    ExpectNear(Vector(0.1f, 0.5f, 0, 1), ground.rays[1].start, 1e-6f);
    ExpectNear(Vector(0, 0.02f, 0, 1), place.GetGroundPoint(0), 1e-6f);
    ExpectNear(Vector(0.1f, 0.02f, 0, 1), place.GetGroundPoint(1), 1e-6f);
    EXPECT_TRUE(place.HasContact());
    EXPECT_TRUE(place.GetResult().solved);
    EXPECT_FLOAT_EQ(0.25f, place.GetStored());
}

// One geometry is solved under different hinges and limits. The joint is at height 0.1 and the
// raised ground at 0.02, so the ray runs 0.08 below the joint and meets the sphere at cx =
// -sqrt(0.02 - 0.0064), about -0.117. The free bend is then 90 + 34.4 = 124.4 degrees.
TEST_F(PlacementTest, TheBendIsClampedToItsLimits) {
    // The ray from ground point 1 away from point 2 meets the joint's sphere at c.
    const float r = std::sqrt(0.02f), cx = -std::sqrt(r * r - 0.08f * 0.08f);
    const float free = kPi / 2 + std::atan2(0.08f, std::fabs(cx));  // from the bone (up) to c - j
    struct Case {
        float hingeZ, upper, lower, angle;
    } cases[] = {
        {1, 180, 0, free},
        {1, 90, 0, kPi / 2},
        {-1, 180, 0, 0},              // a negative bend with the default lower limit
        {-1, 180, -30, -kPi / 6},
        {1, 400, 0, free},
    };
    // With hinge z the 124.4 degrees pass a limit of 180 or 400 and are cut to 90 by a limit of
    // 90. With hinge -z the same bend counts as -124.4, so a lower limit of 0 leaves no bend and
    // one of -30 leaves -30.
    for (const Case& c : cases) {
        image = IKImage();
        image.Begin();
        phbtest::JointPlacementFields f;
        f.hinge[2] = c.hingeZ, f.upper = c.upper, f.lower = c.lower;
        const std::size_t o = phbtest::WriteJointPlacement(image.w, f);
        Foot foot;
        JointPlacementIKObject place;
        Start(place, o, foot);
        place.Step(kStep);
        ASSERT_TRUE(place.GetResult().solved);
        // The limits act on the rotation only, so the contact point is the same in every case,
        // even where the bend is cut short.
        ExpectNear(Vector(cx, 0.02f, 0, 1), place.GetResult().contact, 1e-5f, "contact");
        // A rotation of `angle` about the hinge axis (z or -z).
        EXPECT_NEAR(c.angle * c.hingeZ, AngleZ(foot.Local(foot.ankle)), 1e-4f) << c.hingeZ << " " << c.upper;
        // The solve turns the ankle but leaves its local translation alone.
        ExpectNear(Vector(0, 0.1f, 0, 1), foot.Local(foot.ankle).row[3], 1e-6f);
    }
}

TEST_F(PlacementTest, AcrossTheHingeTheRayIsHorizontalWhateverTheSecondPoint) {
    // The second probe finds ground 0.03 higher than the first. Over the 0.1 between the points
    // this slopes the line through them, so a ray along it leaves ground point 0 downwards and its
    // contact ends about 0.028 lower.
    ground.heights = {{0, 0.0f}, {1, 0.03f}};
    for (bool across : {false, true}) {
        for (float turn : {0.0f, kPi / 3}) {
            image = IKImage();
            image.Begin();
            phbtest::JointPlacementFields f;
            f.acrossHinge = across;
            const std::size_t o = phbtest::WriteJointPlacement(image.w, f);
            Foot foot;
            // A quaternion about y holds half the angle: the turn of 60 degrees gives sin 30 = 0.5
            // and cos 30 = 0.866. Turning the foot shows that the ray follows the joint's hinge
            // and not a fixed world axis.
            const Vector q(0, std::sin(turn / 2), 0, std::cos(turn / 2));
            foot.Rest(q);
            Matrix44 world;
            foot.GetJointWorldMatrix(&world, foot.ankle);
            const Vector hinge = world.row[2];
            JointPlacementIKObject place;
            Start(place, o, foot);
            place.Step(kStep);
            ASSERT_TRUE(place.GetResult().solved);
            const Vector d = Sub(place.GetResult().contact, place.GetGroundPoint(0));
            // Across the hinge, the direction must be both level and perpendicular to the hinge in
            // world space, although the two ground points differ in height.
            if (across) {
                EXPECT_NEAR(0.0f, d.y, 1e-5f) << turn;
                EXPECT_NEAR(0.0f, K::Dot3(d, hinge), 1e-5f) << turn;
            } else if (turn == 0.0f) {
                EXPECT_GT(std::fabs(d.y), 1e-3f);
            }
        }
    }
}

// Losing one of the two hits is enough to lose contact. The normal jumps back to straight up in
// that same step, while the weight goes down by a third per step, so the last correction fades out
// instead of snapping off.
TEST_F(PlacementTest, WithoutBothHitsTheNormalResetsAndTheCorrectionFades) {
    image.Begin();
    phbtest::JointPlacementFields f;
    f.blendTime = 0.1f;
    const std::size_t o = phbtest::WriteJointPlacement(image.w, f);
    Foot foot;
    JointPlacementIKObject place;
    ground.normal = Vector(0, 0.8f, 0.6f, 0);
    Start(place, o, foot);
    // Three steps of a third bring the weight to 1, and the fourth shows that it stays there.
    for (int k = 0; k < 4; ++k) {
        foot.Rest();
        place.Step(kStep);
    }
    EXPECT_FLOAT_EQ(1.0f, place.GetWeight());
    ExpectNear(Vector(0, 0.8f, 0.6f, 0), place.GetNormal(), 1e-6f);
    // The copy is taken while there is still contact. It is the rotation the fade starts from once
    // a ray misses.
    const Matrix44 saved = place.GetSaved();
    ground.missing = {{1, true}};
    foot.Rest();
    place.Step(kStep);
    EXPECT_FALSE(place.HasContact());
    ExpectNear(Vector(0, 1, 0, 0), place.GetNormal(), 0);
    EXPECT_FLOAT_EQ(1.0f, place.GetNormalBlend());
    EXPECT_NEAR(2.0f / 3.0f, place.GetWeight(), 1e-5f);
    Matrix44 want;
    K::BlendRotation(want, Matrix44(), saved, place.GetWeight());
    Matrix44 identity;
    identity.setIdentity();
    // The rest rotation is the identity, so at weight 2/3 the ankle should stand two thirds of the
    // way from the identity to the saved correction.
    K::BlendRotation(want, identity, saved, place.GetWeight());
    const Matrix44 got = foot.Local(foot.ankle);
    for (int i = 0; i < 3; ++i) ExpectNear(want.row[i], got.row[i], 1e-4f, "faded row");
    // The weight goes from 2/3 to 1/3 to 0, and the third step shows that it does not drop below
    // 0.
    for (int k = 0; k < 3; ++k) {
        foot.Rest();
        place.Step(kStep);
    }
    EXPECT_FLOAT_EQ(0.0f, place.GetWeight());
    // The count is read after the last Rest, so only the step that follows could raise it.
    const int writes = foot.writes;
    place.Step(kStep);
    EXPECT_EQ(writes, foot.writes);  // weight 0: nothing written
}

TEST_F(PlacementTest, ContactJointFormAndMissingJoint) {
    image.Begin();
    phbtest::JointPlacementFields f;
    f.contactJoint = "toe";
    const std::size_t o = phbtest::WriteJointPlacement(image.w, f);
    Foot foot;
    JointPlacementIKObject place;
    Start(place, o, foot);
    place.Step(kStep);
    EXPECT_EQ(foot.toe, place.GetContactJoint());
    ASSERT_TRUE(place.GetResult().solved);
    // The toe sits where the offset form puts the contact point: the same solve.
    const float r = std::sqrt(0.02f);
    EXPECT_NEAR(r, Length(Sub(place.GetResult().contact, Vector(0, 0.1f, 0, 1))), 1e-5f);

    // Start finishes an image with a single record, so the second object needs a fresh image. The
    // first object is not used after this.
    PlacementTest::image = IKImage();
    image.Begin();
    phbtest::JointPlacementFields g;
    g.joint = "nojoint";
    const std::size_t p = phbtest::WriteJointPlacement(image.w, g);
    Foot other;
    JointPlacementIKObject waiting;
    Start(waiting, p, other);
    waiting.Step(kStep);
    // A joint name that the skeleton does not have keeps the object waiting however often it is
    // stepped. Hold does not get it past this either, and the pose is never written.
    waiting.Step(kStep);
    EXPECT_TRUE(waiting.IsWaiting());
    EXPECT_EQ(0, other.writes);
    waiting.Hold();
    waiting.Step(kStep);
    EXPECT_EQ(0, other.writes);
}

TEST_F(PlacementTest, DebugDrawShowsTheSolvedPlacement) {
    image.Begin();
    const std::size_t o = phbtest::WriteJointPlacement(image.w, {});
    Foot foot;
    JointPlacementIKObject place;
    Start(place, o, foot);
    LineRenderer renderer;
    K::SetDebugRenderer(&renderer);
    place.DebugDraw();  // nothing solved yet
    EXPECT_TRUE(renderer.calls.empty());
    place.Step(kStep);
    place.DebugDraw();
    // The renderer is a local variable, so the pointer to it is cleared before the test ends.
    K::SetDebugRenderer(nullptr);
    EXPECT_EQ(1, renderer.Count("line"));
    EXPECT_EQ(1, renderer.Count("box"));
    EXPECT_EQ(1, renderer.Count("sphere"));
    EXPECT_EQ(3, renderer.Count("world-line"));
}

// ---- Two-joint ----

class TwoJointTest : public PlacementTest {
protected:
    Leg leg;
};

// The target is set once, after the step that gets the object running, and is given with w 0 but
// stored as a point with w 1. It lies 0.854 from the hip, within the reach of 1. The later steps
// get no new target, so they must hold the end where it is.
TEST_F(TwoJointTest, ReachesTheTargetAndKeepsTheEndItReached) {
    for (bool offsetForm : {false, true}) {
        image = IKImage();
        image.Begin();
        phbtest::TwoJointFields f;
        if (offsetForm) f.end = "";
        const std::size_t o = phbtest::WriteTwoJoint(image.w, f);
        // The image and the arm are new in each pass, but the leg belongs to the fixture and
        // carries over from the first pass, so Animate runs before each one.
        leg.Animate();
        TwoJointIKObject arm;
        Start(arm, o, leg);
        arm.Step(kStep);
        EXPECT_TRUE(arm.IsRunning());
        arm.SetTarget(Vector(0.3f, -0.8f, 0, 0));
        EXPECT_FLOAT_EQ(1.0f, arm.GetTarget().w);
        for (int k = 0; k < 3; ++k) {
            arm.Step(kStep);
            Vector end = leg.World(leg.ankle);
            ExpectNear(Vector(0.3f, -0.8f, 0, 1), end, 2e-3f, offsetForm ? "offset end" : "end");
            ExpectNear(end, arm.GetTarget(), 2e-3f, "kept target");
            ExpectNear(leg.World(leg.knee), arm.GetLastMiddle(), 1e-5f, "middle");
        }
        // In the offset form no joint stands at the end of the limb, and the result leaves its end
        // at zero.
        if (offsetForm) ExpectNear(Vector(0, 0, 0, 0), arm.GetResult().end, 0, "result end");
    }
}

TEST_F(TwoJointTest, ATargetOutOfReachIsPulledIn) {
    image.Begin();
    const std::size_t o = phbtest::WriteTwoJoint(image.w, {});
    TwoJointIKObject arm;
    Start(arm, o, leg);
    arm.Step(kStep);
    // The two bones of 0.5 reach 1, so a target 3 away along x is replaced by (1, 0, 0), the
    // farthest point in the same direction. The next step then works with the replaced target.
    arm.SetTarget(Vector(3, 0, 0, 1));
    arm.Step(kStep);
    ExpectNear(Vector(1, 0, 0, 1), arm.GetTarget(), 2e-3f);
    arm.Step(kStep);
    ExpectNear(Vector(1, 0, 0, 1), leg.World(leg.ankle), 2e-3f);
}

TEST_F(TwoJointTest, MissingJointsWaitAndActivationDoesNotStart) {
    image.Begin();
    phbtest::TwoJointFields f;
    f.middle = "nothing";
    const std::size_t o = phbtest::WriteTwoJoint(image.w, f);
    TwoJointIKObject arm;
    Start(arm, o, leg);
    arm.SetTarget(Vector(0.3f, -0.8f, 0, 1));
    arm.Step(kStep);
    arm.Hold();
    arm.Step(kStep);
    EXPECT_TRUE(arm.IsWaiting());
    EXPECT_EQ(0, leg.writes);
    // Activate puts an object that never started back to its waiting state, so having a target and
    // being activated does not make up for the missing joint.
    arm.Activate();
    EXPECT_TRUE(arm.IsWaiting());
    EXPECT_FALSE(arm.IsStarted());
}

// ---- Joint fixation ----

TEST_F(TwoJointTest, FixationRestoresTheFixedJointAfterTheBodyMoves) {
    for (std::uint32_t keep : {0u, 1u}) {
        image = IKImage();
        image.Begin();
        phbtest::JointFixationFields f;
        f.keepPosition = keep;
        const std::size_t o = phbtest::WriteJointFixation(image.w, f);
        Leg body;
        // The ankle turned a little, so its orientation is worth keeping.
        Matrix44 turned;
        K::RotationAboutAxis(turned, Vector(0, 0, 1, 0), 0.4f);
        body.SetJointTransform(body.ankle, turned, Vector(0, -0.5f, 0, 1));
        JointFixationIKObject fix;
        Start(fix, o, body);
        EXPECT_TRUE(fix.IsWaiting());
        EXPECT_EQ(keep != 0, fix.KeepsPosition());
        fix.Step(kStep);
        EXPECT_TRUE(fix.IsCapturing());
        fix.Step(kStep);
        EXPECT_TRUE(fix.IsFixed());
        Matrix44 saved;
        body.GetJointWorldMatrix(&saved, body.ankle);
        // The body moves and the hip bends: the fixed joint goes back.
        body.MoveRoot(Vector(0.1f, 0.05f, 0, 0));
        Matrix44 bend;
        K::RotationAboutAxis(bend, Vector(0, 0, 1, 0), 0.2f);
        body.SetJointTransform(body.hip, bend, Vector(0, 0, 0, 1));
        fix.Step(kStep);
        Matrix44 now;
        body.GetJointWorldMatrix(&now, body.ankle);
        for (int i = 0; i < 3; ++i) ExpectNear(saved.row[i], now.row[i], 1e-4f, "orientation");
        if (keep) {
            ExpectNear(saved.row[3], now.row[3], 1e-4f, "position");
        } else {
            ExpectNear(Vector(0, -0.5f, 0, 1), body.Local(body.ankle).row[3], 1e-6f, "animated translation");
            // The knee aims at the fixed position, which it cannot reach exactly.
            const Vector knee = body.World(body.knee);
            const Vector toSaved = Sub(saved.row[3], knee), toNow = Sub(now.row[3], knee);
            // The dot product over both lengths is the cosine of the angle between the two
            // directions. A value of 1 means that the ankle lies on the line from the knee to the
            // saved position, whatever its distance.
            EXPECT_NEAR(1.0f, K::Dot3(toSaved, toNow) / (Length(toSaved) * Length(toNow)), 1e-4f);
        }
    }
}

// The missing joint is the fixed one here. Neither Activate nor Hold may lead to a capture or a
// write without it.
TEST_F(TwoJointTest, FixationWithMissingJointsWritesNothing) {
    image.Begin();
    phbtest::JointFixationFields f;
    f.fixed = "nothing";
    const std::size_t o = phbtest::WriteJointFixation(image.w, f);
    JointFixationIKObject fix;
    Start(fix, o, leg);
    fix.Step(kStep);
    fix.Activate();
    fix.Step(kStep);
    fix.Hold();
    fix.Step(kStep);
    EXPECT_EQ(0, leg.writes);
}

}  // namespace
