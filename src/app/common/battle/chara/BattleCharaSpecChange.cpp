// A character's spec change (another spec for the same battle character, with its model), the
// leader's style change and its button and style switches, what a style change carries across
// and the start statuses a style's auto abilities grant.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/chara/BattleCharaParam.h>
#include <app/common/battle/main/BattleCommand.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleTime.h>
#include <app/common/db/chara/DatabaseChara.h>
#include <app/common/db/battle/DatabaseDatasheetInfo.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/chara/DatabaseCharaHandle.h>
#include <app/common/db/party/DatabaseParty.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/party/DatabasePartyMember.h>
#include <app/common/db/party/StyleParamCalc.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo::battle {

namespace {

// Auto-ability kind, the extra-flag bit that marks it granted, the status it grants.
struct StartStatusRow {
    std::int32_t kind;
    // Bits must be unique across the rows and kFourStatusBit, because a set bit blocks that grant;
    // the rows leave 11 free for it.
    std::int32_t bit;
    std::int32_t status;
};
constexpr StartStatusRow kStartStatuses[] = {{83, 0, 10}, {84, 1, 11},  {85, 2, 12},  {86, 3, 1},   {87, 4, 2},
                                             {88, 5, 3},  {166, 6, 4},  {167, 7, 5},  {168, 8, 6},  {170, 9, 8},
                                             {93, 10, 19}, {156, 12, 36}, {181, 13, 37}, {182, 14, 27}};
constexpr std::int32_t kFourStatusKind = 94;
constexpr std::int32_t kFourStatusBit = 11;
// The same statuses that kinds 83, 84, 85 and 93 grant one at a time; kind 94 grants them together
// for one shared duration.
constexpr std::int32_t kFourStatuses[] = {10, 11, 12, 19};
constexpr std::int32_t kHpCostKind = 68;
// This status survives a spec change: changeSpec saves its remaining time and applyStartStatuses
// puts it back.
constexpr std::int32_t kHeldStatus = 27;
constexpr std::int32_t kHeldStatusAbility = 182;
constexpr std::int32_t kQueueCapacityCap = 16;

std::int32_t saturate64(std::int64_t v) { return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
constexpr std::int32_t kRoleBattlePlanner = 19;
// Takes the short way through changeSpec: only applySpec runs, and the model, learned tables and
// spec list stay untouched.
constexpr std::uint32_t kChangeParamsOnly = 5;
constexpr std::int32_t kEvasionAbility = 97;
constexpr std::int32_t kEvasionParam = 9;
constexpr std::int32_t kModelReplacedEvent = 81;
constexpr std::int32_t kModelReplacedDelayMs = 10;
constexpr std::int32_t kStyleValueCount = db::kStatusKindCount;
constexpr std::int32_t kStyleAutoMax = db::kCalcAbilityMax;

// These types leave the battle's spec list before the new spec is applied and join it again
// afterwards; type 1 keeps its place.
bool changesLetters(std::uint32_t type) { return type == 0 || type == 3 || type == 4; }

}  // namespace

// Gives the model and its scale in percent. On false, from an unbound spec or one without a scale
// row, the model is empty and the scale 0. A scale of 0 can also come with true and then means no
// scaling.
bool BattleChara::readModelOfSpec(const db::BattleCharaSpecInfo& spec, FixedName* model, std::int32_t* scale,
                                  bool draw) {
    *model = FixedName{};
    *scale = 0;
    if (!spec.isBound()) return false;
    const FixedName charaSpec = spec.getCharaSpecName();
    std::uint32_t percent = 0, range = 0;
    if (!scene::SceneDataSheet::getModelScale(charaSpec, &percent, &range)) return false;
    scene::SceneDataSheet::getModelResourceId(model, charaSpec);
    if (percent != 0) {
        std::uint32_t extra = 0;
        // With 90 percent and a range of 21 the draw adds between 0 and 20. The old model is read
        // with draw off, so looking it up uses no random number.
        if (draw && std::int32_t(range) >= 1) extra = std::uint32_t(Gf::randomRange(0, std::int32_t(range) - 1));
        *scale = std::int32_t(percent + extra);
    }
    return true;
}

// Takes back what the current style or spec added and tells whether a status was removed. It has
// to run while the old auto abilities are still in the tables, because the amount to subtract is
// read from them.
bool BattleChara::withdrawStyleEffects() {
    if (hasAutoAbility(kEvasionAbility, -1) && testFlag(25) != 0) {
        // Undoes the entry raise of auto ability 97.
        param.setValue(kEvasionParam, kLayerBase,
                       saturate64(std::int64_t(param.getValue(kEvasionParam, kLayerBase)) -
                                  std::int64_t(getAutoAbilityValue(kEvasionAbility, -1)) * 100));
        param.recompute(kEvasionParam);
    }
    bool removed = false;
    // The search starts again at the head after each removal, so no next pointer of a removed
    // effect is followed.
    for (;;) {
        BattleCharaStatusEffect* found = nullptr;
        for (BattleCharaStatusEffect* r = param.statusList().head; r != nullptr; r = r->next)
            if ((r->flags & BattleCharaStatusEffect::kMode11) != 0) {
                found = r;
                break;
            }
        if (found == nullptr) break;
        param.removeStatusEffect(found, 1, 0, found->statusName, true);
        removed = true;
    }
    return removed;
}

// Saves what has to survive, applies the new spec, then corrects statuses, learned tables, the
// spec list and the model in that order. The result is 0 on each path, so it does not tell whether
// anything changed.
std::int32_t BattleChara::changeSpec(const FixedName& name, std::uint32_t type, std::int32_t arg) {
    // A separate handle tests the name before anything is touched; it also supplies the new
    // resistances further down.
    db::BattleCharaSpecInfo next;
    const bool resolves = next.assign(name);
    if (type == kChangeParamsOnly) {
        if (resolves) applySpec(name, 5, arg);
        return 0;
    }
    // Type 2 and types above 5 change nothing, and so does a name without a row (type 3
    // included: a scene object with no model would stand for nothing).
    if (type > 4 || type == 2) return 0;
    if (!resolves) {
        if (type == 3)
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattlePlanner,
                             "changeSpec: spec <%.16s> has no row; the scene object stays", name.chars);
        return 0;
    }
    // Copied because applySpec binds specHandle to the new row, while the old resistances are
    // still needed to rescale the endurance values.
    const db::BattleCharaSpecInfo old = specHandle;
    FixedName oldModel, newModel;
    std::int32_t oldScale = 0, newScale = 0;
    readModelOfSpec(old, &oldModel, &oldScale, false);
    const FixedName keptSpecName = currentSpecName;
    const std::int32_t keptLetter = letterIndex;
    BattleMain* battle = BattleMain::instance();
    if (changesLetters(type) && battle != nullptr) battle->removeFromSpecList(handle());
    // Has to come before applySpec, which writes the base of parameter 9 anew; afterwards the
    // subtraction would hit the new spec's value.
    withdrawStyleEffects();
    // applySpec turns this snapshot into the new Qvt. With flag 149 set, the snapshot stays as it
    // was and the overheat share is taken instead, unless one is already held: 1200 of 4000 gives
    // 0.3.
    if (testFlag(149) == 0) {
        ratioQvt = qvt;
        ratioMaxQvt = maxQvt;
    } else if (overheatRatio == 0.0f && maxQvt != 0) {
        overheatRatio = float(overheatAmount) / float(maxQvt);
    }
    applySpec(name, std::int32_t(type), arg);
    const std::int32_t held = getStatusRemainingTime(kHeldStatus);
    // Written only for a running status, so a time saved earlier is not replaced by 0.
    if (held > 0) heldStatus27Time = held;
    const db::BattleConstants constants;
    for (std::int32_t k = 21; k <= 53; ++k) {
        const std::int32_t n = next.getStatusResistance(k);
        // At a resistance of 100 or more an active status ends together with its endurance value.
        // Status 27 is left for applyStartStatuses, which decides on it after the new abilities
        // are known.
        if (param.checkStatusEffect(k) && n >= 100) {
            if (k != kHeldStatus) {
                param.removeStatusOfKind(k, 1);
                param.removeEnduranceOfKind(k);
            }
            continue;
        }
        if (!param.hasEndurance(k)) continue;
        const std::int32_t o = old.isBound() ? old.getStatusResistance(k) : 0;
        // An equal resistance needs no rescaling, and an old one of 0 cannot serve as divisor.
        if (n == o || o == 0) continue;
        const float v = float(param.getEnduranceValue(k));
        // Keeps the share of the old resistance, in hundredths of the new: a value of 30 at
        // resistance 50 is 60 percent, and at a new resistance of 80 gives 4800.
        const std::int32_t u = std::int32_t(v * float(n * 100) / float(o));
        // A value above the new resistance runs down, others recover. With old 50 and new 80, a
        // value of 60 gives 9600, above 8000, so it falls; 4800 recovers.
        const std::int32_t rate = u > n * 100 ? -constants.getStEfDownSpeed() : getEnduranceRecoverySpeed();
        param.restartEndurance(k, u > 0 ? u : 100, rate);
    }
    // The same spec asks for its earlier letter back; a different one passes -1 and asks for none
    // in particular.
    const std::int32_t askLetter = currentSpecName == keptSpecName ? keptLetter : -1;
    readModelOfSpec(specHandle, &newModel, &newScale, true);
    const bool sameModel = std::memcmp(oldModel.chars, newModel.chars, sizeof newModel.chars) == 0;
    if (sameModel && newScale != oldScale)
        postModelScale(newScale != 0 ? float(newScale) * 0.01f : 1.0f, 1);
    // Only characters without a member record learn from the spec. A party member's tables come
    // from its record and stay valid across the change.
    if (memberRecord == -1) {
        learnSpecAbilities();
        sortLearnedTables();
        applyEntryAutoAbilities();
        applyStartStatuses();
    }
    // The AI coordinator's shared entry of the character goes with the enemy AI.
    const FixedName charaSpec = specHandle.getCharaSpecName();
    if (changesLetters(type) && battle != nullptr) battle->addToSpecList(handle(), std::int32_t(type), askLetter);
    refreshHudRow();
    // Type 3 replaces the object even if the model is the same. Other types replace it only for a
    // different model; otherwise the existing object is just told the new spec name.
    if (type == 3 || !sameModel) {
        replaceSceneObject_(charaSpec, type == 4);
    } else if (!charaSpec.isEmpty() && sceneObjectHandle >= 0) {
        scene::SceneApiCall call;
        call.object = sceneObjectHandle;
        call.number = 123;
        call.call = "BattleChara::changeSpec";
        call.name = charaSpec;
        scene::api::PostCommand(call);
    }
    return 0;
}

