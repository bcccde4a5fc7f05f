// The battle constants: the resident sheet "r_bt_const", one named constant a row (its float
// "ffVal" or its text "ssVal"), read by name with a default for a missing row, and the
// process-wide cache that initialize fills from it in table order, with the conversions,
// pairs, arrays and bounds of each constant. Readers take the cache fields without a lock;
// initialize runs on the thread that loads the game data or sets up a battle.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::ds {
// Gives battle code two routes to the same tuning values: a flat struct whose fields are read
// directly, and a small reader object that holds a sheet pointer and looks rows up on request.
// load carries values from the second route into the first, writing shared storage rather than the
// object, so two instances fill the same cache. initialize picks the sheet before it loads, and
// has to succeed before code relies on cache fields. Until then the routes disagree: a numeric
// field reads zero while its getter answers with a default. With no lock on the fields, a fill
// must not overlap readers on other threads.
class Datasheet;
}

namespace vireo::db {

// The numeric members have no initializers, so their starting zeros come from how the object is
// created. Static storage or empty braces give zeros; a plain local declaration leaves them
// indeterminate until each one is assigned.
struct BattleConstantsCache {
    float defFov;
    float camDefHe;
    std::int32_t defQvtVel;
    std::int32_t abStackSize;
    std::int32_t defStartQvtPc;
    float camZhoseiNT;
    float camZhosei;
    float hitBkFlic;
    float hitBlsGUp;
    float hitBlsGDown;
    float hitBlsGMid;
    float hitBlsAirFlic;
    float hitBlsBorderSp;
    float hitBlsMidTime;
    float hitBlsWtStd;
    float hitBlsWtCoefLt;
    float hitBlsWtCoefHv;
    float hitBlsExDamH;
    float hitBlsExDamT;
    float hitBlsExHCoef;
    float hitBlsExTCoef;
    float airAtkHOnGrd;
    float airAtkGUp;
    float airAtkGDown;
    float hitBlwAirFlic;
    float hitBlwGrdFlic;
    float hitBlwBorderSp;
    float hitBlwWtStd;
    float hitBlwWtCoefLt;
    float hitBlwWtCoefHv;
    std::int32_t hitStopDef;
    std::int32_t hitStopAtk;
    float airDeadBlsH;
    float airDeadBlsT;
    std::int32_t stEfUpSpeed;
    std::int32_t stEfEndEnmRec;
    std::int32_t stEfDownSpeed;
    std::int32_t stEfDownOnFail;
    std::int32_t stEfEndModCoef;
    std::int32_t stEfEndEnmCoef;
    std::int32_t stEfEndSucCoef;
    float camArtsTghBdr0;
    float camArtsTghBdr1;
    float camArtsTghBdr2;
    float formAngle0;
    float formAngle1;
    float formLen0;
    float formLen1;
    std::int32_t endWait;
    std::int32_t endWaitShort;
    float camTghUp;
    float camTghDown;
    float camTghUpSp;
    float camTghDownSp;
    float camRtrnAng;
    float camRtrnRotSp;
    float camObsRotSp;
    // These three are fractions held as floats, while getHpGreen, getHpYellow and getHpRed return
    // integers. The two forms are not interchangeable: a fraction such as 0.5 assigned to an
    // integer becomes 0.
    float hpGreen;   // fraction of 1
    float hpYellow;  // fraction of 1
    float hpRed;     // fraction of 1
    std::int32_t dmgHpWait;
    std::int32_t dmgHpSpeed;
    std::int32_t dmgHpWaitEnm;
    std::int32_t dmgHpSpeedEnm;
    std::int32_t pcHpMaxMin;
    std::int32_t pcStatusMin;
    // The name is held inside the struct as a FixedName, whereas getGroundDamDef hands out a bare
    // character pointer. Code that needs the text beyond the sheet's lifetime is better served by
    // a held copy than by a pointer.
    FixedName groundDamDef;
    std::int32_t deathCountDim;
    // Thirteen slots, indexes 0 to 12. The names start with "i" but the values stay floats, so a
    // fractional part survives here; converting one to an integer in a reader would drop it.
    float scoreTable[13];               // "iScBase" .. "iScDiffVal2", all read as floats
    // The row names count from 1 and the array from 0, so border n sits at n - 1: "iScRankBd1" is
    // element 0 and "iScRankBd15" is element 14.
    std::int32_t scoreRankBorders[15];  // "iScRankBd1" .. "iScRankBd15"
    float esGetGpRate;
    float hdGetGpRate;
    float hdItDrRndNumRt;
    float hdItDrPrbRate;
    float hdDvDrRate;
    float deathProbBase;
    std::int32_t keepBonusPc;
    std::int32_t keepBonusZako;
    std::int32_t keepBonusBoss;
    std::int32_t rankBorderSnd;
    std::int32_t camChSizeBd0;
    std::int32_t camChSizeBd1;
    std::int32_t daruIgnoreTime;
    std::int32_t augurPtFinAtk;
    std::int32_t i3TeamBtHp;
    float f3TeamBtHpArg;
    std::int32_t btSmokeTime;
    std::int32_t winVoiceProb;
    float blastLimit;
    std::int32_t btAiStEffExt;
    std::int32_t qvtDefSpd;
    float qvtSubSpdRate;
    std::int32_t qvtSpndWait;
    std::int32_t qvtSpndSpeed;
    std::int32_t qvtSpndModMin;
    std::int32_t qvtSpndMdMinA;
    float drskRateEnm;
    std::int32_t drskTime;
    float drskQvtUseRate;
    float qvtOhBase;
    float qvtOhCoef;
    float qvtOhVel;
    // Stage s sits at s - 1, and this array has two slots where the next two have three. A loop
    // over stages 1 to 3 that shares one index would step past the end here at stage 3, index 2;
    // getBreakStageMaxRate answers 1 for that stage instead.
    float breakStageMaxRates[2];             // stages 1 and 2
    // Stage 1 is element 0 and stage 3 is element 2. The plain array has no fallback, so a stage
    // of 0 must be filtered out before indexing: it would give index -1.
    std::int32_t breakStageHitSlowTimes[3];  // stages 1..3
    float breakStageHitSlowRates[3];         // stages 1..3
    float brkIgnoreTime;
    // These five cutoffs feed getResistanceTier, so its answers depend on the cache being filled.
    // With this field still zero, a resistance of 5 already meets the "at least" test (5 >= 0) and
    // lands in tier 1.
    std::int32_t elmAtrEffWeak0;
    std::int32_t elmAtrEffArm0;
    std::int32_t elmAtrEffArm1;
    std::int32_t elmAtrEffHalf0;
    std::int32_t elmAtrEffHalf1;
    float backDamageRate;
    // Four separate fields in falling order, not an array. dmgPrb0 is followed by enchantSlotNum,
    // so they have to be picked by name and cannot be reached by stepping from dmgPrb0.
    std::int32_t dmgPrb3;
    std::int32_t dmgPrb2;
    std::int32_t dmgPrb1;
    std::int32_t dmgPrb0;
    // The range 1..8 holds for a loaded value. A cache that was never filled has 0 here, which
    // matters to code that divides by the count or uses count - 1 as its last index.
    std::int32_t enchantSlotNum;  // 1..8
    float breakPanelFlash[3];
    std::int32_t stEfIcnActTime;
    float badEctExtRate;
    std::int32_t gpUnit;
    float eEnemyHpRate;
    float hEnemyHpRate;
    float eDamageRate;
    float hDamageRate;
    float brkBarSclMin;
    float brkBarSclMax;
    float brkBarSclAtk;
    float brkBarSclEbl;
    float brkBarSclMinX;
    float brkBarSclMaxX;
    float brkBarSpdMin;
    float brkBarSpdMax;
    float brkBarStySpd;
    float brkBarSclTime;
    float scnDrvEftRate;
    float dZBadEnTimeRt;
    std::int32_t dZGpAdd;
    float dZDovinRate;
    float dZItmDrpRate;
    float dZEnmAtkRate;
    float dZEnmBdEnTmRt;
    std::int32_t dZEnmKeepAdd;
    float dZEnmHpRate;
    float brkAtkDmgRate;
    float brkAtkEctTRate;
    float rareItemAdRate;
    // In this and the next five pairs the index matches the bool taken by the getters, because
    // false converts to 0 and true to 1. A reader holding such a flag can index with it directly.
    std::int32_t abiPtMin[2];      // 0 "Nq", 1 "Hq"
    std::int32_t abiPtMax[2];      // 0 "Nq", 1 "Hq"
    std::int32_t abiPtFix[2];      // 0 "Nq", 1 "Hq"
    std::int32_t abiPtOth[2];      // 0 "Nq", 1 "Hq"
    std::int32_t abiPtBal[2];      // 0 "Nq", 1 "Hq"
    std::int32_t abiRareChain[2];  // 0 "Nq", 1 "Hq"
    std::int32_t abiPowRate;
    std::int32_t abiQvtRate;
    std::int32_t abiChaRate;
    std::int32_t abiBalRate;
    std::int32_t abiRndRate;
    std::int32_t abiDisHqCoef;
    // Valid indexes are 0 to 3. The getter also accepts indexes outside that range and returns end
    // values for them, but the array does not: index 4 gives 65535 through getBaseBreakBorder and
    // reads past the end here.
    std::int32_t baseBreakBorders[4];
    std::int32_t breakPresBorders[4];
    std::int32_t upgradeCntMax;
    // Integer constants come out of a float cell, which holds every whole number exactly only up
    // to 16777216. A limit of 16777217 would arrive as 16777216, so larger limits should be values
    // a float can represent.
    std::int32_t hpMax;
    std::int32_t atkPhyMax;
    std::int32_t atkMagMax;
    std::int32_t hpMaxParam;
    std::int32_t atkPhyMaxParam;
    std::int32_t atkMagMaxParam;
    std::int32_t hpMaxEx;
    std::int32_t atkPhyMaxEx;
    std::int32_t atkMagMaxEx;
    std::int32_t qvtMax;
    std::int32_t qvtSpeedMax;
    std::int32_t trpDamage;
    float brkAddClrR;
    float brkAddClrG;
    float brkAddClrB;
    float angBsMvSpIlvi;
    float angBsMvSpInv;
    float angBsMvSpYIlvi;
    float angBsMvSpYInv;
    float angRotAcc;  // radians
    float angRotMax;  // radians
    float angRotDec;  // radians
    float angRad;
    float angRadAcc;
    float angRadMax;
    // These six fields are single bytes, although their getters return 32-bit integers. A plain
    // conversion to this type keeps the low eight bits, so 300 would become 44 and -1 would become
    // 255; table values need to stay within 0 to 255.
    std::uint8_t drpItmUnlc1;
    std::uint8_t drpItmUnlc2;
    std::uint8_t drpItmUnlc3;
    std::uint8_t drpItmUnlc4;
    std::uint8_t drpItmUnlc5;
    std::uint8_t drpItmLvAdj;
    float brkFloatTRate;
    float brkSoonClrR;
    float brkSoonClrG;
    float brkSoonClrB;
    float brkSoonVal;
    float brkAddMinVal;
    float brkAddMaxVal;
    float brkBarSclAMin;
    float brkBarSclAMax;
    float brkBarAddFade;
    // Names and costs are parallel arrays of five: element i of one belongs to element i of the
    // other, so reordering or resizing has to be done to both.
    FixedName easyGpAbilityNames[5];
    std::int32_t easyGpAbilityCosts[5];
    std::int32_t abiSellPasv;
    // The first level with a price is 2, so level L sits at L - 2: level 2 is element 0 and level
    // 10 is element 8. Level 1 has no slot and would give index -1.
    std::int32_t abilitySellPrices[9];     // levels 2..10
    std::int32_t abilityCompPrices[9];     // levels 2..10
    // This array starts one level later than the two price arrays above, so level L sits at L - 3.
    // Level 5 is element 2 here but element 3 there, and an index computed for one must not be
    // reused for the other.
    std::int32_t abilityLevelUpPrices[8];  // levels 3..10
    // Numbered from 1 in the table, so coefficient 1 is element 0 and coefficient 2 is element 1.
    std::int32_t abilityLotPowerCoefs[2];  // 1..2
    std::int32_t abiLotCoefAbi;
    std::int32_t abiLotCoefAbi2;
    std::int32_t elmAttrCrcH;
    std::int32_t elmAttrCrcD;
    std::int32_t stEfWeak4Zero;
    std::int32_t btlRdyVoiceFG;
    float brkDecEasyRt;
    float brkPrDecEasyRt;
    std::int32_t snsPriceMax;
};

// The process-wide cache: zero until the first initialize that finds the sheet.
BattleConstantsCache& battleConstantsCache();

// Resistance tier of a resistance value in percent, by the cached element-attribute
// constants: 0 gives 4, negative 5, at least "iElmAtrEffWeak0" 1, within the "Arm" bounds 3,
// within the "Half" bounds 2, else 0.
std::int32_t getResistanceTier(std::int32_t value);

// An instance carries one sheet pointer and no values of its own. No destructor is declared, so
// destroying an instance does not release the sheet, and a copy refers to the same one. The
// getters are const, while load and initialize are not, although load's results go to the shared
// cache.
class BattleConstants {
public:
    // Reads the resident sheet as it is loaded now (defaults while it is not).
    BattleConstants();

    // The row's "ffVal", or def when the row (or the sheet) is missing.
    float getFloat(const FixedName& name, float def) const;
    // getFloat truncated toward zero; NaN reads 0 and values outside the int range clamp to it.
    std::int32_t getInt(const FixedName& name, std::int32_t def) const;
    // The row's "ssVal"; "" (with a report) when the row or the sheet is missing.
    const char* getText(const FixedName& name) const;

    // getInt of "iAugurOpenPt1" .. "iAugurOpenPt6" with the given fallback; any other index gives 0.
    std::int32_t getAugurOpenPoint(std::int32_t index, std::int32_t fallback = 0) const;

    // Fills the cache from the sheet, row by row in table order.
    void load();
    // Takes resident sheet 1 and loads; 0 (cache kept) when the sheet is missing, else 1.
    std::int32_t initialize();

    // One getter per constant, with the table's default.
    float getDefFov() const;
    float getCamDefHe() const;
    // Integer getters follow the getInt rule of cutting toward zero, not rounding: a cell of 2.9
    // reads as 2 and one of -2.9 as -2.
    std::int32_t getDefQvtVel() const;
    std::int32_t getAbStackSize() const;
    std::int32_t getDefStartQvtPc() const;
    float getCamZhoseiNT() const;
    float getCamZhosei() const;
    float getHitBkFlic() const;
    float getHitBlsGUp() const;
    float getHitBlsGDown() const;
    float getHitBlsGMid() const;
    float getHitBlsAirFlic() const;
    float getHitBlsBorderSp() const;
    float getHitBlsMidTime() const;
    float getHitBlsWtStd() const;
    float getHitBlsWtCoefLt() const;
    float getHitBlsWtCoefHv() const;
    float getHitBlsExDamH() const;
    float getHitBlsExDamT() const;
    float getHitBlsExHCoef() const;
    float getHitBlsExTCoef() const;
    float getAirAtkHOnGrd() const;
    float getAirAtkGUp() const;
    float getAirAtkGDown() const;
    float getHitBlwAirFlic() const;
    float getHitBlwGrdFlic() const;
    float getHitBlwBorderSp() const;
    float getHitBlwWtStd() const;
    float getHitBlwWtCoefLt() const;
    float getHitBlwWtCoefHv() const;
    std::int32_t getHitStopDef() const;
    std::int32_t getHitStopAtk() const;
    float getAirDeadBlsH() const;
    float getAirDeadBlsT() const;
    std::int32_t getStEfUpSpeed() const;
    std::int32_t getStEfEndEnmRec() const;
    std::int32_t getStEfDownSpeed() const;
    std::int32_t getStEfDownOnFail() const;
    std::int32_t getStEfEndModCoef() const;
    std::int32_t getStEfEndEnmCoef() const;
    std::int32_t getStEfEndSucCoef() const;
    float getCamArtsTghBdr0() const;
    float getCamArtsTghBdr1() const;
    float getCamArtsTghBdr2() const;
    float getFormAngle0() const;
    float getFormAngle1() const;
    float getFormLen0() const;
    float getFormLen1() const;
    std::int32_t getEndWait() const;
    std::int32_t getEndWaitShort() const;
    float getCamTghUp() const;
    float getCamTghDown() const;
    float getCamTghUpSp() const;
    float getCamTghDownSp() const;
    float getCamRtrnAng() const;
    float getCamRtrnRotSp() const;
    float getCamObsRotSp() const;
    std::int32_t getHpGreen() const;
    std::int32_t getHpYellow() const;
    std::int32_t getHpRed() const;
    std::int32_t getDmgHpWait() const;
    std::int32_t getDmgHpSpeed() const;
    std::int32_t getDmgHpWaitEnm() const;
    std::int32_t getDmgHpSpeedEnm() const;
    std::int32_t getPcHpMaxMin() const;
    std::int32_t getPcStatusMin() const;
    // The caller receives a pointer and no ownership, so it must not free it. A missing row shows
    // up as an empty string, so test the first character rather than comparing with null.
    const char* getGroundDamDef() const;
    std::int32_t getDeathCountDim() const;
    float getEsGetGpRate() const;
    float getHdGetGpRate() const;
    float getHdItDrRndNumRt() const;
    float getHdItDrPrbRate() const;
    float getHdDvDrRate() const;
    float getDeathProbBase() const;
    std::int32_t getKeepBonusPc() const;
    std::int32_t getKeepBonusZako() const;
    std::int32_t getKeepBonusBoss() const;
    std::int32_t getRankBorderSnd() const;
    std::int32_t getCamChSizeBd0() const;
    std::int32_t getCamChSizeBd1() const;
    std::int32_t getDaruIgnoreTime() const;
    std::int32_t getAugurPtFinAtk() const;
    std::int32_t getI3TeamBtHp() const;
    float getF3TeamBtHpArg() const;
    std::int32_t getBtSmokeTime() const;
    std::int32_t getWinVoiceProb() const;
    float getBlastLimit() const;
    std::int32_t getBtAiStEffExt() const;
    std::int32_t getQvtDefSpd() const;
    float getQvtSubSpdRate() const;
    std::int32_t getQvtSpndWait() const;
    std::int32_t getQvtSpndSpeed() const;
    std::int32_t getQvtSpndModMin() const;
    std::int32_t getQvtSpndMdMinA() const;
    float getDrskRateEnm() const;
    std::int32_t getDrskTime() const;
    float getDrskQvtUseRate() const;
    float getQvtOhBase() const;
    float getQvtOhCoef() const;
    float getQvtOhVel() const;
    float getBrkIgnoreTime() const;
    std::int32_t getElmAtrEffWeak0() const;
    std::int32_t getElmAtrEffArm0() const;
    std::int32_t getElmAtrEffArm1() const;
    std::int32_t getElmAtrEffHalf0() const;
    std::int32_t getElmAtrEffHalf1() const;
    float getBackDamageRate() const;
    std::int32_t getDmgPrb3() const;
    std::int32_t getDmgPrb2() const;
    std::int32_t getDmgPrb1() const;
    std::int32_t getDmgPrb0() const;
    std::int32_t getEnchantSlotNum() const;
    std::int32_t getStEfIcnActTime() const;
    float getBadEctExtRate() const;
    std::int32_t getGpUnit() const;
    float getEEnemyHpRate() const;
    float getHEnemyHpRate() const;
    float getEDamageRate() const;
    float getHDamageRate() const;
    float getBrkBarSclMin() const;
    float getBrkBarSclMax() const;
    float getBrkBarSclAtk() const;
    float getBrkBarSclEbl() const;
    float getBrkBarSclMinX() const;
    float getBrkBarSclMaxX() const;
    float getBrkBarSpdMin() const;
    float getBrkBarSpdMax() const;
    float getBrkBarStySpd() const;
    float getBrkBarSclTime() const;
    float getScnDrvEftRate() const;
    float getDZBadEnTimeRt() const;
    std::int32_t getDZGpAdd() const;
    float getDZDovinRate() const;
    float getDZItmDrpRate() const;
    float getDZEnmAtkRate() const;
    float getDZEnmBdEnTmRt() const;
    std::int32_t getDZEnmKeepAdd() const;
    float getDZEnmHpRate() const;
    float getBrkAtkDmgRate() const;
    float getBrkAtkEctTRate() const;
    float getRareItemAdRate() const;
    std::int32_t getAbiPowRate() const;
    std::int32_t getAbiQvtRate() const;
    std::int32_t getAbiChaRate() const;
    std::int32_t getAbiBalRate() const;
    std::int32_t getAbiRndRate() const;
    std::int32_t getAbiDisHqCoef() const;
    std::int32_t getUpgradeCntMax() const;
    std::int32_t getHpMax() const;
    std::int32_t getAtkPhyMax() const;
    std::int32_t getAtkMagMax() const;
    std::int32_t getHpMaxParam() const;
    std::int32_t getAtkPhyMaxParam() const;
    std::int32_t getAtkMagMaxParam() const;
    std::int32_t getHpMaxEx() const;
    std::int32_t getAtkPhyMaxEx() const;
    std::int32_t getAtkMagMaxEx() const;
    std::int32_t getQvtMax() const;
    std::int32_t getQvtSpeedMax() const;
    std::int32_t getTrpDamage() const;
    float getBrkAddClrR() const;
    float getBrkAddClrG() const;
    float getBrkAddClrB() const;
    float getAngBsMvSpIlvi() const;
    float getAngBsMvSpInv() const;
    float getAngBsMvSpYIlvi() const;
    float getAngBsMvSpYInv() const;
    float getAngRotAcc() const;
    float getAngRotMax() const;
    float getAngRotDec() const;
    float getAngRad() const;
    float getAngRadAcc() const;
    float getAngRadMax() const;
    std::int32_t getDrpItmUnlc1() const;
    std::int32_t getDrpItmUnlc2() const;
    std::int32_t getDrpItmUnlc3() const;
    std::int32_t getDrpItmUnlc4() const;
    std::int32_t getDrpItmUnlc5() const;
    std::int32_t getDrpItmLvAdj() const;
    float getBrkFloatTRate() const;
    float getBrkSoonClrR() const;
    float getBrkSoonClrG() const;
    float getBrkSoonClrB() const;
    float getBrkSoonVal() const;
    float getBrkAddMinVal() const;
    float getBrkAddMaxVal() const;
    float getBrkBarSclAMin() const;
    float getBrkBarSclAMax() const;
    float getBrkBarAddFade() const;
    std::int32_t getAbiSellPasv() const;
    std::int32_t getAbiLotCoefAbi() const;
    std::int32_t getAbiLotCoefAbi2() const;
    std::int32_t getElmAttrCrcH() const;
    std::int32_t getElmAttrCrcD() const;
    std::int32_t getStEfWeak4Zero() const;
    std::int32_t getBtlRdyVoiceFG() const;
    float getBrkDecEasyRt() const;
    float getBrkPrDecEasyRt() const;
    std::int32_t getSnsPriceMax() const;
    // The index is zero-based, unlike the stage, level and number arguments further down. Only 0
    // to 12 name a constant, and no fallback is stated for other values, so callers should stay in
    // that range.
    float getScoreTable(std::int32_t index) const;                    // 0..12
    std::int32_t getScoreRankBorder(std::int32_t index) const;        // 0..14
    // Takes the stage itself, not an array index: stage 1 corresponds to breakStageMaxRates[0].
    // Stage 3 falls under "others" and gives 1, although the two hit-slow getters below have a
    // constant for it.
    float getBreakStageMaxRate(std::int32_t stage) const;             // stages 1..2; others 1
    std::int32_t getBreakStageHitSlowTime(std::int32_t stage) const;  // stages 1..3; others 200
    float getBreakStageHitSlowRate(std::int32_t stage) const;         // stages 1..3; others 0.1
    float getBreakPanelFlash(std::int32_t index) const;               // 0..2; others 100
    // The flag chooses between the two rows of a pair, true for "Hq" and false for "Nq". An
    // integer argument converts silently, with any nonzero number counting as true, so 2 selects
    // "Hq" rather than being rejected.
    std::int32_t getAbiPtMin(bool hq) const;
    std::int32_t getAbiPtMax(bool hq) const;
    std::int32_t getAbiPtFix(bool hq) const;
    std::int32_t getAbiPtOth(bool hq) const;
    std::int32_t getAbiPtBal(bool hq) const;
    std::int32_t getAbiRareChain(bool hq) const;
    // 0..3; a negative index gives 0 and one above 3 gives 65535, without reading the sheet.
    std::int32_t getBaseBreakBorder(std::int32_t index) const;
    // The out-of-range answers let a caller treat four borders as five bands without special
    // cases. Band i runs from border i - 1 to border i: band 0 starts at index -1, which gives 0,
    // and band 4 ends at index 4, which gives 65535.
    std::int32_t getBreakPresBorder(std::int32_t index) const;       // as getBaseBreakBorder
    // Use the same index for the name and the cost, since slot i of each describes one ability. An
    // empty name can mean that the row is missing, so check it before using it as a key.
    const char* getEasyGpAbilityName(std::int32_t index) const;      // 0..4
    std::int32_t getEasyGpAbilityCost(std::int32_t index) const;     // 0..4
    // Takes the level directly; the matching cache slot is level - 2, so level 10 corresponds to
    // abilitySellPrices[8].
    std::int32_t getAbilitySellPrice(std::int32_t level) const;      // 2..10
    std::int32_t getAbilityCompPrice(std::int32_t level) const;      // 2..10
    // The lowest level here is 3, not 2 as in the two price getters above, so a loop shared by the
    // three has to treat level 2 separately.
    std::int32_t getAbilityLevelUpPrice(std::int32_t level) const;   // 3..10
    std::int32_t getAbilityLotPowerCoef(std::int32_t number) const;  // 1..2
private:
    // A plain pointer that does not keep the sheet loaded, so the sheet has to outlive reads made
    // through this object. Null stands for a missing sheet, the case in which lookups fall back to
    // their defaults. An object kept across a reload needs initialize again to pick up the new
    // sheet.
    const ds::Datasheet* sheet_ = nullptr;
};

// The 16-byte name of a constant literal (at most 15 characters).
inline FixedName constantName(const char* text) {
    // The limit is 15 because the sixteenth byte is needed for the terminator. "iElmAtrEffWeak0"
    // is exactly 15 characters and just fits; one more character could not be held in full, so
    // count before adding a constant.
    return FixedName::fromText(text);
}

}  // namespace vireo::db
