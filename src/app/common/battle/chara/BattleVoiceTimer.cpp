/*
 * Keeps a character's voice timers and passes a pending trigger to the battle script. Between
 * updates, setTrigger and noteDamage leave the trigger and the damage on the timer; the next
 * update hands both to BattleMain::checkVoiceStatus, advances the timers and clears the pair. The
 * BattleChara methods at the end create the timer and forward to it, and allow for a character
 * that has none.
 */
#include <app/common/battle/chara/BattleVoiceTimer.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstdio>

namespace vireo::battle {

void BattleVoiceTimer::reset() {
    owner = -1;
    damagedTimer = attackTimer = stateTimer = 0.0f;
    state = previousState = 0;
    pendingTrigger = -1;
    pendingDamage = 0;
}

void BattleVoiceTimer::init(std::int32_t ownerHandle, std::int32_t initialState) {
    reset();
    owner = ownerHandle;
    state = previousState = initialState;
}

// previousState takes the current state even when next is equal, so after setState(2) twice both
// fields read 2, while stateTimer keeps running.
std::int32_t BattleVoiceTimer::setState(std::int32_t next) {
    const std::int32_t old = state;
    previousState = state;
    state = next;
    if (next != old) stateTimer = 0.0f;
    return old;
}

void BattleVoiceTimer::setTrigger(std::int32_t trigger) {
    pendingTrigger = trigger;
    if (trigger == 1) damagedTimer = 0.0f;
}

// The target is tested first, so damage the owner deals to itself counts as taken and leaves
// attackTimer alone. A second hit before the next update replaces the first: 30 then 12 leaves 12.
void BattleVoiceTimer::noteDamage(std::int32_t target, std::int32_t attacker, std::int32_t damage) {
    if (damage <= 0) return;
    if (target == owner)
        pendingDamage = damage;
    else if (attacker == owner)
        attackTimer = 0.0f;
}

// The trigger goes out before the timers advance and is cleared afterwards, so one set during the
// check is dropped too. Damage noted without a trigger is cleared unsent.
void BattleVoiceTimer::update(std::int32_t frameMs) {
    if (pendingTrigger != -1) {
        if (BattleMain* battle = BattleMain::instance()) battle->checkVoiceStatus({owner, pendingDamage, pendingTrigger});
    }
    const float dt = float(frameMs) / 1000.0f;
    damagedTimer += dt;
    attackTimer += dt;
    stateTimer += dt;
    pendingTrigger = -1;
    pendingDamage = 0;
}

void BattleVoiceTimer::formatDebugLines(char (&lines)[3][96], float playerHpRatio, float enemyHpRatio) const {
    std::snprintf(lines[0], sizeof lines[0], "BattleVoice");
    std::snprintf(lines[1], sizeof lines[1], "[st %d][tr %d] Timer[at %.2f][st %.2f][dm %.2f]", int(state),
                  int(pendingTrigger), double(attackTimer), double(stateTimer), double(damagedTimer));
    std::snprintf(lines[2], sizeof lines[2], "[pcHP %.2f][emPH %.2f]", double(playerHpRatio), double(enemyHpRatio));
}

void BattleVoiceTimer::drawDebug() const {
    if ((debugOptionWord(kDebugBattleQvtWord) & kDebugVoiceInfoSwitch) == 0) return;
    BattleMain* battle = BattleMain::instance();
    const BattleChara* chara = BattleMain::getBattleChara(owner);
    if (battle == nullptr || chara == nullptr || chara->sceneObjectHandle == -1) return;
    BattleServices& s = battleServices();
    Varn::Kiva::Engine::Math::Matrix44 m;
    if (!s.sceneMatrix(chara->sceneObjectHandle, -1, &m)) return;
    float x = 0.0f, y = 0.0f;
    if (!s.projectToScreen(m.row[3], &x, &y)) return;
    const BattleChara* player = BattleMain::getBattleChara(battle->playerHandle);
    const float playerHp = player != nullptr ? float(player->getHpPercent()) * 0.01f : 0.0f;
    char lines[3][96];
    formatDebugLines(lines, playerHp, battle->getEnemyHpRatio());
    for (int i = 0; i < 3; ++i) debug::DebugDraw::drawText(x, y + 12.0f * float(i), 0xfff0f0f0u, lines[i]);
}

// A second call keeps the existing timer and its counts.
void BattleChara::createVoiceTimer() {
    if (isEnemyGroup() || voiceTimer != nullptr) return;
    voiceTimer = std::make_unique<BattleVoiceTimer>();
    voiceTimer->init(handle(), 0);
}

void BattleChara::setVoiceTrigger(std::int32_t trigger) {
    if (voiceTimer != nullptr) voiceTimer->setTrigger(trigger);
}

// One timer receives the hit, looked for on this character, then the target, then the attacker;
// noteDamage ignores it if that timer's owner is neither side.
void BattleChara::recordDamageFrom(std::int32_t target, std::int32_t attacker, std::int32_t damage) {
    BattleChara* t = BattleMain::getBattleChara(target);
    BattleChara* a = BattleMain::getBattleChara(attacker);
    if (t == nullptr || a == nullptr) return;
    if (voiceTimer != nullptr)
        voiceTimer->noteDamage(target, attacker, damage);
    else if (t->voiceTimer != nullptr)
        t->voiceTimer->noteDamage(target, attacker, damage);
    else if (a->voiceTimer != nullptr)
        a->voiceTimer->noteDamage(target, attacker, damage);
}

// -1 marks a missing timer, since 0 is the state a new timer starts in.
std::int32_t BattleChara::getVoiceState() const { return voiceTimer != nullptr ? voiceTimer->state : -1; }

}  // namespace vireo::battle
