// A run of count equal elements of a size fixed at construction, in storage either owned
// (allocated here, freed by the destructor) or lent by the caller (never freed here). The
// element size is kept rounded up to a multiple of 4 in the low 28 bits of the size word;
// bit 31 of that word marks lent storage. Not locked: the owner guards it.
#pragma once
#include <plat/os/Process.h>

#include <cstddef>
#include <cstdint>
#include <new>

namespace Gf {

class GfFlexArray {
public:
    static constexpr std::uint32_t kSizeMask = 0x0ffffffcu;
    static constexpr std::uint32_t kExternalBit = 0x80000000u;
    // The largest element size whose rounding still fits the 28 size bits.
    static constexpr std::size_t kMaxElementSize = kSizeMask;

    // Owned storage for count elements.
    GfFlexArray(std::size_t elementSize, std::uint32_t count) : count_(count), sizeWord_(roundedSize(elementSize)) {
        data_ = static_cast<unsigned char*>(::operator new(byteSize()));
        end_ = data_ + byteSize();
    }
    // Lent storage: its byte size must be exactly the rounded element size times count,
    // anything else stops the program (the array would reach past it or leave it half used).
    GfFlexArray(std::size_t elementSize, std::uint32_t count, void* storage, std::size_t storageBytes)
        : count_(count), sizeWord_(roundedSize(elementSize) | kExternalBit) {
        if (storage == nullptr || storageBytes != byteSize())
            plat::os::fatal("GfFlexArray: lent storage of %zu bytes for %u elements of %u bytes", storageBytes,
                            unsigned(count), unsigned(elementSize_()));
        data_ = static_cast<unsigned char*>(storage);
        end_ = data_ + byteSize();
    }
    GfFlexArray(const GfFlexArray&) = delete;
    GfFlexArray& operator=(const GfFlexArray&) = delete;
    virtual ~GfFlexArray() {
        if (!external()) ::operator delete(data_);
    }

    std::uint32_t count() const { return count_; }
    std::uint32_t sizeWord() const { return sizeWord_; }
    // The rounded element size: the distance between two elements.
    std::uint32_t elementSize() const { return elementSize_(); }
    bool external() const { return (sizeWord_ & kExternalBit) != 0; }
    std::size_t byteSize() const { return std::size_t(elementSize_()) * count_; }
    void* data() const { return data_; }
    void* end() const { return end_; }
    // Element i; an index at or past count stops the program.
    void* at(std::uint32_t i) const {
        if (i >= count_) plat::os::fatal("GfFlexArray: element %u outside %u", unsigned(i), unsigned(count_));
        return data_ + std::size_t(elementSize_()) * i;
    }
    // Whether pointer lies inside the elements (not necessarily at an element's start).
    bool contains(const void* pointer) const {
        const auto* p = static_cast<const unsigned char*>(pointer);
        return p >= data_ && p < end_;
    }

private:
    // A size too large for the 28 bits would be cut to a smaller stride than the caller's
    // elements: stop rather than hand out overlapping elements.
    static std::uint32_t roundedSize(std::size_t elementSize) {
        if (elementSize > kMaxElementSize)
            plat::os::fatal("GfFlexArray: element size %zu does not fit 28 bits", elementSize);
        return std::uint32_t(elementSize + 3) & kSizeMask;
    }
    std::uint32_t elementSize_() const { return sizeWord_ & kSizeMask; }

    std::uint32_t count_;
    std::uint32_t sizeWord_;
    unsigned char* data_ = nullptr;
    unsigned char* end_ = nullptr;
};

}  // namespace Gf
