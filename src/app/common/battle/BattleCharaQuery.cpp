// What the rest of the battle asks a character about itself, and the small commands it gives.
#include <app/common/battle/BattleChara.h>
#include <app/common/battle/BattleCommand.h>
#include <app/common/battle/BattleCharaEffect.h>
#include <app/common/battle/BattleCharaStatusEffect.h>
#include <app/common/battle/BattleMain.h>
#include <app/common/battle/BattleServices.h>
#include <app/common/db/DatabaseBattleConstants.h>
#include <app/common/db/DatabaseConfig.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <app/common/scene/SceneApi.h>
#include <util/lib_sys/DebugLog.h>

#include <plat/os/Process.h>

#include <cmath>
#include <cstring>

namespace vireo::battle {

namespace {

constexpr std::uint32_t kRolePlanner = 19;
constexpr const char* kSource = "src/app/common/battle/BattleChara";
// The use class of the GP abilities that count as queued for the GP gauge.
constexpr std::int32_t kGpUseClassQueued = 4;
// The comeback walks at speed 1 and counts as home while the camera shows the character with
// this margin on each side.
constexpr std::int32_t kComebackSpeed = 1;
constexpr float kComebackViewMargin = 40.0f;

}  // namespace

// The early returns also keep a maxHp of 0 away from the division: what gets past them has 0 < h <
// maxHp.
std::int32_t BattleChara::getHpPercent() const {
    const std::int32_t h = getDisplayedHp();
    if (h >= maxHp) return 100;
    if (h <= 0) return 0;
    // Rounded up, so a sliver of life shows as 1 and a scratch still as 99.
    const std::int32_t p = std::int32_t(float(h) * 100.0f / float(maxHp) + 0.9999f);
    // 1 of 5000 gives 0.02 + 0.9999, so 1; 4999 of 5000 gives 100.98 and is held at 99. Adding
    // 0.9999 instead of 1 leaves an exact 50 percent at 50.
    return p <= 0 ? 1 : p < 100 ? p : 99;
}

// Combines three resistances by multiplying what each lets through: 50, 20 and 0 leave 50, then
// 40, then 40 of 100, so the result is 60.
std::int32_t BattleChara::getStatusResistance(std::int32_t kind) const {
    const std::int32_t row = resistanceParamOfKind(kind);
    const std::int32_t p = row != 0 ? param.getPartValue(row, kLayerBase, 0) : 0;
    const std::int32_t c = param.getPartValue(10, kLayerBase, 0);
    const std::int32_t d = param.getValue(10, kLayerMultiplier);
    if (p == 100 || c == 100 || d == 100) return 100;
    // Each division drops its fraction, which leans toward more resistance: 33 and 33 leave 67 *
    // 67 / 100 = 44, giving 56.
    std::int64_t r = 100 * (100 - std::int64_t(p)) / 100;
    r = r * (100 - c) / 100;
    r = r * (100 - d) / 100;
    const std::int64_t result = 100 - r;
    // Negative resistances can push r above 100, and values above 100 can push it below 0, hence
    // the clamp at both ends.
    return result < 0 ? 0 : result > 100 ? 100 : std::int32_t(result);
}

// Values of 90 and up are stored as given. Lower ones take the level offset but stop at 89, so the
// offset can't carry them into the upper band: 85 with an offset of 10 is stored as 89.
void BattleChara::setKeepValue(std::int32_t value) {
    if (value < 90) {
        value += levelOffset;
        if (value >= 90) value = 89;
    }
    param.setValueAndRecompute(11, value, kLayerBase);
}

// Starts again from the spec's value, so the offset added by setKeepValue doesn't pile up over
// repeated resets. Without a spec the current value stays.
void BattleChara::resetKeepValue() {
    if (specHandle.isBound()) setKeepValue(std::int32_t(specHandle.getKeepVal()));
}

std::int32_t BattleChara::getEnduranceRecoverySpeed() const {
    const std::int32_t own = specHandle.isBound() ? specHandle.getStEfEndRecSpd() : 0;
    // A 0 in the spec means it has no speed of its own, and the group's constant is used.
    if (own != 0) return own;
    const db::BattleConstants constants;
    return isGroup0or2() ? constants.getStEfUpSpeed() : constants.getStEfEndEnmRec();
}

std::int32_t BattleChara::getEffectiveParameter(std::int32_t row, bool usePart, bool useBase, std::int32_t base) const {
    // Struck skins and part specs come with the body parts; until then every hit is on the body.
    (void)usePart;
    // The base argument counts only with useBase; otherwise the stored value is read as it is.
    const std::int32_t v = useBase ? param.computeValueWithBase(row, base) : param.getRaw(row, kLayerValue);
    if (row == 5 || row == 6) {
        const BattleMain* battle = BattleMain::instance();
        if (!isPlayerGroup() || battle == nullptr || !hasAutoAbility(67, -1)) return v;
        // The ability value is in ten-thousandths and is weighted by the battle's factor: 5000
        // with a factor of 0.5 gives g = 0.25, turning 1000 into 1250.
        const double g = double(getAutoAbilityValue(67, -1)) / 10000.0 * double(battle->attackBonusFactor);
        return g != 0.0 ? std::int32_t((g + 1.0) * double(v)) : v;
    }
    if (row >= 18 && row <= 23) {
        // Only positive values are scaled, by row 60 in ten-thousandths: 15000 there turns 2000
        // into about 3000.
        if (v > 0) return std::int32_t(double(param.getRaw(60, kLayerValue)) * double(v) * 0.0001);
        // With status 23 active, a negative value is lifted to 0, while a value of exactly 0 is
        // replaced by the constant.
        if (statusActive(23)) return v < 0 ? 0 : BattleCharaParam::toHundredths(db::BattleConstants().getStEfWeak4Zero());
        return v;
    }
    if (row == 44) {
        // The ability value is multiplied by 100 before it joins v: 500 with an ability value of
        // 20 gives 2500. The sum is made in 64 bits so the limits below are tested before it is
        // narrowed.
        const std::int64_t r = std::int64_t(v) + std::int64_t(hasAutoAbility(155, -1) ? getAutoAbilityValue(155, -1) : 0) * 100;
        return r < -9000 ? -9000 : r > INT32_MAX ? INT32_MAX : std::int32_t(r);
    }
    return v;
}

std::int32_t BattleChara::getStatusRemainingTime(std::int32_t kind) const {
    if (kind < 0 || kind >= kStatusKindCount) return 0;
    const BattleCharaStatusEffect* status = param.findStatusOfKind(kind);
    const BattleMain* battle = BattleMain::instance();
    // Without a battle the clock is taken as 0; a status that isn't there has 0 left.
    return status != nullptr ? status->remaining(battle != nullptr ? battle->battleTimeMs : 0) : 0;
}

// Returns -1 when neither status runs, which differs from 0, a countdown in its last step. Status
// 31 is preferred when both are active.
std::int32_t BattleChara::getDeathCountdown() const {
    const std::int32_t kind = statusActive(31) ? 31 : statusActive(32) ? 32 : -1;
    if (kind == -1) return -1;
    std::int32_t dim = db::BattleConstants().getDeathCountDim();
    if (dim <= 0) {
        reportDebugError(nullptr, kSource, __LINE__, kRolePlanner, "iDeathCountDimが不正です(%d)", int(dim));
        // Keeps the division below defined after the report; the count then equals the remaining
        // time itself.
        dim = 1;
    }
    // Whole steps only: 25000 left with a step of 10000 shows 2.
    return getStatusRemainingTime(kind) / dim;
}

bool BattleChara::isSelectableTarget(bool allowDeadPlayer, bool allowGroup7) const {
    if (testFlag(2) == 0) return false;
    // Flag 4 marks the defeated; they can be chosen only when the caller allows it and they belong
    // to the player group.
    if (testFlag(4) != 0 && !(allowDeadPlayer && isPlayerGroup())) return false;
    // Flag 79 is the switch turned by setSelectable, so a character without it is refused whatever
    // the arguments say.
    if (testFlag(33) != 0 || testFlag(31) != 0 || testFlag(79) == 0) return false;
    if (getGroup() == 6) return false;
    if (getGroup() == 7 && !allowGroup7) return false;
    return getBattleState() != 42;
}

bool BattleChara::isAbilitySealed(const db::BattleAbilityInfo& ability) const {
    if (!ability.isBound()) return false;
    // Flag 95 or 143 alone has the effect of 63 and 64 together: 63 seals abilities that target
    // pain, 64 those that answer isTargetFoge.
    const bool both = testFlag(95) != 0 || testFlag(143) != 0;
    const bool sealed = (testFlag(63) != 0 || both) && ability.isTargetPain();
    if (testFlag(64) != 0 || both) return ability.isTargetFoge() || sealed;
    return sealed;
}

// Packs independent bits: 1 for band 2, 2 for band 1, 4 for status 27, 8 for status 31 or 32. Band
// 1 with status 31 gives 10.
std::int32_t BattleChara::getStatusSummary() const {
    const std::int32_t band = getHpBand();
    return (band == 2 ? 1 : 0) | (band == 1 ? 2 : 0) | (statusActive(27) ? 4 : 0) |
           (statusActive(31) || statusActive(32) ? 8 : 0);
}

std::int32_t BattleChara::getBattleTime() {
    const BattleMain* battle = BattleMain::instance();
    return battle != nullptr ? battle->battleTimeMs : 0;
}

// Only posts command 73 with the own handle as first operand and passes its result back; without a
// battle the answer is 0.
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
    // An unchanged state ends here, so the scene hears only real changes.
    if ((testFlag(21) != 0) == on) return;
    on ? setFlag(21) : clearFlag(21);
    if (sceneObjectHandle >= 0) scene::api::PostCommand(sceneObjectHandle, 98, "BattleChara::setAiBlocked", on ? 1 : 0);
}


// Writes the outputs only in the cases that prevent hiding, so the caller must preset both, as
// hideOnDefeat does with 1. The first case also sets flag 42.
void BattleChara::decideDefeatVisibility(std::int32_t* keep, std::int32_t* hide) {
    if ((specHandle.isBound() && specHandle.isNoHide()) || isPlayerGroup()) {
        *keep = 0, *hide = 0;
        setFlag(42);
    } else if (getPartKind() == 1 && sectionCount(3) != 0) {
        *keep = 0, *hide = 0;
    }
}

void BattleChara::hideOnDefeat() {
    std::int32_t keep = 1, hide = 1;
    decideDefeatVisibility(&keep, &hide);
    if (hide != 1 || sceneObjectHandle == -1) return;
    scene::api::SetObjectActive(sceneObjectHandle, false);
    scene::api::SetObjectVisible(sceneObjectHandle, false);
}

// Also fatal for a child of -1 or a handle that finds no character. Callers run it before they
// touch the section count.
void BattleChara::checkPartLink(std::int32_t child, const char* what) const {
    const BattleChara* part = child == -1 ? nullptr : BattleMain::getBattleChara(child);
    // A body's bookkeeping applied to a stranger would miscount its living sections.
    if (part == nullptr || part->parentHandle != handle())
        plat::os::fatal("BattleChara::%s: character %08x is not a part of this body", what, unsigned(child));
}

