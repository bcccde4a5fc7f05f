/*
 * Forwards locking to the platform's critical section; a scoped lock keeps a null pointer when it
 * took nothing, so its destructor unlocks exactly what its constructor locked.
 */
#include <Kiva/Engine/Kinet/Base/Threading/Lock.h>

namespace Varn::Kiva::Engine::Kinet::Base::Threading {
namespace {

constexpr std::uint8_t kThreading = 1;

}  // namespace

void CriticalSection::Lock() { section_.Enter(); }
void CriticalSection::Unlock() { section_.Leave(); }

ScopedLock::ScopedLock(CriticalSection& section) : section_(kThreading ? &section : nullptr) {
    if (section_) section_->Lock();
}
ScopedLock::~ScopedLock() {
    if (section_) section_->Unlock();
}

bool IsThreadingEnabled() { return kThreading != 0; }

CriticalSection& GetLibraryLock() {
    // Built on the first call; the language guards that against racing threads.
    static CriticalSection lock;
    return lock;
}

}  // namespace Varn::Kiva::Engine::Kinet::Base::Threading
