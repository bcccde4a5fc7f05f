/*
 * Holds the state behind the field's gauge and notices and turns it into calls on the GUI's hooks.
 * The encounter dial and the received notices each advance by one step call a frame, comparing
 * stored state with what is on screen so that a hook is called only on a change. The party-change
 * notice and the message kinds have no step: they gather bits and data until commit or requestKind
 * hands them over.
 */
#include <app/common/field/MessageManager.h>

#include <app/common/field/FieldApiFrame.h>

#include <algorithm>
#include <cstring>

namespace vireo::field {

// Leaves the flag word, the alert target and level and the dial's state alone, so an open dial
// carries on through a reset.
void EncountGauge::reset() {
    displayRunning = false;
    touchedObject = -1;
    counters[0] = counters[1] = 0;
    value = 0.0f;
    result = 0;
    for (float& f : encountRecord) f = 0.0f;
    idle = true;
    armed = true;
}

void EncountGauge::recordTouched(std::int32_t objectId) {
    touchedObject = objectId;
    idle = false;
}

void EncountGauge::setResult(float v, std::int32_t r) {
    value = v;
    result = r;
}

void EncountGauge::setAlertInput(bool on, bool atOnce) {
    // At once puts the level one short of its goal, so the next stepDisplay finishes the move:
    // 1023 to 1024, or 1 to 0. The -1 keeps the present level and lets it glide.
    setAlertInput(on ? kAlertTarget : 0, atOnce ? (on ? kAlertTarget - 1 : 1) : -1);
}

void EncountGauge::setAlertInput(std::int32_t target, std::int32_t currentLevel) {
    alertTarget = target;
    if (currentLevel >= 0) alertLevel = currentLevel;
}

void EncountGauge::stepDisplay() {
    // The min and max stop the level at the target instead of overshooting; from 0 to 1024 takes
    // 32 calls.
    if (alertLevel < alertTarget)
        alertLevel = std::min(alertTarget, alertLevel + kLevelStep);
    else if (alertLevel > alertTarget)
        alertLevel = std::max(alertTarget, alertLevel - kLevelStep);
    const bool wanted = alertTarget > 0 || alertLevel > 1;
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    const std::int32_t level = std::clamp(alertLevel, 0, kAlertTarget);
    // The level has already been stepped, so a rise from 0 opens the dial with 32 and a remainder
    // of 992.
    if (wanted && !dialShown) {
        // Two values the dial does not read, the three arcs, the needle's level and value.
        const std::int32_t setUp[7] = {920, 632, level, 0, kAlertTarget - level, 0, 0};
        if (hooks.showEncountGauge == nullptr) api::sayAbsentOnce("the GUI's encounter dial");
        else hooks.showEncountGauge(setUp);
        dialShown = true;
        dialLevel = level;
    } else if (wanted && level != dialLevel) {
        const std::int32_t values[4] = {level, 0, kAlertTarget - level, 0};
        if (hooks.updateEncountGauge != nullptr) hooks.updateEncountGauge(values);
        // Remembering the level sent keeps a steady dial from being updated every frame.
        dialLevel = level;
    } else if (!wanted && dialShown) {
        if (hooks.hideEncountGauge != nullptr) hooks.hideEncountGauge();
        dialShown = false;
        dialLevel = -1;
    }
}

namespace {
// Items go first. The second of each pair (8, 13, 15) directly follows its first, so it gets a
// notice of its own only when the first is not pending.
constexpr std::int32_t kNoticeOrder[ReceivedNotices::kBits] = {2, 3, 4, 5, 1, 0, 6, 12, 13, 7, 8, 14, 15, 9, 10, 11};
bool isItemBit(std::int32_t bit) { return bit >= 2 && bit <= 5; }
}  // namespace

void ReceivedNotices::setPending(std::int32_t bit) {
    if (bit >= 0 && bit < kBits) mask_ |= 1u << bit;
}

bool ReceivedNotices::addItem(const FixedName& name) {
    for (std::int32_t bit = 2; bit <= 5; ++bit) {
        if (mask_ & (1u << bit)) continue;
        items_[bit - 2] = name;
        mask_ |= 1u << bit;
        return true;
    }
    return false;
}

void ReceivedNotices::clear(std::int32_t bit) {
    mask_ &= ~(1u << bit);
    // The first of each pair takes its second with it.
    if (bit == 7 || bit == 12 || bit == 14) mask_ &= ~(1u << (bit + 1));
}

// False means that an item was dropped and its bit cleared, so update can try the next bit in the
// same call. A started notice keeps its bit until its gap ends, which also stops addItem from
// reusing the name's slot meanwhile.
bool ReceivedNotices::start(std::int32_t bit, std::int64_t nowMs) {
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    const char* key = bit == 2 || bit == 3 ? "fld_mmsg_dispt2" : "fld_mmsg_dispt";
    displayMs_ = hooks.noticeTime != nullptr ? hooks.noticeTime(key, kDefaultDisplayMs) : kDefaultDisplayMs;
    if (isItemBit(bit)) {
        const FixedName& name = items_[bit - 2];
        const std::int32_t type = hooks.itemNoticeType != nullptr ? hooks.itemNoticeType(name) : -1;
        if (type < 0 || name == lastItem_) {
            clear(bit);
            return false;
        }
        lastItem_ = name;
        if (hooks.showItemReceiveMessage != nullptr) hooks.showItemReceiveMessage(type, name, displayMs_);
    } else {
        // Bit 0 gives kind 1, bit 1 kind 0, and bit 6 kind 7.
        const std::int32_t kind = bit == 0 ? 1 : bit == 1 ? 0 : bit + 1;
        if (hooks.showReceiveMessage != nullptr) hooks.showReceiveMessage(kind, displayMs_);
    }
    current_ = bit;
    inGap_ = false;
    since_ = nowMs;
    return true;
}

void ReceivedNotices::step(std::int64_t frameTicks) {
    // The total is kept in ticks so that fractions of a millisecond add up: two frames of 450
    // ticks give 1 ms, then 3 ms.
    if (frameTicks > 0) clockTicks_ += frameTicks;
    update(clockTicks_ / 300);
}

void ReceivedNotices::update(std::int64_t nowMs) {
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    // A notice passes through display and gap before another is chosen. With the default times,
    // one started at 1000 ms is removed by the first update at 4000 or later, and the 800 ms gap
    // counts from that update. Once the gap ends, the next notice can start in the same call.
    if (current_ >= 0) {
        if (!inGap_) {
            if (nowMs - since_ < displayMs_) return;
            if (hooks.destroyReceiveMessage != nullptr) hooks.destroyReceiveMessage();
            inGap_ = true;
            since_ = nowMs;
            return;
        }
        const std::int32_t gap = hooks.noticeTime != nullptr ? hooks.noticeTime("fld_mmsg_mgnt", kDefaultGapMs)
                                                             : kDefaultGapMs;
        if (nowMs - since_ < gap) return;
        clear(current_);
        current_ = -1;
        inGap_ = false;
    }
    if (hooks.receivedNoticesShown == nullptr) {
        if (mask_ != 0) api::sayAbsentOnce("the GUI's received notices");
        return;
    }
    // Pending bits simply wait while the GUI isn't showing notices; a notice already started has
    // been timed above regardless.
    if (!hooks.receivedNoticesShown()) return;
    for (std::int32_t bit : kNoticeOrder)
        if ((mask_ & (1u << bit)) && start(bit, nowMs)) return;
    // Nothing to show: the next notice of the same item shows again.
    if (mask_ == 0) lastItem_ = FixedName{};
}

void PartyChangeNotice::addJoinedName(const FixedName& name) {
    for (std::int32_t slot = 0; slot < kSlots; ++slot) {
        const std::uint32_t bit = 1u << (slot + 2);
        if (mask & bit) continue;
        joined[slot] = name;
        mask |= bit;
        return;
    }
}

bool PartyChangeNotice::MemberList::append(std::uint64_t value, std::uint32_t flagWord) {
    if (count >= kListEntries) return false;
    values[count] = value;
    flags[count] = flagWord;
    ++count;
    return true;
}

void PartyChangeNotice::commit() {
    savedMask |= mask;
    // Emptying the names together with the mask makes the next batch start at slot 0.
    for (std::int32_t i = 0; i < kSlots; ++i) {
        savedNames[i] = joined[i];
        joined[i] = FixedName{};
    }
    mask = 0;
}

void FieldMessageKinds::setBit(std::int32_t bit) {
    // The range check guards the array index: bit 37 is bit 5 of word 1, and 64 would lie past the
    // end.
    if (bit < 0 || bit >= kWords * 32) return;
    mask_[bit / 32] |= 1u << (bit % 32);
}

bool FieldMessageKinds::isBitSet(std::int32_t bit) const {
    return bit >= 0 && bit < kWords * 32 && (mask_[bit / 32] >> (bit % 32) & 1u) != 0;
}

void FieldMessageKinds::requestKind(std::int32_t bit) {
    if (!isBitSet(bit)) return;
    if (activeMask_ == 0)
        activeMask_ = mask_[0];
    else
        activeMask_ |= mask_[0] & 0xFFFFu;
    std::memcpy(activeData_, data_, sizeof activeData_);
}

}  // namespace vireo::field
