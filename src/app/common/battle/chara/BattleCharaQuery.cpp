// What the rest of the battle asks a character about itself, and the small commands it gives.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleCommand.h>
#include <app/common/battle/chara/BattleCharaEffect.h>
#include <app/common/battle/hit/BattleCharaStatusEffect.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <app/common/db/battle/AugurInfo.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_gf/ProgramRandom.h>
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

// Testing for full health first also covers a maxHp of 0, which reports 100 for 0 HP, so the
// division below runs only with 0 < h < maxHp. For 1 of 3000 the sum is 0.033 + 0.9999 = 1.03,
// shown as 1.
std::int32_t BattleChara::getHpPercent() const {
    const std::int32_t h = getDisplayedHp();
    if (h >= maxHp) return 100;
    if (h <= 0) return 0;
    // Rounded up, so a sliver of life shows as 1 and a scratch still as 99.
    const std::int32_t p = std::int32_t(float(h) * 100.0f / float(maxHp) + 0.9999f);
    // The clamp keeps 0 and 100 for the exact ends. 2999 of 3000 gives 100.97, cut to 100 and
    // lowered to 99; 1 of 2,000,000 gives 0.99995, cut to 0 and raised to 1.
    return p <= 0 ? 1 : p < 100 ? p : 99;
}

// Combines three percentages as successive filters instead of adding them: the kind's own row, the
// general row 10 and the multiplier layer of row 10. Each one shrinks what still gets through, so
// 50, 20 and 0 leave 50, then 40, then 40, and the resistance is 60. A kind without a row of its
// own counts as 0 there.
std::int32_t BattleChara::getStatusResistance(std::int32_t kind) const {
    const std::int32_t row = resistanceParamOfKind(kind);
    const std::int32_t p = row != 0 ? param.getPartValue(row, kLayerBase, 0) : 0;
    const std::int32_t c = param.getPartValue(10, kLayerBase, 0);
    const std::int32_t d = param.getValue(10, kLayerMultiplier);
    if (p == 100 || c == 100 || d == 100) return 100;
    // r is the share that gets through. Each integer division cuts it down, so fractions favour
    // the resistance: 33 and 33 leave 67, then 44 instead of 44.89, which makes 56. Negative
    // inputs can lift r above 100; the clamp at the end then gives 0.
    std::int64_t r = 100 * (100 - std::int64_t(p)) / 100;
    r = r * (100 - c) / 100;
    r = r * (100 - d) / 100;
    const std::int64_t result = 100 - r;
    return result < 0 ? 0 : result > 100 ? 100 : std::int32_t(result);
}

// Values of 90 and above are stored as given. Lower ones move with levelOffset but stop at 89, so
// an offset cannot lift an ordinary value into the upper range: 85 with an offset of 10 becomes
// 89, not 95.
void BattleChara::setKeepValue(std::int32_t value) {
    if (value < 90) {
        value += levelOffset;
        if (value >= 90) value = 89;
    }
    param.setValueAndRecompute(11, value, kLayerBase);
}

// Starts again from the spec's value, so the level offset is applied once and does not pile up
// over repeated resets. Without a bound spec the present value stays.
void BattleChara::resetKeepValue() {
    if (specHandle.isBound()) setKeepValue(std::int32_t(specHandle.getKeepVal()));
}

// A 0 in the spec means no speed of its own; the constants then decide by group.
std::int32_t BattleChara::getEnduranceRecoverySpeed() const {
    const std::int32_t own = specHandle.isBound() ? specHandle.getStEfEndRecSpd() : 0;
    if (own != 0) return own;
    const db::BattleConstants constants;
    return isGroup0or2() ? constants.getStEfUpSpeed() : constants.getStEfEndEnmRec();
}

// Works in two steps: first it picks the row's value, from the struck part's spec, the given base
// or the stored layer, then it adjusts rows 5, 6, 18 to 23 and 44 by their own rules. Other rows
// come back as picked.
std::int32_t BattleChara::getEffectiveParameter(std::int32_t row, bool usePart, bool useBase, std::int32_t base) const {
    std::int32_t v = 0;
    // hitPartSlot counts from 1 and 0 means no part was struck, hence the - 1 into the array.
    const AdditionalPart* struck = hitPartSlot != 0 && hitPartSlot <= 8 ? &additionalParts[hitPartSlot - 1] : nullptr;
    // Only rows 16 to 23 have a value per part, one for each element 0 to 7. Type 1 entries index
    // the skins and type 2 entries the breakable parts, which is what the first argument of
    // slotSpec selects.
    if (usePart && struck != nullptr && (struck->type == 1 || struck->type == 2) && row >= 16 && row <= 23) {
        const db::BattleCharaSpecInfo spec = slotSpec(struck->type == 1, std::int32_t(struck->index));
        const std::int32_t value = spec.isBound() ? spec.getElementResistance(row - 16) : 0;
        // The part's value replaces only the base; the character's other layers still apply on
        // top. A part without a spec enters with 0, not with the body's value.
        v = param.computeValueWithBase(row, BattleCharaParam::toHundredths(value));
    } else {
        v = useBase ? param.computeValueWithBase(row, base) : param.getRaw(row, kLayerValue);
    }
    if (row == 5 || row == 6) {
        const BattleMain* battle = BattleMain::instance();
        if (!isPlayerGroup() || battle == nullptr || !hasAutoAbility(67, -1)) return v;
        // The ability's value is in ten-thousandths and is weighted by the battle's bonus factor.
        // A value of 5000 with a factor of 1.0 gives g = 0.5 and turns 400 into 600.
        const double g = double(getAutoAbilityValue(67, -1)) / 10000.0 * double(battle->attackBonusFactor);
        return g != 0.0 ? std::int32_t((g + 1.0) * double(v)) : v;
    }
    if (row >= 18 && row <= 23) {
        // Row 60 scales positive values only, and 10000 there is neutral: 15000 turns 5000 into
        // 7500.
        if (v > 0) return std::int32_t(double(param.getRaw(60, kLayerValue)) * double(v) * 0.0001);
        // v is 0 or below here. While status 23 is active a negative value rises to 0, and one
        // that is exactly 0 takes the constant instead.
        if (statusActive(23)) return v < 0 ? 0 : BattleCharaParam::toHundredths(db::BattleConstants().getStEfWeak4Zero());
        return v;
    }
    if (row == 44) {
        // The ability's value is whole and the row holds hundredths, hence the factor of 100. The
        // sum is made in 64 bits so it can be limited before narrowing: -8000 with an ability
        // value of -20 gives -10000, which stops at -9000.
        const std::int64_t r = std::int64_t(v) + std::int64_t(hasAutoAbility(155, -1) ? getAutoAbilityValue(155, -1) : 0) * 100;
        return r < -9000 ? -9000 : r > INT32_MAX ? INT32_MAX : std::int32_t(r);
    }
    return v;
}

// 0 stands for an unknown kind and for a status that is not present, so a caller cannot tell these
// apart from a time that has just run out.
std::int32_t BattleChara::getStatusRemainingTime(std::int32_t kind) const {
    if (kind < 0 || kind >= kStatusKindCount) return 0;
    const BattleCharaStatusEffect* status = param.findStatusOfKind(kind);
    const BattleMain* battle = BattleMain::instance();
    return status != nullptr ? status->remaining(battle != nullptr ? battle->battleTimeMs : 0) : 0;
}

// Status 31 is asked first, so it supplies the time when 32 is active as well. The division drops
// the remainder: 2500 left with a step of 1000 counts as 2, and less than one step as 0, while -1
// means no countdown at all.
std::int32_t BattleChara::getDeathCountdown() const {
    const std::int32_t kind = statusActive(31) ? 31 : statusActive(32) ? 32 : -1;
    if (kind == -1) return -1;
    std::int32_t dim = db::BattleConstants().getDeathCountDim();
    if (dim <= 0) {
        reportDebugError(nullptr, kSource, __LINE__, kRolePlanner, "iDeathCountDimが不正です(%d)", int(dim));
        // Keeps the division below defined; the countdown then equals the plain remaining time.
        dim = 1;
    }
    return getStatusRemainingTime(kind) / dim;
}

// A character with flag 4 (dead) passes only if the caller allows it and it belongs to the player
// group, so dead enemies are refused whatever the arguments say. Flag 79 is the switch that
// setSelectable turns, and it must be on.
bool BattleChara::isSelectableTarget(bool allowDeadPlayer, bool allowGroup7) const {
    if (testFlag(2) == 0) return false;
    if (testFlag(4) != 0 && !(allowDeadPlayer && isPlayerGroup())) return false;
    if (testFlag(33) != 0 || testFlag(31) != 0 || testFlag(79) == 0) return false;
    if (getGroup() == 6) return false;
    if (getGroup() == 7 && !allowGroup7) return false;
    return getBattleState() != 42;
}

// Flag 63 seals the abilities marked isTargetPain and flag 64 those marked isTargetFoge; flag 95
// or 143 alone seals both sorts. An unbound ability counts as not sealed.
bool BattleChara::isAbilitySealed(const db::BattleAbilityInfo& ability) const {
    if (!ability.isBound()) return false;
    const bool both = testFlag(95) != 0 || testFlag(143) != 0;
    const bool sealed = (testFlag(63) != 0 || both) && ability.isTargetPain();
    if (testFlag(64) != 0 || both) return ability.isTargetFoge() || sealed;
    return sealed;
}

// Packs four facts into bits. The two band bits are crossed: band 2 sets bit 1 and band 1 sets bit
// 2, and no more than one of them can be set. Band 1 with status 31 gives 2 | 8 = 10.
std::int32_t BattleChara::getStatusSummary() const {
    const std::int32_t band = getHpBand();
    return (band == 2 ? 1 : 0) | (band == 1 ? 2 : 0) | (statusActive(27) ? 4 : 0) |
           (statusActive(31) || statusActive(32) ? 8 : 0);
}

std::int32_t BattleChara::getBattleTime() {
    const BattleMain* battle = BattleMain::instance();
    return battle != nullptr ? battle->battleTimeMs : 0;
}

// Leaves the work to the battle's command 73, with this character's handle as the first operand.
// Without a battle nothing is posted and the result is 0.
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

// Flag 21 is the battle's copy of the state and command 98 carries it to the scene. Only a change
// is posted, so repeated calls with the same value cost nothing.
void BattleChara::setAiBlocked(bool on) {
    if ((testFlag(21) != 0) == on) return;
    on ? setFlag(21) : clearFlag(21);
    if (sceneObjectHandle >= 0) scene::api::PostCommand(sceneObjectHandle, 98, "BattleChara::setAiBlocked", on ? 1 : 0);
}


// Writes only zeros, so the caller has to preset both results to 1. Characters whose spec says
// isNoHide and the player group stay visible and get flag 42; a body of part kind 1 stays visible
// while its section count is not 0, without the flag.
void BattleChara::decideDefeatVisibility(std::int32_t* keep, std::int32_t* hide) {
    if ((specHandle.isBound() && specHandle.isNoHide()) || isPlayerGroup()) {
        *keep = 0, *hide = 0;
        setFlag(42);
    } else if (getPartKind() == 1 && sectionCount(3) != 0) {
        *keep = 0, *hide = 0;
    }
}

// Presets both answers to 1 as decideDefeatVisibility needs, and acts on hide alone; keep is not
// used here.
void BattleChara::hideOnDefeat() {
    std::int32_t keep = 1, hide = 1;
    decideDefeatVisibility(&keep, &hide);
    if (hide != 1 || sceneObjectHandle == -1) return;
    scene::api::SetObjectActive(sceneObjectHandle, false);
    scene::api::SetObjectVisible(sceneObjectHandle, false);
}

void BattleChara::checkPartLink(std::int32_t child, const char* what) const {
    const BattleChara* part = child == -1 ? nullptr : BattleMain::getBattleChara(child);
    // A body's bookkeeping applied to a stranger would miscount its living sections.
    if (part == nullptr || part->parentHandle != handle())
        plat::os::fatal("BattleChara::%s: character %08x is not a part of this body", what, unsigned(child));
}

// Undoes one onChildDefeated, so revivals and defeats must reach the body in pairs for the count
// of living sections to stay true.
void BattleChara::onChildRevived(std::int32_t child) {
    checkPartLink(child, "onChildRevived");
    addSectionCount(3, 1);
}

