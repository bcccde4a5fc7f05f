// Status endurance (the accumulated value of rolls that did not land, kept in layer 3 of the
// kind's resistance parameter by one record per kind) and the resistance build-up (layer 6)
// that every landing adds and that decays while the kind is not active.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/chara/BattleCharaParam.h>
#include <app/common/battle/hit/BattleCharaStatusEffect.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>

namespace vireo::battle {

namespace {
// Keeps values that drift with time by storing a base, a rate and a start time and working out the
// amount when it is needed. A roll that fails goes through accumulateEndurance to setEndurance,
// which creates or restarts the kind's record; stepEndurance then refreshes what each record has
// put into its row and drops those that have run out. Build-up needs no record: it is a plain
// number in its layer, lowered by decayInactiveBuildUps. A change to a layer is followed by a
// recompute of the row.
constexpr std::uint32_t kRoleBattle = 14;

// Kind 105 keeps its record in the slot of kind 38; -1 for a kind without a slot.
std::int32_t enduranceSlotOf(std::int32_t kind) {
    if (kind == 105) return 38;
    return kind >= 0 && kind < kStatusKindCount ? kind : -1;
}

// The parameter an endurance record of a slot acts on.
std::int32_t enduranceParamOf(std::int32_t slot) {
    return resistanceParamOfKind(slot == 38 ? 105 : slot);
}

bool hasBuildUp(std::int32_t kind) {
    return kind >= 21 && kind <= 35;
}
}  // namespace

std::int32_t BattleCharaParam::setEndurance(std::int32_t kind, std::int32_t value, std::int32_t rate) {
    const std::int32_t slot = enduranceSlotOf(kind);
    if (slot < 0) return -1;
    const std::int32_t now = battleTime();
    BattleCharaStatusEffect* record = enduranceSlots_[slot];
    if (record != nullptr) {
        // The old amount must come off the layer while the record still holds it; changing
        // m.amount first would leave a remainder behind.
        addModifierAmounts(record, false);
        StatusModifier& m = record->mods[0];
        m.base = value;
        m.amount = value;
        m.rate = rate;
        record->startTime = now;
        addModifierAmounts(record, true);
        recomputeModifierRows(record);
        return record->id;
    }
    BattleMain* battle = BattleMain::instance();
    record = battle != nullptr ? battle->allocEnduranceRecord(slot, now, value, rate, owner_ != nullptr ? owner_->getHandle() : -1,
                                                             -1, FixedName{})
                               : nullptr;
    if (record == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "ステータス耐久力アロケーション失敗");
        return -1;
    }
    // Set before the amount is added below, so that it lands in the right row.
    record->mods[0].param = std::uint8_t(enduranceParamOf(slot));
    enduranceSlots_[slot] = record;
    record->prev = enduranceList_.tail;
    record->next = nullptr;
    if (enduranceList_.tail != nullptr) enduranceList_.tail->next = record;
    else enduranceList_.head = record;
    enduranceList_.tail = record;
    ++enduranceList_.count;
    addModifierAmounts(record, true);
    recomputeModifierRows(record);
    return record->id;
}

bool BattleCharaParam::restartEndurance(std::int32_t kind, std::int32_t value, std::int32_t rate) {
    return setEndurance(kind, value, rate) != -1;
}

void BattleCharaParam::accumulateEndurance(std::int32_t kind, bool landed, std::int32_t ratePercent,
                                           std::int32_t negativeRate) {
    const std::int32_t slot = enduranceSlotOf(kind);
    if (slot < 0) return;
    const std::int32_t down = constants_.stEfDownSpeed;
    if (landed) {
        // A landing restarts the record at 0 instead of removing it. With a down speed of 0 or
        // more, the next stepEndurance finds an amount of 0 or less and removes it.
        restartEndurance(kind, 0, -down);
        return;
    }
    const std::int64_t a = std::int64_t(ratePercent) * 100;
    const BattleCharaStatusEffect* record = enduranceSlots_[slot];
    std::int64_t v = a;
    if (record != nullptr) {
        const StatusModifier& m = record->mods[0];
        // Worked out for this moment, since m.amount is only as fresh as the last step.
        // setEndurance restarts from the sum at the current time, so past decay is not counted
        // twice. A ratePercent of 30 on a current 1250 gives 4250.
        v += valueAtTime(m.base, 1, m.rate, record->startTime, battleTime());
    }
    // Held within 1.00 to 99.99, so a miss at rate 0 still leaves something and no run of misses
    // reaches 100.00.
    if (v < 100) v = 100;
    if (v > 9999) v = 9999;
    const std::int32_t rate = record == nullptr ? -down : v > 0 ? -down : v < 0 ? negativeRate : 0;
    // A pool that gives no record is reported by setEndurance.
    setEndurance(kind, std::int32_t(v), rate);
}

std::int32_t BattleCharaParam::getEnduranceValue(std::int32_t kind) const {
    const std::int32_t slot = enduranceSlotOf(kind);
    if (slot < 0 || enduranceSlots_[slot] == nullptr) return 0;
    const BattleCharaStatusEffect* r = enduranceSlots_[slot];
    return roundHundredths(valueAtTime(r->mods[0].base, 1, r->mods[0].rate, r->startTime, battleTime()));
}

bool BattleCharaParam::hasEndurance(std::int32_t kind) const {
    const std::int32_t slot = enduranceSlotOf(kind);
    return slot >= 0 && enduranceSlots_[slot] != nullptr;
}

void BattleCharaParam::removeEndurance(BattleCharaStatusEffect* record) {
    if (record == nullptr) return;
    if (!record->isEndurance()) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle,
                         "BattleCharaParam::removeEndurance: a status record (%d) is no endurance record",
                         int(record->id));
        return;
    }
    // Slot, list and layer all let go of the record before it is freed, as these steps still read
    // it. Callers must not use it afterwards.
    if (record->kind < kStatusKindCount && enduranceSlots_[record->kind] == record) enduranceSlots_[record->kind] = nullptr;
    if (record->prev != nullptr) record->prev->next = record->next;
    else enduranceList_.head = record->next;
    if (record->next != nullptr) record->next->prev = record->prev;
    else enduranceList_.tail = record->prev;
    record->next = record->prev = nullptr;
    --enduranceList_.count;
    addModifierAmounts(record, false);
    recomputeModifierRows(record);
    if (BattleMain* battle = BattleMain::instance()) battle->freeStatusEffect(record);
}

void BattleCharaParam::removeEnduranceOfKind(std::int32_t kind) {
    const std::int32_t slot = enduranceSlotOf(kind);
    if (slot >= 0 && enduranceSlots_[slot] != nullptr) removeEndurance(enduranceSlots_[slot]);
}

void BattleCharaParam::addBuildUp(std::int32_t kind) {
    if (!hasBuildUp(kind)) return;
    const std::int32_t p = resistanceParamOfKind(kind);
    const std::int64_t c = values_[kLayerBase][p];
    const std::int64_t d = values_[kLayerBuildUp][p];
    // A positive base is added again on each landing until base and build-up together make 9900.
    // Base 3000 goes 3000, 6000, then 6900, because 6000 + 2 x 3000 is over 9900. Twice the base
    // can pass the int range, hence 64 bits.
    const std::int64_t g = d + 2 * c <= 9900 ? c + d : 9900 - c;
    values_[kLayerBuildUp][p] = std::int32_t(g < INT32_MIN ? INT32_MIN : g > INT32_MAX ? INT32_MAX : g);
    recompute(p);
}

void BattleCharaParam::decayBuildUp(float seconds, std::int32_t kind) {
    if (!hasBuildUp(kind)) return;
    const std::int32_t p = resistanceParamOfKind(kind);
    std::int32_t& g = values_[kLayerBuildUp][p];
    if (g > 0) {
        // Whole hundredths come off and the fraction is dropped: speed 100 over 0.033 s takes 3.
        const float taken = std::trunc(float(constants_.stEfDownSpeed) * seconds);
        const double left = double(g) - double(taken);
        g = left <= 0.0 ? 0 : left >= double(INT32_MAX) ? INT32_MAX : std::int32_t(left);
    }
    recompute(p);
}

void BattleCharaParam::decayInactiveBuildUps(std::int32_t elapsedMs) {
    if (owner_ == nullptr) return;
    const float seconds = float(elapsedMs) * 0.001f;
    // An active kind keeps its build-up. Kinds that have none return at once from decayBuildUp.
    for (std::int32_t kind = 0; kind < kStatusKindCount; ++kind)
        if ((activeBits_[kind >> 3] >> (kind & 7) & 1) == 0) decayBuildUp(seconds, kind);
}

void BattleCharaParam::setResistanceBase(std::int32_t kind, std::int32_t value) {
    // Other kinds would map to row 0 and overwrite its base. Kind 105 goes straight to row 56
    // here, not by way of slot 38.
    if (!((kind >= 21 && kind <= 35) || (kind >= 101 && kind <= 105))) return;
    const std::int32_t p = resistanceParamOfKind(kind);
    values_[kLayerBase][p] = toHundredths(value);
    recompute(p);
}

void BattleCharaParam::stepEndurance(std::int32_t now) {
    BattleCharaStatusEffect* r = enduranceList_.head;
    while (r != nullptr) {
        // Read first, because removeEndurance may free r below.
        BattleCharaStatusEffect* next = r->next;
        addModifierAmounts(r, false);
        StatusModifier& m = r->mods[0];
        m.amount = valueAtTime(m.base, 1, m.rate, r->startTime, now);
        addModifierAmounts(r, true);
        recomputeModifierRows(r);
        // A falling record ends at 0 or below, a rising one at 0 or above: base -1000 with rate
        // 500 ends after 2000 ms. The test follows the adding because removeEndurance takes the
        // new amount off again.
        if ((m.rate <= 0 && m.amount <= 0) || (m.rate > 0 && m.amount >= 0)) removeEndurance(r);
        r = next;
    }
}

}  // namespace vireo::battle
