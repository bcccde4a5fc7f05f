/*
 * Builds, steps and tears down the nodes of an effect's unit tree, each held in one memory block
 * with its graph instances, controls and control work. CreateUnitNode_Static fills the block,
 * binds graphs and links, runs construct handlers and enters the unit in its parent and the
 * effect's process lists. UpdateTime moves the unit's clock, wraps it at the repeat section and
 * creates children from generation keys, while CalcGraphs, RunCalcHandlers and CalcGraphsAfter
 * move graphs and controls. Handler passes walk controlLists_, so a control left off a list is
 * skipped by its pass. Clear_ has to run before FreeUnitNode_Static.
 */
#include <Kiva/Engine/Vfx/Common/EffectRandom.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Control/DefaultLeafControl.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Graph/GraphSet.h>
#include <Kiva/Engine/Vfx/Kax/Graph/RandomSource.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Vfx::Kax::Unit {

namespace {

Common::Io::Printer* Out() { return Common::Io::Printer::GetInstance(); }

// Per thread: effect threads create units at the same time, and each caller reads the code
// of its own creation right after it.
thread_local std::int32_t unitError = kUnitErrorNone;

// Converts with truncation toward zero, so 2.9 gives 2 and -2.9 gives -2. NaN becomes 0 and values
// outside the 32-bit range stop at its ends, because a plain cast of either would be undefined
// behaviour.
std::int32_t SaturateToInt(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}

// Takes the context lock while effect threads run.
class CreationLock {
public:
    explicit CreationLock(BaseUpdatableEffect* effect) {
        Context* context = effect ? effect->GetContext() : nullptr;
        // Without running threads context_ stays null and no lock is taken. The destructor goes by
        // context_ instead of asking about the threads again, so lock and unlock stay paired even
        // if the thread state changes within the scope.
        if (context && context->GetThreadManager() && context->GetThreadManager()->IsRunning()) {
            context_ = context;
            context_->Lock();
        }
    }
    ~CreationLock() {
        if (context_) context_->Unlock();
    }
    CreationLock(const CreationLock&) = delete;
    CreationLock& operator=(const CreationLock&) = delete;

private:
    Context* context_ = nullptr;
};

// Reads the next tag before calling f, so f may unlink the control it is given. It must not unlink
// the one after it, whose tag is already held here.
template <class F>
void ForEach(const UnitNode::ControlList& list, F&& f) {
    for (auto* tag = list.Head(); tag;) {
        auto* next = tag->next;
        f(tag->owner);
        tag = next;
    }
}

}  // namespace

// Expects a non-null instance with unit data, since both are dereferenced here;
// CreateUnitNode_Static checks them first. The parent is recorded but not told: the unit joins its
// child list later, once its controls are set up.
UnitNode::UnitNode(BaseUpdatableEffect* effect, UnitNode* parent, const Data::UnitInstance* instance)
    : effect_(effect), parent_(parent), instance_(instance), unitData_(instance->GetUnitData()) {
    for (Tag& tag : processTags) tag.owner = this;
    bounds.Reset();
    depth_ = parent ? static_cast<std::uint8_t>(parent->depth_ + 1) : 0;
    // nextKey_ is the index of the next generation key to look at, and -1 means none are left,
    // which lets GenerateKeys return at once.
    nextKey_ = unitData_->Record().keyCount ? 0 : -1;
}

std::int32_t UnitNode::GetUnitError() { return unitError; }

std::uint32_t UnitNode::GetMemoryCategory() const {
    return effect_ ? effect_->memoryCategory : Common::Memory::kCategoryInstance;
}

// Picks the unit's speed once, at creation. Type 2 stretches the life by a random amount, type 1
// copies the speed of an ancestor, and other types keep the value the node was built with.
void UnitNode::SetSpeed_() {
    const Data::UnitInstanceRecord& record = instance_->Record();
    if (record.randomLifeType == 2) {
        Common::EffectRandom* random = GetEffectRandom();
        // Scales the random number by 1/2^32 to get a fraction r. With endTime 60, stretchRange 60
        // and r 0.5 the denominator is 90 and the speed 60/90, about 0.67, so the 60 units of
        // local time take about 90 units of outer time. Without a random generator r is 0 and the
        // speed comes out as 1 for a positive endTime.
        const double r = random ? random->Next() * (1.0 / 4294967296.0) : 0.0;
        const double end = unitData_->Record().endTime;
        const double denominator = end + r * record.stretchRange;
        // Data may give a stretch that leaves no time or reverses it: such a unit runs at 1.
        const double speed = denominator > 0 ? end / denominator : 1.0;
        speed_ = std::isfinite(speed) && speed >= 0 ? static_cast<float>(speed) : 1.0f;
    } else if (record.randomLifeType == 1) {
        const UnitNode* ancestor = this;
        // Climbs at most levelsUp parents and stops at the root if the tree is shallower. A
        // levelsUp of 0 leaves the unit's own speed. The ancestor's speed is already settled, as a
        // parent is created before its children.
        for (std::uint32_t level = 0; level < record.levelsUp && ancestor->parent_; ++level) ancestor = ancestor->parent_;
        speed_ = ancestor->speed_;
    }
    // ScaleStep looks at this flag first, so units at speed 1 get their step back unchanged,
    // without a trip through floating point.
    if (speed_ != 1.0f) flags_ |= kSpeedScaled;
}

// Returns the new unit, or null with the reason left in unitError for GetUnitError on the same
// thread. The order matters: graph sets and all control nodes must exist before any control binds
// or links, and links must be resolved before construct handlers run. After the allocation, errors
// are gathered and handled in one place at the end, so that Clear_ can undo whatever was reached.
UnitNode* UnitNode::CreateUnitNode_Static(BaseUpdatableEffect* effect, UnitNode* parent,
                                          const Data::UnitInstance* instance, std::int32_t startOffset) {
    unitError = kUnitErrorNone;
    if (!instance || !instance->GetUnitData()) {
        Out()->Print(1, "[CreateUnitNode_Static] no unit instance");
        unitError = kUnitErrorControl;
        return nullptr;
    }
    // A unit without a parent is accepted just for unit record 0; any other record needs a parent.
    if (!parent && instance->Record().unitRecord != 0) {
        Out()->Print(1, "[CreateUnitNode_Static] root unit from unit record %u", instance->Record().unitRecord);
        unitError = kUnitErrorControl;
        return nullptr;
    }
    const Data::UnitData* data = instance->GetUnitData();
    const std::uint32_t category = effect ? effect->memoryCategory : Common::Memory::kCategoryInstance;
    // One allocation holds everything the unit needs, at offsets given by the unit data. The node
    // itself sits at offset 0, which is why freeing the unit pointer frees the whole block and why
    // GetGraphSet and TakeSourceState can count offsets from this.
    void* block = Common::Memory::Malloc(data->GetBlockSize(), category, 16,
                                         "Varn::Kiva::Engine::Vfx::Kax::Unit::UnitNode::CreateUnitNode_Static",
                                         __FILE__, __LINE__);
    if (!block) {
        Out()->Print(0, "unit malloc error.\t\t%s", effect ? effect->GetDataName() : "");
        unitError = kUnitErrorMemory;
        return nullptr;
    }
    CreationLock lock(effect);
    // Clears the work areas before anything is built in them. It has to come before the graph sets
    // and the node are constructed, or it would wipe them.
    std::memset(block, 0, data->GetBlockSize());
    char* base = static_cast<char*>(block);
    for (std::uint32_t kind = 0; kind < 2; ++kind) {
        char* at = base + data->GetGraphInstancesOffset(kind);
        for (std::uint32_t i = 0; i < data->GetGraphSetCount(kind); ++i) {
            const Graph::GraphSetLayout* layout = data->GetGraphSet(kind, i);
            auto* set = new (at) Graph::GraphSetInstance;
            set->Build(block, layout, at + Data::UnitData::GraphInstanceHeaderSize());
            // Each instance is a header followed by its graph data, rounded up to 16 bytes: a set
            // of 20 bytes takes 32 after the header. GetGraphSet repeats this walk to find a set
            // again, so the two must change together.
            at += Data::UnitData::GraphInstanceHeaderSize() + ((layout->GetByteSize() + 15) & ~15u);
        }
    }
    auto* unit = new (block) UnitNode(effect, parent, instance);
    unit->SetSpeed_();

    unit->drawOrder_ = instance->GetDrawOrder();
    unit->controlCount_ = static_cast<std::uint8_t>(data->GetControlCount());
    unit->controls_ = reinterpret_cast<Control::ControlNode*>(base + data->GetControlNodesOffset());
    // Constructs every control node before the first one is bound, because a link may point to a
    // control further on in the same unit.
    for (std::uint32_t i = 0; i < unit->controlCount_; ++i) {
        Data::ControlData* control = data->GetControl(i);
        new (unit->controls_ + i)
            Control::ControlNode(unit, effect, unit->GetMemoryCategory(), control, base + control->GetWorkOffset());
    }

    // The flags record that the counts were raised, so Clear_ lowers exactly what was added here,
    // also when creation fails further down.
    if (effect) {
        effect->AddUnitCount();
        effect->AddControlCount(unit->controlCount_);
        unit->flags_ |= kUnitCounted | kControlsCounted;
    }

    std::int32_t errors = 0;
    // Goes through all controls even after an error, so each control gets its attempt and its own
    // message. Links are tried once the graph bindings succeed, or when the control has none.
    for (std::uint32_t i = 0; i < unit->controlCount_; ++i) {
        Control::ControlNode* node = unit->controls_ + i;
        const Data::ControlData* control = node->GetControlData();
        if (control->GetGraphBindingCount() &&
            !node->BindGraphs(control->GetGraphBindings(), control->GetGraphBindingCount(), control->GetOutputCount()))
            ++errors;
        else if (!node->ResolveLinks())
            ++errors;
    }
    // Stops after the first failing control, and does not start at all if binding or linking
    // failed. Controls not reached stay off list 0, which tells Clear_ that there is nothing to
    // destroy for them.
    for (std::uint32_t i = 0; i < unit->controlCount_ && !errors; ++i) {
        Control::ControlNode* node = unit->controls_ + i;
        // A root-only control in a child keeps its node, so that control indices still match the
        // data, but it joins no list and so gets no handler calls.
        if (parent && node->GetControlData()->IsRootOnly()) continue;
        const Control::ControlModule* module = node->GetModule();
        // The unit's mask is the union of its listed controls' masks; BroadcastEvent uses it to
        // pass over units where no control wants the event.
        unit->eventMask_ |= module->eventMask;
        // Root controls are set up by their leaf construct instead.
        if (parent && module->handlers.construct && !node->RunConstruct()) {
            Out()->Print(2, "[CreateUnitNode_Static] control construct error. (%s)", module->name ? module->name : "");
            ++errors;
        }
        // A control whose construct failed is listed too, so Clear_ still destroys it. List 0
        // holds every control that was set up, while lists 1 and 2 hold those with a secondPass or
        // draw handler.
        unit->controlLists_[0].PushBack(&node->lists[0]);
        if (module->handlers.secondPass) unit->controlLists_[1].PushBack(&node->lists[1]);
        if (module->handlers.draw) unit->controlLists_[2].PushBack(&node->lists[2]);
    }
    if (errors) unitError = kUnitErrorControl;

    // Skipped after an earlier error, since the unit is about to be freed. The unit either shares
    // the effect's drawable, marked by kEffectDrawable, or gets one of its own; Clear_ uses that
    // flag to choose between detaching and releasing.
    if (effect && data->Record().HasDrawable() && unitError == kUnitErrorNone) {
        std::int32_t made;
        if (effect->IsServedByEffectDrawable_(unit)) {
            made = effect->AttachToEffectDrawable_(unit);
            if (made > 0) unit->flags_ |= kEffectDrawable;
        } else {
            effect->InsertDrawTagUnit(unit);
            made = effect->CreateUnitDrawable_(unit);
        }
        // A result of 0 counts as a memory error and fails the creation. A negative result lets
        // the unit live on without a drawable, and the message about it is printed once per run of
        // the program, whichever thread gets there first.
        if (made == 0) unitError = kUnitErrorMemory;
        static std::atomic<bool> told{false};
        if (made < 0 && !told.exchange(true)) Out()->Print(3, "[CreateUnitNode_Static] unit drawables: absent");
    }

    // Done before the error check below, so a failed unit is briefly a child of its parent; Clear_
    // takes it out of the list again.
    if (parent) parent->children_.PushBack(&unit->childTag);
    unit->flags_ |= kNew;
    if (effect) {
        // List 0 takes each new unit, list 1 those with a parent, and list 7 those whose data
        // carries the draw-construct flag.
        effect->AddUnitProcess(0, unit);
        if (parent) effect->AddUnitProcess(1, unit);
        if (data->GetFlags() & Control::kModuleFlagDrawConstruct) effect->AddUnitProcess(7, unit);
    }
    // Keeps how far the creation lies past the time the unit was due, while its own clock starts
    // at 0 below. GenerateKeys passes this lateness: a key at time 12 handled at time 15 gives 3.
    unit->lastStep_ = startOffset;

    if (unitError != kUnitErrorNone) {
        if (unitError == kUnitErrorMemory)
            Out()->Print(0, "unit malloc error.\t\t%s", effect ? effect->GetDataName() : "");
        // Clear_ comes first because Destruct, called from FreeUnitNode_Static, stops the program
        // for a unit that was not cleared. unitError keeps its value, so the caller can still read
        // why null came back.
        unit->Clear_(true);
        FreeUnitNode_Static(unit);
        return nullptr;
    }
    unit->time_ = 0;
    unit->loopsDone_ = 0;
    return unit;
}

// Uses the first unit instance of the effect whose data matches, so with several instances of the
// same data the later ones are not considered. Without an effect there is nothing to search and
// the program stops. A null result therefore means that the creation itself failed.
UnitNode* UnitNode::CreateChildUnit(BaseUpdatableEffect* effect, UnitNode* parent, const Data::UnitData* unitData,
                                    std::int32_t startOffset) {
    const std::uint32_t count = effect ? effect->GetUnitInstanceCount() : 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const Data::UnitInstance* instance = effect->GetUnitInstance(i);
        if (instance && instance->GetUnitData() == unitData)
            return CreateUnitNode_Static(effect, parent, instance, startOffset);
    }
    Common::Io::StopProgram("[UnitNode::CreateChildUnit] no unit instance of the unit data");
}

// Accepts null. The unit must have gone through Clear_ before; its controls, graphs and random
// states lie in the same block and end with it, so pointers into them are dead after this call.
void UnitNode::FreeUnitNode_Static(UnitNode* unit) {
    if (!unit) return;
    unit->Destruct();
    unit->~UnitNode();
    Common::Memory::Free(unit);
}

// Takes the unit out of everything that refers to it but leaves the memory to FreeUnitNode_Static.
// The flag is set before any work, so a second call, or one made from inside a destroy handler,
// returns at once. With dropChildren all children go too; otherwise just those marked kMayDrop.
void UnitNode::Clear_(bool dropChildren) {
    if (flags_ & kCleared) return;
    flags_ |= kCleared;
    // Controls skipped at creation (root-only ones in a child) were never set up.
    for (std::uint32_t i = 0; i < controlCount_; ++i) {
        Control::ControlNode* node = controls_ + i;
        if (!node->lists[0].IsListed()) continue;
        node->DestroyControlNode(dropChildren);
    }
    // Emptied after the controls are destroyed, because the loop above tells by list 0 which
    // controls were set up.
    for (ControlList& list : controlLists_) list.Clear();
    if (effect_ && (flags_ & kUnitCounted)) effect_->RemoveUnitCount();
    if (effect_ && (flags_ & kControlsCounted)) effect_->RemoveControlCount(controlCount_);
    flags_ &= static_cast<std::uint16_t>(~(kUnitCounted | kControlsCounted | kDrawEnabledRootOnce));
    if (effect_) {
        // A unit may be on the draw list without a drawable when creating one failed, so either
        // sign is enough to call for the release.
        if (flags_ & kEffectDrawable)
            effect_->DetachFromEffectDrawable_(this);
        else if (drawTag.IsListed() || drawable)
            effect_->ReleaseUnitDrawable_(this);
        effect_->RemoveDrawTagUnit(this);
    }
    drawable = nullptr;
    flags_ &= static_cast<std::uint16_t>(~(kDrawRegistered | kEffectDrawable | kDrawEnabledRootOnce));
    FreeChildren(dropChildren);
    // Needed when a unit is cleared on its own and also when the parent clears it: FreeChildren
    // relies on the child unlinking itself before its memory is freed.
    if (parent_ && childTag.IsListed()) parent_->children_.Remove(&childTag);
    // Lists 4 and 5 are left with 3.
    if (effect_)
        for (std::uint32_t index : {3u, 0u, 1u, 2u, 6u, 7u})
            if (processTags[index].IsListed()) effect_->RemoveUnitProcess(index, this);
}

void UnitNode::Destruct() {
    if (!(flags_ & kCleared)) Common::Io::StopProgram("[UnitNode::Destruct] not call Clear_().");
}

void UnitNode::FreeChildren(bool all) {
    for (Tag* tag = children_.Head(); tag;) {
        // Taken first because clearing the child unlinks its tag and freeing it destroys the tag.
        Tag* next = tag->next;
        UnitNode* child = tag->owner;
        if (all || (child->flags_ & kMayDrop)) {
            child->Clear_(true);
            FreeUnitNode_Static(child);
        }
        tag = next;
    }
}

