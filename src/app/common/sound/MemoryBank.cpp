/*
 * Moves sound blocks between use, the cache and their space. used_ counts recorded blocks whether
 * in use or cached, and cached_ just the cached ones, so caching and taking leave used_ alone.
 * allocate counts nothing: a block enters used_ through account. An entry is either on the free
 * list or in both a hash bucket and the age list, and once the bank is built lock_ guards changes
 * to them.
 */
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <app/common/sound/MemoryBank.h>
#include <app/common/sound/SoundLoaderHost.h>
#include <app/common/sound/SoundReport.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace vireo::sound {
namespace {

std::atomic<MemoryBank*> gInstance{nullptr};
std::mutex gInstanceLock;

const FixedName kKeptKey = FixedName::fromText("magic_");

}  // namespace

MemoryBank* MemoryBank::getInstance() {
    // The load spares the lock once a bank exists. The second check, under the lock, keeps two
    // first callers from each making one.
    if (MemoryBank* bank = gInstance.load()) return bank;
    std::lock_guard<std::mutex> g(gInstanceLock);
    if (!gInstance.load()) gInstance.store(new MemoryBank());
    return gInstance.load();
}

void MemoryBank::setInstance(MemoryBank* bank) {
    std::lock_guard<std::mutex> g(gInstanceLock);
    // The old bank is destroyed with gInstanceLock held, and that mutex is not recursive, so
    // nothing its destructor calls may enter setInstance. Pointers got from getInstance earlier
    // are dead afterwards.
    delete gInstance.exchange(bank);
}

MemoryBank::MemoryBank(SoundSpace* space) : space_(space) {
    ThreadUtil::MutexEx::create(&lock_);
    // Filled from the end, so that entries_[0] is handed out first.
    for (std::int32_t i = kEntryCount - 1; i >= 0; --i) {
        entries_[i].hashNext = free_;
        free_ = &entries_[i];
    }
}

MemoryBank::~MemoryBank() {
    while (MemoryBankSound* entry = ageFirst_) {
        SoundBlock* handle = entry->handle;
        cached_ -= static_cast<std::int32_t>(handle->GetSize());
        unlink(entry);
        // account reads the block's size, so it has to come before the block is freed.
        account(handle, false);
        freeBlock(handle);
    }
    ThreadUtil::MutexEx::close(&lock_);
}

SoundBlock* MemoryBank::allocate(std::int32_t size) {
    SoundSpace* space = space_ ? space_ : Varn::Kiva::Engine::Memory::GetSoundSpace();
    if (!space || size <= 0) return nullptr;
    return space->AllocateHandle(static_cast<std::size_t>(size), kBlockAlignment, "Vireo.Sound");
}

void MemoryBank::account(SoundBlock* handle, bool add) {
    if (!handle) return;
    const std::int32_t size = static_cast<std::int32_t>(handle->GetSize());
    const std::int32_t delta = add ? size : -size;
    {
        // This scope ends before the report is made; under trim, the caller's own hold on the lock
        // continues.
        ThreadUtil::MutexExLock g(&lock_);
        used_ += delta;
    }
    soundAddMainMemory(kMemoryCategory, delta);
}

void MemoryBank::freeBlock(SoundBlock* handle) {
    if (SoundSpace* owner = handle->GetSpace()) owner->FreeHandle(handle);
}

void MemoryBank::release(SoundBlock* handle, const FixedName& key) {
    if (!handle) {
        VIREO_SOUND_REPORT(kRoleSoundProgrammer, "%s():  pMemoryHandle が 0", __func__);
        return;
    }
    if (!key.isEmpty()) {
        ThreadUtil::MutexExLock g(&lock_);
        // With all 128 entries taken free_ is null, and the block is freed below as for an empty
        // name. Equal names are not looked for: two blocks under one name both stay cached, and
        // take returns the earlier one first.
        if (MemoryBankSound* entry = free_) {
            free_ = entry->hashNext;
            entry->key = key;
            entry->handle = handle;
            cached_ += static_cast<std::int32_t>(handle->GetSize());
            Bucket& bucket = bucketOf(key);
            entry->hashNext = nullptr;
            entry->hashPrevious = bucket.last;
            (bucket.last ? bucket.last->hashNext : bucket.first) = entry;
            bucket.last = entry;
            ++bucket.count;
            entry->ageNext = nullptr;
            entry->agePrevious = ageLast_;
            (ageLast_ ? ageLast_->ageNext : ageFirst_) = entry;
            ageLast_ = entry;
            ++ageCount_;
            return;
        }
    }
    account(handle, false);
    freeBlock(handle);
}

void MemoryBank::unlink(MemoryBankSound* entry) {
    // The key picks the bucket, so it must still be intact here. The reset further down clears key
    // and handle, and callers therefore read the handle before calling.
    Bucket& bucket = bucketOf(entry->key);
    (entry->hashPrevious ? entry->hashPrevious->hashNext : bucket.first) = entry->hashNext;
    (entry->hashNext ? entry->hashNext->hashPrevious : bucket.last) = entry->hashPrevious;
    --bucket.count;
    (entry->agePrevious ? entry->agePrevious->ageNext : ageFirst_) = entry->ageNext;
    (entry->ageNext ? entry->ageNext->agePrevious : ageLast_) = entry->agePrevious;
    --ageCount_;
    *entry = MemoryBankSound{};
    entry->hashNext = free_;
    free_ = entry;
}

SoundBlock* MemoryBank::take(const FixedName& key) {
    ThreadUtil::MutexExLock g(&lock_);
    for (MemoryBankSound* entry = bucketOf(key).first; entry; entry = entry->hashNext) {
        if (!(entry->key == key)) continue;
        SoundBlock* handle = entry->handle;
        cached_ -= static_cast<std::int32_t>(handle->GetSize());
        unlink(entry);
        return handle;
    }
    return nullptr;
}

void MemoryBank::trim(std::uint32_t request) {
    ThreadUtil::MutexExLock g(&lock_);
    // Summed in 64 bits so that a large request cannot overflow. With 25,000,000 bytes used, a
    // request of 1,000,000 and the margin make 26,524,288; evicting 300,000 leaves 26,224,288,
    // still not below 26,214,400, so another block follows.
    std::int64_t budget = std::int64_t(used_) + request + kMargin;
    if (budget < kBudget) return;
    for (MemoryBankSound* entry = ageFirst_; entry && budget >= kBudget;) {
        // Read before unlink, which resets the entry; its ageNext would then be null and the walk
        // would stop after one eviction.
        MemoryBankSound* next = entry->ageNext;
        if (!(entry->key == kKeptKey)) {
            SoundBlock* handle = entry->handle;
            const std::int32_t size = static_cast<std::int32_t>(handle->GetSize());
            cached_ -= size;
            unlink(entry);
            // The lock is recursive: the empty-name release accounts under it.
            release(handle, FixedName{});
            budget -= size;
        }
        entry = next;
    }
}

SoundBlock* allocateSoundMemory(std::int32_t size) { return MemoryBank::getInstance()->allocate(size); }

void releaseSoundMemory(SoundBlock* handle, const FixedName& key) { MemoryBank::getInstance()->release(handle, key); }

}  // namespace vireo::sound
