// The flat functions over the party manager's named tables: rows of "r_annalis",
// "r_gatetab" and "r_searchitem" found by name with the tables' row limits, event flags
// without their name table, the member slot mask, the record clears, and the absent answers
// before the party manager exists.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../DbSheetFixture.h"

namespace vireo::db::test {
namespace {

// A sheet of rows named by a prefix and a three-digit number (so in name order), each with
// one word: only the row names are read.
void addNumberedRows(const char* sheet, const char* prefix, int count) {
    std::string text = std::string("sheet ") + sheet + "\nversion " +
                       std::to_string(ds::findResidentSchema(sheet)->version) + "\nfield u32Word\n";
    char row[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(row, sizeof row, "%s%03d", prefix, i);
        text += std::string("row ") + row + " 0\n";
    }
    addSheetText(text, sheet, sheet);
}

class ApiFlagsTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        DatabasePartyManager::createInstance();
        manager_ = DatabasePartyManager::instance();
    }
    void TearDown() override {
        DatabasePartyManager::destroyInstance();
        DbSheetTest::TearDown();
    }
    DatabasePartyManager* manager_ = nullptr;
};

TEST_F(ApiFlagsTest, RowLookupsAnswerMinusOneWithoutTheSheetOrTheRow) {
    FixedName h2 = name("h002"), g7 = name("g007"), none = name("zzz"), empty{};
    EXPECT_EQ(-1, getHistoryRowIndex(&h2));
    EXPECT_EQ(-1, getGateRowIndex(&g7));
    addNumberedRows("r_annalis", "h", 8);
    addNumberedRows("r_gatetab", "g", 10);
    EXPECT_EQ(2, getHistoryRowIndex(&h2));
    EXPECT_EQ(7, getGateRowIndex(&g7));
    EXPECT_EQ(-1, getHistoryRowIndex(&none));
    EXPECT_EQ(-1, getGateRowIndex(&empty));
    EXPECT_EQ(-1, getGateRowIndex(nullptr));
}

TEST_F(ApiFlagsTest, HistoryBitsUseTheFirstFiveRowsOnly) {
    addNumberedRows("r_annalis", "h", 8);
    FixedName h0 = name("h000"), h4 = name("h004"), h5 = name("h005"), none = name("nope");
    setHistoryBit(&h4, 31, 1);
    setHistoryBit(&h0, 0, 1);
    EXPECT_TRUE(testHistoryBit(&h4, 31));
    EXPECT_TRUE(testHistoryBit(&h0, 0));
    EXPECT_FALSE(testHistoryBit(&h0, 31));
    EXPECT_TRUE(manager_->testHistoryBit(4, 31));
    setHistoryBit(&h4, 31, 0);
    EXPECT_FALSE(testHistoryBit(&h4, 31));
    // Row 5 has no word: reported, nothing changes.
    captureReports();
    setHistoryBit(&h5, 1, 1);
    EXPECT_FALSE(testHistoryBit(&h5, 1));
    EXPECT_NE(std::string::npos, reports().find("r_annalis row 5 of <h005> lies outside its table"));
    setHistoryBit(&none, 1, 1);
    setHistoryBit(&h0, 32, 1);
    setHistoryBit(&h0, -1, 1);
    for (int row = 0; row < kHistoryWords; ++row)
        for (int bit = 0; bit < 32; ++bit) EXPECT_EQ(row == 0 && bit == 0, manager_->testHistoryBit(row, bit));
}

TEST_F(ApiFlagsTest, HistoryValuesTakeTheBankTheRowsBit8Picks) {
    addNumberedRows("r_annalis", "h", 8);
    FixedName h1 = name("h001"), h2 = name("h002"), h5 = name("h005"), none = name("nope");
    setHistoryValue(&h1, 11);
    setHistoryValue(&h2, 22);
    setHistoryBit(&h1, 8, 1);  // row 1 turns to its second bank
    EXPECT_EQ(0, getHistoryValue(&h1));
    setHistoryValue(&h1, 33);
    EXPECT_EQ(33, getHistoryValue(&h1));
    EXPECT_EQ(22, getHistoryValue(&h2));
    setHistoryBit(&h1, 8, 0);
    EXPECT_EQ(11, getHistoryValue(&h1));
    captureReports();
    setHistoryValue(&h5, 5);
    EXPECT_EQ(0, getHistoryValue(&h5));
    EXPECT_NE(std::string::npos, reports().find("r_annalis row 5 of <h005> lies outside its table"));
    setHistoryValue(&none, 5);
    EXPECT_EQ(0, getHistoryValue(&none));
    for (int row = 0; row < kHistoryWords; ++row) EXPECT_EQ(row == 1 ? 11 : row == 2 ? 22 : 0, manager_->getHistoryValue(row));
    DatabasePartyManager::destroyInstance();
    setHistoryValue(&h2, 1);
    EXPECT_EQ(0, getHistoryValue(&h2));
    DatabasePartyManager::createInstance();
}

TEST_F(ApiFlagsTest, GateFlagsReadTheirRowsBitAndARowPastTheTableStops) {
    addNumberedRows("r_gatetab", "g", 257);
    FixedName g0 = name("g000"), g255 = name("g255"), g256 = name("g256"), none = name("gate");
    manager_->setGateFlag(255, true);
    manager_->setGateFlag(0, true);
    EXPECT_TRUE(testGateFlag(&g255));
    EXPECT_TRUE(testGateFlag(&g0));
    EXPECT_FALSE(testGateFlag(&none));
    EXPECT_DEATH(testGateFlag(&g256), "r_gatetab row 256 of <g256> lies outside its table");
    manager_->setGateFlag(0, false);
    EXPECT_FALSE(testGateFlag(&g0));
}

TEST_F(ApiFlagsTest, SearchItemsKeepEightBytesPerRowAndRow49IsASwitch) {
    addNumberedRows("r_searchitem", "s", 257);
    FixedName s3 = name("s003"), s49 = name("s049"), s256 = name("s256");
    setSearchItemValue(&s3, 7, 200);
    EXPECT_EQ(200, getSearchItemValue(&s3, 7));
    EXPECT_EQ(0, getSearchItemValue(&s3, 6));
    captureReports();
    setSearchItemValue(&s3, 8, 1);
    EXPECT_EQ(0, getSearchItemValue(&s3, 8));
    EXPECT_NE(std::string::npos, reports().find("row 3 byte 8 lies outside the table"));
    setSearchItemValue(&s49, 0, 1);
    EXPECT_EQ("", reports());
    // Another value on the switch row is reported and stored all the same.
    EXPECT_EQ(1, getSearchItemValue(&s49, 0));
    EXPECT_EQ("", reports());
    setSearchItemValue(&s49, 0, 2);
    EXPECT_NE(std::string::npos, reports().find("8月17日以降の新規NEW GAMEからプレイしている場合は"));
    // Reading the stored byte back reports it again, in the reader's own words.
    captureReports();
    EXPECT_EQ(2, getSearchItemValue(&s49, 0));
    EXPECT_NE(std::string::npos, reports().find("8月17日以降新規NEW GAMEからプレイしている場合は"));
    setSearchItemValue(&s256, 0, 5);
    EXPECT_NE(std::string::npos, reports().find("r_searchitem row 256 of <s256> lies outside its table"));
    captureReports();
    EXPECT_EQ(0, getSearchItemValue(&s256, 0));
    EXPECT_NE(std::string::npos, reports().find("検索アイテムの最大数をオーバーしました。<256個>"));
}

TEST_F(ApiFlagsTest, EventFlagsWithoutTheirNameTableReadFalseAndAreNotSet) {
    FixedName flag = name("flg_a"), portal = name("flg_sys_ptl");
    captureReports();
    setEventFlag(&flag, 1);
    EXPECT_FALSE(getEventFlag(&flag));
    EXPECT_NE(std::string::npos, reports().find("unknown event flag <flg_a> is not set"));
    // Locked: any other name is dropped before it is looked up.
    manager_->setLocked(true);
    setEventFlag(&flag, 1);
    EXPECT_EQ("", reports());
    setEventFlag(&portal, 1);
    EXPECT_NE(std::string::npos, reports().find("unknown event flag <flg_sys_ptl>"));
    for (int n : {-1, 0, 4607, 4608}) EXPECT_FALSE(manager_->testEventFlagNumber(n)) << n;
    EXPECT_FALSE(getEventFlag(nullptr));
}

TEST_F(ApiFlagsTest, MemberSlotMaskIsCompleteWhenItsSlotsAreInUse) {
    EXPECT_TRUE(isMemberSlotMaskComplete());
    setMemberSlotMask(1u << 1);
    EXPECT_EQ(1u << 1, getMemberSlotMask());
    EXPECT_FALSE(isMemberSlotMaskComplete());
    manager_->addMember(name("hero"), 0);
    manager_->addMember(name("mage"), 0);
    EXPECT_TRUE(isMemberSlotMaskComplete());
    // Bit 0 and bits above 4 are not checked.
    setMemberSlotMask(1u | (1u << 1) | (1u << 5));
    EXPECT_TRUE(isMemberSlotMaskComplete());
    setMemberSlotMask(1u << 4);
    EXPECT_FALSE(isMemberSlotMaskComplete());
}

TEST_F(ApiFlagsTest, PartyWordsAreKeptApartAndTheTableReadsZeroOutside) {
    EXPECT_EQ(7, setPartyWordA(7));
    EXPECT_EQ(-3, setPartyWordB(-3));
    EXPECT_EQ(7, getPartyWordA());
    EXPECT_EQ(-3, getPartyWordB());
    for (std::int32_t i : {-1, 0, 287, 288}) EXPECT_EQ(0, getPartyTableValue(i)) << i;
}

TEST_F(ApiFlagsTest, NoticePointsTakeTwoBitsPerRowUpTo2047) {
    // Rows n0000..n1024 (four digits keep name order and row order alike).
    std::string text = std::string("sheet r_noticept\nversion ") +
                       std::to_string(ds::findResidentSchema("r_noticept")->version) + "\nfield u32Word\n";
    for (int i = 0; i <= 1024; ++i) {
        char row[16];
        std::snprintf(row, sizeof row, "n%04d", i);
        text += std::string("row ") + row + " 0\n";
    }
    addSheetText(text, "r_noticept", "r_noticept");
    FixedName n0 = name("n0000"), n3 = name("n0003"), n1023 = name("n1023"), n1024 = name("n1024"),
              none = name("nope");
    setNoticePointFlag(&n3, 1, 1);
    EXPECT_TRUE(manager_->testNoticePointFlag(7));
    EXPECT_TRUE(testNoticePointFlag(&n3, 1));
    EXPECT_FALSE(testNoticePointFlag(&n3, 0));
    setNoticePointFlag(&n0, 1, 0);
    EXPECT_TRUE(manager_->testNoticePointFlag(0));
    setNoticePointFlag(&n1023, 1, 1);
    EXPECT_TRUE(manager_->testNoticePointFlag(2047));
    setNoticePointFlag(&n3, 0, 1);
    EXPECT_FALSE(testNoticePointFlag(&n3, 1));
    // Past the table (reported), unknown names and alternatives other than 0 and 1 do nothing.
    captureReports();
    setNoticePointFlag(&n1024, 1, 0);
    EXPECT_FALSE(testNoticePointFlag(&n1024, 0));
    EXPECT_NE(std::string::npos, reports().find("r_noticept row 1024 of <n1024> lies outside its table"));
    setNoticePointFlag(&none, 1, 0);
    setNoticePointFlag(&n0, 1, 2);
    setNoticePointFlag(&n0, 1, -1);
    setNoticePointFlag(nullptr, 1, 0);
    EXPECT_FALSE(testNoticePointFlag(&n0, -1));
    for (int bit = 0; bit < 2048; ++bit) EXPECT_EQ(bit == 0 || bit == 2047, manager_->testNoticePointFlag(bit)) << bit;
    EXPECT_FALSE(manager_->testNoticePointFlag(2048));
    EXPECT_FALSE(manager_->testNoticePointFlag(-1));
}

TEST_F(ApiFlagsTest, NoticePointsOfTheCurrentPhaseFollowTheirHistory) {
    addNumberedRows("r_annalis", "h", 8);
    // Row 0 names history h002, row 1 h006 (past the five history words), row 2 nothing.
    std::string text = std::string("sheet r_noticept\nversion ") +
                       std::to_string(ds::findResidentSchema("r_noticept")->version) +
                       "\nfield sAnnalisId\nfield iWord1\nfield iWord2\nfield iWord3\n"
                       "row n0 \"h002\" 0 0 0\nrow n1 \"h006\" 0 0 0\nrow n2 \"\" 0 0 0\n";
    addSheetText(text, "r_noticept", "r_noticept");
    FixedName n0 = name("n0"), n1 = name("n1"), n2 = name("n2"), h2 = name("h002");
    // Phase 0: bit 0 x 2 + 0.
    setNoticePointFlag(&n0, 1, -1);
    EXPECT_TRUE(manager_->testNoticePointFlag(0));
    EXPECT_TRUE(testNoticePointFlag(&n0, -1));
    // Bit 8 of the history's word is its phase: now bit 1.
    setHistoryBit(&h2, 8, 1);
    EXPECT_FALSE(testNoticePointFlag(&n0, -1));
    setNoticePointFlag(&n0, 1, -1);
    EXPECT_TRUE(manager_->testNoticePointFlag(1));
    EXPECT_TRUE(testNoticePointFlag(&n0, 1));
    // A history past the first five rows, or none, gives no bit.
    captureReports();
    setNoticePointFlag(&n1, 1, -1);
    setNoticePointFlag(&n2, 1, -1);
    EXPECT_FALSE(testNoticePointFlag(&n1, -1));
    EXPECT_NE(std::string::npos, reports().find("r_annalis row 6 of <h006> lies outside its table"));
    for (int bit = 0; bit < 8; ++bit) EXPECT_EQ(bit < 2, manager_->testNoticePointFlag(bit)) << bit;
    // The explicit alternatives still work beside it.
    setNoticePointFlag(&n1, 1, 0);
    EXPECT_TRUE(manager_->testNoticePointFlag(2));
}

TEST_F(ApiFlagsTest, TheHistoryBitWordKeepsBits0To31) {
    setHistoryBit(0, 1);
    setHistoryBit(31, 1);
    EXPECT_TRUE(testHistoryBit(0));
    EXPECT_TRUE(testHistoryBit(31));
    EXPECT_FALSE(testHistoryBit(1));
    setHistoryBit(0, 0);
    EXPECT_FALSE(testHistoryBit(0));
    // Bits outside change nothing and read false; no shift by 32 is made.
    setHistoryBit(32, 1);
    setHistoryBit(-1, 1);
    EXPECT_FALSE(testHistoryBit(32));
    EXPECT_FALSE(testHistoryBit(-1));
    for (int bit = 0; bit < 32; ++bit) EXPECT_EQ(bit == 31, testHistoryBit(bit)) << bit;
    // The history rows' own words are apart from it.
    addNumberedRows("r_annalis", "h", 5);
    FixedName h0 = name("h000");
    EXPECT_FALSE(testHistoryBit(&h0, 31));
}

TEST_F(ApiFlagsTest, TheLastSelectedHistoriesArePrintedReportedAndStored) {
    FixedName a = name("h_pt_a"), b = name("h_ch_b"), out{};
    captureReports();
    setLastSelectedHistoryId(&a);
    setLastSelectedChaosHistoryId(&b);
    const std::string text = reports();
    // Each is printed and shown as a notice: twice in the debug output.
    for (const char* line : {"[DatabasePartyManager::setLastSelectedHistoryId] h_pt_a",
                             "[DatabasePartyManager::setLastSelectedChaosHistoryId] h_ch_b"}) {
        const std::size_t first = text.find(line);
        ASSERT_NE(std::string::npos, first) << line;
        EXPECT_NE(std::string::npos, text.find(line, first + 1)) << line;
    }
    EXPECT_EQ(a, *getLastSelectedHistoryId(&out));
    EXPECT_EQ(b, *getLastSelectedChaosHistoryId(&out));
}

TEST_F(ApiFlagsTest, KeyedValuesContentMaskAndZoneWords) {
    setKeyedValue(4, 9);
    setKeyedValue(4, 11);
    EXPECT_EQ(11, getKeyedValue(4));
    std::int32_t used = 0;
    for (std::int32_t slot = 0; slot < 32; ++slot) used += manager_->getKeyedValueKey(slot) != -1;
    EXPECT_EQ(1, used);
    for (std::int32_t key = 100; key < 131; ++key) setKeyedValue(key, key + 1);
    setKeyedValue(500, 1);  // a 33rd key: nowhere to go
    EXPECT_EQ(0, getKeyedValue(500));
    EXPECT_EQ(131, getKeyedValue(130));
    EXPECT_EQ(0, getKeyedValue(7));

    setContentMask(0x6);
    EXPECT_EQ(0x6u, getContentMask());
    EXPECT_FALSE(isContentMaskSeen());
    acknowledgeContentMask(0x6);
    EXPECT_TRUE(isContentMaskSeen());
    setContentMask(0x7);  // bit 0 is not one of the watched bits
    EXPECT_TRUE(isContentMaskSeen());
    setContentMask(0x16);
    EXPECT_FALSE(isContentMaskSeen());

    EXPECT_EQ(-1, getZoneStateWordA());
    EXPECT_EQ(12, setZoneStateWordA(12));
    EXPECT_EQ(-3, setZoneStateWordB(-3));
    EXPECT_EQ(12, getZoneStateWordA());
    EXPECT_EQ(-3, getZoneStateWordB());
    FixedName zone = name("zone_nm"), script = name("script_nm"), b = name("over_b"), out{};
    setZoneAreaName(&zone);
    setScriptAreaName(&script);
    setAreaNameOverrideB(&b);
    EXPECT_EQ(zone, manager_->getZoneAreaName());
    EXPECT_EQ(script, manager_->getScriptAreaName());
    EXPECT_EQ(b, *getAreaNameB(&out));

    // Without the manager: nothing kept, the setters still answer their value.
    DatabasePartyManager::destroyInstance();
    setKeyedValue(4, 1);
    EXPECT_EQ(0, getKeyedValue(4));
    EXPECT_EQ(0u, getContentMask());
    EXPECT_TRUE(isContentMaskSeen());
    EXPECT_EQ(5, setZoneStateWordA(5));
    EXPECT_EQ(-1, getZoneStateWordA());
    setZoneAreaName(&zone);
    DatabasePartyManager::createInstance();
    manager_ = DatabasePartyManager::instance();
}

TEST_F(ApiFlagsTest, ZoneListIndexOfNamesTheZonesRow) {
    EXPECT_EQ(-1, zoneListIndexOf(3));  // no sheet
    addSheet("r_zonelist", {{"z0003", {}}, {"z0010", {}}, {"z1200", {}}});
    EXPECT_EQ(0, zoneListIndexOf(3));
    EXPECT_EQ(1, zoneListIndexOf(10));
    EXPECT_EQ(2, zoneListIndexOf(1200));
    EXPECT_EQ(-1, zoneListIndexOf(4));
    EXPECT_EQ(-1, zoneListIndexOf(-3));
}

TEST_F(ApiFlagsTest, ZoneBitsGoToTheCurrentZonesRow) {
    // Rows z0000..z0032: row n names zone n.
    std::vector<Row> rows;
    for (int i = 0; i <= 32; ++i) {
        char row[16];
        std::snprintf(row, sizeof row, "z%04d", i);
        rows.push_back({row, {}});
    }
    addSheet("r_zonelist", rows);
    setCurrentZoneId(7);
    EXPECT_EQ(1, setZoneBit(63, 1));
    EXPECT_EQ(1, setZoneBit(0, 1));
    EXPECT_EQ(0x8000000000000001ull, manager_->getZoneMask(7));
    EXPECT_EQ(1, setZoneBit(0, 0));
    EXPECT_EQ(0x8000000000000000ull, manager_->getZoneMask(7));
    EXPECT_EQ(0, setZoneBit(64, 1));
    EXPECT_EQ(0, setZoneBit(-1, 1));
    setCurrentZoneId(31);
    EXPECT_EQ(1, setZoneBit(5, 1));
    EXPECT_EQ(std::uint64_t(1) << 5, manager_->getZoneMask(31));
    // Row 32 has no mask (reported); a zone without a row changes nothing.
    setCurrentZoneId(32);
    captureReports();
    EXPECT_EQ(0, setZoneBit(1, 1));
    EXPECT_NE(std::string::npos, reports().find("r_zonelist row 32 of <z0032> lies outside its table"));
    setCurrentZoneId(99);
    EXPECT_EQ(0, setZoneBit(1, 1));
    for (int row = 0; row < 32; ++row)
        EXPECT_EQ(row == 7 ? 0x8000000000000000ull : row == 31 ? 32ull : 0ull, manager_->getZoneMask(row)) << row;
}

