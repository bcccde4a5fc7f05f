// Mission NPCs whose schedule and AI rows name what the field lacks (an AI, a talk, a script, a
// point, an interest, a next AI): each is said once in a line naming its row and the name and
// stays out, while the NPCs whose rows are sound come. Sheets written by vireo-pack's sheet
// writer; the world double lacks every name ending in "_missing".
#include "MissionNpcWorldDouble.h"
#include "SheetText.h"

#include <app/common/ds/Datasheet.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>
#include <gtest/gtest.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vireo::field::ai {
namespace {

// Builds schedule and AI sheets from text, binds NPCs to their rows and checks that activation
// refuses a row whose names cannot be resolved. rowsSheet() turns column lists such as this one
// and a few named values into a loaded sheet, and addRowEntry() ties a table entry to its schedule
// row. Update frames then bind the entries to NPCs, and activateMissionNpc() does the checking,
// asking RowsWorld about names outside the sheets. Sheets must be loaded before entries are added,
// and the log is emptied before the step whose output is compared.
const std::vector<std::string> kRowsScheduleColumns = {
    "sTalkScript", "sBaseAi", "sScriptArg", "sCheckScript", "sTimeAi1", "sScriptArg1", "sTimeAi2", "sScriptArg2",
    "sTimeAi3", "sScriptArg3", "sTimeAi4", "sScriptArg4", "u1Suspend", "u1QuickSuspend", "u1Suspend1",
    "u1QuickSuspend1", "u5StartHour1", "u6StartMinute1", "u5EndHour1", "u6EndMinute1", "u1Suspend2",
    "u1QuickSuspend2", "u1Suspend3", "u1QuickSuspend3", "u1Suspend4", "u1QuickSuspend4", "u5StartHour2",
    "u6StartMinute2", "u5EndHour2", "u6EndMinute2", "u5StartHour3", "u5EndHour3", "u6StartMinute3", "u6EndMinute3",
    "u5StartHour4", "u6StartMinute4", "u5EndHour4", "u6EndMinute4"};
const std::vector<std::string> kRowsAiColumns = {
    "sStartPositionName1", "sGoalName", "sTargetName", "sKeepPosName", "sBindInterestId", "sBindInterestId2",
    "sScriptId", "sCinemaId", "sCinemaEndId", "sSuccessionId", "uExitMinute", "sNextAiId", "u3StartPositionType1",
    "u8AiType", "u8Enhance", "u1IsMotionOnce", "u1IsFixPos", "u1IsAway", "u1IsFollow", "u1IsKeepPos", "u7IsKeepRange",
    "u1IsCaution", "f16Range1", "f16Range2", "u8Emotion", "u3MoveType", "u4EffectType", "u1ignoreDeathZone",
    "u1ignoreEnemy", "u1ignorePc", "u1ignoreGalloon", "u1disablePush", "u1AlwaysMove", "u1LongActivate", "u1AiEnemy",
    "u1AttentionIcon", "u5FieldSeIndex", "u1FieldSeSync", "u1KeepEnhance", "u1AutoCinema", "u1EternalAutoTalk",
    "u3ExitType"};

using RowColumns = std::map<std::string, std::string>;

// A sheet of packed columns, one row per (name, columns); unnamed columns are 0 or "".
const ds::Datasheet* rowsSheet(const char* name, const std::vector<std::string>& columns,
                               const std::vector<std::pair<std::string, RowColumns>>& rows) {
    // The sheet is written as text: a header, one field line per column, then one line per row
    // with its values in column order.
    std::string text = std::string("sheet ") + name + "\nversion 1\n";
    for (const std::string& c : columns) text += "field " + c + "\n";
    for (const auto& r : rows) {
        text += "row " + r.first;
        for (const std::string& c : columns) {
            const auto v = r.second.find(c);
            // The first letter of a column name decides its form: an s column is quoted and
            // defaults to an empty string, any other is written bare and defaults to 0.
            const std::string value = v != r.second.end() ? v->second : (c[0] == 's' ? "" : "0");
            text += " " + (c[0] == 's' ? "\"" + value + "\"" : value);
        }
        text += "\n";
    }
    std::vector<const char*> descriptors;
    // These pointers borrow from columns, which outlives the parse below.
    for (const std::string& c : columns) descriptors.push_back(c.c_str());
    std::vector<ds::FieldLayout> layout(columns.size());
    const std::int32_t words = ds::parseFieldLayouts(descriptors.data(), std::uint32_t(columns.size()), layout.data());
    // The parser returns the record size in 32-bit words, while the loader is given bytes, hence
    // the factor of 4.
    return field::test::addTextSheet(text, name, std::uint32_t(words) * 4);
}

bool endsMissing(const FixedName& name) {
    const std::string text = name.c_str();
    // The length check comes first: for a name shorter than the suffix, such as hp_a, size() - 8
    // would wrap round to a huge position.
    return text.size() >= 8 && text.compare(text.size() - 8, 8, "_missing") == 0;
}

// The log holds the line exactly once (after the log's own line prefix) and nothing else.
bool saidOnce(const std::string& text, const std::string& line) {
    // The line passed in must end with its newline. It has to occur once, reach the end of the
    // text and hold the text's only newline, so a prefix on the same line is accepted but a second
    // line is not.
    const std::size_t at = text.find(line);
    return at != std::string::npos && text.find(line, at + 1) == std::string::npos &&
           at + line.size() == text.size() && text.find('\n') == text.size() - 1;
}

class RowsWorld : public test::MissionNpcWorld {
public:
    bool holdsRowName(NpcRowName kind, const FixedName& cls, const FixedName& name) override {
        // Records the question as kind:class:name, so a test can check what was asked as well as
        // the answer. Points and interests come with an empty class, as in 0::hp_a.
        asked.push_back(std::to_string(int(kind)) + ":" + cls.c_str() + ":" + name.c_str());
        return !endsMissing(name);
    }
    std::vector<std::string> asked;
};

class MissionNpcRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        // The datasheet manager must exist before a test loads its sheets, so it is created here
        // and not in the tests.
        ds::DatasheetManager::createInstance();
        tables_ = std::make_unique<scene::SceneNpcTables>();
        manager_ = std::make_unique<MissionNpcManager>();
        manager_->attach(tables_.get(), &world_);
        // Drops what the setup itself logged, so the first printed() holds only the test's own
        // output.
        capture_.Clear();
    }
    void TearDown() override {
        // The manager goes first, while the sheets its entries point to still exist.
        manager_.reset();
        ds::DatasheetManager::destroyInstance();
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
    }
    std::string printed() {
        // Reading also empties the capture, so each call returns only what was logged since the
        // one before.
        std::string text = capture_.Text();
        capture_.Clear();
        return text;
    }
    // Entry i named after its schedule row, on the dormant list, ready to be bound.
    void addRowEntry(std::int32_t i, const char* row) {
        scene::DatasheetElementNpcDef& e = tables_->npcs[i];
        e.index = std::uint32_t(i);
        e.state = 1u << 24;
        e.name = FixedName::fromText(row);
        e.scheduleSheet = schedules_;
        e.aiSheet = ais_;
        // Needs schedules_ to be loaded already. The row is found by the entry's name, and a
        // failed check leaves only this helper, not the calling test.
        e.scheduleRow = schedules_->findRecord(e.name);
        ASSERT_NE(e.scheduleRow, nullptr) << row;
        scene::NpcDefList& l = tables_->npcLists[0];
        e.prev = l.last;
        e.next = nullptr;
        (l.last != nullptr ? l.last->next : l.first) = &e;
        l.last = &e;
        ++l.count;
    }
    // The pending NPC bound to entry i, or null.
    MissionNpc* boundTo(std::int32_t i) {
        // Searches by the entry's address, because which NPC an entry gets is up to the manager
        // and need not match its number.
        for (MissionNpc* n = manager_->pendingNpcs().head; n != nullptr; n = n->next)
            if (n->entry == &tables_->npcs[i]) return n;
        return nullptr;
    }
    std::int32_t indexOf(const MissionNpc* n) { return std::int32_t(n - manager_->npc(0)); }

    bool logWasOn_ = false;
    plat::os::testing::DebugOutputCapture capture_;
    std::unique_ptr<scene::SceneNpcTables> tables_;
    std::unique_ptr<MissionNpcManager> manager_;
    RowsWorld world_;
    const ds::Datasheet* schedules_ = nullptr;
    const ds::Datasheet* ais_ = nullptr;
};

TEST_F(MissionNpcRowsTest, ARowNamingWhatIsMissingIsSaidOnceAndKeepsItsNpcOutWhileTheOthersCome) {
    // A row with nothing wrong. The helper below takes its columns by value, so each variant
    // changes a copy and differs from this one only in the columns it names.
    const RowColumns good = {{"sStartPositionName1", "hp_a"}, {"sGoalName", "hp_a"}, {"u8AiType", "1"}};
    auto with = [&](RowColumns columns, const char* column, const char* value) {
        columns[column] = value;
        return columns;
    };
    // Most faults use a name ending in _missing, which the world denies. The next AI is looked up
    // in the sheet itself, so ai_gone only has to be absent from these rows. ai_notarget and
    // ai_object both name a missing target, but only type 4 treats it as a point.
    ais_ = rowsSheet("t_rowai", kRowsAiColumns,
                     {{"ai_good", with(with(with(good, "sScriptId", "scr_a"), "sBindInterestId", "it_a"),
                                       "sNextAiId", "ai_good")},
                      {"ai_nostart", with(good, "sStartPositionName1", "hp_missing")},
                      {"ai_nogoal", with(good, "sGoalName", "hp_missing")},
                      {"ai_nokeep", with(good, "sKeepPosName", "hp_missing")},
                      {"ai_notarget", with(with(good, "sTargetName", "hp_missing"), "u8AiType", "4")},
                      // An AI that goes after an object names no point by its target.
                      {"ai_object", with(with(good, "sTargetName", "pc_missing"), "u8AiType", "2")},
                      {"ai_nointerest", with(good, "sBindInterestId2", "it_missing")},
                      {"ai_noscript", with(good, "sScriptId", "scr_missing")},
                      {"ai_nonext", with(good, "sNextAiId", "ai_gone")}});
    struct Case {
        const char* row;
        RowColumns schedule;
        const char* said;  // empty: the NPC comes
    };
    // A case's position is also its entry number and so fixes the class in the expected text:
    // no_check is case 5, giving en_npc_1006, and no_script is case 11, giving en_npc_1012.
    // Inserting a case earlier shifts these names. late_ai has a sound base AI and fails through
    // its third timed AI alone.
    const Case cases[] = {
        {"good", {{"sTalkScript", "tk_a"}, {"sBaseAi", "ai_good"}, {"sCheckScript", "chk_a"}}, ""},
        {"object", {{"sBaseAi", "ai_object"}}, ""},
        {"no_ai", {{"sBaseAi", "ai_gone"}}, "row no_ai of t_rowsch: names the AI \"ai_gone\", which t_rowai has no row for"},
        {"late_ai", {{"sBaseAi", "ai_good"}, {"sTimeAi3", "ai_gone"}},
         "row late_ai of t_rowsch: names the AI \"ai_gone\", which t_rowai has no row for"},
        {"no_talk", {{"sTalkScript", "tk_missing"}, {"sBaseAi", "ai_good"}},
         "row no_talk of t_rowsch names the talk \"tk_missing\""},
        {"no_check", {{"sCheckScript", "chk_missing"}, {"sBaseAi", "ai_good"}},
         "row no_check of t_rowsch names the script \"chk_missing\" of en_npc_1006"},
        {"no_start", {{"sBaseAi", "ai_nostart"}},
         "row no_start of t_rowsch: its AI \"ai_nostart\" of t_rowai names the point \"hp_missing\""},
        {"no_goal", {{"sBaseAi", "ai_nogoal"}},
         "row no_goal of t_rowsch: its AI \"ai_nogoal\" of t_rowai names the point \"hp_missing\""},
        {"no_keep", {{"sBaseAi", "ai_nokeep"}},
         "row no_keep of t_rowsch: its AI \"ai_nokeep\" of t_rowai names the point \"hp_missing\""},
        {"no_target", {{"sBaseAi", "ai_notarget"}},
         "row no_target of t_rowsch: its AI \"ai_notarget\" of t_rowai names the point \"hp_missing\""},
        {"no_interest", {{"sBaseAi", "ai_nointerest"}},
         "row no_interest of t_rowsch: its AI \"ai_nointerest\" of t_rowai names the interest \"it_missing\""},
        {"no_script", {{"sBaseAi", "ai_noscript"}},
         "row no_script of t_rowsch: its AI \"ai_noscript\" of t_rowai names the script \"scr_missing\" of en_npc_1012"},
        {"no_next", {{"sBaseAi", "ai_nonext"}},
         "row no_next of t_rowsch: its AI \"ai_nonext\" of t_rowai names the next AI \"ai_gone\", which the sheet has no "
         "row for"},
    };
    constexpr std::int32_t kCases = std::int32_t(std::size(cases));
    std::vector<std::pair<std::string, RowColumns>> rows;
    for (const Case& c : cases) rows.emplace_back(c.row, c.schedule);
    // Loaded after the AI sheet, and before the loop below, since addRowEntry() looks up its row
    // at once.
    schedules_ = rowsSheet("t_rowsch", kRowsScheduleColumns, rows);
    ASSERT_NE(schedules_, nullptr);
    ASSERT_NE(ais_, nullptr);
    for (std::int32_t i = 0; i < kCases; ++i) {
        ASSERT_TRUE(manager_->registerMissionNpc(FixedName::fromText("npc_inst"), i));
        addRowEntry(i, cases[i].row);
    }
    // Binding may take several frames, so the loop runs until all 13 are pending, but gives up
    // after 52 frames and lets the check below report the failure.
    for (int frame = 0; frame < 4 * kCases && manager_->pendingNpcs().count < kCases; ++frame)
        manager_->update(false, false, false);
    ASSERT_EQ(kCases, manager_->pendingNpcs().count);
    // Throws away anything logged while binding, so that the first activation is compared against
    // its own output.
    printed();

    for (std::int32_t i = 0; i < kCases; ++i) {
        const Case& c = cases[i];
        MissionNpc* n = boundTo(i);
        ASSERT_NE(n, nullptr) << c.row;
        // An empty text marks the rows that must come; for the others it is the middle part of the
        // expected log line.
        const bool comes = *c.said == 0;
        EXPECT_EQ(comes, manager_->activateMissionNpc(indexOf(n))) << c.row;
        const std::string line = "[Population] NPC " + std::string(c.row) + " (entry " + std::to_string(i) +
                                 "): " + c.said + ": it stays out\n";
        const std::string text = printed();
        if (comes)
            EXPECT_EQ(text.find("stays out"), std::string::npos) << c.row << ": " << text;
        else
            EXPECT_TRUE(saidOnce(text, line)) << c.row << ": " << text;
        // Once said, the NPC stays out without another line.
        if (!comes) {
            // The second attempt must still be refused, but silently, so a caller that tries again
            // each frame does not fill the log.
            EXPECT_FALSE(manager_->activateMissionNpc(indexOf(n))) << c.row;
            EXPECT_EQ(std::string(), printed()) << c.row;
        }
    }
    // Only good and object come. The matching number of starts shows that no refused NPC was
    // started before its rows were checked.
    EXPECT_EQ(2, manager_->activeNpcs().count);
    EXPECT_EQ(2, world_.starts);
    // The good row's names were each asked for, the scripts of the entry's own class.
    for (const char* asked : {"3:en_npc_1001:tk_a", "2:en_npc_1001:chk_a", "0::hp_a", "1::it_a", "2:en_npc_1001:scr_a"})
        EXPECT_NE(std::find(world_.asked.begin(), world_.asked.end(), asked), world_.asked.end()) << asked;
}

TEST_F(MissionNpcRowsTest, ARowIsLookedAtAgainOnceItsNpcIsBoundAnew) {
    ais_ = rowsSheet("t_rowai2", kRowsAiColumns, {{"ai_a", {{"sGoalName", "hp_missing"}}}});
    schedules_ = rowsSheet("t_rowsch2", kRowsScheduleColumns, {{"walker", {{"sBaseAi", "ai_a"}}}});
    ASSERT_TRUE(manager_->registerMissionNpc(FixedName::fromText("npc_inst"), 0));
    // Entry 3 is bound to the only NPC, number 0, so the expected line shows that the log gives
    // the entry's number and not the NPC's.
    addRowEntry(3, "walker");
    const std::string said = "[Population] NPC walker (entry 3): row walker of t_rowsch2: its AI \"ai_a\" of t_rowai2 "
                             "names the point \"hp_missing\": it stays out\n";
    // Each round binds, clears the log and activates. The line is due in both rounds because the
    // note that a row was already reported lasts only as long as the binding; without the reset
    // the second attempt would be silent.
    for (int binding = 0; binding < 2; ++binding) {
        // Bound again (after the population's reset: a reloaded sheet may hold the name now),
        // its rows are looked at again.
        if (binding == 1) manager_->resetPopulation();
        manager_->update(false, false, false);
        MissionNpc* n = boundTo(3);
        ASSERT_NE(n, nullptr) << binding;
        printed();
        EXPECT_FALSE(manager_->activateMissionNpc(indexOf(n))) << binding;
        EXPECT_TRUE(saidOnce(printed(), said)) << binding;
    }
}

}  // namespace
}  // namespace vireo::field::ai
