#include <Kiva/Engine/Kinet/Base/Threading/Win32Thread.h>

#include <algorithm>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <plat/os/Clock.h>
#include <plat/os/Sync.h>

#include <Kiva/Engine/Kinet/Context.h>

namespace Varn::Kiva::Engine::Kinet::Base::Threading {
namespace {

// One spin of a wait: tells the core a loop is polling (and frees it for the other hardware
// thread).
inline void Pause() {
#if defined(__SSE2__)
    _mm_pause();
#endif
}

// A spin reads the clock once every this many pauses (some ten microseconds of them).
constexpr std::int32_t kClockSpins = 256;
// A stretch of kClockSpins pauses that took this long (1 ms, in 100 ns counter ticks) lost
// its processor to the scheduler: an interrupt or a cache miss is far shorter, a turn of
// another thread at least this long.
constexpr std::uint64_t kLostTicks = 10000;
// How long the machine counts as short of processors after a spinner lost its processor.
constexpr std::uint64_t kCrowdedForTicks = 1000000;  // 100 ms

std::atomic<std::uint64_t> gCrowdedUntil{0};
std::atomic<testing::Crowding> gCrowding{testing::Crowding::Detected};

bool Crowded(std::uint64_t now) {
    switch (gCrowding.load(std::memory_order_relaxed)) {
    case testing::Crowding::Never: return false;
    case testing::Crowding::Always: return true;
    default: return now < gCrowdedUntil.load(std::memory_order_relaxed);
    }
}

std::int32_t LimitAt(std::int32_t spins, std::uint64_t now) {
    return Crowded(now) ? std::min(spins, Semaphore::kCrowdedSpins) : spins;
}

}  // namespace

bool Semaphore::Create(std::int32_t initial, std::int32_t maximum, std::int32_t spins) {
    Close();
    void* memory = Allocate(sizeof(plat::os::Semaphore));
    if (!memory) return false;
    // Counts only the wake-ups owed to sleepers, of which there are never more than threads.
    handle_ = new (memory) plat::os::Semaphore(0, 0x7FFFFFFF);
    maximum_ = maximum;
    SetSpins(spins);
    count_.store(initial < 0 ? 0 : initial > maximum ? maximum : initial, std::memory_order_release);
    return true;
}

void Semaphore::Close() {
    if (!handle_) return;
    handle_->~Semaphore();
    Free(handle_);
    handle_ = nullptr;
}

std::int32_t Semaphore::SpinLimit() const {
    return LimitAt(spins_.load(std::memory_order_relaxed), plat::os::performanceCounter());
}

void Semaphore::Wait() {
    if (!handle_) return;
    std::uint64_t mark = plat::os::performanceCounter();
    const std::int32_t limit = LimitAt(spins_.load(std::memory_order_relaxed), mark);
    for (std::int32_t k = 0; k < limit; ++k) {
        std::int32_t c = count_.load(std::memory_order_relaxed);
        if (c > 0 && count_.compare_exchange_weak(c, c - 1, std::memory_order_acquire, std::memory_order_relaxed))
            return;
        if (k % kClockSpins == kClockSpins - 1) {
            const std::uint64_t now = plat::os::performanceCounter();
            if (now - mark >= kLostTicks) {
                // Spinning on would take a processor from the threads this wait waits for.
                gCrowdedUntil.store(now + kCrowdedForTicks, std::memory_order_relaxed);
                break;
            }
            mark = now;
        }
        Pause();
    }
    if (count_.fetch_sub(1, std::memory_order_acquire) > 0) return;
    handle_->Wait();  // a release saw this sleeper and owes it the wake-up
}

void Semaphore::Release() {
    if (!handle_) return;
    std::int32_t c = count_.load(std::memory_order_relaxed);
    do {
        if (c >= maximum_) return;
    } while (!count_.compare_exchange_weak(c, c + 1, std::memory_order_release, std::memory_order_relaxed));
    if (c < 0) handle_->Release(1);
}

namespace testing {
void SetCrowding(Crowding crowding) { gCrowding.store(crowding, std::memory_order_relaxed); }
}  // namespace testing

void SetThreadName(plat::os::ThreadId id, const char* name) {
    // Threads started here are named at start; a name for another thread is only kept when
    // it is the calling one.
    if (name && id == plat::os::currentThreadId()) plat::os::setCurrentThreadName(name);
}

Win32Thread::~Win32Thread() {
    Stop();
    start_.Close();
    done_.Close();
}

bool Win32Thread::Start(std::int32_t, std::uint32_t stackSize, IRunnable* runnable, const char* name) {
    if (thread_) Stop();
    runnable_ = runnable;
    pending_.exchange(0);
    if (!start_.Create(0, 255) || !done_.Create(0, 4)) return false;
    void* memory = Allocate(sizeof(plat::os::Thread));
    if (!memory) return false;
    thread_ = new (memory) plat::os::Thread();
    plat::os::ThreadStart start;
    start.entry = &Win32Thread::ThreadMain;
    start.argument = this;
    start.name = name;
    start.stackSize = stackSize;
    start.priority = plat::os::kPriorityAboveNormal;
    if (!thread_->Start(start)) {
        thread_->~Thread();
        Free(thread_);
        thread_ = nullptr;
        return false;
    }
    return true;
}

void Win32Thread::ThreadMain(void* argument) {
    auto* self = static_cast<Win32Thread*>(argument);
    self->start_.Wait();
    while (self->pending_.load() > 0) {
        self->runnable_->Run();
        self->pending_.fetch_sub(1);
        self->done_.Release();
        self->start_.Wait();
    }
    self->done_.Release();
}

void Win32Thread::Post() {
    pending_.fetch_add(1);
    start_.Release();
}

void Win32Thread::WaitIdle() {
    // The done semaphore saturates at 4; the count is read again after every wake.
    while (pending_.load() > 0) done_.Wait();
}

void Win32Thread::Stop() {
    if (!thread_) return;
    WaitIdle();
    pending_.exchange(0);
    start_.Release();
    thread_->Join();
    thread_->~Thread();
    Free(thread_);
    thread_ = nullptr;
    start_.Close();
    done_.Close();
}

}  // namespace Varn::Kiva::Engine::Kinet::Base::Threading
