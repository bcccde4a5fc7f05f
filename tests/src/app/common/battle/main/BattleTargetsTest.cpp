// Target selection: the nearest target's cost rules, the screen order with its wrap and the
// off-screen fall-back, the lock-on cycle, the random choice while both enemy groups live,
// retargeting, the steered character's switch and its fall-back on a death, the step guard,
// and the commands that reach them.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleCommand.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "../BattleFixture.h"

namespace vireo::battle::test {
namespace {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// Drives target choice in a live battle, with the scene and the camera replaced by two maps: a
// position and an optional screen x for each scene object. join() files a character's position
// under its scene object handle, sceneMatrix() hands it back as a transform, and projectToScreen()
// goes the other way, from a point to the object standing there. Tests then either call the battle
// directly or send a numbered command through run(), and read the outcome from the battle's
// handles, flags and recorded sounds. A position has to be filed before a search can place the
// character.
class ScreenServices : public RecordingServices {
public:
    // Every object faces +z from where the test puts it.
    bool sceneMatrix(std::int32_t object, std::int32_t, Matrix44* out) override {
        const auto at = positions.find(object);
        if (at == positions.end()) return false;
        out->setIdentity();
        out->setTranslation(Vector(at->second[0], at->second[1], at->second[2], 1.0f));
        return true;
    }
    // Objects with a screen x are on screen there; positions are matched by their x and z.
    bool projectToScreen(const Vector& p, float* x, float* y) override {
        for (const auto& [object, at] : positions) {
            // Height is ignored, so a point raised above the character's feet still matches. Two
            // objects sharing x and z cannot be told apart: the lower handle answers, because the
            // map is walked in key order.
            if (std::fabs(at[0] - p.x) < 1e-4f && std::fabs(at[2] - p.z) < 1e-4f) {
                const auto s = screenX.find(object);
                // The matched object has no screen x and so counts as off screen. The answer is
                // given at once, without trying the remaining objects.
                if (s == screenX.end()) return false;
                *x = s->second;
                *y = 0.0f;
                return true;
            }
        }
        return false;
    }
    void playUiSound(std::int32_t sound) override { uiSounds.push_back(sound); }
    bool sceneFinishCondition(std::int32_t, std::int32_t* kind, std::int32_t* threshold, FixedName*) override {
        *kind = ruleKind;
        *threshold = ruleThreshold;
        // A negative kind means the scene has no rule. The outputs are written even then, so a
        // caller has to go by the returned value.
        return ruleKind >= 0;
    }
    std::int32_t ruleKind = -1;
    std::int32_t ruleThreshold = 0;
    void playCursorSound() override { ++cursorSounds; }
    std::map<std::int32_t, std::array<float, 3>> positions;
    std::map<std::int32_t, float> screenX;
    std::vector<std::int32_t> uiSounds;
    std::int32_t cursorSounds = 0;
};

// Every test starts in step 4 with no characters of its own. The test adds them with leader() and
// join(), and their order of creation matters because ties and cycling follow the chain.
class BattleTargetsTest : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        // The base set-up comes first because battle_ is used just below. From here on the battle
        // asks screen_ for matrices, projections and sounds.
        setBattleServices(&screen_);
        // Step 4 is one in which canInterrupt() agrees while no blocking bit is set, as the table
        // in InterruptionsByStepAndBits shows.
        battle_->setStep(4, true);
        battle_->setFlag(5, true);
    }
    // Adds a living character with 500 of 500 hit points. Group, hit points and position are all
    // set before setJoined(1), so it is complete when it enters the battle.
    BattleChara* join(std::int32_t group, float x, float z = 0.0f) {
        const std::int32_t h = battle_->createBattleChara();
        BattleChara* c = BattleMain::getBattleChara(h);
        c->setGroup(group);
        c->setMaxHp(500);
        c->setHp(500);
        // The low 16 bits of the handle tell the characters apart, so adding 100 gives each its
        // own scene object. A handle with low half 3 gets object 103.
        c->sceneObjectHandle = 100 + (h & 0xffff);
        screen_.positions[c->sceneObjectHandle] = {x, 0.0f, z};
        c->setJoined(1);
        return c;
    }
    // Makes the steered party character, by default at the origin facing +z, so enemies with a
    // positive z stand in front of it. Both leaderHandle and playerHandle name it. Flag 0 goes
    // with the control: the reserve character test watches it move from one character to the
    // other.
    BattleChara* leader(float x = 0.0f) {
        BattleChara* c = join(0, x);
        c->setFlag(0);
        c->setFlag(1);
        battle_->leaderHandle = battle_->playerHandle = c->getHandle();
        return c;
    }
    // Posts one command and runs the queue straight away, so its effect can be checked on the next
    // line. Commands that need no operands simply receive zeros.
    void run(std::int32_t kind, std::int32_t a = 0, std::int32_t b = 0) {
        BattleCommandOperands ops;
        ops.op[0] = BattleCommandValue::integer(a);
        ops.op[1] = BattleCommandValue::integer(b);
        battle_->postTimedCommand(kind, 0, ops, false);
        battle_->runTimedCommands();
    }
    // Without a reference and with byName off, only distance, facing and attackers decide. The
    // name rule needs both arguments.
    std::int32_t nearest(std::int32_t searcher, std::int32_t reference = -1, bool byName = false) {
        BattleMain::TargetQuery q;
        q.searcher = searcher;
        q.reference = reference;
        q.preferReferenceName = byName;
        q.lockIt = true;
        return battle_->findNearestTarget(q);
    }
    // As a member it lives until the fixture is destroyed, which is after TearDown, so the pointer
    // given to setBattleServices stays valid while the battle is taken down.
    ScreenServices screen_;
};

