/*
 * Does the work of three small clips mainly on entry, against the resource listener, the engine
 * log and the scheduler. A label may be refused by the listener before it is logged. The stop-skip
 * clip clears a pending request and puts itself into the waiting state, which its own updates must
 * end again.
 */
#include <Kiva/Engine/Cut/Plugins/LabelAndSkipClips.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/ICutResourceListener.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Cut::Plugins {

void RegistLabelAndSkipClips(Sched::RegistClassFactory<Sched::IClip>& clips) {
    clips.Regist("TextLabelClip", &Sched::CreateClip<TextLabelClip>);
    clips.Regist("StopSkipClip", &Sched::CreateClip<StopSkipClip>);
    clips.Regist("SelectSkipClip", &Sched::CreateClip<SelectSkipClip>);
}

std::int32_t TextLabelClip::GetEndTime() const { return Sched::ReadS32(record_ + 16); }

void TextLabelClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    flag_ = 0;
    const std::uint32_t value = Sched::ReadU32(record_ + 52);
    ICutResourceListener* listener = holder_ ? holder_->GetResourceListener() : nullptr;
    // Older data or a zero value skips the question, and the label is logged straight away.
    if (GetType().Version() >= 2 && value != 0 && listener) {
        std::uint32_t word = 0;
        const FixedName none{};
        if (!listener->IsResourceReady(this, parameter.GetActor(GetActorIndex()), none, &word, value)) {
            // A label whose resource is not ready ends here and is not logged.
            SetForceEnd(true);
            return;
        }
    }
    // The text field need not be terminated when it is full.
    char line[64];
    // The prefix takes 15 characters and the text at most 32, so the line fits the buffer with
    // room to spare.
    std::snprintf(line, sizeof line, "[MESSAGE CLIP] %.32s", reinterpret_cast<const char*>(record_ + 20));
    char out[1024];
    std::snprintf(out, sizeof out, "%s\n", line);
    EngineLog(out, 2);
}

void StopSkipClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    counter_ = 0;
    Sched::Scheduler* scheduler = parameter.GetScheduler();
    // Without a pending request the clip does not hold the schedule at all.
    if (scheduler && scheduler->GetStopRequest() != Sched::kNoStop) {
        scheduler->ClearStopRequest();
        SetWaiting(1);
    }
}

void StopSkipClip::OnUpdate(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnUpdate(parameter);
    // Tested before the increment: the first update sees 0 and keeps waiting, the second sees 1
    // and lets go.
    if (counter_ > 0) SetWaiting(0);
    ++counter_;
}

void SelectSkipClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    if (Sched::Scheduler* scheduler = parameter.GetScheduler()) scheduler->SetSkipSelection(record_[16]);
}

}  // namespace Varn::Kiva::Engine::Cut::Plugins
