// The party manager's money, GP and time rules: the totals on a set, the keep-GP switch, the
// clamps of the maximum and of GP, the battle backup of the spent tallies and the play clock
// in 64 bits.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstdint>

namespace vireo::db::test {
namespace {

// Drives the money, GP and clock rules mostly through the free functions of the database interface
// and reads some results from the manager itself, so both have to work on the same instance. The
// fixture creates that instance and resets it before a test, and the tear-down switches keep-GP
// off before destroying it. One test runs a table of cases through a single operation each, and
// the others follow the spent tallies and the clock through a sequence of calls.
class PartyManagerMoneyTest : public ::testing::Test {
protected:
    void SetUp() override {
        DatabasePartyManager::createInstance();
        m_ = DatabasePartyManager::instance();
        m_->reset();
    }
    void TearDown() override {
        setDebugOptionBits(kDebugKeepGpWord, kDebugKeepGpSwitch, false);
        DatabasePartyManager::destroyInstance();
    }
    DatabasePartyManager* m_ = nullptr;
};

TEST_F(PartyManagerMoneyTest, MoneyAndGpFollowTheirLimits) {
    enum Op { kSetDovin, kAddGp, kSetMaxGp, kSetGp, kAddMaxGp };
    struct Case {
        const char* what;
        std::int32_t money, gp, maxGp;
        bool keepGp;
        Op op;
        // The amount is a; b is the kind of spending and is read by addGp alone.
        std::int32_t a, b;
        std::int32_t moneyAfter, spentAfter, earnedAfter, gpAfter, maxGpAfter;
        std::uint32_t used0, used2;
    } cases[] = {
        {"set lower money", 500, 0, 1000, false, kSetDovin, 10, 0, 10, 0, 500, 0, 1000, 0, 0},
        {"kept GP is not spent", 0, 30, 1000, true, kAddGp, -40, 0, 0, 0, 0, 30, 1000, 0, 0},
        {"kept GP still rises", 0, 30, 1000, true, kAddGp, 40, 0, 0, 0, 0, 70, 1000, 0, 0},
        {"spend of kind 2", 0, 30, 1000, false, kAddGp, -40, 2, 0, 0, 0, 0, 1000, 0, 30},
        {"spend of kind 7 records nothing", 0, 30, 1000, false, kAddGp, -40, 7, 0, 0, 0, 0, 1000, 0, 0},
        {"negative maximum", 0, 30, 1000, false, kSetMaxGp, -5, 0, 0, 0, 0, 0, 0, 0, 0},
        {"maximum above the cap", 0, 30, 1000, false, kSetMaxGp, 2000000000, 0, 0, 0, 0, 30, kMoneyMax, 0, 0},
        {"lower maximum lowers GP", 0, 250, 1000, false, kSetMaxGp, 100, 0, 0, 0, 0, 100, 100, 0, 0},
        {"negative GP", 0, 30, 1000, false, kSetGp, -5, 0, 0, 0, 0, 0, 1000, 0, 0},
        {"GP above the maximum", 0, 30, 1000, false, kSetGp, 5000, 0, 0, 0, 0, 1000, 1000, 0, 0},
        {"maximum raised past the cap", 0, 30, kMoneyMax - 1, false, kAddMaxGp, 100, 0, 0, 0, 0, 30, kMoneyMax, 0, 0},
        {"maximum lowered below zero", 0, 30, 10, false, kAddMaxGp, INT32_MIN, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reset clears the tallies of the case before. The maximum must then go in ahead of
        // GP, because setGp clamps to it: GP 250 would be cut to a smaller maximum left by the
        // reset.
        m_->reset();
        setDovin(c.money);
        setMaxGp(c.maxGp);
        setGp(c.gp);
        setDebugOptionBits(kDebugKeepGpWord, kDebugKeepGpSwitch, c.keepGp);
        switch (c.op) {
            // A plain set is neither spending nor earning: going from 500 to 10 leaves both
            // tallies at 0.
            case kSetDovin: setDovin(c.a); break;
            // Spending 40 out of 30 GP takes the 30 that are there, so GP ends at 0 and the tally
            // of kind 2 grows by 30, not 40.
            case kAddGp: addGp(c.a, c.b); break;
            case kSetMaxGp: setMaxGp(c.a); break;
            case kSetGp: setGp(c.a); break;
            // Lowering a maximum of 10 by INT32_MIN stops at 0, and GP 30 follows it down to 0.
            case kAddMaxGp: addMaxGp(c.a); break;
        }
        EXPECT_EQ(getDovin(), c.moneyAfter);
        EXPECT_EQ(getDovinSpent(), c.spentAfter);
        EXPECT_EQ(getDovinEarned(), c.earnedAfter);
        EXPECT_EQ(getGp(), c.gpAfter);
        EXPECT_EQ(getMaxGp(), c.maxGpAfter);
        EXPECT_EQ(getUsedGp(0), c.used0);
        EXPECT_EQ(getUsedGp(2), c.used2);
    }
}

TEST_F(PartyManagerMoneyTest, TheBattleBackupKeepsTheFirstCopyUntilDropped) {
    setMaxGp(1000);
    setGp(1000);
    addGp(-10, 1);
    backupUsedGp();
    // The tally is now 15, but the held copy stays 10, so the restore goes back to 10.
    addGp(-5, 1);
    backupUsedGp();  // a backup is held: the first stays
    EXPECT_EQ(m_->getUsedGpBackup(1), 10u);
    restoreUsedGp();
    EXPECT_EQ(getUsedGp(1), 10u);
    EXPECT_TRUE(m_->hasUsedGpBackup());  // a restore keeps it held
    addGp(-7, 1);
    restoreUsedGp();
    EXPECT_EQ(getUsedGp(1), 10u);
    dropUsedGpBackup();
    EXPECT_FALSE(m_->hasUsedGpBackup());
    EXPECT_EQ(m_->getUsedGpBackup(1), 0u);
    // The tally was restored to 10, so 3 more make 13, and the restore without a copy leaves it
    // there.
    addGp(-3, 1);
    restoreUsedGp();  // nothing held: nothing changes
    EXPECT_EQ(getUsedGp(1), 13u);
    backupUsedGp();
    EXPECT_EQ(m_->getUsedGpBackup(1), 13u);
    m_->reset();
    EXPECT_FALSE(m_->hasUsedGpBackup());
}

TEST_F(PartyManagerMoneyTest, ThePlayClockCountsInSixtyFourBits) {
    setPlayTimeSeconds(100000);
    // One second is 300,000 ticks, so 100,000 seconds make 30,000,000,000, which needs more than
    // 32 bits.
    EXPECT_EQ(m_->getPlayTimeTicks(), 30000000000LL);
    m_->setPlayTimeTicks(299999);
    // Seconds round down: one tick short of 300,000 still reads 0.
    EXPECT_EQ(getPlayTimeSeconds(), 0);
    m_->setPlayTimeTicks(300000);
    EXPECT_EQ(getPlayTimeSeconds(), 1);

    setWorldTimeB(0x89ABCDEFu, -1);
    // The first argument is the low half and must join unsigned, although its top bit is set; the
    // second is the signed high half.
    EXPECT_EQ(getTimeValue2(), std::int64_t(0xFFFFFFFF89ABCDEFull));
    setWorldTimeC(7, 1);
    EXPECT_EQ(getTimeValue3(), (1LL << 32) + 7);
    setLifeDuration(0xFFFFFFFFu, 0);
    // With a high half of 0, a low half of all ones reads 4,294,967,295 and not -1.
    EXPECT_EQ(getElapsedMs(), 0xFFFFFFFFLL);
}

}  // namespace
}  // namespace vireo::db::test
