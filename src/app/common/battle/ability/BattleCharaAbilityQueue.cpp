/*
 * Queues a character's abilities and keeps account of the Qvt they will cost. An entry enters the
 * stock through request, moves to the reserved list in reserve, where its cost is added to
 * reservedQvt, and goes to the executing list in beginExecution. payAbilityCost then charges the
 * gauge and calls finishExecution, which releases the held amount, and dropFinished removes the
 * entries. Cancelling can end an entry at any stage and has to release whatever that stage holds.
 * Names can be redirected by the ability in front, so an entry keeps both the requested name and
 * the placed one.
 */
#include <app/common/battle/ability/BattleCharaAbilityQueue.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMainLocal.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <plat/os/Process.h>

namespace vireo::battle {

namespace {

constexpr std::uint32_t kRoleBattle = 14;
constexpr std::uint32_t kRolePlanner = 19;

using db::BattleAbilityInfo;

// Copies row flags 1 and 2 into the entry, so that the sequence marks can be read without looking
// up the row.
std::uint8_t sequenceMarks(const BattleAbilityInfo& info) {
    std::uint8_t marks = 0;
    if (info.getFlag(1)) marks |= AbilityQueueEntry::kSequencePart;
    if (info.getFlag(2)) marks |= AbilityQueueEntry::kSequenceEnd;
    return marks;
}

bool isGpAbility(const BattleAbilityInfo& info) { return info.isKind15To21(); }

// Null when the queue has no observer slot or no battle is running. Callers test the result, so
// the queue also works without a display.
BattleUiManager* observer(std::int32_t slot) {
    if (slot == -1) return nullptr;
    BattleMain* battle = BattleMain::instance();
    return battle != nullptr ? battle->uiManager : nullptr;
}

// The redirect of requested behind an ability, or the empty name when no pair matches.
FixedName redirectOf(const BattleAbilityInfo& previous, const FixedName& requested) {
    // Pairs are read in order and the first match wins, even if a later pair names the same
    // request.
    for (std::int32_t k = 0; k < 4; ++k) {
        if (previous.readRedirectAbility(k) == requested) return previous.readRedirectTo(k);
    }
    return FixedName{};
}

}  // namespace

// itemSlot is left alone here. append writes it for each new entry, and placeRedirected carries it
// across the reset.
void AbilityQueueEntry::reset() {
    abilityName = FixedName{};
    requestedName = FixedName{};
    cost = 0;
    flags = 0;
    chainLength = 0;
    chainPosition = 0;
    state = kWaiting;
    target = -1;
    styleIndex = -1;
    costAdjust = 0;
    tag = 0;
}

// ---- Lists. ----

void AbilityQueueList::reset() {
    // Clears the whole array, including slots beyond count, and sets the default limits that
    // setCapacity and setQvtLimit later replace.
    for (AbilityQueueEntry& e : entries) e.reset();
    count = 0;
    limit = kAbilityQueueSize;
    totalCost = 0;
    costLimit = 100;
}

// Empties the list but keeps limit and costLimit. The result tells whether there was anything to
// clear.
std::int32_t AbilityQueueList::clear() {
    const bool held = count > 0;
    for (std::int32_t i = 0; i < count; ++i) entries[i].reset();
    count = 0;
    totalCost = 0;
    return held ? 1 : 0;
}

// Takes the entry exactly as given, without the sequence and cost tests of append. beginExecution
// uses it for entries that passed them earlier.
bool AbilityQueueList::pushBack(const AbilityQueueEntry& entry) {
    if (count >= limit) return false;
    entries[count++] = entry;
    totalCost += entry.cost;
    return true;
}

// Removes one entry and closes the gap, so later entries move down by one index. The cost is
// subtracted first, because the shift overwrites the entry.
bool AbilityQueueList::removeAt(std::int32_t index) {
    if (index < 0 || index >= count) return false;
    totalCost -= entries[index].cost;
    for (std::int32_t i = index; i + 1 < count; ++i) entries[i] = entries[i + 1];
    entries[count - 1].reset();
    --count;
    // The last entry must not claim a successor: beginExecution follows this mark and stops the
    // program when the list runs out.
    if (count > 0) entries[count - 1].flags &= std::uint8_t(~AbilityQueueEntry::kContinues);
    return true;
}

// On an empty list the index becomes -1, which removeAt refuses.
bool AbilityQueueList::popBack() { return removeAt(count - 1); }

// Returns the placed name of the head, or the empty name for an empty list. The last entry stays
// last, so its marks need no change.
FixedName AbilityQueueList::popFront() {
    if (count <= 0) return FixedName{};
    const FixedName head = entries[0].abilityName;
    totalCost -= entries[0].cost;
    for (std::int32_t i = 0; i + 1 < count; ++i) entries[i] = entries[i + 1];
    entries[count - 1].reset();
    --count;
    return head;
}

AbilityQueueEntry* AbilityQueueList::at(std::int32_t index) {
    return index >= 0 && index < count ? &entries[index] : nullptr;
}

const AbilityQueueEntry* AbilityQueueList::at(std::int32_t index) const {
    return index >= 0 && index < count ? &entries[index] : nullptr;
}

// Works from the front, where the oldest entries are. Asking for more entries than the list holds
// is a broken count and stops the program.
void AbilityQueueList::setStates(std::int32_t n, std::int8_t state) {
    if (n > count) plat::os::fatal("AbilityQueueList::setStates: %d entries of %d", int(n), int(count));
    for (std::int32_t i = 0; i < n; ++i) entries[i].state = state;
}

// Writes slot i according to the ability in slot i - 1, which must be settled already. Slot i may
// lie just past the end, as append uses it. count and totalCost are left to the caller. Returns 1
// only when a redirect changed the name that was there.
std::int32_t AbilityQueueList::placeRedirected(std::int32_t i, const FixedName& requested) {
    if (i < 1 || i >= kAbilityQueueSize) return 0;
    AbilityQueueEntry& entry = entries[i];
    const AbilityQueueEntry& previous = entries[i - 1];
    FixedName placed = requested;
    bool matched = false;
    const BattleAbilityInfo previousInfo(previous.abilityName);
    if (previousInfo.isBound()) {
        const FixedName to = redirectOf(previousInfo, requested);
        if (!to.isEmpty()) {
            matched = true;
            placed = to;
        }
    }
    BattleAbilityInfo info(placed);
    if (matched && !info.isBound()) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner,
                         "アビリティ<%.16s>→<%.16s>に対応するリダイレクトアビリティ<%.16s>が見つかりません。",
                         previous.abilityName.chars, requested.chars, placed.chars);
        // Placed as requested: an empty slot counted in would stop the next placement.
        matched = false;
        placed = requested;
        info.assign(placed);
    }
    // The old name, the item slot and the neighbour's cost adjustment are read before reset wipes
    // the entry.
    const FixedName before = entry.abilityName;
    const std::int32_t adjust = previous.costAdjust;
    const std::int8_t slot = entry.itemSlot;
    entry.reset();
    entry.itemSlot = slot;
    entry.abilityName = placed;
    entry.requestedName = requested;
    // The cost is that of the placed ability, so a redirect can make the entry cheaper or dearer
    // than the one requested.
    entry.cost = std::int16_t(info.isBound() ? info.getQvtCost(costLimit, adjust) : 0);
    entry.costAdjust = std::int16_t(adjust);
    if (info.isBound()) entry.flags = sequenceMarks(info);
    if (matched) entry.flags |= AbilityQueueEntry::kRedirected;
    return matched && placed != before ? 1 : 0;
}

