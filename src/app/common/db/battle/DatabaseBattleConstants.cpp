/*
 * Reads named battle tuning values from a resident sheet and copies them into one process-wide
 * cache in the units the cache uses. Each getter builds a row name and goes through getFloat,
 * getInt or getText, which fall back when the row or the sheet is missing. initialize binds the
 * sheet and then runs load, which calls the getters and writes the cache. getResistanceTier reads
 * its limits from that cache and not from the sheet, so its answers follow the sheet only after
 * initialize has succeeded. Direct getter calls look the row up again every time and return the
 * value before load's conversions.
 */
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace vireo::db {
namespace {
constexpr const char* kSource = "src/app/common/db/DatabaseBattleConstants";
constexpr std::uint32_t kRoleBattlePlanner = 19;
// Used only by load, to turn the three angRot values from degrees into radians.
constexpr float kPi = 3.1415927f;

// The static inside is built on the first call and shared by all later reads, so the schema is
// resolved once and not per lookup. C++ makes that first construction safe against two threads
// arriving together.
const SheetFields& fields() {
    static const SheetFields f(ds::schema::kBtConstFields, 2);
    return f;
}
// Both positions are worked out at compile time from the same schema array that fields() is built
// on, so they index its result correctly. Numeric constants, integers included, live in the float
// column "ffVal"; text constants live in "ssVal".
constexpr std::size_t kValue = fieldIndex(ds::schema::kBtConstFields, "ffVal");
constexpr std::size_t kText = fieldIndex(ds::schema::kBtConstFields, "ssVal");

// Builds the row name for a member of a numbered family. The format must hold exactly one %d,
// since the number is the only argument passed. The names made here reach 15 characters at most,
// for example "iAbiSellPrice10", so the 32-byte buffer has room; snprintf would cut a longer one
// short.
FixedName numbered(const char* format, std::int32_t number) {
    char text[32];
    std::snprintf(text, sizeof text, format, number);
    return constantName(text);
}

// Accepts 0 to count - 1. Callers whose numbering starts higher subtract the start first, so the
// message shows the shifted index: getAbilitySellPrice(1) is reported as index -1 outside 0..8.
// getScoreTable uses the index on an array straight afterwards and so relies on fatal not
// returning.
void checkIndex(std::int32_t index, std::int32_t count, const char* what) {
    if (index < 0 || index >= count)
        plat::os::fatal("BattleConstants %s: index %d outside 0..%d", what, index, count - 1);
}

// Brings the sheet's slot count into 1..8 and reports each value it has to change: 9 becomes 8,
// and 0 or -3 becomes 1. Only load calls it, so the cache field keeps the range while
// getEnchantSlotNum still returns the raw number.
std::int32_t clampEnchantSlotCount(std::int32_t value) {
    if (value > 8) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleBattlePlanner,
                         "エンチャントスロット効果枠は8を超えられない");
        return 8;
    }
    if (value <= 0) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleBattlePlanner,
                         "エンチャントスロット効果枠は1以上が必要");
        return 1;
    }
    return value;
}

// The single cache instance, shared by every BattleConstants object; a load from one of them
// replaces the values that all readers see.
BattleConstantsCache gCache{};
}  // namespace

// Hands out the live cache and not a snapshot. A reference kept by a caller stays valid for the
// whole run and shows the new values after another load.
BattleConstantsCache& battleConstantsCache() {
    return gCache;
}

// Sorts a resistance value into a tier, using the cached limits. With the getters' fallback
// limits, -5 gives 5, 0 gives 4, 1 to 9 give 3, 10 to 99 give 2, 100 gives 0, and 101 or more
// gives 1. The tier numbers are labels and do not rise or fall with the value.
std::int32_t getResistanceTier(std::int32_t value) {
    const BattleConstantsCache& c = gCache;
    // Zero and negative values are settled before any limit is read, so no sheet setting can move
    // them into another tier.
    if (value == 0) return 4;
    if (value < 0) return 5;
    // Tested ahead of the two bands, so if the sheet makes the ranges overlap, a value at or above
    // this limit is tier 1 even when a band also contains it.
    if (value >= c.elmAtrEffWeak0) return 1;
    // Both ends of the band belong to it. Where this band and the next one overlap, this one wins
    // because it is tested first.
    if (value >= c.elmAtrEffArm0 && value <= c.elmAtrEffArm1) return 3;
    if (value >= c.elmAtrEffHalf0 && value <= c.elmAtrEffHalf1) return 2;
    // Reached by positive values that lie in no band and below the tier 1 limit. With the fallback
    // limits that is exactly 100, between 99 and 101.
    return 0;
}

// Takes whatever the resident sheet pointer is at this moment. It may be null, in which case the
// numeric getters return their fallbacks and getText returns an empty string. The cache is not
// touched here.
BattleConstants::BattleConstants() : sheet_(getResidentDatasheet(kSheetBattleConstants)) {}

// The base of every numeric getter. A missing sheet and a missing row both end in def, and neither
// is reported here, unlike in getText. A misspelt row name therefore shows up only as a constant
// that never leaves its fallback.
float BattleConstants::getFloat(const FixedName& name, float def) const {
    const std::uint8_t* row = sheet_ != nullptr
                                  ? checkedRow(kSheetBattleConstants, sheet_, sheet_->findRecord(name, true))
                                  : nullptr;
    return row != nullptr ? field::readFloat(row, fields()[kValue]) : def;
}

// Integers are stored as floats in the sheet, so this reads a float and converts it. Whatever the
// sheet holds, the result is a valid int.
std::int32_t BattleConstants::getInt(const FixedName& name, std::int32_t def) const {
    // The fallback makes the trip through float as well. Floats hold whole numbers exactly up to
    // 16777216, and the fallbacks written in this file stay below that, the largest being 999999.
    // A bigger fallback given by a caller could come back rounded.
    const float value = getFloat(name, float(def));
    // A sheet may hold any float: NaN and values past the int range have no int of their own.
    if (std::isnan(value)) return 0;
    // This float is exactly 2 to the power 31, one more than the largest int. The largest int
    // itself has no exact float, so the test is made against this value with >=. Converting an
    // out-of-range float to int is undefined in C++, which is why both ends are caught before the
    // cast.
    if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    // The smallest int does have an exact float, so a value equal to the limit gives the same
    // result here as the cast would.
    if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    // The cast drops the fraction toward zero: 2.9 becomes 2 and -2.9 becomes -2.
    return std::int32_t(value);
}

// Text has no caller-supplied fallback, so a missing row is reported by name and answered with an
// empty string. The result is never null on that path, and callers can pass it on without a test.
const char* BattleConstants::getText(const FixedName& name) const {
    const std::uint8_t* row = sheet_ != nullptr
                                  ? checkedRow(kSheetBattleConstants, sheet_, sheet_->findRecord(name, true))
                                  : nullptr;
    if (row == nullptr) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleBattlePlanner, "バトル定数<%s>がみつかりません",
                         name.c_str());
        return "";
    }
    return field::readText(kSheetBattleConstants, row, fields()[kText]);
}

// The valid indexes are 1 to 6, as in the row names; anything else gives 0 and not the fallback.
// The fallback applies only when a valid index has no row. load does not cache these values, so
// each call is a sheet lookup.
std::int32_t BattleConstants::getAugurOpenPoint(std::int32_t index, std::int32_t fallback) const {
    if (index < 1 || index > 6) return 0;
    return getInt(numbered("iAugurOpenPt%d", index), fallback);
}

// Returns 1 after filling the cache, or 0 when the sheet is not resident. In the second case
// sheet_ and the cache keep what they had, so a failed call does no harm to an earlier successful
// one and can be repeated later.
std::int32_t BattleConstants::initialize() {
    // The sheet is fetched again and not taken from the constructor, so an object created before
    // the sheet was available still gets bound here.
    const ds::Datasheet* sheet = getResidentDatasheet(kSheetBattleConstants);
    if (sheet == nullptr) return 0;
    // Has to be set before load runs, because every getter that load calls reads through sheet_.
    sheet_ = sheet;
    load();
    return 1;
}

// Fills the shared cache field by field, converting units and narrowing types where the cache
// differs from the sheet. The getters read the sheet and never the cache, so the order of the
// lines has no effect on the values. There is no lock, so other threads must not read the cache
// while this runs. A new constant needs a line here as well as its getter, or the cache field
// keeps its old value.
void BattleConstants::load() {
    BattleConstantsCache& c = gCache;
    c.defFov = getDefFov();
    c.camDefHe = getCamDefHe();
    c.defQvtVel = getDefQvtVel();
    c.abStackSize = getAbStackSize();
    c.defStartQvtPc = getDefStartQvtPc();
    c.camZhoseiNT = getCamZhoseiNT();
    c.camZhosei = getCamZhosei();
    c.hitBkFlic = getHitBkFlic();
    c.hitBlsGUp = getHitBlsGUp();
    c.hitBlsGDown = getHitBlsGDown();
    c.hitBlsGMid = getHitBlsGMid();
    c.hitBlsAirFlic = getHitBlsAirFlic();
    c.hitBlsBorderSp = getHitBlsBorderSp();
    c.hitBlsMidTime = getHitBlsMidTime();
    c.hitBlsWtStd = getHitBlsWtStd();
    c.hitBlsWtCoefLt = getHitBlsWtCoefLt();
    c.hitBlsWtCoefHv = getHitBlsWtCoefHv();
    c.hitBlsExDamH = getHitBlsExDamH();
    c.hitBlsExDamT = getHitBlsExDamT();
    c.hitBlsExHCoef = getHitBlsExHCoef();
    c.hitBlsExTCoef = getHitBlsExTCoef();
    c.airAtkHOnGrd = getAirAtkHOnGrd();
    c.airAtkGUp = getAirAtkGUp();
    c.airAtkGDown = getAirAtkGDown();
    c.hitBlwAirFlic = getHitBlwAirFlic();
    c.hitBlwGrdFlic = getHitBlwGrdFlic();
    c.hitBlwBorderSp = getHitBlwBorderSp();
    c.hitBlwWtStd = getHitBlwWtStd();
    c.hitBlwWtCoefLt = getHitBlwWtCoefLt();
    c.hitBlwWtCoefHv = getHitBlwWtCoefHv();
    c.hitStopDef = getHitStopDef();
    c.hitStopAtk = getHitStopAtk();
    c.airDeadBlsH = getAirDeadBlsH();
    c.airDeadBlsT = getAirDeadBlsT();
    c.stEfUpSpeed = getStEfUpSpeed();
    c.stEfEndEnmRec = getStEfEndEnmRec();
    c.stEfDownSpeed = getStEfDownSpeed();
    c.stEfDownOnFail = getStEfDownOnFail();
    c.stEfEndModCoef = getStEfEndModCoef();
    c.stEfEndEnmCoef = getStEfEndEnmCoef();
    c.stEfEndSucCoef = getStEfEndSucCoef();
    c.camArtsTghBdr0 = getCamArtsTghBdr0();
    c.camArtsTghBdr1 = getCamArtsTghBdr1();
    c.camArtsTghBdr2 = getCamArtsTghBdr2();
    c.formAngle0 = getFormAngle0();
    c.formAngle1 = getFormAngle1();
    c.formLen0 = getFormLen0();
    c.formLen1 = getFormLen1();
    c.endWait = getEndWait();
    c.endWaitShort = getEndWaitShort();
    c.camTghUp = getCamTghUp();
    c.camTghDown = getCamTghDown();
    c.camTghUpSp = getCamTghUpSp();
    c.camTghDownSp = getCamTghDownSp();
    c.camRtrnAng = getCamRtrnAng();
    c.camRtrnRotSp = getCamRtrnRotSp();
    c.camObsRotSp = getCamObsRotSp();
    // The sheet gives whole percents and the cache holds fractions: 50 becomes 0.5. The getter has
    // already dropped any decimals, so 33.5 in the sheet becomes 33 and then 0.33. The next two
    // lines work the same way.
    c.hpGreen = float(getHpGreen()) * 0.01f;
    c.hpYellow = float(getHpYellow()) * 0.01f;
    c.hpRed = float(getHpRed()) * 0.01f;
    c.dmgHpWait = getDmgHpWait();
    c.dmgHpSpeed = getDmgHpSpeed();
    c.dmgHpWaitEnm = getDmgHpWaitEnm();
    c.dmgHpSpeedEnm = getDmgHpSpeedEnm();
    c.pcHpMaxMin = getPcHpMaxMin();
    c.pcStatusMin = getPcStatusMin();
    // One of the text constants. If its row is missing, getText reports it and the name is made
    // from an empty string.
    c.groundDamDef = FixedName::fromText(getGroundDamDef());
    c.deathCountDim = getDeathCountDim();
    // The count has to match both the cache array and the name list in getScoreTable, since an
    // index of 13 would stop the program there.
    for (std::int32_t i = 0; i < 13; ++i) c.scoreTable[i] = getScoreTable(i);
    for (std::int32_t i = 0; i < 15; ++i) c.scoreRankBorders[i] = getScoreRankBorder(i);
    c.esGetGpRate = getEsGetGpRate();
    c.hdGetGpRate = getHdGetGpRate();
    c.hdItDrRndNumRt = getHdItDrRndNumRt();
    c.hdItDrPrbRate = getHdItDrPrbRate();
    c.hdDvDrRate = getHdDvDrRate();
    c.deathProbBase = getDeathProbBase();
    c.keepBonusPc = getKeepBonusPc();
    c.keepBonusZako = getKeepBonusZako();
    c.keepBonusBoss = getKeepBonusBoss();
    c.rankBorderSnd = getRankBorderSnd();
    c.camChSizeBd0 = getCamChSizeBd0();
    c.camChSizeBd1 = getCamChSizeBd1();
    c.daruIgnoreTime = getDaruIgnoreTime();
    c.augurPtFinAtk = getAugurPtFinAtk();
    c.i3TeamBtHp = getI3TeamBtHp();
    c.f3TeamBtHpArg = getF3TeamBtHpArg();
    c.btSmokeTime = getBtSmokeTime();
    c.winVoiceProb = getWinVoiceProb();
    c.blastLimit = getBlastLimit();
    c.btAiStEffExt = getBtAiStEffExt();
    c.qvtDefSpd = getQvtDefSpd();
    c.qvtSubSpdRate = getQvtSubSpdRate();
    c.qvtSpndWait = getQvtSpndWait();
    c.qvtSpndSpeed = getQvtSpndSpeed();
    c.qvtSpndModMin = getQvtSpndModMin();
    c.qvtSpndMdMinA = getQvtSpndMdMinA();
    c.drskRateEnm = getDrskRateEnm();
    c.drskTime = getDrskTime();
    c.drskQvtUseRate = getDrskQvtUseRate();
    c.qvtOhBase = getQvtOhBase();
    c.qvtOhCoef = getQvtOhCoef();
    c.qvtOhVel = getQvtOhVel();
    // The stage getters count from 1 and the array from 0, so slot 0 holds stage 1. Only stages 1
    // and 2 have a rate row, whereas the two hit-slow arrays below cover stages 1 to 3.
    for (std::int32_t i = 0; i < 2; ++i) c.breakStageMaxRates[i] = getBreakStageMaxRate(i + 1);
    for (std::int32_t i = 0; i < 3; ++i) c.breakStageHitSlowTimes[i] = getBreakStageHitSlowTime(i + 1);
    for (std::int32_t i = 0; i < 3; ++i) c.breakStageHitSlowRates[i] = getBreakStageHitSlowRate(i + 1);
    c.brkIgnoreTime = getBrkIgnoreTime();
    c.elmAtrEffWeak0 = getElmAtrEffWeak0();
    c.elmAtrEffArm0 = getElmAtrEffArm0();
    c.elmAtrEffArm1 = getElmAtrEffArm1();
    c.elmAtrEffHalf0 = getElmAtrEffHalf0();
    c.elmAtrEffHalf1 = getElmAtrEffHalf1();
    c.backDamageRate = getBackDamageRate();
    c.dmgPrb3 = getDmgPrb3();
    c.dmgPrb2 = getDmgPrb2();
    c.dmgPrb1 = getDmgPrb1();
    c.dmgPrb0 = getDmgPrb0();
    // The clamp is applied on the way into the cache, so code that needs a count within 1..8
    // should read this field and not the getter.
    c.enchantSlotNum = clampEnchantSlotCount(getEnchantSlotNum());
    for (std::int32_t i = 0; i < 3; ++i) c.breakPanelFlash[i] = getBreakPanelFlash(i);
    c.stEfIcnActTime = getStEfIcnActTime();
    c.badEctExtRate = getBadEctExtRate();
    c.gpUnit = getGpUnit();
    c.eEnemyHpRate = getEEnemyHpRate();
    c.hEnemyHpRate = getHEnemyHpRate();
    c.eDamageRate = getEDamageRate();
    c.hDamageRate = getHDamageRate();
    c.brkBarSclMin = getBrkBarSclMin();
    c.brkBarSclMax = getBrkBarSclMax();
    c.brkBarSclAtk = getBrkBarSclAtk();
    c.brkBarSclEbl = getBrkBarSclEbl();
    c.brkBarSclMinX = getBrkBarSclMinX();
    c.brkBarSclMaxX = getBrkBarSclMaxX();
    c.brkBarSpdMin = getBrkBarSpdMin();
    c.brkBarSpdMax = getBrkBarSpdMax();
    c.brkBarStySpd = getBrkBarStySpd();
    c.brkBarSclTime = getBrkBarSclTime();
    c.scnDrvEftRate = getScnDrvEftRate();
    c.dZBadEnTimeRt = getDZBadEnTimeRt();
    c.dZGpAdd = getDZGpAdd();
    c.dZDovinRate = getDZDovinRate();
    c.dZItmDrpRate = getDZItmDrpRate();
    c.dZEnmAtkRate = getDZEnmAtkRate();
    c.dZEnmBdEnTmRt = getDZEnmBdEnTmRt();
    c.dZEnmKeepAdd = getDZEnmKeepAdd();
    c.dZEnmHpRate = getDZEnmHpRate();
    c.brkAtkDmgRate = getBrkAtkDmgRate();
    c.brkAtkEctTRate = getBrkAtkEctTRate();
    c.rareItemAdRate = getRareItemAdRate();
    // In this and the next five arrays slot 0 comes from the Nq row and slot 1 from the Hq row,
    // because i == 1 is passed as the hq flag. Readers can index with the flag itself.
    for (std::int32_t i = 0; i < 2; ++i) c.abiPtMin[i] = getAbiPtMin(i == 1);
    for (std::int32_t i = 0; i < 2; ++i) c.abiPtMax[i] = getAbiPtMax(i == 1);
    for (std::int32_t i = 0; i < 2; ++i) c.abiPtFix[i] = getAbiPtFix(i == 1);
    for (std::int32_t i = 0; i < 2; ++i) c.abiPtOth[i] = getAbiPtOth(i == 1);
    for (std::int32_t i = 0; i < 2; ++i) c.abiPtBal[i] = getAbiPtBal(i == 1);
    for (std::int32_t i = 0; i < 2; ++i) c.abiRareChain[i] = getAbiRareChain(i == 1);
    c.abiPowRate = getAbiPowRate();
    c.abiQvtRate = getAbiQvtRate();
    c.abiChaRate = getAbiChaRate();
    c.abiBalRate = getAbiBalRate();
    c.abiRndRate = getAbiRndRate();
    c.abiDisHqCoef = getAbiDisHqCoef();
    // Only the four real borders are cached. The getters' answers for indexes below 0 and above 3
    // are not in the array, so a reader of the cache must handle the ends itself.
    for (std::int32_t i = 0; i < 4; ++i) c.baseBreakBorders[i] = getBaseBreakBorder(i);
    for (std::int32_t i = 0; i < 4; ++i) c.breakPresBorders[i] = getBreakPresBorder(i);
    c.upgradeCntMax = getUpgradeCntMax();
    c.hpMax = getHpMax();
    c.atkPhyMax = getAtkPhyMax();
    c.atkMagMax = getAtkMagMax();
    c.hpMaxParam = getHpMaxParam();
    c.atkPhyMaxParam = getAtkPhyMaxParam();
    c.atkMagMaxParam = getAtkMagMaxParam();
    c.hpMaxEx = getHpMaxEx();
    c.atkPhyMaxEx = getAtkPhyMaxEx();
    c.atkMagMaxEx = getAtkMagMaxEx();
    c.qvtMax = getQvtMax();
    c.qvtSpeedMax = getQvtSpeedMax();
    c.trpDamage = getTrpDamage();
    c.brkAddClrR = getBrkAddClrR();
    c.brkAddClrG = getBrkAddClrG();
    c.brkAddClrB = getBrkAddClrB();
    c.angBsMvSpIlvi = getAngBsMvSpIlvi();
    c.angBsMvSpInv = getAngBsMvSpInv();
    c.angBsMvSpYIlvi = getAngBsMvSpYIlvi();
    c.angBsMvSpYInv = getAngBsMvSpYInv();
    // The sheet holds degrees and the cache radians: the fallbacks 45, 90 and 45 become about
    // 0.785, 1.571 and 0.785. These three are the only angles converted in load; the other camera
    // and formation angles are stored as the sheet gives them.
    c.angRotAcc = getAngRotAcc() * kPi / 180.0f;
    c.angRotMax = getAngRotMax() * kPi / 180.0f;
    c.angRotDec = getAngRotDec() * kPi / 180.0f;
    c.angRad = getAngRad();
    c.angRadAcc = getAngRadAcc();
    c.angRadMax = getAngRadMax();
    // These six fields are a single unsigned byte, so the sheet values have to stay within 0..255.
    // The cast keeps only the low eight bits, which would turn 260 into 4.
    c.drpItmUnlc1 = std::uint8_t(getDrpItmUnlc1());
    c.drpItmUnlc2 = std::uint8_t(getDrpItmUnlc2());
    c.drpItmUnlc3 = std::uint8_t(getDrpItmUnlc3());
    c.drpItmUnlc4 = std::uint8_t(getDrpItmUnlc4());
    c.drpItmUnlc5 = std::uint8_t(getDrpItmUnlc5());
    c.drpItmLvAdj = std::uint8_t(getDrpItmLvAdj());
    c.brkFloatTRate = getBrkFloatTRate();
    c.brkSoonClrR = getBrkSoonClrR();
    c.brkSoonClrG = getBrkSoonClrG();
    c.brkSoonClrB = getBrkSoonClrB();
    c.brkSoonVal = getBrkSoonVal();
    c.brkAddMinVal = getBrkAddMinVal();
    c.brkAddMaxVal = getBrkAddMaxVal();
    c.brkBarSclAMin = getBrkBarSclAMin();
    c.brkBarSclAMax = getBrkBarSclAMax();
    c.brkBarAddFade = getBrkBarAddFade();
    // Each of the five names is a separate text lookup, so a sheet lacking all of them produces
    // five reports during one load.
    for (std::int32_t i = 0; i < 5; ++i)
        c.easyGpAbilityNames[i] = FixedName::fromText(getEasyGpAbilityName(i));
    for (std::int32_t i = 0; i < 5; ++i) c.easyGpAbilityCosts[i] = getEasyGpAbilityCost(i);
    c.abiSellPasv = getAbiSellPasv();
    // Slot i holds the price for level i + 2, so levels 2 to 10 fill slots 0 to 8. To read the
    // price of level 5, use slot 3.
    for (std::int32_t i = 0; i < 9; ++i) c.abilitySellPrices[i] = getAbilitySellPrice(i + 2);
    for (std::int32_t i = 0; i < 9; ++i) c.abilityCompPrices[i] = getAbilityCompPrice(i + 2);
    // These start one level later than the sell and compose prices: slot 0 is level 3 and slot 7
    // is level 10. The same level therefore sits in a different slot here.
    for (std::int32_t i = 0; i < 8; ++i) c.abilityLevelUpPrices[i] = getAbilityLevelUpPrice(i + 3);
    // Slots 0 and 1 hold the coefficients numbered 1 and 2.
    for (std::int32_t i = 0; i < 2; ++i) c.abilityLotPowerCoefs[i] = getAbilityLotPowerCoef(i + 1);
    c.abiLotCoefAbi = getAbiLotCoefAbi();
    c.abiLotCoefAbi2 = getAbiLotCoefAbi2();
    c.elmAttrCrcH = getElmAttrCrcH();
    c.elmAttrCrcD = getElmAttrCrcD();
    c.stEfWeak4Zero = getStEfWeak4Zero();
    c.btlRdyVoiceFG = getBtlRdyVoiceFG();
    c.brkDecEasyRt = getBrkDecEasyRt();
    c.brkPrDecEasyRt = getBrkPrDecEasyRt();
    c.snsPriceMax = getSnsPriceMax();
}

// Returns one entry of a table whose rows have unrelated names, so a list replaces the number
// formatting used elsewhere. The order of the list is the meaning of the index: inserting a name
// in the middle would shift every later entry for readers of the cached table. Rows whose names
// begin with i are read as floats too, keeping any fraction.
float BattleConstants::getScoreTable(std::int32_t index) const {
    static const char* const kNames[13] = {"iScBase",     "iScRankRate",  "iScResRate",   "fScGPCoef",
                                           "fScItemCoef", "iScModeCoefE", "iScModeCoefN", "iScModeCoefH",
                                           "iScDiffBd1",  "iScDiffBd2",   "iScDiffVal0",  "iScDiffVal1",
                                           "iScDiffVal2"};
    // Must come before the array access below; the 13 has to follow the length of kNames.
    checkIndex(index, 13, "score table");
    return getFloat(constantName(kNames[index]), 0.0f);
}

// The index counts from 0 and the row names from 1: index 0 reads "iScRankBd1" and index 14 reads
// "iScRankBd15".
std::int32_t BattleConstants::getScoreRankBorder(std::int32_t index) const {
    checkIndex(index, 15, "score rank border");
    return getInt(numbered("iScRankBd%d", index + 1), 0);
}

// The two stages have different fallbacks, 1.0 and 4.0. Any other stage gives 1.0 without a lookup
// and does not stop the program.
float BattleConstants::getBreakStageMaxRate(std::int32_t stage) const {
    if (stage == 1) return getFloat(constantName("fBrkStg1MaxRate"), 1.0f);
    if (stage == 2) return getFloat(constantName("fBrkStg2MaxRate"), 4.0f);
    return 1.0f;
}

// The fallback grows with the stage: 200, 250 and 300 for stages 1, 2 and 3. A stage outside that
// range gets 200, the same as stage 1 without a row.
std::int32_t BattleConstants::getBreakStageHitSlowTime(std::int32_t stage) const {
    if (stage < 1 || stage > 3) return 200;
    return getInt(numbered("iBrkStg%dHitSlwT", stage), 150 + 50 * stage);
}

// All three stages share the fallback 0.1, which is also the answer for a stage outside 1..3.
float BattleConstants::getBreakStageHitSlowRate(std::int32_t stage) const {
    if (stage < 1 || stage > 3) return 0.1f;
    return getFloat(numbered("fBrkStg%dHitSlwR", stage), 0.1f);
}

// The fallbacks are evenly spaced, 25, 50 and 75 for indexes 0 to 2, and any other index, negative
// ones included, gives 100.
float BattleConstants::getBreakPanelFlash(std::int32_t index) const {
    if (index < 0 || index > 2) return 100.0f;
    return getFloat(numbered("fBrkPanelFls%d", index), 25.0f * float(index + 1));
}

// Indexes past either end answer with an outer limit: 0 below the first border and 65535 above the
// last. Code that takes borders index - 1 and index as a range thus gets usable ends. Without rows
// the four borders are 10, 20, 30 and 40, read from rows numbered 1 to 4.
std::int32_t BattleConstants::getBaseBreakBorder(std::int32_t index) const {
    if (index < 0) return 0;
    if (index > 3) return 65535;
    return getInt(numbered("iBaseBreakBd%d", index + 1), 10 * (index + 1));
}

// Follows the same scheme as getBaseBreakBorder, with the same end values and fallbacks, but reads
// its own family of rows, so the two sets can be tuned apart.
std::int32_t BattleConstants::getBreakPresBorder(std::int32_t index) const {
    if (index < 0) return 0;
    if (index > 3) return 65535;
    return getInt(numbered("iBreakPresBd%d", index + 1), 10 * (index + 1));
}

// The row names count from 0 here, so the index goes into the name unchanged. A row that is absent
// is reported and gives an empty string, while an index outside 0..4 stops the program.
const char* BattleConstants::getEasyGpAbilityName(std::int32_t index) const {
    checkIndex(index, 5, "easy GP ability name");
    return getText(numbered("sEsGpAbiName%d", index));
}

// Pairs with getEasyGpAbilityName by index. A missing cost row silently gives 0, whereas a missing
// name row is reported.
std::int32_t BattleConstants::getEasyGpAbilityCost(std::int32_t index) const {
    checkIndex(index, 5, "easy GP ability cost");
    return getInt(numbered("iEsGpAbiCost%d", index), 0);
}

// Takes the level itself, 2 to 10, and uses it unchanged in the row name; the subtraction only
// serves the range check.
std::int32_t BattleConstants::getAbilitySellPrice(std::int32_t level) const {
    checkIndex(level - 2, 9, "ability sell price");
    return getInt(numbered("iAbiSellPrice%d", level), 0);
}

std::int32_t BattleConstants::getAbilityCompPrice(std::int32_t level) const {
    checkIndex(level - 2, 9, "ability compose price");
    return getInt(numbered("iAbiCompPrice%d", level), 0);
}

// Valid for levels 3 to 10. Level 2, accepted by the sell and compose getters, stops the program
// here.
std::int32_t BattleConstants::getAbilityLevelUpPrice(std::int32_t level) const {
    checkIndex(level - 3, 8, "ability level-up price");
    return getInt(numbered("iAbiLvUpPrice%d", level), 0);
}

// Takes 1 or 2, matching the row names. A missing row gives 30, not 0 as in the price getters.
std::int32_t BattleConstants::getAbilityLotPowerCoef(std::int32_t number) const {
    checkIndex(number - 1, 2, "ability lot power coefficient");
    return getInt(numbered("iAbiLotCoefPow%d", number), 30);
}

// The flag picks between two separate rows, and both share one fallback, so the two variants
// differ only when the sheet says so. The next five getters follow the same pattern.
std::int32_t BattleConstants::getAbiPtMin(bool hq) const {
    return getInt(constantName(hq ? "iAbiPtMinHq" : "iAbiPtMinNq"), 140);
}

std::int32_t BattleConstants::getAbiPtMax(bool hq) const {
    return getInt(constantName(hq ? "iAbiPtMaxHq" : "iAbiPtMaxNq"), 160);
}

std::int32_t BattleConstants::getAbiPtFix(bool hq) const {
    return getInt(constantName(hq ? "iAbiPtFixHq" : "iAbiPtFixNq"), 60);
}

std::int32_t BattleConstants::getAbiPtOth(bool hq) const {
    return getInt(constantName(hq ? "iAbiPtOthHq" : "iAbiPtOthNq"), 0);
}

std::int32_t BattleConstants::getAbiPtBal(bool hq) const {
    return getInt(constantName(hq ? "iAbiPtBalHq" : "iAbiPtBalNq"), 35);
}

std::int32_t BattleConstants::getAbiRareChain(bool hq) const {
    return getInt(constantName(hq ? "iAbiRareChainHq" : "iAbiRareChainNq"), 500);
}

// From here on each getter reads one fixed row, with its fallback as the second argument. Many
// fall back to 0, so a zero in the cache can mean either a stored 0 or a row that was not found.
float BattleConstants::getDefFov() const {
    return getFloat(constantName("fDefFov"), 0.0f);
}
float BattleConstants::getCamDefHe() const {
    return getFloat(constantName("fCamDefHe"), 0.5f);
}
std::int32_t BattleConstants::getDefQvtVel() const {
    return getInt(constantName("iDefQvtVel"), 0);
}
std::int32_t BattleConstants::getAbStackSize() const {
    return getInt(constantName("iAbStackSize"), 0);
}
std::int32_t BattleConstants::getDefStartQvtPc() const {
    return getInt(constantName("iDefStartQvtPc"), 0);
}
float BattleConstants::getCamZhoseiNT() const {
    return getFloat(constantName("fCamZhoseiNT"), 0.0f);
}
float BattleConstants::getCamZhosei() const {
    return getFloat(constantName("fCamZhosei"), 0.0f);
}
float BattleConstants::getHitBkFlic() const {
    return getFloat(constantName("fHitBkFlic"), 0.0f);
}
float BattleConstants::getHitBlsGUp() const {
    return getFloat(constantName("fHitBlsGUp"), 0.0f);
}
float BattleConstants::getHitBlsGDown() const {
    return getFloat(constantName("fHitBlsGDown"), 0.0f);
}
float BattleConstants::getHitBlsGMid() const {
    return getFloat(constantName("fHitBlsGMid"), 0.0f);
}
float BattleConstants::getHitBlsAirFlic() const {
    return getFloat(constantName("fHitBlsAirFlic"), 0.0f);
}
float BattleConstants::getHitBlsBorderSp() const {
    return getFloat(constantName("fHitBlsBorderSp"), 0.0f);
}
float BattleConstants::getHitBlsMidTime() const {
    return getFloat(constantName("fHitBlsMidTime"), 0.0f);
}
float BattleConstants::getHitBlsWtStd() const {
    return getFloat(constantName("fHitBlsWtStd"), 0.0f);
}
float BattleConstants::getHitBlsWtCoefLt() const {
    return getFloat(constantName("fHitBlsWtCoefLt"), 0.0f);
}
float BattleConstants::getHitBlsWtCoefHv() const {
    return getFloat(constantName("fHitBlsWtCoefHv"), 0.0f);
}
float BattleConstants::getHitBlsExDamH() const {
    return getFloat(constantName("fHitBlsExDamH"), 0.0f);
}
float BattleConstants::getHitBlsExDamT() const {
    return getFloat(constantName("fHitBlsExDamT"), 0.0f);
}
float BattleConstants::getHitBlsExHCoef() const {
    return getFloat(constantName("fHitBlsExHCoef"), 0.0f);
}
float BattleConstants::getHitBlsExTCoef() const {
    return getFloat(constantName("fHitBlsExTCoef"), 0.0f);
}
float BattleConstants::getAirAtkHOnGrd() const {
    return getFloat(constantName("fAirAtkHOnGrd"), 0.0f);
}
float BattleConstants::getAirAtkGUp() const {
    return getFloat(constantName("fAirAtkGUp"), 0.0f);
}
float BattleConstants::getAirAtkGDown() const {
    return getFloat(constantName("fAirAtkGDown"), 0.0f);
}
float BattleConstants::getHitBlwAirFlic() const {
    return getFloat(constantName("fHitBlwAirFlic"), 0.0f);
}
float BattleConstants::getHitBlwGrdFlic() const {
    return getFloat(constantName("fHitBlwGrdFlic"), 0.0f);
}
float BattleConstants::getHitBlwBorderSp() const {
    return getFloat(constantName("fHitBlwBorderSp"), 0.0f);
}
float BattleConstants::getHitBlwWtStd() const {
    return getFloat(constantName("fHitBlwWtStd"), 0.0f);
}
float BattleConstants::getHitBlwWtCoefLt() const {
    return getFloat(constantName("fHitBlwWtCoefLt"), 0.0f);
}
float BattleConstants::getHitBlwWtCoefHv() const {
    return getFloat(constantName("fHitBlwWtCoefHv"), 0.0f);
}
std::int32_t BattleConstants::getHitStopDef() const {
    return getInt(constantName("iHitStopDef"), 0);
}
std::int32_t BattleConstants::getHitStopAtk() const {
    return getInt(constantName("iHitStopAtk"), 0);
}
float BattleConstants::getAirDeadBlsH() const {
    return getFloat(constantName("fAirDeadBlsH"), 1.0f);
}
float BattleConstants::getAirDeadBlsT() const {
    return getFloat(constantName("fAirDeadBlsT"), 0.5f);
}
std::int32_t BattleConstants::getStEfUpSpeed() const {
    return getInt(constantName("iStEfUpSpeed"), 0);
}
std::int32_t BattleConstants::getStEfEndEnmRec() const {
    return getInt(constantName("iStEfEndEnmRec"), 0);
}
std::int32_t BattleConstants::getStEfDownSpeed() const {
    return getInt(constantName("iStEfDownSpeed"), 0);
}
std::int32_t BattleConstants::getStEfDownOnFail() const {
    return getInt(constantName("iStEfDownOnFail"), 0);
}
std::int32_t BattleConstants::getStEfEndModCoef() const {
    return getInt(constantName("iStEfEndModCoef"), 0);
}
std::int32_t BattleConstants::getStEfEndEnmCoef() const {
    return getInt(constantName("iStEfEndEnmCoef"), 0);
}
std::int32_t BattleConstants::getStEfEndSucCoef() const {
    return getInt(constantName("iStEfEndSucCoef"), 0);
}
float BattleConstants::getCamArtsTghBdr0() const {
    return getFloat(constantName("fCamArtsTghBdr0"), 0.0f);
}
float BattleConstants::getCamArtsTghBdr1() const {
    return getFloat(constantName("fCamArtsTghBdr1"), 0.0f);
}
float BattleConstants::getCamArtsTghBdr2() const {
    return getFloat(constantName("fCamArtsTghBdr2"), 0.0f);
}
float BattleConstants::getFormAngle0() const {
    return getFloat(constantName("fFormAngle0"), 0.0f);
}
float BattleConstants::getFormAngle1() const {
    return getFloat(constantName("fFormAngle1"), 0.0f);
}
float BattleConstants::getFormLen0() const {
    return getFloat(constantName("fFormLen0"), 0.0f);
}
float BattleConstants::getFormLen1() const {
    return getFloat(constantName("fFormLen1"), 0.0f);
}
std::int32_t BattleConstants::getEndWait() const {
    return getInt(constantName("iEndWait"), 0);
}
std::int32_t BattleConstants::getEndWaitShort() const {
    return getInt(constantName("iEndWaitShort"), 0);
}
float BattleConstants::getCamTghUp() const {
    return getFloat(constantName("fCamTghUp"), 0.0f);
}
float BattleConstants::getCamTghDown() const {
    return getFloat(constantName("fCamTghDown"), 0.0f);
}
float BattleConstants::getCamTghUpSp() const {
    return getFloat(constantName("fCamTghUpSp"), 0.0f);
}
float BattleConstants::getCamTghDownSp() const {
    return getFloat(constantName("fCamTghDownSp"), 0.0f);
}
// Returned and cached as the sheet gives it, with no conversion to radians, unlike the three
// angRot values.
float BattleConstants::getCamRtrnAng() const {
    return getFloat(constantName("fCamRtrnAng"), 60.0f);
}
float BattleConstants::getCamRtrnRotSp() const {
    return getFloat(constantName("fCamRtrnRotSp"), 75.0f);
}
float BattleConstants::getCamObsRotSp() const {
    return getFloat(constantName("fCamObsRotSp"), 15.0f);
}
// Gives a whole percent, while the cache field hpGreen holds the fraction, so the two cannot be
// swapped in a comparison. The yellow and red getters below share this difference.
std::int32_t BattleConstants::getHpGreen() const {
    return getInt(constantName("iHpGreen"), 0);
}
std::int32_t BattleConstants::getHpYellow() const {
    return getInt(constantName("iHpYellow"), 0);
}
std::int32_t BattleConstants::getHpRed() const {
    return getInt(constantName("iHpRed"), 0);
}
std::int32_t BattleConstants::getDmgHpWait() const {
    return getInt(constantName("iDmgHpWait"), 3000);
}
std::int32_t BattleConstants::getDmgHpSpeed() const {
    return getInt(constantName("iDmgHpSpeed"), 50);
}
std::int32_t BattleConstants::getDmgHpWaitEnm() const {
    return getInt(constantName("iDmgHpWaitEnm"), 3000);
}
std::int32_t BattleConstants::getDmgHpSpeedEnm() const {
    return getInt(constantName("iDmgHpSpeedEnm"), 50);
}
std::int32_t BattleConstants::getPcHpMaxMin() const {
    return getInt(constantName("iPcHpMaxMin"), 100);
}
std::int32_t BattleConstants::getPcStatusMin() const {
    return getInt(constantName("iPcStatusMin"), 5);
}
// Reads the text column, so a missing row is reported and gives an empty string. A number stored
// in this row's value column would not be seen.
const char* BattleConstants::getGroundDamDef() const {
    return getText(constantName("sGroundDamDef"));
}
std::int32_t BattleConstants::getDeathCountDim() const {
    return getInt(constantName("iDeathCountDim"), 0);
}
float BattleConstants::getEsGetGpRate() const {
    return getFloat(constantName("fEsGetGpRate"), 1.0f);
}
float BattleConstants::getHdGetGpRate() const {
    return getFloat(constantName("fHdGetGpRate"), 1.0f);
}
float BattleConstants::getHdItDrRndNumRt() const {
    return getFloat(constantName("fHdItDrRndNumRt"), 1.0f);
}
float BattleConstants::getHdItDrPrbRate() const {
    return getFloat(constantName("fHdItDrPrbRate"), 1.0f);
}
float BattleConstants::getHdDvDrRate() const {
    return getFloat(constantName("fHdDvDrRate"), 1.0f);
}
float BattleConstants::getDeathProbBase() const {
    return getFloat(constantName("fDeathProbBase"), 0.0f);
}
std::int32_t BattleConstants::getKeepBonusPc() const {
    return getInt(constantName("iKeepBonusPc"), 0);
}
std::int32_t BattleConstants::getKeepBonusZako() const {
    return getInt(constantName("iKeepBonusZako"), 0);
}
std::int32_t BattleConstants::getKeepBonusBoss() const {
    return getInt(constantName("iKeepBonusBoss"), 0);
}
std::int32_t BattleConstants::getRankBorderSnd() const {
    return getInt(constantName("iRankBorderSnd"), 0);
}
std::int32_t BattleConstants::getCamChSizeBd0() const {
    return getInt(constantName("iCamChSizeBd0"), 0);
}
std::int32_t BattleConstants::getCamChSizeBd1() const {
    return getInt(constantName("iCamChSizeBd1"), 0);
}
std::int32_t BattleConstants::getDaruIgnoreTime() const {
    return getInt(constantName("iDaruIgnoreTime"), 0);
}
std::int32_t BattleConstants::getAugurPtFinAtk() const {
    return getInt(constantName("iAugurPtFinAtk"), 0);
}
// The type letter is kept in the cache field's name here and in the next getter, because a C++
// member name cannot begin with a digit.
std::int32_t BattleConstants::getI3TeamBtHp() const {
    return getInt(constantName("i3TeamBtHp"), 0);
}
float BattleConstants::getF3TeamBtHpArg() const {
    return getFloat(constantName("f3TeamBtHpArg"), 0.0f);
}
std::int32_t BattleConstants::getBtSmokeTime() const {
    return getInt(constantName("iBtSmokeTime"), 0);
}
std::int32_t BattleConstants::getWinVoiceProb() const {
    return getInt(constantName("iWinVoiceProb"), 0);
}
float BattleConstants::getBlastLimit() const {
    return getFloat(constantName("fBlastLimit"), 10.0f);
}
std::int32_t BattleConstants::getBtAiStEffExt() const {
    return getInt(constantName("iBtAiStEffExt"), 0);
}
std::int32_t BattleConstants::getQvtDefSpd() const {
    return getInt(constantName("iQvtDefSpd"), 5);
}
float BattleConstants::getQvtSubSpdRate() const {
    return getFloat(constantName("fQvtSubSpdRate"), 1.25f);
}
std::int32_t BattleConstants::getQvtSpndWait() const {
    return getInt(constantName("iQvtSpndWait"), 1500);
}
std::int32_t BattleConstants::getQvtSpndSpeed() const {
    return getInt(constantName("iQvtSpndSpeed"), 400);
}
std::int32_t BattleConstants::getQvtSpndModMin() const {
    return getInt(constantName("iQvtSpndModMin"), 3);
}
std::int32_t BattleConstants::getQvtSpndMdMinA() const {
    return getInt(constantName("iQvtSpndMdMinA"), 5);
}
float BattleConstants::getDrskRateEnm() const {
    return getFloat(constantName("fDrskRateEnm"), 0.1f);
}
// The row name begins with f, but the value is read through getInt, so a fraction in the sheet is
// dropped: 2500.7 becomes 2500.
std::int32_t BattleConstants::getDrskTime() const {
    return getInt(constantName("fDrskTime"), 10000);
}
float BattleConstants::getDrskQvtUseRate() const {
    return getFloat(constantName("fDrskQvtUseRate"), 50.0f);
}
float BattleConstants::getQvtOhBase() const {
    return getFloat(constantName("fQvtOhBase"), 0.3f);
}
float BattleConstants::getQvtOhCoef() const {
    return getFloat(constantName("fQvtOhCoef"), 1.0f);
}
float BattleConstants::getQvtOhVel() const {
    return getFloat(constantName("fQvtOhVel"), 0.1f);
}
float BattleConstants::getBrkIgnoreTime() const {
    return getFloat(constantName("fBrkIgnoreTime"), 0.1f);
}
// This and the next four getters supply the limits for getResistanceTier through the cache.
// Changing one of these fallbacks moves the tiers for a sheet without the row; keep the ranges
// from overlapping, since the order of the tests there decides any overlap.
std::int32_t BattleConstants::getElmAtrEffWeak0() const {
    return getInt(constantName("iElmAtrEffWeak0"), 101);
}
std::int32_t BattleConstants::getElmAtrEffArm0() const {
    return getInt(constantName("iElmAtrEffArm0"), 1);
}
std::int32_t BattleConstants::getElmAtrEffArm1() const {
    return getInt(constantName("iElmAtrEffArm1"), 9);
}
std::int32_t BattleConstants::getElmAtrEffHalf0() const {
    return getInt(constantName("iElmAtrEffHalf0"), 10);
}
// The band ends at 99 and the tier 1 limit starts at 101 by default, which leaves 100 as the one
// value belonging to tier 0.
std::int32_t BattleConstants::getElmAtrEffHalf1() const {
    return getInt(constantName("iElmAtrEffHalf1"), 99);
}
float BattleConstants::getBackDamageRate() const {
    return getFloat(constantName("fBackDamageRate"), 1.2f);
}
std::int32_t BattleConstants::getDmgPrb3() const {
    return getInt(constantName("iDmgPrb3"), 200);
}
std::int32_t BattleConstants::getDmgPrb2() const {
    return getInt(constantName("iDmgPrb2"), 101);
}
std::int32_t BattleConstants::getDmgPrb1() const {
    return getInt(constantName("iDmgPrb1"), 100);
}
std::int32_t BattleConstants::getDmgPrb0() const {
    return getInt(constantName("iDmgPrb0"), 0);
}
// Returns the sheet's number unchecked. Values outside 1..8 are corrected only in load, so this
// can differ from the cached enchantSlotNum.
std::int32_t BattleConstants::getEnchantSlotNum() const {
    return getInt(constantName("iEnchantSlotNum"), 8);
}
std::int32_t BattleConstants::getStEfIcnActTime() const {
    return getInt(constantName("iStEfIcnActTime"), 3000);
}
float BattleConstants::getBadEctExtRate() const {
    return getFloat(constantName("fBadEctExtRate"), 3.0f);
}
std::int32_t BattleConstants::getGpUnit() const {
    return getInt(constantName("iGpUnit"), 2000);
}
float BattleConstants::getEEnemyHpRate() const {
    return getFloat(constantName("fEEnemyHpRate"), 0.8f);
}
float BattleConstants::getHEnemyHpRate() const {
    return getFloat(constantName("fHEnemyHpRate"), 1.2f);
}
float BattleConstants::getEDamageRate() const {
    return getFloat(constantName("fEDamageRate"), 0.6f);
}
float BattleConstants::getHDamageRate() const {
    return getFloat(constantName("fHDamageRate"), 2.0f);
}
float BattleConstants::getBrkBarSclMin() const {
    return getFloat(constantName("fBrkBarSclMin"), 0.1f);
}
float BattleConstants::getBrkBarSclMax() const {
    return getFloat(constantName("fBrkBarSclMax"), 1.0f);
}
float BattleConstants::getBrkBarSclAtk() const {
    return getFloat(constantName("fBrkBarSclAtk"), 1.3f);
}
float BattleConstants::getBrkBarSclEbl() const {
    return getFloat(constantName("fBrkBarSclEbl"), 0.3f);
}
float BattleConstants::getBrkBarSclMinX() const {
    return getFloat(constantName("fBrkBarSclMinX"), 0.4f);
}
float BattleConstants::getBrkBarSclMaxX() const {
    return getFloat(constantName("fBrkBarSclMaxX"), 2.0f);
}
float BattleConstants::getBrkBarSpdMin() const {
    return getFloat(constantName("fBrkBarSpdMin"), 0.6f);
}
float BattleConstants::getBrkBarSpdMax() const {
    return getFloat(constantName("fBrkBarSpdMax"), 1.5f);
}
float BattleConstants::getBrkBarStySpd() const {
    return getFloat(constantName("fBrkBarStySpd"), 0.3f);
}
float BattleConstants::getBrkBarSclTime() const {
    return getFloat(constantName("fBrkBarSclTime"), 250.0f);
}
float BattleConstants::getScnDrvEftRate() const {
    return getFloat(constantName("fScnDrvEftRate"), 0.1f);
}
// The DZ rates fall back to 1.0, but the two DZ integer rows fall back to 2000 and 10. A sheet
// with no DZ rows therefore still yields non-zero additions.
float BattleConstants::getDZBadEnTimeRt() const {
    return getFloat(constantName("fDZBadEnTimeRt"), 1.0f);
}
std::int32_t BattleConstants::getDZGpAdd() const {
    return getInt(constantName("iDZGpAdd"), 2000);
}
float BattleConstants::getDZDovinRate() const {
    return getFloat(constantName("fDZDovinRate"), 1.0f);
}
float BattleConstants::getDZItmDrpRate() const {
    return getFloat(constantName("fDZItmDrpRate"), 1.0f);
}
float BattleConstants::getDZEnmAtkRate() const {
    return getFloat(constantName("fDZEnmAtkRate"), 1.0f);
}
float BattleConstants::getDZEnmBdEnTmRt() const {
    return getFloat(constantName("fDZEnmBdEnTmRt"), 1.0f);
}
std::int32_t BattleConstants::getDZEnmKeepAdd() const {
    return getInt(constantName("iDZEnmKeepAdd"), 10);
}
float BattleConstants::getDZEnmHpRate() const {
    return getFloat(constantName("fDZEnmHpRate"), 1.0f);
}
float BattleConstants::getBrkAtkDmgRate() const {
    return getFloat(constantName("fBrkAtkDmgRate"), 2.0f);
}
float BattleConstants::getBrkAtkEctTRate() const {
    return getFloat(constantName("fBrkAtkEctTRate"), 2.0f);
}
float BattleConstants::getRareItemAdRate() const {
    return getFloat(constantName("fRareItemAdRate"), 2.0f);
}
std::int32_t BattleConstants::getAbiPowRate() const {
    return getInt(constantName("iAbiPowRate"), 30);
}
std::int32_t BattleConstants::getAbiQvtRate() const {
    return getInt(constantName("iAbiQvtRate"), 30);
}
std::int32_t BattleConstants::getAbiChaRate() const {
    return getInt(constantName("iAbiChaRate"), 30);
}
std::int32_t BattleConstants::getAbiBalRate() const {
    return getInt(constantName("iAbiBalRate"), 5);
}
std::int32_t BattleConstants::getAbiRndRate() const {
    return getInt(constantName("iAbiRndRate"), 5);
}
std::int32_t BattleConstants::getAbiDisHqCoef() const {
    return getInt(constantName("iAbiDisHqCoef"), 10000);
}
std::int32_t BattleConstants::getUpgradeCntMax() const {
    return getInt(constantName("iUpgradeCntMax"), 999);
}
// Shares the row "iHpMax" with getHpMaxParam; only the fallbacks differ.
std::int32_t BattleConstants::getHpMax() const {
    return getInt(constantName("iHpMax"), 50000);
}
std::int32_t BattleConstants::getAtkPhyMax() const {
    return getInt(constantName("iAtkPhyMax"), 5000);
}
std::int32_t BattleConstants::getAtkMagMax() const {
    return getInt(constantName("iAtkMagMax"), 5000);
}
// When the row "iHpMax" exists, this returns the same number as getHpMax. When it is absent the
// results part: 15000 here and 50000 there. Editing the row changes both cache fields together.
std::int32_t BattleConstants::getHpMaxParam() const {
    return getInt(constantName("iHpMax"), 15000);
}
// Stands to getAtkPhyMax as getHpMaxParam does to getHpMax: one row, with 1500 here against 5000
// there when it is missing. getAtkMagMaxParam below repeats this with "iAtkMagMax".
std::int32_t BattleConstants::getAtkPhyMaxParam() const {
    return getInt(constantName("iAtkPhyMax"), 1500);
}
std::int32_t BattleConstants::getAtkMagMaxParam() const {
    return getInt(constantName("iAtkMagMax"), 1500);
}
// The three Ex limits have rows of their own, so changing "iHpMax" or the attack rows leaves them
// as they are.
std::int32_t BattleConstants::getHpMaxEx() const {
    return getInt(constantName("iHpMaxEx"), 99999);
}
std::int32_t BattleConstants::getAtkPhyMaxEx() const {
    return getInt(constantName("iAtkPhyMaxEx"), 9999);
}
std::int32_t BattleConstants::getAtkMagMaxEx() const {
    return getInt(constantName("iAtkMagMaxEx"), 9999);
}
std::int32_t BattleConstants::getQvtMax() const {
    return getInt(constantName("iQvtMax"), 200);
}
std::int32_t BattleConstants::getQvtSpeedMax() const {
    return getInt(constantName("iQvtSpeedMax"), 200);
}
std::int32_t BattleConstants::getTrpDamage() const {
    return getInt(constantName("iTrpDamage"), 10000);
}
// Colour parts are not limited to 0..1, as this fallback of 5.0 shows; load stores them unclamped.
float BattleConstants::getBrkAddClrR() const {
    return getFloat(constantName("fBrkAddClrR"), 5.0f);
}
float BattleConstants::getBrkAddClrG() const {
    return getFloat(constantName("fBrkAddClrG"), 0.2f);
}
float BattleConstants::getBrkAddClrB() const {
    return getFloat(constantName("fBrkAddClrB"), 0.2f);
}
float BattleConstants::getAngBsMvSpIlvi() const {
    return getFloat(constantName("fAngBsMvSpIlvi"), 0.5f);
}
float BattleConstants::getAngBsMvSpInv() const {
    return getFloat(constantName("fAngBsMvSpInv"), 1.0f);
}
float BattleConstants::getAngBsMvSpYIlvi() const {
    return getFloat(constantName("fAngBsMvSpYIlvi"), 0.5f);
}
float BattleConstants::getAngBsMvSpYInv() const {
    return getFloat(constantName("fAngBsMvSpYInv"), 1.0f);
}
// Gives degrees, whereas the cached angRotAcc is in radians. The same holds for the next two
// getters.
float BattleConstants::getAngRotAcc() const {
    return getFloat(constantName("fAngRotAcc"), 45.0f);
}
float BattleConstants::getAngRotMax() const {
    return getFloat(constantName("fAngRotMax"), 90.0f);
}
float BattleConstants::getAngRotDec() const {
    return getFloat(constantName("fAngRotDec"), 45.0f);
}
// Stored in the cache unchanged; the degree conversion applied to the angRot values does not touch
// this one or the two after it.
float BattleConstants::getAngRad() const {
    return getFloat(constantName("fAngRad"), 4.0f);
}
float BattleConstants::getAngRadAcc() const {
    return getFloat(constantName("fAngRadAcc"), 0.25f);
}
float BattleConstants::getAngRadMax() const {
    return getFloat(constantName("fAngRadMax"), 1.0f);
}
// Read as a full int here and narrowed to a byte by load. The fallbacks of this group run 4, 8,
// 12, 18 and 24, so all of them fit.
std::int32_t BattleConstants::getDrpItmUnlc1() const {
    return getInt(constantName("iDrpItmUnlc1"), 4);
}
std::int32_t BattleConstants::getDrpItmUnlc2() const {
    return getInt(constantName("iDrpItmUnlc2"), 8);
}
std::int32_t BattleConstants::getDrpItmUnlc3() const {
    return getInt(constantName("iDrpItmUnlc3"), 12);
}
std::int32_t BattleConstants::getDrpItmUnlc4() const {
    return getInt(constantName("iDrpItmUnlc4"), 18);
}
std::int32_t BattleConstants::getDrpItmUnlc5() const {
    return getInt(constantName("iDrpItmUnlc5"), 24);
}
std::int32_t BattleConstants::getDrpItmLvAdj() const {
    return getInt(constantName("iDrpItmLvAdj"), 12);
}
float BattleConstants::getBrkFloatTRate() const {
    return getFloat(constantName("fBrkFloatTRate"), 3.0f);
}
float BattleConstants::getBrkSoonClrR() const {
    return getFloat(constantName("fBrkSoonClrR"), 0.2f);
}
float BattleConstants::getBrkSoonClrG() const {
    return getFloat(constantName("fBrkSoonClrG"), 10.0f);
}
float BattleConstants::getBrkSoonClrB() const {
    return getFloat(constantName("fBrkSoonClrB"), 10.0f);
}
float BattleConstants::getBrkSoonVal() const {
    return getFloat(constantName("fBrkSoonVal"), 15.0f);
}
float BattleConstants::getBrkAddMinVal() const {
    return getFloat(constantName("fBrkAddMinVal"), 1.0f);
}
float BattleConstants::getBrkAddMaxVal() const {
    return getFloat(constantName("fBrkAddMaxVal"), 10.0f);
}
float BattleConstants::getBrkBarSclAMin() const {
    return getFloat(constantName("fBrkBarSclAMin"), 0.5f);
}
float BattleConstants::getBrkBarSclAMax() const {
    return getFloat(constantName("fBrkBarSclAMax"), 1.5f);
}
float BattleConstants::getBrkBarAddFade() const {
    return getFloat(constantName("fBrkBarAddFade"), 0.35f);
}
// A single price with no level argument, kept apart from the per-level rows of
// getAbilitySellPrice. Its fallback is 100, while those fall back to 0.
std::int32_t BattleConstants::getAbiSellPasv() const {
    return getInt(constantName("iAbiSellPasv"), 100);
}
// The first row of this pair has no number and the second ends in 2, so each has its own getter
// and neither goes through numbered.
std::int32_t BattleConstants::getAbiLotCoefAbi() const {
    return getInt(constantName("iAbiLotCoefAbi"), 50);
}
std::int32_t BattleConstants::getAbiLotCoefAbi2() const {
    return getInt(constantName("iAbiLotCoefAbi2"), 200);
}
std::int32_t BattleConstants::getElmAttrCrcH() const {
    return getInt(constantName("iElmAttrCrcH"), 10);
}
std::int32_t BattleConstants::getElmAttrCrcD() const {
    return getInt(constantName("iElmAttrCrcD"), 200);
}
std::int32_t BattleConstants::getStEfWeak4Zero() const {
    return getInt(constantName("iStEfWeak4Zero"), 10);
}
std::int32_t BattleConstants::getBtlRdyVoiceFG() const {
    return getInt(constantName("iBtlRdyVoiceFG"), 60);
}
float BattleConstants::getBrkDecEasyRt() const {
    return getFloat(constantName("fBrkDecEasyRt"), 0.5f);
}
float BattleConstants::getBrkPrDecEasyRt() const {
    return getFloat(constantName("fBrkPrDecEasyRt"), 0.5f);
}
// The fallback 999999 survives the trip through float exactly. A sheet value above 16777216 may
// already be rounded, because floats cannot hold every whole number beyond that point.
std::int32_t BattleConstants::getSnsPriceMax() const {
    return getInt(constantName("iSnsPriceMax"), 999999);
}

}  // namespace vireo::db
