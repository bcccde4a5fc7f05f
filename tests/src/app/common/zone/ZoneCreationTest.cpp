// Zone creation, the zone manager, zone destruction and zone changes, with a double of the
// neighbours that records what it is asked and answers what each case needs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/resident/DatabaseMapLayer.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/scene/himove/SceneFieldAlertState.h>
#include <app/common/zone/DeadCharaManager.h>
#include <app/common/zone/ZoneInterface.h>
#include <app/common/zone/ZoneManager.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/ThreadUtil.h>

#include "KvqWriter.h"
#include "../db/DbSheetFixture.h"

namespace {

namespace z = vireo::zone;
using vireo::ds::DatasheetManager;

// Shorthand for building the fixed-width name type from a literal, used by the tests wherever a
// neighbour or the sheet manager takes a FixedName.
FixedName N(const char* text) { return FixedName::fromText(text); }

// Turns sheet text into the binary form the sheet manager takes, in two steps: parse, then build.
// The checks are EXPECT and not ASSERT because ASSERT can only be used in a function returning
// void; after a failure the test is marked failed but goes on with whatever bytes there are.
std::vector<std::uint8_t> kvq(const std::string& text) {
    vireo::pack::KvqSheet sheet;
    std::string error;
    EXPECT_TRUE(vireo::pack::parseKvqText(text, &sheet, &error)) << error;
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(vireo::pack::buildKvq(sheet, false, &out, &error)) << error;
    return out;
}

// The text has no "sheet" line: requestDatasheetLoad puts one in front with the name that was
// asked for, so the same rows serve zone 100 and zone 110. Tests check the names and numbers in
// these rows, for example layer 62 with frame 90, so a changed row needs its expectations changed
// too.
const char kAttributes[] =
    "version 0xC5127E56\nfield iBaseNum\nfield sName0\nfield sName1\n"
    "row navi_north 0 north_tex \"\"\n"
    "row bgm_name 0 bgm_day bgm_night\n"
    "row map_keyitem 1 \"\" key_town\n"
    "row gloon_0000 0 gloon_a gloon_b\n"
    "row gloon_0001 0 gloon_c gloon_d\n"
    "row residentac_0000 0 \"\" ac_one\n"
    "row residentac_0001 0 \"\" ac_two\n"
    "row repm_0000 0 \"\" repm_one\n"
    "row fixedscrev_0000 0 \"\" ev_fixed\n"
    "row slowmap_0000 0 \"\" map_slow\n"
    "row layer_fnum_0002 30 \"\" \"\"\n"
    "row layer_fnum_0062 90 \"\" \"\"\n";

// Every neighbour, recording its calls; waits answer per case.
class Neighbours : public z::ZoneServices {
public:
    // The log shared by nearly all overrides below, in call order. Tests compare it whole, by
    // position or by membership, so the exact wording passed to say() is part of what they check.
    std::vector<std::string> calls;
    void say(const std::string& call) { calls.push_back(call); }
    bool called(const std::string& call) const {
        for (const auto& c : calls)
            if (c == call) return true;
        return false;
    }
    // Gives the first occurrence, so a call made twice is placed by its earlier one. An absent
    // call gives npos, the largest size_t, so a "less than" check with an absent call on its right
    // side still holds; a test that needs both calls has to check their presence as well.
    std::size_t indexOf(const std::string& call) const {
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == call) return i;
        return std::string::npos;
    }

    // The defaults from here on describe neighbours that are ready at once, so creation runs on
    // until a test switches one of them off. A test changes just the field whose wait or route it
    // is about.
    std::uint32_t appFlags = 0;
    std::int32_t mainStateValue = 0;
    // Zone 100 is the starting point: createZone with zone 0 takes this value, and
    // requestZoneChange with zone 0 chooses its target by it.
    std::int32_t current = 100;
    bool started = true;
    bool quickSaveBit = false;
    // While false, creation rests at step 1, after asking for the attribute sheet and before
    // reading it.
    bool idle = true;
    // Answers both sceneSheetSetUpDone and sceneSheetTookNumber. While false, the zone manager
    // rests at its own step 6 and the interface at step 4.
    bool sceneReady = true;
    bool fieldSetUp = true;
    // While false, creation rests at step 29 and runs the player and the NPCs once per call.
    bool zoneReady = true;
    // While false, creation that did not open on a battle rests at step 31, before rewards are
    // delivered.
    bool initDone = true;
    bool gui = true;
    bool fieldPresent = false;
    bool busyFiles = false;
    bool scriptContext = true;
    // Counts down by one for each doMain, and the script has finished when it reaches zero. With 1
    // the first run ends it, with 2 the second; 100 keeps creation resting at step 11 for a whole
    // test.
    std::int32_t scriptRunsLeft = 1;
    // Zero from the application save load leaves creation at step 16, and zero from the save
    // manager's load below leaves it at step 21. The routing test relies on both to see which way
    // was taken.
    std::int32_t appSave = 0;
    std::int32_t saveLoad = 0;
    FixedName position = N("h_wd_NA0000_a");
    bool writesAttributeSheet = true;
    // While false, the zone manager's teardown stays at step 1, after the release has been
    // requested.
    bool populationReleased = true;

    std::uint32_t applicationFlags() override { return appFlags; }
    std::int32_t mainState() override { return mainStateValue; }
    void sendMainTrigger(std::int32_t t) override { say("main trigger " + std::to_string(t)); }
    void postNowLoading(bool on) override { say(on ? "now loading on" : "now loading off"); }
    bool fileControllerBusy() override { return busyFiles; }
    void setArchiveReads(std::int32_t kind, bool on) override {
        say("archive " + std::to_string(kind) + (on ? " on" : " off"));
    }
    bool loaderIdle(std::int32_t) override { return idle; }
    // Plays the loader and finishes the load inside the call: a name starting with 'z' gets its
    // attribute sheet registered before the method returns, even when idle is false. Other names
    // are just recorded. The parent is added to the record only when it is not empty, which gives
    // "load z0100" but "load aidb0034 under r_ai".
    void requestDatasheetLoad(const FixedName& name, const FixedName& parent) override {
        say(std::string("load ") + name.c_str() + (parent.chars[0] ? std::string(" under ") + parent.c_str() : ""));
        if (writesAttributeSheet && name.chars[0] == 'z') {
            const std::vector<std::uint8_t> bytes = kvq(std::string("sheet ") + name.c_str() + "\n" + kAttributes);
            // The vector ends with this scope while the sheet stays registered, so the bytes go to
            // the manager in a heap block of their own. The double keeps no pointer to it and does
            // not free it.
            auto* copy = new std::uint8_t[bytes.size()];
            std::memcpy(copy, bytes.data(), bytes.size());
            DatasheetManager::instance()->addSheet(name, FixedName{}, copy, std::uint32_t(bytes.size()),
                                                   z::zoneAttributeSchema(), false);
        }
    }
    // Removes the sheet at once, so a lookup after this call no longer finds it, just as after a
    // finished unload.
    void requestDatasheetUnload(const FixedName& name) override {
        say(std::string("unload ") + name.c_str());
        DatasheetManager::instance()->removeSheet(name);
    }
    // Runs the job on the caller's thread, with no loader thread involved. "job" is recorded
    // first, so anything the job itself asks for stands after it in the log.
    void requestJob(vireo::loader::AsyncLoadJob* job) override {
        say("job");
        job->run();
    }
    void requestBattleDataReset(std::int32_t zone, std::int32_t load) override {
        say("battle data " + std::to_string(zone) + " " + std::to_string(load));
    }
    void requestLipSync(const FixedName& name, std::int32_t kind, std::int32_t zone, bool load) override {
        say(std::string("pack ") + name.c_str() + " " + std::to_string(kind) + " " + std::to_string(zone) +
            (load ? " load" : " unload"));
    }
    void requestText(const FixedName& pack, bool load) override {
        say(std::string("text ") + pack.c_str() + (load ? " load" : " unload"));
    }
    void requestJavaCode(std::int32_t zone) override { say("script code " + std::to_string(zone)); }
    void requestSceneDataLoad(std::int32_t sheet) override { say("scene data " + std::to_string(sheet)); }
    void requestSceneDataUnload(std::int32_t sheet) override { say("scene data unload " + std::to_string(sheet)); }
    void requestCharasetLoad(const FixedName& name) override { say(std::string("charaset ") + name.c_str()); }
    void requestUnloadNonResident(std::uint32_t flags) override { say("unload non-resident " + std::to_string(flags)); }
    std::int32_t currentZone() override { return current; }
    void setCurrentZone(std::int32_t zone) override {
        current = zone;
        say("current zone " + std::to_string(zone));
    }
    bool gameStarted() override { return started; }
    void setGameStarted(bool on) override { started = on; }
    void clearQuickSaveMarker() override { say("clear quick-save marker"); }
    // Records just the first coordinate and the first name. That is enough to tell two requests
    // apart: {1, 2, 3, 4} with "first" gives "store position 1 first".
    void storeZoneChangePosition(const std::int32_t (&p)[4], const std::int32_t (&)[4], const char* n0,
                                 const char*) override {
        say("store position " + std::to_string(p[0]) + " " + n0);
    }
    FixedName partyPositionName() override { return position; }
    void setPartyPositionName(const FixedName& name) override {
        position = name;
        say(std::string("position ") + name.c_str());
    }
    void reportSelectSheet(const FixedName& name) override { say(std::string("select ") + name.c_str()); }
    bool fieldQuickSaveBit() override { return quickSaveBit; }
    bool fieldZoneReady() override { return zoneReady; }
    bool fieldInitDone() override { return initDone; }
    bool fieldHasField() override { return fieldPresent; }
    bool fieldZoneSetUpDone() override { return fieldSetUp; }
    void fieldSetKeyItemName(const char* name) override { say(std::string("key item ") + name); }
    void fieldSetNaviNorth(const char* name) override { say(std::string("navi north ") + name); }
    void fieldRegisterRidingCreature(const char* a, const char* b) override {
        say(std::string("gloon ") + a + " " + b);
    }
    void fieldStartSuccession(const char* name) override { say(std::string("succession ") + name); }
    void fieldReset() override { say("field reset"); }
    void fieldRelease() override { say("field release"); }
    void fieldReleasePopulation() override { say("population release"); }
    bool fieldPopulationReleased() override { return populationReleased; }
    void fieldUpdatePlayerAndNpcs() override { say("player and npcs"); }
    bool sceneSheetSetUpDone() override { return sceneReady; }
    // The number of calls until the release reports done. The value is lowered before the test, so
    // 0 is done on the first call, while 4 answers false three times (3, 2, 1 left) and true on
    // the fourth.
    std::int32_t releaseCallsLeft = 0;
    bool sceneSheetReleaseZoneData() override {
        say("scene data release");
        return --releaseCallsLeft <= 0;
    }
    bool sceneSheetTookNumber(std::int32_t) override { return sceneReady; }
    void postSceneCommand(std::int32_t c, std::int32_t v) override {
        say("scene command " + std::to_string(c) + " " + std::to_string(v));
    }
    void hideNowLoading(std::uint32_t) override { say("hide now loading"); }
    bool guiReady() override { return gui; }
    void guiFieldStart() override { say("gui field start"); }
    void startEncounterCheck() override { say("encounter check"); }
    std::int32_t loadApplicationSave() override { return appSave; }
    std::int32_t saveManagerLoad() override { return saveLoad; }
    std::int32_t saveManagerManualLoad() override { return saveLoad; }
    bool acquireZoneScriptContext() override { return scriptContext; }
    void releaseZoneScriptContext() override { say("release script context"); }
    bool runZoneScriptMain(std::int32_t argument) override {
        say("doMain " + std::to_string(argument));
        return --scriptRunsLeft <= 0;
    }
    void callScriptDefault(const char* method) override { say(std::string("script ") + method); }
    // Hands out task ids counting up from 1, so the first id differs from the 0 that lastTask
    // starts with.
    std::uint32_t requestChrLoad(const FixedName& name) override {
        say(std::string("chr ") + name.c_str());
        return ++lastTask;
    }
    // Only the newest id can be pending; an older one counts as finished. Clearing pendingTask
    // therefore completes the current load and also each later one as soon as it is requested.
    bool taskPending(std::uint32_t id) override { return id == lastTask && pendingTask; }
    std::uint32_t lastTask = 0;
    bool pendingTask = true;

    // Formats to two decimals, so the tests compare short text and not exact floats. The fields
    // are layer, bus, volume and seconds: "bus 3/5 0.00 0.25".
    void setBusVolume(std::int32_t layer, std::int32_t bus, float volume, float seconds) override {
        char text[64];
        std::snprintf(text, sizeof text, "bus %d/%d %.2f %.2f", layer, bus, volume, seconds);
        say(text);
    }
    float fieldSoundValue() override { return soundValue; }
    // The caller needs a non-null handle, and the double itself serves as one. The methods that
    // get it back ignore it, so nothing is ever read through it.
    void* acquireScriptContext(std::int32_t pool, std::uint32_t flags) override {
        say("context " + std::to_string(pool) + " " + std::to_string(flags));
        return this;
    }
    void callScriptMethod(void*, const char* cls, const char* method) override {
        say(std::string("call ") + cls + "." + method);
    }
    bool scriptContextFinished(void*) override { return scriptDone; }
    void releaseScriptContext(void*) override { say("release context"); }
    // A name may fill all 16 bytes and then has no terminator, so its length is limited with
    // strnlen instead of reading it as a C string. The two methods below do the same.
    void fieldItemGained(const FixedName& name, std::int32_t count) override {
        say(std::string("field item ") + std::string(name.chars, strnlen(name.chars, 16)) + " " +
            std::to_string(count));
    }
    void guiItemGained(const FixedName& name, std::int32_t count) override {
        say(std::string("gui item ") + std::string(name.chars, strnlen(name.chars, 16)) + " " +
            std::to_string(count));
    }
    void unlockEnemyInformation(const FixedName& name) override {
        say(std::string("unlock ") + std::string(name.chars, strnlen(name.chars, 16)));
    }
    bool effectActive = false;
    bool sceneExists = false;
    bool zoneEffectActive() override { return effectActive; }
    void updateZoneEffect() override { say("zone effect"); }
    bool sceneSheetExists() override { return sceneExists; }
    void sceneSheetUpdateZone() override { say("scene zone update"); }
    // Every frame calls it: listed only where a test asks, so frame lists stay short.
    void updateSoundLayout() override {
        if (recordSoundLayout) say("sound layout");
    }
    bool recordSoundLayout = false;
    void rereadDatasheets() override { say("reread"); }
    bool retryFlag() override { return recordRetry; }
    void clearRetryCount() override { say("clear retry count"); }
    void setZoneBgmNames(const char* a, const char* b) override {
        say(std::string("bgm names ") + a + "|" + b);
    }
    bool recordRetry = false;
    void fieldResetZoneState() override { say("field zone state reset"); }
    void fieldClearZoneHook() override { say("field zone hook cleared"); }
    void sceneClearRestartBit() override { say("scene restart bit cleared"); }
    void cinemaClearZoneName() override { say("cinema zone name cleared"); }
    void cinemaZoneReady(bool ready) override { say(ready ? "cinema zone ready" : "cinema zone ends"); }
    void naviMapRestore() override { say("navi map restored"); }
    void rendererResetZone() override { say("renderer zone reset"); }
    void fieldSuspend(bool on) override { say(on ? "field suspend" : "field resume"); }
    void setActionEffectSheet(const vireo::ds::Datasheet* sheet) override { actionEffectSheet = sheet; }
    // Kept in a field and not recorded, so publishing the interfaces leaves the call log empty.
    void publishGuiInterfaces(vireo::gui::IGuiResultInterface* result,
                              vireo::gui::IGuiAnnalisCrossInterface* cross) override {
        published = {result, cross};
    }
    vireo::loader::AsyncLoaderManager* loaderManager() override { return loaders; }
    // Keeps the listener so that a test can play the loader thread and call it. The request is
    // recorded even when it is going to be refused.
    std::uint32_t requestBgSet(const FixedName& name, vireo::loader::AsyncLoadListener* listener) override {
        say(std::string("bg set ") + name.c_str());
        bgListener = listener;
        return bgTask;
    }
    void showBackgroundSet() override { say("show background"); }
    std::int32_t mainScriptCounter() override { return 7; }
    void debugText(const char* text) override { say(std::string("debug ") + text); }
    // Starts as an address that is neither null nor a real sheet, so a null passed by the code
    // under test can be told from no call at all. It must not be dereferenced.
    const vireo::ds::Datasheet* actionEffectSheet = reinterpret_cast<const vireo::ds::Datasheet*>(1);
    std::pair<vireo::gui::IGuiResultInterface*, vireo::gui::IGuiAnnalisCrossInterface*> published{};
    vireo::loader::AsyncLoaderManager* loaders = nullptr;
    // After a refused request the listener's memory has gone back to its heap while this pointer
    // still holds the old address, so it may then be compared with null but not used.
    vireo::loader::AsyncLoadListener* bgListener = nullptr;
    // Zero stands for a refused request. A nonzero value is an accepted task and is what
    // requestBackgroundSet returns to its caller.
    std::uint32_t bgTask = 0;
    float soundValue = 0.0f;
    bool scriptDone = false;
};

