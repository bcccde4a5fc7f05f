// The zone's save sequence over the application's real creators and slot files: an automatic
// save, a slot save through the save screen, a save before a jump with a history the sheet does
// not know, and writes that fail (the device, a full or read-only folder, no screen). A failure
// is reported by the sequence and the slot on disk is the old one, whole.
#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/GameMain/zone/GameZoneServices.h>
#include <app/common/GameMain/zone/GameZoneStateServices.h>
#include <app/common/db/menu/DatabaseSave.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/main/SaveDataCreators.h>
#include <app/common/main/SaveScreenControl.h>
#include <app/common/io/Hid.h>
#include <app/common/zone/ZoneInterface.h>
#include <app/common/zone/ZoneServices.h>
#include <app/common/zone/ZoneStateMachine.h>
#include <plat/fs/File.h>
#include <plat/fs/Testing.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <util/lib_gf/SaveCipher.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/ThreadUtil.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../../main/SaveTestFiles.h"
#include "JavaTestSupport.h"

namespace vireo {
namespace {

namespace fst = plat::fs::testing;
using main::kSaveHeaderSize;

class Section : public Gf::SaveDataSerializer {
public:
    explicit Section(std::uint8_t fill) : value(24, fill) {}
    void serialize() override { write(value.data(), std::int32_t(value.size())); }
    void deserialize() override { read(value.data(), std::int32_t(value.size())); }
    std::uint32_t getVersion() override { return 1; }
    std::uint32_t getRevision() override { return 0; }
    std::int32_t getSizeEstimate() override { return std::int32_t(value.size()); }
    void getName(FixedName* out) override { *out = FixedName::fromText("rig"); }
    std::vector<std::uint8_t> value;
};

// The player at the save screen: saves into the new entry, or leaves without a choice.
class Screen : public main::SaveScreenControl {
public:
    main::SaveDataCreator* creator = nullptr;
    bool chooseNew = true;
    int opens = 0, reports = 0;
    bool lastReport = false;
    std::vector<std::string> messages;

    bool openSaveScreen(bool, std::int32_t, bool, std::int32_t) override {
        ++opens;
        open_ = true;
        if (chooseNew) creator->requestSaveNew();
        return true;
    }
    bool isSaveScreenOpen() override { return open_; }
    void reportSaveResult(bool ok) override {
        ++reports;
        lastReport = ok;
    }
    void closeSaveScreen() override { open_ = false; }
    void openSystemMessage(const char*, const char* text) override { messages.push_back(text); }
    // "window id" of each notice; it stands for the next noticeQueries questions about it.
    std::vector<std::string> notices;
    int noticeQueries = 0;
    bool openSystemNotice(const char* window, const char* id, const char*, const char*) override {
        notices.push_back(std::string(window) + " " + id);
        return true;
    }
    bool isSystemMessageOpen(const char* window) override {
        if (std::string(window) != "savenotice" || noticeQueries == 0) return false;
        return --noticeQueries, true;
    }
    void showAutoSaveIcon() override { icon.push_back("show"); }
    void hideAutoSaveIcon() override { icon.push_back("hide"); }
    std::vector<std::string> icon;  // the auto-save icon's requests, in order

private:
    bool open_ = false;
};

class GameZoneSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadUtil::initialize();
        initDebugLog();
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        main::setLanguage(0);
        main::markRegionSettingsReady();
        db::setCurrentSaveSlot(-1);
        db::setLastSaveSlot(-1);
        db::DatabasePartyManager::createInstance();
        main::QuickSaveDataCreator::setKeepWorldState(false);
        folder_ = std::string(temp_.Path()) + "/Brisklane/Hollinfall";
        // The game's creators come from its memory spaces, which a test does not start. Its
        // own are held aside and given back at the end, for the game to destroy.
        ownSlots_ = game_.GetSaveDataCreator();
        ownAuto_ = game_.GetAutoSaveDataCreator();
        testing::setAppGameSaveCreators(game_, &slots_, &auto_);
        slots_.setAutoCreator(&auto_);
        slots_.registerSerializer(&section_);
        auto_.registerSerializer(&section_);
        slots_.buildDigest(0);
        main::setSaveImageSize(auto_.getTotalSize());
        screen_.creator = &slots_;
        main::setSaveScreenControl(&screen_);
        // The title's flag: the game holds quick-save data, so the sequence saves.
        game_.SetFlags(AppGame::kFlagQuickSaveHeld, true);
    }
    void TearDown() override {
        main::setSaveScreenControl(nullptr);
        slots_.unregisterSerializer(&section_);
        auto_.unregisterSerializer(&section_);
        testing::setAppGameSaveCreators(game_, ownSlots_, ownAuto_);
        main::testing::resetRegionSettings();
        db::DatabasePartyManager::destroyInstance();
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
    }

    std::string slotPath(int slot) const {
        char name[32];
        std::snprintf(name, sizeof name, "/qorvex-%02d.dat", slot);
        return folder_ + name;
    }
    // The section's bytes as the slot file holds them; empty when the file is not a whole save.
    std::vector<std::uint8_t> savedSection(int slot) const {
        std::vector<std::uint8_t> file = readAll(slotPath(slot));
        if (file.size() <= std::size_t(kSaveHeaderSize)) return {};
        std::vector<std::uint8_t> image(file.begin() + kSaveHeaderSize, file.end());
        if (Gf::decipherSaveData(main::buildSaveKey(), image.data(), image.data(), std::int32_t(image.size())) < 0)
            return {};
        // One section: its 32-byte header, then its bytes.
        const std::size_t at = 32;
        if (image.size() < at + section_.value.size()) return {};
        return {image.begin() + at, image.begin() + at + section_.value.size()};
    }
    bool runSequence(zone::ZoneStateMachine& machine, const char* selected, std::int32_t pending) {
        for (int i = 0; i < 200; ++i)
            if (machine.saveBeforeJump(selected, 3, "dest", pending, 0)) return true;
        return false;
    }

    bool logWasOn_ = false;
    fst::TempFolder temp_;
    fst::UserFolderOverride user_{nullptr, temp_.Path()};
    std::string folder_;
    AppGame game_;
    main::SaveDataCreator* ownSlots_ = nullptr;
    main::AutoSaveDataCreator* ownAuto_ = nullptr;
    main::SaveDataCreator slots_;
    main::AutoSaveDataCreator auto_;
    Section section_{0x41};
    Screen screen_;
};

TEST_F(GameZoneSaveTest, TheSequenceWritesTheSlotItNamesOrReportsWhyNot) {
    struct Case {
        const char* what;
        const char* selected;
        std::int32_t pending;     // 1: through the save screen
        const char* history;      // the party's history name
        int slot;                 // the slot file the save writes (0: the screen's new entry)
        std::function<void(fst::FailureInjection&)> fault;
        bool noScreen;
        bool saved;
    } cases[] = {
        {"automatic save", "status", 0, "", main::kAutoSaveSlot, nullptr, false, true},
        {"slot save through the screen", "status", 1, "", 0, nullptr, false, true},
        {"save before a jump, a history the sheet does not know", "hist", 0, "h_xx_NA0001_a", main::kAutoSaveSlot, nullptr,
         false, true},
        {"the rename fails", "status", 0, "", main::kAutoSaveSlot,
         [](fst::FailureInjection& f) { f.Fail(fst::Operation::Rename, -1); }, false, false},
        {"a write stops short", "status", 0, "", main::kAutoSaveSlot,
         [](fst::FailureInjection& f) { f.Fail(fst::Operation::Write, -1); }, false, false},
        {"the folder is full", "status", 0, "", main::kAutoSaveSlot,
         [](fst::FailureInjection& f) { f.SetFreeSpace(100); }, false, false},
        {"the folder is read-only", "status", 0, "", main::kAutoSaveSlot,
         [](fst::FailureInjection& f) { f.Fail(fst::Operation::Open, -1, 0, ".tmp"); }, false, false},
        {"a slot save with no save screen", "status", 1, "", 0, nullptr, true, false},
    };
    std::uint8_t fill = 0x50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An automatic save first: the slot holds an older save a failure must leave whole,
        // and the screen's new entry is the smallest free number.
        section_.value.assign(section_.value.size(), 0x11);
        {
            GameZoneStateServices services(&game_);
            zone::ZoneStateMachine machine(&services);
            ASSERT_TRUE(runSequence(machine, "status", 0));
            ASSERT_EQ(machine.lastSaveFailure(), 0);
        }
        const int slot = c.slot;
        const std::vector<std::uint8_t> before = readAll(slotPath(slot));

        db::setPartyRecordName(FixedName::fromText(c.history));
        section_.value.assign(section_.value.size(), ++fill);
        GameZoneStateServices services(&game_);
        zone::ZoneStateMachine machine(&services);
        plat::os::testing::DebugOutputCapture capture;
        const int reportsBefore = screen_.reports;
        {
            fst::FailureInjection injection;
            if (c.fault) c.fault(injection);
            if (c.noScreen) main::setSaveScreenControl(nullptr);
            ASSERT_TRUE(runSequence(machine, c.selected, c.pending));
            main::setSaveScreenControl(&screen_);
        }
        EXPECT_FALSE(slots_.isBusy());
        EXPECT_FALSE(main::QuickSaveDataCreator::getKeepWorldState());
        if (c.saved) {
            EXPECT_EQ(machine.lastSaveFailure(), 0) << capture.Text();
            EXPECT_EQ(savedSection(slot), section_.value) << "the slot holds this save";
            if (c.pending != 0) {
                EXPECT_TRUE(screen_.lastReport);
            }
        } else {
            EXPECT_LT(machine.lastSaveFailure(), 0);
            EXPECT_NE(capture.Text().find("creator failed"), std::string::npos) << capture.Text();
            EXPECT_EQ(readAll(slotPath(slot)), before) << "the old slot is untouched";
            if (c.fault) {
                EXPECT_NE(capture.Text().find("the slot keeps its previous save"), std::string::npos)
                    << "one line says why";
            }
            if (c.pending != 0) {
                EXPECT_EQ(screen_.reports, reportsBefore) << "no screen, no result told";
            }
        }
        db::setPartyRecordName(FixedName{});
    }
}

