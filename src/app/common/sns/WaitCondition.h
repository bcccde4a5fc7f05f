// A condition variable over a manual-reset event, for threads that already share a critical
// section (the owner lock): connections, photo jobs and request screens. A notify with no
// waiter is not remembered, and a woken waiter must re-test its own condition.
#pragma once
#include <plat/os/Sync.h>

#include <cstdint>

namespace vireo::sns {

class WaitCondition {
public:
    // owner: the lock every waiter holds when it calls wait; it must outlive the condition.
    explicit WaitCondition(plat::os::CriticalSection* owner);
    WaitCondition(const WaitCondition&) = delete;
    WaitCondition& operator=(const WaitCondition&) = delete;

    // Called with the owner lock held; returns with it held again after one release.
    void wait();
    // Releases one waiter that is not yet released; nothing when there is none.
    void notifyOne();

    std::int32_t waiters();
    std::int32_t released();

private:
    plat::os::CriticalSection cvLock_;
    plat::os::CriticalSection* mutex_;
    plat::os::Event event_{true, false};
    std::int32_t waiters_ = 0;
    std::int32_t released_ = 0;
    std::int32_t generation_ = 0;
};

}  // namespace vireo::sns