// Creates children for every key whose time has been reached and leaves nextKey_ at the first one
// still ahead. It returns kUnitErrorNone or the code of the failed creation. Keys are expected in
// rising time order: the walk ends at the first future key, and whatever stands behind it waits.
std::int32_t UnitNode::GenerateKeys(bool initial) {
    if (nextKey_ < 0) return kUnitErrorNone;
    const Data::UnitRecord& record = unitData_->Record();
    // Unit data refuses longer key lists; the 16-bit index could not walk them.
    if (record.keyCount > Data::kMaxGenerationKeys) {
        char message[64];
        std::snprintf(message, sizeof message, "[UnitNode] generate key over. %u keys.", record.keyCount);
        Common::Io::StopProgram(message);
    }
    std::uint32_t i = static_cast<std::uint32_t>(nextKey_);
    for (; i < record.keyCount; ++i) {
        const Data::GenerationKey key = record.Key(i);
        if (key.time > time_) break;
        const Data::UnitInstance* instance = effect_ ? effect_->GetUnitInstance(key.instance) : nullptr;
        // A key that names no instance is reported and passed over, so it does not hold up the
        // keys behind it. Instances whose record is not created by keys are passed over without a
        // message.
        if (!instance) {
            Out()->Print(1, "[UnitNode] generation key %u names no unit instance (%u)", i, key.instance);
        } else if (instance->GetUnitData()->Record().CreatedByKeys()) {
            // The difference is taken in 64 bits, as a negative key time could overflow a 32-bit
            // subtraction.
            const std::int64_t offset = std::int64_t(time_) - key.time;
            UnitNode* child = CreateUnitNode_Static(effect_, this, instance, static_cast<std::int32_t>(offset));
            if (!child) {
                // Remembers the failed key itself, so a later call tries it again without
                // repeating the children already made.
                nextKey_ = static_cast<std::int16_t>(i);
                return unitError;
            }
            // Births after the initial pass are made known through both state words of the effect;
            // the initial ones are not.
            if (!initial) {
                effect_->state |= kStateRestarted;
                effect_->state2 |= kStateRestarted;
            }
        }
    }
    nextKey_ = i >= record.keyCount ? -1 : static_cast<std::int16_t>(i);
    return kUnitErrorNone;
}

// Turns a step of outer time into the unit's own time. At speed 0.5 a step of 5 becomes 2, as the
// fraction is dropped and not carried over to the next step.
std::int32_t UnitNode::ScaleStep(std::int32_t step, bool unscaled) const {
    if (!(flags_ & kSpeedScaled) || unscaled) return step;
    return SaturateToInt(double(step) * speed_);
}

// Advances the clock by one step and returns whether the unit runs on, has ended or failed to
// create a child. The order is fixed: wrap at the repeat section, then test for the end, then
// create children, so keys are compared with the time after wrapping.
std::int32_t UnitNode::UpdateTime(std::int32_t step, bool unscaled, bool generate) {
    step = ScaleStep(step, unscaled);
    time_ = SaturateToInt(double(time_) + step);
    lastStep_ = step;
    const Data::UnitRecord& record = unitData_->Record();
    // Unit data refuses a repeating instance without a positive length; a length set by hand
    // never divides.
    if (instance_->Repeats() && record.repeatLength > 0) {
        const std::int64_t start = record.repeatStart, length = record.repeatLength, count = record.repeatCount;
        if (time_ >= start + length) {
            const std::int64_t over = time_ - start - length;
            // n is the number of passes finished by now. With start 10, length 20, count 3 and
            // time 55, over is 25 and n is 25/20 + 0 + 1 = 2, which is below 3, so the clock wraps
            // to 10 + 25 % 20 = 15. A large step may finish several passes at once.
            const std::int64_t n = over / length + loopsDone_ + 1;
            if (n < count) {
                // Update flag 1 releases an endless repeat: the clock is then not wrapped and runs
                // on toward endTime. Endless repeats also leave loopsDone_ alone, as there is no
                // total to count toward.
                if (!(count == Data::kEndlessRepeat && effect_ && effect_->TestUpdateFlags(1))) {
                    if (count < Data::kEndlessRepeat) loopsDone_ = static_cast<std::uint8_t>(n);
                    // Told once per wrap with the length of one pass, even when the step covered
                    // several, and before time_ is set back.
                    ForEach(controlLists_[0], [&](Control::ControlNode* node) {
                        if (node->GetModule()->handlers.repeat)
                            node->GetModule()->handlers.repeat(node->GetWork(), record.repeatLength);
                    });
                    time_ = static_cast<std::int32_t>(start + over % length);
                }
            } else {
                // All passes are done. Storing the full count keeps n at or above it from now on,
                // so the clock passes the section without wrapping again.
                loopsDone_ = static_cast<std::uint8_t>(count);
            }
        }
    }
    if (time_ < record.endTime) {
        // A failed creation also marks the unit as ended, so the effect learns of it through its
        // state words as well as through the result.
        if (generate && GenerateKeys(false) != kUnitErrorNone) {
            MarkEnded(false);
            return kUpdateFailed;
        }
        return kUpdateRunning;
    }
    // Puts the clock on the last valid time and shortens the step to match. With endTime 100, time
    // 97 and step 8 the clock reaches 105, overshoot is 6, time_ becomes 99 and lastStep_ 2, which
    // is the way from 97 to 99. An endTime of 0 leaves the clock as it is, since the last time
    // would be -1.
    const std::int64_t overshoot = std::int64_t(time_) - record.endTime + 1;
    if (record.endTime != 0) time_ = record.endTime - 1;
    if (lastStep_ != 0) lastStep_ = SaturateToInt(double(lastStep_) - double(overshoot));
    // Runs whatever generate says, so keys up to the last valid time still create their children
    // before the unit ends.
    const std::int32_t failed = GenerateKeys(false);
    MarkEnded(false);
    return failed != kUnitErrorNone ? kUpdateFailed : kUpdateEnded;
}

// Returns null for a kind above 1 or an index out of range. Sets differ in size, so their
// addresses are found by walking from the first one, with the same rounding as at creation.
Graph::GraphSetInstance* UnitNode::GetGraphSet(std::uint32_t kind, std::uint32_t i) const {
    if (kind > 1 || i >= unitData_->GetGraphSetCount(kind)) return nullptr;
    char* at = reinterpret_cast<char*>(const_cast<UnitNode*>(this)) + unitData_->GetGraphInstancesOffset(kind);
    for (std::uint32_t k = 0; k < i; ++k)
        at += Data::UnitData::GraphInstanceHeaderSize() + ((unitData_->GetGraphSet(kind, k)->GetByteSize() + 15) & ~15u);
    return reinterpret_cast<Graph::GraphSetInstance*>(at);
}

