// AI selection by schedule over schedule and AI definition sheets written by vireo-pack's sheet
// writer, against the world clock.
#include <app/common/ds/Datasheet.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/field/ai/FieldAiUtility.h>
#include <app/common/scene/SceneDataSheet2.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "KvqWriter.h"
#include "MissionNpcWorldDouble.h"

namespace vireo::field::ai {
namespace {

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
    const ds::Datasheet* write(const char* name, const std::vector<std::string>& columns, const std::vector<Row>& rows) {
        std::string text = std::string("sheet ") + name + "\nversion 1\n";
        for (const std::string& c : columns) text += "field " + c + "\n";
        for (const Row& r : rows) {
            text += "row " + r.first;
            for (const std::string& c : columns) {
                auto v = r.second.find(c);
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
        for (const std::string& c : columns) descriptors.push_back(c.c_str());
        std::vector<ds::FieldLayout> layout(columns.size());
        const std::int32_t words = ds::parseFieldLayouts(descriptors.data(), std::uint32_t(columns.size()), layout.data());
        auto* package = new std::uint8_t[bytes.size()];
        std::memcpy(package, bytes.data(), bytes.size());
        ds::DatasheetManager* m = ds::DatasheetManager::instance();
        EXPECT_EQ(0, m->addSheet(FixedName::fromText(name), FixedName{}, package, std::uint32_t(bytes.size()),
                                 {1, std::uint32_t(words) * 4, nullptr, nullptr, 0}, false));
        return m->find(FixedName::fromText(name));
    }
    static void at(std::uint32_t hour, std::uint32_t minute) {
        FieldWorldTimerManager::instance().setTime(Gf::WorldTime::fromDayHourMinuteSecond(4, hour, minute, 0));
    }
};

TEST_F(FieldAiResolveTest, ScheduleWindowsChooseTheAiAndTheLastStartedOneIsKeptInItsWindow) {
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

    AiSelection s;
    at(7, 0);
    resolveAi(s, entry);
    EXPECT_STREQ("ai_base", s.aiName.c_str());
    EXPECT_STREQ("arg_base", s.scriptArg.c_str());
    EXPECT_STREQ("talk_a", s.talkScript.c_str());
    EXPECT_EQ(0, s.window);
    EXPECT_EQ(1u << 18, entry.state & (3u << 18));
    EXPECT_EQ(nullptr, s.definition);  // no definition of that name: no names
    EXPECT_TRUE(s.scriptId.isEmpty());

    at(12, 30);
    resolveAi(s, entry);
    EXPECT_STREQ("ai_noon", s.aiName.c_str());
    EXPECT_STREQ("arg_noon", s.scriptArg.c_str());
    EXPECT_EQ(2, s.window);
    EXPECT_EQ(1u << 19, entry.state & (3u << 18));
    EXPECT_STREQ("sc_noon", s.scriptId.c_str());
    EXPECT_STREQ("cn_noon", s.cinemaId.c_str());
    EXPECT_STREQ("it_noon", s.bindInterest2.c_str());

    // The AI last started in window 2 moved on to "ai_next": kept while window 2 is chosen.
    entry.aiName = FixedName::fromText("ai_next");
    entry.state = (entry.state & ~0xffu) | 2;
    entry.runFloat = 5.0f;
    resolveAi(s, entry);
    EXPECT_STREQ("ai_next", s.aiName.c_str());
    EXPECT_STREQ("sc_next", s.scriptId.c_str());
    EXPECT_STREQ("su_next", s.successionId.c_str());
    EXPECT_FLOAT_EQ(5.0f, entry.runFloat);

    at(14, 30);
    resolveAi(s, entry);
    EXPECT_STREQ("ai_three", s.aiName.c_str());
    EXPECT_EQ(3, s.window);
    EXPECT_STREQ("ce_three", s.cinemaEndId.c_str());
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
    ASSERT_EQ(5, page.count);
    EXPECT_STREQ("ai_base         arg_base        ○", std::string(page.lines[0]).substr(0, 35).c_str());
    EXPECT_EQ(0, std::string(page.lines[1]).rfind("06:30-09:00 ai_morning", 0)) << page.lines[1];
    EXPECT_NE(std::string::npos, std::string(page.lines[1]).find("×"));
    EXPECT_EQ(0, std::string(page.lines[4]).rfind("22:00-02:15 ai_late         arg_late        ○", 0)) << page.lines[4];
    EXPECT_EQ(0, page.state);

    ScheduleListing none;
    listSchedule(none, nullptr);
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
        manager->update(false, false, false);
        manager->update(false, false, false);
        EXPECT_EQ(c.bench, tables->interests[0].runBits & 0xff) << c.hour;
        EXPECT_EQ(0x80u, tables->interests[5].runBits & 0xff) << c.hour;  // trains: none running here
    }
}

}  // namespace
}  // namespace vireo::field::ai
