// A field object's AI as far as the field API reads and writes it: the control word (bytes 0-2
// masks, bit 26 hold, bits 30 and 31 flags), the second flag word, the packed schedule word,
// the view mask with its default, the current state's flag word, the entries by key value, and
// the item queue kept in ascending order (signed), equal orders in queueing order. Up to 32
// items and 32 entries; not locked (the field update and the script natives use it in turn).
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace vireo::field::ai {

using Varn::Kiva::Engine::Math::Matrix44;

class FieldAi;

struct FieldAiItemParams {
    std::int32_t reserved[2] = {0, 0};
    FieldAi* owner = nullptr;  // set by the queue
    std::int32_t target = -1;
    std::int64_t p = 0, q = 0;
    Matrix44 m;
    float a = 0.0f, b = 0.0f;
    std::int32_t zero = 0;
    float c = 0.0f;
    std::int32_t d = 0, e = 0;
    std::uint32_t option = 0;
    std::int32_t f = 0, g = 0;
    std::int16_t h = 0;
    std::int32_t i = 0;
};

struct FieldAiItem {
    std::int32_t id = 0;
    std::int32_t kind = 0;
    std::int32_t order = 0;
    std::uint32_t stamp = 0;
    FieldAiItemParams params;
};

class FieldAi {
public:
    static constexpr std::int32_t kItemCapacity = 32;
    static constexpr std::int32_t kEntryCapacity = 32;
    static constexpr std::uint32_t kControlHold = 1u << 26;

    explicit FieldAi(const FixedName& ownerName);
    ~FieldAi();
    FieldAi(const FieldAi&) = delete;
    FieldAi& operator=(const FieldAi&) = delete;

    // An event for the AI of the scene object of the handle: taken by a live, active field AI
    // of a field object; ignored for any other handle. Event 56 with flag 1 is the debug
    // page's kill-all. The AI's reactions are not built: it keeps the events it took.
    static void sendEvent(std::int32_t sceneHandle, std::int32_t event, std::int32_t flag, const void* argument);
    struct Event {
        std::int32_t event = 0;
        std::int32_t flag = 0;
        const void* argument = nullptr;
    };
    static constexpr std::int32_t kEventCapacity = 8;
    // False when the AI holds kEventCapacity events already (the oldest stay).
    bool receiveEvent(std::int32_t event, std::int32_t flag, const void* argument);
    std::int32_t eventCount() const { return eventCount_; }
    const Event& event(std::int32_t i) const { return events_[i]; }

    // The item's id; -1 with a report when the AI is not active or its queue is full.
    std::int32_t queueItem(std::int32_t kind, std::int32_t order, const FieldAiItemParams& params, std::uint32_t stamp);
    // An action towards a position with a value and flags at a priority. The action layer of
    // the AI is not here yet: logged once and refused (false).
    bool requestAction(std::int32_t action, const float position[3], float value, std::uint32_t flags,
                       std::int32_t priority);
    std::int32_t itemCount() const { return itemCount_; }
    const FieldAiItem& item(std::int32_t i) const { return items_[i]; }
    // Drops the current factor and target, clears the counters and bit 12 of the second word.
    void reset();
    // Entries by key value (the factor each refers to); false when full.
    bool addEntry(std::int32_t keyValue, std::uint32_t factorId);
    std::int32_t removeEntriesWithKey(std::int32_t keyValue);
    bool removeEntryOfFactor(std::uint32_t factorId);
    bool hasEntry(std::int32_t keyValue) const;
    bool hasEntryIn(std::int32_t above, std::int32_t below) const;

    bool active = false;
    std::uint32_t control = 0;
    std::uint32_t second = 0;
    std::uint32_t schedule = 0;
    std::uint32_t viewMask = 0, viewDefault = 0;
    std::uint32_t stateFlags = 0;  // the current state object's flag word, 0 without one
    std::uint32_t currentFactor = 0;
    std::int32_t currentTarget = -1;
    std::int32_t counters[2] = {0, 0};

    // The step records of the AI's current schedule (borrowed) and the current one (-1 none):
    // a step number and the value its record carries.
    struct StepRecord {
        std::int32_t step = 0;
        std::int32_t value = 0;
    };
    void setSteps(const StepRecord* records, std::int32_t count, std::int32_t current) {
        steps_ = records;
        stepCount_ = records ? count : 0;
        currentStep_ = current;
    }
    // False without a current record or for an earlier step; true for a later step, or the
    // same step with the same value; otherwise false when a following record of that step
    // carries the value (still to come), else true.
    bool isPast(std::int32_t step, std::int32_t value) const;

private:
    const StepRecord* steps_ = nullptr;
    std::int32_t stepCount_ = 0;
    std::int32_t currentStep_ = -1;
    FixedName ownerName_;
    FieldAiItem items_[kItemCapacity];
    std::int32_t itemCount_ = 0;
    std::int32_t nextItemId_ = 1;
    struct Entry {
        std::int32_t keyValue;
        std::uint32_t factorId;
    } entries_[kEntryCapacity] = {};
    std::int32_t entryCount_ = 0;
    Event events_[kEventCapacity];
    std::int32_t eventCount_ = 0;
};

}  // namespace vireo::field::ai
