/*
 * Connects a material's sampler parameters to textures and puts both on the device.
 * BindMaterialTextures finds a holder for each texture parameter by id or by name, and may edit
 * the sampler states in place. A TextureInstanceContainer then takes the textures and packs the
 * states when it is constructed, so binding has to come first for its results to be seen. Apply
 * and BindSingleSampler share one per-stage cache in the draw context and skip a stage that
 * already holds the same texture and block.
 */
#include <Kiva/Engine/Dw/Renderer/TextureInstance.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/Material.h>
#include <Kiva/Engine/Dw/Renderer/RendererReport.h>
#include <Kiva/Engine/Dw/Renderer/TextureResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Space.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstring>
#include <string>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;

namespace {

// A lower limit for each bind in this file: a sampler may ask for more, but not get less.
std::uint8_t gAnisotropy = 1;
std::string gLastMissing;

// Address codes of the packed states: 0 wrap, 1 mirror, 2 clamp.
constexpr std::uint8_t kAddressFromBlock[3] = {0, 2, 1};
// Block codes are numbered differently from packed ones: block 1 means clamp and block 2 means
// mirror. A block code of 3 or more falls back to clamp.
constexpr std::uint8_t kClampCode = 2;

// The stage's cached (texture, block) pair; false when it already holds this one.
bool TakeStage(std::uint32_t stage, const void* texture, const void* block) {
    // The comparison is by address only. A block edited in place, or a texture whose level count
    // changed, looks the same as before and is not sent again.
    DrawContext* context = GetDrawContext();
    // With no context, or for a stage beyond the 16 cached ones, nothing can be remembered, so the
    // caller binds each time.
    if (!context || stage >= 16) return true;
    if (context->tagState.textures[stage] == texture && context->tagState.samplerBlocks[stage] == block) return false;
    context->tagState.textures[stage] = texture;
    context->tagState.samplerBlocks[stage] = block;
    return true;
}

std::uint32_t MipLevels(const RI::Texture* texture) { return texture && texture->levels > 0 ? texture->levels : 1; }

// A text shorter than the prefix fails. The casts matter because tolower is undefined for negative
// char values.
bool StartsWithNoCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix)
        if (!*text || std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix)))
            return false;
    return true;
}

// "DrawEnv", or a shorter beginning of it (the empty name too), in any case.
bool IsDrawEnvironmentName(const char* name) {
    const std::size_t length = std::strlen(name);
    const char* word = "DrawEnv";
    // A short name is tested as a beginning of the word, a longer one the other way round: "draw"
    // and "DrawEnvSky" both pass, "DrawX" does not.
    if (length <= 7) {
        for (std::size_t i = 0; i < length; ++i)
            if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(word[i])))
                return false;
        return true;
    }
    return StartsWithNoCase(name, word);
}

std::string BaseName(const char* name) {
    // Cuts at the first dot, not the last: "stone.dds" and "stone.tga" both become "stone", and
    // "a.b.dds" becomes "a".
    const char* dot = std::strchr(name, '.');
    return dot ? std::string(name, std::size_t(dot - name)) : std::string(name);
}

bool SameNoCase(const std::string& a, const std::string& b) {
    // The size test has to come first, because std::equal reads as many characters from b as a
    // has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

TextureHolder* HolderOf(SG::Resource::ResourceNode* node) {
    auto* texture = SG::DownCast<TextureResourceNode>(node);
    return texture ? texture->GetHolder() : nullptr;
}

}  // namespace

void SetConfiguredAnisotropy(std::uint8_t value) { gAnisotropy = value ? value : 1; }
std::uint8_t GetConfiguredAnisotropy() { return gAnisotropy; }

std::uint32_t SamplerNameHash(const char* name) {
    std::uint32_t hash = 16777619u;
    // Multiply, then xor, as in FNV-1, but seeded with the FNV prime. The product wraps at 32
    // bits; "A" gives 0x26027A28. A null or empty name returns the seed unchanged.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); p && *p; ++p) hash = *p ^ (hash * 16777619u);
    return hash;
}

// Packs one sampler into nibbles, in the layout that Apply unpacks. With ten mip levels and block
// bytes 1, 1, 0, 4, 0 the result is 90 00 00 24 22 00 04 00 in hexadecimal. A null block gives
// clamp, filter code 2 throughout, no bias and an anisotropy of 1.
void PackSamplerStates(const std::uint8_t* block, std::uint32_t mipLevels, std::uint8_t out[8]) {
    std::memset(out, 0, 8);
    const std::uint32_t top = mipLevels > 0 ? mipLevels - 1 : 0;
    std::uint8_t address = kClampCode, mag = 2, min = 2, mip = 2, anisotropy = 1;
    std::int8_t bias = 0;
    if (block) {
        mag = min = block[0] ? 2 : 1;
        mip = block[1] ? 2 : 1;
        bias = std::int8_t(block[2]);
        anisotropy = block[3] & 0x1F;
        // Checked before the table is indexed, as it has only three entries.
        address = block[4] < 3 ? kAddressFromBlock[block[4]] : kClampCode;
    }
    // The highest level has one nibble, so it is capped at 15. The low nibble, the first level, is
    // 0.
    out[0] = std::uint8_t((std::min<std::uint32_t>(top, 15) << 4) | 0);
    out[1] = std::uint8_t(address << 4);
    out[2] = std::uint8_t(address | (address << 4));
    out[3] = std::uint8_t(4 | (mag << 4));
    out[4] = std::uint8_t(min | (mip << 4));
    out[5] = std::uint8_t(bias);
    out[6] = anisotropy;
}

