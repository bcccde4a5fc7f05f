// Runs bands of task-table rows on the main thread and the task threads
// "KivaCommon Task1".."KivaCommon Task<n-1>". Rows run strictly one after another; within
// a row the main thread runs its own and the shared nodes while the woken task threads run
// theirs and take shared ones too. Initialize, RunRows, Shutdown and the invoker setters
// are main-thread only; invokers may be changed only between bands.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/TaskNode.h>

namespace Varn::Kiva::Engine::Memory {
class Space;
}

namespace Varn::Kiva::Engine::Common {

class TaskTable;

class TaskScheduler {
public:
    // Runs a node for a thread slot: the main thread always passes slot 0, task thread i
    // passes i.
    using SlotInvoker = void (*)(std::int32_t slot, TaskNode* node, std::int32_t* argument);
    // The plain form: the node's own invoker with the argument pointer.
    static void PlainInvoker(std::int32_t slot, TaskNode* node, std::int32_t* argument);

    TaskScheduler() = default;
    ~TaskScheduler();  // Shutdown
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    // Creates the table (the object from CurrentSpace, its lists from space) and starts
    // the n - 1 task threads. False, with a log line and nothing left running, when memory
    // or a thread cannot be had. A second call shuts the first set-up down.
    bool Initialize(std::int32_t rowCount, Memory::Space* space, Memory::Space* debugSpace);

    // Runs rows first..last inclusive and returns when all their nodes ran. The value behind
    // argument is copied into the argument cell first: the main thread's nodes get argument
    // itself, task threads a pointer to the cell (null when argument is null). Does nothing
    // before Initialize.
    void RunRows(std::int32_t firstRow, std::int32_t lastRow, std::int32_t* argument);

    // Ends the task threads and destroys the table; nodes still registered end up unlinked.
    void Shutdown();

    TaskTable* GetTable() const { return table_; }
    Memory::Space* GetSpace() const { return space_; }
    Memory::Space* GetDebugSpace() const { return debugSpace_; }
    std::int32_t GetRowCount() const { return rowCount_; }
    // n of the running set-up (0 before Initialize).
    std::int32_t GetThreadCount() const { return threadCount_; }
    // Thread id of task thread slot (1 to n-1), 0 when there is none.
    std::uint64_t GetTaskThreadId(std::int32_t slot) const;
    // The row the task threads are to run; -1 when idle.
    std::int32_t GetCurrentRow() const;

    void SetMainInvoker(SlotInvoker invoker) { mainInvoker_ = invoker ? invoker : &PlainInvoker; }
    void SetThreadInvoker(SlotInvoker invoker) { threadInvoker_ = invoker ? invoker : &PlainInvoker; }
    SlotInvoker GetMainInvoker() const { return mainInvoker_; }
    SlotInvoker GetThreadInvoker() const { return threadInvoker_; }

private:
    struct TaskThreadRecord;
    static void TaskThreadLoop(void* record);
    void DestroyThreadRecords();

    Memory::Space* space_ = nullptr;
    Memory::Space* debugSpace_ = nullptr;
    std::int32_t rowCount_ = 0;
    std::int32_t threadCount_ = 0;
    TaskTable* table_ = nullptr;
    TaskThreadRecord* taskThreads_ = nullptr;  // threadCount_ records; index 0 is never started
    std::int32_t argumentCell_ = 0;
    std::int32_t* threadArgument_ = nullptr;  // &argumentCell_, or null for a null argument
    volatile std::int32_t currentRow_ = -1;
    volatile std::int32_t busyMask_ = 0;
    SlotInvoker mainInvoker_ = &PlainInvoker;
    SlotInvoker threadInvoker_ = &PlainInvoker;
};

// The process-wide scheduler, published by its owner (the framework); null when none.
TaskScheduler* GetTaskScheduler();
void SetTaskScheduler(TaskScheduler* scheduler);

}  // namespace Varn::Kiva::Engine::Common
