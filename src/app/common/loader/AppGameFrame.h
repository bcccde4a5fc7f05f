// The per-frame hooks of every game service object (loaders, the background, actor, GUI,
// battle, field and zone interfaces, the resource manager, the input hub). The application
// calls them from its frame tasks; every hook is empty unless the service overrides it.
// Main thread only.
#pragma once
#include <cstdint>

namespace vireo {

class AppGameFrame {
public:
    virtual void onInitialize() {}                        // once, by the creator
    virtual void onHook1() {}                             // not called by the application
    virtual void onHook2() {}                             // not called by the application
    virtual void onTerminate() {}                         // once, before the destructor
    virtual void onDebugDraw() {}                         // the service's debug overlay
    virtual void onDrawEnd() {}                           // end of the frame's drawing
    virtual void onHook6(std::uint32_t) {}                // not called by the application
    virtual void onUpdate(std::int32_t* ticks) {}         // the service's frame task
    virtual void onUpdateEnd(std::int32_t* ticks) {}      // "UPDATE_FRAMEWORK_END"
    virtual void onInterval(std::int32_t* ticks) {}       // the interval step
    virtual void updateScene(std::int32_t* ticks) {}      // "UPDATE_SCENE_VIREO"
    virtual void onHook11() {}                            // not called by the application
    virtual void onPause(std::uint32_t flags) {}          // pause and suspend
    virtual void onResume(std::uint32_t flags) {}         // resume
    virtual void onStop() {}                              // the close request
    virtual ~AppGameFrame() = default;
};

// One instantiation per service class; adds nothing to the hooks.
template <class T>
class AppGameFrameInterface : public AppGameFrame {};

}  // namespace vireo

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
