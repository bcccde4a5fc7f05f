/*
 * Brings the display up and down and carries the user's options to it each frame. The constructor
 * publishes the manager, then creates or adopts the device and builds the debug tools, draw
 * manager and renderer resources on it. The world-bound sub-objects come and go separately through
 * AttachWorld and DetachWorld, so the per-frame methods test those pointers before use. Within a
 * frame ApplySettings must run before UpdateOutputSize, because the first drops target groups of a
 * stale size and the second has them made again before BeginDrawing and EndDrawing bracket the
 * drawing.
 */
#include <Kiva/Engine/Fw/Graphics/GraphicsManager.h>

#include <Kiva/Engine/Dw/Animation/AnimationController.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/DebugText.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/RendererResources.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Fw/Graphics/FadeTasks.h>
#include <Kiva/Engine/Fw/Graphics/RenderTaskSet.h>
#include <Kiva/Engine/Fw/Graphics/ScreenFilterFrontEnd.h>
#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <plat/os/Process.h>

namespace Varn::Kiva::Engine::Fw::Framework::Graphics {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Mem = ::Varn::Kiva::Engine::Memory;

namespace {

GraphicsManager* gManager = nullptr;
::Varn::Kiva::Engine::SaidOnce gRendererNoted;

void NoteNoRenderer() {
    gRendererNoted.Log("[GraphicsManager] no renderer state block in this build: it is skipped\n", 5);
}

template <class T>
T* Make() {
    return new (Mem::MakeTag("Kiva.Fw.Framework")) T();
}

// Takes the pointer by reference so the member itself becomes null. That lets AttachWorld make the
// object again and turns a repeated DetachWorld into a no-op.
template <class T>
void Delete(T*& object) {
    delete object;
    object = nullptr;
}

}  // namespace

GraphicsManager::GraphicsManager() {
    if (gManager) plat::os::fatal("[GraphicsManager] a second graphics manager was created");
    // Published before the device exists, so code called from the rest of this constructor can
    // already get a manager that is only partly built.
    gManager = this;

    const InitialConfiguration* start = GetInitialConfiguration();
    const std::int64_t window = start ? std::int64_t(reinterpret_cast<std::intptr_t>(start->window)) : 0;
    const std::int64_t menu = start && start->menuBar && !DebugFacilitiesEnabled()
                                  ? std::int64_t(reinterpret_cast<std::intptr_t>(start->menuBar))
                                  : 0;
    if (RI::IsCreated()) {
        ownsDevice_ = false;
    } else {
        // Both end the program with the reason when the graphics device cannot be had.
        RI::Initialize();
        RI::CreateDevice(window, menu);
        ownsDevice_ = true;
    }
    // An adopted device may still carry states from its earlier use; both paths continue from the
    // same reset.
    RI::ResetDeviceState();
    // The debug drawing managers, after the device and before anything draws.
    debugUtility_ = new (::Varn::Kiva::Engine::Memory::MakeTag("Kiva.Dw.RenderInterface"))
        ::Varn::Kiva::Engine::Dw::RenderInterface::Util::Utility();
    debugText_ = new (::Varn::Kiva::Engine::Memory::MakeTag("Kiva.Dw.RenderInterface"))
        ::Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText::DebugTextManager(kDebugTextStoreBytes);
    drawManager = new (Mem::MakeTag("Kiva.Dw.Renderer.DrMgr")) ::Varn::Kiva::Engine::Dw::Renderer::DrawManager();
    ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::RegisterResourceTypes();
    rendererResources = new (Mem::MakeTag("Kiva.Dw.Renderer")) ::Varn::Kiva::Engine::Dw::Renderer::RendererResources();
    ::Varn::Kiva::Engine::Dw::Animation::AnimationModuleStartup();

    framePacer.ResetRates();
    // Gives a pacing interval of two refresh periods: 59.94 / 29.97 + 0.5 = 2.5, cut to 2, or
    // 10,010 ticks a frame.
    framePacer.SetTargetRate(29.97003f);
    outputWidth = outputHeight = 1;
    // Without a start-up configuration the defaults in the header stand, such as 1280 x 720 and a
    // shadow size of 1024.
    if (start) {
        renderWidth = start->renderWidth;
        renderHeight = start->renderHeight;
        screenWidth = start->screenWidth;
        screenHeight = start->screenHeight;
        scalingMode = start->scalingMode;
        shadowMapSize = start->shadowMapSize;
    }
    // Replaces the default of 1.0 with the display's current value, which BeginDrawing then writes
    // back every frame.
    brightness = RI::GetDisplayValue();
    RI::SetWindowSize(std::int32_t(renderWidth), std::int32_t(renderHeight));
    RI::SetFullScreen(fullScreen);
    RI::SetMenuInFullScreen(menuBarVisible);
    RI::SetBackBufferAsTarget();
    RI::BeginScene();
    const float black[4] = {0, 0, 0, 0};
    RI::Clear(1, black, 1.0f, 0);
    RI::EndScene();
}

GraphicsManager::~GraphicsManager() {
    // Comes first so that the sub-objects unregister while the draw manager and the device still
    // exist.
    DetachWorld();
    ::Varn::Kiva::Engine::Dw::Animation::AnimationModuleShutdown();
    ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::DestroyResourceFactorySet();
    delete rendererResources;
    // The manager stays published until the end of the destructor, so deleted members are nulled
    // for anyone who still reads them through it.
    rendererResources = nullptr;
    delete debugText_;
    delete debugUtility_;
    debugText_ = nullptr;
    debugUtility_ = nullptr;
    delete drawManager;
    drawManager = nullptr;
    if (ownsDevice_) RI::Finalize();
    if (gManager == this) gManager = nullptr;
}

GraphicsManager* GetGraphicsManager() { return gManager; }

// A pointer that is already set is kept, so a second call without DetachWorld makes nothing new
// and does not pass the new world on.
void GraphicsManager::AttachWorld(::Varn::Kiva::Engine::Common::ISceneObject::IWorld* world) {
    // Each is made and registered before the next is made.
    if (!renderTaskSet && (renderTaskSet = Make<RenderTaskSet>())) renderTaskSet->Register();
    if (!shadowTaskSet && (shadowTaskSet = Make<ShadowTaskSet>())) shadowTaskSet->Register();
    if (!screenFilterFrontEnd && (screenFilterFrontEnd = Make<ScreenFilterFrontEnd>()))
        screenFilterFrontEnd->CreateFilterManager(world);
    if (!compositeTaskSet && (compositeTaskSet = Make<CompositeTaskSet>())) compositeTaskSet->Register();
    if (!fadeSnapshot && (fadeSnapshot = Make<FadeSnapshot>())) fadeSnapshot->Register();
    if (!crossFade && (crossFade = Make<CrossFade>())) crossFade->Register();
    if (!planeFade && (planeFade = Make<PlaneFade>())) planeFade->Register();
}

// Unregister has to precede each delete: the task nodes are members of these objects, and the task
// lists would otherwise keep pointers into freed memory.
void GraphicsManager::DetachWorld() {
    if (planeFade) planeFade->Unregister();
    Delete(planeFade);
    if (crossFade) crossFade->Unregister();
    Delete(crossFade);
    if (fadeSnapshot) fadeSnapshot->Unregister();
    Delete(fadeSnapshot);
    if (compositeTaskSet) compositeTaskSet->Unregister();
    Delete(compositeTaskSet);
    if (screenFilterFrontEnd) screenFilterFrontEnd->DestroyFilterManager();
    Delete(screenFilterFrontEnd);
    if (shadowTaskSet) shadowTaskSet->Unregister();
    Delete(shadowTaskSet);
    if (renderTaskSet) renderTaskSet->Unregister();
    Delete(renderTaskSet);
}

void GraphicsManager::ApplySettings() {
    RI::SetWindowSize(std::int32_t(renderWidth), std::int32_t(renderHeight));
    RI::SetFullScreen(fullScreen);
    RI::SetMenuInFullScreen(menuBarVisible);
    // Handled ahead of the early return below, so a rebuilt menu is redrawn even with no world
    // attached. Clearing the flag limits it to one request per rebuild.
    if (menuChanged) {
        menuChanged = false;
        RI::RequestFrameRedraw();
    }
    if (!renderTaskSet) return;
    RenderTaskSet& set = *renderTaskSet;
    if (const Target* shadow = set.shadow[0]) {
        // The shadow target is twice as high as it is wide: a size of 1024 expects 1024 x 2048,
        // and a change to 2048 releases the set.
        if (shadow->width != shadowMapSize || shadow->height != shadowMapSize * 2) set.ReleaseShadowSet();
    }
    if (set.sceneColor && (set.renderSetWidth != renderWidth || set.renderSetHeight != renderHeight))
        set.ReleaseRenderSet();
    // The chain follows the screen size and the render set the render size, so changing one option
    // leaves the other group alone.
    if (set.chain[0] && (set.chainWidth != screenWidth || set.chainHeight != screenHeight)) set.ReleaseChain();
}

void GraphicsManager::UpdateOutputSize() {
    if (renderTaskSet) renderTaskSet->EnsureTargets();
    std::int32_t width = 1, height = 1;
    RI::GetClientSize(&width, &height);
    outputWidth = std::uint32_t(width);
    outputHeight = std::uint32_t(height);
}

void GraphicsManager::BeginDrawing() {
    RI::BeginFrame();
    if (shadowTaskSet) shadowTaskSet->BindShadowTargets();
    RI::SetDisplayValue(brightness);
    // The renderer's state block (lighting, anisotropy, colour correction, depth of field,
    // glare) is not in this build.
    NoteNoRenderer();
}

// The draw manager finishes its frame before the reset, so states it sets there do not carry over
// into the next frame.
void GraphicsManager::EndDrawing() {
    if (drawManager) drawManager->EndFrame();
    RI::ResetDeviceState();
}

void GraphicsManager::OnDrawManagerUpdate(std::int32_t step) {
    if (screenFilterFrontEnd) screenFilterFrontEnd->UpdateTime(step);
}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Graphics
