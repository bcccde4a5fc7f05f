// The mob NPC's spec binding, can-activate test, activation and step machine, on the manual
// frame loop with a world that answers destination points, path searches and task ids.
#include "MissionNpcWorldDouble.h"

#include <app/common/field/ai/FieldAiUtility.h>
#include <app/common/field/ai/GroupFactor.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace vireo::field::ai {
namespace {

using Varn::Kiva::Engine::Math::Matrix44;

// One entry per findDestinationPoint call, hit or miss, so a test can check how many searches were
// tried, in which order and how far each reached.
struct Search {
    float radius;
    std::int32_t mode;
};
// One entry per requestPathSearch call. The length tells a short walk from a long one, and an
// empty list means the mob chose to stand.
struct PathRequest {
    float length;
    bool mayWalk;
};

// World double in which each answer comes from a public member the test sets and each effect lands
// in a list or counter. Nothing here advances by itself: a task or path search goes on until the
// test changes the matching member, which is what lets a test stop the mob in a chosen state.
class MobWorld : public test::MissionNpcWorld {
public:
    bool hasPlayerObject() override { return player; }
    bool hasSpecSheet() override { return specSheet; }
    // Only "mob_a" resolves. Any other name gives null, which is how the tests reach the
    // missing-spec branch of setSpec.
    const std::uint8_t* findCharaSpec(const FixedName& name) override {
        return std::string(name.c_str()) == "mob_a" ? specBytes : nullptr;
    }
    // The part pointer is the spec address plus its index, so a part bound to the wrong slot shows
    // as a wrong address: part 7 must equal specBytes + 7.
    const std::uint8_t* findSpecPart(const std::uint8_t* spec, std::int32_t k) override { return spec + k; }
    std::int32_t specWalkKind(const std::uint8_t*) override { return walkKind; }
    // Hands out the queued draws in the order the code asks for them, so a test that queues
    // several depends on that order. An empty queue gives 0, and a draw that is too large is cut
    // to n - 1: 9999 therefore means "the top of the range" whatever n is.
    std::uint32_t randomBelow(std::uint32_t n) override {
        if (draws.empty()) return 0;
        const std::uint32_t d = draws.front();
        draws.pop_front();
        return d < n ? d : n - 1;
    }
    std::uint32_t optionFlags() override { return options; }
    bool isWorldClockHeld() override { return clockHeld; }
    bool isAlwaysShown() override { return false; }
    // Slots map to handles by adding 1000, so slot 12 is seen as handle 1012 and slot 20 as 1020.
    // A negative slot, meaning no field object, stays -1.
    std::int32_t sceneHandleOf(std::int32_t slot) override { return slot < 0 ? -1 : 1000 + slot; }
    bool isActorInView(std::int32_t) override { return inView; }
    std::int32_t actorActionState(std::int32_t) override { return actionState; }
    float actorMotionTime(std::int32_t) override { return motionTime; }
    std::int32_t actorCharaKind(std::int32_t) override { return charaKind; }
    void postMotionCommand(std::int32_t) override { ++motionCommands; }
    // The same slot is given for every name, so the tests here expect field object 12 unless they
    // place a slot themselves.
    std::int32_t findFieldObjectSlot(const FixedName&) override { return slot; }
    void setFieldObjectState(std::int32_t, std::int32_t word) override { stateWords.push_back(word); }
    void setFieldObjectTalkable(std::int32_t, bool on) override { talkable = on; }
    std::int32_t registerActivation(const FixedName&) override { return activationTask; }
    void endScriptTask(std::int32_t id) override { endedTasks.push_back(id); }
    bool acquireCharaRecord(FixedName* id) override {
        if (!recordFree) return false;
        *id = FixedName::fromText("rec01");
        return true;
    }
    void releaseCharaRecord(const FixedName& id) override { releasedRecords.push_back(id.c_str()); }
    bool findDestinationPoint(const float[3], float radius, std::int32_t mode, FixedName* point,
                              Matrix44* matrix) override {
        // Recorded before the answer is known, so failed searches count too.
        searches.push_back({radius, mode});
        for (std::int32_t m : foundModes)
            if (m == mode) {
                *point = FixedName::fromText("pt_bench");
                // The identity must come first, as it would wipe the position written into row 3
                // after it.
                matrix->setIdentity();
                (*matrix)[3] = {4.0f, 0.0f, 1.0f, 1.0f};
                return true;
            }
        return false;
    }
    // Point and mode are joined into one string, so a single comparison checks both, as in
    // "pt_bench:1".
    void occupyPoint(const FixedName& p, std::int32_t mode) override {
        occupied.push_back(std::string(p.c_str()) + ":" + std::to_string(mode));
    }
    void releasePoint(const FixedName& p) override { releasedPoints.push_back(p.c_str()); }
    void requestPathSearch(const std::uint32_t[4], const float[3], float length, bool mayWalk, bool) override {
        paths.push_back({length, mayWalk});
    }
    bool pathSearchResult(const std::uint32_t[4], bool* reached, float end[3]) override {
        // While pathDone is false neither output is written, so the caller must not read them on a
        // false return.
        if (!pathDone) return false;
        *reached = true;
        // The end point differs from the mob's start and from the (4, 0, 1) of a found point, so a
        // test can tell which of the two moved the mob.
        end[0] = 7.0f, end[1] = 0.5f, end[2] = -2.0f;
        return true;
    }
    std::int32_t issueScriptTask() override { return 90; }
    void setObjectCharaSpec(const FixedName& object, const FixedName& spec) override {
        charaSpecs.push_back(std::string(object.c_str()) + "=" + spec.c_str());
    }
    void refreshFieldObject(const FixedName& name) override { refreshed.push_back(name.c_str()); }
    void notifyNpcLeft(std::int32_t word) override { leftWords.push_back(word); }
    // True only for the actor in slot 12 (handle 1012) and the motion the test says it holds. A
    // wrong handle therefore looks the same as a motion that has ended.
    bool hasActorMotion(std::int32_t handle, const FixedName& motion) override {
        return handle == 1012 && std::string(motion.c_str()) == heldMotion;
    }
    std::vector<std::string> charaSpecs, refreshed;
    std::vector<std::int32_t> leftWords;
    std::string heldMotion;
    // std::to_string prints a float with six decimals, hence "3.000000x2.000000" in the expected
    // text.
    void attachCylinderCinema(std::int32_t, const FixedName& instance, std::int32_t word, float r, float h) override {
        cinemas.push_back(std::string(instance.c_str()) + ":" + std::to_string(word) + ":" + std::to_string(r) + "x" +
                          std::to_string(h));
    }

