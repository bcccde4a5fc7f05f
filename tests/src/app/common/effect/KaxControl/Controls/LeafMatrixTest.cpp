// The leaf matrix controls over a recording world: decomposition codes and aimed bases, joint
// binding with freezing, ground snapping, actor-scale factors, base matrices through one-shot
// requests, the random part, merging under a parent leaf and the module rows.
#include <app/common/effect/KaxControl/Controls/LeafMatrix/LeafMatrixFull.h>
#include <app/common/effect/KaxControl/Controls/LeafMatrix/MatrixLeafRand.h>

#include <Kiva/Engine/Vfx/Kax/Control/Controls/ControlWorks.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;
namespace M = vireo::effect::KaxControl::Controls::LeafMatrix;

const Matrix44 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// Matrices here hold their axes in rows 0 to 2 and their translation in row 3.
Matrix44 translation(float x, float y, float z) {
    Matrix44 m = kIdentity;
    m.row[3] = Vector(x, y, z, 1);
    return m;
}

// Compares x, y and z and leaves w unchecked.
void expectRow(const Vector& v, float x, float y, float z, const char* what) {
    EXPECT_NEAR(v.x, x, 1e-5f) << what;
    EXPECT_NEAR(v.y, y, 1e-5f) << what;
    EXPECT_NEAR(v.z, z, 1e-5f) << what;
}

// Each answer comes from a field that the test sets, and groundBelow also records where its rays
// start. That recording happens in a const method, which is why rays is mutable.
class FakeWorld final : public M::LeafMatrixWorld {
public:
    std::int32_t now = 0;
    bool hasActor = true;
    Matrix44 joint = kIdentity;
    Matrix44 actor = kIdentity;
    Vector scale{1, 1, 1, 1};
    float factor = 1;
    bool hit = false;
    float hitHeight = 0;
    float stage = 0;
    bool mode = false;
    mutable std::vector<Vector> rays;
    std::int32_t elapsed() const override { return now; }
    // The index is ignored, so each joint has the same matrix. Without an actor, out is left
    // untouched.
    bool jointMatrix(std::int32_t, Matrix44& out) const override {
        if (!hasActor) return false;
        out = joint;
        return true;
    }
    Matrix44 actorMatrix() const override { return actor; }
    bool actorScale(Vector& out) const override {
        out = scale;
        return hasActor;
    }
    // Returns the set factor whatever the arguments, so the tests check where a factor is applied
    // and not how it is worked out.
    float scaleFactor(const Vector&, std::uint8_t, float, float) const override { return factor; }
    bool groundBelow(const Vector& from, float& height) const override {
        rays.push_back(from);
        // The height is written even on a miss, so a control that used it without looking at the
        // result would fail GroundSnap.
        height = hitHeight;
        return hit;
    }
    float stageHeight() const override { return stage; }
    bool managerModeSet() const override { return mode; }
};

// Unlike the byte path of the slots, the record is handed over directly. construct() already
// leaves a valid output, so a test can check it before the first update.
struct Leaf {
    M::MatrixRecord record;
    M::LeafMatrixWork work{};
    FakeWorld world;
    void construct(std::int32_t joint, EffectRandom* random = nullptr) {
        M::leafConstruct(work, record, joint, world, random);
    }
    // The reference points into the work, so the next update or request changes what it shows.
    const Matrix44& at(std::int32_t now) {
        world.now = now;
        M::update(work, world);
        return work.output;
    }
};

TEST(LeafMatrix, RecordRoundTripsThroughItsWriter) {
    M::MatrixRecord r;
    r.actorIndex = 2;
    r.elementName = 5;
    r.rowScaleAxes = 5;
    r.rowScaleArgs[1] = 0.5f;
    r.translation[2] = -3;
    r.scale[0] = 2;
    r.leafFlags = 3;
    r.secondChannel = 70;
    r.firstChannel = 17;
    r.freezeTime = 30000;
    r.offsetScaleArgs[0] = 4;
    r.ranges.commonScale = 0.25f;
    r.ranges.takeParent[1] = 1;
    r.ranges.scale[2] = 0.75f;
    std::uint8_t bytes[M::kRandRecordSize];
    M::writeRecord(r, bytes, true);
    EXPECT_EQ(bytes[60], 3);
    EXPECT_EQ(bytes[65], 17);
    EXPECT_EQ(bytes[68], 0x30);  // 30,000 little-endian
    // The random ranges follow the 80 bytes of the plain record, which puts takeParent[1] at byte
    // 109.
    EXPECT_EQ(bytes[80 + 29], 1);
    const M::MatrixRecord b = M::readRecord(bytes, true);
    EXPECT_EQ(b.elementName, 5);
    EXPECT_EQ(b.rowScaleArgs[1], 0.5f);
    EXPECT_EQ(b.translation[2], -3.0f);
    EXPECT_EQ(b.freezeTime, 30000);
    EXPECT_EQ(b.secondChannel, 70);
    EXPECT_EQ(b.offsetScaleArgs[0], 4.0f);
    EXPECT_EQ(b.ranges.commonScale, 0.25f);
    EXPECT_EQ(b.ranges.scale[2], 0.75f);
    // Read without the random part, the same bytes leave the ranges at 0, although 0.25 is stored
    // there.
    EXPECT_EQ(M::readRecord(bytes, false).ranges.commonScale, 0.0f);
}

// Row 2 points along the given direction and the other two rows are built around it. The second
// argument names the component to drop first, with -1 for none.
TEST(LeafMatrix, AimedBasis) {
    Matrix44 b = M::aimedBasis(Vector(0, 0, 1, 0), -1);
    expectRow(b.row[0], 1, 0, 0, "x");
    expectRow(b.row[1], 0, 1, 0, "y");
    expectRow(b.row[2], 0, 0, 1, "z");
    // (2, 5, 0) without its height is (2, 0, 0), which normalises to (1, 0, 0). The side is up x
    // aim = (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    b = M::aimedBasis(Vector(2, 5, 0, 0), 1);  // level: the height is dropped
    expectRow(b.row[2], 1, 0, 0, "aimed");
    expectRow(b.row[0], 0, 0, -1, "side");
    expectRow(b.row[1], 0, 1, 0, "up");
    // A NaN, a direction parallel to up and a zero vector give no usable side axis, so the
    // identity is returned instead of a broken basis.
    for (const Vector& v : {Vector(NAN, 0, 1, 0), Vector(0, 3, 0, 0), Vector(0, 0, 0, 0)}) {
        b = M::aimedBasis(v, -1);
        expectRow(b.row[0], 1, 0, 0, "identity");
        expectRow(b.row[2], 0, 0, 1, "identity");
    }
}

TEST(LeafMatrix, DecompositionCodes) {
    // Joint and actor are turned differently and the joint rows have length 2, so a result shows
    // which matrix it came from and whether the scale was kept.
    Matrix44 s = kIdentity;
    s.row[0] = Vector(0, 0, 2, 0);  // joint rows of length 2, turned
    s.row[1] = Vector(0, 2, 0, 0);
    s.row[2] = Vector(-2, 0, 0, 0);
    s.row[3] = Vector(5, 6, 7, 1);
    Matrix44 a = kIdentity;
    a.row[0] = Vector(0, 0, -1, 0);  // the actor turned 90 degrees about y
    a.row[2] = Vector(1, 0, 0, 0);
    a.row[3] = Vector(10, 0, 0, 1);

    Matrix44 d = M::decompose(s, a, 16);
    expectRow(d.row[0], 0, 0, 2, "16 keeps the rows");
    expectRow(d.row[3], 0, 0, 0, "16 translation");
    d = M::decompose(s, a, 17);
    // Code 17 takes the directions from the actor and the lengths from the joint: 2 x (0, 0, -1) =
    // (0, 0, -2).
    expectRow(d.row[0], 0, 0, -2, "17 doubles the actor's axes");
    expectRow(d.row[2], 2, 0, 0, "17");
    d = M::decompose(s, a, 18);
    expectRow(d.row[0], 1, 0, 0, "18");
    d = M::decompose(s, a, 36);
    expectRow(d.row[2], 0, 0, 1, "36 aims along row 0");
    d = M::decompose(s, a, 70);
    expectRow(d.row[2], 1, 0, 0, "70 aims along the actor's position");
    expectRow(d.row[3], 0, 0, 0, "70 translation");
    // 19: the source's position in the actor's space (-7, 6, -5), aimed with nothing removed
    // and carried back; the actor's translation stays.
    d = M::decompose(s, a, 19);
    // The joint lies at (5, 6, 7) - (10, 0, 0) = (-5, 6, 7) from the actor. Going into the actor's
    // space and back again cancels the turn, so row 2 is that offset divided by its length,
    // sqrt(110).
    const float l = std::sqrt(49.0f + 36.0f + 25.0f);
    expectRow(d.row[2], -5 / l, 6 / l, 7 / l, "19 aimed back in world space");
    expectRow(d.row[3], 10, 0, 0, "19 translation");
}

// Joint index -1 makes the leaf unbound: its output is the local transform times a base matrix,
// which starts as the identity and can be replaced by requests.
TEST(LeafMatrix, UnboundLeafUsesTheBaseMatrix) {
    Leaf leaf;
    leaf.record.translation[1] = 1;
    leaf.construct(-1);
    EXPECT_EQ(leaf.work.jointIndex, -1);
    expectRow(leaf.work.output.row[3], 0, 1, 0, "identity base");
    const Matrix44 base = translation(3, 0, 0);
    // A bound leaf's request on an unbound leaf changes nothing.
    M::rootOnce(leaf.work, 2, &base, true, leaf.world);
    expectRow(leaf.work.output.row[3], 0, 1, 0, "code 2 ignored");
    EXPECT_EQ(M::rootOnce(leaf.work, 1, nullptr, false, leaf.world), reinterpret_cast<std::uintptr_t>(&leaf.work.pending));
    // Request 0 with the flag false just stores the base in pending. Request 5 then puts it to
    // use, giving (0, 1, 0) + (3, 0, 0) = (3, 1, 0). With the flag true, both happen in one call.
    M::rootOnce(leaf.work, 0, &base, false, leaf.world);
    expectRow(leaf.work.pending.row[3], 3, 0, 0, "pending");
    expectRow(leaf.work.output.row[3], 0, 1, 0, "not yet in use");
    M::rootOnce(leaf.work, 5, nullptr, false, leaf.world);
    expectRow(leaf.work.output.row[3], 3, 1, 0, "taken");
    M::rootOnce(leaf.work, 0, &kIdentity, true, leaf.world);
    expectRow(leaf.work.output.row[3], 0, 1, 0, "immediate");
    // Request 4 returns the address of the output, as request 1 above does for pending, so both
    // stay valid just as long as the work does.
    EXPECT_EQ(M::rootOnce(leaf.work, 4, nullptr, false, leaf.world), reinterpret_cast<std::uintptr_t>(&leaf.work.output));
}

TEST(LeafMatrix, BoundLeafFollowsItsJointUntilFrozen) {
    Leaf leaf;
    leaf.record.freezeTime = 30000;
    leaf.record.translation[2] = 1;
    leaf.world.joint = translation(1, 2, 3);
    leaf.construct(4);
    expectRow(leaf.work.output.row[3], 1, 2, 4, "at the joint");
    leaf.world.joint = translation(2, 2, 3);
    // The freeze time itself still follows the joint; one tick later the last followed position is
    // kept and the joint's move to (9, 9, 9) has no effect.
    expectRow(leaf.at(30000).row[3], 2, 2, 4, "follows for 0.1 s");
    leaf.world.joint = translation(9, 9, 9);
    expectRow(leaf.at(30001).row[3], 2, 2, 4, "then holds");
    // A bound leaf has no pending base to offer, so request 1 answers 0 and a caller must check
    // for that before using the address.
    EXPECT_EQ(M::rootOnce(leaf.work, 1, nullptr, false, leaf.world), 0u);
    // A bound leaf's base acts first... on the frozen result.
    const Matrix44 base = translation(0, 10, 0);
    M::rootOnce(leaf.work, 2, &base, true, leaf.world);
    // The base is applied to the held position: (2, 2, 4) + (0, 10, 0) = (2, 12, 4).
    expectRow(leaf.work.output.row[3], 2, 12, 4, "base x R");
}

// Takes code 17 through the whole leaf and not just decompose: the actor is turned 90 degrees
// about z, and each of its axes comes out with the joint's length of 2.
TEST(LeafMatrix, JointRowsOfLengthTwoDoubleTheActorsAxes) {
    Leaf leaf;
    leaf.record.firstChannel = 17;
    leaf.world.joint = kIdentity;
    for (int i = 0; i < 3; ++i) leaf.world.joint.row[i] = Vector(i == 0 ? 2.0f : 0, i == 1 ? 2.0f : 0, i == 2 ? 2.0f : 0, 0);
    leaf.world.actor.row[0] = Vector(0, 1, 0, 0);
    leaf.world.actor.row[1] = Vector(-1, 0, 0, 0);
    leaf.construct(0);
    expectRow(leaf.work.output.row[0], 0, 2, 0, "row 0");
    expectRow(leaf.work.output.row[1], -2, 0, 0, "row 1");
    expectRow(leaf.work.output.row[2], 0, 0, 2, "row 2");
}

