// AI selection by schedule over schedule and AI definition sheets written by vireo-pack's sheet
// writer, against the world clock.
#include <app/common/ds/Datasheet.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/field/ai/FieldAiUtility.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>
#include <gtest/gtest.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstring>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "KvqWriter.h"
#include "MissionNpcWorldDouble.h"

namespace vireo::field::ai {
namespace {

// Writes schedule, AI definition, interest and position sheets as text, packs and registers them,
// and runs the AI selection, start, warp and placement code on their records. The base fixture
// owns the sheet manager and the world clock; the derived one adds a one-call AI start and log
// capture. Small world classes answer from fields set by the test and record what the code asks of
// them. Selection and start share the schedule entry: a start writes its AI name and window there,
// and the next selection reads them. Sheets must be written after SetUp, and the clock set before
// a selection that depends on it.
const std::vector<std::string> kScheduleColumns = {
    "sTalkScript", "sBaseAi", "sScriptArg", "sCheckScript", "sTimeAi1", "sScriptArg1", "sTimeAi2", "sScriptArg2",
    "sTimeAi3", "sScriptArg3", "sTimeAi4", "sScriptArg4", "u1Suspend", "u1QuickSuspend", "u1Suspend1",
    "u1QuickSuspend1", "u5StartHour1", "u6StartMinute1", "u5EndHour1", "u6EndMinute1", "u1Suspend2",
    "u1QuickSuspend2", "u1Suspend3", "u1QuickSuspend3", "u1Suspend4", "u1QuickSuspend4", "u5StartHour2",
    "u6StartMinute2", "u5EndHour2", "u6EndMinute2", "u5StartHour3", "u5EndHour3", "u6StartMinute3", "u6EndMinute3",
    "u5StartHour4", "u6StartMinute4", "u5EndHour4", "u6EndMinute4"};
const std::vector<std::string> kDefinitionColumns = {
    "sStartPositionName1", "sGoalName", "sTargetName", "sKeepPosName", "sBindInterestId", "sBindInterestId2",
    "sScriptId", "sCinemaId", "sCinemaEndId", "sSuccessionId", "uExitMinute", "sNextAiId", "u3StartPositionType1",
    "u8AiType"};

using Row = std::pair<std::string, std::map<std::string, std::string>>;

// The sheet manager and the world timer are single shared instances, so both are reset around each
// test; otherwise a sheet or an hour from one test would reach the next.
class FieldAiResolveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ds::DatasheetManager::createInstance();
        FieldWorldTimerManager::instance().reset();
    }
    void TearDown() override {
        FieldWorldTimerManager::instance().reset();
        ds::DatasheetManager::destroyInstance();
    }
    // Builds the whole sheet as text, packs it, registers it and returns it as the manager finds
    // it by name. Rows are sparse maps, but each row is written at full width, with an empty text
    // or 0 for a column it leaves out. A key that is not among the columns is never looked up, so
    // a misspelt one has no effect and raises no error.
    const ds::Datasheet* write(const char* name, const std::vector<std::string>& columns, const std::vector<Row>& rows) {
        std::string text = std::string("sheet ") + name + "\nversion 1\n";
        for (const std::string& c : columns) text += "field " + c + "\n";
        for (const Row& r : rows) {
            text += "row " + r.first;
            for (const std::string& c : columns) {
                auto v = r.second.find(c);
                // The first letter of the column name picks the form of the value: a missing
                // sNextAiId becomes a pair of quotes, a missing uExitMinute a bare 0.
                const bool isText = c[0] == 's';
                text += " " + (isText ? "\"" + (v != r.second.end() ? v->second : "") + "\""
                                      : (v != r.second.end() ? v->second : "0"));
            }
            text += "\n";
        }
        pack::KvqSheet sheet;
        std::string error;
        EXPECT_TRUE(pack::parseKvqText(text, &sheet, &error)) << error;
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << error;
        std::vector<const char*> descriptors;
        // These pointers refer to the strings inside columns, which outlive the layout call.
        for (const std::string& c : columns) descriptors.push_back(c.c_str());
        std::vector<ds::FieldLayout> layout(columns.size());
        const std::int32_t words = ds::parseFieldLayouts(descriptors.data(), std::uint32_t(columns.size()), layout.data());
        // The bytes move to their own allocation because the vector is freed on return, while the
        // sheet goes on being read through the returned pointer.
        auto* package = new std::uint8_t[bytes.size()];
        std::memcpy(package, bytes.data(), bytes.size());
        ds::DatasheetManager* m = ds::DatasheetManager::instance();
        // parseFieldLayouts counts words, while the record size is given in bytes, hence the
        // factor of 4.
        EXPECT_EQ(0, m->addSheet(FixedName::fromText(name), FixedName{}, package, std::uint32_t(bytes.size()),
                                 {1, std::uint32_t(words) * 4, nullptr, nullptr, 0}, false));
        return m->find(FixedName::fromText(name));
    }
    // The day is fixed at 4, so times set here can be compared with a start time a test builds on
    // the same day.
    static void at(std::uint32_t hour, std::uint32_t minute) {
        FieldWorldTimerManager::instance().setTime(Gf::WorldTime::fromDayHourMinuteSecond(4, hour, minute, 0));
    }
};

