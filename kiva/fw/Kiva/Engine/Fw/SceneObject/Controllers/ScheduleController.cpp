/*
 * Builds schedule objects for an actor from loaded "mcb" and "acb" nodes or from raw bytes, keeps
 * them in one list, advances those in state 1 and passes clip notices on to listeners. The
 * registries, listener holders and parameter at the top are shared by every controller, and a
 * checked schedule node builds nothing until both registries exist. Both ways of building end in
 * Keep, which puts the scheduler into an object and the object into the list. Nested schedules are
 * checked separately, by building each one, walking its clips in turn and destroying it again.
 */
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleController.h>

#include <Kiva/Engine/Cut/Plugins/LightSchedulerFactory.h>
#include <Kiva/Engine/Cut/Plugins/LightSchedulers.h>
#include <Kiva/Engine/Cut/Plugins/MotionClips.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Cut/Scheduler/Iterators.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerParameter.h>
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ISceneObject/IActor.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleObjects.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectSupport.h>

#include <algorithm>
#include <type_traits>

namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers {

namespace Cut = ::Varn::Kiva::Engine::Cut;
namespace SGR = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;

namespace {

// The bytes of a schedule node (its movable block), or null for any other node.
const void* ScheduleData(SGR::ResourceNode* node) {
    // The kind is tested first because the static_cast below checks nothing itself.
    if (!node || !::Varn::Kiva::Engine::Dw::SceneGraph::IsKindOf(node, Cut::Scheduler::CutSceneResourceNode::typeInfo))
        return nullptr;
    auto* block = static_cast<Cut::Scheduler::CutSceneResourceNode*>(node)->GetBlock();
    return block ? block->GetAddress() : nullptr;
}

// Kept just to be handed back by GetScheduleApplication; it is neither used nor deleted here.
void* gApplication = nullptr;
// This registry and gClips belong to the module exactly while gParameter is null; otherwise they
// live inside the parameter and must not be deleted here.
Cut::Scheduler::ActorFactory* gActors = nullptr;
Cut::Scheduler::RegistClassFactory<Cut::Scheduler::IClip>* gClips = nullptr;
// Owned: deleted when another container takes its place and at release.
Cut::Scheduler::ClipListenerHolderContainer* gHolders = nullptr;
// The scheduler manager's parameter, whose registries gActors and gClips then are (not ours).
Cut::Scheduler::SchedulerParameter* gParameter = nullptr;

// Reads gParameter to decide who owns the registries, so it has to run before gParameter is
// changed. Both pointers are null afterwards, whoever owned them.
void DropOwnRegistries() {
    if (!gParameter) {
        delete gActors;
        delete gClips;
    }
    gActors = nullptr;
    gClips = nullptr;
}

}  // namespace

// A repeated call replaces the application and keeps the registries that are there, including
// those borrowed from a parameter.
bool SetupScheduleSingletons(void* application) {
    gApplication = application;
    if (!gActors) gActors = new Cut::Scheduler::ActorFactory();
    if (!gClips) gClips = new Cut::Scheduler::RegistClassFactory<Cut::Scheduler::IClip>();
    return true;
}

// Moving from own registries to a parameter deletes the own ones; moving from one parameter to
// another deletes nothing. Going back to null leaves both registries null until
// SetupScheduleSingletons makes new ones, and until then BuildLight returns null.
void SetScheduleParameter(Cut::Scheduler::SchedulerParameter* parameter) {
    if (parameter == gParameter) return;
    DropOwnRegistries();
    gParameter = parameter;
    if (gParameter) {
        gActors = &gParameter->GetActorFactory();
        gClips = &gParameter->GetClipFactory();
    }
}

Cut::Scheduler::SchedulerParameter* GetScheduleParameter() { return gParameter; }

void SetClipListenerHolders(Cut::Scheduler::ClipListenerHolderContainer* container) {
    // Setting the same container again must not delete it, since it is stored again on the next
    // line.
    if (container != gHolders) delete gHolders;
    gHolders = container;
}

void ReleaseScheduleSingletons() {
    // Must come before gParameter is cleared: with a null gParameter, borrowed registries would be
    // taken for the module's own and deleted.
    DropOwnRegistries();
    gParameter = nullptr;
    delete gHolders;
    gHolders = nullptr;
    gApplication = nullptr;
}

void* GetScheduleApplication() { return gApplication; }
Cut::Scheduler::ActorFactory* GetScheduleActorFactory() { return gActors; }
Cut::Scheduler::RegistClassFactory<Cut::Scheduler::IClip>* GetScheduleClipFactory() { return gClips; }
Cut::Scheduler::ClipListenerHolderContainer* GetScheduleClipListenerHolders() { return gHolders; }

ScheduleController::ScheduleController(::Varn::Kiva::Engine::Common::ISceneObject::IActor* actor) : actor_(actor) {
    virtualActor_.SetIActor(actor);
    schedules_.reserve(32);
    common_.reserve(4);
    action_.reserve(4);
    motion_.reserve(4);
    // The task holds this object's address, so it must be unlinked before the controller goes.
    task_.Set<&ScheduleController::TaskUpdate>(this, kTaskRow, ::Varn::Kiva::Engine::Common::kSharedSlot,
                                               "UPDATE_SCHEDULE_CONTROLLER");
    AddSceneTask(task_);
}

ScheduleController::~ScheduleController() {
    // Unlinked first, so that the frame task no longer walks the list while its schedules are
    // being deleted.
    UnlinkSceneTask(task_);
    RemoveAllSchedules();
}

// A checked light schedule node builds its scheduler with the real factories; its frame count
// is the length of its one block.
template <class Factory>
Cut::Scheduler::Scheduler* BuildLight(SGR::ResourceNode* node, std::int32_t* frames,
                                      ::Varn::Kiva::Engine::Common::ISceneObject::IActor* actor) {
    // The caller must have checked the node's kind, as CreateSchedule does through its light flag.
    auto* schedule = static_cast<Cut::Scheduler::CutSceneResourceNode*>(node);
    const Cut::Scheduler::ScheduleBinary* binary = schedule->GetBinary();
    if (!binary || !gActors || !gClips) return nullptr;
    // The block length is in ticks, and a rest of less than one frame is dropped. Without a block
    // the count is 0, but the scheduler is still built.
    const std::uint8_t* block = binary->Block(0);
    *frames = block ? binary->BlockLength(block) / kScheduleTicksPerFrame : 0;
    // The holders, the parameter and the actor must all be set on the factory before Create.
    Factory factory(schedule, *gActors, *gClips);
    factory.SetClipListenerHolders(gHolders);
    factory.SetSchedulerParameter(gParameter);
    // The schedule's resources (its motion) are the actor's: looked up through the actor.
    factory.SetReferenceResource(actor);
    return factory.Create();
}

// The type code chooses between a motion ("mcb") and an action ("acb") object; any other type
// gives null, even on a schedule node.
ScheduleController::IScheduleObject* ScheduleController::CreateSchedule(ResourceNode* node) {
    if (!node) return nullptr;
    const std::uint32_t type = node->GetResourceType();
    const bool light = ::Varn::Kiva::Engine::Dw::SceneGraph::IsKindOf(node, Cut::Scheduler::CutSceneResourceNode::typeInfo);
    std::int32_t frames = 0;
    if (type == SGR::MakeTypeCode("mcb")) {
        // The route over raw bytes serves nodes of another class, for which ScheduleData gives
        // null, and every node while a test maker is installed.
        if (!light || Cut::Plugins::testing::HasLightSchedulerMaker()) return CreateMotionSchedule(ScheduleData(node));
        Cut::Scheduler::Scheduler* scheduler = BuildLight<Cut::Plugins::MccSchedulerFactory>(node, &frames, actor_);
        return Keep<MccObject>(scheduler, frames);
    }
    if (type == SGR::MakeTypeCode("acb")) {
        if (!light || Cut::Plugins::testing::HasLightSchedulerMaker()) return CreateActionSchedule(ScheduleData(node));
        Cut::Scheduler::Scheduler* scheduler = BuildLight<Cut::Plugins::AccSchedulerFactory>(node, &frames, actor_);
        return Keep<AccObject>(scheduler, frames);
    }
    return nullptr;
}

// Takes over the scheduler and returns the new object, which the list owns from then on; callers
// must give it up through RemoveSchedule or RemoveAllSchedules, not delete it.
template <class Object>
Object* ScheduleController::Keep(Cut::Scheduler::Scheduler* scheduler, std::int32_t frames) {
    if (!scheduler) return nullptr;
    // Needed for schedulers built from raw bytes, whose factory was not given the holders.
    scheduler->SetClipListenerHolders(gHolders);
    auto* object = new Object(scheduler, &virtualActor_, frames);
    if (!object) {
        // No object took the scheduler over, so it would leak if it were not deleted here.
        delete scheduler;
        return nullptr;
    }
    // The slot's address is passed, not the observer, so a later SetScheduleObserver also counts
    // for objects made before it.
    object->SetObserverSlot(&observer_);
    schedules_.push_back(object);
    hasSchedules_ = true;
    return object;
}

ScheduleController::IAccObject* ScheduleController::CreateActionSchedule(const void* data) {
    // This route gives the factory just the bytes and the kind; the shared registries and the
    // actor's resources are not handed to it.
    Cut::Plugins::LightSchedulerFactory factory(data, Cut::Scheduler::kActionSchedule);
    Cut::Scheduler::Scheduler* scheduler = factory.Create();
    return Keep<AccObject>(scheduler, factory.GetFrameCount());
}

ScheduleController::IMccObject* ScheduleController::CreateMotionSchedule(const void* data) {
    Cut::Plugins::LightSchedulerFactory factory(data, Cut::Scheduler::kMotionSchedule);
    Cut::Scheduler::Scheduler* scheduler = factory.Create();
    return Keep<MccObject>(scheduler, factory.GetFrameCount());
}

// Null, unknown and already removed pointers are ignored, because just a pointer found in the list
// is deleted. Later schedules move down one place: after removing index 1 of three, the former
// index 2 is index 1.
void ScheduleController::RemoveSchedule(IScheduleObject* schedule) {
    auto it = std::find(schedules_.begin(), schedules_.end(), schedule);
    if (it == schedules_.end()) return;
    delete *it;
    schedules_.erase(it);
    hasSchedules_ = !schedules_.empty();
}

void ScheduleController::RemoveAllSchedules() {
    for (IScheduleObject* schedule : schedules_) delete schedule;
    schedules_.clear();
    hasSchedules_ = false;
}

bool ScheduleController::HasSchedule(IScheduleObject* schedule) const {
    return std::find(schedules_.begin(), schedules_.end(), schedule) != schedules_.end();
}

void ScheduleController::Update(const std::int32_t* frame) {
    if (!hasSchedules_ || !frame || *frame == 0 || !enabled_) return;
    // Ticks become fractional frames: if a frame had 10 ticks, 25 ticks would advance a schedule
    // by 2.5 frames.
    const float frames = static_cast<float>(*frame) / static_cast<float>(Cut::Scheduler::GetTicksPerFrame());
    // Walked by index with the size read again at each step, because a schedule created during
    // Advance may reallocate the list, which would break iterators.
    for (std::size_t i = 0; i < schedules_.size(); ++i)
        if (schedules_[i]->GetState() == 1) schedules_[i]->Advance(frames);
}

// Converts time as Update does but calls AdvanceSecond. The controller's own frame task runs
// Update alone, so this pass must be called from outside.
void ScheduleController::UpdateSecond(const std::int32_t* frame) {
    if (!frame || *frame == 0 || !enabled_) return;
    const float frames = static_cast<float>(*frame) / static_cast<float>(Cut::Scheduler::GetTicksPerFrame());
    for (std::size_t i = 0; i < schedules_.size(); ++i)
        if (schedules_[i]->GetState() == 1) schedules_[i]->AdvanceSecond(frames);
}

// The index counts schedules in creation order and shifts when an earlier one is removed.
ScheduleController::IScheduleObject* ScheduleController::GetSchedule(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= schedules_.size()) return nullptr;
    return schedules_[static_cast<std::size_t>(index)];
}

// Reaches the schedules present now; one created later keeps its own state. State 1 is the one
// that Update and UpdateSecond advance.
void ScheduleController::SetStateAll(std::int32_t state) {
    for (IScheduleObject* schedule : schedules_) schedule->SetState(static_cast<std::uint32_t>(state));
}

bool ScheduleController::ResolveNestedSchedules(Cut::Scheduler::ClipIterator* walker, Cut::Scheduler::Scheduler* schedule,
                                                const char* name) {
    // The walker is set to the clips of the named type, or to type index -1 without a schedule or
    // a name. The check below ignores the name and covers both clip kinds.
    if (walker) *walker = Cut::Scheduler::ClipIterator(schedule, schedule && name ? schedule->GetClipTypeIndex(name) : -1);
    // Shared by the whole walk, so that many branches that nest too deep give one warning.
    bool reported = false;
    return ResolveNested(schedule, 0, reported);
}

// The outermost schedule has depth 0, so depths 0 to 15 are walked and a schedule at depth 16 is
// refused. A null schedule passes.
bool ScheduleController::ResolveNested(Cut::Scheduler::Scheduler* schedule, int depth, bool& reported) {
    if (!schedule) return true;
    if (depth >= kMaxNesting) {
        // Only a schedule that names itself, directly or through others, nests this deep.
        if (!reported)
            ::Varn::Kiva::Engine::EngineLog("[WARNING][ScheduleController] nested schedules too deep (a schedule names itself?)", 2);
        reported = true;
        return false;
    }
    // Both clip kinds are checked even when the first fails, so the result covers the whole tree.
    bool ok = ResolveClips<Cut::Plugins::AccSchedulerFactory, Cut::Plugins::ActionClip>(schedule, "ActionClip",
                                                                                            depth, reported);
    if (!ResolveClips<Cut::Plugins::MccSchedulerFactory, Cut::Plugins::MotionClip>(schedule, "MotionClip", depth,
                                                                                        reported))
        ok = false;
    return ok;
}

// Each clip's resource id (record offset 16) is looked up by name and type through the
// schedule's resource references among the actor's resources; the nested scheduler built
// from it is only a check and is destroyed again.
template <class Factory, class ClipClass>
bool ScheduleController::ResolveClips(Cut::Scheduler::Scheduler* schedule, const char* clipType, int depth,
                                      bool& reported) {
    const Cut::Scheduler::ScheduleKind kind = std::is_same_v<Factory, Cut::Plugins::MccSchedulerFactory>
                                                  ? Cut::Scheduler::ScheduleKind::Motion
                                                  : Cut::Scheduler::ScheduleKind::Action;
    Cut::Scheduler::ResourceReference* reference = schedule->GetResourceReference();
    bool ok = true;
    for (Cut::Scheduler::ClipIterator it(schedule, schedule->GetClipTypeIndex(clipType)); it.Valid(); it.Next()) {
        // Only the plug-in's own clip class is known to carry the id in its record.
        auto* clip = dynamic_cast<ClipClass*>(it.Current());
        // Clips skipped here do not make the check fail.
        if (!clip || !actor_ || !reference) continue;
        // The record is found backwards from the data tail: were it 24 bytes long, the id at
        // offset 16 would start 8 bytes before the tail.
        const std::uint8_t* record = clip->GetDataTail() - ClipClass::Record::kRecordLength;
        const std::int32_t id = Cut::Scheduler::ReadS32(record + 16);
        ::FixedName resourceName;
        FixedName::clear(resourceName);
        reference->CopyResourceName(resourceName, id);
        const std::uint32_t type = reference->GetResourceType(id);
        SGR::ResourceNode* found = actor_->FindResource(type, resourceName);
        // A resource the actor does not have is passed over; the check fails for one that is found
        // but cannot be built.
        if (!found) continue;
        auto* node = ::Varn::Kiva::Engine::Dw::SceneGraph::DownCast<Cut::Scheduler::CutSceneResourceNode>(found);
        Cut::Scheduler::Scheduler* nested = nullptr;
        // The kind must match the clip's, so a motion clip that names an action schedule leaves
        // nested null and fails.
        if (node && node->GetBinary() && node->GetKind() == kind && gActors && gClips) {
            Factory factory(node, *gActors, *gClips);
            factory.SetClipListenerHolders(gHolders);
            nested = factory.Create();
        }
        if (!nested) {
            ok = false;
            continue;
        }
        if (!ResolveNested(nested, depth + 1, reported)) ok = false;
        // Deleted after the recursion, which still reads its clips; one nested scheduler per level
        // is therefore alive at a time.
        delete nested;
    }
    return ok;
}

// The offset counts from row 158, not from the present row: 2 gives row 160, and a later 0 gives
// 158 again.
void ScheduleController::SetUpdateLevel(std::int32_t offset) { MoveSceneTask(task_, kTaskRow + offset); }

// Null and duplicates are refused, so one list tells a listener once per notice; a listener that
// is also in another list can be told again from there.
bool ScheduleController::Add(std::vector<IScheduleClipListener*>& list, IScheduleClipListener* listener) {
    if (!listener || std::find(list.begin(), list.end(), listener) != list.end()) return false;
    list.push_back(listener);
    return true;
}

bool ScheduleController::Remove(std::vector<IScheduleClipListener*>& list, IScheduleClipListener* listener) {
    auto it = std::find(list.begin(), list.end(), listener);
    if (!listener || it == list.end()) return false;
    list.erase(it);
    return true;
}

// A clip's kind is the kind of the schedule it plays in.
bool ScheduleController::IsMotionClip(IClip* clip) {
    // A null clip, or one without a scheduler, counts as not being a motion clip.
    const Cut::Scheduler::Scheduler* owner = clip ? clip->GetScheduler() : nullptr;
    return owner && owner->GetKind() == Cut::Scheduler::kMotionSchedule;
}

// The listeners of the clip's kind are told first, the common ones last. The lists are walked by
// iterator, so a listener must not add to or remove from the list being walked during its call.
template <class Fn>
void ScheduleController::Tell(IClip* clip, bool toAction, Fn&& fn) {
    if (IsMotionClip(clip)) {
        for (IScheduleClipListener* listener : motion_) fn(listener);
    } else if (toAction) {
        for (IScheduleClipListener* listener : action_) fn(listener);
    }
    for (IScheduleClipListener* listener : common_) fn(listener);
}

void ScheduleController::NotifyClipEnter(IClip* clip) {
    Tell(clip, true, [&](IScheduleClipListener* l) { l->OnClipEnter(clip); });
}
void ScheduleController::NotifyClipUpdate(IClip* clip, std::int32_t value) {
    Tell(clip, true, [&](IScheduleClipListener* l) { l->OnClipUpdate(clip, value); });
}
// With toAction false, the exit of an action clip reaches the common listeners alone, while that
// of a motion clip still reaches the motion listeners first. Release works the same way.
void ScheduleController::NotifyClipExit(IClip* clip) {
    Tell(clip, false, [&](IScheduleClipListener* l) { l->OnClipExit(clip); });
}
void ScheduleController::NotifyClipRelease(IClip* clip) {
    Tell(clip, false, [&](IScheduleClipListener* l) { l->OnClipRelease(clip); });
}
void ScheduleController::NotifyClipEvent(IClip* clip, std::int32_t value) {
    Tell(clip, true, [&](IScheduleClipListener* l) { l->OnClipEvent(clip, value); });
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers
