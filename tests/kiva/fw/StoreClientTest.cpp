/*
 * Drives the store client against the test store, whose calls can be counted, made to fail or kept
 * silent. A test sets the store's behaviour, starts the client and pumps callbacks once so that
 * the statistics can arrive, then uses the achievement or remote storage interface. Unlocking
 * depends on those statistics, and remote storage on a quota. The test store and the wait limit
 * are global, so the fixture restores both after each test.
 */
#include <Kiva/Engine/Solution/StoreClient.h>

#include <cstring>

#include <gtest/gtest.h>
#include <plat/fs/Testing.h>
#include <plat/store/Store.h>

namespace Sol = Varn::Kiva::Engine::Solution;
using plat::store::testing::Call;

namespace {

class StoreClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::store::testing::reset();
        // Waits for a silent store end after 50 ms here, which keeps the failure tests short. The
        // limit is static, so tear-down puts the longer one back.
        Sol::Steam::setWaitLimit(50);
    }
    void TearDown() override {
        holder.getClient()->shutdown();
        plat::store::testing::reset();
        Sol::Steam::setWaitLimit(10000);
    }
    // Starting alone is not enough to unlock anything: the statistics come through a callback,
    // which the pump delivers.
    bool startAndPump() {
        if (!holder.getClient()->start(480, temp.Path())) return false;
        holder.getClient()->pumpCallbacks();
        return true;
    }
    plat::fs::testing::TempFolder temp;
    Sol::SolutionHolder holder;
};

TEST_F(StoreClientTest, HolderPublishesItsClientOnceStarted) {
    // The holder can be found as soon as it is constructed, but its client only after a successful
    // start.
    EXPECT_EQ(Sol::GetSolutionHolder(), &holder);
    EXPECT_EQ(Sol::GetStartedStoreClient(), nullptr);
    ASSERT_TRUE(startAndPump());
    EXPECT_EQ(Sol::GetStartedStoreClient(), holder.getClient());
    EXPECT_STREQ(holder.getClient()->getApps()->getCurrentGameLanguage(), "english");
    holder.getClient()->shutdown();
    // Interfaces are not available after a shutdown, so they have to be fetched again after the
    // next start.
    EXPECT_EQ(holder.getClient()->getAchievements(), nullptr);
    EXPECT_FALSE(plat::store::isStarted());
}

TEST_F(StoreClientTest, UnlockSetsAndStoresOnceAndSkipsAchievedOnes) {
    ASSERT_TRUE(startAndPump());
    auto* a = holder.getClient()->getAchievements();
    EXPECT_TRUE(a->unlock("ACH_MENU_4"));
    EXPECT_EQ(plat::store::testing::calls(Call::StoreStats), 1);
    EXPECT_TRUE(plat::store::testing::storedAchievement("ACH_MENU_4"));
    holder.getClient()->pumpCallbacks();  // the stored callback
    EXPECT_TRUE(a->isAchieved("ACH_MENU_4"));
    // Already achieved: neither set nor stored again.
    EXPECT_TRUE(a->unlock("ACH_MENU_4"));
    // Both counts stay at 1 from the first unlock, so the second answered true without reaching
    // the store.
    EXPECT_EQ(plat::store::testing::calls(Call::SetAchievement), 1);
    EXPECT_EQ(plat::store::testing::calls(Call::StoreStats), 1);
    EXPECT_FALSE(a->unlock(nullptr));
}

