// The frame passes of the draw manager and its debug views.
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterManager.h>

#include <Kiva/Engine/Dw/RenderInterface/DebugDraw.h>
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Dw/Renderer/DrawableNode.h>
#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Dw/Renderer/DynamicGeometryManager.h>
#include <plat/gpu/Gpu.h>

#include <cmath>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;

namespace {
constexpr float kWhite[4] = {1, 1, 1, 1};

// The translation row of pixelOffset from a texture's size.
void PixelOffsetOf(DrawContext& context, const RI::Texture* target) {
    // Without a target the offset of the previous one stays in place.
    if (target) context.SetPixelOffsetFor(target->width, target->height);
}

// Called right before a pass draws its tags, so that none of them relies on state remembered from
// an earlier pass.
void ClearTagCaches(DrawContext& context) {
    context.ClearTagStateCache();
    context.lastStateGroup = 0;
}
}  // namespace

// Culls against the context's current view-projection, so the caller must set that first: the
// camera's for the main view, a cascade's in the shadow pass. If either culling switch is off, the
// whole tree is asked. The result is a reference, and callers use it up before the next query.
const std::vector<CullingObject*>& DrawManager::QueryLayer(DrawLayer& layer, std::uint32_t mask) {
    if (context.cullingEnabled && layer.cullByFrustum) return layer.tree->Query(mask, context.viewProjection);
    return layer.tree->QueryAll(mask);
}

// Fills queue.drawables, which DrawDepth, DrawMain and EndFrame then walk without gathering again.
// It must run after the camera hand-over, whose matrix it culls with, and after DrawShadowMaps,
// which refills the same queue for each cascade.
void DrawManager::Schedule() {
    queue.Clear();
    for (DrawLayer* layer : layers)
        if (layer->enabled) queue.GatherAndEnqueue(QueryLayer(*layer, 1), layer->bucketSetIndex);
    // The frame's dynamic buffers start empty; the cell-grid batches of the drawables just
    // gathered fill them for the passes that follow.
    DynamicGeometryManager* geometry = GetDynamicGeometryManager();
    // The queue is already complete here; only the batches depend on the geometry manager.
    if (!geometry) return;
    geometry->BeginFrame();
    for (DrawableNode* drawable : queue.drawables)
        if (auto* object = SceneGraph::DownCast<DrawableObject>(drawable)) object->PrepareBatches();
}

// Borrows the context's camera and the shared queue: each cascade in turn becomes the current
// view, gathers its own drawables and draws them. The camera is put back at the end, but the queue
// is left holding the last cascade's list.
void DrawManager::DrawShadowMaps() {
    shadowCascades.Compute();
    for (int i = 0; i < 2; ++i) cascadeMatrices[i] = shadowCascades.matrices[i];
    // Copies, because the setters in the loop overwrite the context's matrices.
    const Math::Matrix44 savedView = context.view, savedProjection = context.projection,
                         savedViewProjection = context.viewProjection;
    context.pixelOffset[3] = Math::Vector(0, 0, 0, 1);
    context.overrideSuppress = 0;
    context.overrideSuppressTarget = nullptr;
    context.drawCount = 0;
    RI::SetAlphaTestEnable(false);
    RI::SetAlphaBlendEnable(false);
    RI::SetDepthFunc(3);
    RI::SetDepthEnable(true);
    RI::setStencilEnable(false);
    RI::SetColorWriteMask(0xF);
    RI::setZWriteEnable(true);

    // Held to 0 to 2, the size of the cascade arrays: -1 gives no cascade and 5 gives two.
    const std::int32_t cascades = context.cascadeCount < 0 ? 0 : (context.cascadeCount > 2 ? 2 : context.cascadeCount);
    Math::Matrix44 identity;
    identity.setIdentity();
    for (std::int32_t i = 0; i < cascades; ++i) {
        PixelOffsetOf(context, context.cascadeColour[i]);
        context.cascadeIndex = i;
        // The cascade matrix already holds the whole way from world to light space, so the view is
        // identity and the same matrix serves as projection and view-projection.
        context.SetView(identity);
        context.SetProjection(cascadeMatrices[i]);
        context.SetViewProjection(cascadeMatrices[i]);
        context.SetFrustum(cascadeMatrices[i]);
        // Kept per cascade, since the current view and projection are replaced by the next cascade
        // and then by the camera.
        context.shadowMatrices[i] = cascadeMatrices[i];
        context.ResetPass();
        RI::SetColorTarget(0, context.cascadeColour[i] ? context.cascadeColour[i]->levelSurface : nullptr);
        RI::SetDepthTarget(context.cascadeDepth[i] ? context.cascadeDepth[i]->levelSurface : nullptr);
        context.shadowTargetHeight = 256;
        RI::BeginScene();
        // White and depth 1 stand for no shadow, so texels that no drawable covers stay
        // unshadowed.
        RI::Clear(3, kWhite, 1.0f, 0);
        // Gathered afresh for each cascade, as QueryLayer now culls with the matrix set above.
        queue.Clear();
        for (DrawLayer* layer : layers)
            if (layer->enabled) queue.AddDrawables(QueryLayer(*layer, 17), layer->bucketSetIndex);
        ClearTagCaches(context);
        for (DrawableNode* drawable : queue.drawables) drawable->DrawShadow();
        RI::EndScene();
    }

    context.SetView(savedView);
    context.SetProjection(savedProjection);
    context.SetViewProjection(savedViewProjection);
    // The frustum is rebuilt from the saved view-projection, the same matrix HandOverCamera takes
    // it from; otherwise Schedule would cull the main view against the last cascade.
    context.SetFrustum(savedViewProjection);
    // Nor do the shadow programs the tags left as the overrides outlive the pass.
    context.overrideVertexShader = nullptr;
    context.overridePixelShader = nullptr;

    // Each cascade below the previous one; a slot without a target is left out.
    RI::Surface* atlas = context.shadowAtlas ? context.shadowAtlas->levelSurface : nullptr;
    std::int32_t y = 0;
    for (int i = 0; i < 2 && atlas; ++i) {
        const RI::Texture* cascade = context.cascadeColour[i];
        if (!cascade || !cascade->levelSurface) continue;
        // Two cascades of 256 by 256 land in rows 0 to 256 and 256 to 512. Because y grows only
        // after a copy, a skipped slot leaves no gap.
        const plat::gpu::Rect to{0, y, std::int32_t(cascade->width), y + std::int32_t(cascade->height)};
        RI::StretchRect(cascade->levelSurface, nullptr, atlas, &to, 0);
        y += std::int32_t(cascade->height);
    }
}

