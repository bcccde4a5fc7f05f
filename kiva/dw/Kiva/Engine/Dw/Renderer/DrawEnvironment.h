// The scene's drawing environment as cutscenes set it: the image-based-lighting value the
// shader drivers scale their probe lighting by. One per draw manager; drawing thread and the
// cutscene update (which runs between frames) only.
#pragma once

namespace Varn::Kiva::Engine::Dw::Renderer {

struct DrawEnvironment {
    float iblValue = 1.0f;  // 1: probe lighting as authored
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
