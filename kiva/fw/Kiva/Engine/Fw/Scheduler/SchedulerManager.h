// Fills the cutscene engine's class registries with the engine's own plug-in classes: the
// cutscene player's actor and clip registries and the scene-object schedulers' pair (owned
// by the scheduler parameters it creates). The game creates the manager once its world exists
// and fills the three fields. Main thread.
//
// The classes come from four tables in SchedulerManager.cpp (cutscene actors 8, cutscene clips
// 96, scene-object actors 3, scene-object clips 42), one row {type name, creation callback}
// per name: Cut::Scheduler::CreateClip<Class> or CreateActor<Class>. A name the registry
// already holds (the built-in "IfClip", "CommonActor", "ProxyActor" and the light
// schedules' actors) keeps its entry.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Memory/Object.h>

namespace Varn::Kiva::Engine::Cut::Scheduler {
class SchedulerParameter;
}  // namespace Varn::Kiva::Engine::Cut::Scheduler

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IInquiryPackResource;
class IWorld;
}  // namespace Varn::Kiva::Engine::Common::ISceneObject

namespace Varn::Kiva::Engine::Fw::Framework::Scheduler {

class SchedulerManager : public ::Varn::Kiva::Engine::Memory::Object {
public:
    using IWorld = ::Varn::Kiva::Engine::Common::ISceneObject::IWorld;
    using IInquiryPackResource = ::Varn::Kiva::Engine::Common::ISceneObject::IInquiryPackResource;
    ~SchedulerManager() override;

    // Flushes the player's released objects, then registers the cutscene classes and, when that
    // succeeds, the scene-object classes.
    virtual bool Initialize(IWorld* world, IInquiryPackResource* resourceInquiry);
    // Destroys the scene-object registries and parameters, finalizes the player (every
    // cutscene released) and frees storage.
    virtual void Finalize();
    virtual bool RegisterCutSceneClasses();
    virtual bool RegisterSceneObjectClasses(IWorld* world, IInquiryPackResource* resourceInquiry);
    virtual bool IsConfigured() const { return actorCapacity != 0 && clipCapacity != 0; }

    ::Varn::Kiva::Engine::Cut::Scheduler::SchedulerParameter* GetSchedulerParameter() const { return parameter_; }

    void* storage = nullptr;
    std::uint32_t actorCapacity = 0;  // 128 as the game sets it
    std::uint32_t clipCapacity = 0;   // 1024 as the game sets it

private:
    ::Varn::Kiva::Engine::Cut::Scheduler::SchedulerParameter* parameter_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Fw::Framework::Scheduler
