// Operating-system threads: start with a name, stack size and priority, join, and
// the thread-name registry (names are kept whole here, beyond Linux's 15 bytes).
#pragma once
#include <cstdint>

namespace plat::os {

using ThreadId = std::uint64_t;  // kernel thread id; never 0 for a live thread

// Win32-style priority levels; Linux threads run at one level, the value is recorded.
enum ThreadPriority : int {
    kPriorityIdle = -15,
    kPriorityLowest = -2,
    kPriorityBelowNormal = -1,
    kPriorityNormal = 0,
    kPriorityAboveNormal = 1,
    kPriorityHighest = 2,
    kPriorityTimeCritical = 15,
};

using ThreadEntry = void (*)(void* argument);

struct ThreadStart {
    ThreadEntry entry = nullptr;
    void* argument = nullptr;
    const char* name = nullptr;   // null: the thread keeps no name
    std::uint32_t stackSize = 0;  // 0: the system default
    int priority = kPriorityNormal;
    int idealProcessor = -1;      // processor number, or -1 for none (recorded only)
};

// A joinable thread. Not copyable; destroy only after Join (or Detach).
class Thread {
public:
    Thread() = default;
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread; returns false when the system refuses. The name is
    // registered before the entry runs.
    bool Start(const ThreadStart& start);
    // Waits for the thread to end; returns false when there is no thread.
    bool Join();
    // Lets the thread run on without being joined.
    void Detach();
    bool IsStarted() const { return impl_ != nullptr; }
    ThreadId Id() const;

    struct Impl;  // private to Thread.cpp

private:
    Impl* impl_ = nullptr;
};

ThreadId currentThreadId();

// Name registry: names of threads started here or named with setCurrentThreadName.
void setCurrentThreadName(const char* name);
// Copies the name of thread id into out (always terminated); false when unnamed.
bool threadName(ThreadId id, char* out, std::uint32_t outSize);

// One live thread of this process that the registry knows.
struct ThreadInfo {
    ThreadId id = 0;
    char name[64] = {};  // "" when unnamed; cut to 63 bytes
    int priority = kPriorityNormal;
    bool running = false;  // on a processor or ready for one, else waiting
};
// The registered threads still alive, in id order, at most capacity of them; the number
// written. Threads that ended without leaving the registry are passed over.
std::uint32_t listThreads(ThreadInfo* out, std::uint32_t capacity);

// Recorded priorities (default kPriorityNormal).
void setThreadPriority(ThreadId id, int priority);
int threadPriority(ThreadId id);
int threadIdealProcessor(ThreadId id);  // -1 when none was set

void sleepMilliseconds(std::uint32_t ms);  // follows the manual clock when one is installed
// A finer sleep for waits that end between milliseconds (vertical blanks); it too follows
// the manual clock, advancing it by exactly us.
void sleepMicroseconds(std::uint64_t us);
void yieldThread();

// Processors this process may run on.
std::uint32_t processorCount();
std::uint64_t processAffinityMask();  // bit i = processor i (first 64 only)

}  // namespace plat::os
