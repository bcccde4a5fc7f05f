// A schedule run inside another, for the life of a clip (ScheduleClip) or owned by an actor
// that separate clips start, advance and end (ScheduleActor and the sub-schedule clips). The
// nested schedule binary is one of the parent schedule's local resources; its proxy actors
// are bound to parent actors through the record's map and it takes the parent's origin.
// Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Plugins/ScheduleControlClips.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {
template <class T>
class RegistClassFactory;
class ActorFactory;
class ScheduleRegister;
}  // namespace Varn::Kiva::Engine::Cut::Scheduler

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

class IClipListenerHolder;

// For registries of its own (tests); the game's registries get them from the framework's tables.
void RegistNestedScheduleClips(Sched::RegistClassFactory<Sched::IClip>& clips);
void RegistNestedScheduleActors(Sched::ActorFactory& actors);

// s32 local resource index at 16 (negative: none); binding count at 28; one parent actor
// index per proxy from 29 (255: unbound).
struct ScheduleClipRecord {
    static constexpr std::size_t kRecordLength = 29;
    static constexpr std::uint8_t kUnbound = 255;
    static bool Fits(const std::uint8_t* record, std::size_t length);
};

class ScheduleClip : public Sched::BaseClipImpl<ScheduleClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    ~ScheduleClip() override;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnRelease(Sched::ClipParameter& parameter) override;
    const std::uint8_t* GetDataTail() const override { return record_ + ((record_[28] + 31) & ~3); }
    bool IsScheduleClip() const override { return true; }
    Sched::Scheduler* GetNestedScheduler() const override { return nested_; }

private:
    void DropNested();
    Sched::Scheduler* nested_ = nullptr;  // owned
};

// The message a schedule actor's nested schedule receives once at its start: what the parent
// schedule holds for it.
class IScheduleDataTransfer {
public:
    virtual ~IScheduleDataTransfer() = default;
    virtual Sched::ScheduleRegister* GetScheduleRegister() = 0;
    virtual void* GetUserData() = 0;
};

class ScheduleDataTransfer final : public IScheduleDataTransfer {
public:
    ScheduleDataTransfer(Sched::ScheduleRegister* registers, void* userData)
        : registers_(registers), userData_(userData) {}
    Sched::ScheduleRegister* GetScheduleRegister() override { return registers_; }
    void* GetUserData() override { return userData_; }

private:
    Sched::ScheduleRegister* registers_;
    void* userData_;
};

// s32 local resource index at 32 (negative: none); binding count at 36; one parent actor
// index per proxy from 37 (255: unbound).
struct ScheduleActorRecord {
    static constexpr std::size_t kRecordLength = 37;
    static bool Fits(const std::uint8_t* record, std::size_t length);
};

class ScheduleActor : public Sched::BaseActorImpl<ScheduleActorRecord> {
public:
    enum RunState : std::int32_t { kIdle = 0, kRunning = 2, kFinished = 3 };

    using BaseActorImpl::BaseActorImpl;
    ~ScheduleActor() override;

    // Builds the nested schedule and starts it, replacing one started before; the holder's
    // resource listener finds it. The parent's object listeners join the nested object, which
    // then gets one message carrying a ScheduleDataTransfer.
    void StartSchedule(Sched::IClip* start, IClipListenerHolder* holder, Sched::ClipParameter& parameter);
    // One frame of the nested schedule; finished once it has stopped.
    void UpdateSchedule();
    // Clears the nested objects' listeners, resets and deletes the nested schedule.
    void EndSchedule();

    std::int32_t GetRunState() const { return runState_; }
    // Set together with the run state; the game reads it.
    std::int32_t GetStartState() const { return startState_; }
    Sched::Scheduler* GetNestedScheduler() const { return nested_; }
    CutScenePlayer::CutSceneObject* GetNestedObject() const override { return &object_; }

private:
    void DropNested();

    std::int32_t runState_ = kIdle;
    std::int32_t startState_ = kIdle;
    Sched::Scheduler* nested_ = nullptr;  // owned
    Sched::Scheduler* parent_ = nullptr;
    mutable CutScenePlayer::CutSceneObject object_;
};

// The clips over a schedule actor (the clip's own actor). None spans.
class StartSubScheduleClip : public Sched::BaseClipImpl<BaseClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

class ScheduleActorClip : public Sched::BaseClipImpl<BaseClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnRelease(Sched::ClipParameter& parameter) override;
};

class EndSubScheduleClip : public Sched::BaseClipImpl<BaseClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnRelease(Sched::ClipParameter& parameter) override;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
