// The engine's motion-schedule listener that the default character listener hands to the
// engine actor's schedule controller: when a motion schedule announces its start, every layer
// is requested by the command id the previous start left (forced, no blend cap), and the
// schedule's own command id (the motion command record's u16 at 10) becomes the next one.
// Ends and data are ignored. Only the clip views of a motion schedule carry the schedule the
// request goes to; other objects are left alone. Scheduler thread.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IScheduleListener.h>
#include <Kiva/Engine/Cut/Common/CutSceneMemory.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Plugins {
class MccScheduler;
}

namespace Varn::Kiva::Engine::Cut::Listeners {

class MccListener : public ::Varn::Kiva::Engine::Common::ISceneObject::IMccListener,
                    public ::Varn::Kiva::Engine::Cut::Common::CutSceneMemoryObject {
public:
    using IScheduleObject = ::Varn::Kiva::Engine::Common::ISceneObject::IScheduleObject;
    ~MccListener() override = default;
    void OnMccEvent(IScheduleObject* object) override;
    void OnMccEnd(IScheduleObject*, std::int32_t) override {}
    void OnMccData(IScheduleObject*, std::int32_t) override {}
    std::int32_t GetLastId() const { return lastId_; }

protected:
    // The motion scheduler behind the object: a clip view's nested one; null otherwise.
    virtual ::Varn::Kiva::Engine::Cut::Plugins::MccScheduler* GetMotionSchedule(IScheduleObject* object);

private:
    std::int32_t lastId_ = -1;
};

}  // namespace Varn::Kiva::Engine::Cut::Listeners
