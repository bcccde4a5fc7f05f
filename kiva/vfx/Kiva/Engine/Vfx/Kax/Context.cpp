/*
 * Owns the managers, lists and control modules of one effects context and steps its effects
 * through a frame. An effect is linked into several lists at once by a node per list: waiting or
 * removed effects sit in the exception list and running ones in the root list, from which the root
 * pass refills the calc and pre-draw lists for the passes after it. The thread manager's
 * participants come back through RunPass and take effects from the published list. Passes record
 * ends as state bits, and Settle acts on them, since callbacks and deletions there may change the
 * lists.
 */
#include <Kiva/Engine/Common/Math/Frustum.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/Renderer/DrawTagQueue.h>
#include <Kiva/Engine/Vfx/Common/EffectRandom.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/MemoryObject.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Draw/EffectDrawable.h>
#include <Kiva/Engine/Vfx/Kax/Draw/ScreenManager.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceManager.h>
#include <Kiva/Engine/Vfx/Kax/Control/DefaultLeafControl.h>
#include <Kiva/Engine/Vfx/Kax/Data/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leaf.h>
#include <Kiva/Engine/Vfx/Kax/Data/RootEffectBlock.h>
#include <Kiva/Engine/Vfx/Kax/DrawLayer/DrawLayerManager.h>
#include <Kiva/Engine/Vfx/Kax/Effect/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Graph/GenesisBuffer.h>
#include <Kiva/Engine/Vfx/Kax/Resource/Manager.h>
#include <Kiva/Engine/Vfx/Kax/Unit/FrameTimeAccumulator.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <Kiva/Engine/Vfx/RenderInterface/ICore.h>

#include <cinttypes>
#include <cstring>
#include <ctime>
#include <new>

namespace Varn::Kiva::Engine::Vfx::Kax {

namespace {

namespace Memory = Common::Memory;
Common::Io::Printer* Out() { return Common::Io::Printer::GetInstance(); }

// Shared by the whole program: the DefaultContext made last sets it, and GetEffectRandom hands it
// out.
Common::EffectRandom* gRandom = nullptr;

using Tag = BaseUpdatableEffect::Tag;

}  // namespace

// Both the renderer core and the device must exist. The notice is printed once per program run,
// however many contexts are made without them.
bool Context::CanMakeResourceManager() {
    if (RenderInterface::GetCore() && Dw::RenderInterface::GetDevice()) return true;
    // The shader manager's built-in programs need the device: a context made before it (a
    // tool, a headless host) draws nothing and has no manager.
    static bool said = false;
    if (!said) Out()->Print(3, "[Context] no render device: no resource and shader manager.");
    said = true;
    return false;
}

// Takes the context lock for a list change only while effect threads run.
struct Context::ListLock {
    // Whether to lock is decided once, here, and remembered in context_. The destructor therefore
    // releases exactly what was taken, even if the threads start or stop in between. Methods that
    // already hold a guard call the other list methods with lock set to false, so one change takes
    // the lock once.
    ListLock(Context* context, bool lock)
        : context_(lock && context->threadManager_->IsRunning() ? context : nullptr) {
        if (context_) context_->Lock();
    }
    ~ListLock() {
        if (context_) context_->Unlock();
    }
    Context* context_;
};

// A null manager is allowed: the thread manager then gets no settings and the resource memory size
// falls back to its default. screens_ and the control module map stay null here; SetWorld and
// SetControlModuleTable fill them in later.
Context::Context(Manager* manager) : manager_(manager) {
    const ManagerSettings* settings = manager ? &manager->GetSettings() : nullptr;
    drawTags_ = Common::NewObject<Dw::Renderer::DrawTagQueue>(Memory::kCategoryFrameworkDw, "Varn::Kiva::Engine::Vfx::Kax::Context::Context",
                                                __FILE__, __LINE__);
    threadManager_ = Common::NewObject<Thread::ThreadManager>(Memory::kCategoryMustFix, "Varn::Kiva::Engine::Vfx::Kax::Context::Context",
                                                __FILE__, __LINE__, this, settings ? &settings->threads : nullptr);
    genesis_ = Common::NewObject<Graph::GenesisManager>(Memory::kCategoryMustFix, "Varn::Kiva::Engine::Vfx::Kax::Context::Context",
                                          __FILE__, __LINE__, Graph::GenesisManager::kRingCapacity,
                                          Graph::GenesisManager::kSureCapacity);
    drawLayers_ = Common::NewObject<DrawLayer::DrawLayerManager>(Memory::kCategoryMustFix,
                                                   "Varn::Kiva::Engine::Vfx::Kax::Context::Context", __FILE__, __LINE__);
    // The threads come after the genesis buffers and draw layers but before both resource
    // managers, so thread start-up code cannot count on those two.
    threadManager_->CreateEffectThreads();
    exResourceManager_ = Common::NewObject<ExResource::ExResourceManager>(
        Memory::kCategoryMustFix, "Varn::Kiva::Engine::Vfx::Kax::Context::Context", __FILE__, __LINE__, this,
        settings ? settings->resource.memorySize : ManagerSettings::Resource().memorySize);
    if (manager && (manager->GetFlags() & Manager::kFlagResourcePassOn)) exResourceManager_->EnableReferenceChecks();
    // The first context to get here supplies the program-wide default; later contexts leave it
    // alone.
    if (!ExResource::ExResourceManager::GetDefault()) ExResource::ExResourceManager::SetDefault(exResourceManager_);
    if (CanMakeResourceManager())
        resourceManager_ = Common::NewObject<Resource::Manager>(
            Memory::kCategoryMustFix, "Varn::Kiva::Engine::Vfx::Kax::Context::Context", __FILE__, __LINE__, this);
}

// Takes ownership of the new manager and destroys the old one. Passing the current manager must
// return early, or the object about to be kept would be deleted. Null leaves the context without a
// manager.
void Context::ReplaceResourceManager_(Resource::Manager* manager) {
    if (manager == resourceManager_) return;
    Common::DeleteObject(resourceManager_);
    resourceManager_ = manager;
}

// Effects go first because their destructors still use the lists and managers freed below. Both
// loops read the head again after each deletion, so they end only because a destroyed effect or
// group unlinks itself.
Context::~Context() {
    DestroyRootEffect_();
    // Groups still alive go first, with the children they own; each leaves the group list
    // as it goes. Then the other effects still alive: their destructors leave the lists.
    while (Tag* node = groups_.Head()) delete node->owner;
    while (Tag* node = lists_[kListAll].Head()) delete BaseUpdatableEffect::FromNode(node);
    for (EffectQueue& list : lists_) list.Clear();
    Common::DeleteObject(screens_);
    Common::DeleteObject(drawTags_);
    Common::DeleteObject(threadManager_);
    Common::DeleteObject(genesis_);
    Common::DeleteObject(drawLayers_);
    Common::DeleteObject(exResourceManager_);  // after the effects; resources are gone by now
    Common::DeleteObject(resourceManager_);
    // The default leaf control, which was made with this context, is destroyed further down; by
    // then the context no longer points at a freed manager.
    resourceManager_ = nullptr;
    // Only the arrays are freed. The modules that modules_ points to belong to whoever supplied
    // the table.
    if (modules_) Memory::Free(modules_);
    if (family_) Memory::Free(family_);
    if (scratch_) Memory::Free(scratch_);
    Common::DeleteObject(defaultLeafControl_);
    Common::DeleteObject(moduleMap_);
    Out()->Print(4, "shutdown vfx context.");
}

// May be called once. Until then screens_ is null, which is why the frame passes test it before
// use.
void Context::SetWorld(void* world) {
    if (world_) Common::Io::StopProgram("[Context] multiple initialization SetWorld()");
    world_ = world;
    screens_ = Common::NewObject<Draw::ScreenManager>(Memory::kCategoryMustFix,
                                                      "Varn::Kiva::Engine::Vfx::Kax::Context::SetWorld", __FILE__,
                                                      __LINE__, this);
}

// Adds a table behind the modules already known, then rebuilds everything derived from the full
// set. Only pointers are kept, and index, base and flags are written into the caller's modules, so
// that array must be writable and outlive the context. Older modules keep their indexes: with
// three known and two added, the new ones become 3 and 4.
void Context::SetControlModules_(Control::ControlModule* modules, std::uint32_t count) {
    const std::uint32_t total = moduleCount_ + count;
    // An empty total still asks for room for one pointer, so a null result can only mean that
    // memory ran out.
    auto** array = static_cast<Control::ControlModule**>(
        Memory::Malloc(sizeof(void*) * (total ? total : 1), Memory::kCategoryMustFix, 16,
                       "Varn::Kiva::Engine::Vfx::Kax::Context::SetControlModules_", __FILE__, __LINE__));
    if (!array) Common::Io::StopProgram("not have memory.");
    for (std::uint32_t i = 0; i < moduleCount_; ++i) array[i] = modules_[i];
    for (std::uint32_t i = 0; i < count; ++i) array[moduleCount_ + i] = &modules[i];
    if (modules_) Memory::Free(modules_);
    modules_ = array;
    moduleCount_ = total;

    Common::DeleteObject(moduleMap_);
    // The map is made for a given number of entries, so a larger set needs a new map rather than
    // more additions to the old one.
    moduleMap_ = Common::NewObject<Control::ControlModuleMap>(Memory::kCategoryMustFix,
                                                "Varn::Kiva::Engine::Vfx::Kax::Context::SetControlModules_", __FILE__, __LINE__,
                                                Memory::kCategoryMustFix, total, Control::kFnvPrime);
    if (total && !moduleMap_->IsAllocated()) Common::Io::StopProgram("not have memory.");
    std::uint32_t largest = 0;
    for (std::uint32_t i = 0; i < total; ++i) {
        Control::ControlModule* module = modules_[i];
        module->index = static_cast<std::int32_t>(i);
        // A name hashing like an earlier one is a fault of the module table, not of data.
        if (moduleMap_->Add(module->name, module) != Common::Map::kAdded)
            Common::Io::StopProgram("[Context] control module could not be added");
        if (module->parameterTableOffset > largest) largest = module->parameterTableOffset;
    }
    if (scratch_) Memory::Free(scratch_);
    scratch_ = nullptr;
    // The scratch buffer is shared by all modules and sized by the largest table offset less 16.
    // Offsets of 48 and 112 give 96 bytes; when no offset exceeds 16 the size is 0 and no buffer
    // is made.
    scratchSize_ = largest > 16 ? largest - 16 : 0;
    if (scratchSize_) {
        scratch_ = Memory::Malloc(scratchSize_, Memory::kCategoryMustFix, 16,
                                  "Varn::Kiva::Engine::Vfx::Kax::Context::SetControlModules_", __FILE__, __LINE__);
        if (!scratch_) Common::Io::StopProgram("not have memory.");
        std::memset(scratch_, 0, scratchSize_);
    }
    // Needs its own loop after the map is full, because a module may name a base listed behind it.
    // Modules from earlier tables are looked up again too, so a base that arrives later is still
    // found. An unknown base name gives null.
    for (std::uint32_t i = 0; i < total; ++i) {
        Control::ControlModule* module = modules_[i];
        module->base = module->baseName ? moduleMap_->FindModule(module->baseName) : nullptr;
    }
    // Flags gather along the whole base chain, whatever order the table lists the modules in.
    for (std::uint32_t i = 0; i < total; ++i) {
        Control::ControlModule* module = modules_[i];
        std::uint32_t depth = 0;
        // With A based on B and B based on C, and flags 1, 2 and 4, A ends with 7 and B with 6.
        // The depth limit ends the walk if the bases form a ring; a proper chain among total
        // modules is always shorter than that.
        for (const Control::ControlModule* base = module->base; base && depth < total; base = base->base, ++depth)
            module->flags |= base->flags;
    }
    Common::DeleteObject(defaultLeafControl_);
    // Remade last, when map, indexes, bases and flags are final, so its constructor may look
    // modules up through this context.
    defaultLeafControl_ = Common::NewObject<Control::DefaultLeafControl>(
        Memory::kCategoryMustFix, "Varn::Kiva::Engine::Vfx::Kax::Context::SetControlModules_", __FILE__, __LINE__, this);
}

// Appends copies of the entries, so the caller's array may go away afterwards. The names they
// point to are not copied and must stay valid, since ResolveControl compares against them later.
void Context::SetFamilyControlInfo_(const Control::FamilyControlInfo* entries, std::uint32_t count) {
    const std::uint32_t total = familyCount_ + count;
    auto* array = static_cast<Control::FamilyControlInfo*>(
        Memory::Malloc(sizeof(Control::FamilyControlInfo) * (total ? total : 1), Memory::kCategoryMustFix, 16,
                       "Varn::Kiva::Engine::Vfx::Kax::Context::SetFamilyControlInfo_", __FILE__, __LINE__));
    if (!array) Common::Io::StopProgram("not have memory.");
    for (std::uint32_t i = 0; i < familyCount_; ++i) array[i] = family_[i];
    for (std::uint32_t i = 0; i < count; ++i) array[familyCount_ + i] = entries[i];
    if (family_) Memory::Free(family_);
    family_ = array;
    familyCount_ = total;
    // Older entries are resolved again as well, because a new table may bring the module one of
    // them was waiting for. An entry whose module is still unknown holds null and is passed over
    // by ResolveControl.
    for (std::uint32_t i = 0; i < total; ++i) family_[i].resolved = FindControlModule(family_[i].moduleName);
}

// The modules must go in first: the family entries are resolved against the map that the first
// call builds.
void Context::SetControlModuleTable(const Control::ControlModuleTable& table) {
    SetControlModules_(table.modules, table.moduleCount);
    SetFamilyControlInfo_(table.family, table.familyCount);
}

// Answers null for every name until the first module table has been set.
const Control::ControlModule* Context::FindControlModule(const char* name) const {
    return moduleMap_ ? moduleMap_->FindModule(name) : nullptr;
}

// Tries the name as a current module first and only then as a former name in the family table, so
// a current module wins when both match.
bool Context::ResolveControl(const Control::ControlReference& reference, std::int32_t* index) const {
    if (const Control::ControlModule* module = FindControlModule(reference.name)) {
        if (index) *index = module->index;
        // The index has been written by now, so a caller receives the module's position even when
        // the versions differ and the answer is false.
        if (!(module->version == reference.version)) {
            Out()->Print(1, "[compliance] control version error !!! name(%s)", reference.name);
            return false;
        }
        return true;
    }
    for (std::uint32_t i = 0; reference.name && i < familyCount_; ++i) {
        const Control::FamilyControlInfo& entry = family_[i];
        // An entry without a resolved module does not end the search; a later entry with the same
        // former name can still match.
        if (!entry.formerName || std::strcmp(entry.formerName, reference.name) != 0 || !entry.resolved) continue;
        if (index) {
            *index = entry.resolved->index;
            Out()->Print(3, "resolve former family control(%s)", reference.name);
            return true;
        }
        if (!(entry.resolved->version == reference.version)) {
            Out()->Print(1, "[compliance family] control version error !!! name(%s)", reference.name);
            return false;
        }
        // Versions agree: the former name stands for the module.
        return true;
    }
    // An index of -1 means that neither table knows the name, which tells this case apart from a
    // version mismatch.
    if (index) *index = -1;
    Out()->Print(1, "unknown control. name(%s)", reference.name ? reference.name : "");
    return false;
}

// Does nothing when the root exists or when one of its control modules is not registered yet, so
// it can be called again after another table was added. The data comes first, then the leaf on
// that data, then the effect on that leaf; past the module check, a failure stops the program.
void Context::CreateRootEffect_() {
    if (rootData_) return;
    for (const char* name : kRootControlNames)
        if (!FindControlModule(name)) return;
    const char* const here = "Varn::Kiva::Engine::Vfx::Kax::Context::CreateRootEffect_";
    rootData_ = Data::Effect::Create_Static(nullptr, Memory::kCategoryKax, this, Data::GetRootEffectBlock());
    if (!rootData_) Common::Io::StopProgram("Context::CreateRootEffect() error");
    rootLeaf_ = Common::NewObject<Data::Leaf>(Memory::kCategoryKax, here, __FILE__, __LINE__,
                                              static_cast<std::uint8_t>(Memory::kCategoryKax), this, rootData_);
    // A constructor cannot return a result, so the leaf reports its failure through
    // LeafConstructError; a non-null pointer alone does not prove success.
    if (!rootLeaf_ || Data::LeafConstructError) Common::Io::StopProgram("Context::CreateRootEffect() error");
    rootEffect_ = Effect::CreateEffect_Static_(nullptr, 0, rootLeaf_);
    if (!rootEffect_) Common::Io::StopProgram("Context::CreateRootEffect() error");
    rootEffect_->Play();
}

// Takes down in the reverse order of creation, as the effect uses the leaf and the leaf uses the
// data. Each pointer is nulled, which lets CreateRootEffect_ run again and makes a second call do
// nothing.
void Context::DestroyRootEffect_() {
    // The effects below the root go with it.
    delete rootEffect_;
    rootEffect_ = nullptr;
    Common::DeleteObject(rootLeaf_);
    rootLeaf_ = nullptr;
    // The data is given up through Release, unlike the effect and the leaf, which are deleted
    // outright.
    if (rootData_) rootData_->Release();
    rootData_ = nullptr;
}

// Destroys every effect below the root along with it. If a root control module is not registered,
// the context is left without a root effect.
void Context::RecreateRootEffect() {
    DestroyRootEffect_();
    CreateRootEffect_();
}

// A list number out of range answers false instead of reading a node that does not exist.
bool Context::IsInList(std::uint32_t list, BaseUpdatableEffect* effect) const {
    return list < kListCount && effect->Node(list)->IsListed();
}

// Places an effect directly behind its nearest listed ancestor. With A and B listed, a child c of
// A gives A, c, B, and a second child d then gives A, d, c, B: younger siblings come first. Walks
// that go from parent to child depend on this order.
void Context::InsertIntoList(std::uint32_t list, BaseUpdatableEffect* effect, bool lock) {
    ListLock guard(this, lock);
    EffectQueue& queue = lists_[list];
    // Effects below the root effect keep their arrival order, as those without a parent do.
    for (BaseUpdatableEffect* ancestor = effect->GetParent(); ancestor && ancestor != rootEffect_;
         ancestor = ancestor->GetParent()) {
        if (ancestor->Node(list)->IsListed()) {
            queue.InsertAfter(ancestor->Node(list), effect->Node(list));
            return;
        }
    }
    // No ancestor is listed here. A real child goes to the front; an effect without a parent, or
    // directly below the root effect, goes to the back.
    if (effect->GetParent() && effect->GetParent() != rootEffect_)
        queue.PushFront(effect->Node(list));
    else
        queue.PushBack(effect->Node(list));
}

// Removing an effect that is not in the list changes nothing, so callers need not check first.
void Context::RemoveFromList(std::uint32_t list, BaseUpdatableEffect* effect, bool lock) {
    ListLock guard(this, lock);
    Tag* node = effect->Node(list);
    if (!node->IsListed()) return;
    // The settle walk never lands on a node that left "All".
    if (list == kListAll && manager_ && manager_->GetWalkCursor() == node) manager_->SetWalkCursor(node->next);
    // Unlinking comes last because the cursor update above still reads node->next.
    lists_[list].Remove(node);
}

// Includes the list of all effects, so afterwards neither the counting nor the destroying walks
// meet this effect. The lock is taken once around the whole loop.
void Context::RemoveFromAllLists(BaseUpdatableEffect* effect, bool lock) {
    ListLock guard(this, lock);
    for (std::uint32_t list = 0; list < kListCount; ++list) RemoveFromList(list, effect, false);
}

// Answers false and changes nothing when the effect is already waiting there. Otherwise it leaves
// the root list, so that it is never in both.
bool Context::MoveToException(BaseUpdatableEffect* effect, bool lock) {
    ListLock guard(this, lock);
    if (IsInList(kListException, effect)) return false;
    RemoveFromList(kListRoot, effect, false);
    InsertIntoList(kListException, effect, false);
    return true;
}

// Acts only when mask holds every bit of kIntoRootMask; one absent bit makes the call do nothing.
// With intoRoot false the effect still leaves the exception list and is then in neither of the
// two.
void Context::MoveIntoRoot(BaseUpdatableEffect* effect, std::uint32_t mask, bool intoRoot, bool lock) {
    if ((mask & kIntoRootMask) != kIntoRootMask) return;
    ListLock guard(this, lock);
    RemoveFromList(kListException, effect, false);
    if (intoRoot) InsertIntoList(kListRoot, effect, false);
}

// Takes the effect out of the frame's work without deleting it. It stays in the list of all
// effects and waits in the exception list, where the queued bit keeps WaitingPass_ from starting
// it again. Settle deletes it once its released bit is set.
void Context::QueueRemoval(BaseUpdatableEffect* effect, bool lock) {
    ListLock guard(this, lock);
    effect->state |= kStateQueuedForRemoval;
    effect->state2 |= kStateQueuedForRemoval;
    RemoveFromList(kListRoot, effect, false);
    RemoveFromList(kListCalc, effect, false);
    RemoveFromList(kListPreDraw, effect, false);
    MoveToException(effect, false);
}

void Context::AddGroup(BaseUpdatableEffect* group) {
    groups_.PushBack(group->GroupNode());
    // The count is raised before the test, so reaching the limit already stops the program: with a
    // limit of 8 the eighth group would do it.
    if (++groupCount_ >= kMaxGroups) Common::Io::StopProgram("[vfx] group max over.");
}

void Context::RemoveGroup(BaseUpdatableEffect* group) {
    // An unlisted group returns before the counter is touched, which keeps groupCount_ equal to
    // the number of listed groups.
    if (!group->GroupNode()->IsListed()) return;
    groups_.Remove(group->GroupNode());
    if (--groupCount_ < 0) Common::Io::StopProgram("[vfx] group decrement error.");
}

// Counts what a caller would see as separate effects: hidden ones and children are left out, and
// each group adds one. Six listed effects, of which one is hidden and two are children, plus two
// groups give 3 + 2 = 5. The result is also kept in listedCount_.
std::int32_t Context::CountListedEffects() {
    std::int32_t count = 0;
    for (Tag* node = lists_[kListAll].Head(); node; node = node->next) {
        const BaseUpdatableEffect* effect = node->owner;
        if (!effect->Has(kStateHidden) && IsTopLevel_(effect)) ++count;
    }
    listedCount_ = count + groupCount_;
    return listedCount_;
}

// Pages through the same effects that CountListedEffects counts, listed ones first and groups
// after them. With five available, skip 2 and max 2 write the third and fourth and return 2. A
// result below max means the end was reached.
std::int32_t Context::GetEffects(BaseUpdatableEffect** out, std::int32_t max, std::int32_t skip) const {
    std::int32_t seen = 0, written = 0;
    auto offer = [&](BaseUpdatableEffect* effect) {
        // Skipped effects must count as seen too, or the skip would never be used up.
        if (seen++ < skip) return;
        if (written < max) out[written++] = effect;
    };
    for (Tag* node = lists_[kListAll].Head(); node && written < max; node = node->next) {
        BaseUpdatableEffect* effect = node->owner;
        if (!effect->Has(kStateHidden) && IsTopLevel_(effect)) offer(effect);
    }
    for (Tag* node = groups_.Head(); node && written < max; node = node->next) offer(node->owner);
    return written;
}

// Deletes top-level effects and lets each take its children along. The next node is therefore
// moved past every child before the deletion; it comes to rest on a top-level effect, on the root
// effect or on null, none of which goes with the deleted one.
void Context::DestroyAllEffects() {
    Tag* node = lists_[kListAll].Head();
    while (node) {
        BaseUpdatableEffect* effect = node->owner;
        node = node->next;
        if (!IsTopLevel_(effect)) continue;
        // Children of this effect may follow it in "All"; skip past them before they go.
        while (node && node->owner != rootEffect_ && !IsTopLevel_(node->owner)) node = node->next;
        delete effect;
    }
}

// Compares only top-level effects with the data. A child that uses it under a parent with other
// data is left alone. The walk steps over children for the same reason as in DestroyAllEffects.
void Context::DestroyEffectsOfData(const Data::Effect* data) {
    Tag* node = lists_[kListAll].Head();
    while (node) {
        BaseUpdatableEffect* effect = node->owner;
        node = node->next;
        if (!IsTopLevel_(effect) || effect->GetEffectData() != data) continue;
        while (node && node->owner != rootEffect_ && !IsTopLevel_(node->owner)) node = node->next;
        delete effect;
    }
}

// The same walk, matched by leaf instead of data, so effects made from another leaf of the same
// data survive.
void Context::DestroyEffectsOfLeaf(const Data::BaseLeaf* leaf) {
    Tag* node = lists_[kListAll].Head();
    while (node) {
        BaseUpdatableEffect* effect = node->owner;
        node = node->next;
        if (!IsTopLevel_(effect) || effect->GetLeaf() != leaf) continue;
        while (node && node->owner != rootEffect_ && !IsTopLevel_(node->owner)) node = node->next;
        delete effect;
    }
}

// The calc and graph passes share one list, so they are empty together. An unknown pass counts as
// empty.
bool Context::IsPassListEmpty(std::uint32_t type) const {
    switch (type) {
    case Thread::kPassRoot: return lists_[kListRoot].IsEmpty();
    case Thread::kPassCalc:
    case Thread::kPassGraph: return lists_[kListCalc].IsEmpty();
    case Thread::kPassCalcAfter: return lists_[kListPreDraw].IsEmpty();
    default: return true;
    }
}

// Entered by each participant of a pass with its own index; the result is the number of effects
// that participant handled, not the total.
std::int32_t Context::RunPass(std::uint32_t type, std::int32_t index, std::int32_t participants, std::int32_t step) {
    switch (type) {
    case Thread::kPassRoot: return RootShare_(index, participants, step);
    case Thread::kPassCalc: return ListShare_(type, kListCalc, index, participants, step);
    case Thread::kPassCalcAfter: return ListShare_(type, kListPreDraw, index, participants, step);
    case Thread::kPassGraph: return ListShare_(type, kListCalc, index, participants, step);
    default: break;
    }
    char message[64];
    std::snprintf(message, sizeof message, "unknown update type = %#x\n", type);
    Common::Io::StopProgram(message);
}

std::int32_t Context::ListShare_(std::uint32_t type, std::uint32_t list, std::int32_t index,
                                 std::int32_t participants, std::int32_t) {
    Thread::ThreadManager* threads = threadManager_;
    // One participant publishes the head of the list between Arrive and Leave, so nobody starts
    // taking work from an earlier pass. From there each TakeWork hands out the next effect, and
    // the list must not change until the walk is over.
    if (threads->Arrive(participants)) threads->PublishWork(type, lists_[list].Head());
    threads->Leave(participants);
    std::int32_t count = 0;
    while (Tag* node = threads->TakeWork<Tag>(type)) {
        BaseUpdatableEffect* effect = node->owner;
        // Records which participant is working on the effect before any of its code runs.
        effect->threadIndex = index;
        ++count;
        switch (type) {
        case Thread::kPassCalc: {
            const std::int32_t result = effect->UpdateUnits_();
            if (result == kStepFine) break;
            // Running out of memory costs only this effect its contents; it stays in the lists and
            // the pass goes on. Any other result than these two stops the program.
            if (result == kStepMemoryDrain) {
                Out()->Print(1,
                             "[Context::UpdateCalcAfter] effect(x%08" PRIxPTR
                             ") memory drain error. clear IEffect contents",
                             reinterpret_cast<std::uintptr_t>(effect));
                effect->Empty_(false);
                break;
            }
            Common::Io::StopProgram("[Context::UpdateCalcAfter] error");
        }
        case Thread::kPassCalcAfter: effect->CalcAfterUnits_(); break;
        case Thread::kPassGraph: effect->CalcUnits_(0); break;
        default: break;
        }
    }
    return count;
}

// Advances one effect's time and deals with the outcome. deferRemoval is true inside the shared
// walk, where unlinking would disturb the list the other participants are taking from; the effect
// is then only marked and BuildFrameLists_ removes it. With false it is unlinked at once.
void Context::RootTimeStep_(BaseUpdatableEffect* effect, std::int32_t step, bool deferRemoval) {
    const std::int32_t result = effect->UpdateTime_(step);
    switch (result) {
    case kStepFine: return;
    case kStepLifeOver:
        // A looping effect is rewound instead of removed, so it never reaches the removal path by
        // ending its life.
        if (effect->IsLooping())
            effect->Rewind_(1);
        else if (deferRemoval)
            effect->removalPending = true;
        else
            QueueRemoval(effect);
        return;
    case kStepMemoryDrain:
        Out()->Print(1, "[Context::UpdateRoot] effect(x%08" PRIxPTR ") memory drain error. clear IEffect contents",
                     reinterpret_cast<std::uintptr_t>(effect));
        // By the rule for OnEffectReleased, a kill reason of 2 is reported to the owner as
        // 0x10002.
        effect->killReason = 2;
        effect->Empty_(false);
        if (deferRemoval)
            effect->removalPending = true;
        else
            QueueRemoval(effect);
        return;
    default: Common::Io::StopProgram("[Context::UpdateRoot] error");
    }
}

// All participants share the time steps, then meet again twice. The work after the walk is done by
// one of them while the rest wait at Leave, so it can change lists without the lock.
std::int32_t Context::RootShare_(std::int32_t index, std::int32_t participants, std::int32_t step) {
    Thread::ThreadManager* threads = threadManager_;
    if (threads->Arrive(participants)) threads->PublishWork(Thread::kPassRoot, lists_[kListRoot].Head());
    threads->Leave(participants);
    std::int32_t count = 0;
    while (Tag* node = threads->TakeWork<Tag>(Thread::kPassRoot)) {
        BaseUpdatableEffect* effect = node->owner;
        effect->threadIndex = index;
        effect->BeginFrame_();
        RootTimeStep_(effect, step, true);
        ++count;
    }
    if (threads->Arrive(participants) && drawTags_) drawTags_->Clear();
    threads->Leave(participants);
    if (threads->Arrive(participants)) {
        // The screens must be handled first: they set the seen marks by which BuildFrameLists_
        // decides what is culled.
        ScreenRootSteps_();
        BuildFrameLists_(step);
    }
    threads->Leave(participants);
    return count;
}

// Runs alone, after every effect's time step. It first unlinks the effects marked for removal,
// then sorts the remaining ones into the calc and pre-draw lists, so a removed effect cannot enter
// either.
void Context::BuildFrameLists_(std::int32_t step) {
    // Every participant has left the walk: the removals it asked for can unlink now.
    for (Tag* node = lists_[kListRoot].Head(); node;) {
        BaseUpdatableEffect* effect = node->owner;
        node = node->next;
        if (!effect->removalPending) continue;
        // Cleared before the move, so the mark is not still standing if the effect later returns
        // to the root list.
        effect->removalPending = false;
        QueueRemoval(effect, false);
    }
    for (Tag* node = lists_[kListRoot].Head(); node; node = node->next) {
        BaseUpdatableEffect* effect = node->owner;
        // Culling needs all of these: the effect uses culling, is not finishing, is registered,
        // and is either outside its duration or unseen on every screen. A finishing effect that
        // nobody sees therefore still runs to its end.
        const bool culled = effect->HasCulling() && !effect->Has(kStateFinishing) &&
                            effect->Has(kStateCullingRegistered) &&
                            (effect->Has(kStateOutsideDuration) || !effect->IsSeen());
        if (culled) {
            effect->Set(kStateCulled);
            effect->preDrawHold = true;
        } else {
            effect->Clear(kStateCulled);
            effect->preDrawHold = false;
        }
        // A restarted effect gets its units prepared even when it is culled or the step is zero,
        // so the restart is not lost.
        const bool restarted = effect->Has(kStateRestarted);
        if (culled && !restarted) {
            // The time step was already applied in the walk. It is taken back here because the
            // units will not run, which would leave the effect's clock ahead of them.
            effect->UndoLastStep_();
        } else if (!effect->AreUnitsHeld() && (restarted || (effect->Has(kStatePlaying) && step != 0))) {
            effect->PrepareUnits_();
            // Appending while walking the root list gives the calc list the same order, with a
            // listed parent ahead of its children. UpdateRoot emptied both lists earlier in the
            // frame, so no effect is added twice.
            lists_[kListCalc].PushBack(effect->Node(kListCalc));
        } else {
            effect->UndoLastStep_();
        }
        if (!effect->preDrawHold) lists_[kListPreDraw].PushBack(effect->Node(kListPreDraw));
        // Drawables are attached or detached only when the hold changes. An effect culled for ten
        // frames is detached in the first and attached again in the frame after the last.
        if (effect->preDrawHold != effect->lastPreDrawHold) {
            effect->AttachDrawables_(!effect->preDrawHold);
            effect->lastPreDrawHold = effect->preDrawHold;
        }
    }
}

void Context::EmptyList_(std::uint32_t list) { lists_[list].Clear(); }

// Moves effects that are ready to run from the exception list to the root list, counting down
// their start delays on the way. It runs before the root pass, so an effect started here already
// takes part in this frame.
void Context::WaitingPass_(std::int32_t step) {
    constexpr std::uint32_t kHeldBack =
        kStateSuspended | kStateLifeEnded | kStateEnded | kStateQueuedForRemoval | kStateReleased;
    Tag* node = lists_[kListException].Head();
    while (node) {
        BaseUpdatableEffect* effect = node->owner;
        node = node->next;  // the effect may leave the list below
        // An effect that is not playing or is held back stays here, but BeginFrame_ is still
        // called for it each frame.
        if (!effect->Has(kStatePlaying) || effect->Has(kHeldBack)) {
            effect->BeginFrame_();
            continue;
        }
        bool delayConsumed = false;
        if (effect->startDelay > 0) {
            const std::int32_t remaining = effect->startDelay - step;
            if (remaining > 0) {
                effect->startDelay = remaining;
                effect->BeginFrame_();
                continue;
            }
            effect->startDelay = 0;
            // A delay that ends within a step leaves the rest of that step to the effect. With a
            // delay of 1000 and a step of 2000, remaining is -1000 and the offset becomes -1000; a
            // full step of 2000 added afterwards lands on 1000, the time since the delay ran out.
            effect->startOffset = -(step + remaining);
            effect->elapsedTime = effect->startOffset;
            // A delay added while running hid the effect until the delay was spent.
            effect->invisibility[1] = static_cast<std::uint16_t>(effect->invisibility[1] & ~kInvisibleWaiting);
            delayConsumed = true;
        }
        if (effect->Has(kStateWaitingFirstStart)) {
            effect->ClearBoth(kStateWaitingFirstStart);
            effect->SetBoth(kStateRestarted);
            // Without a delay the clock starts one step before zero, so the first full step brings
            // it to exactly 0.
            if (!delayConsumed) effect->startOffset = -step;
            effect->RestartRootUnit_(delayConsumed ? effect->startOffset : -step);
        }
        // The started bit keeps OnStarted_ to a single call, even if the effect returns to the
        // exception list and is moved out again later.
        if (!effect->Has(kStateStarted)) {
            effect->OnStarted_();
            effect->SetBoth(kStateStarted);
        }
        RemoveFromList(kListException, effect, false);
        InsertIntoList(kListRoot, effect, false);
        // The screens test the culling objects of the registered effects of "Root".
        if (effect->HasCulling() && !effect->Has(kStateCullingRegistered)) effect->SetBoth(kStateCullingRegistered);
    }
}

// Begins the frame. The calc and pre-draw lists are emptied first because the root pass refills
// them, and waiting effects are let in before that pass publishes the root list.
void Context::UpdateRoot(std::int32_t step) {
    frameParity_ ^= 1;
    EmptyList_(kListCalc);
    EmptyList_(kListPreDraw);
    if (screens_) screens_->BeginFrame();
    WaitingPass_(step);
    if (step == 0) {
        for (Tag* node = lists_[kListRoot].Head(); node;) {
            // This walk comes before the pass is handed to the participants, so a removal need not
            // be deferred; the next node is read first because the effect may leave the list.
            BaseUpdatableEffect* effect = node->owner;
            node = node->next;
            effect->BeginFrame_();
            if (effect->Has(kStateRestarted))
                RootTimeStep_(effect, 0, false);
            else if (modeByte_ == 0)
                effect->CalcAfterRoot_(1);
        }
    }
    threadManager_->RunPass(Thread::kPassRoot, step);
}

// After the effects' own root steps: each active screen, last to first, is selected and its
// camera published, and the root effects run their calc-after-root step for it (screen 0 only
// when forced); an inactive screen 0 leaves no screen selected.
void Context::ScreenRootSteps_() {
    if (!screens_) return;
    for (std::int32_t i = screens_->GetScreenCount() - 1; i >= 0; --i) {
        Draw::ScreenItem* item = screens_->GetScreenItemAt(i);
        if (!item->IsActive()) {
            if (item->GetScreenId() == 0) screens_->SelectDummy(false);
            continue;
        }
        screens_->SelectScreenItem(item, false);
        if (item->GetScreenId() != 0 || screenForce_ == 1)
            for (Tag* node = lists_[kListRoot].Head(); node; node = node->next) node->owner->CalcAfterRoot_(1);
        // Marks from several screens add up: being visible on one of them is enough to keep an
        // effect from being culled this frame.
        MarkSeenEffects_(item);
    }
}

// The effects whose culling box meets the screen's view count as seen this frame.
void Context::MarkSeenEffects_(Draw::ScreenItem* item) {
    IVfxObject::ICamera* camera = item->GetCamera(0);
    // A screen without a camera marks nothing, so a registered effect shown only there counts as
    // unseen.
    if (!camera) return;
    Math::Matrix44 viewProjection;
    camera->GetProjectionMatrix()->multiply(viewProjection, *camera->GetViewMatrix());  // view applies first
    Math::Frustum frustum;
    Math::BuildFrustum(frustum, viewProjection);
    for (Tag* node = lists_[kListRoot].Head(); node; node = node->next) {
        BaseUpdatableEffect* effect = node->owner;
        if (!effect->Has(kStateCullingRegistered) || !effect->GetCullingObject()) continue;
        // The bounds must be refreshed before the box is read, or the test would use where the
        // effect was earlier.
        effect->RefreshCullingBounds();
        const Math::Aabb box = effect->GetCullingObject()->WorldBox();
        // The test wants a centre and half extents instead of two corners: min.x 2 and max.x 6
        // give centre 4 and half 2. The last component is 1 for the centre, a point, and 0 for the
        // extents, which must not be translated.
        const Math::Vector centre((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                                  (box.min.z + box.max.z) * 0.5f, 1.0f);
        const Math::Vector half((box.max.x - box.min.x) * 0.5f, (box.max.y - box.min.y) * 0.5f,
                                (box.max.z - box.min.z) * 0.5f, 0.0f);
        if (Math::FrustumIntersectsBox(frustum, centre, half)) effect->MarkSeen();
    }
}

void Context::UpdateCalc(std::int32_t step) {
    threadManager_->RunPass(Thread::kPassCalc, step);
    if (screens_)
        for (std::int32_t i = 0; i < screens_->GetScreenCount(); ++i) {
            Draw::ScreenItem* item = screens_->GetScreenItemAt(i);
            if (!item->IsActive()) continue;
            // Runs after the pass, when every effect's units have been updated. The engine's
            // camera is read before anything is pushed back to it; inactive screens do neither.
            item->UpdateFromEngine();
            item->PushToEngine();
        }
    if (frameHook_) frameHook_->AddFrameStep(step);
}

void Context::UpdateGraph(std::int32_t step) {
    // With no time passing the graph pass is left out, and the genesis buffers keep their
    // contents.
    if (step == 0) return;
    UpdateGenesis();
    threadManager_->RunPass(Thread::kPassGraph, step);
}

// Births are handed over within the frame that recorded them.
void Context::UpdateGenesis() {
    if (genesis_) genesis_->ClearAll();
}

// In mode 1 the calc-after-root step runs here, on the calling thread and in list order, before
// the shared pass starts. The zero passed as step has no effect, since the calc-after pass does
// not read it.
void Context::UpdateCalcAfter() {
    if (modeByte_ == 1)
        for (Tag* node = lists_[kListPreDraw].Head(); node; node = node->next) node->owner->CalcAfterRoot_(0);
    threadManager_->RunPass(Thread::kPassCalcAfter, 0);
}

// Serves the pre-draw requests collected during the frame, then lets effects that lag behind catch
// up. Both stages run on the calling thread.
void Context::UpdateDrawConstruct() {
    EffectQueue& requests = lists_[kListPreDrawRequest];
    for (Tag* node = requests.Head(); node; node = node->next) {
        BaseUpdatableEffect* effect = node->owner;
        if (!effect->PreDraw_()) {
            // A failed PreDraw_ means memory ran out: this effect loses its contents and the
            // remaining requests are still served.
            effect->Empty_(true);
            Out()->Print(1,
                         "[Context::UpdateDrawConstruct] effect(x%08" PRIxPTR
                         ") memory drain error. clear IEffect contents",
                         reinterpret_cast<std::uintptr_t>(effect));
        }
    }
    // Cleared before the catch-up loop, so a request found listed there was made by the step just
    // run.
    requests.Clear();
    for (Tag* node = lists_[kListCalc].Head(); node; node = node->next) {
        BaseUpdatableEffect* effect = node->owner;
        std::int32_t lag = effect->lag;
        while (lag > 0) {
            // Splits the lag into steps of at most maxStep_: 12000 with a limit of 5000 runs as
            // 5000, 5000 and 2000. maxStep_ must be above zero, or the lag would never shrink.
            const std::int32_t d = lag < maxStep_ ? lag : maxStep_;
            effect->UpdateTime_(d);
            effect->UpdateUnitTime_(d);
            effect->CalcUnits_(1);
            effect->UpdateUnits_();
            if (effect->Node(kListPreDrawRequest)->IsListed()) {
                // A request made by this partial step is served at once, as the loop over the
                // requests is already over for this frame.
                effect->PreDraw_();
                requests.Remove(effect->Node(kListPreDrawRequest));
            }
            lag -= d;
            // Once its life is over the effect runs no further steps; the rest of the lag is
            // dropped when it is zeroed below.
            if (effect->Has(kStateLifeEnded)) break;
        }
        if (effect->Has(kStateEmptiedPending)) {
            effect->Clear(kStateEmptiedPending);
            effect->Empty_(false);
        }
        if (effect->Has(kStateUnitEnded)) {
            // The bit is cleared before the units are freed, so one set again by that call would
            // survive to the next check.
            effect->Clear(kStateUnitEnded);
            effect->FreeEndedUnits_();
        }
        effect->lag = 0;
    }
}

// Acts on the ends recorded during the frame, then deletes released effects. The callbacks may
// delete effects, so the walk continues from the manager's cursor. If A's end handling deletes B,
// the next in line, RemoveFromList moves the cursor on to C.
void Context::Settle() {
    Manager* manager = manager_;
    Tag* node = lists_[kListAll].Head();
    while (node) {
        BaseUpdatableEffect* effect = node->owner;
        // The end handling may delete this effect or others: the cursor follows removals.
        if (manager) manager->SetWalkCursor(node->next);
        Tag* next = node->next;
        if (effect->Has(kStateLifeEnded)) {
            // The life-ended bit becomes the ended bit before anyone is told, so a callback that
            // leads back here cannot report the same end twice.
            effect->Clear(kStateLifeEnded);
            effect->state2 &= ~kStateLifeEnded;
            effect->Set(kStateEnded);
            effect->state2 |= kStateEnded;
            effect->NotifyRootUnitEnded_();
            effect->OnEnded_();
        } else if (effect->Has(kStateEmptiedPending)) {
            effect->Clear(kStateEmptiedPending);
            effect->Empty_(false);
        } else if (effect->Has(kStateUnitEnded)) {
            effect->Clear(kStateUnitEnded);
            effect->FreeEndedUnits_();
        }
        // next was read before the callbacks and is used only without a manager, when no cursor
        // can follow removals.
        node = manager ? static_cast<Tag*>(manager->GetWalkCursor()) : next;
    }
    // With the walk over, the cursor must be let go, or later removals would still be compared
    // with an old node.
    if (manager) manager->SetWalkCursor(nullptr);
    // An effect takes its children with it, and they may follow it in the list: after a
    // deletion the walk starts again.
    for (Tag* n = lists_[kListException].Head(); n;) {
        BaseUpdatableEffect* effect = n->owner;
        n = n->next;
        if (!effect->Has(kStateReleased)) continue;
        delete effect;
        n = lists_[kListException].Head();
    }
    for (Tag* n = groups_.Head(); n;) {
        BaseUpdatableEffect* group = n->owner;
        n = n->next;
        if (group->Has(kStateReleased)) delete group;
    }
}

void Context::UpdateExResource() {
    if (exResourceManager_) exResourceManager_->Update();
}

void Context::CollectEnded() {}

// The root effect draws everything below itself, so the list is walked only when there is none.
// Just parentless effects are called then, as each one covers its own children.
void Context::DebugDrawRoot() {
    if (rootEffect_) return rootEffect_->DrawConstruct_();
    // Without a root effect the effects it would hold are those without a parent.
    for (Tag* node = lists_[kListAll].Head(); node; node = node->next)
        if (!node->owner->GetParent()) node->owner->DrawConstruct_();
}

void Context::ResetThreadResults() { threadManager_->ResetThreadResults(); }

DefaultContext::DefaultContext(Manager* manager) : Context(manager) {
    // The seed is the processor time the program has used so far, so the random sequence is not
    // repeatable from run to run.
    random_ = Common::NewObject<Common::EffectRandom>(Memory::kCategoryCommon, "Varn::Kiva::Engine::Vfx::Kax::DefaultContext::DefaultContext",
                                        __FILE__, __LINE__, static_cast<std::uint32_t>(std::clock()));
    gRandom = random_;
}

DefaultContext::~DefaultContext() {
    // Clears the shared pointer only if it is still this context's generator; one set by a later
    // context stays in place.
    if (gRandom == random_) gRandom = nullptr;
    Common::DeleteObject(random_);
}

// Null before the first DefaultContext exists and after the one made last is gone, even if an
// older one is still alive.
Common::EffectRandom* GetEffectRandom() { return gRandom; }

}  // namespace Varn::Kiva::Engine::Vfx::Kax
