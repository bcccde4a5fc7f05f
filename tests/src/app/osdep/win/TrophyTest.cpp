#include <app/osdep/win/trophy/StoreTime.h>
#include <app/osdep/win/trophy/TrophyCore.h>

#include <string>
#include <vector>

#include <Kiva/Engine/Solution/StoreClient.h>
#include <gtest/gtest.h>
#include <plat/fs/Testing.h>
#include <plat/os/Clock.h>
#include <plat/store/Store.h>
#include <util/lib_sys/DelegateQueue.h>

namespace tr = vireo::trophy;
namespace Sol = Varn::Kiva::Engine::Solution;
using plat::store::testing::Call;

namespace {

int gWakes = 0;
int gDrainOnWake = -1;  // the wake-up that runs the "Trophy" step
int gFirstUnlocks = 0;

void wakeTrophy() {
    if (++gWakes == gDrainOnWake) tr::trophyStep();
}
void recordFirst(std::int32_t) { ++gFirstUnlocks; }

// The store answers only when the test pumps it, as the heartbeat would, and every wait on
// the manual clock costs no real time. With a store wait limit of 0 an answer the test did
// not pump fails at once instead of being waited for.
class TrophyTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::store::testing::reset();
        Sol::Steam::setWaitLimit(0);
        gWakes = 0;
        gDrainOnWake = -1;
        gFirstUnlocks = 0;
        queue.setAlive(true);
        host.updateQueue = &queue;
        host.wakeTrophyThread = &wakeTrophy;
        host.recordFirstUnlock = &recordFirst;
        tr::setHost(&host);
    }
    void TearDown() override {
        tr::setHost(nullptr);
        holder.getClient()->shutdown();
        plat::store::testing::reset();
        Sol::Steam::setWaitLimit(10000);
    }
    // Starts the client and runs the store's first answer (the statistics).
    void startStore() {
        ASSERT_TRUE(holder.getClient()->start(1049, temp.Path()));
        pump();
    }
    void pump() { holder.getClient()->pumpCallbacks(); }
    // As if an earlier session had stored these.
    void restartWithStored(const std::vector<std::string>& names) {
        holder.getClient()->shutdown();
        ASSERT_TRUE(plat::store::start({temp.Path(), 1049, nullptr}));
        for (const auto& n : names) plat::store::testing::setStoredAchievement(n.c_str(), true);
        plat::store::shutdown();
        plat::store::testing::reset();
        startStore();
    }

    plat::os::testing::ManualClock clock;
    plat::fs::testing::TempFolder temp;
    Sol::SolutionHolder holder;
    vireo::DelegateQueue queue{nullptr, 4096};
    tr::TrophyHost host;
    tr::TrophyCoreImpl core;
};

TEST(TrophyTable, IndicesAndNames) {
    struct Case {
        std::int32_t index;
        const char* name;
    } cases[] = {
        {0, nullptr},           {-1, nullptr},          {1, "ACH_LEVEL_0"},    {18, "ACH_LEVEL_17"},
        {19, "ACH_MENU_0"},     {31, "ACH_MENU_12"},    {32, "ACH_BATTLE_0"},  {38, "ACH_BATTLE_6"},
        {39, nullptr},          {40, "ACH_BATTLE_8"},   {43, "ACH_BATTLE_11"}, {44, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tr::validIndex(c.index), c.name ? c.index : -1) << c.index;
        // Without a core every listed trophy reads locked; the others unknown.
        EXPECT_EQ(tr::info(c.index), c.name ? 0u : ~std::uint64_t(0)) << c.index;
        if (c.name)
            EXPECT_STREQ(tr::apiName(c.index), c.name);
        else
            EXPECT_EQ(tr::apiName(c.index), nullptr) << c.index;
    }
}

TEST_F(TrophyTest, RequestsGoThroughGameUpdateAndTrophy) {
    startStore();
    tr::requestUnlock(39);
    tr::requestUnlock(44);
    tr::requestUnlock(43);
    EXPECT_EQ(core.pendingCount(), 0);  // nothing runs until "GameUpdate" does
    queue.run();
    EXPECT_EQ(core.pendingCount(), 1);
    EXPECT_EQ(gFirstUnlocks, 1);
    EXPECT_FALSE(tr::isUnlocked(43));
    EXPECT_TRUE(tr::trophyStep());
    EXPECT_EQ(core.pendingCount(), 0);
    EXPECT_TRUE(plat::store::testing::storedAchievement("ACH_BATTLE_11"));
    EXPECT_TRUE(tr::isUnlocked(43));
    EXPECT_FALSE(tr::isUnlocked(0));
    EXPECT_EQ(tr::info(43), 1u);
    EXPECT_EQ(tr::info(42), 0u);
    EXPECT_EQ(tr::info(39), ~std::uint64_t(0));
    EXPECT_EQ(plat::store::testing::calls(Call::SetAchievement), 1);
}

TEST_F(TrophyTest, AlreadyAchievedSendsNothing) {
    restartWithStored({"ACH_MENU_3"});
    ASSERT_TRUE(tr::unlockNow(22));
    EXPECT_TRUE(tr::trophyStep());
    EXPECT_EQ(plat::store::testing::calls(Call::SetAchievement), 0);
    EXPECT_EQ(plat::store::testing::calls(Call::StoreStats), 0);
    EXPECT_TRUE(tr::isUnlocked(22));
}

TEST_F(TrophyTest, NinthRequestWaitsForAFreeRecord) {
    // The first eight are stored already, so "Trophy" drains them without a store answer.
    std::vector<std::string> stored;
    for (int i = 1; i <= 8; ++i) stored.push_back(tr::apiName(i));
    restartWithStored(stored);
    for (int i = 1; i <= 8; ++i) ASSERT_TRUE(tr::unlockNow(i));
    EXPECT_EQ(core.pendingCount(), 8);
    gDrainOnWake = gWakes + 3;  // "Trophy" gets to run after a few retries
    const std::uint64_t before = clock.Microseconds();
    ASSERT_TRUE(tr::unlockNow(9));
    EXPECT_EQ(clock.Microseconds() - before, 3000u);  // three retries 1 ms apart, the last after the drain
    EXPECT_EQ(core.pendingCount(), 1);
    EXPECT_TRUE(tr::trophyStep());
    EXPECT_TRUE(plat::store::testing::storedAchievement("ACH_LEVEL_8"));
    EXPECT_EQ(plat::store::testing::calls(Call::SetAchievement), 1);
    for (int i = 1; i <= 9; ++i) EXPECT_TRUE(tr::isUnlocked(i)) << i;
}

TEST_F(TrophyTest, FullQueueThatNeverDrainsGivesUpInBoundedTime) {
    startStore();
    for (int i = 1; i <= 8; ++i) ASSERT_TRUE(tr::unlockNow(i));
    const std::uint32_t before = plat::os::milliseconds();
    EXPECT_FALSE(tr::unlockNow(9));
    EXPECT_GE(plat::os::milliseconds() - before, tr::kEnqueueWaitLimit);
    EXPECT_EQ(core.pendingCount(), 8);
}

TEST_F(TrophyTest, SilentStoreKeepsRequestsForBoundedRetries) {
    plat::store::testing::holdCallbacks(true);
    startStore();
    ASSERT_TRUE(tr::unlockNow(5));
    for (int attempt = 1; attempt < tr::TrophyCore::kMaxAttempts; ++attempt) {
        EXPECT_FALSE(tr::trophyStep());  // each pass gives up its wait at the limit
        EXPECT_EQ(core.pendingCount(), 1);
        EXPECT_FALSE(core.getFlags() & tr::TrophyCore::kRefreshed);
        pump();  // held: nothing arrives
    }
    // The store answers before the last attempt: the kept request is carried out.
    plat::store::testing::holdCallbacks(false);
    pump();
    EXPECT_TRUE(tr::trophyStep());
    EXPECT_EQ(core.pendingCount(), 0);
    EXPECT_TRUE(plat::store::testing::storedAchievement("ACH_LEVEL_4"));
    EXPECT_TRUE(tr::isUnlocked(5));
}

TEST_F(TrophyTest, FailedUnlockIsNotMarkedAndIsDroppedAfterItsAttempts) {
    startStore();
    plat::store::testing::fail(Call::StoreStats, -1);
    ASSERT_TRUE(tr::unlockNow(2));
    for (int attempt = 0; attempt < tr::TrophyCore::kMaxAttempts; ++attempt) tr::trophyStep();
    EXPECT_EQ(core.pendingCount(), 0);
    EXPECT_FALSE(plat::store::testing::storedAchievement("ACH_LEVEL_1"));
    EXPECT_FALSE(tr::isUnlocked(2));
    EXPECT_EQ(plat::store::testing::calls(Call::StoreStats), tr::TrophyCore::kMaxAttempts);
}

TEST_F(TrophyTest, AllUnlockedOnlyAfterARefreshSeesAllRows) {
    std::vector<std::string> names;
    for (int i = 1; i <= 43; ++i)
        if (tr::apiName(i) && i != 17) names.push_back(tr::apiName(i));
    restartWithStored(names);
    EXPECT_TRUE(core.runStages());
    EXPECT_FALSE(tr::isUnlocked(0));
    ASSERT_TRUE(tr::unlockNow(17));
    EXPECT_TRUE(tr::trophyStep());
    EXPECT_FALSE(tr::isUnlocked(0));  // only a refresh sets the all-unlocked state
    pump();  // the store's answer that it stored the last one

    tr::TrophyCoreImpl* fresh = nullptr;
    {
        // A new core (as at the next start) refreshes and sees all 42.
        core.~TrophyCoreImpl();
        fresh = new (&core) tr::TrophyCoreImpl();
    }
    EXPECT_TRUE(fresh->runStages());
    EXPECT_TRUE(tr::isUnlocked(0));
}

TEST_F(TrophyTest, NoHostOrSwitchOffDropsRequests) {
    startStore();
    static bool off = false;
    host.trophySwitch = [] { return off; };
    EXPECT_FALSE(tr::unlockNow(3));
    tr::setHost(nullptr);
    EXPECT_FALSE(tr::unlockNow(3));
    tr::requestUnlock(3);
    EXPECT_EQ(core.pendingCount(), 0);
}

TEST(StoreTime, Conversions) {
    tr::SystemTime t{1970, 1, 4, 1, 0, 0, 1, 0};
    EXPECT_EQ(tr::systemTimeToUnix(t), 1);
    tr::SystemTime y2k{2000, 1, 6, 1, 0, 0, 0, 999};
    EXPECT_EQ(tr::systemTimeToUnix(y2k), 946684800);
    EXPECT_EQ(tr::fileTimeToUnix({0xD53E8000u, 0x019DB1DEu}), 0);  // 116444736000000000
    EXPECT_EQ(tr::fileTimeToUnix({0xD53E8000u + 10000000u, 0x019DB1DEu}), 1);
    EXPECT_EQ(tr::divideBy10000(123456789), 12345);
    EXPECT_EQ(tr::divideBy10000(-15000), -1);
    EXPECT_NEAR(double(tr::unixTimeNow()), double(plat::os::unixTimeSeconds()), 2.0);
}

}  // namespace
