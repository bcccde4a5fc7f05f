// The framework's draw manager: it turns the task table's drawing rows into the renderer's
// passes (shadow, multi-sample, filter, post effects, 2-D background, menu) and the final
// copy of the picture into the back buffer with the user's scaling option, plus four update
// steps. Every pass checks the graphics manager's switches first, then asks the world's
// draw-layer manager for the layers of its pass kind (1 main, 2 filter, 8 menu): with no
// objects in them, or without a layer manager, the renderer's pass is skipped. The shadow
// pass draws with pass mask and value 1/1, schedule, propagation, depth and main with
// 0x90/0x80. It owns the scene-graph manager, the resource asynchronous manager and the
// renderer manager, and keeps the renderer's fixed-memory arena record for its lifetime.
// Main thread only.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/TaskNode.h>
#include <Kiva/Engine/Memory/Object.h>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IWorld;
}

namespace Varn::Kiva::Engine::Dw::SceneGraph {
class ResourceAsyncManager;
class SceneGraphManager;
}
namespace Varn::Kiva::Engine::Dw::Animation {
class AnimationManager;
}
namespace Varn::Kiva::Engine::Dw::Renderer {
class RendererManager;
}

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class Texture;
}

namespace Varn::Kiva::Engine::Fw::Framework::Draw {

class FrameworkDrawManager : public ::Varn::Kiva::Engine::Memory::Object {
public:
    static constexpr std::uint32_t kNodeCount = 15;

    // Published while it exists; creates the scene-graph manager, then the resource
    // asynchronous manager (null when their memory cannot be had), then the arena record.
    FrameworkDrawManager();
    // Deletes the resource asynchronous manager, then the scene-graph manager.
    ~FrameworkDrawManager() override;

    // Stores the world and adds the fifteen nodes in table order.
    void AttachWorld(::Varn::Kiva::Engine::Common::ISceneObject::IWorld* world);  // OnAttachWorldDraw
    // Unlinks the nodes under the table's lock and forgets the world.
    void DetachWorld();
    void Finalize() { DetachWorld(); }

    // The passes (rows 14 to 82) and the update steps.
    void DrawShadow();
    void DrawMultiSampleSchedule();
    void DrawMultiSamplePropagation();
    void DrawMultiSampleDepth();
    void DrawMultiSampleShadow();
    void DrawMultiSample();
    void DrawFilter();
    void DrawPostEffect();
    void DrawFoundation();
    void DrawMenu();
    void DrawBackBuffer();
    void UpdateModelClip(std::int32_t* step);
    void UpdateDrawManager(std::int32_t* step);
    void UpdateDrawSpursJobWait(std::int32_t*) {}
    void UpdateScene(std::int32_t* step);

    // The screen-size colour targets the 2-D filters work in, from the render-task set's
    // chain (made at the screen size, odd sides made even, released with the set): kind 1
    // full size, 2 half, 3 and 4 quarter. Null for other kinds, or while the set has none.
    ::Varn::Kiva::Engine::Dw::RenderInterface::Texture* GetRenderTarget(std::int32_t kind) const;
    // The chain's full-size copy of the finished frame (not the render-size scene copy).
    ::Varn::Kiva::Engine::Dw::RenderInterface::Texture* GetSceneCopyTarget() const;
    // The back buffer's size; false (and 0 x 0) while the device has none.
    bool GetBackBufferSize(std::uint32_t* width, std::uint32_t* height) const;

    // What the debug tools show of the first four draw layers. The main pass's draw, depth
    // and shadow counts stand for layer 0's tags; every layer's visible objects are those its
    // renderer layer lists while enabled. No pass tags the later layers and nothing tests
    // occlusion, so those read 0.
    struct LayerCounts {
        std::uint32_t drawTag = 0, drawDepthTag = 0, drawShadowTag = 0, visibleObjects = 0, occlusion = 0;
    };
    static constexpr std::int32_t kCountedLayers = 4;
    LayerCounts GetLayerCounts(std::int32_t layer) const;

    ::Varn::Kiva::Engine::Common::ISceneObject::IWorld* world = nullptr;
    ::Varn::Kiva::Engine::Dw::SceneGraph::SceneGraphManager* sceneGraphManager = nullptr;
    ::Varn::Kiva::Engine::Dw::Animation::AnimationManager* animationManager = nullptr;
    ::Varn::Kiva::Engine::Dw::SceneGraph::ResourceAsyncManager* resourceAsyncManager = nullptr;
    ::Varn::Kiva::Engine::Dw::Renderer::RendererManager* rendererManager = nullptr;
    ::Varn::Kiva::Engine::Common::TaskNode taskNodes[kNodeCount];
    std::uint32_t multiSampleItemCount = 0, depthItemCount = 0, shadowItemCount = 0;
    std::uint32_t multiSampleListResult = 0;
    std::uint64_t sceneUpdateTime = 0;  // performance counter at the last UPDATE_SCENE
};

FrameworkDrawManager* GetFrameworkDrawManager();

}  // namespace Varn::Kiva::Engine::Fw::Framework::Draw
