/*
 * Prepares one material per blur quality and draws the blur with a full-screen quad or a supplied
 * mesh. Initialize builds the materials, looks up constant handles and sampler registers, and
 * makes the parameter texture and buffers; it needs the material parameter table to exist already.
 * Draw picks the material for the current quality, uploads the public fields as constants, binds
 * textures and buffers, and clears the enable flags. Binding goes partly through RenderStateCache
 * and partly straight to the core, so the order of those calls matters. Release undoes Initialize
 * and leaves null pointers behind.
 */
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/MemoryObject.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <Kiva/Engine/Vfx/Kax/Resource/Shader/BuiltinShaderCode.h>
#include <Kiva/Engine/Vfx/Kax/Resource/Shader/RadialBlurShader.h>
#include <Kiva/Engine/Vfx/Kax/Resource/Shader/ShaderManager.h>
#include <Kiva/Engine/Vfx/RenderInterface/ICore.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/VfxMaterialResource.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/RenderState/RenderStateCache.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Shader/VfxShader.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Texture/VfxTexture.h>

#include <new>

namespace Varn::Kiva::Engine::Vfx::Kax::Resource::Shader {

namespace {

namespace VRI = RenderInterface;
namespace VRM = VfxResourceModel;
namespace Services = Kax::ControlService;
using Memory::Alternative::IHandle;

constexpr std::uint32_t kMaterialCategory = 72;
constexpr std::uint32_t kTextureCategory = 3;
constexpr std::uint32_t kParameterTexel = 0x808080FFu;  // A8B8G8R8: red 255, the rest 128
constexpr std::uint32_t kSourceFormatA8B8G8R8 = 11;
constexpr const char* kSamplerName = "radialBlurSampler";

// The sample count is 2 << quality: 0 gives 2, 3 gives 16. Values from 4 up share the 32-sample
// program, in line with the clamp in Draw.
IHandle& PixelCode(std::uint32_t quality) {
    switch (quality) {
        case 0:
            return BuiltinCode::RadialBlur2PS();
        case 1:
            return BuiltinCode::RadialBlur4PS();
        case 2:
            return BuiltinCode::RadialBlur8PS();
        case 3:
            return BuiltinCode::RadialBlur16PS();
        default:
            return BuiltinCode::RadialBlur32PS();
    }
}

[[noreturn]] void Stop(const char* cause) {
    Common::Io::StopProgram(cause);
}

}  // namespace

RadialBlurShader::RadialBlurShader() {
    textureMatrix.setIdentity();
}

// ShaderManager's destructor has already called Release by the time this runs for its member, so
// Release has to work a second time on null pointers.
RadialBlurShader::~RadialBlurShader() {
    Release();
}

// Null before Initialize, after Release, and for a quality of 5 or more.
VRM::VfxMaterialResource* RadialBlurShader::GetMaterial(std::uint32_t q) const {
    return materials_ && q < kQualities ? &materials_[q] : nullptr;
}

void RadialBlurShader::Initialize() {
    // materials_ doubles as the mark that Initialize has run, so a second call changes nothing
    // until Release clears it.
    if (materials_) return;
    void* block = Common::Memory::Malloc(
        sizeof(VRM::VfxMaterialResource) * kQualities, kMaterialCategory, 16,
        "Varn::Kiva::Engine::Vfx::Kax::Resource::Shader::RadialBlurShader::Initialize", __FILE__, __LINE__);
    if (!block) Stop("[RadialBlurShader] materials not allocated");
    materials_ = static_cast<VRM::VfxMaterialResource*>(block);
    // The block is raw memory, so each material is constructed in place; Release must therefore
    // run the destructors itself before freeing it.
    for (std::uint32_t q = 0; q < kQualities; ++q)
        new (materials_ + q) VRM::VfxMaterialResource(kMaterialCategory);

    VRM::Material::DataTableMap* table = VRM::Material::GetMaterialParameterTable();
    if (!table) Stop("[RadialBlurShader] no material parameter table");
    IHandle& vertex = BuiltinCode::RadialBlurVS();
    for (std::uint32_t q = 0; q < kQualities; ++q) {
        VRM::VfxMaterialResource& m = materials_[q];
        // The material keeps addresses inside this object, one pair of texture words per quality.
        // The blur object must therefore stay where it is while its materials live.
        m.baseTextures = &textureWords_[q][0];
        m.currentTextures = &textureWords_[q][1];
        m.textureCount = 1;
        const char* names[1] = {kSamplerName};
        std::uint8_t slots[2] = {};
        // One sampler name takes two parameter slots, hence the expected result of 2 and the two
        // entries in the list below.
        if (table->AddTextureParameters(names, 1, slots) != 2) Stop("[RadialBlurShader] texture parameters");
        const std::uint32_t entries[2] = {slots[0], slots[1]};
        if (!m.BuildParameterList(entries, 2)) Stop("[RadialBlurShader] can't impl");
        IHandle& pixel = PixelCode(q);
        m.CreateShader(names, vertex.GetAddress(), vertex.GetSize(), pixel.GetAddress(), pixel.GetSize(),
                       false);
        VRM::VfxShader* shader = m.GetShader();
        // Vertex and pixel shader get the same header, and only word 6 differs between qualities:
        // 16 for quality 0, 20 for quality 4.
        const std::uint32_t header[8] = {144, 0, 0, 0, 0, 0, 16 + q, 0};
        shader->SetHeaders(header, header);
        VRI::IVertexShader* vs = VRI::GetInterfaces().vertexShader;
        VRI::IPixelShader* ps = VRI::GetInterfaces().pixelShader;
        if (!vs || !ps || !shader->GetVertexShader() || !shader->GetPixelShader())
            Stop("[RadialBlurShader] shaders not made");
        // Each quality has its own pair of shader objects, so handles are looked up per quality.
        // Draw uses these five positions by number, so a change of order here must be made there
        // too.
        handles_[q][0] = ps->FindConstant(shader->GetPixelShader(), "vBlurParam");
        handles_[q][1] = ps->FindConstant(shader->GetPixelShader(), "vTextureScaleParam");
        handles_[q][2] = vs->FindConstant(shader->GetVertexShader(), "vColor");
        handles_[q][3] = vs->FindConstant(shader->GetVertexShader(), "vBlurParam");
        handles_[q][4] = vs->FindConstant(shader->GetVertexShader(), "mTextureMatrix");
        // A zero handle means the program has no such sampler. Its register is then stored as -1,
        // which makes Draw skip the binding.
        const std::uint32_t blur = ps->FindConstant(shader->GetPixelShader(), kSamplerName);
        const std::uint32_t parameter = ps->FindConstant(shader->GetPixelShader(), "parameterSampler");
        samplerRegisters_[q][0] =
            blur ? std::int8_t(ps->GetConstantRegister(shader->GetPixelShader(), blur)) : std::int8_t(-1);
        samplerRegisters_[q][1] =
            parameter ? std::int8_t(ps->GetConstantRegister(shader->GetPixelShader(), parameter))
                      : std::int8_t(-1);
    }

    parameterTexture_ = Common::NewObject<VRM::VfxTexture>(
        kTextureCategory, "Varn::Kiva::Engine::Vfx::Kax::Resource::Shader::RadialBlurShader::Initialize",
        __FILE__, __LINE__);
    // A missing core ends in the same stop as a failed creation, because both leave texture null.
    VRI::ICore* core = VRI::GetCore();
    VRI::EngineObject texture =
        core ? core->CreateTexture(4, 4, 1, 0, Dw::RenderInterface::kFormatA8R8G8B8, 2) : nullptr;
    if (!texture) Stop("[RadialBlurShader] parameter texture not made");
    std::uint32_t texels[16];
    for (std::uint32_t& t : texels) t = kParameterTexel;
    // The texels are laid out differently from the A8R8G8B8 texture, so their own format is passed
    // along with them.
    VRI::GetInterfaces().texture->LoadLevel(texture, 0, 0, kSourceFormatA8B8G8R8, texels);
    parameterTexture_->AdoptDeviceTexture(texture);

    fill_ = Services::CreateVertexBuffer_Static(nullptr, 4 * kStride, 0x400, 0, 0);
    if (!fill_) Stop("[RadialBlurShader] フィル用頂点バッファが作れませんでした。");
    // Each row is position (3 floats), colour (4) and texture coordinate (2): 9 * 4 = 36 bytes,
    // equal to kStride. The corners run round the edge from the top left, the order that primitive
    // type 6 in Draw is given; v is 0 at the top, where y is 1.
    const float quad[4][9] = {{-1, 1, 0, 1, 1, 1, 1, 0, 0},
                              {1, 1, 0, 1, 1, 1, 1, 1, 0},
                              {1, -1, 0, 1, 1, 1, 1, 1, 1},
                              {-1, -1, 0, 1, 1, 1, 1, 0, 1}};
    VRI::GetInterfaces().vertexBuffer->Write(fill_, 0, sizeof quad, quad);
    // Room for 128 * 36 = 4608 bytes of vertices, and 256 two-byte indices below. Nothing is
    // written to either here; the mesh has to be filled in through the buffer getters before
    // drawMesh is set.
    meshVertices_ = Services::CreateVertexBuffer_Static(nullptr, kMeshVertices * kStride, 0, 0, 0);
    if (!meshVertices_) Stop("[RadialBlurShader] 共通頂点バッファが作れませんでした。");
    meshIndices_ = Services::CreateIndexBuffer_Static(nullptr, kMeshIndices * 2, 0, 0, 0);
    if (!meshIndices_) Stop("[RadialBlurShader] 共通インデックスバッファが作れませんでした。");
}

void RadialBlurShader::Release() {
    Common::DeleteObject(parameterTexture_);
    parameterTexture_ = nullptr;
    if (materials_) {
        for (std::uint32_t q = 0; q < kQualities; ++q) materials_[q].~VfxMaterialResource();
        Common::Memory::Free(materials_);
        materials_ = nullptr;
    }
    // The cache forgets the buffers before they are deleted, so that it does not go on holding
    // handles to deleted ones.
    VRM::RenderStateCache::GetInstance().ForgetVertexBuffer(fill_);
    VRM::RenderStateCache::GetInstance().ForgetVertexBuffer(meshVertices_);
    VRM::RenderStateCache::GetInstance().ForgetIndexBuffer(meshIndices_);
    Services::DeleteVertexBuffer_Static(nullptr, fill_);
    Services::DeleteVertexBuffer_Static(nullptr, meshVertices_);
    Services::DeleteIndexBuffer_Static(nullptr, meshIndices_);
    fill_ = meshVertices_ = meshIndices_ = nullptr;
}

void RadialBlurShader::Draw(const ShaderManager& manager, EngineObject destination, EngineObject source) {
    // Written as a negated comparison so that a NaN strength is refused as well. These early
    // returns leave enabled set, unlike the later exits.
    if (!enabled || !(colour[3] > 0.0f) || !materials_) return;
    VRI::ICore* core = VRI::GetCore();
    if (!core) return;
    const bool mesh = drawMesh != 0;
    // The common buffers hold 128 vertices and 256 indices; a strip needs three.
    if (mesh && (meshIndexCount < 3 || meshIndexCount > kMeshIndices || meshMaxVertex >= kMeshVertices)) {
        // meshMaxVertex is an index, not a count: 127 passes and 128 is refused, while 256 indices
        // still pass.
        Common::Io::Printer::GetInstance()->Print(
            2, "[RadialBlurShader] mesh of %u indices to vertex %u outside the common buffers",
            meshIndexCount, meshMaxVertex);
        // Clearing the flags drops the request, so a bad mesh is reported once per enabling and
        // not again on the next call.
        enabled = secondFlag = 0;
        return;
    }
    VRM::RenderStateCache& cache = VRM::RenderStateCache::GetInstance();
    // DrawRadialBlur has just changed state directly on the core, so what the cache remembers may
    // no longer match the device.
    cache.Invalidate(true);
    EngineObject blurred = ownSource;
    // With its own source the blur draws into whatever target and scene the caller has set.
    // Otherwise the picture is first copied to the destination, because the blur is blended over
    // it, and a scene is opened that must be closed after the draw.
    if (!useOwnSource) {
        auto* d = static_cast<Dw::RenderInterface::Texture*>(destination);
        auto* s = static_cast<Dw::RenderInterface::Texture*>(source);
        core->StretchRect(s ? s->levelSurface : nullptr, nullptr, d ? d->levelSurface : nullptr, nullptr, 0);
        core->SetColorTarget(d ? d->levelSurface : nullptr);
        core->SetDepthTarget(nullptr);
        core->BeginScene(true);
        blurred = source;
    }
    // Out-of-range qualities use the last material: 7 becomes 4.
    const std::uint32_t q = quality < kQualities ? quality : kQualities - 1;
    VRM::VfxShader* shader = materials_[q].GetShader();
    VRI::IVertexShader* vs = VRI::GetInterfaces().vertexShader;
    VRI::IPixelShader* ps = VRI::GetInterfaces().pixelShader;
    vs->SetVector(shader->GetVertexShader(), handles_[q][2], colour);
    vs->SetMatrix(shader->GetVertexShader(), handles_[q][4], &textureMatrix[0].x);
    vs->SetVector(shader->GetVertexShader(), handles_[q][3], blurParam);
    // blurParam goes to both stages, since each program has a constant of that name with its own
    // handle.
    ps->SetVector(shader->GetPixelShader(), handles_[q][0], blurParam);
    ps->SetVector(shader->GetPixelShader(), handles_[q][1], textureScaleParam);
    const std::int8_t blurRegister = samplerRegisters_[q][0];
    if (blurRegister >= 0) {
        cache.SetTexture(std::uint32_t(blurRegister), blurred);
        core->SetSamplerFilter(std::uint32_t(blurRegister), 2, 2, 2, 0.0f);
    }
    const std::int8_t parameterRegister = samplerRegisters_[q][1];
    if (parameterRegister >= 0) {
        const std::uint32_t r = std::uint32_t(parameterRegister);
        EngineObject texture =
            parameterOverride ? parameterOverride->GetDeviceTexture() : parameterTexture_->GetDeviceTexture();
        cache.SetTexture(r, texture);
        cache.SetSamplerAddress(r, 3, 3, 0, 4);
        core->SetSamplerFilter(r, 2, 2, 2, 0.0f);
        // This direct call has to follow the cached one, so that parameterAddress is the mode in
        // force for the draw.
        core->SetSamplerAddress(r, parameterAddress, parameterAddress, 0, 4);
    }
    core->SetVertexShader(shader->GetVertexShader());
    core->SetPixelShader(shader->GetPixelShader());
    cache.SetAlphaBlend(true);
    cache.SetBlendMode(std::int8_t(blendMode));
    // The cache lets go of its buffers and declaration before the blur binds its own directly on
    // the core; done later, these calls could undo those bindings.
    cache.SetVertexBuffer(nullptr, 0);
    cache.SetIndexBuffer(nullptr);
    cache.SetVertexDeclaration(nullptr);
    core->SetCullMode(0);
    // Layout 1 has a stride of 36 bytes, matching kStride and the quad's rows; all three must
    // change together.
    const VertexLayout& layout = manager.GetLayout(1);
    if (!mesh) {
        core->SetStreamSource(0, fill_, 0, kStride);
        core->SetIndices(nullptr);
        core->SetVertexDeclaration(layout.declaration);
        core->DrawPrimitive(6, 0, 4);
    } else {
        core->SetStreamSource(0, meshVertices_, 0, kStride);
        core->SetIndices(meshIndices_);
        core->SetVertexDeclaration(layout.declaration);
        // The last argument is the number of indices, not of triangles.
        core->DrawIndexedPrimitive(5, 0, meshMaxVertex, 0, meshIndexCount);
    }
    // Closes only the scene opened above; a caller using its own source ends its own.
    if (!useOwnSource) core->EndScene(true, false);
    cache.SetAlphaBlend(false);
    // One request gives one draw: the flags must be set again for the next frame.
    enabled = secondFlag = 0;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Resource::Shader
