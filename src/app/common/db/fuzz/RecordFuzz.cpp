// libFuzzer entry over the info records. Input: byte 0 picks a sheet the database serves,
// the rest is its kvq package, mapped under that sheet's registered schema. For battle
// scenes the rest is a 32-bit little-endian length, the scene sheet of that length, and a
// placement sheet mapped as "btsc00001" (the sheet a scene row without names uses). Every row of a
// mapped sheet is bound by name into its info kind (damage sources also by row number) and
// every accessor is called over its whole index range: each read must stay inside the row
// and the sheet's texts. The sheet reader's own checks are its own fuzz target's business.
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/battle/DatabaseBattleAggressive.h>
#include <app/common/db/battle/DatabaseBattleCameraArts.h>
#include <app/common/db/battle/DatabaseBattleCharaSpec.h>
#include <app/common/db/battle/DatabaseBattleDailyAdjust.h>
#include <app/common/db/battle/DatabaseBattleDamageSource.h>
#include <app/common/db/battle/DatabaseBattleScene.h>
#include <app/common/db/battle/DatabaseBattleState.h>
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseDatasheetInfo.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/party/DatabasePartyLookup.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <app/common/db/resident/DatabaseStart.h>
#include <app/common/ds/DatasheetRegistry.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {
using namespace vireo;
using namespace vireo::db;

// Takes in a value from nearly each accessor call, so the reads count as used. It is unsigned and
// wraps without harm. Some calls below also derive an argument from it, such as a row number or a
// system index, so those arguments vary with the data read so far. It is not cleared between
// inputs.
std::uint32_t sum = 0;

// Expects a bound record; the driver checks isBound() first. Texts are walked to their terminator
// with strlen, which makes a text that runs out of the sheet show up as a bad read. Names add
// their first character and numbers are cast to unsigned, so adding them cannot overflow a signed
// value.
void touchDamageSource(const BattleDamageSourceInfo& info) {
    sum += std::strlen(info.getHitReactArg3());
    sum += std::strlen(info.getHitGenerate());
    sum += info.getMultiHitUpgrade().chars[0];
    sum += info.getBindCharaSpec().chars[0];
    sum += std::strlen(info.getScriptId());
    sum += info.getProgramId().chars[0];
    sum += info.getGuardDamageSource0().chars[0];
    sum += info.getGuardDamageSource1().chars[0];
    sum += std::uint32_t(info.getType());
    sum += std::uint32_t(info.getExType());
    sum += std::uint32_t(info.getStatusDependCoef());
    sum += std::uint32_t(info.getPower());
    sum += std::uint32_t(info.getPowType());
    sum += std::uint32_t(info.getPowMod());
    sum += std::uint32_t(info.getAddEffKind());
    sum += std::uint32_t(info.isSpLimitOver());
    sum += std::uint32_t(info.isHitByExEff());
    sum += std::uint32_t(info.isDependExEff0());
    sum += std::uint32_t(info.isAbleDg());
    sum += std::uint32_t(info.isAbleCt());
    sum += std::uint32_t(info.isNoDamPop());
    sum += std::uint32_t(info.isNoOwDamPop());
    sum += std::uint32_t(info.isHitEnemy());
    sum += std::uint32_t(info.isHitFriend());
    sum += std::uint32_t(info.isHitSelf());
    sum += std::uint32_t(info.isHitNonTarget());
    sum += std::uint32_t(info.isHitBG());
    sum += std::uint32_t(info.isHitDeadTg());
    sum += std::uint32_t(info.isNoHitAliveTg());
    sum += std::uint32_t(info.isNoHitTarget());
    sum += std::uint32_t(info.isSustainEndHit());
    sum += std::uint32_t(info.isClearOnClack());
    sum += std::uint32_t(info.getRsvFlag0());
    sum += std::uint32_t(info.getRsvFlag1());
    sum += std::uint32_t(info.getRsvFlag3());
    sum += std::uint32_t(info.getRsvFlag4());
    sum += std::uint32_t(info.getRsvFlag5());
    sum += std::uint32_t(info.getRsvFlag7());
    sum += std::uint32_t(info.getRsvFlag10());
    sum += std::uint32_t(info.isEncPowUp());
    sum += std::uint32_t(info.getTargetKindEx());
    sum += std::uint32_t(info.getNumGen());
    sum += std::uint32_t(info.getCrackVal());
    sum += std::uint32_t(info.getHitReaction());
    // Floats are compared with zero instead of being cast. A value from the input may be negative,
    // huge or not a number, and converting such a float to an unsigned integer is undefined, while
    // the comparison is defined for all of them.
    sum += std::uint32_t(info.getHitReactParam() != 0.0f);
    sum += std::uint32_t(info.getAirHitHeight() != 0.0f);
    sum += std::uint32_t(info.getAirHitTime() != 0.0f);
    sum += std::uint32_t(info.getDamDirCalc());
    sum += std::uint32_t(info.getDamPosCalc());
    sum += std::uint32_t(info.getSustainFrame());
    sum += std::uint32_t(info.getDelay());
    sum += std::uint32_t(info.getMultiHitType());
    sum += std::uint32_t(info.getMultiHitInterval());
    sum += std::uint32_t(info.getMultiHitLimit());
    sum += std::uint32_t(info.getMultiHitUpgradeCount());
    sum += std::uint32_t(info.isMultiHitCount());
    sum += std::uint32_t(info.isMultiHitUgCount());
    sum += std::uint32_t(info.isMultiHitUgCtExGuard());
    sum += std::uint32_t(info.isDependFlag());
    sum += std::uint32_t(info.getSpFxRaceNo());
    sum += std::uint32_t(info.getHitObstacleForm());
    sum += std::uint32_t(info.getOfsOriginPos());
    sum += std::uint32_t(info.getPartChar());
    sum += std::uint32_t(info.getDependElemId());
    sum += std::uint32_t(info.getTgElemId());
    sum += std::uint32_t(info.getControlType());
    sum += std::uint32_t(info.isBndEffSelfTg());
    sum += std::uint32_t(info.isGdDamInv());
    sum += std::uint32_t(info.getGHitBorder() != 0.0f);
    sum += std::uint32_t(info.getBaseBreakValue() != 0.0f);
    sum += std::uint32_t(info.getBreakDecValue() != 0.0f);
    // The bounds in these loops are inclusive and name the last index of the column group: 0 to 2
    // covers three reaction arguments, 0 to 7 covers eight effects. A group that grows needs its
    // bound raised here, or the new columns go unread.
    for (std::int32_t i = 0; i <= 2; ++i) sum += std::uint32_t(info.getHitReactArg(i) != 0.0f);
    for (std::int32_t i = 0; i <= 1; ++i) sum += std::uint32_t(info.getScArg(i));
    for (std::int32_t i = 0; i <= 7; ++i) sum += std::uint32_t(info.getScriptArg(i));
    for (std::int32_t i = 0; i <= 7; ++i) sum += std::uint32_t(info.getProgramArg(i));
    for (std::int32_t i = 0; i <= 7; ++i) sum += std::uint32_t(info.getElemAttr(i));
    for (std::int32_t i = 0; i <= 7; ++i) sum += std::uint32_t(info.getExEff(i));
    for (std::int32_t i = 0; i <= 7; ++i) sum += std::uint32_t(info.getExEffPow(i));
    for (std::int32_t i = 0; i <= 7; ++i) sum += std::uint32_t(info.getExEffTime(i));
    for (std::int32_t i = 0; i <= 7; ++i) sum += std::uint32_t(info.getExEffCoef(i));
    for (std::int32_t i = 0; i <= 7; ++i) sum += info.getExEffStMod(i).chars[0];
    for (std::int32_t i = 0; i <= 4; ++i) sum += std::uint32_t(info.getBreakAttribute(i));
    // One request is reused for the six effect indexes, so a field that a call leaves alone keeps
    // the value from the index before. Its contents are not added to the sum; the calls are made
    // for the reads they do.
    BattleDamageSourceEffectRequest request{};
    for (std::int32_t i = 0; i < 6; ++i) info.getEffectData(&request, i);
    // These two getters answer through a pointer, and their results are not used afterwards.
    std::int32_t rand = 0;
    std::uint32_t blood = 0;
    info.getRand(&rand);
    info.getBloodDamageCoef(&blood);
    sum += std::uint32_t(info.getGroundHitEffectTimeMs()) + info.isSpecialLabel() +
           std::uint32_t(info.getRowId());
    // One component of each vector is enough to use the result, since the getter returns the
    // vector as a whole.
    sum +=
        std::uint32_t(info.getObstacleSize().x != 0.0f) + std::uint32_t(info.getObstacleOffset().z != 0.0f);
}

// Follows the pattern of touchDamageSource: the record must be bound, texts are measured, floats
// are compared with zero and indexed columns are read up to an inclusive last index. The grouped
// calls at the end cover accessors that combine or derive values, which the plain column reads
// above do not reach.
void touchAbility(const BattleAbilityInfo& info) {
    sum += info.getInfoTextId().chars[0];
    sum += std::uint32_t(info.getDistanceMin() != 0.0f);
    sum += std::uint32_t(info.getDistanceMax() != 0.0f);
    sum += std::uint32_t(info.getMaxJumpHeight() != 0.0f);
    sum += std::uint32_t(info.getYDistanceMin() != 0.0f);
    sum += std::uint32_t(info.getYDistanceMax() != 0.0f);
    sum += std::strlen(info.getRtDamageSource());
    sum += std::strlen(info.getRefDamageSource());
    sum += std::strlen(info.getSlamDamageSource());
    sum += std::uint32_t(info.isOverKill());
    sum += std::uint32_t(info.getMenuCategory());
    sum += std::uint32_t(info.getArtsNameHideKind());
    sum += std::uint32_t(info.getMenuSortNumber());
    sum += std::uint32_t(info.getKind());
    sum += std::uint32_t(info.getUpAbilityKind());
    sum += std::uint32_t(info.isQvtOverHeat());
    sum += std::uint32_t(info.getLevel());
    sum += std::uint32_t(info.getAbilityType());
    sum += std::uint32_t(info.isNoDespel());
    sum += std::uint32_t(info.isTargetPain());
    sum += std::uint32_t(info.getAtRandom());
    sum += std::uint32_t(info.isTargetFoge());
    sum += std::uint32_t(info.isNoBackStep());
    sum += std::uint32_t(info.isAIWander());
    sum += std::uint32_t(info.getTechBonusRate());
    sum += std::uint32_t(info.getKeepValue());
    sum += std::uint32_t(info.getTargetElemId());
    sum += std::uint32_t(info.getExecAngle());
    sum += std::uint32_t(info.getReplaceFinishExecCount());
    sum += std::uint32_t(info.getActSelType());
    sum += std::uint32_t(info.getShortCutNumber());
    for (std::int32_t i = 0; i <= 1; ++i) sum += std::uint32_t(info.getArgInt(i));
    for (std::int32_t i = 0; i <= 1; ++i) sum += info.getArgString(i).chars[0];
    // A bound of 0 means a single column. The loop form is kept the same as for the wider groups,
    // so a second column would need nothing but a new bound.
    for (std::int32_t i = 0; i <= 0; ++i) sum += info.getAutoStatusEffect(i).chars[0];
    for (std::int32_t i = 0; i <= 0; ++i) sum += std::uint32_t(info.hasAutoStatusEffectEnd(i));
    for (std::int32_t i = 0; i <= 3; ++i) sum += info.getReplaceAbility(i).chars[0];
    for (std::int32_t i = 0; i <= 3; ++i) sum += info.getActionId(i).chars[0];
    for (std::int32_t i = 0; i <= 3; ++i) sum += info.getCamArtsSequence(i).chars[0];
    for (std::int32_t i = 0; i <= 3; ++i) sum += info.readRedirectAbility(i).chars[0];
    for (std::int32_t i = 0; i <= 3; ++i) sum += info.readRedirectTo(i).chars[0];
    for (std::int32_t i = 0; i <= 7; ++i) sum += std::uint32_t(info.getFlag(i));
    for (std::int32_t i = 0; i <= 2; ++i) sum += std::uint32_t(info.getReplaceCategory(i));
    BattleAbilityScript script{};
    // Three entries match the indexes 0 to 2 read one by one above. getReplaceCategories gets just
    // the array address and no length, so this size must hold as many values as it writes.
    std::uint32_t categories[3];
    info.getReplaceCategories(categories);
    // The script is filled through a pointer and just the returned flag is added. Index 3 is the
    // last of the four replacement abilities read above.
    sum += info.getScript(&script) + std::uint32_t(info.getAutoStatusEffectTimeMs(0)) +
           info.hasReplaceAbility(3);
    sum += std::uint32_t(info.getArtsNameTimeMs() + info.getTechInputTimeMs()) + info.getSoundKind();
    sum += info.getYRangeCheckType() + info.getCamArtsSelType() + std::uint32_t(info.getQvtStayCount());
    sum += std::uint32_t(info.getQvtCount(5) + info.getAttackQvtCount(3, 4) + info.getCost() +
                         info.getCostInGpUnits());
    sum += std::uint32_t(info.getUseClass()) + info.isFixedCostAttack() + info.isKind22To27() +
           info.isKind15To21();
    sum += info.hasQvtStay() + info.isAblType3();
}

// Reads one bound character record: first the plain columns, then the five break groups, then the
// drops, effects, abilities, parts and resistances that are reached through an index or an out
// parameter. The driver calls it only when assign() succeeded.
void touchCharaSpec(const BattleCharaSpecInfo& info) {
    sum += info.getNameStrResId().chars[0];
    sum += info.getWandIdAg().chars[0];
    sum += info.getAiSheetName().chars[0];
    sum += std::strlen(info.getScriptId());
    sum += std::strlen(info.getBrkDefState());
    sum += std::uint32_t(info.getPcKind());
    sum += std::uint32_t(info.getRank());
    sum += std::uint32_t(info.getMaxHp());
    sum += std::uint32_t(info.getMaxQvt());
    sum += std::uint32_t(info.getAiArg());
    sum += std::uint32_t(info.getStatusStr());
    sum += std::uint32_t(info.getStatusMgk());
    sum += std::uint32_t(info.getStEfEndRecSpd());
    sum += std::uint32_t(info.getKeepVal());
    sum += std::uint32_t(info.getQvtInit());
    sum += std::uint32_t(info.getQvtInitRnd());
    sum += std::uint32_t(info.getBrkLimitVal());
    sum += std::uint32_t(info.isDailyAdjust());
    sum += std::uint32_t(info.isNoBlast());
    sum += std::uint32_t(info.isNoSlam());
    sum += std::uint32_t(info.isNoHide());
    sum += std::uint32_t(info.isFixPos());
    sum += std::uint32_t(info.isNoRdrToPa());
    sum += std::uint32_t(info.isCamBigEnemy());
    sum += std::uint32_t(info.isNoInitPart());
    sum += std::uint32_t(info.isDropField());
    sum += std::uint32_t(info.getFlagRsv0());
    sum += std::uint32_t(info.getFlagRsv2());
    sum += std::uint32_t(info.getFlagRsv3());
    sum += std::uint32_t(info.getFlagRsv4());
    sum += std::uint32_t(info.getFlagRsv5());
    sum += std::uint32_t(info.getFlagRsv8());
    sum += std::uint32_t(info.getCamLimRotDeg());
    sum += std::uint32_t(info.getPartCharKind());
    sum += std::uint32_t(info.getTgElemId0());
    sum += std::uint32_t(info.getNameElemId());
    sum += std::uint32_t(info.getElemIdRsv0());
    sum += std::uint32_t(info.getElemIdRsv1());
    sum += std::uint32_t(info.getDropDovin());
    sum += std::uint32_t(info.getReserve3());
    sum += std::uint32_t(info.getGainLp());
    sum += std::uint32_t(info.getReserve4());
    sum += std::uint32_t(info.getBrkDecMax());
    sum += std::uint32_t(info.getBekDecSpd());
    sum += std::uint32_t(info.getDmgDecVal());
    sum += std::uint32_t(info.getFReserve0() != 0.0f);
    // The getBrk columns come in five parallel groups, so these loops share the range 0 to 4.
    // getBrkLimitVal also exists without an index and is read as a separate value above.
    for (std::int32_t i = 0; i <= 4; ++i) sum += std::strlen(info.getBrkState(i));
    for (std::int32_t i = 0; i <= 4; ++i) sum += std::uint32_t(info.getBrkLoopTime(i) != 0.0f);
    for (std::int32_t i = 0; i <= 4; ++i) sum += std::uint32_t(info.getBrkDecVal(i) != 0.0f);
    for (std::int32_t i = 0; i <= 4; ++i) sum += std::uint32_t(info.getBrkCoolTime(i) != 0.0f);
    for (std::int32_t i = 0; i <= 4; ++i) sum += std::uint32_t(info.getBrkGrgTime(i) != 0.0f);
    for (std::int32_t i = 0; i <= 4; ++i) sum += std::uint32_t(info.getBrkLimitVal(i));
    for (std::int32_t i = 0; i <= 4; ++i) sum += std::uint32_t(info.getBrkPriority(i));
    for (std::int32_t i = 0; i <= 4; ++i) sum += std::uint32_t(info.getBrkAddVal(i));
    for (std::int32_t i = 0; i <= 4; ++i) sum += std::uint32_t(info.getBrkLimitCnt(i));
    for (std::int32_t i = 0; i <= 4; ++i) sum += std::uint32_t(info.getBrkExecLimitCnt(i));
    for (std::int32_t i = 0; i <= 4; ++i) sum += std::uint32_t(info.getBrkGrgType(i));
    for (std::int32_t i = 0; i <= 4; ++i) sum += std::uint32_t(info.getBrkExecAttr(i));
    for (std::int32_t i = 0; i <= 4; ++i) sum += std::uint32_t(info.getBrkActTiming(i));
    for (std::int32_t i = 0; i <= 4; ++i) sum += std::uint32_t(info.getBrkEnableKind(i));
    for (std::int32_t i = 0; i <= 4; ++i) sum += std::uint32_t(info.getBrkReplaceAct(i));
    for (std::int32_t i = 0; i <= 4; ++i) sum += std::uint32_t(info.getBrkReplaceFinish(i));
    for (std::int32_t i = 0; i <= 4; ++i) sum += std::uint32_t(info.getBrkActionKind(i));
    for (std::int32_t i = 0; i <= 4; ++i) sum += std::uint32_t(info.getBrkTextIndex(i));
    for (std::int32_t i = 0; i <= 4; ++i) sum += std::uint32_t(info.getBrkChrProp(i));
    for (std::int32_t i = 0; i <= 4; ++i) sum += std::uint32_t(info.getBrkAccIdx(i));
    for (std::int32_t i = 0; i <= 4; ++i) sum += std::uint32_t(info.getBrkEnbFly(i));
    for (std::int32_t i = 0; i <= 4; ++i) sum += std::uint32_t(info.getBrkValReset(i));
    FixedName name{};
    for (std::int32_t i = 0; i < 5; ++i) {
        sum += std::uint32_t(info.getPropertyNumber(i) + info.getPropertyInfo(i).getNumber());
        info.getPropertyInfoName(i, &name);
        // Drop and condition are declared inside the loop and zeroed on each pass. When a lookup
        // writes nothing, the pass adds 0 instead of the previous index's count or kind.
        BattleCharaSpecDrop drop{};
        BattleCharaSpecDropCondition condition{};
        info.getDrop(i, &drop);
        info.getDropCondition(i, &condition);
        sum += drop.count + condition.kind;
    }
    for (std::int32_t i = 0; i < 2; ++i) {
        // The effect is zeroed for the same reason as the drops: its position is added without
        // looking at whether getEffect found one.
        BattleCharaSpecEffect effect{};
        info.getEffect(i, &effect);
        sum += effect.position + std::uint32_t(info.getAiParam(i));
    }
    // The cast to an 8-bit unsigned type keeps a character from being sign-extended. Where char is
    // signed, byte 0x82 would otherwise be added as 4294967170; with the cast it adds 130.
    for (std::int32_t i = 0; i < 32; ++i) sum += std::uint8_t(info.getAbilityName(i).chars[0]);
    for (std::int32_t i = 0; i < 8; ++i) {
        sum += std::uint8_t(info.getPartCharSpecName(i).chars[0]);
        sum += std::uint32_t(info.getElementResistance(i) + info.getElementResistanceTier(i));
    }
    // The ids start at -1, so both lookups are also asked for a negative id and have to cope with
    // it. The same id goes to the status resistance and to the parameter, although the two need
    // not have the same range.
    for (std::int32_t id = -1; id <= 110; ++id)
        sum += std::uint32_t(info.getStatusResistance(id) + info.getParameter(id));
    // getNameOrLabel gives one name whichever source it came from, so a single call covers the
    // choice for this record.
    sum += std::uint8_t(info.getNameOrLabel().chars[0]) + std::uint32_t(info.getAtkLen() > 0.0f);
}

// Reads one bound camera cut. The columns fall into an eye part, an interest part with two
// entries, and angle and roll parts with one entry, which is why the inclusive bounds below differ
// from group to group.
void touchCameraArts(const BattleCameraArtsInfo& info) {
    sum += std::uint32_t(info.getEyeColType());
    sum += std::uint32_t(info.getSightColType());
    sum += std::uint32_t(info.isSkipActionSc());
    sum += std::uint32_t(info.getRsvFlag0());
    sum += std::uint32_t(info.getRsvFlag1());
    sum += std::uint32_t(info.getEyeCoord());
    sum += std::uint32_t(info.getEyeObj());
    sum += std::uint32_t(info.getEyeObjFocus());
    sum += std::uint32_t(info.getEyeFocusEid());
    sum += std::uint32_t(info.isEyeUnbind());
    sum += std::uint32_t(info.isEyeRotUnbind());
    sum += std::uint32_t(info.getEyeOfsAnim());
    sum += std::uint32_t(info.getEyeOfsAnimTime() != 0.0f);
    sum += std::uint32_t(info.getEyeOfsAnimDly() != 0.0f);
    sum += std::uint32_t(info.getEyeRFlag());
    sum += std::uint32_t(info.getEyeRCoord());
    sum += std::uint32_t(info.getEyeRObj());
    sum += std::uint32_t(info.getEyeRObjFocus());
    sum += std::uint32_t(info.getEyeRFocusEid());
    sum += std::uint32_t(info.getEyeMode());
    sum += std::uint32_t(info.isEyeYRotFree());
    sum += std::uint32_t(info.getEyeYRotFreeStart() != 0.0f);
    sum += std::uint32_t(info.getEyeYRotFreeEnd() != 0.0f);
    sum += std::uint32_t(info.getIntMode());
    sum += std::uint32_t(info.getIntPairCoef() != 0.0f);
    sum += std::uint32_t(info.isIntPairProj());
    sum += std::uint32_t(info.getIntPairAty());
    sum += std::uint32_t(info.getIntPairAti() != 0.0f);
    sum += std::uint32_t(info.getIntPairAdl() != 0.0f);
    sum += std::uint32_t(info.getIntPairAto() != 0.0f);
    sum += std::uint32_t(info.getAngCtrMode());
    sum += std::uint32_t(info.getRolCtrMode());
    sum += std::uint32_t(info.getRndRefType());
    sum += std::uint32_t(info.isNoEaseEye());
    sum += std::uint32_t(info.getEaseEyeLim());
    sum += std::uint32_t(info.isNoEaseInt());
    sum += std::uint32_t(info.getEaseIntLim());
    sum += std::strlen(info.getScriptId());
    sum += info.getRndRefCutId().chars[0];
    for (std::int32_t i = 0; i <= 0; ++i) sum += info.getEyeArg(i).chars[0];
    for (std::int32_t i = 0; i <= 0; ++i) sum += info.getEyeRArg(i).chars[0];
    for (std::int32_t i = 0; i <= 1; ++i) sum += info.getIntArg(i).chars[0];
    for (std::int32_t i = 0; i <= 2; ++i) sum += std::uint32_t(info.getEyeParam(i) != 0.0f);
    for (std::int32_t i = 0; i <= 2; ++i) sum += std::uint32_t(info.getEyeParamAnim(i));
    for (std::int32_t i = 0; i <= 2; ++i) sum += std::uint32_t(info.getEyeParamTime(i) != 0.0f);
    for (std::int32_t i = 0; i <= 2; ++i) sum += std::uint32_t(info.getEyeParamDly(i) != 0.0f);
    for (std::int32_t i = 0; i <= 2; ++i) sum += std::uint32_t(info.getEyeParamTo(i) != 0.0f);
    for (std::int32_t i = 0; i <= 1; ++i) sum += std::uint32_t(info.getIntCoord(i));
    for (std::int32_t i = 0; i <= 1; ++i) sum += std::uint32_t(info.getIntObj(i));
    for (std::int32_t i = 0; i <= 1; ++i) sum += std::uint32_t(info.getIntObjFocus(i));
    for (std::int32_t i = 0; i <= 1; ++i) sum += std::uint32_t(info.getIntObjEid(i));
    for (std::int32_t i = 0; i <= 1; ++i) sum += std::uint32_t(info.isIntUnbind(i));
    for (std::int32_t i = 0; i <= 1; ++i) sum += std::uint32_t(info.isIntRotUnbind(i));
    for (std::int32_t i = 0; i <= 1; ++i) sum += std::uint32_t(info.getIntOfsAnim(i));
    for (std::int32_t i = 0; i <= 1; ++i) sum += std::uint32_t(info.getIntOfsAnimT(i) != 0.0f);
    for (std::int32_t i = 0; i <= 1; ++i) sum += std::uint32_t(info.getIntOfsAnimD(i) != 0.0f);
    // The angle and roll groups hold one entry at index 0, unlike the pairs around them. Copying a
    // bound of 1 from a neighbouring loop would ask for a column outside the group.
    for (std::int32_t i = 0; i <= 0; ++i) sum += std::uint32_t(info.getAngPrm(i) != 0.0f);
    for (std::int32_t i = 0; i <= 0; ++i) sum += std::uint32_t(info.getAngPrmAty(i));
    for (std::int32_t i = 0; i <= 0; ++i) sum += std::uint32_t(info.getAngPrmAti(i) != 0.0f);
    for (std::int32_t i = 0; i <= 0; ++i) sum += std::uint32_t(info.getAngPrmAdl(i) != 0.0f);
    for (std::int32_t i = 0; i <= 0; ++i) sum += std::uint32_t(info.getAngPrmAto(i) != 0.0f);
    for (std::int32_t i = 0; i <= 0; ++i) sum += std::uint32_t(info.getRolPrm(i) != 0.0f);
    for (std::int32_t i = 0; i <= 0; ++i) sum += std::uint32_t(info.getRolPrmAty(i));
    for (std::int32_t i = 0; i <= 0; ++i) sum += std::uint32_t(info.getRolPrmAti(i) != 0.0f);
    for (std::int32_t i = 0; i <= 0; ++i) sum += std::uint32_t(info.getRolPrmAdl(i) != 0.0f);
    for (std::int32_t i = 0; i <= 0; ++i) sum += std::uint32_t(info.getRolPrmAto(i) != 0.0f);
    for (std::int32_t i = 0; i <= 1; ++i) sum += std::uint32_t(info.isAbs(i));
    for (std::int32_t i = 0; i <= 1; ++i) sum += std::uint32_t(info.getAbsW(i) != 0.0f);
    for (std::int32_t i = 0; i <= 1; ++i) sum += std::uint32_t(info.getAbsSpK(i) != 0.0f);
    for (std::int32_t i = 0; i <= 1; ++i) sum += std::uint32_t(info.getAbsDpK(i) != 0.0f);
    for (std::int32_t i = 0; i <= 1; ++i) sum += std::uint32_t(info.getAbsSpMin(i) != 0.0f);
    for (std::int32_t i = 0; i <= 1; ++i) sum += std::uint32_t(info.getAbsSpMax(i) != 0.0f);
    for (std::int32_t i = 0; i <= 1; ++i) sum += std::uint32_t(info.getScriptArg(i));
    // One comparison covers three vector reads: the x of the first, the y of the second and the z
    // of the third are added as floats and tested against zero. Nothing is converted to an integer
    // before that test.
    for (std::int32_t i = 0; i < 2; ++i)
        sum += std::uint32_t(info.getEyeOffset(i).x + info.getIntOffset(i).y + info.getIntOffsetTarget(i).z !=
                             0.0f);
}

// Reads one bound cut sequence. The cut, switch and branch columns are parallel groups of eight,
// so index i describes the same step in each of them; the two script arguments stand apart.
void touchCameraArtsSequence(const BattleCameraArtsSequenceInfo& info) {
    sum += std::uint32_t(info.getPriority());
    sum += std::uint32_t(info.getRsvFlag0());
    sum += std::uint32_t(info.getRsvFlag1());
    sum += std::uint32_t(info.getRsvFlag3());
    for (std::int32_t i = 0; i <= 1; ++i) sum += std::uint32_t(info.getScriptArg(i));
    for (std::int32_t i = 0; i <= 7; ++i) sum += info.getCutId(i).chars[0];
    for (std::int32_t i = 0; i <= 7; ++i) sum += std::uint32_t(info.getSwitchTiming(i));
    for (std::int32_t i = 0; i <= 7; ++i) sum += std::uint32_t(info.getSwitchFloatArg(i) != 0.0f);
    for (std::int32_t i = 0; i <= 7; ++i) sum += std::uint32_t(info.getSwitchInterpolation(i));
    for (std::int32_t i = 0; i <= 7; ++i) sum += std::uint32_t(info.getSwitchTime(i) != 0.0f);
    for (std::int32_t i = 0; i <= 7; ++i) sum += std::uint32_t(info.isBranch(i));
    for (std::int32_t i = 0; i <= 7; ++i) sum += info.getBranchSequence(i).chars[0];
    // The text argument takes a second index, which stays 0 here while the step runs over the
    // eight entries.
    for (std::int32_t i = 0; i < 8; ++i) sum += std::uint8_t(info.getSwitchTextArg(i, 0).chars[0]);
}

// Handles the sheets whose records need just a few calls. The sheet id picks the record type and
// the row name binds it; where binding fails, the case ends without reading further. New small
// sheets can be added as a case here, since the driver sends here whatever it has no case for.
void touchRest(std::int32_t sheet, const FixedName& row) {
    switch (sheet) {
        case kSheetBattleAutoAbility: {
            BattleAutoAbilityInfo info(row);
            AbilityOrAutoAbilityInfo entry;
            // The combined record is assigned from the same name and read before the isBound()
            // test. Its accessors therefore also run for a row that does not bind as an auto
            // ability, and they must give an answer in that state.
            entry.assign(row);
            sum += std::uint32_t(entry.getKind() + entry.getMenuCategory() + entry.getSortNumber() +
                                 entry.getCost(1));
            sum += std::uint8_t(entry.getName().chars[0]) + std::uint8_t(entry.getInfoName().chars[0]);
            if (!info.isBound()) return;
            sum += std::uint32_t(info.getMenuSortNumber()) + info.getKind() +
                   std::uint8_t(info.getInfoName().chars[0]);
            for (std::int32_t i = 0; i < 4; ++i) sum += info.getReserveFlag(i);
            for (std::int32_t i = 0; i < 2; ++i)
                sum += std::uint32_t(info.getArgInt(i)) + std::uint8_t(info.getArgString(i).chars[0]);
            return;
        }
        case kSheetItem: {
            ItemInfo info(row);
            if (info.isBound()) sum += std::uint32_t(info.getCategory()) + info.getSortCategory();
            return;
        }
        case kSheetCharaProperty: {
            BattleCharaPropertyInfo info;
            // This record is bound by number, not by the row's name. The remainder gives 0 to 999,
            // so the number may well miss; the flag returned is all that is used.
            sum += info.bindByNumber(std::int32_t(sum % 1000));
            return;
        }
        case kSheetAggressive: {
            BattleAggressiveInfo info;
            // assign() reports whether the row was found, and the accessors below are called only
            // after it succeeded. The other cases built on assign() follow the same order.
            if (!info.assign(row)) return;
            sum += info.getActionType() + std::uint32_t(std::strlen(info.getPcAbilityId()));
            sum += std::uint32_t(std::strlen(info.getEnemyActionAcc()) +
                                 std::strlen(info.getGuestNpcActionAcc()));
            sum += std::uint32_t(info.getAreaRadius() != 0.0f);
            return;
        }
        case kSheetDailyAdjust: {
            BattleDailyAdjustInfo info;
            if (!info.assign(row)) return;
            // Days count from 0 here and the bound is exclusive, so kLastDay itself is not asked
            // for.
            for (std::int32_t i = 0; i < BattleDailyAdjust::kLastDay; ++i)
                sum += std::uint32_t(info.getDayValue(i));
            return;
        }
        case kSheetBattleState: {
            BattleStateInfo info;
            if (!info.assign(row)) return;
            // Both loops go one index below 0 and include the count itself. With 3 kinds and 2
            // effects, k would run from -1 to 3 and e from -1 to 2, giving 5 times 4 calls, of
            // which 6 are inside the table. The rest check that the getters handle an index
            // outside it.
            for (std::int32_t k = -1; k <= kBreakKinds; ++k) {
                sum += std::uint32_t(info.getAddBreakKind(k));
                for (std::int32_t e = -1; e <= kBreakEffects; ++e)
                    sum += std::uint32_t(info.getBreakEffectRate(k, e) != 0.0f);
            }
            // The same margin of one index on both sides is used for the element defences; the
            // status ids below start at 0.
            for (std::int32_t i = -1; i <= kElementDefences; ++i) sum += std::uint32_t(info.getElementDefence(i) > 1.0f);
            for (std::int32_t s = 0; s <= 110; ++s) sum += std::uint32_t(info.getStatusDefence(s) > 1.0f);
            return;
        }
        case kSheetStatusEffect: {
            StatusEffectInfo info;
            if (!info.assign(row)) return;
            sum += std::uint32_t(info.getSystemIndex()) + info.usesSlot() + info.keepsSlot();
            sum += info.getSubEffect().chars[0] + info.getDamageSource().chars[0];
            sum += std::uint32_t(info.getGroup() + info.getPriority() + info.getAntiGroup() + info.getEnchantType());
            sum += info.isBad() + info.canDispel() + info.canCure() + info.allowsMulti() + info.hasRsvFlag3();
            sum += std::uint32_t(info.getIcon() + info.getIconFrame() + info.getCountingMode() +
                                 info.getCountingInterval());
            for (std::int32_t i = 0; i < 2; ++i)
                sum += std::uint32_t(info.getModifierType(i) + info.getModifierKind(i) + info.getModifierValue(i));
            // The remainder less one gives -1 to 55: a sum of 57 asks for -1 and a sum of 113 for
            // 55. The call stands last because it assigns the info anew, and the reads above are
            // meant for the row's own record.
            sum += info.assignSystem(std::int32_t(sum % 57) - 1);
            return;
        }
        // Targets without a record of their own end here, and a row of such a sheet adds nothing.
        default:
            return;
    }
}

