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

// The shortest time a pause has taken in any timed spin of the process, in performance-counter
// ticks per 1,024 pauses; 0 until a spin has been timed. The shortest, because a spinner that
// was itself taken off its processor reads a longer one.
std::atomic<std::uint32_t> gTicksPer1024Pauses{0};
// Spins shorter than this do not time a pause: a few counter ticks say too little.
constexpr std::int32_t kTimedSpins = 256;
// What a spin may take beyond twice its pauses before the spinner counts as taken off its
// processor (a scheduler's turn is far longer; an interrupt or a cache miss is far shorter).
constexpr std::uint64_t kPreemptedTicks = 100;
// About what a sleep and its wake-up cost a waiter here (10 to 50 us): a release that came
// within this of the spin's end would have cost less to spin for.
constexpr std::uint64_t kWakeUpTicks = 500;
// A woken waiter that first ran this long after its release (200 us, several times a wake-up)
// waited for a processor: more threads want to run than there are processors.
constexpr std::uint64_t kCrowdedTicks = 2000;

// Notes how long `pauses` pauses took; returns the shortest time known (0: none yet).
std::uint32_t NoteSpinTime(std::uint64_t ticks, std::int32_t pauses) {
    std::uint32_t best = gTicksPer1024Pauses.load(std::memory_order_relaxed);
    if (pauses < kTimedSpins || ticks == 0) return best;
    const std::uint64_t rate = ticks * 1024 / std::uint64_t(pauses);
    if (rate == 0 || rate > 0xFFFFFFFFu) return best;
    while ((best == 0 || rate < best) &&
           !gTicksPer1024Pauses.compare_exchange_weak(best, std::uint32_t(rate), std::memory_order_relaxed)) {
    }
    return best == 0 || rate < best ? std::uint32_t(rate) : best;
}

// Until when (counter time) the machine counts as short of processors: for a while after a
// spinner lost its processor or a woken waiter waited long for one. Meanwhile no spin that
// ran out lets a budget grow, in any wait of the process.
std::atomic<std::uint64_t> gCrowdedUntil{0};
constexpr std::uint64_t kCrowdedFor = 1000000;  // 100 ms
std::atomic<testing::Crowding> gCrowding{testing::Crowding::Detected};

void NoteCrowded(std::uint64_t now) { gCrowdedUntil.store(now + kCrowdedFor, std::memory_order_relaxed); }
bool Crowded(std::uint64_t now) {
    switch (gCrowding.load(std::memory_order_relaxed)) {
    case testing::Crowding::Never: return false;
    case testing::Crowding::Always: return true;
    default: return now < gCrowdedUntil.load(std::memory_order_relaxed);
    }
}

// True when `pauses` pauses that took `ticks` took far longer than pauses take: the spinning
// thread lost its processor meanwhile, as happens when more threads want to run than there
// are processors.
bool SpinnerPreempted(std::uint64_t ticks, std::int32_t pauses, std::uint32_t rate) {
    return rate != 0 && ticks > 2 * (std::uint64_t(pauses) * rate / 1024) + kPreemptedTicks;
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
    budget_.store(spins_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    spinThroughWork_.store(false, std::memory_order_relaxed);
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
    return std::min(spins_.load(std::memory_order_relaxed), budget_.load(std::memory_order_relaxed));
}

void Semaphore::GrowTo(std::int32_t worth) {
    if (worth > budget_.load(std::memory_order_relaxed)) budget_.store(worth, std::memory_order_relaxed);
}

void Semaphore::Grow(std::int32_t took, std::int32_t spins) {
    GrowTo(took > (spins - kMinSpins) / 2 ? spins : 2 * took + kMinSpins);
}

void Semaphore::Shrink(std::int32_t limit) {
    budget_.store(std::max(kMinSpins, limit / 2), std::memory_order_relaxed);
}

void Semaphore::Wait() {
    if (!handle_) return;
    const std::int32_t spins = spins_.load(std::memory_order_relaxed);
    const std::int32_t limit = SpinLimit();
    std::uint64_t start = 0;
    for (std::int32_t k = 0; k < limit; ++k) {
        std::int32_t c = count_.load(std::memory_order_relaxed);
        if (c > 0 &&
            count_.compare_exchange_weak(c, c - 1, std::memory_order_acquire, std::memory_order_relaxed)) {
            if (k > 0) {
                const std::uint64_t now = plat::os::performanceCounter();
                if (SpinnerPreempted(now - start, k, NoteSpinTime(now - start, k))) {
                    NoteCrowded(now);
                    Shrink(limit);
                    return;
                }
            }
            Grow(k, spins);
            return;
        }
        if (k == 0) start = plat::os::performanceCounter();
        Pause();
    }
    if (count_.fetch_sub(1, std::memory_order_acquire) > 0) {
        if (limit > 0) Grow(limit, spins);
        return;
    }
    const std::uint64_t spun = limit > 0 ? plat::os::performanceCounter() : 0;
    handle_->Wait();  // a release saw this sleeper and owes it the wake-up
    if (limit == 0) return;
    // The spin ran out. It was nearly long enough, and the budget doubles, when the release
    // came within a wake-up's time of the spin's end, or, for a wait through another thread's
    // work, within the time the full spins last; unless the machine is short of processors
    // (this spinner lost its processor, or, woken, waited long for one, or another wait saw
    // that lately), where spinning keeps other threads from running: the budget halves then,
    // as it does for a wasted spin.
    const std::uint64_t woke = plat::os::performanceCounter();
    std::uint64_t released = releasedAt_.load(std::memory_order_acquire);
    released = released < spun ? spun : released > woke ? woke : released;
    const std::uint32_t rate = NoteSpinTime(spun - start, limit);
    if (woke - released > kCrowdedTicks || SpinnerPreempted(spun - start, limit, rate)) NoteCrowded(woke);
    bool nearly = released - spun <= kWakeUpTicks;
    if (!nearly && spinThroughWork_.load(std::memory_order_relaxed)) {
        if (rate == 0) return;  // no pause timed yet (or a clock that stands still): kept
        nearly = (released - start) * 1024 / rate <= std::uint64_t(spins);
    }
    if (nearly && !Crowded(woke)) {
        GrowTo(limit > spins / 2 ? spins : 2 * limit);
    } else {
        Shrink(limit);
    }
}

void Semaphore::Release() {
    if (!handle_) return;
    std::int32_t c = count_.load(std::memory_order_relaxed);
    do {
        if (c >= maximum_) return;
    } while (!count_.compare_exchange_weak(c, c + 1, std::memory_order_release, std::memory_order_relaxed));
    if (c < 0) {
        // When the sleeper was released, for its wait's adaptation.
        releasedAt_.store(plat::os::performanceCounter(), std::memory_order_release);
        handle_->Release(1);
    }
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
