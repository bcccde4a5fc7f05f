// The party manager's flags and progress state: event flags by their "r_eventflag" names,
// the work-value clamps and reports, the lock, quest clears, script-given indexes past
// their tables, keyed values and the navigation map.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../DbSheetFixture.h"

namespace vireo::db::test {
namespace {

// Runs the party manager against a small event flag sheet and checks both the stored values and
// the text of its reports. The helper here counts how often a message occurs in captured text. The
// fixture adds the sheet before it creates the manager and resets it, so a test begins from the
// reset state. Tests that count messages call captureReports first and read the text back with
// reports.
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class PartyManagerFlagsTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        // The sheet's one field is its flag number; the registry lists no field names for it.
        const ds::ResidentSchema* schema = ds::findResidentSchema("r_eventflag");
        ASSERT_NE(schema, nullptr);
        // The version is taken from the resident schema, so the sheet text follows it when the
        // schema changes. Row flg_far has a number past the flag table on purpose, while the other
        // three lie inside it.
        addSheetText("sheet r_eventflag\nversion " + std::to_string(schema->version) +
                         "\nfield iFlagIndex\nrow flg_a 4100\nrow flg_b 17\nrow flg_sys_ptl 4200\nrow flg_far 5000\n",
                     "r_eventflag", "r_eventflag");
        DatabasePartyManager::createInstance();
        m_ = DatabasePartyManager::instance();
        m_->reset();
    }
    void TearDown() override {
        // The navigation test turns this switch on and leaves it to the tear-down; left on, it
        // would make later tests in the same process see cells as revealed.
        setDebugOptionBits(kDebugRevealMapsWord, kDebugRevealMapsSwitch, false);
        DatabasePartyManager::destroyInstance();
        DbSheetTest::TearDown();
    }
    DatabasePartyManager* m_ = nullptr;
};

TEST_F(PartyManagerFlagsTest, EventFlagsByNameAndNumber) {
    const FixedName a = FixedName::fromText("flg_a"), b = FixedName::fromText("flg_b"),
                    portal = FixedName::fromText("flg_sys_ptl"), far = FixedName::fromText("flg_far");
    EXPECT_EQ(4100, DatabasePartyManager::eventFlagNumber(a));
    EXPECT_EQ(-1, DatabasePartyManager::eventFlagNumber(FixedName::fromText("flg_none")));
    m_->setEventFlag(a, true);
    EXPECT_TRUE(m_->getEventFlag(a));
    EXPECT_TRUE(m_->testEventFlagNumber(4100));
    captureReports();
    m_->setEventFlag(far, true);  // its number lies past the table
    m_->setEventFlagNumber(4608, true);
    m_->setEventFlagNumber(-1, true);
    // The three are 5000 given by name, then 4608 and -1 given by number. The count is taken
    // before the reads below, so it covers the writes alone.
    EXPECT_EQ(3u, count(reports(), "lies outside the table"));
    EXPECT_FALSE(m_->testEventFlagNumber(4608));
    EXPECT_FALSE(m_->testEventFlagNumber(-1));
    EXPECT_FALSE(m_->getEventFlag(far));

    // The lock stops flg_b by name, flag 17 by number and work value 3, yet lets flg_sys_ptl
    // through. Number 17 is flg_b, so one read of flg_b checks both refused writes.
    m_->setLocked(true);
    m_->setEventFlag(portal, true);
    m_->setEventFlag(b, true);
    m_->setEventFlagNumber(17, true);
    m_->setPartyTableValue(3, 9);
    EXPECT_TRUE(m_->getEventFlag(portal));
    EXPECT_FALSE(m_->getEventFlag(b));
    EXPECT_EQ(0, m_->getPartyTableValue(3));
}

TEST_F(PartyManagerFlagsTest, WorkValuesClampWithOneReportEach) {
    struct Case {
        std::int32_t index, value, stored;
        const char* report;
    } cases[] = {
        {5, 40000, 32767, "setWorkの値が大きすぎます<5,40000>。"},
        {5, -40000, -32768, "setWorkの値が小さすぎます<5,-40000>。"},
        {6, -32768, -32768, nullptr},
        {7, 32767, 32767, nullptr},
        {287, -1, -1, nullptr},
    };
    // Capture starts afresh for each case, because the rows without a report expect no setWork
    // text at all and would otherwise find that of the first two rows. The limits themselves,
    // -32768 and 32767, are stored silently.
    for (const Case& c : cases) {
        captureReports();
        m_->setPartyTableValue(c.index, c.value);
        EXPECT_EQ(c.stored, m_->getPartyTableValue(c.index)) << c.index << " " << c.value;
        const std::string text = reports();
        if (c.report != nullptr)
            EXPECT_EQ(1u, count(text, c.report)) << text;
        else
            EXPECT_EQ(0u, count(text, "setWork")) << text;
    }
    captureReports();
    // Index 287 was accepted above, so 288 is the first one past the table; it and -1 give one
    // report each.
    m_->setPartyTableValue(288, 1);
    m_->setPartyTableValue(-1, 1);
    EXPECT_EQ(2u, count(reports(), "work value"));
}

TEST_F(PartyManagerFlagsTest, AQuestClearedTwiceCountsOnce) {
    m_->setKindBit150(15, 3, true);
    m_->setKindBit150(15, 3, true);
    EXPECT_EQ(1, m_->getQuestClearCount(3));
    // The count goes up when the bit changes from clear to set, so the repeated set above added
    // nothing, while clearing and setting again brings it to 2. Clearing does not take a count
    // back.
    m_->setKindBit150(15, 3, false);
    m_->setKindBit150(15, 3, true);
    EXPECT_EQ(2, m_->getQuestClearCount(3));
}

TEST_F(PartyManagerFlagsTest, ScriptIndexesPastTheirTablesChangeNothing) {
    captureReports();
    m_->setKindBit150(17, 3, true);
    m_->setTable150Value(3, 4, 9);
    m_->setTable512Value(3, 2, 9);
    m_->setByteTableValue(662, 9);
    m_->setFieldQuestBit(0, 672, true);
    m_->setFieldQuestBit(2, 0, true);
    m_->setHistoryBit(0, 32, true);
    m_->setScriptModeWord(7, 9);
    m_->setScriptModeWord(-1, 9);
    m_->setPartyCounter(2, 9);
    EXPECT_FALSE(m_->testKindBit150(17, 3));
    EXPECT_EQ(0, m_->getTable150Value(3, 4));
    EXPECT_EQ(0, m_->getTable512Value(3, 2));
    EXPECT_EQ(0, m_->getByteTableValue(662));
    EXPECT_FALSE(m_->testFieldQuestBit(0, 672));
    EXPECT_FALSE(m_->testHistoryBit(0, 32));
    EXPECT_EQ(0, m_->getScriptModeWord(7));
    EXPECT_EQ(0, m_->getPartyCounter(2));
    for (std::int32_t w = kScriptModeWordFirst; w < kScriptWordCount; ++w) EXPECT_EQ(0, m_->getScriptWord(w));
    // Mode word 6 reads back as script word 10, so the two numberings lie 4 apart.
    m_->setScriptModeWord(6, 9);
    EXPECT_EQ(9, m_->getScriptWord(10));
    // Clearing is the write that shows in this block, since its bits start set: 671 turns false
    // and its neighbour 670 keeps its one.
    m_->setFieldQuestBit(1, 671, false);
    EXPECT_FALSE(m_->testFieldQuestBit(1, 671));
    EXPECT_TRUE(m_->testFieldQuestBit(1, 670));  // block 1 starts all ones
    // No map entry has been added yet, so entry 0 answers 0, here even with a null output. Cell
    // 1,024 is one past the last cell.
    EXPECT_EQ(0, m_->getNaviMapPending(0, nullptr));
    EXPECT_FALSE(m_->isNaviMapCellRevealed(0x0102, 3, 1024));
}

TEST_F(PartyManagerFlagsTest, KeyedValuesShareASlotPerKey) {
    m_->setKeyedValue(std::int16_t(4), std::int16_t(9));
    m_->setKeyedValue(std::int16_t(4), std::int16_t(11));
    EXPECT_EQ(11, m_->getKeyedValueOf(4));
    EXPECT_EQ(4, m_->getKeyedValueKey(0));
    EXPECT_EQ(-1, m_->getKeyedValueKey(1));
    // Key 4 holds one slot and keys 100 to 130 take 31 more, which fills all 32.
    for (std::int16_t k = 100; k < 131; ++k) m_->setKeyedValue(k, std::int16_t(k + 1));
    EXPECT_EQ(131, m_->getKeyedValueOf(130));
    m_->setKeyedValue(std::int16_t(500), std::int16_t(1));  // a 33rd key
    EXPECT_EQ(0, m_->getKeyedValueOf(500));
    // A key that was never stored reads 0, the same answer as the refused key 500.
    EXPECT_EQ(0, m_->getKeyedValueOf(7));
}

TEST_F(PartyManagerFlagsTest, TheNavigationMapKeepsThirtyTwoEntriesAndCommitsPending) {
    std::uint8_t bits[128] = {};
    bits[0] = 0x01;  // cell 0
    // Cell n is bit n % 8 of byte n / 8, counted from the low bit: 1,023 gives byte 127 and bit 7,
    // which is 0x80.
    bits[127] = 0x80;  // cell 1,023
    const std::int32_t e = m_->getOrAddNaviMapEntry(0x0102, 3);
    EXPECT_EQ(0, e);
    EXPECT_EQ(e, m_->getOrAddNaviMapEntry(0x0102, 3));
    // Having an entry is not enough to be touched; this one has no bits yet.
    EXPECT_FALSE(m_->isNaviMapTouched(0x0102, 3));
    ASSERT_TRUE(m_->setNaviMapPending(e, bits));
    EXPECT_TRUE(m_->isNaviMapCellRevealed(0x0102, 3, 0));
    EXPECT_TRUE(m_->isNaviMapCellRevealed(0x0102, 3, 1023));
    EXPECT_FALSE(m_->isNaviMapCellRevealed(0x0102, 3, 1));
    // Before the commit the cells read as revealed from the pending bits. The commit moves them to
    // the committed bits and empties the pending ones, so cell 0 stays revealed although out[0] is
    // 0.
    ASSERT_TRUE(m_->commitNaviMap(0x0102, 3));
    std::uint8_t out[128];
    ASSERT_TRUE(m_->getNaviMapPending(e, out));
    EXPECT_EQ(0, out[0]);
    EXPECT_TRUE(m_->isNaviMapCellRevealed(0x0102, 3, 0));  // now committed
    EXPECT_TRUE(m_->isNaviMapTouched(0x0102, 3));
    EXPECT_FALSE(m_->commitNaviMap(0x0999, 1));
    EXPECT_EQ(-1, m_->findNaviMapEntry(0x0999, 1));

    // With entry 0 from above, these 31 keys fill the table, which the reports below depend on.
    for (std::int32_t i = 1; i < 32; ++i) EXPECT_EQ(i, m_->getOrAddNaviMapEntry(0x0200 + i, 0));
    captureReports();
    EXPECT_EQ(-1, m_->findNaviMapEntry(0x0999, 1));
    EXPECT_EQ(1u, count(reports(), "ナビマップがおかしいですな"));
    // A new key in a full table takes over entry 0, so the key 0x0102 with 3 that held it is
    // replaced, and two different messages are reported.
    EXPECT_EQ(0, m_->getOrAddNaviMapEntry(0x0999, 1));  // a 33rd key
    const std::string text = reports();
    EXPECT_EQ(1u, count(text, "ナビマップがおかしいですぞ"));
    EXPECT_EQ(1u, count(text, "ナビマップがおかしいですよ"));
    EXPECT_FALSE(m_->isNaviMapTouched(0x0999, 1));  // its bits start cleared
    EXPECT_EQ(0, m_->findNaviMapEntry(0x0999, 1));
    setDebugOptionBits(kDebugRevealMapsWord, kDebugRevealMapsSwitch, true);
    // The key 0x0777 has no entry, so these answers come from the switch and not from stored bits.
    EXPECT_TRUE(m_->isNaviMapCellRevealed(0x0777, 0, 5));
    EXPECT_TRUE(m_->isNaviMapTouched(0x0777, 0));
}

}  // namespace
}  // namespace vireo::db::test