TEST_F(BattleTargetsTest, NearestTargetCostsDistanceFacingNameAndAttackers) {
    BattleChara* hero = leader();
    // Equal cost (mirror images): the first in the chain wins.
    BattleChara* left = join(1, -4.0f, 3.0f);
    // Both stand at distance 5, the root of 16 + 9, and equally far to either side of the hero's
    // facing. Only the order of creation separates them.
    BattleChara* right = join(1, 4.0f, 3.0f);
    EXPECT_EQ(nearest(hero->getHandle()), left->getHandle());
    // Straight ahead at 10 beats 80 degrees off at 9 (a bonus of 3 against none).
    left->changeHp(-500);
    // The first pair has to die, or at distance 5 it would take part in the comparisons that
    // follow.
    left->die(-1, false, 0);
    right->changeHp(-500);
    right->die(-1, false, 0);
    // 80 degrees in radians. It puts aside at about (8.86, 1.56), which costs 9, while ahead costs
    // 10 - 3 = 7.
    const float a = 1.3962635f;
    BattleChara* aside = join(1, 9.0f * std::sin(a), 9.0f * std::cos(a));
    BattleChara* ahead = join(1, 0.0f, 10.0f);
    EXPECT_EQ(nearest(hero->getHandle()), ahead->getHandle());
    // Three per character already engaging it (not the searcher's own target).
    BattleChara* mate = join(0, -1.0f);
    // One ally on ahead raises its cost from 7 to 10, which is more than the 9 of aside, so the
    // choice flips.
    mate->setLockTargetHandle(ahead->getHandle());
    EXPECT_EQ(nearest(hero->getHandle()), aside->getHandle());
    // The ally still holds ahead, but as the searcher's own target it is no longer charged for
    // that. At 7 it beats 9 again.
    hero->setLockTargetHandle(ahead->getHandle());
    EXPECT_EQ(nearest(hero->getHandle()), ahead->getHandle());
    hero->setLockTargetHandle(-1);
    mate->setLockTargetHandle(-1);
    // The reference's name takes 1000 off.
    std::snprintf(aside->displayName, sizeof aside->displayName, "wolf");
    std::snprintf(hero->displayName, sizeof hero->displayName, "wolf");
    // The hero is both searcher and reference, so its name is the one compared. Aside falls from 9
    // to -991 and wins; with the name rule off on the next line, 7 against 9 decides again.
    EXPECT_EQ(nearest(hero->getHandle(), hero->getHandle(), true), aside->getHandle());
    EXPECT_EQ(nearest(hero->getHandle(), hero->getHandle(), false), ahead->getHandle());
    // With no searcher there is nobody to measure from, and the answer is no target.
    EXPECT_EQ(nearest(-1), -1);
}

