// The IK object base (weight blend, started handshake, record through the resolver), the
// two-joint limb solve checked by forward kinematics, and the rotation maths.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <Kiva/Engine/Kinet/Base/Misc/KinetMath.h>
#include <Kiva/Engine/Kinet/IKDynamics/FootIKObjects.h>
#include <Kiva/Engine/Kinet/IKDynamics/TwoJointSolver.h>

#include "IKTestSupport.h"
#include "PhyTestSupport.h"

namespace {

using namespace iktest;
using IKD::FootFixationIKObject;
using IKD::FootPlacementIKObject;

// World position by composing the local matrices up the parents (independent of the double's cache).
Vector ForwardPosition(const phytest::SkeletonDouble& s, int j) {
    Matrix44 world = s.Local(j);
    for (int p = s.joints[j].parent; p >= 0; p = s.joints[p].parent) {
        const Matrix44 parent = s.Local(p);
        Matrix44 next;
        // All four rows go through the parent. The axis rows have w 0 and are only rotated, while
        // the translation row has w 1 and also picks up the parent's translation. The results go
        // to a separate matrix so that no row is overwritten before it is read.
        for (int r = 0; r < 4; ++r) parent.transformVector(next.row[r], world.row[r]);
        world = next;
    }
    return world.row[3];
}

float Distance(const Vector& a, const Vector& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The usual limb of these tests, hip to knee to ankle with the hinge along z. At the default
// weight of 1 the solved pose replaces the animated one completely.
IKD::TwoJointSolveParams Params(const Leg& leg, const Vector& target, float weight = 1.0f) {
    IKD::TwoJointSolveParams p;
    p.root = leg.hip, p.middle = leg.knee, p.end = leg.ankle;
    p.target = target;
    p.hinge = Vector(0, 0, 1, 0);
    p.weight = weight;
    return p;
}

class IKObjectTest : public phytest::LibraryTest {};

// Each want list holds the weight after successive calls on one object. The normal step is rate *
// time scale * dt, so rate 10 gives 10/30, a third per call, clamped to the range 0 to 1. A time
// scale of 0 freezes the weight, even with rate 0, which otherwise jumps straight to the end.
TEST_F(IKObjectTest, UpdateWeightFollowsRateAndTimeScale) {
    struct Case {
        float rate, timeScale, start;
        bool in;
        std::vector<float> want;
    };
    const float dt = 1.0f / 30.0f;
    // The row with rate 250000 and time scale 0.5 is the telling one. By the normal formula its
    // step would be far above 1 and the first call would end at 1, but 0.5 is expected: at such a
    // rate the step is the time scale itself, so two calls are needed.
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f, true, {1.0f}},
        {0.0f, 0.0f, 0.0f, true, {0.0f, 0.0f}},
        {10.0f, 1.0f, 0.0f, true, {0.33333334f, 0.6666667f, 1.0f, 1.0f}},
        {100000.0f, 1.0f, 0.0f, true, {1.0f}},
        {250000.0f, 0.5f, 0.0f, true, {0.5f, 1.0f}},
        {0.0f, 1.0f, 1.0f, false, {0.0f}},
        {10.0f, 1.0f, 1.0f, false, {0.6666666f, 0.3333333f, 0.0f, 0.0f}},
        {100000.0f, 1.0f, 1.0f, false, {0.0f}},
        {10.0f, 0.0f, 0.5f, false, {0.5f}},
    };
    for (const Case& c : cases) {
        // The object is never initialized, so the blend must work from the rate, the time scale
        // and the weight alone.
        FootFixationIKObject o;
        o.SetBlendRate(c.rate);
        o.SetTimeScale(c.timeScale);
        o.SetWeight(c.start);
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            o.UpdateWeight(c.in, dt);
            EXPECT_NEAR(c.want[i], o.GetWeight(), 1e-6f) << "rate " << c.rate << " call " << i;
        }
    }
}

