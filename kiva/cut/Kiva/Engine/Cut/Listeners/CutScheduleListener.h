// The engine's own schedule listener: hands the motion and action clips' notifications to the
// bound engine actor's schedule notifications, the action notifications to the action
// schedule's handler, and places schedules. Stateless; the game derives from it.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IScheduleListener.h>
#include <Kiva/Engine/Cut/Common/CutSceneMemory.h>
#include <Kiva/Engine/Cut/Plugins/ICutScheduleListener.h>

namespace Varn::Kiva::Engine::Cut::Listeners {

// The notifications of an engine actor's schedule controller, which hands them on to its
// registered schedule listeners.
using IScheduleNotifications = ::Varn::Kiva::Engine::Common::ISceneObject::IScheduleNotifications;

class CutScheduleListener : public ::Varn::Kiva::Engine::Cut::Common::CutSceneMemoryObject,
                            public ::Varn::Kiva::Engine::Cut::Plugins::ICutScheduleListener {
public:
    // 0 without a bound engine actor or its notifications.
    std::int32_t NotifyScheduleStart(IClip* clip, IScheduleActor* actor, IScheduleObject* object) override;
    std::int32_t NotifyScheduleEnd(IClip* clip, IScheduleActor* actor, IScheduleObject* object,
                                   std::int32_t flag) override;
    std::int32_t NotifyScheduleWaitBegin(IClip* clip, IScheduleActor* actor,
                                         IScheduleObject* object) override;
    std::int32_t NotifyScheduleWaitEnd(IClip* clip, IScheduleActor* actor, IScheduleObject* object) override;
    std::int32_t NotifyScheduleData(IClip* clip, IScheduleActor* actor, IScheduleObject* object,
                                    std::intptr_t value) override;
    // Nothing when schedule is not an action schedule or carries no handler.
    void NotifyActionScheduleStart(IClip* clip, IScheduleActor* actor, Scheduler* schedule,
                                   IScheduleObject* object) override;
    void NotifyActionScheduleEnd(IClip* clip, IScheduleActor* actor, Scheduler* schedule,
                                 IScheduleObject* object) override;  // with flag 0
    void NotifyActionScheduleWaitBegin(IClip* clip, IScheduleActor* actor, Scheduler* schedule,
                                       IScheduleObject* object) override;
    void NotifyActionScheduleWaitEnd(IClip* clip, IScheduleActor* actor, Scheduler* schedule,
                                     IScheduleObject* object) override;
    void NotifyActionScheduleData(IClip* clip, IScheduleActor* actor, Scheduler* schedule,
                                  IScheduleObject* object, std::intptr_t value) override;
    void SetScheduleOrigin(IClip* clip, IScheduleActor* actor, Scheduler* schedule,
                           const Matrix44& matrix) override;

protected:
    // The schedule notifications of the actor's bound engine actor (its schedule controller's);
    // null without one.
    virtual IScheduleNotifications* GetNotifications(IScheduleActor* actor);
};

}  // namespace Varn::Kiva::Engine::Cut::Listeners
