// One render-interface texture used by effect materials: created here from a texture
// description (and an image source when there is one) and then owned, or attached from
// elsewhere and borrowed. Render thread only.
#pragma once
#include <Kiva/Engine/Vfx/RenderInterface/RenderObjects.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/IVfxModelResourceObject.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {

class VfxTexture : public IVfxModelResourceObject {
public:
    using EngineObject = RenderInterface::EngineObject;
    static constexpr std::uint8_t kOwned = 1;
    // The engine's R32F: sampled with point filters and border addressing.
    static constexpr std::uint32_t kFormatCodePoint = 9;

    VfxTexture() = default;
    // Releases an owned device texture through the render interface.
    ~VfxTexture() override;
    VfxTexture(const VfxTexture&) = delete;
    VfxTexture& operator=(const VfxTexture&) = delete;

    // Keeps the description and the image source (both borrowed; the word is not kept).
    bool Init(const RenderInterface::TextureDesc* desc, const void* imageSource, std::uint32_t word);
    // From the description and the image source through the render core (pool code 2); the
    // result, which may be null, is owned.
    void CreateDeviceTexture(std::uint32_t imageSize);
    // Borrowed; a second device texture stops the program ("multiple create texture.").
    bool AttachDeviceTexture(EngineObject texture);
    // A device texture made elsewhere that this one now owns (a second one stops as above).
    bool AdoptDeviceTexture(EngineObject texture);
    // Swaps a borrowed texture; an owned one stops the program ("can't change.").
    void ReplaceDeviceTexture(EngineObject texture);
    bool HasFormatCode9() const;

    EngineObject GetDeviceTexture() const { return device_; }
    const void* GetImageSource() const { return source_; }
    bool IsOwned() const { return (flags_ & kOwned) != 0; }

private:
    const void* source_ = nullptr;
    const RenderInterface::TextureDesc* desc_ = nullptr;
    std::uint8_t flags_ = 0;
    EngineObject device_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel
