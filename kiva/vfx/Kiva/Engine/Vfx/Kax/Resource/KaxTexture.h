// The texture object of a "vtex" resource: an effect texture made from the binary's texture
// descriptor (copied here, so no pointer into movable data is kept), or one wrapping an engine
// texture. KaxDummyTexture is the 4 x 4 opaque red texture used when a texture is missing.
#pragma once
#include <Kiva/Engine/KivaVfx/Resource/ChunkRelocation.h>
#include <Kiva/Engine/Vfx/Kax/Resource/BaseResource.h>
#include <Kiva/Engine/Vfx/RenderInterface/RenderObjects.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Texture/VfxTexture.h>

namespace Varn::Kiva::Engine::Vfx::Kax::Resource {

class KaxTexture : public BaseTexture {
public:
    // The "vtex" main record: id 0, kind 24, descriptor address 28, texture word 32, zero 36.
    static constexpr std::uint32_t kRecordSize = 40;
    static constexpr std::uint32_t kDescriptorSize = sizeof(RenderInterface::TextureDesc);

    explicit KaxTexture(std::uint8_t category) : BaseTexture(category) {}
    ~KaxTexture() override;

    std::uint32_t GetMemorySize() const override { return memorySize_ + std::uint32_t(sizeof(*this)); }
    void OnDataMoved(std::int32_t, bool) override {}
    void OnEndedGC() override {}
    std::uint32_t GetTextureKind() const override { return 0; }
    void OnImageMoved(void*, std::int32_t) override {}

    // From a checked main record: id, texture word and an effect texture over the descriptor
    // with the image source (null: from the descriptor alone). False, nothing made, when the
    // record has no descriptor inside the image.
    bool SetupFromRecord(const KivaVfx::Resource::ChunkView& image, std::uint32_t record, const void* imageSource);
    // An effect texture wrapping an engine texture that stays the engine's.
    bool SetupFromEngineTexture(const std::uint8_t* id, RenderInterface::EngineObject texture);
    // The effect texture goes (a reload sets the object up again).
    void ReleaseEffectTexture();

    VfxResourceModel::VfxTexture* GetEffectTexture() const { return texture_; }
    std::uint32_t GetTextureWord() const { return word_; }

protected:
    VfxResourceModel::VfxTexture* NewEffectTexture_();

    VfxResourceModel::VfxTexture* texture_ = nullptr;
    std::uint32_t word_ = 0;
    RenderInterface::TextureDesc desc_ = {};
};

class KaxDummyTexture : public KaxTexture {
public:
    static constexpr std::uint32_t kEdge = 4;
    static constexpr std::uint32_t kRed = 0xFFFF0000u;  // alpha in the top byte

    explicit KaxDummyTexture(std::uint8_t category);
    std::uint32_t GetTextureKind() const override { return 1; }
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Resource
