// Private to kiva/dw: the render interface's one state record.
#pragma once
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>

namespace plat::gpu {
class Query;
}

namespace Varn::Kiva::Engine::Dw::RenderInterface::Detail {

struct Core {
    ::plat::gpu::Device* device = nullptr;
    Surface* backBuffer = nullptr;  // borrowed from the device
    Surface* nullTarget = nullptr;  // 1 x 1, bound when no colour target is set
    ::plat::gpu::Query* endQuery = nullptr;
    Texture* defaultTexture = nullptr;
    Texture* targets = nullptr;  // registry of render and depth targets
    bool hasMenu = false;
    bool deviceLost = false;
    bool inScene = false;
    bool compositionAsked = false;
    bool composition = false;
    float brightness = 1.0f;
    WindowState window;
    FrameStatistics statistics;
    Surface* colorTargets[4] = {};
    Surface* depthTarget = nullptr;
    Viewport viewport;
    std::uint32_t viewportMode[2] = {};
    SamplerRecord samplers[kSamplerStages + kVertexSamplers];
    RenderStateRecord renderStates;
};

Core& core();

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface::Detail
