// Hip adjustment and hip rotate on a two-legged skeleton over a ground double whose probes
// answer at their own heights: legs from the leg table, the drop and its weights, the threshold
// and allow-raise, leg switching with its transition, the tilt and the legs turned back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <Kiva/Engine/Kinet/IKDynamics/HipIKObjects.h>

#include "IKKindsTestSupport.h"

namespace {

using namespace iktest;
using IKD::HipAdjustmentIKObject;
using IKD::HipRotateIKObject;

// One step is a thirtieth of a second, so a blend time of 1 s moves a weight by 1/30 a step and
// one of 0.1 s by 1/3.
constexpr float kStep = 1.0f / 30.0f;

// The tests write a record into the image, hand its address to a local hip object through Start,
// and then step that object against the joint and ground doubles. The object reads the image's
// bytes and keeps pointers to the doubles, so these live in the fixture and outlast the objects
// the test bodies declare.
class HipTest : public phytest::LibraryTest {
protected:
    // Writes the legs (left and right unless given) and the object record.
    std::size_t Adjustment(const phbtest::HipAdjustmentFields& f, std::vector<phbtest::HipLegFields> legs = {}) {
        // An empty list stands for the default pair, so this helper cannot write a record without
        // legs.
        if (legs.empty()) legs = DefaultLegs();
        image.Begin();
        std::vector<std::size_t> at;
        // The legs go in first because the object record is written with their offsets.
        for (const auto& l : legs) at.push_back(phbtest::WriteHipLeg(image.w, l));
        const std::size_t o = phbtest::WriteHipAdjustment(image.w, f, at);
        image.Finish({o});
        // EXPECT rather than ASSERT, since a function that returns a value cannot use the fatal
        // form. The result is an offset and not an address, so it stays valid if the byte vector
        // moves.
        EXPECT_TRUE(image.Check());
        return o;
    }
    std::size_t Rotate(const phbtest::HipRotateFields& f, std::vector<phbtest::HipLegFields> legs = {}) {
        if (legs.empty()) legs = DefaultLegs();
        image.Begin();
        std::vector<std::size_t> at;
        for (const auto& l : legs) at.push_back(phbtest::WriteHipLeg(image.w, l));
        const std::size_t o = phbtest::WriteHipRotate(image.w, f, at);
        image.Finish({o});
        EXPECT_TRUE(image.Check());
        return o;
    }
    static std::vector<phbtest::HipLegFields> DefaultLegs() {
        phbtest::HipLegFields l, r;
        // Switching and GetLegName use the leg name, while the other two are joint names looked up
        // in the skeleton. The order makes left leg 0 and right leg 1, which are also the probe
        // ids of their rays.
        l.name = "left", l.hip = "lhip", l.ankle = "lankle";
        r.name = "right", r.hip = "rhip", r.ankle = "rankle";
        return {l, r};
    }
    IKD::IKObjectSetup ObjectSetup(std::size_t record) {
        // The record's address is worked out here, from the finished image, so this must be called
        // after Adjustment or Rotate.
        return {image.Bytes().data() + record, 1.0f, &hips, &ground};
    }
    template <class T>
    void Start(T& o, std::size_t record, float instanceWeight = 1.0f) {
        // A failed assertion leaves this helper but not the test that called it.
        ASSERT_TRUE(o.Initialize(ObjectSetup(record)));
        o.SetJoints(&hips);
        o.SetRaycastWork(&work);
        o.SetInstanceWeight(instanceWeight);
    }
    int CountWarnings() const {
        int n = 0;
        // The text sought is the part the missing-joint warnings share, so messages of other kinds
        // are not counted.
        for (const auto& m : handler.messages) n += m.first.find("が無い") != std::string::npos;
        return n;
    }
    float PelvisY() { return hips.Local(hips.pelvis).row[3].y; }

