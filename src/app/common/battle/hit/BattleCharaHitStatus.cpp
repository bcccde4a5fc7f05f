// The status slots of a hit: the roll that decides which land (rate plus what earlier hits
// built up, no random draw), then their application with the duration expression, and the
// status actions that act at once.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/hit/BattleCharaStatusEffect.h>
#include <app/common/battle/damage/BattleDamageSource.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/battle/DatabaseBattleState.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo::battle {

namespace {

constexpr std::uint32_t kRoleBattle = 14;
constexpr std::uint32_t kRolePlanner = 19;

// Takes the low four bits of the style word. Values 0 to 2 pass, and the rest become -1.
std::int32_t attackStyle(const BattleDamageSource& source) {
    const std::int32_t s = source.styleWord & 0xf;
    return s <= 2 ? s : -1;
}

std::int32_t saturate(double v) {
    // Only NaN differs from itself. It becomes 0, and values beyond the 32-bit range stop at its
    // ends, because casting either would be undefined.
    if (!(v == v)) return 0;
    return v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : std::int32_t(v);
}

// The slot's status record: by name for 124 and 129, by system number below 55. False (with
// the report) when the sheet lacks it; an empty name goes on without a record.
bool findRecord(db::StatusEffectInfo& out, std::uint32_t id, const FixedName& slotName, bool byName) {
    if (byName) {
        if (slotName.isEmpty()) return true;
        if (out.assign(slotName)) return true;
        // One byte more than the name holds, so a name that fills all 16 characters still ends in
        // a zero when printed.
        char text[17] = {};
        std::memcpy(text, slotName.chars, 16);
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "ステータス効果<%s>は定義されていません。", text);
        return false;
    }
    // Ids from 55 on succeed without a record, so callers must test isBound() before they rely on
    // one.
    if (id >= 55) return true;
    if (db::StatusEffectInfo::systemRowNumber(std::int32_t(id)) != -1 && out.assignSystem(std::int32_t(id))) return true;
    reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "ステータス効果<sys%d>は定義されていません。", int(id));
    return false;
}

// Whether resistances act on the status: a negative record, or without one the actions
// 100..109 except the cure.
bool isNegative(const db::StatusEffectInfo& record, std::uint32_t id) {
    if (record.isBound()) return record.isBad();
    return id >= 100 && id <= 109 && id != 106;
}

void reportUnimplemented(std::uint32_t id) {
    reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "未実装のステータス効果が指定されました(%d)", int(id));
}

// Effects that lower a negative status's duration, by status id.
struct ResistanceEffects {
    // The two ability ids compete with ability 121: the highest of the three values counts, not
    // their sum.
    std::int32_t id, first, second;
};
constexpr ResistanceEffects kResistanceEffects[] = {{21, 145, 194}, {22, 140, 194}, {23, 142, 195}, {24, 144, 194},
                                                    {25, 143, 194}, {26, 146, 194}, {27, 141, 195}, {29, 138, 195},
                                                    {30, 139, 195}, {34, 136, 195}, {35, 137, 195}};

}  // namespace

// Decides the slots without applying them: bit i of statusLanded and statusRolled stands for slot
// i, and applyHitStatusEffects_ reads both later. A slot that lands without a roll, or is refused
// outright, leaves its rolled bit clear and so builds up nothing.
bool BattleChara::rollHitStatusEffects_(BattleHitResult& result, BattleDamageSource& source, std::int32_t hitNumber) {
    db::BattleDamageSourceInfo row;
    source.getInfoForHit(row, hitNumber);
    if (!row.isBound()) return false;
    BattleChara* attacker = BattleMain::getBattleChara(result.attacker);
    const std::int32_t style = attackStyle(source);
    db::BattleAbilityInfo ability;
    const bool hasAbility = !source.abilityLabel.isEmpty() && ability.assign(source.abilityLabel);
    bool any = false;
    for (std::int32_t i = 0; i < 8; ++i) {
        const std::uint32_t id = row.getExEff(i);
        if (id == 0) continue;
        result.resultFlags |= BattleHitResult::kCarriesStatus;
        db::StatusEffectInfo record;
        // A slot whose record is not found is skipped, though the hit already counts as carrying a
        // status.
        if (!findRecord(record, id, row.getExEffStMod(i), id == 124)) continue;
        if (id == 26) result.detailFlags |= BattleHitResult::kStatus26;
        if (record.isBound() && record.isBad()) result.detailFlags |= BattleHitResult::kFlaggedStatusCarried;
        // Sections' status factors come with body-part specs: the factor is 1.0 until then.
        std::uint32_t power = row.getExEffPow(i);
        // Adds a share for each negative status already held: three of them, with a base of 10 and
        // a power of 20, give 50.
        if (id == 101)
            power = std::uint32_t(double(getNegativeStatusCount()) * db::BattleConstants().getDeathProbBase() + power);
        // Only powers from 1 to 999 are adjusted. 0 stays impossible and 1000 stays certain, and
        // the caps at 999 keep bonuses from making a status certain: 900 with 50 percent more is
        // held at 999.
        if (power >= 1 && power <= 999) {
            if (attacker != nullptr) power += std::uint32_t(saturate(attacker->getParamUnits(46, 0) * double(power) * 0.01));
            if (power > 999) power = 999;
            std::int32_t bonus = 0;
            if (attacker != nullptr && hasAbility) {
                if (ability.getKind() == 6) bonus = attacker->getAutoAbilityValue(48, style);
                else if (ability.getKind() == 7) bonus = attacker->getAutoAbilityValue(49, style);
            }
            if (attacker != nullptr && id == 33) bonus += attacker->getAutoAbilityValue(45, style);
            if (bonus > 0) power += std::uint32_t(saturate(bonus / 100.0 * power));
            if (power > 999) power = 999;
        }
        // Resistances and built-up values count only against a hostile group, for a player-side
        // character struck by group 7, or when flag 1 is set. Otherwise all three stay 0.
        const bool resists = attacker != nullptr &&
                             (groupsHostile(attacker->getGroup(), getGroup()) ||
                              (isPlayerGroup() && attacker->getGroup() == 7) || testFlag(1) != 0);
        const std::uint32_t looked = result.hasDetail(BattleHitResult::kTp300) ? 105 : id;
        std::int32_t immunity = 0, resistance = 0, accumulated = 0;
        if (resists && isNegative(record, id)) {
            if (looked != 32) {
                // The specification's own value makes the character immune from 100 on and marks
                // the hit as resisted. The second value, asked of the character itself, also
                // lowers the rate further down.
                immunity = specHandle.isBound() ? specHandle.getStatusResistance(std::int32_t(looked)) : 0;
                resistance = getStatusResistance(std::int32_t(looked));
                if (immunity > 99) result.resultFlags |= BattleHitResult::kStatusResisted;
            }
            accumulated = looked < 55 ? param.getEnduranceValue(std::int32_t(looked)) : 0;
        }
        // The later slots follow slot 0: certain if it landed, impossible if not. This works
        // because the slots are decided in ascending order.
        if (row.isDependExEff0() && i > 0) power = (result.statusLanded & 1) != 0 ? 1000 : 0;
        const double b = std::floor(getParamFloat(65) * 0.01 * 100.0) / 100.0;
        // Status classes 3 and 4 scale by parameters 49 and 50: the class column comes with the
        // status rows' class field, so every status is of the ordinary class here.
        const double classFactor = 100.0;
        // Resistance 50 and power 50, with b at 0, give 0.5 * 0.5 * 100 = 25. Since 100 is needed
        // to land, this hit lands only with at least 75 built up by earlier ones.
        const std::int32_t rate =
            saturate(((1.0 - resistance / 100.0) + b) * (double(power) / 100.0) * (classFactor / 100.0) * 100.0);
        const std::int32_t total = id == 32 ? 100 : rate + accumulated;
        bool landed = false, rolled = false;
        // Refusals are tested first, so an immunity of 100 stops even a power of 1000. Next come
        // the certain cases, and only what is left is compared with the threshold.
        if (power < 1 || immunity > 99 || resistance > 99) {
        } else if (power > 999 || (immunity == 0 && id == 33)) {
            landed = true;
        } else {
            rolled = true;
            landed = total > 99;
        }
        if (landed) {
            result.statusLanded |= std::uint8_t(1u << i);
            if (id == 101 || id == 107) result.detailFlags |= BattleHitResult::kInstantDeath;
            if (record.isBound() && record.isBad()) result.detailFlags |= BattleHitResult::kFlaggedStatusLanded;
            // Once the status lands, its built-up value is removed, so the next attempt starts
            // from nothing.
            if (id < 55) param.removeEnduranceOfKind(std::int32_t(id));
            any = true;
        }
        if (rolled) {
            result.statusRate = rate;
            result.statusRolled |= std::uint8_t(1u << i);
        }
        // Runs for a refused slot too; it is enough that the record lookup succeeded.
        augurInfo.revealStatus(std::int32_t(id));
    }
    if (any) result.resultFlags |= BattleHitResult::kStatusLanded;
    return any;
}

// Runs the roll for a landed hit and may take the landing back. A hit that missed is only marked
// as carrying a status, so nothing is rolled or built up by it.
void BattleChara::checkStatusEffectHit_(BattleHitResult& result, BattleDamageSource& source,
                                        const db::BattleDamageSourceInfo& row, std::int32_t hitNumber) {
    if (!row.isBound()) return;
    if (!result.landed()) {
        for (std::int32_t i = 0; i < 8; ++i)
            if (row.getExEff(i) != 0) result.resultFlags |= BattleHitResult::kCarriesStatus;
        return;
    }
    // The roll must stay on the left of the test: it fills in the result for each bound row, while
    // the column on the right matters only when nothing landed.
    if (!rollHitStatusEffects_(result, source, hitNumber) && row.isHitByExEff())
        result.resultFlags &= ~BattleHitResult::kLanded;
}

// Carries out what rollHitStatusEffects_ decided, then passes the outcome of rolled slots back to
// the built-up values that the next roll reads.
void BattleChara::applyHitStatusEffects_(BattleHitResult& result, BattleDamageSource& source,
                                         const db::BattleDamageSourceInfo& row) {
    if (!row.isBound()) return;
    std::uint8_t landedBits = result.statusLanded, rolledBits = result.statusRolled;
    // The bits are consumed from local copies, so the loop stops after the last marked slot and
    // the result keeps its own bits for later readers.
    for (std::int32_t i = 0; i < 8 && (landedBits | rolledBits) != 0; ++i) {
        const std::uint32_t id = row.getExEff(i);
        const std::uint8_t bit = std::uint8_t(1u << i);
        const bool landed = (landedBits & bit) != 0, rolled = (rolledBits & bit) != 0;
        landedBits &= std::uint8_t(~bit);
        rolledBits &= std::uint8_t(~bit);
        if (id == 0) continue;
        db::StatusEffectInfo record;
        if (!findRecord(record, id, row.getExEffStMod(i), id == 124 || id == 129)) continue;
        if (id == 26) result.detailFlags |= BattleHitResult::kStatus26;
        std::int32_t newId = -1;
        const std::int32_t answer = applyStatusEffectFromHit_(&newId, id, row, i, record, landed, source, 2, result);
        // A slot that landed as certain was not rolled and builds up nothing. Ids from 55 on have
        // no built-up value either.
        if (!rolled || id >= 55) continue;
        // Answers 1 to 4 and -2 are passed on as true and -4 as false, which is also what a slot
        // that did not land returns. Other answers leave the built-up value untouched.
        if ((answer >= 1 && answer <= 4) || answer == -2) {
            param.accumulateEndurance(std::int32_t(id), true, result.statusRate, getEnduranceRecoverySpeed());
        } else if (answer == -4) {
            param.accumulateEndurance(std::int32_t(id), false, result.statusRate, getEnduranceRecoverySpeed());
        }
    }
    if (isGroup0AndNotKind19() && testFlag(142) != 0 && std::strncmp(source.label.chars, "it010_00_0", 16) == 0)
        clearFlag(142);
}

// Works out the duration first, then hands ids below 55 to applyStatusByName and carries out the
// higher ones in the switch. The answer stays at -4 unless a branch changes it, and outId is -1
// until a status is applied.
std::int32_t BattleChara::applyStatusEffectFromHit_(std::int32_t* outId, std::uint32_t id,
                                                    const db::BattleDamageSourceInfo& row, std::int32_t slot,
                                                    const db::StatusEffectInfo& record, bool landed,
                                                    BattleDamageSource& source, std::int32_t applyMode,
                                                    BattleHitResult& result) {
    if (outId != nullptr) *outId = -1;
    if (!landed) return -4;
    BattleChara* attacker = BattleMain::getBattleChara(result.attacker);
    const std::int32_t style = attackStyle(source);
    const std::int32_t frames = source.getStatusEffectTime(slot);
    std::int32_t d = 0;
    BattleMain* battle = BattleMain::instance();
    if (frames > 0) {
        // Converts at 60 frames a second: 90 frames are 1500 ms, of which the script call receives
        // 1 whole second. With no frames, or without a battle, the duration stays 0.
        const std::int32_t ms = frames * 1000 / 60;
        const std::int32_t args[5] = {result.attacker, ms / 1000, row.getExEffCoef(slot) / 100, 0, handle()};
        d = battle != nullptr ? battle->calcEnchantTime(args) : 0;
        if (isNegative(record, id) && record.isBound() && id != 32) {
            // Capped at 99, so resistance alone leaves at least a hundredth of the time. A value
            // of 50 cuts 10000 to 5000.
            const std::int32_t r = std::min(getStatusResistance(std::int32_t(id)), 99);
            d = saturate((1.0 - r * 0.01) * d);
        }
        if (attacker != nullptr) d = saturate((attacker->getParamUnits(47, 0) + 100.0) * d * 0.01);
        if (id >= 1 && id <= 54 && record.isBound()) {
            if (!record.isBad()) {
                std::int32_t bonus = getAutoAbilityValue(193, -1);
                if (attacker != nullptr) {
                    bonus += attacker->getAutoAbilityValue(149, style);
                    if (result.hasDetail(BattleHitResult::kItemAbility)) bonus += attacker->getAutoAbilityValue(112, style);
                    // Lengthens the statuses the struck character already holds; the duration of
                    // the new one is not affected by it.
                    if (attacker->hasAutoAbility(25, style))
                        param.extendStatusEffects(attacker->getAutoAbilityValue(25, style) * 1000, false);
                }
                // The bonuses are added up before they are applied: 25 and 25 turn 10000 into
                // 15000.
                if (bonus != 0) d += saturate(bonus / 100.0 * d);
            } else {
                std::int32_t reduction = id != 31 && id != 32 ? getAutoAbilityValue(121, -1) : 0;
                // With values of 20, 50 and 30 the duration is halved. The floor of 1 below keeps
                // a full reduction from ending at zero or less.
                for (const ResistanceEffects& e : kResistanceEffects)
                    if (e.id == std::int32_t(id))
                        reduction = std::max({reduction, getAutoAbilityValue(e.first, -1), getAutoAbilityValue(e.second, -1)});
                if (reduction != 0) {
                    d += saturate(reduction * double(d) * -0.01);
                    if (d < 1) d = 1;
                }
                if (attacker != nullptr && attacker->hasAutoAbility(24, style))
                    param.extendStatusEffects(attacker->getAutoAbilityValue(24, style) * 1000, true);
            }
        }
    }
    if (id < 55) {
        std::int32_t check = -4;
        applyStatusByName(outId, &check, record.getStoredName(), d, 1, getBattleTime(), result.attacker,
                          source.abilityLabel, applyMode, false, 1.0f);
        return check;
    }
    std::int32_t answer = -4;
    switch (id) {
    case 101:
    case 107:
        // The blow is dropped with a report: HP stays as it was and the answer remains -4.
        if (isDamageInvincible()) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "無敵中に即死処理されたため無視しました。");
            break;
        }
        changeHp(-hp);
        setFlag(85);
        // HP is read again after the change, and the character dies only if it really fell below
        // 1.
        if (hp < 1) {
            setLastAttacker(result.attacker);
            die(result.attacker, true, 0);
        }
        answer = 1;
        break;
    case 103:
    case 104: break;
    case 105:
        // A failed dispel sets the outcome flag that keeps popupKind_ from showing a status for
        // damage types 0 and 4.
        if (!param.dispel(frames < 0 ? 0 : frames) && result.hasDetail(BattleHitResult::kOwnMg240))
            result.detailFlags |= BattleHitResult::kStatusOutcome18;
        break;
    case 106: {
        const bool allowed = result.hasDetail(BattleHitResult::kItemAbility) || result.hasDetail(BattleHitResult::kTp300) ||
                             !(hasAutoAbility(128, -1) || hasAutoAbility(129, -1));
        const std::int32_t level = frames < 1 ? 1 : frames;
        // When abilities 128 or 129 forbid it, the cure is not attempted at all, and that counts
        // the same as a cure that found nothing.
        if ((!allowed || !param.cure(level)) && result.hasDetail(BattleHitResult::kOwnMw200))
            result.detailFlags |= BattleHitResult::kStatusOutcome18;
        break;
    }
    case 108:
        if (testFlag(0) == 0 || testFlag(6) != 0) cancelAllNoExecuteAbility(7);
        // The queue's held Qvt is the reserve; all that is above it goes.
        addQvt(-(qvt > 0 ? qvt : 0), false, false, false, -1);
        break;
    case 100:
    case 102:
    case 109:
    case 120:
    case 128: reportUnimplemented(id); break;
    case 121: break;  // scan points go to the enemy information, which the battle does not keep yet
    case 122:
    case 123: {
        if (testFlag(4) == 0) {
            if (!result.has(BattleHitResult::kWasAlive)) result.detailFlags |= BattleHitResult::kHpStatusApplied;
            break;
        }
        std::int32_t target = maxHp;
        if (id == 122) {
            std::int32_t pct = attacker != nullptr ? attacker->getParamUnits(48, 0) + attacker->getAutoAbilityValue(53, style) : 0;
            pct = pct < 0 ? 0 : pct > 100 ? 100 : pct;
            // Here the slot's time value serves as a percentage of maximum HP. With 25 and a bonus
            // of 50 percent, x is 25 + 12 = 37, so 1000 maximum HP restores 370. The 64-bit
            // product cannot overflow, and the result is at least 1.
            const std::int64_t x = std::int64_t(frames) + std::int64_t(frames) * pct / 100;
            target = x < 100 ? std::int32_t(std::int64_t(maxHp) * x / 100) : maxHp;
            if (target < 1) target = 1;
        }
        const bool allowed = result.hasDetail(BattleHitResult::kItemAbility) ||
                             !(hasAutoAbility(128, -1) || hasAutoAbility(129, -1));
        result.detailFlags |= BattleHitResult::kHpStatusApplied;
        // Revival has to succeed before HP is set. The restored amount is written into damage so
        // that the popup can show it as a heal.
        if (allowed && revive(result.attacker, false, 0) != 0) {
            setHp(target, false, true);
            result.damage = target;
            answer = 1;
        } else {
            result.damage = 0;
        }
        break;
    }
    case 124:
        if (record.isBound())
            applyStatusByName(outId, &answer, record.getStoredName(), d, 1, getBattleTime(), result.attacker,
                              source.abilityLabel, applyMode, false, 1.0f);
        break;
    case 125: {
        const FixedName named = row.getExEffStMod(slot);
        // Each test protects the next: an empty name is not looked up, and removal is tried only
        // for an effect that is held.
        const bool removed = !named.isEmpty() && param.findStatusEffect(named) != nullptr &&
                             param.removeStatusEffectByName(named, 13);
        answer = removed ? -3 : -4;
        if (result.hasDetail(BattleHitResult::kItemAbility)) {
            if (removed || result.hasDetail(BattleHitResult::kStatusOutcome20))
                result.detailFlags |= BattleHitResult::kStatusOutcome20;
        } else {
            result.detailFlags |= BattleHitResult::kStatusOutcome17;
        }
        break;
    }
    case 126: param.extendStatusEffects(d, false); break;
    case 127: param.extendStatusEffects(d, true); break;
    case 129: {
        const FixedName named = row.getExEffStMod(slot);
        const BattleCharaStatusEffect* held = named.isEmpty() ? nullptr : param.findStatusEffect(named);
        if (held != nullptr && (held->flags & BattleCharaStatusEffect::kLocked) == 0) {
            // Copied before the removal, because held points at the very effect being removed. The
            // effect is then applied again with the new duration and its old count.
            const std::int32_t count = held->mods[0].count;
            param.removeStatusEffectByName(named, 2);
            applyStatusByName(outId, &answer, named, d, count, getBattleTime(), -1, FixedName{}, applyMode, false, 1.0f);
        }
        break;
    }
    default: break;
    }
    // Reached after the switch whatever the branch did, so even an ignored instant death clears
    // its built-up value. Ids below 55 returned earlier and are cleared by the roll.
    if (id >= 100 && id <= 105) param.removeEnduranceOfKind(std::int32_t(id));
    return answer;
}

}  // namespace vireo::battle
