// Root adjust over the leg of the foot-placement tests (forearm is the ankle, hand the toe)
// with a real foot placement on the ankle casting into a physics world: settling while
// standing, moving on flat ground and down a step, tilts, linking, fades and empty data.
#include "IKTestSupport.h"

#include <Kiva/Engine/Fw/SceneObject/ik/IKFootPlacement.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKRootAdjust.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKRaycast.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>

#include <cmath>

namespace {

using namespace iktest;
namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;

// Runs the root adjust frame by frame over box-shaped ground and checks the height offset,
// reference point and tilt it arrives at. BuildRoot turns the text from Description into a layer,
// gives it a raycast into the fixture's world and enables both constraints; Step then plays one
// frame. Step stops after PreSolve, so a test that wants the hips moved in the pose calls Solve
// itself. Ground is laid before the first Step, since the foot's casts need it.
constexpr std::int32_t kFrame = 10000;  // 1/30 s
constexpr float kDegree = 3.1415927f / 180.0f;

// The absolute value gives q and -q the same angle, and the clamp keeps acos within its domain
// when rounding leaves w just above 1.
float AngleOf(const Quaternion& q) { return 2.0f * std::acos(std::min(1.0f, std::fabs(q.w))); }

// Only the joint offsets change. Hips at 1 less two lengths of 0.45 put the ankle at height 0.1,
// and the toe at 0.02, 0.15 ahead. The table has six rows, so the skeleton may not have more
// nodes.
skltest::Skeleton Leg() {
    skltest::Skeleton s = ArmSkeleton();
    const float at[][3] = {{0, 0, 0}, {0, 1, 0}, {0, -0.45f, 0}, {0, -0.45f, 0}, {0, -0.08f, 0.15f}, {0, 1, 0}};
    for (std::size_t i = 0; i < s.nodes.size(); ++i)
        for (int k = 0; k < 3; ++k) s.nodes[i].translation[k] = at[i][k];
    return s;
}

// entries: "entry ..." lines; the ankle's foot placement comes after the root solver.
std::string Description(const std::string& entries, const char* version = "3 1.0") {
    // An entry line names up to two foot joints ("-" for none), then the anchor's x y z, the lead
    // threshold and the tilt factor. It must end in a newline, as the next solver line is appended
    // directly. The version text is the data version followed by the speed.
    return std::string("version 3\njoints hand head\nlayer\nsolver 0 spine\nconstraint 4 1 spine\nrootadjust ") + version +
           "\n" + entries + "solver 4 forearm\nconstraint 6 1 forearm\nfootprobe forearm 0 0.08 0 0.5 2\n";
}

class IKRootAdjustTest : public IKFixture {
protected:
    skltest::Skeleton MakeSkeleton() override { return Leg(); }
    void SetUp() override {
        IKFixture::SetUp();
        world_ = new RD::World();
        ASSERT_TRUE(world_->Initialize());
    }
    // The world goes last because the layer's raycast was given a pointer to it.
    void TearDown() override {
        IKFixture::TearDown();
        delete world_;
    }
    // A box whose top face passes through (0, top, z0) turned by degrees about x, from z0 - back
    // to z0 + ahead.
    void Ground(float top, float z0, float back, float ahead, float degrees = 0.0f) {
        RD::RigidBody* body = world_->CreateRigidBody();
        body->AddBoxShape(Vector(1, 0.5f, 0.5f * (back + ahead), 0))->SetCollisionGroup(1);
        const float a = degrees * kDegree;
        body->SetRotationEuler(Vector(a, 0, 0, 0));
        // n is the top face's normal and along its direction toward +z, falling for positive
        // degrees. The centre sits midway along the face and half the box's height of 1 below it:
        // Ground(0, 0.5f, 5, 0) gives (0, -0.5, -2), covering z from -4.5 to 0.5.
        const Vector n(0, std::cos(a), std::sin(a), 0), along(0, -std::sin(a), std::cos(a), 0);
        const float mid = 0.5f * (ahead - back);
        body->SetPosition(Vector(0, top + along.y * mid - 0.5f * n.y, z0 + along.z * mid - 0.5f * n.z, 1));
        world_->Simulate(1.0f / 60);
    }
    // The raycast is made after Build because its slot count comes from the layer. The cast to
    // RootAdjust relies on Description listing rootadjust as the first constraint of the first
    // solver.
    IK::RootAdjust& BuildRoot(const std::string& description) {
        Build(description);
        Layer(0).SetRaycast(new IK::IKRaycast(Layer(0).GetRaycastCount(), world_));
        auto& c = static_cast<IK::RootAdjust&>(Constraint(0, 0, 0));
        c.SetEnabled(true);
        Constraint(0, 1, 0).SetEnabled(true);
        return c;
    }
    // The model moved to z, then the frame's updates and the root adjust's PreSolve.
    void Step(IK::RootAdjust& c, float z = 0.0f) {
        sk_->SkeletonMatrix()[3] = Vector(0, 0, z, 1);
        // UpdateSolvers takes a pointer to the ticks, so each frame starts from a fresh local. The
        // matrix is set before Refresh, which reads it into the pose buffer.
        std::int32_t ticks = kFrame;
        Pose().Refresh(ticks);
        Layer(0).UpdateSolvers(&ticks);
        c.PreSolve();
    }

    RD::World* world_ = nullptr;
};

TEST_F(IKRootAdjustTest, AStandingEntrySettlesTowardTheLowestFootAtItsSpeed) {
    Ground(-0.3f, 0, 1, 1);
    IK::RootAdjust& c = BuildRoot(Description("entry forearm - 0 0 0 0.05 0\n"));
    EXPECT_EQ(1, c.GetNamedFootJoints());
    EXPECT_EQ(1.0f, c.GetSpeed());
    for (int frame = 1; frame <= 12; ++frame) {
        SCOPED_TRACE(frame);
        Step(c);
        // At speed 1 a frame moves the offset by 1/30, so it reaches -0.3 at frame 9 and holds
        // there.
        EXPECT_NEAR(-std::min(0.3f, float(frame) / 30.0f), c.GetEntry(0).offset.goal, 1e-5f);
        EXPECT_GE(c.GetEntry(0).offset.goal, -0.3f - 1e-6f);  // never past it
        EXPECT_NEAR(1.0f + c.GetEntry(0).offset.current, c.GetTargetPosition().y, 1e-5f);  // the hips' height
    }
    EXPECT_TRUE(c.GetFlags() & IK::RootAdjust::kFeetLinked);
    EXPECT_FALSE(c.GetEntry(0).descending);
}

TEST_F(IKRootAdjustTest, SmallMovesStandAndMovingOnFlatGroundKeepsHeightAndOffset) {
    Ground(0, 0, 5, 5);
    IK::RootAdjust& c = BuildRoot(Description("entry forearm - 0 0 0 0.05 0\n"));
    Step(c);
    float z = 0.0f;
    for (int frame = 0; frame < 5; ++frame) {
        z += 0.009f;  // under 0.01 a frame: standing
        Step(c, z);
        EXPECT_EQ(c.GetEntry(0).reference.y, c.GetEntry(0).lookAhead.y);
        EXPECT_EQ(c.GetEntry(0).reference.z, c.GetEntry(0).lookAhead.z);
    }
    for (int frame = 0; frame < 20; ++frame) {
        z += 0.05f;
        Step(c, z);
        EXPECT_NEAR(z, c.GetEntry(0).reference.z, 1e-5f);
        EXPECT_NEAR(0.0f, c.GetEntry(0).reference.y, 1e-6f);
        EXPECT_NEAR(0.0f, c.GetEntry(0).offset.goal, 1e-6f);
        EXPECT_FALSE(c.GetEntry(0).descending || c.GetEntry(0).ascending);
    }
}

TEST_F(IKRootAdjustTest, AStepDownAheadIsFollowedAlongTheLineUntilItsGround) {
    Ground(0, 0.5f, 5, 0);
    Ground(-0.2f, 0.5f, 0, 10);
    // The anchor 0.3 behind the ankle: the foot leads by more than the threshold.
    IK::RootAdjust& c = BuildRoot(Description("entry forearm - 0 0 -0.3 0.05 0\n"));
    Step(c);
    float z = 0.0f, last = 0.0f;
    int frame = 0, started = -1, ended = -1;
    // The bound ends the loop should the descent not finish; ended is then still -1 and the
    // assertion below fails. At most 119 moves reach z = 5.95, still on the lower box.
    while (++frame < 120 && ended < 0) {
        z += 0.05f;
        Step(c, z);
        const IK::RootAdjustEntry& e = c.GetEntry(0);
        if (started < 0 && e.descending) started = frame;
        if (started >= 0 && !e.descending) ended = frame;
        // The frame that ends the descent is left out, as the reference need not be lower than
        // before once it is on the ground.
        if (started >= 0 && ended < 0) {
            EXPECT_LT(e.reference.y, last) << frame;  // down along the line toward the ground ahead
            EXPECT_GT(e.reference.y, -0.2f - 0.001f) << frame;
        }
        if (started < 0) {
            EXPECT_NEAR(0.0f, e.reference.y, 1e-6f) << frame;
        }
        last = e.reference.y;
    }
    EXPECT_EQ(10, started);  // the ankle passes the edge at z = 0.5
    ASSERT_GT(ended, started);
    EXPECT_NEAR(-0.2f, c.GetEntry(0).reference.y, 1e-5f);
    EXPECT_NEAR(-0.2f, c.GetEntry(0).offset.goal, 1e-5f);
}

TEST_F(IKRootAdjustTest, TheTiltFollowsTheSlopeOnlyAboutZWithTwoEntriesAndNotAtFactorZero) {
    // With one entry the tilt is the slope times the factor: 20 * 0.5 = 10 degrees. With two it
    // turns only about z, and this slope is about x, so nothing is left.
    const struct {
        const char* entries;
        float angle;
    } cases[] = {
        {"entry forearm - 0 0 0 0.05 1\n", 20},
        {"entry forearm - 0 0 0 0.05 0.5\n", 10},
        {"entry forearm - 0 0 0 0.05 0\n", 0},
        {"entry forearm - 0 0 0 0.05 1\nentry - - 0 0 1 0.05 1\n", 0},
    };
    Ground(0, 0, 1, 1, 20);  // falling ahead: the normal leans toward +z
    for (const auto& k : cases) {
        SCOPED_TRACE(k.entries);
        IK::RootAdjust& c = BuildRoot(Description(k.entries));
        for (int i = 0; i < 10; ++i) Step(c);
        EXPECT_NEAR(k.angle * kDegree, AngleOf(c.GetEntry(0).tilt.current), 1e-3f);
        EXPECT_NEAR(0.0f, c.GetEntry(0).tilt.current.y, 1e-6f);
        EXPECT_NEAR(0.0f, c.GetEntry(0).tilt.current.z, 1e-6f);
    }
}

TEST_F(IKRootAdjustTest, FadeOutBlendsToRestThenDisables) {
    Ground(-0.3f, 0, 1, 1);
    IK::RootAdjust& c = BuildRoot(Description("entry forearm - 0 0 0 0.05 0\n"));
    for (int i = 0; i < 12; ++i) Step(c);
    ASSERT_NEAR(-0.3f, c.GetEntry(0).offset.current, 1e-5f);
    ASSERT_TRUE(c.IsEnabled());
    ASSERT_FALSE(c.IsFadingOut());
    c.FadeOut(0.5f);
    c.FadeOut(2.0f);  // changes nothing
    EXPECT_FLOAT_EQ(0.5f, c.GetRemainingBlendTime());
    // Half a second is 15 frames, so 14 leave 1/30 s. The offset shrinks with the time: after 5
    // frames 0.333 s remain and it is -0.2.
    for (int i = 1; i <= 14; ++i) {
        Step(c);
        EXPECT_NEAR(0.5f - float(i) / 30.0f, c.GetRemainingBlendTime(), 1e-5f) << i;
        EXPECT_NEAR(-0.3f * (1.0f - float(i) / 15.0f), c.GetEntry(0).offset.current, 1e-4f) << i;
        EXPECT_TRUE(c.IsEnabled());
    }
    std::int32_t ticks = kFrame;  // the update that ends the fade
    Pose().Refresh(ticks);
    Layer(0).UpdateSolvers(&ticks);
    EXPECT_FALSE(c.IsEnabled());
    EXPECT_FALSE(c.IsFadingOut());
    EXPECT_EQ(0.0f, c.GetEntry(0).offset.current);
    EXPECT_EQ(1.0f, c.GetEntry(0).tilt.current.w);
}

TEST_F(IKRootAdjustTest, AFootWithoutAFootPlacementIsReportedAndLinkingIsTriedAgain) {
    Ground(0, 0, 1, 1);
    // The description puts a foot placement on the forearm only, so the hand, named as second foot
    // joint, has none.
    IK::RootAdjust& c = BuildRoot(Description("entry forearm hand 0 0 0 0.05 0\n"));
    EXPECT_EQ(2, c.GetNamedFootJoints());
    Step(c);
    EXPECT_EQ(1, Reports("FootDataが見つかりません。FBIKデータを確認してください。"));
    for (const auto& line : engineLog_.Lines())
        if (line.second.find("FootData") != std::string::npos) {
            EXPECT_EQ('\n', line.second.back());
        }
    EXPECT_FALSE(c.IsEnabled());
    EXPECT_FALSE(c.GetFlags() & IK::RootAdjust::kFeetLinked);
    // The failed link disabled the constraint, so a new try needs it enabled. The log is not
    // cleared, hence two reports in total.
    c.SetEnabled(true);
    Step(c);
    EXPECT_EQ(2, Reports("FootDataが見つかりません。"));
}

TEST_F(IKRootAdjustTest, DataWithoutEntriesDisablesAtTheFirstPreSolve) {
    // Versions 0 and 2 yield no entries and speed 1 whatever the text says, while version 3
    // without entries still reads its speed. Version 1 takes an entry of joint names only.
    const struct {
        const char* version;
        const char* entries;
        std::int32_t count;
        float speed;
    } cases[] = {{"2 5", "entry forearm -\n", 0, 1.0f},
                 {"0 5", "entry forearm -\n", 0, 1.0f},
                 {"3 0.5", "", 0, 0.5f},
                 {"1 0.75", "entry forearm -\n", 1, 0.75f}};
    Ground(0, 0, 1, 1);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.version);
        IK::RootAdjust& c = BuildRoot(Description(k.entries, k.version));
        EXPECT_EQ(k.count, c.GetEntryCount());
        EXPECT_EQ(k.speed, c.GetSpeed());
        EXPECT_EQ(0.0f, c.GetRemainingBlendTime());
        Step(c);
        EXPECT_EQ(k.count > 0, c.IsEnabled());
        if (k.count) {
            // Version 1: anchor at the origin, no threshold and no tilt.
            EXPECT_EQ(0.0f, c.GetEntry(0).anchor.z);
            EXPECT_EQ(0.0f, c.GetEntry(0).tiltFactor);
            EXPECT_TRUE(c.GetFlags() & IK::RootAdjust::kFeetLinked);
        }
    }
}

// The root solver moves the hips to the target and tells every constraint of the layer.
TEST_F(IKRootAdjustTest, TheRootSolverMovesTheRootAndEveryConstraintHearsOfIt) {
    Ground(-0.3f, 0, 1, 1);
    IK::RootAdjust& c = BuildRoot(Description("entry forearm - 0 0 0 0.05 0\n"));
    for (int i = 0; i < 12; ++i) Step(c);
    // The steps settled the offset at -0.3; Solve applies it, taking the hips from 1 to 0.7 and
    // the ankle from 0.1 to -0.2.
    Layer(0).Solve();
    EXPECT_NEAR(1.0f - 0.3f, Pose().GetJointWorldPosition(kSpine).y, 1e-5f);
    // The foot placement captured its ankle after the move.
    auto& foot = static_cast<IK::FootPlacement&>(Constraint(0, 1, 0));
    EXPECT_NEAR(0.1f - 0.3f, foot.GetProbe(0).jointPosition.y, 1e-5f);
}

}  // namespace
