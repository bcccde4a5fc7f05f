// Joint placement on the arm's hand over ground boxes of a physics world, cast through the
// world's own IK ray cast: flat ground, a slope, a step under the second probe, lifted and
// floating probes, contact changes while the ground rotation blends, fades and tracking.
#include "IKTestSupport.h"

#include <Kiva/Engine/Fw/SceneObject/ik/IKJointPlacement.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKRaycast.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>

#include <cmath>

namespace {

using namespace iktest;
namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;

constexpr std::int32_t kFrame = 30000;  // 0.1 s
constexpr float kDegree = 3.1415927f / 180.0f;

float AngleOf(const Quaternion& q) { return 2.0f * std::acos(std::min(1.0f, std::fabs(q.w))); }

Vector Turn(const Quaternion& q, const Vector& v) { return IK::Rotate(q, v); }

class IKJointPlacementTest : public IKFixture {
protected:
    void SetUp() override {
        IKFixture::SetUp();
        world_ = new RD::World();
        ASSERT_TRUE(world_->Initialize());
    }
    void TearDown() override {
        IKFixture::TearDown();
        delete world_;  // with its bodies
    }
    // A ground box whose top face passes through top (before the turn about z).
    RD::RigidBody* Ground(float x, float top, float halfX, float degreesAboutZ = 0.0f) {
        RD::RigidBody* body = world_->CreateRigidBody();
        body->AddBoxShape(Vector(halfX, 0.5f, 2.0f, 0))->SetCollisionGroup(1);
        const float a = degreesAboutZ * kDegree;
        const Vector n(-std::sin(a), std::cos(a), 0, 0);
        body->SetRotationEuler(Vector(0, 0, a, 0));
        body->SetPosition(Vector(x - 0.5f * n.x, top - 0.5f * n.y, 0, 1));
        world_->Simulate(1.0f / 60);
        return body;
    }
    void Move(RD::RigidBody* body, float dy) {
        const Vector p = body->GetMatrix()[3];
        body->SetPosition(Vector(p.x, p.y + dy, p.z, 1));
        world_->Simulate(1.0f / 60);
    }
    // probes: "probe ..." lines for the hand's constraint.
    IK::JointPlacement& BuildPlacement(const std::string& probes, bool raycast = true) {
        Build("version 3\njoints hand head\nlayer\nsolver 4 hand\nconstraint 7 0 hand\n" + probes);
        auto& c = static_cast<IK::JointPlacement&>(Constraint(0, 0, 0));
        if (raycast) Layer(0).SetRaycast(new IK::IKRaycast(Layer(0).GetRaycastCount(), world_));
        return c;
    }
    // The frame up to the cast: refresh, constraint updates, then the placement's PreSolve.
    void Step(IK::JointPlacement& c, std::int32_t ticks = kFrame) {
        Pose().Refresh(ticks);
        Layer(0).UpdateSolvers(&ticks);
        c.PreSolve();
    }

    RD::World* world_ = nullptr;
};

constexpr const char* kOneProbe = "probe hand 0.5 2 0.02 0 0 0\n";
constexpr const char* kTwoProbes = "probe hand 0.5 2 0.02 0 0 0\nprobe hand 0.5 2 0.02 0.2 0 0\n";

TEST_F(IKJointPlacementTest, OneProbeFollowsTheGroundNormalByItsWeight) {
    const struct {
        float slope, weight, angle;
    } cases[] = {{0, 1, 0}, {20, 1, 20}, {20, 0.5f, 10}, {-20, 1, 20}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.slope);
        SCOPED_TRACE(k.weight);
        RD::RigidBody* ground = Ground(3, 0.99f, 2, k.slope);
        IK::JointPlacement& c = BuildPlacement(kOneProbe);
        EXPECT_EQ(1, c.GetRaycastCount());
        c.FadeIn(1.0f);
        Step(c, std::int32_t(k.weight * kTicksPerSecond));
        EXPECT_NEAR(k.weight, c.GetBlendWeight(), 1e-5f);
        EXPECT_TRUE(c.GetProbe(0).hitFound);
        EXPECT_FALSE(c.GetProbe(0).floating);
        EXPECT_EQ(IK::JointPlacement::kFirstOnly, c.GetLastContact());
        // The ground rotation; the target blends toward it with the fade-in.
        const Quaternion q = c.GetGroundRotation().current;
        EXPECT_NEAR(k.angle * kDegree, AngleOf(q), 1e-3f);
        EXPECT_NEAR(0.0f, q.x, 1e-5f);
        EXPECT_NEAR(0.0f, q.y, 1e-5f);
        const Vector up = Turn(q, Vector(0, 1, 0, 0));  // leaning with the slope about z
        EXPECT_NEAR(-std::sin(k.slope * kDegree * k.weight), up.x, 1e-3f);
        if (k.weight == 1.0f) {
            const Quaternion t = c.GetTargetRotation();  // the hand's world rotation is the identity
            EXPECT_NEAR(AngleOf(q), AngleOf(t), 1e-5f);
        }
        delete ground;
        world_->Simulate(1.0f / 60);
    }
}

TEST_F(IKJointPlacementTest, SecondProbeOverAStepRaisesTheLineTowardTheStepPlusTheSole) {
    Ground(2, 0.985f, 1.1f);  // under probe 1 up to x = 3.1
    Ground(4.1f, 1.035f, 0.95f);  // a step 5 cm higher from x = 3.15
    IK::JointPlacement& c = BuildPlacement(kTwoProbes);
    c.SetEnabled(true);
    Step(c);
    EXPECT_EQ(2, c.GetRaycastCount());
    EXPECT_EQ(IK::JointPlacement::kBoth, c.GetLastContact());
    EXPECT_NEAR(1.035f, c.GetProbe(1).hit.point.y, 1e-5f);
    // From probe 1 (3, 1) toward the step's surface plus the sole (3.2, 1.055).
    const Vector line = Turn(c.GetTargetRotation(), Vector(1, 0, 0, 0));
    EXPECT_NEAR(std::atan2(0.055f, 0.2f), std::atan2(line.y, line.x), 1e-4f);
    EXPECT_NEAR(0.0f, line.z, 1e-5f);
}

TEST_F(IKJointPlacementTest, LiftedOrUngroundedProbesFloatAndTheRotationReturnsOverAFifthOfASecond) {
    RD::RigidBody* ground = Ground(3, 0.99f, 2, 20);
    IK::JointPlacement& c = BuildPlacement(kOneProbe);
    c.SetEnabled(true);
    Step(c);
    ASSERT_NEAR(20 * kDegree, AngleOf(c.GetTargetRotation()), 1e-3f);
    // Ground 0.1 lower: hit, but the probe is more than the sole above it.
    Move(ground, -0.1f);
    Step(c);
    EXPECT_TRUE(c.GetProbe(0).hitFound);
    EXPECT_TRUE(c.GetProbe(0).floating);
    EXPECT_EQ(IK::JointPlacement::kNoGround, c.GetLastContact());
    EXPECT_NEAR(20 * kDegree, AngleOf(c.GetTargetRotation()), 1e-3f);  // the blend starts here
    Step(c);
    EXPECT_NEAR(10 * kDegree, AngleOf(c.GetTargetRotation()), 2e-3f);
    Step(c);
    EXPECT_NEAR(0.0f, AngleOf(c.GetTargetRotation()), 1e-3f);
    // Out of reach: no hit at all.
    Move(ground, -10);
    Step(c);
    EXPECT_FALSE(c.GetProbe(0).hitFound);
    EXPECT_TRUE(c.GetProbe(0).floating);
}

TEST_F(IKJointPlacementTest, AContactChangeInMidBlendKeepsTheBlendsStart) {
    RD::RigidBody* low = Ground(2, 0.985f - 10, 1.1f);
    RD::RigidBody* step = Ground(4.1f, 1.035f - 10, 0.95f);
    IK::JointPlacement& c = BuildPlacement(kTwoProbes);
    c.SetEnabled(true);
    Step(c);
    EXPECT_EQ(IK::JointPlacement::kNoGround, c.GetLastContact());
    Move(low, 10);
    Move(step, 10);
    Step(c);  // 1 -> 4: a blend from the identity toward the step's turn
    EXPECT_EQ(IK::JointPlacement::kBoth, c.GetLastContact());
    const IK::IKRotationBlend before = c.GetGroundRotation();
    EXPECT_FLOAT_EQ(0.2f, before.duration);
    EXPECT_FLOAT_EQ(1.0f, before.start.w);
    Move(step, -10);
    Step(c);  // 4 -> 2 after 0.1 s: the same blend heads for the new goal
    const IK::IKRotationBlend& after = c.GetGroundRotation();
    EXPECT_EQ(IK::JointPlacement::kFirstOnly, c.GetLastContact());
    EXPECT_FLOAT_EQ(1.0f, after.start.w);
    EXPECT_NEAR(0.1f, after.elapsed, 1e-6f);
    EXPECT_FLOAT_EQ(0.2f, after.duration);
    EXPECT_NEAR(1.0f, after.goal.w, 1e-6f);
    Step(c);
    EXPECT_NEAR(0.0f, AngleOf(c.GetTargetRotation()), 1e-3f);
}

TEST_F(IKJointPlacementTest, FadeOutCountsDownAndDisablesAndEnableAtFadesIn) {
    Ground(3, 0.99f, 2, 20);
    IK::JointPlacement& c = BuildPlacement(kOneProbe);
    c.EnableAt(0.5f, Vector(9, 9, 9, 1), Quaternion(1, 0, 0, 0));
    EXPECT_TRUE(c.IsEnabled());
    Step(c);
    EXPECT_NEAR(0.2f, c.GetBlendWeight(), 1e-5f);
    EXPECT_NEAR(4 * kDegree, AngleOf(c.GetGroundRotation().current), 1e-3f);
    for (int i = 0; i < 4; ++i) Step(c);
    EXPECT_FLOAT_EQ(1.0f, c.GetBlendWeight());
    EXPECT_EQ(0.0f, c.GetRemainingBlendTime());
    c.FadeOut(0.5f);
    EXPECT_FLOAT_EQ(0.5f, c.GetRemainingBlendTime());
    c.FadeOut(2.0f);  // a second fade-out changes nothing
    EXPECT_FLOAT_EQ(0.5f, c.GetRemainingBlendTime());
    for (int i = 1; i <= 4; ++i) {
        Step(c);
        EXPECT_NEAR(0.5f - 0.1f * float(i), c.GetRemainingBlendTime(), 1e-5f);
        EXPECT_TRUE(c.IsEnabled());
    }
    Step(c);
    EXPECT_FALSE(c.IsEnabled());
    EXPECT_FALSE(c.IsFadingOut());
    EXPECT_EQ(0.0f, c.GetBlendWeight());
}

TEST_F(IKJointPlacementTest, WithoutARayCastOrWhileTrackingNothingIsPlaced) {
    Ground(3, 0.99f, 2, 20);
    {
        IK::JointPlacement& c = BuildPlacement(kTwoProbes, false);
        c.SetEnabled(true);
        Step(c);
        EXPECT_TRUE(c.GetProbe(0).floating && c.GetProbe(1).floating);
        EXPECT_EQ(IK::JointPlacement::kNoGround, c.GetLastContact());
        EXPECT_NEAR(0.0f, AngleOf(c.GetTargetRotation()), 1e-6f);
    }
    IK::JointPlacement& c = BuildPlacement(kOneProbe);
    c.SetEnabled(true);
    Step(c);
    ASSERT_TRUE(c.GetProbe(0).hitFound);
    c.SetTrackOwnJoint(true);
    std::int32_t ticks = kFrame;
    Pose().Refresh(ticks);
    Layer(0).UpdateSolvers(&ticks);
    EXPECT_FALSE(c.GetProbe(0).hitFound);
    EXPECT_EQ(nullptr, c.GetProbe(0).hit.body);
    EXPECT_EQ(-1, c.GetProbe(0).hit.owner);
    EXPECT_EQ(IK::JointPlacement::kNoGround, c.GetLastContact());
}

TEST_F(IKJointPlacementTest, RayIdsFollowTheLayersOrderAndAbsentProbeJointsAreNotCast) {
    IK::JointPlacement& c = BuildPlacement("probe hand 0.5 2 0.02 0 0 0\nprobe forearm 0.5 2 0.02 0 0 0\n");
    EXPECT_EQ(0, c.GetProbe(0).rayId);
    EXPECT_EQ(1, c.GetProbe(1).rayId);
    EXPECT_EQ(2, Layer(0).GetRaycastCount());
    // "wrist" is no joint of the pose buffer: the probe is left out.
    IK::JointPlacement& d = BuildPlacement("probe hand 0.5 2 0.02 0 0 0\nprobe wrist 0.5 2 0.02 0 0 0\n");
    EXPECT_FALSE(d.GetProbe(1).enabled);
    EXPECT_EQ(1, d.GetRaycastCount());
    EXPECT_EQ(-1, d.GetProbe(1).rayId);
}

// A wall under probe 2 (a normal with no height) cannot be stood on: the probe floats.
TEST_F(IKJointPlacementTest, AVerticalSurfaceUnderTheSecondProbeCountsAsFloating) {
    // Slot 0 sees level ground, slot 1 a wall, both at 0.99 under the probe.
    struct Wall : ::Varn::Kiva::Engine::Common::ISceneObject::IIKRaycast {
        explicit Wall(RD::RigidBody* b) : body(b) {}
        const Record* Cast(std::int32_t ray, const Vector& start, const Vector&, float, bool) override {
            Record& r = records[ray & 1];
            r = Record{};
            r.point = Vector(start.x, 0.99f, start.z, 1);
            r.normal = ray == 0 ? Vector(0, 1, 0, 0) : Vector(1, 0, 0, 0);
            r.body = body;
            return &r;
        }
        bool IsCacheTrusted(std::int32_t) override { return false; }
        bool CanQuery(std::int32_t) override { return true; }
        RD::RigidBody* body;
        Record records[2];
    };
    IK::JointPlacement& c = BuildPlacement(kTwoProbes, false);
    Layer(0).SetRaycast(new Wall(world_->CreateRigidBody()));
    c.SetEnabled(true);
    Step(c);
    EXPECT_FALSE(c.GetProbe(0).floating);
    EXPECT_TRUE(c.GetProbe(1).floating);
    EXPECT_EQ(IK::JointPlacement::kFirstOnly, c.GetLastContact());
    const Quaternion q = c.GetTargetRotation();
    EXPECT_FALSE(std::isnan(q.x) || std::isnan(q.w));
    EXPECT_NEAR(0.0f, AngleOf(q), 1e-5f);
}

}  // namespace
