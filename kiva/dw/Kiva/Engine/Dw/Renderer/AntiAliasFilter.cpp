/*
 * Draws the source texture over the destination with one full-screen triangle. The constructor
 * builds the two programs and finds their constant handles once. Draw then derives texel-sized
 * offsets from the source's size, uploads them and binds the sampler before it sets the programs.
 * A program that is null at draw time is replaced by the default one.
 */
#include <Kiva/Engine/Dw/Renderer/ScreenFilters.h>

#include <Kiva/Engine/Common/Math/NameHash.h>
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterPass.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;

namespace {
// Looked up at every draw: hashed by the compiler, not per frame.
constexpr std::uint32_t kColorSamplerHash = ::Varn::Kiva::Engine::Common::Math::NameHash("s_colorSampler");
}  // namespace

// The compiled programs (shaders/AntiAlias.hlsl, built by vireo-shaders).
namespace AntiAliasCode {
Alt::IHandle& AntiAliasVS();
Alt::IHandle& AntiAliasPS();
}  // namespace AntiAliasCode

AntiAliasFilter::AntiAliasFilter() {
    RI::OwnedPtr<RI::VertexShader> vertex;
    RI::OwnedPtr<RI::PixelShader> pixel;
    vertexShader = RI::CreateVertexShader(vertex, RI::HandleSource(AntiAliasCode::AntiAliasVS()));
    // CreateVertexShader leaves ownership in the local pointer; release hands it to the raw
    // member, which the destructor deletes. Without it the program would die at the end of this
    // constructor.
    vertex.release();
    pixelShader = RI::CreatePixelShader(pixel, RI::HandleSource(AntiAliasCode::AntiAliasPS()));
    pixel.release();
    reciprocalHandle = FilterPass::Handle(vertexShader, "s_reciprocalTextureNeighborhood");
    neighborhoodHandle = FilterPass::Handle(pixelShader, "s_neighborhoodValue");
}

AntiAliasFilter::~AntiAliasFilter() {
    delete vertexShader;
    delete pixelShader;
}

// Half a texel to either side, in texture coordinates: a width of 1280 gives -0.000390625 and
// +0.000390625. Neither size may be zero.
Float4 AntiAliasFilter::ReciprocalTextureNeighborhood(float w, float h) {
    return Float4{{-0.5f / w, -0.5f / h, 0.5f / w, 0.5f / h}};
}

// Half a texel in x and y, two texels in z and w: 0.000390625 and 0.0015625 for a width of 1280.
Float4 AntiAliasFilter::NeighborhoodValue(float w, float h) {
    return Float4{{0.5f / w, 0.5f / h, 2.0f / w, 2.0f / h}};
}

bool AntiAliasFilter::Draw() {
    using namespace FilterPass;
    // A missing source still draws (the default texture); its size must not divide by zero.
    const float w = source && source->width ? float(source->width) : 1.0f;
    const float h = source && source->height ? float(source->height) : 1.0f;
    Begin(destination);
    Upload(vertexShader, reciprocalHandle, ReciprocalTextureNeighborhood(w, h));
    Upload(pixelShader, neighborhoodHandle, NeighborhoodValue(w, h));
    // Clamping keeps samples beyond the border on the edge texels instead of wrapping to the
    // opposite side.
    BindSampler(SamplerRegister(pixelShader, kColorSamplerHash), source, kClamp, kClamp, kWrap, kLinear, kLinear,
                kPoint);
    if (vertexShader)
        RI::renderSetVertexShader(vertexShader);
    else
        RI::ApplyDefaultVertexShader();
    if (pixelShader)
        RI::renderSetPixelShader(pixelShader);
    else
        RI::ApplyDefaultPixelShader();
    DrawFullScreenTriangle(destination);
    return true;
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
