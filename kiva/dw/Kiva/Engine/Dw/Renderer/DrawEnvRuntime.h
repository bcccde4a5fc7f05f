// The renderer's record of one draw environment: an id, the lights the environment names and
// the wind its drawables sway in. The layout engine's draw-environment objects own these
// records (allocated from the renderer memory space) and hand their wind its power set and
// direction. It is the wind's per-frame holder: UpdateRuntimeWind advances the wind once a
// frame by the frame step scaled by the draw context's time scale. Main thread only.
#pragma once
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Dw/Renderer/WindParameter.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Renderer {

class LightNode;

class DrawEnvRuntime : public DwRendererMemoryObject {
public:
    DrawEnvRuntime() = default;
    ~DrawEnvRuntime() override = default;  // the wind deletes the power set it holds
    DrawEnvRuntime(const DrawEnvRuntime&) = delete;
    DrawEnvRuntime& operator=(const DrawEnvRuntime&) = delete;

    // Updates the wind by *ticks (engine ticks, 300,000 a second) times the draw context's
    // time scale (1 without a context). A null pointer is a step of 0, which only refreshes
    // the derived values.
    void UpdateRuntimeWind(const std::int32_t* ticks);

    std::uintptr_t id = 0;  // the environment record's name pointer
    std::vector<LightNode*>* lights = nullptr;  // owned by the layout's environment object
    WindParameter wind;
    std::uint8_t flags = 0;
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
