/*
 * Connects the special-material pixel shaders to live renderer state. A driver's Attach turns
 * hashed constant names into handles and sampler registers for one shader; its Apply later copies
 * values from the current draw context into them, so Attach has to come first. One key constant
 * decides whether a driver takes part: if its handle is zero, present stays false and Apply
 * returns before touching anything. Textures go through BindStageTexture, whose per-stage records
 * live in the draw context and are therefore shared by these drivers. The install function at the
 * end hands the shader factory the functions that create them.
 */
#include <Kiva/Engine/Dw/Renderer/shaderDriver/SurfaceShaderDrivers.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawTag.h>
#include <Kiva/Engine/Dw/Renderer/DrawableNode.h>
#include <Kiva/Engine/Dw/Renderer/MaterialPassState.h>
#include <Kiva/Engine/Dw/Renderer/MeshDrawTag.h>
#include <Kiva/Engine/Dw/Renderer/ModelInstanceNode.h>
#include <Kiva/Engine/Dw/Renderer/CelestialSky.h>
#include <Kiva/Engine/Dw/Renderer/RendererResources.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterManager.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterPass.h>
#include <Kiva/Engine/Dw/Renderer/ShaderFactory.h>
#include <Kiva/Engine/Common/Math/NameHash.h>
#include <Kiva/Engine/Memory/AllocTag.h>

#include <plat/os/Process.h>

#include <cstdio>

namespace Varn::Kiva::Engine::Dw::Renderer::shaderDriver {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
using namespace FilterPass;

namespace {

// One hash per name a driver looks up, computed by the compiler.
namespace names {
using ::Varn::Kiva::Engine::Common::Math::NameHash;
// The text in quotes has to match the name the shader declares. A mismatch still compiles; the
// lookup just fails to find the constant, and for a key constant that turns the whole driver off.
constexpr std::uint32_t waterScreenSizeReciprocal = NameHash("waterScreenSizeReciprocal");
constexpr std::uint32_t waterScreenColorTexture = NameHash("waterScreenColorTexture");
constexpr std::uint32_t waterScreenDepthTexture = NameHash("waterScreenDepthTexture");
constexpr std::uint32_t waterRefractScreenHorizontal = NameHash("waterRefractScreenHorizontal");
constexpr std::uint32_t waterRefractScreenVertical = NameHash("waterRefractScreenVertical");
constexpr std::uint32_t waterWorldSpaceHeightVector = NameHash("waterWorldSpaceHeightVector");
constexpr std::uint32_t screenShadowMap = NameHash("screenShadowMap");
constexpr std::uint32_t shadowFadeParam = NameHash("shadowFadeParam");
constexpr std::uint32_t screenSizeReciprocal = NameHash("screenSizeReciprocal");
// A different key from screenShadowMap: this one selects the driver that samples the shadow atlas,
// the other the driver that reads the screen-space shadow texture.
constexpr std::uint32_t shadowMap = NameHash("shadowMap");
constexpr std::uint32_t shadowRandomizeTexture = NameHash("shadowRandomizeTexture");
constexpr std::uint32_t bakedLightInterpolationRatio = NameHash("bakedLightInterpolationRatio");
constexpr std::uint32_t diffuseColorCorrectAlpha = NameHash("diffuseColorCorrectAlpha");
constexpr std::uint32_t diffuseColorCorrectColor = NameHash("diffuseColorCorrectColor");
constexpr std::uint32_t diffuseColorCorrectLuminance = NameHash("diffuseColorCorrectLuminance");
constexpr std::uint32_t skySolarDirection = NameHash("skySolarDirection");
constexpr std::uint32_t shadowSplitRange = NameHash("shadowSplitRange");
constexpr std::uint32_t shadowMatrix0Column0 = NameHash("shadowMatrix0Column0");
constexpr std::uint32_t shadowMatrix0Column1 = NameHash("shadowMatrix0Column1");
constexpr std::uint32_t shadowMatrix0Column2 = NameHash("shadowMatrix0Column2");
constexpr std::uint32_t shadowMatrix0Column3 = NameHash("shadowMatrix0Column3");
constexpr std::uint32_t shadowMatrix1Column0 = NameHash("shadowMatrix1Column0");
constexpr std::uint32_t shadowMatrix1Column1 = NameHash("shadowMatrix1Column1");
constexpr std::uint32_t shadowMatrix1Column2 = NameHash("shadowMatrix1Column2");
constexpr std::uint32_t shadowMatrix1Column3 = NameHash("shadowMatrix1Column3");
constexpr std::uint32_t shadowRandomizeRatio = NameHash("shadowRandomizeRatio");
constexpr std::uint32_t shadowRandomizeOffset0 = NameHash("shadowRandomizeOffset0");
constexpr std::uint32_t shadowRandomizeOffset1 = NameHash("shadowRandomizeOffset1");
constexpr std::uint32_t shadowRandomizeOffset2 = NameHash("shadowRandomizeOffset2");
constexpr std::uint32_t shadowRandomizeOffset3 = NameHash("shadowRandomizeOffset3");
constexpr std::uint32_t skyDistributionSampler = NameHash("skyDistributionSampler");
constexpr std::uint32_t skyChromaSampler = NameHash("skyChromaSampler");
constexpr std::uint32_t skyPolarisationSampler = NameHash("skyPolarisationSampler");
constexpr std::uint32_t skySolarSampler = NameHash("skySolarSampler");
constexpr std::uint32_t skyDayRatio = NameHash("skyDayRatio");
constexpr std::uint32_t skyTurbidity = NameHash("skyTurbidity");
constexpr std::uint32_t skyAirIntensity = NameHash("skyAirIntensity");
constexpr std::uint32_t skyBasisIntensity = NameHash("skyBasisIntensity");
constexpr std::uint32_t skyCloudReflectance = NameHash("skyCloudReflectance");
constexpr std::uint32_t skyCloudTurbidity = NameHash("skyCloudTurbidity");
constexpr std::uint32_t skyStarIntensity = NameHash("skyStarIntensity");
constexpr std::uint32_t skySolarIntensity = NameHash("skySolarIntensity");
constexpr std::uint32_t skyLuminanceIntensity = NameHash("skyLuminanceIntensity");
constexpr std::uint32_t skyDatumPosition = NameHash("skyDatumPosition");
}  // namespace names

// The tag is built on the first call and lives until the program ends, so the returned reference
// can be kept and no static initialisation order matters.
const ::Varn::Kiva::Engine::Memory::AllocTag& Tag() {
    static const ::Varn::Kiva::Engine::Memory::AllocTag tag = ::Varn::Kiva::Engine::Memory::MakeTag("Kiva.Dw.Renderer.Shader");
    return tag;
}

// Scalars are uploaded as a full four-float value with the number repeated, so a shader reads the
// same value from whichever component it picks.
Float4 All(float v) { return Float4{{v, v, v, v}}; }
// Reads exactly four floats; the array size in the parameter is not enforced by the language, so
// the caller must supply that many.
Float4 Of(const float v[4]) { return Float4{{v[0], v[1], v[2], v[3]}}; }

// (f0, f1 x f3, 0, 0) of the context's four shadow-fade values.
Float4 FadeParam(const DrawContext& c) {
    // The third value, f[2], plays no part. With (10, 0.5, 7, 4) the result is (10, 2, 0, 0). The
    // product is formed in double, where two floats multiply exactly, so it is rounded only once,
    // on the way back to float.
    const Float4& f = c.screenShadowParams;
    return Float4{{f[0], float(double(f[1]) * double(f[3])), 0.0f, 0.0f}};
}

// One Newton step on the float reciprocal.
float Reciprocal(float x) {
    // The step corrects r by its own residual 1 - x * r, which roughly squares the relative error
    // of the first guess. x must not be zero: r would be infinite, x * r not a number, and that
    // would spread into the result.
    const float r = 1.0f / x;
    return r + r * (1.0f - x * r);
}

// Null both when no tag is current and when the tag has no group, so callers test the result
// before reading per-object values.
const DrawableNode* DrawnObject(const DrawContext& c) { return c.currentTag ? c.currentTag->group : nullptr; }

// Each instantiation is a plain function with the one signature the factory's table holds, which
// is why the bool is accepted and ignored. The new driver is returned as a raw pointer and nothing
// here keeps a copy of it.
template <class Driver>
PixelDriver* Make(bool) {
    return new (Tag()) Driver();
}

}  // namespace

void BindStageTexture(DrawContext& context, std::int32_t stage, RI::Texture* texture, std::uint32_t address,
                      std::uint32_t filter, bool force, bool whiteBorder) {
    // The drivers' stage fields start at -1, so a sampler that was not resolved is dropped here.
    // Stages 0 to 15 are accepted.
    if (stage < 0 || stage >= 16) return;
    DrawContext::StageTextureRecord& record = context.stageTextures[stage];
    // Only the texture is compared. Asking for the same texture with another address mode or
    // filter keeps the sampler states of the earlier bind, unless force is set or the record is
    // stale.
    if (!force && !record.stale && record.texture == texture) return;
    record.texture = texture;
    // Clearing the mark lets the next draw with the same texture skip the bind. A null texture is
    // recorded in the same way as a real one.
    record.stale = 0;
    // One address mode serves all three axes and one filter serves both filter arguments before
    // the last, which is kPoint for every caller.
    BindSampler(stage, texture, address, address, address, filter, filter, kPoint);
    // All four channels are at full value. This runs only when a bind goes through, so a skipped
    // call leaves the border colour as it stands.
    if (whiteBorder) RI::SetSamplerBorderColor(std::uint32_t(stage), 0xFFFFFFFFu);
}

// ---- Water ----

void WaterPixelShaderDriver::Attach(RI::PixelShader* program) {
    shader = program;
    handles[kScreenSizeReciprocal] = Handle(program, names::waterScreenSizeReciprocal);
    present = handles[kScreenSizeReciprocal] != 0;
    // The remaining handles and stages keep their former values, which Apply does not read while
    // present is false.
    if (!present) return;
    handles[kScreenColor] = Handle(program, names::waterScreenColorTexture);
    handles[kScreenDepth] = Handle(program, names::waterScreenDepthTexture);
    handles[kRefractHorizontal] = Handle(program, names::waterRefractScreenHorizontal);
    handles[kRefractVertical] = Handle(program, names::waterRefractScreenVertical);
    handles[kHeightVector] = Handle(program, names::waterWorldSpaceHeightVector);
    // The two screen copies are bound by sampler register, so Apply needs these stages for them
    // and not the handles looked up above.
    colorStage = SamplerRegister(program, names::waterScreenColorTexture);
    depthStage = SamplerRegister(program, names::waterScreenDepthTexture);
}

void WaterPixelShaderDriver::Apply() {
    DrawContext* c = GetDrawContext();
    if (!present || !c) return;
    const Math::Matrix44& p = c->projection;
    const Math::Matrix44& vp = c->viewProjection;
    Math::Matrix44 inverse;
    // A view matrix that cannot be inverted is replaced by identity, so the height vector below is
    // still computed from defined values.
    if (!c->view.inverseGeneral(inverse)) inverse.setIdentity();
    Upload(shader, handles[kScreenSizeReciprocal], c->inverseTargetSize);
    // This is the x column of the view-projection matrix. With row vectors, its dot product with a
    // world position (x, y, z, 1) gives clip-space x; the next upload does the same for y.
    Upload(shader, handles[kRefractHorizontal], Float4{{vp[0].x, vp[1].x, vp[2].x, vp[3].x}});
    Upload(shader, handles[kRefractVertical], Float4{{vp[0].y, vp[1].y, vp[2].y, vp[3].y}});
    // For a centred perspective projection, the dot product of this vector with (clip x, clip y,
    // clip w, 1) gives world-space height. Dividing by the projection terms undoes the projection,
    // and the inverse view's y column then picks out height. For example, with p[1].y = 2 and
    // inverse[1].y = 1 the second component is 0.5, so clip y = 4 adds 2 to the height.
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
    // The shadow texture's own name is the key here, and the same hash gives the sampler register
    // below.
    handles[kScreenShadowMap] = Handle(program, names::screenShadowMap);
    present = handles[kScreenShadowMap] != 0;
    if (!present) return;
    handles[kFadeParam] = Handle(program, names::shadowFadeParam);
    handles[kScreenSizeReciprocal] = Handle(program, names::screenSizeReciprocal);
    maskStage = SamplerRegister(program, names::screenShadowMap);
}

void ScreenShadowShaderDriver::Apply() {
    DrawContext* c = GetDrawContext();
    if (!present || !c) return;
    // The fade values are reduced to two numbers before upload here, while the shadow-map driver
    // passes all four on in its record.
    Upload(shader, handles[kFadeParam], FadeParam(*c));
    Upload(shader, handles[kScreenSizeReciprocal], c->inverseTargetSize);
    BindStageTexture(*c, maskStage, c->screenShadowTexture, kClamp, kPoint);
}

// ---- Shadow map ----

void ShadowMapShaderDriver::MakeShadowRecord(const DrawContext& c, float record[kRecordFloats]) {
    // The copies below fill slots 7 to 42 and 78 to 97 only. Clearing first gives slots 0 to 6 and
    // 43 to 77 a defined zero instead of leftover stack contents.
    for (int i = 0; i < kRecordFloats; ++i) record[i] = 0.0f;
    for (int m = 0; m < 2; ++m)
        for (int r = 0; r < 4; ++r) {
            const Math::Vector& row = c.shadowMatrices[m][r];
            // Sixteen floats per matrix and four per row: matrix 1, row 2 starts at 7 + 16 + 8 =
            // 31 and fills slots 31 to 34.
            float* out = record + 7 + 16 * m + 4 * r;
            out[0] = row.x;
            out[1] = row.y;
            out[2] = row.z;
            out[3] = row.w;
        }
    for (int i = 0; i < 4; ++i) record[39 + i] = c.screenShadowParams[i];
    for (int i = 0; i < 4; ++i) record[78 + i] = c.shadowRandomizeRatio[i];
    // Four offsets of four floats follow the ratio directly; the last one written is 82 + 12 + 3 =
    // 97, the final slot of the record.
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 4; ++i) record[82 + 4 * k + i] = c.shadowRandomizeOffset[k][i];
}

void ShadowMapShaderDriver::Attach(RI::PixelShader* program) {
    shader = program;
    // The key handle is needed only for the presence test and is not stored, because the atlas is
    // bound through mapStage.
    const std::uint32_t key = Handle(program, names::shadowMap);
    present = key != 0;
    if (!present) return;
    // The position in this list is the meaning of each block entry for UploadShadowConstants.
    // Reordering it would send values to the wrong constants without any error.
    static constexpr std::uint32_t kNames[kBlockHandles] = {
        names::shadowFadeParam,        names::shadowSplitRange,       names::shadowMatrix0Column0,
        names::shadowMatrix0Column1,   names::shadowMatrix0Column2,   names::shadowMatrix0Column3,
        names::shadowMatrix1Column0,   names::shadowMatrix1Column1,   names::shadowMatrix1Column2,
        names::shadowMatrix1Column3,   names::shadowRandomizeRatio,   names::shadowRandomizeOffset0,
        names::shadowRandomizeOffset1, names::shadowRandomizeOffset2, names::shadowRandomizeOffset3};
    for (int i = 0; i < kBlockHandles; ++i) block[i] = Handle(program, kNames[i]);
    mapStage = SamplerRegister(program, names::shadowMap);
    randomStage = SamplerRegister(program, names::shadowRandomizeTexture);
}

void ShadowMapShaderDriver::Apply() {
    DrawContext* c = GetDrawContext();
    if (!present || !c) return;
    // Outside the atlas reads as unshadowed.
    BindStageTexture(*c, mapStage, c->shadowAtlas, kBorder, kLinear, false, true);
    // Without renderer resources a null texture is bound to the noise stage, and the matrices and
    // other constants are still uploaded.
    const RendererResources* resources = GetRendererResources();
    BindStageTexture(*c, randomStage, resources ? resources->noiseTexture : nullptr, kWrap, kPoint);
    // The record is rebuilt on every Apply, so changes to the matrices or fade values in the
    // context reach the next draw without any dirty flag.
    float record[kRecordFloats];
    MakeShadowRecord(*c, record);
    UploadShadowConstants(shader, block, record);
}

// ---- Baked light and colour correction ----

void BakedLightPixelShaderDriver::Attach(RI::PixelShader* program) {
    shader = program;
    // This shader family has a single constant, so the key handle is also the only one to upload.
    ratioHandle = Handle(program, names::bakedLightInterpolationRatio);
    present = ratioHandle != 0;
}

void BakedLightPixelShaderDriver::Apply() {
    const DrawContext* c = GetDrawContext();
    const DrawableNode* object = c ? DrawnObject(*c) : nullptr;
    // With no current object nothing is uploaded here, as there is no per-object ratio to send.
    if (!present || !object) return;
    Upload(shader, ratioHandle, All(object->bakedLightRatio));
}

void ColorCorrectShaderDriver::Attach(RI::PixelShader* program) {
    shader = program;
    // Alpha is the key, so a shader that declares only the colour or luminance constant gets no
    // correction from this driver.
    handles[kAlpha] = Handle(program, names::diffuseColorCorrectAlpha);
    present = handles[kAlpha] != 0;
    if (!present) return;
    handles[kColor] = Handle(program, names::diffuseColorCorrectColor);
    handles[kLuminance] = Handle(program, names::diffuseColorCorrectLuminance);
}

void ColorCorrectShaderDriver::Apply() {
    const DrawContext* c = GetDrawContext();
    // The correction is the drawn mesh's model instance's: each part of a garb takes its own
    // colour (DrawableObject::SetInstanceValues). Other draws send nothing.
    const DrawTag* tag = c ? c->currentTag : nullptr;
    // The stateGroup test has to precede the cast below: static_cast makes no runtime check, and
    // only a tag of group 1 is treated as a MeshDrawTag.
    if (!present || !tag || tag->stateGroup != 1) return;
    const ModelInstanceNode* instance = static_cast<const MeshDrawTag*>(tag)->instance;
    if (!instance) return;
    Upload(shader, handles[kAlpha], All(instance->colourCorrectionAlpha));
    Upload(shader, handles[kColor], Of(instance->colourCorrection));
    Upload(shader, handles[kLuminance], All(instance->colourCorrectionLuminance));
}

