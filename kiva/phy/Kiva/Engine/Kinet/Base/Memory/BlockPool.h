// The physics block pool: chunks of 32 elements of 3,104 bytes, one used bit per element.
// A pool may live in an element of a parent pool and may have a chained pool of its own;
// holders share it by reference count. Also the chained proxy tables of the scene's actors.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Kinet::Base::Memory {

class BlockPool {
public:
    static constexpr std::size_t kElementSize = 3104;
    static constexpr std::uint32_t kElementsPerChunk = 32;
    static constexpr std::size_t kChunkSize = kElementSize * kElementsPerChunk;  // 99,328

    struct ChunkEntry {
        std::uint8_t* base = nullptr;
        std::uint32_t usedBits = 0;
    };

    BlockPool() = default;
    ~BlockPool() { reset(); }
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // A pool placed in an element of parent (its reference count 1); null when the parent
    // has no room.
    static BlockPool* createIn(BlockPool* parent);

    // The lowest free element, a new chunk when every one is used; null when memory cannot
    // be had.
    void* allocateElement();
    // Clears p's used bit and counts it free; a pointer outside the chunks, not at an element
    // start or already free changes nothing.
    void freeElement(void* p);
    std::int32_t chunkCount() const { return std::int32_t(chunks_.size()); }
    std::int32_t freeCount() const { return freeCount_; }
    // Frees every chunk.
    void reset();

    void setChained(BlockPool* pool) { chained_ = pool; }
    BlockPool* chained() const { return chained_; }
    void addRef() { ++refCount_; }
    std::int32_t refCount() const { return refCount_; }

    // Releases the chained pool first, resets pool and gives its element back to its parent
    // (a pool without a parent is only reset).
    static void release(BlockPool* pool);
    // Under the library lock when threading is on: one reference less, released at 0; the
    // holder is cleared either way. A null holder or pool does nothing.
    static void unref(BlockPool** holder);

private:
    std::vector<ChunkEntry> chunks_;
    std::int32_t freeCount_ = 0;
    std::int32_t refCount_ = 0;
    BlockPool* chained_ = nullptr;
    BlockPool* parent_ = nullptr;
};

// The actor proxies' tables: 64 entries of 48 bytes each, chained.
struct ProxyTable {
    static constexpr std::int32_t kEntries = 64;
    static constexpr std::size_t kEntrySize = 48;
    ProxyTable* next = nullptr;
    std::uint8_t entries[kEntries][kEntrySize] = {};
};
// Entry n of the chain starting at first; null for a negative n or past the chain's end.
void* elementAt(ProxyTable* first, std::int32_t n);

}  // namespace Varn::Kiva::Engine::Kinet::Base::Memory