TEST(LeafMatrix, GroundSnap) {
    struct Case {
        bool hit, mode;
        float expected;
    };
    // The leaf is placed 0.01 above the height found, or 0.02 when the manager mode is set. On a
    // miss the stage height of 4 is used, giving 4.01 or 4.02; on a hit at -2 the result is -1.99.
    // The joint's own height of 7 does not survive.
    for (const Case& c : {Case{false, false, 4.01f}, Case{false, true, 4.02f}, Case{true, false, -1.99f}}) {
        Leaf leaf;
        leaf.record.leafFlags = 1;
        leaf.world.joint = translation(1, 7, 3);
        leaf.world.stage = 4;
        leaf.world.hit = c.hit;
        leaf.world.hitHeight = -2;
        leaf.world.mode = c.mode;
        leaf.construct(0);
        EXPECT_NEAR(leaf.work.output.row[3].y, c.expected, 1e-5f);
        EXPECT_NEAR(leaf.work.output.row[3].x, 1, 1e-6f);
        // Must stop the test here when no ray was cast, since back() on an empty vector is
        // undefined.
        ASSERT_FALSE(leaf.world.rays.empty());
        expectRow(leaf.world.rays.back(), 1, 7.5f, 3, "cast from half a unit above");
    }
}

TEST(LeafMatrix, ActorScaleFactors) {
    Leaf leaf;
    leaf.record.rowScaleMode = 1;
    // The axes are bit masks: 1 | 4 picks rows 0 and 2, and the 2 used for the offset picks y.
    leaf.record.rowScaleAxes = 1 | 4;
    leaf.record.offsetScaleMode = 2;
    leaf.record.offsetScaleAxes = 2;
    leaf.record.translation[0] = 1;
    leaf.record.translation[1] = 1;
    leaf.world.factor = 3;
    leaf.world.joint = kIdentity;
    leaf.world.joint.row[1] = Vector(0, 5, 0, 0);  // the joint's scale is removed first
    leaf.construct(0);
    expectRow(leaf.work.output.row[0], 3, 0, 0, "row 0 scaled");
    expectRow(leaf.work.output.row[1], 0, 1, 0, "row 1 normalised, not scaled");
    expectRow(leaf.work.output.row[2], 0, 0, 3, "row 2 scaled");
    expectRow(leaf.work.output.row[3], 1, 3, 0, "translation y scaled");
    // The rows go back to length 1 and not 3, which shows that each update starts from the joint
    // again and does not build on the last output.
    leaf.world.factor = 1;
    leaf.at(0);
    expectRow(leaf.work.output.row[0], 1, 0, 0, "factor 1 leaves the rows");
}

TEST(LeafMatrix, RandomPart) {
    EffectRandom random(5);
    M::MatrixRecord r;
    // With all ranges at 0 the random part must leave the record's values alone: translation 0 and
    // scale 1.
    M::MatrixRecord same = r;
    M::addRandomPart(same, random);
    EXPECT_EQ(same.translation[0], 0.0f);
    EXPECT_EQ(same.scale[2], 1.0f);
    r.ranges.commonScale = 1;
    r.ranges.translation[1] = 2;
    bool moved = false;
    for (int i = 0; i < 50; ++i) {
        // addRandomPart changes the record in place, so each round starts from a copy; otherwise
        // the draws would add up and leave the bounds checked below.
        M::MatrixRecord d = r;
        M::addRandomPart(d, random);
        EXPECT_EQ(d.scale[0], d.scale[1]);  // one common draw for the three axes
        EXPECT_EQ(d.scale[1], d.scale[2]);
        // The default scale of 1 plus a draw of up to 1 either way stays between 0 and 2.
        EXPECT_GE(d.scale[0], 0.0f);
        EXPECT_LT(d.scale[0], 2.0f);
        EXPECT_LE(std::fabs(d.translation[1]), 2.0f);
        EXPECT_EQ(d.translation[0], 0.0f);
        moved = moved || d.translation[1] != 0.0f;
    }
    // The bounds alone would also hold if each draw were 0, so at least one draw has to move the
    // translation.
    EXPECT_TRUE(moved);
}

TEST(LeafMatrix, ChildMergesOverParent) {
    M::MatrixRecord parent, child;
    parent.freezeTime = 111;
    parent.leafFlags = 1;
    parent.actorIndex = 3;
    parent.translation[0] = 1;
    parent.ranges.rotation[0] = 0.5f;
    parent.ranges.scale[1] = 0.25f;
    child.freezeTime = 222;
    // 255 in the child stands for no actor of its own, so the parent's index 3 is kept.
    child.actorIndex = 255;
    child.elementName = 4;
    child.translation[0] = 2;
    child.ranges.takeParent[1] = 1;
    M::MatrixRecord out;
    M::mergeRecords(out, parent, child, true);
    // With leafFlags at 0 the child decides the freeze time and flag bit 0. Once it sets flag 2,
    // as further down, both come from the parent.
    EXPECT_EQ(out.freezeTime, 222);
    EXPECT_EQ(out.leafFlags & 1, 0);
    EXPECT_EQ(out.actorIndex, 3);
    EXPECT_EQ(out.elementName, 4);
    EXPECT_EQ(out.translation[0], 3.0f);  // the engine sums the translations
    EXPECT_EQ(out.ranges.rotation[0], 0.5f);
    // With just takeParent[1] set, the rotation range comes from the parent, while the scale range
    // stays at the child's 0.
    EXPECT_EQ(out.ranges.scale[1], 0.0f);
    child.leafFlags = 2;
    M::mergeRecords(out, parent, child, false);
    EXPECT_EQ(out.freezeTime, 111);
    EXPECT_EQ(out.leafFlags & 1, 1);

    Varn::Kiva::Engine::Vfx::Kax::Control::LeafMergeContext context;
    alignas(16) std::uint8_t p[M::kRandRecordSize], c[M::kRandRecordSize], merged[M::kRandRecordSize];
    M::writeRecord(parent, p, true);
    M::writeRecord(child, c, true);
    EXPECT_FALSE(M::leafHookRandSlot(&context, "p", p, "c", c));
    // As with the life leaf, the hook needs a cursor to write to before it merges anything.
    context.cursor = merged;
    EXPECT_TRUE(M::leafHookRandSlot(&context, "p", p, "c", c));
    EXPECT_EQ(context.size, M::kRandRecordSize);
    EXPECT_EQ(M::readRecord(merged, true).freezeTime, 111);
}

TEST(LeafMatrix, MatrixLeafRandThroughTheEnginesLeaf) {
    // Everything but the translation at byte 0 and the scale at byte 32 stays zero, so there is no
    // random spread and the results can be compared exactly.
    std::uint8_t record[M::kMatrixLeafRandRecordSize] = {};
    const float t[3] = {1, 2, 3}, s[3] = {2, 2, 2};
    std::memcpy(record, t, sizeof t);
    std::memcpy(record + 32, s, sizeof s);
    EffectRandom random(1);
    float p[12];
    M::matrixLeafRandTransform(record, random, p);
    EXPECT_EQ(p[2], 3.0f);
    EXPECT_EQ(p[8], 2.0f);
    Varn::Kiva::Engine::Vfx::Kax::Control::Controls::MatrixLeafWork work{};
    EXPECT_TRUE(M::matrixLeafRandConstructSlot(&work, record));
    expectRow(work.result.row[3], 1, 2, 3, "translation");
    expectRow(work.result.row[0], 2, 0, 0, "scale");
}

TEST(LeafMatrix, ModuleRows) {
    const ControlModule* full = findGameModule("LeafMatrixFull");
    const ControlModule* rand = findGameModule("LeafMatrixFullRand");
    const ControlModule* leafRand = findGameModule("MatrixLeafRand");
    // Stops here when a row is not found, because the checks below go through all three pointers.
    ASSERT_TRUE(full && rand && leafRand);
    EXPECT_EQ(full->eventMask, 1u);
    EXPECT_EQ(full->leafParameterSize, 80u);
    EXPECT_EQ(full->leafMergeSize, 80u);
    EXPECT_EQ(rand->leafParameterSize, M::kRandRecordSize);
    EXPECT_EQ(rand->leafMergeSize, 160u);
    EXPECT_EQ(leafRand->leafParameterSize, M::kMatrixLeafRandRecordSize);
    EXPECT_EQ(leafRand->leafMergeSize, 128u);
    EXPECT_EQ(full->handlers.leafConstruct, &M::leafConstructSlot);
    EXPECT_EQ(rand->handlers.leafConstruct, &M::leafConstructRandSlot);
    EXPECT_EQ(full->handlers.calc, &M::calcSlot);
    EXPECT_EQ(rand->handlers.secondPass, &M::calcAfterSlot);
    EXPECT_EQ(full->leafMerge, &M::leafHookSlot);
    EXPECT_EQ(rand->leafMerge, &M::leafHookRandSlot);
    EXPECT_EQ(leafRand->handlers.leafConstruct, &M::matrixLeafRandConstructSlot);
    EXPECT_NE(leafRand->handlers.byKax, nullptr);
    EXPECT_NE(leafRand->handlers.components, nullptr);
    // This leaf has no calc handler: its result is already complete after construction, as the
    // test above shows by reading it straight away.
    EXPECT_EQ(leafRand->handlers.calc, nullptr);
    EXPECT_STREQ(leafRand->baseName, "Varn/Kiva/Engine/Vfx/KaxControl/Controls/MatrixLeaf");
}

}  // namespace
