// A battle character's update entry: its time scale, the per-frame flags, the script's main
// event, the gauges, instant death and regeneration, the break, the AI or the pad's stick, the
// action update, the model scale tween and the effect timers; the steps that come later are
// called from here as they land.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleServices.h>
#include <util/lib_sys/DebugOptions.h>

namespace vireo::battle {

namespace {
constexpr std::int32_t kScriptEventMain = 8;
// The pad button the debug pad switch follows.
constexpr std::uint32_t kDebugPadRunButton = 0x400;
}  // namespace

float BattleChara::timeScale() const {
    if (testFlag(22) != 0) {
        const BattleMain* battle = BattleMain::instance();
        return battle != nullptr ? battle->timeScale : 1.0f;
    }
    // Otherwise the character runs at its scene actor's own speed.
    return sceneObjectHandle != -1 ? battleServices().actorSpeedFactor(sceneObjectHandle) : 1.0f;
}

void BattleChara::fireTimedAutoAbilities() {
    if (testFlag(1) == 0 || styleParam == nullptr) return;
    const std::int32_t style = BattleMain::getCurrentStyleIndex();
    const std::int32_t count = styleParam->getCombinedListCount(style);
    for (std::int32_t i = 0; i < count; ++i) {
        ListedAutoAbility* item = styleParam->getCombinedListItem(style, i);
        if (item == nullptr || item->kind() != 198 || item->used()) continue;
        // The value counts frames at 60 a second.
        if (channelTime < std::int32_t(item->extra) * 1000 / 60) continue;
        // The ability it names leaves the character as a damage source aimed at itself.
        if (BattleMain* battle = BattleMain::instance(); battle != nullptr)
            battle->createDamageSource(handle(), handle(), item->name, FixedName{});
        item->word |= ListedAutoAbility::kUsed;
        ++timedAutoAbilitiesFired;
    }
}

void BattleChara::update(std::int32_t actionMs, std::int32_t gaugeMs) {
    const float scale = timeScale();
    const std::int32_t act = std::int32_t(scale * float(actionMs));
    const std::int32_t gauge = std::int32_t(scale * float(gaugeMs));
    lastActMs = act;
    lastGaugeMs = gauge;
    clearFlag(50);
    clearFlag(151);
    clearFlag(156);
    if (testFlag(52) != 0) callScriptEventValue(kScriptEventMain, 0, 0, 0, 0);
    if (voiceTimer != nullptr) voiceTimer->update(act);
    // Each step asks whether the character is stopped when it runs: a stop can end on the way.
    const bool stopped = isStopped();
    if (!stopped && (debugOptionWord(kDebugBattleQvtWord) & kDebugPadSwitch) != 0 && getBattleState() == 1 &&
        testFlag(12) != 0) {
        if ((battleServices().padButtons() & kDebugPadRunButton) != 0) setFlag(150);
        else clearFlag(150);
    }
    // The parameters' timers run on the gauge time (0 while the battle freezes the gauges);
    // statuses stand still while battle flag 25 is set. They run while stopped as well: a
    // stopping status must be able to run out.
    BattleMain* battle = BattleMain::instance();
    const bool statusHold = battle != nullptr && battle->flag(25);
    const std::int32_t timed = statusHold ? 0 : gauge;
    param.update(timed, scale, statusHold ? 0 : gaugeMs);
    if (!stopped && testFlag(103) != 0 && !(battle != nullptr && battle->noDamageMode)) {
        if (testFlag(83) != 0) {
            setHp(1);
            setFlag(84);
        } else {
            die(lastAttacker, true, 0);
        }
    }
    if (!isStopped()) regenerate(timed);
    // Overheat has its own update (with the gauge readings); overheat counts as stopped, so
    // neither waits for the stop test.
    if (testFlag(149) == 0) updateQvt(gauge);
    else updateOverheat(gauge);
    breakRecord.update(act);
    updateAiAndPad_(isStopped(), act);
    updateAction(act);
    stepScaleTween(act);
    exMove.update(act);
    effect.updateTimers(float(act));
    clearFlag(150);
    fireTimedAutoAbilities();
    for (std::uint8_t& b : frameRequest) b = 0;
    if (!(battle != nullptr && battle->playerHandle == handle())) breakRecord.drawDebug();
    if (voiceTimer != nullptr) voiceTimer->drawDebug();
    drawAdditionalPartsDebug();
    frameRequestId = 0xffff;
    frameRequestWord = 0;
}

void BattleChara::updateAiAndPad_(bool stopped, std::int32_t act) {
    const bool aiDriven = testFlag(8) != 0 || testFlag(0) != 0 || testFlag(38) != 0;
    if (!stopped && getBattleState() != 43 && testFlag(21) == 0 && testFlag(22) == 0 && aiDriven) ai.update(act);
    else ai.clearRequest();
    setMoveInput(0.0f, 0.0f);
    const BattleMain* battle = BattleMain::instance();
    if (battle == nullptr || testFlag(149) != 0 || battle->currentStep() == 5 || battle->inputOffBits != 0 ||
        battle->flag(37))
        return;
    if (testFlag(0) == 0 && !(testFlag(38) != 0 && battle->aiPadMode)) return;
    float x = 0.0f, y = 0.0f;
    battleServices().padLeftStick(&x, &y);
    setMoveInput(x, y);
}

}  // namespace vireo::battle
