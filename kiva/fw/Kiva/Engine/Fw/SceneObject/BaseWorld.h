// The engine's world: the one object through which model objects, actors and controllers reach
// the cameras, the resource scene graph, the physics system and the draw parts. There is one
// current world at a time (GetCurrentWorld). The application derives its world from BaseWorld
// and fills the parts it has; the others stay null. The world owns what it holds except the
// draw-layer manager, and deletes the actors before the resource trees they referenced.
// Main thread.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectMemory.h>

namespace Varn::Kiva::Engine::Fw::SceneObject {

class CameraContainer;
class BGLayoutController;

class BaseWorld : public ::Varn::Kiva::Engine::Common::ISceneObject::IWorld, public SceneObjectMemoryObject {
public:
    using IActorContainer = ::Varn::Kiva::Engine::Common::ISceneObject::IActorContainer;
    using IApplicationConfiguration = ::Varn::Kiva::Engine::Common::ISceneObject::IApplicationConfiguration;
    using IBGLayoutController = ::Varn::Kiva::Engine::Common::ISceneObject::IBGLayoutController;
    using ICameraContainer = ::Varn::Kiva::Engine::Common::ISceneObject::ICameraContainer;
    using IDrawLayerManager = ::Varn::Kiva::Engine::Common::ISceneObject::IDrawLayerManager;
    using IDrawManager = ::Varn::Kiva::Engine::Common::ISceneObject::IDrawManager;
    using IPhysicsSystem = ::Varn::Kiva::Engine::Common::ISceneObject::IPhysicsSystem;
    using IResourceSceneGraph = ::Varn::Kiva::Engine::Common::ISceneObject::IResourceSceneGraph;

    // Becomes the current world.
    BaseWorld();
    // Stops being the current world; deletes the physics system, the background-layout
    // controller, the actor container, the camera container and the resource scene graph, in
    // this order.
    ~BaseWorld() override;
    BaseWorld(const BaseWorld&) = delete;
    BaseWorld& operator=(const BaseWorld&) = delete;

    IActorContainer* GetActorContainer() override { return actorContainer; }
    IResourceSceneGraph* GetResourceSceneGraph() override { return resourceSceneGraph; }
    ICameraContainer* GetCameraContainer() override;
    // The configuration given to SetWorldConfiguration.
    IApplicationConfiguration* GetConfiguration() override;
    IPhysicsSystem* GetPhysicsSystem() override { return physicsSystem; }
    // The renderer's draw manager; null before the framework made it.
    IDrawManager* GetDrawManager() override;
    IDrawLayerManager* GetDrawLayerManager() override { return drawLayerManager; }
    IBGLayoutController* GetBGLayoutController() override;
    std::int32_t Unused() override { return 0; }
    // The engine's world has no physics host; the application's world answers its own.
    ::Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* GetPhysicsHost() override { return nullptr; }
    ::Varn::Kiva::Engine::Common::ISceneObject::IWorldClock* GetWorldClock() override { return &clock_; }

    // The world's clock: the application sets or advances it; 0 s at creation.
    class Clock final : public ::Varn::Kiva::Engine::Common::ISceneObject::IWorldClock {
    public:
        double GetTimeInSeconds() const override { return seconds_; }
        void SetTimeInSeconds(double seconds) { seconds_ = seconds; }
        void Advance(double seconds) { seconds_ += seconds; }

    private:
        double seconds_ = 0.0;
    };
    Clock& GetClock() { return clock_; }

protected:
    IResourceSceneGraph* resourceSceneGraph = nullptr;  // owned; set by the application
    CameraContainer* cameraContainer = nullptr;         // owned
    IActorContainer* actorContainer = nullptr;          // owned
    BGLayoutController* bgLayoutController = nullptr;   // owned
    IPhysicsSystem* physicsSystem = nullptr;            // owned
    IDrawLayerManager* drawLayerManager = nullptr;      // the derived world frees it

private:
    Clock clock_;
};

// The background-layout controller: the world's way to the layout engine.
class BGLayoutController : public SceneObjectMemoryObject,
                           public ::Varn::Kiva::Engine::Common::ISceneObject::IBGLayoutController {
public:
    // The layout engine's system object; null before its start-up.
    void* GetLayoutSystem() override;
};

// The scene-object manager: made once by the framework's initialisation and published.
class SceneObjectManager : public SceneObjectMemoryObject {
public:
    SceneObjectManager();
    ~SceneObjectManager() override;  // unpublishes
    SceneObjectManager(const SceneObjectManager&) = delete;
    SceneObjectManager& operator=(const SceneObjectManager&) = delete;
    bool IsStarted() const { return started_ != 0; }

private:
    std::uint8_t started_ = 1;
};

// From the library space; null when it cannot be allocated.
SceneObjectManager* CreateSceneObjectManager();
SceneObjectManager* GetSceneObjectManager();

// The current world, or null.
BaseWorld* GetCurrentWorld();
// The configuration every world answers; the framework sets it once.
void SetWorldConfiguration(::Varn::Kiva::Engine::Common::ISceneObject::IApplicationConfiguration* configuration);

}  // namespace Varn::Kiva::Engine::Fw::SceneObject
