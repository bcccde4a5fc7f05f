/*
 * Assembles the game world from a camera container, background layout, physics set-up, draw
 * layers, scene root and actor container, and answers queries for them. The constructor builds the
 * parts in order and carries on when the physics set-up fails, in which case GetPhysicsHost
 * answers null. CutWorld forwards its queries to the world it points to, apart from the resource
 * scene graph, which it takes from the resource manager.
 */
#include <app/common/GameMain/world/VireoWorld.h>

#include <app/common/GameMain/world/PhysicsWorldSetup.h>

#include <Kiva/Engine/Common/ISceneObject/IPhysicsSystem.h>
#include <Kiva/Engine/Dw/SceneGraph/DagNode.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/CameraContainer.h>
#include <Kiva/Engine/Fw/SceneObject/DrawLayer/DrawLayerManager.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <app/common/loader/ResourceManager.h>
#include <app/common/scene/actor/SceneActorKivaInterface.h>

#include <atomic>

namespace vireo {

namespace SO = Varn::Kiva::Engine::Fw::SceneObject;
namespace Mem = Varn::Kiva::Engine::Memory;

namespace ISO = Varn::Kiva::Engine::Common::ISceneObject;
namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;

namespace {
::Varn::Kiva::Engine::SaidOnce gAbsentNoted;

// Name, layer number, group, the effects' two option bytes (the first: screen space), not
// culled, three unread bytes, pass bits (1 main, 2 filter, 4 3-D menu, 8 menu). The menu
// pass's layers are the screen's: an effect on one of them draws through its own 2-D camera,
// in the GUI's pixels, not the world camera's view.
constexpr std::uint8_t kScreenSpace = 1;
// Each entry's layer number equals its index in kLayers, and its group number matches an index in
// kGroups, so adding or moving a layer means changing the entry and the array together. For
// example, kMenu is layer 3 in group 3, screen space, not culled, and drawn in the menu pass (8).
constexpr ISO::DrawLayerEntry kModel{"MODEL", 0, 0, {}, 0, {}, 1};
constexpr ISO::DrawLayerEntry kFilter{"FILTER", 1, 1, {}, 1, {}, 2};
constexpr ISO::DrawLayerEntry kEff{"EFF", 2, 0, {}, 0, {}, 1};
constexpr ISO::DrawLayerEntry kMenu{"MENU", 3, 3, {kScreenSpace, 0}, 1, {}, 8};
constexpr ISO::DrawLayerEntry kFixedMenu{"FIXEDMENU", 4, 3, {kScreenSpace, 0}, 1, {}, 8};
constexpr ISO::DrawLayerEntry kComposite{"COMPOSITE", 5, 3, {kScreenSpace, 0}, 1, {}, 8};
constexpr ISO::DrawLayerEntry kBg{"BG", 6, 0, {}, 0, {}, 1};
constexpr ISO::DrawLayerEntry k3dMenu{"3DMENU", 7, 2, {}, 0, {}, 4};
constexpr ISO::DrawLayerEntry kInsertion{"INSERTION", 8, 0, {}, 0, {}, 1};
constexpr const ISO::DrawLayerEntry* kLayers[] = {&kModel,     &kFilter, &kEff,    &kMenu,     &kFixedMenu,
                                                  &kComposite, &kBg,     &k3dMenu, &kInsertion};
// Bucket-set exponents per group.
constexpr ISO::DrawLayerGroupEntry kGroup0{9, 8, 3}, kGroup1{4, 4, 0}, kGroup2{9, 8, 3}, kGroup3{4, 4, 0};
constexpr const ISO::DrawLayerGroupEntry* kGroups[] = {&kGroup0, &kGroup1, &kGroup2, &kGroup3};
// The counts are written by hand: 9 has to match the length of kLayers and 4 that of kGroups.
constexpr ISO::DrawLayerTable kTable{9, 4, kLayers, kGroups, &kModel};
// The option word the model objects read of the world's physics.
class PhysicsOptions final : public ISO::IPhysicsSystem {
public:
    explicit PhysicsOptions(std::uint32_t word) : word_(word) {}
    std::uint32_t GetOptionWord() const override { return word_; }

private:
    std::uint32_t word_;
};

}  // namespace

const ISO::DrawLayerTable& VireoWorld::GetDrawLayerTable() { return kTable; }

// The word is fixed when the object is made, so a new word means a new object. A pointer to the
// previous one dangles after this call and has to be fetched again.
void VireoWorld::SetPhysicsOptions(std::uint32_t word) {
    delete physicsSystem;
    physicsSystem = new PhysicsOptions(word);
}

VireoWorld* VireoWorld::Create() { return new (SO::MemorySpace(nullptr), Mem::MakeTag("Vireo.GameMain")) VireoWorld(); }

void VireoWorld::Destroy(VireoWorld* world) { delete world; }

VireoWorld::VireoWorld() {
    cameraContainer = new SO::CameraContainer();
    bgLayoutController = new SO::BGLayoutController();
    // This can be null. The world is completed all the same, so code that uses physics_ has to
    // check it first.
    physics_ = PhysicsWorldSetup::Create();
    // Without a renderer yet the manager keeps the table and answers no layers.
    auto* layers = new SO::DrawLayer::DrawLayerManager();
    if (layers) layers->Setup(&kTable, GetDrawManager());
    drawLayerManager = layers;
    sceneRoot_ = new (SO::MemorySpace(nullptr), Mem::MakeTag("Vireo.GameMain")) SG::DagNode();
    // This reference is the world's own, and the Release in the destructor gives it back.
    if (sceneRoot_) sceneRoot_->AddRef();
    // The actor container receives this while the constructor is still running, so it is made
    // after the other parts: by now the camera container, physics, layer manager and scene root
    // have been assigned.
    actorContainer = new scene::SceneKivaActorContainer(this);
    // The guard is shared by all worlds, so a second world made in the same process does not
    // repeat the line.
    if (gAbsentNoted.First())
        Varn::Kiva::Engine::EngineLog(
            "[VireoWorld] no physics collision world in this build: the world answers null for it\n", 2);
}

VireoWorld::~VireoWorld() {
    if (sceneRoot_) sceneRoot_->Release();
    sceneRoot_ = nullptr;
    delete drawLayerManager;
    drawLayerManager = nullptr;
    // Physics goes after the scene root and the layer manager have been let go. Destroy accepts
    // the null that a failed Create left here.
    PhysicsWorldSetup::Destroy(physics_);
}

Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* VireoWorld::GetPhysicsHost() {
    return physics_ ? physics_->GetHost() : nullptr;
}

// The resource manager itself serves as the scene graph here, whereas CutWorld answers the
// manager's separate cutscene graph.
VireoWorld::IResourceSceneGraph* VireoWorld::GetResourceSceneGraph() { return loader::getResourceManager(); }

void* VireoWorld::GetInquiryPackResource() {
    loader::ResourceManager* manager = loader::getResourceManager();
    return manager ? manager->inquiry() : nullptr;
}

// Without a world behind it, this and the other forwarders answer null, so callers have to check
// the result.
CutWorld::IActorContainer* CutWorld::GetActorContainer() { return world_ ? world_->GetActorContainer() : nullptr; }
CutWorld::ICameraContainer* CutWorld::GetCameraContainer() { return world_ ? world_->GetCameraContainer() : nullptr; }
CutWorld::IApplicationConfiguration* CutWorld::GetConfiguration() {
    return world_ ? world_->GetConfiguration() : nullptr;
}
CutWorld::IPhysicsSystem* CutWorld::GetPhysicsSystem() { return world_ ? world_->GetPhysicsSystem() : nullptr; }
CutWorld::IDrawManager* CutWorld::GetDrawManager() { return world_ ? world_->GetDrawManager() : nullptr; }
CutWorld::IDrawLayerManager* CutWorld::GetDrawLayerManager() {
    return world_ ? world_->GetDrawLayerManager() : nullptr;
}
CutWorld::IBGLayoutController* CutWorld::GetBGLayoutController() {
    return world_ ? world_->GetBGLayoutController() : nullptr;
}
CutWorld::IResourceSceneGraph* CutWorld::GetResourceSceneGraph() {
    // world_ plays no part here: a cutscene graph can be had even when no world is set, as long as
    // there is a resource manager.
    loader::ResourceManager* manager = loader::getResourceManager();
    return manager ? manager->cutsceneGraph() : nullptr;
}
Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* CutWorld::GetPhysicsHost() {
    return world_ ? world_->GetPhysicsHost() : nullptr;
}

}  // namespace vireo
