/*
 * Plays motion and action schedules as clips of a parent schedule, each through a nested scheduler
 * that the clip owns. Entering looks up the resource, builds the nested scheduler with the
 * parent's registries and settings, and starts it at the elapsed time plus an offset from the
 * record. Updates set the speed again, check for the end of a pass, restart or count it, tell the
 * schedule listeners, and then execute the nested scheduler. counter_ and target_ decide when the
 * clip stops holding its parent, with -1 for no limit. The command clip drives the motion layer
 * from inside a motion schedule, and the end blend clip acts on another clip found by index.
 */
#include <Kiva/Engine/Cut/Plugins/MotionClips.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ISceneObject/IMotionLayerController.h>
#include <Kiva/Engine/Common/ThreadRandom.h>
#include <Kiva/Engine/Cut/Common/CutLog.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/ICutCharacterListener.h>
#include <Kiva/Engine/Cut/Plugins/ICutMotionListener.h>
#include <Kiva/Engine/Cut/Plugins/ICutResourceListener.h>
#include <Kiva/Engine/Cut/Plugins/ICutScheduleListener.h>
#include <Kiva/Engine/Cut/Plugins/NestedSchedules.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Dw/SceneGraph/Node.h>

#include <cstring>
#include <string>

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace {

// Stays null until SetMccParameterMaker is called; motion clips then play without a parameter_
// object.
MccParameterMaker gParameterMaker = nullptr;

using ::Varn::Kiva::Engine::Cut::Common::CutLogLine;
using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;

// Bits of record byte 20. The alias and no-hold bits are read by both the motion and the action
// clip, the other two by the motion clip alone.
constexpr std::uint8_t kShowAttached = 0x04, kByAlias = 0x08, kCancelBlends = 0x20, kNoHold = 0x40;

std::string ActorName(const Sched::IScheduleActor* actor) {
    const std::uint8_t* data = actor ? actor->GetData() : nullptr;
    if (!data) return std::string();
    // A name that fills all 16 bytes has no terminator, so the search is bounded and the length
    // falls back to 16.
    const void* end = std::memchr(data, 0, 16);
    return std::string(reinterpret_cast<const char*>(data),
                       end ? static_cast<const std::uint8_t*>(end) - data : 16);
}

// The schedule resource of the record's id through the resource listener (by alias when
// asked), or null.
ResourceNode* LookUp(Sched::IClip* clip, Sched::IScheduleActor* actor, ICutResourceListener* resources,
                     Sched::ResourceReference* reference, std::int32_t id, bool alias, ::FixedName& name,
                     std::uint32_t& type) {
    // Cleared first because without a reference the listener is still asked, with an empty name
    // and type 0.
    FixedName::clear(name);
    type = 0;
    if (reference) {
        reference->CopyResourceName(name, id);
        type = reference->GetResourceType(id);
    }
    return alias ? resources->FindResourceAlias(clip, actor, reference, name, type)
                 : resources->FindResource(clip, actor, reference, name, type);
}

// The nested light scheduler of a found node, built for the parent with its registries,
// holders and scheduler parameter; null (reported by the caller) when it cannot be built.
template <class Factory, class Result>
Result* BuildLight(ResourceNode* found, Sched::ScheduleKind kind, Sched::ClipParameter& parameter,
                   Result* (Factory::*create)()) {
    auto* node = ::Varn::Kiva::Engine::Dw::SceneGraph::DownCast<Sched::CutSceneResourceNode>(found);
    Sched::Scheduler* parent = parameter.GetScheduler();
    Sched::ActorFactory* actors = parameter.GetActorFactory();
    Sched::RegistClassFactory<Sched::IClip>* clips = parameter.GetClipFactory();
    // The kind is compared so that a motion clip cannot build an action schedule, or the reverse.
    // A non-null result also proves that the parent exists, which both OnEnter methods rely on
    // when they dereference it afterwards.
    if (!node || !node->GetBinary() || node->GetKind() != kind || !parent || !actors || !clips) return nullptr;
    Factory factory(node, *actors, *clips, parent);
    if (Sched::ResourceReference* reference = parameter.GetResourceReference())
        factory.SetSchedulerParameter(reference->GetSchedulerParameter());
    // The caller owns the result and deletes it in its DropNested; the factory itself is gone when
    // this returns.
    return (factory.*create)();
}

// The parent's settings a nested schedule takes over, then it plays.
void TakeParentSettings(Sched::Scheduler& nested, const Sched::Scheduler& parent) {
    nested.SetNestedSetting(parent.GetNestedSetting());
    // Only the playback bit is taken from the parent's flags.
    nested.SetClipPlayback((parent.GetFlagsA() & Sched::Scheduler::kPlaybackOn) != 0);
    nested.SetClipFilter(parent.GetClipFilter());
    nested.SetStatus(Sched::kPlaying);
}

// Pass target and waiting at enter; `unheld` is the target when the parent is not held.
void SetPasses(Sched::ClipBase& clip, const std::uint8_t* record, std::int32_t unheld, std::int32_t& target) {
    // With this bit the clip never holds its parent. The motion clip passes -1 as the unheld
    // target, so no pass count ends it; the action clip passes 1.
    if (record[20] & kNoHold) {
        target = unheld;
        clip.SetWaiting(0);
        return;
    }
    // Both bytes are signed: 0xFF in byte 21 reads as -1 and means passes without limit. Otherwise
    // the target is byte 21 plus a random amount bounded through byte 22, so the count can differ
    // from one entry to the next.
    const auto passes = static_cast<std::int8_t>(record[21]);
    const auto extra = static_cast<std::int8_t>(record[22]);
    target = passes < 0 ? -1 : passes + ::Varn::Kiva::Engine::Common::RandomRangeShort(0, extra + 1);
    // OnUpdate sets this back to 0 once counter_ equals target_; with a target of -1 that never
    // happens there.
    clip.SetWaiting(2);
}

// Where a looping pass restarts: the overshoot past the pass length, less whole lengths.
std::int64_t WrapRestart(std::int64_t overshoot, std::int64_t length) {
    // With a length of 1000, an overshoot of 250 stays 250 and one of 2100 becomes 100. The length
    // must be above zero, which the callers check, because the remainder would otherwise divide by
    // zero.
    return overshoot >= length ? overshoot % length : overshoot;
}

bool SameName(const Sched::Scheduler* nested, const void* key) {
    // A null key or a clip without a nested schedule matches nothing.
    Sched::ResourceReference* reference = key && nested ? nested->GetResourceReference() : nullptr;
    ResourceNode* node = reference ? reference->GetResourceNode() : nullptr;
    const char* name = node ? node->GetName() : nullptr;
    // The comparison covers at most 16 characters, the width of a name field, so a full field
    // needs no terminator.
    return name && std::strncmp(name, static_cast<const char*>(key), 16) == 0;
}

}  // namespace

void SetMccParameterMaker(MccParameterMaker maker) { gParameterMaker = maker; }

void RegistMotionClips(Sched::RegistClassFactory<Sched::IClip>& clips) {
    clips.Regist("MotionClip", &Sched::CreateClip<MotionClip>);
    clips.Regist("ActionClip", &Sched::CreateClip<ActionClip>);
    clips.Regist("MotionCommandClip", &Sched::CreateClip<MotionCommandClip>);
    clips.Regist("MotionEndBlendClip", &Sched::CreateClip<MotionEndBlendClip>);
}

// ---- MotionClip

MotionClip::~MotionClip() {
    DropNested();
    DropParameter();
}

void MotionClip::DropNested() {
    if (!nested_) return;
    // The scheduler is reset before it is deleted, and the pointer is cleared so that a repeated
    // call does nothing.
    nested_->Reset();
    delete nested_;
    nested_ = nullptr;
}

void MotionClip::DropParameter() {
    delete parameter_;
    parameter_ = nullptr;
}

Sched::IScheduleActor* MotionClip::GetScheduleOwner() const {
    // Follows the nested schedule back to the view that OnEnter set as its owner. The result is
    // null when there is no nested schedule or it has no motion actor.
    MotionActor* record = nested_ ? nested_->GetMotionActor() : nullptr;
    ILightScheduleOwner* owner = record ? record->GetOwner() : nullptr;
    return owner ? owner->GetOwnerActor() : nullptr;
}

void MotionClip::NotifyEnd(std::int32_t flag) {
    IClipListenerHolder* holder = GetListenerHolder();
    if (ICutScheduleListener* schedules = holder ? holder->GetScheduleListener() : nullptr)
        schedules->NotifyScheduleEnd(this, actor_, &view_, flag);
}

void MotionClip::OnEnter(Sched::ClipParameter& parameter) {
    counter_ = 0;
    BaseClipImpl::OnEnter(parameter);
    target_ = 0;
    scheduleState_ = 0;
    speed_ = 1.0f;
    parent_ = parameter.GetScheduler();
    IClipListenerHolder* holder = GetListenerHolder();
    ICutResourceListener* resources = holder ? holder->GetResourceListener() : nullptr;
    if (!resources) return;
    const std::int32_t id = Sched::ReadS32(record_ + 16);
    // A negative index can never name a resource, so the clip ends at once.
    if (id < 0) {
        CutLogLine(2, "[WARNING][MotionClip] 不正Resourceです index=%d", static_cast<int>(id));
        SetForceEnd(true);
        return;
    }
    actor_ = parameter.GetActor(GetActorIndex());
    if (!actor_ || !actor_->HasSceneActor()) {
        CutLogLine(2, "[WARNING][MotionClip] Actor= \"%s\" が見つかりません", ActorName(actor_).c_str());
        return;
    }
    Sched::ResourceReference* reference = parameter.GetResourceReference();
    ::FixedName name;
    std::uint32_t type = 0;
    ResourceNode* found = LookUp(this, actor_, resources, reference, id, (record_[20] & kByAlias) != 0, name, type);
    if (!found) return;
    // Records of version 2 and later can carry a nonzero word that the resource listener must
    // approve, under the name LookUp has just filled in. A refusal ends the clip before anything
    // is built; zero skips the question.
    const std::uint32_t ready = Sched::ReadU32(record_ + 40);
    if (GetType().Version() >= 2 && ready != 0) {
        std::uint32_t word = 0;
        if (!resources->IsResourceReady(this, actor_, name, &word, ready)) {
            SetForceEnd(true);
            return;
        }
    }
    // A clip can be entered again. What is left of the previous entry goes here, since OnRelease
    // resets the nested scheduler but does not delete it.
    DropNested();
    DropParameter();
    nested_ = BuildLight<MccSchedulerFactory, MccScheduler>(found, Sched::ScheduleKind::Motion, parameter,
                                                            &MccSchedulerFactory::CreateMccScheduler);
    if (!nested_) {
        // Nothing to play: end instead of holding the parent on a schedule that never runs.
        CutLogLine(2, "[WARNING][MotionClip] motion schedule not built index=%d", static_cast<int>(id));
        SetForceEnd(true);
        return;
    }
    // The owner is set before any listener is told about the schedule, so GetScheduleOwner already
    // finds its way back to this clip.
    if (MotionActor* command = nested_->GetMotionActor()) command->SetOwner(&view_);
    TakeParentSettings(*nested_, *parent_);
    // The enables come from the parent's track property chosen by record byte 2. The room left in
    // the parent's binary goes with it, or 0 when the parent has no binary.
    if (const std::uint8_t* property = parameter.GetTrackProperty(GetTrackIndex(), record_[2])) {
        const Sched::ScheduleBinary* binary = parent_->GetBinary();
        nested_->ApplyTrackLayerEnables(property, binary ? binary->TrackPropertyRoom(property) : 0);
    }

    ICutCharacterListener* characters = holder->GetCharacterListener();
    if (ICutMotionListener* motions = holder->GetMotionListener()) {
        // The motion has to be added first: the index is tested right after, and the calls below
        // work on the added motion.
        motions->AddMotion(this, actor_, nested_);
        if (nested_->GetMotionIndex() < 0) {  // the motion could not be loaded
            SetForceEnd(true);
            return;
        }
        if (gParameterMaker) parameter_ = gParameterMaker(nested_);
        // The sum is kept within one byte: a command value of 200 and a nested setting of 100 give
        // 44.
        motions->PlayMotion(this, actor_, nested_->GetMotionIndex(),
                            (view_.GetMotionCommandValue() + parent_->GetNestedSetting()) % 256);
        motions->SetMotionLayerTrack(this, actor_, nested_, Loops() ? 1 : 0);
        // Adding the elapsed time lets a clip that is entered late join in the right place: 500
        // elapsed and an offset of 1000 start at 1500.
        nested_->Restart(GetElapsed() + Sched::ReadS32(record_ + 28));
        // The record holds a percentage, so 150 gives 1.5. It is kept apart from the parent's
        // effective speed, which is multiplied in again at each update.
        speed_ = static_cast<float>(Sched::ReadU16(record_ + 36)) / 100.0f;
        nested_->SetSpeed(parameter.GetEffectiveSpeed() * speed_);
        // One unit of motion length is 10000 ticks, so a length of 60 becomes 600000. The end of a
        // pass is measured against record offset 32, not against this value.
        length_ = static_cast<std::int32_t>(motions->GetMotionLength(this, actor_, nested_) * 300000.0f / 30.0f);
        if (ICutScheduleListener* schedules = holder->GetScheduleListener()) {
            // The transfer lives on this stack frame, so the pointer handed over is good only
            // during the call. Listeners get the data before the start notice.
            ScheduleDataTransfer transfer(&parent_->GetRegister(), parent_->GetUserData());
            IScheduleDataTransfer* message = &transfer;
            schedules->NotifyScheduleData(this, actor_, &view_, reinterpret_cast<std::intptr_t>(message));
            scheduleState_ = 1;
            schedules->NotifyScheduleStart(this, actor_, &view_);
        }
        if (record_[20] & kCancelBlends) motions->CancelLayerBlends(this, actor_, nested_);
    }
    SetPasses(*this, record_, -1, target_);
    if ((record_[20] & kShowAttached) && characters)
        characters->SetVisibleWithAttached(this, actor_, parent_, true);
}

void MotionClip::OnUpdate(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnUpdate(parameter);
    if (IsForceEnd()) return;
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    if (!actor || !actor->HasSceneActor()) {
        CutLogLine(2, "[WARNING][MotionClip] Actor= \"%s\" が見つかりません", ActorName(actor).c_str());
        return;
    }
    IClipListenerHolder* holder = GetListenerHolder();
    ICutMotionListener* motions = holder ? holder->GetMotionListener() : nullptr;
    if (!nested_ || !motions) return;
    // The parent's effective speed can change while the clip runs, so the product is set anew
    // before time is judged.
    nested_->SetSpeed(parameter.GetEffectiveSpeed() * speed_);
    // The nested schedule has not executed yet in this update. Adding the delta to its timer finds
    // the end of a pass before the schedule runs beyond it.
    const std::int64_t elapsed = GetDelta() + static_cast<std::int32_t>(nested_->GetTimerTime());
    const std::int64_t length = Sched::ReadS32(record_ + 32);
    if (elapsed >= length) {
        if (Loops()) {
            ++counter_;
            // A pass of no length cannot wrap: it ends without a restart.
            if (!(target_ != -1 && target_ == counter_) && length > 0) {
                // The new pass keeps the time that ran over. With a length of 1000, an offset of
                // 200 and 1050 reached, the overshoot is 250 and the pass restarts there.
                nested_->Restart(WrapRestart(elapsed + Sched::ReadS32(record_ + 28) - length, length));
                motions->MarkFirstLayer(this, actor_, nested_);
            }
        } else {
            // Without looping, the first end counts as all the passes, so the check at the bottom
            // releases the parent in this same update.
            counter_ = target_;
        }
        NotifyEnd(0);
    }
    // A counter equal to the target still executes, which lets the last pass play its end; beyond
    // the target the schedule stands still.
    if (target_ == -1 || counter_ <= target_) nested_->Execute();
    motions->BlendLayers(this, actor_, nested_);
    // A target of 0 already matches at the first update, so such a clip does not hold the parent
    // past it.
    if (target_ != -1 && counter_ == target_) SetWaiting(0);
}

void MotionClip::PassValue(std::int32_t ticks) {
    IClipListenerHolder* holder = GetListenerHolder();
    if (IsForceEnd() || !nested_ || !holder || !holder->GetMotionListener()) return;
    // Skipped ticks are scaled by the clip's own speed: 400 ticks at 1.5 are 600. With the timer
    // at 500 and a length of 1000 that reaches 1100, so the end is announced. Landing exactly on
    // the length counts too.
    const auto d = static_cast<std::int64_t>(speed_ * static_cast<float>(ticks));
    if (nested_->GetTimerTime() + d < Sched::ReadS32(record_ + 32)) return;
    ICutScheduleListener* schedules = holder->GetScheduleListener();
    if (!schedules) return;
    // The counter is raised only for the length of the notice and then put back. Nothing is really
    // played here: neither the nested timer nor the pass count moves.
    const std::int32_t saved = counter_;
    counter_ = Loops() ? counter_ + 1 : target_;  // what the listeners will see at that end
    schedules->NotifyScheduleEnd(this, GetScheduleOwner(), &view_, 1);
    counter_ = saved;
}

void MotionClip::OnExit(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnExit(parameter);
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    if (!actor || !actor->HasSceneActor()) return;
    // Set before NotifyEnd, so the state is already 3 while the listeners run. It is set even when
    // no nested schedule was built.
    scheduleState_ = 3;
    if (!nested_) return;
    NotifyEnd(0);
    IClipListenerHolder* holder = GetListenerHolder();
    ICutCharacterListener* characters = holder ? holder->GetCharacterListener() : nullptr;
    // Undoes the showing done in OnEnter under the same bit.
    if ((record_[20] & kShowAttached) && characters)
        characters->SetVisibleWithAttached(this, actor, parameter.GetScheduler(), false);
}

void MotionClip::OnRelease(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnRelease(parameter);
    if (!nested_) return;
    // The scheduler is reset but kept, because ReleaseMotion below still receives it. The next
    // OnEnter or the destructor deletes it.
    nested_->Reset();
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    IClipListenerHolder* holder = GetListenerHolder();
    ICutMotionListener* motions = holder ? holder->GetMotionListener() : nullptr;
    if (actor && actor->GetIActor() && motions) motions->ReleaseMotion(this, actor, nested_);
}

bool MotionClip::EndsFor(const void* key, Sched::ClipParameter&) { return SameName(nested_, key); }

void MotionClip::View::GetCurrentTime(std::int32_t* out) const {
    *out = clip_.nested_ ? static_cast<std::int32_t>(clip_.nested_->GetTimerTime()) : 0;
}

void MotionClip::View::SetState(std::uint32_t state) {
    // Only state 3 is acted on, and it ends the clip; other values are ignored.
    if (state != 3) return;
    clip_.SetForceEnd(true);
    clip_.scheduleState_ = 3;
}

bool MotionClip::View::IsLoop() const {
    // Asks the loaded motion's layer, which is separate from the clip's own Loops() used for
    // counting passes.
    auto* layer = clip_.nested_ ? clip_.nested_->GetLayerController() : nullptr;
    return layer && layer->IsLoop();
}

ICutResourceListener* MotionClip::View::GetResourceTarget() {
    IClipListenerHolder* holder = clip_.GetListenerHolder();
    return holder ? holder->GetResourceListener() : nullptr;
}

// ---- ActionClip

ActionClip::~ActionClip() { DropNested(); }

void ActionClip::DropNested() {
    if (!nested_) return;
    nested_->Reset();
    delete nested_;
    nested_ = nullptr;
}

// True while some clip inside the nested schedule is waiting. OnUpdate and PassValue then put off
// the end of the pass.
bool ActionClip::NestedWaits() const { return nested_ && !nested_->WaitingClips().Empty(); }

std::int32_t ActionClip::ScaledTime() {
    std::int32_t t = 0;
    // Read through the view so that the time can be compared with record lengths that have gone
    // through ScaleTicks.
    view_.GetScaledTime(&t);
    return t;
}

const std::uint8_t* ActionClip::GetActionData() const {
    const ActionActor* actor = nested_ ? nested_->GetActionActor() : nullptr;
    // The action data begins 8 bytes into the record; null without a nested schedule, action actor
    // or record.
    return actor && actor->GetRecord() ? actor->GetRecord() + 8 : nullptr;
}

void ActionClip::OnEnter(Sched::ClipParameter& parameter) {
    counter_ = 0;
    BaseClipImpl::OnEnter(parameter);
    target_ = 0;
    scheduleState_ = 0;
    speed_ = 1.0f;
    // Stays false until the end of a successful enter. Update, exit, release and PassValue test
    // it, so an enter that stops halfway sends no notices from them.
    started_ = false;
    IClipListenerHolder* holder = GetListenerHolder();
    ICutResourceListener* resources = holder ? holder->GetResourceListener() : nullptr;
    if (!holder || !holder->GetCharacterListener() || !resources) {
        CutLogLine(3, "[WARNING]ActionClip:必要な ICutCharacterListener / ICutResourceListener の取得に失敗しました。");
        SetForceEnd(true);
        return;
    }
    const std::int32_t id = Sched::ReadS32(record_ + 16);
    if (id < 0) {
        CutLogLine(2, "[WARNING][ActionClip] 不正Resourceです index=%d", static_cast<int>(id));
        SetForceEnd(true);
        return;
    }
    // A missing actor does not stop this clip, unlike the motion clip; GetTargetActor then returns
    // null.
    actor_ = parameter.GetActor(GetActorIndex());
    ::FixedName name;
    std::uint32_t type = 0;
    ResourceNode* found = LookUp(this, actor_, resources, parameter.GetResourceReference(), id,
                                 (record_[20] & kByAlias) != 0, name, type);
    if (!found) {
        CutLogLine(3, "[WARNING]ActionClip:Resourceが見つかりません。");
        SetForceEnd(true);
        return;
    }
    Sched::Scheduler* parent = parameter.GetScheduler();
    DropNested();
    nested_ = BuildLight<AccSchedulerFactory, AccScheduler>(found, Sched::ScheduleKind::Action, parameter,
                                                            &AccSchedulerFactory::CreateAccScheduler);
    if (!nested_) {
        CutLogLine(2, "[WARNING][ActionClip] action schedule not built index=%d", static_cast<int>(id));
        SetForceEnd(true);
        return;
    }
    if (ActionActor* action = nested_->GetActionActor()) action->SetOwner(&view_);
    // An action schedule nested in another one shares its handler. The kind is tested first
    // because the cast itself checks nothing.
    if (parent->GetKind() == Sched::kActionSchedule)
        nested_->SetHandler(static_cast<AccScheduler*>(parent)->GetHandler());
    TakeParentSettings(*nested_, *parent);
    length_ = nested_->GetActionLength();
    speed_ = static_cast<float>(Sched::ReadU16(record_ + 36)) / 100.0f;
    nested_->Restart(GetElapsed() + Sched::ReadS32(record_ + 28));
    nested_->SetSpeed(parameter.GetEffectiveSpeed() * speed_);
    SetPasses(*this, record_, 1, target_);
    // No wait has been reported yet for the new schedule, so the first one found in OnUpdate
    // counts as a beginning.
    held_ = false;
    scheduleState_ = 1;
    // The transfer is a local, so listeners may use it only during NotifyData, which comes before
    // the start notice.
    ScheduleDataTransfer transfer(&parent->GetRegister(), parent->GetUserData());
    IScheduleDataTransfer* message = &transfer;
    NotifyData(reinterpret_cast<std::intptr_t>(message));
    NotifyStart();
    started_ = true;
}

void ActionClip::OnUpdate(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnUpdate(parameter);
    if (!started_ || !nested_) return;
    nested_->SetSpeed(parameter.GetEffectiveSpeed() * speed_);
    const std::int64_t length = AccObjectForwarding<IAccObject>::ScaleTicks(Sched::ReadS32(record_ + 32));
    const std::int64_t reached = GetDelta() + ScaledTime();
    // Reaching the length is not enough: while a nested clip waits, the pass stays open, and its
    // end is handled in the first update that finds no wait.
    if (reached >= length && !NestedWaits()) {
        if (Loops()) {
            ++counter_;
            // A pass of no length cannot wrap: it ends without a restart.
            if (!(target_ != -1 && target_ == counter_) && length > 0) {
                const std::int64_t offset = AccObjectForwarding<IAccObject>::ScaleTicks(Sched::ReadS32(record_ + 28));
                // Offset, time reached and length are all in scaled ticks here. An offset of 100,
                // 1050 reached and a length of 1000 restart the pass at 150.
                nested_->Restart(WrapRestart(offset + reached - length, length));
            }
        } else {
            counter_ = 1;
        }
        NotifyEnd(0);
    }
    nested_->Execute();
    // Read after Execute, so that a wait begun or ended in this update is seen now. Comparing with
    // held_ reports each change once instead of on every update.
    const bool waiting = NestedWaits();
    if (waiting && !held_) NotifyWaitBegin();
    if (!waiting && held_) NotifyWaitEnd();
    held_ = waiting;
    if (target_ != -1 && counter_ == target_) SetWaiting(0);
}

void ActionClip::PassValue(std::int32_t ticks) {
    if (!started_ || !nested_) return;
    const auto d = static_cast<std::int32_t>(speed_ * static_cast<float>(ticks));
    const std::int64_t length = AccObjectForwarding<IAccObject>::ScaleTicks(Sched::ReadS32(record_ + 32));
    if (std::int64_t{d} + ScaledTime() >= length && !NestedWaits()) {
        // As in the motion clip, listeners see the count as it will stand at that end, and the
        // real count is restored afterwards.
        const std::int32_t saved = counter_;
        counter_ = Loops() ? counter_ + 1 : 1;
        NotifyEnd(1);
        counter_ = saved;
    }
    // The nested schedule is told after the end notice, and is told even when no end was crossed,
    // so its own clips can handle the skipped time.
    nested_->PassValue(d);
}

void ActionClip::OnExit(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnExit(parameter);
    if (!started_) return;
    scheduleState_ = 3;
    if (nested_) NotifyEnd(0);
}

void ActionClip::OnRelease(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnRelease(parameter);
    if (!started_) return;
    // Unlike the motion clip, the nested schedule is deleted at release, so the view reports time
    // 0 from here on.
    DropNested();
}

bool ActionClip::EndsFor(const void* key, Sched::ClipParameter&) { return SameName(nested_, key); }

void ActionClip::NotifyStart() {
    IClipListenerHolder* holder = GetListenerHolder();
    ICutScheduleListener* schedules = holder ? holder->GetScheduleListener() : nullptr;
    if (!schedules) CutLogLine(3, "[WARNING]ActionClip:必要な ICutScheduleListener の取得に失敗しました。");
    // Only the start notice treats a missing listener as a reason to end the clip; the other
    // notices return quietly.
    if (!schedules || !nested_) {
        SetForceEnd(true);
        return;
    }
    Sched::IScheduleActor* owner = view_.GetOwnerActor();
    schedules->NotifyActionScheduleStart(this, owner, nested_, &view_);
    schedules->NotifyScheduleStart(this, owner, &view_);
}

// Sends an event twice, first in its action form and then in the general form. The arguments are
// pasted as text, so they can use the owner declared inside the macro, and its return leaves the
// calling method.
#define ACTION_NOTIFY(first, second)                                                               \
    do {                                                                                           \
        IClipListenerHolder* holder = GetListenerHolder();                                         \
        ICutScheduleListener* schedules = holder ? holder->GetScheduleListener() : nullptr;        \
        if (!schedules || !nested_) return;                                                        \
        Sched::IScheduleActor* owner = view_.GetOwnerActor();                                      \
        schedules->first;                                                                          \
        schedules->second;                                                                         \
    } while (0)

void ActionClip::NotifyEnd(std::int32_t flag) {
    ACTION_NOTIFY(NotifyActionScheduleEnd(this, owner, nested_, &view_),
                  NotifyScheduleEnd(this, owner, &view_, flag));
}
void ActionClip::NotifyWaitBegin() {
    ACTION_NOTIFY(NotifyActionScheduleWaitBegin(this, owner, nested_, &view_),
                  NotifyScheduleWaitBegin(this, owner, &view_));
}
void ActionClip::NotifyWaitEnd() {
    ACTION_NOTIFY(NotifyActionScheduleWaitEnd(this, owner, nested_, &view_),
                  NotifyScheduleWaitEnd(this, owner, &view_));
}
void ActionClip::NotifyData(std::intptr_t value) {
    ACTION_NOTIFY(NotifyActionScheduleData(this, owner, nested_, &view_, value),
                  NotifyScheduleData(this, owner, &view_, value));
}

#undef ACTION_NOTIFY

void ActionClip::View::GetCurrentTime(std::int32_t* out) const {
    *out = clip_.nested_ ? static_cast<std::int32_t>(clip_.nested_->GetTimerTime()) : 0;
}

void ActionClip::View::SetState(std::uint32_t state) {
    // As with the motion clip, 3 is the only state that can be set from outside, and it ends the
    // clip.
    if (state != 3) return;
    clip_.SetForceEnd(true);
    clip_.scheduleState_ = 3;
}

::Varn::Kiva::Engine::Common::ISceneObject::IActor* ActionClip::View::GetTargetActor() {
    return clip_.actor_ ? clip_.actor_->GetIActor() : nullptr;
}

ICutResourceListener* ActionClip::View::GetResourceTarget() {
    IClipListenerHolder* holder = clip_.GetListenerHolder();
    return holder ? holder->GetResourceListener() : nullptr;
}

// ---- MotionCommandClip

void MotionCommandClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    Sched::Scheduler* scheduler = parameter.GetScheduler();
    // The cast is unchecked, so the kind decides. In any other schedule both pointers stay null
    // and OnUpdate leaves the layer alone.
    schedule_ = scheduler && scheduler->GetKind() == Sched::kMotionSchedule ? static_cast<MccScheduler*>(scheduler)
                                                                           : nullptr;
    layer_ = schedule_ ? schedule_->GetLayerController() : nullptr;
    // The clip holds its schedule from enter on; none of its methods here lowers this again.
    SetWaiting(2);
}

void MotionCommandClip::OnUpdate(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnUpdate(parameter);
    if (!layer_) return;  // no motion loaded: a restart request stays for a later clip
    // Uses the same 10000 ticks to a unit as the length in MotionClip::OnEnter: 25000 elapsed
    // ticks set the layer to 2.5.
    layer_->SetTime(static_cast<float>(GetElapsed()) / 10000.0f);
    MotionActor* command = schedule_->GetMotionActor();
    if (command && command->restartRequest) {
        // The request is cleared as it is taken, so one request gives one restart.
        command->restartRequest = false;
        layer_->Restart();
    }
}

void MotionCommandClip::OnRelease(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnRelease(parameter);
    // Both pointers are borrowed from the scheduler, so they are dropped here and not deleted.
    layer_ = nullptr;
    schedule_ = nullptr;
}

// ---- MotionEndBlendClip

void MotionEndBlendClip::OnUpdate(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnUpdate(parameter);
    // The record names its target by clip index. A missing clip or one of another type gives null
    // from the cast, and the update does nothing.
    auto* target = dynamic_cast<MotionClip*>(parameter.GetClip(Sched::ReadS16(record_ + 16)));
    if (!target) return;
    MotionClip::IMccObject* schedule = target->GetScheduleObject();
    // The request is repeated on each update for as long as the target is in state 1, the state a
    // motion clip takes when its start is announced.
    if (schedule->GetState() == 1) schedule->RequestAllLayersByCommand(0, 1, true, -1);
}

}  // namespace Varn::Kiva::Engine::Cut::Plugins
