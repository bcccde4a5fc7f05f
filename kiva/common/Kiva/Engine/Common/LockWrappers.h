// Locks and handles that their owner creates and deletes by hand, as the system keeps them:
// a critical section, a manual-reset event, the records that hold them, and the thread join.
// Deleting and closing happen in the order each routine states; a trace installed by tests
// records them. None of these routines locks anything of its own.
#pragma once
#include <plat/os/Sync.h>

namespace Varn::Kiva::Engine::Common {

class Thread;

// A recursive critical section made by create and deleted by destroy (null in between).
// The owner keeps every thread out of it before destroying it.
class CriticalSection {
public:
    CriticalSection() = default;
    ~CriticalSection() { destroy(*this); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    // False when it already exists or cannot be made.
    bool create();
    // Deletes the section; nothing when there is none.
    static void destroy(CriticalSection& section);
    bool exists() const { return section_ != nullptr; }
    // Nothing without a section.
    void enter();
    void leave();

private:
    plat::os::CriticalSection* section_ = nullptr;
};

// Holds a critical section from construction until unlock or destruction, whichever is first.
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CriticalSection& section) : section_(&section) { section.enter(); }
    ~CriticalSectionLock() { unlock(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;
    // Leaves the section once; later calls do nothing.
    void unlock();

private:
    CriticalSection* section_;
};

// A manual-reset event handle, open from create until close.
class EventHandle {
public:
    EventHandle() = default;
    ~EventHandle() { close(); }
    EventHandle(const EventHandle&) = delete;
    EventHandle& operator=(const EventHandle&) = delete;

    bool create(bool initiallySet);
    // Closes the handle; nothing when it is not open.
    void close();
    bool isOpen() const { return event_ != nullptr; }
    plat::os::Event* get() const { return event_; }

private:
    plat::os::Event* event_ = nullptr;
};

struct EventLock {
    CriticalSection section;
    EventHandle handle;
};

struct EventTwoLocks {
    CriticalSection a;
    CriticalSection b;
    EventHandle event;
};

// Closes the handle, then deletes the section.
void destroyEventLock(EventLock& lock);
// Closes the event, deletes B, then A.
void destroyEventTwoLocks(EventTwoLocks& locks);
// Waits for the thread, closes its handle and leaves it -1; nothing without a thread.
void joinThread(Thread& thread);

namespace testing {
// Called with "delete section" or "close event" and the wrapper as each is done; null: none.
using LockTrace = void (*)(const char* what, const void* wrapper);
void setLockTrace(LockTrace trace);
}  // namespace testing

}  // namespace Varn::Kiva::Engine::Common
