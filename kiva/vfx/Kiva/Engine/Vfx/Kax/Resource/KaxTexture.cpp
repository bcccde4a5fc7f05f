/*
 * Sets up and tears down the one effect texture a KaxTexture holds, made from an image record,
 * around an engine texture or, for the dummy, from a small filled texture. Each path goes through
 * NewEffectTexture_, which drops the previous texture, and calls Init before a device texture is
 * created, attached or adopted. Releasing leaves texture_ null until the next setup.
 */
#include <Kiva/Engine/Vfx/Common/MemoryObject.h>
#include <Kiva/Engine/Vfx/Kax/Resource/KaxTexture.h>
#include <Kiva/Engine/Vfx/RenderInterface/ICore.h>

namespace Varn::Kiva::Engine::Vfx::Kax::Resource {

namespace VRI = RenderInterface;
using VfxResourceModel::VfxTexture;

KaxTexture::~KaxTexture() { ReleaseEffectTexture(); }

VfxTexture* KaxTexture::NewEffectTexture_() {
    ReleaseEffectTexture();
    texture_ = Common::NewObject<VfxTexture>(category_, "Varn::Kiva::Engine::Vfx::Kax::Resource::KaxTexture",
                                             __FILE__, __LINE__);
    // ReleaseEffectTexture has just zeroed the count, so repeated setups count one VfxTexture and
    // do not add up.
    memorySize_ += std::uint32_t(sizeof(VfxTexture));
    return texture_;
}

void KaxTexture::ReleaseEffectTexture() {
    Common::DeleteObject(texture_);
    texture_ = nullptr;
    memorySize_ = 0;
}

bool KaxTexture::SetupFromRecord(const KivaVfx::Resource::ChunkView& image, std::uint32_t record,
                                 const void* imageSource) {
    const std::uint8_t* id = image.At(record, kRecordSize);
    const std::uint32_t desc = image.Pointer(record + 28);
    // Both checks come before any change, so a failed setup leaves the earlier id and texture in
    // place.
    if (!id || !image.At(desc, kDescriptorSize)) return false;
    SetId(id);
    image.U32(record + 32, &word_);
    std::uint32_t* words = &desc_.kind;
    // Fills desc_ word by word from kind onwards, so kind must stay the first field and the struct
    // must hold nothing but 32-bit fields.
    for (std::uint32_t i = 0; i < kDescriptorSize / 4; ++i) image.U32(desc + 4 * i, &words[i]);
    NewEffectTexture_()->Init(&desc_, imageSource, word_);
    texture_->CreateDeviceTexture(0);
    return true;
}

bool KaxTexture::SetupFromEngineTexture(const std::uint8_t* id, VRI::EngineObject texture) {
    SetId(id);
    NewEffectTexture_()->Init(nullptr, nullptr, 0);
    return texture_->AttachDeviceTexture(texture);
}

KaxDummyTexture::KaxDummyTexture(std::uint8_t category) : KaxTexture(category) {
    NewEffectTexture_()->Init(nullptr, nullptr, 0);
    VRI::ICore* core = VRI::GetCore();
    if (!core) return;  // no device: the dummy has no device texture to show
    VRI::EngineObject device = core->CreateTexture(kEdge, kEdge, 1, 0, 4, 2);
    if (!device) return;
    std::uint32_t texels[kEdge * kEdge];
    for (std::uint32_t& t : texels) t = kRed;
    if (VRI::IBaseTexture* t = VRI::GetInterfaces().baseTexture) t->LoadLevel(device, 0, 0, 4, texels);
    texture_->AdoptDeviceTexture(device);
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Resource