// Loads one scene by number and walks its placements. Both ways to a scene are used: the free
// lookup functions, which run whether or not the scene loads, and BattleSceneInfo, whose accessors
// are called only after a successful load.
void touchScene(std::int32_t rowIndex, const FixedName& row) {
    // The row index is the fallback: sscanf leaves number alone when the name does not match. Row
    // "btsc00012" gives 12, as %d reads decimal and skips the leading zeros, while a row with
    // another name at index 4 gives 4.
    std::int32_t number = rowIndex;
    std::sscanf(row.c_str(), "btsc%d", &number);
    BattleSceneInfo info;
    FixedName flatName{};
    std::int32_t flatCount = 0;
    sum += std::uint32_t(findBattleSceneInfo(number, &info, &flatName, 0, &flatCount) + flatCount);
    sum += findBattleSceneSheet(number) != nullptr;
    // load() returns 0 on success. Its second argument runs from -1 to 11, depending on the sum,
    // so a scene is not loaded with the same value each time.
    if (info.load(number, std::int32_t(sum % 13) - 1) != 0) return;
    sum += std::uint32_t(info.getTotalCount() + info.getPlacedTotal() + info.getEnemyTotal());
    sum += info.hasOpening() + info.hasEnding() + info.isSeamless() + info.hidesResult();
    sum += info.continuesFromPrevious() + info.continuesToNext() + info.getFlag0() + info.getFlag2() + info.getFlag3();
    sum += std::uint32_t(info.getFinishType() + info.getTutorialNumber());
    BattleFinishCondition finish{};
    BattleSceneDrop drop{};
    sum += info.getFinishCondition(&finish, 0) + info.getDrop(&drop, 0) + info.getDrop(&drop, 1);
    // The buffer size is passed along, and the strlen afterwards relies on getDebugText having
    // ended the text within those 32 bytes.
    char text[32];
    info.getDebugText(text, sizeof text);
    sum += std::uint32_t(std::strlen(text));
    sum += info.getMapSetName().chars[0] + info.getMapSetName2().chars[0] + info.getBattleSpaceName().chars[0];
    // Indexes run from -1 to the total count inclusive, so a scene with 2 placements is asked for
    // -1, 0, 1 and 2. The first and the last are outside the list.
    for (std::int32_t i = -1; i <= info.getTotalCount(); ++i) {
        // A new placement is made for each index, and its getters are called even if getPlacement
        // reports failure. They must therefore work on a placement that was never filled.
        BattlePlacement p;
        sum += info.getPlacement(&p, i);
        sum += std::uint32_t(p.getKind() + p.getPartySlot() + p.getValue12() + p.getValue20());
        sum += std::uint32_t(p.getAngle() != 0.0f) + std::uint32_t(p.getPosition().x != 0.0f);
        sum += info.getPlacementBookName(i).chars[0];
    }
    // Both collect calls write to this array from its start and get no length, so
    // kBattleSceneCollectCapacity must cover the larger of the two results. The returned counts
    // are used, the names are not.
    FixedName names[kBattleSceneCollectCapacity];
    sum += std::uint32_t(info.collectBattleSpecs(names, true) + info.collectCharaSpecs(names, false));
}

// Rewards and locations read their sheets through the menu record and the party manager.
constexpr std::int32_t kTargetRewards = -1;
// The positive values are passed to getResidentDatasheet as sheet ids and are also case labels in
// the driver. They must differ from the kSheet labels used in that switch, as duplicate labels do
// not compile.
constexpr std::int32_t kTargetLocations = 120;
constexpr std::int32_t kTargetStyles = -2;  // a style table, not resident
constexpr std::int32_t kTargetTreasure = 13;
constexpr std::int32_t kTargetNotice = 36;

// Runs the reward functions over the whole mapped sheet in one go. They take no sheet argument, so
// the driver has to map the sheet and look up the resident sheets first. The menu and the party
// manager exist just for this call, which keeps granted rewards out of the next input.
void touchRewards() {
    DatabaseMenu::createInstance();
    DatabasePartyManager::createInstance();
    MenuData& m = DatabaseMenu::instance()->data();
    // The notice bit, the unlock words and the trophy words are written before the first collect
    // call, so the reward functions below see them set. Shifting an unsigned 1 keeps the top bit
    // usable without signed overflow.
    m.wordsB[8] |= 1u << kRewardNoticeBit;
    for (std::uint32_t& w : m.unlockBitsA) w = ~0u;
    for (std::int32_t t = 0; t < kRewardSlots; ++t) DatabasePartyManager::instance()->setTrophyRewardWord(t, 1);
    FixedName names[8];
    // The five categories share one array, and its capacity of 8 is passed along. A category with
    // more rewards than that has to be cut off by collectAvailableRewards.
    for (std::int32_t c = 0; c <= 4; ++c) sum += std::uint32_t(collectAvailableRewards(c, names, 8) + hasPendingRewards(c));
    // The row count is read once, before the loop. getRewardItemName returns a pointer that is
    // used at once, and it gets the array as an out buffer for a single name, which overwrites
    // what the collect calls left there.
    for (std::int32_t i = 0, n = rewardRowCount(); i < n; ++i) {
        const RewardRef reward = getRewardRef(i);
        sum += std::uint32_t(getRewardKey(reward) + isRewardAvailable(reward)) + getRewardItemName(reward, names)->chars[0];
        sum += isTrophyRewardDefined(getRewardKey(reward));
    }
    // Delivery comes after the row reads, so availability is asked while no reward has been handed
    // out by this call.
    deliverRewards();
    // The managers are destroyed in the reverse of the order in which they were created.
    DatabasePartyManager::destroyInstance();
    DatabaseMenu::destroyInstance();
}

