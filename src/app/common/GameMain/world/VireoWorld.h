// The game's world and the cutscene engine's view of it. VireoWorld holds the cameras, the
// background-layout controller, the draw-layer manager laid over the renderer's draw manager
// with the game's nine draw layers, and the scene root under which screens hang their draw
// nodes; it answers the resource manager made before it. The physics collision world and the
// actor container belong to libraries this build lacks and are answered as null. CutWorld
// forwards to the world it is bound to, except that it answers the cutscene resource graph.
// Main thread.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/ISceneObject/IDrawLayerManager.h>
#include <Kiva/Engine/Fw/SceneObject/BaseWorld.h>

namespace Varn::Kiva::Engine::Dw::SceneGraph {
class DagNode;
}

namespace vireo {

class PhysicsWorldSetup;

class VireoWorld : public Varn::Kiva::Engine::Fw::SceneObject::BaseWorld {
public:
    // Made in the scene-object space under "Vireo.GameMain"; null when it is exhausted.
    static VireoWorld* Create();
    static void Destroy(VireoWorld* world);  // null does nothing

    // Creates the camera container, the background-layout controller, the draw-layer manager
    // (which lays the game's layers onto the renderer's draw manager when there is one) and
    // the scene root in the scene-object space, and sets up the physics host; notes once in
    // the log which parts are absent.
    VireoWorld();
    // Frees the draw-layer manager and releases the scene root (its children lose their parent).
    ~VireoWorld() override;
    VireoWorld(const VireoWorld&) = delete;
    VireoWorld& operator=(const VireoWorld&) = delete;

    // The resource manager's pack data; null without a resource manager.
    IResourceSceneGraph* GetResourceSceneGraph() override;
    // The resource manager's pack-resource inquiry; null without a resource manager.
    virtual void* GetInquiryPackResource();
    // The host the world's physics set-up made; null when it could not be set up.
    Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* GetPhysicsHost() override;
    // The node every screen's draw node hangs under; null when it could not be allocated.
    Varn::Kiva::Engine::Dw::SceneGraph::DagNode* GetSceneRoot() const { return sceneRoot_; }

    // The game's draw layers, read only: "MODEL", "FILTER", "EFF", "MENU", "FIXEDMENU",
    // "COMPOSITE", "BG", "3DMENU", "INSERTION" (the effects' layer numbers) in four groups.
    static const Varn::Kiva::Engine::Common::ISceneObject::DrawLayerTable& GetDrawLayerTable();

    // The flag word of the world's physics, which the model objects made after it read: with
    // IPhysicsSystem::kModelsStepOwnPhysics each links its physics rows (the actors' physics
    // hooks, the foot sounds among them). 0 before it is set.
    void SetPhysicsOptions(std::uint32_t word);

private:
    PhysicsWorldSetup* physics_ = nullptr;                             // owned
    Varn::Kiva::Engine::Dw::SceneGraph::DagNode* sceneRoot_ = nullptr;  // one reference held
};

class CutWorld : public Varn::Kiva::Engine::Common::ISceneObject::IWorld {
public:
    using IWorld = Varn::Kiva::Engine::Common::ISceneObject::IWorld;
    using IActorContainer = Varn::Kiva::Engine::Common::ISceneObject::IActorContainer;
    using ICameraContainer = Varn::Kiva::Engine::Common::ISceneObject::ICameraContainer;
    using IApplicationConfiguration = Varn::Kiva::Engine::Common::ISceneObject::IApplicationConfiguration;
    using IPhysicsSystem = Varn::Kiva::Engine::Common::ISceneObject::IPhysicsSystem;
    using IDrawManager = Varn::Kiva::Engine::Common::ISceneObject::IDrawManager;
    using IDrawLayerManager = Varn::Kiva::Engine::Common::ISceneObject::IDrawLayerManager;
    using IBGLayoutController = Varn::Kiva::Engine::Common::ISceneObject::IBGLayoutController;
    using IResourceSceneGraph = Varn::Kiva::Engine::Common::ISceneObject::IResourceSceneGraph;

    CutWorld() = default;
    ~CutWorld() override = default;
    CutWorld(const CutWorld&) = delete;
    CutWorld& operator=(const CutWorld&) = delete;

    // The world the answers come from (not owned); null unbinds.
    void Bind(IWorld* world) { world_ = world; }
    IWorld* GetBoundWorld() const { return world_; }

    // Forwarded to the bound world; null while unbound.
    IActorContainer* GetActorContainer() override;
    ICameraContainer* GetCameraContainer() override;
    IApplicationConfiguration* GetConfiguration() override;
    IPhysicsSystem* GetPhysicsSystem() override;
    IDrawManager* GetDrawManager() override;
    IDrawLayerManager* GetDrawLayerManager() override;
    IBGLayoutController* GetBGLayoutController() override;
    // The resource manager's cutscene graph; null without a resource manager.
    IResourceSceneGraph* GetResourceSceneGraph() override;
    std::int32_t Unused() override { return 0; }
    Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* GetPhysicsHost() override;

private:
    IWorld* world_ = nullptr;
};

}  // namespace vireo
