// Motion ("mcb") and action ("acb") schedules: light forms of the full schedule that run on the
// same runtime. A motion schedule's actor 0 is its motion command record and actors 1..n its
// layers (layer i is track i of the loaded motion); an action schedule's actor 0 is its action
// record. A light schedule never leaves its block. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IActor;
class IMotionLayerController;
}  // namespace Varn::Kiva::Engine::Common::ISceneObject

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;
class ICutResourceListener;

// The engine controller driving a light schedule; it answers where the schedule's
// resources are looked up first.
class IActionScheduleHandler;

class ILightScheduleOwner {
public:
    virtual ICutResourceListener* GetResourceTarget() = 0;
    // The cutscene actor the schedule plays on, when a clip runs it (null otherwise).
    virtual Sched::IScheduleActor* GetOwnerActor() { return nullptr; }
    virtual ~ILightScheduleOwner() = default;
};

struct MotionActorRecord {
    static constexpr std::size_t kRecordLength = 13;  // through the flag byte at 12
    // An extension block at 20 is announced by bit 7 of byte 12.
    static bool Fits(const std::uint8_t* record, std::size_t length) { return !(record[12] & 0x80) || length >= 20; }
};
struct LayerActorRecord {
    static constexpr std::size_t kRecordLength = 8;  // through the count bytes at 6 and 7
};
struct ActionActorRecord {
    static constexpr std::size_t kRecordLength = 5;  // through the flag byte at 4
};

// One motion command entry {mode, blend (bit 7: none when forced), id}.
struct MotionCommand {
    std::uint8_t mode = 3;
    std::uint8_t blend = 6;
    std::int16_t id = 0;
};

class MotionActor final : public Sched::BaseActorImpl<MotionActorRecord> {
public:
    using BaseActorImpl::BaseActorImpl;
    std::int32_t GetMotionId() const { return Sched::ReadS32(record_ + 4); }
    std::uint8_t GetLayerCount() const { return record_[8]; }
    bool HasExtension() const { return (record_[12] & 0x80) != 0; }
    std::uint8_t GetCommandValue() const { return record_[9]; }
    ILightScheduleOwner* GetOwner() const { return owner_; }
    void SetOwner(ILightScheduleOwner* owner) { owner_ = owner; }
    ICutResourceListener* GetTarget() const { return owner_ ? owner_->GetResourceTarget() : nullptr; }
    // Raised by the owner, consumed by the motion command clip.
    bool restartRequest = false;

private:
    ILightScheduleOwner* owner_ = nullptr;
};

class LayerActor final : public Sched::BaseActorImpl<LayerActorRecord> {
public:
    LayerActor(const std::uint8_t* record, Sched::ResourceReference* reference, const Sched::TypeEntry& type);
    std::uint8_t DataVersion() const { return type_.Version(); }
    // Entries the record holds: the stored count, bounded by the record's own length.
    std::uint32_t GetCommandCount() const;
    MotionCommand GetCommand(std::uint32_t index) const;
    bool GetTrackEnableBit() const;
    bool GetLayerEnableBit() const { return (record_[6] & 0x40) != 0; }

    std::uint8_t layerIndex = 255;
    std::int32_t mode = 0;
    std::uint8_t blendFrames = 0;
    std::uint8_t requestFlag = 0;
    // The blend frames scale by this when the request is blended.
    float blendRate = 1.0f;
    bool layerEnable = true;
    float weight = 1.0f;

private:
    std::size_t EntriesOffset() const { return DataVersion() == 0 ? 8 : 12; }
};

class ActionActor final : public Sched::BaseActorImpl<ActionActorRecord> {
public:
    using BaseActorImpl::BaseActorImpl;
    bool GetFlag() const { return (record_[4] & 0x40) != 0; }
    ILightScheduleOwner* GetOwner() const { return owner_; }
    void SetOwner(ILightScheduleOwner* owner) { owner_ = owner; }
    ICutResourceListener* GetTarget() const { return owner_ ? owner_->GetResourceTarget() : nullptr; }

private:
    ILightScheduleOwner* owner_ = nullptr;
};

class MccScheduler final : public Sched::Scheduler {
public:
    using IActor = ::Varn::Kiva::Engine::Common::ISceneObject::IActor;
    using IMotionLayerController = ::Varn::Kiva::Engine::Common::ISceneObject::IMotionLayerController;
    MccScheduler(const Sched::ScheduleBinary* binary, Sched::ActorFactory* actors,
                 Sched::RegistClassFactory<Sched::IClip>* clips)
        : Sched::Scheduler(binary, Sched::kMotionSchedule, actors, clips) {}

    bool IsBlockEnd(std::uint16_t block) override { return LightBlockEnd(block); }
    void SetTimeBase(std::int64_t) override { LightTimeBase(); }
    void AddWaitingClip(Sched::ClipBase* clip) override { EndWaitingClipNow(clip); }

    MotionActor* GetMotionActor() const;
    LayerActor* GetLayerActor(std::uint32_t layer) const;
    // Layers that exist: the record's count bounded by the layer actors present.
    std::uint32_t GetLayerActorCount() const;

    bool CreateMotion(IActor* actor);
    bool ReleaseMotion(IActor* actor);
    std::int32_t GetMotionIndex() const { return motionIndex_; }
    IMotionLayerController* GetLayerController() const { return layer_; }
    void ApplyLayerMask(const std::uint8_t* mask);
    // Layer enables from a track property: s16 layer count at 2 (it must equal the motion
    // record's), then one u16 per layer every 4 bytes from 6 (non-zero: enabled). Only the
    // layer actors change. A property whose entries run past `room` bytes changes nothing.
    void ApplyTrackLayerEnables(const std::uint8_t* property, std::size_t room = SIZE_MAX);
    std::uint32_t GetLayerCount() const;
    // The first of layer 0's entries with this id; the default when none and useDefault.
    bool FindMotionCommand(std::int16_t id, bool useDefault, MotionCommand* out) const;

    void SetAllTrackWeights(float weight);
    void SetAllLayerRequests(std::uint8_t blendFrames, std::int32_t mode, std::uint8_t flag);
    void SetTrackWeight(std::uint32_t track, float weight);
    void SetLayerRequest(std::uint32_t layer, std::uint8_t blendFrames, std::int32_t mode, std::uint8_t flag);
    void RequestAllLayersByCommand(std::int16_t id, std::uint8_t flag, bool force, std::int32_t maximumBlend);
    void RequestLayerByCommand(std::uint32_t layer, std::int16_t id, std::uint8_t flag);
    float GetTrackResultWeight(std::uint32_t track) const;
    std::uint8_t GetLayerBlendFrames(std::uint32_t layer) const;
    void SetTrackBlendWeight(std::uint32_t track, float weight);
    void SetAllTrackBlendWeights(float weight);
    void SetTrackEnable(std::uint32_t track, bool on);
    std::uint32_t ApplyLayerEnables();
    void SetMotionSpeed(float speed);

private:
    std::int32_t motionIndex_ = -1;
    IMotionLayerController* layer_ = nullptr;
};

class AccScheduler final : public Sched::Scheduler {
public:
    AccScheduler(const Sched::ScheduleBinary* binary, Sched::ActorFactory* actors,
                 Sched::RegistClassFactory<Sched::IClip>* clips)
        : Sched::Scheduler(binary, Sched::kActionSchedule, actors, clips) {}
    bool IsBlockEnd(std::uint16_t block) override { return LightBlockEnd(block); }
    void SetTimeBase(std::int64_t) override { LightTimeBase(); }
    // The length of block 0, or 0 without one.
    std::int32_t GetActionLength() const;
    ActionActor* GetActionActor() const;
    // Who hears the action clips' notifications (not owned; null: nobody). Set by the engine
    // actor that runs the schedule.
    void SetHandler(IActionScheduleHandler* handler) { handler_ = handler; }
    IActionScheduleHandler* GetHandler() const { return handler_; }

private:
    IActionScheduleHandler* handler_ = nullptr;
};

// Builders over a light schedule node; Create answers the scheduler or null.
class MccSchedulerFactory final : public Sched::SchedulerFactory {
public:
    using SchedulerFactory::SchedulerFactory;
    MccScheduler* CreateMccScheduler() { return static_cast<MccScheduler*>(Create()); }

protected:
    Sched::Scheduler* NewScheduler() override { return new MccScheduler(binary_, &actors_, &clips_); }
};

class AccSchedulerFactory final : public Sched::SchedulerFactory {
public:
    using SchedulerFactory::SchedulerFactory;
    AccScheduler* CreateAccScheduler() { return static_cast<AccScheduler*>(Create()); }

protected:
    Sched::Scheduler* NewScheduler() override { return new AccScheduler(binary_, &actors_, &clips_); }
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
