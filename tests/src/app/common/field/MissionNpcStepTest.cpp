// A mission NPC's own steps: set-up, the parked and checked object names, start and show, the
// can-activate rules, the frame step through activation, and deactivation.
#include "MissionNpcWorldDouble.h"

#include <app/common/field/ai/FieldAiUtility.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ScreenMessages.h>

#include <cstring>

#include <string>
#include <vector>

namespace vireo::field::ai {
namespace {

using scene::DatasheetElementNpcDef;

// Answers the NPC's questions from plain fields that a test sets beforehand, and logs the NPC's
// commands in vectors, counters and last-value fields. A test can therefore drive one step and
// then read what the step asked of the world. The tests that loop over a table of cases build a
// new StepWorld for each row, so logs and task ids start over and no row sees what an earlier one
// left behind.
class StepWorld : public test::MissionNpcWorld {
public:
    // The view is written even when hasView is false. The "no entry data" row thus hands over a
    // view that would pass, and only the return value can make the NPC refuse.
    bool missionEntryView(const MissionNpc&, MissionNpcEntryView* out) override {
        *out = view;
        return hasView;
    }
    // Just the one block equal to mapSet counts as set, so with mapSet at 6 a question about block
    // 5 is answered with false.
    bool hasTargetBlockMapSet(std::uint32_t block) override { return block == mapSet; }
    bool isWorldClockFastForwarding() override { return fastForward; }
    // Ids count up from lastTask, which starts at 100, so the first task of a new world is 101.
    // Many expectations below rest on that number.
    std::int32_t issueScriptTask() override { return ++lastTask; }
    void renameNpcObject(const MissionNpc&, const FixedName& name) override { renames.push_back(name.c_str()); }
    void refreshFieldObject(const FixedName& name) override { refreshed.push_back(name.c_str()); }
    void setCharaSpec(const MissionNpc&, const FixedName& spec) override { charaSpec = spec.c_str(); }
    void postShowCommand(std::int32_t handle) override { showCommands.push_back(handle); }
    // Id and value are packed into one number to keep the log flat: id 30 with value 1 becomes
    // 3001. The packing stays unambiguous while values are between 0 and 99.
    void setActorParameter(std::int32_t, std::int32_t id, std::int32_t value) override {
        parameters.push_back(id * 100 + value);
    }
    void postScaleCommand(std::int32_t, float scale) override { scales.push_back(scale); }
    // Succeeds for whatever record it is given and does not look at the bytes, so whether a scale
    // is posted depends on base and spread alone.
    bool specScaleBytes(const std::uint8_t*, std::int32_t* base, std::int32_t* spread) override {
        *base = scaleBase;
        *spread = scaleSpread;
        return true;
    }
    // The draw is clamped to n - 1 to honour the range a caller expects: draw 5 with n of 20 gives
    // 5, with n of 3 it gives 2. n must be at least 1, since 0 - 1 wraps to the largest 32-bit
    // value.
    std::uint32_t randomBelow(std::uint32_t n) override { return draw < n ? draw : n - 1; }
    std::int32_t entryCharaRowKind(const MissionNpc&) override { return rowKind; }
    void setEntryPlacementMode(const DatasheetElementNpcDef&, std::int32_t mode) override { placementMode = mode; }
    // Keeping x is enough here, because pathSearchResult fills all three coordinates with the same
    // 7.
    void storeEntryPlacement(const MissionNpc&, const float p[3]) override { stored = p[0]; }
    // Two separate answers: the return value says whether the search has finished, and *reached
    // whether it found an end worth storing. The end position is written in either case, so a
    // caller that ignores *reached would store 7.
    bool pathSearchResult(const std::uint32_t*, bool* reached, float end[3]) override {
        *reached = pathReached;
        end[0] = end[1] = end[2] = 7.0f;
        return pathDone;
    }
    // Gives the same slot for every name and so hides the base double's lookup in fieldSlots.
    // Filling that map has no effect on a StepWorld.
    std::int32_t findFieldObjectSlot(const FixedName&) override { return slot; }
    void setFieldObjectState(std::int32_t, std::int32_t word) override { stateWords.push_back(word); }
    void setFieldObjectTalkable(std::int32_t, bool on) override { talkable = on; }
    void setFieldObjectFlag20(std::int32_t, bool on) override { flag20 = on; }
    std::uint32_t fieldObjectClassWord(std::int32_t) override { return classWord; }
    void clearFieldObjectClassBit7(std::int32_t) override { ++classBitClears; }
    // The fixed id 500 is what a test puts into validTask to keep the activation running. Any
    // other validTask makes the activation count as ended.
    std::int32_t registerMissionActivation(const FixedName&, std::uint32_t extra) override {
        extraFlags = extra;
        return 500;
    }
    void unregisterActivation(const FixedName& name) override { unregistered.push_back(name.c_str()); }
    void endScriptTask(std::int32_t id) override { ended.push_back(id); }
    // Logs bare names in a list of its own, so the base double's interestPosts gets no "-name"
    // entries from a StepWorld.
    void removeInterestPoint(const FixedName& name) override { removedInterests.push_back(name.c_str()); }
    void releasePoint(const FixedName& p) override { releasedPoints.push_back(p.c_str()); }
    // The offset of 40 keeps scene handles distinct from slots: slot 2 becomes handle 42, so
    // passing a slot where a handle belongs shows up in the log. A negative slot has no handle and
    // gives -1.
    std::int32_t sceneHandleOf(std::int32_t s) override { return s >= 0 ? 40 + s : -1; }
    bool isActorInView(std::int32_t) override { return inView; }
    bool isAlwaysShown() override { return alwaysShown; }
    std::int32_t actorActionState(std::int32_t) override { return actionState; }
    float actorMotionTime(std::int32_t) override { return motionNow; }
    void postMotionCommand(std::int32_t) override { ++motionCommands; }
    bool isWorldClockHeld() override { return clockHeld; }

    // The defaults describe a world that lets a stepped NPC activate: there is entry data, the
    // actor is in view and the clock runs normally. A test changes just the answers it is about.
    bool hasView = true, fastForward = false, pathDone = false, pathReached = false, talkable = false,
         flag20 = false, inView = true, alwaysShown = false;
    // The order is that of the can-activate table: sheets, hook, stays, then the entry flags.
    MissionNpcEntryView view{true, true, true, 0};
    // extraFlags starts at 99 so that a later 0 proves an activation was registered with no extra
    // flags, rather than not registered at all.
    std::uint32_t mapSet = 0, classWord = 0, extraFlags = 99, draw = 0;
    std::int32_t lastTask = 100, placementMode = 0, slot = 3, rowKind = 0, actionState = 0, scaleBase = 0,
                 scaleSpread = 0, classBitClears = 0;
    float stored = 0.0f, motionNow = 0.75f;
    bool clockHeld = false;
    std::int32_t motionCommands = 0;
    std::string charaSpec;
    std::vector<std::string> renames, refreshed, unregistered, removedInterests, releasedPoints;
    std::vector<std::int32_t> showCommands, parameters, stateWords, ended;
    std::vector<float> scales;
};

// The NPC under test has own index 12 but bound index 19. Keeping the two apart lets the tests
// tell which of them a step used.
class MissionNpcStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        // The block is global state, not part of the world or the NPC, so it is cleared before and
        // after each test. Otherwise a test that stops early while blocked would spoil the next
        // one.
        setNpcBlock(0);
        // The instance must be set before init, which builds the script name from it. boundIndex
        // must be set after init, which resets it to the own index.
        npc_.instance = FixedName::fromText("npc_baker");
        npc_.init(12);
        npc_.entry = &entry_;
        npc_.objectName = FixedName::fromText("en_npc_1020");
        npc_.boundIndex = 19;
    }
    void TearDown() override { setNpcBlock(0); }
    StepWorld world_;
    scene::DatasheetElementNpcDef entry_{};
    MissionNpc npc_;
};

// The fields are filled with other values first, so the expected zeros and -1 must come from init.
// For the index, 0x812 masked with 0x7ff leaves 0x12, as bit 11 is dropped.
TEST_F(MissionNpcStepTest, InitParksTheIndexesAndNamesTheScriptAfterTheInstance) {
    MissionNpc n;
    n.instance = FixedName::fromText("npc_smith");
    n.flags = 0xff;
    n.scriptTaskId = n.placeholder = 4;
    n.init(0x812);  // only 11 bits are kept
    EXPECT_EQ(n.ownIndex, 0x12);
    EXPECT_EQ(n.boundIndex, 0x12);
    EXPECT_EQ(n.flags, 0u);
    EXPECT_EQ(n.entry, nullptr);
    EXPECT_EQ(n.scriptTaskId, -1);
    EXPECT_EQ(n.placeholder, -1);
    EXPECT_STREQ(n.scriptName.c_str(), "m_npc_smith");
}

// Object names for the index passed in start at 1001: index 0 asks for en_npc_1001, index 1 for
// en_npc_1002, and index 1349 for en_npc_2350. The last one checks that the number is computed and
// not limited to the first few names.
TEST_F(MissionNpcStepTest, ObjectNameFreeUnlessAFieldObjectHasIt) {
    world_.usedNames.insert("en_npc_1001");
    EXPECT_FALSE(MissionNpc::isObjectNameFree(world_, 0));
    EXPECT_TRUE(MissionNpc::isObjectNameFree(world_, 1));
    world_.usedNames.insert("en_npc_2350");
    EXPECT_FALSE(MissionNpc::isObjectNameFree(world_, 1349));
}

// A parked name is the own index plus one, padded to four digits, so own index 12 gives
// en_npc_0013. That range lies below the names from 1001 on that isObjectNameFree checks.
TEST_F(MissionNpcStepTest, UnbindParksUnderTheOwnIndexAndReleasesThePlaceholder) {
    npc_.placeholder = 9;
    npc_.unbindEntry(world_);
    EXPECT_EQ(npc_.boundIndex, 12);
    EXPECT_STREQ(npc_.objectName.c_str(), "en_npc_0013");
    ASSERT_EQ(world_.renames.size(), 1u);
    EXPECT_EQ(world_.renames[0], "en_npc_0013");
    EXPECT_EQ(world_.releasedPlaceholders, 1);
    EXPECT_EQ(npc_.placeholder, -1);
    // Unbinding twice is allowed. The first call set the placeholder to -1, which marks it as
    // given back, so the count stays at 1.
    npc_.unbindEntry(world_);  // no placeholder: nothing more to release
    EXPECT_EQ(world_.releasedPlaceholders, 1);
}

// The first row has a definition and the shown bit (4 | 8), and expects one spec and one refresh.
// The second has neither (6 & 8 is 0), and expects no spec and no refresh. In both, start gives
// the placeholder back and returns the id of the task it keeps in scriptTaskId.
TEST_F(MissionNpcStepTest, StartBeginsAtStateOneAndKeepsItsTask) {
    struct Case {
        bool definition;
        std::uint32_t flags;
        const char* spec;
        std::size_t refreshes;
    } cases[] = {{true, 4u | 8u, "c_baker", 1}, {false, 6u, "", 0}};
    for (const Case& c : cases) {
        StepWorld world;
        npc_.hasDefinition = c.definition;
        npc_.definitionSpec = FixedName::fromText("c_baker");
        npc_.flags = c.flags;
        // Set again for each row because the same npc_ goes through both, and start leaves the
        // placeholder at -1.
        npc_.placeholder = 5;
        const std::int32_t id = npc_.start(world);
        EXPECT_EQ(id, 101);
        EXPECT_EQ(npc_.scriptTaskId, 101);
        EXPECT_EQ(npc_.state(), 1);
        EXPECT_EQ(npc_.flags & 8u, c.flags & 8u);  // the shown bit stays
        EXPECT_EQ(world.charaSpec, c.spec);
        EXPECT_EQ(world.refreshed.size(), c.refreshes);
        EXPECT_EQ(world.releasedPlaceholders, 1);
        EXPECT_EQ(npc_.placeholder, -1);
    }
}

