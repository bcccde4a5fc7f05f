// The contact lean over a test actor (its object flags, push word and turning): the push
// while the contact timer runs, the swing out, hold and return of the chest, and the states
// that stop it; the player's search for a touching party member and the contact it starts,
// over a small world of placed actors.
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
// The limit the lean angles are measured against, in radians: a full swing ends at 0.9 of it,
// about 0.2827.
constexpr float kLimit = 0.31415927f;

struct Host : SceneActorJointControlHost {
    std::int32_t motionState() const override { return state; }
    bool isPlayer() const override { return false; }
    bool objectFlag(std::int32_t bit) const override { return (flags >> bit) & 1u; }
    // Changes one bit and keeps the others, so a test can tell a flag the control set from one
    // already there. The shift allows bits 0 to 31 only.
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

// Flag 11 and the push word must go on together when the timer starts and off together when it has
// run out. The turn is stopped once, at the start, so the count is still 1 after the release.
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
    // The release takes an update of its own. The third update spends the last 0.5 of the 2.5 and
    // still leaves the push on; the fourth finds nothing left and takes it back.
    lean.update(1.0f);
    EXPECT_FALSE(host.push);
    EXPECT_FALSE(host.objectFlag(11));
    EXPECT_EQ(host.stops, 1);
}

TEST(ContactLeanTest, AFlagSetByOthersIsLeftAlone) {
    Host host;
    // With bit 11 already set the control must not claim the actor: it neither pushes nor stops
    // the turn. The second update outlasts the timer of 1.0, where a push of its own would clear
    // the flag, so the bit surviving shows that the control only clears what it set.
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
    // Clearing the flags first removes the earlier reason for refusing, so only the second flag
    // word can hold the push back now.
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
    // The swing is started by hand through the flags, without a contact partner. kSide picks the
    // positive direction; kSwinging drops by itself when the swing reaches its end.
    lean.flags |= ContactLeanControl::kContact | ContactLeanControl::kSwinging | ContactLeanControl::kSide;
    lean.holdTime = 15.0f;
    int frames = 0;
    // The bound of 100 turns a swing that never ends into a failed check instead of an endless
    // loop.
    while ((lean.flags & ContactLeanControl::kSwinging) && frames < 100) {
        lean.update(1.0f);
        ++frames;
    }
    EXPECT_LT(frames, 100);
    EXPECT_FLOAT_EQ(lean.angle, 0.9f * kLimit);
    // The hold counts down only once the contact is gone, so the flag has to be dropped before the
    // 15 updates that use up the holdTime of 15.
    lean.flags &= ~ContactLeanControl::kContact;
    for (int i = 0; i < 15; ++i) lean.update(1.0f);  // the hold
    EXPECT_FLOAT_EQ(lean.angle, 0.9f * kLimit);
    lean.update(1.0f);
    // The first step back takes off 0.2 * 0.15 = 0.03 of the angle, so 0.2827 becomes about
    // 0.2743. It comes on the 16th update after the contact, none of it during the hold.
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
    // The frozen flag outranks the other two: they stay set while nothing moves, so clearing it
    // alone lets the swing go on in the next update.
    lean.flags |= ContactLeanControl::kFrozen | ContactLeanControl::kContact | ContactLeanControl::kSwinging;
    lean.update(1.0f);
    EXPECT_FLOAT_EQ(lean.angle, 0.0f);
    lean.flags &= ~ContactLeanControl::kFrozen;
    lean.update(1.0f);
    EXPECT_LT(lean.angle, 0.0f);  // the side bit clear: the other way
    // Disabling drops the contact and the swing at once, before any update. The angle is checked
    // only after a further update, which must not swing the chest out again.
    lean.setEnabled(false);
    EXPECT_FALSE(lean.flags & (ContactLeanControl::kContact | ContactLeanControl::kSwinging));
    lean.update(1.0f);
    EXPECT_FLOAT_EQ(lean.angle, 0.0f);
}

