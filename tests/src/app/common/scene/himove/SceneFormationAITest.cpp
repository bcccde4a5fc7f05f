// The formation's follow slots, waits and tuning around a leader, with seeded random draws.
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsMove.h>
#include <app/common/scene/himove/SceneFieldPathEntries.h>
#include <app/common/scene/himove/SceneFormationAI.h>
#include <app/common/scene/himove/SceneObjectHiMoveControlOnGround.h>
#include <util/lib_gf/ProgramRandom.h>

#include <app/common/scene/himove/Unit/SceneObjectHiMoveUnitTargetMove.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HiMoveFixture.h"
#include "KvqWriter.h"

namespace vireo::scene::test {
namespace {

namespace api = ::vireo::scene::api;

// The field services take the address of a plain function, which cannot capture the fixture, so
// the answer lives in a global. SetUp puts it back to true because a test may leave it false.
bool gMayAct = true;
bool mayAct() { return gMayAct; }

class FormationTest : public HiMoveTest {
protected:
    // The member stands 5 along +x from a leader at the origin, so the direction from leader to
    // member is (1, 0), which the slot tests measure against. The seed makes the random draws
    // repeat from run to run.
    void SetUp() override {
        HiMoveTest::SetUp();
        gMayAct = true;
        setFormationFieldServices({&mayAct, nullptr});
        member_ = makeActor("member", {5.0f, 0.0f, 0.0f, 1.0f});
        Gf::randomSeedAll(11);
    }
    void TearDown() override {
        setFormationFieldServices({});
        HiMoveTest::TearDown();
    }
    // The object is looked up by its id at each call, so no pointer is kept between steps.
    SceneObject* owner() { return scene_->findObject(member_); }
    std::int32_t member_ = -1;
    const Vector leader_{0.0f, 0.0f, 0.0f, 1.0f};
};

// Each of the 300 rounds uses a new AI, so every sample is a first pick. With the member's radius
// of 0.5 the distance runs from 3.5 to 10.0, and with short distances from 1.5 to 8.0. The last
// two checks keep a constant distance from passing: some draw must fall below 4.5 and some above
// 8.5, each less 2.0 when shortened.
TEST_F(FormationTest, TheFollowDistanceStaysWithinItsBoundsWithAndWithoutShortDistances) {
    for (bool shortened : {false, true}) {
        float lowest = 100.0f, highest = 0.0f;
        for (int i = 0; i < 300; ++i) {
            SceneFormationAI ai;
            if (shortened) ai.enableShortDistances();
            ai.init(*actor(member_), leader_);
            EXPECT_NE(0u, ai.flags & SceneFormationAI::kInitialised);
            ai.pickFollowSlot(owner(), leader_);
            lowest = std::fmin(lowest, ai.followDistance);
            highest = std::fmax(highest, ai.followDistance);
        }
        const float drop = shortened ? 2.0f : 0.0f;
        EXPECT_GE(lowest, 3.0f + 0.5f - drop) << shortened;  // minimum + radius
        EXPECT_LE(highest, 3.0f + 6.5f + 0.5f - drop) << shortened;
        EXPECT_LT(lowest, 4.5f - drop) << shortened;  // the draws spread over the range
        EXPECT_GT(highest, 8.5f - drop) << shortened;
    }
}

// Picks are counted per update. The first three leave the member following; the fourth turns into
// a wait, unless short distances are on or the field says that members may not act. The two
// exceptions are tested one at a time, so each is shown to be enough by itself.
TEST_F(FormationTest, TheFourthPickOfAnUpdateStartsAWaitOnlyWhileWaitsMayStart) {
    struct Case {
        bool shortened, mayAct;
        std::int8_t fourth;
    } cases[] = {{false, true, SceneFormationAI::kWaiting},
                 {true, true, SceneFormationAI::kFollowing},
                 {false, false, SceneFormationAI::kFollowing}};
    for (const Case& k : cases) {
        gMayAct = k.mayAct;
        SceneFormationAI ai;
        if (k.shortened) ai.enableShortDistances();
        ai.init(*actor(member_), leader_);
        // This starts the pick count at zero; the limit of three holds only between two such
        // calls.
        ai.beginUpdate();
        for (int i = 0; i < 3; ++i) {
            ai.pickFollowSlot(owner(), leader_);
            EXPECT_EQ(SceneFormationAI::kFollowing, ai.activity);
        }
        ai.pickFollowSlot(owner(), leader_);
        EXPECT_EQ(k.fourth, ai.activity) << k.shortened << k.mayAct;
        if (k.fourth == SceneFormationAI::kWaiting) {
            EXPECT_GE(ai.activityTime, 3.0f);  // wait base + 2.0 + up to the range
            EXPECT_LE(ai.activityTime, 4.0f);
        }
        ai.beginUpdate();  // a new update counts again
        // This pick also ends the wait of the first case: a pick within the limit puts the
        // activity back to following.
        ai.pickFollowSlot(owner(), leader_);
        EXPECT_EQ(SceneFormationAI::kFollowing, ai.activity);
    }
}

// The pick is repeated 200 times and still stays within 0.5 radians of +x, so each turn starts
// from the member's present direction and not from the previous slot. Turns that added up would
// soon leave the range, where slotX is at least cos(0.5), about 0.878.
TEST_F(FormationTest, ASlotPointsFromTheLeaderToTheMemberAndTurnsOnlyAFewDegrees) {
    SceneFormationAI ai;
    ai.init(*actor(member_), leader_);
    for (int i = 0; i < 200; ++i) {
        ai.beginUpdate();
        ai.pickFollowSlot(owner(), leader_);
        EXPECT_NEAR(1.0f, ai.slotX * ai.slotX + ai.slotZ * ai.slotZ, 1e-4f);
        // From +x a pick turns at most 0.3 + 0.2 radians; without walls both rooms are equal
        // and the drawn angle is kept.
        EXPECT_GE(ai.slotX, std::cos(0.5f) - 1e-4f);
        EXPECT_GE(ai.speedFactor, 0.7f - 1e-4f);
        EXPECT_LE(ai.speedFactor, 1.0f + 1e-4f);
    }
    // The 7 is a marker: with equal room on both sides chooseTurnSide returns false and leaves the
    // caller's value alone, so a caller must have its own angle in place before the call.
    float side = 7.0f;
    EXPECT_FALSE(ai.chooseTurnSide(*actor(member_), leader_, {0.0f, 0.0f, 1.0f, 0.0f}, &side));
    EXPECT_EQ(7.0f, side);
    EXPECT_TRUE(ai.isPathClear(*actor(member_), leader_, {1.0f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(FormationTest, WaitChancesAndTheTuningDefaults) {
    SceneFormationAI ai;
    EXPECT_EQ(100, ai.param.nearWaitChance);
    EXPECT_EQ(87, ai.param.followWaitChance);
    EXPECT_EQ(97, ai.param.farWaitChance);
    EXPECT_EQ(5, ai.param.lookRatio);
    EXPECT_FLOAT_EQ(8.0f, ai.param.engageDistance);
    EXPECT_FLOAT_EQ(1.5f, ai.param.nearDistance);
    // The chance is not a plain percentage. 100 hits on every draw and 0 on none, but 99 hits only
    // about 100 times in 1000. The bounds of 50 and 160 leave room for the spread of the draws.
    std::int32_t hits100 = 0, hits0 = 0, hits99 = 0;
    for (int i = 0; i < 1000; ++i) {
        hits100 += SceneFormationAI::chanceHits(100);
        hits0 += SceneFormationAI::chanceHits(0);
        hits99 += SceneFormationAI::chanceHits(99);  // 1 in 10
    }
    EXPECT_EQ(1000, hits100);
    EXPECT_EQ(0, hits0);
    EXPECT_GT(hits99, 50);
    EXPECT_LT(hits99, 160);
}

// Flags fall into two groups here. The configuration bits (guard point, watch player, chase
// player) and the initialised bit survive a reset, while the near wait, alert and roaming bits are
// progress and are dropped. The leader counts as visible again after the reset, although the bit
// was cleared by hand before.
TEST_F(FormationTest, ResetKeepsTheConfigurationAndTheGuardRadiusIsAtLeastTen) {
    SceneFormationAI ai;
    ai.enableGuardPoint();
    ai.enableWatchPlayer();
    ai.setChasePlayer(true);
    ai.flags |= SceneFormationAI::kNearWaitStarted | SceneFormationAI::kAlertSent | SceneFormationAI::kRoaming;
    ai.flags &= ~SceneFormationAI::kLeaderVisible;
    ai.init(*actor(member_), leader_);
    // A look is started so that the AI is not idle already when reset has to make it so.
    ai.startLook(actor(member_));
    EXPECT_EQ(SceneFormationAI::kLooking, ai.activity);
    ai.reset();
    EXPECT_EQ(SceneFormationAI::kIdle, ai.activity);
    const std::uint32_t kept = SceneFormationAI::kGuardPoint | SceneFormationAI::kWatchPlayer |
                               SceneFormationAI::kChasePlayer | SceneFormationAI::kInitialised |
                               SceneFormationAI::kLeaderVisible;
    // The mask names the five bits that must be set and the three that must be clear; other bits
    // are not compared.
    EXPECT_EQ(kept, ai.flags & (kept | SceneFormationAI::kNearWaitStarted | SceneFormationAI::kAlertSent |
                                SceneFormationAI::kRoaming));
    EXPECT_FLOAT_EQ(1.0f, ai.radius);
    // The fourth component carries the radius into the call. A radius of 4 is raised to 10 and 12
    // is kept, and the stored point gets w = 1 again, so it can be used as a position.
    ai.setGuardPoint({1.0f, 2.0f, 3.0f, 4.0f});
    EXPECT_FLOAT_EQ(10.0f, ai.guardRadius);
    ai.setGuardPoint({1.0f, 2.0f, 3.0f, 12.0f});
    EXPECT_FLOAT_EQ(12.0f, ai.guardRadius);
    EXPECT_FLOAT_EQ(1.0f, ai.guardPoint.w);
    FixedName n;
    // An action name holds 15 characters. The 21 characters given here are cut after
    // "z_attack_far_to" rather than refused.
    copyActionName(&n, "z_attack_far_too_long");
    EXPECT_EQ(std::string("z_attack_far_to"), n.c_str());
}

// A control whose target object is the leader.
class LeaderControl : public SceneObjectTargetMove {
public:
    void getTargetObject(std::int32_t* out) const override { *out = leader; }
    // Without an assignment the target stays -1, which the roaming tests use as a member that has
    // no leader.
    std::int32_t leader = -1;
};

TEST_F(FormationTest, MembersHoldStillWhileSceneFlagFiveOrSixIsSet) {
    LeaderControl control;
    control.leader = makeActor("leader", {0.0f, 0.0f, 0.0f, 1.0f});
    SceneFormationAI ai;
    for (std::int32_t flag : {5, 6}) {
        scene_->setFlag(flag, 1);
        // The move type starts at 2 so that the 0 expected below must come from the update. The
        // update returns true to say that the member holds its place, and the unset initialised
        // bit shows that it left before the AI was set up, although a leader was there to follow.
        hiMoveSetActorMoveType(*actor(member_), 2);
        EXPECT_TRUE(ai.update(owner(), &control)) << flag;
        EXPECT_EQ(0, hiMoveActorMoveType(*actor(member_))) << flag;
        EXPECT_EQ(0u, ai.flags & SceneFormationAI::kInitialised);  // nothing else ran
        scene_->setFlag(flag, 0);
    }
    // Without the flags the first update meets the leader: the AI starts and asks for a new plan.
    ai.update(owner(), &control);
    EXPECT_NE(0u, ai.flags & SceneFormationAI::kInitialised);
    EXPECT_NE(0u, control.flags & SceneObjectTargetMove::kRebegin);
    EXPECT_NE(SceneFormationAI::kIdle, ai.activity);
}

// The line casts the formation asks for, answered with a hit on a shape of one group.
struct LineCast {
    float from[3], to[3];
    std::uint32_t mask;
};
std::vector<LineCast> gLineCasts;
// The group decides the answer of answerLine: a negative value reports no hit and leaves the
// result untouched, any other value reports a hit on a shape of that group. Each cast is recorded
// before that choice, so misses are counted too.
std::int32_t gLineHitGroup = -1;  // -1: nothing is hit
bool answerLine(const float* from, const float* to, std::uint32_t mask, LayoutRayHit* out) {
    gLineCasts.push_back({{from[0], from[1], from[2]}, {to[0], to[1], to[2]}, mask});
    if (gLineHitGroup < 0) return false;
    *out = LayoutRayHit{};
    out->collisionGroup = gLineHitGroup;
    return true;
}

// Now and then a line from one unit above the member toward the leader, 10 long, under the
// leader's group and 0x40004: the leader stays seen while the line ends on its group; the
// update that loses it asks for a new plan; an unknown group casts nothing.
TEST_F(FormationTest, TheLineTestSeesTheLeaderOnlyThroughItsOwnCollisionGroup) {
    castLinesWith(&answerLine);
    struct Case {
        const char* what;
        std::int32_t leaderGroup, hitGroup;
        bool seen, casts;
    } cases[] = {{"the line ends on the leader", 7, 7, true, true},
                 {"a wall is in between", 7, 2, false, true},
                 {"nothing within reach", 7, -1, false, true},
                 {"the leader's group is unknown", -1, 7, true, false}};
    for (const Case& c : cases) {
        LeaderControl control;
        control.leader = makeActor("leader", {0.0f, 0.0f, 0.0f, 1.0f});
        actor(control.leader)->actorCollisionGroup = c.leaderGroup;
        gLineHitGroup = c.hitGroup;
        gLineCasts.clear();
        // Seeding again for each case gives every case the same sequence of draws, so they differ
        // only in the two groups.
        Gf::randomSeedAll(11);
        SceneFormationAI ai;
        ai.init(*actor(member_), leader_);
        ASSERT_NE(0u, ai.flags & SceneFormationAI::kLeaderVisible) << c.what;
        bool lostOnce = false;
        for (int i = 0; i < 200; ++i) {
            const bool before = (ai.flags & SceneFormationAI::kLeaderVisible) != 0;
            const std::size_t casts = gLineCasts.size();
            // The control's flags are cleared before each update, so a rebegin bit found
            // afterwards was set by that very update and is not left over from the first one.
            control.flags = 0;
            ai.update(owner(), &control);
            const bool now = (ai.flags & SceneFormationAI::kLeaderVisible) != 0;
            if (before && !now) {
                // The number of casts is taken before the update; exactly one more afterwards ties
                // the loss of sight to a single cast made in the same update.
                EXPECT_EQ(casts + 1, gLineCasts.size()) << c.what << ": sight is lost only by a cast";
                EXPECT_NE(0u, control.flags & SceneObjectTargetMove::kRebegin) << c.what;
                lostOnce = true;
            }
        }
        EXPECT_EQ(c.seen, (ai.flags & SceneFormationAI::kLeaderVisible) != 0) << c.what;
        EXPECT_EQ(!c.seen, lostOnce) << c.what;
        // With an unknown group there is no recorded line, and front() below must not be called on
        // an empty list.
        if (!c.casts) {
            EXPECT_TRUE(gLineCasts.empty()) << c.what;
            continue;
        }
        // About one update in ten casts.
        EXPECT_GE(gLineCasts.size(), 8u) << c.what;
        EXPECT_LE(gLineCasts.size(), 40u) << c.what;
        const LineCast& l = gLineCasts.front();
        // The leader's group number is used as a bit position: group 7 gives 1 << 7, or 0x80, and
        // the whole mask is 0x40084.
        EXPECT_EQ((1u << 7) | 0x40004u, l.mask) << c.what;
        EXPECT_FLOAT_EQ(5.0f, l.from[0]);
        EXPECT_FLOAT_EQ(1.0f, l.from[1]);
        const float dx = l.to[0] - l.from[0], dy = l.to[1] - l.from[1], dz = l.to[2] - l.from[2];
        EXPECT_NEAR(10.0f, std::sqrt(dx * dx + dy * dy + dz * dz), 1e-4f) << c.what;
        EXPECT_LT(dx, -9.0f) << c.what << ": toward the leader";
    }
}

TEST_F(FormationTest, ANearWaitChanceOfAHundredWaitsAtOnceAndOnlyOnceUntilTheMemberLeaves) {
    LeaderControl control;
    control.leader = makeActor("leader", {0.0f, 0.0f, 0.0f, 1.0f});
    place(member_, {1.0f, 0.0f, 0.0f, 1.0f});  // within near distance + radius = 2.0
    SceneFormationAI ai;
    // The member is 1.0 away, within 2.0, and the default near wait chance is 100, so the first
    // update has to wait whatever is drawn.
    ai.update(owner(), &control);
    EXPECT_EQ(SceneFormationAI::kWaiting, ai.activity);
    EXPECT_NE(0u, ai.flags & SceneFormationAI::kNearWaitStarted);
    // The wait runs out; while the member stays near no new near wait starts.
    ai.activityTimer = 100.0f;
    ai.param.lookRatio = 0;
    ai.update(owner(), &control);
    EXPECT_NE(SceneFormationAI::kWaiting, ai.activity);
    EXPECT_EQ(1, ai.param.lookRatio);  // a wait that ends with look ratio 0 sets it to 1
    EXPECT_EQ(0u, ai.flags & SceneFormationAI::kNearWaitStarted);  // cleared when the wait ends
    // The bit and the activity are set by hand, because the end of the wait cleared them and the
    // distance rule needs the bit set. The limit is 2.0 + 0.5 = 2.5, so 2.4 keeps the bit and 2.6
    // clears it. This gap stops a member at the edge from starting one near wait after another.
    ai.flags |= SceneFormationAI::kNearWaitStarted;
    ai.activity = SceneFormationAI::kFollowing;
    place(member_, {2.4f, 0.0f, 0.0f, 1.0f});  // not more than 0.5 farther out: the bit stays
    ai.update(owner(), &control);
    EXPECT_NE(0u, ai.flags & SceneFormationAI::kNearWaitStarted);
    place(member_, {2.6f, 0.0f, 0.0f, 1.0f});
    ai.update(owner(), &control);
    EXPECT_EQ(0u, ai.flags & SceneFormationAI::kNearWaitStarted);
}

// State 1 asks for a search and state 2 waits for its answer. No search can succeed here, so each
// failure leads back to 1 and the states alternate. The update returns false throughout, so a
// missing leader does not make the member hold still.
TEST_F(FormationTest, AnEnemyWithoutALeaderRoamsAndAFailedSearchRegistersAgain) {
    LeaderControl control;
    owner()->setRole(SceneObject::kRoleEnemy);
    SceneFormationAI ai;
    std::vector<std::int32_t> states;
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(ai.update(owner(), &control));
        states.push_back(ai.roamStates[0]);
    }
    EXPECT_NE(0u, ai.flags & SceneFormationAI::kRoaming);
    EXPECT_EQ((std::vector<std::int32_t>{1, 2, 1, 2, 1}), states);
    // A member of another role without a leader is left to the move part.
    SceneFormationAI other;
    owner()->setRole(0);
    EXPECT_FALSE(other.update(owner(), &control));
    EXPECT_EQ(0u, other.flags & SceneFormationAI::kRoaming);
}

// The field's path-search entries as the roam sees them: requests are recorded and a query
// answers once the test lets the search finish.
struct RoamEntries {
    std::vector<std::string> requested, released;
    Vector origin, direction;
    float distance = 0.0f;
    // Queries are counted twice, once in all and once for those made with release set, so that a
    // test can compare the two counts.
    std::int32_t queries = 0, releasingQueries = 0;
    bool finished = false, found = false;
    Vector destination{0.0f, 0.0f, 0.0f, 1.0f};
};
// The service lambdas capture nothing and find the recording through this pointer, so it has to be
// set for as long as they are installed.
RoamEntries* gRoam = nullptr;

float roamFloat(std::int32_t index) { return index == 78 ? 3.0f : 0.0f; }

class FormationRoamTest : public FormationTest {
protected:
    void SetUp() override {
        FormationTest::SetUp();
        gRoam = &entries_;
        FieldPathEntryServices s;
        s.requestEntry = [](const FixedName& key, const Vector& origin, const Vector& direction, float distance) {
            gRoam->requested.push_back(key.c_str());
            gRoam->origin = origin, gRoam->direction = direction, gRoam->distance = distance;
            return true;
        };
        s.query = [](const FixedName&, SceneObject*, bool release, FieldPathEntryAnswer* out) {
            ++gRoam->queries;
            gRoam->releasingQueries += release;
            // An unfinished search returns false without writing the answer. A finished one
            // returns true even when it found nothing, and the caller must look at found to tell
            // these apart.
            if (!gRoam->finished) return false;
            out->found = gRoam->found;
            out->destination = gRoam->destination;
            return true;
        };
        s.release = [](const FixedName& key) { gRoam->released.push_back(key.c_str()); };
        setFieldPathEntryServices(s);
        setFormationFieldServices({&mayAct, nullptr, &roamFloat});
        owner()->setRole(SceneObject::kRoleEnemy);
    }
    void TearDown() override {
        // The services go first, then the pointer they read; in the other order a late call would
        // dereference null.
        setFieldPathEntryServices({});
        gRoam = nullptr;
        FormationTest::TearDown();
    }
    RoamEntries entries_;
};

// The seven updates go through the states 1, 2, 2, 1, 2, 3 and 4: anchor, request, still
// searching, finished with nothing, request again, found, walking. One update takes one step, so a
// change that merges two steps will shift the expectations below.
TEST_F(FormationRoamTest, ARoamAsksForADestinationTenAwayAndHeadsThereOnceFound) {
    LeaderControl control;
    SceneFormationAI ai;
    ai.update(owner(), &control);  // the anchor: where the member stands
    ai.update(owner(), &control);
    ASSERT_EQ(std::vector<std::string>{"member_XX"}, entries_.requested);
    EXPECT_EQ(2, ai.roamStates[0]);
    EXPECT_FLOAT_EQ(5.0f, entries_.origin.x);
    EXPECT_FLOAT_EQ(10.0f, entries_.distance);
    EXPECT_FLOAT_EQ(0.0f, entries_.direction.y);
    EXPECT_NEAR(1.0f, std::hypot(entries_.direction.x, entries_.direction.z), 1e-5f);
    // Running: the roam waits in state 2; finished without a destination: it asks again.
    ai.update(owner(), &control);
    EXPECT_EQ(2, ai.roamStates[0]);
    entries_.finished = true;
    ai.update(owner(), &control);
    EXPECT_EQ(1, ai.roamStates[0]);
    ai.update(owner(), &control);
    EXPECT_EQ(2u, entries_.requested.size());
    // Found: the destination is the move target, the key is given up and the walk starts.
    entries_.found = true;
    entries_.destination = Vector(20.0f, 0.0f, 3.0f, 1.0f);
    ai.update(owner(), &control);
    EXPECT_EQ(3, ai.roamStates[0]);  // a roam of 3 s (field float 78)
    EXPECT_TRUE(ai.pathKey.isEmpty());
    EXPECT_FLOAT_EQ(20.0f, ai.roamDestination.x);
    EXPECT_FLOAT_EQ(3.0f, ai.roamDestination.z);
    EXPECT_FLOAT_EQ(3.0f, ai.roamDuration);
    EXPECT_EQ(entries_.queries, entries_.releasingQueries);  // every query releases a finished one
    // The query gives back a finished entry by itself, so the AI must not call release for it as
    // well; release is for a request that is dropped while still pending.
    EXPECT_TRUE(entries_.released.empty());
    ai.update(owner(), &control);
    EXPECT_EQ(4, ai.roamStates[0]);
}

// The AI owns its pending entry. reset gives back the first one, and the end of the inner scope
// destroys the AI and gives back the second, which is why the same key is listed twice. Without
// this an entry would outlive the member that asked for it.
TEST_F(FormationRoamTest, APendingRoamRequestIsGivenBackWhenTheMemberStartsOverOrGoes) {
    LeaderControl control;
    {
        SceneFormationAI ai;
        ai.update(owner(), &control);
        ai.update(owner(), &control);
        ASSERT_EQ(2, ai.roamStates[0]);
        ai.reset();  // starting over registers under the same key: the old one goes first
        EXPECT_EQ(std::vector<std::string>{"member_XX"}, entries_.released);
        EXPECT_TRUE(ai.pathKey.isEmpty());
        ai.update(owner(), &control);
        ai.update(owner(), &control);
        ASSERT_EQ(2, ai.roamStates[0]);
    }
    EXPECT_EQ((std::vector<std::string>{"member_XX", "member_XX"}), entries_.released);
}

// The leader is 40 away from a guard point of radius 10, so it is outside. The member may stand
// within 6.5 of the point: at 8 it walks backward with move type 1, at 6 it stops. The area itself
// ends at 10.5, so at 12 the member is outside and runs back with move type 2. The update returns
// false while the member moves and true while it stands.
TEST_F(FormationTest, WithTheLeaderOutsideTheGuardAreaTheMemberBacksToTheGuardPointAndFacesTheLeader) {
    LeaderControl control;
    control.leader = makeActor("leader", {40.0f, 0.0f, 0.0f, 1.0f});
    SceneFormationAI ai;
    ai.enableGuardPoint();
    ai.setGuardPoint({0.0f, 0.0f, 0.0f, 10.0f});  // the area: radius + 10; standing within 6 + radius
    place(member_, {8.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_FALSE(ai.update(owner(), &control));
    EXPECT_NE(0u, ai.flags & SceneFormationAI::kLeaderOutside);
    EXPECT_EQ(0u, ai.flags & SceneFormationAI::kReturning);
    EXPECT_EQ(1, control.styleValues[2]);  // walking backward
    EXPECT_EQ(1, hiMoveActorMoveType(*actor(member_)));
    place(member_, {6.0f, 0.0f, 0.0f, 1.0f});  // within max(10 - 4, 1) + 0.5
    EXPECT_TRUE(ai.update(owner(), &control));
    EXPECT_EQ(0, control.styleValues[2]);
    EXPECT_EQ(0, hiMoveActorMoveType(*actor(member_)));
    // A member found outside the area runs back and stands once inside.
    place(member_, {12.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_FALSE(ai.update(owner(), &control));
    EXPECT_NE(0u, ai.flags & SceneFormationAI::kReturning);
    EXPECT_EQ(2, hiMoveActorMoveType(*actor(member_)));
    place(member_, {3.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_TRUE(ai.update(owner(), &control));
    EXPECT_NE(0u, ai.flags & SceneFormationAI::kStanding);
}

// The player's place is a global because the service is a plain function; the test moves the
// player by writing to it.
Vector gPlayer{0.0f, 0.0f, 0.0f, 1.0f};
bool playerAt(Vector* out) {
    *out = gPlayer;
    return true;
}

TEST_F(FormationTest, PlayerWatchingEndsAtOnceWhenThePlayerComesTowardTheMember) {
    setFormationFieldServices({&mayAct, nullptr, nullptr, &playerAt});
    LeaderControl control;
    control.leader = makeActor("leader", {0.0f, 0.0f, 20.0f, 1.0f});
    SceneFormationAI ai;
    ai.enableWatchPlayer();
    place(member_, {5.0f, 0.0f, 0.0f, 1.0f});
    gPlayer = Vector(-5.0f, 0.0f, 0.0f, 1.0f);
    ai.update(owner(), &control);  // the player's position is stored
    EXPECT_NE(0u, ai.flags & SceneFormationAI::kPlayerStored);
    // Watching is forced by setting the standing bit, so that the test does not depend on a random
    // start.
    ai.flags |= SceneFormationAI::kStanding;  // watching
    actor(member_)->actionController->setStateCode(4);      // no random end for this kind
    struct Case {
        float playerX;
        // The member stands at x = 5. The player goes from -5 to -6 and on to -7, which widens the
        // distance from 10 to 12, and then back to -6, which narrows it to 11. The place -6
        // appears with both results, so the direction of the step decides and not the distance.
        bool stillWatching;
    } cases[] = {{-6.0f, true}, {-7.0f, true}, {-6.0f, false}};  // away, away, then toward
    for (const Case& k : cases) {
        // The stored place is set to the player's last one, so each case compares exactly one
        // step.
        ai.storedPlayer = gPlayer;
        gPlayer = Vector(k.playerX, 0.0f, 0.0f, 1.0f);
        const bool held = ai.update(owner(), &control);
        EXPECT_EQ(k.stillWatching, held) << k.playerX;
        EXPECT_EQ(k.stillWatching, (ai.flags & SceneFormationAI::kStanding) != 0) << k.playerX;
        if (k.stillWatching) {
            EXPECT_EQ(0, hiMoveActorMoveType(*actor(member_)));
        }
    }
}

// The slot line runs along x. Only a step with a part along the line and a part across it moves
// the slot: (0.5, 0.5) and (0.5, 0.3) do, while a step purely along or purely across does not. One
// nudge turns the slot by at most 0.25 radians, so slotZ stays within about 0.247.
TEST_F(FormationTest, ALeaderWalkingAcrossTheSlotLineNudgesTheSlot) {
    LeaderControl control;
    control.leader = makeActor("leader", {0.0f, 0.0f, 0.0f, 1.0f});
    SceneFormationAI ai;
    ai.update(owner(), &control);
    ASSERT_EQ(SceneFormationAI::kFollowing, ai.activity);
    struct Case {
        float dx, dz;
        bool nudged;
    } cases[] = {{0.5f, 0.5f, true}, {0.5f, 0.0f, false}, {0.0f, 0.5f, false}, {0.5f, 0.3f, true}};
    // The leader's place adds up over the cases, because each step is measured from where the
    // leader stood in the update before.
    float lx = 0.0f, lz = 0.0f;
    for (const Case& k : cases) {
        // The slot is put back on +x for each case, so a slotZ other than 0 can only come from the
        // nudge of this update.
        ai.slotX = 1.0f;
        ai.slotZ = 0.0f;
        ai.followDistance = 30.0f;  // far from the slot point: no new pick
        ai.decisionTimer = 0.0f;
        lx += k.dx;
        lz += k.dz;
        place(control.leader, {lx, 0.0f, lz, 1.0f});
        ai.update(owner(), &control);
        ASSERT_EQ(SceneFormationAI::kFollowing, ai.activity);
        EXPECT_EQ(k.nudged, ai.slotZ != 0.0f) << k.dx << "," << k.dz;
        EXPECT_LE(std::fabs(ai.slotZ), std::sin(0.25f) + 1e-5f);
    }
}

// The formation is reached here through the public script calls: parameter 0 of mode 6 names the
// leader and parameter 44 is the move type. The follow distance of at least 3.5 (3.0 + 0.5) shows
// that a slot was really picked. The ground pointer is used again after the second run, so the
// test also relies on a new move type keeping the same move part.
TEST_F(FormationTest, AGroundMemberOfMoveTypeOneFollowsItsLeaderInFormation) {
    const std::int32_t leader = makeActor("leader", {0.0f, 0.0f, 0.0f, 1.0f});
    api::SetObjectHiMoveMode(member_, 6);
    api::SetObjectHiMoveParam(member_, 6, 0, HiMoveParamValue::ofName(name("leader")));
    api::SetObjectHiMoveParam(member_, 6, 44, HiMoveParamValue::ofInt(1));
    run();
    auto* c = control<SceneObjectHiMoveControlOnGroundTarget>(member_);
    ASSERT_NE(nullptr, c);
    auto* ground = dynamic_cast<SceneObjectHiMoveGround*>(c->getMovePart());
    ASSERT_NE(nullptr, ground);
    for (int i = 0; i < 6; ++i) frame();
    std::int32_t target = -1;
    c->getTargetObject(&target);
    EXPECT_EQ(leader, target);
    EXPECT_NE(0u, ground->formation().flags & SceneFormationAI::kInitialised);
    EXPECT_GE(ground->formation().followDistance, 3.5f);
    // Setting the move type again starts the AI over but keeps it initialised.
    api::SetObjectHiMoveParam(member_, 6, 44, HiMoveParamValue::ofInt(4));
    run();
    EXPECT_EQ(SceneFormationAI::kIdle, ground->formation().activity);
    EXPECT_NE(0u, ground->formation().flags & SceneFormationAI::kInitialised);
}

// The demo sheet of name with rows added, written with the sheet writer and added under the
// registry's schema.
void addDemoSheet(const char* name, const std::string& rows) {
    std::ifstream in(std::string(DEMO_SHEETS) + "/" + name + ".txt");
    std::stringstream text;
    text << in.rdbuf();
    pack::KvqSheet sheet;
    std::string error;
    ASSERT_TRUE(pack::parseKvqText(text.str() + rows, &sheet, &error)) << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << error;
    const ds::ResidentSchema* schema = ds::findResidentSchema(name);
    ASSERT_NE(nullptr, schema);
    // The bytes move to an array of their own, because the vector ends with this function while
    // the sheet is still read afterwards.
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    ASSERT_EQ(0, ds::DatasheetManager::instance()->addSheet(FixedName::fromText(name), FixedName{}, package,
                                                            std::uint32_t(bytes.size()), schema->schema(), false));
}

// The character's spec row names its motion prefix; attack names join it, cut to 15 characters.
TEST_F(FormationTest, TheMotionPrefixComesFromTheSpecRowAndJoinsTheActionNames) {
    ds::DatasheetManager::createInstance();
    addDemoSheet("r_charaspec", "keyed hero s12ModelResourceName=ch_hero s12sModelSub=ch_sub s10sText2=not_this\n"
                                "keyed plain s12sModelSub=ch_sub\n");
    SceneActor* a = actor(member_);
    // The junk text shows that the output is emptied when there is no row, and does not keep what
    // the caller had in it.
    FixedName prefix = FixedName::fromText("junk");
    a->getMotionPrefix(&prefix);
    EXPECT_TRUE(prefix.isEmpty());  // no spec row
    // The hero row also fills two other text columns, to prove that the prefix is read from the
    // model resource name and from no other column.
    a->charaSpecRow = SceneDataSheet::findCharaSpecRow(FixedName::fromText("hero"));
    ASSERT_NE(nullptr, a->charaSpecRow);
    a->getMotionPrefix(&prefix);
    EXPECT_STREQ("ch_hero", prefix.c_str());
    a->charaSpecRow = SceneDataSheet::findCharaSpecRow(FixedName::fromText("plain"));
    ASSERT_NE(nullptr, a->charaSpecRow);
    a->getMotionPrefix(&prefix);
    EXPECT_TRUE(prefix.isEmpty());  // a row that names none
    // The row pointer leads into the sheet data, so it is dropped before the manager that holds
    // the sheet is destroyed.
    a->charaSpecRow = nullptr;
    ds::DatasheetManager::destroyInstance();

    const struct {
        const char* prefix;
        const char* name;
        const char* joined;
    } cases[] = {{"ch_hero", "at010_00", "ch_heroat010_00"},
                 {"ch_heroine", "at010_00", "ch_heroineat010"},
                 {"", "z_attack1", "z_attack1"},
                 {"mo_", "attack3", "mo_attack3"}};
    for (const auto& c : cases)
        EXPECT_STREQ(c.joined, prefixedActionName(FixedName::fromText(c.prefix), c.name).c_str()) << c.prefix;
}

// The AI tuning name an actor carries finds its row; a name without one is reported, and the
// built-in tuning is used either way.
TEST_F(FormationTest, AnAiSpecNameWithoutARowIsReportedAndTheDefaultsStay) {
    ds::DatasheetManager::createInstance();
    SceneActor* a = actor(member_);
    SceneFormationAI ai;
    const float range = ai.param.followDistanceRange;
    // Each load first spoils two values, so the checks show that loadAiSpec writes them and does
    // not merely leave them alone. The first printed() call discards earlier output, so the count
    // covers this load only.
    const auto load = [&](const char* name) {
        a->aiSpecName = FixedName::fromText(name);
        ai.param.followDistanceRange = 99.0f;
        ai.followTime = 7;
        printed();
        ai.loadAiSpec(*a);
        EXPECT_EQ(range, ai.param.followDistanceRange) << name;
        EXPECT_EQ(0u, ai.followTime) << name;
        return count(printed(), std::string("AiSpecが用意されてない <") + name + ">");
    };
    EXPECT_EQ(1u, load("guard"));  // no sheet at all
    addDemoSheet("r_aispec", "keyed guard iWord0=1\n");
    EXPECT_NE(nullptr, SceneDataSheet::findAiSpecRow(FixedName::fromText("guard")));
    // An empty name finds no row even though the sheet is there.
    EXPECT_EQ(nullptr, SceneDataSheet::findAiSpecRow(FixedName{}));
    EXPECT_EQ(0u, load("guard"));
    EXPECT_EQ(1u, load("sentry"));
    // The actor outlives this test body, so its spec name is emptied before the sheets go away.
    a->aiSpecName = FixedName{};
    ds::DatasheetManager::destroyInstance();
}

}  // namespace
}  // namespace vireo::scene::test