// The map screens ask by (map, layer, box) what the field's unmasking stored in the party's
// map records: either set holds a box, and a layer is explored once any box of it is.
TEST_F(ApiFlagsTest, ExploredMapBoxesComeFromEitherSetOfTheirMapRecord) {
    EXPECT_FALSE(isMapLayerExplored(100, 1));
    EXPECT_FALSE(isMapBoxExplored(100, 1, 0));
    std::uint8_t bits[128] = {};
    bits[0] = 0x04;  // box 2
    const std::int32_t record = manager_->getOrAddNaviMapEntry(100, 1);
    ASSERT_TRUE(manager_->setNaviMapPending(record, bits));
    EXPECT_TRUE(isMapBoxExplored(100, 1, 2));
    EXPECT_FALSE(isMapBoxExplored(100, 1, 1));
    EXPECT_FALSE(isMapBoxExplored(100, 2, 2));  // another layer
    EXPECT_FALSE(isMapBoxExplored(101, 1, 2));  // another map
    EXPECT_TRUE(isMapLayerExplored(100, 1));
    EXPECT_FALSE(isMapLayerExplored(100, 2));
    ASSERT_TRUE(manager_->commitNaviMap(100, 1));
    EXPECT_TRUE(isMapBoxExplored(100, 1, 2));  // committed now
    for (const std::int32_t box : {-1, 1024}) EXPECT_FALSE(isMapBoxExplored(100, 1, box)) << box;
    DatabasePartyManager::destroyInstance();
    EXPECT_FALSE(isMapBoxExplored(100, 1, 2));
    EXPECT_FALSE(isMapLayerExplored(100, 1));
}

TEST_F(ApiFlagsTest, EveryFunctionAnswersAbsentWithoutThePartyManager) {
    addNumberedRows("r_annalis", "h", 2);
    addNumberedRows("r_gatetab", "g", 2);
    addNumberedRows("r_searchitem", "s", 2);
    DatabasePartyManager::destroyInstance();
    FixedName h = name("h000"), g = name("g000"), s = name("s000");
    EXPECT_EQ(0, getHistoryRowIndex(&h));  // the sheets do not need the manager
    setHistoryBit(&h, 0, 1);
    EXPECT_FALSE(testHistoryBit(&h, 0));
    EXPECT_FALSE(testGateFlag(&g));
    setSearchItemValue(&s, 0, 1);
    EXPECT_EQ(0, getSearchItemValue(&s, 0));
    setEventFlag(&h, 1);
    EXPECT_FALSE(getEventFlag(&h));
    EXPECT_EQ(0, getPartyTableValue(0));
    setMemberSlotMask(3);
    EXPECT_EQ(0u, getMemberSlotMask());
    EXPECT_FALSE(isMemberSlotMaskComplete());
    clearPartyRecordA();
    clearPartyRecordB();
    EXPECT_EQ(0, setZoneBit(0, 1));
    addNumberedRows("r_noticept", "n", 2);
    FixedName n = name("n000");
    setNoticePointFlag(&n, 1, 0);
    EXPECT_FALSE(testNoticePointFlag(&n, 0));
    // The setters still answer the value they were given.
    EXPECT_EQ(5, setPartyWordA(5));
    EXPECT_EQ(0, getPartyWordA());
}

// The map completion table: a map keeps one entry that later records update, new maps take
// the first free entry, a 33rd map finds none, and percentages stay within 0..100.
TEST(ApiMapCompletionTest, EntriesUpdateByMapAndTheTableHolds32) {
    clearMapCompletion();
    EXPECT_EQ(getMapCompletion(100), -1);
    EXPECT_TRUE(recordMapCompletion(100, 25));
    EXPECT_TRUE(recordMapCompletion(100, 50));
    EXPECT_EQ(getMapCompletion(100), 50);
    for (std::int32_t m = 1; m < kMapCompletionEntries; ++m) EXPECT_TRUE(recordMapCompletion(200 + m, m)) << m;
    EXPECT_FALSE(recordMapCompletion(999, 10));
    EXPECT_EQ(getMapCompletion(999), -1);
    EXPECT_TRUE(recordMapCompletion(100, 75)) << "a known map still updates when the table is full";
    EXPECT_EQ(getMapCompletion(100), 75);
    EXPECT_TRUE(recordMapCompletion(201, 140));
    EXPECT_EQ(getMapCompletion(201), 100);
    EXPECT_TRUE(recordMapCompletion(202, -3));
    EXPECT_EQ(getMapCompletion(202), 0);
    EXPECT_FALSE(recordMapCompletion(-1, 10));
    EXPECT_EQ(getMapCompletion(-1), -1);
    clearMapCompletion();
    EXPECT_EQ(getMapCompletion(100), -1);
}

}  // namespace
}  // namespace vireo::db::test
