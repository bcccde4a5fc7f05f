/*
 * Splits a frame's drawing into main-thread tasks that work on the attached world. A drawing task
 * first tests the graphics manager's switches; the passes that draw layer items then have Collect
 * enable the layers and set the bucket mask, and a task that gets past its switches ends by
 * kicking the command buffer. The passes talk to each other through the renderer's draw context
 * and the targets left bound, so their order matters: camera and shadow maps, depth, screen
 * shadow, main scene, and the blit to the back buffer after the picture is complete.
 */
#include <Kiva/Engine/Fw/Draw/FrameworkDrawManager.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Common/ISceneObject/IDrawLayerManager.h>
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/DrawUtil.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterManager.h>
#include <Kiva/Engine/Dw/Renderer/ShadowFilter.h>
#include <Kiva/Engine/Dw/SceneGraph/ResourceAsyncManager.h>
#include <Kiva/Engine/Dw/Animation/AnimationController.h>
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphManager.h>
#include <Kiva/Engine/Fw/FwLocal.h>
#include <Kiva/Engine/Fw/Graphics/GraphicsManager.h>
#include <Kiva/Engine/Fw/Graphics/RenderTaskSet.h>
#include <Kiva/Engine/Fw/Graphics/ScreenFilterFrontEnd.h>
#include <Kiva/Engine/Fw/TaskRows.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/os/Clock.h>

