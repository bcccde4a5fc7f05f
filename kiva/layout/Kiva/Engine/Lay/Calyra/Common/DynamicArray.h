// Growable arrays of the layout library. TDynamicArray keeps trivially copyable elements
// contiguously in storage from its allocator; it grows to the larger of twice its capacity
// and the requested count and never shrinks except by Reset. TDynamicPointerArray holds
// pointers it does not own. TInplaceArray works in a buffer of its own and never grows.
// Removal moves the last element into the gap. None of them lock.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Varn::Kiva::Engine::Lay::Calyra::Common {

// Process-wide figures of the default array allocator.
struct LayDynamicArrayStatistics {
    std::uint64_t bytesHeld = 0;
    std::uint32_t liveBlocks = 0;
    std::uint32_t allocations = 0;
    std::uint32_t frees = 0;
};
LayDynamicArrayStatistics GetLayDynamicArrayStatistics();

// Raw blocks (no header) from the layout memory under "Kiva.Lay.Common.DArray".
struct DefaultDynamicArrayAllocatorMalloc {
    static void* Allocate(std::size_t bytes);  // null on failure
    static void Free(void* block, std::size_t bytes);
};

template <class T, class Allocator = DefaultDynamicArrayAllocatorMalloc>
class TDynamicArray : public LayoutMemoryObject {
    static_assert(std::is_trivially_copyable_v<T>, "elements are moved by copying their bytes");

public:
    TDynamicArray() = default;
    ~TDynamicArray() override { Reset(); }
    TDynamicArray(const TDynamicArray&) = delete;
    TDynamicArray& operator=(const TDynamicArray&) = delete;

    // Sets the count to n, growing owned storage when n passes the capacity (contents up to
    // min(n, count) kept). With keepCount only the storage grows. False, unchanged, when the
    // storage is not owned or cannot be had.
    bool Resize(std::size_t n, bool keepCount = false) {
        if (n == count_) return true;
        if (n == 0) {
            count_ = 0;
            return true;
        }
        if (n > capacity_) {
            if (!ownsStorage_) return false;
            const std::size_t newCapacity = n > 2 * capacity_ ? n : 2 * capacity_;
            T* storage = static_cast<T*>(Allocator::Allocate(newCapacity * sizeof(T)));
            if (!storage) return false;
            if (data_) {
                std::memcpy(static_cast<void*>(storage), data_, (n < count_ ? n : count_) * sizeof(T));
                Allocator::Free(data_, capacity_ * sizeof(T));
            }
            data_ = storage;
            capacity_ = newCapacity;
        }
        if (!keepCount) count_ = n;
        return true;
    }
    bool PushBack(const T& value) {
        const T copy = value;  // value may live in the storage that moves
        if (!Resize(count_ + 1)) return false;
        data_[count_ - 1] = copy;
        return true;
    }
    // Appends k uninitialised elements; the first of them, or null when the array cannot grow.
    T* ReserveAppend(std::size_t k) {
        const std::size_t first = count_;
        if (k == 0 || !Resize(count_ + k)) return nullptr;
        return data_ + first;
    }
    // Replaces element index by the last one; order is not kept.
    void RemoveSwap(std::size_t index) {
        if (count_ == 0 || index >= count_) return;
        data_[index] = data_[count_ - 1];
        --count_;
    }
    // Count 0; owned storage is freed.
    void Reset() {
        if (ownsStorage_ && data_) {
            Allocator::Free(data_, capacity_ * sizeof(T));
            data_ = nullptr;
            capacity_ = 0;
        }
        count_ = 0;
    }
    // Index of the first element equal to value, or -1.
    std::ptrdiff_t Find(const T& value) const {
        for (std::size_t i = 0; i < count_; ++i)
            if (data_[i] == value) return std::ptrdiff_t(i);
        return -1;
    }
    bool Contains(const T& value) const { return Find(value) >= 0; }

    T& operator[](std::size_t index) { return data_[index]; }
    const T& operator[](std::size_t index) const { return data_[index]; }
    std::size_t GetCount() const { return count_; }
    std::size_t GetCapacity() const { return capacity_; }
    bool IsEmpty() const { return count_ == 0; }
    bool OwnsStorage() const { return ownsStorage_; }
    // Drops owned storage without freeing it: for storage known to be gone already (its
    // layout memory was released).
    void Forget() {
        if (!ownsStorage_) return;
        data_ = nullptr;
        count_ = 0;
        capacity_ = 0;
    }
    T* GetData() { return data_; }
    const T* GetData() const { return data_; }
    T* begin() { return data_; }
    T* end() { return data_ + count_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + count_; }

protected:
    // Over a caller's buffer of capacity elements, which the array never frees or outgrows.
    TDynamicArray(T* buffer, std::size_t capacity) : data_(buffer), capacity_(capacity), ownsStorage_(false) {}

private:
    T* data_ = nullptr;
    std::size_t count_ = 0;
    std::size_t capacity_ = 0;
    bool ownsStorage_ = true;
};

template <class T>
class TDynamicPointerArray : public TDynamicArray<T*> {};

template <class T, std::size_t N>
class TInplaceArray : public TDynamicArray<T> {
public:
    TInplaceArray() : TDynamicArray<T>(buffer_, N) {}

private:
    T buffer_[N];
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Common
