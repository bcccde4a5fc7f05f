// Battle characters over real sheets written by vireo-pack's sheet writer: the spec's
// identity, the spec record across reloads, and records made and dropped on other threads
// while the battle builds and releases characters.
#include <app/common/battle/BattleChara.h>
#include <app/common/battle/BattleMain.h>
#include <app/common/db/DatabaseBattleState.h>
#include <app/common/db/DatabaseDatasheetInfo.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "../db/DbSheetFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::addSheet;
using db::test::name;

class BattleCharaSheetTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        addSheet("r_bt_chspec", {{"wolf", {{"u6PcKind", "5"}, {"u8Rank", "12"}}},
                                 {"odd", {{"u6PcKind", "40"}, {"u8Rank", "3"}}},
                                 {"hero", {{"u6PcKind", "2"}}}});
        battle_ = createBattleMain();
    }
    void TearDown() override {
        if (BattleMain::instance() != nullptr) destroyBattleMain();
        DbSheetTest::TearDown();
    }
    BattleChara* make(std::int32_t group) {
        BattleChara* c = BattleMain::getBattleObject(battle_->createBattleChara())->asBattleChara();
        c->setGroup(group);
        return c;
    }
    BattleMain* battle_ = nullptr;
};

TEST_F(BattleCharaSheetTest, TheSpecGivesKindRankAndName) {
    BattleChara* c = make(1);
    ASSERT_TRUE(c->applySpecIdentity(name("wolf")));
    EXPECT_EQ(c->getCharaType(), 5);
    EXPECT_EQ(c->specRank, 12);
    c->setLetterIndex(1);
    char text[32];
    c->formatDisplayName(text, sizeof text);
    EXPECT_STREQ(text, "wolfB");
    c->setJoined(1);
    EXPECT_EQ(battle_->highestEnemyRank, 12);
    // A kind past 20 is data: reported, read as 0.
    captureReports();
    ASSERT_TRUE(c->applySpecIdentity(name("odd")));
    EXPECT_EQ(c->getCharaType(), 0);
    EXPECT_NE(reports().find("spec kind 40"), std::string::npos);
    // A missing spec leaves the identity alone.
    EXPECT_FALSE(c->applySpecIdentity(name("ghost")));
    EXPECT_EQ(c->specRank, 3);
}

TEST_F(BattleCharaSheetTest, TheSpecRecordFollowsReloads) {
    BattleChara* c = make(0);
    ASSERT_TRUE(c->applySpecIdentity(name("hero")));
    const std::uint32_t before = db::BattleCharaSpecInfo::registeredCount();
    // A reload that moves the row: the record points at the new one.
    addSheet("r_bt_chspec", {{"extra", {}}, {"hero", {{"u6PcKind", "3"}}}});
    db::callReloadCallbacks();
    EXPECT_TRUE(c->specHandle.isBound());
    EXPECT_EQ(c->specHandle.getPcKind(), 3u);
    // Dropped: nameless for good, even when the row comes back.
    addSheet("r_bt_chspec", {{"extra", {}}});
    db::callReloadCallbacks();
    EXPECT_FALSE(c->specHandle.isBound());
    addSheet("r_bt_chspec", {{"hero", {}}});
    db::callReloadCallbacks();
    EXPECT_FALSE(c->specHandle.isBound());
    EXPECT_TRUE(c->specHandle.getStoredName().isEmpty());
    // The character's release takes its record out of the registry.
    battle_->releaseBattleChara(c->getHandle());
    EXPECT_EQ(db::BattleCharaSpecInfo::registeredCount(), before - 1);
}

TEST_F(BattleCharaSheetTest, RecordsOnOtherThreadsWhileTheBattleBuildsCharacters) {
    std::atomic<bool> stop{false};
    std::atomic<std::int32_t> made{0};
    const std::uint32_t specsBefore = db::BattleCharaSpecInfo::registeredCount();
    auto records = [&] {
        while (!stop.load()) {
            db::BattleCharaSpecInfo spec(name("wolf"));
            db::StatusEffectInfo status;
            db::BattleAutoAbilityInfo ability;
            db::BattleCharaSpecInfo copy(spec);
            if (copy.isBound()) made.fetch_add(1);
        }
    };
    std::thread a(records), b(records);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    std::int32_t rounds = 0;
    while (std::chrono::steady_clock::now() < end) {
        ThreadUtil::MutexExLock guard(&battle_->lock);
        std::int32_t handles[6];
        for (std::int32_t& h : handles) {
            h = battle_->createBattleChara();
            BattleMain::getBattleObject(h)->asBattleChara()->applySpecIdentity(name("wolf"));
        }
        for (std::int32_t h : handles) battle_->releaseBattleChara(h);
        ++rounds;
    }
    stop.store(true);
    a.join();
    b.join();
    EXPECT_GT(rounds, 0);
    EXPECT_GT(made.load(), 0);
    EXPECT_EQ(db::BattleCharaSpecInfo::registeredCount(), specsBefore);
    EXPECT_EQ(battleCharaPoolFree(), kBattleObjectCount);
}

}  // namespace
}  // namespace vireo::battle::test
