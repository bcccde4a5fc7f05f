// The renderer's root object: one exists from the graphics manager's start-up to its
// shutdown, published through a global pointer that its constructor sets and its destructor
// clears. It is the shader factory and holds the draw layers, the draw context, the draw-tag
// queue, the light manager, the propagate-mesh pool and the frame passes that the framework's
// draw and update tasks drive. Its construction makes the transform-shader family and its
// destruction ends it. The shadow pass fits the sun's cascades (its cascade set) before drawing
// them; without a screen-filter manager the filter vectors take the default tone curve.
// Destroying it with global lights still registered stops the program. Main thread only.
#pragma once
#include <Kiva/Engine/Dw/Renderer/AabbTree.h>
#include <Kiva/Engine/Dw/Renderer/CullingObject.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawTagQueue.h>
#include <Kiva/Engine/Dw/Renderer/DrawEnvironment.h>
#include <Kiva/Engine/Dw/Renderer/LightManager.h>
#include <Kiva/Engine/Dw/Renderer/PropagateMeshPool.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Dw/Renderer/SHManager.h>
#include <Kiva/Engine/Dw/Renderer/ShaderFactory.h>
#include <Kiva/Engine/Dw/Renderer/ShadowCascade.h>
#include <Kiva/Engine/Dw/SceneGraph/ReferenceObject.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}

namespace Varn::Kiva::Engine::Dw::Renderer {

// A named list of culling objects (one reference each) with the box tree of those whose
// bounds are finite.
class DrawLayer : public DwRendererMemoryObject {
public:
    static constexpr std::size_t kReserve = 1000;
    DrawLayer(const char* layerName, std::int32_t bucketSet);
    ~DrawLayer() override;
    DrawLayer(const DrawLayer&) = delete;
    DrawLayer& operator=(const DrawLayer&) = delete;

    std::string name;
    std::vector<SceneGraph::ReferencePtr<CullingObject>> objects;
    AabbTree* tree = nullptr;
    std::int32_t bucketSetIndex = 0;
    std::uint8_t enabled = 1;
    std::uint8_t cullByFrustum = 1;
};

class DrawManager : public ShaderFactory {
public:
    static constexpr std::size_t kMaxDebugBoxesDrawn = 32;
    // The default shoulder and scale of the filmic tone curve.
    static constexpr float kDefaultFilmicShoulder = 0.983f;
    static constexpr float kDefaultFilmicScale = 10.0f;

    struct DebugBox {
        Math::Vector centre;
        Math::Vector halfSize;
        float scale = 1.0f;
        float drawParam = 0.0f;
    };

    DrawManager();
    ~DrawManager() override;
    DrawManager(const DrawManager&) = delete;
    DrawManager& operator=(const DrawManager&) = delete;

    DrawContext& Context() { return context; }

    // Requests for intermediate copies (resolves) of the colour and of the depth buffer made
    // this frame. No pass of this renderer asks for one, so both read 0.
    struct ResolveCounts {
        std::uint32_t color = 0, depth = 0;
    };
    const ResolveCounts& GetResolveCounts() const { return resolveCounts; }
    ResolveCounts resolveCounts;

    // A bucket set of the queue from the size exponents; its index.
    std::int32_t AddBucketSet(std::uint32_t a, std::uint32_t b, std::uint32_t c) { return queue.AddBucketSet(a, b, c); }
    // The bucket sets the next queue render visits.
    void SetBucketSetMask(std::uint32_t mask) { queue.setMask = mask; }

    // Appends an enabled, frustum-culled layer with room for 1,000 objects.
    void AddDrawLayer(const char* name, std::int32_t bucketSetIndex);
    // The first layer of that name, or -1.
    std::int32_t FindDrawLayer(const char* name) const;
    std::int32_t LayerCount() const { return std::int32_t(layers.size()); }
    DrawLayer* Layer(std::int32_t index) { return layers[std::size_t(index)]; }
    // Objects of the enabled layers.
    std::int32_t CountLayerObjects() const;
    // Lists the object in the layer of its layer index (layer 0 when out of range) and, when
    // its six bounds are all finite, puts it in the layer's tree with flag 0x40. Nothing
    // happens while there is no layer.
    void AddCullingObject(SceneGraph::ReferencePtr<CullingObject> object);
    // Takes it out of its layer (and tree when flagged); an object not listed is left alone.
    void RemoveCullingObject(CullingObject* object);
    void ReleaseAllObjects();
    void DestroyDrawLayers();
    // The notify hook of every object of every layer.
    void NotifyLayerObjects();
    // The clip hook of every object, then each layer's tree update. Returns the layer count.
    std::int32_t UpdateClip();

    // timePhase advances by deltaTicks / 300000 x 0.5 x timePhaseSpeed, modulo 1; the two
    // per-frame counters go back to 0. Returns 0.
    std::int32_t UpdateTime(const std::int32_t* deltaTicks);
    // filterVectorA and B from the filter manager's tone curve (the default curve without a
    // manager), then the manager's sky light.
    void UpdateFilterVector();
    // Clears the 16 weather slots; with a root, each slot takes the texture named
    // "weather%02d" ("txb") under it.
    void FindWeatherTextures(::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* root);
    // The camera hand-over of the framework: render-interface transforms (identity world,
    // view, projection), SetView, SetProjection, SetViewProjection (view x projection),
    // SetFrustum (view x projection), then UpdateFilterVector.
    void HandOverCamera(const Math::Matrix44& view, const Math::Matrix44& projection);

    // The frame passes, in the order the framework's draw tasks call them.
    // The cascade set is fitted first (cascadeMatrices take its matrices, cascadeCount
    // becomes 2); then each cascade up to cascadeCount is cleared and drawn through the drawables'
    // shadow entry with its light matrix; view, projection and frustum are restored; then the
    // cascades that have targets are copied into the atlas one below the other.
    void DrawShadowMaps();
    // The atlas cleared to white (shadows off).
    void ClearShadowMap();
    // The queue rebuilt for the main view: each enabled layer's pass-1 objects (frustum-tested
    // when culling is on for context and layer) gathered and enqueued into its bucket set;
    // then, with a published dynamic geometry manager, its next frame begins and the gathered
    // drawable objects' batches collect their cells.
    void Schedule();
    // The depth pre-pass of the drawables the last Schedule listed.
    void DrawDepth();
    // Lights and probe lighting for the frame and each listed drawable, then the queue's render
    // and the propagate meshes (propagation.BeginFrame runs before, in the framework's
    // propagation task).
    void DrawMain();
    // The celestial pass, run at the end of DrawMain: while the context's celestial flag is set
    // and the sky filter is enabled, the pass callback (only when there is fog to draw), the
    // fog pass, this frame's sky table and its texture into the context.
    void DrawCelestial();
    // The filter and menu views: the enabled layers' pass-1 objects without frustum, rendered.
    void DrawLayerPass();
    // Clears the per-frame material overrides, override shaders and vertex stream records,
    // then tells each drawable the last Schedule gathered that the frame's drawing ended.
    void EndFrame();

    // Debug views (each only under its switch), and all of them in the framework's order.
    void DrawLightGizmos();
    void DrawObjectDebug();
    void DrawPropagationDebug();
    void DrawDepthTarget();
    void DrawScreenShadow(std::int32_t mode);  // 8 or 1
    void DrawShadowAtlas();
    void DrawDebugViews();

    void AddDebugBox(const Math::Vector& centre, const Math::Vector& halfSize, float scale, float drawParam);
    void ClearDebugBoxes() { debugBoxes.clear(); }
    // When its switch and the context's debugDrawEnabled are set, draws at most 32 boxes of
    // the list from centre - halfSize x scale to centre + halfSize x scale in white. Returns
    // the number drawn.
    std::size_t DrawDebugBoxes();

    std::vector<DrawLayer*> layers;
    DrawContext context;
    DrawTagQueue queue;
    LightManager lightManager;
    DrawEnvironment environment;
    SHManager shManager;
    // Red, green and blue scales of the baked and the environment lighting that cutscenes tint.
    float bakedLightScale[3] = {1.0f, 1.0f, 1.0f};
    float environmentLightScale[3] = {1.0f, 1.0f, 1.0f};
    PropagateMeshPool propagation{context};
    std::vector<DebugBox> debugBoxes;
    Math::Vector vectorBlocks[2][8];
    ShadowCascadeSet shadowCascades;
    Math::Matrix44 cascadeMatrices[2]{};
    // Debug switches in the framework's order.
    std::uint8_t drawLightGizmos = 0, showShadowAtlas = 0, showScreenShadow8 = 0, showScreenShadow1 = 0,
                 showDepthTarget = 0, drawObjectDebug = 0, drawPropagationDebug = 0, drawDebugBoxes = 0,
                 drawCameraMarkers = 0;

private:
    const std::vector<CullingObject*>& QueryLayer(DrawLayer& layer, std::uint32_t mask);
};

// The published draw manager, or null.
DrawManager* GetDrawManager();

}  // namespace Varn::Kiva::Engine::Dw::Renderer
