// The contact lean over a test actor (its object flags, push word and turning): the push
// while the contact timer runs, the swing out, hold and return of the chest, and the states
// that stop it.
#include <app/common/scene/action/SceneActorModelJointControls.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <map>
#include <string>
#include <vector>

#include "../../animation/TestJoints.h"

namespace vireo::scene::test {
namespace {

namespace Math = ::Varn::Kiva::Engine::Math;
using animtest::TestJoints;
constexpr float kLimit = 0.31415927f;

struct Host : SceneActorJointControlHost {
    std::int32_t motionState() const override { return state; }
    bool isPlayer() const override { return false; }
    bool objectFlag(std::int32_t bit) const override { return (flags >> bit) & 1u; }
    void setObjectFlag(std::int32_t bit, bool on) override { flags = on ? flags | (1u << bit) : flags & ~(1u << bit); }
    void stopTurn() override { ++stops; }
    std::uint32_t secondFlags() const override { return second; }
    void setPushWordBit0(bool on) override { push = on; }
    void handPushVector(const Math::Vector& v) override { handed = v; }
    Math::Quaternion rootOrientation() const override { return {}; }
    std::int32_t state = 2;
    std::uint32_t flags = 0, second = 0;
    int stops = 0;
    bool push = false;
    Math::Vector handed{0, 0, 0, 0};
};

TEST(ContactLeanTest, TheContactTimerPushesTheActorAndTakesThePushBack) {
    Host host;
    TestJoints joints({"chest_a"});
    ContactLeanControl lean(5, &host, &joints);
    lean.setEnabled(true);
    lean.push = Math::Vector{0.04f, 0, 0, 1};
    lean.contactTimer = 2.5f;
    lean.update(1.0f);
    EXPECT_TRUE(host.objectFlag(11));
    EXPECT_TRUE(host.push);
    EXPECT_EQ(host.stops, 1);
    EXPECT_FLOAT_EQ(host.handed.x, 0.04f);
    lean.update(1.0f);
    lean.update(1.0f);  // 2.5 frames have passed
    EXPECT_TRUE(host.push);
    lean.update(1.0f);
    EXPECT_FALSE(host.push);
    EXPECT_FALSE(host.objectFlag(11));
    EXPECT_EQ(host.stops, 1);
}

TEST(ContactLeanTest, AFlagSetByOthersIsLeftAlone) {
    Host host;
    host.flags = 1u << 11;
    TestJoints joints({"chest_a"});
    ContactLeanControl lean(5, &host, &joints);
    lean.setEnabled(true);
    lean.contactTimer = 1.0f;
    lean.update(1.0f);
    lean.update(1.0f);
    EXPECT_FALSE(host.push);
    EXPECT_TRUE(host.objectFlag(11));
    EXPECT_EQ(host.stops, 0);
    host.flags = 0;
    host.second = 0x10;  // the actor refuses pushes
    lean.contactTimer = 1.0f;
    lean.update(1.0f);
    EXPECT_FALSE(host.push);
}

TEST(ContactLeanTest, TheChestSwingsOutHoldsAndComesBack) {
    Host host;
    TestJoints joints({"chest_a"});
    ContactLeanControl lean(5, &host, &joints);
    lean.setEnabled(true);
    lean.flags |= ContactLeanControl::kContact | ContactLeanControl::kSwinging | ContactLeanControl::kSide;
    lean.holdTime = 15.0f;
    int frames = 0;
    while ((lean.flags & ContactLeanControl::kSwinging) && frames < 100) {
        lean.update(1.0f);
        ++frames;
    }
    EXPECT_LT(frames, 100);
    EXPECT_FLOAT_EQ(lean.angle, 0.9f * kLimit);
    lean.flags &= ~ContactLeanControl::kContact;
    for (int i = 0; i < 15; ++i) lean.update(1.0f);  // the hold
    EXPECT_FLOAT_EQ(lean.angle, 0.9f * kLimit);
    lean.update(1.0f);
    EXPECT_NEAR(lean.angle, 0.9f * kLimit * (1.0f - 0.2f * 0.15f), 1e-6f);
    EXPECT_GT(joints.pose("chest_a").angles.y, 0.0f);  // the chest turned about the vertical
    host.state = 34;  // a climbing state stops the lean and clears it
    lean.update(1.0f);
    EXPECT_FLOAT_EQ(lean.angle, 0.0f);
    EXPECT_FALSE(lean.flags & ContactLeanControl::kContact);
}

TEST(ContactLeanTest, FrozenOrDisabledNothingAdvances) {
    Host host;
    TestJoints joints({"chest_a"});
    ContactLeanControl lean(5, &host, &joints);
    lean.setEnabled(true);
    lean.flags |= ContactLeanControl::kFrozen | ContactLeanControl::kContact | ContactLeanControl::kSwinging;
    lean.update(1.0f);
    EXPECT_FLOAT_EQ(lean.angle, 0.0f);
    lean.flags &= ~ContactLeanControl::kFrozen;
    lean.update(1.0f);
    EXPECT_LT(lean.angle, 0.0f);  // the side bit clear: the other way
    lean.setEnabled(false);
    EXPECT_FALSE(lean.flags & (ContactLeanControl::kContact | ContactLeanControl::kSwinging));
    lean.update(1.0f);
    EXPECT_FLOAT_EQ(lean.angle, 0.0f);
}

struct PairHost : GroundJointPairHost {
    bool hasActor() const override { return true; }
    bool everyFrame() const override { return always; }
    std::uint8_t updateClass() const override { return updateClassByte; }
    bool turnFrame(std::uint32_t slot, std::int32_t interval) const override {
        return (frame + slot) % std::uint32_t(interval) == 0;
    }
    std::uint32_t frameCount() const override { return 2; }
    std::int32_t findJoint(const char* name) const override {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return std::int32_t(i);
        return -1;
    }
    bool jointWorldMatrix(std::int32_t j, Matrix44& out) const override {
        out.setIdentity();
        out.setTranslation(Math::Vector{float(j), 1.0f, 0.0f, 1.0f});
        return true;
    }
    void setJointWorldMatrix(std::int32_t j, const Matrix44& m) override { placed[j] = m; }
    void markJointDriven(std::int32_t j) override { driven.insert(j); }
    float rootHeight() const override { return 0.0f; }
    std::vector<std::string> names{"L_physics_glF", "L_const_glF", "L_physics_glR", "L_const_glR",
                                   "R_physics_glF", "R_const_glF", "R_physics_glR", "R_const_glR"};
    bool always = true;
    std::uint8_t updateClassByte = 0;
    std::uint32_t frame = 0;
    std::map<std::int32_t, Matrix44> placed;
    std::set<std::int32_t> driven;
};

// Ground at 0.5, its normal tilted toward +x.
struct TiltedGround : animation::GroundRays {
    bool castRay(const Math::Vector& from, const Math::Vector&, Math::Vector& hit, Math::Vector& normal) override {
        ++casts;
        hit = Math::Vector{from.x, 0.5f, from.z, 1};
        normal = Math::Vector{std::sin(0.3f), std::cos(0.3f), 0, 0};
        return true;
    }
    int casts = 0;
};

TEST(GroundJointPairTest, PhysicsJointsSettleOnTheGroundUnderTheirConstraintJoints) {
    PairHost host;
    TiltedGround ground;
    ASSERT_TRUE(GroundJointPairControl::wanted(host));
    GroundJointPairControl pairs(&host, &ground);
    EXPECT_EQ(host.driven.size(), 4u);
    for (int i = 0; i < 60; ++i) pairs.update(1.0f);
    EXPECT_EQ(ground.casts, 240);
    for (int p = 0; p < 4; ++p) EXPECT_NEAR(pairs.smoothedOffset(p), 0.5f, 1e-3f) << p;
    const std::int32_t leftFront = host.findJoint("L_physics_glF");
    ASSERT_EQ(host.placed.count(leftFront), 1u);
    const Math::Matrix44& m = host.placed[leftFront];
    EXPECT_NEAR(m[3].y, 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(m[3].x, float(host.findJoint("L_const_glF")));
    EXPECT_NEAR(m[1].x, std::sin(0.3f), 1e-3f);  // the up axis lies on the ground's normal
    EXPECT_NEAR(m[1].y, std::cos(0.3f), 1e-3f);
    pairs.update(0.0f);  // no time: nothing smoothed further, still placed
    EXPECT_NEAR(pairs.smoothedOffset(0), 0.5f, 1e-3f);
}

TEST(GroundJointPairTest, TheUpdateClassRationsTheRays) {
    PairHost host;
    host.always = false;
    host.updateClassByte = 0x08;  // every 10th frame
    TiltedGround ground;
    GroundJointPairControl pairs(&host, &ground);
    for (host.frame = 0; host.frame < 30; ++host.frame) pairs.update(1.0f);
    EXPECT_EQ(ground.casts, 3 * 4);
    pairs.enabled = false;
    pairs.update(1.0f);
    EXPECT_EQ(ground.casts, 12);
    PairHost partial;
    partial.names = {"L_physics_glF", "L_const_glR", "R_const_glF"};  // the right rear pair has neither
    EXPECT_FALSE(GroundJointPairControl::wanted(partial));
}

}  // namespace
}  // namespace vireo::scene::test