// The player (handle 1) and the others by handle, each placed with a collision radius, a
// motion state and its own contact lean; the nearest party member within twice the player's
// radius plus its own, 2.0 up or down.
struct LeanWorld : SceneActorJointControlHost {
    // One placed actor. The lean pointer is not owned: it points at a control local to the test
    // and stays null for an actor without one.
    struct Body {
        Math::Vector at{0, 0, 0, 1};
        float radius = 0.5f;
        std::int32_t state = 0;
        bool party = true;
        ContactLeanControl* lean = nullptr;
    };
    // Handle 1 is read with at(), which throws when it is absent, so a test must place the player
    // in bodies before the first update.
    std::int32_t motionState() const override { return bodies.at(1).state; }
    bool isPlayer() const override { return player; }
    bool objectFlag(std::int32_t bit) const override { return (flags >> bit) & 1u; }
    void setObjectFlag(std::int32_t bit, bool on) override { flags = on ? flags | (1u << bit) : flags & ~(1u << bit); }
    void stopTurn() override {}
    std::uint32_t secondFlags() const override { return 0; }
    void setPushWordBit0(bool) override {}
    void handPushVector(const Math::Vector&) override {}
    Math::Quaternion rootOrientation() const override { return {}; }
    // Distance is measured on the ground plane and height is only a limit. With both radii 0.5 the
    // reach is 2 * 0.5 + 0.5 = 1.5: a member at (0.6, 0, 0.5) is 0.78 away and found, one at x =
    // 1.6 is not. Returns -1 when nobody qualifies.
    std::int32_t nearestPartyMember() const override {
        const Body& self = bodies.at(1);
        std::int32_t best = -1;
        float bestD = 0.0f;
        for (const auto& [handle, b] : bodies) {
            const float dx = b.at.x - self.at.x, dz = b.at.z - self.at.z, d = std::sqrt(dx * dx + dz * dz);
            if (handle == 1 || !b.party || std::fabs(b.at.y - self.at.y) > 2.0f) continue;
            // The comparison is strict and the map runs in handle order, so of two members equally
            // far away the lower handle wins.
            if (d < 2.0f * self.radius + b.radius && (best == -1 || d < bestD)) best = handle, bestD = d;
        }
        return best;
    }
    bool hasMoved() const override { return moved; }
    std::int32_t motionStateOf(std::int32_t h) const override { return bodies.count(h) ? bodies.at(h).state : 0; }
    ContactLeanControl* contactLeanOf(std::int32_t h) const override { return bodies.count(h) ? bodies.at(h).lean : nullptr; }
    bool hasEngineActor(std::int32_t h) const override { return bodies.count(h) != 0; }
    // Only the player is turned by yaw; the others keep an unturned matrix. For an unknown handle
    // the result is false and both outputs stay as they were.
    bool placementOf(std::int32_t h, Math::Matrix44& out, float& radius) const override {
        if (!bodies.count(h)) return false;
        out.setIdentity();
        if (h == 1) out.makeRotationY(yaw);
        out.setTranslation(bodies.at(h).at);
        radius = bodies.at(h).radius;
        return true;
    }
    void stopMove(std::int32_t h) override { stoppedMoves.push_back(h); }
    // Ids are the list's length after the insert, so the first gaze is 1 and the second 2. The
    // checks on gazeB and removedGazes depend on this numbering.
    std::int32_t addGaze(std::int32_t from, std::int32_t toward) override {
        gazes.push_back({from, toward});
        return std::int32_t(gazes.size());
    }
    // Only notes the id. The gazes list is not shortened, so an id is not given out twice.
    void removeGaze(std::int32_t, std::int32_t id) override { removedGazes.push_back(id); }
    std::map<std::int32_t, Body> bodies;
    bool player = true, moved = true;
    std::uint32_t flags = 0;
    float yaw = 0.0f;
    std::vector<std::int32_t> stoppedMoves, removedGazes;
    std::vector<std::pair<std::int32_t, std::int32_t>> gazes;
};

// Writes the notices down as text in order of arrival, so a test can compare kind, owner and
// partner in one go. overlap keeps the distance of the latest notice.
struct LeanNotices : SceneActorContactLeanListener {
    void onOverlap(std::int32_t owner, std::int32_t target, float distance) override {
        seen.push_back("overlap " + std::to_string(owner) + " " + std::to_string(target));
        overlap = distance;
    }
    void onContactEnded(std::int32_t owner, std::int32_t previous) override {
        seen.push_back("ended " + std::to_string(owner) + " " + std::to_string(previous));
    }
    std::vector<std::string> seen;
    float overlap = 0.0f;
};

// Who the moving player touches and which way both lean: the member's side of her own x
// axis (her heading turned), out of reach sideways or upward, and the states in which no
// search or no contact happens.
TEST(ContactSearchTest, TheNearestTouchingPartyMemberLeansAwayAndIsPushed) {
    constexpr std::int32_t kNobody = -1, kMember = 2;
    struct Case {
        // The rows fill these fields by position, so a field added in the middle shifts the values
        // of every row. Fields left off at the end keep their defaults, as side and memberLeans do
        // in the rows where nobody is touched.
        const char* what;
        float x, y, z;           // the member's place (the player stands at the origin)
        bool party = true;
        std::int32_t ownState = 2, memberState = 0;
        bool moved = true, player = true;
        float yaw = 0.0f;
        std::int32_t target;     // whom she touches
        int side = 0;            // +1: her chest turns positive, -1 negative (with a target)
        bool memberLeans = true;
    } cases[] = {
        {"nobody near", 3.0f, 0, 0, true, 2, 0, true, true, 0.0f, kNobody},
        {"ahead on her right", 0.6f, 0, 0.5f, true, 2, 0, true, true, 0.0f, kMember, +1},
        {"ahead on her left", -0.6f, 0, 0.5f, true, 2, 0, true, true, 0.0f, kMember, -1},
        {"turned round, the right is her left", 0.6f, 0, 0.5f, true, 2, 0, true, true, 3.1415927f, kMember, -1},
        {"beyond twice her radius and its own", 1.6f, 0, 0, true, 2, 0, true, true, 0.0f, kNobody},
        {"above the height range", 0.5f, 2.5f, 0, true, 2, 0, true, true, 0.0f, kNobody},
        {"a townsperson is no party member", 0.6f, 0, 0.5f, false, 2, 0, true, true, 0.0f, kNobody},
        {"standing still", 0.6f, 0, 0.5f, true, 0, 0, false, true, 0.0f, kNobody},
        {"pushed while standing", 0.6f, 0, 0.5f, true, 0, 0, true, true, 0.0f, kMember, +1},
        {"state 5 without moving", 0.6f, 0, 0.5f, true, 5, 0, false, true, 0.0f, kMember, +1},
        {"her state 32769 starts nothing", 0.6f, 0, 0.5f, true, 32769, 0, true, true, 0.0f, kNobody},
        {"climbing: the lean is paused", 0.6f, 0, 0.5f, true, 34, 0, true, true, 0.0f, kNobody},
        {"not the player: no search", 0.6f, 0, 0.5f, true, 2, 0, true, false, 0.0f, kNobody},
        {"a member in state 0x20000 does not lean", 0.6f, 0, 0.5f, true, 2, 0x20000, true, true, 0.0f, kMember, +1,
         false},
    };
    for (const Case& c : cases) {
        // World, joints and controls are made anew for each case, so no timer or gaze carries
        // over. The world is declared before the controls that point to it and therefore outlives
        // them.
        SCOPED_TRACE(c.what);
        LeanWorld world;
        TestJoints ownJoints({"chest_a"}), memberJoints({"chest_a"});
        ContactLeanControl lean(1, &world, &ownJoints);
        ContactLeanControl member(kMember, &world, &memberJoints);
        LeanNotices notices;
        // The listener hangs on the touched member, not on the player, yet its notices name the
        // player as owner: a contact is reported to the one being touched.
        member.listener = &notices;
        lean.setEnabled(true);
        member.setEnabled(true);
        world.bodies[1].state = c.ownState;
        world.bodies[kMember] = LeanWorld::Body{Math::Vector{c.x, c.y, c.z, 1}, 0.5f, c.memberState, c.party, &member};
        world.moved = c.moved;
        world.player = c.player;
        world.yaw = c.yaw;
        // Only the player's control is updated. Whatever the checks find changed on the member was
        // written by that control, and since nobody moves, each search sees the same distances.
        for (int i = 0; i < 3; ++i) lean.update(1.0f);
        EXPECT_EQ(lean.target, c.target);
        if (c.target == kNobody) {
            EXPECT_FALSE(lean.contactActive());
            EXPECT_FLOAT_EQ(lean.angle, 0.0f);
            EXPECT_FALSE(member.contactActive());
            // A member's state is 1 while it is free and 0 while it takes part in a contact.
            EXPECT_EQ(member.state, 1);
            EXPECT_FLOAT_EQ(member.contactTimer, 0.0f);
            EXPECT_TRUE(world.gazes.empty());
            continue;
        }
        EXPECT_TRUE(lean.contactActive());
        // Multiplying by the side folds both directions into one check: with side -1 the angle
        // must be negative for the product to be above zero.
        EXPECT_GT(lean.angle * float(c.side), 0.0f) << lean.angle;
        EXPECT_GT(ownJoints.pose("chest_a").angles.y * float(c.side), 0.0f);
        // Both heads turn to each other; she keeps the id of her own.
        ASSERT_GE(world.gazes.size(), 2u);
        // The player's gaze is added before the member's, which gives hers the id 1 that she
        // keeps.
        EXPECT_EQ(world.gazes[0], std::make_pair(1, kMember));
        EXPECT_EQ(world.gazes[1], std::make_pair(kMember, 1));
        EXPECT_EQ(lean.gazeB, 1);
        EXPECT_EQ(member.contactActive(), c.memberLeans);
        EXPECT_EQ(member.state, c.memberLeans ? 0 : 1);
        // When the member's state forbids leaning, the contact is one-sided: she leans and both
        // gazes exist, but the member is neither stopped nor pushed.
        if (!c.memberLeans) {
            EXPECT_TRUE(world.stoppedMoves.empty());
            EXPECT_FLOAT_EQ(member.contactTimer, 0.0f);
            continue;
        }
        EXPECT_EQ((member.flags & ContactLeanControl::kSide) != 0, c.side > 0);
        // Within 2.4 times her radius plus its own: stopped and pushed away from her.
        const float d = std::sqrt(c.x * c.x + c.z * c.z), reach = 2.4f * 0.5f + 0.5f;
        EXPECT_EQ(world.stoppedMoves.front(), kMember);
        // For a member at (0.6, 0, 0.5), d is 0.781 and reach 1.7, so the overlap of 0.919 gives
        // about 22.97 frames. The search reaches only 1.5, so a member it finds is always inside
        // this larger reach and the timer comes out positive.
        EXPECT_NEAR(member.contactTimer, (reach - d) / 0.04f, 1e-3f);
        // The push is 0.04 of the offset between the two, not a unit direction: 0.6 and 0.5 give
        // 0.024 and 0.02. It stays in world axes, so the row with the turned player expects the
        // same push although the side flips.
        EXPECT_NEAR(member.push.x, 0.04f * c.x, 1e-6f);
        EXPECT_NEAR(member.push.z, 0.04f * c.z, 1e-6f);
        EXPECT_FLOAT_EQ(member.push.w, 1.0f);
        ASSERT_FALSE(notices.seen.empty());
        EXPECT_EQ(notices.seen.front(), "overlap 1 2");
        EXPECT_NEAR(notices.overlap, reach - d, 1e-5f);
        EXPECT_EQ(member.target, 1);
    }
}