// Reads one location between beginLocation and endLocation. The getters in between take no row, so
// they depend on what beginLocation set up and must stay inside this pair. The party manager is
// made anew for each row, so nothing passes from one location to the next.
void touchLocation(const FixedName& row) {
    DatabasePartyManager::createInstance();
    beginLocation(&row);
    float position[4];
    getLocationPosition(position);
    FixedName name{};
    sum += std::uint32_t(getLocationKind() + (position[0] != 0.0f)) + getAreaNameA(&name)->chars[0] +
           getAreaNameB(&name)->chars[0];
    endLocation(&row);
    DatabasePartyManager::destroyInstance();
}

// The general add, the insert, the overflow discard and a member table over every item row.
void touchItemAdds(const ds::Datasheet& sheet) {
    // The steps build on each other: add and insert items, back up the bags, remove items, restore
    // the bags, upgrade, reset the progress, apply a member table and discard the overflow. The
    // three managers hold what is owned, so they must exist before the first add and until the
    // last discard.
    DatabasePartyManager::createInstance();
    DatabaseEquipmentManager::createInstance();
    DatabaseAbilityItemManager::createInstance();
    DatabasePartyManager* m = DatabasePartyManager::instance();
    // The returned slot is kept for applyMemberTable near the end.
    const std::int32_t hero = m->addMember(FixedName::fromText("c_hero"), 0);
    // At most 64 rows are used, which bounds the time spent on a large sheet. A negative result
    // means that the row has no name to offer, and it is skipped.
    for (std::int32_t r = 0, n = sheet.getCount(true); r < n && r < 64; ++r) {
        FixedName row{};
        if (sheet.getRowNameById(&row, r, true) < 0) continue;
        // The arguments are derived from the row number to vary them without extra input. Row 14
        // adds 3 pieces with flag 0, then inserts one into category 4 at position 14, which may
        // lie past the end of that bag.
        sum += addItem(&row, 1 + r % 3, r & 1) + insertItem(r % 10, r, &row, 1, 0);
        sum += std::uint32_t(getItemHeldCount(&row) + partyCommand(3, 0, 0, 0, nullptr, &row));
        HeldUpgradeInfo upgrade;
        sum += std::uint32_t(findHeldUpgrade(&row, &upgrade) + addToItemBag(r % 10, &row, 2));
    }
    // The removal pass sits between backup and restore. Moving either call changes which bag
    // contents the upgrade pass further down starts from.
    backupItemBags();
    for (std::int32_t r = 0, n = sheet.getCount(true); r < n && r < 64; ++r) {
        FixedName row{};
        if (sheet.getRowNameById(&row, r, true) < 0) continue;
        // r % 11 reaches 10, one more than the ten bag categories used elsewhere in this function.
        // Row 0 also asks whether zero pieces can be added.
        sum += std::uint32_t(countOwned(r % 11, &row) + canAddItems(&row, r) + removeItems(&row, 1));
        const std::int32_t piece = findOwnedEquipment(&row, r % 3);
        const std::int32_t ability = findOwnedAbility(&row, r % 3);
        // The results of the two lookups are passed on as they are, including what they return
        // when nothing is owned, so both discard functions have to accept that value. Odd rows
        // just do the lookups.
        if (r % 2 == 0) sum += std::uint32_t(discardEquipment(getItemKind(&row), piece) + removeAbility(ability));
    }
    restoreItemBags();
    // Two neighbouring rows are needed, hence r + 1 < n: a sheet of 5 rows gives the pairs 0-1 to
    // 3-4, and a sheet of one row or none gives no pass. Both names must be present.
    for (std::int32_t r = 0, n = sheet.getCount(true); r + 1 < n && r < 64; ++r) {
        FixedName row{}, next{};
        if (sheet.getRowNameById(&row, r, true) < 0 || sheet.getRowNameById(&next, r + 1, true) < 0) continue;
        sum += upgradeEquipmentInBag(&row, &next);
    }
    // The progress reset keeps the key items whose row is permanent and adds the starter pieces.
    resetProgressState();
    // The item sheet, mapped under this name by the driver, also serves as the member table, so no
    // second sheet is needed.
    const FixedName table = FixedName::fromText("r_item");
    applyMemberTable(hero, &table);
    for (std::int32_t c = 0; c < 10; ++c) sum += std::uint32_t(discardItemOverflow(c));
    DatabaseAbilityItemManager::destroyInstance();
    DatabaseEquipmentManager::destroyInstance();
    DatabasePartyManager::destroyInstance();
}

// The treasure check from the row (its links walked) and the notice point of the row in the
// current phase, with empty bags and no history sheet.
void touchTreasureOrNotice(std::int32_t sheet, const FixedName& row) {
    // One party manager per row means that a flag set for one notice point is not seen by the next
    // row. The two sheet tests exclude each other, so a call does either the treasure or the
    // notice part.
    DatabasePartyManager::createInstance();
    if (sheet == kTargetTreasure) sum += std::uint32_t(canOpenTreasure(&row));
    if (sheet == kTargetNotice) {
        // The flag is set and first tested with the same last argument, -1; the second test names
        // phase 1 directly. Both forms of the phase argument are thus read after a write.
        setNoticePointFlag(&row, 1, -1);
        sum += testNoticePointFlag(&row, -1) + testNoticePointFlag(&row, 1);
    }
    DatabasePartyManager::destroyInstance();
}

// The style table over the current party's first ten styles, each style read back.
void touchStyles() {
    // Equipment and abilities need their managers as well, because the styles are read back
    // through ids of both kinds. They are created before the table is loaded and destroyed
    // afterwards in reverse order.
    DatabasePartyManager::createInstance();
    DatabaseEquipmentManager::createInstance();
    DatabaseAbilityItemManager::createInstance();
    // The table is named, not passed, so the driver must have mapped the input under this very
    // name before calling.
    loadStyleTable("r_def_styles");
    for (std::int32_t style = 0; style < 10; ++style) {
        FixedName name{};
        // The text buffer is passed with its size, and name and text are declared inside the loop,
        // so a style does not show the previous one's texts.
        char text[80];
        sum += std::uint32_t(getStyleEquipmentId(style, 0) + getStyleAbilityId(style, 0) + getStyleByte(style));
        sum += std::uint32_t(getStyleDecorationName(style, &name)->chars[0] + getStyleText(style, text, sizeof text));
    }
    DatabaseAbilityItemManager::destroyInstance();
    DatabaseEquipmentManager::destroyInstance();
    DatabasePartyManager::destroyInstance();
}

// The name is used twice: to find the registered schema and as the name under which the input is
// mapped. The schema lookup result is dereferenced without a test, so an entry needs a name that
// has a registered schema. The sheet value selects the handling in the driver.
struct Target {
    const char* name;
    std::int32_t sheet;
};
// Byte 0 modulo the 18 entries picks the row: 12 and 30 both give the battle scenes. The order and
// the number of entries are thus part of the input format, and adding, removing or moving one
// changes what stored inputs mean.
const Target kTargets[] = {{"r_damagesrc", kSheetDamageSource},
                           {"r_bt_ability", kSheetBattleAbility},
                           {"r_btautoablty", kSheetBattleAutoAbility},
                           {"r_bt_chspec", kSheetBattleCharaSpec},
                           {"r_item", kSheetItem},
                           {"r_btcamartsct", kSheetCameraArtsCut},
                           {"r_btcamartssq", kSheetCameraArtsSequence},
                           {"r_bt_chprp", kSheetCharaProperty},
                           {"r_bt_aggressive", kSheetAggressive},
                           {"r_btdailyadjust", kSheetDailyAdjust},
                           {"r_bt_state", kSheetBattleState},
                           {"r_status_eff", kSheetStatusEffect},
                           {"r_bt_scene", kSheetBattleScene},
                           {"r_reward", kTargetRewards},
                           {"r_loc_name", kTargetLocations},
                           {"r_def_styles", kTargetStyles},
                           {"r_treasurebox", kTargetTreasure},
                           {"r_noticept", kTargetNotice}};
}  // namespace

// Picks a target, maps the input as that target's sheet in a new sheet manager, refreshes the
// resident sheets and then calls the touch function that fits. Whole-table targets run once, the
// others once per named row. Whether or not the mapping works, the manager is destroyed and the
// resident sheets are looked up again before returning.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An empty input has no selector byte. Inputs above 1 MiB (1048576 bytes) are turned away,
    // which bounds the work and keeps the sizes well within the 32-bit casts below.
    if (size < 1 || size > (1u << 20)) return 0;
    const Target& target = kTargets[data[0] % (sizeof(kTargets) / sizeof(kTargets[0]))];
    const ds::ResidentSchema* schema = ds::findResidentSchema(target.name);
    ds::DatasheetManager::createInstance();
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const std::uint8_t* body = data + 1;
    std::size_t bodySize = size - 1;
    if (target.sheet == kSheetBattleScene) {
        if (bodySize < 4) {
            // The manager already exists here, so this early return has to destroy it, or the next
            // input would call createInstance with the old one in place.
            ds::DatasheetManager::destroyInstance();
            return 0;
        }
        std::uint32_t length = 0;
        // memcpy is used because the four bytes follow the selector and need not be aligned for a
        // 32-bit read.
        std::memcpy(&length, body, 4);
        body += 4;
        bodySize -= 4;
        // The length comes from the input and is cut to what is left. With 100 bytes after the
        // prefix, a length of 60 gives a scene sheet of 60 and placements of 40; a length of 500
        // gives a scene sheet of 100 and no placement sheet.
        if (length > bodySize) length = std::uint32_t(bodySize);
        if (bodySize > length) {
            // The placements get a buffer of exactly their size, so a read past the sheet's end
            // also leaves the allocation, where a memory checker can see it. The result of
            // addSheet is ignored: if the placements are refused, the scene sheet is still tried
            // alone.
            std::uint8_t* placements = new std::uint8_t[bodySize - length];
            std::memcpy(placements, body + length, bodySize - length);
            manager->addSheet(FixedName::fromText("btsc00001"), FixedName{}, placements,
                              std::uint32_t(bodySize - length), battlePlacementSchema(), false);
        }
        bodySize = length;
    }
    // Again an exact-size copy. A size of 0 is allowed: new returns a valid pointer, nothing is
    // copied, and it is left to addSheet to refuse the empty package.
    std::uint8_t* package = new std::uint8_t[bodySize];
    std::memcpy(package, body, bodySize);
    // addSheet returns 0 on success. For a refused package the whole block is skipped and just the
    // cleanup runs.
    if (manager->addSheet(FixedName::fromText(target.name), FixedName{}, package, std::uint32_t(bodySize),
                          schema->schema(), false) == 0) {
        // This must follow addSheet, since getResidentDatasheet and the info records work from the
        // sheets found by this lookup.
        lookUpResidentDatasheets();
        // Rewards and styles are handled as whole tables before the row loop, as their functions
        // go through the rows or styles themselves.
        if (target.sheet == kTargetRewards) touchRewards();
        if (target.sheet == kTargetStyles) touchStyles();
        const ds::Datasheet* sheet = getResidentDatasheet(target.sheet);
        // Without a resident sheet the row count is 0, so the loop is skipped and the pointer is
        // not used.
        for (std::int32_t r = 0, n = sheet != nullptr ? sheet->getCount(true) : 0; r < n; ++r) {
            FixedName row{};
            if (sheet->getRowNameById(&row, r, true) < 0) continue;
            switch (target.sheet) {
                case kSheetDamageSource: {
                    // The record is bound once by name and once by row number, as the two ways in
                    // are separate. Each result is tested on its own, because one may bind where
                    // the other does not.
                    BattleDamageSourceInfo byName(row), byNumber(r);
                    if (byName.isBound()) touchDamageSource(byName);
                    if (byNumber.isBound()) touchDamageSource(byNumber);
                    break;
                }
                case kSheetBattleAbility: {
                    BattleAbilityInfo info(row);
                    if (info.isBound()) touchAbility(info);
                    break;
                }
                case kSheetBattleCharaSpec: {
                    BattleCharaSpecInfo info;
                    // This record is bound with assign(), whose result replaces the isBound() test
                    // used by the types bound in their constructor.
                    if (info.assign(row)) touchCharaSpec(info);
                    break;
                }
                case kSheetCameraArtsCut: {
                    BattleCameraArtsInfo info(row);
                    if (info.isBound()) touchCameraArts(info);
                    break;
                }
                case kSheetCameraArtsSequence: {
                    BattleCameraArtsSequenceInfo info(row);
                    if (info.isBound()) touchCameraArtsSequence(info);
                    break;
                }
                case kSheetBattleScene:
                    touchScene(r, row);
                    break;
                case kTargetLocations:
                    touchLocation(row);
                    break;
                case kTargetTreasure:
                case kTargetNotice:
                    touchTreasureOrNotice(target.sheet, row);
                    break;
                // Sheets with short records share touchRest, which switches on the same sheet id
                // again.
                default:
                    touchRest(target.sheet, row);
            }
        }
        // The item functions need the whole sheet, so they run once after the single rows were
        // read. The pointer is tested again because the function takes a reference.
        if (target.sheet == kSheetItem && sheet != nullptr) touchItemAdds(*sheet);
        // The callbacks run while the manager and the mapped sheet still exist, so they can read
        // from it.
        callReloadCallbacks();
    }
    ds::DatasheetManager::destroyInstance();
    // Looking up again after the manager is gone replaces the resident entries that referred to
    // its sheets. Without this step they would still point at the destroyed ones when the next
    // input starts.
    lookUpResidentDatasheets();
    return 0;
}
