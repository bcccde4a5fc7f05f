// The game's heap service: the sound heap and the debug heap (each a SyncHeap over a
// LockedHeap that the application sets up first) and the fixed-size block pools of the
// sound objects. One per program, created on first use, published as program-wide pointers.
#pragma once
#include <plat/os/Sync.h>
#include <util/lib_sys/SyncHeap.h>

#include <cstdint>

namespace vireo {

class LockedHeap;

// Five pools of equal-size blocks (32 to 160 bytes) for the sound objects' new and delete.
// Chunks come from DefaultSpace under "Vireo.Sound.SObj"; each pool has its own lock.
class SoundObjectPools {
public:
    static constexpr int kPoolCount = 5;
    struct PoolShape {
        std::uint32_t blockSize;
        std::uint32_t firstChunkBlocks;
        std::uint32_t chunkTableCapacity;
    };
    static constexpr PoolShape kShapes[kPoolCount] = {
        {32, 1100, 1100}, {64, 2200, 2200}, {96, 1100, 1100}, {128, 1100, 1100}, {160, 550, 550},
    };

    SoundObjectPools() = default;
    // Returns every chunk to its space and frees the chunk tables.
    ~SoundObjectPools();
    SoundObjectPools(const SoundObjectPools&) = delete;
    SoundObjectPools& operator=(const SoundObjectPools&) = delete;

    // Makes each pool's chunk table and first chunk. A second call stops the program.
    void setUp();
    // The smallest pool whose blocks hold size bytes, or -1 when size is above 160.
    static int poolFor(std::uint32_t size);
    // A block of pool index; an empty pool grows by one chunk of its first-chunk count.
    // A full chunk table or a failed chunk allocation stops the program. The first time more
    // than 80 % of the first chunk's blocks are in use, one log line gives the count.
    void* allocate(int pool);
    void free(int pool, void* block);

    std::uint32_t chunkCount(int pool) const;
    std::uint32_t freeBlockCount(int pool);

private:
    struct Pool {
        void* freeHead = nullptr;
        std::uint32_t capacity = 0;
        void** chunks = nullptr;
        void** chunksEnd = nullptr;
        std::uint32_t blockSize = 0;
        plat::os::CriticalSection lock;
        std::uint32_t used = 0;  // blocks given out
        bool warned = false;     // the 80 % line was written
    };
    void addChunk(Pool& pool, std::uint32_t blocks);

    Pool pools_[kPoolCount];
};

class GameHeapService {
public:
    // Both heaps must have been set (the program stops otherwise). Publishes the service,
    // its pools and its debug SyncHeap; any of them already published stops the program.
    GameHeapService();
    ~GameHeapService();
    GameHeapService(const GameHeapService&) = delete;
    GameHeapService& operator=(const GameHeapService&) = delete;

    SyncHeap& soundHeap() { return soundHeap_; }
    SyncHeap& debugHeap() { return debugHeap_; }
    SoundObjectPools& pools() { return pools_; }

    // Sound object memory: from the smallest fitting pool; null when size is above 160.
    void* allocateSoundObject(std::uint32_t size);
    // Release path: the master lock, then the pool's.
    void freeSoundObject(void* block, std::uint32_t size);

private:
    SyncHeap soundHeap_;
    plat::os::CriticalSection master_;
    SoundObjectPools pools_;
    SyncHeap debugHeap_;
};

// Heaps for the service; set by the application before the first getGameHeapService.
void setDebugHeap(LockedHeap* heap);
void setSoundHeap(LockedHeap* heap);
// The service, created with global new on the first call.
GameHeapService* getGameHeapService();
// Deletes the service and stores next (normally null) in its place.
void destroyGameHeapService(GameHeapService* next);

// Program-wide pointers published by the service; null while there is none.
SoundObjectPools* getSoundObjectPools();
SyncHeap* getDebugSyncHeap();
// Returns a block to the shared SyncHeap (the service's debug heap). A null block does
// nothing; a block with no shared heap to take it stops the program.
void freeToSyncHeap(void* block, std::uint32_t size);

}  // namespace vireo
