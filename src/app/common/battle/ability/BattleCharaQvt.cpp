// The Qvt gauge: the single gauge of every character and the leader's three style gauges, their
// recovery, the drain of continuous abilities and the spending thresholds of the style gauges.
// Runs every battle frame for every joined character: no lock, no allocation.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMainLocal.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/sound/GeneralSe.h>
#include <util/lib_gf/PlayLog.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <cmath>

namespace vireo::battle {

namespace {

// The single gauge counts in hundredths of a point and the style gauges in ten-thousandths, so the
// bare factors of 100 below convert between the two scales.
constexpr std::int32_t kHundredthsPerPoint = 100;
constexpr std::int32_t kStyleUnitsPerPoint = 10000;

bool debugSwitch(std::uint32_t bit) { return (debugOptionWord(kDebugBattleQvtWord) & bit) != 0; }


// The chain kind of an ability (0 none, 1 ends on a timeout unless held, 3 ends with its end
// motion). The ability sheet carries no chain column yet: every ability reads 0.
std::int32_t chainKindOf(const FixedName& ability) {
    (void)ability;
    return 0;
}

// Converting an out-of-range double to an integer is undefined in C++, so values beyond either end
// are pinned first; in-range values lose their fraction toward zero.
std::int32_t saturate(double v) {
    if (v >= 2147483647.0) return 0x7fffffff;
    if (v <= -2147483648.0) return std::int32_t(0x80000000u);
    return std::int32_t(v);
}

}  // namespace

void addBattlePlayLog(const char* name, std::int32_t amount) {
    Gf::PlayLogParamHashNode& node = PlayLogParamTable::instance().findOrAdd(name);
    node.setInt(node.getInt() + amount);
}

// Kinds outside the table and outside 100 to 109 read as inactive without reaching param.
bool BattleChara::statusActive(std::int32_t kind) const {
    const bool inTable = (kind >= 0 && kind < kStatusKindCount) || (kind >= 100 && kind <= 109);
    return inTable && param.checkStatusEffect(kind);
}

bool BattleChara::inStyleQvtMode() const { return testFlag(1) != 0 && !debugSwitch(kDebugStyleQvtOffSwitch); }

// Only the drain of a continuous ability is skipped while this holds; recovery in the same frame
// still runs.
bool BattleChara::isQvtFree() const {
    return testFlag(20) != 0 || (testFlag(0) != 0 && (debugOptionWord(kDebugBattleWord) & kDebugPcQvtInfinitySwitch) != 0);
}

// Style -1 means the current style, and outside style mode the argument is ignored. A style gauge
// truncates, so 19999 units give 1 point, while the single gauge rounds, so 149 gives 1 and 150
// gives 2.
std::int32_t BattleChara::getQvtUnits(std::int32_t style) const {
    if (inStyleQvtMode()) {
        const std::int32_t s = style == -1 ? BattleMain::getCurrentStyleIndex() : style;
        return BattleCharaStyleParam::validStyle(s) ? styleGauges[s].value / kStyleUnitsPerPoint : 0;
    }
    // Whole points, halves away from zero.
    return qvt >= 0 ? (qvt + 50) / kHundredthsPerPoint : -((-qvt + 50) / kHundredthsPerPoint);
}

// In style mode one style short of its maximum is enough to return false.
bool BattleChara::isQvtFull() const {
    if (inStyleQvtMode()) {
        for (const StyleGauge& g : styleGauges)
            if (g.value != g.max) return false;
        return true;
    }
    return qvt == maxQvt;
}

float BattleChara::getQvtRecoveryVelocity() const {
    const BattleMain* battle = BattleMain::instance();
    const float scale = battle != nullptr ? battle->getQvtRecoveryScale() : 1.0f;
    std::int32_t p44 = param.getValue(44, kLayerValue);
    // The floor keeps at least a tenth of the base rate: a value of -100 counts as -90 and gives a
    // factor of 0.1.
    if (p44 < -90) p44 = -90;
    return float(qvtRecoveryBase) * scale * (1.0f + float(p44) / 100.0f);
}

// ratioQvt holds hundredths in both modes, hence the division of the style value by 100. It is a
// copy, so code that changes a gauge has to call this again.
void BattleChara::refreshQvtCache() {
    if (inStyleQvtMode()) {
        const std::int32_t s = BattleMain::getCurrentStyleIndex();
        ratioQvt = BattleCharaStyleParam::validStyle(s) ? styleGauges[s].value / 100 : 0;
    } else {
        ratioQvt = qvt;
    }
    ratioMaxQvt = maxQvt;
}


void BattleChara::playGaugeSound() {
    ++gaugeSoundCount;
    sound::play2d(nullptr, FixedName::fromText("general"), qvtFullSound, 0.0f, 1);
}

// Returns 1 without stopping anything when the end is deferred through flag 157. Otherwise the
// channel stops at once, and the result tells whether flag 153 was set on entry, which is why it
// is read before stopChannel.
std::int32_t BattleChara::endContinuousAbility() {
    const std::int32_t kind = chainKindOf(currentAbilityName);
    if (kind == 1 && testFlag(45) == 0) {
        setFlag(157);
        return 1;
    }
    // Kinds 1 (held) and 3 force their end motion, which comes with the reaction states.
    clearFlag(157);
    const std::int32_t result = testFlag(153) != 0 ? 1 : 2;
    stopChannel();
    setFlag(158);
    return result;
}

void BattleChara::updateQvt(std::int32_t ms) {
    const BattleMain* battle = BattleMain::instance();
    // A freeze holds back drain, debt payment and recovery alike, in both gauge modes.
    if (battle != nullptr && battle->qvtFrozen) return;
    const bool leader = testFlag(1) != 0;
    if (leader && inStyleQvtMode()) {
        updateStyleGauges(ms);
        return;
    }
    if (leader && (testFlag(153) != 0 || testFlag(150) != 0)) {
        // A plain row read: a row handle would take its live list's lock every frame.
        const std::uint8_t* row = db::findResidentRow(db::kSheetBattleAbility, lastAbilityName);
        if (row != nullptr && !isQvtFree()) {
            const db::BattleAbilityRow ability(row);
            // The stay count is in points per second. With 5 points and a 33 ms frame, 5 * 100 *
            // 33 / 1000 takes 16 hundredths, the half being dropped; the 64-bit product keeps
            // large counts from overflowing.
            const std::int64_t drain = std::int64_t(ability.getQvtStayCount()) * kHundredthsPerPoint * ms / 1000;
            qvt = saturate(double(qvt) - double(drain));
            refreshQvtCache();
            if (qvt <= 0) {
                // The overshoot has to be read before qvt is reset to 0: a gauge of 10 drained by
                // 16 passes 6 to startOverheat.
                if (ability.isQvtOverHeat()) startOverheat(-qvt);
                endContinuousAbility();
                qvt = 0;
            }
            addBattlePlayLog("battle.qvtTotal", std::int32_t(drain));
        }
    }
    const float scale = battle != nullptr ? battle->getQvtRecoveryScale() : 1.0f;
    double r = 0.0;
    if (!canRecoverQvt()) {
        if (leader) recoveryTime = 0;
    } else if (leader) {
        // The leader's rate is the whole gauge per second before scaling: a maximum of 10000 gains
        // 330 in a 33 ms frame.
        const std::int64_t perFrame = std::int64_t(maxQvt) * ms / 1000;
        r = double(perFrame) * scale * (1.0 + double(param.getValue(44, kLayerValue)) / 100.0);
        recoveryTime += ms;
    } else {
        r = double(getQvtRecoveryVelocity()) * ms / 1000.0;
    }
    // Value 45 is a flat amount per second that applies even when canRecoverQvt refuses the normal
    // recovery. Both parts are summed before truncation, and what is left below one hundredth is
    // not carried to the next frame.
    std::int64_t g = std::int64_t(double(param.getValue(45, kLayerValue)) * ms / 1000.0 + r);
    if (testFlag(0) != 0 && debugSwitch(kDebugUserQvtMaxSwitch)) g = maxQvt;
    if (testFlag(38) != 0) g = maxQvt;
    // Debt is paid before the gauge sees any gain. With a debt of 50 and 30 gained per frame, the
    // first frame leaves 20 owed and the gauge untouched, and the second puts 10 into the gauge. A
    // negative gain raises the debt.
    if (qvtDebt > 0) {
        if (g < qvtDebt) {
            qvtDebt -= std::int32_t(g);
            return;
        }
        g -= qvtDebt;
        qvtDebt = 0;
    }
    if (g == 0) return;
    const bool wasFull = qvt == maxQvt;
    // Taken before qvt changes, so that the sound check below can tell whether this frame's gain
    // made more queued abilities payable.
    const std::int32_t covered = abilityQueue.getPayableStockCount(getQvtUnits());
    const std::int64_t next = std::int64_t(qvt) + g;
    if (leader) {
        // Only the part that fits is logged: 30 gained at 9990 of 10000 counts as 10. The clamp
        // below works from next, so trimming g does not alter the gauge.
        if (next > maxQvt) g -= next - maxQvt;
        if (g > 0) {
            addBattlePlayLog("battle.qvtRecover", std::int32_t(g));
            addBattlePlayLog("battle.qvtRecoverTime", ms);
        }
    }
    qvt = next > maxQvt ? maxQvt : next < 0 ? 0 : std::int32_t(next);
    refreshQvtCache();
    if (testFlag(0) != 0) {
        const bool nowFull = qvt == maxQvt;
        if ((nowFull && !wasFull) || abilityQueue.getPayableStockCount(getQvtUnits()) > covered) playGaugeSound();
    }
}

void BattleChara::updateStyleGauges(std::int32_t ms) {
    recoveryTime += ms;
    const std::int32_t s = BattleMain::getCurrentStyleIndex();
    if (!BattleCharaStyleParam::validStyle(s)) return;
    const double seconds = double(ms) / 1000.0;
    // Value 45 is in hundredths per second, as in updateQvt, and is scaled here to style units: 50
    // over 20 ms gives 100 units, one hundredth of a point.
    const std::int32_t base = saturate(double(param.getValue(45, kLayerValue)) * 100.0 * seconds);
    // Under either status the current style receives just the flat amount. Drain, thresholds,
    // normal recovery and the other styles are all skipped for the frame.
    if (statusActive(26) || statusActive(52)) {
        const bool wasFull = styleGauges[s].value == styleGauges[s].max;
        changeStyleGauge(base, false, s);
        if (!wasFull && styleGauges[s].value == styleGauges[s].max && testFlag(0) != 0) playGaugeSound();
        return;
    }
    if (testFlag(153) != 0 && testFlag(157) == 0 && (testFlag(131) != 0 || statusActive(45))) channelTime += ms;
    BattleMain* battle = BattleMain::instance();
    const double mult = (1.0 + double(param.getValue(44, kLayerValue)) / 100.0) *
                        (battle != nullptr ? battle->getQvtRecoveryScale() : 1.0f);
    const bool recover = canRecoverQvt();
    // The style that pays the drain: while flag 7 is set it is the action's own style, even if the
    // current style differs, and 255 falls back to the current one.
    const std::int32_t h = testFlag(7) != 0 && actionStyle != 255 ? actionStyle : s;
    const bool shared = testFlag(148) != 0;
    bool sound = false;
    for (std::int32_t i = 0; i < kStyleCount; ++i) {
        StyleGauge& gauge = styleGauges[i];
        const bool wasFull = gauge.value == gauge.max;
        if (i == h) {
            if (testFlag(1) != 0 && testFlag(153) != 0 && (testFlag(131) != 0 || statusActive(45)) && !isQvtFree()) {
                const std::uint8_t* row = db::findResidentRow(db::kSheetBattleAbility, lastAbilityName);
                if (row != nullptr) {
                    const db::BattleAbilityRow ability(row);
                    const std::int32_t drain =
                        saturate(double(ability.getQvtStayCount()) * kStyleUnitsPerPoint * seconds);
                    if (shared && battle != nullptr) {
                        // The shared gauge takes hundredths: 5 points per second over 20 ms is
                        // 1000 style units, passed on as -10.
                        battle->addSharedGauge(-drain / 100);
                        if (battle->sharedGauge <= 0) endContinuousAbility();
                    } else {
                        changeStyleGauge(-drain, false, i);
                        // Queued abilities reserve their cost. At 30000 units with a queued cost
                        // of 3 points nothing is left over, so the channel ends unless status 131
                        // allows the reserve to be used.
                        const std::int64_t held = std::int64_t(abilityQueue.getTotalCost()) * kStyleUnitsPerPoint;
                        if (gauge.value <= 0 || (!statusActive(131) && gauge.value - held <= 0)) endContinuousAbility();
                    }
                    addBattlePlayLog("battle.qvtTotal", drain / 100);
                }
            }
            changeStyleGauge(base, false, i);
        }
        if (testFlag(6) != 0 && styleParam != nullptr) {
            const std::int32_t before = gauge.spentBeforeFrame;
            const std::int32_t spent = gauge.spentThisAction;
            // A threshold fires in the frame where spending reaches or passes it. Going from 10000
            // to 30000 fires one at 20000, and the next frame starts from 30000, so it does not
            // fire again.
            auto crossed = [&](std::int64_t t) { return before < t && t <= spent; };
            const bool refund = hasAutoAbility(64, i);
            const bool first = hasAutoAbility(66, i);
            const bool heal = hasAutoAbility(199, i);
            const std::int32_t count = styleParam->getCombinedListCount(i);
            for (std::int32_t k = 0; k < count; ++k) {
                const ListedAutoAbility* item = styleParam->getCombinedListItem(i, k);
                if (item == nullptr) continue;
                const std::int64_t v1 = std::int32_t(item->extra);
                const std::int32_t v2 = std::int32_t(item->extra2);
                // Abilities 64, 66 and 199 all read the entries of kind 64, and several can act on
                // the same one. The first two take both values as points; 199 takes a threshold in
                // hundredths and a percentage of maxHp.
                if (item->kind() == 64) {
                    if (refund && crossed(v1 * kStyleUnitsPerPoint)) changeStyleGauge(v2 * kStyleUnitsPerPoint, false, i);
                    // Applies only to the first spending of an action, and only if it is at most
                    // v1 points.
                    if (first && before == 0 && spent > 0 && v1 * kStyleUnitsPerPoint >= spent)
                        changeStyleGauge(v2 * kStyleUnitsPerPoint, false, i);
                    if (heal && crossed(v1 * 100)) setHp(hp + saturate(double(maxHp) * v2 / 100.0));
                } else if (item->kind() == 200 && crossed(v1 * kStyleUnitsPerPoint)) {
                    db::addGp(v2, -1);
                } else if (item->kind() == 152 && crossed(v1 * kStyleUnitsPerPoint)) {
                    // The row's two statuses for the second value in seconds.
                    applyListedStatuses(*item);
                }
            }
            // Moved forward only after the whole list is checked, so every entry compares against
            // the same interval.
            gauge.spentBeforeFrame = gauge.spentThisAction;
        }
        // Styles other than h recover even when canRecoverQvt refuses, but flag 148 stops this
        // recovery for all of them.
        if (!shared && (recover || i != h)) {
            double gain = double(gauge.ratePerSecond) * seconds * mult;
            if (i != h) {
                const db::BattleConstants constants;
                // The bonus of 102 is a percentage added to the base rate, not multiplied with it:
                // a rate of 0.5 and a bonus of 20 give 0.7.
                gain *= double(constants.getQvtSubSpdRate()) + double(getAutoAbilityValue(102, -1)) / 100.0;
            }
            changeStyleGauge(saturate(gain), false, i);
        }
        // Compared with the state at the top of the pass, so drain, refunds and recovery count
        // together. Several styles filling in one frame share a single sound.
        if (!wasFull && gauge.value == gauge.max && testFlag(0) != 0) sound = true;
    }
    if (sound) playGaugeSound();
}

}  // namespace vireo::battle
