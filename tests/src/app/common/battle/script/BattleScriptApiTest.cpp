// The battle API's queueing, command wrappers, queries and AI signals: neutral values without a
// battle, what each queues with one, the input gate, the drop days and the signal table.
#include <app/common/battle/ai/BattleAiSignals.h>
#include <app/common/battle/script/BattleApiQueries.h>
#include <app/common/battle/script/BattleApiQueue.h>
#include <app/common/battle/script/BattleApiSignals.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/field/FieldApiClock.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../BattleFixture.h"

namespace vireo::battle::test {
namespace {

// One row of the table: a name for failure messages, a call without arguments, and the command
// kind it must queue. Wrappers that take arguments are bound in lambdas; the others are stored
// directly.
struct Wrapper {
    const char* name;
    std::function<std::int32_t()> call;
    std::int32_t kind;
};

const FixedName kClip = FixedName::fromText("clip01");

// The same rows are run in three situations: without a battle and with the fight not running,
// where each must answer 0, and with the fight running, where each must answer 1 and queue its
// kind.
std::vector<Wrapper> wrappers() {
    return {
        {"HoldBattleCharas", [] { return HoldBattleCharas(1); }, 13},
        {"SetBattleLightScale", [] { return SetBattleLightScale(0.5f); }, 12},
        {"EndBattleMenuPause", EndBattleMenuPause, 70},
        {"ConfirmLeaderAbility", ConfirmLeaderAbility, 34},
        {"CancelLeaderAbilityInput", CancelLeaderAbilityInput, 35},
        {"CheckLeaderCancel", CheckLeaderCancel, 36},
        {"CycleTargetBackward", CycleTargetBackward, 40},
        {"CycleTargetForward", CycleTargetForward, 41},
        {"StepScreenEnemyBackward", StepScreenEnemyBackward, 44},
        {"StepScreenEnemyForward", StepScreenEnemyForward, 45},
        {"RequestLeaderTarget", [] { return RequestLeaderTarget(7); }, 46},
        {"SetTargetMarkerShown", [] { return SetTargetMarkerShown(1); }, 47},
        {"OpenAugurMenu", OpenAugurMenu, 48},
        {"CloseAugurMenu", CloseAugurMenu, 49},
        {"CycleLockedTarget", [] { return CycleLockedTarget(-1); }, 50},
        {"SetLockedTarget", [] { return SetLockedTarget(7); }, 51},
        {"RequestCinematicClip", [] { return RequestCinematicClip(kClip, 2); }, 52},
        {"PrepareCinematicClip", [] { return PrepareCinematicClip(kClip); }, 53},
        {"QueryCinematicState", QueryCinematicState, 55},
        {"QueueNoOp56", QueueNoOp56, 56},
        {"QueueNoOp57", QueueNoOp57, 57},
        {"RequestCinemaEnd", RequestCinemaEnd, 58},
        {"SetBattleFlag19", SetBattleFlag19, 60},
        {"EndBattleRequest15", EndBattleRequest15, 63},
        {"SwitchToMainCameraMode", [] { return SwitchToMainCameraMode(1); }, 65},
        {"PostCameraCommand7", [] { return PostCameraCommand7(1); }, 66},
        {"DebugKillEnemies", [] { return DebugKillEnemies(1); }, 20},
        {"DebugKillGroup0", [] { return DebugKillGroup0(1); }, 21},
        {"RequestRetry", RequestRetry, 24},
        {"SetBattleFlag17", SetBattleFlag17, 10},
        {"SetBattleFlag18", SetBattleFlag18, 11},
        {"SetLeaderSwitchList", [] { return SetLeaderSwitchList(1); }, 25},
        {"PushBattleTarget", [] { return PushBattleTarget(7); }, 26},
        {"SwitchLeader", [] { return SwitchLeader(7); }, 27},
        {"CloseLeaderSwitchList", CloseLeaderSwitchList, 29},
        {"SendLeaderSwitchEvent5", SendLeaderSwitchEvent5, 30},
        {"SendLeaderSwitchEvent6", SendLeaderSwitchEvent6, 31},
        {"ReleaseDamageSource", [] { return ReleaseDamageSource(3, 1); }, 8},
        {"ReleaseDamageSourceNoLock", [] { return ReleaseDamageSourceNoLock(3); }, 9},
    };
}

class BattleScriptApiTest : public BattleTest {
protected:
    // The debug day, the counters and the signal table live outside the battle object, so they are
    // reset here by hand; otherwise one test's values would reach the next. The base class then
    // takes down the battle.
    void TearDown() override {
        setDebugOptionBits(kDebugBattleDayWord, kDebugBattleDaySwitch, false);
        setDebugBattleDayValue(0);
        resetBattleCounters();
        clearBattleAiSignals();
        BattleTest::TearDown();
    }
    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

TEST_F(BattleScriptApiTest, WithoutABattleEveryFunctionAnswersItsNeutralValue) {
    destroyBattleMain();
    // The fixture's pointer would dangle after the battle is destroyed, so it is cleared at once.
    battle_ = nullptr;
    for (const Wrapper& w : wrappers()) EXPECT_EQ(w.call(), 0) << w.name;
    EXPECT_EQ(QueueBattleCommand(13), 0);
    // Even the immediate form, which needs no running fight, answers 0 when there is no battle to
    // hold the command.
    EXPECT_EQ(QueueBattleCommandNow(13), 0);
    EXPECT_EQ(QueueBattleCommandNowDelayed(13, 100, {}, {}, {}, {}), 0);
    EXPECT_EQ(QueueBattleCommandDelayed(13, 100, {}, {}, {}, {}, true), 0);
    EXPECT_EQ(ReleaseAggressiveActionOf(3), 0);
    EXPECT_EQ(UseLeaderAbility(kClip), 0);
    EXPECT_EQ(UseLeaderAbilityDirect(kClip), 0);
    EXPECT_FALSE(CanAcceptCommandInput());
    EXPECT_FALSE(GetBattleFlag81());
    // Handles answer -1 when there is no battle, because that is the value that names nothing;
    // costs and results answer 0.
    EXPECT_EQ(GetLeaderHandle(), -1);
    EXPECT_EQ(GetPlayerHandleLocked(), -1);
    EXPECT_EQ(GetSystemAbilityCost(), 0);
    EXPECT_EQ(GetTiCost(), 0);
    EXPECT_EQ(GetAtCost(), 0);
    // Type 6 lowers counter 0 by one when a battle exists. The counter starts at 2 and must still
    // be 2 afterwards, which shows that the signal was dropped.
    setBattleCounter(0, 2);
    BattleAiSignalRecord r;
    r.type = 6;
    PostBattleAiSignal(r);
    EXPECT_EQ(battleCounter(0), 2);
}

TEST_F(BattleScriptApiTest, WrappersQueueTheirKindOnlyWhileTheFightRuns) {
    // The battle exists here but bit 5 is not set, so every wrapper is refused and the timed queue
    // stays empty.
    for (const Wrapper& w : wrappers()) EXPECT_EQ(w.call(), 0) << w.name;
    EXPECT_EQ(battle_->timedCommands.count, 0);
    battle_->setFlag(5, true);
    for (const Wrapper& w : wrappers()) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(w.call(), 1);
        ASSERT_NE(battle_->timedCommands.last, nullptr);
        EXPECT_EQ(battle_->timedCommands.last->kind, w.kind);
        // Emptied after each row, so the last command seen in the next row can only be that row's
        // own.
        battle_->clearCommandQueues(true);
    }
    // Operands: given ones keep their tags, the rest are integers 0.
    SetBattleLightScale(0.25f);
    const BattleCommand* c = battle_->timedCommands.last;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->operands[0].tag(), BattleCommandValue::kFloat);
    EXPECT_FLOAT_EQ(c->operands[0].asFloat(), 0.25f);
    // Operands that were not given must still be typed as integers with the value 0, so whoever
    // reads the command finds no unset tag.
    for (std::int32_t i = 1; i < 4; ++i) {
        EXPECT_EQ(c->operands[i].tag(), BattleCommandValue::kInteger);
        EXPECT_EQ(c->operands[i].asInt(), 0);
    }
    RequestCinematicClip(kClip, 2);
    EXPECT_EQ(battle_->timedCommands.last->operands[0].asName(), kClip);
    // A delayed command counts its delay; a timed one is due at the battle time plus it.
    battle_->battleTimeMs = 1000;
    // The last argument chooses how the wait is kept. With true the command holds its delay of
    // 250; with false it gets a fixed due time, 1000 + 250 = 1250.
    QueueBattleCommandDelayed(13, 250, {}, {}, {}, {}, true);
    EXPECT_EQ(battle_->timedCommands.last->isDelayed, 1);
    EXPECT_EQ(battle_->timedCommands.last->delayMs, 250);
    QueueBattleCommandDelayed(13, 250, {}, {}, {}, {}, false);
    EXPECT_EQ(battle_->timedCommands.last->isDelayed, 0);
    EXPECT_EQ(battle_->timedCommands.last->dueTimeMs, 1250);
    // Unknown abilities are not queued.
    EXPECT_EQ(UseLeaderAbility(FixedName::fromText("no_such")), 0);
    battle_->clearCommandQueues(true);
}

TEST_F(BattleScriptApiTest, NowCommandsAreTakenAndDroppedAtTheMoveWhenTheFightDoesNotRun) {
    // With the fight not running the plain form refuses the command, while the immediate form
    // takes it and answers 1. That answer therefore does not promise that the command will run.
    EXPECT_EQ(QueueBattleCommand(13, BattleCommandValue::integer(1)), 0);
    EXPECT_EQ(QueueBattleCommandNow(13, BattleCommandValue::integer(1)), 1);
    EXPECT_EQ(ReleaseAggressiveActionOf(3), 1);
    // One from QueueBattleCommandNow and one from ReleaseAggressiveActionOf, which also uses the
    // immediate queue.
    EXPECT_EQ(battle_->immediateCommands.count, 2);
    // The running fight is checked only at this move. Both commands leave the immediate queue, and
    // neither reaches the timed one.
    battle_->moveImmediateCommands();
    EXPECT_EQ(battle_->immediateCommands.count, 0);
    EXPECT_EQ(battle_->timedCommands.count, 0);
    // With the fight running the move keeps them.
    battle_->setFlag(5, true);
    QueueBattleCommandNowDelayed(13, 40, BattleCommandValue::integer(1), {}, {}, {});
    battle_->moveImmediateCommands();
    EXPECT_EQ(battle_->timedCommands.count, 1);
    battle_->clearCommandQueues(true);
}

TEST_F(BattleScriptApiTest, CommandInputIsTakenFromStepFourUnlessABlockingBitIsSet) {
    // Step 3 is just below the limit and step 4 is the first that takes input.
    battle_->step = 3;
    EXPECT_FALSE(CanAcceptCommandInput());
    battle_->step = 4;
    EXPECT_TRUE(CanAcceptCommandInput());
    // Each bit blocks by itself and is cleared again before the next. Only bit 54 also reports
    // that input was ignored; the others refuse silently.
    for (std::int32_t bit : {47, 54, 26, 70}) {
        SCOPED_TRACE(bit);
        battle_->setFlag(bit, true);
        reports();
        EXPECT_FALSE(CanAcceptCommandInput());
        EXPECT_EQ(has(reports(), "時間停止技中のコマンドメニューからの入力を無視しました"), bit == 54);
        battle_->setFlag(bit, false);
    }
    battle_->step = 4;
    EXPECT_TRUE(CanAcceptCommandInput());
    battle_->setFlag(81, true);
    EXPECT_TRUE(GetBattleFlag81());
    battle_->leaderHandle = 0x20003;
    battle_->playerHandle = 0x20004;
    EXPECT_EQ(GetLeaderHandle(), 0x20003);
    EXPECT_EQ(GetPlayerHandleLocked(), 0x20004);
}

TEST_F(BattleScriptApiTest, DropUnlockLevelsFollowTheDayAndTheHardDifficulty) {
    // With this switch on, the day comes from the debug value, so the test can choose it without
    // moving the world clock.
    setDebugOptionBits(kDebugBattleDayWord, kDebugBattleDaySwitch, true);
    struct Case {
        std::int32_t day, level;
    };
    // The rows fix the edges between days 3 and 4, 7 and 8, and 23 and 24, where the level goes
    // up. Days 12 and 18 give 3 and 4, and day 90 shows that the level stops at 5.
    for (const Case& c : {Case{0, 0}, Case{3, 0}, Case{4, 1}, Case{7, 1}, Case{8, 2}, Case{12, 3}, Case{18, 4},
                          Case{23, 4}, Case{24, 5}, Case{90, 5}}) {
        SCOPED_TRACE(c.day);
        setDebugBattleDayValue(c.day);
        EXPECT_EQ(GetBattleDay(), c.day);
        EXPECT_EQ(GetDropUnlockLevel(), c.level);
    }
    db::DatabaseConfig::createInstance();
    // With entry 1026 at 2, day 0 counts as day 12 for the drops, so the level is 3 instead of 0.
    // At 1 the real day is used again and the level goes back to 0.
    db::DatabaseConfig::instance()->setValue(1026, 2);
    setDebugBattleDayValue(0);
    EXPECT_EQ(GetBattleDayForDrops(), 12);
    EXPECT_EQ(GetDropUnlockLevel(), 3);
    db::DatabaseConfig::instance()->setValue(1026, 1);
    EXPECT_EQ(GetDropUnlockLevel(), 0);
    db::DatabaseConfig::destroyInstance();
    // Without the switch the day is the world clock's.
    setDebugOptionBits(kDebugBattleDayWord, kDebugBattleDaySwitch, false);
    EXPECT_EQ(GetBattleDay(), std::int32_t(field::api::GetWorldDay()));
}

TEST_F(BattleScriptApiTest, AiSignalsReachTheTableTheCountersAndTheEnemysAiWork) {
    BattleChara* enemy = BattleMain::getBattleChara(battle_->createBattleChara());
    BattleChara* member = BattleMain::getBattleChara(battle_->createBattleChara());
    ASSERT_NE(enemy, nullptr);
    ASSERT_NE(member, nullptr);
    // The group decides whether a signal is accepted: those from group 1 take effect, those from
    // group 0 are ignored at the end of the test.
    enemy->setGroup(1);
    member->setGroup(0);
    const FixedName signal = FixedName::fromText("sig_roar");
    BattleAiSignalRecord r;
    r.name = signal;
    r.signalValue = 9;
    r.value16 = 4;
    r.handle = enemy->getHandle();
    battle_->battleTimeMs = 321;
    // The type is left at its default, which enters the signal in the table under its name,
    // stamped with the battle time.
    PostBattleAiSignal(r);
    const BattleAiSignal* posted = findBattleAiSignal(signal);
    ASSERT_NE(posted, nullptr);
    EXPECT_EQ(posted->timeMs, 321);
    EXPECT_EQ(posted->value, 9);
    EXPECT_EQ(posted->value16, 4);
    // Type 1 removes a signal, but only when value16 fits. The signal was posted with 4, so 5
    // leaves it in the table, and -1 removes it whatever it was posted with.
    r.type = 1;
    r.value16 = 5;
    PostBattleAiSignal(r);
    EXPECT_NE(findBattleAiSignal(signal), nullptr);
    r.value16 = -1;
    PostBattleAiSignal(r);
    EXPECT_EQ(findBattleAiSignal(signal), nullptr);
    // Script bits 0..32 only: bit 40 is reported and changes nothing.
    r.type = 2;
    r.bit = 5;
    PostBattleAiSignal(r);
    EXPECT_TRUE(enemy->ai.testScriptBit(5));
    r.type = 3;
    PostBattleAiSignal(r);
    EXPECT_FALSE(enemy->ai.testScriptBit(5));
    r.type = 2;
    r.bit = 40;
    reports();
    PostBattleAiSignal(r);
    EXPECT_TRUE(has(reports(), "script bit 40 outside 0..32 ignored"));
    // Bit 5 was cleared before, so both words must be 0. Bit 40 would fall into the second word,
    // which is why that one is checked as well.
    EXPECT_EQ(enemy->ai.scriptBits[0], 0u);
    EXPECT_EQ(enemy->ai.scriptBits[1], 0u);
    // Counter 0: set, raised, lowered never below 0.
    r.handle = -1;
    struct Step {
        std::int32_t type, value, counter;
    };
    // Type 4 sets the counter to the value; types 5 and 6 move it by one and do not use the value.
    // The steps give 2, 3, 2, 1, 0, and the last type 6 leaves it at 0 instead of -1.
    for (const Step& s : {Step{4, 2, 2}, Step{5, 0, 3}, Step{6, 0, 2}, Step{6, 0, 1}, Step{6, 0, 0}, Step{6, 0, 0}}) {
        r.type = s.type;
        r.value = s.value;
        PostBattleAiSignal(r);
        EXPECT_EQ(battleCounter(0), s.counter) << s.type;
    }
    // A player-side character's signal is ignored.
    r.handle = member->getHandle();
    // The steps above left the counter at 0, so if the signal were accepted, it would read 7.
    r.type = 4;
    r.value = 7;
    PostBattleAiSignal(r);
    EXPECT_EQ(battleCounter(0), 0);
    r.type = 2;
    r.bit = 1;
    PostBattleAiSignal(r);
    EXPECT_FALSE(member->ai.testScriptBit(1));
}

// Damage-source labels with their start delays in frames (-1: no row).
struct LabelServices : RecordingServices {
    std::int32_t damageSourceStartDelay(const FixedName& label) override {
        // The length is bounded by the size of the array, so a label that fills it without a
        // terminating zero is not read past its end.
        const std::string text(label.chars, strnlen(label.chars, FixedName::kSize));
        return text == "ds_late" ? 30 : text == "ds_now" ? 0 : -1;
    }
};

TEST_F(BattleScriptApiTest, SubDamageSourcesWaitForTheirLabelsStartDelay) {
    LabelServices labels;
    setBattleServices(&labels);
    battle_->setFlag(5, true);
    // The due times below count from this battle time.
    battle_->battleTimeMs = 2000;
    const FixedName late = FixedName::fromText("ds_late");
    // No parent: owner and target -1, factor 1, and the delay counts only while not held.
    EXPECT_EQ(CreateSubDamageSourceByLabel(-1, 9, late), 1);
    const BattleCommand* c = battle_->timedCommands.last;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->kind, 7);
    EXPECT_EQ(c->isDelayed, 1);
    // The label's 30 frames become 500 milliseconds, which is 60 frames to the second.
    EXPECT_EQ(c->delayMs, 500);
    // The first operand packs four integers. The 9 is the second argument of the call, and the -1
    // values stand for what a parent would have supplied.
    EXPECT_EQ(c->operands[0].word(0), -1);
    EXPECT_EQ(c->operands[0].word(1), 9);
    EXPECT_EQ(c->operands[0].word(2), -1);
    EXPECT_EQ(c->operands[0].word(3), -1);
    EXPECT_EQ(c->operands[1].asName(), late);
    float factor = 0.0f;
    // The factor sits in the third word of the last operand as raw float bits, so it is copied
    // byte by byte and not converted.
    const std::int32_t w = c->operands[3].word(2);
    std::memcpy(&factor, &w, sizeof factor);
    EXPECT_FLOAT_EQ(factor, 1.0f);
    battle_->clearCommandQueues(true);
    // A label without a start delay goes at once; a missing one is reported and not queued.
    EXPECT_EQ(CreateSubDamageSourceByLabel(-1, 0, FixedName::fromText("ds_now")), 1);
    EXPECT_EQ(battle_->timedCommands.last->isDelayed, 0);
    // Without a delay the command is due at the current battle time, 2000.
    EXPECT_EQ(battle_->timedCommands.last->dueTimeMs, 2000);
    battle_->clearCommandQueues(true);
    reports();
    // The -1 answered for this label means that it has no row. That must not be mixed up with 0,
    // which means a row that starts at once.
    EXPECT_EQ(CreateSubDamageSourceByLabel(-1, 0, FixedName::fromText("ds_none")), 0);
    EXPECT_TRUE(has(reports(), "ダメージそーすラベル<ds_none>が見つかりません"));
    EXPECT_EQ(battle_->timedCommands.count, 0);
    // The label services are local to this test, so the fixture's own are put back before they go
    // out of scope.
    setBattleServices(&services_);
}

}  // namespace
}  // namespace vireo::battle::test
