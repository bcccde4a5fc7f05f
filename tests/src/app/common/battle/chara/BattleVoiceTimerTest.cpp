// The battle voice timer of a character outside the enemy side: triggers, damage notes, the
// timers a frame advances and the debug lines.
#include <app/common/battle/chara/BattleVoiceTimer.h>
#include <gtest/gtest.h>

#include <string>

#include "../DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

TEST(BattleVoiceTimer, TriggersDamageAndFrames) {
    BattleVoiceTimer t;
    EXPECT_EQ(t.owner, -1);
    EXPECT_EQ(t.pendingTrigger, -1);
    t.init(7, 0);
    // A frame without a trigger advances the three timers.
    t.update(500);
    EXPECT_FLOAT_EQ(t.attackTimer, 0.5f);
    EXPECT_FLOAT_EQ(t.stateTimer, 0.5f);
    EXPECT_FLOAT_EQ(t.damagedTimer, 0.5f);
    char lines[3][96];
    t.formatDebugLines(lines, 0.75f, 0.5f);
    EXPECT_STREQ(lines[0], "BattleVoice");
    EXPECT_STREQ(lines[1], "[st 0][tr -1] Timer[at 0.50][st 0.50][dm 0.50]");
    EXPECT_STREQ(lines[2], "[pcHP 0.75][emPH 0.50]");
    // Trigger 1 restarts damagedTimer before the frame adds its time; the update clears it.
    t.setTrigger(1);
    EXPECT_EQ(t.damagedTimer, 0.0f);
    t.update(250);
    EXPECT_FLOAT_EQ(t.damagedTimer, 0.25f);
    EXPECT_FLOAT_EQ(t.attackTimer, 0.75f);
    EXPECT_EQ(t.pendingTrigger, -1);
    // Damage 0 changes nothing; taken damage waits for the update; dealt damage restarts attackTimer.
    t.noteDamage(7, 3, 0);
    t.noteDamage(3, 7, 0);
    EXPECT_EQ(t.pendingDamage, 0);
    EXPECT_FLOAT_EQ(t.attackTimer, 0.75f);
    t.noteDamage(7, 3, 40);
    EXPECT_EQ(t.pendingDamage, 40);
    t.noteDamage(3, 7, 10);
    EXPECT_EQ(t.attackTimer, 0.0f);
    // A state change restarts stateTimer; the same state does not.
    EXPECT_EQ(t.setState(2), 0);
    EXPECT_EQ(t.stateTimer, 0.0f);
    t.update(100);
    EXPECT_EQ(t.setState(2), 2);
    EXPECT_FLOAT_EQ(t.stateTimer, 0.1f);
    EXPECT_EQ(t.previousState, 2);
}

class VoiceCharaTest : public DamageSourceTest {};

TEST_F(VoiceCharaTest, CharactersForwardToTheTimerThatExists) {
    const std::int32_t player = chara(0);
    const std::int32_t enemy = chara(1);
    BattleChara* p = get(player);
    BattleChara* e = get(enemy);
    e->createVoiceTimer();
    EXPECT_EQ(e->getVoiceState(), -1);  // the enemy side has none
    p->createVoiceTimer();
    EXPECT_EQ(p->getVoiceState(), 0);
    // The enemy has no timer: the player's (the target's) takes the note.
    e->recordDamageFrom(player, enemy, 30);
    EXPECT_EQ(p->voiceTimer->pendingDamage, 30);
    // A handle that is not live: nothing.
    e->recordDamageFrom(player, -1, 50);
    EXPECT_EQ(p->voiceTimer->pendingDamage, 30);
    p->setVoiceTrigger(3);
    EXPECT_EQ(p->voiceTimer->pendingTrigger, 3);
    e->setVoiceTrigger(3);  // nothing to set
}

}  // namespace
}  // namespace vireo::battle::test