// The pause's save while the game holds no save data (as after the debug hub's jump, which
// passes no title): the save flows' notice says it cannot be made, the sequence waits for it to
// go, and nothing is written.
TEST_F(GameZoneSaveTest, APausesSaveWithoutSaveDataShowsTheRefusalAndWritesNothing) {
    game_.SetFlags(AppGame::kFlagQuickSaveHeld, false);
    screen_.noticeQueries = 3;
    GameZoneStateServices services(&game_);
    zone::ZoneStateMachine machine(&services);
    ASSERT_TRUE(runSequence(machine, "", 1));
    EXPECT_EQ(screen_.notices, std::vector<std::string>{"savenotice $save_fail_02"});
    EXPECT_EQ(screen_.noticeQueries, 0) << "the sequence did not wait for the notice";
    EXPECT_EQ(screen_.opens, 0);
    EXPECT_FALSE(plat::fs::isFile(slotPath(main::kAutoSaveSlot).c_str()));
    EXPECT_LT(machine.lastSaveFailure(), 0);
}

// The save's two scripts, a javac-built class's method that answers at once.
const lang::java::ScriptRecord kSaved{"ZoneCallbacks", "saved", 0, {}, 0, {}};
const lang::java::ScriptRecord* saveScripts(const FixedName& id) {
    return id == FixedName::fromText("sys_save_0") || id == FixedName::fromText("sys_save_1") ? &kSaved : nullptr;
}

