/*
 * Hands out fixed-size elements from 32-element chunks, one mask bit per element, with freeCount_
 * equal to the clear bits over all chunks. A pool made by createIn lives inside an element of its
 * parent, so release tears it down first and gives that element back last. Of these functions only
 * unref takes the library lock.
 */
#include <Kiva/Engine/Kinet/Base/Memory/BlockPool.h>
#include <Kiva/Engine/Kinet/Base/Threading/Lock.h>
#include <Kiva/Engine/Kinet/Context.h>

#include <new>

namespace Varn::Kiva::Engine::Kinet::Base::Memory {

static_assert(sizeof(BlockPool) <= BlockPool::kElementSize, "a pool lives in one element");

BlockPool* BlockPool::createIn(BlockPool* parent) {
    void* element = parent ? parent->allocateElement() : nullptr;
    if (!element) return nullptr;
    BlockPool* pool = new (element) BlockPool();
    pool->parent_ = parent;
    pool->refCount_ = 1;
    return pool;
}

void* BlockPool::allocateElement() {
    for (ChunkEntry& chunk : chunks_) {
        if (chunk.usedBits == 0xffffffffu) continue;
        // The search ends because full masks were skipped above. With usedBits 0x0000000b it stops
        // at i = 2, so the element starts 6,208 bytes into the chunk.
        std::uint32_t i = 0;
        while (chunk.usedBits & (1u << i)) ++i;
        chunk.usedBits |= 1u << i;
        --freeCount_;
        return chunk.base + i * kElementSize;
    }
    auto* base = static_cast<std::uint8_t*>(Kinet::AllocateAligned(16, kChunkSize));
    if (!base) return nullptr;
    // Bit 0 starts out set because the chunk's first element is the one returned; the other 31
    // count as free.
    chunks_.push_back(ChunkEntry{base, 1u});
    freeCount_ += std::int32_t(kElementsPerChunk) - 1;
    return base;
}

void BlockPool::freeElement(void* p) {
    const auto* at = static_cast<const std::uint8_t*>(p);
    for (ChunkEntry& chunk : chunks_) {
        if (!at || at < chunk.base || at >= chunk.base + kChunkSize) continue;
        const std::size_t offset = std::size_t(at - chunk.base);
        const std::uint32_t bit = 1u << (offset / kElementSize);
        if (offset % kElementSize != 0 || !(chunk.usedBits & bit)) return;
        chunk.usedBits &= ~bit;
        ++freeCount_;
        return;
    }
}

void BlockPool::reset() {
    for (ChunkEntry& chunk : chunks_) Kinet::Free(chunk.base);
    chunks_.clear();
    freeCount_ = 0;
}

void BlockPool::release(BlockPool* pool) {
    if (!pool) return;
    if (BlockPool* chained = pool->chained_) {
        pool->chained_ = nullptr;
        release(chained);
    }
    pool->reset();
    // The parent is read before the destructor runs, because the pool's own fields lie in the
    // element being returned.
    if (BlockPool* parent = pool->parent_) {
        pool->~BlockPool();
        parent->freeElement(pool);
    }
}

void BlockPool::unref(BlockPool** holder) {
    if (!holder || !*holder) return;
    Threading::ScopedLock lock(Threading::GetLibraryLock());
    BlockPool* pool = *holder;
    if (--pool->refCount_ <= 0) release(pool);
    *holder = nullptr;
}

// Entry 130 is two tables on, since 130 / 64 = 2, at place 130 % 64 = 2.
void* elementAt(ProxyTable* first, std::int32_t n) {
    if (n < 0) return nullptr;
    ProxyTable* table = first;
    for (std::int32_t i = n / ProxyTable::kEntries; table && i > 0; --i) table = table->next;
    return table ? table->entries[n % ProxyTable::kEntries] : nullptr;
}

}  // namespace Varn::Kiva::Engine::Kinet::Base::Memory
