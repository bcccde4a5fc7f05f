// The zone state machine: every state and trigger pair against the table, the refusal of
// changes into reserved and (on the guarded paths) blocked states, the pause road with its
// counters, the encounter path, restart, setState, the action runner's ring, and triggers
// from several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <app/common/zone/DeadCharaManager.h>
#include <app/common/zone/ZoneStateMachine.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

namespace {

namespace z = vireo::zone;

// The neighbours, recording what the machine asks of them.
class Services : public z::ZoneStateServices {
public:
    // The counter rises by one for a deny and falls by one for a release, so a deny and its
    // release cancel out. Tests compare it with a baseline to see which entries and exits ran.
    void deny(bool release) override { denyValue += release ? -1 : 1; }
    std::int32_t denyCounter() override { return denyValue; }
    void setDenyCounter(std::int32_t value) override { denyValue = value; }
    void setOperationBlock(std::int32_t bit, bool on) override {
        // Sets or clears one bit and leaves the others alone: with 0x5 held, switching bit 0 off
        // gives 0x4.
        blockBits = on ? blockBits | (1u << bit) : blockBits & ~(1u << bit);
    }
    std::uint32_t blockBits = 0;
    bool isMainThread() override { return mainThread; }
    bool isApplicationPaused() override { return paused; }
    // Records the flags on resume as well as on pause, so lastPauseFlags is the value of the
    // latest call of either kind.
    void pauseApplication(bool on, std::uint32_t flags) override {
        paused = on;
        lastPauseFlags = flags;
    }
    bool hasFieldBattleInfo() override { return battleInfo; }
    // Reports success with no flags set, so code under test sees a zone that was found and has
    // nothing special about it.
    bool currentZoneFlags(std::uint32_t* flags) override {
        *flags = 0;
        return true;
    }
    void changeOperationCounter(std::int32_t delta) override { operation += delta; }
    std::int32_t operationCounter() override { return operation; }
    void startPauseFilter(float ms, std::int32_t kind) override { pauseFilterStarts.push_back({ms, kind}); }
    // Keeps every start instead of the last one, so a comparison with a one-element list also
    // fails when the filter was started twice.
    std::vector<std::pair<float, std::int32_t>> pauseFilterStarts;
    void changeGuiMaskCounter(std::int32_t delta) override { guiMask += delta; }
    void changeCinemaCounter(std::int32_t delta) override { cinema += delta; }
    void clearPendingCinemas() override { ++cinemaListsCleared; }
    void showNowLoading(std::int32_t kind, std::uint32_t bit) override {
        ++shown;
        lastKind = kind;
        lastBit = bit;
    }
    bool sceneCameraEnabled() override { return pauseAllowed; }
    std::int32_t guiMode() override { return gui; }
    std::int32_t mainState() override { return main; }
    void openFieldScreen() override { fieldScreen.push_back('o'); }
    void createFieldMenu() override { fieldScreen.push_back('m'); }
    void closeFieldScreen() override { fieldScreen.push_back('c'); }
    void destroyFieldMenu() override { fieldScreen.push_back('d'); }
    // Does not sleep. It counts the interval and then calls the hook with the new count, so the
    // first wait passes 1. The hook runs on whichever thread is waiting, in the middle of the
    // machine's wait, which lets a test change the world at an exact interval.
    void waitForInterval() override {
        ++intervals;
        if (onInterval) onInterval(intervals);
    }

    // Atomic because some tests drive the machine from worker threads and read the counter from
    // the test's own thread.
    std::atomic<std::int32_t> denyValue{0};
    int cinemaListsCleared = 0;
    std::atomic<std::int32_t> operation{1};
    // A plain switch, not a check of the calling thread: while it is true every thread passes as
    // the main one. That is what lets several workers enter the pause state, which stops the
    // process when this answers false.
    std::atomic<bool> mainThread{true};
    std::atomic<bool> paused{false};
    std::atomic<std::uint32_t> lastPauseFlags{0};
    std::atomic<bool> battleInfo{false};
    std::atomic<bool> pauseAllowed{true};
    std::int32_t guiMask = 0;
    std::int32_t cinema = 0;
    std::int32_t gui = -1;
    // The value 11 is the one the shutdown case sets to make a waiting pause request give up; 5
    // stands for normal running.
    std::atomic<std::int32_t> main{5};
    std::atomic<int> intervals{0};
    std::function<void(int)> onInterval;
    int shown = 0;
    std::string fieldScreen;  // o/m open and menu, c/d close and menu gone, in call order
    std::int32_t lastKind = -1;
    std::uint32_t lastBit = 0;
};

// A runner whose actions of chosen kinds complete and send the trigger they would send.
class Runner : public z::ZoneStateAction {
public:
    // Has to be set by hand after construction: the machine takes ownership of the runner in its
    // constructor, so the runner exists first and cannot be given the machine's address. It must
    // be set before an action listed in answers runs.
    z::ZoneStateMachine* machine = nullptr;
    // Maps an action kind to the trigger sent when it completes. Kinds that are not listed fall
    // through to the real run.
    std::map<std::int32_t, z::ZoneTrigger> answers;
    std::vector<std::int32_t> ran;

protected:
    // Called from within the machine's update, so the trigger sent here re-enters the machine
    // while the action is still being run. The kind is recorded before the trigger goes out, which
    // keeps ran in the order the actions started. Returning 1 reports the action as completed, and
    // it then leaves the queue.
    std::int32_t run(z::ZoneActionRecord& record) override {
        const auto it = answers.find(record.kind);
        if (it == answers.end()) return ZoneStateAction::run(record);
        ran.push_back(record.kind);
        machine->sendTrigger(it->second);
        return 1;
    }
};

// Switches the debug log on for each test, because several of them check the text the machine
// writes, and puts the switch back afterwards so that the setting does not leak into other tests
// of the same process.
class ZoneStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::ThreadUtil::initialize();
        vireo::initDebugLog();
        // The old setting has to be read before the next line overwrites it, since TearDown
        // restores from it.
        logWasOn = (vireo::debugOptionWord(vireo::kDebugLogWord) & vireo::kDebugLogSwitch) != 0;
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    }
    void TearDown() override { vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, logWasOn); }

    // A machine resting in state s; STATE_RESTART is only reachable through a trigger.
    static void Place(z::ZoneStateMachine& machine, int s) {
        // setState stops the process for this state, because the restart's argument depends on the
        // state it came from. Field idle with the puzzle's end is one road that supplies such an
        // origin. The restart action stays queued afterwards, so callers must take their baselines
        // after this call.
        if (s == z::STATE_RESTART) {
            machine.setState(z::STATE_FIELD_IDLE);
            ASSERT_TRUE(machine.sendTrigger(z::TRG_PUZZLE_END));
        } else {
            machine.setState(z::ZoneState(s));
        }
    }
    bool logWasOn = false;
};

// Pins both ends of the name tables: state 92 is the last with a name, and indices past either end
// give an empty string instead of a null pointer, so log code can print them.
TEST_F(ZoneStateTest, NameTablesAndSets) {
    EXPECT_STREQ(z::zoneStateName(0), "STATE_NA");
    EXPECT_STREQ(z::zoneStateName(92), "STATE_EVENT_ON_FIELD_EVENT_SKIP_CANCEL");
    EXPECT_STREQ(z::zoneStateName(93), "");
    EXPECT_STREQ(z::zoneTriggerName(71), "TRG_SKIP_CANCEL");
    EXPECT_STREQ(z::zoneTriggerName(-1), "");
    // The predicates' results are added up as 0 or 1. A state that is added to or dropped from
    // either set changes a total, even where no transition touches it.
    int blocked = 0, reserved = 0;
    for (int s = 0; s < z::kZoneStateCount; ++s) {
        blocked += z::isBlockedZoneState(s);
        reserved += z::isReservedZoneState(s);
    }
    EXPECT_EQ(blocked, 29);
    EXPECT_EQ(reserved, 13);
}

// Checks the machine against the table from both sides: listed pairs must land on their target and
// all other pairs must change nothing. Totals of the rows are pinned too, so an edit to the table
// shows up here even though machine and test read the same data.
TEST_F(ZoneStateTest, EveryStateAndTriggerPairFollowsTheTable) {
    std::map<std::pair<int, int>, int> listed;
    // A second row for the same state and trigger makes emplace return false. Such a pair would
    // have two possible targets, and the lookup below relies on there being one.
    for (const auto& t : z::kZoneTransitions) ASSERT_TRUE(listed.emplace(std::make_pair(t.from, t.trigger), t.to).second);
    int ordinary = 0, intoReserved = 0;
    // Rows that start in a reserved state count in neither total, since that state is never
    // entered. The rest split by target: 98 can be taken and 11 lead into reserved states and must
    // be refused.
    for (const auto& [key, to] : listed) {
        const bool fromReserved = z::isReservedZoneState(key.first);
        ordinary += !fromReserved && !z::isReservedZoneState(to);
        intoReserved += !fromReserved && z::isReservedZoneState(to);
    }
    EXPECT_EQ(ordinary, 98);
    EXPECT_EQ(intoReserved, 11);

    for (int s = 0; s < z::kZoneStateCount; ++s) {
        if (z::isReservedZoneState(s)) continue;  // never entered
        for (int t = 0; t < z::kZoneTriggerCount; ++t) {
            // A fresh machine and fresh services for each pair, so that counters and queued
            // actions from one pair cannot hide or fake a change in the next.
            Services services;
            z::ZoneStateMachine machine(&services);
            Place(machine, s);
            // Taken after Place, because entering the state may itself have moved the counter or
            // queued an action. Only the trigger's own effect is compared.
            const int deny = services.denyValue;
            const int queued = machine.runner().count();
            const bool taken = machine.sendTrigger(z::ZoneTrigger(t));
            const auto it = listed.find({s, t});
            // Two reasons for a refusal look the same from outside: no row for the pair, or a row
            // whose target is reserved. In both cases the state, the deny counter and the queue
            // must stay as they were, which also shows that no exit ran before the refusal.
            if (it == listed.end() || z::isReservedZoneState(it->second)) {
                EXPECT_FALSE(taken) << s << "/" << t;
                EXPECT_EQ(machine.getStateValue(), s) << s << "/" << t;
                EXPECT_EQ(services.denyValue, deny) << s << "/" << t;
                EXPECT_EQ(machine.runner().count(), queued) << s << "/" << t;
            } else {
                EXPECT_TRUE(taken) << s << "/" << t;
                // No update is run in between: an accepted trigger changes the state before
                // sendTrigger returns, and only the queued actions wait for a frame.
                EXPECT_EQ(machine.getStateValue(), it->second) << s << "/" << t;
            }
        }
    }
}

// Spells out some edges by hand, independent of the table the exhaustive test reads, so a wrong
// row cannot pass merely because machine and table agree.
TEST_F(ZoneStateTest, NamedEdgesOfTheTable) {
    Services services;
    {
        z::ZoneStateMachine machine(&services);
        machine.setState(z::STATE_FIELD_IDLE);
        EXPECT_TRUE(machine.sendTrigger(z::TRG_BATTLE_INIT_DONE));
        EXPECT_EQ(machine.getStateValue(), z::STATE_BATTLE_IDLE);
        EXPECT_FALSE(machine.sendTrigger(z::TRG_PAUSE_REQ));  // no pause in battle
    }
    {
        z::ZoneStateMachine machine(&services);
        machine.setState(z::STATE_ENCOUNT);
        EXPECT_FALSE(machine.sendTrigger(z::TRG_BATTLE_INIT_DONE));
        EXPECT_EQ(machine.getStateValue(), z::STATE_ENCOUNT);
    }
    // Collected over all rows, including those that start in reserved states, so a new source for
    // either skip trigger changes the set and fails here.
    std::set<int> skipTakers, liveSkipTakers;
    for (const auto& t : z::kZoneTransitions) {
        if (t.trigger == z::TRG_SKIP_REQ) skipTakers.insert(t.from);
        if (t.trigger == z::TRG_LIVE_SKIP_REQ) liveSkipTakers.insert(t.from);
    }
    EXPECT_EQ(skipTakers, (std::set<int>{21, 22, 67}));
    EXPECT_EQ(liveSkipTakers, (std::set<int>{14}));
}

// The field screen and its menu come with the field's start and go only when its end state is
// left: a battle in between keeps them.
TEST_F(ZoneStateTest, TheFieldScreenLivesFromTheFieldStartToTheEndOfTheFieldsEnd) {
    Services services;
    z::ZoneStateMachine machine(&services);
    machine.setState(z::STATE_FIELD_INIT);
    EXPECT_EQ(services.fieldScreen, "om");
    machine.setState(z::STATE_FIELD_IDLE);
    machine.setState(z::STATE_ENCOUNT);
    machine.setState(z::STATE_FIELD_IDLE);
    EXPECT_EQ(services.fieldScreen, "om") << "a battle keeps the field screen";
    ASSERT_TRUE(machine.sendTrigger(z::TRG_FIELD_UNINIT_REQ));
    ASSERT_EQ(machine.getStateValue(), z::STATE_FIELD_UNINIT);
    EXPECT_EQ(services.fieldScreen, "om") << "the end state still shows the field";
    // Leaving the end state closes the screen before it destroys the menu, the order in which they
    // were opened; the string records the calls in sequence, so a swap would read differently.
    ASSERT_TRUE(machine.sendTrigger(z::TRG_FIELD_UNINIT_DONE));
    EXPECT_EQ(services.fieldScreen, "omcd");
}

// Triggers that scripts may send into reserved or blocked states are refused, with no change.
TEST_F(ZoneStateTest, RefusedChangesLeaveEverythingAsItWas) {
    struct Case {
        int from;
        z::ZoneTrigger trigger;
        bool guarded;
    };
    // The first five targets are reserved and fail on the plain path. The last three use the
    // guarded path, which refuses blocked targets as well: the pause request appears here as
    // refused, while the same trigger sent plainly from the same state is taken at the end of the
    // test.
    const Case cases[] = {
        {z::STATE_FIELD_IDLE, z::TRG_SAVE_REQ, false},
        {z::STATE_FIELD_IDLE, z::TRG_AC_INIT_REQ, false},
        {z::STATE_FIELD_IDLE, z::TRG_LIVE_EVENT_ON_FIELD_INIT_REQ, false},
        {z::STATE_BATTLE_IDLE, z::TRG_SUMMON_ON_BATTLE_INIT_REQ, false},
        {z::STATE_BATTLE_IDLE, z::TRG_EVENT_ON_BATTLE_INIT_REQ, false},
        {z::STATE_FIELD_IDLE, z::TRG_SAVE_REQ, true},
        {z::STATE_FIELD_IDLE, z::TRG_PAUSE_REQ, true},
        {z::STATE_FIELD_IDLE, z::TRG_MAIN_MENU_INIT_REQ, true},
    };
    for (const Case& c : cases) {
        Services services;
        z::ZoneStateMachine machine(&services);
        machine.setState(z::ZoneState(c.from));
        const int deny = services.denyValue;
        const int operation = services.operation;
        // Started after setState, so the captured text holds only what the trigger wrote. The
        // search for the word success further down would otherwise also see the messages of the
        // setup.
        plat::os::testing::DebugOutputCapture capture;
        const bool taken = c.guarded ? machine.sendTriggerGuarded(c.trigger, 0, "suc_x")
                                     : machine.sendTrigger(c.trigger);
        EXPECT_FALSE(taken) << c.trigger;
        EXPECT_EQ(machine.getStateValue(), c.from) << c.trigger;
        EXPECT_EQ(services.denyValue, deny);
        EXPECT_EQ(services.operation, operation);
        EXPECT_FALSE(services.paused);
        EXPECT_EQ(machine.runner().count(), 0);
        const std::string failed = std::string("[ZoneState] trigger <") + z::zoneTriggerName(c.trigger) + "> failed\n";
        EXPECT_NE(capture.Text().find(failed), std::string::npos) << capture.Text();
        EXPECT_EQ(capture.Text().find("success"), std::string::npos) << capture.Text();
    }
    // The plain path still takes the pause.
    Services services;
    z::ZoneStateMachine machine(&services);
    machine.setState(z::STATE_FIELD_IDLE);
    // Shows that the refusals of the pause above come from the guarded path and not from the
    // table.
    EXPECT_TRUE(machine.sendTrigger(z::TRG_PAUSE_REQ));
}

