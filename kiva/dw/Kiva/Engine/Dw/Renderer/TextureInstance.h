// Texture instances: a material's samplers as compact per-sampler entries (the texture and
// its sampler states packed in eight bytes), applied to the stages the drawing shader uses
// only when a stage's cached texture and state block change; and the binding of a material's
// sampler textures from the textures a resource finder collected, shared by every instance of
// the material (a second, different texture for a sampler is reported and not taken).
// Drawing thread for applying; creating thread for binding.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class Texture;
}

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}

namespace Varn::Kiva::Engine::Dw::Renderer {

class Material;
class TextureHolder;

// The anisotropy the game configures; sampler states are raised to it (1 by default).
void SetConfiguredAnisotropy(std::uint8_t value);
std::uint8_t GetConfiguredAnisotropy();

// The sampler-record name hash: FNV-1 style with 16777619 as the start, per byte
// hash = b ^ (hash x 16777619).
std::uint32_t SamplerNameHash(const char* name);

// Packs a sampler-state block (null: the defaults, clamp, linear filters, bias 0, anisotropy 1)
// into the eight bytes of a texture instance; mipLevels - 1 goes to byte 0's high nibble.
void PackSamplerStates(const std::uint8_t* block, std::uint32_t mipLevels, std::uint8_t out[8]);

class TextureInstanceContainer : public DwRendererFixedMemoryObject {
public:
    struct Instance {
        RenderInterface::Texture* texture = nullptr;
        const std::uint8_t* block = nullptr;  // the record's sampler-state block, or null
        std::uint8_t packed[8] = {};
    };

    // One entry per sampler of the material, each with the texture its holder slot holds.
    // IsValid is false (no entries, reported) when the array cannot be had.
    explicit TextureInstanceContainer(const Material* material);
    ~TextureInstanceContainer() override;
    TextureInstanceContainer(const TextureInstanceContainer&) = delete;
    TextureInstanceContainer& operator=(const TextureInstanceContainer&) = delete;

    bool IsValid() const { return !invalid_; }
    std::int32_t GetCount() const { return count_; }
    const Instance* GetEntry(std::int32_t i) const { return i >= 0 && i < count_ ? &entries_[i] : nullptr; }
    // Stores the texture and its mip level count - 1; ignored outside the entries.
    void SetTexture(std::int32_t i, RenderInterface::Texture* texture);
    RenderInterface::Texture* GetTexture(std::int32_t i) const { return i >= 0 && i < count_ ? entries_[i].texture : nullptr; }

    // For each entry with a texture, the stage stages[i] (255: none) gets its texture and
    // states when the stage's cached pair differs.
    void Apply(const std::uint8_t* stages, std::int32_t stageCount) const;

private:
    Instance* entries_ = nullptr;
    std::int32_t count_ = 0;
    bool owns_ = false;
    bool invalid_ = false;
};

// One texture on one stage with a record's sampler-state block (null: linear filters, clamp,
// the configured anisotropy), when the stage's cached pair differs.
void BindSingleSampler(std::uint32_t stage, RenderInterface::Texture* texture, const std::uint8_t* block);

// What a material's samplers can bind to: the resource finder's texture records.
struct TextureCandidate {
    FixedName parentId{}, id{};
    std::int32_t parentType = -1;
    std::uint32_t type = 0;
    SceneGraph::Resource::ResourceNode* node = nullptr;  // a texture resource node
};

// Binds each kind-2 sampler of the material to a texture of the candidates (by id and
// parent, or by base name for an all-zero id) in the material's holder slots; a slot already
// holding another holder keeps it and the conflict is reported. Also remembers the marked
// sampler. Unbound "DrawEnv" names (and empty ones) get clamp addressing; other unbound
// names, but "Weather" and "CubeMap" ones, become the last missing texture.
void BindMaterialTextures(Material* material, const TextureCandidate* candidates, std::int32_t count);
// The last sampler name no texture was found for ("" before any).
const char* GetLastMissingTexture();

}  // namespace Varn::Kiva::Engine::Dw::Renderer
