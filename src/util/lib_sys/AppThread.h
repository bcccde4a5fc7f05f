// A named game thread. The creator allocates the object and calls start; the new thread
// waits on the object's lock until start has registered it, runs its entry, then marks
// itself finished. The entry polls isExitRequested (typically after each wait on
// wakeSemaphore) and returns; nothing forces it. Needs ThreadUtil::initialize first.
#pragma once
#include <atomic>
#include <cstdint>

namespace vireo {

namespace ThreadUtil {
struct MutexEx;
}

class AppThread {
public:
    // The thread's function; the 64-bit argument arrives as its two halves.
    using Entry = void (*)(std::uint32_t argLow, std::uint32_t argHigh);

    enum Flags : std::uint32_t {
        kRunning = 1,
        kExitRequested = 2,
        kFinished = 4,
        kDeleteSelf = 8,
    };
    static constexpr std::uint32_t kMaxNameLength = 63;
    static constexpr std::int32_t kMinStackSize = 20480;
    static constexpr std::int32_t kWakeSemaphoreMaximum = 0x0FFFFFFF;

    AppThread() = default;
    // Closes the wake semaphore. Call release first when the thread was started.
    ~AppThread();
    AppThread(const AppThread&) = delete;
    AppThread& operator=(const AppThread&) = delete;

    // Starts the thread and returns this. outSelf (when given) receives this before the
    // thread can run. name: "unknown" when null, cut to 63 characters. With autoDelete the
    // thread releases and deletes this object itself when entry returns, so the object must
    // come from plain `new` and the creator must not touch it afterwards.
    // A thread that cannot be started, or a 33rd running game thread, stops the program.
    AppThread* start(Entry entry, std::int32_t stackSize, std::uint64_t argument, AppThread** outSelf,
                     const char* name, bool autoDelete, int priority);
    // Sets the exit flag; with wait, returns only once the entry has returned.
    void requestExit(bool wait);
    // Polls the finished flag every 10 ms.
    void waitFinished();
    // Waits for the thread to finish, unlists it, destroys its lock and frees both buffers.
    void release();

    // Null when no game thread has that id.
    static AppThread* findById(std::uint64_t id);
    // The calling thread's object, or null.
    static AppThread* current();
    // Empties the thread list, the first time only (application start-up).
    static void resetList();

    bool isExitRequested() const { return (flags.load() & kExitRequested) != 0; }
    bool isFinished() const { return (flags.load() & kFinished) != 0; }

    AppThread* next = nullptr;
    AppThread* prev = nullptr;
    std::int64_t threadId = -1;  // negative until started
    std::atomic<std::uint32_t> flags{0};
    char name[kMaxNameLength + 1] = {};
    void* buffer = nullptr;  // owned; freed by release with global delete
    std::int32_t stackSize = 0;
    Entry entry = nullptr;
    std::uint64_t argument = 0;
    ThreadUtil::MutexEx* lock = nullptr;  // held by the thread for its whole run
    void* buffer2 = nullptr;              // owned; freed by release with global delete
    std::uint64_t wakeSemaphore = 0;      // ThreadUtil semaphore handle, maximum 0x0FFFFFFF

private:
    static void trampoline(void* self);
    void unlink();
};

namespace testing {
std::uint32_t appThreadListCount();
// The list's one reset is available again, as at program start.
void allowAppThreadListReset();
}

}  // namespace vireo