    IKImage image;
    Hips hips;
    ProbeGround ground;
    int work = 0;
};

// ---- Hip adjustment ----

TEST_F(HipTest, LegsComeFromTheTableAndMissingJointsAreWarnedAndLeftOut) {
    // The third leg lacks both joints and gives two warnings; the fourth has a real ankle and
    // gives one. Three warnings and two kept legs follow.
    auto legs = DefaultLegs();
    phbtest::HipLegFields third;
    third.name = "third", third.hip = "nohip", third.ankle = "noankle";
    phbtest::HipLegFields fourth;
    fourth.name = "fourth", fourth.hip = "nohip2", fourth.ankle = "rankle";
    legs.push_back(third), legs.push_back(fourth);
    phbtest::HipAdjustmentFields f;
    f.threshold = 0.25f, f.blendTime = 0.5f, f.allowRaise = false, f.flags = 3;
    const std::size_t o = Adjustment(f, legs);
    HipAdjustmentIKObject hip;
    Start(hip, o);
    ASSERT_EQ(2u, hip.GetLegs().Size());
    EXPECT_STREQ("left", hip.GetLegName(0));
    EXPECT_STREQ("right", hip.GetLegName(1));
    EXPECT_EQ(hips.lankle, hip.GetLegs()[0].ankle);
    EXPECT_EQ(hips.rhip, hip.GetLegs()[1].hip);
    EXPECT_NEAR(0.1f, hip.GetLegs()[0].ankleOffset.y, 1e-6f);
    EXPECT_EQ(hips.pelvis, hip.GetHip());
    EXPECT_FALSE(hip.AllowsRaise());
    // The record was written with 3 here, so the getter does not simply hand back the stored
    // number.
    EXPECT_EQ(1, hip.GetFlags());
    EXPECT_FLOAT_EQ(0.25f, hip.GetThreshold());
    // The rate is the inverse of the blend time: 1 / 0.5 s = 2 per second.
    EXPECT_FLOAT_EQ(2.0f, hip.GetBlendRate());
    EXPECT_TRUE(hip.IsWaiting());
    // Ankle first, then hip; each with its own name text.
    std::vector<std::string> warnings;
    for (const auto& m : handler.messages)
        if (m.first.find("が無い") != std::string::npos) warnings.push_back(m.first);
    ASSERT_EQ(3u, warnings.size());
    EXPECT_NE(std::string::npos, warnings[0].find("骨(ankle)が無い！ <noankle>"));
    EXPECT_NE(std::string::npos, warnings[1].find("骨(hip)が無い！ <nohip>"));
    EXPECT_NE(std::string::npos, warnings[2].find("骨(hip)が無い！ <nohip2>"));
}

TEST_F(HipTest, FlatGroundLowersTheHipByTheSmallDropTimesTheWeights) {
    // Flat ground still gives a drop of 0.001. It is multiplied by the instance weight, and by the
    // object's own weight unless the drop is under the threshold. In the second row the own weight
    // after one step is 1/30, giving 0.001 / 30; in the last row 0.001 lies under 0.05, so just
    // the instance weight counts: 0.001 * 0.25 = 0.00025.
    struct Case {
        float threshold, blendTime, instanceWeight;
        float drop;  // expected downward move of the pelvis in the first step
    } cases[] = {
        {0.0f, 0.0f, 0.5f, 0.0005f},           // weight 1 at once
        {0.0f, 1.0f, 1.0f, 0.001f / 30.0f},    // below threshold 0 never: times the weight (1/30)
        {0.05f, 1.0f, 1.0f, 0.001f},           // under the threshold: not times the weight
        {0.05f, 1.0f, 0.25f, 0.00025f},
    };
    for (const Case& c : cases) {
        phbtest::HipAdjustmentFields f;
        f.threshold = c.threshold, f.blendTime = c.blendTime;
        HipTest::image = IKImage();
        const std::size_t o = Adjustment(f);
        // Puts the pelvis back to height 1; otherwise the drops of the earlier cases would add up.
        hips.Rest();
        HipAdjustmentIKObject hip;
        Start(hip, o, c.instanceWeight);
        ground.rays.clear();
        hip.Step(kStep);
        EXPECT_TRUE(hip.IsRunning());
        EXPECT_TRUE(hip.IsStarted());
        EXPECT_TRUE(hip.HasResult());
        // Floats just below 1 lie about 6e-8 apart, so this tolerance leaves room for hardly more
        // than one rounding step.
        EXPECT_NEAR(1.0f - c.drop, PelvisY(), 1e-7f) << c.threshold << " " << c.blendTime;
        EXPECT_NEAR(0.0f, hip.GetLegs()[0].height, 1e-6f);
        // The stored drop is the ground's part alone: the constant 0.001 that moved the pelvis is
        // not in it.
        EXPECT_NEAR(0.0f, hip.GetLastDrop(), 1e-6f);
        // One ray per leg from above the offset base point, ids (work, leg).
        ASSERT_EQ(2u, ground.rays.size());
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(&work, ground.rays[std::size_t(i)].work);
            EXPECT_EQ(i, ground.rays[std::size_t(i)].probe);
            ExpectNear(Vector(i ? 0.2f : -0.2f, 0.6f, 0, 1), ground.rays[std::size_t(i)].start, 1e-6f);
            ExpectNear(Vector(0, -1, 0, 0), ground.rays[std::size_t(i)].direction, 0);
            // A ray from 0.6 with length 2 reaches down to -1.4, well below the lowest ground
            // height these tests set.
            EXPECT_FLOAT_EQ(2.0f, ground.rays[std::size_t(i)].length);
        }
    }
}

TEST_F(HipTest, TheLowestLegWinsAndRaisingNeedsItsFlag) {
    // The lower of the two heights decides, less the constant 0.001. For 0.3 and 0.1 that is 0.1 -
    // 0.001, a rise of 0.099. Without the raise flag a positive height counts as 0, which leaves
    // the 0.001 drop.
    struct Case {
        float left, right;
        bool allowRaise;
        float pelvisY;
    } cases[] = {
        {-0.2f, 0.0f, true, 1.0f - 0.201f},   // a step down under one leg
        {0.3f, 0.3f, false, 1.0f - 0.001f},   // ground above the feet, no raise
        {0.3f, 0.3f, true, 1.0f + 0.299f},    // raised
        {0.3f, 0.1f, true, 1.0f + 0.099f},
    };
    for (const Case& c : cases) {
        phbtest::HipAdjustmentFields f;
        f.allowRaise = c.allowRaise;
        HipTest::image = IKImage();
        const std::size_t o = Adjustment(f);
        hips.Rest();
        // The keys are probe ids, which equal the leg indices.
        ground.heights = {{0, c.left}, {1, c.right}};
        HipAdjustmentIKObject hip;
        Start(hip, o);
        hip.Step(kStep);
        EXPECT_NEAR(c.pelvisY, PelvisY(), 1e-5f) << c.left << " " << c.right << " " << c.allowRaise;
    }
}