// ---- Sky ----

void CelestialSphereShaderDriver::Attach(RI::PixelShader* program) {
    shader = program;
    // Looked up ahead of the rest purely as the presence test; the loop below stores the same
    // handle again at index 11, which is kSolarDirection.
    handles[kSolarDirection] = Handle(program, names::skySolarDirection);
    present = handles[kSolarDirection] != 0;
    if (!present) return;
    // The order must match the header's enum, since Apply indexes handles by its values. The four
    // samplers must also stay in front, because the second loop takes their registers from entries
    // 0 to 3.
    static constexpr std::uint32_t kNames[kCount] = {
        names::skyDistributionSampler, names::skyChromaSampler,  names::skyPolarisationSampler, names::skySolarSampler,
        names::skyDayRatio,            names::skyTurbidity,      names::skyAirIntensity,        names::skyBasisIntensity,
        names::skyCloudReflectance,    names::skyCloudTurbidity, names::skyStarIntensity,       names::skySolarDirection,
        names::skySolarIntensity,      names::skyLuminanceIntensity, names::skyDatumPosition};
    for (int i = 0; i < kCount; ++i) handles[i] = Handle(program, kNames[i]);
    for (int i = 0; i < 4; ++i) stages[i] = SamplerRegister(program, kNames[i]);
}

void CelestialSphereShaderDriver::Apply() {
    DrawContext* c = GetDrawContext();
    if (!present || !c) return;
    // The manager supplies most of the sky values below, so its absence is reported as fatal
    // before the pointer is used. Shaders without the sky key have already returned by then.
    const ScreenFilterManager* filters = GetScreenFilterManager();
    if (!filters)
        plat::os::fatal("[CelestialSphereShaderDriver] a sky shader drew without a screen filter manager; the "
                        "front end makes one with the world");
    // The stage records are rewritten every draw; the distribution table wraps round the sky.
    BindStageTexture(*c, stages[0], c->skyDistributionTexture, kWrap, kLinear, true);
    BindStageTexture(*c, stages[1], c->skyChromaTexture, kClamp, kLinear, true);
    BindStageTexture(*c, stages[2], c->skyPolarisationTexture, kClamp, kLinear, true);
    BindStageTexture(*c, stages[3], c->skySolarTexture, kClamp, kLinear, true);
    // Read once, so the day ratio, the solar intensity and the zenith luminance of one draw all
    // come from the same time.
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
    // The luminance uses its own turbidity setting, separate from the one uploaded as kTurbidity,
    // so changing one does not alter the other.
    Upload(shader, handles[kLuminanceIntensity],
           All(ComputeZenithLuminance(t, filters->GetSkySunPathBlend(), filters->GetSkyLuminanceTurbidity())));
    // The datum is the only value here that depends on the drawn object. Without one it is
    // skipped, and the other constants have already gone up.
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

// Only function pointers are stored, so no driver is created here; calling it again just writes
// the same entries. The table indices run from 1 to 6, and entry 0 is left alone.
void InstallSurfaceShaderDrivers() {
    ShaderFactory::SetPixelDriverMaker(kShadowMapIndex, &Make<ShadowMapShaderDriver>);
    ShaderFactory::SetPixelDriverMaker(kScreenShadowIndex, &Make<ScreenShadowShaderDriver>);
    ShaderFactory::SetPixelDriverMaker(kBakedLightIndex, &Make<BakedLightPixelShaderDriver>);
    ShaderFactory::SetPixelDriverMaker(kColorCorrectIndex, &Make<ColorCorrectShaderDriver>);
    ShaderFactory::SetPixelDriverMaker(kSkyIndex, &Make<CelestialSphereShaderDriver>);
    ShaderFactory::SetPixelDriverMaker(kWaterIndex, &Make<WaterPixelShaderDriver>);
}

void UninstallSurfaceShaderDrivers() {
    // The list has to name every index that the install function fills, or a maker would stay
    // behind in the table. Drivers that were already created are not touched.
    for (int index : {kShadowMapIndex, kScreenShadowIndex, kBakedLightIndex, kColorCorrectIndex, kSkyIndex, kWaterIndex})
        ShaderFactory::SetPixelDriverMaker(index, nullptr);
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer::shaderDriver