TEST_F(ZoneStateTest, PauseRoadRestoresTheCounters) {
    Services services;
    auto runner = std::make_unique<Runner>();
    // Moving the unique_ptr hands over ownership but does not move the object, so this pointer
    // stays valid for as long as the machine lives.
    Runner* actions = runner.get();
    z::ZoneStateMachine machine(&services, std::move(runner));
    actions->machine = &machine;
    actions->answers[0] = z::TRG_PAUSE_DONE;
    machine.setState(z::STATE_FIELD_IDLE);
    const int idleDeny = services.denyValue;
    const int idleOperation = services.operation;

    // A pause press arrives as TRG_PAUSE_REQ.
    ASSERT_TRUE(machine.sendTrigger(z::TRG_PAUSE_REQ));
    EXPECT_EQ(machine.getStateValue(), z::STATE_FIELD_PAUSE_WAIT);
    EXPECT_TRUE(services.paused);
    EXPECT_EQ(services.lastPauseFlags, 3u);
    // The pause's blurred background fades in over 250 ms, type 0.
    EXPECT_EQ(services.pauseFilterStarts, (std::vector<std::pair<float, std::int32_t>>{{250.0f, 0}}));
    ASSERT_EQ(machine.runner().count(), 1);
    EXPECT_EQ(machine.runner().waiting(0).kind, 0);
    // Zero ticks are enough: the queued action runs on any update. Its answer, TRG_PAUSE_DONE,
    // takes the machine from the wait state to the pause within this one call.
    machine.update(0);
    EXPECT_EQ(actions->ran, std::vector<std::int32_t>{0});
    EXPECT_EQ(machine.getStateValue(), z::STATE_FIELD_PAUSE);
    EXPECT_EQ(services.denyValue, idleDeny + 1);  // field idle's exit count holds while paused
    EXPECT_EQ(services.operation, idleOperation - 1);

    // The blocked bit is a stored copy, not worked out on each question. The machine is already in
    // the pause state here, yet the bit stays false until it is refreshed.
    EXPECT_FALSE(machine.isBlocked());
    machine.refreshBlocked();
    EXPECT_TRUE(machine.isBlocked());
    {
        plat::os::testing::DebugOutputCapture capture;
        EXPECT_FALSE(machine.sendTriggerGuarded(z::TRG_FIELD_ABORT_REQ, 0, nullptr));
        EXPECT_NE(capture.Text().find("[ZoneState] trigger <TRG_FIELD_ABORT_REQ> failed\n"), std::string::npos);
        // With encounter info present, its absence can no longer be the reason for the refusal
        // that follows.
        services.battleInfo = true;
        // The application is paused at this point, and an encounter trigger on the paused main
        // thread stops the process. Answering as another thread turns that into an ordinary
        // refusal that can be tested.
        services.mainThread = false;  // the field's check on another thread
        EXPECT_FALSE(machine.sendTriggerAtEncount(z::TRG_ENCOUNT_REQ, 0, nullptr));
        services.mainThread = true;
    }
    EXPECT_EQ(machine.getStateValue(), z::STATE_FIELD_PAUSE);
}

TEST_F(ZoneStateTest, EncounterPath) {
    Services services;
    z::ZoneStateMachine machine(&services);
    machine.setState(z::STATE_FIELD_IDLE);
    {
        plat::os::testing::DebugOutputCapture capture;
        // Field idle does have a transition for this trigger, as the second attempt shows, so only
        // the missing info stops the first one.
        EXPECT_FALSE(machine.sendTriggerAtEncount(z::TRG_ENCOUNT_REQ, 0, nullptr));
        EXPECT_NE(capture.Text().find("[ZoneState] no encount info!\n"), std::string::npos);
    }
    EXPECT_EQ(machine.getStateValue(), z::STATE_FIELD_IDLE);
    services.battleInfo = true;
    const int deny = services.denyValue;
    EXPECT_TRUE(machine.sendTriggerAtEncount(z::TRG_ENCOUNT_REQ, 0, nullptr));
    EXPECT_EQ(machine.getStateValue(), z::STATE_ENCOUNT);
    EXPECT_EQ(services.denyValue, deny + 2);  // leaving field idle, then the encounter
    ASSERT_EQ(machine.runner().count(), 1);
    EXPECT_EQ(machine.runner().waiting(0).kind, 9);
    // No transition from the event idle state.
    z::ZoneStateMachine event(&services);
    // Shares the services whose encounter info is already set, so this refusal can only come from
    // the state.
    event.setState(z::STATE_EVENT_ON_FIELD_IDLE);
    EXPECT_FALSE(event.sendTriggerAtEncount(z::TRG_ENCOUNT_REQ, 0, nullptr));
}

TEST_F(ZoneStateTest, EncounterOnThePausedMainThreadStops) {
    // The statement runs in a child process, so the machine is built inside it and nothing it does
    // reaches the parent. The last argument is matched against the child's error output; an exit
    // for some other reason without that text would fail the test.
    EXPECT_DEATH(
        {
            Services services;
            services.battleInfo = true;
            services.paused = true;
            z::ZoneStateMachine machine(&services);
            machine.setState(z::STATE_FIELD_IDLE);
            machine.sendTriggerAtEncount(z::TRG_ENCOUNT_REQ, 0, nullptr);
        },
        "paused");
}

TEST_F(ZoneStateTest, PauseEntryOffTheMainThreadStops) {
    EXPECT_DEATH(
        {
            Services services;
            z::ZoneStateMachine machine(&services);
            machine.setState(z::STATE_FIELD_IDLE);
            services.mainThread = false;
            machine.sendTrigger(z::TRG_PAUSE_REQ);
        },
        "off the main thread");
}

