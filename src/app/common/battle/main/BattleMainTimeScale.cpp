// The battle's speed: every rate 0 while the battle is held, a timed transition's rates while
// one runs, the normal rates otherwise. One set of clocks takes each change: the scene, the
// characters' scene update, the cutscene scheduler, the effects, the cinematic battle mode
// control, the sound's time effect and (normal speed only) the renderer.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/camera/BattleCinematicBattleModeControl.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <util/lib_sys/DebugLog.h>

#include <app/common/scene/api/SceneApi.h>

#include <algorithm>

namespace vireo::battle {

// The present rate becomes the starting point, so a transition begun while another is running
// continues from the rate reached instead of jumping back to normal.
void BattleTimeScaleTransition::start(std::int32_t peak, std::int32_t fadeInMs, std::int32_t delayMs,
                                      std::int32_t holdMs, std::int32_t fadeOutMs) {
    from = current;
    to = peak;
    fadeIn = fadeInMs;
    delay = delayMs;
    hold = holdMs;
    fadeOut = fadeOutMs;
    watch.reset();
    phase = 0;
}

// Works out the rate from the elapsed time on each call and returns true once all phases are over.
// With no delay, from 1000 to 200 over a 400 ms fade-in, t = 100 gives x = 0.25 and a rate of 800.
bool BattleTimeScaleTransition::step() {
    const std::int32_t t = watch.elapsed() - delay;
    float x = 0.0f;
    if (t < delay) {
        phase = 0;
    } else if (t < delay + fadeIn) {
        phase = 1;
        // A fade of length 0 cannot divide by zero: its upper bound equals the one already tested,
        // so its branch is not entered.
        x = float(t - delay) / float(fadeIn);
    } else if (t < delay + fadeIn + hold) {
        phase = 2;
        x = 1.0f;
    } else if (t < delay + fadeIn + hold + fadeOut) {
        phase = 3;
        x = 1.0f - float(t - delay - fadeIn - hold) / float(fadeOut);
    } else {
        phase = 4;
        current = from;
        return true;
    }
    current = std::int32_t(float(to - from) * x + float(from));
    return false;
}

void BattleMain::setCharaSceneUpdate(bool paused) {
    charaSceneUpdate = !paused;
    // Characters without a scene object have a negative handle and are passed over; the member
    // above still records the state for the battle as a whole.
    for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext)
        if (o->sceneObjectHandle >= 0) scene::api::SetActorDisableBit(o->sceneObjectHandle, 12, paused ? 0 : 1);
}

// The scene takes its rate in thousandths, 1000 being normal speed, while the others take a factor
// around 1.0. The clamp limits the scene to between stopped and ten times normal. rendererRate
// counts only when rendererToo is set.
void BattleMain::applyRates(std::int32_t sceneRate, float rate, bool rendererToo, float rendererRate) {
    BattleServices& s = battleServices();
    s.setSceneTimeRate(std::clamp(sceneRate, 0, 10000));
    s.setSchedulerRate(rate);
    s.setEffectTimeRate(rate);
    if (cinematicControl != nullptr) cinematicControl->setTimeRate(rate);
    if (rendererToo) s.setRendererTimeRates(rendererRate);
}

void BattleMain::startTimeScaleTransition(std::int32_t to, std::int32_t fadeInMs, std::int32_t delayMs,
                                          std::int32_t holdMs, std::int32_t fadeOutMs) {
    // Flag 33 is what makes updateTimeScale advance the transition, until endTimeScaleTransition
    // clears it.
    setFlag(33, true);
    timeScaleTransition.start(to, fadeInMs, delayMs, holdMs, fadeOutMs);
    battleServices().startSoundTimeEffect(0.0f);
}

void BattleMain::endTimeScaleTransition() {
    timeScaleTransition.resetCurrent();
    setFlag(33, false);
    setCharaSceneUpdate(false);
    // If slow time (flag 78) is still running, the renderer goes back to the slow-time rate rather
    // than to 1.
    applyRates(1000, 1.0f, true, flag(78) ? battleServices().slowTimeRendererRate() : 1.0f);
    battleServices().endSoundTimeEffect(1.0f);
}

// A hold takes precedence over a transition, and a transition over the normal rates. While held,
// the transition is not stepped. With neither active the rates are written only if applyNormal is
// set.
void BattleMain::updateTimeScale(bool applyNormal) {
    if (held()) {
        setCharaSceneUpdate(true);
        applyRates(0, 0.0f, true, 0.0f);
        return;
    }
    if (flag(33)) {
        // The phase is read before stepping so that entering the fade-out is noticed just once.
        // The sound then returns over the fade-out's length in seconds but no less than 1: 2500 ms
        // gives 2.5, 400 ms gives 1.
        const std::int32_t before = timeScaleTransition.phase;
        if (timeScaleTransition.step()) {
            setFlag(36, false);
            endTimeScaleTransition();
            return;
        }
        if (before != 3 && timeScaleTransition.phase == 3)
            battleServices().endSoundTimeEffect(std::max(1.0f, float(timeScaleTransition.fadeOut) / 1000.0f));
        // timeScale weights how far the float clocks follow the transition: at a rate of 500 and a
        // timeScale of 0.5 they run at (0.5 - 1) * 0.5 + 1 = 0.75, while the scene gets the full
        // 500.
        float d = (float(timeScaleTransition.current) / 1000.0f - 1.0f) * timeScale + 1.0f;
        if (d < 0.0f) d = 1.0f;
        applyRates(timeScaleTransition.current, d, false, 0.0f);
        return;
    }
    if (!applyNormal) return;
    setCharaSceneUpdate(false);
    applyRates(1000, 1.0f, true, flag(78) ? battleServices().slowTimeRendererRate() : 1.0f);
}

void BattleMain::addSlowTimeGauge(std::int32_t amount) {
    BattleServices& s = battleServices();
    if (s.slowTimeGaugeFrozen()) return;
    // The gauge rate is a percentage: 50 at a rate of 120 adds 60, with any fraction dropped. A
    // negative amount can lower the gauge, but not below 0.
    slowTimeGauge += std::int32_t(float(amount) * s.slowTimeGaugeRate() / 100.0f);
    if (slowTimeGauge < 0) slowTimeGauge = 0;
}

bool BattleMain::canSpendSlowTimeGauge(std::int32_t cost) const {
    if (isSlowTimeGaugeEmpty()) return false;
    // As the rule stands the cost's sign is turned, so a gauge that is not empty can always pay.
    return slowTimeGauge - std::int32_t(float(cost) * battleServices().slowTimeGaugeRate() / -100.0f) > 0;
}

// Drains the gauge only while slow time runs (flag 78), no GP ability is starting (flag 83) and
// the gauge is not frozen. An empty gauge ends slow time, unless a living, joined player without
// flag 31 has status effect 6.
void BattleMain::spendSlowTimeGauge(std::int32_t amount) {
    BattleServices& s = battleServices();
    if (!flag(78) || flag(83) || s.slowTimeGaugeFrozen()) return;
    slowTimeGauge = std::max(0, slowTimeGauge - amount);
    s.showSlowTimeGauge(slowTimeGauge);
    if (slowTimeGauge != 0) return;
    const BattleChara* player = getBattleChara(playerHandle);
    const bool live = player != nullptr && player->isJoined() && !player->isDead() && player->testFlag(31) == 0;
    if (!live || !player->hasStatusEffect(6)) endSlowTime();
}

bool BattleMain::endSlowTime() {
    BattleServices& s = battleServices();
    // Everyone but the player gets normal actor speed back; the player's speed is not touched
    // here.
    for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext) {
        const BattleChara* c = o->asBattleChara();
        if (c != nullptr && c->getHandle() != playerHandle && c->isJoined() && c->sceneObjectHandle >= 0)
            s.setActorSpeed(c->sceneObjectHandle, 1.0f);
    }
    s.restoreSlowedClocks();
    setFlag(78, false);
    if (!flag(83) && s.currentGp() >= s.abilityCost(AbilityNameTi900.c_str())) s.setSpecialAbilityItems(true);
    s.closeSlowTimeGui();
    // Spending nothing only refreshes the gauge's display (and the state has ended, so it
    // cannot end it again).
    s.showSlowTimeGauge(slowTimeGauge);
    s.setRendererTimeRates(1.0f);
    return true;
}

// Returns 0 on every path, so the result does not tell whether the ability started. It needs flag
// 60 and a player whose target is present.
std::int32_t BattleMain::startGpAbility() {
    if (!flag(60)) return 0;
    const BattleChara* player = getBattleChara(playerHandle);
    if (player == nullptr || getBattleChara(player->getTargetHandle()) == nullptr) return 0;
    BattleServices& s = battleServices();
    const std::int32_t cost = s.abilityCost(AbilityNameAt900.c_str());
    s.spendGpThroughGui(cost);
    // Parameter 188 is the player's auto ability of that kind, its value in percent.
    if (player->hasAutoAbility(188, -1))
        s.refundGp(std::int32_t(float(player->getAutoAbilityValue(188, -1)) / 100.0f * float(cost) + 0.5f));
    // Until finishGpAbilityStart clears this flag, spendSlowTimeGauge does nothing and the
    // characters held below stay held.
    setFlag(83, true);
    s.applyGpAbilityStatus(playerHandle);
    holdCharacters(true);
    s.closeSlowTimeGui();
    s.setSpecialAbilityItems(false);
    return 0;
}

void BattleMain::finishGpAbilityStart() {
    BattleServices& s = battleServices();
    if (flag(83)) {
        // Flag 83 has to be cleared before endSlowTime is called below, since that method offers
        // the special ability items again only when the flag is off.
        setFlag(83, false);
        s.notifyGpAbilityState(false);
        if (s.currentGp() >= s.abilityCost(AbilityNameTi900.c_str())) s.setSpecialAbilityItems(true);
        holdCharacters(false);
    }
    if (flag(78)) endSlowTime();
}

}  // namespace vireo::battle
