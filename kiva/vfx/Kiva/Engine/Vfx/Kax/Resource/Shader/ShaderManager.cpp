/*
 * Builds the vertex layouts, built-in materials, textures and radial blur that a context draws
 * with, and runs the blur between a save and a restore of device state. The constructor works in
 * order of need: the parameter table comes first, since the materials and the blur add their
 * samplers to it. That table and the post-pass slots are process-wide, so the destructor gives up
 * only what this manager made or still occupies. DrawRadialBlur takes its pass from the shared
 * slot, not from radialBlur_, so the blur it draws can belong to another manager.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/MemoryObject.h>
#include <Kiva/Engine/Vfx/Kax/Resource/Shader/BuiltinShaderCode.h>
#include <Kiva/Engine/Vfx/Kax/Resource/Shader/ShaderManager.h>
#include <Kiva/Engine/Vfx/RenderInterface/ICore.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/VfxMaterialResource.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Shader/ShaderEnvironment.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Shader/VfxShader.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Texture/VfxTexture.h>

#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Vfx::Kax::Resource::Shader {

namespace {

namespace VRI = RenderInterface;
namespace VRM = VfxResourceModel;
namespace Math = ::Varn::Kiva::Engine::Math;
using Memory::Alternative::IHandle;

// Untyped slots shared by the whole process. The radial-blur slot is cast straight to
// RadialBlurShader, so no other type may be stored there.
void* gPostPasses[8] = {};
// The two process-wide texture-state words the built-in materials are bound to (unused).
VRM::VfxTexture* gTextureStateWords[2] = {};

// Bytes per component of a device element type; 0 for a type the layouts do not know.
std::uint32_t ComponentBytes(std::uint8_t type) {
    switch (type) {
        case 1:
        case 5:
            return 4;
        case 3:
        case 6:
        case 7:
            return 1;
        case 0:
        case 2:
        case 4:
        case 8:
            return 2;
        default:
            return 0;
    }
}

// (element type, component count, usage) of each layout.
constexpr std::uint8_t kLayout0[][3] = {{1, 3, 0}, {3, 4, 3}};
// Offsets follow from the component sizes: 3 * 4 = 12, then 4 * 4 = 16, then 2 * 4 = 8, so the
// elements start at 0, 12 and 28 and the stride is 36. RadialBlurShader's vertices depend on this.
constexpr std::uint8_t kLayout1[][3] = {{1, 3, 0}, {1, 4, 3}, {1, 2, 8}};
constexpr std::uint8_t kLayout2[][3] = {{1, 3, 0}, {3, 4, 3}, {1, 2, 8}, {3, 4, 2}};
const char* const kSamplers[2] = {"_sampler_00", "_sampler_01"};

}  // namespace

// An index of 8 or more reads as null here and is ignored by SetPostPass.
void* GetPostPass(std::uint32_t index) {
    return index < 8 ? gPostPasses[index] : nullptr;
}
void SetPostPass(std::uint32_t index, void* pass) {
    if (index < 8) gPostPasses[index] = pass;
}

ShaderManager::ShaderManager(Context* context) : context_(context) {
    // The table is shared, so it is made only when absent, and ownsTable_ records whether the
    // destructor has to destroy it.
    if (!VRM::Material::GetMaterialParameterTable()) {
        VRM::Material::CreateMaterialParameterTable();
        ownsTable_ = true;
    }
    BuildLayout_(0, kLayout0, 2);
    BuildLayout_(1, kLayout1, 3);
    BuildLayout_(2, kLayout2, 4);
    for (std::uint32_t i = 0; i < kMaterials; ++i)
        materials_[i] = Common::NewObject<VRM::VfxMaterialResource>(
            1, "Varn::Kiva::Engine::Vfx::Kax::Resource::Shader::ShaderManager::ShaderManager", __FILE__,
            __LINE__, std::uint8_t(1));
    ResetSamplerSettings();
    // The defaults are registered before their indices are cached, so that the cached slots can
    // refer to them.
    VRM::Material::RegisterDefaultMaterialParameters();
    VRM::Material::CacheMaterialParameterIndices();
    // The slot is replaced even if another manager's blur is in it. The pass stays inactive after
    // this, because enabled starts at 0.
    SetPostPass(kRadialBlurPostPass, &radialBlur_);
    radialBlur_.Initialize();

    VRM::Material::DataTableMap* table = VRM::Material::GetMaterialParameterTable();
    IHandle* code[kMaterials][2] = {{&BuiltinCode::Material0VS(), &BuiltinCode::Material0PS()},
                                    {&BuiltinCode::Material1VS(), &BuiltinCode::Material1PS()}};
    for (std::uint32_t i = 0; i < kMaterials; ++i) {
        VRM::VfxMaterialResource& m = *materials_[i];
        // Both materials point at the same two process-wide words, whereas each blur material has
        // a pair of its own.
        m.baseTextures = &gTextureStateWords[0];
        m.currentTextures = &gTextureStateWords[1];
        m.textureCount = 2;
        std::uint8_t slots[4] = {};
        // Two sampler names take two slots each, so anything but 4 stops the program.
        if (table->AddTextureParameters(kSamplers, 2, slots) != 4)
            Common::Io::StopProgram("[ShaderManager] sampler parameters");
        const std::uint32_t entries[4] = {slots[0], slots[1], slots[2], slots[3]};
        if (!m.BuildParameterList(entries, 4)) Common::Io::StopProgram("[ShaderManager] can't impl");
        m.CreateShader(kSamplers, code[i][0]->GetAddress(), code[i][0]->GetSize(), code[i][1]->GetAddress(),
                       code[i][1]->GetSize(), false);
        // The two headers differ only in the last word: 1 for material 0 and 9 for material 1.
        const std::uint32_t header[8] = {0x90, 0, 0, 0, 0, 0, 0, i == 0 ? 1u : 9u};
        if (m.GetShader()) m.GetShader()->SetHeaders(header, header);
    }
    textures_ = static_cast<VRM::VfxTexture*>(Common::Memory::Malloc(
        sizeof(VRM::VfxTexture) * kTextures, 1, 16,
        "Varn::Kiva::Engine::Vfx::Kax::Resource::Shader::ShaderManager::ShaderManager", __FILE__, __LINE__));
    if (!textures_) Common::Io::StopProgram("[ShaderManager] textures not allocated");
    // Constructed in place in one raw block, so the destructor has to destroy each texture by hand
    // before freeing the block.
    for (std::uint32_t i = 0; i < kTextures; ++i) new (textures_ + i) VRM::VfxTexture();
    std::memset(block_, 0, sizeof block_);
}

ShaderManager::~ShaderManager() {
    if (VRI::IVertexDeclaration* d = VRI::GetInterfaces().vertexDeclaration)
        for (VertexLayout& layout : layouts_)
            if (layout.declaration) d->Destroy(layout.declaration);
    // The handles are cleared even when there was no interface to destroy them with.
    for (VertexLayout& layout : layouts_) layout.declaration = nullptr;
    for (VRM::VfxMaterialResource*& m : materials_) {
        Common::DeleteObject(m);
        m = nullptr;
    }
    if (textures_) {
        for (std::uint32_t i = 0; i < kTextures; ++i) textures_[i].~VfxTexture();
        Common::Memory::Free(textures_);
        textures_ = nullptr;
    }
    for (void*& word : words_) {
        // Whatever is stored in words_ must come from Common::Memory, since it is released there.
        Common::Memory::Free(word);
        word = nullptr;
    }
    // A manager made later may have put its own blur in the slot; that one is left alone.
    if (GetPostPass(kRadialBlurPostPass) == &radialBlur_) SetPostPass(kRadialBlurPostPass, nullptr);
    // Called explicitly because the member's own destructor runs only after this body, when the
    // parameter table may already be gone.
    radialBlur_.Release();
    // A table someone else made (another context's manager, a host) stays theirs.
    if (ownsTable_) VRM::Material::DestroyMaterialParameterTable();
}

// Writes one 8-byte record per element: a zero byte, offset, type, component count and usage, with
// the rest left zero. Layout 1 has three records, so its end mark of 255 lands at byte 24. The
// offset is kept in one byte, so a layout's stride must stay below 256.
void ShaderManager::BuildLayout_(std::uint32_t index, const std::uint8_t (*elements)[3],
                                 std::uint32_t count) {
    VertexLayout& layout = layouts_[index];
    std::memset(layout.elements, 0, sizeof layout.elements);
    std::uint8_t offset = 0;
    for (std::uint32_t e = 0; e < count; ++e) {
        const std::uint32_t bytes = ComponentBytes(elements[e][0]);
        if (!bytes) Common::Io::StopProgram("[ShaderManager] 対応していないフォーマット発見");
        std::uint8_t* d = layout.elements + 8 * e;
        d[0] = 0;
        d[1] = offset;
        d[2] = elements[e][0];
        d[3] = elements[e][1];
        d[4] = elements[e][2];
        offset = std::uint8_t(offset + bytes * elements[e][1]);
    }
    layout.elements[8 * count] = 255;
    layout.elementCount = count;
    layout.stride = offset;
    VRI::ICore* core = VRI::GetCore();
    // Without a core the elements and stride are still valid, but the declaration stays null.
    layout.declaration = core ? core->CreateVertexDeclaration(layout.elements) : nullptr;
}

VRM::VfxMaterialResource* ShaderManager::GetMaterial(std::uint32_t i) const {
    return i < kMaterials ? materials_[i] : nullptr;
}

VRM::VfxTexture* ShaderManager::GetTexture(std::uint32_t i) const {
    return textures_ && i < kTextures ? &textures_[i] : nullptr;
}

void ShaderManager::SetParameterMatrix(std::uint8_t slot, const Math::Matrix44& matrix) {
    VRM::Material::DataTableMap* table = VRM::Material::GetMaterialParameterTable();
    // A matrix fills four consecutive vectors, so the slot's first vector may be at most kVectors
    // - 4; otherwise the call does nothing.
    if (!table || table->GetDescriptor(slot)->firstVector > VRM::Material::DataTableMap::kVectors - 4) return;
    float* value = table->GetValue(slot);
    // Row r goes to floats 4r to 4r + 3, so y of row 2 lands in value[9].
    for (int r = 0; r < 4; ++r) {
        value[4 * r] = matrix[r].x;
        value[4 * r + 1] = matrix[r].y;
        value[4 * r + 2] = matrix[r].z;
        value[4 * r + 3] = matrix[r].w;
    }
}

void ShaderManager::ResetTextureTransforms(std::uint32_t count) {
    VRM::Material::DataTableMap* table = VRM::Material::GetMaterialParameterTable();
    if (!table) return;
    const VRM::Material::CachedParameterSlots& cached = VRM::Material::GetCachedParameterSlots();
    Math::Matrix44 identity;
    identity.setIdentity();
    // At most four texture stages are reset, however large count is, and a stage without a cached
    // slot is skipped.
    for (std::uint32_t n = 0; n < count && n < 4; ++n) {
        if (cached.uvofs[n] != VRM::Material::DataTableMap::kNoSlot) {
            float* uv = table->GetValue(cached.uvofs[n]);
            uv[0] = 0, uv[1] = 0, uv[2] = 1, uv[3] = 1;
        }
        if (cached.textureMatrix[n] != VRM::Material::DataTableMap::kNoSlot)
            SetParameterMatrix(cached.textureMatrix[n], identity);
    }
}

void ShaderManager::ResetSamplerSettings() {
    // The qualifier is needed: the bare name would find this method and recurse without end.
    VRM::ResetSamplerSettings();
}

bool ShaderManager::IsRadialBlurActive() {
    auto* pass = static_cast<RadialBlurShader*>(GetPostPass(kRadialBlurPostPass));
    // Tests the strength as Draw does, so an enabled blur of strength 0 costs no state changes.
    return pass && pass->enabled && pass->colour[3] > 0.0f;
}

void ShaderManager::DrawRadialBlur(VRI::EngineObject destination, VRI::EngineObject source) {
    if (!IsRadialBlurActive()) return;
    VRI::ICore* core = VRI::GetCore();
    if (!core) return;
    float transforms[3][16];
    // The state has to be read before the first change below, or the pass's own values would be
    // restored at the end.
    for (std::uint32_t t = 0; t < 3; ++t) core->GetTransform(t, transforms[t]);
    const std::uint32_t cull = core->GetCullMode();
    const bool depth = core->GetDepthEnable(), depthWrite = core->GetDepthWrite();
    const bool blend = core->GetAlphaBlendEnable(), alphaTest = core->GetAlphaTestEnable();

    core->SetAlphaToCoverage(false);
    core->SetDepthEnable(false);
    core->SetAlphaBlendEnable(false);
    core->SetDepthWrite(false);
    core->SetAlphaTestEnable(false);
    core->SetStencilEnable(false);
    core->SetColorWriteMask(15);
    core->SetCullMode(0);
    core->SetVertexShader(nullptr);
    core->SetPixelShader(nullptr);
    Math::Matrix44 identity;
    identity.setIdentity();
    for (std::uint32_t t = 0; t < 3; ++t) core->SetTransform(t, &identity[0].x);

    // IsRadialBlurActive has already shown that the slot is filled. The pass uses this manager for
    // its vertex layout even if the blur belongs to another.
    static_cast<RadialBlurShader*>(GetPostPass(kRadialBlurPostPass))->Draw(*this, destination, source);

    // Draw sets the cull mode and switches blending on and then off, so the caller's values have
    // to come from the copies taken above.
    core->SetCullMode(cull);
    core->SetDepthEnable(depth);
    core->SetDepthWrite(depthWrite);
    core->SetAlphaBlendEnable(blend);
    core->SetAlphaTestEnable(alphaTest);
    for (std::uint32_t t = 0; t < 3; ++t) core->SetTransform(t, transforms[t]);
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Resource::Shader
