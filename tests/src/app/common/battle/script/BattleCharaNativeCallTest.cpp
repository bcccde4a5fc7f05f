// A battle character's native calls from scripts: the id table, hit points and the gauge, the
// AI's script work and timers, the battle counters, identity numbers and group changes.
#include <app/common/battle/ai/BattleAiSignals.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/scene/api/SceneApi.h>
#include <gtest/gtest.h>

#include <string>

#include "../BattleFixture.h"

namespace vireo::battle::test {
namespace {

// Each test gets a fresh battle with one character at 500 of 1000 hit points and an empty report
// log. Tests send a numbered call through call(), then look at the answer, the character's fields
// and the text from reports().
class BattleCharaNativeCallTest : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        // The counters are reached through free functions and not through the battle, so they are
        // reset before and after each test to keep values from passing between tests.
        resetBattleCounters();
        chara_ = BattleMain::getBattleChara(battle_->createBattleChara());
        ASSERT_NE(chara_, nullptr);
        // The maximum goes first, so that 500 is within it when the hit points are set.
        chara_->setMaxHp(1000);
        chara_->setHp(500);
        // Reading the reports also empties them. Whatever the set-up reported is dropped here, and
        // a test's next read holds only its own messages.
        reports();
    }
    void TearDown() override {
        resetBattleCounters();
        BattleTest::TearDown();
    }
    // Goes through the battle with the character's handle, so finding the character is part of
    // what is tested. The name operand is always empty; a test that needs one calls
    // charaNativeCall itself.
    std::int32_t call(std::int32_t id, std::int32_t a0 = 0, std::int32_t a1 = 0, std::int32_t a2 = 0,
                      std::int32_t a3 = 0) {
        return battle_->charaNativeCall(id, chara_->getHandle(), a0, a1, a2, a3, FixedName{});
    }
    // Looks for a part of the text, because a report may carry more than the message itself.
    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
    BattleChara* chara_ = nullptr;
};

// Two kinds of id answer 0: an undefined one also reports its number, while 0 and 78 are known and
// stay silent. The operands are all nonzero, so a call that did something would have values to
// work with.
TEST_F(BattleCharaNativeCallTest, UndefinedIdsAreReportedAndDoNothingIdsAreSilent) {
    for (std::int32_t id : {23, 27, 30, 49, 58, 59, 67, 70, 73, 110, 132, 135, -1}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(chara_->nativeCall(id, 1, 2, 3, 4, FixedName{}), 0);
        EXPECT_TRUE(has(reports(), "未定義<" + std::to_string(id) + ">のコマンドが呼ばれました"));
    }
    for (std::int32_t id : {0, 78}) {
        EXPECT_EQ(call(id, 1, 2, 3, 4), 0);
        EXPECT_EQ(reports(), "");
    }
    EXPECT_EQ(chara_->getHp(), 500);
}

// Call 4 adds a signed amount and call 1 reads the result. The table changes one rule at a time
// around that pair; the end of the test covers the maximum, the direct set and the minimum.
TEST_F(BattleCharaNativeCallTest, HitPointCallsFollowTheBattlesAndTheCharactersRules) {
    // hp and minHp are the state before the call and after is what call 1 must answer. A null
    // report means that no message about invincibility may appear.
    struct Case {
        const char* what;
        std::int32_t hp, minHp, amount;
        bool invincible, noLoss, noMinimum, survives;
        std::int32_t after;
        const char* report;
    };
    // The minimum row asks for 500 - 400 = 100 and is lifted to 200; with battle bit 65 on, the
    // same loss gives the plain 100. The survival row would reach -400 and stops at 1.
    // Invincibility and battle bit 26 block losses only, so gains still arrive.
    const Case cases[] = {
        {"a loss", 500, 0, -120, false, false, false, false, 380, nullptr},
        {"a gain past the maximum", 900, 0, 400, false, false, false, false, 1000, nullptr},
        {"invincible", 500, 0, -1, true, false, false, false, 500, "無敵中にスクリプトからＨＰ減算されたため無視"},
        {"invincible gains", 500, 0, 10, true, false, false, false, 510, nullptr},
        {"battle bit 26 ignores a loss", 500, 0, -300, false, true, false, false, 500, nullptr},
        {"battle bit 26 lets a gain in", 500, 0, 300, false, true, false, false, 800, nullptr},
        {"the minimum holds", 500, 200, -400, false, false, false, false, 200, nullptr},
        {"battle bit 65 lifts the minimum", 500, 200, -400, false, false, true, false, 100, nullptr},
        {"the survival bit leaves 1", 500, 0, -900, false, false, false, true, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bits and the minimum of the previous row are removed before the hit points are set.
        // A leftover minimum of 200 or a survival bit could otherwise change the starting value.
        // The row's own minimum comes last for the same reason.
        chara_->clearFlag(83);
        chara_->clearFlag(84);
        chara_->setMinHp(0);
        chara_->setHp(c.hp);
        chara_->setMinHp(c.minHp);
        if (c.invincible) chara_->setFlag(BattleChara::kInvulnerableFlag);
        else chara_->clearFlag(BattleChara::kInvulnerableFlag);
        // Both battle bits are written in every row, off as well as on, so none carries over into
        // the next row.
        battle_->setFlag(26, c.noLoss);
        battle_->setFlag(65, c.noMinimum);
        if (c.survives) chara_->setFlag(83);
        reports();
        EXPECT_EQ(call(4, c.amount), 0);
        EXPECT_EQ(call(1), c.after);
        const std::string text = reports();
        if (c.report != nullptr) {
            EXPECT_TRUE(has(text, c.report));
            // The first and the last place of the message are the same, so it was reported exactly
            // once.
            EXPECT_EQ(text.find(c.report), text.rfind(c.report));
        } else {
            EXPECT_FALSE(has(text, "無敵中"));
        }
    }
    battle_->setFlag(26, false);
    battle_->setFlag(65, false);
    EXPECT_FALSE(battle_->ignoreMinHp);
    // A survivor's later losses leave 1 as well.
    EXPECT_EQ(call(4, -5), 0);
    EXPECT_EQ(call(1), 1);
    chara_->clearFlag(83);
    chara_->clearFlag(84);
    chara_->setMinHp(0);
    EXPECT_EQ(call(2), 1000);
    // Call 3 sets the hit points instead of adding, and holds 5000 to the maximum of 1000 that
    // call 2 answers.
    call(3, 5000);
    EXPECT_EQ(call(1), 1000);
    // Call 46 sets the minimum that call 126 reads back; setting 10 hit points then ends at 40.
    call(46, 40);
    EXPECT_EQ(call(126), 40);
    call(3, 10);
    EXPECT_EQ(call(1), 40);
}

TEST_F(BattleCharaNativeCallTest, TheGaugeIsReadInWholePointsAndKeptWithinItsMaximum) {
    // The field is kept in hundredths of a point, so this maximum is 300 points.
    chara_->maxQvt = 30000;
    struct Case {
        std::int32_t raw, points;
    };
    // Halves round away from zero on both sides: 150 gives 2 and -150 gives -2. The 250 that gives
    // 3 rules out rounding halves to the even number, which would give 2.
    for (const Case& c : {Case{150, 2}, Case{-150, -2}, Case{149, 1}, Case{-149, -1}, Case{0, 0}, Case{250, 3}}) {
        SCOPED_TRACE(c.raw);
        chara_->qvt = c.raw;
        EXPECT_EQ(call(5), c.points);
    }
    // Call 7 sets the gauge in whole points: 500 would be 50000 and is held at 30000, 120 is
    // stored as 12000.
    call(7, 500);
    EXPECT_EQ(chara_->qvt, 30000);
    call(7, 120);
    EXPECT_EQ(chara_->qvt, 12000);
    // Call 8 adds points: 120 - 200 stops at 0 instead of going negative, and 45 more gives 4500.
    call(8, -200);
    EXPECT_EQ(chara_->qvt, 0);
    call(8, 45);
    EXPECT_EQ(chara_->qvt, 4500);
}

TEST_F(BattleCharaNativeCallTest, RangeChecksReportOrAnswerZero) {
    struct Case {
        std::int32_t id, a0, result;
        const char* report;
    };
    // The rows sit on the edges of the ranges. For 13, 54 is the last number taken and 55 the
    // first refused. For 36, both 0 and 8 are refused, and its refusal is -1, not 0. Rows without
    // a report must be refused, or answered with zero, in silence.
    const Case cases[] = {
        {13, 55, 0, "BattleCharaParam::checkStatusEffectの引数が不正(55)"},
        {13, -1, 0, "BattleCharaParam::checkStatusEffectの引数が不正(-1)"},
        {13, 54, 0, nullptr},
        {34, -1, 0, "復活部位番号が不正です(-1)"},
        {36, 0, -1, "部位ＩＤが範囲外です(0)"},
        {36, 8, -1, "部位ＩＤが範囲外です(8)"},
        {34, 8, 0, "復活部位番号が不正です(8)"},
        {9, 70, 0, nullptr},
        {9, -1, 0, nullptr},
        {57, 8, 0, nullptr},
        {81, 8, 0, nullptr},
        {81, -1, 0, nullptr},
        {109, 8, 0, nullptr},
        {107, 5, 0, nullptr},
    };
    for (const Case& c : cases) {
        // Joins id and operand into one number for the failure message: id 13 with 55 shows as
        // 1355.
        SCOPED_TRACE(c.id * 100 + c.a0);
        EXPECT_EQ(call(c.id, c.a0, 1), c.result);
        const std::string text = reports();
        if (c.report != nullptr) {
            EXPECT_TRUE(has(text, c.report));
        } else {
            EXPECT_EQ(text, "");
        }
    }
    // Out-of-range writes change nothing.
    call(80, 8, 9);
    call(80, -1, 9);
    // Every place is checked, since a bad index could have landed in a neighbour. Place 7 is then
    // written and read to show that it is the last one in use.
    for (std::int32_t v : chara_->scriptWork) EXPECT_EQ(v, 0);
    call(80, 7, 9);
    EXPECT_EQ(call(81, 7), 9);
}

TEST_F(BattleCharaNativeCallTest, ScriptBitsBytesAndTimersOfTheAi) {
    // Bits 0..32 only: a larger bit never reaches the timer run bits.
    call(54, 40, 1);
    call(54, 36, 1);
    EXPECT_EQ(call(55, 40), 0);
    EXPECT_FALSE(chara_->ai.scriptTimerRunning(0));
    // 32 is the highest bit taken. Bit 3 is set and cleared again, so the third operand is seen to
    // work both ways.
    call(54, 32, 1);
    call(54, 3, 1);
    EXPECT_EQ(call(55, 32), 1);
    EXPECT_EQ(call(55, 3), 1);
    call(54, 3, 0);
    EXPECT_EQ(call(55, 3), 0);
    // Bytes 0..7 with values 0..255.
    call(56, 2, 300);
    // The values 300 and -1 are refused, not cut down to a byte; 300 cut to eight bits would read
    // back as 44.
    call(56, 8, 3);
    call(56, 2, -1);
    EXPECT_EQ(call(57, 2), 0);
    call(56, 2, 200);
    EXPECT_EQ(call(57, 2), 200);
    // Timer 2 started, 1.5 s of AI updates: 1 second; stopped, it keeps its value.
    call(102, 2);
    EXPECT_TRUE(chara_->ai.scriptTimerRunning(2));
    chara_->ai.update(1000);
    chara_->ai.update(500);
    // 1000 + 500 ms is answered in whole seconds, rounded down to 1.
    EXPECT_EQ(call(107, 2), 1);
    call(104, 2);
    chara_->ai.update(1000);
    EXPECT_EQ(call(107, 2), 1);
    call(105, 2);
    chara_->ai.update(600);
    // Call 105 runs the timer on from where call 104 stopped it. The half second left over still
    // counts: 1500 + 600 = 2100 ms gives 2, while the second that passed during the stop is not
    // included.
    EXPECT_EQ(call(107, 2), 2);
    // Call 106 takes seconds and stores milliseconds, so 7 becomes 7000.
    call(106, 2, 7);
    EXPECT_EQ(chara_->ai.scriptTimers[2], 7000);
    // Call 103 stops the timer and sets it to zero, unlike 104, which keeps its value.
    call(103, 2);
    EXPECT_FALSE(chara_->ai.scriptTimerRunning(2));
    EXPECT_EQ(call(107, 2), 0);
    // Timer 7 does nothing.
    const std::uint32_t bits[2] = {chara_->ai.scriptBits[0], chara_->ai.scriptBits[1]};
    // Both words of bits are compared with their copies, because an unchecked timer number would
    // set or clear some other bit there.
    for (std::int32_t id : {102, 103, 104, 105, 106}) call(id, 7, 3);
    EXPECT_EQ(chara_->ai.scriptBits[0], bits[0]);
    EXPECT_EQ(chara_->ai.scriptBits[1], bits[1]);
    EXPECT_EQ(call(107, 7), 0);
}

// Calls 60 and 61 set and read a single counter; 108, 109 and 111 set, read and add to a numbered
// one.
TEST_F(BattleCharaNativeCallTest, BattleCountersRefuseNegativeValues) {
    call(60, 4);
    EXPECT_EQ(call(61), 4);
    call(60, -2);
    EXPECT_EQ(call(61), 4);
    call(108, 3, 10);
    EXPECT_EQ(call(109, 3), 10);
    call(108, 3, -1);
    EXPECT_EQ(call(109, 3), 10);
    call(108, 8, 5);
    EXPECT_EQ(call(109, 8), 0);
    // The sum is judged, not the amount: 10 - 4 = 6 is stored, while 6 - 7 = -1 is refused whole
    // and leaves 6 instead of stopping at 0.
    call(111, 3, -4);
    EXPECT_EQ(call(109, 3), 6);
    call(111, 3, -7);
    EXPECT_EQ(call(109, 3), 6);
    call(111, 9, 1);
    EXPECT_EQ(battleCounter(3), 6);
}

TEST_F(BattleCharaNativeCallTest, IdentityNumbersAndKindFields) {
    struct Case {
        std::int32_t id, a0, numbered, override;
    };
    // The rows build on each other, so their order matters. Call 79 keeps 1 and 206 and turns 0
    // and 207 into 133; its last row leaves 206, which the rows of call 115 must not disturb. Call
    // 115 keeps 12 and turns 0 and 207 into 0.
    const Case cases[] = {
        {79, 0, 133, 0}, {79, 207, 133, 0}, {79, 1, 1, 0}, {79, 206, 206, 0},
        {115, 0, 206, 0}, {115, 12, 206, 12}, {115, 207, 206, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id * 1000 + c.a0);
        call(c.id, c.a0);
        EXPECT_EQ(chara_->numberedId, c.numbered);
        EXPECT_EQ(chara_->overrideId, c.override);
    }
    // The fields get different numbers, so a call that reads the wrong one fails.
    chara_->setGroup(5);
    chara_->setElementIndex(3);
    chara_->setPartNumber(6);
    chara_->charaType = 15;
    chara_->setLetterIndex(4);
    EXPECT_EQ(call(91), 5);
    EXPECT_EQ(call(29), 3);
    EXPECT_EQ(call(37), 6);
    EXPECT_EQ(call(31), 15);
    EXPECT_EQ(call(71), 4);
    chara_->setFlag(17);
    EXPECT_EQ(call(125), 1);
    // Call 35 reads place 0 and call 36 the numbered places after it. Place 7 was not filled and
    // answers -1.
    chara_->linkHandles[0] = 0x10004;
    chara_->linkHandles[3] = 0x20009;
    EXPECT_EQ(call(35), 0x10004);
    EXPECT_EQ(call(36, 3), 0x20009);
    EXPECT_EQ(call(36, 7), -1);
    // Option bits.
    call(116, 1);
    EXPECT_EQ(call(89), 1);
    call(116, 0);
    EXPECT_EQ(call(89), 0);
    // A nonzero operand counts as on, so 3 sets bit 5 just as 1 would; 51 and 133 account for bits
    // 2 and 11. The whole word is compared, which also shows that call 116 left its bit cleared.
    call(28, 3);
    call(51, 1);
    call(133);
    EXPECT_EQ(chara_->optionBits, (1u << 5) | (1u << 2) | (1u << 11));
    call(28, 0);
    EXPECT_FALSE(chara_->testOption(5));
}

// A change is refused for where the character is as well as for where it would go: group 0 cannot
// be left, and group 3 cannot be entered from 1, although 1 to 5 goes through.
TEST_F(BattleCharaNativeCallTest, GroupChangesRefuseMembersAndSummons) {
    chara_->setGroup(0);
    call(92, 1);
    EXPECT_EQ(chara_->getGroup(), 0);
    EXPECT_TRUE(has(reports(), "メンバー、召喚獣のグループは変更禁止です"));
    chara_->setGroup(1);
    call(92, 3);
    EXPECT_EQ(chara_->getGroup(), 1);
    EXPECT_TRUE(has(reports(), "メンバー、召喚獣のグループは変更禁止です"));
    call(92, 5);
    EXPECT_EQ(chara_->getGroup(), 5);
    // A group of 8 is ignored without a message; the empty report covers this call and the
    // accepted change before it.
    call(92, 8);
    EXPECT_EQ(chara_->getGroup(), 5);
    EXPECT_EQ(reports(), "");
}

TEST_F(BattleCharaNativeCallTest, TheLengthToAReleasedCharacterIsReported) {
    // Made and released at once, which gives a handle that was valid and is now stale.
    const std::int32_t other = battle_->createBattleChara();
    ASSERT_NE(other, -1);
    battle_->releaseBattleChara(other);
    reports();
    // 1000 is the answer when there is no character to measure to; the distance to itself is 0.
    EXPECT_EQ(call(68, other), 1000);
    EXPECT_TRUE(has(reports(), "スクリプト(GetLengthToChara) 対象キャラハンドル破棄済み"));
    EXPECT_EQ(call(68, 25), 1000);
    EXPECT_EQ(call(68, chara_->getHandle()), 0);
}

// A script forces an ability on the character at another one: the character takes the forced
// action state with the ability and its target; a stale target is reported and forces nothing.
TEST_F(BattleCharaNativeCallTest, TheForcedAbilityGoesAtALiveTargetOnly) {
    // Both are created before one is released, so the live target cannot be given the place of the
    // released one.
    const std::int32_t other = battle_->createBattleChara();
    const std::int32_t gone = battle_->createBattleChara();
    ASSERT_NE(other, -1);
    ASSERT_NE(gone, -1);
    battle_->releaseBattleChara(gone);
    reports();
    const FixedName bite = FixedName::fromText("ab_bite");
    EXPECT_EQ(battle_->charaNativeCall(77, chara_->getHandle(), gone, -1, 0, 0, bite), 0);
    EXPECT_TRUE(has(reports(), "スクリプト(ForceAblity) 対象キャラハンドル破棄済み"));
    // The refusal comes before anything is stored: the name stays empty and the state stays 0.
    EXPECT_TRUE(chara_->forcedAbilityName.isEmpty());
    EXPECT_EQ(chara_->getBattleState(), 0);

    // The same call with only the target changed, so what follows depends on the target being
    // alive.
    EXPECT_EQ(battle_->charaNativeCall(77, chara_->getHandle(), other, -1, 0, 0, bite), 0);
    EXPECT_EQ(chara_->forcedAbilityName, bite);
    EXPECT_EQ(chara_->currentAbilityName, bite);
    EXPECT_EQ(chara_->getActionTarget(), other);
    EXPECT_EQ(chara_->getBattleState(), 29);  // the forced action's first state
}

TEST_F(BattleCharaNativeCallTest, HoldAndWorkValuesReachTheBattlesCalls) {
    call(39);
    EXPECT_TRUE(chara_->sceneHeld());
    call(38);
    EXPECT_FALSE(chara_->sceneHeld());
    call(80, 3, 44);
    EXPECT_EQ(chara_->scriptWork[3], 44);
}

TEST_F(BattleCharaNativeCallTest, SceneCallsPostTheirCommandsOnTheCharactersObject) {
    struct Case {
        std::int32_t id, a0, a1, a2;
        std::int32_t number, v0, v1, v2;
    };
    // Several operands are changed on the way to the scene: call 52 posts 3 for 2, call 124 posts
    // 2 for 1, and call 69 posts a fixed 8 followed by 1 for any nonzero operand, here 5. Calls 44
    // and 63 post the same command.
    const Case cases[] = {
        {33, 5, 0, 0, 182, 5, 0, 0},   {44, 0, 0, 0, 126, 0, 0, 0},   {63, 0, 0, 0, 126, 0, 0, 0},
        {50, 2, 1, 0, 23, 2, 1, 0},    {52, 2, 7, 0, 18, 3, 7, 0},    {69, 5, 0, 0, 188, 8, 1, 0},
        {69, 0, 0, 0, 188, 8, 0, 0},   {95, 4, 0, 0, 139, 4, 0, 0},   {124, 1, 2, 3, 22, 2, 2, 3},
        {48, 3, 0, 0, 21, 3, 0, 0},
    };
    chara_->sceneObjectHandle = 120;
    // Taking the commands empties the list, so what the set-up posted is not counted in the first
    // row.
    scene::testing::takeCommands();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(call(c.id, c.a0, c.a1, c.a2), 0);
        const std::vector<scene::SceneApiCall> posted = scene::testing::takeCommands();
        // Has to be an ASSERT, because the first entry is read right after it.
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].object, 120);
        EXPECT_EQ(posted[0].number, c.number);
        EXPECT_EQ(posted[0].values[0], c.v0);
        EXPECT_EQ(posted[0].values[1], c.v1);
        EXPECT_EQ(posted[0].values[2], c.v2);
    }
    // Without a scene object nothing is posted.
    chara_->sceneObjectHandle = -1;
    call(33, 5);
    EXPECT_TRUE(scene::testing::takeCommands().empty());
}

// The operands of call 42 are the delay in milliseconds, whether to pause the object, and a value
// handed on with the queued leave.
TEST_F(BattleCharaNativeCallTest, LeavingMakesTheCharacterInvulnerableAndQueuesItsLeave) {
    chara_->sceneObjectHandle = 120;
    scene::testing::takeCommands();
    battle_->setFlag(5, true);
    EXPECT_FALSE(chara_->isInvincible());
    call(42, 0, 1, 0);
    EXPECT_TRUE(chara_->isInvincible());
    // The object paused first; a delay below 1 ms becomes 1, so the leave is queued.
    std::vector<scene::SceneApiCall> posted = scene::testing::takeCommands();
    EXPECT_EQ(posted.size(), 1u);
    ASSERT_EQ(battle_->immediateCommands.count, 1);
    EXPECT_EQ(battle_->immediateCommands.last->kind, 16);
    EXPECT_EQ(battle_->immediateCommands.last->dueTimeMs, 1);
    EXPECT_EQ(battle_->immediateCommands.last->operands[1].asInt(), 1);
    // Empties the queue, so that the next count is 1 again and the last entry belongs to the
    // second call.
    battle_->clearCommandQueues(true);
    // Without a1 nothing is paused.
    call(42, 300, 0, 1);
    EXPECT_TRUE(scene::testing::takeCommands().empty());
    ASSERT_EQ(battle_->immediateCommands.count, 1);
    EXPECT_EQ(battle_->immediateCommands.last->dueTimeMs, 300);
    EXPECT_EQ(battle_->immediateCommands.last->operands[2].asInt(), 1);
    battle_->clearCommandQueues(true);
    // Switching on and off must post two different commands, so their numbers are compared and not
    // their values.
    call(53, 1);
    call(53, 0);
    posted = scene::testing::takeCommands();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_NE(posted[0].number, posted[1].number);
}

TEST_F(BattleCharaNativeCallTest, SpecialMovementKindsAndTheTimeStopsEnd) {
    struct Case {
        std::int32_t id, a0, kind;
    };
    // For call 64, 0 and 1 are kept and the other values tried, -1 among them, become 2. Call 65
    // clears the kind whatever its operand; it runs right after a row that leaves 1, so the
    // clearing can be seen.
    for (const Case& k : {Case{64, 2, 2}, Case{64, 7, 2}, Case{64, -1, 2}, Case{64, 1, 1}, Case{65, 5, 0}, Case{64, 0, 0}}) {
        SCOPED_TRACE(::testing::Message() << k.id << " " << k.a0);
        EXPECT_EQ(call(k.id, k.a0), 0);
        EXPECT_EQ(chara_->exMove.kind, k.kind);
    }
    // The time stop ends only when this character runs one.
    battle_->setFlag(54, true);
    EXPECT_EQ(call(90), 0);
    EXPECT_TRUE(battle_->flag(54)) << "not this character's";
    // Bit 104 marks the character as the one running the stop. With it set, the same call ends the
    // battle's stop and clears the bit as well.
    chara_->setFlag(104);
    EXPECT_EQ(call(90), 0);
    EXPECT_FALSE(battle_->flag(54));
    EXPECT_EQ(chara_->testFlag(104), 0);
}

TEST_F(BattleCharaNativeCallTest, TheMeshGroupCallSkipsTheLayerResetForALayerPast31) {
    chara_->sceneObjectHandle = 120;
    scene::testing::takeCommands();
    reports();
    // Layer 40: the command still goes, no weight reset is attempted.
    call(48, 40, 1);
    std::vector<scene::SceneApiCall> posted = scene::testing::takeCommands();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].number, 21);
    EXPECT_EQ(posted[0].values[0], 40);
    EXPECT_EQ(posted[0].values[1], 1);
    EXPECT_FALSE(has(reports(), "effect layers"));
    // A negative layer is treated like one past 31: the command is posted, but no mask is built
    // from it.
    call(48, -1, 1);
    EXPECT_EQ(scene::testing::takeCommands().size(), 1u);
    EXPECT_FALSE(has(reports(), "effect layers"));
    // Layer 31 names a bit: the reset is asked for (and said absent).
    call(48, 31, 1);
    EXPECT_EQ(scene::testing::takeCommands().size(), 1u);
    // The mask is 1 shifted by the layer, so 31 is the last that fits into 32 bits and gives
    // 0x80000000. The report is where the reset attempt shows.
    EXPECT_TRUE(has(reports(), "mask 0x80000000"));
}

}  // namespace
}  // namespace vireo::battle::test
