#include <Kiva/Engine/Fw/Graphics/GraphicsManager.h>

#include <Kiva/Engine/Fw/FwLocal.h>
#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <plat/os/Process.h>

namespace Varn::Kiva::Engine::Fw::Framework::Graphics {
namespace {

GraphicsManager* gManager = nullptr;
std::atomic<bool> gDeviceNoted{false};

void NoteNoDevice() {
    Detail::LogAbsentOnce(gDeviceNoted, "[GraphicsManager] no render interface in this build: device steps skipped\n");
}

}  // namespace

GraphicsManager::GraphicsManager() {
    if (gManager) plat::os::fatal("[GraphicsManager] a second graphics manager was created");
    gManager = this;
    framePacer.ResetRates();
    framePacer.SetTargetRate(30000.0f / 1001.0f);
    if (const InitialConfiguration* start = GetInitialConfiguration()) {
        renderWidth = start->renderWidth;
        renderHeight = start->renderHeight;
        screenWidth = start->screenWidth;
        screenHeight = start->screenHeight;
        scalingMode = start->scalingMode;
        shadowMapSize = start->shadowMapSize;
    }
}

GraphicsManager::~GraphicsManager() {
    if (gManager == this) gManager = nullptr;
}

GraphicsManager* GetGraphicsManager() { return gManager; }

void GraphicsManager::AttachWorld(::Varn::Kiva::Engine::Common::ISceneObject::IWorld*) { NoteNoDevice(); }
void GraphicsManager::DetachWorld() { NoteNoDevice(); }
void GraphicsManager::ApplySettings() { NoteNoDevice(); }
void GraphicsManager::UpdateOutputSize() { NoteNoDevice(); }
void GraphicsManager::BeginDrawing() { NoteNoDevice(); }
void GraphicsManager::EndDrawing() { NoteNoDevice(); }

}  // namespace Varn::Kiva::Engine::Fw::Framework::Graphics
