// The player controller's state: the player-operation test over the field root, the event queue
// with pushes from other threads while the scene thread runs it, the action-state groups, the
// territory entry and exits, and the position and matrix histories.
#include <app/common/field/FieldInterface.h>
#include <app/common/field/PlayerController.h>
#include <gtest/gtest.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <atomic>
#include <map>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace vireo::field::test {
namespace {

// Gives each test a newly created field root and the PlayerController instance that goes with it.
// The log switch is forced on because the territory tests read the printed lines; its previous
// setting is kept in logWasOn_ and put back afterwards, so one test's choice does not reach the
// next.
class PlayerControllerTest : public ::testing::Test {
protected:
    // The switch is read before it is forced on, since afterwards the old setting could not be
    // recovered. The root is created before the controller is asked for, and the capture is
    // cleared last so that lines printed during creation do not turn up in the first printed().
    void SetUp() override {
        initDebugLog();
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        root_ = FieldInterface::create();
        player_ = PlayerController::getInstance();
        ASSERT_NE(nullptr, player_);
        capture_.Clear();
    }
    // The input block is set through a free function rather than through root_, so it is lifted
    // here by hand; the operation test ends its table with the block on. destroy() also has to
    // accept a root that is already gone, because that same test destroys it itself.
    void TearDown() override {
        setApplicationInputBlocked(false);
        FieldInterface::destroy();
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
    }
    // Returns the text captured since the previous call and clears it, so consecutive checks do
    // not see each other's lines. A bare printed() call throws away output a test does not care
    // about.
    std::string printed() {
        std::string text = capture_.Text();
        capture_.Clear();
        return text;
    }
    FieldInterface* root_ = nullptr;
    PlayerController* player_ = nullptr;
    plat::os::testing::DebugOutputCapture capture_;
    bool logWasOn_ = false;
};

// The first row has each condition clear and the later ones change a single condition, so a
// failure points at one input. The row with the inverted mode constant sets the remaining 31 or
// fewer mode bits and still expects true: the blocked bits alone count.
TEST_F(PlayerControllerTest, OperationIsEnabledOnlyWhenEveryConditionIsClear) {
    const struct {
        std::int32_t enable;
        bool block0;
        std::int32_t disable;
        bool block1;
        std::uint32_t mode;
        bool appBlock;
        bool enabled;
    } cases[] = {
        {1, false, 0, false, 0, false, true},
        {0, false, 0, false, 0, false, false},
        {1, true, 0, false, 0, false, false},
        {1, false, 1, false, 0, false, false},
        {1, false, 0, true, 0, false, false},
        {1, false, 0, false, FieldInterface::kModePlayerBlocked, false, false},
        {1, false, 0, false, ~FieldInterface::kModePlayerBlocked, false, true},  // other mode bits
        {1, false, 0, false, 0, true, false},
    };
    for (const auto& c : cases) {
        // The counters are moved by adding, not by assigning, so the row adds the difference
        // between the wanted and the current value. Going from 1 to 0 adds -1; without the
        // subtraction the rows would pile up on each other.
        root_->addRunCounter(c.enable - root_->getRunCounter());
        root_->setBlockFlag(0, c.block0);
        root_->addDisableCounter(c.disable - root_->getDisableCounter());
        root_->setBlockFlag(1, c.block1);
        root_->setModeWord(c.mode);
        setApplicationInputBlocked(c.appBlock);
        EXPECT_EQ(c.enabled, isPlayerOperationEnabled())
            << c.enable << c.block0 << c.disable << c.block1 << " " << c.mode << c.appBlock;
        // Asked with the controller's lock held, as the scene control does.
        ThreadUtil::MutexExLock guard(player_->lock());
        EXPECT_EQ(c.enabled, isPlayerOperationEnabled());
    }
    // With the root gone the question must still be answerable, and the answer is no.
    FieldInterface::destroy();
    EXPECT_FALSE(isPlayerOperationEnabled());
}

// Subtracting 3 from 0 leaves 0, and the shortfall is not remembered: adding 2 and then -1 gives
// 1, where a counter that had kept -3 would end at -2.
TEST_F(PlayerControllerTest, DisableCounterNeverGoesBelowZero) {
    root_->addDisableCounter(-3);
    EXPECT_EQ(0, root_->getDisableCounter());
    root_->addDisableCounter(2);
    root_->addDisableCounter(-1);
    EXPECT_EQ(1, root_->getDisableCounter());
}

// The queue has room for eight. Pushes 1 to 8 return true and the ninth returns false without
// displacing an older event. runEvents returns how many it handled, hands them over oldest first
// and leaves the queue empty.
TEST_F(PlayerControllerTest, NinthEventIsDroppedAndRunKeepsOrder) {
    for (std::int32_t n = 1; n <= 9; ++n) EXPECT_EQ(n <= 8, player_->pushEvent(n)) << n;
    std::vector<std::int32_t> seen;
    EXPECT_EQ(8, player_->runEvents([&](std::int32_t n) { seen.push_back(n); }));
    EXPECT_EQ((std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8}), seen);
    EXPECT_EQ(0, player_->eventCount());
}

// A run covers the events present when it began. While 3 is being handled 17 is queued, yet the
// run ends after 4 and leaves 17 as the one waiting event. A handler that queues an event each
// time can therefore not keep a run going forever.
TEST_F(PlayerControllerTest, EventPushedWhileTheQueueRunsWaitsForTheNextRun) {
    player_->pushEvent(3);
    player_->pushEvent(4);
    std::vector<std::int32_t> seen;
    player_->runEvents([&](std::int32_t n) {
        seen.push_back(n);
        if (n == 3) player_->pushEvent(17);  // same thread: the lock is recursive
    });
    EXPECT_EQ((std::vector<std::int32_t>{3, 4}), seen);
    ASSERT_EQ(1, player_->eventCount());
    seen.clear();
    player_->runEvents([&](std::int32_t n) { seen.push_back(n); });
    EXPECT_EQ((std::vector<std::int32_t>{17}), seen);
}

// Two threads push 2000 numbers each while this thread drains the queue. The test holds if the
// number of accepted pushes equals the number handled and each pusher's numbers arrive in rising
// order; how the two streams mix is left open.
TEST_F(PlayerControllerTest, PushesFromTwoThreadsAreNeverLostBeyondTheEighth) {
    // Each pusher waits for room, so every event is either handled or refused (counted).
    constexpr std::int32_t kPerThread = 2000;
    std::atomic<std::int32_t> accepted{0}, refused{0}, handled{0};
    std::atomic<bool> stop{false};
    // A refused number is not tried again: the pusher counts it, yields and goes on with the next
    // one. Hence accepted plus refused reaches 4000 when both threads have finished their loops,
    // which the drain loop uses to know when to join.
    auto pusher = [&](std::int32_t base) {
        for (std::int32_t i = 0; i < kPerThread && !stop.load(); ++i) {
            if (player_->pushEvent(base + i))
                ++accepted;
            else
                ++refused, std::this_thread::yield();
        }
    };
    std::thread zone(pusher, 100000), messages(pusher, 200000);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::int32_t updates = 0;
    std::int32_t lastZone = 99999, lastMessages = 199999;
    bool ordered = true;
    // Ends after at least 1000 updates, with the accepted events handled and the threads joined.
    // Comparing handled with accepted is not enough alone, because a pusher raises accepted after
    // pushEvent returns, and the event may already have been handled by then.
    while (updates < 1000 || handled.load() < accepted.load() || zone.joinable()) {
        player_->runEvents([&](std::int32_t n) {
            ++handled;
            // The bases 100000 and 200000 tell the pushers apart, with the last number seen kept
            // for each. Gaps are fine, since refused numbers are missing; the strict comparison
            // also catches an event delivered twice. The starting values lie one below each base
            // so that the first number passes.
            std::int32_t& last = n >= 200000 ? lastMessages : lastZone;
            ordered = ordered && n > last;
            last = n;
        });
        ++updates;
        if (updates >= 1000 && zone.joinable() && accepted.load() + refused.load() == 2 * kPerThread) {
            zone.join();
            messages.join();
        }
        // On a timeout the pushers are told to stop, and they are joined below the loop, because
        // destroying a std::thread that is still joinable terminates the program.
        if (std::chrono::steady_clock::now() > deadline) {
            stop.store(true);
            break;
        }
        std::this_thread::yield();
    }
    if (zone.joinable()) zone.join();
    if (messages.joinable()) messages.join();
    player_->runEvents([&](std::int32_t) { ++handled; });
    EXPECT_FALSE(stop.load()) << "did not finish in time";
    EXPECT_EQ(accepted.load(), handled.load());
    EXPECT_TRUE(ordered);
}

// The rows sit on the edges of the groups: kind 0 takes action state 20 but not 21, kind 1 takes
// 22 to 27, kind 2 takes 28 to 31. Kind 3 needs both the action state and the field action state
// to be 0, and kinds 4 and -1 match nothing.
TEST_F(PlayerControllerTest, ActionStateGroups) {
    const struct {
        std::int32_t action, field, kind;
        bool in;
    } cases[] = {{20, 0, 0, true},  {21, 0, 0, false}, {22, 0, 1, true},  {27, 0, 1, true},  {28, 0, 1, false},
                 {28, 0, 2, true},  {31, 0, 2, true},  {32, 0, 2, false}, {0, 0, 3, true},   {0, 3, 3, false},
                 {5, 0, 3, false},  {20, 0, 4, false}, {0, 0, -1, false}};
    for (const auto& c : cases) {
        player_->setActionState(c.action);
        player_->setFieldActionState(c.field);
        EXPECT_EQ(c.in, player_->isInActionStateGroup(c.kind)) << c.action << " " << c.field << " " << c.kind;
    }
    // The last row left the action state at 0, so the 4 that makes isActionStateNot4 false is read
    // from the field action state.
    player_->setFieldActionState(4);
    EXPECT_FALSE(player_->isActionStateNot4());
}

// Leaving resets the id to -1, empties the name and clears the in-territory flag, while the log
// line still carries the old id. A second exit finds no territory and prints nothing.
TEST_F(PlayerControllerTest, TerritoryEntryAndExitsLogAndKeepEventFlagBitOne) {
    player_->enterTerritory(5, FixedName::fromText("terr5"));
    EXPECT_EQ(5, player_->territoryId());
    EXPECT_NE(0u, player_->eventFlags() & PlayerController::kEventInTerritory);
    EXPECT_NE(std::string::npos, printed().find("[FieldPlayerController] player enter territoryId <5>\n"));
    player_->exitTerritory();
    EXPECT_EQ(-1, player_->territoryId());
    EXPECT_TRUE(player_->territoryName().isEmpty());
    EXPECT_EQ(0u, player_->eventFlags() & PlayerController::kEventInTerritory);
    EXPECT_NE(std::string::npos, printed().find("[FieldPlayerController] player exit territoryId <5>\n"));
    player_->exitTerritory();
    EXPECT_EQ("", printed());

    player_->enterTerritory(3, FixedName::fromText("terr3"));
    printed();
    player_->exitTerritoryForPartyChange();
    EXPECT_NE(std::string::npos, printed().find("player exit territoryId for PartyChange<3>\n"));
    // The party-change exit treats territory 0 differently from 3: it neither leaves nor logs, so
    // the id is still 0 afterwards.
    player_->enterTerritory(0, FixedName::fromText("terr0"));
    printed();
    player_->exitTerritoryForPartyChange();
    EXPECT_EQ(0, player_->territoryId());
    EXPECT_EQ("", printed());
}

// The queue, both action states and the event flags are dirtied first so that the reset has
// something to undo. The remaining checks pin the resting values, among them 100 for the enemy
// distance and -1 for the ids that mean none.
TEST_F(PlayerControllerTest, ResetClearsTheQueueStatesAndAttributes) {
    player_->pushEvent(15);
    player_->setActionState(22);
    player_->setFieldActionState(3);
    player_->setEventFlags(PlayerController::kEventSpawned);
    player_->reset();
    EXPECT_EQ(0, player_->eventCount());
    EXPECT_EQ(0, player_->actionState());
    EXPECT_EQ(0, player_->fieldActionState());
    EXPECT_EQ(0u, player_->eventFlags());
    EXPECT_EQ(100.0f, player_->nearestEnemyDistance());
    EXPECT_TRUE(player_->physicsReady());
    EXPECT_EQ(-1, player_->objectControlId());
    EXPECT_EQ(-1, player_->territoryId());
}

TEST_F(PlayerControllerTest, HistoriesAndMissionDistance) {
    const float positions[5][4] = {{4, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 4, 0}, {4, 4, 4, 0}, {8, 0, 0, 0}};
    // The position history holds four entries, so the fifth push drops {4, 0, 0}. The x mean is (0
    // + 0 + 4 + 8) / 4 = 3, and y and z are 8 / 4 = 2. The fourth component comes out as 1
    // although the inputs have 0 there.
    for (const auto& p : positions) player_->pushPosition(p);
    float mean[4];
    player_->positionMean(mean);  // the fifth replaced the first
    EXPECT_FLOAT_EQ(3.0f, mean[0]);
    EXPECT_FLOAT_EQ(2.0f, mean[1]);
    EXPECT_FLOAT_EQ(2.0f, mean[2]);
    EXPECT_FLOAT_EQ(1.0f, mean[3]);

    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
    // A reset writes the same matrix into the four slots, so a reader never meets an old one.
    // After the next push index 0 gives the newest matrix, with 20 in element 12.
    player_->resetMatrixHistory(m);
    float out[16];
    for (std::int32_t i = 0; i < 4; ++i) {
        player_->matrixRingAt(i, out);
        EXPECT_EQ(10.0f, out[12]) << i;
    }
    m[12] = 20;
    player_->pushMatrixLocked(m);
    player_->matrixRingAt(0, out);
    EXPECT_EQ(20.0f, out[12]);
    player_->setWorldMatrix(m);
    player_->rollWorldMatrix();
    player_->previousWorldMatrix(out);
    EXPECT_EQ(20.0f, out[12]);

    // The world matrix stands at x = 20, so near is 2 away and far is 20 away against a limit of
    // 5. The mean position at x = 3 would put both out of range, which shows that the distance is
    // taken from the matrix.
    const float near[3] = {22, 0, 0}, far[3] = {40, 0, 0};
    player_->setMissionDistance(5.0f);
    EXPECT_FALSE(player_->isWithinMissionDistance(near));  // the check is off
    // The HUD's target question asks the distance alone.
    EXPECT_TRUE(player_->isNearMissionTarget(near));
    EXPECT_FALSE(player_->isNearMissionTarget(far));
    player_->setMissionCheckEnabled(true);
    EXPECT_TRUE(player_->isWithinMissionDistance(near));
    EXPECT_FALSE(player_->isWithinMissionDistance(far));
}

// Plays the collision cast: it answers with the preset hit and attributes, and keeps the last
// segment, mask and flags for the test to compare.
class CastDouble : public IAreaAttributeCast {
public:
    bool hit = false;
    std::map<std::string, std::int32_t> attributes;
    float start[3] = {}, end[3] = {};
    std::uint32_t mask = 0, flags = 0;
    bool castSegment(const float s[3], const float e[3], std::uint32_t m, std::uint32_t f) override {
        for (int k = 0; k < 3; ++k) start[k] = s[k], end[k] = e[k];
        mask = m, flags = f;
        return hit;
    }
    // An absent attribute returns false and leaves the value untouched, which is what lets the
    // test see whether the controller keeps its old number.
    bool hitAttribute(const char* name, std::int32_t* value) override {
        auto it = attributes.find(name);
        if (it == attributes.end()) return false;
        *value = it->second;
        return true;
    }
};

// MapBlock is the exception to the keeping rule: its preset 9 falls to 0 when the cast does not
// report it, while the battle area keeps 7. The segment runs from 1 above the ground point to 1000
// below it, so y = 10 gives 11 and -990.
TEST_F(PlayerControllerTest, AreaAttributesFromTheCastKeepAbsentOnes) {
    using P = PlayerController;
    CastDouble cast;
    const float ground[3] = {5, 10, -3};
    cast.hit = true;
    cast.attributes = {{"BattleArea", 7}, {"MainArea", 4}};
    player_->setAreaAttribute(P::kAreaMapBlock, 9);
    player_->updateAreaAttributes(ground, cast);
    EXPECT_EQ(7, player_->areaAttribute(P::kAreaBattle));
    EXPECT_EQ(4, player_->areaAttribute(P::kAreaMain));
    EXPECT_EQ(0, player_->areaAttribute(P::kAreaMapBlock));
    EXPECT_EQ(11.0f, cast.start[1]);
    EXPECT_EQ(-990.0f, cast.end[1]);
    EXPECT_EQ(5.0f, cast.end[0]);
    EXPECT_EQ(0x10000000u, cast.mask);
    EXPECT_EQ(257u, cast.flags);

    cast.attributes = {{"MonsterPop", 12}, {"MapBlock", 3}, {"EffectArea", 2}};
    player_->updateAreaAttributes(ground, cast);
    EXPECT_EQ(7, player_->areaAttribute(P::kAreaBattle));  // absent: kept
    EXPECT_EQ(12, player_->areaAttribute(P::kAreaMonsterPop));
    EXPECT_EQ(3, player_->areaAttribute(P::kAreaMapBlock));
    EXPECT_EQ(2, player_->areaAttribute(P::kAreaEffect));

    // The double still holds MapBlock 3, but with no hit the attributes must not be read: MapBlock
    // drops to 0 and the others keep their earlier values.
    cast.hit = false;
    player_->updateAreaAttributes(ground, cast);
    EXPECT_EQ(0, player_->areaAttribute(P::kAreaMapBlock));
    EXPECT_EQ(7, player_->areaAttribute(P::kAreaBattle));
    EXPECT_EQ(12, player_->areaAttribute(P::kAreaMonsterPop));
    EXPECT_STREQ("BattleArea", P::kAreaAttributeNames[0]);
    EXPECT_STREQ("EffectArea", P::kAreaAttributeNames[9]);
}

// Writes show and hide into one list, so a test can compare their order as well as their number.
class MarkerDouble : public IPlayerMarker {
public:
    std::vector<std::string> calls;
    void show(std::int32_t object) override { calls.push_back("show " + std::to_string(object)); }
    void hide() override { calls.push_back("hide"); }
};

// Follows the blink through its states: 0 idle, 1 armed, 2 showing, 3 run out, then 0 again once
// the marker is hidden. Arming with 2.5 is ignored while 3.0 is taken.
TEST_F(PlayerControllerTest, BlinkShowsCountsDownAndHides) {
    MarkerDouble marker;
    player_->armBlink(2.5f);  // too short: nothing shows
    player_->updateBlink(0.1f, marker);
    EXPECT_EQ(0, player_->blinkState());
    EXPECT_TRUE(marker.calls.empty());

    player_->armBlink(3.0f);
    player_->updateBlink(0.1f, marker);  // no scene object yet: stays armed
    EXPECT_EQ(1, player_->blinkState());
    player_->setPlayer(4, 0x10004, -1, -1);
    player_->updateBlink(0.1f, marker);
    EXPECT_EQ(2, player_->blinkState());
    // The update that shows the marker does not use up time, so 29 steps of 0.1 leave about 0.1 of
    // the 3.0. The next step is 0.2 rather than 0.1 so that float rounding cannot decide the
    // result. Hiding takes one more update after the time has run out.
    for (int i = 0; i < 29; ++i) player_->updateBlink(0.1f, marker);  // about 0.1 s left
    EXPECT_EQ(2, player_->blinkState());
    player_->updateBlink(0.2f, marker);
    EXPECT_EQ(3, player_->blinkState());
    player_->updateBlink(0.1f, marker);
    EXPECT_EQ(0, player_->blinkState());
    EXPECT_EQ((std::vector<std::string>{"show 65540", "hide"}), marker.calls);

    marker.calls.clear();
    player_->armBlink(4.0f);
    player_->updateBlink(0.1f, marker);
    // Ending a blink that is showing hides the marker but goes back to armed, not to idle. A
    // second call in that state must not hide again.
    player_->endBlink(marker);
    EXPECT_EQ(1, player_->blinkState());
    player_->endBlink(marker);  // not showing: nothing
    EXPECT_EQ((std::vector<std::string>{"show 65540", "hide"}), marker.calls);
}

// Starting with 500 at time 1000 puts the deadline at 1500, and the timer fires strictly after it:
// 1500 is still false, 1501 is true. Firing uses the timer up, and a reset cancels one that is
// pending.
TEST_F(PlayerControllerTest, TimerFiresOnceAfterItsDeadline) {
    EXPECT_FALSE(player_->pollTimer(5000));  // never set
    player_->startTimer(500, 1000);
    EXPECT_FALSE(player_->pollTimer(1200));
    EXPECT_FALSE(player_->pollTimer(1500));
    EXPECT_TRUE(player_->pollTimer(1501));
    EXPECT_FALSE(player_->pollTimer(1600));
    player_->startTimer(500, 1000);
    player_->reset();
    EXPECT_FALSE(player_->pollTimer(9000));
}

TEST_F(PlayerControllerTest, StateBitsUnderTheLock) {
    player_->setCameraFollow(true);
    player_->setStateBit3(true);
    EXPECT_TRUE(player_->isCameraFollow());
    EXPECT_EQ(PlayerController::kStateCameraFollow | PlayerController::kStateBit3, player_->stateFlags());
    // setStateFlags replaces the whole word instead of adding to it, so the camera-follow bit set
    // above is gone afterwards.
    player_->setStateFlags(PlayerController::kStateGrounded | PlayerController::kStateOnGround);
    EXPECT_TRUE(player_->isGrounded());
    EXPECT_FALSE(player_->hadTouchDown());
    EXPECT_TRUE(player_->isOnGround());
    EXPECT_FALSE(player_->isCameraFollow());
}

}  // namespace
}  // namespace vireo::field::test