// Hands out the next zeroed piece of the area reserved for random source states, in multiples of
// 16 bytes: a request for 20 takes 32. Pieces are not given back one by one; they last as long as
// the unit. Returns null when the area is used up, and the sum is made in 64 bits so that a huge
// size cannot wrap past the test.
void* UnitNode::TakeSourceState(std::uint32_t size) {
    const std::uint32_t rounded = (size + 15) & ~15u;
    if (std::uint64_t(sourceStatesUsed_) + rounded > unitData_->GetSourceStatesSize()) return nullptr;
    char* at = reinterpret_cast<char*>(this) + unitData_->GetSourceStatesOffset() + sourceStatesUsed_;
    sourceStatesUsed_ += rounded;
    std::memset(at, 0, rounded);
    return at;
}

void UnitNode::StepGraphs_(std::uint32_t kind, std::int32_t step, std::int32_t target) {
    for (std::uint32_t i = 0; i < unitData_->GetGraphSetCount(kind); ++i) GetGraphSet(kind, i)->Step(step, target);
}

void UnitNode::JoinGraphs_(std::uint32_t kind) {
    const Data::UnitRecord& record = unitData_->Record();
    for (std::uint32_t i = 0; i < unitData_->GetGraphSetCount(kind); ++i)
        GetGraphSet(kind, i)->JoinLoop(record.repeatStart, record.repeatLength);
}

// Steps the graphs of one kind up to target, splitting the step where it crosses the end of the
// repeat section. The step is scaled here but target is not, so the caller has to give target in
// the unit's own time. The repeat state is just read; wrapping time_ and counting passes is left
// to UpdateTime, and both must use the same rule for n.
void UnitNode::CalcGraphsOfKind_(std::uint32_t kind, std::int32_t step, bool unscaled, std::int32_t target) {
    step = ScaleStep(step, unscaled);
    const Data::UnitRecord& record = unitData_->Record();
    const std::int64_t start = record.repeatStart, length = record.repeatLength, count = record.repeatCount;
    // Only a positive length is ever stepped by: unit data refuses the rest.
    if (instance_->Repeats() && length > 0 && target >= start + length) {
        const std::int64_t firstEnd = start + length;
        const std::int64_t n = (target - firstEnd) / length + loopsDone_ + 1;
        const bool wrapping = n < count && !(count == Data::kEndlessRepeat && effect_ && effect_->TestUpdateFlags(1));
        if (wrapping) {
            // With start 10, length 20, target 55 and a scaled step of 30, the step begins at 25.
            // The graphs move 5 to the section end at 30, then a whole pass of 20, and last 5 to
            // time 15, the same place UpdateTime arrives at.
            const std::int64_t from = std::int64_t(target) - step;
            StepGraphs_(kind, static_cast<std::int32_t>(firstEnd - from), static_cast<std::int32_t>(firstEnd));
            std::int64_t remaining = target - firstEnd;
            for (; remaining >= length; remaining -= length) {
                // The join must come before each further pass: it brings the graphs from the
                // section end back to its start, where the next step begins.
                JoinGraphs_(kind);
                StepGraphs_(kind, static_cast<std::int32_t>(length), static_cast<std::int32_t>(firstEnd));
            }
            JoinGraphs_(kind);
            StepGraphs_(kind, static_cast<std::int32_t>(remaining), static_cast<std::int32_t>(start + remaining));
            return;
        }
    }
    // A step that reaches endTime does not move the graphs, so they keep their last values, and a
    // step of 0 is dropped too.
    if (target < record.endTime && step != 0) StepGraphs_(kind, step, SaturateToInt(double(step) + time_));
}

void UnitNode::CalcGraphs(std::int32_t step, bool unscaled, std::int32_t target) {
    CalcGraphsOfKind_(0, step, unscaled, target);
}

// Steps the graphs of kind 1 and then lets waiting births run within the step. The inner braces
// end the lock before GenerationStep is called, so births are not processed under it.
void UnitNode::CalcGraphsAfter(std::int32_t step, bool unscaled, std::int32_t target) {
    {
        CreationLock lock(effect_);
        CalcGraphsOfKind_(1, step, unscaled, target);
    }
    if (flags_ & kGenerationPending) GenerationStep(step, unscaled, true);
}

void UnitNode::RunCalcHandlers(std::int32_t step, bool unscaled) {
    step = ScaleStep(step, unscaled);
    bool boxes = false;
    // All calc handlers run before any box is asked for, so a box can depend on the work of
    // another control of the same unit.
    ForEach(controlLists_[0], [&](Control::ControlNode* node) {
        if (node->GetModule()->handlers.calc) node->GetModule()->handlers.calc(node->GetWork(), step);
        boxes = boxes || node->GetModule()->handlers.bounds;
    });
    if (!boxes) return;
    // Each reported box, placed by its matrix, joins the unit's box; the first replaces it.
    bool first = true;
    ForEach(controlLists_[0], [&](Control::ControlNode* node) {
        if (!node->GetModule()->handlers.bounds) return;
        BoundsReport report;
        report.matrix.setIdentity();
        report.box.set(Math::Vector(0, 0, 0, 0), Math::Vector(0, 0, 0, 0));
        // A handler that returns false adds nothing. If none reports a box, the unit keeps its box
        // from before.
        if (!node->GetModule()->handlers.bounds(node->GetWork(), &report)) return;
        Math::Aabb placed;
        report.box.transform(placed, report.matrix);
        if (first)
            bounds.box = placed;
        else
            bounds.box.merge(bounds.box, placed);
        first = false;
    });
    // The boxes were already placed by their own matrices above, so the unit's matrix has to be
    // identity or they would be moved twice.
    bounds.matrix.setIdentity();
}

void UnitNode::RunSecondPass() {
    ForEach(controlLists_[1], [&](Control::ControlNode* node) {
        if (node->GetModule()->handlers.secondPass) node->GetModule()->handlers.secondPass(node->GetWork());
    });
}

// Returns true when nothing is pending. After the first control that fails, the others are passed
// over and the pending flag stays, so a later call takes the work up again. The flag is cleared by
// a successful call with withinStep false; calls from CalcGraphsAfter leave it set.
bool UnitNode::GenerationStep(std::int32_t step, bool unscaled, bool withinStep) {
    if (!(flags_ & kGenerationPending)) return true;
    const std::int32_t scaled = ScaleStep(step, unscaled);
    bool ok = true;
    ForEach(controlLists_[0], [&](Control::ControlNode* node) {
        if (ok && node->GetModule()->handlers.generation && !node->ProcessBirths(scaled, withinStep)) ok = false;
    });
    if (!ok) return false;
    if (!withinStep) flags_ &= static_cast<std::uint16_t>(~kGenerationPending);
    return true;
}

// With move the unit also goes from process list 3 to list 1, under the context lock as the lists
// are shared. The IsListed tests let it be called again without entering the unit twice.
// UpdateTime passes false and leaves the lists alone.
void UnitNode::MarkEnded(bool move) {
    flags_ |= kEnded;
    if (move && effect_) {
        CreationLock lock(effect_);
        if (processTags[3].IsListed()) effect_->RemoveUnitProcess(3, this);
        if (!processTags[1].IsListed()) effect_->AddUnitProcess(1, this);
    }
    if (effect_) {
        effect_->state |= kStateUnitEnded;
        effect_->state2 |= kStateUnitEnded;
    }
}

// Looks at the unit's own controls first and then goes through the children depth first, so the
// match nearest the start of the tree order wins.
Control::ControlNode* UnitNode::FindControl(const Data::ControlData* data, bool searchChildren) const {
    for (std::uint32_t i = 0; i < controlCount_; ++i)
        if (controls_[i].GetControlData() == data) return controls_ + i;
    if (!searchChildren) return nullptr;
    for (Tag* tag = children_.Head(); tag; tag = tag->next)
        if (Control::ControlNode* found = tag->owner->FindControl(data, true)) return found;
    return nullptr;
}

Control::ControlNode* UnitNode::FindControlById(std::int16_t id, bool searchChildren) const {
    for (std::uint32_t i = 0; i < controlCount_; ++i)
        if (controls_[i].GetControlData()->GetControlId() == id) return controls_ + i;
    // The built-in root controls are only ever this unit's own.
    if (id < 0 || !searchChildren) return nullptr;
    for (Tag* tag = children_.Head(); tag; tag = tag->next)
        if (Control::ControlNode* found = tag->owner->FindControlById(id, true)) return found;
    return nullptr;
}

void UnitNode::SetDrawRegistered(bool on, bool recurse) {
    if (effect_ && drawable && !(flags_ & kEffectDrawable)) {
        // The flag follows just when the effect accepts the change, so it reflects what was really
        // registered. Units that share the effect's drawable are not registered themselves, but
        // their children are still visited.
        if (effect_->RegisterUnitDrawable_(this, on))
            flags_ = static_cast<std::uint16_t>(on ? flags_ | kDrawRegistered : flags_ & ~kDrawRegistered);
    }
    if (!recurse) return;
    for (Tag* tag = children_.Head(); tag; tag = tag->next) tag->owner->SetDrawRegistered(on, true);
}

// Each listed control with a leafConstruct handler must have an entry under its control id. A
// missing entry, or a null table when such a control exists, stops the program; controls without
// the handler need none.
void UnitNode::BindLeafParameters(const Control::LeafControlTable* table) {
    ForEach(controlLists_[0], [&](Control::ControlNode* node) {
        if (!node->GetModule()->handlers.leafConstruct) return;
        const Control::LeafControlEntry* entry = table ? table->Find(node->GetControlData()->GetControlId()) : nullptr;
        if (!entry) Common::Io::StopProgram("[vfx] leaf construct error.");
        node->RunLeafConstruct(entry->parameter);
    });
}

// Runs the destruct handlers but keeps the nodes and their lists, so ReconstructControls can set
// up the same controls again.
void UnitNode::DestructControls() {
    ForEach(controlLists_[0], [](Control::ControlNode* node) {
        if (node->GetModule()->handlers.destruct) node->RunDestruct();
    });
}

void UnitNode::ReconstructControls() {
    ForEach(controlLists_[0], [](Control::ControlNode* node) {
        if (node->GetModule()->handlers.construct) node->RunConstruct();
    });
}

void UnitNode::RequestRootOncePass() {
    flags_ |= kDrawEnabledRootOnce;
    if (effect_) {
        effect_->state |= kStateRootOncePending;
        effect_->state2 |= kStateRootOncePending;
    }
}

// Runs the controls that asked through RequestRootOnce. The unit's flag spares units without a
// request the walk over their controls.
void UnitNode::RunRootOncePass() {
    if (!(flags_ & kDrawEnabledRootOnce)) return;
    ForEach(controlLists_[0], [](Control::ControlNode* node) {
        if ((node->GetFlags() & Control::ControlNode::kRootOnceRequested) && node->GetModule()->handlers.byKax)
            node->RunRootOnce();
    });
    flags_ &= static_cast<std::uint16_t>(~kDrawEnabledRootOnce);
}

// Every control gets its call even after one has failed; the result is true if none failed, which
// includes a unit without such handlers.
bool UnitNode::DrawConstructControls() {
    bool all = true;
    ForEach(controlLists_[0], [&](Control::ControlNode* node) {
        if (node->GetModule()->handlers.drawConstruct && !node->RunDrawConstruct()) all = false;
    });
    return all;
}

namespace {
// One selection for the whole program, atomic because it may be set while units are being drawn on
// another thread.
std::atomic<UnitNode::DebugSelection> debugSelection{nullptr};
}

void UnitNode::SetDebugSelection(DebugSelection selection) { debugSelection = selection; }

