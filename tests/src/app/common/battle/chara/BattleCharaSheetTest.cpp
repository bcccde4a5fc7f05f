// Battle characters over real sheets written by vireo-pack's sheet writer: the spec's
// identity, the spec record across reloads, and records made and dropped on other threads
// while the battle builds and releases characters.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/db/battle/DatabaseBattleState.h>
#include <app/common/db/battle/DatabaseDatasheetInfo.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "../../db/DbSheetFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::addSheet;
using db::test::name;

// Each test runs over its own battle, created once the three spec rows are written. "wolf" is an
// ordinary row, "odd" carries a kind outside the accepted range, and "hero" sets a kind and no
// rank. Tests that need other rows write the sheet again themselves.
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
        // The battle goes before the base fixture is torn down, the reverse of the set-up order.
        // The null check covers a run in which no battle exists by then.
        if (BattleMain::instance() != nullptr) destroyBattleMain();
        DbSheetTest::TearDown();
    }
    // createBattleChara hands back a handle, so the pointer is looked up through the battle. The
    // battle keeps the character: a test gives it up with releaseBattleChara and never deletes it.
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
    // Letters count from zero, so index 1 is "B" and the name reads "wolfB".
    c->setLetterIndex(1);
    char text[32];
    c->formatDisplayName(text, sizeof text);
    EXPECT_STREQ(text, "wolfB");
    c->setJoined(1);
    EXPECT_EQ(battle_->highestEnemyRank, 12);
    // A kind past 20 is data: reported, read as 0.
    captureReports();
    // An unusable kind does not fail the call. The rest of the row is still taken, so the rank
    // goes from 12 to 3, which the last check of this test relies on.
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
    // The count is taken after the spec was applied, so it already includes this character's
    // record. That is why one less is expected after the release.
    const std::uint32_t before = db::BattleCharaSpecInfo::registeredCount();
    // A reload that moves the row: the record points at the new one.
    addSheet("r_bt_chspec", {{"extra", {}}, {"hero", {{"u6PcKind", "3"}}}});
    db::callReloadCallbacks();
    EXPECT_TRUE(c->specHandle.isBound());
    // The old row said 2 and the new one says 3, so a record still reading the old row would be
    // noticed.
    EXPECT_EQ(c->specHandle.getPcKind(), 3u);
    // Dropped: nameless for good, even when the row comes back.
    addSheet("r_bt_chspec", {{"extra", {}}});
    db::callReloadCallbacks();
    EXPECT_FALSE(c->specHandle.isBound());
    addSheet("r_bt_chspec", {{"hero", {}}});
    db::callReloadCallbacks();
    EXPECT_FALSE(c->specHandle.isBound());
    // The stored name is emptied when the row disappears. With no name left to look up, the later
    // reload that brings "hero" back cannot bind the record again.
    EXPECT_TRUE(c->specHandle.getStoredName().isEmpty());
    // The character's release takes its record out of the registry.
    battle_->releaseBattleChara(c->getHandle());
    EXPECT_EQ(db::BattleCharaSpecInfo::registeredCount(), before - 1);
}

// Two threads make and drop records while this thread builds and releases characters in batches of
// six. Both sides work on the one record registry, so afterwards its count and the character pool
// must be back where they began.
TEST_F(BattleCharaSheetTest, RecordsOnOtherThreadsWhileTheBattleBuildsCharacters) {
    std::atomic<bool> stop{false};
    std::atomic<std::int32_t> made{0};
    const std::uint32_t specsBefore = db::BattleCharaSpecInfo::registeredCount();
    // The records are locals of one pass, so a thread leaves none behind when it stops. The copy
    // is made from a live record, and a pass is counted when that copy is bound to its row.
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
        // The battle's lock is held for a whole round, but the record threads do not take it, so
        // they go on registering and unregistering in the middle of a round.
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
    // Both threads must have ended before the registry is counted, since a record still alive in
    // one of them would raise the number.
    a.join();
    b.join();
    EXPECT_GT(rounds, 0);
    EXPECT_GT(made.load(), 0);
    EXPECT_EQ(db::BattleCharaSpecInfo::registeredCount(), specsBefore);
    EXPECT_EQ(battleCharaPoolFree(), kBattleObjectCount);
}

}  // namespace
}  // namespace vireo::battle::test

