// A battle character's ability routines: the gauge changes that payments, hits and scripts make.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/hit/BattleCharaStatusEffect.h>
#include <app/common/battle/damage/BattleDamageSource.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/battle/DatabaseBattleCharaSpec.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <app/common/db/battle/DatabaseBattleState.h>
#include <app/common/db/battle/DatabaseDatasheetInfo.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>

namespace vireo::battle {

namespace {
// Registers learned abilities and auto abilities, scales enemy hit points, changes the gauge,
// applies status effects and works out what auto abilities add to a hit. Rewards from a landed hit
// reach the gauge through addQvt, which splits between the style gauges and the plain one. The
// threshold routines walk the combined auto ability list of one style, apply statuses by sheet
// number or by name, and then mark each item used so that it does not fire again while the mark
// stands. Most lookups may find nothing: an unbound row, a null battle or a missing list usually
// means no effect, and data faults are reported through reportDebugError.
constexpr std::uint32_t kRolePlanner = 19;
constexpr const char* kSource = "src/app/common/battle/BattleChara";
}  // namespace

// Answers 1 when the entry was stored and 0 when it was not. A name without an ability row is
// refused silently, while a full list is reported.
std::int32_t BattleChara::addLearnedAbility(const LearnedAbilityEntry& entry) {
    const db::BattleAbilityInfo ability(entry.name);
    if (!ability.isBound()) return 0;
    if (learnedCount >= learnedCapacity) {
        reportDebugError(nullptr, kSource, __LINE__, kRolePlanner, "習得アビリティの数がMAXを超えています");
        return 0;
    }
    const std::int32_t limit = abilityQueue.qvtLimit;
    // A cost above the queue's limit is only reported: the entry is still stored below and the
    // answer is still 1.
    if (ability.getQvtCost(limit, 0) > limit)
        reportDebugError(nullptr, kSource, __LINE__, kRolePlanner, "アビリティ<%.16s>のＱＶＴがキャラの最大ＱＶＴを超えています",
                         entry.name.chars);
    learnedAbilities[learnedCount++] = entry;
    return 1;
}

// The same contract as addLearnedAbility, with its own array, count and capacity. The sheet row is
// only tested for existence here.
bool BattleChara::addLearnedAutoAbility(const LearnedAbilityEntry& entry) {
    if (db::findResidentRow(db::kSheetBattleAutoAbility, entry.name) == nullptr) return false;
    if (learnedAutoCount >= learnedAutoCapacity) {
        reportDebugError(nullptr, kSource, __LINE__, kRolePlanner, "習得オートアビリティの数がMAXを超えています");
        return false;
    }
    learnedAutoAbilities[learnedAutoCount++] = entry;
    return true;
}

std::int32_t BattleChara::getMsPerQvtUnit() const {
    const std::int32_t v = std::int32_t(getQvtRecoveryVelocity());
    // Integer division, so a velocity of 300 gives 333. Zero or a negative velocity gives 0, which
    // callers must read as no recovery rather than as an instant one.
    return v > 0 ? 100000 / v : 0;
}

FixedName* BattleChara::resolveAbilityName(FixedName* out, const FixedName& name) const {
    resolveOwnAbility(out, name);
    return out;
}

// Only difficulties 0 and 2 have a rate of their own; any other value leaves the hit points as
// they are before the day's factor.
std::int32_t BattleChara::scaleEnemyHpBySpecName(std::int32_t h, const FixedName& specName) {
    const db::BattleConstants constants;
    double x = double(h);
    const std::int32_t difficulty = db::getDifficulty();
    if (difficulty == 0) x *= constants.getEEnemyHpRate();
    else if (difficulty == 2) x *= constants.getHEnemyHpRate();
    // The day's factor applies unless the spec opts out; an unknown spec reads as not opting out.
    const db::BattleCharaSpecInfo spec(specName);
    if (!spec.isBound() || !spec.isDailyAdjust()) x *= battleServices().bossHpFactor();
    // Both factors are applied in double and rounded once here: 1001 at a combined rate of 1.5 is
    // 1501.5 and becomes 1502.
    return std::int32_t(x + 0.5);
}

// Answers the change really made to the plain gauge after clamping, not the amount asked for. With
// 30 in the gauge, an amount of -50 answers -30. In style mode the answer is always 0, so it can't
// be used there to tell whether anything changed.
std::int32_t BattleChara::addQvt(std::int32_t amount, bool allowDebt, bool markInstant, bool allowOverheat,
                                 std::int32_t style) {
    if (inStyleQvtMode()) {
        // The style gauges count ten-thousandths.
        const std::int64_t delta = std::int64_t(amount) * 100;
        // The product is taken in 64 bits and clamped, since an amount above about 21 million
        // would overflow 32 bits once multiplied by 100.
        changeStyleGauge(delta > 0x7fffffff ? 0x7fffffff : delta < -0x7fffffff ? -0x7fffffff : std::int32_t(delta),
                         markInstant, style);
        return 0;
    }
    const std::int32_t old = qvt;
    std::int64_t next = std::int64_t(old) + amount;
    // With flag 1 set, a shortfall goes to startOverheat and never becomes debt, even if allowDebt
    // is true. Without the flag, allowOverheat has no effect.
    if (testFlag(1) != 0) {
        if (next < 0 && allowOverheat) startOverheat(std::int32_t(-next));
    } else if (allowDebt && next < 0) {
        // The debt is replaced, not added to: 30 in the gauge and an amount of -50 leave a debt of
        // 20 and an empty gauge.
        qvtDebt = std::int32_t(-next);
        next = 0;
    }
    // Catches what the branches above left out of range, such as a shortfall with neither debt nor
    // overheat allowed, which is simply dropped.
    qvt = next > maxQvt ? maxQvt : next < 0 ? 0 : std::int32_t(next);
    refreshQvtCache();
    if (markInstant) setFlag(74);
    if (old > 0 && qvt - old <= 0) battleServices().onGaugeSpent();
    return qvt - old;
}

// ---- Status effects. ----

std::int32_t BattleChara::applyStatusEffectByName(std::int32_t* outId, const FixedName& name, std::int32_t duration,
                                                  std::int32_t source, const FixedName& sourceAbility,
                                                  std::int32_t mode, bool locked, float scale) {
    const BattleMain* battle = BattleMain::instance();
    // Outside a battle there is no clock, so the status is stamped with time 0.
    return applyStatusByName(outId, nullptr, name, duration, 0, battle != nullptr ? battle->battleTimeMs : 0, source,
                             sourceAbility, mode, locked, scale);
}

// Applies a status by its system number and answers its id. The id is -1 for a number without a
// row, and *outId is set to -1 first so that it agrees on that path too.
std::int32_t BattleChara::applyStatusByIndex(std::int32_t* outId, std::int32_t number, std::int32_t duration,
                                             std::int32_t time, std::int32_t source, const FixedName& sourceAbility,
                                             std::int32_t mode, bool locked) {
    std::int32_t id = -1;
    if (outId != nullptr) *outId = -1;
    db::StatusEffectInfo row;
    // Script natives pass the number: one the sheet has no row for is a data fault.
    if (db::StatusEffectInfo::systemRowNumber(number) == -1 || !row.assignSystem(number)) {
        reportDebugError(nullptr, kSource, __LINE__, kRolePlanner, "ステータス効果番号(%d)のデータがありません", int(number));
        return -1;
    }
    StatusEffectRequest request;
    request.name = row.getStoredName();
    request.duration = duration;
    request.time = time;
    request.source = source;
    request.sourceAbility = sourceAbility;
    request.applyMode = mode;
    request.locked = locked;
    std::int32_t check = 0;
    param.applyStatusEffectChain(&id, &check, request);
    if (outId != nullptr) *outId = id;
    return id;
}

// Two independent parts: the ability's own automatic status, then a guard status taken from the
// style and button of the current action. The second part runs even when the first is skipped.
void BattleChara::applyAbilityStatus(const FixedName& abilityName) {
    // A registered id blocks the first part, so a status tied to the ability is not applied again
    // until registeredParamId is back at -1.
    if (registeredParamId == -1) {
        const db::BattleAbilityInfo ability(abilityName);
        const FixedName status = ability.isBound() ? ability.getAutoStatusEffect(0) : FixedName{};
        if (!status.isEmpty()) {
            // -1 frames is the unlimited duration, not a limited status with no time left.
            const std::int32_t ms = ability.getAutoStatusEffectTimeMs(0);
            // The integer quotient -1000 / 60 is -16, so exactly -16 becomes -1 and other times,
            // such as 500, pass unchanged.
            const std::int32_t duration = ms == -1000 / 60 ? -1 : ms;
            std::int32_t id = -1;
            applyStatusEffectByName(&id, status, duration, handle(), abilityName, 1, false, 1.0f);
            if (ability.hasAutoStatusEffectEnd(0)) {
                // Only a status that ends with the ability has its id kept; otherwise the id is
                // lost when this block ends.
                registeredParamId = id;
            } else {
                reportDebugError(nullptr, kSource, __LINE__, kRolePlanner,
                                 "アビリティステータス効果：効果時間-1で終了を連動させない設定とゾンビなります。");
            }
        }
    }
    // 255 means no style or no button. The cast makes a button stored as -1 count as 255 as well.
    if (actionStyle != 255 && std::uint8_t(actionButton) != 255) {
        db::DatabaseAbilityItemManager* items = db::DatabaseAbilityItemManager::instance();
        const std::int32_t id = db::getStyleAbilityId(actionStyle, actionButton);
        const db::AbilityItem* item = items != nullptr && id != -1 ? items->getItem(db::AbilityId(id)) : nullptr;
        // A missing manager, ability id or item all end as 0, which applies no guard status.
        const std::int32_t v = item != nullptr ? item->getValue(9) : 0;
        if (v != 0) {
            std::int32_t statusId = -1;
            param.applyStatusEffect(&statusId, FixedName::fromText("guard_param"), v, handle(), FixedName{}, 15, false);
        }
    }
}

// ---- Auto abilities on hit points and a low style gauge. ----

namespace {

// Pairs an auto ability kind with the status numbers it applies through applyStatusByIndex. Unused
// places hold -1 and are skipped.
struct ThresholdKind {
    std::int32_t kind;
    std::int32_t statuses[4];
};

// Kind 80 is not listed because its statuses come by name from its own sheet row;
// runHpThresholdAutoAbilities handles it after this table.
constexpr ThresholdKind kHpThresholds[] = {
    {71, {10, -1, -1, -1}}, {72, {11, -1, -1, -1}}, {73, {12, -1, -1, -1}}, {74, {1, -1, -1, -1}},
    {75, {2, -1, -1, -1}},  {76, {3, -1, -1, -1}},  {79, {36, -1, -1, -1}}, {81, {19, -1, -1, -1}},
    {82, {10, 11, 12, 19}}, {77, {10, 11, 12, -1}}, {78, {10, 11, 12, -1}},
};

}  // namespace

// Applies up to two statuses named in the auto ability's row, skipping empty names. extra2 is
// multiplied by 1000 for the duration, so 30 becomes 30000. An unbound row applies nothing.
void BattleChara::applyListedStatuses(const ListedAutoAbility& item) {
    const db::BattleAutoAbilityInfo row(item.name);
    for (std::int32_t n = 0; n < 2 && row.isBound(); ++n) {
        const FixedName status = row.getArgString(n);
        if (!status.isEmpty())
            applyStatusEffectByName(nullptr, status, std::int32_t(item.extra2) * 1000, handle(), FixedName{}, 1, false,
                                    1.0f);
    }
}

// Turns hit points into a percentage and fires each unused item whose threshold has been reached.
// An item with extra 30 fires at 30 % and not at 31 %.
void BattleChara::runHpThresholdAutoAbilities() {
    if (styleParam == nullptr) return;
    std::int32_t p = 0;
    // Taking the full case first also keeps the division below away from a maximum of 0, since it
    // is reached only when 0 < hp < maxHp.
    if (hp >= maxHp) {
        p = 100;
    } else if (hp > 0) {
        // Any hit point left counts as 1 %.
        p = std::int32_t(std::trunc(double(hp) * 100.0 / double(maxHp) + 0.9999));
        // 100 is kept for full hit points and 0 for none: 999 of 1000 computes as 100 and is
        // brought down to 99, while 1 of 2000000 truncates to 0 and is raised to 1.
        p = p < 1 ? 1 : p > 99 ? 99 : p;
    }
    const BattleMain* battle = BattleMain::instance();
    const std::int32_t t = battle != nullptr ? battle->battleTimeMs : 0;
    const std::int32_t s = BattleMain::getCurrentStyleIndex();
    const std::int32_t count = styleParam->getCombinedListCount(s);
    for (const ThresholdKind& k : kHpThresholds) {
        if (!hasAutoAbility(k.kind, s)) continue;
        for (std::int32_t i = 0; i < count; ++i) {
            ListedAutoAbility* item = styleParam->getCombinedListItem(s, i);
            if (item == nullptr || item->kind() != k.kind || item->used() || p > std::int32_t(item->extra)) continue;
            for (std::int32_t status : k.statuses) {
                if (status != -1)
                    applyStatusByIndex(nullptr, status, std::int32_t(item->extra2) * 1000, t, -1, FixedName{}, 1, false);
            }
            // Marked once all of the item's statuses have been applied, so a kind with several
            // statuses gives them together. Two items of the same kind are marked separately.
            item->word |= ListedAutoAbility::kUsed;
        }
    }
    // This return ends the routine for characters without kind 80, so a step added below it would
    // not run for them.
    if (!hasAutoAbility(80, s)) return;
    for (std::int32_t i = 0; i < count; ++i) {
        ListedAutoAbility* item = styleParam->getCombinedListItem(s, i);
        if (item == nullptr || item->kind() != 80 || item->used() || p > std::int32_t(item->extra)) continue;
        applyListedStatuses(*item);
        item->word |= ListedAutoAbility::kUsed;
    }
}

void BattleChara::runStyleGaugeAutoAbilities(std::int32_t style) {
    // The style is checked before it indexes styleGauges further down.
    if (styleParam == nullptr || !BattleCharaStyleParam::validStyle(style) || !hasAutoAbility(172, style)) return;
    const std::int32_t count = styleParam->getCombinedListCount(style);
    for (std::int32_t i = 0; i < count; ++i) {
        ListedAutoAbility* item = styleParam->getCombinedListItem(style, i);
        if (item == nullptr || item->kind() != 172 || item->used()) continue;
        // Compares whole units: with extra 25 the limit is 260000, so a value of 259999, or
        // 25.9999 units, still fires and 260000 does not. The 64-bit product can't overflow.
        if (std::int64_t(styleGauges[style].value) >= (std::int64_t(item->extra) + 1) * 10000) continue;
        applyListedStatuses(*item);
        item->word |= ListedAutoAbility::kUsed;
    }
}

// ---- Rewards of a landed hit. ----

std::int32_t BattleChara::getNegativeStatusCount() const { return std::int8_t(param.negativeCount()); }

// Handles three separate results of a hit: the gauge reward, the end of an element enchant and
// trophy progress. The first two need the struck object to be a battle character; the trophy test
// does not.
void BattleChara::grantDealtHitRewards(const db::BattleDamageSourceInfo& row, std::uint32_t sourceFlags,
                                       std::uint32_t resultFlags, std::int32_t damage, std::int32_t struckHandle) {
    BattleMain* battle = BattleMain::instance();
    BattleObject* object = battle != nullptr ? battle->objectOf(struckHandle) : nullptr;
    const BattleChara* struck = object != nullptr ? object->asBattleChara() : nullptr;
    const bool landed = (resultFlags & (1u << 30)) != 0;
    std::int64_t reward = 0;
    if (struck != nullptr && (landed || (resultFlags & (1u << 21)) != 0)) {
        if (hasAutoAbility(13, -1) && struck->getNegativeStatusCount() > 0 && isHostileTo(struckHandle))
            reward = getAutoAbilityValue(13, -1);
        if (hasAutoAbility(28, -1) && damage > 0 && (sourceFlags & 0x40000u) == 0) reward += getAutoAbilityValue(28, -1);
        // A percentage of what the two lines above collected, so it has to come last: rewards of
        // 200 and 100 with a value of 50 give 300 + 150 = 450.
        if (hasAutoAbility(41, -1)) reward += std::int64_t(double(getAutoAbilityValue(41, -1)) / 100.0 * double(reward));
    }
    if (struck != nullptr && row.isBound() && (row.getType() == 1 || row.getType() == 2)) {
        // An element enchant ends on the first hit its element does not fully reach.
        const std::int32_t e = getElementIndex();
        if (e >= 0 && e <= 7 && (row.getRsvFlag3() || row.getElemAttr(e))) {
            const std::int32_t affinity = struck->getElementAffinity(e);
            // The status kind is the element index plus 2, so elements 0 to 7 map to kinds 2 to 9.
            if (affinity >= 2 && affinity <= 5) param.removeStatusOfKind(e + 2, 1);
        }
    }
    if (testFlag(1) != 0 && landed && damage >= db::BattleConstants().getTrpDamage()) db::tellTrophyProgress(37);
    // Paid without debt or overheat, and marked instant. In style mode addQvt turns the same
    // number into style gauge units.
    if (reward != 0) addQvt(std::int32_t(reward), false, true, false, -1);
}

// Sums the bonuses and penalties that auto abilities give one damage source against one target.
// The sum is kept in 64 bits and clamped to the 32-bit range at the end.
std::int32_t BattleChara::getDamageSourceBonus(const BattleDamageSource& source, std::int32_t target) const {
    const std::int32_t low = source.styleWord & 0xf;
    // The low four bits hold the style, and 15 stands for none, passed on as -1.
    const std::int32_t style = low == 0xf ? -1 : low;
    db::BattleDamageSourceInfo row;
    source.getInfoForHit(row, source.hitIndex);
    std::int64_t result = getAutoAbilityBonus(row, style);
    // The single-target test reads the damage source the ability names when the ability exists.
    const db::BattleAbilityInfo ability(source.abilityLabel);
    const db::BattleDamageSourceInfo named =
        ability.isBound() ? db::BattleDamageSourceInfo(FixedName::fromText(ability.getRtDamageSource())) : row;
    const bool exists = named.isBound();
    // Kinds 108 and 109 are opposites: the one whose target test fails subtracts its second value
    // instead of adding nothing. If the ability exists but the source it names does not, both
    // subtract.
    if (hasAutoAbility(108, style)) {
        if (exists && !named.isHitNonTarget()) result += getAutoAbilityValue(108, style);
        else result -= getAutoAbilityValue2(108, style);
    }
    if (hasAutoAbility(109, style)) {
        if (exists && named.isHitNonTarget()) result += getAutoAbilityValue(109, style);
        else result -= getAutoAbilityValue2(109, style);
    }
    if (styleParam != nullptr) {
        const float d = gapTo(target, ability.isBound() ? std::int32_t(ability.getKind()) : 0);
        // List access needs a real style index, so -1 is replaced by the current style here, while
        // the hasAutoAbility calls still receive -1.
        const std::int32_t s = style == -1 ? BattleMain::getCurrentStyleIndex() : style;
        const std::int32_t count = BattleCharaStyleParam::validStyle(s) ? styleParam->getCombinedListCount(s) : 0;
        for (std::int32_t i = 0; i < count; ++i) {
            const ListedAutoAbility* item = styleParam->getCombinedListItem(s, i);
            if (item == nullptr) continue;
            // extra is in hundredths of the distance unit: 250 gives a reach of 2.5. Kind 110 pays
            // at or inside that distance and kind 111 at or beyond it, so at exactly 2.5 both pay.
            const float reach = float(std::int32_t(item->extra)) * 0.01f;
            if (item->kind() == 110 && reach >= d) result += std::int32_t(item->extra2);
            if (item->kind() == 111 && d >= reach) result += std::int32_t(item->extra2);
        }
    }
    // Needs a known button, because the style and button together find the ability id whose mode
    // is tested.
    if (hasAutoAbility(151, style) && source.abilityButton != -1) {
        const std::int32_t s = style == -1 ? BattleMain::getCurrentStyleIndex() : style;
        const std::int32_t id = db::getStyleAbilityId(s, source.abilityButton);
        if (id != -1 && db::getAbilityItemMode(id) == 2) result += getAutoAbilityValue(151, style);
    }
    if (testFlag(154) != 0 && ability.isBound()) result += ability.getTechBonusRate();
    if (result > 0x7fffffff) return 0x7fffffff;
    if (result < -0x7fffffff - 1) return -0x7fffffff - 1;
    return std::int32_t(result);
}

}  // namespace vireo::battle