void BattleChara::onChildRevived(std::int32_t child) {
    checkPartLink(child, "onChildRevived");
    addSectionCount(3, 1);
}

void BattleChara::onChildDefeated(std::int32_t child) {
    checkPartLink(child, "onChildDefeated");
    // Read before the decrease, because only the step from 1 to 0 defeats the body; with two or
    // more sections left it goes on.
    const std::int32_t before = sectionCount(3);
    addSectionCount(3, -1);
    if (before != 1) return;
    setFlag(4);
    if (!(specHandle.isBound() && specHandle.isNoHide())) playDeathEffects();
}

void BattleChara::onParentDefeated(std::int32_t parent) {
    if (parent != parentHandle)
        plat::os::fatal("BattleChara::onParentDefeated: %08x is not this part's body", unsigned(parent));
    // Only parts of kind 2 die with their body; other kinds ignore the call once the handle has
    // been checked.
    if (getPartKind() == 2) die(0, false, 0);
}

void BattleChara::playDeathEffects() {
    // The character's effect record comes with the effects; until then the request is counted.
    static ::Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[battle] character effects are not built: death effects not shown\n");
    ++deathEffectRequests;
}

void BattleChara::restoreBreakablePart(std::int32_t index) {
    if (index < 0 || std::uint32_t(index) >= breakableCount)
        plat::os::fatal("BattleChara::restoreBreakablePart: part %d outside 0..%u", int(index), unsigned(breakableCount));
    BreakablePart& part = breakableParts[index];
    // A part that still has hit points is reported, yet it is refilled all the same.
    if (part.hp > 0)
        reportDebugError(nullptr, kSource, __LINE__, kRolePlanner, "HPが0でない破壊部位を復活させようとしています");
    db::BattleCharaSpecInfo spec;
    // The count returns to the spec's maximum, or to 0 when the part's spec isn't found.
    part.hp = spec.assign(part.spec) ? std::int32_t(spec.getMaxHp()) : 0;
}