namespace Varn::Kiva::Engine::Fw::Framework::Draw {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Renderer = ::Varn::Kiva::Engine::Dw::Renderer;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Common = ::Varn::Kiva::Engine::Common;
using Graphics::GraphicsManager;

namespace {

FrameworkDrawManager* gManager = nullptr;
::Varn::Kiva::Engine::SaidOnce gNoted;

void NoteNoLayers() {
    gNoted.Log("[FrameworkDrawManager] the world has no draw-layer manager: passes find no items\n", 5);
}

GraphicsManager* Gm() { return Graphics::GetGraphicsManager(); }

// Passes that belong to the 3D scene need both switches; a missing graphics manager counts as off.
bool SceneGate() {
    const GraphicsManager* g = Gm();
    return g && g->drawEnabled && g->sceneEnabled;
}

// Independent of sceneEnabled, so the menu can still be drawn while the scene is switched off.
bool CompositeGate() {
    const GraphicsManager* g = Gm();
    return g && g->drawEnabled && g->compositeEnabled;
}

// The view query of a pass kind: the world's draw-layer manager enables the layers of that
// kind; with objects in them the renderer draws the bucket sets they name. False when there
// is nothing to draw (no renderer, no layer manager, or empty layers).
bool Collect(::Varn::Kiva::Engine::Common::ISceneObject::IWorld* world, std::uint32_t kind) {
    Renderer::DrawManager* renderer = Renderer::GetDrawManager();
    auto* layers = world ? world->GetDrawLayerManager() : nullptr;
    if (!renderer || !layers) {
        NoteNoLayers();
        return false;
    }
    std::uint32_t groups = 0;
    // Returns before the mask is touched, so the renderer still holds the mask of an earlier pass.
    // Callers must not draw items after a false answer.
    if (layers->UpdateLayers(kind, &groups) == 0) return false;
    renderer->SetBucketSetMask(groups);
    // True also means that a renderer exists, which is why callers use GetDrawManager() without a
    // test after it.
    return true;
}

// The world's active camera is the view every scene pass draws and culls with; without one
// the renderer keeps the view it had.
void HandOverWorldCamera(::Varn::Kiva::Engine::Common::ISceneObject::IWorld* world) {
    Renderer::DrawManager* renderer = Renderer::GetDrawManager();
    auto* cameras = world ? world->GetCameraContainer() : nullptr;
    auto* camera = cameras ? cameras->GetActiveCamera(0) : nullptr;
    if (!renderer || !camera) return;
    renderer->HandOverCamera(camera->GetViewMatrix(), camera->GetProjectionMatrix());
}

// The words stay in the shared context until the next call, so a pass that depends on them has to
// set them itself. The context is not tested for null; the callers get here only after Collect
// succeeded.
void SetPass(std::uint32_t mask, std::uint32_t value) {
    Renderer::DrawContext* context = Renderer::GetDrawContext();
    context->passMask = mask;
    context->passValue = value;
}

void ClearBackground() {
    const GraphicsManager* g = Gm();
    // Needs a graphics manager, which each caller has checked beforehand. Only bit 0 of clearFlags
    // is passed on: flags of 3 clear as 1, flags of 2 as 0.
    RI::Clear(g->clearFlags & 1, g->clearColor, g->clearDepth, g->clearStencil);
}

void ApplyViewport(std::uint32_t a, std::uint32_t b) {
    // The mode words are stored before the current viewport is fetched and sent to the device, so
    // that the device gets it with the new mode in place.
    RI::ViewportModeWords()[0] = a;
    RI::ViewportModeWords()[1] = b;
    RI::SetDeviceViewport(RI::CurrentViewport());
}

}  // namespace

FrameworkDrawManager::FrameworkDrawManager() {
    // Each node binds one method to this very object, so the object has to stay at its address
    // while the nodes are in use. Binding alone does not add them; AttachWorld does.
    taskNodes[0].Set<&FrameworkDrawManager::DrawShadow>(this, DRAW_SHADOW, Common::kMainThreadSlot, "DRAW_SHADOW");
    taskNodes[1].Set<&FrameworkDrawManager::DrawMultiSampleSchedule>(this, DRAW_MULTI_SAMPLE_SCHEDULE, Common::kMainThreadSlot,
                                                                     "DRAW_MULTI_SAMPLE_SCHEDULE");
    taskNodes[2].Set<&FrameworkDrawManager::DrawMultiSamplePropagation>(
        this, DRAW_MULTI_SAMPLE_PROPAGATION, Common::kMainThreadSlot, "DRAW_MULTI_SAMPLE_PROPAGATION");
    taskNodes[3].Set<&FrameworkDrawManager::DrawMultiSampleDepth>(this, DRAW_MULTI_SAMPLE_DEPTH, Common::kMainThreadSlot,
                                                                  "DRAW_MULTI_SAMPLE_DEPTH");
    taskNodes[4].Set<&FrameworkDrawManager::DrawMultiSampleShadow>(this, DRAW_MULTI_SAMPLE_SHADOW, Common::kMainThreadSlot,
                                                                   "DRAW_MULTI_SAMPLE_SHADOW");
    taskNodes[5].Set<&FrameworkDrawManager::DrawMultiSample>(this, DRAW_MULTI_SAMPLE, Common::kMainThreadSlot,
                                                             "DRAW_MULTI_SAMPLE");
    taskNodes[6].Set<&FrameworkDrawManager::DrawFilter>(this, DRAW_FILTER, Common::kMainThreadSlot, "DRAW_FILTER");
    taskNodes[7].Set<&FrameworkDrawManager::DrawPostEffect>(this, DRAW_POST_EFFECT, Common::kMainThreadSlot,
                                                            "DRAW_POST_EFFECT");
    taskNodes[8].Set<&FrameworkDrawManager::DrawFoundation>(this, DRAW_FOUNDATION, Common::kMainThreadSlot,
                                                            "DRAW_FOUNDATION");
    taskNodes[9].Set<&FrameworkDrawManager::DrawMenu>(this, DRAW_MENU, Common::kMainThreadSlot, "DRAW_MENU");
    taskNodes[10].Set<&FrameworkDrawManager::DrawBackBuffer>(this, DRAW_BACK_BUFFER, Common::kMainThreadSlot,
                                                             "DRAW_BACK_BUFFER");
    taskNodes[11].Set<&FrameworkDrawManager::UpdateModelClip>(this, UPDATE_MODEL_CLIP, Common::kMainThreadSlot,
                                                              "UPDATE_MODEL_CLIP");
    taskNodes[12].Set<&FrameworkDrawManager::UpdateDrawManager>(this, UPDATE_DRAW_MANAGER, Common::kMainThreadSlot,
                                                                "UPDATE_DRAW_MANAGER");
    taskNodes[13].Set<&FrameworkDrawManager::UpdateDrawSpursJobWait>(this, UPDATE_DRAW_SPURS_JOB_WAIT,
                                                                     Common::kMainThreadSlot, "UPDATE_DRAW_SPURS_JOB_WAIT");
    taskNodes[14].Set<&FrameworkDrawManager::UpdateScene>(this, UPDATE_SCENE, Common::kMainThreadSlot, "UPDATE_SCENE");
    // Published before the managers below are made, so code that runs during their creation can
    // already find this object, but not yet the managers that follow.
    gManager = this;
    sceneGraphManager = SG::CreateSceneGraphManager();
    animationManager = ::Varn::Kiva::Engine::Dw::Animation::CreateAnimationManager();
    resourceAsyncManager = new (Mem::GetGlobalSpace(), Mem::MakeTag("Kiva.Fw.Framework")) SG::ResourceAsyncManager();
    rendererManager = Renderer::CreateRendererManager();
    ::Varn::Kiva::Engine::Dw::Renderer::CreateFixedMemoryContext();
}

FrameworkDrawManager::~FrameworkDrawManager() {
    ::Varn::Kiva::Engine::Dw::Renderer::DestroyFixedMemoryContext();
    // The fixed memory context, made last, goes first, followed by the renderer and the resource
    // manager. Each pointer is cleared after its delete, so nothing reached during the rest of the
    // teardown sees a dangling one.
    delete rendererManager;
    rendererManager = nullptr;
    delete resourceAsyncManager;
    resourceAsyncManager = nullptr;
    delete sceneGraphManager;
    sceneGraphManager = nullptr;
    delete animationManager;
    animationManager = nullptr;
    if (gManager == this) gManager = nullptr;
    // Done whether or not DetachWorld ran before, so unlinking nodes twice has to stay harmless. A
    // node left linked would call into a destroyed object.
    Detail::UnlinkTaskNodes(taskNodes, kNodeCount);
}

FrameworkDrawManager* GetFrameworkDrawManager() { return gManager; }

void FrameworkDrawManager::AttachWorld(::Varn::Kiva::Engine::Common::ISceneObject::IWorld* w) {
    // Set before the nodes are added, so a task never starts with the previous world; DetachWorld
    // goes the opposite way and unlinks first. The world is only borrowed and is not deleted here.
    world = w;
    Detail::AddTaskNodes(taskNodes, kNodeCount);
}

void FrameworkDrawManager::DetachWorld() {
    Detail::UnlinkTaskNodes(taskNodes, kNodeCount);
    world = nullptr;
}

FrameworkDrawManager::LayerCounts FrameworkDrawManager::GetLayerCounts(std::int32_t layer) const {
    LayerCounts counts;
    if (layer < 0 || layer >= kCountedLayers) return counts;
    // The three item counts come from the latest shadow, depth and main passes and are reported
    // under layer 0 alone. Other layers keep the defaults for them.
    if (layer == 0) {
        counts.drawTag = multiSampleItemCount;
        counts.drawDepthTag = depthItemCount;
        counts.drawShadowTag = shadowItemCount;
    }
    // A layer the renderer does not have, or one that is disabled, leaves visibleObjects at its
    // default. With three renderer layers, asking for layer 3 gets no object count.
    if (Renderer::DrawManager* renderer = Renderer::GetDrawManager(); renderer && layer < renderer->LayerCount()) {
        const Renderer::DrawLayer* drawLayer = renderer->Layer(layer);
        if (drawLayer->enabled) counts.visibleObjects = std::uint32_t(drawLayer->objects.size());
    }
    return counts;
}

void FrameworkDrawManager::DrawShadow() {
    // Reset ahead of the switches, so a frame that skips the pass does not go on reporting the
    // count of an earlier one.
    shadowItemCount = 0;
    if (!SceneGate()) return;
    // The only place where the camera is handed over, and it comes before the shadow test so that
    // it also happens with shadows off. The later scene passes rely on it.
    HandOverWorldCamera(world);
    const Graphics::ShadowTaskSet* shadows = Graphics::GetShadowTaskSet();
    Renderer::DrawManager* renderer = Renderer::GetDrawManager();
    if (shadows && shadows->IsShadowEnabled()) {
        if (Collect(world, 1)) {
            SetPass(1, 1);
            // Shadow maps are drawn without the main targets. DrawMultiSampleDepth puts them back
            // into the context.
            renderer->Context().mainColour = nullptr;
            renderer->Context().mainDepthStencil = nullptr;
            renderer->DrawShadowMaps();
            shadowItemCount = std::uint32_t(renderer->Context().drawCount);
        }
    } else if (renderer && renderer->Context().shadowAtlas) {
        // Both clearing branches serve the case of shadows being off: the renderer's own atlas is
        // preferred, and the render set's first shadow texture is used when there is none.
        renderer->ClearShadowMap();
        RI::SetBackBufferAsTarget();
    } else if (const Graphics::RenderTaskSet* set = Graphics::GetRenderTaskSet(); set && set->shadow[0]) {
        // The renderer clears its shadow map to white when shadows are off.
        RI::EndScene();
        RI::SetColorTarget(0, set->shadow[0]->levelSurface);
        // Slots 1 to 3 are emptied so that no target of an earlier pass stays bound beside the one
        // being cleared.
        for (std::uint32_t i = 1; i < 4; ++i) RI::SetColorTarget(i, nullptr);
        RI::SetDepthTarget(nullptr);
        RI::BeginScene();
        const float white[4] = {1, 1, 1, 1};
        RI::Clear(1, white, 1.0f, 0);
        RI::EndScene();
        RI::SetBackBufferAsTarget();
    }
    RI::KickCommandBuffer();
}

void FrameworkDrawManager::DrawMultiSampleSchedule() {
    if (!SceneGate()) return;
    if (Collect(world, 1)) {
        // The schedule, propagation, depth and main passes use this same pair, so they all work
        // with one selection. Changing it in one place only would set them apart.
        SetPass(0x90, 0x80);
        Renderer::GetDrawManager()->Schedule();
    }
    RI::KickCommandBuffer();
}

void FrameworkDrawManager::DrawMultiSamplePropagation() {
    if (!SceneGate()) return;
    if (Collect(world, 1)) {
        SetPass(0x90, 0x80);
        Renderer::GetDrawManager()->propagation.BeginFrame();
    }
    RI::KickCommandBuffer();
}

void FrameworkDrawManager::DrawMultiSampleDepth() {
    depthItemCount = 0;
    if (!SceneGate()) return;
    if (Collect(world, 1)) {
        SetPass(0x90, 0x80);
        Renderer::DrawManager* renderer = Renderer::GetDrawManager();
        Renderer::DrawContext& context = renderer->Context();
        const Graphics::RenderTaskSet* set = Graphics::GetRenderTaskSet();
        // These stay in the context after the pass, and DrawMultiSample does not set them again.
        // Without a render set all four become null.
        context.mainColour = set ? set->sceneColor : nullptr;
        context.mainDepthStencil = set ? set->sceneDepth : nullptr;
        context.depthPassTextures[0] = set ? set->halfDepth : nullptr;
        context.depthPassTextures[1] = set ? set->depthCopy : nullptr;
        // The depth copy is bound as a colour target next to the real scene depth. Without it,
        // binding and clearing are skipped and the depth pass draws into whatever is bound.
        if (context.depthPassTextures[1] && context.depthPassTextures[1]->levelSurface) {
            RI::EndScene();
            RI::SetColorTarget(0, context.depthPassTextures[1]->levelSurface);
            for (std::uint32_t i = 1; i < 4; ++i) RI::SetColorTarget(i, nullptr);
            RI::SetDepthTarget(context.mainDepthStencil ? context.mainDepthStencil->levelSurface : nullptr);
            RI::BeginScene();
            // The colour copy starts at 1, the same value the depth is cleared to, so untouched
            // pixels agree in both.
            const float far[4] = {1, 1, 1, 1};
            RI::Clear(3, far, 1.0f, 0);
        }
        renderer->DrawDepth();
        // Read straight after the draw, because the passes share one context and its drawCount.
        depthItemCount = std::uint32_t(context.drawCount);
    }
    RI::KickCommandBuffer();
}

void FrameworkDrawManager::DrawMultiSampleShadow() {
    if (!SceneGate()) return;
    Renderer::ScreenFilterManager* filters = Renderer::GetScreenFilterManager();
    Renderer::DrawManager* renderer = Renderer::GetDrawManager();
    const Graphics::RenderTaskSet* set = Graphics::GetRenderTaskSet();
    // There is no Collect here: the filter works on whole pictures, not on layer items. It also
    // runs with shadows off and is told so by the flag. It uses the half depth and the depth copy
    // that the depth pass was given, so it belongs after that pass.
    if (filters && renderer && set) {
        RI::EndScene();
        ApplyViewport(0, 1);
        const Graphics::ShadowTaskSet* shadows = Graphics::GetShadowTaskSet();
        // The mask is the render set's spare full-size colour target; the half pair, the half
        // depth and the depth copy are the filter's work targets.
        Renderer::RunScreenShadow(filters->Shadow(), renderer->Context(), shadows && shadows->IsShadowEnabled(),
                                  set->spareTarget, set->halfPair[0], set->halfPair[1], set->halfDepth,
                                  set->depthCopy);
        ApplyViewport(0, 1);
        // Puts the scene colour and depth back as targets after the filter has used its own.
        // DrawMultiSample binds none itself and clears and draws into what is left here.
        RI::SetColorTarget(0, set->sceneColor ? set->sceneColor->levelSurface : nullptr);
        for (std::uint32_t i = 1; i < 4; ++i) RI::SetColorTarget(i, nullptr);
        RI::SetDepthTarget(set->sceneDepth ? set->sceneDepth->levelSurface : nullptr);
        RI::BeginScene();
    }
    RI::KickCommandBuffer();
}

void FrameworkDrawManager::DrawMultiSample() {
    multiSampleItemCount = 0;
    multiSampleListResult = 0;
    if (!SceneGate()) return;
    // The result is kept rather than returned on, because an empty world must still get its
    // background cleared and the grid drawn.
    const bool items = Collect(world, 1);
    ApplyViewport(0, 1);
    ClearBackground();
    if (Graphics::MayaGrid* grid = Graphics::GetMayaGrid(); grid && grid->enabled) grid->Draw();
    // Set again in case the grid changed the viewport.
    ApplyViewport(0, 1);
    if (items) {
        Renderer::DrawManager* renderer = Renderer::GetDrawManager();
        Renderer::DrawContext& context = renderer->Context();
        // These switches hold for DrawMain only and are taken back below, so that the filter and
        // menu passes, which use the same context, do not inherit them.
        context.multisampleActive = 1;
        context.filterEnabled = 1;
        // The main scene runs the celestial pass, which fogs from a copy of the scene colour.
        const Graphics::RenderTaskSet* set = Graphics::GetRenderTaskSet();
        context.celestialFlag = 1;
        context.celestialPassCallback = Graphics::MainSceneCelestialCallback;
        context.fogColorTexture = set ? set->SceneTexture() : nullptr;
        context.fogDepthTexture = set ? set->DepthTexture() : nullptr;
        SetPass(0x90, 0x80);
        renderer->DrawMain();
        multiSampleItemCount = std::uint32_t(context.drawCount);
        context.celestialFlag = 0;
        context.celestialPassCallback = nullptr;
        context.multisampleActive = 0;
        context.filterEnabled = 0;
        // The hooks are dropped after each main draw, so whoever wants one must install it again
        // for the next. A frame without items skips this block and leaves them in place.
        context.filterHook = nullptr;
        context.bucket3Hook = nullptr;
        context.secondPassCallback = nullptr;
    }
    multiSampleListResult = items ? 1 : 0;
    RI::KickCommandBuffer();
}

void FrameworkDrawManager::DrawFilter() {
    if (!SceneGate()) return;
    // Layers of kind 2 are drawn over the main scene through the plain layer pass, without setting
    // the pass words.
    if (Collect(world, 2)) {
        ApplyViewport(0, 1);
        Renderer::GetDrawManager()->DrawLayerPass();
    }
    RI::KickCommandBuffer();
}

void FrameworkDrawManager::DrawPostEffect() {
    if (!SceneGate()) return;
    Graphics::ScreenFilterFrontEnd* filters = Graphics::GetScreenFilterFrontEnd();
    // Works on the picture as a whole, so it needs neither items nor a world, just an enabled
    // front end.
    if (filters && filters->enabled) filters->ApplyScreenFilters();
    RI::KickCommandBuffer();
}

void FrameworkDrawManager::DrawFoundation() {
    const GraphicsManager* g = Gm();
    // Runs only with compositing on and the scene off. DrawMultiSample clears the background when
    // the scene is on, so the two never both clear in one frame.
    if (!g || !g->drawEnabled || !g->compositeEnabled || g->sceneEnabled) return;
    ClearBackground();
    RI::KickCommandBuffer();
}

void FrameworkDrawManager::DrawMenu() {
    if (!CompositeGate()) return;
    if (Collect(world, 8)) Renderer::GetDrawManager()->DrawLayerPass();
    RI::KickCommandBuffer();
}

void FrameworkDrawManager::DrawBackBuffer() {
    const GraphicsManager* g = Gm();
    if (!g || !g->drawEnabled) return;
    // Without compositing there is no picture to show, so the clear colour alone is presented and
    // the blit is skipped.
    if (!g->compositeEnabled) {
        ClearBackground();
        RI::KickCommandBuffer();
        return;
    }
    // Aspects are height over width: 1920x1080 gives 0.5625.
    const float outputAspect = float(g->outputHeight) / float(g->outputWidth);
    const float renderAspect = float(g->renderHeight) / float(g->renderWidth);
    bool bars = g->scalingMode == 3;
    // Mode 1 compares the aspects in whole thousandths, so tiny differences do not count. 1366x768
    // and 1920x1080 both give 562 and need no bars; a 1920x1200 output gives 625 and does.
    if (g->scalingMode == 1)
        bars = int(1000.0f * float(g->outputHeight) / float(g->outputWidth)) !=
               int(1000.0f * float(g->renderHeight) / float(g->renderWidth));
    if (bars) {
        const float black[4] = {0, 0, 0, 0};
        // Has to come before the blit, which covers only part of the output in this case; clearing
        // later would wipe out the picture.
        RI::Clear(1, black, 1.0f, 0);
    }
    RI::EndScene();
    const Graphics::RenderTaskSet* set = Graphics::GetRenderTaskSet();
    if (set && set->sceneColor)
        RI::BlitTextureFit(g->scalingMode, set->sceneColor, RI::GetBackBufferSurface(), renderAspect, outputAspect,
                       g->scalingAdvanced ? 2 : 1);
    // Done even when there was nothing to blit, so whatever draws next finds the back buffer bound
    // and a scene open.
    RI::SetBackBufferAsTarget();
    RI::BeginScene();
    RI::KickCommandBuffer();
}

RI::Texture* FrameworkDrawManager::GetRenderTarget(std::int32_t kind) const {
    const Graphics::RenderTaskSet* set = Graphics::GetRenderTaskSet();
    // Null without a render set, so callers have to test the result.
    return set ? set->DrawTarget(kind) : nullptr;
}

RI::Texture* FrameworkDrawManager::GetSceneCopyTarget() const {
    const Graphics::RenderTaskSet* set = Graphics::GetRenderTaskSet();
    return set ? set->FrameCopyTarget() : nullptr;
}

bool FrameworkDrawManager::GetBackBufferSize(std::uint32_t* width, std::uint32_t* height) const {
    const RI::Surface* back = RI::GetBackBufferSurface();
    *width = back ? back->desc.width : 0;
    *height = back ? back->desc.height : 0;
    // Both sizes have been written by now, as 0 when there is no back buffer. The two pointers
    // themselves must not be null.
    return back != nullptr;
}

void FrameworkDrawManager::UpdateModelClip(std::int32_t*) {
    if (Renderer::DrawManager* renderer = Renderer::GetDrawManager()) renderer->UpdateClip();
}

void FrameworkDrawManager::UpdateDrawManager(std::int32_t* step) {
    if (::Varn::Kiva::Engine::Dw::Renderer::DrawManager* renderer = ::Varn::Kiva::Engine::Dw::Renderer::GetDrawManager())
        renderer->UpdateTime(step);
    // The step is read after the renderer has had the pointer, so a change made there would be
    // seen here. A null step counts as 0 for the graphics manager.
    if (GraphicsManager* g = Gm()) g->OnDrawManagerUpdate(step ? *step : 0);
}

void FrameworkDrawManager::UpdateScene(std::int32_t*) {
    // The counter is read once and the same value goes to the context, so both hold an identical
    // time for the frame. It is a raw counter value, not ticks.
    sceneUpdateTime = plat::os::performanceCounter();
    if (::Varn::Kiva::Engine::Dw::Renderer::DrawContext* context = ::Varn::Kiva::Engine::Dw::Renderer::GetDrawContext())
        context->frameTimestamp = static_cast<std::int64_t>(sceneUpdateTime);
}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Draw
