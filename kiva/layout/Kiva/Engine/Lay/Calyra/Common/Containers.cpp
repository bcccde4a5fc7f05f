/*
 * Implements a hash map from addresses to pointers, and the block calls behind the dynamic arrays
 * and the STL allocator. The map keeps all keys and then all values in one block and resolves
 * collisions by stepping to the next slot, wrapping at the end. Key 0 marks an empty slot, which
 * is where a search for an absent key stops, so Insert grows the table before it gets crowded. The
 * map takes no lock; only the array figures are guarded.
 */
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Calyra/Common/LaySTLAllocator.h>
#include <Kiva/Engine/Lay/Calyra/Common/PointerMap.h>
#include <plat/os/Process.h>
#include <plat/os/Sync.h>

#include <cstring>

namespace Varn::Kiva::Engine::Lay::Calyra {

namespace Common {

namespace {
constexpr const char* kArrayLabel = "Kiva.Lay.Common.DArray";
constexpr const char* kMapLabel = "Kiva.Lay.Common.PtrMap";
constexpr std::size_t kInitialSlots = 16;

plat::os::CriticalSection gArrayStatsLock;
LayDynamicArrayStatistics gArrayStats;
}  // namespace

LayDynamicArrayStatistics GetLayDynamicArrayStatistics() {
    plat::os::ScopedCriticalSection guard(gArrayStatsLock);
    return gArrayStats;
}

void* DefaultDynamicArrayAllocatorMalloc::Allocate(std::size_t bytes) {
    void* block = LayMemorySpace::AllocateBlock(bytes, kArrayLabel);
    if (block) {
        plat::os::ScopedCriticalSection guard(gArrayStatsLock);
        gArrayStats.bytesHeld += bytes;
        ++gArrayStats.liveBlocks;
        ++gArrayStats.allocations;
    }
    return block;
}

void DefaultDynamicArrayAllocatorMalloc::Free(void* block, std::size_t bytes) {
    if (!block) return;
    LayMemorySpace::FreeBlock(block, bytes, kArrayLabel);
    plat::os::ScopedCriticalSection guard(gArrayStatsLock);
    // The size must be the one given to Allocate, or the running total drifts.
    gArrayStats.bytesHeld -= bytes;
    --gArrayStats.liveBlocks;
    ++gArrayStats.frees;
}

PointerMapBase::PointerMapBase() {
    // The result is not tested: a map left without slots finds nothing, and the first Insert asks
    // for the slots again.
    Reserve(kInitialSlots);
}

PointerMapBase::~PointerMapBase() {
    Release();
}

std::uint32_t PointerMapBase::Hash(TLayAddress_ key, std::size_t mask) {
    // The slot comes from the low bits of the product, which only the low bits of its
    // factor reach; the upper word is mixed down first so that keys differing only above
    // bit 36 still spread. Keys below 2^36 hash on their low word alone.
    const std::uint64_t k = std::uint64_t(key) >> 4;
    // Key 0x30 gives k = 3 and folded = 3; the product ends in hex digit 3, so with mask 15 the
    // home is slot 3. Keys that differ only in their low four bits share a home and are told apart
    // by the full comparison while probing.
    const std::uint32_t folded = std::uint32_t(k) ^ std::uint32_t(((k >> 32) * 0x9E3779B97F4A7C15ull) >> 32);
    return std::uint32_t(folded * 0x9E3779B1u) & std::uint32_t(mask);
}

// Needs a non-zero key and a table with a free slot, or the probe may not end. A key already
// present keeps its slot and gets the new value.
void PointerMapBase::InsertFresh(TLayAddress_ key, void* value) {
    std::size_t i = Hash(key, mask_);
    while (keys_[i] != 0 && keys_[i] != key) i = (i + 1) & mask_;
    if (keys_[i] == 0) ++used_;
    keys_[i] = key;
    values_[i] = value;
}

bool PointerMapBase::Insert(TLayAddress_ key, void* value) {
    if (key == 0) return false;
    // Grows at about two thirds full: with 16 slots, 10 entries give 15 and pass, 11 give 16 and
    // double the table first. The test precedes the search, so setting an existing key again can
    // also grow it.
    if (used_ + used_ / 2 >= capacity_ && !Reserve(capacity_ ? capacity_ * 2 : kInitialSlots)) return false;
    InsertFresh(key, value);
    return true;
}

std::size_t PointerMapBase::Find(TLayAddress_ key) const {
    // The capacity serves as the "not found" slot. An unallocated table must leave here, as there
    // are no keys to probe.
    if (key == 0 || capacity_ == 0) return capacity_;
    for (std::size_t i = Hash(key, mask_);; i = (i + 1) & mask_) {
        if (keys_[i] == key) return i;
        if (keys_[i] == 0) return capacity_;
    }
}

void* PointerMapBase::FindValue(TLayAddress_ key) const {
    const std::size_t slot = Find(key);
    // Null can also be a stored value; Find tells the two cases apart.
    return IsValidSlot(slot) ? values_[slot] : nullptr;
}

// Closes the gap by moving later entries of the run back, since a bare empty slot would end
// searches too early. Entries may change slots, the erased one included, so slot numbers taken
// before the call are no longer reliable.
void PointerMapBase::EraseAt(std::size_t slot) {
    if (!IsValidSlot(slot) || keys_[slot] == 0) return;
    keys_[slot] = 0;
    values_[slot] = nullptr;
    --used_;
    std::size_t hole = slot;
    for (std::size_t j = (hole + 1) & mask_; keys_[j] != 0; j = (j + 1) & mask_) {
        const std::size_t home = Hash(keys_[j], mask_);
        // The entry may stay when its home lies cyclically in (hole, j].
        const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        // With 16 slots, hole 14 and j 0, an entry whose home is 15 stays, because its search
        // starts after the hole; one whose home is 14 must move, or its search would stop at the
        // hole.
        if (stays) continue;
        keys_[hole] = keys_[j];
        values_[hole] = values_[j];
        keys_[j] = 0;
        values_[j] = nullptr;
        hole = j;
    }
}

bool PointerMapBase::Erase(TLayAddress_ key) {
    const std::size_t slot = Find(key);
    if (!IsValidSlot(slot)) return false;
    EraseAt(slot);
    return true;
}

bool PointerMapBase::Reserve(std::size_t n) {
    if (n < 2) return false;
    if (capacity_ >= n) return true;
    // Rounds up to a power of two, so 17 becomes 32; only then does masking with slots - 1 reach
    // every slot.
    std::size_t slots = 2;
    while (slots < n) slots *= 2;
    const std::size_t bytes = slots * (sizeof(TLayAddress_) + sizeof(void*));
    // The new block first: when it cannot be had the map keeps its entries.
    auto* block = static_cast<unsigned char*>(LayMemorySpace::AllocateBlock(bytes, kMapLabel));
    if (!block) return false;
    std::memset(block, 0, bytes);
    TLayAddress_* oldKeys = keys_;
    void** oldValues = values_;
    const std::size_t oldCapacity = capacity_;
    keys_ = reinterpret_cast<TLayAddress_*>(block);
    values_ = reinterpret_cast<void**>(block + slots * sizeof(TLayAddress_));
    capacity_ = slots;
    mask_ = slots - 1;
    // InsertFresh counts each entry again as it is placed by the new mask.
    used_ = 0;
    for (std::size_t i = 0; i < oldCapacity; ++i)
        if (oldKeys[i] != 0) InsertFresh(oldKeys[i], oldValues[i]);
    if (oldKeys) LayMemorySpace::FreeBlock(oldKeys, oldCapacity * (sizeof(TLayAddress_) + sizeof(void*)), kMapLabel);
    return true;
}

void PointerMapBase::Clear() {
    if (capacity_ != 0) {
        std::memset(keys_, 0, capacity_ * sizeof(TLayAddress_));
        std::memset(static_cast<void*>(values_), 0, capacity_ * sizeof(void*));
    }
    used_ = 0;
}

void PointerMapBase::Release() {
    if (keys_) LayMemorySpace::FreeBlock(keys_, capacity_ * (sizeof(TLayAddress_) + sizeof(void*)), kMapLabel);
    keys_ = nullptr;
    values_ = nullptr;
    capacity_ = 0;
    // The map stays usable: with capacity 0, Find returns before hashing and Insert reserves anew.
    mask_ = ~std::size_t(0);
    used_ = 0;
}

std::size_t PointerMapBase::First() const {
    // Adding 1 to the all-ones value wraps to 0, so the scan starts at the first slot.
    return Next(~std::size_t(0));
}

std::size_t PointerMapBase::Next(std::size_t slot) const {
    for (std::size_t i = slot + 1; i < capacity_; ++i)
        if (keys_[i] != 0) return i;
    return capacity_;
}

}  // namespace Common

void* LaySTLAllocate(std::size_t bytes) {
    void* block = LayMemorySpace::AllocateBlock(bytes, "Kiva.Lay.Common.STL");
    // Standard containers use an allocator's result without a null test, so failure is handled
    // here.
    if (!block) plat::os::fatal("[Lay] layout memory exhausted: %zu bytes for an ordered map", bytes);
    return block;
}

void LaySTLFree(void* block, std::size_t bytes) {
    LayMemorySpace::FreeBlock(block, bytes, "Kiva.Lay.Common.STL");
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra
