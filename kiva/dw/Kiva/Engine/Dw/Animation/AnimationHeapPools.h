// Pool kinds that own one process-wide UnitHeap each: the kind's singleton, its list of
// pools (newest first, through the pools' next field) and its allocation tag, filled on the
// first GetInstance. The animation set-up makes seven such pools among its curve heaps and
// its shutdown destroys them again; nothing allocates from them, so their block sizes stay
// plain numbers. GetInstance and DestroyInstance run only in that set-up and shutdown (or
// at exit), one after another, so the kinds take no lock of their own.
#pragma once
#include <Kiva/Engine/Dw/Animation/UnitHeap.h>
#include <Kiva/Engine/Memory/AllocTag.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Animation {

class UnitHeapKind {
public:
    constexpr UnitHeapKind(std::uint32_t blockSize, std::uint16_t blocksPerChunk)
        : blockSize_(blockSize), blocksPerChunk_(blocksPerChunk) {}
    // At exit: destroys a pool that is still set, and forgets it.
    ~UnitHeapKind();
    UnitHeapKind(const UnitHeapKind&) = delete;
    UnitHeapKind& operator=(const UnitHeapKind&) = delete;

    // The kind's pool, made from the current space when there is none; null (with the
    // space's allocation-failure report) when its object cannot be had; a later call tries
    // again.
    UnitHeap* GetInstance();
    // Unlinks the pool from the kind's list, destroys it with its chunks, frees its object and
    // clears the singleton; nothing when there is none.
    void DestroyInstance();

    UnitHeap* GetSingleton() const { return singleton_; }
    UnitHeap* GetListHead() const { return head_; }
    bool HasTag() const { return tagFilled_; }
    const ::Varn::Kiva::Engine::Memory::AllocTag& GetTag() const { return tag_; }
    std::uint32_t GetBlockSize() const { return blockSize_; }
    std::uint16_t GetBlocksPerChunk() const { return blocksPerChunk_; }

private:
    void Destroy(UnitHeap* heap);

    std::uint32_t blockSize_;
    std::uint16_t blocksPerChunk_;
    bool tagFilled_ = false;
    ::Varn::Kiva::Engine::Memory::AllocTag tag_{};
    UnitHeap* singleton_ = nullptr;
    UnitHeap* head_ = nullptr;
};

// The seven kinds, numbered 1 to 7 in set-up order, with their block sizes and blocks per
// chunk (sizes of 32-bit objects no code here makes).
inline constexpr std::uint32_t kAnimationHeapKindCount = 7;
inline constexpr std::uint32_t kAnimationHeapBlockSizes[kAnimationHeapKindCount] = {296, 28, 28, 88, 24, 20, 40};
inline constexpr std::uint16_t kAnimationHeapBlocksPerChunk[kAnimationHeapKindCount] = {10, 1, 1, 1, 1, 1, 10};
// Kind 1 to 7; null outside.
UnitHeapKind* AnimationHeapKind(std::uint32_t kind);

}  // namespace Varn::Kiva::Engine::Dw::Animation
