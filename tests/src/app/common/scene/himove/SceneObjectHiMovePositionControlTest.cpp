// The path-find position control (kind 2): its behaviour parameters, the activity table and
// the arrival at the destination, through the commands it posts on a manual frame loop.
#include <app/common/scene/actor/ActorMotionComponent.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsMove.h>
#include <app/common/scene/himove/SceneFieldPathEntries.h>
#include <app/common/scene/himove/SceneObjectHiMoveControlPathFindOnGround.h>
#include <app/common/sound/GeneralSe.h>
#include <util/lib_gf/ProgramRandom.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "HiMoveFixture.h"

namespace vireo::scene::test {
namespace {

namespace api = ::vireo::scene::api;
using Position = SceneObjectHiMoveControlPathFindPositionOnGround;

bool gAvailable = true;
std::int32_t gTests = 0;
bool availableTest(std::uint32_t, std::uint32_t, std::int32_t) {
    ++gTests;
    return gAvailable;
}

class PositionControlTest : public HiMoveTest {
protected:
    void SetUp() override {
        HiMoveTest::SetUp();
        gAvailable = true;
        gTests = 0;
        setPositionControlFieldServices({&availableTest});
        owner_ = makeActor("townsman", {0.0f, 0.0f, 0.0f, 1.0f});
        actor(owner_)->motionComponent = &motion_;
        api::SetObjectHiMoveMode(owner_, 2);
        run();
        c_ = control<Position>(owner_);
        ASSERT_NE(nullptr, c_);
    }
    void TearDown() override {
        setPositionControlFieldServices({});
        actor(owner_)->motionComponent = nullptr;
        HiMoveTest::TearDown();
    }
    void set(std::int32_t id, const HiMoveParamValue& v = HiMoveParamValue{}) {
        api::SetObjectHiMoveParam(owner_, 2, id, v);
        run();
    }
    std::int32_t get(std::int32_t id) {
        HiMoveParamValue out = HiMoveParamValue::ofInt(12345);
        c_->getParam(2, id, &out);
        return out.asInt();
    }
    static HiMoveParamValue activity(std::uint32_t high, std::uint32_t low, std::uint32_t bits = 0,
                                     std::int32_t subtype = 0) {
        HiMoveParamValue v;
        v.words[0] = low;
        v.words[1] = high;
        v.words[2] = bits;
        v.words[3] = static_cast<std::uint32_t>(subtype);
        return v;
    }
    std::string motionName() {
        FixedName n;
        api::GetActorMotionName(owner_, &n, 0);
        return n.c_str();
    }
    // The request codes of the command-94 records executed since the last call.
    std::vector<std::int32_t> requests() {
        std::vector<std::int32_t> codes;
        for (const auto& c : executedCommands())
            if (c[0] == 94) codes.push_back(c[3]);
        executedCommands().clear();
        return codes;
    }
    std::int32_t motions(std::int32_t id) const {
        std::int32_t n = 0;
        for (const auto& c : executedCommands()) n += c[0] == 145 && c[2] == id;
        return n;
    }
    SceneObject* owner() { return scene_->findObject(owner_); }

