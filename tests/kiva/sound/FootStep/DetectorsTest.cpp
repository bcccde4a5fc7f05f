// Foot-sound detectors over hand-made frame pairs: the body-set defaults, the strength
// curves, the human, four-, one-, six-footed and winged rules, and the table's run.
#include <Kiva/Engine/Sd/FootStep/AutoSeMotionAnalyzer.h>
#include <Kiva/Engine/Sd/FootStep/Detectors.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

namespace Fs = Varn::Kiva::Engine::Sd::FootStep;
using Varn::Kiva::Engine::Math::Vector;

// Two frames with room for six feet, two arms and two wings.
struct FramePair {
    // The braces zero the blocks, so by default there is no contact, speed, turn or flag. A test
    // sets just the values its rule depends on.
    Fs::MotionFrameHeader header[2]{};
    Fs::FootBlock feet[2][6]{};
    Fs::LimbBlock arms[2][2]{};
    Fs::LimbBlock wings[2][2]{};
    Fs::MotionFrame frame[2];
    Fs::DetectContext context;

    FramePair(std::uint32_t bodySet, int nFeet, int nArms = 0, int nWings = 0) {
        // Each frame points into this object's own arrays. A copied FramePair would still point at
        // the original's data, so use it in place.
        for (int i = 0; i < 2; ++i) frame[i] = Fs::MotionFrame{&header[i], feet[i], arms[i], wings[i]};
        context.bodySetIndex = bodySet;
        context.counts = Fs::FrameCounts{nFeet, nArms, nWings};
        context.current = &frame[0];
        context.previous = &frame[1];
    }
    Fs::MotionFrameHeader& cur() { return header[0]; }
    Fs::MotionFrameHeader& prev() { return header[1]; }
    // f 0 current, 1 previous.
    void Contact(int f, int k, bool on, float contactSpeed = 1.0f) {
        // Contact is the w of joint 0's position and contact speed is the w of its speed. The
        // default speed of 1.0 is enough for a human step, while 0.19 is not.
        feet[f][k].joint[0].position.w = on ? 1.0f : 0.0f;
        feet[f][k].joint[0].speed.w = contactSpeed;
    }
    Fs::DetectQuery Run(int type = Fs::kPassFoot) {
        Fs::DetectQuery q;
        q.context = &context;
        q.type = type;
        // Neither value is a possible empty result, so a test expecting -1 and 0 also proves that
        // Detect resets the query.
        q.kind = 99;
        q.flags = 0x80;
        Fs::BodySetTable::Default().Detect(q);
        return q;
    }
};

TEST(RaceDetectInfo, DefaultsAndRanges) {
    Fs::RaceDetectInfo base;
    EXPECT_EQ(base.GetParam(0)->source, 4u);
    // 255 marks an unfilled list entry. The kinds appear only after Initialize.
    EXPECT_EQ(base.footList[0], 255);
    ASSERT_TRUE(base.Initialize());
    // The foot kinds 0 to 9, each once and not in numeric order. Arm kinds start at 10 and wing
    // kinds end at 13, which makes 14 the first index out of range.
    const std::uint8_t foot[10] = {8, 9, 2, 3, 1, 5, 0, 4, 6, 7};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(base.footList[i], foot[i]);
    EXPECT_EQ(base.armList[0], 10);
    EXPECT_EQ(base.wingList[1], 13);
    EXPECT_EQ(base.GetParam(4)->curve, 1u);
    EXPECT_EQ(base.GetParam(10)->source, 9u);
    EXPECT_EQ(base.GetParam(14), nullptr);
    EXPECT_EQ(base.GetParam(-1), nullptr);
    // Writes outside 0 to 13 are dropped and reads there give null, so callers need no range check
    // but must test the result.
    base.SetParam(14, {0, 0, 0.0f, 0.0f});  // ignored
    base.SetDetector(14, nullptr);
    EXPECT_EQ(base.GetDetector(14), nullptr);

    Fs::BodySetTable& t = Fs::BodySetTable::Default();
    // Just 1 to 5 name a body set; 0 is as empty as an index past the end.
    EXPECT_EQ(t.Get(0), nullptr);
    EXPECT_EQ(t.Get(6), nullptr);
    EXPECT_EQ(t.Get(-1), nullptr);
    const Fs::RaceDetectInfo* human = t.Get(1);
    ASSERT_NE(human, nullptr);
    EXPECT_EQ(human->GetParam(Fs::kFootWalk)->minimum, -5.0f);
    EXPECT_EQ(human->GetParam(Fs::kFootRun)->maximum, 20.0f);
    EXPECT_EQ(human->GetDetector(Fs::kArmRaise)->GetDetectorType(), 2);
    // A body set may leave slots empty, so a null detector is normal and means that the set never
    // reports that kind.
    EXPECT_EQ(human->GetDetector(Fs::kWingUp), nullptr);
    EXPECT_EQ(t.Get(2)->GetDetector(Fs::kFootSquat), nullptr);
    EXPECT_EQ(t.Get(4)->GetDetector(Fs::kFootLanding), nullptr);  // owned, not registered
    EXPECT_NE(t.Get(5)->GetDetector(Fs::kFootRetreat), nullptr);
    EXPECT_NE(t.Get(3)->GetDetector(Fs::kWingDown), nullptr);
}

TEST(EventStrength, CurvesAndClamps) {
    FramePair p(1, 1);
    p.cur().horizontalSpeed = 5.0f;
    // On the range 0.5 to 5 this gives (2.75 - 0.5) / 4.5 = 0.5.
    p.feet[0][0].joint[1].speed.w = 2.75f;
    // Param order is source, curve, minimum, maximum. The feature is scaled to t = (value -
    // minimum) / (maximum - minimum) and clamped to 0-1 before the curve: t = 0.5 gives sin(pi/4)
    // = 0.7071 or 1 - cos(pi/4) = 0.2929. Source 0 has no feature to scale and returns the
    // maximum, 0.7. An empty range gives 1 for a value that reaches it instead of dividing by
    // zero.
    struct Case {
        Fs::DetectParam param;
        float expect;
    } cases[] = {
        {{0, 0, 0.0f, 0.7f}, 0.7f},                  // constant
        {{1, 0, 0.0f, 10.0f}, 0.5f},                 // linear
        {{1, 1, 0.0f, 10.0f}, 0.70710677f},          // sine
        {{1, 2, 0.0f, 10.0f}, 0.29289323f},          // one minus cosine
        {{1, 0, 0.0f, 2.0f}, 1.0f},                  // clamped above
        {{1, 0, 8.0f, 10.0f}, 0.0f},                 // clamped below
        {{6, 0, 0.5f, 5.0f}, 0.5f},                  // second joint of foot 0
        {{1, 0, 5.0f, 5.0f}, 1.0f},                  // zero range: a step
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Fs::EventStrength(p.frame[0], p.context.counts, c.param, 0), c.expect, 1e-6f)
            << c.param.source << "/" << c.param.curve;
}

// One touch-down of foot 0. A kind of -1 means no event and goes with strength 0.
struct HumanCase {
    const char* name;
    float contactSpeed, rootTotal, horizontal, turn;
    std::int32_t kind;
    float strength;
};

TEST(HumanSet, StepsByTable) {
    const HumanCase cases[] = {
        {"walk at 0 km/h", 1.0f, 3.0f, 0.0f, 0.0f, Fs::kFootWalk, 0.5f},
        {"walk at 5 km/h", 1.0f, 3.0f, 5.0f, 0.0f, Fs::kFootWalk, 1.0f},
        {"walk at 7 km/h", 1.0f, 3.0f, 7.0f, 0.0f, Fs::kFootWalk, 1.0f},
        {"contact speed 0.19", 0.19f, 3.0f, 5.0f, 0.0f, -1, 0.0f},
        {"exactly 10 km/h runs", 1.0f, 10.0f, 5.0f, 0.0f, Fs::kFootRun, 0.5f},
        {"run at 20 km/h", 1.0f, 25.0f, 20.0f, 0.0f, Fs::kFootRun, 1.0f},
        {"backwards touch-down", 1.0f, 3.0f, 5.0f, 1.57f, -1, 0.0f},
    };
    // The total root speed chooses between walk and run, with 10 already running, while the
    // horizontal speed sets the strength. Walk runs from -5 to 5, so 0 km/h gives 5/10 = 0.5 and 7
    // km/h is clamped to 1. A turn of 1.57, about a quarter turn, already blocks the step as
    // backwards.
    for (const HumanCase& c : cases) {
        FramePair p(1, 2);
        p.Contact(0, 0, true, c.contactSpeed);
        // A touch-down is a change: contact now and none in the previous frame. A foot that stays
        // down gives no step.
        p.Contact(1, 0, false);
        p.cur().rootSpeed.w = c.rootTotal;
        p.cur().horizontalSpeed = c.horizontal;
        p.cur().turn = c.turn;
        Fs::DetectQuery q = p.Run();
        EXPECT_EQ(q.kind, c.kind) << c.name;
        EXPECT_NEAR(q.strength, c.strength, 1e-6f) << c.name;
        EXPECT_EQ(q.index, c.kind < 0 ? -1 : 0) << c.name;
        // Without an event the flags are 0, so the strength flag tells whether the strength holds
        // a result.
        EXPECT_EQ(q.flags, c.kind < 0 ? 0 : Fs::kStrengthSet) << c.name;
    }
}

TEST(HumanSet, LandingsJumpLadderAndRetreat) {
    {  // hard landing
        FramePair p(1, 2);
        // A landing is read from the flags: airborne in the previous frame and not in the current
        // one. It needs no foot contact by default and reports foot 0.
        p.prev().flags = Fs::kFrameAirborne;
        p.prev().airborneTime = 0.9f;
        Fs::DetectQuery q = p.Run();
        EXPECT_EQ(q.kind, Fs::kFootLandHard);
        EXPECT_EQ(q.index, 0);
        // Strength can exceed 1 here, so callers must not assume the 0-1 range of the curves.
        EXPECT_EQ(q.strength, 2.0f);
    }
    {  // soft landing raised to the floor
        FramePair p(1, 2);
        p.prev().flags = Fs::kFrameAirborne;
        // 0.5 s in the air is short enough for the soft kind, while 0.9 s above gives the hard
        // one.
        p.prev().airborneTime = 0.5f;
        p.cur().rootSpeedChange.w = 20.0f;
        Fs::DetectQuery q = p.Run();
        EXPECT_EQ(q.kind, Fs::kFootLanding);
        EXPECT_NEAR(q.strength, 0.95f, 1e-6f);
    }
    {  // landing that needs contact finds none
        // The tuning is shared by the whole process. It is copied here and put back right after
        // Run, or later tests would run with the changed rule.
        Fs::LandingTuning saved = Fs::GetLandingTuning();
        Fs::GetLandingTuning().LandingNeedsContact = 1;
        FramePair p(1, 2);
        p.prev().flags = Fs::kFrameAirborne;
        Fs::DetectQuery q = p.Run();
        Fs::GetLandingTuning() = saved;
        EXPECT_EQ(q.kind, -1);
    }
    {  // take-off: the first foot off the ground, standing still
        FramePair p(1, 2);
        p.cur().flags = Fs::kFrameAirborne;
        // Foot 0 keeps its contact, so the search for the first foot off the ground passes it and
        // answers 1.
        p.Contact(0, 0, true);
        Fs::DetectQuery q = p.Run();
        EXPECT_EQ(q.kind, Fs::kFootJump);
        EXPECT_EQ(q.index, 1);
        EXPECT_EQ(q.strength, 0.9f);
    }
    {  // mode jump: vertical speed crosses 26.5 with both feet down
        FramePair p(1, 2);
        // In mode 1 the jump comes from the vertical speed, without the airborne flag.
        p.context.mode = 1;
        p.Contact(0, 0, true);
        p.Contact(0, 1, true);
        p.Contact(1, 0, true);
        p.Contact(1, 1, true);
        p.prev().rootSpeed.y = 20.0f;
        p.cur().rootSpeed.y = 30.0f;
        EXPECT_EQ(p.Run().kind, Fs::kFootJump);
        // 20 to 40 also crosses 26.5 but reports nothing, so the rule has an upper limit as well,
        // somewhere between 30 and 40.
        p.cur().rootSpeed.y = 40.0f;
        EXPECT_EQ(p.Run().kind, -1);
    }
    {  // a frame that is a ladder step and a walk reports the ladder step
        FramePair p(1, 2);
        p.cur().flags = Fs::kFrameOnLadder;
        // Foot 0 touches down with enough contact speed for a walk, so both rules match and the
        // result shows which one wins.
        p.Contact(0, 0, true, 1.0f);
        p.Contact(1, 0, false, 6.0f);
        p.cur().rootSpeed.w = 3.0f;
        Fs::DetectQuery q = p.Run();
        EXPECT_EQ(q.kind, Fs::kFootLadderStep);
        EXPECT_EQ(q.index, 0);
    }
    {  // retreat: foot 1 lifts off while moving backwards
        FramePair p(1, 2);
        p.Contact(1, 1, true);
        // Backwards goes by the size of the turn, not its sign: the six-footed case further down
        // uses +3.0.
        p.cur().turn = -2.0f;
        Fs::DetectQuery q = p.Run();
        EXPECT_EQ(q.kind, Fs::kFootRetreat);
        EXPECT_EQ(q.index, 1);
    }
    {  // squat then stand
        FramePair p(1, 2);
        // Both feet are down in both frames, which rules out touch-downs and lift-offs and leaves
        // the joint height as the sole change.
        for (int f = 0; f < 2; ++f)
            for (int k = 0; k < 2; ++k) p.Contact(f, k, true);
        p.feet[0][1].joint[1].position.y = 0.5f;
        EXPECT_EQ(p.Run().kind, Fs::kFootSquat);
        // Swapping foot 1's current and previous blocks plays the movement in reverse: the height
        // now goes from 0.5 to 0.
        std::swap(p.feet[0][1], p.feet[1][1]);
        Fs::DetectQuery q = p.Run();
        EXPECT_EQ(q.kind, Fs::kFootStand);
        EXPECT_EQ(q.index, 1);
    }
}

TEST(HumanSet, ArmShake) {
    {
        FramePair p(1, 2, 2);
        p.cur().flags = Fs::kFrameAirborne;
        Fs::DetectQuery q = p.Run(Fs::kPassArm);
        EXPECT_EQ(q.kind, Fs::kArmShake);
        EXPECT_EQ(q.index, 0);
        EXPECT_EQ(q.strength, 1.0f);
        // Mode 1 turns off the airborne arm shake; the frame is otherwise the same.
        p.context.mode = 1;
        EXPECT_EQ(p.Run(Fs::kPassArm).kind, -1);
    }
    {  // arm 1 swings past straight down
        FramePair p(1, 2, 2);
        // The angle goes from -2.0 to -1.0 and so passes -pi/2, about -1.571, which is straight
        // down.
        p.arms[0][1].joint[1].angles.x = -1.0f;
        p.arms[1][1].joint[1].angles.x = -2.0f;
        p.arms[0][1].joint[0].speed.w = 5.0f;
        Fs::DetectQuery q = p.Run(Fs::kPassArm);
        EXPECT_EQ(q.kind, Fs::kArmShake);
        EXPECT_EQ(q.index, 1);
        EXPECT_GE(q.strength, 0.8f);
        EXPECT_LE(q.strength, 1.0f);
    }
    {  // swing flag with a foot touching down
        FramePair p(1, 2, 2);
        p.cur().flags = Fs::kFrameArmSwing;
        p.Contact(0, 1, true);
        Fs::DetectQuery q = p.Run(Fs::kPassArm);
        EXPECT_EQ(q.kind, Fs::kArmShake);
        // Either arm may be reported and the strength is checked as a range, so nothing should
        // rely on an exact value here.
        EXPECT_TRUE(q.index == 0 || q.index == 1);
        EXPECT_GE(q.strength, 0.25f);
        EXPECT_LT(q.strength, 0.75f);
    }
}

TEST(BodySetTable, IndexWithoutSetReportsNothing) {
    // Only 0-5 name sets; larger indices must not reach the detector slots.
    for (std::uint32_t index : {0u, 6u, 7u, 13u, 14u, 0xFFFFFFFFu}) {
        FramePair p(index, 2);
        // The frames hold both a landing and a touch-down, so with the human set they would report
        // an event. Getting none is due to the index alone.
        p.prev().flags = Fs::kFrameAirborne;
        p.Contact(0, 0, true);
        Fs::DetectQuery q = p.Run();
        EXPECT_EQ(q.kind, -1) << index;
        EXPECT_EQ(q.index, -1) << index;
        EXPECT_EQ(q.strength, 0.0f) << index;
        EXPECT_EQ(q.flags, 0) << index;
    }
}

TEST(OtherSets, FourOneSixAndWings) {
    {  // four feet: a long fall still lands as kind 3
        FramePair p(2, 4);
        p.prev().flags = Fs::kFrameAirborne;
        // Far beyond the 0.9 s that makes a human landing hard; the four-footed set still reports
        // the plain landing.
        p.prev().airborneTime = 3.0f;
        EXPECT_EQ(p.Run().kind, Fs::kFootLanding);
    }
    {  // four feet: walk and run by the forward speed, foot 3
        FramePair p(2, 4);
        p.Contact(0, 3, true);
        // This set chooses by the forward component z, not by the total speed as the human set
        // does. The limit is again 10, inclusive.
        p.cur().rootSpeed.z = 9.9f;
        Fs::DetectQuery q = p.Run();
        EXPECT_EQ(q.kind, Fs::kFootWalk);
        EXPECT_EQ(q.index, 3);
        p.cur().rootSpeed.z = 10.0f;
        EXPECT_EQ(p.Run().kind, Fs::kFootRun);
    }
    {  // one foot: walk on touch-down; a landing is not registered
        FramePair p(4, 1);
        p.Contact(0, 0, true);
        EXPECT_EQ(p.Run().kind, Fs::kFootWalk);
        FramePair l(4, 1);
        l.prev().flags = Fs::kFrameAirborne;
        EXPECT_EQ(l.Run().kind, -1);
    }
    {  // six feet: any touch-down walks with index 0
        FramePair p(5, 6);
        // The last foot touches down, yet the event carries index 0, so the index does not name
        // the foot in this set.
        p.Contact(0, 5, true);
        Fs::DetectQuery q = p.Run();
        EXPECT_EQ(q.kind, Fs::kFootWalk);
        EXPECT_EQ(q.index, 0);
    }
    {  // six feet: front feet lift off as the vertical speed crosses 25
        FramePair p(5, 6);
        p.Contact(1, 0, true);
        p.Contact(1, 1, true);
        // The rule compares magnitudes: 24 to |-30| crosses 25 even though the direction flips.
        p.prev().rootSpeed.y = 24.0f;
        p.cur().rootSpeed.y = -30.0f;
        EXPECT_EQ(p.Run().kind, Fs::kFootJump);
        // 26 is already past 25, so nothing crosses and the jump no longer hides the retreat.
        p.prev().rootSpeed.y = 26.0f;
        p.cur().turn = 3.0f;  // now a backwards lift-off
        EXPECT_EQ(p.Run().kind, Fs::kFootRetreat);
    }
    {  // wings
        FramePair p(3, 0, 0, 2);
        // The current height is above the previous 0, which makes this an upward movement of wing
        // 1.
        p.wings[0][1].joint[1].position.y = 1.0f;
        p.wings[0][1].joint[1].speed.w = 5.0f;
        Fs::DetectQuery q = p.Run(Fs::kPassWing);
        EXPECT_EQ(q.kind, Fs::kWingUp);
        EXPECT_EQ(q.index, 1);
        EXPECT_EQ(q.strength, 1.0f);
        // The block with the speed is now the previous frame. The current speed is 0, and so is
        // the strength.
        std::swap(p.wings[0][1], p.wings[1][1]);
        q = p.Run(Fs::kPassWing);
        EXPECT_EQ(q.kind, Fs::kWingDown);
        EXPECT_EQ(q.index, 1);
        EXPECT_EQ(q.strength, 0.0f);
        // Each pass reports its own kinds, so a wing movement never shows up as a foot event.
        EXPECT_EQ(p.Run(Fs::kPassFoot).kind, -1);
    }
}

TEST(AutoSeMotionAnalyzer, ReportsHumanWalkStep) {
    Fs::AutoSeMotionAnalyzer a;
    ASSERT_TRUE(a.Setup(2, 0, 0, 0.0f));
    a.SetBodySetIndex(1);
    // The whole path from input frame to event. The feet stay at z = 0 while the root moves on,
    // which gives them the local speed a step needs; feet carried along with the root would have a
    // contact speed of 0.
    auto feed = [&](float z, bool ground) {
        Fs::MotionFrame& in = a.Input();
        in.header->rootPosition = Vector(0.0f, 0.0f, z, 0.0f);
        in.header->timeStep = 0.1f;
        // Planted feet: in the actor's frame they move back at the root's speed.
        for (int k = 0; k < 2; ++k)
            in.feet[k].joint[0].position = Vector(k ? 0.2f : -0.2f, 0.0f, 0.0f, ground ? 1.0f : 0.0f);
        a.Analyze();
    };
    const float step = 3.0f / 36.0f;  // 3 km/h over 0.1 s
    feed(0.0f, false);
    EXPECT_EQ(a.GetFootEvent(nullptr, nullptr), -1);
    // An airborne-foot frame at walking speed, so the next one has both a previous speed and a
    // previous frame without contact.
    feed(step, false);
    // Both feet touch down together and foot 0 is reported, as one call yields a single event.
    feed(2 * step, true);
    std::int32_t index = -1;
    float strength = 0.0f;
    EXPECT_EQ(a.GetFootEvent(&index, &strength), Fs::kFootWalk);
    EXPECT_EQ(index, 0);
    // (3 + 5) / 10 = 0.8.
    EXPECT_NEAR(strength, 0.8f, 1e-3f);  // horizontal 3 km/h on [-5, 5]
    // 9 names no body set, so analysis goes on but reports no event, and the earlier walk is not
    // kept.
    a.SetBodySetIndex(9);
    feed(3 * step, false);
    EXPECT_EQ(a.GetFootEvent(nullptr, nullptr), -1);
}

}  // namespace
