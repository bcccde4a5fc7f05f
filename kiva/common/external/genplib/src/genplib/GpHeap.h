// Heaps of the GENP value objects. Every object and its owned bytes come from the current heap
// of the calling thread: the heap installed by a GpLocalHeap scope on this thread, else the
// program-wide heap when one is set, else the default heap over "DebugSpace". A tree must be
// freed with the heap that built it installed.
#pragma once
#include <cstddef>
#include <cstdint>

class GpHeap {
public:
    // Alignment selectors for alloc: 4, 16, 128 and 4096 bytes.
    enum : std::uint32_t { kAlign4 = 0, kAlign16 = 1, kAlign128 = 2, kAlign4096 = 3 };
    static const std::uint32_t s_alignlen[4];

    virtual ~GpHeap() = default;
    // Null when the heap has no room or align is not a selector.
    virtual void* alloc(std::size_t size, std::uint32_t align) = 0;
    virtual void free(void* p) = 0;  // null does nothing
};

// The heap installed on this thread by a GpLocalHeap, or null.
GpHeap* gpGetLocalHeap();
// The heap new objects come from on this thread (never null).
GpHeap* gpCurrentHeap();
// The program-wide heap used by threads without a local heap; null restores the default heap.
void gpSetGlobalHeap(GpHeap* heap);

// Installs a heap on this thread for the scope's lifetime and restores the previous one. A
// scope that ends while another heap is installed (scopes ended out of order, or the slot
// set behind its back) reports one line with its source position, then restores all the same.
class GpLocalHeap {
public:
    explicit GpLocalHeap(GpHeap* heap);
    ~GpLocalHeap();
    GpLocalHeap(const GpLocalHeap&) = delete;
    GpLocalHeap& operator=(const GpLocalHeap&) = delete;

private:
    GpHeap* heap_;
    GpHeap* previous_;
};

// 272 blocks of 12 bytes for the small objects of the fallback heap. A 288-bit map (nine
// words; bits 272-287 never used) marks the blocks in use; alloc takes the lowest free block
// and gives null when all are taken. Zero at load, so it needs no start-up code. Not locked:
// used under the one-thread rule of the heap that owns it.
class GpSmallBlockPool {
public:
    static constexpr std::size_t kBlockSize = 12;
    static constexpr std::uint32_t kBlocks = 272;
    static constexpr std::uint32_t kMapWords = 9;

    void* alloc();
    // True when p is one of the pool's blocks (its bit is cleared); false for any other
    // pointer, which belongs to the general heap.
    bool free(void* p);
    bool owns(const void* p) const;
    std::uint32_t used() const { return used_; }

    static GpSmallBlockPool& instance();  // the fallback heap's pool

private:
    alignas(16) unsigned char blocks_[kBlocks * kBlockSize] = {};
    std::uint32_t map_[kMapWords] = {};
    std::uint32_t used_ = 0;
};

// Raw blocks with an 16-byte header before each aligned result (the raw block and the size), and
// counts of blocks and bytes. Not locked: one thread at a time.
class GpDefaultHeap : public GpHeap {
public:
    using RawAlloc = void* (*)(std::size_t size);  // null on failure
    using RawFree = void (*)(void* block);

    struct Stats {
        std::uint32_t blocks, peakBlocks;
        std::size_t bytes, peakBytes;
        std::uint32_t allocations;
        std::uint64_t totalBytes;
    };

    // Over DebugSpace: a missing space stops the program, a full one gives null.
    GpDefaultHeap();
    // With a pool, requests of at most 12 bytes at 4-byte alignment take its blocks while it
    // has any; the fallback heap uses the program's pool.
    GpDefaultHeap(RawAlloc rawAlloc, RawFree rawFree, GpSmallBlockPool* pool = nullptr);
    void* alloc(std::size_t size, std::uint32_t align) override;
    void free(void* p) override;
    const Stats& stats() const { return stats_; }

    static GpDefaultHeap& instance();  // the fallback heap, made on first use

private:
    RawAlloc rawAlloc_;
    RawFree rawFree_;
    GpSmallBlockPool* pool_;
    Stats stats_{};
};

// A bump allocator over one range: alloc aligns and advances, free only counts down, and the
// position returns to the start when the last block is freed.
class GpLinearHeap : public GpHeap {
public:
    GpLinearHeap(void* start, std::size_t size);  // borrows the range
    // Takes size bytes from the enclosing heap and returns them when destroyed; check valid().
    GpLinearHeap(std::size_t size, GpHeap* enclosing);
    ~GpLinearHeap() override;
    void* alloc(std::size_t size, std::uint32_t align) override;
    void free(void* p) override;
    bool valid() const { return start_ != nullptr; }
    std::uint32_t blocks() const { return blocks_; }
    std::size_t used() const { return static_cast<std::size_t>(cur_ - start_); }

private:
    unsigned char* start_;
    unsigned char* end_;
    unsigned char* cur_;
    std::uint32_t blocks_ = 0;
    GpHeap* owner_ = nullptr;
};
