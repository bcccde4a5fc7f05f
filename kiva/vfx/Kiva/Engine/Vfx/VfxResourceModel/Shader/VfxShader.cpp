/*
 * Binds a vertex and pixel shader pair to the values effect draws need. The device shaders are
 * created first; Initialize then lets Setup_ look up constants and samplers by name and pack their
 * handles into one memory block. For a draw, Apply selects the shaders, uploads the model box and
 * transforms, and passes on to BindParameters, which sends the material, light, latitude, shadow
 * and grace values whose handles were found. BindSamplers is a separate call that binds the
 * textures. Throughout, handle 0 means the shader lacks the constant, and its upload is skipped.
 */
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/RendererResources.h>
#include <Kiva/Engine/Vfx/Common/Camera/DrawCamera.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/RenderInterface/ICore.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/VfxMaterialResource.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/RenderState/RenderStateCache.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Shader/ShaderEnvironment.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Shader/VfxShader.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Texture/VfxTexture.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {

namespace {

namespace Math = ::Varn::Kiva::Engine::Math;
using Math::Matrix44;
using Math::Vector;
namespace VRI = RenderInterface;
namespace Cam = Common::Camera;

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kBlack = 0x00000000u;

// The index here is the index in screenSamplers: entries 0-2 hold the pixel shader's samplers and
// 3-5 the vertex shader's, in this order.
const char* const kScreenSamplerNames[3] = {"screenMap", "distortionMap", "vfxDepthMap"};
// Setup_ fills each light's handles as a run of four values starting at the colour field, so this
// order must stay the same as the field order colour, direction, parameters, position.
const char* const kLightArrays[4] = {"lightColors", "lightDirections", "lightParams", "lightPositions"};
const char* const kLightBits[8] = {"light0bit0", "light0bit1", "light1bit0", "light1bit1",
                                   "light2bit0", "light2bit1", "light3bit0", "light3bit1"};
// Same order as the rows of EffectLightEnvironment::grace; BindParameters pairs the two by index.
const char* const kGraceNames[7] = {"grace0r", "grace0g", "grace0b", "grace1r",
                                    "grace1g", "grace1b", "grace2a"};

VRI::IVertexShader* VertexInterface() {
    return VRI::GetInterfaces().vertexShader;
}
VRI::IPixelShader* PixelInterface() {
    return VRI::GetInterfaces().pixelShader;
}

// A missing interface or a null shader gives 0, the same answer as an unknown name, so callers
// need only one test.
std::uint32_t FindVertex(VRI::EngineObject shader, const char* name) {
    VRI::IVertexShader* vs = VertexInterface();
    return vs && shader ? vs->FindConstant(shader, name) : 0;
}
std::uint32_t FindPixel(VRI::EngineObject shader, const char* name) {
    VRI::IPixelShader* ps = PixelInterface();
    return ps && shader ? ps->FindConstant(shader, name) : 0;
}
// Looks up one array element by its full name: base viewProjMatrix and index 2 ask for
// "viewProjMatrix[2]".
std::uint32_t FindIndexed(VRI::EngineObject shader, bool pixel, const char* base, int index) {
    char name[96];
    std::snprintf(name, sizeof name, "%s[%d]", base, index);
    return pixel ? FindPixel(shader, name) : FindVertex(shader, name);
}

// Single-register uploads skip handle 0 in the interface itself.
void VertexVector(VRI::EngineObject shader, std::uint32_t handle, const float* four) {
    if (VRI::IVertexShader* vs = VertexInterface(); vs && handle) vs->SetVector(shader, handle, four);
}
void PixelVector(VRI::EngineObject shader, std::uint32_t handle, const float* four) {
    if (VRI::IPixelShader* ps = PixelInterface(); ps && handle) ps->SetVector(shader, handle, four);
}
void Upload(bool pixel, VRI::EngineObject shader, std::uint32_t handle, const float* four) {
    pixel ? PixelVector(shader, handle, four) : VertexVector(shader, handle, four);
}

// Rounds up to a multiple of 16: 0 stays 0, 16 stays 16, 20 becomes 32.
std::size_t AlignUp(std::size_t n) {
    return (n + 15u) & ~std::size_t(15u);
}

// Writes two switches per light so a shader can tell the kinds apart: kind 0 gives 1,0, kind 1
// gives 0,1 and kind 2 gives 1,1. A light past the count, or of another kind, gives 0,0. With two
// lights of kinds 1 and 2 the result is 0,1,1,1,0,0,0,0.
void LightBits(std::int32_t out[8]) {
    const EffectLightEnvironment& env = GetEffectLightEnvironment();
    const std::uint32_t n = env.lightCount < 4 ? env.lightCount : 4;
    for (std::uint32_t i = 0; i < 4; ++i) {
        std::int32_t a = 0, b = 0;
        if (i < n) {
            switch (env.lights[i].kind) {
                case 0:
                    a = 1;
                    break;
                case 1:
                    b = 1;
                    break;
                case 2:
                    a = b = 1;
                    break;
                default:
                    break;
            }
        }
        out[2 * i] = a;
        out[2 * i + 1] = b;
    }
}

// One NaN among the six bounds is enough to reject the box; Apply then treats it like a missing
// one. The w components are not looked at.
bool IsNaNBox(const Math::Aabb& box) {
    return std::isnan(box.min.x) || std::isnan(box.min.y) || std::isnan(box.min.z) || std::isnan(box.max.x) ||
           std::isnan(box.max.y) || std::isnan(box.max.z);
}

}  // namespace

const Matrix44& GetShadowCascadeProjection(std::uint32_t cascade) {
    static Matrix44 projections[2];
    static bool made = false;
    // Both matrices are built on the first call and kept. The flag has no lock, so the first call
    // must not race with another.
    if (!made) {
        for (std::uint32_t c = 0; c < 2; ++c) {
            Matrix44 a, b, t, d, ab, abt;
            a.makeScaling(Vector(0.5f, -0.5f, 1.0f, 1.0f));
            b.makeScaling(Vector(1.0f, 0.5f, 1.0f, 1.0f));
            Matrix44::makeTranslation(t, Vector(0.0f, c == 0 ? -0.25f : 0.25f, 0.0f, 1.0f));
            Matrix44::makeTranslation(d, Vector(0.5f, 0.5f, 0.0f, 1.0f));
            // The matrix whose multiply is called takes effect after its second argument, so the
            // steps act on a point in the order a, b, t, d. Swapping the translations with the
            // scalings would scale the offsets too.
            b.multiply(ab, a);                // A x B
            t.multiply(abt, ab);              // (A x B) x T
            d.multiply(projections[c], abt);  // ... x D
        }
        made = true;
    }
    // Only the low bit counts, so the index stays within the two matrices: 2 reads cascade 0.
    return projections[cascade & 1];
}

VfxShader::VfxShader() {
    // Until Setup_ has searched, every screen sampler reads as not found.
    std::memset(screenSamplers, kNone, sizeof screenSamplers);
}

// The object owns both device shaders and the block. The lists and all optional handle groups lie
// inside that block, so the one Free releases them together.
VfxShader::~VfxShader() {
    if (vertexShader_)
        if (VRI::IVertexShader* vs = VertexInterface()) vs->Destroy(vertexShader_);
    if (pixelShader_)
        if (VRI::IPixelShader* ps = PixelInterface()) ps->Destroy(pixelShader_);
    vertexShader_ = pixelShader_ = nullptr;
    Common::Memory::Free(block_);
    block_ = nullptr;
}

// Each shader is made on its own, so one may be missing; Initialize reports that later. With
// headers, the leading kHeaderSize bytes are kept in the object and only the rest goes to the
// core. Without a core nothing is stored and both shaders stay as they were.
void VfxShader::CreateDeviceShaders(const void* vertexCode, std::uint32_t vertexSize, const void* pixelCode,
                                    std::uint32_t pixelSize, bool withHeaders) {
    VRI::ICore* core = VRI::GetCore();
    if (!core) return;
    const auto* vs = static_cast<const std::uint8_t*>(vertexCode);
    const auto* ps = static_cast<const std::uint8_t*>(pixelCode);
    if (withHeaders) {
        // Code shorter than its header holds no program.
        if (vs && vertexSize >= kHeaderSize) {
            std::memcpy(vertexHeader_, vs, kHeaderSize);
            vertexShader_ = core->CreateVertexShader(vs + kHeaderSize, vertexSize - kHeaderSize);
        }
        if (ps && pixelSize >= kHeaderSize) {
            std::memcpy(pixelHeader_, ps, kHeaderSize);
            pixelShader_ = core->CreatePixelShader(ps + kHeaderSize, pixelSize - kHeaderSize);
        }
        return;
    }
    if (vs) vertexShader_ = core->CreateVertexShader(vs, vertexSize);
    if (ps) pixelShader_ = core->CreatePixelShader(ps, pixelSize);
}

// Here the headers come apart from the code, so the referenced data goes to the core whole, with
// nothing cut from its front. A null reference, or one without data, leaves that shader unset.
void VfxShader::CreateDeviceShadersFromReferences(const IDataReference* vertex, const void* vertexHeader,
                                                  const IDataReference* pixel, const void* pixelHeader,
                                                  bool withHeaders) {
    VRI::ICore* core = VRI::GetCore();
    if (!core) return;
    if (withHeaders) {
        if (vertexHeader) std::memcpy(vertexHeader_, vertexHeader, kHeaderSize);
        if (pixelHeader) std::memcpy(pixelHeader_, pixelHeader, kHeaderSize);
    }
    if (vertex && vertex->GetData())
        vertexShader_ = core->CreateVertexShader(vertex->GetData(), vertex->GetSize());
    if (pixel && pixel->GetData()) pixelShader_ = core->CreatePixelShader(pixel->GetData(), pixel->GetSize());
}

// Needs no core and does not touch the device shaders; a null pointer keeps the header already
// held.
void VfxShader::SetHeaders(const void* vertexHeader, const void* pixelHeader) {
    if (vertexHeader) std::memcpy(vertexHeader_, vertexHeader, kHeaderSize);
    if (pixelHeader) std::memcpy(pixelHeader_, pixelHeader, kHeaderSize);
}

// Both device shaders must exist by now, since Setup_ finds everything by asking them for names.
// Call it once per object: Setup_ puts a newly allocated block in block_ without looking at the
// old one.
bool VfxShader::Initialize(const VfxMaterialResource& material, const char* const* samplerNames) {
    if (!vertexShader_ || !pixelShader_) return false;
    Setup_(material, samplerNames);
    return true;
}

// Works in two passes, because the list lengths are known only after the lookups. The first
// gathers matching parameters and samplers in the temporal buffer and notes which optional groups
// the shaders use; the second allocates one block of the exact size, copies the lists in and fills
// the group handles.
void VfxShader::Setup_(const VfxMaterialResource& material, const char* const* samplerNames) {
    isSkinning_ = FindVertex(vertexShader_, "isSkining");
    boxScale_ = FindVertex(vertexShader_, "ModelBBoxScale");
    boxOffset_ = FindVertex(vertexShader_, "ModelBBoxOffSet");
    latitudeParam_ = FindPixel(pixelShader_, "latitudeParam");

    // The lists are gathered in the temporal buffer, one region per list, each with room for
    // as many entries as the parameter table holds.
    constexpr std::size_t kPerEntry = sizeof(VertexParameterEntry) + sizeof(PixelParameterEntry) +
                                      sizeof(PixelMatrixEntry) + sizeof(SamplerEntry);
    Material::DataTableMap* table = Material::GetMaterialParameterTable();
    // Dividing by the summed size of the four entry types gives each list the same number of
    // places, so the four regions together fit in the buffer.
    const std::size_t room = Common::Memory::GetTemporalBufferSize() / kPerEntry;
    const std::size_t entries = table ? table->Count() : 0;
    void* temporal = Common::Memory::GetTemporalBuffer();
    if (!temporal || entries >= room) Common::Io::StopProgram("[VfxShader] give me more temporal buffer.");
    // Sampler entries come two per texture name; they share the region's bound.
    const std::size_t limit = room < 255 ? room : 255;
    // The regions follow one another, each room entries long; the writes below stay inside them
    // because limit is never larger than room.
    auto* vertexList = static_cast<VertexParameterEntry*>(temporal);
    auto* pixelList = reinterpret_cast<PixelParameterEntry*>(vertexList + room);
    auto* matrixList = reinterpret_cast<PixelMatrixEntry*>(pixelList + room);
    auto* samplerList = reinterpret_cast<SamplerEntry*>(matrixList + room);
    std::size_t nv = 0, np = 0, nm = 0, ns = 0;

    const std::uint8_t* params = material.GetParameterList();
    // The material lists parameter slots as bytes. Only those a shader declares get an entry, so
    // drawing never walks unused parameters.
    for (std::uint32_t i = 0; table && params && i < material.GetParameterCount(); ++i) {
        const std::uint8_t slot = params[i];
        const Material::SlotDescriptor* d = table->GetDescriptor(slot);
        const char* name = table->GetSlotName(slot);
        // Size code 5 is a matrix of four vectors. The vertex shader takes it through one handle,
        // while the pixel shader needs a handle per row, found as name[0] to name[3].
        if (d->sizeCode == 5) {
            const std::uint32_t vh = FindVertex(vertexShader_, name);
            std::uint32_t rows[4];
            for (int r = 0; r < 4; ++r) rows[r] = FindIndexed(pixelShader_, true, name, r);
            if (vh && nv < limit) vertexList[nv++] = {vh, d->firstVector, slot, 1};
            // Row 0 decides whether the pixel shader has the matrix. A later row that was not
            // found keeps handle 0 and is skipped at upload.
            if (rows[0] && nm < limit) {
                matrixList[nm++] = {{rows[0], rows[1], rows[2], rows[3]}, d->firstVector, slot};
                if (std::strcmp(name, "maskingMapMatrix") == 0) maskingMatrixSlot = slot;
                if (std::strcmp(name, "maskingMapInvVPMatrix") == 0) maskingInvViewProjectionSlot = slot;
            }
        } else {
            // A vector declared by both shaders gets an entry in both lists, as each needs its own
            // upload.
            const std::uint32_t ph = FindPixel(pixelShader_, name);
            const std::uint32_t vh = FindVertex(vertexShader_, name);
            if (vh && nv < limit) vertexList[nv++] = {vh, d->firstVector, slot, 0};
            if (ph && np < limit) pixelList[np++] = {ph, d->firstVector, slot};
        }
    }

    // The index k ties a sampler name to the material texture at the same position, so
    // samplerNames must hold as many pointers as the material has textures. Null marks a texture
    // without a sampler.
    for (std::uint32_t k = 0; samplerNames && k < material.GetTextureCount(); ++k) {
        const char* name = samplerNames[k];
        if (!name) continue;
        if (std::uint32_t h = FindPixel(pixelShader_, name); h && ns < limit) {
            const std::int32_t reg = PixelInterface()->GetConstantRegister(pixelShader_, h);
            // The entry keeps the name pointer and not a copy of the text. The strings must
            // therefore outlive this object, since FindPixelSampler and FindVertexSampler compare
            // against them later.
            samplerList[ns++] = {nullptr, name, 0, std::int8_t(k), std::uint8_t(reg)};
        }
        if (std::uint32_t h = FindVertex(vertexShader_, name); h && ns < limit) {
            std::int32_t reg = VertexInterface()->GetConstantRegister(vertexShader_, h);
            // Both values mean that no register was reported; register 0 is taken then.
            if (reg == -1 || reg == 65535) reg = 0;
            // Adding 128 marks a vertex sampler within the same byte: register 2 is stored as 130,
            // and BindSampler_ gets 2 back by masking with 0x7F.
            samplerList[ns++] = {nullptr, name, 0, std::int8_t(k), std::uint8_t((reg + 128) % 256)};
        }
    }

    // One or two telltale constants decide whether a whole group gets room in the block. A group
    // that is not found keeps its pointer unassigned here, and the drawing methods test that
    // pointer.
    const bool hasViewProjection = FindPixel(pixelShader_, "viewProjMatrix[0]") != 0;
    const bool hasVertexLights =
        FindVertex(vertexShader_, "lightCount") != 0 || FindVertex(vertexShader_, "light0bit0") != 0;
    const bool hasPixelLights =
        FindPixel(pixelShader_, "lightCount") != 0 || FindPixel(pixelShader_, "light0bit0") != 0;
    const bool hasLimited = FindPixel(pixelShader_, "limitedLightColor") != 0;
    const bool hasLatitude = FindPixel(pixelShader_, "latitudeParameter") != 0;
    const bool hasShadow = FindPixel(pixelShader_, "shadowMap") != 0;
    const bool hasGrace = FindVertex(vertexShader_, "grace0r") != 0;

    // One block, each part on 16 bytes.
    std::size_t size = 0;
    // Each offset is taken before the size grows by that part. If the vertex list needs 40 bytes,
    // it starts at 0 and the pixel list at 48.
    const std::size_t atVertex = size;
    size += AlignUp(nv * sizeof(VertexParameterEntry));
    const std::size_t atPixel = size;
    size += AlignUp(np * sizeof(PixelParameterEntry));
    const std::size_t atMatrix = size;
    size += AlignUp(nm * sizeof(PixelMatrixEntry));
    const std::size_t atSampler = size;
    size += AlignUp(ns * sizeof(SamplerEntry));
    // Returns the offset even for an absent group. That offset is then shared with the next part,
    // so it may be used only under the matching has flag.
    auto part = [&size](bool present, std::size_t bytes) {
        const std::size_t at = size;
        if (present) size += AlignUp(bytes);
        return at;
    };
    const std::size_t atViewProjection = part(hasViewProjection, sizeof(ViewProjectionBlock));
    const std::size_t atVertexLights = part(hasVertexLights, sizeof(VertexLightBlock));
    const std::size_t atPixelLights = part(hasPixelLights, sizeof(PixelLightBlock));
    const std::size_t atLimited = part(hasLimited, sizeof(LimitedLightBlock));
    const std::size_t atLatitude = part(hasLatitude, sizeof(LatitudeBlock));
    const std::size_t atShadow = part(hasShadow, sizeof(ShadowBlock));
    const std::size_t atGrace = part(hasGrace, sizeof(GraceBlock));

    // A shader pair that matches nothing needs no block. The list pointers are then null and the
    // counts 0, so the loops over them do not run.
    if (size > 0) {
        block_ = Common::Memory::Malloc(size, category_, 16,
                                        "Varn::Kiva::Engine::Vfx::VfxResourceModel::VfxShader::Setup",
                                        __FILE__, __LINE__);
        if (!block_) Common::Io::StopProgram("[VfxShader] binding block allocation failed");
        // Zero is the handle for not found, so a field that no lookup fills is skipped at upload.
        std::memset(block_, 0, size);
    }
    auto* base = static_cast<std::uint8_t*>(block_);
    vertexEntries_ = reinterpret_cast<VertexParameterEntry*>(base + atVertex);
    pixelEntries_ = reinterpret_cast<PixelParameterEntry*>(base + atPixel);
    matrixEntries_ = reinterpret_cast<PixelMatrixEntry*>(base + atMatrix);
    samplerEntries_ = reinterpret_cast<SamplerEntry*>(base + atSampler);
    if (nv) std::memcpy(vertexEntries_, vertexList, nv * sizeof *vertexList);
    if (np) std::memcpy(pixelEntries_, pixelList, np * sizeof *pixelList);
    if (nm) std::memcpy(matrixEntries_, matrixList, nm * sizeof *matrixList);
    if (ns) std::memcpy(static_cast<void*>(samplerEntries_), samplerList, ns * sizeof *samplerList);
    vertexCount_ = std::uint8_t(nv);
    pixelCount_ = std::uint8_t(np);
    matrixCount_ = std::uint8_t(nm);
    samplerCount_ = std::uint8_t(ns);
    if (hasViewProjection) {
        viewProjection_ = reinterpret_cast<ViewProjectionBlock*>(base + atViewProjection);
        for (int r = 0; r < 4; ++r)
            viewProjection_->rows[r] = FindIndexed(pixelShader_, true, "viewProjMatrix", r);
    }

    if (hasVertexLights) {
        vertexLights_ = reinterpret_cast<VertexLightBlock*>(base + atVertexLights);
        // The two vertex ambient constants are looked up only for a shader with lights, and
        // BindParameters uploads them under the same condition.
        vertexAmbient_ = FindVertex(vertexShader_, "ambientColor");
        vertexAmbientLight_ = FindVertex(vertexShader_, "ambientLightColor");
        vertexLights_->lightCount = FindVertex(vertexShader_, "lightCount");
        vertexLights_->light0bit0 = FindVertex(vertexShader_, "light0bit0");
        for (int i = 0; i < 4; ++i) {
            // Treats the four handles as an array from the colour field on, filled in the order of
            // kLightArrays.
            std::uint32_t* h = &vertexLights_->lights[i].colour;
            for (int a = 0; a < 4; ++a) h[a] = FindIndexed(vertexShader_, false, kLightArrays[a], i);
        }
    }
    if (hasPixelLights) {
        pixelLights_ = reinterpret_cast<PixelLightBlock*>(base + atPixelLights);
        pixelAmbient_ = FindPixel(pixelShader_, "ambientColor");
        pixelAmbientLight_ = FindPixel(pixelShader_, "ambientLightColor");
        pixelLights_->lightCount = FindPixel(pixelShader_, "lightCount");
        for (int b = 0; b < 8; ++b) pixelLights_->bits[b] = FindPixel(pixelShader_, kLightBits[b]);
        for (int i = 0; i < 4; ++i) {
            std::uint32_t* h = &pixelLights_->lights[i].colour;
            for (int a = 0; a < 4; ++a) {
                // A light array declared without a size answers to its bare name only.
                h[a] = FindIndexed(pixelShader_, true, kLightArrays[a], i);
                if (!h[a]) h[a] = FindPixel(pixelShader_, kLightArrays[a]);
            }
        }
    }
    if (hasLimited) {
        limitedLight_ = reinterpret_cast<LimitedLightBlock*>(base + atLimited);
        limitedLight_->colour = FindPixel(pixelShader_, "limitedLightColor");
        limitedLight_->direction = FindPixel(pixelShader_, "limitedLightDirection");
    }
    if (hasLatitude) {
        latitude_ = reinterpret_cast<LatitudeBlock*>(base + atLatitude);
        latitude_->parameter = FindPixel(pixelShader_, "latitudeParameter");
    }
    if (hasShadow) {
        shadow_ = reinterpret_cast<ShadowBlock*>(base + atShadow);
        shadow_->colour = FindPixel(pixelShader_, "shadowColor");
        shadow_->fadeParam = FindPixel(pixelShader_, "shadowFadeParam");
        shadow_->splitRange = FindPixel(pixelShader_, "shadowSplitRange");
        shadow_->offset = FindPixel(pixelShader_, "shadowOffset[0]");
        shadow_->map = FindPixel(pixelShader_, "shadowMap");
        shadow_->randomTexture = FindPixel(pixelShader_, "randomTexture");
        // A register of -1 means the shader has no such sampler; BindShadow_ leaves it out by
        // testing for values of 0 and above.
        shadow_->mapRegister =
            shadow_->map ? PixelInterface()->GetConstantRegister(pixelShader_, shadow_->map) : -1;
        shadow_->randomRegister = shadow_->randomTexture ? PixelInterface()->GetConstantRegister(
                                                               pixelShader_, shadow_->randomTexture)
                                                         : -1;
        // The shader keeps one array per matrix row, indexed by cascade: shadowProjMatrix2[1] is
        // row 2 of cascade 1.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 2; ++c) {
                char name[32];
                std::snprintf(name, sizeof name, "shadowProjMatrix%d", r);
                shadow_->projection[r][c] = FindIndexed(pixelShader_, true, name, c);
            }
    }
    if (hasGrace) {
        grace_ = reinterpret_cast<GraceBlock*>(base + atGrace);
        for (int g = 0; g < 7; ++g) grace_->terms[g] = FindVertex(vertexShader_, kGraceNames[g]);
    }

    // Has to come after the sampler entries are in the block, because it searches them and marks
    // them there. A marked entry takes its texture from the entry itself and not from the
    // material.
    for (int n = 0; n < 3; ++n) {
        const std::uint8_t p = FindPixelSampler(kScreenSamplerNames[n]);
        const std::uint8_t v = FindVertexSampler(kScreenSamplerNames[n]);
        if (p != kNone) samplerEntries_[p].callerBound = 1;
        if (v != kNone) samplerEntries_[v].callerBound = 1;
        screenSamplers[n] = p;
        screenSamplers[3 + n] = v;
    }
}

