#include <plat/os/Sync.h>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include <plat/os/Process.h>
#include <plat/os/Thread.h>

namespace plat::os {
namespace {

// Waits on cv until ready() holds or ms pass; kInfinite waits for ever.
template <class Pred>
bool waitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, std::uint32_t ms, Pred ready) {
    if (ms == kInfinite) {
        cv.wait(lock, ready);
        return true;
    }
    return cv.wait_for(lock, std::chrono::milliseconds(ms), ready);
}

void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free, "the futex word must be a bare 32-bit word");

}  // namespace

struct Event::Impl {
    std::mutex m;
    std::condition_variable cv;
    bool manual;
    bool set;
};

Event::Event(bool manualReset, bool initiallySet) : impl_(new Impl{{}, {}, manualReset, initiallySet}) {}
Event::~Event() { delete impl_; }

void Event::Set() {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->set = true;
    if (impl_->manual)
        impl_->cv.notify_all();
    else
        impl_->cv.notify_one();
}

void Event::Reset() {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->set = false;
}

WaitResult Event::Wait(std::uint32_t ms) {
    std::unique_lock<std::mutex> l(impl_->m);
    if (!waitFor(impl_->cv, l, ms, [this] { return impl_->set; })) return WaitResult::Timeout;
    if (!impl_->manual) impl_->set = false;
    return WaitResult::Signaled;
}

bool Event::IsSet() const {
    std::lock_guard<std::mutex> g(impl_->m);
    return impl_->set;
}

struct Semaphore::Impl {
    std::mutex m;
    std::condition_variable cv;
    std::int32_t count;
    std::int32_t maximum;
};

Semaphore::Semaphore(std::int32_t initial, std::int32_t maximum)
    : impl_(new Impl{{}, {}, initial, maximum}) {}
Semaphore::~Semaphore() { delete impl_; }

bool Semaphore::Release(std::int32_t count, std::int32_t* previous) {
    std::lock_guard<std::mutex> g(impl_->m);
    if (previous) *previous = impl_->count;
    if (count <= 0 || count > impl_->maximum - impl_->count) return false;
    impl_->count += count;
    if (count == 1)
        impl_->cv.notify_one();
    else
        impl_->cv.notify_all();
    return true;
}

WaitResult Semaphore::Wait(std::uint32_t ms) {
    std::unique_lock<std::mutex> l(impl_->m);
    if (!waitFor(impl_->cv, l, ms, [this] { return impl_->count > 0; })) return WaitResult::Timeout;
    --impl_->count;
    return WaitResult::Signaled;
}

std::int32_t Semaphore::Count() const {
    std::lock_guard<std::mutex> g(impl_->m);
    return impl_->count;
}

struct Mutex::Impl {
    std::mutex m;
    std::condition_variable cv;
    ThreadId owner = 0;
    std::uint32_t depth = 0;
};

Mutex::Mutex() : impl_(new Impl) {}
Mutex::~Mutex() { delete impl_; }

WaitResult Mutex::Lock(std::uint32_t ms) {
    ThreadId me = currentThreadId();
    std::unique_lock<std::mutex> l(impl_->m);
    if (impl_->owner == me) {
        ++impl_->depth;
        return WaitResult::Signaled;
    }
    if (!waitFor(impl_->cv, l, ms, [this] { return impl_->depth == 0; })) return WaitResult::Timeout;
    impl_->owner = me;
    impl_->depth = 1;
    return WaitResult::Signaled;
}

bool Mutex::Unlock() {
    std::lock_guard<std::mutex> g(impl_->m);
    if (impl_->depth == 0 || impl_->owner != currentThreadId()) return false;
    if (--impl_->depth == 0) {
        impl_->owner = 0;
        impl_->cv.notify_one();
    }
    return true;
}

bool CriticalSection::TryEnter() {
    const std::uintptr_t self = Self();
    if (owner_.load(std::memory_order_relaxed) == self) {
        ++depth_;
        return true;
    }
    // Free with sleepers counted is still free.
    std::uint32_t word = word_.load(std::memory_order_relaxed);
    do {
        if (word & kHeld) return false;
    } while (!word_.compare_exchange_weak(word, word | kHeld, std::memory_order_acquire, std::memory_order_relaxed));
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
    return true;
}

void CriticalSection::EnterContended() {
    std::uint32_t word = word_.load(std::memory_order_relaxed);
    bool awake = false;  // this thread holds the awake mark
    std::uint32_t spins = 0;
    for (;;) {
        if (!(word & kHeld)) {
            const std::uint32_t next = (word | kHeld) & ~(awake ? kAwake : 0u);
            if (word_.compare_exchange_weak(word, next, std::memory_order_acquire, std::memory_order_relaxed))
                return;
            continue;
        }
        // One poller at a time: more only fight the holder for the word's cache line.
        if (spins < spinCount_ && (awake || !(word & kAwake))) {
            if (!awake) {
                if (!word_.compare_exchange_weak(word, word | kAwake, std::memory_order_relaxed,
                                                 std::memory_order_relaxed))
                    continue;
                awake = true;
            }
            ++spins;
            cpuRelax();
            word = word_.load(std::memory_order_relaxed);
            continue;
        }
        // Counted as a sleeper, giving up the mark, while the section is held: its holder's
        // leave then wakes one sleeper.
        const std::uint32_t next = (word + kSleeper) & ~(awake ? kAwake : 0u);
        if (!word_.compare_exchange_weak(word, next, std::memory_order_relaxed, std::memory_order_relaxed))
            continue;
        Sleep();
        // The waker took this thread off the count and gave it the mark.
        awake = true;
        spins = 0;
        word = word_.load(std::memory_order_relaxed);
    }
}

void CriticalSection::LeaveContended(std::uint32_t word) {
    // Nobody asleep, the section taken again (its next leave decides) or a waiter awake.
    while (word >= kSleeper && !(word & (kHeld | kAwake))) {
        if (word_.compare_exchange_weak(word, (word - kSleeper) | kAwake, std::memory_order_relaxed,
                                        std::memory_order_relaxed)) {
            wakes_.fetch_add(1, std::memory_order_release);
            syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&wakes_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr,
                    0);
            return;
        }
    }
}

void CriticalSection::Sleep() {
    for (;;) {
        std::uint32_t posted = wakes_.load(std::memory_order_relaxed);
        while (posted != 0)
            if (wakes_.compare_exchange_weak(posted, posted - 1, std::memory_order_acquire,
                                             std::memory_order_relaxed))
                return;
        syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&wakes_), FUTEX_WAIT_PRIVATE, 0u, nullptr, nullptr, 0);
    }
}

}  // namespace plat::os
