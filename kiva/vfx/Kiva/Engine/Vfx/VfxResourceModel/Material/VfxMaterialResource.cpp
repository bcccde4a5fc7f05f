/*
 * Builds a material's parameter list and shader while a model loads, then makes the material
 * current for a draw. Apply runs the shader first, then the textures, then the render states,
 * which go through the shared RenderStateCache so that unchanged ones cost no call. The flags word
 * links these steps: loading and outside code set its bits, the draw reads them, and the last step
 * sets some of them back for the next draw.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/MemoryObject.h>
#include <Kiva/Engine/Vfx/RenderInterface/ICore.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/VfxMaterialResource.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/RenderState/RenderStateCache.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Shader/ShaderEnvironment.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Shader/VfxShader.h>

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {

VfxMaterialResource::VfxMaterialResource(std::uint8_t category) : IVfxModelResourceObject(category) {
    ResetSamplerSettings();
}

VfxMaterialResource::~VfxMaterialResource() {
    Common::DeleteObject(shader);
    shader = nullptr;
    Common::Memory::Free(parameterList);
    parameterList = nullptr;
}

// Given slots below 23 are dropped, since the list already starts with them: slots 5, 30, 40 give
// 0 to 22, 30, 40 and a count of 25. The allocation covers the case that none is dropped. Null
// slots give the defaults alone.
bool VfxMaterialResource::BuildParameterList(const std::uint32_t* slots, std::uint32_t count) {
    auto* list = static_cast<std::uint8_t*>(Common::Memory::Malloc(
        count + kDefaultParameterCount, category_, 16,
        "Varn::Kiva::Engine::Vfx::VfxResourceModel::VfxMaterialResource::BuildParameterList", __FILE__,
        __LINE__));
    if (!list) return false;
    std::uint32_t n = 0;
    for (; n < kDefaultParameterCount; ++n) list[n] = std::uint8_t(n);
    for (std::uint32_t i = 0; slots && i < count; ++i) {
        if (slots[i] > 255) {
            Common::Memory::Free(list);
            Common::Io::StopProgram("[VfxMaterialResource] parameter slot out of range.");
        }
        if (slots[i] >= kDefaultParameterCount) list[n++] = std::uint8_t(slots[i]);
    }
    // The old list goes only once the new one is filled, so a failed allocation leaves the
    // material as it was.
    Common::Memory::Free(parameterList);
    parameterList = list;
    // The list never exceeds 255 + 23 entries; the count is a byte, as the file's.
    parameterCount = std::uint8_t(n > 255 ? 255 : n);
    return true;
}

// The result is a row of the blend table in RenderStateCache, except 8, which lies past its end.
// Modes 5 and 6 are never produced.
std::uint8_t VfxMaterialResource::MapBlendCode(std::uint8_t code) {
    switch (code) {
        case 1:
            return 0;
        case 2:
            return 1;
        case 3:
            return 2;
        case 4:
            return 3;
        case 5:
            return 4;
        case 6:
            return 7;
        default:
            return kBlendOff;
    }
}

// Byte 2 is not read, and byte 4 is inverted: 0 turns depth writes on. Bytes 2, 0, 0, 1, 0 give
// blend mode 1, depth writes on, kFileFlag off and cull mode 1. Alpha test is turned off here, so
// a caller that wants it sets it afterwards.
void VfxMaterialResource::SetRenderStateBytes(const std::uint8_t bytes[5]) {
    flags &= ~std::uint32_t(kAlphaTest);
    blendMode = MapBlendCode(bytes[0]);
    if (bytes[4] == 0)
        flags |= kDepthWrite;
    else
        flags &= ~std::uint32_t(kDepthWrite);
    if (bytes[1] != 0)
        flags |= kFileFlag;
    else
        flags &= ~std::uint32_t(kFileFlag);
    cullMode = bytes[3] == 2 ? 2 : bytes[3] == 1 ? 1 : 0;
}

// The earlier shader is deleted before the new one is made. When Initialize answers false, the new
// object still stays in shader.
bool VfxMaterialResource::CreateShader(const char* const* samplerNames, const void* vertexCode,
                                       std::uint32_t vertexSize, const void* pixelCode,
                                       std::uint32_t pixelSize, bool withHeaders) {
    Common::DeleteObject(shader);
    shader = Common::NewObject<VfxShader>(
        category_, "Varn::Kiva::Engine::Vfx::VfxResourceModel::VfxMaterialResource::CreateShader", __FILE__,
        __LINE__);
    shader->CreateDeviceShaders(vertexCode, vertexSize, pixelCode, pixelSize, withHeaders);
    const bool ok = shader->Initialize(*this, samplerNames);
    UpdateLitFlag();
    return ok;
}

bool VfxMaterialResource::CreateShaderFromReferences(const char* const* samplerNames,
                                                     const IDataReference* vertex, const void* vertexHeader,
                                                     const IDataReference* pixel, const void* pixelHeader,
                                                     bool withHeaders) {
    Common::DeleteObject(shader);
    shader = Common::NewObject<VfxShader>(
        category_,
        "Varn::Kiva::Engine::Vfx::VfxResourceModel::VfxMaterialResource::CreateShaderFromReferences",
        __FILE__, __LINE__);
    shader->CreateDeviceShadersFromReferences(vertex, vertexHeader, pixel, pixelHeader, withHeaders);
    const bool ok = shader->Initialize(*this, samplerNames);
    UpdateLitFlag();
    return ok;
}

VfxShader* VfxMaterialResource::UpdateLitFlag() {
    if (shader && shader->HasLightBlocks()) flags |= kLit;
    return shader;
}

// With kBindTextures set but no shader, the bindings stay as they are.
void VfxMaterialResource::BindTextures() {
    if (flags & kBindTextures) {
        if (shader) shader->BindSamplers(*this);
        return;
    }
    for (std::uint32_t s = 0; s < 16; ++s) RenderStateCache::GetInstance().SetTexture(s, nullptr);
}

void VfxMaterialResource::Apply(const ::Varn::Kiva::Engine::Math::Matrix44& world,
                                const ::Varn::Kiva::Engine::Math::Aabb* box) {
    if (!shader) return;
    shader->Apply(world, *this, box);
    // Must come before ApplyRenderStates_, which sets kBindTextures again; the other way round a
    // cleared bit would never take effect.
    BindTextures();
    ApplyRenderStates_();
}

void VfxMaterialResource::ApplyWithoutProgram(const ::Varn::Kiva::Engine::Math::Matrix44& world) {
    RenderStateCache& cache = RenderStateCache::GetInstance();
    cache.SetShaders(nullptr, nullptr);
    cache.SetTexture(0, nullptr);
    // The world matrix goes straight to the core, past the cache, and is skipped without a core.
    if (RenderInterface::ICore* core = RenderInterface::GetCore()) core->SetTransform(0, &world.row[0].x);
    ApplyRenderStates_();
}

void VfxMaterialResource::ApplyRenderStates_() {
    RenderStateCache& cache = RenderStateCache::GetInstance();
    // The effect draw flags can only switch the depth test off, not on for a material that has it
    // cleared.
    cache.SetDepthTest((EffectDrawFlags() & kDrawFlagNoDepthTest) ? false : (flags & kDepthTest) != 0);
    cache.SetDepthFunc(depthComparison);
    cache.SetDepthWrite((flags & kDepthWrite) != 0);
    cache.SetAlphaBlend(blendMode != kBlendOff);
    // The cache only remembers mode 8 and sends nothing for it, so a change from 3 to 8 and back
    // to 3 sends the factors of mode 3 again.
    cache.SetBlendMode(std::int8_t(blendMode));
    cache.SetCullMode(cullMode);
    cache.SetDepthBias(slopeScaleDepthBias, depthBias);
    cache.SetAlphaTest((flags & kAlphaTest) != 0);
    cache.SetAlphaFunc(4, alphaReference);
    cache.SetColorWriteMask((flags & kColorWritesOff) ? 0 : 15);
    const bool stencilTest = (flags & kStencilTest) != 0;
    cache.SetStencilEnable(stencilTest);
    if (stencilTest) {
        cache.SetStencilFunc(0, std::uint8_t(stencilFront.function), stencilFront.reference, 255);
        cache.SetStencilFunc(1, std::uint8_t(stencilBack.function), stencilBack.reference, 255);
    }
    const bool stencilWrite = (flags & kStencilWrite) != 0;
    cache.SetStencilWrite(stencilWrite ? 255 : 0);
    if (stencilWrite) {
        cache.SetStencilOps(0, 0, 0, stencilFront.pass);
        cache.SetStencilOps(1, 0, 0, stencilBack.pass);
    }
    // 0x52 is kFileFlag, kBindTextures and kDepthTest, so clearing one of these between draws
    // lasts for one draw. Other bits, such as kDepthWrite, keep their value.
    flags = (flags & ~std::uint32_t(kClearedByApply)) | kAfterApply;
}

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel
