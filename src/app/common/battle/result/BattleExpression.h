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

// The designers' formulas of "btl/sys/ApiExpression", run synchronously on the calling thread.
// A class that is not loaded answers 0 (said once per call).
// True when the script's voice check answers nonzero.
bool apiCheckVoiceStatus(std::int32_t chara, std::int32_t a, std::int32_t b);
// recordId is the damage record's id word; c goes to the script as a boolean.
std::int32_t apiCalcDamage(std::int32_t recordId, std::int32_t attacker, std::int32_t target, std::int32_t a,
                           std::int32_t b, std::int32_t c, std::int32_t d);
// As apiCalcDamage with the source's factor times its power, truncated, in d's place.
std::int32_t apiCalcDamageFromSource(std::int32_t sourceId, float factor, float power, std::int32_t attacker,
                                     std::int32_t target, std::int32_t a, std::int32_t b, std::int32_t c);
// The script works in seconds: ms goes in as seconds and the float answer comes back as ms,
// truncated toward zero.
std::int32_t apiCalcEnchantTime(std::int32_t ms, float x, float y, std::int32_t chara, std::int32_t other);

// The effect kind of kinds 4..9 (2..7); -1 for every other kind.
constexpr std::int32_t mapEffectKind(std::int32_t kind) { return kind >= 4 && kind <= 9 ? kind - 2 : -1; }

// Where each bonus kind's rows start in the additional chain-bonus sheet, whose rows are kept
// sorted by kind, and how many there are.
constexpr std::int32_t kChainBonusKinds = 11;
struct ChainBonusIndex {
    std::int32_t first[kChainBonusKinds];  // -1 when the kind has no row
    std::int32_t count[kChainBonusKinds];
};

// Builds the index over the loaded sheet (the battle main object does so once when made);
// without the sheet nothing is built. An out-of-order row is reported and still counted; a
// kind outside 0..10 is reported and skipped.
void buildChainBonusIndex();
void freeChainBonusIndex();
// The built index, or null.
const ChainBonusIndex* chainBonusIndex();

}  // namespace vireo::battle
