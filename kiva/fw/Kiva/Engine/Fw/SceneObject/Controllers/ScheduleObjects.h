// The schedule objects a schedule controller owns: MccObject (motion schedule) and AccObject
// (action schedule) over one light scheduler each. Times are ticks; lengths count 10,000
// ticks a frame. A looping schedule whose effective length is 0 or less ends as a
// non-looping one does. The thread that updates the scene.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IScheduleController.h>
#include <Kiva/Engine/Cut/Plugins/ScheduleObjectViews.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectMemory.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {
class Scheduler;
class VirtualActor;
}  // namespace Varn::Kiva::Engine::Cut::Scheduler
namespace Varn::Kiva::Engine::Cut::Plugins {
class MccScheduler;
}
namespace Varn::Kiva::Engine::Common::ISceneObject {
class IMotionController;
}

namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers {

inline constexpr std::int32_t kScheduleTicksPerFrame = 10000;

template <class Interface>
class ScheduleObject : public Interface, public SceneObjectMemoryObject {
public:
    using Scheduler = ::Varn::Kiva::Engine::Cut::Scheduler::Scheduler;
    // Takes the scheduler (deleted with the object); frames is the schedule's frame count.
    ScheduleObject(Scheduler* scheduler, ::Varn::Kiva::Engine::Cut::Scheduler::VirtualActor* actor,
                   std::int32_t frames);
    ~ScheduleObject() override;

    bool IsActive() const override { return false; }
    std::int32_t GetResourceIndex() const override { return -1; }
    bool IsValid() const override { return true; }
    void SetStartOffset(const std::int32_t* ticks) override;
    void GetCurrentTime(std::int32_t* out) const override;
    void GetLength(std::int32_t* out) const override { *out = length_; }
    void SetEndOverride(const std::int32_t* ticks) override { endOverride_ = *ticks; }
    std::int32_t GetEffectiveLength() const override;
    std::uint32_t GetState() const override { return state_; }
    void SetState(std::uint32_t state) override;
    void SetLoop(bool loop) override { loop_ = loop; }
    bool IsLoop() const override { return loop_; }
    std::int32_t GetPlays() const override { return plays_; }
    void Advance(float frames) override;
    void AdvanceSecond(float) override {}
    float GetSpeed() const override { return speed_; }
    void SetSpeed(float speed) override { speed_ = speed; }

    Scheduler* GetScheduler() const { return scheduler_; }
    ::Varn::Kiva::Engine::Cut::Scheduler::VirtualActor* GetActor() const { return actor_; }
    // Where the observer is read when a schedule starts, loops or ends (the controller's slot;
    // null: nobody is told).
    void SetObserverSlot(::Varn::Kiva::Engine::Common::ISceneObject::IScheduleObserver* const* slot) {
        observer_ = slot;
    }

protected:
    Scheduler* ViewedScheduler() const override { return scheduler_; }
    // A motion schedule plays and stops its motion layer on the actor's model.
    virtual void PlayMotion() {}
    virtual void StopMotion() {}
    virtual bool TellsStart() const { return false; }
    ::Varn::Kiva::Engine::Common::ISceneObject::IScheduleObserver* Observer() const {
        return observer_ ? *observer_ : nullptr;
    }

    Scheduler* scheduler_;
    ::Varn::Kiva::Engine::Cut::Scheduler::VirtualActor* actor_;
    std::uint32_t state_ = 0;
    bool loop_ = false;
    std::int32_t plays_ = 0;
    float speed_ = 1.0f;
    std::int32_t length_;
    std::int32_t endOverride_ = 0;
    std::int32_t startOffset_ = 0;
    ::Varn::Kiva::Engine::Common::ISceneObject::IScheduleObserver* const* observer_ = nullptr;
};

// The data questions of one motion schedule: its tracks are the schedule's layers (track t
// reads block t + 1 for its name). Light schedules carry no loop point. The flags are the
// motion command record's byte 9.
class MccParameter final : public ::Varn::Kiva::Engine::Common::ISceneObject::IMccParameter,
                           public SceneObjectMemoryObject {
public:
    explicit MccParameter(::Varn::Kiva::Engine::Cut::Scheduler::Scheduler* scheduler);
    std::int32_t GetChunkCount() const override;
    std::uint32_t GetTrackCount() const override;
    std::uint8_t GetFlags() const override;
    std::int32_t GetLoopStart() const override { return 0; }
    bool IsTrackEnabled(std::int32_t track) const override;
    std::int32_t HasTrackData(std::int32_t track) const override;
    const std::uint8_t* GetTrackData(std::int32_t track) const override;
    const char* GetTrackName(std::int32_t track) const override;

private:
    ::Varn::Kiva::Engine::Cut::Scheduler::Scheduler* scheduler_;
    ::Varn::Kiva::Engine::Cut::Plugins::MccScheduler* motion_;  // null: not a motion scheduler
};

using MccObjectBase = ::Varn::Kiva::Engine::Cut::Plugins::MccObjectForwarding<
    ::Varn::Kiva::Engine::Common::ISceneObject::IMccObject>;
using AccObjectBase = ::Varn::Kiva::Engine::Cut::Plugins::AccObjectForwarding<
    ::Varn::Kiva::Engine::Common::ISceneObject::IAccObject>;

class MccObject final : public ScheduleObject<MccObjectBase> {
public:
    // Loads the schedule's motion into the bound actor's motion controller (nothing without
    // one: the schedule then plays no layer); the destructor takes the motion out again.
    MccObject(Scheduler* scheduler, ::Varn::Kiva::Engine::Cut::Scheduler::VirtualActor* actor, std::int32_t frames);
    ~MccObject() override;
    bool IsMotion() const override { return true; }
    std::int32_t GetScheduleKind() const override { return 1; }
    std::uint8_t GetLevel() const override { return level_; }
    void SetLevel(std::uint8_t level) override { level_ = level; }
    ::Varn::Kiva::Engine::Common::ISceneObject::IMccParameter* GetParameter() override { return &parameter_; }
    // Added to the level when the motion layer plays: where the owner ranks its schedules.
    void SetBaseLevel(std::uint8_t level) { baseLevel_ = level; }
    std::uint8_t GetBaseLevel() const { return baseLevel_; }
    // The motion layer the scheduler loaded on the actor's model, or -1.
    std::int32_t GetMotionLayer() const;

private:
    void PlayMotion() override;
    void StopMotion() override;
    bool TellsStart() const override { return true; }
    ::Varn::Kiva::Engine::Common::ISceneObject::IMotionController* Motions() const;

    std::uint8_t level_ = 0;
    std::uint8_t baseLevel_ = 0;
    MccParameter parameter_;
};

// An action schedule played on an engine actor: the object owns its schedule's action actor,
// so the action clips reach the actor the schedule runs for through it.
class AccObject final : public ScheduleObject<AccObjectBase>, public ::Varn::Kiva::Engine::Cut::Plugins::ILightScheduleOwner {
public:
    AccObject(Scheduler* scheduler, ::Varn::Kiva::Engine::Cut::Scheduler::VirtualActor* actor, std::int32_t frames);
    bool IsMotion() const override { return false; }
    std::int32_t GetScheduleKind() const override { return 2; }
    // The engine actor the schedule runs for, and the actor as the schedulers see it.
    ::Varn::Kiva::Engine::Common::ISceneObject::IActor* GetTargetActor() override;
    IScheduleActor* GetOwnerActor() override;
    // Its resources are the actor's own, looked up through the actor: no cutscene target.
    ::Varn::Kiva::Engine::Cut::Plugins::ICutResourceListener* GetResourceTarget() override { return nullptr; }
};

extern template class ScheduleObject<MccObjectBase>;
extern template class ScheduleObject<AccObjectBase>;

// The maker the cutscene's motion clips use for their parameter (installed at start-up).
::Varn::Kiva::Engine::Common::ISceneObject::IMccParameter* MakeMccParameter(
    ::Varn::Kiva::Engine::Cut::Scheduler::Scheduler* schedule);

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers
