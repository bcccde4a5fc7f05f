// The approach and ability action states of the frame update, driven frame by frame on a
// hand-moved battle clock over ability rows written by vireo-pack's sheet writer and a scene
// double that reports action codes, ground and motions per actor.
#include <app/common/battle/chara/BattleCharaMain.h>
#include <app/common/scene/api/SceneApi.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::addSheet;
using db::test::count;
using S = BattleCharaState;

std::string text(const FixedName& n) { return std::string(n.chars, strnlen(n.chars, 16)); }

class ActionStatesTest : public DamageSourceTest {
protected:
    void SetUp() override {
        DamageSourceTest::SetUp();
        addSheet("r_bt_ability",
                 {{"atk", {{"u8AbilityKind", "3"}, {"fDistanceMax", "100"}}},
                  {"far", {{"u8AbilityKind", "3"}, {"fDistanceMax", "1"}}},
                  {"near", {{"u8AbilityKind", "3"}, {"fDistanceMin", "8"}, {"fDistanceMax", "100"}}},
                  {"k16", {{"u8AbilityKind", "16"}, {"fDistanceMax", "100"}}},
                  {"k18", {{"u8AbilityKind", "18"}, {"fDistanceMax", "100"}}},
                  {"stop", {{"u8AbilityKind", "3"}, {"u1RsvFlag2", "1"}, {"fDistanceMax", "100"}}},
                  {"pain", {{"u8AbilityKind", "3"}, {"u1TgPain", "1"}, {"fDistanceMax", "100"}}},
                  {"jumper",
                   {{"u8AbilityKind", "3"}, {"fDistanceMax", "100"}, {"fYDistanceMax", "1"}, {"sReplaceAirAttack", "jmp"}}},
                  {"jmp", {{"u8AbilityKind", "3"}, {"fDistanceMax", "100"}, {"u4JumpAttackType", "1"}}},
                  {"c000_at900_00", {{"u8AbilityKind", "3"}, {"fDistanceMax", "100"}}},
                  {"c000_at910_00", {{"u8AbilityKind", "3"}, {"fDistanceMax", "100"}}},
                  {"opener", {{"u8AbilityKind", "3"}, {"fDistanceMax", "100"}, {"sActionId0", "at_open"}}},
                  {"link",
                   {{"u8AbilityKind", "3"}, {"fDistanceMax", "100"}, {"sActionId0", "at_link"}, {"u8ShortCutNo", "3"}}}});
        db::lookUpResidentDatasheets();
        scene::testing::takeCommands();
        battle_->battleTimeMs = 10000;
        me_ = chara(0);
        foe_ = chara(1, 0.0f, 5.0f);
        for (std::int32_t h : {me_, foe_}) get(h)->setFlag(79);
        get(me_)->ai.setTarget(foe_);
    }
    BattleChara* me() { return get(me_); }
    // An ability reserved for the character against the target, and the standby state.
    void queue(BattleChara* c, const char* ability, std::int32_t target) {
        ASSERT_EQ(c->abilityQueue.request(name(ability), 0, 0, -1, -1, 0, -1), 1) << ability;
        c->abilityQueue.reserve(100);
        c->setActionTarget(target);
    }
    void step(BattleChara* c, std::int32_t ms) {
        battle_->battleTimeMs += ms;
        c->updateAction(ms);
    }
    std::vector<scene::SceneApiCall> posted(const BattleChara* c) {
        std::vector<scene::SceneApiCall> out;
        for (const scene::SceneApiCall& call : scene::testing::takeCommands())
            if (call.object == c->sceneObjectHandle && call.number != 0) out.push_back(call);
        return out;
    }
    static bool has(const std::vector<scene::SceneApiCall>& calls, std::int32_t number) {
        return std::any_of(calls.begin(), calls.end(), [&](const scene::SceneApiCall& c) { return c.number == number; });
    }
    std::int32_t state(const BattleChara* c) const { return c->getBattleState(); }
    std::int32_t me_ = -1;
    std::int32_t foe_ = -1;
};

TEST_F(ActionStatesTest, AnAbilityInReachStartsFromStandbyAndEndsInStandby) {
    BattleChara* c = me();
    queue(c, "atk", foe_);
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::ACTION));
    EXPECT_EQ(text(c->currentAbilityName), "atk");
    EXPECT_EQ(c->abilityQueue.getExecutingCount(), 1);
    EXPECT_EQ(battle_->executions.count, 1);
    EXPECT_EQ(battle_->executions.chara, me_);
    EXPECT_EQ(c->testFlag(47), 0);
    EXPECT_EQ(c->testFlag(44), 0);  // set by the choice only when flag 35 is clear
    EXPECT_EQ(c->motionWord >> 24, 1u);
    // No motion runs (flag 80): the action ends after its minimum time, the chain with it.
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::IDLE));
    EXPECT_EQ(c->ai.actionEndNotices, 1);
    EXPECT_EQ(c->abilityQueue.getEntryCount(), 0);
    EXPECT_TRUE(c->currentAbilityName.isEmpty());
}

TEST_F(ActionStatesTest, TheLeaderAimsByTheAbilityKind) {
    struct Case {
        const char* ability;
        bool self;
    };
    const std::int32_t other = chara(1, 0.0f, 3.0f);
    get(other)->setFlag(79);
    for (const Case& k : {Case{"k16", false}, Case{"k18", true}, Case{"atk", false}}) {
        BattleChara* c = me();
        c->setFlag(1);
        c->setFlag(79);
        queue(c, k.ability, other);
        c->setActionState(stateNumber(S::TO_ACTION), true);
        step(c, 16);
        EXPECT_EQ(c->getActionTarget(), k.self ? me_ : foe_) << k.ability;
        c->abilityQueue.cancelAll(6);
        c->endActionState();
        c->setActionState(stateNumber(S::IDLE), true);
    }
}

TEST_F(ActionStatesTest, ATimeStopTechniqueWaitsForTheGrantAndStartsTheStopOnce) {
    BattleChara* c = me();
    queue(c, "stop", foe_);
    battle_->setFlag(54, true);  // another character's stop runs
    c->setActionState(stateNumber(S::TO_ACTION), true);
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::TO_ACTION));
    EXPECT_EQ(c->testFlag(104), 0);
    battle_->setFlag(54, false);
    step(c, 16);
    EXPECT_NE(c->testFlag(104), 0);
    EXPECT_TRUE(battle_->flag(54));
    EXPECT_EQ(state(c), stateNumber(S::ACTION));
    // Another character's ordinary ability waits while the stop holds; the owner may go on.
    const std::int32_t h = chara(0, 2.0f, 0.0f);
    BattleChara* other = get(h);
    other->setFlag(79);
    other->ai.setTarget(foe_);
    queue(other, "atk", foe_);
    other->setActionState(stateNumber(S::TO_ACTION), true);
    step(other, 16);
    EXPECT_EQ(state(other), stateNumber(S::TO_ACTION));
    // Leaving the action ends the stop.
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::IDLE));
    EXPECT_EQ(c->testFlag(104), 0);
    EXPECT_FALSE(battle_->flag(54));
    step(other, 16);
    EXPECT_EQ(state(other), stateNumber(S::ACTION));
}

TEST_F(ActionStatesTest, AForcedAbilityDuringTheTechniqueEndsTheBattlesStop) {
    BattleChara* c = me();
    c->beginTimeStop();
    ASSERT_TRUE(battle_->flag(54));
    captureReports();
    c->forceAbility(name("atk"), foe_, -1);
    EXPECT_EQ(count(reports(), "時間停止技中に強制アビリティ実行"), 1u) << reports();
    EXPECT_EQ(c->testFlag(104), 0);
    // Before, flag 104 went and battle flag 54 stayed: nobody else could start an ability.
    EXPECT_FALSE(battle_->flag(54));
}

TEST_F(ActionStatesTest, ALostTargetDropsTheQueueWithReason6) {
    BattleChara* c = me();
    c->setFlag(0);
    queue(c, "atk", foe_);
    get(foe_)->clearFlag(79);
    captureReports();
    step(c, 16);
    EXPECT_EQ(count(reports(), "アクション遷移中にターゲットが無効になった"), 1u) << reports();
    EXPECT_EQ(c->abilityQueue.reserved.count, 0);
    EXPECT_EQ(state(c), stateNumber(S::IDLE));
}

TEST_F(ActionStatesTest, TheTurnGivesUpAfterItsLimit) {
    struct Case {
        const char* spec;
        std::int32_t limitMs;
    };
    // The target stands straight behind: pi radians take 1500 ms, so 1000 + 1.5 x 1500.
    for (const Case& k : {Case{"m212", 700}, Case{"m417", 700}, Case{"c001", 3250}}) {
        BattleChara* c = me();
        c->currentSpecName = FixedName::fromText(k.spec);
        scene_.matrices[get(foe_)->sceneObjectHandle] = at(0.0f, 0.0f, -5.0f);
        queue(c, "atk", foe_);
        c->setActionState(stateNumber(S::TO_ACTION), true);
        step(c, 0);
        ASSERT_EQ(state(c), stateNumber(S::ROT_TO_TARGET)) << k.spec;
        EXPECT_EQ(c->turnLimitMs, 3250) << k.spec;
        step(c, k.limitMs);
        EXPECT_EQ(state(c), stateNumber(S::ROT_TO_TARGET)) << k.spec;
        step(c, 1);
        EXPECT_EQ(state(c), stateNumber(S::ACTION)) << k.spec;
        EXPECT_EQ(c->motionWord & 0xfu, 4u) << k.spec;  // started after turning
        c->abilityQueue.cancelAll(6);
        c->endActionState();
        c->setActionState(stateNumber(S::IDLE), true);
    }
}

TEST_F(ActionStatesTest, ASealedAbilityIsInterruptedWhileTurning) {
    BattleChara* c = me();
    scene_.matrices[get(foe_)->sceneObjectHandle] = at(0.0f, 0.0f, -5.0f);
    queue(c, "pain", foe_);
    c->setActionState(stateNumber(S::TO_ACTION), true);
    step(c, 0);
    ASSERT_EQ(state(c), stateNumber(S::ROT_TO_TARGET));
    c->setFlag(63);
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::DAMAGE));
}

TEST_F(ActionStatesTest, ATargetTooCloseStepsBackWithRoomElseStartsAtOnce) {
    scene_.actorMotions.insert({me()->sceneObjectHandle, "back1"});
    struct Case {
        bool neverBackOff;
        S after;
    };
    for (const Case& k : {Case{false, S::BACK_STEP_TO_ACTION_POS}, Case{true, S::ACTION}}) {
        BattleChara* c = me();
        queue(c, "near", foe_);
        c->setActionState(stateNumber(S::TO_ACTION), true);
        if (k.neverBackOff) c->setFlag(69);
        posted(c);
        step(c, 16);
        EXPECT_EQ(state(c), stateNumber(k.after)) << k.neverBackOff;
        if (!k.neverBackOff) {
            const std::vector<scene::SceneApiCall> calls = posted(c);
            EXPECT_TRUE(has(calls, 138) && has(calls, 145));
            // The step back repeats after at least 101 ms while the target stays too close.
            step(c, 100);
            EXPECT_EQ(state(c), stateNumber(S::BACK_STEP_TO_ACTION_POS));
            step(c, 1);
            EXPECT_EQ(state(c), stateNumber(S::BACK_STEP_TO_ACTION_POS));
            EXPECT_EQ(c->stateElapsedMs(), 0);
            EXPECT_TRUE(has(posted(c), 138));
        } else {
            EXPECT_EQ(c->motionWord & 0xfu, 2u);
        }
        c->abilityQueue.cancelAll(6);
        c->endActionState();
        c->setActionState(stateNumber(S::IDLE), true);
    }
}

TEST_F(ActionStatesTest, TheApproachMovesUntilItsTimeRunsOut) {
    BattleChara* c = me();
    scene_.moveSpeeds[{c->sceneObjectHandle, true}] = 2.0f;
    queue(c, "far", foe_);
    step(c, 16);
    ASSERT_EQ(state(c), stateNumber(S::MOVE_TO_ACTION_POS));
    EXPECT_NE(c->testFlag(10), 0);
    const std::int32_t limit = c->turnLimitMs;
    EXPECT_GT(limit, 1000);
    // Each frame on the way moves straight on toward the target's actor (command 67).
    posted(c);
    step(c, limit);
    EXPECT_EQ(state(c), stateNumber(S::MOVE_TO_ACTION_POS));
    const std::vector<scene::SceneApiCall> moves = posted(c);
    ASSERT_EQ(std::count_if(moves.begin(), moves.end(), [](const scene::SceneApiCall& m) { return m.number == 67; }), 1);
    for (const scene::SceneApiCall& m : moves) {
        if (m.number != 67) continue;
        EXPECT_EQ(m.values[0], get(foe_)->sceneObjectHandle);
        EXPECT_FLOAT_EQ(m.vectors[1].z, 1.0f);  // after the target
    }
    // Backing away (flag 10 clear) leaves the move of the approach's start alone.
    c->clearFlag(10);
    step(c, 0);
    EXPECT_FALSE(has(posted(c), 67));
    c->setFlag(10);
    step(c, 1);
    EXPECT_EQ(state(c), stateNumber(S::ACTION));
    EXPECT_EQ(c->motionWord & 0xfu, 2u);
    // Never approaching: the move request starts the ability at once.
    c->abilityQueue.cancelAll(6);
    c->endActionState();
    c->setActionState(stateNumber(S::IDLE), true);
    queue(c, "far", foe_);
    c->setFlag(70);
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::ACTION));
}

TEST_F(ActionStatesTest, TheChainedCountWrapsFrom15To0) {
    BattleChara* c = me();
    for (int i = 0; i < 3; ++i) queue(c, "atk", foe_);
    c->previousAbilityNames[1] = name("atk");
    c->motionWord = (c->motionWord & ~0xf000u) | 15u << 12;
    c->setActionState(stateNumber(S::TO_ACTION), true);
    c->setFlag(66);  // hold position: straight to the start
    battle_->battleTimeMs += 16;
    // Stop in the choice by refusing the start: no executing entry would remain otherwise.
    c->setFlag(173);
    c->updateAction(16);
    EXPECT_EQ(c->getChainedActionCount(), 0);
    EXPECT_NE(c->testFlag(93), 0);
}

TEST_F(ActionStatesTest, TheChainGoesOnWithTheNextQueuedAbility) {
    BattleChara* c = me();
    queue(c, "atk", foe_);
    queue(c, "atk", foe_);
    step(c, 16);
    ASSERT_EQ(state(c), stateNumber(S::ACTION));
    // The end chains into the next at once: choice, start, motion.
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::ACTION));
    EXPECT_EQ(c->motionWord & 0xfu, 5u);
    EXPECT_EQ(battle_->executions.count, 2);
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::IDLE));
}

TEST_F(ActionStatesTest, AShortcutLinkHandsItsMotionSlotsToTheChainedAbility) {
    struct Case {
        const char* what;
        std::int16_t clipValue;
        std::int32_t slot, reactionSlot;
    };
    // A clip value of 0 lets anything follow at slot 0; the link's own number s puts it at s.
    const Case cases[] = {{"any follower", 0, 0, -1}, {"the numbered link", 3, 3, 0}};
    for (const Case& k : cases) {
        BattleChara* c = me();
        const std::int32_t o = c->sceneObjectHandle;
        queue(c, "opener", foe_);
        step(c, 16);
        ASSERT_EQ(state(c), stateNumber(S::ACTION)) << k.what;
        ASSERT_FALSE(scene_.abilityActions.empty()) << k.what;
        EXPECT_EQ(scene_.abilityActions.back().action, "at_open") << k.what;
        // The opener's motion runs on; its shortcut-out clip opens the link.
        scene_.motionRunning.insert(o);
        scene_.actionRunning.insert(o);
        scene_.actionCodes[o] = 512;
        step(c, 16);
        ASSERT_EQ(state(c), stateNumber(S::ACTION)) << k.what;
        queue(c, "link", foe_);
        c->setFlag(15);
        c->shortcutOutValues[0] = k.clipValue;
        c->shortcutOutCount = 1;
        scene_.abilityActions.clear();
        step(c, 16);
        EXPECT_EQ(state(c), stateNumber(S::ACTION)) << k.what;
        EXPECT_EQ(text(c->currentAbilityName), "link") << k.what;
        ASSERT_EQ(scene_.abilityActions.size(), 1u) << k.what;
        EXPECT_EQ(scene_.abilityActions[0].action, "at_link") << k.what;
        EXPECT_EQ(scene_.abilityActions[0].slot, k.slot) << k.what;
        EXPECT_EQ(scene_.abilityActions[0].reactionSlot, k.reactionSlot) << k.what;
        EXPECT_EQ(c->actionMotionSlot, -1) << k.what;  // handed on, then cleared
        // The link's motion ends: the action ends in standby.
        scene_.motionRunning.clear();
        scene_.actionRunning.clear();
        scene_.actionCodes.clear();
        step(c, 16);
        EXPECT_EQ(state(c), stateNumber(S::IDLE)) << k.what;
        scene_.abilityActions.clear();
    }
}

