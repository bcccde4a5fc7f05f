// The main state machine: its transition table over every state and trigger, the actions
// that start the next change, the counters, the load flow and the disposal wait.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <app/common/main/AppGameMemoryStateChecker.h>
#include <app/common/main/MainStateMachine.h>
#include <app/common/main/MainStateServices.h>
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

// Kept at namespace scope so that the budget test's probe can read it from a lambda without a
// capture. That test puts it back to false at its end.
bool gZoneHeld = false;

// A rig of the services: every call is recorded as "name" or "name(arguments)", in order.
class Rig : public m::MainStateServices {
public:
    // Order matters here as much as content: the tests compare the joined list with one exact
    // string, so an extra, missing or swapped call fails. take() empties the list, which gives a
    // test one step's calls at a time.
    std::vector<std::string> calls;
    // What the rig answers.
    std::vector<int> loads;  // the load machine's answers, then 1
    // Index of the next answer. It stops at loads.size(), so a test can also read it as the number
    // of listed answers used up: after {0, 0, 1} has been asked twice it is 2.
    std::size_t loadAt = 0;
    bool shutting = false;
    // Consumed by the first takeZoneQuitRequest, so a test has to set it again for a second quit.
    bool zoneQuit = false;
    // How many polls still answer "pending". With 1 the first poll is pending and the next is not;
    // below zero it goes on answering "not pending".
    int disposalPolls = 0;
    int storedValue = 0;
    int zone = 0;
    // Written by setHistoryName and by a load step with a positive answer, and read back through
    // historyName, so the machine meets the name that the latest of these left.
    FixedName history{};
    std::set<int> content;
    bool fileLoader = false;
    bool fileIdle = false;

    // The methods that answer the machine and also record rely on the comma operator: the call is
    // recorded first, then the value after the comma is returned.
    void say(const std::string& call) { calls.push_back(call); }
    // %g drops trailing zeros, so a volume of 1 prints as "1" and a fade of 0.25 as "0.25".
    // std::to_string would give "0.250000" and make the expected strings harder to read.
    static std::string num(float v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }
    void setBusVolume(std::int32_t layer, std::int32_t bus, float volume, float fade) override {
        say("setBusVolume(" + std::to_string(layer) + "," + std::to_string(bus) + "," + num(volume) + "," + num(fade) + ")");
    }
    void initGame(std::int32_t mode) override { say("initGame(" + std::to_string(mode) + ")"); }
    void exitGame() override { say("exitGame"); }
    void setOnLoadFlag(std::int32_t v) override { say("setOnLoadFlag(" + std::to_string(v) + ")"); }
    // The question itself is recorded, whatever the answer, so an expected string shows which
    // content numbers were asked for and in which order even when none is present.
    bool isDlcAvailable(std::int32_t c) override {
        say("isDlcAvailable(" + std::to_string(c) + ")");
        return content.count(c) != 0;
    }
    void requestFieldBattle(std::int32_t v) override { say("requestFieldBattle(" + std::to_string(v) + ")"); }
    void setHistoryName(const FixedName& name) override {
        say(std::string("setHistoryName(") + name.c_str() + ")");
        history = name;
    }
    FixedName historyName() override {
        say("historyName");
        return history;
    }
    void clearLastSelectedHistory() override { say("clearLastSelectedHistory"); }
    void setSaveSlots(std::int32_t a, std::int32_t b) override {
        say("setSaveSlots(" + std::to_string(a) + "," + std::to_string(b) + ")");
    }
    // Answers without recording, as hasFileListLoader and fileListIdle do, so how often the
    // machine asks for it does not show in the expected strings.
    std::int32_t currentZoneId() override { return zone; }
    std::uint32_t startFlags() override { return say("startFlags"), 0; }
    void prepareLoadCharacters() override { say("prepareLoadCharacters"); }
    void runDatabaseResets() override { say("runDatabaseResets"); }
    void clearHubDatabaseMode() override { say("clearHubDatabaseMode"); }
    void setApplicationFlags(std::uint32_t mask, bool on) override { say(flagCall("setApplicationFlags", mask, on)); }
    void setOptionFlags(std::uint32_t mask, bool on) override { say(flagCall("setOptionFlags", mask, on)); }
    bool shuttingDown() override { return say("shuttingDown"), shutting; }
    void releaseApplicationPause() override { say("releaseApplicationPause"); }
    void pushFrameRateMode(std::int32_t mode) override { say("pushFrameRateMode(" + std::to_string(mode) + ")"); }
    void popFrameRateMode() override { say("popFrameRateMode"); }
    void restartFrameTiming() override { say("restartFrameTiming"); }
    void resetInput() override { say("resetInput"); }
    void resetFileControllerMode() override { say("resetFileControllerMode"); }
    void gameBegins() override { say("gameBegins"); }
    void gameEnds() override { say("gameEnds"); }
    void clearLoadStatus() override { say("clearLoadStatus"); }
    void setLoadStatus(std::int32_t v) override { say("setLoadStatus(" + std::to_string(v) + ")"); }
    void setSkipWorldStateOnLoad() override { say("setSkipWorldStateOnLoad"); }
    // A load that ends well brings the history name of the save.
    std::int32_t loadStep() override {
        say("loadStep");
        // Once the list is used up the answer is 1, so a rig with no listed answers completes its
        // load on the first step. A test that wants a wait or a failure has to list it.
        const int answer = loadAt < loads.size() ? loads[loadAt++] : 1;
        // The name is replaced before the answer is returned, so a historyName call in the
        // following step already sees the save's name. With 0 or a negative answer the old name
        // stays.
        if (answer > 0) history = loadedHistory;
        return answer;
    }
    // Equal to the default name, so a plain load does not count as a newer history. The load flow
    // test sets vireo_0000009 here to bring out the extra setLoadStatus(1).
    FixedName loadedHistory = FixedName::fromText("vireo_0000001");
    void clearZonePending() override { say("clearZonePending"); }
    void setZoneActive() override { say("setZoneActive"); }
    void markZoneContinued() override { say("markZoneContinued"); }
    bool takeZoneQuitRequest() override {
        say("takeZoneQuitRequest");
        // Read and clear in one call: a quit request is reported a single time, and a second call
        // answers false.
        const bool was = zoneQuit;
        zoneQuit = false;
        return was;
    }
    void runZoneShutdownStep() override { say("runZoneShutdownStep"); }
    void requestZoneDisposal() override { say("requestZoneDisposal"); }
    // The count is compared before it is lowered: a value of 1 answers true and becomes 0, then 0
    // answers false and becomes -1.
    bool zoneDisposalPending() override { return say("zoneDisposalPending"), disposalPolls-- > 0; }
    void releaseZone() override { say("releaseZone"); }
    void resetFieldRoot() override { say("resetFieldRoot"); }
    void dropFieldRootReferences() override { say("dropFieldRootReferences"); }
    void resetFieldObjects() override { say("resetFieldObjects"); }
    void resetShutters() override { say("resetShutters"); }
    void setFieldDebug(bool on) override { say(std::string("setFieldDebug(") + (on ? "1" : "0") + ")"); }
    void enableFieldDebugObjects() override { say("enableFieldDebugObjects"); }
    std::int32_t fieldRootStoredValue() override { return say("fieldRootStoredValue"), storedValue; }
    void runYarisugiSetUp() override { say("runYarisugiSetUp"); }
    void resetScene() override { say("resetScene"); }
    void resetSceneAndField() override { say("resetSceneAndField"); }
    void setSceneDebugMode(bool on) override { say(std::string("setSceneDebugMode(") + (on ? "1" : "0") + ")"); }
    void resetSceneForBattleTest() override { say("resetSceneForBattleTest"); }
    void requestBattleTest() override { say("requestBattleTest"); }
    void releaseSceneDeferredState() override { say("releaseSceneDeferredState"); }
    void setCinemaEnabled(bool on) override { say(std::string("setCinemaEnabled(") + (on ? "1" : "0") + ")"); }
    void setCinemaDebug(bool on) override { say(std::string("setCinemaDebug(") + (on ? "1" : "0") + ")"); }
    void releaseCinemaActors() override { say("releaseCinemaActors"); }
    void clearGuiFilters() override { say("clearGuiFilters"); }
    void cancelDebugMenus() override { say("cancelDebugMenus"); }
    void clearGuiState() override { say("clearGuiState"); }
    void closeGuiScreens() override { say("closeGuiScreens"); }
    void resetGuiLayeredScreens() override { say("resetGuiLayeredScreens"); }
    void setGuiMenuTestMode() override { say("setGuiMenuTestMode"); }
    void releaseGuiScreens() override { say("releaseGuiScreens"); }
    void requestDlcSoundBanks() override { say("requestDlcSoundBanks"); }
    void releaseLoaderPools() override { say("releaseLoaderPools"); }
    void createVideoWork() override { say("createVideoWork"); }
    void releaseVideoWork() override { say("releaseVideoWork"); }
    void releasePendingLists() override { say("releasePendingLists"); }
    void drainMainQueue() override { say("drainMainQueue"); }
    bool hasFileListLoader() override { return fileLoader; }
    void queueFileList() override { say("queueFileList"); }
    bool fileListIdle() override { return fileIdle; }
    void removeFileList() override { say("removeFileList"); }
    // Zero prints as NAN and any other state as FLD, so the expected strings show the budget's
    // name and not its number.
    void setMemoryBudgetState(std::int32_t state) override { say(state ? "budget(FLD)" : "budget(NAN)"); }

    // Masks are printed in hexadecimal to keep single bits recognisable. The longest result,
    // setApplicationFlags with an eight-digit mask, takes 33 characters, well inside the buffer.
    static std::string flagCall(const char* name, std::uint32_t mask, bool on) {
        char text[64];
        std::snprintf(text, sizeof text, "%s(0x%x,%d)", name, mask, on ? 1 : 0);
        return text;
    }
    // The calls since the last take, joined by spaces.
    std::string take() {
        // The separator depends on whether text is still empty, so the first call gets no leading
        // space and an empty list gives "", which is what the rows without any calls compare with.
        std::string text;
        for (const std::string& c : calls) text += (text.empty() ? "" : " ") + c;
        calls.clear();
        return text;
    }
};

// Resets what outlives a single machine: the debug log switch and the flag that says the game
// systems are up. Without this a test that turned the log on or started a game would change the
// result of the next one.
class MainStateMachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::ThreadUtil::initialize();
        vireo::initDebugLog();
        // The switch is remembered before a test can call LogOn, so that TearDown restores the
        // value found here and does not simply turn the log off.
        logWasOn = (vireo::debugOptionWord(vireo::kDebugLogWord) & vireo::kDebugLogSwitch) != 0;
        m::testing::setGameSystemsUp(false);
    }
    void TearDown() override {
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, logWasOn);
        // Tests that end at the hub or with a game in play leave the flag raised, and a later
        // entry into the hub would then count as a second initialisation.
        m::testing::setGameSystemsUp(false);
    }
    // A machine in state s, reached by direct entry; the game systems are up only where a
    // game can be disposed of.
    void Place(m::MainStateMachine& machine, int s) {
        machine.enterState(m::MainState(s));
        // Set after the entry and not before, because entering the hub brings the systems up
        // itself. Lowering the flag again here lets a test place the machine at the hub repeatedly
        // without the "initialised twice" stop. For the disposal state it is raised, so that
        // leaving that state has a game to end.
        m::testing::setGameSystemsUp(s == m::STATE_DISPOSE_RESOURCE);
    }
    // Has to run before the change whose log line a test looks for; the output capture does not
    // turn the log on by itself.
    void LogOn() { vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true); }
    bool logWasOn = false;
};

// Checks both directions of the table: a listed pair must be taken and reach its target, and an
// unlisted pair must be refused without moving the machine. From state 2, trigger 2 must lead to
// 3, while trigger 9 has no row and must change nothing.
TEST_F(MainStateMachineTest, EveryStateAndTriggerPairFollowsTheTable) {
    std::set<std::pair<int, int>> listed;
    for (const auto& row : kListed) listed.insert(row.first);
    // A set drops repeated keys, so a pair listed twice by mistake would bring the size below 39.
    // Adding or removing a transition means changing this number too.
    ASSERT_EQ(listed.size(), 39u);
    for (int s = 0; s < m::kMainStateCount; ++s) {
        if (s == m::STATE_COMMUNICATE) continue;  // never rests there (checked below)
        // 1 to 29 covers the triggers used in the table, whose highest is 29. A new trigger above
        // that needs this bound raised, or its pairs go unchecked.
        for (int t = 1; t <= 29; ++t) {
            // A new machine for each pair, so that a change taken for one trigger, with its posted
            // work and flags, cannot influence the next.
            m::MainStateMachine machine;
            Place(machine, s);
            // Read back from the machine instead of reusing s, so that a refused trigger is
            // compared with the state the machine really rested in.
            const int before = machine.getStateValue();
            const bool taken = machine.fireTrigger(m::MainTrigger(t));
            // -1 stands for "no row". It cannot be mistaken for a target, since the states count
            // up from 0.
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

// Goes through the real start, entering the first state directly and then firing the end of the
// initialisation, so the hub's entry runs as part of a change and is logged with both state names.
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
    // An assertion and not an expectation, because the next search starts at at + 1: if the line
    // were missing, npos + 1 would wrap to 0 and the second check would pass for the wrong reason.
    ASSERT_NE(at, std::string::npos) << text;
    // Searching again from one character past the first hit proves that the change is logged once,
    // not merely at least once.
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
    // The flag reads true although the two calls leave the counter at 0, so neither value can be
    // derived from the other.
    EXPECT_TRUE(machine.getPauseFlag());
    Place(machine, m::STATE_ZONE);
    EXPECT_TRUE(machine.fireTrigger(m::TRIGGER_PAUSE));
    EXPECT_EQ(machine.getStateValue(), m::STATE_ZONE_PAUSE);
    // The same trigger works as a toggle: the table holds a row from the zone to its pause and
    // another one back.
    EXPECT_TRUE(machine.fireTrigger(m::TRIGGER_PAUSE));
    EXPECT_EQ(machine.getStateValue(), m::STATE_ZONE);
}

// A load still reading stays in its step; only an answer moves it on.
TEST_F(MainStateMachineTest, LoadWaitsForAnAnswerBeforeItEnds) {
    Rig rig;
    // Five updates in all: the set-up, one for each of the three answers, and one that ends the
    // flow.
    rig.loads = {0, 0, 1};
    m::MainStateMachine machine;
    machine.setServices(&rig);
    Place(machine, m::STATE_TITLE);
    ASSERT_TRUE(machine.fireTrigger(m::TRIGGER_LOAD_GAME));
    // The set-up takes a frame of its own, and the load machine is not asked during it.
    machine.update();  // the flow's set-up
    machine.update();  // 0
    machine.update();  // 0
    EXPECT_EQ(machine.getStateValue(), m::STATE_LOAD);
    // Two updates have used exactly two answers, so the machine is asked once per frame and does
    // not loop until the load is done.
    EXPECT_EQ(rig.loadAt, 2u);
    // A positive answer ends the reading but does not change the state yet; that is left to the
    // next update.
    machine.update();  // 1
    machine.update();  // the end of the flow
    EXPECT_EQ(machine.getStateValue(), m::STATE_LOAD_EMPTY);
    EXPECT_FALSE(machine.isLoading());
}

// Without a load machine, or with one that fails, the load goes back to the title.
TEST_F(MainStateMachineTest, FailedLoadReturnsToTheTitle) {
    for (bool withRig : {true, false}) {
        plat::os::testing::DebugOutputCapture capture;
        LogOn();
        Rig rig;
        rig.loads = {-1};
        m::MainStateMachine machine;
        // Without this call the machine works on its default services, whose load step fails after
        // logging that the load machine is not built. The rig answers -1, so both rounds must take
        // the same way back.
        if (withRig) machine.setServices(&rig);
        Place(machine, m::STATE_TITLE);
        ASSERT_TRUE(machine.fireTrigger(m::TRIGGER_LOAD_GAME));
        // Three frames: the set-up, the failing answer, and the return to the title.
        for (int i = 0; i < 3; ++i) machine.update();
        EXPECT_EQ(machine.getStateValue(), m::STATE_TITLE) << withRig;
        EXPECT_NE(capture.Text().find("main state change [STATE_LOAD] -> [STATE_TITLE]\n"), std::string::npos);
        if (!withRig) {
            EXPECT_NE(capture.Text().find("[MainState] the save load machine: not built yet\n"), std::string::npos)
                << capture.Text();
        }
    }
}

// Every enter action: what it calls, in order, entering the state from outside. The budget
// follows the zone and the field and cinema debug states.
TEST_F(MainStateMachineTest, EveryEnterActionCallsItsServicesInOrder) {
    // Only what happens inside enterState is compared, since update is not called here. Work
    // posted for the next frame, such as the load end's entry into the zone, is therefore absent
    // from these rows and has tests of its own.
    const struct {
        m::MainState state;
        // The exact calls separated by spaces, with "" for a state that calls nothing on entry. A
        // call added to an entry action has to be added here at its place in the order.
        const char* calls;
    } rows[] = {
        {m::STATE_DEBUG_MENU,
         "setBusVolume(8,0,1,0.25) clearLoadStatus clearZonePending setHistoryName(vireo_0000001) "
         "setOptionFlags(0x20000000,0) setApplicationFlags(0x10000000,0) clearLastSelectedHistory "
         "dropFieldRootReferences resetSceneAndField clearGuiFilters cancelDebugMenus resetFileControllerMode "
         "clearGuiFilters gameBegins createVideoWork initGame(0) resetFieldRoot resetFieldObjects clearGuiState "
         "resetShutters runDatabaseResets"},
        {m::STATE_TITLE,
         "setHistoryName(vireo_0000001) setSaveSlots(-1,-1) setApplicationFlags(0x10000000,1) resetFieldRoot "
         "setCinemaEnabled(1)"},
        {m::STATE_ZONE, "setZoneActive budget(FLD)"},
        {m::STATE_FIELD_DEBUG, "setFieldDebug(1) enableFieldDebugObjects budget(FLD)"},
        {m::STATE_YARISUGI_DEBUG, "runYarisugiSetUp setFieldDebug(1) enableFieldDebugObjects budget(FLD)"},
        {m::STATE_BATTLE_DEBUG, "resetSceneForBattleTest requestBattleTest setCinemaEnabled(1)"},
        {m::STATE_COMMON_DEBUG, "setCinemaEnabled(1)"},
        {m::STATE_CINEMA_DEBUG, "budget(FLD) setCinemaDebug(1) setCinemaEnabled(1) setSceneDebugMode(1)"},
        {m::STATE_MENU_TEST, "resetScene setCinemaEnabled(1) setGuiMenuTestMode"},
        {m::STATE_SYSTEM_END, "takeZoneQuitRequest closeGuiScreens setBusVolume(8,0,0,0.25) setSceneDebugMode(0)"},
        {m::STATE_LOAD, "clearLoadStatus"},
        {m::STATE_LOAD_END, "resetFieldRoot initGame(1)"},
        {m::STATE_LOAD_EMPTY, "resetFieldRoot initGame(1)"},
        {m::STATE_SHOW_LOGO, ""},
        {m::STATE_ZONE_PAUSE, ""},
        {m::STATE_MOTION_TEST, ""},
        {m::STATE_DISPOSE_RESOURCE, ""},
        {m::STATE_TUTORIAL, ""},
        {m::STATE_DLC, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(m::mainStateName(row.state));
        // The hub's row starts a game and leaves the systems up. Lowering the flag before each row
        // keeps the rows independent of their order.
        m::testing::setGameSystemsUp(false);
        Rig rig;
        m::MainStateMachine machine;
        machine.setServices(&rig);
        // Gives the machine a previous state that has no actions of its own, so that no exit calls
        // mix with the entry under test.
        machine.enterState(m::STATE_RESERVED_000);
        rig.take();
        machine.enterState(row.state);
        EXPECT_EQ(rig.take(), row.calls);
    }
}

// Every exit action, leaving the state for one without an action of its own.
TEST_F(MainStateMachineTest, EveryExitActionCallsItsServicesInOrder) {
    // The longest row is the disposal's: it leaves the scene and the game first, drains the main
    // queue before the pools, the zone and the screens are released, and reports the end of the
    // game last.
    const struct {
        m::MainState state;
        const char* calls;
    } rows[] = {
        {m::STATE_DEBUG_MENU, "clearHubDatabaseMode"},
        {m::STATE_TITLE, "setCinemaEnabled(0)"},
        {m::STATE_BATTLE_DEBUG, "setCinemaEnabled(0)"},
        {m::STATE_COMMON_DEBUG, "setCinemaEnabled(0)"},
        {m::STATE_FIELD_DEBUG, "setFieldDebug(0) budget(NAN)"},
        {m::STATE_ZONE, "budget(NAN)"},
        {m::STATE_YARISUGI_DEBUG, "budget(NAN)"},
        {m::STATE_CINEMA_DEBUG, "budget(NAN) setCinemaDebug(0) resetGuiLayeredScreens"},
        {m::STATE_DISPOSE_RESOURCE,
         "setCinemaEnabled(0) resetScene exitGame drainMainQueue releaseCinemaActors releaseLoaderPools releaseZone "
         "releaseGuiScreens releaseSceneDeferredState releaseVideoWork releasePendingLists gameEnds"},
        {m::STATE_SHOW_LOGO, ""},
        {m::STATE_LOAD, ""},
        {m::STATE_LOAD_END, ""},
        {m::STATE_SYSTEM_END, ""},
        {m::STATE_ZONE_PAUSE, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(m::mainStateName(row.state));
        Rig rig;
        m::MainStateMachine machine;
        machine.setServices(&rig);
        machine.enterState(row.state);
        // Raised after the entry and before the exit: entering the hub with the systems already up
        // would stop the program, and leaving the disposal state with them down would leave no
        // game to dispose of.
        m::testing::setGameSystemsUp(true);
        // Throws away the entry calls, so that the comparison below sees the exit alone.
        rig.take();
        machine.enterState(m::STATE_RESERVED_000);
        EXPECT_EQ(rig.take(), row.calls);
        m::testing::setGameSystemsUp(false);
    }
}

// The system end's quit: a quit the zone asked for is taken instead of closing the screens;
// the zone's shutdown step runs in the next frame, from the deferred work.
TEST_F(MainStateMachineTest, TheSystemEndTakesTheZonesQuitAndPostsItsShutdownStep) {
    Rig rig;
    rig.zoneQuit = true;
    m::MainStateMachine machine;
    machine.setServices(&rig);
    Place(machine, m::STATE_ZONE);
    rig.take();
    ASSERT_TRUE(machine.fireTrigger(m::TRIGGER_SYSTEM_END));
    // The first call belongs to leaving the zone and the rest to entering the system end.
    // closeGuiScreens, which follows takeZoneQuitRequest when there is no request, is absent
    // because the rig answered true.
    EXPECT_EQ(rig.take(), "budget(NAN) takeZoneQuitRequest setBusVolume(8,0,0,0.25) setSceneDebugMode(0)");
    EXPECT_TRUE(machine.isShuttingDown());
    machine.update();
    EXPECT_EQ(rig.take(), "runZoneShutdownStep");
    // Posted work is dropped once it has run, so a second frame must not repeat the shutdown step.
    machine.update();
    EXPECT_EQ(rig.take(), "");
}

// The end of a load restarts the frame timing and enters the zone from the deferred work.
TEST_F(MainStateMachineTest, TheLoadEndEntersTheZoneInTheNextFrame) {
    // The entry itself restores the game, but the zone is entered a frame later. A caller that
    // reads the state right after enterState still finds the load end.
    Rig rig;
    m::MainStateMachine machine;
    machine.setServices(&rig);
    machine.enterState(m::STATE_RESERVED_000);
    rig.take();
    machine.enterState(m::STATE_LOAD_END);
    EXPECT_EQ(rig.take(), "resetFieldRoot initGame(1)");
    machine.update();
    EXPECT_EQ(machine.getStateValue(), m::STATE_ZONE);
    // The timing restart comes before the zone's own entry calls, so both belong to one frame and
    // in this order.
    EXPECT_EQ(rig.take(), "restartFrameTiming setZoneActive budget(FLD)");
}

// The load flow's steps, one frame each, for a load that succeeds (with and without a newer
// history and downloadable content) and one that fails.
TEST_F(MainStateMachineTest, TheLoadFlowsStepsCallTheirServicesInOrder) {
    // The set-up frame runs before any answer is known, so its calls are the same for the
    // successful and the failing rows.
    const char* setUp = "startFlags prepareLoadCharacters resetInput setSkipWorldStateOnLoad";
    const struct {
        const char* name;
        // The sign decides: a positive answer succeeds and a negative one fails. The failing row
        // uses -3 and the earlier test -1, so the exact negative value makes no difference to the
        // way back.
        int answer;
        const char* history;
        std::set<int> content;
        int state;
        // The calls of the frame that ends the flow, including the entry into the target state. In
        // the failing row the title's entry calls, from setHistoryName to setCinemaEnabled(1), sit
        // between setOnLoadFlag(0) and requestFieldBattle(0).
        const char* end;
    } rows[] = {
        {"success", 1, "vireo_0000001", {}, m::STATE_LOAD_EMPTY,
         "setOnLoadFlag(0) setOnLoadFlag(1) markZoneContinued historyName setHistoryName(vireo_0000001) "
         "fieldRootStoredValue resetFieldRoot initGame(1) isDlcAvailable(19) isDlcAvailable(20) requestFieldBattle(0)"},
        {"newer history, content 20", 1, "vireo_0000009", {20}, m::STATE_LOAD_EMPTY,
         "setOnLoadFlag(0) setOnLoadFlag(1) markZoneContinued historyName setLoadStatus(1) "
         "setHistoryName(vireo_0000001) fieldRootStoredValue resetFieldRoot initGame(1) isDlcAvailable(19) "
         "isDlcAvailable(20) requestDlcSoundBanks requestFieldBattle(0)"},
        {"failure", -3, "", {}, m::STATE_TITLE,
         "setOnLoadFlag(0) setHistoryName(vireo_0000001) setSaveSlots(-1,-1) setApplicationFlags(0x10000000,1) "
         "resetFieldRoot setCinemaEnabled(1) requestFieldBattle(0)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        rig.loads = {row.answer};
        rig.loadedHistory = FixedName::fromText(row.history);
        // With content 20 present both numbers are still asked for, and the sound banks are
        // requested once, after the second question.
        rig.content = row.content;
        rig.storedValue = 7;
        m::MainStateMachine machine;
        machine.setServices(&rig);
        Place(machine, m::STATE_TITLE);
        rig.take();
        ASSERT_TRUE(machine.fireTrigger(m::TRIGGER_LOAD_GAME));
        // The exit of the title comes first, then the entry of the load. The flow has made no step
        // yet; its set-up waits for the first update.
        EXPECT_EQ(rig.take(), "setCinemaEnabled(0) clearLoadStatus");
        machine.update();
        EXPECT_EQ(rig.take(), setUp);
        machine.update();
        // The shutdown question comes before the load step, and that order lets a closing
        // application fail the load without another read.
        EXPECT_EQ(rig.take(), "pushFrameRateMode(0) shuttingDown loadStep");
        machine.update();
        EXPECT_EQ(rig.take(), row.end);
        EXPECT_EQ(machine.getStateValue(), row.state);
        machine.update();
        // The frame rate mode pushed in the second frame is popped in the fourth, one frame after
        // the state has changed. This holds for the failing load too, so the push and the pop stay
        // balanced.
        EXPECT_EQ(rig.take(), "popFrameRateMode");
        if (row.answer > 0) {
            // The value held by the field root arrives unchanged as 7, whereas setFieldValue(1, 5)
            // reads back as 4 in the field value test, so a load does not go through that limit.
            EXPECT_EQ(machine.getFieldValue(1), 7);
        }
    }
    // The application shutting down fails the load without asking the machine.
    Rig rig;
    // No answers are listed, so a load step would return 1 and succeed. Ending at the title
    // therefore also shows that the load machine was not asked.
    rig.shutting = true;
    m::MainStateMachine machine;
    machine.setServices(&rig);
    Place(machine, m::STATE_TITLE);
    ASSERT_TRUE(machine.fireTrigger(m::TRIGGER_LOAD_GAME));
    machine.update();
    rig.take();
    machine.update();
    EXPECT_EQ(rig.take(), "pushFrameRateMode(0) shuttingDown");
    machine.update();
    EXPECT_EQ(machine.getStateValue(), m::STATE_TITLE);
}

// The hub releases the pause the zone's actions left, through the deferred work, once.
TEST_F(MainStateMachineTest, TheHubReleasesTheZonesPauseMarkOnce) {
    Rig rig;
    m::MainStateMachine machine;
    machine.setServices(&rig);
    // Set before the entry, because the hub looks at the mark while it is being entered.
    machine.setZonePauseMark(true);
    machine.enterState(m::STATE_DEBUG_MENU);
    // The mark is already gone when the entry returns, although the release is still waiting for
    // the next frame. The posted work stands for it from here on, so a second release cannot come
    // from the same mark.
    EXPECT_FALSE(machine.getZonePauseMark());
    rig.take();
    machine.update();
    EXPECT_EQ(rig.take(), "releaseApplicationPause");
    machine.update();
    EXPECT_EQ(rig.take(), "");
}

// The field values, the field-play flag and the default history name.
TEST_F(MainStateMachineTest, FieldValuesPlayFlagAndTheDefaultHistoryName) {
    Rig rig;
    m::MainStateMachine machine;
    machine.setServices(&rig);
    // The play flag is reached through free functions and not through the machine, so it is set to
    // 0 at both ends of the test to keep other tests from meeting a leftover value.
    m::setFieldPlayFlag(0);
    rig.zone = 0;
    machine.setFieldValue(0, 42);
    EXPECT_EQ(machine.getFieldValue(0), 42);
    EXPECT_EQ(m::getFieldPlayFlag(), 0);  // no zone: no play flag
    machine.setFieldValue(1, 5);
    // Value 1 is limited when it is set: 5 reads back as 4, while 0 stays 0. Value 0 above takes
    // 42 unchanged.
    EXPECT_EQ(machine.getFieldValue(1), 4);
    machine.setFieldValue(1, 0);
    EXPECT_EQ(machine.getFieldValue(1), 0);
    // Without a database zone the flag keeps 0 but takes any other value.
    m::setFieldPlayFlag(1);
    EXPECT_EQ(m::getFieldPlayFlag(), 0);
    m::setFieldPlayFlag(3);
    EXPECT_EQ(m::getFieldPlayFlag(), 3);
    m::setFieldPlayFlag(0);

    FixedName name;
    m::makeDefaultHistoryName(&name);
    EXPECT_STREQ(name.c_str(), "vireo_0000001");
    // The reader replaces where the option flags come from. With the patched bit set the default
    // name ends in 2 instead of 1, so the name depends on the flags at the moment of the call.
    m::setOptionFlagsReader([]() -> std::uint32_t { return m::MainStateMachine::kOptionPatched; });
    m::makeDefaultHistoryName(&name);
    EXPECT_STREQ(name.c_str(), "vireo_0000002");
    // The reader is not tied to the machine and would otherwise still answer "patched" in later
    // tests, whose expected strings contain vireo_0000001.
    m::setOptionFlagsReader(nullptr);
}

// The zone and the field and cinema debug states run under the "FLD" budget; leaving them
// goes back to "NAN". With the game's zone probe, menu memory loaded while a zone is held
// shows in the peak, and not before.
TEST_F(MainStateMachineTest, TheBudgetStateFollowsTheZoneAndItsPeaksFollowTheZoneProbe) {
    vireo::AppGameMemoryStateChecker checker;
    vireo::AppGameMemoryStateChecker::Probes probes;
    // Lets the test decide when a zone counts as held by changing the global, without building a
    // real zone.
    probes.hasCurrentZones = [] { return gZoneHeld; };
    checker.setProbes(probes);
    // Overrides the budget call alone and passes it on to a real checker; the other services keep
    // their default behaviour.
    struct Budget : m::MainStateServices {
        // Not owned. The checker is declared before the services and the machine, so it is
        // destroyed after both and the pointer stays valid for as long as they can use it.
        vireo::AppGameMemoryStateChecker* checker;
        void setMemoryBudgetState(std::int32_t state) override { checker->setState(state); }
    } services;
    services.checker = &checker;
    m::MainStateMachine machine;
    machine.setServices(&services);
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
    // One machine runs through the rows, so placing it for the next row also runs the exit action
    // of the state where the last row ended.
    for (const auto& s : steps) {
        SCOPED_TRACE(m::mainStateName(s.to));
        m::testing::setGameSystemsUp(false);
        Place(machine, s.from);
        // Presets the opposite of the expected budget, 1 - 1 = 0 for these two starting states, so
        // the check below passes only if the entry into the zone sets the budget itself.
        if (s.from == m::STATE_TITLE || s.from == m::STATE_ZONE_PAUSE) checker.setState(1 - s.budget);
        ASSERT_TRUE(machine.fireTrigger(m::MainTrigger(s.trigger)));
        EXPECT_EQ(s.to, machine.getStateValue());
        EXPECT_EQ(s.budget, checker.getState());
    }
    // In the zone: menu memory charged while no zone is held leaves the peak alone.
    constexpr std::int32_t kMenu = vireo::AppGameMemoryStateChecker::kLoadGui;
    gZoneHeld = false;
    // The charge is counted but leaves the peak at 0, because the probe reports no zone. The last
    // row left the machine in the zone, so the budget state is FLD throughout these checks.
    checker.addMainMemory(kMenu, 4096);
    EXPECT_EQ(0, checker.getMainPeak(kMenu));
    gZoneHeld = true;
    checker.addMainMemory(kMenu, 4096);
    // The peak takes the whole current total, 4096 + 4096 = 8192, and not merely the part charged
    // while the zone was held.
    EXPECT_EQ(8192, checker.getMainPeak(kMenu));
    // Giving the memory back brings the current total to 0, but a peak does not go down again.
    checker.addMainMemory(kMenu, -8192);
    EXPECT_EQ(8192, checker.getMainPeak(kMenu));
    gZoneHeld = false;
}

TEST_F(MainStateMachineTest, SystemEndDisposesAndComesBackToTheHub) {
    Rig rig;
    // One pending answer forces the machine to wait for a frame, so the test covers the wait as
    // well as the direct way through.
    rig.disposalPolls = 1;
    m::MainStateMachine machine;
    machine.setServices(&rig);
    machine.enterState(m::STATE_INIT);
    // Place is avoided here because it would lower the flag again; the disposal needs the game
    // that the hub's entry has just started.
    machine.fireTrigger(m::TRIGGER_INIT_END);  // the systems come up
    ASSERT_TRUE(machine.fireTrigger(m::TRIGGER_COMMUNICATE));
    EXPECT_EQ(machine.getStateValue(), m::STATE_SYSTEM_END);
    EXPECT_TRUE(machine.isShuttingDown());
    ASSERT_TRUE(machine.fireTrigger(m::TRIGGER_DISPOSE));
    rig.take();
    machine.update();  // the posted shutdown step, then the request
    // The step posted by the system end runs before the disposal state's own work in the same
    // frame, so the zone is shut down before its disposal is requested.
    EXPECT_EQ(rig.take(), "runZoneShutdownStep requestZoneDisposal");
    machine.update();  // still pending
    machine.update();  // cleared
    EXPECT_EQ(machine.getStateValue(), m::STATE_DISPOSE_RESOURCE);
    // The disposal takes four frames here: the request, a pending poll, a cleared poll, and the
    // restart that leads to the hub.
    machine.update();  // restart
    EXPECT_EQ(machine.getStateValue(), m::STATE_DEBUG_MENU);
    EXPECT_FALSE(machine.isShuttingDown());
    // The first game ended with the disposal and the next one began at the hub.
    std::string all;
    // Read from the list directly, without emptying it. It holds the calls since the first update,
    // so the gameBegins of the first game, taken away earlier, cannot be mistaken for the second
    // one.
    for (const std::string& c : rig.calls) all += c + " ";
    // The request is made once; while the disposal is pending the machine polls and does not ask
    // again.
    EXPECT_EQ(all.find("requestZoneDisposal"), std::string::npos);
    const std::size_t ended = all.find("gameEnds");
    ASSERT_NE(ended, std::string::npos) << all;
    // Searching from the position of gameEnds proves the order: the old game has ended before the
    // new one begins.
    EXPECT_NE(all.find("gameBegins", ended), std::string::npos) << all;
}

// A game quit to the title or lost: the zone's reset flag or its game-over flag makes the hub
// that the disposal leads to start the road again once (TRIGGER_START, in the next frame); a
// system exit, without either, stays at the hub, where the application's shutdown waits for it.
TEST_F(MainStateMachineTest, AfterTheDisposalTheResetOrGameOverFlagStartsTheRoadAgainAndASystemExitStaysAtTheHub) {
    struct Case {
        const char* name;
        bool reset;
        bool gameOver;
    };
    for (const Case& c : {Case{"quit to the title", true, false}, Case{"game over", false, true},
                          Case{"both", true, true}, Case{"system exit", false, false}}) {
        SCOPED_TRACE(c.name);
        const bool road = c.reset || c.gameOver;
        Rig rig;
        m::MainStateMachine machine;
        machine.setServices(&rig);
        Place(machine, m::STATE_ZONE);
        // Place lowered the flag for the zone. Without raising it again the disposal would find no
        // game to end.
        m::testing::setGameSystemsUp(true);  // a game in play
        machine.setResetFlag(c.reset);
        machine.setGameOverFlag(c.gameOver);
        ASSERT_TRUE(machine.fireTrigger(m::TRIGGER_SYSTEM_END));
        ASSERT_TRUE(machine.fireTrigger(m::TRIGGER_DISPOSE));
        // The bound turns a machine that gets stuck into a failed assertion below instead of an
        // endless loop. No pending polls are set, so the hub is reached well within eight frames.
        for (int i = 0; i < 8 && machine.getStateValue() != m::STATE_DEBUG_MENU; ++i) machine.update();
        ASSERT_EQ(machine.getStateValue(), m::STATE_DEBUG_MENU);
        // Both flags are cleared by the time the hub is reached, before the start fires. The
        // decision is already posted as work for the next frame, so clearing them does not lose
        // it.
        EXPECT_FALSE(machine.getResetFlag());
        EXPECT_FALSE(machine.getGameOverFlag());
        machine.update();
        EXPECT_EQ(machine.getStateValue(), road ? m::STATE_SHOW_LOGO : m::STATE_DEBUG_MENU);
        for (int i = 0; i < 3; ++i) machine.update();
        // Three more frames must change nothing: a start that was posted again would show up here,
        // and so would a late one after a system exit.
        EXPECT_EQ(machine.getStateValue(), road ? m::STATE_SHOW_LOGO : m::STATE_DEBUG_MENU) << "once";
    }
}

// The database's game follows the machine on the default services: a new game at the hub, a
// continued one after a load, and its end when the game systems are disposed of.
TEST_F(MainStateMachineTest, TheDatabaseGameBeginsContinuesAndEndsWithTheStates) {
    plat::os::testing::DebugOutputCapture capture;
    LogOn();
    // Makes the load succeed at once and leaves everything else at the defaults, so the log lines
    // below come from the database itself and not from a recording.
    struct Loads : m::MainStateServices {
        std::int32_t loadStep() override { return 1; }
    } services;
    m::MainStateMachine machine;
    machine.setServices(&services);
    machine.enterState(m::STATE_INIT);
    machine.fireTrigger(m::TRIGGER_INIT_END);
    std::string text = capture.Text();
    EXPECT_NE(text.find("---- vireo::db::initGame() start ----\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("---- !! CONTINUE ----\n"), std::string::npos);
    Place(machine, m::STATE_TITLE);
    ASSERT_TRUE(machine.fireTrigger(m::TRIGGER_LOAD_GAME));
    // Empties the capture so that the continue line found below must come from the load and not
    // from the first start.
    capture.Clear();
    for (int i = 0; i < 3; ++i) machine.update();
    EXPECT_EQ(machine.getStateValue(), m::STATE_LOAD_EMPTY);
    text = capture.Text();
    EXPECT_NE(text.find("---- !! CONTINUE ----\n"), std::string::npos) << text;
    // Entering through Place raises the flag for the game systems, which the exit action needs in
    // order to end the game when the restart fires.
    Place(machine, m::STATE_DISPOSE_RESOURCE);
    capture.Clear();
    machine.fireTrigger(m::TRIGGER_RESTART);
    text = capture.Text();
    // The text is matched to the letter, leading spaces included, so a change to the logged line
    // has to be repeated here.
    EXPECT_NE(text.find("     vireo::db::eixtGame() end ----\n"), std::string::npos) << text;
}

// Fires a trigger from an exit action, while the machine is still between two states. The pause
// trigger of the test starts the outer change and the system end is the one nested in it.
class ExitStartsAChange : public m::MainStateMachine {
protected:
    void onExit(m::MainState current, m::MainState next) override {
        m::MainStateMachine::onExit(current, next);
        fireTrigger(m::TRIGGER_SYSTEM_END);
    }
};

// Registers the pair (0, 5) twice with different targets, 1 and 0. The second call has to stop the
// program, since the machine could not tell which target is meant.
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
    // In this style the test program is started anew for each death check instead of only being
    // forked, which is the more reliable choice when threads may already be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ExitStartsAChange machine;
            machine.enterState(m::STATE_ZONE);
            machine.fireTrigger(m::TRIGGER_PAUSE);
        },
        "inside a change");
    // The constructor alone is enough: the repeated pair is noticed while the table is built,
    // before any state is entered.
    EXPECT_DEATH({ DuplicateTransition machine; }, "two transitions");
    // The title lies between the two entries into the hub, but only the disposal ends a game, so
    // the second entry finds the systems still up. The check runs in a child process and leaves
    // this process's flag alone.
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
    // Counts instead of recording, because this test cares about how often the title load is
    // queued and not about the calls around it.
    struct TitleLoads : m::MainStateServices {
        int queued = 0;
        void queueTitleLoad() override { ++queued; }
    } services;
    const int& queued = services.queued;
    m::MainStateMachine machine;
    machine.setServices(&services);
    machine.enterState(m::STATE_INIT);
    ASSERT_TRUE(machine.fireTrigger(m::TRIGGER_INIT_END));
    // Reaching the hub queues nothing; the load belongs to the change from the hub to the logo.
    EXPECT_EQ(queued, 0);
    ASSERT_TRUE(machine.fireTrigger(m::TRIGGER_START));
    EXPECT_EQ(machine.getStateValue(), m::STATE_SHOW_LOGO);
    EXPECT_EQ(queued, 1);
    ASSERT_TRUE(machine.fireTrigger(m::TRIGGER_LOGO_END));
    EXPECT_EQ(queued, 1) << "the title itself queues nothing";
    // A logo entered otherwise (directly) queues nothing either.
    Place(machine, m::STATE_SHOW_LOGO);
    // The machine came from the title this time, so entering the logo is not enough by itself: the
    // count depends on which state is left.
    EXPECT_EQ(queued, 1);
}

// The caller is expected to repeat the call each frame until it answers true. The shortest run
// takes three calls: one queues the list, one notices that the loader is idle, and one reports the
// end and resets the step.
TEST_F(MainStateMachineTest, AddFileListIsAThreeCallPollOnItsLoader) {
    Rig rig;
    m::MainStateMachine machine;
    machine.setServices(&rig);
    // Without a file-list loader there is nothing to wait for.
    EXPECT_TRUE(machine.addFileList());
    EXPECT_EQ(rig.take(), "");
    rig.fileLoader = true;
    EXPECT_FALSE(machine.addFileList());  // queued
    EXPECT_EQ(rig.take(), "queueFileList");
    EXPECT_FALSE(machine.addFileList());  // the loader still works
    // A busy loader keeps the poll on the same step, and repeated calls do not queue the list
    // again, as the empty record at the end confirms.
    EXPECT_FALSE(machine.addFileList());
    rig.fileIdle = true;
    // Noticing that the loader is idle only moves the poll on; the answer true comes one call
    // later.
    EXPECT_FALSE(machine.addFileList());  // idle seen
    EXPECT_TRUE(machine.addFileList());   // done, and the poll starts over
    // Back at step 0, so a further call would begin a new round and queue the list again.
    EXPECT_EQ(0, machine.fileListStep());
    EXPECT_EQ(rig.take(), "");
    machine.removeFileList();
    EXPECT_EQ(rig.take(), "removeFileList");
}

}  // namespace