// Adds an entry at the end and returns 1, or 0 with the list unchanged. Unless anyOrder is set, an
// entry behind another needs flag 1 itself, and the one in front must have flag 1 and not flag 2.
std::int32_t AbilityQueueList::append(const FixedName& name, bool anyOrder, bool forced, std::int32_t target,
                                      std::int32_t style, std::int32_t costAdjust, std::int32_t itemSlot) {
    if (count >= limit) return 0;
    const BattleAbilityInfo info(name);
    if (count > 0) {
        const BattleAbilityInfo previous(entries[count - 1].abilityName);
        if (!previous.isBound()) {
            // A reload dropped the row: refuse rather than stop.
            reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "アビリティラベル<%.16s>がみつかりません",
                             entries[count - 1].abilityName.chars);
            return 0;
        }
        if (!anyOrder && (!previous.getFlag(1) || previous.getFlag(2))) return 0;
    }
    if (!info.isBound()) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "アビリティラベル<%.16s>がみつかりません",
                         name.chars);
        return 0;
    }
    const std::int32_t cost = info.getQvtCost(costLimit, costAdjust);
    // Summed in 64 bits so that a large cost cannot wrap round and pass. Reaching the limit
    // exactly is allowed.
    if (std::int64_t(totalCost) + cost > costLimit) return 0;
    if (!info.getFlag(1) && count > 0 && !anyOrder) return 0;
    AbilityQueueEntry& entry = entries[count];
    // The first entry has no ability in front, so it is placed as requested and takes the caller's
    // adjustment.
    if (count == 0) {
        entry.reset();
        entry.abilityName = name;
        entry.requestedName = name;
        entry.cost = std::int16_t(cost);
        entry.costAdjust = std::int16_t(costAdjust);
        entry.flags = sequenceMarks(info);
    } else {
        placeRedirected(count, name);
    }
    // Set after the placement, which rebuilds the flags, target and style from nothing.
    if (forced) entry.flags |= AbilityQueueEntry::kForced;
    entry.target = std::int8_t(target);
    entry.styleIndex = std::int8_t(style);
    entry.itemSlot = std::int8_t(itemSlot);
    // Adds the cost stored in the entry, which a redirect may have changed. Removal subtracts the
    // same field, so the total stays balanced.
    totalCost += entry.cost;
    // Raised last, because the placement above still addresses the new slot as index count.
    ++count;
    return 1;
}