// The start's task runs until the NPC stands shown; one that leaves before gives it back too.
TEST_F(MissionNpcStepTest, TheStartsTaskEndsOnceTheNpcIsShownOrLeaves) {
    // The updates below walk through the states: the first takes the NPC from 1 to 3, the second
    // from 3 to 4, and in state 4 it waits for the activation task.
    const std::int32_t id = npc_.start(world_);
    EXPECT_EQ(id, 101);
    npc_.update(world_, false);  // placed
    npc_.update(world_, false);  // activation registered
    // 500 is the id registerMissionActivation handed out, so from here the activation counts as
    // still running.
    world_.validTask = 500;
    npc_.update(world_, false);  // the activation still runs: so does the start
    EXPECT_TRUE(world_.ended.empty());
    EXPECT_EQ(npc_.scriptTaskId, 101);
    // With no task 500 any more, the next update finishes the activation, sets the shown bit and
    // only then ends task 101. Ending it earlier would tell a waiting script that the NPC is up
    // when it is not.
    world_.validTask = -1;
    npc_.update(world_, false);
    EXPECT_NE(npc_.flags & MissionNpc::kShownBit, 0u);
    EXPECT_EQ(world_.ended, std::vector<std::int32_t>{101});
    EXPECT_EQ(npc_.scriptTaskId, -1);

    StepWorld world;
    // The first half left the shown bit set. Clearing it makes the second half an NPC that leaves
    // before it was ever shown.
    npc_.flags = 0;
    npc_.start(world);
    npc_.deactivate(world);
    // The id is 101 once more because the second world counts its tasks from the start.
    EXPECT_EQ(world.ended, std::vector<std::int32_t>{101});
    EXPECT_EQ(npc_.scriptTaskId, -1);
}

// fieldObject 2 becomes scene handle 42, the one the show command must carry. The motion time is
// read from the actor (0.75) so that the timed-motion watch has a value to compare later readings
// with, and the motion task is the world's first, 101.
TEST_F(MissionNpcStepTest, ShowMarksShownOnceAndKeepsTheMotionTime) {
    npc_.fieldObject = 2;
    npc_.show(world_);
    EXPECT_NE(npc_.stateWord & MissionNpc::kShownOnce, 0u);
    EXPECT_FLOAT_EQ(npc_.motionTime, 0.75f);
    ASSERT_EQ(world_.showCommands.size(), 1u);
    EXPECT_EQ(world_.showCommands[0], 42);
    EXPECT_EQ(npc_.motionTask, 101);
}

// The first row passes, and the others show what turns that answer round. A timed entry needs the
// shown bit and is refused with free placement even then. A stay-shown entry needs the shown bit,
// a normal clock, no quick suspend, an action state other than 36, and an actor in view unless it
// is always shown or busy.
TEST_F(MissionNpcStepTest, CanActivateRules) {
    using V = MissionNpcEntryView;
    constexpr std::uint32_t kStepped = MissionNpc::kStepped, kShown = MissionNpc::kShownBit;
    // The state word carries a target block from bit 11 up: 5u << 11 is 0x2800 and means block 5,
    // which has no map set here and is refused, while 6u << 11 is 0x3000 and passes. A state word
    // of 0 names no target block, so those rows pass this rule without a map set.
    struct Case {
        const char* what;
        std::uint32_t npcFlags, entryFlags, stateWord;
        bool hasView, sheets, hook, stays, fastForward, inView, always;
        std::int32_t action, block;
        bool expected;
    } cases[] = {
        {"stepped", kStepped, 0, 0, true, true, true, true, false, true, false, 0, 0, true},
        {"never stepped", 0, 0, 0, true, true, true, true, false, true, false, 0, 0, false},
        {"no entry data", kStepped, 0, 0, false, true, true, true, false, true, false, 0, 0, false},
        {"no sheets", kStepped, 0, 0, true, false, true, true, false, true, false, 0, 0, false},
        {"hook refuses", kStepped, 0, 0, true, true, false, true, false, true, false, 0, 0, false},
        {"timed, may not die", kStepped | MissionNpc::kFreePlacement | kShown, V::kTimed, 0, true, true, true,
         true, false, true, false, 0, 0, false},
        {"target block without map set", kStepped, 0, 5u << 11, true, true, true, true, false, true, false, 0, 0,
         false},
        {"target block with map set", kStepped, 0, 6u << 11, true, true, true, true, false, true, false, 0, 0,
         true},
        {"stay fields differ", kStepped, 0, 0, true, true, true, false, false, true, false, 0, 0, false},
        {"timed and hidden", kStepped, V::kTimed, 0, true, true, true, true, false, true, false, 0, 0, false},
        {"timed and shown", kStepped | kShown, V::kTimed, 0, true, true, true, true, false, true, false, 0, 0,
         true},
        {"stay-shown but hidden", kStepped, V::kStayShown, 0, true, true, true, true, false, true, false, 0, 0,
         false},
        {"stay-shown", kStepped | kShown, V::kStayShown, 0, true, true, true, true, false, true, false, 0, 0, true},
        {"stay-shown, clock fast", kStepped | kShown, V::kStayShown, 0, true, true, true, true, true, true, false,
         0, 0, false},
        {"stay-shown, quick suspend", kStepped | kShown, V::kStayShown | V::kQuickSuspend, 0, true, true, true,
         true, false, true, false, 0, 0, false},
        {"stay-shown, action 36", kStepped | kShown, V::kStayShown, 0, true, true, true, true, false, true, false,
         36, 0, false},
        {"stay-shown, out of view", kStepped | kShown, V::kStayShown, 0, true, true, true, true, false, false,
         false, 0, 0, false},
        {"stay-shown, out of view, always", kStepped | kShown, V::kStayShown, 0, true, true, true, true, false,
         false, true, 0, 0, true},
        {"stay-shown, out of view, busy", kStepped | kShown, V::kStayShown, MissionNpc::kBusy, true, true, true,
         true, false, false, false, 0, 0, true},
    };
    for (const Case& c : cases) {
        StepWorld world;
        world.hasView = c.hasView;
        world.view = V{c.sheets, c.hook, c.stays, c.entryFlags};
        world.fastForward = c.fastForward;
        world.inView = c.inView;
        world.alwaysShown = c.always;
        world.actionState = c.action;
        world.mapSet = 6;
        npc_.flags = c.npcFlags;
        npc_.stateWord = c.stateWord;
        // A valid slot is needed for the action and view questions, which go through the scene
        // handle, here 41.
        npc_.fieldObject = 1;
        EXPECT_EQ(npc_.canActivate(world), c.expected) << c.what;
    }
}

// The first check shows that the NPC passes as it stands, so each later refusal has a single
// cause. The block is lifted before the entry is removed, since otherwise the block alone would
// explain the second refusal.
TEST_F(MissionNpcStepTest, CanActivateFalseWhileBlockedOrUnbound) {
    npc_.flags = MissionNpc::kStepped;
    ASSERT_TRUE(npc_.canActivate(world_));
    setNpcBlock(1);
    EXPECT_FALSE(npc_.canActivate(world_));
    setNpcBlock(0);
    npc_.entry = nullptr;
    EXPECT_FALSE(npc_.canActivate(world_));
}

// From state 1 the NPC goes straight to 3, past the path wait of state 2. The step in state 3
// finds the field object, marks it, registers the activation and moves to 4, where the NPC stays
// as long as task 500 is valid.
TEST_F(MissionNpcStepTest, StepRunsThroughActivationToShown) {
    world_.rowKind = 7;
    npc_.boundIndex = 30;
    npc_.flags = MissionNpc::kNoPush;
    npc_.setState(1);
    npc_.update(world_, false);
    EXPECT_NE(npc_.flags & MissionNpc::kStepped, 0u);
    EXPECT_EQ(npc_.state(), 3);
    npc_.update(world_, false);
    EXPECT_EQ(npc_.state(), 4);
    EXPECT_EQ(npc_.fieldObject, 3);
    EXPECT_EQ(npc_.activationTask, 500);
    // Row kind 7 with bound index 30 brings the extra flags. The next test keeps the row kind and
    // changes the index to 20.
    EXPECT_EQ(world_.extraFlags, 0x30000u);
    ASSERT_EQ(world_.stateWords.size(), 1u);
    // 12 is the own index set by init. The bound index is 30 here, so a mix-up of the two would
    // fail.
    EXPECT_EQ(world_.stateWords[0], 12);  // the pool index
    // Both flags start as false in the world, so true can only come from the step.
    EXPECT_TRUE(world_.talkable);
    EXPECT_TRUE(world_.flag20);
    world_.validTask = 500;
    npc_.update(world_, false);  // the activation still runs
    EXPECT_EQ(npc_.state(), 4);
    EXPECT_EQ(npc_.flags & MissionNpc::kShownBit, 0u);
}

