// The actor interface: the application's frame service for the scene. It makes the global
// scene (under an owner-checked lock) and, in each actor and scene frame task, runs the
// scene phases that task owns. With no scene, or with ticks not above 0, a phase task does
// nothing (the scene task then closes the frame instead). It also hands the spare model's
// node to the renderer's light set when that node changes.
#pragma once
#include <cstdint>

#include <app/common/loader/AppGameFrame.h>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}

namespace vireo::scene {
class Scene;
}

namespace vireo::actor {

using ResourceNode = Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;

struct ActorInterfaceHooks {
    // The player event of the scene task: whether it is due (the field player's state test,
    // the scene or field-object flag, zone 100) and the player object's event 25 (null: never).
    bool (*playerEventDue)(const scene::Scene& scene) = nullptr;
    void (*playerEvent)(std::int32_t code) = nullptr;
    // The character loader's spare model node and the renderer's light set (null: none).
    ResourceNode* (*spareModelNode)() = nullptr;
    void (*setLightSet)(ResourceNode* node) = nullptr;
    // The world render object's switches 0-8 and the renderer's two switches.
    void (*setRenderSwitch)(std::int32_t index, bool on) = nullptr;
    void (*setRendererSwitch)(std::int32_t index, bool on) = nullptr;
};

// The scene's creation lock: one owner, never entered twice (the program stops).
void enterSceneLock();
void leaveSceneLock();

class ActorInterface : public AppGameFrameInterface<ActorInterface>, public ActorFrameRows {
public:
    // Makes the global scene when there is none (and a factory is installed).
    ActorInterface();
    // Destroys the global scene.
    ~ActorInterface() override;
    ActorInterface(const ActorInterface&) = delete;
    ActorInterface& operator=(const ActorInterface&) = delete;

    void setHooks(const ActorInterfaceHooks& hooks) { hooks_ = hooks; }

    // Slots of the frame.
    void onInitialize() override;
    void onDebugDraw() override;
    void onUpdate(std::int32_t* ticks) override;
    void onInterval(std::int32_t* ticks) override;
    void updateScene(std::int32_t* ticks) override;
    void onResidentReady();
    // Rows of the actor and scene tasks.
    void updateActorCle(std::int32_t* ticks) override;
    void updateActor2(std::int32_t* ticks) override;
    void updateActorOth(std::int32_t* ticks) override;
    void updateActor3(std::int32_t* ticks) override;
    void updateActorHi(std::int32_t* ticks) override;
    void updateActorLow(std::int32_t* ticks) override;
    void updateActor4(std::int32_t* ticks) override;
    void updateActorFix(std::int32_t* ticks) override;
    void updateActor5(std::int32_t* ticks) override;
    void updatePreTransform(std::int32_t* ticks) override {}
    void updateSceneChr(std::int32_t* ticks) override;
    void updateScene2(std::int32_t* ticks) override;
    void updateSceneCle(std::int32_t* ticks) override;
    void updateScene3(std::int32_t* ticks) override { finishScene(ticks); }
    void updateScenePath(std::int32_t* ticks) override;
    void updateScenePathPart(std::int32_t* ticks, std::int32_t part) override { updatePathWorker(ticks, part); }
    void updateVfxSniffCamera(std::int32_t* ticks) override { updateSniffCamera(ticks); }
    void prepareDraw() override { prepareDrawSwitches(); }

    std::int32_t finishScene(std::int32_t* ticks);
    std::int32_t updatePathWorker(std::int32_t* ticks, std::int32_t worker);
    std::int32_t updateSniffCamera(std::int32_t* ticks);
    // The second renderer switch.
    bool prepareDrawSwitches();
    void refreshLightSet();
    ResourceNode* lightSetNode() const { return lightSetNode_; }

    static scene::Scene* getScene();

private:
    scene::Scene* running(const std::int32_t* ticks) const;

    ActorInterfaceHooks hooks_;
    ResourceNode* lightSetNode_ = nullptr;
};

}  // namespace vireo::actor
