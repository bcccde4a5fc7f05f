// The process-wide table of task lists: one list per (row, thread slot) plus one pending
// list per slot that holds the nodes of the row being run. A 32-bit spin lock guards all
// lists. The table allocates only in its constructor; its nodes belong to their owners.
#pragma once
#include <atomic>
#include <cstdint>

#include <Kiva/Engine/Common/TaskNode.h>
#include <Kiva/Engine/Memory/Object.h>

namespace Varn::Kiva::Engine::Memory {
class Space;
}

namespace Varn::Kiva::Engine::Common {

class TaskTable : public Memory::Object {
public:
    // rowCount x (n + 1) list heads and n + 1 pending heads from space (CurrentSpace when
    // null) under "Kiva.Common.Task"; n is GetTaskThreadCount. Check IsValid afterwards.
    TaskTable(std::int32_t rowCount, Memory::Space* space);
    // Makes every node still in a list point to itself, then frees the arrays.
    ~TaskTable() override;
    TaskTable(const TaskTable&) = delete;
    TaskTable& operator=(const TaskTable&) = delete;

    // False when the arrays could not be allocated (the table then holds no rows).
    bool IsValid() const { return lists_ != nullptr; }

    // Appends an unlinked node at the tail of its (row, slot) list, under the lock. A row or
    // slot outside the table is refused with a log line (false); a linked node stops the
    // program.
    bool AddTask(TaskNode* node);

    // Under the lock: unlinks the node (when linked) and appends it at the tail of the (row,
    // slot) list, recording the row and slot in the node. A row or slot outside the table is
    // refused with a log line (false) and the node is left as it was. Not while its row runs.
    bool MoveTask(TaskNode* node, std::int32_t row, std::int32_t slot);

    // Main thread, while no task thread works: moves the row's nodes into the pending lists
    // and returns the wake mask (bit 0 the main thread, bit i task thread i), 0 when the row
    // has nothing to run. With singleThread set the mask is 0 or 1 and only slots 0 and -1
    // are moved; the other slots' nodes stay in their lists and do not run.
    std::uint32_t TakeRow(std::int32_t row);

    // False when no list of the row held a node at its last TakeRow and none was added since;
    // read without the lock, so that the scheduler passes empty rows by at the cost of a load.
    bool MayHoldNodes(std::int32_t row) const {
        return row >= 0 && row < rowCount_ &&
               (rowBits_[row / 64].load(std::memory_order_acquire) >> (row % 64) & 1u) != 0;
    }

    // Under the lock: takes the first pending node of slot, puts it back at the tail of its
    // (row, slot) list and returns it; null when none is left.
    TaskNode* PopTask(std::int32_t row, std::int32_t slot);

    // The spin lock: owners unlink their nodes while holding it. Not recursive.
    void Lock();
    void Unlock();

    void SetSingleThread(bool on) { singleThread_ = on ? 1 : 0; }
    bool GetSingleThread() const { return singleThread_ != 0; }
    std::int32_t GetRowCount() const { return rowCount_; }
    std::int32_t GetThreadCount() const { return threadCount_; }
    Memory::Space* GetSpace() const { return space_; }

    // The head of the (row, slot) list, for walking it (next until the head again) while no
    // row runs; null outside the table.
    const TaskLink* GetListHead(std::int32_t row, std::int32_t slot) const;
    const TaskLink* GetPendingHead(std::int32_t slot) const;

private:
    TaskLink* Head(std::int32_t row, std::int32_t slot) const {
        return &lists_[row * (threadCount_ + 1) + slot + 1];
    }
    // Splices the whole list at from onto the empty pending head of the same slot.
    void MoveToPending(TaskLink* from, std::int32_t slot);

    Memory::Space* space_ = nullptr;
    volatile std::int32_t lock_ = 0;  // 0 free, 1 taken
    std::int32_t rowCount_ = 0;
    std::int32_t threadCount_ = 1;
    TaskLink* lists_ = nullptr;
    TaskLink* pending_ = nullptr;
    std::atomic<std::uint64_t>* rowBits_ = nullptr;  // after the pending heads: bit r for MayHoldNodes(r)
    std::uint8_t singleThread_ = 0;
};

}  // namespace Varn::Kiva::Engine::Common
