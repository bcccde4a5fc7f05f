// An actor's own motion ("mcb") and action ("acb") schedules: one schedule object per loaded
// schedule, advanced from the actor's frame task, and the listeners told about the clips of
// those schedules (motion listeners for clips of motion schedules, action listeners for the
// others, common listeners for all). Listeners are not owned. The thread that updates the
// scene.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {
class IClip;
class IScheduleActor;
class ClipIterator;
class Scheduler;
}  // namespace Varn::Kiva::Engine::Cut::Scheduler
namespace Varn::Kiva::Engine::Cut::Plugins {
struct MotionCommand;
}
namespace Varn::Kiva::Engine::Dw::Animation {
class ICurve;
}
namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}

namespace Varn::Kiva::Engine::Common::ISceneObject {

class IActor;
class IScheduleRegister;

class IScheduleClipListener {
public:
    using IClip = ::Varn::Kiva::Engine::Cut::Scheduler::IClip;
    virtual void OnClipEnter(IClip* clip) = 0;
    virtual void OnClipUpdate(IClip* clip, std::int32_t value) = 0;
    virtual void OnClipExit(IClip* clip) = 0;
    virtual void OnClipRelease(IClip* clip) = 0;
    virtual void OnClipEvent(IClip* clip, std::int32_t value) = 0;
    virtual ~IScheduleClipListener() = default;
};

// States: 0 stopped, 1 playing, 2 paused, 3 ended. Times are ticks (300,000 a second).
class IScheduleObject {
public:
    virtual ~IScheduleObject() = default;
    virtual bool IsActive() const = 0;
    virtual bool IsValid() const = 0;
    virtual void SetStartOffset(const std::int32_t* ticks) = 0;
    virtual void GetCurrentTime(std::int32_t* out) const = 0;
    virtual void GetLength(std::int32_t* out) const = 0;
    virtual void SetEndOverride(const std::int32_t* ticks) = 0;  // 0: none
    virtual std::int32_t GetEffectiveLength() const = 0;
    virtual std::uint32_t GetState() const = 0;
    virtual void SetState(std::uint32_t state) = 0;
    virtual void SetLoop(bool loop) = 0;
    virtual bool IsLoop() const = 0;
    virtual std::int32_t GetPlays() const = 0;
    virtual void Advance(float frames) = 0;
    virtual void AdvanceSecond(float frames) = 0;
    virtual float GetSpeed() const = 0;
    virtual void SetSpeed(float speed) = 0;
    virtual bool IsMotion() const = 0;

    // What every view of a running light schedule answers (the controller's objects and the
    // cutscene's motion and action clips alike). Without a scheduler: 0, false, null or an
    // empty name, and setters do nothing.
    virtual std::int32_t GetScheduleKind() const = 0;  // 2 action; anything else is a motion
    virtual std::uint16_t GetNestedSetting() const = 0;
    virtual void SetNestedSetting(std::uint16_t value) = 0;  // reaches its nested schedules too
    virtual IScheduleRegister* GetRegister() = 0;
    virtual void* GetUserData() const = 0;
    virtual void SetUserData(void* data) = 0;
    // Points the iterator at the schedule's clips of that type name (none for an unknown one).
    virtual void InitClipIterator(::Varn::Kiva::Engine::Cut::Scheduler::ClipIterator* iterator,
                                  const char* clipTypeName) = 0;
    // The 16-byte name and the type code of the schedule's resource id.
    virtual char* GetResourceName(char (&out)[16], std::int32_t id) = 0;
    virtual std::uint32_t* GetResourceType(std::uint32_t* out, std::int32_t id) = 0;
    virtual std::int32_t GetResourceIndex() const = 0;  // -1 when the view comes from no record
    virtual char* GetScheduleName(char (&out)[16]) = 0;  // the schedule resource node's name
    virtual void SetClipPlayback(bool on) = 0;
    virtual void SetClipFilter(std::uint16_t filter) = 0;
};

// Told when a schedule starts playing, loops and ends; held by the schedule controller, not
// owned. The thread that updates the scene.
class IScheduleObserver {
public:
    virtual void OnScheduleStarted(IScheduleObject* schedule) = 0;
    virtual void OnScheduleLooped(IScheduleObject* schedule) = 0;
    virtual void OnScheduleEnded(IScheduleObject* schedule) = 0;
    virtual ~IScheduleObserver() = default;
};

// Questions about a motion schedule's data. Track t is the schedule's layer t; a track
// outside the schedule answers false, 0 or null.
class IMccParameter {
public:
    virtual ~IMccParameter() = default;
    virtual std::int32_t GetChunkCount() const = 0;
    virtual std::uint32_t GetTrackCount() const = 0;
    virtual std::uint8_t GetFlags() const = 0;
    virtual std::int32_t GetLoopStart() const = 0;
    virtual bool IsTrackEnabled(std::int32_t track) const = 0;
    virtual std::int32_t HasTrackData(std::int32_t track) const = 0;
    virtual const std::uint8_t* GetTrackData(std::int32_t track) const = 0;
    virtual const char* GetTrackName(std::int32_t track) const = 0;  // null when not enabled
};

class IMccObject : public IScheduleObject {
public:
    using MotionCommand = ::Varn::Kiva::Engine::Cut::Plugins::MotionCommand;
    using ICurve = ::Varn::Kiva::Engine::Dw::Animation::ICurve;
    virtual std::uint8_t GetLevel() const = 0;
    virtual void SetLevel(std::uint8_t level) = 0;
    virtual IMccParameter* GetParameter() = 0;  // null when none is available

    // The motion schedule's layer requests and weights. Layers are the schedule's layer
    // actors, tracks those of its loaded motion; without a loaded motion the track calls do
    // nothing and answer 1.0.
    virtual std::uint8_t GetMotionCommandValue() = 0;
    virtual void SetAllTrackWeights(float weight) = 0;
    virtual void SetAllLayerRequests(std::uint8_t blendFrames, std::int32_t mode, std::uint8_t flag) = 0;
    virtual void SetTrackWeight(std::uint32_t track, float weight) = 0;
    virtual void SetLayerRequest(std::uint32_t layer, std::uint8_t blendFrames, std::int32_t mode,
                                 std::uint8_t flag) = 0;
    virtual void RequestAllLayersByCommand(std::int16_t id, std::uint8_t flag, bool force,
                                           std::int32_t maximumBlend) = 0;
    virtual void RequestLayerByCommand(std::uint32_t layer, std::int16_t id, std::uint8_t flag) = 0;
    virtual float GetTrackResultWeight(std::uint32_t track) = 0;
    virtual std::uint8_t GetLayerBlendFrames(std::uint32_t layer) = 0;
    virtual void SetTrackBlendWeight(std::uint32_t track, float weight) = 0;
    virtual void SetAllTrackBlendWeights(float weight) = 0;
    virtual void SetTrackEnable(std::uint32_t track, bool on) = 0;
    virtual std::uint32_t ApplyLayerEnables() = 0;
    // Layer 0's entry of the id; the default entry when none (false: no layers).
    virtual bool FindMotionCommand(std::int16_t id, MotionCommand* out) = 0;
    virtual bool FindMotionCommandNoDefault(std::int16_t id, MotionCommand* out) = 0;
    // Layer enables from a track property (s16 count at 2, one u16 per layer every 4 bytes
    // from 6); null or a count other than the schedule's layer count changes nothing.
    virtual void ApplyTrackLayerEnables(const std::uint8_t* property) = 0;
    // Facts of the loaded motion's layer: false / null without a loaded motion.
    virtual bool IsMotionLayerFlagA() = 0;
    virtual ICurve* FindMotionLayerItem(const char* nodeName, const char* curveName) = 0;
    virtual bool IsMotionLayerFlagB() = 0;
    virtual char* GetMotionResourceName(char (&out)[16]) = 0;
};

class IAccObject : public IScheduleObject {
public:
    using IScheduleActor = ::Varn::Kiva::Engine::Cut::Scheduler::IScheduleActor;
    // (timer time - held time) in cutscene ticks scaled by 300,000 / 1,000,000.
    virtual std::int32_t* GetScaledTime(std::int32_t* out) = 0;
    virtual IActor* GetTargetActor() = 0;  // the owner's engine actor, or null
    virtual IScheduleActor* GetOwnerActor() = 0;
};

class IScheduleController {
public:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;
    using IClip = ::Varn::Kiva::Engine::Cut::Scheduler::IClip;
    virtual ~IScheduleController() = default;
    // By the node's type code: "mcb" a motion schedule, "acb" an action schedule, else null;
    // null (and nothing kept) when no scheduler can be built.
    virtual IScheduleObject* CreateSchedule(ResourceNode* node) = 0;
    virtual IAccObject* CreateActionSchedule(const void* data) = 0;
    virtual IMccObject* CreateMotionSchedule(const void* data) = 0;
    virtual void RemoveSchedule(IScheduleObject* schedule) = 0;  // one not held: nothing
    virtual void RemoveAllSchedules() = 0;
    virtual bool HasSchedule(IScheduleObject* schedule) const = 0;
    virtual void Update(const std::int32_t* frame) = 0;
    virtual void UpdateSecond(const std::int32_t* frame) = 0;
    virtual std::int32_t GetScheduleCount() const = 0;
    virtual IScheduleObject* GetSchedule(std::int32_t index) const = 0;  // null outside the list
    virtual void SetStateAll(std::int32_t state) = 0;
    virtual void SetEnabled(std::int32_t enabled) = 0;
    // Points the walker at the schedule's clips of that type name, then checks that every
    // nested schedule its "ActionClip" and "MotionClip" clips name (through the schedule's
    // resource references and the actor's resources) can be built: each is built, checked the
    // same way and destroyed. False when one could not be built; a resource that is absent is
    // passed over.
    virtual bool ResolveNestedSchedules(::Varn::Kiva::Engine::Cut::Scheduler::ClipIterator* walker,
                                        ::Varn::Kiva::Engine::Cut::Scheduler::Scheduler* schedule,
                                        const char* name) = 0;
    // Each false when the listener is already held (add) or absent or null (remove).
    virtual bool AddActionListener(IScheduleClipListener* listener) = 0;
    virtual bool AddMotionListener(IScheduleClipListener* listener) = 0;
    virtual bool AddCommonListener(IScheduleClipListener* listener) = 0;
    virtual bool RemoveActionListener(IScheduleClipListener* listener) = 0;
    virtual bool RemoveMotionListener(IScheduleClipListener* listener) = 0;
    virtual bool RemoveCommonListener(IScheduleClipListener* listener) = 0;
    virtual void NotifyClipEnter(IClip* clip) = 0;
    virtual void NotifyClipUpdate(IClip* clip, std::int32_t value) = 0;
    virtual void NotifyClipExit(IClip* clip) = 0;
    virtual void NotifyClipRelease(IClip* clip) = 0;
    virtual void NotifyClipEvent(IClip* clip, std::int32_t value) = 0;
};

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
