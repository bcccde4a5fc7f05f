/*
 * Binds a material's parameters to shader registers ahead of time and replays those bindings while
 * drawing. Build walks the material's vertex and pixel shader pairs and stores, per program, small
 * index arrays parallel to the parameter block, leaving out constants whose names are in the
 * reserved tables. The Apply methods find the context that matches the shader current in the draw
 * context, read the present values from the material and send them to the device. Build must
 * therefore run before drawing, and again if the material's shader list or parameter layout
 * changes. The instance also holds a texture container and an optional animation, whose values go
 * on last.
 */
#include <Kiva/Engine/Dw/Renderer/MaterialInstance.h>

#include <Kiva/Engine/Common/Math/NameHash.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/Material.h>
#include <Kiva/Engine/Dw/Renderer/MaterialAnimation.h>
#include <Kiva/Engine/Dw/Renderer/MaterialPassState.h>
#include <Kiva/Engine/Dw/Renderer/RendererReport.h>
#include <Kiva/Engine/Dw/Renderer/RendererResources.h>
#include <Kiva/Engine/Dw/Renderer/ShaderFactory.h>
#include <Kiva/Engine/Dw/Renderer/ShaderHandle.h>
#include <Kiva/Engine/Dw/Renderer/TextureInstance.h>
#include <Kiva/Engine/Dw/Renderer/TextureResourceNode.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/gpu/Gpu.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Mem = ::Varn::Kiva::Engine::Memory;
using ::Varn::Kiva::Engine::Common::Math::NameHash;

namespace {

// Allocation tag shared by the context arrays and the index arrays inside them.
constexpr const char* kIndexTag = "Kiva.Dw.Renderer.MatIns";

// Sorting is what lets the reserved-name lookups use a binary search. Equal hashes would stay as
// separate elements, so the result has as many elements as the name list.
std::vector<std::uint32_t> SortedHashes(const std::vector<std::string>& names) {
    std::vector<std::uint32_t> hashes;
    for (const std::string& n : names) hashes.push_back(NameHash(n.c_str()));
    std::sort(hashes.begin(), hashes.end());
    return hashes;
}

// Sixteen indexed light names, "lightColors[0]" to "lightParams[3]", plus seventeen plain ones
// give the 33 vertex names. The bracketed index is part of the hashed text, so a name is reserved
// only in exactly this spelling.
std::vector<std::string> VertexNames() {
    std::vector<std::string> names;
    for (const char* stem : {"lightColors", "lightDirections", "lightPositions", "lightParams"})
        for (int i = 0; i < 4; ++i) names.push_back(std::string(stem) + "[" + std::to_string(i) + "]");
    for (const char* n : {"worldMatrix", "worldITMatrix", "worldViewProjMatrix", "worldViewMatrix", "viewITMatrix",
                          "reservation020", "reservation165", "reservation168", "UlmarithUnit", "UlmarithDatum",
                          "UlmarithMatrix", "ModelBBoxScale", "ModelBBoxOffSet", "wavingDirection0", "wavingDirection1",
                          "wavingDirection2", "wavingPower"})
        names.push_back(n);
    return names;
}

std::vector<std::string> PixelNames() {
    std::vector<std::string> names = {
        "bakedLightInterpolationRatio", "skyDayRatio", "skyTurbidity", "skyAirIntensity", "skyBasisIntensity",
        "skyCloudReflectance", "skyCloudTurbidity", "skyStarIntensity", "skySolarDirection", "skySolarIntensity",
        "skyLuminanceIntensity", "skyDatumPosition", "diffuseColorCorrectAlpha", "diffuseColorCorrectColor",
        "diffuseColorCorrectLuminance", "latitudeParameter", "latitudeParameterInverse", "exponentialHazeColor",
        "exponentialHazeFactor", "atmosphericFogColor", "atmosphericFogAlpha", "modulateColor", "ambientLightColor",
        "catchLightColorShieldable", "catchLightColorUnshieldable", "catchLightDirection", "nightLightIntensity",
        "nightLightDayRatio", "alphaToDitherEnabled", "depthFadeFactor", "shDominantLightColor",
        "shDominantLightDirection", "environmentTextureFoundationColor", "reflectServerPosition",
        "reflectReceiverPosition"};
    for (int i = 0; i < 10; ++i) names.push_back("lightDebug" + std::to_string(i));
    for (const char* n : {"lightDebugV", "grace0r", "grace0g", "grace0b", "grace1r", "grace1g", "grace1b", "grace2a",
                          "bakedLightScale"})
        names.push_back(n);
    for (const char* stem : {"DirLightColors", "DirLightDirections", "PointLightPositions", "PointLightColors",
                             "PointLightParams", "SpotLightColors", "SpotLightDirections", "SpotLightPositions",
                             "SpotLightParams", "lightColors", "lightDirections", "lightPositions", "lightParams"}) {
        // Unlike the vertex list, the pixel list reserves the bare array name as well as its four
        // elements: 13 stems times 5 gives 65 names.
        names.push_back(stem);
        for (int i = 0; i < 4; ++i) names.push_back(std::string(stem) + "[" + std::to_string(i) + "]");
    }
    for (const char* n : {"lightCount", "shadowFadeParam", "screenSizeReciprocal", "shadowSplitRange"}) names.push_back(n);
    for (int m = 0; m < 2; ++m)
        for (int c = 0; c < 4; ++c) names.push_back("shadowMatrix" + std::to_string(m) + "Column" + std::to_string(c));
    names.push_back("shadowRandomizeRatio");
    for (int i = 0; i < 4; ++i) names.push_back("shadowRandomizeOffset" + std::to_string(i));
    for (const char* n : {"waterScreenSizeReciprocal", "waterRefractScreenHorizontal", "waterRefractScreenVertical",
                          "waterWorldSpaceHeightVector"})
        names.push_back(n);
    return names;
}

// Hashed and sorted once, on first use.
const std::vector<std::uint32_t>& Reserved(int kind) {
    // Function-local statics are initialised once even if two threads arrive together, and they
    // are not changed afterwards, so references and pointers into them stay valid while the
    // program runs.
    static const std::vector<std::uint32_t> vertex = SortedHashes(VertexNames());
    static const std::vector<std::uint32_t> pixel = SortedHashes(PixelNames());
    return kind == 0 ? vertex : pixel;
}

// Hands out raw storage without constructing elements; the caller must fill or construct them.
// Ownership is noted before the count is checked: memory taken while fixed memory is active
// belongs to that arena and must not be freed singly. A null result means failure only when count
// was above zero.
template <class T>
T* AllocateArray(std::int32_t count, bool* owned) {
    *owned = !IsFixedMemoryActive();
    if (count <= 0) return nullptr;
    return static_cast<T*>(AllocateFixedObject(sizeof(T) * std::size_t(count), Mem::MakeTag(kIndexTag)));
}

// Arena memory is left alone here and goes away with its arena; null is accepted for arrays that
// were empty or never allocated.
void FreeArray(void* data, bool owned) {
    if (data && owned) Mem::FreeBlock(data);
}

// The render-interface constant table of a handle's program; null without one.
template <class Handle>
const RI::ShaderConstantTable* TableOf(const Handle* handle) {
    return handle && handle->shader ? &handle->shader->constants : nullptr;
}

// Fills one index per constant parameter, in parameter block order, so that position i here and
// record i in the block are the same parameter. Returns false only when the array cannot be
// allocated, and then leaves the count at 0 so that drawing walks nothing.
bool BindConstants(MaterialInstanceNode::ConstantParameterContext& c, const void* program,
                   const RI::ShaderConstantTable* table, const ParameterBlock& block, std::uint8_t kind) {
    c.program = program;
    c.count = block.Count(0);
    c.entries = AllocateArray<std::uint16_t>(c.count, &c.owns);
    if (c.count > 0 && !c.entries) {
        c.count = 0;
        return false;
    }
    for (std::int32_t i = 0; i < c.count; ++i) {
        const std::uint8_t* record = block.Record(0, i);
        const char* name = block.Name(0, i);
        c.entries[i] = 0;
        // Group 0 mixes both stages, so a parameter of the other stage keeps its slot with the
        // value 0 rather than being dropped, which would shift the later indices.
        if (!record || !name || record[0] != kind || !table) continue;
        const std::uint32_t hash = NameHash(name);
        // The engine sets these names itself; binding them here would let the material overwrite
        // the engine's values at draw time.
        if (kind == 0 ? IsReservedVertexName(hash) : IsReservedPixelName(hash)) continue;
        const RI::ShaderConstantEntry* begin = table->entries;
        const RI::ShaderConstantEntry* end = table->entries + table->count;
        // The search needs the table's entries in ascending hash order. It compares hashes alone,
        // without a second look at the name.
        const RI::ShaderConstantEntry* at = std::lower_bound(
            begin, end, hash, [](const RI::ShaderConstantEntry& e, std::uint32_t h) { return e.hash < h; });
        // Stored one-based because 0 means unbound: a match at table position 4 is kept as 5, and
        // ApplyConstants reads position 4 again.
        if (at != end && at->hash == hash) c.entries[i] = std::uint16_t(1 + (at - begin));
    }
    return true;
}

// Sampler counterpart of BindConstants over parameter group 1. It keeps the register itself
// instead of a table position, and applies no reserved-name filter.
bool BindSamplers(MaterialInstanceNode::SamplerIndexContext& c, const void* program, const RI::ShaderConstantTable* table,
                  const ParameterBlock& block) {
    c.program = program;
    c.count = block.Count(1);
    c.entries = AllocateArray<std::uint8_t>(c.count, &c.owns);
    if (c.count > 0 && !c.entries) {
        c.count = 0;
        return false;
    }
    for (std::int32_t i = 0; i < c.count; ++i) {
        const char* name = block.Name(1, i);
        const std::uint32_t at = table && name ? RI::FnvNameIndex::find(*table, name) : 0;
        const std::uint32_t reg = at ? table->entries[at - 1].registerIndex : MaterialInstanceNode::kNoSampler;
        // Registers must fit a byte below 255. Register 3 is stored as 3, while a missing name, or
        // a register of 255 or more, becomes kNoSampler.
        c.entries[i] = reg < MaterialInstanceNode::kNoSampler ? std::uint8_t(reg) : MaterialInstanceNode::kNoSampler;
    }
    return true;
}

// The context's program is the handle, or a handle of the same identical-shader set (the set's
// representative draws for every material that shares the program).
template <class Handle>
bool SameProgram(const void* program, const Handle* current) {
    if (!program || !current) return false;
    if (program == current) return true;
    // The cast is valid because Build stored a pointer of this same handle type: vertex contexts
    // hold vertex shaders, while pixel and sampler contexts hold pixel shaders.
    const Handle* own = static_cast<const Handle*>(program);
    // A null set never matches, so two different handles that belong to no set are not taken for
    // the same program.
    return own->set && own->set == current->set;
}

}  // namespace

bool IsReservedVertexName(std::uint32_t hash) {
    const auto& table = Reserved(0);
    return std::binary_search(table.begin(), table.end(), hash);
}

bool IsReservedPixelName(std::uint32_t hash) {
    const auto& table = Reserved(1);
    return std::binary_search(table.begin(), table.end(), hash);
}

std::int32_t ReservedNameCount(int kind) { return std::int32_t(Reserved(kind).size()); }

// Points into the lasting static table, so the caller must not free it. A kind other than 0
// selects the pixel table, here and in ReservedNameCount.
const std::uint32_t* ReservedNameHashes(int kind) { return Reserved(kind).data(); }

// An animation passed here is borrowed: the ownership flag stays false until SetAnimation sets it.
MaterialInstanceNode::MaterialInstanceNode(MaterialResourceNode* resource, MaterialAnimationContainer* animation)
    : animation_(animation), resource_(resource) {}

// Passing null to the setters releases what is held by the same rules as a replacement. The
// resource node is not released here.
MaterialInstanceNode::~MaterialInstanceNode() {
    DestroyContexts();
    SetTextures(nullptr, false);
    SetAnimation(nullptr, false, false);
}

// Releases the previous animation if it was owned. One placed in an arena gets its destructor call
// alone, since its storage is not a separate heap allocation that delete could take back.
void MaterialInstanceNode::SetAnimation(MaterialAnimationContainer* animation, bool owned, bool inArena) {
    if (animation_ && ownsAnimation_) {
        if (animationInArena_)
            animation_->~MaterialAnimationContainer();
        else
            delete animation_;
    }
    animation_ = animation;
    ownsAnimation_ = owned;
    animationInArena_ = inArena;
}

void MaterialInstanceNode::SetTextures(TextureInstanceContainer* textures, bool owned) {
    // Setting the container already held must leave early, or it would be destroyed below and then
    // stored again.
    if (textures_ == textures) return;
    if (textures_ && texturesOwned_)
        delete textures_;
    else if (textures_)
        textures_->~TextureInstanceContainer();
    textures_ = textures;
    texturesOwned_ = owned;
}

// Frees the inner index arrays before the context arrays, because the pointers to them live in the
// contexts. Pointers and counts are then cleared, which lets Build and the destructor call this in
// any state, including twice in a row.
void MaterialInstanceNode::DestroyContexts() {
    for (std::int32_t i = 0; i < vertexCount_ && vertexContexts_; ++i)
        FreeArray(vertexContexts_[i].entries, vertexContexts_[i].owns);
    for (std::int32_t i = 0; i < pixelCount_; ++i) {
        if (pixelContexts_) FreeArray(pixelContexts_[i].entries, pixelContexts_[i].owns);
        if (samplerContexts_) FreeArray(samplerContexts_[i].entries, samplerContexts_[i].owns);
    }
    FreeArray(vertexContexts_, ownsMemory_);
    FreeArray(pixelContexts_, ownsMemory_);
    FreeArray(samplerContexts_, ownsMemory_);
    vertexContexts_ = nullptr;
    pixelContexts_ = nullptr;
    samplerContexts_ = nullptr;
    vertexCount_ = pixelCount_ = 0;
}

// Starts by dropping earlier contexts, so it can be called again. Without a material, a shader
// list or a valid parameter block it succeeds with zero contexts, and the constant and texture
// steps then find no match and do nothing.
bool MaterialInstanceNode::Build() {
    DestroyContexts();
    const Material* material = GetMaterial();
    const MaterialShaderList* list = material ? material->GetShaderList() : nullptr;
    if (!list) return true;
    const ParameterBlock block = material->GetParameterBlock();
    if (!block.IsValid()) return true;
    const std::int32_t vertexCount = std::int32_t(list->vertexPairs.size());
    const std::int32_t pixelCount = std::int32_t(list->pixelPairs.size());
    bool owned = true;
    vertexContexts_ = AllocateArray<ConstantParameterContext>(vertexCount, &owned);
    pixelContexts_ = AllocateArray<ConstantParameterContext>(pixelCount, &owned);
    samplerContexts_ = AllocateArray<SamplerIndexContext>(pixelCount, &owned);
    // Has to be stored before the failure check, because DestroyContexts uses it to decide whether
    // the arrays that were obtained get freed.
    ownsMemory_ = owned;
    // A null pointer counts as failure only together with a positive count, since an empty list
    // also yields null.
    if ((vertexCount > 0 && !vertexContexts_) || (pixelCount > 0 && (!pixelContexts_ || !samplerContexts_))) {
        Report(2, "!!! Error !!! no memory for the parameter contexts of material '%s'\n", GetName());
        DestroyContexts();
        return false;
    }
    // The arrays are raw memory, so the contexts are constructed in place to give their pointers
    // and counts defined values.
    for (std::int32_t i = 0; i < vertexCount; ++i) ::new (&vertexContexts_[i]) ConstantParameterContext();
    for (std::int32_t i = 0; i < pixelCount; ++i) {
        ::new (&pixelContexts_[i]) ConstantParameterContext();
        ::new (&samplerContexts_[i]) SamplerIndexContext();
    }
    // The member counts are raised only now. Had they been set before construction, the cleanup on
    // the failure path would have read entry pointers from unconstructed contexts.
    vertexCount_ = vertexCount;
    pixelCount_ = pixelCount;
    bool ok = true;
    for (std::int32_t i = 0; i < vertexCount; ++i) {
        const VertexShader* program = list->vertexPairs[std::size_t(i)].shader;
        // The &= form still runs the remaining bindings after a failure, so each context ends up
        // initialised; one whose array failed has a count of 0 and binds nothing.
        ok &= BindConstants(vertexContexts_[i], program, TableOf(program), block, 0);
    }
    for (std::int32_t i = 0; i < pixelCount; ++i) {
        const PixelShader* program = list->pixelPairs[std::size_t(i)].shader;
        ok &= BindConstants(pixelContexts_[i], program, TableOf(program), block, 1);
        ok &= BindSamplers(samplerContexts_[i], program, TableOf(program), block);
    }
    if (!ok) Report(2, "!!! Error !!! no memory for the parameter indices of material '%s'\n", GetName());
    return ok;
}