    bool player = true, specSheet = true, clockHeld = false, inView = true, recordFree = true, pathDone = false,
         talkable = false;
    std::uint8_t specBytes[64] = {};
    std::int32_t walkKind = 0, actionState = 0, charaKind = 0, slot = 12, activationTask = 55, motionCommands = 0;
    std::uint32_t options = 0;
    float motionTime = 0.0f;
    std::deque<std::uint32_t> draws;
    std::vector<std::int32_t> foundModes, stateWords, endedTasks;
    std::vector<Search> searches;
    std::vector<PathRequest> paths;
    std::vector<std::string> occupied, releasedPoints, releasedRecords, cinemas;
};

// Holds one mob outside the manager's pool and steps it by hand, so each update call is exactly
// one frame of that mob.
class MobNpcStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Group factors are reached through free functions and so outlive a fixture. Without this,
        // a group left by an earlier test could occupy entry 0, which the group talk test reads.
        clearGroupFactors();
        // One Action cinema only, so the free count is 1 before a mob borrows it and 0 while it is
        // held.
        manager_.registerCinema(NpcCinemaKind::Action, FixedName::fromText("tr_act00"));
        // Index 3 turns up again in the words given to the world: (1 << 16) | 3 is 65539, or
        // 0x10003.
        mob_.index = 3;
        mob_.instance = FixedName::fromText("mob_inst03");
        mob_.setSpec(world_, FixedName::fromText("mob_a"));
    }
    // Tests the state before each frame, so it runs no frame if the mob is already there. It gives
    // up quietly after the given number of frames, which is why callers check the state
    // afterwards.
    void runTo(std::int32_t state, std::int32_t frames = 4) {
        for (std::int32_t i = 0; i < frames && mob_.state() != state; ++i) mob_.update(manager_, world_, false);
    }
    MobWorld world_;
    MissionNpcManager manager_;
    MobNpc mob_;
};

TEST_F(MobNpcStepTest, SpecBindsPartsOrReportsMissing) {
    EXPECT_TRUE(mob_.flags & BaseNpc::kHasSpec);
    EXPECT_EQ(mob_.specRecord, world_.specBytes);
    EXPECT_EQ(mob_.parts[7], world_.specBytes + 7);
    // Both mode bits are set by hand first, so the check below shows that binding a spec clears
    // them and not that they were never set.
    mob_.flags |= BaseNpc::kModeA | BaseNpc::kModeB;
    world_.draws = {1};
    mob_.setSpec(world_, FixedName::fromText("mob_a"));
    EXPECT_EQ(mob_.flags & (BaseNpc::kModeA | BaseNpc::kModeB), 0u);
    EXPECT_TRUE(mob_.flags & BaseNpc::kAltSearch);  // the drawn alternate bit

    mob_.setSpec(world_, FixedName::fromText("mob_zz"));  // reported: no such spec
    EXPECT_FALSE(mob_.flags & BaseNpc::kHasSpec);
    // A failed binding must also drop the pointers of the earlier spec, or the mob would go on
    // reading parts of "mob_a" under the name "mob_zz". The name itself is still taken.
    EXPECT_EQ(mob_.parts[0], nullptr);
    EXPECT_EQ(mob_.specRecord, nullptr);
    EXPECT_STREQ(mob_.specName.c_str(), "mob_zz");

    world_.specSheet = false;  // without a spec sheet only the flags change
    mob_.setSpec(world_, FixedName::fromText("mob_zz"));
    EXPECT_TRUE(mob_.flags & BaseNpc::kHasSpec);

    world_.specSheet = true;
    // Word 10 covers bytes 40 to 43, and on a little-endian machine byte 43 is its top byte: 0x40
    // is bit 6 there, and 24 + 6 = 30. syncAltBit then returns that bit as 1.
    world_.specBytes[43] = 0x40;  // bit 30 of word 10
    mob_.setSpec(world_, FixedName::fromText("mob_a"));
    EXPECT_EQ(mob_.syncAltBit(), 1u);
}

TEST_F(MobNpcStepTest, CanActivateWeighsBlockClockViewActionStateAndSpec) {
    // Without a budget a hidden mob waits and a shown one keeps its place.
    EXPECT_FALSE(mob_.canActivate(manager_, world_));
    // Stays set through the table below, so the lack of a budget can't be the reason for a false
    // answer there.
    mob_.flags |= BaseNpc::kShown;
    EXPECT_TRUE(mob_.canActivate(manager_, world_));
    // The first row passes and the others each change one input from it, except the fourth: there
    // the mob is out of view as in the third row, but kModeA is set and lifts the view test.
    // Action state 36, a held clock, an NPC block or an unbound spec each stop activation alone.
    struct Case {
        bool held, inView, modeA;
        std::int32_t actionState;
        bool blocked, spec, expected;
    } cases[] = {
        {false, true, false, 0, false, true, true},   {true, true, false, 0, false, true, false},
        {false, false, false, 0, false, true, false}, {false, false, true, 0, false, true, true},
        {false, true, false, 36, false, true, false}, {false, true, false, 0, true, true, false},
        {false, true, false, 0, false, false, false},
    };
    for (const Case& c : cases) {
        world_.clockHeld = c.held;
        world_.inView = c.inView;
        world_.actionState = c.actionState;
        // Only the two bits under test are rewritten, so kShown and the pool index survive from
        // row to row.
        mob_.flags = (mob_.flags & ~(BaseNpc::kModeA | BaseNpc::kHasSpec)) | (c.modeA ? BaseNpc::kModeA : 0u) |
                     (c.spec ? BaseNpc::kHasSpec : 0u);
        setNpcBlock(c.blocked ? 1 : 0);
        EXPECT_EQ(mob_.canActivate(manager_, world_), c.expected)
            << c.held << c.inView << c.modeA << " " << c.actionState << " " << c.blocked << c.spec;
    }
    // The block is set through a free function and not on the fixture, so it has to be lifted here
    // or later tests would find their mobs blocked.
    setNpcBlock(0);
}

TEST_F(MobNpcStepTest, ChooseDestinationWalksOrStands) {
    // State 2 is a walk that waits for its path and state 3 is a mob ready to activate where it
    // stands. A hit in mode 2 still ends in a walk, while a hit in mode 0 or 4 ends in state 3.
    // Walk kinds 15 and 16 skip the searches, even though mode 2 would have hit, and ask for a
    // long path with mayWalk false.
    struct Case {
        std::vector<std::int32_t> found;
        std::int32_t walkKind;
        std::int32_t state;
        float minLength, maxLength;  // 0: no walk requested
        bool mayWalk;
        std::size_t searches;
    } cases[] = {
        {{2}, 0, 2, 2.0f, 3.0f, true, 2},   // mode 2: short walk (then the mode-4 search, point or not)
        {{0}, 0, 3, 0.0f, 0.0f, true, 2},   // reserved by the alternate bit 0: stands at the point
        {{4}, 0, 3, 0.0f, 0.0f, true, 3},   // found only far away in mode 4
        {{}, 0, 2, 22.0f, 27.0f, true, 3},  // nothing: long walk
        {{2}, 15, 2, 22.0f, 27.0f, false, 0},
        {{2}, 16, 2, 22.0f, 27.0f, false, 0},
    };
    for (const Case& c : cases) {
        world_.foundModes = c.found;
        world_.walkKind = c.walkKind;
        world_.searches.clear();
        world_.paths.clear();
        // With the bit clear the second search uses mode 0, and with it set mode 1. Clearing it
        // for each row keeps the row with found mode 0 meaningful.
        mob_.flags &= ~BaseNpc::kAltSearch;
        // Puts the mob back in state 1, the only state here from which the next update chooses a
        // destination. Without it the second row would carry on from the first row's walk.
        mob_.start(world_);
        // In the row with no hit, draw 0 lets the mode-4 search run and 9999 is cut to the highest
        // fraction. The length must then still be below 27.0, so the upper bound is exclusive.
        world_.draws = {0, 9999, 0};  // mode-4 chance taken, the length's fraction at its top
        mob_.update(manager_, world_, false);
        EXPECT_EQ(mob_.state(), c.state) << c.walkKind;
        EXPECT_EQ(world_.searches.size(), c.searches) << c.walkKind;
        // A maximum of 0 marks the rows that stand still, for which no path may have been
        // requested at all.
        if (c.maxLength > 0.0f) {
            ASSERT_EQ(world_.paths.size(), 1u);
            EXPECT_GE(world_.paths[0].length, c.minLength);
            EXPECT_LT(world_.paths[0].length, c.maxLength);
            EXPECT_EQ(world_.paths[0].mayWalk, c.mayWalk);
        } else {
            EXPECT_TRUE(world_.paths.empty());
        }
    }
    // The first searches: 30.0 in mode 2, then 30.0 by the alternate bit, then 35.0 in mode 4.
    world_.foundModes = {};
    world_.walkKind = 0;
    world_.searches.clear();
    mob_.flags |= BaseNpc::kAltSearch;
    mob_.start(world_);
    mob_.update(manager_, world_, false);
    ASSERT_EQ(world_.searches.size(), 3u);
    EXPECT_EQ(world_.searches[0].mode, 2);
    EXPECT_EQ(world_.searches[1].mode, 1);
    EXPECT_FLOAT_EQ(world_.searches[1].radius, 30.0f);
    EXPECT_EQ(world_.searches[2].mode, 4);
    EXPECT_FLOAT_EQ(world_.searches[2].radius, 35.0f);
    // The bit follows the attempt and not its success: the far search ran and found nothing, yet
    // the bit is set.
    EXPECT_TRUE(mob_.flags & BaseNpc::kModeB);
    // The one in three without the far search.
    world_.searches.clear();
    // Draws 0 and 1 of three allow the far search and 2 skips it. Only modes 2 and 1 are then
    // tried, and the bit left from the last choice must be gone.
    world_.draws = {2};
    mob_.start(world_);
    mob_.update(manager_, world_, false);
    EXPECT_EQ(world_.searches.size(), 2u);
    EXPECT_FALSE(mob_.flags & BaseNpc::kModeB);
    // No player object: nothing happens.
    world_.player = false;
    mob_.start(world_);
    mob_.update(manager_, world_, false);
    EXPECT_EQ(mob_.state(), 1);
}

TEST_F(MobNpcStepTest, ActivationOccupiesThePointHoldsACinemaAndDeactivationGivesAllBack) {
    // A hit in mode 4 leads straight to state 3 with a claimed point, so this test needs no path
    // search.
    world_.foundModes = {4};
    world_.options = 1u << 8;  // every mob talkable
    // Equal to the id registerActivation returns, so the activation counts as still running until
    // the test changes it.
    world_.validTask = 55;
    mob_.start(world_);
    runTo(3);
    ASSERT_EQ(mob_.state(), 3);
    // Taken before the activating frame, since that same update flips the bit.
    const std::uint32_t alt = mob_.flags & BaseNpc::kAltSearch;
    mob_.update(manager_, world_, false);
    EXPECT_EQ(mob_.state(), 4);
    EXPECT_NE(mob_.flags & BaseNpc::kAltSearch, alt);  // flipped at each activation
    EXPECT_EQ(mob_.fieldObject, 12);
    ASSERT_EQ(world_.stateWords.size(), 1u);
    // The mob's index with bit 16 above it: 65536 + 3 = 65539. The cinema is attached with the
    // same word further down.
    EXPECT_EQ(world_.stateWords[0], (1 << 16) | 3);
    EXPECT_TRUE(world_.talkable);
    EXPECT_STREQ(mob_.charaRecord.c_str(), "rec01");
    mob_.update(manager_, world_, false);  // the activation task still runs
    EXPECT_EQ(mob_.state(), 4);
    // No longer matches task 55, so the next frame sees the activation as finished. Only then is
    // the mob shown, its point occupied and its cinema attached; up to here it had just the field
    // object and the record.
    world_.validTask = -2;
    mob_.update(manager_, world_, false);
    EXPECT_EQ(mob_.state(), 0);
    EXPECT_TRUE(mob_.flags & BaseNpc::kShown);
    EXPECT_EQ(mob_.activationTask, -1);
    ASSERT_EQ(world_.occupied.size(), 1u);
    EXPECT_EQ(world_.occupied[0], "pt_bench:1");  // bit 11 as the mode
    ASSERT_EQ(world_.cinemas.size(), 1u);
    EXPECT_EQ(world_.cinemas[0], "tr_act00:65539:3.000000x2.000000");
    EXPECT_EQ(manager_.freeCinemas(NpcCinemaKind::Action).count, 0);

    // Undoes each thing the activation took: cinema, record, point and field object. Something
    // kept here would be lost to other mobs, as this test's only Action cinema shows by going from
    // 0 free back to 1.
    mob_.deactivate(manager_, world_);
    EXPECT_EQ(manager_.freeCinemas(NpcCinemaKind::Action).count, 1);
    ASSERT_EQ(world_.releasedRecords.size(), 1u);
    EXPECT_TRUE(mob_.charaRecord.isEmpty());
    ASSERT_EQ(world_.releasedPoints.size(), 1u);
    EXPECT_TRUE(mob_.point.isEmpty());
    EXPECT_EQ(world_.stateWords.back(), -1);
    EXPECT_EQ(mob_.fieldObject, -1);
    EXPECT_EQ(mob_.state(), 0);
}

