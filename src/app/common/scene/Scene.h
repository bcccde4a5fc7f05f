// The scene: the frame steps the actor interface runs (its numbered update phases and the
// steps around them). Only what the actor interface calls exists here, each step empty;
// the scene's own subsystem fills them in. The global scene is made by the actor interface
// through the installed factory: without one there is no scene.
#pragma once
#include <cstdint>

namespace vireo::scene {

class Scene {
public:
    static constexpr std::int32_t kLastPhase = 12;
    static constexpr std::int32_t kLayerWords = 9;

    virtual ~Scene() = default;
    virtual void initialize() {}
    virtual void lateInitialize() {}
    virtual void updateActors(std::int32_t ticks) {}
    // Phase 0-12, pass 0 or 1.
    virtual void runUpdatePhase(std::int32_t phase, std::int32_t pass) {}
    virtual void debugDraw() {}
    virtual void preStep() {}
    // True for the first pre-step after the game was paused.
    virtual bool firstStepAfterPause() const { return false; }
    virtual void notifyFrameTime(std::int32_t ticks) {}  // the five listener lists
    virtual void postStep() {}
    virtual void transformSteps() {}
    virtual void setRunning(bool running) {}
    virtual void endOfFrameStep1() {}
    virtual void endOfFrameStep2() {}
    virtual void shadowAttachmentUpdate() {}
    virtual void copyRigidBodyMatrices() {}
    virtual void followerStep() {}                               // the player-following helper
    virtual void pathSearchUpdate() {}                           // the scene data sheet's path search
    virtual std::int32_t pathWorkerStep(std::int32_t worker) { return 0; }
    virtual std::int32_t sniffCameraQuery() { return 0; }
    virtual std::uint32_t flagWord() const { return 0; }
    // The render layer words (0-8) and the two renderer words; 0 means the switch is on.
    virtual std::uint32_t layerWord(std::int32_t index) const { return 0; }
    virtual std::uint32_t rendererWord(std::int32_t index) const { return 0; }

    std::uint32_t drawCounter = 0;
};

using SceneFactory = Scene* (*)();
// Installed by the scene's owner (null: no scene is made).
void setSceneFactory(SceneFactory factory);
SceneFactory sceneFactory();

}  // namespace vireo::scene
