/*
 * Runs a control module's handlers on its work area and tracks in flag bits which life-cycle calls
 * have happened. The constructor only writes the work headers; module code runs through the Run
 * calls, which set their flags before entering the handler. While most of these handlers run, a
 * per-thread pointer names the active node. Births wait in a list shared by the whole effect, from
 * which a node picks its own. Destruction checks that the node's allocations are balanced and then
 * removes its remaining births.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Graph/GraphSet.h>

#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Kax::Control {

// The constructor writes a whole header at the start of the work, so a larger one would run over
// the data behind it.
static_assert(sizeof(WorkHeader) <= Data::kWorkHeaderSize, "the work header fits its reserved size");

namespace {

// StopBirths is static and has no node to write to, so this carries the request back to the walk
// on the same thread.
thread_local bool stopBirths = false;

// The context lock while effect threads run.
class BirthLock {
public:
    // The choice to lock is made once and kept in context_, so the destructor unlocks exactly when
    // a lock was taken, even if the threads' state changes in between.
    explicit BirthLock(BaseUpdatableEffect* effect) {
        Context* context = effect ? effect->GetContext() : nullptr;
        if (context && context->GetThreadManager() && context->GetThreadManager()->IsRunning()) {
            context_ = context;
            context_->Lock();
        }
    }
    ~BirthLock() {
        if (context_) context_->Unlock();
    }
    BirthLock(const BirthLock&) = delete;
    BirthLock& operator=(const BirthLock&) = delete;

private:
    Context* context_ = nullptr;
};

std::int32_t Saturate(std::int64_t value) {
    return value > 2147483647 ? 2147483647 : value < -2147483647 - 1 ? -2147483647 - 1 : std::int32_t(value);
}


// Per thread: effect threads construct controls of different units at the same time.
thread_local ControlNode* current = nullptr;
thread_local ControlNode::AllocationRecord allocations[ControlNode::kMaxAllocations] = {};

// Sets the current node for the length of one module call.
struct CurrentScope {
    // Saving the previous node lets calls nest: when an inner handler returns, the outer node is
    // current again.
    explicit CurrentScope(ControlNode* node) : saved(current) { current = node; }
    ~CurrentScope() { current = saved; }
    ControlNode* saved;
};

}  // namespace

ControlNode::ControlNode(Unit::UnitNode* unit, BaseUpdatableEffect* effect, std::uint32_t memoryCategory,
                         Data::ControlData* data, void* work)
    : work_(work), data_(data), module_(data->Module()), unit_(unit), effect_(effect), memoryCategory_(memoryCategory) {
    for (Tag& tag : lists) tag.owner = this;
    // The cap keeps the loop inside subWorkOffsets, which has kMaxSubWorks entries.
    const std::uint32_t subWorks = module_->subWorkCount < kMaxSubWorks ? module_->subWorkCount : kMaxSubWorks;
    auto* header = static_cast<WorkHeader*>(work);
    *header = WorkHeader{this, kWorkMarker, nullptr, 0, 0};
    for (std::uint32_t i = 0; i < subWorks; ++i) {
        const std::uint16_t offset = module_->subWorkOffsets[i];
        // Sub-work headers name the same node, so FromWork accepts a sub-work too. The offset is
        // stored in units of 16 (64 becomes 4), so it is exact only for multiples of 16 up to
        // 4080.
        auto* sub = reinterpret_cast<WorkHeader*>(static_cast<char*>(work) + offset);
        // The sub-work's module comes from the dependency list of the module reference, which
        // effect data brings; without it the header names none.
        *sub = WorkHeader{this, kWorkMarker | 4u, nullptr, 0, static_cast<std::uint8_t>(offset / 16)};
    }
}

ControlNode* ControlNode::GetCurrent() { return current; }

const ControlNode::AllocationRecord* ControlNode::GetAllocationRecord() { return allocations; }

bool ControlNode::RunConstruct() {
    if (flags_ & kConstructed) Common::Io::StopProgram("multi construct error.");
    // The flags change before the handler runs, so a construct that answers false still counts as
    // constructed. After an earlier destruct, 0x008 becomes 0x101 during the handler and 0x001
    // after it.
    flags_ = static_cast<std::uint16_t>((flags_ | kConstructed | kConstructRunning) & ~(kLeafConstructed | kDestructed));
    bool result = true;
    if (module_->handlers.construct) {
        CurrentScope scope(this);
        result = module_->handlers.construct(work_);
    }
    flags_ &= static_cast<std::uint16_t>(~kConstructRunning);
    return result;
}

// This call does not set the current node, so GetCurrent keeps the value of the enclosing scope.
bool ControlNode::RunLeafConstruct(const void* parameter) {
    if (flags_ & kLeafConstructed) Common::Io::StopProgram("multi leaf construct error.");
    flags_ |= kLeafConstructed | kConstructRunning;
    bool result = true;
    if (module_->handlers.leafConstruct) result = module_->handlers.leafConstruct(work_, parameter);
    flags_ &= static_cast<std::uint16_t>(~kConstructRunning);
    return result;
}

// The draw pair has its own two bits, independent of construct and destruct.
bool ControlNode::RunDrawConstruct() {
    if (flags_ & kDrawConstructed) Common::Io::StopProgram("multi draw construct error.");
    flags_ = static_cast<std::uint16_t>((flags_ | kDrawConstructed) & ~kDrawDestructed);
    if (!module_->handlers.drawConstruct) return true;
    CurrentScope scope(this);
    return module_->handlers.drawConstruct(work_);
}

void ControlNode::RunDestruct() {
    if (flags_ & kDestructed) Common::Io::StopProgram("multi destruct error.");
    // Clearing both construct bits allows a new construct and leaf construct after this.
    flags_ = static_cast<std::uint16_t>((flags_ | kDestructed) & ~(kConstructed | kLeafConstructed));
    if (!module_->handlers.destruct) return;
    CurrentScope scope(this);
    module_->handlers.destruct(work_);
}

void ControlNode::RunDrawDestruct() {
    if (flags_ & kDrawDestructed) Common::Io::StopProgram("multi draw-destruct error.");
    flags_ = static_cast<std::uint16_t>((flags_ | kDrawDestructed) & ~kDrawConstructed);
    if (!module_->handlers.drawDestruct) return;
    CurrentScope scope(this);
    module_->handlers.drawDestruct(work_);
}

void ControlNode::DestroyControlNode(bool drawDestruct) {
    // Marked first, so the destruct handler can already see in its header that the node is going
    // away.
    static_cast<WorkHeader*>(work_)->flags |= 1;
    if (module_->handlers.destruct) RunDestruct();
    // Checked after the destruct handler, which is the last chance to free, and before the draw
    // destruct, which is too late for it.
    if (allocationCount_ != 0) {
        char message[96];
        std::snprintf(message, sizeof message, "[ControlNode(x%08llx)] destruct error... malloc count",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
        Common::Io::StopProgram(message);
    }
    if (drawDestruct && module_->handlers.drawDestruct) RunDrawDestruct();
    // Entries name their owner: none may outlive it.
    BaseUpdatableEffect* effect = effect_;
    if (effect && effect->genesisTag.manager) {
        BirthLock lock(effect);
        effect->genesisTag.manager->UnlinkAll(&effect->genesisTag, this);
    }
}

void ControlNode::StopBirths() { stopBirths = true; }

bool ControlNode::ProcessBirths(std::int32_t time, bool withinStep) {
    BaseUpdatableEffect* effect = effect_;
    Graph::GenesisTag* tag = effect ? &effect->genesisTag : nullptr;
    Graph::GenesisManager* manager = tag ? tag->manager : nullptr;
    bool all = true;
    {
        // The lock covers the whole walk, so handlers run with it held while effect threads are
        // running.
        BirthLock lock(effect);
        if (manager && manager->IsCurrent(tag)) {
            Graph::GenesisManager::Iterator it;
            manager->BeginIteration(tag, &it);
            // Next has moved past an entry before it is handed out: unlinking it is safe.
            while (Graph::GenesisEntry* entry = manager->Next(tag, &it)) {
                // The list holds the births of all the effect's controls.
                if (entry->sourceOwner != this) continue;
                if (withinStep ? entry->value == 0 : entry->value != 0) continue;
                // A birth of age 4 in a step ending at time 30 is handed over at time 26. The
                // 64-bit difference is clamped so extreme times cannot wrap.
                const std::int32_t at = withinStep ? Saturate(std::int64_t(time) - entry->value) : 0;
                // Cleared before each handler so only a request made by this call counts.
                stopBirths = false;
                bool handled = true;
                // Without a generation handler the birth counts as handled and is dropped.
                if (module_->handlers.generation) {
                    CurrentScope scope(this);
                    handled = module_->handlers.generation(work_, at, entry->source);
                }
                if (handled)
                    manager->Unlink(tag, entry);
                else
                    all = false;
                if (stopBirths) {
                    stopBirths = false;
                    // This empties the list the iterator walks, including a birth just refused, so
                    // the loop must end here.
                    manager->UnlinkAll(tag, nullptr);
                    break;
                }
            }
        }
    }
    if (!withinStep) flags_ &= static_cast<std::uint16_t>(~kGenesisWaiting);
    return all;
}

void ControlNode::RunRootOnce() {
    if (!(flags_ & kRootOnceRequested)) return;
    ControlCommand command;
    command.command = 5;
    // There is no null check because RequestRootOnce refuses modules without this handler. The bit
    // clears only afterwards, so a request made inside the handler is cleared with it.
    module_->handlers.byKax(work_, &command);
    flags_ &= static_cast<std::uint16_t>(~kRootOnceRequested);
}

void* ControlNode::ControlsMalloc(std::size_t size, std::uint32_t alignment, const char* name, const char* file,
                                  std::int32_t line) {
    const std::uint32_t category = memoryCategory_;
    // An alignment of 0 means 16. A failed allocation returns null and leaves the count unchanged.
    void* block = Common::Memory::Malloc(size, category, alignment ? alignment : 16, name, file, line);
    if (!block) {
        Common::Io::Printer::GetInstance()->Print(0, "control malloc error.\t\t%s", name ? name : "");
        return nullptr;
    }
    allocations[allocationCount_] = {block, size};
    ++allocationCount_;
    // The count already includes the new block, so the 64th live block stops the program and at
    // most 63 can be held, using indices 0 to 62.
    if (allocationCount_ >= std::int8_t(kMaxAllocations)) Common::Io::StopProgram("ControlsMalloc count over.");
    allocatedBytes_ += static_cast<std::int32_t>(size);
    return block;
}

// Null is ignored without touching the count. The balance is by number only: the block is not
// compared with the recorded addresses.
void ControlNode::ControlsFree(void* block) {
    if (!block) return;
    if (allocationCount_ <= 0) Common::Io::StopProgram("ControlsFree error.");
    --allocationCount_;
    Common::Memory::Free(block);
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Control
