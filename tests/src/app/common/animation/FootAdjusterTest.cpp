// The foot adjuster and the ground fit over a test character on grounds described by a height
// function: a recording ray cast answers the rays, and the frames are run by hand.
#include <app/common/animation/FootAdjuster.h>
#include <app/common/animation/JointChainBinder.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "TestJoints.h"

namespace vireo::animation::test {
namespace {

namespace Math = ::Varn::Kiva::Engine::Math;
using animtest::TestJoints;
constexpr std::int64_t kFrame = 10000;
constexpr float kDeg15 = 0.2617994f;

// Ground of height(x, z), its normal from the height's slope; every cast is recorded.
class RecordingRays : public GroundRays {
public:
    explicit RecordingRays(std::function<float(float, float)> height) : height_(std::move(height)) {}
    bool castRay(const Vector& from, const Vector& to, Vector& hit, Vector& normal) override {
        casts.push_back(from);
        const float h = height_(from.x, from.z);
        if (h > from.y || h < to.y) return false;
        hit = Vector{from.x, h, from.z, 1.0f};
        const float e = 0.01f;
        const float dx = (height_(from.x + e, from.z) - height_(from.x - e, from.z)) / (2 * e);
        const float dz = (height_(from.x, from.z + e) - height_(from.x, from.z - e)) / (2 * e);
        const float len = std::sqrt(dx * dx + 1 + dz * dz);
        normal = Vector{-dx / len, 1 / len, -dz / len, 0.0f};
        return true;
    }
    std::vector<Vector> casts;

private:
    std::function<float(float, float)> height_;
};

class TestActor : public GroundActor {
public:
    Vector position() const override { return pos; }
    Matrix44 modelMatrix() const override {
        Matrix44 m;
        m.setIdentity();
        m.setTranslation(Vector{pos.x, pos.y, pos.z, 1.0f});
        return m;
    }
    bool hasCurrentAction() const override { return !motion.empty(); }
    std::string currentMotionName() const override { return motion; }
    std::int32_t charaKind() const override { return kind; }
    bool hasSceneObject() const override { return sceneObject; }
    std::int32_t role() const override { return roleValue; }
    float rootOffsetHeight() const override { return 0.0f; }
    void setVerticalModelOffset(const Vector& v) override { modelOffset = v; }
    Vector objectPosition() const override { return pos; }
    void setObjectPosition(const Vector& p) override { pos = p; }
    void setObjectSpeed(float s) override { speed = s; }
    bool alwaysCastRays() const override { return always; }
    std::uint32_t levelOfDetailBits() const override { return lod; }
    bool noGroundFit() const override { return noFit; }
    bool intervalFrame(std::uint8_t phase, std::int32_t interval) const override {
        return (frame + phase) % interval == 0;
    }
    std::uint8_t nextStamp() override { return 3; }
    bool attachPoint(const char* name, Vector& offset, std::string& joint) const override {
        const auto it = points.find(name);
        if (it == points.end()) return false;
        offset = it->second.first;
        joint = it->second.second;
        return true;
    }
    bool jointWorldMatrix(std::int32_t, Matrix44& out) const override {
        out = modelMatrix();
        return true;
    }

    Vector pos{0, 0, 0, 1};
    std::string motion = "stand";
    std::int32_t kind = 1;
    bool sceneObject = true;
    std::int32_t roleValue = 2;
    Vector modelOffset{9, 9, 9, 9};
    float speed = -1.0f;
    bool always = false;
    std::uint32_t lod = 0;
    bool noFit = false;
    std::int32_t frame = 0;
    std::map<std::string, std::pair<Vector, std::string>> points;
};

std::vector<std::string> bodyJoints() {
    return {"trans", "chest_a", "chest_b", "neck", "R_uparm", "L_uparm", "wep_phx", "R_femur", "L_femur", "R_tibia",
            "L_tibia", "L_toe", "R_toe"};
}

TEST(FootAdjusterTest, FlatGroundLeavesNoBends) {
    TestActor actor;
    TestJoints joints(bodyJoints());
    RecordingRays rays([](float, float) { return 0.0f; });
    FootAdjuster foot(&actor, &joints, &rays, 0.3f, 1.6f);
    foot.enable(true);
    for (int i = 0; i < 30; ++i) foot.update(kFrame);
    EXPECT_FLOAT_EQ(foot.weight(), 1.0f);
    EXPECT_FLOAT_EQ(foot.lean(), 0.0f);
    for (const char* j : {"trans", "chest_a", "chest_b", "neck", "R_uparm", "L_uparm", "wep_phx"}) {
        EXPECT_FLOAT_EQ(joints.offset(j).x, 0.0f) << j;
        EXPECT_FLOAT_EQ(joints.offset(j).z, 0.0f) << j;
    }
    EXPECT_FLOAT_EQ(actor.modelOffset.y, 0.0f);
    EXPECT_EQ(rays.casts.size(), 60u);  // two rays a frame
}

TEST(FootAdjusterTest, SteppingDownLeansUpToThreeTenthsOfTheClampedTarget) {
    TestActor actor;
    TestJoints joints(bodyJoints());
    RecordingRays rays([](float, float) { return -100.0f; });  // out of reach: no slope
    FootAdjuster foot(&actor, &joints, &rays, 0.3f, 1.6f);
    foot.enable(true);
    for (int i = 0; i < 6; ++i) foot.update(kFrame);  // weight 1
    for (int i = 0; i < 8; ++i) {
        actor.pos.y -= 0.1f;
        foot.update(kFrame);
        if (i == 0) {
            EXPECT_FLOAT_EQ(foot.targetLean(), 1.4f);  // 0.1 / 0.4 x 12 = 3, clamped
            EXPECT_FLOAT_EQ(foot.lean(), 0.1f);
        }
    }
    EXPECT_FLOAT_EQ(foot.targetLean(), 1.4f);
    EXPECT_NEAR(foot.lean(), 0.3f * 1.4f, 1e-6f);
    const float c = 0.3f * 1.4f * kDeg15;
    EXPECT_NEAR(joints.offset("chest_b").z, c, 1e-6f);
    EXPECT_NEAR(joints.offset("R_uparm").x, c, 1e-6f);
    EXPECT_NEAR(joints.offset("L_uparm").x, -c, 1e-6f);
    EXPECT_NEAR(joints.offset("L_uparm").z, c, 1e-6f);
    EXPECT_NEAR(joints.offset("wep_phx").y, c, 1e-6f);
    EXPECT_NEAR(joints.offset("neck").z, 0.3f * 1.4f * -0.5235988f, 1e-6f);  // no slope ahead: bent
    EXPECT_LT(actor.modelOffset.y, 0.0f + 0.41f);
}

TEST(FootAdjusterTest, ABigClimbClampsTheSlopeOffsetAndHalvesTheSpeed) {
    TestActor actor;
    TestJoints joints(bodyJoints());
    RecordingRays rays([](float, float) { return 0.0f; });
    FootAdjuster foot(&actor, &joints, &rays, 0.3f, 1.6f);
    foot.setFlags(FootAdjuster::kSpeedForNpc);
    foot.enable(true);
    actor.pos.y = 2.0f;
    foot.update(kFrame);
    EXPECT_FLOAT_EQ(foot.slopeSpeed(), 0.5f);
    EXPECT_FLOAT_EQ(actor.speed, 0.5f);
    EXPECT_NEAR(foot.slopeOffset(), 0.8f - 0.1f, 1e-6f);  // then 3.0 a second toward 0
    EXPECT_NEAR(actor.modelOffset.y, -0.7f, 1e-6f);
    actor.roleValue = 1;  // a player character's speed is left alone
    actor.speed = -1.0f;
    foot.update(kFrame);
    EXPECT_FLOAT_EQ(actor.speed, -1.0f);
}

TEST(FootAdjusterTest, PlayerModeSnapsInsteadOfBending) {
    TestActor actor;
    actor.pos = Vector{0, 0.5f, 0, 1};
    TestJoints joints(bodyJoints());
    RecordingRays rays([](float, float) { return 0.2f; });
    FootAdjuster foot(&actor, &joints, &rays, 0.3f, 1.6f);
    foot.setFlags(FootAdjuster::kPlayerMode | FootAdjuster::kSnapToGround);
    foot.update(kFrame);
    EXPECT_FLOAT_EQ(actor.pos.y, 0.2f);
    EXPECT_EQ(foot.flags() & FootAdjuster::kSnapToGround, 0u);
    EXPECT_FLOAT_EQ(joints.offset("chest_b").z, 0.0f);
    EXPECT_FLOAT_EQ(actor.modelOffset.x, 9.0f);  // the vertical offset is not handed over
}

TEST(FootAdjusterTest, PausedOrWithoutAnActionNothingMoves) {
    TestActor actor;
    TestJoints joints(bodyJoints());
    RecordingRays rays([](float, float) { return 0.0f; });
    FootAdjuster foot(&actor, &joints, &rays, 0.3f, 1.6f);
    foot.enable(true);
    foot.setPaused(true);
    foot.update(kFrame);
    EXPECT_FLOAT_EQ(foot.weight(), 0.0f);
    EXPECT_FLOAT_EQ(actor.pos.y, 0.0f);  // paused time counts as 0: nothing advances
    foot.setPaused(false);
    rays.casts.clear();
    actor.motion.clear();
    foot.update(kFrame);
    EXPECT_TRUE(rays.casts.empty());
    EXPECT_NEAR(foot.weight(), 1.0f / 6.0f, 1e-6f);
}

TEST(FootAdjusterTest, ResetClearsTheBendsAndTheSpeed) {
    TestActor actor;
    TestJoints joints(bodyJoints());
    RecordingRays rays([](float, float) { return -100.0f; });
    FootAdjuster foot(&actor, &joints, &rays, 0.3f, 1.6f);
    foot.enable(true);
    for (int i = 0; i < 6; ++i) {
        actor.pos.y -= 0.1f;
        foot.update(kFrame);
    }
    ASSERT_NE(joints.offset("chest_b").z, 0.0f);
    foot.reset();
    EXPECT_FLOAT_EQ(joints.offset("chest_b").z, 0.0f);
    EXPECT_FLOAT_EQ(foot.slopeOffset(), 0.0f);
    EXPECT_FLOAT_EQ(actor.speed, 1.0f);
    EXPECT_FLOAT_EQ(actor.modelOffset.y, 0.0f);
    EXPECT_TRUE(hasLegJoints(joints));
    EXPECT_FALSE(hasLegJoints(TestJoints({"R_femur", "L_femur", "R_tibia"})));
}

// One point, "fit_groundslope_2" on L_toe, on ground rising half a unit per unit along z.
struct GroundFitRig {
    GroundFitRig() {
        actor.points["fit_groundslope_2"] = {Vector{0.1f, 0, 0.1f, 1}, "L_toe"};
    }
    TestActor actor;
    TestJoints joints{bodyJoints()};
    RecordingRays rays{[](float, float z) { return 0.5f * z; }};
};

TEST(GroundFitTest, OnePointTiltsOntoTheSlope) {
    GroundFitRig rig;
    ASSERT_TRUE(hasGroundSlopePoints(rig.actor));
    GroundFitController fit(&rig.actor, &rig.joints, &rig.rays, 0.3f, 1.6f, nullptr);
    EXPECT_EQ(fit.phase(), 3);
    EXPECT_EQ(fit.pointJoint(2), rig.joints.findJoint("L_toe"));
    EXPECT_EQ(fit.pointJoint(0), -1);
    fit.setActive(true, 0.0f);
    for (int i = 0; i < 300; ++i) fit.update(kFrame);
    const Vector& n = fit.currentNormal(2);
    EXPECT_NEAR(n.y, 2.0f / std::sqrt(5.0f), 1e-3f);
    EXPECT_NEAR(n.z, -1.0f / std::sqrt(5.0f), 1e-3f);
    // The applied normal is 0.7 of the way from straight up: a turn about x only.
    const Vector& o = rig.joints.offset("L_toe");
    const float ay = 0.3f + 0.7f * n.y, az = 0.7f * n.z;
    EXPECT_NEAR(std::fabs(o.x), std::atan2(std::fabs(az), ay), 1e-3f);
    EXPECT_NEAR(o.y, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(rig.joints.offset("R_toe").x, 0.0f);
    EXPECT_FLOAT_EQ(fit.currentNormal(0).y, 1.0f);
}

TEST(GroundFitTest, DeactivatingFadesBackOrZeroesAtOnce) {
    for (const float fade : {0.0f, 0.5f}) {
        SCOPED_TRACE(fade);
        GroundFitRig rig;
        GroundFitController fit(&rig.actor, &rig.joints, &rig.rays, 0.3f, 1.6f, nullptr);
        fit.setActive(true, 0.0f);
        for (int i = 0; i < 60; ++i) fit.update(kFrame);
        ASSERT_NE(rig.joints.offset("L_toe").x, 0.0f);
        fit.setActive(false, fade);
        if (fade == 0.0f) {
            EXPECT_FLOAT_EQ(rig.joints.offset("L_toe").x, 0.0f);
            EXPECT_EQ(fit.flags() & GroundFitController::kResetting, 0u);
            continue;
        }
        EXPECT_NE(fit.flags() & GroundFitController::kResetting, 0u);
        // The normals blend back until their dot product with straight up reaches 0.9999.
        int frames = 0;
        while ((fit.flags() & GroundFitController::kResetting) && frames < 1000) {
            fit.update(kFrame);
            ++frames;
        }
        EXPECT_GT(frames, 5);
        EXPECT_LT(frames, 1000);
        EXPECT_GE(fit.currentNormal(2).y, 0.9999f);
        EXPECT_FLOAT_EQ(rig.joints.offset("L_toe").x, 0.0f);
    }
}

TEST(GroundFitTest, LevelOfDetailRationsTheRays) {
    struct Case {
        std::uint32_t lod;
        bool always;
        std::size_t casts;
    } cases[] = {{0, false, 60}, {0x08, false, 6}, {0x02, false, 20}, {0x10, false, 2}, {0x08, true, 60}};
    for (const Case& c : cases) {
        GroundFitRig rig;
        rig.actor.lod = c.lod;
        rig.actor.always = c.always;
        GroundFitController fit(&rig.actor, &rig.joints, &rig.rays, 0.3f, 1.6f, nullptr);
        fit.setActive(true, 0.0f);
        for (rig.actor.frame = 0; rig.actor.frame < 30; ++rig.actor.frame) fit.update(kFrame);
        EXPECT_EQ(rig.rays.casts.size(), c.casts) << c.lod << " " << c.always;
    }
}

TEST(GroundFitTest, NoGroundFitFlagOrInactiveCastsNothing) {
    GroundFitRig rig;
    GroundFitController fit(&rig.actor, &rig.joints, &rig.rays, 0.3f, 1.6f, nullptr);
    fit.update(kFrame);  // not active
    EXPECT_TRUE(rig.rays.casts.empty());
    fit.setActive(true, 0.0f);
    rig.actor.noFit = true;
    fit.update(kFrame);
    EXPECT_TRUE(rig.rays.casts.empty());
    EXPECT_FLOAT_EQ(fit.currentNormal(2).y, 1.0f);
    TestActor bare;
    GroundFitController none(&bare, &rig.joints, &rig.rays, 0.3f, 1.6f, nullptr);
    EXPECT_EQ(none.flags() & GroundFitController::kHasPoints, 0u);
    EXPECT_FALSE(hasGroundSlopePoints(bare));
}

// Joints j0-j4; the chain j1-j3 stores a translation of (0, 10 i, 0) per joint, and each
// joint's reference transform translates by (i, 0, 0).
class TestChains : public JointChainSource {
public:
    std::int32_t findJoint(const char* name) const override {
        return name && name[0] == 'j' && name[1] >= '0' && name[1] <= '4' && !name[2] ? name[1] - '0' : -1;
    }
    bool chain(std::int32_t first, std::int32_t second, std::vector<std::int32_t>& joints,
               std::vector<Matrix44>& transforms) const override {
        ++chains;
        if (second < first) return false;
        for (std::int32_t j = first; j <= second; ++j) {
            joints.push_back(j);
            transforms.push_back(makeTranslationMatrix(Math::Vector{0, 10.0f * float(j), 0, 1}));
        }
        return true;
    }
    Matrix44 referenceTransform(std::int32_t joint) const override {
        return makeTranslationMatrix(Math::Vector{float(joint), 0, 0, 1});
    }
    void setLocalTransform(std::int32_t joint, const Matrix44& m) override { locals[joint] = m; }
    mutable int chains = 0;
    std::map<std::int32_t, Matrix44> locals;
};

TEST(JointChainBinderTest, TheChainFollowsTheSecondJointsReference) {
    TestChains source;
    JointChainBinder binder(&source);
    binder.apply();  // not bound
    EXPECT_TRUE(source.locals.empty());
    binder.bind("j1", "j3");
    EXPECT_TRUE(binder.bound());
    EXPECT_EQ(binder.chainJoints(), (std::vector<std::int32_t>{1, 2, 3}));
    binder.apply();
    ASSERT_EQ(source.locals.size(), 3u);
    EXPECT_FLOAT_EQ(source.locals[1][3].x, 3.0f);  // j3's reference
    EXPECT_FLOAT_EQ(source.locals[1][3].y, 0.0f);
    EXPECT_FLOAT_EQ(source.locals[2][3].x, 2.0f);  // its reference, then its stored transform
    EXPECT_FLOAT_EQ(source.locals[2][3].y, 20.0f);
    EXPECT_FLOAT_EQ(source.locals[3][3].y, 30.0f);
    binder.bind("j1", "j3");  // the same joints: the chain is kept
    EXPECT_EQ(source.chains, 1);
    binder.setBound(false);
    source.locals.clear();
    binder.apply();
    EXPECT_TRUE(source.locals.empty());
    binder.bind("jx", "j3");  // a missing first joint: bound, but nothing to apply
    EXPECT_TRUE(binder.bound());
    EXPECT_TRUE(binder.chainJoints().empty());
    binder.apply();
    EXPECT_TRUE(source.locals.empty());
}

}  // namespace
}  // namespace vireo::animation::test