void DrawManager::ClearShadowMap() {
    if (!context.shadowAtlas || !context.shadowAtlas->levelSurface) return;
    RI::SetColorTarget(0, context.shadowAtlas->levelSurface);
    // The other colour targets and the depth target are unbound so that the clear touches the
    // atlas alone.
    for (std::uint32_t i = 1; i < 4; ++i) RI::SetColorTarget(i, nullptr);
    RI::SetDepthTarget(nullptr);
    RI::BeginScene();
    RI::Clear(1, kWhite, 1.0f, 0);
    RI::EndScene();
}

// Draws the list from the last Schedule in list order through each drawable's pre-pass entry, not
// through the queue's buckets.
void DrawManager::DrawDepth() {
    context.StartPass(false);
    context.drawCount = 0;
    RI::SetAlphaBlendEnable(false);
    RI::SetAlphaTestEnable(false);
    RI::SetDepthEnable(true);
    RI::setStencilEnable(false);
    RI::SetDepthFunc(3);
    RI::SetColorWriteMask(0xF);
    RI::setZWriteEnable(true);
    ClearTagCaches(context);
    for (DrawableNode* drawable : queue.drawables) drawable->DrawPrepass();
    // Reset after the tags have run, so no suppression set during the pre-pass reaches the colour
    // pass.
    context.overrideSuppress = 0;
    context.overrideSuppressTarget = nullptr;
    // The tags leave their depth programs as the overrides: the colour pass that follows
    // must draw with the materials' own.
    context.overrideVertexShader = nullptr;
    context.overridePixelShader = nullptr;
}

// Lights and probe lighting are settled for every listed drawable before queue.Render, because the
// queue draws by bucket and not drawable by drawable. The propagate meshes and the celestial pass
// then go over the finished queue.
void DrawManager::DrawMain() {
    context.StartPass(true);
    // The light manager gets this frame's camera before it culls and selects lights.
    lightManager.SetCamera(context.view, context.projection);
    lightManager.CullGlobalLights();
    for (DrawableNode* drawable : queue.drawables) {
        lightManager.SelectLights(drawable);
        shManager.UpdateDrawable(drawable);
    }
    RI::SetColorWriteMask(0xF);
    context.drawCount = 0;
    ClearTagCaches(context);
    queue.Render();
    propagation.Draw();
    DrawCelestial();
}

void DrawManager::DrawCelestial() {
    ScreenFilterManager* filters = GetScreenFilterManager();
    if (!context.celestialFlag || !filters || !filters->GetCelestialSphereEnabled()) return;
    // Only the callback depends on the fog intensity; the fog pass and the sky table below run
    // even at 0.
    if (filters->Celestial().fogIntensity > 0.0f && context.celestialPassCallback) context.celestialPassCallback();
    filters->DrawFog(context.GetFilterVectorA(), context.GetFilterVectorB(), context.fogColorTexture,
                     context.fogDepthTexture, context.view, context.projection);
    // Rebuild, upload, then publish: the context must receive the texture only once it holds the
    // table for the current time of day.
    filters->RebuildSkyDistributionTable(context.timeOfDay);
    filters->UploadSkyDistributionTable();
    context.skyDistributionTexture = filters->GetSkyDistributionTexture();
}

// Asks the trees directly, so the culling switches have no effect. It replaces the shared queue's
// contents, and a later DrawDepth or DrawMain needs a new Schedule.
void DrawManager::DrawLayerPass() {
    context.StartPass(true);
    queue.Clear();
    for (DrawLayer* layer : layers)
        if (layer->enabled) queue.GatherAndEnqueue(layer->tree->QueryAll(1), layer->bucketSetIndex);
    ClearTagCaches(context);
    queue.Render();
}

void DrawManager::EndFrame() {
    // Drawables' per-frame draw-state counters come with the drawable objects.
    context.materialOverride[0] = context.materialOverride[1] = nullptr;
    context.overrideVertexShader = nullptr;
    context.overridePixelShader = nullptr;
    // Blank records keep the next frame from relying on streams bound in this one.
    for (std::uint32_t stream = 0; stream < 16; ++stream) RI::StreamCache()[stream] = RI::StreamRecord{};
    // Has to run before the queue is cleared for the next frame, or the drawables would miss the
    // call.
    for (DrawableNode* drawable : queue.drawables) drawable->FinishFrame();
}

namespace {
// Sets every state the debug drawing relies on, since the passes before it leave their own behind.
// Views in the world pass depthTest true; the flat screen views pass false for both.
void StartDebugView(bool depthTest, bool depthWrite) {
    RI::ApplyDefaultPixelShader();
    RI::ApplyDefaultVertexShader();
    RI::SetCullMode(0);
    RI::setScissorTestEnable(false);
    RI::SetAlphaTestEnable(false);
    RI::SetDepthFunc(3);
    RI::setStencilEnable(false);
    RI::SetAlphaBlendEnable(false);
    RI::SetDepthEnable(depthTest);
    RI::setZWriteEnable(depthWrite);
}

void DrawTexture(const RI::Texture* texture, float x, float y, float w, float h) {
    if (!texture) return;
    RI::DebugRect2D(x, y, x + w, y + h, true, kWhite);
}
}  // namespace

void DrawManager::DrawLightGizmos() {
    if (!drawLightGizmos) return;
    StartDebugView(true, false);
    // The list may hold null entries, which are skipped.
    for (LightNode* light : lightManager.GlobalLights())
        if (light) light->DrawGizmo();
}

void DrawManager::DrawObjectDebug() {
    if (!drawObjectDebug) return;
    StartDebugView(true, true);
    // Gathers again with the current camera instead of using the queue, and takes disabled layers
    // too.
    for (DrawLayer* layer : layers)
        for (CullingObject* object : QueryLayer(*layer, 1))
            if (SceneGraph::IsKindOf(object, DrawableNode::typeInfo)) static_cast<DrawableNode*>(object)->DebugHook();
}

void DrawManager::DrawPropagationDebug() {
    if (!drawPropagationDebug) return;
    StartDebugView(true, false);
    // The propagate meshes again, over the debug view.
    propagation.Draw();
}

void DrawManager::DrawDepthTarget() {
    if (!showDepthTarget) return;
    StartDebugView(false, false);
    const RI::Texture* depth = context.depthPassTextures[1];
    if (depth) DrawTexture(depth, 0, 0, float(depth->width), float(depth->height));
}

void DrawManager::DrawScreenShadow(std::int32_t mode) {
    // 8 selects the first switch; any other mode falls to the second.
    if (!(mode == 8 ? showScreenShadow8 : showScreenShadow1)) return;
    StartDebugView(false, false);
    const RI::Texture* shadow = context.screenShadowTexture;
    if (shadow) DrawTexture(shadow, 0, 0, float(shadow->width), float(shadow->height));
}

void DrawManager::DrawShadowAtlas() {
    if (!showShadowAtlas) return;
    StartDebugView(false, false);
    // 256 rows for each cascade, so a count of 2 covers 256 by 512.
    DrawTexture(context.shadowAtlas, 0, 0, 256.0f, 256.0f * float(context.cascadeCount));
}

// World views come first and the flat screen views last, so that the latter end up on top.
void DrawManager::DrawDebugViews() {
    DrawObjectDebug();
    DrawLightGizmos();
    DrawPropagationDebug();
    // DrawDebugBoxes sets no render state itself, so the same condition is tested here to prepare
    // it; a direct caller has to do likewise.
    if (drawDebugBoxes && context.debugDrawEnabled) StartDebugView(true, false);
    DrawDebugBoxes();
    DrawDepthTarget();
    DrawScreenShadow(8);
    DrawScreenShadow(1);
    DrawShadowAtlas();
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
