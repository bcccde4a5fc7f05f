// The battle's cast: party slots and counters, deaths that decide (or do not decide) the
// battle, revivals, group changes, removal with its busy rule, release of one character or of
// all, hidden characters appearing, part revival, the stand-by hand-over, aggressive actions,
// and death handling from a script-like thread while the battle runs.
#include <app/common/battle/ai/BattleAggressiveAction.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleCommand.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <gtest/gtest.h>
#include <util/lib_gf/PlayLog.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <thread>
#include <vector>

#include "../BattleFixture.h"

namespace vireo::battle::test {
namespace {

// Answers the battle's scene and stage questions from plain data that a test sets, so results that
// depend on positions can be worked out by hand. The rest of the behaviour, such as the records of
// events and counters that the tests read, comes from RecordingServices.
class PlacedServices : public RecordingServices {
public:
    bool sceneMatrix(std::int32_t object, std::int32_t, Varn::Kiva::Engine::Math::Matrix44* out) override {
        const auto at = positions.find(object);
        // An object without an entry has no matrix, and the caller's output stays untouched in
        // that case.
        if (at == positions.end()) return false;
        // No rotation is ever given, so an object's forward row is (0, 0, 1). The last check of
        // placement rule 15 rests on that.
        out->setIdentity();
        out->setTranslation(Varn::Kiva::Engine::Math::Vector(at->second[0], at->second[1], at->second[2], 1.0f));
        return true;
    }
    // The stage's area volume as an upright cylinder of volumeRadius round the origin.
    Varn::Kiva::Engine::Math::Vector clampToStageVolume(std::int32_t, const Varn::Kiva::Engine::Math::Vector& p,
                                                        float margin) override {
        const float d = std::sqrt(p.x * p.x + p.z * p.z);
        // Without the floor at 0, a margin wider than the volume would make the limit negative and
        // throw the point to the opposite side of the axis. With radius 11 and margin 0.5 the
        // limit is 10.5.
        const float limit = std::max(0.0f, volumeRadius - margin);
        if (d <= limit) return p;
        // Scaling x and z together keeps the direction from the axis, and y stays as given: (20,
        // 1, 0) with limit 10.5 has k = 0.525 and becomes (10.5, 1, 0). The threshold keeps a
        // vanishing distance out of the division.
        const float k = d > 1e-12f ? limit / d : 0.0f;
        return Varn::Kiva::Engine::Math::Vector(p.x * k, p.y, p.z * k, p.w);
    }
    // Keyed by the scene object's handle, which make() derives from the character's handle; the
    // two are not interchangeable.
    std::map<std::int32_t, std::array<float, 3>> positions;
    // At 0 the volume has no width, so clamping moves any point onto the axis. A test that places
    // characters in the stage has to set it first.
    float volumeRadius = 0.0f;
};

// Puts the battle straight into step 4 with bit 5 set, skipping the start sequence, so a test can
// call single battle functions and run queued commands by hand without running frames.
class BattleCastTest : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        // Comes after the base set-up so that placed_ is the services object in force during the
        // test body.
        setBattleServices(&placed_);
        battle_->setStep(4, true);
        battle_->setFlag(5, true);
    }
    // A character of a group that joins the battle (and so is counted alive).
    BattleChara* join(std::int32_t group, float x = 0.0f) {
        // Joining is what moves the alive counters. The entry counters and party slots move
        // through countNewChara, which this helper does not call, so a test that checks those has
        // to call it as well.
        BattleChara* c = make(group, x);
        c->setJoined(1);
        return c;
    }
    // Makes a character with 500 of 500 HP standing on the x axis. It has not joined, so
    // enemyAlive and its relatives do not count it yet.
    BattleChara* make(std::int32_t group, float x = 0.0f) {
        const std::int32_t h = battle_->createBattleChara();
        BattleChara* c = BattleMain::getBattleChara(h);
        c->setGroup(group);
        c->setMaxHp(500);
        c->setHp(500);
        // The scene handle is the low 16 bits of the character's handle plus 100, so a handle of
        // 0x10003 gives 103. A later character with the same low bits gets the same scene handle
        // and overwrites the old position.
        c->sceneObjectHandle = 100 + (h & 0xffff);
        placed_.positions[c->sceneObjectHandle] = {x, 0.0f, 0.0f};
        return c;
    }
    // Posts one command with no delay and runs the timed queue at once, without a frame. Other
    // commands that are due in that queue run in the same call, and the second operand is passed
    // as 0 when the caller gives none.
    void run(std::int32_t kind, std::int32_t a, std::int32_t b = 0) {
        BattleCommandOperands ops;
        ops.op[0] = BattleCommandValue::integer(a);
        ops.op[1] = BattleCommandValue::integer(b);
        battle_->postTimedCommand(kind, 0, ops, false);
        battle_->runTimedCommands();
    }
    // Counts the waiting commands of one kind whose first operand is the given handle. It looks in
    // the immediate queue too, because a command posted there waits until moveImmediateCommands
    // passes it on; deferred commands are not searched.
    std::int32_t queued(std::int32_t kind, std::int32_t handle) {
        std::int32_t n = 0;
        for (BattleCommandList* q : {&battle_->timedCommands, &battle_->immediateCommands})
            for (BattleCommand* c = q->first; c != nullptr; c = c->next)
                if (c->kind == kind && c->operands[0].asInt() == handle) ++n;
        return n;
    }
    // A member of the fixture, so it survives the TearDown and SetUp pairs inside the looping
    // tests. Its records and counters carry over from case to case unless the loop resets them.
    PlacedServices placed_;
};

using BattleCastDeathTest = BattleCastTest;

// A whole battle from its set-up, with the characters of the cast test.
class BattleCastFightTest : public BattleCastTest {
protected:
    void SetUp() override {
        // Calls the base set-up directly and leaves out that of BattleCastTest, because step 4
        // must be reached by startFight and the frames after it, not forced beforehand.
        BattleTest::SetUp();
        placed_.scenes.insert(42);  // the scene startFight asks for
        setBattleServices(&placed_);
    }
};

// The party slot indexes partyHandles and the first three member words, while the standing
// position indexes the next three. Here a, with slot 1 and position 0, lands in words 1 and 3, and
// b, with slot 0 and position 2, lands in words 0 and 5.
TEST_F(BattleCastTest, NewCharactersAreCountedIntoTheirPartySlotsAndEntryCounters) {
    BattleChara* a = make(0);
    a->setPartySlot(1);
    a->setStandingPosition(0, true);
    BattleChara* b = make(0);
    b->setPartySlot(0);
    b->setStandingPosition(2, true);
    battle_->countNewChara(a->getHandle(), 0);
    battle_->countNewChara(b->getHandle(), 0);
    EXPECT_EQ(battle_->partyHandles[1], a->getHandle());
    EXPECT_EQ(battle_->memberSlots[1], a->getHandle());
    EXPECT_EQ(battle_->partyHandles[0], b->getHandle());
    EXPECT_EQ(battle_->memberSlots[3], a->getHandle());
    EXPECT_EQ(battle_->memberSlots[5], b->getHandle());
    EXPECT_EQ(battle_->partySlotCount(), 2);
    // The answer is a, which stands at position 0, although b holds party slot 0.
    EXPECT_EQ(battle_->getFirstSlotMember(true), a->getHandle());
    // A party index from the entry outside 0..2 names no slot: reported, the slots untouched.
    BattleChara* stray = make(0);
    stray->setPartySlot(5);
    stray->setStandingPosition(1, true);
    // Drops what was reported so far, so that the search after the call sees only the text of that
    // call. Other tests use a bare reports() the same way.
    reports();
    battle_->countNewChara(stray->getHandle(), 0);
    EXPECT_NE(reports().find("party index 5"), std::string::npos);
    EXPECT_EQ(battle_->partySlotCount(), 2);
    EXPECT_EQ(battle_->partyHandles[2], -1);
    // The stray has a valid standing position of 1, which would be word 4. The bad party index
    // keeps it from being entered there too.
    EXPECT_EQ(battle_->memberSlots[4], -1);
    struct Case {
        std::int32_t group;
        std::int32_t enemies, neutrals;
    };
    // The expected numbers are running totals over one battle, so the order of the rows matters.
    // Groups 1, 5 and 7 raise the enemy count to 3, group 2 raises the neutral count to 1, and
    // groups 6 and 3 change neither.
    for (const Case& c : {Case{1, 1, 0}, Case{5, 2, 0}, Case{7, 3, 0}, Case{2, 3, 1}, Case{6, 3, 1}, Case{3, 3, 1}}) {
        battle_->countNewChara(make(c.group)->getHandle(), c.group);
        EXPECT_EQ(battle_->enemyEntryCount, c.enemies) << c.group;
        EXPECT_EQ(battle_->neutralEntryCount, c.neutrals) << c.group;
    }
}

// The alias gives the same fixture a suite name ending in DeathTest, which googletest runs ahead
// of the other suites. The statements inside EXPECT_DEATH run in a child process, so the battle of
// this process is unchanged after each of them.
TEST_F(BattleCastDeathTest, AnOccupiedSlotOrAFourthMemberStops) {
    BattleChara* a = make(0);
    a->setStandingPosition(0, true);
    battle_->registerPartyMember(0, a->getHandle(), true);
    EXPECT_DEATH(battle_->registerPartyMember(0, a->getHandle(), true), "already holds");
    // The count byte is set by hand because the limit is checked against it; three real members
    // are not needed to reach the stop.
    battle_->stateBytes[BattleMain::kPartySlotCountByte] = 3;
    EXPECT_DEATH(battle_->countNewChara(make(0)->getHandle(), 0), "a fourth party member");
}

// Runs one death per row on a fresh battle. The outcome and the pair of winner and last hit are
// checked apart, because some rows set one without the other: a win after a counted kill has
// result 1 with both handles still -1.
TEST_F(BattleCastTest, DeathsDecideTheBattleOnlyWhenNothingIsLeftToFight) {
    struct Case {
        const char* what;
        bool hidden, countedFirst, decidedAlready, playerDies, killerNeutral;
        std::int32_t result;   // battleResult afterwards
        bool winnerSet;        // winnerHandle and lastHitHandle recorded
    };
    // The hidden row ends with no living enemy and still leaves result 0, since hiddenCount is 1.
    // The row that is already decided keeps result 0 because bit 26 stands before the death, yet
    // the winner and the last hit are still recorded.
    const Case cases[] = {
        {"the last enemy dies", false, false, false, false, false, 1, true},
        {"a hidden reinforcement waits", true, false, false, false, false, 0, false},
        // Only the winner waits on it: no enemy is left, so the battle is decided all the same.
        {"a counted kill came first", false, true, false, false, false, 1, false},
        {"the battle is decided already", false, false, true, false, false, 0, true},
        {"the player dies to an enemy", false, false, false, true, false, 0, true},
        {"the player dies to a neutral", false, false, false, true, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BattleChara* hero = join(0);
        hero->setFlag(1);  // the player mark
        battle_->playerHandle = battle_->leaderHandle = hero->getHandle();
        BattleChara* neutral = join(2, 3.0f);
        BattleChara* enemy = join(1, 1.0f);
        BattleChara* first = nullptr;
        if (c.countedFirst) {
            first = join(5, 2.0f);
            first->setMark(BattleChara::kMarkCountedKill, true);
        }
        if (c.hidden) battle_->hiddenCount = 1;
        if (c.decidedAlready) battle_->setFlag(26, true);
        // The extra character of group 5 counts as an enemy, hence 2. Bit 42 needs a living member
        // in group 1 and in group 5 at once, so it is set just in the row that has both.
        EXPECT_EQ(battle_->enemyAlive(), c.countedFirst ? 2 : 1);
        EXPECT_EQ(battle_->flag(42), c.countedFirst);
        if (first != nullptr) {
            // Dies before the main enemy, which is still alive at this point, so the battle stays
            // open. The death raises countedKills and empties group 5, which clears bit 42.
            first->die(hero->getHandle(), false, 0);
            EXPECT_EQ(battle_->countedKills, 1);
            EXPECT_FALSE(battle_->flag(42));
        }
        // The play log's table outlives the battle and keeps its count over the cases, so the
        // checks compare with the value from before the death.
        const std::int32_t deadBefore = PlayLogParamTable::instance().findOrAdd("battle.dead").getInt();
        if (c.playerDies) {
            hero->die(c.killerNeutral ? neutral->getHandle() : enemy->getHandle(), false, 0);
            EXPECT_EQ(battle_->partyDead, 1);
            EXPECT_EQ(battle_->partyAlive, 0);
            EXPECT_EQ(PlayLogParamTable::instance().findOrAdd("battle.dead").getInt(), deadBefore + 1);
            // When an enemy kills the player, the winner recorded is the player's own handle. A
            // neutral killer is recorded under its own handle. The last hit names the player in
            // both cases, and battleResult stays 0.
            EXPECT_EQ(battle_->winnerHandle, c.killerNeutral ? neutral->getHandle() : hero->getHandle());
            EXPECT_EQ(battle_->lastHitHandle, hero->getHandle());
        } else {
            enemy->die(hero->getHandle(), false, 0);
            EXPECT_EQ(battle_->enemyAlive(), 0);
            EXPECT_EQ(battle_->winnerHandle, c.winnerSet ? hero->getHandle() : -1);
            EXPECT_EQ(battle_->lastHitHandle, c.winnerSet ? enemy->getHandle() : -1);
            EXPECT_EQ(PlayLogParamTable::instance().findOrAdd("battle.dead").getInt(), deadBefore);
        }
        EXPECT_EQ(battle_->battleResult, c.result);
        // Gives the next row a new battle; the pointers from this row are dead after it. The loop
        // ends with a SetUp because googletest calls TearDown once more after the body.
        TearDown();
        SetUp();
    }
}

// Follows a win through the step machine: the death settles the result, and a single frame later
// the battle has moved from step 4 to step 15 with bit 26 set.
TEST_F(BattleCastFightTest, ADecidedBattleReachesTheResultSteps) {
    startFight();
    BattleChara* hero = join(0);
    battle_->leaderHandle = battle_->playerHandle = hero->getHandle();
    BattleChara* enemy = join(1, 2.0f);
    frames(2);
    EXPECT_EQ(step(), 4);
    enemy->die(hero->getHandle(), false, 0);
    frame();
    EXPECT_EQ(step(), 15);
    EXPECT_TRUE(battle_->flag(26));
    EXPECT_EQ(battle_->battleResult, 1);
    EXPECT_EQ(battle_->winnerHandle, hero->getHandle());
}

// No one dies by a call of the test here. Bit 66 or 67 is set while the fight runs, and the next
// frame has to find it, name the result and move to step 15.
TEST_F(BattleCastFightTest, TheStepMachineDecidesFromTheCastWithoutANamedOutcome) {
    struct Case {
        std::int32_t bit;     // set while the fight runs
        std::int32_t result;  // battleResult at the decided step
    };
    for (const Case& c : {Case{66, 1}, Case{67, 2}}) {
        SCOPED_TRACE(c.bit);
        startFight();
        BattleChara* hero = join(0);
        battle_->leaderHandle = battle_->playerHandle = hero->getHandle();
        BattleChara* enemy = join(1, 2.0f);
        frames(2);
        ASSERT_EQ(step(), 4);
        reports();
        battle_->setFlag(c.bit, true);
        frame();
        EXPECT_EQ(step(), 15);
        EXPECT_EQ(battle_->battleResult, c.result);
        EXPECT_TRUE(battle_->flag(26));
        EXPECT_TRUE(battle_->flag(46));
        // Bit 66 wins by killing the enemy, whereas bit 67 loses and leaves it alive but frozen,
        // so the two marks never appear on the same row.
        EXPECT_EQ(enemy->isDead(), c.bit == 66);
        EXPECT_EQ(enemy->hasMark(BattleChara::kMarkFrozen), c.result == 2);
        EXPECT_EQ(placed_.denyCounter, 1);
        TearDown();
        SetUp();
        // The recorder is not rebuilt by SetUp. Without this reset the second case would read 2
        // where it expects 1.
        placed_.denyCounter = 0;
    }
}

TEST_F(BattleCastFightTest, EventPhasesSwitchTheCameraByKindAndTellTheScriptsAfterTheLock) {
    struct Case {
        std::int32_t kind;
        std::int32_t mode;  // the camera mode during the phase
    };
    for (const Case& c : {Case{5, 4}, Case{3, 2}}) {
        SCOPED_TRACE(c.kind);
        // Cleared ahead of startFight, so the exact comparisons further down also require that
        // starting the fight adds no bridge event and no window change of its own.
        placed_.bridgeEvents.clear();
        placed_.guiWindows.clear();
        startFight();
        BattleChara* hero = join(0);
        battle_->leaderHandle = battle_->playerHandle = hero->getHandle();
        join(1, 2.0f);
        battle_->setTargetMarkerShown(true);
        // Gives the phase something to take away: an arts camera owner that is still set when the
        // phase starts has to be dropped to -1.
        battle_->cameraArtsOwner = hero->getHandle();
        battle_->startEventPhase(c.kind);
        EXPECT_EQ(battle_->cameraMode, c.mode);
        EXPECT_TRUE(battle_->flag(6));
        EXPECT_FALSE(battle_->flag(4));
        EXPECT_EQ(battle_->cameraArtsOwner, -1);
        EXPECT_EQ(placed_.bridgeEvents, std::vector<std::int32_t>{9});
        EXPECT_EQ(placed_.guiWindows, std::vector<bool>{false});
        // Ending undoes the start: the camera goes back to mode 0, event 10 follows event 9, and
        // the windows are shown again. The phase must not decide the battle, so bit 26 stays
        // clear.
        battle_->endEventPhase(c.kind);
        EXPECT_TRUE(battle_->flag(7));
        EXPECT_EQ(battle_->cameraMode, 0);
        EXPECT_EQ(placed_.bridgeEvents, (std::vector<std::int32_t>{9, 10}));
        EXPECT_EQ(placed_.guiWindows, (std::vector<bool>{false, true}));
        EXPECT_FALSE(battle_->flag(26));
        TearDown();
        SetUp();
    }
}

TEST_F(BattleCastTest, TheCinematicModeBringsADownMemberBackForItsLengthOnly) {
    BattleChara* hero = join(0);
    battle_->leaderHandle = battle_->playerHandle = hero->getHandle();
    BattleChara* member = join(0, 1.0f);
    BattleChara* enemy = join(1, 2.0f);
    // With 505 the integer division leaves a remainder: 505 / 10 is 50, plus 1 gives the 51 HP
    // expected after the revival.
    member->setMaxHp(505);
    member->die(enemy->getHandle(), false, 0);
    ASSERT_TRUE(member->isDead());
    ASSERT_FALSE(battle_->flag(26));
    // Bit 62 stands for the waiting request. Starting the mode takes it back and sets bit 61 in
    // its place for as long as the mode lasts.
    battle_->setFlag(62, true);
    reports();
    battle_->startCinematicMode();
    EXPECT_TRUE(battle_->flag(61));
    EXPECT_FALSE(battle_->flag(62));
    EXPECT_FALSE(member->isDead());
    EXPECT_EQ(member->getHp(), 505 / 10 + 1);
    // The mark is what tells the end of the mode whom to put down again. The hero was alive at the
    // start, so it gets neither the mark nor new HP.
    EXPECT_TRUE(member->hasMark(BattleChara::kMarkCinematicRevived));
    EXPECT_FALSE(hero->hasMark(BattleChara::kMarkCinematicRevived));
    EXPECT_EQ(hero->getHp(), 500);
    battle_->endCinematicMode();
    EXPECT_FALSE(battle_->flag(61));
    EXPECT_TRUE(member->isDead());
    EXPECT_FALSE(member->hasMark(BattleChara::kMarkCinematicRevived));
    EXPECT_FALSE(hero->isDead());
    EXPECT_FALSE(battle_->flag(26));  // the hero still stands
}

TEST_F(BattleCastTest, TheDebugKillDecidesAWinAndSparesTheInvincible) {
    BattleChara* hero = join(0);
    BattleChara* a = join(1, 1.0f);
    BattleChara* b = join(5, 2.0f);
    BattleChara* guarded = join(7, 3.0f);
    // Flag 30 is the invincible one. The kill passes over this character and reports that it did,
    // and the battle is still decided as a win.
    guarded->setFlag(30);
    EXPECT_FALSE(battle_->checkBattleDecided(true));
    battle_->setFlag(66, true);
    EXPECT_TRUE(battle_->checkBattleDecided(true));
    reports();
    EXPECT_EQ(battle_->decideEnding(), 1);
    EXPECT_TRUE(a->isDead());
    EXPECT_TRUE(b->isDead());
    // The kill is credited to the party's character, although the test names neither a leader nor
    // a player.
    EXPECT_EQ(a->lastAttacker, hero->getHandle());
    EXPECT_FALSE(guarded->isDead());
    EXPECT_NE(reports().find("無敵中のデバッグ死亡処理リクエストは無視します。"), std::string::npos);
    // Bit 67 is a loss; bit 75 keeps the kill out.
    battle_->setFlag(66, false);
    battle_->setFlag(67, true);
    EXPECT_EQ(battle_->decideEnding(), 2);
    // Not while the fight is not running.
    battle_->setFlag(5, false);
    // Bit 67 is still set at this point, so it is the cleared bit 5 alone that turns the answer to
    // false.
    EXPECT_FALSE(battle_->checkBattleDecided(false));
}

TEST_F(BattleCastTest, ARevivalCountsAgainAndDropsQueuedRemovals) {
    BattleChara* hero = join(0);
    hero->setFlag(1);
    battle_->playerHandle = hero->getHandle();
    BattleChara* enemy = join(5, 1.0f);
    BattleChara* other = join(1, 2.0f);
    EXPECT_TRUE(battle_->flag(42));
    enemy->die(hero->getHandle(), false, 0);
    EXPECT_EQ(battle_->group5Alive(), 0);
    EXPECT_FALSE(battle_->flag(42));
    // The request itself queues a command that will remove the enemy, which is one of the two
    // counted below.
    EXPECT_EQ(enemy->requestVanish(), 1);
    run(74, -1);  // nothing for no character
    BattleCommandOperands ops;
    ops.op[0] = BattleCommandValue::integer(enemy->getHandle());
    // The delay of 5000 keeps the command waiting in the queue, so that the revival is what
    // removes it and not its own run.
    battle_->postTimedCommand(74, 5000, ops, false);
    ops.op[0] = BattleCommandValue::integer(other->getHandle());
    battle_->postTimedCommand(74, 5000, ops, false);
    EXPECT_EQ(queued(73, enemy->getHandle()) + queued(74, enemy->getHandle()), 2);
    // Revival has to drop the pending removals, or the revived enemy would be taken out of the
    // battle a little later. The purge goes by handle: the command for the other character stays
    // queued.
    enemy->revive(hero->getHandle(), false, 0);
    EXPECT_EQ(battle_->group5Alive(), 1);
    EXPECT_EQ(battle_->enemyAlive(), 2);
    EXPECT_TRUE(battle_->flag(42));
    EXPECT_EQ(queued(73, enemy->getHandle()) + queued(74, enemy->getHandle()), 0);
    EXPECT_EQ(queued(74, other->getHandle()), 1);
    // The player's revival forgets the winner and last hit of its death.
    hero->die(enemy->getHandle(), false, 0);
    EXPECT_NE(battle_->winnerHandle, -1);
    hero->revive(-1, false, 0);
    EXPECT_EQ(battle_->winnerHandle, -1);
    EXPECT_EQ(battle_->lastHitHandle, -1);
    EXPECT_EQ(battle_->partyAlive, 1);
    EXPECT_EQ(battle_->partyDead, 0);
}

// Two changes are refused, one out of group 3 and one into group 0, and neither the groups nor the
// counters move. The allowed change from 1 to 2 then shifts the alive counter and both entry
// counters together.
TEST_F(BattleCastTest, GroupChangesMoveTheCountersButNeverForMembersAndSummons) {
    BattleChara* summon = make(3);
    battle_->countNewChara(summon->getHandle(), 3);
    summon->setJoined(1);
    BattleChara* enemy = make(1, 1.0f);
    battle_->countNewChara(enemy->getHandle(), 1);
    enemy->setJoined(1);
    BattleChara* other = join(5, 2.0f);
    battle_->countNewChara(other->getHandle(), 5);
    BattleChara* third = join(1, 3.0f);
    battle_->countNewChara(third->getHandle(), 1);
    reports();
    battle_->changeGroup(summon->getHandle(), 1);
    battle_->changeGroup(enemy->getHandle(), 0);
    std::string text = reports();
    EXPECT_NE(text.find("メンバー、召喚獣のグループは変更禁止です"), std::string::npos);
    EXPECT_EQ(summon->getGroup(), 3);
    EXPECT_EQ(enemy->getGroup(), 1);
    EXPECT_EQ(battle_->enemyAlive(), 3);
    // Three enemy entries: one each for enemy, other and third. The summon of group 3 was counted
    // into neither entry counter.
    EXPECT_EQ(battle_->enemyEntryCount, 3);
    battle_->changeGroup(enemy->getHandle(), 2);
    EXPECT_EQ(enemy->getGroup(), 2);
    EXPECT_EQ(battle_->enemyAlive(), 2);
    EXPECT_EQ(battle_->group1Alive(), 1);
    EXPECT_EQ(battle_->enemyEntryCount, 2);
    EXPECT_EQ(battle_->neutralEntryCount, 1);
    EXPECT_TRUE(battle_->flag(42));
    // Bit 42 follows the living of groups 1 and 5.
    battle_->changeGroup(third->getHandle(), 7);
    EXPECT_FALSE(battle_->flag(42));
    EXPECT_EQ(battle_->battleResult, 0);
    // The last counted enemy moved away: the battle is decided with the leader as winner.
    battle_->leaderHandle = summon->getHandle();
    battle_->changeGroup(other->getHandle(), 2);
    EXPECT_EQ(battle_->enemyAlive(), 0);
    EXPECT_EQ(battle_->battleResult, 1);
    EXPECT_EQ(battle_->winnerHandle, summon->getHandle());
    EXPECT_EQ(battle_->lastHitHandle, other->getHandle());
}

TEST_F(BattleCastTest, ABusyCharacterIsRemovedThroughCommand74OnceFree) {
    BattleChara* hero = join(0);
    BattleChara* enemy = join(1, 1.0f);
    enemy->setFlag(76);
    // The handle is kept because the pointer is no longer usable once the character is released;
    // the lookup by handle then gives null.
    const std::int32_t h = enemy->getHandle();
    hero->setLockTargetHandle(h);  // holds it
    EXPECT_TRUE(battle_->isCharaBusy(*enemy));
    // A return of 0 means not released yet. The character has already left the cast and carries
    // the removed mark, and a queued command 74 will finish the work.
    EXPECT_EQ(battle_->removeChara(h, true), 0);
    EXPECT_FALSE(enemy->isJoined());
    EXPECT_TRUE(enemy->hasMark(BattleChara::kMarkRemoved));
    EXPECT_EQ(queued(74, h), 1);
    // Each refused attempt queues the command again, and the count stays at 1, so the retries do
    // not pile up.
    battle_->runTimedCommands();  // still held: asked again
    EXPECT_NE(BattleMain::getBattleChara(h), nullptr);
    EXPECT_EQ(queued(74, h), 1);
    hero->setLockTargetHandle(-1);
    battle_->runTimedCommands();
    EXPECT_EQ(BattleMain::getBattleChara(h), nullptr);
    EXPECT_EQ(queued(74, h), 0);
    // Without flag 76 a free character stays; the last hit's character always stays.
    BattleChara* kept = join(1, 2.0f);
    EXPECT_EQ(battle_->removeChara(kept->getHandle(), false), 0);
    EXPECT_NE(BattleMain::getBattleChara(kept->getHandle()), nullptr);
    kept->setFlag(76);
    // The last hit's character is kept although flag 76 would allow its removal. After the handle
    // is reset, the same call releases it and returns 1.
    battle_->lastHitHandle = kept->getHandle();
    EXPECT_EQ(battle_->removeChara(kept->getHandle(), false), 0);
    battle_->lastHitHandle = -1;
    EXPECT_EQ(battle_->removeChara(kept->getHandle(), false), 1);
    // Command 73: the scene object stops, then the removal with deactivation.
    BattleChara* vanishing = join(5, 3.0f);
    vanishing->setFlag(76);
    const std::int32_t v = vanishing->getHandle();
    run(73, v);
    EXPECT_EQ(BattleMain::getBattleChara(v), nullptr);
    EXPECT_EQ(battle_->group5Alive(), 0);
}

TEST_F(BattleCastTest, ReleaseClearsEveryHandleThatNamesTheCharacter) {
    BattleChara* hero = join(0);
    hero->setStandingPosition(0, true);
    hero->setPartySlot(0);
    battle_->countNewChara(hero->getHandle(), 0);
    battle_->leaderHandle = battle_->playerHandle = hero->getHandle();
    BattleChara* enemy = join(1, 1.0f);
    battle_->setTarget(enemy->getHandle(), false, true, false);
    EXPECT_EQ(battle_->targetHandle, enemy->getHandle());
    EXPECT_EQ(battle_->focusHandle, enemy->getHandle());
    EXPECT_TRUE(enemy->hasMark(BattleChara::kMarkTargeted));
    // Lets go of the enemy that the hero was locked on to, so that nothing holds it when it is
    // released.
    hero->setLockTargetHandle(-1);
    // The count and the mark are set by hand as a pair. Release must lower the count with the
    // character, because a count left at 1 would keep the battle waiting for someone who is gone.
    battle_->hiddenCount = 1;
    enemy->setMark(BattleChara::kMarkHidden, true);
    battle_->releaseBattleChara(enemy->getHandle());
    EXPECT_EQ(battle_->targetHandle, -1);
    EXPECT_EQ(battle_->focusHandle, -1);
    EXPECT_EQ(battle_->hiddenCount, 0);
    // The leader: its handle and party slot go; the registered member word is kept.
    battle_->releaseBattleChara(hero->getHandle());
    EXPECT_EQ(battle_->leaderHandle, -1);
    EXPECT_EQ(battle_->partyHandles[0], -1);
    EXPECT_EQ(battle_->memberSlots[3], -1);
    EXPECT_NE(battle_->memberSlots[0], -1);
    // Everything at once: tables, chain and pool empty, every single handle -1.
    BattleChara* a = join(0);
    BattleChara* b = join(1, 1.0f);
    // The two lock on to each other, so whichever goes first is still being held by the other.
    // Releasing all has to work without the busy rule that delays a single removal.
    a->setLockTargetHandle(b->getHandle());
    b->setLockTargetHandle(a->getHandle());
    battle_->playerHandle = battle_->winnerHandle = a->getHandle();
    battle_->targetHandle = b->getHandle();
    battle_->releaseAllCharas(true);
    EXPECT_EQ(battle_->charas.count, 0);
    EXPECT_EQ(battle_->charas.first, nullptr);
    for (const BattleObject* o : battle_->objects) EXPECT_EQ(o, nullptr);
    // A full pool shows that the characters were given back and not just taken out of the tables.
    EXPECT_EQ(battleCharaPoolFree(), kBattleObjectCount);
    for (std::int32_t h : {battle_->leaderHandle, battle_->playerHandle, battle_->targetHandle, battle_->winnerHandle,
                           battle_->lastHitHandle, battle_->reserveHandle, battle_->focusHandle})
        EXPECT_EQ(h, -1);
}

// Command 15 turns a hidden character into a joined one: it clears the mark, lowers hiddenCount,
// raises the alive counter and puts the character into state 44.
TEST_F(BattleCastTest, HiddenCharactersAppearThroughCommand15) {
    BattleChara* hero = join(0);
    battle_->leaderHandle = hero->getHandle();
    BattleChara* late = make(1, 4.0f);
    late->setMark(BattleChara::kMarkHidden, true);
    // Setting the mark does not change the count, so the test keeps the two in step by hand.
    battle_->hiddenCount = 1;
    run(15, late->getHandle());
    EXPECT_TRUE(late->isJoined());
    EXPECT_FALSE(late->hasMark(BattleChara::kMarkHidden));
    EXPECT_EQ(battle_->hiddenCount, 0);
    EXPECT_EQ(battle_->enemyAlive(), 1);
    EXPECT_EQ(late->getBattleState(), 44);
    // Not hidden, or a decided battle: nothing.
    run(15, late->getHandle());
    EXPECT_EQ(battle_->enemyAlive(), 1);
    BattleChara* later = make(5, 5.0f);
    later->setMark(BattleChara::kMarkHidden, true);
    battle_->hiddenCount = 1;
    battle_->setFlag(26, true);
    run(15, later->getHandle());
    // The direct call is refused like the command, so the check on a decided battle does not
    // depend on coming through the queue.
    battle_->revealHiddenChara(later->getHandle());
    EXPECT_FALSE(later->isJoined());
    EXPECT_EQ(battle_->hiddenCount, 1);
}

TEST_F(BattleCastTest, PartRevivalBringsADeadPartOfALivingBodyBackAndRefusesTheRest) {
    BattleChara* hero = join(0);
    BattleChara* body = join(1, 1.0f);
    body->setPartKind(1);
    BattleChara* parts[2] = {join(1, 1.5f), join(1, 2.0f)};
    for (std::int32_t i = 0; i < 2; ++i) {
        parts[i]->setPartKind(2);
        parts[i]->parentHandle = body->getHandle();
        // The parts are registered under sections 2 and 3. The revival calls below name a part by
        // its section number, not by its handle.
        body->registerChildSection(i + 2, parts[i]->getHandle());
    }
    BattleChara* part = parts[0];
    reports();
    // Refused because section 2 is still alive; there is nothing to bring back.
    EXPECT_EQ(battle_->reviveSectionPart(body->getHandle(), 2), -1);
    EXPECT_NE(reports().find("部位復活リクエスト無効（子セクション(2)顕在）"), std::string::npos);
    // Three parents that are not valid: a character without a part kind, a part instead of a body,
    // and no character at all.
    for (const std::int32_t parent : {hero->getHandle(), part->getHandle(), -1}) {
        EXPECT_EQ(battle_->reviveSectionPart(parent, 2), -1);
        EXPECT_NE(reports().find("部位復活リクエスト無効（親セクション不正）"), std::string::npos) << parent;
    }
    // The HP is taken to 0 first, so that the later comparison with the maximum shows that the
    // revival filled it again.
    part->changeHp(-500);
    part->die(hero->getHandle(), false, 0);
    ASSERT_TRUE(part->isDead());
    EXPECT_FALSE(body->isDead()) << "another section still lives";
    EXPECT_EQ(body->sectionCount(3), 1);
    body->setFlag(76);
    // Command 17 carries the body's handle and the section number. Its effect is read from the
    // part: alive, joined, full HP, the hold mark set and the body's living sections back at 2.
    run(17, body->getHandle(), 2);
    EXPECT_FALSE(part->isDead());
    EXPECT_EQ(body->sectionCount(3), 2);
    EXPECT_EQ(part->getHp(), part->getMaxHp());
    EXPECT_TRUE(part->hasMark(BattleChara::kMarkHoldParts));
    EXPECT_TRUE(part->isJoined());
    // A dead body takes no revivals of its parts, nor do its parts revive by themselves.
    body->die(hero->getHandle(), false, 0);
    EXPECT_EQ(battle_->reviveSectionPart(body->getHandle(), 2), -1);
    EXPECT_NE(reports().find("親セクション不正"), std::string::npos);
    EXPECT_TRUE(part->isDead());
    EXPECT_EQ(part->revive(hero->getHandle(), false, 0), 0);
    EXPECT_TRUE(part->isDead());
}

TEST_F(BattleCastTest, TheLastSectionsDeathIsTheBodysAndTheBodysRevivalRestoresItsSections) {
    BattleChara* hero = join(0);
    BattleChara* body = join(1, 1.0f);
    body->setPartKind(1);
    BattleChara* parts[2] = {join(1, 1.5f), join(1, 2.0f)};
    for (std::int32_t i = 0; i < 2; ++i) {
        // One part of each kind, so that the test covers a body whose living sections are mixed.
        // Both kinds have to be dead before the body falls.
        parts[i]->setPartKind(i == 0 ? 2 : 3);
        parts[i]->parentHandle = body->getHandle();
        body->registerChildSection(i + 1, parts[i]->getHandle());
    }
    const std::int32_t enemiesBefore = battle_->enemyAlive();
    // The attacker is set before each death because the body, which no one strikes itself, is
    // expected to carry the same attacker afterwards.
    parts[0]->setLastAttacker(hero->getHandle());
    parts[0]->die(hero->getHandle(), false, 0);
    EXPECT_FALSE(body->isDead());
    parts[1]->setLastAttacker(hero->getHandle());
    parts[1]->die(hero->getHandle(), false, 0);
    ASSERT_TRUE(body->isDead()) << "its last section took the body with it";
    EXPECT_EQ(body->sectionCount(3), 0);
    EXPECT_EQ(body->lastAttacker, hero->getHandle());
    // The body's death went through the battle like any other.
    EXPECT_EQ(battle_->enemyAlive(), enemiesBefore - 3);
    EXPECT_EQ(body->getBattleState(), 18);
    ASSERT_EQ(body->revive(hero->getHandle(), false, 0), 1);
    for (BattleChara* p : parts) {
        EXPECT_FALSE(p->isDead());
        EXPECT_EQ(p->getHp(), p->getMaxHp());
    }
    EXPECT_EQ(body->sectionCount(3), 2);
}

TEST_F(BattleCastTest, ABodysDeathTakesItsFirstKindPartsAndLeavesTheSecondKind) {
    BattleChara* hero = join(0);
    BattleChara* body = join(1, 1.0f);
    body->setPartKind(1);
    BattleChara* parts[2] = {join(1, 1.5f), join(1, 2.0f)};
    for (std::int32_t i = 0; i < 2; ++i) {
        parts[i]->setPartKind(i == 0 ? 2 : 3);
        parts[i]->parentHandle = body->getHandle();
        body->registerChildSection(i + 1, parts[i]->getHandle());
    }
    // Kills the body itself while both parts live. The part of kind 2 goes with it, and the part
    // of kind 3 stays alive and is the one section still counted.
    body->die(hero->getHandle(), false, 0);
    EXPECT_TRUE(body->isDead());
    EXPECT_TRUE(parts[0]->isDead());
    EXPECT_FALSE(parts[1]->isDead());
    EXPECT_EQ(body->sectionCount(3), 1);
}

TEST_F(BattleCastTest, ALeaveWaitsInTheQueueWhileACharacterIsHidden) {
    BattleChara* a = join(1, 1.0f);
    // With no one hidden, the leave takes effect during the call: flag 31 is set and no command is
    // queued.
    battle_->requestCharaLeave(a->getHandle(), 0, true, false);
    EXPECT_NE(a->testFlag(31), 0);
    EXPECT_EQ(battle_->immediateCommands.count, 0);
    BattleChara* b = join(1, 2.0f);
    battle_->hiddenCount = 1;
    // With a hidden character waiting, the same call leaves flag 31 alone and posts command 16 for
    // later, with the character as first operand and a due time of 1 ms.
    battle_->requestCharaLeave(b->getHandle(), 0, true, false);
    EXPECT_EQ(b->testFlag(31), 0);
    ASSERT_EQ(battle_->immediateCommands.count, 1);
    EXPECT_EQ(battle_->immediateCommands.first->kind, 16);
    EXPECT_EQ(battle_->immediateCommands.first->dueTimeMs, 1);
    EXPECT_EQ(battle_->immediateCommands.first->operands[0].asInt(), b->getHandle());
}

TEST_F(BattleCastTest, StandByIsHandedOverOnlyWhenAnotherEnemyStandsBy) {
    BattleChara* leaving = join(1, 1.0f);
    leaving->setMark(BattleChara::kMarkStandBy, true);
    leaving->setMark(BattleChara::kMarkReleaseWaiting, true);
    BattleChara* other = join(5, 2.0f);
    BattleChara* ally = join(0, 3.0f);
    ally->setMark(BattleChara::kMarkStandBy, true);  // not enemy-side: no hand-over
    // The enemy without the stand-by mark and the ally with it both fail as successors, so the
    // character keeps its mark and the command is queued again.
    run(85, leaving->getHandle());
    EXPECT_TRUE(leaving->hasMark(BattleChara::kMarkStandBy));
    EXPECT_EQ(queued(85, leaving->getHandle()), 1);
    other->setMark(BattleChara::kMarkStandBy, true);
    // Runs the command that was queued again, not a new one. Now a living enemy stands by, so the
    // mark is given up and the queue is empty afterwards.
    battle_->runTimedCommands();
    EXPECT_FALSE(leaving->hasMark(BattleChara::kMarkStandBy));
    EXPECT_EQ(queued(85, leaving->getHandle()), 0);
}

TEST_F(BattleCastTest, FourAggressiveActionsAtMostOldestFirstReleasedOnce) {
    BattleChara* owner = join(1);
    BattleChara* other = join(5, 1.0f);
    std::vector<std::int32_t> made;
    // The action of the other owner is the oldest of all, so the searches for owner below must
    // skip it and not just return the head of the list.
    made.push_back(battle_->createAggressiveAction(other->getHandle(), 1));
    for (int i = 0; i < 3; ++i) made.push_back(battle_->createAggressiveAction(owner->getHandle(), 10 + i));
    for (std::int32_t h : made) ASSERT_NE(h, -1);
    EXPECT_EQ(owner->aggressiveActionCount, 3);
    EXPECT_EQ(battle_->aggressiveActionList.count, 4);
    BattleObject* o = battle_->getAggressiveAction(made[1]);
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->asBattleAggressiveAction(), nullptr);
    EXPECT_TRUE(o->asBattleAggressiveAction()->running());
    EXPECT_EQ(o->asBattleAggressiveAction()->parameter(), 10);
    EXPECT_NE(o->objectHandle, -1);
    reports();
    // The fifth request gets -1 and a report. It must not push out an older action, so the list
    // still holds four.
    EXPECT_EQ(battle_->createAggressiveAction(owner->getHandle(), 99), -1);
    EXPECT_NE(reports().find("アグレッシブアクションのＩＤの取得に失敗しました。(4/4)"), std::string::npos);
    EXPECT_EQ(battle_->aggressiveActionList.count, 4);
    EXPECT_EQ(battle_->findAggressiveActionByOwner(owner->getHandle(), true), made[1]);
    // Command 19 releases; the second release of the same handle finds nothing.
    run(19, made[1]);
    EXPECT_EQ(battle_->getAggressiveAction(made[1]), nullptr);
    EXPECT_EQ(owner->aggressiveActionCount, 2);
    // The stale handle must not release anything a second time; a repeated release would show as a
    // list of 2 or a second free pool entry.
    battle_->releaseAggressiveAction(made[1], true);
    EXPECT_EQ(battle_->aggressiveActionList.count, 3);
    EXPECT_EQ(battleAggressiveActionPoolFree(), 1);
    EXPECT_EQ(battle_->findAggressiveActionByOwner(owner->getHandle(), false), made[2]);
    // A new one takes the freed slot under a new generation: the old handle stays stale.
    const std::int32_t again = battle_->createAggressiveAction(owner->getHandle(), 5);
    EXPECT_EQ(again & 0xffff, made[1] & 0xffff);
    EXPECT_NE(again, made[1]);
    // The new action sits in the slot that made[1] had, yet made[2] is still found first: age goes
    // by the order of creation, not by slot number.
    EXPECT_EQ(battle_->findAggressiveActionByOwner(owner->getHandle(), false), made[2]);
    battle_->releaseAggressiveActionOfOwner(other->getHandle(), false);
    EXPECT_EQ(battle_->findAggressiveActionByOwner(other->getHandle(), false), -1);
    EXPECT_EQ(other->aggressiveActionCount, 0);
    EXPECT_EQ(battle_->findAggressiveActionByOwner(-1, false), -1);
    // The battle's destruction gives the rest back (the pool checks it).
}

TEST_F(BattleCastFightTest, DeathsFromAScriptThreadWhileTheBattleRuns) {
    startFight();
    BattleChara* hero = join(0);
    hero->setFlag(1);
    battle_->leaderHandle = battle_->playerHandle = hero->getHandle();
    std::vector<std::int32_t> enemies;
    // Even numbers join group 1 and odd ones group 5, four each, so both alive counters have to
    // fall to 0.
    for (int i = 0; i < 8; ++i) enemies.push_back(join(i % 2 == 0 ? 1 : 5, 1.0f + float(i))->getHandle());
    battle_->hiddenCount = 1;  // keeps the battle open while they fall
    std::atomic<bool> done{false};
    std::atomic<std::int32_t> killed{0};
    std::thread script([&] {
        // The deadline bounds the loop over the enemies, and a run cut short shows as fewer than 8
        // kills instead of an endless test.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (std::int32_t h : enemies) {
            if (std::chrono::steady_clock::now() > until) break;
            std::this_thread::yield();
            // Held from the lookup until the death is complete, so that the frame thread can
            // neither release the character in between nor see it at 0 HP and still counted alive.
            ThreadUtil::MutexExLock guard(&battle_->lock);
            if (BattleChara* c = BattleMain::getBattleChara(h)) {
                c->changeHp(-c->getHp());
                c->die(hero->getHandle(), false, 0);
                ++killed;
            }
        }
        // The counters again from the thread, with the lock taken by the call itself.
        battle_->onCharaDead(-1, -1, true);
        done.store(true);
    });
    // At least 1,000 frames, and on until the thread is through (bounded by its deadline).
    for (int i = 0; i < 1000 || !done.load(); ++i) frame(1);
    // The thread works on locals of this test by reference, so it must have ended before they are
    // checked or go out of scope.
    script.join();
    EXPECT_EQ(killed.load(), 8);
    ThreadUtil::MutexExLock guard(&battle_->lock);
    EXPECT_EQ(battle_->enemyAlive(), 0);
    EXPECT_EQ(battle_->group1Alive(), 0);
    EXPECT_EQ(battle_->group5Alive(), 0);
    EXPECT_EQ(battle_->battleResult, 0);
    EXPECT_EQ(step(), 4);
}

// The script thread tells the battle of deaths and revivals without holding its lock while
// the update thread runs its frames: each notice waits for the lock, so a holder of the lock
// never sees the counters move under it. An unlocked notice shows here only now and then
// (its character lookup takes the lock for a moment); the thread sanitizer reports it every
// time, against the end check and the frame's counters.
TEST_F(BattleCastFightTest, NoticesFromAScriptThreadWaitForTheBattlesLock) {
    startFight();
    BattleChara* hero = join(0);
    hero->setFlag(1);
    battle_->leaderHandle = battle_->playerHandle = hero->getHandle();
    std::vector<std::int32_t> enemies;
    for (int i = 0; i < 8; ++i) enemies.push_back(join(i % 2 == 0 ? 1 : 5, 1.0f + float(i))->getHandle());
    battle_->hiddenCount = 1;  // keeps the battle open while they fall
    std::atomic<bool> go{false}, done{false};
    std::atomic<std::int32_t> notices{0};
    // One deadline for both threads, so that neither can wait for the other for ever.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::thread script([&] {
        while (!go.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        for (int round = 0; round < 25 && std::chrono::steady_clock::now() < until; ++round) {
            // Eight deaths and then eight revivals bring the counters back to where they were, so
            // a complete round changes just the notice totals. The hidden character keeps the
            // moments with 0 living enemies from deciding the battle.
            for (std::int32_t h : enemies) battle_->notifyDeath(h, -1, hero->getHandle());
            for (std::int32_t h : enemies) battle_->notifyRevival(h, 0);
            // One round is 8 deaths and 8 revivals, so 25 rounds make the 400 checked at the end.
            // A run stopped by the deadline falls short and fails there.
            notices += 16;
        }
        done.store(true);
    });
    std::int32_t movedUnderTheLock = 0;
    while (!done.load() && std::chrono::steady_clock::now() < until) {
        {
            ThreadUtil::MutexExLock guard(&battle_->lock);
            // Taken as the reference while the lock is held. No change is allowed until the guard
            // goes, so the 200 readings below must match these two.
            const std::int32_t alive = battle_->enemyAlive(), g1 = battle_->group1Alive();
            go.store(true);  // the first notice comes while this thread holds the lock
            for (int i = 0; i < 200; ++i) {
                // Yielding gives the script thread the chance to run into the lock; without it
                // this thread might finish its readings before a notice is even tried.
                std::this_thread::yield();
                if (battle_->enemyAlive() != alive || battle_->group1Alive() != g1) ++movedUnderTheLock;
            }
        }
        // Stands outside the inner block on purpose: the guard has been released, so waiting
        // notices can get through between two rounds of readings.
        frame(1);  // the end check among the rest, under the lock
    }
    script.join();
    EXPECT_EQ(notices.load(), 25 * 8 * 2);
    EXPECT_EQ(movedUnderTheLock, 0);
    ThreadUtil::MutexExLock guard(&battle_->lock);
    EXPECT_EQ(battle_->deathNotices, 25 * 8);
    EXPECT_EQ(battle_->revivalNotices, 25 * 8);
    // After whole rounds the counters are back at the 8 that joined. Lost or doubled notices would
    // leave them elsewhere.
    EXPECT_EQ(battle_->enemyAlive(), 8);
    EXPECT_EQ(battle_->group1Alive(), 4);
    EXPECT_EQ(battle_->group5Alive(), 4);
    EXPECT_EQ(battle_->battleResult, 0);
}

TEST_F(BattleCastTest, PlacementsByRuleOnAStageOfRadius11) {
    using Varn::Kiva::Engine::Math::Matrix44;
    using Varn::Kiva::Engine::Math::Vector;
    // Two different insets apply to this radius: rule 3 places at 10, which is 1 inside, and rule
    // 12 clamps to 10.5, which is 0.5 inside.
    battle_->stageRadius = 11.0f;
    battle_->stageVolumes[0] = 900;
    placed_.volumeRadius = 11.0f;
    const auto near = [](const Vector& a, float x, float y, float z) {
        return std::fabs(a.x - x) < 1e-4f && std::fabs(a.y - y) < 1e-4f && std::fabs(a.z - z) < 1e-4f;
    };
    // Rule 3: on the circle of radius 10, facing the centre.
    for (std::int32_t i = 0; i < 100; ++i) {
        // Walks the 16-bit range in a fixed but scattered order. The factor is odd, so the 100
        // picks are all different, and a failure comes back at the same index.
        placed_.randomPick = (i * 7919) % 65536;
        const Matrix44 m = battle_->computePlacement(3, -1, Vector(0.0f, 0.0f, 0.0f, 0.0f), 0.0f);
        const Vector& p = m.row[3];
        const float d = std::sqrt(p.x * p.x + p.z * p.z);
        ASSERT_NEAR(d, 10.0f, 1e-3f) << i;
        // The dot product of the forward row with the unit vector from the point to the centre; it
        // is 1 when the two directions agree.
        EXPECT_NEAR(m.row[2].x * -p.x / d + m.row[2].z * -p.z / d, 1.0f, 1e-4f) << i;
        EXPECT_NEAR(p.y, 0.0f, 1e-5f);
    }
    // Rule 7 keeps a stage offset outside the volume; rule 12 moves it inside by the margin.
    EXPECT_TRUE(near(battle_->computePlacement(7, -1, Vector(20.0f, 0.0f, 0.0f, 0.0f), 0.0f).row[3], 20.0f, 0.0f, 0.0f));
    EXPECT_TRUE(near(battle_->computePlacement(12, -1, Vector(20.0f, 1.0f, 0.0f, 0.0f), 0.0f).row[3], 10.5f, 1.0f, 0.0f));
    // Rule 16 without a valid target keeps the caller's matrix and leaves the yaw out.
    Matrix44 caller;
    caller.makeRotationY(0.5f);
    caller.setTranslation(Vector(1.0f, 0.0f, 2.0f, 1.0f));
    battle_->scriptCallerMatrix = caller;
    // A yaw of 1 is passed in, so getting the caller's rows back unchanged shows that the yaw was
    // left out.
    const Matrix44 kept = battle_->computePlacement(16, -1, Vector(0.0f, 0.0f, 0.0f, 0.0f), 1.0f);
    for (int r = 0; r < 4; ++r) EXPECT_TRUE(near(kept.row[r], caller.row[r].x, caller.row[r].y, caller.row[r].z)) << r;
    // Rule 15 faces the reference; a reference on the very point leaves the matrix alone.
    BattleChara* ref = make(1, 2.0f);
    // The offset puts the point at (2, 0, 3) with the reference at (2, 0, 0). The way back is (0,
    // 0, -3), which gives the forward row (0, 0, -1).
    const Matrix44 facing = battle_->computePlacement(15, ref->getHandle(), Vector(0.0f, 0.0f, 3.0f, 0.0f), 0.0f);
    EXPECT_TRUE(near(facing.row[3], 2.0f, 0.0f, 3.0f));
    EXPECT_TRUE(near(facing.row[2], 0.0f, 0.0f, -1.0f));
    // With no offset there is no direction to face, so the forward row stays that of the
    // reference.
    const Matrix44 same = battle_->computePlacement(15, ref->getHandle(), Vector(0.0f, 0.0f, 0.0f, 0.0f), 0.0f);
    EXPECT_TRUE(near(same.row[3], 2.0f, 0.0f, 0.0f));
    EXPECT_TRUE(near(same.row[2], 0.0f, 0.0f, 1.0f));
    // A reference that names no character: the caller's matrix (the identity without a script).
    battle_->scriptCallerMatrix.setIdentity();
    // Rule 5 faces along the offset, away from its base: from the origin the offset (1, 0, 0) is
    // both the place and the forward row.
    const Matrix44 away = battle_->computePlacement(5, 0x7f0003, Vector(1.0f, 0.0f, 0.0f, 0.0f), 0.0f);
    EXPECT_TRUE(near(away.row[3], 1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(near(away.row[2], 1.0f, 0.0f, 0.0f));
    // The yaw turns about the result's own vertical axis.
    const Matrix44 turned = battle_->computePlacement(11, ref->getHandle(), Vector(0.0f, 0.0f, 0.0f, 0.0f), 1.5707964f);
    EXPECT_TRUE(near(turned.row[2], 1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(near(turned.row[0], 0.0f, 0.0f, -1.0f));
}

TEST_F(BattleCastTest, ReinforcementsJoinHiddenAndAppearThroughCommand15) {
    reports();
    EXPECT_EQ(battle_->reinforceByEntryName(FixedName::fromText("nobody"), 12, -1,
                                            Varn::Kiva::Engine::Math::Vector(0.0f, 0.0f, 0.0f, 0.0f), 0.0f),
              -1);
    EXPECT_NE(reports().find("エントリー名指定の増援が失敗しました"), std::string::npos);
    EXPECT_EQ(battle_->joinReinforcement(-1, battle_->stageMatrix), -1);
    EXPECT_NE(reports().find("増援キャラが生成できませんでした（バトルエントリーに存在しない)"), std::string::npos);
    BattleChara* hero = join(0);
    BattleChara* late = make(1, 6.0f);
    // Success returns the same handle, but the character has not appeared yet: it is marked
    // hidden, counted in hiddenCount, and waits for its queued command 15.
    EXPECT_EQ(battle_->joinReinforcement(late->getHandle(), battle_->stageMatrix), late->getHandle());
    EXPECT_TRUE(late->hasMark(BattleChara::kMarkHidden));
    EXPECT_TRUE(late->hasMark(BattleChara::kMarkReinforcement));
    EXPECT_EQ(battle_->hiddenCount, 1);
    EXPECT_EQ(queued(15, late->getHandle()), 1);
    // While it waits hidden the fight is not over, whoever falls.
    hero->die(-1, false, 0);
    EXPECT_EQ(battle_->battleResult, 0);
    // The queued command 15 sits in the immediate queue, so it has to be moved to the timed queue
    // first; running the timed queue alone would not reach it.
    battle_->moveImmediateCommands();
    battle_->runTimedCommands();
    EXPECT_FALSE(late->hasMark(BattleChara::kMarkHidden));
    EXPECT_TRUE(late->isJoined());
    EXPECT_EQ(battle_->hiddenCount, 0);
    // Look-ups by spec name: part -1 on either side matches any part.
    late->currentSpecName = FixedName::fromText("m300");
    late->setPartNumber(2);
    EXPECT_EQ(battle_->findCharaBySpecName(FixedName::fromText("m300"), 2), late->getHandle());
    EXPECT_EQ(battle_->findCharaBySpecName(FixedName::fromText("m300"), -1), late->getHandle());
    EXPECT_EQ(battle_->findCharaBySpecName(FixedName::fromText("m300"), 3), -1);
    late->setPartNumber(-1);
    EXPECT_EQ(battle_->findCharaBySpecName(FixedName::fromText("m300"), 3), late->getHandle());
    EXPECT_EQ(battle_->findCharaBySpecName(FixedName::fromText("m301"), -1), -1);
}

// The end stages: decided (26), fight closed (46), objects closed (52), back on the field with
// only bit 73 kept; each stage once, the deny counter back where it started.
TEST_F(BattleCastTest, TheEndStagesRunOnceAndLeaveOnlyBit73) {
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "decided during a pause" : "decided while running");
        placed_.appPaused = paused;
        // These counters live in the recorder and would otherwise carry the first pass into the
        // second.
        placed_.stateWriteBacks = placed_.fieldMusicRestores = 0;
        BattleChara* hero = join(0);
        battle_->leaderHandle = battle_->playerHandle = hero->getHandle();
        BattleChara* enemy = join(1, 2.0f);
        battle_->createAggressiveAction(enemy->getHandle(), 1);
        // Bit 73 is the one that must outlive the return to the field. Bit 25, the camera mode and
        // the arts state are set to other values so that the closing stages have something visible
        // to reset.
        battle_->setFlag(73, true);
        battle_->setFlag(25, true);
        battle_->cameraMode = 2;
        battle_->cameraArtsState = 3;
        reports();
        // The death decides the battle within this call, without a frame. As it is a win, the
        // party side is frozen and the dead enemy is not.
        enemy->die(hero->getHandle(), false, 0);
        EXPECT_TRUE(battle_->flag(26));
        EXPECT_EQ(battle_->battleResult, 1);
        EXPECT_TRUE(hero->hasMark(BattleChara::kMarkFrozen));
        EXPECT_FALSE(enemy->hasMark(BattleChara::kMarkFrozen));
        EXPECT_EQ(battle_->flag(50), paused);
        // A decision during a pause sets bit 50 and does not raise the deny counter. The return
        // has to respect that, or the counter would end at -1 in the paused case.
        EXPECT_EQ(placed_.denyCounter, paused ? 0 : 1);
        EXPECT_EQ(reports().find("ポーズ中に決着ついた。要調査") != std::string::npos, paused);
        // Deciding again must change nothing; a second raise would leave the counter above its
        // start after the return.
        battle_->decideBattle();
        EXPECT_EQ(placed_.denyCounter, paused ? 0 : 1);

        placed_.bridgeEvents.clear();
        // Called twice on purpose: bridge event 7 may be sent once only. The object stage below is
        // repeated for the same reason, with the state write-back as its witness.
        for (int i = 0; i < 2; ++i) battle_->closeFight();
        EXPECT_EQ(placed_.bridgeEvents, std::vector<std::int32_t>{7});
        EXPECT_TRUE(battle_->flag(46));
        EXPECT_FALSE(battle_->flag(25));
        for (int i = 0; i < 2; ++i) battle_->closeBattleObjects(false);
        EXPECT_TRUE(battle_->flag(52));
        EXPECT_EQ(placed_.stateWriteBacks, 1);
        EXPECT_EQ(battle_->cameraMode, -1);
        EXPECT_EQ(battle_->cameraArtsState, 255);
        EXPECT_EQ(battle_->playerHandle, -1);
        EXPECT_EQ(battle_->aggressiveActionList.count, 0);

        battle_->returnToField(false);
        for (std::int32_t bit = 0; bit < 96; ++bit) EXPECT_EQ(battle_->flag(bit), bit == 73) << "bit " << bit;
        EXPECT_EQ(battle_->charas.count, 0);
        EXPECT_EQ(battle_->damageSourceList.count, 0);
        EXPECT_EQ(placed_.denyCounter, 0);
        EXPECT_EQ(placed_.fieldMusicRestores, 1);
        EXPECT_EQ(placed_.stateWriteBacks, 1);
        EXPECT_EQ(placed_.sceneRate, 1000);
        TearDown();
        SetUp();
    }
}

TEST_F(BattleCastTest, QuittingFromThePauseMenuFadesLayer1AndKeepsTheFieldStates) {
    BattleChara* hero = join(0);
    battle_->leaderHandle = battle_->playerHandle = hero->getHandle();
    join(1, 2.0f);
    // Bit 80 marks the quit from the pause menu. With it the return skips the field music and the
    // state write-back and fades the two sound layers instead.
    battle_->setFlag(80, true);
    battle_->returnToField(false);
    EXPECT_EQ(placed_.fieldMusicRestores, 0);
    EXPECT_EQ(placed_.stateWriteBacks, 0);
    const auto faded = [&](std::int32_t layer, float volume) {
        // The volumes are compared exactly, so the services must receive these very float values
        // and not results that are merely close.
        return std::find(placed_.layerFades.begin(), placed_.layerFades.end(), std::make_pair(layer, volume)) !=
               placed_.layerFades.end();
    };
    EXPECT_TRUE(faded(1, 0.85f));
    EXPECT_TRUE(faded(2, 0.25f));
    EXPECT_FALSE(battle_->flag(80));
    EXPECT_EQ(battle_->charas.count, 0);
    // Nothing was decided, so nothing is lowered.
    EXPECT_EQ(placed_.denyCounter, 0);
}

TEST_F(BattleCastTest, ALossFreezesTheEnemiesAndKeepsAnOutcomeNamedBefore) {
    BattleChara* hero = join(0);
    BattleChara* enemy = join(5, 2.0f);
    // Bit 67 makes the decision a loss, result 2, and turns the freeze round: the enemy is frozen
    // and the hero is not, the reverse of a win.
    battle_->setFlag(67, true);
    reports();
    battle_->decideBattle();
    EXPECT_EQ(battle_->battleResult, 2);
    EXPECT_TRUE(enemy->hasMark(BattleChara::kMarkFrozen));
    EXPECT_FALSE(hero->hasMark(BattleChara::kMarkFrozen));
    // Settling keeps the decided outcome.
    battle_->settleBattle();
    EXPECT_EQ(battle_->battleResult, 2);
    TearDown();
    SetUp();
    // An outcome already named is kept: with no request bit set, the decision sets bit 26 and
    // leaves the 3 alone.
    battle_->battleResult = 3;
    battle_->decideBattle();
    EXPECT_EQ(battle_->battleResult, 3);
    EXPECT_TRUE(battle_->flag(26));
}

}  // namespace
TEST_F(BattleCastTest, TheSingleOfItsSpeciesMarkGoesToThePartyAndToLoneBodies) {
    BattleChara* member = make(3);
    BattleChara* lone = make(1);
    BattleChara* twinA = make(1);
    BattleChara* twinB = make(5);
    BattleChara* unregistered = make(7);
    BattleAugurRecord single(FixedName::fromText("e001"));
    BattleAugurRecord pair(FixedName::fromText("e002"));
    // The lone character is the single entry of its record, while the twins share one. The
    // character of group 7 is put into no record, and so it gets no mark.
    ASSERT_TRUE(single.addChara(lone, -1, false));
    ASSERT_TRUE(pair.addChara(twinA, -1, false));
    ASSERT_TRUE(pair.addChara(twinB, -1, false));
    battle_->markLastOfSpec(-1);
    battle_->markAllForAugur();
    const auto marked = [](const BattleChara* c) { return c->hasMark(BattleChara::kMarkSingleOfSpecies); };
    EXPECT_TRUE(marked(member));
    EXPECT_TRUE(marked(lone));
    EXPECT_FALSE(marked(twinA));
    EXPECT_FALSE(marked(twinB));
    EXPECT_FALSE(marked(unregistered));
    ASSERT_TRUE(pair.removeChara(twinB));
    // The record now holds twinA alone, but having held two is remembered, so the mark is still
    // refused.
    battle_->markLastOfSpec(twinA->getHandle());
    EXPECT_FALSE(marked(twinA)) << "the species was met twice, whoever is left";
    // The records are locals and the characters live until the fixture is torn down, so the
    // entries are taken out before the records go.
    single.removeChara(lone);
    pair.removeChara(twinA);
}

namespace {

// The target information the battle UI sends: the focus character with her HP when they
// change, her place every frame while she is there, the end when the UI goes.
class TargetInfoServices : public PlacedServices {
public:
    void hudTargetInfo(std::int32_t target, std::int32_t hp, std::int32_t maxHp) override {
        // Keeps each message in order as target, HP and maximum HP, so a test can see both how
        // often the HUD was told and what it was told.
        sent.push_back({target, hp, maxHp});
    }
    void hudTargetInfoPlace(std::int32_t target) override { placed.push_back(target); }
    void hudTargetInfoEnds() override { ++ends; }
    std::vector<std::array<std::int32_t, 3>> sent;
    std::vector<std::int32_t> placed;
    std::int32_t ends = 0;
};

class BattleTargetInfoTest : public BattleCastTest {
protected:
    void SetUp() override {
        BattleCastTest::SetUp();
        // Replaces placed_ as the services in force. make() still writes its positions into
        // placed_, so this object has no matrix for the characters; the test counts the place
        // messages and does not need one.
        setBattleServices(&targets_);
    }
    TargetInfoServices targets_;
};

TEST_F(BattleTargetInfoTest, TheFocusCharacterAndHerHpReachTheHudOnceAChange) {
    BattleChara* hero = join(0);
    battle_->leaderHandle = battle_->playerHandle = hero->getHandle();
    BattleChara* enemy = join(1, 1.0f);
    {
        // Lives in an inner block so that its destructor runs before the last check, which expects
        // the end message from it.
        BattleUiManager ui;
        ui.update(16);
        EXPECT_TRUE(targets_.sent.empty()) << "no target: what the HUD was last told";
        EXPECT_TRUE(targets_.placed.empty());
        battle_->setTarget(enemy->getHandle(), false, true, false);
        ui.update(16);
        ui.update(16);
        // Two updates with an unchanged target give one information message but two place
        // messages, since the place is sent on every update.
        ASSERT_EQ(targets_.sent.size(), 1u);
        EXPECT_EQ(targets_.sent[0], (std::array<std::int32_t, 3>{enemy->getHandle(), 500, 500}));
        EXPECT_EQ(targets_.placed, (std::vector<std::int32_t>{enemy->getHandle(), enemy->getHandle()}));
        enemy->setHp(120);
        ui.update(16);
        ASSERT_EQ(targets_.sent.size(), 2u);
        EXPECT_EQ(targets_.sent[1][1], 120);
        hero->setLockTargetHandle(-1);
        // With the focus gone, the next update sends a single {-1, 0, 0} and no place, so the
        // place count stays at the three updates that had a target.
        battle_->releaseBattleChara(enemy->getHandle());
        ASSERT_EQ(battle_->focusHandle, -1);
        ui.update(16);
        ASSERT_EQ(targets_.sent.size(), 3u);
        EXPECT_EQ(targets_.sent[2], (std::array<std::int32_t, 3>{-1, 0, 0})) << "she went";
        EXPECT_EQ(targets_.placed.size(), 3u);
        EXPECT_EQ(targets_.ends, 0);
    }
    EXPECT_EQ(targets_.ends, 1) << "the window goes with the battle's UI";
}

}  // namespace

}  // namespace vireo::battle::test
