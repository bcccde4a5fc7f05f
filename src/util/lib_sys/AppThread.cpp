/*
 * Runs detached system threads as AppThread objects and keeps the started ones in one program-wide
 * linked list. start holds the object's own lock while it creates the thread and lists the object;
 * trampoline waits for that lock, runs the entry under it and marks the finish before letting go.
 * release waits for that mark, then takes the lock, unlinks the object and frees its resources.
 * The list has a separate lock, held through ListGuard.
 */
#include <plat/os/Process.h>
#include <plat/os/Thread.h>
#include <util/lib_sys/AppThread.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstring>
#include <new>

#include "GlobalNewLocal.h"

namespace vireo {
namespace {

using ThreadUtil::MutexEx;

// The list of all game threads. Created on first use and never destroyed: threads the
// program never stopped (a file controller's readers, say) still take its lock while
// static destructors run after main returns.
struct ThreadList {
    AppThread* first = nullptr;
    AppThread* last = nullptr;
    std::uint32_t count = 0;
    MutexEx lock;
    bool resetDone = false;

    ThreadList() {
        MutexEx::prepare(&lock);
        MutexEx::create(&lock);
    }
};

// Placement new into static storage means no destructor is ever registered for the list; the
// static pointer's initialisation lets just one thread construct it.
ThreadList& threadList() {
    alignas(ThreadList) static unsigned char storage[sizeof(ThreadList)];
    static ThreadList* list = new (storage) ThreadList;
    return *list;
}

class ListGuard {
public:
    ListGuard() : list(threadList()) { MutexEx::lock(&list.lock, reinterpret_cast<std::uintptr_t>(&list)); }
    ~ListGuard() { MutexEx::unlock(&list.lock); }
    ListGuard(const ListGuard&) = delete;
    ListGuard& operator=(const ListGuard&) = delete;

    ThreadList& list;
};

// Starts the system thread and registers its id; -1 when the system refuses.
std::int64_t startSystemThread(AppThread* self, void (*routine)(void*), std::int32_t stackSize,
                               int priority) {
    plat::os::ThreadStart start;
    start.entry = routine;
    start.argument = self;
    start.stackSize = static_cast<std::uint32_t>(stackSize);
    start.priority = priority;
    std::uint64_t id;
    {
        detail::RuntimeAllocationScope scope;
        plat::os::Thread thread;
        if (!thread.Start(start)) return -1;
        id = thread.Id();
        // The game never joins its threads.
        thread.Detach();
    }
    plat::os::setThreadPriority(id, priority);
    // start still holds the object's lock here and the new thread waits for it, so registration
    // comes before the unregisterThread at the end of trampoline.
    ThreadUtil::registerThread(id);
    return static_cast<std::int64_t>(id);
}

}  // namespace

AppThread::~AppThread() {
    ThreadUtil::closeHandle(wakeSemaphore);
}

AppThread* AppThread::start(Entry entryFunction, std::int32_t stack, std::uint64_t argumentValue,
                            AppThread** outSelf, const char* threadName, bool autoDelete, int priority) {
    next = prev = nullptr;
    flags.store(0);
    const char* source = threadName ? threadName : "unknown";
    std::strncpy(name, source, kMaxNameLength);
    // strncpy adds no terminator when the source fills the whole length.
    name[kMaxNameLength] = 0;

    // Created once and kept through release; the destructor closes it, so starting the object
    // again reuses it.
    if (!wakeSemaphore) wakeSemaphore = ThreadUtil::createSemaphore(0, kWakeSemaphoreMaximum);
    lock = ThreadUtil::allocLockRecord(sizeof(MutexEx));
    if (lock) {
        MutexEx::prepare(lock);
        MutexEx::create(lock);
    }
    MutexEx::lock(lock);

    next = prev = nullptr;
    buffer2 = nullptr;
    flags.store(autoDelete ? std::uint32_t{kDeleteSelf} : 0u);
    stackSize = stack < kMinStackSize ? kMinStackSize : stack;
    entry = entryFunction;
    argument = argumentValue;
    // Stored before the thread exists, so the entry can already read the caller's pointer.
    if (outSelf) *outSelf = this;

    std::int64_t id = startSystemThread(this, &AppThread::trampoline, stackSize, priority);
    if (id < 0) plat::os::fatal("AppThread \"%s\" could not be started", name);
    threadId = id;
    buffer = nullptr;

    {
        ListGuard guard;
        next = guard.list.first;
        prev = nullptr;
        if (guard.list.first) guard.list.first->prev = this;
        guard.list.first = this;
        if (!guard.list.last) guard.list.last = this;
        guard.list.count += 1;
    }
    // From here the new thread runs; with autoDelete it may free this object at any time.
    MutexEx::unlock(lock);
    return this;
}

void AppThread::trampoline(void* p) {
    auto* self = static_cast<AppThread*>(p);
    MutexEx::lock(self->lock);  // waits until start has listed the object
    // Copied to a local because the object may be gone when the flag is needed after the unlock.
    bool deleteSelf = (self->flags.load() & kDeleteSelf) != 0;
    ThreadUtil::setThreadName(self->name);
    self->flags.fetch_or(kRunning);
    // The 64-bit argument goes in as two halves, low word first: 0x0000000500000007 calls entry(7,
    // 5).
    if (self->entry)
        self->entry(static_cast<std::uint32_t>(self->argument),
                    static_cast<std::uint32_t>(self->argument >> 32));
    std::uint32_t expected = self->flags.load();
    // Swaps kRunning for kFinished in one atomic step and keeps an exit request that arrives
    // meanwhile; a failed exchange reloads expected. The lock is still held, so a waiting release
    // cannot destroy it yet.
    while (!self->flags.compare_exchange_weak(expected, (expected | kFinished) & ~kRunning)) {
    }
    std::uint64_t id = ThreadUtil::getCurrentThreadId();
    MutexEx::unlock(self->lock);
    // Unless it deletes itself, the object may be gone from here on: the owner's release
    // may run as soon as the lock is free.
    if (deleteSelf) {
        // release waits for the finish and then takes the lock, so on this thread it must follow
        // both the kFinished mark and the unlock.
        self->release();
        delete self;
    }
    ThreadUtil::unregisterThread(id);
}

// Only raises a flag: the entry must notice it and return by itself. Waiting from inside the entry
// would never end.
void AppThread::requestExit(bool wait) {
    flags.fetch_or(kExitRequested);
    if (wait) waitFinished();
}

void AppThread::waitFinished() {
    while (!isFinished()) plat::os::sleepMilliseconds(10);
}

void AppThread::unlink() {
    ListGuard guard;
    // A null prev means either the head or an unlisted object; comparing with first tells them
    // apart. Clearing the links below makes a second unlink do nothing.
    if (prev)
        prev->next = next;
    else if (guard.list.first == this)
        guard.list.first = next;
    else
        return;  // not in the list
    if (next)
        next->prev = prev;
    else
        guard.list.last = prev;
    next = prev = nullptr;
    guard.list.count -= 1;
}

void AppThread::release() {
    requestExit(true);
    MutexEx::lock(lock);
    if (threadId >= 0) unlink();
    if (buffer) {
        ::operator delete(buffer);
        buffer = nullptr;
    }
    // Unlocked before it is destroyed; by now the thread has finished with the lock and the object
    // is off the list.
    MutexEx::unlock(lock);
    if (lock) {
        MutexEx::destroy(lock);
        lock = nullptr;
    }
    if (buffer2) {
        ::operator delete(buffer2);
        buffer2 = nullptr;
    }
}

// The list lock is dropped on return, so the pointer is good only while the object's owner keeps
// it.
AppThread* AppThread::findById(std::uint64_t id) {
    ListGuard guard;
    for (AppThread* t = guard.list.first; t; t = t->next) {
        if (t->threadId == static_cast<std::int64_t>(id)) return t;
    }
    return nullptr;
}

// Works from within an entry, which runs only after start has listed the object; a thread that is
// not in the list gets null.
AppThread* AppThread::current() {
    return findById(ThreadUtil::getCurrentThreadId());
}

// Empties the list once; later calls do nothing until resetDone is cleared. Threads keep running
// and their objects are not touched.
void AppThread::resetList() {
    ListGuard guard;
    if (guard.list.resetDone) return;
    guard.list.resetDone = true;
    guard.list.first = guard.list.last = nullptr;
    guard.list.count = 0;
}

namespace testing {
std::uint32_t appThreadListCount() {
    ListGuard guard;
    return guard.list.count;
}
void allowAppThreadListReset() {
    ListGuard guard;
    guard.list.resetDone = false;
}
}  // namespace testing

}  // namespace vireo