// ---- The queue. ----

BattleCharaAbilityQueue::BattleCharaAbilityQueue() {
    stock.reset();
    reserved.reset();
    executing.reset();
}

// Applies one limit to all three lists. The arrays have a fixed size, so a larger n stops the
// program.
void BattleCharaAbilityQueue::setCapacity(std::int32_t n) {
    if (n > kAbilityQueueSize) plat::os::fatal("BattleCharaAbilityQueue::setCapacity: %d above %d", int(n), int(kAbilityQueueSize));
    capacity = n;
    stock.limit = reserved.limit = executing.limit = std::int8_t(n);
}

// The limit is copied into the lists because append tests it there and also passes it to the cost
// calculation.
void BattleCharaAbilityQueue::setQvtLimit(std::int32_t n) {
    qvtLimit = n;
    stock.costLimit = reserved.costLimit = executing.costLimit = n;
}

// Every change of the held Qvt goes through here. A negative balance is reported, not corrected.
// The code names the caller: 0 reserving, 1 finishing, 2 cancelling the last entry, 3 reserved
// entries, 4 executing entries or the whole queue.
void BattleCharaAbilityQueue::changeReservedQvt(std::int32_t delta, std::int32_t errorCode) {
    reservedQvt += delta;
    if (reservedQvt < 0)
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "リザーブＱＶＴ返却エラー(%d)", int(errorCode));
}

// The display gets the cost of the requested ability without adjustment, which can differ from the
// cost the entry is charged.
AbilityQueueEntryView BattleCharaAbilityQueue::viewOf(const AbilityQueueEntry& entry) const {
    AbilityQueueEntryView view;
    view.abilityName = entry.abilityName;
    view.requestedName = entry.requestedName;
    const BattleAbilityInfo info(entry.requestedName);
    view.cost = info.isBound() ? info.getQvtCost(qvtLimit, 0) : 0;
    view.chainPosition = entry.chainPosition;
    view.tag = entry.tag;
    return view;
}

// Puts an ability at the end of the stock and returns 1, or 0 if there is no room. No Qvt is held
// yet; that happens in reserve.
std::int32_t BattleCharaAbilityQueue::request(const FixedName& name, std::int32_t tag, std::int32_t viewKind,
                                              std::int32_t target, std::int32_t style, std::int32_t costAdjust,
                                              std::int32_t itemSlot) {
    if (getEntryCount() >= capacity) return 0;
    const BattleAbilityInfo requested(name);
    const std::int32_t cost = requested.isBound() ? requested.getQvtCost(qvtLimit, costAdjust) : 0;
    // Both the held Qvt and the waiting stock count against the limit. With a limit of 100, 40
    // held and 30 in stock, a cost of up to 30 is accepted.
    if (std::int64_t(qvtLimit) - reservedQvt - stock.totalCost < cost) return 0;
    if (stock.append(name, false, uncheckedReserve != 0, target, style, costAdjust, itemSlot) == 0) return 0;
    const std::int32_t p = stock.count - 1;
    AbilityQueueEntry& entry = stock.entries[p];
    // append leaves the tag at 0, so it is filled in afterwards.
    entry.tag = tag;
    entry.target = std::int8_t(target);
    entry.styleIndex = std::int8_t(style);
    entry.itemSlot = std::int8_t(itemSlot);
    const BattleAbilityInfo placed(entry.abilityName);
    // These checks only report. The entry is already in the stock and stays there.
    if (!placed.isBound()) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "アビリティ<%.16s>がみつかりません",
                         entry.abilityName.chars);
    } else if (placed.getKind() <= 1) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "アビリティ種別が不正です。<%.16s>",
                         entry.abilityName.chars);
    }
    const std::int32_t placedCost = placed.isBound() ? placed.getQvtCost(qvtLimit, costAdjust) : 0;
    // A running sum up to and including this entry: placed costs of 10, 20 and 30 give 10, 30 and
    // 60.
    stockCostSum[p] = (p > 0 ? stockCostSum[p - 1] : 0) + placedCost;
    if (BattleUiManager* ui = observer(observerSlot)) ui->onQueueEntry(observerSlot, viewOf(entry), viewKind);
    return 1;
}

// Moves entries from the front of the stock while the gauge covers them, and returns how many.
// With 100 available, 30 held and costs 30, 30 and 20, the room is 70: the first two move, and the
// third would make 80.
std::int32_t BattleCharaAbilityQueue::reserve(std::int32_t available) {
    const std::int32_t n = stock.count;
    const std::int32_t m = reserved.count + executing.count;
    const bool reservedWasEmpty = reserved.count == 0;
    std::int64_t sum = 0;
    std::int32_t moved = 0;
    bool forcedMet = false;
    for (std::int32_t j = 0; j < n; ++j) {
        const AbilityQueueEntry& from = stock.entries[j];
        const bool forced = from.has(AbilityQueueEntry::kForced);
        // reservedQvt stays unchanged during the loop, so sum carries what has been taken so far.
        // A forced entry skips this test.
        if (!forced && sum + from.cost > std::int64_t(available) - reservedQvt) break;
        // The requested name is passed on, not the placed one, so the redirect is worked out again
        // for the new neighbour. Order was already checked when the entry entered the stock.
        if (reserved.append(from.requestedName, true, uncheckedReserve != 0, from.target, from.styleIndex,
                            from.costAdjust, from.itemSlot) == 0)
            break;
        if (forced) forcedMet = true;
        AbilityQueueEntry& to = *reserved.last();
        to.tag = from.tag;
        // The first reserved entry has no neighbour in its own list, so append left it
        // unredirected. The ability in front of it is the last executing one, and its redirect is
        // applied here.
        if (reserved.count == 1 && executing.count > 0) {
            const BattleAbilityInfo last(executing.last()->abilityName);
            const FixedName redirect = last.isBound() ? redirectOf(last, to.requestedName) : FixedName{};
            const BattleAbilityInfo info(redirect);
            if (!redirect.isEmpty() && info.isBound()) {
                to.abilityName = redirect;
                // The old sequence marks belong to the requested ability and are replaced by those
                // of the redirect. Other marks, such as kForced, survive.
                to.flags = std::uint8_t((to.flags & ~(AbilityQueueEntry::kSequencePart | AbilityQueueEntry::kSequenceEnd)) |
                                        sequenceMarks(info) | AbilityQueueEntry::kRedirected);
            }
        }
        sum += from.cost;
        // Marks the entry at which the held Qvt reaches the limit. beginExecution passes the mark
        // on through gaugeFull.
        if (reservedQvt + sum >= qvtLimit) reserved.last()->flags |= AbilityQueueEntry::kGaugeFull;
        ++moved;
        if (BattleUiManager* ui = observer(observerSlot)) {
            // m counts the entries that were ahead of the stock before the loop, so j + m is the
            // position in the whole queue.
            if (to.has(AbilityQueueEntry::kRedirected)) ui->onQueueEntry(observerSlot, viewOf(to), j + m);
            ui->onQueueChange(observerSlot, reserved.last()->abilityName, j == 0 && reservedWasEmpty);
        }
    }
    // Removal waits until the loop is done, because the loop addresses the stock by index.
    for (std::int32_t k = 0; k < moved; ++k) stock.popFront();
    // The new head has lost the ability in front of it, so its redirect no longer applies, and
    // that can change the entries behind it too.
    if (stock.count > 1 && resolveRedirects(stock) != 0) {
        if (BattleUiManager* ui = observer(observerSlot)) {
            for (std::int32_t i = 0; i < stock.count; ++i)
                ui->onQueueEntry(observerSlot, viewOf(stock.entries[i]), i + reserved.count + executing.count);
        }
    }
    // A gauge already below what is reserved (a drain, a spec change) moves nothing: no fault.
    if (moved > 0 && std::int64_t(available) - reservedQvt < sum && !forcedMet)
        plat::os::fatal("BattleCharaAbilityQueue::reserve: %lld moved with %d available and %d reserved",
                        static_cast<long long>(sum), int(available), int(reservedQvt));
    // The hold is taken in one step for all moved entries. A call that moved nothing adds 0.
    changeReservedQvt(std::int32_t(sum), 0);
    return moved;
}

// The queue also counts as full when fewer than 10 units are free: 91 of 100 in use is full, 90 is
// not.
bool BattleCharaAbilityQueue::isFull() const {
    if (getEntryCount() >= capacity) return true;
    return std::int64_t(qvtLimit) - reservedQvt - stock.totalCost < 10;
}

// Counts how many of the newest stock entries must go to free the needed cost, then cancels them
// together. With 10 free, 30 needed and last costs of 15 and 10, the sum goes 25, 35 and two are
// cancelled. If the whole stock is not enough, nothing is cancelled and the result is 0.
std::int32_t BattleCharaAbilityQueue::makeRoom(std::int32_t needed, std::int32_t reason) {
    std::int64_t free = std::int64_t(qvtLimit) - getTotalCost();
    std::int32_t n = 0;
    for (std::int32_t i = stock.count - 1; i >= 0; --i) {
        free += stock.entries[i].cost;
        ++n;
        if (free >= needed) return cancelLastEntries(n, reason);
    }
    return 0;
}

// Extends the continue marks backwards over chains. Of four entries, if entry 2 continues and has
// chain length 2, entries 1 and 0 are marked as well, and beginExecution then takes all four
// together. Returns 1 if the walk marked an entry.
std::int32_t BattleCharaAbilityQueue::prepareChains() {
    if (reserved.count == 0) return 0;
    // Nothing follows the last entry, so a mark left on it would lead beginExecution into an empty
    // list.
    reserved.last()->flags &= std::uint8_t(~AbilityQueueEntry::kContinues);
    std::int32_t open = 0;
    std::int32_t marked = 0;
    for (std::int32_t i = reserved.count - 2; i >= 0; --i) {
        AbilityQueueEntry& e = reserved.entries[i];
        if (open > 0) {
            e.flags |= AbilityQueueEntry::kContinues;
            --open;
            marked = 1;
        }
        if (e.has(AbilityQueueEntry::kContinues) && e.chainLength > 0) open = e.chainLength;
    }
    return marked;
}

// Moves the head of the reserved list to the executing list, together with the entries its
// continue marks tie to it. The reserved list must not be empty. The Qvt stays held until
// finishExecution.
std::int32_t BattleCharaAbilityQueue::beginExecution(bool* gaugeFull) {
    *gaugeFull = false;
    std::int32_t n = 0;
    std::int32_t sum = 0;
    bool continues = true;
    while (continues) {
        if (reserved.count == 0) plat::os::fatal("BattleCharaAbilityQueue::beginExecution: the reserved list is empty");
        // Copied by value, because popFront shifts and resets the slot.
        AbilityQueueEntry entry = reserved.entries[0];
        reserved.popFront();
        sum += entry.cost;
        entry.state = AbilityQueueEntry::kExecuting;
        executing.pushBack(entry);
        if (entry.has(AbilityQueueEntry::kGaugeFull)) *gaugeFull = true;
        ++n;
        continues = entry.has(AbilityQueueEntry::kContinues);
    }
    // Size and cost of this group. finishExecution and payAbilityCost rely on them, so they must
    // stand until the group is paid.
    executingCount = std::int8_t(n);
    executingCost = sum;
    if (BattleUiManager* ui = observer(observerSlot)) ui->onQueueCount(observerSlot, n);
    return 1;
}

void BattleCharaAbilityQueue::markExecuting() {
    executing.setStates(executingCount, AbilityQueueEntry::kExecuting);
    if (BattleUiManager* ui = observer(observerSlot)) ui->onQueueCount(observerSlot, executingCount);
}

// Releases the Qvt held for the current group and marks its entries finished. They stay in the
// list until dropFinished, and finishedCount remembers how many there are.
void BattleCharaAbilityQueue::finishExecution() {
    changeReservedQvt(-executingCost, 1);
    finishedCount = std::int8_t(finishedCount + executingCount);
    if (BattleUiManager* ui = observer(observerSlot)) ui->onQueueCount(observerSlot, executingCount);
    executing.setStates(executingCount, AbilityQueueEntry::kFinished);
}

// Finished entries sit at the front, so popping finishedCount times removes exactly those.
// executedCount keeps growing until takeExecutedCount clears it.
void BattleCharaAbilityQueue::dropFinished(std::int32_t reason) {
    for (std::int32_t i = 0; i < finishedCount; ++i) executing.popFront();
    finishedCount = 0;
    if (BattleUiManager* ui = observer(observerSlot)) ui->onQueueChange(observerSlot, executingCount, reason);
    executedCount = std::int8_t(executedCount + executingCount);
}

// Drops the oldest executing entry and releases its cost, which must be read before the pop.
// Returns 0 when nothing is executing.
std::int32_t BattleCharaAbilityQueue::popExecutingHead() {
    if (executing.count == 0) return 0;
    const std::int32_t cost = executing.entries[0].cost;
    executing.popFront();
    changeReservedQvt(-cost, 4);
    return 1;
}

// Has to come after dropFinished: finished entries still waiting in the list stop the program.
void BattleCharaAbilityQueue::takeExecutedCount(std::int32_t reason) {
    if (BattleUiManager* ui = observer(observerSlot)) ui->onQueueChange(observerSlot, executedCount, reason);
    if (finishedCount != 0)
        plat::os::fatal("BattleCharaAbilityQueue::takeExecutedCount: %d finished entries wait", int(finishedCount));
    executedCount = 0;
}

// ---- Cancellation. ----

void BattleCharaAbilityQueue::giveBack(const AbilityQueueEntry& entry) {
    BattleMain* battle = BattleMain::instance();
    // An item slot of -1 means that the entry uses no item.
    if (entry.itemSlot != -1 && battle != nullptr) battle->returnItem(entry.itemSlot);
    const BattleAbilityInfo info(entry.abilityName);
    if (info.isBound() && isGpAbility(info)) {
        const std::int32_t gp = info.getCost();
        db::addGp(gp + entry.costAdjust, -1);
        if (battle != nullptr) battle->gpInUse -= gp;
    }
}

// Takes back the newest entry, from the stock first and then from the reserved list. Executing
// entries are not touched. A stock entry holds no Qvt yet, so only the reserved branch releases
// any.
std::int32_t BattleCharaAbilityQueue::cancelLast() {
    if (stock.count > 0) {
        stockCostSum[stock.count - 1] = 0;
        stock.popBack();
        return 1;
    }
    if (reserved.count > 0) {
        const std::int32_t cost = reserved.last()->cost;
        reserved.popBack();
        changeReservedQvt(-cost, 2);
        return 1;
    }
    return 0;
}

