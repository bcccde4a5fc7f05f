// Field battle music over sheets written with vireo-pack's sheet writer and a recording music
// sound: the timetable builder and its normaliser, the window search around midnight, the area
// by attribute, the scene's own music, the fanfare name with its dictionary fallback, the
// one-battle result suppression, the Durask layer and the suspend section.
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldBGMBattleManager.h>
#include <app/common/field/FieldBGMPriorityManager.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldLayerLink.h>
#include <app/common/field/FieldTimeWindows.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/field/TimeTableNormalizer.h>
#include <gtest/gtest.h>
#include <plat/os/Process.h>
#include <util/lib_gf/FileIdProbe.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "KvqWriter.h"

namespace vireo::field {
namespace {

FixedName n(const char* text) { return FixedName::fromText(text); }
// The length is bounded by kSize, so a name that fills every character without a terminator still
// converts without reading past the array.
std::string str(const FixedName& name) { return std::string(name.chars, strnlen(name.chars, FixedName::kSize)); }
constexpr std::int64_t kHour = Gf::WorldTime::kTicksPerHour;

// Music and banks: every bank loads at once, plays are recorded.
class InstantSound : public FieldBgmSound {
public:
    bool isLoaded(const FixedName&) override { return true; }
    void play(const FixedName& name, float fade, float) override {
        // The fade is cut to three characters, not rounded: 0.97 prints as 0.970000 and is
        // recorded as 0.9. Expected strings in the tests must use the cut form.
        calls.push_back("play " + str(name) + " " + std::to_string(fade).substr(0, 3));
    }
    void stop(const FixedName& name, float fade) override {
        calls.push_back("stop " + str(name) + " " + std::to_string(fade).substr(0, 3));
    }
    void pause(const FixedName& name, float) override { calls.push_back("pause " + str(name)); }
    void resume(const FixedName& name, float) override { calls.push_back("resume " + str(name)); }
    FixedName currentBgm() override { return FixedName{}; }
    float currentVolume() override { return 1.0f; }
    void setCurrentVolume(float, float) override {}
    std::int32_t requestBank(const FixedName&, const FixedName&, std::int32_t, bool) override { return 1; }
    std::int32_t loadedBanks(const FixedName&, FixedName*, std::int32_t) override { return 0; }
    std::vector<std::string> calls;
};

// A window of the schedule rows: music, start and end "hh:mm".
struct Window {
    const char* music;
    int startHour, startMinute, endHour, endMinute;
};

// Builds one text row of r_bgm_schedule. Window k puts its four numbers where entries 4k to 4k+3
// of kTimeWindowTable say, so the test packs times through the same table as the code it includes.
// Nothing is masked: a value wider than its field would spill into its neighbour, and more windows
// than the table covers would index past its end.
std::string scheduleRow(const char* key, const char* own, const std::vector<Window>& windows, std::uint32_t flags = 0,
                        const char* battle = "", const char* battleDeathZone = "") {
    std::uint32_t words[6] = {};
    // The flags go in first, and the times are then combined with OR, so a time field sharing this
    // word leaves them intact.
    words[1] = flags;
    std::string row = std::string("keyed ") + key + " sName=" + own;
    // An empty battle name leaves the field out of the row altogether, which is how a test
    // describes a schedule without a battle row of its own.
    if (battle[0] != '\0') row += std::string(" sBattle=") + battle;
    if (battleDeathZone[0] != '\0') row += std::string(" sBattleDeathZone=") + battleDeathZone;
    for (std::size_t k = 0; k < windows.size(); ++k) {
        const int values[4] = {windows[k].startHour, windows[k].startMinute, windows[k].endHour, windows[k].endMinute};
        for (int i = 0; i < 4; ++i) {
            const TimeWindowField f = kTimeWindowTable[4 * k + i];
            words[f.word] |= std::uint32_t(values[i]) << f.shift;
        }
        row += " sWindow" + std::to_string(k) + "=" + windows[k].music;
    }
    // Word numbers start at 1 while the field names start at 0, so words[1], which holds the
    // flags, is written as u32Times0 and words[5] as u32Times4. Word 0 is never written.
    for (int w = 1; w < 6; ++w) row += " u32Times" + std::to_string(w - 1) + "=" + std::to_string(words[w]);
    return row + "\n";
}

std::string demoHeader(const char* sheet) {
    // The demo sheet's own field lines: the layout the game reads is the one the demo writes.
    std::ifstream in(std::string(DEMO_SHEETS) + "/" + sheet + ".txt");
    std::string line, text;
    while (std::getline(in, line))
        if (line.rfind("sheet ", 0) == 0 || line.rfind("field ", 0) == 0) text += line + "\n";
    return text;
}

// Takes a sheet from text to the registered binary form: parse, build, look up the schema by sheet
// name, then add. The ASSERT macros return from this function alone, so after a failure here the
// calling test is marked failed but keeps running.
void addSheet(const char* name, const std::string& text) {
    pack::KvqSheet sheet;
    std::string error;
    ASSERT_TRUE(pack::parseKvqText(text, &sheet, &error)) << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << error;
    const ds::ResidentSchema* schema = ds::findResidentSchema(name);
    ASSERT_NE(schema, nullptr);
    // The image is copied to the heap because the vector's storage is freed when this function
    // returns.
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    ASSERT_EQ(0, ds::DatasheetManager::instance()->addSheet(n(name), FixedName{}, package, std::uint32_t(bytes.size()),
                                                            schema->schema(), false));
}

// Serves the rows of r_soundfdic from a plain list. Other sheets report -1 rows and refuse each
// read, and numbers start at 1, so row 0 gets number 1.
class SoundDictionary : public IFileIdServices {
public:
    std::int32_t sheetRowCount(const char* sheet) override {
        return std::strcmp(sheet, "r_soundfdic") == 0 ? std::int32_t(rows.size()) : -1;
    }
    bool sheetRow(const char* sheet, std::int32_t row, FileIdSheetRow* out) override {
        if (std::strcmp(sheet, "r_soundfdic") != 0 || row < 0 || row >= std::int32_t(rows.size())) return false;
        out->name = n(rows[std::size_t(row)].c_str());
        out->number = std::uint32_t(row + 1);
        out->text = nullptr;
        return true;
    }
    std::vector<std::string> rows;  // in sort-key order
};

// Read by the equipment hook at the moment of the call, so a test changes the worn equipment
// simply by assigning this. TearDown empties it for the next test.
FixedName gEquipment{};
float globalFloat(std::int32_t entry) { return float(entry) / 100.0f; }  // 0.97 for entry 97

// Each test gets a new sheet manager, field root and world timer, with the sound, the dictionary
// and two host hooks replaced. A test first calls sheets(), which creates the battle manager, then
// sets the place and hour and drives the manager directly.
class BattleMusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        // Several tests read the printed messages, so the log is forced on here. The earlier state
        // is kept and put back in TearDown.
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        ds::DatasheetManager::createInstance();
        root_ = FieldInterface::create();
        setFieldBgmSound(&sound_);
        hooksWere_ = api::fieldHostHooks();
        // The whole hook set is copied before two entries are replaced, so the remaining hooks
        // keep working as they did.
        api::FieldHostHooks hooks = hooksWere_;
        hooks.fieldGlobalFloat = &globalFloat;
        hooks.currentStyleEquipmentName = [] { return gEquipment; };
        api::setFieldHostHooks(hooks);
        FileIdProbe::initSoundLookupLock();
        // This only connects the dictionary. Its rows are still empty here, so a test that needs a
        // lookup fills them and then calls buildSoundDictionary itself.
        FileIdProbe::setServices(&dictionary_);
        FieldWorldTimerManager::instance().reset();
        capture_.Clear();
    }
    void TearDown() override {
        // The battle manager goes first, while the priority manager, the sheets and the field root
        // it was set up with still exist. The layers are released next, while the recording sound
        // is still installed.
        battle_.reset();
        priority_.releaseAll();
        FileIdProbe::clearTables();
        FileIdProbe::setServices(nullptr);
        api::setFieldHostHooks(hooksWere_);
        setFieldBgmSound(nullptr);
        FieldInterface::destroy();
        ds::DatasheetManager::destroyInstance();
        FieldWorldTimerManager::instance().reset();
        gEquipment = FixedName{};
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
    }
    // Returns what was printed since the last call and empties the buffer. Tests also call it and
    // ignore the result, to drop earlier output before the step they check.
    std::string printed() {
        std::string text = capture_.Text();
        capture_.Clear();
        return text;
    }
    // Sheets: areas (key, schedule, attribute + 1) and schedule rows.
    void sheets(const std::vector<std::array<std::string, 3>>& areas, const std::string& schedules) {
        std::string text = demoHeader("r_bgm_area");
        for (const auto& a : areas) text += "keyed " + a[0] + " sSchedule=" + a[1] + " iWord2=" + a[2] + "\n";
        addSheet("r_bgm_area", text);
        addSheet("r_bgm_schedule", demoHeader("r_bgm_schedule") + schedules);
        battle_ = std::make_unique<FieldBGMBattleManager>(priority_);
        battle_->init();
    }
    // Uses the same one-based numbers as the area rows, so standIn(2) selects the area written
    // with "2", which is index 1 in the two-area tests.
    void standIn(std::int32_t attribute) {
        PlayerController::getInstance()->setAreaAttribute(PlayerController::kAreaBgm, attribute);
    }
    void at(int hour) { FieldWorldTimerManager::instance().setTime(WorldTime(hour * kHour)); }
    // Prints a timetable as "hour:music " for each point, in stored order. The division drops
    // minutes, so 6:30 would also print as 6; the windows compared this way all fall on whole
    // hours.
    std::string table(const FieldBGMBattleAreaManager& area) const {
        std::string out;
        for (std::uint32_t i = 0; i < area.m_tableCount; ++i)
            out += std::to_string(area.m_table[i].time / kHour) + ":" + str(area.m_table[i].music) + " ";
        return out;
    }

    InstantSound sound_;
    SoundDictionary dictionary_;
    FieldBGMPriorityManager priority_;
    // Declared after priority_, which it is constructed with, so members destroyed in reverse
    // order also end the battle manager first.
    std::unique_ptr<FieldBGMBattleManager> battle_;
    FieldInterface* root_ = nullptr;
    api::FieldHostHooks hooksWere_{};
    bool logWasOn_ = false;
    plat::os::testing::DebugOutputCapture capture_;
};

// All cases share one pair of sheets, area i holding case i. The row's own music x fills the time
// outside the windows. With a from 6 to 12 and b from 12 to 18, the end of a and the start of b
// meet at 12 and only the start remains, giving 6:a 12:b 18:x. A window from 22 to 2 is sorted by
// time to 2:x 22:n, and the hours before 2 belong to the last point of the day.
TEST_F(BattleMusicTest, TimetablesFollowTheWindowsAndTheNormaliser) {
    struct Case {
        const char* label;
        std::vector<Window> windows;
        const char* expected;
    } cases[] = {
        {"no window", {}, "0:x "},
        {"a then b", {{"a", 6, 0, 12, 0}, {"b", 12, 0, 18, 0}}, "6:a 12:b 18:x "},
        // Equal start and end: the start stays.
        {"empty window", {{"a", 9, 0, 9, 0}}, "9:a "},
        {"over midnight", {{"n", 22, 0, 2, 0}}, "2:x 22:n "},
        // Two windows ending one after the other: the later end goes.
        {"nested ends", {{"a", 6, 0, 12, 0}, {"b", 8, 0, 10, 0}}, "6:a 8:b 10:x "},
    };
    std::string rows;
    std::vector<std::array<std::string, 3>> areas;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string key = "s" + std::to_string(i);
        rows += scheduleRow(key.c_str(), "x", cases[i].windows);
        // The attribute is written as i + 1 so that the area reads back as i, which is checked
        // below.
        areas.push_back({"area" + std::to_string(i), key, std::to_string(i + 1)});
    }
    sheets(areas, rows);
    // Stops the test here if an area is missing, since the loop below indexes m_areas by case
    // number.
    ASSERT_EQ(battle_->m_areaCount, std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const FieldBGMBattleAreaManager& area = battle_->m_areas[i];
        EXPECT_EQ(table(area), cases[i].expected) << cases[i].label;
        EXPECT_EQ(area.m_attributeId, std::int32_t(i)) << cases[i].label;
        EXPECT_EQ(str(area.m_areaKey), "area" + std::to_string(i));
        // After normalising, even the points made from a window's end count as starts, because
        // they begin the row's own music.
        for (std::uint32_t p = 0; p < area.m_tableCount; ++p) EXPECT_EQ(area.m_table[p].windowStart, 1);
    }
}

