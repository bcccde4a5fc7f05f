// A battle character's ability queue: the abilities chosen for it wait in the stock, move to
// the reserved list once the gauge can carry them, and run a chain at a time from the
// executing list until they are paid. Costs are whole Qvt points. Fixed arrays, no pointers:
// the queue is the same size on every target. No lock: only the battle's update thread uses it.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::battle {

constexpr std::int32_t kAbilityQueueSize = 16;

struct AbilityQueueEntry {
    static constexpr std::uint8_t kRedirected = 1u << 0;
    static constexpr std::uint8_t kContinues = 1u << 1;
    static constexpr std::uint8_t kSequencePart = 1u << 2;
    static constexpr std::uint8_t kSequenceEnd = 1u << 3;
    static constexpr std::uint8_t kGaugeFull = 1u << 4;
    static constexpr std::uint8_t kForced = 1u << 5;
    static constexpr std::int8_t kWaiting = 0;
    static constexpr std::int8_t kExecuting = 3;
    static constexpr std::int8_t kFinished = 4;

    FixedName abilityName{};
    FixedName requestedName{};
    std::int16_t cost = 0;
    std::uint8_t flags = 0;
    std::int8_t chainLength = 0;
    std::int8_t chainPosition = 0;
    std::int8_t state = kWaiting;
    std::int8_t target = -1;
    std::int8_t styleIndex = -1;
    std::int16_t costAdjust = 0;
    std::int8_t itemSlot = -1;
    std::int32_t tag = 0;

    // Everything but itemSlot, which every placement writes.
    void reset();
    bool has(std::uint8_t bit) const { return (flags & bit) != 0; }
};

static_assert(sizeof(AbilityQueueEntry) == 48, "queue entries hold no pointer: one size on every target");

// What the battle UI is told of an entry.
struct AbilityQueueEntryView {
    FixedName abilityName{};
    FixedName requestedName{};
    std::int32_t cost = 0;
    std::int32_t chainPosition = 0;
    std::int32_t tag = 0;
    std::int32_t reserved = 0;
};

struct AbilityQueueList {
    AbilityQueueEntry entries[kAbilityQueueSize];
    std::int8_t count = 0;
    std::int8_t limit = kAbilityQueueSize;
    std::int32_t totalCost = 0;
    std::int32_t costLimit = 100;

    void reset();
    // 1 when it held entries.
    std::int32_t clear();
    bool pushBack(const AbilityQueueEntry& entry);
    bool popBack();
    bool removeAt(std::int32_t index);
    // The head's ability; the empty name for an empty list.
    FixedName popFront();
    AbilityQueueEntry* at(std::int32_t index);
    const AbilityQueueEntry* at(std::int32_t index) const;
    AbilityQueueEntry* last() { return at(count - 1); }
    const AbilityQueueEntry* last() const { return at(count - 1); }
    // The first n entries take the state; n beyond the count stops the program.
    void setStates(std::int32_t n, std::int8_t state);
    // Places an ability at the end: 1 placed, 0 refused (full, out of order, no row, no room).
    std::int32_t append(const FixedName& name, bool anyOrder, bool forced, std::int32_t target, std::int32_t style,
                        std::int32_t costAdjust, std::int32_t itemSlot);
    // Places entry i (1..15) for a requested name behind entry i - 1 through its redirect
    // pairs; 1 when a redirect placed another ability than the slot held.
    std::int32_t placeRedirected(std::int32_t i, const FixedName& requested);
};

class BattleCharaAbilityQueue {
public:
    BattleCharaAbilityQueue();

    // ---- Set-up. ----
    // Above 16 stops the program.
    void setCapacity(std::int32_t n);
    void setQvtLimit(std::int32_t n);
    void setObserverSlot(std::int32_t slot) { observerSlot = std::int8_t(slot); }
    void setUncheckedReserve(bool on) { uncheckedReserve = on ? 1 : 0; }

