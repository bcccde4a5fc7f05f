// The library's worker thread: started once with a runnable, it runs the runnable's Run once
// for every Post, in order, on its own thread (above-normal priority, named). WaitIdle
// returns when every posted run has finished; Stop (or destruction) waits for them, ends the
// thread and joins it. Post, WaitIdle and Stop are for the one owning thread.
#pragma once
#include <atomic>
#include <cstdint>

#include <plat/os/Thread.h>

#include <Kiva/Engine/Kinet/Base/Memory/MemoryAllocator.h>

namespace plat::os {
class Semaphore;
}

namespace Varn::Kiva::Engine::Kinet::Base::Threading {

class IRunnable {
public:
    virtual ~IRunnable() = default;
    virtual void Run() = 0;
};

// A counting semaphore; without a handle (not created, or creation failed) waits return at
// once and releases do nothing. The count lives in one word: a wait that finds it positive,
// or sees it become so while spinning (up to spins pauses, a few tens of nanoseconds each),
// takes it without a system call; only then does it sleep on the handle, and only a release
// that finds sleepers (the count below zero) wakes one through it. Hand-offs between threads
// that follow each other closely so never wait for the scheduler.
// Every wait spins its full spins, unless the machine is short of processors: once a spinner
// lost its processor for a scheduler's turn while it spun (it stops spinning and sleeps), the
// waits of the process spin kCrowdedSpins at most for the next 100 ms, since spinning then
// keeps the threads they wait for from running. Waits that spun less after spins that ran
// out, and counted a woken waiter's wait for a processor as crowding, slept through the
// step's hand-offs: a sleeper woken on a busy machine waits longer for a processor than the
// spin it saved (the world's step at 1,000 bodies took about twice its time at loads of 15
// to 40 on 15 cores). Times are read from the performance counter.
class Semaphore {
public:
    static constexpr std::int32_t kDefaultSpins = 256;
    static constexpr std::int32_t kCrowdedSpins = 64;

    Semaphore() = default;
    ~Semaphore() { Close(); }
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Closes an earlier one first.
    bool Create(std::int32_t initial, std::int32_t maximum, std::int32_t spins = kDefaultSpins);
    void Close();
    void Wait();     // without limit
    void Release();  // by one; nothing beyond the maximum
    bool IsCreated() const { return handle_ != nullptr; }
    // How long the waits that start from now on spin before they sleep; any thread may set it.
    void SetSpins(std::int32_t spins) { spins_.store(spins < 0 ? 0 : spins, std::memory_order_relaxed); }
    // The pauses a wait that starts now spins at most: the spins set, or fewer while the
    // machine counts as short of processors.
    std::int32_t SpinLimit() const;

private:
    alignas(64) std::atomic<std::int32_t> count_{0};  // below zero: minus the sleepers
    std::int32_t maximum_ = 0;
    std::atomic<std::int32_t> spins_{0};
    plat::os::Semaphore* handle_ = nullptr;  // the sleepers' wake-ups
};

namespace testing {
// Whether the waits count the machine as short of processors: as they see it (Detected, the
// default), or never or always, for tests that other load on the machine must not sway. Any
// thread; for the whole process.
enum class Crowding { Detected, Never, Always };
void SetCrowding(Crowding crowding);
}  // namespace testing

// Names a thread for debuggers; the platform keeps the name in its thread registry.
void SetThreadName(plat::os::ThreadId id, const char* name);

class Win32Thread : public Memory::Allocatable {
public:
    Win32Thread() = default;
    virtual ~Win32Thread();
    Win32Thread(const Win32Thread&) = delete;
    Win32Thread& operator=(const Win32Thread&) = delete;

    // Stops a running thread first. The processor hint is accepted and not used. False when
    // the thread (or its semaphores) cannot be made.
    bool Start(std::int32_t processorHint, std::uint32_t stackSize, IRunnable* runnable, const char* name);
    void Post();      // one more Run
    void WaitIdle();  // until every posted Run has finished
    void Stop();      // waits, ends and joins the thread; nothing without one
    bool IsRunning() const { return thread_ != nullptr; }

private:
    static void ThreadMain(void* self);

    alignas(64) std::atomic<std::int32_t> pending_{0};  // apart from the fields the owner writes
    alignas(64) plat::os::Thread* thread_ = nullptr;
    IRunnable* runnable_ = nullptr;
    Semaphore start_;
    Semaphore done_;
};

}  // namespace Varn::Kiva::Engine::Kinet::Base::Threading
