// Waitable objects: events (auto and manual reset), counting semaphores with a
// maximum, recursive mutexes and critical sections (also one that passes in turns).
// Waits take milliseconds or kInfinite.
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

// Makes every running thread of this process pass a full memory barrier before it returns (a
// flush of all its processors' write buffers). A thread may then publish a flag with a plain
// store and read another thread's flag right after, while that other thread stores its own
// flag, calls this and reads the first: one of the two sees the other's flag. False, without a
// barrier, where the system has none; HasProcessWideBarrier answers without making one.
bool HasProcessWideBarrier();
bool ProcessWideBarrier();

// Recursive critical section for data that several threads use in many short calls (memory
// spaces, record pools). Uncontended, entering it costs one atomic operation and leaving it a
// plain store. Under contention one waiter at a time stays awake and the others sleep, woken
// one at a time in the order they slept. The awake waiter polls briefly and takes the section
// when it finds it idle, which serves a holder that needs it now and then; a holder that takes
// it again between two calls keeps it for a turn of about 50 microseconds, after which the
// awake waiter asks for it and the holder hands it over at its next leave, then waits itself.
// A section passed at every call would move its data and the callers' caches between
// processors each time and keep every waiter's processor busy; passed in turns, the holder
// runs at the speed of a thread alone and the waiters cost nothing while they wait. A leave
// that misses a sleeper (its store can still be on its way when it looks) costs that sleeper
// at most a short timed wait. The all-zero state is a free section.
class TurnCriticalSection {
public:
    constexpr TurnCriticalSection() = default;
    TurnCriticalSection(const TurnCriticalSection&) = delete;
    TurnCriticalSection& operator=(const TurnCriticalSection&) = delete;

    void Enter() {
        const std::uintptr_t self = Self();
        // A free section is the common case: the owner is asked only when it is held.
        std::uint32_t entry = entry_.load(std::memory_order_relaxed);
        if ((entry & kHeld) != 0 || (waiters_.load(std::memory_order_relaxed) & kAsked) != 0 ||
            !entry_.compare_exchange_strong(entry, entry | kHeld, std::memory_order_acquire,
                                            std::memory_order_relaxed)) {
            if (owner_.load(std::memory_order_relaxed) == self) {
                ++depth_;
                return;
            }
            EnterContended(self);
        }
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
    }
    bool TryEnter();
    // Leaving a section this thread does not hold does nothing.
    void Leave() {
        if (owner_.load(std::memory_order_relaxed) != Self()) return;
        if (--depth_ != 0) return;
        owner_.store(0, std::memory_order_relaxed);
        Unlock();
    }

    // Entry without the owner's bookkeeping, for callers that never enter twice and always
    // leave what they entered; not to be mixed with Enter and Leave on one section.
    void Lock() {
        std::uint32_t entry = entry_.load(std::memory_order_relaxed);
        if ((entry & kHeld) != 0 || (waiters_.load(std::memory_order_relaxed) & kAsked) != 0 ||
            !entry_.compare_exchange_strong(entry, entry | kHeld, std::memory_order_acquire,
                                            std::memory_order_relaxed))
            EnterContended(Self());
    }
    void Unlock() {
        // Only the holder writes the entry word: releasing it is a store of the next entry.
        entry_.store(entry_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        const std::uint32_t waiters = waiters_.load(std::memory_order_relaxed);
        if (waiters != 0) LeaveContended(waiters);
    }

private:
    // entry_: bit 0 held; the count of entries and leaves above it, so that a waiter can tell
    // a section left idle from one taken again in the meantime. waiters_: bit 0 a waiter is
    // awake (it polls, waits for the holder's turn to end or asks) and will take the section;
    // bit 1 the awake waiter asks for the section, which nobody else takes then; bit 2 the
    // asking waiter sleeps until the holder leaves; the bits above count the sleepers.
    static constexpr std::uint32_t kHeld = 1;
    static constexpr std::uint32_t kAwake = 1, kAsked = 2, kAskerAsleep = 4, kSleeper = 8;
    static std::uintptr_t Self() {
        static thread_local constinit char mark = 0;
        return reinterpret_cast<std::uintptr_t>(&mark);
    }
    void EnterContended(std::uintptr_t self);
    void LeaveContended(std::uint32_t waiters);
    bool TakeIfFree(std::uint32_t& entry);
    bool Sleep();

    std::atomic<std::uint32_t> entry_{0};
    std::atomic<std::uint32_t> waiters_{0};
    std::atomic<std::uint32_t> wakes_{0};      // wake-ups posted to sleepers and not yet taken
    std::atomic<std::uint32_t> askerWakes_{0};  // bumped to wake the asking waiter
    std::atomic<std::uint64_t> turnStart_{0};  // when the holder took the section from waiters, ns
    std::atomic<std::uintptr_t> owner_{0};
    std::atomic<std::uintptr_t> yielder_{0};  // the last holder asked to hand the section over
    std::uint32_t depth_ = 0;                 // touched by the owner only
};

class ScopedTurnCriticalSection {
public:
    explicit ScopedTurnCriticalSection(TurnCriticalSection& cs) : cs_(cs) { cs_.Enter(); }
    ~ScopedTurnCriticalSection() { cs_.Leave(); }
    ScopedTurnCriticalSection(const ScopedTurnCriticalSection&) = delete;
    ScopedTurnCriticalSection& operator=(const ScopedTurnCriticalSection&) = delete;

private:
    TurnCriticalSection& cs_;
};

// Lock and Unlock of a turn section over a scope.
class ScopedTurnLock {
public:
    explicit ScopedTurnLock(TurnCriticalSection& cs) : cs_(cs) { cs_.Lock(); }
    ~ScopedTurnLock() { cs_.Unlock(); }
    ScopedTurnLock(const ScopedTurnLock&) = delete;
    ScopedTurnLock& operator=(const ScopedTurnLock&) = delete;

private:
    TurnCriticalSection& cs_;
};

}  // namespace plat::os
