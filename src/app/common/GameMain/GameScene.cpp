/*
 * Connects the scene module to the game by handing it function pointers for the task id server,
 * the script caller, the player handle and the scene itself. Installing them creates nothing. The
 * physics functions set the world as a static of Scene, configure the current scene and clear the
 * static again.
 */
#include "GameScene.h"

#include <app/common/field/PlayerController.h>
#include <app/common/lang/java/JavaInterface.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/scene/Scene.h>
#include <app/common/scene/SceneTaskIdServer.h>

#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsHost.h>

namespace vireo {
namespace {

// Each override names ScriptTaskIdServer explicitly; an unqualified issueId or releaseId here
// would find the override itself and recurse without end.
class GameSceneTaskIds final : public scene::SceneTaskIdServer, public main::ScriptTaskIdServer {
public:
    static constexpr std::uint32_t kTaskKind = 6;
    std::uint32_t getKind() const override { return kTaskKind; }
    std::uint32_t issueId() override { return main::ScriptTaskIdServer::issueId(); }
    void releaseId(std::uint32_t id) override { main::ScriptTaskIdServer::releaseId(id); }
    bool isKnownId(std::uint32_t id) const override { return main::ScriptTaskIdServer::isValidId(id); }
};

// The check runs when the factory is called, not when it is installed. The server is a new object
// that passes to the caller.
scene::SceneTaskIdServer* makeSceneTaskIds() {
    // The script task ids are set up at start-up; without them (a bare test) no server.
    return main::scriptTaskIdsInitialised() ? new GameSceneTaskIds : nullptr;
}

// The slot starts zeroed, so a call that stores no result gives 0.
std::int32_t callSceneScript(const char* className, const char* methodName) {
    lang::java::VmSlot result{};
    lang::java::JavaVm::callClassMethod(className, methodName, nullptr, 0, &result, lang::java::kHostInt);
    return static_cast<std::int32_t>(result.value);
}

}  // namespace

void installGameScene() {
    scene::setSceneTaskIdServerFactory(&makeSceneTaskIds);
    scene::setSceneScriptCaller(&callSceneScript);
    scene::setPlayerHandleSource(&field::PlayerController::currentPlayerHandle);
    scene::setSceneFactory(&scene::makeGameScene);
}

// A null world, or one without a physics host, clears the scene's physics world just as
// releaseScenePhysicsWorld does.
void installScenePhysicsWorld(Varn::Kiva::Engine::Common::ISceneObject::IWorld* world) {
    Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* host = world ? world->GetPhysicsHost() : nullptr;
    scene::Scene::setPhysicsWorld(host ? host->GetWorld() : nullptr);
}

// Without a scene this does nothing and is not repeated later, so call it once the scene exists.
void setupScenePhysics() {
    scene::Scene* s = scene::Scene::getInstance();
    if (!s) return;
    s->installIkRaycast();
    s->setupPhysicsWorld(1);
}

void releaseScenePhysicsWorld() {
    scene::Scene::setPhysicsWorld(nullptr);
}

}  // namespace vireo
