#include <Kiva/Engine/Dw/Renderer/shaderDriver/SurfaceShaderDrivers.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawTag.h>
#include <Kiva/Engine/Dw/Renderer/DrawableNode.h>
#include <Kiva/Engine/Dw/Renderer/MaterialPassState.h>
#include <Kiva/Engine/Dw/Renderer/CelestialSky.h>
#include <Kiva/Engine/Dw/Renderer/RendererResources.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterManager.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterPass.h>
#include <Kiva/Engine/Dw/Renderer/ShaderFactory.h>
#include <Kiva/Engine/Memory/AllocTag.h>

#include <plat/os/Process.h>

#include <cstdio>

namespace Varn::Kiva::Engine::Dw::Renderer::shaderDriver {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
using namespace FilterPass;

namespace {

const ::Varn::Kiva::Engine::Memory::AllocTag& Tag() {
    static const ::Varn::Kiva::Engine::Memory::AllocTag tag = ::Varn::Kiva::Engine::Memory::MakeTag("Kiva.Dw.Renderer.Shader");
    return tag;
}

Float4 All(float v) { return Float4{{v, v, v, v}}; }
Float4 Of(const float v[4]) { return Float4{{v[0], v[1], v[2], v[3]}}; }

// (f0, f1 x f3, 0, 0) of the context's four shadow-fade values.
Float4 FadeParam(const DrawContext& c) {
    const Float4& f = c.screenShadowParams;
    return Float4{{f[0], float(double(f[1]) * double(f[3])), 0.0f, 0.0f}};
}

// One Newton step on the float reciprocal.
float Reciprocal(float x) {
    const float r = 1.0f / x;
    return r + r * (1.0f - x * r);
}

const DrawableNode* DrawnObject(const DrawContext& c) { return c.currentTag ? c.currentTag->group : nullptr; }

template <class Driver>
PixelDriver* Make(bool) {
    return new (Tag()) Driver();
}

}  // namespace

void BindStageTexture(DrawContext& context, std::int32_t stage, RI::Texture* texture, std::uint32_t address,
                      std::uint32_t filter, bool force, bool whiteBorder) {
    if (stage < 0 || stage >= 16) return;
    DrawContext::StageTextureRecord& record = context.stageTextures[stage];
    if (!force && !record.stale && record.texture == texture) return;
    record.texture = texture;
    record.stale = 0;
    BindSampler(stage, texture, address, address, address, filter, filter, kPoint);
    if (whiteBorder) RI::SetSamplerBorderColor(std::uint32_t(stage), 0xFFFFFFFFu);
}

// ---- Water ----

void WaterPixelShaderDriver::Attach(RI::PixelShader* program) {
    shader = program;
    handles[kScreenSizeReciprocal] = Handle(program, "waterScreenSizeReciprocal");
    present = handles[kScreenSizeReciprocal] != 0;
    if (!present) return;
    handles[kScreenColor] = Handle(program, "waterScreenColorTexture");
    handles[kScreenDepth] = Handle(program, "waterScreenDepthTexture");
    handles[kRefractHorizontal] = Handle(program, "waterRefractScreenHorizontal");
    handles[kRefractVertical] = Handle(program, "waterRefractScreenVertical");
    handles[kHeightVector] = Handle(program, "waterWorldSpaceHeightVector");
    colorStage = SamplerRegister(program, "waterScreenColorTexture");
    depthStage = SamplerRegister(program, "waterScreenDepthTexture");
}

void WaterPixelShaderDriver::Apply() {
    DrawContext* c = GetDrawContext();
    if (!present || !c) return;
    const Math::Matrix44& p = c->projection;
    const Math::Matrix44& vp = c->viewProjection;
    Math::Matrix44 inverse;
    if (!c->view.inverseGeneral(inverse)) inverse.setIdentity();
    Upload(shader, handles[kScreenSizeReciprocal], c->inverseTargetSize);
    Upload(shader, handles[kRefractHorizontal], Float4{{vp[0].x, vp[1].x, vp[2].x, vp[3].x}});
    Upload(shader, handles[kRefractVertical], Float4{{vp[0].y, vp[1].y, vp[2].y, vp[3].y}});
    Upload(shader, handles[kHeightVector],
           Float4{{inverse[0].y * Reciprocal(p[0].x), inverse[1].y * Reciprocal(p[1].y),
                   inverse[2].y * Reciprocal(p[2].w), inverse[3].y}});
    // The colour copy is filtered; depths must not be blended.
    BindStageTexture(*c, colorStage, c->screenColorCopy, kClamp, kLinear);
    BindStageTexture(*c, depthStage, c->screenDepthCopy, kClamp, kPoint);
}

// ---- Screen shadow ----

void ScreenShadowShaderDriver::Attach(RI::PixelShader* program) {
    shader = program;
    handles[kScreenShadowMap] = Handle(program, "screenShadowMap");
    present = handles[kScreenShadowMap] != 0;
    if (!present) return;
    handles[kFadeParam] = Handle(program, "shadowFadeParam");
    handles[kScreenSizeReciprocal] = Handle(program, "screenSizeReciprocal");
    maskStage = SamplerRegister(program, "screenShadowMap");
}

void ScreenShadowShaderDriver::Apply() {
    DrawContext* c = GetDrawContext();
    if (!present || !c) return;
    Upload(shader, handles[kFadeParam], FadeParam(*c));
    Upload(shader, handles[kScreenSizeReciprocal], c->inverseTargetSize);
    BindStageTexture(*c, maskStage, c->screenShadowTexture, kClamp, kPoint);
}

// ---- Shadow map ----

void ShadowMapShaderDriver::MakeShadowRecord(const DrawContext& c, float record[kRecordFloats]) {
    for (int i = 0; i < kRecordFloats; ++i) record[i] = 0.0f;
    for (int m = 0; m < 2; ++m)
        for (int r = 0; r < 4; ++r) {
            const Math::Vector& row = c.shadowMatrices[m][r];
            float* out = record + 7 + 16 * m + 4 * r;
            out[0] = row.x;
            out[1] = row.y;
            out[2] = row.z;
            out[3] = row.w;
        }
    for (int i = 0; i < 4; ++i) record[39 + i] = c.screenShadowParams[i];
    for (int i = 0; i < 4; ++i) record[78 + i] = c.shadowRandomizeRatio[i];
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 4; ++i) record[82 + 4 * k + i] = c.shadowRandomizeOffset[k][i];
}

void ShadowMapShaderDriver::Attach(RI::PixelShader* program) {
    shader = program;
    const std::uint32_t key = Handle(program, "shadowMap");
    present = key != 0;
    if (!present) return;
    static const char* const kNames[kBlockHandles] = {
        "shadowFadeParam",      "shadowSplitRange",       "shadowMatrix0Column0",   "shadowMatrix0Column1",
        "shadowMatrix0Column2", "shadowMatrix0Column3",   "shadowMatrix1Column0",   "shadowMatrix1Column1",
        "shadowMatrix1Column2", "shadowMatrix1Column3",   "shadowRandomizeRatio",   "shadowRandomizeOffset0",
        "shadowRandomizeOffset1", "shadowRandomizeOffset2", "shadowRandomizeOffset3"};
    for (int i = 0; i < kBlockHandles; ++i) block[i] = Handle(program, kNames[i]);
    mapStage = SamplerRegister(program, "shadowMap");
    randomStage = SamplerRegister(program, "shadowRandomizeTexture");
}

void ShadowMapShaderDriver::Apply() {
    DrawContext* c = GetDrawContext();
    if (!present || !c) return;
    // Outside the atlas reads as unshadowed.
    BindStageTexture(*c, mapStage, c->shadowAtlas, kBorder, kLinear, false, true);
    const RendererResources* resources = GetRendererResources();
    BindStageTexture(*c, randomStage, resources ? resources->noiseTexture : nullptr, kWrap, kPoint);
    float record[kRecordFloats];
    MakeShadowRecord(*c, record);
    UploadShadowConstants(shader, block, record);
}

// ---- Baked light and colour correction ----

void BakedLightPixelShaderDriver::Attach(RI::PixelShader* program) {
    shader = program;
    ratioHandle = Handle(program, "bakedLightInterpolationRatio");
    present = ratioHandle != 0;
}

void BakedLightPixelShaderDriver::Apply() {
    const DrawContext* c = GetDrawContext();
    const DrawableNode* object = c ? DrawnObject(*c) : nullptr;
    if (!present || !object) return;
    Upload(shader, ratioHandle, All(object->bakedLightRatio));
}

void ColorCorrectShaderDriver::Attach(RI::PixelShader* program) {
    shader = program;
    handles[kAlpha] = Handle(program, "diffuseColorCorrectAlpha");
    present = handles[kAlpha] != 0;
    if (!present) return;
    handles[kColor] = Handle(program, "diffuseColorCorrectColor");
    handles[kLuminance] = Handle(program, "diffuseColorCorrectLuminance");
}

void ColorCorrectShaderDriver::Apply() {
    const DrawContext* c = GetDrawContext();
    const DrawableNode* object = c ? DrawnObject(*c) : nullptr;
    if (!present || !object) return;
    Upload(shader, handles[kAlpha], All(object->colorCorrectAlpha));
    Upload(shader, handles[kColor], Of(object->colorCorrectColor));
    Upload(shader, handles[kLuminance], All(object->colorCorrectLuminance));
}

// ---- Sky ----

void CelestialSphereShaderDriver::Attach(RI::PixelShader* program) {
    shader = program;
    handles[kSolarDirection] = Handle(program, "skySolarDirection");
    present = handles[kSolarDirection] != 0;
    if (!present) return;
    static const char* const kNames[kCount] = {
        "skyDistributionSampler", "skyChromaSampler",  "skyPolarisationSampler", "skySolarSampler",
        "skyDayRatio",            "skyTurbidity",      "skyAirIntensity",        "skyBasisIntensity",
        "skyCloudReflectance",    "skyCloudTurbidity", "skyStarIntensity",       "skySolarDirection",
        "skySolarIntensity",      "skyLuminanceIntensity", "skyDatumPosition"};
    for (int i = 0; i < kCount; ++i) handles[i] = Handle(program, kNames[i]);
    for (int i = 0; i < 4; ++i) stages[i] = SamplerRegister(program, kNames[i]);
}

void CelestialSphereShaderDriver::Apply() {
    DrawContext* c = GetDrawContext();
    if (!present || !c) return;
    const ScreenFilterManager* filters = GetScreenFilterManager();
    if (!filters)
        plat::os::fatal("[CelestialSphereShaderDriver] a sky shader drew without a screen filter manager; the "
                        "front end makes one with the world");
    // The stage records are rewritten every draw; the distribution table wraps round the sky.
    BindStageTexture(*c, stages[0], c->skyDistributionTexture, kWrap, kLinear, true);
    BindStageTexture(*c, stages[1], c->skyChromaTexture, kClamp, kLinear, true);
    BindStageTexture(*c, stages[2], c->skyPolarisationTexture, kClamp, kLinear, true);
    BindStageTexture(*c, stages[3], c->skySolarTexture, kClamp, kLinear, true);
    const float t = c->timeOfDay;
    Upload(shader, handles[kDayRatio], All(t));
    Upload(shader, handles[kTurbidity], All(filters->GetSkyTurbidity()));
    Upload(shader, handles[kAirIntensity], All(filters->GetSkyAirIntensity()));
    Upload(shader, handles[kBasisIntensity], All(filters->GetSkyBasisIntensity()));
    Upload(shader, handles[kCloudReflectance], All(filters->GetSkyCloudReflectance()));
    Upload(shader, handles[kCloudTurbidity], All(filters->GetSkyCloudTurbidity()));
    Upload(shader, handles[kStarIntensity], All(filters->GetSkyStarIntensity()));
    const Math::Vector& sun = c->skySolarDirection;
    Upload(shader, handles[kSolarDirection], Float4{{sun.x, sun.y, sun.z, sun.w}});
    Upload(shader, handles[kSolarIntensity], All(DayNightFactor(t, filters->GetNightLightLevel())));
    Upload(shader, handles[kLuminanceIntensity],
           All(ComputeZenithLuminance(t, filters->GetSkySunPathBlend(), filters->GetSkyLuminanceTurbidity())));
    if (const DrawableNode* object = DrawnObject(*c)) {
        const Math::Vector p = object->GetReferencePoint();
        Upload(shader, handles[kDatumPosition], Float4{{p.x, p.y, p.z, p.w}});
    }
}

// ---- The factory's table ----

namespace {
// Indices of the factory's pixel-driver table.
constexpr int kShadowMapIndex = 1, kScreenShadowIndex = 2, kBakedLightIndex = 3, kColorCorrectIndex = 4,
              kSkyIndex = 5, kWaterIndex = 6;
}  // namespace

void InstallSurfaceShaderDrivers() {
    ShaderFactory::SetPixelDriverMaker(kShadowMapIndex, &Make<ShadowMapShaderDriver>);
    ShaderFactory::SetPixelDriverMaker(kScreenShadowIndex, &Make<ScreenShadowShaderDriver>);
    ShaderFactory::SetPixelDriverMaker(kBakedLightIndex, &Make<BakedLightPixelShaderDriver>);
    ShaderFactory::SetPixelDriverMaker(kColorCorrectIndex, &Make<ColorCorrectShaderDriver>);
    ShaderFactory::SetPixelDriverMaker(kSkyIndex, &Make<CelestialSphereShaderDriver>);
    ShaderFactory::SetPixelDriverMaker(kWaterIndex, &Make<WaterPixelShaderDriver>);
}

void UninstallSurfaceShaderDrivers() {
    for (int index : {kShadowMapIndex, kScreenShadowIndex, kBakedLightIndex, kColorCorrectIndex, kSkyIndex, kWaterIndex})
        ShaderFactory::SetPixelDriverMaker(index, nullptr);
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer::shaderDriver
