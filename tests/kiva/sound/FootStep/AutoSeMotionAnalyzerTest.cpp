// The foot-sound motion analyser over synthetic actor frames: the fixed frame layouts, root
// motion (speeds, heading, turn and its wrap), actor-local joints, feature addressing, the
// slowest foot and the contact kinds.
#include <Kiva/Engine/Sd/FootStep/AutoSeMotionAnalyzer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

namespace Fs = Varn::Kiva::Engine::Sd::FootStep;
using Fs::AutoSeMotionAnalyzer;
using Varn::Kiva::Engine::Math::Vector;

// Writes one input frame: root at pos with yaw, every foot's joints at root + offset.
void Feed(AutoSeMotionAnalyzer& a, const Vector& pos, float yaw, float dt, bool ground = true,
          std::uint8_t flags = 0) {
    // Needs a successful Setup first, as the header and foot blocks written here belong to the
    // analyser's input frame.
    Fs::MotionFrame& in = a.Input();
    in.header->rootPosition = pos;
    in.header->rotation[1] = yaw;
    // A non-zero step is what makes the next Analyze take the frame; Feed itself analyses nothing.
    in.header->timeStep = dt;
    in.header->flags = flags;
    Fs::FrameCounts c = a.Counts();
    for (int k = 0; k < c.feet; ++k) {
        // Foot 0 stands on the -x side and the others share the +x side, so with three feet, feet
        // 1 and 2 coincide.
        float side = k == 0 ? -0.2f : 0.2f;
        // The w of joint 0 carries the ground contact. The offsets are in world axes and are not
        // turned by yaw.
        in.feet[k].joint[0].position = Vector(pos.x + side, 0.0f, pos.z, ground ? 1.0f : 0.0f);
        in.feet[k].joint[1].position = Vector(pos.x + side, 0.5f, pos.z, 0.0f);
        in.feet[k].joint[2].position = Vector(pos.x + side, 0.1f, pos.z + 0.2f, 0.0f);
    }
}

TEST(MotionFrameLayout, WrapAndAngles) {
    // Each input lies at most one turn outside the range. For example 7.0 - 6.2832 = 0.7168, and
    // -6.5 + 6.2832 = -0.2168.
    struct Case {
        float in, out;
    } cases[] = {{0.0f, 0.0f}, {3.0f, 3.0f}, {3.2f, 3.2f - Fs::kTwoPi}, {-3.2f, -3.2f + Fs::kTwoPi},
                 {7.0f, 7.0f - Fs::kTwoPi}, {-6.5f, -6.5f + Fs::kTwoPi}};
    for (const Case& c : cases) EXPECT_NEAR(Fs::WrapAngle(c.in), c.out, 1e-5f) << c.in;
    Vector a = Fs::AnglesOf(Vector(1.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(a.x, 1.5707964f, 1e-6f);   // atan2(y, z)
    EXPECT_NEAR(a.y, 0.0f, 1e-6f);         // atan2(z, x)
    EXPECT_NEAR(a.z, 0.7853982f, 1e-6f);   // atan2(y, x)
    // Comparing x with itself makes w pi/4 for a positive x, whatever y and z are.
    EXPECT_NEAR(a.w, 0.7853982f, 1e-6f);   // atan2(x, x)
}

TEST(AutoSeMotionAnalyzer, ResetState) {
    AutoSeMotionAnalyzer a;
    EXPECT_FALSE(a.HasFrames());
    EXPECT_EQ(a.Tag(), 1);
    EXPECT_TRUE(a.DetectionEnabled());
    // Both outputs start with values no empty result has, so the checks below prove that they are
    // overwritten even when there is no event.
    std::int32_t index = 7;
    float strength = 9.0f;
    EXPECT_EQ(a.GetFootEvent(&index, &strength), -1);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(strength, 0.0f);
    // Either output pointer may be null.
    EXPECT_EQ(a.GetArmEvent(nullptr, nullptr), -1);
    a.Analyze();  // no frames: nothing happens
    EXPECT_EQ(a.FrameCount(), 0u);
}

TEST(AutoSeMotionAnalyzer, FirstFrameIsStillAndSecondCompares) {
    AutoSeMotionAnalyzer a;
    ASSERT_TRUE(a.Setup(2, 0, 0, 1.5f));
    EXPECT_EQ(a.SetupValue(), 1.5f);
    // The root starts away from the origin on purpose for the check: compared with a zeroed frame,
    // 14.14 m in 0.1 s would read as about 509 km/h instead of 0.
    Feed(a, Vector(10.0f, 0.0f, 10.0f, 0.0f), 0.3f, 0.1f);
    a.Analyze();
    const Fs::MotionFrameHeader& h = *a.CurrentFrame().header;
    EXPECT_EQ(h.rootSpeed.w, 0.0f);
    // The first frame reports heading 0 even though its yaw is 0.3, because there is no earlier
    // frame to compare with.
    EXPECT_EQ(h.heading, 0.0f);
    EXPECT_EQ(h.turn, 0.0f);
    EXPECT_EQ(h.horizontalSpeed, 0.0f);
    // Analyze clears the input's time step once it has taken the frame. That is why the second
    // call below counts no frame.
    EXPECT_EQ(a.Input().header->timeStep, 0.0f);
    // No new time step: nothing is analysed.
    a.Analyze();
    EXPECT_EQ(a.FrameCount(), 1u);
    // 5 km/h along +z over 0.1 s.
    Feed(a, Vector(10.0f, 0.0f, 10.0f + 5.0f / 36.0f, 0.0f), 0.0f, 0.1f);
    a.Analyze();
    EXPECT_EQ(a.FrameCount(), 2u);
    const Fs::MotionFrameHeader& h2 = *a.CurrentFrame().header;
    EXPECT_NEAR(h2.horizontalSpeed, 5.0f, 1e-3f);
    EXPECT_NEAR(h2.rootSpeed.z, 5.0f, 1e-3f);
    // The speed rises from 0 in the first frame to 5 in the second, so the change has length 5.
    EXPECT_NEAR(h2.rootSpeedChange.w, 5.0f, 1e-3f);
    // The root position stays in world coordinates, unlike the joints, which become actor-local.
    EXPECT_EQ(a.PreviousFrame().header->rootPosition.z, 10.0f);
}

TEST(AutoSeMotionAnalyzer, HeadingAndTurnTable) {
    struct Case {
        const char* name;
        float speedKmh, moveDir, yaw, heading, turn;
    } cases[] = {
        {"creeping keeps the yaw", 0.05f, 1.0f, 0.7f, 0.7f, 0.0f},
        {"along the yaw", 5.0f, 0.7f, 0.7f, 0.7f, 0.0f},
        {"against the yaw", 5.0f, 0.7f - Fs::kPi, 0.7f, 0.7f - Fs::kPi, Fs::kPi},
        {"across the wrap", 5.0f, -3.0f, 3.0f, -3.0f, -0.2832f},
    };
    // The turn is the yaw minus the heading, wrapped to one turn. For the last case 3.0 - (-3.0) =
    // 6.0, and 6.0 - 6.2832 = -0.2832. At 0.05 km/h the movement is too slow to give a direction,
    // so the heading stays on the yaw.
    for (const Case& c : cases) {
        AutoSeMotionAnalyzer a;
        ASSERT_TRUE(a.Setup(0, 0, 0, 0.0f));
        Feed(a, Vector(), c.yaw, 0.1f);
        a.Analyze();
        // Converts km/h to metres moved in 0.1 s: dividing by 3.6 gives m/s, and a tenth of that
        // is a division by 36.
        float d = c.speedKmh / 36.0f;
        // Angle 0 points along +z and pi/2 along +x, so the sine goes to x and the cosine to z.
        Feed(a, Vector(d * std::sin(c.moveDir), 0.0f, d * std::cos(c.moveDir), 0.0f), c.yaw, 0.1f);
        a.Analyze();
        const Fs::MotionFrameHeader& h = *a.CurrentFrame().header;
        EXPECT_NEAR(h.heading, c.heading, 1e-4f) << c.name;
        // Half a turn may come out as +pi or -pi after rounding, so the magnitude is compared
        // first and the signed check skips that case.
        EXPECT_NEAR(std::fabs(h.turn), std::fabs(c.turn), 1e-4f) << c.name;
        if (c.turn != Fs::kPi) {
            EXPECT_NEAR(h.turn, c.turn, 1e-4f) << c.name;
        }
    }
}

TEST(AutoSeMotionAnalyzer, GivenDisplacementIsUsedOnce) {
    AutoSeMotionAnalyzer a;
    ASSERT_TRUE(a.Setup(0, 0, 0, 0.0f));
    Feed(a, Vector(), 0.0f, 0.1f);
    a.Analyze();
    Feed(a, Vector(), 0.0f, 0.1f);
    // While a displacement is given, the input's rootSpeed holds metres moved, not a speed. The
    // root position does not change here, so the 10 km/h can come only from this field: 10/36 m in
    // 0.1 s.
    a.Input().header->rootSpeed = Vector(10.0f / 36.0f, 0.0f, 0.0f, 0.0f);
    a.SetDisplacementGiven(true);
    a.Analyze();
    // Analyze clears the flag, so the caller has to set it again for each frame that brings its
    // own displacement.
    EXPECT_FALSE(a.DisplacementGiven());
    EXPECT_NEAR(a.CurrentFrame().header->horizontalSpeed, 10.0f, 1e-3f);
    EXPECT_NEAR(a.CurrentFrame().header->heading, Fs::kPi / 2.0f, 1e-5f);
}

TEST(AutoSeMotionAnalyzer, JointsAreActorLocal) {
    AutoSeMotionAnalyzer a;
    ASSERT_TRUE(a.Setup(1, 1, 0, 0.0f));
    Fs::MotionFrame& in = a.Input();
    // Facing +x: a joint one unit ahead in the world is one unit along local +z.
    in.header->rootPosition = Vector(5.0f, 0.0f, 5.0f, 0.0f);
    in.header->rotation[1] = Fs::kPi / 2.0f;
    in.header->timeStep = 0.1f;
    // The offset from the root is (1, 0, 0) in the world. After undoing the quarter turn of yaw it
    // becomes (0, 0, 1).
    in.feet[0].joint[0].position = Vector(6.0f, 0.0f, 5.0f, 0.5f);
    in.feet[0].joint[1].position = Vector(6.0f, 1.0f, 5.0f, 0.0f);
    in.feet[0].joint[2].position = Vector(5.0f, 1.0f, 5.0f, 0.0f);
    in.arms[0].joint[0].position = Vector(5.0f, 1.0f, 6.0f, 0.0f);
    in.arms[0].joint[1].position = Vector(5.0f, 2.0f, 6.0f, 0.0f);
    a.Analyze();
    const Fs::FootBlock& f = a.CurrentFrame().feet[0];
    EXPECT_NEAR(f.joint[0].position.x, 0.0f, 1e-5f);
    EXPECT_NEAR(f.joint[0].position.z, 1.0f, 1e-5f);
    EXPECT_EQ(f.joint[0].position.w, 1.0f);  // any non-zero contact reads as on the ground
    EXPECT_NEAR(f.joint[2].position.z, 0.0f, 1e-5f);
    // second - contact points straight up: atan2(y, z) = pi/2.
    EXPECT_NEAR(f.joint[0].angles.x, Fs::kPi / 2.0f, 1e-5f);
    const Fs::LimbBlock& arm = a.CurrentFrame().arms[0];
    EXPECT_NEAR(arm.joint[0].position.x, -1.0f, 1e-5f);  // world +z is the actor's left
    EXPECT_NEAR(arm.joint[0].angles.x, Fs::kPi / 2.0f, 1e-5f);
    // Joint 1 is measured the opposite way, from the upper joint down to the lower one: atan2(-1,
    // 0) = -pi/2.
    EXPECT_NEAR(arm.joint[1].angles.x, -Fs::kPi / 2.0f, 1e-5f);
    // One foot with non-zero contact is enough to keep this flag off.
    EXPECT_FALSE(a.NoFootFlag());
}

TEST(AutoSeMotionAnalyzer, AirborneAndNoFootTimes) {
    AutoSeMotionAnalyzer a;
    ASSERT_TRUE(a.Setup(2, 0, 0, 0.0f));
    // Three steps of 0.25 s add up to 0.75 s, so the very first frame already counts towards both
    // times.
    for (int i = 0; i < 3; ++i) {
        Feed(a, Vector(), 0.0f, 0.25f, false, Fs::kFrameAirborne | 0x08);
        a.Analyze();
    }
    EXPECT_NEAR(a.CurrentFrame().header->airborneTime, 0.75f, 1e-6f);
    EXPECT_EQ(a.CurrentFrame().header->flags, Fs::kFrameAirborne);  // bits 3-7 dropped
    EXPECT_NEAR(a.NoFootTime(), 0.75f, 1e-6f);
    EXPECT_FALSE(Fs::IsOnGround(a.CurrentFrame(), a.Counts(), 0));
    // One frame with contact and without the airborne flag sets both times back to 0 at once,
    // rather than counting them down.
    Feed(a, Vector(), 0.0f, 0.25f, true);
    a.Analyze();
    EXPECT_EQ(a.CurrentFrame().header->airborneTime, 0.0f);
    EXPECT_EQ(a.NoFootTime(), 0.0f);
    EXPECT_TRUE(Fs::IsOnGround(a.CurrentFrame(), a.Counts(), 1));
}

TEST(AutoSeMotionAnalyzer, FeatureAddressing) {
    AutoSeMotionAnalyzer a;
    ASSERT_TRUE(a.Setup(2, 0, 0, 0.0f));
    Feed(a, Vector(), 0.0f, 0.1f);
    a.Analyze();
    // 0.25 m in 0.1 s is 2.5 m/s, which is the 9 km/h expected for the speed features below.
    Feed(a, Vector(0.0f, 0.0f, 0.25f, 0.0f), 0.0f, 0.1f);
    a.Analyze();
    const Fs::MotionFrame& f = a.CurrentFrame();
    Fs::FrameCounts c = a.Counts();
    // A feature is addressed by source, then limb index, then four-float vector within that block,
    // then component. An address outside the frame reads as 0, not as the constant 42 that source
    // 0 returns.
    struct Case {
        int source, index, vector, component;
        float expected;
    } cases[] = {
        {0, 0, 0, 0, 42.0f},                     // the constant
        {1, 0, 0, 0, 9.0f},                      // horizontal speed
        {4, 0, 0, 2, 0.25f},                     // root position z
        {4, 0, 2, 2, 9.0f},                      // root speed z
        {5, 1, 0, 3, 1.0f},                      // foot 1 on the ground
        {6, 1, 0, 1, 0.5f},                      // foot 1 second joint height
        {5, 2, 0, 3, 0.0f},                      // foot 2 of two feet: off the ground
        {6, 2, 0, 1, 0.0f},
        {5, -1, 0, 0, 0.0f},
        {8, 0, 0, 0, 0.0f},                      // source 8 addresses nothing
        {9, 0, 0, 0, 0.0f},                      // no arms
        {13, 0, 0, 0, 0.0f},
    };
    for (const Case& k : cases)
        EXPECT_NEAR(Fs::ReadFeature(f, c, k.source, k.index, k.vector, k.component, 42.0f),
                    k.expected, 1e-3f)
            << k.source << "/" << k.index << "/" << k.vector << "/" << k.component;
    EXPECT_FALSE(Fs::IsOnGround(f, c, 2));
}

TEST(AutoSeMotionAnalyzer, SlowestFoot) {
    AutoSeMotionAnalyzer none;
    float speed = 0.0f;
    EXPECT_EQ(none.FindSlowestFoot(&speed), -1);
    // With no foot to measure, the output is left at the largest finite float. Callers have to
    // test the index before using the speed.
    EXPECT_EQ(speed, 3.4028235e38f);
    ASSERT_TRUE(none.Setup(0, 0, 0, 0.0f));
    // Having frames but zero feet gives the same answer as having no frames.
    EXPECT_EQ(none.FindSlowestFoot(&speed), -1);

    AutoSeMotionAnalyzer a;
    ASSERT_TRUE(a.Setup(3, 0, 0, 0.0f));
    Feed(a, Vector(), 0.0f, 0.1f);
    a.Analyze();
    // Root and feet 0, 1 move together at 3 km/h; foot 2 is held back, so its local
    // position moves at 3 km/h too: a tie of all three answers the first.
    Feed(a, Vector(0.0f, 0.0f, 3.0f / 36.0f, 0.0f), 0.0f, 0.1f);
    // Has to follow Feed, which put this foot level with the root. Its local z now goes from 0 to
    // -3/36.
    a.Input().feet[2].joint[0].position.z = 0.0f;
    a.Analyze();
    EXPECT_EQ(a.FindSlowestFoot(&speed), 0);
    EXPECT_NEAR(speed, 0.0f, 1e-4f);
    EXPECT_EQ(a.FindSlowestFoot(nullptr), 0);
}

TEST(AutoSeMotionAnalyzer, ContactKinds) {
    // Runs one step past both ends of the kinds 0 to 13, so that -1, the value for no event, is
    // covered too.
    for (int kind = -1; kind <= 14; ++kind) {
        bool expected = (kind >= 0 && kind <= 5) || kind == 8 || kind == 9;
        EXPECT_EQ(AutoSeMotionAnalyzer::IsFootContactKind(kind), expected) << kind;
    }
}

}  // namespace

namespace {

TEST(AutoSeMotionAnalyzer, HistoryRingKeepsTheLatestEightFrames) {
    {
        AutoSeMotionAnalyzer off;
        EXPECT_FALSE(off.HasHistory());
    }
    // The switch takes effect when an analyser is constructed. It is turned off again straight
    // after, so analysers made later get no ring.
    Fs::testing::SetHistorySwitch(true);
    AutoSeMotionAnalyzer a;
    Fs::testing::SetHistorySwitch(false);
    ASSERT_TRUE(a.HasHistory());
    ASSERT_TRUE(a.Setup(2, 1, 0, 0.0f));
    ASSERT_TRUE(a.HasHistory());  // Setup keeps the ring
    a.SetBodySetIndex(1);
    a.SetMode(1);
    // Frame i lands in slot (i - 1) % 8. The ninth goes to slot 0 again and leaves next at 1. The
    // time step grows with i, so it tells which frame a slot holds.
    for (int i = 1; i <= 9; ++i) {
        a.Input().header->rootPosition = Vector(0.0f, 0.0f, 0.01f * float(i), 0.0f);
        a.Input().header->timeStep = 0.01f * float(i);
        a.Analyze();
    }
    const Fs::AutoSeHistory* h = a.History();
    EXPECT_EQ(h->next, 1u);
    // The configuration is stored as body set, feet, arms and wings, here 1, 2, 1 and 0.
    EXPECT_EQ(h->config[0], 1u);
    EXPECT_EQ(h->config[1], 2u);
    EXPECT_EQ(h->config[2], 1u);
    EXPECT_EQ(h->config[3], 0u);
    // Slot 0 was overwritten by the ninth frame; slot 7 holds the eighth.
    float dt0, dt7;
    // The slot keeps the frame header as raw bytes with the time step at offset 76. Copying it out
    // avoids reading a float through a byte pointer.
    std::memcpy(&dt0, h->slots[0].header + 76, 4);
    std::memcpy(&dt7, h->slots[7].header + 76, 4);
    EXPECT_FLOAT_EQ(dt0, 0.09f);
    EXPECT_FLOAT_EQ(dt7, 0.08f);
    EXPECT_EQ(h->slots[0].control[0], 1);
    EXPECT_EQ(h->slots[0].control[1], 1);
    // The feet were never given contact, so no detector had a step to report and the kind is -1.
    EXPECT_EQ(h->slots[0].results[0].kind, -1);
    // Release drops the ring, whereas Setup keeps it.
    a.Release();
    EXPECT_FALSE(a.HasHistory());
}

}  // namespace
