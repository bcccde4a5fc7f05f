// The aiming pose over an actor played by a test host (its actions, layers and joints), and
// the two sway controllers over test chain joints.
#include <app/common/animation/JointSway.h>
#include <app/common/animation/TargettingPoseController.h>
#include <gtest/gtest.h>
#include <util/lib_gf/ProgramRandom.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace vireo::animation::test {
namespace {

namespace Math = ::Varn::Kiva::Engine::Math;
constexpr float kPi = 3.14159265f;

// Only one layer exists, and its address is handed out for whatever action is started. Which
// motion runs is told by the playing string alone, while started and stopped keep the calls in
// order for the tests to compare.
class Host : public TargettingPoseHost {
public:
    // An empty action name stands for an actor with no current action; out is then left as the
    // caller had it.
    bool currentAction(CurrentAction& out) const override {
        if (action.name.empty()) return false;
        out = action;
        return true;
    }
    bool hasAction(const char* name) const override { return actions.count(name) != 0; }
    void* playActionOnLayer(const char* name) override {
        started.push_back(name);
        playing = name;
        return &layer;
    }
    // Both parts must match: once another motion starts on the same layer, the old name no longer
    // counts as playing even though the pointer has not changed.
    bool layerPlays(void* l, const char* name) const override { return l == &layer && playing == name; }
    void stopAction(const char* name) override {
        stopped.push_back(name);
        // Only the motion now playing is cleared, so stopping t_idle after t_walk has started
        // leaves t_walk running, whichever order the controller uses.
        if (playing == name) playing.clear();
    }
    void setLayerPose(void*, std::int64_t t, float w) override {
        ticks = t;
        weight = w;
    }
    void setLayerWeight(void*, float w) override { weight = w; }
    bool modelMatrix(Matrix44& out) const override {
        out = model;
        return true;
    }
    // The single known joint is "sk" at index 0, and its world position comes from aimPosition;
    // other names give -1.
    std::int32_t findJoint(const char* name) const override { return std::string(name) == "sk" ? 0 : -1; }
    bool jointWorldPosition(std::int32_t, Vector& out) const override {
        out = aimPosition;
        return true;
    }
    bool objectJointPosition(std::int32_t handle, std::int32_t, Vector& out) const override {
        // Handle 7 is the one object that exists. Other handles fail here and get attach joint -1
        // below, as for an object that cannot be found.
        if (handle != 7) return false;
        out = targetPosition;
        return true;
    }
    std::int32_t objectAttachJoint(std::int32_t handle, std::int32_t) const override { return handle == 7 ? 3 : -1; }

    CurrentAction action{"idle", 0, "idle"};
    std::set<std::string> actions{"t_idle", "t_walk"};
    std::vector<std::string> started, stopped;
    std::string playing;
    int layer = 0;
    // Ticks are written by setLayerPose alone, so -1 still standing after an update means no pose
    // was set. A bare weight change does not disturb it.
    std::int64_t ticks = -1;
    float weight = -1.0f;
    // The lambda is there because setIdentity changes an existing matrix. With the identity, world
    // and model axes agree, so a target's x and z offsets from the aim joint give the angle
    // directly.
    Matrix44 model = [] {
        Matrix44 m;
        m.setIdentity();
        return m;
    }();
    Vector aimPosition{0, 1, 0, 1};
    Vector targetPosition{0, 1, 5, 1};
};

// The stem ends at the last underscore, so "a_b_c" gives "a_b" and "_x_y" gives "_x". The
// 16-letter motion loses its last two letters, which leaves 16 characters with the prefix. An
// empty motion still yields the bare prefix.
TEST(TargettingPoseTest, AimingMotionNamesTakeTheStem) {
    struct Case {
        const char* motion;
        const char* aim;
    } cases[] = {{"idle", "t_idle"},     {"ab_cd", "t_ab"},         {"walk_loop", "t_walk"},
                 {"a_b_c", "t_a_b"},     {"_x_y", "t__x"},          {"abcdefghijklmnop", "t_abcdefghijklmn"},
                 {"", "t_"}};
    for (const Case& c : cases) EXPECT_EQ(TargettingPoseController::aimingMotionName(c.motion), c.aim) << c.motion;
}

// A full turn spans 39 frames starting at frame 10. Negative angles are first brought into one
// turn: -90 degrees is 270, so 10 + 39 * 0.75 = 39.25. At 1.9 pi the sum is 47.05, past the end,
// and 40 is taken off to give 7.05.
TEST(TargettingPoseTest, FramesFollowTheHorizontalAngle) {
    struct Case {
        float angle, frame;
    } cases[] = {{0.0f, 10.0f},
                 {kPi / 2, 10.0f + 39.0f * 0.25f},
                 {-kPi / 2, 10.0f + 39.0f * 0.75f},
                 {3 * kPi / 2, 10.0f + 39.0f * 0.75f},
                 {kPi * 1.9f, 10.0f + 39.0f * 0.95f - 40.0f}};
    for (const Case& c : cases) EXPECT_NEAR(TargettingPoseController::frameForAngle(c.angle), c.frame, 1e-4f) << c.angle;
}

// Blend to 1 (five updates of 40 ms), then aim at a point from the aim joint.
struct Aim {
    float x, z;
    float frame, weight;
};

TEST(TargettingPoseTest, FrameAndWeightFromTheTarget) {
    // The weight grows with the angle away from straight ahead: 0 at 0 degrees, 0.5 at 45 and 1 at
    // 90, where it stays. The frame keeps following the angle: (-5, -5) lies at -135 degrees, that
    // is 225 of 360 or 0.625 of the turn, so frame 34.375.
    const Aim cases[] = {
        {0, 5, 10.0f, 0.0f},                      // straight ahead
        {5, 0, 10.0f + 39.0f * 0.25f, 1.0f},       // 90 degrees toward +x
        {-5, 0, 10.0f + 39.0f * 0.75f, 1.0f},      // 90 degrees toward -x
        {-5, -5, 10.0f + 39.0f * 0.625f, 1.0f},    // beyond 90 degrees: limited
        {5, 5, 10.0f + 39.0f * 0.125f, 0.5f},      // 45 degrees
    };
    for (const Aim& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        // Host and controller are made anew for each case, because blend, last frame and recorded
        // weight would otherwise carry over.
        Host host;
        TargettingPoseController pose(&host);
        pose.startForMotion("idle");
        // The blend is brought to 1 first, so the weight expected below depends on the angle
        // alone.
        for (int i = 0; i < 5; ++i) pose.update(40);
        EXPECT_FLOAT_EQ(pose.blend(), 1.0f);
        // The point has the aim joint's height of 1, which leaves only the horizontal angle to
        // matter.
        pose.setTargetDirection(Math::Vector{c.x, 1, c.z, 1});
        pose.update(40);
        EXPECT_NEAR(pose.lastFrame(), c.frame, 1e-3f);
        EXPECT_NEAR(host.weight, c.weight, 1e-5f);
        // One frame is 10,000 ticks, so frame 19.75 becomes 197,500. The expected frames are exact
        // in binary, which lets the ticks be compared for equality.
        EXPECT_EQ(host.ticks, std::llround(double(c.frame) / 30.0 * 300000.0));
    }
}

TEST(TargettingPoseTest, TheBlendReachesOneAfterBlendFrames) {
    Host host;
    TargettingPoseController pose(&host);
    pose.startForMotion("idle");
    ASSERT_EQ(host.started, std::vector<std::string>{"t_idle"});
    pose.setTargetDirection(Math::Vector{5, 1, 0, 1});
    // Each 40 ms update adds 0.2, so four reach 0.8 and the fifth completes the blend.
    for (int i = 0; i < 4; ++i) pose.update(40);
    EXPECT_NEAR(pose.blend(), 0.8f, 1e-5f);
    pose.update(40);
    EXPECT_FLOAT_EQ(pose.blend(), 1.0f);
    // The flag is added to the present ones; writing it alone would drop kActive and the others.
    pose.setFlags(pose.flags() | TargettingPoseController::kStopping);
    // At the rate of the way up, five updates would only return the blend to about 0. The sixth
    // takes it clearly below, which is the condition the next update acts on.
    for (int i = 0; i < 6; ++i) pose.update(40);
    EXPECT_LT(pose.blend(), 0.0f);
    pose.update(40);  // below 0 while stopping: stopped
    EXPECT_EQ(pose.flags() & (TargettingPoseController::kActive | TargettingPoseController::kStopping), 0u);
    EXPECT_EQ(host.stopped, std::vector<std::string>{"t_idle"});
    EXPECT_EQ(pose.aimLayer(), nullptr);
}

TEST(TargettingPoseTest, NoAimingLayerWithoutTheAction) {
    Host host;
    // With an empty set hasAction refuses t_idle, so the controller must not start a layer, and a
    // later update must cope with having none.
    host.actions.clear();
    TargettingPoseController pose(&host);
    pose.startForMotion("idle");
    EXPECT_TRUE(host.started.empty());
    EXPECT_EQ(pose.aimLayer(), nullptr);
    pose.update(40);
    EXPECT_EQ(host.ticks, -1);  // nothing posed
}

TEST(TargettingPoseTest, ANewActionChangesTheAimingMotion) {
    Host host;
    TargettingPoseController pose(&host);
    pose.startForMotion("idle");
    pose.update(40);  // the current action is taken as the one aimed for
    // Nobody calls startForMotion here: the controller has to notice the change through
    // currentAction during its update, start t_walk and stop t_idle.
    host.action = {"walk_loop", 0, "walk_loop"};
    pose.update(40);
    EXPECT_EQ(host.started, (std::vector<std::string>{"t_idle", "t_walk"}));
    EXPECT_EQ(host.stopped, std::vector<std::string>{"t_idle"});
    EXPECT_EQ(pose.aimMotion(), "t_walk");
    pose.startForMotion("walk_fast");  // the same aiming motion: nothing happens
    EXPECT_EQ(host.started.size(), 2u);
}

TEST(TargettingPoseTest, ATargetObjectThatGoesAimsAtTheOrigin) {
    Host host;
    TargettingPoseController pose(&host);
    pose.startForMotion("idle");
    for (int i = 0; i < 5; ++i) pose.update(40);
    pose.setTargetJoint(7, 12);
    pose.setFlags(pose.flags() | TargettingPoseController::kTargetObject | TargettingPoseController::kOneShot);
    // The target moves off its default place straight ahead, which would give frame 10. Frame
    // 19.75, 90 degrees toward +x, therefore shows that the position was read through handle 7.
    host.targetPosition = Math::Vector{5, 1, 0, 1};
    pose.update(40);
    EXPECT_NEAR(pose.lastFrame(), 10.0f + 39.0f * 0.25f, 1e-3f);
    // One update uses up the one-shot aim: both the object flag and the one-shot flag are gone
    // afterwards.
    EXPECT_EQ(pose.flags() & (TargettingPoseController::kTargetObject | TargettingPoseController::kOneShot), 0u);
}

class Chain : public ChainJoints {
public:
    std::int32_t jointCount() const override { return std::int32_t(kinds.size()); }
    std::int32_t jointKind(std::int32_t j) const override { return kinds[std::size_t(j)]; }
    // The sway writes through this pointer into the offsets table, where the tests read it back.
    // An index outside the table gives null.
    Math::Vector* externalOffset(std::int32_t j) override {
        return j >= 0 && std::size_t(j) < offsets.size() ? &offsets[std::size_t(j)] : nullptr;
    }
    Math::Quaternion modelRotation() const override { return rotation; }
    // Joints of kind 4 are the ones the sway pushes; the kind 1 joint between them shows that
    // others are left alone. The offsets below run parallel to this list.
    std::vector<std::int32_t> kinds{4, 1, 4};
    std::vector<Math::Vector> offsets{3, Math::Vector{0, 0, 0, 0}};
    Math::Quaternion rotation;
};

// These patterns give a constant push, and the unlisted value 9 gives none. Pattern 1 varies with
// time and has its own test.
TEST(JointSwayTest, PatternsPushEveryChainJoint) {
    struct Case {
        std::uint8_t pattern;
        float x, y, z;
    } cases[] = {{0, 0.01f, 0.04f, 0}, {2, 0, -0.05f, 0.04f}, {3, 0.05f, -0.05f, 0}, {4, 0, 0.08f, 0}, {9, 0, 0, 0}};
    for (const Case& c : cases) {
        Chain chain;
        JointSway sway(&chain);
        sway.setPattern(c.pattern);
        sway.update(10000);
        for (const std::size_t j : {0u, 2u}) {
            EXPECT_FLOAT_EQ(chain.offsets[j].x, c.x) << int(c.pattern);
            EXPECT_FLOAT_EQ(chain.offsets[j].y, c.y) << int(c.pattern);
            EXPECT_FLOAT_EQ(chain.offsets[j].z, c.z) << int(c.pattern);
        }
        EXPECT_FLOAT_EQ(chain.offsets[1].y, 0.0f);  // not a chain joint
    }
}

TEST(JointSwayTest, TheSinePatternStaysWithinItsAmplitudeAndTurnsWithTheModel) {
    Chain chain;
    JointSway sway(&chain);
    sway.setPattern(1);
    float widest = 0.0f;
    for (int i = 0; i < 300; ++i) {
        // The offset is cleared before each update so that the value checked is the push of that
        // update alone.
        chain.offsets[0] = Math::Vector{0, 0, 0, 0};
        sway.update(10000);
        EXPECT_LE(std::fabs(chain.offsets[0].x), 0.08f + 1e-6f);
        EXPECT_FLOAT_EQ(chain.offsets[0].y, 0.05f);
        widest = std::fmax(widest, std::fabs(chain.offsets[0].x));
        EXPECT_LE(sway.phase(), 6.2831855f);
    }
    // The bound above would also hold for a sway that barely moves. Coming within 0.001 of the
    // 0.08 amplitude shows that the 300 steps really swing out to a peak.
    EXPECT_GT(widest, 0.079f);
    chain.rotation = Math::Quaternion::fromEuler(0, kPi / 2, 0);  // sideways becomes along z
    chain.offsets[0] = Math::Vector{0, 0, 0, 0};
    // Pattern 3 has a constant sideways push of 0.05, so after the quarter turn x must vanish and
    // z must carry the full 0.05. Its sign is left open.
    sway.setPattern(3);
    sway.update(10000);
    EXPECT_NEAR(chain.offsets[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(chain.offsets[0].z), 0.05f, 1e-6f);
    chain.offsets[0] = Math::Vector{0, 0, 0, 0};
    // Pattern 3 would set y to -0.05, so a y of 0 shows that a step of zero time pushes nothing.
    sway.update(0);
    EXPECT_FLOAT_EQ(chain.offsets[0].y, 0.0f);
}

TEST(JointSwayTest, RandomSwayPushesOnlyWhereTheSineIsLarge) {
    // A fixed seed makes the random pushes the same on each run.
    Gf::randomSeed(99);
    Chain chain;
    RandomJointSway sway(&chain);
    sway.update(10000);  // disabled
    EXPECT_FLOAT_EQ(chain.offsets[0].x, 0.0f);
    sway.setEnabled(true);
    int pushed = 0, quiet = 0;
    for (int i = 0; i < 200; ++i) {
        chain.offsets[0] = Math::Vector{0, 0, 0, 0};
        sway.update(1000);
        // The phase is read after the update, since that is the value the push just made depends
        // on. With a sine of 0.8 the push may be up to 0.24 long; at 0.4 there must be none.
        const float s = std::sin(sway.phase(0));
        const float len = std::sqrt(chain.offsets[0].x * chain.offsets[0].x + chain.offsets[0].y * chain.offsets[0].y +
                                    chain.offsets[0].z * chain.offsets[0].z);
        if (std::fabs(s) > 0.5f) {
            EXPECT_GT(len, 0.0f) << i;
            EXPECT_LE(len, 0.3f * std::fabs(s) + 1e-6f) << i;
            ++pushed;
        } else {
            EXPECT_FLOAT_EQ(len, 0.0f) << i;
            ++quiet;
        }
    }
    // Both kinds of step must have occurred, or one of the branches above would have passed
    // without checking anything.
    EXPECT_GT(pushed, 0);
    EXPECT_GT(quiet, 0);
    EXPECT_FLOAT_EQ(chain.offsets[1].x, 0.0f);
}

}  // namespace
}  // namespace vireo::animation::test