namespace vireo::battle::test {
namespace {

// Three name lists feed the set: learned names, names per style and shared names. Each mixes
// usable rows with others that must be left out, so the sums below also show what was skipped.
TEST_F(BattleCharaSheetTest, BuildingTheStyleSetFromNames) {
    addSheet("r_bt_ability", {{"slash", {}}});
    addSheet("r_btautoablty", {{"hpup", {{"u9AutoAblKind", "40"}, {"i16AutoAblArgInt0", "5"}}},
                               {"hpup2", {{"u9AutoAblKind", "40"}, {"i16AutoAblArgInt0", "3"}}},
                               {"refill", {{"u9AutoAblKind", "172"}}},
                               {"zero", {{"u9AutoAblKind", "0"}, {"i16AutoAblArgInt0", "9"}}},
                               {"far", {{"u9AutoAblKind", "300"}, {"i16AutoAblArgInt0", "9"}}},
                               {"guard", {{"u9AutoAblKind", "22"}, {"i16AutoAblArgInt0", "4"},
                                          {"sAutoAblArgStr0", "g_text"}}}});
    const FixedName learned[] = {name("slash"), name("hpup"), name("ghost")};
    const FixedName style0[] = {name("hpup2"), name("guard"), name("slash")};
    const FixedName style1[] = {name("refill"), name("missing2"), name("far")};
    const FixedName shared[] = {name("zero"), name("hpup2")};
    StyleAutoAbilitySource source;
    source.learned = learned;
    source.learnedCount = 3;
    source.styleNames[0] = style0;
    source.styleNameCounts[0] = 3;
    source.styleNames[1] = style1;
    source.styleNameCounts[1] = 3;
    // A plain number handed through for style 1. It is read back with getStyleParamC at the end
    // and has nothing to do with the ability rows.
    source.styleValues[1][2] = 77;
    source.sharedNames = shared;
    source.sharedCount = 2;
    BattleCharaStyleParam set;
    captureReports();
    buildStyleAutoAbilities(set, source);
    const std::string text = reports();
    EXPECT_EQ(db::test::count(text, "<ghost>"), 1u);
    EXPECT_EQ(db::test::count(text, "<missing2>"), 1u);
    // An ability among the learned names or a style's names is no undefined auto ability.
    EXPECT_EQ(db::test::count(text, "<slash>"), 0u);
    EXPECT_EQ(db::test::count(text, "far"), 1u) << text;  // kind 300 lies past the table
    // Learned names count for every style and style names for their own: "hpup" gives 5 and style
    // 0's "hpup2" adds 3, making 8. Styles 1 and 2 list no kind 40 and stay at 5.
    EXPECT_EQ(set.getStyleValue(40, 0, 0), 8);
    EXPECT_EQ(set.getStyleValue(40, 0, 1), 5);
    EXPECT_EQ(set.getStyleValue(40, 0, 2), 5);
    EXPECT_EQ(set.getSharedValue(40, 0), 3);
    // The combined value adds the shared part to the style's own: 8 + 3 = 11.
    EXPECT_EQ(set.getCombinedValue(40, 0, 0), 11);
    // The "zero" row has an argument of 9, yet kind 0 makes no entry in the shared table.
    EXPECT_FALSE(set.sharedTable.hasKind(0));
    EXPECT_EQ(set.getStrongestText(22, 0), name("g_text"));
    EXPECT_TRUE(set.hasKind(172, 1));
    EXPECT_FALSE(set.hasKind(172, 0));
    EXPECT_EQ(set.getCombinedListCount(1), 1);
    EXPECT_EQ(set.getStyleParamC(1), 77);
}

}  // namespace
}  // namespace vireo::battle::test
