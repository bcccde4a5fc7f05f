// Sorted array maps. BaseMap keeps entries {key, value, extra bytes} packed in key order
// without gaps, keys unique, in storage allocated once (Malloc, category 9) or placed right
// after the map object (in place: the owner allocated GetNeedMemorySize bytes and built the
// map at their start). Lookups are binary searches; nothing allocates after construction.
// No lock: a map belongs to one owner. Construction with a capacity above 0x7FFFFFFE, a key or
// value size that is not a multiple of 4, or an object size of 0 stops the program.
//
// UsIntMap: 32-bit unsigned keys with pointer-sized values (a value may hold an address).
#pragma once
#include <Kiva/Engine/Vfx/Common/Object.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Common::Map {

enum AddResult : std::int32_t { kAdded = 0, kFull = 1, kKeyPresent = 2 };

class BaseMap : public Object {
public:
    static constexpr std::uint32_t kMaxCapacity = 0x7FFFFFFE;

    BaseMap(std::uint32_t capacity, std::uint32_t keySize, std::uint32_t valueSize, std::uint32_t extraSize,
            std::uint32_t objectSize, bool inPlace);
    ~BaseMap() override;  // frees heap storage
    BaseMap(const BaseMap&) = delete;
    BaseMap& operator=(const BaseMap&) = delete;

    // kAdded, kFull or kKeyPresent (the held value is kept); entry gets the entry when given.
    std::int32_t Add(const void* key, const void* value, void** entry = nullptr);
    void* Find(const void* key) const;  // the entry (key, then value), or null
    bool Get(const void* key, void* valueOut) const;
    void* GetEntry(std::uint32_t index) const;  // null when index >= count
    void* FindByValue(const void* value) const;
    bool ContainsValue(const void* value) const;
    bool RemoveAt(std::uint32_t index);
    bool Remove(const void* key);
    std::uint32_t RemoveValue(const void* value);  // how many were removed

    virtual bool IsAllocated() const;
    virtual void Clear();
    virtual void Release();
    virtual void Reserve(std::uint32_t capacity);  // not available: stops
    virtual std::uint32_t GetNeedMemorySize() const;
    virtual bool IsFull() const;
    // Index of key, or where it would go; found tells which.
    virtual std::uint32_t Search(const void* key, bool* found) const;
    // > 0 when key sorts before entryKey, < 0 after, 0 equal. The base stops.
    virtual std::int32_t Compare(const void* key, const void* entryKey) const;
    virtual bool IsEqualValue(const void* value, const void* entryValue) const;
    virtual void OnRemove(void* entry);
    virtual void DebugPrint() const;

    std::uint32_t Count() const { return count_; }
    std::uint32_t Capacity() const { return capacity_; }
    std::uint32_t Stride() const { return std::uint32_t(keySize_) + valueSize_ + extraSize_; }
    std::uint32_t KeySize() const { return keySize_; }
    void* ValueOf(void* entry) const { return static_cast<char*>(entry) + keySize_; }

protected:
    char* EntryAt(std::uint32_t index) const { return storage_ + std::size_t(index) * Stride(); }

    char* storage_ = nullptr;
    std::uint32_t capacity_ = 0;
    std::uint32_t count_ = 0;
    std::uint32_t objectSize_ = 0;
    std::uint8_t inPlace_ = 0;
    std::uint8_t keySize_ = 0;
    std::uint8_t valueSize_ = 0;
    std::uint8_t extraSize_ = 0;
};

class UsIntMap : public BaseMap {
public:
    using Key = std::uint32_t;
    using Value = std::uintptr_t;

    UsIntMap(std::uint32_t capacity, bool inPlace);
    UsIntMap(std::uint32_t capacity, std::uint32_t keySize, std::uint32_t valueSize, std::uint32_t extraSize,
             std::uint32_t objectSize, bool inPlace);

    // The byte-pointer forms stay reachable as BaseMap::Add and so on.
    std::int32_t Add(Key key, Value value);  // kFull at once when full
    bool Remove(Key key);
    std::uint32_t RemoveValue(Value value);
    void* Find(Key key) const;
    bool Get(Key key, Value* value) const;
    bool ContainsValue(Value value) const;
    // Key and value of an entry (as Find and GetEntry return it).
    static Key KeyOf(const void* entry);
    static Value ValueOfEntry(const void* entry);

    std::int32_t Compare(const void* key, const void* entryKey) const override;
    void DebugPrint() const override;
    virtual std::uint32_t GetCount() const { return count_; }
    virtual std::uint32_t GetCapacity() const { return capacity_; }
};

}  // namespace Varn::Kiva::Engine::Vfx::Common::Map
