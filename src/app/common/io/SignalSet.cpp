/*
 * Lets threads sleep on numbered tickets, each backed by one semaphore and one bit in three masks
 * that the lock guards. A thread acquires a ticket, waits on it at most once, then releases it;
 * signalAll posts a taken ticket once until it is released.
 */
#include <app/common/io/SignalSet.h>

namespace vireo::io {

using ThreadUtil::MutexEx;

SignalSet::SignalSet() {
    MutexEx::prepare(&lock_);
    MutexEx::create(&lock_);
    for (std::uint64_t& s : semaphores_) s = ThreadUtil::createSemaphore(0, kSemaphoreMaximum);
}

SignalSet::~SignalSet() {
    for (std::uint64_t& s : semaphores_) ThreadUtil::closeHandle(s);
    MutexEx::destroy(&lock_);
}

int SignalSet::acquire() {
    MutexEx::lock(&lock_);
    int ticket = -1;
    for (int i = 0; i < kTicketCount; ++i) {
        if (!(taken_ & (1u << i))) {
            ticket = i;
            break;
        }
    }
    if (ticket >= 0) {
        taken_ |= 1u << ticket;
        signalled_ &= ~(1u << ticket);
        waiting_ &= ~(1u << ticket);
    }
    MutexEx::unlock(&lock_);
    return ticket;
}

void SignalSet::wait(int ticket) {
    if (ticket < 0 || ticket >= kTicketCount) return;
    MutexEx::lock(&lock_);
    if (!(taken_ & (1u << ticket))) {
        MutexEx::unlock(&lock_);
        return;
    }
    waiting_ |= 1u << ticket;
    MutexEx::unlock(&lock_);
    // Sleeps outside the lock, since signalAll needs it to post. A signal that lands between the
    // unlock and this call stays in the semaphore's count, so the wake is not lost.
    ThreadUtil::waitHandle(semaphores_[ticket]);
}

void SignalSet::signalAll() {
    MutexEx::lock(&lock_);
    for (int i = 0; i < kTicketCount; ++i) {
        std::uint32_t bit = 1u << i;
        // The signalled bit keeps repeated signals from piling up: two calls before a release
        // still post once, which is the single count that wait or release consumes.
        if ((taken_ & bit) && !(signalled_ & bit)) {
            signalled_ |= bit;
            ThreadUtil::releaseSemaphore(semaphores_[i], 1);
        }
    }
    MutexEx::unlock(&lock_);
}

void SignalSet::release(int ticket) {
    if (ticket < 0 || ticket >= kTicketCount) return;
    MutexEx::lock(&lock_);
    std::uint32_t bit = 1u << ticket;
    taken_ &= ~bit;
    // Balance the semaphore: a signal that nobody waited for is consumed here, and a
    // ticket never signalled gets the release it would have had, consumed at once.
    if (!(signalled_ & bit)) ThreadUtil::releaseSemaphore(semaphores_[ticket], 1);
    if (!(waiting_ & bit)) ThreadUtil::waitHandle(semaphores_[ticket]);
    signalled_ &= ~bit;
    waiting_ &= ~bit;
    MutexEx::unlock(&lock_);
}

}  // namespace vireo::io
