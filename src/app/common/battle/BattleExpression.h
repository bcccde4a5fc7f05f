// The battle score: a finished battle's score points from the cached score constants of the
// battle constants, and the score rank those points reach. Both read the process-wide cache
// without a lock (it changes only while the battle constants are reloaded).
#pragma once
#include <cstdint>

namespace vireo::battle {

// The difficulty's mode coefficient: the easy, normal or hard constant for 0, 1, 2; 1.0 for
// any other difficulty.
float scoreModeCoefficient(std::int32_t difficulty);

// Score points, never below 1; hpPercent is the player's HP in percent rounded up, gp the GP
// spent, rank the highest rank of the enemies met and seconds the shown battle time. Prints
// the formula with its values on the debug log.
std::int32_t calcBattleScore(std::int32_t hpPercent, std::int32_t gp, std::int32_t itemsUsed,
                             std::int32_t rank, std::int32_t difficulty, std::int32_t seconds);

// 0..15: the highest boundary the points reach (boundary times the mode coefficient, reached
// when not less), 0 below the first; the debug rank value while the fixed-rank switch is on.
std::int32_t calcScoreRank(std::int32_t points, std::int32_t difficulty);

}  // namespace vireo::battle
