#include <app/common/sound/thread/SoundThread.h>
#include <util/lib_sys/GameHeapService.h>

#include <new>

namespace vireo::sound::thread {

using plat::os::ScopedCriticalSection;

Condition::Condition(plat::os::CriticalSection* owner) : owner_(owner) {}

void Condition::wait() {
    inner_.Enter();
    ++waiters_;
    const std::int32_t generation = generation_;
    inner_.Leave();
    owner_->Leave();
    for (bool stop = false; !stop;) {
        event_.Wait();
        inner_.Enter();
        stop = releases_ > 0 && generation_ != generation;
        inner_.Leave();
    }
    owner_->Enter();
    inner_.Enter();
    --waiters_;
    if (releases_-- == 1) event_.Reset();
    inner_.Leave();
}

void Condition::broadcast() {
    ScopedCriticalSection g(inner_);
    if (waiters_ > 0) {
        event_.Set();
        releases_ = waiters_;
        ++generation_;
    }
}

std::int32_t Condition::waiters() {
    ScopedCriticalSection g(inner_);
    return waiters_;
}

namespace {

// Holders keep the lock for a few instructions: a thread that finds it taken polls this many
// rounds before it sleeps on the condition.
constexpr int kSpinRounds = 256;

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

// A sleeper counts itself in the state word before it looks at the state again under the
// lock, and an unlocker changes the word before it looks for sleepers: one of the two sees
// the other, so no wake-up is lost.
void ReadWriteLock::lockShared() {
    // Optimistic: count in, and back out again if a writer holds or waits.
    std::uint64_t s = state_.fetch_add(kReader, std::memory_order_acquire);
    if (!(s & (kWriter | kWaitingWriterMask))) return;
    unlockShared();
    for (int round = 0; round < kSpinRounds; ++round) {
        if (!(state_.load(std::memory_order_relaxed) & (kWriter | kWaitingWriterMask))) {
            s = state_.fetch_add(kReader, std::memory_order_acquire);
            if (!(s & (kWriter | kWaitingWriterMask))) return;
            unlockShared();
        }
        relax();
    }
    ScopedCriticalSection g(lock_);
    state_.fetch_add(kSleepingReader);
    for (;;) {
        s = state_.load();
        while (!(s & (kWriter | kWaitingWriterMask)))
            if (state_.compare_exchange_weak(s, s + kReader - kSleepingReader)) return;
        readersCondition_.wait();
    }
}

void ReadWriteLock::unlockShared() {
    const std::uint64_t s = state_.fetch_sub(kReader, std::memory_order_release) - kReader;
    // Only the last reader out changes what a writer waits for; readers wait on writers only.
    if ((s & kReaderMask) == 0 && (s & kSleepingWriterMask)) wake(writersCondition_);
}

void ReadWriteLock::lockExclusive() {
    std::uint64_t s = 0;
    if (state_.compare_exchange_strong(s, kWriter, std::memory_order_acquire)) return;
    // Counted as waiting from here on, so that no new reader comes in ahead.
    state_.fetch_add(kWaitingWriter);
    for (int round = 0; round < kSpinRounds; ++round) {
        s = state_.load(std::memory_order_relaxed);
        while (!(s & (kReaderMask | kWriter)))
            if (state_.compare_exchange_weak(s, s - kWaitingWriter + kWriter, std::memory_order_acquire)) return;
        relax();
    }
    ScopedCriticalSection g(lock_);
    state_.fetch_add(kSleepingWriter);
    for (;;) {
        s = state_.load();
        while (!(s & (kReaderMask | kWriter)))
            if (state_.compare_exchange_weak(s, s - kWaitingWriter - kSleepingWriter + kWriter)) return;
        writersCondition_.wait();
    }
}

void ReadWriteLock::unlockExclusive() {
    const std::uint64_t s = state_.fetch_sub(kWriter, std::memory_order_release) - kWriter;
    // Another writer waiting goes next (readers would wait on it anyway); with none, the
    // readers go.
    if (s & kSleepingWriterMask)
        wake(writersCondition_);
    else if (!(s & kWaitingWriterMask) && (s & kSleepingReaderMask))
        wake(readersCondition_);
}

void ReadWriteLock::wake(Condition& condition) {
    ScopedCriticalSection g(lock_);
    condition.broadcast();
}

std::int32_t ReadWriteLock::readers() const { return std::int32_t(state_.load() & kReaderMask); }
std::int32_t ReadWriteLock::waitingWriters() const { return std::int32_t((state_.load() & kWaitingWriterMask) >> 24); }
std::int32_t ReadWriteLock::writer() const { return (state_.load() & kWriter) ? 1 : 0; }

static_assert(sizeof(LoadTicket) <= 160, "a ticket must fit a block of the sound object pools");

LoadTicket* LoadTicket::create(const FixedName& name) {
    GameHeapService* service = getGameHeapService();
    void* block = service ? service->allocateSoundObject(sizeof(LoadTicket)) : nullptr;
    return block ? new (block) LoadTicket(name) : nullptr;
}

bool LoadTicket::isDone() {
    ScopedCriticalSection g(lock_);
    return done_ != 0;
}

bool LoadTicket::isValid() {
    ScopedCriticalSection g(lock_);
    return valid_ != 0;
}

void* LoadTicket::waitResult() {
    ScopedCriticalSection g(lock_);
    while (done_ == 0) condition_.wait();
    return result_;
}

void LoadTicket::complete(void* result) {
    ScopedCriticalSection g(lock_);
    result_ = result;
    done_ = 1;
    condition_.broadcast();
}

void LoadTicket::cancel() {
    ScopedCriticalSection g(lock_);
    result_ = nullptr;
    done_ = 1;
    valid_ = 0;
    condition_.broadcast();
}

std::int32_t LoadTicket::addRef() { return references_.fetch_add(1) + 1; }

std::int32_t LoadTicket::release() {
    const std::int32_t count = references_.fetch_sub(1) - 1;
    if (count == 0) {
        this->~LoadTicket();
        getGameHeapService()->freeSoundObject(this, sizeof(LoadTicket));
    }
    return count;
}

}  // namespace vireo::sound::thread
