// The renderer's root object: one exists from the graphics manager's start-up to its
// shutdown, published through a global pointer that its constructor sets and its destructor
// clears. It holds the draw context and the frame state that the framework's draw and update
// tasks drive. The shader drivers and the screen-filter manager are not in this build: their
// start-up and shutdown hooks do nothing and the filter vectors take the default tone curve.
// Main thread only.
#pragma once
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}

namespace Varn::Kiva::Engine::Dw::Renderer {

class DrawManager : public DwRendererMemoryObject {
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

    // timePhase advances by deltaTicks / 300000 x 0.5 x timePhaseSpeed, modulo 1; the two
    // per-frame counters go back to 0. Returns 0.
    std::int32_t UpdateTime(const std::int32_t* deltaTicks);
    // filterVectorA and B from the filmic tone curve (the default one while no screen-filter
    // manager exists).
    void UpdateFilterVector();
    // Clears the 16 weather slots; with a root, each slot takes the texture named
    // "weather%02d" under it (texture nodes are not in this build, so the slots stay empty).
    void FindWeatherTextures(::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* root);
    // The camera hand-over of the framework: render-interface transforms (identity world,
    // view, projection), SetView, SetProjection, SetViewProjection (view x projection),
    // SetFrustum (view x projection), then UpdateFilterVector.
    void HandOverCamera(const Math::Matrix44& view, const Math::Matrix44& projection);

    void AddDebugBox(const Math::Vector& centre, const Math::Vector& halfSize, float scale, float drawParam);
    void ClearDebugBoxes() { debugBoxes.clear(); }
    // When its switch and the context's debugDrawEnabled are set, draws at most 32 boxes of
    // the list from centre - halfSize x scale to centre + halfSize x scale in white. Returns
    // the number drawn.
    std::size_t DrawDebugBoxes();

    DrawContext context;
    std::vector<DebugBox> debugBoxes;
    Math::Vector vectorBlocks[2][8];
    Math::Matrix44 cascadeMatrices[2]{};
    // Debug switches in the framework's order.
    std::uint8_t drawLightGizmos = 0, showShadowAtlas = 0, showScreenShadow8 = 0, showScreenShadow1 = 0,
                 showDepthTarget = 0, drawObjectDebug = 0, drawPropagationDebug = 0, drawDebugBoxes = 0,
                 drawCameraMarkers = 0;
};

// The published draw manager, or null.
DrawManager* GetDrawManager();

}  // namespace Varn::Kiva::Engine::Dw::Renderer
