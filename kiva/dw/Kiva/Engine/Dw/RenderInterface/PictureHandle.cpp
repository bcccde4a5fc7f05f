/*
 * Builds a picture's texture from image data or takes over one made elsewhere, and destroys it
 * with the handle; draw() replaces the caller's targets with the back buffer and leaves it bound.
 */
#include <Kiva/Engine/Dw/RenderInterface/PictureHandle.h>

#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>

namespace Varn::Kiva::Engine::Memory::Alternative {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;

PictureHandle::PictureHandle(void* data, std::uint32_t size)
    : Handle(data, size), texture_(RI::CreateTextureOfKind(2, data, size)) {}

PictureHandle::PictureHandle(RI::Texture* texture) : Handle(), texture_(texture) {}

PictureHandle::~PictureHandle() { RI::DestroyTexture(texture_); }

void PictureHandle::draw() {
    RI::Util::Utility* utility = RI::Util::Utility::Get();
    // InScene is tested first because the EndScene below would close a scene that another caller
    // had opened.
    if (!utility || !texture_ || RI::InScene()) return;
    RI::SetBackBufferAsTarget();
    if (RI::BeginScene()) utility->DrawTextureFit(texture_, 720.0f);
    RI::EndScene();
    RI::SetBackBufferAsTarget();
}

}  // namespace Varn::Kiva::Engine::Memory::Alternative
