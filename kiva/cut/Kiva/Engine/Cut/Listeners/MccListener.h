// The engine's motion-schedule listener that the default character listener hands to the
// engine actor's schedule controller: when a motion schedule announces its start, every layer
// is requested by the command id the previous start left (forced, no blend cap), and the
// schedule's own command id (the motion command record's u16 at 10) becomes the next one.
// Ends and data are ignored. Only the clip views of a motion schedule carry the schedule the
// request goes to; other objects are left alone. It leaves every schedule controller it joined
// when it is deleted (a controller goes with its actor, which tells it). Scheduler thread.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IActor.h>
#include <Kiva/Engine/Common/ISceneObject/IScheduleListener.h>
#include <Kiva/Engine/Cut/Common/CutSceneMemory.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Cut::Plugins {
class MccScheduler;
}

namespace Varn::Kiva::Engine::Cut::Listeners {

class MccListener : public ::Varn::Kiva::Engine::Common::ISceneObject::IMccListener,
                    public ::Varn::Kiva::Engine::Common::ISceneObject::IActorListener,
                    public ::Varn::Kiva::Engine::Cut::Common::CutSceneMemoryObject {
public:
    using IScheduleObject = ::Varn::Kiva::Engine::Common::ISceneObject::IScheduleObject;
    using IActor = ::Varn::Kiva::Engine::Common::ISceneObject::IActor;
    MccListener() = default;
    ~MccListener() override;
    MccListener(const MccListener&) = delete;
    MccListener& operator=(const MccListener&) = delete;
    // Joins the engine actor's schedule controller; false without one.
    bool Join(IActor* actor);
    void OnActorReleased(IActor* actor) override;
    void OnMccEvent(IScheduleObject* object) override;
    void OnMccEnd(IScheduleObject*, std::int32_t) override {}
    void OnMccData(IScheduleObject*, std::intptr_t) override {}
    std::int32_t GetLastId() const { return lastId_; }

protected:
    // The motion scheduler behind the object: a clip view's nested one; null otherwise.
    virtual ::Varn::Kiva::Engine::Cut::Plugins::MccScheduler* GetMotionSchedule(IScheduleObject* object);

private:
    std::int32_t lastId_ = -1;
    std::vector<IActor*> joined_;
};

}  // namespace Varn::Kiva::Engine::Cut::Listeners
