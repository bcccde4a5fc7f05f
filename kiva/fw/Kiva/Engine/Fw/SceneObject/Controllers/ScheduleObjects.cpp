#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleObjects.h>

#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>

namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers {

namespace S = ::Varn::Kiva::Engine::Cut::Scheduler;

template <class Interface>
ScheduleObject<Interface>::ScheduleObject(Scheduler* scheduler, S::VirtualActor* actor, std::int32_t frames)
    : scheduler_(scheduler), actor_(actor), length_(frames * kScheduleTicksPerFrame) {}

template <class Interface>
ScheduleObject<Interface>::~ScheduleObject() {
    delete scheduler_;
}

template <class Interface>
void ScheduleObject<Interface>::SetStartOffset(const std::int32_t* ticks) {
    startOffset_ = *ticks;
    scheduler_->SetTimerTime(startOffset_);
}

template <class Interface>
void ScheduleObject<Interface>::GetCurrentTime(std::int32_t* out) const {
    *out = static_cast<std::int32_t>(scheduler_->GetTimerTime());
}

template <class Interface>
std::int32_t ScheduleObject<Interface>::GetEffectiveLength() const {
    return endOverride_ != 0 && endOverride_ < length_ ? endOverride_ : length_;
}

template <class Interface>
void ScheduleObject<Interface>::SetState(std::uint32_t state) {
    if (state == state_) return;
    switch (state) {
    case 0:
        scheduler_->SetStatus(S::kReady);
        scheduler_->ApplyStatus();
        scheduler_->SetTimerTime(0);
        plays_ = 0;
        break;
    case 1:
        if (state_ == 3) SetState(0);
        if (state_ == 0) {
            scheduler_->SetStatus(S::kReady);
            scheduler_->ApplyStatus();
            scheduler_->SetTimerTime(startOffset_);
        }
        scheduler_->SetStatus(S::kPlaying);
        scheduler_->ApplyStatus();
        break;
    case 2:
        scheduler_->SetStatus(S::kPaused);
        scheduler_->ApplyStatus();
        break;
    case 3:
        scheduler_->SetStatus(S::kEnded);
        scheduler_->ApplyStatus();
        break;
    default:
        return;
    }
    state_ = state;
}

template <class Interface>
void ScheduleObject<Interface>::Advance(float frames) {
    scheduler_->SetSpeed(speed_ * frames);
    const std::int64_t elapsed = static_cast<std::int64_t>(static_cast<double>(scheduler_->GetEffectiveSpeed()) *
                                                           S::GetTicksPerFrame());
    const std::int64_t current = scheduler_->GetTimerTime();
    const std::int32_t length = GetEffectiveLength();
    scheduler_->Execute();
    if (current + elapsed < length) return;
    if (loop_ && length > 0) {
        // One step may pass the end several times; it lands where whole lengths leave it.
        const std::int64_t into = (current + elapsed - length) % length;
        scheduler_->SetTimerTime(into + startOffset_);
        ++plays_;
        return;
    }
    // A zero-length loop would never leave its end: it ends like a non-looping schedule.
    plays_ = 1;
    SetState(3);
}

template class ScheduleObject<::Varn::Kiva::Engine::Common::ISceneObject::IMccObject>;
template class ScheduleObject<::Varn::Kiva::Engine::Common::ISceneObject::IAccObject>;

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers
