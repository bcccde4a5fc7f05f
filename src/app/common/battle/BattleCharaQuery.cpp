// What the rest of the battle asks a character about itself, and the small commands it gives.
#include <app/common/battle/BattleChara.h>
#include <app/common/battle/BattleCommand.h>
#include <app/common/battle/BattleCharaStatusEffect.h>
#include <app/common/battle/BattleMain.h>
#include <app/common/db/DatabaseBattleConstants.h>
#include <app/common/scene/SceneApi.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::battle {

namespace {

constexpr std::uint32_t kRolePlanner = 19;
constexpr const char* kSource = "src/app/common/battle/BattleChara";

}  // namespace

std::int32_t BattleChara::getHpPercent() const {
    const std::int32_t h = getDisplayedHp();
    if (h >= maxHp) return 100;
    if (h <= 0) return 0;
    // Rounded up, so a sliver of life shows as 1 and a scratch still as 99.
    const std::int32_t p = std::int32_t(float(h) * 100.0f / float(maxHp) + 0.9999f);
    return p <= 0 ? 1 : p < 100 ? p : 99;
}

std::int32_t BattleChara::getStatusResistance(std::int32_t kind) const {
    const std::int32_t row = resistanceParamOfKind(kind);
    const std::int32_t p = row != 0 ? param.getPartValue(row, kLayerBase, 0) : 0;
    const std::int32_t c = param.getPartValue(10, kLayerBase, 0);
    const std::int32_t d = param.getValue(10, kLayerMultiplier);
    if (p == 100 || c == 100 || d == 100) return 100;
    std::int64_t r = 100 * (100 - std::int64_t(p)) / 100;
    r = r * (100 - c) / 100;
    r = r * (100 - d) / 100;
    const std::int64_t result = 100 - r;
    return result < 0 ? 0 : result > 100 ? 100 : std::int32_t(result);
}

void BattleChara::setKeepValue(std::int32_t value) {
    if (value < 90) {
        value += levelOffset;
        if (value >= 90) value = 89;
    }
    param.setValueAndRecompute(11, value, kLayerBase);
}

void BattleChara::resetKeepValue() {
    if (specHandle.isBound()) setKeepValue(std::int32_t(specHandle.getKeepVal()));
}

std::int32_t BattleChara::getEnduranceRecoverySpeed() const {
    const std::int32_t own = specHandle.isBound() ? specHandle.getStEfEndRecSpd() : 0;
    if (own != 0) return own;
    const db::BattleConstants constants;
    return isGroup0or2() ? constants.getStEfUpSpeed() : constants.getStEfEndEnmRec();
}

std::int32_t BattleChara::getEffectiveParameter(std::int32_t row, bool usePart, bool useBase, std::int32_t base) const {
    // Struck skins and part specs come with the body parts; until then every hit is on the body.
    (void)usePart;
    const std::int32_t v = useBase ? param.computeValueWithBase(row, base) : param.getRaw(row, kLayerValue);
    if (row == 5 || row == 6) {
        const BattleMain* battle = BattleMain::instance();
        if (!isPlayerGroup() || battle == nullptr || !hasAutoAbility(67, -1)) return v;
        const double g = double(getAutoAbilityValue(67, -1)) / 10000.0 * double(battle->attackBonusFactor);
        return g != 0.0 ? std::int32_t((g + 1.0) * double(v)) : v;
    }
    if (row >= 18 && row <= 23) {
        if (v > 0) return std::int32_t(double(param.getRaw(60, kLayerValue)) * double(v) * 0.0001);
        if (statusActive(23)) return v < 0 ? 0 : BattleCharaParam::toHundredths(db::BattleConstants().getStEfWeak4Zero());
        return v;
    }
    if (row == 44) {
        const std::int64_t r = std::int64_t(v) + std::int64_t(hasAutoAbility(155, -1) ? getAutoAbilityValue(155, -1) : 0) * 100;
        return r < -9000 ? -9000 : r > INT32_MAX ? INT32_MAX : std::int32_t(r);
    }
    return v;
}

std::int32_t BattleChara::getStatusRemainingTime(std::int32_t kind) const {
    if (kind < 0 || kind >= kStatusKindCount) return 0;
    const BattleCharaStatusEffect* status = param.findStatusOfKind(kind);
    const BattleMain* battle = BattleMain::instance();
    return status != nullptr ? status->remaining(battle != nullptr ? battle->battleTimeMs : 0) : 0;
}

std::int32_t BattleChara::getDeathCountdown() const {
    const std::int32_t kind = statusActive(31) ? 31 : statusActive(32) ? 32 : -1;
    if (kind == -1) return -1;
    std::int32_t dim = db::BattleConstants().getDeathCountDim();
    if (dim <= 0) {
        reportDebugError(nullptr, kSource, __LINE__, kRolePlanner, "iDeathCountDimが不正です(%d)", int(dim));
        dim = 1;
    }
    return getStatusRemainingTime(kind) / dim;
}

bool BattleChara::isSelectableTarget(bool allowDeadPlayer, bool allowGroup7) const {
    if (testFlag(2) == 0) return false;
    if (testFlag(4) != 0 && !(allowDeadPlayer && isPlayerGroup())) return false;
    if (testFlag(33) != 0 || testFlag(31) != 0 || testFlag(79) == 0) return false;
    if (getGroup() == 6) return false;
    if (getGroup() == 7 && !allowGroup7) return false;
    return getBattleState() != 42;
}

bool BattleChara::isAbilitySealed(const db::BattleAbilityInfo& ability) const {
    if (!ability.isBound()) return false;
    const bool both = testFlag(95) != 0 || testFlag(143) != 0;
    const bool sealed = (testFlag(63) != 0 || both) && ability.isTargetPain();
    if (testFlag(64) != 0 || both) return ability.isTargetFoge() || sealed;
    return sealed;
}

std::int32_t BattleChara::getStatusSummary() const {
    const std::int32_t band = getHpBand();
    return (band == 2 ? 1 : 0) | (band == 1 ? 2 : 0) | (statusActive(27) ? 4 : 0) |
           (statusActive(31) || statusActive(32) ? 8 : 0);
}

std::int32_t BattleChara::getBattleTime() {
    const BattleMain* battle = BattleMain::instance();
    return battle != nullptr ? battle->battleTimeMs : 0;
}

std::int32_t BattleChara::requestVanish() {
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr) return 0;
    BattleCommandOperands ops;
    ops.op[0] = BattleCommandValue::integer(handle());
    ops.op[1] = BattleCommandValue::integer(0);
    ops.op[2] = BattleCommandValue::integer(0);
    ops.op[3] = BattleCommandValue::integer(0);
    return battle->postImmediateCommand(73, 0, ops);
}

void BattleChara::setAiBlocked(bool on) {
    if ((testFlag(21) != 0) == on) return;
    on ? setFlag(21) : clearFlag(21);
    if (sceneObjectHandle >= 0) scene::api::PostCommand(sceneObjectHandle, 98, "BattleChara::setAiBlocked", on ? 1 : 0);
}


void BattleChara::hideOnDefeat() {
    // The defeat visibility rules come with the defeat; until then a defeated actor hides.
    if (sceneObjectHandle == -1) return;
    scene::api::SetObjectActive(sceneObjectHandle, false);
    scene::api::SetObjectVisible(sceneObjectHandle, false);
}

void BattleChara::setReactionMode(std::int32_t mode) {
    reactionWord = (reactionWord & ~0xfu) | (std::uint32_t(mode) & 0xfu);
    if (sceneObjectHandle != -1) scene::api::PostCommand141(sceneObjectHandle, mode);
}

void BattleChara::walkToStoredPoint() {
    if (testFlag(1) != 0 || sceneObjectHandle == -1) return;
    // The stored return point comes with the state record; the walk keeps its move mode.
    scene::api::PostCommand141(sceneObjectHandle, 2);
}

bool BattleChara::isAtHomePoint() const {
    if (testFlag(1) != 0) return true;
    // Without stored points and a battle camera that sees the character, the wait runs out.
    return false;
}

}  // namespace vireo::battle
