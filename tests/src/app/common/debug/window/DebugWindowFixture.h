// The debug windows' fixture: the toolkit over its input rig (ChervilFixture.h) and an
// application whose world holds a real engine actor container; clicks go through the rig's
// mouse at a component's absolute position.
#pragma once
#include "ChervilFixture.h"

#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Fw/Framework.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/CameraContainer.h>

#include <memory>
#include <optional>

namespace debug_window_test {

using namespace chervil_test;
namespace CS = ::Varn::Kiva::Engine::Common::ISceneObject;
namespace SO = ::Varn::Kiva::Engine::Fw::SceneObject;

class World final : public CS::IWorld {
public:
    World() : actors(this) {}
    CS::IActorContainer* GetActorContainer() override { return &actors; }
    CS::IResourceSceneGraph* GetResourceSceneGraph() override { return nullptr; }
    CS::ICameraContainer* GetCameraContainer() override { return &cameras; }
    CS::IApplicationConfiguration* GetConfiguration() override { return nullptr; }
    CS::IPhysicsSystem* GetPhysicsSystem() override { return nullptr; }
    CS::IDrawManager* GetDrawManager() override { return nullptr; }
    CS::IDrawLayerManager* GetDrawLayerManager() override { return nullptr; }
    CS::IBGLayoutController* GetBGLayoutController() override { return nullptr; }
    std::int32_t Unused() override { return 0; }
    ::Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* GetPhysicsHost() override { return nullptr; }
    SO::ActorContainer actors;
    SO::CameraContainer cameras;  // none at first
};

class App final : public ::Varn::Kiva::Engine::Fw::Framework::Framework {
public:
    ::Varn::Kiva::Engine::Fw::Framework::IWorld* GetWorld() override { return world.get(); }
    void CreateWorld() override {}
    void DestroyWorld() override {}
    std::unique_ptr<World> world = std::make_unique<World>();
};

class DebugWindowTest : public ChervilTest {
protected:
    void SetUp() override {
        ChervilTest::SetUp();
        app_.emplace();
    }
    void TearDown() override {
        ch::Shutdown();  // the windows go before the actors they look at
        app_.reset();
        ChervilTest::TearDown();
    }
    SO::Actor* AddActor(const char* name, std::int32_t kind = 1) {
        return static_cast<SO::Actor*>(app_->world->actors.CreateActor(name, kind));
    }
    void RemoveActor(SO::Actor* actor) { app_->world->actors.DestroyActor(actor); }
    // Opens the window on the desktop and runs the updates its nested layouts take to settle
    // (each panel lays out before its children do).
    template <class W>
    W* Open(W* window) {
        EXPECT_TRUE(ch::AddWindow(window));
        Step(), Step(), Step(), Step();
        return window;
    }
    static bool OnDesktop(const ch::Component* c) {
        for (std::int32_t i = 0; i < ch::desktop->GetChildCount(); ++i)
            if (ch::desktop->GetChild(i) == c) return true;
        return false;
    }
    // A left click in the middle of the component, through the rig's mouse.
    static void Click(const ch::Component& c) {
        PointAt(c.GetAbsoluteX() + c.width / 2, c.GetAbsoluteY() + c.height / 2);
        Step();
        rig::setMouseButton(0, true);
        Step();
        rig::setMouseButton(0, false);
        Step();
    }
    std::optional<App> app_;  // the engine's objects take their memory from its spaces
};

}  // namespace debug_window_test