// The contact ends when the member is out of reach: its swing is cleared, it searches again
// and its listener hears of the end; her chest comes back.
TEST(ContactSearchTest, LeavingTheMemberEndsTheContactOnBothSides) {
    LeanWorld world;
    TestJoints ownJoints({"chest_a"}), memberJoints({"chest_a"});
    ContactLeanControl lean(1, &world, &ownJoints);
    ContactLeanControl member(2, &world, &memberJoints);
    LeanNotices notices;
    member.listener = &notices;
    lean.setEnabled(true);
    world.bodies[1].state = 2;
    // The member is placed with its control, but that control is never updated here, so its
    // contact both starts and ends through the player's updates.
    world.bodies[2] = LeanWorld::Body{Math::Vector{0.6f, 0, 0.5f, 1}, 0.5f, 0, true, &member};
    for (int i = 0; i < 30; ++i) lean.update(1.0f);
    ASSERT_EQ(lean.target, 2);
    ASSERT_TRUE(member.contactActive());
    const float leaned = lean.angle;
    EXPECT_NEAR(leaned, 0.9f * kLimit, 1e-5f);  // held at the end of the swing while she touches it
    // Touching on, the contact starts again: her earlier gaze is taken back.
    ASSERT_FALSE(world.removedGazes.empty());
    EXPECT_EQ(world.removedGazes.front(), 1);
    // 4.0 is well beyond the search reach of 1.5, so the next search finds nobody.
    world.bodies[2].at = Math::Vector{4.0f, 0, 0, 1};
    lean.update(1.0f);
    lean.update(1.0f);  // one of the two frames is not swinging: it searches
    EXPECT_EQ(lean.target, -1);
    EXPECT_FALSE(lean.contactActive());
    EXPECT_FALSE(member.contactActive());
    EXPECT_EQ(member.state, 1);
    EXPECT_EQ(notices.seen.back(), "ended 1 2");
    // The angle must be on its way back but not yet at zero. At the 0.97 a step checked in the
    // lean test, half is passed after 23 steps (0.97^23 is about 0.496), which leaves room in the
    // 60 updates for the hold before it.
    for (int i = 0; i < 60; ++i) lean.update(1.0f);
    EXPECT_LT(lean.angle, leaned * 0.5f);
    EXPECT_GT(lean.angle, 0.0f);
}