// Slots count from 1 to 8. The answer is the index stored in an entry of type 2; other types give
// the same -1 as a bad slot.
std::int32_t BattleChara::getBreakablePartState(std::int32_t slot) const {
    if (slot < 1 || slot > 8) {
        reportDebugError(nullptr, kSource, __LINE__, kRolePlanner, "破壊可のうパーツの指定時に、不正な数が指定されました");
        return -1;
    }
    const AdditionalPart& entry = additionalParts[slot - 1];
    return entry.type == 2 ? std::int32_t(entry.index) : -1;
}

// Slot 0 means everything, the total and all four values; 1 to 4 clear one value and leave the
// total alone.
void BattleChara::clearBreakValues(std::int32_t n) {
    if (n < 0 || n > 4) plat::os::fatal("BattleChara::clearBreakValues: slot %d outside 0..4", int(n));
    if (n == 0) {
        breakRecord.setTotal(0.0f);
        for (std::int32_t i = 0; i < 4; ++i) breakRecord.slots[i].value = 0.0f;
    } else {
        breakRecord.slots[n - 1].value = 0.0f;
    }
}

// A current break always counts. With anySlot, a slot that is cooling or groggy counts as well.
bool BattleChara::isBroken(bool anySlot) const {
    if (breakRecord.current != -1) return true;
    if (!anySlot) return false;
    for (const BreakSlot& slot : breakRecord.slots)
        if ((slot.status & (BreakSlot::kCooling | BreakSlot::kGroggy)) != 0) return true;
    return false;
}

void BattleChara::setFollowGlobalTimeScale(bool on, std::int32_t blend) {
    if ((testFlag(22) != 0) == on) return;
    on ? setFlag(22) : clearFlag(22);
    if (sceneObjectHandle < 0) return;
    const BattleMain* battle = BattleMain::instance();
    scene::SceneApiCall call;
    call.object = sceneObjectHandle;
    call.number = 99;
    call.call = "BattleChara::setFollowGlobalTimeScale";
    // The scale is read once, at the switch; turning the flag off, or having no battle, sends
    // normal speed.
    call.reals[0] = on && battle != nullptr ? battle->timeScale : 1.0f;
    call.values[0] = blend;
    scene::api::PostCommand(call);
}

void BattleChara::setSelectable(bool on) {
    // Cleared ahead of the early return, so flag 144 goes even when the selectable state doesn't
    // change.
    clearFlag(144);
    if ((testFlag(79) != 0) == on) return;
    on ? setFlag(79) : clearFlag(79);
    BattleMain* battle = BattleMain::instance();
    if (battle != nullptr) battle->setCharaActive(handle(), on);
}

std::int32_t BattleChara::getTimeSinceDeath() const {
    // Flag 4 guards the stamp: without it the time is 0, whatever deathStamp holds.
    return testFlag(4) != 0 ? getBattleTime() - deathStamp : 0;
}

void BattleChara::endOwnDamageSources(std::int32_t kind, const FixedName& name) {
    if (BattleMain* battle = BattleMain::instance()) battle->endDamageSourcesOf(handle(), kind, name, 0);
}

void BattleChara::releaseAggressiveAction() {
    if (BattleMain* battle = BattleMain::instance()) battle->releaseAggressiveActionOfOwner(handle(), false);
}

std::int32_t BattleChara::scaleEnemyHp(std::int32_t h) const {
    db::BattleConstants constants;
    double x = double(h);
    const std::int32_t difficulty = db::getDifficulty();
    // Difficulties other than 0 and 2 leave the hit points unscaled at this step.
    if (difficulty == 0) x *= constants.getEEnemyHpRate();
    else if (difficulty == 2) x *= constants.getHEnemyHpRate();
    // The spec's mark opts out of the day's factor; without a spec the day applies.
    if (!specHandle.isBound() || !specHandle.isDailyAdjust()) x *= battleServices().bossHpFactor();
    if (battleServices().isDeathZoneBattle()) x *= constants.getDZEnmHpRate();
    // All factors multiply as doubles and round once at the end: 500.5 becomes 501.
    return std::int32_t(x + 0.5);
}

void BattleChara::noteAugurUse(std::int32_t target) {
    if (augurUseCount < 255) ++augurUseCount;
    (void)target;  // the information entries open with the information view
    setFlag(100);
}

// Looks through the reserved and executing lists but not the stock; one matching ability is
// enough.
bool BattleChara::hasQueuedGpAbility() const {
    FixedName names[kAbilityQueueSize];
    for (const AbilityQueueList* list : {&abilityQueue.reserved, &abilityQueue.executing}) {
        std::int32_t count = 0;
        BattleCharaAbilityQueue::getNames(*list, names, &count);
        for (std::int32_t i = 0; i < count; ++i) {
            // A temporary record: it leaves the live list again at the end of this scope.
            db::BattleAbilityInfo ability;
            if (ability.assign(names[i]) && ability.isKind15To21() && ability.getUseClass() == kGpUseClassQueued)
                return true;
        }
    }
    return false;
}

std::int32_t BattleChara::getPendingCount() const {
    // Abilities already executing are not pending and stay out of the sum.
    return abilityQueue.stock.count + abilityQueue.reserved.count;
}

// These three turn the number of dropped entries into a yes or no: false means there was nothing
// to drop.
bool BattleChara::clearQueueStock(std::int32_t reason) { return abilityQueue.clearStock(reason) > 0; }
bool BattleChara::dropTargetedReserved() { return abilityQueue.dropTargetedReserved() > 0; }
bool BattleChara::cancelAllQueued(std::int32_t reason) { return abilityQueue.cancelAll(reason) > 0; }

// The first request wins: a later one is ignored while an ability is reserved or the stored point
// has a byte other than 0, until clearRequestRecord empties it.
void BattleChara::setRequestRecord(const std::uint8_t (&point)[16], std::uint8_t a, std::uint8_t b, std::int16_t c) {
    if (abilityQueue.reserved.count != 0) return;
    for (std::uint8_t byte : frameRequest)
        if (byte != 0) return;
    std::memcpy(frameRequest, point, sizeof frameRequest);
    // a takes the low byte and b the high one: 0x12 and 0x34 make 0x3412. clearRequestRecord
    // leaves 0xffff here.
    frameRequestId = std::uint16_t(a | b << 8);
    frameRequestWord = std::uint16_t(c);
}

void BattleChara::clearRequestRecord() {
    std::memset(frameRequest, 0, sizeof frameRequest);
    frameRequestId = 0xffff;
    frameRequestWord = 0;
}

void BattleChara::setReactionMode(std::int32_t mode) {
    // Only the low four bits hold the mode; the rest of the word is kept.
    reactionWord = (reactionWord & ~0xfu) | (std::uint32_t(mode) & 0xfu);
    // Walk (0 and 1) and run (2) are the actor's move modes; other modes stay with the battle.
    if (sceneObjectHandle != -1 && mode >= 0 && mode <= 2) scene::api::PostCommand141(sceneObjectHandle, mode == 2 ? 2 : 1);
}

// Only switches effects on; a status that has ended doesn't turn its effect off here.
void BattleChara::refreshWeaknessEffects() {
    if (effect.owner == nullptr) return;
    if (statusActive(27)) effect.setKind7(true);
    if (statusActive(26) || statusActive(52)) effect.setKind8(true);
}

void BattleChara::walkToStoredPoint() {
    if (testFlag(1) != 0 || sceneObjectHandle == -1) return;
    scene::api::MoveObjectToPoint(sceneObjectHandle, storedPoints[1], kComebackSpeed);
    scene::api::PostCommand141(sceneObjectHandle, 2);
}

bool BattleChara::isAtHomePoint() const {
    // walkToStoredPoint doesn't move a character with flag 1, so it must count as home or a wait
    // for it could not end.
    if (testFlag(1) != 0) return true;
    Varn::Kiva::Engine::Math::Vector position;
    getPosition(&position);
    const auto distance = [](const Varn::Kiva::Engine::Math::Vector& a, const Varn::Kiva::Engine::Math::Vector& b) {
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    // Compares distances from the first point, so overshooting also counts: with the points 10
    // apart, standing 10.2 away is home.
    if (distance(position, storedPoints[0]) >= distance(storedPoints[1], storedPoints[0])) return true;
    // With flag 102 the distance alone decides, and being in the camera's view is not enough.
    if (testFlag(102) != 0) return false;
    const BattleMain* battle = BattleMain::instance();
    return battle != nullptr && battle->cameraSeesPoint(position, kComebackViewMargin, kComebackViewMargin);
}

std::int32_t BattleChara::getQvtMax() const { return param.getValue(3, kLayerValue); }

std::int32_t BattleChara::getQvtMaxForPart() const {
    return param.getPartValue(3, kLayerValue, std::int32_t(hitPartSlot));
}

bool BattleChara::hasStatusEffectNamed(const FixedName& name) const { return param.findStatusEffect(name) != nullptr; }

std::int32_t BattleChara::getStatusRemainingTimeByName(const FixedName& name) const {
    return param.getRemainingTime(name);
}

std::int32_t BattleChara::getPositiveStatusCount() const { return std::int8_t(param.positiveCount()); }
std::int32_t BattleChara::getEnchantCount() const { return param.enchantCount(); }

// The spec's own figure, without the layers that getStatusResistance combines; 0 without a spec.
std::int32_t BattleChara::getSpecStatusResistance(std::int32_t kind) const {
    return specHandle.isBound() ? specHandle.getStatusResistance(kind) : 0;
}

void BattleChara::setSelfHandle(std::int32_t h) {
    setHandle(h);
    // The AI is told the owner's handle separately, so both must be set together.
    ai.setOwnerHandle(h);
}

}  // namespace vireo::battle