TEST_F(HipTest, SwitchingALegOffMovesTheOffsetLinearlyOverItsTime) {
    const std::size_t o = Adjustment({});
    ground.heights = {{0, -0.2f}};
    HipAdjustmentIKObject hip;
    Start(hip, o);
    hip.Step(kStep);
    EXPECT_NEAR(1.0f - 0.201f, PelvisY(), 1e-6f);
    hip.SetLegEnabled("left", false, 0.5f);
    hip.SetLegEnabled("nobody", true, 0.5f);  // no such leg: nothing
    EXPECT_FALSE(hip.GetLegs().IsEnabled(0));
    EXPECT_TRUE(hip.GetLegs().IsEnabled(1));
    for (int k = 0; k < 15; ++k) {
        hips.Rest();
        hip.Step(kStep);
        // The first step after the switch still shows the old drop, as k = 0 gives f = 0. At k =
        // 5, f is 1/3 and the drop is 2/3 * 0.201 + 1/3 * 0.001 = 0.1343. The pose is reset before
        // each step because the object moves the pelvis it finds.
        const float f = float(k) * kStep / 0.5f;
        EXPECT_NEAR(1.0f - ((1 - f) * 0.201f + f * 0.001f), PelvisY(), 1e-5f) << k;
    }
    // The loop above ends at f = 14/15, so further steps are needed to reach the end of the
    // transition.
    for (int k = 0; k < 2; ++k) {
        hips.Rest();
        hip.Step(kStep);
    }
    EXPECT_NEAR(1.0f - 0.001f, PelvisY(), 1e-6f);
    // Already off: a second switch starts no transition.
    hip.SetLegEnabled("left", false, 5.0f);
    hips.Rest();
    hip.Step(kStep);
    EXPECT_NEAR(1.0f - 0.001f, PelvisY(), 1e-6f);
}

TEST_F(HipTest, WithNoLegOnTheGroundTheLastDropFadesWithTheWeight) {
    phbtest::HipAdjustmentFields f;
    // The weight changes by 1/3 a step, so four steps fill it with one to spare, and three empty
    // it again.
    f.blendTime = 0.1f;
    const std::size_t o = Adjustment(f);
    ground.heights = {{0, -0.2f}, {1, -0.1f}};
    HipAdjustmentIKObject hip;
    Start(hip, o);
    for (int k = 0; k < 4; ++k) {
        hips.Rest();
        hip.Step(kStep);
    }
    EXPECT_FLOAT_EQ(1.0f, hip.GetWeight());
    hip.SetLegEnabled(nullptr, false, 0.0f);  // every leg
    EXPECT_FALSE(hip.GetLegs().IsEnabled(0));
    EXPECT_FALSE(hip.GetLegs().IsEnabled(1));
    float previous = 0.201f;
    for (int k = 0; k < 3; ++k) {
        hips.Rest();
        hip.Step(kStep);
        // The stored drop stays at the lowest leg's -0.2 with no leg left, so the fade comes from
        // the weight alone: about 0.134, then 0.067, then 0.
        EXPECT_NEAR(-0.2f, hip.GetLastDrop(), 1e-6f);
        const float dropped = 1.0f - PelvisY();
        EXPECT_NEAR(hip.GetWeight() * 0.201f, dropped, 1e-5f) << k;
        EXPECT_LT(dropped, previous);
        previous = dropped;
    }
    EXPECT_NEAR(0.0f, 1.0f - PelvisY(), 1e-6f);
}

TEST_F(HipTest, HoldKeepsTheHeightAndResumeRunsAgain) {
    const std::size_t o = Adjustment({});
    ground.heights = {{0, -0.2f}};
    HipAdjustmentIKObject hip;
    Start(hip, o);
    hip.Step(kStep);
    hip.Hold();
    EXPECT_TRUE(hip.IsHolding());
    hips.Rest();
    Matrix44 moved = hips.Local(hips.pelvis);
    // The animated pelvis moves on all three axes while held. Its x and z must come through, but
    // its height must stay at the 0.799 found before the hold.
    hips.SetJointTransform(hips.pelvis, moved, Vector(0.3f, 1.5f, 0.1f, 1));
    ground.rays.clear();
    hip.Step(kStep);
    EXPECT_TRUE(ground.rays.empty());
    ExpectNear(Vector(0.3f, 1.0f - 0.201f, 0.1f, 1), hips.Local(hips.pelvis).row[3], 1e-6f);
    hip.Resume();
    EXPECT_TRUE(hip.IsRunning());
    hip.Stop();
    EXPECT_TRUE(hip.IsIdle());
    // Activation from idle takes the hip's translation and full weight.
    hip.SetWeight(0.0f);
    // The weight was set to 0 just before, so the 1 read below must come from Activate. The
    // earlier result is dropped as well.
    hip.Activate();
    EXPECT_TRUE(hip.IsRunning());
    EXPECT_FLOAT_EQ(1.0f, hip.GetWeight());
    EXPECT_FALSE(hip.HasResult());
}