    ActorMotionComponent motion_;
    std::int32_t owner_ = -1;
    Position* c_ = nullptr;
};

TEST_F(PositionControlTest, ModesSwitchOnlyByTheirParametersAndTheDestinationKeepsThem) {
    set(110, HiMoveParamValue::ofFloat(3.0f));
    EXPECT_EQ(Position::kModeDistance, c_->modeFlags & Position::kModes);
    EXPECT_EQ(1, c_->moveStyle);
    EXPECT_FLOAT_EQ(15.0f, c_->styleValue);
    c_->facing = Vector(0.0f, 0.0f, 1.0f, 1.0f);
    set(100, HiMoveParamValue::ofVector({4.0f, 0.0f, 5.0f, 1.0f}));
    EXPECT_EQ(Position::kModeDistance, c_->modeFlags & Position::kModes);  // 100 keeps mode 4
    EXPECT_LT(c_->facing.w, 0.0f);
    EXPECT_LT(c_->lookVector.w, 0.0f);
    EXPECT_FLOAT_EQ(8.0f, c_->settleTimer);
    EXPECT_TRUE(c_->isEnabled());
    HiMoveParamValue band;
    const float bounds[2] = {1.5f, 4.0f};
    std::memcpy(band.words, bounds, sizeof bounds);
    set(111, band);
    EXPECT_EQ(Position::kModeBand, c_->modeFlags & Position::kModes);
    EXPECT_FLOAT_EQ(1.5f, c_->bandMin);
    EXPECT_FLOAT_EQ(4.0f, c_->bandMax);
    set(116, HiMoveParamValue::ofFloat(2.0f));
    EXPECT_EQ(Position::kModeHold, c_->modeFlags & Position::kModes);
    // Hold: nothing moves, every frame.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(0, c_->updateStep(owner(), 0, 0));
    set(109);
    EXPECT_EQ(0u, c_->modeFlags & Position::kModes);
    // 148 moves the destination alone.
    c_->facing.w = 1.0f;
    set(148, HiMoveParamValue::ofVector({7.0f, 0.0f, 1.0f, 1.0f}));
    EXPECT_FLOAT_EQ(7.0f, c_->destination.x);
    EXPECT_FLOAT_EQ(1.0f, c_->facing.w);
}

TEST_F(PositionControlTest, TheGateCountReadsSignedAndBlocksActivities) {
    EXPECT_EQ(-1, get(147));  // all six gate bits set after construction
    set(147, HiMoveParamValue::ofInt(3));
    EXPECT_NE(0u, c_->modeFlags2 & Position::kBlocked);
    EXPECT_EQ(1, get(147));
    set(119, activity(0, 0x100, 2));
    EXPECT_EQ(-1, get(147));  // 119 sets the gate bits again and clears the block
    EXPECT_EQ(0u, c_->modeFlags2 & Position::kBlocked);
    EXPECT_NE(0u, c_->modeFlags2 & Position::kGate);
    executedCommands().clear();
    c_->performActivity(owner(), true);
    run();
    EXPECT_TRUE(requests().empty());  // gate set, count not 0
    set(147, HiMoveParamValue::ofInt(0));  // count 0, bit 7 clear: open
    c_->performActivity(owner(), true);
    run();
    EXPECT_EQ((std::vector<std::int32_t>{14}), requests());
    set(147, HiMoveParamValue::ofInt(1));  // bit 7: blocked
    c_->performActivity(owner(), true);
    c_->performActivity(owner(), false);
    run();
    EXPECT_TRUE(requests().empty());
}

TEST_F(PositionControlTest, TheActivityTablePlaysItsNamesMotionsAndRequests) {
    struct Case {
        std::uint32_t high, low;
        std::int32_t subtype;
        const char* name;  // motion-name slot 0 after the play, "" when none
        std::int32_t motion;  // the motion posted, 0 when none
        std::vector<std::int32_t> requests;
    } cases[] = {
        {0x800000, 0x800000, 0, "z_cut1", 0x90025, {}},
        {0x808000, 0, 0, "z_sing2", 0x90025, {}},
        {0x810000, 0, 0, "z_sing2", 0x90025, {}},
        {0x800000, 0, 0, "", 0, {}},  // in no entry
        {0, 0x2, 0, "", 0x90018, {}},
        {0, 0x20000, 0, "", 0, {45}},
        {0x1000, 0, 0, "", 0, {18}},
        {0x800000, 0x20000000, 0, "", 0, {24}},
        // Seats: 57 + subtype for the high word 0 (subtypes 0 to 3), 2 for the others.
        {0, 0x1, 2, "", 0x90016, {59}},
        {0, 0x1, 4, "", 0x90016, {}},
        {0, 0x40000000, 0, "z_suwaru3", 0x90025, {57}},
        {0x800000, 0x400000, 3, "z_cooking1", 0x90025, {2}},
        {0x1000000, 0x1000000, 9, "z_suwaru6", 0x90025, {2}},
        {0, 0x20000000, 0, "z_door1", 0x90024, {}},
    };
    for (const Case& k : cases) {
        api::SetActorMotionName(owner_, 0, FixedName{});
        executedCommands().clear();
        set(119, activity(k.high, k.low, 0, k.subtype));
        c_->performActivity(owner(), true);
        run();
        const std::string what = std::to_string(k.high) + "/" + std::to_string(k.low);
        EXPECT_EQ(k.name, motionName()) << what;
        EXPECT_EQ(k.motion != 0 ? 1 : 0, k.motion != 0 ? motions(k.motion) : 0) << what;
        EXPECT_EQ(k.motion == 0 ? 0 : 1, executed(145)) << what;
        EXPECT_EQ(k.requests, requests()) << what;
    }
}

TEST_F(PositionControlTest, DoorsAndTheChoppingBlockUseTheActivityObjectsName) {
    set(134, HiMoveParamValue::ofName(name("door_a")));
    set(119, activity(0, 0x20000000));
    c_->performActivity(owner(), true);
    run();
    EXPECT_EQ(1, executed(182));
    EXPECT_EQ(1, executed(263));
    set(119, activity(0x20, 0));  // "z_door2" sends no 263
    c_->performActivity(owner(), true);
    run();
    EXPECT_EQ(2, executed(182));
    EXPECT_EQ(1, executed(263));
    set(119, activity(0x800020, 0));
    c_->performActivity(owner(), true);
    FixedName slot2;
    api::GetActorMotionName(owner_, &slot2, 2);
    EXPECT_EQ(name("door_a"), slot2);
    EXPECT_EQ("z_makiwari1", motionName());
}

TEST_F(PositionControlTest, TheTriggerActivityFiresEventTwentyNineOnce) {
    SceneActor* a = actor(owner_);
    RecordingCallback callback;
    const std::int32_t looked = makeActor("customer", {3.0f, 0.0f, 0.0f, 1.0f});
    a->addTrigger(callback.id(), 29, 1, 1);
    set(114, HiMoveParamValue::ofInt(looked));
    set(119, activity(0, 0x80));
    c_->performActivity(owner(), true);
    EXPECT_EQ(0, scene_->pendingCallbackRequests());  // no second name: nothing
    set(121, HiMoveParamValue::ofName(name("stall")));
    c_->performActivity(owner(), true);
    c_->performActivity(owner(), true);
    EXPECT_EQ(1, scene_->pendingCallbackRequests());
    scene_->processCallbackRequests();
    ASSERT_EQ(1u, callback.seen.size());
    EXPECT_EQ(std::make_pair(owner_, 29), callback.seen[0]);
    EXPECT_EQ(name("customer"), callback.lastFirst.asName());  // value A: the look target's name
    a->removeTrigger(callback.id(), 29, 1, 0);
    scene_->removeCallback(callback.id());
}

TEST_F(PositionControlTest, AvailabilityGoesToBitTwentySevenAndABusyLookTargetPostsTheCancelMotion) {
    set(119, activity(0, 0x100));
    EXPECT_TRUE(c_->testActivity(owner()));
    EXPECT_EQ(1, get(138));
    EXPECT_NE(0u, actor(owner_)->stateWords[0] & 0x20u);
    gAvailable = false;
    EXPECT_FALSE(c_->testActivity(owner()));
    EXPECT_EQ(0, get(138));
    // With a look target under bit 3 the target must be ready; the test is not defined yet.
    gAvailable = true;
    const std::int32_t other = makeActor("customer", {3.0f, 0.0f, 0.0f, 1.0f});
    set(114, HiMoveParamValue::ofInt(other));
    set(151);
    executedCommands().clear();
    EXPECT_FALSE(c_->testActivity(owner()));
    run();
    EXPECT_EQ(1, motions(0x90021));
    setPositionControlFieldServices({});
    EXPECT_FALSE(c_->testActivity(owner()));  // no field test: nothing is available
}

TEST_F(PositionControlTest, ALookTargetThatIsTheOwnerIsReported) {
    set(114, HiMoveParamValue::ofInt(owner_));
    EXPECT_EQ(1u, count(printed(), "townsmanの注視する対象が自分自身になっています！"));
    set(114, HiMoveParamValue::ofInt(-1));
    EXPECT_EQ(0u, count(printed(), "注視する対象"));  // another target is not reported
}

TEST_F(PositionControlTest, TheChaseMultiplierRunsFromPointEightAtTheTargetToOnePointFive) {
    struct Case {
        float distance, sizeX, expected;
    } cases[] = {{0.0f, 0.5f, 0.8f}, {1.5f, 0.5f, 0.8f}, {21.5f, 0.5f, 1.5f}, {40.0f, 0.5f, 1.5f},
                 {23.0f, 2.0f, 1.5f}, {11.5f, 0.5f, 1.5f - 0.0625f * 0.7f}};
    for (const Case& k : cases)
        EXPECT_NEAR(k.expected, Position::chaseMultiplier(k.distance, k.sizeX), 1e-5f) << k.distance;
}

TEST_F(PositionControlTest, AnOwnerOfSizeTwoArrivesWithinOneAndPerformsOnceItFaces) {
    actor(owner_)->objectSize = Vector(2.0f, 0.9f, 2.0f, 1.0f);
    set(100, HiMoveParamValue::ofVector({0.0f, 0.0f, 0.0f, 1.0f}));
    set(119, activity(0, 0x100));
    c_->settleTimer = 0.0f;
    struct Case {
        float x;
        Vector facing;
        bool performed;
        std::int32_t arriveState;
    } cases[] = {
        {0.9f, {0.0f, 0.0f, 1.0f, 1.0f}, true, Position::kArriveNone},     // faces +z already
        {1.1f, {0.0f, 0.0f, 1.0f, 1.0f}, false, Position::kArriveReplan},  // beyond 0.25 * 2 + 0.5
        {0.9f, {1.0f, 0.0f, 0.0f, 1.0f}, false, Position::kArriveTurning},
    };
    for (const Case& k : cases) {
        place(owner_, Vector(k.x, 0.0f, 0.0f, 1.0f));
        c_->facing = k.facing;
        c_->arriveState = Position::kArriveNone;
        c_->settleTimer = 0.0f;
        executedCommands().clear();
        c_->updateStep(owner(), 0, 0);
        run();
        EXPECT_EQ(k.performed ? std::vector<std::int32_t>{14} : std::vector<std::int32_t>{}, requests()) << k.x;
        EXPECT_EQ(k.arriveState, c_->arriveState) << k.x;
    }
    // An owner that is not of character kind 0 does not perform.
    actor(owner_)->actionController->setStateCode(5);
    place(owner_, Vector(0.9f, 0.0f, 0.0f, 1.0f));
    c_->facing = Vector(0.0f, 0.0f, 1.0f, 1.0f);
    c_->arriveState = Position::kArriveNone;
    c_->updateStep(owner(), 0, 0);
    run();
    EXPECT_TRUE(requests().empty());
}

// With the slide bit an owner that is no plain character closes the last distance itself: 5 cm
// a frame, stopping within 3 cm; a shut gate or a plain character does not slide.
TEST_F(PositionControlTest, TheSlideClosesTheLastDistanceFiveCentimetresAFrame) {
    actor(owner_)->objectSize = Vector(2.0f, 0.9f, 2.0f, 1.0f);
    set(100, HiMoveParamValue::ofVector({0.0f, 0.0f, 0.0f, 1.0f}));
    const struct {
        std::int32_t kind;
        std::uint32_t bits;
        float endX;
    } cases[] = {
        {5, 1, 0.02f},  // 0.92 less 18 steps of 0.05
        {5, 0, 0.92f},  // no slide bit
        {5, 3, 0.92f},  // the gate is on and its count is not 0
        {0, 1, 0.92f},  // a plain character
    };
    for (const auto& k : cases) {
        actor(owner_)->actionController->setStateCode(k.kind);
        set(119, activity(0, 0x100, k.bits));
        c_->facing = Vector(0.0f, 0.0f, 1.0f, 1.0f);
        place(owner_, Vector(0.92f, 0.5f, 0.0f, 1.0f));
        float lastX = 0.92f;
        for (int frame = 0; frame < 30; ++frame) {
            c_->arriveState = Position::kArriveNone;
            c_->updateStep(owner(), 0, 0);
            run();
            const Vector p = owner()->getWorldPosition();
            EXPECT_LE(lastX - p.x, 0.05f + 1e-5f) << k.kind << " " << k.bits << " frame " << frame;
            lastX = p.x;
        }
        const Vector p = owner()->getWorldPosition();
        EXPECT_NEAR(k.endX, p.x, 1e-4f) << k.kind << " " << k.bits;
        EXPECT_EQ(0.5f, p.y);
        EXPECT_NEAR(0.0f, p.z, 1e-6f);
    }
    EXPECT_EQ(0u, count(printed(), "the slide onto the destination"));
}

TEST_F(PositionControlTest, TheStopRadiusStopsTheOwnerAndAppliesTheTalkCategoryOnce) {
    set(100, HiMoveParamValue::ofVector({0.0f, 0.0f, 0.0f, 1.0f}));
    set(118, HiMoveParamValue::ofFloat(3.0f));
    set(122, HiMoveParamValue::ofInt(1000));
    set(119, activity(0x8, 0));  // "z_jihan1" turns 1000 into 2000, "z_jihan2" keeps it
    c_->facing = Vector(0.0f, 0.0f, 1.0f, 1.0f);
    place(owner_, Vector(2.0f, 0.0f, 0.0f, 1.0f));
    executedCommands().clear();
    EXPECT_EQ(0, c_->updateStep(owner(), 0, 0));
    run();
    const std::string played = motionName();
    ASSERT_TRUE(played == "z_jihan1" || played == "z_jihan2") << played;
    EXPECT_EQ(played == "z_jihan1" ? 2000 : 1000, c_->talkCategory);
    EXPECT_EQ(1, executed(188));
    set(119, activity(0, 0x100));
    c_->updateStep(owner(), 0, 0);
    run();
    EXPECT_EQ(1, executed(188));  // the same talk category is not sent again
    EXPECT_EQ(2, executed(94) + executed(145));
    EXPECT_EQ(SceneObjectMoveControl::kMoveStopped, move(owner_)->moveMode());
}

TEST_F(PositionControlTest, TheDistanceStepKeepsAwayInsideTheRadiusAndStandsTurnedBeyondIt) {
    set(100, HiMoveParamValue::ofVector({0.0f, 0.0f, 0.0f, 1.0f}));
    set(110, HiMoveParamValue::ofFloat(3.0f));  // r - s = 2.5
    SceneActor* a = actor(owner_);
    struct Case {
        float x;
        std::int32_t moveType;  // the actor's before the step
        std::int32_t style;
        std::int32_t answer;
        std::int32_t arriveState;
    } cases[] = {
        {1.0f, 1, 1, 1, Position::kArriveReplan},    // runs off: a style change plans again
        {2.3f, 1, 3, 1, Position::kArriveReplan},    // a walker within 0.4 of the edge walks on
        {2.3f, 2, 1, 1, Position::kArriveReplan},    // a runner keeps running
        {4.0f, 1, -1, 0, Position::kArriveTurning},  // beyond: stands, turning to the destination
    };
    for (const Case& k : cases) {
        c_->moveStyle = 0;
        c_->arriveState = Position::kArriveNone;
        hiMoveSetActorMoveType(*a, k.moveType);
        place(owner_, Vector(k.x, 0.0f, 0.0f, 1.0f));  // facing +z, the destination at -x
        EXPECT_EQ(k.answer, c_->updateStep(owner(), 0, 0)) << k.x;
        if (k.style >= 0) {
            EXPECT_EQ(k.style, c_->moveStyle) << k.x;
        }
        EXPECT_EQ(k.arriveState, c_->arriveState) << k.x;
    }
    EXPECT_FLOAT_EQ(-1.0f, c_->facing.x);
    EXPECT_FLOAT_EQ(1.0f, c_->facing.w);
    // Once the style holds no new plan is asked.
    place(owner_, Vector(1.0f, 0.0f, 0.0f, 1.0f));
    c_->updateStep(owner(), 0, 0);
    EXPECT_NE(1, c_->updateStep(owner(), 0, 0));
}

TEST_F(PositionControlTest, AnIdleWaitOfTheDistanceStepLastsFourToTenSeconds) {
    set(100, HiMoveParamValue::ofVector({0.0f, 0.0f, 0.0f, 1.0f}));
    set(110, HiMoveParamValue::ofFloat(1.0f));
    set(140);
    place(owner_, Vector(5.0f, 0.0f, 0.0f, 1.0f));
    Gf::randomSeedAll(7);
    float shortest = 100.0f, longest = 0.0f;
    std::int32_t starts = 0;
    executedCommands().clear();
    for (int i = 0; i < 20000 && starts < 40; ++i) {
        c_->followWaitTimer = 0.0f;
        if (c_->updateStep(owner(), 0, 0) == 0 && c_->followWaitTimer != 0.0f) {
            ++starts;
            shortest = std::min(shortest, c_->followWaitTimer);
            longest = std::max(longest, c_->followWaitTimer);
        }
    }
    run();
    EXPECT_EQ(40, starts);
    EXPECT_GE(shortest, 4.0f);
    EXPECT_LT(longest, 10.0f);
    EXPECT_EQ(40, motions(0x9001d));  // bit 18 alone
    // An owner of another character kind never starts one.
    actor(owner_)->actionController->setStateCode(3);
    c_->followWaitTimer = 0.0f;
    for (int i = 0; i < 2000; ++i) c_->updateStep(owner(), 0, 0);
    EXPECT_EQ(0.0f, c_->followWaitTimer);
}

TEST_F(PositionControlTest, TheBandStepWalksInRunsFarAndStandsTurnedWithinTheBand) {
    set(100, HiMoveParamValue::ofVector({0.0f, 0.0f, 0.0f, 1.0f}));
    HiMoveParamValue band;
    const float bounds[2] = {1.0f, 3.0f};
    std::memcpy(band.words, bounds, sizeof bounds);
    set(111, band);
    SceneActor* a = actor(owner_);
    // The first run from beyond the band + 1.0 leaves the slow latch clear.
    place(owner_, Vector(10.5f, 0.0f, 0.0f, 1.0f));  // gap 10
    EXPECT_EQ(1, c_->updateStep(owner(), 0, 0));     // style 0 is new: plan again
    EXPECT_EQ(0u, c_->modeFlags & Position::kSlowLatch);
    EXPECT_EQ(Position::kArriveReplan, c_->arriveState);
    EXPECT_EQ(1, hiMoveActorMoveType(*a));  // not following a path yet: walks
    struct Case {
        float x;
        std::int32_t style;         // -1 unchanged
        std::int32_t arriveState;
        bool latch;
    } cases[] = {
        {2.5f, -1, Position::kArriveTurning, true},  // gap 2 within the band: stands, turns
        {3.9f, 0, Position::kArriveReplan, true},    // gap 3.4: the latch keeps it walking
        {5.0f, 0, Position::kArriveReplan, false},   // gap 4.5 >= 3 + 1 clears the latch
        {1.2f, 3, Position::kArriveReplan, false},   // gap 0.7 below the band: walks off
    };
    for (const Case& k : cases) {
        place(owner_, Vector(k.x, 0.0f, 0.0f, 1.0f));
        c_->updateStep(owner(), 0, 0);
        if (k.style >= 0) {
            EXPECT_EQ(k.style, c_->moveStyle) << k.x;
        }
        EXPECT_EQ(k.arriveState, c_->arriveState) << k.x;
        EXPECT_EQ(k.latch, (c_->modeFlags & Position::kSlowLatch) != 0) << k.x;
    }
    EXPECT_FLOAT_EQ(-1.0f, c_->facing.x);  // toward the destination
    // Facing away (137) negates the facing; 128 keeps a close owner where it is.
    set(137, HiMoveParamValue::ofInt(1));
    place(owner_, Vector(2.5f, 0.0f, 0.0f, 1.0f));
    c_->updateStep(owner(), 0, 0);
    EXPECT_FLOAT_EQ(1.0f, c_->facing.x);
    EXPECT_FLOAT_EQ(-1.0f, c_->facing.w);
    set(128);
    place(owner_, Vector(1.2f, 0.0f, 0.0f, 1.0f));
    c_->updateStep(owner(), 0, 0);
    EXPECT_EQ(Position::kArriveNone, c_->arriveState);
}

TEST_F(PositionControlTest, TheWanderStepSideStepsAndRunsOnlyAlongAPath) {
    set(100, HiMoveParamValue::ofVector({6.0f, 0.0f, 0.0f, 1.0f}));
    set(112);
    EXPECT_EQ(Position::kModeWander, c_->modeFlags & Position::kModes);
    EXPECT_EQ(1, c_->styleValues[0]);
    EXPECT_EQ(1, c_->updateStep(owner(), 0, 0));  // the first frame plans the route
    EXPECT_EQ(2, c_->moveStyle);
    EXPECT_EQ(1, hiMoveActorMoveType(*actor(owner_)));
    EXPECT_FLOAT_EQ(10.0f, c_->styleValue);
    EXPECT_EQ(Position::kArriveReplan, c_->arriveState);
    EXPECT_NE(1, c_->updateStep(owner(), 0, 0));  // then it follows it
    c_->flags |= SceneObjectTargetMove::kPathFollow;
    c_->updateStep(owner(), 0, 0);
    EXPECT_EQ(2, hiMoveActorMoveType(*actor(owner_)));
    EXPECT_FLOAT_EQ(15.0f, c_->styleValue);
    EXPECT_EQ(1, c_->onWait(owner(), 0, 0, nullptr));  // a mode is on: waits yield
}

TEST_F(PositionControlTest, BeforeItsRouteRunsAKindTwoOwnerHeadsTenAwayAsItsModeAsks) {
    set(100, HiMoveParamValue::ofVector({0.0f, 0.0f, 0.0f, 1.0f}));
    place(owner_, Vector(2.0f, 0.0f, 0.0f, 1.0f));  // facing +z
    struct Case {
        std::int32_t kind, modeId;
        float x, z;
    } cases[] = {
        {2, 110, 12.0f, 0.0f},  // away from the destination
        {2, 112, 2.0f, 10.0f},  // ahead
        {2, 111, -8.0f, 0.0f},  // toward the destination
        {0, 110, 2.0f, 0.0f},   // another kind stays where it is
    };
    for (const Case& k : cases) {
        actor(owner_)->actionController->setStateCode(k.kind);
        set(k.modeId, HiMoveParamValue::ofFloat(1.0f));
        c_->phase = 0;
        c_->onMove(owner(), 0, 0, c_->getTargetInfo());
        Vector point;
        ASSERT_TRUE(c_->getMoveTargetPoint(&point));
        EXPECT_NEAR(k.x, point.x, 1e-4f) << k.kind << "/" << k.modeId;
        EXPECT_NEAR(k.z, point.z, 1e-4f) << k.kind << "/" << k.modeId;
    }
}

TEST_F(PositionControlTest, ALookRequestIsAskedForWhileThereIsALookTargetAndNoneIsHeld) {
    const std::int32_t other = makeActor("customer", {3.0f, 0.0f, 0.0f, 1.0f});
    set(114, HiMoveParamValue::ofInt(other));
    printed();
    c_->updateStep(owner(), 0, 0);
    c_->updateStep(owner(), 0, 0);
    EXPECT_EQ(-1, c_->lookRequest);  // the actors keep no request list: none is held
    EXPECT_LE(count(printed(), "the actors' native request lists"), 1u);
    set(151);  // no look request
    c_->updateStep(owner(), 0, 0);
    EXPECT_EQ(-1, c_->lookRequest);
}

TEST_F(PositionControlTest, AnOwnerCountsAsPushedOnlyWithFlagElevenAndADisplacement) {
    EXPECT_FALSE(Position::isPushed(owner()));
    owner()->setFlagBits(1u << 11, true);
    EXPECT_FALSE(Position::isPushed(owner()));  // no displacement kept
}

// The path-search anchors over a double of the field's entries: what was registered (key,
// point, masks and for whom), the lengths the test lets each key report and what was released.
struct AnchorEntries {
    struct Registered {
        std::string key;
        Vector point;
        std::uint32_t allowed = 0, forbidden = 0;
        SceneObject* object = nullptr;
    };
    std::vector<Registered> registered;
    std::vector<std::string> released;
    std::map<std::string, float> lengths;  // finished keys; a negative length: found none
};
AnchorEntries* gAnchors = nullptr;

class PositionAnchorTest : public PositionControlTest {
protected:
    void SetUp() override {
        PositionControlTest::SetUp();
        gAnchors = &entries_;
        FieldPathEntryServices s;
        s.registerEntry = [](const FixedName& key, const Vector& point, std::uint32_t allowed, std::uint32_t forbidden,
                             SceneObject* object) {
            gAnchors->registered.push_back({key.c_str(), point, allowed, forbidden, object});
            return true;
        };
        s.query = [](const FixedName& key, SceneObject*, bool, FieldPathEntryAnswer* out) {
            auto it = gAnchors->lengths.find(key.c_str());
            if (it == gAnchors->lengths.end()) return false;
            out->found = it->second >= 0.0f;
            out->remaining = it->second;
            gAnchors->lengths.erase(it);
            return true;
        };
        s.release = [](const FixedName& key) { gAnchors->released.push_back(key.c_str()); };
        setFieldPathEntryServices(s);
        friend_ = makeActor("friend", {3.0f, 0.0f, 0.0f, 1.0f});
        actor(friend_)->allowedNodeMask = 0x30;
        actor(friend_)->forbiddenNodeMask = 0x4;
        set(100, HiMoveParamValue::ofVector({0.0f, 0.0f, 10.0f, 1.0f}));
        set(114, HiMoveParamValue::ofInt(friend_));
        set(115, HiMoveParamValue::ofInt(5));
        set(129);
        c_->facing = Vector(0.0f, 0.0f, 1.0f, 1.0f);
    }
    void TearDown() override {
        setFieldPathEntryServices({});
        gAnchors = nullptr;
        PositionControlTest::TearDown();
    }
    // Frames until both anchors are registered (the interval of 5 picks the frame).
    void registerBoth() {
        for (int i = 0; i < 12 && (c_->moveAnchor.isEmpty() || c_->targetAnchor.isEmpty()); ++i) {
            run();
            c_->updateStep(owner(), 0, 0);
        }
        ASSERT_FALSE(c_->moveAnchor.isEmpty());
        ASSERT_FALSE(c_->targetAnchor.isEmpty());
    }
    bool held() const { return (c_->modeFlags2 & Position::kHeld) != 0; }

    AnchorEntries entries_;
    std::int32_t friend_ = -1;
};

TEST_F(PositionAnchorTest, TheAnchorsAreRegisteredForBothActorsTowardTheDestination) {
    registerBoth();
    ASSERT_EQ(2u, entries_.registered.size());
    const auto& target = entries_.registered[0];
    EXPECT_EQ("townsman_t", target.key);
    EXPECT_EQ(scene_->findObject(friend_), target.object);
    EXPECT_EQ(0x30u, target.allowed);
    EXPECT_EQ(0x4u, target.forbidden);
    const auto& move = entries_.registered[1];
    EXPECT_EQ("townsman_m", move.key);
    EXPECT_EQ(owner(), move.object);
    EXPECT_EQ(actor(owner_)->allowedNodeMask, move.allowed);
    for (const auto& r : entries_.registered) EXPECT_FLOAT_EQ(10.0f, r.point.z) << r.key;
    // No lengths yet: the owner is not held, and nothing is registered twice.
    EXPECT_FALSE(held());
    run();
    c_->updateStep(owner(), 0, 0);
    EXPECT_EQ(2u, entries_.registered.size());
}

TEST_F(PositionAnchorTest, TheOwnerWaitsOnlyForATargetThatLagsMoreThanTheLookValueBehind) {
    struct Case {
        float move, target;
        bool held;
    } cases[] = {
        {2.0f, 9.0f, true},     // 7 behind
        {2.0f, 7.0f, false},    // exactly the look value: not held
        {2.0f, -1.0f, false},   // the target's search found no path (10000)
        {-1.0f, 9.0f, false},   // nor the owner's
    };
    for (const Case& k : cases) {
        registerBoth();
        entries_.lengths["townsman_m"] = k.move;
        entries_.lengths["townsman_t"] = k.target;
        executedCommands().clear();
        const std::int32_t r = c_->updateStep(owner(), 0, 0);  // the answers are read first
        EXPECT_FLOAT_EQ(k.move < 0.0f ? 10000.0f : k.move, c_->anchorDistanceMove) << k.target;
        EXPECT_FLOAT_EQ(k.target < 0.0f ? 10000.0f : k.target, c_->anchorDistanceTarget) << k.target;
        EXPECT_EQ(k.held, held()) << k.move << "/" << k.target;
        if (k.held) {
            EXPECT_EQ(0, r);
        }
    }
    // Out of reach the owner is never held; with the anchors bit it keeps them registered.
    set(115, HiMoveParamValue::ofInt(2));
    registerBoth();
    entries_.lengths["townsman_m"] = 2.0f;
    entries_.lengths["townsman_t"] = 9.0f;
    c_->updateStep(owner(), 0, 0);
    EXPECT_FALSE(held());
}

TEST_F(PositionAnchorTest, BlockingOrLosingTheTargetReleasesTheAnchors) {
    registerBoth();
    c_->anchorDistanceMove = 1.0f;
    c_->onBlocked(owner(), 0);
    EXPECT_EQ((std::vector<std::string>{"townsman_m", "townsman_t"}), entries_.released);
    EXPECT_TRUE(c_->moveAnchor.isEmpty());
    EXPECT_TRUE(c_->targetAnchor.isEmpty());
    EXPECT_FLOAT_EQ(10000.0f, c_->anchorDistanceMove);
    EXPECT_FLOAT_EQ(10000.0f, c_->anchorDistanceTarget);
    // A look target that is no actor any more: its entry is released at the next refresh.
    entries_.released.clear();
    registerBoth();
    c_->anchorDistanceTarget = 4.0f;
    c_->lookTarget = -1;
    c_->refreshAnchors(owner());
    EXPECT_EQ(std::vector<std::string>{"townsman_t"}, entries_.released);
    EXPECT_TRUE(c_->targetAnchor.isEmpty());
    EXPECT_FLOAT_EQ(10000.0f, c_->anchorDistanceTarget);
    EXPECT_FALSE(c_->moveAnchor.isEmpty());  // the owner's own entry still waits for its answer
}

TEST_F(PositionAnchorTest, WithoutTheAnchorsBitTheOwnerStopsToLookWhileTheTargetIsInReach) {
    c_->modeFlags &= ~Position::kAnchors;
    for (float x : {3.0f, 6.0f}) {
        place(friend_, Vector(x, 0.0f, 0.0f, 1.0f));
        c_->updateStep(owner(), 0, 0);
        EXPECT_EQ(x < 5.0f, held()) << x;
    }
    EXPECT_TRUE(entries_.registered.empty());
}

}  // namespace
}  // namespace vireo::scene::test