// A host with four pairs of physics and constraint joints. A joint's handle is its index in names,
// with each physics joint directly before its constraint joint.
struct PairHost : GroundJointPairHost {
    bool hasActor() const override { return true; }
    bool everyFrame() const override { return always; }
    std::uint8_t updateClass() const override { return updateClassByte; }
    // Spreads the work over frames: a slot has its turn once in every interval frames, and
    // different slots can fall on different ones. The interval must not be zero, as it is a
    // divisor.
    bool turnFrame(std::uint32_t slot, std::int32_t interval) const override {
        return (frame + slot) % std::uint32_t(interval) == 0;
    }
    std::uint32_t frameCount() const override { return 2; }
    std::int32_t findJoint(const char* name) const override {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return std::int32_t(i);
        return -1;
    }
    // Each joint stands at x equal to its own index and at height 1, so the x of a placed matrix
    // tells which joint it was taken from.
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
    // Hits straight below the start whatever the direction asked for. The normal has length 1,
    // since its parts are the sine and cosine of one angle, and the counter shows how often the
    // control really cast.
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
    // The four physics joints are marked as driven on construction, before any update; the
    // constraint joints are only read.
    EXPECT_EQ(host.driven.size(), 4u);
    // The offset is smoothed, so it nears 0.5 over many updates instead of jumping there. With
    // everyFrame true, each of the 60 updates casts one ray per pair: 60 * 4 = 240.
    for (int i = 0; i < 60; ++i) pairs.update(1.0f);
    EXPECT_EQ(ground.casts, 240);
    for (int p = 0; p < 4; ++p) EXPECT_NEAR(pairs.smoothedOffset(p), 0.5f, 1e-3f) << p;
    const std::int32_t leftFront = host.findJoint("L_physics_glF");
    ASSERT_EQ(host.placed.count(leftFront), 1u);
    const Math::Matrix44& m = host.placed[leftFront];
    EXPECT_NEAR(m[3].y, 0.5f, 1e-3f);
    // The expected x is 1, the index of the constraint joint, and not 0, the physics joint's own:
    // the place comes from the partner and only the height from the ground.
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
    // Any ten frames in a row hold exactly one turn for a slot, so 30 frames give each of the four
    // pairs three rays, whichever slot the control passes.
    for (host.frame = 0; host.frame < 30; ++host.frame) pairs.update(1.0f);
    EXPECT_EQ(ground.casts, 3 * 4);
    // The loop leaves the frame at 30, again a turn for a slot divisible by ten, and still no ray
    // may be added while the control is disabled.
    pairs.enabled = false;
    pairs.update(1.0f);
    EXPECT_EQ(ground.casts, 12);
    PairHost partial;
    partial.names = {"L_physics_glF", "L_const_glR", "R_const_glF"};  // the right rear pair has neither
    EXPECT_FALSE(GroundJointPairControl::wanted(partial));
}

}  // namespace
}  // namespace vireo::scene::test
