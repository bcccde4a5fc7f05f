// The leave and enter hooks that the state setter runs around a change of action state: the
// keep bonus, the flags of chained states, the held movement of an airborne
// action and the standby stamp, read back with the scene commands from the scene API's queue.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/scene/api/SceneApi.h>

#include "../DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

// Matches on the command number alone and ignores the object, so a test that cares which character
// was addressed has to compare call.object itself, as the blast-down and lock target tests do.
std::int32_t posted(const std::vector<scene::SceneApiCall>& calls, std::int32_t number) {
    std::int32_t n = 0;
    for (const auto& c : calls) n += c.number == number ? 1 : 0;
    return n;
}

class StateHookTest : public DamageSourceTest {
protected:
    void SetUp() override {
        // The character is made only after the base fixture is up. The queue is emptied last, so
        // commands posted while it was being created are not counted by a test.
        DamageSourceTest::SetUp();
        c_ = get(chara(1));
        scene::testing::takeCommands();
    }
    // The state setter runs both hooks, unless the change is to the same state without force.
    void change(std::int32_t to, bool force = true) { c_->setActionState(to, force); }
    BattleChara* c_ = nullptr;
};

TEST_F(StateHookTest, TheKeepBonusSurvivesOnlyInsideTheDamageStates) {
    struct Case {
        std::int32_t from, to;
        bool kept;
    };
    // The result hangs on the pair and not on the target: state 22 keeps the bonus when it follows
    // 21 and loses it when it follows 19.
    const Case cases[] = {{21, 22, true}, {21, 0, false}, {19, 23, true}, {19, 22, false}, {23, 24, true}, {24, 0, false}};
    for (const Case& k : cases) {
        change(k.from, true);
        // The bonus is given after the first change, so only the hooks of the second change decide
        // whether it is still there.
        c_->damageKeepBonus = 12;
        change(k.to, true);
        EXPECT_EQ(c_->damageKeepBonus != 0, k.kept) << k.from << " -> " << k.to;
    }
}

TEST_F(StateHookTest, ChainedStatesKeepTheirFlagAndOthersClearIt) {
    change(39, true);
    c_->setFlag(110);
    change(40, true);
    // The flag has to survive two chained steps in a row. Further down, the jump from 39 straight
    // to 41 skips state 40 and loses the flag, so reaching 41 is not enough by itself.
    change(41, true);
    EXPECT_EQ(c_->testFlag(110), 1) << "39 -> 40 -> 41";
    change(0, true);
    EXPECT_EQ(c_->testFlag(110), 0);
    change(39, true);
    c_->setFlag(110);
    change(41, true);
    EXPECT_EQ(c_->testFlag(110), 0) << "39 -> 41";
    // Evade and counter reactions hold flags 27 and 36 while they last.
    change(27, true);
    // testFlag answers 0 or 1, so a sum of 2 needs both flags set and a sum of 0 needs both clear.
    EXPECT_EQ(c_->testFlag(27) + c_->testFlag(36), 2);
    change(0, true);
    EXPECT_EQ(c_->testFlag(27) + c_->testFlag(36), 0);
}

TEST_F(StateHookTest, LeavingAnAirborneActionHoldsTheMovement) {
    change(15, true);
    scene::testing::takeCommands();
    // The fixture's set of scene objects decides who counts as airborne. The handle goes in after
    // state 15 was entered, so only the way out sees the character in the air.
    scene_.inAir.insert(c_->sceneObjectHandle);
    change(0, true);
    auto calls = scene::testing::takeCommands();
    EXPECT_EQ(posted(calls, 44), 1);
    EXPECT_EQ(posted(calls, 43), 1);
    // The second half repeats the same change on the ground. Without this clear the character
    // would still count as airborne and command 44 would be expected again.
    scene_.inAir.clear();
    change(15, true);
    scene::testing::takeCommands();
    change(0, true);
    calls = scene::testing::takeCommands();
    EXPECT_EQ(posted(calls, 44), 0) << "on the ground with the action done";
    EXPECT_EQ(posted(calls, 119), 1) << "standby";
}

TEST_F(StateHookTest, LeavingAnActionPaysOnceAndDropsTheFinishedEntryOnce) {
    change(14, true);
    EXPECT_EQ(c_->testFlag(78), 0) << "entering an action rearms the drop";
    // Flag 14 is cleared by hand, so finding it set after the change proves that leaving the
    // action set it.
    c_->clearFlag(14);
    change(0, true);
    EXPECT_EQ(c_->testFlag(14), 1) << "paid on the way out";
    EXPECT_EQ(c_->testFlag(78), 1);
    // An evade or counter reaction in between (flag 27) keeps the entry.
    change(14, true);
    // Flag 78 was set by the first exit and cleared again by entering state 14. With flag 27 up,
    // the exit to 19 must leave it at 0, where the plain exit above turned it to 1.
    c_->setFlag(27);
    change(19, true);
    EXPECT_EQ(c_->testFlag(78), 0);
}

TEST_F(StateHookTest, AForcedReentryOfStandbyRunsTheHooksButKeepsTheStandbyStamp) {
    change(13, true);
    battle_->battleTimeMs = 1000;
    // Coming from state 13 this is a real change into standby, so the stamp takes the battle time
    // of 1000. The forced re-entry at 2000 must not move it.
    change(0, true);
    EXPECT_EQ(c_->standbyStamp, 1000);
    battle_->battleTimeMs = 2000;
    // Flag 35 serves as a probe: the enter hook clears it, so its value after a change tells
    // whether the hook ran.
    c_->setFlag(35);
    change(0, true);
    EXPECT_EQ(c_->testFlag(35), 0) << "the enter hook ran";
    EXPECT_EQ(c_->standbyStamp, 1000);
    c_->setFlag(35);
    // The character is already in state 0 and force is off, so the setter must stop before the
    // hooks and the probe stays set.
    change(0, false);
    EXPECT_EQ(c_->testFlag(35), 1) << "no change, no hooks";
}

TEST_F(StateHookTest, LeavingTheGuardAndTheActionSubStatesTidiesTheirFlags) {
    change(30, true);
    for (std::int32_t f : {27, 120, 91, 152}) c_->setFlag(f);
    c_->aggressivePartner = -1;
    change(0, true);
    for (std::int32_t f : {27, 120, 91}) EXPECT_EQ(c_->testFlag(f), 0) << f;
    // The action sub-state ends when state 5 or 18 is left, and on standby with nothing reserved.
    for (const std::int32_t from : {5, 18}) {
        change(from, true);
        c_->markActionRunning();
        // State 13 is the target here instead of standby, so clearing flag 7 can only come from
        // leaving 5 or 18 and not from the standby rule tested next.
        change(13, true);
        EXPECT_EQ(c_->testFlag(7), 0) << from;
    }
    // State 13 is neither 5 nor 18, so this time the clearing has to come from entering standby.
    change(13, true);
    c_->markActionRunning();
    change(0, true);
    EXPECT_EQ(c_->testFlag(7), 0);
    // The ability-name window that closes with the action (flags 57 and 81) is closed on the
    // HUD; one that stays (flag 81 clear) is not.
    const BattleUiManager::AbilityNotices& hud = battle_->uiManager->abilityNotices();
    change(14, true);
    c_->setFlag(57), c_->setFlag(81);
    // The HUD's counter keeps running, so the checks compare against its value before the change
    // instead of expecting a fixed number.
    const std::int32_t hidesBefore = hud.hides;
    change(0, true);
    EXPECT_EQ(c_->testFlag(57), 0);
    EXPECT_EQ(hud.hides, hidesBefore + 1);
    EXPECT_EQ(hud.hiddenChara, c_->getHandle());
    change(14, true);
    // With flag 81 clear the window outlives the action: flag 57 stays set and the counter remains
    // at the one hide from the first half.
    c_->setFlag(57), c_->clearFlag(81);
    change(0, true);
    EXPECT_EQ(c_->testFlag(57), 1);
    EXPECT_EQ(hud.hides, hidesBefore + 1);
}

// Entering a damage state from a blast-down gives an enemy's actor the enemies' slowed speed
// (command 264 with "fDrskRateEnm"), only while battle flag 78 is set.
TEST_F(StateHookTest, ADamageStateAfterABlastDownSlowsAnEnemyUnderFlag78) {
    struct Case {
        const char* what;
        std::int32_t from, to;
        bool flag78;
        bool sent;
    };
    // The first two cases show that either target state works. The other two each take away one
    // condition, the battle flag or the blast-down state 24 as origin, and expect no command.
    const Case cases[] = {
        {"19 from 24", 24, 19, true, true},  {"20 from 24", 24, 20, true, true},
        {"without flag 78", 24, 19, false, false}, {"19 from 23", 23, 19, true, false},
    };
    for (const Case& k : cases) {
        battle_->setFlag(78, k.flag78);
        change(k.from, true);
        // Emptied between the two changes, so a command posted on entering the starting state
        // cannot be taken for one from the damage state.
        scene::testing::takeCommands();
        change(k.to, true);
        std::int32_t sent = 0;
        float value = 0.0f;
        for (const scene::SceneApiCall& call : scene::testing::takeCommands())
            if (call.number == 264 && call.object == c_->sceneObjectHandle) ++sent, value = call.reals[0];
        EXPECT_EQ(sent, k.sent ? 1 : 0) << k.what;
        if (k.sent) {
            EXPECT_FLOAT_EQ(value, db::BattleConstants().getDrskRateEnm()) << k.what;
        }
    }
    // The last case leaves the battle flag set, so it is put back here.
    battle_->setFlag(78, false);
}

TEST_F(StateHookTest, LeavingAnActionOrTheGuardEndsWhatTheAbilityStarted) {
    rows({{"marked", {{"u1RsvFlag1", "1"}}}, {"plain", {}}});
    const std::int32_t self = c_->getHandle();
    const std::int32_t other = chara(1);
    for (const std::int32_t from : {14, 15, 30}) {
        change(from, true);
        c_->currentAbilityName = name("ab");
        const std::int32_t mine = create(self, -1, "plain");
        const std::int32_t theirs = create(other, -1, "plain");
        // The aggressive action and the time stop are asserted to exist first. Otherwise their
        // absence after the change would prove nothing.
        ASSERT_NE(battle_->createAggressiveAction(self, 1), -1);
        c_->beginTimeStop();
        ASSERT_TRUE(BattleMain::testFlag(54));
        change(0, true);
        EXPECT_EQ(source(mine), nullptr) << from << ": the ability's own source ends";
        EXPECT_NE(source(theirs), nullptr) << from;
        EXPECT_EQ(battle_->findAggressiveActionByOwner(self, false), -1) << from;
        EXPECT_EQ(c_->testFlag(104), 0) << from;
        EXPECT_FALSE(BattleMain::testFlag(54)) << from << ": the battle's time stop ends";
        // The other character's source survives the change by design, so it is ended by hand and
        // does not pile up over the three passes.
        battle_->endDamageSourcesOf(other, 0, FixedName{}, 0);
    }
    // A crack ends the sources whose row ends them with their owner, whatever their ability.
    const std::int32_t marked = create(self, -1, "marked");
    const std::int32_t plain = create(self, -1, "plain");
    const std::int32_t othersMarked = create(other, -1, "marked");
    // Called directly, with no change of state. Both conditions must hold for a source to end: the
    // plain row survives although its owner is interrupted, and the other character's marked row
    // survives because its owner is not.
    c_->interruptAction();
    EXPECT_EQ(source(marked), nullptr);
    EXPECT_NE(source(plain), nullptr);
    EXPECT_NE(source(othersMarked), nullptr);
}

TEST_F(StateHookTest, DamageEntriesStopTheMoveAndKnockDownsFinishTheLanding) {
    change(8, true);
    scene::testing::takeCommands();
    change(19, true);
    auto calls = scene::testing::takeCommands();
    EXPECT_EQ(posted(calls, 57) + posted(calls, 82), 2) << "from state 8 the move and the turn stop";
    change(13, true);
    scene::testing::takeCommands();
    change(19, true);
    calls = scene::testing::takeCommands();
    // State 13 leads into the same damage state as state 8 did, yet posts no 57, so the stop
    // depends on the state being left.
    EXPECT_EQ(posted(calls, 57), 0);
    for (const std::int32_t to : {22, 24}) {
        BattleChara* launcher = get(chara(0));
        c_->setReactionSource(launcher->getHandle());
        // Set anew in each pass because the two targets differ: entering 24 clears the flag and
        // entering 22 leaves it.
        c_->setFlag(143);
        scene::testing::takeCommands();
        change(to, true);
        calls = scene::testing::takeCommands();
        EXPECT_EQ(posted(calls, 43) + posted(calls, 44), 2) << to;
        EXPECT_EQ(c_->reactionSource, -1) << "the landing lets the launcher go";
        EXPECT_EQ(c_->testFlag(143), to == 24 ? 0 : 1) << "the revive seal opens on state 24 only";
        change(13, true);
    }
}

TEST_F(StateHookTest, StandbyTurnsToTheLockTargetUnlessHeld) {
    BattleChara* foe = get(chara(0, 0.0f, 4.0f));
    c_->setLockTarget(foe->getHandle(), true);
    // With no action target, the lock target is the only one set for the character to turn to.
    c_->actionTarget = -1;
    struct Case {
        const char* what;
        bool flag53, timeStop;
        std::int32_t turns, stops;
    };
    // Command 87 is the turn and 82 the stop. Flag 53 suppresses both, while battle flag 26
    // replaces the turn with a stop, so its case expects 0 and 1.
    const Case cases[] = {{"free", false, false, 1, 0}, {"kept as it stands", true, false, 0, 0},
                          {"a time stop", false, true, 0, 1}};
    for (const Case& k : cases) {
        change(13, true);
        // Set after state 13 has been entered, so that the hooks of that change cannot disturb the
        // case's setup.
        k.flag53 ? c_->setFlag(53) : c_->clearFlag(53);
        battle_->setFlag(26, k.timeStop);
        scene::testing::takeCommands();
        change(0, true);
        std::int32_t turns = 0, stops = 0;
        for (const scene::SceneApiCall& call : scene::testing::takeCommands()) {
            // Commands for other objects, such as the foe's, must not enter the counts.
            if (call.object != c_->sceneObjectHandle) continue;
            turns += call.number == 87 ? 1 : 0;
            stops += call.number == 82 ? 1 : 0;
        }
        EXPECT_EQ(turns, k.turns) << k.what;
        EXPECT_EQ(stops, k.stops) << k.what;
    }
    battle_->setFlag(26, false);
}

}  // namespace
}  // namespace vireo::battle::test