// Starting in state 3 goes directly to the registration. Row kind 7 would bring 0x30000 for bound
// index 30, but index 20 is an exception and registers with 0.
TEST_F(MissionNpcStepTest, EntryTwentyNeverGetsTheExtraFlags) {
    world_.rowKind = 7;
    npc_.boundIndex = 20;
    npc_.setState(3);
    npc_.update(world_, false);
    EXPECT_EQ(world_.extraFlags, 0u);
}

// An unfinished search keeps the NPC in state 2. A finished one moves it to 3 whether or not an
// end was reached, so a failed search cannot hold it up, but only a reached end (7.0) replaces the
// stored placement.
TEST_F(MissionNpcStepTest, PathWaitMovesOnOnceTheSearchFinished) {
    struct Case {
        bool done, reached;
        std::int32_t state;
        float stored;
    } cases[] = {{false, false, 2, 0.0f}, {true, false, 3, 0.0f}, {true, true, 3, 7.0f}};
    for (const Case& c : cases) {
        StepWorld world;
        world.pathDone = c.done;
        world.pathReached = c.reached;
        npc_.setState(2);
        npc_.update(world, false);
        EXPECT_EQ(npc_.state(), c.state);
        EXPECT_FLOAT_EQ(world.stored, c.stored);
    }
}

// The scale is base plus draw, in hundredths: 90 + 5 gives 0.95 and 100 + 0 gives 1.0. A sum that
// is not positive posts nothing, as with 0 + 0 and -10 + 4 = -6, so an actor is never scaled to
// nothing or turned inside out.
TEST_F(MissionNpcStepTest, ActivationEndShowsWithTheMotionScale) {
    static const std::uint8_t spec[64] = {};
    struct Case {
        std::int32_t base, spread;
        std::uint32_t draw;
        bool posted;
        float scale;
    } cases[] = {{90, 20, 5, true, 0.95f}, {0, 0, 0, false, 0.0f}, {-10, 5, 4, false, 0.0f}, {100, 0, 0, true, 1.0f}};
    for (const Case& c : cases) {
        StepWorld world;
        world.scaleBase = c.base;
        world.scaleSpread = c.spread;
        world.draw = c.draw;
        // The world's specScaleBytes ignores the record's content, so a block of zeros does for
        // every row.
        npc_.specRecord = spec;
        npc_.fieldObject = 2;
        npc_.motionTask = 77;
        // validTask is still -1 in the new world, so 500 counts as ended and a single update
        // completes the activation.
        npc_.activationTask = 500;  // no longer valid
        npc_.flags = MissionNpc::kFreePlacement;
        npc_.setState(4);
        npc_.update(world, false);
        EXPECT_EQ(npc_.state(), 0);
        EXPECT_NE(npc_.flags & MissionNpc::kShownBit, 0u);
        // The motion task left from before is ended and its id cleared, so that nothing later ends
        // the same task twice.
        EXPECT_EQ(world.ended, std::vector<std::int32_t>{77});
        EXPECT_EQ(npc_.motionTask, -1);
        EXPECT_EQ(world.placementMode, 3);
        EXPECT_EQ(world.classBitClears, 1);
        EXPECT_EQ(world.parameters, std::vector<std::int32_t>{3001});  // parameter 30 = 1
        // The size is asserted before the element is read, because indexing an empty vector is
        // undefined.
        ASSERT_EQ(world.scales.size(), c.posted ? 1u : 0u) << c.base;
        if (c.posted) {
            EXPECT_FLOAT_EQ(world.scales[0], c.scale);
        }
    }
}

// Whether a listed screen message holds the text.
bool listed(const char* part) {
    ScreenMessage m;
    // A row that getScreenMessage cannot deliver is skipped. The text matches as a part of the
    // message, so wording around it does not matter.
    for (std::int32_t row = 0; row < screenMessageRowCount(); ++row)
        if (getScreenMessage(row, &m) && std::strstr(m.text, part) != nullptr) return true;
    return false;
}

TEST_F(MissionNpcStepTest, EnemyClassFieldObjectIsReportedOnce) {
    // Screen messages are shared by the whole program, so leftovers from other tests must go
    // before looking for this one.
    testing::clearScreenMessages();
    // The class is a field of the word from bit 12 up: 4 is the enemy class (0x4000), and 3
    // (0x3000) further down is not.
    world_.classWord = 4u << 12;
    npc_.fieldObject = 2;
    npc_.activationTask = 500;  // ended
    npc_.setState(4);
    npc_.update(world_, false);
    EXPECT_TRUE(listed("[npc_baker-en_npc_1020]"));
    // Without clearing, the first report would still be listed and the next check could not tell
    // whether a second one was added.
    testing::clearScreenMessages();
    npc_.update(world_, false);  // state 0 now: no second report
    EXPECT_FALSE(listed("[npc_baker-en_npc_1020]"));
    world_.classWord = 3u << 12;  // not the enemy class
    npc_.setState(4);
    npc_.update(world_, false);
    EXPECT_FALSE(listed("[npc_baker-en_npc_1020]"));
    // The NPC completes its activation for the other class as well, so the missing message means
    // no report rather than a step that did not run.
    EXPECT_EQ(npc_.state(), 0);
    testing::clearScreenMessages();
}

// Two results are independent here. The motion command depends on time alone: it is posted when
// the reading is past the kept one (0.5 to 0.75), not when it went back (0.9 to 0.75) or is 0. The
// task ends when the NPC is frozen, suspends quickly, is timed with free placement, has its clock
// held, has run out of time or is out of view, even if a command was posted in the same step.
TEST_F(MissionNpcStepTest, TimedMotionWatchEndsTheTask) {
    using V = MissionNpcEntryView;
    struct Case {
        const char* what;
        bool frozen;
        std::uint32_t entryFlags, npcFlags;
        bool clockHeld, inView;
        float kept, now;
        bool ends;
        std::int32_t commands;
    } cases[] = {
        {"runs on", false, 0, 0, false, true, 0.5f, 0.75f, false, 1},
        {"time went back", false, 0, 0, false, true, 0.9f, 0.75f, false, 0},
        {"frozen", true, 0, 0, false, true, 0.5f, 0.75f, true, 1},
        {"quick suspend", false, V::kQuickSuspend, 0, false, true, 0.5f, 0.75f, true, 1},
        {"timed, free placement", false, V::kTimed, MissionNpc::kFreePlacement, false, true, 0.5f, 0.75f, true, 1},
        {"timed, placed", false, V::kTimed, 0, false, true, 0.5f, 0.75f, false, 1},
        {"clock held", false, 0, 0, true, true, 0.5f, 0.75f, true, 1},
        {"time over", false, 0, 0, false, true, 0.5f, 0.0f, true, 0},
        {"out of view", false, 0, 0, false, false, 0.5f, 0.75f, true, 1},
    };
    for (const Case& c : cases) {
        StepWorld world;
        world.view.flags = c.entryFlags;
        world.clockHeld = c.clockHeld;
        world.inView = c.inView;
        world.motionNow = c.now;
        // The same id as motionTask, so the motion counts as running and the end must come from
        // the row's condition.
        world.validTask = 66;
        npc_.flags = MissionNpc::kTimedMotionBit | c.npcFlags;  // state 0
        npc_.motionTask = 66;
        npc_.motionTime = c.kept;
        npc_.fieldObject = 1;
        npc_.update(world, c.frozen);
        EXPECT_EQ(world.motionCommands, c.commands) << c.what;
        EXPECT_EQ(world.ended.size(), c.ends ? 1u : 0u) << c.what;
        EXPECT_EQ((npc_.flags & MissionNpc::kTimedMotionBit) == 0, c.ends) << c.what;
        // The reading is kept in every row, even when time went back or the task ended, so the
        // next step compares with the latest value.
        EXPECT_FLOAT_EQ(npc_.motionTime, c.now) << c.what;
    }
}

// The base double replaces these four slots with stubs that count or do nothing, and StepWorld
// inherits them. PlainWorld leads them back to the interface's own versions, which are expected to
// run the NPC's steps.
TEST_F(MissionNpcStepTest, TheWorldsDefaultSlotsRunTheNpcsOwnSteps) {
    // A world that overrides none of the mission NPC's slots.
    struct PlainWorld : StepWorld {
        // The qualified name makes this a direct call to the interface's version. Without it, the
        // call would come back to this override and never end.
        void updateMissionNpc(MissionNpc& n, bool f) override { IMissionNpcWorld::updateMissionNpc(n, f); }
        bool canActivate(const MissionNpc& n) override { return IMissionNpcWorld::canActivate(n); }
        void startMissionNpc(MissionNpc& n) override { IMissionNpcWorld::startMissionNpc(n); }
        void deactivateMissionNpc(MissionNpc& n) override { IMissionNpcWorld::deactivateMissionNpc(n); }
    } world;
    // Calling through the interface goes by virtual dispatch, as a caller that knows only the
    // interface would.
    IMissionNpcWorld& w = world;
    EXPECT_FALSE(w.canActivate(npc_));  // never stepped
    w.startMissionNpc(npc_);
    EXPECT_EQ(npc_.state(), 1);
    w.updateMissionNpc(npc_, false);
    EXPECT_EQ(npc_.state(), 3);
    EXPECT_TRUE(w.canActivate(npc_));
    // Set by hand because a single update brings the NPC only to state 3, before it is shown.
    // Deactivation then has a bit to clear.
    npc_.flags |= MissionNpc::kShownBit;
    w.deactivateMissionNpc(npc_);
    EXPECT_EQ(npc_.flags & MissionNpc::kShownBit, 0u);
}

// An NPC can own two interest points, one under its object name and one with "a" added, and both
// are removed. The field object gets -1 in place of the pool index that activation wrote. The
// activation is given back by object name, so task 500 is not among the ended ones.
TEST_F(MissionNpcStepTest, DeactivateGivesEverythingBack) {
    npc_.fieldObject = 3;
    npc_.motionTask = 66;
    npc_.activationTask = 500;
    npc_.flags = MissionNpc::kShownBit | MissionNpc::kTimedMotionBit;
    npc_.claimedPoint = FixedName::fromText("pt_well");
    npc_.deactivate(world_);
    EXPECT_EQ(world_.removedInterests, (std::vector<std::string>{"en_npc_1020", "en_npc_1020a"}));
    EXPECT_EQ(world_.stateWords, std::vector<std::int32_t>{-1});
    EXPECT_EQ(npc_.flags & (MissionNpc::kShownBit | MissionNpc::kTimedMotionBit), 0u);
    EXPECT_EQ(world_.ended, std::vector<std::int32_t>{66});
    EXPECT_EQ(world_.releasedPoints, std::vector<std::string>{"pt_well"});
    EXPECT_TRUE(npc_.claimedPoint.isEmpty());
    EXPECT_EQ(npc_.fieldObject, -1);
    EXPECT_EQ(world_.unregistered, std::vector<std::string>{"en_npc_1020"});
    // Without a timed motion the motion task is left alone.
    StepWorld world;
    npc_.motionTask = 67;
    npc_.deactivate(world);
    EXPECT_TRUE(world.ended.empty());
    // The first call left fieldObject at -1, so the second has no object to write a state to.
    EXPECT_TRUE(world.stateWords.empty());
}

}  // namespace
}  // namespace vireo::field::ai