TEST_F(FieldAiResolveTest, ScheduleWindowsChooseTheAiAndTheLastStartedOneIsKeptInItsWindow) {
    // Window 0 is the base AI and window n takes the columns ending in n. Here window 2 runs from
    // 12:00 to 13:00 and window 3 from 14:00 to 15:00; windows 1 and 4 name no AI. At 07:00 no
    // named window matches, so the base is chosen.
    const ds::Datasheet* schedules = write(
        "t_npcsch", kScheduleColumns,
        {{"npc_a",
          {{"sTalkScript", "talk_a"}, {"sBaseAi", "ai_base"}, {"sScriptArg", "arg_base"}, {"u1Suspend", "1"},
           {"sTimeAi2", "ai_noon"}, {"sScriptArg2", "arg_noon"}, {"u1QuickSuspend2", "1"}, {"u5StartHour2", "12"},
           {"u5EndHour2", "13"}, {"sTimeAi3", "ai_three"}, {"u5StartHour3", "14"}, {"u5EndHour3", "15"}}}});
    const ds::Datasheet* definitions =
        write("t_aidef", kDefinitionColumns,
              {{"ai_noon", {{"sScriptId", "sc_noon"}, {"sCinemaId", "cn_noon"}, {"sBindInterestId2", "it_noon"}}},
               {"ai_next", {{"sScriptId", "sc_next"}, {"sSuccessionId", "su_next"}}},
               {"ai_three", {{"sCinemaEndId", "ce_three"}}}});
    scene::DatasheetElementNpcDef entry{};
    entry.scheduleSheet = schedules;
    entry.aiSheet = definitions;
    entry.scheduleRow = schedules->findRecord(FixedName::fromText("npc_a"));
    ASSERT_NE(nullptr, entry.scheduleRow);

    // One selection is reused through the whole test, so a name left over from an earlier step
    // would show up in a later check.
    AiSelection s;
    at(7, 0);
    resolveAi(s, entry);
    EXPECT_STREQ("ai_base", s.aiName.c_str());
    EXPECT_STREQ("arg_base", s.scriptArg.c_str());
    EXPECT_STREQ("talk_a", s.talkScript.c_str());
    EXPECT_EQ(0, s.window);
    // Bits 18 and 19 of the state follow the suspend and quick suspend columns of the chosen
    // window. The base row sets only u1Suspend, so bit 18 alone is expected.
    EXPECT_EQ(1u << 18, entry.state & (3u << 18));
    EXPECT_EQ(nullptr, s.definition);  // no definition of that name: no names
    EXPECT_TRUE(s.scriptId.isEmpty());

    at(12, 30);
    resolveAi(s, entry);
    EXPECT_STREQ("ai_noon", s.aiName.c_str());
    EXPECT_STREQ("arg_noon", s.scriptArg.c_str());
    EXPECT_EQ(2, s.window);
    // Window 2 sets only u1QuickSuspend2. Checking both bits together also proves that bit 18,
    // left by the base window, has been cleared.
    EXPECT_EQ(1u << 19, entry.state & (3u << 18));
    EXPECT_STREQ("sc_noon", s.scriptId.c_str());
    EXPECT_STREQ("cn_noon", s.cinemaId.c_str());
    EXPECT_STREQ("it_noon", s.bindInterest2.c_str());

    // The AI last started in window 2 moved on to "ai_next": kept while window 2 is chosen.
    entry.aiName = FixedName::fromText("ai_next");
    // The low byte of the state is the window the entry's AI was started in. Only that byte is
    // replaced, so the suspend bits above it survive.
    entry.state = (entry.state & ~0xffu) | 2;
    entry.runFloat = 5.0f;
    resolveAi(s, entry);
    EXPECT_STREQ("ai_next", s.aiName.c_str());
    EXPECT_STREQ("sc_next", s.scriptId.c_str());
    EXPECT_STREQ("su_next", s.successionId.c_str());
    // The run value is kept as long as the window stays the same; the move to window 3 below sets
    // it back to 0.
    EXPECT_FLOAT_EQ(5.0f, entry.runFloat);

    at(14, 30);
    resolveAi(s, entry);
    EXPECT_STREQ("ai_three", s.aiName.c_str());
    EXPECT_EQ(3, s.window);
    EXPECT_STREQ("ce_three", s.cinemaEndId.c_str());
    // The earlier selection held sc_next; ai_three has no script, so the old name must be emptied
    // and not carried over.
    EXPECT_TRUE(s.scriptId.isEmpty());
    EXPECT_FLOAT_EQ(0.0f, entry.runFloat);

    // Without a schedule record the selection is left; without a sheet it is cleared.
    entry.scheduleRow = nullptr;
    resolveAi(s, entry);
    EXPECT_STREQ("ai_three", s.aiName.c_str());
    entry.aiSheet = nullptr;
    resolveAi(s, entry);
    EXPECT_TRUE(s.aiName.isEmpty());
    EXPECT_EQ(0, s.window);
}

TEST_F(FieldAiResolveTest, ScheduleListingMarksSuspendedWindows) {
    const ds::Datasheet* schedules = write(
        "t_npcsch", kScheduleColumns,
        {{"npc_b",
          {{"sBaseAi", "ai_base"}, {"sScriptArg", "arg_base"}, {"sTimeAi1", "ai_morning"}, {"u1Suspend1", "1"},
           {"u5StartHour1", "6"}, {"u6StartMinute1", "30"}, {"u5EndHour1", "9"}, {"sTimeAi4", "ai_late"},
           {"sScriptArg4", "arg_late"}, {"u5StartHour4", "22"}, {"u5EndHour4", "2"}, {"u6EndMinute4", "15"}}}});
    ScheduleListing page;
    listSchedule(page, schedules->findRecord(FixedName::fromText("npc_b")));
    // The base AI and all four windows get a line each, although windows 2 and 3 name no AI here.
    ASSERT_EQ(5, page.count);
    // Name and argument are each padded to 16 characters, and the circle takes 3 bytes in UTF-8.
    // The prefix is therefore 16 + 16 + 3 = 35 bytes, since substr counts bytes and not
    // characters.
    EXPECT_STREQ("ai_base         arg_base        ○", std::string(page.lines[0]).substr(0, 35).c_str());
    // rfind with position 0 can only match at the start, so a result of 0 means that the line
    // begins with this text.
    EXPECT_EQ(0, std::string(page.lines[1]).rfind("06:30-09:00 ai_morning", 0)) << page.lines[1];
    EXPECT_NE(std::string::npos, std::string(page.lines[1]).find("×"));
    // This window runs past midnight and is listed with its end hour below its start hour, just as
    // the columns hold them.
    EXPECT_EQ(0, std::string(page.lines[4]).rfind("22:00-02:15 ai_late         arg_late        ○", 0)) << page.lines[4];
    EXPECT_EQ(0, page.state);

    ScheduleListing none;
    listSchedule(none, nullptr);
    // A null record is accepted: it gives no lines, and state 4 in place of the 0 of a listed
    // record.
    EXPECT_EQ(0, none.count);
    EXPECT_EQ(4, none.state);
}

TEST_F(FieldAiResolveTest, InterestSlotsFollowTheirScheduleOneAFrame) {
    const std::vector<std::string> columns = {
        "sTarget", "sTarget2", "sTarget3", "sStation", "u3Suspend", "u3Suspend1", "u5StartHour1", "u6StartMinute1",
        "u5EndHour1", "u6EndMinute1", "u3Suspend2", "u5StartHour2", "u6StartMinute2", "u5EndHour2", "u6EndMinute2",
        "u3Suspend3", "u5StartHour3", "u6StartMinute3", "u5EndHour3", "u6EndMinute3"};
    const ds::Datasheet* sheet =
        write("t_intsch", columns,
              {{"it_bench", {{"u3Suspend", "1"}, {"u5StartHour1", "8"}, {"u5EndHour1", "12"}}},
               {"it_train", {{"sTarget", "tr_a"}, {"sStation", "st_none"}}}});
    auto tables = std::make_unique<scene::SceneNpcTables>();
    // The bench is suspended by its base column but not by window 1, so it runs only from 08:00.
    // The hour cases show that the end counts as inside: at 12:00 it still runs, at 13:00 it does
    // not.
    tables->interests[0].scheduleRow = sheet->findRecord(FixedName::fromText("it_bench"));
    tables->interests[5].scheduleRow = sheet->findRecord(FixedName::fromText("it_train"));
    tables->interests[5].runBits = 0x7f;  // stale bits
    test::MissionNpcWorld world;
    auto manager = std::make_unique<MissionNpcManager>();
    manager->attach(tables.get(), &world);
    const struct {
        std::uint32_t hour;
        std::uint32_t bench;  // low byte of the bench slot after a round
    } cases[] = {{7, 0}, {9, 1}, {12, 1}, {13, 0}};
    for (const auto& c : cases) {
        at(c.hour, 0);
        // Two slots are filled, so a round takes two updates. Checking after one could find a slot
        // that still holds the result of the previous hour.
        manager->update(false, false, false);
        manager->update(false, false, false);
        EXPECT_EQ(c.bench, tables->interests[0].runBits & 0xff) << c.hour;
        EXPECT_EQ(0x80u, tables->interests[5].runBits & 0xff) << c.hour;  // trains: none running here
    }
}

// Opens with the same columns as kDefinitionColumns, so one sheet of this shape can serve both the
// selection and the start of an AI, as the exit rule test needs.
const std::vector<std::string> kStartColumns = {
    "sStartPositionName1", "sGoalName", "sTargetName", "sKeepPosName", "sBindInterestId", "sBindInterestId2",
    "sScriptId", "sCinemaId", "sCinemaEndId", "sSuccessionId", "uExitMinute", "sNextAiId", "u3StartPositionType1",
    "u8AiType", "u8Enhance", "u1IsMotionOnce", "u1IsFixPos", "u1IsAway", "u1IsFollow", "u1IsKeepPos", "u7IsKeepRange",
    "u1IsCaution", "f16Range1", "f16Range2", "u8Emotion", "u3MoveType", "u4EffectType", "u1ignoreDeathZone",
    "u1ignoreEnemy", "u1ignorePc", "u1ignoreGalloon", "u1disablePush", "u1AlwaysMove", "u1LongActivate", "u1AiEnemy",
    "u1AttentionIcon", "u5FieldSeIndex", "u1FieldSeSync", "u1KeepEnhance", "u1AutoCinema", "u1EternalAutoTalk",
    "u3ExitType"};