TEST_F(MobNpcStepTest, TalkableChoiceIsOneInThirtyAndNeedsARecord) {
    // With no option set, draw 0 of thirty makes the mob talkable and draw 1 does not. Option bit
    // 8 makes the draw irrelevant, so 7 passes, but it can't help when no record is free.
    struct Case {
        std::uint32_t options, draw;
        bool recordFree, talkable;
    } cases[] = {
        {0, 1, true, false}, {0, 0, true, true}, {1u << 8, 7, true, true}, {1u << 8, 7, false, false},
    };
    for (const Case& c : cases) {
        world_.options = c.options;
        world_.recordFree = c.recordFree;
        world_.draws = {c.draw};
        // A leftover name is planted so that the rows that end untalkable prove activation clears
        // the record, and doesn't just leave it alone.
        mob_.charaRecord = FixedName::fromText("stale");
        mob_.activate(world_);
        EXPECT_EQ(world_.talkable, c.talkable) << c.options << " " << c.draw;
        EXPECT_EQ(mob_.charaRecord.isEmpty(), !c.talkable);
    }
}

TEST_F(MobNpcStepTest, PathEndMovesTheMobThenItActivatesInPlace) {
    world_.foundModes = {};
    mob_.start(world_);
    mob_.update(manager_, world_, false);
    ASSERT_EQ(mob_.state(), 2);
    mob_.update(manager_, world_, false);
    EXPECT_EQ(mob_.state(), 2);  // still searching
    world_.pathDone = true;
    mob_.update(manager_, world_, false);
    EXPECT_EQ(mob_.state(), 3);
    EXPECT_FLOAT_EQ(mob_.matrix[3].x, 7.0f);
    EXPECT_FLOAT_EQ(mob_.matrix[3].z, -2.0f);
    // With no record to be had the mob can't be talkable, so it is shown without borrowing a
    // cinema. No point was found either, so none is occupied.
    world_.recordFree = false;
    mob_.update(manager_, world_, false);
    mob_.update(manager_, world_, false);
    EXPECT_EQ(mob_.state(), 0);
    EXPECT_TRUE(world_.occupied.empty());
    EXPECT_TRUE(world_.cinemas.empty());  // not talkable: no cinema
}

TEST_F(MobNpcStepTest, TimedMotionPostsWhileTimeRunsAndEndsWhenFrozen) {
    // Matches motionTask, so the task is alive and only the time, the frozen flag or the view can
    // end the motion in this test.
    world_.validTask = 77;
    mob_.motionTask = 77;
    mob_.flags |= BaseNpc::kTimedMotion;
    world_.motionTime = 0.5f;
    mob_.update(manager_, world_, false);
    EXPECT_EQ(world_.motionCommands, 1);
    world_.motionTime = 0.25f;  // went back: no command
    mob_.update(manager_, world_, false);
    EXPECT_EQ(world_.motionCommands, 1);
    EXPECT_TRUE(mob_.flags & BaseNpc::kTimedMotion);
    // Later than the 0.25 seen one frame before, so a command still goes out in the same frame in
    // which the frozen flag ends the motion and its task.
    world_.motionTime = 0.3f;
    mob_.update(manager_, world_, true);
    EXPECT_EQ(world_.motionCommands, 2);
    EXPECT_FALSE(mob_.flags & BaseNpc::kTimedMotion);
    EXPECT_EQ(mob_.motionTask, -1);
    ASSERT_EQ(world_.endedTasks.size(), 1u);
    EXPECT_EQ(world_.endedTasks[0], 77);
    // A time of zero or an actor out of view ends it as well.
    for (bool zero : {true, false}) {
        // Each pass has one reason only: first time 0 with the actor in view, then time 1.0 with
        // the actor out of view. The task and flag are set again because the previous ending
        // cleared them.
        mob_.motionTask = 77;
        mob_.flags |= BaseNpc::kTimedMotion;
        world_.motionTime = zero ? 0.0f : 1.0f;
        world_.inView = zero;
        mob_.update(manager_, world_, false);
        EXPECT_FALSE(mob_.flags & BaseNpc::kTimedMotion) << zero;
    }
}

TEST_F(MobNpcStepTest, LeavingCharaKind769ReleasesTheClaimedPoint) {
    mob_.flags |= BaseNpc::kShown;
    mob_.fieldObject = 12;
    mob_.point = FixedName::fromText("pt_bench");
    // Entering kind 769 only sets the flag and keeps the point. The release comes on the frame the
    // kind changes away from it, so the flag is the mob's memory of the frame before.
    world_.charaKind = 769;
    mob_.update(manager_, world_, false);
    EXPECT_TRUE(mob_.flags & BaseNpc::kKind769);
    EXPECT_TRUE(world_.releasedPoints.empty());
    world_.charaKind = 1;
    mob_.update(manager_, world_, false);
    EXPECT_FALSE(mob_.flags & BaseNpc::kKind769);
    ASSERT_EQ(world_.releasedPoints.size(), 1u);
    EXPECT_TRUE(mob_.point.isEmpty());
}

TEST_F(MobNpcStepTest, FinishedActivationStartsAGroupTalkWithThePoolsNearbyMobs) {
    ASSERT_TRUE(manager_.registerMobNpc(FixedName::fromText("mob_inst"), 0));
    ASSERT_TRUE(manager_.registerMobNpc(FixedName::fromText("mob_inst"), 1));
    // The two mobs stand on either side of a 15.0 range, measured from where the path ends at x =
    // 7 and not from where the mob began: 14.9 is inside and 15.1 outside.
    struct Other {
        std::int32_t index, slot;
        float x;
    } others[] = {{0, 20, 7.0f + 14.9f}, {1, 21, 7.0f + 15.1f}};
    for (const Other& o : others) {
        MobNpc* m = manager_.mob(o.index);
        // Set by hand so the pool's mobs count as candidates without running their own activation.
        m->flags |= BaseNpc::kShown | BaseNpc::kHasSpec;
        m->fieldObject = o.slot;
        m->matrix[3] = {o.x, 0.5f, -2.0f, 1.0f};
    }
    world_.foundModes = {};
    world_.pathDone = true;
    world_.validTask = -2;
    mob_.start(world_);
    // The draws are used up in the order of the whole run from choosing a destination to forming
    // the group, so another random call on that path would shift the final 2 away from the partner
    // count. Drawn 2 means three partners.
    world_.draws = {0, 0, 0, 0, 0, 0, 0, 0, 2};  // the last: three partners drawn
    // Four frames are needed from state 1: walk requested, path ended, activated, finished. The
    // fifth is spare.
    runTo(0, 5);
    ASSERT_EQ(mob_.state(), 0);
    // The path ended at (7, 0.5, -2): only the mob 14.9 away joins.
    const GroupFactor& f = groupFactor(0);
    ASSERT_TRUE(f.inUse);
    // Members are held as scene handles, not slots: 1000 + 12 for the leader and 1000 + 20 for the
    // partner.
    EXPECT_EQ(f.leader, 1012);
    EXPECT_EQ(f.members[0], 1020);
    EXPECT_EQ(f.members[1], -1);  // three drawn, one candidate: the rest stay empty
    EXPECT_EQ(f.members[2], -1);
}

TEST_F(MobNpcStepTest, PoolSetUpStartAndTheInterfaceAnswers) {
    // Starting from all ones shows that init clears the flags and doesn't merely add the index to
    // them.
    mob_.flags = 0xffffffffu;
    mob_.init(3);
    EXPECT_EQ(mob_.flags, 3u << BaseNpc::kIndexShift);  // only the pool index remains
    EXPECT_STREQ(mob_.scriptName.c_str(), "mn_mob_inst03");
    EXPECT_EQ(mob_.specRecord, nullptr);
    EXPECT_EQ(mob_.fieldObjectId(), -1);
    EXPECT_EQ(mob_.sceneHandle(world_), -1);

    mob_.setSpec(world_, FixedName::fromText("mob_a"));
    mob_.flags |= 6u;  // leftover start steps
    // Returns the id of the script task it issued and also stores it, so deactivation can end the
    // task later.
    EXPECT_EQ(mob_.start(world_), 90);
    EXPECT_EQ(mob_.state(), 1);
    EXPECT_EQ(mob_.scriptTaskId, 90);
    EXPECT_EQ(world_.charaSpecs, (std::vector<std::string>{"mob_inst03=mob_a"}));
    EXPECT_EQ(world_.refreshed, (std::vector<std::string>{"mob_inst03"}));

    EXPECT_FALSE(mob_.retireOrAltSearch());
    mob_.flags |= BaseNpc::kAltSearch;
    // Either bit is enough here, while retireRequested looks at kRetire alone and so is still
    // false below.
    EXPECT_TRUE(mob_.retireOrAltSearch());
    EXPECT_FALSE(mob_.retireRequested());
    mob_.flags |= BaseNpc::kRetire;
    EXPECT_TRUE(mob_.retireRequested());

    // Shown with a timed motion: deactivation ends the task and the start's that still ran,
    // and tells the sheet who left.
    mob_.activate(world_);
    EXPECT_EQ(mob_.fieldObjectId(), 12);
    EXPECT_EQ(mob_.sceneHandle(world_), 1012);
    // stateCode takes this name as the motion to look for on the actor. It answers 1 while the
    // actor holds it; once it doesn't, the call answers 0 and clears the name, so asking has a
    // side effect.
    mob_.secondPoint = FixedName::fromText("m_sit");
    world_.heldMotion = "m_sit";
    EXPECT_EQ(mob_.stateCode(world_), 1);
    world_.heldMotion = "";
    EXPECT_EQ(mob_.stateCode(world_), 0);
    EXPECT_TRUE(mob_.secondPoint.isEmpty());
    mob_.flags |= BaseNpc::kShown | BaseNpc::kTimedMotion;
    mob_.motionTask = 71;
    mob_.deactivate(manager_, world_);
    EXPECT_EQ(mob_.flags & (BaseNpc::kShown | BaseNpc::kTimedMotion), 0u);
    // The motion's task ends before the start's, and both ids are in the list because start's task
    // 90 was never finished by an update.
    EXPECT_EQ(world_.endedTasks, (std::vector<std::int32_t>{71, 90}));
    EXPECT_EQ(mob_.scriptTaskId, -1);
    EXPECT_EQ(world_.leftWords, (std::vector<std::int32_t>{0x10003}));
    EXPECT_EQ(mob_.fieldObjectId(), -1);
}

TEST(ObjectNpcBusyTest, FlagTenOrQuickSuspend) {
    ObjectNpc npc;
    EXPECT_FALSE(npc.isBusy());
    // Each bit is tried with the other clear, so either alone must make the object busy.
    npc.objectWord = ObjectNpc::kQuickSuspend;
    EXPECT_TRUE(npc.isBusy());
    npc.objectWord = 0;
    npc.flags = BaseNpc::kModeA;
    EXPECT_TRUE(npc.isBusy());
}

}  // namespace
}  // namespace vireo::field::ai
