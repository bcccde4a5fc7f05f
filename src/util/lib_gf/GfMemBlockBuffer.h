// A buffer of equal fixed-size blocks handed out from a free list: the most recently freed
// block is handed out first. No locking: the owner guards it (GfMemBlockClassWithMutex).
// Blocks are aligned for any object; the buffer owns their storage and frees it whole.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Gf {

class GfMemBlockBuffer {
public:
    GfMemBlockBuffer(std::size_t blockSize, std::uint32_t count)
        : stride_((blockSize + kAlign - 1) / kAlign * kAlign),
          capacity_(count),
          storage_(new Block[(stride_ / kAlign) * count]) {
        for (std::uint32_t i = count; i > 0; --i) push(blockAt(i - 1));
    }
    GfMemBlockBuffer(const GfMemBlockBuffer&) = delete;
    GfMemBlockBuffer& operator=(const GfMemBlockBuffer&) = delete;

    // A free block, or null when none is left.
    void* allocate() {
        FreeBlock* block = freeHead_;
        if (block == nullptr) return nullptr;
        freeHead_ = block->next;
        --freeCount_;
        return block;
    }
    // False (and nothing changes) for a pointer that is not the start of one of our blocks.
    bool free(void* pointer) {
        if (!contains(pointer)) return false;
        push(pointer);
        return true;
    }
    bool contains(const void* pointer) const {
        const auto* p = static_cast<const unsigned char*>(pointer);
        const auto* base = reinterpret_cast<const unsigned char*>(storage_.get());
        if (p < base || p >= base + stride_ * capacity_) return false;
        return static_cast<std::size_t>(p - base) % stride_ == 0;
    }

    std::uint32_t capacity() const { return capacity_; }
    std::uint32_t freeCount() const { return freeCount_; }
    std::size_t blockSize() const { return stride_; }

private:
    static constexpr std::size_t kAlign = alignof(std::max_align_t);
    struct alignas(std::max_align_t) Block {
        unsigned char bytes[kAlign];
    };
    struct FreeBlock {
        FreeBlock* next;
    };
    void* blockAt(std::uint32_t i) { return reinterpret_cast<unsigned char*>(storage_.get()) + stride_ * i; }
    void push(void* pointer) {
        auto* block = static_cast<FreeBlock*>(pointer);
        block->next = freeHead_;
        freeHead_ = block;
        ++freeCount_;
    }

    std::size_t stride_;
    std::uint32_t capacity_;
    std::unique_ptr<Block[]> storage_;
    FreeBlock* freeHead_ = nullptr;
    std::uint32_t freeCount_ = 0;
};

}  // namespace Gf