// Records the goals, points and scene-object switches of an AI start.
class StartWorld : public IAiStartWorld {
public:
    // A home position is stored as its x alone, with y and z returned as 0. An unknown name
    // returns false and leaves out untouched.
    bool homePosition(const FixedName& name, float out[3]) override {
        auto it = homes.find(name.c_str());
        if (it == homes.end()) return false;
        out[0] = it->second;
        out[1] = out[2] = 0.0f;
        return true;
    }
    std::int32_t findObjectId(const FixedName& name) override {
        auto it = objects.find(name.c_str());
        return it == objects.end() ? -1 : it->second;
    }
    // Only the object set as laidOut has an instance. The -1 for others is what makes an AI of
    // type 3 fall back to the NPC's own object, 77.
    std::int32_t layoutInstance(std::int32_t object) override { return object == laidOut ? 9 : -1; }
    std::int32_t ownObjectId() override { return 77; }
    bool wantsItemListener() override { return listener; }
    // The handle is 500 plus the number of goals held, this one included. start() empties the list
    // first, so the first goal of each start gets 501.
    std::uint32_t addGoal(const AiGoalRequest& goal) override {
        goals.push_back(goal);
        return 500 + std::uint32_t(goals.size());
    }
    bool claimPoint(const FixedName& name) override {
        claimed.push_back(name.c_str());
        return true;
    }
    void releasePoint(const FixedName& name) override { releasedPoints.push_back(name.c_str()); }
    void setAlwaysMove(bool on) override { alwaysMove = on; }
    // Keeps each call and not just the last value, so a test can tell an unchanged flag that was
    // not posted again from one posted twice.
    void setObjectFlag51(bool on) override { flag51.push_back(on); }
    void warpToStartPosition() override { ++warps; }

    std::map<std::string, float> homes;
    std::map<std::string, std::int32_t> objects;
    std::int32_t laidOut = -1;
    bool listener = false, alwaysMove = false;
    std::vector<AiGoalRequest> goals;
    std::vector<std::string> claimed, releasedPoints;
    std::vector<bool> flag51;
    std::int32_t warps = 0;
};

class FieldAiStartTest : public FieldAiResolveTest {
protected:
    void SetUp() override {
        FieldAiResolveTest::SetUp();
        initDebugLog();
        // The log switch is shared by the whole process. Its old value is saved before it is
        // turned on, so TearDown can put it back for other tests.
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        capture_.Clear();
    }
    void TearDown() override {
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
        FieldAiResolveTest::TearDown();
    }
    // Starts the AI of that row of a one-row definition sheet on a fresh NPC; the goals added.
    std::vector<AiGoalRequest> start(const std::map<std::string, std::string>& columns,
                                     const char* objectName = "en_npc_1001") {
        // The manager keeps the sheets of earlier starts until TearDown, and write() finds its
        // result by name, so each start takes a new name from the counter.
        sheet_ = write(("t_aist" + std::to_string(sheets_++)).c_str(), kStartColumns, {{"ai_x", columns}});
        entry_ = scene::DatasheetElementNpcDef{};
        entry_.aiSheet = sheet_;
        // The NPC, the entry and the goals start fresh, but the homes, objects, claims and flag
        // calls in world_ carry over between starts. A claim made in one start is thus forgotten
        // by the NPC in the next while its record stays in world_.
        npc_ = AiStartState{};
        world_.goals.clear();
        AiSelection selection;
        selection.aiName = FixedName::fromText("ai_x");
        // A window other than 0 lets a test see that the start writes it into the low byte of the
        // entry's state.
        selection.window = 2;
        capture_.Clear();
        // The result is 1 even when the AI adds no goal, as with type 99.
        EXPECT_EQ(1, startAi(npc_, FixedName::fromText(objectName), entry_, selection, world_));
        return world_.goals;
    }

    const ds::Datasheet* sheet_ = nullptr;
    std::int32_t sheets_ = 0;
    scene::DatasheetElementNpcDef entry_{};
    AiStartState npc_;
    StartWorld world_;
    bool logWasOn_ = false;
    plat::os::testing::DebugOutputCapture capture_;
};

TEST_F(FieldAiStartTest, FreeAiGoalsFollowTheFirstRangeAndTheGoalPosition) {
    world_.homes["hp_goal"] = 4.0f;
    // The weight follows the type and not the kind of goal: type 0 gives 5 both with and without a
    // position, while type 9 gives 25.
    struct Case {
        const char* type;
        const char* range1;
        const char* goal;
        std::int32_t kind, weight;
        bool reported;
    } cases[] = {
        {"0", "0", "hp_goal", 18, 5, false},   // no range: free even with a goal name
        {"0", "2.5", "hp_goal", 19, 5, false},  // around the goal position
        {"9", "2.5", "hp_gone", 18, 25, true},  // the goal position is missing
    };
    for (const Case& c : cases) {
        const auto goals = start({{"u8AiType", c.type}, {"f16Range1", c.range1}, {"sGoalName", c.goal}});
        ASSERT_EQ(1u, goals.size()) << c.type << " " << c.range1;
        EXPECT_EQ(c.kind, goals[0].kind) << c.type << " " << c.range1;
        EXPECT_EQ(c.weight, goals[0].weight);
        EXPECT_EQ(0x80200000u, goals[0].flags);
        // Comparing with the flag checks both ways: the message, which says that the free AI has
        // no goal name, must appear in the third case and be absent in the others. start() clears
        // the capture, so each case sees only its own log.
        EXPECT_EQ(c.reported, capture_.Text().find("free-aiのgoalnameがないです[hp_gone]") != std::string::npos);
        if (c.kind == 19) {
            EXPECT_FLOAT_EQ(2.5f, goals[0].range1);
            EXPECT_FLOAT_EQ(4.0f, goals[0].position[0]);
        }
    }
}

// A walk whose goal names a point the map does not hold: one line names the NPC, the AI row
// and the point; the goal is a move without a position (the walker stays), and a walk to a
// point the map holds says nothing.
TEST_F(FieldAiStartTest, AWalkToAMissingPointIsOneLineNamingItsRow) {
    world_.homes["hp_goal"] = 1.0f;
    auto goals = start({{"u8AiType", "1"}, {"sGoalName", "hp_nowhere"}}, "en_npc_1009");
    ASSERT_EQ(1u, goals.size());
    EXPECT_EQ(0, goals[0].kind);
    EXPECT_FALSE(goals[0].hasPosition);
    const std::string line = "[FieldAI] en_npc_1009: the AI row ai_x names the point hp_nowhere, which the map does not hold\n";
    const std::string text = capture_.Text();
    ASSERT_NE(std::string::npos, text.find(line)) << text;
    // Searching again from one character past the first match proves that the line was written
    // only once.
    EXPECT_EQ(std::string::npos, text.find(line, text.find(line) + 1)) << text;
    goals = start({{"u8AiType", "1"}, {"sGoalName", "hp_goal"}}, "en_npc_1009");
    ASSERT_EQ(1u, goals.size());
    EXPECT_TRUE(goals[0].hasPosition);
    EXPECT_EQ(std::string::npos, capture_.Text().find("[FieldAI]")) << capture_.Text();
}

TEST_F(FieldAiStartTest, MoveGoalsTakeTheirWeightEnhanceAndTarget) {
    world_.homes["hp_goal"] = 1.0f;
    world_.objects["obj_t"] = 12;
    // Enhance 51: group 1, bit 0.
    auto goals = start({{"u8AiType", "1"}, {"u8Enhance", "51"}, {"sGoalName", "hp_goal"}, {"sTargetName", "obj_t"},
                        {"f16Range1", "1.5"}, {"f16Range2", "3"}, {"u1IsFollow", "1"}, {"u1IsMotionOnce", "1"},
                        {"u3MoveType", "1"}, {"u5FieldSeIndex", "4"}, {"u1FieldSeSync", "1"}});
    ASSERT_EQ(1u, goals.size());
    EXPECT_EQ(1, goals[0].kind);
    EXPECT_EQ(12, goals[0].targetObject);
    // The two ranges arrive crossed: f16Range2 becomes range1 and f16Range1 becomes range2.
    EXPECT_FLOAT_EQ(3.0f, goals[0].range1);
    EXPECT_FLOAT_EQ(1.5f, goals[0].range2);
    EXPECT_EQ(25, goals[0].weight);
    EXPECT_EQ(0x400u | 0x4000u, goals[0].flags);
    EXPECT_EQ(8u | 0x20u, goals[0].options);
    EXPECT_EQ(1u, goals[0].optionValue);
    // Enhance numbers count from 1 in groups of 50, so 51 is index 50: group 1, bit 0. The group
    // is stored from bit 23 up and the top bit is set as well; bit 0 belongs to the low word and
    // so does not show here.
    EXPECT_EQ(1u << 23 | 0x80000000u, goals[0].enhance);
    EXPECT_EQ(104, goals[0].sound);
    EXPECT_EQ(501u, npc_.goalHandle);
    // Enhance 50 is bit 49 of group 0: the high word.
    goals = start({{"u8AiType", "11"}, {"u8Enhance", "50"}});
    ASSERT_EQ(1u, goals.size());
    EXPECT_EQ(0, goals[0].kind);  // no goal position: no target
    EXPECT_FALSE(goals[0].hasPosition);
    EXPECT_EQ(50, goals[0].weight);
    EXPECT_EQ(0u, goals[0].optionValue);
    // Index 49 is bit 49 - 32 = 17 of the high word. Group 0 adds nothing at bit 23.
    EXPECT_EQ((1u << 17) | 0x80000000u, goals[0].enhance);

    // Types 31 and 35 are en_npc_1062's: another NPC is reported and starts anyway.
    const char* reserved = "Enhance 31, 35は非常に特殊な状態です";
    goals = start({{"u8AiType", "31"}}, "en_npc_1063");
    ASSERT_EQ(1u, goals.size());
    EXPECT_EQ(80, goals[0].weight);
    EXPECT_NE(std::string::npos, capture_.Text().find(reserved));
    // start() has cleared the capture, so the message written for en_npc_1063 cannot be mistaken
    // for one from this start.
    start({{"u8AiType", "35"}}, "en_npc_1062");
    EXPECT_EQ(std::string::npos, capture_.Text().find(reserved));
    goals = start({{"u8AiType", "21"}});
    EXPECT_EQ(5, goals[0].weight);
}