// The timetable is 6:a 12:b 18:x. At 3 o'clock no point has passed yet, so the current one is the
// last of the day, 18:x, and the next is 6:a. A point applies from its exact tick: one tick before
// 12 still gives a, 12 gives b. Whole days are dropped, so five days and 13 hours is searched as
// 13.
TEST_F(BattleMusicTest, TheWindowSearchWrapsAroundTheDay) {
    sheets({{"area", "s", "1"}}, scheduleRow("s", "x", {{"a", 6, 0, 12, 0}, {"b", 12, 0, 18, 0}}));
    const FieldBGMBattleAreaManager& area = battle_->m_areas[0];
    struct Case {
        std::int64_t time;
        const char* current;
        const char* next;
    } cases[] = {
        {3 * kHour, "x", "a"},       {6 * kHour, "a", "b"},          {12 * kHour - 1, "a", "b"},
        {12 * kHour, "b", "x"},      {23 * kHour, "x", "a"},         {5 * 24 * kHour + 13 * kHour, "b", "x"},
    };
    for (const Case& c : cases) {
        const BgmChangePoint* current = nullptr;
        const BgmChangePoint* next = nullptr;
        area.findWindow(WorldTime(c.time), &current, &next);
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(str(current->music), c.current) << c.time;
        EXPECT_EQ(str(next->music), c.next) << c.time;
    }
}

TEST_F(BattleMusicTest, TheAreaFollowsTheAttributeAndAnUnknownOneIsReported) {
    sheets({{"one", "s1", "1"}, {"two", "s2", "2"}},
           scheduleRow("s1", "x1", {{"day1", 6, 0, 18, 0}}) + scheduleRow("s2", "x2", {}));
    at(8);
    standIn(2);
    battle_->updateArea();
    EXPECT_EQ(battle_->m_currentArea, 1u);
    // Schedule s2 has no windows, so its own music x2 holds at any hour. Area one at 8 o'clock is
    // inside day1 instead.
    EXPECT_EQ(str(battle_->m_bgm[0]), "x2");
    standIn(1);
    battle_->updateArea();
    EXPECT_EQ(str(battle_->m_bgm[0]), "day1");
    // Empties the log so that the message found below must come from the update with attribute 7,
    // which matches neither row.
    printed();
    standIn(7);
    battle_->updateArea();
    EXPECT_EQ(battle_->m_currentArea, 0u);
    EXPECT_NE(printed().find("フィールドのBGMアトリビュートID(7)がおかしいですよ。"), std::string::npos);
}

// Row main names bt as its battle row. The area remembers main as its current schedule, but takes
// its timetable, its default music and its flags from bt. Main has flag bit 0 set and bt has none,
// which is why linkFlag(0) is false.
TEST_F(BattleMusicTest, TheBattleRowAndAMissingScheduleAreReadAsTheSheetsSay) {
    sheets({{"a", "main", "1"}, {"b", "nowhere", "2"}},
           scheduleRow("main", "field_x", {{"field_day", 6, 0, 18, 0}}, 1, "bt") +
               scheduleRow("bt", "bt_x", {{"bt_day", 6, 0, 18, 0}}));
    const FieldBGMBattleAreaManager& a = battle_->m_areas[0];
    EXPECT_EQ(str(a.m_currentSchedule), "main");
    EXPECT_EQ(str(a.m_scheduleName), "bt_x");
    EXPECT_EQ(table(a), "6:bt_day 18:bt_x ");
    // No battle death-zone row: the row itself.
    EXPECT_EQ(str(a.m_deathZoneScheduleName), "field_x");
    EXPECT_EQ(std::string(a.linkName().chars), "a");
    EXPECT_EQ(a.linkKind(), 5);
    EXPECT_FALSE(a.linkFlag(0));  // the flags come from the battle row
    // An area whose schedule is not in the sheet still takes its place in the list, with an empty
    // timetable.
    EXPECT_EQ(battle_->m_areas[1].m_tableCount, 0u);
}

