// Fills the cutscene engine's class registries with the engine's own plug-in classes: the
// cutscene player's actor and clip registries and the scene-object schedulers' pair (owned
// by the scheduler parameters it creates). The plug-in classes themselves are not in this
// build: their creation callbacks answer "absent" (size 0, no object, one log line). The
// game creates the manager once its world exists and fills the three fields. Main thread.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Memory/Object.h>

namespace Varn::Kiva::Engine::Cut::Scheduler {
class SchedulerParameter;
}

namespace Varn::Kiva::Engine::Fw::Framework::Scheduler {

class SchedulerManager : public ::Varn::Kiva::Engine::Memory::Object {
public:
    ~SchedulerManager() override;

    // Empties the player's pending objects, then registers the cutscene classes and, when that
    // succeeds, the scene-object classes.
    virtual bool Initialize(void* world, void* resourceInquiry);
    // Destroys the scene-object registries and parameters, stops the player's schedules and
    // frees storage.
    virtual void Finalize();
    virtual bool RegisterCutSceneClasses();
    virtual bool RegisterSceneObjectClasses(void* world, void* resourceInquiry);
    virtual bool IsConfigured() const { return actorCapacity != 0 && clipCapacity != 0; }

    ::Varn::Kiva::Engine::Cut::Scheduler::SchedulerParameter* GetSchedulerParameter() const { return parameter_; }

    void* storage = nullptr;
    std::uint32_t actorCapacity = 0;  // 128 as the game sets it
    std::uint32_t clipCapacity = 0;   // 1024 as the game sets it

private:
    ::Varn::Kiva::Engine::Cut::Scheduler::SchedulerParameter* parameter_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Fw::Framework::Scheduler
