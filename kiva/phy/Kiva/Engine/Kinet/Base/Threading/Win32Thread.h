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
// a spin that ran out (the releasing thread was late, as on a machine with more threads
// than cores, where the spinner keeps it from running) halves the next waits' budget, down to
// kMinSpins, and a spin that succeeded lets the budget grow to twice what it took, up to spins.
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

private:
    alignas(64) std::atomic<std::int32_t> count_{0};  // below zero: minus the sleepers
    std::int32_t maximum_ = 0;
    std::atomic<std::int32_t> spins_{0};
    std::atomic<std::int32_t> budget_{0};    // what the last waits' spins say is worth spinning
    plat::os::Semaphore* handle_ = nullptr;  // the sleepers' wake-ups
};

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
