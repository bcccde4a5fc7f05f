// Carries function calls from any thread to the thread that owns the queue. A caller waits
// for the result (call), posts and goes on (post, postQueued), or posts and gets a serial
// whose result waits in the result table until discarded (postForSerial). A call runs at
// once on the caller's thread when the caller is the owner: for an owned queue when the
// target is the owner, for the main queue (no owner) whenever ThreadUtil::isMainThread.
// Waits poll every 10 ms without limit; a full ring or result table is waited out.
// Arguments and results are pointer-sized words, so a work block can travel as an argument.
#pragma once
#include <util/lib_sys/ThreadUtil.h>

#include <atomic>
#include <cstdint>

namespace vireo {

class AppThread;
class LockedHeap;

class DelegateQueue {
public:
    using Word = std::uintptr_t;
    using Function = Word (*)(Word a1, Word a2, Word a3);

    enum CallFlags : std::uint32_t {
        kNoWait = 1,               // no result is stored
        kDropIfTargetExiting = 2,  // not queued, or the wait ends with 0, once the target is told to exit
        kAlwaysQueue = 4,          // never runs at once
        kReturnSerial = 8,         // returns the serial; the result stays in the result table
    };

    static constexpr std::uint32_t kRingSize = 4096;  // holds 4,095 calls
    static constexpr std::uint32_t kResultSlots = 4096;
    static constexpr std::uint32_t kHistorySize = 256;

    struct HistoryRecord {
        std::uint32_t kind;      // 1 allocate, 0 free
        std::uint32_t sequence;  // the history count after this operation
        void* block;
        std::uintptr_t tag;
    };

    // owner: the thread that runs this queue, null for the main queue. The work heap gets
    // workHeapSize bytes from global operator new.
    DelegateQueue(AppThread* owner, std::uint32_t workHeapSize);
    // Runs what is still queued on the destroying thread, then destroys the locks (a lock
    // still held stops the program) and frees the work heap.
    ~DelegateQueue();
    DelegateQueue(const DelegateQueue&) = delete;
    DelegateQueue& operator=(const DelegateQueue&) = delete;

    // The common core. 0 while the queue is not alive; a null function stops the program.
    Word invoke(std::uint32_t flags, Function fn, AppThread* target, Word a1, Word a2, Word a3,
                std::uintptr_t callerAddress);
    // The function's result; runs at once when allowed, otherwise waits for the owner.
    Word call(Function fn, AppThread* target, Word a1 = 0, Word a2 = 0, Word a3 = 0);
    // Runs at once when allowed (and gives the function's result), otherwise queues and gives 0.
    Word post(Function fn, AppThread* target, Word a1 = 0, Word a2 = 0, Word a3 = 0);
    // 0; always queued.
    Word postQueued(Function fn, AppThread* target, Word a1 = 0, Word a2 = 0, Word a3 = 0);
    // The serial (1, 2, 3 ... per queue); always queued; free the result with discardResults.
    std::uint32_t postForSerial(Function fn, AppThread* target, Word a1 = 0, Word a2 = 0, Word a3 = 0);

    // Runs the calls that were pending when it started, on the calling thread (the owner).
    void run();

    bool isQueued(Function fn);
    std::uint16_t getPendingCount();
    // Returns once nothing is queued or running; polls every 10 ms.
    void waitIdle();
    // Removes the first queued call with this function and arguments; it never runs.
    void cancel(Function fn, Word a1, Word a2, Word a3);
    // Frees every stored result of this function and target; true when any was freed.
    bool discardResults(Function fn, AppThread* target);

    // A 16-byte aligned block of the work heap; waits (printing a line every 10 ms) while
    // the heap is full, for ever when size exceeds the heap. tag goes into the history (a return address, or
    // 0).
    void* allocWork(std::uint32_t size, std::uintptr_t tag);
    void freeWork(void* block, std::uintptr_t tag);

    void setAlive(bool alive) { alive_.store(alive ? 1 : 0); }
    AppThread* getOwner() const { return owner_; }
    std::uint32_t getRunCount() const { return runCount_; }
    std::uint32_t getHistoryCount() const { return historyCount_; }
    std::uint32_t getHistoryIndex() const { return historyIndex_; }
    const HistoryRecord& getHistory(std::uint32_t slot) const { return history_[slot % kHistorySize]; }

private:
    struct CallEntry {
        Function fn;
        Word a1, a2, a3;
        AppThread* target;
        std::uintptr_t caller;
        std::uint32_t serial;
        std::uint32_t flags;
    };
    struct ResultEntry {
        Function fn;
        Word result;
        AppThread* target;
        std::uint32_t serial;
    };

    static bool targetExiting(std::uint32_t flags, AppThread* target);
    void removeEntryNoLock(std::uint32_t index);
    void storeResult(const CallEntry& entry, Word result);
    void recordHistory(std::uint32_t kind, void* block, std::uintptr_t tag);

    std::atomic<std::uint64_t> runningThread_{0};  // read under queueLock_ by waitIdle
    AppThread* owner_;
    std::atomic<std::uint32_t> alive_{0};
    volatile std::int32_t runCount_ = 0;
    volatile std::int32_t serialCounter_ = 0;
    std::uint32_t historyCount_ = 0;  // the history fields are guarded by workLock_
    std::uint32_t historyIndex_ = 0;
    HistoryRecord history_[kHistorySize];
    ThreadUtil::MutexEx workLock_;
    ThreadUtil::MutexEx queueLock_;
    ThreadUtil::MutexEx resultLock_;  // taken before queueLock_ when both are held
    std::uint16_t head_ = 0;
    std::uint16_t tail_ = 0;
    std::uint16_t pending_ = 0;
    CallEntry ring_[kRingSize];
    ResultEntry results_[kResultSlots];
    std::uint32_t resultBitmap_[kResultSlots / 32];
    std::uint32_t resultCount_ = 0;
    LockedHeap* workHeap_ = nullptr;
    [[maybe_unused]] std::uint32_t workHeapSize_;  // kept for the work heap the queue may be given
    void* workHeapBuffer_ = nullptr;
};

}  // namespace vireo
