// The celestial-sphere filter's device side: its programs and sky textures, the height-fog
// pass and the sky table upload. The sky and fog maths are in ScreenFilters.cpp and
// CelestialSky.cpp.
#include <Kiva/Engine/Dw/Renderer/ScreenFilters.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterPass.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <plat/gpu/Gpu.h>

#include <cmath>
#include <cstring>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Vector;

// The compiled programs (shaders/CelestialFog.hlsl, built by vireo-shaders).
namespace CelestialFogCode {
Alt::IHandle& CelestialFogVS(); Alt::IHandle& CelestialFogPS();
}  // namespace CelestialFogCode

namespace {

using namespace FilterPass;

constexpr std::uint32_t kSkyTextureFormat = 18;  // G16R16F

Float4 All(float v) { return Float4{{v, v, v, v}}; }
Float4 Of(const Vector& v) { return Float4{{v.x, v.y, v.z, v.w}}; }
Vector Scaled(const Vector& v, float s) { return Vector(v.x * s, v.y * s, v.z * s, v.w * s); }

// Multiplied by the reciprocal square root refined by one Newton step; w 0.
Vector NormaliseFast3(const Vector& v) {
    const float l = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!(l > 0.0f)) return Vector(0.0f, 0.0f, 0.0f, 0.0f);  // no direction rather than NaN
    float r = 1.0f / std::sqrt(l);
    r = r + 0.5f * r * (1.0f - l * r * r);
    return Vector(v.x * r, v.y * r, v.z * r, 0.0f);
}

}  // namespace

const char* const CelestialSphereFilter::kHandleNames[kHandleCount] = {
    "s_projectionReciprocal",   "s_latitudeParameter",      "s_latitudeParameterInverse",
    "s_viewSpaceViewLightDirection", "s_viewWorldMatrixColumn0", "s_viewWorldMatrixColumn1",
    "s_viewWorldMatrixColumn2", "s_viewWorldMatrixColumn3", "s_fogRay",
    "s_fogInScatter",           "s_fogOutScatter",          "s_fogLightFactor",
    "s_fogDepthFactor",         "s_fogHeightFactor",        "s_fogHeightDatum",
    "s_screenReciprocal"};

CelestialSphereFilter::CelestialSphereFilter() {
    // The generated code blocks are statics: they outlive every filter.
    RI::OwnedPtr<RI::VertexShader> vertex;
    RI::OwnedPtr<RI::PixelShader> pixel;
    vertexShader = RI::CreateVertexShader(vertex, RI::HandleSource(CelestialFogCode::CelestialFogVS()));
    vertex.release();
    pixelShader = RI::CreatePixelShader(pixel, RI::HandleSource(CelestialFogCode::CelestialFogPS()));
    pixel.release();
    handles[kProjectionReciprocal] = FilterPass::Handle(vertexShader, kHandleNames[kProjectionReciprocal]);
    for (int h = kLatitudeParameter; h < kHandleCount; ++h) handles[h] = FilterPass::Handle(pixelShader, kHandleNames[h]);
    colorSampler = SamplerRegister(pixelShader, "s_colorSampler");
    depthSampler = SamplerRegister(pixelShader, "s_depthSampler");
    for (RI::Texture*& texture : skyTextures)
        texture = RI::CreateTexture(kSkyTableSize, 1, 1, 0, kSkyTextureFormat, RI::kPoolManaged);
}

CelestialSphereFilter::~CelestialSphereFilter() {
    RI::DestroyTexture(skyTextures[1]);
    RI::DestroyTexture(skyTextures[0]);
    skyTextures[0] = skyTextures[1] = nullptr;
    delete pixelShader;
    delete vertexShader;
    pixelShader = nullptr;
    vertexShader = nullptr;
}

RI::Texture* CelestialSphereFilter::GetSkyDistributionTexture() const { return skyTextures[RI::GetFrameParity() & 1]; }

void CelestialSphereFilter::UploadSkyDistributionTable() {
    if (!enabled) return;
    RI::Texture* texture = GetSkyDistributionTexture();
    if (!texture || !texture->texture) return;
    ::plat::gpu::LockedRect rect{};
    if (texture->texture->LockRect(0, &rect, nullptr, 0) != ::plat::gpu::Result::Ok || !rect.bits) return;
    std::memcpy(rect.bits, skyDistributionTable, sizeof skyDistributionTable);
    texture->texture->UnlockRect(0);
}

void CelestialSphereFilter::DrawFog(const Float4& a, const Float4& b, RI::Texture* color, RI::Texture* depth,
                                    const Matrix44& view, const Matrix44& projection) {
    if (!enabled) return;
    // The haze of ComputeFogForPoint works in these clip coordinates, fog or not.
    if (hazeScale > 0.0f) projection.multiply(hazeViewProjection, view);  // view x projection
    if (!(fogIntensity > 0.0f)) return;

    Matrix44 viewToWorld;
    if (!view.inverseGeneral(viewToWorld)) return;  // a singular view has no camera to fog from
    const Vector light = NormaliseFast3(fogLightDirection);
    cameraPosition = viewToWorld.row[3];
    storedFogLightDirection = light;
    storedFogRayColor = Scaled(fogRayColor, fogRayScale);

    Upload(vertexShader, handles[kProjectionReciprocal],
           Float4{{RefinedReciprocal(projection.row[0].x), RefinedReciprocal(projection.row[1].y),
                   RefinedReciprocal(projection.row[2].w), 1.0f}});
    Matrix44 transposed;
    viewToWorld.transpose(transposed);
    Vector viewLight;
    transposed.transformVector(viewLight, light);
    const float w = color && color->width ? float(color->width) : 1.0f;
    const float h = color && color->height ? float(color->height) : 1.0f;
    const Float4 values[kHandleCount] = {
        Float4{},  // the vertex constant, sent above
        a,
        b,
        Of(viewLight),
        Of(viewToWorld.row[0]),
        Of(viewToWorld.row[1]),
        Of(viewToWorld.row[2]),
        Of(viewToWorld.row[3]),
        Of(storedFogRayColor),
        Of(Scaled(fogInScatterColor, fogIntensity)),
        Of(Scaled(fogOutScatterColor, fogIntensity)),
        All(fogLightFactor),
        All(fogDepthFactor),
        All(fogHeightFactor),
        All(fogHeightDatum),
        Float4{{1.0f / w, 1.0f / h, 0.0f, 0.0f}}};
    for (int k = kLatitudeParameter; k < kHandleCount; ++k) Upload(pixelShader, handles[k], values[k]);

    // Over the bound scene target, inside the scene the caller drew.
    RI::SetAlphaBlendEnable(false);
    RI::SetAlphaTestEnable(false);
    RI::SetDepthEnable(false);
    RI::setStencilEnable(false);
    RI::SetDepthFunc(3);  // less or equal
    RI::SetColorWriteMask(0xF);
    RI::setZWriteEnable(false);
    RI::SetCullMode(0);
    BindSampler(colorSampler, color, kClamp, kClamp, kWrap, kPoint, kPoint, kPoint);
    // The renderer has no default depth texture: a missing depth takes the default texture.
    BindSampler(depthSampler, depth, kClamp, kClamp, kWrap, kPoint, kPoint, kPoint);
    RI::renderSetVertexShader(vertexShader);
    RI::renderSetPixelShader(pixelShader);
    DrawFullScreenTriangleFar(w, h);
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