// The machine's neighbours: the current zone has its record; successions are found in a
// table the test swaps as a reload would.
class StateNeighbours : public z::ZoneStateServices {
public:
    // Maps a succession's name to its record. Changing an entry before onDatasheetEvent stands for
    // a reload that moved the record, and leaving a name out stands for a row that has gone.
    std::map<std::string, const void*> successions;
    // The name may take up all 16 bytes without a terminator, so the key is cut with strnlen. An
    // unknown name gives null, which the state machine then stores as its record.
    const void* findSuccession(const char* name16) override {
        const auto it = successions.find(std::string(name16, strnlen(name16, 16)));
        return it == successions.end() ? nullptr : it->second;
    }
    bool currentZoneFlags(std::uint32_t* flags) override {
        *flags = 0;
        return true;
    }
};

// Gives each test a fresh sheet manager and a switched-on debug log. Tests build their zone
// interface or zone manager as a local, so it ends with the test body, before TearDown destroys
// the sheet manager.
class ZoneCreation : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::ThreadUtil::initialize();
        vireo::initDebugLog();
        // The option word outlives a single test, so its state is kept here and put back in
        // TearDown. The log has to be on because several tests search the captured output for a
        // line.
        logWasOn_ = (vireo::debugOptionWord(vireo::kDebugLogWord) & vireo::kDebugLogSwitch) != 0;
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
        DatasheetManager::createInstance();
    }
    void TearDown() override {
        DatasheetManager::destroyInstance();
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, logWasOn_);
    }
    bool logWasOn_ = false;
    StateNeighbours state_;
};

// Follows two machines at once. The interface has its creation steps, and at step 4 it drives the
// zone manager, which counts steps of its own. A call runs through as many steps as it can and
// returns 0 when something has to be waited for; the caller repeats it until it returns 1.
TEST_F(ZoneCreation, StepsRunWithinOneCallUntilTheFirstWait) {
    Neighbours n;
    n.idle = false;  // the attribute sheet's load is still running
    z::ZoneInterface zones(nullptr, &state_, &n);
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_EQ(0, zones.createZone(0, 0, 0));  // zone 0: the current zone, 100
    // The sheet has been requested but the loader is not idle, so step 1 must hold. Reading the
    // sheet here, or unloading it as the last check excludes, would be too early.
    EXPECT_EQ(1, zones.createStep());
    EXPECT_TRUE(n.called("load z0100"));
    EXPECT_FALSE(n.called("unload z0100"));
    EXPECT_NE(capture.Text().find("[ZoneInterface::createZone_l]step=0 / \xce\xb4="), std::string::npos);

    // The same arguments are passed again, as the game does every frame. With the loader idle the
    // second call runs from step 1 through the sheet's reading at step 3 and on to the next wait.
    n.idle = true;
    n.sceneReady = false;  // the zone manager waits for the scene data sheet
    EXPECT_EQ(0, zones.createZone(0, 0, 0));
    EXPECT_EQ(4, zones.createStep());
    ASSERT_NE(nullptr, zones.zoneManager());
    // The two numbers differ because they belong to different counters: the interface waits at its
    // step 4 for as long as the manager waits at its step 6.
    EXPECT_EQ(6, zones.zoneManager()->createStep());
    // Step 3 read the attribute sheet and unloaded it; the lists were stored.
    EXPECT_TRUE(n.called("unload z0100"));
    EXPECT_TRUE(n.called("key item key_town"));
    EXPECT_TRUE(n.called("gloon gloon_a gloon_b"));
    EXPECT_TRUE(n.called("gloon gloon_c gloon_d"));
    EXPECT_STREQ("north_tex", zones.naviNorthName());
    EXPECT_STREQ("bgm_night", zones.bgmName(1));
    // The party record's BGM names: cleared at step 1, then the zone's.
    ASSERT_NE(std::string::npos, n.indexOf("bgm names |"));
    // Both names empty gives "bgm names |". The order matters: clearing after the zone's names
    // were set would leave the party record without music names.
    EXPECT_LT(n.indexOf("bgm names |"), n.indexOf("bgm names bgm_day|bgm_night"));
    EXPECT_EQ(2, zones.residentActionCount());
    EXPECT_TRUE(zones.isFixedScriptEvent("ev_fixed"));
    EXPECT_TRUE(zones.isSlowMap("map_slow"));
    char repm[16] = {};
    // Index 0 is the row repm_0000, and its sName1 column comes back in the caller's 16-byte
    // buffer. The return value 1 says that a name was found.
    EXPECT_EQ(1, zones.getRepmName(0, repm));
    EXPECT_STREQ("repm_one", repm);
    ASSERT_EQ(2, zones.layerCount());
    std::int32_t layer = 0, frame = 0;
    // Index 1 is the second layer row, not layer number 1. The layer number is in the row's key
    // and the frame in its number column: "layer_fnum_0062 90" gives layer 62 and frame 90.
    ASSERT_TRUE(zones.layerEntry(1, &layer, &frame));
    EXPECT_EQ(62, layer);
    EXPECT_EQ(90, frame);
    EXPECT_NE(capture.Text().find("************** ZONE CREATE z100 **************\n"), std::string::npos);
}

// Drives a zone manager without the interface, so the log holds its calls alone and can be
// compared as one complete list. Any added, missing or reordered request fails the comparison.
TEST_F(ZoneCreation, TheZoneManagerQueuesTheZonesSheetsPacksTextsAndScene) {
    Neighbours n;
    n.sceneReady = false;
    z::ZoneDescription description{};
    // Four different numbers show which of them goes into which name: 12 gives Scri00012, 34 gives
    // aidb0034, 56 gives btst00056 and 78 gives selc00078. The aidb name has four digits, the
    // others five.
    const std::uint16_t numbers[4] = {12, 34, 56, 78};
    std::memcpy(description.sheetNumbers, numbers, sizeof numbers);
    description.initialScene = 4321;
    description.battleCamera = true;
    // Puts the shared alert state into something other than its reset value, so the check after
    // the constructor can see that building the manager reset it. No create call has run by then.
    vireo::scene::FieldAlertState::instance().state = vireo::scene::FieldAlertState::kFindPlayer;
    z::ZoneManager manager(110, 0, &description, &n);
    EXPECT_STREQ("OutOfView", vireo::scene::FieldAlertState::instance().getStateName());  // reset by the change
    EXPECT_EQ(0, manager.create(false));
    const std::vector<std::string> expected = {
        "current zone 110",          "now loading on",     "archive 0 off",
        "job",                       "load Scri00012 under r_script",
        "load aidb0034 under r_ai",  "load btst00056 under r_btstab",
        "load selc00078 under r_select", "select selc00078", "battle data 110 1",
        "pack zonedep 3 110 load",   "text z0110 load",    "script code 110",
        "scene data 4321",           "charaset chset_only_pc"};
    EXPECT_EQ(expected, n.calls);
    EXPECT_EQ(4321, manager.sheetNumber());
    // The scene sheet's answer was the one thing missing, so the next call completes. Archive
    // reads come back on, and the loading display goes off as the very last call.
    n.sceneReady = true;
    EXPECT_EQ(1, manager.create(false));
    EXPECT_TRUE(n.called("archive 0 on"));
    EXPECT_EQ("now loading off", n.calls.back());
    // Both endings happen in a child process, so this manager stays usable for the second check.
    // One zone manager at a time may live, and a resource number of 256 is refused.
    EXPECT_DEATH(z::ZoneManager(100, 0, nullptr, &n), "second zone manager");
    EXPECT_DEATH(manager.setResource(256, nullptr, nullptr), "resource index 256");
}

TEST_F(ZoneCreation, ANegativeZoneIsDoneAtOnceAndABusyFileControllerWaits) {
    Neighbours n;
    z::ZoneInterface zones(nullptr, &state_, &n);
    // A negative zone reports completion although no neighbour was asked to load anything. A
    // caller must not take the 1 as proof that a zone manager exists.
    EXPECT_EQ(1, zones.createZone(-1, 0, 0));
    EXPECT_TRUE(n.calls.empty());
    n.busyFiles = true;
    // While the file controller is busy the answer is 0 and nothing is recorded, so no load is
    // started halfway; the caller simply asks again.
    EXPECT_EQ(0, zones.createZone(100, 0, 0));
    EXPECT_TRUE(n.calls.empty());
}

TEST_F(ZoneCreation, AMissingAttributeSheetStopsInsteadOfWaitingForEver) {
    Neighbours n;
    n.writesAttributeSheet = false;
    n.appFlags = z::kAppFlagWaitForSheets;
    z::ZoneInterface zones(nullptr, &state_, &n);
    // With an empty load and an idle loader, waiting would never end, so the program stops and
    // names both the sheet and the zone. EXPECT_DEATH accepts any ending that is not a normal exit
    // with status 0; the next test pins the exact status.
    EXPECT_DEATH(zones.createZone(100, 0, 0), "attribute sheet z0100 of zone 100 is missing");
}

