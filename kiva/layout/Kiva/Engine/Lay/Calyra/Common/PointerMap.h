// Open-addressing map from non-zero addresses to pointers: one block of keys followed by
// their values, linear probing, growth to twice the slots before two thirds are used and
// backward-shift erase. Key 0 marks an empty slot and cannot be stored. Values are not
// owned. Not locked.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra {
// An address used as a key.
using TLayAddress_ = std::uintptr_t;
}  // namespace Varn::Kiva::Engine::Lay::Calyra

namespace Varn::Kiva::Engine::Lay::Calyra::Common {

class PointerMapBase : public LayoutMemoryObject {
public:
    PointerMapBase();  // reserves 16 slots (none when the memory cannot be had)
    ~PointerMapBase() override;
    PointerMapBase(const PointerMapBase&) = delete;
    PointerMapBase& operator=(const PointerMapBase&) = delete;

    // Home slot of a key: the key over 16, folded to 32 bits, times 0x9E3779B1, masked.
    // A key below 2^36 folds to its low word.
    static std::uint32_t Hash(TLayAddress_ key, std::size_t mask);

    // Stores or replaces; false (map unchanged) for key 0 or when growing fails.
    bool Insert(TLayAddress_ key, void* value);
    // Slot of the key, or GetCapacity() when absent.
    std::size_t Find(TLayAddress_ key) const;
    void* FindValue(TLayAddress_ key) const;  // null when absent
    // Empties a slot and moves later entries of its probe chain back.
    void EraseAt(std::size_t slot);
    bool Erase(TLayAddress_ key);  // false when absent
    // Grows to n slots (a power of two); false for n < 2 or when the block cannot be had,
    // the entries then staying where they are.
    bool Reserve(std::size_t n);
    void Clear();    // keeps the storage
    void Release();  // frees it
    // Drops the storage without freeing it, for storage that is gone already (its layout
    // memory was released).
    void Forget() {
        keys_ = nullptr;
        values_ = nullptr;
        used_ = 0;
        capacity_ = 0;
        mask_ = ~std::size_t(0);
    }

    bool IsValidSlot(std::size_t slot) const { return slot <= mask_ && capacity_ != 0; }
    std::size_t First() const;  // first occupied slot, or End()
    std::size_t Next(std::size_t slot) const;
    std::size_t End() const { return capacity_; }
    TLayAddress_ KeyAt(std::size_t slot) const { return keys_[slot]; }
    void* ValueAt(std::size_t slot) const { return values_[slot]; }
    std::size_t GetUsed() const { return used_; }
    std::size_t GetCapacity() const { return capacity_; }

private:
    void InsertFresh(TLayAddress_ key, void* value);

    TLayAddress_* keys_ = nullptr;
    void** values_ = nullptr;  // behind the keys in the same block
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
    std::size_t mask_ = ~std::size_t(0);
};

template <class V>
class TPointerMap : public PointerMapBase {
public:
    bool Insert(TLayAddress_ key, V* value) { return PointerMapBase::Insert(key, value); }
    V* FindValue(TLayAddress_ key) const { return static_cast<V*>(PointerMapBase::FindValue(key)); }
    V* ValueAt(std::size_t slot) const { return static_cast<V*>(PointerMapBase::ValueAt(slot)); }
};

// Walk over pairs of a container; the walker owns itself and ends with Release.
template <class K, class V>
class TIBinaryIterator {
public:
    virtual ~TIBinaryIterator() = default;
    virtual void Rewind() = 0;  // back to the first pair
    virtual bool Current(K* key, V* value) = 0;  // false at the end
    virtual void Next() = 0;
    virtual bool IsEnd() = 0;
    virtual void Release() = 0;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Common
