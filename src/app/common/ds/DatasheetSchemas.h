// Field descriptors of the resident tables the game database reads, in record order. The
// schema registry (and with it vireo-pack) and the database's field accessors both take them
// from here, so the written layout and the read layout are one.
#pragma once

namespace vireo::ds::schema {

// "r_bt_const"
inline constexpr const char* kBtConstFields[] = {
    "ffVal", "ssVal",
};

// "r_bt_ability"
inline constexpr const char* kBtAbilityFields[] = {
    "sStringResId", "sInfoStResId", "sScriptId", "sAblArgStr0", "sAblArgStr1", "sAutoAblStEff0", "fDistanceMin",
    "fDistanceMax", "fMaxJumpHeight", "fYDistanceMin", "fYDistanceMax", "sReplaceAirAttack", "sReplaceAirAir",
    "sReplaceFinish", "sReplaceEnAttr", "sActionId0", "sActionId1", "sActionId2", "sActionId3", "sRtDamSrc",
    "sRefDamSrc", "sSubRefDamSrc", "sSlamDamSrc", "sCamArtsSeqId0", "sCamArtsSeqId1", "sCamArtsSeqId2",
    "sCamArtsSeqId3", "sRedirectAbility0", "sRedirectTo0", "sRedirectAbility1", "sRedirectTo1", "sRedirectAbility2",
    "sRedirectTo2", "sRedirectAbility3", "sRedirectTo3", "u1ComAbility", "u1RsvFlag0", "u1RsvFlag1", "u1RsvFlag2",
    "u1RsvFlag3", "u1RsvFlag4", "u1RsvFlag5", "u1RsvFlag6", "u1RsvFlag7", "u1OvKill", "u4ArtsNameHideKd",
    "u14ArtsNameFrame", "u4MenuCategory", "u8AblSndKind", "i12MenuSortNo", "u4TargetListKind", "u8AbilityKind",
    "i16ScriptArg0", "i16ScriptArg1", "i16AblArgInt0", "i16AblArgInt1", "u4UpAblKind", "i17QvtCount", "u1QvtOverHeat",
    "u4Lv", "u4AblType", "u1NoDespel", "u1TgPain", "i12AtRnd", "i12QvtStayCount", "u1TgFoge", "u1NoBackStep",
    "u1AIWanderFlag", "u1AutoAblStEfEd0", "u4YRgCheckType", "u16TechInputFrame", "u16TechInputPrm0",
    "u10TechBonusRate", "i16KeepVal", "u4AtDistKind", "u1CheckAutoRpl", "u1SeqParts", "u14TgElemId", "u10OpProp0",
    "u8ExecAngle", "i16AutoAblStEfTi0", "u4JumpAttackType", "u4ReplaceFinishExecCt", "u1SeqTermination",
    "u5ActSelType", "u10ReplaceCtg1", "u10ReplaceCtg2", "u10ReplaceCtg3", "u8ShortCutNo", "u8RsvByte0", "u8RsvByte1",
    "u8RsvByte2", "uRsvWord0", "u8CamArtsSelType",
};

// "r_btautoablty"
inline constexpr const char* kBtAutoAbilityFields[] = {
    "sStringResId", "sInfoStResId", "sScriptId", "sAutoAblArgStr0", "sAutoAblArgStr1", "u1RsvFlag0", "u1RsvFlag1",
    "u1RsvFlag2", "u1RsvFlag3", "i16MenuSortNo", "u9AutoAblKind", "i16ScriptArg0", "i16ScriptArg1",
    "i16AutoAblArgInt0", "i16AutoAblArgInt1",
};

// "r_bt_chspec"
inline constexpr const char* kBtChspecFields[] = {
    "sCharaSpec", "sBaseBtSpec", "sNameStrResID", "sWandIdAg", "fAtkLen", "sScriptId", "sAiSheetName", "sAbility0",
    "sAbility1", "sAbility2", "sAbility3", "sAbility4", "sAbility5", "sAbility6", "sAbility7", "fFReserve0",
    "sEffId0", "iEffArg0", "sSndId0", "sEffId1", "iEffArg1", "sSndId1", "sDropCndItem0", "sDropCndItem1",
    "sDropCndItem2", "sBrkDefState", "fBrkDefDecVal", "sBrkState0", "fBrkLoopTime0", "fBrkDecVal0", "fBrkCoolTime0",
    "fBrkGrgTime0", "sBrkState1", "fBrkLoopTime1", "fBrkDecVal1", "fBrkCoolTime1", "fBrkGrgTime1", "sBrkState2",
    "fBrkLoopTime2", "fBrkDecVal2", "fBrkCoolTime2", "fBrkGrgTime2", "sBrkState3", "fBrkLoopTime3", "fBrkDecVal3",
    "fBrkCoolTime3", "fBrkGrgTime3", "sBrkState4", "fBrkLoopTime4", "fBrkDecVal4", "fBrkCoolTime4", "fBrkGrgTime4",
    "u6PcKind", "u8Rank", "u1NoHide", "u1FixPos", "u1NoRdrToPa", "u1NoHitBack", "u1FlagRsv0", "u1FlagRsv1",
    "u1FlagRsv2", "u1FlagRsv3", "u1FlagRsv4", "u1FlagRsv5", "u1FlagRsv6", "u1FlagRsv8", "u1FlagRsv10", "u1NoBlast",
    "u1NoSlam", "u1CamBigEnemy", "u1NoInitPart", "u1DropField", "u24MaxHp", "i8StEfEndCoef", "u12MaxQvt",
    "u16QvtInit", "u4AiArg", "u16QvtInitRnd", "u16StatusStr", "u16StatusMgk", "i16StEfEndRecSpd", "u12KeepVal",
    "i8AiParam0", "i8AiParam1", "u4Race", "u8IdleRndCoef", "i16CamLimRotDeg", "u8StatusDef0", "i10ElemDefExVal0",
    "i10ElemDefExVal1", "i10ElemDefExVal2", "u1GainGpNoDir", "u1DailyAdjust", "i10ElemDefExVal3", "i10ElemDefExVal4",
    "i10ElemDefExVal6", "u1BrkActTiming0", "u1BrkEnbFly0", "u8StatusDef1", "u8StatusDef2", "u8StatusDef3",
    "u8StatusDef4", "u8StatusDef5", "u8StatusDef6", "u8StatusDef7", "u8StatusDef8", "u8StatusDef9", "u8StatusDef10",
    "u8StatusDef11", "u8StatusDef12", "u8StatusDef13", "u8StatusDef14", "u8StatusDef15", "u8StatusDef16",
    "u8StatusDef17", "u8StatusDef18", "u8StatusDef19", "u8StatusDef20", "u8StatusDef21", "u8StatusDef22",
    "u8StatusDef23", "s8Ability16", "u10Prop0", "u10Prop1", "u10Prop2", "u1BrkValReset0", "u1BrkActTiming1",
    "u10Prop3", "u10Prop4", "s12Ability8", "s12Ability9", "s12Ability10", "s8Ability17", "s12Ability11",
    "s12Ability12", "s8Ability18", "s12Ability13", "s12Ability14", "s8Ability19", "s12Ability15", "s8Ability20",
    "s8Ability21", "u4PartCharKind", "s8Ability22", "s8Ability23", "s8Ability24", "s8Ability25", "s8Ability26",
    "s8Ability27", "s8Ability28", "s8Ability29", "s8Ability30", "s8Ability31", "u6Reserve4", "s8PartCharSpec2",
    "u1BrkEnbFly1", "u1BrkValReset1", "u14NameElemId", "u14ElemIdRsv0", "u3DropUnlockTmg0", "u1BrkActTiming2",
    "u14ElemIdRsv1", "u14EffPos0", "u3DropUnlockTmg1", "u1BrkEnbFly2", "u14EffPos1", "s16PartCharSpec0",
    "u1BrkValReset2", "u1BrkActTiming3", "s16PartCharSpec1", "s8PartCharSpec3", "s8PartCharSpec4", "s8PartCharSpec5",
    "s8PartCharSpec6", "s8PartCharSpec7", "u7NumDrop0", "u1BrkEnbFly3", "u14TgElemId0", "s10DropItem0",
    "u7NumMaxDrop0", "u1BrkValReset3", "u14DropProbEnd0", "u14DropProb0", "u3DropUnlockTmg2", "u1BrkActTiming4",
    "u12DropProbStartTime0", "u12DropProbEndTime0", "u6DropConditionA", "u1BrkEnbFly4", "u1BrkValReset4",
    "u8DropCndArg0A", "u14DropCndAddProbA", "s10DropItem1", "u7NumDrop1", "u7NumMaxDrop1", "u14DropProbEnd1",
    "u3DropUnlockTmg3", "u14DropProb1", "u12DropProbStartTime1", "u6DropConditionB", "u12DropProbEndTime1",
    "u8DropCndArg0B", "u7DropCndNum0", "u3DropUnlockTmg4", "u14DropCndAddProbB", "u7DropCndNumMax0",
    "u6DropCondition0", "u4BrkActionKind0", "u14DropProbEnd2", "u14DropProb2", "u4BrkPriority0",
    "u12DropProbStartTime2", "u12DropProbEndTime2", "u8DropCndArg00", "u14DropCndAddProb0", "u7DropCndNum1",
    "u7DropCndNumMax1", "u4BrkExecLimitCnt0", "u14DropProbEnd3", "u14DropProb3", "u4BrkEnableKind0",
    "u12DropProbStartTime3", "u12DropProbEndTime3", "u6DropCondition1", "u8DropCndArg01", "u14DropCndAddProb1",
    "u7DropCndNum2", "u3BrkTxtIdx0", "u7DropCndNumMax2", "u14DropProbEnd4", "u6DropCondition2", "u4BrkReplaceAct0",
    "u14DropProb4", "u12DropProbStartTime4", "u4BrkReplaceFinish0", "u12DropProbEndTime4", "u8DropCndArg02",
    "u12Reserve3", "u14DropCndAddProb2", "u16DropDovin", "u16GainLp", "u16DmgDecVal", "u12BrkLimitVal",
    "u10BrkDecMax", "u8BekDecSpd", "u16BrkLimitVal0", "i16BrkAddVal0", "u8BrkLimitCnt0", "u4BrkGrgType0",
    "u4BrkExecAttr0", "u10BrkChrProp0", "u4BrkAccIdx0", "u4BrkActionKind1", "u4BrkPriority1", "u16BrkLimitVal1",
    "u8BrkLimitCnt1", "i16BrkAddVal1", "u4BrkExecLimitCnt1", "u4BrkEnableKind1", "u4BrkReplaceAct1",
    "u4BrkReplaceFinish1", "u4BrkGrgType1", "u4BrkExecAttr1", "u10BrkChrProp1", "u4BrkAccIdx1", "u3BrkTexIdx1",
    "u4BrkActionKind2", "u3BrkTexIdx2", "u4BrkPriority2", "u16BrkLimitVal2", "u8BrkLimitCnt2", "u4BrkExecLimitCnt2",
    "i16BrkAddVal2", "u4BrkEnableKind2", "u4BrkReplaceAct2", "u4BrkReplaceFinish2", "u4BrkGrgType2", "u4BrkExecAttr2",
    "u10BrkChrProp2", "u4BrkAccIdx2", "u4BrkActionKind3", "u4BrkPriority3", "u4BrkExecLimitCnt3", "u16BrkLimitVal3",
    "i16BrkAddVal3", "u8BrkLimitCnt3", "u4BrkEnableKind3", "u4BrkReplaceAct3", "u4BrkReplaceFinish3", "u4BrkGrgType3",
    "u4BrkExecAttr3", "u4BrkAccIdx3", "u10BrkChrProp3", "u3BrkTexIdx3", "u4BrkActionKind4", "u4BrkPriority4",
    "u8BrkLimitCnt4", "u3BrkTexIdx4", "u16BrkLimitVal4", "i16BrkAddVal4", "u4BrkExecLimitCnt4", "u4BrkEnableKind4",
    "u4BrkReplaceAct4", "u4BrkReplaceFinish4", "u4BrkGrgType4", "u4BrkExecAttr4", "u4BrkAccIdx4", "u10BrkChrProp4",
};

// "r_item"
inline constexpr const char* kItemFields[] = {
    "sItemNameStringId", "sHelpStringId", "sScriptId", "uGpCost", "uPurchasePrice", "uSellPrice", "uItemNum",
    "sRequiredItem", "sNextItem", "iNextItemCount", "u8MenuIcon", "u8ItemCategory", "u1IsUseBattleMenu",
    "u1IsSellable", "u1OnlyOne", "u1IsTargetFill", "u1IsPresentable", "u1IsPermanent", "u16SortAllByKCategory",
    "u16SortCategoryByCategory", "u16SortCategoryByGraphics",
};

// "r_btcamartsct"
inline constexpr const char* kBtCamArtsCutFields[] = {
    "sScriptId", "sInt0Arg0", "sInt1Arg0", "sEyeArg0", "sEyeRArg0", "sRndRefCutId", "u4EyeColType", "u4SightColType",
    "u1SkipActionSc", "u1RsvFlag0", "u1RsvFlag1", "u1RsvFlag2", "u1RsvFlag3", "i16ScriptArg0", "u1IntPairProj",
    "u1IntUnbind0", "u1IntRotUnbind0", "i16ScriptArg1", "u4IntMode", "u8IntPairAty", "u4IntCoord0",
    "f16/128IntPairCoef", "f16/128IntPairAto", "f16/128IntPairAti", "f16/128IntPairAdl", "u4IntObj0",
    "u4IntObjFocus0", "u14IntObjEid0", "u6IntOfs0Anim", "u4IntCoord1", "f16/128IntOfs0X", "f16/128IntOfs0Y",
    "f16/128IntOfs0Z", "f16/128IntOfs0Xto", "f16/128IntOfs0Yto", "f16/128IntOfs0Zto", "f16/128IntOfs0AnimT",
    "f16/128IntOfs0AnimD", "u4IntObj1", "u4IntObjFocus1", "u14IntObjEid1", "u1IntUnbind1", "u1IntRotUnbind1",
    "u6IntOfs1Anim", "u1EyeUnbind", "u1EyeRotUnbind", "f16/128IntOfs1X", "f16/128IntOfs1Y", "f16/128IntOfs1Z",
    "f16/128IntOfs1Xto", "f16/128IntOfs1Yto", "f16/128IntOfs1Zto", "f16/128IntOfs1AnimT", "f16/128IntOfs1AnimD",
    "u4EyeCoord", "u4EyeObj", "u4EyeObjFocus", "u14EyeFocusEid", "u6EyeOfsAnim", "f16/128EyeCoordOfsX0",
    "f16/128EyeCoordOfsY0", "f16/128EyeCoordOfsZ0", "f16/128EyeCoordOfsX1", "f16/128EyeCoordOfsY1",
    "f16/128EyeCoordOfsZ1", "f16/128EyeOfsAnimTime", "f16/128EyeOfsAnimDly", "u1EyeRFlag", "u8EyeRCoord", "u8EyeRObj",
    "u8EyeRObjFocus", "u4EyeMode", "u1EyeYRotFree", "u1EyeAbs", "u1IntAbs", "u16EyeRFocusEid", "f16/128EyeParam1",
    "f20/128EyeParam0", "u6EyeParamAnim0", "u6EyeParamAnim1", "f16/128EyeParam2", "f16/128EyeParamTime0",
    "f20/128EyeParamTo0", "u6EyeParamAnim2", "u4AngCtrMode", "u1NoEaseEye", "u1NoEaseInt", "f16/128EyeParamDly0",
    "f16/128EyeParamTime1", "f20/128EyeParamTo1", "u6AngPrm0Aty", "u4RolCtrMode", "f16/128EyeParamDly1",
    "f16/128EyeParamTime2", "f20/128EyeParamTo2", "u6RolPrm0Aty", "u4RndRefType", "f16/128EyeParamDly2",
    "f16/128AngPrm0Ati", "f20/128EyeYRotFreeSt", "f20/128EyeYRotFreeEd", "f20/128AngPrm0", "f20/128AngPrm0Ato",
    "f16/128AngPrm0Adl", "f16/128RolPrm0Ati", "f20/128RolPrm0", "f20/128RolPrm0Ato", "f16/128RolPrm0Adl",
    "f16/128EyeAbsW", "f16/128EyeAbsSpK", "f16/128EyeAbsDpK", "f16/128EyeAbsSpMin", "f16/128EyeAbsSpMax",
    "f16/128IntAbsW", "f16/128IntAbsSpK", "f16/128IntAbsDpK", "f16/128IntAbsSpMin", "f16/128IntAbsSpMax",
    "u16EaseEyeLim", "u16EaseIntLim",
};

// "r_btcamartssq"
inline constexpr const char* kBtCamArtsSeqFields[] = {
    "sScriptId", "sBigReplace", "sSwArg0_s0", "sCutId0", "sBranchSeq0", "sSwArg1_s0", "sCutId1", "sBranchSeq1",
    "sSwArg2_s0", "sCutId2", "sBranchSeq2", "sSwArg3_s0", "sCutId3", "sBranchSeq3", "sSwArg4_s0", "sCutId4",
    "sBranchSeq4", "sSwArg5_s0", "sCutId5", "sBranchSeq5", "sSwArg6_s0", "sCutId6", "sBranchSeq6", "sSwArg7_s0",
    "sCutId7", "sBranchSeq7", "u8Priority", "u1Interupt", "u1NoBeInterupt", "u1RsvFlag0", "u1RsvFlag1", "u1RsvFlag2",
    "u1RsvFlag3", "i16ScriptArg0", "u1Branch0", "u1Branch1", "i16ScriptArg1", "u6SwTiming0", "u4SwItp0",
    "u6SwTiming1", "f16/128SwArg0_f0", "f16/128SwTime0", "f16/128SwArg1_f0", "u4SwItp1", "u6SwTiming2", "u4SwItp2",
    "u1Branch2", "u1Branch3", "f16/128SwTime1", "f16/128SwArg2_f0", "f16/128SwTime2", "u6SwTiming3", "u4SwItp3",
    "u6SwTiming4", "f16/128SwArg3_f0", "f16/128SwTime3", "f16/128SwArg4_f0", "u4SwItp4", "u1Branch4", "u6SwTiming5",
    "u4SwItp5", "u1Branch5", "f16/128SwTime4", "f16/128SwArg5_f0", "f16/128SwTime5", "u6SwTiming6", "u4SwItp6",
    "u1Branch6", "u4SwItp7", "u1Branch7", "f16/128SwArg6_f0", "f16/128SwTime6", "u6SwTiming7", "f16/128SwArg7_f0",
    "f16/128SwTime7",
};

// "r_bt_chprp"
inline constexpr const char* kBtChprpFields[] = {
    "sInfoStrId", "sOpenCondArgS0", "u1NoAugur", "u8OpenCond", "u8AiOrderEn", "u8AiOrderJm", "u4FlavorAtk",
    "u4FlavorBla", "u4FlavorDef",
};

// "r_damagesrc"
inline constexpr const char* kDamageSourceFields[] = {
    "sGenGenerate", "sHitGenerate", "sHitGenerateSub", "sHitReactArg3", "sShotEffectId", "iShotEffectArg",
    "sShotSoundId", "sBindEffectId", "iBindEffectArg", "sBindSoundId", "sHitEffectId", "iHitEffectArg", "sHitSoundId",
    "sGHitEffId", "iGHitEffArg", "sGHitSndId0", "sEffId1", "iEffArg1", "sSndId1", "sUserEffId0", "iUserEffArg0",
    "sUserSndId0", "u4Type", "u4ExType", "i8StatusDependCoef", "i8Rand", "u4PowType", "u3AddEffKind", "u1LimitOver",
    "i20Power", "u1SpLimitOver", "u1HitByExEff", "u1DependExEff0", "u1AbleDg", "u1AbleCt", "u1NoDamPop",
    "u1NoOwDamPop", "u1HitEnemy", "u1HitFriend", "u1HitSelf", "u1HitNonTarget", "u1HitBG", "i16PowMod",
    "u14BloodDamageCoef", "u1HitDeadTg", "u1NoHitAliveTg", "i8CamShake", "u8SpDgMotNo", "u8SpCtMotNo",
    "u1NoHitTarget", "u1SustainEndHit", "u1ClearOnClack", "u1RsvFlag0", "u1RsvFlag1", "u1RsvFlag2", "u1RsvFlag3",
    "u1RsvFlag4", "u1RsvFlag5", "u1RsvFlag7", "u1RsvFlag8", "u1RsvFlag10", "u1RsvFlag11", "u1EncPowUp",
    "u3TargetKindEx", "u8NumGen", "u8CrackVal", "u4HitReaction", "u3AttackDirKind", "f16/128HitReactParam",
    "f16/128HitReactArg0", "f16/128HitReactArg1", "f16/128HitReactArg2", "f16/128AirHitHeight", "f16/128AirHitTime",
    "u5DamDirCalc", "u4DamPosCalc", "i16SustainFrame", "u3MultiHitType", "u1MultiHitCount", "u1MultiHitUgCount",
    "u1MultiHitUgCtExGuard", "u1ClipElemId", "i16Delay", "u16MultiHitInterval", "i12MultiHitLimit",
    "s10MultiHitUpgrade", "u8MultiHitUpgradeCount", "u1DependFlag", "u1ElemAttr0", "u4SpFxRaceNo",
    "u4HitObstacleForm", "f16/128HitObstacleSizeX", "u4OfsOriginPos", "u3PartChar", "u1ElemAttr1",
    "f16/128HitObstacleSizeY", "f16/128HitObstacleSizeZ", "f16/128HitObstacleOfsX", "f16/128HitObstacleOfsY",
    "f16/128HitObstacleOfsZ", "u14DependElemId", "u1ElemAttr2", "u1ElemAttr3", "u14TgElemId", "s8BindCharaSpec",
    "u3ControlType", "u1ElemAttr4", "u1ElemAttr6", "u1NoDelayShotVfx", "u1BndEffSelfTg", "u1GdDamInv", "s16ScriptId",
    "i16ScArg0", "i16ScArg1", "i16ScriptArg0", "i16ScriptArg1", "i16ScriptArg2", "i16ScriptArg3", "i16ScriptArg4",
    "i16ScriptArg5", "i16ScriptArg6", "i16ScriptArg7", "s16ProgramId", "i16ProgramArg0", "i16ProgramArg1",
    "i16ProgramArg2", "i16ProgramArg3", "i16ProgramArg4", "i16ProgramArg5", "i16ProgramArg6", "i16ProgramArg7",
    "u8ExEff0", "s8ExEffStMod0", "u10ExEffPow0", "u4BreakAttribute0", "i16ExEffTime0", "i16ExEffCoef0", "u8ExEff1",
    "s8ExEffStMod1", "u10ExEffPow1", "u4BreakAttribute1", "i16ExEffTime1", "i16ExEffCoef1", "u8ExEff2",
    "s8ExEffStMod2", "u10ExEffPow2", "u4BreakAttribute2", "i16ExEffTime2", "i16ExEffCoef2", "u8ExEff3",
    "s8ExEffStMod3", "u10ExEffPow3", "u4BreakAttribute3", "i16ExEffTime3", "i16ExEffCoef3", "u8ExEff4",
    "s8ExEffStMod4", "u10ExEffPow4", "u4BreakAttribute4", "i16ExEffTime4", "i16ExEffCoef4", "u8ExEff5",
    "s8ExEffStMod5", "u10ExEffPow5", "i16ExEffTime5", "i16ExEffCoef5", "u8ExEff6", "s8ExEffStMod6", "u10ExEffPow6",
    "i16ExEffTime6", "i16ExEffCoef6", "u8ExEff7", "s8ExEffStMod7", "u10ExEffPow7", "i16ExEffTime7", "i16ExEffCoef7",
    "u14ShotEffectPos", "u14BindEffectPos", "u14HitEffectPos", "f16/128GHitBorder", "u12GHitEffTime", "u14EffPos1",
    "u14UserEffPos0", "f18/128BaseBreakValue", "f18/128BreakDecValue", "s16GdDamSrcId0", "s16GdDamSrcId1",
};

// "r_bt_aggressive"
inline constexpr const char* kBtAggressiveFields[] = {
    "sPCAbilityID", "sEnemyActionACC", "fAreaRadius", "sGuestNpcActionACC", "u1ActionType",
};

// "r_btdailyadjust"
inline constexpr const char* kBtDailyAdjustFields[] = {
    "i12Day1", "i12Day2", "i12Day3", "i12Day4", "i12Day5", "i12Day6", "i12Day7", "i12Day8", "i12Day9", "i12Day10",
    "i12Day11", "i12Day12", "i12Day13", "i12Day14", "i12Day15", "i12Day16",
};

}  // namespace vireo::ds::schema
