// The main state machine: its transition table over every state and trigger, the actions
// that start the next change, the counters, the load flow and the disposal wait.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include <app/common/main/AppGameMemoryStateChecker.h>
#include <app/common/main/MainStateMachine.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

namespace {

namespace m = vireo::main;

// The listed transitions (from, trigger) -> to.
const std::pair<std::pair<int, int>, int> kListed[] = {
    {{1, 1}, 2},   {{2, 2}, 3},   {{2, 3}, 8},   {{2, 25}, 21}, {{2, 4}, 9},   {{2, 11}, 10}, {{2, 5}, 13},
    {{2, 18}, 14}, {{2, 21}, 17}, {{2, 23}, 19}, {{3, 6}, 4},   {{3, 14}, 11}, {{4, 7}, 5},   {{4, 8}, 15},
    {{4, 14}, 11}, {{4, 26}, 22}, {{4, 28}, 23}, {{22, 27}, 4}, {{23, 29}, 4}, {{15, 20}, 4}, {{15, 19}, 16},
    {{15, 24}, 20}, {{20, 19}, 5}, {{15, 14}, 11}, {{16, 19}, 5}, {{16, 14}, 11}, {{5, 14}, 11}, {{21, 14}, 11},
    {{5, 16}, 12}, {{12, 16}, 5},  {{8, 14}, 11}, {{9, 14}, 11}, {{13, 14}, 11}, {{10, 14}, 11}, {{14, 14}, 11},
    {{17, 14}, 11}, {{19, 14}, 11}, {{11, 15}, 18}, {{18, 22}, 2},
};

struct LoadScript {
    const int* answers;
    int count;
    int at = 0;
};
std::int32_t scriptedLoad(void* context) {
    auto* script = static_cast<LoadScript*>(context);
    return script->at < script->count ? script->answers[script->at++] : 1;
}

struct Disposal {
    int requests = 0;
    int pendingPolls = 0;
    int games = 0;
    int ended = 0;
};
void requestDisposal(void* context) { ++static_cast<Disposal*>(context)->requests; }
bool disposalPending(void* context) { return static_cast<Disposal*>(context)->pendingPolls-- > 0; }

class MainStateMachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::ThreadUtil::initialize();
        vireo::initDebugLog();
        logWasOn = (vireo::debugOptionWord(vireo::kDebugLogWord) & vireo::kDebugLogSwitch) != 0;
        m::testing::setGameSystemsUp(false);
    }
    void TearDown() override {
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, logWasOn);
        m::testing::setGameSystemsUp(false);
    }
    // A machine in state s, reached by direct entry; the game systems are up only where a
    // game can be disposed of.
    void Place(m::MainStateMachine& machine, int s) {
        machine.enterState(m::MainState(s));
        m::testing::setGameSystemsUp(s == m::STATE_DISPOSE_RESOURCE);
    }
    void LogOn() { vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true); }
    bool logWasOn = false;
};

TEST_F(MainStateMachineTest, EveryStateAndTriggerPairFollowsTheTable) {
    std::set<std::pair<int, int>> listed;
    for (const auto& row : kListed) listed.insert(row.first);
    ASSERT_EQ(listed.size(), 39u);
    for (int s = 0; s < m::kMainStateCount; ++s) {
        if (s == m::STATE_COMMUNICATE) continue;  // never rests there (checked below)
        for (int t = 1; t <= 29; ++t) {
            m::MainStateMachine machine;
            Place(machine, s);
            const int before = machine.getStateValue();
            const bool taken = machine.fireTrigger(m::MainTrigger(t));
            int expected = -1;
            for (const auto& row : kListed)
                if (row.first == std::make_pair(s, t)) expected = row.second;
            if (expected < 0) {
                EXPECT_FALSE(taken) << s << "/" << t;
                EXPECT_EQ(machine.getStateValue(), before) << s << "/" << t;
            } else {
                EXPECT_TRUE(taken) << s << "/" << t;
                // Entering the communication state goes straight on to the system end.
                EXPECT_EQ(machine.getStateValue(), expected == m::STATE_COMMUNICATE ? int(m::STATE_SYSTEM_END) : expected)
                    << s << "/" << t;
            }
        }
    }
}

TEST_F(MainStateMachineTest, StartUpReachesTheHubWithOneLoggedChange) {
    plat::os::testing::DebugOutputCapture capture;
    LogOn();
    m::MainStateMachine machine;
    machine.enterState(m::STATE_INIT);
    EXPECT_TRUE(machine.fireTrigger(m::TRIGGER_INIT_END));
    EXPECT_EQ(machine.getStateValue(), m::STATE_DEBUG_MENU);
    const std::string text = capture.Text();
    const std::string line = "main state change [STATE_INIT] -> [STATE_DEBUG_MENU]\n";
    const std::size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(line, at + 1), std::string::npos);
    // Nothing leads on from the hub until a script fires the start.
    EXPECT_FALSE(machine.fireTrigger(m::TRIGGER_INIT_END));
}

TEST_F(MainStateMachineTest, CountersAndPause) {
    m::MainStateMachine machine;
    machine.deny(false);
    machine.deny(false);
    machine.deny(true);
    EXPECT_EQ(machine.getDenyCounter(), 1);
    machine.changePause(true);
    machine.changePause(false);
    EXPECT_EQ(machine.getPauseCounter(), 0);
    EXPECT_TRUE(machine.getPauseFlag());
    Place(machine, m::STATE_ZONE);
    EXPECT_TRUE(machine.fireTrigger(m::TRIGGER_PAUSE));
    EXPECT_EQ(machine.getStateValue(), m::STATE_ZONE_PAUSE);
    EXPECT_TRUE(machine.fireTrigger(m::TRIGGER_PAUSE));
    EXPECT_EQ(machine.getStateValue(), m::STATE_ZONE);
}

// A load still reading stays in its step; only an answer moves it on.
TEST_F(MainStateMachineTest, LoadWaitsForAnAnswerBeforeItEnds) {
    const int answers[] = {0, 0, 1};
    LoadScript script{answers, 3};
    m::MainStateMachine machine;
    m::MainStateHooks hooks;
    hooks.loadStep = &scriptedLoad;
    hooks.context = &script;
    machine.setHooks(hooks);
    Place(machine, m::STATE_TITLE);
    ASSERT_TRUE(machine.fireTrigger(m::TRIGGER_LOAD_GAME));
    machine.update();  // the flow's set-up
    machine.update();  // 0
    machine.update();  // 0
    EXPECT_EQ(machine.getStateValue(), m::STATE_LOAD);
    EXPECT_EQ(script.at, 2);
    machine.update();  // 1
    machine.update();  // the end of the flow
    EXPECT_EQ(machine.getStateValue(), m::STATE_LOAD_EMPTY);
    EXPECT_FALSE(machine.isLoading());
}

TEST_F(MainStateMachineTest, FailedLoadReturnsToTheTitle) {
    const int answers[] = {-1};
    LoadScript script{answers, 1};
    for (bool withStep : {true, false}) {
        plat::os::testing::DebugOutputCapture capture;
        LogOn();
        m::MainStateMachine machine;
        m::MainStateHooks hooks;
        hooks.loadStep = withStep ? &scriptedLoad : nullptr;
        hooks.context = &script;
        machine.setHooks(hooks);
        Place(machine, m::STATE_TITLE);
        ASSERT_TRUE(machine.fireTrigger(m::TRIGGER_LOAD_GAME));
        for (int i = 0; i < 3; ++i) machine.update();
        EXPECT_EQ(machine.getStateValue(), m::STATE_TITLE) << withStep;
        EXPECT_NE(capture.Text().find("main state change [STATE_LOAD] -> [STATE_TITLE]\n"), std::string::npos);
    }
}

bool gZoneHeld = false;

// The zone and the field and cinema debug states run under the "FLD" budget; leaving them
// goes back to "NAN". With the game's zone probe, menu memory loaded while a zone is held
// shows in the peak, and not before.
TEST_F(MainStateMachineTest, TheBudgetStateFollowsTheZoneAndItsPeaksFollowTheZoneProbe) {
    vireo::AppGameMemoryStateChecker checker;
    vireo::AppGameMemoryStateChecker::Probes probes;
    probes.hasCurrentZones = [] { return gZoneHeld; };
    checker.setProbes(probes);
    m::MainStateMachine machine;
    m::MainStateHooks hooks;
    hooks.budget = &checker;
    machine.setHooks(hooks);
    const struct {
        int from, trigger, to;
        std::int32_t budget;
    } steps[] = {
        {m::STATE_DEBUG_MENU, m::TRIGGER_FIELD_DEBUG, m::STATE_FIELD_DEBUG, 1},
        {m::STATE_FIELD_DEBUG, m::TRIGGER_SYSTEM_END, m::STATE_SYSTEM_END, 0},
        {m::STATE_DEBUG_MENU, m::TRIGGER_CINEMA_DEBUG, m::STATE_CINEMA_DEBUG, 1},
        {m::STATE_CINEMA_DEBUG, m::TRIGGER_SYSTEM_END, m::STATE_SYSTEM_END, 0},
        {m::STATE_DEBUG_MENU, m::TRIGGER_YARISUGI_DEBUG, m::STATE_YARISUGI_DEBUG, 1},
        {m::STATE_TITLE, m::TRIGGER_NEW_GAME, m::STATE_ZONE, 1},
        {m::STATE_ZONE, m::TRIGGER_PAUSE, m::STATE_ZONE_PAUSE, 0},
        {m::STATE_ZONE_PAUSE, m::TRIGGER_PAUSE, m::STATE_ZONE, 1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(m::mainStateName(s.to));
        Place(machine, s.from);
        if (s.from == m::STATE_TITLE || s.from == m::STATE_ZONE_PAUSE) checker.setState(1 - s.budget);
        ASSERT_TRUE(machine.fireTrigger(m::MainTrigger(s.trigger)));
        EXPECT_EQ(s.to, machine.getStateValue());
        EXPECT_EQ(s.budget, checker.getState());
    }
    // In the zone: menu memory charged while no zone is held leaves the peak alone.
    constexpr std::int32_t kMenu = vireo::AppGameMemoryStateChecker::kLoadGui;
    gZoneHeld = false;
    checker.addMainMemory(kMenu, 4096);
    EXPECT_EQ(0, checker.getMainPeak(kMenu));
    gZoneHeld = true;
    checker.addMainMemory(kMenu, 4096);
    EXPECT_EQ(8192, checker.getMainPeak(kMenu));
    checker.addMainMemory(kMenu, -8192);
    EXPECT_EQ(8192, checker.getMainPeak(kMenu));
    gZoneHeld = false;
}

TEST_F(MainStateMachineTest, SystemEndDisposesAndComesBackToTheHub) {
    Disposal disposal;
    disposal.pendingPolls = 1;
    m::MainStateMachine machine;
    m::MainStateHooks hooks;
    hooks.requestDisposal = &requestDisposal;
    hooks.disposalPending = &disposalPending;
    hooks.gameBegins = [](void* context) { ++static_cast<Disposal*>(context)->games; };
    hooks.gameEnds = [](void* context) { ++static_cast<Disposal*>(context)->ended; };
    hooks.context = &disposal;
    machine.setHooks(hooks);
    machine.enterState(m::STATE_INIT);
    machine.fireTrigger(m::TRIGGER_INIT_END);  // the systems come up
    ASSERT_TRUE(machine.fireTrigger(m::TRIGGER_COMMUNICATE));
    EXPECT_EQ(machine.getStateValue(), m::STATE_SYSTEM_END);
    EXPECT_TRUE(machine.isShuttingDown());
    ASSERT_TRUE(machine.fireTrigger(m::TRIGGER_DISPOSE));
    machine.update();  // request
    EXPECT_EQ(disposal.requests, 1);
    machine.update();  // still pending
    machine.update();  // cleared
    EXPECT_EQ(machine.getStateValue(), m::STATE_DISPOSE_RESOURCE);
    machine.update();  // restart
    EXPECT_EQ(machine.getStateValue(), m::STATE_DEBUG_MENU);
    EXPECT_FALSE(machine.isShuttingDown());
    EXPECT_EQ(disposal.requests, 1);
    // The first game ended with the disposal and the next one began at the hub.
    EXPECT_EQ(disposal.games, 2);
    EXPECT_EQ(disposal.ended, 1);
}

// The database's game follows the machine: a new game at the hub, a continued one after a
// load, and its end when the game systems are disposed of.
TEST_F(MainStateMachineTest, TheDatabaseGameBeginsContinuesAndEndsWithTheStates) {
    plat::os::testing::DebugOutputCapture capture;
    LogOn();
    Disposal disposal;
    m::MainStateMachine machine;
    m::MainStateHooks hooks;
    hooks.loadStep = &scriptedLoad;
    LoadScript script{nullptr, 0};
    hooks.context = &script;
    machine.setHooks(hooks);
    machine.enterState(m::STATE_INIT);
    machine.fireTrigger(m::TRIGGER_INIT_END);
    std::string text = capture.Text();
    EXPECT_NE(text.find("---- vireo::db::initGame() start ----\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("---- !! CONTINUE ----\n"), std::string::npos);
    Place(machine, m::STATE_TITLE);
    ASSERT_TRUE(machine.fireTrigger(m::TRIGGER_LOAD_GAME));
    capture.Clear();
    for (int i = 0; i < 3; ++i) machine.update();
    EXPECT_EQ(machine.getStateValue(), m::STATE_LOAD_EMPTY);
    text = capture.Text();
    EXPECT_NE(text.find("---- !! CONTINUE ----\n"), std::string::npos) << text;
    Place(machine, m::STATE_DISPOSE_RESOURCE);
    capture.Clear();
    machine.fireTrigger(m::TRIGGER_RESTART);
    text = capture.Text();
    EXPECT_NE(text.find("     vireo::db::eixtGame() end ----\n"), std::string::npos) << text;
}

class ExitStartsAChange : public m::MainStateMachine {
protected:
    void onExit(m::MainState current, m::MainState next) override {
        m::MainStateMachine::onExit(current, next);
        fireTrigger(m::TRIGGER_SYSTEM_END);
    }
};

class DuplicateTransition : public Gf::GfStateMachine<int, int, 2> {
public:
    DuplicateTransition() {
        addState(0);
        addState(1);
        addTransition(0, 5, 1);
        addTransition(0, 5, 0);
    }

protected:
    void onEnter(int, int) override {}
    void onExit(int, int) override {}
};

TEST_F(MainStateMachineTest, MisuseStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ExitStartsAChange machine;
            machine.enterState(m::STATE_ZONE);
            machine.fireTrigger(m::TRIGGER_PAUSE);
        },
        "inside a change");
    EXPECT_DEATH({ DuplicateTransition machine; }, "two transitions");
    EXPECT_DEATH(
        {
            m::MainStateMachine machine;
            machine.enterState(m::STATE_DEBUG_MENU);
            machine.enterState(m::STATE_TITLE);
            machine.enterState(m::STATE_DEBUG_MENU);
        },
        "initialised twice");
}

TEST_F(MainStateMachineTest, LeavingTheHubForTheLogoQueuesTheTitleLoadOnce) {
    int queued = 0;
    m::MainStateMachine machine;
    m::MainStateHooks hooks;
    hooks.queueTitleLoad = [](void* c) { ++*static_cast<int*>(c); };
    hooks.context = &queued;
    machine.setHooks(hooks);
    machine.enterState(m::STATE_INIT);
    ASSERT_TRUE(machine.fireTrigger(m::TRIGGER_INIT_END));
    EXPECT_EQ(queued, 0);
    ASSERT_TRUE(machine.fireTrigger(m::TRIGGER_START));
    EXPECT_EQ(machine.getStateValue(), m::STATE_SHOW_LOGO);
    EXPECT_EQ(queued, 1);
    ASSERT_TRUE(machine.fireTrigger(m::TRIGGER_LOGO_END));
    EXPECT_EQ(queued, 1) << "the title itself queues nothing";
    // A logo entered otherwise (directly) queues nothing either.
    Place(machine, m::STATE_SHOW_LOGO);
    EXPECT_EQ(queued, 1);
}

TEST_F(MainStateMachineTest, AddFileListIsAThreeCallPollOnItsLoader) {
    struct FileList {
        int queued = 0;
        int removed = 0;
        bool idle = false;
    } files;
    m::MainStateMachine machine;
    // Without a file-list loader there is nothing to wait for.
    EXPECT_TRUE(machine.addFileList());
    m::MainStateHooks hooks;
    hooks.queueFileList = [](void* c) { ++static_cast<FileList*>(c)->queued; };
    hooks.fileListIdle = [](void* c) { return static_cast<FileList*>(c)->idle; };
    hooks.removeFileList = [](void* c) { ++static_cast<FileList*>(c)->removed; };
    hooks.context = &files;
    machine.setHooks(hooks);
    EXPECT_FALSE(machine.addFileList());  // queued
    EXPECT_EQ(1, files.queued);
    EXPECT_FALSE(machine.addFileList());  // the loader still works
    EXPECT_FALSE(machine.addFileList());
    files.idle = true;
    EXPECT_FALSE(machine.addFileList());  // idle seen
    EXPECT_TRUE(machine.addFileList());   // done, and the poll starts over
    EXPECT_EQ(0, machine.fileListStep());
    EXPECT_EQ(1, files.queued);
    machine.removeFileList();
    EXPECT_EQ(1, files.removed);
}

}  // namespace
