/*
 * Hands out wait slots as bits in masks that are read and changed under one lock, with one
 * semaphore per slot. A thread calls take and then wait with the slot it got; releaseAll signals
 * the semaphore in between, and wait clears the slot's bits afterwards. A release that comes
 * before the holder reaches wait is not lost, since the semaphore keeps its count.
 */
#include <app/common/GameMain/startup/IntervalGate.h>

#include <plat/os/Process.h>

namespace vireo {

using ThreadUtil::MutexEx;

IntervalGate::IntervalGate() {
    MutexEx::create(&lock_);
    for (std::uint64_t& semaphore : semaphores_) {
        semaphore = ThreadUtil::createSemaphore(0, 0x0FFFFFFF);
        if (!semaphore) plat::os::fatal("[appGame] the interval gate cannot create its semaphores");
    }
}

IntervalGate::~IntervalGate() {
    if (inUse_) plat::os::fatal("[appGame] the interval gate is destroyed while threads wait in it (slots 0x%x)", inUse_);
    for (std::uint64_t& semaphore : semaphores_) ThreadUtil::closeHandle(semaphore);
    MutexEx::destroy(&lock_);
}

std::int32_t IntervalGate::take() {
    std::int32_t slot = -1;
    MutexEx::lock(&lock_, 0);
    if (!closed_.load()) {
        for (std::int32_t i = 0; i < kSlotCount; ++i) {
            if (!(inUse_ & (1u << i))) {
                inUse_ |= 1u << i;
                waiting_ |= 1u << i;
                slot = i;
                break;
            }
        }
    }
    MutexEx::unlock(&lock_);
    return slot;
}

void IntervalGate::wait(std::int32_t slot) {
    // A failed take gives -1, which returns here without blocking.
    if (slot < 0 || slot >= kSlotCount) return;
    ThreadUtil::waitHandle(semaphores_[slot]);
    MutexEx::lock(&lock_, 0);
    const std::uint32_t bit = 1u << slot;
    // The bits go only after the signal is consumed, so the slot's next holder finds no leftover
    // count.
    inUse_ &= ~bit;
    released_ &= ~bit;
    waiting_ &= ~bit;
    MutexEx::unlock(&lock_);
}

void IntervalGate::releaseAll() {
    MutexEx::lock(&lock_, 0);
    // A slot is signalled once per holder, however often this runs: in use 0b101 with released
    // 0b001 leaves 0b100 due.
    const std::uint32_t due = inUse_ & ~released_;
    for (std::int32_t i = 0; i < kSlotCount; ++i) {
        if (due & (1u << i)) ThreadUtil::releaseSemaphore(semaphores_[i], 1);
    }
    released_ |= due;
    MutexEx::unlock(&lock_);
}

void IntervalGate::close() {
    // Set before the release, so a later take fails and an earlier one is seen by releaseAll.
    closed_.store(1);
    releaseAll();
}

std::uint32_t IntervalGate::inUseMask() {
    MutexEx::lock(&lock_, 0);
    const std::uint32_t mask = inUse_;
    MutexEx::unlock(&lock_);
    return mask;
}

std::uint32_t IntervalGate::waitingMask() {
    MutexEx::lock(&lock_, 0);
    const std::uint32_t mask = waiting_;
    MutexEx::unlock(&lock_);
    return mask;
}

}  // namespace vireo
