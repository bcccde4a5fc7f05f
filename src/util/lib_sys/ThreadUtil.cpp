/*
 * A lock here is a record owning a kernel mutex. createLockRecord takes a record from the
 * bitmap-managed pool, resets it and gives it a mutex; destroyLockRecord undoes this in reverse
 * order. The pool lock covers each of those steps separately, while a record's count, tag and
 * thread are written under the record's own mutex. The thread registry is guarded by one such pool
 * record, so initialize has to run before a thread registers; until then isMainThread answers
 * true.
 */
#include <plat/os/Interlocked.h>
#include <plat/os/Process.h>
#include <plat/os/Sync.h>
#include <plat/os/Thread.h>
#include <util/lib_sys/ThreadUtil.h>

#include <atomic>
#include <mutex>
#include <new>

#include "GlobalNewLocal.h"

namespace vireo::ThreadUtil {
namespace {

using detail::RuntimeAllocationScope;

// The pool lock guards record allocation and the creation and closing of every MutexEx.
// Created on first use and never destroyed: static destructors may still close locks.
plat::os::Mutex& poolLock() {
    // A plain Mutex, because MutexEx::create itself takes the pool lock and could not build it.
    // The function-local static lets several threads race to the first use and still build one
    // mutex.
    static plat::os::Mutex* lock = [] {
        RuntimeAllocationScope scope;
        return new plat::os::Mutex;
    }();
    return *lock;
}

class PoolGuard {
public:
    PoolGuard() { poolLock().Lock(); }
    ~PoolGuard() { poolLock().Unlock(); }
    PoolGuard(const PoolGuard&) = delete;
    PoolGuard& operator=(const PoolGuard&) = delete;
};

constexpr std::uint32_t kBitmapWords = 32;
// 32 words give 1,024 bits for 1,004 records; the last 20 bits have no record behind them, and
// allocLockRecord stops before handing them out.
static_assert(kBitmapWords * 32 >= kLockRecordCount);

// A set bit marks the record of the same number as taken, and count equals the number of set bits.
// The initial values are constants, so constructors of other static objects can already use the
// pool.
struct LockPool {
    MutexEx records[kLockRecordCount];
    std::uint32_t bitmap[kBitmapWords] = {};
    std::uint32_t count = 0;
};
LockPool gPool;

// An id means something only while its slot's bit in bitmap is set; ids of freed slots stay
// behind. initialised is stored last and read first, so a thread that sees true also sees lock.
struct Registry {
    std::uint32_t ids[kThreadRegistrySlots] = {};
    std::uint32_t bitmap = 0;
    std::uint32_t count = 0;
    MutexEx* lock = nullptr;
    std::atomic<bool> initialised{false};
};
Registry gRegistry;
std::once_flag gRegistryOnce;

class RegistryGuard {
public:
    RegistryGuard() { MutexEx::lock(gRegistry.lock, reinterpret_cast<std::uintptr_t>(&gRegistry)); }
    ~RegistryGuard() { MutexEx::unlock(gRegistry.lock); }
    RegistryGuard(const RegistryGuard&) = delete;
    RegistryGuard& operator=(const RegistryGuard&) = delete;
};

plat::os::Semaphore* semaphoreOf(std::uint64_t handle) {
    return reinterpret_cast<plat::os::Semaphore*>(static_cast<std::uintptr_t>(handle));
}

plat::os::Mutex* handleOf(MutexEx* record, const char* operation) {
    if (!record || !record->handle) plat::os::fatal("MutexEx %s: null mutex handle", operation);
    return record->handle;
}

}  // namespace

void MutexEx::prepare(MutexEx* record) {
    record->handle = nullptr;
    record->ownerTag = 0;
    record->lockCount = 0;
    record->ownerThread = -1;
}

void MutexEx::create(MutexEx* record) {
    if (!record) plat::os::fatal("MutexEx create: null record");
    PoolGuard guard;
    RuntimeAllocationScope scope;
    record->handle = new (std::nothrow) plat::os::Mutex;
    if (!record->handle) plat::os::fatal("MutexEx create: the mutex could not be created");
}

void MutexEx::close(MutexEx* record) {
    // The handle is set to null below, so a second close stops here instead of deleting the mutex
    // twice.
    plat::os::Mutex* handle = handleOf(record, "close");
    PoolGuard guard;
    delete handle;
    record->handle = nullptr;
}

// Kept out of line: tag 0 records the address this call returns to.
__attribute__((noinline)) void MutexEx::lock(MutexEx* record, std::uintptr_t tag) {
    // Has to be read in this function. For a MutexExLock, which passes no tag, it is a place in
    // that object's constructor or in the code it was inlined into.
    if (tag == 0) tag = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    handleOf(record, "lock")->Lock();
    // Written after Lock has returned, so only the holder changes them. Nested takes add up and
    // the newest tag wins: lock with tag 5, lock with tag 7, then one unlock leaves count 1 and
    // tag 0.
    record->lockCount += 1;
    record->ownerTag = tag;
}

void MutexEx::unlock(MutexEx* record) {
    plat::os::Mutex* handle = handleOf(record, "unlock");
    // Count and tag are written before the release, while they are still ours.
    record->lockCount -= 1;
    record->ownerTag = 0;
    if (!handle->Unlock()) plat::os::fatal("MutexEx unlock: the calling thread does not hold the lock");
}

// Kept out of line for the same reason as lock.
__attribute__((noinline)) void MutexEx::lockStrict(MutexEx* record, const char* owner, std::uintptr_t tag) {
    if (tag == 0) tag = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    // The kernel mutex is recursive: a holder taking it again gets through and finds count 1.
    handleOf(record, "lockStrict")->Lock();
    // A count left by a plain lock on the same thread stops the program here too. The other way
    // round is let through: a plain lock inside a strict hold makes the count 2 and needs its own
    // unlock before unlockStrict.
    if (record->lockCount != 0)
        plat::os::fatal("MutexEx lockStrict: %s taken again by the thread that holds it (count %d, tag %#lx)",
                        owner != nullptr ? owner : "(unnamed)", record->lockCount,
                        static_cast<unsigned long>(record->ownerTag));
    record->lockCount = 1;
    record->ownerTag = tag;
    record->ownerThread = static_cast<std::int64_t>(plat::os::currentThreadId());
}

void MutexEx::unlockStrict(MutexEx* record, const char* owner) {
    plat::os::Mutex* handle = handleOf(record, "unlockStrict");
    const char* name = owner != nullptr ? owner : "(unnamed)";
    // Only the holder may read these words: a thread that does not hold the mutex must not
    // get past this test by a stale count.
    if (record->ownerThread != static_cast<std::int64_t>(plat::os::currentThreadId()))
        plat::os::fatal("MutexEx unlockStrict: %s released by a thread that does not hold it", name);
    if (record->lockCount != 1)
        plat::os::fatal("MutexEx unlockStrict: %s released with count %d", name, record->lockCount);
    // Cleared before the release: afterwards the next holder may already have written its own
    // thread id, which a late -1 would wipe out.
    record->lockCount = 0;
    record->ownerTag = 0;
    record->ownerThread = -1;
    if (!handle->Unlock()) plat::os::fatal("MutexEx unlockStrict: %s is not held by the calling thread", name);
}

void MutexEx::destroy(MutexEx* record) {
    if (!record) plat::os::fatal("MutexEx destroy: null record");
    if (record->lockCount != 0)
        plat::os::fatal("MutexEx destroy: lock still held (count %d, tag %#lx)", record->lockCount,
                        static_cast<unsigned long>(record->ownerTag));
    close(record);
    // Does nothing for a record embedded in its owner, so destroy serves both kinds.
    freeLockRecord(record);
}

void sleep(std::uint32_t ms) {
    plat::os::sleepMilliseconds(ms);
}
void sleep100() {
    plat::os::sleepMilliseconds(100);
}
std::uint64_t getCurrentThreadId() {
    return plat::os::currentThreadId();
}

std::int32_t atomicIncrement(volatile std::int32_t* p) {
    return plat::os::interlockedIncrement(p);
}
std::int32_t atomicDecrement(volatile std::int32_t* p) {
    return plat::os::interlockedDecrement(p);
}
std::int32_t atomicExchangeAdd(volatile std::int32_t* p, std::int32_t v) {
    return plat::os::interlockedExchangeAdd(p, v);
}
std::int32_t atomicExchange(volatile std::int32_t* p, std::int32_t v) {
    return plat::os::interlockedExchange(p, v);
}
std::int32_t atomicCompareExchange(volatile std::int32_t* p, std::int32_t exchange, std::int32_t comparand) {
    return plat::os::interlockedCompareExchange(p, exchange, comparand);
}

std::uint64_t createSemaphore(std::int32_t initial, std::int32_t maximum) {
    RuntimeAllocationScope scope;
    // Exhaustion gives 0, the null handle, and does not stop the program here; releaseSemaphore
    // and waitHandle stop when they are given it.
    auto* semaphore = new (std::nothrow) plat::os::Semaphore(initial, maximum);
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(semaphore));
}

bool releaseSemaphore(std::uint64_t handle, std::int32_t count) {
    if (!handle) plat::os::fatal("ThreadUtil::releaseSemaphore: null handle");
    return semaphoreOf(handle)->Release(count);
}

void waitHandle(std::uint64_t handle) {
    if (!handle) plat::os::fatal("ThreadUtil::waitHandle: null handle");
    semaphoreOf(handle)->Wait(plat::os::kInfinite);
}

void closeHandle(std::uint64_t handle) {
    delete semaphoreOf(handle);
}

std::uint32_t waitMutex(MutexEx* record) {
    // lockCount stays as it was, so the held-lock tests in destroy and destroyLockRecord do not
    // see this hold. Pair it with releaseMutex: unlock would take a count of 0 to -1.
    handleOf(record, "wait")->Lock();
    return kWaitObject0;
}

void releaseMutex(MutexEx* record) {
    if (!handleOf(record, "release")->Unlock())
        plat::os::fatal("MutexEx release: the calling thread does not hold the lock");
}

void setThreadName(const char* name) {
    plat::os::setCurrentThreadName(name);
}

void initialize() {
    std::call_once(gRegistryOnce, [] {
        gRegistry.lock = createLockRecord("the thread registry");
        gRegistry.bitmap = 0;
        gRegistry.count = 0;
        setThreadName("Main Thread");
        gRegistry.initialised.store(true, std::memory_order_release);
    });
}

