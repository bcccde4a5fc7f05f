// What the engine libraries may ask of the application's world: its containers, its resource
// scene graph, the framework configuration and its physics and drawing parts. The engine's
// BaseWorld implements it and the application derives its world from that. An answer is
// null while the part does not exist. Main thread, or the thread that updates the scene.
#pragma once
#include <cstdint>

struct FixedName;
namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}
namespace Varn::Kiva::Engine::Math {
struct Matrix44;
}
namespace Varn::Kiva::Engine::Kinet::Controller {
class PhysicsHost;
}
namespace Varn::Kiva::Engine::Dw::Renderer {
class DrawManager;
}

namespace Varn::Kiva::Engine::Common::ISceneObject {

class IActorContainer;
class IApplicationConfiguration;
class IBGLayoutController;
class ICameraContainer;
namespace DrawLayer {
class IDrawLayerManager;
}
using IDrawLayerManager = DrawLayer::IDrawLayerManager;
// The world's draw manager is the renderer's.
using IDrawManager = ::Varn::Kiva::Engine::Dw::Renderer::DrawManager;
class IPhysicsSystem;
class IResourceSceneGraph;

// The world's running clock; time in seconds since the world began.
class IWorldClock {
public:
    virtual ~IWorldClock() = default;
    virtual double GetTimeInSeconds() const = 0;
};

// Finds the scene's resource node of a 16-byte name and type code on behalf of an owner
// (the requesting layout's resource node); null when there is none.
class IResourceFinder {
public:
    virtual ~IResourceFinder() = default;
    virtual ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* FindResourceNode(
        const ::FixedName& name, const std::uint32_t* type, std::uintptr_t owner) = 0;
};

class IWorld {
public:
    virtual ~IWorld() = default;
    virtual IActorContainer* GetActorContainer() = 0;
    virtual IResourceSceneGraph* GetResourceSceneGraph() = 0;
    virtual ICameraContainer* GetCameraContainer() = 0;
    virtual IApplicationConfiguration* GetConfiguration() = 0;
    virtual IPhysicsSystem* GetPhysicsSystem() = 0;
    virtual IDrawManager* GetDrawManager() = 0;
    virtual IDrawLayerManager* GetDrawLayerManager() = 0;
    virtual IBGLayoutController* GetBGLayoutController() = 0;
    // A hook no engine library calls; worlds answer 0.
    virtual std::int32_t Unused() = 0;
    // The game's physics host (its first field the rigid-body world); null without one.
    virtual ::Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* GetPhysicsHost() = 0;
    // Null until the world has a resource finder.
    virtual IResourceFinder* GetResourceFinder() { return nullptr; }
    // Null for a world without a clock.
    virtual IWorldClock* GetWorldClock() { return nullptr; }
};

class ICamera;

// The world's cameras: any number of named cameras, of which the one with the smallest
// priority (read unsigned) is active, plus one slave camera outside the list.
class ICameraContainer {
public:
    virtual ~ICameraContainer() = default;
    virtual ICamera* CreateCamera(const char* name) = 0;
    virtual void DestroyCamera(ICamera* camera) = 0;
    virtual ICamera* CreateSlaveCamera() = 0;
    virtual void DestroySlaveCamera() = 0;
    virtual ICamera* FindCamera(const char* name) = 0;
    virtual std::int32_t GetActiveCameraCount() = 0;
    virtual std::int32_t GetCameraIndex(const ICamera* camera) = 0;
    virtual ICamera* GetActiveCamera(std::int32_t index) = 0;
    virtual void SelectActiveCamera() = 0;
    virtual ICamera* GetMainCamera() = 0;
    virtual ICamera* GetSlaveCamera() = 0;
};

class ICamera {
public:
    virtual ~ICamera() = default;
    virtual ICameraContainer* GetContainer() = 0;
    virtual const char* GetName() const = 0;
    virtual void SetPriority(std::int32_t priority) = 0;
    virtual std::int32_t GetPriority() const = 0;
    virtual void SetViewMatrix(const Math::Matrix44& matrix) = 0;
    virtual const Math::Matrix44& GetViewMatrix() const = 0;
    virtual void SetProjectionMatrix(const Math::Matrix44& matrix) = 0;
    virtual const Math::Matrix44& GetProjectionMatrix() const = 0;
    // 0 for the active camera, 1 for the slave camera, -1 otherwise.
    virtual std::int32_t GetIndex() = 0;
    virtual float GetValue() const = 0;
    virtual void SetValue(float value) = 0;
};

// The world's link to the layout engine's system object; null while there is none.
class IBGLayoutController {
public:
    virtual ~IBGLayoutController() = default;
    virtual void* GetLayoutSystem() = 0;
};

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