TEST_F(FieldAiStartTest, ObjectPointAndNamedGoalsAndNone) {
    world_.objects["obj_t"] = 30;
    world_.homes["pt_bench"] = 2.0f;
    auto goals = start({{"u8AiType", "2"}, {"sTargetName", "obj_t"}, {"f16Range1", "1"}, {"f16Range2", "2"}});
    ASSERT_EQ(1u, goals.size());
    EXPECT_EQ(10, goals[0].kind);
    EXPECT_EQ(30, goals[0].targetObject);
    EXPECT_FALSE(goals[0].itemListener);
    world_.listener = true;
    goals = start({{"u8AiType", "2"}, {"sTargetName", "obj_t"}});
    EXPECT_TRUE(goals[0].itemListener);

    // Type 3 targets the object with a layout instance, else the NPC's own object.
    goals = start({{"u8AiType", "3"}, {"sTargetName", "obj_t"}});
    EXPECT_EQ(11, goals[0].kind);
    EXPECT_EQ(77, goals[0].targetObject);
    EXPECT_EQ(0x88000800u, goals[0].flags);
    world_.laidOut = 30;
    goals = start({{"u8AiType", "3"}, {"sTargetName", "obj_t"}});
    EXPECT_EQ(30, goals[0].targetObject);

    // Type 4 claims the named point; a later start gives it back first.
    goals = start({{"u8AiType", "4"}, {"sTargetName", "pt_bench"}});
    ASSERT_EQ(1u, goals.size());
    EXPECT_EQ(0, goals[0].kind);
    EXPECT_EQ(std::vector<std::string>{"pt_bench"}, world_.claimed);
    EXPECT_STREQ("pt_bench", npc_.claimedPoint.c_str());
    AiSelection again;
    again.aiName = FixedName::fromText("ai_x");
    // Called directly because start() would reset the NPC and lose the claimed point. The entry
    // still leads to the type 4 row, so the old point is released although the same AI starts
    // again.
    startAi(npc_, FixedName::fromText("en_npc_1001"), entry_, again, world_);
    EXPECT_EQ(std::vector<std::string>{"pt_bench"}, world_.releasedPoints);
    // A missing point position: no goal.
    EXPECT_TRUE(start({{"u8AiType", "14"}, {"sTargetName", "pt_gone"}}).empty());

    entry_.runFloat = 0.0f;
    goals = start({{"u8AiType", "17"}, {"sTargetName", "it_look"}, {"u1IsMotionOnce", "1"}});
    EXPECT_EQ(15, goals[0].kind);
    // The target is handed on by name; it_look is not among the objects of the world and needs no
    // id.
    EXPECT_STREQ("it_look", goals[0].targetName.c_str());
    EXPECT_EQ(0x20000000u, goals[0].flags);
    EXPECT_EQ(8u | 0x4u, goals[0].options);
    goals = start({{"u8AiType", "8"}, {"sTargetName", "obj_t"}});
    EXPECT_EQ(12, goals[0].kind);
    EXPECT_EQ(0x80000020u, goals[0].flags);
    EXPECT_TRUE(start({{"u8AiType", "99"}}).empty());
}

TEST_F(FieldAiStartTest, TheNpcTakesTheDefinitionsFlagsAndTheEntryTheAiStarted) {
    // Type 99 adds no goal, which leaves only the effects that the definition has on the NPC, the
    // world and the entry.
    start({{"u8AiType", "99"}, {"u7IsKeepRange", "1"}, {"u1ignorePc", "1"}, {"u1disablePush", "1"},
           {"u1AlwaysMove", "1"}, {"u3ExitType", "2"}, {"uExitMinute", "45"}});
    EXPECT_EQ(3, npc_.keepRange);  // at least 3
    EXPECT_EQ(AiStartState::kIgnorePc | AiStartState::kDisablePush, npc_.flags);
    EXPECT_TRUE(world_.alwaysMove);
    EXPECT_EQ(std::vector<bool>{true}, world_.flag51);
    EXPECT_EQ(2, npc_.exitType);
    EXPECT_FLOAT_EQ(45.0f, npc_.exitCountdown);
    EXPECT_STREQ("ai_x", entry_.aiName.c_str());
    EXPECT_EQ(2u, entry_.state & 0xffu);
    EXPECT_NE(nullptr, npc_.definition);
    EXPECT_EQ(0, world_.warps);

    // The entry's warp bits warp the NPC once and are cleared.
    entry_.state |= 1u << 17;
    AiSelection s;
    s.aiName = FixedName::fromText("ai_x");
    // The NPC is kept from the first start, so flags that have not changed can be told from new
    // ones. The selection is fresh and has window 0.
    startAi(npc_, FixedName::fromText("en_npc_1001"), entry_, s, world_);
    EXPECT_EQ(1, world_.warps);
    EXPECT_EQ(0u, entry_.state & (1u << 17));
    EXPECT_EQ(std::vector<bool>{true}, world_.flag51);  // disable push unchanged: no new post
    // An unknown AI: no definition and no goal.
    s.aiName = FixedName::fromText("ai_gone");
    world_.goals.clear();
    startAi(npc_, FixedName::fromText("en_npc_1001"), entry_, s, world_);
    EXPECT_EQ(nullptr, npc_.definition);
    EXPECT_TRUE(world_.goals.empty());
}

// The field's answers for the timed modes and the running AI's exit rule.
class ResolveWorld : public IAiResolveWorld {
public:
    std::int32_t objectState() override { return state; }
    std::uint32_t timedLimitHours() override { return limit; }
    float elapsedMinutes() override { return minutes; }
    bool queryAiGoal(std::uint32_t) override { return goalRunning; }
    bool aiAcceptsHandle(std::uint32_t) override { return accepts; }
    // The defaults describe an AI in mid-run: its goal still runs, no time passes, and a limit of
    // 0 means that the timed mode has no end.
    std::int32_t state = 0;
    std::uint32_t limit = 0;
    float minutes = 0.0f;
    bool goalRunning = true, accepts = false;
};

