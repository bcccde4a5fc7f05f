/*
 * Serves sound objects from pools of fixed-size blocks and publishes one service object that owns
 * these pools and a debug SyncHeap. The size of an object selects its pool, both when it is
 * allocated and when it is freed, and each pool chains its free blocks through their own first
 * word. setSoundHeap and setDebugHeap must run before the first getGameHeapService, which creates
 * the service from those two heaps. The constructor then fills the global pointers that the other
 * accessors read.
 */
#include <Kiva/Engine/Memory/Spaces.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/GameHeapService.h>
#include <util/lib_sys/GlobalNew.h>
#include <util/lib_sys/LockedHeap.h>

#include <atomic>

namespace vireo {
namespace {

LockedHeap* gDebugHeap = nullptr;
LockedHeap* gSoundHeap = nullptr;
std::atomic<GameHeapService*> gService{nullptr};
// This and gDebugSyncHeap point at members of the service, so they are valid only as long as it
// lives.
std::atomic<SoundObjectPools*> gPools{nullptr};
std::atomic<SyncHeap*> gDebugSyncHeap{nullptr};

// A local static is built on first use, so the lock is ready even for a caller that runs during
// static initialization.
plat::os::CriticalSection& creationLock() {
    static plat::os::CriticalSection lock;
    return lock;
}

void checkPool(int pool) {
    if (pool < 0 || pool >= SoundObjectPools::kPoolCount)
        plat::os::fatal("SoundObjectPools: no pool %d", pool);
}

}  // namespace

// Blocks still in use go with their chunks, so no sound object may outlive the pools.
SoundObjectPools::~SoundObjectPools() {
    for (Pool& pool : pools_) {
        for (void** chunk = pool.chunks; chunk != pool.chunksEnd; ++chunk) ::operator delete(*chunk);
        delete[] pool.chunks;
    }
}

void SoundObjectPools::setUp() {
    for (int i = 0; i < kPoolCount; ++i) {
        Pool& pool = pools_[i];
        if (pool.chunks) plat::os::fatal("SoundObjectPools: set up twice");
        pool.blockSize = kShapes[i].blockSize;
        pool.capacity = kShapes[i].chunkTableCapacity;
        // The chunk table never grows; addChunk stops the program once it is full.
        pool.chunks = new void*[pool.capacity];
        pool.chunksEnd = pool.chunks;
        addChunk(pool, kShapes[i].firstChunkBlocks);
    }
}

// Puts the new blocks in front of the free list. Three blocks of 32 bytes link offset 0 to 32, 32
// to 64, and 64 to the old head. Once the pool is in use, the caller must hold its lock.
void SoundObjectPools::addChunk(Pool& pool, std::uint32_t blocks) {
    if (blocks == 0) plat::os::fatal("SoundObjectPools: empty chunk");
    if (static_cast<std::uint32_t>(pool.chunksEnd - pool.chunks) >= pool.capacity)
        plat::os::fatal("SoundObjectPools: chunk table of the %u-byte pool is full", pool.blockSize);
    auto* chunk = static_cast<unsigned char*>(allocateFromSpace(std::size_t{blocks} * pool.blockSize,
                                                                Varn::Kiva::Engine::Memory::GetDefaultSpace(),
                                                                "Vireo.Sound.SObj"));
    if (!chunk) plat::os::fatal("SoundObjectPools: a chunk of %u blocks could not be had", blocks);
    *pool.chunksEnd++ = chunk;
    for (std::uint32_t i = 0; i + 1 < blocks; ++i)
        *reinterpret_cast<void**>(chunk + std::size_t{i} * pool.blockSize) =
            chunk + std::size_t{i + 1} * pool.blockSize;
    *reinterpret_cast<void**>(chunk + std::size_t{blocks - 1} * pool.blockSize) = pool.freeHead;
    pool.freeHead = chunk;
}

// Takes the first pool that fits, which is the tightest one only while kShapes lists block sizes
// in ascending order. Size 0 goes to pool 0; a size above all shapes gives -1.
int SoundObjectPools::poolFor(std::uint32_t size) {
    for (int i = 0; i < kPoolCount; ++i) {
        if (size <= kShapes[i].blockSize) return i;
    }
    return -1;
}

void* SoundObjectPools::allocate(int index) {
    checkPool(index);
    Pool& pool = pools_[index];
    const std::uint32_t capacity = kShapes[index].firstChunkBlocks;
    void* block = nullptr;
    std::uint32_t used = 0;
    bool warn = false;
    {
        plat::os::ScopedCriticalSection guard(pool.lock);
        if (!pool.chunks) plat::os::fatal("SoundObjectPools: used before set-up");
        // With a first chunk of 100 blocks, 80 in use gives 400 > 400, which is false; the 81st
        // gives 405 > 400 and warns. The 64-bit products cannot overflow.
        used = ++pool.used;
        // Once past 80 % of the first chunk, so that the log shows it before the pool grows.
        warn = !pool.warned && std::uint64_t(used) * 5 > std::uint64_t(capacity) * 4;
        if (warn) pool.warned = true;
        // Each further chunk has as many blocks as the first. addChunk returns only with blocks
        // added, so freeHead is not null below.
        if (!pool.freeHead) addChunk(pool, capacity);
        block = pool.freeHead;
        // The link must be read before the block is handed out, as the caller's data will
        // overwrite it.
        pool.freeHead = *static_cast<void**>(block);
    }
    // Printed after the lock is released, so other threads need not wait for the log.
    if (warn)
        debugPrintf("[Vireo.Sound.SObj] %u of %u blocks of %u bytes in use\n", used, capacity, kShapes[index].blockSize);
    return block;
}

// index must name the pool the block came from; otherwise a block of the wrong size enters the
// list. The block freed last is handed out first.
void SoundObjectPools::free(int index, void* block) {
    checkPool(index);
    if (!block) return;
    Pool& pool = pools_[index];
    plat::os::ScopedCriticalSection guard(pool.lock);
    *static_cast<void**>(block) = pool.freeHead;
    pool.freeHead = block;
    --pool.used;
}

std::uint32_t SoundObjectPools::chunkCount(int index) const {
    checkPool(index);
    return static_cast<std::uint32_t>(pools_[index].chunksEnd - pools_[index].chunks);
}

// Walks the whole list under the lock, so the cost grows with the number of free blocks.
std::uint32_t SoundObjectPools::freeBlockCount(int index) {
    checkPool(index);
    Pool& pool = pools_[index];
    plat::os::ScopedCriticalSection guard(pool.lock);
    std::uint32_t count = 0;
    for (void* block = pool.freeHead; block; block = *static_cast<void**>(block)) ++count;
    return count;
}

GameHeapService::GameHeapService() : soundHeap_(gSoundHeap), debugHeap_(gDebugHeap) {
    if (!gSoundHeap || !gDebugHeap)
        plat::os::fatal("GameHeapService: the sound and debug heaps must be set first");
    if (gService.load() || gPools.load() || gDebugSyncHeap.load())
        plat::os::fatal("GameHeapService: a second service");
    // Comes before the stores below, because getGameHeapService reads gService without a lock and
    // another thread may use the pools at once.
    pools_.setUp();
    gService.store(this);
    gPools.store(&pools_);
    gDebugSyncHeap.store(&debugHeap_);
}

GameHeapService::~GameHeapService() {
    GameHeapService* self = this;
    // Clears gService only if it still names this object; destroyGameHeapService has already
    // emptied it before the delete.
    gService.compare_exchange_strong(self, nullptr);
    gPools.store(nullptr);
    gDebugSyncHeap.store(nullptr);
}

// Gives null for a size no pool holds, whereas freeSoundObject stops the program for such a size.
void* GameHeapService::allocateSoundObject(std::uint32_t size) {
    int pool = SoundObjectPools::poolFor(size);
    return pool < 0 ? nullptr : pools_.allocate(pool);
}

void GameHeapService::freeSoundObject(void* block, std::uint32_t size) {
    if (!block) return;
    int pool = SoundObjectPools::poolFor(size);
    if (pool < 0) plat::os::fatal("GameHeapService: no pool holds %u-byte sound objects", size);
    // master_ is taken before the pool's own lock, and this order must be kept.
    plat::os::ScopedCriticalSection guard(master_);
    pools_.free(pool, block);
}

void setDebugHeap(LockedHeap* heap) {
    gDebugHeap = heap;
}
void setSoundHeap(LockedHeap* heap) {
    gSoundHeap = heap;
}

GameHeapService* getGameHeapService() {
    if (GameHeapService* service = gService.load()) return service;
    plat::os::ScopedCriticalSection guard(creationLock());
    // Checked again under the lock: a thread that waited here would otherwise build a second
    // service, which the constructor refuses.
    if (!gService.load()) new GameHeapService;  // publishes itself
    return gService.load();
}

// With a null next, a later getGameHeapService builds a new service.
void destroyGameHeapService(GameHeapService* next) {
    delete gService.exchange(nullptr);
    gService.store(next);
}

// Unlike getGameHeapService, this creates nothing: it gives null before the service exists and
// after it is destroyed.
SoundObjectPools* getSoundObjectPools() {
    return gPools.load();
}
SyncHeap* getDebugSyncHeap() {
    return gDebugSyncHeap.load();
}

void freeToSyncHeap(void* block, std::uint32_t size) {
    // A null block returns before the heap is looked up, so it is accepted even when no service
    // exists.
    if (!block) return;
    SyncHeap* heap = getDebugSyncHeap();
    if (!heap) plat::os::fatal("freeToSyncHeap: no shared SyncHeap for the block %p", block);
    heap->free(block, size);
}

}  // namespace vireo
