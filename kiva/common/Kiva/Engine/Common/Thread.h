// The engine's thread wrapper and the figures that size the task-thread pool.
// A Thread is embedded in its owner; it holds at most one running thread, which Start
// joins before starting anew and the destructor joins. Priorities are recorded by the
// platform layer, not applied by Linux.
#pragma once
#include <cstdint>
#include <optional>

#include <plat/os/Sync.h>
#include <plat/os/Thread.h>

namespace Varn::Kiva::Engine::Common {

// The argument of Thread::Start. The constructor fills the engine's defaults:
// "KivaThread", 0x10000 bytes, the calling thread's current priority, no ideal processor.
struct ThreadParameters {
    ThreadParameters();

    const char* name;             // null: the thread gets no name (and no start semaphore)
    std::uint32_t stackSize;      // bytes
    int priority;                 // plat::os::ThreadPriority level
    std::int32_t idealProcessor;  // index among the processors of the affinity mask, -1 for none
};

class Thread {
public:
    // How the entry is called on the new thread.
    enum EntryKind : std::int32_t {
        kEntryMember = 1,          // function(word), a member function on the object word
        kEntryMemberAlt = 2,       // same as kEntryMember
        kEntryAdjustedMember = 3,  // function(word + adjustment)
        kEntryNoArgument = 4,      // function()
        kEntryArgument = 5,        // function(word), a plain function with one argument
    };
    using AnyFunction = void (*)();
    using ObjectFunction = void (*)(void* objectOrArgument);

    Thread() = default;
    ~Thread();  // joins a running thread
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // The raw entry: function is cast back to ObjectFunction for every kind but 4. Kinds
    // other than 1 to 5 behave as kEntryMember.
    void SetEntry(std::int32_t kind, AnyFunction function, std::intptr_t adjustment, std::uintptr_t word);
    // Kind 1 over a member function taking no arguments.
    template <auto Method, class T>
    void SetMemberEntry(T* object) {
        SetEntry(kEntryMember, reinterpret_cast<AnyFunction>(&MemberThunk<T, Method>), 0,
                 reinterpret_cast<std::uintptr_t>(static_cast<void*>(object)));
    }
    void SetFunctionEntry(void (*function)()) { SetEntry(kEntryNoArgument, function, 0, 0); }
    void SetArgumentEntry(ObjectFunction function, void* argument) {
        SetEntry(kEntryArgument, reinterpret_cast<AnyFunction>(function), 0,
                 reinterpret_cast<std::uintptr_t>(argument));
    }

    // Joins a previous thread first. For a named thread, returns only once the thread has
    // taken its entry (start semaphore), so the entry may be set anew right away; an unnamed
    // thread reads it later. False when the system refuses the thread or no entry was set.
    bool Start(const ThreadParameters& parameters);
    // Waits for the thread without time-out; 1 (the handle was closed) or -1 without a thread.
    std::int32_t Join();

    // -1 while there is no thread (never started, or joined).
    std::int64_t GetHandle() const { return handle_; }
    bool IsStarted() const { return handle_ != -1; }
    plat::os::ThreadId GetId() const { return thread_.Id(); }

private:
    template <class T, auto Method>
    static void MemberThunk(void* object) {
        (static_cast<T*>(object)->*Method)();
    }
    static void Trampoline(void* self);

    plat::os::Thread thread_;
    std::int64_t handle_ = -1;
    AnyFunction function_ = nullptr;
    std::intptr_t adjustment_ = 0;
    std::uintptr_t word_ = 0;
    std::int32_t kind_ = kEntryMember;
    // Exists only while a named thread starts.
    std::optional<plat::os::Semaphore> startSemaphore_;
};

// The recorded priority of a thread (plat::os::kPriorityNormal when unknown).
int GetThreadPriorityById(std::uint64_t threadId);
// Follows the manual test clock when one is installed; 0 yields.
void SleepMilliseconds(std::uint32_t milliseconds);

// Set bits of the process affinity mask (1 when it cannot be read); computed once.
std::int32_t GetProcessorCount();

// The configured number of task threads, a process-wide integer with a "set" bit. Program
// entry sets 4 before first use; a reader that finds it unset sets it to 1.
class TaskThreadCountSetting {
public:
    static void Set(std::int32_t count);
    static std::int32_t Get();
    static bool IsSet();
};

// The most task threads (slots) a scheduler can drive: its masks are 32 bits wide.
constexpr std::int32_t kMaxTaskThreads = 32;

// n: min(TaskThreadCountSetting, GetProcessorCount), at least 1 and at most kMaxTaskThreads;
// computed on first call and cached for the life of the process. Slot 0 is the main
// thread, slots 1 to n-1 the task threads.
std::int32_t GetTaskThreadCount();

// Test only: from now on GetTaskThreadCount returns count (clamped to 1..kMaxTaskThreads),
// whatever the processor count, so a small machine still exercises several task threads.
// Change it only while no scheduler or profiler is alive.
void SetTaskThreadCountForTesting(std::int32_t count);
// Test only: forgets the cached count so the next GetTaskThreadCount computes it again.
void ResetTaskThreadCountForTesting();
// Test only: TaskThreadCountSetting back to unset, as at program start.
void ResetTaskThreadCountSettingForTesting();

}  // namespace Varn::Kiva::Engine::Common
