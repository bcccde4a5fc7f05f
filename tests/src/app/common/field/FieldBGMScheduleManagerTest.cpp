// Scheduled field music over sheets written with vireo-pack's sheet writer, the world clock and
// a recording music sound: the active area and its alarm, attribute changes, schedule changes,
// the mount music with its time, the ride level and cycle choice, and the suspend section.
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/field/FieldApi.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldBGMPriorityManager.h>
#include <app/common/field/FieldBGMScheduleManager.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldTimeWindows.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/field/PlayerController.h>
#include <gtest/gtest.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "KvqWriter.h"

namespace vireo::field {
namespace {

FixedName n(const char* text) { return FixedName::fromText(text); }
std::string str(const FixedName& name) { return std::string(name.chars, strnlen(name.chars, FixedName::kSize)); }
constexpr std::int64_t kHour = Gf::WorldTime::kTicksPerHour;
constexpr std::uint32_t kSecond = 300000;

// Every bank loads at once; plays and stops are recorded with their fade.
class InstantSound : public FieldBgmSound {
public:
    bool isLoaded(const FixedName&) override { return true; }
    void play(const FixedName& name, float fade, float) override {
        // Four characters of the fade are kept, so 2.5f reads "2.50" and 0.3f reads "0.30". That
        // is enough to tell the area fade from the mount fade.
        calls.push_back("play " + str(name) + " " + std::to_string(fade).substr(0, 4));
    }
    void stop(const FixedName& name, float fade) override {
        calls.push_back("stop " + str(name) + " " + std::to_string(fade).substr(0, 4));
    }
    void pause(const FixedName& name, float) override { calls.push_back("pause " + str(name)); }
    void resume(const FixedName& name, float) override { calls.push_back("resume " + str(name)); }
    FixedName currentBgm() override { return FixedName{}; }
    float currentVolume() override { return 1.0f; }
    void setCurrentVolume(float, float) override {}
    std::int32_t requestBank(const FixedName&, const FixedName&, std::int32_t, bool) override { return 1; }
    std::int32_t loadedBanks(const FixedName&, FixedName*, std::int32_t) override { return 0; }
    bool called(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
    std::vector<std::string> calls;
};

struct Window {
    const char* music;
    int startHour, startMinute, endHour, endMinute;
};

std::string scheduleRow(const char* key, const char* own, const std::vector<Window>& windows,
                        const char* deathZone = "", std::uint32_t flags = 0) {
    std::uint32_t words[6] = {};
    words[1] = flags;
    std::string row = std::string("keyed ") + key + " sName=" + own;
    if (deathZone[0] != '\0') row += std::string(" sDeathZone=") + deathZone;
    for (std::size_t k = 0; k < windows.size(); ++k) {
        const int values[4] = {windows[k].startHour, windows[k].startMinute, windows[k].endHour, windows[k].endMinute};
        for (int i = 0; i < 4; ++i) {
            // The table has four entries in a row for each window: start hour, start minute, end
            // hour, end minute. Window 1's end hour is thus entry 4 * 1 + 2 = 6.
            const TimeWindowField f = kTimeWindowTable[4 * k + i];
            // The OR keeps the flags and the other windows in the same word. The value is not
            // masked, so one too wide for its field would spill into its neighbour.
            words[f.word] |= std::uint32_t(values[i]) << f.shift;
        }
        row += " sWindow" + std::to_string(k) + "=" + windows[k].music;
    }
    // The word numbers of the table start one above the column numbers: words[1], where flags go,
    // is written as u32Times0 and words[5] as u32Times4. words[0] is not written.
    for (int w = 1; w < 6; ++w) row += " u32Times" + std::to_string(w - 1) + "=" + std::to_string(words[w]);
    return row + "\n";
}

std::string demoHeader(const char* sheet) {
    std::ifstream in(std::string(DEMO_SHEETS) + "/" + sheet + ".txt");
    std::string line, text;
    // The demo sheet's rows are dropped; its sheet and field lines stay, so the tests put their
    // own rows under the real columns.
    while (std::getline(in, line))
        if (line.rfind("sheet ", 0) == 0 || line.rfind("field ", 0) == 0) text += line + "\n";
    return text;
}

void addSheet(const char* name, const std::string& text) {
    pack::KvqSheet sheet;
    std::string error;
    ASSERT_TRUE(pack::parseKvqText(text, &sheet, &error)) << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << error;
    const ds::ResidentSchema* schema = ds::findResidentSchema(name);
    ASSERT_NE(schema, nullptr);
    // The manager gets a heap copy because the vector's memory is gone when this function returns,
    // while the sheet is read by later calls.
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    ASSERT_EQ(0, ds::DatasheetManager::instance()->addSheet(n(name), FixedName{}, package, std::uint32_t(bytes.size()),
                                                            schema->schema(), false));
}

// The two values differ from each other and from the other fade the tests expect, so a recorded
// "2.50" shows that the fade came from entry 63.
float globalFloat(std::int32_t entry) {
    if (entry == 63) return 2.5f;    // "BGMFadeTime"
    if (entry == 103) return 1.5f;   // "BGMGalloonTime"
    return 0.0f;
}
// These are globals because the hooks are lambdas without captures. TearDown() sets both to 0 so
// that one test's values do not reach the next.
std::int32_t gZoneState = 0;
std::int32_t gRideLevel = 0;

class ScheduleMusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        ds::DatasheetManager::createInstance();
        // A run counter of 1 makes the field count as running. At 0 the schedule's update() would
        // not follow the player's attribute.
        FieldInterface::create()->addRunCounter(1);
        setFieldBgmSound(&sound_);
        hooksWere_ = api::fieldHostHooks();
        api::FieldHostHooks hooks = hooksWere_;
        hooks.fieldGlobalFloat = &globalFloat;
        hooks.zoneState = [] { return gZoneState; };
        hooks.databaseValue = [](std::int32_t index) { return index == 39 ? gRideLevel : 0; };
        hooks.specialEffectActive = [] { return false; };
        api::setFieldHostHooks(hooks);
        cycleWas_ = api::GetGameCycle();
        api::SetGameCycle(1);
        FieldWorldTimerManager::instance().reset();
        // Areas "day" (attribute 1: 06-18 music_day, else music_night) and "cave" (attribute 2).
        addSheet("r_bgm_area", demoHeader("r_bgm_area") + "keyed day sSchedule=s_day iWord2=1\n" +
                                   "keyed cave sSchedule=s_cave iWord2=2\n");
        // At 08:00, s_day gives music_day from its 06:00 to 18:00 window, and s_storm gives
        // music_storm, as its single window is 12:00 to 13:00. s_haunted names s_storm as its
        // death zone row and has flag value 2.
        addSheet("r_bgm_schedule", demoHeader("r_bgm_schedule") +
                                       scheduleRow("s_day", "music_night", {{"music_day", 6, 0, 18, 0}}) +
                                       scheduleRow("s_cave", "music_cave", {}) +
                                       scheduleRow("s_storm", "music_storm", {{"music_calm", 12, 0, 13, 0}}) +
                                       scheduleRow("s_haunted", "music_fog", {}, "s_storm", 2));
        schedule_ = std::make_unique<FieldBGMScheduleManager>(priority_);
        schedule_->reset();
        // init() reads the areas from the sheets, so both sheets have to be added before it.
        schedule_->init();
        at(8);
        capture_.Clear();
    }
    void TearDown() override {
        // The schedule goes first, while the layers, the world timer and the sheets it works with
        // still exist.
        schedule_.reset();
        priority_.releaseAll();
        api::SetGameCycle(cycleWas_);
        api::setFieldHostHooks(hooksWere_);
        setFieldBgmSound(nullptr);
        FieldInterface::destroy();
        ds::DatasheetManager::destroyInstance();
        FieldWorldTimerManager::instance().reset();
        gZoneState = 0;
        gRideLevel = 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
    }
    std::string printed() {
        std::string text = capture_.Text();
        capture_.Clear();
        return text;
    }
    void at(int hour) { FieldWorldTimerManager::instance().setTime(WorldTime(hour * kHour)); }
    void standIn(std::int32_t attribute) {
        PlayerController::getInstance()->setAreaAttribute(PlayerController::kAreaBgm, attribute);
    }
    // One frame of the schedule and the layers.
    void frame(std::uint32_t ticks = kSecond / 30) {
        // The schedule runs before the layers, so music it chooses is handled by the layers in the
        // same frame.
        schedule_->update(ticks);
        priority_.update(ticks);
    }
    std::string fieldMusic() const { return str(priority_.m_layers[2].getActiveRequest()); }

