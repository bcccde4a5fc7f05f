// The pad vibrations of a battle: hits felt in proportion to their strength, full shakes,
// the right motor alone, and the hold while a pause or a camera art runs.
#pragma once
#include <cstdint>

namespace vireo::battle {

// Every request of the battle's pad cleared.
void stopBattleVibration();
// The second motor at amount / maximum x 256 (the first at 0); nothing for a maximum of 0
// or less, or a strength that is not a number.
void vibrateBattleHit(float amount, float maximum);
void vibrateBattleFull();
void vibrateBattleRight();
void setBattleVibrationHeld(bool on);

}  // namespace vireo::battle
