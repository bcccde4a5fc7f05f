/*
 * Keeps the state of one field object's AI in three fixed arrays, for events, items and entries,
 * each filled from the front and refusing additions when full. sendEvent finds the AI behind a
 * scene handle and passes the event to receiveEvent, while queueItem inserts work in order. Both
 * paths require the AI to be active. The constructor, queueItem and the destructor also keep the
 * live counts in FieldAiCounters in step.
 */
#include <app/common/field/ai/FieldAi.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/ai/FieldAiDebugSwitches.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::field::ai {

FieldAi::FieldAi(const FixedName& ownerName) : ownerName_(ownerName) { FieldAiCounters::add(FieldAiCounters::kAi, 1); }

FieldAi::~FieldAi() {
    // No method takes items out of the queue, so itemCount_ is exactly what this AI added to the
    // counter.
    FieldAiCounters::add(FieldAiCounters::kItem, -itemCount_);
    FieldAiCounters::add(FieldAiCounters::kAi, -1);
}

void FieldAi::sendEvent(std::int32_t sceneHandle, std::int32_t event, std::int32_t flag, const void* argument) {
    if (sceneHandle < 0) return;
    FieldObjectManager* objects = FieldObjectManager::getInstance();
    if (objects == nullptr) return;
    for (std::int32_t id = 0; id < kFieldObjectCount; ++id) {
        FieldObject* object = objects->getObject(id);
        if (object == nullptr || object->sceneHandle != sceneHandle || object->ai == nullptr || !object->ai->active)
            continue;
        if (object->ai->receiveEvent(event, flag, argument)) {
            static std::atomic<bool> said{false};
            // The exchange lets one caller through, so the message appears once per run however
            // many events arrive.
            if (!said.exchange(true))
                reportDebugError(nullptr, "FieldAi.cpp", __LINE__, 18,
                                 "[FieldAi] events are kept; the AI's reactions to them are not built");
        }
        // The first active match ends the search, even when its event array was full and the event
        // was dropped.
        return;
    }
}

bool FieldAi::receiveEvent(std::int32_t event, std::int32_t flag, const void* argument) {
    if (eventCount_ >= kEventCapacity) return false;
    // The argument is kept as a bare pointer, so what it points to must live as long as the stored
    // event is read.
    events_[eventCount_++] = Event{event, flag, argument};
    return true;
}

std::int32_t FieldAi::queueItem(std::int32_t kind, std::int32_t order, const FieldAiItemParams& params,
                                std::uint32_t stamp) {
    if (!active) {
        reportDebugError(nullptr, "FieldAi.cpp", __LINE__, 18, "ActivateしてないのにAiを発行した <%.15s>",
                         ownerName_.c_str());
        return -1;
    }
    if (itemCount_ >= kItemCapacity) {
        reportDebugError(nullptr, "FieldAi.cpp", __LINE__, 18, "[FieldAi] <%.15s> holds %d items already",
                         ownerName_.c_str(), kItemCapacity);
        return -1;
    }
    // Behind every item of equal or smaller order, so equal orders keep their queueing order.
    std::int32_t at = itemCount_;
    // With orders 1, 3, 3, 5 and a new 3, only the 5 moves up and the new item lands at index 3.
    // Using >= here would put it before its equals.
    while (at > 0 && items_[at - 1].order > order) {
        items_[at] = items_[at - 1];
        --at;
    }
    FieldAiItem& item = items_[at];
    item.id = nextItemId_++;
    item.kind = kind;
    item.order = order;
    item.params = params;
    // Replaces whatever owner the caller's params carried.
    item.params.owner = this;
    // Kinds 0 and 1 keep the stamp only if one of the two low option bits is set: option 2 keeps
    // it, option 4 stores 0. Kind 16 keeps it regardless.
    const bool stamped = ((kind == 0 || kind == 1) && (params.option & 3u)) || kind == 16;
    item.stamp = stamped ? stamp : 0;
    ++itemCount_;
    FieldAiCounters::add(FieldAiCounters::kItem, 1);
    return item.id;
}

// The item queue, the entries and the stored events are left as they are.
void FieldAi::reset() {
    currentFactor = 0;
    currentTarget = -1;
    counters[0] = counters[1] = 0;
    second &= ~(1u << 12);
}

bool FieldAi::addEntry(std::int32_t keyValue, std::uint32_t factorId) {
    if (entryCount_ >= kEntryCapacity) return false;
    entries_[entryCount_++] = {keyValue, factorId};
    return true;
}

std::int32_t FieldAi::removeEntriesWithKey(std::int32_t keyValue) {
    std::int32_t kept = 0, removed = 0;
    for (std::int32_t i = 0; i < entryCount_; ++i) {
        if (entries_[i].keyValue == keyValue)
            ++removed;
        else
            entries_[kept++] = entries_[i];
    }
    entryCount_ = kept;
    return removed;
}

bool FieldAi::removeEntryOfFactor(std::uint32_t factorId) {
    for (std::int32_t i = 0; i < entryCount_; ++i)
        if (entries_[i].factorId == factorId) {
            // Only the first entry of the factor goes; closing the gap one by one keeps the order
            // of the rest.
            for (std::int32_t k = i + 1; k < entryCount_; ++k) entries_[k - 1] = entries_[k];
            --entryCount_;
            return true;
        }
    return false;
}

// Both bounds of hasEntryIn are exclusive, so key 5 is looked for between 4 and 6. The lowest and
// highest 32-bit values must not be passed, as the step beyond them overflows.
bool FieldAi::hasEntry(std::int32_t keyValue) const { return hasEntryIn(keyValue - 1, keyValue + 1); }

bool FieldAi::hasEntryIn(std::int32_t above, std::int32_t below) const {
    for (std::int32_t i = 0; i < entryCount_; ++i)
        if (entries_[i].keyValue > above && entries_[i].keyValue < below) return true;
    return false;
}

bool FieldAi::isPast(std::int32_t step, std::int32_t value) const {
    if (currentStep_ < 0 || currentStep_ >= stepCount_) return false;
    const StepRecord& current = steps_[currentStep_];
    if (step < current.step) return false;
    if (step > current.step || value == current.value) return true;
    // Looks only at the unbroken run of records with the same step. With records (2,10), (2,20),
    // (3,5) and the first current, value 20 at step 2 is still to come, while value 30 counts as
    // past.
    for (std::int32_t i = currentStep_ + 1; i < stepCount_ && steps_[i].step == step; ++i)
        if (steps_[i].value == value) return false;
    return true;
}

bool FieldAi::requestAction(std::int32_t action, const float*, float, std::uint32_t, std::int32_t priority) {
    static bool logged = false;
    if (!logged) {
        logged = true;
        debugPrintf("FieldAi: no action layer; action %d at priority %d refused\n", action, priority);
    }
    return false;
}

}  // namespace vireo::field::ai