// Cancels up to n entries and tells the display once with the real number, which is smaller when
// the lists run out.
std::int32_t BattleCharaAbilityQueue::cancelLastEntries(std::int32_t n, std::int32_t reason) {
    std::int32_t removed = 0;
    while (removed < n && cancelLast() != 0) ++removed;
    if (removed > 0) {
        if (BattleUiManager* ui = observer(observerSlot)) ui->onQueueChange(observerSlot, removed, reason);
    }
    return removed;
}

// No Qvt is released, since stock entries hold none. The running sums are cleared with the list
// they describe.
std::int32_t BattleCharaAbilityQueue::clearStock(std::int32_t reason) {
    const std::int32_t removed = stock.count;
    if (removed == 0) return 0;
    if (stock.clear() == 0) plat::os::fatal("BattleCharaAbilityQueue::clearStock: the stock did not clear");
    for (std::int32_t& s : stockCostSum) s = 0;
    if (BattleUiManager* ui = observer(observerSlot)) ui->onQueueChange(observerSlot, removed, reason);
    return removed;
}

std::int32_t BattleCharaAbilityQueue::cancelReserved(std::int32_t reason) {
    const std::int32_t removed = reserved.count;
    std::int32_t sum = 0;
    for (std::int32_t i = 0; i < removed; ++i) {
        sum += reserved.entries[i].cost;
        // Items and GP go back entry by entry, before clear wipes the slots. The held Qvt is
        // released once, below.
        giveBack(reserved.entries[i]);
    }
    changeReservedQvt(-sum, 3);
    reserved.clear();
    if (removed > 0) {
        if (BattleUiManager* ui = observer(observerSlot)) ui->onQueueChange(observerSlot, removed, reason);
    }
    return removed;
}

std::int32_t BattleCharaAbilityQueue::cancelExecuting(std::int32_t reason) {
    const std::int32_t removed = executing.count;
    std::int32_t sum = 0;
    for (std::int32_t i = 0; i < removed; ++i) {
        const AbilityQueueEntry& e = executing.entries[i];
        // Finished entries are paid already.
        if (i >= finishedCount) sum += e.cost;
        // Only entries still marked as executing give back their item or GP; a finished entry has
        // used them.
        if (e.state == AbilityQueueEntry::kExecuting) giveBack(e);
    }
    changeReservedQvt(-sum, 4);
    executing.clear();
    finishedCount = 0;
    if (removed > 0) {
        if (BattleUiManager* ui = observer(observerSlot)) ui->onQueueChange(observerSlot, removed, reason);
    }
    return removed;
}

std::int32_t BattleCharaAbilityQueue::cancelStockAndReserved(std::int32_t reason) {
    const std::int32_t a = clearStock(reason);
    return a + cancelReserved(reason);
}

// Empties the three lists and returns the number of entries removed. The counters of the current
// group are cleared too, so a later finishExecution finds nothing to release.
std::int32_t BattleCharaAbilityQueue::cancelAll(std::int32_t reason) {
    const std::int32_t a = clearStock(reason);
    const std::int32_t b = cancelReserved(reason);
    const std::int32_t c = cancelExecuting(reason);
    executingCost = 0;
    executingCount = 0;
    finishedCount = 0;
    // Nothing is left to hold Qvt.
    changeReservedQvt(-reservedQvt, 4);
    if (BattleUiManager* ui = observer(observerSlot)) ui->onQueueCount(observerSlot, reason);
    return a + b + c;
}

// A stock on its own does not count as busy and is kept. Once something is reserved or executing,
// the stock goes along with the rest.
std::int32_t BattleCharaAbilityQueue::cancelAllIfBusy() {
    if (reserved.count == 0 && executing.count == 0) return 0;
    return cancelAll(4);
}

// Runs from the back because removeAt shifts the later entries down; a forward walk would skip the
// one after each removal. Entries with target -1 stay.
std::int32_t BattleCharaAbilityQueue::dropTargetedReserved() {
    std::int32_t removed = 0;
    std::int32_t sum = 0;
    for (std::int32_t i = reserved.count - 1; i >= 0; --i) {
        if (reserved.entries[i].target == -1) continue;
        sum += reserved.entries[i].cost;
        reserved.removeAt(i);
        ++removed;
    }
    if (removed > 0) changeReservedQvt(-sum, 3);
    return removed;
}

// Rebuilds names, costs and sequence marks from the requested names after the front of a list has
// changed. The head returns to its own request, then each entry is placed behind the one just
// settled, so the order must run forwards. The result tells only whether the head changed.
std::int32_t BattleCharaAbilityQueue::resolveRedirects(AbilityQueueList& list) {
    if (list.count == 0) return 0;
    list.totalCost = 0;
    AbilityQueueEntry& head = list.entries[0];
    const BattleAbilityInfo info(head.requestedName);
    const bool changed = head.abilityName != head.requestedName;
    head.abilityName = head.requestedName;
    head.cost = std::int16_t(info.isBound() ? info.getQvtCost(list.costLimit, head.costAdjust) : 0);
    // Clears the marks that depend on the placed ability and keeps those for forcing, continuing
    // and a full gauge.
    head.flags = std::uint8_t((head.flags & ~(AbilityQueueEntry::kRedirected | AbilityQueueEntry::kSequencePart |
                                             AbilityQueueEntry::kSequenceEnd)) |
                              (info.isBound() ? sequenceMarks(info) : 0));
    for (std::int32_t i = 1; i < list.count; ++i) {
        AbilityQueueEntry& e = list.entries[i];
        // The placement resets what the caller gave; those stay with the entry.
        const AbilityQueueEntry kept = e;
        list.placeRedirected(i, kept.requestedName);
        e.flags |= std::uint8_t(kept.flags & (AbilityQueueEntry::kForced | AbilityQueueEntry::kContinues |
                                              AbilityQueueEntry::kGaugeFull));
        e.chainLength = kept.chainLength;
        e.chainPosition = kept.chainPosition;
        e.state = kept.state;
        e.target = kept.target;
        e.styleIndex = kept.styleIndex;
        e.tag = kept.tag;
    }
    // The total is added up afresh, because a redirect may have changed any cost.
    for (std::int32_t i = 0; i < list.count; ++i) list.totalCost += list.entries[i].cost;
    return changed ? 1 : 0;
}

// The executing list is left out, so abilities already started keep their names and costs.
void BattleCharaAbilityQueue::resolveAllRedirects() {
    resolveRedirects(stock);
    resolveRedirects(reserved);
}

// ---- Queries. ----

std::int32_t BattleCharaAbilityQueue::getPendingCount(bool excludeFinished) const {
    // The stock is not counted. With excludeFinished, entries already paid but not yet dropped are
    // taken off.
    std::int32_t n = reserved.count + executing.count;
    if (excludeFinished && n > 0) {
        for (std::int32_t i = 0; i < executing.count; ++i)
            if (executing.entries[i].state >= AbilityQueueEntry::kFinished) --n;
    }
    if (n < 0) plat::os::fatal("BattleCharaAbilityQueue::getPendingCount: %d", int(n));
    return n;
}

bool BattleCharaAbilityQueue::isStockEntryPayable(std::int32_t i, std::int32_t available) const {
    if (i < 0 || i >= stock.count) return false;
    return std::int64_t(available) - reservedQvt >= std::int64_t(stockCostSum[i]) + reserved.totalCost;
}

// Searches from the newest entry back, so the first payable index gives the count: index 2 means
// three entries.
std::int32_t BattleCharaAbilityQueue::getPayableStockCount(std::int32_t available) const {
    for (std::int32_t i = stock.count - 1; i >= 0; --i)
        if (isStockEntryPayable(i, available)) return i + 1;
    return 0;
}

std::int32_t BattleCharaAbilityQueue::getRunnableCount(std::int32_t available) const {
    return executing.count + reserved.count + getPayableStockCount(available);
}

// Looks at reserved and executing entries, not at the stock.
bool BattleCharaAbilityQueue::hasUntargetedEntry() const {
    for (std::int32_t i = 0; i < reserved.count; ++i)
        if (reserved.entries[i].target == -1) return true;
    for (std::int32_t i = 0; i < executing.count; ++i)
        if (executing.entries[i].target == -1) return true;
    return false;
}

// The last executing entry answers for the whole group here and in the getters below. An empty
// list gives -1.
std::int32_t BattleCharaAbilityQueue::getExecutingTarget() const {
    const AbilityQueueEntry* e = executing.last();
    return e != nullptr ? e->target : -1;
}

// Does nothing while no ability is executing. The target is stored in eight bits, so it must fit
// that range.
void BattleCharaAbilityQueue::setExecutingTarget(std::int32_t target) {
    if (AbilityQueueEntry* e = executing.last()) e->target = std::int8_t(target);
}

std::int32_t BattleCharaAbilityQueue::getExecutingStyleIndex() const {
    const AbilityQueueEntry* e = executing.last();
    return e != nullptr ? e->styleIndex : -1;
}

void BattleCharaAbilityQueue::setExecutingStyleIndex(std::int32_t style) {
    if (AbilityQueueEntry* e = executing.last()) e->styleIndex = std::int8_t(style);
}

// With nothing executing this gives 0, a neutral adjustment, and not the -1 of the index getters.
std::int32_t BattleCharaAbilityQueue::getExecutingCostAdjust() const {
    const AbilityQueueEntry* e = executing.last();
    return e != nullptr ? e->costAdjust : 0;
}

std::int32_t BattleCharaAbilityQueue::getExecutingItemSlot() const {
    const AbilityQueueEntry* e = executing.last();
    return e != nullptr ? e->itemSlot : -1;
}

// An index outside the list gives the empty name, so callers may probe without asking for the
// count.
FixedName BattleCharaAbilityQueue::getStockAbilityName(std::int32_t i) const {
    const AbilityQueueEntry* e = stock.at(i);
    return e != nullptr ? e->abilityName : FixedName{};
}

FixedName BattleCharaAbilityQueue::getReservedAbilityName(std::int32_t i) const {
    const AbilityQueueEntry* e = reserved.at(i);
    return e != nullptr ? e->abilityName : FixedName{};
}

FixedName BattleCharaAbilityQueue::getExecutingAbilityName(std::int32_t i) const {
    const AbilityQueueEntry* e = executing.at(i);
    return e != nullptr ? e->abilityName : FixedName{};
}

FixedName BattleCharaAbilityQueue::getReservedRequestedName(std::int32_t i) const {
    const AbilityQueueEntry* e = reserved.at(i);
    return e != nullptr ? e->requestedName : FixedName{};
}

// The name as it was asked for, before any redirect by the entry in front.
FixedName BattleCharaAbilityQueue::getLastStockRequestedName() const {
    const AbilityQueueEntry* e = stock.last();
    return e != nullptr ? e->requestedName : FixedName{};
}

FixedName BattleCharaAbilityQueue::getLastExecutingAbilityName() const {
    const AbilityQueueEntry* e = executing.last();
    return e != nullptr ? e->abilityName : FixedName{};
}

FixedName BattleCharaAbilityQueue::getLastExecutingRequestedName() const {
    const AbilityQueueEntry* e = executing.last();
    return e != nullptr ? e->requestedName : FixedName{};
}

// The caller's array must have room for list.count names, since no size is passed in.
void BattleCharaAbilityQueue::getNames(const AbilityQueueList& list, FixedName* out, std::int32_t* outCount) {
    for (std::int32_t i = 0; i < list.count; ++i) out[i] = list.entries[i].abilityName;
    *outCount = list.count;
}

// ---- Paying for the executed ability. ----

void BattleChara::payAbilityCost(bool skipGauge) {
    const BattleAbilityInfo ability(currentAbilityName);
    BattleMain* battle = BattleMain::instance();
    if (ability.isBound() && ability.isQvtAbility()) {
        // The cost of the whole group gathered by beginExecution, not just of the current ability.
        std::int64_t amount = abilityQueue.executingCost;
        const std::int32_t extra = ability.getAtRandom();
        // Adds a random part below extra. A cost of 20 with extra 5 and a draw of 3 becomes 23, or
        // 2300 in the hundredths the gauge uses.
        if (extra > 0) amount += battleServices().randomIndex(extra);
        amount *= 100;
        // The product is formed in 64 bits and capped, so a huge cost cannot turn negative and
        // fill the gauge.
        const std::int32_t hundredths = amount > 0x7fffffff ? 0x7fffffff : std::int32_t(amount);
        if (!skipGauge && testFlag(60) == 0 && testFlag(160) == 0 && testFlag(131) == 0) {
            const bool exempt = testFlag(20) != 0 ||
                                (testFlag(1) != 0 && (debugOptionWord(kDebugBattleWord) & kDebugPcQvtInfinitySwitch) != 0);
            if (!exempt) {
                // With flag 148 the cost comes from the battle's shared gauge; otherwise from the
                // character's own.
                if (testFlag(148) != 0 && battle != nullptr) {
                    battle->addSharedGauge(-hundredths);
                } else {
                    addQvt(-hundredths, true, false, ability.isQvtOverHeat(), abilityQueue.getExecutingStyleIndex());
                }
            }
            // The play log receives the amount even when an exemption left the gauge untouched.
            if (testFlag(1) != 0) {
                addBattlePlayLog("battle.qvtTotal", hundredths);
                if (actionButton == -1)
                    reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner,
                                     "QVTを消費しているがボタンアビリティではないです。<%.16s>", currentAbilityName.chars);
            }
        }
        if (ability.getQvtCount(-1) < 0) wholeGaugeSpent = true;
    } else if (ability.isBound() && (ability.isKind22To27() || isGpAbility(ability))) {
        // The damage sources' keep-the-item mark is not in the database yet: the setting decides.
        const bool consumed = battle == nullptr || battle->getCostReturnMode() == 0;
        if (ability.isKind22To27()) {
            // consumed is true when there is no battle, so the opposite branches can use the
            // pointer without a test.
            if (consumed) {
                if (battle != nullptr) ++battle->usedItemCount;
            } else {
                battle->returnItem(abilityQueue.getExecutingItemSlot());
            }
        } else {
            const std::int32_t gp = ability.getCost();
            if (consumed) {
                if (battle != nullptr) battle->gpInUse += gp;
            } else {
                db::addGp(gp + abilityQueue.getExecutingCostAdjust(), -1);
                battle->gpInUse -= gp;
            }
        }
    }
    // With flag 27 set the group is not finished here: its Qvt stays held and its entries stay in
    // the executing state.
    if (testFlag(27) == 0) abilityQueue.finishExecution();
    // Flag 131 suppresses the charge for one payment and is used up here, even if this ability had
    // no Qvt cost.
    clearFlag(131);
}

}  // namespace vireo::battle
