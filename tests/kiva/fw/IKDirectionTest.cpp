// Direction constraints on the arm's head: aims with and without an up axis, in joint and
// model space, the side-axis table, the maximum angle, the reference height, degenerate
// points and the refused aim axis.
#include "IKTestSupport.h"

#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <plat/gpu/Testing.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using namespace iktest;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace probe = plat::gpu::testing;

constexpr std::int32_t kFrame = 10000;
constexpr float kPi = 3.1415927f;

// Indexed by the axis numbers the constraint uses: 0 is x, 1 is y, 2 is z. The number 3 means no
// axis and must not be used as an index here.
const Vector kAxis[3] = {Vector(1, 0, 0, 0), Vector(0, 1, 0, 0), Vector(0, 0, 1, 0)};

// Leaves out w, so a point (w 1) and a direction (w 0) can be mixed without changing the result.
float Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void ExpectDirection(const Vector& want, const Vector& got, float eps = 1e-4f) {
    EXPECT_NEAR(want.x, got.x, eps);
    EXPECT_NEAR(want.y, got.y, eps);
    EXPECT_NEAR(want.z, got.z, eps);
}

class IKDirectionTest : public IKFixture {
protected:
    // flags: the descriptor's flags word in hex (aim axis bits 28-29, up axis bits 30-31).
    IK::DirectionConstraint& BuildDirection(const std::string& flags, const char* reference = "head") {
        // The description holds one layer with one solver and one constraint, which is why the
        // constraint is found at indices 0, 0, 0. Kind 3 is what makes the unchecked cast below
        // valid. Tests that build in a loop take the returned reference anew on each pass.
        Build("version 3\njoints hand head\nlayer\nsolver 4 head\nconstraint 3 " + flags + " head " + reference + "\n");
        // An EXPECT rather than an ASSERT, because the fatal form returns without a value and does
        // not compile in a function that returns a reference.
        EXPECT_EQ(1, controller_->GetLayerCount());
        return static_cast<IK::DirectionConstraint&>(Constraint(0, 0, 0));
    }
    // Refresh and update without solving: the skeleton is left as animated.
    void Step() {
        std::int32_t ticks = kFrame;
        // The pose is refreshed before the solvers are updated; tests then read joint positions
        // and place their aim points relative to them.
        Pose().Refresh(ticks);
        Layer(0).UpdateSolvers(&ticks);
    }
    Vector Head() { return Pose().GetJointWorldPosition(kHead); }
    Vector Plus(const Vector& p, float x, float y, float z) { return Vector(p.x + x, p.y + y, p.z + z, 1); }
};

TEST_F(IKDirectionTest, SideAxisTable) {
    // Rows are the up axis, columns the aim axis. Two different axes leave the third one, 3 - up -
    // aim: up 0 with aim 1 gives 2. Equal axes, or no up axis (row 3), give 3 for none.
    const std::int32_t side[4][3] = {{3, 2, 1}, {2, 3, 0}, {1, 0, 3}, {3, 3, 3}};
    for (std::int32_t up = 0; up < 4; ++up)
        for (std::int32_t aim = 0; aim < 3; ++aim)
            EXPECT_EQ(side[up][aim], IK::DirectionConstraint::SideAxis(up, aim)) << up << " " << aim;
}

TEST_F(IKDirectionTest, AimOnlyTurnsTheAimAxisOntoThePoint) {
    // Up axis none, aim x, joint space.
    IK::DirectionConstraint& c = BuildDirection("C0000009");
    // The top hex digit C is binary 1100: bits 30-31 hold 3, no up axis, and bits 28-29 hold 0,
    // aim x.
    EXPECT_EQ(0, c.GetAimAxis());
    EXPECT_EQ(3, c.GetUpAxis());
    EXPECT_EQ(kHead, c.GetReferenceJoint());
    // Offsets from the head, with the direction the x axis must take. A turned axis ends on the
    // normalised offset, so distance does not matter: (0, 0, 3) gives plain z. The last case
    // follows a turned one, so it also fails if the earlier aim is carried over.
    const struct {
        float x, y, z;
        Vector aim;
    } cases[] = {
        {2, 0, 0, kAxis[0]},           // on the aim axis: no turn
        {-2, 0, 0, kAxis[0]},          // straight behind: no turn
        {0, 0, 3, kAxis[2]},
        {1, 1, 0, Vector(0.70710678f, 0.70710678f, 0, 0)},
        {0, 0, 0, kAxis[0]},           // at the reference joint: no turn
    };
    for (const auto& k : cases) {
        // Packs the offset into one number for the failure message: (1, 1, 0) shows as 11 and (0,
        // 0, 3) as 300.
        SCOPED_TRACE(k.x + 10 * k.y + 100 * k.z);
        Step();
        c.SetReferencePoint(Plus(Head(), k.x, k.y, k.z));
        ExpectDirection(k.aim, IK::Rotate(c.GetTargetRotation(), kAxis[0]));
    }
    // Solved: the head turns.
    c.SetReferencePoint(Plus(Head(), 0, 0, 3));
    // Unlike Step, this runs the solve, so the check below reads the head's own rotation from the
    // pose instead of the constraint's target.
    Frame(kFrame);
    ExpectDirection(kAxis[2], IK::Rotate(Pose().GetJointWorldRotation(kHead), kAxis[0]));
}

TEST_F(IKDirectionTest, WithoutAReferenceJointTheJointAimsFromItself) {
    IK::DirectionConstraint& c = BuildDirection("C0000009", "-");
    // The name "-" is written as offset 0, which reads back as joint -1.
    EXPECT_EQ(-1, c.GetReferenceJoint());
    Step();
    c.SetReferencePoint(Plus(Head(), 0, 0, 3));
    ExpectDirection(kAxis[2], IK::Rotate(c.GetTargetRotation(), kAxis[0]));
    c.SetReferencePoint(Head());  // at the joint: no turn
    ExpectDirection(kAxis[0], IK::Rotate(c.GetTargetRotation(), kAxis[0]));
}

TEST_F(IKDirectionTest, TheTurnStopsAtTheMaximumAngle) {
    IK::DirectionConstraint& c = BuildDirection("C0000009");
    // In radians: 60 degrees of the 90 asked for, so the aim stops at about (0.5, 0, 0.866), still
    // in the plane from x to z.
    c.SetMaxAngle(kPi / 3);
    Step();
    c.SetReferencePoint(Plus(Head(), 0, 0, 3));  // 90 degrees away
    const Vector aim = IK::Rotate(c.GetTargetRotation(), kAxis[0]);
    EXPECT_NEAR(std::cos(kPi / 3), aim.x, 1e-5f);
    EXPECT_NEAR(std::sin(kPi / 3), aim.z, 1e-5f);
}

TEST_F(IKDirectionTest, AimingAtTheReferenceHeightGivesNoPitch) {
    // Aim x from the spine; the point 2 m above the spine, one ahead.
    for (const bool height : {true, false}) {
        // The two flag words differ only in bit 0x20, which selects the reference height.
        SCOPED_TRACE(height);
        IK::DirectionConstraint& c = BuildDirection(height ? "C0000029" : "C0000009", "spine");
        Step();
        c.SetReferencePoint(Plus(Pose().GetJointWorldPosition(kSpine), 1, 2, 0));
        const Vector aim = IK::Rotate(c.GetTargetRotation(), kAxis[0]);
        // With the flag the point's height is replaced by the spine's, leaving the offset (1, 0,
        // 0). Without it the offset (1, 2, 0) normalises to about (0.447, 0.894, 0), hence the
        // bound of 0.8.
        if (height) ExpectDirection(kAxis[0], aim);
        else EXPECT_GT(aim.y, 0.8f);
    }
}

TEST_F(IKDirectionTest, EveryUpAndAimPairGivesAProperRotationKeepingUpUpward) {
    // No component is zero, so the direction is never parallel to an axis and each pair below has
    // a defined side axis.
    const Vector n(0.26726124f, 0.53452248f, 0.80178373f, 0);  // (1, 2, 3) normalised
    for (std::uint32_t up = 0; up < 3; ++up) {
        for (std::uint32_t aim = 0; aim < 3; ++aim) {
            // Equal axes have no side axis: SideAxis would return 3 and the lookup in kAxis below
            // would read past its end.
            if (up == aim) continue;
            SCOPED_TRACE(std::to_string(up) + " " + std::to_string(aim));
            char flags[16];
            // Builds the flags word as hex text, as the description expects: up 1 with aim 2 gives
            // 60000001. The operands are unsigned, so shifting up into the top bit is well
            // defined.
            std::snprintf(flags, sizeof flags, "%X", (up << 30 | aim << 28 | 1u));
            IK::DirectionConstraint& c = BuildDirection(flags);
            Step();
            c.SetReferencePoint(Plus(Head(), 2 * n.x, 2 * n.y, 2 * n.z));
            const Quaternion q = c.GetTargetRotation();
            EXPECT_NEAR(1.0f, q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1e-5f);
            ExpectDirection(n, IK::Rotate(q, kAxis[aim]));
            // The side axis stays level: the up axis turns only within the (up, aim) plane.
            const std::int32_t side = IK::DirectionConstraint::SideAxis(std::int32_t(up), std::int32_t(aim));
            EXPECT_NEAR(0.0f, Dot(IK::Rotate(q, kAxis[side]), kAxis[up]), 1e-5f);
            // The level side axis alone would also allow an upside-down result, so the sign is
            // checked. The value is below 1 because up tilts with the aim: for up y it is sqrt(1 -
            // 0.5345^2), about 0.845.
            EXPECT_GT(Dot(IK::Rotate(q, kAxis[up]), kAxis[up]), 0.0f);
        }
    }
}

TEST_F(IKDirectionTest, AnAimAlongTheUpAxisKeepsThePreviousRotation) {
    IK::DirectionConstraint& c = BuildDirection("60000001");  // up y, aim z, model space
    Step();
    c.SetReferencePoint(Plus(Head(), 1, 0, 0));
    // Held as a copy, so the next reference point cannot change it. The aim is z turned onto x, so
    // falling back to no rotation would be noticed.
    const Quaternion before = c.GetTargetRotation();
    ExpectDirection(kAxis[0], IK::Rotate(before, kAxis[2]));
    c.SetReferencePoint(Plus(Head(), 0, 2, 0));
    // The new aim is parallel to up, which leaves the side axis undefined. The tolerance of 0
    // demands exactly the earlier rotation, not one close to it.
    skeltest::ExpectSameRotation(before, c.GetTargetRotation(), 0.0f);
}

TEST_F(IKDirectionTest, SetTargetRotationDoesNotMoveTheAim) {
    IK::DirectionConstraint& c = BuildDirection("C0000009");
    Step();
    c.SetReferencePoint(Plus(Head(), 0, 0, 3));
    // A rotation that does not bring x onto z, so the check below shows that the getter still
    // answers from the reference point.
    c.SetTargetRotation(Quaternion(0, 1, 0, 0));
    ExpectDirection(kAxis[2], IK::Rotate(c.GetTargetRotation(), kAxis[0]));
    EXPECT_FALSE(c.AffectsPosition());
    EXPECT_TRUE(c.AffectsRotation());
}

// A debug utility over the recording device: the lines it drew are read back from the journal.
class IKDirectionDrawTest : public IKDirectionTest {
protected:
    struct Line {
        Vector from, to;
        std::uint32_t colour;
    };
    // The journal is reset before the device starts, and the colour target is bound before the
    // scene begins. TearDown undoes this in reverse, unbinding the target before destroying it.
    void SetUp() override {
        IKDirectionTest::SetUp();
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        RI::BeginFrame();
        target_ = RI::CreateTexture2D(400, 200, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
        RI::SetColorTarget(0, target_->levelSurface);
        RI::BeginScene();
        utility_ = new (::Varn::Kiva::Engine::Memory::MakeTag("Test.Utility")) RI::Util::Utility();
    }
    void TearDown() override {
        delete utility_;
        if (RI::InScene()) RI::EndScene();
        RI::SetColorTarget(0, nullptr);
        RI::DestroyTexture(target_);
        RI::Finalize();
        probe::reset();
        IKDirectionTest::TearDown();
    }
    static std::vector<Line> Lines() {
        // Mirrors the 16-byte vertex in the recorded data: three floats, then the packed colour.
        struct Flat {
            float x, y, z;
            std::uint32_t colour;
        };
        std::vector<Line> out;
        for (const probe::Entry& e : probe::journal()) {
            // Keeps only draws of exactly two such vertices, 32 bytes, so each line must have been
            // drawn by its own call. Other draws are skipped.
            if (e.op != probe::Op::DrawUser || e.vertices.size() != 2 * sizeof(Flat)) continue;
            Flat v[2];
            std::memcpy(v, e.vertices.data(), sizeof v);
            out.push_back({Vector(v[0].x, v[0].y, v[0].z, 1), Vector(v[1].x, v[1].y, v[1].z, 1), v[0].colour});
        }
        return out;
    }
    static bool Same(const Vector& a, const Vector& b) {
        return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
    }
    // Arrows from start to end: a shaft in the colour with two head lines leaving its end.
    static int Arrows(const Vector& start, const Vector& end, const float colour[4]) {
        const std::uint32_t c = skeltest::Math::toColorBytes(colour);
        const std::vector<Line> lines = Lines();
        int shafts = 0, heads = 0;
        for (const Line& l : lines) {
            if (l.colour != c) continue;
            if (Same(l.from, start) && Same(l.to, end)) ++shafts;
            else if (Same(l.from, end)) ++heads;
        }
        // A shaft without exactly two head lines gives -1, which fails whether the test expects
        // one arrow or none. With nothing drawn in the colour the result is 0.
        return heads == 2 * shafts ? shafts : -1;
    }
    static constexpr float kDarkGreen[4] = {0.0f, 0.5019608f, 0.0f, 1.0f};
    RI::Texture* target_ = nullptr;
    RI::Util::Utility* utility_ = nullptr;
};

TEST_F(IKDirectionDrawTest, TheDirectionIsDrawnAsAnArrowFromTheJointToTheAimPoint) {
    struct Case {
        const char* name;
        const char* flags;
        const char* reference;
        bool referenceHeight;  // the arrow ends at the spine's height
    } cases[] = {
        {"plain", "C0000009", "spine", false},
        {"reference height", "C0000029", "spine", true},
        {"reference height without a reference joint", "C0000029", "-", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        IK::DirectionConstraint& c = BuildDirection(k.flags, k.reference);
        Step();
        const Vector aim = Plus(Head(), 1, 2, 0.5f);
        c.SetReferencePoint(aim);
        Vector end = aim;
        if (k.referenceHeight) end.y = Pose().GetJointWorldPosition(kSpine).y;
        // Guards the cases against passing by accident: were the heights equal, an arrow to the
        // aim point and one to the spine's height would look the same.
        ASSERT_GT(std::fabs(aim.y - Pose().GetJointWorldPosition(kSpine).y), 0.5f);
        // Drops what was recorded so far, so that only the lines of the next call are counted.
        probe::clearJournal();
        c.DrawDebug(0);
        EXPECT_EQ(1, Arrows(Head(), end, kDarkGreen));
    }
}

TEST_F(IKDirectionDrawTest, ADisabledConstraintOrAnAimThatIsNoNumberDrawsNoArrow) {
    IK::DirectionConstraint& c = BuildDirection("C0000009");
    Step();
    const Vector aim = Plus(Head(), 1, 0, 0);
    c.SetReferencePoint(aim);
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        c.SetEnabled(enabled);
        // Without this the arrow from the enabled pass would still be counted in the disabled one.
        probe::clearJournal();
        Layer(0).DrawDebug(0, kDarkGreen);
        EXPECT_EQ(enabled ? 1 : 0, Arrows(Head(), aim, kDarkGreen));
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    c.SetReferencePoint(Vector(nan, 0, 0, 1));
    probe::clearJournal();
    c.DrawDebug(0);
    // Arrows cannot be used for this check: a comparison with NaN is false, so it would report 0
    // even for an arrow drawn to such a point. Only x is tested because only x was set to NaN.
    for (const Line& l : Lines()) EXPECT_FALSE(std::isnan(l.to.x) || std::isnan(l.from.x));
}

}  // namespace
