/*
 * Keeps one HUD screen told of the battle's target. show() makes it, update() sends only changes,
 * and end() resets everything so show() can run again.
 */
#include <app/common/battle/main/BattleUiChainInfo.h>
#include <app/common/battle/main/BattleServices.h>

namespace vireo::battle {

void BattleUiChainInfo::show() {
    if (screen_ >= 0) return;
    BattleServices& s = battleServices();
    screen_ = s.hudMakeChainInfo();
    sent_ = false;
    if (screen_ >= 0) s.hudScreenOpen(screen_, true);
}

void BattleUiChainInfo::update(std::int32_t target) {
    // sent_ lets the first update send even -1, which equals the initial sentTarget_.
    if (screen_ < 0 || (sent_ && target == sentTarget_)) return;
    sent_ = true;
    sentTarget_ = target;
    // A new target starts with no chain values.
    std::int32_t values[9] = {};
    values[8] = target;
    battleServices().hudChainInfo(screen_, values);
}

void BattleUiChainInfo::end() {
    if (screen_ < 0) return;
    battleServices().hudScreenDestroy(screen_);
    screen_ = -1;
    sentTarget_ = -1;
    sent_ = false;
}

}  // namespace vireo::battle
