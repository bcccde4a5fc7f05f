// The layout memory space: one process-wide small-block allocator over a bound backing
// Memory::Space. Blocks of up to 256 bytes (16-byte header included) come from fixed-size
// pools on 4,096-byte pages; larger blocks go to the backing space. Usage is counted by
// size class and by label. Allocate, Free, AllocateBlock and FreeBlock take a re-entrant
// lock and may run on any thread; Initialize, ReleaseAll, ReleaseUnusedPools, DumpPools and
// the deferred-free switch do not lock and run while no other thread uses the space.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Memory {
class Space;
struct AllocTag;
}  // namespace Varn::Kiva::Engine::Memory

namespace Varn::Kiva::Engine::Lay::Calyra {

constexpr std::uint32_t kLayMemoryHeaderSize = 16;  // {u32 block size with header, u8 label index, reserved}
constexpr int kLayMemorySizeClassCount = 22;
constexpr std::uint32_t kLayMemoryPageSize = 4096;  // a pool page holds elements and their u16 free indices
constexpr int kLayMemoryPoolsPerPoolPage = 64;
constexpr int kLayMemoryLabelCount = 40;
constexpr int kLayMemoryNullLabel = 38;         // "(Null)"
constexpr int kLayMemoryUnavailableLabel = 39;  // "(Unavailable Type)"
constexpr int kLayMemoryHistogramSize = 33;
constexpr std::uint32_t kLayMemoryFlushBatch = 4000;  // deferred frees replayed per FlushDeferredFree

// Block sizes (header included) of the 22 classes, ascending; 256 is the largest pooled size.
extern const std::uint32_t LayMemorySizeClasses[kLayMemorySizeClassCount];
// Class of a block size (header included), or -1 for a large block.
int LayMemorySizeClassOf(std::size_t blockSize);
// Elements in one pool of a class: the most n with n x (stride + 2) <= 4,096, where the
// stride is the class size, raised to a multiple of 8 above 8 bytes so that blocks can hold
// pointers on this build. 0 for a bad class.
std::uint32_t LayMemoryPoolCapacity(int sizeClass);
// Position of a label in the fixed table (exact text); 38 for null, 39 for a text not in it.
int LayMemoryLabelIndex(const char* label);
// Text of a table index; null outside 0..39.
const char* LayMemoryLabelName(int index);

struct LayMemoryCounter {
    std::uint32_t allocations = 0;
    std::uint32_t frees = 0;
    std::uint32_t peakLive = 0;
    std::uint64_t liveBytes = 0;
    std::uint64_t peakBytes = 0;
};

struct LayMemoryClassCounter {
    std::uint32_t classSize = 0;
    std::uint32_t allocations = 0;
    std::uint32_t frees = 0;
    std::uint32_t peakLive = 0;
    std::uint64_t liveBytes = 0;  // in class sizes
    std::uint64_t peakBytes = 0;
};

struct LayMemoryStatistics {
    LayMemoryCounter all;     // every block, header included
    LayMemoryCounter caller;  // Allocate/Free calls, sizes without the header
    LayMemoryCounter pooled;
    LayMemoryCounter large;
    LayMemoryClassCounter classes[kLayMemorySizeClassCount];
    // Index ceil(size / 16) for block sizes 9..512; 8 bytes or less in index 32; above 512 not counted.
    std::uint32_t histogram[kLayMemoryHistogramSize] = {};
    // Frees in deferred mode that found the record array full and were done at once.
    std::uint32_t deferredImmediateFrees = 0;
};

struct LayMemoryPageCounters {
    std::uint32_t pagesAllocated = 0;
    std::uint32_t pagesFreed = 0;
    std::uint32_t peakLivePages = 0;
    std::uint64_t pageBytes = 0;  // 4,096 per live page, whatever its real length
    std::uint64_t peakPageBytes = 0;
};

// One recorded free of deferred mode: the block address (header included), its size, its label.
struct LayMemoryDeferredRecord {
    void* address;
    std::size_t size;
    const char* label;
};

class LayMemorySpace {
public:
    // A block of size + 16 under the tag's label; the address behind its header, or null.
    static void* Allocate(std::size_t size, const Memory::AllocTag& tag);
    // Frees what Allocate returned; null does nothing.
    static void Free(void* address);
    // Raw storage without a header (containers); free it with the same size and label.
    static void* AllocateBlock(std::size_t size, const char* label);
    static void FreeBlock(void* address, std::size_t size, const char* label);

    // Releases everything, then binds the backing space and takes its bookkeeping from it.
    // False (space unbound) for null or when the bookkeeping cannot be had.
    static bool Initialize(Memory::Space* backing, std::uint32_t reservePages);
    // Frees every pool, pool page and the bookkeeping; the backing space stays bound (for
    // the remain check) but gives nothing until Initialize runs again. Large blocks are not
    // tracked and stay where they are.
    static void ReleaseAll();
    // Gives back the pages of empty pools and then the pool pages with no pool in use.
    static void ReleaseUnusedPools();
    // How many times ReleaseAll (or Initialize) has given back pools. A holder of layout
    // memory that outlives the space compares it with the count it saw when it took its
    // blocks: when they differ the blocks are gone and must not be touched.
    static std::uint32_t GetReleaseCount();

    // From now on frees are recorded in records (at most limit of them) instead of done.
    // Frees that find the array full are done at once and counted in deferredImmediateFrees.
    static void BeginDeferredFree(LayMemoryDeferredRecord* records, std::uint32_t limit);
    // Leaves deferred mode and replays up to 4,000 recorded frees, last recorded first. Null
    // while records remain (call again); the array, now forgotten, once none remain (the
    // caller frees it). Null when no array is registered.
    static LayMemoryDeferredRecord* FlushDeferredFree();
    static std::uint32_t GetDeferredFreeCount();

    // Prints every class's pools at level 2.
    static void DumpPools();

    static Memory::Space* GetBackingSpace();
    static LayMemoryStatistics GetStatistics();
    // False for an index outside 0..39 or while no label table exists.
    static bool GetLabelCounter(int index, LayMemoryCounter* out);
    static LayMemoryPageCounters GetPageCounters();
    static int GetPoolCount(int sizeClass);
    static int GetPoolPageCount();
};

struct LayoutMemorySettings {
    std::uint32_t spaceKind = 0;
    std::uint32_t sizeKiB = 0;  // 0: the kind's default
    std::uint8_t reserved = 0;
    std::uint8_t remainCheck = 0;
};

// Releases the space, destroys the previously bound backing space when it was bound as
// owned, binds this one (null unbinds) and initialises over it; Initialize's result.
bool SetLayoutMemoryBackingSpace(Memory::Space* space, bool owned);
Memory::Space* GetLayoutMemoryBackingSpace();
// Creates a backing space of the settings' kind and size, binds it as owned and stores the
// remain-check flag; false when the space cannot be made.
bool CreateLayoutMemoryBackingSpace(const LayoutMemorySettings& settings);
void SetLayoutMemoryRemainCheck(bool on);
bool GetLayoutMemoryRemainCheck();

namespace testing {
// Statistics and the deferred state back to zero; the binding is untouched.
void ResetLayMemoryStatistics();
}  // namespace testing

}  // namespace Varn::Kiva::Engine::Lay::Calyra
