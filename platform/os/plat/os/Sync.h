// Waitable objects: events (auto and manual reset), counting semaphores with a
// maximum, recursive mutexes and critical sections. Waits take milliseconds or kInfinite.
#pragma once
#include <atomic>
#include <cstdint>

namespace plat::os {

constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

enum class WaitResult { Signaled, Timeout };

class Event {
public:
    Event(bool manualReset, bool initiallySet);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    void Set();
    void Reset();
    // Auto-reset events release one waiter and clear themselves.
    WaitResult Wait(std::uint32_t ms = kInfinite);
    bool IsSet() const;

private:
    struct Impl;
    Impl* impl_;
};

class Semaphore {
public:
    Semaphore(std::int32_t initial, std::int32_t maximum);
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;
    // False (and no change) when the count would pass the maximum; previous gets the old count.
    bool Release(std::int32_t count = 1, std::int32_t* previous = nullptr);
    WaitResult Wait(std::uint32_t ms = kInfinite);
    std::int32_t Count() const;

private:
    struct Impl;
    Impl* impl_;
};

// Recursive kernel-style mutex: the owner may lock again; Unlock by a non-owner returns false.
class Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    WaitResult Lock(std::uint32_t ms = kInfinite);
    bool Unlock();

private:
    struct Impl;
    Impl* impl_;
};

// Recursive critical section, cheap when uncontended: entering and leaving it costs one
// atomic operation each and no call into the kernel. With a spin count, a thread that finds
// it held first polls it that many rounds before it sleeps, which pays when it is held for a
// few instructions at a time. Only one waiter polls or has been woken at a time; the others
// sleep, and a leaving thread wakes one only when none is awake to take the section, so a
// busy section passes between few threads instead of burning every waiter's processor and a
// kernel call per leave. The all-zero state is a valid free section without spinning.
class CriticalSection {
public:
    constexpr CriticalSection() = default;
    constexpr explicit CriticalSection(std::uint32_t spinCount) : spinCount_(spinCount) {}
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() {
        const std::uintptr_t self = Self();
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return;
        }
        std::uint32_t expected = kFree;
        if (!word_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
            EnterContended();
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
    }
    bool TryEnter();
    // Leaving a section this thread does not hold does nothing.
    void Leave() {
        if (owner_.load(std::memory_order_relaxed) != Self()) return;
        if (--depth_ != 0) return;
        owner_.store(0, std::memory_order_relaxed);
        const std::uint32_t before = word_.fetch_sub(kHeld, std::memory_order_release);
        if (before != kHeld) LeaveContended(before - kHeld);
    }

private:
    // word_: bit 0 held, bit 1 a waiter is awake (polling or woken) and will take the
    // section, the bits above count the sleepers.
    static constexpr std::uint32_t kFree = 0, kHeld = 1, kAwake = 2, kSleeper = 4;
    // A word unique to each running thread, read without a call.
    static std::uintptr_t Self() {
        static thread_local constinit char mark = 0;
        return reinterpret_cast<std::uintptr_t>(&mark);
    }
    void EnterContended();
    void LeaveContended(std::uint32_t word);
    void Sleep();

    std::atomic<std::uint32_t> word_{kFree};
    std::atomic<std::uint32_t> wakes_{0};  // wake-ups posted to sleepers and not yet taken
    std::uint32_t spinCount_ = 0;
    std::atomic<std::uintptr_t> owner_{0};
    std::uint32_t depth_ = 0;  // touched by the owner only
};

class ScopedCriticalSection {
public:
    explicit ScopedCriticalSection(CriticalSection& cs) : cs_(cs) { cs_.Enter(); }
    ~ScopedCriticalSection() { cs_.Leave(); }
    ScopedCriticalSection(const ScopedCriticalSection&) = delete;
    ScopedCriticalSection& operator=(const ScopedCriticalSection&) = delete;

private:
    CriticalSection& cs_;
};

}  // namespace plat::os
