// A battle character's hit points: the setters, the overkill hold, regeneration and poison.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/hit/BattleCharaStatusEffect.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>

namespace vireo::battle {

namespace {

std::int32_t clampTo(std::int64_t v, std::int32_t low, std::int32_t high) {
    return v < low ? low : v > high ? high : std::int32_t(v);
}

// Parameter values in hundredths read back in whole units, halves away from zero.
std::int32_t roundedUnits(std::int32_t hundredths) { return roundHundredths(hundredths); }

}  // namespace

void BattleChara::setMaxHp(std::int32_t value) {
    maxHp = value < 1 ? 1 : value;
    if (hp > maxHp) hp = maxHp;
    if (heldHp > maxHp) heldHp = maxHp;
    runHpThresholdAutoAbilities();
}

void BattleChara::setHp(std::int32_t value, bool quiet, bool snapshot) {
    if (testFlag(67) != 0) {
        heldHp = clampTo(value, 0, maxHp);
        return;
    }
    hpFraction = 0;
    hp = value < minHp ? minHp : value > maxHp ? maxHp : value;
    if (snapshot) snapshotHpRatio();
    updateHpBand(quiet);
    if (!quiet) runHpThresholdAutoAbilities();
    refreshHudHp();
}

bool BattleChara::isDamageInvincible() const { return isInvincible() || isDebugInvincible(); }

std::int32_t BattleChara::changeHp(std::int32_t amount, bool force) {
    const BattleMain* battle = BattleMain::instance();
    if (amount < 0 && battle != nullptr && battle->noDamageMode) return 0;
    const std::int32_t old = testFlag(67) != 0 ? heldHp : hp;
    const std::int32_t lowest = battle != nullptr && battle->ignoreMinHp ? 0 : minHp;
    std::int32_t now = clampTo(std::int64_t(old) + amount, lowest, maxHp);
    if (testFlag(83) != 0 && !force) {
        if (testFlag(84) != 0) {
            now = 1;
        } else if (now <= 0) {
            now = 1;
            if (testFlag(67) == 0) setFlag(84);
        }
    }
    if (now >= old) {
        if (testFlag(67) != 0) heldHp = now;
        else setHp(now, false, true);
    } else if (testFlag(67) != 0) {
        heldHp = now;
    } else if (!isDebugInvincible()) {
        // The setter would lift a value below minHp; the window's hold and the no-minimum
        // mode decide here instead.
        hpFraction = 0;
        hp = now;
        snapshotHpRatio();
        updateHpBand(false);
        runHpThresholdAutoAbilities();
    } else {
        return 0;
    }
    if (testFlag(67) == 0) refreshHudHp();
    return now - old;
}

std::int32_t BattleChara::getHpPercentCeil() const {
    if (hp >= maxHp) return 100;
    if (hp <= 0) return 0;
    const std::int32_t p = std::int32_t(double(hp) * 100.0 / double(maxHp) + 0.9999);
    return p < 1 ? 1 : p > 99 ? 99 : p;
}

void BattleChara::regenerate(std::int32_t ms) {
    const double seconds = double(ms) / 1000.0;
    const std::int32_t rate = roundedUnits(param.getRaw(2, kLayerValue));
    std::int32_t perSecond = std::int32_t(double(maxHp) * rate * 0.01);
    if (perSecond == 0) return;
    const std::int32_t healBonus = roundedUnits(param.getRaw(48, kLayerValue));
    if (perSecond > 0 && healBonus != 0) perSecond += std::int32_t(double(healBonus) * perSecond * 0.01);
    std::int32_t step = std::int32_t(double(perSecond) * seconds);
    if (step == 0) step = perSecond >= 0 ? 1 : -1;
    const std::int32_t carried = step + hpFraction;
    std::int32_t whole = carried / 100;
    const BattleMain* battle = BattleMain::instance();
    if (whole < 0 && (isDamageInvincible() || (battle != nullptr && battle->noDamageMode))) whole = 0;
    const std::int32_t lowest = minHp;
    const std::int32_t next = clampTo(std::int64_t(hp) + whole, lowest, maxHp);
    hpFraction = std::int16_t(clampTo(std::int64_t(carried) - std::int64_t(whole) * 100, INT16_MIN, INT16_MAX));
    hp = next;
    snapshotHpRatio();
    updateHpBand(false);
    if (testFlag(4) == 0 && hp <= 0 && whole < 0) {
        // The poisoning status's source is kept by the status records; the last attacker stays.
        if (testFlag(83) != 0) {
            setHp(1, false, true);
            setFlag(84);
        } else {
            die(0, true, 0);
        }
    }
    refreshHudHp();
}

namespace {

// The side effects by status kind that the character itself carries out; the HUD lines, the
// effects and the AI's notices come with those subsystems.
void statusSideEffect(BattleChara& c, const BattleCharaStatusEffect& status, std::int32_t reason, bool on) {
    const auto setOrClear = [&](std::int32_t flag) { on ? c.setFlag(flag) : c.clearFlag(flag); };
    switch (status.kind) {
    case 21:
    case 50: setOrClear(64); break;
    case 24:
    case 51: setOrClear(63); break;
    case 26:
    case 52:
        if (on) c.abilityQueue.cancelAll(4);
        setOrClear(95);
        break;
    case 31:
    case 32:
        // The HUD shows the countdown over her while it runs.
        if (BattleMain* battle = BattleMain::instance(); battle != nullptr && battle->uiManager != nullptr) {
            if (on) battle->uiManager->showCountdown(c.getHandle());
            else battle->uiManager->hideCountdown(c.getHandle());
        }
        if (on || reason != 8) break;
        if (c.isDamageInvincible()) {
            reportDebugError(nullptr, __FILE__, __LINE__, 14, "無敵中に即死処理されたので無視。");
            break;
        }
        c.changeHp(-c.getHp());
        c.setLastAttacker(status.source);
        c.setFlag(103);
        break;
    case 33: c.onForcedTargetStatus(status.source, on); break;
    default: break;
    }
}

}  // namespace

// The HUD shows the new set of effects at once, after each effect taken or lost.
std::int32_t BattleChara::onStatusAdded(const BattleCharaStatusEffect& status, std::int32_t reason) {
    statusSideEffect(*this, status, reason, true);
    sendStatusIcons(false, false);
    return 0;
}

std::int32_t BattleChara::onStatusRemoved(const BattleCharaStatusEffect& status, std::int32_t reason) {
    statusSideEffect(*this, status, reason, false);
    sendStatusIcons(false, false);
    return 0;
}

}  // namespace vireo::battle
