#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Graph/GraphSet.h>
#include <Kiva/Engine/Vfx/Kax/Graph/RandomSource.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Kax::Control {

static_assert(sizeof(WorkHeader) <= Data::kWorkHeaderSize, "the work header fits its reserved size");

namespace {

thread_local bool stopBirths = false;

// The context lock while effect threads run.
class BirthLock {
public:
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
    // Entries name their owner: none may outlive it.
    BaseUpdatableEffect* effect = unit_ ? unit_->GetEffect() : nullptr;
    if (effect && effect->genesisTag.manager) {
        BirthLock lock(effect);
        effect->genesisTag.manager->UnlinkAll(&effect->genesisTag, this);
    }
}

namespace {

Common::Io::Printer* Out() { return Common::Io::Printer::GetInstance(); }

// The address slot k of a control's work, or null when the slot leaves the work.
void* SlotOf(const ControlNode* target, std::uint32_t k) {
    const std::uint32_t at = Data::kWorkHeaderSize + 16 * k;
    const std::uint32_t size = target->GetModule()->workSize;
    if (std::uint64_t(at) + 16 > size) return nullptr;
    return static_cast<char*>(target->GetWork()) + at;
}

bool ChainHas(const ControlModule* module, std::int32_t index) {
    for (std::uint32_t depth = 0; module && depth < 256; module = module->base, ++depth)
        if (module->index == index) return true;
    return false;
}

Unit::UnitNode* SearchSubtree(Unit::UnitNode* unit, const Data::UnitData* data) {
    if (unit->GetUnitData() == data) return unit;
    for (auto* tag = unit->GetChildren().Head(); tag; tag = tag->next)
        if (Unit::UnitNode* found = SearchSubtree(tag->owner, data)) return found;
    return nullptr;
}

}  // namespace

Unit::UnitNode* ControlNode::FindUnit(const Data::UnitData* unitData) const {
    if (!unit_ || !unitData) return nullptr;
    if (unit_->GetUnitData() == unitData) return unit_;
    Unit::UnitNode* parent = unit_->GetParent();
    if (!parent) return nullptr;
    if (parent->GetUnitData() == unitData) return parent;
    // Only the siblings before this unit: later ones may not exist yet.
    for (auto* tag = parent->GetChildren().Head(); tag && tag->owner != unit_; tag = tag->next)
        if (Unit::UnitNode* found = SearchSubtree(tag->owner, unitData)) return found;
    return nullptr;
}

bool ControlNode::ResolveLinks() {
    const std::uint32_t staticCount = data_->GetStaticLinkCount();
    const std::uint32_t* codes = data_->GetStaticLinks();
    if (staticCount > kMaxStaticLinks) return Out()->Print(2, "static-link max over. (%u)", staticCount), false;
    if (staticCount > module_->staticLinkCount)
        return Out()->Print(2, "static-link max over. (%u of %u)", staticCount, module_->staticLinkCount), false;
    auto** table = reinterpret_cast<void**>(static_cast<char*>(work_) + module_->staticLinkOffset);
    BaseUpdatableEffect* effect = unit_ ? unit_->GetEffect() : nullptr;
    const Context* context = effect ? effect->GetContext() : nullptr;
    for (std::uint32_t i = 0; i < staticCount; ++i) {
        const std::uint32_t code = codes[i];
        std::uint32_t kind = code >> 28;
        const std::uint32_t slot = (code >> 12) & 0xF;
        const std::uint32_t upper = (code >> 16) & 0xFFF;
        const std::uint32_t control = code & 0xFFF;
        if (kind == 2) {
            Unit::UnitNode* root = unit_;
            while (root && root->GetParent()) root = root->GetParent();
            ControlNode* target = root ? root->GetControlNode(control) : nullptr;
            void* at = target ? SlotOf(target, slot) : nullptr;
            if (at) {
                table[i] = at;
                continue;
            }
            Out()->Print(2, "not resolve CODE_FIXED static-link. change CODE_NULL.");
            kind = 1;
        }
        if (kind == 0) {
            const Data::UnitData* data = effect ? effect->GetUnitData(upper) : nullptr;
            Unit::UnitNode* unit = FindUnit(data);
            ControlNode* target = unit ? unit->GetControlNode(control) : nullptr;
            void* at = target ? SlotOf(target, slot) : nullptr;
            if (!at) return Out()->Print(2, "not resolve static-link. (0x%08x)", code), false;
            table[i] = at;
        } else if (kind == 1) {
            void* at = nullptr;
            for (Unit::UnitNode* unit = unit_ ? unit_->GetParent() : nullptr; unit && !at; unit = unit->GetParent())
                for (std::uint32_t c = 0; c < unit->GetControlCount() && !at; ++c)
                    if (ChainHas(unit->GetControlNode(c)->GetModule(), static_cast<std::int32_t>(upper)))
                        at = SlotOf(unit->GetControlNode(c), slot);
            const ControlModule* wanted = context ? context->GetControlModule(upper) : nullptr;
            if (!at && module_->handlers.linkResolver) {
                if (void* resolved = module_->handlers.linkResolver(work_, code))
                    at = static_cast<char*>(resolved) + 16 * slot;
            }
            for (std::uint32_t depth = 0; !at && wanted && depth < 256; wanted = wanted->base, ++depth)
                if (wanted->defaultStaticWork)
                    at = const_cast<char*>(static_cast<const char*>(wanted->defaultStaticWork)) + 16 * slot;
            if (!at) return Out()->Print(2, "not resolve static-link CODE_NULL. (0x%08x)", code), false;
            table[i] = at;
            fallbackMask_ |= static_cast<std::uint8_t>(1u << i);
        } else if (kind == 3) {
            return Out()->Print(2, "not resolve static-link code. (0x%08x)", code), false;
        }
        // Kinds above 3 leave the slot as it is.
    }

    const std::uint32_t expressionCount = data_->GetExpressionLinkCount();
    const std::uint32_t* expressions = data_->GetExpressionLinks();
    if (expressionCount > module_->expressionLinkCount)
        return Out()->Print(2, "not resolve expression-link. (%u of %u)", expressionCount, module_->expressionLinkCount),
               false;
    auto** expressionTable = reinterpret_cast<void**>(static_cast<char*>(work_) + module_->expressionLinkOffset);
    for (std::uint32_t i = 0; i < expressionCount; ++i) {
        const std::uint32_t code = expressions[i];
        if (code < 0x10000000u) {
            ControlNode* target = unit_ ? unit_->GetControlNode(code & 0xFFF) : nullptr;
            void* at = target ? SlotOf(target, (code >> 12) & 0xF) : nullptr;
            if (!at) return Out()->Print(2, "not resolve expression-link. (0x%08x)", code), false;
            expressionTable[i] = at;
        } else if (code < 0x20000000u) {
            expressionTable[i] = nullptr;
        }
    }
    return true;
}

namespace {

// Context word, owner (genesis) and start from the first key of one bound graph.
void StartGraph(Graph::GraphSetInstance* set, Graph::GraphState* state, std::uint32_t index, ControlNode* owner) {
    const Graph::GraphType* type = set->GetLayout()->GetType();
    void* work = state->GetWork();
    if (type->setContextWord) type->setContextWord(work, index);
    if (type->flags & Graph::kFlagGenesis) static_cast<Graph::GenesisWork*>(work)->owner = owner;
    if (type->initializeFromKey && state->keyCount > 0) type->initializeFromKey(work, state->KeyValue(0));
}

std::uint32_t ComponentsOf(Graph::ValueKind kind) {
    const std::uint32_t width = Graph::ValueWidth(kind);
    return width ? width : 1;  // genesis kinds count as one
}

}  // namespace

bool ControlNode::BindGraphs(const GraphBinding* bindings, std::uint32_t count, std::uint32_t outputCount) {
    if (outputCount > count || outputCount > module_->parameterCount)
        return Out()->Print(2, "[ControlNode] %u parameters for %u slots", outputCount, module_->parameterCount), false;
    auto** parameters = reinterpret_cast<void**>(static_cast<char*>(work_) + module_->parameterTableOffset);
    for (std::uint32_t i = 0; i < count; ++i) {
        const GraphBinding& binding = bindings[i];
        Graph::GraphSetInstance* set = unit_ ? unit_->GetGraphSet(binding.kind, binding.set) : nullptr;
        Graph::GraphState* state = set ? set->GetState(binding.graph) : nullptr;
        if (!state) return Out()->Print(2, "[ControlNode] no graph %u of set %u", binding.graph, binding.set), false;
        if (binding.randomSet == GraphBinding::kNoRandom) {
            StartGraph(set, state, i, this);
            if (i < outputCount) parameters[i] = state->GetWork();
            continue;
        }
        Graph::GraphSetInstance* randomSet = unit_->GetGraphSet(binding.kind, binding.randomSet);
        Graph::GraphState* random = randomSet ? randomSet->GetState(binding.randomGraph) : nullptr;
        if (!random || !random->Random())
            return Out()->Print(2, "[ControlNode] no random graph %u of set %u", binding.randomGraph, binding.randomSet),
                   false;
        const Graph::ValueKind kind = randomSet->GetLayout()->GetType()->Kind();
        const Graph::ValueKind baseKind = set->GetLayout()->GetType()->Kind();
        if (kind != baseKind)
            return Out()->Print(2, "[ControlNode] random graph of kind %u on a graph of kind %u", kind, baseKind), false;
        // The kind comes from the effect data and picks a row of a table of three.
        const Graph::RandomSource* source = Graph::GetRandomSource(binding.sourceKind, ComponentsOf(kind));
        if (!source) return Out()->Print(2, "[ControlNode] unknown random source kind %u", binding.sourceKind), false;
        if (!binding.randomModule) return Out()->Print(2, "[ControlNode] random graph without a random module"), false;
        void* sourceState = unit_->TakeSourceState(source->stateSize);
        if (!sourceState) return Out()->Print(2, "[ControlNode] no room for a random source state"), false;
        random->link = state;
        state->link = random;
        *random->Random() = Graph::GraphState::RandomBinding{source, sourceState, binding.randomModule};
        StartGraph(set, state, i, this);
        StartGraph(randomSet, random, i, this);
        if (i < outputCount) parameters[i] = random->GetWork();
    }
    return true;
}

void ControlNode::StopBirths() { stopBirths = true; }

bool ControlNode::ProcessBirths(std::int32_t time, bool withinStep) {
    BaseUpdatableEffect* effect = unit_ ? unit_->GetEffect() : nullptr;
    Graph::GenesisTag* tag = effect ? &effect->genesisTag : nullptr;
    Graph::GenesisManager* manager = tag ? tag->manager : nullptr;
    bool all = true;
    {
        BirthLock lock(effect);
        if (manager && manager->IsCurrent(tag)) {
            Graph::GenesisManager::Iterator it;
            manager->BeginIteration(tag, &it);
            // Next has moved past an entry before it is handed out: unlinking it is safe.
            while (Graph::GenesisEntry* entry = manager->Next(tag, &it)) {
                if (entry->sourceOwner != this) continue;
                if (withinStep ? entry->value == 0 : entry->value != 0) continue;
                const std::int32_t at = withinStep ? Saturate(std::int64_t(time) - entry->value) : 0;
                stopBirths = false;
                bool handled = true;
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
                    manager->UnlinkAll(tag, nullptr);
                    break;
                }
            }
        }
    }
    if (!withinStep) flags_ &= static_cast<std::uint16_t>(~kGenesisWaiting);
    return all;
}

bool ControlNode::NotifyResource(const std::uint32_t* message, std::uint32_t typeCode) {
    if (typeCode != kTypeModel || !message || !unit_ || !unit_->GetEffect()) return false;
    if (unit_->GetEffect()->IsModelReady_(message) <= 0) return false;
    unit_->SetFlags(Unit::UnitNode::kDrawableTouched);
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
