// The fight's per-frame pass over a small battle of a leader, an enemy and a character that has
// not joined: who is updated with which times, the order against the step work and the clock,
// the spec swaps, the enemy AI's frame, the Durask gauge, the arts camera's hand-back and the
// fight step's target and status checks.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/ai/BattleEnemyAi.h>
#include <app/common/battle/main/BattleMain.h>
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "../BattleFixture.h"

namespace vireo::battle::test {
namespace {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

class FightServices : public RecordingServices {
public:
    float sceneTimeFactor() override { return timeFactor; }
    bool sceneMatrix(std::int32_t object, std::int32_t, Matrix44* out) override {
        const auto at = positions.find(object);
        if (at == positions.end()) return false;
        out->setIdentity();
        out->setTranslation(Vector(at->second[0], at->second[1], at->second[2], 1.0f));
        return true;
    }
    float timeFactor = 1.0f;
    std::map<std::int32_t, std::array<float, 3>> positions;
};

class BattleFightFrameTest : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        setBattleServices(&fight_);
        fight_.scenes.insert(42);
        BattleSceneRequest request;
        request.scene = 42;
        ASSERT_EQ(battle_->setupBattle(request, 1, false), 1);
        // An empty cast would be decided at once; the characters come after the opening.
        battle_->setFlag(63, true);
        for (std::int32_t i = 0; i < 200 && step() != 4; ++i) frame();
        ASSERT_EQ(step(), 4);
        battle_->setFlag(63, false);
        hero_ = make(0, 0.0f, 0.0f, true);
        hero_->setFlag(0);
        hero_->setFlag(1);
        battle_->leaderHandle = battle_->playerHandle = hero_->getHandle();
        enemy_ = make(1, 0.0f, 5.0f, true);
        enemy_->setFlag(8);  // AI-driven
        waiting_ = make(1, 3.0f, 5.0f, false);
        for (BattleChara* c : {hero_, enemy_, waiting_}) c->lastActMs = c->lastGaugeMs = -1;
        (void)reports();
    }
    BattleChara* make(std::int32_t group, float x, float z, bool joined) {
        const std::int32_t h = battle_->createBattleChara();
        BattleChara* c = BattleMain::getBattleChara(h);
        c->setGroup(group);
        c->setMaxHp(500);
        c->setHp(500);
        c->sceneObjectHandle = 100 + (h & 0xffff);
        fight_.positions[c->sceneObjectHandle] = {x, 0.0f, z};
        if (joined) c->setJoined(1);
        return c;
    }
    FightServices fight_;
    BattleChara* hero_ = nullptr;
    BattleChara* enemy_ = nullptr;
    BattleChara* waiting_ = nullptr;
};

TEST_F(BattleFightFrameTest, EveryJoinedCharacterUpdatesOnceAFrameWithTheScaledFrame) {
    struct Case {
        const char* name;
        float factor;
        bool frozen;  // bit 37
        std::int32_t act, gauge;
    };
    const Case cases[] = {
        {"normal", 1.0f, false, 40, 40},
        {"scene at half speed", 0.5f, false, 20, 20},
        {"gauges frozen", 1.0f, true, 40, 0},
    };
    for (const Case& k : cases) {
        fight_.timeFactor = k.factor;
        battle_->setFlag(37, k.frozen);
        const std::int32_t aiSteps = enemy_->ai.updateCount;
        frame(40);
        ASSERT_EQ(step(), 4) << k.name;
        for (BattleChara* c : {hero_, enemy_}) {
            EXPECT_EQ(c->lastActMs, k.act) << k.name;
            EXPECT_EQ(c->lastGaugeMs, k.gauge) << k.name;
        }
        // One update a frame: the character's own AI stepped once.
        EXPECT_EQ(enemy_->ai.updateCount, aiSteps + 1) << k.name;
        EXPECT_EQ(waiting_->lastActMs, -1) << k.name;
    }
}

TEST_F(BattleFightFrameTest, AHeldBattleUpdatesNobodyAndSpendsNothing) {
    battle_->setFlag(78, true);
    for (std::int32_t bit : {35, 71, 79}) {
        battle_->slowTimeGauge = 1000;
        hero_->lastActMs = -1;
        const std::int32_t aiSteps = enemy_->ai.updateCount;
        const std::int32_t aiFrames = enemyAiFrameCount();
        battle_->setFlag(bit, true);
        frames(3, 40);
        EXPECT_EQ(hero_->lastActMs, -1) << bit;
        EXPECT_EQ(enemy_->ai.updateCount, aiSteps) << bit;
        EXPECT_EQ(enemyAiFrameCount(), aiFrames) << bit;
        EXPECT_EQ(battle_->slowTimeGauge, 1000) << bit;
        battle_->setFlag(bit, false);
        frame(40);
        EXPECT_EQ(hero_->lastActMs, 40) << bit;
        EXPECT_EQ(enemy_->ai.updateCount, aiSteps + 1) << bit;
        EXPECT_EQ(enemyAiFrameCount(), aiFrames + 1) << bit;
        EXPECT_EQ(battle_->slowTimeGauge, 960) << bit;
    }
}

TEST_F(BattleFightFrameTest, TheFrameThatDecidesTheBattleFreezesTheGaugesAndStopsTheAi) {
    // The step work runs before the clock's pass: the decision's freeze (bit 37) and the AI's
    // stop already hold for the characters' update of the same frame.
    ASSERT_TRUE(enemyAiRunning());
    const std::int32_t aiFrames = enemyAiFrameCount();
    battle_->battleResult = 1;
    frame(40);
    EXPECT_EQ(step(), 15);
    EXPECT_EQ(hero_->lastActMs, 40);
    EXPECT_EQ(hero_->lastGaugeMs, 0);
    EXPECT_FALSE(enemyAiRunning());
    EXPECT_EQ(enemyAiFrameCount(), aiFrames);
    // The characters keep their update through the decided steps.
    frame(30);
    EXPECT_EQ(hero_->lastActMs, 30);
}

TEST_F(BattleFightFrameTest, SpecSwapsStepOnceAFrameForJoinedCharactersOnly) {
    hero_->setSpecSwapStep(6);
    waiting_->setSpecSwapStep(6);
    frame();
    EXPECT_EQ(hero_->getSpecSwapStep(), 8);
    frame();
    EXPECT_EQ(hero_->getSpecSwapStep(), 0);
    frame();
    EXPECT_EQ(hero_->getSpecSwapStep(), 0);
    EXPECT_EQ(waiting_->getSpecSwapStep(), 6);
}

TEST_F(BattleFightFrameTest, TheDuraskGaugeRunsDownByTheScaledFrameAndEndsTheSlowTime) {
    battle_->setFlag(78, true);
    battle_->slowTimeGauge = 100;
    fight_.timeFactor = 0.5f;
    frame(40);
    EXPECT_EQ(battle_->slowTimeGauge, 80);
    EXPECT_TRUE(battle_->flag(78));
    frames(4, 40);
    EXPECT_EQ(battle_->slowTimeGauge, 0);
    EXPECT_FALSE(battle_->flag(78));
    // Without the slow time the gauge is kept.
    battle_->slowTimeGauge = 50;
    frame(40);
    EXPECT_EQ(battle_->slowTimeGauge, 50);
}

TEST_F(BattleFightFrameTest, TheArtsCameraGoesBackToTheMainCameraOnlyInTheFightWithBit15) {
    struct Case {
        const char* name;
        bool bit15;
        bool hold;  // bit 85 takes the battle to step 5 first
        std::int32_t mode;
    };
    const Case cases[] = {
        {"fight with bit 15", true, false, 0},
        {"fight without bit 15", false, false, 1},
        {"hold step", true, true, 1},
    };
    for (const Case& k : cases) {
        if (k.hold) {
            battle_->setFlag(85, true);
            frame();
            ASSERT_EQ(step(), 5) << k.name;
        }
        battle_->cameraMode = 1;
        battle_->cameraArtsOwner = enemy_->getHandle();
        battle_->setFlag(15, k.bit15);
        frame();
        EXPECT_EQ(battle_->cameraMode, k.mode) << k.name;
        EXPECT_EQ(battle_->cameraArtsOwner, k.mode == 0 ? -1 : enemy_->getHandle()) << k.name;
    }
}

TEST_F(BattleFightFrameTest, TheHoldRequestClosesTheSwitchListAndEndsTheSlowTime) {
    battle_->setFlag(20, true);  // the leader-switch list is open
    battle_->setFlag(78, true);
    battle_->slowTimeGauge = 1000;
    battle_->setFlag(85, true);
    frame(40);
    EXPECT_EQ(step(), 5);
    EXPECT_FALSE(battle_->flag(20));
    EXPECT_FALSE(battle_->flag(78));
    EXPECT_FALSE(battle_->flag(85));
    EXPECT_TRUE(battle_->flag(37));
    EXPECT_EQ(battle_->slowTimeGauge, 1000);  // no longer spent once the slow time ended
    EXPECT_EQ(hero_->lastGaugeMs, 0);
}

TEST_F(BattleFightFrameTest, AGoneTargetGivesWayToTheNearestOne) {
    frame();
    EXPECT_EQ(battle_->targetHandle, enemy_->getHandle());
    // A target whose character was released (its handle now stale) gives way.
    BattleChara* ghost = make(1, 0.0f, 1.0f, false);
    const std::int32_t gone = ghost->getHandle();
    battle_->releaseBattleChara(gone);
    ASSERT_EQ(BattleMain::getBattleChara(gone), nullptr);
    battle_->targetHandle = gone;
    frame();
    EXPECT_EQ(battle_->targetHandle, enemy_->getHandle());
    // Once the battle is decided the target is left as it is.
    battle_->setFlag(26, true);
    battle_->targetHandle = gone;
    frame();
    EXPECT_EQ(battle_->targetHandle, gone);
}

TEST_F(BattleFightFrameTest, ASealedPlayerKeepsTheFightFromLeavingForItsSideSteps) {
    hero_->setFlag(143);
    battle_->setFlag(8, true);
    frames(3);
    EXPECT_EQ(step(), 4);
    EXPECT_EQ(reports().find("checkStatusEffect"), std::string::npos);
    hero_->clearFlag(143);
    frame();
    EXPECT_EQ(step(), 9);
}

// The scripts' angel pair moves with the fight's frames.
TEST_F(BattleFightFrameTest, TheAngelPairStepsEachFightFrame) {
    battle_->attachedControl = std::make_unique<BattleAngelControl>();
    battle_->attachedControl->state = BattleAngelControl::kFollowB;
    frame(100);
    ASSERT_EQ(step(), 4);
    EXPECT_GT(battle_->attachedControl->radius, 0.0f);
    EXPECT_GT(battle_->attachedControl->angle, 0.0f);
    const float angle = battle_->attachedControl->angle;
    frame(100);
    EXPECT_GT(battle_->attachedControl->angle, angle);
}

}  // namespace
}  // namespace vireo::battle::test
