// The sound layer's own waiting primitives: a broadcast condition over a critical section and
// a manual-reset event, the writer-preferring reader-writer lock built on it, and the ticket
// through which a requester waits for or polls an asynchronous load.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <plat/os/Sync.h>

#include <atomic>
#include <cstdint>

namespace vireo::sound::thread {

// Waits on one manual-reset event; a broadcast releases every thread waiting at that moment,
// and the generation keeps a thread that starts waiting later from taking one of those
// releases. The owner's critical section is held around wait and broadcast.
class Condition {
public:
    explicit Condition(plat::os::CriticalSection* owner);
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    // Leaves the owner's section while waiting and holds it again on return.
    void wait();
    void broadcast();

    std::int32_t waiters();

private:
    plat::os::CriticalSection* owner_;
    plat::os::CriticalSection inner_;
    plat::os::Event event_{true, false};
    std::int32_t waiters_ = 0;
    std::int32_t releases_ = 0;
    std::int32_t generation_ = 0;
};

// Shared readers or one writer; readers arriving while a writer waits wait too, so writers
// are not starved. An uncontended lock or unlock is one atomic operation on the state word;
// a thread that has to wait polls a little, then sleeps on the condition of its kind, and an
// unlock broadcasts only to those that wait on what it changed.
class ReadWriteLock {
public:
    ReadWriteLock() : readersCondition_(&lock_), writersCondition_(&lock_) {}
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void lockShared();
    void unlockShared();
    void lockExclusive();
    void unlockExclusive();

    // For tests and reports: the counters as they stand.
    std::int32_t readers() const;
    std::int32_t waitingWriters() const;
    std::int32_t writer() const;

private:
    // readers in bits 0-19, the writer in bit 20, waiting writers in 24-39, sleeping readers
    // in 40-51 and sleeping writers in 52-63.
    static constexpr std::uint64_t kReader = 1, kReaderMask = 0xFFFFF;
    static constexpr std::uint64_t kWriter = 1ull << 20;
    static constexpr std::uint64_t kWaitingWriter = 1ull << 24, kWaitingWriterMask = 0xFFFFull << 24;
    static constexpr std::uint64_t kSleepingReader = 1ull << 40, kSleepingReaderMask = 0xFFFull << 40;
    static constexpr std::uint64_t kSleepingWriter = 1ull << 52, kSleepingWriterMask = 0xFFFull << 52;
    void wake(Condition& condition);

    plat::os::CriticalSection lock_;
    Condition readersCondition_;
    Condition writersCondition_;
    std::atomic<std::uint64_t> state_{0};
};

class SharedLock {
public:
    explicit SharedLock(ReadWriteLock& lock) : lock_(lock) { lock_.lockShared(); }
    ~SharedLock() { lock_.unlockShared(); }
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;

private:
    ReadWriteLock& lock_;
};

class ExclusiveLock {
public:
    explicit ExclusiveLock(ReadWriteLock& lock) : lock_(lock) { lock_.lockExclusive(); }
    ~ExclusiveLock() { lock_.unlockExclusive(); }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    ReadWriteLock& lock_;
};

// The completion of one asynchronous load, held by the requester and the load command. Made
// in the sound small-object pool with a count of 0; the release that brings the count back
// to 0 returns it there.
class LoadTicket {
public:
    // Null when the pool has no block (no game heap service).
    static LoadTicket* create(const FixedName& name);

    bool isDone();
    bool isValid();
    const FixedName& name() const { return name_; }
    // Blocks until complete or cancel; null after a cancel.
    void* waitResult();
    void complete(void* result);
    void cancel();

    std::int32_t addRef();
    // The new count; at 0 the ticket is gone.
    std::int32_t release();

private:
    explicit LoadTicket(const FixedName& name) : condition_(&lock_), name_(name) {}
    ~LoadTicket() = default;

    plat::os::CriticalSection lock_;
    Condition condition_;
    std::atomic<std::int32_t> references_{0};
    FixedName name_;
    void* result_ = nullptr;
    std::uint8_t done_ = 0;
    std::uint8_t valid_ = 1;
};

}  // namespace vireo::sound::thread