bool isMainThread() {
    // Before initialize no game thread can have been registered.
    if (!gRegistry.initialised.load(std::memory_order_acquire)) return true;
    // Cut to 32 bits just as registerThread cuts the ids it stores, so the two compare equal.
    auto id = static_cast<std::uint32_t>(getCurrentThreadId());
    RegistryGuard guard;
    for (std::uint32_t slot = 0; slot < kThreadRegistrySlots; ++slot) {
        if ((gRegistry.bitmap & (1u << slot)) && gRegistry.ids[slot] == id) return false;
    }
    return true;
}

void registerThread(std::uint64_t id) {
    if (!gRegistry.initialised.load(std::memory_order_acquire))
        plat::os::fatal("AppThread started before ThreadUtil::initialize");
    RegistryGuard guard;
    if (gRegistry.bitmap == 0xFFFFFFFFu)
        plat::os::fatal("thread registry full: more than %u game threads", kThreadRegistrySlots);
    // Takes the lowest free slot: bitmap 0b1011 has its lowest clear bit at 2, so slot 2. The full
    // test has to come first, since __builtin_ctz is undefined for 0.
    std::uint32_t slot = static_cast<std::uint32_t>(__builtin_ctz(~gRegistry.bitmap));
    gRegistry.bitmap |= 1u << slot;
    gRegistry.count += 1;
    gRegistry.ids[slot] = static_cast<std::uint32_t>(id);
}

void unregisterThread(std::uint64_t id) {
    if (!gRegistry.initialised.load(std::memory_order_acquire)) return;
    RegistryGuard guard;
    for (std::uint32_t slot = 0; slot < kThreadRegistrySlots; ++slot) {
        if ((gRegistry.bitmap & (1u << slot)) && gRegistry.ids[slot] == static_cast<std::uint32_t>(id)) {
            gRegistry.bitmap &= ~(1u << slot);
            gRegistry.count -= 1;
            // One slot per call: a thread registered twice holds two slots and stays a game thread
            // until both are given back.
            return;
        }
    }
}

GameThreadScope::GameThreadScope() {
    if (!gRegistry.initialised.load(std::memory_order_acquire)) return;
    id_ = getCurrentThreadId();
    registerThread(id_);
    // Remembers what this scope did, not whether the registry is ready now: a scope opened before
    // initialize and closed after it has nothing to remove.
    registered_ = true;
}

GameThreadScope::~GameThreadScope() {
    if (registered_) unregisterThread(id_);
}

MutexEx* createLockRecord(const char* owner) {
    MutexEx* lock = allocLockRecord(sizeof(MutexEx));
    if (!lock) plat::os::fatal("%s: no lock record left", owner);
    // The pool bit is already set, so no other thread can be given this record while it is filled
    // in outside the pool lock.
    MutexEx::prepare(lock);
    MutexEx::create(lock);
    return lock;
}

void destroyLockRecord(MutexEx* record, const char* owner) {
    if (record->lockCount != 0) plat::os::fatal("%s destroyed while its lock is held", owner);
    // Closed before the bit is cleared: once free, the record may go to another thread, and close
    // would then delete that thread's new mutex.
    MutexEx::close(record);
    freeLockRecord(record);
}

MutexEx* allocLockRecord(std::size_t size) {
    if (size != sizeof(MutexEx))
        plat::os::fatal("allocLockRecord: size %zu is not that of a MutexEx (%zu)", size, sizeof(MutexEx));
    PoolGuard guard;
    for (std::uint32_t word = 0; word < kBitmapWords; ++word) {
        if (gPool.bitmap[word] == 0xFFFFFFFFu) continue;
        std::uint32_t bit = static_cast<std::uint32_t>(__builtin_ctz(~gPool.bitmap[word]));
        std::uint32_t index = word * 32 + bit;
        // Can be true only in the last word: with records 992 to 1003 taken, its lowest clear bit
        // is 12, which gives index 1004, and the pool is exhausted.
        if (index >= kLockRecordCount) break;
        gPool.bitmap[word] |= 1u << bit;
        gPool.count += 1;
        return &gPool.records[index];
    }
    return nullptr;
}

void freeLockRecord(MutexEx* record) {
    PoolGuard guard;
    if (record < gPool.records || record >= gPool.records + kLockRecordCount) return;
    // Record 70, for example, is bit 6 of word 2.
    auto index = static_cast<std::uint32_t>(record - gPool.records);
    std::uint32_t mask = 1u << (index % 32);
    // A record freed twice must not lower the count twice.
    if (!(gPool.bitmap[index / 32] & mask)) return;
    gPool.bitmap[index / 32] &= ~mask;
    gPool.count -= 1;
}

namespace testing {
std::uint32_t lockRecordsInUse() {
    PoolGuard guard;
    // Once initialize has run, this includes the registry's own lock record.
    return gPool.count;
}
std::uint32_t registeredThreadCount() {
    if (!gRegistry.initialised.load(std::memory_order_acquire)) return 0;
    RegistryGuard guard;
    return gRegistry.count;
}
}  // namespace testing

}  // namespace vireo::ThreadUtil
