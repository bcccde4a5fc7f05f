#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawEnvRuntime.h>

namespace Varn::Kiva::Engine::Dw::Renderer {

void DrawEnvRuntime::UpdateRuntimeWind(const std::int32_t* ticks) {
    const DrawContext* context = GetDrawContext();
    const float scale = context ? context->timeScale : 1.0f;
    // Kept fractional: a slowed clock must still move the wind a little every frame.
    wind.Update(ticks ? float(*ticks) * scale : 0.0f);
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
