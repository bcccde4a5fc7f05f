// What motion and action clips report about the schedules they run, and how a clip places a
// schedule in the world. Installed by the game through a clip listener holder; not owned by
// the clips that use it. Called on the thread that drives the schedules.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IScheduleObject;
}
namespace Varn::Kiva::Engine::Cut::Scheduler {
class IClip;
class IScheduleActor;
class Scheduler;
}  // namespace Varn::Kiva::Engine::Cut::Scheduler

namespace Varn::Kiva::Engine::Cut::Plugins {

// The handler an action schedule carries for its notifications (see AccScheduler).
class IActionScheduleHandler {
public:
    using IScheduleObject = ::Varn::Kiva::Engine::Common::ISceneObject::IScheduleObject;
    virtual void OnActionStart(IScheduleObject* object) = 0;
    virtual void OnActionEnd(IScheduleObject* object, std::int32_t flag) = 0;
    virtual void OnActionWaitBegin(IScheduleObject* object) = 0;
    virtual void OnActionWaitEnd(IScheduleObject* object) = 0;
    // value: a word or a pointer (a ScheduleDataTransfer at a clip's start), so pointer-wide.
    virtual void OnActionData(IScheduleObject* object, std::intptr_t value) = 0;
    virtual ~IActionScheduleHandler() = default;
};

class ICutScheduleListener {
public:
    using IClip = ::Varn::Kiva::Engine::Cut::Scheduler::IClip;
    using IScheduleActor = ::Varn::Kiva::Engine::Cut::Scheduler::IScheduleActor;
    using Scheduler = ::Varn::Kiva::Engine::Cut::Scheduler::Scheduler;
    using IScheduleObject = ::Varn::Kiva::Engine::Common::ISceneObject::IScheduleObject;
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;

    // To the bound engine actor's schedule controller; the answer is the controller's.
    virtual std::int32_t NotifyScheduleStart(IClip* clip, IScheduleActor* actor, IScheduleObject* object) = 0;
    virtual std::int32_t NotifyScheduleEnd(IClip* clip, IScheduleActor* actor, IScheduleObject* object,
                                           std::int32_t flag) = 0;
    virtual std::int32_t NotifyScheduleWaitBegin(IClip* clip, IScheduleActor* actor,
                                                 IScheduleObject* object) = 0;
    virtual std::int32_t NotifyScheduleWaitEnd(IClip* clip, IScheduleActor* actor,
                                               IScheduleObject* object) = 0;
    // value: a word or a pointer (a ScheduleDataTransfer at a clip's start).
    virtual std::int32_t NotifyScheduleData(IClip* clip, IScheduleActor* actor, IScheduleObject* object,
                                            std::intptr_t value) = 0;
    // To the handler of the action schedule (schedule).
    virtual void NotifyActionScheduleStart(IClip* clip, IScheduleActor* actor, Scheduler* schedule,
                                           IScheduleObject* object) = 0;
    virtual void NotifyActionScheduleEnd(IClip* clip, IScheduleActor* actor, Scheduler* schedule,
                                         IScheduleObject* object) = 0;
    virtual void NotifyActionScheduleWaitBegin(IClip* clip, IScheduleActor* actor, Scheduler* schedule,
                                               IScheduleObject* object) = 0;
    virtual void NotifyActionScheduleWaitEnd(IClip* clip, IScheduleActor* actor, Scheduler* schedule,
                                             IScheduleObject* object) = 0;
    virtual void NotifyActionScheduleData(IClip* clip, IScheduleActor* actor, Scheduler* schedule,
                                          IScheduleObject* object, std::intptr_t value) = 0;
    virtual void SetScheduleOrigin(IClip* clip, IScheduleActor* actor, Scheduler* schedule,
                                   const Matrix44& matrix) = 0;
    virtual ~ICutScheduleListener() = default;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
