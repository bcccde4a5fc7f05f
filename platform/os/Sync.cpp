#include <plat/os/Sync.h>

#include <linux/futex.h>
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <time.h>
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

std::uint32_t* futexWord(std::atomic<std::uint32_t>& word) {
    return reinterpret_cast<std::uint32_t*>(&word);
}

// Sleeps while word holds expected, at most timeoutNs when given (0: no limit); may return early.
void futexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected, std::uint64_t timeoutNs = 0) {
    timespec limit{};
    limit.tv_sec = static_cast<time_t>(timeoutNs / 1000000000u);
    limit.tv_nsec = static_cast<long>(timeoutNs % 1000000000u);
    syscall(SYS_futex, futexWord(word), FUTEX_WAIT_PRIVATE, expected, timeoutNs != 0 ? &limit : nullptr, nullptr, 0);
}

void futexWakeOne(std::atomic<std::uint32_t>& word) {
    syscall(SYS_futex, futexWord(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

std::uint64_t monotonicNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1000000000u + static_cast<std::uint64_t>(t.tv_nsec);
}

// How long a holder that keeps taking a turn section again may keep it while a waiter waits.
constexpr std::uint64_t kTurnNs = 50000;
// The awake waiter of a turn section polls this many times, a few pauses (about 0.1 us) apart,
// before it waits for the turn to end, and again once it asks before it sleeps. A section found
// free at two polls in a row without an entry in between is idle: a holder between two of its
// calls takes it again in far less time.
constexpr int kTurnPollRounds = 24;
// Sleepers of a turn section and its asking waiter nap at most this long before they look
// again: the holder's leave can miss them in the moment its release is on its way.
constexpr std::uint64_t kSleeperNapNs = 2000000;
constexpr std::uint64_t kAskerNapNs = 200000;
constexpr int kTurnPausesPerPoll = 4;

void turnPause() {
    for (int i = 0; i < kTurnPausesPerPoll; ++i) cpuRelax();
}

}  // namespace

// One futex word: bit 0 is the signal, the bits above count the threads asleep on it. Set
// changes the word and wakes in one step with no lock held, so a woken waiter never runs into
// the setter's lock; the word is the last of the event that Set touches, so a waiter may
// destroy the event as soon as it sees the signal (the wake then names a freed address, which
// at worst wakes a sleeper of another word early, and every futex sleeper looks again).
struct Event::Impl {
    std::atomic<std::uint32_t> word;
    bool manual;
};

namespace {
constexpr std::uint32_t kEventSet = 1;
constexpr std::uint32_t kEventSleeper = 2;

void futexWake(std::uint32_t* word, int count) {
    syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}
}  // namespace

Event::Event(bool manualReset, bool initiallySet)
    : impl_(new Impl{{initiallySet ? kEventSet : 0u}, manualReset}) {}
Event::~Event() { delete impl_; }

void Event::Set() {
    const bool manual = impl_->manual;
    std::atomic<std::uint32_t>& word = impl_->word;
    const std::uint32_t was = word.fetch_or(kEventSet, std::memory_order_acq_rel);
    // Nothing of the event is read after this point.
    if (!(was & kEventSet) && was >= kEventSleeper) futexWake(futexWord(word), manual ? INT32_MAX : 1);
}

void Event::Reset() { impl_->word.fetch_and(~kEventSet, std::memory_order_acq_rel); }

WaitResult Event::Wait(std::uint32_t ms) {
    std::atomic<std::uint32_t>& word = impl_->word;
    const std::uint64_t deadline = ms == kInfinite ? 0 : monotonicNs() + std::uint64_t(ms) * 1000000u;
    std::uint32_t w = word.load(std::memory_order_acquire);
    for (;;) {
        if (w & kEventSet) {
            if (impl_->manual) return WaitResult::Signaled;
            if (word.compare_exchange_weak(w, w & ~kEventSet, std::memory_order_acq_rel, std::memory_order_acquire))
                return WaitResult::Signaled;
            continue;
        }
        std::uint64_t left = 0;
        if (deadline) {
            const std::uint64_t now = monotonicNs();
            if (now >= deadline) return WaitResult::Timeout;
            left = deadline - now;
        }
        if (!word.compare_exchange_weak(w, w + kEventSleeper, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;
        futexWait(word, w + kEventSleeper, left);
        w = word.fetch_sub(kEventSleeper, std::memory_order_acq_rel) - kEventSleeper;
    }
}

bool Event::IsSet() const { return impl_->word.load(std::memory_order_acquire) & kEventSet; }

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

bool TurnCriticalSection::TryEnter() {
    const std::uintptr_t self = Self();
    if (owner_.load(std::memory_order_relaxed) == self) {
        ++depth_;
        return true;
    }
    std::uint32_t entry = entry_.load(std::memory_order_relaxed);
    if ((entry & kHeld) != 0 || (waiters_.load(std::memory_order_relaxed) & kAsked) != 0 ||
        !entry_.compare_exchange_strong(entry, entry | kHeld, std::memory_order_acquire, std::memory_order_relaxed))
        return false;
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
    return true;
}

bool TurnCriticalSection::TakeIfFree(std::uint32_t& entry) {
    while (!(entry & kHeld))
        if (entry_.compare_exchange_weak(entry, entry | kHeld, std::memory_order_acquire,
                                         std::memory_order_relaxed)) {
            turnStart_.store(monotonicNs(), std::memory_order_relaxed);
            return true;
        }
    return false;
}

void TurnCriticalSection::EnterContended(std::uintptr_t self) {
    // A holder that was asked to hand the section over waits behind the sleepers.
    std::uintptr_t mark = self;
    const bool yielded = yielder_.compare_exchange_strong(mark, 0, std::memory_order_relaxed);
    for (;;) {
        std::uint32_t waiters = waiters_.load(std::memory_order_relaxed);
        std::uint32_t entry = entry_.load(std::memory_order_relaxed);
        if (!(waiters & kAsked) && TakeIfFree(entry)) return;
        if (!(waiters & kAwake) && !(yielded && waiters >= kSleeper)) {
            if (waiters_.compare_exchange_weak(waiters, waiters | kAwake, std::memory_order_relaxed,
                                               std::memory_order_relaxed))
                break;
            continue;
        }
        // Counted in before a last look, so that a leave from now on sees this sleeper.
        waiters_.fetch_add(kSleeper, std::memory_order_seq_cst);
        entry = entry_.load(std::memory_order_seq_cst);
        if (!(entry & kHeld) && !(waiters_.load(std::memory_order_relaxed) & kAsked)) {
            waiters_.fetch_sub(kSleeper, std::memory_order_relaxed);
            continue;
        }
        // Woken, the waker made this thread the awake waiter; after a nap it looks again.
        if (Sleep()) break;
    }

    // The awake waiter: takes the section once it finds it idle.
    std::uint32_t entry = entry_.load(std::memory_order_relaxed);
    bool sawFree = false;
    std::uint32_t freeEntry = 0;
    for (int round = 0; round < kTurnPollRounds; ++round) {
        if (!(entry & kHeld)) {
            if (sawFree && entry == freeEntry) {
                if (TakeIfFree(entry)) {
                    waiters_.fetch_and(~kAwake, std::memory_order_relaxed);
                    return;
                }
                continue;
            }
            sawFree = true;
            freeEntry = entry;
        } else {
            sawFree = false;
        }
        turnPause();
        entry = entry_.load(std::memory_order_relaxed);
    }

    // The holder keeps it busy: let its turn run out, then ask for the section.
    const std::uint64_t now = monotonicNs();
    const std::uint64_t end = turnStart_.load(std::memory_order_relaxed) + kTurnNs;
    if (end > now && end - now <= kTurnNs)
        futexWait(askerWakes_, askerWakes_.load(std::memory_order_relaxed), end - now);
    waiters_.fetch_or(kAsked, std::memory_order_relaxed);

    // Asking: nobody else takes the section now; the holder wakes this thread when it leaves.
    constexpr std::uint32_t kMine = kAwake | kAsked | kAskerAsleep;
    for (;;) {
        for (int round = 0; round < kTurnPollRounds; ++round) {
            entry = entry_.load(std::memory_order_relaxed);
            if (TakeIfFree(entry)) {
                waiters_.fetch_and(~kMine, std::memory_order_relaxed);
                return;
            }
            turnPause();
        }
        const std::uint32_t wakes = askerWakes_.load(std::memory_order_acquire);
        waiters_.fetch_or(kAskerAsleep, std::memory_order_seq_cst);
        entry = entry_.load(std::memory_order_seq_cst);
        if (TakeIfFree(entry)) {
            waiters_.fetch_and(~kMine, std::memory_order_relaxed);
            return;
        }
        futexWait(askerWakes_, wakes, kAskerNapNs);
    }
}

void TurnCriticalSection::LeaveContended(std::uint32_t waiters) {
    if (waiters & kAsked) {
        // Asked for the section: this thread's next entry waits behind the others.
        yielder_.store(Self(), std::memory_order_relaxed);
        if (waiters & kAskerAsleep) {
            waiters_.fetch_and(~kAskerAsleep, std::memory_order_relaxed);
            askerWakes_.fetch_add(1, std::memory_order_release);
            futexWakeOne(askerWakes_);
        }
        return;
    }
    // Nobody asleep, or a waiter awake that will take the section.
    while (waiters >= kSleeper && !(waiters & kAwake)) {
        if (waiters_.compare_exchange_weak(waiters, waiters | kAwake, std::memory_order_relaxed,
                                           std::memory_order_relaxed)) {
            wakes_.fetch_add(1, std::memory_order_release);
            futexWakeOne(wakes_);
            return;
        }
    }
}

bool TurnCriticalSection::Sleep() {
    // Each sleeper takes itself off the count; a posted wake-up makes it the awake waiter.
    for (bool napped = false;; napped = true) {
        std::uint32_t posted = wakes_.load(std::memory_order_relaxed);
        while (posted != 0)
            if (wakes_.compare_exchange_weak(posted, posted - 1, std::memory_order_acquire,
                                             std::memory_order_relaxed)) {
                waiters_.fetch_sub(kSleeper, std::memory_order_relaxed);
                return true;
            }
        if (napped) {
            waiters_.fetch_sub(kSleeper, std::memory_order_relaxed);
            return false;
        }
        futexWait(wakes_, 0, kSleeperNapNs);
    }
}

bool HasProcessWideBarrier() {
    // Asked once: the expedited barrier interrupts only the processors running this process,
    // and the process must register for it first.
    static const bool available = [] {
        const long commands = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
        if (commands < 0 || (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0) return false;
        return syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    }();
    return available;
}

bool ProcessWideBarrier() {
    if (!HasProcessWideBarrier()) return false;
    return syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0;
}

}  // namespace plat::os
