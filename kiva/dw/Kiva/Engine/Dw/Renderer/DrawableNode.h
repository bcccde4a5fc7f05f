// Everything the renderer can draw: a culling object with a colour, a light set, its own
// light selection and a view depth, and the entry points each pass calls. The drawable kinds
// override the entry points; here they do nothing.
#pragma once
#include <Kiva/Engine/Dw/Renderer/CullingObject.h>
#include <Kiva/Engine/Dw/Renderer/SHCoefficients.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Renderer {

class DrawTagQueue;
class LightSet;
class ModulatedLightSet;

class DrawableNode : public SceneGraph::NodeTrait<DrawableNode, CullingObject> {
public:
    static SceneGraph::NodeTypeInfo typeInfo;

    static constexpr std::uint32_t kDefaultPass = 0x1;
    static constexpr std::uint32_t kNoDefaultPass = 0x100;  // keeps bit 0 clear

    // Sets culling bit 0 unless bit 8 is set already, and bits 4 and 5.
    DrawableNode();
    // Deletes the light selection.
    ~DrawableNode() override;

    virtual void Draw() {}
    virtual void DrawShadow() {}
    virtual void DrawPrepass() {}
    virtual void Enqueue(DrawTagQueue*) {}
    virtual void UpdateSkeleton() {}
    virtual void ClipHook() {}
    virtual void NotifyHook() {}
    // The translation row of the node matrix.
    virtual ::Varn::Kiva::Engine::Math::Vector GetReferencePoint() const { return matrix[3]; }
    virtual void DebugHook() {}
    // The frame's drawing ended: called by the end of the frame for every drawable its
    // schedule gathered; false while the drawable's data is still in use.
    virtual bool FinishFrame() { return true; }
    virtual void DrawSkeletonDebug() {}

    float colour[4] = {1, 1, 1, 1};
    LightSet* lightSet = nullptr;                // null: the light manager's default set
    ModulatedLightSet* lightSelection = nullptr;  // made on first use by the light manager, owned
    std::uint32_t words[8] = {};  // word 5: the light mask; words 6-7: the last gathering frame's stamp
    // The performance-counter stamp of the last frame that gathered it for drawing; 0 before.
    std::uint64_t GetLastDrawStamp() const { return words[6] | (std::uint64_t(words[7]) << 32); }
    float viewDepth = 0.0f;
    SHState sh;  // probe lighting, kept between frames
    // The blend between the object's two baked lightings, which the baked-light driver sends.
    // (The diffuse colour correction is each model instance's, not the object's.)
    float bakedLightRatio = 0.0f;
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
