#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/battle/DatabaseBattleCharaSpec.h>
#include <app/common/db/battle/DatabaseBattleDamageSource.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "../DbSheetFixture.h"

using namespace vireo;
using namespace vireo::db;
using namespace vireo::db::test;

namespace {
class InfoRegistryThreadTest : public DbSheetTest {};
}  // namespace

// Records join and leave their registries under the registry's lock while another thread
// relinks them: no record is lost or left behind, and none is relinked after it is gone.
// Fixed iteration counts bound the run.
TEST_F(InfoRegistryThreadTest, RecordsComeAndGoWhileRelinksRun) {
    addSheet("r_bt_ability", {{"ab0", {{"i17QvtCount", "100"}}}, {"ab1", {}}});
    addSheet("r_bt_chspec", {{"spec0", {{"u10BrkChrProp1", "1"}}}, {"spec1", {}}});
    addSheet("r_bt_chprp", {{"ft_df000", {}}, {"ft_df001", {}}});
    addSheet("r_damagesrc", {{"dmg0", {}}, {"dmg1", {}}});
    const std::uint32_t abilities = BattleAbilityInfo::registeredCount();
    const std::uint32_t specs = BattleCharaSpecInfo::registeredCount();
    const std::uint32_t properties = BattleCharaPropertyInfo::registeredCount();
    const std::uint32_t sources = BattleDamageSourceInfo::registeredCount();
    BattleAbilityInfo keptAbility(name("ab0"));
    BattleCharaSpecInfo keptSpec(name("spec0"));

    std::atomic<int> running{8};
    std::atomic<int> relinks{0};
    std::thread relinker([&] {
        while (running.load() > 0 || relinks.load() < 10) {
            callReloadCallbacks();
            relinks.fetch_add(1);
        }
    });
    std::vector<std::thread> workers;
    std::atomic<int> bound{0};
    for (int t = 0; t < 8; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const std::string n = std::to_string((t + i) % 3);  // "2" names no row
                BattleAbilityInfo ability(name(("ab" + n).c_str()), i);
                BattleCharaSpecInfo spec;
                BattleDamageSourceInfo source(name(("dmg" + n).c_str()));
                BattleAbilityInfo copy(ability);
                BattleDamageSourceInfo byNumber(i % 2);
                if (source.getRowId() >= 0) bound.fetch_add(1);
            }
            running.fetch_sub(1);
        });
    }
    for (std::thread& w : workers) w.join();
    relinker.join();

    EXPECT_GE(relinks.load(), 10);
    int expected = 0;
    for (int t = 0; t < 8; ++t)
        for (int i = 0; i < 200; ++i) expected += (t + i) % 3 != 2;
    EXPECT_EQ(expected, bound.load());
    EXPECT_EQ(abilities + 1, BattleAbilityInfo::registeredCount());
    EXPECT_EQ(specs + 1, BattleCharaSpecInfo::registeredCount());
    EXPECT_EQ(properties + 5, BattleCharaPropertyInfo::registeredCount());
    EXPECT_EQ(sources, BattleDamageSourceInfo::registeredCount());
    callReloadCallbacks();
    EXPECT_EQ(100, keptAbility.getQvtCount(0));
    EXPECT_EQ(1, keptSpec.getPropertyInfo(1).getNumber());
}

namespace {
using AggressiveRecord = DatabaseDatasheetInfoTemplate<ds::DatasheetElementBattleAggressive, kSheetAggressive>;
using DailyRecord = DatabaseDatasheetInfoTemplate<ds::DatasheetElementBtDailyAdjust, kSheetDailyAdjust>;
// The kind's lock as its own code holds it.
struct HeldAggressive : AggressiveRecord {
    using AggressiveRecord::Hold;
};
}  // namespace

// The first records of a kind, linked from several threads at once, find the kind's lock ready
// and leave exactly one relink callback in its slot: the kind's own.
TEST_F(InfoRegistryThreadTest, FirstRecordsFromOtherThreadsInstallTheRelinkCallbackOnce) {
    ASSERT_EQ(nullptr, getReloadCallback(kSheetDailyAdjust));
    const std::uint32_t before = DailyRecord::registeredCount();
    std::atomic<int> ready{0};
    std::vector<ReloadCallback> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < 4) std::this_thread::yield();
            DailyRecord record;
            seen[std::size_t(t)] = getReloadCallback(kSheetDailyAdjust);
        });
    }
    for (std::thread& t : threads) t.join();
    ASSERT_NE(nullptr, getReloadCallback(kSheetDailyAdjust));
    EXPECT_EQ(&DailyRecord::relinkAll, getReloadCallback(kSheetDailyAdjust));
    for (ReloadCallback callback : seen) EXPECT_EQ(getReloadCallback(kSheetDailyAdjust), callback);
    EXPECT_EQ(before, DailyRecord::registeredCount());
}

// A kind's lock is never re-entered: a record made or released by the thread that holds the
// lock (a walk of the list it would change) stops the program with the sheet's name.
TEST_F(InfoRegistryThreadTest, ARecordLinkedOrReleasedUnderItsKindsLockStopsNamingTheSheet) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto* record = new AggressiveRecord();
            HeldAggressive::Hold hold;
            delete record;
        },
        "r_bt_aggressive taken again by the thread that holds it");
    EXPECT_DEATH(
        {
            HeldAggressive::Hold hold;
            AggressiveRecord record;
        },
        "r_bt_aggressive taken again");
    // Another kind's lock is free to take meanwhile.
    HeldAggressive::Hold hold;
    DailyRecord other;
    EXPECT_FALSE(other.isBound());
}
