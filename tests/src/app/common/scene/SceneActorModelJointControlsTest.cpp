// The contact lean over a test actor (its object flags, push word and turning): the push
// while the contact timer runs, the swing out, hold and return of the chest, and the states
// that stop it.
#include <app/common/scene/SceneActorModelJointControls.h>
#include <gtest/gtest.h>

#include <cmath>

#include "../animation/TestJoints.h"

namespace vireo::scene::test {
namespace {

namespace Math = ::Varn::Kiva::Engine::Math;
using animtest::TestJoints;
// A ContactLeanControl runs between two doubles: Host, which keeps what the control asks of its
// actor, and TestJoints, which keeps the chest's pose. The tests set the control's own fields in
// place of a real contact, step update one frame at a time, and read the results from the control
// and the doubles. kLimit is a tenth of pi, or 18 degrees; the swing ends at nine tenths of it.
constexpr float kLimit = 0.31415927f;

// Object flags are real bits, so the control reads back what it set, while turn stops are counted
// and the last push vector is kept. The default state 2 is one in which the lean runs.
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

// The timer falls by one per update, from 2.5 to 1.5, 0.5 and then below zero. The push survives
// that third update and is taken back by the fourth. The turn is stopped once, when the push
// begins.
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
    // Bit 11 is already set by someone else, so the control does not push, and it must not clear
    // the bit when its timer runs out.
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
    // With bit 11 clear again, the refusal in the second flag word is what holds the push back.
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
    // These flags put the control in the middle of a contact, swinging towards the side that gives
    // positive angles.
    lean.flags |= ContactLeanControl::kContact | ContactLeanControl::kSwinging | ContactLeanControl::kSide;
    lean.holdTime = 15.0f;
    int frames = 0;
    // The limit of 100 makes a swing that does not end fail the test instead of hanging it.
    while ((lean.flags & ContactLeanControl::kSwinging) && frames < 100) {
        lean.update(1.0f);
        ++frames;
    }
    EXPECT_LT(frames, 100);
    EXPECT_FLOAT_EQ(lean.angle, 0.9f * kLimit);
    // Ending the contact lets the hold run: 15 updates of one frame use up the hold time with the
    // angle unchanged.
    lean.flags &= ~ContactLeanControl::kContact;
    for (int i = 0; i < 15; ++i) lean.update(1.0f);  // the hold
    EXPECT_FLOAT_EQ(lean.angle, 0.9f * kLimit);
    lean.update(1.0f);
    // The first step back takes off 0.2 * 0.15 = 3 percent, from about 0.2827 to 0.2743.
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
    // The contact and swing flags were kept while frozen, so the swing starts with the next
    // update.
    lean.flags &= ~ContactLeanControl::kFrozen;
    lean.update(1.0f);
    EXPECT_LT(lean.angle, 0.0f);  // the side bit clear: the other way
    // Disabling drops the contact and the swing at once; the angle is checked after one more
    // update.
    lean.setEnabled(false);
    EXPECT_FALSE(lean.flags & (ContactLeanControl::kContact | ContactLeanControl::kSwinging));
    lean.update(1.0f);
    EXPECT_FLOAT_EQ(lean.angle, 0.0f);
}

}  // namespace
}  // namespace vireo::scene::test
