// The screen-space sun-shadow mask: the two cascade maps resolved per pixel at half
// resolution with a rotated eight-tap kernel, blurred with depth-aware weights and upsampled to
// full resolution with a bilateral filter. Alpha carries the sun's light (1 lit, 0 shadowed).
// The screen filter manager owns one; the frame's draw sequence calls Apply (or ClearMask when
// shadows are off) and then GetReducedKernel. Main drawing thread only.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/Renderer/BlobShadow.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class Texture;
class VertexShader;
class PixelShader;
class VertexBuffer;
class IndexBuffer;
class VertexDeclaration;
}  // namespace Varn::Kiva::Engine::Dw::RenderInterface

namespace Varn::Kiva::Engine::Memory::Alternative {
class IHandle;
}

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace Math = ::Varn::Kiva::Engine::Math;

class CullingVolume;
class DrawContext;

// Ratios of the eight taps (taps 0-3 in ratio[0], 4-7 in ratio[1]) and each tap's offset in
// atlas texture coordinates.
struct ShadowKernel {
    Float4 ratio[2];
    Float4 offset[8];
};

// The four-tap kernel the lit shaders use: weights of taps 1, 3, 5 and 7 over their sum.
struct ReducedShadowKernel {
    Float4 weights;
    Float4 offset[4];
};

class ShadowFilter : public DwRendererMemoryObject {
public:
    static constexpr float kDefaultRingSpacing = 0.7f;

    struct Pass {
        RenderInterface::VertexShader* vertexShader = nullptr;
        RenderInterface::PixelShader* pixelShader = nullptr;
        std::uint32_t surfaceSize = 0;  // vertex "s_surfaceSize"
    };

    ShadowFilter();
    ~ShadowFilter() override;
    ShadowFilter(const ShadowFilter&) = delete;
    ShadowFilter& operator=(const ShadowFilter&) = delete;

    // The kernel of ring spacing h for an atlas of the given size (offsets are zero for a size
    // of 0). Powers and exponentials in double precision.
    static ShadowKernel MakeKernel(float ringSpacing, std::uint32_t atlasWidth, std::uint32_t atlasHeight);
    static ReducedShadowKernel ReduceKernel(const ShadowKernel& kernel);
    // Clip x, y to atlas u, v: the near cascade in v 0..0.5, the far one in 0.5..1.
    static const Math::Matrix44& NearAtlasMatrix();
    static const Math::Matrix44& FarAtlasMatrix();
    // (1/P00, 1/P11, 1/P23, P32).
    static Float4 ProjectionReciprocal(const Math::Matrix44& projection);

    // Draws the mask into maskA. halfB, halfC and depthD are half the size of maskA and
    // depthE; bounds are near start, near end, far start, far end, shadow end.
    void Apply(RenderInterface::Texture* maskA, RenderInterface::Texture* halfB, RenderInterface::Texture* halfC,
               RenderInterface::Texture* depthD, RenderInterface::Texture* depthE, RenderInterface::Texture* atlas,
               const float bounds[5], const Math::Matrix44& nearMatrix, const Math::Matrix44& farMatrix,
               const Math::Matrix44& view, const Math::Matrix44& projection, float ringSpacing,
               std::uint32_t blurCount, float blurEdge, float blobShadeFactor);
    // The mask all lit (shadows off).
    void ClearMask(RenderInterface::Texture* maskA);
    ReducedShadowKernel GetReducedKernel() const { return ReduceKernel(kernel); }
    // Appends the entry's box to the staging block unless 32 are queued, the radius is 0.01
    // or less, or the box lies wholly outside the culling volume.
    void AddBlobShadowBox(void* staging, const BlobShadowEntry& entry);
    // The blob pass into halfB (after the resolve): the list's first 32 entries, drawn from
    // the vertex buffer of the toggle, which then flips.
    void DrawBlobShadows(RenderInterface::Texture* halfB, const Math::Matrix44& view,
                         const Math::Matrix44& projection, float shadeFactor);

    Pass copy, resolve, blob, blur, upsample;
    std::uint32_t copyScreenReciprocal = 0;
    std::uint32_t resolveProjectionReciprocal = 0, resolveViewBound = 0, resolveScreenReciprocal = 0;
    std::uint32_t nearColumns[4] = {}, farColumns[4] = {};
    std::uint32_t ratioHandles[2] = {}, offsetHandles[8] = {};
    std::uint32_t blobWorldProjection = 0, blobWorldView = 0, blobProjectionReciprocal = 0;
    std::uint32_t blobScreenReciprocal = 0, blobShadeFactor = 0;
    std::uint32_t blurOffsets[4] = {}, blurWeight = 0, blurWeights[4] = {}, blurEdges[4] = {};
    std::uint32_t bilateralOffsets[4] = {};
    // Blob-shadow resources. The staging block is movable: its address is asked, and the
    // block pinned, only while a pass writes it.
    RenderInterface::VertexDeclaration* blobDeclaration = nullptr;
    RenderInterface::IndexBuffer* blobIndices = nullptr;
    RenderInterface::VertexBuffer* blobVertices[2] = {};
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* blobStaging = nullptr;
    std::uint32_t blobToggle = 0;
    std::uint32_t blobBoxCount = 0;
    CullingVolume* cullingVolume = nullptr;
    // The last Apply's kernel; before it, the default spacing's ratios with zero offsets.
    ShadowKernel kernel{};
};

// The frame's screen-shadow step: with shadows on, Apply over the context's cascades, camera
// and settings (bounds s d0, d0, d0, d1, d1); off, ClearMask. Then the reduced kernel and the
// mask (maskA) go into the context.
void RunScreenShadow(ShadowFilter& filter, DrawContext& context, bool shadowsOn, RenderInterface::Texture* maskA,
                     RenderInterface::Texture* halfB, RenderInterface::Texture* halfC,
                     RenderInterface::Texture* depthD, RenderInterface::Texture* depthE);

}  // namespace Varn::Kiva::Engine::Dw::Renderer
