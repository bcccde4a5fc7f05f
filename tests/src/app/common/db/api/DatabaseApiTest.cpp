// The flat database API over the party manager and the configuration: money with its totals
// (the most negative amount included), GP and its gauge, the time values and their
// conversions, counters, script words, save kinds, stored names, the life values with their
// on-screen report, and the absent answers before the database exists.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyLookup.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/menu/DatabaseSave.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/field/FieldSuspendSave.h>
#include <gtest/gtest.h>
#include <plat/os/Clock.h>
#include <util/lib_sys/DebugOptions.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace vireo::db::test {
namespace {

// Fixture with the party manager and the configuration but no sheets, so item names used here have
// no rows. The menu is left out, and a test that needs it creates it.
class DatabaseApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        DatabasePartyManager::createInstance();
        DatabaseConfig::createInstance();
        manager_ = DatabasePartyManager::instance();
        // The GP unit sits in the constants cache, which recreating the managers does not touch.
        // It is kept here and put back in TearDown so that a changed unit does not reach other
        // tests.
        gpUnitWas_ = battleConstantsCache().gpUnit;
        // Taking the drawn texts empties the list, so a test sees only the lines that it draws
        // itself.
        debug::testing::takeDrawnTexts();
    }
    void TearDown() override {
        battleConstantsCache().gpUnit = gpUnitWas_;
        DatabaseConfig::destroyInstance();
        DatabasePartyManager::destroyInstance();
        debug::testing::takeDrawnTexts();
    }
    DatabasePartyManager* manager_ = nullptr;
    std::int32_t gpUnitWas_ = 0;
};

TEST_F(DatabaseApiTest, MoneyKeepsItsTotalsCappedAndNeverWraps) {
    enum Op { kAdd, kSet };
    // Each case gives the starting amounts, one operation, and the three amounts expected after
    // it. Spending 500 with 300 held leaves 0 but counts the whole 500 as spent. Setting 900 over
    // 200 counts the rise of 700 as earned, so 300 becomes 1000, while setting a lower amount
    // changes neither total.
    struct Case {
        const char* what;
        std::int32_t held, spent, earned;
        Op op;
        std::int32_t amount;
        std::int32_t money, spentAfter, earnedAfter;
    } cases[] = {
        {"spend more than held", 300, 0, 300, kAdd, -500, 0, 500, 300},
        {"earn at the cap", kMoneyMax, 0, kMoneyMax, kAdd, 1, kMoneyMax, 0, kMoneyMax},
        {"earn near the cap", 5, 0, kMoneyMax - 2, kAdd, 10, 15, 0, kMoneyMax},
        {"spend with the total near the cap", 100, kMoneyMax - 1, 100, kAdd, -50, 50, kMoneyMax, 100},
        {"add nothing", 100, 0, 100, kAdd, 0, 100, 0, 100},
        {"set lower", 800, 7, 800, kSet, 200, 200, 7, 800},
        {"set higher", 200, 7, 300, kSet, 900, 900, 7, 1000},
        {"set above the cap", 0, 0, 0, kSet, INT_MAX, kMoneyMax, 0, kMoneyMax},
        {"set negative", 50, 0, 50, kSet, -1, 0, 0, 50},
        // The magnitude of the most negative amount does not fit 32 bits.
        {"most negative amount", 1234, 3, 1234, kAdd, INT_MIN, 0, kMoneyMax, 1234},
        {"most positive amount", 1, 0, 1, kAdd, INT_MAX, kMoneyMax, 0, kMoneyMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The totals are not lowered by these calls, so each case needs a new manager to start
        // from zero. manager_ is out of date from here on and is not used in this test.
        DatabasePartyManager::destroyInstance();
        DatabasePartyManager::createInstance();
        // Reach the starting totals through the API itself (held is never above earned).
        addDovin(-c.spent);
        // The order matters. The spending came first, while nothing was held, so it raised only
        // the spent total. Setting the earned amount from 0 then counts all of it as earned, and
        // going down to the held amount leaves both totals alone. For "set higher" that is spend
        // 7, set 300, set 200.
        setDovin(c.earned);
        setDovin(c.held);
        // Checks that the starting amounts were reached, so a failure further down belongs to the
        // operation under test.
        ASSERT_EQ(getDovin(), c.held);
        ASSERT_EQ(getDovinSpent(), c.spent);
        ASSERT_EQ(getDovinEarned(), c.earned);
        if (c.op == kAdd)
            EXPECT_EQ(addDovin(c.amount), c.money);
        else
            setDovin(c.amount);
        EXPECT_EQ(getDovin(), c.money);
        EXPECT_EQ(getDovinSpent(), c.spentAfter);
        EXPECT_EQ(getDovinEarned(), c.earnedAfter);
    }
}

TEST_F(DatabaseApiTest, GpStaysWithinItsMaximumAndCountsWhatIsSpent) {
    // The maximum comes first because it limits what setGp can store: 900 is cut to 500.
    setMaxGp(500);
    setGp(900);
    EXPECT_EQ(getGp(), 500);
    setMaxGp(300);
    // Lowering the maximum also cuts what is held, so GP is never above it.
    EXPECT_EQ(getGp(), 300);
    EXPECT_EQ(addGp(-120, 2), 180);
    EXPECT_EQ(addGp(-1000, 2), 0);  // only the 180 held were spent
    // The tally holds 120 from the first spending and 180 from the second, not the 1000 asked for.
    EXPECT_EQ(manager_->getGpSpent(2), 300u);
    EXPECT_EQ(addGp(-10, 6), 0);  // no tally 6
    EXPECT_EQ(addGp(1000, 0), 300);
    // A gain is not counted in any tally, and here it also stops at the maximum.
    EXPECT_EQ(manager_->getGpSpent(0), 0u);
    addMaxGp(-100);
    EXPECT_EQ(getMaxGp(), 200);
    EXPECT_EQ(getGp(), 200);
    setGpAux(77);
    EXPECT_EQ(getGpAux(), 77);

    // The expected values come from the maximum. With a unit of 10, 95 gives 95 / 10 = 9 segments
    // and a rest of (95 - 1) % 10 = 4, and 30 gives 3 segments and a rest of 9. A unit of zero or
    // less cannot divide, so there is one segment and the rest is the whole maximum.
    struct Case {
        std::int32_t scale, maximum, segments, rest;
    } gauges[] = {{0, 95, 1, 95}, {-3, 40, 1, 40}, {10, 95, 9, 4}, {10, 30, 3, 9}, {2000, 6000, 3, 1999}};
    for (const Case& c : gauges) {
        // The unit is read from the cache at the time of the call, so changing it here is enough
        // for each case.
        battleConstantsCache().gpUnit = c.scale;
        setMaxGp(c.maximum);
        std::int32_t segments = -1, rest = -1;
        getGpGauge(&segments, &rest);
        EXPECT_EQ(segments, c.segments) << c.scale << " " << c.maximum;
        EXPECT_EQ(rest, c.rest) << c.scale << " " << c.maximum;
    }
}

TEST_F(DatabaseApiTest, TimeValuesConvertAndSaturate) {
    // 3,599,999 seconds is 999:59:59, the largest time that is read in seconds. Adding a day of
    // ticks leaves that reading unchanged.
    setPlayTimeSeconds(3599999);
    EXPECT_EQ(getPlayTimeSeconds(), 3599999);
    addPlayTimeTicks(kPlayTicksPerSecond * 3600 * 24);
    EXPECT_EQ(getPlayTimeSeconds(), 3599999);
    // The tick count itself has no such limit and stops at the largest 64-bit value, where a plain
    // addition would wrap to a negative time.
    addPlayTimeTicks(INT64_MAX);
    EXPECT_EQ(manager_->getPlayTimeTicks(), INT64_MAX);
    EXPECT_EQ(getPlayTimeTicks(), std::uint64_t(INT64_MAX));
    setPlayTimeSeconds(61);
    EXPECT_EQ(getPlayTimeSeconds(), 61);
    // Setting the seconds replaces the full tick count, at 300,000 ticks for each second.
    EXPECT_EQ(getPlayTimeTicks(), 61u * 300000u);

    // 3,723,004 is 3,600,000 + 120,000 + 3,000 + 4, so it splits into 1, 2, 3 and 4 and composes
    // back to the same number.
    setElapsedMs(3723004);
    std::int32_t h = -1, m = -1, s = -1, ms = -1;
    splitMilliseconds(&h, &m, &s, &ms);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(s, 3);
    EXPECT_EQ(ms, 4);
    EXPECT_EQ(composeMilliseconds(1, 2, 3, 4), 3723004);
    // This result is above the signed 32-bit range, so the composition has to be done in 64 bits.
    EXPECT_EQ(composeMilliseconds(999, 59, 59, 999), 3599999999LL);

    // The low half is the first argument and the high half the second.
    setWorldTimeValue(0x89ABCDEFu, 0x01234567);
    EXPECT_EQ(getWorldTimeValue(), 0x0123456789ABCDEFLL);
    setTimeValue2(-5);
    setTimeValue3(1LL << 40);
    // These values are signed and 64 bits wide: a negative number and one above 32 bits both come
    // back whole.
    EXPECT_EQ(getTimeValue2(), -5);
    EXPECT_EQ(getTimeValue3(), 1LL << 40);
}

TEST_F(DatabaseApiTest, SmallConversionsFollowTheirTables) {
    // Groups hold five and the rest runs from 1 to 5, not from 0 to 4. So 5 is still group 0 with
    // rest 5, 6 is group 1 with rest 1, and 15 is group 2 with rest 5. The result is the group
    // times five, and zero or less gives zeros throughout.
    struct Fives {
        std::int32_t n, group, rest, result;
    } fives[] = {{5, 0, 5, 0}, {6, 1, 1, 5}, {0, 0, 0, 0}, {-4, 0, 0, 0}, {1, 0, 1, 0}, {15, 2, 5, 10}, {16, 3, 1, 15}};
    for (const Fives& c : fives) {
        std::int32_t group = -1, rest = -1;
        EXPECT_EQ(splitIntoFives(&group, &rest, c.n), c.result) << c.n;
        EXPECT_EQ(group, c.group) << c.n;
        EXPECT_EQ(rest, c.rest) << c.n;
    }
    struct Rank {
        // The rank is 5 less the number of whole tens, and it stays between 0 and 5: 49 has four
        // tens and gives 1, while 50 and above give 0. Negative numbers give 5, the smallest
        // integer included.
        std::int32_t n, rank;
    } ranks[] = {{0, 5}, {9, 5}, {10, 4}, {49, 1}, {50, 0}, {59, 0}, {60, 0}, {INT_MAX, 0}, {-5, 5}, {INT_MIN, 5}};
    for (const Rank& c : ranks) EXPECT_EQ(rankFromTens(c.n), c.rank) << c.n;
    EXPECT_EQ(valueModulo1000(123456u), 456u);
    // The largest unsigned value has to be divided as unsigned, since read as signed it would be
    // -1.
    EXPECT_EQ(valueModulo1000(4294967295u), 295u);
}

TEST_F(DatabaseApiTest, CountersScriptWordsAndNames) {
    addStepCounter(0x10005u);  // only the low 16 bits count
    EXPECT_EQ(getStepCounter(), 5u);
    addStepCounter(0xFFFFu);
    // 5 + 65,535 is 65,540, which no longer fits 16 bits. The counter stops at its maximum where a
    // 16-bit sum would wrap to 4.
    EXPECT_EQ(getStepCounter(), kStepCounterMax);
    EXPECT_EQ(setStoredWord(-9), -9);
    EXPECT_EQ(getStoredWord(), -9);

    // Word 10 is the last one. Writes to 11 and -1 are dropped, and reading 11 gives 0.
    setScriptWord(10, 4);
    setScriptWord(11, 4);
    setScriptWord(-1, 4);
    EXPECT_EQ(getScriptWord(10), 4);
    EXPECT_EQ(getScriptWord(11), 0);
    setCurrentZoneId(100);
    EXPECT_EQ(getCurrentZoneId(), 100);
    // The zone id is not kept apart: it is script word 3, so either way of writing it changes the
    // other's reading.
    EXPECT_EQ(getScriptWord(3), 100);
    setScriptWord2On();
    EXPECT_EQ(getScriptWord(2), 1);
    // The one-word forms reach the same words.
    setScriptWord9(77);
    EXPECT_EQ(getScriptWord(9), 77);
    EXPECT_EQ(getScriptWord9(), 77);
    EXPECT_EQ(getScriptWord3(), 100);
    setScriptWord0(-5);
    EXPECT_EQ(getScriptWord0(), -5);
    setScriptWord(6, 1);
    // Word 6 is set while word 4 is still 0, which gives mode 7 and neither of the others.
    EXPECT_TRUE(isScriptMode7());
    EXPECT_FALSE(isScriptMode6());
    EXPECT_FALSE(isScriptModeB());

    const FixedName a = FixedName::fromText("loc_a");
    FixedName out = FixedName::fromText("junk");
    // Position 15 is the last of the table. The write to 16 is dropped, and reading it empties the
    // name that the reading of 15 left in out.
    setNameTableEntry(15, &a);
    setNameTableEntry(16, &a);
    EXPECT_EQ(*getNameTableEntry(15, &out), a);
    EXPECT_TRUE(getNameTableEntry(16, &out)->isEmpty());
    setStoredName(&a);
    EXPECT_EQ(*getStoredName(&out), a);
    setPartyRecordName(a);
    EXPECT_EQ(getPartyRecordName(), a);

    // Two party counters, apart from the party words.
    struct CounterCase {
        std::int32_t index, read;
    } counters[] = {{0, 11}, {1, 11}, {2, 0}, {-1, 0}};
    // Counters 0 and 1 exist. A write to 2 or -1 is dropped and reads 0.
    for (const CounterCase& c : counters) {
        setPartyCounter(c.index, 11);
        EXPECT_EQ(getPartyCounter(c.index), c.read) << c.index;
    }
    EXPECT_EQ(getPartyWordA(), 0);
    EXPECT_EQ(getPartyWordB(), 0);
}

TEST_F(DatabaseApiTest, SaveKindsFollowTheScriptWordsAndTheLocation) {
    // Word 4 gives kind 6 and wins over word 6, which gives 7. A location's kind wins over the
    // locked mode's 5, and that wins over the default kind. An offset adds 7, so 6 becomes 13 and
    // 9 becomes 16, but kind 0 stays 0.
    struct Case {
        std::int32_t defaultKind;
        bool locked;
        std::uint8_t locationKind;  // 255: no location
        std::int32_t word4, word6, offset;
        std::int32_t kind;
    } cases[] = {
        {0, false, 255, 0, 0, 1, 0},  // no offset on kind 0
        {0, false, 255, 1, 0, 1, 13}, {0, false, 255, 0, 1, 0, 7},  {3, false, 255, 0, 0, 0, 3},
        {3, true, 255, 0, 0, 0, 5},   {3, true, 9, 0, 0, 0, 9},     {3, true, 9, 0, 0, 1, 16},
        {3, false, 0, 0, 0, 1, 0},    {3, false, 255, 1, 1, 0, 6},
    };
    // Each case sets all five inputs again, so nothing is carried over from the case before it.
    for (const Case& c : cases) {
        setDefaultSaveKind(c.defaultKind);
        manager_->setLocked(c.locked);
        manager_->setLocation(c.locationKind == 255 ? FixedName{} : FixedName::fromText("loc_x"), c.locationKind);
        setScriptWord(4, c.word4);
        setScriptWord(6, c.word6);
        EXPECT_EQ(getSaveKind(c.offset), c.kind)
            << c.defaultKind << " " << c.locked << " " << int(c.locationKind) << " " << c.word4 << " " << c.word6;
        // The icon index takes only whether there is an offset and has to come to the same kind.
        EXPECT_EQ(getSaveIconIndex(c.offset != 0), c.kind);
    }
}

TEST_F(DatabaseApiTest, ConfigurationKeysOutsideTheRangeReadZero) {
    setConfigValue(1025, 42);
    EXPECT_EQ(getConfigValue(1025), 42);
    // 1023 and 1027 lie just outside the accepted keys, and the other two are the extremes of the
    // type.
    for (std::uint32_t key : {1023u, 1027u, 0u, 0xFFFFFFFFu}) {
        setConfigValue(key, 7);
        EXPECT_EQ(getConfigValue(key), 0) << key;
    }
    // The refused writes must not have landed on a neighbouring key, so 1024 is still 0 and 1025
    // still 42.
    EXPECT_EQ(getConfigValue(1024), 0);
    EXPECT_EQ(getConfigValue(1025), 42);
    setConfigFlag(22, 1);
    EXPECT_TRUE(getConfigFlag(22));
    setConfigFlag(22, 0);
    EXPECT_FALSE(getConfigFlag(22));
    setConfigFlag(0xFFFFFFFFu, 1);
    EXPECT_EQ(getConfigDefaultFlag(0xFFFFFFFFu), false);
    setConfigValue(1026, 2);
    resetConfig();
    // A reset brings back the defaults and does not simply clear: the difficulty becomes 1 while
    // key 1025 becomes 0.
    EXPECT_EQ(getDifficulty(), 1);
    EXPECT_EQ(getConfigValue(1025), 0);
}

TEST_F(DatabaseApiTest, LifeValuesKeepTheLastRiseAndReportInHundredths) {
    // The debug text list collects only while debug drawing is on.
    struct DebugDrawingOn {
        // The member is initialised before the constructor's body runs, so it holds the options as
        // they were before the switch is turned on. The destructor puts the whole word back, also
        // when an ASSERT leaves the test early.
        std::uint32_t was = ::vireo::debugOptionWord(::vireo::kDebugDrawWord);
        DebugDrawingOn() { ::vireo::setDebugOptionBits(::vireo::kDebugDrawWord, ::vireo::kDebugDrawSwitch, true); }
        ~DebugDrawingOn() { ::vireo::setDebugOptionWord(::vireo::kDebugDrawWord, was); }
    } drawingOn;
    // Starting from zero, this call is itself a rise of 0.5 in M. The next call replaces it with
    // the smaller 0.25, so Ml is the latest rise and not the largest.
    setLifeValues(0.5f, 0.25f, 3, 0.1f, 0.2f);
    setLifeValues(0.75f, 0.25f, 4, 0.3f, 0.4f);  // M rose by 0.25, S did not rise
    setLifeValues(0.5f, 0.5f, 5, 0.3f, 0.4f);    // M fell: Ml stays; S rose by 0.25
    float m = 0, s = 0, a = 0, d = 0;
    std::int32_t word = 0;
    getLifeValues(&m, &s, &word, &a, &d);
    EXPECT_FLOAT_EQ(m, 0.5f);
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_EQ(word, 5);
    EXPECT_FLOAT_EQ(a, 0.3f);
    EXPECT_FLOAT_EQ(d, 0.4f);
    EXPECT_FLOAT_EQ(manager_->getLifeValues().ml, 0.25f);
    EXPECT_FLOAT_EQ(manager_->getLifeValues().sl, 0.25f);
    printLifeReport();
    const std::vector<std::string> lines = debug::testing::takeDrawnTexts();
    // The test stops here unless there is exactly one line, because the next check reads it by
    // index.
    ASSERT_EQ(lines.size(), 1u);
    // The values are printed times 100 with two decimals. T is M and S together, so 0.5 + 0.5
    // gives 100.00, and the word 5 does not appear.
    EXPECT_EQ(lines[0], "getLife T:100.00/D:40.00/M:50.00/S:50.00/A:30.00/Ml:25.00/Sl:25.00");
}

TEST_F(DatabaseApiTest, ScriptTablesKeepTheirRangesAndTheLockedMode) {
    // The first table has 150 entries of four values and the second 512 entries of two. The cases
    // take the last position that exists and the first one past it, for entry and slot alike.
    struct Case {
        std::int32_t entry, slot;
        bool stored;
    } values150[] = {{0, 0, true}, {149, 3, true}, {150, 0, false}, {-1, 0, false}, {3, 4, false}};
    for (const Case& c : values150) {
        setTable150Value(c.entry, c.slot, 0x1234);
        EXPECT_EQ(getTable150Value(c.entry, c.slot), c.stored ? 0x1234 : 0) << c.entry << " " << c.slot;
    }
    setTable150Value(2, 1, 0x12345);  // 16 bits kept
    EXPECT_EQ(getTable150Value(2, 1), 0x2345);
    const Case values512[] = {{511, 1, true}, {512, 0, false}, {0, 2, false}};
    for (const Case& c : values512) {
        setTable512Value(c.entry, c.slot, 7);
        EXPECT_EQ(getTable512Value(c.entry, c.slot), c.stored ? 7 : 0) << c.entry << " " << c.slot;
    }

    // Kinds outside 0..16 are ignored (and reported).
    for (std::int32_t kind : {0, 16, 17, -1}) {
        setKindBit150(kind, 149, 1);
        setKindBit512(kind, 511, 1);
        EXPECT_EQ(testKindBit150(kind, 149), kind >= 0 && kind <= 16) << kind;
        EXPECT_EQ(testKindBit512(kind, 511), kind >= 0 && kind <= 16) << kind;
    }
    // The kinds keep separate bits: entry 149 was set for kinds 0 and 16, and kind 1 does not see
    // it.
    EXPECT_FALSE(testKindBit150(1, 149));
    // Setting kind 15 also marks the entry as seen for the first time. Clearing the bit leaves
    // that mark, so it can be asked for after the bit is gone.
    setKindBit150(15, 4, 1);
    EXPECT_TRUE(manager_->testFirstSeen150(4));
    setKindBit150(15, 4, 0);
    EXPECT_TRUE(manager_->testFirstSeen150(4));
    EXPECT_FALSE(manager_->testFirstSeen150(5));

    // The first setting with flag 0 records the time and play seconds once.
    plat::os::testing::ManualClock clock;
    const std::uint32_t now = std::uint32_t(plat::os::unixTimeSeconds());
    setPlayTimeSeconds(4000000);  // above the reading cap: the record takes the full value
    setProgressBit150(1, 7, 1);
    EXPECT_TRUE(testProgressBit150(7));
    EXPECT_EQ(manager_->getFirstSetTime(7), 0u);
    // The bit is already set by the call with flag 1, which recorded nothing. The record therefore
    // depends on whether a time was kept before, not on whether the bit is new.
    setProgressBit150(0, 7, 1);
    EXPECT_EQ(manager_->getFirstSetTime(7), now);
    EXPECT_EQ(manager_->getFirstSetPlaySeconds(7), 4000000u);
    // Both the time and the play seconds are changed before the bit is cleared and set again, so a
    // second recording would show in either value.
    clock.AdvanceMilliseconds(5000);
    setPlayTimeSeconds(5);
    setProgressBit150(0, 7, 0);
    setProgressBit150(0, 7, 1);
    EXPECT_EQ(manager_->getFirstSetTime(7), now);
    EXPECT_EQ(manager_->getFirstSetPlaySeconds(7), 4000000u);

    // While locked the setters change nothing.
    manager_->setLocked(true);
    setTable150Value(0, 0, 9);
    setTable512Value(511, 1, 9);
    setKindBit150(0, 149, 0);
    setKindBit512(0, 511, 0);
    setBit512(3, 1);
    setProgressBit150(0, 8, 1);
    // These readings are what the earlier steps stored before the lock, and entry 3 and progress
    // bit 8 were not set before it.
    EXPECT_EQ(getTable150Value(0, 0), 0x1234);
    EXPECT_EQ(getTable512Value(511, 1), 7);
    EXPECT_TRUE(testKindBit150(0, 149));
    EXPECT_TRUE(testKindBit512(0, 511));
    EXPECT_FALSE(testBit512(3));
    EXPECT_FALSE(testProgressBit150(8));
    manager_->setLocked(false);
    // The same call works once the lock is off, so it was the lock that stopped it.
    setBit512(3, 1);
    EXPECT_TRUE(testBit512(3));
    EXPECT_FALSE(testBit512(512));
}

TEST_F(DatabaseApiTest, ByteAndBitTablesKeepTheirSizes) {
    // Never-set bytes read 0xff; the value keeps its low byte; outside positions read 0.
    EXPECT_EQ(getByteTableValue(0), 0xff);
    EXPECT_EQ(getByteTableValue(661), 0xff);
    // The table has 662 bytes, so 661 is the last position. 0x1ab keeps its low byte 0xab, and the
    // refused positions read 0, which tells them from the 0xff of a byte not yet set.
    struct ByteCase {
        std::int32_t position, value, read;
    } bytes[] = {{0, 3, 3}, {661, 0x1ab, 0xab}, {662, 5, 0}, {-1, 5, 0}};
    for (const ByteCase& c : bytes) {
        setByteTableValue(c.position, c.value);
        EXPECT_EQ(getByteTableValue(c.position), c.read) << c.position;
    }
    // The writes at 661 and 662 must not reach the byte before them.
    EXPECT_EQ(getByteTableValue(660), 0xff);

    // The locked mode does not stop them.
    manager_->setLocked(true);
    setByteTableValue(1, 9);
    EXPECT_EQ(getByteTableValue(1), 9);
    manager_->setLocked(false);

    // The flag is one byte, so 0x102 is kept as 2.
    manager_->setByteFlagA(0x102);
    manager_->setByteFlagB(7);
    EXPECT_EQ(getByteFlagA(), 2);
    EXPECT_EQ(getByteFlagB(), 7);

    DatabasePartyManager::destroyInstance();
    setByteTableValue(0, 1);
    // Without the manager each position reads 0, and not the 0xff of an unset byte.
    EXPECT_EQ(getByteTableValue(0), 0);
    EXPECT_EQ(getByteFlagA(), 0);
    EXPECT_EQ(getByteFlagB(), 0);
}

TEST_F(DatabaseApiTest, ProgressResetClearsTheProgressStateAndCountsItself) {
    // Listener that counts which of the two notices arrives. It saves nothing, so its size is 0. A
    // progress reset has to send the new cycle notice and not the new game one.
    struct CycleCount : vireo::field::ISuspendSaveListener {
        std::int32_t getSuspendDataSize() override { return 0; }
        void readSuspendData(Gf::SaveDataSerializer&) override {}
        void writeSuspendData(Gf::SaveDataSerializer&) override {}
        void onNewGame() override { ++newGames; }
        void onNewCycle() override { ++cycles; }
        int newGames = 0, cycles = 0;
    } listener;
    // The container keeps a pointer to this local object, so it has to be unregistered before the
    // test ends. The checks in between are EXPECTs, which do not leave the function, so that call
    // is reached.
    ASSERT_TRUE(vireo::field::FieldSuspendSaveContainer::registerListener(&listener));
    DatabaseMenu::createInstance();
    MenuData& menu = DatabaseMenu::instance()->data();
    setTable150Value(3, 1, 5);
    setKindBit150(2, 3, 1);
    setKindBit150(15, 3, 1);
    manager_->setPlayTimeSeconds(12);
    // Flag 0 makes this call record the time and the 12 play seconds, which have to outlive the
    // reset.
    manager_->setProgressBit150(0, 3, true);
    const std::uint32_t started = manager_->getFirstSetTime(3);
    setTable512Value(7, 0, 5);
    setKindBit512(16, 7, 1);
    setBit512(9, 1);
    setByteTableValue(4, 1);
    // The field quest record's blocks start in their reset form.
    EXPECT_EQ(manager_->getFieldQuestBlockWord(1, 20), 0xffffffffu);
    EXPECT_EQ(manager_->getFieldQuestBlockWord(0, 0), 0u);
    // Work values 0..255 and event flags 0..4,095 are cleared; the rest carries over.
    struct Kept {
        std::int32_t index;
        bool kept;
    } work[] = {{0, false}, {255, false}, {256, true}, {287, true}},
      flags[] = {{0, false}, {4095, false}, {4096, true}, {4607, true}};
    // Each list takes the first and last index on both sides of the boundary, so a range that is
    // off by one shows up.
    for (const Kept& k : work) manager_->setPartyTableValue(k.index, 7);
    for (const Kept& k : flags) manager_->setEventFlagNumber(k.index, true);
    manager_->setSearchItemValue(255, 7, 1);
    manager_->setLifeValues(0.5f, 0.25f, 3, 0.1f, 0.2f);
    // Each word gets its own index plus one, so none is zero and a kept word can be told from its
    // neighbours.
    for (std::int32_t i = 0; i < kScriptWordCount; ++i) setScriptWord(i, i + 1);
    manager_->setByteFlagA(4);
    manager_->setByteFlagB(5);
    setWorldTimeValue(5, 1);
    setGpAux(8);
    // Neither name has an item row in this fixture, but only the entry in bag 4 is dropped by the
    // reset. The potion in bag 0 stays.
    manager_->itemBags().push(4, FixedName::fromText("key_no_row"), 1);
    manager_->itemBags().push(0, FixedName::fromText("potion"), 2);
    menu.questFlags[3] = 1;
    menu.questOrder[661] = 2;
    menu.flagWords[1] = 3;
    menu.shortTextLanguage = 1;
    menu.shortText[0] = 'x';
    // Two neighbouring bits are set because the reset clears only bit 11. Bit 10 shows that the
    // rest of the word is left alone.
    menu.wordsB[9] = (1u << 11) | (1u << 10);

    // The play count is read first and compared as a difference, so the test does not depend on
    // where it starts.
    const std::uint32_t plays = manager_->getPlayCount();
    resetProgressState();
    EXPECT_EQ(getTable150Value(3, 1), 0);
    EXPECT_FALSE(testKindBit150(2, 3));
    EXPECT_FALSE(testKindBit150(15, 3));  // the cleared set is reset ...
    EXPECT_EQ(1, manager_->getQuestClearCount(3));  // ... its count is a play record
    EXPECT_TRUE(manager_->testProgressBit150(3));  // the started set and its times stay
    EXPECT_EQ(started, manager_->getFirstSetTime(3));
    EXPECT_EQ(12u, manager_->getFirstSetPlaySeconds(3));
    EXPECT_EQ(getTable512Value(7, 0), 0);
    EXPECT_FALSE(testKindBit512(16, 7));
    EXPECT_TRUE(testBit512(9));  // not one of the reset's tables
    EXPECT_EQ(getByteTableValue(4), 0xff);
    for (const Kept& k : work) EXPECT_EQ(getPartyTableValue(k.index), k.kept ? 7 : 0) << k.index;
    for (const Kept& k : flags) EXPECT_EQ(manager_->testEventFlagNumber(k.index), k.kept) << k.index;
    EXPECT_EQ(manager_->getSearchItemValue(255, 7), 0);
    EXPECT_EQ(manager_->getLifeValues().m, 0.0f);
    EXPECT_EQ(manager_->getLifeValues().ml, 0.0f);
    EXPECT_EQ(manager_->getLifeValues().word, 0);
    // Script words 0..3 (the zone words) stay; the mode words 4..10 are cleared.
    for (std::int32_t i = 0; i < kScriptWordCount; ++i) EXPECT_EQ(getScriptWord(i), i < 4 ? i + 1 : 0) << i;
    // The reset clears flag A and leaves flag B, although both are set in the same way.
    EXPECT_EQ(getByteFlagA(), 0);
    EXPECT_EQ(getByteFlagB(), 5);
    EXPECT_EQ(manager_->getFieldQuestBlockWord(1, 0), 0xffffffffu);
    EXPECT_EQ(manager_->getFieldQuestBlockWord(3, 20), 0u);
    EXPECT_EQ(listener.cycles, 1);
    EXPECT_EQ(listener.newGames, 0);
    EXPECT_EQ(getWorldTimeValue(), 0);
    EXPECT_EQ(getGpAux(), 0);
    EXPECT_TRUE(manager_->itemBags().getEntry(4, 0).name.isEmpty());  // no "r_item" row
    EXPECT_EQ(manager_->itemBags().count(0, FixedName::fromText("potion")), 2);
    EXPECT_EQ(menu.questFlags[3], 0);
    EXPECT_EQ(menu.questOrder[661], 0);
    EXPECT_EQ(menu.flagWords[1], 0u);
    EXPECT_EQ(menu.shortText[0], 0);
    EXPECT_EQ(menu.shortTextLanguage, kNoLanguage);
    EXPECT_EQ(menu.wordsB[9], 1u << 10);
    EXPECT_EQ(manager_->getPlayCount(), plays + 1);
    resetProgressState();
    EXPECT_EQ(manager_->getPlayCount(), plays + 2);
    DatabaseMenu::destroyInstance();

    // Without the menu or the manager the reset changes nothing it cannot reach.
    resetProgressState();
    // With the menu gone the manager's part of the reset still runs and counts the play.
    EXPECT_EQ(manager_->getPlayCount(), plays + 3);
    DatabasePartyManager::destroyInstance();
    resetProgressState();
    // Four resets were made, and the last one had neither menu nor manager. The listeners are told
    // all the same.
    EXPECT_EQ(listener.cycles, 4);
    vireo::field::FieldSuspendSaveContainer::unregisterListener(&listener);
}

TEST_F(DatabaseApiTest, HistoryPlacementKeepsDirectionAndPosition) {
    using Varn::Kiva::Engine::Math::Matrix44;
    using Varn::Kiva::Engine::Math::Vector;
    auto expectRow = [](const Vector& v, float x, float y, float z, float w) {
        EXPECT_EQ(v.x, x);
        EXPECT_EQ(v.y, y);
        EXPECT_EQ(v.z, z);
        EXPECT_EQ(v.w, w);
    };
    Matrix44 in;
    in.row[0] = Vector{9.0f, 9.0f, 9.0f, 9.0f};  // rows 0 and 1 are not kept
    in.row[1] = Vector{8.0f, 8.0f, 8.0f, 8.0f};
    // A direction of length 1, since 0.36 + 0.64 is 1, lying in the plane of x and z.
    in.row[2] = Vector{0.6f, 0.0f, 0.8f, 0.0f};
    in.row[3] = Vector{10.0f, -2.0f, 30.5f, 1.0f};
    setHistoryPlacement(in);
    const Matrix44 out = getHistoryPlacement();
    // Row 0 is rebuilt from the direction as (z, 0, -x), at a right angle to it, and row 1 is
    // plain up. The placement therefore comes back as a turn about the vertical axis, whatever
    // rows 0 and 1 were.
    expectRow(out.row[0], 0.8f, 0.0f, -0.6f, 0.0f);
    expectRow(out.row[1], 0.0f, 1.0f, 0.0f, 0.0f);
    expectRow(out.row[2], 0.6f, 0.0f, 0.8f, 0.0f);
    expectRow(out.row[3], 10.0f, -2.0f, 30.5f, 1.0f);

    DatabasePartyManager::destroyInstance();
    setHistoryPlacement(in);
    const Matrix44 absent = getHistoryPlacement();
    // Without the manager the direction reads as zero, and the rebuilt row is zero too. -0.0
    // compares equal to 0.0, so the sign is not tested.
    expectRow(absent.row[0], 0.0f, 0.0f, -0.0f, 0.0f);
    expectRow(absent.row[3], 0.0f, 0.0f, 0.0f, 0.0f);
}

TEST_F(DatabaseApiTest, RosterFunctionsWorkOnTheCurrentPartyOnly) {
    const FixedName hero = FixedName::fromText("c_hero"), mage = FixedName::fromText("c_mage"),
                    pet = FixedName::fromText("c_pet");
    // addMember puts the three on the roster only. None of them is in the party until joinParty.
    const std::int32_t h = manager_->addMember(hero, 0), m = manager_->addMember(mage, 0),
                       p = manager_->addMember(pet, kMemberKindMascot);
    ASSERT_EQ(h, 0);
    ASSERT_EQ(p, 2);
    EXPECT_EQ(joinParty(h, -1, m), 2);
    // The hero goes to the end of the party when joined again, so the order is now mage, then
    // hero. The result counts the one who joined in this call, while the party still has two.
    EXPECT_EQ(joinParty(h, -1, -1), 1);  // taken out and added again
    EXPECT_EQ(getPartyMemberCount(), 2);
    FixedName names[7];
    ASSERT_EQ(getPartyMemberNames(names), 2);
    EXPECT_EQ(names[0], mage);
    EXPECT_EQ(names[1], hero);
    EXPECT_EQ(findPartyMember(mage), m);
    EXPECT_EQ(findPartyMember(FixedName::fromText("c_none")), kNoMember);
    EXPECT_EQ(findPartyMember(FixedName{}), kNoMember);

    EXPECT_FALSE(addBattleMember(p));  // not in the party
    EXPECT_TRUE(addBattleMember(h));
    EXPECT_TRUE(addBattleMember(m));
    EXPECT_TRUE(addFieldMember(m));
    // The slots start at 7 so that the -1 written to the unused third one can be seen.
    std::int32_t battle[3] = {7, 7, 7};
    EXPECT_EQ(getBattleMembers(battle), 2);
    EXPECT_EQ(battle[2], -1);
    EXPECT_TRUE(isBattleMemberName(&mage));
    EXPECT_FALSE(isBattleMemberName(&pet));
    EXPECT_TRUE(isPartyMemberName(&hero));
    std::int32_t field[3] = {};
    EXPECT_EQ(getFieldMembers(field, 3), 1);
    EXPECT_EQ(field[0], m);
    // Members without a character give no battle character.
    std::int32_t charas[3] = {};
    EXPECT_EQ(getBattleMemberCharas(charas, 3), 0);

    EXPECT_TRUE(setPartyLeader(m));
    FixedName out;
    EXPECT_EQ(*getPartyLeaderName(&out), mage);
    // A partner has to be in the party. The mascot is only on the roster and is refused.
    EXPECT_FALSE(setPartyPartner(p));
    EXPECT_TRUE(setPartyPartner(h));
    EXPECT_EQ(*getPartyPartnerName(&out), hero);
    setPartyName(&hero);
    EXPECT_EQ(*getPartyName(&out), hero);

    // While the current-party index is 1 there is no party.
    setCurrentParty(1);
    EXPECT_EQ(getPartyLeader(), -1);
    EXPECT_EQ(getPartyMemberCount(), 0);
    EXPECT_EQ(getBattleMembers(battle), 0);
    // The slots are still cleared to -1 when there is no party, so the members from the earlier
    // call do not stay behind.
    EXPECT_EQ(battle[0], -1);
    EXPECT_FALSE(addFieldMember(h));
    EXPECT_EQ(getCurrentStyleIndex(), -1);
    EXPECT_TRUE(getPartyName(&out)->isEmpty());
    EXPECT_EQ(clearCurrentParty(), 1);
    setCurrentParty(2);  // ignored
    EXPECT_EQ(manager_->getCurrentPartyIndex(), 1);
    setCurrentParty(0);
    // The clearing made while index 1 was selected did not touch party 0, which still has both
    // members.
    EXPECT_EQ(getPartyMemberCount(), 2);

    EXPECT_TRUE(leaveParty(m));
    EXPECT_FALSE(leaveParty(m));
    // The mage was leader and field member, and leaving the party takes her out of both roles.
    EXPECT_EQ(getPartyLeader(), -1);
    EXPECT_EQ(getFieldMembers(field, 3), 0);
    EXPECT_EQ(clearParty0(), 1);
    EXPECT_EQ(getPartyMemberCount(), 0);
    EXPECT_EQ(getBattleMembers(battle), 0);
}

// Scripts and natives can run before the database is created: every function answers its
// absent value and changes nothing.
TEST_F(DatabaseApiTest, EveryFunctionAnswersAbsentBeforeTheDatabaseExists) {
    // The fixture created both, so they are removed first. TearDown then destroys them a second
    // time, which means destroyInstance has to accept being called when there is nothing left.
    DatabaseConfig::destroyInstance();
    DatabasePartyManager::destroyInstance();
    const FixedName a = FixedName::fromText("x");
    FixedName out = FixedName::fromText("junk");
    // The setters come before the readings, so the zeros further down also show that nothing was
    // stored.
    setDovin(5);
    EXPECT_EQ(addDovin(5), 0);
    raiseDovinRecord(3);
    setGp(4);
    setMaxGp(4);
    addMaxGp(4);
    setGpAux(4);
    EXPECT_EQ(addGp(3, 0), 0);
    setPlayTimeSeconds(10);
    addPlayTimeTicks(10);
    setElapsedMs(10);
    setWorldTimeValue(1, 1);
    setTimeValue2(1);
    setTimeValue3(1);
    addStepCounter(3);
    EXPECT_EQ(setStoredWord(3), 0);
    setScriptWord(4, 1);
    setDefaultSaveKind(3);
    setStoredName(&a);
    setNameTableEntry(0, &a);
    setLifeValues(1, 1, 1, 1, 1);
    printLifeReport();
    setConfigFlag(22, 1);
    setConfigValue(1024, 1);
    resetConfig();
    setPartyRecordName(a);
    EXPECT_TRUE(debug::testing::takeDrawnTexts().empty());
    EXPECT_FALSE(setPartyLeader(0));
    EXPECT_FALSE(addBattleMember(0));
    EXPECT_EQ(joinParty(0, 1, 2), 0);
    EXPECT_FALSE(leaveParty(0));
    // Clearing answers 1 even when there is no party to clear.
    EXPECT_EQ(clearCurrentParty(), 1);
    setPartyName(&a);
    setCurrentParty(0);
    EXPECT_EQ(getPartyLeader(), -1);
    EXPECT_EQ(findPartyMember(a), -1);
    EXPECT_EQ(getCurrentStyleIndex(), -1);
    EXPECT_EQ(getPartyMemberCount(), 0);
    EXPECT_TRUE(getPartyName(&out)->isEmpty());

    // The results have different types, so they are gathered as 64-bit numbers and checked in one
    // loop. The index printed on failure is the position in this list.
    const std::int64_t readings[] = {getDovin(),         getDovinSpent(),   getDovinEarned(),   getGp(),
                                     getMaxGp(),         getGpAux(),        getWorldTimeValue(), getTimeValue2(),
                                     getTimeValue3(),    getElapsedMs(),    getPlayTimeSeconds(), getStoredWord(),
                                     getStepCounter(),   getScriptWord(4),  getSaveKindBase(),  getSaveKind(1),
                                     getConfigValue(1024), getConfigDefaultFlag(0), std::int64_t(getPlayTimeTicks()),
                                     getSaveIconIndex(true), isScriptMode6()};
    for (std::size_t i = 0; i < sizeof readings / sizeof readings[0]; ++i) EXPECT_EQ(readings[i], 0) << i;
    // The absent zone id is -1, unlike the zeros above.
    EXPECT_EQ(getCurrentZoneId(), -1);
    EXPECT_TRUE(getStoredName(&out)->isEmpty());
    // The call before this one emptied the name, so it is filled again. Otherwise the next check
    // could not tell a cleared name from one left alone.
    out = FixedName::fromText("junk");
    EXPECT_TRUE(getNameTableEntry(0, &out)->isEmpty());
    EXPECT_TRUE(getPartyRecordName().isEmpty());
    // The outputs start at nonzero values, so the zero readings show that the call writes them
    // even without a manager.
    float m = 1, s = 1, ad = 1, d = 1;
    std::int32_t word = 1;
    getLifeValues(&m, &s, &word, &ad, &d);
    EXPECT_EQ(m + s + ad + d, 0.0f);
    EXPECT_EQ(word, 0);
    std::int32_t h = -1, mi = -1, se = -1, ms = -1;
    splitMilliseconds(&h, &mi, &se, &ms);
    EXPECT_EQ(h + mi + se + ms, 0);

    // The later additions answer absent as well.
    setPartyCounter(0, 3);
    EXPECT_EQ(getPartyCounter(0), 0);
    EXPECT_EQ(getScriptWord5(), 0);
    // The absent text is a null pointer and not an empty string, so a caller has to test it before
    // reading it.
    EXPECT_EQ(getMemberText(0), nullptr);
    EXPECT_FALSE(getMemberExtraName(0, &out));
    HeldUpgradeInfo upgrade;
    EXPECT_FALSE(findHeldUpgrade(&a, &upgrade));
    EXPECT_FALSE(upgradeEquipmentInBag(&a, &a));
    EXPECT_FALSE(addToItemBag(0, &a, 1));
    EXPECT_EQ(partyCommand(8, 0, 0, 0, nullptr, &a), 0);
    addMemberCounterAll(1);
    recalcAllMembers();
    resetProgressState();
}

}  // namespace
}  // namespace vireo::db::test
