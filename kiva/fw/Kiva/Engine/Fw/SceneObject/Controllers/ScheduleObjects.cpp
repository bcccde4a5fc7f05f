/*
 * Runs motion and action schedules, each over one scheduler that it owns. SetState moves a
 * schedule between 0 (ready), 1 (playing), 2 (paused) and 3 (ended) and mirrors the state in the
 * scheduler's status; Advance executes one step, then loops or ends the schedule. Motion schedules
 * also start and stop a layer on the actor's motion controller during those changes. MccParameter
 * answers questions about tracks from the same scheduler, which it only borrows.
 */
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleObjects.h>

#include <Kiva/Engine/Common/ISceneObject/IActor.h>
#include <Kiva/Engine/Common/ISceneObject/IMotionController.h>
#include <Kiva/Engine/Cut/Plugins/LightSchedulers.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>

#include <cstring>

namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers {

namespace S = ::Varn::Kiva::Engine::Cut::Scheduler;
namespace P = ::Varn::Kiva::Engine::Cut::Plugins;
namespace IS = ::Varn::Kiva::Engine::Common::ISceneObject;

// The length is a 32-bit product: 30 frames give 300,000 ticks, and frames must not exceed 214,748
// for it to fit.
template <class Interface>
ScheduleObject<Interface>::ScheduleObject(Scheduler* scheduler, S::VirtualActor* actor, std::int32_t frames)
    : scheduler_(scheduler), actor_(actor), length_(frames * kScheduleTicksPerFrame) {}

template <class Interface>
ScheduleObject<Interface>::~ScheduleObject() {
    // Derived destructors and members are finished by now, so they may still use the scheduler
    // while they clean up.
    delete scheduler_;
}

template <class Interface>
void ScheduleObject<Interface>::SetStartOffset(const std::int32_t* ticks) {
    // Moves the timer at once, and is kept for the next start from state 0 and for loop wraps.
    startOffset_ = *ticks;
    scheduler_->SetTimerTime(startOffset_);
}

template <class Interface>
void ScheduleObject<Interface>::GetCurrentTime(std::int32_t* out) const {
    *out = static_cast<std::int32_t>(scheduler_->GetTimerTime());
}

template <class Interface>
std::int32_t ScheduleObject<Interface>::GetEffectiveLength() const {
    // The override can only shorten: with a length of 300,000, an override of 200,000 gives
    // 200,000 and one of 400,000 gives 300,000. Zero means no override.
    return endOverride_ != 0 && endOverride_ < length_ ? endOverride_ : length_;
}

template <class Interface>
void ScheduleObject<Interface>::SetState(std::uint32_t state) {
    // Setting the current state does nothing, so restarting a playing schedule means going through
    // 0 first.
    if (state == state_) return;
    switch (state) {
    case 0:
        StopMotion();
        scheduler_->SetStatus(S::kReady);
        scheduler_->ApplyStatus();
        scheduler_->SetTimerTime(0);
        plays_ = 0;
        break;
    case 1:
        // An ended schedule is first reset, which leaves state_ at 0 and lets the start block
        // below run. Resuming from pause skips both, so the timer keeps its place and no start is
        // reported.
        if (state_ == 3) SetState(0);
        if (state_ == 0) {
            scheduler_->SetStatus(S::kReady);
            scheduler_->ApplyStatus();
            scheduler_->SetTimerTime(startOffset_);
            PlayMotion();
            // state_ is assigned at the end of the method, so an observer asking for the state
            // here still gets 0.
            if (TellsStart() && Observer()) Observer()->OnScheduleStarted(this);
        }
        scheduler_->SetStatus(S::kPlaying);
        scheduler_->ApplyStatus();
        break;
    case 2:
        scheduler_->SetStatus(S::kPaused);
        scheduler_->ApplyStatus();
        break;
    case 3:
        StopMotion();
        scheduler_->SetStatus(S::kEnded);
        scheduler_->ApplyStatus();
        break;
    default:
        // An unknown value leaves both the scheduler and state_ as they were.
        return;
    }
    state_ = state;
}

template <class Interface>
void ScheduleObject<Interface>::Advance(float frames) {
    scheduler_->SetSpeed(speed_ * frames);
    const std::int64_t elapsed = static_cast<std::int64_t>(static_cast<double>(scheduler_->GetEffectiveSpeed()) *
                                                           S::GetTicksPerFrame());
    // Read before Execute, so the end test uses where the step began plus its distance, whatever
    // Execute does to the timer.
    const std::int64_t current = scheduler_->GetTimerTime();
    const std::int32_t length = GetEffectiveLength();
    scheduler_->Execute();
    if (current + elapsed < length) return;
    if (loop_ && length > 0) {
        // One step may pass the end several times; it lands where whole lengths leave it.
        const std::int64_t into = (current + elapsed - length) % length;
        // With a length of 300,000, a step of 620,000 from 290,000 overshoots by 610,000 and lands
        // at 10,000 plus the start offset. Such a step still counts as one play.
        scheduler_->SetTimerTime(into + startOffset_);
        ++plays_;
        if (Observer()) Observer()->OnScheduleLooped(this);
        return;
    }
    // A zero-length loop would never leave its end: it ends like a non-looping schedule.
    plays_ = 1;
    // The observer is told before the state becomes 3 and the motion stops, so the object must
    // survive this call.
    if (Observer()) Observer()->OnScheduleEnded(this);
    SetState(3);
}

MccObject::MccObject(Scheduler* scheduler, S::VirtualActor* actor, std::int32_t frames)
    : ScheduleObject(scheduler, actor, frames), parameter_(scheduler) {
    IS::IActor* bound = actor_ ? actor_->GetIActor() : nullptr;
    auto* motion = dynamic_cast<P::MccScheduler*>(scheduler_);
    if (motion && bound && bound->GetMotionController()) motion->CreateMotion(bound);
}

MccObject::~MccObject() {
    IS::IActor* bound = actor_ ? actor_->GetIActor() : nullptr;
    // Must happen here, because the base destructor deletes the scheduler next. The actor passed
    // is null when none is bound.
    if (auto* motion = dynamic_cast<P::MccScheduler*>(scheduler_)) motion->ReleaseMotion(bound);
}

std::int32_t MccObject::GetMotionLayer() const {
    const auto* motion = dynamic_cast<const P::MccScheduler*>(scheduler_);
    return motion ? motion->GetMotionIndex() : -1;
}

IS::IMotionController* MccObject::Motions() const {
    IS::IActor* actor = actor_ ? actor_->GetIActor() : nullptr;
    return actor ? actor->GetMotionController() : nullptr;
}

void MccObject::PlayMotion() {
    const std::int32_t layer = GetMotionLayer();
    // The sum is cut to 8 bits: level 200 with base level 100 plays at 44.
    if (IS::IMotionController* motions = layer >= 0 ? Motions() : nullptr)
        motions->PlayLayer(layer, std::uint8_t(level_ + baseLevel_));
}

// Runs on entry to state 0 or 3, whether or not the layer was playing.
void MccObject::StopMotion() {
    const std::int32_t layer = GetMotionLayer();
    if (IS::IMotionController* motions = layer >= 0 ? Motions() : nullptr) motions->StopLayer(layer);
}

// The cast is made once. If it fails, the track questions answer 0, false or null, while the chunk
// count still works from the plain scheduler.
MccParameter::MccParameter(S::Scheduler* scheduler)
    : scheduler_(scheduler), motion_(dynamic_cast<P::MccScheduler*>(scheduler)) {}

std::int32_t MccParameter::GetChunkCount() const {
    const S::ScheduleBinary* binary = scheduler_ ? scheduler_->GetBinary() : nullptr;
    const std::uint8_t* block = binary ? binary->Block(0) : nullptr;
    return block ? binary->BlockClipCount(block) : 0;
}

// Keeps the low 8 bits, so 300 layers would read as 44.
std::uint32_t MccParameter::GetTrackCount() const { return motion_ ? (motion_->GetLayerActorCount() & 0xff) : 0; }

std::uint8_t MccParameter::GetFlags() const {
    const P::MotionActor* record = motion_ ? motion_->GetMotionActor() : nullptr;
    return record && record->GetRecord() ? record->GetCommandValue() : 0;
}

bool MccParameter::IsTrackEnabled(std::int32_t track) const {
    // Negative tracks are rejected before the cast, which would turn -1 into 4,294,967,295.
    const P::LayerActor* layer = track >= 0 && motion_ ? motion_->GetLayerActor(std::uint32_t(track)) : nullptr;
    return layer && layer->GetTrackEnableBit();
}

std::int32_t MccParameter::HasTrackData(std::int32_t track) const {
    const P::LayerActor* layer = track >= 0 && motion_ ? motion_->GetLayerActor(std::uint32_t(track)) : nullptr;
    // The answer is the number of commands, not just 0 or 1.
    return layer ? std::int32_t(layer->GetCommandCount()) : 0;
}

const std::uint8_t* MccParameter::GetTrackData(std::int32_t track) const {
    const P::LayerActor* layer = track >= 0 && motion_ ? motion_->GetLayerActor(std::uint32_t(track)) : nullptr;
    return layer && layer->GetCommandCount() > 0 ? layer->GetData() : nullptr;
}

const char* MccParameter::GetTrackName(std::int32_t track) const {
    // An enabled track implies a motion scheduler, so scheduler_ cannot be null below. The limit
    // keeps track + 1 within 16 bits.
    if (!IsTrackEnabled(track) || track >= 0xfffe) return nullptr;
    const char* name = scheduler_->GetBlockName(std::uint16_t(track + 1));
    return name && *name ? name : nullptr;
}

// The caller receives a new object that borrows the schedule, so it must not be queried after the
// schedule is deleted.
IS::IMccParameter* MakeMccParameter(S::Scheduler* schedule) { return new MccParameter(schedule); }

AccObject::AccObject(Scheduler* scheduler, S::VirtualActor* actor, std::int32_t frames)
    : ScheduleObject(scheduler, actor, frames) {
    auto* action = dynamic_cast<P::AccScheduler*>(scheduler_);
    // Gives the action actor its way back to this object; a scheduler of another type, or one
    // without an action actor, gets no link.
    if (P::ActionActor* owned = action ? action->GetActionActor() : nullptr) owned->SetOwner(this);
}

IS::IActor* AccObject::GetTargetActor() { return actor_ ? actor_->GetIActor() : nullptr; }

AccObject::IScheduleActor* AccObject::GetOwnerActor() { return actor_; }

// The template bodies live in this source and the header declares these instances extern, so a
// further interface needs a line in both places.
template class ScheduleObject<MccObjectBase>;
template class ScheduleObject<AccObjectBase>;

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers
