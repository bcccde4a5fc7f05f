// The zone state actions with doubles of their neighbours: the encounter road from field to
// battle and back, the encounter and battle-begin table, encounter back over the battle
// result, the runner's pause end, the event jump and its undo, and the kinds without work.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <app/common/zone/ZoneStateMachine.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

namespace {

namespace z = vireo::zone;

// One recorded script call. The argument is -1 for the calls that take none, and bitSet keeps
// whether bit 0x400 was up at that very moment, because the machine clears the bit again and a
// look at the flags afterwards would show nothing.
struct Call {
    std::string name;
    std::int32_t argument;
    bool bitSet;
};

// Stands in for the machine's neighbours. An override answers from a public field that a test sets
// beforehand, records what it was told, or does both. Everything is held by value, so assigning a
// fresh Services{} resets the double in place between table rows and the address handed to a
// machine stays good.
class Services : public z::ZoneStateServices {
public:
    // Counters that must come back where they started.
    void deny(bool release) override { denyValue += release ? -1 : 1; }
    std::int32_t denyCounter() override { return denyValue; }
    void setDenyCounter(std::int32_t value) override { denyValue = value; }
    void changeOperationCounter(std::int32_t delta) override { operation += delta; }
    void changeGuiMaskCounter(std::int32_t delta) override { guiMask += delta; }
    void changePartyAiCounter(std::int32_t delta) override { partyAi += delta; }
    // Both directions update paused, but flags are kept for a resume only, so an empty resumed
    // list means that the application was never let go again.
    void pauseApplication(bool on, std::uint32_t flags) override {
        paused = on;
        if (!on) resumed.push_back(flags);
    }
    bool hasFieldBattleInfo() override { return true; }
    void setResultBusy(bool on) override { resultBusyNow = on; }
    bool resultBusy() override { return resultBusyNow; }
    bool currentZoneFlags(std::uint32_t* flags) override {
        *flags = zoneRecordFlags;
        return true;
    }
    // The field start's screens, each with the number of script calls made before it.
    void enterField() override { entered.push_back(screens.size()); }
    // The suffix is the number of script calls recorded so far: "screen@0" proves that the screen
    // came before the first callback, while "screen@1" would mean that it came after one.
    void openFieldScreen() override { screens.push_back("screen@" + std::to_string(calls.size())); }
    void createFieldMenu() override { screens.push_back("menu@" + std::to_string(calls.size())); }
    std::int32_t currentZone() override { return zone; }
    std::int32_t battleSceneForEncounter() override { return record.scene; }

    // Script calls: recorded with whether bit 0x400 was set during the call.
    void setCinemaFlag(std::uint32_t bit, bool on) override { cinemaFlags = on ? (cinemaFlags | bit) : (cinemaFlags & ~bit); }
    void callScript(const char* name, std::int32_t argument) override {
        calls.push_back({name, argument, (cinemaFlags & 0x400) != 0});
    }
    void callScriptPlain(const char* name) override { calls.push_back({name, -1, (cinemaFlags & 0x400) != 0}); }
    // With contexts off the call is refused and leaves no record, so calls holds just the scripts
    // that really began.
    bool beginScriptInContext(const char* name) override {
        if (!contexts) return false;
        calls.push_back({name, -1, (cinemaFlags & 0x400) != 0});
        return true;
    }
    std::uint32_t sceneTimeMs() override { return sceneTime; }

    bool readFieldBattleRecord(z::ZoneFieldBattleRecord* out) override {
        *out = record;
        return true;
    }
    // An action's succession argument arrives here as a plain address and is cast back, so a test
    // that pushes one must pass a real ZoneSuccessionWords and keep it alive until the action has
    // left the runner. Null answers false and leaves the words alone.
    bool readSuccession(const void* p, z::ZoneSuccessionWords* words) override {
        if (p == nullptr) return false;
        *words = *static_cast<const z::ZoneSuccessionWords*>(p);
        return true;
    }
    bool battleSceneDataExists(std::int32_t) override { return sceneData; }
    // Attempts are recorded whatever the answer is, so with setupAnswer at -1 the length of setups
    // counts how often the battle's begin has tried again.
    std::int32_t setupBattle(std::int32_t scene, std::int32_t lookup) override {
        setups.push_back({scene, lookup});
        return setupAnswer;
    }
    std::int32_t battleResult() override { return result; }
    bool battleReady() override { return true; }
    bool sceneReady() override { return true; }
    // The enemy's numbers form a chain: the stop gives object 3, object 3 alone maps to instance
    // 11, and instance 11 alone has the factor 0.75. A recorded 0.75 therefore shows that the road
    // passed the right number on at each link; any other instance is answered with 0 and its
    // writes are dropped.
    std::int32_t stopTouchedEnemy() override { return 3; }
    std::int32_t enemyLayoutInstance(std::int32_t object) override { return object == 3 ? 11 : -1; }
    float enemyMoveSpeedFactor(std::int32_t instance) override { return instance == 11 ? 0.75f : 0.0f; }
    void setEnemyMoveSpeedFactor(std::int32_t instance, float factor) override {
        if (instance == 11) speedFactors.push_back(factor);
    }
    void setEncountGaugeResult(float value, std::int32_t resultWord) override {
        gauge.push_back({value, resultWord});
    }
    void setReturnFade(std::int32_t delayMs) override { returnFades.push_back(delayMs); }
    // Stores the deny counter at the moment of the check instead of a mere count, which lets a
    // test prove that the check comes after the counter has been brought back.
    void checkLoadTimeout() override { timeoutChecks.push_back(denyValue); }
    void playAggressiveAction() override { ++aggressive; }
    std::int32_t createSceneCamera(const char*) override {
        ++cameras;
        return 5;
    }
    std::int32_t createEncountCamera(std::int32_t, std::int32_t) override { return 7; }
    // Speeds meant for any object but the record's enemy are ignored, so a road that addressed the
    // wrong object would leave the list empty.
    void setObjectMotionSpeed(const char* name, float speed) override {
        if (std::strcmp(name, record.enemyName) == 0) speeds.push_back(speed);
    }
    void sendMainTrigger(std::int32_t trigger) override { mainTriggers.push_back(trigger); }
    void muteSystemBuses(bool on) override {
        if (on) ++mutes;
    }
    std::int32_t gameOverChoice() override { return choice; }
    bool scriptModeB() override { return modeB; }
    std::int32_t difficulty() override { return difficultyValue; }
    std::int64_t worldClock() override { return clock; }
    void setWorldClock(std::int64_t seconds) override { clock = seconds; }
    // One flag serves whatever name is asked for. It lives in the double and not in the machine,
    // so it carries over from one battle to the next until Services is reset.
    bool eventFlag(const char*) override { return escFlag; }
    void setEventFlag(const char*, bool on) override { escFlag = on; }
    void queueSafeActionScript(const char* name) override { safeScripts.push_back(name); }
    // A script exists unless a test lists it in missingScripts, so an ordinary road needs no
    // preparation.
    bool scriptExists(const char* name) override {
        return std::find(missingScripts.begin(), missingScripts.end(), name) == missingScripts.end();
    }
    // The now-loading plate's request bits as the zone leaves them.
    void showNowLoading(std::int32_t, std::uint32_t requestBit) override { loadingBits |= requestBit; }
    void hideNowLoading(std::uint32_t requestBit) override { loadingBits &= ~requestBit; }
    std::int32_t restartPlacements() override { return 1; }
    bool partyJumpDone() override { return jumpDone; }
    bool playerSpecialPause() override { return specialPause; }
    std::int32_t findRestartPoint(const char*, bool* hasScript) override {
        *hasScript = restartScript;
        return restartPoint;
    }
    bool placeAtRestartPoint(std::int32_t) override { return restartPlaces; }
    void startSceneEvent(const char* name, const char* second) override {
        events.push_back(std::string(name) + "/" + second);
    }
    // Without a replacement the question is refused before it is noted, so mapSetAsked stays
    // empty. Otherwise the name is copied with its terminator into the caller's buffer, which has
    // to be large enough for it.
    bool replaceMapSetName(const char* name, char* replacement) override {
        if (replacementName == nullptr) return false;
        mapSetAsked.push_back({name, (cinemaFlags & 0x400) != 0});
        std::strcpy(replacement, replacementName);
        return true;
    }
    // Just one name is accepted. Any other replacement plays the part of a map set that the script
    // offers and the field turns down.
    bool acceptMapSet(const char* name) override { return std::strcmp(name, "ms_accepted") == 0; }
    void setBattleMapPosition(std::int32_t position) override { positions.push_back(position); }
    // The comparison stops after 16 characters or at the terminator, so "suc_event" has to match
    // in full. The result points into this double, so changes to succession are seen by whoever
    // still holds the pointer.
    const void* findSuccession(const char* name) override {
        return std::strncmp(name, "suc_event", 16) == 0 ? &succession : nullptr;
    }
    void setStartUpFlag(bool on) override { startUp = on; }
    // Suspension, operation lock and population share one list, so a test can compare their order
    // with each other as well as their number.
    void suspendField(bool on) override { edges.push_back(on ? "suspend+" : "suspend-"); }
    void lockFieldOperation(bool on, std::int32_t value) override {
        edges.push_back((on ? "lock+" : "lock-") + std::to_string(value));
    }
    void stopPopulation(bool on) override { edges.push_back(on ? "population+" : "population-"); }
    // The field's encounter and battle status, in the order the road writes them.
    void setFieldEncountStatus(bool on) override { statuses.push_back(on ? "encount+" : "encount-"); }
    void setFieldBattleStatus(bool on) override { statuses.push_back(on ? "battle+" : "battle-"); }
    void releaseNpcSet() override { ++npcSetReleases; }
    std::int32_t npcSetReleases = 0;

    // The main zone's named effect of the way back: started when the rig has named effects,
    // playing a number of asks after its start (-1 never).
    bool startNamedEffect(const char* name) override {
        // The request is noted even when effectStarts is false, which separates "asked and
        // refused" from "never asked".
        startedEffects.push_back(name);
        return effectStarts;
    }
    // True for the last requested name after enough asks. With effectPlaysAfter at 5 the first
    // five asks answer false and the sixth, 6 > 5, answers true. At -1 the left side of the &&
    // already fails, so the answer stays false and effectAsks does not move.
    bool namedEffectPlaying(const char* name) override {
        if (startedEffects.empty() || std::string(name) != startedEffects.back()) return false;
        return effectPlaysAfter >= 0 && ++effectAsks > effectPlaysAfter;
    }
    bool effectStarts = false;
    std::int32_t effectPlaysAfter = -1;
    std::int32_t effectAsks = 0;
    std::vector<std::string> startedEffects;

    // The GUI's screens.
    std::uint32_t applicationFlags() override { return appFlags; }
    // Name and text are joined with a colon so that one string shows both, as in
    // "_sys_gettitlem:S". The answer 42 comes back later as the number in the row name
    // "rank_00042".
    std::int32_t callScriptWithText(const char* name, const char* text) override {
        calls.push_back({std::string(name) + ":" + text, -1, (cinemaFlags & 0x400) != 0});
        return 42;
    }
    const char* residentRowText(std::int32_t table, const char* row) override {
        rows.push_back(std::to_string(table) + "/" + row);
        return rowText;
    }
    bool sceneHoldFlag() override { return hold; }
    void setSceneHoldFlag(bool on) override { hold = on; }
    // Pushes and pops work on a real stack, so an empty list at the end means that they balanced.
    // A pop has to follow a push, because pop_back on an empty vector is undefined.
    void pushFrameRateMode(std::int32_t mode) override { frameModes.push_back(mode); }
    void popFrameRateMode() override { frameModes.pop_back(); }
    const char* partyRecordName() override { return party; }
    // Setting the busy mark counts as a touch, just like the two save steps below, so
    // creatorTouches at 0 proves that the saving part of the sequence was never entered.
    void setSlotSaveBusy(bool on) override {
        busy = on;
        ++creatorTouches;
    }
    bool partyCheck(const char*, std::int32_t) override { return true; }
    void setPartyFlag(const char*, std::int32_t flag) override { partyFlags.push_back(flag); }
    void clearPartySelection() override { ++selectionCleared; }
    std::int32_t autoSaveStep() override {
        ++creatorTouches;
        return autoAnswer;
    }
    std::int32_t slotSaveStep() override {
        ++creatorTouches;
        return 1;
    }
    // The request is counted even when nothing can be shown. The assignment inside the return
    // makes the notice's state and the answer the same value, and the notice then stays up until a
    // test clears refusalUp by hand.
    bool showSaveRefusal() override {
        ++refusals;
        return refusalUp = refusalShows;
    }
    bool saveRefusalUp() override { return refusalUp; }

