#include <Kiva/Engine/Common/TaskScheduler.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <new>

#include <Kiva/Engine/Common/TaskTable.h>
#include <Kiva/Engine/Common/Thread.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/os/Interlocked.h>
#include <plat/os/Sync.h>

namespace Varn::Kiva::Engine::Common {
namespace {

constexpr const char* kTaskLabel = "Kiva.Common.Task";

std::atomic<TaskScheduler*> gTaskScheduler{nullptr};

void OrBits(volatile std::int32_t* word, std::uint32_t bits) {
    std::int32_t old = plat::os::atomicLoad(word);
    for (;;) {
        std::int32_t wanted = static_cast<std::int32_t>(static_cast<std::uint32_t>(old) | bits);
        std::int32_t seen = plat::os::interlockedCompareExchange(word, wanted, old);
        if (seen == old) return;
        old = seen;
    }
}

// Returns the word's new value.
std::int32_t ClearBits(volatile std::int32_t* word, std::uint32_t bits) {
    std::int32_t old = plat::os::atomicLoad(word);
    for (;;) {
        std::int32_t wanted = static_cast<std::int32_t>(static_cast<std::uint32_t>(old) & ~bits);
        std::int32_t seen = plat::os::interlockedCompareExchange(word, wanted, old);
        if (seen == old) return wanted;
        old = seen;
    }
}

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

using Clock = std::chrono::steady_clock;

// Rows of one frame follow each other within microseconds, so a waiter polls for a while
// before it sleeps in the kernel: most hand-offs then cost no system call. Polling only pays
// while the other side runs, though; on a processor shared with other work it takes the
// time the other side needs. So each waiter adapts how long it polls: a poll that runs out
// halves it, a short sleep raises it to twice that sleep.
constexpr std::chrono::nanoseconds kLongestSpin = std::chrono::microseconds(50);
constexpr std::chrono::nanoseconds kShortestSpin = std::chrono::microseconds(1);

// Polls done() until the deadline; true when it held.
template <class Done>
bool SpinUntil(Done done, Clock::time_point deadline) {
    for (;;) {
        for (int i = 0; i < 16; ++i) {
            if (done()) return true;
            CpuRelax();
        }
        if (Clock::now() >= deadline) return done();
    }
}

}  // namespace

// A task thread's hand-off word: the main thread posts a row to an idle thread; the thread
// claims it by moving it to running, or the main thread takes it back (only from a thread
// with no nodes of its own in the row, once the row's shared nodes are all gone).
enum HandOff : std::uint32_t { kIdle = 0, kPosted = 1, kRunning = 2 };

// One per slot; the wake event is auto-reset and starts cleared. A waiter first polls its
// word, then announces that it sleeps and waits on the event; the one who changes the word
// sets the event only for a sleeper. Record 0 serves the main thread waiting for a row's
// end. The thread is declared after the event so that destruction joins it before the
// event goes away.
struct TaskScheduler::TaskThreadRecord {
    TaskScheduler* scheduler = nullptr;
    std::int32_t index = 0;
    std::atomic<std::uint32_t> handOff{kIdle};
    std::atomic<bool> asleep{false};
    std::chrono::nanoseconds spin = kLongestSpin;  // the waiter's own
    plat::os::Event wake{false, false};
    Thread thread;

    // Sleeps until done() holds. A wake left over from an earlier round only costs a look.
    template <class Done>
    void Await(Done done) {
        if (done()) return;
        const Clock::time_point start = Clock::now();
        if (spin.count() != 0) {
            if (SpinUntil(done, start + spin)) return;
            spin = spin / 2 < kShortestSpin ? std::chrono::nanoseconds(0) : spin / 2;
        }
        for (;;) {
            asleep.store(true, std::memory_order_seq_cst);
            if (done()) break;
            wake.Wait();
        }
        asleep.store(false, std::memory_order_relaxed);
        // A poll of twice this wait would have caught it.
        const auto waited = Clock::now() - start;
        if (waited < kLongestSpin / 2) spin = std::max(spin, std::max(kShortestSpin, 2 * waited));
    }
    // After the change that makes the waiter's done() hold.
    void Notify() {
        if (asleep.load(std::memory_order_seq_cst)) wake.Set();
    }
};

TaskScheduler* GetTaskScheduler() { return gTaskScheduler.load(std::memory_order_acquire); }
void SetTaskScheduler(TaskScheduler* scheduler) { gTaskScheduler.store(scheduler, std::memory_order_release); }

void TaskScheduler::PlainInvoker(std::int32_t, TaskNode* node, std::int32_t* argument) { node->Invoke(argument); }

TaskScheduler::~TaskScheduler() { Shutdown(); }

bool TaskScheduler::Initialize(std::int32_t rowCount, Memory::Space* space, Memory::Space* debugSpace) {
    if (table_ || taskThreads_) Shutdown();
    space_ = space;
    debugSpace_ = debugSpace;
    rowCount_ = rowCount;

    table_ = new (Memory::MakeTag(kTaskLabel)) TaskTable(rowCount, space);
    if (!table_ || !table_->IsValid()) {
        EngineLog("[TaskScheduler] the task table could not be created\n", 1);
        Shutdown();
        return false;
    }
    // The table fixed n when it was made; the threads must match its lists.
    threadCount_ = table_->GetThreadCount();

    Memory::Space* current = Memory::CurrentSpace();
    void* memory = current ? current->Allocate(sizeof(TaskThreadRecord) * threadCount_, Memory::MakeTag(kTaskLabel))
                           : nullptr;
    if (!memory) {
        EngineLog("[TaskScheduler] the task-thread records could not be allocated\n", 1);
        Shutdown();
        return false;
    }
    taskThreads_ = static_cast<TaskThreadRecord*>(memory);
    for (std::int32_t i = 0; i < threadCount_; ++i) {
        new (&taskThreads_[i]) TaskThreadRecord;
        taskThreads_[i].scheduler = this;
        taskThreads_[i].index = i;
    }

    for (std::int32_t i = 1; i < threadCount_; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "KivaCommon Task%d", i);
        ThreadParameters parameters;
        parameters.name = name;
        parameters.idealProcessor = -1;
        taskThreads_[i].thread.SetArgumentEntry(&TaskThreadLoop, &taskThreads_[i]);
        if (!taskThreads_[i].thread.Start(parameters)) {
            char text[80];
            std::snprintf(text, sizeof text, "[TaskScheduler] %s could not start\n", name);
            EngineLog(text, 1);
            Shutdown();
            return false;
        }
    }
    return true;
}

void TaskScheduler::RunRows(std::int32_t firstRow, std::int32_t lastRow, std::int32_t* argument) {
    if (!table_ || !taskThreads_) return;
    if (argument) {
        argumentCell_ = *argument;
        threadArgument_ = &argumentCell_;
    } else {
        threadArgument_ = nullptr;
    }

    for (std::int32_t row = firstRow; row <= lastRow; ++row) {
        if (!table_->MayHoldNodes(row)) continue;
        std::uint32_t mask = table_->TakeRow(row);
        if (mask == 0) continue;
        std::uint32_t woken = mask & ~1u;
        std::uint32_t sharedOnly = 0;  // woken threads with no node of their own in the row
        if (woken) {
            // Owners may unlink pending nodes at any time, under the table's lock.
            table_->Lock();
            for (std::int32_t i = 1; i < threadCount_; ++i)
                if ((woken & (1u << i)) && !table_->GetPendingHead(i)->IsLinked()) sharedOnly |= 1u << i;
            table_->Unlock();
            // Written before the events are signalled; the threads read them after their wait.
            plat::os::atomicStore(&currentRow_, row);
            OrBits(&busyMask_, woken);
            for (std::int32_t i = 1; i < threadCount_; ++i) {
                if (!(woken & (1u << i))) continue;
                taskThreads_[i].handOff.store(kPosted, std::memory_order_seq_cst);
                taskThreads_[i].Notify();
            }
        }
        while (TaskNode* node = table_->PopTask(row, kMainThreadSlot)) mainInvoker_(kMainThreadSlot, node, argument);
        while (TaskNode* node = table_->PopTask(row, kSharedSlot)) mainInvoker_(kMainThreadSlot, node, argument);
        if (woken) {
            // The shared nodes are all taken: a thread woken only for them that has not
            // started yet would find nothing, so it is not waited for.
            for (std::int32_t i = 1; i < threadCount_; ++i) {
                if (!(sharedOnly & (1u << i))) continue;
                std::uint32_t posted = kPosted;
                if (taskThreads_[i].handOff.compare_exchange_strong(posted, kIdle, std::memory_order_seq_cst))
                    ClearBits(&busyMask_, 1u << i);
            }
            taskThreads_[0].Await([this] { return plat::os::atomicLoad(&busyMask_) == 0; });
        }
    }
    plat::os::atomicStore(&currentRow_, -1);
}

void TaskScheduler::TaskThreadLoop(void* argument) {
    auto* record = static_cast<TaskThreadRecord*>(argument);
    TaskScheduler* scheduler = record->scheduler;
    const std::int32_t slot = record->index;
    TaskThreadRecord* const main = &scheduler->taskThreads_[0];
    for (;;) {
        record->Await([record] { return record->handOff.load(std::memory_order_seq_cst) == kPosted; });
        std::uint32_t posted = kPosted;
        if (!record->handOff.compare_exchange_strong(posted, kRunning, std::memory_order_seq_cst))
            continue;  // taken back by the main thread
        std::int32_t row = plat::os::atomicLoad(&scheduler->currentRow_);
        if (row < 0) return;
        TaskTable* table = scheduler->table_;
        SlotInvoker invoker = scheduler->threadInvoker_;
        std::int32_t* cell = scheduler->threadArgument_;
        while (TaskNode* node = table->PopTask(row, slot)) invoker(slot, node, cell);
        while (TaskNode* node = table->PopTask(row, kSharedSlot)) invoker(slot, node, cell);
        // Cleared once the row is done rather than before the next wait: a thread that has
        // only just started must not clear a bit already set for its first row.
        record->handOff.store(kIdle, std::memory_order_seq_cst);
        if (ClearBits(&scheduler->busyMask_, 1u << slot) == 0) main->Notify();
    }
}

void TaskScheduler::Shutdown() {
    if (taskThreads_) {
        plat::os::atomicStore(&currentRow_, -1);
        for (std::int32_t i = 1; i < threadCount_; ++i) {
            if (!taskThreads_[i].thread.IsStarted()) continue;
            taskThreads_[i].handOff.store(kPosted, std::memory_order_seq_cst);
            taskThreads_[i].wake.Set();
        }
        for (std::int32_t i = 1; i < threadCount_; ++i) taskThreads_[i].thread.Join();
        DestroyThreadRecords();
    }
    delete table_;
    table_ = nullptr;
    threadCount_ = 0;
}

void TaskScheduler::DestroyThreadRecords() {
    for (std::int32_t i = 0; i < threadCount_; ++i) taskThreads_[i].~TaskThreadRecord();
    Memory::FreeBlock(taskThreads_);
    taskThreads_ = nullptr;
}

std::uint64_t TaskScheduler::GetTaskThreadId(std::int32_t slot) const {
    if (!taskThreads_ || slot < 1 || slot >= threadCount_) return 0;
    return taskThreads_[slot].thread.GetId();
}

std::int32_t TaskScheduler::GetCurrentRow() const { return plat::os::atomicLoad(&currentRow_); }

}  // namespace Varn::Kiva::Engine::Common