// The sheet is data: a load that left it missing ends the program with status 1 and one
// line naming its file, as a damaged file at the start does, never with an abort.
TEST_F(ZoneCreation, AMissingAttributeSheetEndsWithStatusOneNamingItsFile) {
    class DescribedSheets : public z::ZoneSheetLoader {
    public:
        // A negative result plays a load that failed. The interface then asks describeUnusable for
        // the reason and puts that text at the end of its error line.
        std::int32_t load(const FixedName&, const vireo::ds::DatasheetSchema&) override { return -3; }
        void unload(const FixedName&) override {}
        bool describeUnusable(const FixedName& name, char* out, std::size_t capacity) override {
            std::snprintf(out, capacity, "db/zone/%s.kvq in /data/sys/vireo_img.win32.bin is damaged", name.c_str());
            return true;
        }
    } sheets;
    Neighbours n;
    n.writesAttributeSheet = false;
    z::ZoneInterface zones(&sheets, &state_, &n);
    // The trailing newline and "$" make this line the last thing written to the error output, so
    // no further message may follow it.
    EXPECT_EXIT(zones.createZone(100, 0, 0), ::testing::ExitedWithCode(1),
                "error: zone interface: the attribute sheet z0100 of zone 100 is missing after its load: "
                "db/zone/z0100.kvq in /data/sys/vireo_img.win32.bin is damaged\n$");
    // Without a sheet loader the load goes through the Neighbours, which were told to leave the
    // sheet out. There is nobody to describe the file, so the line ends with a general reason but
    // the exit status is the same.
    z::ZoneInterface unnamed(nullptr, &state_, &n);
    EXPECT_EXIT(unnamed.createZone(100, 0, 0), ::testing::ExitedWithCode(1),
                "the attribute sheet z0100 of zone 100 is missing after its load: no file list names its file");
}

// The quick-save routing of step 5, seen by where creation rests: 11 (the zone script, by
// way of step 9), 16 (the application save load, by way of 15) or 21 (the save manager's load).
TEST_F(ZoneCreation, QuickSaveRouting) {
    // One row holds the inputs of a single createZone call, the step where creation must stand
    // after it, and a piece of the log line that names the decision.
    struct Case {
        const char* name;
        std::int32_t zone;
        bool retry;
        bool started;
        std::uint32_t appFlags;
        std::uint32_t flags;
        bool fieldBit;
        std::int32_t rest;
        const char* line;
    };
    // The rows show which condition wins. A retry in zone 100 is taken even though quick-save data
    // exists, and a new game ignores the data. Once data is used, the field bit leads to 16 and no
    // flags to 21. Flag 0x20 beats the field bit: the last two rows differ in that flag alone and
    // rest at 16 and 21.
    const Case cases[] = {
        {"retry in zone 100", 100, true, true, z::kAppFlagQuickSave, 0, false, 11,
         "STEP_CHECK_QUICKSAVE_DATA (\xe3\x82\x84\xe3\x82\x8a\xe7\x9b\xb4\xe3\x81\x97)"},
        {"retry elsewhere counts as none", 110, true, true, 0, 0, false, 11, "none hasQuickSaveData"},
        {"new game", 100, false, false, z::kAppFlagQuickSave, 0, false, 11, "(New Game)"},
        {"started without data", 100, false, true, 0, 0, false, 11, "none hasQuickSaveData"},
        {"data, no flags", 100, false, true, z::kAppFlagQuickSave, 0, false, 21, "hasQuickSaveData"},
        {"data, flag 0x10", 100, false, true, z::kAppFlagQuickSaveScript, 0x10, false, 16, "hasQuickSaveData"},
        {"data, flag 0x20", 100, false, true, z::kAppFlagQuickSave, 0x20, false, 21, "hasQuickSaveData"},
        {"data, field bit", 100, false, true, z::kAppFlagQuickSave, 0, true, 16, "hasQuickSaveData"},
        {"data, field bit, flag 0x20", 100, false, true, z::kAppFlagQuickSave, 0x20, true, 21, "hasQuickSaveData"},
    };
    // The retry flag comes from the party record or is set on the interface.
    for (const Case& c : cases)
        for (const bool fromRecord : {false, true}) {
            // The source of the retry matters only where there is a retry. The nine rows therefore
            // give eleven runs: one each, and a second one for the two retry rows.
            if (fromRecord && !c.retry) continue;
            SCOPED_TRACE(std::string(c.name) + (fromRecord ? " (party record)" : ""));
            Neighbours n;
            n.started = c.started;
            n.appFlags = c.appFlags;
            n.quickSaveBit = c.fieldBit;
            // Keeps the zone script unfinished, so a route that leads to it can be seen resting at
            // step 11 instead of running past it.
            n.scriptRunsLeft = 100;
            n.recordRetry = fromRecord && c.retry;
            z::ZoneInterface zones(nullptr, &state_, &n);
            // Exactly one source is set in a retry run: the interface here or the party record
            // above. Every other run passes false.
            zones.setRetry(!fromRecord && c.retry);
            plat::os::testing::DebugOutputCapture capture;
            EXPECT_EQ(0, zones.createZone(c.zone, 0, c.flags));
            EXPECT_EQ(c.rest, zones.createStep());
            EXPECT_NE(capture.Text().find(c.line), std::string::npos) << capture.Text();
            // The count is cleared just when the retry is really taken. In zone 110 the retry
            // counts as no data, and the record's count must stay as it is.
            EXPECT_EQ(c.retry && c.zone == 100, n.called("clear retry count"));
            // A new game marks the game as started, so a later creation is no longer treated as a
            // new game.
            if (!c.started) {
                EXPECT_TRUE(n.started);
            }
        }
}

TEST_F(ZoneCreation, CreationCompletesAndDestructionReleasesEverything) {
    Neighbours n;
    n.scriptRunsLeft = 2;
    z::ZoneInterface zones(nullptr, &state_, &n);
    std::int32_t calls = 0;
    std::int32_t done = 0;
    // The zone script needs three calls; the machine must reach field idle at step 14.
    while (!done && calls < 20) {
        // The two flags choose what creation does at its end: the encounter check runs, and the
        // interface's field start is the last call. The limit of 20 calls makes a creation that
        // hangs fail at the assertion below and not block the test run.
        done = zones.createZone(110, 0, z::kCreateGuiFieldStart | z::kCreateBattleStart);
        ++calls;
        // Creation waits at step 14 for the state machine, which no neighbour moves here, so the
        // test sets field idle in the field's place.
        if (zones.createStep() == 14) zones.stateMachine().setState(z::STATE_FIELD_IDLE);
    }
    ASSERT_EQ(1, done);
    EXPECT_TRUE(n.called("succession suc_field_ucoff"));
    EXPECT_TRUE(n.called("navi north north_tex"));
    EXPECT_TRUE(n.called("scene command 17 0"));
    EXPECT_TRUE(n.called("hide now loading"));
    EXPECT_TRUE(n.called("encounter check"));
    EXPECT_EQ("gui field start", n.calls.back());
    EXPECT_EQ(-1, zones.zoneTickCounter());
    ASSERT_NE(nullptr, zones.zoneManager());

    // The dead character's icon goes with the zone.
    class Icons : public z::DeadCharaServices {
    public:
        // Any fixed id will do: the manager must keep the 5 it is given here and pass it to
        // destroyNaviIcon when the zone goes.
        std::int32_t createNaviIcon(std::int32_t, const float*, std::int32_t) override { return 5; }
        void destroyNaviIcon(std::int32_t id) override { destroyed = id; }
        std::int32_t destroyed = -1;
    } icons;
    z::deadCharaManager().setServices(&icons);
    const float where[4] = {1, 2, 3, 1};
    z::deadCharaManager().placeIcon(where);

    // Drops the calls made by creation, so that the positions looked up below come from the
    // teardown alone.
    n.calls.clear();
    // Counts the calls that returned "not finished". A teardown that never ends stops at 40 and
    // fails on the checks that follow.
    std::int32_t destroyCalls = 0;
    while (!zones.destroyZone(false) && destroyCalls < 40) ++destroyCalls;
    EXPECT_EQ(5, icons.destroyed);
    EXPECT_EQ(-1, z::deadCharaManager().iconId());
    // The dead character manager is shared and outlives this test, while the icons are a local
    // object. Without this line it would keep a pointer to an object that has gone.
    z::deadCharaManager().setServices(nullptr);
    // Step 6 in its order (flag 0x200 marks a restart), the navigation map, and the renderer and the field's
    // hook before the field resumes.
    const std::vector<std::string> order = {"field suspend",          "scene restart bit cleared",
                                            "field zone state reset", "cinema zone name cleared",
                                            "cinema zone ends",       "navi map restored",
                                            "renderer zone reset",
                                            "field zone hook cleared", "field resume"};
    // Comparing neighbours in the list is enough, since the order of the whole list follows from
    // its pairs.
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        ASSERT_NE(std::string::npos, n.indexOf(order[i])) << order[i];
        EXPECT_LT(n.indexOf(order[i]), n.indexOf(order[i + 1])) << order[i] << " / " << order[i + 1];
    }
    EXPECT_GT(destroyCalls, 10);  // one teardown step per call
    // Flag 0x200 is also the release's restart bit: the non-resident unload keeps its packs.
    EXPECT_EQ(nullptr, zones.zoneManager());
    EXPECT_EQ(0, zones.residentActionCount());
    // The sheet numbers are 0 in this creation, so the names to unload carry zeros, as in
    // Scri00000. The battle data and the scene data are given up with -1 in place of a number.
    // destroyZone leads to flags 3 for the non-resident unload; a direct teardown(false) of the
    // manager gives 0.
    for (const char* call : {"unload Scri00000", "unload aidb0000", "unload btst00000", "unload selc00000",
                             "release script context", "text z0110 unload", "pack zonedep 3 110 unload",
                             "battle data -1 0", "scene data unload -1", "unload non-resident 3"})
        EXPECT_TRUE(n.called(call)) << call;
}

// Once the zone's sheets are in, the database looks its sheet records up again (the map
// layer table is rebuilt from the sheet added before the load); once the field runs, pending
// rewards are delivered.
TEST_F(ZoneCreation, ALoadedZoneRefreshesTheDatabaseAndDeliversRewardsOnceTheFieldRuns) {
    namespace db = vireo::db;
    db::DatabaseMenu::createInstance();
    // Sets the notice from which the rewards become pending. It is set once, before both runs,
    // because the first run must leave the rewards undelivered for the second.
    db::setMenuFlagTable1(db::kRewardNoticeBit);
    const std::uint32_t both = db::kSaveDataRewardBits[0] | db::kSaveDataRewardBits[1];
    // A reference into the menu database, so it reads the current marks on each use. It is valid
    // only until destroyInstance at the end of the test.
    std::uint32_t& marks = db::DatabaseMenu::instance()->data().wordsB[db::kRewardMarkWord];

    // A zone that opens on a battle leaves the rewards for the return to the field.
    for (const std::uint32_t flags : {std::uint32_t(z::kCreateBattleStart), std::uint32_t(0)}) {
        // First an empty sheet gives a table with no entries; then a sheet with one row replaces
        // it without a rebuild. The count can therefore only become 1 if zone creation itself
        // rebuilds the table.
        db::test::addSheet("r_map_layer", {});
        db::buildMapLayerTable();
        ASSERT_EQ(0, db::getMapLayerCount());
        db::test::addSheet("r_map_layer", {{"lay_a", {{"u16Scene", "12"}, {"u8Layer", "3"}}}});
        Neighbours n;
        // Holds a creation without the battle flag at step 31, where the test can look at the
        // reward marks before the field has reported its start.
        n.initDone = false;
        z::ZoneInterface zones(nullptr, &state_, &n);
        std::int32_t done = 0;
        for (int calls = 0; !done && calls < 20; ++calls) {
            done = zones.createZone(110, 0, flags);
            if (zones.createStep() == 14) zones.stateMachine().setState(z::STATE_FIELD_IDLE);
            // Past step 4 the zone's sheets are in, and from then on the table must have its one
            // entry. "done" is checked too, since a finished creation need not show a step above
            // 4.
            if (zones.createStep() > 4 || done) {
                EXPECT_EQ(1, db::getMapLayerCount()) << flags;
            }
            if (zones.createStep() == 31) {
                EXPECT_EQ(0u, marks & both) << flags;  // not before the field reports its start
                n.initDone = true;
            }
        }
        ASSERT_EQ(1, done) << flags;
        // Without the battle flag both marks are set and nothing stays pending. With it the marks
        // stay 0 and the rewards are still waiting, which is the state the second run starts from.
        EXPECT_EQ(flags == 0 ? both : 0u, marks & both) << flags;
        EXPECT_EQ(flags != 0, db::hasPendingRewards(db::kRewardWebAndSaveData)) << flags;
        // The zone must be gone before the loop comes round again, because a second zone manager
        // may not be built while the first one lives.
        for (int calls = 0; !zones.destroyZone(false) && calls < 60; ++calls) {
        }
        ASSERT_EQ(nullptr, zones.zoneManager());
    }

    db::DatabaseMenu::destroyInstance();
    // A new sheet manager gets rid of the sheets added here. The looked-up records and the layer
    // table still refer to the old sheets, so they are redone afterwards, against the new manager.
    // The new instance is also the one that TearDown destroys.
    DatasheetManager::destroyInstance();
    DatasheetManager::createInstance();
    db::lookUpResidentDatasheets();
    db::buildMapLayerTable();
}

TEST_F(ZoneCreation, TheLiveZoneManagerHearsItemGains) {
    Neighbours n;
    // No manager lives yet, so the hook must be empty. This also shows that the tests before it
    // left nothing registered.
    ASSERT_EQ(nullptr, vireo::db::zoneManagerHook());
    {
        z::ZoneManager manager(100, 0, nullptr, &n);
        // The manager registers itself while it is built, without create being called. The cast
        // matters because the hook is a base of the manager, and its address need not be the
        // manager's own.
        ASSERT_EQ(static_cast<vireo::db::ZoneItemHook*>(&manager), vireo::db::zoneManagerHook());
        struct Case {
            const char* name;
            bool unlocks;
        };
        // A name may fill all 16 bytes; "augur_" may stand anywhere in it.
        for (const Case& c : {Case{"potion", false}, Case{"augur_wolf", true}, Case{"key_augur_ghost", true},
                              Case{"xxxxxxxxxxaugur_", true}, Case{"augur", false}}) {
            n.calls.clear();
            // Zeroed first, so a short name is padded with zeros. "xxxxxxxxxxaugur_" has 10 + 6 =
            // 16 characters and fills the field without a terminator; the search for "augur_" must
            // find it there and still not read on. Plain "augur" lacks the underscore and unlocks
            // nothing.
            FixedName name{};
            std::memcpy(name.chars, c.name, strnlen(c.name, 16));
            vireo::db::zoneManagerHook()->onItemAdded(name, 3);
            // Makes sure the two entries exist before they are read by index.
            ASSERT_GE(n.calls.size(), 2u) << c.name;
            EXPECT_EQ(std::string("field item ") + c.name + " 3", n.calls[0]);
            EXPECT_EQ(std::string("gui item ") + c.name + " 3", n.calls[1]);
            EXPECT_EQ(c.unlocks, n.called(std::string("unlock ") + c.name)) << c.name;
        }
    }
    // The released manager leaves no hook behind.
    EXPECT_EQ(nullptr, vireo::db::zoneManagerHook());
}

class RecordingListener : public z::IZoneChangeListener {
public:
    void onChangeBegin() override { ++begins; }
    void onChangeEnd() override { ++ends; }
    int begins = 0;
    int ends = 0;
};

TEST_F(ZoneCreation, ZoneChangesSwitchBetweenTheTwoTownsAndRefuseASecondRequest) {
    const std::int32_t position[4] = {1, 2, 3, 4};
    const std::int32_t rotation[4] = {0, 0, 0, 0};
    struct Case {
        std::int32_t current;
        std::int32_t requested;
        const char* positionName;
    };
    // Both rows ask for zone 0. For a change this means the other one of the two towns, not the
    // current zone as in createZone: from 110 the position name becomes h_wd_NA0000_a, and from
    // 100 it becomes h_pt_NA0000_a.
    for (const Case& c : {Case{110, 0, "h_wd_NA0000_a"}, Case{100, 0, "h_pt_NA0000_a"}}) {
        Neighbours n;
        n.current = c.current;
        z::ZoneInterface zones(nullptr, &state_, &n);
        // An accepted request returns 1, stores the position and name at once, and puts the state
        // machine into its start state. The loading itself is left to later frame updates.
        EXPECT_EQ(1, zones.requestZoneChange(c.requested, 0, nullptr, position, rotation, "first", ""));
        EXPECT_EQ(n.position, N(c.positionName));
        EXPECT_EQ(z::STATE_INIT_START, zones.getZoneState());
        // A second request while the first is pending changes nothing.
        const std::vector<std::string> before = n.calls;
        // Different coordinates and a different name, so a request that slipped through would
        // leave "store position 9 second" in the log. The refused request returns 0 and must add
        // no call at all.
        const std::int32_t other[4] = {9, 9, 9, 9};
        EXPECT_EQ(0, zones.requestZoneChange(110, 0, nullptr, other, rotation, "second", ""));
        EXPECT_EQ(before, n.calls);
        EXPECT_TRUE(n.called("store position 1 first"));
    }
}

TEST_F(ZoneCreation, PendingChangesRunFromTheFrameUpdate) {
    const std::int32_t position[4] = {};
    Neighbours n;
    z::ZoneInterface zones(nullptr, &state_, &n);
    RecordingListener listener;
    ASSERT_EQ(1, zones.requestZoneChange(-1, 0, &listener, position, position, "", ""));
    EXPECT_EQ(z::STATE_NA, zones.getZoneState());  // a negative zone does not start the machine
    std::int32_t ticks = 1;
    // The change moves on through onUpdate and not inside the request. The limit of five frames
    // keeps a stuck change from looping for ever; the check below then reports it.
    for (int i = 0; i < 5 && zones.zoneChangePending(); ++i) zones.onUpdate(&ticks);
    EXPECT_FALSE(zones.zoneChangePending());
    // A listener hears one begin and one end for a change, also when the target is a negative zone
    // and nothing is created.
    EXPECT_EQ(1, listener.begins);
    EXPECT_EQ(1, listener.ends);
    EXPECT_TRUE(n.called("field reset"));
    EXPECT_TRUE(n.called("main trigger 14"));

    // A request that resolves to no zone rests the machine in the disposed state.
    n.current = 555;
    ASSERT_EQ(1, zones.requestZoneChange(0, 0, &listener, position, position, "", ""));
    for (int i = 0; i < 5 && zones.zoneChangePending(); ++i) zones.onUpdate(&ticks);
    EXPECT_EQ(z::STATE_DISPOSED, zones.getZoneState());
    EXPECT_EQ(2, listener.ends);
}

TEST_F(ZoneCreation, TitleMenuRequestForTheOtherTownEndsTheMainState) {
    const std::int32_t position[4] = {};
    Neighbours n;
    n.mainStateValue = 8;
    z::ZoneInterface zones(nullptr, &state_, &n);
    ASSERT_EQ(1, zones.requestZoneChange(0, 0, nullptr, position, position, "", ""));
    // Index 0 means the trigger is sent by the request itself, ahead of everything else it
    // records, with no frame update needed. Main state 8 is what brings this about here.
    EXPECT_EQ(0u, n.indexOf("main trigger 14"));
}

TEST_F(ZoneCreation, CharacterPreloadLoadsOneNameAtATime) {
    Neighbours n;
    z::ZoneInterface zones(nullptr, &state_, &n);
    const char names[3][16] = {"n001", "n002", "n003"};
    // The names sit in 16-byte slots, and the count says how many slots are filled.
    zones.requestCharaPreload(names, 3);
    std::int32_t ticks = 1;
    zones.onUpdate(&ticks);  // requested
    zones.onUpdate(&ticks);  // first load
    zones.onUpdate(&ticks);  // still pending
    // Picks out the character loads, because frame updates may record other calls in between.
    // rfind with position 0 tests for a prefix.
    auto loads = [&n] {
        std::vector<std::string> out;
        for (const std::string& c : n.calls)
            if (c.rfind("chr ", 0) == 0) out.push_back(c);
        return out;
    };
    EXPECT_EQ((std::vector<std::string>{"chr n001"}), loads());
    // From now on a load counts as finished as soon as it is asked about. Six frames are enough to
    // notice the end of n001 and to load n002 and n003 one after the other; the index then stands
    // at 3, the number of names.
    n.pendingTask = false;
    for (int i = 0; i < 6; ++i) zones.onUpdate(&ticks);
    EXPECT_EQ((std::vector<std::string>{"chr n001", "chr n002", "chr n003"}), loads());
    EXPECT_EQ(3, zones.charaPreloadIndex());
    // After the cancel one more frame is run, and the preload must then be back in its idle state
    // 0.
    zones.cancelCharaPreload();
    zones.onUpdate(&ticks);
    EXPECT_EQ(0, zones.charaPreloadState());
}

TEST_F(ZoneCreation, TheResetOfAGameDropsThePendingChangeReleaseAndPreload) {
    const std::int32_t position[4] = {};
    Neighbours n;
    n.current = 110;
    z::ZoneInterface zones(nullptr, &state_, &n);
    RecordingListener listener;
    ASSERT_EQ(1, zones.requestZoneChange(0, 0, &listener, position, position, "first", ""));
    zones.requestZoneRelease();
    const char names[2][16] = {"n001", "n002"};
    zones.requestCharaPreload(names, 2);
    std::int32_t ticks = 1;
    // One frame puts the preload under way, so the clearing below has to stop something already
    // running. The three ASSERTs confirm that change, release and preload are all still open at
    // that point.
    zones.onUpdate(&ticks);
    ASSERT_TRUE(zones.zoneChangePending());
    ASSERT_TRUE(zones.zoneReleasePending());
    ASSERT_NE(0, zones.charaPreloadState());

    // Takes effect at once, with no frame needed: the flags, the preload state and its index are
    // all checked before the next onUpdate.
    zones.clearPending();
    EXPECT_FALSE(zones.zoneChangePending());
    EXPECT_FALSE(zones.zoneReleasePending());
    EXPECT_EQ(0, zones.charaPreloadState());
    EXPECT_EQ(0, zones.charaPreloadIndex());
    // Nothing of the dropped requests runs on, and the next game's change is taken.
    const std::size_t calls = n.calls.size();
    const int ends = listener.ends;
    for (int i = 0; i < 4; ++i) zones.onUpdate(&ticks);
    // Only character loads are ruled out here. Frame updates can still record calls that have
    // nothing to do with the dropped requests.
    for (std::size_t i = calls; i < n.calls.size(); ++i) EXPECT_NE(0u, n.calls[i].rfind("chr ", 0)) << n.calls[i];
    // The listener of a dropped change is not told of an end, so its owner must not wait for one.
    EXPECT_EQ(ends, listener.ends);
    // Getting 1 proves that no old request is pending, since a second request beside a pending one
    // gets 0.
    EXPECT_EQ(1, zones.requestZoneChange(0, 0, nullptr, position, position, "second", ""));
}

TEST_F(ZoneCreation, FieldScriptRunsItsIdleMethodUntilTheContextFinishes) {
    Neighbours n;
    z::ZoneInterface zones(nullptr, &state_, &n);
    // An update without a held context must do nothing, so the frame can call it without checking
    // first.
    zones.updateFieldScript();  // none held: nothing runs
    EXPECT_TRUE(n.calls.empty());
    ASSERT_TRUE(zones.acquireFieldScriptContext());
    // The held context must be given back before another can be taken. The refused call does not
    // ask the neighbours for a context, as the single "context" entry below shows.
    EXPECT_FALSE(zones.acquireFieldScriptContext());  // one at a time
    zones.updateFieldScript();
    n.scriptDone = true;
    zones.updateFieldScript();
    EXPECT_FALSE(zones.fieldScriptRunning());
    // The idle method is called before the context is asked whether it has finished. The second
    // update therefore still makes its call, although scriptDone is already set, and releases the
    // context right after it.
    const std::vector<std::string> expected = {"context 2 384", "call system.sys_fieldidle",
                                               "call system.sys_fieldidle", "release context"};
    EXPECT_EQ(expected, n.calls);
}

TEST_F(ZoneCreation, ScriptCallbacksAndSoundBuses) {
    Neighbours n;
    z::ZoneInterface zones(nullptr, &state_, &n);
    // The argument selects the script callback: 0 gives _sys_cb_res_bgn and 1 gives
    // _sys_cb_res_bg2. callBattleEnd chooses in the same way, with true for _sys_cb_btl_win.
    zones.callResultBegin(0);
    zones.callResultBegin(1);
    zones.callBattleEnd(true);
    zones.callBattleEnd(false);
    zones.setBgmVolumesDown();
    const std::vector<std::string> expected = {"script _sys_cb_res_bgn", "script _sys_cb_res_bg2",
                                               "script _sys_cb_btl_win", "script _sys_cb_btl_www",
                                               "bus 3/3 0.00 0.25", "bus 3/5 0.00 0.25", "bus 3/6 0.00 0.25"};
    EXPECT_EQ(expected, n.calls);
    // Bus 6 of layer 6 follows the field's value, clamped, and is set only when it changes.
    n.calls.clear();
    std::int32_t ticks = 1;
    // The bus gets one minus the field's value, limited to the range 0 to 1. A value of 0.25 gives
    // volume 0.75; 3.0 is cut to 1 and gives 0.00. The second frame has an unchanged value and
    // adds no call, so three frames leave two entries.
    n.soundValue = 0.25f;
    zones.onUpdate(&ticks);
    zones.onUpdate(&ticks);
    n.soundValue = 3.0f;
    zones.onUpdate(&ticks);
    EXPECT_EQ((std::vector<std::string>{"bus 6/6 0.75 0.25", "bus 6/6 0.00 0.25"}), n.calls);
}

}  // namespace

namespace {

TEST_F(ZoneCreation, FrameUpdateRunsTheZoneEffectAndTheSceneSheetOnlyWhenThere) {
    Neighbours n;
    n.recordSoundLayout = true;
    z::ZoneInterface zones(nullptr, &state_, &n);
    std::int32_t ticks = 10;
    zones.onUpdate(&ticks);
    EXPECT_FALSE(n.called("zone effect"));
    EXPECT_FALSE(n.called("scene zone update"));
    EXPECT_TRUE(n.called("sound layout")) << "the sound layout runs every frame";
    // Both parts are now there. The frame must run the zone effect first, then the scene sheet's
    // zone update, and the sound layout after both.
    n.effectActive = n.sceneExists = true;
    n.calls.clear();
    zones.onUpdate(&ticks);
    ASSERT_NE(std::string::npos, n.indexOf("zone effect"));
    ASSERT_NE(std::string::npos, n.indexOf("scene zone update"));
    EXPECT_LT(n.indexOf("zone effect"), n.indexOf("scene zone update"));
    ASSERT_NE(std::string::npos, n.indexOf("sound layout"));
    EXPECT_LT(n.indexOf("scene zone update"), n.indexOf("sound layout"));
}

TEST_F(ZoneCreation, InitialisePublishesTheMachinesScreensAndDebugDrawShowsTheState) {
    Neighbours n;
    z::ZoneInterface zones(nullptr, &state_, &n);
    zones.onInitialize();
    // The state machine itself serves as both interfaces. The casts give its address as each of
    // the two base types, which may differ from one another.
    EXPECT_EQ(static_cast<vireo::gui::IGuiResultInterface*>(&zones.stateMachine()), n.published.first);
    EXPECT_EQ(static_cast<vireo::gui::IGuiAnnalisCrossInterface*>(&zones.stateMachine()), n.published.second);

    // The overlay switch is global, so its old value is kept and put back. That happens before the
    // ASSERT on the number of calls, which could otherwise leave the test with the switch still
    // turned on.
    const bool wasOn = (vireo::debugOptionWord(vireo::kDebugDrawWord) & z::kZoneStateOverlaySwitch) != 0;
    vireo::setDebugOptionBits(vireo::kDebugDrawWord, z::kZoneStateOverlaySwitch, false);
    zones.onDebugDraw();
    EXPECT_TRUE(n.calls.empty());
    vireo::setDebugOptionBits(vireo::kDebugDrawWord, z::kZoneStateOverlaySwitch, true);
    zones.stateMachine().setState(z::STATE_FIELD_IDLE);
    zones.onDebugDraw();
    vireo::setDebugOptionBits(vireo::kDebugDrawWord, z::kZoneStateOverlaySwitch, wasOn);
    ASSERT_EQ(1u, n.calls.size());
    // The text joins the state's name with the main script counter, for which the double answers
    // 7.
    EXPECT_EQ("debug STATE_FIELD_IDLE SCR<7>", n.calls[0]);
}

TEST_F(ZoneCreation, SheetReloadRefreshesSuccessionsNeighboursAndTheActionEffectSheet) {
    Neighbours n;
    z::ZoneInterface zones(nullptr, &state_, &n);
    // The records are never read; two separate variables just provide two different addresses to
    // compare.
    const int oldRecord = 0, newRecord = 0;
    z::ZoneStateMachine& machine = zones.stateMachine();
    // A record is stored together with its name, since the name is what finds it again after a
    // reload moves it. The second name is left out of the table on purpose.
    machine.setSuccessionRecord(z::STATE_FIELD_IDLE, &oldRecord, "suc_field_a");
    machine.setSuccessionRecord(64, &oldRecord, "suc_gone");
    state_.successions["suc_field_a"] = &newRecord;

    // Without "r_acteff" the effect subsystem is told there is none.
    zones.onDatasheetEvent();
    EXPECT_EQ(&newRecord, machine.getSuccessionRecord(z::STATE_FIELD_IDLE));
    EXPECT_EQ(nullptr, machine.getSuccessionRecord(64));  // its row went with the reload
    EXPECT_TRUE(n.called("reread"));
    EXPECT_EQ(nullptr, n.actionEffectSheet);

    const std::vector<std::uint8_t> bytes =
        kvq("sheet r_acteff\nversion 0xC5127E56\nfield iBaseNum\nfield sName0\n"
            "field sName1\nrow fx 1 a b\n");
    auto* copy = new std::uint8_t[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    DatasheetManager::instance()->addSheet(N("r_acteff"), FixedName{}, copy, std::uint32_t(bytes.size()),
                                           z::zoneAttributeSchema(), false);
    zones.onDatasheetEvent();
    // The neighbour must get the very sheet the manager holds, and not a null left over from the
    // first event.
    EXPECT_EQ(DatasheetManager::instance()->find(N("r_acteff")), n.actionEffectSheet);
    EXPECT_NE(nullptr, n.actionEffectSheet);
}

TEST_F(ZoneCreation, BackgroundSetListenerShowsTheSetUnlessKeptHidden) {
    Neighbours n;
    z::ZoneInterface zones(nullptr, &state_, &n);
    // Without loaders the request is refused and no listener is made.
    EXPECT_EQ(0u, zones.requestBackgroundSet("bg_town"));
    // The request is still passed on, with a null listener, and comes back as 0.
    EXPECT_EQ("bg set bg_town", n.calls.back());
    EXPECT_EQ(nullptr, n.bgListener);

    vireo::main::initScriptTaskIds(0);
    // Resets the task ids however the test ends. It is declared before the loader manager and so
    // destroyed after it, which keeps the ids in place for as long as the manager lives.
    struct TaskIds {
        ~TaskIds() { vireo::main::testing::resetScriptTaskIds(); }
    } taskIds;
    vireo::loader::AsyncLoaderManager loaders;
    n.loaders = &loaders;
    // The free size with no listener alive. Coming back to this number shows that a listener's
    // memory was returned; a smaller one shows that a listener is alive.
    const std::uint32_t heap = loaders.listenerHeapFreeBytes();
    // A refused request gives the listener's memory back.
    zones.requestBackgroundSet("bg_town");
    EXPECT_NE(nullptr, n.bgListener);
    EXPECT_EQ(heap, loaders.listenerHeapFreeBytes());

    n.bgTask = 9;
    for (const bool hidden : {false, true}) {
        n.calls.clear();
        // The flag is on the state machine and is set before the request, so the listener finds it
        // in place when it completes.
        zones.stateMachine().setBackgroundKeptHidden(hidden);
        EXPECT_EQ(9u, zones.requestBackgroundSet("bg_cave"));
        ASSERT_NE(nullptr, n.bgListener);
        EXPECT_LT(loaders.listenerHeapFreeBytes(), heap);
        // The loader thread's part: completion, then the listener goes back to the heap.
        n.bgListener->onComplete();
        n.bgListener->destroy();
        EXPECT_EQ(!hidden, n.called("show background")) << hidden;
        EXPECT_EQ(heap, loaders.listenerHeapFreeBytes());
    }
}

TEST_F(ZoneCreation, FieldReportsTakeTheGuardedPathAndRestartOrStopTheFieldScript) {
    Neighbours n;
    z::ZoneInterface zones(nullptr, &state_, &n);
    z::ZoneStateMachine& machine = zones.stateMachine();

    ASSERT_TRUE(zones.acquireFieldScriptContext());
    n.calls.clear();
    // Restarts the script: the held context is released before a new one is acquired, as the log's
    // order shows. The other way round would be refused, because just one may be held.
    zones.requestFieldInit();
    EXPECT_EQ(std::vector<std::string>({"release context", "context 2 384"}), n.calls);
    EXPECT_TRUE(zones.fieldScriptRunning());
    // The end of the field takes the script with it, so no idle method runs without a field.
    zones.notifyFieldUninitDone();
    EXPECT_FALSE(zones.fieldScriptRunning());

    // In a blocked state the field's and the battle's reports are refused and change nothing.
    machine.setState(z::STATE_FIELD_PAUSE);
    // The test refreshes the blocked mark after setState and confirms it before relying on it, and
    // does the same further down when it leaves the blocked set.
    machine.refreshBlocked();
    ASSERT_TRUE(machine.isBlocked());
    for (const z::ZoneTrigger trigger :
         {z::TRG_FIELD_INIT_DONE, z::TRG_BATTLE_INIT_DONE, z::TRG_BATTLE_UNINIT_REQ}) {
        // A new capture per trigger, so the failure line found below belongs to this trigger and
        // not to an earlier one.
        plat::os::testing::DebugOutputCapture capture;
        // Each trigger is sent through the interface method that carries it, since the refusal has
        // to reach the caller as false as well as the log.
        const bool taken = trigger == z::TRG_FIELD_INIT_DONE     ? zones.notifyFieldInitDone()
                           : trigger == z::TRG_BATTLE_INIT_DONE ? zones.requestBattleInitDone()
                                                                 : zones.requestBattleUninit();
        EXPECT_FALSE(taken);
        EXPECT_EQ(z::STATE_FIELD_PAUSE, machine.getStateValue());
        EXPECT_NE(std::string::npos, capture.Text().find(std::string("[ZoneState] trigger <") +
                                                         z::zoneTriggerName(trigger) + "> failed"))
            << capture.Text();
    }
    // Out of the blocked set the battle's report is taken.
    machine.setState(z::STATE_FIELD_IDLE);
    machine.refreshBlocked();
    EXPECT_TRUE(zones.requestBattleInitDone());
    EXPECT_EQ(z::STATE_BATTLE_IDLE, machine.getStateValue());
}

TEST_F(ZoneCreation, ScriptTaskIsDoneWhenNoneIsPendingOrTheLoaderFinishedIt) {
    Neighbours n;
    z::ZoneInterface zones(nullptr, &state_, &n);
    // No task has been handed to the state machine yet, and that counts as done, so a script that
    // waits without having started a load goes on.
    EXPECT_TRUE(zones.isScriptTaskDone());
    // The double gives this task the id 1 and reports it as pending until pendingTask is cleared.
    const std::uint32_t task = n.requestChrLoad(N("c_any"));
    zones.stateMachine().setPendingLoadTask(task);
    EXPECT_FALSE(zones.isScriptTaskDone());
    n.pendingTask = false;
    EXPECT_TRUE(zones.isScriptTaskDone());
}

}  // namespace

// The field's population: while the field is not ready the player and the NPCs run once per
// call; the teardown releases the population in its first step and waits on it in its second.
TEST_F(ZoneCreation, ThePlayerAndTheNpcsRunEveryCallWhileTheFieldGetsReady) {
    Neighbours n;
    // Keeps creation at step 29. The loop below counts the calls that end there and stops after
    // the third, with 40 calls as its limit.
    n.zoneReady = false;
    z::ZoneInterface zones(nullptr, &state_, &n);
    std::int32_t atReadyStep = 0;
    for (int calls = 0; calls < 40 && atReadyStep < 3; ++calls) {
        zones.createZone(110, 0, 0);
        if (zones.createStep() == 14) zones.stateMachine().setState(z::STATE_FIELD_IDLE);
        if (zones.createStep() == 29) ++atReadyStep;
    }
    ASSERT_EQ(3, atReadyStep);
    // Counts in the whole log, which is never cleared in this test, so the result is a running
    // total.
    const auto updates = [&n] {
        std::int32_t count = 0;
        for (const auto& c : n.calls) count += c == "player and npcs";
        return count;
    };
    EXPECT_EQ(3, updates());  // steps run on within a call: the one that reached step 29 ran it too
    // The call that finds the field ready still runs the player and the NPCs once before moving
    // on, which makes four updates for three waiting calls and one passing call.
    n.zoneReady = true;
    zones.createZone(110, 0, 0);
    EXPECT_EQ(4, updates());
    EXPECT_NE(29, zones.createStep());
    // Takes the zone down through the regular steps, with a limit so that a stuck teardown cannot
    // hang the test.
    for (int calls = 0; !zones.destroyZone(false) && calls < 60; ++calls) {
    }
}

TEST_F(ZoneCreation, TheTeardownReleasesTheFieldPopulationAndWaitsUntilItIsReleased) {
    Neighbours n;
    n.populationReleased = false;
    z::ZoneManager manager(110, 0, nullptr, &n);
    // One call makes the request and moves to step 1. The five calls after it find the population
    // still held and stay there.
    manager.teardown(false);
    EXPECT_TRUE(n.called("population release"));
    EXPECT_EQ(1, manager.teardownStep());
    for (int i = 0; i < 5; ++i) manager.teardown(false);
    EXPECT_EQ(1, manager.teardownStep());  // waits for the population
    n.populationReleased = true;
    manager.teardown(false);
    EXPECT_EQ(2, manager.teardownStep());
    for (int calls = 0; calls < 100 && !manager.teardown(false); ++calls) {
    }
    // The release is requested once, in the first step. Waiting and the later steps must not ask
    // for it again.
    std::int32_t releases = 0;
    for (const auto& c : n.calls) releases += c == "population release";
    EXPECT_EQ(1, releases);
}

namespace {
// Records the handles the zone's class list gives back, in order.
struct ClassOwnerDouble : z::IZoneResourceOwner {
    std::vector<int> released;
    void releaseZoneResource(void* handle) override { released.push_back(*static_cast<int*>(handle)); }
};
}  // namespace

TEST_F(ZoneCreation, TheClassListGivesItsHandlesBackAtTeardownInReverseOrderOfRegistration) {
    Neighbours n;
    // The handles and the owner stand outside the manager's block because the manager gives back
    // what it still holds when it is destroyed, and both must be alive then.
    int handles[5] = {10, 11, 12, 13, 14};
    ClassOwnerDouble owner;
    {
        z::ZoneManager manager(110, 0, nullptr, &n);
        // The numbers are taken as 0, 2, 1, so they are not simply filled in sequence. resource()
        // looks up by number: number 1 gives the third handle registered.
        manager.setResource(0, &handles[0], &owner);
        manager.setResource(2, &handles[1], &owner);
        manager.setResource(1, &handles[2], &owner);
        EXPECT_EQ(3, manager.resourceCount());
        EXPECT_EQ(&handles[2], manager.resource(1));
        // A second registration at a taken number gives the first handle back at once.
        manager.setResource(2, &handles[3], &owner);
        EXPECT_EQ(std::vector<int>{11}, owner.released);
        EXPECT_EQ(3, manager.resourceCount());
        int calls = 0;
        while (!manager.teardown(false) && calls < 100) ++calls;
        ASSERT_LT(calls, 100);
        // 11 came back when it was replaced; the teardown adds 13, 12 and 10. Afterwards the count
        // is 0 and the three numbers are empty, so a handle cannot be given back twice.
        EXPECT_EQ((std::vector<int>{11, 13, 12, 10}), owner.released);
        EXPECT_EQ(0, manager.resourceCount());
        for (int i = 0; i < 3; ++i) EXPECT_EQ(nullptr, manager.resource(i));
        // What teardown did not reach goes back with the manager.
        manager.setResource(7, &handles[4], &owner);
    }
    // 14 was registered after the teardown had finished, so it comes back when the block ends and
    // the manager is destroyed.
    EXPECT_EQ((std::vector<int>{11, 13, 12, 10, 14}), owner.released);
}

// The teardown lets the scene data sheet release the map's data one step a call and goes on
// only once it is released; the unloads come after it.
TEST_F(ZoneCreation, TheTeardownWaitsForTheSceneDataSheetsRelease) {
    Neighbours n;
    // With 4, the release answers "not finished" three times and "done" on the fourth call.
    n.releaseCallsLeft = 4;
    z::ZoneManager manager(110, 0, nullptr, &n);
    // Stops as soon as the manager stands at step 11, before that step has run, so all four
    // release calls are still to come.
    for (int calls = 0; calls < 40 && manager.teardownStep() != 11; ++calls) manager.teardown(false);
    ASSERT_EQ(11, manager.teardownStep());
    // Three calls bring the count from 4 to 1, and the step must not move. The fourth, after the
    // loop, reaches 0 and leads to step 12.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(0, manager.teardown(false));
        EXPECT_EQ(11, manager.teardownStep());
    }
    // While the map's data is still being released, the packs it may use must not have been
    // unloaded.
    EXPECT_FALSE(n.called("unload non-resident 0"));
    manager.teardown(false);
    EXPECT_EQ(12, manager.teardownStep());
    int calls = 0;
    while (!manager.teardown(false) && calls < 40) ++calls;
    ASSERT_LT(calls, 40);
    ASSERT_TRUE(n.called("unload non-resident 0"));
    EXPECT_LT(n.indexOf("scene data release"), n.indexOf("unload non-resident 0"));
}
