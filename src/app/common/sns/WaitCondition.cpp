#include <app/common/sns/WaitCondition.h>

namespace vireo::sns {

WaitCondition::WaitCondition(plat::os::CriticalSection* owner) : mutex_(owner) {}

void WaitCondition::wait() {
    cvLock_.Enter();
    ++waiters_;
    const std::int32_t seen = generation_;
    cvLock_.Leave();
    mutex_->Leave();
    for (;;) {
        event_.Wait();
        // The release is taken in the same section that sees it: a second waiter woken by the
        // still-set event then finds it gone, so one notify never lets two waiters out.
        cvLock_.Enter();
        const bool over = released_ > 0 && generation_ != seen;
        if (over) {
            --waiters_;
            // Reset here, not after leaving: a notify between the two would be lost.
            if (--released_ == 0) event_.Reset();
        }
        cvLock_.Leave();
        if (over) break;
    }
    mutex_->Enter();
}

void WaitCondition::notifyOne() {
    plat::os::ScopedCriticalSection hold(cvLock_);
    if (waiters_ > released_) {
        event_.Set();
        ++released_;
        ++generation_;
    }
}

std::int32_t WaitCondition::waiters() {
    plat::os::ScopedCriticalSection hold(cvLock_);
    return waiters_;
}

std::int32_t WaitCondition::released() {
    plat::os::ScopedCriticalSection hold(cvLock_);
    return released_;
}

}  // namespace vireo::sns
