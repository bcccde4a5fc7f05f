// Joint expressions over resources written by the joint expression writer: the evaluation of
// the token streams and channel types, weights, inputs, versions, random curves and bindings,
// the built-in rule set, and resources damaged every way the reader must refuse.
#include <app/common/animation/JointExpressionController.h>
#include <app/common/animation/JointExpressionResourceNode.h>
#include <gtest/gtest.h>
#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>
#include <writers/JointExpressionWriter.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestJoints.h"

// Runs joint expressions end to end: a Resource built in memory is serialized by the writer,
// parsed by a node from its own copy, and evaluated by a controller that reads and writes a
// TestJoints skeleton. The tests compare that skeleton and the controller's getters with values
// worked out by hand. A controller acts only while it is enabled and not paused, and one
// update(kFrame) stands for one frame. Damaged bytes still yield a node, but one with null data
// and a failure text. The fuzz entry takes raw bytes and must return 0.
extern "C" int JointExpressionFuzzEntry(const std::uint8_t* data, std::size_t size);

namespace vireo::animation::test {
namespace {

using animtest::TestJoints;
using jointexpr::Record;
using jointexpr::Resource;
// A second is therefore 300000 ticks, and the 0.1 s given to blendOut spans three updates of this
// length.
constexpr std::int64_t kFrame = 10000;  // one 30 Hz frame in ticks
constexpr float kPi = 3.14159265f;

// Controllers get node.get() without owning it, so the tests declare the node before its
// controller and it is destroyed after it.
struct NodeDeleter {
    void operator()(JointExpressionResourceNode* n) const { delete n; }
};
using Node = std::unique_ptr<JointExpressionResourceNode, NodeDeleter>;

// The node copies the bytes, so a temporary vector may be passed. A failed parse does not give a
// null node: callers check getData() and read getFailure() for the reason.
Node makeNode(const std::vector<std::uint8_t>& bytes) {
    return Node(JointExpressionResourceNode::createByCopying("c001_jeb", bytes.data(), std::uint32_t(bytes.size())));
}
Node makeNode(const Resource& r) { return makeNode(jointexpr::WriteJointExpression(r).bytes); }

// Joints j0 (target), j1, j2 (source); channel names by kind.
Resource oneRecord(const char* channel, std::int32_t target, std::vector<std::int32_t> tokens,
                   std::vector<float> constants) {
    // Tokens are a flat list of words: 0 takes a joint index and a component, 13 a constant index,
    // 26 a function id and 27 an input index. 14 to 17 are plus, minus, times and divide, 19 and
    // 20 the parentheses, and 25 is negation.
    Resource r;
    r.channelNames = {channel};
    // Index 3 is valid in this table but names a joint the test skeleton lacks, which opens the
    // missing-joint paths.
    r.jointNames = {"j0", "j1", "j2", "gone"};
    // The fields are channel index, joint index, target component and tokens. Targets 4, 5 and 6
    // are the x, y and z offsets, and 8 is the local y angle.
    r.records.push_back(Record{0, 0, target, std::move(tokens)});
    r.constants = std::move(constants);
    return r;
}

class JointExpressionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadUtil::initialize();
        initDebugLog();
        // A fixed seed makes random draws repeat from run to run, so a failure can be reproduced.
        Gf::randomSeed(1234);
    }
    TestJoints joints_{{"j0", "j1", "j2", "chest_a", "chest_b", "neck", "L_collar", "R_collar", "L_foarm", "R_foarm"}};
};

TEST_F(JointExpressionTest, RecordsEvaluateTheirTokenStreams) {
    struct Case {
        const char* name;
        Resource resource;
        // Runs after the controller is enabled and just before the update, so it can set the rate
        // or override poses.
        std::function<void(JointExpressionController&, TestJoints&)> prepare;
        std::function<void(TestJoints&)> check;
    };
    const auto noPrep = [](JointExpressionController&, TestJoints&) {};
    // In the first case 0.6 * 0.5 gives 0.3. The rate case gives 1 + 0.5 * 4 - 0.5 * 2 = 2: the
    // leading term is not scaled, the added and subtracted ones are. The precedence case gives 1 +
    // 12 / 2 = 7. In the function case, function 1 turns -2 into 2 and function 0 converts 90 + 2
    // degrees to radians, so the result is -3 * 92 * pi / 180, about -4.82.
    Case cases[] = {
        {"plain: half of j2's local y angle into the x offset",
         oneRecord("Plain", 4, {0, 2, 8, 16, 13, 0}, {0.5f}), noPrep,
         [](TestJoints& j) { EXPECT_FLOAT_EQ(j.offset("j0").x, 0.3f); }},
        {"'O' writes nothing new while the intensity is 0", oneRecord("Offset", 4, {0, 2, 8, 16, 13, 0}, {0.5f}),
         [](JointExpressionController&, TestJoints& j) { j.offset("j0").x = 0.25f; },
         [](TestJoints& j) { EXPECT_FLOAT_EQ(j.offset("j0").x, 0.25f); }},
        {"the additive term is scaled by the rate", oneRecord("Plain", 5, {13, 0, 14, 13, 1, 15, 13, 2}, {1, 4, 2}),
         [](JointExpressionController& c, TestJoints&) { c.setRate(0.5f); },
         [](TestJoints& j) { EXPECT_FLOAT_EQ(j.offset("j0").y, 1.0f + 0.5f * 4 - 0.5f * 2); }},
        {"products bind tighter than sums; division is left over right",
         oneRecord("Plain", 6, {13, 0, 14, 13, 1, 16, 13, 2, 17, 13, 3}, {1, 3, 4, 2}), noPrep,
         [](TestJoints& j) { EXPECT_FLOAT_EQ(j.offset("j0").z, 1.0f + 3.0f * 4.0f / 2.0f); }},
        // A function's argument is a whole expression: it runs to the end of the stream here.
        {"parentheses, negation and the two functions",
         oneRecord("Plain", 4, {25, 19, 13, 0, 14, 13, 1, 20, 16, 26, 0, 13, 2, 14, 26, 1, 25, 13, 1}, {1, 2, 90}),
         noPrep,
         [](TestJoints& j) { EXPECT_FLOAT_EQ(j.offset("j0").x, -(1.0f + 2.0f) * ((90.0f + 2.0f) * kPi / 180.0f)); }},
        {"translation, scale and offset components of a source joint",
         oneRecord("Plain", 4, {0, 1, 2, 14, 0, 1, 11, 14, 0, 1, 6}, {}),
         [](JointExpressionController&, TestJoints& j) {
             // The stream reads j1 with components 2, 11 and 6, which are translation y, scale y
             // and offset z, so the sum is 2 + 3 + 0.5 = 5.5.
             j.pose("j1").translation.y = 2.0f;
             j.pose("j1").scale.y = 3.0f;
             j.offset("j1").z = 0.5f;
         },
         [](TestJoints& j) { EXPECT_FLOAT_EQ(j.offset("j0").x, 5.5f); }},
        {"an angle target replaces the local angle once the joint is done",
         oneRecord("Plain", 8, {13, 0}, {0.75f}), noPrep,
         [](TestJoints& j) {
             EXPECT_FLOAT_EQ(j.pose("j0").angles.y, 0.75f);
             // The list holds joint indices, so this also shows that the angle was written once,
             // and for j0 alone.
             EXPECT_EQ(j.angleWrites, std::vector<std::int32_t>{0});
         }},
        {"'A' marks its joint driven", oneRecord("Anim", 4, {13, 0}, {0.1f}), noPrep,
         [](TestJoints& j) {
             EXPECT_TRUE(j.driven("j0"));
             EXPECT_FLOAT_EQ(j.offset("j0").x, 0.1f);
         }},
        {"a joint the skeleton lacks reads as 0", oneRecord("Plain", 4, {0, 3, 8, 14, 13, 0}, {0.2f}), noPrep,
         [](TestJoints& j) { EXPECT_FLOAT_EQ(j.offset("j0").x, 0.2f); }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy per case keeps one case's offsets and poses out of the next.
        TestJoints joints = joints_;
        joints.pose("j2").angles.y = 0.6f;
        Node node = makeNode(c.resource);
        ASSERT_TRUE(node && node->getData()) << (node ? node->getFailure() : "no node");
        JointExpressionController controller(node.get(), &joints);
        controller.setEnabled(true);
        c.prepare(controller, joints);
        controller.update(kFrame);
        c.check(joints);
    }
}

// Both records parse, because index 3 lies inside the joint table; it is the skeleton lookup that
// finds nothing. One record targets an angle and the other an offset, so both kinds of write are
// covered.
TEST_F(JointExpressionTest, ARecordOnAMissingJointWritesNothing) {
    Resource r = oneRecord("Plain", 8, {13, 0}, {0.5f});
    r.records[0].joint = 3;  // "gone"
    r.records.push_back(Record{0, 3, 4, {13, 0}});
    Node node = makeNode(r);
    ASSERT_TRUE(node->getData());
    TestJoints joints = joints_;
    JointExpressionController controller(node.get(), &joints);
    controller.setEnabled(true);
    controller.update(kFrame);
    EXPECT_TRUE(joints.angleWrites.empty());
    // The joints that do exist are checked so that a failed lookup cannot pass by landing on one
    // of them.
    for (const char* n : {"j0", "j1", "j2"}) {
        EXPECT_FLOAT_EQ(joints.offset(n).x, 0.0f) << n;
        EXPECT_FLOAT_EQ(joints.pose(n).angles.y, 0.0f) << n;
    }
}

// Follows a record of constant 1 through fade-in, blend-out and pause. The intensity scales what
// is written, so 1.0 at intensity 0.2 gives 0.2, and a blend of 0 leaves nothing to write.
TEST_F(JointExpressionTest, OffsetRecordsFollowIntensityAndBlendAndAreReset) {
    Node node = makeNode(oneRecord("Offset", 4, {13, 0}, {1.0f}));
    TestJoints joints = joints_;
    JointExpressionController controller(node.get(), &joints);
    controller.resetOffsets();  // disabled: nothing
    controller.setEnabled(true);
    // Sets only the goal: the intensity starts at 0 and moves during update.
    controller.setIntensityTarget(1.0f);
    controller.resetOffsets();
    controller.update(kFrame);  // intensity 0.2 of the way
    EXPECT_FLOAT_EQ(controller.getIntensity(), 0.2f);
    EXPECT_FLOAT_EQ(joints.offset("j0").x, 0.2f);
    controller.resetOffsets();
    EXPECT_FLOAT_EQ(joints.offset("j0").x, 0.0f);
    controller.blendOut(0.1f);  // three frames to 0
    for (int i = 0; i < 3; ++i) controller.update(kFrame);
    EXPECT_FLOAT_EQ(controller.getBlend(), 0.0f);
    // Clears what the blend-out frames left behind, so the 0 expected below shows that the update
    // itself adds nothing.
    controller.resetOffsets();
    controller.update(kFrame);
    EXPECT_FLOAT_EQ(joints.offset("j0").x, 0.0f);
    controller.setPaused(true);
    // A value the record could not produce: if it survives resetOffsets, the paused controller
    // left the joint alone.
    joints.offset("j0").x = 9.0f;
    controller.resetOffsets();
    EXPECT_FLOAT_EQ(joints.offset("j0").x, 9.0f);
}

// Record weights start at 1 and close a fifth of the gap to their column's value per update.
// Towards 0 that gives 0.8 and then 0.64; towards 0.25 it gives 0.85 and then 0.73.
TEST_F(JointExpressionTest, ContactAndMoveRecordsApproachTheirWeightColumn) {
    Resource r = oneRecord("ContactAnim", 4, {13, 0}, {1.0f});
    r.channelNames.push_back("MoveAnim");
    // This record drives j1, so the offset of j0 checked below comes from the contact record
    // alone.
    r.records.push_back(Record{1, 1, 4, {13, 0}});
    r.weightColumns = 4;
    // One row of four columns per record, in record order. Contact state 2 picks 0.0 from the
    // first row and move state 3 picks 0.25 from the second.
    r.weights = {1, 0.5f, 0.0f, 1, /* move */ 1, 1, 1, 0.25f};
    Node node = makeNode(r);
    TestJoints joints = joints_;
    JointExpressionController controller(node.get(), &joints);
    controller.setEnabled(true);
    controller.setContactState(2);
    controller.setMoveState(3);
    controller.update(kFrame);
    EXPECT_FLOAT_EQ(controller.getRecordWeight(0), 0.8f);
    EXPECT_FLOAT_EQ(joints.offset("j0").x, 0.8f);
    controller.update(kFrame);
    EXPECT_FLOAT_EQ(controller.getRecordWeight(0), 0.64f);
    EXPECT_FLOAT_EQ(controller.getRecordWeight(1), 1.0f - 0.75f * (1 - 0.64f));
    EXPECT_TRUE(controller.hasChannelType("ContactAnim"));
    EXPECT_TRUE(controller.hasChannelType("MoveAnim"));
    // The lookup matches whole names, not the beginning of one.
    EXPECT_FALSE(controller.hasChannelType("Contact"));
}

// The file's values count only from a certain version on: the ground-fit weight from 4, the angle
// from 5, the a and b values from 6. Below that the fallbacks 0.7, pi/2, 0.4 and 0.25 apply. The
// angle also needs the movement block, as the two version 5 rows show.
TEST_F(JointExpressionTest, TuningValuesDependOnTheVersion) {
    struct Case {
        std::int32_t version;
        bool movement;
        float groundFit, angle, a, b;
    } cases[] = {
        {3, true, 0.7f, 1.5707964f, 0.4f, 0.25f},
        {4, true, 0.3f, 1.5707964f, 0.4f, 0.25f},
        {5, false, 0.3f, 1.5707964f, 0.4f, 0.25f},
        {5, true, 0.3f, 1.0f, 0.4f, 0.25f},
        {6, true, 0.3f, 1.0f, 0.6f, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Resource r = oneRecord("Plain", 4, {13, 0}, {0});
        r.version = c.version;
        r.movement = c.movement;
        r.movementNames[0] = "ry_move";
        r.movementNames[1] = "j1";
        r.movementNames[2] = "_zx";
        // Stored in hundredths, so 150 must come back as 1.5.
        r.movementHundredths = 150.0f;
        r.groundFitWeight = 0.3f;
        r.tuningAngle = 1.0f;
        r.tuningA = 0.6f;
        r.tuningB = 0.1f;
        Node node = makeNode(r);
        ASSERT_TRUE(node->getData());
        JointExpressionController controller(node.get(), &joints_);
        EXPECT_FLOAT_EQ(controller.getGroundFitWeight(), c.groundFit);
        EXPECT_FLOAT_EQ(controller.getTuningAngle(), c.angle);
        EXPECT_FLOAT_EQ(controller.getTuningA(), c.a);
        EXPECT_FLOAT_EQ(controller.getTuningB(), c.b);
        EXPECT_EQ(controller.hasMovementBlock(), c.movement);
        EXPECT_FLOAT_EQ(controller.getMovementValue(), c.movement ? 1.5f : 0.0f);
        if (c.movement) {
            EXPECT_STREQ(controller.getMovementSubBlock1(), "j1");
        }
    }
}

TEST_F(JointExpressionTest, InputZeroPulsesOnceEveryThirtyFrames) {
    // Constant 2 is 0 and cancels input 1, so the offset equals input 0 alone.
    Node node = makeNode(oneRecord("Plain", 4, {27, 0, 14, 27, 1, 16, 13, 2}, {0, 1, 0}));
    TestJoints joints = joints_;
    JointExpressionController controller(node.get(), &joints);
    controller.setEnabled(true);
    // The value set here must not show on all frames; if it did, the count below would be 90.
    controller.setInput(0, 5.0f);
    int pulses = 0;
    // Ninety frames cover three whole periods, so the count does not depend on where in a period
    // the pulse falls.
    for (int frame = 0; frame < 90; ++frame) {
        controller.update(kFrame);
        if (joints.offset("j0").x != 0.0f) ++pulses;
    }
    EXPECT_EQ(pulses, 3);
}

// A curve's output is mapped onto the range of the parameters bound to it. Object names match
// without regard to case, so Blink and BLINK both find blink, while the binding to nobody is
// counted as missing and writes nothing.
TEST_F(JointExpressionTest, RandomCurvesDriveBoundParameters) {
    Resource r = oneRecord("Plain", 4, {13, 0}, {0});
    r.version = 8;
    jointexpr::Curve bounce;
    bounce.steps = 4;
    bounce.minimumBase = 0.0f;
    bounce.maximumBase = 1.0f;
    jointexpr::Curve reversed;  // minimum above maximum
    reversed.steps = 2;
    reversed.minimumBase = 1.0f;
    reversed.maximumBase = 0.0f;
    r.curves = {bounce, reversed};
    // The fields are object, parameter, curve index and the two ends of the parameter range.
    // Output 0.25 on the range 10 to 20 gives 12.5.
    r.bindings = {{"Blink", "weight", 0, 10.0f, 20.0f}, {"nobody", "weight", 1, 0, 1}, {"BLINK", "other", 1, 0, 1}};
    TestJoints joints = joints_;
    joints.objects = {"blink"};
    Node node = makeNode(r);
    ASSERT_TRUE(node->getData());
    JointExpressionController controller(node.get(), &joints);
    EXPECT_EQ(controller.getMissingBindings(), 1);
    float lo = -1, hi = -1;
    // Bounds given the wrong way round come back in ascending order.
    ASSERT_TRUE(controller.getCurveRange(1, lo, hi));
    EXPECT_FLOAT_EQ(lo, 0.0f);
    EXPECT_FLOAT_EQ(hi, 1.0f);
    controller.setEnabled(true);
    // Speed 0.25 a frame from 0: 0.25, 0.5, 0.75, 1.0, then back down from the top.
    const float expected[] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (const float e : expected) {
        // Cleared so that the size check below sees the writes of this update only.
        joints.parameters.clear();
        controller.update(kFrame);
        EXPECT_FLOAT_EQ(controller.getCurveOutput(0), e);
        ASSERT_EQ(joints.parameters.size(), 2u);
        EXPECT_EQ(joints.parameters[0].first, "blink.weight");
        EXPECT_FLOAT_EQ(joints.parameters[0].second, 10.0f + 10.0f * e);
        EXPECT_EQ(joints.parameters[1].first, "blink.other");
    }
    controller.update(kFrame);
    EXPECT_FLOAT_EQ(controller.getCurveOutput(0), 1.0f);  // clamped at the top, turning
    controller.update(kFrame);
    EXPECT_FLOAT_EQ(controller.getCurveOutput(0), 0.75f);
}

// The resource still loads, but its curves are absent from the parsed data, so the parameters stay
// untouched even though the bound object exists.
TEST_F(JointExpressionTest, VersionSixHasNoRandomCurves) {
    Resource r = oneRecord("Plain", 4, {13, 0}, {0});
    r.version = 6;
    r.curves = {jointexpr::Curve{}};
    r.bindings = {{"blink", "weight", 0, 0, 1}};
    Node node = makeNode(r);
    ASSERT_TRUE(node->getData());
    EXPECT_TRUE(node->getData()->curves.empty());
    TestJoints joints = joints_;
    joints.objects = {"blink"};
    JointExpressionController controller(node.get(), &joints);
    controller.setEnabled(true);
    controller.update(kFrame);
    float lo, hi;
    EXPECT_FALSE(controller.getCurveRange(0, lo, hi));
    EXPECT_TRUE(joints.parameters.empty());
}

// Zero divided by zero gives NaN. The earlier offset of 0.5 must stay, and the invalid count rises
// once per update.
TEST_F(JointExpressionTest, ANotANumberResultWritesNothing) {
    Node node = makeNode(oneRecord("Plain", 4, {13, 0, 17, 13, 1}, {0.0f, 0.0f}));
    TestJoints joints = joints_;
    joints.offset("j0").x = 0.5f;
    JointExpressionController controller(node.get(), &joints);
    controller.setEnabled(true);
    controller.update(kFrame);
    controller.update(kFrame);
    EXPECT_FLOAT_EQ(joints.offset("j0").x, 0.5f);
    EXPECT_EQ(controller.getInvalidResults(), 2);
}

TEST_F(JointExpressionTest, DisabledOrPausedControllersDoNothing) {
    Node node = makeNode(oneRecord("Plain", 4, {13, 0}, {1.0f}));
    TestJoints joints = joints_;
    JointExpressionController controller(node.get(), &joints);
    controller.update(kFrame);
    EXPECT_FLOAT_EQ(joints.offset("j0").x, 0.0f);
    controller.setEnabled(true);
    controller.setPaused(true);
    controller.update(kFrame);
    EXPECT_FLOAT_EQ(joints.offset("j0").x, 0.0f);
}

// The built-in rules need no resource. With chest_a's y offset at 0.2, chest_b takes it unchanged,
// the neck and both foarm joints take -1.5 times it, and the collars take half.
TEST_F(JointExpressionTest, TheDefaultRuleSetFollowsChestA) {
    TestJoints joints = joints_;
    joints.offset("chest_a").y = 0.2f;
    // The rules leave R_collar's y alone, so this value must still be there after the update.
    joints.offset("R_collar").y = 0.7f;
    DefaultJointExpressionController controller(&joints);
    controller.setEnabled(true);
    controller.update(kFrame);
    EXPECT_FLOAT_EQ(joints.offset("chest_b").x, 0.2f);
    EXPECT_FLOAT_EQ(joints.offset("neck").x, -0.3f);
    EXPECT_FLOAT_EQ(joints.offset("L_collar").x, 0.1f);
    EXPECT_FLOAT_EQ(joints.offset("L_collar").y, 0.1f);
    EXPECT_FLOAT_EQ(joints.offset("R_collar").x, 0.1f);
    EXPECT_FLOAT_EQ(joints.offset("R_collar").y, 0.7f);
    EXPECT_FLOAT_EQ(joints.offset("L_foarm").x, -0.3f);
    EXPECT_FLOAT_EQ(joints.offset("R_foarm").x, -0.3f);
    EXPECT_TRUE(controller.hasChannelType("ContactAnim"));
    EXPECT_FALSE(controller.hasChannelType("MoveAnim"));
    EXPECT_FLOAT_EQ(controller.getGroundFitWeight(), 0.7f);
    // A NaN source leaves the earlier results standing and counts once for the whole update, not
    // once per joint.
    joints.offset("chest_a").y = std::nanf("");
    controller.update(kFrame);
    EXPECT_FLOAT_EQ(joints.offset("neck").x, -0.3f);
    EXPECT_EQ(controller.getInvalidResults(), 1);
}

// Overwrites four bytes in little-endian order, so 0x7FFFFFF0 becomes F0 FF FF 7F. The caller must
// keep at + 4 within the size of b.
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

TEST_F(JointExpressionTest, DamagedResourcesAreRefused) {
    const Resource good = oneRecord("Plain", 4, {0, 2, 8, 16, 13, 0}, {0.5f});
    const jointexpr::Written w = jointexpr::WriteJointExpression(good);
    struct Case {
        const char* name;
        std::function<std::vector<std::uint8_t>()> bytes;
        const char* failure;
    };
    // Builds a case that swaps the token stream and constants. The inner lambda copies t and c
    // because it runs later, from the loop, while good is held by reference and must outlive the
    // cases. The default constant keeps index 0 valid, so the refusal comes from the tokens.
    const auto tokens = [&](std::vector<std::int32_t> t, std::vector<float> c = {0.5f}) {
        return [t, c, &good] {
            Resource r = good;
            r.records[0].tokens = t;
            r.constants = c;
            return jointexpr::WriteJointExpression(r).bytes;
        };
    };
    // The parentheses balance around one constant, so only the depth limit can refuse this stream.
    std::vector<std::int32_t> deep;
    for (int i = 0; i < 40; ++i) deep.push_back(19);
    deep.push_back(13);
    deep.push_back(0);
    for (int i = 0; i < 40; ++i) deep.push_back(20);
    // Patches overwrite single words: the version at byte 0, the record count at byte 4 and,
    // within a record, the channel at 4, the joint at 12 and the target component at 16. With four
    // joint names, index 4 is the first bad one; with one channel, index 1 is.
    Case cases[] = {
        {"truncated header", [&] { return std::vector<std::uint8_t>(w.bytes.begin(), w.bytes.begin() + 60); },
         "the header is cut short"},
        {"version 9", [&] { auto b = w.bytes; put32(b, 0, 9); return b; }, "the version lies outside 3-8"},
        {"name offset past the end",
         [&] { auto b = w.bytes; put32(b, w.jointTable + 4, 0x7FFFFFF0u); return b; },
         "a joint name lies outside the data"},
        {"unterminated name",
         [&] {
             Resource r = good;
             r.jointNames.back() = "tail";
             auto b = jointexpr::WriteJointExpression(r).bytes;
             b.pop_back();  // the last name's terminator is the last byte
             return b;
         },
         "a joint name lies outside the data"},
        {"joint index past the table", tokens({0, 9, 8}), "a joint index lies past the joint table"},
        {"target joint past the table",
         [&] { auto b = w.bytes; put32(b, w.records + 12, 4); return b; }, "a joint index lies past the joint table"},
        {"channel index past the table",
         [&] { auto b = w.bytes; put32(b, w.records + 4, 1); return b; },
         "a channel-type index lies past the channel table"},
        {"target component 10", [&] { auto b = w.bytes; put32(b, w.records + 16, 10); return b; },
         "a target component lies outside 4-9"},
        {"missing 20", tokens({19, 13, 0, 21}), "a parenthesis is not closed"},
        {"40 nested parentheses", tokens(deep), "expressions nest deeper than 32"},
        {"component 13", tokens({0, 2, 13}), "a component lies outside 1-12"},
        {"function 2", tokens({26, 2, 13, 0}), "a function id is neither 0 nor 1"},
        {"operand word 5", tokens({5}), "a word in operand position is no operand"},
        {"constant past the data", tokens({13, 1000000}), "a constant index lies past the data"},
        {"stream running off the end",
         [&] { auto b = w.bytes; b.resize(w.constants - 4); return b; }, nullptr},
        {"record count past the data", [&] { auto b = w.bytes; put32(b, 4, 0x7FFFFFFF); return b; },
         "a record lies outside the data"},
        {"weight table past the data",
         [&] { auto b = w.bytes; put32(b, 8 + 76, 0x0FFFFFF0u); return b; }, "the weight table lies outside the data"},
        {"curve index past the table",
         [&] {
             Resource r = good;
             r.curves = {jointexpr::Curve{}};
             // With one curve in the table 0 is the only valid index, so 1 is the first bad one.
             r.bindings = {{"o", "p", 1, 0, 1}};
             return jointexpr::WriteJointExpression(r).bytes;
         },
         "a binding's curve index lies past the curve table"},
        {"curve table past the data",
         [&] {
             Resource r = good;
             r.curves = {jointexpr::Curve{}};
             auto written = jointexpr::WriteJointExpression(r);
             put32(written.bytes, 8 + 60, 1000);
             return written.bytes;
         },
         "the random-curve table lies outside the data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node node = makeNode(c.bytes());
        ASSERT_TRUE(node);
        EXPECT_EQ(node->getData(), nullptr);
        ASSERT_NE(node->getFailure(), nullptr);
        // The case that cuts the data just before its constants names no reason: it only requires
        // that some failure is reported.
        if (c.failure) {
            EXPECT_STREQ(node->getFailure(), c.failure);
        }
        TestJoints joints = joints_;
        // A controller must accept a node without data and stay inert, even when enabled.
        JointExpressionController controller(node.get(), &joints);
        EXPECT_FALSE(controller.hasResource());
        controller.setEnabled(true);
        controller.update(kFrame);
        EXPECT_FLOAT_EQ(joints.offset("j0").x, 0.0f);
    }
    // The undamaged bytes must load, which shows that the refusals above come from the damage.
    Node fine = makeNode(w.bytes);
    EXPECT_NE(fine->getData(), nullptr);
    EXPECT_EQ(fine->getFailure(), nullptr);
}

TEST_F(JointExpressionTest, TheFactoryMakesNodesOfTheJointExpressionType) {
    const std::vector<std::uint8_t> bytes = jointexpr::WriteJointExpression(oneRecord("Plain", 4, {13, 0}, {1})).bytes;
    JointExpressionResourceNodeFactory factory;
    EXPECT_TRUE(factory.TakesHandle());
    SG::ReferencePtr<SG::Resource::ResourceNode> out;
    const std::uint32_t type = kJointExpressionType;
    factory.CreateNodeFromMemory(out, &type, "c001_jeb", bytes.data(), std::uint32_t(bytes.size()), 0);
    ASSERT_TRUE(out.Get());
    EXPECT_EQ(out->GetResourceType(), 0x006A6562u);
    // Borrowed from out, which keeps the node alive for the checks below.
    auto* node = SG::DownCast<JointExpressionResourceNode>(out.Get());
    ASSERT_NE(node, nullptr);
    EXPECT_NE(node->getData(), nullptr);
    // The buffer still belongs to the local vector, so the node must not count it as adopted.
    EXPECT_FALSE(node->adopted());
}

// The fuzz entry over fixed inputs: writer-made resources, every prefix and byte flips.
TEST_F(JointExpressionTest, FuzzEntryReadsPrefixesAndCorruptions) {
    // Fills records, weights, curves and bindings so that the cuts and flips reach all of these
    // tables. The first stream reads as -(j2's y angle + input 0) * |-2|.
    Resource r = oneRecord("Offset", 4, {25, 19, 0, 2, 8, 14, 27, 0, 20, 16, 26, 1, 13, 1}, {0, -2});
    r.channelNames.push_back("ContactAnim");
    r.records.push_back(Record{1, 1, 8, {13, 1}});
    r.weightColumns = 6;
    // Two records times six columns.
    r.weights.assign(12, 0.5f);
    r.curves = {jointexpr::Curve{1, 4}, jointexpr::Curve{12, 3}};
    r.bindings = {{"p0", "w", 0, 0, 1}, {"q", "w", 1, 0, 1}};
    const std::vector<std::uint8_t> bytes = jointexpr::WriteJointExpression(r).bytes;
    // Runs from the empty prefix up to and including the whole resource.
    for (std::size_t n = 0; n <= bytes.size(); ++n) EXPECT_EQ(JointExpressionFuzzEntry(bytes.data(), n), 0) << n;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        std::vector<std::uint8_t> bad = bytes;
        // Inverts all eight bits of one byte, for example 0x04 to 0xFB, in a fresh copy, so only
        // one byte at a time is wrong.
        bad[at] ^= 0xFF;
        EXPECT_EQ(JointExpressionFuzzEntry(bad.data(), bad.size()), 0) << at;
    }
}

}  // namespace
}  // namespace vireo::animation::test