    // deny(false) raises this and deny(true) lowers it. Tests compare it with a value saved
    // beforehand and not with 0, since what counts is that a road gives back exactly what it took.
    std::int32_t denyValue = 0;
    bool resultBusyNow = false;
    std::int32_t operation = 1;
    std::int32_t guiMask = 0;
    std::int32_t partyAi = 1;
    bool paused = false;
    std::vector<std::uint32_t> resumed;
    // The zone chooses paths in the machine: the encounter times its loading with timer A in 120
    // and timer B in 110, and 100 is the main zone, where the way back asks for its named effect.
    std::int32_t zone = 120;
    std::uint32_t cinemaFlags = 0;
    std::vector<Call> calls;
    std::uint32_t zoneRecordFlags = 0;
    std::vector<std::string> screens;
    std::vector<std::size_t> entered;  // the screens made before each field entry
    bool contexts = true;
    std::uint32_t sceneTime = 0;
    z::ZoneFieldBattleRecord record;
    bool sceneData = true;
    std::vector<std::pair<std::int32_t, std::int32_t>> setups;
    // 0 lets the battle's begin go on; -1 keeps it trying at its set-up step.
    std::int32_t setupAnswer = 0;
    // The tests use 1 for a win, 0 for an escape and 2 for a defeat. The default is the win, so a
    // test that leaves it alone gets the full road with both encounter callbacks.
    std::int32_t result = 1;
    int aggressive = 0;
    int cameras = 0;
    std::vector<float> speeds;
    std::vector<std::int32_t> mainTriggers;
    int mutes = 0;
    // Matters after a defeat: 0 goes back to the title, while 1 and 2 both carry on with a
    // restart.
    std::int32_t choice = 1;
    bool modeB = false;
    std::int32_t difficultyValue = 0;
    std::int64_t clock = 0;
    bool escFlag = false;
    std::vector<std::string> safeScripts;
    std::vector<std::string> missingScripts;
    std::uint32_t loadingBits = 0;
    bool jumpDone = true;
    bool specialPause = false;
    std::vector<std::string> edges;
    std::vector<std::string> statuses;
    std::int32_t restartPoint = -1;
    bool restartScript = false;
    bool restartPlaces = true;
    std::vector<std::string> events;
    const char* replacementName = nullptr;
    z::ZoneSuccessionWords succession;
    bool startUp = false;
    std::vector<std::pair<std::string, bool>> mapSetAsked;
    std::vector<std::int32_t> positions;
    std::uint32_t appFlags = 0;
    std::vector<std::string> rows;
    const char* rowText = "Wolfbane";
    bool hold = false;
    std::vector<std::int32_t> frameModes;
    const char* party = "hist_0001";
    bool busy = false;
    int creatorTouches = 0;
    std::vector<std::int32_t> partyFlags;
    int selectionCleared = 0;
    // 1 lets the automatic save's step finish; a negative value is a failure that the machine has
    // to report and remember.
    std::int32_t autoAnswer = 1;
    bool refusalShows = true;
    bool refusalUp = false;
    int refusals = 0;
    std::vector<float> speedFactors;
    std::vector<std::pair<float, std::int32_t>> gauge;
    std::vector<std::int32_t> returnFades;
    std::vector<std::int32_t> timeoutChecks;  // the deny counter at each check
};

// Gives the tests one double, a clock moved by hand and helpers that drive a machine through whole
// roads. Tests build their own machine, mostly after setting up the double, because many of them
// need a fresh one for each table row.
class ZoneActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::ThreadUtil::initialize();
        vireo::initDebugLog();
        // The old switch has to be read before it is forced on, or TearDown would have nothing
        // true to put back. Many tests read the captured log, and those that expect a line would
        // fail with the switch off.
        logWasOn = (vireo::debugOptionWord(vireo::kDebugLogWord) & vireo::kDebugLogSwitch) != 0;
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
        prepareRecord();
    }
    void TearDown() override { vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, logWasOn); }
    // A reset with Services{} also wipes the record, so table rows that go through an encounter
    // call this again before they build their machine. Row settings such as the encounter kind
    // have to come after it.
    void prepareRecord() {
        services.record.scene = 1234;
        std::strcpy(services.record.enemyName, "en_wolf");
        services.record.flags = 1u << 2;  // the encounter filter plays
    }
    // Frames until the predicate holds; false after too many.
    template <typename F>
    bool runUntil(z::ZoneStateMachine& machine, F done, int frames = 400) {
        // The predicate is asked before each frame, so a condition that already holds costs no
        // frame, and once more after the last one. The default of 400 frames moves the manual
        // clock by 40 seconds. The double's sceneTime stays put, so time-outs measured with it
        // cannot fire in here.
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            machine.update(1000);
            clock.AdvanceMilliseconds(100);
        }
        return done();
    }
    // From field idle through the encounter road into battle idle.
    void encounterToBattle(z::ZoneStateMachine& machine) {
        machine.setState(z::STATE_FIELD_IDLE);
        // Saved after field idle is entered and before the encounter, so the comparison at the end
        // of a road covers just what the road itself raised and lowered.
        startDeny = services.denyValue;
        ASSERT_TRUE(machine.sendTriggerAtEncount(z::TRG_ENCOUNT_REQ, 0, nullptr));
        ASSERT_TRUE(runUntil(machine, [&] { return machine.getStateValue() == z::STATE_BATTLE_INIT; }));
        // Reaching the battle's init state is not enough, since its actions are still queued then.
        // The helper lets them drain before it sends the init-done trigger itself. A failed ASSERT
        // leaves only this helper, so the calling test would still run on.
        ASSERT_TRUE(runUntil(machine, [&] { return machine.runner().count() == 0; }));
        machine.sendTrigger(z::TRG_BATTLE_INIT_DONE);
        ASSERT_EQ(machine.getStateValue(), z::STATE_BATTLE_IDLE);
    }
    // Both conditions are needed: the machine is already back in field idle while the last actions
    // of the way back are still in the runner, and the effects checked by the tests may come from
    // those.
    void battleToField(z::ZoneStateMachine& machine) {
        machine.sendTrigger(z::TRG_BATTLE_UNINIT_REQ);
        ASSERT_TRUE(runUntil(machine, [&] {
            return machine.getStateValue() == z::STATE_FIELD_IDLE && machine.runner().count() == 0;
        }));
    }
    // Picks the six callbacks of the road out of the record and keeps their order and repeats.
    // Other calls, such as the game-over scripts, drop out, so a test can compare the road without
    // listing everything else.
    std::vector<std::string> roadCalls() const {
        static const char* road[] = {"_sys_cb_enc_in", "_sys_cb_btlf0", "_sys_cb_btl_bgn",
                                     "_sys_cb_btlf1", "_sys_cb_btl_end", "_sys_cb_enc_out"};
        std::vector<std::string> out;
        for (const Call& c : services.calls)
            for (const char* name : road)
                if (c.name == name) out.push_back(c.name);
        return out;
    }

    plat::os::testing::ManualClock clock;
    Services services;
    std::int32_t startDeny = 0;
    bool logWasOn = false;
};

TEST_F(ZoneActionTest, WinOnTheCameraPathRunsTheWholeRoadBackToFieldIdle) {
    z::ZoneStateMachine machine(&services);
    plat::os::testing::DebugOutputCapture capture;
    encounterToBattle(machine);
    battleToField(machine);
    EXPECT_EQ(services.denyValue, startDeny);
    // The battle's end holds the result screen while it runs and lets it close once done.
    EXPECT_FALSE(services.resultBusy());
    EXPECT_TRUE(machine.isResultClosable());
    EXPECT_EQ(roadCalls(), (std::vector<std::string>{"_sys_cb_enc_in", "_sys_cb_btlf0", "_sys_cb_btl_bgn",
                                                    "_sys_cb_btlf1", "_sys_cb_btl_end", "_sys_cb_enc_out"}));
    for (const Call& c : services.calls) {
        EXPECT_TRUE(c.bitSet) << c.name;
        // An argument of -1 marks a call recorded without one, so the scene number is demanded
        // only of road callbacks that carry an argument.
        if (c.name.rfind("_sys_cb_", 0) == 0 && c.argument != -1) {
            EXPECT_EQ(c.argument, 1234) << c.name;
        }
    }
    // The bit was up during each recorded call and has to be down again now, so the machine sets
    // it around its calls and does not leave it on.
    EXPECT_EQ(services.cinemaFlags & 0x400, 0u);
    EXPECT_EQ(services.aggressive, 1);
    EXPECT_EQ(services.cameras, 1);
    const std::string text = capture.Text();
    EXPECT_NE(text.find("[Zone] player stop\n"), std::string::npos);
    EXPECT_NE(text.find("[Zone] encount start complete\n"), std::string::npos);
    EXPECT_EQ(machine.runner().operationLockCount(), 0);
    EXPECT_EQ(machine.runner().populationCount(), 0);
    EXPECT_EQ(machine.runner().fieldSuspendCount(), 0);
    // Each counter reached the field once on and once off.
    EXPECT_EQ(services.edges, (std::vector<std::string>{"lock+1", "suspend+", "population+", "population-", "lock-1",
                                                       "suspend-"}));
    // The player stop raises the encounter status and the battle's begin its own; the encounter
    // closes once the battle stands, the battle's status when its end is through.
    EXPECT_EQ(services.statuses, (std::vector<std::string>{"encount+", "battle+", "encount-", "battle-"}));
    // The touched enemy is held still and gets its own factor back; the gauge is full again
    // and the time-out is checked once the deny counter is back.
    EXPECT_EQ(services.speedFactors, (std::vector<float>{-1.0f, 0.75f}));
    // One entry holds the full value 1.0 together with the battle's result, 1 for this win.
    EXPECT_EQ(services.gauge, (std::vector<std::pair<float, std::int32_t>>{{1.0f, 1}}));
    EXPECT_EQ(services.returnFades, std::vector<std::int32_t>{0});
    // The single entry equals the deny counter from before the encounter: the check ran once, and
    // not while the road still held the counter up.
    EXPECT_EQ(services.timeoutChecks, std::vector<std::int32_t>{startDeny});
}

TEST_F(ZoneActionTest, FieldStartAndEndCallbacksCarryTheCallBit) {
    z::ZoneStateMachine machine(&services);
    // No frame is run in this test. Entering the state makes the callback by itself, so both calls
    // are there as soon as setState returns.
    machine.setState(z::STATE_FIELD_INIT);
    machine.setState(z::STATE_FIELD_UNINIT);
    ASSERT_EQ(services.calls.size(), 2u);
    EXPECT_EQ(services.calls[0].name, "_sys_cb_fld_st");
    EXPECT_EQ(services.calls[1].name, "_sys_cb_fld_ed");
    EXPECT_TRUE(services.calls[0].bitSet && services.calls[1].bitSet);
    EXPECT_EQ(services.cinemaFlags, 0u);
}

// The field start opens the field screen unless the zone's record forbids it (bit 0x200) and
// makes the field menu in either case, both before the script's callback.
TEST_F(ZoneActionTest, FieldStartOpensItsScreensBeforeTheCallback) {
    struct Case {
        std::uint32_t flags;
        std::vector<std::string> screens;
    };
    // The rows close in on the one bit that counts. 0x1FF sets every bit below 0x200 and the
    // screen still opens; 0xFFFFFFFF contains 0x200 and the screen stays shut. The menu appears in
    // all four.
    const Case cases[] = {{0u, {"screen@0", "menu@0"}},
                          {0x1FFu, {"screen@0", "menu@0"}},
                          {0x200u, {"menu@0"}},
                          {0xFFFFFFFFu, {"menu@0"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Services s;
        s.zoneRecordFlags = c.flags;
        z::ZoneStateMachine machine(&s);
        machine.setState(z::STATE_FIELD_INIT);
        EXPECT_EQ(s.screens, c.screens);
        ASSERT_EQ(s.calls.size(), 1u);
        EXPECT_EQ(s.calls[0].name, "_sys_cb_fld_st");
        // The field's end opens nothing.
        machine.setState(z::STATE_FIELD_UNINIT);
        EXPECT_EQ(s.screens, c.screens);
    }
}

// The field start tells the field it is entered once, before its screens and the callback;
// neither the field's end nor the idle state enters it again.
TEST_F(ZoneActionTest, FieldStartEntersTheFieldFirst) {
    Services s;
    z::ZoneStateMachine machine(&s);
    machine.setState(z::STATE_FIELD_INIT);
    // The entry stores how many screens existed at that time, so a single 0 says two things: the
    // field was entered once, and before any screen was made.
    EXPECT_EQ(s.entered, std::vector<std::size_t>{0u});
    EXPECT_EQ(s.screens.size(), 2u);
    machine.setState(z::STATE_FIELD_IDLE);
    machine.setState(z::STATE_FIELD_UNINIT);
    EXPECT_EQ(s.entered, std::vector<std::size_t>{0u});
}

TEST_F(ZoneActionTest, DirectRecordSkipsPlayerStopEnemyActionAndCamera) {
    // Bit 0 makes the encounter direct. It is added to the filter bit from prepareRecord, giving 1
    // | 4 = 5, so the filter still plays and its log line is expected below.
    services.record.flags |= 1u;
    z::ZoneStateMachine machine(&services);
    plat::os::testing::DebugOutputCapture capture;
    encounterToBattle(machine);
    battleToField(machine);
    const std::string text = capture.Text();
    EXPECT_EQ(text.find("[Zone] player stop\n"), std::string::npos);
    EXPECT_EQ(services.aggressive, 0);
    EXPECT_EQ(services.cameras, 0);
    for (const std::string& name : roadCalls()) EXPECT_NE(name, "_sys_cb_btlf0");
    EXPECT_NE(text.find("[Zone] play encountfilter before\n"), std::string::npos);
    EXPECT_EQ(services.denyValue, startDeny);
    EXPECT_TRUE(services.speedFactors.empty());  // no enemy was stopped
    // Compared with the camera path only "encount+" is gone, because the player stop is what
    // raises it. The closing "encount-" is written all the same.
    EXPECT_EQ(services.statuses, (std::vector<std::string>{"battle+", "encount-", "battle-"}));
}

// The encounter releases the NPC set activated for the field once, on its way into the battle.
TEST_F(ZoneActionTest, TheEncounterReleasesTheFieldsNpcSetOnce) {
    z::ZoneStateMachine machine(&services);
    encounterToBattle(machine);
    // Checked in the middle of the road on purpose: the count is already 1 when the battle stands,
    // so the release belongs to the way in, and the second check shows that the way back adds
    // none.
    EXPECT_EQ(1, services.npcSetReleases);
    battleToField(machine);
    EXPECT_EQ(1, services.npcSetReleases);
}

TEST_F(ZoneActionTest, EncounterTable) {
    struct Case {
        std::int32_t zone;
        std::int32_t kind;
        bool sceneData;
        z::ZoneStateMachine::LoadingTimer timer;
        std::vector<float> speeds;
    };
    // Two choices cross here. The zone picks the timer, B for 110 and A for 120, and kinds 5 and 6
    // slow the enemy to 0.8 and then restore 1.0, while kinds 0 and 1 leave its speed alone. The
    // third row also lacks its scene data.
    const Case cases[] = {
        {110, 0, true, z::ZoneStateMachine::kTimerB, {}},
        {120, 1, true, z::ZoneStateMachine::kTimerA, {}},
        {120, 5, false, z::ZoneStateMachine::kTimerA, {0.8f, 1.0f}},
        {110, 6, true, z::ZoneStateMachine::kTimerB, {0.8f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone * 100 + c.kind);
        // Assigning in place keeps the double's address, and the machine built further down starts
        // with clean records. A machine from the previous row has already gone out of scope.
        services = Services{};
        prepareRecord();
        services.zone = c.zone;
        services.record.encountKind = c.kind;
        services.sceneData = c.sceneData;
        services.setupAnswer = -1;  // battle begin waits at its set-up
        z::ZoneStateMachine machine(&services);
        plat::os::testing::DebugOutputCapture capture;
        machine.setState(z::STATE_FIELD_IDLE);
        ASSERT_TRUE(machine.sendTriggerAtEncount(z::TRG_ENCOUNT_REQ, 0, nullptr));
        machine.update(1000);
        // The timer runs after the very first frame and has stopped again by the time the set-up
        // is being tried, so it covers the loading and not the wait for the battle.
        EXPECT_EQ(machine.loadingTimerState(c.timer), 1);
        // Five attempts show that the set-up is repeated over several frames, which gives the log
        // note below the chance to appear more than once.
        ASSERT_TRUE(runUntil(machine, [&] { return services.setups.size() >= 5; }));
        EXPECT_EQ(machine.loadingTimerState(c.timer), 0);
        EXPECT_EQ(machine.runner().count(), 1);  // still at step 1
        EXPECT_EQ(services.speeds, c.speeds);
        // Scene 1234 without data is replaced by scene 1; the lookup stays 0 in both cases.
        const auto expected = c.sceneData ? std::make_pair(1234, 0) : std::make_pair(1, 0);
        EXPECT_EQ(services.setups.back(), expected);
        const std::string text = capture.Text();
        const std::string note = "btsc 1234";
        const auto at = text.find(note);
        if (c.sceneData) {
            EXPECT_EQ(at, std::string::npos);
        } else {
            ASSERT_NE(at, std::string::npos) << text;
            // The missing scene is named once, although the set-up was tried at least five times
            // with the replacement.
            EXPECT_EQ(text.find(note, at + 1), std::string::npos);
        }
    }
}

TEST_F(ZoneActionTest, BattleEndLogsItsStepLineOnce) {
    z::ZoneStateMachine machine(&services);
    encounterToBattle(machine);
    plat::os::testing::DebugOutputCapture capture;
    machine.sendTrigger(z::TRG_BATTLE_UNINIT_REQ);
    ASSERT_TRUE(runUntil(machine, [&] {
        return machine.getStateValue() == z::STATE_FIELD_IDLE && machine.runner().count() == 0;
    }));
    const std::string text = capture.Text();
    // The text stops at the opening bracket so that it matches whatever the step number is.
    // Finding it a second time would mean that the line is written again while the action goes on.
    const std::string line = "[ZoneStateAction] update action 10 step[";
    const auto at = text.find(line);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text.find(line, at + 1), std::string::npos);
}

TEST_F(ZoneActionTest, EncounterBackOverTheResult) {
    constexpr std::int64_t h = 3600;
    struct Case {
        std::int32_t result;
        std::int32_t choice;
        bool modeB;
        std::int32_t difficulty;
        std::int64_t clockBefore;
        std::int64_t clockAfter;
        bool toTitle;
    };
    // Times are in seconds. A defeat moves the clock one hour on but not past the next 06:00: 5 h
    // 30 min is 19800, plus 3600 gives 23400, which is cut to 21600. At exactly 21600 that limit
    // lies a day ahead, so the full hour counts. The clock is not wrapped at midnight: 23 h 30 min
    // becomes 24 h 30 min.
    const Case cases[] = {
        {0, 1, false, 1, 3 * h, 4 * h, false},           // escape: one hour on
        {2, 1, false, 1, 5 * h + 1800, 6 * h, false},    // not past 06:00
        {2, 2, false, 1, 6 * h, 7 * h, false},           // at 06:00 the next is tomorrow's
        {2, 1, false, 1, 23 * h + 1800, 24 * h + 1800, false},
        {2, 1, false, 0, 3 * h, 3 * h, false},           // difficulty 0
        {0, 1, true, 1, 3 * h, 3 * h, false},            // script mode B
        {2, 0, false, 1, 3 * h, 3 * h, true},            // back to the title
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.result << "/" << c.choice << " at " << c.clockBefore);
        services = Services{};
        prepareRecord();
        services.result = c.result;
        services.choice = c.choice;
        services.modeB = c.modeB;
        services.difficultyValue = c.difficulty;
        services.clock = c.clockBefore;
        z::ZoneStateMachine machine(&services);
        encounterToBattle(machine);
        battleToField(machine);
        EXPECT_EQ(services.clock, c.clockAfter);
        // The emptiness test has to come first, since back() on an empty vector is undefined. Rows
        // that stay in the game must not end with this trigger.
        const bool main14 = !services.mainTriggers.empty() && services.mainTriggers.back() == 14;
        EXPECT_EQ(main14, c.toTitle);
        if (c.toTitle) {
            EXPECT_GE(services.mutes, 1);
        }
        if (c.result == 2) {
            // The two names differ by one letter and are separate callbacks. They are compared
            // whole, so one cannot stand in for the other, and a defeat has to make both.
            bool gmov = false, gmove = false;
            for (const Call& call : services.calls) {
                gmov |= call.name == "_sys_cb_gmov";
                gmove |= call.name == "_sys_cb_gmove";
            }
            EXPECT_TRUE(gmov && gmove);
        }
        // The closing encounter callback belongs to the win's way back. None of these rows is a
        // win, so it must be missing from all of them.
        for (const std::string& name : roadCalls()) EXPECT_NE(name, "_sys_cb_enc_out");
        // A defeat's restart fades back in after 750 ms; every battle end asks for the fade at once.
        const std::vector<std::int32_t> fades =
            c.result == 2 ? std::vector<std::int32_t>{0, 750} : std::vector<std::int32_t>{0};
        if (!c.toTitle) {
            EXPECT_EQ(services.returnFades, fades);
        }
    }
}

// The way back in the main zone starts its named effect "f796" and waits for it to play
// before the action ends; where no effect started (no named effects), or outside the main
// zone, nothing is waited for: the action that never ended held the runner's queue, and the
// zone's release after a game over waited on an empty queue for ever.
TEST_F(ZoneActionTest, TheWayBackWaitsOnlyForANamedEffectThatStarted) {
    struct Case {
        const char* name;
        std::int32_t zone;
        bool starts;
        std::int32_t playsAfter;
        bool ends;
        std::size_t startsAsked;
    };
    // The third column answers the start request and the fourth says when the effect begins to
    // play. The third row is the one that must hang: the effect started, so the action waits, and
    // it never plays. In the last row the zone alone prevents the request.
    const Case cases[] = {
        {"main zone without named effects", 100, false, -1, true, 1},
        {"main zone, the effect plays", 100, true, 5, true, 1},
        {"main zone, the effect never plays", 100, true, -1, false, 1},
        {"another zone", 120, true, -1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services = Services{};
        prepareRecord();
        services.zone = c.zone;
        services.effectStarts = c.starts;
        services.effectPlaysAfter = c.playsAfter;
        z::ZoneStateMachine machine(&services);
        encounterToBattle(machine);
        // battleToField is not used here because it insists on an empty runner, and the row whose
        // effect never plays would fail in it. The wait is split: first the state, then the queue,
        // whose outcome is what the row compares.
        machine.sendTrigger(z::TRG_BATTLE_UNINIT_REQ);
        ASSERT_TRUE(runUntil(machine, [&] { return machine.getStateValue() == z::STATE_FIELD_IDLE; }));
        const bool ended = runUntil(machine, [&] { return machine.runner().count() == 0; });
        EXPECT_EQ(ended, c.ends);
        EXPECT_EQ(services.startedEffects.size(), c.startsAsked);
        if (!services.startedEffects.empty()) {
            EXPECT_EQ(services.startedEffects[0], "f796");
        }
        if (c.playsAfter >= 0) {
            // The action must have kept asking until the answer turned: with playsAfter 5 that
            // takes a sixth ask.
            EXPECT_GT(services.effectAsks, c.playsAfter);
        }
    }
}

TEST_F(ZoneActionTest, EscapeQueuesTheFirstCallThenTheSecond) {
    services.result = 0;
    z::ZoneStateMachine machine(&services);
    encounterToBattle(machine);
    battleToField(machine);
    // The first escape sets the flag, and the second finds it set and queues the other script. The
    // flag survives between the two because the double is not reset.
    EXPECT_TRUE(services.escFlag);
    encounterToBattle(machine);
    battleToField(machine);
    EXPECT_EQ(services.safeScripts, (std::vector<std::string>{"_sys_esc_call", "_sys_esc_call2"}));
}

// The escape's plate waits for its script to take it down; a script the data lacks never would:
// one line names it, the plate goes and the field comes back to play, with nothing queued that
// would hold the heroine's input.
TEST_F(ZoneActionTest, AnEscapeWhoseScriptIsMissingNamesItAndTakesThePlateDown) {
    struct Case {
        const char* name;
        std::vector<std::string> missing;
        std::vector<std::string> queued;
        std::uint32_t plateBits;
    };
    // The second row shows that the flag is set even when the first script is missing: the next
    // escape still moves on to "_sys_esc_call2" and leaves its plate up for that script.
    const Case cases[] = {
        {"both scripts there", {}, {"_sys_esc_call", "_sys_esc_call2"}, 1},
        {"the first one missing", {"_sys_esc_call"}, {"_sys_esc_call2"}, 1},
        {"both missing", {"_sys_esc_call", "_sys_esc_call2"}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services = Services{};
        prepareRecord();
        services.result = 0;
        services.missingScripts = c.missing;
        z::ZoneStateMachine machine(&services);
        plat::os::testing::DebugOutputCapture capture;
        encounterToBattle(machine);
        battleToField(machine);
        // In this table any missing list contains the first script, so a list that is not empty is
        // enough to expect the plate down after the first escape.
        const bool firstMissing = !c.missing.empty();
        EXPECT_EQ(services.loadingBits & 1u, firstMissing ? 0u : 1u);
        EXPECT_EQ(machine.getStateValue(), z::STATE_FIELD_IDLE);
        // Clearing the bits by hand makes the later check speak for the second escape alone; a
        // plate left from the first would otherwise hide whether the second raised its own.
        services.loadingBits = 0;
        encounterToBattle(machine);
        battleToField(machine);
        EXPECT_EQ(services.safeScripts, c.queued);
        EXPECT_EQ(services.loadingBits & 1u, c.plateBits);
        const std::string text = capture.Text();
        for (const std::string& name : {std::string("_sys_esc_call"), std::string("_sys_esc_call2")}) {
            const bool missing = std::find(c.missing.begin(), c.missing.end(), name) != c.missing.end();
            // The closing bracket belongs to the searched text. Without it the line for
            // "_sys_esc_call2" would also count as one for "_sys_esc_call".
            const std::string line = "[Zone] the escape's script <" + name + "> is missing";
            EXPECT_EQ(text.find(line) != std::string::npos, missing) << name << "\n" << text;
        }
    }
}

TEST_F(ZoneActionTest, BadRestartPointsAreReportedAndTheRoadGoesOn) {
    struct Case {
        std::int32_t point;
        bool script;
        bool places;
        const char* report;
    };
    // The first row has a point that cannot be placed, the second a restart script but no point,
    // and the third a point that works. The helper still demands field idle and an empty runner in
    // each, so a report must not stop the road.
    const Case cases[] = {
        {2, false, false, "バトルリスタートポイントの設定がおかしい"},
        {-1, true, true, "ポジションマーカが設定されていません"},
        {2, false, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        services = Services{};
        prepareRecord();
        services.result = 0;
        services.restartPoint = c.point;
        services.restartScript = c.script;
        services.restartPlaces = c.places;
        z::ZoneStateMachine machine(&services);
        plat::os::testing::DebugOutputCapture capture;
        encounterToBattle(machine);
        battleToField(machine);
        const std::string text = capture.Text();
        if (c.report != nullptr) {
            EXPECT_NE(text.find(c.report), std::string::npos);
        } else {
            EXPECT_EQ(text.find("バトルリスタート"), std::string::npos);
        }
    }
}

TEST_F(ZoneActionTest, WinStartsThePostBattleEventWithTheSceneNumber) {
    std::strcpy(services.record.postEvent, "l_ev_after");
    z::ZoneStateMachine machine(&services);
    encounterToBattle(machine);
    battleToField(machine);
    // The event drops the leading "l_" of the record's "l_ev_after", and the scene number 1234
    // travels as text in the second argument.
    EXPECT_EQ(services.events, std::vector<std::string>{"ev_after/1234"});
}

TEST_F(ZoneActionTest, BattleMapSetTable) {
    struct Case {
        const char* mapSet;
        const char* replacement;
        bool reported;
        std::size_t positions;
    };
    // A replacement has to be both offered and accepted to count. "ms_accepted" passes and no
    // battle map position is set; "ms_other" is turned down, so the road sets the position once,
    // just as without any replacement. The report depends on the record's name being empty.
    const Case cases[] = {
        {"", nullptr, true, 1},              // nothing names the map set
        {"ms_field", nullptr, false, 1},     // the record names it
        {"ms_field", "ms_accepted", false, 0},  // the script's replacement is taken
        {"ms_field", "ms_other", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapSet);
        services = Services{};
        prepareRecord();
        std::strcpy(services.record.mapSet, c.mapSet);
        services.replacementName = c.replacement;
        z::ZoneStateMachine machine(&services);
        plat::os::testing::DebugOutputCapture capture;
        encounterToBattle(machine);
        const bool reported = capture.Text().find("マップセットＩＤが指定されていません") != std::string::npos;
        EXPECT_EQ(reported, c.reported);
        EXPECT_EQ(services.positions.size(), c.positions);
        // The loop has a body to run only for rows with a replacement, as the double notes nothing
        // otherwise. The question must carry the record's own name and be asked with bit 0x400 up,
        // like a script call.
        for (const auto& asked : services.mapSetAsked) {
            EXPECT_EQ(asked.first, c.mapSet);
            EXPECT_TRUE(asked.second);
        }
    }
}

TEST_F(ZoneActionTest, DefeatWithoutAScriptContextSkipsTheScriptsOnce) {
    services.result = 2;
    services.contexts = false;
    z::ZoneStateMachine machine(&services);
    plat::os::testing::DebugOutputCapture capture;
    encounterToBattle(machine);
    battleToField(machine);
    const std::string text = capture.Text();
    const std::string note = "no script context";
    const auto at = text.find(note);
    ASSERT_NE(at, std::string::npos);
    // The note must not be repeated, however many of the defeat's scripts are skipped for want of
    // a context.
    EXPECT_EQ(text.find(note, at + 1), std::string::npos);
}

TEST_F(ZoneActionTest, KindsWithoutWorkCompleteAndTheNextRunsInTheSameFrame) {
    z::ZoneStateMachine machine(&services);
    machine.setState(z::STATE_FIELD_IDLE);
    for (std::int32_t kind = 16; kind <= 21; ++kind) {
        // Two actions are queued and a single update has to empty the runner. If a kind without
        // work held its frame, the second action would still be there and the count would be 1.
        // Together the pair lowers the deny counter by one.
        machine.runner().pushAction(kind);
        machine.runner().pushAction(2);  // skip begin completes in one call
        const std::int32_t deny = services.denyValue;
        machine.update(1000);
        EXPECT_EQ(machine.runner().count(), 0) << kind;
        EXPECT_EQ(services.denyValue, deny - 1) << kind;
    }
}

TEST_F(ZoneActionTest, PauseEndResumesWithTheFlagsItsPathChooses) {
    struct Case {
        std::intptr_t filterFlags;  // bit 0 filter, bit 1 Annalis
        bool special;
        std::vector<std::uint32_t> resumed;
    };
    // The pushed flags 0x10 are kept and the path adds its own: 0x13 with the filter, 0x17 without
    // it, 0x1f for the player's special pause. With bits 0 and 1 together nothing is resumed, yet
    // the deny and operation counters below still have to move.
    const Case cases[] = {
        {1, false, {0x10 | 3}},
        {1 | 2, false, {}},
        {0, false, {0x10 | 7}},
        {0, true, {0x10 | 0xf}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filterFlags * 10 + c.special);
        services = Services{};
        services.specialPause = c.special;
        z::ZoneStateMachine machine(&services);
        machine.runner().pushAction(1, 0x10, c.filterFlags);
        const std::int32_t operation = services.operation;
        const std::int32_t deny = services.denyValue;
        for (int i = 0; i < 3; ++i) machine.update(1000);
        EXPECT_EQ(machine.runner().count(), 0);
        EXPECT_EQ(services.resumed, c.resumed);
        EXPECT_EQ(services.denyValue, deny - 1);
        EXPECT_EQ(services.operation, operation + 1);
    }
}

TEST_F(ZoneActionTest, EventJumpAndItsUndoLeaveTheCountersWhereTheyStarted) {
    std::vector<std::uint32_t> words;
    // Ten single bits come first, then no bit, then mixtures: 0xf0000000 is bits 28 to 31,
    // 0xf00001f8 adds bits 3 to 8, and 0x50000048 is bits 3, 6, 28 and 30. Single bits show which
    // one breaks the balance, the mixtures whether they disturb each other.
    for (int b : {3, 4, 5, 6, 7, 8, 28, 29, 30, 31}) words.push_back(1u << b);
    words.push_back(0);
    words.push_back(0xf0000000u);
    words.push_back(0xf00001f8u);
    words.push_back(0x50000048u);
    for (std::uint32_t flags : words) {
        SCOPED_TRACE(testing::Message() << std::hex << flags);
        services = Services{};
        z::ZoneStateMachine machine(&services);
        z::ZoneSuccessionWords succession;
        succession.flags = flags;
        succession.extra = 1;
        // The runner gets a bare address, so the succession has to outlive both actions. The undo
        // receives the same words as the jump, because the flags tell it what there is to take
        // back.
        const auto argument = reinterpret_cast<std::intptr_t>(&succession);
        const std::int32_t deny = services.denyValue, gui = services.guiMask, party = services.partyAi;
        machine.runner().pushAction(12, argument);
        ASSERT_TRUE(runUntil(machine, [&] { return machine.runner().count() == 0; }, 40));
        machine.runner().pushAction(13, argument);
        ASSERT_TRUE(runUntil(machine, [&] { return machine.runner().count() == 0; }, 40));
        EXPECT_EQ(services.denyValue, deny);
        EXPECT_EQ(services.guiMask, gui);
        EXPECT_EQ(machine.runner().operationLockCount(), 0);
        EXPECT_EQ(machine.runner().populationCount(), 0);
        EXPECT_EQ(machine.runner().fieldSuspendCount(), 0);
        // The party AI counter is held to its starting value just for words without bit 5; the
        // other counters have to balance for every word.
        if ((flags & (1u << 5)) == 0) {
            EXPECT_EQ(services.partyAi, party);
        }
    }
}

TEST_F(ZoneActionTest, EventOnFieldRoadCarriesItsSuccessionIntoTheEnd) {
    // Bit 30 takes the operation lock, as the reset test below shows with that bit alone. With bit
    // 28 added, the population is held as well while the event is idle.
    services.succession.flags = (1u << 30) | (1u << 28);
    z::ZoneStateMachine machine(&services);
    machine.setState(z::STATE_FIELD_IDLE);
    const std::int32_t deny = services.denyValue;
    char name[16] = "suc_event";
    ASSERT_TRUE(machine.sendTriggerGuarded(z::TRG_EVENT_ON_FIELD_INIT_REQ, 0, name));
    ASSERT_TRUE(runUntil(machine, [&] { return machine.runner().count() == 0; }));
    EXPECT_EQ(machine.getStateValue(), z::STATE_EVENT_ON_FIELD_IDLE);
    EXPECT_EQ(machine.runner().operationLockCount(), 1);
    EXPECT_EQ(machine.runner().populationCount(), 1);
    EXPECT_TRUE(services.startUp);
    // No name is passed this time. The machine has kept the succession from the event's start, and
    // the counts below fall back to 0 only if the end still knows what was taken.
    ASSERT_TRUE(machine.sendTrigger(z::TRG_EVENT_ON_FIELD_UNINIT_REQ));
    ASSERT_TRUE(runUntil(machine, [&] { return machine.runner().count() == 0; }));
    EXPECT_EQ(machine.getStateValue(), z::STATE_FIELD_IDLE);
    EXPECT_EQ(machine.runner().operationLockCount(), 0);
    EXPECT_EQ(machine.runner().populationCount(), 0);
    EXPECT_FALSE(services.startUp);
    EXPECT_EQ(services.denyValue, deny);
    // Once the end has used the succession, the record for that state is gone, so a later event
    // cannot undo this one's flags by mistake.
    EXPECT_EQ(machine.getSuccessionRecord(z::STATE_EVENT_ON_FIELD_UNINIT), nullptr);
}

// A zone restart while an event still holds the operation lock hands the lock back to the
// field, or the player would stay blocked after the restart.
TEST_F(ZoneActionTest, ARunnerResetGivesBackAnOperationLockStillHeld) {
    services.succession.flags = 1u << 30;
    z::ZoneStateMachine machine(&services);
    machine.setState(z::STATE_FIELD_IDLE);
    char name[16] = "suc_event";
    ASSERT_TRUE(machine.sendTriggerGuarded(z::TRG_EVENT_ON_FIELD_INIT_REQ, 0, name));
    ASSERT_TRUE(runUntil(machine, [&] { return machine.runner().count() == 0; }));
    ASSERT_EQ(machine.runner().operationLockCount(), 1);
    EXPECT_EQ(std::count_if(services.edges.begin(), services.edges.end(),
                            [](const std::string& e) { return e.rfind("lock+", 0) == 0; }),
              1);
    // Emptied so that the next comparison sees nothing but what the reset itself tells the field.
    services.edges.clear();
    machine.runner().reset();
    EXPECT_EQ(machine.runner().operationLockCount(), 0);
    EXPECT_EQ(services.edges, (std::vector<std::string>{"lock-0"}));
    // Nothing held: a reset tells the field nothing.
    machine.runner().reset();
    EXPECT_EQ(services.edges.size(), 1u);
}

TEST_F(ZoneActionTest, JumpThatNeverReportsDoneGoesOnAfterTheTimeOut) {
    services.jumpDone = false;
    z::ZoneStateMachine machine(&services);
    z::ZoneSuccessionWords succession;
    succession.flags = 1u << 5;  // bit 5 without bit 6: nothing else would end the wait
    machine.runner().pushAction(12, reinterpret_cast<std::intptr_t>(&succession));
    plat::os::testing::DebugOutputCapture capture;
    // The scene time stands still during these frames, so however many pass, the wait cannot run
    // out. The limit is measured in scene time and not in frames.
    for (int i = 0; i < 20; ++i) machine.update(1000);
    EXPECT_EQ(machine.runner().count(), 1);
    // The wait began at scene time 0. At exactly 15000 ms it still holds and at 15001 it ends, so
    // the limit itself belongs to the wait.
    services.sceneTime += 15000;
    machine.update(1000);
    EXPECT_EQ(machine.runner().count(), 1);
    services.sceneTime += 1;
    for (int i = 0; i < 10; ++i) machine.update(1000);
    EXPECT_EQ(machine.runner().count(), 0);
    const std::string text = capture.Text();
    const std::string note = "ジャンプ待ちタイムアウトしました。";
    const auto at = text.find(note);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text.find(note, at + 1), std::string::npos);
}

TEST_F(ZoneActionTest, AbsentNeighboursLeaveBattleBeginWaitingAtItsSetUp) {
    z::ZoneStateServices absent;
    // A machine takes a null services pointer and still runs its frames. Kind 8, the battle's
    // begin, gets as far as step 1 and stays there, since nobody answers the set-up.
    z::ZoneStateMachine machine(nullptr);
    machine.setState(z::STATE_FIELD_IDLE);
    machine.runner().pushAction(8, 1234);
    for (int i = 0; i < 10; ++i) machine.update(1000);
    EXPECT_EQ(machine.runner().count(), 1);
    EXPECT_EQ(machine.runner().waiting(0).step, 1);
}

TEST_F(ZoneActionTest, RankTitleAsksTheScriptAndCutsTheRowText) {
    z::ZoneStateMachine machine(&services);
    char name[16];
    machine.setState(z::STATE_FIELD_IDLE);
    // The buffer is not initialised, so the empty string proves that the machine writes a
    // terminator even when it has no title to give.
    machine.getRankTitle(0, name);
    EXPECT_STREQ(name, "");  // outside a battle state
    machine.setState(z::STATE_BATTLE_IDLE);
    machine.getRankTitle(0, name);
    EXPECT_STREQ(name, "Wolfbane");
    // Rank 5 is the last with a letter: 0 asks for "S" and 5 for "E". Rank 6 clears the text
    // without a script call, which is why just two calls are recorded.
    machine.getRankTitle(5, name);
    machine.getRankTitle(6, name);
    EXPECT_STREQ(name, "");
    ASSERT_EQ(services.calls.size(), 2u);
    EXPECT_EQ(services.calls[0].name, "_sys_gettitlem:S");
    EXPECT_EQ(services.calls[1].name, "_sys_gettitlem:E");
    EXPECT_TRUE(services.calls[0].bitSet);
    EXPECT_EQ(services.rows.front(), "15/rank_00042");
    services.rowText = "TwentyCharacterTitle";
    // The title has 20 characters and is cut to 15 plus the terminator, which fills bytes 0 to 15.
    // Byte 16 must keep its 'x', so callers need to provide 16 bytes and no more are written.
    char guarded[20];
    std::memset(guarded, 'x', sizeof(guarded));
    machine.getRankTitle(1, guarded);
    EXPECT_STREQ(guarded, "TwentyCharacter");
    EXPECT_EQ(guarded[16], 'x');
}

TEST_F(ZoneActionTest, ProgressIsThreeZerosASlashAndThreeZeros) {
    z::ZoneStateMachine machine(&services);
    char buffer[16];
    machine.formatProgress(buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "000/000");
    // Four bytes hold three digits and the terminator: the text is cut to the size given and still
    // ends properly.
    char small[4];
    machine.formatProgress(small, sizeof(small));
    EXPECT_EQ(small[3], '\0');
    EXPECT_EQ(machine.resultReserved(), 0);
    EXPECT_EQ(machine.crossReserved(), 0);
    // A death test runs the statement in a child process and matches the text against its error
    // output, so this process and its machine carry on.
    EXPECT_DEATH(machine.crossUnused(), "unused");
}

TEST_F(ZoneActionTest, CrossViewPushesAndPopsItsFrameRateAndKeepsAnEarlierHold) {
    // The first pass shows that closing drops a hold which opening had set, the second that a hold
    // from before is left standing.
    for (bool heldBefore : {false, true}) {
        services.hold = heldBefore;
        services.party = "";
        z::ZoneStateMachine machine(&services);
        machine.openCross();
        EXPECT_TRUE(services.hold);
        EXPECT_EQ(services.frameModes, std::vector<std::int32_t>{1});
        machine.closeCross();
        EXPECT_TRUE(services.frameModes.empty());
        EXPECT_EQ(services.hold, heldBefore);
    }
    z::ZoneStateMachine machine(&services);
    machine.setInputSuspended(true);
    EXPECT_TRUE(machine.isInputSuspended());
}

TEST_F(ZoneActionTest, SaveBeforeJump) {
    z::ZoneStateMachine machine(&services);
    const auto run = [&](const char* selected, std::int32_t pending) {
        // The sequence is polled: one call makes at most part of the way and answers true when it
        // is over. Forty calls are the limit, so a sequence that hangs fails the test instead of
        // blocking it.
        for (int i = 0; i < 40; ++i)
            if (machine.saveBeforeJump(selected, 3, "dest", pending, 0)) return true;
        return false;
    };
    // No quick-save data: over at once, nothing saved.
    EXPECT_TRUE(machine.saveBeforeJump("hist", 0, "dest", 0, 0));
    EXPECT_EQ(services.creatorTouches, 0);

    // Bit 28 of the application flags stands for held quick-save data. Without it the call above
    // was over at once.
    services.appFlags = 1u << 28;
    ASSERT_TRUE(run("status", 0));
    EXPECT_TRUE(services.partyFlags.empty());
    EXPECT_EQ(services.selectionCleared, 1);
    EXPECT_FALSE(services.busy);
    EXPECT_EQ(machine.saveStep(), 0);

    ASSERT_TRUE(run("hist", 0));
    // "hist" sets party flag 9, while "status" before it set none. The list keeps growing over
    // later runs, so it is compared before the failing one.
    EXPECT_EQ(services.partyFlags, std::vector<std::int32_t>{9});
    EXPECT_EQ(machine.lastSaveFailure(), 0);

    // A failed save step is reported and stays readable after the sequence ends.
    services.autoAnswer = -3;
    plat::os::testing::DebugOutputCapture capture;
    ASSERT_TRUE(run("hist", 0));
    EXPECT_EQ(machine.lastSaveFailure(), -3);
    EXPECT_FALSE(services.busy);
    EXPECT_NE(capture.Text().find("automatic-save creator failed (-3)"), std::string::npos);
}


// The player's save (the pause's, with a pending request) while no game's save data is held,
// as after the debug hub's jump: nothing is saved and the player is told. The sequence holds
// until the notice has gone, then ends as a failure.
TEST_F(ZoneActionTest, APlayersSaveWithoutSaveDataIsRefusedWithANotice) {
    // The application flags are left at 0, so no save data is held. The fourth argument, 1, is the
    // pending request that makes this a player's save.
    z::ZoneStateMachine machine(&services);
    EXPECT_FALSE(machine.saveBeforeJump("", -1, "", 1, 0));
    EXPECT_EQ(services.refusals, 1);
    EXPECT_FALSE(machine.saveBeforeJump("", -1, "", 1, 0)) << "over only once the notice has gone";
    services.refusalUp = false;
    EXPECT_TRUE(machine.saveBeforeJump("", -1, "", 1, 0));
    EXPECT_EQ(services.refusals, 1) << "one notice";
    EXPECT_EQ(services.creatorTouches, 0) << "nothing saved";
    EXPECT_EQ(machine.lastSaveFailure(), -1);
    EXPECT_EQ(machine.saveStep(), 0);
    // Without a notice to show it is over at once; a script's save is never told.
    services.refusalShows = false;
    // The notice is still asked for, which brings refusals to 2, but as it cannot be shown there
    // is nothing to wait for. The next call has no pending request and must not raise the count.
    EXPECT_TRUE(machine.saveBeforeJump("", -1, "", 1, 0));
    EXPECT_TRUE(machine.saveBeforeJump("status", 0, "", 0, 0));
    EXPECT_EQ(services.refusals, 2);
    EXPECT_EQ(services.creatorTouches, 0);
}
}  // namespace

namespace {

// The event end returns to the field; pending rewards are delivered there, once, and only
// while the menu record's notice flag is set. The save-data rewards need no sheet to show it.
TEST_F(ZoneActionTest, ReturningToTheFieldDeliversPendingRewardsOnce) {
    namespace db = vireo::db;
    // The menu database is one shared instance, so this test depends on no other having left one
    // behind. It creates its own further down and destroys it at the end.
    ASSERT_EQ(nullptr, db::DatabaseMenu::instance());
    z::ZoneStateMachine machine(&services);
    z::ZoneSuccessionWords succession;
    // Without a menu record nothing is pending and nothing breaks.
    machine.runner().pushAction(13, reinterpret_cast<std::intptr_t>(&succession));
    ASSERT_TRUE(runUntil(machine, [&] { return machine.runner().count() == 0; }));

    db::DatabaseMenu::createInstance();
    // A reference into the shared instance, so every later check reads the live word. It must not
    // be used once the instance has been destroyed.
    std::uint32_t& marks = db::DatabaseMenu::instance()->data().wordsB[db::kRewardMarkWord];
    const std::uint32_t both = db::kSaveDataRewardBits[0] | db::kSaveDataRewardBits[1];
    machine.runner().pushAction(13, reinterpret_cast<std::intptr_t>(&succession));
    ASSERT_TRUE(runUntil(machine, [&] { return machine.runner().count() == 0; }));
    EXPECT_EQ(0u, marks & both);  // the notice flag is clear

    // With the flag set the rewards become pending; the run before it went through the same return
    // to the field and marked nothing.
    db::setMenuFlagTable1(db::kRewardNoticeBit);
    ASSERT_TRUE(db::hasPendingRewards(db::kRewardWebAndSaveData));
    services.calls.clear();
    machine.runner().pushAction(13, reinterpret_cast<std::intptr_t>(&succession));
    ASSERT_TRUE(runUntil(machine, [&] { return machine.runner().count() == 0; }));
    EXPECT_EQ(both, marks & both);
    EXPECT_FALSE(db::hasPendingRewards(db::kRewardWebAndSaveData));
    // Delivered after the field's own return callback.
    ASSERT_FALSE(services.calls.empty());
    // The calls were cleared before this run, so the first entry is the first call of this return
    // and shows that the field's callback was made.
    EXPECT_EQ("_sys_cb_fldact", services.calls.front().name);

    // A reward taken back is not delivered again while the switch holds it.
    marks &= ~db::kSaveDataRewardBits[1];
    db::setSaveDataRewardsDisabled(true);
    machine.runner().pushAction(13, reinterpret_cast<std::intptr_t>(&succession));
    ASSERT_TRUE(runUntil(machine, [&] { return machine.runner().count() == 0; }));
    // The notice flag is still set and the mark was cleared by hand, so without the switch this
    // return would have delivered the reward again.
    EXPECT_EQ(0u, marks & db::kSaveDataRewardBits[1]);
    // The switch is set back by hand because it belongs to the rewards code and not to this
    // fixture; left on, it would hold back rewards in tests that run later.
    db::setSaveDataRewardsDisabled(false);
    db::DatabaseMenu::destroyInstance();
}

}  // namespace