TEST_F(HipTest, WithoutHipOrLegsItWaits) {
    phbtest::HipAdjustmentFields f;
    f.hip = "nopelvis";
    const std::size_t o = Adjustment(f);
    HipAdjustmentIKObject hip;
    Start(hip, o);
    hip.Step(kStep);
    EXPECT_TRUE(hip.IsWaiting());
    // A missing hip does not fail the set-up; the object stays waiting and its step writes no
    // joint.
    EXPECT_EQ(0, hips.writes);
    EXPECT_FALSE(hip.Initialize({nullptr, 1.0f, &hips, &ground}));
    EXPECT_FALSE(hip.Initialize({image.Bytes().data() + o, 1.0f, nullptr, &ground}));
}

// The legs keep the leg records as handles: after the resource moves, names still resolve.
TEST_F(HipTest, LegNamesFollowTheResourceWhenItMoves) {
    const std::size_t o = Adjustment({});
    auto* first = new std::vector<unsigned char>(image.Bytes());
    MovingPointer pointer;
    pointer.base = first->data();
    HipAdjustmentIKObject hip;
    // Set before Initialize, so the records met during set-up can be tied to a base that may
    // change.
    hip.SetResourcePointer(&pointer);
    ASSERT_TRUE(hip.Initialize({first->data() + o, 1.0f, &hips, &ground}));
    // The copy keeps each record at its old offset. The first buffer is then freed, so finding
    // "right" by name works just when the name is read through the new base.
    std::vector<unsigned char> second(*first);
    pointer.base = second.data();
    delete first;
    hip.SetLegEnabled("right", false, 0.0f);
    EXPECT_TRUE(hip.GetLegs().IsEnabled(0));
    EXPECT_FALSE(hip.GetLegs().IsEnabled(1));
    EXPECT_STREQ("left", hip.GetLegName(0));
}

TEST_F(HipTest, ALegThatCannotBeAllocatedFailsTheSetUp) {
    const std::size_t o = Adjustment({});
    HipAdjustmentIKObject hip;
    // The allocator double counts allocations, so taken + 1 is the first leg and taken + 2 the
    // second. The first leg already exists when the failure comes, and the list must still end up
    // empty.
    allocator.failAt = allocator.taken + 2;  // the second leg
    EXPECT_FALSE(hip.Initialize(ObjectSetup(o)));
    allocator.failAt = 0;
    EXPECT_EQ(0u, hip.GetLegs().Size());
}

TEST_F(HipTest, DebugDrawMarksTheHipAndEachLeg) {
    const std::size_t o = Adjustment({});
    HipAdjustmentIKObject hip;
    Start(hip, o);
    LineRenderer renderer;
    K::SetDebugRenderer(&renderer);
    hip.DebugDraw();
    K::SetDebugRenderer(nullptr);
    // One box for the pelvis and one per leg, with a line for each leg.
    EXPECT_EQ(3, renderer.Count("box"));
    EXPECT_EQ(2, renderer.Count("world-line"));
    ASSERT_GE(renderer.calls.size(), 2u);
    EXPECT_EQ((std::vector<float>{1, 1, 1, 1}), renderer.calls[0].values);
    EXPECT_FLOAT_EQ(1.0f, renderer.calls[1].values[13]);  // the pelvis box at its world position
    hip.DebugDraw();  // no renderer: nothing
}

// ---- Hip rotate ----