// Every battle character waits for its ability's action alike: the leader, a party member
// and an enemy stay in the action while their actor holds the action's code and its action
// runs, and go back to standby once the actor lets the code go.
TEST_F(ActionStatesTest, EveryCharactersActionLastsUntilItsActorReleasesTheCode) {
    // An enemy behind her that faces her: it needs no turn before it acts.
    const std::int32_t enemy = chara(1, 0.0f, -5.0f);
    get(enemy)->setFlag(79);
    get(enemy)->ai.setTarget(me_);
    struct Case {
        const char* what;
        std::int32_t chara, target;
        bool leader;
    };
    const Case cases[] = {{"the leader", me_, foe_, true},
                          {"a party member", me_, foe_, false},
                          {"an enemy", enemy, me_, false}};
    for (const Case& k : cases) {
        BattleChara* c = get(k.chara);
        const std::int32_t o = c->sceneObjectHandle;
        if (k.leader) c->setFlag(1);
        queue(c, "opener", k.target);
        scene_.abilityActions.clear();
        step(c, 16);
        ASSERT_EQ(state(c), stateNumber(S::ACTION)) << k.what;
        ASSERT_EQ(scene_.abilityActions.size(), 1u) << k.what;
        EXPECT_EQ(scene_.abilityActions[0].object, o) << k.what;
        EXPECT_EQ(scene_.abilityActions[0].action, "at_open") << k.what;
        // The actor plays it: two seconds of frames, and the action goes on.
        scene_.motionRunning.insert(o);
        scene_.actionRunning.insert(o);
        scene_.actionCodes[o] = 512;
        for (int i = 0; i < 120; ++i) step(c, 17);
        EXPECT_EQ(state(c), stateNumber(S::ACTION)) << k.what;
        // Played out: the code goes and the action ends.
        scene_.motionRunning.clear();
        scene_.actionRunning.clear();
        scene_.actionCodes.clear();
        step(c, 16);
        EXPECT_EQ(state(c), stateNumber(S::IDLE)) << k.what;
        c->clearFlag(1);
    }
}

TEST_F(ActionStatesTest, UnderFlag140TheMotionWaitsForTheScenesIdAlone) {
    BattleChara* c = me();
    const std::int32_t o = c->sceneObjectHandle;
    queue(c, "opener", foe_);
    step(c, 16);
    ASSERT_EQ(state(c), stateNumber(S::ACTION));
    // A free actor would end the action now; the known id holds it, whatever the actor does.
    c->setFlag(140);
    c->waitedSceneId = 77;
    scene_.knownIds.insert(77);
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::ACTION));
    scene_.motionRunning.insert(o);
    scene_.actionRunning.insert(o);
    scene_.actionCodes[o] = 512;
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::ACTION));
    // Once the scene lets the id go the action ends at once, its motion still running, and
    // the id is forgotten.
    scene_.knownIds.clear();
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::IDLE));
    EXPECT_EQ(c->waitedSceneId, 0u);
    scene_.motionRunning.clear();
    scene_.actionRunning.clear();
    scene_.actionCodes.clear();
    c->clearFlag(140);
}

TEST_F(ActionStatesTest, AHeldRequestIsPushedBeforeTheChainDecision) {
    BattleChara* c = me();
    queue(c, "atk", foe_);
    step(c, 16);
    ASSERT_EQ(state(c), stateNumber(S::ACTION));
    // The request of this frame with an empty queue: it is pushed and the chain goes on.
    const FixedName next = name("atk");
    std::memcpy(c->frameRequest, next.chars, sizeof c->frameRequest);
    c->abilityQueue.cancelAll(6);
    c->setFlag(27);  // the action is kept without an executing entry
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::ACTION));
    EXPECT_EQ(battle_->executions.count, 2);
}

TEST_F(ActionStatesTest, TheStepBackAfterTheBigFinisherAndItsBans) {
    struct Case {
        const char* what;
        bool back1;
        bool ban57;
        bool queued;
        S after;
    };
    const Case cases[] = {
        {"finisher with a queue", true, false, true, S::BACK_STEP},
        {"no back1 motion", false, false, false, S::IDLE},
        {"battle flag 57", true, true, false, S::IDLE},
    };
    me()->ai.setTarget(-1);  // no fallback: the chain cannot go on with a new target
    for (const Case& k : cases) {
        BattleChara* c = me();
        scene_.actorMotions.clear();
        if (k.back1) scene_.actorMotions.insert({c->sceneObjectHandle, "back1"});
        battle_->setFlag(57, k.ban57);
        c->lastAbilityName = name("c000_at900_00");
        if (k.queued) queue(c, "atk", foe_);
        // The target is gone, so the chain ends even with a queue.
        c->setActionTarget(-1);
        c->setActionState(stateNumber(S::ACTION_END), true);
        step(c, 16);
        EXPECT_EQ(state(c), stateNumber(k.after)) << k.what;
        c->abilityQueue.cancelAll(6);
        c->endActionState();
        c->setActionState(stateNumber(S::IDLE), true);
    }
    battle_->setFlag(57, false);
    // The jump's end never steps back after the finisher.
    BattleChara* c = me();
    scene_.actorMotions.insert({c->sceneObjectHandle, "back1"});
    c->lastAbilityName = name("c000_at900_00");
    c->setActionState(stateNumber(S::WAIT_JUMP_ATTACK_END), true);
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::IDLE));
}

TEST_F(ActionStatesTest, TheEndsTurnToTheFallbackTargetByTargetability) {
    // State 16 turns only to a targetable fallback; state 17 turns to one that is not (a
    // targetable one is faced by the return to standby in any case).
    struct Case {
        S from;
        bool targetable;
        bool turns;
    };
    const Case cases[] = {{S::ACTION_END, true, true},
                          {S::ACTION_END, false, false},
                          {S::WAIT_JUMP_ATTACK_END, false, true}};
    for (const Case& k : cases) {
        BattleChara* c = me();
        k.targetable ? get(foe_)->setFlag(79) : get(foe_)->clearFlag(79);
        c->setActionTarget(-1);
        c->setActionState(stateNumber(k.from), true);
        posted(c);
        step(c, 16);
        // Command 83 turns toward a direction; the return to standby turns to nothing else.
        EXPECT_EQ(has(posted(c), 83), k.turns) << battleCharaStateName(stateNumber(k.from)) << k.targetable;
        EXPECT_EQ(state(c), stateNumber(S::IDLE));
    }
}

TEST_F(ActionStatesTest, AJumpAttackWithoutAJumpMotionStartsTheBaseAbility) {
    BattleChara* c = me();
    c->currentSpecName = FixedName::fromText("c001");
    // The target floats above the reach of "jumper": on the ground its air attack is wanted.
    scene_.matrices[get(foe_)->sceneObjectHandle] = at(0.0f, 9.0f, 5.0f);
    queue(c, "jumper", foe_);
    captureReports();
    step(c, 16);
    const std::string text1 = reports();
    EXPECT_EQ(count(text1, "ジャンプモーションの無いキャラ<c001>がジャンプ攻撃<jmp>を試みました。<jumper>に戻します。"), 1u)
        << text1;
    EXPECT_EQ(state(c), stateNumber(S::ACTION));
    EXPECT_EQ(text(c->currentAbilityName), "jumper");
    // With the motion the jump starts (state 15).
    c->abilityQueue.cancelAll(6);
    c->endActionState();
    c->setActionState(stateNumber(S::IDLE), true);
    scene_.actorMotions.insert({c->sceneObjectHandle, "jump1_0"});
    queue(c, "jumper", foe_);
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::JUMP_ATTACK_ACTION));
    EXPECT_EQ(text(c->currentAbilityName), "jmp");
}

TEST_F(ActionStatesTest, TheJumpLandsOrStopsItsFall) {
    BattleChara* c = me();
    queue(c, "c000_at910_00", foe_);
    step(c, 16);
    ASSERT_EQ(state(c), stateNumber(S::ACTION));
    // A jump state with the actor at code 0: the landing is skipped with a report.
    c->setActionState(stateNumber(S::JUMP_ATTACK_ACTION), true);
    captureReports();
    step(c, 16);
    EXPECT_EQ(count(reports(), "ジャンプアクション着地スキップ"), 1u);
    EXPECT_EQ(state(c), stateNumber(S::IDLE));
    // Falling (260) in reach after 30 ms: the fall stops with 10.0 for this ability, 3.0 else.
    struct Case {
        const char* ability;
        float speed;
    };
    for (const Case& k : {Case{"c000_at910_00", 10.0f}, Case{"atk", 3.0f}}) {
        queue(c, k.ability, foe_);
        step(c, 16);
        ASSERT_EQ(state(c), stateNumber(S::ACTION));
        c->setActionState(stateNumber(S::JUMP_ATTACK_ACTION), true);
        c->clearFlag(80);
        scene_.actionCodes[c->sceneObjectHandle] = 260;
        scene_.actionRunning.insert(c->sceneObjectHandle);
        posted(c);
        step(c, 30);
        EXPECT_FALSE(has(posted(c), 114)) << k.ability;
        step(c, 1);
        const std::vector<scene::SceneApiCall> calls = posted(c);
        auto stop = std::find_if(calls.begin(), calls.end(), [](const scene::SceneApiCall& x) { return x.number == 114; });
        ASSERT_NE(stop, calls.end()) << k.ability;
        EXPECT_FLOAT_EQ(stop->vectors[0].y, k.speed) << k.ability;
        EXPECT_TRUE(has(calls, 113) && has(calls, 145) && has(calls, 137)) << k.ability;
        EXPECT_EQ(state(c), stateNumber(S::JUMP_ATTACK_ACTION));
        scene_.actionCodes.clear();
        scene_.actionRunning.clear();
        c->abilityQueue.cancelAll(6);
        c->endActionState();
        c->setActionState(stateNumber(S::IDLE), true);
    }
}

TEST_F(ActionStatesTest, TheStartWaitsForAClipHoldAndCancelsWithoutAnExecutingEntry) {
    BattleChara* c = me();
    c->setFlag(0);
    c->setActionTarget(foe_);
    c->currentAbilityName = name("atk");
    c->setActionState(stateNumber(S::ACTION_REQUEST), true);
    c->setFlag(173);
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::ACTION_REQUEST));
    c->clearFlag(173);
    captureReports();
    step(c, 16);
    EXPECT_EQ(count(reports(), "アクションキャンセル(1)"), 1u) << reports();
    EXPECT_EQ(state(c), stateNumber(S::IDLE));
}

TEST_F(ActionStatesTest, ALostTargetOnTheWayIsReplacedForTheSteeredCharacterOnly) {
    const std::int32_t second = chara(1, 0.0f, 9.0f);
    get(second)->setFlag(79);
    struct Case {
        bool steered;
        S after;
    };
    for (const Case& k : {Case{true, S::MOVE_TO_ACTION_POS}, Case{false, S::IDLE}}) {
        BattleChara* c = me();
        k.steered ? c->setFlag(0) : c->clearFlag(0);
        c->ai.setTarget(second);
        get(foe_)->setFlag(79);
        queue(c, "far", foe_);
        step(c, 16);
        ASSERT_EQ(state(c), stateNumber(S::MOVE_TO_ACTION_POS)) << k.steered;
        get(foe_)->clearFlag(79);
        c->clearFlag(118);
        step(c, 16);
        EXPECT_EQ(state(c), stateNumber(k.after)) << k.steered;
        // The steered character takes it on the way (flag 35 of the start keeps 118 clear); the
        // other drops the action and the action end takes it.
        EXPECT_EQ(c->getActionTarget(), second) << k.steered;
        EXPECT_EQ(c->testFlag(118) != 0, !k.steered) << k.steered;
        c->abilityQueue.cancelAll(6);
        c->endActionState();
        c->setActionState(stateNumber(S::IDLE), true);
    }
}

TEST_F(ActionStatesTest, TheSteeredCharacterTakesThePlayersTargetAtTheEnd) {
    const std::int32_t second = chara(1, 0.0f, 9.0f);
    get(second)->setFlag(79);
    BattleChara* c = me();
    c->setFlag(0);
    battle_->targetHandle = second;
    get(foe_)->clearFlag(79);
    c->setActionTarget(foe_);
    c->setActionState(stateNumber(S::ACTION_END), true);
    step(c, 16);
    EXPECT_EQ(c->getActionTarget(), second);
    EXPECT_EQ(battle_->targetAnnouncements.count, 1);
    EXPECT_EQ(battle_->targetAnnouncements.chara, second);
    EXPECT_NE(c->testFlag(121), 0);
    EXPECT_NE(c->testFlag(118), 0);
    // While the battle ends no new target is taken.
    battle_->setFlag(26, true);
    c->setActionTarget(foe_);
    c->setActionState(stateNumber(S::ACTION_END), true);
    step(c, 16);
    EXPECT_EQ(c->testFlag(121), 0);
    EXPECT_EQ(battle_->targetAnnouncements.count, 1);
    battle_->setFlag(26, false);
}

TEST_F(ActionStatesTest, AQueuedNameWithoutARowEndsTheChoiceAndLeavesTheQueue) {
    BattleChara* c = me();
    queue(c, "atk", foe_);
    ASSERT_EQ(c->abilityQueue.reserved.count, 1);
    // The battle data reloaded without the row.
    addSheet("r_bt_ability", {{"far", {{"u8AbilityKind", "3"}}}});
    db::lookUpResidentDatasheets();
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::ACTION_END));
    step(c, 16);
    // Before, the end chained back to the same entry every frame.
    EXPECT_EQ(state(c), stateNumber(S::IDLE));
    EXPECT_EQ(c->abilityQueue.getEntryCount(), 0);
}

TEST_F(ActionStatesTest, ANewTargetAtTheEndRestartsTheRevengeAbility) {
    const std::int32_t second = chara(1, 0.0f, 7.0f);
    get(second)->setFlag(79);
    BattleChara* c = me();
    c->revengeAbilityName = name("atk");
    c->setFlag(59);
    c->ai.setTarget(second);
    get(foe_)->clearFlag(79);
    c->setActionTarget(foe_);
    c->setActionState(stateNumber(S::ACTION_END), true);
    step(c, 16);
    // The end takes the new target and starts the revenge without the queue (flag 27 holds it).
    EXPECT_EQ(state(c), stateNumber(S::ACTION));
    EXPECT_EQ(c->getActionTarget(), second);
    EXPECT_EQ(text(c->currentAbilityName), "atk");
    EXPECT_NE(c->testFlag(27), 0);
    EXPECT_EQ(c->testFlag(59), 0);
    EXPECT_EQ(c->abilityQueue.getEntryCount(), 0);
    // The revenge waits while a time stop runs.
    c->setFlag(59);
    c->setActionState(stateNumber(S::TO_REVENGE_ACTION), true);
    battle_->setFlag(54, true);
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::TO_REVENGE_ACTION));
    battle_->setFlag(54, false);
}

TEST_F(ActionStatesTest, AHigherQueuedAbilityCutsTheApproach) {
    addSheet("r_bt_ability", {{"far", {{"u8AbilityKind", "3"}, {"fDistanceMax", "1"}, {"u4Lv", "1"}}},
                              {"big", {{"u8AbilityKind", "3"}, {"fDistanceMax", "100"}, {"u4Lv", "3"}}}});
    db::lookUpResidentDatasheets();
    BattleChara* c = me();
    queue(c, "far", foe_);
    step(c, 16);
    ASSERT_EQ(state(c), stateNumber(S::MOVE_TO_ACTION_POS));
    queue(c, "big", foe_);
    step(c, 16);
    // The approach ends, the current entry goes and the chain takes the higher one at once.
    EXPECT_EQ(text(c->currentAbilityName), "big");
    EXPECT_EQ(state(c), stateNumber(S::ACTION));
    // Flag 159 keeps the current ability.
    c->abilityQueue.cancelAll(6);
    c->endActionState();
    c->setActionState(stateNumber(S::IDLE), true);
    queue(c, "far", foe_);
    step(c, 16);
    c->setFlag(159);
    queue(c, "big", foe_);
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::MOVE_TO_ACTION_POS));
    EXPECT_EQ(text(c->currentAbilityName), "far");
}

TEST_F(ActionStatesTest, TheGuardStancePaysAfter499Ms) {
    BattleChara* c = me();
    queue(c, "atk", foe_);
    step(c, 16);
    ASSERT_EQ(state(c), stateNumber(S::ACTION));
    c->setFlag(58);
    c->clearFlag(14);
    c->minActionMs = 5000;  // the action runs on
    c->abilityStartStamp = battle_->battleTimeMs;
    step(c, 499);
    EXPECT_EQ(c->testFlag(14), 0);
    step(c, 1);
    EXPECT_NE(c->testFlag(14), 0);
    EXPECT_EQ(state(c), stateNumber(S::ACTION));
}

TEST_F(ActionStatesTest, AnUnsettledStartWaitsForTheLandingAndThen299Ms) {
    BattleChara* c = me();
    queue(c, "atk", foe_);
    c->setActionState(stateNumber(S::TO_ACTION), true);
    const std::int32_t o = c->sceneObjectHandle;
    scene_.inAir.insert(o);
    scene_.actionCodes[o] = 260;
    posted(c);
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::ACTION_REQUEST));
    EXPECT_NE(c->testFlag(68), 0);
    const std::vector<scene::SceneApiCall> calls = posted(c);
    EXPECT_TRUE(has(calls, 114) && has(calls, 113));
    step(c, 500);  // still airborne: the stamp keeps restarting
    EXPECT_EQ(state(c), stateNumber(S::ACTION_REQUEST));
    // Down in its landing (262) with the action not done: the wait runs from the last airborne frame.
    scene_.inAir.clear();
    scene_.actionCodes[o] = 262;
    scene_.actionNotDone.insert(o);
    step(c, 299);
    EXPECT_EQ(state(c), stateNumber(S::ACTION_REQUEST));
    step(c, 1);
    EXPECT_EQ(state(c), stateNumber(S::ACTION));
    EXPECT_EQ(c->testFlag(68), 0);
}

TEST_F(ActionStatesTest, AnActorOfPlacementKind2KeepsItsAirMovement) {
    BattleChara* c = me();
    const std::int32_t o = c->sceneObjectHandle;
    scene_.placementKinds[o] = 2;
    queue(c, "atk", foe_);
    c->setActionState(stateNumber(S::TO_ACTION), true);
    scene_.inAir.insert(o);
    scene_.actionCodes[o] = 260;
    posted(c);
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::ACTION_REQUEST));
    EXPECT_NE(c->testFlag(68), 0);  // the landing wait has begun all the same
    std::vector<scene::SceneApiCall> calls = posted(c);
    EXPECT_FALSE(has(calls, 114) || has(calls, 113));
    // The air stop: once per action (flag 91), its commands only for other placement kinds.
    for (std::int32_t kind : {2, 0}) {
        scene_.placementKinds[o] = kind;
        c->clearFlag(91);
        c->stopAirMovement();
        c->stopAirMovement();
        EXPECT_NE(c->testFlag(91), 0) << kind;
        calls = posted(c);
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const scene::SceneApiCall& m) { return m.number == 114; }),
                  kind == 2 ? 0 : 1)
            << kind;
        EXPECT_EQ(has(calls, 113), kind != 2) << kind;
    }
    scene_.inAir.clear();
    scene_.actionCodes.clear();
    scene_.placementKinds.clear();
}

TEST_F(ActionStatesTest, TheMotionEndsOnlyWithTheTechniqueStackAtItsDepth) {
    struct Case {
        const char* what;
        std::int32_t code, slot0, depth;
        bool ends;
    };
    // The actor's action runs on and its motion has ended; only the stack depth decides.
    const Case cases[] = {{"empty stack", 512, -1, 0, true},
                          {"a technique left on the stack", 512, -1, 1, false},
                          {"code 770 at slot 0 + 1", 770, 2, 3, true},
                          {"code 770 short of it", 770, 2, 2, false}};
    for (const Case& k : cases) {
        BattleChara* c = me();
        const std::int32_t o = c->sceneObjectHandle;
        queue(c, "opener", foe_);
        step(c, 16);
        ASSERT_EQ(state(c), stateNumber(S::ACTION)) << k.what;
        scene_.actionRunning.insert(o);
        scene_.actionCodes[o] = k.code;
        scene_.motionSlots[{o, 0}] = k.slot0;
        scene_.techniqueDepths[o] = k.depth;
        step(c, 16);
        EXPECT_EQ(state(c), stateNumber(k.ends ? S::IDLE : S::ACTION)) << k.what;
        scene_.actionRunning.clear();
        scene_.actionCodes.clear();
        scene_.motionSlots.clear();
        scene_.techniqueDepths.clear();
        step(c, 16);
        ASSERT_EQ(state(c), stateNumber(S::IDLE)) << k.what;
    }
}

TEST_F(ActionStatesTest, TheJumpsEndClearsALeftoverTechniqueStack) {
    BattleChara* c = me();
    const std::int32_t o = c->sceneObjectHandle;
    queue(c, "atk", foe_);
    c->setActionState(stateNumber(S::TO_ACTION), true);
    step(c, 16);
    ASSERT_EQ(state(c), stateNumber(S::ACTION));
    // Landed (261) with a technique still stacked: the end clears it once.
    c->setActionState(stateNumber(S::JUMP_ATTACK_ACTION), true);
    scene_.actionCodes[o] = 261;
    scene_.techniqueDepths[o] = 2;
    scene_.techniqueClears = 0;
    step(c, 16);
    EXPECT_NE(state(c), stateNumber(S::JUMP_ATTACK_ACTION));
    EXPECT_EQ(scene_.techniqueClears, 1);
    EXPECT_EQ(scene_.techniqueDepths.count(o), 0u);
    scene_.actionCodes.clear();
}

TEST_F(ActionStatesTest, AChoiceWithNothingReservedIsReportedAndEnds) {
    BattleChara* c = me();
    c->setActionTarget(foe_);
    c->setActionState(stateNumber(S::TO_ACTION), true);
    captureReports();
    step(c, 16);
    EXPECT_EQ(count(reports(), "アクション遷移時に予約アビリティがありません"), 1u) << reports();
    EXPECT_EQ(state(c), stateNumber(S::ACTION_END));
    step(c, 16);
    EXPECT_EQ(state(c), stateNumber(S::IDLE));
}

}  // namespace
}  // namespace vireo::battle::test

namespace vireo::battle::test {
namespace {

// A leader, a companion and three enemies fight for 2,000 frames: each queues a random ability
// when it stands idle with nothing queued, and a scripted scene changes every actor's action
// code, cancel bit, motion end and footing every few frames.
TEST_F(ActionStatesTest, ABattleOfFiveRunsTwoThousandFrames) {
    const std::uint32_t abilityRecords = db::BattleAbilityInfo::registeredCount();
    std::vector<std::int32_t> cast = {me_, chara(0, 2.0f, 0.0f), foe_, chara(1, 3.0f, 6.0f), chara(1, -3.0f, 6.0f)};
    // The second enemy floats out of vertical reach: air attacks go for it.
    scene_.matrices[get(cast[3])->sceneObjectHandle] = at(3.0f, 6.0f, 6.0f);
    for (std::int32_t h : cast) {
        BattleChara* c = get(h);
        c->setFlag(79);
        scene_.actorMotions.insert({c->sceneObjectHandle, "back1"});
        scene_.actorMotions.insert({c->sceneObjectHandle, "jump1_0"});
        scene_.moveSpeeds[{c->sceneObjectHandle, true}] = 4.0f;
        scene_.moveSpeeds[{c->sceneObjectHandle, false}] = 2.0f;
    }
    me()->setFlag(0);
    me()->setFlag(1);
    get(cast[1])->setGroup(2);
    for (std::int32_t i = 0; i < 5; ++i) get(cast[i])->ai.setTarget(i < 2 ? cast[2 + i] : cast[i % 2]);
    const char* const abilities[] = {"atk", "far", "near", "jumper", "c000_at900_00", "pain", "stop"};
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % bound;
    };
    const std::int32_t codes[] = {0, 0, 2, 260, 261, 262, 263, 512, 544, 560};
    std::int32_t starts = 0, chains = 0, stepBacks = 0, jumps = 0;
    for (std::int32_t frame = 0; frame < 2000; ++frame) {
        battle_->battleTimeMs += 16;
        for (std::int32_t h : cast) {
            BattleChara* c = get(h);
            const std::int32_t o = c->sceneObjectHandle;
            if (next(6) == 0) {
                scene_.actionCodes[o] = codes[next(10)];
                auto mark = [o](std::set<std::int32_t>& set, bool on) { on ? void(set.insert(o)) : void(set.erase(o)); };
                mark(scene_.cancelBits, next(2) == 0);
                mark(scene_.motionRunning, next(3) == 0);
                mark(scene_.actionRunning, next(3) == 0);
                mark(scene_.inAir, next(4) == 0);
                mark(scene_.actionNotDone, next(4) == 0);
            }
            if (c->getBattleState() == stateNumber(S::IDLE) && c->abilityQueue.getEntryCount() == 0 && next(4) == 0) {
                for (std::int32_t n = 1 + std::int32_t(next(3)); n > 0; --n) {
                    c->abilityQueue.request(name(abilities[next(7)]), 0, 0, -1, -1, 0, -1);
                    c->abilityQueue.reserve(100);
                }
                c->setActionTarget(c->getTargetHandle());
            }
            const std::int32_t before = c->getBattleState();
            const std::int32_t executed = battle_->executions.count;
            c->updateAction(16);
            // Out of an action straight into the next choice (its turn, approach or start) is a chain.
            const std::int32_t now = c->getBattleState();
            chains += (before == stateNumber(S::ACTION) || before == stateNumber(S::JUMP_ATTACK_ACTION)) &&
                      ((now >= stateNumber(S::ROT_TO_TARGET) && now <= stateNumber(S::ACTION_REQUEST)) ||
                       battle_->executions.count > executed);
            const std::int32_t after = c->getBattleState();
            if (after != before) {
                starts += after == stateNumber(S::ACTION) || after == stateNumber(S::JUMP_ATTACK_ACTION);
                jumps += after == stateNumber(S::JUMP_ATTACK_ACTION);
                stepBacks += after == stateNumber(S::BACK_STEP) || after == stateNumber(S::BACK_STEP_TO_ACTION_POS);
            }
            // The scripted actors turn at once, step back and approach half a metre a frame.
            if (const BattleChara* t = c->actionTarget == -1 ? nullptr : BattleMain::getBattleChara(c->actionTarget)) {
                Matrix44& m = scene_.matrices[o];
                const Vector& p = scene_.matrices[t->sceneObjectHandle].row[3];
                float dx = p.x - m.row[3].x, dz = p.z - m.row[3].z;
                const float len = std::sqrt(dx * dx + dz * dz);
                if (len > 0.001f) {
                    dx /= len, dz /= len;
                    if (c->getBattleState() == stateNumber(S::ROT_TO_TARGET)) {
                        m.row[2] = Vector(dx, 0.0f, dz, 0.0f);
                        m.row[0] = Vector(dz, 0.0f, -dx, 0.0f);
                    }
                    const float move = c->getBattleState() == stateNumber(S::BACK_STEP_TO_ACTION_POS) ? -0.5f
                                       : c->getBattleState() == stateNumber(S::MOVE_TO_ACTION_POS) && len > 1.0f ? 0.5f
                                                                                                             : 0.0f;
                    m.row[3].x += dx * move, m.row[3].z += dz * move;
                }
            }
            // Knocked out of the machine by a reaction: back to standby after a while.
            if (c->getBattleState() >= stateNumber(S::DAMAGE) && c->stateElapsedMs() > 500) {
                c->returnToIdle(false);
                c->setActionState(stateNumber(S::IDLE), true);
            }
        }
    }
    EXPECT_GT(starts, 50);
    EXPECT_GT(chains, 0);
    EXPECT_GT(stepBacks, 0);
    EXPECT_GT(jumps, 0);
    for (std::int32_t h : cast) {
        BattleChara* c = get(h);
        c->abilityQueue.cancelAll(6);
        c->endActionState();
        c->endTimeStop();
        EXPECT_EQ(c->abilityQueue.getEntryCount(), 0);
    }
    EXPECT_FALSE(battle_->flag(54));
    EXPECT_EQ(db::BattleAbilityInfo::registeredCount(), abilityRecords);
}

}  // namespace
}  // namespace vireo::battle::test
