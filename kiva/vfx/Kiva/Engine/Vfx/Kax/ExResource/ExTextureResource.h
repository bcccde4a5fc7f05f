// The runtime resource of a "vtex" binary or of a bare engine texture: it builds its texture
// object (KaxTexture) during construction. A record of another kind, a record with a non-zero
// word at 36, one too short or without a descriptor, fall back to the process-wide dummy
// texture (the 4 x 4 red KaxDummyTexture), which the dummy resource holds shared.
#pragma once
#include <Kiva/Engine/Vfx/Kax/ExResource/ExBaseResource.h>
#include <Kiva/Engine/Vfx/Kax/Resource/KaxTexture.h>

namespace Varn::Kiva::Engine::Vfx::Kax::ExResource {

class ExTextureResource : public ExBaseResource {
public:
    static constexpr std::uint16_t kFlag2NoBinary = 0x0001;

    // The binary behind handle (blockSize bytes); finder as SetResourceData.
    ExTextureResource(std::uint8_t category, ILinkHandle* handle, std::uint32_t blockSize, IResourceReference* finder);
    ExTextureResource(std::uint8_t category, ILinkHandle* handle, std::uint32_t blockSize, void* imageAllocator,
                      IResourceReference* finder);
    // A texture without a binary over an engine texture.
    ExTextureResource(std::uint8_t category, const std::uint8_t* id, RenderInterface::EngineObject engineTexture);
    ~ExTextureResource() override;

    std::uint32_t GetMemorySize() const override { return extraMemorySize_ + std::uint32_t(sizeof(*this)); }
    void Rebuild() override;
    void Build() override;
    void AsynchronousBuild() override;
    bool SetupReferenceTable() override { return true; }
    void ReplaceWithUnknownHandle(ILinkHandle* handle, void* allocator) override;
    void ReplaceHandle(ILinkHandle* handle) override;
    void ReplaceData(const void* binary) override;
    void OnLinkHandleMoved(ILinkHandle* handle, std::int32_t displacement) override;
    void OnImageMoved(void* handle, std::int32_t displacement);
    // Only for a texture made without a binary; one made from a binary stops ("non type.").
    void ReplaceEngineTexture(RenderInterface::EngineObject texture);

    Resource::KaxTexture* GetTexture() const { return texture_; }
    bool IsDummy() const { return dummy_; }

    static void CreateDummyExTextureResource_Static();
    static void DeleteDummyExTextureResource();
    static ExTextureResource* GetDummy();

private:
    struct DummyTag {};
    ExTextureResource(DummyTag, std::uint8_t category);
    void CreateTexture_();
    void UseDummy_(const char* message);
    void Reload_();

    Resource::KaxTexture* texture_ = nullptr;
    const void* imageSource_ = nullptr;
    void* imageAllocator_ = nullptr;
    bool dummy_ = false;
    // The object is the dummy's: never read or deleted here (the dummy may already be gone).
    bool fellBack_ = false;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::ExResource