void BattleChara::onChildDefeated(std::int32_t child) {
    checkPartLink(child, "onChildDefeated");
    // Read before the decrement, so 1 means that this was the last living section. A count already
    // at 0 does not kill the body a second time, and neither does a defeat reported after the body
    // has flag 4.
    const std::int32_t before = sectionCount(3);
    addSectionCount(3, -1);
    if (before != 1 || testFlag(4) != 0) return;
    // The last living section takes the body with it: a full death, with its motion, notices
    // and rewards; a body that keeps its remains (u1NoHide) shows no death effects.
    const BattleChara* part = BattleMain::getBattleChara(child);
    // The last section's attacker is taken over as the body's. It replaces lastAttacker only while
    // it still resolves to a character, but die receives the handle either way.
    const std::int32_t killer = part != nullptr ? part->lastAttacker : -1;
    if (BattleMain::getBattleChara(killer) != nullptr) setLastAttacker(killer);
    die(killer, true, 0);
}

void BattleChara::onParentDefeated(std::int32_t parent) {
    if (parent != parentHandle)
        plat::os::fatal("BattleChara::onParentDefeated: %08x is not this part's body", unsigned(parent));
    // Only parts of kind 2 follow their body. They pass false where onChildDefeated passes true
    // for a full death, and 0 instead of a killer.
    if (getPartKind() == 2) die(0, false, 0);
}

void BattleChara::playDeathEffects() {
    effect.playDeath();
    ++deathEffectRequests;
}

// Refills the part to its spec's maximum; if the spec cannot be loaded, the part stays at 0. A
// part that still has HP is only reported and then refilled all the same.
void BattleChara::restoreBreakablePart(std::int32_t index) {
    if (index < 0 || std::uint32_t(index) >= breakableCount)
        plat::os::fatal("BattleChara::restoreBreakablePart: part %d outside 0..%u", int(index), unsigned(breakableCount));
    BreakablePart& part = breakableParts[index];
    if (part.hp > 0)
        reportDebugError(nullptr, kSource, __LINE__, kRolePlanner, "HPが0でない破壊部位を復活させようとしています");
    db::BattleCharaSpecInfo spec;
    part.hp = spec.assign(part.spec) ? std::int32_t(spec.getMaxHp()) : 0;
}

// Takes the slot counted from 1 and returns the entry's index among the breakable parts. -1 covers
// a bad slot, which is also reported, and an entry of another type, which is not.
std::int32_t BattleChara::getBreakablePartState(std::int32_t slot) const {
    if (slot < 1 || slot > 8) {
        reportDebugError(nullptr, kSource, __LINE__, kRolePlanner, "破壊可のうパーツの指定時に、不正な数が指定されました");
        return -1;
    }
    const AdditionalPart& entry = additionalParts[slot - 1];
    return entry.type == 2 ? std::int32_t(entry.index) : -1;
}

// 0 clears the total and four slots together; 1 to 4 clears that single slot and leaves the total
// as it is.
void BattleChara::clearBreakValues(std::int32_t n) {
    if (n < 0 || n > 4) plat::os::fatal("BattleChara::clearBreakValues: slot %d outside 0..4", int(n));
    if (n == 0) {
        breakRecord.setTotal(0.0f);
        for (std::int32_t i = 0; i < 4; ++i) breakRecord.slots[i].value = 0.0f;
    } else {
        breakRecord.slots[n - 1].value = 0.0f;
    }
}

// With anySlot false only the current break counts. With true, a slot that is still cooling down
// or groggy is enough, even if current is already -1.
bool BattleChara::isBroken(bool anySlot) const {
    if (breakRecord.current != -1) return true;
    if (!anySlot) return false;
    for (const BreakSlot& slot : breakRecord.slots)
        if ((slot.status & (BreakSlot::kCooling | BreakSlot::kGroggy)) != 0) return true;
    return false;
}

// The scale is read once, at the moment of the change, and a character that stops following goes
// back to 1.0. Since equal requests return early, calling again with the same value does not send
// a newer scale.
void BattleChara::setFollowGlobalTimeScale(bool on, std::int32_t blend) {
    if ((testFlag(22) != 0) == on) return;
    on ? setFlag(22) : clearFlag(22);
    if (sceneObjectHandle < 0) return;
    const BattleMain* battle = BattleMain::instance();
    scene::SceneApiCall call;
    call.object = sceneObjectHandle;
    call.number = 99;
    call.call = "BattleChara::setFollowGlobalTimeScale";
    call.reals[0] = on && battle != nullptr ? battle->timeScale : 1.0f;
    call.values[0] = blend;
    scene::api::PostCommand(call);
}

// Flag 144 goes before the early return, so it is cleared even when the state does not change. The
// battle hears only of real changes.
void BattleChara::setSelectable(bool on) {
    clearFlag(144);
    if ((testFlag(79) != 0) == on) return;
    on ? setFlag(79) : clearFlag(79);
    BattleMain* battle = BattleMain::instance();
    if (battle != nullptr) battle->setCharaActive(handle(), on);
}

// A living character gives 0, the same as one that died at this very time stamp.
std::int32_t BattleChara::getTimeSinceDeath() const {
    return testFlag(4) != 0 ? getBattleTime() - deathStamp : 0;
}

void BattleChara::endOwnDamageSources(std::int32_t kind, const FixedName& name) {
    if (BattleMain* battle = BattleMain::instance()) battle->endDamageSourcesOf(handle(), kind, name, 0);
}

void BattleChara::releaseAggressiveAction() {
    if (BattleMain* battle = BattleMain::instance()) battle->releaseAggressiveActionOfOwner(handle(), false);
}

// The factors multiply: difficulty 0 or 2 first, then the day's, then the death zone's; difficulty
// 1 adds none. Rounding happens once at the end, halves upward: 1001 at a total rate of 0.5 is
// 500.5 and becomes 501.
std::int32_t BattleChara::scaleEnemyHp(std::int32_t h) const {
    db::BattleConstants constants;
    double x = double(h);
    const std::int32_t difficulty = db::getDifficulty();
    if (difficulty == 0) x *= constants.getEEnemyHpRate();
    else if (difficulty == 2) x *= constants.getHEnemyHpRate();
    // The spec's mark opts out of the day's factor; without a spec the day applies.
    if (!specHandle.isBound() || !specHandle.isDailyAdjust()) x *= battleServices().bossHpFactor();
    if (battleServices().isDeathZoneBattle()) x *= constants.getDZEnmHpRate();
    return std::int32_t(x + 0.5);
}

// The count stops at 255. The target gains an entry only if this character has auto ability 105,
// but flag 100 is set on each use.
void BattleChara::noteAugurUse(std::int32_t target) {
    if (augurUseCount < 255) ++augurUseCount;
    if (hasAutoAbility(105, -1))
        if (BattleChara* t = BattleMain::getBattleChara(target)) t->openRandomInfoEntry();
    setFlag(100);
}

std::int32_t BattleChara::getLinkedRecordKind() const { return linkedRecord != nullptr ? linkedRecord->getKind() : 255; }

std::int32_t BattleChara::getLetterAndRecordKind() const {
    // The record kind goes through a signed byte, so 255 (no record) becomes -1 and fills the
    // upper half. Letter index 2 without a record gives 0xFFFF0002.
    const std::uint32_t kind = std::uint32_t(std::int32_t(std::int8_t(getLinkedRecordKind())));
    return std::int32_t((std::uint32_t(letterIndex) & 0xffffu) | kind << 16);
}

// Collects the closed entries first and draws among those, so one draw is enough however few are
// left. Returns false when there is no record or nothing is left to open.
bool BattleChara::openRandomInfoEntry() {
    if (linkedRecord == nullptr) return false;
    std::int32_t closed[db::AugurInfo::kItemCount];
    std::int32_t n = 0;
    for (std::int32_t j = 0; j < db::AugurInfo::kItemCount; ++j)
        if (!linkedRecord->isRevealed(j)) closed[n++] = j;
    if (n == 0) return false;
    linkedRecord->reveal(closed[Gf::randomIndex(n)]);
    return true;
}

// Looks at reserved and executing abilities only; stocked ones do not count. A name without a
// database record is passed over.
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

// Executing abilities are not pending, so they are left out.
std::int32_t BattleChara::getPendingCount() const {
    return abilityQueue.stock.count + abilityQueue.reserved.count;
}

bool BattleChara::clearQueueStock(std::int32_t reason) { return abilityQueue.clearStock(reason) > 0; }
bool BattleChara::dropTargetedReserved() { return abilityQueue.dropTargetedReserved() > 0; }
bool BattleChara::cancelAllQueued(std::int32_t reason) { return abilityQueue.cancelAll(reason) > 0; }

// The first request wins: a new one is dropped while anything is reserved or the stored point has
// a byte that is not 0. clearRequestRecord opens the record again. The id holds a in its low byte
// and b in its high byte, so 0x34 and 0x12 make 0x1234.
void BattleChara::setRequestRecord(const std::uint8_t (&point)[16], std::uint8_t a, std::uint8_t b, std::int16_t c) {
    if (abilityQueue.reserved.count != 0) return;
    for (std::uint8_t byte : frameRequest)
        if (byte != 0) return;
    std::memcpy(frameRequest, point, sizeof frameRequest);
    frameRequestId = std::uint16_t(a | b << 8);
    frameRequestWord = std::uint16_t(c);
}

void BattleChara::clearRequestRecord() {
    std::memset(frameRequest, 0, sizeof frameRequest);
    frameRequestId = 0xffff;
    frameRequestWord = 0;
}

void BattleChara::setReactionMode(std::int32_t mode) {
    // Only the low four bits carry the mode; the rest of the word is kept. 0x52 with mode 1
    // becomes 0x51.
    reactionWord = (reactionWord & ~0xfu) | (std::uint32_t(mode) & 0xfu);
    // Walk (0 and 1) and run (2) are the actor's move modes; other modes stay with the battle.
    if (sceneObjectHandle != -1 && mode >= 0 && mode <= 2) scene::api::PostCommand141(sceneObjectHandle, mode == 2 ? 2 : 1);
}

// Only switches effects on; a status that has ended is not handled here. Kind 8 is shared by
// statuses 26 and 52.
void BattleChara::refreshWeaknessEffects() {
    if (effect.owner == nullptr) return;
    if (statusActive(27)) effect.setKind7(true);
    if (statusActive(26) || statusActive(52)) effect.setKind8(true);
}

// storedPoints[1] is the home point that isAtHomePoint measures against. A character with flag 1
// does not walk, and the same flag makes that test true at once.
void BattleChara::walkToStoredPoint() {
    if (testFlag(1) != 0 || sceneObjectHandle == -1) return;
    scene::api::MoveObjectToPoint(sceneObjectHandle, storedPoints[1], kComebackSpeed);
    scene::api::PostCommand141(sceneObjectHandle, 2);
}

bool BattleChara::isAtHomePoint() const {
    if (testFlag(1) != 0) return true;
    Varn::Kiva::Engine::Math::Vector position;
    getPosition(&position);
    const auto distance = [](const Varn::Kiva::Engine::Math::Vector& a, const Varn::Kiva::Engine::Math::Vector& b) {
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    // Home is judged by distance from storedPoints[0], not by closeness to the home point: if home
    // lies 10 away from it, being 10 or more away in any direction counts as back.
    if (distance(position, storedPoints[0]) >= distance(storedPoints[1], storedPoints[0])) return true;
    // Flag 102 demands the full distance; without it, being in the camera's view is enough.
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

std::int32_t BattleChara::getSpecStatusResistance(std::int32_t kind) const {
    return specHandle.isBound() ? specHandle.getStatusResistance(kind) : 0;
}

// The AI keeps its own copy of the handle, so both have to change together.
void BattleChara::setSelfHandle(std::int32_t h) {
    setHandle(h);
    ai.setOwnerHandle(h);
}

// The row holds hundredths and the queue whole units; the division drops the rest, so 9950 becomes
// a limit of 99.
void BattleChara::syncQueueQvtLimit() { abilityQueue.setQvtLimit(getQvtMaxForPart() / 100); }

// Slots count from 0 here, unlike hitPartSlot. An unfilled slot within 0..7 yields an unbound
// record instead of an error, so callers test isBound before they read; the readers below turn
// that case into 0.
db::BattleCharaSpecInfo BattleChara::slotSpec(bool skin, std::int32_t slot) const {
    if (slot < 0 || slot >= 8) plat::os::fatal("BattleChara::slotSpec: slot %d outside 0..7", int(slot));
    db::BattleCharaSpecInfo spec;
    if (skin) {
        if (std::uint32_t(slot) < skinCount) spec.assign(skins[slot]);
    } else if (std::uint32_t(slot) < breakableCount) {
        spec.assign(breakableParts[slot].spec);
    }
    return spec;
}

bool BattleChara::hasSkinSpec(std::int32_t slot) const { return slotSpec(true, slot).isBound(); }
bool BattleChara::hasPartSpec(std::int32_t slot) const { return slotSpec(false, slot).isBound(); }

std::int32_t BattleChara::getSkinSpecElement(std::int32_t slot, std::int32_t index) const {
    const db::BattleCharaSpecInfo spec = slotSpec(true, slot);
    return spec.isBound() ? spec.getElementResistanceTier(index) : 0;
}

std::int32_t BattleChara::getPartSpecElement(std::int32_t slot, std::int32_t index) const {
    const db::BattleCharaSpecInfo spec = slotSpec(false, slot);
    return spec.isBound() ? spec.getElementResistanceTier(index) : 0;
}

std::int32_t BattleChara::getSkinSpecValue(std::int32_t slot, std::int32_t index) const {
    const db::BattleCharaSpecInfo spec = slotSpec(true, slot);
    return spec.isBound() ? spec.getElementResistance(index) : 0;
}

std::int32_t BattleChara::getPartSpecValue(std::int32_t slot, std::int32_t index) const {
    const db::BattleCharaSpecInfo spec = slotSpec(false, slot);
    return spec.isBound() ? spec.getElementResistance(index) : 0;
}

std::int32_t BattleChara::getSkinSpecStatusResistance(std::int32_t slot, std::int32_t kind) const {
    const db::BattleCharaSpecInfo spec = slotSpec(true, slot);
    return spec.isBound() ? spec.getStatusResistance(kind) : 0;
}

std::int32_t BattleChara::getPartSpecStatusResistance(std::int32_t slot, std::int32_t kind) const {
    const db::BattleCharaSpecInfo spec = slotSpec(false, slot);
    return spec.isBound() ? spec.getStatusResistance(kind) : 0;
}

// Rows 16 to 23 stand for elements 0 to 7, so row 18 reads element 2. An empty slot still passes
// through the character's layers with a base of 0, and only a row outside the range returns -1 at
// once.
std::int32_t BattleChara::getPartSpecResistance(std::int32_t row, std::int32_t kind, std::int32_t slot) const {
    if (row < 16 || row > 23) return -1;
    const db::BattleCharaSpecInfo spec = slotSpec(kind == 1, slot);
    const std::int32_t value = spec.isBound() ? spec.getElementResistance(row - 16) : 0;
    // The spec's values are whole percent; the layers hold hundredths.
    return roundHundredths(param.computeValueWithBase(row, BattleCharaParam::toHundredths(value)));
}

// Flag 117 hides elements until the linked record reveals them. Entry 10 + element belongs to the
// element, so element 3 needs entry 13; without a record it stays hidden.
bool BattleChara::isElementHidden(std::int32_t element) const {
    return testFlag(117) != 0 && !(linkedRecord != nullptr && linkedRecord->isRevealed(10 + element));
}

std::int32_t BattleChara::getElementAffinity(std::int32_t element) const {
    return isElementHidden(element) ? 0 : param.getElementClass(element);
}

// A hidden element reads as 100 here but as class 0 in getElementAffinity, so neither view gives
// the real value away.
std::int32_t BattleChara::getVisibleSpecBase(std::int32_t index) const {
    return isElementHidden(index) ? 100 : param.getSpecBase(index);
}

void BattleChara::addKeepBonus() {
    const db::BattleConstants constants;
    const std::int32_t add = isPlayerGroup() ? constants.getKeepBonusPc() : constants.getKeepBonusZako();
    const std::int32_t k = damageKeepBonus + add;
    // The field is a signed byte. 120 + 20 is held at 127; without the limit the cast would wrap
    // to -116.
    damageKeepBonus = std::int8_t(k > 127 ? 127 : k < -128 ? -128 : k);
}

// 0 asks for a status that can be dispelled, other values for one that can be cured. Locked
// statuses are passed over, and the first match ends the walk.
bool BattleChara::hasActiveStatusWithFlag(std::int32_t which) const {
    for (const BattleCharaStatusEffect* r = param.statusList().head; r != nullptr; r = r->next) {
        if ((r->flags & BattleCharaStatusEffect::kLocked) != 0) continue;
        if (which == 0 ? r->row.canDispel() : r->row.canCure()) return true;
    }
    return false;
}

// The status itself picks the test: a bad one must be curable, another one dispellable. Absent and
// locked statuses give 0.
std::int32_t BattleChara::statusKindFlag(std::int32_t kind) const {
    const BattleCharaStatusEffect* r = kind >= 0 && kind < kStatusKindCount ? param.findStatusOfKind(kind) : nullptr;
    if (r == nullptr || (r->flags & BattleCharaStatusEffect::kLocked) != 0) return 0;
    return (r->row.isBad() ? r->row.canCure() : r->row.canDispel()) ? 1 : 0;
}

void BattleChara::drawResistanceView(float x, float y, std::uint32_t colour) const {
    // The parameters draw their own lines; the colour is theirs.
    (void)colour;
    char buffer[256];
    param.drawResistances(x, y, buffer, sizeof buffer);
}

// The costs and counts belong to the entries of the three lists, so they are reset with them; left
// alone, they would go on charging for abilities that are gone.
void BattleChara::clearAbilityQueue() {
    for (AbilityQueueList* list : {&abilityQueue.stock, &abilityQueue.reserved, &abilityQueue.executing}) list->clear();
    abilityQueue.reservedQvt = 0;
    abilityQueue.executingCost = 0;
    for (std::int32_t& sum : abilityQueue.stockCostSum) sum = 0;
    abilityQueue.executingCount = 0;
    abilityQueue.executedCount = 0;
    abilityQueue.finishedCount = 0;
}

void BattleChara::stopAllEffects(bool withScene, bool callerHoldsLock) {
    effect.stopAll(false);
    if (withScene && sceneObjectHandle != -1) battleServices().releaseSceneObjectEffects(sceneObjectHandle, callerHoldsLock);
}

void BattleChara::updateEffectTimers() { effect.updateTimers(float(battleServices().sceneFrameTimeMs())); }

std::int32_t BattleChara::callSpecScript(std::int32_t event, std::int32_t a, std::int32_t b, std::int32_t c,
                                         std::int32_t d) {
    return testFlag(52) != 0 ? callScriptEventValue(event, a, b, c, d) : 0;
}

// Only switching on reaches the script. Switching off resets the AI's target request instead,
// whether or not the character has flag 52.
void BattleChara::signalScriptEvent30(bool on) {
    if (!on) {
        ai.work.resetTargetRequest(-1, 0);
        return;
    }
    if (testFlag(52) != 0) battleServices().callSpecScriptEventValues(specScriptPath, 30, handle(), nullptr, 0);
}

std::int32_t BattleChara::countOtherSpecialMembers() const {
    const BattleMain* battle = BattleMain::instance();
    // The battle writes the members it finds here; only the count is used.
    std::int32_t others[2];
    return battle != nullptr ? battle->getSpecialMembers(handle(), others) : 0;
}

std::int32_t BattleChara::countQueryResults() const {
    BattleMain* battle = BattleMain::instance();
    std::int32_t found[kBattleObjectCount];
    return battle != nullptr ? battle->queryCharacters(0, handle(), found, kBattleObjectCount) : 0;
}

// Returns 1 once the flag, the icon and the UI are there, even for a character outside the player
// group, for whom no icon is added.
std::int32_t BattleChara::notifyHudStatusAdded(const BattleCharaStatusEffect& status, bool flag) {
    BattleMain* battle = BattleMain::instance();
    BattleUiManager* ui = battle != nullptr ? battle->uiManager : nullptr;
    if (!flag || status.row.getIcon() == 0 || ui == nullptr) return 0;
    // The character's own panel (flag 51) is not part of the HUD yet.
    if (isPlayerGroup()) {
        BattleUiManager::StatusIcon icon;
        icon.name = status.statusName;
        icon.icon = status.row.getIcon();
        icon.remaining = status.remaining(getBattleTime());
        icon.maximum = status.duration;
        ui->addMemberStatusIcon(getStandingPosition(), icon);
    }
    return 1;
}

// Slots are counted from 1, as in clearBreakValues, hence the - 1.
const BreakSlot& BattleChara::breakSlot(std::int32_t n) const {
    if (n < 1 || n > kBreakSlotCount) plat::os::fatal("BattleChara::breakSlot: slot %d outside 1..5", int(n));
    return breakRecord.slots[n - 1];
}

bool BattleChara::hasAnyBreakSlot() const {
    for (const BreakSlot& slot : breakRecord.slots)
        if (slot.priority != 0) return true;
    return false;
}

std::int32_t BattleChara::createAggressiveAction(std::int32_t action) const {
    BattleMain* battle = BattleMain::instance();
    return battle != nullptr ? battle->createAggressiveAction(handle(), action) : -1;
}

}  // namespace vireo::battle