// The restart action carries its origin in argument1: 1 when it comes from the encounter's return
// and 0 when it comes from field idle.
TEST_F(ZoneStateTest, RestartArgumentFollowsTheOrigin) {
    Services services;
    {
        z::ZoneStateMachine machine(&services);
        machine.setState(z::STATE_ENCOUNT_BACK);
        ASSERT_TRUE(machine.sendTrigger(z::TRG_RESTART_REQ));
        ASSERT_EQ(machine.runner().count(), 2);  // encounter back, then restart
        // Index 1, because no update has run: the action queued on entering the encounter's return
        // still waits at index 0.
        EXPECT_EQ(machine.runner().waiting(1).kind, 20);
        EXPECT_EQ(machine.runner().waiting(1).argument1, 1);
    }
    {
        z::ZoneStateMachine machine(&services);
        machine.setState(z::STATE_FIELD_IDLE);
        ASSERT_TRUE(machine.sendTrigger(z::TRG_PUZZLE_END));
        ASSERT_EQ(machine.runner().count(), 1);
        EXPECT_EQ(machine.runner().waiting(0).kind, 20);
        EXPECT_EQ(machine.runner().waiting(0).argument1, 0);
    }
    // A new machine has no state yet, so there is no origin to derive the argument from, and the
    // entry stops the process instead of guessing one.
    EXPECT_DEATH(
        {
            z::ZoneStateMachine machine(&services);
            machine.setState(z::STATE_RESTART);
        },
        "restart entered from");
}

TEST_F(ZoneStateTest, SetStateEntersOnceAndRejectsUnknownStates) {
    Services services;
    z::ZoneStateMachine machine(&services);
    // Before the first setState the value is -1, which is not STATE_NA: that one is a real state
    // with index 0.
    EXPECT_EQ(machine.getStateValue(), -1);
    services.blockBits = 0x5;
    machine.setState(z::STATE_INIT);  // entry: deny counter reset to 0 then +1
    EXPECT_EQ(services.denyValue, 1);
    // A block bit 0 left by an encounter that never returned is cleared; bit 2 is the lock's.
    EXPECT_EQ(services.blockBits, 0x4u);
    machine.setState(z::STATE_INIT);
    EXPECT_EQ(services.denyValue, 1);
    machine.setState(z::STATE_ENCOUNT);
    EXPECT_EQ(machine.runner().count(), 1);
    // Entering this state queues an action, so a second entry would show as a count of 2. Setting
    // the state the machine is already in must do nothing.
    machine.setState(z::STATE_ENCOUNT);
    EXPECT_EQ(machine.runner().count(), 1);
    // 93 is one past the last state. Unknown and reserved states stop the process here, whereas a
    // trigger that leads to a reserved state is merely refused.
    EXPECT_DEATH(machine.setState(z::ZoneState(93)), "no state");
    EXPECT_DEATH(machine.setState(z::STATE_SAVE), "reserved");
}

TEST_F(ZoneStateTest, RunnerRingHoldsSevenAndWaitsOnWorkItLacks) {
    z::ZoneStateAction runner;
    // Kinds 30 to 36 with arguments 0 to 6. waiting(6) is then the newest entry, since index 0 is
    // the oldest.
    for (int i = 0; i < 7; ++i) runner.pushAction(30 + i, i);
    EXPECT_EQ(runner.count(), 7);
    EXPECT_EQ(runner.waiting(6).argument1, 6);
    // The eighth push stops the process instead of overwriting an action that still waits. It
    // happens in the child process, so the parent's runner keeps its seven.
    EXPECT_DEATH(runner.pushAction(40), "waiting");

    z::ZoneStateAction lacking;
    lacking.pushAction(40);
    plat::os::testing::DebugOutputCapture capture;
    // Two updates on an action for which the runner has no work: it must stay at the head of the
    // queue both times, and the note about it must be written once, not on every frame.
    lacking.update();
    lacking.update();
    EXPECT_EQ(lacking.count(), 1);
    const std::string text = capture.Text();
    const std::string note = "action 40 has no work";
    const auto at = text.find(note);
    ASSERT_NE(at, std::string::npos) << text;
    // Searching again from one character past the first hit finds only a second copy of the note.
    EXPECT_EQ(text.find(note, at + 1), std::string::npos);
    EXPECT_NE(text.find("[ZoneStateAction] update action 40 step[0]\n"), std::string::npos);
}

TEST_F(ZoneStateTest, CompletedActionsRunOnInTheSameFrame) {
    Services services;
    auto runner = std::make_unique<Runner>();
    Runner* actions = runner.get();
    z::ZoneStateMachine machine(&services, std::move(runner));
    actions->machine = &machine;
    actions->answers[0] = z::TRG_PAUSE_DONE;
    // Both kinds answer with the same trigger; the state decides what it means. From the first
    // wait it leads to the pause, from the pause-end wait back to field idle.
    actions->answers[1] = z::TRG_PAUSE_DONE;
    machine.setState(z::STATE_FIELD_IDLE);
    const int deny = services.denyValue;
    const int operation = services.operation;
    machine.sendTrigger(z::TRG_PAUSE_REQ);
    machine.update(0);  // pause done -> pause
    machine.sendTrigger(z::TRG_PAUSE_REQ);
    machine.update(0);  // pause end done -> field idle
    EXPECT_EQ(machine.getStateValue(), z::STATE_FIELD_IDLE);
    EXPECT_EQ(actions->ran, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(machine.runner().count(), 0);
    // Each wait state's +1 is left to its action's own work, which this double does not do;
    // the pause state's count and the field idle's balance.
    EXPECT_EQ(services.denyValue, deny + 2);
    // The same value as in the middle of the pause, one below idle: the way back adds no net
    // change here either.
    EXPECT_EQ(services.operation, operation - 1);
}

// Presses count only once 100000 ticks of input time have gathered. At the 300000 ticks per second
// that the timer test uses, that is a third of a second.
TEST_F(ZoneStateTest, InputDelayGatesEveryPress) {
    struct Case {
        std::vector<std::uint32_t> ticks;  // one frame each, the pause button held throughout
        bool allowed;
        int expectedState;
    };
    const Case cases[] = {
        {{99999}, true, z::STATE_FIELD_IDLE},               // below the delay: ignored
        {{50000, 49999}, true, z::STATE_FIELD_IDLE},        // still below after two frames
        {{100000}, true, z::STATE_FIELD_PAUSE_WAIT},        // at the delay: taken
        {{60000, 40000}, true, z::STATE_FIELD_PAUSE_WAIT},  // reached over two frames
        {{100000}, false, z::STATE_FIELD_IDLE},             // a pause not allowed now
    };
    for (const Case& c : cases) {
        Services services;
        services.pauseAllowed = c.allowed;
        z::ZoneStateMachine machine(&services);
        machine.setState(z::STATE_FIELD_IDLE);
        services.denyValue = 0;  // nothing else denies a pause
        // The time adds up over frames while the button is held: 50000 + 49999 stays one tick
        // short and is ignored, 60000 + 40000 reaches the limit on the second frame and is taken.
        for (std::uint32_t t : c.ticks) machine.updateInput(t, 0x8000);
        EXPECT_EQ(machine.getStateValue(), c.expectedState) << c.ticks.size() << " " << c.ticks[0];
    }
    // An accepted press restarts the delay; the blocked bit follows the state.
    Services services;
    z::ZoneStateMachine machine(&services);
    machine.setState(z::STATE_FIELD_IDLE);
    services.denyValue = 0;
    machine.updateInput(300000, 0);
    // The delay stops growing at its limit: 300000 ticks went in and 100000 are held.
    EXPECT_EQ(machine.inputDelay(), 100000);
    // One tick is enough, because the delay was already full. Taking the press empties it, so the
    // next one has to wait the whole time again.
    machine.updateInput(1, 0x8000);
    EXPECT_EQ(machine.inputDelay(), 0);
    // No refreshBlocked is needed here, because updateInput brings the stored bit up to date
    // itself.
    EXPECT_TRUE(machine.isBlocked());
}

// Each timer's state runs from 0 when stopped through 1 while it counts to 2 once it has fired.
// Timer B takes one second and timer A five, and both count on the same updates.
TEST_F(ZoneStateTest, LoadingTimersFireOnceAfterTheirTime) {
    Services services;
    z::ZoneStateMachine machine(&services);
    machine.startLoadingTimer(z::ZoneStateMachine::kTimerA, false);
    machine.startLoadingTimer(z::ZoneStateMachine::kTimerB, true);
    // Quarter-second frames (75000 ticks) add up exactly.
    for (int frame = 0; frame < 3; ++frame) machine.update(75000);
    // Three frames make 225000 ticks, 0.75 s, which is short of the earlier timer.
    EXPECT_EQ(services.shown, 0);
    machine.update(75000);  // 1.0 s: B fires
    EXPECT_EQ(services.shown, 1);
    EXPECT_EQ(services.lastKind, 2);
    EXPECT_EQ(services.lastBit, 4u);
    EXPECT_EQ(machine.loadingTimerState(z::ZoneStateMachine::kTimerB), 2);
    EXPECT_EQ(machine.loadingTimerState(z::ZoneStateMachine::kTimerA), 1);
    for (int frame = 0; frame < 15; ++frame) machine.update(75000);  // 4.75 s
    EXPECT_EQ(services.shown, 1);
    // The twentieth frame: 20 times 75000 is 1500000 ticks, five seconds since both timers were
    // started.
    machine.update(75000);  // 5.0 s: A fires
    EXPECT_EQ(services.shown, 2);
    // Twenty-five more seconds must not fire either timer again. A fired timer stays in state 2
    // until it is stopped.
    for (int frame = 0; frame < 100; ++frame) machine.update(75000);
    EXPECT_EQ(services.shown, 2);
    EXPECT_EQ(machine.loadingTimerState(z::ZoneStateMachine::kTimerA), 2);
    machine.stopLoadingTimer(z::ZoneStateMachine::kTimerA);
    EXPECT_EQ(machine.loadingTimerState(z::ZoneStateMachine::kTimerA), 0);
}

TEST_F(ZoneStateTest, PauseRequestRules) {
    Services services;
    z::ZoneStateMachine machine(&services);
    machine.setState(z::STATE_EVENT_ON_FIELD_PAUSE);
    EXPECT_TRUE(machine.isPauseRequestAllowed());
    services.gui = 17;  // a system screen
    EXPECT_FALSE(machine.isPauseRequestAllowed());
    // Moves the screen off the system one, so that field idle is tested without the earlier reason
    // for a refusal.
    services.gui = 3;
    machine.setState(z::STATE_FIELD_IDLE);
    EXPECT_FALSE(machine.isPauseRequestAllowed());

    // Field idle with no reason not to pause: only the zero deny counter lets it pause.
    services.denyValue = 1;
    EXPECT_FALSE(machine.tryPauseInFieldIdle(2));
    EXPECT_FALSE(services.paused);
    services.denyValue = 0;
    EXPECT_TRUE(machine.tryPauseInFieldIdle(2));
    EXPECT_TRUE(services.paused);
    // A successful pause takes a deny of its own, which the resume below gives back because its
    // first argument is true.
    EXPECT_EQ(services.denyValue, 1);
    EXPECT_FALSE(machine.tryPauseInFieldIdle(2));  // already paused
    machine.resumeApplication(true, 2);
    EXPECT_FALSE(services.paused);
    EXPECT_EQ(services.denyValue, 0);
}

// From another thread a pause request waits while the machine is blocked, one interval at a
// time, and gives up when the game shuts down.
TEST_F(ZoneStateTest, PauseRequestFromAnotherThreadWaitsForTheBlock) {
    Services services;
    auto runner = std::make_unique<Runner>();
    Runner* actions = runner.get();
    z::ZoneStateMachine machine(&services, std::move(runner));
    actions->machine = &machine;
    actions->answers[0] = z::TRG_PAUSE_DONE;
    actions->answers[1] = z::TRG_PAUSE_DONE;
    machine.setState(z::STATE_FIELD_IDLE);
    machine.sendTrigger(z::TRG_PAUSE_REQ);
    machine.update(0);
    machine.refreshBlocked();
    ASSERT_TRUE(machine.isBlocked());
    // Cleared by hand while the state stays at the pause, so that the flag can only become true
    // again through requestPause.
    services.paused = false;
    // The third interval: the player leaves the pause on the main thread.
    services.onInterval = [&](int n) {
        if (n != 3) return;
        machine.sendTrigger(z::TRG_PAUSE_REQ);
        machine.update(0);
        // The waiting loop looks at the stored blocked bit, and update does not refresh it.
        // Without this call the worker would go on waiting although the machine is back in field
        // idle.
        machine.refreshBlocked();
        services.paused = false;
    };
    const int deny = services.denyValue;
    std::thread worker([&] {
        services.mainThread = false;
        machine.requestPause(8);
    });
    // The checks read the counters only after the worker has finished, so the interval count is
    // final: exactly three waits, the last being the one that lifted the block.
    worker.join();
    services.mainThread = true;
    EXPECT_EQ(services.intervals, 3);
    EXPECT_EQ(machine.getStateValue(), z::STATE_FIELD_IDLE);
    EXPECT_TRUE(services.paused);
    EXPECT_EQ(services.lastPauseFlags, 8u);
    // Leaving the pause (+1: the pause-end wait's count, left to its action's work) and the request.
    EXPECT_EQ(services.denyValue, deny + 1 + 1);

    // Blocked while the game shuts down: no pause, the deny is still counted.
    Services ending;
    z::ZoneStateMachine blocked(&ending);
    blocked.setState(z::STATE_FIELD_PAUSE);
    blocked.refreshBlocked();
    // Set before the request, so the loop gives up without waiting a single interval. This part
    // runs on the test's own thread; only the mainThread switch makes the machine treat it as
    // another.
    ending.main = 11;
    ending.mainThread = false;
    const int before = ending.denyValue;
    blocked.requestPause(8);
    EXPECT_FALSE(ending.paused);
    EXPECT_EQ(ending.denyValue, before + 1);
    EXPECT_EQ(ending.intervals, 0);
}

// Whatever a cinema's begin changed, its end gives back, in every combination.
TEST_F(ZoneStateTest, CinemaHooksUndoWhatTheyDid) {
    // Begin notes in the caller's flags what end must undo. Bit 4 is set when the operation
    // counter was 1 and is left alone; when it is clear, the counter was lowered from 0 to -1 and
    // end raises it again. Bit 5 is set when the application was not paused and a deny was taken,
    // which end then releases. Bit 8, 0x100, comes from the caller and lowers the cinema counter
    // for the duration.
    struct Case {
        std::int32_t operation;
        bool paused;
        std::uint32_t flags;
        std::uint32_t recorded;  // bits 4 and 5 after begin
        std::int32_t operationDuring, denyDuring, cinemaDuring;
    };
    const Case cases[] = {
        {1, false, 0, 0x30, 1, 1, 0},
        {0, false, 0, 0x20, -1, 1, 0},
        {1, true, 0, 0x10, 1, 0, 0},
        {0, true, 0x100, 0x00, -1, 0, -1},
        {1, false, 0x130, 0x30, 1, 1, -1},  // stale bits are rewritten
    };
    for (const Case& c : cases) {
        Services services;
        services.operation = c.operation;
        services.paused = c.paused;
        z::ZoneStateMachine machine(&services);
        // A copy, because begin writes to it. End must get the same word, since the two recorded
        // bits tell it which counters to restore.
        std::uint32_t flags = c.flags;
        machine.onCinemaBegin(&flags);
        EXPECT_EQ(flags & 0x30u, c.recorded) << c.operation << c.paused << c.flags;
        EXPECT_EQ(services.operation, c.operationDuring);
        EXPECT_EQ(services.denyValue, c.denyDuring);
        EXPECT_EQ(services.cinema, c.cinemaDuring);
        EXPECT_EQ(services.guiMask, 1);
        machine.onCinemaEnd(&flags);
        EXPECT_EQ(services.operation, c.operation);
        EXPECT_EQ(services.denyValue, 0);
        EXPECT_EQ(services.cinema, 0);
        EXPECT_EQ(services.guiMask, 0);
    }
}

// The succession record's 9-bit state field: bits 18-26 of its first word.
TEST_F(ZoneStateTest, FieldEventSuccessionsByTheirStateField) {
    struct Case {
        std::uint32_t word;
        bool fieldEvent;
    };
    // State values 64 to 73 are field events; 63 and 74 test both edges. The fifth word fills bits
    // 0 to 17 and 27 to 31 around a 64, which a wrong shift or mask would let in. 256 + 64 is 320:
    // a mask of only eight bits would read it as 64 and accept it.
    const Case cases[] = {
        {64u << 18, true},
        {73u << 18, true},
        {63u << 18, false},
        {74u << 18, false},
        {(64u << 18) | 0x3FFFFu | 0xF8000000u, true},  // the bits around the field do not count
        {(256u + 64u) << 18, false},                    // the field's ninth bit counts
        {0, false},
    };
    for (const Case& c : cases) {
        const std::uint32_t record[2] = {c.word, 0};
        EXPECT_EQ(c.fieldEvent, z::ZoneStateMachine::isFieldEventSuccession(record)) << std::hex << c.word;
    }
    EXPECT_FALSE(z::ZoneStateMachine::isFieldEventSuccession(nullptr));
}

TEST_F(ZoneStateTest, LiveCinemaEventsFireOnlyInFieldIdle) {
    Services services;
    z::ZoneStateMachine machine(&services);
    z::ZoneStateMachine::LiveCinemaContext& context = machine.liveCinemaContext();
    // Two contexts are the same only when they belong to the same machine: the second machine's
    // context differs although both share their services.
    EXPECT_TRUE(context.isSame(&context));
    z::ZoneStateMachine other(&services);
    EXPECT_FALSE(context.isSame(&other.liveCinemaContext()));
    for (const int s : {int(z::STATE_NA), int(z::STATE_FIELD_IDLE), int(z::STATE_BATTLE_IDLE),
                        int(z::STATE_EVENT_ON_FIELD_IDLE)}) {
        // The context was fetched once, before these changes, and still answers for the current
        // state, so callers may keep the reference while the machine lives.
        machine.setState(z::ZoneState(s));
        EXPECT_EQ(s == z::STATE_FIELD_IDLE, context.canFire()) << s;
    }
}

TEST_F(ZoneStateTest, TeardownReleaseTakesTheIconAndThePendingCinemas) {
    Services services;
    z::ZoneStateMachine machine(&services);
    class Icons : public z::DeadCharaServices {
    public:
        std::int32_t createNaviIcon(std::int32_t, const float*, std::int32_t) override { return 8; }
        void destroyNaviIcon(std::int32_t id) override { destroyed = id; }
        std::int32_t destroyed = -1;
    } icons;
    // The manager is shared by the whole process while the icon services are a local object, so
    // the pointer has to be taken back before this test returns; otherwise the manager would keep
    // a dangling one.
    z::deadCharaManager().setServices(&icons);
    const float where[4] = {0, 0, 0, 1};
    // Placing the icon gives the manager the id 8 from the double above. The release must pass
    // that same id to destroyNaviIcon and leave the manager at -1, its value for no icon.
    z::deadCharaManager().placeIcon(where);
    machine.releaseForTeardown();
    EXPECT_EQ(8, icons.destroyed);
    EXPECT_EQ(-1, z::deadCharaManager().iconId());
    EXPECT_EQ(1, services.cinemaListsCleared);
    z::deadCharaManager().setServices(nullptr);

    // The menu screens' close is an ordinary trigger.
    machine.setState(z::STATE_FIELD_IDLE);
    EXPECT_FALSE(machine.requestMainMenuUninit());
    EXPECT_EQ(z::STATE_FIELD_IDLE, machine.getStateValue());
    machine.setState(z::STATE_MAIN_MENU_IDLE);
    EXPECT_TRUE(machine.requestMainMenuUninit());
    EXPECT_EQ(z::STATE_MAIN_MENU_UNINIT, machine.getStateValue());
}

// Three threads cycle the pause road while each also runs frames; the machine stays on the
// road, and every entry and exit ran exactly once.
TEST_F(ZoneStateTest, TriggersFromThreeThreadsStayConsistent) {
    // Turns off what SetUp turned on, for the 900 rounds below. TearDown restores the setting from
    // before the test, so nothing has to be undone here.
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, false);
    Services services;
    auto runner = std::make_unique<Runner>();
    Runner* actions = runner.get();
    z::ZoneStateMachine machine(&services, std::move(runner));
    // Set before the threads start, because the actions read it on whichever thread runs them. The
    // runner's list of completed kinds is a plain vector, so it relies on the machine running one
    // action at a time.
    actions->machine = &machine;
    actions->answers[0] = z::TRG_PAUSE_DONE;
    actions->answers[1] = z::TRG_PAUSE_DONE;
    machine.setState(z::STATE_FIELD_IDLE);
    const int idleDeny = services.denyValue;
    std::vector<std::thread> threads;
    for (int n = 0; n < 3; ++n)
        threads.emplace_back([&machine] {
            for (int i = 0; i < 300; ++i) {
                machine.sendTrigger(z::TRG_PAUSE_REQ);
                // Mixed in as a trigger that must be refused in each state of the road; if one
                // thread got it through, the machine would end up outside the set checked below.
                machine.sendTriggerGuarded(z::TRG_FIELD_UNINIT_DONE, 0, nullptr);
                machine.update(0);
            }
        });
    for (auto& t : threads) t.join();
    const std::set<int> road = {z::STATE_FIELD_IDLE, z::STATE_FIELD_PAUSE_WAIT, z::STATE_FIELD_PAUSE,
                                z::STATE_FIELD_PAUSE_END_WAIT};
    EXPECT_TRUE(road.count(machine.getStateValue())) << machine.getStateValue();
    // The threads may stop anywhere on the road. A wait state still has its action queued, so an
    // update moves it on; the pause has none and needs a new request. From the first wait, one
    // pass reaches the pause and a second reaches field idle, so four passes are ample and a stuck
    // machine ends the loop instead of hanging it.
    for (int i = 0; i < 4 && machine.getStateValue() != z::STATE_FIELD_IDLE; ++i) {
        if (machine.runner().count() == 0) machine.sendTrigger(z::TRG_PAUSE_REQ);
        machine.update(0);
    }
    EXPECT_EQ(machine.getStateValue(), z::STATE_FIELD_IDLE);
    EXPECT_EQ(machine.runner().count(), 0);
    // Each completed pause or pause-end action stands for one full step of the road (+1 each,
    // see above): a lost or doubled entry or exit would show here.
    EXPECT_EQ(services.denyValue, idleDeny + std::int32_t(actions->ran.size()));
    // Without at least one completed action the comparison above would hold for a machine that did
    // nothing.
    EXPECT_GT(actions->ran.size(), 0u);
}

}  // namespace
