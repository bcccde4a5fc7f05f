// An actor's own motion ("mcb") and action ("acb") schedules: one schedule object per loaded
// schedule, advanced from the actor's frame task, and the listeners told about the clips of
// those schedules (motion listeners for clips of motion schedules, action listeners for the
// others, common listeners for all). Listeners are not owned. The thread that updates the
// scene.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {
class IClip;
}
namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}

namespace Varn::Kiva::Engine::Common::ISceneObject {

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
    virtual std::uint8_t GetLevel() const = 0;
    virtual void SetLevel(std::uint8_t level) = 0;
    virtual IMccParameter* GetParameter() = 0;
};

class IAccObject : public IScheduleObject {};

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
