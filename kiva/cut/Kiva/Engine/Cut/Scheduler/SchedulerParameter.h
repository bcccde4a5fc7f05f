// What every scheduler shares: the world the cutscenes run in, its resource scene graph
// (asked from the world when made), the host's pack inquiry and the game's proxy binder.
// None of them is owned. The scene objects' schedulers also keep their own pair of class
// registries here, made on first use and owned.
#pragma once
#include <Kiva/Engine/Cut/Common/CutSceneMemory.h>
#include <Kiva/Engine/Cut/Registry.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IActor;
class IInquiryPackResource;
class IResourceSceneGraph;
class IWorld;
}  // namespace Varn::Kiva::Engine::Common::ISceneObject

namespace Varn::Kiva::Engine::Cut::Scheduler {

class IProxyActor;

// The game's choice of engine actor for a proxy; null leaves it unbound.
class IProxyBinder {
public:
    virtual ~IProxyBinder() = default;
    virtual ::Varn::Kiva::Engine::Common::ISceneObject::IActor* BindProxy(IProxyActor* proxy) = 0;
};

class SchedulerParameter : public ::Varn::Kiva::Engine::Cut::Common::CutSceneMemoryObject {
public:
    using IWorld = ::Varn::Kiva::Engine::Common::ISceneObject::IWorld;
    using IResourceSceneGraph = ::Varn::Kiva::Engine::Common::ISceneObject::IResourceSceneGraph;
    using IInquiryPackResource = ::Varn::Kiva::Engine::Common::ISceneObject::IInquiryPackResource;

    // A null world leaves the graph null too.
    SchedulerParameter(IWorld* world, IInquiryPackResource* inquiry);
    ~SchedulerParameter() override;
    SchedulerParameter(const SchedulerParameter&) = delete;
    SchedulerParameter& operator=(const SchedulerParameter&) = delete;

    ActorFactory& GetActorFactory();
    RegistClassFactory<IClip>& GetClipFactory();

    IWorld* world;
    IResourceSceneGraph* graph;
    IInquiryPackResource* inquiry;
    IProxyBinder* proxyBinder = nullptr;  // set by the game only
    // The one word the game writes for its own clips; the engine reads nothing of it.
    std::int32_t gameValue = 0;

private:
    ActorFactory* actors_ = nullptr;
    RegistClassFactory<IClip>* clips_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
