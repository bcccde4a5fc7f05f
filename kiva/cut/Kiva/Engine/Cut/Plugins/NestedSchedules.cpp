/*
 * Builds a nested schedule from a parent's resource and runs it in two ways that share BuildNested
 * and DeleteNested. ScheduleClip owns its nested schedule itself: it builds on enter, executes
 * once per update and holds the parent until the nested status is ended. ScheduleActor keeps the
 * nested schedule between clips, and its run state is what the three sub-schedule clips coordinate
 * through: start moves idle to running, updates move running to finished, and ending returns it to
 * idle. A build that fails leaves a null nested schedule, which each path treats as nothing to
 * wait for.
 */
#include <Kiva/Engine/Cut/Plugins/NestedSchedules.h>

#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Cut/Scheduler/Iterators.h>
#include <Kiva/Engine/Cut/Scheduler/ProxyActor.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Node.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdio>

namespace Varn::Kiva::Engine::Cut::Plugins {

void RegistNestedScheduleClips(Sched::RegistClassFactory<Sched::IClip>& clips) {
    clips.Regist("ScheduleClip", &Sched::CreateClip<ScheduleClip>);
    clips.Regist("StartSubScheduleClip", &Sched::CreateClip<StartSubScheduleClip>);
    clips.Regist("ScheduleActorClip", &Sched::CreateClip<ScheduleActorClip>);
    clips.Regist("EndSubScheduleClip", &Sched::CreateClip<EndSubScheduleClip>);
}

void RegistNestedScheduleActors(Sched::ActorFactory& actors) {
    actors.Regist("ScheduleActor", &Sched::CreateActor<ScheduleActor>);
}

namespace {

// Steps shared by the clip and the actor: the nested schedule of local resource `index`,
// built for the parent's hour, marked nested, playing, its proxies bound through the map
// (one byte per binding: proxies past the count stay unbound) and at the parent's origin.
// Null, with a warning naming `who`, when it cannot be had.
Sched::Scheduler* BuildNested(const char* who, std::int32_t index, const std::uint8_t* map, std::uint8_t count,
                              IClipListenerHolder* holder, Sched::ClipParameter& parameter) {
    char line[128];
    if (index < 0) {
        std::snprintf(line, sizeof line, "[WARNING][%s] 不正Resourceです index=%d", who, static_cast<int>(index));
        EngineLog(line, 2);
        return nullptr;
    }
    Sched::Scheduler* parent = parameter.GetScheduler();
    Sched::ResourceReference* reference = parameter.GetResourceReference();
    // A null holder is allowed: the lookup then runs with a null listener.
    ICutResourceListener* listener = holder ? holder->GetResourceListener() : nullptr;
    auto* node = reference ? ::Varn::Kiva::Engine::Dw::SceneGraph::DownCast<Sched::CutSceneResourceNode>(
                                 reference->FindResource(listener, index))
                           : nullptr;
    Sched::ActorFactory* actors = parameter.GetActorFactory();
    Sched::RegistClassFactory<Sched::IClip>* clips = parameter.GetClipFactory();
    if (!node || !parent || !actors || !clips) {
        // Nothing to run: the owner ends instead of holding the parent for ever.
        std::snprintf(line, sizeof line, "[WARNING][%s] no nested schedule resource index=%d", who,
                      static_cast<int>(index));
        EngineLog(line, 2);
        return nullptr;
    }
    Sched::SchedulerFactory factory(node, *actors, *clips, parent);
    Sched::Scheduler* nested = factory.Create(parent->GetHour());
    if (!nested) {
        std::snprintf(line, sizeof line, "[WARNING][%s] nested schedule not built index=%d", who,
                      static_cast<int>(index));
        EngineLog(line, 2);
        return nullptr;
    }
    nested->MarkNested();
    nested->SetStatus(Sched::kPlaying);
    std::uint32_t k = 0;
    // k counts proxies in iteration order, unbound ones included, because continue still runs the
    // loop's increment. With count 3 and map {3, 255, 5}, the first proxy gets parent actor 3, the
    // second is skipped, the third gets actor 5, and a fourth would end the loop before map[3] is
    // read. An index for which the parent has no actor leaves that proxy unbound too.
    for (Sched::ActorIterator it(*nested, "ProxyActor"); it.Valid() && k < count; it.Next(), ++k) {
        const std::uint8_t to = map[k];
        if (to == ScheduleClipRecord::kUnbound) continue;
        auto* proxy = static_cast<Sched::ProxyActor*>(it.Current());
        Sched::IScheduleActor* actor = parent->GetActor(to);
        if (proxy && actor) proxy->Bind(actor);
    }
    // The origin is handed over once, at build; the updates in this code do not pass it again.
    nested->SetOriginPosition(parent->GetOriginPosition());
    nested->SetOriginRotation(parent->GetOriginRotation());
    return nested;
}

// Takes the pointer by reference so the owner's member becomes null, which makes a second call,
// such as a destructor after an explicit end, do nothing.
void DeleteNested(Sched::Scheduler*& nested) {
    if (!nested) return;
    nested->Reset();
    delete nested;
    nested = nullptr;
}

}  // namespace

bool ScheduleClipRecord::Fits(const std::uint8_t* record, std::size_t length) {
    // The map follows the fixed part directly: with 3 bindings it fills bytes 29 to 31, so the
    // record needs at least 32 bytes.
    return length >= kRecordLength + record[28];
}

ScheduleClip::~ScheduleClip() { DropNested(); }

void ScheduleClip::DropNested() { DeleteNested(nested_); }

void ScheduleClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    // Release only resets the nested schedule, so one from an earlier enter can still be here and
    // has to be deleted before its pointer is overwritten.
    DropNested();
    nested_ = BuildNested("ScheduleClip", Sched::ReadS32(record_ + 16), record_ + 29, record_[28],
                          GetListenerHolder(), parameter);
    if (!nested_) {
        SetForceEnd(true);
        return;
    }
    SetWaiting(2);
}

void ScheduleClip::OnUpdate(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnUpdate(parameter);
    if (!nested_) return;
    nested_->Execute();
    if (nested_->GetStatus() == Sched::kEnded) SetWaiting(0);
}

void ScheduleClip::OnRelease(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnRelease(parameter);
    // Reset but not deleted: GetNestedScheduler goes on returning it until the next enter or the
    // destructor.
    if (nested_) nested_->Reset();
}

// ---- the schedule actor

bool ScheduleActorRecord::Fits(const std::uint8_t* record, std::size_t length) {
    return length >= kRecordLength + record[36];
}

ScheduleActor::~ScheduleActor() { DropNested(); }

// Unbinding goes with every delete, so that object_ is not left bound to a schedule that no longer
// exists.
void ScheduleActor::DropNested() {
    DeleteNested(nested_);
    object_.Bind(nullptr);
}

void ScheduleActor::StartSchedule(Sched::IClip*, IClipListenerHolder* holder, Sched::ClipParameter& parameter) {
    // Set to idle before the build, so a failed build returns with the actor idle and a
    // ScheduleActorClip stops holding the parent at its next update.
    runState_ = startState_ = kIdle;
    parent_ = nullptr;
    DropNested();
    nested_ = BuildNested("ScheduleActor", Sched::ReadS32(record_ + 32), record_ + 37, record_[36], holder,
                          parameter);
    if (!nested_) return;
    object_.Bind(nested_);
    nested_->SetOwner(&object_);
    // Not null here: BuildNested returns a schedule only when the parameter has a scheduler.
    parent_ = parameter.GetScheduler();
    CutScenePlayer::CutSceneObject* parentObject = parent_->GetOwner();
    if (parentObject) {
        for (CutScenePlayer::CutSceneObject::ListenerIterator it(*parentObject); it.Valid(); it.Next())
            object_.AddListener(it.Current());
    }
    runState_ = startState_ = kRunning;
    // The transfer lives on this stack frame, so a listener may use the pointer only during the
    // message. It is sent last, after the parent's listeners have joined and the state is running.
    // Without a parent object no listeners are added and the user data is null.
    ScheduleDataTransfer transfer(&parent_->GetRegister(), parentObject ? parentObject->GetUserData() : nullptr);
    const IScheduleDataTransfer* message = &transfer;
    object_.NotifyMessage(&object_, message);
}

void ScheduleActor::UpdateSchedule() {
    if (!nested_) return;
    nested_->Execute();
    // Finishing only marks the state; the nested schedule stays alive until EndSchedule.
    if (nested_->GetStatus() == Sched::kEnded) runState_ = startState_ = kFinished;
}

void ScheduleActor::EndSchedule() {
    // Must come before DropNested, which deletes the nested schedule and unbinds object_.
    object_.StopNestedListeners();
    DropNested();
    runState_ = startState_ = kIdle;
}

// ---- the sub-schedule clips

namespace {

ScheduleActor* ScheduleActorOf(const Sched::IClip& clip, Sched::ClipParameter& parameter) {
    // Null both when the index has no actor and when the actor is of another type; callers check
    // for it.
    return dynamic_cast<ScheduleActor*>(parameter.GetActor(clip.GetActorIndex()));
}

}  // namespace

void StartSubScheduleClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    ScheduleActor* actor = ScheduleActorOf(*this, parameter);
    // Starts from idle only, so a second start clip neither restarts a running schedule nor
    // replaces a finished one that has not been ended.
    if (actor && actor->GetRunState() == ScheduleActor::kIdle) actor->StartSchedule(this, GetListenerHolder(), parameter);
}

void ScheduleActorClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    // Holds even when nothing was started; the first update then finds the actor idle or missing
    // and lets go.
    SetWaiting(2);
}

void ScheduleActorClip::OnUpdate(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnUpdate(parameter);
    ScheduleActor* actor = ScheduleActorOf(*this, parameter);
    // Returns even if this frame finished the schedule, so the parent is held for one more update:
    // that one sees finished, calls EndSchedule, which sets idle, and then clears the wait in the
    // same call.
    if (actor && actor->GetRunState() == ScheduleActor::kRunning && actor->GetStartState() == ScheduleActor::kRunning) {
        actor->UpdateSchedule();
        return;
    }
    if (actor && actor->GetRunState() == ScheduleActor::kFinished) actor->EndSchedule();
    // Nothing (left) to run: the parent goes on instead of holding for ever.
    if (!actor || actor->GetRunState() == ScheduleActor::kIdle) SetWaiting(0);
}

void ScheduleActorClip::OnRelease(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnRelease(parameter);
    ScheduleActor* actor = ScheduleActorOf(*this, parameter);
    // Covers a clip released while the schedule is still running or finished but not ended; after
    // a normal end the actor is already idle.
    if (actor && actor->GetRunState() != ScheduleActor::kIdle) actor->EndSchedule();
}

// Ends the schedule when the clip is released, not when it is entered, and leaves an idle actor
// alone.
void EndSubScheduleClip::OnRelease(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnRelease(parameter);
    ScheduleActor* actor = ScheduleActorOf(*this, parameter);
    if (actor && actor->GetRunState() != ScheduleActor::kIdle) actor->EndSchedule();
}

}  // namespace Varn::Kiva::Engine::Cut::Plugins