TEST_F(FieldAiStartTest, TimedModesEndByTheWorldClock) {
    const ds::Datasheet* schedules = write("t_npcsch2", kScheduleColumns, {{"npc_t", {{"sBaseAi", "ai_x"}}}});
    scene::DatasheetElementNpcDef entry{};
    entry.scheduleSheet = schedules;
    // The schedule sheet fills in as AI sheet because a selection without one is simply cleared.
    // The names looked up in it play no part, as only the mode bits are checked.
    entry.aiSheet = schedules;
    entry.scheduleRow = schedules->findRecord(FixedName::fromText("npc_t"));
    ResolveWorld world;
    AiSelection s;
    const std::uint64_t start = std::uint64_t(Gf::WorldTime::fromDayHourMinuteSecond(4, 6, 0, 0).ticks);
    // Both modes start at the same moment, so one hour setting gives the elapsed time of each: at
    // 09:00 both have run for 3 hours.
    entry.runValue0 = entry.runValue1 = start;
    struct Case {
        std::uint32_t hour;  // on day 4, from the starts at 06:00
        std::uint32_t limit;
        std::int32_t objectState;
        bool timed, mode20;  // still set afterwards
    } cases[] = {
        {8, 3, 0, true, true},    // 2 hours: both held
        {9, 3, 0, false, true},   // 3 hours reach the limit; mode 20 needs more than 3
        {10, 0, 0, true, false},  // no limit: timed kept; 4 hours end mode 20
        {10, 5, 4, true, true},   // the object in state 4 keeps mode 20
    };
    for (const Case& c : cases) {
        // An ended mode clears its bit in the entry for good, so both bits are set again for each
        // case.
        entry.state = (1u << 16) | (1u << 20);
        world.limit = c.limit;
        world.state = c.objectState;
        at(c.hour, 0);
        // Without an NPC there is no running AI to move on, so only the clock rules act on the
        // entry.
        resolveAi(s, nullptr, false, entry, world);
        EXPECT_EQ(c.timed, (entry.state & (1u << 16)) != 0) << c.hour;
        EXPECT_EQ(c.mode20, (entry.state & (1u << 20)) != 0) << c.hour;
    }
}

TEST_F(FieldAiStartTest, TheRunningAiMovesOnToItsNextByItsExitRule) {
    const ds::Datasheet* schedules = write("t_npcsch3", kScheduleColumns, {{"npc_e", {{"sBaseAi", "ai_walk"}}}});
    const ds::Datasheet* definitions = write(
        "t_aidef3", kStartColumns,
        {{"ai_walk", {{"sNextAiId", "ai_rest"}, {"u3ExitType", "2"}, {"uExitMinute", "30"}, {"sScriptId", "sc_walk"}}},
         {"ai_rest", {{"sScriptId", "sc_rest"}}}});
    scene::DatasheetElementNpcDef entry{};
    entry.scheduleSheet = schedules;
    entry.aiSheet = definitions;
    entry.scheduleRow = schedules->findRecord(FixedName::fromText("npc_e"));
    at(7, 0);
    AiSelection s;
    resolveAi(s, entry);
    AiStartState npc;
    // The start records ai_walk in both the NPC and the entry. Later steps only select and never
    // start, so the NPC stays on ai_walk and each exit rule can be tried from the same state.
    startAi(npc, FixedName::fromText("en_npc_1001"), entry, s, world_);  // runs ai_walk in window 0
    ASSERT_STREQ("ai_walk", npc.aiName.c_str());
    ASSERT_EQ(2, npc.exitType);

    ResolveWorld world;
    resolveAi(s, &npc, true, entry, world);  // its goal still runs
    EXPECT_STREQ("ai_walk", s.aiName.c_str());
    EXPECT_STREQ("sc_walk", s.scriptId.c_str());
    world.goalRunning = false;
    resolveAi(s, &npc, false, entry, world);  // not shown: no exit rule
    EXPECT_STREQ("ai_walk", s.aiName.c_str());
    // With exit type 2 the end of the goal is enough: the countdown of 30 is not used up, since
    // this world reports 0 minutes passed.
    resolveAi(s, &npc, true, entry, world);
    EXPECT_STREQ("ai_rest", s.aiName.c_str());
    EXPECT_STREQ("sc_rest", s.scriptId.c_str());

    // Exit type 1 counts the world's minutes down; type 3 only while the AI accepts the goal.
    for (const std::int32_t type : {1, 3}) {
        npc.exitType = type;
        npc.exitCountdown = 30.0f;
        world.minutes = 20.0f;
        world.accepts = false;
        resolveAi(s, &npc, true, entry, world);
        EXPECT_STREQ("ai_walk", s.aiName.c_str()) << type;
        world.accepts = true;
        resolveAi(s, &npc, true, entry, world);
        EXPECT_STREQ(type == 1 ? "ai_rest" : "ai_walk", s.aiName.c_str()) << type;
        resolveAi(s, &npc, true, entry, world);
        EXPECT_STREQ("ai_rest", s.aiName.c_str()) << type;
    }
}

// Records the scene work of a warp to the start position.
class WarpWorld : public IAiWarpWorld {
public:
    bool homeMatrix(const FixedName& name, Varn::Kiva::Engine::Math::Matrix44* out) override {
        if (std::strcmp(name.c_str(), "hp_start") != 0) return false;
        out->setIdentity();
        // Row 2 is turned to face along negative z and row 3 holds the position. The -1 and the 7
        // are then found again in the entry's rotation and position.
        out->row[2] = {0.0f, 0.0f, -1.0f, 0.0f};
        out->row[3] = {7.0f, 1.0f, -2.0f, 1.0f};
        return true;
    }
    void postCommand212(std::int32_t mode, float a, float b) override {
        posts.push_back(std::to_string(mode) + "/" + std::to_string(a) + "/" + std::to_string(b));
    }
    void warpActor(const Varn::Kiva::Engine::Math::Matrix44& m) override { warpedTo = m.row[3].x; }
    std::vector<std::string> posts;
    float warpedTo = 0.0f;
};

TEST_F(FieldAiStartTest, TheWarpPlacesAnUnplacedNpcAtItsStartPosition) {
    start({{"u8AiType", "99"}, {"sStartPositionName1", "hp_start"}});
    WarpWorld warp;
    // This calls the real warp with the NPC that start() prepared; StartWorld only counts its warp
    // requests. An NPC already placed is left alone.
    warpToStartPosition(npc_, true, entry_, warp);  // placed already
    EXPECT_TRUE(warp.posts.empty());
    warpToStartPosition(npc_, false, entry_, warp);
    // Comparing whole vectors fixes the order of the two posts as well as their number. The text
    // has six decimals because std::to_string prints floats that way.
    EXPECT_EQ((std::vector<std::string>{"1/0.000000/0.000000", "1/1.000000/0.300000"}), warp.posts);
    EXPECT_FLOAT_EQ(7.0f, warp.warpedTo);
    EXPECT_FLOAT_EQ(7.0f, entry_.position[0]);
    EXPECT_FLOAT_EQ(-2.0f, entry_.position[2]);
    EXPECT_FLOAT_EQ(-1.0f, entry_.rotation[2]);
    // A start name without a home position, or no start name: nothing.
    for (const char* name : {"hp_gone", ""}) {
        // start() also gives a new entry, so the zero position checked below cannot be hidden by
        // the earlier warp to 7.
        start({{"u8AiType", "99"}, {"sStartPositionName1", name}});
        WarpWorld none;
        warpToStartPosition(npc_, false, entry_, none);
        EXPECT_TRUE(none.posts.empty()) << name;
        EXPECT_FLOAT_EQ(0.0f, entry_.position[0]) << name;
    }
}

// The NPC's position sheet, home positions and the player for the placement choice.
class PlacementWorld : public IPlacementWorld {
public:
    bool hookHolds() override { return held; }
    // Null stands for a missing record, and choosePlacement then leaves the NPC where it is.
    const std::uint8_t* positionRecord(const FixedName& name) override {
        return sheet != nullptr ? sheet->findRecord(name) : nullptr;
    }
    bool homePosition(const FixedName& name, float out[3]) override {
        if (std::strcmp(name.c_str(), "hp_home") != 0) return false;
        out[0] = homeX;
        out[1] = out[2] = 0.0f;
        return true;
    }
    // With the player at the origin, the distance to a placement is simply its x.
    void playerPosition(float out[3]) override { out[0] = out[1] = out[2] = 0.0f; }
    std::uint32_t keepRadius() override { return radius; }
    const ds::Datasheet* sheet = nullptr;
    bool held = false;
    float homeX = 30.0f;
    std::uint32_t radius = 0;
};

TEST_F(FieldAiStartTest, ThePlacementIsTheNearerOfTheKeptOneAndTheHomePosition) {
    std::vector<std::string> columns = {"sHomePosition"};
    for (int i = 1; i <= 11; ++i) columns.push_back("iW" + std::to_string(i));
    columns.push_back("u3Kind");
    PlacementWorld world;
    world.sheet = write("t_npcpos", columns, {{"pos_a", {{"sHomePosition", "hp_home"}, {"u3Kind", "5"}}}});
    const FixedName name = FixedName::fromText("pos_a");
    // Distances are compared as squares. A home at 3000 gives 9,000,000, below the first best of
    // 10,000,000, and wins; at 5000 it gives 25,000,000 and loses even with nothing to beat. A
    // kept position at the origin counts as absent. When the home wins, the kind becomes the 5 of
    // its record.
    struct Case {
        float keptX;
        std::int32_t keptKind;
        std::uint32_t flags, radius;
        float homeX;
        float wantX;
        std::int32_t wantKind;
    } cases[] = {
        {10.0f, 1, 0, 0, 30.0f, 10.0f, 1},          // the kept one is nearer
        {50.0f, 1, 0, 0, 30.0f, 30.0f, 5},          // the home position is nearer
        {0.0f, 1, 0, 0, 5000.0f, 0.0f, 1},          // neither: the origin is absent, the home too far
        {0.0f, 1, 0, 0, 3000.0f, 3000.0f, 5},       // within the first best of 10,000,000
        {50.0f, 3, 0, 60, 30.0f, 50.0f, 3},         // kind 3 inside the keep radius stays
        {50.0f, 3, 0, 40, 30.0f, 30.0f, 5},         // outside it, compared as any other
        {50.0f, 1, 1u << 18, 0, 30.0f, 50.0f, 1},   // the home position is forbidden
        {10.0f, 1, 1u << 17, 0, 30.0f, 30.0f, 5},   // reset: identity at the origin, absent
    };
    for (const Case& c : cases) {
        NpcPlacement npc;
        npc.position[0] = c.keptX;
        npc.kind = c.keptKind;
        npc.flags = c.flags;
        world.radius = c.radius;
        world.homeX = c.homeX;
        choosePlacement(name, npc, world);
        EXPECT_FLOAT_EQ(c.wantX, npc.position[0]) << c.keptX << " " << c.homeX;
        EXPECT_EQ(c.wantKind, npc.kind) << c.keptX << " " << c.homeX;
        // The reset bit is used up by the choice, so it must be clear after the case that sets it
        // too.
        EXPECT_EQ(0u, npc.flags & (1u << 17));
    }
    // The hook holds the NPC, or the sheet has no such record: nothing.
    NpcPlacement npc;
    npc.position[0] = 50.0f;
    // A home at 1 would beat the kept 50 if either call got as far as comparing, so one check
    // after both calls covers them.
    world.homeX = 1.0f;
    choosePlacement(FixedName::fromText("pos_none"), npc, world);
    world.held = true;
    choosePlacement(name, npc, world);
    EXPECT_FLOAT_EQ(50.0f, npc.position[0]);
}

}  // namespace
}  // namespace vireo::field::ai