void UnitNode::DebugDrawControls() {
    const bool all = instance_->Record().DebugDrawsAll();
    // Loaded once, so all controls of this unit are judged by the same function even if the
    // selection changes meanwhile. Without a selection, just units whose record asks for it draw
    // their controls.
    const DebugSelection selected = debugSelection.load();
    ForEach(controlLists_[0], [&](Control::ControlNode* node) {
        if (!node->GetModule()->handlers.debugDraw) return;
        if (all || (selected && selected(node))) node->GetModule()->handlers.debugDraw(node->GetWork());
    });
    for (Tag* tag = children_.Head(); tag; tag = tag->next) tag->owner->DebugDrawControls();
}

void UnitNode::BroadcastEvent(std::uint32_t type, const void* eventRecord, bool recurse) {
    // Types from 32 up have no bit in the mask, and shifting by them would be undefined, so no
    // handler gets them. Type 5, for example, tests bit 0x20. A unit without interested controls
    // still passes the event on, as its mask says nothing about its children.
    if (type < 32 && (eventMask_ & (1u << type)))
        ForEach(controlLists_[0], [&](Control::ControlNode* node) {
            const Control::ControlModule* module = node->GetModule();
            if (module->handlers.event && (module->eventMask & (1u << type)))
                module->handlers.event(node->GetWork(), eventRecord);
        });
    if (!recurse) return;
    for (Tag* tag = children_.Head(); tag; tag = tag->next) tag->owner->BroadcastEvent(type, eventRecord, true);
}

// Points the first two static links of the root's colour control at the work of the life and
// matrix controls. The three are found by their control ids in this unit alone.
void UnitNode::LinkRootControls(const Context* context) {
    Control::ControlNode* life = nullptr;
    Control::ControlNode* matrix = nullptr;
    Control::ControlNode* colour = nullptr;
    for (std::uint32_t i = 0; i < controlCount_; ++i) {
        const std::int16_t id = controls_[i].GetControlData()->GetControlId();
        if (id == Control::kLifeControlId) life = controls_ + i;
        if (id == Control::kMatrixControlId) matrix = controls_ + i;
        if (id == Control::kColorControlId) colour = controls_ + i;
    }
    // Without a colour control that has room for two links nothing is written, and a message
    // appears just if one of the three controls is missing.
    if (!colour || colour->GetModule()->staticLinkCount < 2) {
        if (!(life && matrix && colour)) Out()->Print(1, "root UnitNode の解決に失敗");
        return;
    }
    auto** links = reinterpret_cast<const void**>(static_cast<char*>(colour->GetWork()) +
                                                  colour->GetModule()->staticLinkOffset);
    if (life && matrix) {
        links[0] = static_cast<char*>(life->GetWork()) + Data::kWorkHeaderSize;
        links[1] = static_cast<char*>(matrix->GetWork()) + Data::kWorkHeaderSize;
        return;
    }
    // If life or matrix is missing, both links go to the default work of the abstract modules,
    // even for the one that was found. A module that cannot be found leaves its link null.
    const Control::ControlModule* abstractLife =
        context ? context->FindControlModule("Varn/Kiva/Engine/Vfx/KaxControl/Controls/AbstractLeafLife") : nullptr;
    const Control::ControlModule* abstractMatrix =
        context ? context->FindControlModule("Varn/Kiva/Engine/Vfx/KaxControl/Controls/AbstractMatrix3D") : nullptr;
    links[0] = abstractLife ? abstractLife->defaultStaticWork : nullptr;
    links[1] = abstractMatrix ? abstractMatrix->defaultStaticWork : nullptr;
    Out()->Print(1, "root UnitNode の解決に失敗");
}

// Passes the same offset to the graph sets of both kinds and, if asked, to the whole subtree.
// Control nodes, work and list tags are not touched here.
void UnitNode::Relocate(std::intptr_t delta, bool recurse) {
    for (std::uint32_t kind = 0; kind < 2; ++kind)
        for (std::uint32_t i = 0; i < unitData_->GetGraphSetCount(kind); ++i) GetGraphSet(kind, i)->Relocate(delta);
    if (!recurse) return;
    for (Tag* tag = children_.Head(); tag; tag = tag->next) tag->owner->Relocate(delta, true);
}

// A unit can go once it has ended and no shared slots are held. With recurse a single child still
// running or holding slots keeps the whole tree.
bool UnitNode::IsReadyToDrop(bool recurse) const {
    if (!(flags_ & kEnded) || sharedSlotCount != 0) return false;
    if (!recurse) return true;
    for (Tag* tag = children_.Head(); tag; tag = tag->next)
        if (!tag->owner->IsReadyToDrop(true)) return false;
    return true;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Unit

// The members of a control that walk its unit's tree: linking, graph binding and the marks it
// leaves on the unit live with the unit, so the control itself never reaches back into it.
namespace Varn::Kiva::Engine::Vfx::Kax::Control {

using Unit::UnitNode;

namespace {

Common::Io::Printer* Out() { return Common::Io::Printer::GetInstance(); }

}  // namespace

namespace {

// The address slot k of a control's work, or null when the slot leaves the work.
void* SlotOf(const ControlNode* target, std::uint32_t k) {
    // Slots are 16 bytes each and start after the work header. The whole slot has to fit, so one
    // that would begin inside the work and end beyond it gives null too.
    const std::uint32_t at = Data::kWorkHeaderSize + 16 * k;
    const std::uint32_t size = target->GetModule()->workSize;
    if (std::uint64_t(at) + 16 > size) return nullptr;
    return static_cast<char*>(target->GetWork()) + at;
}

// True if the module or one of its bases has the given index. The limit of 256 ends the walk even
// if the bases form a circle.
bool ChainHas(const ControlModule* module, std::int32_t index) {
    for (std::uint32_t depth = 0; module && depth < 256; module = module->base, ++depth)
        if (module->index == index) return true;
    return false;
}

UnitNode* SearchSubtree(UnitNode* unit, const Data::UnitData* data) {
    if (unit->GetUnitData() == data) return unit;
    for (auto* tag = unit->GetChildren().Head(); tag; tag = tag->next)
        if (UnitNode* found = SearchSubtree(tag->owner, data)) return found;
    return nullptr;
}

}  // namespace

// Search order is the own unit, the parent, then the earlier siblings with all their descendants.
// While a unit is being created it is not yet in its parent's list, so the walk simply covers all
// children made so far.
UnitNode* ControlNode::FindUnit(const Data::UnitData* unitData) const {
    if (!unit_ || !unitData) return nullptr;
    if (unit_->GetUnitData() == unitData) return unit_;
    UnitNode* parent = unit_->GetParent();
    if (!parent) return nullptr;
    if (parent->GetUnitData() == unitData) return parent;
    // Only the siblings before this unit: later ones may not exist yet.
    for (auto* tag = parent->GetChildren().Head(); tag && tag->owner != unit_; tag = tag->next)
        if (UnitNode* found = SearchSubtree(tag->owner, unitData)) return found;
    return nullptr;
}

// Fills the static and expression link tables in the control's work. The first link that cannot be
// resolved ends it with false, leaving the earlier entries written; creation then fails for the
// whole unit. Both counts are checked against the module first, so the tables are not written past
// their size.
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
        // A code packs four fields: kind in the top 4 bits, then 12 bits of unit data or module
        // index, 4 bits of slot and 12 bits of control index. 0x00123004 is kind 0, unit data
        // 0x012, slot 3, control 4.
        const std::uint32_t code = codes[i];
        std::uint32_t kind = code >> 28;
        const std::uint32_t slot = (code >> 12) & 0xF;
        const std::uint32_t upper = (code >> 16) & 0xFFF;
        const std::uint32_t control = code & 0xFFF;
        // Kind 2 addresses a control of the tree's root by index. If that fails, the code is
        // treated as kind 1, and its 12 upper bits are then read as a module index.
        if (kind == 2) {
            UnitNode* root = unit_;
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
        // Kind 0 names unit data and a control in it. There is no substitute, so a target that is
        // not yet created, or a control without an effect, makes the link fail.
        if (kind == 0) {
            const Data::UnitData* data = effect ? effect->GetUnitData(upper) : nullptr;
            UnitNode* unit = FindUnit(data);
            ControlNode* target = unit ? unit->GetControlNode(control) : nullptr;
            void* at = target ? SlotOf(target, slot) : nullptr;
            if (!at) return Out()->Print(2, "not resolve static-link. (0x%08x)", code), false;
            table[i] = at;
        } else if (kind == 1) {
            void* at = nullptr;
            // Starts at the parent, so a control does not find its own unit, and takes the nearest
            // ancestor control whose module is, or derives from, the wanted one. A match whose
            // work lacks the slot does not end the search.
            for (UnitNode* unit = unit_ ? unit_->GetParent() : nullptr; unit && !at; unit = unit->GetParent())
                for (std::uint32_t c = 0; c < unit->GetControlCount() && !at; ++c)
                    if (ChainHas(unit->GetControlNode(c)->GetModule(), static_cast<std::int32_t>(upper)))
                        at = SlotOf(unit->GetControlNode(c), slot);
            const ControlModule* wanted = context ? context->GetControlModule(upper) : nullptr;
            // Next comes the control's own resolver, and last the default work of the wanted
            // module or the closest base that has any. Without a context there is no module to
            // fall back to.
            if (!at && module_->handlers.linkResolver) {
                if (void* resolved = module_->handlers.linkResolver(work_, code))
                    at = static_cast<char*>(resolved) + 16 * slot;
            }
            for (std::uint32_t depth = 0; !at && wanted && depth < 256; wanted = wanted->base, ++depth)
                if (wanted->defaultStaticWork)
                    at = const_cast<char*>(static_cast<const char*>(wanted->defaultStaticWork)) + 16 * slot;
            if (!at) return Out()->Print(2, "not resolve static-link CODE_NULL. (0x%08x)", code), false;
            table[i] = at;
            // Bit i marks a link resolved by this route, whether an ancestor, the resolver or
            // default work supplied the address.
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
        // Expression links stay within the own unit, so bits 16 to 27 are not looked at. Codes of
        // kind 1 set null, and higher kinds leave the entry unchanged.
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

// Connects the control to its graphs and starts them. The first outputCount bindings also fill the
// parameter table read by the control, so that count must fit both the bindings and the module's
// parameters; later bindings are started without a table entry.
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
        // Taken after all checks on the binding have passed, because room given out here cannot be
        // returned.
        void* sourceState = unit_->TakeSourceState(source->stateSize);
        if (!sourceState) return Out()->Print(2, "[ControlNode] no room for a random source state"), false;
        // The two graphs point at each other, and the random binding is filled in before either is
        // started from its first key. The parameter then points at the random graph's work, not at
        // the base graph's.
        random->link = state;
        state->link = random;
        *random->Random() = Graph::GraphState::RandomBinding{source, sourceState, binding.randomModule};
        StartGraph(set, state, i, this);
        StartGraph(randomSet, random, i, this);
        if (i < outputCount) parameters[i] = random->GetWork();
    }
    return true;
}

// Returns true if the message was of use: it must be of the model type, the unit must belong to an
// effect, and the effect must report the model as ready. The unit is then marked so that its
// drawable can be brought up to date.
bool ControlNode::NotifyResource(const std::uint32_t* message, std::uint32_t typeCode) {
    if (typeCode != kTypeModel || !message || !unit_ || !unit_->GetEffect()) return false;
    if (unit_->GetEffect()->IsModelReady_(message) <= 0) return false;
    unit_->SetFlags(UnitNode::kDrawableTouched);
    return true;
}

void ControlNode::RequestRootOnce() {
    if (!module_->handlers.byKax) Common::Io::StopProgram("undefined process RootOnce()");
    // The mark on the control says who asked and the one on the unit says that somebody did;
    // RunRootOncePass needs both to reach the handler.
    flags_ |= kRootOnceRequested;
    if (unit_) unit_->RequestRootOncePass();
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Control