TEST_F(BattleTargetsTest, AnEnemySearcherChoosesAtRandomWhileBothEnemyGroupsLive) {
    BattleChara* hero = leader();
    BattleChara* a = join(1, 1.0f);
    BattleChara* b = join(5, 2.0f);
    BattleChara* c = join(5, 3.0f);
    // Flag 42 holds while groups 1 and 5 both have a living member. It is asserted because the
    // random choice below depends on it.
    ASSERT_TRUE(battle_->flag(42));
    screen_.randomPick = 1;
    EXPECT_EQ(nearest(a->getHandle()), c->getHandle());
    // The draw is made from two candidates, b and c of the opposing group. The hero is not among
    // them, and pick 1 is the second, c.
    EXPECT_EQ(screen_.randomCounts.back(), 2);
    screen_.randomPick = 0;
    EXPECT_EQ(nearest(b->getHandle()), a->getHandle());
    // Seen from group 5 only a is left to draw, so its own companion c is not a candidate.
    EXPECT_EQ(screen_.randomCounts.back(), 1);
    // One group gone: the first live, selectable party or neutral character.
    a->changeHp(-500);
    a->die(-1, false, 0);
    EXPECT_FALSE(battle_->flag(42));
    // With group 1 gone no draw is needed, and the hero is the only party member to choose.
    EXPECT_EQ(battle_->chooseTarget(b->getHandle()), hero->getHandle());
}

TEST_F(BattleTargetsTest, ScreenOrderWrapsAndFallsBackToOffScreenBearings) {
    BattleChara* hero = leader();
    BattleChara* e1 = join(1, -3.0f, 5.0f);
    BattleChara* e2 = join(5, 0.0f, 5.0f);
    BattleChara* e3 = join(1, 3.0f, 5.0f);
    screen_.screenX[e1->sceneObjectHandle] = 100.0f;
    screen_.screenX[e2->sceneObjectHandle] = 400.0f;
    screen_.screenX[e3->sceneObjectHandle] = 700.0f;
    BattleMain::ScreenTargetQuery q;
    // One bit for each group number. The hero's group 0 is left out, so the asker can never be its
    // own result.
    q.groupMask = (1u << 1) | (1u << 5);
    q.asker = hero->getHandle();
    q.current = e2->getHandle();
    struct Case {
        std::int32_t current, direction, expected;
    };
    // Direction 3 goes towards a larger screen x and direction 1 towards a smaller one. From 700 a
    // step right wraps to 100, and from 100 a step left wraps to 700. Without a current target,
    // direction 3 answers the right end, and direction 2 finds nothing.
    const Case cases[] = {
        {e2->getHandle(), 3, e3->getHandle()}, {e2->getHandle(), 1, e1->getHandle()},
        {e3->getHandle(), 3, e1->getHandle()}, {e1->getHandle(), 1, e3->getHandle()},
        {-1, 3, e3->getHandle()},              {e3->getHandle(), 2, -1},
    };
    for (const Case& c : cases) {
        q.current = c.current;
        q.direction = c.direction;
        EXPECT_EQ(battle_->findScreenTarget(q), c.expected) << c.current << " " << c.direction;
    }
    // Nothing on screen: ranked by bearing, from the view's left to its right.
    screen_.screenX.clear();
    q.current = -1;
    // The bearings of e1, e2 and e3 are about -31, 0 and 31 degrees. With no current target,
    // direction 1 takes the left end and direction 3 the right, just as on screen.
    q.direction = 1;
    EXPECT_EQ(battle_->findScreenTarget(q), e1->getHandle());
    q.direction = 3;
    EXPECT_EQ(battle_->findScreenTarget(q), e3->getHandle());
    // The commands: 43 forward with the cursor sound, 42 back.
    screen_.screenX[e1->sceneObjectHandle] = 100.0f;
    screen_.screenX[e2->sceneObjectHandle] = 400.0f;
    screen_.screenX[e3->sceneObjectHandle] = 700.0f;
    battle_->setTarget(e2->getHandle(), false, true, false);
    run(43);
    EXPECT_EQ(battle_->targetHandle, e3->getHandle());
    EXPECT_EQ(screen_.cursorSounds, 1);
    run(42);
    EXPECT_EQ(battle_->targetHandle, e2->getHandle());
    // The stepped forms answer the switch kind, or 1 while the step is guarded.
    battle_->targetSwitchKind = 5;
    EXPECT_EQ(battle_->stepScreenEnemy(true), 5);
    battle_->targetSwitchKind = 0;
    run(45);
    EXPECT_EQ(battle_->targetHandle, e3->getHandle());
    // Flag 35 makes the step guard hold, so the answer is 1 and not the switch kind, which is 0 at
    // this point.
    battle_->setFlag(35, true);
    EXPECT_EQ(battle_->stepScreenEnemy(false), 1);
}

TEST_F(BattleTargetsTest, NextTargetAndTheLockOnCycle) {
    BattleChara* hero = leader();
    BattleChara* ally = join(2, 1.0f);
    BattleChara* only = join(1, 2.0f);
    BattleChara* hiddenOne = join(5, 3.0f);
    hiddenOne->clearFlag(79);  // not shown
    // The only shown enemy is reached from every start, in both directions. From itself the search
    // goes round the chain and comes back, passing the hero, the group 2 character and the hidden
    // one.
    for (std::int32_t from : {hero->getHandle(), ally->getHandle(), only->getHandle(), hiddenOne->getHandle()}) {
        EXPECT_EQ(battle_->nextTarget(from, false), only->getHandle()) << from;
        EXPECT_EQ(battle_->nextTarget(from, true), only->getHandle()) << from;
    }
    // No start at all answers the player. The Augur menu relies on this when the leader has no
    // target.
    EXPECT_EQ(battle_->nextTarget(-1, false), hero->getHandle());
    // The low half still names the slot of only, but the upper half is changed. Such a stale
    // handle finds nobody, where -1 would have found the player.
    EXPECT_EQ(battle_->nextTarget((only->getHandle() & 0xffff) | 0x7f0000, false), -1);
    BattleChara* second = join(5, 4.0f);
    // With two shown enemies, next and previous both lead to the other one, so operands 0, 1 and 2
    // each move the lock across.
    battle_->lockedTargetHandle = only->getHandle();
    run(50, 0);
    EXPECT_EQ(battle_->lockedTargetHandle, second->getHandle());
    run(50, 1);
    EXPECT_EQ(battle_->lockedTargetHandle, only->getHandle());
    run(50, 2);
    EXPECT_EQ(battle_->lockedTargetHandle, second->getHandle());
}

TEST_F(BattleTargetsTest, RetargetAndCycleFollowTheLeadersHostility) {
    BattleChara* hero = leader();
    BattleChara* ally = join(0, 1.0f);
    BattleChara* near = join(1, 0.0f, 2.0f);
    BattleChara* far = join(1, 0.0f, 8.0f);
    // No target yet: the nearest in front becomes it, and the leader is given it.
    run(39, 0, 0);
    EXPECT_EQ(battle_->targetHandle, near->getHandle());
    EXPECT_EQ(hero->getLockTarget(), near->getHandle());
    EXPECT_TRUE(battle_->flag(30));
    // A hostile target is kept.
    battle_->setFlag(30, false);
    run(39, 0, 0);
    EXPECT_EQ(battle_->targetHandle, near->getHandle());
    EXPECT_TRUE(battle_->flag(30));
    // Lost: the first party position's member (none here), or the leader with the second flag.
    run(39, 1, 1);
    EXPECT_EQ(battle_->targetHandle, hero->getHandle());
    // Cycling steps through hostile characters only, wrapping round the chain.
    battle_->setTarget(near->getHandle(), false, true, false);
    run(41);
    EXPECT_EQ(battle_->targetHandle, far->getHandle());
    run(41);
    EXPECT_EQ(battle_->targetHandle, near->getHandle());
    run(40);
    EXPECT_EQ(battle_->targetHandle, far->getHandle());
    // Without this flag, command 40 would step from far back to near.
    battle_->setFlag(54, true);  // the player is blocked
    run(40);
    EXPECT_EQ(battle_->targetHandle, far->getHandle());
    (void)ally;
}

