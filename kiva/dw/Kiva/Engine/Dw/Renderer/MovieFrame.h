// Draws a decoded video frame: three one-channel textures (luma full size, the two chroma
// planes half size) turned into colour by the movie's conversion rows, over the whole target.
#pragma once
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>

namespace Varn::Kiva::Engine::Dw::Renderer {

// Binds the target (null: the back buffer) as the only colour target, the planes to samplers
// 0, 1 and 2 and the four conversion rows to pixel constants 0 to 3, and draws one
// target-sized quad in a scene of its own; the framework's default targets are restored.
// False, drawing nothing, for a missing texture or device, or inside another scene.
bool DrawMovieFrame(RenderInterface::Texture* luma, RenderInterface::Texture* chromaRed,
                    RenderInterface::Texture* chromaBlue, RenderInterface::Surface* target,
                    const float conversion[16]);

}  // namespace Varn::Kiva::Engine::Dw::Renderer