TEST_F(BattleMusicTest, ChangeDayMembershipFollowsTheRowFlags) {
    // The member count is shared by everything that joins the link, so the test compares with the
    // count before its own area exists instead of with zero.
    const std::int32_t before = LayerLink::memberCount(LayerLink::kChangeDay);
    // Flags 3 set bits 0 and 1, which joins both the day change and the six-hour change. Bit 2
    // stays clear, as linkFlag(2) confirms.
    sheets({{"a", "main", "1"}}, scheduleRow("main", "x", {}, 3));
    EXPECT_EQ(LayerLink::memberCount(LayerLink::kChangeDay), before + 1);
    EXPECT_TRUE(battle_->m_areas[0].isJoined(LayerLink::kChange6Hour));
    EXPECT_FALSE(battle_->m_areas[0].linkFlag(2));
    // Destroying the manager must take its areas out of the link, or the link would keep members
    // that no longer exist.
    battle_.reset();
    EXPECT_EQ(LayerLink::memberCount(LayerLink::kChangeDay), before);
}

TEST_F(BattleMusicTest, TheScenesOwnMusicReplacesTheSlotsAndPlaysOnTheBattleLayer) {
    sheets({{"a", "main", "1"}}, scheduleRow("main", "area_music", {}));
    std::string scene = "sheet r_bt_scene\n";
    // The field lines come from the schema's own list, so the sheet follows the schema if fields
    // are added.
    for (const char* f : ds::schema::kBtSceneFields) scene += std::string("field ") + f + "\n";
    scene += "keyed btsc00012 s8BtlBgm0=scene_music s8BtlBgm1=scene_second\nkeyed btsc00013 sDebugStr=plain\n";
    addSheet("r_bt_scene", scene);
    standIn(1);
    // The number is padded to five digits to form the row key, so 13 reads btsc00013. That row
    // names no music, so slot 0 keeps the area's music and slot 1 stays empty. Scene 12 then fills
    // both slots from its row.
    battle_->setBattleScene(13);
    EXPECT_EQ(str(battle_->m_bgm[0]), "area_music");
    EXPECT_EQ(str(battle_->m_bgm[1]), "");
    battle_->setBattleScene(12);
    EXPECT_EQ(str(battle_->m_bgm[0]), "scene_music");
    EXPECT_EQ(str(battle_->m_bgm[1]), "scene_second");
    battle_->playSlot(0);
    EXPECT_EQ(battle_->m_battleBgmPlaying, 1);
    EXPECT_EQ(str(priority_.m_layers[1].getActiveRequest()), "scene_music");
    EXPECT_EQ(priority_.m_layers[1].getState(), FieldBGMLayer::PLAYING);  // the bank is there at once
}

TEST_F(BattleMusicTest, AWindowChangeDuringBattleRequestsTheNewMusic) {
    sheets({{"a", "main", "1"}}, scheduleRow("main", "x", {{"a", 6, 0, 12, 0}, {"b", 12, 0, 18, 0}}));
    standIn(1);
    // The test never moves the field timer past 11. The later hours reach the manager only as
    // arguments of onAlarm.
    at(11);
    battle_->updateArea();
    EXPECT_EQ(str(battle_->m_bgm[0]), "a");
    battle_->onAlarm(WorldTime(12 * kHour));  // not in battle: the slot only
    EXPECT_EQ(priority_.m_layers[1].getActiveRequest(), FixedName{});
    battle_->playSlot(0);
    // With slot 0 playing, an alarm reaches the layer as well as the slot, and the priority update
    // that follows leaves b as the active request.
    battle_->onAlarm(WorldTime(13 * kHour));
    priority_.update(300000);
    EXPECT_EQ(str(priority_.m_layers[1].getActiveRequest()), "b");
}

