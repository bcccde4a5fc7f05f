// The framework's front end to the renderer's screen filters: it creates the filter manager
// once the world exists, maps the parameter blocks' numbered parameters onto the manager's
// accessors and, once per frame, fills the manager's target table and applies the chain.
// Without a manager the setters do nothing and the getters read 0. One instance, published
// while it exists. Main thread only.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Dw/Renderer/ScreenFilterManager.h>
#include <Kiva/Engine/Memory/Object.h>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IWorld;
}

namespace Varn::Kiva::Engine::Fw::Framework::Graphics {

// The parameter blocks' filter groups. Parameters are numbered per group in block order.
enum class ScreenFilter : std::uint32_t {
    CelestialSphere,
    DepthSphere,
    DepthOfField,
    DepthOfField2,
    ChromaticAberration,
    Glare,
    FilmicCorrection,
    ColorCorrection,   // the matrix: saturation, brightness, colour
    ColorCorrection2,  // the look-up table
    AntiAlias,
    kCount
};

class ScreenFilterFrontEnd : public ::Varn::Kiva::Engine::Memory::Object {
public:
    ScreenFilterFrontEnd();
    ~ScreenFilterFrontEnd() override;

    // Stores the world and creates the filter manager (once).
    ::Varn::Kiva::Engine::Dw::Renderer::ScreenFilterManager* CreateFilterManager(
        ::Varn::Kiva::Engine::Common::ISceneObject::IWorld* world);
    void DestroyFilterManager();

    // Forwarders to the filter manager's accessors (nothing, or 0, without one). A number
    // that names no parameter of its kind is ignored.
    void SetFilterEnable(ScreenFilter filter, std::int32_t value);
    std::int32_t GetFilterEnable(ScreenFilter filter) const;
    void SetFilterInt(ScreenFilter filter, std::uint32_t parameter, std::int32_t value);
    void SetFilterFloat(ScreenFilter filter, std::uint32_t parameter, float value);
    void SetFilterVector(ScreenFilter filter, std::uint32_t parameter, const float value[4]);
    void SetFilterValues(ScreenFilter filter, std::uint32_t parameter, const float* values, std::uint32_t count);

    // The reserved block's forwarders: they have no effect and read 0.
    void SetReservedEnable(std::int32_t) {}
    std::int32_t GetReservedEnable() const { return 0; }

    // The renderer's parameter triple (a switch word and two floats). The renderer core is
    // not built yet, so the words are kept here for it.
    void SetRendererParameters(std::uint32_t switchWord, float first, float second);
    std::uint32_t rendererSwitch = 0;
    float rendererValues[2] = {};

    bool IsCelestialSphereEnabled() const { return GetFilterEnable(ScreenFilter::CelestialSphere) != 0; }
    bool IsDepthSphereEnabled() const { return GetFilterEnable(ScreenFilter::DepthSphere) != 0; }
    bool IsDepthOfFieldEnabled() const { return GetFilterEnable(ScreenFilter::DepthOfField) != 0; }
    bool IsDepthOfField2Enabled() const { return GetFilterEnable(ScreenFilter::DepthOfField2) != 0; }
    bool IsChromaticAberrationEnabled() const { return GetFilterEnable(ScreenFilter::ChromaticAberration) != 0; }
    bool IsGlareEnabled() const { return GetFilterEnable(ScreenFilter::Glare) != 0; }
    bool IsFilmicCorrectionEnabled() const { return GetFilterEnable(ScreenFilter::FilmicCorrection) != 0; }
    // On when either stage is on.
    bool IsColorCorrectionEnabled() const {
        return GetFilterEnable(ScreenFilter::ColorCorrection) != 0 || GetFilterEnable(ScreenFilter::ColorCorrection2) != 0;
    }
    bool IsAntiAliasEnabled() const { return GetFilterEnable(ScreenFilter::AntiAlias) != 0; }

    // enabled and (depth sphere or depth of field or depth of field 2).
    bool IsAnyFilterActive() const;
    // The per-frame step: nothing while disabled or while no filter and no effects screen
    // pass is on; otherwise the manager's targets are filled, the chain runs on sceneColor
    // and its result lands there.
    void ApplyScreenFilters();
    // The parameter blocks' time update with the frame step.
    void UpdateTime(std::int32_t step);

    ::Varn::Kiva::Engine::Common::ISceneObject::IWorld* world = nullptr;
    ::Varn::Kiva::Engine::Dw::Renderer::ScreenFilterManager* filterManager = nullptr;
    std::uint8_t enabled = 1;
    std::uint32_t chainRuns = 0;  // times the chain ran
};

ScreenFilterFrontEnd* GetScreenFilterFrontEnd();

// Fog for one world point from the front end's filter manager: a colour c seen there becomes
// c x multiplicative + additive. Without a manager, the answer of a disabled sky: (0, 0, 0, 0)
// and (1, 1, 1, 1).
class FogForwarder {
public:
    void ComputeFogForPoint(const ::Varn::Kiva::Engine::Dw::Renderer::FilterVector& point,
                            ::Varn::Kiva::Engine::Dw::Renderer::FilterVector& additive,
                            ::Varn::Kiva::Engine::Dw::Renderer::FilterVector& multiplicative) const;
};

// The main scene's celestial-pass callback: ends the scene, copies the scene colour into the
// texture the fog pass reads, binds the scene colour and depth targets again and begins a new
// scene. Nothing without the render-task set's scene colour.
void MainSceneCelestialCallback();

}  // namespace Varn::Kiva::Engine::Fw::Framework::Graphics
