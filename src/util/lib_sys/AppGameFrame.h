// The per-frame hooks of every game service object (loaders, the background, actor, GUI,
// battle, field and zone interfaces, the sound and effect interfaces, the resource manager,
// the input hub). The application calls them from its frame tasks; every hook is empty
// unless the service overrides it. It sits at the foot of the game's libraries so that every
// service, the lowest ones included, derives from it without reaching up. Main thread only.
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