// The zone's save before a jump shows the auto-save icon around each of its two scripts, and
// the request the main thread serves a frame later reaches the save screen's control; the
// icon goes 3 s after the last script, not at once.
TEST_F(GameZoneSaveTest, TheSaveShowsTheIconAroundItsScriptsAndHidesItAfterwards) {
    ASSERT_NE(lang::java::test::loadFixture("zonecb", "ZoneCallbacks"), nullptr);
    struct Case {
        const char* what;
        lang::java::ScriptSheetLookup scripts;
        std::vector<std::string> icon;
    } cases[] = {
        {"no save scripts", nullptr, {}},
        {"both save scripts", saveScripts, {"show", "show"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lang::java::setScriptSheetLookup(c.scripts);
        screen_.icon.clear();
        GameZoneStateServices services(&game_);
        zone::ZoneStateMachine machine(&services);
        // Frame by frame, as the game runs them: the zone's step, then the main thread's icon.
        bool done = false;
        for (int i = 0; i < 200 && !done; ++i) {
            done = machine.saveBeforeJump("status", 3, "dest", 0, 0);
            slots_.updateAutoSaveIcon();
        }
        ASSERT_TRUE(done);
        EXPECT_EQ(machine.lastSaveFailure(), 0);
        EXPECT_EQ(savedSection(main::kAutoSaveSlot), section_.value) << "saved between the scripts";
        EXPECT_EQ(screen_.icon, c.icon);
        if (c.icon.empty()) continue;
        // The hide is served once its 3 s have passed (a generous deadline for a loaded machine).
        const std::uint32_t start = plat::os::milliseconds();
        while (screen_.icon.size() == c.icon.size() && plat::os::milliseconds() - start < 60000u) {
            slots_.updateAutoSaveIcon();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::vector<std::string> after = c.icon;
        after.push_back("hide");
        EXPECT_EQ(screen_.icon, after);
    }
    lang::java::test::restoreMachine();
}

TEST_F(GameZoneSaveTest, WithoutCreatorsTheStepsFailAndTheOwnersAnswerAbsent) {
    GameZoneStateServices none(nullptr);
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_EQ(none.autoSaveStep(), -1);
    EXPECT_EQ(none.slotSaveStep(), -1);
    EXPECT_NE(capture.Text().find("no automatic-save creator"), std::string::npos);
    none.setSlotSaveBusy(true);  // nothing to mark, and no crash
    EXPECT_FALSE(none.zoneSlotExists(0));
    std::int32_t zone = -1;
    EXPECT_FALSE(none.destinationZone("h_xx_NA0001_a", &zone));
    EXPECT_TRUE(none.historySavable("")) << "no history chosen saves as it stands";
    EXPECT_TRUE(none.historySavable("h_xx_NA0001_a")) << "nor does a history the sheet does not know";

    // The zone's own default is a failure too: a missing creator never passes for a save.
    zone::ZoneStateServices base;
    EXPECT_LT(base.autoSaveStep(), 0);
    EXPECT_LT(base.slotSaveStep(), 0);

    GameZoneStateServices services(&game_);
    services.setSlotSaveBusy(true);
    EXPECT_TRUE(slots_.isBusy());
    services.setSlotSaveBusy(false);
    services.setKeepWorldState(true);
    EXPECT_TRUE(main::QuickSaveDataCreator::getKeepWorldState());
    services.setKeepWorldState(false);
    db::setPartyRecordName(FixedName::fromText("h_xx_NA0002_b"));
    EXPECT_STREQ(services.partyRecordName(), "h_xx_NA0002_b");
    db::setPartyRecordName(FixedName{});
    EXPECT_STREQ(services.partyRecordName(), "");
}

// A section of the world state, which the world-state-only load reads.
class WorldSection : public Section {
public:
    explicit WorldSection(std::uint8_t fill) : Section(fill) {}
    std::int32_t isWorldState() override { return 1; }
    void getName(FixedName* out) override { *out = FixedName::fromText("rigworld"); }
};

// The zone's save manager over the automatic creator and the automatic slot of the current
// slot: the application save loads every section back, the manual load reads the slot and
// holds its image without touching a section, the load flag makes the next load keep to the
// world state (and the load clears it), and a slot gone fails the load.
TEST_F(GameZoneSaveTest, TheZonesSaveManagerLoadsTheAutomaticSlotWholeReadOnlyOrItsWorldStateOnly) {
    WorldSection world(0x10);
    struct Joined {
        main::SaveDataCreator& slots;
        main::AutoSaveDataCreator& automatic;
        WorldSection& world;
        Joined(main::SaveDataCreator& s, main::AutoSaveDataCreator& a, WorldSection& w) : slots(s), automatic(a), world(w) {
            slots.registerSerializer(&world);
            automatic.registerSerializer(&world);
            slots.buildDigest(0);
            main::setSaveImageSize(automatic.getTotalSize());
        }
        ~Joined() {
            slots.unregisterSerializer(&world);
            automatic.unregisterSerializer(&world);
            slots.buildDigest(0);
            main::setSaveImageSize(automatic.getTotalSize());
        }
    } joined(slots_, auto_, world);

    section_.value.assign(section_.value.size(), 0x2C);
    world.value.assign(world.value.size(), 0x3D);
    {
        GameZoneStateServices services(&game_);
        zone::ZoneStateMachine machine(&services);
        ASSERT_TRUE(runSequence(machine, "status", 0));
        ASSERT_EQ(machine.lastSaveFailure(), 0);
    }
    ASSERT_EQ(db::getCurrentSaveSlot(), main::kAutoSaveSlot);
    GameZoneServices zones(&game_);
    auto run = [](const std::function<std::int32_t()>& step) {
        for (int i = 0; i < 2000; ++i)
            if (const std::int32_t answer = step()) return answer;
        return 0;
    };
    const std::vector<std::uint8_t> saved(24, 0x2C), savedWorld(24, 0x3D), changed(24, 0x61);
    auto change = [&] { section_.value = world.value = changed; };

    change();
    EXPECT_EQ(run([&] { return zones.loadApplicationSave(); }), 1);
    EXPECT_EQ(section_.value, saved) << "the application save's load reads every section back";
    EXPECT_EQ(world.value, savedWorld);

    change();
    EXPECT_GT(run([&] { return zones.saveManagerManualLoad(); }), 0);
    EXPECT_EQ(section_.value, changed) << "the manual load reads no section";
    EXPECT_EQ(world.value, changed);
    EXPECT_NE(auto_.getHeldImage(), nullptr) << "its image is held for the saves that keep the world state";

    zones.setSaveManagerLoadFlag();
    EXPECT_EQ(auto_.worldStateOnly, 1);
    EXPECT_EQ(run([&] { return zones.saveManagerLoad(); }), 1);
    EXPECT_EQ(world.value, savedWorld) << "the world-state-only load reads the world state";
    EXPECT_EQ(section_.value, changed) << "and nothing else";
    EXPECT_EQ(auto_.worldStateOnly, 0) << "the load clears the flag";
    zones.setSaveManagerLoadFlag();
    zones.resetSaveManager();
    EXPECT_EQ(auto_.worldStateOnly, 0);
    change();
    EXPECT_EQ(run([&] { return zones.saveManagerLoad(); }), 1);
    EXPECT_EQ(section_.value, saved) << "without the flag the load is whole";

    ASSERT_TRUE(std::filesystem::remove(slotPath(main::kAutoSaveSlot)));
    change();
    EXPECT_LT(run([&] { return zones.loadApplicationSave(); }), 0);
    EXPECT_EQ(section_.value, changed) << "nothing is read from a slot that is gone";

    // Without the application the zone is made without a quick save: each load fails.
    GameZoneServices none(nullptr);
    EXPECT_EQ(none.loadApplicationSave(), -1);
    EXPECT_EQ(none.saveManagerLoad(), -1);
    EXPECT_EQ(none.saveManagerManualLoad(), -1);
}

// The pause that leads to the save: the first pad's Start reaches the zone's input step.
TEST(GameZoneInputTest, StartOnTheFirstPadPausesTheField) {
    struct MainThread : zone::ZoneStateServices {
        bool isMainThread() override { return true; }
        // The field's camera is the scene's: a pause may be asked for.
        bool sceneCameraEnabled() override { return true; }
    } state;
    ThreadUtil::initialize();
    zone::ZoneServices services;
    zone::ZoneInterface zones(nullptr, &state, &services);
    zones.stateMachine().setState(zone::STATE_FIELD_IDLE);
    runZoneInputStep(&zones, 100000);  // nothing without an input hub
    EXPECT_EQ(zones.stateMachine().getStateValue(), zone::STATE_FIELD_IDLE);
    io::Hid hid;
    io::PadState pad;
    hid.pads[0] = &pad;
    io::setHid(&hid);
    runZoneInputStep(&zones, 100000);  // no button held
    EXPECT_EQ(zones.stateMachine().getStateValue(), zone::STATE_FIELD_IDLE);
    pad.buttons = io::pad::kCenterButtonRight;
    runZoneInputStep(&zones, 100000);
    EXPECT_EQ(zones.stateMachine().getStateValue(), zone::STATE_FIELD_PAUSE_WAIT);
    runZoneInputStep(nullptr, 100000);  // no zone: nothing, and no crash
    io::setHid(nullptr);
    hid.pads[0] = nullptr;
}

}  // namespace
}  // namespace vireo
