// The effects engine's own threading layer: a recursive Mutex, BaseThread (an OS thread with
// a start handshake: Start returns only once the new thread runs), WorkerThread (a BaseThread
// that runs a plain entry function and starts at construction), UnlockCondition (a gate on
// which a group of threads waits until a controller releases all of them at once) and the
// base ThreadManager with its processor mask. Every wait here is without time-out.
#pragma once
#include <Kiva/Engine/Vfx/Common/Object.h>

#include <plat/os/Sync.h>
#include <plat/os/Thread.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Common::Map {
class UsIntMap;
}

namespace Varn::Kiva::Engine::Vfx::Common::Thread {

// Gives up the rest of the time slice.
void YieldThread();

// Recursive per thread.
class Mutex : public Object {
public:
    Mutex() = default;
    ~Mutex() override = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    void Lock() { section_.Enter(); }
    void Unlock() { section_.Leave(); }

private:
    plat::os::CriticalSection section_;
};

class BaseThread : public Object {
public:
    static constexpr std::uint32_t kNameSize = 32;  // at most 31 characters kept

    // No OS thread yet. An empty or null name reads "Vfx-Thread.?".
    BaseThread(const char* name, std::int32_t priority, std::uint32_t stackSize, std::uintptr_t userData);
    // Joins a started thread. A subclass whose Run uses its own members joins in its own
    // destructor first.
    ~BaseThread() override;
    BaseThread(const BaseThread&) = delete;
    BaseThread& operator=(const BaseThread&) = delete;

    // Joins a previous thread, starts a new one and returns once it runs. A thread that cannot
    // be created stops the program with "not create thread.".
    void Start();
    // Waits for the thread to end (nothing when not started).
    void Join();
    virtual std::int32_t Run() = 0;

    const char* GetName() const { return name_; }
    std::int32_t GetPriority() const { return priority_; }
    std::uint32_t GetStackSize() const { return stackSize_; }
    std::uintptr_t GetUserData() const { return userData_; }
    bool IsStarted() const { return (flags_ & kStarted) != 0; }
    plat::os::ThreadId GetThreadId() const { return thread_.Id(); }

private:
    static constexpr std::uint8_t kStarted = 1;
    static void Entry_(void* self);

    plat::os::Thread thread_;
    std::uintptr_t userData_ = 0;
    std::int32_t priority_ = 0;
    std::uint32_t stackSize_ = 0;
    char name_[kNameSize] = {};
    std::uint8_t flags_ = 0;
    plat::os::Semaphore* startSemaphore_ = nullptr;
};

class WorkerThread : public BaseThread {
public:
    using Entry = std::int32_t (*)(std::uintptr_t userData, std::uintptr_t reserved);

    // Starts at once: a constructed WorkerThread is running.
    WorkerThread(Entry entry, const char* name, std::int32_t priority, std::uint32_t stackSize,
                 std::uintptr_t userData);
    // Waits until the entry function has returned.
    ~WorkerThread() override;
    std::int32_t Run() override;

private:
    Entry entry_;
};

// Threads call Wait and block until the controller's next UnlockAll, which lets through every
// thread waiting at that moment; a thread arriving while a release is being let through waits
// for the following one. With participants n > 0 a release waits until n threads are inside
// Wait, and the group passes together. Waiters must have left before destruction.
class UnlockCondition : public Object {
public:
    static constexpr std::uint32_t kHistorySize = 8;
    struct History {
        std::int32_t waiters[kHistorySize] = {};
        std::uint32_t next = 0;
        std::uint32_t misses = 0;  // releases that found nobody
    };

    explicit UnlockCondition(std::int32_t participants);
    ~UnlockCondition() override;
    UnlockCondition(const UnlockCondition&) = delete;
    UnlockCondition& operator=(const UnlockCondition&) = delete;

    void Wait();
    void UnlockAll();
    // Below zero stops the program.
    void AddParticipants(std::int32_t delta);

    std::int32_t GetParticipants();
    std::int32_t GetWaiters();
    std::int32_t GetGeneration();
    History GetHistory();

private:
    void Initialize_(std::int32_t participants);

    std::int32_t waiters_ = 0;
    std::int32_t generation_ = 0;
    std::uint8_t released_ = 0;
    std::int32_t participants_ = 0;
    History history_{};
    Mutex* mutex_ = nullptr;
    plat::os::Event* releaseEvent_ = nullptr;
    plat::os::Event* entryGate_ = nullptr;
    plat::os::Event* arrivalBarrier_ = nullptr;
    plat::os::Event* allArrived_ = nullptr;
    std::int32_t pending_ = 0;
};

// (1 << count) - 1, all ones for 32 processors or more.
std::uint32_t ProcessorMask(std::int32_t processorCount);
// Tests: the processor count thread managers read from now on (0: the machine's).
void SetProcessorCountForTesting(std::int32_t count);

// Owns a map of thread objects (pointer values) destroyed with it, in key order.
class ThreadManager : public Object {
public:
    explicit ThreadManager(std::uint32_t capacity);
    ~ThreadManager() override;
    ThreadManager(const ThreadManager&) = delete;
    ThreadManager& operator=(const ThreadManager&) = delete;

    std::uint32_t GetCapacity() const { return capacity_; }
    std::uint32_t GetProcessorMask() const { return processorMask_; }
    std::int32_t GetProcessorCount() const { return processorCount_; }
    Map::UsIntMap* GetThreadMap() const { return threads_; }

private:
    std::uint32_t capacity_ = 0;
    std::uint32_t processorMask_ = 0;
    std::int32_t processorCount_ = 1;
    Map::UsIntMap* threads_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Vfx::Common::Thread
