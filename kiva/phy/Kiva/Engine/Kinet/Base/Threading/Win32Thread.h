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
// that follow each other closely so never wait for the scheduler. How far a wait spins adapts:
// a spin that succeeded lets the budget grow to twice what it took, up to spins, and a spin
// that ran out while the release came within a wake-up's time of its end (a few tens of
// microseconds; spinning on would have cost less than the sleep) doubles it. A release that
// came later halves it, down to kMinSpins; so does a machine short of processors, where
// spinning keeps the other threads from running: once a spinner lost its processor while it
// spun, or a woken waiter waited long for one, no spin that runs out grows any budget of the
// process for the next 100 ms. Times are read from the performance counter.
class Semaphore {
public:
    static constexpr std::int32_t kDefaultSpins = 256;
    static constexpr std::int32_t kMinSpins = 64;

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
    // The pauses the next wait spins at most: the adapted budget within the spins set.
    std::int32_t SpinLimit() const;
    // For waits on a thread that is busy with work of its own, not on one that first has to
    // be woken or given a processor (a step worker waiting while the parent builds a tree
    // alone): a spin that ran out while the release still came within the time the full spins
    // last doubles the budget too, since spinning on would have saved the sleep. Off after
    // Create.
    void SetSpinThroughWork(bool on) { spinThroughWork_.store(on, std::memory_order_relaxed); }

private:
    void GrowTo(std::int32_t worth);
    void Grow(std::int32_t took, std::int32_t spins);  // a spin that succeeded after took pauses
    void Shrink(std::int32_t limit);                   // a spin of limit pauses that was wasted

    alignas(64) std::atomic<std::int32_t> count_{0};  // below zero: minus the sleepers
    std::int32_t maximum_ = 0;
    std::atomic<std::int32_t> spins_{0};
    std::atomic<std::int32_t> budget_{0};    // what the last waits' spins say is worth spinning
    std::atomic<bool> spinThroughWork_{false};
    std::atomic<std::uint64_t> releasedAt_{0};  // counter time of the last release that woke a sleeper
    plat::os::Semaphore* handle_ = nullptr;  // the sleepers' wake-ups
};

namespace testing {
// Whether the waits count the machine as short of processors: as they see it (Detected, the
// default), or never or always, for tests of the budget that other load on the machine must
// not sway. Any thread; for the whole process.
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