TEST_F(BattleTargetsTest, AGoneTargetFallsBackAndADeathTurnsTheCameraLater) {
    BattleChara* hero = leader();
    BattleChara* a = join(1, 0.0f, 2.0f);
    BattleChara* b = join(1, 0.0f, 6.0f);
    battle_->setTarget(a->getHandle(), false, true, false);
    a->changeHp(-500);
    a->die(hero->getHandle(), false, 0);
    EXPECT_EQ(battle_->targetHandle, b->getHandle());
    // Asserted because the next two lines follow the list's last entry, which an empty list does
    // not have.
    ASSERT_NE(battle_->immediateCommands.first, nullptr);
    EXPECT_EQ(battle_->immediateCommands.last->kind, 64);
    EXPECT_EQ(battle_->immediateCommands.last->dueTimeMs, 500);  // the leader stands idle
    // The list is emptied here, so that a count of 0 further down proves that onTargetHidden()
    // queued nothing of its own.
    BattleMain::freeCommandList(battle_->immediateCommands);
    // One that is no longer shown is let go without a camera turn; still shown, it stays.
    BattleChara* c = join(1, 0.0f, 9.0f);
    battle_->onTargetHidden(b->getHandle());
    EXPECT_EQ(battle_->targetHandle, b->getHandle());
    b->clearFlag(79);
    battle_->onTargetHidden(b->getHandle());
    EXPECT_EQ(battle_->targetHandle, c->getHandle());
    EXPECT_EQ(battle_->immediateCommands.count, 0);
    // Shown again, b can serve as target once more. With c taken out of the battle it is also the
    // last enemy, so its death leaves no hostile target to move to.
    b->setFlag(79);
    battle_->setTarget(b->getHandle(), false, true, false);
    c->setJoined(0);
    // The last one: the leader itself, which holds nothing.
    b->changeHp(-500);
    b->die(hero->getHandle(), false, 0);
    EXPECT_EQ(battle_->targetHandle, hero->getHandle());
    // Only the battle's target moves to the leader. The leader's own lock still names the dead b,
    // and it is not counted as held by itself.
    EXPECT_EQ(hero->getLockTarget(), b->getHandle());
    EXPECT_EQ(hero->heldByCount, 0);
}

TEST_F(BattleTargetsTest, AReserveCharacterThatDiesGivesControlBackToThePlayer) {
    BattleChara* hero = leader();
    BattleChara* mate = join(0, 1.0f);
    join(1, 0.0f, 5.0f);
    battle_->uiSwitchState = 5;
    run(27, mate->getHandle());
    EXPECT_EQ(battle_->leaderHandle, mate->getHandle());
    EXPECT_EQ(battle_->reserveHandle, mate->getHandle());
    EXPECT_NE(mate->testFlag(0), 0);
    // Control is exclusive: the new leader gains flag 0 and the old one loses it in the same
    // command.
    EXPECT_EQ(hero->testFlag(0), 0);
    EXPECT_EQ(screen_.uiSounds.back(), 6);
    // The 12 bytes of command 28 go to the reserve character.
    BattleCommandOperands ops;
    // Each word is stored low byte first, so 0x04030201 becomes 1, 2, 3, 4 and the third word ends
    // in 12. The fourth word lies beyond the 12 bytes.
    ops.op[0] = BattleCommandValue::words(0x04030201, 0x08070605, 0x0c0b0a09, 0);
    battle_->postTimedCommand(28, 0, ops, false);
    battle_->runTimedCommands();
    EXPECT_EQ(mate->reserveValue[0], 1);
    EXPECT_EQ(mate->reserveValue[11], 12);
    mate->changeHp(-500);
    // The hit points are at 0, but die() is not called. The notice alone has to give control back
    // and clear reserveHandle.
    battle_->onTargetGone(mate->getHandle(), true, true);
    EXPECT_EQ(battle_->leaderHandle, hero->getHandle());
    EXPECT_EQ(battle_->reserveHandle, -1);
    EXPECT_NE(hero->testFlag(0), 0);
    EXPECT_EQ(mate->testFlag(0), 0);
    // The leader-switch list: open once, closing switches back.
    screen_.uiSounds.clear();
    run(25, 1);
    // The list is already open, so the repeat does nothing. The sound list at the end shows it: 5
    // for opening appears once, followed by 6 for the switch and 8 for closing.
    run(25, 1);
    EXPECT_TRUE(battle_->flag(20));
    run(27, mate->getHandle());
    EXPECT_EQ(battle_->leaderHandle, mate->getHandle());
    run(29);
    EXPECT_FALSE(battle_->flag(20));
    EXPECT_EQ(battle_->leaderHandle, hero->getHandle());
    EXPECT_EQ(screen_.uiSounds, (std::vector<std::int32_t>{5, 6, 8}));
}

TEST_F(BattleTargetsTest, TheStepGuardHoldsOnlyWhileHeldOrInUiMode3) {
    reports();
    // Each event sets the UI mode that the guard looks at, and none of these modes may hold the
    // step or write a report.
    for (std::int32_t mode : {0, 1, 2, 4, 5, 6, 10, 17}) {
        battle_->uiManager->sendEvent(mode, true);
        EXPECT_FALSE(battle_->isStepGuarded()) << mode;
    }
    EXPECT_EQ(reports().find("意図しないステップ"), std::string::npos);
    battle_->uiManager->sendEvent(3, true);
    EXPECT_TRUE(battle_->isStepGuarded());
    EXPECT_NE(reports().find("意図しないステップから処理しようとしたので無視します"), std::string::npos);
    // While the guard holds, leaderCancel() is refused with 0. The last line gets 1 from the same
    // call once the guard is gone.
    EXPECT_EQ(battle_->leaderCancel(), 0);
    // Mode 3 has to be left first, so that flag 35 alone is seen to hold the guard.
    battle_->uiManager->sendEvent(0, true);
    battle_->setFlag(35, true);
    EXPECT_TRUE(battle_->isStepGuarded());
    battle_->setFlag(35, false);
    EXPECT_EQ(battle_->leaderCancel(), 1);
}

TEST_F(BattleTargetsTest, CharacterQueriesByMode) {
    BattleChara* hero = leader();
    // The party indices run against the order of creation, hero 1 and mate 0, so the ordering
    // check at the end can tell the two apart.
    hero->setPartySlot(1);
    BattleChara* mate = join(0, 1.0f);
    mate->setPartySlot(0);
    BattleChara* e1 = join(1, 2.0f);
    BattleChara* e2 = join(5, 3.0f);
    BattleChara* down = join(1, 4.0f);
    down->changeHp(-500);
    down->die(-1, false, 0);
    BattleChara* odd = join(7, 5.0f);
    e1->setLockTargetHandle(hero->getHandle());
    e2->setLockTargetHandle(mate->getHandle());
    // The lock of e2 is on mate and only its action is aimed at the hero. Query 2 reads locks and
    // finds e1 alone, while query 3 also counts action targets and finds both.
    e2->setActionTarget(hero->getHandle());
    struct Case {
        std::int32_t query;
        BattleChara* source;
        std::vector<std::int32_t> expected;
    };
    const Case cases[] = {
        {0, hero, {e1->getHandle(), e2->getHandle()}},  // group 7 is no foe of the party
        {1, hero, {down->getHandle()}},
        {2, hero, {e1->getHandle()}},
        {3, hero, {e1->getHandle(), e2->getHandle()}},
        {5, hero, {odd->getHandle()}},
        {5, e1, {e2->getHandle(), down->getHandle()}},
        {4, e1, {hero->getHandle()}},
        {9, hero, {}},
    };
    for (const Case& c : cases) {
        std::int32_t out[kBattleObjectCount];
        const std::int32_t n = battle_->queryCharacters(c.query, c.source->getHandle(), out, kBattleObjectCount);
        EXPECT_EQ(std::vector<std::int32_t>(out, out + n), c.expected) << c.query;
        // A null buffer with no room still answers the full count, so a caller can ask for the
        // size first.
        EXPECT_EQ(battle_->queryCharacters(c.query, c.source->getHandle(), nullptr, 0), n) << c.query;
    }
    std::int32_t two[1];
    // Two characters match but there is room for one. With a real buffer the answer is the number
    // written, not the number found.
    EXPECT_EQ(battle_->queryCharacters(0, hero->getHandle(), two, 1), 1);
    // Those targeting a character come in character order: the party by party index.
    e1->setLockTargetHandle(-1);
    e2->setLockTargetHandle(-1);
    hero->setLockTargetHandle(e1->getHandle());
    mate->setLockTargetHandle(e1->getHandle());
    std::int32_t out[kBattleObjectCount];
    ASSERT_EQ(battle_->queryCharacters(2, e1->getHandle(), out, kBattleObjectCount), 2);
    EXPECT_EQ(out[0], mate->getHandle());
    EXPECT_EQ(out[1], hero->getHandle());
    const std::int32_t stale = (e2->getHandle() & 0xffff) | 0x7f0000;
    // A handle that no longer resolves sorts after a living character.
    EXPECT_EQ(battle_->compareCharaOrder(stale, hero->getHandle()), 1);
    EXPECT_EQ(battle_->compareCharaOrder(hero->getHandle(), e1->getHandle()), 1);  // index 1 after an enemy's -65536
}

TEST_F(BattleTargetsTest, InterruptionsByStepAndBits) {
    struct Case {
        std::int32_t step;
        std::int32_t bit;  // set for the case, -1 none
        bool menu;
        bool expected;
    };
    // Some bits depend on who asks. Bit 58 stops a menu but lets other callers through, and bit 25
    // does the reverse.
    const Case cases[] = {
        {4, -1, false, true}, {0, -1, true, true},  {6, -1, false, true},  {7, -1, true, true},
        {8, -1, false, true}, {27, -1, true, true}, {3, -1, false, false}, {15, -1, true, false},
        {4, 26, false, false}, {4, 35, true, false}, {4, 71, false, false}, {4, 58, true, false},
        {4, 58, false, true},  {4, 62, true, false}, {4, 25, false, false}, {4, 25, true, true},
    };
    for (const Case& c : cases) {
        battle_->setStep(c.step, true);
        if (c.bit >= 0) battle_->setFlag(c.bit, true);
        EXPECT_EQ(battle_->canInterrupt(c.menu), c.expected) << "step " << c.step << " bit " << c.bit << " menu " << c.menu;
        // Taken back so that the bit cannot block the rows after it.
        if (c.bit >= 0) battle_->setFlag(c.bit, false);
    }
    // The cinematic battle's step: while its control runs a clip.
    battle_->setStep(20, true);
    ASSERT_NE(battle_->cinematicControl, nullptr);
    EXPECT_TRUE(battle_->canInterrupt(false));
}

TEST_F(BattleTargetsTest, TheProtectedCharacterFallsAtItsThreshold) {
    BattleChara* guarded = leader();
    battle_->protectedHandle = guarded->getHandle();
    BattleChara* other = join(0, 1.0f);
    struct Case {
        std::int32_t kind, threshold, hp, maxHp;
        std::int32_t handle;  // 0 the guarded one, 1 the other
        std::int32_t expected;
        bool fallen;
    };
    // A kind 2 rule compares the remaining percentage with the threshold. At 31 of 100 against 30
    // the answer is 31 and nothing falls; at exactly 30 it is 0 and the character has fallen. Kind
    // 3 answers 1 even at 10 of 100.
    const Case cases[] = {
        {-1, 0, 100, 100, 0, -2, false},  // no rule
        {3, 30, 10, 100, 0, 1, false},    {2, 30, 31, 100, 1, -2, false},
        {2, 30, 31, 100, 0, 31, false},   {2, 30, 30, 100, 0, 0, true},
        {2, 0, 5, 100, 0, 5, false},      {2, 0, 0, 100, 0, 0, true},
        {2, 30, 0, 0, 0, 0, true},  // a maximum of 0 stands at 0 %
    };
    for (const Case& c : cases) {
        // A row that ends in a fall leaves both flags set and the mark at 0, so all three are
        // reset before each row.
        battle_->setFlag(45, false);
        battle_->setFlag(18, false);
        battle_->resultMark = -1;
        screen_.ruleKind = c.kind;
        screen_.ruleThreshold = c.threshold;
        // Written directly to the fields and not through the setters, so the row's numbers reach
        // the check as they stand, including a maximum of 0.
        guarded->maxHp = c.maxHp;
        guarded->hp = c.hp;
        // Asked about any character but the protected one, the check answers the protected handle.
        // That handle is known only at run time, so it replaces the -2 in the row for the other
        // character.
        const std::int32_t expected = c.handle == 1 && c.expected == -2 ? guarded->getHandle() : c.expected;
        EXPECT_EQ(battle_->checkProtectedCharacter(c.handle == 0 ? guarded->getHandle() : other->getHandle()), expected)
            << c.kind << " " << c.threshold << " " << c.hp << "/" << c.maxHp;
        EXPECT_EQ(battle_->flag(45), c.fallen);
        EXPECT_EQ(battle_->flag(18), c.fallen);
        EXPECT_EQ(battle_->resultMark, c.fallen ? 0 : -1);
    }
}

TEST_F(BattleTargetsTest, AFifthScriptVectorIsReportedAndFourKept) {
    reports();
    for (int i = 0; i < 5; ++i) battle_->pushScriptVector(Vector(float(i), 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(battle_->scriptVectorCount, 4);
    // The x values count from 0, so the last one kept is 3. The fifth vector, with x = 4, is
    // dropped and overwrites nothing.
    EXPECT_FLOAT_EQ(battle_->scriptVectors[3].x, 3.0f);
    EXPECT_NE(reports().find("バトルスクリプトからのネイティブコールベクトル引数がオーバーフロー"), std::string::npos);
    battle_->clearScriptVectors();
    EXPECT_EQ(battle_->scriptVectorCount, 0);
}

TEST_F(BattleTargetsTest, TheAugurMenuOpensOnTheFocusUnlessTheBattleIsHeld) {
    BattleChara* hero = leader();
    BattleChara* a = join(1, 0.0f, 2.0f);
    BattleChara* b = join(5, 0.0f, 4.0f);
    battle_->setFocusCharacter(b->getHandle());
    // Set before the command, so that the menu must stay closed although there is a focus to open
    // on.
    battle_->setFlag(35, true);  // the pause menu holds the battle
    run(48);
    EXPECT_EQ(battle_->lockedTargetHandle, -1);
    EXPECT_FALSE(battle_->augurPaused);
    battle_->setFlag(35, false);
    run(48);
    EXPECT_EQ(battle_->lockedTargetHandle, b->getHandle());
    EXPECT_TRUE(battle_->augurPaused);
    EXPECT_TRUE(battle_->augurArrows);
    EXPECT_EQ(battle_->uiManager->recentEvent(0), 2);
    run(49);
    EXPECT_EQ(battle_->lockedTargetHandle, -1);
    EXPECT_FALSE(battle_->augurPaused);
    // Opening sent event 2 and closing sends 17. TheStepGuardHoldsOnlyWhileHeldOrInUiMode3 shows
    // that neither mode guards the step.
    EXPECT_EQ(battle_->uiManager->recentEvent(0), 17);
    // Without a focus: the next enemy after the leader's target; alone, no arrows.
    battle_->setFocusCharacter(-1);
    b->setJoined(0);
    hero->setLockTargetHandle(-1);
    run(48);
    EXPECT_EQ(battle_->lockedTargetHandle, hero->getHandle());  // from no target: the player
    run(49);
    // The search for the enemy after a goes round the chain and ends at a again. With nothing else
    // to move to, the arrows stay off.
    hero->setLockTargetHandle(a->getHandle());
    run(48);
    EXPECT_EQ(battle_->lockedTargetHandle, a->getHandle());
    EXPECT_FALSE(battle_->augurArrows);
}

}  // namespace
}  // namespace vireo::battle::test