TEST_F(StoreClientTest, FailuresReachTheCaller) {
    ASSERT_TRUE(startAndPump());
    auto* a = holder.getClient()->getAchievements();
    // Makes the next such call fail, once. The three failures follow the order of an unlock: read
    // the state, set it, store it.
    plat::store::testing::fail(Call::GetAchievement, 1);
    EXPECT_FALSE(a->unlock("ACH_LEVEL_0"));
    plat::store::testing::fail(Call::SetAchievement, 1);
    EXPECT_FALSE(a->unlock("ACH_LEVEL_0"));
    EXPECT_FALSE(plat::store::testing::storedAchievement("ACH_LEVEL_0"));
    // Here the achievement is set and only storing fails. The two states then differ, and an
    // unlock that looked only at the local one would skip the store for good.
    plat::store::testing::fail(Call::StoreStats, 1);
    EXPECT_FALSE(a->unlock("ACH_LEVEL_1"));
    EXPECT_FALSE(plat::store::testing::storedAchievement("ACH_LEVEL_1"));
    holder.getClient()->pumpCallbacks();
    // Set locally but not stored: the next unlock stores it again.
    EXPECT_TRUE(a->unlock("ACH_LEVEL_1"));
    EXPECT_TRUE(plat::store::testing::storedAchievement("ACH_LEVEL_1"));
    holder.getClient()->pumpCallbacks();
    EXPECT_TRUE(a->unlock("ACH_LEVEL_0"));
    EXPECT_TRUE(plat::store::testing::storedAchievement("ACH_LEVEL_0"));
}

TEST_F(StoreClientTest, SilentOrInvalidStatisticsGiveABoundedFalse) {
    // Held before the start, so the client starts but never hears about its statistics.
    plat::store::testing::holdCallbacks(true);
    ASSERT_TRUE(startAndPump());
    auto* a = holder.getClient()->getAchievements();
    EXPECT_FALSE(a->unlock("ACH_LEVEL_0"));  // returns after the 50 ms limit
    EXPECT_FALSE(a->isAchieved("ACH_LEVEL_0"));
    // Nothing is set while the statistics are unknown; the unlock gives up before it changes
    // anything.
    EXPECT_EQ(plat::store::testing::calls(Call::SetAchievement), 0);
    holder.getClient()->shutdown();

    plat::store::testing::holdCallbacks(false);
    // This time the reply arrives, but its result marks the statistics as invalid, which refuses
    // an unlock just as silence does.
    plat::store::testing::setStatsResult(3);
    ASSERT_TRUE(startAndPump());
    EXPECT_FALSE(holder.getClient()->getAchievements()->statisticsValid());
    EXPECT_FALSE(holder.getClient()->getAchievements()->unlock("ACH_LEVEL_0"));
}

TEST_F(StoreClientTest, RemoteStorageNeedsAQuota) {
    // Without a quota each call gives its failure value: false, a size of -1, or a count of 0.
    plat::store::testing::setQuota(0);
    ASSERT_TRUE(startAndPump());
    auto* r = holder.getClient()->getRemoteStorage();
    EXPECT_FALSE(r->isAvailable());
    EXPECT_FALSE(r->writeFile("x", "1", 1));
    EXPECT_EQ(r->getFileSize("x"), -1);
    EXPECT_EQ(r->getFileCount(), 0);
    holder.getClient()->shutdown();

    plat::store::testing::setQuota(1 << 20);
    ASSERT_TRUE(startAndPump());
    // Fetched again because the client was shut down and restarted since r was first set.
    r = holder.getClient()->getRemoteStorage();
    ASSERT_TRUE(r->isAvailable());
    EXPECT_TRUE(r->isCloudEnabled());
    ASSERT_TRUE(r->writeFile("dir/name.ini", "hello", 5));
    char b[8];
    EXPECT_TRUE(r->readFile("dir/name.ini", b, 5));
    EXPECT_FALSE(r->readFile("dir/name.ini", b, 6));  // only exact lengths
    EXPECT_EQ(r->getFileCount(), 1);
    // "dir/name.ini" has 12 characters, so 13 bytes is the smallest buffer that also holds the
    // terminator.
    char name[13];
    EXPECT_TRUE(r->getFileNameAndSize(0, name, 13));
    EXPECT_STREQ(name, "dir/name.ini");
    // Filled with 'x' so that zeros found afterwards must come from the call. With a size of 12
    // the name does not fit, and the buffer is cleared from its first byte to its last allowed
    // one, index 11, instead of holding a shortened name.
    std::memset(name, 'x', sizeof name);
    EXPECT_FALSE(r->getFileNameAndSize(0, name, 12));
    EXPECT_EQ(name[0], 0);
    EXPECT_EQ(name[11], 0);
}

}  // namespace
