// What the framework's screen-filter front end asks of the renderer's post-process filter
// manager: an enable, integer, float, four-float and array parameters per filter, the work
// targets of the chain and the chain's run. Parameters are numbered per filter in the order
// their parameter block lists them. No filter manager is built yet: the front end's creation
// answers null, so nothing implements this in the program today.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class Texture;
}

namespace Varn::Kiva::Engine::Dw::Renderer {

enum class ScreenFilter : std::uint32_t {
    CelestialSphere,
    DepthSphere,
    DepthOfField,
    DepthOfField2,
    ChromaticAberration,
    Glare,
    FilmicCorrection,
    ColorCorrection,   // first stage
    ColorCorrection2,  // second stage
    AntiAlias,
    kCount
};

// The chain's work targets, from the framework's render-task set.
struct ScreenFilterTargets {
    RenderInterface::Texture* filterPair[2] = {};
    RenderInterface::Texture* screenPairs[7][2] = {};  // format 7: full, 1/2 ... 1/32, then 1/64
    RenderInterface::Texture* halfPair[2] = {};
    RenderInterface::Texture* quarterPair[2] = {};
    RenderInterface::Texture* formatFourPairs[3][2] = {};
    RenderInterface::Texture* depthSource = nullptr;
};

class ScreenFilterManager {
public:
    virtual ~ScreenFilterManager() = default;

    virtual void SetEnable(ScreenFilter filter, std::int32_t value) = 0;
    virtual std::int32_t GetEnable(ScreenFilter filter) = 0;
    virtual void SetInt(ScreenFilter filter, std::uint32_t parameter, std::int32_t value) = 0;
    virtual std::int32_t GetInt(ScreenFilter filter, std::uint32_t parameter) = 0;
    virtual void SetFloat(ScreenFilter filter, std::uint32_t parameter, float value) = 0;
    virtual float GetFloat(ScreenFilter filter, std::uint32_t parameter) = 0;
    virtual void SetVector(ScreenFilter filter, std::uint32_t parameter, const float value[4]) = 0;
    virtual void SetValues(ScreenFilter filter, std::uint32_t parameter, const float* values,
                           std::uint32_t count) = 0;

    virtual void SetTargets(const ScreenFilterTargets& targets) = 0;
    // Runs the chain on source; the target that holds the result.
    virtual RenderInterface::Texture* Run(RenderInterface::Texture* source) = 0;
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