TEST_F(HipTest, RotateTiltsByTheSlopeShareAndTurnsTheTwoLegsBack) {
    phbtest::HipRotateFields f;
    f.factor = 0.5f;
    const std::size_t o = Rotate(f);
    ground.heights = {{0, 0.0f}, {1, 0.3f}};
    HipRotateIKObject tilt;
    Start(tilt, o);
    EXPECT_TRUE(tilt.IsWaiting());
    tilt.Step(kStep);
    EXPECT_TRUE(tilt.IsRunning());
    // The ankles are 0.4 apart and the ground differs by 0.3, so the slope is 0.5 long and its
    // sine is 0.3 / 0.5 = 0.6. The factor takes half of that angle, about 0.322 rad.
    EXPECT_NEAR(0.5f * std::asin(0.6f), tilt.GetLastAngle(), 1e-5f);
    const Matrix44 pelvis = hips.World(hips.pelvis);
    EXPECT_NEAR(std::cos(0.5f * std::asin(0.6f)), pelvis.row[0].x, 1e-4f);
    EXPECT_GT(std::fabs(pelvis.row[0].y), 0.1f);
    // The pelvis tilt would carry the legs with it, so their world axes being upright again shows
    // that they were turned back.
    for (int leg : {hips.lhip, hips.rhip}) {
        const Matrix44 w = hips.World(leg);
        ExpectNear(Vector(1, 0, 0, 0), w.row[0], 1e-4f, "leg x");
        ExpectNear(Vector(0, 1, 0, 0), w.row[1], 1e-4f, "leg y");
    }
}

TEST_F(HipTest, RotateWithLevelGroundDoesNotTiltAndVerticalGroundStaysFinite) {
    {
        const std::size_t o = Rotate({});
        HipRotateIKObject tilt;
        Start(tilt, o);
        tilt.Step(kStep);
        EXPECT_FLOAT_EQ(0.0f, tilt.GetLastAngle());
        ExpectNear(Vector(1, 0, 0, 0), hips.World(hips.pelvis).row[0], 1e-6f);
    }
    // Two legs on one ankle, one ground point straight above the other.
    hips.Rest();
    image = IKImage();
    auto legs = DefaultLegs();
    // With both legs on one ankle there is no horizontal distance: the sine is 0.37 / 0.37, and
    // rounding that lifts it above 1 would make asin return NaN.
    legs[1].hip = "lhip", legs[1].ankle = "lankle";
    const std::size_t o = Rotate({}, legs);
    ground.heights = {{0, 0.0f}, {1, 0.37f}};
    for (float ny : {1.0f, 0.999f}) {
        ground.normal = Vector(std::sqrt(1 - ny * ny), ny, 0, 0);
        HipRotateIKObject tilt;
        Start(tilt, o);
        tilt.Step(kStep);
        EXPECT_TRUE(std::isfinite(tilt.GetLastAngle()));
        for (int j = 0; j < int(hips.joints.size()); ++j) {
            const Matrix44 w = hips.World(j);
            for (int r = 0; r < 4; ++r) EXPECT_TRUE(Finite(w.row[r])) << j;
        }
        hips.Rest();
    }
}

TEST_F(HipTest, RotateWaitsForTwoLegs) {
    auto legs = DefaultLegs();
    legs[1].ankle = "noankle";
    const std::size_t o = Rotate({}, legs);
    HipRotateIKObject tilt;
    Start(tilt, o);
    EXPECT_EQ(1u, tilt.GetLegs().Size());
    EXPECT_EQ(0, CountWarnings());  // hip rotate leaves legs out silently
    // Counted before the step, so the check compares against the writes made up to here and does
    // not assume there were none.
    const int before = hips.writes;
    tilt.Step(kStep);
    EXPECT_TRUE(tilt.IsWaiting());
    EXPECT_EQ(before, hips.writes);
    tilt.Activate();  // not started: still waiting
    EXPECT_TRUE(tilt.IsWaiting());
}

}  // namespace
