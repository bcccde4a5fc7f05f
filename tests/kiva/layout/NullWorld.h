// The game world as the layout tests need it: nothing but the physics host the test gives.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/ISceneObject/IWorld.h>

namespace laytest {

// Getters return null and Unused returns 0, except for the physics host, which is whatever the
// test has put into the public field. Code run against this world must therefore cope without
// actors, cameras, drawing or configuration.
struct NullWorld : Varn::Kiva::Engine::Common::ISceneObject::IWorld {
    // A plain pointer that this struct never deletes, so the test keeps the host alive while the
    // world is in use. Until it is set, GetPhysicsHost returns null.
    Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* host = nullptr;
    Varn::Kiva::Engine::Common::ISceneObject::IActorContainer* GetActorContainer() override { return nullptr; }
    Varn::Kiva::Engine::Common::ISceneObject::IResourceSceneGraph* GetResourceSceneGraph() override { return nullptr; }
    Varn::Kiva::Engine::Common::ISceneObject::ICameraContainer* GetCameraContainer() override { return nullptr; }
    Varn::Kiva::Engine::Common::ISceneObject::IApplicationConfiguration* GetConfiguration() override { return nullptr; }
    Varn::Kiva::Engine::Common::ISceneObject::IPhysicsSystem* GetPhysicsSystem() override { return nullptr; }
    Varn::Kiva::Engine::Common::ISceneObject::IDrawManager* GetDrawManager() override { return nullptr; }
    Varn::Kiva::Engine::Common::ISceneObject::IDrawLayerManager* GetDrawLayerManager() override { return nullptr; }
    Varn::Kiva::Engine::Common::ISceneObject::IBGLayoutController* GetBGLayoutController() override { return nullptr; }
    std::int32_t Unused() override { return 0; }
    // The field is read on each call, so a host set or cleared later takes effect at once.
    Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* GetPhysicsHost() override { return host; }
};

}  // namespace laytest