void BattleChara::replaceSceneObject_(const FixedName& charaSpec, bool keep) {
    if (sceneObjectHandle < 0 || databaseChara.isEmpty()) return;
    const std::int32_t old = sceneObjectHandle;
    Matrix44 m;
    // The place is read while the old object still exists. If the scene has no matrix for it, the
    // new object starts from the identity.
    if (!battleServices().sceneMatrix(old, -1, &m)) m.setIdentity();
    db::setCharaTransform(databaseChara, m);
    // Flag 127 is set at the end of this method, so only the first replacement saves the name and
    // later ones do not overwrite it with a changed model.
    if (testFlag(127) == 0) savedModelName = databaseChara.getCharaSpec();
    if (keep) {
        sceneObjectHandle = -1;
        // The database character lets go of it so that it can make the new one.
        keptSceneObject = db::takeCharaSceneObject(databaseChara);
    } else {
        // Effects are stopped while the object they belong to still exists; the database character
        // deletes it a few lines below.
        effect.stopAll(false);
        // The database character deletes the old object at once; the scene has no release
        // mark to set before that.
        sceneObjectHandle = -1;
        databaseChara.destroySceneObject();
    }
    // The new spec name has to be in place before createSceneObject, which makes the object from
    // the database character.
    databaseChara.setCharaSpec(charaSpec);
    const std::int32_t made = databaseChara.createSceneObject(0, 0);
    Matrix44 field;
    BattleMain::getFieldMatrix(&field);
    // Only the height comes from the field's matrix; the position across the ground and the
    // rotation are those of the old object.
    m.row[3].y = field.row[3].y;
    placement = m;
    // A negative handle means no object was made; the scene calls are skipped then, while the
    // battle side is still initialised with that handle.
    if (made >= 0) scene::api::SetObjectMatrix(made, placement, 1);
    // Callbacks held while the scene's time stands still go to the new object, not the gone one.
    if (scene::Scene* scene = made >= 0 ? scene::Scene::getInstance() : nullptr)
        scene->retargetCallbackRequests(old, made);
    initForSceneObject(made, nullptr, &placement);
    resetForBattle(false);
    startEntryMotion(keep ? 4 : 2);
    for (std::int32_t f = 168; f <= 175; ++f) clearFlag(f);
    setFlag(127);
    if (BattleMain* battle = BattleMain::instance()) {
        BattleCommandOperands ops;
        ops.op[0] = BattleCommandValue::integer(handle());
        // The event carries the character's handle and runs 10 ms later, whereas
        // onSceneObjectReplaced is told at once, with both the new and the old object.
        battle->postTimedCommand(kModelReplacedEvent, kModelReplacedDelayMs, ops, false);
        battle->onSceneObjectReplaced(handle(), made, old);
    }
}

// Acts for the leader only. Style -1 takes the member's derived values and auto abilities as they
// stand; another style has them calculated from the member's base parameters. Tables and
// parameters are rebuilt before hit points, Qvt and start statuses, which depend on them.
void BattleChara::changeStyle(std::int32_t style) {
    if (testFlag(1) == 0) return;
    withdrawStyleEffects();
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    db::DatabasePartyMember* member = party != nullptr && memberRecord != -1 ? party->getMember(memberRecord) : nullptr;
    // Without its party member the leader has no style values to take.
    if (member == nullptr) return;
    std::int32_t values[kStyleValueCount] = {};
    FixedName styleAutos[kStyleAutoMax];
    std::int32_t styleAutoCount = 0;
    {
        if (style == -1) {
            for (std::int32_t i = 0; i < kStyleValueCount; ++i) values[i] = member->getDerived(i);
            styleAutoCount = member->getAutoAbilities(styleAutos, kStyleAutoMax);
        } else {
            std::int32_t base[kStyleValueCount];
            for (std::int32_t i = 0; i < kStyleValueCount; ++i) base[i] = member->getParam(i);
            db::StyleParamCalc calc(base);
            calc.loadStyle(style);
            calc.copyValues(values);
            // styleAutos holds kStyleAutoMax names, so the count is limited before the loop below
            // uses it as its bound.
            styleAutoCount = std::min(calc.copyAbilityNames(styleAutos), kStyleAutoMax);
        }
    }
    FixedName learned[db::DatabasePartyMember::kLearnedMax];
    const std::int32_t learnedTotal = member->getLearnedAbilities(learned, db::DatabasePartyMember::kLearnedMax);
    std::int32_t abilities = 0, autos = 0;
    for (std::int32_t i = 0; i < learnedTotal; ++i) {
        FixedName own;
        // The replacement is written back into the list, so the counting here and the learning
        // below work on the same names.
        if (resolveOwnAbility(&own, learned[i])) learned[i] = own;
        if (db::findResidentRow(db::kSheetBattleAbility, learned[i]) != nullptr) ++abilities;
        else if (db::findResidentRow(db::kSheetBattleAutoAbility, learned[i]) != nullptr) ++autos;
    }
    // Learned auto abilities are counted exactly; the style's own get a fixed reserve, because
    // styleAutoCount cannot exceed kStyleAutoMax.
    allocateLearnedTables(abilities, autos + kStyleAutoMax);
    for (std::int32_t i = 0; i < learnedTotal; ++i) learnAbility(learned[i], 0);
    for (std::int32_t i = 0; i < styleAutoCount; ++i) learnAbility(styleAutos[i], i);
    sortLearnedTables();
    for (std::int32_t i = 0; i < kParamCount && i < kStyleValueCount; ++i) param.setValue(i, kLayerBase, values[i]);
    param.recomputeAll();
    const std::int32_t specKeep = specHandle.isBound() ? std::int32_t(specHandle.getKeepVal()) : 0;
    levelOffset = param.getValue(11, kLayerValue) - specKeep;
    setKeepValue(specKeep);
    applyEntryAutoAbilities();
    const std::int32_t maxQvtPoints = values[3];
    // Set before carryStyleRatios, which scales the kept share of hit points by this maximum.
    setMaxHp(std::max(1, param.getValue(1, kLayerValue)));
    // The loop above wrote parameter 3 in whole points; this replaces it with hundredths, so 60
    // points become 6000. It must stay after that loop.
    param.setValue(3, kLayerBase, saturate64(std::int64_t(maxQvtPoints) * 100));
    param.recompute(3);
    carryStyleRatios(maxQvtPoints);
    refreshHudGaugeMaximum();
    db::BattleAbilityInfo ability;
    // The ability in use can raise the keep value above the spec's but not lower it: 40 against 30
    // gives 40, and 20 against 30 gives 30.
    if (!currentAbilityName.isEmpty() && ability.assign(currentAbilityName))
        setKeepValue(std::max(ability.getKeepValue(), specKeep));
    applyStartStatuses();
    refreshHudRow();
    effect.playStyleChange();
    battleServices().setActorPlayersState(sceneObjectHandle, 1);
    if (getBattleState() != 23) postActorCommand_(146, 14, 0);
    battleServices().onStyleChanged();
}

// Moves a running action to another button. The old button is kept, since the HUD switch at the
// end needs both.
void BattleChara::switchActionButton(std::int32_t button) {
    if (testFlag(1) == 0) return;
    const std::int32_t oldButton = actionButton;
    actionButton = std::int8_t(button);
    rearmKind198AutoAbilities();
    // 255 stands for no style. The spent amounts return to 0 so that the action counts its gauge
    // use afresh from here.
    if (actionStyle != 255 && BattleCharaStyleParam::validStyle(actionStyle)) {
        styleGauges[actionStyle].spentThisAction = 0;
        styleGauges[actionStyle].spentBeforeFrame = 0;
    }
    abilityQueue.setExecutingTarget(button);
    // Statuses tied to the previous action end first; in the other order, the current ability's
    // status applied next could be ended along with them.
    param.endNextActionStatusEffects();
    applyAbilityStatus(currentAbilityName);
    // Leaving and entering again sets up the guard stance anew for the changed button.
    if (testFlag(58) != 0) {
        leaveGuardStance(0);
        enterGuardStance(false);
    }
    switchHudButton(oldButton, actionButton);
}

// The counterpart of switchActionButton for a style. It clears the spent amounts of the style
// being entered, and -1 changes nothing.
void BattleChara::switchActionStyle(std::int32_t style) {
    if (testFlag(1) == 0 || style == -1) return;
    rearmKind198AutoAbilities();
    if (BattleCharaStyleParam::validStyle(style)) {
        styleGauges[style].spentThisAction = 0;
        styleGauges[style].spentBeforeFrame = 0;
    }
    abilityQueue.setExecutingStyleIndex(style);
    actionStyle = std::uint8_t(style);
    param.endNextActionStatusEffects();
    applyAbilityStatus(currentAbilityName);
    if (testFlag(58) != 0) {
        leaveGuardStance(0);
        enterGuardStance(false);
    }
    // The button has not changed, so it is passed as both old and new.
    switchHudButton(actionButton, actionButton);
}

void BattleChara::carryStyleRatios(std::int32_t maxQvtPoints) {
    // One entry per ten points, at most 16: 60 points give 6 entries and 200 give 16.
    abilityQueue.setCapacity(std::min(kQueueCapacityCap, maxQvtPoints / 10));
    abilityQueue.setQvtLimit(maxQvtPoints);
    maxQvt = saturate64(std::int64_t(maxQvtPoints) * 100);
    // The ratios divide in 64 bits; a ratio without a maximum gives full hit points and no Qvt.
    std::int32_t h = 1;
    // With flags 83 and 84 both set, the shares are ignored and the character is left at 1 hit
    // point.
    if (testFlag(83) == 0 || testFlag(84) == 0) {
        if (ratioMaxHp <= 0) {
            h = maxHp;
        } else {
            const std::int64_t num = std::int64_t(maxHp) * ratioHp;
            // Doubling both sides rounds to the nearest whole: 1 of 3 under a maximum of 500 is
            // (1000 + 3) / 6, which gives 167.
            h = saturate64((2 * num + ratioMaxHp) / (2 * std::int64_t(ratioMaxHp)));
            if (ratioHp > 0 && h < 1) h = 1;
        }
    }
    setHp(h, true, false);
    // Uses maxQvt as set above, so the kept share refers to the new maximum; the fraction is
    // dropped.
    qvt = ratioMaxQvt <= 0 ? 0 : saturate64(std::int64_t(maxQvt) * ratioQvt / ratioMaxQvt);
    if (overheatRatio != 0.0f) overheatAmount = std::int32_t(float(maxQvt) * overheatRatio);
}

