// The framework's owner of the display: it creates the render interface's device, keeps the
// user's display options and hands them to the render interface every frame, owns the
// render-task, shadow, screen-filter and fade sub-objects (made when the world attaches),
// paces the frames and owns the debug ground grid and the renderer's draw manager. The
// renderer's state block does not exist in this build; its step says so once in the engine
// log. One instance at a time (a second stops the program). Main thread only.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Fw/Graphics/FramePacer.h>
#include <Kiva/Engine/Fw/Graphics/MayaGrid.h>
#include <Kiva/Engine/Memory/Object.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface::Util {
class Utility;
namespace DebugText {
class DebugTextManager;
}
}  // namespace Varn::Kiva::Engine::Dw::RenderInterface::Util

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IWorld;
}

namespace Varn::Kiva::Engine::Dw::Renderer {
class DrawManager;
class RendererResources;
}

namespace Varn::Kiva::Engine::Fw::Framework::Graphics {

class RenderTaskSet;
class ShadowTaskSet;
class ScreenFilterFrontEnd;
class CompositeTaskSet;
class FadeSnapshot;
class CrossFade;
class PlaneFade;

class GraphicsManager : public ::Varn::Kiva::Engine::Memory::Object {
public:
    // Takes the sizes from the published start-up configuration when there is one and creates
    // the device (unless one exists already; then it is used and left alone at the end).
    GraphicsManager();
    ~GraphicsManager() override;

    // Creates and registers the seven sub-objects; DetachWorld removes them in reverse.
    void AttachWorld(::Varn::Kiva::Engine::Common::ISceneObject::IWorld* world);
    void DetachWorld();
    // Hands the options to the render interface and releases target groups whose size no
    // longer matches (UpdateOutputSize re-creates them in the same frame).
    void ApplySettings();     // frame, after the menu commands
    void UpdateOutputSize();  // frame, after the pacer's Sync
    void BeginDrawing();      // row DRAW_FRAMEWORK_BEGIN
    void EndDrawing();        // row DRAW_FRAMEWORK_END: the renderer's end of frame, then the render-state cache reset
    void OnDrawManagerUpdate(std::int32_t step);  // the option blocks' time update

    FramePacer& GetFramePacer() { return framePacer; }

    std::uint32_t outputWidth = 1, outputHeight = 1;  // 1, 1 while there is no back buffer
    std::uint32_t renderWidth = 1280, renderHeight = 720;
    std::uint32_t screenWidth = 1280, screenHeight = 720;
    std::uint32_t scalingMode = 1;  // 1 scale to fit, 3 one to one
    std::uint32_t shadowMapSize = 1024;
    float brightness = 1.0f;
    bool drawEnabled = true;       // every framework draw task does nothing while clear
    bool sceneEnabled = false;     // 3-D passes
    bool compositeEnabled = false;  // 2-D passes and the back-buffer copy
    std::uint32_t anisotropy = 1;
    bool lightingAdvanced = false, colorCorrectionAdvanced = false, depthOfFieldAdvanced = false,
         glareAdvanced = false, scalingAdvanced = false;
    std::uint32_t clearFlags = 7;  // bit 0 colour, 1 depth, 2 stencil
    float clearColor[4] = {0, 0, 0, 0};
    float clearDepth = 1.0f;
    std::uint16_t clearStencil = 0;
    MayaGrid grid;
    FramePacer framePacer;
    RenderTaskSet* renderTaskSet = nullptr;
    ShadowTaskSet* shadowTaskSet = nullptr;
    ScreenFilterFrontEnd* screenFilterFrontEnd = nullptr;
    CompositeTaskSet* compositeTaskSet = nullptr;
    FadeSnapshot* fadeSnapshot = nullptr;
    CrossFade* crossFade = nullptr;
    PlaneFade* planeFade = nullptr;
    // Made after the device, deleted before it (null when its memory cannot be had).
    ::Varn::Kiva::Engine::Dw::Renderer::DrawManager* drawManager = nullptr;
    ::Varn::Kiva::Engine::Dw::Renderer::RendererResources* rendererResources = nullptr;
    bool fullScreen = false;
    bool menuBarVisible = true;
    bool menuChanged = false;  // set by the menu manager after a rebuild
    bool menuOpen = false;     // a menu of the window is open

private:
    // Room for 2,048 glyphs of debug text per draw.
    static constexpr std::uint32_t kDebugTextStoreBytes = 2048 * 6 * 12;
    bool ownsDevice_ = false;
    ::Varn::Kiva::Engine::Dw::RenderInterface::Util::Utility* debugUtility_ = nullptr;
    ::Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText::DebugTextManager* debugText_ = nullptr;
};

// The published graphics manager, or null.
GraphicsManager* GetGraphicsManager();

}  // namespace Varn::Kiva::Engine::Fw::Framework::Graphics