    InstantSound sound_;
    FieldBGMPriorityManager priority_;
    std::unique_ptr<FieldBGMScheduleManager> schedule_;
    api::FieldHostHooks hooksWere_{};
    std::int32_t cycleWas_ = 0;
    bool logWasOn_ = false;
    plat::os::testing::DebugOutputCapture capture_;
};

TEST_F(ScheduleMusicTest, TheAreaOfTheAttributePlaysAndItsAlarmChangesTheMusic) {
    ASSERT_EQ(schedule_->m_areaCount, 2u);
    FieldBGMScheduleAreaManager* day = schedule_->findAreaByKey(n("day"));
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->m_attributeId, 1);
    standIn(1);
    frame();
    EXPECT_EQ(schedule_->m_attribute, 1);
    EXPECT_EQ(day->m_active, 1);
    EXPECT_EQ(fieldMusic(), "music_day");
    EXPECT_TRUE(sound_.called("play music_day 2.50"));  // the points fade over "BGMFadeTime"
    EXPECT_EQ(FieldWorldTimerManager::instance().pendingAlarmCount(), 1);
    // The clock passes 18:00: the alarm plays the music outside the window.
    FieldWorldTimerManager::instance().update(std::int64_t(11) * kHour * 24);
    frame();
    EXPECT_EQ(fieldMusic(), "music_night");
    EXPECT_EQ(FieldWorldTimerManager::instance().pendingAlarmCount(), 1);
}

TEST_F(ScheduleMusicTest, AttributeZeroStopsAndAnUnknownOneIsReported) {
    standIn(1);
    frame();
    sound_.calls.clear();
    standIn(0);
    frame();
    EXPECT_EQ(schedule_->m_attribute, 0);
    EXPECT_EQ(schedule_->findAreaByKey(n("day"))->m_active, 0);
    EXPECT_EQ(FieldWorldTimerManager::instance().pendingAlarmCount(), 0);
    EXPECT_TRUE(sound_.called("stop music_day 2.50"));
    printed();
    // The call goes straight to the schedule, past the player. No area has attribute 9, so after
    // the report the attribute stays at 0.
    schedule_->setAttribute(9);
    EXPECT_NE(printed().find("フィールドのBGMアトリビュートID(9)がおかしいですよ。"), std::string::npos);
    EXPECT_EQ(schedule_->m_attribute, 0);
}

TEST_F(ScheduleMusicTest, NothingFollowsTheAttributeWhileTheFieldDoesNotRun) {
    FieldInterface::getInstance()->addRunCounter(-1);
    standIn(2);
    frame();
    EXPECT_EQ(schedule_->m_attribute, 0);
    schedule_->updateAttribute(true);
    EXPECT_EQ(schedule_->m_attribute, 2);
}

TEST_F(ScheduleMusicTest, AScheduleChangePlaysAtOnceOnlyForTheActiveArea) {
    standIn(1);
    frame();
    FieldBGMScheduleAreaManager* cave = schedule_->findAreaByKey(n("cave"));
    ASSERT_NE(cave, nullptr);
    // The cave is not the active area, so its names and table change while the layers keep
    // music_day. The old schedule name is remembered next to the new one.
    schedule_->changeSchedule(*cave, n("s_storm"));
    EXPECT_EQ(str(cave->m_scheduleName), "s_storm");
    EXPECT_EQ(str(cave->m_oldScheduleName), "s_cave");
    EXPECT_EQ(str(cave->m_tableName), "music_storm");
    EXPECT_EQ(fieldMusic(), "music_day");  // the inactive area only rebuilt its table
    FieldBGMScheduleAreaManager* day = schedule_->findAreaByKey(n("day"));
    schedule_->changeSchedule(*day, n("s_storm"));
    EXPECT_EQ(day->m_active, 1);
    EXPECT_EQ(fieldMusic(), "music_storm");
    // One alarm, not two: the alarm set for s_day is gone now that s_storm has its own. Otherwise
    // the old one would still fire at 18:00.
    EXPECT_EQ(FieldWorldTimerManager::instance().pendingAlarmCount(), 1);
    printed();
    schedule_->changeSchedule(*day, n("s_missing"));
    EXPECT_NE(printed().find("<s_missing>というBGMスケジュールが存在しません！！"), std::string::npos);
    // The area goes on with its tables and its alarm.
    EXPECT_EQ(day->m_active, 1);
    EXPECT_EQ(fieldMusic(), "music_storm");
    EXPECT_EQ(FieldWorldTimerManager::instance().pendingAlarmCount(), 1);
}

TEST_F(ScheduleMusicTest, AnAlarmToAnInactiveAreaIsReported) {
    // Called by hand, as no alarm is pending for an area the player is not in. Since no area has
    // played yet, the field layer must stay empty.
    schedule_->findAreaByKey(n("cave"))->onAlarm(WorldTime(0));
    EXPECT_NE(printed().find("今、ハルシさんが立っていないエリアのBGMのスケジュールを処理しようとしています！"), std::string::npos);
    EXPECT_EQ(fieldMusic(), "");
}

TEST_F(ScheduleMusicTest, TheMountMusicHoldsForItsTimeThenTheAreaReturns) {
    standIn(1);
    frame();
    sound_.calls.clear();
    schedule_->onRideStart();
    frame();
    EXPECT_EQ(fieldMusic(), "music_Gloon_1");
    EXPECT_TRUE(sound_.called("play music_Gloon_1 0.30"));
    EXPECT_EQ(schedule_->m_rideTimerActive, 1u);
    // An area change while riding is followed, the mount music goes on.
    standIn(2);
    // With the frame after onRideStart() this makes 31 frames or about 1.03 s. The 20 frames
    // further down bring it to 51 or 1.7 s, past the 1.5 s at which the area music returns.
    for (int i = 0; i < 30; ++i) frame();  // 1.0 s of "BGMGalloonTime" 1.5
    EXPECT_EQ(schedule_->m_attribute, 2);
    EXPECT_EQ(schedule_->findAreaByKey(n("cave"))->m_active, 1);
    EXPECT_EQ(fieldMusic(), "music_Gloon_1");
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(fieldMusic(), "music_cave");
    EXPECT_EQ(schedule_->m_rideTimerActive, 0u);
    schedule_->onRideEnd();
    EXPECT_EQ(schedule_->m_riding, 0u);
}

TEST_F(ScheduleMusicTest, TheRideLevelAndTheCycleChooseTheMountMusic) {
    standIn(1);
    frame();
    // Levels 0, 999 and 9000 give the mount music, 1500 and 8999 the area's, so the upper border
    // lies exactly at 9000. Within the mount range the cycle 1 to 3 picks the number in the name;
    // 0 and 4 give music_A_gloon with a report.
    struct Case {
        std::int32_t level, cycle;
        const char* music;
        const char* report;
    } cases[] = {
        {0, 1, "music_Gloon_1", nullptr},   {0, 3, "music_Gloon_3", nullptr},
        {999, 2, "music_Gloon_2", nullptr}, {1500, 2, "music_day", nullptr},
        {8999, 1, "music_day", nullptr},    {9000, 1, "music_Gloon_1", nullptr},
        {0, 4, "music_A_gloon", "乗れるはずのないガルーンに乗ろうとしています(Level：4)。"},
        {0, 0, "music_A_gloon", "(Level：0)"},
    };
    for (const Case& c : cases) {
        gRideLevel = c.level;
        api::SetGameCycle(c.cycle);
        printed();
        EXPECT_EQ(str(schedule_->rideMusic()), c.music) << c.level << " " << c.cycle;
        if (c.report != nullptr) {
            EXPECT_NE(printed().find(c.report), std::string::npos) << c.level;
        }
    }
    printed();
    // The rows were added with day first, yet the first area is cave: the order of the areas is
    // not that of the text.
    EXPECT_EQ(str(schedule_->areaMusic(7)), "music_cave");  // the first area
    EXPECT_NE(printed().find("指定されたBGMアトリビュート（7）のデータがないです。"), std::string::npos);
}

TEST_F(ScheduleMusicTest, BackFromBattleTheMountMusicResumesOnlyWhenItWasPlaying) {
    standIn(1);
    frame();
    schedule_->onRideStart();
    // One frame is far less than the 1.5 s of the mount music, so it is still sounding when the
    // ride ends. That is what sets m_resumeRideMusic.
    frame();
    gZoneState = 5;  // the encounter takes the player off the mount
    schedule_->onRideEnd();
    EXPECT_EQ(schedule_->m_resumeRideMusic, 1u);
    gZoneState = 38;
    // The first start recorded 0.30 as its fade. The resumed music comes back with the 2.50 of the
    // area music, which tells the two apart.
    sound_.calls.clear();
    schedule_->onRideStart();
    frame();
    EXPECT_EQ(fieldMusic(), "music_Gloon_1");
    EXPECT_TRUE(sound_.called("play music_Gloon_1 2.50"));
}

TEST_F(ScheduleMusicTest, TheSuspendSectionRoundTripsAndADamagedOneChangesNothing) {
    schedule_->changeSchedule(*schedule_->findAreaByKey(n("cave")), n("s_storm"));
    std::uint8_t bytes[FieldBGMScheduleManager::kSuspendSize];
    schedule_->writeSuspendBytes(bytes);
    schedule_.reset();

    FieldBGMScheduleManager other(priority_);
    EXPECT_TRUE(other.readSuspendBytes(bytes, sizeof bytes));  // reads the areas first
    ASSERT_EQ(other.m_areaCount, 2u);
    EXPECT_EQ(str(other.findAreaByKey(n("cave"))->m_scheduleName), "s_storm");
    EXPECT_EQ(str(other.findAreaByKey(n("day"))->m_scheduleName), "s_day");

    FieldBGMScheduleManager fresh(priority_);
    fresh.init();
    printed();
    EXPECT_FALSE(fresh.readSuspendBytes(bytes, 100));
    // The damage is in one key, and the bytes still hold s_storm for the cave. That the cave keeps
    // s_cave shows that one bad record refuses the whole section.
    bytes[FieldBGMScheduleManager::kSuspendRecordSize + 13] |= 0x80;  // key character 15
    EXPECT_FALSE(fresh.readSuspendBytes(bytes, sizeof bytes));
    EXPECT_EQ(str(fresh.findAreaByKey(n("cave"))->m_scheduleName), "s_cave");
    const std::string text = printed();
    EXPECT_NE(text.find("100 bytes"), std::string::npos);
    EXPECT_NE(text.find("record 1 holds a name without its end"), std::string::npos);
}

TEST_F(ScheduleMusicTest, TheDebugPageShowsTheNamesFlagsAndTimeline) {
    // The debug text list collects only while debug drawing is on.
    struct DebugDrawingOn {
        // The word is saved by the member initialiser, which runs before the constructor body
        // turns the switch on. The destructor restores it even when a failed ASSERT leaves the
        // test early.
        std::uint32_t was = ::vireo::debugOptionWord(::vireo::kDebugDrawWord);
        DebugDrawingOn() { ::vireo::setDebugOptionBits(::vireo::kDebugDrawWord, ::vireo::kDebugDrawSwitch, true); }
        ~DebugDrawingOn() { ::vireo::setDebugOptionWord(::vireo::kDebugDrawWord, was); }
    } drawingOn;
    standIn(1);
    frame();
    FieldBGMScheduleAreaManager* day = schedule_->findAreaByKey(n("day"));
    schedule_->changeSchedule(*day, n("s_storm"));
    EXPECT_EQ(str(schedule_->debugScheduleName(1)), "s_storm");
    EXPECT_EQ(str(schedule_->debugOldScheduleName(1)), "s_day");
    EXPECT_EQ(str(schedule_->debugScheduleName(2)), "");
    debug::testing::takeDrawnTexts();
    schedule_->drawDebugPage(1, 0.0f, 0.0f);
    const std::vector<std::string> texts = debug::testing::takeDrawnTexts();
    // The timeline has one line for each change: the window opens at 12:00 with music_calm and at
    // 13:00 the schedule's own music_storm takes over. The page number is the area's index, and
    // with two areas page 2 draws nothing.
    const std::vector<std::string> expected = {
        "  IdName            ScheduleName    OldScheduleName ChangeDay Change6Hour   Now FieldAttr",
        "  day               s_storm          s_day             ×          ×          1",
        "  TimeLine",
        "12:00～ music_calm; ",
        "13:00～ music_storm; ",
    };
    EXPECT_EQ(texts, expected);
    schedule_->drawDebugPage(2, 0.0f, 0.0f);
    EXPECT_TRUE(debug::testing::takeDrawnTexts().empty());
}

TEST_F(ScheduleMusicTest, TheDeathZoneRowBuildsTheSecondTimetableAndLeavesWithTheRow) {
    FieldBGMScheduleAreaManager* cave = schedule_->findAreaByKey(n("cave"));
    EXPECT_EQ(cave->linkKind(), 3);
    schedule_->changeSchedule(*cave, n("s_haunted"));
    EXPECT_EQ(str(cave->m_deathZoneScheduleName), "s_storm");
    EXPECT_EQ(str(cave->m_deathZoneTableName), "music_storm");
    // Two entries come from one window: music_calm inside it and music_storm for the rest of the
    // day.
    ASSERT_EQ(cave->m_deathZoneTableCount, 2u);
    EXPECT_EQ(str(cave->m_deathZoneTable[0].music), "music_calm");
    EXPECT_FLOAT_EQ(cave->m_deathZoneTable[0].fade, 2.5f);
    // The flag value 2 of s_haunted joins the cave to the six hour change and not to the day
    // change.
    EXPECT_FALSE(cave->isJoined(LayerLink::kChangeDay));
    EXPECT_TRUE(cave->isJoined(LayerLink::kChange6Hour));
    // Outside a death zone the normal timetable is in use.
    EXPECT_EQ(str(cave->debugScheduleInUse()), "s_haunted");
    // s_cave has no death zone row and no flags, so the second timetable is emptied and the link
    // is left. The name of the dropped row stays readable as the old one.
    schedule_->changeSchedule(*cave, n("s_cave"));
    EXPECT_EQ(cave->m_deathZoneTableCount, 0u);
    EXPECT_EQ(str(cave->m_oldDeathZoneScheduleName), "s_storm");
    EXPECT_FALSE(cave->isJoined(LayerLink::kChange6Hour));
}

}  // namespace
}  // namespace vireo::field