// Returns the first match as an index into samplerEntries_, or kNone for a null or unknown name.
// The vertex bit keeps the two shaders' samplers apart when both use the same name.
std::uint8_t VfxShader::FindPixelSampler(const char* name) const {
    for (std::uint32_t i = 0; name && i < samplerCount_; ++i)
        if (!(samplerEntries_[i].reg & kVertexSamplerBit) && std::strcmp(samplerEntries_[i].name, name) == 0)
            return std::uint8_t(i);
    return kNone;
}

std::uint8_t VfxShader::FindVertexSampler(const char* name) const {
    for (std::uint32_t i = 0; name && i < samplerCount_; ++i)
        if ((samplerEntries_[i].reg & kVertexSamplerBit) && std::strcmp(samplerEntries_[i].name, name) == 0)
            return std::uint8_t(i);
    return kNone;
}

// Sets up all but the textures, which BindSamplers binds. The box may be null; scale 1 and offset
// 0 stand in for it.
void VfxShader::Apply(const Matrix44& world, const VfxMaterialResource& material, const Aabb* box) {
    if (!vertexShader_) return;
    RenderStateCache::GetInstance().SetShaders(vertexShader_, pixelShader_);
    VRI::ICore* core = VRI::GetCore();
    if (isSkinning_ && core) {
        const std::int32_t on = skinning;
        core->SetVertexShaderConstantB(0, &on, 1);
    }
    const bool validBox = box && !IsNaNBox(*box);
    if (boxScale_ && core) {
        float v[4] = {1, 1, 1, 1};
        if (validBox) {
            // The scale is half the box size times max.w, and the offset below is the centre. For
            // x from -1 to 3 with w 1 this gives scale 2 and offset 1, which carries -1..1 onto
            // -1..3.
            const float s = 0.5f * box->max.w;
            v[0] = (box->max.x - box->min.x) * s;
            v[1] = (box->max.y - box->min.y) * s;
            v[2] = (box->max.z - box->min.z) * s;
        }
        // The override wins over any box, valid or not. Its fourth value does not count, because w
        // is set to 1 afterwards.
        if (boxOverride) std::memcpy(v, overrideScale, sizeof v);
        v[3] = 1.0f;
        core->SetVertexShaderConstantF(kBoxScaleRegister, v, 1);
    }
    if (boxOffset_ && core) {
        float v[4] = {0, 0, 0, 1};
        if (validBox) {
            v[0] = 0.5f * (box->min.x + box->max.x);
            v[1] = 0.5f * (box->min.y + box->max.y);
            v[2] = 0.5f * (box->min.z + box->max.z);
        }
        if (boxOverride) std::memcpy(v, overrideOffset, sizeof v);
        v[3] = 1.0f;
        core->SetVertexShaderConstantF(kBoxOffsetRegister, v, 1);
    }
    SetTransforms(world, material, true);
    BindParameters(material);
}

// Uploads the matrices that depend on the object and the current draw camera. The vertex registers
// are fixed ones, so no handles are needed; only the pixel shader's view projection goes through
// handles found by Setup_.
void VfxShader::SetTransforms(const Matrix44& world, const VfxMaterialResource&, bool uploadViewProjection) {
    VRI::ICore* core = VRI::GetCore();
    if (!core) return;
    Cam::DrawCamera& camera = Cam::CurrentDrawCamera();
    core->SetVertexShaderConstantF(kWorldRegister, &world[0].x, 4);

    const Vector& r0 = world[0];
    const Vector& r1 = world[1];
    const Vector& r2 = world[2];
    // This is the cross product of the first two rows dotted with the third. It is zero when the
    // object is flattened, for example by a z scale of 0, and such a matrix has no inverse.
    const float det = (r0.y * r1.z - r0.z * r1.y) * r2.x + (r0.z * r1.x - r0.x * r1.z) * r2.y +
                      (r0.x * r1.y - r0.y * r1.x) * r2.z;
    Matrix44 normal;
    if (det == 0.0f) {
        Matrix44 affine = world;
        // Translation sits in the w of the first three rows. It is cleared so that only the 3x3
        // part is transposed.
        affine[0].w = affine[1].w = affine[2].w = 0.0f;
        affine[3] = Vector(0, 0, 0, 1);
        affine.transpose(normal);
    } else {
        Matrix44 inverse;
        world.inverseAffine(inverse);
        inverse.transpose(normal);
    }
    // Three rows are enough: after the transpose the translation of the inverse lies in the fourth
    // row, which normals do not need.
    core->SetVertexShaderConstantF(kNormalRegister, &normal[0].x, 3);

    const Matrix44& viewProjection = Cam::GetViewProjection(camera);
    Matrix44 wvp, wvpp, wv;
    viewProjection.multiply(wvp, world);
    const Dw::Renderer::DrawContext* context = Dw::Renderer::GetDrawContext();
    if (context)
        context->pixelOffset.multiply(wvpp, wvp);
    else
        wvpp = wvp;
    core->SetVertexShaderConstantF(kWorldViewProjectionRegister, &wvpp[0].x, 4);
    camera.view.multiply(wv, world);
    core->SetVertexShaderConstantF(kWorldViewRegister, &wv[0].x, 4);
    // The inverse view depends on the camera alone, so it is sent once and the bit is cleared;
    // later draws with this camera rely on the registers keeping it. RenderStateCache::Invalidate
    // marks the camera dirty again after other drawing.
    if (camera.dirty & Cam::DrawCameraBits::kUploadInverseView) {
        const Matrix44& itv = Cam::GetInverseTransposedView(camera);
        core->SetVertexShaderConstantF(kInverseViewRegister, &itv[0].x, 3);
        camera.dirty &= ~Cam::DrawCameraBits::kUploadInverseView;
    }
    if (uploadViewProjection && viewProjection_)
        for (int r = 0; r < 4; ++r) PixelVector(pixelShader_, viewProjection_->rows[r], &viewProjection[r].x);
}

// The caller must have checked that the light group for this shader exists, since its handles are
// read at once. Lights past the count keep whatever their registers held; the count and the
// switches tell the shader to ignore them.
void VfxShader::BindLights_(bool pixel) {
    const EffectLightEnvironment& env = GetEffectLightEnvironment();
    const std::uint32_t n = env.lightCount < 4 ? env.lightCount : 4;
    VRI::EngineObject shader = pixel ? pixelShader_ : vertexShader_;
    const LightHandles* handles = pixel ? pixelLights_->lights : vertexLights_->lights;
    for (std::uint32_t i = 0; i < n; ++i) {
        // The colour handle stands for the whole light; without it direction, parameters and
        // position are skipped too.
        if (!handles[i].colour) continue;
        const EffectLight& light = env.lights[i];
        Upload(pixel, shader, handles[i].colour, light.colour);
        Upload(pixel, shader, handles[i].direction, light.direction);
        Upload(pixel, shader, handles[i].parameters, light.parameters);
        Upload(pixel, shader, handles[i].position, light.position);
    }
    // The count fills all four components, so it does not matter which one the shader reads.
    const float count[4] = {float(n), float(n), float(n), float(n)};
    Upload(pixel, shader, pixel ? pixelLights_->lightCount : vertexLights_->lightCount, count);
    std::int32_t bits[8];
    LightBits(bits);
    if (VRI::ICore* core = VRI::GetCore()) {
        // The switches take boolean registers 8 to 15, two per light: light 1 has 10 and 11.
        if (pixel)
            core->SetPixelShaderConstantB(8, bits, 8);
        else
            core->SetVertexShaderConstantB(8, bits, 8);
    }
}

// The values come from the shared parameter table and not from the material argument, so the table
// must already hold this material's values when the call is made.
void VfxShader::BindParameters(const VfxMaterialResource&) {
    Material::DataTableMap* table = Material::GetMaterialParameterTable();
    if (table) {
        const float* area = table->GetValueArea();
        for (std::uint32_t i = 0; i < vertexCount_; ++i) {
            const VertexParameterEntry& e = vertexEntries_[i];
            // Positions count in vectors of four floats: firstVector 3 starts at float 12.
            const float* value = area + 4 * e.firstVector;
            if (e.matrix) {
                if (VRI::IVertexShader* vs = VertexInterface())
                    vs->SetVectors(vertexShader_, e.handle, value, 4);
            } else {
                VertexVector(vertexShader_, e.handle, value);
            }
        }
        for (std::uint32_t i = 0; i < pixelCount_; ++i)
            PixelVector(pixelShader_, pixelEntries_[i].handle, area + 4 * pixelEntries_[i].firstVector);
        for (std::uint32_t i = 0; i < matrixCount_; ++i) {
            const PixelMatrixEntry& e = matrixEntries_[i];
            Matrix44 m, t;
            const float* v = area + 4 * e.firstVector;
            for (int r = 0; r < 4; ++r) m[r] = Vector(v[4 * r], v[4 * r + 1], v[4 * r + 2], v[4 * r + 3]);
            // The vertex shader gets the four stored vectors as they are, but the pixel handles
            // expect the transposed matrix. Handle 1 thus receives floats 1, 5, 9 and 13 of the
            // stored sixteen.
            m.transpose(t);
            for (int r = 0; r < 4; ++r) PixelVector(pixelShader_, e.handles[r], &t[r].x);
        }
    }

    const EffectLightEnvironment& env = GetEffectLightEnvironment();
    static const float kZero[4] = {0, 0, 0, 0};
    if (vertexLights_) {
        VertexVector(vertexShader_, vertexAmbient_, env.ambientColour);
        VertexVector(vertexShader_, vertexAmbientLight_, kZero);
        BindLights_(false);
    }
    PixelVector(pixelShader_, latitudeParam_, env.latitude);
    PixelVector(pixelShader_, pixelAmbient_, env.ambientColour);
    if (pixelLights_) BindLights_(true);

    if (limitedLight_) {
        // Only light 0 can be the limited light, and only if its kind is 0. In any other case a
        // black colour and a fixed direction are written, so that values from an earlier draw do
        // not linger.
        const std::uint32_t n = env.lightCount < 1 ? env.lightCount : 1;
        if (n > 0 && env.lights[0].kind == 0) {
            PixelVector(pixelShader_, limitedLight_->colour, env.lights[0].colour);
            PixelVector(pixelShader_, limitedLight_->direction, env.lights[0].direction);
        } else {
            static const float kDown[4] = {0, 0, 1, 0};
            PixelVector(pixelShader_, limitedLight_->colour, kZero);
            PixelVector(pixelShader_, limitedLight_->direction, kDown);
        }
    }
    if (latitude_)
        if (const Dw::Renderer::DrawContext* context = Dw::Renderer::GetDrawContext()) {
            const Dw::Renderer::Float4 a = context->GetFilterVectorA();
            PixelVector(pixelShader_, latitude_->parameter, a.v);
        }
    if (shadow_) BindShadow_();
    if (grace_)
        for (int g = 0; g < 7; ++g) VertexVector(vertexShader_, grace_->terms[g], env.grace[g]);
}

// Textures are bound only while shadows are on and an atlas exists, but matrices and constants are
// uploaded whenever there is a draw context.
void VfxShader::BindShadow_() {
    const Dw::Renderer::DrawContext* context = Dw::Renderer::GetDrawContext();
    if (!context) return;
    VRI::ICore* core = VRI::GetCore();
    RenderStateCache& cache = RenderStateCache::GetInstance();
    Dw::RenderInterface::Texture* map = context->shadowAtlas;
    if (context->shadowsOn && map && core) {
        if (shadow_->mapRegister >= 0) {
            const std::uint32_t r = std::uint32_t(shadow_->mapRegister);
            cache.SetTexture(r, map);
            cache.SetSamplerAddress(r, 3, 3, 3, 4);
            core->SetBorderColor(r, kWhite);
            // Repeats the address directly to the core, because the cache passes it on only when
            // it differs from the last value it saw.
            core->SetSamplerAddress(r, 3, 3, 3, 4);
            core->SetSamplerFilter(r, 2, 2, 2, 0.0f);
            core->SetSamplerLimits(r, 0, 1, 12);
        }
        if (shadow_->randomRegister >= 0) {
            const std::uint32_t r = std::uint32_t(shadow_->randomRegister);
            const Dw::Renderer::RendererResources* resources = Dw::Renderer::GetRendererResources();
            // Without renderer resources the sampler is cleared, so no texture of an earlier draw
            // stays on it.
            cache.SetTexture(r, resources ? resources->noiseTexture : nullptr);
            cache.SetSamplerAddress(r, 0, 0, 0, 4);
            core->SetSamplerAddress(r, 0, 0, 0, 4);
            core->SetSamplerFilter(r, 1, 1, 1, 0.0f);
            core->SetSamplerLimits(r, 0, 1, 0);
        }
    }
    for (std::uint32_t c = 0; c < 2; ++c) {
        Matrix44 m;
        // The cascade's own matrix acts first and the atlas mapping second, so one multiplication
        // in the shader leads straight to atlas coordinates.
        GetShadowCascadeProjection(c).multiply(m, context->shadowMatrices[c]);
        for (int r = 0; r < 4; ++r) PixelVector(pixelShader_, shadow_->projection[r][c], &m[r].x);
    }
    const float level = context->shadowColorLevel;
    const float colour[4] = {level, level, level, level};
    const float fade[4] = {context->shadowSplitStart, context->shadowSplitLength * context->shadowFadeFactor,
                           0, 0};
    const float range[4] = {context->shadowSplitStart, context->shadowSplitLength, 0, 200000.0f};
    float offset[4] = {0, 0, 0, 0};
    if (map && map->width && map->height) {
        // An offset of 16 texels in texture coordinates: a width of 2048 gives 0.0078125. A
        // missing atlas or a zero size leaves 0 and avoids the division.
        offset[0] = 16.0f / float(map->width);
        offset[1] = 16.0f / float(map->height);
    }
    PixelVector(pixelShader_, shadow_->colour, colour);
    PixelVector(pixelShader_, shadow_->fadeParam, fade);
    PixelVector(pixelShader_, shadow_->splitRange, range);
    PixelVector(pixelShader_, shadow_->offset, offset);
}

void VfxShader::BindSamplers(const VfxMaterialResource& material) {
    if (!(material.flags & VfxMaterialResource::kBindTextures)) {
        // A material that binds no textures clears all 16 pixel samplers, caller-bound ones
        // included; the vertex samplers are not touched.
        for (std::uint32_t s = 0; s < 16; ++s) RenderStateCache::GetInstance().SetTexture(s, nullptr);
        return;
    }
    for (std::uint32_t i = 0; i < samplerCount_; ++i) BindSampler_(material, samplerEntries_[i]);
}

// Picks the texture, then the sampler settings, then sends both to the register in the entry. A
// slot outside the material's textures gives a null texture, which is still bound and so replaces
// an earlier one.
void VfxShader::BindSampler_(const VfxMaterialResource& material, const SamplerEntry& entry) {
    VRI::EngineObject texture = nullptr;
    const VfxTexture* owner = nullptr;
    if (entry.callerBound) {
        texture = entry.texture;
    } else if (entry.textureSlot >= 0 && entry.textureSlot < material.GetTextureCount() &&
               material.GetTextures()) {
        owner = material.GetTextures()[entry.textureSlot];
        texture = owner ? owner->GetDeviceTexture() : nullptr;
    }
    // Slots without a record (slot -1, or 16 and above from a file) bind as slot -1.
    const SamplerSettings* record = GetSamplerSettings(entry.textureSlot);
    // Works on a copy, because the point format below changes fields and the shared record must
    // keep its values for other draws.
    SamplerSettings s = record ? *record : GetNoSlotSamplerSettings();
    bool pointFormat = owner ? owner->HasFormatCode9() : false;
    // A caller-bound texture has no VfxTexture to ask, so its format is read from the device
    // texture.
    if (!owner && texture)
        if (VRI::IBaseTexture* t = VRI::GetInterfaces().baseTexture) {
            std::uint32_t format = 0;
            t->GetFormat(texture, &format);
            pointFormat = format == VfxTexture::kFormatCodePoint;
        }
    if (pointFormat) {
        // This format overrides the slot's filters and its U and V addressing, whatever the record
        // says.
        s.minFilter = s.magFilter = s.mipFilter = 1;
        s.addressU = s.addressV = 3;
    }
    const bool useMip = (s.flags & 1) != 0;
    // With flag bit 0 clear, both the bias and the mip filter go out as 0, even if the record
    // holds other values.
    const float bias = useMip ? s.mipBias : 0.0f;
    const std::uint32_t border = (s.flags & 2) ? kWhite : kBlack;
    const std::uint32_t r = entry.reg & 0x7Fu;
    RenderStateCache& cache = RenderStateCache::GetInstance();
    VRI::ICore* core = VRI::GetCore();
    if (entry.reg & kVertexSamplerBit) {
        cache.SetVertexTexture(r, texture);
        cache.SetVertexSamplerAddress(r, s.addressU, s.addressV);
        if (core) {
            core->SetVertexLodBias(r, bias);
            core->SetVertexBorderColor(r, border);
        }
        // Vertex samplers get no filter, and their register numbers are counted apart from the
        // pixel ones, so the pixel path below must not run for them.
        return;
    }
    cache.SetTexture(r, texture);
    cache.SetSamplerAddress(r, s.addressU, s.addressV, 0, s.extraAddress);
    if (core) {
        // RenderStateCache keeps no filter or border fields, so these go to the core each time.
        core->SetSamplerFilter(r, s.minFilter, s.magFilter, useMip ? s.mipFilter : 0, bias);
        core->SetBorderColor(r, border);
    }
}

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel
