// The renderer's global drawing utilities and the renderer manager that the framework's draw
// manager keeps to set them up and tear them down. One DrawUtil exists between renderer
// start-up and shutdown. Main thread only.
#pragma once
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace Util {
class DrawUtil : public DwRendererMemoryObject {
public:
    DrawUtil() = default;
    ~DrawUtil() override = default;
    DrawUtil(const DrawUtil&) = delete;
    DrawUtil& operator=(const DrawUtil&) = delete;
};

// Makes the one instance (null when memory is exhausted). A second creation while one
// exists, and a destruction without one, stop the program: start-up and shutdown are
// paired by the renderer manager alone.
DrawUtil* CreateDrawUtil();
void DestroyDrawUtil();
DrawUtil* GetDrawUtil();
}  // namespace Util

class RendererManager : public DwRendererMemoryObject {
public:
    // Creates the draw utilities.
    RendererManager();
    // Destroys them.
    ~RendererManager() override;
    RendererManager(const RendererManager&) = delete;
    RendererManager& operator=(const RendererManager&) = delete;
};

// Under "Kiva.Dw.Renderer"; null when memory is exhausted.
RendererManager* CreateRendererManager();

}  // namespace Varn::Kiva::Engine::Dw::Renderer
