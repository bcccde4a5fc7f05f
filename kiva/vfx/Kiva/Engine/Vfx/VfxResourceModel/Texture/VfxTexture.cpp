/*
 * Holds one device texture pointer and an owned bit that decides whether the destructor destroys
 * it. Init only stores the description and image source pointers; CreateDeviceTexture reads them
 * later, so both have to stay valid until then.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/RenderInterface/ICore.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Texture/VfxTexture.h>

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {

namespace VRI = RenderInterface;

VfxTexture::~VfxTexture() {
    if ((flags_ & kOwned) && device_)
        if (VRI::IBaseTexture* t = VRI::GetInterfaces().baseTexture) t->Destroy(device_);
    device_ = nullptr;
    source_ = nullptr;
    desc_ = nullptr;
    flags_ = 0;
}

bool VfxTexture::Init(const VRI::TextureDesc* desc, const void* imageSource, std::uint32_t) {
    desc_ = desc;
    source_ = imageSource;
    return true;
}

void VfxTexture::CreateDeviceTexture(std::uint32_t imageSize) {
    VRI::ICore* core = VRI::GetCore();
    if (!core) return;
    // Changes a copy, so the caller's description keeps its own pool value.
    VRI::TextureDesc desc = desc_ ? *desc_ : VRI::TextureDesc{};
    desc.pool = 2;
    device_ = source_ ? core->CreateTextureFromMemoryEx(source_, imageSize, &desc)
                      : core->CreateTextureOfDesc(&desc);
    flags_ |= kOwned;
}

bool VfxTexture::AttachDeviceTexture(EngineObject texture) {
    if (device_) Common::Io::StopProgram("[VfxTexture] multiple create texture.");
    device_ = texture;
    return true;
}

bool VfxTexture::AdoptDeviceTexture(EngineObject texture) {
    AttachDeviceTexture(texture);
    // A null texture leaves the bit clear, so ReplaceDeviceTexture stays allowed.
    if (texture) flags_ |= kOwned;
    return true;
}

void VfxTexture::ReplaceDeviceTexture(EngineObject texture) {
    // Overwriting an owned pointer would lose the one the destructor has to release.
    if (flags_ & kOwned) Common::Io::StopProgram("[VfxTexture] can't change.");
    device_ = texture;
}

bool VfxTexture::HasFormatCode9() const {
    if (!device_) return false;
    VRI::IBaseTexture* t = VRI::GetInterfaces().baseTexture;
    if (!t) return false;
    // Starts at 0 so that a GetFormat that writes nothing gives false.
    std::uint32_t format = 0;
    t->GetFormat(device_, &format);
    return format == kFormatCodePoint;
}

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel
