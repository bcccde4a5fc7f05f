// The field AI's packed-record accessors over sheets written by vireo-pack's sheet writer, the
// window test against the world clock, and the mob-attribute band.
#include <app/common/ds/Datasheet.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/field/ai/FieldAiUtility.h>
#include <gtest/gtest.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstring>
#include <string>
#include <vector>

#include "KvqWriter.h"
#include "SheetText.h"

namespace vireo::field::ai {
namespace {

// Checks how field AI code reads packed sheet records, by holding its fixed tables and accessors
// against layouts and sheets built on the spot. Column names run through ds::parseFieldLayouts to
// give word, bit and width, and the NPC window table must match that result. The sheet fixture
// turns short texts into loaded sheets and hands raw record pointers to the name accessors, which
// have to find the texts again from the pointer alone. The clock fixture sets the shared world
// timer before a window query and resets it around each test, since that state outlives a test.
std::vector<ds::FieldLayout> layoutOf(const std::vector<const char*>& columns) {
    std::vector<ds::FieldLayout> out(columns.size());
    EXPECT_GE(ds::parseFieldLayouts(columns.data(), std::uint32_t(columns.size()), out.data()), 0);
    return out;
}

// A column starts at the bit where the one before it ends, as long as it still fits the 32-bit
// word: u1A takes bit 0, u5B bits 1 to 5, so u6C starts at bit 6 of the same word.
TEST(FieldAiPacking, ColumnsFollowThePackingRule) {
    std::vector<const char*> shared = {"u1A", "u5B", "u6C"};
    std::vector<ds::FieldLayout> a = layoutOf(shared);
    const struct {
        std::size_t i;
        std::uint8_t word, bit;
    } sharedCases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 6}};
    for (const auto& c : sharedCases) {
        EXPECT_EQ(c.word, a[c.i].word) << c.i;
        EXPECT_EQ(c.bit, a[c.i].bit) << c.i;
    }
    // u28A leaves only bits 28 to 31 free, so u6B opens word 1 and u3C follows it there. The text
    // column sD fills word 2 alone, which pushes u2E on to word 3 although word 1 still has free
    // bits.
    std::vector<ds::FieldLayout> b = layoutOf({"u28A", "u6B", "u3C", "sD", "u2E"});
    EXPECT_EQ(1, b[1].word);  // 6 bits do not fit after 28
    EXPECT_EQ(0, b[1].bit);
    EXPECT_EQ(2, b[3].word);  // a whole word after bits starts a new word
    EXPECT_EQ(3, b[4].word);
}

// The window tables place every column where the data sheet's own packer puts it.
TEST(FieldAiNames, FormedNamesAreCutAndSuffixesKept) {
    EXPECT_STREQ("en_npc_1001", formName("en_npc_%04d", 0 + 1001).c_str());
    EXPECT_STREQ("en_npc_2350", formName("en_npc_%04d", 1349 + 1001).c_str());
    EXPECT_STREQ("pm_faoF99_1003", formName("pm_faoF99_100%d", 3).c_str());
    // The full text would be "abcdefghijklmn07", 16 characters, so the last digit is lost and the
    // 0 before it stays.
    EXPECT_STREQ("abcdefghijklmn0", formName("%s%02d", "abcdefghijklmn", 7).c_str());  // cut at 15
    const char* base = "abcdefghijklmno";  // 15 characters
    const FixedName first = FixedName::fromText(base);
    // The base already fills all 15 characters, so a suffix added after it would be cut off and
    // both names would be equal. The precision .14 drops the "o" to make room for the "a".
    const FixedName second = formName("%.14sa", base);
    EXPECT_STREQ("abcdefghijklmna", second.c_str());
    EXPECT_FALSE(first == second);
    // The precision is only an upper limit: a shorter base is neither cut nor padded.
    EXPECT_STREQ("npc07a", formName("%.14sa", "npc07").c_str());
}

TEST(FieldAiPacking, WindowTablesAgreeWithTheSheetLayout) {
    // The order of this list is part of the test, because each position depends on the columns
    // before it. Twelve text columns take words 0 to 11, so u1Suspend is word 12, bit 0, and
    // u5StartHour1 is bit 4. Near the end, u6EndMinute4 would need bits 28 to 33 of word 14 and so
    // moves to word 15. Window 3 has its end hour ahead of its start minute, unlike the others.
    const std::vector<const char*> npc = {
        "sTalkScript", "sBaseAi", "sScriptArg", "sCheckScript", "sTimeAi1", "sScriptArg1", "sTimeAi2", "sScriptArg2",
        "sTimeAi3", "sScriptArg3", "sTimeAi4", "sScriptArg4", "u1Suspend", "u1QuickSuspend", "u1Suspend1",
        "u1QuickSuspend1", "u5StartHour1", "u6StartMinute1", "u5EndHour1", "u6EndMinute1", "u1Suspend2",
        "u1QuickSuspend2", "u1Suspend3", "u1QuickSuspend3", "u1Suspend4", "u1QuickSuspend4", "u5StartHour2",
        "u6StartMinute2", "u5EndHour2", "u6EndMinute2", "u5StartHour3", "u5EndHour3", "u6StartMinute3",
        "u6EndMinute3", "u5StartHour4", "u6StartMinute4", "u5EndHour4", "u6EndMinute4"};
    const std::vector<ds::FieldLayout> l = layoutOf(npc);
    // Looks a column up by name, so that the differing order of window 3 needs no special case. A
    // misspelt name records a failure and returns an empty layout, and the test runs on to report
    // the remaining columns.
    auto at = [&](const std::string& name) {
        for (std::size_t i = 0; i < npc.size(); ++i)
            if (name == npc[i]) return l[i];
        ADD_FAILURE() << name;
        return ds::FieldLayout{};
    };
    auto same = [](const PackedField& f, const ds::FieldLayout& g, const std::string& what) {
        EXPECT_EQ(g.word, f.word) << what;
        EXPECT_EQ(g.bit, f.bit) << what;
        EXPECT_EQ(g.width, f.width) << what;
    };
    // Column names count windows from 1, the tables from 0, hence n - 1 in each index.
    for (int n = 1; n <= 4; ++n) {
        const std::string d = std::to_string(n);
        same(kNpcScheduleWindows.value[n - 1], at("u1Suspend" + d), "suspend " + d);
        same(kNpcScheduleWindows.quickSuspend[n - 1], at("u1QuickSuspend" + d), "quick " + d);
        same(kNpcScheduleWindows.time[n - 1][0], at("u5StartHour" + d), "start hour " + d);
        same(kNpcScheduleWindows.time[n - 1][1], at("u6StartMinute" + d), "start minute " + d);
        same(kNpcScheduleWindows.time[n - 1][2], at("u5EndHour" + d), "end hour " + d);
        same(kNpcScheduleWindows.time[n - 1][3], at("u6EndMinute" + d), "end minute " + d);
        EXPECT_EQ(at("sTimeAi" + d).word, kNpcScheduleWindows.nameWord[n - 1][0]);
        EXPECT_EQ(at("sScriptArg" + d).word, kNpcScheduleWindows.nameWord[n - 1][1]);
    }
    EXPECT_EQ(3, kInterestScheduleWindows.windows);
    // The mob table differs from the NPC one: quickSuspend has width 0 here, and the value column
    // is 5 bits wide where the NPC table has the one-bit u1Suspend flags.
    EXPECT_EQ(0, kMobScheduleWindows.quickSuspend[0].width);
    EXPECT_EQ(5, kMobScheduleWindows.value[3].width);
}

// Holds the two pieces of global state that these tests need: the sheet manager instance and the
// debug log switch, which must be on for the overflow message to reach the capture.
class FieldAiSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        // The old state of the switch has to be read before it is forced on, or TearDown would
        // have nothing true to restore.
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        ds::DatasheetManager::createInstance();
        // Cleared last, so that output from the setup itself can't show up in a test's first
        // printed().
        capture_.Clear();
    }
    void TearDown() override {
        ds::DatasheetManager::destroyInstance();
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
    }
    // A sheet of count packed string columns prefix0..; row "r" holds the given texts.
    const std::uint8_t* writeNames(const char* sheetName, const char* prefix, std::int32_t count,
                                   std::uint32_t recordSize, const std::vector<std::pair<int, std::string>>& names) {
        std::string text = std::string("sheet ") + sheetName + "\nversion 1\n";
        for (int k = 0; k < count; ++k) text += std::string("field ") + prefix + std::to_string(k) + "\n";
        text += "row r";
        for (int k = 0; k < count; ++k) {
            std::string value;
            // There is no break, so the last entry for a column wins. A column without an entry
            // keeps the empty text and is still written as "", because the row needs one value per
            // field.
            for (const auto& n : names)
                if (n.first == k) value = n.second;
            text += " \"" + value + "\"";
        }
        text += "\n";
        const ds::Datasheet* s = field::test::addTextSheet(text, sheetName, recordSize);
        // Null when the sheet could not be added; callers assert on the record before using it.
        return s != nullptr ? s->findRecord(FixedName::fromText("r")) : nullptr;
    }
    // Returns what was logged since the last call and empties the capture, so each message is seen
    // once.
    std::string printed() {
        std::string text = capture_.Text();
        capture_.Clear();
        return text;
    }
    plat::os::testing::DebugOutputCapture capture_;
    bool logWasOn_ = false;
};

// Each name column is 12 bits wide, so two share a word: column k lies in word k / 2, at bit 0
// when k is even and at bit 12 when it is odd. Column 127 is therefore word 63, bits 12 to 23. The
// cases take both halves of a word and both ends of the record.
TEST_F(FieldAiSheetTest, NameAccessorsResolveEveryColumnThroughThePool) {
    const std::uint8_t* set = writeNames("t_faolist", "s12FaObject", kObjectSetNames, kObjectSetRecordSize,
                                         {{0, "fo_gate"}, {1, "fo_well"}, {126, "fo_cart"}, {127, "fo_last"}});
    const std::uint8_t* list = writeNames("t_interest", "s10InterestObject", kInterestListNames,
                                          kInterestListRecordSize, {{2, "it_bench"}, {127, "it_last"}});
    ASSERT_NE(nullptr, set);
    ASSERT_NE(nullptr, list);
    const struct {
        const std::array<NameAccessor, 128>& table;
        const std::uint8_t* record;
        int column;
        const char* text;
    } cases[] = {
        {kObjectSetNameAccessors, set, 0, "fo_gate"},   {kObjectSetNameAccessors, set, 1, "fo_well"},
        {kObjectSetNameAccessors, set, 2, ""},          {kObjectSetNameAccessors, set, 126, "fo_cart"},
        {kObjectSetNameAccessors, set, 127, "fo_last"}, {kInterestListNameAccessors, list, 2, "it_bench"},
        {kInterestListNameAccessors, list, 0, ""},      {kInterestListNameAccessors, list, 127, "it_last"},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.text, c.table[std::size_t(c.column)](c.record)) << c.column;

    // The same bytes outside any loaded sheet name nothing.
    std::vector<std::uint8_t> copy(set, set + kObjectSetRecordSize);
    EXPECT_STREQ("", kObjectSetNameAccessors[127](copy.data()));
    // An index from data past the column's pool gives the empty value, never a stray text.
    auto* word63 = const_cast<std::uint8_t*>(set + 4 * 63);
    word63[2] = 0xf0;
    word63[1] |= 0xf0;  // column 127: bits 12-23 all set
    EXPECT_STREQ("", kObjectSetNameAccessors[127](set));
    // Column 126 shares word 63 and lies in bits 0 to 11, which the writes above leave as they
    // were, so its text must still resolve.
    EXPECT_STREQ("fo_cart", kObjectSetNameAccessors[126](set));
}

TEST_F(FieldAiSheetTest, NameColumnCopiesResolveWholeWordTexts) {
    pack::KvqSheet sheet;
    std::string error;
    ASSERT_TRUE(pack::parseKvqText("sheet t_names\nversion 1\nfield sA\nfield sB\nfield uC\nrow r \"abcdefghijklmnopqrst\" \"\" 7\n",
                                   &sheet, &error))
        << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << error;
    // The manager keeps the sheet until TearDown, which runs after the local vector is gone, so
    // the bytes need an array of their own.
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    ds::DatasheetManager* m = ds::DatasheetManager::instance();
    ASSERT_EQ(0, m->addSheet(FixedName::fromText("t_names"), FixedName{}, package, std::uint32_t(bytes.size()),
                             {1, 12, nullptr, nullptr, 0}, false));
    const std::uint8_t* r = m->find(FixedName::fromText("t_names"))->findRecord(FixedName::fromText("r"));
    ASSERT_NE(nullptr, r);
    EXPECT_STREQ("abcdefghijklmno", copyNameColumn(r, 0).c_str());  // 15 characters at most
    EXPECT_STREQ("", copyNameColumn(r, 1).c_str());
    // These words belong to no loaded sheet, so there is no text to find and the copy comes back
    // empty.
    std::uint32_t loose[3] = {};
    EXPECT_STREQ("", copyNameColumn(reinterpret_cast<const std::uint8_t*>(loose), 0).c_str());
}

TEST_F(FieldAiSheetTest, MobAttributeBandMapsRowsAndReportsOverflow) {
    // Accepted rows give 50 slots per hundred: 349 is 3 * 50 + 49 = 199, and 449 is 4 * 50 + 49 =
    // 249. Rows 50, 150 and 350 lie past the fifty of their hundred and get the overflow slot 250,
    // as negative rows do. Row 100 is refused too, although 0 gives slot 0 and 101 gives slot 51.
    const struct {
        std::int32_t row, slot;
    } cases[] = {{349, 199}, {101, 51}, {0, 0}, {49, 49}, {449, 249}, {201, 101},
                 {350, 250}, {150, 250}, {100, 250}, {50, 250},  {-1, 250}, {-400, 250}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.slot, mobAttributeBand(c.row)) << c.row;
        // Read in every case, also where no message is expected, so that one row's text can't be
        // taken for the next row's.
        const std::string text = printed();
        if (c.slot == kMobBandOverflow)
            EXPECT_NE(std::string::npos, text.find("BtBtMobNpcAtrList帯域オーバー[" + std::to_string(c.row) + "]"))
                << c.row << ": " << text;
        else
            EXPECT_EQ(std::string::npos, text.find("帯域オーバー")) << c.row;
    }
}

TEST(FieldAiWindows, TimeInWindowIncludesBothEndsAndWraps) {
    // A start later than the end runs over midnight: 22:00 to 6:00 holds 23:30 and 5:59, and both
    // 22:00 and 6:00 themselves. Equal start and end make an empty window, so 8:00 is not inside
    // 8:00 to 8:00 even though ends normally count.
    const struct {
        std::uint32_t h, m, sh, sm, eh, em;
        bool in;
    } cases[] = {
        {23, 30, 22, 0, 6, 0, true},  {5, 59, 22, 0, 6, 0, true},   {6, 0, 22, 0, 6, 0, true},
        {6, 1, 22, 0, 6, 0, false},   {22, 0, 22, 0, 6, 0, true},   {21, 59, 22, 0, 6, 0, false},
        {0, 0, 22, 0, 6, 0, true},    {8, 0, 8, 0, 8, 0, false},    {10, 0, 10, 0, 10, 0, false},
        {1, 0, 22, 0, 2, 0, true},    {3, 0, 22, 0, 2, 0, false},   {12, 0, 8, 0, 12, 0, true},
        {12, 1, 8, 0, 12, 0, false},  {7, 59, 8, 0, 12, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.in, isTimeInWindow(c.h, c.m, c.sh, c.sm, c.eh, c.em))
            << c.h << ":" << c.m << " in " << c.sh << ":" << c.sm << "-" << c.eh << ":" << c.em;
}

class FieldAiClockTest : public ::testing::Test {
protected:
    void SetUp() override { FieldWorldTimerManager::instance().reset(); }
    void TearDown() override { FieldWorldTimerManager::instance().reset(); }
    // The day is fixed, because the windows are given in hours and minutes only.
    static void at(std::uint32_t hour, std::uint32_t minute) {
        FieldWorldTimerManager::instance().setTime(Gf::WorldTime::fromDayHourMinuteSecond(3, hour, minute, 0));
    }
    // An NPC schedule record in words: window n's time columns set from the table.
    static void setWindow(std::uint32_t* words, std::int32_t n, std::uint32_t sh, std::uint32_t sm, std::uint32_t eh,
                          std::uint32_t em) {
        // Same order as the table's time columns: start hour, start minute, end hour, end minute.
        const std::uint32_t values[4] = {sh, sm, eh, em};
        for (int i = 0; i < 4; ++i) {
            const PackedField f = kNpcScheduleWindows.time[n - 1][i];
            // The value is ORed in unmasked, so the words must start at zero, a window may be set
            // only once, and an hour above 31 would spill into the next column.
            words[f.word] |= values[i] << f.bit;
        }
    }
};

TEST_F(FieldAiClockTest, WindowCurrentFollowsTheWorldClock) {
    at(23, 30);
    EXPECT_TRUE(isWindowCurrent(22, 0, 6, 0));
    at(6, 1);
    EXPECT_FALSE(isWindowCurrent(22, 0, 6, 0));
    at(6, 0);
    EXPECT_TRUE(isWindowCurrent(22, 0, 6, 0));
    // A jump of the clock moves "now" with it.
    FieldWorldTimerManager::instance().advance(2 * Gf::WorldTime::kTicksPerHour);
    // Two hours after 6:00 the clock shows 8:00, outside the night window and exactly on the
    // included end of 7:00 to 8:00.
    EXPECT_FALSE(isWindowCurrent(22, 0, 6, 0));
    EXPECT_TRUE(isWindowCurrent(7, 0, 8, 0));
}

TEST_F(FieldAiClockTest, FirstCurrentWindowWins) {
    // Window 3 is never set and stays 0:00 to 0:00, which is empty and so never chosen.
    std::uint32_t words[20] = {};
    setWindow(words, 1, 8, 0, 12, 0);
    setWindow(words, 2, 11, 0, 14, 0);
    setWindow(words, 4, 20, 0, 2, 0);
    const auto* record = reinterpret_cast<const std::uint8_t*>(words);
    // At 11:30 windows 1 and 2 both apply and the lower number wins; at 12:30 only window 2 is
    // left. 1:00 falls into window 4 after midnight. Windows count from 1, so 0 is free to mean
    // none.
    const struct {
        std::uint32_t h, m;
        std::int32_t window;
    } cases[] = {{11, 30, 1}, {12, 30, 2}, {7, 0, 0}, {1, 0, 4}, {15, 0, 0}};
    for (const auto& c : cases) {
        at(c.h, c.m);
        EXPECT_EQ(c.window, selectCurrentWindow(kNpcScheduleWindows, record)) << c.h << ":" << c.m;
    }
    // A null record is answered like a record with no matching window.
    EXPECT_EQ(0, selectWindow(kNpcScheduleWindows, nullptr, 11, 30));
}

TEST(FieldAiSmallOps, StoreIfChangedAndGlobals) {
    std::uint8_t kept[4] = {1, 2, 3, 4};
    const std::uint8_t same[4] = {1, 2, 3, 4}, other[4] = {1, 2, 3, 5};
    // The result is 1 when the four bytes were already equal and 0 when they differed and were
    // copied, so the same call repeated gives 1.
    EXPECT_EQ(1, storeIfChanged4(kept, same));
    EXPECT_EQ(0, storeIfChanged4(kept, other));
    EXPECT_EQ(0, std::memcmp(kept, other, 4));
    EXPECT_EQ(1, storeIfChanged4(kept, other));
    // The block number is global, so the value found is put back for whatever test runs next.
    const std::int32_t block = getNpcBlock();
    setNpcBlock(1);
    EXPECT_EQ(1, getNpcBlock());
    setNpcBlock(block);
    EXPECT_EQ(9, setNpcFlag2(9));
    setNpcFlag2(0);
}

}  // namespace
}  // namespace vireo::field::ai
