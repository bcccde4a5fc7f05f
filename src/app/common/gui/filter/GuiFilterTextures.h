// The sizes the filters draw with: a texture's first level, at least one pixel each way (no
// texture reads as 1 x 1, so a scale never divides by zero).
#pragma once
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>

#include <algorithm>

namespace vireo::gui::filter {

inline ::Varn::Kiva::Engine::Dw::RenderInterface::Surface* surfaceOf(::Varn::Kiva::Engine::Dw::RenderInterface::Texture* texture) {
    return texture ? texture->levelSurface : nullptr;
}

inline float widthOf(::Varn::Kiva::Engine::Dw::RenderInterface::Texture* texture) {
    auto* s = surfaceOf(texture);
    return s ? float(std::max(1u, s->desc.width)) : 1.0f;
}

inline float heightOf(::Varn::Kiva::Engine::Dw::RenderInterface::Texture* texture) {
    auto* s = surfaceOf(texture);
    return s ? float(std::max(1u, s->desc.height)) : 1.0f;
}

}  // namespace vireo::gui::filter
