#include <Kiva/Engine/Dw/RenderInterface/PictureHandle.h>

namespace Varn::Kiva::Engine::Memory::Alternative {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;

PictureHandle::PictureHandle(void* data, std::uint32_t size)
    : Handle(data, size), texture_(RI::CreateTextureOfKind(2, data, size)) {}

PictureHandle::PictureHandle(RI::Texture* texture) : Handle(), texture_(texture) {}

PictureHandle::~PictureHandle() { RI::DestroyTexture(texture_); }

void PictureHandle::draw() { RI::Utility::DrawFullScreen(texture_, 720.0f); }

}  // namespace Varn::Kiva::Engine::Memory::Alternative
