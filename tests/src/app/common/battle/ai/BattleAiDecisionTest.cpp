// The AI work's decisions: the target it takes (a table of line-ups), the action timer that
// lets an ability go only once its interval has passed, the pad-steered and stopped cases, the
// mark it leaves on its target.
#include <app/common/battle/ai/BattleEnemyAi.h>
#include <app/common/battle/chara/BattleCharaMain.h>

#include <cstring>
#include <string>
#include <vector>

#include "../DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::addSheet;

std::string aiActionName(const FixedName& n) { return std::string(n.chars, strnlen(n.chars, 16)); }

class AiDecisionTest : public DamageSourceTest {
protected:
    void SetUp() override {
        DamageSourceTest::SetUp();
        addSheet("r_bt_ability", {{"bite", {{"u8AbilityKind", "2"}, {"fDistanceMax", "100"}, {"sRtDamSrc", "dmg_bite"}}},
                                  {"idle", {{"u8AbilityKind", "2"}, {"fDistanceMax", "100"}}}});
        rows({{"dmg_bite", {{"u4Type", "1"}, {"i20Power", "8"}, {"u1HitEnemy", "1"}}}});
        battle_->battleTimeMs = 10000;
        battle_->setStep(4, true);
        startEnemyAi();
    }
    void TearDown() override {
        stopEnemyAi();
        DamageSourceTest::TearDown();
    }
    // An enemy at (x, z) that knows the named abilities.
    std::int32_t enemy(float x, float z, std::initializer_list<const char*> abilities = {"bite"}) {
        const std::int32_t h = chara(1, x, z);
        BattleChara* c = get(h);
        c->setFlag(79);
        c->allocateLearnedTables(4, 0);
        for (const char* a : abilities) c->learnAbility(name(a), 0);
        c->sortLearnedTables();
        return h;
    }
    // Runs the owner's AI for ms in steps of 100 ms and answers whether it asked for an action.
    bool runFor(BattleChara* c, std::int32_t ms) {
        for (std::int32_t t = 0; t < ms; t += 100) {
            c->ai.update(100);
            if (!c->ai.work.currentAction.isEmpty()) return true;
        }
        return false;
    }
};

TEST_F(AiDecisionTest, TheTargetIsTheForcedOneWhileTakeableElseTheNearestLivingFoe) {
    struct Case {
        const char* what;
        bool forceFar, killNear, noFoes;
        int expected;  // 0 near, 1 far, -1 none
    };
    const Case cases[] = {
        {"nearest foe", false, false, false, 0},
        {"forced target beats distance", true, false, false, 1},
        {"a fallen foe is passed over", false, true, false, 1},
        {"no foe at all", false, false, true, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        battle_->releaseAllCharas(false);
        const std::int32_t me = enemy(0.0f, 0.0f);
        // A fellow enemy stands nearer than any foe: never a target.
        chara(1, 0.5f, 0.0f);
        std::int32_t near = -1, far = -1;
        if (!k.noFoes) {
            near = chara(0, 0.0f, 2.0f);
            far = chara(0, 0.0f, 6.0f);
        }
        if (k.killNear) get(near)->setJoined(0);
        if (k.forceFar) get(me)->ai.setForcedTarget(far, true);
        std::int32_t out = 123;
        const bool found = get(me)->ai.work.chooseTarget(*get(me), &out);
        const std::int32_t expected = k.expected == 0 ? near : k.expected == 1 ? far : -1;
        EXPECT_EQ(found, expected != -1);
        EXPECT_EQ(out, expected);
    }
}

TEST_F(AiDecisionTest, AnAbilityGoesOnlyOnceTheActionTimerPassesItsInterval) {
    const std::int32_t foe = chara(0, 0.0f, 1.0f);
    BattleChara* c = get(enemy(0.0f, 0.0f, {"idle", "bite"}));
    // A free ability waits the interval's floor; "idle" names no damage source and is skipped.
    EXPECT_FALSE(runFor(c, BattleAi::kMinActionIntervalMs - 200));
    EXPECT_EQ(c->ai.work.state, BattleAi::kStateWait);
    EXPECT_EQ(c->abilityQueue.getEntryCount(), 0);
    EXPECT_TRUE(runFor(c, 400));
    EXPECT_EQ(aiActionName(c->ai.work.currentAction), "bite");
    EXPECT_EQ(c->ai.targetHandle(), foe);
    EXPECT_EQ(c->lockTarget, foe);
    EXPECT_GT(c->abilityQueue.getEntryCount(), 0);
    // The action's start puts the work on the action and marks the foe once.
    EXPECT_EQ(c->ai.setStateFromBattleState(6), BattleAi::kStateOnAction);
    c->ai.setStateFromBattleState(6);
    EXPECT_EQ(get(foe)->ai.work.attackedTargetCount(), 1);
    // Its end takes the mark away and starts the timer again.
    c->ai.onActionEnded();
    EXPECT_EQ(get(foe)->ai.work.attackedTargetCount(), 0);
    EXPECT_EQ(c->ai.work.actionTimerMs, 0);
    EXPECT_EQ(c->ai.work.state, BattleAi::kStateWait);
    EXPECT_TRUE(c->ai.work.currentAction.isEmpty());
}

TEST_F(AiDecisionTest, NothingIsAskedOfAPadSteeredADeadOrAStoppedCharacter) {
    chara(0, 0.0f, 1.0f);
    struct Case {
        const char* what;
        void (*spoil)(BattleChara&);
    };
    const Case cases[] = {
        {"steered by the pad", [](BattleChara& c) { c.setFlag(0); }},
        {"dead", [](BattleChara& c) { c.setJoined(0); }},
        {"settled", [](BattleChara& c) { c.ai.setFinished(); }},
        {"enemy AI stopped", [](BattleChara&) { stopEnemyAi(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        startEnemyAi();
        BattleChara* c = get(enemy(0.0f, 0.0f));
        k.spoil(*c);
        EXPECT_FALSE(runFor(c, 3 * BattleAi::kMinActionIntervalMs));
        EXPECT_EQ(c->abilityQueue.getEntryCount(), 0);
    }
}

TEST_F(AiDecisionTest, DeathDropsTheTargetAndItsMarkAndRevivalRestartsTheWork) {
    const std::int32_t foe = chara(0, 0.0f, 1.0f);
    BattleChara* c = get(enemy(0.0f, 0.0f));
    ASSERT_TRUE(runFor(c, 2 * BattleAi::kMinActionIntervalMs));
    c->ai.setStateFromBattleState(6);
    ASSERT_EQ(get(foe)->ai.work.attackedTargetCount(), 1);
    c->ai.onDeath();
    EXPECT_EQ(get(foe)->ai.work.attackedTargetCount(), 0);
    EXPECT_EQ(c->ai.targetHandle(), -1);
    EXPECT_EQ(c->ai.work.state, BattleAi::kStateNone);
    EXPECT_TRUE(c->ai.work.currentAction.isEmpty());
    c->ai.onRevive();
    EXPECT_EQ(c->ai.work.state, BattleAi::kReviveState);
}

}  // namespace
}  // namespace vireo::battle::test
