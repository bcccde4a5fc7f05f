/*
 * Holds the area entries and the area number in atomics, so any thread can load or store one
 * without a lock. Every index is tested before it reaches the array, and an entry of 0 reads back
 * as -1.
 */
#include <app/common/db/resident/DatabaseAreaTable.h>

#include <atomic>

namespace vireo::db {
namespace {

constexpr std::int32_t kDefaultAreaEntry = 6;
constexpr std::int32_t kMirrorAreaEntry = 7;

std::atomic<std::uint8_t> gEntries[kAreaEntryCount] = {};
std::atomic<std::int32_t> gAreaNumber{0};

}  // namespace

std::int32_t getAreaEntry(std::int32_t index) {
    if (index == -1) index = kDefaultAreaEntry;
    if (index < 0 || index >= kAreaEntryCount) return -1;
    const std::uint8_t entry = gEntries[index].load();
    return entry != 0 ? entry : -1;
}

void selectAreaEntry(std::int32_t index) {
    if (index < 0 || index > 4) return;
    const std::uint8_t entry = gEntries[index].load();
    gEntries[kCurrentAreaEntry].store(entry);
    // Once entries 7 and 0 match, as after selecting index 0, later selections leave entry 7 alone
    // until one changes.
    if (gEntries[kMirrorAreaEntry].load() != gEntries[0].load()) gEntries[kMirrorAreaEntry].store(entry);
}

void setAreaEntry(std::int32_t index, std::uint8_t value) {
    if (index >= 0 && index < kAreaEntryCount) gEntries[index].store(value);
}

std::int32_t getAreaNumber() { return gAreaNumber.load(); }

void setAreaNumber(std::int32_t area) { gAreaNumber.store(area); }

}  // namespace vireo::db
