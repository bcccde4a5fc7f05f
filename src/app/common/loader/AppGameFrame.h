// The application's row interfaces over the actor and GUI services, beside the per-frame
// hooks every service derives from.
#pragma once
#include <util/lib_sys/AppGameFrame.h>

#include <cstdint>

namespace vireo {

// The actor interface's work at the application's actor, pre-transform and scene rows; each
// forwards to the scene. Main thread, or the row's task threads for the path rows.
class ActorFrameRows {
public:
    virtual void updateActorCle(std::int32_t* ticks) = 0;
    virtual void updateActor2(std::int32_t* ticks) = 0;
    virtual void updateActorOth(std::int32_t* ticks) = 0;
    virtual void updateActor3(std::int32_t* ticks) = 0;
    virtual void updateActorHi(std::int32_t* ticks) = 0;
    virtual void updateActorLow(std::int32_t* ticks) = 0;
    virtual void updateActor4(std::int32_t* ticks) = 0;
    virtual void updateActorFix(std::int32_t* ticks) = 0;
    virtual void updateActor5(std::int32_t* ticks) = 0;
    virtual void updatePreTransform(std::int32_t* ticks) = 0;
    virtual void updateSceneChr(std::int32_t* ticks) = 0;
    virtual void updateScene2(std::int32_t* ticks) = 0;
    virtual void updateSceneCle(std::int32_t* ticks) = 0;
    virtual void updateScene3(std::int32_t* ticks) = 0;
    virtual void updateScenePath(std::int32_t* ticks) = 0;
    virtual void updateScenePathPart(std::int32_t* ticks, std::int32_t part) = 0;
    virtual void updateVfxSniffCamera(std::int32_t* ticks) = 0;
    virtual void prepareDraw() = 0;
    virtual ~ActorFrameRows() = default;
};

// The GUI interface's drawing steps outside its frame hooks.
class GuiFrameSteps {
public:
    // The GUI manager's menu-texture pass; runs before the game is ready too.
    virtual void drawMenuTexture() = 0;
    virtual void prepareDraw() = 0;
    virtual void drawBackBuffer() = 0;
    virtual ~GuiFrameSteps() = default;
};

}  // namespace vireo
