/*
 * Gives clips their view of the running schedule and the base of their life cycle. ClipParameter
 * forwards to the scheduler, its binary or its tracks, and falls back to null, zero, an empty
 * string or speed 1 when these are absent. OnEnter resets a clip's run state, and OnUpdate then
 * advances its time once per call from the shared ticks per frame and the scheduler's speed. A
 * derived class that overrides OnEnter has to call the base before it uses the holder or the
 * elapsed time.
 */
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Cut/Scheduler/TrackContainer.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <atomic>
#include <cstdio>
#include <limits>

namespace Varn::Kiva::Engine::Cut::Scheduler {

namespace {
std::atomic<std::int32_t> gTicksPerFrame{10010};
}

// Relaxed order is enough because the value stands alone and no other data is published through
// it.
std::int32_t GetTicksPerFrame() { return gTicksPerFrame.load(std::memory_order_relaxed); }

void SetTicksPerFrame(std::int32_t ticks) {
    // Zero and negative values are ignored, which keeps the division in GetFrameRate valid.
    if (ticks > 0) gTicksPerFrame.store(ticks, std::memory_order_relaxed);
}

IScheduleActor* ClipParameter::GetActor(std::int32_t index) const {
    return scheduler_ ? scheduler_->GetActor(index) : nullptr;
}
IScheduleActor* ClipParameter::FindAddressableActor(std::uint32_t id) const {
    return scheduler_ ? scheduler_->FindAddressableActor(id) : nullptr;
}
ClipBase* ClipParameter::GetClip(std::int32_t clipIndex) const {
    return scheduler_ ? scheduler_->GetClip(clipIndex) : nullptr;
}
std::uint32_t ClipParameter::GetClipGid(std::int32_t clipIndex) const {
    const ScheduleBinary* binary = scheduler_ ? scheduler_->GetBinary() : nullptr;
    return binary ? binary->ClipGid(clipIndex) : 0;
}
const char* ClipParameter::GetActorTypeName(std::uint32_t typeIndex) const {
    return TypeEntry{scheduler_ ? scheduler_->GetBinary() : nullptr, typeIndex, true}.Name();
}
const char* ClipParameter::GetClipTypeName(std::uint32_t typeIndex) const {
    return TypeEntry{scheduler_ ? scheduler_->GetBinary() : nullptr, typeIndex, false}.Name();
}
std::int32_t ClipParameter::GetTicksPerFrame() const {
    return ::Varn::Kiva::Engine::Cut::Scheduler::GetTicksPerFrame();
}
// Integer division drops the fraction: the default 10010 gives 29, while 10000 gives 30.
std::int32_t ClipParameter::GetFrameRate() const { return 300000 / GetTicksPerFrame(); }
float ClipParameter::GetEffectiveSpeed() const { return scheduler_ ? scheduler_->GetEffectiveSpeed() : 1.0f; }
std::uint8_t ClipParameter::GetStatus() const { return scheduler_ ? scheduler_->GetStatus() : 0; }
ResourceReference* ClipParameter::GetResourceReference() const {
    return scheduler_ ? scheduler_->GetResourceReference() : nullptr;
}
ActorFactory* ClipParameter::GetActorFactory() const { return scheduler_ ? scheduler_->GetActorFactory() : nullptr; }
RegistClassFactory<IClip>* ClipParameter::GetClipFactory() const {
    return scheduler_ ? scheduler_->GetClipFactory() : nullptr;
}
const std::uint8_t* ClipParameter::GetCurveEntry(std::int32_t index) const {
    const ScheduleBinary* binary = scheduler_ ? scheduler_->GetBinary() : nullptr;
    return binary ? binary->IndexEntry(binary->Layout().curves, index) : nullptr;
}
const std::uint8_t* ClipParameter::GetLightEntry(std::int32_t light, int which) const {
    const ScheduleBinary* binary = scheduler_ ? scheduler_->GetBinary() : nullptr;
    // Each light owns two neighbouring index entries, so light 5 with which 1 reads entry 11. The
    // upper bound keeps 2 * light + which within 32 signed bits: 2 * 0x3FFFFFFF + 1 is 0x7FFFFFFF.
    if (!binary || light < 0 || light > 0x3FFFFFFF || which < 0 || which > 1) return nullptr;
    return binary->IndexEntry(binary->Layout().lights, 2 * light + which);
}
const std::uint8_t* ClipParameter::GetTrackProperty(std::int32_t track, std::int16_t kind) const {
    const TrackContainer* tracks = scheduler_ ? scheduler_->GetTracks() : nullptr;
    return tracks ? tracks->Property(track, kind) : nullptr;
}
void ClipParameter::SelectTrack(std::int32_t track) {
    if (TrackContainer* tracks = scheduler_ ? scheduler_->GetTracks() : nullptr) tracks->Select(track);
}
void ClipParameter::DisableTrackChildren(std::int32_t track) {
    if (TrackContainer* tracks = scheduler_ ? scheduler_->GetTracks() : nullptr) tracks->DisableChildren(track);
}
const char* ClipParameter::GetString(std::int32_t index) const {
    const ScheduleBinary* binary = scheduler_ ? scheduler_->GetBinary() : nullptr;
    const char* text = binary ? binary->String(index) : nullptr;
    return text ? text : "";
}
void ClipParameter::RequestStop() {
    if (scheduler_) scheduler_->RequestStop();
}
void ClipParameter::RequestSkip() {
    if (scheduler_) scheduler_->RequestSkip();
}
void ClipParameter::RequestStopAtBlock(const char* name) {
    if (scheduler_) scheduler_->RequestStopAtBlock(name);
}
ScheduleRegister* ClipParameter::GetRegister() const { return scheduler_ ? &scheduler_->GetRegister() : nullptr; }

// Never returns null, so callers can compare the name or look it up directly; an unknown type
// yields an empty string.
const char* TypeEntry::Name() const {
    if (!binary) return "";
    const char* name = actor ? binary->ActorTypeName(index) : binary->ClipTypeName(index);
    return name ? name : "";
}

std::uint8_t TypeEntry::Version() const {
    if (!binary) return 0;
    return actor ? binary->ActorTypeVersion(index) : binary->ClipTypeVersion(index);
}

// These getters read the record without a null check; CreateClip refuses a null record before it
// constructs a clip.
std::int32_t ClipBase::GetStartTime() const { return ReadS32(record_ + 4); }
std::int16_t ClipBase::GetClipIndex() const { return ReadS16(record_ + 12); }
std::int16_t ClipBase::GetTrackIndex() const { return ReadS16(record_ + 8); }

void ClipBase::OnEnter(ClipParameter& parameter) {
    const Scheduler* scheduler = parameter.GetScheduler();
    const ClipListenerHolderContainer* holders = scheduler ? scheduler->GetClipListenerHolders() : nullptr;
    holder_ = holders ? holders->Find(type_.Name()) : nullptr;
    forceEnd_ = false;
    state_ = 1;
    waiting_ = 0;
    // A clip entered late starts at its lateness instead of zero, so it stays in step with the
    // schedule.
    elapsed_ = parameter.GetLateness();
    value_ = 0xFFFF;
    delta_ = 0;
    owner_ = parameter.GetScheduler();
}

void ClipBase::OnUpdate(ClipParameter& parameter) {
    delta_ = 0;
    // With a lateness of 3000, 10010 ticks and speed 1, elapsed_ is 3000 after the first update,
    // 13010 after the second and 23020 after the third.
    if (state_ == 1) {
        state_ = 2;  // the entering frame does not advance
        return;
    }
    const float speed = parameter.GetScheduler() ? parameter.GetScheduler()->GetEffectiveSpeed() : 1.0f;
    // The cast drops the fraction: 10010 ticks at speed 0.25 give 2502, not 2502.5. A negative
    // speed gives a negative delta and moves the time back.
    delta_ = static_cast<std::int64_t>(static_cast<double>(GetTicksPerFrame()) * speed);
    // Near the 64-bit limit the elapsed time stays where it is rather than overflowing, while
    // delta_ keeps the step just computed.
    if (delta_ > 0 && elapsed_ > std::numeric_limits<std::int64_t>::max() - delta_) return;
    elapsed_ += delta_;
}

// Demands an exact match, so newer data is refused as well as older. A derived OnEnter must call
// this after ClipBase::OnEnter, which clears forceEnd_ and would otherwise undo the refusal.
bool ClipBase::CheckDataVersion(std::uint8_t expected) {
    const std::uint8_t version = type_.Version();
    if (version == expected) return true;
    char line[256];
    std::snprintf(line, sizeof line, "[ERROR]バイナリのリビジョンが違います。bin:%d != rev:%d | clip=%s", version,
                  expected, type_.Name());
    EngineLog(line, 3);
    forceEnd_ = true;
    return false;
}

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