TEST_F(BattleMusicTest, SlotZeroIsNotRequestedWhileTheBattleLayerIsHeldYetCountsAsPlaying) {
    sheets({{"a", "main", "1"}}, scheduleRow("main", "area_music", {}));
    standIn(1);
    battle_->updateArea();
    // Held is set by hand after updateArea has filled slot 0, so the missing request comes from
    // the hold and not from an empty slot.
    priority_.m_layers[1].m_held = 1;
    battle_->playSlot(0);
    EXPECT_EQ(battle_->m_battleBgmPlaying, 1);
    EXPECT_EQ(priority_.m_layers[1].getActiveRequest(), FixedName{});
}

TEST_F(BattleMusicTest, TheFanfareComesFromTheEquipmentWhenTheDictionaryKnowsIt) {
    dictionary_.rows = {"mubrand_fanfa"};
    // The table is built from the rows as they stand now, so they have to be filled before this
    // call and the call has to come before the first fanfare.
    FileIdProbe::buildSoundDictionary();
    sheets({{"a", "main", "1"}}, scheduleRow("main", "x", {}));
    standIn(1);
    battle_->updateArea();
    struct Case {
        const char* equipment;
        const char* expected;
    } cases[] = {{"wp01_brand", "mubrand_fanfa"}, {"wp01_axe", "music_Fanfa_VG"}, {"wp01", "music_Fanfa_VG"},
                   // A long equipment name gives a name cut to 15 characters, unknown here.
                   {"wp01_verylongname", "music_Fanfa_VG"}};
    for (const Case& c : cases) {
        // The equipment changes after updateArea, so playSlot(2) has to work out the name anew.
        // From wp01_brand it takes the part after the underscore and asks for mubrand_fanfa;
        // without an underscore, or with a name the dictionary lacks, it uses music_Fanfa_VG.
        gEquipment = n(c.equipment);
        // Set to 1 beforehand so that the 0 checked below shows that playing the result slot
        // clears it.
        battle_->m_battleBgmPlaying = 1;
        battle_->playSlot(2);
        EXPECT_EQ(str(priority_.m_layers[1].getActiveRequest()), c.expected) << c.equipment;
        EXPECT_EQ(battle_->m_battleBgmPlaying, 0);
        // Layer 1 is emptied between cases, so a fanfare left from the previous case cannot
        // satisfy the next check.
        priority_.releaseAll();
        priority_.reset();
    }
}

TEST_F(BattleMusicTest, ASuppressedResultLastsOneBattle) {
    sheets({{"a", "main", "1"}}, scheduleRow("main", "x", {}));
    standIn(1);
    battle_->updateArea();
    EXPECT_EQ(str(battle_->m_bgm[2]), "music_Fanfa_VG");
    battle_->setResultBgmEnabled(0);
    battle_->playSlot(2);
    EXPECT_EQ(priority_.m_layers[1].getActiveRequest(), FixedName{});  // no fanfare
    // The end of battle switches the result music back on, so a suppression never carries into the
    // next battle.
    battle_->endBattleBgm();
    EXPECT_EQ(battle_->m_resultBgmEnabled, 1u);
    // A second init must leave the count at 1; reading the area sheet again would append the same
    // area twice.
    battle_->init();
    EXPECT_EQ(battle_->m_areaCount, 1u);  // read once
}

TEST_F(BattleMusicTest, TheDuraskLayerPlaysOnLayerZeroWithoutPausingTheBattle) {
    sheets({{"a", "main", "1"}}, scheduleRow("main", "x", {}));
    standIn(1);
    battle_->updateArea();
    battle_->playSlot(0);
    priority_.update(300000);
    ASSERT_EQ(priority_.m_layers[1].getState(), FieldBGMLayer::PLAYING);
    // Forgets the calls that started the battle music, so the scan below covers only what the
    // Durask music caused.
    sound_.calls.clear();
    playDuraskBgm(priority_);
    priority_.update(300000);
    EXPECT_EQ(str(priority_.m_layers[0].getActiveRequest()), "music_Dhurat");
    EXPECT_EQ(priority_.m_layers[0].getState(), FieldBGMLayer::PLAYING);
    EXPECT_EQ(priority_.m_layers[1].getState(), FieldBGMLayer::PLAYING);
    for (const std::string& call : sound_.calls) EXPECT_EQ(call.rfind("pause", 0), std::string::npos) << call;
    EXPECT_NE(std::find(sound_.calls.begin(), sound_.calls.end(), "play music_Dhurat 0.9"), sound_.calls.end());
    // The end of battle stops the Durask music first.
    battle_->endBattleBgm();
    EXPECT_EQ(battle_->m_battleBgmPlaying, 0);
    // The layer leaves PLAYING within endBattleBgm itself, with no priority update in between.
    EXPECT_NE(priority_.m_layers[0].getState(), FieldBGMLayer::PLAYING);
}

