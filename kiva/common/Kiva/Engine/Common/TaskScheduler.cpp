#include <Kiva/Engine/Common/TaskScheduler.h>

#include <atomic>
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

void ClearBits(volatile std::int32_t* word, std::uint32_t bits) {
    std::int32_t old = plat::os::atomicLoad(word);
    for (;;) {
        std::int32_t wanted = static_cast<std::int32_t>(static_cast<std::uint32_t>(old) & ~bits);
        std::int32_t seen = plat::os::interlockedCompareExchange(word, wanted, old);
        if (seen == old) return;
        old = seen;
    }
}

}  // namespace

// One per slot; the wake event is auto-reset and starts cleared. The thread is declared
// after the event so that destruction joins it before the event goes away.
struct TaskScheduler::TaskThreadRecord {
    TaskScheduler* scheduler = nullptr;
    std::int32_t index = 0;
    plat::os::Event wake{false, false};
    Thread thread;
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
        std::uint32_t mask = table_->TakeRow(row);
        if (mask == 0) continue;
        std::uint32_t woken = mask & ~1u;
        if (woken) {
            // Written before the events are signalled; the threads read them after their wait.
            plat::os::atomicStore(&currentRow_, row);
            OrBits(&busyMask_, woken);
            for (std::int32_t i = 1; i < threadCount_; ++i)
                if (woken & (1u << i)) taskThreads_[i].wake.Set();
        }
        while (TaskNode* node = table_->PopTask(row, kMainThreadSlot)) mainInvoker_(kMainThreadSlot, node, argument);
        while (TaskNode* node = table_->PopTask(row, kSharedSlot)) mainInvoker_(kMainThreadSlot, node, argument);
        if (woken) {
            while (plat::os::atomicLoad(&busyMask_) != 0) SleepMilliseconds(0);
        }
    }
    plat::os::atomicStore(&currentRow_, -1);
}

void TaskScheduler::TaskThreadLoop(void* argument) {
    auto* record = static_cast<TaskThreadRecord*>(argument);
    TaskScheduler* scheduler = record->scheduler;
    const std::int32_t slot = record->index;
    for (;;) {
        record->wake.Wait();
        std::int32_t row = plat::os::atomicLoad(&scheduler->currentRow_);
        if (row < 0) return;
        TaskTable* table = scheduler->table_;
        SlotInvoker invoker = scheduler->threadInvoker_;
        std::int32_t* cell = scheduler->threadArgument_;
        while (TaskNode* node = table->PopTask(row, slot)) invoker(slot, node, cell);
        while (TaskNode* node = table->PopTask(row, kSharedSlot)) invoker(slot, node, cell);
        // Cleared once the row is done rather than before the next wait: a thread that has
        // only just started must not clear a bit already set for its first row.
        ClearBits(&scheduler->busyMask_, 1u << slot);
    }
}

void TaskScheduler::Shutdown() {
    if (taskThreads_) {
        plat::os::atomicStore(&currentRow_, -1);
        for (std::int32_t i = 1; i < threadCount_; ++i)
            if (taskThreads_[i].thread.IsStarted()) taskThreads_[i].wake.Set();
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