    // ---- Requests and reservation. ----
    std::int32_t request(const FixedName& name, std::int32_t tag, std::int32_t viewKind, std::int32_t target,
                         std::int32_t style, std::int32_t costAdjust, std::int32_t itemSlot);
    // available: the gauge in whole points. The number of entries moved to the reserved list.
    std::int32_t reserve(std::int32_t available);
    bool isFull() const;
    std::int32_t makeRoom(std::int32_t needed, std::int32_t reason);

    // ---- Execution. ----
    std::int32_t prepareChains();
    std::int32_t beginExecution(bool* gaugeFull);
    void markExecuting();
    void finishExecution();
    void dropFinished(std::int32_t reason);
    std::int32_t popExecutingHead();
    void takeExecutedCount(std::int32_t reason);
    void clearExecutedCount() { executedCount = 0; }

    // ---- Cancellation: each answers the number of entries removed. ----
    std::int32_t cancelLast();
    std::int32_t cancelLastEntries(std::int32_t n, std::int32_t reason);
    std::int32_t clearStock(std::int32_t reason);
    std::int32_t cancelReserved(std::int32_t reason);
    std::int32_t cancelExecuting(std::int32_t reason);
    std::int32_t cancelStockAndReserved(std::int32_t reason);
    std::int32_t cancelAll(std::int32_t reason);
    std::int32_t cancelAllIfBusy();
    std::int32_t dropTargetedReserved();
    std::int32_t resolveRedirects(AbilityQueueList& list);
    void resolveAllRedirects();

    // ---- Queries. ----
    std::int32_t getEntryCount() const { return stock.count + reserved.count + executing.count; }
    std::int32_t getTotalCost() const { return stock.totalCost + reserved.totalCost + executing.totalCost; }
    std::int32_t getReservedQvt() const { return reservedQvt; }
    std::int32_t getExecutingCount() const { return executing.count; }
    std::int32_t getPendingCount(bool excludeFinished) const;
    bool isStockEntryPayable(std::int32_t i, std::int32_t available) const;
    std::int32_t getPayableStockCount(std::int32_t available) const;
    std::int32_t getRunnableCount(std::int32_t available) const;
    bool hasUntargetedEntry() const;
    std::int32_t getExecutingTarget() const;
    void setExecutingTarget(std::int32_t target);
    std::int32_t getExecutingStyleIndex() const;
    void setExecutingStyleIndex(std::int32_t style);
    std::int32_t getExecutingCostAdjust() const;
    std::int32_t getExecutingItemSlot() const;
    const AbilityQueueEntry* getReservedEntry(std::int32_t i) const { return reserved.at(i); }
    FixedName getStockAbilityName(std::int32_t i) const;
    FixedName getReservedAbilityName(std::int32_t i) const;
    FixedName getExecutingAbilityName(std::int32_t i) const;
    FixedName getReservedRequestedName(std::int32_t i) const;
    FixedName getLastStockRequestedName() const;
    FixedName getLastExecutingAbilityName() const;
    FixedName getLastExecutingRequestedName() const;
    // Up to 16 names into out; the count into *outCount.
    static void getNames(const AbilityQueueList& list, FixedName* out, std::int32_t* outCount);

    // ---- Fields. ----
    std::int32_t capacity = kAbilityQueueSize;
    std::int32_t qvtLimit = 100;
    AbilityQueueList stock;
    AbilityQueueList reserved;
    AbilityQueueList executing;
    std::int32_t reservedQvt = 0;
    std::int32_t executingCost = 0;
    std::int32_t stockCostSum[kAbilityQueueSize] = {};
    std::int8_t executingCount = 0;
    std::int8_t executedCount = 0;
    std::int8_t finishedCount = 0;
    std::int8_t observerSlot = -1;
    std::int8_t uncheckedReserve = 0;

private:
    // Every change of reservedQvt: a negative result is reported with the code of the step.
    void changeReservedQvt(std::int32_t delta, std::int32_t errorCode);
    // Items and GP of a cancelled entry go back to the party.
    static void giveBack(const AbilityQueueEntry& entry);
    AbilityQueueEntryView viewOf(const AbilityQueueEntry& entry) const;
};

}  // namespace vireo::battle
