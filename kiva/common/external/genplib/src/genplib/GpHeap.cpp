/*
 * Supplies memory for the value objects through a per-thread choice of heap. A thread-local slot
 * holds the heap of the innermost scope, and lookup falls back to the global heap and then to a
 * default heap made on first use. That default heap serves small requests from a fixed pool and
 * the rest from raw blocks with a hidden header, while the linear heap only advances a position in
 * one range. A block has to go back to the heap that gave it, since each one finds its bookkeeping
 * in its own way.
 */
#include <genplib/GpHeap.h>

#include <cstdint>
#include <cstring>

#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <genplib/GenpLocal.h>
#include <plat/os/Process.h>
#include <plat/os/Tls.h>

namespace Memory = Varn::Kiva::Engine::Memory;

const std::uint32_t GpHeap::s_alignlen[4] = {4, 16, 128, 4096};

namespace {

// One TLS slot for all of this code, taken on first use.
std::uint32_t heapSlot() {
    // The static initialiser runs once even when several threads arrive together, so they all
    // share one slot index.
    static const std::uint32_t slot = [] {
        const std::uint32_t s = plat::os::tlsAlloc();
        if (s == plat::os::kTlsInvalid) plat::os::fatal("[genp] no thread-local slot for the heap");
        return s;
    }();
    return slot;
}

GpHeap* g_globalHeap = nullptr;

void* allocateDebugBlock(std::size_t size) {
    Memory::Space* space = Memory::GetDebugSpace();
    if (space == nullptr) plat::os::fatal("[genp] DebugSpace does not exist");
    return space->Allocate(size, "Kiva.Genp");
}

void freeDebugBlock(void* block) {
    if (Memory::GetDebugSpace() == nullptr) plat::os::fatal("[genp] DebugSpace does not exist");
    Memory::FreeBlock(block);
}

// The default heap's header before each aligned result: raw block, then size.
constexpr std::size_t kHeader = 16;

}  // namespace

GpHeap* gpGetLocalHeap() { return static_cast<GpHeap*>(plat::os::tlsGet(heapSlot())); }

GpHeap* gpCurrentHeap() {
    if (GpHeap* local = gpGetLocalHeap()) return local;
    if (g_globalHeap != nullptr) return g_globalHeap;
    return &GpDefaultHeap::instance();
}

void gpSetGlobalHeap(GpHeap* heap) { g_globalHeap = heap; }

// A null heap hides the outer scope: lookup on this thread then goes on to the global or default
// heap until the scope ends.
GpLocalHeap::GpLocalHeap(GpHeap* heap) : heap_(heap), previous_(gpGetLocalHeap()) { plat::os::tlsSet(heapSlot(), heap); }

GpLocalHeap::~GpLocalHeap() {
    if (gpGetLocalHeap() != heap_) genp_detail::report("[genp] %s(%d): getLocalHeap() == _heap\n", __FILE_NAME__, __LINE__);
    plat::os::tlsSet(heapSlot(), previous_);
}

// ---- small-block pool ----

void* GpSmallBlockPool::alloc() {
    for (std::uint32_t w = 0; w < kMapWords; ++w) {
        const std::uint32_t freeBits = ~map_[w];
        if (freeBits == 0) continue;
        // The lowest clear bit is the lowest free block. If word 0 is full and word 1 is 0x7, the
        // bit is 3, n is 35 and the block starts at byte 420.
        const std::uint32_t n = w * 32 + std::uint32_t(__builtin_ctz(freeBits));
        // The last word's bits 16-31 lie past the blocks.
        if (n >= kBlocks) return nullptr;
        map_[w] |= 1u << (n % 32);
        ++used_;
        return blocks_ + std::size_t(n) * kBlockSize;
    }
    return nullptr;
}

// Compared as integers because p may point into an unrelated allocation.
bool GpSmallBlockPool::owns(const void* p) const {
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const auto begin = reinterpret_cast<std::uintptr_t>(blocks_);
    return at >= begin && at < begin + sizeof blocks_;
}

bool GpSmallBlockPool::free(void* p) {
    if (!owns(p)) return false;
    const std::size_t offset = std::size_t(static_cast<unsigned char*>(p) - blocks_);
    // A pointer into the middle of a block stops the program here, and a block that is already
    // free stops it at the next assertion.
    GP_ASSERT(offset % kBlockSize == 0);
    const std::uint32_t n = std::uint32_t(offset / kBlockSize);
    GP_ASSERT((map_[n / 32] & (1u << (n % 32))) != 0);
    map_[n / 32] &= ~(1u << (n % 32));
    --used_;
    return true;
}

GpSmallBlockPool& GpSmallBlockPool::instance() {
    // Constant-initialised: all zero from load.
    static constinit GpSmallBlockPool pool;
    return pool;
}

// ---- default heap ----

GpDefaultHeap::GpDefaultHeap() : GpDefaultHeap(allocateDebugBlock, freeDebugBlock) {}

GpDefaultHeap::GpDefaultHeap(RawAlloc rawAlloc, RawFree rawFree, GpSmallBlockPool* pool)
    : rawAlloc_(rawAlloc), rawFree_(rawFree), pool_(pool) {}

void* GpDefaultHeap::alloc(std::size_t size, std::uint32_t align) {
    if (align > kAlign4096) return nullptr;
    // Blocks 12 bytes apart are only 4-byte aligned, so stricter requests skip the pool. Pool
    // blocks are not counted in stats_, and a full pool falls through to a raw block.
    if (pool_ != nullptr && align == kAlign4 && size <= GpSmallBlockPool::kBlockSize)
        if (void* block = pool_->alloc()) return block;
    const std::size_t alignment = s_alignlen[align];
    // Keeps the sum below from overflowing.
    if (size > SIZE_MAX / 2) return nullptr;
    void* raw = rawAlloc_(size + alignment + kHeader);
    if (raw == nullptr) {
        genp_detail::report("[genp] no memory for %zu bytes\n", size);
        return nullptr;
    }
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(raw) + kHeader;
    // With raw at 0x1008 and alignment 16, base is 0x1018 and the result 0x1020. Starting from
    // base leaves at least kHeader bytes before the result, and memcpy is used because a 4-byte
    // aligned result may leave the header misaligned for a pointer.
    auto* result = reinterpret_cast<unsigned char*>((base + alignment - 1) & ~(std::uintptr_t(alignment) - 1));
    std::memcpy(result - kHeader, &raw, sizeof raw);
    std::memcpy(result - kHeader + sizeof raw, &size, sizeof size);
    ++stats_.blocks;
    stats_.bytes += size;
    ++stats_.allocations;
    stats_.totalBytes += size;
    if (stats_.blocks > stats_.peakBlocks) stats_.peakBlocks = stats_.blocks;
    if (stats_.bytes > stats_.peakBytes) stats_.peakBytes = stats_.bytes;
    return result;
}

void GpDefaultHeap::free(void* p) {
    if (p == nullptr) return;
    // The pool has to be asked first: its blocks carry no header, so the bytes before one belong
    // to its neighbour.
    if (pool_ != nullptr && pool_->free(p)) return;
    auto* data = static_cast<unsigned char*>(p);
    void* raw;
    std::size_t size;
    std::memcpy(&raw, data - kHeader, sizeof raw);
    std::memcpy(&size, data - kHeader + sizeof raw, sizeof size);
    GP_ASSERT(stats_.blocks > 0);
    --stats_.blocks;
    stats_.bytes -= size;
    rawFree_(raw);
}

GpDefaultHeap& GpDefaultHeap::instance() {
    static GpDefaultHeap heap(allocateDebugBlock, freeDebugBlock, &GpSmallBlockPool::instance());
    return heap;
}

// ---- linear heap ----

GpLinearHeap::GpLinearHeap(void* start, std::size_t size)
    : start_(static_cast<unsigned char*>(start)), end_(start_ + size), cur_(start_) {}

GpLinearHeap::GpLinearHeap(std::size_t size, GpHeap* enclosing) : start_(nullptr), end_(nullptr), cur_(nullptr) {
    GP_ASSERT(enclosing);
    start_ = static_cast<unsigned char*>(enclosing->alloc(size, kAlign16));
    // owner_ stays null on failure, so the destructor returns nothing and alloc gives null.
    if (start_ == nullptr) return;
    end_ = start_ + size;
    cur_ = start_;
    owner_ = enclosing;
}

GpLinearHeap::~GpLinearHeap() {
    // The whole range goes back whatever the block count, so the enclosing heap must outlive this
    // one.
    if (owner_ != nullptr) owner_->free(start_);
}

void* GpLinearHeap::alloc(std::size_t size, std::uint32_t align) {
    if (start_ == nullptr || align > kAlign4096) return nullptr;
    const std::uintptr_t alignment = s_alignlen[align];
    // Rounds up to the alignment: position 0x2005 at 16 becomes 0x2010, and 8 bytes then move it
    // to 0x2018.
    const std::uintptr_t pos = (reinterpret_cast<std::uintptr_t>(cur_) + alignment - 1) & ~(alignment - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(end_);
    // Subtracting avoids overflow in pos + size. With 16 bytes left, a request for 15 succeeds and
    // one for 16 is refused.
    if (pos > end || size >= end - pos) return nullptr;  // the new position stays below the end
    cur_ = reinterpret_cast<unsigned char*>(pos + size);
    ++blocks_;
    return reinterpret_cast<void*>(pos);
}

void GpLinearHeap::free(void* p) {
    if (p == nullptr) return;
    GP_ASSERT(blocks_ > 0);
    // Only the count matters, not which block p is, so blocks may be freed in any order. After the
    // last one the range is handed out again from its start.
    if (--blocks_ == 0) cur_ = start_;
}
