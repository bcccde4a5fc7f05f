// A small wake-up set: up to four threads each take a ticket, sleep on it, and wake when
// another thread signals the set (a pool freed a buffer, the decoder finished an entry).
// A thread that finds no free ticket gets -1 and retries at once; wait and release ignore
// tickets outside 0-3. Every operation takes the set's own lock.
#pragma once
#include <cstdint>

#include <util/lib_sys/ThreadUtil.h>

namespace vireo::io {

class SignalSet {
public:
    static constexpr int kTicketCount = 4;
    static constexpr std::int32_t kSemaphoreMaximum = 0x0FFFFFFF;

    SignalSet();
    ~SignalSet();
    SignalSet(const SignalSet&) = delete;
    SignalSet& operator=(const SignalSet&) = delete;

    // A free ticket 0-3 with its signalled and waiting bits cleared, or -1.
    int acquire();
    // Sleeps until the ticket is signalled (at once when it already was).
    void wait(int ticket);
    // Wakes every taken ticket that is not signalled yet.
    void signalAll();
    // Gives the ticket back; its semaphore is left at zero.
    void release(int ticket);

private:
    std::uint32_t taken_ = 0;
    std::uint32_t signalled_ = 0;
    std::uint32_t waiting_ = 0;
    std::uint64_t semaphores_[kTicketCount] = {};
    ThreadUtil::MutexEx lock_;
};

}  // namespace vireo::io
