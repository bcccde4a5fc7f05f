#include <Kiva/Engine/Common/TaskTable.h>

#include <cstdio>
#include <new>

#include <Kiva/Engine/Common/Thread.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/os/Interlocked.h>
#include <plat/os/Process.h>

namespace Varn::Kiva::Engine::Common {
namespace {

constexpr const char* kTaskLabel = "Kiva.Common.Task";

// count heads, then room for extra bytes (8-byte aligned).
TaskLink* AllocateHeads(Memory::Space* space, std::size_t count, std::size_t extra = 0) {
    static_assert(sizeof(TaskLink) % alignof(std::atomic<std::uint64_t>) == 0);
    void* memory = space->Allocate(count * sizeof(TaskLink) + extra, Memory::MakeTag(kTaskLabel));
    if (!memory) return nullptr;
    auto* heads = static_cast<TaskLink*>(memory);
    for (std::size_t i = 0; i < count; ++i) new (&heads[i]) TaskLink;
    return heads;
}

// Makes every node hanging on head point to itself and leaves the head empty.
void ReleaseList(TaskLink* head) {
    while (head->IsLinked()) head->next->Unlink();
}

}  // namespace

TaskTable::TaskTable(std::int32_t rowCount, Memory::Space* space)
    : space_(space ? space : Memory::CurrentSpace()), threadCount_(GetTaskThreadCount()) {
    if (rowCount <= 0 || !space_) {
        EngineLog("[TaskTable] no rows or no memory space\n", 1);
        return;
    }
    std::size_t width = static_cast<std::size_t>(threadCount_) + 1;
    const std::size_t bitWords = (static_cast<std::size_t>(rowCount) + 63) / 64;
    lists_ = AllocateHeads(space_, static_cast<std::size_t>(rowCount) * width);
    pending_ = lists_ ? AllocateHeads(space_, width, bitWords * sizeof(std::atomic<std::uint64_t>)) : nullptr;
    if (!pending_) {
        space_->Free(lists_);
        lists_ = nullptr;
        return;
    }
    rowBits_ = reinterpret_cast<std::atomic<std::uint64_t>*>(pending_ + width);
    for (std::size_t i = 0; i < bitWords; ++i) new (&rowBits_[i]) std::atomic<std::uint64_t>(0);
    rowCount_ = rowCount;
}

TaskTable::~TaskTable() {
    if (!lists_) return;
    std::size_t width = static_cast<std::size_t>(threadCount_) + 1;
    Lock();
    for (std::size_t i = 0; i < static_cast<std::size_t>(rowCount_) * width; ++i) ReleaseList(&lists_[i]);
    for (std::size_t i = 0; i < width; ++i) ReleaseList(&pending_[i]);
    Unlock();
    space_->Free(pending_);
    space_->Free(lists_);
    pending_ = nullptr;
    lists_ = nullptr;
    rowBits_ = nullptr;
}

void TaskTable::Lock() {
    while (plat::os::interlockedExchange(&lock_, 1) != 0) {
    }
}

void TaskTable::Unlock() { plat::os::interlockedExchange(&lock_, 0); }

bool TaskTable::AddTask(TaskNode* node) {
    if (node->IsLinked()) plat::os::fatal("[TaskTable] task \"%s\" added while still in a list", node->name ? node->name : "");
    if (node->row < 0 || node->row >= rowCount_ || node->threadSlot < kSharedSlot ||
        node->threadSlot >= threadCount_) {
        char text[160];
        std::snprintf(text, sizeof text, "[TaskTable] task \"%s\" refused: row %d slot %d outside %d rows, %d threads\n",
                      node->name ? node->name : "", node->row, node->threadSlot, rowCount_, threadCount_);
        EngineLog(text, 1);
        return false;
    }
    Lock();
    node->InsertBefore(Head(node->row, node->threadSlot));
    rowBits_[node->row / 64].fetch_or(std::uint64_t(1) << (node->row % 64), std::memory_order_release);
    Unlock();
    return true;
}

bool TaskTable::MoveTask(TaskNode* node, std::int32_t row, std::int32_t slot) {
    if (row < 0 || row >= rowCount_ || slot < kSharedSlot || slot >= threadCount_) {
        char text[160];
        std::snprintf(text, sizeof text, "[TaskTable] task \"%s\" not moved: row %d slot %d outside %d rows, %d threads\n",
                      node->name ? node->name : "", row, slot, rowCount_, threadCount_);
        EngineLog(text, 1);
        return false;
    }
    Lock();
    node->Unlink();
    node->row = row;
    node->threadSlot = slot;
    node->InsertBefore(Head(row, slot));
    rowBits_[row / 64].fetch_or(std::uint64_t(1) << (row % 64), std::memory_order_release);
    Unlock();
    return true;
}

void TaskTable::MoveToPending(TaskLink* from, std::int32_t slot) {
    if (!from->IsLinked()) return;
    TaskLink* to = &pending_[slot + 1];
    if (to->IsLinked()) plat::os::fatal("[TaskTable] pending list of slot %d not empty at the start of a row", slot);
    to->next = from->next;
    to->prev = from->prev;
    to->next->prev = to;
    to->prev->next = to;
    from->next = from;
    from->prev = from;
}

std::uint32_t TaskTable::TakeRow(std::int32_t row) {
    if (row < 0 || row >= rowCount_) return 0;
    // No task thread is awake here, but other threads may register nodes at any time.
    Lock();
    // Owners unlink their nodes without telling the table: a row found empty here is marked
    // so until AddTask fills it again.
    bool empty = true;
    for (std::int32_t slot = kSharedSlot; slot < threadCount_ && empty; ++slot)
        empty = !Head(row, slot)->IsLinked();
    if (empty) {
        rowBits_[row / 64].fetch_and(~(std::uint64_t(1) << (row % 64)), std::memory_order_relaxed);
        Unlock();
        return 0;
    }
    std::uint32_t mask = 0;
    if (singleThread_) {
        // Only the main thread runs: the other slots' nodes stay where they are.
        if (Head(row, kSharedSlot)->IsLinked() || Head(row, kMainThreadSlot)->IsLinked()) {
            MoveToPending(Head(row, kSharedSlot), kSharedSlot);
            MoveToPending(Head(row, kMainThreadSlot), kMainThreadSlot);
            mask = 1;
        }
        Unlock();
        return mask;
    }

    std::uint64_t own = 0;
    std::int32_t busy = 0;
    for (std::int32_t slot = 0; slot < threadCount_; ++slot) {
        if (Head(row, slot)->IsLinked()) {
            own |= std::uint64_t(1) << slot;
            ++busy;
        }
    }
    std::int32_t shared = 0;
    const TaskLink* sharedHead = Head(row, kSharedSlot);
    for (const TaskLink* link = sharedHead->next; link != sharedHead && shared < threadCount_; link = link->next)
        ++shared;
    // The 64-bit shift stays defined for busy + shared up to 2 x 32.
    std::int32_t wanted = busy + shared;
    std::uint64_t counted = wanted >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << wanted) - 1;
    std::uint64_t threads = (std::uint64_t(1) << threadCount_) - 1;
    mask = static_cast<std::uint32_t>((own | counted) & threads);
    if (mask != 0) {
        for (std::int32_t slot = kSharedSlot; slot < threadCount_; ++slot) MoveToPending(Head(row, slot), slot);
    }
    Unlock();
    return mask;
}

TaskNode* TaskTable::PopTask(std::int32_t row, std::int32_t slot) {
    if (row < 0 || row >= rowCount_ || slot < kSharedSlot || slot >= threadCount_) return nullptr;
    Lock();
    TaskLink* pending = &pending_[slot + 1];
    TaskNode* node = nullptr;
    if (pending->IsLinked()) {
        node = static_cast<TaskNode*>(pending->next);
        node->Unlink();
        node->InsertBefore(Head(row, slot));
    }
    Unlock();
    return node;
}

const TaskLink* TaskTable::GetListHead(std::int32_t row, std::int32_t slot) const {
    if (row < 0 || row >= rowCount_ || slot < kSharedSlot || slot >= threadCount_) return nullptr;
    return Head(row, slot);
}

const TaskLink* TaskTable::GetPendingHead(std::int32_t slot) const {
    if (!pending_ || slot < kSharedSlot || slot >= threadCount_) return nullptr;
    return &pending_[slot + 1];
}

}  // namespace Varn::Kiva::Engine::Common
