// Spreads the set-up of freshly loaded resource nodes over frames and keeps the movable
// blocks of resource data alive while nodes use them. Up to four jobs build trees at a time:
// nodes created while a job is current add themselves as its tasks, and Update steps their
// Build within a time budget (80 % of it) each frame. Handles are counted; a block whose
// count has fallen to zero is freed by the sweep at the end of the next Update.
// One per process (GetResourceAsyncManager); used by the loading thread and the frame's
// resource update only, no lock.
//
// Job indexes carry a generation: once a job is released (by its client, or by Update when a
// task fails) its index is stale, and every call with it does nothing or answers "no job",
// even after another client has taken the same slot.
#pragma once
#include <Kiva/Engine/Memory/Object.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Memory::Alternative {
class IHandle;
}

namespace Varn::Kiva::Engine::Dw::SceneGraph {

namespace Resource {
class ResourceNode;
}

class ResourceAsyncManager : public ::Varn::Kiva::Engine::Memory::Object {
public:
    static constexpr int kJobSlots = 4;
    static constexpr int kMaxTimingDepth = 8;
    static constexpr std::int32_t kDefaultBudget = 2000;  // microseconds per update
    static constexpr std::size_t kRequestSize = 16;

    struct Job : ::Varn::Kiva::Engine::Memory::Object {
        unsigned char request[kRequestSize] = {};  // the client's record, copied at creation
        bool finished = false;
        bool requested = false;
        bool failed = false;
        Resource::ResourceNode* node = nullptr;  // not counted: the client holds the tree
        std::vector<Resource::ResourceNode*> tasks;
    };

    // Publishes itself (replacing any earlier one).
    ResourceAsyncManager();
    // Warns when jobs are still in use, sweeps, unpublishes. Handles still counted are
    // dropped without freeing their blocks.
    ~ResourceAsyncManager() override;

    // Jobs. CreateJob copies kRequestSize bytes of request (null: zeros) and returns the
    // job's index; a fifth job at once stops the program; 0 when the job cannot be allocated.
    std::int32_t CreateJob(const void* request);
    void ReleaseJob(std::int32_t index);  // 0 or stale: nothing
    Job* GetJob(std::int32_t index) const;  // null for 0, a free slot or a stale index
    // A stale index leaves no job current.
    void SetCurrentJob(std::int32_t index);
    void ClearCurrentJob();
    std::int32_t GetCurrentJobIndex() const { return currentIndex_; }
    Job* GetCurrentJob() const { return currentJob_; }
    void AddTaskToCurrentJob(Resource::ResourceNode* node);  // nothing without a current job
    // Drops node from every job's tasks (a node going away must not be stepped).
    void RemoveTask(Resource::ResourceNode* node);
    // Builds node at once: unlimited budget until its Build answers true.
    void ForceBuild(Resource::ResourceNode* node);

    static void MarkRequested(Job* job);
    static bool IsRequested(const Job* job);
    static void SetJobNode(Job* job, Resource::ResourceNode* node);
    // The node once the job is finished, else null.
    static Resource::ResourceNode* GetJobNode(const Job* job);
    static bool IsJobFailed(const Job* job);

    // Budget and nested timing on the microsecond clock. A ninth nested BeginTiming, or an
    // EndTiming without a BeginTiming, stops the program.
    void BeginTiming();
    void EndTiming();
    bool IsWithinBudget() const;
    void SetBudget(std::int32_t microseconds) { budget_ = microseconds; }  // negative: unlimited
    std::int32_t GetBudget() const { return budget_; }
    std::int32_t GetTimeSpent() const { return timeSpent_; }
    bool IsUnlimited() const { return unlimited_; }

    // Handle counts. Heap 0 is the resource separate heap, 1 the alternative one (when it
    // exists). Null handles are ignored; releasing an uncounted handle is reported.
    void AddHandleRef(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle, std::uint8_t heap);
    void ReleaseHandleRef(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle);
    // -1 when the handle has no entry.
    std::int32_t GetHandleRefCount(const ::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle) const;
    // Frees the blocks of entries whose count is 0 or less.
    void Sweep();

    // Once per frame: steps the jobs' tasks within the budget, then sweeps.
    void Update();

private:
    struct HandleEntry : ::Varn::Kiva::Engine::Memory::Object {
        ::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle = nullptr;
        std::int32_t count = 0;
        std::uint8_t heap = 0;
    };
    struct Slot {
        std::int32_t index = 0;  // 0 free; else slot number | generation << 3
        Job* job = nullptr;
    };

    int SlotOf(std::int32_t index) const;  // -1 for 0, free or stale

    std::int32_t timingDepth_ = 0;
    std::uint64_t timingStarts_[kMaxTimingDepth] = {};
    std::int32_t timeSpent_ = 0;
    std::int32_t currentIndex_ = 0;
    Job* currentJob_ = nullptr;
    std::int32_t budget_ = kDefaultBudget;
    bool unlimited_ = false;
    Slot slots_[kJobSlots];
    std::uint32_t generation_ = 0;
    std::vector<HandleEntry*> entries_;
};

// Null while no manager exists.
ResourceAsyncManager* GetResourceAsyncManager();
// True when there is no manager or no current job.
bool HasNoCurrentJob();

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph
