/*
 * Keeps a schedule controller's three listener lists and passes schedule events to them. Start,
 * end and data events go to the schedule listeners first, then to either the action or the motion
 * listeners, chosen by the object's kind. Wait events stop at the schedule listeners. The notify
 * methods return how many listeners were called.
 */
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleController.h>

#include <algorithm>

namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers {

namespace IS = ::Varn::Kiva::Engine::Common::ISceneObject;

namespace {

// Refuses null and a listener already listed, so one listener hears an event once per list, in the
// order of registration.
template <class T>
bool AddTo(std::vector<T*>& list, T* listener) {
    if (!listener || std::find(list.begin(), list.end(), listener) != list.end()) return false;
    list.push_back(listener);
    return true;
}

// False for null or a listener not in the list; erasing keeps the others in order.
template <class T>
bool RemoveFrom(std::vector<T*>& list, T* listener) {
    auto it = std::find(list.begin(), list.end(), listener);
    if (!listener || it == list.end()) return false;
    list.erase(it);
    return true;
}

// Walks a copy: a listener may register or leave while it is told.
template <class T, class Fn>
std::int32_t TellAll(const std::vector<T*>& list, Fn&& fn) {
    // Changing the live vector during the walk would invalidate its iterators. A listener removed
    // by an earlier one is still called from the copy, so it must stay alive until the walk ends;
    // one added now first hears the next event.
    const std::vector<T*> snapshot = list;
    for (T* listener : snapshot) fn(listener);
    return static_cast<std::int32_t>(snapshot.size());
}

// Null is not an action, so an event without an object goes to the motion listeners.
bool IsAction(const IS::IScheduleObject* object) { return object && !object->IsMotion(); }

}  // namespace

std::int32_t ScheduleController::NotifyStart(IScheduleObject* object) {
    std::int32_t told = TellAll(scheduleListeners_, [&](IS::IScheduleListener* l) { l->OnScheduleStart(object); });
    // The kind is read after the schedule listeners have run, so the object must outlive their
    // calls. Three schedule and two action listeners return 5.
    if (IsAction(object))
        return told + TellAll(accListeners_, [&](IS::IAccListener* l) { l->OnAccEvent(object); });
    return told + TellAll(mccListeners_, [&](IS::IMccListener* l) { l->OnMccEvent(object); });
}

std::int32_t ScheduleController::NotifyEnd(IScheduleObject* object, std::int32_t flag) {
    std::int32_t told =
        TellAll(scheduleListeners_, [&](IS::IScheduleListener* l) { l->OnScheduleEnd(object, flag); });
    if (IsAction(object))
        return told + TellAll(accListeners_, [&](IS::IAccListener* l) { l->OnAccEnd(object, flag); });
    return told + TellAll(mccListeners_, [&](IS::IMccListener* l) { l->OnMccEnd(object, flag); });
}

std::int32_t ScheduleController::NotifyWaitBegin(IScheduleObject* object) {
    return TellAll(scheduleListeners_, [&](IS::IScheduleListener* l) { l->OnScheduleWaitBegin(object); });
}

std::int32_t ScheduleController::NotifyWaitEnd(IScheduleObject* object) {
    return TellAll(scheduleListeners_, [&](IS::IScheduleListener* l) { l->OnScheduleWaitEnd(object); });
}

std::int32_t ScheduleController::NotifyData(IScheduleObject* object, std::intptr_t value) {
    std::int32_t told =
        TellAll(scheduleListeners_, [&](IS::IScheduleListener* l) { l->OnScheduleData(object, value); });
    if (IsAction(object))
        return told + TellAll(accListeners_, [&](IS::IAccListener* l) { l->OnAccData(object, value); });
    return told + TellAll(mccListeners_, [&](IS::IMccListener* l) { l->OnMccData(object, value); });
}

bool ScheduleController::AddScheduleListener(IS::IScheduleListener* listener) {
    return AddTo(scheduleListeners_, listener);
}
bool ScheduleController::RemoveScheduleListener(IS::IScheduleListener* listener) {
    return RemoveFrom(scheduleListeners_, listener);
}
bool ScheduleController::AddMccListener(IS::IMccListener* listener) { return AddTo(mccListeners_, listener); }
bool ScheduleController::RemoveMccListener(IS::IMccListener* listener) {
    return RemoveFrom(mccListeners_, listener);
}
bool ScheduleController::AddAccListener(IS::IAccListener* listener) { return AddTo(accListeners_, listener); }
bool ScheduleController::RemoveAccListener(IS::IAccListener* listener) {
    return RemoveFrom(accListeners_, listener);
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers
