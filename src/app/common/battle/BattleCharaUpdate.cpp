// A battle character's update entry: its time scale, the per-frame flags, the gauges, the
// break, the action update and the model scale tween; the steps that come later are called
// from here as they land.
#include <app/common/battle/BattleChara.h>

namespace vireo::battle {

float BattleChara::timeScale() const {
    if (testFlag(22) != 0) {
        const BattleMain* battle = BattleMain::instance();
        return battle != nullptr ? battle->timeScale : 1.0f;
    }
    // A scene object's own speed comes with the scene presence Part.
    return 1.0f;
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
        // The ability it names becomes a damage source once damage sources exist.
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
    // Script event 8 comes with its Part.
    if (voiceTimer != nullptr) voiceTimer->update(actionMs);
    // The parameters' timers run on the gauge time (0 while the battle freezes the gauges);
    // statuses stand still while battle flag 25 is set.
    const BattleMain* battle = BattleMain::instance();
    const bool statusHold = battle != nullptr && battle->flag(25);
    param.update(statusHold ? 0 : gauge, scale, statusHold ? 0 : gaugeMs);
    // Overheat has its own update (with the gauge readings).
    if (testFlag(149) == 0) updateQvt(gauge);
    else updateOverheat(gauge);
    breakRecord.update(act);
    // Instant death, regeneration and AI come with their Parts.
    updateAction(act);
    stepScaleTween(act);
    clearFlag(150);
    fireTimedAutoAbilities();
    for (std::uint8_t& b : frameRequest) b = 0;
    if (!(battle != nullptr && battle->playerHandle == handle())) breakRecord.drawDebug();
    frameRequestId = 0xffff;
    frameRequestWord = 0;
}

}  // namespace vireo::battle
