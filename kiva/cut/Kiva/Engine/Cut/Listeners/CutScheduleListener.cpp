/*
 * Routes schedule events along two paths. Plain notifications go through the schedule actor to its
 * bound engine actor's notification object and return that object's answer; action notifications
 * ignore the actor, go to the handler of the action schedule and return nothing. A derived class
 * can redirect the first path by overriding GetNotifications, while the handler lookup of the
 * second is local to this code.
 */
#include <Kiva/Engine/Cut/Listeners/CutScheduleListener.h>
#include <Kiva/Engine/Cut/Plugins/LightSchedulers.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Common/ISceneObject/IActor.h>

namespace Varn::Kiva::Engine::Cut::Listeners {

namespace {

// The kind test must come before the cast: static_cast checks nothing at run time, and treating
// another kind of schedule as an AccScheduler would be undefined behaviour.
Plugins::IActionScheduleHandler* HandlerOf(::Varn::Kiva::Engine::Cut::Scheduler::Scheduler* schedule) {
    if (!schedule || schedule->GetKind() != ::Varn::Kiva::Engine::Cut::Scheduler::kActionSchedule)
        return nullptr;
    return static_cast<Plugins::AccScheduler*>(schedule)->GetHandler();
}

}  // namespace

IScheduleNotifications* CutScheduleListener::GetNotifications(IScheduleActor* actor) {
    ::Varn::Kiva::Engine::Common::ISceneObject::IActor* engine = actor ? actor->GetIActor() : nullptr;
    return engine ? engine->GetScheduleNotifications() : nullptr;
}

// Relies on a parameter named actor in the enclosing method and returns from that method, so no
// statement after it would run. The call text is pasted behind to->, which means its arguments are
// evaluated only when there is a receiver. The bound actor is tested before GetNotifications, so
// an override is never asked about an unbound actor. The do-while makes the macro a single
// statement that ends with a semicolon.
#define CUT_NOTIFY(call)                                                                              \
    do {                                                                                              \
        IScheduleNotifications* to = actor && actor->GetIActor() ? GetNotifications(actor) : nullptr; \
        return to ? to->call : 0;                                                                     \
    } while (0)

// Here the macro expands to to->NotifyStart(object), with 0 returned when there is no receiver.
std::int32_t CutScheduleListener::NotifyScheduleStart(IClip*, IScheduleActor* actor,
                                                      IScheduleObject* object) {
    CUT_NOTIFY(NotifyStart(object));
}
std::int32_t CutScheduleListener::NotifyScheduleEnd(IClip*, IScheduleActor* actor, IScheduleObject* object,
                                                    std::int32_t flag) {
    CUT_NOTIFY(NotifyEnd(object, flag));
}
std::int32_t CutScheduleListener::NotifyScheduleWaitBegin(IClip*, IScheduleActor* actor,
                                                          IScheduleObject* object) {
    CUT_NOTIFY(NotifyWaitBegin(object));
}
std::int32_t CutScheduleListener::NotifyScheduleWaitEnd(IClip*, IScheduleActor* actor,
                                                        IScheduleObject* object) {
    CUT_NOTIFY(NotifyWaitEnd(object));
}
std::int32_t CutScheduleListener::NotifyScheduleData(IClip*, IScheduleActor* actor, IScheduleObject* object,
                                                     std::intptr_t value) {
    CUT_NOTIFY(NotifyData(object, value));
}

#undef CUT_NOTIFY

// The actor is not consulted, so an action schedule with a handler is notified even when no engine
// actor is bound.
void CutScheduleListener::NotifyActionScheduleStart(IClip*, IScheduleActor*, Scheduler* schedule,
                                                    IScheduleObject* object) {
    if (auto* handler = HandlerOf(schedule)) handler->OnActionStart(object);
}
// Unlike NotifyScheduleEnd, this call receives no flag to pass on, so the handler gets a constant
// 0.
void CutScheduleListener::NotifyActionScheduleEnd(IClip*, IScheduleActor*, Scheduler* schedule,
                                                  IScheduleObject* object) {
    if (auto* handler = HandlerOf(schedule)) handler->OnActionEnd(object, 0);
}
void CutScheduleListener::NotifyActionScheduleWaitBegin(IClip*, IScheduleActor*, Scheduler* schedule,
                                                        IScheduleObject* object) {
    if (auto* handler = HandlerOf(schedule)) handler->OnActionWaitBegin(object);
}
void CutScheduleListener::NotifyActionScheduleWaitEnd(IClip*, IScheduleActor*, Scheduler* schedule,
                                                      IScheduleObject* object) {
    if (auto* handler = HandlerOf(schedule)) handler->OnActionWaitEnd(object);
}
// The value is handed over unchanged and uninterpreted, as in NotifyScheduleData.
void CutScheduleListener::NotifyActionScheduleData(IClip*, IScheduleActor*, Scheduler* schedule,
                                                   IScheduleObject* object, std::intptr_t value) {
    if (auto* handler = HandlerOf(schedule)) handler->OnActionData(object, value);
}

// Applies to a schedule of any kind; only the action notifications depend on GetKind.
void CutScheduleListener::SetScheduleOrigin(IClip*, IScheduleActor*, Scheduler* schedule,
                                            const Matrix44& matrix) {
    if (schedule) schedule->SetOriginMatrix(matrix);
}

}  // namespace Varn::Kiva::Engine::Cut::Listeners
