/*
 * Moves calls between threads through a ring of entries and hands results back through a separate
 * table. invoke either runs the function at once or appends it to the ring; run takes entries out
 * in order, and storeResult files each wanted result under function, target and serial, where the
 * waiting invoke finds it. Three locks split the state: queueLock_ for the ring, resultLock_ for
 * the results, workLock_ for the work heap and its history. No lock is held while a queued
 * function runs or while a wait sleeps.
 */
#include <plat/os/Process.h>
#include <util/lib_sys/AppThread.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DelegateQueue.h>
#include <util/lib_sys/LockedHeap.h>

#include <cstring>
#include <new>

namespace vireo {
namespace {

using ThreadUtil::MutexEx;

constexpr std::uint32_t kPollMs = 10;
constexpr std::int32_t kWorkHeapSlot = 2;

// Wraps within the ring: 4095 goes to 0. The ring counts as full when advance(tail_) equals head_,
// so one slot stays empty and head_ == tail_ can only mean an empty ring.
std::uint16_t advance(std::uint32_t index) {
    return std::uint16_t((index + 1) % DelegateQueue::kRingSize);
}

}  // namespace

DelegateQueue::DelegateQueue(AppThread* owner, std::uint32_t workHeapSize)
    : owner_(owner), workHeapSize_(workHeapSize) {
    MutexEx::prepare(&workLock_);
    MutexEx::create(&workLock_);
    MutexEx::prepare(&queueLock_);
    MutexEx::create(&queueLock_);
    MutexEx::prepare(&resultLock_);
    MutexEx::create(&resultLock_);
    // A clear bit marks a free result slot, so results_ itself needs no clearing; likewise ring_
    // is read only between head_ and tail_.
    std::memset(resultBitmap_, 0, sizeof resultBitmap_);
    std::memset(history_, 0, sizeof history_);
    alive_.store(1);
    workHeapBuffer_ = ::operator new(workHeapSize);
    // Every queue records its work heap in heap slot 2 in turn.
    workHeap_ = LockedHeap::create(workHeapBuffer_, workHeapSize, kWorkHeapSlot, false);
}

DelegateQueue::~DelegateQueue() {
    // Comes first because the run needs the locks, and the functions may still use blocks of the
    // work heap.
    run();
    MutexEx::destroy(&resultLock_);
    MutexEx::destroy(&queueLock_);
    MutexEx::destroy(&workLock_);
    ::operator delete(workHeapBuffer_);
}

// A null target never counts as exiting, so a call without a target waits on even with
// kDropIfTargetExiting.
bool DelegateQueue::targetExiting(std::uint32_t flags, AppThread* target) {
    return (flags & kDropIfTargetExiting) && target && (target->flags.load() & AppThread::kExitRequested);
}

DelegateQueue::Word DelegateQueue::invoke(std::uint32_t flags, Function fn, AppThread* target, Word a1,
                                          Word a2, Word a3, std::uintptr_t callerAddress) {
    // Tested before the null check, so a queue that is not alive gives 0 even for a null function.
    // Only new calls are refused; run still executes what the ring holds.
    if (!alive_.load()) return 0;
    if (!fn) plat::os::fatal("DelegateQueue::invoke with a null function (caller %p)", (void*)callerAddress);

    const bool mayRunNow = owner_ ? target == owner_ : ThreadUtil::isMainThread();
    // A call run here takes no serial and stores no result; the caller gets the function's own
    // value, even with kNoWait.
    if (mayRunNow && !(flags & kAlwaysQueue)) return fn(a1, a2, a3);

    // Taken before the lock, so two threads racing here may enter the ring in a different order
    // from their serials.
    const std::uint32_t serial = std::uint32_t(ThreadUtil::atomicIncrement(&serialCounter_));
    MutexEx::lock(&queueLock_);
    for (;;) {
        if (targetExiting(flags, target)) {
            MutexEx::unlock(&queueLock_);
            return 0;
        }
        if (advance(tail_) != head_) break;
        // run needs this lock to move head_ and make room, so it is let go during the sleep. The
        // exit flag is tested again on each round.
        MutexEx::unlock(&queueLock_);
        ThreadUtil::sleep(kPollMs);
        MutexEx::lock(&queueLock_);
    }
    ring_[tail_] = CallEntry{fn, a1, a2, a3, target, callerAddress, serial, flags};
    ++pending_;
    tail_ = advance(tail_);
    MutexEx::unlock(&queueLock_);

    if (flags & kNoWait) return 0;
    if (flags & kReturnSerial) return serial;

    MutexEx::lock(&resultLock_);
    for (;;) {
        // Leaves the loop with resultLock_ held, so the search of the ring below takes queueLock_
        // second, as the lock order demands.
        if (targetExiting(flags, target)) break;
        for (std::uint32_t slot = 0; slot < kResultSlots; ++slot) {
            if (!(resultBitmap_[slot / 32] & (1u << (slot % 32)))) continue;
            const ResultEntry& r = results_[slot];
            // The serial tells apart calls with the same function and target, whose results may
            // lie in the table together.
            if (r.fn == fn && r.target == target && r.serial == serial) {
                // Copied before the lock is released, as a clear bit lets storeResult overwrite
                // the slot.
                Word result = r.result;
                resultBitmap_[slot / 32] &= ~(1u << (slot % 32));
                --resultCount_;
                MutexEx::unlock(&resultLock_);
                return result;
            }
        }
        MutexEx::unlock(&resultLock_);
        ThreadUtil::sleep(kPollMs);
        MutexEx::lock(&resultLock_);
    }

    // The target was told to exit: take the call out if it has not started. A call that
    // already ran leaves its result in the table.
    MutexEx::lock(&queueLock_);
    for (std::uint32_t i = head_; i != tail_; i = advance(i)) {
        if (ring_[i].fn == fn && ring_[i].target == target && ring_[i].serial == serial) {
            removeEntryNoLock(i);
            break;
        }
    }
    MutexEx::unlock(&queueLock_);
    MutexEx::unlock(&resultLock_);
    return 0;
}

// Not inlined, so that the return address read here is the place that called this wrapper; the
// same holds for the three wrappers below.
__attribute__((noinline)) DelegateQueue::Word DelegateQueue::call(Function fn, AppThread* target, Word a1,
                                                                  Word a2, Word a3) {
    return invoke(0, fn, target, a1, a2, a3, reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
}

__attribute__((noinline)) DelegateQueue::Word DelegateQueue::post(Function fn, AppThread* target, Word a1,
                                                                  Word a2, Word a3) {
    return invoke(kNoWait, fn, target, a1, a2, a3,
                  reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
}

__attribute__((noinline)) DelegateQueue::Word DelegateQueue::postQueued(Function fn, AppThread* target,
                                                                        Word a1, Word a2, Word a3) {
    return invoke(kNoWait | kAlwaysQueue, fn, target, a1, a2, a3,
                  reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
}

// kReturnSerial needs kAlwaysQueue beside it: a call run at once would return the function's value
// in place of a serial and leave nothing in the table.
__attribute__((noinline)) std::uint32_t DelegateQueue::postForSerial(Function fn, AppThread* target, Word a1,
                                                                     Word a2, Word a3) {
    return std::uint32_t(invoke(kAlwaysQueue | kReturnSerial, fn, target, a1, a2, a3,
                                reinterpret_cast<std::uintptr_t>(__builtin_return_address(0))));
}

void DelegateQueue::run() {
    ThreadUtil::atomicIncrement(&runCount_);
    MutexEx::lock(&queueLock_);
    // Calls queued while this run works wait for the next run.
    std::uint32_t budget = pending_;
    while (head_ != tail_) {
        // Copied out, because once head_ has moved on and the lock is released, invoke may refill
        // this slot.
        CallEntry entry = ring_[head_];
        head_ = advance(head_);
        --pending_;
        // Set under the same lock as the decrement of pending_, so waitIdle cannot find the call
        // neither pending nor running.
        runningThread_.store(ThreadUtil::getCurrentThreadId());
        // The function runs with no queue lock held, so it may post to any queue.
        MutexEx::unlock(&queueLock_);
        Word result = entry.fn(entry.a1, entry.a2, entry.a3);
        runningThread_.store(0);
        if (!(entry.flags & kNoWait)) storeResult(entry, result);
        // The lock is already released here, so a plain return is right. With 3 calls pending at
        // the start, the third brings the budget to 0.
        if (--budget == 0) return;
        MutexEx::lock(&queueLock_);
    }
    MutexEx::unlock(&queueLock_);
}

void DelegateQueue::storeResult(const CallEntry& entry, Word result) {
    for (;;) {
        MutexEx::lock(&resultLock_);
        for (std::uint32_t word = 0; word < kResultSlots / 32; ++word) {
            if (resultBitmap_[word] == 0xFFFFFFFFu) continue;
            // Picks the lowest clear bit. With word 0 full and word 1 at 0x7, the inverted word
            // ends in three zero bits, so bit is 3 and the slot is 32 + 3 = 35.
            std::uint32_t bit = std::uint32_t(__builtin_ctz(~resultBitmap_[word]));
            resultBitmap_[word] |= 1u << bit;
            ++resultCount_;
            results_[word * 32 + bit] = ResultEntry{entry.fn, result, entry.target, entry.serial};
            MutexEx::unlock(&resultLock_);
            return;
        }
        // Full: the running thread stalls until a waiter collects a result.
        MutexEx::unlock(&resultLock_);
        ThreadUtil::sleep(kPollMs);
    }
}

// Closes the gap by moving each later entry one place towards head_, which keeps the call order.
// The caller must hold queueLock_. With head_ 4094 and tail_ 1, removing entry 4095 copies entry 0
// into it, and tail_ becomes (1 + 4095) % 4096 = 0.
void DelegateQueue::removeEntryNoLock(std::uint32_t index) {
    for (std::uint32_t i = index, next = advance(index); next != tail_; i = next, next = advance(next)) {
        ring_[i] = ring_[next];
    }
    tail_ = std::uint16_t((tail_ + kRingSize - 1) % kRingSize);
    --pending_;
}

// Sees only calls still in the ring; one that run has taken out is not found, even while it is
// running.
bool DelegateQueue::isQueued(Function fn) {
    MutexEx::lock(&queueLock_);
    bool found = false;
    for (std::uint32_t i = head_; i != tail_ && !found; i = advance(i)) found = ring_[i].fn == fn;
    MutexEx::unlock(&queueLock_);
    return found;
}

std::uint16_t DelegateQueue::getPendingCount() {
    MutexEx::lock(&queueLock_);
    std::uint16_t pending = pending_;
    MutexEx::unlock(&queueLock_);
    return pending;
}

void DelegateQueue::waitIdle() {
    for (;;) {
        MutexEx::lock(&queueLock_);
        bool idle = pending_ == 0 && runningThread_.load() == 0;
        MutexEx::unlock(&queueLock_);
        if (idle) return;
        ThreadUtil::sleep(kPollMs);
    }
}

void DelegateQueue::cancel(Function fn, Word a1, Word a2, Word a3) {
    MutexEx::lock(&queueLock_);
    for (std::uint32_t i = head_; i != tail_; i = advance(i)) {
        const CallEntry& e = ring_[i];
        // The target is not compared, so a match may be meant for any thread.
        if (e.fn == fn && e.a1 == a1 && e.a2 == a2 && e.a3 == a3) {
            removeEntryNoLock(i);
            break;
        }
    }
    MutexEx::unlock(&queueLock_);
}

bool DelegateQueue::discardResults(Function fn, AppThread* target) {
    bool any = false;
    MutexEx::lock(&resultLock_);
    for (std::uint32_t slot = 0; slot < kResultSlots; ++slot) {
        if (!(resultBitmap_[slot / 32] & (1u << (slot % 32)))) continue;
        // The serial is not compared, so results of several postForSerial calls can go at once.
        if (results_[slot].fn == fn && results_[slot].target == target) {
            resultBitmap_[slot / 32] &= ~(1u << (slot % 32));
            --resultCount_;
            any = true;
        }
    }
    MutexEx::unlock(&resultLock_);
    return any;
}

void* DelegateQueue::allocWork(std::uint32_t size, std::uintptr_t tag) {
    if (size == 0) size = 1;  // the heap refuses 0, which would wait for ever
    void* block;
    for (;;) {
        MutexEx::lock(&workLock_);
        block = workHeap_->allocate(std::int32_t(size), false, 16);
        if (block) break;
        // freeWork needs this lock to give memory back, so holding it through the sleep would keep
        // the heap full.
        MutexEx::unlock(&workLock_);
        debugPrintf("can't alloc delegate work size = %d\n", int(size));
        ThreadUtil::sleep(kPollMs);
    }
    // The break above left workLock_ held, so the history keeps the order of the heap operations.
    recordHistory(1, block, tag);
    MutexEx::unlock(&workLock_);
    return block;
}

void DelegateQueue::freeWork(void* block, std::uintptr_t tag) {
    MutexEx::lock(&workLock_);
    recordHistory(0, block, tag);
    workHeap_->free(block);
    MutexEx::unlock(&workLock_);
}

void DelegateQueue::recordHistory(std::uint32_t kind, void* block, std::uintptr_t tag) {
    // Callers hold workLock_. The count goes up first, so sequences start at 1: record 1 lands in
    // slot 0 and record 257 overwrites it there.
    ++historyCount_;
    history_[historyIndex_] = HistoryRecord{kind, historyCount_, block, tag};
    historyIndex_ = (historyIndex_ + 1) % kHistorySize;
}

}  // namespace vireo
