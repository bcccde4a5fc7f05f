/*
 * Steps resource nodes' Build calls over several frames under a time budget, and counts the users
 * of movable memory blocks. A client creates a job and makes it current; nodes queue themselves on
 * it, and Update runs their builds slot by slot until the list is empty or the time is used up.
 * Every job call goes through SlotOf, which turns away stale indexes. Handle counts only change in
 * AddHandleRef and ReleaseHandleRef; the blocks themselves are freed in Sweep, which Update runs
 * last.
 */
#include <Kiva/Engine/Dw/SceneGraph/ResourceAsyncManager.h>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphLog.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Dw::SceneGraph {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
using Resource::ResourceNode;

namespace {

ResourceAsyncManager* gManager = nullptr;

constexpr Mem::AllocTag kAsyncTag = Mem::MakeTag("Kiva.Dw.SceneGraph.Async");
constexpr std::int32_t kSlotMask = 7;
constexpr int kGenerationShift = 3;
constexpr std::uint32_t kGenerationMask = 0x0FFFFFFF;  // keeps indexes positive

std::uint64_t Now() { return plat::os::microseconds(); }

}  // namespace

ResourceAsyncManager* GetResourceAsyncManager() { return gManager; }

bool HasNoCurrentJob() { return !gManager || gManager->GetCurrentJobIndex() == 0; }

ResourceAsyncManager::ResourceAsyncManager() {
    entries_.reserve(32);
    gManager = this;
}

// The sweep runs before the entries are deleted, so blocks whose count is already zero still go
// back to their heap. The global pointer is cleared only if it still names this object, because a
// later manager may have replaced it.
ResourceAsyncManager::~ResourceAsyncManager() {
    bool inUse = false;
    for (const Slot& slot : slots_) inUse = inUse || slot.index != 0;
    if (inUse) Log(2, "ResourceAsyncManagerでまだ解放されていないハンドルが存在します。");
    Sweep();
    if (gManager == this) gManager = nullptr;
    for (Slot& slot : slots_) {
        delete slot.job;
        slot = Slot{};
    }
    for (HandleEntry* entry : entries_) delete entry;
    entries_.clear();
}

// --- Jobs ---

int ResourceAsyncManager::SlotOf(std::int32_t index) const {
    // The low three bits hold the slot number plus one, so 0, 5, 6 and 7 there are rejected.
    // Comparing the whole index with the slot's also rejects an older generation.
    if (index <= 0) return -1;
    const int slot = (index & kSlotMask) - 1;
    if (slot < 0 || slot >= kJobSlots || slots_[slot].index != index) return -1;
    return slot;
}

std::int32_t ResourceAsyncManager::CreateJob(const void* request) {
    int slot = 0;
    while (slot < kJobSlots && slots_[slot].index != 0) ++slot;
    if (slot == kJobSlots)
        plat::os::fatal("[ResourceAsyncManager] more than %d resource jobs at once: a client does not release its jobs",
                        kJobSlots);
    Job* job = new (Mem::GetGlobalSpace(), kAsyncTag) Job();
    if (!job) return 0;
    if (request) std::memcpy(job->request, request, kRequestSize);
    job->tasks.reserve(32);
    // The generation runs from 1 to 0x0FFFFFFF and then starts again at 1.
    generation_ = (generation_ + 1) & kGenerationMask;
    if (generation_ == 0) generation_ = 1;
    // Generation 5 in slot 1 gives 5 << 3 | 2 = 42; SlotOf reads it back as (42 & 7) - 1 = 1.
    slots_[slot].index = std::int32_t(generation_ << kGenerationShift) | (slot + 1);
    slots_[slot].job = job;
    return slots_[slot].index;
}

void ResourceAsyncManager::ReleaseJob(std::int32_t index) {
    const int slot = SlotOf(index);
    if (slot < 0) return;
    Job* job = slots_[slot].job;
    // The slot is emptied and the current job dropped before the delete, so neither is left
    // pointing at freed memory. The nodes in the task list are not touched.
    slots_[slot].index = 0;
    slots_[slot].job = nullptr;
    if (currentJob_ == job) ClearCurrentJob();
    delete job;
}

ResourceAsyncManager::Job* ResourceAsyncManager::GetJob(std::int32_t index) const {
    const int slot = SlotOf(index);
    return slot < 0 ? nullptr : slots_[slot].job;
}

void ResourceAsyncManager::SetCurrentJob(std::int32_t index) {
    const int slot = SlotOf(index);
    if (slot < 0) {
        ClearCurrentJob();
        return;
    }
    currentIndex_ = index;
    currentJob_ = slots_[slot].job;
}

void ResourceAsyncManager::ClearCurrentJob() {
    currentIndex_ = 0;
    currentJob_ = nullptr;
}

void ResourceAsyncManager::AddTaskToCurrentJob(ResourceNode* node) {
    if (currentJob_ && node) currentJob_->tasks.push_back(node);
}

void ResourceAsyncManager::RemoveTask(ResourceNode* node) {
    for (Slot& slot : slots_) {
        if (!slot.job) continue;
        auto& tasks = slot.job->tasks;
        // Removes repeated entries too, since a node may have been added more than once.
        tasks.erase(std::remove(tasks.begin(), tasks.end(), node), tasks.end());
    }
}

void ResourceAsyncManager::ForceBuild(ResourceNode* node) {
    if (!node) return;
    // While this is set the timing calls return at once and IsWithinBudget answers true, so the
    // builds add nothing to timeSpent_. The loop ends only when Build answers true, so the node
    // must be able to finish without waiting for a later frame.
    unlimited_ = true;
    while (!node->Build()) {
    }
    unlimited_ = false;
}

void ResourceAsyncManager::MarkRequested(Job* job) {
    if (job) job->requested = true;
}
bool ResourceAsyncManager::IsRequested(const Job* job) { return job && job->requested; }
void ResourceAsyncManager::SetJobNode(Job* job, ResourceNode* node) {
    if (job) job->node = node;
}
ResourceNode* ResourceAsyncManager::GetJobNode(const Job* job) { return job && job->finished ? job->node : nullptr; }
bool ResourceAsyncManager::IsJobFailed(const Job* job) { return job && job->failed; }

// --- Budget and timing ---

void ResourceAsyncManager::BeginTiming() {
    if (unlimited_) return;
    if (timingDepth_ >= kMaxTimingDepth)
        plat::os::fatal("[ResourceAsyncManager] BeginTiming nested more than %d deep: a build step does not end its "
                        "timings", kMaxTimingDepth);
    timingStarts_[timingDepth_++] = Now();
}

void ResourceAsyncManager::EndTiming() {
    if (unlimited_) return;
    if (timingDepth_ <= 0) plat::os::fatal("[ResourceAsyncManager] EndTiming without a BeginTiming");
    // Ends the innermost timing. Example: an outer timing starts at 100 and an inner one runs from
    // 150 to 180. The inner adds 30 and moves the outer start to 130; the outer, ending at 200,
    // adds 70, so the total is the real 100.
    const std::uint64_t start = timingStarts_[--timingDepth_];
    timingStarts_[timingDepth_] = 0;
    const std::uint32_t elapsed = std::uint32_t(Now() - start);
    timeSpent_ += std::int32_t(elapsed);
    // The enclosing timings must not count this stretch again.
    for (int i = 0; i < timingDepth_; ++i) timingStarts_[i] += elapsed;
}

bool ResourceAsyncManager::IsWithinBudget() const {
    if (unlimited_ || budget_ < 0) return true;
    // With the default budget of 2000 the limit is 1600: 1600 spent is still within it, 1601 is
    // not.
    return timeSpent_ <= budget_ * 8 / 10;
}

// --- Handles ---

void ResourceAsyncManager::AddHandleRef(Alt::IHandle* handle, std::uint8_t heap) {
    if (!handle) return;
    for (HandleEntry* entry : entries_) {
        if (entry->handle == handle) {
            // The heap recorded by the first call stays; the heap argument of later calls is
            // ignored.
            ++entry->count;
            return;
        }
    }
    auto* entry = new (Mem::GetGlobalSpace(), kAsyncTag) HandleEntry();
    if (!entry) {
        Log(3, "[ResourceAsyncManager] no memory to count a resource handle; its block will not be freed");
        return;
    }
    entry->handle = handle;
    entry->count = 1;
    entry->heap = heap;
    entries_.push_back(entry);
}

void ResourceAsyncManager::ReleaseHandleRef(Alt::IHandle* handle) {
    if (!handle) return;
    for (HandleEntry* entry : entries_) {
        if (entry->handle == handle) {
            // Only the count drops here. The block lives until the next Sweep, so a handle that
            // reaches zero can still be counted again before then.
            --entry->count;
            return;
        }
    }
    Log(3, "不正なノード");
}

std::int32_t ResourceAsyncManager::GetHandleRefCount(const Alt::IHandle* handle) const {
    for (const HandleEntry* entry : entries_)
        if (entry->handle == handle) return entry->count;
    return -1;
}

void ResourceAsyncManager::Sweep() {
    // Compacts the list in place: kept entries are written at out, which never passes the entry
    // being read.
    auto out = entries_.begin();
    for (HandleEntry* entry : entries_) {
        if (entry->count > 0) {
            *out++ = entry;
            continue;
        }
        Alt::ISpace* alternative = Alt::GetAlternativeSeparateHeap();
        // Heap 1 falls back to the resource separate heap when no alternative heap exists.
        Alt::ISpace* heap = entry->heap == 1 && alternative ? alternative : Alt::GetResourceSeparateHeap();
        if (heap) heap->FreeHandle(entry->handle);
        delete entry;
    }
    entries_.erase(out, entries_.end());
}

// --- Per-frame update ---

void ResourceAsyncManager::Update() {
    timeSpent_ = 0;
    unlimited_ = false;
    for (Slot& slot : slots_) {
        if (slot.index == 0) continue;
        Job* job = slot.job;
        bool failure = false;
        auto& tasks = job->tasks;
        std::size_t i = 0;
        // The budget is checked after a build, so a job that is reached gets at least one step if
        // it has tasks. An unfinished task stays in the list and the next one is tried; a finished
        // one is erased and i stays, as the next task has moved into its place.
        while (i < tasks.size()) {
            ResourceNode* task = tasks[i];
            BeginTiming();
            const bool done = task->Build();
            EndTiming();
            if (done) {
                if (task->HasBuildFailed()) {
                    job->failed = true;
                    failure = true;
                }
                tasks.erase(tasks.begin() + std::ptrdiff_t(i));  // later tasks move up
            } else {
                ++i;
            }
            if (!IsWithinBudget() || failure) break;
        }
        // An empty list is not enough: the job must also be marked as requested, so one whose
        // nodes are still being created does not count as finished.
        if (tasks.empty() && job->requested) job->finished = true;
        // Slots are visited in order from 0, so the jobs in later slots wait for another frame
        // once the time is gone.
        if (!IsWithinBudget()) break;
        // The client's index turns stale here, and GetJob then answers null for it.
        if (failure) ReleaseJob(slot.index);
    }
    Sweep();
}

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph
