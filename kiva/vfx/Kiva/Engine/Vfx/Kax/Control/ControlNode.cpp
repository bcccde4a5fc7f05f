#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Kax::Control {

static_assert(sizeof(WorkHeader) <= Data::kWorkHeaderSize, "the work header fits its reserved size");

namespace {

ControlNode* current = nullptr;
ControlNode::AllocationRecord allocations[ControlNode::kMaxAllocations] = {};

// Sets the current node for the length of one module call.
struct CurrentScope {
    explicit CurrentScope(ControlNode* node) : saved(current) { current = node; }
    ~CurrentScope() { current = saved; }
    ControlNode* saved;
};

}  // namespace

ControlNode::ControlNode(Unit::UnitNode* unit, Data::ControlData* data, void* work)
    : work_(work), data_(data), module_(data->Module()), unit_(unit) {
    for (Tag& tag : lists) tag.owner = this;
    const std::uint32_t subWorks = module_->subWorkCount < kMaxSubWorks ? module_->subWorkCount : kMaxSubWorks;
    auto* header = static_cast<WorkHeader*>(work);
    *header = WorkHeader{this, kWorkMarker, nullptr, 0, 0};
    for (std::uint32_t i = 0; i < subWorks; ++i) {
        const std::uint16_t offset = module_->subWorkOffsets[i];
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
    flags_ = static_cast<std::uint16_t>((flags_ | kConstructed | kConstructRunning) & ~(kLeafConstructed | kDestructed));
    bool result = true;
    if (module_->handlers.construct) {
        CurrentScope scope(this);
        result = module_->handlers.construct(work_);
    }
    flags_ &= static_cast<std::uint16_t>(~kConstructRunning);
    return result;
}

bool ControlNode::RunLeafConstruct(const void* parameter) {
    if (flags_ & kLeafConstructed) Common::Io::StopProgram("multi leaf construct error.");
    flags_ |= kLeafConstructed | kConstructRunning;
    bool result = true;
    if (module_->handlers.leafConstruct) result = module_->handlers.leafConstruct(work_, parameter);
    flags_ &= static_cast<std::uint16_t>(~kConstructRunning);
    return result;
}

bool ControlNode::RunDrawConstruct() {
    if (flags_ & kDrawConstructed) Common::Io::StopProgram("multi draw construct error.");
    flags_ = static_cast<std::uint16_t>((flags_ | kDrawConstructed) & ~kDrawDestructed);
    if (!module_->handlers.drawConstruct) return true;
    CurrentScope scope(this);
    return module_->handlers.drawConstruct(work_);
}

void ControlNode::RunDestruct() {
    if (flags_ & kDestructed) Common::Io::StopProgram("multi destruct error.");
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
    static_cast<WorkHeader*>(work_)->flags |= 1;
    if (module_->handlers.destruct) RunDestruct();
    if (allocationCount_ != 0) {
        char message[96];
        std::snprintf(message, sizeof message, "[ControlNode(x%08llx)] destruct error... malloc count",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
        Common::Io::StopProgram(message);
    }
    if (drawDestruct && module_->handlers.drawDestruct) RunDrawDestruct();
}

bool ControlNode::ProcessBirths(std::int32_t, bool withinStep) {
    if (!withinStep) flags_ &= static_cast<std::uint16_t>(~kGenesisWaiting);
    return true;
}

void ControlNode::RequestRootOnce() {
    if (!module_->handlers.byKax) Common::Io::StopProgram("undefined process RootOnce()");
    flags_ |= kRootOnceRequested;
    if (unit_) unit_->RequestRootOncePass();
}

void ControlNode::RunRootOnce() {
    if (!(flags_ & kRootOnceRequested)) return;
    ControlCommand command;
    command.command = 5;
    module_->handlers.byKax(work_, &command);
    flags_ &= static_cast<std::uint16_t>(~kRootOnceRequested);
}

void* ControlNode::ControlsMalloc(std::size_t size, std::uint32_t alignment, const char* name, const char* file,
                                  std::int32_t line) {
    const std::uint32_t category = unit_ ? unit_->GetMemoryCategory() : Common::Memory::kCategoryKaxControl;
    void* block = Common::Memory::Malloc(size, category, alignment ? alignment : 16, name, file, line);
    if (!block) {
        Common::Io::Printer::GetInstance()->Print(0, "control malloc error.\t\t%s", name ? name : "");
        return nullptr;
    }
    allocations[allocationCount_] = {block, size};
    ++allocationCount_;
    if (allocationCount_ >= std::int8_t(kMaxAllocations)) Common::Io::StopProgram("ControlsMalloc count over.");
    allocatedBytes_ += static_cast<std::int32_t>(size);
    return block;
}

void ControlNode::ControlsFree(void* block) {
    if (!block) return;
    if (allocationCount_ <= 0) Common::Io::StopProgram("ControlsFree error.");
    --allocationCount_;
    Common::Memory::Free(block);
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Control
