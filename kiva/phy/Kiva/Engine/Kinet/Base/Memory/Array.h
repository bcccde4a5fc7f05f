// The library's growable array of plain records, its storage from the physics allocator.
// An insertion that needs room grows the capacity to the larger of the needed size and 1.5
// times the capacity, raised to a multiple of 4 elements. Growth that the allocator refuses
// leaves the array as it was and answers false. Storage beyond the elements starts zeroed.
// Elements must be trivially copyable.
#pragma once
#include <cstddef>
#include <cstring>
#include <type_traits>

#include <Kiva/Engine/Kinet/Context.h>

namespace Varn::Kiva::Engine::Kinet::Base::Memory {

template <class T>
class Array {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    Array() = default;
    ~Array() { Release(); }
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;

    std::size_t Size() const { return size_; }
    std::size_t Capacity() const { return capacity_; }
    bool Empty() const { return size_ == 0; }
    T* Data() { return data_; }
    const T* Data() const { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }

    // Exactly n elements of room (never shrinks).
    bool Reserve(std::size_t n) {
        if (n <= capacity_) return true;
        if (n > std::size_t(-1) / 2 / sizeof(T)) return false;
        T* fresh = static_cast<T*>(::Varn::Kiva::Engine::Kinet::AllocateAligned(alignof(T) < 16 ? 16 : alignof(T),
                                                                                 n * sizeof(T)));
        if (!fresh) return false;
        // Zeroed past the copied elements: the memory report reads the tail of the reserved range.
        std::memset(static_cast<void*>(fresh), 0, n * sizeof(T));
        if (size_) std::memcpy(static_cast<void*>(fresh), data_, size_ * sizeof(T));
        ::Varn::Kiva::Engine::Kinet::Free(data_);
        data_ = fresh;
        capacity_ = n;
        return true;
    }
    // Room for n elements by the growth rule.
    bool Grow(std::size_t n) {
        if (n <= capacity_) return true;
        std::size_t wanted = capacity_ + capacity_ / 2;
        if (wanted < n) wanted = n;
        wanted = (wanted + 3) & ~std::size_t(3);
        return Reserve(wanted);
    }
    // New elements are copies of fill.
    bool Resize(std::size_t n, const T& fill = T()) {
        if (!Grow(n)) return false;
        for (std::size_t i = size_; i < n; ++i) data_[i] = fill;
        size_ = n;
        return true;
    }
    // New elements are all zero bytes (as copies of a zeroed fill would be).
    bool ResizeZeroed(std::size_t n) {
        if (!Grow(n)) return false;
        if (n > size_) std::memset(static_cast<void*>(data_ + size_), 0, (n - size_) * sizeof(T));
        size_ = n;
        return true;
    }
    // Becomes a copy of the n elements at from (which must not lie in this array).
    bool Assign(const T* from, std::size_t n) {
        if (!Grow(n)) return false;
        if (n) std::memcpy(static_cast<void*>(data_), from, n * sizeof(T));
        size_ = n;
        return true;
    }
    bool PushBack(const T& value) {
        if (!Grow(size_ + 1)) return false;
        data_[size_++] = value;
        return true;
    }
    // Removes element i, the rest keep their order.
    void EraseOrdered(std::size_t i) {
        if (i >= size_) return;
        std::memmove(static_cast<void*>(data_ + i), data_ + i + 1, (size_ - i - 1) * sizeof(T));
        --size_;
    }
    void PopBack() {
        if (size_) --size_;
    }
    void Clear() { size_ = 0; }
    // Gives the storage back.
    void Release() {
        ::Varn::Kiva::Engine::Kinet::Free(data_);
        data_ = nullptr;
        size_ = capacity_ = 0;
    }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace Varn::Kiva::Engine::Kinet::Base::Memory
