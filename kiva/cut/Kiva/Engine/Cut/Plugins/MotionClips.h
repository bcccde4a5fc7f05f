// Clips that play a motion schedule (MotionClip) or an action schedule (ActionClip) on their
// actor for the life of the clip: each builds its own nested light scheduler from a resource
// the resource listener finds, runs it on the parent's frames at the parent's speed times its
// own, repeats it a fixed or random number of passes and holds the parent until the passes
// are done. Each clip is also an engine schedule object (its view), so the actor's schedule
// listeners hear its start, end, waits and data. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IScheduleController.h>
#include <Kiva/Engine/Cut/Plugins/LightSchedulers.h>
#include <Kiva/Engine/Cut/Plugins/ScheduleObjectViews.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {
template <class T>
class RegistClassFactory;
}

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

// For registries of their own (tests, fuzzing); the game's come from the framework's tables.
void RegistMotionClips(Sched::RegistClassFactory<Sched::IClip>& clips);

// The motion parameter a motion clip hands out is the engine controllers' (a layer above the
// cutscene engine), so the framework installs its maker at start-up. Without one a clip's
// GetParameter answers null. The clip deletes what the maker made.
using MccParameterMaker = ::Varn::Kiva::Engine::Common::ISceneObject::IMccParameter* (*)(Sched::Scheduler* schedule);
void SetMccParameterMaker(MccParameterMaker maker);  // null removes it

// s32 resource id at 16; flags at 20 (bit 2 show with attached objects, bit 3 look up by
// alias, bit 5 cancel layer blends, bit 6 never hold the parent, bit 7 loop); s8 passes at 21
// (negative: unbounded); s8 random extra passes at 22; end time at 24; start offset at 28;
// pass length at 32 (ticks); u16 speed percent at 36; u32 readiness value at 40 (data
// version 2 on). The action record is the same without the readiness value.
struct MotionClipRecord {
    static constexpr std::size_t kRecordLength = 44;
};
struct ActionClipRecord {
    static constexpr std::size_t kRecordLength = 40;
};

class MotionClip : public Sched::BaseClipImpl<MotionClipRecord> {
public:
    using IMccObject = ::Varn::Kiva::Engine::Common::ISceneObject::IMccObject;
    using IMccParameter = ::Varn::Kiva::Engine::Common::ISceneObject::IMccParameter;

    MotionClip(const std::uint8_t* record, const Sched::TypeEntry& type) : BaseClipImpl(record, type), view_(*this) {}
    ~MotionClip() override;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
    void OnRelease(Sched::ClipParameter& parameter) override;
    std::int32_t GetEndTime() const override { return Sched::ReadS32(record_ + 24); }
    bool IsScheduleClip() const override { return true; }
    bool NeedsPlayback() const override { return false; }
    // True when the nested schedule's resource node has the 16-byte name `key`.
    bool EndsFor(const void* key, Sched::ClipParameter& parameter) override;
    Sched::Scheduler* GetNestedScheduler() const override { return nested_; }
    void PassValue(std::int32_t ticks) override;

    // The actor the nested schedule plays on (set at enter), or null.
    Sched::IScheduleActor* GetScheduleOwner() const;
    IMccObject* GetScheduleObject() { return &view_; }

private:
    class View final : public MccObjectForwarding<IMccObject>, public ILightScheduleOwner {
    public:
        explicit View(MotionClip& clip) : clip_(clip) {}
        bool IsActive() const override { return true; }
        bool IsValid() const override { return true; }
        void SetStartOffset(const std::int32_t*) override {}
        void GetCurrentTime(std::int32_t* out) const override;
        void GetLength(std::int32_t* out) const override { *out = clip_.length_; }
        void SetEndOverride(const std::int32_t*) override {}
        std::int32_t GetEffectiveLength() const override { return 0; }
        std::uint32_t GetState() const override { return static_cast<std::uint32_t>(clip_.scheduleState_); }
        // The controller ending the schedule (3) ends the clip; other states are ignored.
        void SetState(std::uint32_t state) override;
        void SetLoop(bool) override {}
        bool IsLoop() const override;
        std::int32_t GetPlays() const override { return clip_.counter_; }
        void Advance(float) override {}
        void AdvanceSecond(float) override {}
        float GetSpeed() const override { return clip_.speed_; }
        void SetSpeed(float) override {}
        bool IsMotion() const override { return true; }
        std::int32_t GetScheduleKind() const override { return 1; }
        std::int32_t GetResourceIndex() const override { return Sched::ReadS32(clip_.record_ + 16); }
        std::uint8_t GetLevel() const override { return 0; }
        void SetLevel(std::uint8_t) override {}
        IMccParameter* GetParameter() override { return clip_.parameter_; }
        // ILightScheduleOwner: the nested schedule's resources and actor are the clip's.
        ICutResourceListener* GetResourceTarget() override;
        Sched::IScheduleActor* GetOwnerActor() override { return clip_.actor_; }

    protected:
        Sched::Scheduler* ViewedScheduler() const override { return clip_.nested_; }

    private:
        MotionClip& clip_;
    };

    void DropNested();
    void DropParameter();
    bool Loops() const { return (record_[20] & 0x80) != 0; }
    void NotifyEnd(std::int32_t flag);

    View view_;
    MccScheduler* nested_ = nullptr;  // owned; kept after release until the next enter
    IMccParameter* parameter_ = nullptr;  // owned
    Sched::Scheduler* parent_ = nullptr;
    Sched::IScheduleActor* actor_ = nullptr;
    std::int32_t target_ = 0;         // passes to run; -1 unbounded
    std::int32_t scheduleState_ = 0;  // 0 none, 1 started, 3 ended
    std::int32_t counter_ = 0;
    float speed_ = 1.0f;
    std::int32_t length_ = 0;  // the motion's length in ticks
};

class ActionClip : public Sched::BaseClipImpl<ActionClipRecord> {
public:
    using IAccObject = ::Varn::Kiva::Engine::Common::ISceneObject::IAccObject;

    ActionClip(const std::uint8_t* record, const Sched::TypeEntry& type) : BaseClipImpl(record, type), view_(*this) {}
    ~ActionClip() override;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
    void OnRelease(Sched::ClipParameter& parameter) override;
    std::int32_t GetEndTime() const override { return Sched::ReadS32(record_ + 24); }
    bool IsScheduleClip() const override { return true; }
    bool NeedsPlayback() const override { return false; }
    bool EndsFor(const void* key, Sched::ClipParameter& parameter) override;
    Sched::Scheduler* GetNestedScheduler() const override { return nested_; }
    void PassValue(std::int32_t ticks) override;

    // The action actor's data (its record + 8), or null.
    const std::uint8_t* GetActionData() const;
    // Each to the schedule listener's action handler and then to the actor's schedule
    // listeners; nothing without a schedule listener or nested schedule.
    void NotifyStart();
    void NotifyEnd(std::int32_t flag);
    void NotifyWaitBegin();
    void NotifyWaitEnd();
    void NotifyData(std::intptr_t value);
    IAccObject* GetScheduleObject() { return &view_; }

private:
    class View final : public AccObjectForwarding<IAccObject>, public ILightScheduleOwner {
    public:
        explicit View(ActionClip& clip) : clip_(clip) {}
        bool IsActive() const override { return true; }
        bool IsValid() const override { return true; }
        void SetStartOffset(const std::int32_t*) override {}
        void GetCurrentTime(std::int32_t* out) const override;
        void GetLength(std::int32_t* out) const override { *out = clip_.length_; }
        void SetEndOverride(const std::int32_t*) override {}
        std::int32_t GetEffectiveLength() const override { return 0; }
        std::uint32_t GetState() const override { return static_cast<std::uint32_t>(clip_.scheduleState_); }
        void SetState(std::uint32_t state) override;
        void SetLoop(bool) override {}
        bool IsLoop() const override { return clip_.Loops(); }
        std::int32_t GetPlays() const override { return clip_.counter_; }
        void Advance(float) override {}
        void AdvanceSecond(float) override {}
        float GetSpeed() const override { return clip_.speed_; }
        void SetSpeed(float) override {}
        bool IsMotion() const override { return false; }
        std::int32_t GetScheduleKind() const override { return 2; }
        std::int32_t GetResourceIndex() const override { return Sched::ReadS32(clip_.record_ + 16); }
        ::Varn::Kiva::Engine::Common::ISceneObject::IActor* GetTargetActor() override;
        IScheduleActor* GetOwnerActor() override { return clip_.actor_; }
        ICutResourceListener* GetResourceTarget() override;

    protected:
        Sched::Scheduler* ViewedScheduler() const override { return clip_.nested_; }

    private:
        ActionClip& clip_;
    };

    void DropNested();
    bool Loops() const { return (record_[20] & 0x80) != 0; }
    bool NestedWaits() const;
    std::int32_t ScaledTime();

    View view_;
    AccScheduler* nested_ = nullptr;  // owned
    Sched::IScheduleActor* actor_ = nullptr;
    bool started_ = false;
    std::int32_t target_ = 0;
    std::int32_t scheduleState_ = 0;
    std::int32_t counter_ = 0;
    float speed_ = 1.0f;
    bool held_ = false;  // the nested schedule had waiting clips at the last update
    std::int32_t length_ = 0;
};

// In a motion schedule: drives the loaded motion layer's time from the clip's elapsed ticks
// (frames at 10,000 ticks) every update and passes on the motion actor's restart request.
// Holds its schedule (wait 2) from enter.
struct MotionCommandClipRecord {
    static constexpr std::size_t kRecordLength = 16;
};

class MotionCommandClip : public Sched::BaseClipImpl<MotionCommandClipRecord> {
public:
    using IMotionLayerController = ::Varn::Kiva::Engine::Common::ISceneObject::IMotionLayerController;
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnRelease(Sched::ClipParameter& parameter) override;
    bool NeedsPlayback() const override { return false; }

private:
    IMotionLayerController* layer_ = nullptr;  // the schedule's, while entered
    MccScheduler* schedule_ = nullptr;
};

// At each update: when the motion clip of the s16 clip index at 16 has announced its start
// (schedule state 1), asks its motion schedule to blend every layer to the default command.
// Another clip at that index, or none, is left alone.
struct MotionEndBlendClipRecord {
    static constexpr std::size_t kRecordLength = 20;
};

class MotionEndBlendClip : public Sched::BaseClipImpl<MotionEndBlendClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnUpdate(Sched::ClipParameter& parameter) override;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
