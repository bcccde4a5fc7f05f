/*
 * Keeps fixed-size entries in one sorted flat array; Search finds a key's place by halving the
 * array and asks the virtual Compare for the order. Add and RemoveAt shift the tail to keep the
 * array free of gaps, so an entry pointer holds only until the next change. UsIntMap supplies the
 * order of 32-bit keys and typed wrappers that pass the addresses of their arguments to the
 * byte-based methods. A heap map that was released has capacity 0 and counts as full.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Map.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>

#include <cinttypes>
#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Common::Map {

namespace {

Io::Printer* Out() { return Io::Printer::GetInstance(); }

}  // namespace

BaseMap::BaseMap(std::uint32_t capacity, std::uint32_t keySize, std::uint32_t valueSize, std::uint32_t extraSize,
                 std::uint32_t objectSize, bool inPlace) {
    // Checked before the sizes are narrowed to one byte, where a key size of 256 would become 0;
    // 252 is the largest multiple of 4 that fits.
    if (capacity > kMaxCapacity || keySize % 4 != 0 || valueSize % 4 != 0 || objectSize == 0 || keySize > 252 ||
        valueSize > 252 || extraSize > 255 || keySize + valueSize + extraSize == 0)
        Io::StopProgram("[BaseMap] construction with a bad capacity or size", false);
    capacity_ = capacity;
    objectSize_ = objectSize;
    inPlace_ = inPlace ? 1 : 0;
    keySize_ = static_cast<std::uint8_t>(keySize);
    valueSize_ = static_cast<std::uint8_t>(valueSize);
    extraSize_ = static_cast<std::uint8_t>(extraSize);
    if (inPlace) {
        const std::uintptr_t after = reinterpret_cast<std::uintptr_t>(this) + objectSize;
        storage_ = reinterpret_cast<char*>((after + 3) & ~std::uintptr_t(3));
    } else if (capacity > 0) {
        // A virtual call in a constructor runs this class's GetNeedMemorySize, not a subclass
        // override. It reads capacity_, objectSize_ and the entry sizes, so they are set first.
        storage_ = static_cast<char*>(Memory::Malloc(GetNeedMemorySize(), Memory::kCategoryCommon, 16,
                                                     "Varn::Kiva::Engine::Vfx::Common::Map::BaseMap::BaseMap",
                                                     __FILE__, __LINE__));
        // After a failed allocation the map acts as full and empty: Add returns kFull and lookups
        // find nothing.
        if (!storage_) capacity_ = 0;
    }
}

BaseMap::~BaseMap() { Release(); }

bool BaseMap::IsAllocated() const { return storage_ != nullptr; }

void BaseMap::Clear() { count_ = 0; }

void BaseMap::Release() {
    // In-place storage is part of the owner's block, so nothing is freed and the entries stay.
    if (inPlace_) return;
    if (storage_) Memory::Free(storage_);
    storage_ = nullptr;
    count_ = 0;
    capacity_ = 0;
}

void BaseMap::Reserve(std::uint32_t) { Io::StopProgram("non impl"); }

std::uint32_t BaseMap::GetNeedMemorySize() const {
    if (capacity_ == 0) return 0;
    const std::uint64_t bytes = std::uint64_t(capacity_) * Stride() + objectSize_;
    return static_cast<std::uint32_t>((bytes + 3) & ~std::uint64_t(3));
}

bool BaseMap::IsFull() const { return count_ == capacity_; }

// Narrows n entries from lo down to one. After a negative Compare, mid stays in range because the
// place may be right behind it; the last comparison picks lo or lo + 1. UsIntMap keys 10, 20, 30
// and key 25: 20 at mid 1 moves lo to 1, 30 at mid 2 cuts n to 1, and 20 again gives index 2, in
// front of 30.
std::uint32_t BaseMap::Search(const void* key, bool* found) const {
    *found = false;
    if (count_ == 0) return 0;
    std::uint32_t lo = 0, n = count_;
    while (n >= 2) {
        const std::uint32_t half = n / 2, mid = lo + half;
        const std::int32_t c = Compare(key, EntryAt(mid));
        if (c == 0) {
            *found = true;
            return mid;
        }
        if (c > 0) {
            n = half;
        } else {
            lo = mid;
            n -= half;
        }
    }
    const std::int32_t c = Compare(key, EntryAt(lo));
    if (c == 0) *found = true;
    return c >= 0 ? lo : lo + 1;
}

std::int32_t BaseMap::Compare(const void*, const void*) const { Io::StopProgram("[BaseMap] compare"); }

bool BaseMap::IsEqualValue(const void* value, const void* entryValue) const {
    return std::memcmp(value, entryValue, valueSize_) == 0;
}

void BaseMap::OnRemove(void*) {}

std::int32_t BaseMap::Add(const void* key, const void* value, void** entry) {
    // Fullness is tested before the key, so a full map answers kFull even for a key it holds, and
    // entry is not written.
    if (!storage_ || count_ >= capacity_) return kFull;
    bool found = false;
    const std::uint32_t index = Search(key, &found);
    if (found) {
        if (entry) *entry = EntryAt(index);
        return kKeyPresent;
    }
    // The tail moves up one stride before the new entry is written. The extra bytes are not set
    // here and keep what the slot held.
    char* at = EntryAt(index);
    std::memmove(at + Stride(), at, std::size_t(count_ - index) * Stride());
    std::memcpy(at, key, keySize_);
    std::memcpy(at + keySize_, value, valueSize_);
    ++count_;
    if (entry) *entry = at;
    return kAdded;
}

void* BaseMap::Find(const void* key) const {
    bool found = false;
    const std::uint32_t index = Search(key, &found);
    return found ? EntryAt(index) : nullptr;
}

bool BaseMap::Get(const void* key, void* valueOut) const {
    void* entry = Find(key);
    if (!entry) return false;
    if (valueOut) std::memcpy(valueOut, static_cast<char*>(entry) + keySize_, valueSize_);
    return true;
}

void* BaseMap::GetEntry(std::uint32_t index) const { return index < count_ ? EntryAt(index) : nullptr; }

void* BaseMap::FindByValue(const void* value) const {
    for (std::uint32_t i = 0; i < count_; ++i)
        if (IsEqualValue(value, EntryAt(i) + keySize_)) return EntryAt(i);
    return nullptr;
}

bool BaseMap::ContainsValue(const void* value) const { return FindByValue(value) != nullptr; }

bool BaseMap::RemoveAt(std::uint32_t index) {
    if (index >= count_) return false;
    char* at = EntryAt(index);
    // OnRemove must run before the move below, which overwrites the entry.
    OnRemove(at);
    std::memmove(at, at + Stride(), std::size_t(count_ - index - 1) * Stride());
    --count_;
    return true;
}

bool BaseMap::Remove(const void* key) {
    bool found = false;
    const std::uint32_t index = Search(key, &found);
    return found && RemoveAt(index);
}

std::uint32_t BaseMap::RemoveValue(const void* value) {
    std::uint32_t removed = 0;
    // Runs from the back because RemoveAt pulls later entries down by one; a forward walk would
    // skip the neighbour of each removed entry.
    for (std::uint32_t i = count_; i-- > 0;) {
        if (IsEqualValue(value, EntryAt(i) + keySize_)) {
            RemoveAt(i);
            ++removed;
        }
    }
    return removed;
}

void BaseMap::DebugPrint() const {
    Out()->PrintDebug("[BaseMap] debug print start.  (%d / %d) ---------", count_, capacity_);
    if (!storage_) return;
    for (std::uint32_t i = 0; i < count_; ++i) {
        const char* entry = EntryAt(i);
        Out()->PrintDebug("\tx%04x\tx%08" PRIxPTR ", x%08" PRIxPTR, i, reinterpret_cast<std::uintptr_t>(entry),
                          reinterpret_cast<std::uintptr_t>(entry + keySize_));
    }
    Out()->PrintDebug("[BaseMap] debug print end.   --------------------");
}

UsIntMap::UsIntMap(std::uint32_t capacity, bool inPlace)
    : BaseMap(capacity, sizeof(Key), sizeof(Value), 0, sizeof(UsIntMap), inPlace) {}

UsIntMap::UsIntMap(std::uint32_t capacity, std::uint32_t keySize, std::uint32_t valueSize, std::uint32_t extraSize,
                   std::uint32_t objectSize, bool inPlace)
    : BaseMap(capacity, keySize, valueSize, extraSize, objectSize, inPlace) {}

std::int32_t UsIntMap::Add(Key key, Value value) {
    if (IsFull()) return kFull;
    return BaseMap::Add(&key, &value, nullptr);
}

bool UsIntMap::Remove(Key key) { return BaseMap::Remove(&key); }

std::uint32_t UsIntMap::RemoveValue(Value value) { return BaseMap::RemoveValue(&value); }

void* UsIntMap::Find(Key key) const { return BaseMap::Find(&key); }

bool UsIntMap::Get(Key key, Value* value) const { return BaseMap::Get(&key, value); }

bool UsIntMap::ContainsValue(Value value) const { return BaseMap::ContainsValue(&value); }

UsIntMap::Key UsIntMap::KeyOf(const void* entry) {
    Key key;
    std::memcpy(&key, entry, sizeof key);
    return key;
}

UsIntMap::Value UsIntMap::ValueOfEntry(const void* entry) {
    Value value;
    // Copied as bytes because the value may be misaligned: a 4-byte key and an 8-byte value put
    // the first value at offset 4.
    std::memcpy(&value, static_cast<const char*>(entry) + sizeof(Key), sizeof value);
    return value;
}

std::int32_t UsIntMap::Compare(const void* key, const void* entryKey) const {
    const Key k = KeyOf(key), e = KeyOf(entryKey);
    // Compares instead of subtracting, since 0xFFFFFFFF - 0 does not fit the signed result. Key 5
    // against entry 9 gives 1, sending Search to the lower half.
    return k < e ? 1 : (k > e ? -1 : 0);
}

void UsIntMap::DebugPrint() const {
    Out()->PrintDebug("[UsIntMap] debug print start.  (%d / %d) ---------", count_, capacity_);
    if (!storage_) return;
    for (std::uint32_t i = 0; i < count_; ++i) {
        const char* entry = EntryAt(i);
        Out()->PrintDebug("\tx%04x\tx%08x, x%08" PRIxPTR, i, KeyOf(entry), ValueOfEntry(entry));
    }
    Out()->PrintDebug("[UsIntMap] debug print end.   --------------------");
}

}  // namespace Varn::Kiva::Engine::Vfx::Common::Map
