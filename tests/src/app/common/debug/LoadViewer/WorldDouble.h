// A world for the actor and camera pages: a real actor container, and cameras of which the
// test names the current one.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>

#include <string>

namespace viewer_test {

namespace SO = ::Varn::Kiva::Engine::Common::ISceneObject;
namespace Math = ::Varn::Kiva::Engine::Math;

// Keeps a name and a view matrix. The other setters drop their value and the matching getters
// return fixed ones, so a test must not expect to read back a priority or a value.
class Camera final : public SO::ICamera {
public:
    SO::ICameraContainer* GetContainer() override { return nullptr; }
    const char* GetName() const override { return name.c_str(); }
    void SetPriority(std::int32_t) override {}
    std::int32_t GetPriority() const override { return 0; }
    void SetViewMatrix(const Math::Matrix44& m) override { view = m; }
    const Math::Matrix44& GetViewMatrix() const override { return view; }
    void SetProjectionMatrix(const Math::Matrix44&) override {}
    // Returns the view matrix, because a reference to some matrix is needed and
    // SetProjectionMatrix stores none.
    const Math::Matrix44& GetProjectionMatrix() const override { return view; }
    std::int32_t GetIndex() override { return 0; }
    float GetValue() const override { return 0; }
    void SetValue(float) override {}
    std::string name;
    Math::Matrix44 view{};
};

// Holds at most one camera, the one a test puts in active. The pointer is borrowed: nothing here
// deletes it, so the test's camera must live as long as it is set.
class Cameras final : public SO::ICameraContainer {
public:
    SO::ICamera* CreateCamera(const char*) override { return nullptr; }
    void DestroyCamera(SO::ICamera*) override {}
    SO::ICamera* CreateSlaveCamera() override { return nullptr; }
    void DestroySlaveCamera() override {}
    SO::ICamera* FindCamera(const char*) override { return nullptr; }
    // Agrees with GetActiveCamera: the count is 1 exactly when index 0 gives a camera, so a loop
    // over the count never meets null.
    std::int32_t GetActiveCameraCount() override { return active != nullptr ? 1 : 0; }
    std::int32_t GetCameraIndex(const SO::ICamera*) override { return 0; }
    SO::ICamera* GetActiveCamera(std::int32_t index) override { return index == 0 ? active : nullptr; }
    void SelectActiveCamera() override {}
    SO::ICamera* GetMainCamera() override { return active; }
    SO::ICamera* GetSlaveCamera() override { return nullptr; }
    SO::ICamera* active = nullptr;
};

// Provides actors and cameras; the remaining systems are null, so code run against this world must
// not depend on them.
class World final : public SO::IWorld {
public:
    // The container receives this while the World is still being constructed. The cameras member
    // is declared before actors and therefore already exists at that point.
    World() : actors(new ::Varn::Kiva::Engine::Fw::SceneObject::ActorContainer(this)) {}
    // Deleted in the destructor body, so the container goes while the World and its cameras are
    // still whole.
    ~World() override { delete actors; }
    SO::IActorContainer* GetActorContainer() override { return actors; }
    SO::IResourceSceneGraph* GetResourceSceneGraph() override { return nullptr; }
    // Points into the World itself, so it is valid for the World's lifetime and needs no release.
    SO::ICameraContainer* GetCameraContainer() override { return &cameras; }
    SO::IApplicationConfiguration* GetConfiguration() override { return nullptr; }
    SO::IPhysicsSystem* GetPhysicsSystem() override { return nullptr; }
    SO::IDrawManager* GetDrawManager() override { return nullptr; }
    SO::IDrawLayerManager* GetDrawLayerManager() override { return nullptr; }
    SO::IBGLayoutController* GetBGLayoutController() override { return nullptr; }
    std::int32_t Unused() override { return 0; }
    ::Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* GetPhysicsHost() override { return nullptr; }
    Cameras cameras;
    ::Varn::Kiva::Engine::Fw::SceneObject::ActorContainer* actors;
};

}  // namespace viewer_test
