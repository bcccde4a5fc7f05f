/*
 * Computes a battle's score and score rank from cached constants, passes damage, enchant time and
 * voice questions to a script class, and keeps an index of the chain bonus rows. Score and rank
 * borders are scaled by the same difficulty coefficient, so both need the same difficulty. The
 * script calls share one helper that sends tagged 32-bit words and hands back raw bits, 0 when the
 * class is absent. The chain bonus index is the one lasting object here: it is null until built,
 * and a rebuild replaces it.
 */
#include <app/common/battle/result/BattleExpression.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/battle/DatabaseDatasheetInfo.h>
#include <app/common/ds/Datasheet.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <app/common/lang/java/JavaInterface.h>
#include <app/common/lang/java/vm/VmContext.h>
#include <util/lib_sys/DebugLog.h>
#include <cmath>
#include <cstring>
#include <util/lib_sys/DebugOptions.h>

namespace vireo::battle {

namespace {

// Positions in the cached score table.
enum ScoreConstant {
    kScBase = 0,
    kScRankRate,
    kScResRate,
    kScGpCoef,
    kScItemCoef,
    // These three stay adjacent and in this order, because the difficulty 0..2 is added to the
    // first to find the coefficient.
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

// A difficulty outside 0..2 gives 1, which leaves points and borders unscaled.
float scoreModeCoefficient(std::int32_t difficulty) {
    if (difficulty >= 0 && difficulty <= 2)
        return scoreConstant(static_cast<ScoreConstant>(kScModeCoefEasy + difficulty));
    return 1.0f;
}

std::int32_t calcBattleScore(std::int32_t hpPercent, std::int32_t gp, std::int32_t itemsUsed,
                             std::int32_t rank, std::int32_t difficulty, std::int32_t seconds) {
    const float modeCoef = scoreModeCoefficient(difficulty);
    const std::int32_t gpUnit = db::battleConstantsCache().gpUnit;
    // The division is between integers, so only full units count: 250 gp at a unit of 100 gives 2.
    // A unit of 0 drops the term instead of dividing by it.
    const float gpTerm = gpUnit != 0 ? static_cast<float>(gp / gpUnit) : 0.0f;
    const float hpTerm = static_cast<float>(hpPercent / 100.0);
    const float gpCoef = scoreConstant(kScGpCoef);
    const float itemCoef = scoreConstant(kScItemCoef);
    // Full HP with no gp and no items gives 3. With 80 percent HP, a gp term of 2 at 0.1 and one
    // item at 0.05 it is 0.8 + 0.8 + 0.95 = 2.55.
    const float resourceCoef =
        hpTerm + (1.0f - gpCoef * gpTerm) + (1.0f - static_cast<float>(itemsUsed) * itemCoef);

    const float scBase = scoreConstant(kScBase);
    const float rankRate = scoreConstant(kScRankRate);
    const float resRate = scoreConstant(kScResRate);
    const float resourcePoints = resRate * resourceCoef * modeCoef;
    // resourcePoints already carries the mode coefficient, so that part is scaled by it twice, the
    // others once.
    const float base = static_cast<float>(
        (double(scBase) + (double(rankRate) + double(resourcePoints)) * double(rank)) * double(modeCoef));

    const float rankValue = static_cast<float>(rank);
    // Starts from the value for ranks above both bands. The bands include their upper ends and are
    // tested in order, so the first must not exceed the second.
    float penaltyRate = scoreConstant(kScDiffVal2);
    if (rankValue <= scoreConstant(kScDiffBand1)) {
        penaltyRate = scoreConstant(kScDiffVal0);
    } else if (rankValue <= scoreConstant(kScDiffBand2)) {
        penaltyRate = scoreConstant(kScDiffVal1);
    }
    // The added 0.5 makes the later cut to an integer round to the nearest: 12.6 becomes 13.1,
    // then 13. The floor of 1 keeps a long battle's time penalty from bringing the score to 0 or
    // below.
    float points =
        static_cast<float>(double(base) - double(seconds) * double(penaltyRate) * double(modeCoef)) + 0.5f;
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
    // The debug switch answers before the points are looked at.
    if ((debugOptionWord(kDebugFixedScoreRankWord) & kDebugFixedScoreRankSwitch) != 0)
        return debugScoreRankValue();
    const float modeCoef = scoreModeCoefficient(difficulty);
    const float value = static_cast<float>(points);
    const db::BattleConstantsCache& constants = db::battleConstantsCache();
    // Searched from the top, so the highest border reached decides; the result is 1 to 15, or 0
    // below them all. A border of 1000 at a coefficient of 1.5 needs 1500 points.
    for (std::int32_t i = 14; i >= 0; --i) {
        if (value >= static_cast<float>(constants.scoreRankBorders[i]) * modeCoef) return i + 1;
    }
    return 0;
}

namespace {

constexpr const char* kExpressionClass = "btl/sys/ApiExpression";

// The tag tells the script how to read the word, so the same helper also passes a boolean.
lang::java::VmHostArg intArg(std::int32_t v, std::int32_t tag = lang::java::kHostInt) {
    return {tag, static_cast<std::uint32_t>(v), nullptr};
}

lang::java::VmHostArg floatArg(float v) {
    // The bits are copied, not converted: 1.0 travels as 0x3F800000.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return {lang::java::kHostFloat, bits, nullptr};
}

// The 32 bits the script returned; false without the class.
bool callExpression(const char* method, const lang::java::VmHostArg* args, int count, std::int32_t returnType,
                    std::uint32_t* bits, ::Varn::Kiva::Engine::SaidOnce& said) {
    *bits = 0;
    // Checked before the call, with the answer already set to 0. Each caller hands in its own
    // said, so the log line appears once per method and not once in all.
    if (lang::java::JavaVm::classExists(kExpressionClass) == 0) {
        if (said.First()) debugPrintf("[battle] %s is not loaded: %s answers 0\n", kExpressionClass, method);
        return false;
    }
    lang::java::VmSlot result{};
    lang::java::JavaVm::callClassMethod(kExpressionClass, method, args, count, &result, returnType);
    *bits = result.value;
    return true;
}

}  // namespace

bool apiCheckVoiceStatus(std::int32_t chara, std::int32_t a, std::int32_t b) {
    const lang::java::VmHostArg args[3] = {intArg(chara), intArg(a), intArg(b)};
    static ::Varn::Kiva::Engine::SaidOnce said;
    std::uint32_t bits = 0;
    // The return value can be ignored, since an absent class leaves bits at 0, which reads as
    // false.
    callExpression("apiCheckVoiceStatus", args, 3, lang::java::kHostInt, &bits, said);
    return bits != 0;
}

std::int32_t apiCalcDamage(std::int32_t recordId, std::int32_t attacker, std::int32_t target, std::int32_t a,
                           std::int32_t b, std::int32_t c, std::int32_t d) {
    const lang::java::VmHostArg args[7] = {intArg(recordId), intArg(attacker), intArg(target), intArg(a),
                                           intArg(b), intArg(c, lang::java::kHostBoolean), intArg(d)};
    static ::Varn::Kiva::Engine::SaidOnce said;
    std::uint32_t bits = 0;
    callExpression("apiCalcDamage", args, 7, lang::java::kHostInt, &bits, said);
    return static_cast<std::int32_t>(bits);
}

std::int32_t apiCalcDamageFromSource(std::int32_t sourceId, float factor, float power, std::int32_t attacker,
                                     std::int32_t target, std::int32_t a, std::int32_t b, std::int32_t c) {
    // A non-finite or out-of-range product has no integer: it goes in as 0.
    const double scaled = std::trunc(double(factor * power));
    // Cut toward zero: a factor of 1.5 and a power of 33 give 49.5, passed on as 49.
    const std::int32_t d = std::isfinite(scaled) && std::fabs(scaled) < 2147483648.0 ? std::int32_t(scaled) : 0;
    return apiCalcDamage(sourceId, attacker, target, a, b, c, d);
}

std::int32_t apiCalcEnchantTime(std::int32_t ms, float x, float y, std::int32_t chara, std::int32_t other) {
    // The script works in seconds: 1500 ms goes in as 1.5, and an answer of 2.25 comes back as
    // 2250 ms.
    const lang::java::VmHostArg args[5] = {floatArg(float(ms) * 0.001f), floatArg(x), floatArg(y), intArg(chara),
                                           intArg(other)};
    static ::Varn::Kiva::Engine::SaidOnce said;
    std::uint32_t bits = 0;
    if (!callExpression("apiCalcEnchantTime", args, 5, lang::java::kHostFloat, &bits, said)) return 0;
    float seconds = 0.0f;
    std::memcpy(&seconds, &bits, sizeof seconds);
    const double out = std::trunc(double(seconds) * 1000.0);
    // An answer that is not finite or does not fit 32 bits becomes 0, as converting it would be
    // undefined.
    return std::isfinite(out) && std::fabs(out) < 2147483648.0 ? std::int32_t(out) : 0;
}

namespace {

constexpr std::uint32_t kRolePlanner = 19;

// Returns a reference to the one pointer, so building and freeing can replace it.
ChainBonusIndex*& chainBonusSlot() {
    static ChainBonusIndex* index = nullptr;
    return index;
}

}  // namespace

void buildChainBonusIndex() {
    const ds::Datasheet* sheet = db::getResidentDatasheet(db::kSheetBtChbns);
    // Leaves before the old index is freed, so a missing sheet keeps the last one.
    if (sheet == nullptr) return;
    freeChainBonusIndex();
    auto* index = new ChainBonusIndex;
    for (std::int32_t k = 0; k < kChainBonusKinds; ++k) index->first[k] = -1, index->count[k] = 0;
    const std::int32_t rows = sheet->getCount(false);
    std::int32_t previous = 0;
    for (std::int32_t i = 0; i < rows; ++i) {
        const db::BtChbnsInfo row(i);
        if (!row.isBound()) continue;
        const std::int32_t kind = std::int32_t(row.getKind());
        // The index describes a kind as a first row and a count, which needs its rows side by
        // side: kinds 0, 0, 1, 1, 1 give first rows 0 and 2 with counts 2 and 3. A row out of
        // order is reported but still counted.
        if (kind < previous)
            reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner,
                             "追加チェーンボーナスデータが正常にそートされていません。");
        previous = kind;
        // The tables hold the eleven kinds only; a row of another kind would index past them.
        if (kind >= kChainBonusKinds) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner,
                             "chain bonus row %d: kind %d is not 0..10, skipped", int(i), int(kind));
            continue;
        }
        if (index->first[kind] == -1) index->first[kind] = i;
        ++index->count[kind];
    }
    chainBonusSlot() = index;
}

void freeChainBonusIndex() {
    delete chainBonusSlot();
    chainBonusSlot() = nullptr;
}

// Null before the first build and after a free. The pointer ends with the next build or free, so
// callers must not keep it across either.
const ChainBonusIndex* chainBonusIndex() { return chainBonusSlot(); }

}  // namespace vireo::battle
