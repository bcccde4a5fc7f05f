// The game's thin layer over threads, semaphores, interlocked words and its owner-tracking
// lock (MutexEx). MutexEx records come from a fixed pool of 1,004 or are embedded in their
// owner; the registry of running game threads (32 slots) answers isMainThread.
// Misuse (null handles, a full registry, destroying a held lock) stops the program.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat::os {
class Mutex;
}

namespace vireo::ThreadUtil {

constexpr std::uint32_t kLockRecordCount = 1004;
constexpr std::uint32_t kThreadRegistrySlots = 32;
constexpr std::uint32_t kWaitObject0 = 0;  // waitMutex's only result: waits never time out

// A recursive lock that also records who holds it (ownerTag) and how deeply (lockCount).
// Prepare a record (prepare() or the member initialisers), then create() it. The strict form
// (lockStrict/unlockStrict) is for locks that must never be re-entered: it also records the
// holding thread, and a second take by that thread stops the program naming the lock's owner.
struct MutexEx {
    plat::os::Mutex* handle = nullptr;
    std::uintptr_t ownerTag = 0;    // tag of the last lock, or its caller's return address; 0 after unlock
    std::int32_t lockCount = 0;     // written only while the lock is held
    std::int64_t ownerThread = -1;  // the holder under the strict form; -1 otherwise

    static void prepare(MutexEx* record);
    // Creates the kernel mutex under the pool lock; a failure stops the program.
    static void create(MutexEx* record);
    // Closes the kernel mutex; a null record or handle stops the program.
    static void close(MutexEx* record);
    // Tag 0 records the caller's return address. Blocks without limit; recursive.
    static void lock(MutexEx* record, std::uintptr_t tag = 0);
    // Stops the program when the calling thread does not hold the lock.
    static void unlock(MutexEx* record);
    // Waits like lock, then stops the program (naming owner) when the count is not 0: the
    // calling thread already holds it. Records the caller (tag 0: its return address) and
    // the thread; count 1.
    static void lockStrict(MutexEx* record, const char* owner, std::uintptr_t tag = 0);
    // Stops the program unless the calling thread holds it once by lockStrict; clears the
    // owner and the thread, then releases.
    static void unlockStrict(MutexEx* record, const char* owner);
    // Stops the program when still held; closes the mutex and returns a pool record.
    static void destroy(MutexEx* record);
};

// Holds a MutexEx for its scope.
class MutexExLock {
public:
    explicit MutexExLock(MutexEx* record) : record_(record) { MutexEx::lock(record_); }
    ~MutexExLock() { MutexEx::unlock(record_); }
    MutexExLock(const MutexExLock&) = delete;
    MutexExLock& operator=(const MutexExLock&) = delete;

private:
    MutexEx* record_;
};

void sleep(std::uint32_t ms);
void sleep100();
std::uint64_t getCurrentThreadId();

// Interlocked operations on a 32-bit word; increment/decrement return the new value,
// the others the old one.
std::int32_t atomicIncrement(volatile std::int32_t* p);
std::int32_t atomicDecrement(volatile std::int32_t* p);
std::int32_t atomicExchangeAdd(volatile std::int32_t* p, std::int32_t v);
std::int32_t atomicExchange(volatile std::int32_t* p, std::int32_t v);
std::int32_t atomicCompareExchange(volatile std::int32_t* p, std::int32_t exchange, std::int32_t comparand);

// Semaphore handles (the only waitable handles of this layer); 0 is the null handle.
std::uint64_t createSemaphore(std::int32_t initial, std::int32_t maximum);
// False when the count would pass the maximum (the count is left as it was).
bool releaseSemaphore(std::uint64_t handle, std::int32_t count);
void waitHandle(std::uint64_t handle);   // waits without limit; a null handle stops the program
void closeHandle(std::uint64_t handle);  // 0 does nothing

// Wait on / release a record's mutex without touching its count or tag; a null handle stops.
std::uint32_t waitMutex(MutexEx* record);
void releaseMutex(MutexEx* record);

// Names the calling thread for debuggers and the thread-name registry.
void setThreadName(const char* name);

// Sets up the thread registry once (later calls do nothing) and names the caller "Main Thread".
void initialize();
// True on every thread that was not started through AppThread::start.
bool isMainThread();

// The lock-record pool. A size other than sizeof(MutexEx) stops the program; null when all
// 1,004 records are in use. Records outside the pool are ignored by freeLockRecord.
MutexEx* allocLockRecord(std::size_t size);
void freeLockRecord(MutexEx* record);
// A pool record made ready to lock; an empty pool stops the program, naming the owner.
MutexEx* createLockRecord(const char* owner);
// Closes and frees a record made by createLockRecord; one still held stops the program.
void destroyLockRecord(MutexEx* record, const char* owner);

// Thread registry, for AppThread: register stops the program when all 32 slots are taken.
void registerThread(std::uint64_t id);
void unregisterThread(std::uint64_t id);

// A worker started another way (an engine thread) that posts to the main queue counts as a
// game thread while this lives, so its posts wait for the main thread's run instead of
// running on the worker. Nothing before initialize.
class GameThreadScope {
public:
    GameThreadScope();
    ~GameThreadScope();
    GameThreadScope(const GameThreadScope&) = delete;
    GameThreadScope& operator=(const GameThreadScope&) = delete;

private:
    std::uint64_t id_ = 0;
    bool registered_ = false;
};

namespace testing {
std::uint32_t lockRecordsInUse();
std::uint32_t registeredThreadCount();
}  // namespace testing

}  // namespace vireo::ThreadUtil
