// The library's locks: a critical-section wrapper, the process-wide library lock and the
// threading switch. Every lock site locks only while the switch is on, and it is always on.
// Order where two are held: a world lock first, then the library lock.
#pragma once
#include <cstdint>

#include <plat/os/Sync.h>

namespace Varn::Kiva::Engine::Kinet::Base::Threading {

// Recursive; the same thread may lock again.
class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    void Initialize() {}  // ready from construction; kept for callers that set up in two steps
    void Lock();
    void Unlock();

private:
    plat::os::CriticalSection section_;
};

// Locks for its scope when threading is on.
class ScopedLock {
public:
    explicit ScopedLock(CriticalSection& section);
    ~ScopedLock();
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CriticalSection* section_;
};

bool IsThreadingEnabled();  // true: the switch is set statically and never changed

// The one process-wide lock of the library (the step and the scratch stacks).
CriticalSection& GetLibraryLock();

}  // namespace Varn::Kiva::Engine::Kinet::Base::Threading
