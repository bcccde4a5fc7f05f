/*
 * Turns the figures of a finished battle into score points, and points into a rank. The points are
 * a base that grows with the enemy rank and the resources left, less a penalty per second whose
 * rate depends on that same rank. Both steps scale by the difficulty's mode coefficient, so the
 * rank must be asked for with the difficulty the points were calculated with.
 */
#include <app/common/battle/BattleExpression.h>
#include <app/common/db/DatabaseBattleConstants.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

namespace vireo::battle {

namespace {

// Positions in the cached score table.
enum ScoreConstant {
    // These values index the cached table directly, so their order must match it. The three mode
    // coefficients must also stay adjacent: difficulty 2 is found at 5 + 2 = 7, the hard one.
    kScBase = 0,
    kScRankRate,
    kScResRate,
    kScGpCoef,
    kScItemCoef,
    kScModeCoefEasy,
    kScModeCoefNormal,
    kScModeCoefHard,
    kScDiffBand1,
    kScDiffBand2,
    kScDiffVal0,
    kScDiffVal1,
    kScDiffVal2,
};

float scoreConstant(ScoreConstant which) {
    return db::battleConstantsCache().scoreTable[which];
}

}  // namespace

float scoreModeCoefficient(std::int32_t difficulty) {
    if (difficulty >= 0 && difficulty <= 2)
        return scoreConstant(static_cast<ScoreConstant>(kScModeCoefEasy + difficulty));
    return 1.0f;
}

std::int32_t calcBattleScore(std::int32_t hpPercent, std::int32_t gp, std::int32_t itemsUsed,
                             std::int32_t rank, std::int32_t difficulty, std::int32_t seconds) {
    const float modeCoef = scoreModeCoefficient(difficulty);
    const std::int32_t gpUnit = db::battleConstantsCache().gpUnit;
    // The division is between integers, so only whole units count: 250 GP with a unit of 100 gives
    // 2. A unit of 0 drops the term instead of dividing by it.
    const float gpTerm = gpUnit != 0 ? static_cast<float>(gp / gpUnit) : 0.0f;
    const float hpTerm = static_cast<float>(hpPercent / 100.0);
    const float gpCoef = scoreConstant(kScGpCoef);
    const float itemCoef = scoreConstant(kScItemCoef);
    // Full HP with no GP spent and no items used gives 1 + 1 + 1 = 3. Nothing limits the terms, so
    // heavy spending can push the sum below 0.
    const float resourceCoef =
        hpTerm + (1.0f - gpCoef * gpTerm) + (1.0f - static_cast<float>(itemsUsed) * itemCoef);

    const float scBase = scoreConstant(kScBase);
    const float rankRate = scoreConstant(kScRankRate);
    const float resRate = scoreConstant(kScResRate);
    // The mode coefficient enters here and again over the whole base below, so the resource part
    // scales with its square; the printed formula shows both.
    const float resourcePoints = resRate * resourceCoef * modeCoef;
    const float base = static_cast<float>(
        (double(scBase) + (double(rankRate) + double(resourcePoints)) * double(rank)) * double(modeCoef));

    const float rankValue = static_cast<float>(rank);
    // The last rate applies above both bands. Band limits are inclusive, so a rank equal to the
    // first limit takes the first rate.
    float penaltyRate = scoreConstant(kScDiffVal2);
    if (rankValue <= scoreConstant(kScDiffBand1)) {
        penaltyRate = scoreConstant(kScDiffVal0);
    } else if (rankValue <= scoreConstant(kScDiffBand2)) {
        penaltyRate = scoreConstant(kScDiffVal1);
    }
    // Adding 0.5 before the cast below, which cuts the fraction off, rounds to the nearest point:
    // 12.6 becomes 13.1 and then 13.
    float points =
        static_cast<float>(double(base) - double(seconds) * double(penaltyRate) * double(modeCoef)) + 0.5f;
    // A slow battle can make the penalty exceed the base; the floor is applied before the cast, so
    // the result is at least 1.
    if (points < 1.0f) points = 1.0f;
    const std::int32_t result = static_cast<std::int32_t>(points);

    debugPrintf("----- calc battle score point -----\n");
    debugPrintf("resource coef = %0.3f\n", double(resourceCoef));
    debugPrintf("\t%0.3f + ( 1 - %0.3f * %0.3f ) + ( 1 -  %d * %0.3f )\n", double(hpTerm), double(gpCoef),
                double(gpTerm), int(itemsUsed), double(itemCoef));
    debugPrintf("score point = %d\n", int(result));
    debugPrintf("\t( %d + ( ( %d + ( %d * %0.3f * %0.3f ) ) * %d ) ) * %0.3f\n", int(scBase), int(rankRate),
                int(resRate), double(resourceCoef), double(modeCoef), int(rank), double(modeCoef));
    debugPrintf("\t - ( %d * %d * %0.3f )\n", int(penaltyRate), int(seconds), double(modeCoef));
    return result;
}

std::int32_t calcScoreRank(std::int32_t points, std::int32_t difficulty) {
    // The debug switch wins over everything, so points and difficulty are ignored while it is on.
    if ((debugOptionWord(kDebugFixedScoreRankWord) & kDebugFixedScoreRankSwitch) != 0)
        return debugScoreRankValue();
    const float modeCoef = scoreModeCoefficient(difficulty);
    const float value = static_cast<float>(points);
    const db::BattleConstantsCache& constants = db::battleConstantsCache();
    // Searching from the top makes the first border reached the answer: index 14 gives rank 15,
    // index 0 gives rank 1.
    for (std::int32_t i = 14; i >= 0; --i) {
        if (value >= static_cast<float>(constants.scoreRankBorders[i]) * modeCoef) return i + 1;
    }
    return 0;
}

}  // namespace vireo::battle
