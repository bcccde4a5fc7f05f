/*
 * Turns battle events into pad vibration requests for the battle's services; no state is kept
 * here, so clearing and holding act on the services' side.
 */
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleVibration.h>

#include <cmath>

namespace vireo::battle {

namespace {
constexpr float kFullStrength = 256.0f;
}  // namespace

void stopBattleVibration() { battleServices().clearPadVibration(); }

void vibrateBattleHit(float amount, float maximum) {
    // A character without a maximum would divide by zero.
    if (!(maximum > 0.0f)) return;
    // 50 of a maximum of 200 gives 64; an amount above the maximum goes out as more than 256.
    const float strength = amount / maximum * kFullStrength;
    if (!std::isfinite(strength)) return;
    battleServices().requestPadVibration(0.0f, strength);
}

void vibrateBattleFull() { battleServices().requestPadVibration(kFullStrength, kFullStrength); }

void vibrateBattleRight() { battleServices().requestPadVibration(0.0f, kFullStrength); }

void setBattleVibrationHeld(bool on) { battleServices().setPadVibrationHold(on ? 1 : 0); }

}  // namespace vireo::battle
