// Encounter-table lookups over hand-filled tables, and encounter attribute records written as
// sheet rows by vireo-pack's sheet writer from a small packer of the record's words.
#include <app/common/ds/Datasheet.h>
#include <app/common/field/EncountTables.h>
#include <gtest/gtest.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "EncountRecordWriter.h"

namespace vireo::field::test {
namespace {

using scene::SceneNpcTables;

// Checks encounter selection from the bottom up: id lookups in the scene tables, the time and day
// rules, the evaluation of one packed record, and chooseEncounter, which joins them. The table
// tests use a fixture that zeroes the tables, turns the debug log on and captures its text, since
// a lookup reports a bad id through the log as well as through null. Records are described as
// RecordSpec values, written into a sheet and found again by row name. Clock values carry a day
// and a minute of that day, so 21:45 becomes 1305.
EncountClock at(std::uint32_t day, std::uint32_t hour, std::uint32_t minute) {
    return EncountClock{day, hour * 60 + minute};
}

class EncountTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        // The earlier state of the log switch is kept so that TearDown can put it back; the tests
        // need it on because they compare the printed messages.
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        ds::DatasheetManager::createInstance();
        tables_ = std::make_unique<SceneNpcTables>();
        // A slot the test does not fill therefore holds zero bytes, which the lookups for empty
        // slots rely on.
        std::memset(static_cast<void*>(tables_.get()), 0, sizeof(SceneNpcTables));
        // Clearing last drops whatever the set-up printed, so the first printed() holds only the
        // test's own messages.
        capture_.Clear();
    }
    void TearDown() override {
        ds::DatasheetManager::destroyInstance();
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
    }
    // Reading also empties the capture, so a second call returns only newer text. A test that
    // checks one message more than once has to keep the returned string.
    std::string printed() {
        std::string text = capture_.Text();
        capture_.Clear();
        return text;
    }
    const ds::Datasheet* writeRecords(const std::vector<RecordSpec>& records, std::uint32_t wordCount = kWords) {
        return writeEncountRecords(records, wordCount);
    }
    // The writer names its rows r0, r1 and so on, so index 0 finds the first RecordSpec passed in.
    static const std::uint8_t* rowOf(const ds::Datasheet* sheet, std::int32_t i) {
        return sheet->findRecord(FixedName::fromText(("r" + std::to_string(i)).c_str()), true);
    }

    std::unique_ptr<SceneNpcTables> tables_;
    plat::os::testing::DebugOutputCapture capture_;
    bool logWasOn_ = false;
};

// Fifty slots belong to each hundred, so the index is hundreds * 50 plus the remainder: 149 gives
// 50 + 49 = 99 and 449 gives 200 + 49 = 249. A remainder of 50 or more is out of band, and a
// remainder of 0 is accepted only for id 0, so 100 and 400 fail.
TEST_F(EncountTablesTest, SceneTableBandsMapIdsAndReportOverflow) {
    const struct {
        std::int32_t id, index;
    } cases[] = {{0, 0},    {49, 49},   {101, 51},  {149, 99},  {449, 249}, {50, -1},
                 {100, -1}, {150, -1},  {400, -1},  {450, -1},  {-1, -1},   {1000, -1}};
    for (const auto& c : cases) {
        const auto* entry = findSceneTableAtr(*tables_, c.id);
        const std::string text = printed();
        if (c.index < 0) {
            EXPECT_EQ(nullptr, entry) << c.id;
            EXPECT_NE(std::string::npos, text.find("BtSceneTableAtrInfo帯域オーバー[" + std::to_string(c.id) + "]"))
                << c.id << ": " << text;
        } else {
            EXPECT_EQ(&tables_->btScenes[c.index], entry) << c.id;
            EXPECT_EQ("", text) << c.id;
        }
    }
}

TEST_F(EncountTablesTest, EncountAreaFindsOnlyTheFirstFiftyIds) {
    EXPECT_EQ(&tables_->areas[0], findEncountArea(*tables_, 0));
    EXPECT_EQ(&tables_->areas[49], findEncountArea(*tables_, 49));
    EXPECT_EQ("", printed());
    // In band but past the list: null without a message.
    EXPECT_EQ(nullptr, findEncountArea(*tables_, 101));
    EXPECT_EQ(nullptr, findEncountArea(*tables_, 449));
    EXPECT_EQ("", printed());
    EXPECT_EQ(nullptr, findEncountArea(*tables_, 50));
    EXPECT_NE(std::string::npos, printed().find("BtEncountAreaAtrList帯域オーバー[50]"));
}

// Here ten slots belong to each hundred: 105 gives 10 + 5 = 15 and 409 gives 40 + 9 = 49.
// Remainders from 10 up are refused, so 449, valid for the scene table, fails here.
TEST_F(EncountTablesTest, RareBandsOfTenGiveTheSlotsFirstRecord) {
    scene::BtRareEncountNode nodes[50] = {};
    // The slots point at distinct local nodes, so the address that comes back shows which slot was
    // read.
    for (std::int32_t i = 0; i < 50; ++i) tables_->rare[i].first = &nodes[i];
    const struct {
        std::int32_t id, index;
    } cases[] = {{0, 0},    {9, 9},    {101, 11}, {105, 15}, {109, 19}, {409, 49}, {10, -1},
                 {449, -1},
                 {100, -1}, {110, -1}, {200, -1}, {450, -1}, {500, -1}, {-5, -1}};
    for (const auto& c : cases) {
        const scene::BtRareEncountNode* node = findRareEncountArea(*tables_, c.id);
        const std::string text = printed();
        if (c.index < 0) {
            EXPECT_EQ(nullptr, node) << c.id;
            EXPECT_NE(std::string::npos,
                      text.find("BtRareEncountAreaAtrList帯域オーバー[" + std::to_string(c.id) + "]"))
                << c.id;
        } else {
            EXPECT_EQ(&nodes[c.index], node) << c.id;
            EXPECT_EQ("", text) << c.id;
        }
    }
    // An empty slot under a valid id gives null without a message, so null alone does not mean
    // that the id was bad.
    tables_->rare[15].first = nullptr;
    EXPECT_EQ(nullptr, findRareEncountArea(*tables_, 105));
    EXPECT_EQ("", printed());
}

// The start minute is inside the window and the end minute outside it. When the start is later
// than the end the window runs over midnight: 22:00 to 2:00 is 1320 to 120, so 23:30 (1410) and
// 1:59 (119) match and 2:00 (120) does not. Equal ends match nothing, not even their own minute.
TEST(EncountClockRules, TimeWindowsWrapPastMidnightAndEqualEndsNeverMatch) {
    const struct {
        std::uint32_t sh, sm, eh, em, hour, minute;
        bool match;
    } cases[] = {
        {22, 0, 2, 0, 23, 30, true}, {22, 0, 2, 0, 1, 59, true},  {22, 0, 2, 0, 2, 0, false},
        {22, 0, 2, 0, 22, 0, true},  {22, 0, 2, 0, 21, 59, false}, {22, 0, 2, 0, 0, 0, true},
        {10, 0, 10, 0, 10, 0, false}, {10, 0, 10, 0, 3, 0, false}, {0, 0, 0, 0, 0, 0, false},
        {9, 15, 17, 45, 9, 15, true}, {9, 15, 17, 45, 17, 44, true}, {9, 15, 17, 45, 17, 45, false},
        {9, 15, 17, 45, 9, 14, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.match, isTimeInWindow(c.sh, c.sm, c.eh, c.em, at(1, c.hour, c.minute)))
            << c.sh << ":" << c.sm << "-" << c.eh << ":" << c.em << " at " << c.hour << ":" << c.minute;
}

TEST(EncountClockRules, DayRangesAndTheDayStartHour) {
    for (std::uint32_t day = 0; day < 9; ++day) {
        // A range of 0 to 0 means no restriction on the day, which is why unset ranges in the
        // records below count as open; a set range includes both ends.
        EXPECT_TRUE(isDayInRange(0, 0, at(day, 12, 0))) << day;
        EXPECT_EQ(day >= 3 && day <= 5, isDayInRange(3, 5, at(day, 12, 0))) << day;
    }
    const struct {
        std::uint32_t day, hour, minute;
        std::int32_t startHour;
        std::uint32_t seenDay;
    } cases[] = {{4, 5, 0, 6, 3}, {4, 6, 0, 6, 4}, {1, 5, 0, 6, 1}, {2, 5, 59, 6, 1}, {4, 5, 0, 0, 4}, {0, 3, 0, 6, 0}};
    // Time before the start hour belongs to the day before: day 4 at 5:00 with a start hour of 6
    // is seen as day 3. Days 1 and 0 are not moved back, and the minute of the day stays as it
    // was.
    for (const auto& c : cases) {
        const EncountClock clock =
            encountClockAt(Gf::WorldTime::fromDayHourMinuteSecond(c.day, c.hour, c.minute, 0), c.startHour);
        EXPECT_EQ(c.seenDay, clock.day) << c.day << " " << c.hour << ":" << c.minute;
        EXPECT_EQ(c.hour * 60 + c.minute, clock.minute);
    }
}

// The defaults are taken first and a matching window then replaces them, each choosing its first
// pair if that pair's day range holds and otherwise the second. The window result is 0 for the
// defaults and the window's index plus one otherwise.
TEST_F(EncountTablesTest, DefaultsThenWindowsWithTheLaterWindowWinning) {
    RecordSpec r;
    r.defaults[0] = {"def_one", 0.5f};
    r.defaults[1] = {"def_two", 0.25f};
    r.defaultDays[0] = {3, 5};
    r.defaultDays[1] = {0, 0};
    r.times[0] = {8, 0, 20, 0};
    r.pairs[0][0] = {"morning", 2.0f};
    r.pairs[0][1] = {"morning_b", 3.0f};
    r.days[0][0] = {7, 9};
    r.times[1] = {12, 0, 13, 0};
    // The name has more characters than FixedName keeps, so the case below expects its first 15.
    r.pairs[1][0] = {"noon_long_name_over", 4.0f};
    r.times[2] = {22, 0, 2, 0};
    // An empty name with a weight of its own shows that a matching window overwrites the outputs
    // even when it names nothing.
    r.pairs[2][1] = {"", 6.0f};
    r.days[2][0] = {8, 8};
    r.days[2][1] = {1, 9};
    const ds::Datasheet* sheet = writeRecords({r});
    ASSERT_NE(nullptr, sheet);
    const std::uint8_t* record = rowOf(sheet, 0);
    ASSERT_NE(nullptr, record);
    const struct {
        EncountClock clock;
        const char* name;
        float weight;
        std::int32_t window;
    } cases[] = {
        {at(4, 6, 0), "def_one", 0.5f, 0},      // default range 1 holds
        {at(6, 6, 0), "def_two", 0.25f, 0},     // range 1 fails, range 2 is open
        {at(6, 9, 0), "morning_b", 3.0f, 1},    // window 0, its range 1 fails, range 2 open
        {at(8, 9, 0), "morning", 2.0f, 1},      // window 0, range 1 holds
        {at(8, 12, 30), "noon_long_name_", 4.0f, 2},  // windows 0 and 1 match: the later wins
        {at(5, 23, 0), "", 6.0f, 3},            // wrap window, range 2, empty name
    };
    for (const auto& c : cases) {
        // Starting from values that no case expects makes an output left unwritten show up as a
        // failure.
        FixedName name = FixedName::fromText("caller");
        float weight = 1.0f;
        std::int32_t window = 0;
        evaluateEncountAttributes(sheet, record, &name, &weight, &window, c.clock);
        EXPECT_STREQ(c.name, name.c_str()) << c.clock.day << " " << c.clock.minute;
        EXPECT_EQ(c.weight, weight) << c.clock.day << " " << c.clock.minute;
        EXPECT_EQ(c.window, window) << c.clock.day << " " << c.clock.minute;
    }
    EXPECT_EQ("", printed());
}

// Day 7 lies outside both default ranges, and the windows all have equal ends, the unset ones
// being 0:00 to 0:00. No pair is chosen, so the name, weight and window must come back as they
// went in.
TEST_F(EncountTablesTest, NothingMatchingKeepsTheCallersOutputs) {
    RecordSpec r;
    r.defaults[0] = {"never", 9.0f};
    r.defaultDays[0] = {3, 3};
    r.defaultDays[1] = {4, 4};
    r.times[1] = {10, 0, 10, 0};  // equal ends: never
    r.pairs[1][0] = {"never_b", 9.0f};
    const ds::Datasheet* sheet = writeRecords({r});
    FixedName name{};
    float weight = 1.0f;
    std::int32_t window = 0;
    evaluateEncountAttributes(sheet, rowOf(sheet, 0), &name, &weight, &window, at(7, 10, 0));
    EXPECT_TRUE(name.isEmpty());
    EXPECT_EQ(1.0f, weight);
    EXPECT_EQ(0, window);
}

TEST_F(EncountTablesTest, WindowThreeTimeSplitOverTwoWordsDecodes) {
    RecordSpec r;
    r.times[3] = {21, 45, 23, 15};  // minutes 1305 to 1395, hours in word 108, minutes in 112
    r.pairs[3][0] = {"late", 7.5f};
    r.times[2] = {3, 33, 4, 44};  // window 2's end minute lies in word 108 too
    r.pairs[2][0] = {"early", 1.5f};
    const ds::Datasheet* sheet = writeRecords({r});
    const std::uint8_t* record = rowOf(sheet, 0);
    // The cases sit on both sides of each edge: 3:33 is minute 213 and 4:44 is 284, so 283 still
    // matches and 284 does not. Outside the windows the open default pair applies, whose name is
    // empty, with window 0.
    const struct {
        std::uint32_t minute;
        const char* name;
        std::int32_t window;
    } cases[] = {{1304, "", 0}, {1305, "late", 4}, {1394, "late", 4}, {1395, "", 0},
                 {212, ""},     {213, "early", 3}, {283, "early", 3}, {284, "", 0}};
    for (const auto& c : cases) {
        FixedName name{};
        float weight = 1.0f;
        std::int32_t window = 0;
        evaluateEncountAttributes(sheet, record, &name, &weight, &window, EncountClock{2, c.minute});
        EXPECT_STREQ(c.name, name.c_str()) << c.minute;
        EXPECT_EQ(c.window, window) << c.minute;
    }
}

TEST_F(EncountTablesTest, ARecordNotOfTheSheetOrTooShortIsReportedAndLeavesTheOutputs) {
    RecordSpec r;
    // This default has open day ranges and would be chosen at any time, so an empty name
    // afterwards shows that the 28-word record was refused and not merely unmatched.
    r.defaults[0] = {"open", 2.0f};
    const ds::Datasheet* shortSheet = writeRecords({r}, kWords - 1);
    FixedName name{};
    float weight = 1.0f;
    std::int32_t window = 0;
    evaluateEncountAttributes(shortSheet, rowOf(shortSheet, 0), &name, &weight, &window, at(1, 0, 0));
    EXPECT_TRUE(name.isEmpty());
    EXPECT_NE(std::string::npos, printed().find("too short"));
    // The array has a full record's size but lies outside the sheet. The sheet is also too short,
    // yet the message looked for is the one about the row.
    const std::uint8_t outside[kEncountAttributeRecordSize] = {};
    evaluateEncountAttributes(shortSheet, outside, &name, &weight, &window, at(1, 0, 0));
    EXPECT_EQ(1.0f, weight);
    EXPECT_NE(std::string::npos, printed().find("not a row"));
    evaluateEncountAttributes(shortSheet, nullptr, &name, &weight, &window, at(1, 0, 0));
    EXPECT_EQ(0, window);
}

TEST(EncounterKey, MixesCodeBattleAreaAndWindow) {
    // The area moves up 12 bits and is joined by OR, not added: 0x1234 | 0x3000 is 0x3234, where a
    // sum would give 0x4234. Shifted by 8 with window 2 it becomes 0x323402, and the name is that
    // number in hexadecimal without prefix or leading zeros.
    EXPECT_EQ(((0x1234u | 3u * 4096u) & 0xffffffu) << 8 | 2u, encounterTerritoryKey(0x1234, 3, 2));
    EXPECT_STREQ("323402", territoryKeyName(encounterTerritoryKey(0x1234, 3, 2)).c_str());
    // Bits past 24 fall away before the shift.
    EXPECT_EQ(0xf0000001u, encounterTerritoryKey(0x7ff00000, 0x100, 1));
    EXPECT_STREQ("0", territoryKeyName(0).c_str());
}

TEST_F(EncountTablesTest, RareRecordWinsWhenItNamesAnEncounterElseTheMonsterPopEntry) {
    RecordSpec rareRecord, popRecord;
    rareRecord.times[0] = {20, 0, 23, 0};
    rareRecord.pairs[0][0] = {"rare_enc", 0.5f};
    popRecord.defaults[0] = {"pop_enc", 2.0f};
    const ds::Datasheet* sheet = writeRecords({rareRecord, popRecord});
    scene::BtRareEncountNode rare{};
    rare.name = FixedName::fromText("rare_row");
    rare.scheduleRow = rowOf(sheet, 0);
    rare.scheduleId = 0x55;
    rare.enabled = 0xffff;  // extra value -1
    scene::DatasheetElementBtSceneTableAtr pop{};
    pop.name = FixedName::fromText("pop_row");
    pop.scheduleRow = rowOf(sheet, 1);
    pop.scheduleId = 0x1234;

    // 21:00 falls in the rare record's 20:00 to 23:00 window, which names an encounter, so all the
    // fields come from the rare entry. Its 0xffff is read as a signed 16-bit value, giving -1.
    EncounterChoice night = chooseEncounter(sheet, &pop, &rare, at(1, 21, 0));
    EXPECT_STREQ("rare_row", night.entryName.c_str());
    EXPECT_STREQ("rare_enc", night.encounterName.c_str());
    EXPECT_EQ(0x55, night.code);
    EXPECT_EQ(-1, night.extra);
    EXPECT_EQ(0.5f, night.weight);
    EXPECT_EQ(1, night.window);

    // At noon the rare record falls back to its open default with an empty name. That counts as no
    // encounter, so the choice passes to the other entry, and none of the rare entry's values may
    // remain.
    EncounterChoice day = chooseEncounter(sheet, &pop, &rare, at(1, 12, 0));
    EXPECT_STREQ("pop_row", day.entryName.c_str());
    EXPECT_STREQ("pop_enc", day.encounterName.c_str());
    EXPECT_EQ(0x1234, day.code);
    EXPECT_EQ(0, day.extra);
    EXPECT_EQ(2.0f, day.weight);
    EXPECT_EQ(0, day.window);

    // With neither entry the result still has usable values: no name, a weight of 1 and window 0.
    EncounterChoice none = chooseEncounter(sheet, nullptr, nullptr, at(1, 12, 0));
    EXPECT_TRUE(none.encounterName.isEmpty());
    EXPECT_EQ(1.0f, none.weight);
    EXPECT_EQ(0, none.window);
}

}  // namespace
}  // namespace vireo::field::test
