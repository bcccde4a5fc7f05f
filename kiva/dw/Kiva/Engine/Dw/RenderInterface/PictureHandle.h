// A fixed-memory handle that also holds a texture: the configuration screens' pictures. Made
// over image data (the texture is read from it as kind 2, a DDS file) or around a texture
// made elsewhere (no memory then). The handle owns its texture.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Memory/Alternative/Handle.h>

namespace Varn::Kiva::Engine::Memory::Alternative {

class PictureHandle : public Handle {
public:
    PictureHandle(void* data, std::uint32_t size);
    explicit PictureHandle(::Varn::Kiva::Engine::Dw::RenderInterface::Texture* texture);
    ~PictureHandle() override;

    ::Varn::Kiva::Engine::Dw::RenderInterface::Texture* GetTexture() const { return texture_; }
    // Over the back buffer in a scene of its own, laid out for 720 lines, through the debug
    // utility's fitted preview; nothing without the utility or inside another scene.
    void draw();

private:
    ::Varn::Kiva::Engine::Dw::RenderInterface::Texture* texture_;
};

}  // namespace Varn::Kiva::Engine::Memory::Alternative