// Activate depends on whether the object has ever started. If not, it returns to its first state
// and looks for its joints again; if so, it goes on to capture. Stop makes the object idle but
// keeps its weight.
TEST_F(IKObjectTest, StartedHandshakeBetweenRestartAndActivate) {
    IKImage image;
    image.Begin();
    const std::size_t fix = phbtest::WriteFootFixation(image.w, {});
    image.Finish({fix});
    const unsigned char* record = image.Bytes().data() + fix;
    Leg leg;

    FootFixationIKObject o;
    ASSERT_TRUE(o.Initialize({record, 1.0f, &leg, nullptr}));
    o.SetJoints(&leg);
    EXPECT_TRUE(o.IsWaiting());
    o.Stop();
    EXPECT_TRUE(o.IsIdle());
    o.Activate();  // never ran: back to its first state, not capturing
    EXPECT_TRUE(o.IsWaiting());
    EXPECT_FALSE(o.IsStarted());
    o.SetInstanceWeight(1.0f);
    o.Step(1.0f / 30);  // joints found: capture comes next
    o.Step(1.0f / 30);
    EXPECT_TRUE(o.IsStarted());
    EXPECT_TRUE(o.IsFixed());
    o.Restart();  // started: ends in Activate, which captures again
    // Neither waiting nor fixed: the joints are already known, so the object goes straight to a
    // new capture and does not repeat the joint search.
    EXPECT_FALSE(o.IsWaiting());
    EXPECT_FALSE(o.IsFixed());
    o.SetWeight(0.5f);
    o.Stop();
    EXPECT_FLOAT_EQ(0.5f, o.GetWeight());
    EXPECT_TRUE(o.IsIdle());

    FootPlacementIKObject p;
    const std::size_t foot = phbtest::WriteFootPlacement(image.w, {});
    // Adding a record can move the image's bytes, so the address is taken from Bytes() again after
    // the write. The first object and its record pointer are not used from here on.
    ASSERT_TRUE(p.Initialize({image.Bytes().data() + foot, 1.0f, &leg, nullptr}));
    EXPECT_TRUE(p.IsFirstStep());
    // Foot placement follows the same rule: activated without ever having run, it is still before
    // its first step.
    p.Stop();
    p.Activate();
    EXPECT_TRUE(p.IsFirstStep());
}

TEST_F(IKObjectTest, InitializeRefusesMissingRecordOrProxy) {
    IKImage image;
    image.Begin();
    const std::size_t fix = phbtest::WriteFootFixation(image.w, {});
    Leg leg;
    FootFixationIKObject o;
    // The weight is set to a value that a reset would not leave behind, so the check below shows
    // that a refused Initialize returns before it changes anything.
    o.SetWeight(0.25f);
    EXPECT_FALSE(o.Initialize({nullptr, 1.0f, &leg, nullptr}));
    EXPECT_FALSE(o.Initialize({image.Bytes().data() + fix, 1.0f, nullptr, nullptr}));
    EXPECT_FLOAT_EQ(0.25f, o.GetWeight());  // nothing else changed
    EXPECT_EQ(nullptr, o.GetRecord());
}

// The object keeps the record's offset from the resource base, not its address. Two equal copies
// of the image stand for a resource that moves: once the base points to the second copy, the same
// offset must lead to the record there.
TEST_F(IKObjectTest, RecordIsResolvedAtEveryUse) {
    IKImage image;
    image.Begin();
    const std::size_t fix = phbtest::WriteFootFixation(image.w, {});
    image.Finish({fix});
    std::vector<unsigned char> first = image.Bytes(), second = image.Bytes();
    MovingPointer pointer;
    pointer.base = first.data();
    Leg leg;
    FootFixationIKObject o;
    // The pointer is set before Initialize so that the offset can be taken against its base.
    o.SetResourcePointer(&pointer);
    ASSERT_TRUE(o.Initialize({first.data() + fix, 1.0f, &leg, nullptr}));
    EXPECT_EQ(fix, o.GetRecordOffset());
    EXPECT_EQ(first.data() + fix, o.GetRecord());
    pointer.base = second.data();
    EXPECT_EQ(second.data() + fix, o.GetRecord());
}

// Lengths are multiplied by the scale of 2 given to Initialize: 0.4 becomes 0.8 and 2 becomes 4. A
// blend time of 0 gives rate 0, which UpdateWeight takes as an immediate change, and not a
// division by zero.
TEST_F(IKObjectTest, FootPlacementReadsItsRecordScaled) {
    IKImage image;
    image.Begin();
    phbtest::FootPlacementFields f;
    f.rayStart = 0.4f, f.rayLength = 2.0f, f.blendTime = 0.0f;
    f.upper[0] = 90, f.lower[0] = -45;
    const std::size_t foot = phbtest::WriteFootPlacement(image.w, f);
    Leg leg;
    FootPlacementIKObject p;
    ASSERT_TRUE(p.Initialize({image.Bytes().data() + foot, 2.0f, &leg, nullptr}));
    p.SetJoints(&leg);
    EXPECT_EQ(leg.hip, p.GetHip());
    EXPECT_EQ(leg.knee, p.GetKnee());
    EXPECT_EQ(leg.ankle, p.GetAnkle());
    EXPECT_FLOAT_EQ(0.8f, p.GetRayStart());
    EXPECT_FLOAT_EQ(4.0f, p.GetRayLength());
    EXPECT_FLOAT_EQ(0.0f, p.GetBlendRate());
    EXPECT_FLOAT_EQ(90.0f, p.GetUpperLimits().x);  // degrees until the first step
    p.SetInstanceWeight(1.0f);
    p.Step(1.0f / 30);
    EXPECT_NEAR(3.14159265f / 2, p.GetUpperLimits().x, 1e-6f);
    EXPECT_NEAR(-3.14159265f / 4, p.GetLowerLimits().x, 1e-6f);
    // The limits are converted in place, so the conversion may run only once per record. A second
    // one would turn the 1.571 radians of the 90 degree limit into 0.027.
    p.Restart();  // started: the limits are not converted twice
    p.Step(1.0f / 30);
    EXPECT_NEAR(3.14159265f / 2, p.GetUpperLimits().x, 1e-6f);
}

// ---- Two-joint solve ----

TEST(TwoJointSolve, ReachesReachableTargets) {
    // The targets lie between 0.37 and 0.76 from the hip, well inside the reach of 1, on both
    // sides of the leg and also out of the xy plane.
    const Vector targets[] = {Vector(0.3f, -0.7f, 0, 1), Vector(-0.4f, -0.5f, 0, 1), Vector(0.2f, -0.3f, 0.1f, 1),
                              Vector(0.5f, 0.2f, -0.3f, 1)};
    for (const Vector& t : targets) {
        Leg leg;
        IKD::TwoJointResult result;
        IKD::SolveTwoJoint(result, Params(leg, t), &leg);
        EXPECT_EQ(1, result.solved);
        ExpectNear(t, ForwardPosition(leg, leg.ankle), 1e-4f, "ankle");
        ExpectNear(ForwardPosition(leg, leg.knee), result.middle, 1e-5f, "result middle");
        // The solve only turns joints, so the thigh must still be 0.5 long.
        EXPECT_NEAR(0.5f, Distance(ForwardPosition(leg, leg.hip), ForwardPosition(leg, leg.knee)), 1e-5f);
    }
}

TEST(TwoJointSolve, OutOfReachLeavesAStraightLegTowardsTheTarget) {
    struct Case {
        float upper, lower;
        Vector target;
    };
    // At a + b, beyond it, and (for unequal bones) closer than |a - b|: folded along the line.
    const Case cases[] = {{0.5f, 0.5f, Vector(1, 0, 0, 1)},
                          {0.5f, 0.5f, Vector(2, 0, 0, 1)},
                          {0.5f, 0.5f, Vector(0, 3, 4, 1)},
                          {0.6f, 0.3f, Vector(0.1f, 0, 0, 1)}};
    for (const Case& c : cases) {
        Leg leg(c.upper, c.lower);
        IKD::TwoJointResult result;
        IKD::SolveTwoJoint(result, Params(leg, c.target), &leg);
        // Dot3 leaves out the w of 1, so d is the plain distance from the hip at the origin. For
        // (0, 3, 4) it is 5, the direction is (0, 0.6, 0.8), and the knee belongs at (0, 0.3,
        // 0.4).
        const float d = std::sqrt(K::Dot3(c.target, c.target));
        const Vector dir(c.target.x / d, c.target.y / d, c.target.z / d, 0);
        const Vector knee = ForwardPosition(leg, leg.knee);
        ExpectNear(Vector(dir.x * c.upper, dir.y * c.upper, dir.z * c.upper, 1), knee, 1e-4f, "knee");
        // This tells a stretched leg from a folded one, and only works because no target here can
        // be reached by bending. In the last case 0.1 is less than the upper bone's 0.6, so the
        // ankle folds back to 0.6 - 0.3 = 0.3 along the line, which is as near as it gets.
        const float along = d >= c.upper ? c.upper + c.lower : c.upper - c.lower;
        ExpectNear(Vector(dir.x * along, dir.y * along, dir.z * along, 1), ForwardPosition(leg, leg.ankle), 1e-4f,
                   "ankle");
    }
}

// Weight 0 still solves and still writes the hip and the knee once each, but with the rotations
// they had. The hip starts out turned so that a reset to the identity would show.
TEST(TwoJointSolve, WeightZeroWritesThePoseAsItWas) {
    Leg leg;
    leg.joints[leg.hip].rotation = K::Normalize4(Vector(0.1f, 0.2f, 0.0f, 1.0f));
    const Vector hipBefore = leg.joints[leg.hip].rotation, kneeBefore = leg.joints[leg.knee].rotation;
    IKD::TwoJointResult result;
    IKD::SolveTwoJoint(result, Params(leg, Vector(0.3f, -0.6f, 0, 1), 0.0f), &leg);
    EXPECT_EQ(1, result.solved);
    const auto same = [](const Vector& a, const Vector& b) {
        // A quaternion and its negative are the same rotation, so the sign of the dot product is
        // dropped before it is compared with 1.
        const float dot = std::fabs(K::Dot4(a, b));
        EXPECT_NEAR(1.0f, dot, 1e-5f);
    };
    same(hipBefore, leg.joints[leg.hip].rotation);
    same(kneeBefore, leg.joints[leg.knee].rotation);
    EXPECT_EQ(2, leg.writes);
}

// With a joint between hip and knee, the knee's local rotation is relative to that joint and not
// to the hip. The local values of the two legs can therefore differ, and the comparison is made on
// world positions.
TEST(TwoJointSolve, KneeBelowAnIntermediateJointGivesTheSamePose) {
    const Vector t(0.35f, -0.6f, 0.1f, 1);
    Leg direct, split(0.5f, 0.5f, true);
    IKD::TwoJointResult a, b;
    IKD::SolveTwoJoint(a, Params(direct, t), &direct);
    IKD::SolveTwoJoint(b, Params(split, t), &split);
    ExpectNear(ForwardPosition(direct, direct.knee), ForwardPosition(split, split.knee), 1e-4f, "knee");
    ExpectNear(ForwardPosition(direct, direct.ankle), ForwardPosition(split, split.ankle), 1e-4f, "ankle");
    ExpectNear(t, ForwardPosition(split, split.ankle), 1e-4f, "target");
}

TEST(TwoJointSolve, OffsetFormReachesWithTheCarriedPoint) {
    Leg leg(0.5f, 0.5f, false, false);
    IKD::TwoJointOffsetSolveParams p;
    p.root = leg.hip, p.middle = leg.knee;
    // The offset is given in the knee's space: the end point is carried 0.5 below the knee and
    // turns with it.
    p.endOffset = Vector(0, -0.5f, 0, 1);
    p.target = Vector(0.3f, -0.7f, 0, 1);
    p.hinge = Vector(0, 0, 1, 0);
    IKD::TwoJointResult result;
    // The result is filled with nines first, so the zeros checked below must have been written by
    // the solve.
    result.end = Vector(9, 9, 9, 9);
    IKD::SolveTwoJointToOffset(result, p, &leg);
    EXPECT_EQ(1, result.solved);
    ExpectNear(Vector(), result.end, 0.0f, "end");
    EXPECT_EQ(0.0f, result.end.w);
    Matrix44 knee;
    leg.GetJointWorldMatrix(&knee, leg.knee);
    Vector end;
    knee.transformPoint(end, p.endOffset);
    ExpectNear(p.target, end, 1e-4f, "carried end");
}

// Zero bones and a target on the hip leave directions of length 0, and normalizing those by plain
// division would put NaN into the skeleton. Only finite values are asked for, as such limbs have
// no single right pose. The last target lies exactly one bone length below the hip.
TEST(TwoJointSolve, DegenerateLimbsStayFinite) {
    struct Case {
        float upper, lower;
        Vector target;
    };
    // A target at the hip; a zero upper bone; both bones zero.
    const Case cases[] = {{0.5f, 0.5f, Vector(0, 0, 0, 1)}, {0.0f, 0.5f, Vector(0.2f, -0.3f, 0, 1)},
                          {0.0f, 0.0f, Vector(0, 0, 0, 1)}, {0.5f, 0.5f, Vector(0, -0.5f, 0, 1)}};
    for (const Case& c : cases) {
        Leg leg(c.upper, c.lower);
        IKD::TwoJointResult result;
        IKD::SolveTwoJoint(result, Params(leg, c.target), &leg);
        for (const auto& j : leg.joints) {
            EXPECT_TRUE(Finite(j.rotation)) << j.name;
            EXPECT_TRUE(Finite(j.translation)) << j.name;
        }
        EXPECT_TRUE(Finite(result.end));
    }
}

TEST_F(IKObjectTest, ResultDrawsThroughTheRenderer) {
    IKD::TwoJointResult result;
    phytest::RecordingRenderer renderer;
    // Draw needs both a renderer and a solved result. Each condition is tried alone before the
    // full drawing is compared call by call.
    result.Draw();  // no renderer: nothing
    K::SetDebugRenderer(&renderer);
    result.Draw();  // not solved
    EXPECT_TRUE(renderer.calls.empty());
    result.solved = 1;
    result.root = Vector(0, 0, 0, 1), result.middle = Vector(0, -1, 0, 1), result.end = Vector(1, -1, 0, 1);
    result.Draw();
    std::vector<std::string> kinds;
    for (const auto& c : renderer.calls) kinds.push_back(c.what);
    EXPECT_EQ((std::vector<std::string>{"colour", "line", "line", "colour", "box", "colour", "sphere", "colour",
                                        "sphere"}),
              kinds);
    // A sphere's values begin with the 16 numbers of its matrix, so 12 to 14 are the translation
    // and 16 is the radius. Here 13 is the knee's y of -1, and in the last call 12 is the end's x
    // of 1.
    EXPECT_FLOAT_EQ(-1.0f, renderer.calls[6].values[13]);  // the knee sphere sits at the middle
    EXPECT_FLOAT_EQ(0.02f, renderer.calls[6].values[16]);
    EXPECT_FLOAT_EQ(1.0f, renderer.calls[8].values[12]);
}

// ---- Rotation maths ----

Vector Quat(const Vector& axis, double angle) {
    // The axis need not have length 1, but it must not be zero because it is divided by its
    // length. The quaternion holds half the angle: 1.4 about y gives (0, 0.644, 0, 0.765).
    const double s = std::sin(angle / 2), n = std::sqrt(double(K::Dot3(axis, axis)));
    return Vector(float(axis.x / n * s), float(axis.y / n * s), float(axis.z / n * s), float(std::cos(angle / 2)));
}

Matrix44 RotationOf(const Vector& q) {
    Matrix44 m;
    K::RotationFromQuaternion(m, q);
    return m;
}

// Reference slerp in double precision along the shorter arc.
Vector Slerp(Vector a, const Vector& b, double w) {
    double dot = double(K::Dot4(a, b));
    // Negating one quaternion leaves its rotation unchanged but makes the dot product positive,
    // which picks the shorter arc.
    if (dot < 0) a = Vector(-a.x, -a.y, -a.z, -a.w), dot = -dot;
    // Rounding can lift the dot product slightly above 1, where acos would return NaN. The two
    // rotations must still differ, since theta is a divisor in the next line.
    const double theta = std::acos(std::fmin(dot, 1.0));
    const double ka = std::sin((1 - w) * theta) / std::sin(theta), kb = std::sin(w * theta) / std::sin(theta);
    return Vector(float(a.x * ka + b.x * kb), float(a.y * ka + b.y * kb), float(a.z * ka + b.z * kb),
                  float(a.w * ka + b.w * kb));
}

void ExpectSameRotation(const Matrix44& want, const Matrix44& got, float tol) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(want.row[r][c], got.row[r][c], tol) << r << "," << c;
    EXPECT_EQ(0.0f, got.row[3].x);
    EXPECT_EQ(1.0f, got.row[3].w);
}

// The two quaternions have a dot product of about 0.81, well below 0.999, so this covers the
// spherical branch. Weights 0 and 1 must give back the two ends.
TEST(RotationMaths, BlendRotationMatchesSlerp) {
    const Vector qa = Quat(Vector(1, 2, 3, 0), 0.3), qb = Quat(Vector(0, 1, 0, 0), 1.4);
    Matrix44 from = RotationOf(qa), to = RotationOf(qb);
    from.row[3] = Vector(5, 6, 7, 1);  // translations are not blended
    for (float w : {0.0f, 0.25f, 1.0f}) {
        Matrix44 out;
        K::BlendRotation(out, from, to, w);
        ExpectSameRotation(RotationOf(Slerp(qa, qb, w)), out, 1e-5f);
    }
}

TEST(RotationMaths, BlendRotationTakesTheShorterArcAndBlendsNearRotationsLinearly) {
    Matrix44 identity;
    identity.setIdentity();
    // Quaternions of opposite sign: half-way is -85 degrees, not +95.
    Matrix44 out;
    // The matrix of -170 degrees is also that of +190, and half of 190 would be the long way
    // round.
    K::BlendRotation(out, identity, RotationOf(Quat(Vector(1, 0, 0, 0), -170.0 * M_PI / 180)), 0.5f);
    ExpectSameRotation(RotationOf(Quat(Vector(1, 0, 0, 0), -85.0 * M_PI / 180)), out, 1e-5f);
    // Within |dot| 0.999: normalised linear blend.
    const Vector near = Quat(Vector(0, 1, 0, 0), 0.05);
    // A turn of 0.05 radians has a dot product of cos 0.025, about 0.9997, with the identity,
    // which is above the threshold.
    K::BlendRotation(out, identity, RotationOf(near), 0.3f);
    // The identity's quaternion is (0, 0, 0, 1), so its share of 0.7 only appears in w. The sum is
    // shorter than 1 and has to be normalized before it is a rotation again.
    const Vector lerp = K::Normalize4(Vector(0.3f * near.x, 0.3f * near.y, 0.3f * near.z, 0.7f + 0.3f * near.w));
    ExpectSameRotation(RotationOf(lerp), out, 1e-6f);
}

TEST(RotationMaths, EulerRotationIsXThenYThenZ) {
    // Zero angles must give the identity, and the last set goes past a quarter turn in x and z.
    const float angles[][3] = {{0.3f, -0.7f, 1.1f}, {0, 0, 0}, {-2.5f, 0.4f, 3.0f}};
    for (const auto& a : angles) {
        Matrix44 rx, ry, rz, xy, want, got;
        rx.makeRotationX(a[0]), ry.makeRotationY(a[1]), rz.makeRotationZ(a[2]);
        ry.multiply(xy, rx);  // x first, then y
        rz.multiply(want, xy);
        K::EulerRotationXYZ(got, a[0], a[1], a[2]);
        ExpectSameRotation(want, got, 1e-6f);
    }
}

// The result holds the change in elevation in x and in azimuth in z, with y always 0. Going from
// azimuth 3 to -3 is a raw change of -6, which wraps to -6 + 2 pi, about 0.283. A direction that
// rises towards +z has a negative elevation, so the last case gives -pi/4, and its length of
// sqrt(2) makes no difference.
TEST(RotationMaths, DirectionAngleDeltaWrapsIntoHalfTurns) {
    struct Case {
        Vector from, to;
        float elevation, azimuth;
    };
    const float pi = 3.14159265f;
    const Case cases[] = {
        {Vector(std::cos(3.0f), std::sin(3.0f), 0, 0), Vector(std::cos(-3.0f), std::sin(-3.0f), 0, 0), 0.0f,
         -6.0f + 2 * pi},
        {Vector(0, 1, 0, 0), Vector(1, 0, 0, 0), 0.0f, -pi / 2},
        {Vector(1, 0, 0, 0), Vector(1, 0, 1, 0), -pi / 4, 0.0f},
    };
    for (const Case& c : cases) {
        Vector out;
        IKD::DirectionAngleDelta(out, c.from, c.to);
        EXPECT_NEAR(c.elevation, out.x, 1e-5f);
        EXPECT_EQ(0.0f, out.y);
        EXPECT_NEAR(c.azimuth, out.z, 1e-5f);
        EXPECT_LE(std::fabs(out.x), pi + 1e-6f);
        EXPECT_LE(std::fabs(out.z), pi + 1e-6f);
    }
}

}  // namespace
