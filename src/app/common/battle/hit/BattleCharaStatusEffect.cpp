// Status effects: the record, how a new status is admitted against those present (family,
// group slot, list walk, anti-status, level, enchant slots), adding it from a row or by name
// with its sub-status chain, the list kept in remaining-time order, the step on the
// character's own time, removal, counting, and the queries and bulk operations.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/chara/BattleCharaParam.h>
#include <app/common/battle/hit/BattleCharaStatusEffect.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <limits>

namespace vireo::battle {

namespace {
constexpr std::uint32_t kRoleBattle = 14;
constexpr std::uint32_t kRolePlanner = 19;
constexpr std::int32_t kLowestLevel = std::numeric_limits<std::int32_t>::min();

// Converting a double outside the int32 range is undefined, so the limits are tested before the
// cast. NaN gives 0, and fractions are cut toward zero: 2.9 becomes 2.
std::int32_t saturate(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(value);
}

// The kinds 4..9 and 13..18 each form a family whose members exclude one another in
// checkStatusSlot. The outputs are written only when true is returned.
bool inFamily(std::int32_t kind, std::int32_t* first, std::int32_t* last) {
    if (kind >= 4 && kind <= 9) return *first = 4, *last = 9, true;
    if (kind >= 13 && kind <= 18) return *first = 13, *last = 18, true;
    return false;
}

// The amount of a modifier for its stacks at time now.
std::int32_t currentAmount(const StatusModifier& m, std::int32_t start, std::int32_t now) {
    // With a rate the amount depends on the start time, so moving the start changes it. Without
    // one it is stacks times base: 3 stacks of 500 give 1500.
    if (m.rate != 0) return valueAtTime(m.base, m.count, m.rate, start, now);
    return saturate(double(m.count) * double(m.base));
}

// A name may fill all 16 characters without a terminator, hence the 17th byte. The result points
// into the caller's buffer and lives no longer than it.
const char* nameText(const FixedName& name, char (&buffer)[17]) {
    for (std::size_t i = 0; i < 16; ++i) buffer[i] = name.chars[i];
    buffer[16] = '\0';
    return buffer;
}
}  // namespace

// ---- The record. ----

BattleCharaStatusEffect::BattleCharaStatusEffect(const db::StatusEffectInfo& statusRow, std::int32_t time,
                                                 std::int32_t length, std::int32_t ownerHandle,
                                                 std::int32_t sourceHandle, const FixedName& ability)
    : sourceAbility(ability), row(statusRow), statusName(statusRow.getStoredName()), owner(ownerHandle),
      source(sourceHandle), startTime(time), createTime(time), duration(length) {
    // The raw index is kept in rowKind, while kind falls back to 0 when the index is out of range.
    // Kind 0 takes no slot, so slot code can index with kind directly.
    const std::int32_t k = statusRow.getRawSystemIndex();
    rowKind = k;
    kind = std::uint8_t(k >= 0 && k < kStatusKindCount ? k : 0);
    if (row.getCountingMode() != 0) flags |= kCounting;
    // The lock depends on the side of the status: a bad one is locked when it cannot be cured, a
    // good one when it cannot be dispelled. The slot and ability rules below can add the lock but
    // do not take it away.
    if (row.isBad() ? !row.canCure() : !row.canDispel()) flags |= kLocked;
    if (row.usesSlot()) {
        flags |= kEnchant;
        if (row.keepsSlot()) flags |= kLocked;
    }
    if ((flags & kLocked) == 0 && !sourceAbility.isEmpty()) {
        const db::BattleAbilityInfo ability(sourceAbility);
        if (ability.isBound() && ability.isNoDespel()) flags |= kLocked;
    }
    // The amounts are computed at startTime, which the initializer list has already set.
    buildModifiers(0);
    // A negative duration means unlimited. A rate on such a status without the row's flag is
    // reported, but the record is still built.
    if (duration < 0 && !row.hasRsvFlag3()) {
        for (const StatusModifier& m : mods) {
            if (m.rate == 0) continue;
            char text[17];
            reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner,
                             "制限時間無限のステータス効果に、積立設定は禁止です<%s>（ガード・リベンジはＯＫ）",
                             nameText(statusName, text));
        }
    }
}

BattleCharaStatusEffect::BattleCharaStatusEffect(std::int32_t slotKind, std::int32_t time, std::int32_t value,
                                                 std::int32_t rateValue, std::int32_t ownerHandle,
                                                 std::int32_t sourceHandle, const FixedName& name)
    : sourceAbility(name), owner(ownerHandle), source(sourceHandle), startTime(time), createTime(time),
      duration(-1), kind(std::uint8_t(slotKind)) {
    // An endurance record fills its first modifier by hand instead of going through
    // buildModifiers, so amount is set to the starting value here.
    StatusModifier& m = mods[0];
    m.layer = kLayerEndurance;
    m.count = 1;
    m.base = value;
    m.amount = value;
    m.rate = rateValue;
}

// Both modifiers are rebuilt from scratch, so a second call with another extra replaces the first
// result instead of adding to it. On a record already in the parameter totals this would lose the
// amounts that removal has to subtract; the callers therefore rebuild before insertStatus.
void BattleCharaStatusEffect::buildModifiers(std::int32_t extra) {
    const bool counting = row.getCountingMode() == 1 || row.getCountingMode() == 2;
    for (std::int32_t i = 0; i < 2; ++i) {
        StatusModifier m;
        const std::int32_t type = row.getModifierType(i);
        // The sum is made in 64 bits so that value plus extra cannot overflow. Fixed values are
        // then stored in hundredths: a value of 15 with an extra of 5 gives a base of 2000.
        const std::int64_t x = std::int64_t(row.getModifierValue(i)) + extra;
        const std::int32_t hundred = saturate(double(x) * 100.0);
        switch (type) {
            case 1: m.layer = kLayerBase, m.base = hundred; break;
            case 2:
            case 6: m.layer = kLayerAdd, m.base = hundred; break;
            case 3:
            case 7: m.layer = kLayerMultiplier, m.base = hundred; break;
            // For types 4, 5, 8 and 9 the value becomes the rate, without the factor of 100. Types
            // 10 and 11 ignore the value and use a fixed base of 100.
            case 4:
            case 8: m.layer = kLayerAdd, m.rate = saturate(double(x)); break;
            case 5:
            case 9: m.layer = kLayerMultiplier, m.rate = saturate(double(x)); break;
            case 10:
            case 11: m.layer = kLayerAdd, m.base = 100; break;
            case 12:
            case 13: m.layer = kLayerRatio, m.base = hundred; break;
            default: break;
        }
        const std::int32_t param = row.getModifierKind(i);
        // Layer 255 marks a modifier without effect. A parameter beyond the block is turned back
        // into one, because layer and param later index the totals directly.
        if (m.layer != 255) {
            if (param >= kParamCount) {
                // The column holds 0..255; the block has 70 rows.
                char text[17];
                reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner,
                                 "ステータス効果<%s>の補正パラメータ(%d)が範囲外です", nameText(statusName, text),
                                 int(param));
                m.layer = 255;
                m.base = m.rate = 0;
            } else {
                m.param = std::uint8_t(param);
            }
        }
        // Statuses that count events start with no stacks and an amount of 0; countStatusEvent
        // raises both. Others have one stack from the start.
        m.count = counting ? 0 : 1;
        m.amount = counting ? 0 : currentAmount(m, startTime, startTime);
        mods[i] = m;
    }
}

// This changes the record alone. The parameter totals still hold the old amounts, so a linked
// record needs them taken out before and put back after.
void BattleCharaStatusEffect::refreshAmounts(std::int32_t now) {
    for (StatusModifier& m : mods)
        if (m.acts() && m.rate != 0) m.amount = currentAmount(m, startTime, now);
}

// Unlimited gives -1, and a finite status that has run out gives 0, so callers can test for expiry
// with 0 alone. With a duration of 5000 and a start of 1000, time 4000 leaves 2000 and time 7000
// leaves 0.
std::int32_t BattleCharaStatusEffect::remaining(std::int32_t now) const {
    if (duration < 0) return -1;
    const std::int64_t left = std::int64_t(duration) - (std::int64_t(now) - startTime);
    return left <= 0 ? 0 : left >= 2147483647 ? 2147483647 : std::int32_t(left);
}

// ---- Layers and storage. ----

void BattleCharaParam::addModifierAmounts(BattleCharaStatusEffect* record, bool add) {
    for (const StatusModifier& m : record->mods) {
        if (!m.acts()) continue;
        std::int32_t& v = values_[m.layer][m.param];
        // Removal subtracts the amount the record holds now, so it must still be the one that was
        // added. Code that changes the amount of a linked record has to take the old one out of
        // the total first.
        v = saturate(double(v) + (add ? double(m.amount) : -double(m.amount)));
    }
}

void BattleCharaParam::recomputeModifierRows(const BattleCharaStatusEffect* record) {
    for (const StatusModifier& m : record->mods)
        if (m.acts()) recompute(m.param);
}

void BattleCharaParam::takeSlot(BattleCharaStatusEffect* record) {
    const std::int32_t k = record->kind;
    // Kind 0 has no slot; such statuses are found by walking the list.
    if (k == 0) return;
    StatusSlot& slot = slots_[k];
    if (k == kMultiStatusKind) {
        // At least one place is assumed even when the constant is 0. With three places and the
        // first two taken, the record goes to the third.
        const std::int32_t places = constants_.enchantSlotNum > 0 ? constants_.enchantSlotNum : 1;
        std::int32_t i = 0;
        while (i < places && slot.places[i] != nullptr) ++i;
        // All taken: the last place is given to the new record; the one it held loses it.
        slot.places[i < places ? i : places - 1] = record;
    } else {
        slot.first = record;
    }
    setActiveBit(k, true);
}

void BattleCharaParam::freeSlot(BattleCharaStatusEffect* record) {
    const std::int32_t k = record->kind;
    if (k == 0) return;
    StatusSlot& slot = slots_[k];
    if (k == kMultiStatusKind) {
        // The place that holds this record goes; the others move up. A record that lost its
        // place frees none.
        std::int32_t at = -1;
        for (std::int32_t i = 0; i < kEnchantSlotMax; ++i)
            if (slot.places[i] == record) at = i;
        if (at >= 0) {
            // Moving the later places up keeps them packed from the front. The test of places[0]
            // below, checkStatusSlot and the loop in removeStatusOfKind all rely on an empty first
            // place meaning that none is taken.
            for (std::int32_t i = at; i + 1 < kEnchantSlotMax; ++i) slot.places[i] = slot.places[i + 1];
            slot.places[kEnchantSlotMax - 1] = nullptr;
        }
        if (slot.places[0] == nullptr) setActiveBit(k, false);
        return;
    }
    // A newer record of the same kind may have taken the slot over. Then the slot and its active
    // bit belong to that record and stay.
    if (slot.first == record) {
        slot.first = nullptr;
        setActiveBit(k, false);
    }
}

// The record must be in the status list, as nothing here checks it. Its links are cleared, so a
// loop that removes while walking has to save next beforehand.
void BattleCharaParam::unlinkStatus(BattleCharaStatusEffect* record) {
    if (record->prev != nullptr) record->prev->next = record->next;
    else statusList_.head = record->next;
    if (record->next != nullptr) record->next->prev = record->prev;
    else statusList_.tail = record->prev;
    record->next = record->prev = nullptr;
    --statusList_.count;
}

namespace {
// A null position means the end of the list, which is what insertionPoint returns when no status
// has to come after the record.
void linkBefore(StatusEffectChain& list, BattleCharaStatusEffect* at, BattleCharaStatusEffect* record) {
    record->next = at;
    if (at == nullptr) {
        record->prev = list.tail;
        if (list.tail != nullptr) list.tail->next = record;
        else list.head = record;
        list.tail = record;
    } else {
        record->prev = at->prev;
        if (at->prev != nullptr) at->prev->next = record;
        else list.head = record;
        at->prev = record;
    }
    ++list.count;
}

// Where a record goes in the remaining-time order: before the first status that is unlimited
// or has more time left; an unlimited one without the rate flag goes last.
BattleCharaStatusEffect* insertionPoint(const StatusEffectChain& list, const BattleCharaStatusEffect* record,
                                        std::int32_t now) {
    const bool rsv3 = record->row.hasRsvFlag3();
    // Plain unlimited statuses are appended, and every other record goes in front of the first
    // unlimited one. So nothing that needs stepping follows a plain unlimited status, and
    // stepStatusEffects stops its walk there.
    if (record->unlimited() && !rsv3) return nullptr;
    // An unlimited status that carries rates sorts as the longest finite one.
    const std::int32_t left = record->unlimited() ? 2147483647 : record->remaining(now);
    // The comparison is strict, so a record goes behind those with equal time. In a list with
    // 1000, 3000 and unlimited, a new 2000 goes before the 3000 and a new 3000 before the
    // unlimited one.
    for (BattleCharaStatusEffect* s = list.head; s != nullptr; s = s->next)
        if (s->unlimited() || s->remaining(now) > left) return s;
    return nullptr;
}
}  // namespace

void BattleCharaParam::insertStatus(BattleCharaStatusEffect* record) {
    linkBefore(statusList_, insertionPoint(statusList_, record, battleTime()), record);
    // Kind 0 is in neither counter. removeStatusEffect undoes each of these steps under the same
    // conditions, so a change here needs its counterpart there.
    if (record->kind != 0) {
        if (record->isBad()) ++negativeCount_;
        else ++positiveCount_;
    }
    if ((record->flags & BattleCharaStatusEffect::kEnchant) != 0) {
        // checkStatusSlot must have made room before this point; a full list is fatal, not a
        // refusal.
        if (enchantCount_ >= constants_.enchantSlotNum)
            plat::os::fatal("BattleCharaParam::insertStatus: the enchant list is full (%d)", int(enchantCount_));
        enchants_[enchantCount_++] = record;
    }
    if ((record->flags & BattleCharaStatusEffect::kCounting) != 0) ++countingCount_;
    // The amounts enter the totals here, so flags and modifiers of the record have to be final
    // before insertion. The slot is taken separately by the callers.
    addModifierAmounts(record, true);
    recomputeModifierRows(record);
}

// ---- Admission. ----

std::int32_t BattleCharaParam::checkStatusSlot(StatusEffectCopy* outCopy, const db::StatusEffectInfo& row,
                                               std::int32_t time, std::int32_t duration, std::int32_t baseDuration,
                                               bool removalIsEnough, StatusSlotInfo* outInfo) {
    (void)duration;
    // More than a test: losing statuses are removed on the way. 1 means free to add, 2 that an
    // equal level was replaced, 3 a lower level, 4 that an enchant was pushed out. Negative
    // answers refuse: -1 for a higher level or no enchant place, -2 for a bad status already long
    // enough, -3 when an opposing status was cancelled instead, -4 when that one is locked.
    const std::int32_t d = row.getPriority();
    const std::int32_t k = row.getRawSystemIndex();
    const std::int32_t now = time >= 0 ? time : battleTime();
    BattleCharaStatusEffect* rival = nullptr;
    BattleCharaStatusEffect* anti = nullptr;
    std::int32_t f = kLowestLevel;
    // The copy has to be made before removeStatusEffect, which frees the record.
    auto copyOut = [outCopy, now](const BattleCharaStatusEffect* s, std::int32_t reason) {
        if (outCopy == nullptr) return;
        outCopy->name = s->statusName;
        outCopy->kind = s->kind;
        outCopy->source = s->source;
        outCopy->remaining = s->remaining(now);
        outCopy->duration = s->duration;
        outCopy->reason = reason;
    };
    std::int32_t first = 0;
    std::int32_t last = 0;
    bool walk = true;
    if (inFamily(k, &first, &last)) {
        for (std::int32_t i = first; i <= last && rival == nullptr; ++i) rival = slots_[i].first;
        // Within a family, a rival of another kind counts as level -1, so a row of priority 0 or
        // more replaces it whatever its own priority. With kind 7 present, an incoming kind 5 of
        // priority 2 gives answer 3. Levels are compared only for the same kind.
        if (rival != nullptr) f = rival->kind == k ? rival->row.getPriority() : -1;
        walk = false;
    } else if (k != 0) {
        const std::int32_t group = row.getGroup();
        if (group >= 0 && group < kStatusKindCount) {
            // For a status with a slot, the group number is itself the slot index. Group 0 finds
            // no rival, because takeSlot does not fill slot 0.
            rival = group == kMultiStatusKind ? slots_[group].places[0] : slots_[group].first;
        } else {
            char text[17];
            // A bad group is reported but does not refuse the status; it just has no rival.
            reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner,
                             "ステータス効果<%s>のグループ(%d)が範囲外です", nameText(row.getStoredName(), text),
                             int(group));
        }
        if (rival != nullptr) f = rival->row.getPriority();
        const std::int32_t ag = row.getAntiGroup();
        // An anti-group of 0 means none, so the range starts at 1.
        if (ag >= 1 && ag < kStatusKindCount) anti = ag == kMultiStatusKind ? slots_[ag].places[0] : slots_[ag].first;
        walk = false;
    }
    // Only kind 0 gets here. It has no slot to look up, so opponents and rivals are sought in the
    // whole list.
    if (walk) {
        const std::int32_t group = row.getGroup();
        const std::int32_t ag = row.getAntiGroup();
        if ((group != 0 || ag != 0) && statusList_.head != nullptr) {
            for (BattleCharaStatusEffect* s = statusList_.head; s != nullptr; s = s->next) {
                const std::int32_t sg = s->row.getGroup();
                // Of several opposing statuses the oldest is chosen, and of several rivals the one
                // with the highest priority, so the new status is measured against the strongest.
                // A row that allows multiples has no rival here.
                if (ag != 0 && sg == ag && (anti == nullptr || s->age(now) > anti->age(now))) anti = s;
                if (group != 0 && sg == group && !row.allowsMulti() &&
                    (rival == nullptr || s->row.getPriority() > rival->row.getPriority()))
                    rival = s;
            }
            if (rival != nullptr) f = rival->row.getPriority();
        }
    }
    // The opposing status is settled before any rival. A locked one refuses the new status and
    // stays. Otherwise it goes together with its chain, and the new status is spent on that unless
    // removalIsEnough is set, which returns 1 without looking at rivals.
    if (anti != nullptr) {
        if ((anti->flags & BattleCharaStatusEffect::kLocked) != 0) return -4;
        copyOut(anti, k != 0 ? 3 : 13);
        removeStatusEffect(anti, k != 0 ? 3 : 13, 0, anti->statusName, true);
        return removalIsEnough ? 1 : -3;
    }
    std::int32_t answer = 1;
    if (rival != nullptr) {
        if (d < f) return -1;
        if (d == f) {
            // These values must be read while the rival still exists. applyStatusEffectRow adds
            // the remaining time to the new status.
            if (outInfo != nullptr) {
                outInfo->startTime = rival->startTime;
                outInfo->remaining = rival->remaining(now);
                outInfo->duration = rival->duration;
            }
            // The rival's full duration is compared, including time gained from earlier
            // extensions, not what is left of it. With a rate of 2, a base of 3000 is refused
            // against a duration of 8000 (6000 is less) but replaces one of 5000. A negative base
            // duration skips the test.
            if (row.isBad() && baseDuration >= 0 &&
                double(baseDuration) * double(constants_.badEctExtRate) < double(rival->duration))
                return -2;
            copyOut(rival, 7);
            removeStatusEffect(rival, 7, 0, rival->statusName, false);
            answer = 2;
        } else {
            copyOut(rival, 5);
            removeStatusEffect(rival, 5, 0, rival->statusName, false);
            answer = 3;
        }
        // The rival may not have held an enchant slot: the new enchant still needs one.
        if (!row.usesSlot() || enchantCount_ < constants_.enchantSlotNum) return answer;
    }
    if (!row.usesSlot()) return 1;
    if (enchantCount_ < constants_.enchantSlotNum) return 1;
    if (constants_.enchantSlotNum == 0) return -1;
    // insertStatus appends and removal closes gaps, so index 0 is the enchant added first. The
    // scan therefore pushes out the earliest one that is not locked and does not keep its slot.
    for (std::int32_t i = 0; i < enchantCount_; ++i) {
        BattleCharaStatusEffect* e = enchants_[i];
        if (e->row.keepsSlot() || (e->flags & BattleCharaStatusEffect::kLocked) != 0) continue;
        copyOut(e, 9);
        removeStatusEffect(e, 9, 0, e->statusName, false);
        // If a rival was replaced too, its answer is kept, because a 2 still tells the caller to
        // add the rival's remaining time.
        return rival != nullptr ? answer : 4;
    }
    return -1;
}

// ---- Adding. ----

std::int32_t BattleCharaParam::applyStatusEffectRow(std::int32_t* outId, std::int32_t* outCheck,
                                                    const db::StatusEffectInfo& row, std::int32_t* duration,
                                                    std::int32_t extra, std::int32_t time, std::int32_t source,
                                                    const FixedName& sourceAbility, std::int32_t applyMode,
                                                    bool locked, float amountScale) {
    // The outputs are set first so that every early return leaves -1 in them.
    if (outId != nullptr) *outId = -1;
    if (outCheck != nullptr) *outCheck = -1;
    char text[17];
    const std::int32_t k = row.getRawSystemIndex();
    if (!row.isBound() || k < 0 || k >= kStatusKindCount) {
        // The kind indexes 55 slots; a row outside them is data we cannot place.
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "ステータス効果<%s>の種別(%d)が範囲外です",
                         nameText(row.getStoredName(), text), int(k));
        return -1;
    }
    // A null pointer means unlimited, the same as a length of -1.
    std::int32_t length = duration != nullptr ? *duration : -1;
    StatusSlotInfo info;
    const std::int32_t check = checkStatusSlot(nullptr, row, time, length, length, false, &info);
    if (outCheck != nullptr) *outCheck = check;
    if (check <= 0) return -1;
    // Replacing an equal level carries its remaining time over: a new 5000 on a rival with 2000
    // left lasts 7000. An unlimited new status is not touched.
    if (check == 2 && length > 0 && info.startTime >= 0)
        length = saturate(double(length) + double(info.remaining));
    // At difficulty 0 the length of a bad status is scaled after the extension, so the carried
    // time is scaled as well. With a rate of 0.5, 7000 becomes 3500. The rate differs for the
    // enemy group.
    if (row.isBad() && length > 0 && db::getDifficulty() == 0) {
        const bool enemySide = owner_ != nullptr && owner_->isEnemyGroup();
        const float rate = enemySide ? constants_.dZEnmBdEnTmRt : constants_.dZBadEnTimeRt;
        length = saturate(std::trunc(double(length) * double(rate)));
    }
    // The caller's variable receives the final length, which is why the chain function sets it
    // again for each sub-status.
    if (duration != nullptr) *duration = length;
    BattleMain* battle = BattleMain::instance();
    const std::int32_t ownerHandle = owner_ != nullptr ? owner_->getHandle() : -1;
    BattleCharaStatusEffect* record =
        battle != nullptr ? battle->allocStatusEffect(row, time, length, ownerHandle, source, sourceAbility) : nullptr;
    if (record == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "ステータス補正アロケーション失敗");
        return -1;
    }
    if (applyMode == 11) record->flags |= BattleCharaStatusEffect::kMode11;
    // The rebuild replaces the amounts, so it has to come before amountScale is applied.
    if (owner_ != nullptr && row.getEnchantType() == 7 && owner_->hasAutoAbility(42, -1))
        record->buildModifiers(owner_->getAutoAbilityValue(42, -1));
    if (applyMode == 16) record->flags2 |= 1;
    // The finished amounts are scaled, not the bases: 1500 at 0.5 becomes 750. This must precede
    // insertStatus, which adds them to the totals.
    if (amountScale != 1.0f)
        for (StatusModifier& m : record->mods) m.amount = saturate(std::trunc(double(m.amount) * double(amountScale)));
    if (locked) record->flags |= BattleCharaStatusEffect::kLocked;
    insertStatus(record);
    const FixedName damageSource = row.getDamageSource();
    if (!damageSource.isEmpty() && battle != nullptr)
        record->damageSource = battle->createDamageSource(ownerHandle, source, damageSource, sourceAbility);
    takeSlot(record);
    // The owner is told last, when the list, totals, damage source and slot already include the
    // record.
    if (owner_ != nullptr) owner_->onStatusAdded(*record, applyMode);
    if (outId != nullptr) *outId = record->id;
    return record->id;
}

std::int32_t BattleCharaParam::applyStatusEffect(std::int32_t* outId, const FixedName& name, std::int32_t extra,
                                                 std::int32_t source, const FixedName& sourceAbility,
                                                 std::int32_t applyMode, bool locked) {
    if (outId != nullptr) *outId = -1;
    char text[17];
    db::StatusEffectInfo row;
    if (!row.assign(name)) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "ステータス効果<%s>のデータがありません",
                         nameText(name, text));
        return -1;
    }
    const std::int32_t k = row.getRawSystemIndex();
    if (k < 0 || k >= kStatusKindCount) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "ステータス効果<%s>の種別(%d)が範囲外です",
                         nameText(name, text), int(k));
        return -1;
    }
    // locked is also passed as removalIsEnough: a locked status is still added after it has
    // cancelled an opposing one, where an unlocked one is used up by that.
    if (checkStatusSlot(nullptr, row, -1, -1, -1, locked, nullptr) <= 0) return -1;
    BattleMain* battle = BattleMain::instance();
    const std::int32_t ownerHandle = owner_ != nullptr ? owner_->getHandle() : -1;
    // This path has no length: the status is unlimited, with -1 as its time.
    BattleCharaStatusEffect* record =
        battle != nullptr ? battle->allocStatusEffect(row, -1, -1, ownerHandle, source, sourceAbility) : nullptr;
    if (record == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "ステータス補正アロケーション失敗");
        return -1;
    }
    if (applyMode == 11) record->flags |= BattleCharaStatusEffect::kMode11;
    // Modes 14 and 15 tie the end of the status to an event. endNextActionStatusEffects collects
    // those flagged for mode 15.
    if (applyMode == 14) record->flags |= BattleCharaStatusEffect::kEndsWithGuard;
    if (applyMode == 15) record->flags |= BattleCharaStatusEffect::kEndsAtNextAction;
    if (applyMode == 16) record->flags2 |= 1;
    // extra becomes part of the modifier values here, before insertStatus puts the amounts into
    // the totals.
    record->buildModifiers(extra);
    if (locked) record->flags |= BattleCharaStatusEffect::kLocked;
    insertStatus(record);
    const FixedName damageSource = row.getDamageSource();
    if (!damageSource.isEmpty() && battle != nullptr)
        record->damageSource = battle->createDamageSource(ownerHandle, source, damageSource, sourceAbility);
    takeSlot(record);
    if (owner_ != nullptr) owner_->onStatusAdded(*record, applyMode);
    if (outId != nullptr) *outId = record->id;
    return record->id;
}

std::int32_t BattleCharaParam::applyStatusEffectChain(std::int32_t* outId, std::int32_t* outCheck,
                                                      const StatusEffectRequest& request) {
    if (outId != nullptr) *outId = -1;
    char text[17];
    db::StatusEffectInfo row;
    if (!row.assign(request.name)) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "ステータス効果<%s>のデータがありません",
                         nameText(request.name, text));
        return -1;
    }
    std::int32_t length = request.duration;
    const std::int32_t id = applyStatusEffectRow(outId, outCheck, row, &length, request.extra, request.time,
                                                 request.source, request.sourceAbility, request.applyMode,
                                                 request.locked, request.scale);
    std::int32_t previous = id;
    // If the first status was refused, previous is -1 and no sub-status is tried. The depth limit
    // also ends a chain of rows that leads back to itself.
    for (std::int32_t depth = 0; previous != -1; ++depth) {
        const FixedName sub = row.getSubEffect();
        if (sub.isEmpty()) break;
        if (depth >= kStatusChainMax) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "サブステータス効果の連鎖が深すぎます。最大(%d)\n",
                             int(kStatusChainMax));
            break;
        }
        // The same row object moves on to the sub-status, so the next round reads that row's own
        // sub-effect.
        if (!row.assign(sub)) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "ステータス効果<%s>のデータがありません",
                             nameText(sub, text));
            break;
        }
        length = request.duration;
        // The outputs are null so that the caller's id and check stay those of the first status. A
        // refused sub-status ends the chain, but those already added remain.
        const std::int32_t next = applyStatusEffectRow(nullptr, nullptr, row, &length, request.extra, request.time,
                                                       request.source, request.sourceAbility, request.applyMode,
                                                       request.locked, request.scale);
        if (next == -1) break;
        // The sub-status may have replaced the status before it (same group, anti-group or
        // enchant slot): there is no record left to link from then.
        if (BattleCharaStatusEffect* before = getStatusEffect(previous)) before->chainNext = next;
        previous = next;
    }
    return id;
}

// ---- Removal. ----

void BattleCharaParam::removeStatusEffect(BattleCharaStatusEffect* record, std::int32_t reason,
                                          std::int32_t argument, const FixedName& name, bool followChain) {
    (void)argument, (void)name;
    // Callers pass the record's own statusName as name, which dies with the record, so it must not
    // be read after the record is freed.
    BattleMain* battle = BattleMain::instance();
    while (record != nullptr) {
        // Endurance records are kept in a list of their own; unlinking one here would corrupt the
        // status list.
        if (record->isEndurance())
            plat::os::fatal("BattleCharaParam::removeStatusEffect: record %d is an endurance record", int(record->id));
        unlinkStatus(record);
        if (record->kind != 0) {
            if (record->isBad()) --negativeCount_;
            else --positiveCount_;
        }
        if ((record->flags & BattleCharaStatusEffect::kEnchant) != 0) {
            for (std::int32_t i = 0; i < enchantCount_; ++i) {
                if (enchants_[i] != record) continue;
                // The gap is closed in order, which keeps the enchants sorted from first added to
                // last. checkStatusSlot depends on that when it pushes one out.
                for (std::int32_t j = i; j + 1 < enchantCount_; ++j) enchants_[j] = enchants_[j + 1];
                enchants_[--enchantCount_] = nullptr;
                break;
            }
        }
        freeSlot(record);
        if ((record->flags & BattleCharaStatusEffect::kCounting) != 0) --countingCount_;
        addModifierAmounts(record, false);
        recomputeModifierRows(record);
        // The owner is told after the record has left the list, slot and totals but before it is
        // freed, so it can still read it.
        if (owner_ != nullptr) owner_->onStatusRemoved(*record, reason);
        if (record->damageSource != -1 && battle != nullptr) battle->releaseDamageSource(record->damageSource);
        // The link is an id in the record, so the next one has to be looked up before this record
        // is freed. Without followChain the loop ends after one removal.
        BattleCharaStatusEffect* next = followChain && battle != nullptr ? battle->getStatusEffect(record->chainNext) : nullptr;
        // A chain link left in the list of another character is not followed.
        if (next != nullptr && (owner_ == nullptr || next->owner != owner_->getHandle() || next->isEndurance()))
            next = nullptr;
        if (battle != nullptr) battle->freeStatusEffect(record);
        record = next;
    }
}

// Null means no battle or no such record. A record of another character is fatal, since working on
// it here would damage this character's list and totals; without an owner that check is skipped.
BattleCharaStatusEffect* BattleCharaParam::getStatusEffect(std::int32_t id) const {
    const BattleMain* battle = BattleMain::instance();
    BattleCharaStatusEffect* record = battle != nullptr ? battle->getStatusEffect(id) : nullptr;
    if (record != nullptr && owner_ != nullptr && record->owner != owner_->getHandle())
        plat::os::fatal("BattleCharaParam::getStatusEffect: record %d belongs to another character", int(id));
    return record;
}

bool BattleCharaParam::removeStatusEffectById(std::int32_t id, std::int32_t reason) {
    BattleCharaStatusEffect* record = getStatusEffect(id);
    // An endurance id is turned down here because removeStatusEffect treats it as fatal.
    if (record == nullptr || record->isEndurance()) return false;
    removeStatusEffect(record, reason, 0, record->statusName, true);
    return true;
}

bool BattleCharaParam::removeStatusEffectByName(const FixedName& name, std::int32_t reason) {
    // If several statuses share the name, the first in list order goes, which is the one with the
    // least time left as the list is sorted.
    BattleCharaStatusEffect* record = findStatusEffect(name);
    if (record == nullptr) return false;
    removeStatusEffect(record, reason, 0, name, true);
    return true;
}

bool BattleCharaParam::removeStatusOfKind(std::int32_t kind, std::int32_t reason) {
    if (kind < 0 || kind >= kStatusKindCount)
        plat::os::fatal("BattleCharaParam::removeStatusOfKind: kind %d outside 0..54", int(kind));
    bool any = false;
    if (kind == kMultiStatusKind) {
        // The loop ends because each removal lets freeSlot move the next record into the first
        // place.
        while (slots_[kind].places[0] != nullptr) {
            BattleCharaStatusEffect* r = slots_[kind].places[0];
            removeStatusEffect(r, reason, 0, r->statusName, true);
            any = true;
        }
        return any;
    }
    if (kind == 0 || slots_[kind].first == nullptr) return false;
    BattleCharaStatusEffect* r = slots_[kind].first;
    removeStatusEffect(r, reason, 0, r->statusName, true);
    return true;
}

void BattleCharaParam::removeAllStatusEffects(bool keepLocked) {
    for (BattleCharaStatusEffect* s = statusList_.head; s != nullptr;) {
        BattleCharaStatusEffect* next = s->next;
        if (!keepLocked || (s->flags & BattleCharaStatusEffect::kLocked) == 0)
            removeStatusEffect(s, 1, 0, s->statusName, false);
        s = next;
    }
    while (enduranceList_.head != nullptr) removeEndurance(enduranceList_.head);
}

bool BattleCharaParam::endNextActionStatusEffects() {
    bool any = false;
    for (BattleCharaStatusEffect* s = statusList_.head; s != nullptr;) {
        BattleCharaStatusEffect* next = s->next;
        // The lock is not consulted: a flagged status ends at the next action even when locked.
        if ((s->flags & BattleCharaStatusEffect::kEndsAtNextAction) != 0) {
            removeStatusEffect(s, 1, 0, s->statusName, false);
            any = true;
        }
        s = next;
    }
    return any;
}

bool BattleCharaParam::removeYoungest(bool negative, std::int32_t reason) {
    const std::int32_t now = battleTime();
    BattleCharaStatusEffect* youngest = nullptr;
    for (BattleCharaStatusEffect* s = statusList_.head; s != nullptr; s = s->next) {
        // Two tests must pass: the record must be unlocked and on the requested side, and its row
        // must allow the cure or dispel. On equal age the first in the list is kept.
        if ((s->flags & BattleCharaStatusEffect::kLocked) != 0 || s->isBad() != negative) continue;
        if (negative ? !s->row.canCure() : !s->row.canDispel()) continue;
        if (youngest == nullptr || s->age(now) < youngest->age(now)) youngest = s;
    }
    if (youngest == nullptr) return false;
    removeStatusEffect(youngest, reason, 0, youngest->statusName, false);
    return true;
}

bool BattleCharaParam::dispel(std::int32_t count) {
    bool any = false;
    // The loop stops at the first failure. A count of 3 with two removable statuses removes both
    // and returns true; a count of 0 returns false.
    for (std::int32_t i = 0; i < count && removeYoungest(false, 4); ++i) any = true;
    return any;
}

bool BattleCharaParam::cure(std::int32_t count) {
    bool any = false;
    for (std::int32_t i = 0; i < count && removeYoungest(true, 6); ++i) any = true;
    return any;
}

bool BattleCharaParam::extendStatusEffects(std::int32_t ms, bool negative) {
    const std::int32_t now = battleTime();
    bool any = false;
    for (std::int32_t i = 0; i < enchantCount_; ++i) {
        BattleCharaStatusEffect* e = enchants_[i];
        if (e->unlimited() || (e->flags & BattleCharaStatusEffect::kLocked) != 0 || e->isBad() != negative ||
            e->kind == 32)
            continue;
        // The remaining time plus ms becomes a new duration counted from now: 2000 left and 3000
        // more gives 5000 from this moment. The start is therefore reset after remaining has been
        // read.
        e->duration = saturate(double(ms) + double(e->remaining(now)));
        e->startTime = now;
        // Records are first extended and marked, then moved in a second pass, so the sorting
        // compares times that are already final.
        e->flags |= BattleCharaStatusEffect::kResortPending;
        any = true;
    }
    if (!any) return false;
    // Re-sorted: every extended record finds its place again.
    for (BattleCharaStatusEffect* s = statusList_.head; s != nullptr;) {
        BattleCharaStatusEffect* next = s->next;
        if ((s->flags & BattleCharaStatusEffect::kResortPending) != 0) {
            // The mark is cleared before the move. A record that lands further back is met again
            // by this walk and would otherwise be moved twice.
            s->flags &= std::uint8_t(~BattleCharaStatusEffect::kResortPending);
            unlinkStatus(s);
            linkBefore(statusList_, insertionPoint(statusList_, s, now), s);
        }
        s = next;
    }
    return true;
}

bool BattleCharaParam::countStatusEvent(std::int32_t eventKind, std::int32_t time) {
    if (countingCount_ == 0) return false;
    const std::int32_t now = battleTime();
    bool any = false;
    for (BattleCharaStatusEffect* s = statusList_.head; s != nullptr; s = s->next) {
        if ((s->flags & BattleCharaStatusEffect::kCounting) == 0) continue;
        const std::int32_t mode = s->row.getCountingMode();
        if (eventKind != mode) continue;
        if (mode == 2) {
            // The interval is in sixtieths of a second: 30 gives 500 ms. nextCountTime holds the
            // time of the last count, so after a count at 10000 an event at 10500 is ignored and
            // one at 10501 counts. The 64-bit sum avoids overflow.
            const std::int64_t due = std::int64_t(s->nextCountTime) + std::int64_t(s->row.getCountingInterval()) * 1000 / 60;
            if (std::int64_t(time) <= due) continue;
            s->nextCountTime = time;
        } else if (mode != 1) {
            continue;
        }
        // The old amounts leave the totals before the stacks change, and the new ones enter
        // afterwards. Changing them in between would leave a remainder that removal cannot take
        // out.
        addModifierAmounts(s, false);
        for (StatusModifier& m : s->mods) {
            // At the limit the stacks stay as they are, but the event still counts as handled and
            // the result is true.
            if (m.count < kStatusStackMax) ++m.count;
            m.amount = currentAmount(m, s->startTime, now);
        }
        addModifierAmounts(s, true);
        recomputeModifierRows(s);
        any = true;
    }
    return any;
}

// ---- Queries. ----

BattleCharaStatusEffect* BattleCharaParam::findStatusEffect(const FixedName& name) const {
    for (BattleCharaStatusEffect* s = statusList_.head; s != nullptr; s = s->next)
        if (s->statusName == name) return s;
    return nullptr;
}

BattleCharaStatusEffect* BattleCharaParam::findStatusOfKind(std::int32_t kind) const {
    for (BattleCharaStatusEffect* s = statusList_.head; s != nullptr; s = s->next)
        if (s->kind == kind) return s;
    return nullptr;
}

std::int32_t BattleCharaParam::getRemainingTime(const FixedName& name) const {
    const BattleCharaStatusEffect* s = findStatusEffect(name);
    // 0 stands for a status that is absent or has run out, -1 for an unlimited one.
    return s != nullptr ? s->remaining(battleTime()) : 0;
}

bool BattleCharaParam::isRemovable(const FixedName& name) const {
    const BattleCharaStatusEffect* s = findStatusEffect(name);
    if (s == nullptr || (s->flags & BattleCharaStatusEffect::kLocked) != 0) return false;
    // This is the same rule removeYoungest applies, so a true result means that cure or dispel
    // could take the status.
    return s->isBad() ? s->row.canCure() : s->row.canDispel();
}

std::int32_t BattleCharaParam::listEnchants(EnchantListEntry* out, std::int32_t capacity) const {
    const std::int32_t now = battleTime();
    std::int32_t n = 0;
    // The entries come in the order the enchants were added, up to the capacity; the return value
    // is the number written.
    for (std::int32_t i = 0; i < enchantCount_ && n < capacity; ++i, ++n)
        out[n] = EnchantListEntry{enchants_[i]->kind, enchants_[i]->age(now), i};
    return n;
}

std::int32_t BattleCharaParam::getAttractingSource() const {
    // The slot of kind 27 has precedence. Without it, the first status in list order with a
    // negative multiplier amount supplies the source.
    if (slots_[27].first != nullptr) return slots_[27].first->source;
    for (const BattleCharaStatusEffect* s = statusList_.head; s != nullptr; s = s->next)
        for (const StatusModifier& m : s->mods)
            if (m.acts() && m.layer == kLayerMultiplier && m.amount < 0) return s->source;
    return -1;
}

void BattleCharaParam::releaseAll() {
    BattleChara* owner = owner_;
    while (statusList_.head != nullptr) removeStatusEffect(statusList_.head, 0, 0, statusList_.head->statusName, false);
    while (enduranceList_.head != nullptr) removeEndurance(enduranceList_.head);
    (void)owner;
    // The owner is dropped last because the removals above use it for their notices.
    owner_ = nullptr;
}

// ---- The step. ----

void BattleCharaParam::stepStatusEffects(std::int32_t scaledMs, float scale, std::int32_t frameMs) {
    const std::int32_t now = battleTime();
    // Statuses run on the character's own time: the start moves by the part of the frame the
    // character did not live. A stopped character (scale 0, or not finite) lives none of it.
    std::int32_t c = 0;
    if (scale == 0.0f || !std::isfinite(scale)) {
        // Moving the start by the whole frame cancels the progress of battle time, so the
        // remaining time stands still.
        c = frameMs;
    } else {
        // Dividing by the scale gives back the unscaled time. At scale 0.5 and 8 scaled ms the
        // frame was 16 ms, so the start moves 8 later and the status ages by 8. At scale 2 the
        // shift is negative and the status runs out faster.
        c = saturate(std::trunc(double(scaledMs) / double(scale) - double(scaledMs)));
    }
    bool ownerHalts = owner_ != nullptr && (owner_->testFlag(125) != 0 || owner_->testFlag(30) != 0 ||
                                            owner_->testFlag(172) != 0);
    bool anyEnded = false;
    for (BattleCharaStatusEffect* s = statusList_.head; s != nullptr; s = s->next) {
        // A record may already be marked through the chain of one that ended earlier in this walk.
        if ((s->flags & BattleCharaStatusEffect::kEnded) != 0) continue;
        // While one of those flags is set, kinds 31 and 32 are passed over whole: no shift, no new
        // amount and no expiry in this step.
        if (ownerHalts && (s->kind == 31 || s->kind == 32)) continue;
        s->startTime = saturate(double(s->startTime) + double(c));
        const std::int32_t left = s->remaining(now);
        if (left != 0) {
            for (StatusModifier& m : s->mods) {
                if (!m.acts() || m.rate == 0) continue;
                std::int32_t& v = values_[m.layer][m.param];
                // Only the difference reaches the total: the old amount goes out, the value for
                // the new time goes in. Unlimited statuses with rates pass through here too, as
                // their remaining time is -1.
                v = saturate(double(v) - double(m.amount));
                m.amount = currentAmount(m, s->startTime, now);
                v = saturate(double(v) + double(m.amount));
                recompute(m.param);
            }
            // The insertion order puts plain unlimited statuses last, so all that follow are of
            // the same sort and the walk can end.
            if (s->unlimited() && !s->row.hasRsvFlag3()) break;
            continue;
        }
        // The record is just marked here, because freeing it would break the running walk. Its
        // chained statuses are marked along with it, even with time left; the depth test bounds
        // the walk if links form a ring.
        s->flags |= BattleCharaStatusEffect::kEnded;
        anyEnded = true;
        std::int32_t depth = 0;
        for (BattleCharaStatusEffect* t = getStatusEffect(s->chainNext); t != nullptr && depth <= kStatusChainMax;
             t = getStatusEffect(t->chainNext), ++depth)
            if (!t->isEndurance()) t->flags |= BattleCharaStatusEffect::kEnded;
    }
    if (anyEnded) {
        for (BattleCharaStatusEffect* s = statusList_.head; s != nullptr;) {
            BattleCharaStatusEffect* next = s->next;
            // Chained records carry their own mark, so the chain is not followed; following it
            // could free the saved next record.
            if ((s->flags & BattleCharaStatusEffect::kEnded) != 0) removeStatusEffect(s, 8, 0, s->statusName, false);
            s = next;
        }
    }
    stepEndurance(now);
}

}  // namespace vireo::battle
