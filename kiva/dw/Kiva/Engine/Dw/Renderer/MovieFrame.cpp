/*
 * Draws one video frame by binding its three planes as textures and covering the target with a
 * single four-vertex strip. All checks come before the first state change, so a refused call
 * leaves the device as it was. The colour conversion itself is left to the pixel shader, which
 * gets the caller's matrix as constants.
 */
#include <Kiva/Engine/Dw/Renderer/MovieFrame.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <plat/gpu/Gpu.h>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace RI = RenderInterface;

namespace {
struct QuadVertex {
    float x, y, z, rhw, u, v;
};
constexpr std::uint32_t kTriangleStrip = RI::kPrimitiveTriangleStrip;
// Screen position x, y, z, w and one uv set.
constexpr std::uint32_t kPositionTransformedTexture1 = RI::kVertexPosition4 | RI::VertexTexCoords(1);
}  // namespace

bool DrawMovieFrame(RI::Texture* luma, RI::Texture* chromaRed, RI::Texture* chromaBlue, RI::Surface* target,
                    const float conversion[16]) {
    ::plat::gpu::Device* device = RI::GetDevice();
    // InScene is tested because the function opens a scene of its own further down.
    if (!device || !luma || !chromaRed || !chromaBlue || !luma->texture || !chromaRed->texture ||
        !chromaBlue->texture || !conversion || RI::InScene())
        return false;
    RI::Surface* surface = target ? target : RI::GetBackBufferSurface();
    if (!surface) return false;
    RI::SetColorTarget(0, surface);
    for (std::uint32_t i = 1; i < 4; ++i) RI::SetColorTarget(i, nullptr);
    RI::SetDepthTarget(nullptr);
    bool drawn = false;
    if (RI::BeginScene()) {
        device->SetTexture(0, luma->texture);
        device->SetTexture(1, chromaRed->texture);
        device->SetTexture(2, chromaBlue->texture);
        device->SetPixelShaderConstantF(0, conversion, 4);
        // Pixel centres sit half a pixel in from the corners.
        const float w = float(surface->desc.width) - 0.5f, h = float(surface->desc.height) - 0.5f;
        // The vertices are already in screen space, so no transform applies. For a target 1280
        // wide, x runs from -0.5 to 1279.5, which is 1280 pixels, and u runs from 0 to 1 across
        // them.
        const QuadVertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0, 0}, {w, -0.5f, 0, 1, 1, 0},
                                    {-0.5f, h, 0, 1, 0, 1},     {w, h, 0, 1, 1, 1}};
        RI::DrawPrimitiveUP(kTriangleStrip, 4, kPositionTransformedTexture1, sizeof(QuadVertex), quad);
        for (std::uint32_t i = 0; i < 3; ++i) device->SetTexture(i, nullptr);
        drawn = true;
    }
    RI::EndScene();
    RI::SetBackBufferAsTarget();
    return drawn;
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