const char* MaterialInstanceNode::GetName() const { return resource_ ? resource_->GetName() : ""; }

Material* MaterialInstanceNode::GetMaterial() const { return resource_ ? resource_->GetMaterial() : nullptr; }

const MaterialInstanceNode::ConstantParameterContext* MaterialInstanceNode::GetVertexContext(std::int32_t i) const {
    return i >= 0 && i < vertexCount_ ? &vertexContexts_[i] : nullptr;
}
const MaterialInstanceNode::ConstantParameterContext* MaterialInstanceNode::GetPixelContext(std::int32_t i) const {
    return i >= 0 && i < pixelCount_ ? &pixelContexts_[i] : nullptr;
}
// Shares the pixel count, because sampler contexts are built in step with the pixel contexts, one
// pair per pixel program.
const MaterialInstanceNode::SamplerIndexContext* MaterialInstanceNode::GetSamplerContext(std::int32_t i) const {
    return i >= 0 && i < pixelCount_ ? &samplerContexts_[i] : nullptr;
}

// Finds the first context whose program matches the stage's current shader, then sends its bound
// parameters. Values are read from the material at this moment, so edits to stored values show up
// without a new Build, as long as the order and number of parameters stay the same.
void MaterialInstanceNode::ApplyConstants(bool pixel) const {
    const DrawContext* context = GetDrawContext();
    const Material* material = GetMaterial();
    ::plat::gpu::Device* device = RI::GetDevice();
    if (!context || !material || !device) return;
    const RI::ShaderConstantTable* table = nullptr;
    const ConstantParameterContext* found = nullptr;
    if (pixel) {
        const PixelShader* current = context->tagState.pixelShader;
        if (context->overridePixelShader || !current) return;
        for (std::int32_t i = 0; i < pixelCount_ && !found; ++i)
            if (SameProgram(pixelContexts_[i].program, current)) found = &pixelContexts_[i];
        // The table comes from the shader now current, which may be another handle of the same set
        // than the one Build used.
        table = TableOf(current);
    } else {
        const VertexShader* current = context->tagState.vertexShader;
        if (context->overrideVertexShader || !current) return;
        for (std::int32_t i = 0; i < vertexCount_ && !found; ++i)
            if (SameProgram(vertexContexts_[i].program, current)) found = &vertexContexts_[i];
        table = TableOf(current);
    }
    if (!found || !table) return;
    const ParameterBlock block = material->GetParameterBlock();
    for (std::int32_t i = 0; i < found->count; ++i) {
        const std::uint16_t entry = found->entries[i];
        // With indices {0, 5} the first parameter is skipped and the second goes to the register
        // of table entry 4. The upper check keeps the index inside the current shader's table.
        if (entry == 0 || entry > table->count) continue;
        float value[4];
        if (!block.ReadValue(0, i, value)) continue;
        const std::uint32_t reg = table->entries[entry - 1].registerIndex;
        // One register is written per parameter, the four floats of value.
        if (pixel)
            device->SetPixelShaderConstantF(reg, value, 1);
        else
            device->SetVertexShaderConstantF(reg, value, 1);
    }
}

RI::Texture* MaterialInstanceNode::EnvironmentTexture(std::uint8_t source, std::int8_t index) {
    const DrawContext* context = GetDrawContext();
    const RendererResources* resources = GetRendererResources();
    RI::Texture* black = resources ? resources->blackCube : nullptr;
    RI::Texture* texture = nullptr;
    if (source == 0) {
        // The index byte comes from the data: outside the 16 slots reads as an empty slot.
        if (context && index >= 0 && index < DrawContext::kWeatherTextureCount) texture = context->weatherTextures[index];
        return texture ? texture : black;
    }
    if (source == 2) {
        // An override replaces the table for any index, even one out of range. Without it, an
        // index byte of 0xFF arrives as -1 and falls through to the black cube.
        if (context && context->environmentOverride)
            texture = context->environmentOverride;
        else if (context && index >= 0 && index < DrawContext::kEnvironmentTextureCount)
            texture = context->environmentTextures[index];
        return texture ? texture : black;
    }
    // Any source other than 0 and 2 ends here, and its index is ignored.
    const TextureHolder* clear = resources ? resources->defaultTextures[3] : nullptr;
    return clear ? clear->GetTexture() : nullptr;
}

void MaterialInstanceNode::ApplyTextures() const {
    const DrawContext* context = GetDrawContext();
    const Material* material = GetMaterial();
    if (!context || !material || !textures_) return;
    const PixelShader* current = context->tagState.pixelShader;
    if (context->overridePixelShader || !current) return;
    const SamplerIndexContext* samplers = nullptr;
    for (std::int32_t i = 0; i < pixelCount_ && !samplers; ++i)
        if (SameProgram(samplerContexts_[i].program, current)) samplers = &samplerContexts_[i];
    if (!samplers) return;
    const ParameterBlock block = material->GetParameterBlock();
    // Texture parameter j and container slot j correspond, so the walk stops at the shorter of the
    // two.
    for (std::int32_t j = 0; j < block.Count(1) && j < textures_->GetCount(); ++j) {
        const std::uint8_t* record = block.Record(1, j);
        if (!record || !(record[3] & kEnvironmentFlag)) continue;
        RI::Texture* texture = EnvironmentTexture(record[kSourceByte], std::int8_t(record[kIndexByte]));
        // Refreshes the container before it is applied below; in the other order the samplers
        // would get the previous draw's environment. The container is changed even though this
        // method is const, so the drawing thread must have it to itself.
        if (texture != textures_->GetTexture(j)) textures_->SetTexture(j, texture);
    }
    textures_->Apply(samplers->entries, samplers->count);
}

MaterialPassInput MaterialInstanceNode::PassInput() const {
    MaterialPassInput input;
    const Material* material = GetMaterial();
    if (!material) return input;
    input.material = material;
    const std::uint8_t* block = material->GetParameters();
    // The parameter data begins with the flags at offset 0 and a float at offset 4. A shorter
    // block leaves both at their defaults, and memcpy avoids any demand on the data's alignment.
    if (block && material->GetParameterSize() >= 8) {
        std::memcpy(&input.flags, block, sizeof input.flags);
        std::memcpy(&input.parameterFloat, block + 4, sizeof input.parameterFloat);
    }
    input.diffuseAlpha = material->GetDiffuseAlpha();
    const ParameterBlock parameters = material->GetParameterBlock();
    input.markedSampler = material->markedSampler;
    // The marked sampler is recognised by address: it must point at a record inside this same
    // parameter block. Its index then selects the texture holder, and no holder gives a null
    // texture.
    for (std::int32_t i = 0; input.markedSampler && i < parameters.Count(1); ++i)
        if (parameters.Record(1, i) == input.markedSampler) {
            const TextureHolder* holder = material->GetTextureHolder(i);
            input.markedTexture = holder ? holder->GetTexture() : nullptr;
        }
    return input;
}

// The order matters at the end: the animation overwrites registers that the two constant steps
// have just filled, so running it earlier would lose its values.
void MaterialInstanceNode::ApplyColourPass(float fade, bool batched) const {
    ApplyConstants(false);
    ApplyConstants(true);
    DrawContext* context = GetDrawContext();
    if (context) context->currentMaterial = GetMaterial();
    ApplyTextures();
    if (context && GetMaterial()) ApplyBlendAndCull(*context, PassInput(), fade, batched);
    if (animation_) animation_->Apply(GetMaterial(), true, true);
}

// Skips pixel constants and the texture container, and passes false for the pixel stage so that
// animated pixel values are not sent either. As in the colour pass, the animation follows the
// vertex constants it replaces.
void MaterialInstanceNode::ApplyVertexOnly() const {
    ApplyConstants(false);
    DrawContext* context = GetDrawContext();
    if (context) context->currentMaterial = GetMaterial();
    if (context && GetMaterial()) ApplySingleTexturePass(*context, PassInput());
    if (animation_) animation_->Apply(GetMaterial(), true, false);
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
