/*
 * Runs threads on top of pthreads and keeps a process-wide registry of names, priorities and ideal
 * processors, keyed by kernel thread id. Start passes an Impl to trampoline on the new thread,
 * which registers itself and then releases the semaphore Start waits on, so the thread can be
 * looked up as soon as Start returns. One mutex guards the registry, and trampoline erases the
 * record once the entry function has returned. Priority and ideal processor are only recorded
 * here, not handed to the scheduler.
 */
#include <plat/os/Thread.h>

#include <link.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <plat/os/Sync.h>

#include "MallocAllocator.h"

namespace plat::os {
namespace {

// glibc carves the static thread-local blocks out of the thread's own stack, so a small
// stack plus a large thread-local block makes pthread_create refuse the thread.
std::size_t staticTlsBytes() {
    static const std::size_t bytes = [] {
        std::size_t total = 0;
        dl_iterate_phdr(
            [](dl_phdr_info* info, std::size_t, void* data) {
                // Adding the alignment to each block's size allows for the worst padding, so the
                // sum errs on the large side.
                for (int i = 0; i < info->dlpi_phnum; ++i)
                    if (info->dlpi_phdr[i].p_type == PT_TLS)
                        *static_cast<std::size_t*>(data) += info->dlpi_phdr[i].p_memsz + info->dlpi_phdr[i].p_align;
                return 0;
            },
            &total);
        return total;
    }();
    return bytes;
}

using MString = std::basic_string<char, std::char_traits<char>, detail::MallocAllocator<char>>;

// The defaults apply when setCurrentThreadName or setThreadPriority creates the record, as for a
// thread not started through Start.
struct ThreadRecord {
    MString name;
    int priority = kPriorityNormal;
    int idealProcessor = -1;
};

// Leaked on purpose: threads may still look themselves up during static destruction.
std::mutex& registryLock() {
    // The static's initialization runs once even when several threads make the first call
    // together.
    static std::mutex* m = new (std::malloc(sizeof(std::mutex))) std::mutex;
    return *m;
}
using Registry = std::map<ThreadId, ThreadRecord, std::less<ThreadId>,
                         detail::MallocAllocator<std::pair<const ThreadId, ThreadRecord>>>;
Registry& registry() {
    static Registry* r = new (std::malloc(sizeof(Registry))) Registry;
    return *r;
}

void registerThread(ThreadId id, const ThreadStart& s) {
    std::lock_guard<std::mutex> g(registryLock());
    ThreadRecord& r = registry()[id];
    r.name = s.name ? s.name : "";
    r.priority = s.priority;
    r.idealProcessor = s.idealProcessor;
}

}  // namespace

// Shared by both threads until the semaphore is released; after that it belongs to the Thread
// object, which deletes it in Join or Detach.
struct Thread::Impl {
    pthread_t handle{};
    ThreadStart start;
    // Own copy of the name, because the pointer inside start belongs to the caller; trampoline
    // points its copy of start here.
    std::string name;
    Semaphore started{0, 1};
    ThreadId id = 0;
};

namespace {
void* trampoline(void* p) {
    auto* impl = static_cast<Thread::Impl*>(p);
    // Written before the release, so Id can read it without a lock once Start has returned.
    impl->id = currentThreadId();
    ThreadStart s = impl->start;
    s.name = impl->name.empty() ? nullptr : impl->name.c_str();
    registerThread(impl->id, s);
    if (s.name) {
        // Linux accepts at most 16 bytes including the terminator and refuses longer names, so
        // "BackgroundLoader1" becomes "BackgroundLoade" there while the registry keeps it whole.
        char shortName[16];
        std::strncpy(shortName, s.name, 15);
        shortName[15] = 0;
        pthread_setname_np(pthread_self(), shortName);
    }
    // Once Start returns, the owner may Detach and delete impl, so the rest of this function works
    // from locals. s.name points into impl and must not be used after the release.
    ThreadEntry entry = s.entry;
    void* argument = s.argument;
    impl->started.Release();  // Start returns only after the name is registered
    entry(argument);
    std::lock_guard<std::mutex> g(registryLock());
    registry().erase(currentThreadId());
    return nullptr;
}
}  // namespace

Thread::~Thread() {
    if (impl_) Detach();
}

bool Thread::Start(const ThreadStart& start) {
    // A Thread holds one thread at a time; Join or Detach must come before another Start.
    if (impl_ || !start.entry) return false;
    auto* impl = new Impl;
    impl->start = start;
    if (start.name) impl->name = start.name;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (start.stackSize) {
        std::size_t size = start.stackSize < PTHREAD_STACK_MIN ? PTHREAD_STACK_MIN : start.stackSize;
        // Linux wants room for its own guard and TLS; small Win32 stacks would not fit.
        if (size < 64 * 1024) size = 64 * 1024;
        const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
        // Adds the thread-local blocks, then rounds up to whole pages. With 4096-byte pages and
        // 5000 bytes of blocks, a request for 10000 is first raised to 65536, then 70536 becomes
        // 73728, which is 18 pages.
        size = (size + staticTlsBytes() + page - 1) / page * page;
        pthread_attr_setstacksize(&attr, size);
    }
    int rc = pthread_create(&impl->handle, &attr, trampoline, impl);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // No thread was created, so trampoline never saw impl and nothing was registered.
        delete impl;
        return false;
    }
    impl->started.Wait();
    impl_ = impl;
    return true;
}

bool Thread::Join() {
    if (!impl_) return false;
    // Waits for trampoline to end, so the thread's record is already erased when Join returns.
    pthread_join(impl_->handle, nullptr);
    delete impl_;
    impl_ = nullptr;
    return true;
}

void Thread::Detach() {
    if (!impl_) return;
    pthread_detach(impl_->handle);
    // The thread no longer touches impl after releasing its start semaphore.
    delete impl_;
    impl_ = nullptr;
}

ThreadId Thread::Id() const { return impl_ ? impl_->id : 0; }

ThreadId currentThreadId() {
    // Asks the kernel once per thread. This is the number used under /proc/self/task, which
    // threadState relies on.
    static thread_local ThreadId id = static_cast<ThreadId>(syscall(SYS_gettid));
    return id;
}

void setCurrentThreadName(const char* name) {
    ThreadId id = currentThreadId();
    {
        std::lock_guard<std::mutex> g(registryLock());
        // A null name empties the record, so threadName then returns false, but the kernel's name
        // for the thread stays as it was.
        registry()[id].name = name ? name : "";
    }
    if (name) {
        char shortName[16];
        std::strncpy(shortName, name, 15);
        shortName[15] = 0;
        pthread_setname_np(pthread_self(), shortName);
    }
}

bool threadName(ThreadId id, char* out, std::uint32_t outSize) {
    if (!out || outSize == 0) return false;
    out[0] = 0;
    std::lock_guard<std::mutex> g(registryLock());
    auto it = registry().find(id);
    if (it == registry().end() || it->second.name.empty()) return false;
    // strncpy adds no terminator when it cuts, hence the next line: "Worker" with outSize 4 gives
    // "Wor".
    std::strncpy(out, it->second.name.c_str(), outSize - 1);
    out[outSize - 1] = 0;
    return true;
}

namespace {
// The scheduler state letter of one of this process's threads ('R' running or ready, 'S', 'D'
// and the others waiting); 0 when no such thread lives.
char threadState(ThreadId id) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%llu/stat", static_cast<unsigned long long>(id));
    std::FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    char line[512];
    const std::size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[n] = 0;
    // "pid (comm) S ...": the name may hold blanks and brackets, so read after the last ')'.
    const char* close = std::strrchr(line, ')');
    return close && close[1] == ' ' && close[2] ? close[2] : 0;
}
}  // namespace

std::uint32_t listThreads(ThreadInfo* out, std::uint32_t capacity) {
    if (!out || capacity == 0) return 0;
    std::uint32_t count = 0;
    std::lock_guard<std::mutex> g(registryLock());
    for (const auto& [id, record] : registry()) {
        if (count == capacity) break;
        const char state = threadState(id);
        // A record may name no living thread; it is passed over without using up an output slot.
        if (state == 0) continue;
        ThreadInfo& info = out[count++];
        info.id = id;
        std::snprintf(info.name, sizeof info.name, "%s", record.name.c_str());
        info.priority = record.priority;
        info.running = state == 'R';
    }
    return count;
}

void setThreadPriority(ThreadId id, int priority) {
    std::lock_guard<std::mutex> g(registryLock());
    // Creates a record with an empty name when the id has none yet.
    registry()[id].priority = priority;
}

int threadPriority(ThreadId id) {
    std::lock_guard<std::mutex> g(registryLock());
    auto it = registry().find(id);
    return it == registry().end() ? kPriorityNormal : it->second.priority;
}

int threadIdealProcessor(ThreadId id) {
    std::lock_guard<std::mutex> g(registryLock());
    auto it = registry().find(id);
    return it == registry().end() ? -1 : it->second.idealProcessor;
}

void yieldThread() { sched_yield(); }

std::uint64_t processAffinityMask() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
    std::uint64_t mask = 0;
    // Only processors 0 to 63 fit the mask: being allowed on 0, 2 and 3 gives 1 + 4 + 8 = 13. If
    // just higher ones are allowed, the result falls back to 1, so callers never get 0.
    for (int i = 0; i < 64; ++i)
        if (CPU_ISSET(i, &set)) mask |= std::uint64_t(1) << i;
    return mask ? mask : 1;
}

std::uint32_t processorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
    // Counts the whole set, so it can exceed the number of bits in processAffinityMask.
    int n = CPU_COUNT(&set);
    return n > 0 ? std::uint32_t(n) : 1;
}

}  // namespace plat::os
