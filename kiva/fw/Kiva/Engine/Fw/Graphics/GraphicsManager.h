// The framework's owner of the display: the user's display options, the frame pacer and the
// per-frame graphics steps. The render interface and the renderer do not exist in this build
// yet, so the device steps (settings, output size, drawing begin and end, world attachment)
// do nothing and say so once in the engine log; the option fields and the pacer are real.
// One instance at a time (a second stops the program). Main thread only.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Fw/Graphics/FramePacer.h>
#include <Kiva/Engine/Memory/Object.h>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IWorld;
}

namespace Varn::Kiva::Engine::Fw::Framework::Graphics {

class GraphicsManager : public ::Varn::Kiva::Engine::Memory::Object {
public:
    // Takes the sizes from the published start-up configuration when there is one.
    GraphicsManager();
    ~GraphicsManager() override;

    void AttachWorld(::Varn::Kiva::Engine::Common::ISceneObject::IWorld* world);
    void DetachWorld();
    void ApplySettings();     // frame, after the menu commands
    void UpdateOutputSize();  // frame, after the pacer's Sync
    void BeginDrawing();      // row DRAW_FRAMEWORK_BEGIN
    void EndDrawing();        // row DRAW_FRAMEWORK_END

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
    FramePacer framePacer;
    bool fullScreen = false;
    bool menuBarVisible = true;
    bool menuChanged = false;  // set by the menu manager after a rebuild
    bool menuOpen = false;     // a menu of the window is open
};

// The published graphics manager, or null.
GraphicsManager* GetGraphicsManager();

}  // namespace Varn::Kiva::Engine::Fw::Framework::Graphics