namespace vireo::scene::test {
namespace {

// Sight lines longer than the cover reach are blocked while gSightBlocked holds; the cover
// line (2.3 long) hits while gCover holds.
struct NoticeLine {
    Vector from, to;
    std::uint32_t mask;
    float length() const {
        const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
};
std::vector<NoticeLine> gNoticeLines;
bool gSightBlocked = false, gCover = false, gPlayerMayAct = true;
std::int32_t gNoticed = 0, gPlayer = -1;
std::vector<std::pair<std::int32_t, std::int32_t>> gPlayLog;
bool noticeLine(const float* from, const float* to, std::uint32_t mask, LayoutRayHit* out) {
    NoticeLine l{Vector(from[0], from[1], from[2], 1.0f), Vector(to[0], to[1], to[2], 1.0f), mask};
    gNoticeLines.push_back(l);
    const bool cover = std::fabs(l.length() - 2.3f) < 1e-3f;
    if (cover ? !gCover : !gSightBlocked) return false;
    *out = LayoutRayHit{};
    return true;
}

class NoticeTest : public PositionControlTest {
protected:
    void SetUp() override {
        PositionControlTest::SetUp();
        castLinesWith(&noticeLine);
        gNoticeLines.clear();
        gPlayLog.clear();
        gSightBlocked = gCover = false;
        gPlayerMayAct = true;
        gNoticed = 0;
        setPositionNoticeFieldServices({[] { return gPlayerMayAct; },
                                        [](std::int32_t i, std::int32_t d) { gPlayLog.push_back({i, d}); },
                                        [] { ++gNoticed; }});
        gPlayer = makeActor("player", {0.0f, 0.0f, 3.0f, 1.0f});
        setPlayerHandleSource([] { return gPlayer; });
        c_->lookTarget = gPlayer;
        c_->lookValue = 5.0f;
        c_->modeFlags |= 2u << 24;
        scene_->updateActors(9900);  // 33 ms frames
        sound::testing::takeSound3dCalls();
        executedCommands().clear();
    }
    void TearDown() override {
        setPlayerHandleSource(nullptr);
        setPositionNoticeFieldServices({});
        PositionControlTest::TearDown();
    }
    bool notice() {
        const bool held = c_->noticeLogic(owner(), *actor(owner_));
        run();
        return held;
    }
};

// Facing the player in reach with both sight lines free: the owner stops, faces on, plays the
// sign once the countdown runs out, counts it in play log 11 and restarts the countdown at 2
// to 3 s; the sitting motion is asked for every facing frame.
TEST_F(NoticeTest, FacingThePlayerInSightCountsDownToTheSign) {
    ASSERT_TRUE(notice());
    ASSERT_EQ(2u, gNoticeLines.size());
    for (const NoticeLine& l : gNoticeLines) {
        EXPECT_EQ(0x60004u, l.mask);
        EXPECT_FLOAT_EQ(0.45f, l.from.y);
        EXPECT_NEAR(0.45f * 0.45f + 9.0f, l.length() * l.length(), 1e-3f) << "as long as the line of sight";
        EXPECT_NEAR(0.15f, std::fabs(l.to.x), 0.005f) << "aimed beside the target";
        EXPECT_NEAR(3.0f, l.to.z, 0.01f);
    }
    EXPECT_LT(gNoticeLines[0].to.x * gNoticeLines[1].to.x, 0.0f) << "one line on either side";
    EXPECT_NE(0u, c_->modeFlags & (1u << 28));
    EXPECT_EQ(0, move(owner_)->moveMode());
    const auto sounds = sound::testing::takeSound3dCalls();
    ASSERT_EQ(1u, sounds.size());
    EXPECT_STREQ("general", sounds[0].set.c_str());
    EXPECT_STREQ("system_f_sign", sounds[0].key.c_str());
    EXPECT_EQ(0.0f, sounds[0].position[2]) << "at the owner";
    ASSERT_EQ(1u, gPlayLog.size());
    EXPECT_EQ(std::make_pair(11, 1), gPlayLog[0]);
    EXPECT_GE(c_->waitTimer, 2.0f);
    EXPECT_LT(c_->waitTimer, 3.0f);
    EXPECT_NEAR(0.033f, c_->noticeTime, 1e-5f);
    EXPECT_EQ("z_sowa1", motionName());
    EXPECT_EQ(1, motions(0x90025));
    // The next frame only counts down.
    const float left = c_->waitTimer;
    ASSERT_TRUE(notice());
    EXPECT_NEAR(left - 0.033f, c_->waitTimer, 1e-5f);
    EXPECT_TRUE(sound::testing::takeSound3dCalls().empty());
    EXPECT_EQ(1u, gPlayLog.size());
    EXPECT_EQ(0, gNoticed);
}

// Turned away the owner turns to the player and the countdown starts over; a blocked sight
// or a player who may not act holds nobody: the cover line 2.3 toward the player tells the
// field the player was noticed, else the countdown is dropped.
TEST_F(NoticeTest, AwayOrBlockedTheOwnerTurnsOrTheCoverLineNoticesThePlayer) {
    place(gPlayer, {0.0f, 0.0f, -3.0f, 1.0f});
    c_->waitTimer = 1.0f;
    c_->noticeTime = 0.5f;
    ASSERT_TRUE(notice());
    EXPECT_EQ(SceneObjectMoveControl::ToDirection, move(owner_)->turnMode());
    EXPECT_EQ(0.0f, c_->waitTimer);
    EXPECT_EQ(0.0f, c_->noticeTime);
    EXPECT_EQ(0u, c_->modeFlags & (1u << 28));
    EXPECT_TRUE(sound::testing::takeSound3dCalls().empty());

    struct Case {
        const char* what;
        bool blocked, mayAct, cover;
        float lookValue;
        std::int32_t noticed;
        float waitTimer;
    } cases[] = {{"blocked, cover hit", true, true, true, 5.0f, 1, 1.0f},
                 {"blocked, nothing near", true, true, false, 5.0f, 0, 0.0f},
                 {"the player may not act", false, false, true, 5.0f, 1, 1.0f},
                 {"out of reach", false, true, false, 2.0f, 0, 0.0f}};
    for (const Case& k : cases) {
        place(gPlayer, {0.0f, 0.0f, 3.0f, 1.0f});
        gSightBlocked = k.blocked;
        gPlayerMayAct = k.mayAct;
        gCover = k.cover;
        gNoticed = 0;
        c_->lookValue = k.lookValue;
        c_->waitTimer = 1.0f;
        gNoticeLines.clear();
        EXPECT_FALSE(notice()) << k.what;
        EXPECT_EQ(k.noticed, gNoticed) << k.what;
        EXPECT_EQ(k.waitTimer, c_->waitTimer) << k.what;
        ASSERT_FALSE(gNoticeLines.empty()) << k.what;
        const NoticeLine& cover = gNoticeLines.back();
        EXPECT_NEAR(2.3f, cover.length(), 1e-4f) << k.what;
        EXPECT_EQ(0x60004u, cover.mask) << k.what;
        EXPECT_GT(cover.to.z, 2.0f) << k.what << ": toward the player";
    }
    EXPECT_TRUE(sound::testing::takeSound3dCalls().empty());
    EXPECT_TRUE(gPlayLog.empty());
}

// Another look target is faced and sat at, but never counted down to; hidden, it asks for no
// cover line; notice kind 0 runs nothing.
TEST_F(NoticeTest, ALookTargetOtherThanThePlayerIsFacedWithoutTheSign) {
    const std::int32_t other = makeActor("neighbour", {0.0f, 0.0f, 3.0f, 1.0f});
    c_->lookTarget = other;
    ASSERT_TRUE(notice());
    EXPECT_NE(0u, c_->modeFlags & (1u << 28));
    EXPECT_EQ(0.0f, c_->noticeTime);
    EXPECT_TRUE(sound::testing::takeSound3dCalls().empty());
    EXPECT_EQ(1, motions(0x90025));
    gSightBlocked = true;
    gNoticeLines.clear();
    EXPECT_FALSE(notice());
    EXPECT_EQ(1u, gNoticeLines.size()) << "the first blocked line ends it, no cover line";
    c_->modeFlags &= ~(3u << 24);
    gNoticeLines.clear();
    EXPECT_FALSE(notice());
    EXPECT_TRUE(gNoticeLines.empty());
}

// The band step hands the frame to the notice logic and keeps the owner's position as the
// answer of parameter 149 while it holds.
TEST_F(NoticeTest, TheBandStepIsHeldWhileTheNoticeLogicHoldsTheOwner) {
    set(100, HiMoveParamValue::ofVector({0.0f, 0.0f, 20.0f, 1.0f}));
    HiMoveParamValue band;
    const float bounds[2] = {1.0f, 3.0f};
    std::memcpy(band.words, bounds, sizeof bounds);
    set(111, band);
    c_->lookTarget = gPlayer;
    c_->modeFlags |= 2u << 24;
    EXPECT_EQ(0, c_->updateStep(owner(), 0, 0));
    EXPECT_NE(0u, c_->modeFlags2 & Position::kHeld);
    EXPECT_NEAR(1.0f, c_->lookVector.z, 1e-5f) << "toward the look target";
    gSightBlocked = true;
    c_->updateStep(owner(), 0, 0);
    EXPECT_EQ(0u, c_->modeFlags2 & Position::kHeld);
}

}  // namespace
}  // namespace vireo::scene::test