TextureInstanceContainer::TextureInstanceContainer(const Material* material) {
    const ParameterBlock block = material ? material->GetParameterBlock() : ParameterBlock();
    const std::int32_t count = block.IsValid() ? block.Count(1) : 0;
    if (count <= 0) return;
    // Recorded at allocation time, because the destructor must know how this block was obtained,
    // whatever memory is active by then.
    owns_ = !IsFixedMemoryActive();
    entries_ = static_cast<Instance*>(AllocateFixedObject(sizeof(Instance) * std::size_t(count), Mem::MakeTag("Kiva.Dw.Renderer.TexInsCon")));
    if (!entries_) {
        Report(2, "!!! Error !!! no memory for %d texture instances of material '%s'\n", count, material->GetName().c_str());
        owns_ = false;
        // count_ is set only after a successful allocation, so invalid_ is what tells this failure
        // from a material without samplers.
        invalid_ = true;
        return;
    }
    count_ = count;
    for (std::int32_t i = 0; i < count; ++i) {
        Instance* e = ::new (&entries_[i]) Instance();
        const std::uint8_t* record = block.Record(1, i);
        const TextureHolder* holder = material->GetTextureHolder(i);
        e->texture = holder ? holder->GetTexture() : nullptr;
        // Points into the material's record instead of copying it, so the record has to outlive
        // this container. The address also serves as half of the stage cache's key.
        e->block = record && (record[3] & ParameterBlock::kSamplerStateFlag) ? record + ParameterBlock::kRecordHeader : nullptr;
        PackSamplerStates(e->block, MipLevels(e->texture), e->packed);
    }
}

TextureInstanceContainer::~TextureInstanceContainer() {
    // Memory taken while fixed memory was active is not freed here. The instances hold only plain
    // data, so no destructors are run.
    if (entries_ && owns_) Mem::FreeBlock(entries_);
}

void TextureInstanceContainer::SetTexture(std::int32_t i, RI::Texture* texture) {
    if (i < 0 || i >= count_) return;
    entries_[i].texture = texture;
    const std::uint32_t top = MipLevels(texture) - 1;
    // Of the packed states only the highest mip level depends on the texture. Replacing the
    // texture of an entry with 0x90 by one of five levels gives 0x40, and the low nibble survives.
    entries_[i].packed[0] = std::uint8_t((entries_[i].packed[0] & 0x0F) | (std::min<std::uint32_t>(top, 15) << 4));
}

void TextureInstanceContainer::Apply(const std::uint8_t* stages, std::int32_t stageCount) const {
    for (std::int32_t i = 0; i < count_ && i < stageCount; ++i) {
        const Instance& e = entries_[i];
        // Stage 255 marks a sampler the program does not use. An entry without a texture is
        // skipped too, leaving whatever the stage held.
        if (!e.texture || !stages || stages[i] == 255) continue;
        const std::uint32_t stage = stages[i];
        if (!TakeStage(stage, e.texture, e.block)) continue;
        RI::renderSetTexture(stage, e.texture);
        // The larger value wins: an own value of 1 under a configured 8 gives 8, while an own 16
        // stays 16.
        const std::uint8_t anisotropy = std::max<std::uint8_t>(e.packed[6] & 0x1F, gAnisotropy);
        RI::setSamplerLimits(stage, std::uint16_t(e.packed[0] & 0x0F), std::uint16_t(e.packed[0] >> 4), anisotropy);
        RI::setSamplerFilterCached(stage, e.packed[3] >> 4, e.packed[4] & 0x0F, e.packed[4] >> 4, std::int8_t(e.packed[5]));
        RI::setSamplerAddress(stage, e.packed[1] >> 4, e.packed[2] & 0x0F, e.packed[2] >> 4, 0);
    }
}

// Does the work of PackSamplerStates and Apply for one texture straight from its block, with one
// address code for the three axes. Unlike Apply it also binds a null texture.
void BindSingleSampler(std::uint32_t stage, RI::Texture* texture, const std::uint8_t* block) {
    if (!TakeStage(stage, texture, block)) return;
    RI::renderSetTexture(stage, texture);  // null binds the default texture
    const std::uint16_t top = std::uint16_t(MipLevels(texture) - 1);
    if (block) {
        RI::setSamplerLimits(stage, 0, top, std::max<std::uint8_t>(block[3] & 0x1F, gAnisotropy));
        RI::setSamplerFilterCached(stage, block[0] ? 2 : 1, block[0] ? 2 : 1, block[1] ? 2 : 1, std::int8_t(block[2]));
        const std::uint32_t address = block[4] < 3 ? kAddressFromBlock[block[4]] : kClampCode;
        RI::setSamplerAddress(stage, address, address, address, 0);
    } else {
        RI::setSamplerLimits(stage, 0, top, gAnisotropy);
        RI::setSamplerFilterCached(stage, 2, 2, 2, 0);
        RI::setSamplerAddress(stage, kClampCode, kClampCode, kClampCode, 0);
    }
}

void BindMaterialTextures(Material* material, const TextureCandidate* candidates, std::int32_t count) {
    if (!material) return;
    const ParameterBlock block = material->GetParameterBlock();
    if (!block.IsValid()) return;
    material->markedSampler = block.FindMarkedSampler();
    const std::int32_t samplers = block.Count(1);
    // Makes room for one holder per sampler before the loop reads and sets them by index.
    material->ReserveTextureHolders(samplers);
    for (std::int32_t i = 0; i < samplers; ++i) {
        // The constness is dropped because the states are edited in place below: the name hash is
        // stored and the address code may change.
        std::uint8_t* record = const_cast<std::uint8_t*>(block.Record(1, i));
        if (!record || record[0] != ParameterBlock::kKindTexture) continue;
        std::uint8_t* states = (record[3] & ParameterBlock::kSamplerStateFlag) ? record + ParameterBlock::kRecordHeader : nullptr;
        const char* parameterName = block.Name(1, i);
        if (states) {
            std::uint32_t stored;
            // Copied bytewise, since nothing guarantees that the record is aligned for a 32-bit
            // access.
            std::memcpy(&stored, states + 8, 4);
            // Zero means not hashed yet, so a stored hash is kept and the name is hashed only
            // once.
            if (stored == 0) {
                stored = SamplerNameHash(parameterName);
                std::memcpy(states + 8, &stored, 4);
            }
        }
        // The texture's name follows the fixed part of the record, 32 bytes in when sampler states
        // are present and 16 otherwise.
        const char* ownName = reinterpret_cast<const char*>(record + (states ? 32 : 16));
        const std::string base = BaseName(ownName);
        ParameterBlock::Reference ref;
        block.ReadReference(i, &ref);
        TextureHolder* chosen = nullptr;
        TextureHolder* fallback = nullptr;
        for (std::int32_t c = 0; c < count && !chosen; ++c) {
            const TextureCandidate& t = candidates[c];
            // A reference with an id is matched by id and type, and names are ignored. If it also
            // names a parent, a candidate with that parent is chosen, while the first one without
            // a parent is kept as a fallback in case no exact match turns up later in the list.
            if (!ref.id.isEmpty()) {
                if (t.id != ref.id || t.type != ref.type) continue;
                if (ref.parentId.isEmpty() || (t.parentId == ref.parentId && std::uint32_t(t.parentType) == ref.parentType))
                    chosen = HolderOf(t.node);
                else if (t.parentId.isEmpty() && !fallback)
                    fallback = HolderOf(t.node);
            } else if (t.node && SameNoCase(BaseName(t.node->GetName()), base)) {
                chosen = HolderOf(t.node);
            }
        }
        TextureHolder* candidate = chosen ? chosen : fallback;
        if (candidate) {
            TextureHolder* current = material->GetTextureHolder(i);
            // The first binding wins: a different holder is reported and the current one stays.
            // Binding the same holder again is no conflict.
            if (current && current != candidate) {
                // Addresses in full: 64-bit holders do not fit eight digits.
                Report(3, "[RENDERER][TEXTURE] share resource '0x%08" PRIXPTR "' is conflict (current is '0x%08" PRIXPTR "')\n",
                       reinterpret_cast<std::uintptr_t>(candidate), reinterpret_cast<std::uintptr_t>(current));
            } else {
                material->SetTextureHolder(i, candidate);
            }
            const RI::Texture* texture = material->GetTextureHolder(i)->GetTexture();
            // Block code 1 is clamp. A texture one texel wide or high gets it whatever the
            // material asked for.
            if (states && texture && (texture->width == 1 || texture->height == 1)) states[4] = 1;
            continue;
        }
        // A holder bound earlier is kept when this candidate list has no match, and the name is
        // not counted as missing.
        if (material->GetTextureHolder(i)) continue;
        if (IsDrawEnvironmentName(ownName)) {
            if (states) states[4] = 1;
        } else if (!StartsWithNoCase(ownName, "Weather") && !StartsWithNoCase(ownName, "CubeMap")) {
            // Each new miss overwrites the one before, so only the last name is kept. Names
            // beginning with Weather or CubeMap are not recorded.
            gLastMissing = ownName;
        }
    }
}

// The pointer refers to the shared string and holds only until the next missing name is stored.
const char* GetLastMissingTexture() { return gLastMissing.c_str(); }

}  // namespace Varn::Kiva::Engine::Dw::Renderer
