// The keeper of the sound file blocks: counts the bytes they use against the sound budget
// (reported to the memory state checker in the sound category), allocates them from the
// separate sound heap, and keeps up to 128 released blocks cached by name so that a file
// released and soon asked for again is not read a second time. Before a read, trim evicts the
// oldest cached blocks while the budget would be exceeded; "magic_" is never evicted.
// The cache is a fixed array with intrusive lists: caching and taking never allocate.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/sound/SoundPackageStream.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Memory::Alternative {
class IHandle;
class ISpace;
}  // namespace Varn::Kiva::Engine::Memory::Alternative

namespace vireo::sound {

using SoundBlock = Varn::Kiva::Engine::Memory::Alternative::IHandle;
using SoundSpace = Varn::Kiva::Engine::Memory::Alternative::ISpace;

// One cached block: its links in a hash bucket and in the age list, its block and its name.
struct MemoryBankSound {
    MemoryBankSound* hashNext = nullptr;
    MemoryBankSound* hashPrevious = nullptr;
    SoundBlock* handle = nullptr;
    MemoryBankSound* ageNext = nullptr;
    MemoryBankSound* agePrevious = nullptr;
    FixedName key{};
};

class MemoryBank : public loader::ISoundMemoryBank {
public:
    static constexpr std::int32_t kBucketCount = 32;
    static constexpr std::int32_t kEntryCount = 128;
    static constexpr std::int32_t kBudget = 26214400;        // 25 MiB
    static constexpr std::int32_t kMargin = 524288;          // kept free beside a read
    static constexpr std::uint32_t kFlushRequest = 33554432;  // empties the cache but "magic_"
    static constexpr std::uint32_t kBlockAlignment = 2048;
    static constexpr std::int32_t kMemoryCategory = 10;

    // The instance, made on first use.
    static MemoryBank* getInstance();
    // Destroys the current instance and installs bank (null: none).
    static void setInstance(MemoryBank* bank);

    // Blocks come from space (null: the engine's sound space).
    explicit MemoryBank(SoundSpace* space = nullptr);
    // Accounts and frees every cached block.
    ~MemoryBank() override;
    MemoryBank(const MemoryBank&) = delete;
    MemoryBank& operator=(const MemoryBank&) = delete;

    // A new unlocked block of size bytes, "Vireo.Sound"; null when the space has none.
    SoundBlock* allocate(std::int32_t size);
    // Adds (add) or subtracts the block's size from the used bytes and tells the state checker.
    void account(SoundBlock* handle, bool add);
    // Hands a block back: the empty name (or a full cache) frees it at once, any other name
    // caches it (still counted as used).
    void release(SoundBlock* handle, const FixedName& key);
    // The cached block of key out of the cache (still counted as used), or null.
    SoundBlock* take(const FixedName& key);
    // Evicts the oldest cached blocks until a read of request bytes fits the budget.
    void trim(std::uint32_t request);

    std::int32_t usedBytes() const { return used_; }
    std::int32_t cachedBytes() const { return cached_; }
    std::int32_t cachedCount() const { return ageCount_; }

    // The loader system's streamed read makes room and records the block it made.
    void makeRoom(std::uint32_t bytes) override { trim(bytes); }
    void recordHandle(SoundBlock* handle) override { account(handle, true); }

private:
    struct Bucket {
        MemoryBankSound* first = nullptr;
        MemoryBankSound* last = nullptr;
        std::int32_t count = 0;
    };
    Bucket& bucketOf(const FixedName& key) { return buckets_[FixedName::hash(key) & (kBucketCount - 1)]; }
    // Out of its bucket and the age list, back on the free list; the lock is held.
    void unlink(MemoryBankSound* entry);
    void freeBlock(SoundBlock* handle);

    ThreadUtil::MutexEx lock_;
    SoundSpace* space_;
    std::int32_t used_ = 0;
    std::int32_t cached_ = 0;
    Bucket buckets_[kBucketCount];
    MemoryBankSound* ageFirst_ = nullptr;
    MemoryBankSound* ageLast_ = nullptr;
    std::int32_t ageCount_ = 0;
    MemoryBankSound* free_ = nullptr;  // through hashNext
    MemoryBankSound entries_[kEntryCount];
};

// The instance's allocate and release.
SoundBlock* allocateSoundMemory(std::int32_t size);
void releaseSoundMemory(SoundBlock* handle, const FixedName& key);

}  // namespace vireo::sound