TEST_F(BattleMusicTest, TheSuspendSectionRoundTripsAndADamagedOneChangesNothing) {
    const std::string rows = scheduleRow("s1", "x1", {}) + scheduleRow("s2", "x2", {{"late", 20, 0, 22, 0}});
    sheets({{"one", "s1", "1"}, {"two", "s1", "2"}}, rows);
    // Moves area two from its sheet schedule s1 to s2, so the saved bytes differ from what init
    // reads and a restore can be told from a fresh load.
    battle_->setupArea(n("s2"), *battle_->findAreaByKey(n("two")));
    std::uint8_t bytes[FieldBGMBattleManager::kSuspendSize];
    battle_->writeSuspendBytes(bytes);

    FieldBGMBattleManager other(priority_);
    other.init();
    EXPECT_EQ(str(other.m_areas[1].m_currentSchedule), "s1");
    EXPECT_TRUE(other.readSuspendBytes(bytes, sizeof bytes));
    EXPECT_EQ(str(other.m_areas[1].m_currentSchedule), "s2");
    // Reading rebuilds the timetable from the restored schedule as well as its name: late from 20
    // to 22, then x2.
    EXPECT_EQ(table(other.m_areas[1]), "20:late 22:x2 ");

    // A truncated section and a name without its end: reported, the sheet schedules stay.
    FieldBGMBattleManager fresh(priority_);
    fresh.init();
    printed();
    EXPECT_FALSE(fresh.readSuspendBytes(bytes, sizeof bytes - 1));
    std::uint8_t damaged[sizeof bytes];
    std::memcpy(damaged, bytes, sizeof bytes);
    // kSuspendRecordSize skips the record of area 0, and kSaveSize moves on to the schedule name
    // in the record of area 1. The OR leaves the letters at the front of the name as they were.
    damaged[FieldBGMBattleManager::kSuspendRecordSize + FixedName::kSaveSize] |= 0x80;  // schedule char 14
    damaged[FieldBGMBattleManager::kSuspendRecordSize + FixedName::kSaveSize + 7] |= 0x80;  // char 15
    EXPECT_FALSE(fresh.readSuspendBytes(damaged, sizeof damaged));
    // Had either refused read been applied even in part, area two would show s2 here.
    EXPECT_EQ(str(fresh.m_areas[1].m_currentSchedule), "s1");
    const std::string text = printed();
    EXPECT_NE(text.find("without its end"), std::string::npos);
    // The number is kSuspendSize less one, so the full section is 3584 bytes. This text has to
    // change along with that constant.
    EXPECT_NE(text.find("3583 bytes"), std::string::npos);
}

TEST(TimeTableNormalizer, RefusesWhatItCannotHold) {
    BgmChangePoint points[2];
    EXPECT_EQ(TimeTableNormalizer::normalize(nullptr, 2, sizeof(BgmChangePoint)), 0);
    EXPECT_EQ(TimeTableNormalizer::normalize(points, 0, sizeof(BgmChangePoint)), 0);
    // An element size of 8 is smaller than a BgmChangePoint, so the points cannot be laid out that
    // way and the call returns 0, as it does for a null table or no points.
    EXPECT_EQ(TimeTableNormalizer::normalize(points, 2, 8), 0);
    static BgmChangePoint many[600];
    for (int i = 0; i < 600; ++i) {
        // The times are all distinct and each point is a start, so there is no shared moment to
        // merge and the result is limited by kMaxPoints alone.
        many[i].time = std::uint64_t(i) * 1000;
        many[i].windowStart = 1;
    }
    EXPECT_EQ(TimeTableNormalizer::normalize(many, 600, sizeof(BgmChangePoint)), TimeTableNormalizer::kMaxPoints);
}

}  // namespace
}  // namespace vireo::field
