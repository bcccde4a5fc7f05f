// A resident battle main object per test with a recording double of the battle's neighbours;
// reports are captured from the debug output. Everything is given back in TearDown.
#pragma once
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <gtest/gtest.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vireo::battle::test {

// Answers come from the public fields, which a test sets beforehand; notifications are counted or
// appended to lists in call order, to be read afterwards. None of the overrides shown passes a
// call on to the base class.
class RecordingServices : public BattleServices {
public:
    bool loaderIdle() override { return loaderIdleValue; }
    bool databaseReady() override { return databaseReadyValue; }
    bool battleSceneExists(std::int32_t scene) override { return scenes.count(scene) != 0; }
    std::int32_t prepareSceneEntry(const BattleSceneRequest&, std::int32_t, std::int32_t) override {
        return entryReady ? 1 : 0;
    }
    void endFieldBattle() override { ++fieldBattleEnds; }
    void clearGuiBattleObject() override { ++guiResets; }
    void sendZoneTrigger(std::int32_t trigger) override { triggers.push_back(trigger); }
    std::int32_t zoneBattleState() override { return zoneState; }
    bool zoneAllowsBattleCamera() override { return zoneCamera; }
    void tellZoneResult(std::int32_t result) override { results.push_back(result); }
    void setSceneTimeRate(std::int32_t rate) override { sceneRate = rate; }
    void setSchedulerRate(float rate) override { schedulerRate = rate; }
    void setEffectTimeRate(float rate) override { effectRate = rate; }
    // Read through an atomic, so a test may raise the flag from another thread while the battle
    // polls it.
    bool systemEnding() override { return ending.load(); }
    bool applicationPaused() override { return appPaused; }
    void raiseDenyCounter() override { ++denyCounter; }
    void lowerDenyCounter() override { --denyCounter; }
    void writeBackCharaStates() override { ++stateWriteBacks; }
    void fadeSoundLayer(std::int32_t layer, float volume) override { layerFades.emplace_back(layer, volume); }
    void restoreFieldMusic() override { ++fieldMusicRestores; }
    void sceneBridgeEvent(std::int32_t event) override { bridgeEvents.push_back(event); }
    void showGuiBattleWindows(bool shown) override { guiWindows.push_back(shown); }
    // Two names are answered from fields, and their fallback is ignored even when the test has set
    // nothing: "iEndWait" then gives 0, not the caller's fallback. Other names get the fallback
    // back.
    std::int32_t battleConstant(const char* name, std::int32_t fallback) override {
        if (std::string(name) == "iWinVoiceProb") return winVoiceProb;
        return std::string(name) == "iEndWait" ? endWait : fallback;
    }
    bool sceneHasEnding(std::int32_t) override { return hasEnding; }
    bool sceneWantsOpeningCamera(std::int32_t) override { return openingCamera; }
    bool cameraSequenceExists(const char* name) override { return sequences.count(name) != 0; }
    // The bound is logged even when it is zero or negative, and such a bound answers 0 rather than
    // dividing by it. Otherwise the pick wraps into range: a randomPick of 7 with a count of 3
    // gives 1.
    std::int32_t randomIndex(std::int32_t count) override {
        randomCounts.push_back(count);
        return count > 0 ? randomPick % count : 0;
    }
    // The attempt is counted even when resultScreenOpens makes it fail, so resultScreens tells how
    // often the battle asked, not how often a screen came up.
    bool openResultScreen() override {
        ++resultScreens;
        return resultScreenOpens;
    }
    void createMotionViewer(std::int32_t mode) override { viewerMode = mode; }
    bool motionViewerReady() override { return viewerReady; }
    void requestMotionViewer(std::int32_t request) override { viewerRequests.push_back(request); }
    void destroyMotionViewer() override { ++viewerDestroyed; }
    // The same 33 ms that frame() steps by default; a test that passes another frame time does not
    // change this answer.
    std::int32_t sceneFrameTimeMs() override { return 33; }
    void releaseBattleResources() override { ++resourceReleases; }
    // Returns the running count, so the first reload answers 1, the second 2.
    std::int32_t reloadBattleConstants() override { return ++constantReloads; }
    void writeBattleResult() override { ++resultWrites; }
    void setBattleMusicState(std::int32_t state) override { musicStates.push_back(state); }
    void requestScreenSnapshot(std::int32_t sortId) override { snapshots.push_back(sortId); }

    bool loaderIdleValue = true;
    bool databaseReadyValue = true;
    bool entryReady = true;
    bool zoneCamera = true;
    bool appPaused = false;
    bool hasEnding = false;
    bool openingCamera = false;
    bool viewerReady = false;
    std::atomic<bool> ending{false};
    std::int32_t zoneState = 0;
    std::int32_t endWait = 0;
    std::int32_t winVoiceProb = 0;
    std::int32_t randomPick = 0;
    std::set<std::int32_t> scenes;
    std::set<std::string> sequences;
    std::vector<std::int32_t> triggers;
    std::vector<std::int32_t> results;
    std::vector<std::int32_t> randomCounts;
    std::vector<std::int32_t> viewerRequests;
    std::int32_t fieldBattleEnds = 0;
    std::int32_t guiResets = 0;
    std::int32_t resultScreens = 0;
    // Whether the result screen opens (its close then comes through command 60).
    bool resultScreenOpens = true;
    // -1 stands for no viewer asked for yet, so a request with mode 0 can still be told apart.
    std::int32_t viewerMode = -1;
    std::int32_t viewerDestroyed = 0;
    std::int32_t resourceReleases = 0;
    std::int32_t constantReloads = 0;
    std::int32_t resultWrites = 0;
    std::vector<std::int32_t> musicStates;
    std::vector<std::int32_t> snapshots;
    // The three rates start at -1 so that a rate of 0, a full stop, is distinct from a rate that
    // was not set.
    std::int32_t sceneRate = -1;
    float schedulerRate = -1.0f;
    float effectRate = -1.0f;
    // Raises minus lowers: 0 means the calls are balanced so far, and a lower without its raise
    // shows as a negative value.
    std::int32_t denyCounter = 0;
    std::int32_t stateWriteBacks = 0;
    std::int32_t fieldMusicRestores = 0;
    std::vector<std::pair<std::int32_t, float>> layerFades;
    std::vector<std::int32_t> bridgeEvents;
    std::vector<bool> guiWindows;
};

class BattleTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        // Read before the switch is turned on below, because TearDown puts this state back; the
        // option word outlives the single test.
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        // In place before the battle main is created, so that anything its creation asks for
        // already reaches the recording double.
        setBattleServices(&services_);
        battle_ = createBattleMain();
    }
    void TearDown() override {
        // A test may have put services of its own stack in place; the battle's destruction
        // still calls services, so it gets the fixture's, which outlive it.
        setBattleServices(&services_);
        // A test may destroy the battle itself, in which case there is nothing left to give back
        // here.
        if (BattleMain::instance() != nullptr) destroyBattleMain();
        // services_ dies with the fixture, so the global pointer has to let go of it, and can do
        // so only after the battle's destruction has made its last calls.
        setBattleServices(nullptr);
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
    }
    // One battle frame of frameMs through the step machine.
    void frame(std::int32_t frameMs = 33) { battle_->runStep(true, frameMs); }
    // Steps the battle count times with the same frame time; three frames at the default come to
    // 99 ms of battle time.
    void frames(std::int32_t count, std::int32_t frameMs = 33) {
        for (std::int32_t i = 0; i < count; ++i) frame(frameMs);
    }
    std::int32_t step() const { return battle_->currentStep(); }
    // Takes the captured text and empties the capture, so each call returns what was reported
    // since the previous one. A test that needs the text twice must keep the returned string.
    std::string reports() {
        std::string text = capture_.Text();
        capture_.Clear();
        return text;
    }
    // Sets the battle up as the zone does, over a scene that exists, and runs it into step 4.
    void startFight() {
        // battleSceneExists answers from this set, so the scene has to be listed before the set-up
        // asks about it.
        services_.scenes.insert(42);
        BattleSceneRequest request;
        request.scene = 42;
        // A failed ASSERT leaves just this helper, not the test that called it; a test that must
        // not go on checks HasFatalFailure() afterwards.
        ASSERT_EQ(battle_->setupBattle(request, 1, false), 1);
        // The bound keeps a battle that hangs in an earlier step from looping forever: at most 200
        // frames of 33 ms, 6600 ms of battle time. The check after the loop tells reaching step 4
        // from running out.
        for (std::int32_t i = 0; i < 200 && step() != 4; ++i) frame();
        ASSERT_EQ(step(), 4);
    }

    RecordingServices services_;
    BattleMain* battle_ = nullptr;
    plat::os::testing::DebugOutputCapture capture_;
    bool logWasOn_ = false;
};

}  // namespace vireo::battle::test
