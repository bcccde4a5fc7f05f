// The mission NPC manager as far as the field API reaches it: its entries (392 bytes each in
// the stored form) by index. The population that fills the entries lives above this least
// form; until then it holds none.
#pragma once
#include <cstdint>

namespace vireo::field::ai {

// What an entry answers the field objects that refer to it.
class IMissionNpcEntryHook {
public:
    virtual ~IMissionNpcEntryHook() = default;
    virtual void notify(std::int32_t value) = 0;
    virtual bool mayAct() = 0;
};

struct MissionNpcEntry {
    std::int32_t type = 0;                  // 998, 997 and 282 carry a manual name
    IMissionNpcEntryHook* hook = nullptr;   // borrowed; null: the entry neither hears nor refuses
};

class MissionNpcManager {
public:
    // The entry, or null when the index is negative or not below the entry count.
    MissionNpcEntry* getEntry(std::int32_t index) {
        return index >= 0 && index < count_ ? &entries_[index] : nullptr;
    }
    std::int32_t entryCount() const { return count_; }
    // Borrows the entries (they outlive the manager's use of them).
    void setEntries(MissionNpcEntry* entries, std::int32_t count) {
        entries_ = entries;
        count_ = entries ? count : 0;
    }

private:
    MissionNpcEntry* entries_ = nullptr;
    std::int32_t count_ = 0;
};

}  // namespace vireo::field::ai