void BattleChara::applyStartStatuses() {
    if (styleParam) {
        BattleCharaStyleParam& sp = *styleParam;
        const std::int32_t s = BattleMain::getCurrentStyleIndex();
        const std::int32_t now = battleTimeNow();
        // Adds up the time for one kind from the style's own table and the shared one, each paid
        // once per bit. With 3 from the style and 2 shared, the first style gets 5000 ms; a second
        // style with the same 3 then gets 3000, as the shared part is spent.
        auto grant = [&](std::int32_t kind, std::int32_t bit) {
            std::int32_t d = 0;
            if (!BattleCharaStyleParam::validStyle(s)) return 0;
            StyleAutoAbilityTable& own = sp.styleTable[s];
            if (!own.testExtraFlag(bit)) {
                d = sp.getStyleValue(kind, 0, s) * 1000;
                own.setExtraFlag(bit, true);
            }
            if (!sp.sharedTable.testExtraFlag(bit)) {
                d += sp.getSharedValue(kind, 0) * 1000;
                sp.sharedTable.setExtraFlag(bit, true);
            }
            return d;
        };
        for (const StartStatusRow& row : kStartStatuses) {
            if (!sp.hasKind(row.kind, s)) continue;
            const std::int32_t d = grant(row.kind, row.bit);
            if (d != 0) applyStatusByIndex(nullptr, row.status, d, now, -1, FixedName{}, 1, false);
        }
        if (sp.hasKind(kFourStatusKind, s)) {
            const std::int32_t d = grant(kFourStatusKind, kFourStatusBit);
            if (d != 0)
                for (std::int32_t status : kFourStatuses)
                    applyStatusByIndex(nullptr, status, d, now, -1, FixedName{}, 0, false);
        }
        const std::int32_t items = sp.getCombinedListCount(s);
        for (std::int32_t i = 0; i < items; ++i) {
            ListedAutoAbility* item = sp.getCombinedListItem(s, i);
            if (item == nullptr || item->kind() != kHpCostKind || item->used()) continue;
            // The cost is a percentage of the maximum, rounded to nearest: 5 percent of 1250 is
            // 62.5, taken as 63.
            std::int32_t c = saturate64((std::int64_t(maxHp) * std::int32_t(item->extra) + 50) / 100);
            // The cost stops one short of the current hit points, so paying it leaves at least 1.
            if (c >= hp) c = hp - 1;
            // A character without hit points pays nothing (a cost of -1 would heal it).
            if (c > 0) changeHp(-c, false);
            applyListedStatuses(*item);
            // The mark keeps a later call from charging for the same item and applying its
            // statuses again.
            item->word |= ListedAutoAbility::kUsed;
        }
    }
    runHpThresholdAutoAbilities();
    // A nonzero second value of ability 182 grants status 27 directly. The return comes before the
    // saved time is used or cleared, so that time remains for a later call.
    if (hasAutoAbility(kHeldStatusAbility, -1) && getAutoAbilityValue2(kHeldStatusAbility, -1) != 0) {
        applyStatusByIndex(nullptr, kHeldStatus, getAutoAbilityValue(kHeldStatusAbility, -1) * 1000, battleTimeNow(),
                           -1, FixedName{}, 11, true);
        return;
    }
    const std::int32_t resistance = getParamUnits(resistanceParamOfKind(kHeldStatus), 0);
    // Below 100 the time saved by changeSpec is put back; from 100 on the status and its endurance
    // value go, completing the case changeSpec left open.
    if (resistance < 100) {
        if (heldStatus27Time > 0)
            applyStatusByIndex(nullptr, kHeldStatus, heldStatus27Time, battleTimeNow(), -1, FixedName{}, 0, false);
    } else {
        param.removeStatusOfKind(kHeldStatus, 0);
        param.removeEnduranceOfKind(kHeldStatus);
    }
    // Cleared once handled, so the same saved time is not applied again by the next call.
    heldStatus27Time = 0;
}

}  // namespace vireo::battle
