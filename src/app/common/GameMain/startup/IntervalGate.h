// Lets other threads wait for the main thread's next interval step. A waiter takes the
// lowest free of twelve slots and blocks on its semaphore; once per frame the main thread
// releases every slot in use that it has not released yet. After close every wait returns
// at once and the slots still held are released.
#pragma once
#include <atomic>
#include <cstdint>

#include <util/lib_sys/ThreadUtil.h>

namespace vireo {

class IntervalGate {
public:
    static constexpr std::int32_t kSlotCount = 12;

    IntervalGate();
    // Every slot must be free (no thread may still wait).
    ~IntervalGate();
    IntervalGate(const IntervalGate&) = delete;
    IntervalGate& operator=(const IntervalGate&) = delete;

    // The slot taken, or -1 when all twelve are in use (the caller retries) or the gate is
    // closed.
    std::int32_t take();
    // Blocks until the main thread released the slot, then frees it.
    void wait(std::int32_t slot);
    // Main thread, once per interval.
    void releaseAll();
    // No more turns: waits return at once from now on and the waiting threads are let go.
    void close();
    bool isClosed() const { return closed_.load() != 0; }

    std::uint32_t inUseMask();
    std::uint32_t waitingMask();

private:
    std::uint64_t semaphores_[kSlotCount] = {};
    std::uint32_t inUse_ = 0;     // a thread holds the slot
    std::uint32_t released_ = 0;  // the main thread released it, the holder has not left yet
    std::uint32_t waiting_ = 0;   // the holder blocks on the semaphore
    std::atomic<std::uint32_t> closed_{0};
    ThreadUtil::MutexEx lock_;
};

}  // namespace vireo
