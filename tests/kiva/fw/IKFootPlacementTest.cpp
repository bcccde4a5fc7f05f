// Foot placement on a leg (the arm skeleton's joints moved: forearm is the ankle 0.10 above
// the origin, hand the toe 0.15 ahead along +z at 0.02) over ground boxes of a physics world,
// cast through the world's own IK ray cast: the ground classes, the six modes, the toe tilt,
// the published ground point, tracking and the debug label.
#include "IKTestSupport.h"

#include <Kiva/Engine/Fw/SceneObject/ik/IKFootPlacement.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKRaycast.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>

#include <cmath>
#include <iterator>
#include <vector>

namespace {

using namespace iktest;
namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
using FP = IK::FootPlacement;

constexpr std::int32_t kFrame = 10000;
constexpr float kDegree = 3.1415927f / 180.0f;

skltest::Skeleton Leg() {
    skltest::Skeleton s = ArmSkeleton();
    const float at[][3] = {{0, 0, 0}, {0, 1, 0}, {0, -0.45f, 0}, {0, -0.45f, 0}, {0, -0.08f, 0.15f}, {0, 1, 0}};
    for (std::size_t i = 0; i < s.nodes.size(); ++i)
        for (int k = 0; k < 3; ++k) s.nodes[i].translation[k] = at[i][k];
    return s;
}

// Ankle offset (0, 0.08, 0), toe offset (0, 0.02, 0): both soles at 0.02 and 0 above y = 0.
constexpr const char* kFoot =
    "version 3\njoints hand head\nlayer\nsolver 4 forearm\nconstraint 6 1 forearm\n"
    "footprobe forearm 0 0.08 0 0.5 2\nfootprobe hand 0 0.02 0 0.5 2\n";

class IKFootPlacementTest : public IKFixture {
protected:
    skltest::Skeleton MakeSkeleton() override { return Leg(); }
    void SetUp() override {
        IKFixture::SetUp();
        world_ = new RD::World();
        ASSERT_TRUE(world_->Initialize());
    }
    void TearDown() override {
        IKFixture::TearDown();
        delete world_;
    }
    // A box whose top face passes through (0, top, z0), sloping down ahead by degrees, and
    // reaching from z0 - back to z0 + ahead.
    RD::RigidBody* Ground(float top, float z0, float back, float ahead, float degrees = 0.0f) {
        RD::RigidBody* body = world_->CreateRigidBody();
        const float half = 0.5f * (back + ahead);
        body->AddBoxShape(Vector(1, 0.5f, half, 0))->SetCollisionGroup(1);
        const float a = degrees * kDegree;
        body->SetRotationEuler(Vector(a, 0, 0, 0));  // about x: +z goes down for a > 0
        const Vector n(0, std::cos(a), std::sin(a), 0);
        const Vector along(0, -std::sin(a), std::cos(a), 0);
        const float mid = 0.5f * (ahead - back);
        body->SetPosition(Vector(0, top + along.y * mid - 0.5f * n.y, z0 + along.z * mid - 0.5f * n.z, 1));
        world_->Simulate(1.0f / 60);
        return body;
    }
    FP& BuildFoot(bool raycast = true, const char* description = kFoot) {
        Build(description);
        auto& c = static_cast<FP&>(Constraint(0, 0, 0));
        if (raycast) Layer(0).SetRaycast(new IK::IKRaycast(Layer(0).GetRaycastCount(), world_));
        return c;
    }
    void Step(FP& c) {
        std::int32_t ticks = kFrame;
        Pose().Refresh(ticks);
        Layer(0).UpdateSolvers(&ticks);
        c.PreSolve();
    }
    Vector Ankle() { return Pose().GetJointWorldPosition(kForearm); }

    RD::World* world_ = nullptr;
};

TEST_F(IKFootPlacementTest, ClassesAndLinePoints) {
    const Vector F(0, 0, 1, 0), up(0, 1, 0, 0);
    const Vector slope(0, std::cos(20 * kDegree), std::sin(20 * kDegree), 0);
    const Vector rising(0, std::cos(20 * kDegree), -std::sin(20 * kDegree), 0);
    const struct {
        const char* what;
        Vector P, nP, Q, nQ;
        std::int32_t expected;
    } cases[] = {
        {"one point", Vector(1, 2, 3, 1), up, Vector(1, 2, 3, 1), slope, 1},
        {"level", Vector(0, 0, 0, 1), up, Vector(0, 0, 0.15f, 1), up, 1},
        {"step up ahead", Vector(0, 0, 0, 1), up, Vector(0, 0.1f, 0.15f, 1), up, 2},
        {"step up, the toe given first", Vector(0, 0.1f, 0.15f, 1), up, Vector(0, 0, 0, 1), up, 2},
        {"step down ahead", Vector(0, 0, 0, 1), up, Vector(0, -0.1f, 0.15f, 1), up, 3},
        {"falling away below the rear", Vector(0, 0, 0, 1), up, Vector(0, -0.1f, 0.15f, 1), slope, 5},
        {"rising ahead", Vector(0, 0, 0, 1), up, Vector(0, 0.1f, 0.15f, 1), rising, 4},
        {"rising, but from below the rear", Vector(0, 0, 0, 1), up, Vector(0, 0.02f, 0.15f, 1), rising, 5},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, FP::Classify(F, c.P, c.nP, c.Q, c.nQ)) << c.what;

    Vector X(9, 9, 9, 1);
    ASSERT_TRUE(FP::LinePoint(Vector(0, 0.1f, 0, 1), up, Vector(0, 0.12f, 0.15f, 1), F, X));
    EXPECT_NEAR(0.12f, X.y, 1e-6f);
    EXPECT_NEAR(0.0f, X.z, 1e-6f);
    // A toe ground running along the vertical has no line point.
    X = Vector(9, 9, 9, 1);
    EXPECT_FALSE(FP::LinePoint(Vector(0, 0.1f, 0, 1), up, Vector(0, 0.12f, 0.15f, 1), up, X));
    EXPECT_EQ(9.0f, X.y);
    EXPECT_STREQ("AnkleAndToe", FP::ModeName(FP::kAnkleAndToe));
}

TEST_F(IKFootPlacementTest, LevelGroundAndAJointSlightlyAboveItKeepsTheAnimatedAnkle) {
    Ground(0, 0, 1, 1);
    FP& c = BuildFoot();
    EXPECT_EQ(2, c.GetRaycastCount());
    Step(c);
    const IK::FootProbe& ankle = c.GetProbe(0);
    EXPECT_TRUE(ankle.aboveGround);
    EXPECT_FALSE(ankle.floating);
    EXPECT_EQ(FP::kAnkleFloating, c.GetMode());
    EXPECT_EQ(1, c.GetGroundClass());
    const Vector t = c.GetTargetPosition();
    EXPECT_NEAR(0.10f, t.y, 1e-5f);
    EXPECT_NEAR(0.0f, t.z, 1e-6f);
    EXPECT_NEAR(0.0f, 2.0f * std::acos(std::min(1.0f, std::fabs(c.GetTargetRotation().w))), 1e-3f);
    // The ground point under the ankle for the root adjust: its own grounded place.
    EXPECT_NEAR(0.0f, c.GetReferencePoint().y, 1e-5f);
    EXPECT_NEAR(1.0f, c.GetGroundNormal().y, 1e-6f);
    EXPECT_FALSE(c.HasNoGround());
    EXPECT_EQ("forearm(AnkleFloating)", c.DebugLabel(0));
}

TEST_F(IKFootPlacementTest, HigherAboveBothFloatAndTheAnkleFollowsTheMotion) {
    Ground(-0.04f, 0, 1, 0.07f);   // the ankle 0.06 above its grounded height
    Ground(-0.1f, 0.07f, 0, 1);    // the toe well above its ground too
    FP& c = BuildFoot();
    Step(c);
    EXPECT_TRUE(c.GetProbe(0).floating);
    EXPECT_TRUE(c.GetProbe(1).floating);
    EXPECT_EQ(FP::kMotion, c.GetMode());
    EXPECT_NEAR(0.10f, c.GetTargetPosition().y, 1e-5f);
    EXPECT_EQ("forearm(Motion, floating)", c.DebugLabel(0));
}

TEST_F(IKFootPlacementTest, AToeOnAParallelStepLiftsTheAnkleOntoTheStepsPlaneAtOnce) {
    Ground(0.02f, 0, 1, 0.07f);  // the ankle's sole on its ground: mode Ankle
    RD::RigidBody* step = Ground(0.02f - 5, 0.07f, 0, 1);
    FP& c = BuildFoot();
    Step(c);
    EXPECT_EQ(FP::kAnkle, c.GetMode());
    EXPECT_NEAR(0.10f, c.GetTargetPosition().y, 1e-5f);
    // The next frame the toe stands on a step 0.1 higher: Toe in that very frame.
    const Vector p = step->GetMatrix()[3];
    step->SetPosition(Vector(p.x, p.y + 5.1f, p.z, 1));
    world_->Simulate(1.0f / 60);
    Step(c);
    EXPECT_EQ(2, c.GetGroundClass());
    EXPECT_EQ(FP::kToe, c.GetMode());
    EXPECT_NEAR(0.12f + 0.08f, c.GetTargetPosition().y, 1e-5f);
    EXPECT_NEAR(0.20f, c.GetPlacementPosition().current.y, 1e-5f);
    // Update takes the step's plane for the published ground point as well.
    Step(c);
    EXPECT_NEAR(0.12f, c.GetReferencePoint().y, 1e-5f);
}

TEST_F(IKFootPlacementTest, AToeOverGroundFallingAwayPivotsTheFootOrLeavesTheAnkleOnItsGround) {
    const struct {
        float drop;
        std::int32_t mode;
    } cases[] = {{-0.04f, FP::kAnkleAndToe}, {-0.3f, FP::kAnkle}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.drop);
        RD::RigidBody* flat = Ground(0.02f, 0, 1, 0.1f);
        RD::RigidBody* slope = Ground(k.drop, 0.15f, 0.04f, 1, 20);
        FP& c = BuildFoot();
        Step(c);
        EXPECT_EQ(5, c.GetGroundClass());
        EXPECT_EQ(k.mode, c.GetMode());
        EXPECT_NEAR(0.10f, c.GetTargetPosition().y, 1e-4f);  // the ankle stays on its ground
        if (k.mode == FP::kAnkleAndToe) {
            // Turned about the side axis so that the toe comes down toward the slope.
            const Vector toe = IK::Rotate(c.GetTargetRotation(), Vector(0, -0.08f, 0.15f, 0));
            EXPECT_LT(toe.y, -0.08f);
        }
        delete flat;
        delete slope;
        world_->Simulate(1.0f / 60);
    }
}

TEST_F(IKFootPlacementTest, WithoutRayCastsOrWhileTrackingTheAnkleFollowsTheAnimation) {
    Ground(0, 0, 1, 1);
    {
        FP& c = BuildFoot(false);
        Step(c);
        EXPECT_TRUE(c.GetProbe(0).floating && c.GetProbe(1).floating);
        EXPECT_EQ(FP::kMotion, c.GetMode());
        EXPECT_TRUE(c.HasNoGround());
        EXPECT_NEAR(0.02f, c.GetReferencePoint().y, 1e-5f);
    }
    FP& c = BuildFoot();
    Step(c);
    ASSERT_TRUE(c.GetProbe(0).hitFound);
    c.SetTrackOwnJoint(true);
    Step(c);
    EXPECT_FALSE(c.GetProbe(0).hitFound);
    EXPECT_FALSE(c.GetProbe(1).hitFound);
    EXPECT_NEAR(0.02f, c.GetReferencePoint().y, 1e-5f);  // target minus the ankle offset
}

TEST_F(IKFootPlacementTest, DisablingReturnsToDefault) {
    Ground(0, 0, 1, 1);
    FP& c = BuildFoot();
    Step(c);
    ASSERT_NE(FP::kDefault, c.GetMode());
    c.SetEnabled(false);
    EXPECT_EQ(FP::kDefault, c.GetMode());
    EXPECT_EQ("forearm(Default)", c.DebugLabel(0));
    EXPECT_EQ("", BuildFoot(true, "version 3\njoints hand head\nlayer\nsolver 4 forearm\nconstraint 6 1 forearm\n"
                                  "footprobe wrist 0 0.08 0 0.5 2\n").DebugLabel(0));
}

TEST_F(IKFootPlacementTest, TheToeIsTiltedToItsGroundAfterTheSolve) {
    Ground(0.02f, 0, 1, 0.07f);
    Ground(0.12f, 0.07f, 0, 1, 20);  // the toe on a step falling away ahead
    FP& c = BuildFoot();
    Step(c);
    ASSERT_EQ(FP::kToe, c.GetMode());
    ASSERT_FALSE(c.GetProbe(1).floating);
    c.PostSolve();
    const Quaternion toe = Pose().GetJointWorldRotation(kHand);
    const Vector up = IK::Rotate(toe, Vector(0, 1, 0, 0));
    EXPECT_NEAR(std::sin(20 * kDegree), up.z, 1e-3f);
    EXPECT_NEAR(std::cos(20 * kDegree), up.y, 1e-3f);
}

// The layer's ray cast answers each probe from the probe's own slot, with the reuse the
// frame asks for: casts in Update reuse only after a frame that set reuse-ground, casts in
// PreSolve always offer the stored surface.
TEST_F(IKFootPlacementTest, ProbesCastThroughTheirSlotsWithTheFramesReuse) {
    struct Recording : IK::IKRaycast {
        using IKRaycast::IKRaycast;
        const Record* Cast(std::int32_t ray, const Vector& start, const Vector& direction, float length,
                           bool reuse) override {
            casts.push_back(ray * 2 + (reuse ? 1 : 0));
            return IKRaycast::Cast(ray, start, direction, length, reuse);
        }
        std::vector<std::int32_t> casts;
    };
    RD::RigidBody* ground = Ground(0, 0, 1, 1);
    FP& c = BuildFoot(false);
    auto* cast = new Recording(Layer(0).GetRaycastCount(), world_);
    Layer(0).SetRaycast(cast);
    const struct {
        bool reuseGround;
        std::vector<std::int32_t> expected;  // slot x 2 + reuse
    } frames[] = {
        {false, {0, 2, 1, 3}},
        {true, {0, 2, 1, 3}},  // reuse-ground set now is seen by the next frame's Update
        {true, {1, 3, 1, 3}},
        {false, {1, 3, 1, 3}},
        {false, {0, 2, 1, 3}},
    };
    for (std::size_t i = 0; i < std::size(frames); ++i) {
        c.SetReuseGround(frames[i].reuseGround);
        cast->casts.clear();
        Step(c);
        EXPECT_EQ(frames[i].expected, cast->casts) << "frame " << i;
    }
    const IK::FootProbe& ankle = c.GetProbe(0);
    ASSERT_TRUE(ankle.hitFound);
    EXPECT_EQ(ground, ankle.hit.body);
    EXPECT_NEAR(0.0f, ankle.hit.point.y, 1e-5f);
    EXPECT_EQ(1, ankle.hit.shapeObject->GetCollisionGroup());
}

}  // namespace
