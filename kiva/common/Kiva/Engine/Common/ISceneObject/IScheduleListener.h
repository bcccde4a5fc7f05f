// Listeners of an engine actor's schedules as the cutscene's motion and action clips announce
// them (start, end, waits, data), and the part of the actor's schedule controller that takes
// the announcements and the registrations. Listeners are not owned; an action schedule
// (IsMotion false) reaches the action listeners, any other the motion listeners, and every
// announcement the schedule listeners. The thread that updates the scene.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {

class IScheduleObject;

class IScheduleListener {
public:
    virtual void OnScheduleStart(IScheduleObject* object) = 0;
    virtual void OnScheduleEnd(IScheduleObject* object, std::int32_t flag) = 0;
    virtual void OnScheduleWaitBegin(IScheduleObject* object) = 0;
    virtual void OnScheduleWaitEnd(IScheduleObject* object) = 0;
    virtual void OnScheduleData(IScheduleObject* object, std::intptr_t value) = 0;
    virtual ~IScheduleListener() = default;
};

// Motion schedules: told of their start, end and data only.
class IMccListener {
public:
    virtual void OnMccEvent(IScheduleObject* object) = 0;  // the start
    virtual void OnMccEnd(IScheduleObject* object, std::int32_t flag) = 0;
    virtual void OnMccData(IScheduleObject* object, std::intptr_t value) = 0;
    virtual ~IMccListener() = default;
};

// Action schedules: the same three.
class IAccListener {
public:
    virtual void OnAccEvent(IScheduleObject* object) = 0;  // the start
    virtual void OnAccEnd(IScheduleObject* object, std::int32_t flag) = 0;
    virtual void OnAccData(IScheduleObject* object, std::intptr_t value) = 0;
    virtual ~IAccListener() = default;
};

// Each announcement answers how many listeners it reached. Adding a listener already held
// or removing one not held (or null) answers false.
class IScheduleNotifications {
public:
    virtual std::int32_t NotifyStart(IScheduleObject* object) = 0;
    virtual std::int32_t NotifyEnd(IScheduleObject* object, std::int32_t flag) = 0;
    virtual std::int32_t NotifyWaitBegin(IScheduleObject* object) = 0;
    virtual std::int32_t NotifyWaitEnd(IScheduleObject* object) = 0;
    virtual std::int32_t NotifyData(IScheduleObject* object, std::intptr_t value) = 0;
    virtual bool AddScheduleListener(IScheduleListener* listener) = 0;
    virtual bool RemoveScheduleListener(IScheduleListener* listener) = 0;
    virtual bool AddMccListener(IMccListener* listener) = 0;
    virtual bool RemoveMccListener(IMccListener* listener) = 0;
    virtual bool AddAccListener(IAccListener* listener) = 0;
    virtual bool RemoveAccListener(IAccListener* listener) = 0;
    virtual ~IScheduleNotifications() = default;
};

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
