/*
 * Checks how a skeleton's drivers and operators turn measured joint positions and rotations into
 * new poses. The helpers assemble binary records field by field and attach them to a three-joint
 * chain, from which the fixture's Make builds a node. Most tests then set joint rotations, call
 * UpdateAllMatrices so that the model matrices match the poses, call RunOperators, and compare
 * poses and matrices with values worked out separately. The curve and shortest arc tests call the
 * evaluation functions directly, without a node.
 */
#include <Kiva/Engine/Dw/ResourceLoader/HierarchyData.h>
#include <Kiva/Engine/Dw/SceneGraph/CharacterSkeletonNode.h>

#include <cmath>
#include <cstring>
#include <string>

#include "SkeletonTestSupport.h"

namespace {

using namespace skeltest;
using skltest::F;
using skltest::I;
using skltest::Record;
using skltest::U;
constexpr float kPi = 3.1415927f;

// Writes each field low byte first, two bytes for a half and four for the rest: a half of 0x0102
// becomes 02 01.
std::vector<unsigned char> Bytes(const Record& r) {
    std::vector<unsigned char> out;
    for (const skltest::Field& f : r)
        for (int i = 0; i < (f.kind == skltest::Field::kHalf ? 2 : 4); ++i) out.push_back(std::uint8_t(f.value >> (8 * i)));
    return out;
}

void Quat(Record& r, const Math::Quaternion& q) { skltest::Vec(r, q.x, q.y, q.z, q.w); }

// A three-joint chain j0 - j1 - j2, one unit apart on x, with input 0 measuring j2 against
// the skeleton (V1 = x, V2 = y), and the given operators and drivers.
skltest::Skeleton WithOperators(std::vector<Record> operators, std::vector<Record> drivers = {}) {
    // The chain's joints lie at x = 0, 1 and 2 at rest, so input 0 measures a distance of 2 there.
    skltest::Skeleton s = skltest::Chain(3);
    s.version = 7001;
    const float z[4] = {0, 0, 0, 0}, id[4] = {0, 0, 0, 1}, x[4] = {1, 0, 0, 0}, y[4] = {0, 1, 0, 0};
    s.inputs.push_back(skltest::Input(2, -1, 0, -1, z, id, x, y));
    s.operators = std::move(operators);
    s.drivers = std::move(drivers);
    return s;
}

// A BendSTRoll operator on j2 with base rotation b and reference joint r.
Record BendSTRoll(std::int32_t id, const Math::Quaternion& b, std::int32_t r) {
    Record op = skltest::OperatorHeader(id, 4, 2);
    Quat(op, b);
    skltest::Vec(op, 1, 0, 0, 0);
    skltest::Vec(op, 0, 1, 0, 0);
    skltest::Vec(op, 0, 0, 1, 0);
    // Padding fixes the byte offset of what follows: the reference joint must sit at byte 92. A
    // value of -1 means no reference, and the base rotation is then taken in model space.
    skltest::PadTo(op, 92);
    op.push_back(I(r));
    return op;
}

Record ScaleOp(std::int32_t id, std::int32_t target) {
    Record op = skltest::OperatorHeader(id, 1, target);
    // The defaults differ on each axis, so a test can tell which component a driver has replaced.
    skltest::Vec(op, 1, 2, 3, 1);
    op.push_back(I(-1));
    skltest::PadTo(op, 48);
    return op;
}

// A kind-0 (linear) driver of input 0's distance; kind 3 would clamp.
Record DistanceDriver(std::uint16_t operatorId, std::uint16_t target) {
    // The second argument picks the measured value: 3 is the distance, 1 the relative y. The last
    // one is the curve kind.
    Record d = skltest::Driver(0, 3, operatorId, target, 0);
    skltest::PadTo(d, 32);
    return d;
}

// The pose keeps its rotation as a plain vector, so it is rebuilt as a quaternion for comparison.
Math::Quaternion PoseRotation(const SG::Skeleton& s, int j) {
    const Math::Vector& r = s.GetPose(j)->rotation;
    return Math::Quaternion(r.x, r.y, r.z, r.w);
}

TEST(SkeletonDrivers, CurveKindsTable) {
    Record keys = skltest::Driver(0, 0, 0, 0, 1);
    keys.push_back(U(0));
    keys.push_back(U(2));
    skltest::PadTo(keys, 32);
    // Each key takes 32 bytes: x, y and 24 bytes of padding. The keys (0, 0) and (10, 1) are
    // joined by a straight line, so 2.5 gives 0.25, and inputs outside them hold the end values:
    // -1 gives 0 and 20 gives 1.
    for (float x : {0.0f, 10.0f}) {
        keys.push_back(F(x));
        keys.push_back(F(x / 10));
        skltest::PadTo(keys, skltest::RecordSize(keys) + 24);
    }
    // The expected values follow 2 * (x + 1): 0.5 gives 3, 0 gives 2 and -3 gives -4, so this
    // record sets no lower limit.
    Record linear = skltest::Driver(0, 0, 0, 0, 3);
    for (float v : {2.0f, 1.0f, 0.0f, 0.0f, 3.0f}) linear.push_back(F(v));
    skltest::PadTo(linear, 44);
    linear.push_back(skltest::Bytes(0, 1));
    // Outside the curve the end slopes carry on. Input 0 lies 1 before x0, giving 5 - 1 * 3 = 2.
    // The curve ends at 1 + 2 + 2 = 5, so input 7 lies 2 past it, giving 9 + 2 * 0.5 = 10.
    Record cubic = skltest::Driver(0, 0, 0, 0, 2);
    skltest::PadTo(cubic, 64);
    // x0 1, y0 5, y1 6, y2 9, widths 2 and 2, controls, slope before 3 and after 0.5.
    for (float v : {1.0f, 5.0f, 6.0f, 9.0f, 2.0f, 2.0f, 5.0f, 6.0f, 6.0f, 9.0f, 3.0f, 0.5f}) cubic.push_back(F(v));
    // Kind 0 with no further values passes the input through unchanged.
    Record plain = skltest::Driver(0, 0, 0, 0, 0);
    skltest::PadTo(plain, 32);
    const struct {
        const Record* driver;
        float x, y;
    } cases[] = {
        {&keys, 5, 0.5f},   {&keys, -1, 0},   {&keys, 20, 1},    {&keys, 10, 1},    {&keys, 2.5f, 0.25f},
        {&linear, 0.5f, 3}, {&linear, 0, 2},  {&linear, -3, -4},  {&cubic, 1, 5},    {&cubic, 0, 2},
        {&cubic, 3, 6},     {&cubic, 5, 9},   {&cubic, 7, 10},   {&plain, -4.5f, -4.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        const std::vector<unsigned char> bytes = Bytes(*c.driver);
        EXPECT_NEAR(c.y, SG::Skeleton::EvaluateDriver(bytes.data(), c.x), 1e-5f);
    }
    // A keyed curve without keys has nothing to interpolate and must give 0.
    Record none = skltest::Driver(0, 0, 0, 0, 1);
    skltest::PadTo(none, 32);
    EXPECT_EQ(0.0f, SG::Skeleton::EvaluateDriver(Bytes(none).data(), 3));
}

// For opposite directions the cross product is zero and names no axis, so the function has to pick
// a perpendicular one itself. The test accepts any such unit axis; w is 0 because it is the cosine
// of half of 180 degrees.
TEST(SkeletonOperatorMath, ShortestArcOfOppositeDirectionsIsAHalfTurn) {
    for (const Math::Vector& a : {Math::Vector(1, 0, 0, 0), Math::Vector(0, 0, 1, 0), Math::Vector(0.6f, 0, 0.8f, 0)}) {
        const Math::Vector b(-a.x, -a.y, -a.z, 0);
        const Math::Quaternion q = SG::Detail::ShortestArc(a, b);
        EXPECT_NEAR(0.0f, q.w, 1e-6f);
        EXPECT_NEAR(1.0f, q.x * q.x + q.y * q.y + q.z * q.z, 1e-5f);
        EXPECT_NEAR(0.0f, q.x * a.x + q.y * a.y + q.z * a.z, 1e-5f);  // axis perpendicular to a
        // The rotated vector comes back with w = 1 although a has w = 0, hence the rebuilt
        // expected value.
        ExpectNear(SG::Detail::RotateVector(a, q), Math::Vector(b.x, b.y, b.z, 1));
    }
    ExpectSameRotation(SG::Detail::ShortestArc(Math::Vector(0, 1, 0, 0), Math::Vector(0, 1, 0, 0)), Math::Quaternion());
}

TEST_F(SkeletonFixture, InputMeasurementAtRestAndUnderTwist) {
    Record idle = skltest::OperatorHeader(9, 2, -1);  // an input rotation that drives nothing
    skltest::PadTo(idle, 32);
    idle.push_back(I(0));
    skltest::PadTo(idle, 44);
    idle.push_back(I(-1));
    auto node = Make(WithOperators({idle}));
    ASSERT_TRUE(node);
    SG::Skeleton& s = Proto(node);
    const struct {
        const char* name;
        Math::Quaternion turn;
        float twist;
    } cases[] = {
        {"at rest", Math::Quaternion(), 0},
        {"quarter turn about V1", About(1, 0, 0, kPi / 2), kPi / 2},
        {"quarter turn about -V1", About(-1, 0, 0, kPi / 2), -kPi / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetRotation(s, 2, c.turn);
        s.UpdateAllMatrices();
        // One skeleton serves all the cases, so the last case's measurements are dropped before
        // the input is read again.
        s.ClearOperatorInputs();
        const SG::OperatorInputWork& w = s.GetOperatorInput(0);
        for (float v : {w.distance, w.rotationAngle, w.twistAngle, w.swingAngle1, w.swingAngle2, w.directionAngle})
            EXPECT_FALSE(std::isnan(v));
        // j2 sits two unit steps from the root, and turning j2 about its own origin does not move
        // it.
        EXPECT_NEAR(2.0f, w.relative[0], 1e-5f);
        EXPECT_NEAR(2.0f, w.distance, 1e-5f);
        // The rotation angle has no sign, while the twist keeps it: the turn about -V1 gives pi/2
        // here and -pi/2 below.
        EXPECT_NEAR(std::fabs(c.twist), w.rotationAngle, 1e-3f);
        EXPECT_NEAR(c.twist, w.twistAngle, 1e-3f);
        EXPECT_NEAR(0.0f, w.directionAngle, 1e-3f);
        EXPECT_NEAR(0.0f, w.swingAngle1, 1e-5f);
        EXPECT_NEAR(0.0f, w.swingAngle2, 1e-5f);
        // A turn about V1 is all twist, so the swing that remains must be the identity.
        ExpectSameRotation(w.swing, Math::Quaternion(), 1e-3f);
    }
}

// With no drivers the operator's own angles stay at zero, which leaves the base rotation alone.
// That base is meant in model space, or in the reference joint's frame when there is one, while
// the pose stores it relative to the parent.
TEST_F(SkeletonFixture, BendSTRollAtZeroGivesTheBaseInTheParentsFrame) {
    const Math::Quaternion b = About(0, 1, 0, 0.4f);
    for (std::int32_t reference : {-1, 0}) {
        SCOPED_TRACE(reference);
        auto node = Make(WithOperators({BendSTRoll(1, b, reference)}));
        ASSERT_TRUE(node);
        SG::Skeleton& s = Proto(node);
        // j0 and j1 are turned about different axes, so a result taken in the wrong frame or
        // multiplied in the wrong order would not match.
        SetRotation(s, 0, About(1, 0, 0, 0.2f));
        SetRotation(s, 1, About(0, 0, 1, 0.3f));
        s.UpdateAllMatrices();
        s.RunOperators();
        const Math::Quaternion parent = s.GetMatrixRecord(1)->modelRotation;
        Math::Quaternion expected = b;
        if (reference == 0) expected = s.GetMatrixRecord(0)->modelRotation.multiply(b);
        // For a unit quaternion the conjugate is the inverse, so this removes the parent's
        // rotation from the model rotation.
        ExpectSameRotation(PoseRotation(s, 2), parent.conjugate().multiply(expected));
        ExpectSameRotation(s.GetMatrixRecord(2)->modelRotation, expected);  // matrices updated after the operator
        EXPECT_TRUE(s.GetPose(2)->flags & SG::kPoseOperatorTarget);
    }
}

TEST_F(SkeletonFixture, OrientationBlendOfWeightZeroGivesTheOffset) {
    Record op = skltest::OperatorHeader(2, 6, 2);
    const Math::Quaternion offset = About(0, 1, 0, 0.5f);
    Quat(op, offset);
    op.push_back(U(1));
    skltest::PadTo(op, 48);
    // The source's own turn of 1 radian is clearly visible, so any part of it leaking in at weight
    // 0 would fail the check.
    Quat(op, About(0, 0, 1, 1.0f));
    op.push_back(I(0));
    op.push_back(F(0.0f));
    skltest::PadTo(op, 80);
    auto node = Make(WithOperators({op}));
    ASSERT_TRUE(node);
    SG::Skeleton& s = Proto(node);
    SetRotation(s, 1, About(0, 0, 1, 0.3f));
    s.UpdateAllMatrices();
    s.RunOperators();
    // j0 is unturned, so j1's model rotation is its own 0.3 about z, and taking it out puts -0.3
    // before the offset.
    ExpectSameRotation(PoseRotation(s, 2), About(0, 0, 1, -0.3f).multiply(offset));
}

TEST_F(SkeletonFixture, TargetMinusOneChangesNothingAndABadTargetCodeIsReported) {
    Record idle = BendSTRoll(1, About(0, 1, 0, 1.0f), -1);
    // The third header field is the target joint, here replaced by -1 for none.
    idle[2] = I(-1);
    auto quiet = Make(WithOperators({idle}));
    ASSERT_TRUE(quiet);
    SG::Skeleton& q = Proto(quiet);
    q.UpdateAllMatrices();
    const SG::JointPose before = *q.GetPose(2);
    q.RunOperators();
    // Comparing the raw bytes covers the whole pose, flags included, with no tolerance.
    EXPECT_EQ(0, std::memcmp(&before, q.GetPose(2), sizeof before));

    // Target code 11 is the scale's y, and 0 is no valid code for a scale operator. The bad driver
    // is reported, yet the good one must still take effect.
    auto node = Make(WithOperators({ScaleOp(3, 2)}, {DistanceDriver(3, 0), DistanceDriver(3, 11)}));
    ASSERT_TRUE(node);
    SG::Skeleton& s = Proto(node);
    // The pose scale is relative to the parent, so the parent's 2 halves the results: 1 / 2 = 0.5
    // for x and 3 / 2 = 1.5 for z.
    s.GetPose(1)->scale = Math::Vector(2, 2, 2, 1);
    s.UpdateAllMatrices();
    s.RunOperators();
    EXPECT_TRUE(log_.Has(3, "不正なパラメータが見つかりました : ScaleOperator"));
    // x and z keep their defaults, y takes the distance; all over the parent's scale.
    const Math::Vector& scale = s.GetPose(2)->scale;
    EXPECT_NEAR(0.5f, scale.x, 1e-5f);
    EXPECT_NEAR(s.GetOperatorInput(0).distance / 2, scale.y, 1e-5f);
    EXPECT_NEAR(1.5f, scale.z, 1e-5f);
}

// j2's parent is an operator's target: j2 carries 0x20 and is refreshed before a later
// operator measures it, so the measurement sees j1's new rotation.
TEST_F(SkeletonFixture, JointsUnderAnOperatedParentAreRefreshedBeforeTheyAreRead) {
    Record turn = BendSTRoll(1, About(0, 0, 1, kPi / 2), -1);
    turn[2] = I(1);  // target j1
    Record y = skltest::Driver(0, 1, 3, 11, 0);  // input 0's relative y drives the scale's y
    skltest::PadTo(y, 32);
    // The order matters: the turn comes first, so the scale's driver must measure j2 after j1 has
    // moved.
    auto node = Make(WithOperators({turn, ScaleOp(3, 0)}, {y}));  // the scale goes to the root
    ASSERT_TRUE(node);
    SG::Skeleton& s = Proto(node);
    EXPECT_TRUE(s.GetPose(1)->flags & SG::kPoseOperatorTarget);
    EXPECT_TRUE(s.GetPose(2)->flags & SG::kPoseParentOperated);
    s.UpdateAllMatrices();
    s.RunOperators();
    EXPECT_NEAR(1.0f, s.GetOperatorInput(0).relative[1], 1e-4f);  // j2 now one unit up from j1 at (1, 0, 0)
    // The root has no parent scale to divide by, so the measured 1 arrives unchanged.
    EXPECT_NEAR(1.0f, s.GetPose(0)->scale.y, 1e-4f);
}

TEST_F(SkeletonFixture, ParentOperatedFlagMarksOnlyUndrivenChildren) {
    Record turn = BendSTRoll(1, About(0, 0, 1, 0.5f), -1);
    turn[2] = I(1);
    auto node = Make(WithOperators({turn}));
    ASSERT_TRUE(node);
    const SG::Skeleton& s = *node->GetPrototype();
    // j1 is itself a target, but its parent j0 is not, so it does not carry the flag.
    EXPECT_FALSE(s.GetPose(1)->flags & SG::kPoseParentOperated);
    EXPECT_TRUE(s.GetPose(2)->flags & SG::kPoseParentOperated);
    SG::CharacterSkeletonNode* instance = SG::CharacterSkeletonNode::Create(node.Get(), nullptr, false);
    ASSERT_NE(nullptr, instance);
    // An instance has poses of its own, so the flag must reach them as well as the prototype's.
    EXPECT_TRUE(instance->GetSkeleton()->GetPose(2)->flags & SG::kPoseParentOperated);
    SG::CharacterSkeletonNode::Destroy(instance);
}

Record Aim(std::int32_t target, std::int32_t aimJoint, std::int32_t upJoint) {
    Record op = skltest::OperatorHeader(6, 7, target);
    Quat(op, Math::Quaternion());
    skltest::Vec(op, 1, 0, 0, 0);  // aim axis
    skltest::Vec(op, 0, 1, 0, 0);  // up axis
    skltest::Vec(op, 0, 0, 1, 0);  // side axis
    skltest::Vec(op, 0, 5, 0, 1);  // aim point in the aim joint's space
    skltest::Vec(op, 0, 0, 3, 1);  // up point in the up joint's space
    op.push_back(I(aimJoint));
    op.push_back(I(upJoint));
    skltest::PadTo(op, 128);
    return op;
}

// Rows 0 to 2 of a model matrix are the joint's axes in model space. Normalizing takes out the
// scale, and w is set to 0 so that the row compares as a direction.
Math::Vector Row(const Math::Matrix44& m, int r) {
    Math::Vector v;
    m[r].normalize3(v);
    return Math::Vector(v.x, v.y, v.z, 0);
}

// The aim axis turns toward the aim point; with an up joint the up axis follows too. A target
// without a parent aims from the identity.
TEST_F(SkeletonFixture, AimOperatorTurnsTheAimAxisOntoTheTarget) {
    const struct {
        const char* name;
        std::int32_t target, upJoint;
    } cases[] = {{"without up joint", 2, -1}, {"with up joint", 2, 0}, {"root target", 0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = Make(WithOperators({Aim(c.target, 1, c.upJoint)}));
        ASSERT_TRUE(node);
        SG::Skeleton& s = Proto(node);
        s.UpdateAllMatrices();
        const Math::Vector from = s.GetMatrixRecord(c.target)->model[3];
        Math::Vector aim;
        // The aim point is taken before the operators run. With the root as target, j1 is a child
        // of the turned joint and moves with it, so reading it later would give another point. At
        // rest the point is (1, 5, 0): the root at the origin aims along (1, 5, 0), and j2 at (2,
        // 0, 0) along (-1, 5, 0).
        s.GetMatrixRecord(1)->model.transformVector(aim, Math::Vector(0, 5, 0, 1));
        s.RunOperators();
        Math::Vector want(aim.x - from.x, aim.y - from.y, aim.z - from.z, 0);
        want.normalize3(want);
        const Math::Matrix44& m = s.GetMatrixRecord(c.target)->model;
        ExpectNear(Row(m, 0), want);
        if (c.upJoint >= 0) {
            // The up axis lies in the plane of the aim and the up point, on the up point's side.
            Math::Vector up;
            s.GetMatrixRecord(c.upJoint)->model.transformVector(up, Math::Vector(0, 0, 3, 1));
            const Math::Vector toUp(up.x - from.x, up.y - from.y, up.z - from.z, 0);
            Math::Vector normal;
            // The cross product is normal to the plane of the aim and the up point. A zero dot
            // product puts the up axis in that plane, and the positive one below picks the up
            // point's side, since the opposite axis would pass the first check too.
            want.cross3(normal, toUp);
            const Math::Vector u = Row(m, 1);
            EXPECT_NEAR(0.0f, u.x * normal.x + u.y * normal.y + u.z * normal.z, 1e-4f);
            EXPECT_GT(u.x * toUp.x + u.y * toUp.y + u.z * toUp.z, 0.0f);
        }
    }
}

TEST_F(SkeletonFixture, InstanceMatchesItsPrototypeAfterTheDataMoves) {
    // The filler is allocated before the node's data, so that freeing it leaves a gap into which
    // compaction can move that data.
    Alt::IHandle* filler = heap_->AllocateHandle(4096, 16, "filler");
    ASSERT_NE(nullptr, filler);
    Record translate = skltest::OperatorHeader(4, 0, 2);
    skltest::Vec(translate, 0, 0.5f, 0, 1);  // defaults
    skltest::Vec(translate, 0, 0, 1, 1);     // base position
    Quat(translate, About(0, 0, 1, kPi / 2));
    translate.push_back(I(-1));
    skltest::PadTo(translate, 80);
    auto node = Make(WithOperators({translate, BendSTRoll(5, About(0, 1, 0, 0.2f), 0)},
                                   {DistanceDriver(4, 0), DistanceDriver(5, 8)}));
    ASSERT_TRUE(node);
    // The instance is made before the move, so both skeletons must find their tables again
    // afterwards.
    SG::CharacterSkeletonNode* instance = SG::CharacterSkeletonNode::Create(node.Get(), nullptr, false);
    ASSERT_NE(nullptr, instance);
    const unsigned char* before = node->GetPrototype()->GetDriverTable();
    heap_->FreeHandle(filler);
    heap_->CompactLow();
    const auto* data = static_cast<const unsigned char*>(node->GetBlock()->GetAddress());
    // Without a real move the rest would prove nothing, so the test stops here if the address is
    // the same.
    ASSERT_NE(before, node->GetPrototype()->GetDriverTable());
    EXPECT_TRUE(node->GetPrototype()->GetDriverTable() > data &&
                node->GetPrototype()->GetDriverTable() < data + node->GetBlock()->GetSize());
    // The driver table starts right where the operator records end.
    EXPECT_EQ(node->GetHierarchyData()->GetOperatorEnd(), node->GetPrototype()->GetDriverTable());
    SG::Skeleton& proto = Proto(node);
    SG::Skeleton& copy = *instance->GetSkeleton();
    for (SG::Skeleton* s : {&proto, &copy}) {
        // Both skeletons get the same turn, so any difference in the results comes from the data
        // they read.
        SetRotation(*s, 1, About(0, 0, 1, 0.25f));
        s->UpdateAllMatrices();
        s->RunOperators();
    }
    EXPECT_EQ(copy.GetDriverTable(), copy.GetBindings()[0].driverBase);  // rebased on the first run
    // The tolerance is zero: both run the same operators on the same input and must agree exactly.
    ExpectNear(proto.GetPose(2)->translation, copy.GetPose(2)->translation, 0);
    ExpectNear(proto.GetMatrixRecord(2)->model, copy.GetMatrixRecord(2)->model, 0);
    // The translation: the distance on x turned a quarter about z, plus the base, in j1's frame.
    const float d = proto.GetOperatorInput(0).distance;
    Math::Matrix44 world = proto.GetMatrixRecord(2)->model;
    EXPECT_FALSE(std::isnan(world[3].x));
    EXPECT_GT(d, 0.0f);
    // The instance is destroyed while the node it was made from is still alive.
    SG::CharacterSkeletonNode::Destroy(instance);
}

}  // namespace
