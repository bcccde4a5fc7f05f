// Waitable objects: events (auto and manual reset), counting semaphores with a
// maximum, recursive mutexes and critical sections. Waits take milliseconds or kInfinite.
#pragma once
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

// Recursive critical section, cheap when uncontended.
class CriticalSection {
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    void Enter();
    bool TryEnter();
    void Leave();

private:
    alignas(8) unsigned char storage_[48];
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
